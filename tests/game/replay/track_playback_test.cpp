// The track record's playback: the reader's loop over a recorded track, the proxies' spawn,
// restart and trail blocks, and their drawing through the software GE seen from above (trails
// and heads in the colour rule's colours, the red cross, the marker's pyramids, the grid).
#include <cstring>
#include <map>
#include <numbers>
#include <vector>

#include "game/engine/objects/object_services.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/replay/track_playback.h"
#include "tests/game/effects/fx_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kTrackMemory = 0x09800000;
constexpr u32 kTrackProxyObjects = 0x09A00000;  // proxy objects, 0x200 apart
constexpr u32 kTrackUnits = 0x09B00000;         // recorded units, 0x200 apart
constexpr u32 kTrackFrames = 0x09C00000;
constexpr u8 kTrackDraw = 10;  // the draw message the planted jump tables give
constexpr f32 kTrackPi = std::numbers::pi_v<f32>;

// The jump tables as the tests plant them: the messages each block takes, blocks in ascending
// order, every other message the last block.
template <size_t N>
void plant_track_table(GameMachine& m, const GuestVar<u32[N]>& table,
                       std::initializer_list<std::initializer_list<u8>> blocks) {
  const u32 others = 0x08a40000 + 0x10 * static_cast<u32>(blocks.size());
  for (u32 i = 0; i < N; ++i) m.poke<u32>(table.addr + 4 * i, others);
  u32 b = 0;
  for (const auto& messages : blocks) {
    for (const u8 msg : messages) m.poke<u32>(table.addr + 4 * msg, 0x08a40000 + 0x10 * b);
    ++b;
  }
}

class TrackPlayback : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    fake_draw_calls();
    m.fake(Gfx_SetFogParams);
    m.fake(FrameMem_Alloc, [this](Game, s32 size, s32) {
      const u32 at = kTrackFrames + frame_used;
      frame_used += (static_cast<u32>(size) + 15) & ~15u;
      return at;
    });
    m.poke<u32>(0x08b952c0, 0x0B000000);  // the static state list: a bare return here
    plant_track_table(m, g_TrackTrailJumpTable, {{0}, {1}, {2}, {kTrackDraw}, {kTrackProxyRestart}});
    plant_track_table(m, g_TrackMarkerJumpTable, {{0}, {1}, {kTrackDraw}, {kTrackProxyRestart}});
    plant_track_table(m, g_TrackCameraJumpTable, {{0}, {1}, {2}, {6}, {kTrackDraw}});
    // Quantisation: one unit a metre, headings in 256ths of a turn around -pi.
    m.plant(k_TrackCentre, 0.0f);
    m.plant(k_TrackScale, 1.0f);
    m.plant(k_TrackHeadingOffset, kTrackPi);
    m.plant(k_TrackHeadingScale, 256.0f / (2 * kTrackPi));
    m.plant(k_TrackHeadingAdd, 0.5f);
    m.plant(k_TrackUnsignedLimit, 2147483648.0f);
    m.plant(k_TrackHeadingStep, 2 * kTrackPi / 256.0f);
    m.plant(k_TrackHeadingDecodeOffset, kTrackPi);
    // Shapes: a cross of ±5, pyramids of ±3 at height 2, apex 4.
    for (const auto& [c, v] : {std::pair{&k_TrackShapeA, -5.0f},
                               {&k_TrackShapeB, 5.0f},
                               {&k_TrackShapeP, -3.0f},
                               {&k_TrackShapeQ, 2.0f},
                               {&k_TrackShapeR, 3.0f},
                               {&k_TrackShapeT, 4.0f}})
      m.plant(*c, v);
    TrackRec_StaticInit(g(), 1, 0xFFFF);
    // The trail: sides stored x100, drawn x0.01 x 2 (half-width 2); the head 3 ahead, 4 wide.
    m.plant(k_TrackTrailStart, 0.0f);
    m.plant(k_TrackSideScale, 100.0f);
    m.plant(k_TrackUnit, 1.0f);
    m.plant(k_TrackBankHalf, 0.5f);
    m.plant(k_TrackSideDecode, 0.01f);
    m.plant(k_TrackRibbonWidth, 2.0f);
    m.plant(k_TrackHeadBack, 0.0f);
    m.plant(k_TrackHeadTip, 3.0f);
    m.plant(k_TrackHeadWidth, 4.0f);
    m.plant(k_TrackCamC1, 0.0f);
    m.plant(k_TrackCamC2, 1.0f);
    m.plant(k_TrackGridFadeHeight, 100.0f);
    m.plant(k_TrackGridAlphaScale, 255.0f);
    m.plant(k_TrackGridUnsignedLimit, 2147483648.0f);
    m.plant(k_TrackGridSpacing, 16.0f);
    m.plant(k_TrackGridScale, 1.0f);
    TrackRec_InitBuffers(g(), g_TrackRec.addr, kTrackMemory);
    camera()->pos = Vec4{};
    *g_TrackRecProxyMode = 1;
    // Spawned proxies are made here and created by their class's handler.
    spawns = &m.fake(Obj_SpawnClass, [this](Game g, s32 cls, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32 user) {
      const ObjectP o(kTrackProxyObjects + 0x200 * static_cast<u32>(classes.size()));
      std::memset(o.host(), 0, sizeof(GameObject));
      o->state = 1;
      o->user_word = user;
      classes[o.addr()] = cls;
      send(g, o, MSG_CREATE);
      return o;
    });
    sends = &m.fake(Obj_Send, [this](Game g, ObjectP, ObjectP to, u8 msg, u32) {
      send(g, to, msg);
      return 0;
    });
    m.fake(Obj_RequestPostUpdate);
  }
  void send(Game g, ObjectP o, u8 msg) {
    switch (classes[o.addr()]) {
      case kTrackMarkerClass: TrackRecProxy_HandlerB(g, o, msg, 0); break;
      case kTrackTrailClass: TrackRecProxy_Handler(g, o, msg, 0); break;
      default: TrackRecProxy_HandlerC(g, o, msg, 0); break;
    }
  }
  // A proxy of the class for id, created with the spawn arguments.
  ObjectP proxy(s32 cls, u32 id, u32 team_flag = 0, u32 local_team = 0) {
    const auto& args = cls == kTrackMarkerClass ? g_TrackRecSpawnArgs : g_TrackRecTrailSpawnArgs;
    *args[0] = id, *args[1] = team_flag, *args[2] = local_team;
    return Obj_SpawnClass(g(), cls, 0, Ptr<Vec4>(), Ptr<Vec4>(), ObjectP(), args.addr);
  }
  void state(u32 id, s16 x, s16 z, u8 heading, u8 status) {
    g_TrackRec->last[id] = TrackState{x, 0, z, heading, status};
  }
  // Seen from above: world x across the screen, world z up it (10 units to 100 pixels).
  template <typename F>
  void from_above(F draw) {
    list_slots(1);  // a fresh list each time
    const MtxP view(kScratchData + 2 * sizeof(Mtx));
    *view = Mtx{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
    const MtxP proj(kScratchData + sizeof(Mtx));
    Mtx_Identity(g(), proj);
    proj->m[0][0] = 1.0f / 24;
    proj->m[1][1] = 1.0f / 13.6f;
    proj->m[2][2] = 0.001f;
    screen(proj, view, 0.0f);
    GeList_PutWord(g(), ge_current_list(), 0x50000001);
    draw();
    run();
  }
  // The colour of a pixel near camera-relative (x, z): the first non-black of a 3 x 3 patch.
  u16 near(f32 x, f32 z) const {
    for (s32 dy = -1; dy <= 1; ++dy)
      for (s32 dx = -1; dx <= 1; ++dx)
        if (const u16 c = px(static_cast<s32>(240 + 10 * x) + dx, static_cast<s32>(136 - 10 * z) + dy)) return c;
    return 0;
  }

  u32 frame_used = 0;
  std::map<u32, s32> classes;
  FakeCalls<s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32>* spawns = nullptr;
  FakeCalls<ObjectP, ObjectP, u8, u32>* sends = nullptr;
};

// Colours as the 5551 screen holds them.
constexpr u16 track_rgb(u32 r, u32 g, u32 b) { return static_cast<u16>(r >> 3 | (g >> 3) << 5 | (b >> 3) << 10); }
constexpr u16 kScreenRed = track_rgb(255, 0, 0), kScreenBlue = track_rgb(0, 0, 255),
              kScreenLightRed = track_rgb(255, 127, 127), kScreenLightBlue = track_rgb(127, 127, 255);

TEST_F(TrackPlayback, TrailsAndHeadsTakeTheColourRule) {
  struct Case {
    u8 allegiance;
    u32 team_flag, local_team;
    u16 colour;
  } cases[] = {{0, 0, 0, kScreenLightBlue}, {1, 0, 0, kScreenRed},  {2, 0, 0, kScreenBlue}, {3, 1, 1, kScreenBlue},
               {0, 1, 0, kScreenLightRed},  {1, 1, 0, kScreenBlue}, {2, 1, 0, kScreenRed}};
  for (const Case& c : cases) {
    classes.clear();
    frame_used = 0;
    const ObjectP o = proxy(kTrackTrailClass, 7, c.team_flag, c.local_team);
    // The first record heads along +x (a quarter turn), then the unit moves 20 along x.
    state(7, -10, 0, 192, kTrackInUse | kTrackFirst | c.allegiance);
    send(g(), o, MSG_UPDATE);
    state(7, 10, 0, 128, kTrackInUse | c.allegiance);
    send(g(), o, MSG_UPDATE);
    EXPECT_EQ(o->hit_points, 1);
    EXPECT_EQ(o->pos.x, 10.0f);
    from_above([&] { send(g(), o, kTrackDraw); });
    EXPECT_EQ(near(0, 0), c.colour) << int{c.allegiance} << " team " << c.team_flag << " local " << c.local_team;
    EXPECT_EQ(near(0, 1.5f), c.colour);  // the ribbon is 2 wide each side
    EXPECT_EQ(near(0, 3), 0);
    EXPECT_EQ(near(11.5f, 0), c.colour);  // the head, 3 ahead of the newest point
    EXPECT_EQ(near(10.5f, 3), c.colour);  // and 4 wide
    EXPECT_EQ(near(-12, 0), 0);
    send(g(), o, MSG_DESTROY);
  }
}

TEST_F(TrackPlayback, DownedUnitsShowARedCrossAndMarkersTheirPyramids) {
  const ObjectP down = proxy(kTrackTrailClass, 3);
  state(3, -8, 0, 0, kTrackInUse | kTrackFirst | kTrackDown | 1);
  send(g(), down, MSG_UPDATE);
  EXPECT_EQ(down->hit_points, -1);
  const ObjectP mark = proxy(kTrackMarkerClass, 4);
  EXPECT_EQ(mark->hit_points, 0);
  state(4, 8, 0, 0, kTrackInUse | kTrackMarked | 2);
  send(g(), mark, MSG_UPDATE);
  EXPECT_EQ(mark->hit_points, 1);
  from_above([&] {
    send(g(), down, kTrackDraw);
    send(g(), mark, kTrackDraw);
  });
  // The cross's two diagonals through (-8, 0), red whatever the allegiance.
  EXPECT_EQ(near(-8, 0), kScreenRed);
  EXPECT_EQ(near(-6, 2), kScreenRed);
  EXPECT_EQ(near(-10, 2), kScreenRed);
  EXPECT_EQ(near(-8, 2), 0);
  // The marker's square of ±3 around (8, 0) in its colour (blue for allegiance 2).
  EXPECT_EQ(near(8, 0), kScreenBlue);
  EXPECT_EQ(near(10.5f, 2.5f), kScreenBlue);
  EXPECT_EQ(near(8, 4), 0);
  // Gone (status 0x10): nothing is drawn and the trail is dropped.
  state(3, -8, 0, 0, kTrackInUse | kTrackGone | 1);
  send(g(), down, MSG_UPDATE);
  EXPECT_EQ(down->hit_points, 0);
  frame_used = 0;
  from_above([&] { send(g(), down, kTrackDraw); });
  EXPECT_EQ(near(-8, 0), 0);
}

TEST_F(TrackPlayback, TheGridFadesWithTheHeightOfThePlayersProxy) {
  const ObjectP cam = proxy(kTrackCameraClass, 0);
  EXPECT_EQ(*g_ActiveCamera, cam);
  EXPECT_EQ(*g_TrackRecPlayerProxy, ObjectP());
  // No player proxy: no grid, and the view state is written all the same.
  g_ViewState->eye = Vec4{1, 1, 1, 1};
  send(g(), cam, MSG_POST_UPDATE);
  EXPECT_EQ(g_ViewState->eye.x, 0.0f);
  const u32 before = ge_current_list()->writePtr;
  *g_TrackRecProxyMode = 1;
  send(g(), cam, kTrackDraw);
  EXPECT_EQ(ge_current_list()->writePtr, before);

  const ObjectP player = proxy(kTrackTrailClass, kTrackPlayer);
  EXPECT_EQ(*g_TrackRecPlayerProxy, player);
  struct Case {
    f32 height;
    u32 alpha;
  } cases[] = {{0, 255}, {50, 127}, {100, 0}, {300, 0}, {-20, 0x32}};  // 1.2 x 255 = 306: the low byte
  for (const Case& c : cases) {
    player->pos = Vec4{40, c.height, 40, 0};
    send(g(), cam, kTrackDraw);
    EXPECT_EQ(*g_TrackRecGridTexels[0] >> 24, c.alpha) << c.height;
    EXPECT_EQ(*g_TrackRecGridTexels[0] & 0xFFFFFF, 0x7F7F7Fu);
  }
  // The camera follows the player's proxy at its offset.
  m.plant(k_TrackCamOffset, 5.0f);
  send(g(), cam, MSG_POST_UPDATE);
  EXPECT_EQ(cam->pos.x, 45.0f);
  EXPECT_EQ(cam->rot.z, 40.0f);
  // The grid's words: vertex type, base and address of the grid, 128 line strips of 64.
  const u32 list_end = ge_current_list()->writePtr;
  u32 lines = 0;
  for (u32 a = before; a < list_end; a += 4) lines += m.peek<u32>(a) == 0x04020040 ? 1 : 0;
  EXPECT_EQ(lines, 128u * 5);
  // Through the software GE, seen from above, the grid's lines show grey.
  player->pos = Vec4{0, 0, 0, 0};
  cam->pos = Vec4{};
  from_above([&] { send(g(), cam, kTrackDraw); });
  u32 grey = 0;
  for (s32 x = 0; x < 480; ++x) grey += px(x, 136) != 0 ? 1 : 0;
  EXPECT_GT(grey, 0u);
  send(g(), cam, MSG_DESTROY);
  EXPECT_EQ(*g_ActiveCamera, ObjectP());
}

TEST_F(TrackPlayback, AOneFrameRecordLoopsAndTheProxiesRestart) {
  // Record one frame of two units (one marked) and the player's absent aircraft.
  std::vector<ObjectP> units;
  for (s16 slot : {s16{5}, s16{6}}) {
    const ObjectP u(kTrackUnits + 0x200 * static_cast<u32>(units.size()));
    std::memset(u.host(), 0, sizeof(GameObject));
    u->state = 1, u->list = 1, u->subtype = 3, u->flags = 0x8000000;
    u->frame_flags = slot == 6 ? 0x1002 : 0x2;
    u->entity_slot = slot;
    u->pos = Vec4{static_cast<f32>(slot), 0, 0, 0};
    units.push_back(u);
  }
  m.fake(Obj_GetRunMode);
  m.fake(Obj_First, [&](Game, ObjMgrP) { return units[0]; });
  m.fake(Obj_Next, [&](Game, ObjMgrP, ObjectP o) { return o == units[0] ? units[1] : ObjectP(); });
  m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
  m.fake(Obj_FromHandle, [](Game, ObjMgrP, u32 h) { return ObjectP(h); });
  const ObjectP player(kTrackUnits + 0x400);
  std::memset(player.host(), 0, sizeof(GameObject));
  *g_PlayerTransform = player;
  TrackRec_SetFlag7384(g(), g_TrackRec.ptr());
  for (s32 i = 0; i < 6; ++i) TrackRec_RecordTick(g(), g_TrackRec.addr);
  ASSERT_EQ(g_TrackRec->frames, 1);

  TrackRec_SpawnProxies(g(), ObjectP(), 0, 0);
  // Unit 5 a trail, unit 6 (marked) a marker, the player (always in use) a trail, the camera.
  std::vector<s32> spawned;
  for (const auto& c : spawns->calls) spawned.push_back(std::get<0>(c));
  EXPECT_EQ(spawned, (std::vector<s32>{kTrackTrailClass, kTrackMarkerClass, kTrackTrailClass, kTrackCameraClass}));
  EXPECT_EQ(*g_TrackRecProxyCount, 4);
  EXPECT_EQ(*g_TrackRecProxyMode, 1u);
  // The first update reads nothing, the second the only frame: the end, the restart to every
  // proxy and the rewind.
  EXPECT_EQ(TrackRec_UpdateProxies(g()), 1);
  EXPECT_EQ(sends->count(), 0u);
  EXPECT_EQ(TrackRec_UpdateProxies(g()), 0);
  EXPECT_EQ(sends->count(), 4u);
  for (const auto& c : sends->calls) EXPECT_EQ(std::get<2>(c), kTrackProxyRestart);
  EXPECT_EQ(g_TrackRec->play_frame, 0);
  EXPECT_EQ(g_TrackRec->drop, g_TrackRec->oldest);
  EXPECT_EQ(g_TrackRec->last[5].x, 0);  // the state before the oldest frame
  // A restart drops a trail's points.
  const ObjectP trail(kTrackProxyObjects);
  Ptr<TrackTrailWork>(trail.at(&GameObject::work).begin().addr())->points = 5;
  send(g(), trail, kTrackProxyRestart);
  EXPECT_EQ(Ptr<TrackTrailWork>(trail.at(&GameObject::work).begin().addr())->points, 0);
  // Destroying sets every proxy dying and stops the step.
  TrackRec_DestroyProxies(g());
  EXPECT_EQ(dying->count(), 4u);
  EXPECT_EQ(TrackRec_UpdateProxies(g()), 0);
}

TEST_F(TrackPlayback, The48thTrailProxyRemovesItself) {
  std::vector<ObjectP> trails;
  for (u32 i = 0; i < 48; ++i) trails.push_back(proxy(kTrackTrailClass, i));
  EXPECT_EQ(dying->count(), 1u);
  EXPECT_EQ(std::get<0>((*dying)[0]), trails[47]);
  EXPECT_EQ(Ptr<TrackTrailWork>(trails[46].at(&GameObject::work).begin().addr())->block,
            g_TrackRec->trail_pool + kTrackTrailBlockBytes);
  for (const ObjectP o : trails) send(g(), o, MSG_DESTROY);
  EXPECT_EQ(g_TrackRec->trail_top, g_TrackRec->trail_pool + kTrackTrailPoolTop);
}

// A trail proxy that finds no trail block ends itself at its creation: it is not listed, so
// that the restarts and the proxies' end never reach the object that later takes its place.
TEST_F(TrackPlayback, AProxyThatEndsAtItsCreationIsNotListed) {
  std::vector<ObjectP> ended;
  m.fake(Obj_SetState, [&ended](Game, ObjectP o, u8 s) {
    o->state = static_cast<s8>(s);
    ended.push_back(o);
  });
  for (u32 id = 0; id < 48; ++id) g_TrackRec->status[id] = 0x80;  // 48 trails: the last finds no block
  TrackRec_SpawnProxies(g(), ObjectP(), 0, 0);
  ASSERT_EQ(ended.size(), 1u);
  const ObjectP gone = ended[0];
  EXPECT_EQ(*g_TrackRecProxyCount, 48);  // 47 trails and the camera
  // The pool hands the ended proxy's object to another object.
  gone->state = 1;
  ended.clear();
  TrackRec_DestroyProxies(g());
  EXPECT_EQ(ended.size(), 48u);
  EXPECT_EQ(gone->state, 1);
}

TEST(TrackPlaybackRegistration, FunctionsDataAndClassWords) {
  GameMachine m;
  expect_functions_at(
      {FUNCTION_AT(TrackRec_Rewind), FUNCTION_AT(TrackRec_StepFrames), FUNCTION_AT(TrackRec_ReadFrame),
       FUNCTION_AT(TrackRec_StateEntry), FUNCTION_AT(TrackRec_StatusTable), FUNCTION_AT(TrackRec_CompareStates),
       FUNCTION_AT(TrackRec_SpawnProxies), FUNCTION_AT(TrackRec_UpdateProxies), FUNCTION_AT(TrackRec_DestroyProxies),
       FUNCTION_AT(TrackRec_SetProxyMode), FUNCTION_AT(TrackRec_ProxySlot), FUNCTION_AT(TrackRec_ClearProxyTable),
       FUNCTION_AT(TrackRec_TakeTrailBlock), FUNCTION_AT(TrackRec_ReturnTrailBlock), FUNCTION_AT(TrackRec_GridVertices),
       FUNCTION_AT(TrackRec_BuildGridVertices), FUNCTION_AT(TrackRecProxy_Handler), FUNCTION_AT(TrackRecProxy_HandlerB),
       FUNCTION_AT(TrackRecProxy_HandlerC)});
  expect_data_at({{0x08a8b408, "g_TrackRecProxies", 1032},
                  {0x08a8b810, "g_TrackRecProxyCount", 2},
                  {0x08a8b814, "g_TrackRecSpawnArgs", 12},
                  {0x08a8b870, "g_TrackRecPlayerProxy", 4},
                  {0x08a53910, "g_TrackRecProxyMode", 4},
                  {0x08a53930, "g_TrackRecGridTexels", 16},
                  {0x08a42e48, "g_TrackTrailJumpTable", 136},
                  {0x08a42edc, "g_TrackMarkerJumpTable", 136},
                  {0x08a42f90, "g_TrackCameraJumpTable", 52}});
}

}  // namespace
