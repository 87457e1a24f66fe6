// The hangar's model loader and picture loader, the paint colour and the inspect view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/hangar/aircraft_panel.h"
#include "game/hangar/hangar.h"
#include "game/hangar/hangar_screen.h"
#include "game/hangar/presentation/presentation.h"
#include "game/hangar/roster.h"
#include "game/menu/window/window.h"
#include "game/player/camera.h"
#include "tests/game/effects/fx_fixture.h"
#include "tests/support/game_machine.h"

namespace {

// Drives the model loader, the colour cycling and the orbiting inspect view by calling them
// directly on a hand-filled HangarWork, with no screen object running. SetUp replaces the loader,
// object, input and menu services with fakes that record their arguments or answer from the
// fixture's fields. A test then sets state through slot, unlock and press, calls the function once
// per simulated frame, and checks the work block, the globals and the recorded calls. State
// carries over between calls within a test, so the order of its steps matters.
constexpr u32 kScreen = 0x09400000;
constexpr u32 kModelObject = 0x09400400;
constexpr u32 kCameraObject = 0x09400800;
constexpr u32 kPad = 0x09410000;
constexpr u32 kRows = 0x09500004;  // the PL_PARAM rows
constexpr s32 kAircraft = 7;

// One recorded Obj_SpawnClass call. The addresses are kept as plain numbers so that a null owner
// compares as 0 and a user word can be matched against an entry of g_HangarWeaponModels.
struct Spawned {
  s32 cls;
  u32 owner, user;
};

class HangarModels : public GameTest {
 protected:
  void SetUp() override {
    *g_HangarPlParamRows = PlRowP(kRows);
    m.poke<u8>(g_Config.addr + 330, kAircraft);
    // 0xFF marks a loadout slot as empty, so a test starts with no weapons and fills in just the
    // slots it needs.
    for (s32 s = 0; s < 6; ++s) slot(s, 0xFF);
    m.fake(CDI_LoaderBusy, [this](Game, u32) { return busy ? 1u : 0u; });
    levels = &m.fake(CDI_RestoreLevel);
    saves = &m.fake(CDI_SaveLevel);
    m.fake(CDI_RequestLoad,
           [this](Game, CdiRegistryP, Ptr<const char> n, s32) { loads.push_back(m.peek_str(n.addr())); });
    // Objects are handed out 0x200 apart from kModelObject, so the first spawn, the aircraft, has
    // the address that the weapons' owner is later checked against.
    m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP owner, u32 user) {
      spawned.push_back({cls, owner.addr(), user});
      return ObjectP(kModelObject + 0x200 * static_cast<u32>(spawned.size() - 1));
    });
    // A handle here is the object's address with bit 0 set, and null gives 0. Obj_FromHandle
    // clears the bit again, so the two fakes must stay a matching pair.
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o ? o.addr() | 1 : 0u; });
    m.fake(Obj_FromHandle, [](Game, ObjMgrP, u32 h) { return h ? ObjectP(h & ~1u) : ObjectP{}; });
    m.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(kPad); });
    // With a full mask no button is filtered out, and the bits given to press reach the code
    // unchanged.
    m.fake(Input_GetMask, [](Game, InputStateP) { return 0xFFFFFFFFu; });
    m.fake(Input_IsBackPressed, [this](Game, s32) { return back ? 1 : 0; });
    m.fake(Camera_GetActive, [](Game) { return ObjectP(kCameraObject); });
    labels = &m.fake(Menu_ItemSetLabel);
    frozen = &m.fake(Menu_SetWindowFlags);
    starts = &m.fake(Model_StartAnimByName, [this](Game, ObjectP, Ptr<const char>, Ptr<const char> t, Ptr<const char>,
                                                   u32) { textures.push_back(m.peek_str(t.addr())); });
    m.fake(Model_ReleaseAnim);
    pages = &m.fake(Menu_BuildAircraftList);
    m.fake(Hangar_FillAircraftPanel);
    m.fake(Hangar_FillWeaponWindows);
    m.fake(PlRow_CountWeaponSlots, [](Game, PlRowP) { return 2; });
    guest_fill(work(), 0, sizeof(HangarWork));
    // The loader starts idle at step -1 with two frames of delay to run. Tests that don't look at
    // the delay set loadDelay to 0 themselves.
    work()->loadStep = -1;
    work()->resLevel = 4;
    work()->loadDelay = 2;
    // Window handles use the same tagging: window 4 is 0x09600801 here and resolves to 0x09600800,
    // the address the colour label test expects.
    for (s32 i = 0; i < 6; ++i) work()->windows[i] = 0x09600000 + 0x200 * static_cast<u32>(i) + 1;
  }
  HangarWorkP work() const { return HangarWorkP(kScreen + 224); }
  void slot(s32 s, u8 row) { m.poke<u8>(kRows + 392 * kAircraft + 320 + 8 * static_cast<u32>(s), row); }
  void unlock(u16 bits) { m.poke<u16>(g_Config.addr + 850 + 2 * kAircraft, bits); }
  u16 unlock() const { return m.peek<u16>(g_Config.addr + 850 + 2 * kAircraft); }
  void load() { Hangar_LoadAircraftModel(m.game(), ObjectP(kScreen), work()); }
  // The word at +4 holds the buttons newly pressed and the word at +0 those held down. Both stay
  // in the pad record until the next call, so repeated frames see the same press again.
  void press(u32 bits, u32 held = 0) {
    m.poke<u32>(kPad + 4, bits);
    m.poke<u32>(kPad, held);
  }

  bool busy = false, back = false;
  std::vector<std::string> loads, textures;
  std::vector<Spawned> spawned;
  FakeCalls<CdiRegistryP, s32>* levels = nullptr;
  FakeCalls<CdiRegistryP, s32>* saves = nullptr;
  FakeCalls<ObjectP, s32, s32>* labels = nullptr;
  FakeCalls<ObjectP, u32>* frozen = nullptr;
  FakeCalls<ObjectP, Ptr<const char>, Ptr<const char>, Ptr<const char>, u32>* starts = nullptr;
  FakeCalls<ObjectP, Ptr<u32>, s8>* pages = nullptr;
};

// The region after the delay, slot 0's weapon, then only owned slots; the aircraft and one
// weapon model per loaded slot.
TEST_F(HangarModels, TheLoaderFetchesTheRegionAndTheOwnedSlotsThenSpawns) {
  slot(0, 20), slot(1, 21), slot(2, 22), slot(3, 23);
  unlock(0x200);  // slot 2 owned, slot 1 not
  load(), load();
  EXPECT_TRUE(loads.empty()) << "the delay counts down first";
  busy = true;
  load();
  EXPECT_TRUE(loads.empty()) << "a load the hangar did not start is waited out";
  busy = false;
  // This request also resets the weapon table to -1 and restores level 5, one above the resLevel
  // of 4 from SetUp.
  load();
  EXPECT_EQ(loads, std::vector<std::string>{"hangar_pl07"});
  ASSERT_EQ(levels->count(), 1u);
  EXPECT_EQ(std::get<1>((*levels)[0]), 5);
  EXPECT_EQ(*g_HangarModelAircraft, kAircraft);
  for (s32 r : *g_HangarWeaponModels) EXPECT_EQ(r, -1);
  load();  // the region is in
  EXPECT_EQ(work()->loadStep, 0);
  // The bound of eight frames keeps a loader that makes no progress from hanging the test. The
  // loop ends at the first spawn, so the later count of three also shows that the aircraft and its
  // weapons appear in the same call.
  for (s32 f = 0; f < 8 && spawned.empty(); ++f) load();
  EXPECT_EQ(loads, (std::vector<std::string>{"hangar_pl07", "hangar_wp20", "hangar_wp22"}));
  // An entry packs the slot in its low byte and the weapon row above it: slot 2 with row 22 gives
  // 2 + 22 * 256 = 5634. Slots that were not loaded keep -1.
  EXPECT_EQ((*g_HangarWeaponModels)[0], 0 | 20 << 8);
  EXPECT_EQ((*g_HangarWeaponModels)[1], -1);
  EXPECT_EQ((*g_HangarWeaponModels)[2], 2 | 22 << 8);
  ASSERT_EQ(spawned.size(), 3u);
  EXPECT_EQ(spawned[0].cls, kHangarModelClass);
  EXPECT_EQ(spawned[0].owner, 0u);
  EXPECT_EQ(spawned[0].user, 0u);
  EXPECT_EQ(spawned[1].owner, kModelObject);
  EXPECT_EQ(spawned[1].user, g_HangarWeaponModels.addr);
  // Entries are four bytes wide, so +8 is the entry of slot 2. The weapon's user word points into
  // the table itself, not at a copy.
  EXPECT_EQ(spawned[2].user, g_HangarWeaponModels.addr + 8);
  EXPECT_EQ(work()->model, kModelObject | 1);
  ASSERT_EQ(saves->count(), 1u);
  EXPECT_EQ(std::get<1>((*saves)[0]), kHangarModelLevel);
  EXPECT_EQ(m.peek<u8>(g_Config.addr + kHangarCursorModel), kAircraft);
}

// With no weapon to fetch, three calls are enough: request the region, see it loaded, spawn the
// aircraft. Records mode takes the region with the other name prefix, and weapon slot 1 puts the
// focus one step from its origin.
TEST_F(HangarModels, AnEmptySlot0SpawnsRightAfterTheRegion) {
  work()->loadDelay = 0;
  work()->mode = kHangarModeRecords;
  work()->step = 1;
  work()->weaponSlot = 1;
  load(), load(), load();
  EXPECT_EQ(loads, std::vector<std::string>{"records_pl07"});
  ASSERT_EQ(spawned.size(), 1u);
  // The screen's own focus, which its update eases and publishes every frame.
  EXPECT_EQ(work()->focus, (Vec4{kHangarFocusOrigin - kHangarFocusStep, 0, 0, 0}));
}

TEST_F(HangarModels, SelectStepsThroughTheOwnedColours) {
  const ObjectP model(kModelObject);
  // Only colour 0 owned: nothing changes, and SQUARE is not taken in that frame.
  work()->mode = kHangarModeRecords;
  press(0x1 | 0x8000);
  Hangar_CycleColour(m.game(), model, work());
  EXPECT_EQ(work()->colour, 0);
  EXPECT_EQ(starts->count(), 0u);
  EXPECT_EQ(work()->mode, kHangarModeRecords);

  // Colour c above 0 is owned through bit 0x10 << (c - 1). Colour 2 would be 0x20, which is
  // missing, so the cycle skips from 1 to 3 and then wraps to 0, which needs no bit.
  unlock(0x10 | 0x40);  // colours 1 and 3
  work()->mode = kHangarModeHangar;
  const s32 expect[] = {1, 3, 0};
  for (s32 c : expect) {
    Hangar_CycleColour(m.game(), model, work());
    EXPECT_EQ(work()->colour, c);
    EXPECT_EQ(m.peek<u8>(g_Config.addr + 331), c);
    // The chosen colour is stored as one bit of 0x7000: colour 1 gives 0x1000, colour 3 gives
    // 0x4000, and colour 0 clears the field.
    EXPECT_EQ(unlock() & 0x7000, c == 0 ? 0 : 0x1000 << (c - 1));
    // Colour 0 uses camera path 1, while colours 1 and 3 give paths 4 and 6.
    EXPECT_EQ(*g_HangarCamPath, c == 0 ? 1 : c + 3);
    EXPECT_EQ(std::get<1>(labels->calls.back()), kHangarColourLabel + c);
    EXPECT_EQ(std::get<0>(labels->calls.back()).addr(), 0x09600000u + 0x200 * 4) << "the hangar's colour window";
  }
  ASSERT_EQ(starts->count(), 3u);
  EXPECT_EQ(textures, (std::vector<std::string>{"hg_pl07_1", "hg_pl07_3", "hg_pl07_0"}));

  // SQUARE in the records browser, once the delay is over: the inspect view, the list frozen.
  press(0x8000);
  work()->mode = kHangarModeRecords;
  work()->loadDelay = 0;
  Hangar_CycleColour(m.game(), model, work());
  EXPECT_EQ(work()->mode, kHangarModeInspect);
  ASSERT_EQ(frozen->count(), 1u);
  EXPECT_EQ(std::get<1>((*frozen)[0]), 0x7000000u);
}

TEST_F(HangarModels, TheInspectViewOrbitsWrapsClampsAndReturns) {
  ObjectP(kCameraObject).store<Vec4>(48, Vec4{1, 2, 3, 0});
  *g_HangarCamZoom = 4.0f;
  *g_HangarCamPath = -2;
  work()->orbitDistance = 5.0f;
  // The angle starts 0.01 short of a full turn, so one frame of full stick is enough to cross the
  // wrap.
  work()->orbitAngle = kHangarFullTurn - 0.01f;
  work()->orbitEye = Vec4{0, 1, 0, 0};
  press(0);
  m.poke<s8>(kPad + 26, 0);
  m.poke<s8>(kPad + 27, 0);
  const auto rotate = [&] { Hangar_RotateView(m.game(), ObjectP(kScreen), ObjectP(kModelObject), work()); };
  rotate();
  EXPECT_EQ(work()->orbitAngle, kHangarFullTurn - 0.01f) << "a stick held still";
  EXPECT_EQ(work()->orbitEye.y, 1.0f);
  // The eye's z is the camera's z, 3, plus the cosine of the angle times the distance of 5. The
  // expected value uses the angle after the call.
  EXPECT_EQ(work()->orbitEye.z, 3.0f + std::cos(work()->orbitAngle) * 5.0f);

  m.poke<s8>(kPad + 26, 127);  // full right: past the full turn
  rotate();
  EXPECT_GE(work()->orbitAngle, 0.0f);
  EXPECT_LT(work()->orbitAngle, kHangarAngleStep);
  m.poke<s8>(kPad + 26, 0);
  m.poke<s8>(kPad + 27, -128);  // full up: the eye rises to its limit
  // Forty frames are more than the climb needs; the exact match afterwards shows that the height
  // is clamped at its limit.
  for (s32 i = 0; i < 40; ++i) rotate();
  EXPECT_EQ(work()->orbitEye.y, kHangarHeightHigh);

  // Zooming out stops at the far limit, sooner at the side than in front; in at the model.
  m.poke<s8>(kPad + 26, 0);
  m.poke<s8>(kPad + 27, 0);
  press(0, 0x100);
  // The far limit is |cos(angle) * kHangarFarA| + kHangarFarB. At angle 0 the cosine is 1 and the
  // limit is largest; at a quarter turn it shrinks to about kHangarFarB, and one frame pulls the
  // distance in.
  work()->orbitAngle = 0.0f;
  for (s32 i = 0; i < 100; ++i) rotate();
  EXPECT_EQ(work()->orbitDistance, static_cast<f32>(std::fabs(std::cos(0.0) * kHangarFarA) + kHangarFarB));
  work()->orbitAngle = 1.5707964f;
  rotate();
  EXPECT_LT(work()->orbitDistance, kHangarFarA + static_cast<f32>(kHangarFarB));
  press(0, 0x200);
  for (s32 i = 0; i < 100; ++i) rotate();
  // The near limit is g_HangarCamZoom, set to 4 at the start of the test.
  EXPECT_EQ(work()->orbitDistance, 4.0f);

  // SQUARE toggles the help; back returns to the records pages.
  work()->helpShown = 1;
  press(0x8000);
  rotate();
  EXPECT_EQ(work()->helpShown, 0);
  back = true;
  press(0);
  rotate();
  EXPECT_EQ(work()->orbitEye, (Vec4{0, 0, 0, 0}));
  ASSERT_EQ(pages->count(), 1u);
  EXPECT_EQ(std::get<2>((*pages)[0]), 9);
  EXPECT_EQ(work()->mode, kHangarModeRecords);
  // Leaving flips the sign of the camera path, from -2 to 2, and the help is shown again although
  // it was switched off just before.
  EXPECT_EQ(*g_HangarCamPath, 2);
  EXPECT_EQ(work()->helpShown, 1);
  // From the special-weapon list: its page again.
  work()->step = 1;
  *g_HangarCamPath = -2;
  rotate();
  EXPECT_EQ(std::get<2>((*pages)[1]), -2);
}

}  // namespace
