#pragma once
// Writes the generated C++ source of an asset table.

#include <cstdint>
#include <string>
#include <vector>

namespace manifest {

struct EmittedFile {
  std::string path;
  uint64_t offset;  // into the blob of compressed bytes
  uint64_t size;
  uint64_t plain_size;  // before compression
};

struct EmittedPage {
  std::string path;
  std::vector<std::string> digests;
};

struct EmittedMap {
  std::vector<std::pair<uint32_t, uint32_t>> displacements;
};

struct TableSource {
  std::string function_name;  // defined in namespace manifest
  std::string blob_path;      // absolute; pulled in with .incbin
  uint64_t blob_size = 0;
  uint64_t key = 0;
  EmittedMap file_index;
  std::vector<EmittedFile> files;  // in slot order
  std::vector<std::string> global_digests;
  EmittedMap page_index;
  std::vector<EmittedPage> pages;  // in slot order
};

std::string render_table_source(const TableSource& t);

}  // namespace manifest
