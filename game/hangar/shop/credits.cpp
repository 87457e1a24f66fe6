// The credits, the fitted-part options and the part bytes of the configuration block, and
// three routines of the shop's module that nothing calls.
#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/hangar/shop/shop.h"
#include "game/menu/window/window.h"

namespace {

constexpr u32 kPartBytes = offsetof(GameConfig, parts), kOptionBytes = offsetof(GameConfig, aircraft_options);
constexpr s32 kPartCount = kShopGroups * kShopGroupItems;  // 60
constexpr s32 kPartLabel = 492;

// The part byte's offset, or -1 past the 60 parts: a bad index would reach the record table.
s32 part_offset(s32 group, s32 item) {
  const s32 i = kShopGroupItems * group + item;
  return i >= 0 && i < kPartCount ? static_cast<s32>(kPartBytes) + i : -1;
}

}  // namespace

GAME_BODY(Config_GetCredits, u32, ConfigP c) { return c->credits; }

// A negative amount larger than the credits leaves 0: the unsigned test alone would fill the
// purse with 999,999,999.
GAME_BODY(Config_AddCredits, void, ConfigP c, u32 amount) {
  const s64 sum = static_cast<s64>(c->credits) + static_cast<s32>(amount);
  if (sum < 0) {
    c->credits = 0;
  } else {
    c->credits = sum >= static_cast<s64>(kShopCreditsMax) + 1 ? kShopCreditsMax : static_cast<u32>(sum);
  }
}

GAME_BODY(Config_SubCredits, void, ConfigP c, s32 amount) { c->credits = c->credits - static_cast<u32>(amount); }

// Groups outside 0..4 would write another aircraft's options or the part bytes.
GAME_BODY(Config_SetAircraftOption, void, ConfigP c, s32 aircraft, s32 group, u8 value) {
  if (aircraft < kShopPartsFirst || aircraft > kShopPartsLast || group < 0 || group >= kShopGroups) return;
  c.store<u8>(kOptionBytes + static_cast<u32>(kShopGroups * (aircraft - kShopPartsFirst) + group), value);
}

GAME_BODY(Config_SetPartBits, void, ConfigP c, s8 row, s8 column, u32 bits) {
  const s32 at = part_offset(row, column);
  if (at >= 0) c.store<u8>(static_cast<u32>(at), static_cast<u8>(c.load<u8>(static_cast<u32>(at)) | bits));
}

GAME_BODY(Config_ClearPartBits, void, ConfigP c, u8 group, u8 item, u8 bits) {
  const s32 at = part_offset(group, item);
  if (at >= 0) c.store<u8>(static_cast<u32>(at), static_cast<u8>(c.load<u8>(static_cast<u32>(at)) & ~bits));
}

GAME_BODY(Config_TestPartBits, u32, ConfigP c, u8 group, u8 item, u8 bits) {
  const s32 at = part_offset(group, item);
  return at >= 0 ? c.load<u8>(static_cast<u32>(at)) & bits : 0u;
}

GAME_BODY(Shop_FindUnlockedBelow, s32, u16 mask, s32 start) {
  for (s32 a = start; a >= 1; --a)
    if (Config_TestUnlock(g, g_Config.ptr(), a, mask) != 0) return a;
  return 0;
}

GAME_BODY(Shop_FindColourBelow, s32, u16 base, s32 aircraft, s32 start) {
  for (s32 n = start; n >= 1; --n)
    if (Config_TestUnlock(g, g_Config.ptr(), aircraft, static_cast<u16>(base << (n - 1))) != 0) return n;
  return 0;
}

GAME_BODY(Shop_SetPartLabel, void, u32 handle, u8 part) {
  const s32 group = part / kShopGroupItems;
  Config_SetAircraftOption(g, g_Config.ptr(), Config_CurrentAircraft(g, g_Config.ptr()), group, part);
  const ObjectP w = Obj_FromHandle(g, g_ObjectTable.ptr(), handle);
  if (w) Menu_ItemSetLabel(g, w, kPartLabel + part, 2 * (group + 1));
}
