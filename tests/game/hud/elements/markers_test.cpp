// The target-marker pass: who gets a marker and which, the texts of the target and the locked
// units, the line-of-sight rotation, the special objects' rings, the lock count.
#include "game/collision/collision.h"
#include "game/engine/objects/object_services.h"
#include "game/hud/elements/elements.h"
#include "game/menu/text/sprite_text.h"
#include "game/mission/mission.h"
#include "game/player/camera.h"
#include "game/units/entity.h"
#include "game/units/unit_devices.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

using namespace hud_elements_k;

constexpr u32 kCamera = hud_mem::kScratch + 0x400;
constexpr u32 kGreen = 0x7F406000;
constexpr u32 kBlue = 0x7F7F1000;
constexpr u32 kRed = 0x7F17177F;
constexpr u32 kEligible = 0x20000000;

class HudMarkers : public HudTest {
 protected:
  void SetUp() override {
    fake_elements = false;
    HudTest::SetUp();
    m.fake(Camera_GetActive, [](Game) { return ObjectP(kCamera); });
    m.fake(Entity_GetGaugeRatio, [](Game, UnitP) { return 1.0f; });
    m.fake(Entity_IsSlotValid, [](Game, UnitP) { return 1; });
    m.fake(Hud_SetColour, [this](Game, u32 c) { colours.push_back(c); });
    m.fake(Hud_FindSightBlocker, [this](Game, ObjectP o) {
      tested.push_back(o.addr());
      return blocked;
    });
    layout.sprite(60, {0, 0, 40, 10}, {0, 0, 0, 0});
    layout.sprite(60, {0, 0, 40, 10}, {0, 0, 0, 0});
    layout.sprite(60, {0, 0, 40, 10}, {0, 0, 0, 0});
    bind_layout();
    work()->colour = kHudColourNormal;
    work()->counter8 = 4;
    *g_HudSightCursor = 0;
  }
  // Unit i of list 1: a hostile in front of the camera at (x, 0, 100), 100 units away.
  ObjectP unit(s32 i, u32 flags = 0x2 | kEligible, f32 x = 0) {
    const ObjectP o(hud_mem::kUnits + 0x200 * static_cast<u32>(i));
    o->subtype = 3;
    o->frame_flags = flags;
    o->pos = Vec4{x, 0, 100, 1};
    hud_unit(o)->hit_points = 10;
    hud_unit(o)->distance = 100;
    list1.push_back(o.addr());
    return o;
  }
  // The marker sprites (their texel u) of a pass, with the texts it drew.
  std::vector<s16> pass() {
    const u32 from = mark();
    colours.clear();
    texts.clear();
    Hud_DrawTargetMarkers(g(), work());
    std::vector<s16> cells;
    for (const auto& p : draws(from)) cells.push_back(p.v.at(0).u);
    return cells;
  }
  Ptr<const char> text(const char* s) {
    const u32 at = hud_mem::kScratch + 0x100 + 0x20 * static_cast<u32>(strings++);
    for (u32 i = 0;; ++i) {
      m.poke<u8>(at + i, static_cast<u8>(s[i]));
      if (!s[i]) break;
    }
    return Ptr<const char>(at);
  }
  std::vector<u32> colours, tested;
  u32 blocked = 0;
  s32 strings = 0;
};

TEST_F(HudMarkers, FriendlyGetsABlueSquareAndIconOne) {
  unit(0, 0x4 | kEligible);
  const auto cells = pass();
  ASSERT_EQ(cells.size(), 2u);  // icon 1, then the marker in cell 3
  EXPECT_EQ(cells[1], kMarkerU[3]);
  EXPECT_EQ(colours, (std::vector<u32>{kBlue, kBlue}));
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(tested.empty());  // friendlies are never tested for line of sight
}

TEST_F(HudMarkers, CurrentTargetTextsEveryFrameSquareBlinks) {
  const ObjectP o = unit(0);
  hud_unit(o)->name = text("NAME");
  hud_unit(o)->second_line = text("LINE");
  flight().target_handle = o.addr() | 1;
  units = 1;  // metres
  for (u8 phase : {u8{0}, u8{4}}) {
    work()->counter8 = phase;
    const auto cells = pass();
    ASSERT_EQ(texts.size(), 3u) << int(phase);
    EXPECT_EQ(texts[0].number, 20);  // 100 units are 20 m
    EXPECT_EQ(texts[1].text, "NAME");
    EXPECT_EQ(texts[2].text, "LINE");
    EXPECT_EQ(texts[0].colour, kHudColourNormal);
    EXPECT_EQ(cells.size(), phase < 4 ? 0u : 1u) << int(phase);
  }
  units = 0;  // feet
  pass();
  EXPECT_EQ(texts[0].number, hud_trunc(20 * kFeetPerMetre));
}

TEST_F(HudMarkers, LockedUnitShowsTwoRedSquares) {
  const ObjectP o = unit(0, 0x2 | kEligible | 0x10000);
  flight().lock_handles[1] = o.addr() | 1;
  flight().state_flags = kLockedMasks[1];
  blocked = 0;
  *g_HudSightCursor = 5;  // no test this frame: the occluded bit stays
  work()->counter8 = 0;   // no blink for the locked
  const auto cells = pass();
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0], kMarkerU[4]);  // base cell plus one, occluded
  EXPECT_EQ(cells[1], kMarkerU[5]);  // the lock box
  EXPECT_EQ(colours, (std::vector<u32>{kRed, kRed}));
  EXPECT_EQ(*g_HudSightCursor, 0);  // the cursor was past the units: it restarts
  // A marked unit uses cells 0..2.
  o->frame_flags = 0x2 | kEligible | 0x1000;
  EXPECT_EQ(pass(), (std::vector<s16>{kMarkerU[0], kMarkerU[2]}));
}

TEST_F(HudMarkers, TabLineShownForAnyMarkedUnit) {
  const ObjectP o = unit(0);
  hud_unit(o)->second_line = text("\tSHOWN");
  pass();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "SHOWN");
  hud_unit(o)->second_line = text("HIDDEN");
  pass();
  EXPECT_TRUE(texts.empty());
}

TEST_F(HudMarkers, FarthestDistanceAndIneligibleUnits) {
  const ObjectP o = unit(0);
  hud_unit(o)->distance = 32500.9f;
  EXPECT_EQ(pass().size(), 1u);
  hud_unit(o)->distance = 32501.0f;
  EXPECT_TRUE(pass().empty());
  // Neither eligibility bit: the pass clears the marker bits and draws nothing.
  o->frame_flags = 0x2 | 0x10000 | 0x40;
  hud_unit(o)->distance = 100;
  EXPECT_TRUE(pass().empty());
  EXPECT_EQ(o->frame_flags, 0x2u | 0x40u);
}

TEST_F(HudMarkers, OneSightTestPerFrameAndTheCursorWraps) {
  const ObjectP a = unit(0), b = unit(1, 0x2 | kEligible, 10);
  unit(2, 0x4 | kEligible, 20);  // friendly: not counted
  blocked = 1;
  pass();
  pass();
  EXPECT_EQ(tested, (std::vector<u32>{a.addr(), b.addr()}));
  EXPECT_EQ(*g_HudSightCursor, 2);
  EXPECT_TRUE(a->frame_flags & 0x10000);  // kept until its turn comes again
  pass();                                 // past the last: no test, back to 0
  EXPECT_EQ(tested.size(), 2u);
  EXPECT_EQ(*g_HudSightCursor, 0);
  blocked = 0;
  pass();
  EXPECT_EQ(tested.back(), a.addr());
  EXPECT_FALSE(a->frame_flags & 0x10000);
  EXPECT_TRUE(b->frame_flags & 0x10000);
  // The result sequence draws nothing and leaves the cursor.
  g_MissionWork->state = MISSION_RESULT;
  EXPECT_TRUE(pass().empty());
  EXPECT_EQ(*g_HudSightCursor, 1);
}

TEST_F(HudMarkers, SpecialObjectsLockableAndDisturbedRouting) {
  auto& a = m.fake(Hud_DrawRingMarkerA);
  auto& b = m.fake(Hud_DrawRingMarkerB);
  auto& c = m.fake(Hud_DrawRingMarkerC);
  auto& d = m.fake(Hud_DrawRingMarkerD);
  auto& lockable = m.fake(Hud_DrawLockableMark);
  unit(0, 0x10);
  unit(1, 0x20);
  unit(2, 0x200000);
  unit(3, 0x400000 | 0x10);  // never marked
  pass();
  EXPECT_EQ(a.count() + b.count() + c.count() + d.count(), 3u);
  EXPECT_EQ(c.count(), 1u);
  play_mode = 2;
  mission = 8;
  pass();
  EXPECT_EQ(d.count(), 1u);
  // A unit the selected weapon (kind 2) can lock gets the lockable mark only.
  list1.clear();
  const u32 row = hud_mem::kScratch + 0x300;
  m.poke<u8>(row + 29, 2);
  flight().weapon_rows[0] = row;
  unit(0);
  EXPECT_TRUE(pass().empty());
  EXPECT_EQ(lockable.count(), 1u);
  // A disturbed radar drops hostiles outside missions 20 and 21, and far ones in them.
  m.poke<u8>(row + 29, 0);
  flight().ability_flags = 0x10000000;
  EXPECT_TRUE(pass().empty());
  mission = 20;
  EXPECT_EQ(pass().size(), 1u);
  hud_unit(ObjectP(list1[0]))->distance = kDisturbedRange;
  EXPECT_TRUE(pass().empty());
}

TEST_F(HudMarkers, RingMarkerBlinksAndLabels) {
  const ObjectP o = unit(0, 0x10 | 0x800);
  hud_unit(o)->name = text("RING");
  work()->counter8 = 3;
  EXPECT_TRUE(pass().empty());
  work()->counter8 = 4;
  const auto cells = pass();
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0], 184);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "RING");
  EXPECT_EQ(colours, std::vector<u32>{kGreen});
}

TEST_F(HudMarkers, MissionTagLabelReadsTheFirstLanguageOutsideTheTable) {
  const u32 table = hud_mem::kScratch + 0x800;
  resources[kLocLabelResource] = table;
  const u32 row = table + 4 + sizeof(LocLabelRow) * 91;
  m.poke<u8>(row, 'T');
  m.poke<u8>(row + 32 * 2, 'X');
  s8 language = 2;
  m.fake(Config_Language, [&](Game, ConfigP) { return language; });
  mission = 0;
  unit(0, 0x2 | 0x400 | kEligible);
  pass();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].text, "X");
  EXPECT_EQ(texts[0].colour, kRed);
  language = 9;
  pass();
  EXPECT_EQ(texts[0].text, "T");
}

TEST_F(HudMarkers, LockCountPlateInMultiplayerAndItsClearing) {
  layout.sprite(61, {0, 0, 1, 1}, {0, 0, 0, 0});
  layout.sprite(61, {0, 0, 1, 1}, {0, 0, 0, 0});
  layout.sprite(61, {0, 0, 1, 1}, {0, 0, 0, 0});
  layout.sprite(61, {-4, -5, 6, 7}, {1, 2, 3, 4});
  layout.sprite(60, {0, 0, 40, 10}, {0, 0, 0, 0});
  bind_layout();
  const ObjectP o = unit(0);
  hud_unit(o)->lock_count = 2;
  flight().lock_handles[3] = o.addr() | 1;
  u32 from = mark();
  Hud_DrawLockCount(g(), 100, 50, o, kGreen);
  EXPECT_EQ(mark(), from);  // not multiplayer
  play_mode = 2;
  Hud_DrawLockCount(g(), 100, 50, o, kGreen);
  const auto d = draws(from);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].v[0].x, 96);
  EXPECT_EQ(d[0].v[1].y, 57);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].number, 3);  // two others and the player's own lock
  Hud_ClearLockCount(g(), o);
  EXPECT_EQ(hud_unit(o)->lock_count, 0);
  texts.clear();
  from = mark();
  Hud_DrawLockCount(g(), 100, 50, o, kGreen);
  EXPECT_EQ(mark(), from);
}

class HudSight : public HudTest {
 protected:
  void SetUp() override {
    fake_elements = false;
    HudTest::SetUp();
  }
};

TEST_F(HudSight, BlockerIgnoresTheObjectItself) {
  const ObjectP o(hud_mem::kUnits);
  o->pos = Vec4{0, 0, 100, 1};
  hud_unit(o)->distance = 100;
  u32 hit = 0;
  m.fake(Obj_QueryCollisionAlt, [&](Game, CollProbeP q, u32) {
    EXPECT_FLOAT_EQ(q->length, 100.0f);
    EXPECT_FLOAT_EQ(q->end.z, 100.0f);
    EXPECT_FLOAT_EQ(q->dir.z, 1.0f);
    q->hitObject = hit;
    return u8{1};
  });
  hit = o.addr();
  EXPECT_EQ(Hud_FindSightBlocker(g(), o), 0u);
  hit = hud_mem::kUnits + 0x200;
  EXPECT_NE(Hud_FindSightBlocker(g(), o), 0u);
}

TEST_F(HudMarkers, LockableByTargetKind) {
  const struct {
    u32 flags;
    s8 mode;
    u8 kind;
    s32 result;
  } cases[] = {{0x2, 0, 2, 1}, {0x2, 0, 3, 0}, {0x2 | 0x1000, 0, 3, 1}, {0x8, 0, 2, 0}, {0x8, 2, 2, 1}, {0x4, 0, 2, 0}};
  const ObjectP o(hud_mem::kUnits);
  for (const auto& c : cases) {
    o->frame_flags = c.flags;
    play_mode = c.mode;
    EXPECT_EQ(Hud_CanLockTarget(g(), o, c.kind), c.result) << c.flags << " " << int(c.kind);
  }
}

}  // namespace
