#pragma once
// The asset scheme's server: answers the web view's requests for the
// embedded front-end files. Small files are answered on the thread that
// received the request, large ones decoded on a runtime worker; the large
// files a page names are decoded ahead as the page is served, while the
// engine reads it, and answered at once when the page asks for them.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gui.hpp"

namespace hostkit {

class AppCore;

// What may be decoded ahead and not yet asked for, for all pages together; a
// page naming more has the rest decoded when it asks.
inline constexpr size_t kDecodeAheadBudget = 32u * 1024 * 1024;

class AssetServer : public std::enable_shared_from_this<AssetServer> {
 public:
  explicit AssetServer(std::weak_ptr<AppCore> core);

  // The scheme handler; the server lives as long as the handler does.
  static SchemeHandler handler(std::shared_ptr<AssetServer> server);
  // Serving a page also decodes ahead, on the runtime's workers, the large
  // files it names (page_references.hpp); each is answered from there once,
  // to the first request for it.
  void serve(SchemeRequest&& request, SchemeResponder respond);

  // Lets go of what was decoded ahead and not yet asked for (once the pages
  // that named it have loaded); a request already waiting is still answered.
  void forget_decoded_ahead();
  // The decoded bytes held for requests to come.
  size_t bytes_held_ahead() const;

 private:
  struct Ahead {
    size_t size;                           // decoded
    std::optional<SchemeResponse> answer;  // once decoded
    SchemeResponder waiting;               // a request that came first
  };

  // Answers with `path`; a page's answer also starts the decoding of what it
  // names.
  void answer(AppCore& core, std::string_view path, const SchemeResponder& respond);
  // The large stored files among `references`, within the budget.
  void decode_ahead(AppCore& core, std::vector<std::string> references);
  // Answers from what was decoded ahead; false when nothing is for `path`.
  bool answer_from_ahead(const std::string& path, SchemeResponder& respond);
  void decoded_ahead(const std::string& key, SchemeResponse answer);
  // What is held, or being decoded, for no request yet; mutex_ held.
  size_t bytes_ahead() const;
  // Runs `work` on a worker; returns the decoders' memory when the last of
  // a burst is done.
  void decode_on_worker(AppCore& core, std::function<void()> work);

  std::weak_ptr<AppCore> core_;
  mutable std::mutex mutex_;
  std::map<std::string, Ahead> ahead_;  // by table path
  unsigned decoding_ = 0;               // files being decoded on the workers
};

}  // namespace hostkit
