/*
 * Packs a working directory and arguments into one payload and unpacks it again: the current form
 * splits on NUL bytes, the legacy form splits on "|" and ends at its first NUL. Decoding repairs
 * invalid UTF-8 before splitting and refuses an unknown data id.
 */
#include "platform/common/handover_message.hpp"

#include "util/utf8.hpp"

namespace platform {

std::string encode_handover_payload(std::string_view working_directory,
                                    const std::vector<std::string>& args) {
  // With no arguments the payload is just the directory, with no separator.
  std::string payload(working_directory);
  for (const auto& arg : args) {
    payload += '\0';
    payload += arg;
  }
  return payload;
}

bool decode_handover_message(const HandoverMessage& message, HandedOverCommandLine& out) {
  std::string_view bytes = message.payload;
  char separator;
  if (message.data_id == kHandoverDataId) {
    separator = '\0';
  } else if (message.data_id == kHandoverLegacyDataId) {
    // find gives npos when there is no NUL, and substr then keeps every byte.
    bytes = bytes.substr(0, bytes.find('\0'));
    separator = '|';
  } else {
    return false;
  }
  // Repair first: the separators are ASCII and survive the repair unchanged.
  const std::string text = util::utf8_repair(bytes);
  // args is cleared and the directory overwritten, so a reused out holds only this message.
  out.args.clear();
  size_t start = 0;
  size_t cut = text.find(separator);
  // Each later separator starts one more argument: "dir\0\0x" gives the directory "dir" and the
  // arguments "" and "x".
  out.working_directory = text.substr(0, cut);
  while (cut != std::string::npos) {
    start = cut + 1;
    cut = text.find(separator, start);
    out.args.push_back(
        text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
  }
  return true;
}

}  // namespace platform
