/*
 * Unpacks an in-memory zip archive into a folder through the dynamically loaded libzip. A first
 * pass checks every entry, refusing names that would land outside the folder and Unix symlink
 * entries. A second pass then creates folders and streams each file out in 64 KiB chunks. RAII
 * deleters close the archive and each entry on every return path.
 */
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/plugins/updater/install.hpp"
#include "shell/plugins/updater/zip_library.hpp"

namespace hostkit {
namespace {

constexpr char kInvalidPath[] = "invalid Zip archive: Invalid file path";

struct ArchiveClose {
  const ZipLibrary* api;
  void operator()(zip_t* archive) const { api->discard(archive); }
};
struct EntryClose {
  const ZipLibrary* api;
  void operator()(zip_file_t* file) const { api->fclose(file); }
};

// The entry's path relative to the folder, or nothing when it would leave it.
std::optional<std::filesystem::path> safe_relative_path(std::string_view name) {
  // Absolute names such as "/etc/x" or "\share" are refused outright.
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  std::filesystem::path relative;
  size_t start = 0;
  // Using <= lets the loop also handle the empty part after a trailing slash. For example,
  // "a/./b/" gives "a/b", while "a/../b" or "C:x" gives nothing.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    // ".." climbs out, ":" names a drive or an alternate data stream.
    if (part == ".." || part.find(':') != std::string_view::npos) return std::nullopt;
    if (!part.empty() && part != ".") relative /= std::string(part);
    start = end + 1;
  }
  return relative;
}

bool is_symlink_entry(const ZipLibrary& api, zip_t* archive, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (api.file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
  // Unix zip tools store the file mode in the upper 16 bits of the external attributes. An entry
  // whose attributes cannot be read is not treated as a link.
  return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

util::Error archive_error(const ZipLibrary& api, zip_error_t* error) {
  std::string text = std::string("invalid Zip archive: ") + api.error_strerror(error);
  return util::make_error(text);
}

}  // namespace

util::Status unpack_zip(std::span<const uint8_t> bytes, const std::filesystem::path& folder) {
  const auto& loaded = zip_library();
  if (!loaded) return loaded.error();
  const ZipLibrary& api = *loaded;
  zip_error_t error;
  api.error_init(&error);
  // A freep of 0 means libzip never frees the buffer, so `bytes` must stay alive until the archive
  // is discarded.
  zip_source_t* source = api.source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    auto result = archive_error(api, &error);
    api.error_fini(&error);
    return result;
  }
  std::unique_ptr<zip_t, ArchiveClose> archive(api.open_from_source(source, ZIP_RDONLY, &error),
                                               ArchiveClose{&api});
  if (!archive) {
    // The source is freed here only because the open failed. On success the archive owns it and
    // discard releases it.
    api.source_free(source);
    auto result = archive_error(api, &error);
    api.error_fini(&error);
    return result;
  }
  api.error_fini(&error);

  // Check every entry first so a refused archive writes nothing at all.
  struct Entry {
    zip_uint64_t index;
    std::filesystem::path path;
    bool directory;
  };
  std::vector<Entry> entries;
  // A negative count, meaning an error, skips the loop and so writes nothing.
  zip_int64_t count = api.get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = api.get_name(archive.get(), i, ZIP_FL_ENC_GUESS);
    if (!name) return archive_error(api, api.get_error(archive.get()));
    auto relative = safe_relative_path(name);
    if (!relative || is_symlink_entry(api, archive.get(), i)) return util::make_error(kInvalidPath);
    std::string_view view(name);
    // A name ending in a slash marks a folder entry, which gets no file of its own.
    bool directory = !view.empty() && (view.back() == '/' || view.back() == '\\');
    entries.push_back({static_cast<zip_uint64_t>(i), folder / *relative, directory});
  }

  std::error_code ec;
  std::vector<char> buffer(1 << 16);
  for (const auto& entry : entries) {
    // For a file entry, its parent folders are created first, so archives without explicit folder
    // entries still unpack.
    std::filesystem::create_directories(entry.directory ? entry.path : entry.path.parent_path(),
                                        ec);
    if (ec) return util::make_error(ec.message());
    if (entry.directory) continue;
    std::unique_ptr<zip_file_t, EntryClose> file(api.fopen_index(archive.get(), entry.index, 0),
                                                 EntryClose{&api});
    if (!file) return archive_error(api, api.get_error(archive.get()));
    std::ofstream out(entry.path, std::ios::binary | std::ios::trunc);
    if (!out) return util::make_error("failed to create " + entry.path.string());
    zip_int64_t n;
    while ((n = api.fread(file.get(), buffer.data(), buffer.size())) > 0)
      out.write(buffer.data(), n);
    // A negative read result is an error; any bytes already written stay in the partly written
    // file.
    if (n < 0) return archive_error(api, api.file_get_error(file.get()));
    if (!out.flush()) return util::make_error("failed to write " + entry.path.string());
  }
  return {};
}

}  // namespace hostkit
