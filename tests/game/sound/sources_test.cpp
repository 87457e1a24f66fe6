// Positional sound sources with the camera, fader, configuration, mission and
// replay faked, objects planted in guest memory behind a faked object walk, and
// the sound requests faked so that every start, move and stop shows with its
// handle.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/view/view.h"
#include "game/mission/mission.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"
#include "game/hangar/viewfx/viewfx.h"
#include "game/replay/replay_save.h"
#include "game/replay/replay_playback.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// The 0x200 stride is also how the fakes turn an address back into an index, so a planted object
// must be reached through object(i).
constexpr u32 kObjects = 0x08300000;  // object i at kObjects + 0x200 * i
constexpr u32 kCamera = 0x082ff000;
// Three different banks let a test tell from a recorded play alone whether it was a continuous
// sound, its second layer or a pass-by.
constexpr s16 kLoopBank = 10, kLayerBank = 11, kPassBank = 12;

// One faked Snd_PlaySe3D call, with the handle it was answered, so a later stop can be matched to
// the sound it ends.
struct SourcePlay {
  s16 bank, entry;
  s32 handle;
};

// Drives SndSrc_Update over a world held in guest memory. Tests plant and move objects or change
// the members below, run a frame, then read what the fakes logged and what the records hold. The
// logs grow until they are taken, so a test empties them before the step it wants to judge.
class SoundSources : public GameTest {
 protected:
  SoundSources() {
    // Zeroing the manager also zeroes the handles in its records, which is why the Snd_StopSe fake
    // has to leave handle 0 out of its log.
    guest_fill(g_SndSrcManager.ptr(), 0, sizeof(SndSrcManager));
    *g_SndSrcMode = 0;
    *g_SndSrcViewMode = 0;
    *g_ft_delta_60HzTicks = 1.0f;
    g_ViewState.ptr()->eye = Vec4{};
    // The target lies 2 ahead, not 1, so the listener test's forward->z of 1 shows that the
    // direction is passed on at unit length.
    g_ViewState.ptr()->target = Vec4{0, 0, 2, 0};
    g_ViewState.ptr()->up = Vec4{0, 1, 0, 0};
    guest_fill(ObjectP(kCamera), 0, sizeof(GameObject));

    // Scales, divisors and the frame delta are 1, so distances and speeds in the tests read as
    // plain units and units per frame.
    m.plant(k_SndSrcFarInit, 1.0e9f);
    m.plant(k_SndSrcDistanceDivisor, 1.0f);
    m.plant(k_SndSrcDistanceLimit, 10000.0f);
    m.plant(k_SndSrcVelocityScale, 1.0f);
    // A step of 1 per frame, as fly() makes, is above this speed; a frame without a move is below
    // it and makes a type 0 aircraft idle.
    m.plant(k_SndSrcIdleSpeed, 0.5f);
    m.plant(k_SndSrcPlayDistance, 5000.0f);
    m.plant(k_SndSrcPassNearFactor, 1.0f);
    m.plant(k_SndSrcPassMinMove, 0.1f);
    m.plant(k_SndSrcPassMinPrevious, 0.0f);
    m.plant(k_SndSrcPassPlayDistance, 5000.0f);
    m.plant(k_SndSrcFrontAngle, 1.0f);
    m.plant(k_SndSrcBehindAngle, 2.0f);
    m.plant(k_SndSrcNearRadius, kNearRadius);
    m.plant(k_SndSrcNoseForward, 1.0f);
    // This datum is a double, as its size of 8 in the address table of the registration test
    // shows, hence the literal without a suffix.
    m.plant(k_SndSrcNoseMinDistance, 0.001);
    m.plant(k_SndSrcCosLow, -1.0f);
    for (s32 t = 0; t < kSndSrcTypes; ++t) {
      const SndSrcParamRowP row = g_SndSrcParams[t];
      guest_fill(row, 0, sizeof(SndSrcParamRow));
      row->bank = kLoopBank;
      // The entry equals the type, so a play's entry names the aircraft type that started it. The
      // second layer's entry below follows the same rule.
      row->entry = static_cast<s16>(t);
      row->layer_bank = kLayerBank;
      row->layer_entry = static_cast<s16>(t);
      row->pass_offset = -1;
      row->pass_radius = kPassRadius;
      for (s32 v = 0; v < 3; ++v) {
        SndSrcPassVariantP pv = row.at(&SndSrcParamRow::variants).begin() + v;
        pv->bank = kPassBank;
        // The entry encodes both choices: the tens digit is the variant and the units digit the
        // grade, so variant 1 at grade 2 plays entry 12.
        for (s32 k = 0; k < 3; ++k) pv->entries[k] = static_cast<s16>(10 * v + k);
        // The thresholds are closing speeds per frame. Closing at 3 is below the first and plays
        // nothing; closing at 130 is above the last and gives grade 2.
        pv->thresholds[0] = 5.0f;
        pv->thresholds[1] = 20.0f;
        pv->thresholds[2] = 40.0f;
      }
    }

    // The fakes capture this and read the members at call time, so assigning flight, view or fader
    // takes effect in the next frame without faking again.
    m.fake(Config_GetFlag336, [this](Game, ConfigP) { return static_cast<s8>(flight); });
    m.fake(Config_GetByte322, [this](Game, ConfigP) { return static_cast<s8>(view); });
    m.fake(Replay_IsPlaying, [this](Game) { return static_cast<s32>(replay); });
    // Shares its member with Config_GetByte322, so a test that sets view changes it for flight and
    // for replay alike.
    m.fake(ReplayCam_GetMode, [this](Game) { return view; });
    m.fake(ReplaySave_DialogActive, [this](Game) { return static_cast<s32>(dialog); });
    m.fake(Fade_GetFlags, [this](Game, FadeP) { return fader; });
    m.fake(Camera_GetActive, [this](Game) { return has_camera ? ObjectP(kCamera) : ObjectP{}; });
    m.fake(Mission_GetElapsedFrames, [](Game) { return 100; });
    m.fake(Obj_GetRunMode, [this](Game) { return run_mode; });
    // First and Next walk the live objects in index order and skip dead slots. The null object
    // from next_live ends the walk.
    m.fake(Obj_First, [this](Game, ObjMgrP) { return next_live(0); });
    m.fake(Obj_Next, [this](Game, ObjMgrP, ObjectP o) { return next_live((o.addr() - kObjects) / 0x200 + 1); });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return handle_of((o.addr() - kObjects) / 0x200); });
    // Resolves a handle only while its object is live. A cleared record's 0 or a -1 fails the
    // check of the upper bits and gives null, as does the handle of an object whose live flag was
    // dropped.
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) {
      const u32 i = h & 0xFFF;
      return (h & ~0xFFFu) == 0x5000 && i < live.size() && live[i] ? object(i) : ObjectP{};
    });

    listener = &m.fake(Snd_SetListener);
    // Sounds from here and from Sfx_Trigger draw on the same counter, so no two started sounds
    // share a handle and a stop is unambiguous.
    m.fake(Snd_PlaySe3D, [this](Game, SndManagerP, s16 bank, s16 entry, SndVecP, SndVecP, SndVecP, s32) {
      plays.push_back({bank, entry, next_handle});
      playing.insert(next_handle);
      return next_handle++;
    });
    m.fake(Sfx_Trigger, [this](Game, SndManagerP, u32 id, Ptr<const Vec4>, u32, u32) {
      triggers.push_back(id);
      playing.insert(next_handle);
      return next_handle++;
    });
    // Erasing a handle that is not in the set does nothing, so stopping a sound that has already
    // ended is harmless here but still shows in stops.
    m.fake(Snd_StopSe, [this](Game, SndManagerP, s32 h) {
      if (h != 0) stops.push_back(h);  // 0: a handle never started (a record's zero start)
      playing.erase(h);
      return -1;
    });
    // A sound plays until it is stopped or a test erases its handle from the set, which is how the
    // tests let one run out.
    m.fake(Snd_IsSePlaying, [this](Game, SndManagerP, s32 h) { return static_cast<s32>(playing.count(h)); });
    moves = &m.fake(Snd_SetSePosition);
  }

  static constexpr f32 kPassRadius = 100.0f, kNearRadius = 50.0f;
  // Object 3 becomes 0x5003. The index must stay below 0x1000, because Obj_FromHandle takes it
  // from the low 12 bits.
  static u32 handle_of(u32 i) { return 0x5000 | i; }
  ObjectP object(u32 i) { return ObjectP(kObjects + 0x200 * i); }
  ObjectP next_live(u32 from) {
    for (u32 i = from; i < live.size(); ++i)
      if (live[i]) return object(i);
    return ObjectP{};
  }
  // Plants object i of a sound-source kind at (0, 0, z).
  ObjectP plant(u32 i, u8 kind, f32 z) {
    // Slots skipped over by a higher index are filled as dead, so objects may be planted in any
    // order and with gaps.
    if (live.size() <= i) live.resize(i + 1, false);
    live[i] = true;
    const ObjectP o = object(i);
    // The clear gives the object a zero orientation, which means a nose along +z. Planting again
    // on a used index therefore starts a fresh object under the same handle.
    guest_fill(o, 0, sizeof(GameObject));
    // For aircraft the type is the kind less one: kind 1 is type 0 and kind 9 is type 8.
    o->model_byte135 = kind;
    o->pos = Vec4{0, 0, z, 0};
    return o;
  }
  // Changes the position in guest memory only. The sources see it, and get a speed from it, in the
  // next frame.
  void move(u32 i, f32 z) { object(i)->pos = Vec4{0, 0, z, 0}; }
  void frame() { SndSrc_Update(g()); }
  // Moves every planted object 1 away from the camera, then runs a frame: a
  // bound aircraft that does not move is idle.
  void fly() {
    for (u32 i = 0; i < live.size(); ++i)
      if (live[i]) object(i)->pos.z += 1.0f;
    frame();
  }
  // The resetting frame, the frame that binds the objects (standing, so idle),
  // one in flight.
  void start_flight() {
    frame();
    // A failed ASSERT here leaves only this helper; the calling test still goes on.
    ASSERT_EQ(*g_SndSrcMode, kSndSrcFlight);
    frame();
    fly();
  }
  // Returns the log and leaves it empty, so the next take covers just the frames run in between.
  std::vector<SourcePlay> take_plays() { return std::exchange(plays, {}); }
  std::vector<s32> take_stops() { return std::exchange(stops, {}); }
  // Keeps the order of the plays. To look at two banks of the same frames, store the taken plays
  // first or read the member, since a second take would be empty.
  std::vector<s16> loop_entries(const std::vector<SourcePlay>& p, s16 bank) {
    std::vector<s16> e;
    for (const SourcePlay& x : p)
      if (x.bank == bank) e.push_back(x.entry);
    return e;
  }
  // These return pointers into guest memory, so fields read through them are current. A handle
  // needed after the record changes has to be copied beforehand.
  SndSrcRecordP aircraft(s32 i) { return g_SndSrcManager.ptr().at(&SndSrcManager::aircraft).begin() + i; }
  SndSrcRecordP near_record(s32 i) { return g_SndSrcManager.ptr().at(&SndSrcManager::near).begin() + i; }
  SndSrcMixP mix(s32 i) { return g_SndSrcManager.ptr().at(&SndSrcManager::mix).begin() + i; }
  Game g() { return m.game(); }

  // The defaults are a state in which the sources run: in flight, no dialog, a camera present and
  // the fader at 2.
  bool flight = true, replay = false, dialog = false, has_camera = true;
  s32 view = 0, fader = 2, run_mode = 0;
  std::vector<bool> live;
  std::vector<SourcePlay> plays;
  std::vector<u32> triggers;
  std::vector<s32> stops;
  std::set<s32> playing;
  // Starts away from 0 and -1, the two values that stand for no sound in the records.
  s32 next_handle = 0x40000100;
  FakeCalls<SndManagerP, SndVecP, SndVecP, SndVecP, SndVecP>* listener = nullptr;
  FakeCalls<SndManagerP, s32, SndVecP, SndVecP, SndVecP>* moves = nullptr;
};

// ---- activity ----

TEST_F(SoundSources, RunOnlyWhileFlightOrReplayIsShownAndSetTheListenerFromTheCamera) {
  plant(0, 1, 300);
  struct Case {
    bool flight, replay, dialog, camera;
    s32 fader;
  };
  // Each case breaks one condition of an otherwise running state: no flight or replay, a dialog
  // open, no camera, the fader not at 2.
  for (const Case& c : {Case{false, false, false, true, 2}, Case{true, false, true, true, 2},
                        Case{true, false, false, false, 2}, Case{true, false, false, true, 3}}) {
    flight = c.flight;
    replay = c.replay;
    dialog = c.dialog;
    has_camera = c.camera;
    fader = c.fader;
    frame();
    // The count adds up over the cases, so it must still be zero after the last one.
    EXPECT_EQ(listener->count(), 0u);
    EXPECT_EQ(*g_SndSrcMode, kSndSrcOff);
  }
  flight = true;
  dialog = false;
  has_camera = true;
  fader = 2;
  ObjectP(kCamera)->pos = Vec4{1, 2, 3, 0};
  frame();
  ASSERT_EQ(listener->count(), 1u);
  const auto& [mgr, at, still, forward, up] = (*listener)[0];
  // The listener is given the address of the camera's own position, not that of a copy. The up
  // vector further down is likewise the view state's own.
  EXPECT_EQ(at.addr(), kCamera + 32);
  EXPECT_EQ(still->x + still->y + still->z + still->w, 0.0f);
  EXPECT_FLOAT_EQ(forward->z, 1.0f);
  EXPECT_EQ(up.addr(), g_ViewState.addr + 32);
  EXPECT_TRUE(plays.empty()) << "the first frame only resets";
  frame();
  fly();
  // Reads the log without taking it, so the next line can still find the layer's play from the
  // same frames.
  EXPECT_EQ(loop_entries(plays, kLoopBank), (std::vector<s16>{0}));
  EXPECT_EQ(loop_entries(take_plays(), kLayerBank), (std::vector<s16>{0}));

  // Fading out stops everything and forgets the mode.
  fader = 0;
  frame();
  EXPECT_TRUE(playing.empty()) << "the continuous sound and its second layer";
  EXPECT_EQ(*g_SndSrcMode, kSndSrcOff);
  // The masked handle is 0, so this expects the record's object to be cleared.
  EXPECT_EQ(aircraft(0)->object, handle_of(0) & 0xFFF);
}

TEST_F(SoundSources, ASwitchBetweenFlightAndReplayStopsEverythingAndTheNextFrameResets) {
  plant(0, 1, 300);
  start_flight();
  ASSERT_EQ(plays.size(), 2u);
  take_plays();
  // Flight stays true as well: with both set the sources end up in replay mode, as the mode two
  // frames on shows.
  replay = true;
  frame();
  EXPECT_EQ(*g_SndSrcMode, kSndSrcOff);
  EXPECT_FALSE(take_stops().empty());
  EXPECT_TRUE(playing.empty());
  frame();
  EXPECT_EQ(*g_SndSrcMode, kSndSrcReplay);
  EXPECT_TRUE(take_plays().empty());
  // The binding and moving frames of start_flight again, written out because that helper expects
  // flight mode.
  frame();
  fly();
  EXPECT_EQ(loop_entries(take_plays(), kLoopBank), (std::vector<s16>{0}));
  flight = true;
  replay = false;
  frame();
  EXPECT_EQ(*g_SndSrcMode, kSndSrcOff);
}

// ---- aircraft ----

TEST_F(SoundSources, AnAircraftThatStopsLosesItsSoundBelowType8AndKeepsItFrom8On) {
  plant(0, 1, 300);  // type 0
  plant(1, 9, 400);  // type 8
  start_flight();
  // Type 8 is not idle even while it stands: it starts as it is bound.
  EXPECT_EQ(loop_entries(take_plays(), kLoopBank), (std::vector<s16>{8, 0}));
  // The handles are copied now, because the record of the aircraft that stops is set to -1.
  const s32 type0 = aircraft(0)->loop_handle, type8 = aircraft(1)->loop_handle;
  fly();
  take_stops();
  frame();  // both stand still now
  const std::vector<s32> stopped = take_stops();
  // Looks for the one handle instead of comparing the list, so other stops in the frame do not
  // matter.
  EXPECT_NE(std::find(stopped.begin(), stopped.end(), type0), stopped.end());
  EXPECT_EQ(std::find(stopped.begin(), stopped.end(), type8), stopped.end());
  EXPECT_EQ(aircraft(0)->loop_handle, -1);
  EXPECT_EQ(aircraft(0)->bind, kSndSrcIdle);
  EXPECT_EQ(aircraft(1)->loop_handle, type8);
  // Moving again restarts the sound.
  fly();
  EXPECT_EQ(loop_entries(take_plays(), kLoopBank), (std::vector<s16>{0}));
}

TEST_F(SoundSources, AFifthNearerAircraftTakesTheFarthestRecordAndStopsItsSounds) {
  for (u32 i = 0; i < 4; ++i) plant(i, 1, 1000.0f + 100.0f * i);
  start_flight();
  // The record is searched for by object handle, so the test does not depend on which record each
  // aircraft was bound to.
  s32 farthest = -1;
  for (s32 r = 0; r < 4; ++r)
    if (aircraft(r)->object == handle_of(3)) farthest = r;
  ASSERT_NE(farthest, -1);
  const s32 old_loop = aircraft(farthest)->loop_handle;
  take_plays();
  take_stops();
  plant(4, 3, 500);  // type 2
  // This frame only hands the record over. The new aircraft has no previous position to give it a
  // speed yet, so its sound starts in the next flying frame.
  fly();
  EXPECT_EQ(aircraft(farthest)->object, handle_of(4));
  // Exactly one stop is right: the aircraft at about 1300 was not among the two nearest, so it had
  // no second layer to end.
  EXPECT_EQ(take_stops(), (std::vector<s32>{old_loop}));
  EXPECT_EQ(playing.count(old_loop), 0u);
  fly();
  EXPECT_EQ(loop_entries(take_plays(), kLoopBank), (std::vector<s16>{2}));
  for (s32 r = 0; r < 4; ++r) {
    if (r != farthest) { EXPECT_NE(aircraft(r)->object, handle_of(3)); }
  }
}

TEST_F(SoundSources, AViewChangeRestartsEveryContinuousSoundOnce) {
  plant(0, 1, 1000);
  plant(1, 2, 2000);
  start_flight();
  take_plays();
  view = 3;
  fly();
  EXPECT_EQ(loop_entries(take_plays(), kLoopBank), (std::vector<s16>{0, 1}));
  // Cleared so that the count below covers one frame, in which both aircraft must be moved.
  moves->calls.clear();
  fly();
  EXPECT_TRUE(loop_entries(take_plays(), kLoopBank).empty());
  EXPECT_GE(moves->count(), 2u) << "the sounds follow their objects";
}

TEST_F(SoundSources, TheTwoNearestAircraftGetTheSecondLayer) {
  plant(0, 1, 3000);
  plant(1, 2, 1000);
  plant(2, 3, 2000);
  start_flight();
  // By distance the order is object 1, object 2, object 0, and kinds 2 and 3 give entries 1 and 2.
  EXPECT_EQ(loop_entries(take_plays(), kLayerBank), (std::vector<s16>{1, 2}));
  // Object 0 comes nearest: it gets a layer; object 2's layer is no longer
  // moved.
  move(0, 500);
  // The other two move as well, by about 9 units, so that they do not turn idle; their order by
  // distance stays the same.
  move(1, 1010);
  move(2, 2010);
  frame();
  EXPECT_EQ(loop_entries(take_plays(), kLayerBank), (std::vector<s16>{0}));
  for (s32 k = 0; k < 3; ++k) {
    // The mix entries are matched by object, so their order is left open.
    const SndSrcMixP mx = mix(k);
    EXPECT_EQ(mx->layer_started, mx->object == handle_of(2) ? 0 : 1) << k;
  }
}

// ---- pass-by ----

TEST_F(SoundSources, APassByPlaysOnceOnEachEntryAndIsSpentOnASlowCrossing) {
  plant(0, 1, 190);  // type 0: near radius 100
  start_flight();
  take_plays();
  move(0, 60);  // enters fast: closing at 130 a frame, grade 2
  frame();
  std::vector<SourcePlay> p = take_plays();
  EXPECT_EQ(loop_entries(p, kPassBank).size(), 1u);
  EXPECT_EQ(aircraft(0)->pass_state, kSndSrcPlaying);
  const s32 pass = aircraft(0)->sound_handle;
  move(0, 40);
  frame();
  EXPECT_TRUE(loop_entries(take_plays(), kPassBank).empty()) << "once";
  // The sound runs out while the aircraft is still inside the radius. The record then becomes
  // spent, not armed, so it cannot play again before leaving.
  playing.erase(pass);  // the sound ends
  move(0, 30);
  frame();
  EXPECT_EQ(aircraft(0)->pass_state, kSndSrcSpent);

  // Out of the radius and in again: again.
  move(0, 150);
  frame();
  EXPECT_EQ(aircraft(0)->pass_state, kSndSrcArmed);
  // Steps back out to 190 so that the second entry closes at 130 and clears the thresholds like
  // the first.
  move(0, 190);
  frame();
  move(0, 60);
  frame();
  EXPECT_EQ(loop_entries(take_plays(), kPassBank).size(), 1u);

  // A slow crossing (closing at 3 a frame, below T0) only marks it spent.
  playing.clear();
  move(0, 40);
  frame();
  move(0, 150);
  frame();
  // Stops just outside the radius of 100 first. Going straight from 150 to 99 would close at 51,
  // above the last threshold of 40, and would play.
  move(0, 102);
  frame();
  ASSERT_EQ(aircraft(0)->pass_state, kSndSrcArmed);
  take_plays();
  move(0, 99);
  frame();
  EXPECT_TRUE(loop_entries(take_plays(), kPassBank).empty());
  EXPECT_EQ(aircraft(0)->pass_state, kSndSrcSpent);
}

TEST_F(SoundSources, TheNoseAngleIsMeasuredFromTheNoseToTheEye) {
  struct Case {
    Vec4 eye;
    f32 angle;
  };
  // Guest room for the three vectors: element 0 is the eye, 1 the position and 2 the orientation.
  const Ptr<Vec4> v(0x08280000);
  v[1] = Vec4{0, 0, 0, 0};  // position
  v[2] = Vec4{0, 0, 0, 0};  // orientation: nose along +z
  // The last case puts the eye on the aircraft. A distance of 0 is under the planted minimum of
  // 0.001, and the angle is then 0.
  for (const Case& c : {Case{{0, 0, 10, 0}, 0.0f}, Case{{0, 0, -10, 0}, 3.14159265f}, Case{{10, 0, 0, 0}, 1.57079633f},
                        Case{{0, 0, 0, 0}, 0.0f}}) {
    v[0] = c.eye;
    EXPECT_NEAR(SndSrc_NoseAngle(g(), v, Ptr<const Vec4>{}, v + 1, v + 2), c.angle, 1e-5) << c.eye.x << " " << c.eye.z;
  }
}

// ---- near objects ----

TEST_F(SoundSources, ANearObjectPlaysOnceUntilItsObjectEnds) {
  plant(0, kSndSrcKindNear, 200);
  start_flight();
  // 20 is inside the near radius of 50; the 200 it was planted at and the 100 it moves to next are
  // outside.
  move(0, 20);
  frame();
  EXPECT_EQ(triggers, (std::vector<u32>{kSndSrcNearSound}));
  move(0, 100);
  frame();
  // The fake still reports the sound as playing, so the record is spent without waiting for its
  // end.
  EXPECT_EQ(near_record(0)->near_state, kSndSrcSpent);
  move(0, 20);
  frame();
  EXPECT_EQ(triggers.size(), 1u) << "not again after leaving";

  live[0] = false;  // the object ends
  // This frame is needed: the replacement gets the same index and so the same handle. Without a
  // frame in which the handle resolves to null, the record would still look bound and stay spent.
  frame();
  plant(0, kSndSrcKindNear, 200);
  frame();
  move(0, 20);
  frame();
  EXPECT_EQ(triggers.size(), 2u);
}

// The records hold world positions and the view state's eye is the origin of the eye-relative
// drawing: the eye the near objects and the nose angle are measured from is the camera's place.
TEST_F(SoundSources, NearObjectsAndTheNoseAngleAreMeasuredFromTheCamerasPlace) {
  // The view state's eye stays at the origin, so the camera's place and the eye differ by 5000 and
  // a mix-up shows in the results.
  ObjectP(kCamera)->pos = Vec4{0, 0, -5000, 0};
  plant(0, kSndSrcKindNear, -4800);
  plant(1, 1, -4810);  // type 0, nose along +z, coming in along -z: seen from behind
  start_flight();
  take_plays();
  move(0, -4980);
  // Now 60 from the camera and inside the pass radius of 100, after closing by about 130. The
  // camera lies straight behind the nose, at an angle of pi, above the planted behind angle of 2.
  move(1, -4940);
  frame();
  EXPECT_EQ(triggers, (std::vector<u32>{kSndSrcNearSound})) << "20 from the camera, 4980 from the origin";
  // Variant 1 (from behind), grade 2: entry 12; from the origin it would be variant 0.
  EXPECT_EQ(loop_entries(take_plays(), kPassBank), (std::vector<s16>{12}));
}

// ---- zones ----

class SoundZones : public GameTest {
 protected:
  // Sets up one zone object, a camera at the origin and a model resource at kRes, with both effect
  // levels recorded.
  SoundZones() {
    // With these two scales a zone 40 away with a half-extent of 10 has a scaled length of 4.
    m.plant(k_SndZoneUnitScale, 2.0f);
    m.plant(k_SndZoneUnitScale2, 0.5f);
    m.plant(k_SndZoneOne, 1.0f);
    m.plant(k_SndZoneCentreOffset, 0.0f);
    m.plant(k_SndZoneStrengthDivisor, 100.0f);
    m.plant(k_SndZoneLevelBScale, 2.0f);
    m.plant(k_RadiansPerQuarter, 1.5707963267948966);
    guest_fill(ObjectP(kCamera), 0, sizeof(GameObject));
    // zone_object is declared further down, but its initialiser has already run when the
    // constructor's body starts.
    guest_fill(zone_object, 0, sizeof(GameObject));
    m.fake(Camera_GetActive, [](Game) { return ObjectP(kCamera); });
    m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char>) { return kRes; });
    spawns = &m.fake(Obj_SpawnClass);
    m.fake(Obj_SetSubtype);
    m.fake(Obj_SetModelKind);
    level_a = &m.fake(ViewFx_SetLayerLevel);
    level_b = &m.fake(ViewFx_SetParticleLevel0);
  }
  // Writes zone i into the resource, 20 bytes apiece, with y and z of the centre at 0. The zone
  // count in front of the zones is not touched; a test sets it itself.
  void zone(s32 i, s16 x, u8 strength, u8 selector) {
    const SndZoneP z(kRes + 0x6C0 + 20 * i);
    guest_fill(z, 0, sizeof(SndZone));
    z->centre[0] = x;
    for (s32 k = 0; k < 3; ++k) z->half[k] = 10;
    z->strength = strength;
    z->selector = selector;
  }
  // Runs one update and returns the last level given to each effect. Both effects must have been
  // set at least once, since back() on an empty list is undefined.
  std::pair<f32, f32> levels() {
    SndZone_Handler(m.game(), zone_object, MSG_LATE_UPDATE, 0);
    return {std::get<0>(level_a->calls.back()), std::get<0>(level_b->calls.back())};
  }
  static constexpr u32 kRes = 0x08310000;
  const ObjectP zone_object{0x08320000};
  FakeCalls<s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32>* spawns = nullptr;
  FakeCalls<f32>* level_a = nullptr;
  FakeCalls<f32>* level_b = nullptr;
};

TEST_F(SoundZones, CreationFindsTheZonesAndSpawnsTheTwoAmbientObjects) {
  m.poke<s32>(kRes + 0x6BC, 3);
  SndZone_Handler(m.game(), zone_object, MSG_CREATE, 0);
  // The handler keeps its work inside the object, at offset 224: a pointer to the count and one to
  // the first zone.
  const Ptr<SndZoneWork> work(zone_object.addr() + 224);
  EXPECT_EQ(work->count.addr(), kRes + 0x6BC);
  EXPECT_EQ(work->zones.addr(), kRes + 0x6C0);
  ASSERT_EQ(spawns->count(), 2u);
  EXPECT_EQ(std::get<0>((*spawns)[0]), 51);
  EXPECT_EQ(std::get<0>((*spawns)[1]), 52);

  // From here the model has no resource. The count pointer then goes to g_SndZoneNone instead of
  // staying on the old data, and an update sets both levels to 0.
  m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char>) { return 0u; });
  SndZone_Handler(m.game(), zone_object, MSG_CREATE, 0);
  EXPECT_EQ(work->count.addr(), g_SndZoneNone.addr);
  EXPECT_EQ(levels(), std::make_pair(0.0f, 0.0f));
}

TEST_F(SoundZones, LevelsAreStrengthAtTheCentreFallingOffAsOneOverLengthSquared) {
  m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char>) { return kRes; });
  SndZone_Handler(m.game(), zone_object, MSG_CREATE, 0);
  // The count is written after creation and still takes effect, because the work holds its address
  // and not its value.
  m.poke<s32>(kRes + 0x6BC, 3);
  zone(0, 0, 50, 0);  // at the camera: 0.5 to A
  zone(1, 40, 20,
       1);            // 40 away, half-extent 10: len² = 16 + 1 (w), 0.2 / 17 to B
  zone(2, 0, 90, 2);  // selector 2: ignored
  const auto [a, b] = levels();
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_FLOAT_EQ(b, 2.0f * 0.2f / 17.0f);

  zone(2, 0, 200, 0);  // 2.5 more to A: clamped to one
  zone(1, 0, 150, 1);  // 1.5 to B: clamped, then scaled
  // A adds 0.5 from zone 0 and 2.0 from zone 2 before the clamp. B's 1.5 is clamped to 1 and then
  // doubled by the planted scale, so B can exceed one.
  EXPECT_EQ(levels(), std::make_pair(1.0f, 2.0f));
}

// The zone count comes with the model's data: zones past the model's registered block are not
// read, whatever the count says.
TEST_F(SoundZones, OnlyTheZonesInsideTheModelsResourceAreRead) {
  const CdiEntryP entry(kRes - 0x100);
  entry->data = kRes;
  // Room for exactly two zones after the header: 0x6C0 + 40 bytes.
  entry->size = 0x6C0 + 2 * sizeof(SndZone);
  m.fake(CDI_FindIndexByData, [entry](Game, CdiRegistryP, u32 data) { return data == kRes ? entry : CdiEntryP{}; });
  SndZone_Handler(m.game(), zone_object, MSG_CREATE, 0);
  m.poke<s32>(kRes + 0x6BC, 1000);
  zone(0, 0, 30, 0);
  zone(1, 0, 20, 0);
  zone(2, 0, 40, 0);  // the first bytes past the block
  // 0.3 + 0.2 from the two zones inside the block; the third would raise the sum to 0.9.
  EXPECT_FLOAT_EQ(levels().first, 0.5f);
}

// ---- construction and registration ----

TEST(SoundSourcesConstruction, TheGlobalConstructorBuildsEachRecordAndWritesNothing) {
  GameMachine m;
  // The record constructor is faked to return its argument and write nothing, so a changed byte in
  // the manager could only come from the global constructor.
  auto& records = m.fake(SndSrc_RecordCtor, [](Game, SndSrcRecordP r) { return r; });
  // A pattern other than zero, so that clearing the memory would show as well.
  guest_fill(g_SndSrcManager.ptr(), 0xA5, sizeof(SndSrcManager));
  SndSrc_GlobalCtor(m.game());
  ASSERT_EQ(records.count(), 9u);
  // Nine records of 144 bytes follow the first 128: record 0 at offset 128, record 8 at 1280.
  for (s32 i = 0; i < 9; ++i) EXPECT_EQ(std::get<0>(records[i]).addr(), g_SndSrcManager.addr + 128 + 144 * i);
  EXPECT_EQ(m.peek<u32>(g_SndSrcManager.addr + 16), 0xA5A5A5A5u);
  // Neither pair of arguments may construct anything: the count stays at the nine from the call
  // above.
  SndSrc_StaticInit(m.game(), 0, 0xFFFF);
  SndSrc_StaticInit(m.game(), 1, 0);
  EXPECT_EQ(records.count(), 9u);
}

TEST(SoundSourcesRegistration, EveryFunctionAndDatumIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(SndSrc_Update),
      FUNCTION_AT(SndSrc_Reset),
      FUNCTION_AT(SndSrc_StopAll),
      FUNCTION_AT(SndSrc_StopSource),
      FUNCTION_AT(SndSrc_TickEmitters),
      FUNCTION_AT(SndSrc_BindCandidates),
      FUNCTION_AT(SndSrc_UpdateAircraft),
      FUNCTION_AT(SndSrc_PassBySelect),
      FUNCTION_AT(SndSrc_UpdatePassBy),
      FUNCTION_AT(SndSrc_UpdateNearObjects),
      FUNCTION_AT(SndSrc_NoseAngle),
      FUNCTION_AT(Snd_SourceTick),
      FUNCTION_AT(SndZone_Handler),
      FUNCTION_AT(SndSrc_Construct),
      FUNCTION_AT(SndSrc_RecordCtor),
      FUNCTION_AT(SndSrc_StaticInit),
      FUNCTION_AT(SndSrc_GlobalCtor),
  });
  // The third value is a size in bytes; for the parameter table it is 12 rows of 176.
  expect_data_at({
      {0x08a99280, "g_SndZoneNone", 4},
      {0x08a99290, "g_SndSrcCandidatesA", 96},
      {0x08a992f0, "g_SndSrcCandidatesB", 120},
      {0x08a99370, "g_SndSrcManager", 1744},
      {0x08a99a40, "g_SndSrcViewMode", 4},
      {0x08a99a50, "g_SndSrcCandToRec", 32},
      {0x08a99a70, "g_SndSrcRecToCand", 20},
      {0x08a99a84, "g_SndSrcMode", 4},
      {0x08a56c14, "g_SndSrcParams", 12 * 176},
      {0x08a44a08, "k_SndZoneModelName", 0},
      {0x08a44a78, "k_SndSrcNoseMinDistance", 8},
  });
}

}  // namespace
