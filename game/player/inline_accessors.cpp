// The small accessors that close the camera's source file and that the whole game calls:
// vector helpers, object and configuration setters, the player's slot records, gun rows and
// matrix, and the camera file's static initialiser.
#include "game/engine/resources/res_registry.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "runtime/core/game_notes.h"

namespace {
constexpr u32 kGunPrmHeader = 4, kGunPrmRowBytes = 8;
}  // namespace

GAME_BODY(Vec4_SubInPlace, Vec4P, Vec4P v, Vec4P w) {
  v->x -= w->x;
  v->y -= w->y;
  v->z -= w->z;
  v->w -= w->w;
  return v;
}

// Negation flips the sign bits: zeros become negative zeros, NaNs keep their payload.
GAME_BODY(Vec4_Negate, Vec4P, Vec4P dst, Vec4P src) {
  const Vec4 s = *src;
  Vec4_Set(g, dst, -s.x, -s.y, -s.z, -s.w);
  return dst;
}

GAME_BODY(Obj_SetSubtype, void, ObjectP o, u32 subtype) { o->subtype = static_cast<u16>(subtype); }

GAME_BODY(Obj_SetModelKind, void, ObjectP o, u32 kind) { o->model_kind = static_cast<u8>(kind); }

GAME_BODY(Config_SetByte322, void, ConfigP c, u32 value) { c->view_mode = static_cast<u8>(value); }

// The index is a signed byte and is not checked.
GAME_BODY(Player_SlotRecord, Ptr<PlayerSlotRecord>, s32 index) { return g_PlayerSlotRecords[static_cast<s8>(index)]; }

// The gun type is a byte of the aircraft data (a mod or the table editor may set any): when the
// registry holds the gun table, a type that names none of its rows reads row 0 instead of the
// memory around the table.
GAME_BODY(Player_GunPrmRow, u32, s32 gun_type) {
  const u32 rows = *g_PlayerGunRows;
  const s32 type = static_cast<s8>(gun_type);
  const CdiEntryP table = CDI_FindIndexByData(g, g_CDI_Registry.ptr(), rows - kGunPrmHeader);
  if (table) {
    const u32 count = table->size > kGunPrmHeader ? (table->size - kGunPrmHeader) / kGunPrmRowBytes : 0;
    if (type < 0 || static_cast<u32>(type) >= count) {
      game_note_once("Player_GunPrmRow", "an aircraft's gun type %d names none of the %u gun rows: row 0 is used", type,
                     count);
      return rows;
    }
  }
  return rows + kGunPrmRowBytes * static_cast<u32>(type);
}

GAME_BODY(Player_GetMatrix, MtxP) { return g_PlayerMatrix.ptr(); }

GAME_BODY(Camera_StaticInit, void, s32 phase, s32 priority) {
  if (phase != 1 || priority != 0xFFFF) return;
  Mtx_Construct(g, g_CameraBlock.ptr());
  *g_FlyByLastPosition = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

GAME_BODY(Camera_StaticInitEntry, void) { Camera_StaticInit(g, 1, 0xFFFF); }
