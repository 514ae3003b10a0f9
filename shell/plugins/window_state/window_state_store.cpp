#include "shell/plugins/window_state/window_state_store.hpp"

#include <system_error>

#include "platform/read_file.hpp"
#include "platform/replace_file.hpp"

#include "shell/plugins/window_state/geometry_file_reader.hpp"
#include "shell/plugins/window_state/geometry_file_writer.hpp"
#include "shell/plugins/window_state/window_geometry_ops.hpp"

namespace hostkit {
namespace {

// The file holds a few hundred bytes; anything past this is not ours and
// would only hold the window back. It counts as unreadable.
constexpr size_t kMaxGeometryFileSize = 1024 * 1024;

// A window state query whose failure counts as "no".
bool holds(const util::Result<bool>& answer) { return answer && *answer; }

}  // namespace

util::Status WindowStateStore::load(const std::filesystem::path& file) {
  GeometryCache loaded;
  util::Status status;
  if (auto content = platform::read_file_content(file, kMaxGeometryFileSize); !content) {
    status = content.error();
  } else if (auto parsed = parse_geometry_file(*content); !parsed) {
    status = parsed.error();
  } else {
    loaded = std::move(*parsed);
  }
  std::lock_guard lock(cache_mutex_);
  cache_ = std::move(loaded);
  return status;
}

void WindowStateStore::window_created(hostkit::Window& window) {
  const std::string label = window.label();
  {
    std::lock_guard guard(restore_guard_);
    std::lock_guard lock(cache_mutex_);
    auto it = cache_.find(label);
    if (it != cache_.end() && !it->second.is_default()) {
      // A failed operation leaves the window as far as the restore got.
      (void)restore_geometry(window, it->second, flags_);
    } else if (auto captured = capture_geometry(window, flags_)) {
      cache_.insert_or_assign(label, *captured);
      if (has_any(flags_, GeometryFlags::Visible)) {
        if (window.show()) (void)window.set_focus();
      }
    }
  }
  // A failed capture stored nothing; the window is followed all the same.
  std::lock_guard lock(cache_mutex_);
  cache_.try_emplace(label);
}

void WindowStateStore::window_moved(hostkit::Window& window, hostkit::PhysicalPosition position) {
  if (!has_any(flags_, GeometryFlags::Position)) return;
  {
    std::unique_lock guard(restore_guard_, std::try_to_lock);
    if (!guard.owns_lock()) return;  // a restore is running: its own move
  }
  // Minimizing moves some windows off screen; fullscreen keeps the normal
  // place, where leaving fullscreen goes.
  if (holds(window.is_minimized()) || holds(window.is_fullscreen())) return;
  std::lock_guard lock(cache_mutex_);
  auto it = cache_.find(window.label());
  if (it == cache_.end()) return;
  WindowGeometry& record = it->second;
  record.prev_x = record.x;
  record.prev_y = record.y;
  record.x = position.x;
  record.y = position.y;
}

void WindowStateStore::window_resized(hostkit::Window& window, hostkit::PhysicalSize size) {
  if (!has_any(flags_, GeometryFlags::Size)) return;
  {
    std::unique_lock guard(restore_guard_, std::try_to_lock);
    if (!guard.owns_lock()) return;
  }
  // Maximized, minimized and fullscreen windows keep the normal size.
  if (holds(window.is_maximized()) || holds(window.is_minimized()) || holds(window.is_fullscreen()))
    return;
  std::lock_guard lock(cache_mutex_);
  auto it = cache_.find(window.label());
  if (it == cache_.end()) return;
  it->second.width = size.width;
  it->second.height = size.height;
}

void WindowStateStore::close_requested(hostkit::Window& window) {
  std::lock_guard lock(cache_mutex_);
  auto it = cache_.find(window.label());
  if (it == cache_.end()) return;
  (void)update_geometry_from_window(window, it->second, flags_);
}

util::Status WindowStateStore::save(
    const std::filesystem::path& file,
    const std::vector<std::shared_ptr<hostkit::Window>>& open_windows) {
  std::string content;
  {
    std::lock_guard lock(cache_mutex_);
    for (const auto& window : open_windows) {
      if (!window) continue;
      auto it = cache_.find(window->label());
      if (it == cache_.end()) continue;
      if (auto s = update_geometry_from_window(*window, it->second, flags_); !s) return s;
    }
    content = format_geometry_file(cache_);
  }
  std::error_code ec;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
      return util::make_error("cannot create " + file.parent_path().string() + ": " + ec.message());
    }
  }
  // The geometry file is the program's own: a link to a device or a pipe
  // is left alone.
  return platform::replace_file_contents(file, content, platform::InPlaceWrite::kRefused);
}

std::optional<WindowGeometry> WindowStateStore::record(const std::string& label) const {
  std::lock_guard lock(cache_mutex_);
  auto it = cache_.find(label);
  if (it == cache_.end()) return std::nullopt;
  return it->second;
}

GeometryCache WindowStateStore::records() const {
  std::lock_guard lock(cache_mutex_);
  return cache_;
}

}  // namespace hostkit
