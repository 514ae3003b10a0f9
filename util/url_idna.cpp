// Domain to ASCII through ICU's UTS 46 implementation, with the URL
// Standard's flags: CheckBidi and CheckJoiners on, CheckHyphens,
// UseSTD3ASCIIRules and VerifyDnsLength off, non-transitional processing.

#ifndef LORIVEX_NO_ICU
#include <unicode/uidna.h>
#endif

#include <memory>

#include "util/ascii.hpp"
#include "util/url_host.hpp"

namespace util {
namespace {

// True when any dot-separated label starts with "xn--", with 'x' and 'n' in either case. Looping
// while start <= size also visits the empty label after a trailing dot.
bool has_ace_label(std::string_view domain) {
  size_t start = 0;
  while (start <= domain.size()) {
    const size_t dot = domain.find('.', start);
    const std::string_view label =
        domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
        label[2] == '-' && label[3] == '-')
      return true;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return false;
}

#ifndef LORIVEX_NO_ICU
struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// Opens the UTS 46 object once, on the first call, as a function-local static. A failed open is
// kept as null and never retried, so callers must check for null.
const UIDNA* url_idna() {
  static const std::unique_ptr<UIDNA, IdnaCloser> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* made =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return std::unique_ptr<UIDNA, IdnaCloser>(U_SUCCESS(status) ? made : nullptr);
  }();
  return idna.get();
}

// Errors that the URL Standard's flags switch off.
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
#endif

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  // Plain ASCII without an "xn--" label skips IDNA and is only lower-cased, so it works even when
  // ICU is compiled out.
  if (is_ascii(domain) && !has_ace_label(domain)) return ascii_lower(domain);
#ifdef LORIVEX_NO_ICU
  return make_error("non-ASCII domains need ICU");
#else
  const UIDNA* idna = url_idna();
  if (idna == nullptr) return make_error("IDNA is not available");
  // Starts with four bytes per input byte plus slack. If ICU reports overflow, the buffer is
  // resized to the length it reports and one more attempt is made.
  std::string out(domain.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // Leaves one byte more than the reported length.
      out.resize(static_cast<size_t>(length) + 1);
      continue;
    }
    if (U_FAILURE(status)) return make_error("invalid domain");
    // Any error bits left after masking out the length and hyphen checks make the domain invalid.
    if ((info.errors & ~kIgnoredErrors) != 0) return make_error("invalid domain");
    out.resize(static_cast<size_t>(length));
    // An empty ASCII result is rejected even when ICU reports no error.
    if (out.empty()) return make_error("empty domain");
    return out;
  }
  // Reached only when the second attempt overflows as well.
  return make_error("invalid domain");
#endif
}

}  // namespace util
