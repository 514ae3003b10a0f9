#pragma once
// A small text record of a working directory and arguments, written by the
// helper programs and read back by the tests. Each text is hex-encoded so any
// byte survives: "record\n", "dir <hex>\n", then "arg <hex>\n" per argument.

#include <string>
#include <vector>

namespace tests {

struct Record {
  std::string working_directory;
  std::vector<std::string> args;
};

void append_record(const std::string& file, const std::string& working_directory,
                   const std::vector<std::string>& args);

std::vector<Record> read_records(const std::string& file);

}  // namespace tests
