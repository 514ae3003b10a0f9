#pragma once
// The libzip functions the updater calls to unpack an installer archive,
// loaded when an install first needs them (see system_library.hpp).

#include <zip.h>

#include "util/result.hpp"

namespace hostkit {

struct ZipLibrary {
  decltype(&::zip_error_init) error_init;
  decltype(&::zip_error_fini) error_fini;
  decltype(&::zip_error_strerror) error_strerror;
  decltype(&::zip_source_buffer_create) source_buffer_create;
  decltype(&::zip_source_free) source_free;
  decltype(&::zip_open_from_source) open_from_source;
  decltype(&::zip_discard) discard;
  decltype(&::zip_get_num_entries) get_num_entries;
  decltype(&::zip_get_name) get_name;
  decltype(&::zip_get_error) get_error;
  decltype(&::zip_file_get_external_attributes) file_get_external_attributes;
  decltype(&::zip_fopen_index) fopen_index;
  decltype(&::zip_fread) fread;
  decltype(&::zip_fclose) fclose;
  decltype(&::zip_file_get_error) file_get_error;
};

// Loads libzip on the first call; every later call gives the same outcome.
// Any thread.
const util::Result<ZipLibrary>& zip_library();

}  // namespace hostkit
