#include "backends/gtk/request_body.hpp"

#include <algorithm>
#include <string>

#include "shell/ipc_protocol.hpp"
#include "util/ascii.hpp"

namespace gtk {
namespace {

static_assert(kMaxPresizedBody == hostkit::kMaxJsonBody);

// Reads go straight into the buffer, a window at a time: each window is
// zeroed just before the read overwrites it, so room set aside for a body
// that never comes is never touched.
constexpr size_t kReadWindow = 256 * 1024;

// Asks whether more comes once the room set aside is full, without growing
// the buffer for a body that had exactly its declared length.
constexpr size_t kProbeSize = 16 * 1024;

util::Error read_failed(GError* error) {
  std::string message = "failed to read the request body";
  if (error) {
    message += std::string(": ") + error->message;
    g_error_free(error);
  }
  return util::make_error(std::move(message));
}

}  // namespace

std::optional<uint64_t> parse_declared_length(std::string_view value) {
  return util::parse_ascii_decimal(value);
}

util::Result<std::vector<uint8_t>> read_request_body(GInputStream* stream,
                                                     std::optional<uint64_t> declared_length) {
  std::vector<uint8_t> body;
  const size_t presized =
      declared_length ? static_cast<size_t>(std::min<uint64_t>(*declared_length, kMaxPresizedBody))
                      : 0;
  body.reserve(presized);
  while (true) {
    GError* error = nullptr;
    const size_t filled = body.size();
    const size_t room = body.capacity() - filled;
    if (room == 0) {
      uint8_t probe[kProbeSize];
      const gssize n = g_input_stream_read(stream, probe, sizeof probe, nullptr, &error);
      if (n < 0) return read_failed(error);
      if (n == 0) break;
      body.insert(body.end(), probe, probe + n);  // grows the buffer geometrically
      continue;
    }
    const size_t window = std::min(room, kReadWindow);
    body.resize(filled + window);
    const gssize n = g_input_stream_read(stream, body.data() + filled, window, nullptr, &error);
    if (n < 0) return read_failed(error);
    body.resize(filled + static_cast<size_t>(n));
    if (n == 0) break;
  }
  // A body shorter than declared gives back the room it left empty.
  if (body.size() < presized) body.shrink_to_fit();
  return body;
}

}  // namespace gtk
