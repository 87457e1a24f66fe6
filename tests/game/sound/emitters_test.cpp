// The 3D emitter module on the real sound library: positioned plays and their refusals, the
// distance gain, the per-tick pan, volume factor and Doppler pitch, the stop at silence, the
// emitter's arming, and the per-bank parameter tables. The trigonometric approximations are
// faked with the functions they approximate.
#include <cmath>
#include <numbers>

#include "game/sound/3d/emitters.h"
#include "game/sound/3d/listener_math.h"
#include "game/sound/lib/play.h"
#include "tests/game/sound/library_fixture.h"
#include "tests/support/registration.h"

namespace {

// Drives the 3D emitter module with real banks and voices in guest memory and reads the results
// from the voice records, the emitters and recorded calls. A play computes the distance gain,
// starts a voice, writes its number to the caller's reference and arms the emitter with that
// number. A tick then turns each armed emitter that has parameters into volume factor, pan and
// pitch, and disarms it, so a test must move the sound again before the next tick. The listener,
// the vectors and the references sit at fixed scratch addresses shared by the helpers, so a later
// helper call overwrites what an earlier one stored.
constexpr f32 kPi = std::numbers::pi_v<f32>;
constexpr u32 kRef = kSndScratch + 0x100, kRef2 = kSndScratch + 0x140;
// A vector is 12 bytes long, so these, 16 bytes apart, don't overlap. The listener's four vectors
// take 48 bytes from 0x300, which ends below the slot variable at 0x400.
constexpr u32 kPos = kSndScratch + 0x200, kVel = kSndScratch + 0x210, kThird = kSndScratch + 0x220;
constexpr u32 kListener = kSndScratch + 0x300;  // position, velocity, front, up: 12 bytes apart
constexpr u16 k3DBank = 40, kPlainBank = 41;
// Values chosen for easy arithmetic: an angle of pi/2 gives pan 157 at 0.01 per step, and a speed
// of 32 changes the pitch by 32 / 320 = 0.1.
constexpr f32 kThreshold = 0.05f, kPerPan = 0.01f, kMaxPitch = 2.0f, kKb = 320.0f;

// Gives each test a running module, a 3D bank in slot 0, a plain bank in slot 1 and a listener at
// the origin that faces -z. The constants are planted with known values, so expected results can
// be worked out by hand.
class Emitters : public LibraryTest {
 protected:
  Emitters() {
    m.plant(k_Snd3DViewW, 1.0f);
    m.plant(k_Snd3DPointW, 1.0f);
    // The exact functions stand in for the approximations, so pans and angles can be compared with
    // values from the standard library.
    m.fake(Snd3D_Atan, [](Game, f32 x) { return std::atan(x); });
    m.fake(Snd3D_Acos, [](Game, f32 x) { return std::acos(x); });
    m.fake(Snd3D_Cos, [](Game, f32 x) { return std::cos(x); });
    m.plant(k_Snd3DGainFull, 1.0f);
    m.plant(k_Snd3DUpdateFull, 1.0f);
    m.plant(k_Snd3DAngleBehindRight, kPi);
    m.plant(k_Snd3DAngleBehindLeft, -kPi);
    m.plant(k_Snd3DAngleLeft, -kPi / 2);
    m.plant(k_Snd3DAnglePerPan, kPerPan);
    // -1 is the lowest cosine there is, so this bound holds nothing back until a test raises it.
    m.plant(k_Snd3DCosLow, -1.0f);
    m.plant(k_Snd3DMsPerUnit, 1000.0f);
    m.plant(k_Snd3DDopplerKa, 1.0f);
    m.plant(k_Snd3DDopplerKb, kKb);
    m.plant(k_Snd3DMaxVolume, 1.0f);
    m.plant(k_Snd3DSilence, 0.0f);
    // The range covers 12 consecutive words, and four of them are volumes, not thresholds. The
    // volumes must therefore be planted after this loop, or they would all read 0.05.
    for (u32 a = k_Snd3DThresholdByNumberPlain.addr; a <= k_Snd3DThresholdBySlotInGroupParams.addr; a += 4)
      m.poke<f32>(a, kThreshold);
    m.plant(k_Snd3DVolumeByNumberPlain, 0.9f);
    m.plant(k_Snd3DVolumeBySlot, 0.8f);
    m.plant(k_Snd3DVolumeByNumberInGroup, 0.7f);
    m.plant(k_Snd3DVolumeBySlotInGroup, 0.6f);
    // Written before Snd3D_Init, because the module is expected to hold these settings once it has
    // started.
    g_SndCfg3D->values[0] = 5.0f;
    g_SndCfg3D->values[2] = 1.0f;  // Doppler scale
    g_SndCfg3D->values[3] = kMaxPitch;
    EXPECT_EQ(Snd3D_Init(g()), 0);

    // Slot 0: a 3D bank of three entries (near 10, hold 50, far 100; entry 2 far at 20);
    // slot 1: a plain bank. Sample data that plays on.
    const SndBankHeaderP h = bank(kBankTables, k3DBank, 3, 3 * 64, 'p', static_cast<char>(kSndBank3DMark));
    // The parameter table follows the entries directly: 16 + 3 × 80 = 256 bytes after the header.
    // Each record takes 24 bytes.
    const Ptr<Snd3DEntryParams> params(h.addr() + 16 + 80 * 3);
    for (s32 e = 0; e < 3; ++e) {
      (params + e)->near_distance = 10.0f;
      (params + e)->hold_distance = 50.0f;
      (params + e)->far_distance = e == 2 ? 20.0f : 100.0f;
    }
    // Slot 0 is the expected answer, so the variable starts with another value to prove that the
    // load writes it.
    slot_var()[0] = 0xEEEE;
    EXPECT_EQ(Snd3D_LoadBank(g(), h, kBankData, slot_var()), 0);
    EXPECT_EQ(slot_var()[0], 0);
    // Registered with the library alone, so the module has no parameter table for slot 1.
    EXPECT_EQ(add(bank(kBankTables + 0x1000, kPlainBank, 2, 2 * 64), kBankData + 0x1000), 1);
    for (u32 i = 0; i < 0x2000; i += 16) m.poke<u8>(kBankData + i + 1, 7);

    listener({0, 0, 0}, {0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    vec(kVel, {0, 0, 0});
    vec(kThird, {7, 8, 9});
  }

  Ptr<u16> slot_var() { return Ptr<u16>(kSndScratch + 0x400); }
  // Reads the global pointer anew on each call, so it answers null once the module is shut down.
  Snd3DModuleP module() { return *g_Snd3DModule; }
  // The voice number is the index of the emitter. Nothing is checked here, so v must lie in 0 to
  // kSnd3DEmitters - 1.
  Snd3DEmitterP emitter(s32 v) { return module().at(&Snd3DModule::emitters).begin() + v; }
  SndVoiceRefP ref(u32 addr = kRef) { return SndVoiceRefP(addr); }
  Snd3DVectorP at(u32 addr) { return Snd3DVectorP(addr); }

  void vec(u32 addr, Snd3DVector v) { *at(addr) = v; }
  // Lays the four vectors out one after another and hands them over in the order position,
  // velocity, front, up. It changes the listener only; no emitter is updated before the next tick.
  void listener(Snd3DVector p, Snd3DVector v, Snd3DVector front, Snd3DVector up) {
    vec(kListener, p), vec(kListener + 12, v), vec(kListener + 24, front), vec(kListener + 36, up);
    EXPECT_EQ(Snd3D_SetListener(g(), at(kListener), at(kListener + 12), at(kListener + 24), at(kListener + 36)), 0);
  }

  // Plays entry `entry` of the 3D bank at p by number, answering the voice.
  s32 play_at(Snd3DVector p, u16 entry = 0, u32 r = kRef) {
    vec(kPos, p);
    const s32 result = Snd3D_PlayByNumber(g(), SndBank<u16>(k3DBank), SndEntry<u16>(entry), SndPan<s16>(0),
                                          SndPitch<s16>(0), at(kPos), at(kVel), at(kThird), ref(r), 1.0f);
    EXPECT_EQ(result, 0);
    return ref(r)->voice;
  }
  // Re-arms the sound of reference r at p moving with velocity v.
  void move(Snd3DVector p, Snd3DVector v, u32 r = kRef) {
    vec(kPos, p), vec(kVel, v);
    EXPECT_EQ(Snd3D_SetEmitterPosition(g(), at(kPos), at(kVel), at(kThird), ref(r)), 0);
  }
};

TEST_F(Emitters, DistanceGainFallsToTheHoldDistanceAndHoldsUntilFar) {
  // With near 10, hold 50 and far 100, distance 30 gives 1 - 20/90 = 0.778, while 70 and 99 both
  // keep the value of 50. The far distance itself is already silent, and a distance that is not a
  // number also gives 0.
  const struct {
    f32 distance, gain;
  } cases[] = {{5, 1}, {30, 1 - 20.0f / 90}, {70, 1 - 40.0f / 90}, {99, 1 - 40.0f / 90}, {100, 0}, {150, 0}, {NAN, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    // Placed along y to show that height counts towards the distance.
    vec(kPos, {0, c.distance, 0});
    EXPECT_FLOAT_EQ(Snd3D_ComputeGain(g(), module(), at(kPos), SndBank<u16>(0), SndEntry<u16>(0)), c.gain);
  }
  // The distance is to the listener, wherever it stands.
  listener({3, 0, 0}, {0, 0, 0}, {0, 0, -1}, {0, 1, 0});
  // 30 units from the listener but about 30.15 from the origin, so a distance taken from the
  // origin would give another gain.
  vec(kPos, {3, 30, 0});
  EXPECT_FLOAT_EQ(Snd3D_ComputeGain(g(), module(), at(kPos), SndBank<u16>(0), SndEntry<u16>(0)), 1 - 20.0f / 90);
}

TEST_F(Emitters, APlayStartsTheVoiceWithItsGainAndArmsItsEmitter) {
  const s32 v = play_at({0, 0, -30}, 1);
  // The range is asserted before the voice number is used as an index below.
  ASSERT_GE(v, 0);
  ASSERT_LT(v, kSnd3DEmitters);
  EXPECT_FLOAT_EQ(rec(v)->volume_factor, 1 - 20.0f / 90);
  const Snd3DEmitterP e = emitter(v);
  EXPECT_EQ(e->active, 1u);
  // The emitter keeps the address of the caller's reference, not a copy of its contents, so the
  // reference has to stay in place while the emitter may use it.
  EXPECT_EQ(e->ref.addr(), kRef);
  // Entry 1's record: 256 bytes to the table plus one record of 24.
  EXPECT_EQ(e->params.addr(), kBankTables + 16 + 80 * 3 + 24);
  EXPECT_EQ(e->position.z, -30.0f);
  EXPECT_EQ(e->third.y, 8.0f);
}

TEST_F(Emitters, PlaysAreRefusedBeforeAnythingStarts) {
  // Stands in for the library's start only to count calls. Each refusal must happen earlier, so
  // the count has to stay 0.
  auto& starts =
      m.fake(SndLib_StartVoice, [](Game, u16, u16, s16, s16, SndVoiceRefP, s32, s32, f32, f32) -> s32 { return 0; });
  // Distance 30 is audible for entries 0 and 1, which end at 100, and too far only for entry 2.
  // The other cases are thus refused for their own reason and not for the distance.
  vec(kPos, {0, 0, -30});
  const auto pos = at(kPos), vel = at(kVel), third = at(kThird);
  // The lambdas capture nothing and so convert to plain function pointers, which lets one table
  // hold plays with different arguments. A free slot and a slot past the table are refused with
  // different codes.
  const struct {
    const char* name;
    s32 (*play)(Game, Snd3DVectorP, Snd3DVectorP, Snd3DVectorP, SndVoiceRefP);
    s32 result;
  } cases[] = {
      {"an unregistered number",
       [](Game g, Snd3DVectorP p, Snd3DVectorP v, Snd3DVectorP t, SndVoiceRefP r) -> s32 {
         return Snd3D_PlayByNumberPlain(g, SndBank<u16>(99), SndEntry<u16>(0), p, v, t, r);
       },
       kSndErrNoBankNumber},
      {"a bank that is not a 3D bank",
       [](Game g, Snd3DVectorP p, Snd3DVectorP v, Snd3DVectorP t, SndVoiceRefP r) -> s32 {
         return Snd3D_PlayBySlot(g, SndBank<u16>(1), SndEntry<u16>(0), p, v, t, r);
       },
       kSnd3DErrRefused},
      {"a free slot",
       [](Game g, Snd3DVectorP p, Snd3DVectorP v, Snd3DVectorP t, SndVoiceRefP r) -> s32 {
         return Snd3D_PlayBySlotInGroup(g, SndBank<u16>(5), SndEntry<u16>(0), 2, p, v, t, r);
       },
       kSnd3DErrRefused},
      {"a slot past the table",
       [](Game g, Snd3DVectorP p, Snd3DVectorP v, Snd3DVectorP t, SndVoiceRefP r) -> s32 {
         return Snd3D_PlayBySlotParams(g, SndBank<u16>(64), SndEntry<u16>(0), SndPan<s16>(0), SndPitch<s16>(0), p, v, t,
                                       r, 1.0f);
       },
       kSndErrBankSlot},
      {"an entry past the bank",
       [](Game g, Snd3DVectorP p, Snd3DVectorP v, Snd3DVectorP t, SndVoiceRefP r) -> s32 {
         return Snd3D_PlayBySlotInGroupParams(g, SndBank<u16>(0), SndEntry<u16>(3), 1, SndPan<s16>(0), SndPitch<s16>(0),
                                              p, v, t, r, 1.0f);
       },
       kSndErrEntry},
      {"too far away (entry 2 ends at 20)",
       [](Game g, Snd3DVectorP p, Snd3DVectorP v, Snd3DVectorP t, SndVoiceRefP r) -> s32 {
         return Snd3D_PlayByNumberInGroupParams(g, SndBank<u16>(k3DBank), SndEntry<u16>(2), 1, SndPan<s16>(0),
                                                SndPitch<s16>(0), p, v, t, r, 1.0f);
       },
       kSnd3DErrInaudible},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each case, so a write by one refused play can't be hidden by the next.
    ref()->voice = 0x1234;
    EXPECT_EQ(c.play(g(), pos, vel, third, ref()), c.result);
    EXPECT_EQ(ref()->voice, 0x1234);  // the reference untouched
  }
  EXPECT_EQ(starts.count(), 0u);
  for (s32 v = 0; v < kSnd3DEmitters; ++v) EXPECT_EQ(emitter(v)->active, 0u);

  // A 3D-marked bank registered without its table (not through the module) is refused too.
  const SndBankHeaderP h = bank(kBankTables + 0x2000, 42, 1, 64, 'p', static_cast<char>(kSndBank3DMark));
  // Goes past Snd3D_LoadBank on purpose: the bank carries the 3D mark, but the module holds no
  // table for slot 2.
  EXPECT_EQ(add(h, kBankData), 2);
  EXPECT_EQ(Snd3D_PlayBySlot(g(), SndBank<u16>(2), SndEntry<u16>(0), pos, vel, third, ref()), kSnd3DErrRefused);
}

TEST_F(Emitters, EachPlayPassesItsVolumeGroupAndParameters) {
  // Writes voice 3 to the reference as a successful start would, because the module takes the
  // emitter's number from there.
  auto& starts = m.fake(SndLib_StartVoice, [](Game, u16, u16, s16, s16, SndVoiceRefP r, s32, s32, f32, f32) -> s32 {
    r->voice = 3;
    return 0;
  });
  // Distance 5 is inside the near distance of all three entries, so the gain passed on is 1 for
  // each play.
  vec(kPos, {0, 0, -5});
  const auto p = at(kPos), v = at(kVel), t = at(kThird);
  const auto r = ref();
  EXPECT_EQ(Snd3D_PlayByNumberPlain(g(), SndBank<u16>(k3DBank), SndEntry<u16>(0), p, v, t, r), 0);
  EXPECT_EQ(Snd3D_PlayByNumber(g(), SndBank<u16>(k3DBank), SndEntry<u16>(1), SndPan<s16>(4), SndPitch<s16>(-5), p, v, t,
                               r, 0.5f),
            0);
  EXPECT_EQ(Snd3D_PlayBySlot(g(), SndBank<u16>(0), SndEntry<u16>(2), p, v, t, r), 0);
  EXPECT_EQ(Snd3D_PlayBySlotParams(g(), SndBank<u16>(0), SndEntry<u16>(0), SndPan<s16>(6), SndPitch<s16>(7), p, v, t, r,
                                   0.4f),
            0);
  EXPECT_EQ(Snd3D_PlayByNumberInGroup(g(), SndBank<u16>(k3DBank), SndEntry<u16>(0), 9, p, v, t, r), 0);
  EXPECT_EQ(Snd3D_PlayByNumberInGroupParams(g(), SndBank<u16>(k3DBank), SndEntry<u16>(0), 8, SndPan<s16>(1),
                                            SndPitch<s16>(2), p, v, t, r, 0.3f),
            0);
  EXPECT_EQ(Snd3D_PlayBySlotInGroup(g(), SndBank<u16>(0), SndEntry<u16>(0), 7, p, v, t, r), 0);
  EXPECT_EQ(Snd3D_PlayBySlotInGroupParams(g(), SndBank<u16>(0), SndEntry<u16>(1), 6, SndPan<s16>(3), SndPitch<s16>(4),
                                          p, v, t, r, 0.2f),
            0);
  using Start = std::tuple<u16, u16, s16, s16, s32, s32, f32, f32>;
  // Plays without parameters use pan 0, pitch 0 and their own planted volume of 0.9, 0.8, 0.7 or
  // 0.6; the others pass on the caller's values. Group -1 stands for a play outside any group.
  // Bank number 40 arrives as slot 0, since the module resolves the number first.
  const Start expected[] = {{0, 0, 0, 0, kSndStartNew, -1, 0.9f, 1.0f}, {0, 1, 4, -5, kSndStartNew, -1, 0.5f, 1.0f},
                            {0, 2, 0, 0, kSndStartNew, -1, 0.8f, 1.0f}, {0, 0, 6, 7, kSndStartNew, -1, 0.4f, 1.0f},
                            {0, 0, 0, 0, kSndStartNew, 9, 0.7f, 1.0f},  {0, 0, 1, 2, kSndStartNew, 8, 0.3f, 1.0f},
                            {0, 0, 0, 0, kSndStartNew, 7, 0.6f, 1.0f},  {0, 1, 3, 4, kSndStartNew, 6, 0.2f, 1.0f}};
  // Asserted, because the loop below indexes the recorded calls.
  ASSERT_EQ(starts.count(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const auto& [slot, entry, a, b, rr, mode, group, volume, factor] = starts[i];
    EXPECT_EQ(Start(slot, entry, a, b, mode, group, volume, factor), expected[i]);
    EXPECT_EQ(rr.addr(), kRef);
  }
  // The last play bound entry 1's parameters to the voice the library wrote.
  EXPECT_EQ(emitter(3)->params.addr(), kBankTables + 16 + 80 * 3 + 24);
}

TEST_F(Emitters, TheUpdatePansByTheDirectionSeenByTheListener) {
  const struct {
    const char* name;
    Snd3DVector p;
    f32 angle;
  } cases[] = {
      {"ahead", {0, 0, -20}, 0.0f},
      {"ahead and right", {20, 0, -20}, -std::atan(-1.0f)},
      {"ahead and left", {-20, 0, -20}, -std::atan(1.0f)},
      {"in the plane on the right", {20, 0, 0}, 0.0f},
      {"in the plane on the left", {-20, 0, 0}, -kPi / 2},
      {"behind and right", {20, 0, 20}, kPi - std::atan(1.0f)},
      {"behind and left", {-20, 0, 20}, -kPi - std::atan(-1.0f)},
      {"straight behind", {0, 0, 20}, -kPi},
  };
  // One voice serves all the cases; each move arms it again after the previous tick disarmed it.
  const s32 v = play_at({0, 0, -20});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    move(c.p, {0, 0, 0});
    EXPECT_EQ(Snd3D_Tick(g(), 16), 0);
    // The pan is cut towards zero: ahead and right gives 0.785 / 0.01 = 78.5, so 78, and straight
    // behind gives -314. Rounding to nearest would fail here.
    EXPECT_EQ(rec(v)->param_a, static_cast<s16>(std::trunc(c.angle / kPerPan)));
    const f32 d = std::sqrt(c.p.x * c.p.x + c.p.z * c.p.z);
    // Holds only for distances between near and hold. The cases use 20, which gives 0.889, and
    // 28.28, which gives 0.797.
    EXPECT_FLOAT_EQ(rec(v)->volume_factor, 1 - (d - 10) / 90);
    // One tick uses up the arming.
    EXPECT_EQ(emitter(v)->active, 0u);
  }
  // The listener turned to face +x: a source at +x is now ahead.
  listener({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  move({20, 0, 0}, {0, 0, 0});
  Snd3D_Tick(g(), 16);
  EXPECT_EQ(rec(v)->param_a, 0);
}

TEST_F(Emitters, DopplerPitchFromTheRelativeMotion) {
  // Records the factor in place of applying it, so each tick's result can be read back.
  auto& factors = m.fake(SndLib_VoiceSetPitchFactor, [](Game, s32, f32) {});
  const s32 v = play_at({0, 0, -64});
  // Distances and speeds of powers of two keep the normalised cosine exactly ±1.
  const struct {
    const char* name;
    Snd3DVector velocity, listener_velocity;
    u32 ms;
    f32 factor;
  } cases[] = {
      {"moving away, no time division", {0, 0, -32}, {0, 0, 0}, 0, 1 - 32 / kKb},
      {"moving away over half a second", {0, 0, -32}, {0, 0, 0}, 500, 1 - 64 / kKb},
      {"approaching", {0, 0, 32}, {0, 0, 0}, 0, 1 + 32 / kKb},
      {"listener following at the same speed", {0, 0, -32}, {0, 0, -32}, 0, 1.0f},
      {"clamped to the maximum", {0, 0, 1024}, {0, 0, 0}, 0, kMaxPitch},
      {"clamped to its reciprocal", {0, 0, -1024}, {0, 0, 0}, 0, 1 / kMaxPitch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the move and the tick, because the factor depends on the listener's velocity
    // relative to the source's.
    listener({0, 0, 0}, c.listener_velocity, {0, 0, -1}, {0, 1, 0});
    move({0, 0, -64}, c.velocity);
    const size_t before = factors.count();
    Snd3D_Tick(g(), c.ms);
    // Exactly one new call per tick, checked before the record at index before is read.
    ASSERT_EQ(factors.count(), before + 1);
    EXPECT_EQ(std::get<0>(factors[before]), v);
    EXPECT_FLOAT_EQ(std::get<1>(factors[before]), c.factor);
  }
  // A source at the listener's own position has no direction: the neutral factor.
  listener({0, 0, -64}, {0, 0, 0}, {0, 0, -1}, {0, 1, 0});
  move({0, 0, -64}, {0, 0, -32});
  Snd3D_Tick(g(), 0);
  EXPECT_FLOAT_EQ(std::get<1>(factors[factors.count() - 1]), 1.0f);
}

TEST_F(Emitters, SilenceStopsTheVoiceUnlessTheCosineIsOutOfBounds) {
  // Only records the stop, so the voice and its record stay usable for the second half of the
  // test.
  auto& stops = m.fake(SndLib_StopVoiceRef, [](Game, SndVoiceRefP) -> s32 { return 0; });
  auto& factors = m.fake(SndLib_VoiceSetPitchFactor, [](Game, s32, f32) {});
  const s32 v = play_at({0, 0, -30});
  // 150 lies beyond the far distance, so the gain is 0, which equals the planted silence level and
  // triggers the stop.
  move({0, 0, -150}, {0, 0, 0});
  Snd3D_Tick(g(), 16);
  EXPECT_EQ(rec(v)->volume_factor, 0.0f);
  ASSERT_EQ(stops.count(), 1u);
  // The stop gets the reference that the play was given, not a voice number.
  EXPECT_EQ(std::get<0>(stops[0]).addr(), kRef);

  // Moving across the line of sight with the cosine's lower bound at 0.5: volume and pan are
  // computed, the pitch, clamp and stop wait.
  m.plant(k_Snd3DCosLow, 0.5f);
  // The source is on the left and moves straight up, at a right angle to the line of sight. The
  // cosine is 0, below the bound of 0.5.
  move({-150, 0, 0}, {0, 32, 0});
  Snd3D_Tick(g(), 16);
  EXPECT_EQ(rec(v)->volume_factor, 0.0f);
  EXPECT_EQ(rec(v)->param_a, static_cast<s16>(std::trunc(-kPi / 2 / kPerPan)));
  EXPECT_EQ(stops.count(), 1u);
  // The single pitch call is the one from the first tick.
  EXPECT_EQ(factors.count(), 1u);
}

TEST_F(Emitters, OnlyArmedEmittersAreUpdatedAndAZeroFrontKeepsThemArmed) {
  auto& factors = m.fake(SndLib_VoiceSetPitchFactor, [](Game, s32, f32) {});
  const s32 v = play_at({0, 0, -30});
  // A zero front vector gives no direction to pan by, so the tick leaves the emitter armed instead
  // of using it up.
  listener({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0});
  Snd3D_Tick(g(), 16);
  EXPECT_EQ(emitter(v)->active, 1u);
  EXPECT_EQ(factors.count(), 0u);

  // With a valid front again, the emitter still armed from the play is updated without another
  // move.
  listener({0, 0, 0}, {0, 0, 0}, {0, 0, -1}, {0, 1, 0});
  Snd3D_Tick(g(), 16);
  EXPECT_EQ(factors.count(), 1u);
  // A marker value that a further update would overwrite with the distance gain.
  rec(v)->volume_factor = 0.25f;
  Snd3D_Tick(g(), 16);  // not re-armed: nothing written
  EXPECT_EQ(factors.count(), 1u);
  EXPECT_EQ(rec(v)->volume_factor, 0.25f);

  // An emitter armed by a move without a play has no parameters and is only disarmed.
  ref(kRef2)->voice = 20;
  move({0, 0, -30}, {0, 0, 0}, kRef2);
  Snd3D_Tick(g(), 16);
  EXPECT_EQ(emitter(20)->active, 0u);
  EXPECT_EQ(factors.count(), 1u);
}

TEST_F(Emitters, MovesAndUpdatesReArmWithTheirReference) {
  auto& pitches = m.fake(SndLib_VoiceSetPitch, [](Game, s32, s16) {});
  const s32 v = play_at({0, 0, -30});
  // The sound's reference copied elsewhere: the update re-arms with the copy.
  *ref(kRef2) = *ref();
  vec(kPos, {1, 2, 3});
  EXPECT_EQ(
      Snd3D_UpdateEmitter(g(), SndPan<s16>(99), SndPitch<s16>(-40), at(kPos), at(kVel), at(kThird), ref(kRef2), 0.5f),
      0);
  EXPECT_EQ(emitter(v)->ref.addr(), kRef2);
  EXPECT_EQ(emitter(v)->position.y, 2.0f);
  // The new pitch and volume go into the reference passed in; the one used for the play keeps its
  // pitch of 0.
  EXPECT_EQ(ref(kRef2)->param_b, -40);
  EXPECT_EQ(ref(kRef2)->volume, 0.5f);
  EXPECT_EQ(ref()->param_b, 0);
  ASSERT_EQ(pitches.count(), 1u);
  EXPECT_EQ(pitches[0], std::make_tuple(v, s16{-40}));

  // Voice numbers outside the emitters (an error code left in a reference) change nothing.
  for (s32 bad : {32, static_cast<s32>(0x80000012)}) {
    ref(kRef2)->voice = bad;
    EXPECT_EQ(
        Snd3D_UpdateEmitter(g(), SndPan<s16>(0), SndPitch<s16>(0), at(kPos), at(kVel), at(kThird), ref(kRef2), 0.5f),
        kSnd3DErrRefused);
    EXPECT_EQ(Snd3D_SetEmitterPosition(g(), at(kPos), at(kVel), at(kThird), ref(kRef2)), kSnd3DErrRefused);
  }
  // Still the one call from the accepted update: the refused ones never reach the voice's pitch.
  EXPECT_EQ(pitches.count(), 1u);
}

TEST_F(Emitters, BankTablesFollowLoadsAndPops) {
  EXPECT_EQ(module()->tables[0].addr(), kBankTables + 16 + 80 * 3);
  // A failed registration (no slot variable) enters no table and answers the library's error.
  const SndBankHeaderP h = bank(kBankTables + 0x2000, 43, 2, 128, 'p', static_cast<char>(kSndBank3DMark));
  // The null slot variable makes the library's registration fail. The module has to pass that
  // error on and must not enter a table for a bank that has no slot.
  EXPECT_EQ(Snd3D_LoadBank(g(), h, kBankData, Ptr<u16>{}), kSndFail);
  for (s32 s = 1; s < kSnd3DBankSlots; ++s) EXPECT_FALSE(module()->tables[s]);
  EXPECT_EQ(Snd3D_LoadBank(g(), h, kBankData, slot_var()), 0);
  // Slot 1 is taken by the plain bank, so the load lands in slot 2 and its table is entered under
  // the same index.
  EXPECT_EQ(slot_var()[0], 2);
  // This bank has two entries, so its table starts 16 + 160 = 176 bytes after the header.
  EXPECT_EQ(module()->tables[2].addr(), h.addr() + 16 + 80 * 2);

  // Pops clear the highest table and unload the library's last bank, with or without a table.
  EXPECT_EQ(Snd3D_PopBank(g()), 0);
  EXPECT_FALSE(module()->tables[2]);
  EXPECT_EQ(SndLib_BankMgrFind(g(), 43), kSndErrNoBankNumber);
  // Now the tops differ: the library unloads slot 1 while the highest table is that of slot 0.
  // Bank 40 stays registered without its table until the next pop.
  EXPECT_EQ(Snd3D_PopBank(g()), 0);  // the plain bank in slot 1; the 3D table of slot 0 goes
  EXPECT_FALSE(module()->tables[0]);
  EXPECT_EQ(SndLib_BankMgrFind(g(), kPlainBank), kSndErrNoBankNumber);
  EXPECT_EQ(Snd3D_PopBank(g()), 0);  // no table left: the library still pops its last bank
  EXPECT_EQ(SndLib_BankMgrFind(g(), k3DBank), kSndErrNoBankNumber);
}

TEST_F(Emitters, LifetimeAndSettings) {
  // Keeps the address taken here, so it must not be used after the shutdown below; module() is
  // asked again instead.
  const Snd3DModuleP mod = module();
  ASSERT_TRUE(mod);
  EXPECT_EQ(mod->param0, 5.0f);
  EXPECT_EQ(mod->doppler_scale, 1.0f);
  EXPECT_EQ(mod->max_pitch, kMaxPitch);
  EXPECT_EQ(Snd3D_SetDopplerScale(g(), 0.5f), 0);
  EXPECT_EQ(mod->doppler_scale, 0.5f);
  // Both setters write the same field, so the last call decides the scale.
  EXPECT_EQ(Snd3D_SetDopplerScaleAlt(g(), 0.25f), 0);
  EXPECT_EQ(mod->doppler_scale, 0.25f);
  EXPECT_EQ(Snd3D_Nop(g()), 0);
  EXPECT_EQ(Snd3D_Shutdown(g()), 0);
  EXPECT_FALSE(module());
  // Shutting down with no module is accepted and answers 0 as well.
  EXPECT_EQ(Snd3D_Shutdown(g()), 0);
}

// Uses a bare machine rather than the fixture, since only the registered addresses matter here and
// no module has to run.
TEST(EmitterRegistration, EveryAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Snd3D_Init),
      FUNCTION_AT(Snd3D_Shutdown),
      FUNCTION_AT(Snd3D_PlayByNumberPlain),
      FUNCTION_AT(Snd3D_PlayByNumber),
      FUNCTION_AT(Snd3D_PlayBySlot),
      FUNCTION_AT(Snd3D_PlayBySlotParams),
      FUNCTION_AT(Snd3D_PlayByNumberInGroup),
      FUNCTION_AT(Snd3D_PlayByNumberInGroupParams),
      FUNCTION_AT(Snd3D_PlayBySlotInGroup),
      FUNCTION_AT(Snd3D_PlayBySlotInGroupParams),
      FUNCTION_AT(Snd3D_SetEmitterPosition),
      FUNCTION_AT(Snd3D_UpdateEmitter),
      FUNCTION_AT(Snd3D_StopEmitter),
      FUNCTION_AT(Snd3D_SetListener),
      FUNCTION_AT(Snd3D_SetDopplerScale),
      FUNCTION_AT(Snd3D_SetDopplerScaleAlt),
      FUNCTION_AT(Snd3D_Nop),
      FUNCTION_AT(Snd3D_LoadBank),
      FUNCTION_AT(Snd3D_PopBank),
      FUNCTION_AT(Snd3D_Tick),
      FUNCTION_AT(Snd3D_Construct),
      FUNCTION_AT(Snd3D_Update),
      FUNCTION_AT(Snd3D_ComputeGain),
      FUNCTION_AT(Snd3D_SetEmitter),
      FUNCTION_AT(Snd3D_BindEmitterParams),
      FUNCTION_AT(Snd3D_SetEmitterPitch),
      FUNCTION_AT(Snd3D_SetListenerVectors),
      FUNCTION_AT(Snd3D_SetBankTable),
      FUNCTION_AT(Snd3D_ClearLastBankTable),
  });
  // Each row gives address, name and size in bytes. The constants fill consecutive words from
  // 0x08a4d328 to 0x08a4d384, and the fixture's threshold loop depends on that layout.
  expect_data_at({
      {0x08b99af0, "g_Snd3DModule", 4},
      {0x08a4d328, "k_Snd3DThresholdByNumberPlain", 4},
      {0x08a4d32c, "k_Snd3DVolumeByNumberPlain", 4},
      {0x08a4d330, "k_Snd3DThresholdByNumber", 4},
      {0x08a4d334, "k_Snd3DThresholdBySlot", 4},
      {0x08a4d338, "k_Snd3DVolumeBySlot", 4},
      {0x08a4d33c, "k_Snd3DThresholdBySlotParams", 4},
      {0x08a4d340, "k_Snd3DThresholdByNumberInGroup", 4},
      {0x08a4d344, "k_Snd3DVolumeByNumberInGroup", 4},
      {0x08a4d348, "k_Snd3DThresholdByNumberInGroupParams", 4},
      {0x08a4d34c, "k_Snd3DThresholdBySlotInGroup", 4},
      {0x08a4d350, "k_Snd3DVolumeBySlotInGroup", 4},
      {0x08a4d354, "k_Snd3DThresholdBySlotInGroupParams", 4},
      {0x08a4d358, "k_Snd3DAngleBehindRight", 4},
      {0x08a4d35c, "k_Snd3DAngleBehindLeft", 4},
      {0x08a4d360, "k_Snd3DAngleLeft", 4},
      {0x08a4d364, "k_Snd3DAnglePerPan", 4},
      {0x08a4d368, "k_Snd3DUpdateFull", 4},
      {0x08a4d36c, "k_Snd3DCosLow", 4},
      {0x08a4d370, "k_Snd3DMsPerUnit", 4},
      {0x08a4d374, "k_Snd3DDopplerKa", 4},
      {0x08a4d378, "k_Snd3DDopplerKb", 4},
      {0x08a4d37c, "k_Snd3DMaxVolume", 4},
      {0x08a4d380, "k_Snd3DSilence", 4},
      {0x08a4d384, "k_Snd3DGainFull", 4},
  });
}

}  // namespace
