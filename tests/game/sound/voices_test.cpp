// The voice table and voice limits on the runtime's SAS mixer, with planted curves and pan
// gains: the tick's volumes (slew, cap, effect send), the state transitions of the end-flag
// pass, the start timeout, the flushes, voice stealing, and the curves and pan law.
#include "game/sound/lib/mix_groups.h"
#include "game/sound/lib/voices.h"
#include "tests/game/sound/sound_fixture.h"

namespace {

class Voices : public SoundTest {
 protected:
  Voices() {
    real_sas();
    fake_heap();
    EXPECT_EQ(Sas_InitDefault(g()), 0);
    // Curve 0 gives the level itself, curve 1 its mirror; gain = 2 × pan distance.
    for (u32 x = 0; x < 256; ++x) {
      m.poke<u8>(g_SndVolumeCurves.addr + 255 - x, static_cast<u8>(x));
      m.poke<u8>(g_SndVolumeCurves.addr + 256 + 255 - x, static_cast<u8>(255 - x));
    }
    for (u32 d = 0; d < 128; ++d) m.poke<u8>(g_SndPanGains.addr + d, static_cast<u8>(2 * d));
    m.plant(k_SndLevelScale, 255.0f);
    m.plant(k_SndSendDivisor, 128.0f);
    m.plant(k_SndChainStartVolume, 1.0f);
    EXPECT_EQ(read_config("MIX0 = NONE 100 64 NONE\nMIX1 = GRP0 100 64 FX1\nMIX2 = GRP0 50 64 NONE\n"
                          "FXP1 = 1 0 0\nLIM0 = 2\nLIM1 = 4\n#END\n"),
              0);
    EXPECT_EQ(SndLib_InitGroups(g()), 0);
    EXPECT_EQ(SndLib_VoiceTableCreate(g()), 0);
    EXPECT_EQ(SndLib_LimitCreate(g()), 0);
    // Three VAG blocks of data and the end, for voices that really play.
    u8 blocks[64] = {};
    blocks[49] = 7;
    m.poke_bytes(kVag, blocks, sizeof blocks);
  }
  static constexpr u32 kVag = kSndScratch + 0x1000;

  SndVoiceTableP table() { return *g_SndVoiceTable; }
  SndVoiceRecordP rec(s32 v) { return SndLib_VoiceRecordOf(g(), 0, v); }
  // A playing voice at full scale in mix group 2 (volume 0.5), centred.
  void playing(s32 v) {
    const SndVoiceRecordP r = rec(v);
    r->state = kSndVoicePlaying;
    r->group = 2;
    r->send_group = 2;
    r->volume_factor = r->volume_scale = r->volume = 1.0f;
    r->base_pan = 64;
  }
  // A voice with data set up and marked for key-on, as the voice start leaves it.
  void starting(s32 v) {
    rec(v)->state = kSndVoiceStarting;
    ASSERT_EQ(Sas_SetVoice(g(), v, kVag, 64, 0), 0);
    SndLib_MarkKeyOn(g(), v);
  }
  void fake_heap() {
    m.fake(os::sceKernelAllocPartitionMemory, [](Game, s32, Ptr<const char>, s32, u32, u32) -> s32 { return 7; });
    m.fake(os::sceKernelGetBlockHeadAddr, [](Game, s32) -> u32 { return 0x08BA1000; });
  }
};

TEST_F(Voices, TickSlewsVolumesTowardTheCurveLevelAndCapsThem) {
  playing(0);
  // level = trunc(0.5 × 1 × 255) = 127; 127 × 16 = 2032; centre gains 126 / 128.
  const s32 left[] = {256, 512, 768, 1000, 1000};
  const s32 right[] = {256, 512, 768, 1016, 1016};
  for (int t = 0; t < 5; ++t) {
    ASSERT_EQ(SndLib_VoiceTick(g()), 0);
    EXPECT_EQ(g_sas.voices[0].left_volume, left[t]) << t;
    EXPECT_EQ(g_sas.voices[0].right_volume, right[t]) << t;
    EXPECT_EQ(g_sas.voices[0].effect_left, 0);
  }
  EXPECT_EQ(rec(0)->last_level, 2032);
  EXPECT_EQ(rec(0)->age, 5);
  EXPECT_EQ(rec(0)->last_left, 1000);
  // A volume falls by at most 256 per update too.
  rec(0)->volume = 0.0f;
  SndLib_VoiceTick(g());
  EXPECT_EQ(g_sas.voices[0].left_volume, 744);
  // Effect send only through a chain whose one preset group is group 1: S = 1 × 64 / 128.
  playing(1);
  rec(1)->send_group = 1;
  rec(1)->send_level = 64;
  rec(1)->last_left = 1000;
  rec(1)->last_right = 1016;
  rec(1)->last_send_left = rec(1)->last_send_right = 400;
  SndLib_VoiceTick(g());
  EXPECT_EQ(g_sas.voices[1].effect_left, 500);
  EXPECT_EQ(g_sas.voices[1].effect_right, 508);
  // A send level that drives the send past 4096 stops there.
  rec(1)->send_level = 255;
  m.plant(k_SndSendDivisor, 16.0f);
  rec(1)->last_send_left = 3900;
  SndLib_VoiceTick(g());
  EXPECT_EQ(g_sas.voices[1].effect_left, 4096);
  EXPECT_EQ(rec(1)->last_send_left, 4096);
}

TEST_F(Voices, FollowTheMixersEndFlagsAndGiveUpSilentStarts) {
  starting(3);
  SndLib_VoiceUpdateEnds(g());
  EXPECT_EQ(rec(3)->state, kSndVoiceStarting);  // not keyed on yet: SAS reports it ended
  SndLib_FlushKeyOn(g());
  EXPECT_EQ(table()->key_on_mask, 0u);
  SndLib_VoiceUpdateEnds(g());
  EXPECT_EQ(rec(3)->state, kSndVoicePlaying);
  // It leaves its limit group when it has ended.
  s32 place = -1;
  const Ptr<s32> place_out(kSndScratch + 0x2000);
  ASSERT_EQ(SndLib_LimitAlloc(g(), 5, place_out, 0), 0);
  place = *place_out;
  SndLib_LimitEnter(g(), 5, place, 0, 3);
  rec(3)->serial = 77;
  EXPECT_EQ(SndLib_VoiceFind(g(), 0, 77), 3);
  EXPECT_EQ(SndLib_VoiceFind(g(), 1, 77), kSndNotFound);
  Sas_SetKeyOff(g(), 3);
  SndLib_VoiceUpdateEnds(g());
  EXPECT_EQ(rec(3)->state, kSndVoiceEnded);
  SndLib_VoiceTick(g());
  EXPECT_EQ(rec(3)->state, kSndVoiceFree);
  EXPECT_EQ(rec(3)->serial, 0u);
  EXPECT_EQ(SndLib_LimitFree(g(), 0), 2);
  EXPECT_EQ(SndLib_VoiceFind(g(), 0, 77), kSndNotFound);
  // A start that never reports playing is given up after 120 updates, and leaves its limit
  // group: a later steal from the group cannot cut the next sound given voice 4.
  rec(4)->state = kSndVoiceStarting;
  ASSERT_EQ(SndLib_LimitAlloc(g(), 5, place_out, 0), 0);
  SndLib_LimitEnter(g(), 5, *place_out, 0, 4);
  rec(4)->serial = 78;
  EXPECT_EQ(SndLib_LimitFree(g(), 0), 1);
  for (int t = 0; t < 119; ++t) SndLib_VoiceTick(g());
  EXPECT_EQ(rec(4)->state, kSndVoiceStarting);
  SndLib_VoiceTick(g());
  EXPECT_EQ(rec(4)->state, kSndVoiceFree);
  EXPECT_EQ(SndLib_LimitFree(g(), 0), 2);
  EXPECT_EQ((*g_SndVoiceLimits)->groups[0].voices[*place_out], -1);
  EXPECT_EQ(SndLib_VoiceFind(g(), 0, 78), kSndNotFound);
}

TEST_F(Voices, KeyOffInTheStartUpdateWaitsUntilTheVoicePlays) {
  starting(5);
  SndLib_MarkKeyOff(g(), 5);
  SndLib_FlushKeyOn(g());
  SndLib_FlushKeyOff(g());
  EXPECT_EQ(table()->key_off_mask, 1u << 5);
  EXPECT_EQ(g_sas.voices[5].playing, 1u);
  SndLib_VoiceUpdateEnds(g());
  SndLib_FlushKeyOff(g());
  EXPECT_EQ(table()->key_off_mask, 0u);
  EXPECT_EQ(g_sas.voices[5].playing, 0u);
  // Bits of free or ended voices are dropped unsent.
  SndLib_MarkKeyOff(g(), 6);
  SndLib_FlushKeyOff(g());
  EXPECT_EQ(table()->key_off_mask, 0u);
  // The pitch flush sends each marked voice's pitch.
  rec(7)->sas_pitch = 0x800;
  SndLib_MarkPitch(g(), 7 + 32);  // the low 5 bits name the voice
  SndLib_FlushPitch(g());
  EXPECT_EQ(g_sas.voices[7].pitch, 0x800);
  EXPECT_EQ(table()->pitch_mask, 0u);
}

TEST_F(Voices, AFullLimitGroupStealsTheLeastImportantOldestVoice) {
  struct Case {
    const char* name;
    s32 prio0, age0, prio1, age1, priority;
    s32 result, place;
  } cases[] = {
      {"equal priorities: the older", 5, 10, 5, 40, 5, 0, 1},
      {"equal priorities, older first", 5, 40, 5, 10, 5, 0, 0},
      {"equal ages keep the first", 5, 10, 5, 10, 5, 0, 0},
      {"a less important sound", 5, 10, 5, 40, 4, kSndErrNoSteal, 0},
      {"the lowest priority", 3, 10, 5, 40, 5, 0, 0},
      {"the lowest priority second", 5, 10, 3, 5, 3, 0, 1},
  };
  const Ptr<s32> place(kSndScratch + 0x2000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SndLib_VoiceTableReset(g());
    SndLib_LimitInit(g(), *g_SndVoiceLimits);
    SndLib_LimitEnter(g(), c.prio0, 0, 0, 10);
    SndLib_LimitEnter(g(), c.prio1, 1, 0, 11);
    rec(10)->state = rec(11)->state = kSndVoicePlaying;
    rec(10)->age = c.age0;
    rec(11)->age = c.age1;
    EXPECT_EQ(SndLib_LimitAlloc(g(), c.priority, place, 0), c.result);
    EXPECT_EQ(*place, c.place);
    if (c.result == 0) {
      EXPECT_EQ(table()->key_off_mask, 1u << (10 + c.place));
      EXPECT_EQ(SndLib_LimitFree(g(), 0), 1);
      EXPECT_EQ((*g_SndVoiceLimits)->groups[0].voices[c.place], -1);
    } else {
      EXPECT_EQ(table()->key_off_mask, 0u);
    }
  }
  // A voice still starting is freed at once and only its own key-on is dropped.
  SndLib_VoiceTableReset(g());
  SndLib_LimitInit(g(), *g_SndVoiceLimits);
  SndLib_LimitEnter(g(), 1, 0, 0, 12);
  SndLib_LimitEnter(g(), 5, 1, 0, 13);
  rec(12)->state = kSndVoiceStarting;
  SndLib_MarkKeyOn(g(), 12);
  SndLib_MarkKeyOn(g(), 14);
  ASSERT_EQ(SndLib_LimitAlloc(g(), 5, place, 0), 0);
  EXPECT_EQ(*place, 0);
  EXPECT_EQ(rec(12)->state, kSndVoiceFree);
  EXPECT_EQ(table()->key_on_mask, 1u << 14);
  EXPECT_EQ(table()->key_off_mask, 0u);
  // A group with room gives its lowest empty place; groups without voices give none.
  EXPECT_EQ(SndLib_LimitAlloc(g(), 1, place, 1), 0);
  EXPECT_EQ(*place, 0);
  EXPECT_EQ(SndLib_LimitAlloc(g(), 1, place, 5), kSndErrLimitGroup);
  EXPECT_EQ(SndLib_LimitAlloc(g(), 1, place, 32), kSndErrLimitGroup);
  EXPECT_EQ(SndLib_LimitAlloc(g(), 1, place, -1), kSndErrLimitGroup);
  EXPECT_EQ(SndLib_LimitSize(g(), 1), 4);
  EXPECT_EQ(SndLib_LimitSize(g(), 40), kSndErrLimitGroup);
}

TEST_F(Voices, StoppingAGroupLeavesTheStreamVoices) {
  SndLib_LimitEnter(g(), 1, 0, 1, 29);
  SndLib_LimitEnter(g(), 1, 1, 1, 3);
  SndLib_LimitEnter(g(), 1, 2, 1, 30);
  SndLib_LimitEnter(g(), 1, 3, 1, 6);
  ASSERT_EQ(SndLib_LimitStopGroup(g(), 1), 0);
  EXPECT_EQ(table()->key_off_mask, (1u << 3) | (1u << 6));
  EXPECT_EQ(SndLib_LimitFree(g(), 1), 2);
  EXPECT_EQ((*g_SndVoiceLimits)->groups[1].voices[0], 29);
  EXPECT_EQ((*g_SndVoiceLimits)->groups[1].voices[2], 30);
  EXPECT_EQ((*g_SndVoiceLimits)->groups[1].voices[1], -1);
}

TEST_F(Voices, CurvesAndPanLaw) {
  struct Curve {
    s32 curve, level, value;
  } curves[] = {{0, -1, 0}, {0, 0, 0}, {0, 100, 100}, {0, 255, 255}, {0, 300, 255}, {1, 100, 155}, {5, 100, 155}};
  for (const Curve& c : curves)
    EXPECT_EQ(SndLib_VolumeCurve(g(), c.curve, c.level), c.value) << c.curve << " " << c.level;
  const Ptr<s32> gains(kSndScratch + 0x2000);
  struct Pan {
    s32 pan, left, right;
  } pans[] = {{200, 2 * 72, 2 * 55}, {0, 254, 0},     {127, 0, 254},
              {64, 126, 128},        {-64, 126, 128}, {-300, 2 * 82, 2 * 45}};
  for (const Pan& p : pans) {
    SndLib_PanGains(g(), p.pan, gains, gains + 1);
    EXPECT_EQ(gains[0], p.left) << p.pan;
    EXPECT_EQ(gains[1], p.right) << p.pan;
  }
  EXPECT_EQ(SndLib_WrapPan(g(), 400), 145 - 255);
  // A loaded curve replaces its row.
  u8 flat[256];
  std::memset(flat, 9, sizeof flat);
  m.poke_bytes(kSndScratch + 0x3000, flat, sizeof flat);
  EXPECT_EQ(SndLib_LoadVolumeCurve(g(), Ptr<const u8>(kSndScratch + 0x3000), 1), 0);
  EXPECT_EQ(SndLib_VolumeCurve(g(), 1, 17), 9);
  EXPECT_EQ(SndLib_VolumeCurve(g(), 0, 17), 17);
}

TEST_F(Voices, RecordsAllocationResetAndSilence) {
  for (s32 v = 0; v < kSndEffectVoices; ++v) {
    EXPECT_EQ(SndLib_VoiceAllocRecord(g(), 0), v);
    rec(v)->state = kSndVoicePlaying;
  }
  EXPECT_EQ(SndLib_VoiceAllocRecord(g(), 0), kSndErrNoVoice);  // 29..31 are not handed out
  EXPECT_EQ(SndLib_VoiceAllocRecord(g(), 1), 0);
  EXPECT_EQ(SndLib_VoiceAllocRecord(g(), 2), kSndErrNoVoice);
  EXPECT_EQ(SndLib_VoiceRecordOf(g(), 1, 2).addr(), table().addr() + 2432 + 2 * 76);
  const Ptr<u8> states(kSndScratch + 0x2000);
  SndLib_VoiceCopyStates(g(), states);
  EXPECT_EQ(states[28], kSndVoicePlaying);
  EXPECT_EQ(states[29], kSndVoiceFree);
  // The reset keeps the serial and the pitch factor.
  rec(2)->serial = 5;
  rec(2)->pitch_factor = 1.5f;
  rec(2)->sas_pitch = 0x1234;
  SndLib_MarkKeyOn(g(), 2);
  SndLib_VoiceTableReset(g());
  EXPECT_EQ(rec(2)->state, kSndVoiceFree);
  EXPECT_EQ(rec(2)->serial, 5u);
  EXPECT_EQ(rec(2)->pitch_factor, 1.5f);
  EXPECT_EQ(rec(2)->sas_pitch, 0);
  EXPECT_EQ(table()->key_on_mask, 0u);
  // Silence: every voice but 31 keyed on with the silent block at unity pitch and no volume.
  ASSERT_EQ(SndLib_SilenceAll(g()), 0);
  for (s32 v = 0; v < 31; ++v) {
    EXPECT_EQ(g_sas.voices[v].vag_address, g_SndSilentBlock.addr) << v;
    EXPECT_EQ(g_sas.voices[v].playing, 1u) << v;
  }
  EXPECT_EQ(g_sas.voices[31].playing, 0u);
  ASSERT_EQ(SndLib_VoiceTableDestroy(g()), 0);
  EXPECT_FALSE(*g_SndVoiceTable);
  ASSERT_EQ(SndLib_LimitDestroy(g()), 0);
  EXPECT_FALSE(*g_SndVoiceLimits);
}

}  // namespace
