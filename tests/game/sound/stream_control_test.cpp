// The music and voice-stream controller over a stand-in voice stream 0 and
// ATRAC slot 0: the stream and ATRAC entry points are faked with a state each
// that the test moves, so every call the controller makes shows in the trace
// with its arguments.
#include <string>

#include "game/engine/config/config.h"
#include "game/sound/lib/mix_groups.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/stream_control.h"
#include "game/sound/stream/atrac.h"
#include "game/sound/stream/voice_stream.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

using Trace = std::vector<std::string>;

// Guest address where name() puts the caller's text. The music address and size below are only
// compared as arguments, since the faked ATRAC calls read no data there.
constexpr u32 kName = 0x08200000;
constexpr u32 kMusic = 0x08300000;
constexpr s32 kMusicSize = 0x12345;

// Fixture whose fakes read voice, played, atrac and music_option at the time of each call, so a
// test moves a module by assigning to them. A faked start or stop does not change these states:
// after a stop the stream still reads as playing until the test says otherwise, which lets a
// repeated request show up.
class StreamControl : public GameTest {
 protected:
  StreamControl() {
    guest_fill(ctl(), 0, sizeof(SndStreamCtl));
    *g_SndSuspended = 0;
    // A prefix (the format's room is four bytes), so that formatting the buffer
    // again would show.
    m.poke_str(k_SndStreamNameFormat.addr(), "@%s");
    // The same number as the default option volume, 15 / 20, so an expected 0.75 alone does not
    // tell which of the two was used; the group number or the call beside it does.
    m.plant(k_SndStreamGroupVolume, 0.75f);
    m.plant(k_SndMusicFadeFloor, 0.01f);
    m.plant(k_SndMusicVolumeDivisor, 20.0f);
    m.plant(k_SndMusicFadeDivisor, 15.0f);
    m.plant(k_SndMusicFadeStopLevel, 0.05f);
    m.fake(Config_GetMusicVolume, [this](Game, ConfigP) { return music_option; });

    // Fills in the state and the position only; the other fields of the info record keep what the
    // controller had there.
    m.fake(SndStream_GetInfo, [this](Game, s32, SndStreamInfoP info) {
      info->state = voice;
      info->played = played;
      return 0;
    });
    // The text is read during the call, because the controller reuses its one name buffer and the
    // address would later show another name.
    start = &m.fake(SndStream_Start, [this](Game, s32, Ptr<const char> name, s32) {
      started.push_back(m.peek_str(name.addr()));
      return 0;
    });
    // The fakes live in the machine and the pointers only give access to their recorded calls.
    // Each call is a tuple of the arguments after Game, in the order of the call.
    stop = &m.fake(SndStream_Stop);
    stop_all = &m.fake(SndStream_StopAll);
    fade = &m.fake(SndStream_FadeOut);
    begin = &m.fake(SndStream_Begin);
    pause = &m.fake(SndStream_SetPaused);
    m.fake(SndAtrac_GetState, [this](Game, s32) { return atrac; });
    atrac_start = &m.fake(SndAtrac_Start);
    atrac_stop = &m.fake(SndAtrac_RequestStop);
    atrac_volume = &m.fake(SndAtrac_SetVolume);
    group_volume = &m.fake(SndLib_SetGroupVolume);
  }

  Game g() { return m.game(); }
  SndStreamCtlP ctl() { return g_SndStreamCtl.ptr(); }
  // Each call writes over the same guest address, so a pointer from an earlier call then reads the
  // newer text.
  Ptr<const char> name(const std::string& text) {
    m.poke_str(kName, text);
    return Ptr<const char>(kName);
  }
  // Reads the buffer in the control record, that is the name after formatting with its '@'.
  std::string stored_name() { return m.peek_str(ctl().at(&SndStreamCtl::name).addr()); }
  void tick() { Snd_StreamControlTick(g(), ctl()); }
  // The trace of what the controller asked of the modules, state queries left
  // out.
  Trace requests() {
    // Hands out the requests since the last call and empties the trace, so successive checks in a
    // test do not see each other's calls. The FakeCalls records and the started list are not
    // emptied here and keep adding up over the test.
    Trace t;
    for (const std::string& s : m.trace)
      if (s != "SndStream_GetInfo" && s != "SndAtrac_GetState" && s != "Config_GetMusicVolume") t.push_back(s);
    m.trace.clear();
    return t;
  }

  // Each test begins with both modules idle and a music option that gives a volume.
  s8 music_option = 15;
  u16 voice = kSndStreamIdle;
  s32 played = 0;
  s32 atrac = kSndAtracIdle;
  std::vector<std::string> started;
  FakeCalls<s32, Ptr<const char>, s32>* start = nullptr;
  FakeCalls<s32>* stop = nullptr;
  FakeCalls<s32>* stop_all = nullptr;
  FakeCalls<s32, s32>* fade = nullptr;
  FakeCalls<s32>* begin = nullptr;
  FakeCalls<s32, s32>* pause = nullptr;
  FakeCalls<s32, u32, s32>* atrac_start = nullptr;
  FakeCalls<s32>* atrac_stop = nullptr;
  FakeCalls<s32, f32>* atrac_volume = nullptr;
  FakeCalls<u8, f32>* group_volume = nullptr;
};

// ---- voice streams ----

TEST_F(StreamControl, PlayStartsAnIdleStreamWithTheMusicVolume) {
  // Values other than 0, so that the reset done by the play shows in the last two checks.
  ctl()->countdown = 5;
  ctl()->atrac_size = 99;
  EXPECT_EQ(Snd_StreamPlay(g(), ctl(), 0, name("a.str")), 0);
  EXPECT_EQ(started, (std::vector<std::string>{"@a.str"}));
  EXPECT_EQ(requests(), (Trace{"SndStream_Start", "SndAtrac_SetVolume", "SndLib_SetGroupVolume"}));
  EXPECT_EQ(std::get<1>((*atrac_volume)[0]), 0.75f) << "option 15 / 20";
  EXPECT_EQ((*group_volume)[0], std::make_tuple(u8{6}, 0.75f));
  EXPECT_EQ(ctl()->countdown, 0);
  EXPECT_EQ(ctl()->atrac_size, 0);
}

TEST_F(StreamControl, PlayWhileAStreamPlaysStopsItAndStartsTheNewNameOnTheFirstIdleTick) {
  // Nothing can start while the stream is busy, so the play stores the name and marks it as
  // pending, and a later tick does the start.
  voice = kSndStreamPlaying;
  EXPECT_EQ(Snd_StreamPlay(g(), ctl(), 0, name("b.str")), 0);
  EXPECT_EQ(requests(), (Trace{"SndStream_Stop"})) << "stopped at once, not faded";
  EXPECT_EQ(ctl()->pending, kSndStreamPendingVoice);
  EXPECT_EQ(stored_name(), "@b.str");

  // A stream that is still stopping is not idle, so the pending start has to wait.
  voice = kSndStreamStopping;
  tick();
  EXPECT_TRUE(requests().empty());
  voice = kSndStreamIdle;
  tick();
  // The restart passes the buffer itself: the name is not formatted a second
  // time.
  EXPECT_EQ(started, (std::vector<std::string>{"@b.str"}));
  EXPECT_EQ(ctl()->pending, kSndStreamPendingNone);
  // The faked start leaves the stream idle. A pending mark that was not cleared would start the
  // name again on this tick.
  tick();
  EXPECT_EQ(started.size(), 1u);
}

TEST_F(StreamControl, StopFadesOnlyAPlayingStreamInWholeSeconds) {
  struct Case {
    u16 state;
    s32 frames;
    const char* call;
    s32 ms;
  };
  // A fade time is frames / 30 in whole seconds, then times 1000: 45 frames give 1 s = 1000 ms,
  // not 1500, and 29 frames give a fade of 0 ms that still goes through the fade call. Frames of 0
  // or −2 stop at once and −1 stops all streams. In the states other than playing, 60 frames do
  // not fade and −1 still stops all.
  const Case cases[] = {
      {kSndStreamPlaying, 29, "SndStream_FadeOut", 0},    {kSndStreamPlaying, 45, "SndStream_FadeOut", 1000},
      {kSndStreamPlaying, 60, "SndStream_FadeOut", 2000}, {kSndStreamPlaying, 0, "SndStream_Stop", 0},
      {kSndStreamPlaying, -1, "SndStream_StopAll", 0},    {kSndStreamPlaying, -2, "SndStream_Stop", 0},
      {kSndStreamPaused, 60, "SndStream_Stop", 0},        {kSndStreamReady, -1, "SndStream_StopAll", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.frames);
    voice = c.state;
    // Emptied for each case, so that a count of 1 means that this case faded; the ms column is
    // compared only then.
    fade->calls.clear();
    Snd_StreamStop(g(), ctl(), c.frames);
    EXPECT_EQ(requests(), (Trace{c.call}));
    if (fade->count() == 1) { EXPECT_EQ((*fade)[0], std::make_tuple(0, c.ms)); }
  }
}

TEST_F(StreamControl, AStopCancelsAQueuedStartAndAnIdleStreamQueuesNothing) {
  // Unlike a play, an open on an idle stream neither starts the name nor queues it.
  Snd_StreamOpenByName(g(), ctl(), name("c.str"), 0);
  EXPECT_EQ(ctl()->pending, kSndStreamPendingNone) << "idle: nothing to replace";
  EXPECT_TRUE(requests().empty());

  voice = kSndStreamPlaying;
  // On a playing stream the open fades the old sound, here over 60 frames, and queues the new name
  // behind it.
  Snd_StreamOpenByName(g(), ctl(), name("c.str"), 60);
  EXPECT_EQ(ctl()->pending, kSndStreamPendingVoice);
  EXPECT_EQ(fade->count(), 1u);
  // The stream still reads as playing. The stop has to clear the pending mark, or the idle tick
  // below would start the name after the caller asked for silence.
  Snd_StreamStop(g(), ctl(), 0);
  EXPECT_EQ(ctl()->pending, kSndStreamPendingNone);
  voice = kSndStreamIdle;
  tick();
  EXPECT_TRUE(started.empty());
}

TEST_F(StreamControl, ANameIsCutAtTheBufferAndAnotherNameInsideItIsFormattedFromACopy) {
  Snd_StreamPlay(g(), ctl(), 0, name(std::string(400, 'x')));
  // Of the buffer's room one byte goes to the '@' and one to the terminator, which leaves room − 2
  // for the text.
  EXPECT_EQ(stored_name(), "@" + std::string(kSndStreamNameRoom - 1 - 1, 'x'));
  // The record is 288 bytes from 0x08a7c810, so an overrun would begin at 0x08a7c930.
  EXPECT_EQ(m.peek<u32>(g_SoundManager.addr), 0u) << "nothing written past the record";

  // The text from the buffer's second byte on, read before the buffer is
  // written.
  Snd_StreamPlay(g(), ctl(), 0, name("ab"));
  // The buffer holds "@ab", so one byte on the source is "ab" and the result is "@ab" again, with
  // a single '@'.
  Snd_StreamPlay(g(), ctl(), 0, Ptr<const char>(ctl().at(&SndStreamCtl::name).addr() + 1));
  EXPECT_EQ(stored_name(), "@ab");
}

TEST_F(StreamControl, TheTickReleasesAHeldStreamUnlessPausedAndResumesWhenTheCountdownEnds) {
  // A ready stream is loaded but held; the tick lets it go with a begin call.
  voice = kSndStreamReady;
  tick();
  EXPECT_EQ(requests(), (Trace{"SndStream_Begin"}));
  Snd_StreamSetPaused(g(), ctl(), 0, 1);
  EXPECT_EQ(ctl()->paused, 1);
  // Drops what the pause call itself asked for, so that only the tick's requests are checked.
  m.trace.clear();
  tick();
  EXPECT_TRUE(requests().empty()) << "held while paused";

  voice = kSndStreamPaused;
  // The first tick brings the countdown to 1 and does nothing else; the second brings it to 0 and
  // resumes the stream, which also clears the paused flag set above.
  ctl()->countdown = 2;
  tick();
  EXPECT_TRUE(requests().empty());
  tick();
  EXPECT_EQ(requests(), (Trace{"SndStream_SetPaused"}));
  EXPECT_EQ((*pause).calls.back(), std::make_tuple(0, 0));
  EXPECT_EQ(ctl()->paused, 0);
  // The stream still reads as paused, so a countdown that ran on or fired twice at 0 would resume
  // it again.
  tick();
  EXPECT_TRUE(requests().empty()) << "the countdown stays at 0";
}

TEST_F(StreamControl, APlayingStreamRestoresItsGroupAndFollowsItsPosition) {
  voice = kSndStreamPlaying;
  // With the stream playing, the end of the countdown sets the volume of group 0 and makes no
  // pause call.
  ctl()->countdown = 1;
  played = 4000;
  tick();
  EXPECT_EQ(requests(), (Trace{"SndLib_SetGroupVolume"}));
  EXPECT_EQ((*group_volume)[0], std::make_tuple(u8{0}, 0.75f));
  // While a voice stream plays, atrac_size holds its last position; after an ATRAC play the same
  // field holds the size of the music.
  EXPECT_EQ(ctl()->atrac_size, 4000);

  // Back from 4000 to 100, which is lower but not the start.
  played = 100;  // looped: the volume is applied again
  tick();
  EXPECT_EQ(requests(), (Trace{"SndAtrac_SetVolume", "SndLib_SetGroupVolume"}));
  played = 0;  // back to its start: stopped and started again from its name
  tick();
  EXPECT_EQ(requests(), (Trace{"SndStream_Stop"}));
  EXPECT_EQ(ctl()->pending, kSndStreamPendingVoice);
  // The stored position is already 0, and an equal position does not count as going back.
  // Otherwise the stream would be stopped on each tick until it leaves its start.
  played = 0;
  tick();
  EXPECT_TRUE(requests().empty()) << "the position did not go back";
}

// ---- the music ----

TEST_F(StreamControl, AtracPlayRemembersTheMusicAndRefusesWhileItIsNotIdle) {
  // The address and the size are kept in the record because the restart after a power suspend
  // needs them.
  EXPECT_EQ(Snd_AtracPlay(g(), ctl(), 0, kMusic, kMusicSize), 0);
  EXPECT_EQ((*atrac_start)[0], std::make_tuple(0, kMusic, kMusicSize));
  EXPECT_EQ(ctl()->atrac_data, kMusic);
  EXPECT_EQ(ctl()->atrac_size, kMusicSize);
  atrac = 2;
  // A refused play must leave the stored music alone, or a later resume would start music that
  // never played.
  EXPECT_EQ(Snd_AtracPlay(g(), ctl(), 0, kMusic + 16, 5), -1);
  EXPECT_EQ(atrac_start->count(), 1u);
  EXPECT_EQ(ctl()->atrac_data, kMusic);
}

TEST_F(StreamControl, AtracFadeOutStopsAtOnceOrStepsTheVolumeDownThenRestoresTheOption) {
  struct Case {
    s32 state;
    s32 frames;
    s8 option;
    s32 result;
  };
  // −1 means there was nothing to stop, 0 a stop asked at once, 1 a fade begun. A stop at once
  // comes from a time of 0, from a state other than outputting, or from an option of 0, where
  // there is no volume to step down.
  const Case cases[] = {
      {kSndAtracIdle, 30, 15, -1},
      {kSndAtracFinishing, 30, 15, -1},
      {kSndAtracOutputting, 0, 15, 0},
      {kSndAtracPaused, 30, 15, 0},
      {2, 30, 15, 0},
      {kSndAtracOutputting, 30, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.frames << " " << int{c.option});
    atrac = c.state;
    music_option = c.option;
    EXPECT_EQ(Snd_AtracFadeOut(g(), ctl(), 0, c.frames), c.result);
    EXPECT_EQ(requests(), c.result == 0 ? Trace{"SndAtrac_RequestStop"} : Trace{});
    EXPECT_EQ(ctl()->fade_step, 0.0f);
  }

  atrac = kSndAtracOutputting;
  music_option = 15;
  // The cases above left their stop requests here, and the loop below ends on the first one.
  atrac_stop->calls.clear();
  EXPECT_EQ(Snd_AtracFadeOut(g(), ctl(), 0, 30), 1);
  EXPECT_EQ(ctl()->fade_volume, 1.0f);
  f32 last = 1.0f;
  s32 ticks = 0;
  // The limit of 40 makes a fade that never stops fail the tick count below rather than hang the
  // test.
  while (atrac_stop->count() == 0 && ticks < 40) {
    atrac_volume->calls.clear();
    tick();
    ++ticks;
    // The last tick is left out because it raises the volume again, to the option's 0.75, after
    // the falling steps.
    if (atrac_stop->count() == 0) {
      ASSERT_EQ(atrac_volume->count(), 1u);
      EXPECT_LT(std::get<1>((*atrac_volume)[0]), last);
      last = std::get<1>((*atrac_volume)[0]);
    }
  }
  EXPECT_EQ(ticks, 30);
  EXPECT_EQ(atrac_stop->count(), 1u);
  ASSERT_EQ(atrac_volume->count(), 1u);
  EXPECT_EQ(std::get<1>((*atrac_volume)[0]), 0.75f) << "the option volume for the next music";
  EXPECT_EQ(ctl()->fade_step, 0.0f);
  // The music still reads as outputting, so a fade that had not ended would ask for another stop
  // or volume here.
  m.trace.clear();
  tick();
  EXPECT_TRUE(requests().empty());
}

// The stop returns 0 until the slot is idle and 1 from then on, so a caller can repeat the call
// until it gives 1.
TEST_F(StreamControl, AtracStopAsksOnceAndIsPolledToOne) {
  atrac = kSndAtracOutputting;
  EXPECT_EQ(Snd_AtracStop(g(), ctl()), 0);
  EXPECT_EQ(requests(), (Trace{"SndAtrac_RequestStop"}));
  atrac = kSndAtracFinishing;
  EXPECT_EQ(Snd_AtracStop(g(), ctl()), 0);
  EXPECT_EQ(Snd_AtracStop(g(), ctl()), 0);
  EXPECT_TRUE(requests().empty()) << "not asked again while finishing";
  atrac = kSndAtracIdle;
  EXPECT_EQ(Snd_AtracStop(g(), ctl()), 1);
  EXPECT_EQ(Snd_AtracGetState(g(), ctl()), kSndAtracIdle);
}

TEST_F(StreamControl, APowerSuspendStopsBothAndTheResumeRestartsOnlyTheMusicFromItsStart) {
  Snd_StreamPlay(g(), ctl(), 0, name("v.str"));
  Snd_AtracPlay(g(), ctl(), 0, kMusic, kMusicSize);
  voice = kSndStreamPlaying;
  atrac = kSndAtracOutputting;
  m.trace.clear();

  *g_SndSuspended = 1;
  tick();
  // Both are stopped, but the record has a single pending mark, and the music takes it over the
  // voice stream.
  EXPECT_EQ(requests(), (Trace{"SndStream_Stop", "SndAtrac_RequestStop"}));
  EXPECT_EQ(ctl()->pending, kSndStreamPendingAtrac);
  voice = kSndStreamIdle;
  atrac = kSndAtracIdle;
  tick();
  EXPECT_TRUE(requests().empty()) << "nothing starts while suspended";

  *g_SndSuspended = 0;
  tick();
  EXPECT_EQ(requests(), (Trace{"SndAtrac_Start", "SndAtrac_SetVolume", "SndLib_SetGroupVolume"}));
  // The size has to come through the suspend unchanged, although its field follows the position
  // whenever a voice stream plays.
  EXPECT_EQ(atrac_start->calls.back(), std::make_tuple(0, kMusic, kMusicSize));
  EXPECT_EQ(ctl()->pending, kSndStreamPendingNone);
  // The one start is the play at the top of the test.
  EXPECT_EQ(started.size(), 1u) << "the voice stream is not restarted";
}

// Without music the pending mark goes to the voice stream. Its name is still in the buffer, so the
// restart needs nothing from the caller, and the single '@' shows that it is not formatted again.
TEST_F(StreamControl, APowerSuspendDuringAVoiceStreamAloneRestartsItFromItsName) {
  Snd_StreamPlay(g(), ctl(), 0, name("v.str"));
  voice = kSndStreamPlaying;
  *g_SndSuspended = 1;
  tick();
  EXPECT_EQ(ctl()->pending, kSndStreamPendingVoice);
  voice = kSndStreamIdle;
  // The stream is idle and a start is pending, but the suspend flag holds it back.
  tick();
  EXPECT_EQ(started.size(), 1u);
  *g_SndSuspended = 0;
  tick();
  EXPECT_EQ(started, (std::vector<std::string>{"@v.str", "@v.str"}));
}

TEST(StreamControlRegistration, EveryFunctionAndDatumIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Snd_StreamControlTick),
      FUNCTION_AT(Snd_StreamPlay),
      FUNCTION_AT(Snd_StreamOpenByName),
      FUNCTION_AT(Snd_StreamStop),
      FUNCTION_AT(Snd_StreamStopNow),
      FUNCTION_AT(Snd_StreamReleaseHeld),
      FUNCTION_AT(Snd_StreamIsBusy),
      FUNCTION_AT(Snd_StreamGetStatus),
      FUNCTION_AT(Snd_StreamSetPaused),
      FUNCTION_AT(Snd_ApplyMusicVolume),
      FUNCTION_AT(Snd_AtracPlay),
      FUNCTION_AT(Snd_AtracFadeOut),
      FUNCTION_AT(Snd_AtracStopSlot),
      FUNCTION_AT(Snd_AtracGetState),
      FUNCTION_AT(Snd_AtracStop),
  });
  // Each row is an address, a name and a size in bytes. The name format has the 4 bytes up to the
  // next datum, which "@%s" and its terminator fill exactly.
  expect_data_at({
      {0x08a7c810, "g_SndStreamCtl", 288},
      {0x08a4d11c, "k_SndStreamGroupVolume", 4},
      {0x08a4d120, "k_SndMusicFadeFloor", 4},
      {0x08a4d124, "k_SndStreamNameFormat", 0},
      {0x08a4d128, "k_SndMusicVolumeDivisor", 4},
      {0x08a4d12c, "k_SndMusicFadeDivisor", 4},
      {0x08a4d130, "k_SndMusicFadeStopLevel", 4},
  });
}

}  // namespace
