// Host objects attached to guest handles. Some game functions stand on a host library whose
// state holds host pointers (zlib's inflater): that state must never lie in guest memory,
// where a stray guest write or a mod's could turn one of its pointers into a write anywhere
// in the host. Such a function keeps the object here, under the guest address the game uses
// as its handle, and finds it again by type and address; a handle the store does not know is
// no object at all.
//
// Objects are shared, so one found stays alive through a call that re-enters guest code even
// if that code drops it. Clearing guest RAM drops every object (their handles are gone).
#pragma once
#include <memory>
#include <typeindex>

#include "runtime/core/types.h"

namespace host_objects_detail {
std::shared_ptr<void> find(std::type_index type, u32 handle);
void put(std::type_index type, u32 handle, std::shared_ptr<void> object);
}  // namespace host_objects_detail

// The object of type T under the handle, or null.
template <typename T>
std::shared_ptr<T> host_object_find(u32 handle) {
  return std::static_pointer_cast<T>(host_objects_detail::find(typeid(T), handle));
}

// A new T under the handle, replacing one that was there.
template <typename T>
std::shared_ptr<T> host_object_make(u32 handle) {
  auto object = std::make_shared<T>();
  host_objects_detail::put(typeid(T), handle, object);
  return object;
}

// Drops the T under the handle (if any).
template <typename T>
void host_object_drop(u32 handle) {
  host_objects_detail::put(typeid(T), handle, nullptr);
}

// Drops every object.
void host_objects_clear();
