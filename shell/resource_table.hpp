#pragma once
// Objects the page refers to by id (update handles, downloaded bytes, the
// single-instance lock). Thread-safe.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace hostkit {

class Resource {
 public:
  virtual ~Resource() = default;
};

using ResourceId = uint32_t;

class ResourceTable {
 public:
  ResourceId add(std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> get(ResourceId id) const;
  template <class T>
  std::shared_ptr<T> get_as(ResourceId id) const {
    return std::dynamic_pointer_cast<T>(get(id));
  }
  // Removes and releases; false when there is no such id.
  bool close(ResourceId id);
  // Releases everything, newest first.
  void clear();
  size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<ResourceId, std::shared_ptr<Resource>> resources_;
  ResourceId next_id_ = 1;
};

}  // namespace hostkit
