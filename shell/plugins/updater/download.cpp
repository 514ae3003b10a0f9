/*
 * Fetches the offered release with the handle's URL and proxy, buffering the whole body in a
 * ByteBuffer. The head handler rejects non-2xx answers and reserves the announced length; the
 * chunk handler enforces the size limit, appends, and reports Started, Progress and Finished
 * events through the sink. Failures found inside the handlers are kept aside and returned after
 * the transfer stops.
 */
#include "shell/plugins/updater/download.hpp"

#include "shell/plugins/updater/check.hpp"
#include "util/ascii.hpp"

namespace hostkit {
namespace {

util::Error too_large(uint64_t limit) {
  return util::make_error("the download is larger than the limit of " + std::to_string(limit) +
                          " bytes");
}

}  // namespace

std::optional<uint64_t> parse_content_length(std::string_view value) {
  // Example: "+1024" gives 1024; any other sign, space or non-digit gives nullopt.
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  return util::parse_ascii_decimal(value);
}

util::Result<ByteBuffer> download_update(const UpdateHandle& handle, const DownloadArgs& args,
                                         const UpdaterSettings& settings,
                                         const DownloadEventSink& on_event) {
  // Headers given to the download replace the check's headers entirely instead of merging with
  // them.
  HeaderList headers = args.headers ? *args.headers : handle.headers;
  if (!has_header(headers, "accept")) headers.emplace_back("Accept", "application/octet-stream");
  HttpClientOptions options = client_options(settings, args.timeout, handle.proxy);
  options.stall_timeout = settings.download_stall_timeout;
  const uint64_t limit = settings.download_size_limit;

  ByteBuffer bytes;
  std::optional<uint64_t> content_length;
  std::optional<util::Error> failure;  // ends the transfer early
  bool started = false;
  auto response = http_get(
      handle.download_url, headers, options,
      [&](const HttpResponseHead& head) {
        // Returning false here stops the transfer before any body byte, and the status error below
        // reports it.
        if (head.status < 200 || head.status > 299) return false;
        if (head.content_length) content_length = parse_content_length(*head.content_length);
        // Without a usable length the buffer grows by appending instead.
        if (!content_length) return true;
        // The announced length is reserved up front, so the body is held once
        // instead of being copied into ever larger buffers.
        if (*content_length > limit) {
          failure = too_large(limit);
        } else if (auto reserved = bytes.reserve(*content_length); !reserved) {
          failure = std::move(reserved).error();
        }
        return !failure;
      },
      [&](std::span<const uint8_t> chunk) {
        // Started is sent with the first body chunk, so a response without body bytes produces
        // only Finished.
        if (!started) {
          started = true;
          nlohmann::json length =
              content_length ? nlohmann::json(*content_length) : nlohmann::json(nullptr);
          on_event({{"event", "Started"}, {"data", {{"contentLength", length}}}});
        }
        // Written as a subtraction because the size never exceeds the limit, so it cannot
        // overflow; e.g. limit 100, 90 held, a 20-byte chunk fails since 20 > 10.
        if (chunk.size() > limit - bytes.size()) {
          failure = too_large(limit);
        } else if (auto appended = bytes.append(chunk, limit); !appended) {
          failure = std::move(appended).error();
        }
        if (failure) return false;
        on_event({{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
        return true;
      });
  // Transport and handler-exception errors come first; a stop ordered by a handler returns the
  // head, so its reason is in `failure`.
  if (!response) return std::move(response).error();
  if (failure) return *failure;
  // Example: 404 gives "`Download request failed with status: 404 Not Found`"; an unlisted code
  // shows "<unknown status code>".
  if (response->status < 200 || response->status > 299) {
    std::string_view reason = reason_phrase(response->status);
    return util::make_error(
        "`Download request failed with status: " + std::to_string(response->status) + " " +
        std::string(reason.empty() ? "<unknown status code>" : reason) + "`");
  }
  on_event({{"event", "Finished"}});
  return bytes;
}

}  // namespace hostkit
