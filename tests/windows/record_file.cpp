/*
 * Appends records to a file and parses them back. Every text is stored as lowercase hex, so
 * newlines and non-ASCII bytes survive a line-based file. read_records starts a new record at each
 * "record" line and gives the dir and arg lines after it to the latest record. Lines before the
 * first record and unknown lines are ignored.
 */
#include "tests/windows/record_file.hpp"

#include <fstream>
#include <sstream>

namespace tests {
namespace {

std::string to_hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    // The high nibble comes first, so byte 0x1f becomes "1f".
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::string from_hex(const std::string& hex) {
  std::string out;
  // Reads pairs of hex digits; a single trailing digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

}  // namespace

void append_record(const std::string& file, const std::string& working_directory,
                   const std::vector<std::string>& args) {
  // Appending lets one file gather a record per call, as the first probe does once per received
  // message. Binary mode keeps line ends as written.
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << "record\n"
      << "dir " << to_hex(working_directory) << "\n";
  for (const auto& arg : args) out << "arg " << to_hex(arg) << "\n";
}

std::vector<Record> read_records(const std::string& file) {
  std::vector<Record> records;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "record") {
      records.emplace_back();
    } else if (!records.empty() && line.rfind("dir ", 0) == 0) {
      records.back().working_directory = from_hex(line.substr(4));
    } else if (!records.empty() && line.rfind("arg ", 0) == 0) {
      records.back().args.push_back(from_hex(line.substr(4)));
    }
  }
  return records;
}

}  // namespace tests
