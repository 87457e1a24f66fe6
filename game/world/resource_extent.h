// The bytes of one loaded stage resource, for the code that walks records whose counts come
// from the resource itself: a record is used only while it ends inside the resource, so that a
// bad count never reads or writes past it and never runs a loop far beyond its records.
#pragma once
#include "game/engine/resources/res_registry.h"
#include "game/layer/game.h"

class ResourceExtent {
 public:
  // The resource whose data starts at `data`: its registry entry's size, or up to the end of
  // guest memory for a block the registry does not know.
  ResourceExtent(Game g, u32 data) : begin_(data & kGuestAddrMask), end_(kGuestRamSize) {
    const CdiEntryP e = CDI_FindIndexByData(g, g_CDI_Registry.ptr(), data);
    if (e && e->size <= kGuestRamSize - begin_) end_ = begin_ + e->size;
  }
  // How many of `count` records of `size` bytes from `first` lie inside.
  u32 fit(u32 first, u32 count, u32 size) const {
    const u32 at = first & kGuestAddrMask;
    if (at < begin_ || at >= end_) return 0;
    const u32 room = (end_ - at) / size;
    return count < room ? count : room;
  }

 private:
  u32 begin_, end_;
};
