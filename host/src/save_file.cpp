#include "host/src/save_file.hpp"

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "host/src/file_name.hpp"
#include "host/src/save_bytes_with_dialog.hpp"
#include "host/src/save_writes.hpp"
#include "shell/resource_table.hpp"
#include "shell/runtime.hpp"

namespace host {
namespace {

constexpr std::chrono::seconds kFinishWithin{30};
constexpr std::chrono::seconds kStopWithin{5};

// Released by the shell's clean-up before exit, newest resource first.
class SavesFinishedAtExit final : public hostkit::Resource {
 public:
  ~SavesFinishedAtExit() override { save_writes().end(kFinishWithin, kStopWithin); }
};

std::string suggested_file_name(const hostkit::Headers& headers) {
  const auto header = headers.find(std::string(kFileNameHeader));
  if (header == headers.end()) return std::string(kDefaultFileName);
  const auto decoded = decode_file_name_header(header->second);
  if (!decoded) return std::string(kDefaultFileName);
  return sanitize_file_name(*decoded);
}

void answer(const hostkit::InvokeResponder& responder, util::Result<util::Result<bool>> outcome) {
  if (!outcome) return responder.reject(outcome.error_message());  // the stopped task's text
  const util::Result<bool>& saved = *outcome;
  if (!saved) return responder.reject(saved.error_message());
  responder.resolve(*saved);
}

void run_lx_save_file(const hostkit::AppHandle& app, hostkit::InvokeRequest& request) {
  if (!request.body.is_raw()) return request.responder.reject(std::string(kRawBodyRequiredText));

  // The channel already gave this request its own copy of the page's bytes:
  // the task takes that copy over, so a large download is held once while
  // the dialog is open and never copied again.
  hostkit::Bytes buffer = std::move(request.body.raw());
  std::string name = suggested_file_name(request.headers);

  app.runtime().spawn_blocking<util::Result<bool>>(
      [app, name = std::move(name), buffer = std::move(buffer)]() mutable {
        return save_bytes_with_dialog(app, std::move(name), std::move(buffer));
      },
      [responder = request.responder](util::Result<util::Result<bool>> outcome) {
        answer(responder, std::move(outcome));
      });
}

}  // namespace

void start_lx_save_file(hostkit::AppHandle app, hostkit::InvokeRequest request) {
  // Shared so that the task's function object never copies the body.
  auto owned = std::make_shared<hostkit::InvokeRequest>(std::move(request));
  app.runtime().spawn([app, owned] {
    try {
      run_lx_save_file(app, *owned);
    } catch (const std::exception& e) {
      owned->responder.reject(e.what());  // e.g. no memory for the copy
    }
  });
}

void finish_saves_at_exit(const hostkit::AppHandle& app) {
  app.app_resources().add(std::make_shared<SavesFinishedAtExit>());
}

}  // namespace host
