/*
 * Keeps resources in a map keyed by ids that add hands out in rising order from 1, with every
 * member function behind one mutex. get hands back a shared pointer, so a caller can keep a
 * resource alive after close or clear drops the table's hold. close and clear let the table's
 * references go only after the mutex is released.
 */
#include "shell/resource_table.hpp"

#include <vector>

namespace hostkit {

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  const ResourceId id = next_id_++;
  resources_.emplace(id, std::move(resource));
  return id;
}

std::shared_ptr<Resource> ResourceTable::get(ResourceId id) const {
  std::lock_guard lock(mutex_);
  const auto it = resources_.find(id);
  return it == resources_.end() ? nullptr : it->second;
}

bool ResourceTable::close(ResourceId id) {
  std::shared_ptr<Resource> released;  // destroyed outside the lock
  std::lock_guard lock(mutex_);
  const auto it = resources_.find(id);
  if (it == resources_.end()) return false;
  released = std::move(it->second);
  resources_.erase(it);
  return true;
}

void ResourceTable::clear() {
  std::vector<std::shared_ptr<Resource>> released;
  {
    std::lock_guard lock(mutex_);
    // The map is sorted by id and ids rise with each add, so walking it backwards fills released
    // newest first.
    for (auto it = resources_.rbegin(); it != resources_.rend(); ++it) {
      released.push_back(std::move(it->second));
    }
    resources_.clear();
  }
  // Newest first, outside the lock: a resource's destructor may use the table.
  for (auto& r : released) r.reset();
}

size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return resources_.size();
}

}  // namespace hostkit
