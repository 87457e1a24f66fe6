// Constructors and destructors of the engine globals that the game's static initialisation
// runs before its main program, and the graphics core's own static construction. The members
// they construct have empty constructors: every value starts as zero bytes and the engine
// start sets it later. Only the multiplayer state's constructor writes a value.
#include "game/gfx/frame/gfx_core.h"

namespace {

constexpr s32 kStaticInitialise = 1;
constexpr s32 kStaticPriority = 0xFFFF;

void construct_vec4s(Game g, u32 first, u32 count) {
  for (u32 i = 0; i < count; ++i) Vec4_Construct(g, Vec4P(first + sizeof(Vec4) * i));
}

// The view record's layout as its constructor sees it.
constexpr u32 kViewVec4s = 4;      // +0
constexpr u32 kViewMatrices = 96;  // ten from +96
constexpr u32 kViewMatrixCount = 10;
constexpr u32 kViewTables[] = {736, 1504};  // 8 x 6 Vec4 each, built from the last to the first
constexpr u32 kViewTableVec4s = 8 * 6;

// The sound bank set: a Vec4 at +16, then 3 x 22 bank records and 3 x 22 sub-records.
constexpr u32 kBankRecords = 48, kBankRecordBytes = 160;
constexpr u32 kBankSubRecords = 10608, kBankSubRecordBytes = 64;
constexpr u32 kBankRecordCount = 3 * 22;

constexpr u32 kNetStateUnset = 28;  // the s32 the constructor sets to -1
constexpr u32 kGunVec4s = 48;       // six Vec4 from +48

}  // namespace

GAME_BODY(Gfx_StateCtor, void, GfxStateP gfx) {
  Vec4_Construct(g, gfx.at(&GfxState::frameClearColour));
  Vec4_Construct(g, gfx.at(&GfxState::fogColour));
  Vec4_Construct(g, gfx.at(&GfxState::baseColour));
  for (u32 i = 0; i < kGfxModelSlots; ++i) Gfx_ModelRecordCtor(g, gfx_model_record(gfx, i));
  for (u32 i = 0; i < kGfxTextureSlots; ++i) Gfx_TextureRecordCtor(g, gfx_texture_record(gfx, i));
  Vec4_Construct(g, Vec4P(gfx.at(&GfxState::mainLight).addr()));
  Vec4_Construct(g, Vec4P(gfx.at(&GfxState::secondLight).addr()));
}

GAME_BODY(Gfx_StateDtor, void, GfxStateP gfx) {
  for (u32 i = kGfxTextureSlots; i-- > 0;) Gfx_TextureRecordDtor(g, gfx_texture_record(gfx, i));
  for (u32 i = kGfxModelSlots; i-- > 0;) Gfx_ModelRecordDtor(g, gfx_model_record(gfx, i));
}

GAME_BODY(Gfx_ModelRecordCtor, void, GfxModelRecordP record) {}
GAME_BODY(Gfx_ModelRecordDtor, void, GfxModelRecordP record) {}
GAME_BODY(Gfx_TextureRecordCtor, void, GfxTextureRecordP record) {}
GAME_BODY(Gfx_TextureRecordDtor, void, GfxTextureRecordP record) {}

GAME_BODY(View_StateCtor, void, u32 view) {
  construct_vec4s(g, view, kViewVec4s);
  for (u32 i = 0; i < kViewMatrixCount; ++i) Mtx_Construct(g, MtxP(view + kViewMatrices + sizeof(Mtx) * i));
  for (u32 table : kViewTables)
    for (u32 i = kViewTableVec4s; i-- > 0;) Vec4_Construct(g, Vec4P(view + table + sizeof(Vec4) * i));
}
GAME_BODY(View_StateDtor, void, u32 view) {}

GAME_BODY(Sound_BankSetCtor, void, u32 set) {
  Vec4_Construct(g, Vec4P(set + 16));
  for (u32 i = 0; i < kBankRecordCount; ++i) Sound_BankRecCtor(g, set + kBankRecords + kBankRecordBytes * i);
  for (u32 i = 0; i < kBankRecordCount; ++i) Sound_BankSubRecCtor(g, set + kBankSubRecords + kBankSubRecordBytes * i);
}
GAME_BODY(Sound_BankSetDtor, void, u32 set) {}

GAME_BODY(Sound_BankRecCtor, void, u32 record) { construct_vec4s(g, record + 96, 3); }
GAME_BODY(Sound_BankSubRecCtor, void, u32 record) { construct_vec4s(g, record, 3); }

GAME_BODY(Sound_ManagerCtor, void, u32 manager) {}
GAME_BODY(Sound_ManagerDtor, void, u32 manager) {}
GAME_BODY(Timer_FrameTimerCtor, void, u32 timer) {}
GAME_BODY(Timer_FrameTimerDtor, void, u32 timer) {}
GAME_BODY(Obj_TableCtor, void, u32 table) {}
GAME_BODY(Obj_TableDtor, void, u32 table) {}

GAME_BODY(Net_StateCtor, void, u32 state) { store<s32>(state + kNetStateUnset, -1); }
GAME_BODY(Net_StateDtor, void, u32 state) {}

GAME_BODY(Gun_GlobalCtor, void, u32 global) { construct_vec4s(g, global + kGunVec4s, 6); }

GAME_BODY(Gfx_StaticInitEntry, void) { Gfx_StaticInit(g, kStaticInitialise, kStaticPriority); }

GAME_BODY(Gfx_StaticInit, void, s32 initialise, s32 priority) {
  if (initialise != kStaticInitialise || priority != kStaticPriority) return;
  for (s32 i = 256; i-- > 0;) Mtx_Construct(g, g_BoneMatrices[i]);
  Mtx_Construct(g, g_ViewMatrixCopy.ptr());
  Mtx_Construct(g, g_ProjMatrixCopy.ptr());
  Mtx_Construct(g, g_ViewProjMatrix.ptr());
}
