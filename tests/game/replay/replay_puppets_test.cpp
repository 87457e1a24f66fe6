// Re-created replay objects: the set-up by kind and by model name, and the handlers the replay
// gives them, each acting on its one message.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/sort/object_sort.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/replay/replay_puppets.h"
#include "game/multiplayer/modes/flags.h"
#include "game/units/focus_entity.h"
#include "game/units/ground/ground_unit.h"
#include "game/units/targets/targets.h"
#include "tests/game/engine/math_fixture.h"
#include "tests/support/registration.h"

namespace {

// Fixed guest addresses stand in for the game's own allocations. The blocks lie 0x10000 apart, so
// 128 children of 0x200 bytes fit before the entry and 256 parts of 0x100 bytes before the row.
// kPuppetRow serves in turn as animation data, parameter row and draw record, in whichever role a
// test needs.
constexpr u32 kPuppetObject = 0x09100000;
constexpr u32 kPuppetChildren = 0x09110000;  // spawned objects, 0x200 apart
constexpr u32 kPuppetEntry = 0x09120000;
constexpr u32 kPuppetParts = 0x09130000;  // the target's part data, 0x100 apart
constexpr u32 kPuppetRow = 0x09140000;

// Drives the set-up and the handlers on one object and one slot entry at fixed addresses. The
// engine calls they make are replaced by fakes that log their arguments, so a test reads its
// result from two places: the bytes left in guest memory and the logged calls.
class ReplayPuppets : public MathTest {
 protected:
  void SetUp() override {
    MathTest::SetUp();
    Replay_InitBuffers(g(), 0x09400000, kReplayRegionBytes);
    std::memset(o().host(), 0, sizeof(GameObject));
    std::memset(e().host(), 0, sizeof(ReplaySlotEntry));
    o()->state = 1;
    o()->handler = ObjHandler(1);
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP x) { return x.addr(); });
    // Liveness hangs on the state byte alone, so an object made by a fake has to set it before a
    // handle to it resolves.
    m.fake(Obj_FromHandle,
           [](Game, ObjMgrP, u32 h) { return h != 0 && ObjectP(h)->state != 0 ? ObjectP(h) : ObjectP(); });
    // Children are handed out in order of creation, cleared and alive. The address follows from
    // the counter: the first is kPuppetChildren, the second kPuppetChildren + 0x200, which lets a
    // test predict a stored handle.
    spawns = &m.fake(Obj_SpawnClass, [this](Game, s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32) {
      const ObjectP c(kPuppetChildren + 0x200 * static_cast<u32>(made++));
      std::memset(c.host(), 0, sizeof(GameObject));
      c->state = 1;
      return c;
    });
    // A model has just the nodes a test lists in known, and a node's number is its place in that
    // list. A name that is not listed gives -1, so with the list left empty every lookup by name
    // fails.
    nodes = &m.fake(Model_FindNode, [this](Game, ObjectP, Ptr<const char> name) {
      const std::string n(name.host());
      for (size_t i = 0; i < known.size(); ++i)
        if (known[i] == n) return static_cast<s32>(i);
      return -1;
    });
    drives = &m.fake(Anim_DriveNode);
    // Node n has its transform at kPuppetParts + 0x100 * n, the same block the target parts use,
    // so a test can write a node's values beforehand and read them back afterwards.
    m.fake(Model_GetAnimNodeTransform,
           [](Game, ObjectP, s32 node) { return kPuppetParts + 0x100 * static_cast<u32>(node); });
    draws = &m.fake(Model_DrawObject);
    markers = &m.fake(NetObj_DrawMarker);
    billboards = &m.fake(Model_DrawBillboard);
    m.fake(Gfx_BeginObjectBounded);
    m.fake(Gfx_EndObject);
    // Tells two resources apart by the sixth character of the name, so a name passed here must
    // reach that far. The marker's set-up is expected to store 0xA and then 0xB.
    m.fake(Model_GetResByName,
           [](Game, ObjectP, Ptr<const char> name) -> u32 { return name.host()[5] == 'a' ? 0xA : 0xB; });
    // Reads the member at the time of the call, so a test can change mission between two handler
    // runs without a new fake.
    m.fake(Config_GetMissionId, [this](Game, ConfigP) { return mission; });
  }
  ObjectP o() { return ObjectP(kPuppetObject); }
  ReplaySlotEntryP e() { return ReplaySlotEntryP(kPuppetEntry); }
  // Starts from a blank object but keeps the entry: only its kind and model name are replaced.
  // Whatever a test put in anim_name, flags or sticky before the call still applies, and stays for
  // later calls too. Of the logs only the spawns are cleared, and the child counter goes back to
  // zero with them.
  void set_up(u8 kind, const char* model = "") {
    std::memset(o().host(), 0, sizeof(GameObject));
    o()->state = 1;
    e()->kind = kind;
    // strncpy fills the rest of the 16 bytes with zeros, so nothing of a longer name from an
    // earlier call is left behind.
    std::strncpy(e()->model_name, model, 16);
    spawns->calls.clear();
    made = 0;
    Replay_SetupPuppet(g(), o(), e());
  }
  std::vector<s32> spawned_classes() const {
    std::vector<s32> out;
    for (const auto& c : spawns->calls) out.push_back(std::get<0>(c));
    return out;
  }

  u32 made = 0;
  s8 mission = 1;
  std::vector<std::string> known;
  FakeCalls<s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32>* spawns = nullptr;
  FakeCalls<ObjectP, Ptr<const char>>* nodes = nullptr;
  FakeCalls<u32, s32, f32, f32>* drives = nullptr;
  FakeCalls<ObjectP, Ptr<Mtx>, u32, u32>* draws = nullptr;
  FakeCalls<Ptr<const Vec4>, s32, f32, f32, u32, u32>* markers = nullptr;
  FakeCalls<Ptr<const Vec4>, Ptr<const Vec4>, f32, u32, u32>* billboards = nullptr;
};

TEST_F(ReplayPuppets, TheKindDecidesTheSetUp) {
  // The aircraft, the player's and the network's, take the handler that draws them.
  for (u32 kind : {kReplayKindPlayer, kReplayKindNetwork}) {
    SCOPED_TRACE(kind);
    set_up(static_cast<u8>(kind));
    EXPECT_EQ(spawned_classes(), std::vector<s32>{kPuppetPartClass});
    EXPECT_EQ(o()->handler.addr(), ReplayPuppet_Handler.addr);
    EXPECT_TRUE(o()->flags & kPuppetPartFlag);
  }

  // A shot carries its weapon kind before its first entry is played.
  e()->anim_name[15] = 21;
  // The 21 written to the entry survives set_up, which clears the object only, and must arrive in
  // work[20].
  set_up(kReplayKindShot);
  EXPECT_EQ(o()->work[20], 21);

  set_up(11);
  EXPECT_EQ(o()->handler.addr(), ReplayFx_CockpitPartHandler.addr);
  set_up(kPuppetMarkerKind);
  EXPECT_EQ(o()->handler.addr(), ReplayFx_MarkerHandler.addr);
  EXPECT_EQ(o()->render_mask, 1);
  EXPECT_EQ(load<u32>(kPuppetObject + 64), 0xAu);
  EXPECT_EQ(load<u32>(kPuppetObject + 68), 0xBu);
  // Kind 5 with no model name gets neither a handler nor a child. Later tests use it as the
  // neutral kind, so that what they see comes from the model name or the entry's flags.
  set_up(5);
  EXPECT_EQ(o()->handler.addr(), 0u);
  EXPECT_TRUE(spawned_classes().empty());

  // A target's parts take their poses from the table: target 2, parts 0 and 1.
  m.fake(Target_PartPos, [](Game, ObjectP, s32 i) { return TargetPartP(kPuppetParts + 0x100 * static_cast<u32>(i)); });
  // A target's poses take 256 bytes and each part 64, so target 2 starts at byte 512. Three parts
  // are filled, one more than the entry asks for, to show that the count stops the copy. Each word
  // holds 0x1000 plus its offset, which makes a misplaced copy visible.
  const u32 poses = *g_ReplayPartPoses;
  for (u32 k = 0; k < 3 * 64; k += 4) store<u32>(poses + 2 * 256 + k, 0x1000 + k);
  e()->anim_name[0] = 2, e()->anim_name[1] = 2;
  // anim_name[0] selects the target and anim_name[1] gives the number of parts.
  set_up(kReplayKindTarget);
  EXPECT_EQ(load<u32>(kPuppetParts), 0x1000u);
  // The last word of part 1 is at 64 + 60 = 124 within the target's poses.
  EXPECT_EQ(load<u32>(kPuppetParts + 0x100 + 60), 0x1000u + 124);
  EXPECT_EQ(load<u32>(kPuppetParts + 0x200), 0u);  // no third part
  // Beyond the pose table nothing is copied.
  store<u32>(kPuppetParts, 0);
  // The part count is still 2, so it is the index 64 alone that prevents the copy and leaves the
  // word cleared above at zero.
  e()->anim_name[0] = 64;
  set_up(kReplayKindTarget);
  EXPECT_EQ(load<u32>(kPuppetParts), 0u);

  // The recorded byte +200 and the set-up event.
  e()->flags = kReplaySlotRecordsByte200;
  e()->sticky = 0x04;
  set_up(5);
  EXPECT_TRUE(o()->flags & 0x00800000u);
  EXPECT_EQ(spawned_classes(), std::vector<s32>{kPuppetSetUpClass});
}

// Every case uses the neutral kind, so the children and the handler come from the name. A name is
// matched by a piece of it: "ac_lgt" and "lgt" both bring the light. With both "rot" and "mnt" the
// mount handler is kept whichever comes first in the name, so the order of the set-up's checks
// decides, not the order in the text.
TEST_F(ReplayPuppets, ModelNamesAddAttachmentsAndLaterHandlersWin) {
  struct Case {
    const char* model;
    u32 mission_flags;
    std::vector<s32> classes;
    u32 handler;
  } cases[] = {
      {"ac_lgt", 3, {kPuppetLightClass}, 0},
      {"ac_lgt", 1, {kPuppetLightClass}, 0},
      {"ac_lgt", 0, {}, 0},
      {"pil01", 0, {kPuppetEntryClass}, 0},
      {"rdr", 0, {kPuppetLinkedClass}, 0},
      {"afb", 0, {kPuppetFlameClass}, 0},
      {"bbd", 0, {}, ReplayFx_BillboardHandler.addr},
      {"rot_mnt", 0, {kPuppetNodeClass}, ReplayFx_MountModeHandler.addr},
      {"mnt_rot", 0, {kPuppetNodeClass}, ReplayFx_MountModeHandler.addr},
  };
  for (const Case& c : cases) {
    *g_ReplayMissionFlags = c.mission_flags;
    // The light depends on mission flag 1: flags 3 and 1 spawn it, 0 does not. Flag 2 changes only
    // the byte handed to it, which is checked after the loop.
    set_up(5, c.model);
    EXPECT_EQ(spawned_classes(), c.classes) << c.model;
    EXPECT_EQ(o()->handler.addr(), c.handler) << c.model;
  }
  // The light's byte: 1 with mission flag 2, else 0.
  *g_ReplayMissionFlags = 3;
  set_up(5, "lgt");
  // The sixth spawn argument is an address here, read once the set-up has returned, so the byte
  // must still be in place by then. For "pil" the same argument is the entry itself.
  EXPECT_EQ(load<u8>(std::get<5>((*spawns)[0])), 1);
  *g_ReplayMissionFlags = 1;
  set_up(5, "lgt");
  EXPECT_EQ(load<u8>(std::get<5>((*spawns)[0])), 0);
  set_up(5, "pil");
  EXPECT_EQ(std::get<5>((*spawns)[0]), kPuppetEntry);
  EXPECT_EQ(std::get<4>((*spawns)[0]), o());
  set_up(5, "rdr");
  // The child's handle is kept in the third word from offset 224. Handles are addresses in these
  // tests, and set_up has reset the counter, so the value is the first child's address.
  EXPECT_EQ(load<u32>(kPuppetObject + 224 + 8), kPuppetChildren);
  set_up(5, "bbd");
  EXPECT_EQ(o()->render_mask, 4);
}

// For each handler, every other message from 0 to 26 must leave the object's bytes as they were
// and make no logged call. Its own message must then do at least one of the two, which proves that
// the silence before was not for want of something to act on.
TEST_F(ReplayPuppets, EachHandlerActsOnItsOneMessageOnly) {
  known = {"gear", "MODE0", "MODE1", "hatch", "rotor", "n0", "n7"};
  g_Config->flight_mode = 5;
  // A zero choice draws no beam and a clear byte +48 shows no marker. Without these two values the
  // billboard and marker handlers would do nothing on their own message and fail the last check.
  g_Config->mode_choice = 1;
  store<u8>(kPuppetObject + 48, 1);
  o()->anim_data = kPuppetRow;
  *g_ReplayPlaying = 1;
  const auto handler = [this](const auto& fn) { return [this, &fn](u8 msg) { fn(g(), o(), msg, 0); }; };
  const std::vector<std::pair<std::function<void(u8)>, u8>> handlers = {
      {handler(ReplayPuppet_Handler), MSG_UPDATE},
      {handler(ReplayFx_BallisticHandler), MSG_UPDATE},
      {handler(ReplayFx_SpinNodesHandler), MSG_UPDATE},
      {handler(ReplayFx_MountModeHandler), MSG_UPDATE},
      {handler(ReplayFx_CockpitPartHandler), MSG_UPDATE},
      {handler(ReplayFx_MarkerHandler), kPuppetMarkerMessage},
      {handler(ReplayFx_NodeSetHandler), MSG_UPDATE},
      {handler(ReplayFx_BillboardHandler), kPuppetBillboardMessage}};
  // Sums all six logs. They are emptied after each handler, so a count belongs to the handler
  // under test.
  const auto calls = [&] {
    return spawns->count() + nodes->count() + drives->count() + draws->count() + markers->count() + billboards->count();
  };
  std::vector<u8> before(sizeof(GameObject));
  for (size_t h = 0; h < handlers.size(); ++h) {
    const auto& [run, message] = handlers[h];
    for (u8 msg = 0; msg <= 26; ++msg) {
      if (msg == message) continue;
      // The snapshot is taken again for each message, so a failure names the message that changed
      // the object. The object is not reset between handlers: each starts from what the previous
      // one left.
      std::memcpy(before.data(), o().host(), before.size());
      run(msg);
      EXPECT_EQ(std::memcmp(before.data(), o().host(), before.size()), 0) << h << " message " << int{msg};
    }
    EXPECT_EQ(calls(), 0u) << h;
    std::memcpy(before.data(), o().host(), before.size());
    run(message);
    EXPECT_TRUE(calls() > 0 || std::memcmp(before.data(), o().host(), before.size()) != 0) << h;
    spawns->calls.clear(), nodes->calls.clear(), drives->calls.clear(), draws->calls.clear();
    markers->calls.clear(), billboards->calls.clear();
  }
  *g_ReplayPlaying = 0;
}

// MODE0 is node 0 and MODE1 node 1 by their places in known. Mount mode 0 zeroes the float at +32
// of node 1, and mode 3 that of node 0, while the other keeps its 1.
TEST_F(ReplayPuppets, TheMountModeHidesTheOtherLocator) {
  known = {"MODE0", "MODE1", "hatch"};
  PlParamRow& row = *PlRowP(kPuppetRow);
  *g_PlayerFlightRow = PlRowP(kPuppetRow);
  for (const auto& [mount, hidden] : {std::pair{u8{0}, 1u}, {u8{3}, 0u}}) {
    row.mount_mode = mount;
    // Both floats go back to 1 in each round, otherwise the zero from the first round would still
    // be there in the second.
    for (u32 n = 0; n < 2; ++n) store<f32>(kPuppetParts + 0x100 * n + 32, 1.0f);
    o()->work[21] = 1;  // event 16's trigger: one frame at the trigger rate
    ReplayFx_MountModeHandler(g(), o(), MSG_UPDATE, 0);
    EXPECT_EQ(load<f32>(kPuppetParts + 0x100 * hidden + 32), 0.0f) << int{mount};
    EXPECT_EQ(load<f32>(kPuppetParts + 0x100 * (1 - hidden) + 32), 1.0f) << int{mount};
    // The drive log grows over both rounds, so the latest call is the one to look at. The trigger
    // is used up by one update: the first drives at the mount rate and clears work[21], the next
    // drives at 0.
    EXPECT_EQ(std::get<2>((*drives)[drives->count() - 1]), kPuppetMountRate);
    EXPECT_EQ(o()->work[21], 0);
    ReplayFx_MountModeHandler(g(), o(), MSG_UPDATE, 0);
    EXPECT_EQ(std::get<2>((*drives)[drives->count() - 1]), 0.0f);
  }
}

TEST_F(ReplayPuppets, TheInsideViewPartIsDrawnOnlyWithTheCockpitModel) {
  o()->anim_data = kPuppetRow;
  // Byte 10 of the animation data holds 3, and three nodes are driven in each round.
  store<u8>(kPuppetRow + 10, 3);
  *g_ReplayPlaying = 1;
  for (const auto& [mode, drawn] : {std::pair{1, false}, {6, true}, {0, true}}) {
    g_ReplayCam->mode = mode;
    drives->calls.clear();
    ReplayFx_CockpitPartHandler(g(), o(), MSG_UPDATE, 0);
    EXPECT_EQ((o()->flags & kReplayDrawnFlag) != 0, drawn) << mode;
    // The nodes are driven in mode 1 as well, where the part is not drawn, so hiding it does not
    // stop its animation.
    EXPECT_EQ(drives->count(), 3u);
  }
  *g_ReplayPlaying = 0;
}

// The beacon's beam runs where the live one does: to the mission's point of the game's image,
// given relative to g_FocusFarPoint (outside missions 4 and 5, to g_FocusFarPoint itself), as
// wide as the live one, in white, with draw flags 11.
TEST_F(ReplayPuppets, TheBillboardAndTheMarkerDraw) {
  // Planted values make the expected ends plain sums: mission 4 ends at x = 262144 + 10 and z =
  // 262144 + 30, mission 5 at 262144 + 40 and 262144 + 50, both at height 20. All of these are
  // whole numbers a float holds exactly, so they can be compared for equality.
  m.plant(k_GroundNodeDrive, 3.0f);
  m.plant(k_GroundBeaconX4, 10.0f);
  m.plant(k_GroundBeaconY, 20.0f);
  m.plant(k_GroundBeaconZ4, 30.0f);
  m.plant(k_GroundBeaconX5, 40.0f);
  m.plant(k_GroundBeaconZ5, 50.0f);
  *g_FocusFarPoint = Vec4{262144.0f, 0.0f, 262144.0f, 0.0f};
  const struct {
    f32 x, y, z;  // the beam's end
    u8 choice;
    s8 mission;
    bool drawn;
  } cases[] = {{0, 0, 0, 0, 4, false},
               {262154.0f, 20.0f, 262174.0f, 1, 4, true},
               {262184.0f, 20.0f, 262194.0f, 1, 5, true},
               {262144.0f, 0.0f, 262144.0f, 1, 9, true}};
  for (const auto& c : cases) {
    g_Config->mode_choice = c.choice;
    mission = c.mission;
    billboards->calls.clear();
    ReplayFx_BillboardHandler(g(), o(), kPuppetBillboardMessage, 0);
    ASSERT_EQ(billboards->count(), c.drawn ? 1u : 0u) << int(c.mission);
    if (!c.drawn) continue;
    // The log holds the pointer, not the vector, so the end point is read from guest memory after
    // the handler has returned.
    const Vec4 end = *std::get<1>((*billboards)[0]);
    EXPECT_EQ(end.x, c.x) << int(c.mission);
    EXPECT_EQ(end.y, c.y) << int(c.mission);
    EXPECT_EQ(end.z, c.z) << int(c.mission);
    EXPECT_EQ(std::get<2>((*billboards)[0]), 3.0f);
    EXPECT_EQ(std::get<3>((*billboards)[0]), 0xFFFFFFFFu);
    EXPECT_EQ(std::get<4>((*billboards)[0]), 11u);
  }
  o()->pos = Vec4{1, 2, 3, 0};
  store<f32>(kPuppetObject + 52, 0.5f);
  store<f32>(kPuppetObject + 56, 0.25f);
  store<u32>(kPuppetObject + 64, 7);
  store<u32>(kPuppetObject + 68, 8);
  ReplayFx_MarkerHandler(g(), o(), kPuppetMarkerMessage, 0);
  EXPECT_EQ(markers->count(), 0u);  // byte +48 clear: nothing shown
  store<u8>(kPuppetObject + 48, 1);
  o()->replay_kind = kPuppetMarkerKind;
  ReplayFx_MarkerHandler(g(), o(), kPuppetMarkerMessage, 0);
  ASSERT_EQ(markers->count(), 1u);
  // The position goes out as the address of the object's bytes at +32. The words at +64 and +68
  // are those in which the set-up stores the marker's two resources.
  EXPECT_EQ((*markers)[0], std::make_tuple(Ptr<const Vec4>(kPuppetObject + 32), 1, 0.5f, 0.25f, 7u, 8u));
}

TEST_F(ReplayPuppets, PiecesFallAndTheAircraftKeepsItsTwoEffects) {
  o()->pos = Vec4{0, 10, 0, 0};
  o()->rot = Vec4{1, 0, 2, 0};
  *g_ReplayFrameDelta = 2.0f;
  // rot serves as the velocity here: over a delta of 2, x moves by 1 * 2 = 2 and z by 2 * 2 = 4.
  // The fall is taken from rot.y once per update and is not scaled by the delta, so it is one
  // kPuppetBallisticGravity, not two.
  ReplayFx_BallisticHandler(g(), o(), MSG_UPDATE, 0);
  EXPECT_EQ(o()->pos.x, 2.0f);
  EXPECT_EQ(o()->pos.z, 4.0f);
  EXPECT_EQ(o()->rot.y, -kPuppetBallisticGravity);
  // The aircraft's two class-74 effects are made when missing, once.
  ReplayPuppet_Handler(g(), o(), MSG_UPDATE, 0);
  // The second update finds both effects alive, because the spawn fake set their state, and makes
  // no more. It still draws, hence two draws for two updates.
  ReplayPuppet_Handler(g(), o(), MSG_UPDATE, 0);
  EXPECT_EQ(spawned_classes(), (std::vector<s32>{kPuppetEffectClass, kPuppetEffectClass}));
  EXPECT_EQ(std::get<5>((*spawns)[1]), 2u);
  EXPECT_EQ(draws->count(), 2u);
}

TEST_F(ReplayPuppets, TheCockpitModelIsNamedByTheAircraftAndTurnsItsNode) {
  g_ReplayPlay->aircraft[0] = 26;
  g_ReplayPlay->aircraft[1] = 2;
  std::string model, texture;
  // The names are copied while the call runs, so the test does not depend on the guest strings
  // lasting beyond it.
  m.fake(Model_StartAnimByName, [&](Game, ObjectP, Ptr<const char> a, Ptr<const char> b, Ptr<const char>, u32) {
    model = a.host(), texture = b.host();
  });
  ReplayCockpit_Handler(g(), o(), MSG_CREATE, 0);
  EXPECT_EQ(model, "ck26");
  EXPECT_EQ(texture, "ck26_2");
  EXPECT_EQ(o()->flags & kReplayModelFlags, kReplayModelFlags);
  // The timer turns back at its period, by the excess.
  *g_ReplayCockpitTimer = kCockpitPeriod - 0.5f;
  *g_ft_delta_60HzTicks = 2.0f;
  // The timer reaches the period plus 1.5, and the 1.5 beyond it comes back negated as the new
  // value.
  ReplayCockpit_Handler(g(), o(), MSG_UPDATE, 0);
  EXPECT_FLOAT_EQ(*g_ReplayCockpitTimer, -1.5f);
  // Late update: the draw record, and aircraft 26 turns the node by the object's yaw.
  known = {"stick"};
  const MtxP node(kPuppetParts);
  // Starting from the identity, the node ends up holding the turn alone. At a quarter turn the
  // cosine in m[0][0] is 0 and the sine in m[0][2] is 1 in size; its sign is left open, so either
  // direction passes.
  Mtx_Identity(g(), node);
  m.fake(Model_GetNodeMatrix, [](Game, ObjectP, s32) { return MtxP(kPuppetParts); });
  o()->rot2 = Vec4{0, kPi / 2, 0, 0};
  const u32 record = kPuppetRow;
  ReplayCockpit_Handler(g(), o(), kPuppetLateUpdate, record);
  EXPECT_EQ(load<u32>(record + 64), 4u);
  EXPECT_EQ(load<u32>(record + 68), 1u);
  // One draw in total: the create and update messages before this one drew nothing.
  EXPECT_EQ(draws->count(), 1u);
  EXPECT_NEAR(node->m[0][0], 0.0f, 1e-6);
  EXPECT_NEAR(std::fabs(node->m[0][2]), 1.0f, 1e-6);
}

// Uses a machine of its own without the fixture's fakes, and checks the registered functions and
// the two data items, whose sizes are given in bytes.
TEST(ReplayPuppetsRegistration, FunctionsAndData) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Replay_SetupPuppet), FUNCTION_AT(ReplayPuppet_Handler),
                       FUNCTION_AT(ReplayCockpit_Handler), FUNCTION_AT(ReplayFx_BallisticHandler),
                       FUNCTION_AT(ReplayFx_SpinNodesHandler), FUNCTION_AT(ReplayFx_MountModeHandler),
                       FUNCTION_AT(ReplayFx_CockpitPartHandler), FUNCTION_AT(ReplayFx_MarkerHandler),
                       FUNCTION_AT(ReplayFx_NodeSetHandler), FUNCTION_AT(ReplayFx_BillboardHandler)});
  expect_data_at(
      {{k_ReplayPuppetNames.addr, "k_ReplayPuppetNames", 528}, {g_ReplayCockpitTimer.addr, "g_ReplayCockpitTimer", 4}});
}

}  // namespace
