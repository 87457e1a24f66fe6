// Guest strings as the C library's functions read them: from a guest address up to the
// terminator, or up to the end of guest RAM when there is none before it.
#pragma once
#include <cstring>

#include "game/layer/game.h"

namespace libc {

class GuestText {
 public:
  explicit GuestText(u32 addr) : p_(guest_ptr(addr)), room_(kGuestRamSize - (addr & kGuestAddrMask)) {}

  const u8* data() const { return p_; }
  const char* chars() const { return reinterpret_cast<const char*>(p_); }
  // Byte i; the end of guest RAM reads as a terminator.
  u8 at(u32 i) const { return i < room_ ? p_[i] : 0; }
  // Bytes up to the terminator, the end of guest RAM or max, whichever comes first.
  u32 length(u32 max = kGuestRamSize) const {
    const u32 n = max < room_ ? max : room_;
    const void* z = std::memchr(p_, 0, n);
    return z ? static_cast<u32>(static_cast<const u8*>(z) - p_) : n;
  }

 private:
  const u8* p_;
  u32 room_;
};

}  // namespace libc
