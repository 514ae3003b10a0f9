// The URL Standard's basic URL parser.

#include "util/percent_encoding.hpp"
#include "util/url.hpp"
#include "util/url_host.hpp"
#include "util/url_scheme.hpp"
#include "util/utf8.hpp"

namespace util {
namespace {

// Passed to step once the pointer is past the last byte; real bytes are cast to 0..255, so the
// value cannot clash with one.
constexpr int kEof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
// Lower-cases ASCII letters only; every other byte passes through unchanged.
char lower(int c) { return static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c); }

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// The two-byte drive letter must end the string or be followed by '/', '\\', '?' or '#': "c:/x"
// counts but "c:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Dot segments may also be percent-encoded, in either case, so "%2E" and ".%2e" count as dots too.
bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// Drops tabs and newlines anywhere, and C0 controls and spaces at both ends.
std::string clean_input(std::string_view input) {
  // Trims bytes up to 0x20 (C0 controls and space) from both ends, removes tabs and newlines
  // everywhere, and replaces invalid UTF-8 so every state sees valid text.
  size_t begin = 0, end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    const char c = input[i];
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return utf8_repair(out);
}

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

}  // namespace

// The basic URL parser's state machine, run over the bytes of the cleaned
// UTF-8 input. Non-ASCII bytes only ever get percent-encoded or copied, so
// working on bytes gives the same result as working on code points.
class UrlParser {
 public:
  UrlParser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

  // Feeds each byte and then kEof to step. A state that must reread the current byte decrements
  // pointer_ before the increment here, and pointer_ = -1 restarts from the first byte. The loop
  // stops after a step that leaves pointer_ at or past the end, so kEof can be seen again if a
  // state steps back on it.
  Result<Url> run() {
    const auto size = static_cast<ptrdiff_t>(input_.size());
    for (;;) {
      const int c = pointer_ < size ? static_cast<unsigned char>(input_[pointer_]) : kEof;
      if (auto status = step(c); !status) return status.error();
      if (pointer_ >= size) break;
      ++pointer_;
    }
    return std::move(url_);
  }

 private:
  // The bytes after the current one, used for one-character look-ahead.
  std::string_view remaining() const {
    const size_t next = static_cast<size_t>(pointer_ + 1);
    return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
  }
  // The current byte and everything after it, used for the drive-letter checks.
  std::string_view from_pointer() const {
    return pointer_ < static_cast<ptrdiff_t>(input_.size())
               ? std::string_view(input_).substr(static_cast<size_t>(pointer_))
               : std::string_view();
  }
  bool special() const { return is_special_scheme(url_.scheme_); }
  bool is_slash(int c) const { return c == '/' || (special() && c == '\\'); }

  // Drops the last path segment. The exception is a file URL whose only segment is a normalised
  // drive letter such as "C:", which is kept so that ".." cannot climb above the drive.
  void shorten_path() {
    auto& path = url_.path_;
    if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0]))
      return;
    if (!path.empty()) path.pop_back();
  }

  // Needs a non-null base_, which holds in the Relative and RelativeSlash states where this is
  // called.
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }

  static Status fail(const char* why) { return make_error(why); }

  Status step(int c) {
    switch (state_) {
      case State::SchemeStart:
        if (is_alpha(c)) {
          buffer_ += lower(c);
          state_ = State::Scheme;
        } else {
          state_ = State::NoScheme;
          // Steps back so that NoScheme sees this same byte.
          --pointer_;
        }
        return {};

      case State::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer_ += lower(c);
        } else if (c == ':') {
          url_.scheme_ = std::move(buffer_);
          buffer_.clear();
          if (url_.scheme_ == "file") {
            state_ = State::File;
          } else if (special() && base_ && base_->scheme_ == url_.scheme_) {
            state_ = State::SpecialRelativeOrAuthority;
          } else if (special()) {
            state_ = State::SpecialAuthoritySlashes;
          } else if (!remaining().empty() && remaining()[0] == '/') {
            state_ = State::PathOrAuthority;
            ++pointer_;
          } else {
            // Anything else after the colon starts an opaque path, as in "mailto:x".
            url_.opaque_path_ = "";
            state_ = State::OpaquePath;
          }
        } else {
          // No ':' ended the scheme, so the input is parsed again from its first byte without one.
          // pointer_ is set to -1 because run increments it before the next step.
          buffer_.clear();
          state_ = State::NoScheme;
          pointer_ = -1;
        }
        return {};

      case State::NoScheme:
        // Without a base, or against a base with an opaque path, only a fragment-only input such
        // as "#x" can resolve.
        if (!base_ || (base_->opaque_path_ && c != '#')) return fail("not an absolute URL");
        if (base_->opaque_path_) {
          url_.scheme_ = base_->scheme_;
          url_.opaque_path_ = base_->opaque_path_;
          url_.query_ = base_->query_;
          url_.fragment_ = "";
          state_ = State::Fragment;
        } else {
          // A file base hands over to the File state, which has its own rules for drive letters
          // and hosts.
          state_ = base_->scheme_ == "file" ? State::File : State::Relative;
          --pointer_;
        }
        return {};

      case State::SpecialRelativeOrAuthority:
        // Two slashes start an authority; the second one is skipped here.
        if (c == '/' && !remaining().empty() && remaining()[0] == '/') {
          state_ = State::SpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          state_ = State::Relative;
          --pointer_;
        }
        return {};

      case State::PathOrAuthority:
        if (c == '/') {
          state_ = State::Authority;
        } else {
          state_ = State::Path;
          --pointer_;
        }
        return {};

      case State::Relative:
        url_.scheme_ = base_->scheme_;
        if (is_slash(c)) {
          state_ = State::RelativeSlash;
        } else {
          copy_authority_from_base();
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            url_.query_ = "";
            state_ = State::Query;
          } else if (c == '#') {
            url_.fragment_ = "";
            state_ = State::Fragment;
          } else if (c != kEof) {
            // A new segment replaces the base's last segment and drops the base's query: "c"
            // against "/a/b?q" gives "/a/c".
            url_.query_.reset();
            shorten_path();
            state_ = State::Path;
            --pointer_;
          }
        }
        return {};

      case State::RelativeSlash:
        if (is_slash(c)) {
          state_ = special() ? State::SpecialAuthorityIgnoreSlashes : State::Authority;
        } else {
          copy_authority_from_base();
          state_ = State::Path;
          --pointer_;
        }
        return {};

      // Expects "//" but tolerates its absence: any other byte is reread by the next state, which
      // skips any run of slashes and backslashes.
      case State::SpecialAuthoritySlashes:
        state_ = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && !remaining().empty() && remaining()[0] == '/')
          ++pointer_;
        else
          --pointer_;
        return {};

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state_ = State::Authority;
          --pointer_;
        }
        return {};

      case State::Authority:
        return authority(c);

      case State::Host:
        return host(c);

      case State::Port:
        return port(c);

      case State::File:
        url_.scheme_ = "file";
        // File URLs start with an empty host, which the base or FileHost may replace.
        url_.host_ = "";
        if (c == '/' || c == '\\') {
          state_ = State::FileSlash;
        } else if (base_ && base_->scheme_ == "file") {
          url_.host_ = base_->host_;
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            url_.query_ = "";
            state_ = State::Query;
          } else if (c == '#') {
            url_.fragment_ = "";
            state_ = State::Fragment;
          } else if (c != kEof) {
            url_.query_.reset();
            if (!starts_with_windows_drive_letter(from_pointer()))
              shorten_path();
            else
              url_.path_.clear();
            state_ = State::Path;
            --pointer_;
          }
        } else {
          state_ = State::Path;
          --pointer_;
        }
        return {};

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state_ = State::FileHost;
        } else {
          if (base_ && base_->scheme_ == "file") {
            url_.host_ = base_->host_;
            if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_.empty() &&
                is_normalized_windows_drive_letter(base_->path_[0]))
              url_.path_.push_back(base_->path_[0]);
          }
          state_ = State::Path;
          --pointer_;
        }
        return {};

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer_;
          if (is_windows_drive_letter(buffer_)) {
            state_ = State::Path;  // the buffer is the path's first segment
          } else if (buffer_.empty()) {
            url_.host_ = "";
            state_ = State::PathStart;
          } else {
            auto parsed = parse_url_host(buffer_, HostKind::Special);
            if (!parsed) return parsed.error();
            // The host "localhost" is stored as an empty host in file URLs.
            url_.host_ = *parsed == "localhost" ? "" : std::move(*parsed);
            buffer_.clear();
            state_ = State::PathStart;
          }
        } else {
          buffer_ += static_cast<char>(c);
        }
        return {};

      case State::PathStart:
        // In special URLs a leading slash or backslash is consumed as the separator, and any other
        // byte is reread as the start of the first segment.
        if (special()) {
          state_ = State::Path;
          if (c != '/' && c != '\\') --pointer_;
        } else if (c == '?') {
          url_.query_ = "";
          state_ = State::Query;
        } else if (c == '#') {
          url_.fragment_ = "";
          state_ = State::Fragment;
        } else if (c != kEof) {
          state_ = State::Path;
          if (c != '/') --pointer_;
        }
        return {};

      case State::Path:
        return path(c);

      case State::OpaquePath:
        if (c == '?') {
          url_.query_ = "";
          state_ = State::Query;
        } else if (c == '#') {
          url_.fragment_ = "";
          state_ = State::Fragment;
        } else if (c == ' ') {
          // A space right before the query or fragment would be lost to
          // trimming when the URL is read back, so it is encoded there.
          const std::string_view rest = remaining();
          const bool before_tail = !rest.empty() && (rest[0] == '?' || rest[0] == '#');
          *url_.opaque_path_ += before_tail ? "%20" : " ";
        } else if (c != kEof) {
          // Other bytes are kept as they are, except those in the C0 control set, which are
          // percent-encoded.
          percent_encode_append(*url_.opaque_path_, static_cast<unsigned char>(c),
                                EncodeSet::C0Control);
        }
        return {};

      case State::Query:
        // The query is collected raw and encoded in one go when it ends. The encode set depends on
        // whether the scheme is special.
        if (c == kEof || c == '#') {
          *url_.query_ +=
              percent_encode(buffer_, special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
          buffer_.clear();
          if (c == '#') {
            url_.fragment_ = "";
            state_ = State::Fragment;
          }
        } else {
          buffer_ += static_cast<char>(c);
        }
        return {};

      case State::Fragment:
        if (c != kEof)
          percent_encode_append(*url_.fragment_, static_cast<unsigned char>(c),
                                EncodeSet::Fragment);
        return {};
    }
    return {};
  }

  Status authority(int c) {
    if (c == '@') {
      // A second '@' means the earlier one belonged to the credentials, so it is put back as "%40"
      // in front of the new text: "a@b@host" gives the username "a%40b".
      if (at_sign_seen_) buffer_ = "%40" + buffer_;
      at_sign_seen_ = true;
      for (unsigned char b : buffer_) {
        // Only the first ':' across all the '@' sections splits user from password; later colons
        // are encoded into the password.
        if (b == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        percent_encode_append(password_token_seen_ ? url_.password_ : url_.username_, b,
                              EncodeSet::Userinfo);
      }
      buffer_.clear();
    } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
      if (at_sign_seen_ && buffer_.empty()) return fail("credentials without a host");
      // Rewinds over the whole buffer plus this byte so that Host rereads from the start of the
      // host. When no '@' was seen, all the authority text is the host.
      pointer_ -= static_cast<ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::Host;
    } else {
      buffer_ += static_cast<char>(c);
    }
    return {};
  }

  Status host(int c) {
    const HostKind kind = special() ? HostKind::Special : HostKind::Opaque;
    // A ':' inside brackets belongs to an IPv6 address, not to the port.
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return fail("missing host");
      auto parsed = parse_url_host(buffer_, kind);
      if (!parsed) return parsed.error();
      url_.host_ = std::move(*parsed);
      buffer_.clear();
      state_ = State::Port;
    } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
      --pointer_;
      // Only special schemes reject an empty host here.
      if (special() && buffer_.empty()) return fail("missing host");
      auto parsed = parse_url_host(buffer_, kind);
      if (!parsed) return parsed.error();
      url_.host_ = std::move(*parsed);
      buffer_.clear();
      state_ = State::PathStart;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_ += static_cast<char>(c);
    }
    return {};
  }

  Status port(int c) {
    if (is_digit(c)) {
      buffer_ += static_cast<char>(c);
      return {};
    }
    if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
      if (!buffer_.empty()) {
        uint32_t value = 0;
        // Checked digit by digit, so a long run of digits fails before the 32-bit value can
        // overflow; "65536" fails at its last digit.
        for (char d : buffer_) {
          value = value * 10 + static_cast<uint32_t>(d - '0');
          if (value > 65535) return fail("port out of range");
        }
        const auto port = static_cast<uint16_t>(value);
        if (default_port(url_.scheme_) == port)
          url_.port_.reset();
        else
          url_.port_ = port;
        buffer_.clear();
      }
      state_ = State::PathStart;
      --pointer_;
      return {};
    }
    // Any other byte, such as a letter, makes the port invalid.
    return fail("invalid port");
  }

  Status path(int c) {
    const bool slash = c == '/' || (special() && c == '\\');
    if (c == kEof || slash || c == '?' || c == '#') {
      // A ".." segment removes the previous one. Unless a slash follows, an empty segment is then
      // added, so "/a/b/.." ends as "/a/".
      if (is_double_dot(buffer_)) {
        shorten_path();
        if (!slash) url_.path_.emplace_back();
      } else if (is_single_dot(buffer_)) {
        // A "." segment is dropped and leaves an empty segment only when it ends the path.
        if (!slash) url_.path_.emplace_back();
      } else {
        // The first segment of a file path is normalised: "C|" becomes "C:".
        if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_))
          buffer_[1] = ':';
        url_.path_.push_back(std::move(buffer_));
      }
      buffer_.clear();
      if (c == '?') {
        url_.query_ = "";
        state_ = State::Query;
      } else if (c == '#') {
        url_.fragment_ = "";
        state_ = State::Fragment;
      }
    } else {
      // Bytes are percent-encoded as they arrive, so buffer_ already holds the segment in its
      // stored form.
      percent_encode_append(buffer_, static_cast<unsigned char>(c), EncodeSet::Path);
    }
    return {};
  }

  std::string input_;
  const Url* base_;
  Url url_;
  State state_ = State::SchemeStart;
  std::string buffer_;
  // Index of the byte step is looking at. It may drop to -1 or move back over earlier bytes when a
  // state rereads input.
  ptrdiff_t pointer_ = 0;
  // Set by the first '@' in the authority; each later '@' makes the text before it part of the
  // credentials.
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  // Set by the first ':' in the credentials; from then on, bytes go to the password.
  bool password_token_seen_ = false;
};

// Cleans the input and runs a fresh parser. A null base only lets absolute URLs succeed.
Result<Url> Url::parse(std::string_view input, const Url* base) {
  return UrlParser(clean_input(input), base).run();
}

}  // namespace util
