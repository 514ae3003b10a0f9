#pragma once
// Keeps each window's geometry between runs: loads the geometry file, puts a
// window back where it was when it is created, follows its moves, resizes and
// close request, and writes the file at exit.
//
// Two locks: the geometry cache, and the restore guard that a restore holds
// (taken before the cache) for its whole run. Move and resize events only try
// the guard and are dropped while a restore runs, so a restore's own window
// changes are never recorded and never wait on the cache it holds.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/plugins/window_state/geometry_flags.hpp"
#include "shell/plugins/window_state/restore_guard.hpp"
#include "shell/plugins/window_state/window_geometry.hpp"
#include "shell/window.hpp"
#include "util/result.hpp"

namespace hostkit {

class WindowStateStore {
 public:
  explicit WindowStateStore(GeometryFlags flags = kHostGeometryFlags) : flags_(flags) {}

  // Fills the cache from the geometry file. Any failure (no file, unreadable,
  // unusable) leaves the cache empty; it is reported only to the caller.
  util::Status load(const std::filesystem::path& file);

  // Restores a saved, non-default record onto the new window, else captures
  // the window's created geometry. Afterwards the window always has a record.
  void window_created(hostkit::Window& window);

  void window_moved(hostkit::Window& window, hostkit::PhysicalPosition position);
  void window_resized(hostkit::Window& window, hostkit::PhysicalSize size);
  void close_requested(hostkit::Window& window);

  // Refreshes the records of the open windows, then writes every record
  // (also those of windows not open now) to `file`, creating its folders. A
  // failing window query stops the save before anything is written; a
  // failing write leaves the old file in place.
  util::Status save(const std::filesystem::path& file,
                    const std::vector<std::shared_ptr<hostkit::Window>>& open_windows);

  std::optional<WindowGeometry> record(const std::string& label) const;
  GeometryCache records() const;

  // Held by every restore; exposed so a caller can keep events out while it
  // changes a window itself.
  RestoreGuard& restore_guard() { return restore_guard_; }

 private:
  const GeometryFlags flags_;
  RestoreGuard restore_guard_;
  mutable std::mutex cache_mutex_;
  GeometryCache cache_;
};

}  // namespace hostkit
