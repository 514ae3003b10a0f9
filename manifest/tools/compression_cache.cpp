/*
 * Keeps cache entries as files named by a 64-hex-digit key plus ".br", each holding a header line
 * of format and key followed by the stored Brotli bytes. cache_key derives the key from the
 * settings and the plain bytes. find checks the name, size, header and decoding before it returns
 * an entry. keep writes a uniquely named part file and renames it into place, and remove_all_but
 * prunes entries by key.
 */
#include "manifest/tools/compression_cache.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>

namespace manifest {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEntryFormat = "lorivex embedded file 1\n";
constexpr size_t kKeyLength = 64;
constexpr std::string_view kEntrySuffix = ".br";

struct DigestDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::string entry_header(const std::string& key) { return std::string(kEntryFormat) + key + "\n"; }

bool is_key(std::string_view text) {
  // Requires exactly 64 lowercase hex digits, the length of a hex SHA-256. This also keeps a key
  // containing a slash or dots from naming a path outside the folder.
  return text.size() == kKeyLength && text.find_first_not_of("0123456789abcdef") == text.npos;
}

// Whether a file name is one the cache writes: a key and the entry suffix,
// perhaps followed by the mark of a part being written.
bool is_cache_file(const std::string& name) {
  // For example, the key followed by ".br.part-123-0" counts, but a name that is only the 64 hex
  // digits does not.
  return name.size() >= kKeyLength + kEntrySuffix.size() && is_key(name.substr(0, kKeyLength)) &&
         name.compare(kKeyLength, kEntrySuffix.size(), kEntrySuffix) == 0;
}

}  // namespace

std::string cache_key(std::string_view plain, BrotliSettings settings) {
  // The encoder's version is hashed in, so a different encoder gives new keys and its entries are
  // never mixed with older ones.
  const std::string parameters = std::string(kEntryFormat) + "encoder " +
                                 std::to_string(BrotliEncoderVersion()) + " quality " +
                                 std::to_string(settings.quality) + " window " +
                                 std::to_string(settings.window_bits) + "\n";
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> ctx(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!ctx || !EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) ||
      !EVP_DigestUpdate(ctx.get(), parameters.data(), parameters.size()) ||
      !EVP_DigestUpdate(ctx.get(), plain.data(), plain.size()) ||
      !EVP_DigestFinal_ex(ctx.get(), digest, &length)) {
    // An empty key fails is_key, so find and keep then do nothing.
    return {};
  }
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char byte[3];
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    hex += byte;
  }
  return hex;
}

util::Result<CompressionCache> CompressionCache::open(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) {
    return util::make_error("cannot make the cache folder \"" + folder.string() + "\"");
  }
  return CompressionCache(folder);
}

fs::path CompressionCache::entry_path(const std::string& key) const {
  return folder_ / (key + std::string(kEntrySuffix));
}

std::optional<std::string> CompressionCache::find(const std::string& key,
                                                  std::string_view plain) const {
  if (!is_key(key)) return std::nullopt;
  const fs::path path = entry_path(key);
  const std::string header = entry_header(key);
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  // A true entry is never larger than Brotli's bound for the plain bytes.
  const uintmax_t size = fs::file_size(path, ec);
  // Rejects a file too large to be an entry before reading it into memory; the 16 bytes are slack
  // above the bound.
  if (ec || size < header.size() ||
      size - header.size() > BrotliEncoderMaxCompressedSize(plain.size()) + 16) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  // The header ties the bytes to this key and entry format, so an entry copied under another name
  // is refused.
  if (bytes.compare(0, header.size(), header) != 0) return std::nullopt;
  bytes.erase(0, header.size());
  if (!decodes_to(bytes, plain)) return std::nullopt;
  return bytes;
}

void CompressionCache::keep(const std::string& key, std::string_view stored) const {
  if (!is_key(key)) return;
  static std::atomic<unsigned> parts{0};
  // The process id and a per-process counter keep concurrent builds and repeated calls from
  // writing to the same part file.
  const fs::path part = folder_ / (key + std::string(kEntrySuffix) + ".part-" +
                                   std::to_string(getpid()) + "-" + std::to_string(parts++));
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    const std::string header = entry_header(key);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(stored.data(), static_cast<std::streamsize>(stored.size()));
    out.close();
    std::error_code ec;
    // The rename happens only when every write and the close succeeded; otherwise any existing
    // entry is left as it was.
    if (out) fs::rename(part, entry_path(key), ec);
  }
  std::error_code ec;
  // After a rename the part is already gone and this fails quietly; after a failure it removes the
  // partial part.
  fs::remove(part, ec);
}

void CompressionCache::remove_all_but(const std::set<std::string>& keys) const {
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_cache_file(name)) continue;
    const std::string key = name.substr(0, kKeyLength);
    // A file is kept only when its key is wanted and its name is the bare entry name; part files
    // are removed even for a wanted key.
    if (keys.count(key) && name.size() == kKeyLength + kEntrySuffix.size()) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

}  // namespace manifest
