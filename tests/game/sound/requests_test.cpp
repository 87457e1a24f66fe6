// Sound-effect requests over the real sound library and 3D emitter module: slots and handles,
// looping ids, the release pass, stops and queries, positioned plays with their distance limit
// and the listener sphere, delayed requests, pages across a pause, and a positioned sound's
// pan and volume on their way to SAS.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/sound/lib/play.h"
#include "game/sound/lib/voices.h"
#include "game/sound/stream/voice_stream.h"
#include "tests/game/sound/manager_fixture.h"
#include "tests/support/registration.h"

namespace {

// Plays, moves, pauses and stops sound effects through the manager and checks the result at three
// levels: the manager's slot, the library's voice record and the 3D emitter. A play returns a
// handle that names a slot and carries a serial; later calls find the slot by it, and the slot's
// voice reference leads on to the voice and its emitter. Slots and delayed requests live on pages,
// and a pause switches to the next page. Time passes only through explicit calls, so each test
// decides when voices end, slots are released and delays run out.
class Requests : public ManagerTest {
 protected:
  // Ends the voice of slot i as the mixer would report it, and lets the library free it.
  void end_voice(s32 i) {
    // The slot itself is left alone, so the manager learns of the end only in its own release
    // pass.
    rec(slot(i)->ref.voice)->state = kSndVoiceEnded;
    SndLib_VoiceTick(g());
  }
  // Counts every state above 0, so a slot that is still counting down to its release is included.
  s32 used_slots() {
    s32 n = 0;
    for (s32 i = 0; i < kSndSlotsPerPage; ++i) n += slot(i)->state > 0;
    return n;
  }
  // Allows for float rounding, as many of the expected values are products of scale factors. The w
  // component is not compared.
  void expect_vec(Vec4 got, f32 x, f32 y, f32 z, const char* what) {
    EXPECT_FLOAT_EQ(got.x, x) << what;
    EXPECT_FLOAT_EQ(got.y, y) << what;
    EXPECT_FLOAT_EQ(got.z, z) << what;
  }
  bool live(s32 h) { return Snd_IsSePlaying(g(), mgr(), h) == 1; }
  // Places of the bank entries' limit group not held by a voice (32 when none plays).
  s32 free_places() { return SndLib_LimitFree(g(), 3); }
};

TEST_F(Requests, TwentyTwoSoundsAPageAndNoneIsCut) {
  std::vector<s32> handles;
  for (s32 i = 0; i < kSndSlotsPerPage; ++i) {
    const s32 h = play(0x30000000);
    ASSERT_GE(h, 0) << i;
    EXPECT_EQ(h & 0xFF, i);
    // A handle is made of the slot in bits 0 to 7, a counter in bits 8 to 29 and the value 1 in
    // the top two bits. The first play gives 0x40000100; the 22nd gives slot 21 with counter 22,
    // 0x40001615.
    EXPECT_EQ(static_cast<u32>(h) & 0xC0000000, 0x40000000u);
    EXPECT_EQ(static_cast<u32>(h) >> 8 & 0x3FFFFF, static_cast<u32>(i + 1)) << "the counter";
    handles.push_back(h);
  }
  // With all 22 slots taken a new sound is refused, and no older one is dropped to make room.
  EXPECT_EQ(play(0x30000000), -1);
  EXPECT_EQ(play_at(0x02000011, 0, 0, -5), -1);
  for (s32 h : handles) EXPECT_TRUE(live(h));
  // Still 22 after two refusals: a play that gets no slot uses up no counter value.
  EXPECT_EQ(mgr()->serial_counter, 22u);
  // The result is a count of the matching sounds, not a yes or no.
  EXPECT_EQ(Snd_FindPlaying(g(), mgr(), SndBank<u16>(1), SndEntry<u16>(0)), 22);
}

TEST_F(Requests, LoopingIsDecidedByTheRebuiltId) {
  // The position in the table matters: the cases start in order on an empty page, so case n lands
  // in slot n, and the checks after the loop read the slots by that number.
  struct Case {
    const char* what;
    std::function<s32()> start;
    s8 state;
  };
  const Case cases[] = {
      {"a looping id", [this] { return play(0x30000008); }, kSndSlotLooping},
      {"bits 16..23 ignored", [this] { return play(0x30AB0009); }, kSndSlotLooping},
      {"a one-shot id", [this] { return play(0x30000000); }, kSndSlotOnce},
      {"bit 14 never matches", [this] { return play(0x30004008); }, kSndSlotOnce},
      {"positioned", [this] { return play_at(0x0200000A, 0, 0, -5); }, kSndSlotLooping},
      {"by slot: the entry word is the id",
       [this] { return Snd_PlaySeEx(g(), mgr(), SndBank<s32>(1), SndEntry<s32>(0x30000008), -1); }, kSndSlotLooping},
      {"by slot: a bare entry", [this] { return Snd_PlaySeEx(g(), mgr(), SndBank<s32>(1), SndEntry<s32>(8), -1); },
       kSndSlotOnce},
  };
  for (const Case& c : cases) {
    const s32 h = c.start();
    ASSERT_GE(h, 0) << c.what;
    EXPECT_EQ(slot(h & 0xFF)->state, c.state) << c.what;
  }
  // What a restart needs is kept for looping sounds: the numbers as the play held them.
  EXPECT_EQ(slot(0)->kind, kSndKindByNumber);
  EXPECT_EQ(slot(0)->bank, kPlainBankNumber);
  EXPECT_EQ(slot(0)->entry, 8);
  EXPECT_EQ(slot(1)->entry, 9);
  EXPECT_EQ(slot(5)->kind, kSndKindBySlot);
  EXPECT_EQ(slot(5)->bank, 1);
  // The slot keeps the whole word, because the looping test needs its upper bits: the bare entry 8
  // above plays the same entry and counts as a one-shot. Masked to 14 bits, 0x30000008 leaves 8.
  EXPECT_EQ(slot(5)->entry, 0x30000008);
  EXPECT_EQ(slot(5)->ref.entry, 8) << "14 bits reach the library";
  expect_vec(slot(4)->position, 0, 0, -5, "positioned");
}

// The slot state is itself the countdown. A sounding voice keeps it at 4 for a one-shot and 5 for
// a loop, and each pass after the voice is gone takes one off. A one-shot therefore goes 3, 2, 1,
// 0, and its handle stays live until the 0.
TEST_F(Requests, EndedVoicesFreeTheirSlotsOnTheFourthOrFifthTick) {
  for (const auto& [id, ticks] : {std::pair{0x30000000u, 4}, std::pair{0x30000008u, 5}}) {
    SCOPED_TRACE(id);
    const s32 h = play(id);
    ASSERT_GE(h, 0);
    const s32 i = h & 0xFF;
    Snd_UpdateVoices(g(), mgr());
    EXPECT_EQ(slot(i)->state, ticks) << "playing on";
    end_voice(i);
    for (s32 t = 1; t < ticks; ++t) {
      Snd_UpdateVoices(g(), mgr());
      EXPECT_EQ(slot(i)->state, ticks - t);
      EXPECT_TRUE(live(h)) << "releasing";
    }
    Snd_UpdateVoices(g(), mgr());
    EXPECT_EQ(slot(i)->state, 0);
    EXPECT_FALSE(live(h));
    // The slot is offered again as soon as its state reaches 0.
    EXPECT_EQ(Snd_AllocSlot(g(), mgr()), i);
  }
}

TEST_F(Requests, AStoppedHandleIsDeadAtOnceWhileItsSlotWaits) {
  // Records the calls to these two functions in order, which lets the test check both who is
  // called and who comes first.
  m.spy({Snd3D_StopEmitter.addr, SndLib_StopVoiceRef.addr});
  const s32 plain = play(0x30000008);
  const s32 placed = play_at(0x0200000A, 0, 0, -5);
  ASSERT_GE(plain, 0);
  ASSERT_GE(placed, 0);
  const s32 voice = slot(0)->ref.voice;
  // A successful stop returns -1 too, so the result does not tell a live handle from a dead one.
  EXPECT_EQ(Snd_StopSe(g(), mgr(), plain), -1);
  EXPECT_FALSE(live(plain));
  EXPECT_EQ(slot(0)->state, kSndSlotLooping) << "until the release pass sees the voice gone";
  // Clearing the serial is what kills the handle. The slot stays taken because its state is
  // untouched.
  EXPECT_EQ(slot(0)->serial, 0u);
  EXPECT_NE((*g_SndVoiceTable)->key_off_mask & (1u << voice), 0u);
  EXPECT_EQ(Snd_StopSe(g(), mgr(), placed), -1);
  // The plain sound goes straight to the voice stop; the positioned one gives up its emitter
  // first, then its voice.
  EXPECT_EQ(m.spied, (std::vector<u32>{SndLib_StopVoiceRef.addr, Snd3D_StopEmitter.addr, SndLib_StopVoiceRef.addr}));

  // Dead handles, −1, and handles past the page do nothing.
  const s32 past = static_cast<s32>(0x40000100 | kSndSlotsPerPage);
  // Plants a serial that would match the handle, so that only the check of the slot number, 22 on
  // a page of 0 to 21, can turn it away.
  slot(kSndSlotsPerPage)->serial = 0x40000100;  // the first slot of the next page
  slot(kSndSlotsPerPage)->state = kSndSlotOnce;
  for (s32 h : {plain, -1, past}) {
    SCOPED_TRACE(h);
    EXPECT_FALSE(live(h));
    EXPECT_EQ(Snd_SetSeParam(g(), mgr(), h, 1.0f, SndPan<s32>(1), SndPitch<s32>(1)), -1);
    EXPECT_EQ(Snd_SetSePosition(g(), mgr(), h, v(0, 1, 2, 3), v(1, 0, 0, 0), v(2, 0, 0, 0)), -1);
    EXPECT_EQ(Snd_UpdateSe3D(g(), mgr(), h, v(0, 1, 2, 3), v(1, 0, 0, 0), v(2, 0, 0, 0), 1.0f, SndPan<s32>(0),
                             SndPitch<s32>(0)),
              -1);
    EXPECT_EQ(Snd_StopSe(g(), mgr(), h), -1);
  }
  // No dead handle reached the library: the three calls recorded are those of the two stops above.
  EXPECT_EQ(m.spied.size(), 3u);
}

TEST_F(Requests, SettingsOfAPlayingSound) {
  const s32 h = play(0x30000008);
  ASSERT_GE(h, 0);
  // Points into the slot's own record, so the checks below see each change without fetching it
  // again.
  const SndVoiceRefP ref = slot(0).at(&SndSlot::ref);
  EXPECT_EQ(Snd_SetSeParam(g(), mgr(), h, 0.5f, SndPan<s32>(20), SndPitch<s32>(300)), 0);
  EXPECT_EQ(slot(0)->volume, 0.5f);
  // This kind of sound passes its volume on unscaled, so slot and reference both hold 0.5.
  EXPECT_EQ(ref->volume, 0.5f);
  EXPECT_EQ(ref->param_a, 20);
  EXPECT_EQ(ref->param_b, 300);
  // Negative values, and a NaN volume, leave their settings.
  EXPECT_EQ(Snd_SetSeParam(g(), mgr(), h, NAN, SndPan<s32>(-1), SndPitch<s32>(-1)), 0);
  // Each setting is judged by itself: the pan of 7 is taken although the volume beside it is
  // refused.
  EXPECT_EQ(Snd_SetSeParam(g(), mgr(), h, -0.5f, SndPan<s32>(7), SndPitch<s32>(-1)), 0);
  EXPECT_EQ(ref->volume, 0.5f);
  EXPECT_EQ(ref->param_a, 7);
  EXPECT_EQ(ref->param_b, 300);
  EXPECT_EQ(slot(0)->pan, 7);
  // The library's refusal is passed on.
  slot(0)->ref.voice = 40;
  // Voice 40 is outside 0 to 31, so the library answers with its reference error, and the manager
  // returns that code instead of its own -1.
  EXPECT_EQ(Snd_SetSeParam(g(), mgr(), h, 0.5f, SndPan<s32>(-1), SndPitch<s32>(-1)), kSndErrVoiceRef);

  // Kind 2 keeps its volume and offsets for a restart and hands the library the scaled volume.
  const s32 p = Snd_PlaySeParam(g(), mgr(), SndBank<s32>(1), SndEntry<s32>(0x30000009), 0.8f, SndPan<s32>(0x10005),
                                SndPitch<s32>(0x20006), -1);
  ASSERT_GE(p, 0);
  const SndSlotP s = slot(p & 0xFF);
  EXPECT_EQ(s->volume, 0.8f);
  // The slot keeps all 32 bits while the library's record takes the low 16, so 0x10005 arrives as
  // 5 and 0x20006 as 6.
  EXPECT_EQ(s->pan, 0x10005);
  EXPECT_EQ(s->pitch, 0x20006);
  EXPECT_EQ(s->ref.param_a, 5);
  EXPECT_EQ(s->ref.param_b, 6);
  // Only the library's copy is scaled. Scaling the slot's copy as well would apply the factor
  // twice when the sound is restarted.
  EXPECT_FLOAT_EQ(s->ref.volume, 0.8f * kVolumeScale);
}

TEST_F(Requests, AFarSoundIsRefusedUnlessBit14PutsItOnTheListenerSphere) {
  listener({10, 0, 0}, {0, 0, -1});
  // The listener stands at x 10, so the distance is 80 straight ahead, beyond the limit.
  EXPECT_EQ(play_at(0x02000011, 10, 0, -80), -1);
  EXPECT_EQ(Snd_PlaySeAtObject(g(), mgr(), SndBank<s32>(0), SndEntry<s32>(0x11), v(0, 10, 0, -50), v(1, 0, 0, 0),
                               v(2, 1, 2, 3), -1),
            -1);
  EXPECT_EQ(used_slots(), 0);
  // A refusal must come before the voice start, or a voice would be left playing with no slot to
  // stop it through.
  EXPECT_EQ(free_places(), 32) << "no voice was started";

  // The same id with 0x4000 added. The two vectors are passed as plain addresses here, and 0
  // stands for none further down.
  const s32 h = Sfx_Trigger(g(), mgr(), 0x02004011, v(0, 10, 0, -80), v(1, 0, 0, 0).addr(), v(2, 1, 2, 3).addr());
  ASSERT_GE(h, 0);
  const Snd3DEmitterP e = emitter(slot(h & 0xFF)->ref.voice);
  // The offset from the listener, (0, 0, -80), is shortened to the radius of 30 with its direction
  // kept.
  expect_vec(e->position, 10, 0, -kRadius * kPlay3DScale, "on the sphere, towards the position");
  EXPECT_FLOAT_EQ(e->third.x, 1 * kPlay3DThirdScale);
  EXPECT_FLOAT_EQ(e->third.z, 3 * kPlay3DThirdScale);
  // The gain falls in a straight line from distance 10 over a span of 90, so at 30 it is 1 -
  // 20/90, about 0.78.
  EXPECT_FLOAT_EQ(rec(slot(h & 0xFF)->ref.voice)->volume_factor, 1 - 20.0f / 90) << "the gain at radius 30";

  // By slot within its own limit, with its own factors.
  const s32 o = Snd_PlaySeAtObject(g(), mgr(), SndBank<s32>(0), SndEntry<s32>(0x11), v(0, 10, 0, -35), v(1, 0, 0, 0),
                                   v(2, 1, 2, 3), -1);
  // Distance 35 passes where 50 was refused above, so the limit for this call lies between them.
  ASSERT_GE(o, 0);
  EXPECT_FLOAT_EQ(emitter(slot(o & 0xFF)->ref.voice)->third.y, 2 * kAtObjectThirdScale);
  // A listener standing on the position: the point stays where it is.
  listener({0, 0, -20}, {0, 0, -1});
  // The offset has length zero and so no direction to project along.
  const s32 at = Sfx_Trigger(g(), mgr(), 0x02004011, v(0, 0, 0, -20), 0, 0);
  ASSERT_GE(at, 0);
  expect_vec(emitter(slot(at & 0xFF)->ref.voice)->position, 0, 0, -20, "at the listener");
}

TEST_F(Requests, DelayedRequestsFireOnTheirTick) {
  // Delay 1 fires on the next tick, 3 on the third; a volume above the floor is applied.
  EXPECT_EQ(Sfx_TriggerDelayed(g(), mgr(), 0x02000011, v(0, 0, 0, -5), v(1, 0, 0, 0), v(2, 0, 0, 0), 1, 0.8f), 0);
  EXPECT_EQ(Sfx_TriggerDelayed(g(), mgr(), 0x02000012, v(0, 0, 0, -5), Ptr<const Vec4>{}, Ptr<const Vec4>{}, 3, 0.2f),
            1);
  EXPECT_EQ(used_slots(), 0);
  // Read before the ticks run, while the request is still waiting. Null vectors are stored as
  // zeros.
  const SndDelayedRequestP second = mgr()->delayed_page + 1;
  expect_vec(second->velocity, 0, 0, 0, "no velocity");
  expect_vec(second->third, 0, 0, 0, "no third vector");
  Snd_UpdateDelayed(g(), mgr());
  ASSERT_EQ(used_slots(), 1);
  EXPECT_EQ(mgr()->delayed_page->active, 0);
  EXPECT_FLOAT_EQ(slot(0)->ref.volume, 0.8f * kVolumeScale);
  Snd_UpdateDelayed(g(), mgr());
  // The second request had a delay of 3 and has now seen two ticks, so nothing new may start.
  EXPECT_EQ(used_slots(), 1);
  Snd_UpdateDelayed(g(), mgr());
  ASSERT_EQ(used_slots(), 2);
  EXPECT_EQ(slot(1)->kind, kSndKind3DByNumber);
  // A volume that is not above the floor is ignored, and the sound plays as if none had been
  // given.
  EXPECT_FLOAT_EQ(slot(1)->ref.volume, kVolumeScale) << "0.2 is not above the floor";

  // No delay or no position: played at once.
  const s32 now = Sfx_TriggerDelayed(g(), mgr(), 0x02000012, v(0, 0, 0, -5), v(1, 0, 0, 0), v(2, 0, 0, 0), 0, 1.0f);
  // The size of the result tells the two outcomes apart: handles start at 0x40000000, request
  // indices end at 21.
  EXPECT_GE(now, 0x40000000);
  EXPECT_EQ(slot(now & 0xFF)->kind, kSndKind3DByNumber);
  // Without a position there is nothing to place, so the delay of 5 is skipped and the sound is
  // played as a plain one.
  const s32 flat = Sfx_TriggerDelayed(g(), mgr(), 0x30000000, Ptr<const Vec4>{}, v(1, 0, 0, 0), v(2, 0, 0, 0), 5, 1.0f);
  EXPECT_GE(flat, 0x40000000);
  EXPECT_EQ(slot(flat & 0xFF)->kind, kSndKindByNumber);

  // A full page of requests drops the next one.
  for (s32 i = 0; i < kSndSlotsPerPage; ++i)
    EXPECT_EQ(Sfx_TriggerDelayed(g(), mgr(), 0x30000000, v(0, 0, 0, -5), v(1, 0, 0, 0), v(2, 0, 0, 0), 9, 1.0f), i);
  // Delay 9 with no tick in between keeps all 22 requests waiting, so this one finds no room.
  EXPECT_EQ(Sfx_TriggerDelayed(g(), mgr(), 0x30000000, v(0, 0, 0, -5), v(1, 0, 0, 0), v(2, 0, 0, 0), 9, 1.0f), -1);
}

TEST_F(Requests, ALoopingHandleSurvivesAPauseAndStillMoves) {
  // Takes slot 0, which puts the looping sound in slot 1. After the resume it also shows which
  // kind of sound is left out.
  play(0x30000000);  // a one-shot sound before it
  const s32 h = play_at(0x0200000A, 0, 0, -20);
  ASSERT_GE(h, 0);
  const SndSlotP s = slot(1);
  // The emitter refers to the slot, not to the play's record.
  EXPECT_EQ(emitter(s->ref.voice)->ref.addr(), s.addr());

  Snd_SuspendSlots(g(), mgr());
  EXPECT_EQ(mgr()->page, 1);
  // The handle is looked up on the current page, which is now page 1, while its slot waits on page
  // 0.
  EXPECT_FALSE(live(h));
  EXPECT_EQ(free_places(), 32) << "every voice keyed off";
  // Refuses new plays. It is not cleared before the resume below, which restarts the looping sound
  // all the same.
  mgr()->suppress = 1;
  EXPECT_EQ(play(0x30000008), -1);

  const u32 serial_before = s->ref.serial;
  Snd_ResumeSlots(g(), mgr());
  EXPECT_EQ(mgr()->page, 0);
  EXPECT_TRUE(live(h));
  // The slot's serial and the library's are separate: the caller's handle still matches after the
  // restart, although the voice behind it has a new number.
  EXPECT_NE(s->ref.serial, serial_before) << "a new voice";
  EXPECT_EQ(SndLib_IsVoiceDone(g(), s.at(&SndSlot::ref)), 0);
  EXPECT_EQ(emitter(s->ref.voice)->ref.addr(), s.addr());
  EXPECT_EQ(free_places(), 31) << "one-shot sounds are not restarted";

  EXPECT_EQ(Snd_SetSePosition(g(), mgr(), h, v(5, 5, 0, -20), Ptr<const Vec4>{}, v(6, 1, 1, 1)), 0);
  // The slot holds the position as given and the emitter the scaled one, so a restart begins from
  // unscaled values.
  expect_vec(s->position, 5, 0, -20, "the slot's copy");
  expect_vec(emitter(s->ref.voice)->position, 5 * kMoveScale, 0, -20 * kMoveScale, "the emitter");
  EXPECT_FLOAT_EQ(emitter(s->ref.voice)->third.x, kMoveThirdScale);
  EXPECT_EQ(emitter(s->ref.voice)->active, 1u);
  // The velocity may be null, as in the call above, but the third vector may not.
  EXPECT_EQ(Snd_SetSePosition(g(), mgr(), h, v(5, 5, 0, -20), Ptr<const Vec4>{}, Ptr<const Vec4>{}), -1);

  EXPECT_EQ(Snd_UpdateSe3D(g(), mgr(), h, v(5, 6, 0, -20), v(1, 0, 0, 0), v(6, 1, 1, 1), 0.6f, SndPan<s32>(0),
                           SndPitch<s32>(50)),
            0);
  EXPECT_FLOAT_EQ(s->ref.volume, 0.6f * kVolumeScale);
  EXPECT_EQ(s->ref.param_b, 50);
  // The move and the full update scale the third vector by different factors, so the two calls are
  // not interchangeable.
  EXPECT_FLOAT_EQ(emitter(s->ref.voice)->third.x, kUpdateThirdScale);
}

TEST_F(Requests, StopAllOfThePageSparesThePageBelow) {
  const s32 below = play(0x30000008);
  Snd_SuspendSlots(g(), mgr());
  const s32 above = play(0x30000008);
  Sfx_TriggerDelayed(g(), mgr(), 0x30000000, v(0, 0, 0, -5), v(1, 0, 0, 0), v(2, 0, 0, 0), 9, 1.0f);
  // With 0 the stop covers the current page, its waiting requests included, and stays on that
  // page.
  EXPECT_EQ(Snd_StopAll(g(), mgr(), 0), 1);
  EXPECT_EQ(mgr()->page, 1);
  EXPECT_FALSE(live(above));
  EXPECT_EQ(mgr()->delayed_page->active, 0);
  EXPECT_EQ(page_slot(0, 0)->state, kSndSlotLooping);
  // The looping sound below kept its state through the stop, so the resume can start it again.
  Snd_ResumeSlots(g(), mgr());
  EXPECT_TRUE(live(below));

  Snd_SuspendSlots(g(), mgr());
  // With 1 the stop reaches the pages below as well and returns to page 0, with no resume needed.
  EXPECT_EQ(Snd_StopAll(g(), mgr(), 1), 1);
  EXPECT_EQ(mgr()->page, 0);
  EXPECT_EQ(mgr()->slot_page.addr(), mgr().addr() + 48);
  EXPECT_EQ(page_slot(0, 0)->state, 0);
}

TEST_F(Requests, ThePageIndexStaysOnItsThreePages) {
  // The third suspend finds the index at its upper end, 2, and leaves it there.
  for (s32 want : {1, 2, 2}) {
    Snd_SuspendSlots(g(), mgr());
    EXPECT_EQ(mgr()->page, want);
  }
  // The slot pages start at byte 48 and take 3520 bytes each. Three of them end at 48 + 10560 =
  // 10608, exactly where the delayed pages begin.
  EXPECT_EQ(mgr()->slot_page.addr(), mgr().addr() + 48 + 2 * 3520);
  EXPECT_EQ(mgr()->delayed_page.addr(), mgr().addr() + 10608 + 2 * 1408);
  const s32 h = play(0x30000008);
  Snd_SuspendSlots(g(), mgr());
  EXPECT_TRUE(live(h)) << "a suspend at the last page does nothing";
  // The mirror case: a resume on page 0 stays on page 0.
  for (s32 want : {1, 0, 0}) {
    Snd_ResumeSlots(g(), mgr());
    EXPECT_EQ(mgr()->page, want);
  }
  EXPECT_EQ(mgr()->slot_page.addr(), mgr().addr() + 48);
}

TEST_F(Requests, MenuSoundsDoNotRepeatWhileTheyPlay) {
  EXPECT_GE(Snd_PlayMenuSe(g(), mgr(), SndBank<s32>(1), SndEntry<s32>(3)), 0);
  EXPECT_EQ(Snd_PlayMenuSe(g(), mgr(), SndBank<s32>(1), SndEntry<s32>(3)), -1);
  EXPECT_GE(Snd_PlayMenuSe(g(), mgr(), SndBank<s32>(1), SndEntry<s32>(4)), 0);
  // One match only, so the refused repeat has taken no slot.
  EXPECT_EQ(Snd_FindPlaying(g(), mgr(), SndBank<u16>(1), SndEntry<u16>(3)), 1);
  // The last argument asks for a particular slot, and 30 is beyond the 22 of a page; the calls
  // with -1 are given a free one.
  EXPECT_EQ(Snd_PlaySeEx(g(), mgr(), SndBank<s32>(1), SndEntry<s32>(3), 30), -1) << "a slot past the page";
  EXPECT_EQ(Snd_PlaySeEx(g(), mgr(), SndBank<s32>(7), SndEntry<s32>(3), -1), -1) << "no bank in slot 7";
}

// The full sound tick: the positioned sound's direction and distance become the volumes the
// library sends to SAS.
TEST_F(Requests, APositionedSoundsPanAndVolumeReachSas) {
  // A clock that stands still and empty stream functions keep the tick's result down to the two
  // sounds.
  m.fake(os::sceKernelGetSystemTimeLow, [](Game) { return 0u; });
  m.fake(SndStream_FadeTick);
  m.fake(SndStream_AddElapsed);
  m.fake(SndStream_Service);
  const s32 right = play_at(0x0200000A, 20, 0, -20);
  const s32 left = play_at(0x0200000B, -20, 0, -20);
  ASSERT_GE(right, 0);
  ASSERT_GE(left, 0);
  // The order of these three calls matters: the voices have to be keyed on before the grain can
  // find them playing, and the second tick then works on playing voices.
  VLM_Sound_Tick_Milliseconds(g(), mgr());  // key-on, then the emitters
  SndLib_VoiceUpdateEnds(g());              // the mixer's grain finds the voices playing
  VLM_Sound_Tick_Milliseconds(g(), mgr());
  const SndVoiceRecordP r = rec(slot(right & 0xFF)->ref.voice), l = rec(slot(left & 0xFF)->ref.voice);
  // The distance is the root of 20² + 20² = 800, about 28.3, which makes the gain about 0.80.
  EXPECT_FLOAT_EQ(r->volume_factor, 1 - (std::sqrt(800.0f) - 10) / 90);
  EXPECT_GT(r->last_right, r->last_left);
  EXPECT_GT(l->last_left, l->last_right);
  // Both sounds are equally far away, so a difference between them on one side comes from their
  // direction alone.
  EXPECT_GT(r->last_right, l->last_right);
  EXPECT_EQ(mgr()->tick_count, 2);
}

TEST(SoundRequestRegistration, EveryFunctionAndDatumIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Sfx_Trigger),       FUNCTION_AT(Snd_PlaySe),
      FUNCTION_AT(Snd_PlaySe3D),      FUNCTION_AT(Snd_PlaySeEx),
      FUNCTION_AT(Snd_PlaySeParam),   FUNCTION_AT(Snd_PlaySeAtObject),
      FUNCTION_AT(Snd_PlayMenuSe),    FUNCTION_AT(Sfx_TriggerDelayed),
      FUNCTION_AT(Snd_UpdateDelayed), FUNCTION_AT(Snd_SetSeParam),
      FUNCTION_AT(Snd_SetSePosition), FUNCTION_AT(Snd_UpdateSe3D),
      FUNCTION_AT(Snd_StopSe),        FUNCTION_AT(Snd_StopAll),
      FUNCTION_AT(Snd_SuspendSlots),  FUNCTION_AT(Snd_ResumeSlots),
      FUNCTION_AT(Snd_IsSePlaying),   FUNCTION_AT(Snd_FindPlaying),
      FUNCTION_AT(Snd_UpdateVoices),  FUNCTION_AT(Snd_SetListener),
      FUNCTION_AT(Snd_AllocSlot),     FUNCTION_AT(Snd_CommitSlot),
      FUNCTION_AT(Snd_LookupHandle),  FUNCTION_AT(Snd_InitSlotRecord),
      FUNCTION_AT(Snd_ScaleVec3),     FUNCTION_AT(Snd_ProjectToListener),
  });
  // This address must also answer to a second name, question mark included.
  expect_second_names({{0x089f6924, "Sfx_Trigger?"}});
  // The scale and limit constants follow one another every 4 bytes from 0x08a4d0c0 to 0x08a4d0f0,
  // so one wrong row stands out; the sphere radius lies apart from them.
  expect_data_at({
      {0x08a4d0c0, "k_SndListenerScale", 4},
      {0x08a4d0c4, "k_SndListenerAxisScale", 4},
      {0x08a4d0c8, "k_SndAtObjectLimit", 4},
      {0x08a4d0cc, "k_SndAtObjectScale", 4},
      {0x08a4d0d0, "k_SndAtObjectThirdScale", 4},
      {0x08a4d0d4, "k_SndPlay3DLimit", 4},
      {0x08a4d0d8, "k_SndPlay3DScale", 4},
      {0x08a4d0dc, "k_SndPlay3DThirdScale", 4},
      {0x08a4d0e0, "k_SndMoveScale", 4},
      {0x08a4d0e4, "k_SndMoveThirdScale", 4},
      {0x08a4d0e8, "k_SndUpdate3DScale", 4},
      {0x08a4d0ec, "k_SndUpdate3DThirdScale", 4},
      {0x08a4d0f0, "k_SndDelayedVolumeFloor", 4},
      {0x08a4d118, "k_SndListenerSphereRadius", 4},
  });
}

}  // namespace
