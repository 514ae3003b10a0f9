/*
 * Turns the host text of a URL into its serialised form. parse_url_host sends bracketed text
 * through parse_ipv6 and serialize_ipv6, and sends opaque hosts to a forbidden-character check
 * plus C0-control percent-encoding. Every other host goes through percent-decoding, UTF-8 repair
 * and domain_to_ascii. The ASCII result is then checked for forbidden domain code points and, if
 * its last label looks numeric, reparsed by parse_ipv4. The helpers share no state: split_dots
 * feeds both the numeric-ending test and the IPv4 parser, and parse_ipv4_number decodes each
 * dotted part for both.
 */
#include "util/url_host.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "util/percent_encoding.hpp"
#include "util/utf8.hpp"

namespace util {
namespace {

// Code points rejected in every host, opaque or domain; is_forbidden_domain_char builds its
// stricter set on top of this one.
bool is_forbidden_host_char(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Domains reject the host set plus all C0 controls (0x00 to 0x1F), '%' and 0x7F.
bool is_forbidden_domain_char(unsigned char c) {
  return is_forbidden_host_char(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One dotted part of an IPv4 address: decimal, "0x" hex or "0" octal.
// Values beyond 32 bits saturate; the caller rejects them anyway.
std::optional<uint64_t> parse_ipv4_number(std::string_view input) {
  // An empty part, such as the one between two dots, is not a number, so "1..2" fails in
  // parse_ipv4.
  if (input.empty()) return std::nullopt;
  int radix = 10;
  // A prefix needs at least two characters, so a lone "0" stays decimal. "0x" alone leaves an
  // empty string, which the loop accepts as 0, and "08" becomes octal and then fails on '8'.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : input) {
    // One digit decoder serves all three radixes, and the range check rejects digits too big for
    // the current radix. For example, 'a' fails in decimal and '8' fails in octal.
    const int digit = util::hex_digit_value(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // Clamping at 2^40 keeps the multiply from overflowing on long inputs, while the value stays
    // above every accepted limit (at most 2^32), so the caller still reports it out of range.
    if (value > (uint64_t{1} << 40)) value = uint64_t{1} << 40;
  }
  return value;
}

// Splits on every '.' and keeps empty pieces: "a..b." gives {"a", "", "b", ""}, and "" gives one
// empty piece, so the result is never empty.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// Decides whether a domain must be treated as IPv4: after dropping one trailing dot, the last
// label is either all digits or a valid IPv4 number such as "0x1f".
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_dots(domain);
  // One trailing dot is forgiven, so "example.1." still counts. An empty domain is not a number,
  // and "." ends with an empty label that fails both tests below.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_digit(c);
    if (all_digits) return true;
  }
  // Catches hex and octal forms, and the bare "0x", which the all-digits test misses.
  return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  // Only one trailing dot is dropped: "1.2.." keeps an empty third part, which then fails as an
  // invalid number.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return make_error("IPv4 address with too many parts");
  std::vector<uint64_t> numbers;
  for (std::string_view part : parts) {
    const auto n = parse_ipv4_number(part);
    if (!n) return make_error("invalid IPv4 number");
    numbers.push_back(*n);
  }
  // Every part except the last must fit in one byte.
  for (size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return make_error("IPv4 part out of range");
  // The last part may use every byte the earlier parts left free. With four parts the limit is
  // 2^8, and with one part it is 2^32, so "4294967296" is rejected.
  const uint64_t limit = uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return make_error("IPv4 address out of range");
  uint64_t address = numbers.back();
  // Part i lands in byte 3 - i counted from the low end, so the first part is shifted left 24
  // bits.
  for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

using Ipv6 = std::array<uint16_t, 8>;

// Parses the text between brackets into eight 16-bit pieces. field is the next piece to write, and
// compress records the piece index just after "::". Once the input is used up, the pieces written
// after compress are moved to the end. A dotted IPv4 tail fills two pieces and ends the address.
std::optional<Ipv6> parse_ipv6(std::string_view input) {
  Ipv6 address{};
  size_t field = 0;
  std::optional<size_t> compress;
  size_t p = 0;
  // Returns '\0' past the end, so look-ahead such as at(p + 1) never reads outside input.
  const auto at = [&](size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto eof = [&] { return p >= input.size(); };
  // A leading ':' is only allowed as part of "::". For "::1", field and compress both become 1,
  // and the final move later puts the 1 into piece 7.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++field;
  }
  while (!eof()) {
    if (field == 8) return std::nullopt;
    // A ':' at the start of a piece is the second half of "::" (the first ':' was consumed after
    // the previous piece), so a second "::" fails.
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++field;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    // Reads at most four hex digits into one piece. A fifth digit then reaches the final else
    // branch and fails.
    while (length < 4 && !eof() && util::hex_digit_value(at(p)) >= 0) {
      value = value * 16 + util::hex_digit_value(at(p));
      ++p;
      ++length;
    }
    // A '.' after the digits means they began an IPv4 tail, so p rewinds over them and they are
    // read again as decimal.
    if (!eof() && at(p) == '.') {
      if (length == 0) return std::nullopt;
      p -= length;
      // The tail needs two free pieces, so it may start no later than piece 6.
      if (field > 6) return std::nullopt;
      int numbers_seen = 0;
      while (!eof()) {
        std::optional<unsigned> v4;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        // Each dotted number must start with a digit. A leading zero fails on the next digit, so
        // "01" fails while "0" alone is accepted.
        if (eof() || !is_digit(at(p))) return std::nullopt;
        while (!eof() && is_digit(at(p))) {
          const unsigned n = at(p) - '0';
          if (!v4)
            v4 = n;
          else if (*v4 == 0)
            return std::nullopt;
          else
            v4 = *v4 * 10 + n;
          // A number over 255 fails at once, so v4 never grows large.
          if (*v4 > 255) return std::nullopt;
          ++p;
        }
        address[field] = static_cast<uint16_t>(address[field] * 0x100 + *v4);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++field;
      }
      // The tail needs exactly four numbers. It ends the address, so the loop is left without
      // storing the hex value.
      if (numbers_seen != 4) return std::nullopt;
      break;
    } else if (!eof() && at(p) == ':') {
      ++p;
      if (eof()) return std::nullopt;
    } else if (!eof()) {
      return std::nullopt;
    }
    address[field++] = static_cast<uint16_t>(value);
  }
  // Moves the pieces written after "::" to the end, last first, which leaves zeros in the gap. For
  // "1::2", piece 2 is swapped into piece 7.
  if (compress) {
    size_t swaps = field - *compress;
    field = 7;
    while (field != 0 && swaps > 0) {
      std::swap(address[field], address[*compress + swaps - 1]);
      --field;
      --swaps;
    }
  } else if (field != 8) {
    return std::nullopt;
  }
  return address;
}

// Writes the canonical text form: lower-case hex without leading zeros, inside brackets.
std::string serialize_ipv6(const Ipv6& address) {
  // The first longest run of two or more zero pieces becomes "::".
  std::optional<size_t> compress;
  // best starts at 1, so only runs of two or more zeros qualify, and '>' keeps the first of equal
  // runs. In 1:0:0:2:0:0:3:4 the run at piece 1 wins, giving "[1::2:0:0:3:4]".
  size_t best = 1;
  for (size_t i = 0; i < 8;) {
    size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    // Jumps past a whole zero run, or past one non-zero piece.
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore_zero = false;
  for (size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // At piece 0 both colons are written here. Elsewhere the previous piece already wrote one
      // ':', so only one more is added.
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string hex;
    uint16_t v = address[i];
    // do-while, so a zero piece still prints "0".
    do {
      hex.insert(hex.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v != 0);
    out += hex;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// Non-special hosts are only checked for forbidden code points and percent-encoded with the C0
// control set; they are not decoded or lower-cased.
Result<std::string> parse_opaque_host(std::string_view input) {
  for (unsigned char c : input)
    if (is_forbidden_host_char(c)) return make_error("forbidden host code point");
  return percent_encode(input, EncodeSet::C0Control);
}

}  // namespace

// Brackets are tested before the kind, so opaque hosts accept IPv6 too. The empty check comes
// after the opaque branch, so only special hosts reject an empty input here.
Result<std::string> parse_url_host(std::string_view input, HostKind kind) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return make_error("unclosed IPv6 address");
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return make_error("invalid IPv6 address");
    return serialize_ipv6(*address);
  }
  if (kind == HostKind::Opaque) return parse_opaque_host(input);
  if (input.empty()) return make_error("empty host");
  // Decoding comes before domain_to_ascii, so "%41" reaches it as "A" and is lower-cased there.
  // Bytes that do not form valid UTF-8 after decoding are replaced rather than rejected.
  const std::string domain = utf8_repair(percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return ascii;
  for (unsigned char c : *ascii)
    if (is_forbidden_domain_char(c)) return make_error("forbidden domain code point");
  // A numeric last label makes the whole host either an IPv4 address or an error. For example,
  // "a.1" fails as an invalid IPv4 number instead of staying a domain.
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace util
