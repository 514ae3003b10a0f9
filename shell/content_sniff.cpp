/*
 * Finds a MIME type for a buffer by walking a fixed table of byte signatures in order and
 * returning the first whose bytes appear at its offset. Entries at offset 8 also need "RIFF" at
 * the start of the buffer. When no signature matches, a check for HTML markup near the start runs,
 * and anything else gives nothing.
 */
#include "shell/content_sniff.hpp"

#include <array>
#include <cctype>

namespace hostkit {
namespace {

// One table entry: `magic` must appear at `offset` bytes into the buffer for `type` to apply.
struct Signature {
  size_t offset;
  std::string_view magic;  // compared byte for byte
  std::string_view type;
};

using namespace std::string_view_literals;

// Ordered so that longer, more specific signatures come before shorter ones
// sharing their start (the RIFF and ftyp families, ICO before TTF).
constexpr std::array kSignatures = {
    Signature{0, "\x89PNG\r\n\x1a\n"sv, "image/png"sv},
    Signature{0, "\xff\xd8\xff"sv, "image/jpeg"sv},
    Signature{0, "GIF87a"sv, "image/gif"sv},
    Signature{0, "GIF89a"sv, "image/gif"sv},
    Signature{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"sv},
    Signature{0, "\x00\x00\x02\x00"sv, "image/x-icon"sv},
    Signature{0, "BM"sv, "image/bmp"sv},
    Signature{8, "WEBP"sv, "image/webp"sv},
    Signature{0, "II*\x00"sv, "image/tiff"sv},
    Signature{0, "MM\x00*"sv, "image/tiff"sv},
    Signature{4, "ftypavif"sv, "image/avif"sv},
    Signature{4, "ftypheic"sv, "image/heic"sv},
    Signature{4, "ftypheix"sv, "image/heic"sv},
    Signature{4, "ftypmif1"sv, "image/heif"sv},
    Signature{0, "\xff\x0a"sv, "image/jxl"sv},
    Signature{0, "\x00\x00\x00\x0cJXL \x0d\x0a\x87\x0a"sv, "image/jxl"sv},
    Signature{0, "8BPS"sv, "image/vnd.adobe.photoshop"sv},
    Signature{0, "%PDF"sv, "application/pdf"sv},
    Signature{0, "%!PS"sv, "application/postscript"sv},
    Signature{0, "{\\rtf"sv, "application/rtf"sv},
    Signature{0, "wOFF"sv, "font/woff"sv},
    Signature{0, "wOF2"sv, "font/woff2"sv},
    Signature{0, "OTTO"sv, "font/otf"sv},
    Signature{0, "\x00\x01\x00\x00\x00"sv, "font/ttf"sv},
    Signature{0, "ttcf"sv, "font/collection"sv},
    Signature{0, "PK\x03\x04"sv, "application/zip"sv},
    Signature{0, "PK\x05\x06"sv, "application/zip"sv},
    Signature{0, "\x1f\x8b"sv, "application/gzip"sv},
    Signature{0, "BZh"sv, "application/x-bzip2"sv},
    Signature{0,
              "\xfd"
              "7zXZ\x00"sv,
              "application/x-xz"sv},
    Signature{0, "7z\xbc\xaf\x27\x1c"sv, "application/x-7z-compressed"sv},
    Signature{0, "Rar!\x1a\x07"sv, "application/vnd.rar"sv},
    Signature{0, "\x28\xb5\x2f\xfd"sv, "application/zstd"sv},
    Signature{257, "ustar"sv, "application/x-tar"sv},
    Signature{0,
              "\x00"
              "asm"sv,
              "application/wasm"sv},
    Signature{0,
              "\x7f"
              "ELF"sv,
              "application/x-executable"sv},
    Signature{0, "MZ"sv, "application/vnd.microsoft.portable-executable"sv},
    Signature{0, "SQLite format 3\x00"sv, "application/vnd.sqlite3"sv},
    Signature{0, "\xca\xfe\xba\xbe"sv, "application/java-vm"sv},
    Signature{0, "ID3"sv, "audio/mpeg"sv},
    Signature{0, "\xff\xfb"sv, "audio/mpeg"sv},
    Signature{0, "\xff\xf3"sv, "audio/mpeg"sv},
    Signature{0, "\xff\xf2"sv, "audio/mpeg"sv},
    Signature{0, "OggS"sv, "audio/ogg"sv},
    Signature{0, "fLaC"sv, "audio/x-flac"sv},
    Signature{8, "WAVE"sv, "audio/x-wav"sv},
    Signature{8, "AVI "sv, "video/x-msvideo"sv},
    Signature{0, "MThd"sv, "audio/midi"sv},
    Signature{0, "#!AMR"sv, "audio/amr"sv},
    Signature{4, "ftypM4A "sv, "audio/mp4"sv},
    Signature{4, "ftypqt  "sv, "video/quicktime"sv},
    Signature{4, "ftyp3gp"sv, "video/3gpp"sv},
    Signature{4, "ftypisom"sv, "video/mp4"sv},
    Signature{4, "ftypiso2"sv, "video/mp4"sv},
    Signature{4, "ftypmp41"sv, "video/mp4"sv},
    Signature{4, "ftypmp42"sv, "video/mp4"sv},
    Signature{4, "ftypavc1"sv, "video/mp4"sv},
    Signature{4, "ftypdash"sv, "video/mp4"sv},
    Signature{0, "\x1a\x45\xdf\xa3"sv, "video/x-matroska"sv},
    Signature{0, "FLV"sv, "video/x-flv"sv},
    Signature{0, "<?xml"sv, "text/xml"sv},
};

// A buffer too short to hold the whole magic at its offset never matches. For example, offset 257
// with a 5-byte magic needs at least 262 bytes.
bool matches(std::span<const uint8_t> bytes, const Signature& s) {
  if (bytes.size() < s.offset + s.magic.size()) return false;
  for (size_t i = 0; i < s.magic.size(); ++i) {
    if (bytes[s.offset + i] != static_cast<uint8_t>(s.magic[i])) return false;
  }
  return true;
}

// The RIFF container types above also need "RIFF" at the start.
bool riff_ok(std::span<const uint8_t> bytes, const Signature& s) {
  // Runs only after `matches` succeeded. The offset-8 entries are the RIFF container types, and
  // any other offset-8 entry would be held to the same rule.
  if (s.offset != 8) return true;
  // A throwaway signature whose empty type is never read; only its offset and magic matter here.
  return matches(bytes, Signature{0, "RIFF"sv, ""sv});
}

// HTML as browsers recognise it: optional byte-order mark and white space,
// then one of a few tags (any letter case) ended by a space or ">".
bool looks_like_html(std::span<const uint8_t> bytes) {
  size_t i = 0;
  // Skips a UTF-8 byte-order mark, which is three bytes.
  if (bytes.size() >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf) i = 3;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' ||
                              bytes[i] == '\r' || bytes[i] == '\f')) {
    ++i;
  }
  static constexpr std::string_view kTags[] = {
      "<!doctype html", "<html", "<head",  "<script", "<iframe", "<h1",   "<div", "<font",
      "<table",         "<a",    "<style", "<title",  "<b",      "<body", "<br",  "<p"};
  auto starts_nocase = [&](std::string_view word) {
    // `i` never exceeds `bytes.size()`, so this subtraction cannot wrap. A word longer than what
    // remains does not match.
    if (bytes.size() - i < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k) {
      // The tags are written in lower case, so folding only the page's byte gives a case-blind
      // match.
      if (std::tolower(bytes[i + k]) != word[k]) return false;
    }
    return true;
  };
  for (std::string_view tag : kTags) {
    // A tag that is a prefix of a longer one ("<b" of "<body") fails on the next byte and the loop
    // moves on, so the longer tag is still tried.
    if (!starts_nocase(tag)) continue;
    size_t end = i + tag.size();
    // The tag must be followed by a byte in the buffer: a tag that ends exactly at the buffer's
    // end does not count.
    if (end < bytes.size() && (bytes[end] == ' ' || bytes[end] == '>')) return true;
  }
  // A comment opener counts on its own, with no following byte required.
  return starts_nocase("<!--");
}

}  // namespace

// Signatures win over HTML, so a buffer starting "<?xml" is text/xml even if HTML follows. An
// empty buffer matches nothing and gives nullopt.
std::optional<std::string_view> sniff_content_type(std::span<const uint8_t> bytes) {
  for (const Signature& s : kSignatures) {
    if (matches(bytes, s) && riff_ok(bytes, s)) return s.type;
  }
  if (looks_like_html(bytes)) return "text/html"sv;
  return std::nullopt;
}

}  // namespace hostkit
