#include "shell/asset_server.hpp"

#include <utility>

#include "manifest/embedded_asset_table.hpp"
#include "platform/freed_memory.hpp"
#include "shell/app_core.hpp"
#include "shell/asset_protocol.hpp"
#include "shell/page_references.hpp"

namespace hostkit {
namespace {

// The path part of an address: after "scheme://authority", before "?" or "#".
std::string url_path(std::string_view url) {
  size_t start = url.find("://");
  start = start == std::string_view::npos ? 0 : url.find('/', start + 3);
  if (start == std::string_view::npos) return "/";
  const size_t end = url.find_first_of("?#", start);
  return std::string(url.substr(start, end == std::string_view::npos ? end : end - start));
}

// The answer for what serve_embedded_asset gave: the stored file, or 404
// with the reason.
SchemeResponse scheme_response(util::Result<AssetResponse> served) {
  SchemeResponse response;
  if (!served) {
    response.status = 404;
    response.content_type = "text/plain";
    const std::string& text = served.error_message();
    response.body.assign(text.begin(), text.end());
    return response;
  }
  response.status = served->status;
  response.content_type = std::move(served->content_type);
  for (auto& [name, value] : served->headers) response.headers[name] = std::move(value);
  response.body = std::move(served->body);
  return response;
}

}  // namespace

AssetServer::AssetServer(std::weak_ptr<AppCore> core) : core_(std::move(core)) {}

SchemeHandler AssetServer::handler(std::shared_ptr<AssetServer> server) {
  return [server = std::move(server)](SchemeRequest&& request, SchemeResponder respond) {
    server->serve(std::move(request), std::move(respond));
  };
}

void AssetServer::serve(SchemeRequest&& request, SchemeResponder respond) {
  auto core = core_.lock();
  if (!core) return;
  std::string path = url_path(request.url);
  if (answer_from_ahead(path, respond)) return;
  if (asset_served_inline(*core->manifest.assets, path)) {
    answer(*core, path, respond);
    return;
  }
  // Decoding a large file takes a while: off the receiving thread.
  decode_on_worker(*core, [self = shared_from_this(), core, path = std::move(path),
                           respond = std::move(respond)] { self->answer(*core, path, respond); });
}

void AssetServer::answer(AppCore& core, std::string_view path, const SchemeResponder& respond) {
  auto served = serve_embedded_asset(*core.manifest.assets, core.manifest.config, path);
  std::vector<std::string> named;
  if (served && served->table_path.ends_with(".html")) {
    const auto& body = served->body;
    named =
        page_references(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()),
                        served->table_path);
  }
  respond(scheme_response(std::move(served)));
  // Only after the page's answer: the first decode may start the runtime.
  if (!named.empty()) decode_ahead(core, std::move(named));
}

bool AssetServer::answer_from_ahead(const std::string& path, SchemeResponder& respond) {
  std::optional<SchemeResponse> ready;
  {
    std::lock_guard lock(mutex_);
    if (ahead_.empty()) return false;
    const auto it = ahead_.find(asset_table_path(path));
    // A second request for the file is served as any other.
    if (it == ahead_.end() || it->second.waiting) return false;
    if (!it->second.answer) {
      it->second.waiting = std::move(respond);
      return true;
    }
    ready = std::move(it->second.answer);
    ahead_.erase(it);
  }
  respond(std::move(*ready));
  return true;
}

void AssetServer::decode_ahead(AppCore& core, std::vector<std::string> references) {
  const manifest::EmbeddedAssetTable& table = *core.manifest.assets;
  for (std::string& reference : references) {
    if (asset_served_inline(table, reference)) continue;
    std::string key = asset_table_path(reference);
    // Only a stored file: what falls back to another is decoded when asked.
    const manifest::AssetEntry* entry = manifest::find_asset(table, key);
    if (!entry) continue;
    {
      std::lock_guard lock(mutex_);
      if (bytes_ahead() + entry->plain_size > kDecodeAheadBudget || ahead_.contains(key)) continue;
      ahead_.emplace(key, Ahead{entry->plain_size, std::nullopt, nullptr});
    }
    decode_on_worker(
        core, [self = shared_from_this(), key = std::move(key), reference = std::move(reference)] {
          auto core = self->core_.lock();
          if (!core) return;
          const auto& manifest = core->manifest;
          auto served = serve_embedded_asset(*manifest.assets, manifest.config, reference);
          self->decoded_ahead(key, scheme_response(std::move(served)));
        });
  }
}

void AssetServer::decoded_ahead(const std::string& key, SchemeResponse answer) {
  SchemeResponder waiting;
  {
    std::lock_guard lock(mutex_);
    const auto it = ahead_.find(key);
    if (it == ahead_.end()) return;  // forgotten meanwhile
    if (!it->second.waiting) {
      it->second.answer = std::move(answer);
      return;
    }
    waiting = std::move(it->second.waiting);
    ahead_.erase(it);
  }
  waiting(std::move(answer));
}

void AssetServer::forget_decoded_ahead() {
  std::lock_guard lock(mutex_);
  std::erase_if(ahead_, [](const auto& item) { return !item.second.waiting; });
}

size_t AssetServer::bytes_held_ahead() const {
  std::lock_guard lock(mutex_);
  size_t held = 0;
  for (const auto& [key, ahead] : ahead_) {
    if (ahead.answer) held += ahead.answer->body.size();
  }
  return held;
}

size_t AssetServer::bytes_ahead() const {
  size_t total = 0;
  for (const auto& [key, ahead] : ahead_) {
    if (!ahead.waiting) total += ahead.size;
  }
  return total;
}

void AssetServer::decode_on_worker(AppCore& core, std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    ++decoding_;
  }
  core.runtime().spawn([self = shared_from_this(), work = std::move(work)]() mutable {
    work();
    work = nullptr;  // what it holds goes before the memory is returned
    bool last;
    {
      std::lock_guard lock(self->mutex_);
      last = --self->decoding_ == 0;
    }
    // The burst of large files is over: what the decoders used on the
    // workers' heaps goes back to the system instead of staying with
    // threads that may not decode again.
    if (last) platform::return_freed_memory();
  });
}

}  // namespace hostkit
