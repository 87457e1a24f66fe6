#include "runtime/core/host_objects.h"

#include <map>
#include <mutex>
#include <utility>

#include "runtime/core/guest_memory.h"

namespace {

// Guest threads are fibers that may switch inside a call holding an object, so the lock is
// held only around the map itself.
struct Store {
  std::mutex lock;
  std::map<std::pair<std::type_index, u32>, std::shared_ptr<void>> objects;
};

Store& store() {
  static Store s;
  return s;
}

}  // namespace

namespace host_objects_detail {

std::shared_ptr<void> find(std::type_index type, u32 handle) {
  Store& s = store();
  std::lock_guard guard(s.lock);
  auto it = s.objects.find({type, handle & kGuestAddrMask});
  return it == s.objects.end() ? nullptr : it->second;
}

void put(std::type_index type, u32 handle, std::shared_ptr<void> object) {
  Store& s = store();
  std::lock_guard guard(s.lock);
  const std::pair key{type, handle & kGuestAddrMask};
  if (object) {
    s.objects[key] = std::move(object);
  } else {
    s.objects.erase(key);
  }
}

}  // namespace host_objects_detail

void host_objects_clear() {
  Store& s = store();
  std::lock_guard guard(s.lock);
  s.objects.clear();
}
