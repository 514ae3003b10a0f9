#pragma once
// Downloads the offered release into memory, reporting progress as the
// page's UpdateDownloadEvent messages.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/plugins/updater/byte_buffer.hpp"
#include "shell/plugins/updater/update_handle.hpp"
#include "util/result.hpp"

namespace hostkit {

struct DownloadArgs {
  std::optional<HeaderList> headers;  // replaces the handle's
  std::optional<std::chrono::milliseconds> timeout;
};

// Receives {"event":"Started",...}, {"event":"Progress",...}, {"event":"Finished"} in order.
using DownloadEventSink = std::function<void(const nlohmann::json&)>;

// A Content-Length value counts only when it is all decimal digits (one
// leading "+" allowed) and fits 64 bits.
std::optional<uint64_t> parse_content_length(std::string_view value);

// Holds the whole body in memory, within the settings' size limit and
// stall time-out; running out of memory is an error of this command only.
util::Result<ByteBuffer> download_update(const UpdateHandle& handle, const DownloadArgs& args,
                                         const UpdaterSettings& settings,
                                         const DownloadEventSink& on_event);

}  // namespace hostkit
