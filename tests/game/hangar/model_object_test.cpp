// The hangar's aircraft and weapon model objects: their names and places, the animation played
// once, and the rules by which they end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine/anim/anim.h"
#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/hangar/hangar.h"
#include "game/hangar/presentation/presentation.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kModel = 0x09400000;
constexpr u32 kOwner = 0x09400400;
constexpr u32 kRecord = 0x09410000;  // a loadout record: slot, weapon row
constexpr u32 kAnimData = 0x09420000;

struct Started {
  std::string model, texture, anim;
};

class HangarModel : public GameTest {
 protected:
  void SetUp() override {
    *g_HangarModelAircraft = 12;
    m.poke<u8>(g_Config.addr + 330, 12);  // the current aircraft
    m.poke<u8>(g_Config.addr + 331, 2);   // its colour
    m.fake(Model_StartAnimByName,
           [this](Game, ObjectP, Ptr<const char> model, Ptr<const char> texture, Ptr<const char> anim, u32) {
             started.push_back({m.peek_str(model.addr()), m.peek_str(texture.addr()),
                                anim ? m.peek_str(anim.addr()) : std::string("(none)")});
           });
    drives = &m.fake(Anim_DriveNode);
    draws = &m.fake(Model_DrawObject);
    dying = &m.fake(Obj_SetState);
    m.fake(Obj_BuildMatrix);
    m.fake(Obj_FromHandle,
           [this](Game, ObjMgrP, u32 h) { return h == kOwner && !owner_gone ? ObjectP(h) : ObjectP{}; });
  }

  ObjectP model() const { return ObjectP(kModel); }
  HangarModelWorkP work() const { return model_work(model()); }
  void create(u32 user_word) {
    guest_fill(model(), 0, sizeof(GameObject));
    model()->user_word = user_word;
    model()->owner_handle = user_word != 0 ? kOwner : 0;
    HangarView_AircraftHandler(m.game(), model(), MSG_CREATE, 0);
  }
  void weapon(u8 slot, u8 row) {
    m.poke<u8>(kRecord, slot);
    m.poke<u8>(kRecord + 1, row);
    create(kRecord);
  }
  // One frame with that view state; whether the object ended itself in it.
  bool frame(s32 view_state) {
    *g_HangarCamPath = view_state;
    const size_t before = dying->count();
    HangarView_AircraftHandler(m.game(), model(), MSG_LATE_UPDATE, 0);
    return dying->count() > before;
  }

  std::vector<Started> started;
  bool owner_gone = false;
  FakeCalls<u32, s32, f32, f32>* drives = nullptr;
  FakeCalls<ObjectP, Ptr<Mtx>, u32, u32>* draws = nullptr;
  FakeCalls<ObjectP, u8>* dying = nullptr;
};

TEST_F(HangarModel, TheAircraftLoadsByItsIdAndColourAndStandsInItsPlace) {
  create(0);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].model, "hg_pl12");
  EXPECT_EQ(started[0].texture, "hg_pl12_2");
  EXPECT_EQ(started[0].anim, "hg_pl12_anm");
  EXPECT_EQ(work()->modelSlot, kHangarAircraftSlot);
  EXPECT_EQ(work()->modelAircraft, 12);
  EXPECT_EQ(work()->modelColour, 2);
  EXPECT_EQ(model()->pos.x, kHangarAircraftX);
  EXPECT_EQ(model()->pos.y, kHangarAircraftY);
  EXPECT_EQ(model()->pos.z, kHangarAircraftZ);
  EXPECT_EQ(model()->pos.w, 0.0f);
  EXPECT_EQ(model()->flags & kHangarModelFlags, kHangarModelFlags);
  EXPECT_EQ(model()->model_kind, 1);
  EXPECT_EQ(model()->subtype, 3);
  EXPECT_EQ(work()->animTime, 0.0f);
}

TEST_F(HangarModel, WeaponsStandInARowBySlot) {
  for (u8 slot = 0; slot < 5; ++slot) {
    started.clear();
    weapon(slot, 40 + slot);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].model, "hg_wp" + std::to_string(40 + slot));
    EXPECT_EQ(started[0].texture, "hg_wp" + std::to_string(40 + slot) + "_t");
    EXPECT_EQ(started[0].anim, "(none)");
    EXPECT_EQ(work()->modelSlot, slot);
    EXPECT_EQ(work()->weaponRow, 40 + slot);
    EXPECT_EQ(model()->pos.x, static_cast<f32>(2 - slot) * kHangarWeaponSpacing + kHangarWeaponX) << +slot;
    EXPECT_EQ(model()->pos.y, kHangarWeaponY);
    EXPECT_EQ(model()->pos.z, kHangarWeaponZ);
  }
  // Slot 0 two spacings up from the origin, slot 4 two down.
  weapon(0, 1);
  EXPECT_EQ(model()->pos.x, kHangarWeaponX + 2 * kHangarWeaponSpacing);
  weapon(4, 1);
  EXPECT_EQ(model()->pos.x, kHangarWeaponX - 2 * kHangarWeaponSpacing);
}

TEST_F(HangarModel, TheAnimationPlaysOnceAndHolds) {
  m.poke<u8>(kAnimData + 10, 3);  // three nodes
  create(0);
  model()->anim_data = kAnimData;
  std::vector<f32> targets;
  for (s32 f = 0; f < 80; ++f) {
    drives->calls.clear();
    ASSERT_FALSE(frame(1));
    ASSERT_EQ(drives->count(), 3u);
    for (s32 n = 0; n < 3; ++n) {
      EXPECT_EQ(std::get<0>((*drives)[n]), kModel + 80);
      EXPECT_EQ(std::get<1>((*drives)[n]), n);
      EXPECT_EQ(std::get<2>((*drives)[n]), kHangarAnimRate);
    }
    targets.push_back(std::get<3>((*drives)[0]));
  }
  // One rate step a frame from 0 to the first value not below the end, then held there.
  f32 t = 0.0f;
  for (f32 seen : targets) {
    EXPECT_EQ(seen, t);
    if (t < kHangarAnimEnd) t = t + kHangarAnimRate;
  }
  EXPECT_GE(work()->animTime, kHangarAnimEnd);
  EXPECT_LT(work()->animTime, kHangarAnimEnd + kHangarAnimRate);
  EXPECT_EQ(draws->count(), 80u);
  EXPECT_EQ(std::get<2>((*draws)[0]), 3u);

  // A model without an animation instance drives no node.
  model()->anim_data = 0;
  drives->calls.clear();
  frame(1);
  EXPECT_EQ(drives->count(), 0u);
  EXPECT_EQ(draws->count(), 81u);
}

// Each way a model object ends, and when it does not.
TEST_F(HangarModel, EndsWhenTheSelectionMovesOn) {
  // The aircraft changed: ends first thing, even when the view falls back to 0 in the same
  // frame, and draws nothing.
  create(0);
  ASSERT_FALSE(frame(1));
  m.poke<u8>(g_Config.addr + 330, 13);
  EXPECT_TRUE(frame(0));
  EXPECT_EQ(draws->count(), 1u);
  EXPECT_EQ(work()->viewLatch, 1) << "step 1 only";
  m.poke<u8>(g_Config.addr + 330, 12);

  // The view state falls back to 0 after being non-zero.
  create(0);
  EXPECT_FALSE(frame(4));
  EXPECT_FALSE(frame(-4));
  EXPECT_EQ(work()->viewLatch, 0xFC);
  EXPECT_TRUE(frame(0));
  EXPECT_EQ(work()->viewLatch, 0);

  // Created with the view at 0 and never shown: alive until the aircraft changes.
  create(0);
  for (s32 f = 0; f < 5; ++f) EXPECT_FALSE(frame(0));

  // A weapon whose aircraft model has gone ends, drawn once more, its latch untouched.
  weapon(1, 7);
  EXPECT_FALSE(frame(2));
  owner_gone = true;
  const size_t drawn = draws->count();
  EXPECT_TRUE(frame(5));
  EXPECT_EQ(draws->count(), drawn + 1);
  EXPECT_EQ(work()->viewLatch, 2);
}

}  // namespace
