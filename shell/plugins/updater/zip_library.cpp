/*
 * Opens the system libzip on first use and fills a ZipLibrary with its fifteen functions. The
 * result, success or error, is kept for the life of the process.
 */
#include "shell/plugins/updater/zip_library.hpp"

#include "shell/plugins/updater/system_library.hpp"

namespace hostkit {
namespace {

util::Result<ZipLibrary> load_zip() {
  auto library = SystemLibrary::open(LORIVEX_ZIP_SONAME);
  if (!library) return std::move(library).error();
  ZipLibrary api{};
  library->bind("zip_error_init", api.error_init);
  library->bind("zip_error_fini", api.error_fini);
  library->bind("zip_error_strerror", api.error_strerror);
  library->bind("zip_source_buffer_create", api.source_buffer_create);
  library->bind("zip_source_free", api.source_free);
  library->bind("zip_open_from_source", api.open_from_source);
  library->bind("zip_discard", api.discard);
  library->bind("zip_get_num_entries", api.get_num_entries);
  library->bind("zip_get_name", api.get_name);
  library->bind("zip_get_error", api.get_error);
  library->bind("zip_file_get_external_attributes", api.file_get_external_attributes);
  library->bind("zip_fopen_index", api.fopen_index);
  library->bind("zip_fread", api.fread);
  library->bind("zip_fclose", api.fclose);
  library->bind("zip_file_get_error", api.file_get_error);
  // Binding results are looked at only here, after all binds. A bad status turns the whole load
  // into an error, so no partly filled table is ever handed out.
  if (auto status = library->status(); !status) return std::move(status).error();
  return api;
}

}  // namespace

const util::Result<ZipLibrary>& zip_library() {
  // A function-local static is initialised once, even with several threads. A failed load is
  // cached as well and is never retried.
  static const util::Result<ZipLibrary> loaded = load_zip();
  return loaded;
}

}  // namespace hostkit
