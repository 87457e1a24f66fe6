#include "tests/support/synthetic_sound.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "game/flow/loading/loading.h"
#include "game/sound/3d/emitters.h"
#include "game/sound/3d/listener_math.h"
#include "game/sound/lib/banks.h"
#include "game/sound/lib/library.h"
#include "game/sound/lib/mix_groups.h"
#include "game/sound/lib/play.h"
#include "game/sound/lib/sound_config.h"
#include "game/sound/lib/voice_start.h"
#include "game/sound/lib/voices.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/manager/stream_control.h"
#include "tests/support/synthetic_game.h"
#include "tools/fixtures/cdi_writer.h"
#include "tools/fixtures/omd_writer.h"
#include "tools/fixtures/sound_bank_writer.h"

namespace {

// The resource ids of the banks' tables and samples: two a bank from here.
constexpr s16 kSoundFirstResource = 160;
// Every tone: 64 VAG blocks (1,792 samples, some 40 ms) at a quarter of full scale.
constexpr u32 kSoundToneBlocks = 64;
constexpr u8 kSoundToneShift = 2;
// The mix group of every sound (the root, at full volume) and its voice-limit group.
constexpr u8 kSoundMixGroup = 0;
constexpr s8 kSoundLimitGroup = 0;

// The library's configuration: group 0 the root (no parent, volume 100 of the divisor 100, pan
// 64 the centre, no effect preset); limit group 0 holds the 28 effect voices. The 3D
// parameters are not in the text: their defaults (below) stand.
constexpr const char* kSoundConfigText = "MIX0 = NONE 100 64 NONE\nLIM0 = 28\n#END\n";

std::vector<u8> sound_words(const std::vector<f32>& values) {
  std::vector<u8> b(4 * values.size());
  std::memcpy(b.data(), values.data(), b.size());
  return b;
}

// Bank `bank` as its two resources.
std::vector<std::vector<u8>> sound_bank_records(const SyntheticSoundBank& bank, s16 first_id) {
  FixtureSoundBank b;
  b.number = bank.number;
  b.is_3d = bank.is_3d;
  FixtureSound s;
  s.group = kSoundMixGroup;
  s.limit_group = kSoundLimitGroup;
  b.sounds.assign(bank.sounds, s);
  b.tone = {kSoundToneBlocks, bank.half_period, kSoundToneShift};
  const FixtureSoundBankFiles f = fixture_sound_bank(b);
  const std::string name = bank.name;
  return {fixture_cdi_plain(name + (bank.is_3d ? "_3H" : "_H"), first_id, f.table),
          fixture_cdi_plain(name + "_B", static_cast<s16>(first_id + 1), f.data)};
}

#define PLANT(name, value) game.plant_value(#name, name.addr, value)

// The Doppler shift of the 3D emitters: the angle between a source's motion and the line to the
// listener (an arccosine), its cosine, and the shift's scale. The arccosine's tables hold one
// cubic a row, each the Taylor polynomial at its row's centre (rows at multiples of 1/46, the
// argument rounded to the nearest): acos itself below 0.5; from 0.5 the game takes
// acos(a) = 2 asin(sqrt((1 - a) / 2)), the large table asin; negative arguments are pi minus
// the angle. The cosine takes quarter turns (2 / pi a radian). A velocity is in units (metres)
// a tick and the shift is taken over the tick's seconds (1,000 ms), against the speed of sound,
// 340 m/s; pitch factors stay between 1/2 and 2 (parameter 3 of the configuration).
void plant_3d_doppler(SyntheticGame& game) {
  constexpr f64 kRowsPerUnit = 46.0;
  const auto rows = [](f64 (*d0)(f64), f64 (*d1)(f64), f64 (*d2)(f64), f64 (*d3)(f64)) {
    std::vector<f32> words;
    for (s32 n = 0; n < kSnd3DAcosRows; ++n) {
      const f64 o = n / kRowsPerUnit;
      for (f64 c : {d3(o) / 6.0, d2(o) / 2.0, d1(o), d0(o)}) words.push_back(static_cast<f32>(c));
    }
    return sound_words(words);
  };
  game.plant("k_Snd3DAcosSmallTable", k_Snd3DAcosSmallTable.addr,
             rows([](f64 x) { return std::acos(x); }, [](f64 x) { return -1.0 / std::sqrt(1.0 - x * x); },
                  [](f64 x) { return -x / std::pow(1.0 - x * x, 1.5); },
                  [](f64 x) { return -(1.0 + 2.0 * x * x) / std::pow(1.0 - x * x, 2.5); }));
  game.plant("k_Snd3DAcosLargeTable", k_Snd3DAcosLargeTable.addr,
             rows([](f64 x) { return std::asin(x); }, [](f64 x) { return 1.0 / std::sqrt(1.0 - x * x); },
                  [](f64 x) { return x / std::pow(1.0 - x * x, 1.5); },
                  [](f64 x) { return (1.0 + 2.0 * x * x) / std::pow(1.0 - x * x, 2.5); }));
  PLANT(k_Snd3DAcosSplit, 0.5f);
  PLANT(k_Snd3DAcosIndexScale, static_cast<f32>(kRowsPerUnit));
  PLANT(k_Snd3DAcosStep, static_cast<f32>(1.0 / kRowsPerUnit));
  PLANT(k_Snd3DAcosLargeBase, 1.0f);
  PLANT(k_Snd3DAcosLargeFactor, 0.5f);
  PLANT(k_Snd3DAcosReflectHigh, 3.14159274f);
  PLANT(k_Snd3DAcosReflectLow, -8.74227766e-8f);
  PLANT(k_Snd3DCosScale, 0.636619772f);
  PLANT(k_Snd3DMsPerUnit, 1000.0f);
  PLANT(k_Snd3DDopplerKa, 1.0f);
  PLANT(k_Snd3DDopplerKb, 340.0f);
}

#undef PLANT

}  // namespace

#define PLANT(name, value) game.plant_value(#name, name.addr, value)
#define PLANT_TEXT(name, text) game.plant_string(#name, name.addr(), text)

void plant_sound(SyntheticGame& game) {
  // The banks in the boot's sound pack.
  std::vector<std::vector<u8>> records;
  s16 id = kSoundFirstResource;
  for (const SyntheticSoundBank& bank : kSyntheticSoundBanks) {
    for (std::vector<u8>& r : sound_bank_records(bank, id)) records.push_back(std::move(r));
    id = static_cast<s16>(id + 2);
  }
  // The debriefing's voice table: its count at +4, the message numbers from +8.
  FixtureRecord table(8 + 2 * std::size(kSyntheticDebriefPages));
  table.put<s32>(4, static_cast<s32>(std::size(kSyntheticDebriefPages)));
  for (size_t i = 0; i < std::size(kSyntheticDebriefPages); ++i) table.put<s16>(8 + 2 * i, kSyntheticDebriefPages[i]);
  records.push_back(fixture_cdi_plain(kSyntheticDebriefVoiceTable, id, table.bytes));
  bool placed = false;
  for (FixtureCdiRegion& region : game.regions) {
    if (region.name != kBootPackNames[kBootPacks - 1]) continue;
    region.payload = fixture_cdi_records(records);
    placed = true;
  }
  if (!placed) game.regions.push_back({kBootPackNames[kBootPacks - 1], fixture_cdi_records(records)});

  // A bank's resources by its name: the table of a plain bank, of a 3D bank, and the samples.
  PLANT_TEXT(k_SndBank3DHeaderFormat, "%s_3H");
  PLANT_TEXT(k_SndBankBodyFormat, "%s_B");
  PLANT_TEXT(k_SndBankHeaderFormat, "%s_H");

  // The configuration text the engine's start hands the library, and what its reader needs:
  // the end marker, the key formats, the words of "none", a parent and a preset, the volume
  // divisor; the six 3D parameters' keys and defaults (parameters 0, 2 and 5 share theirs: 1,
  // the Doppler shift at its full scale, parameter 2; pitch factors between 1/2 and 2,
  // parameter 3).
  game.plant_string("the sound configuration text", kSyntheticSoundConfigAt, kSoundConfigText);
  PLANT(g_SndLibConfigText, kSyntheticSoundConfigAt);
  PLANT_TEXT(k_SndCfgEndMarker, "#END");
  PLANT_TEXT(k_SndCfgParentPrefix, "GRP");
  PLANT_TEXT(k_SndCfgPresetPrefix, "FX");
  PLANT_TEXT(k_SndCfgGroupKeyFormat, "MIX%d");
  PLANT_TEXT(k_SndCfgPresetKeyFormat, "FXP%d");
  PLANT_TEXT(k_SndCfgLimitKeyFormat, "LIM%d");
  PLANT_TEXT(k_SndCfg3DKey0, "3D_PARAM0");
  PLANT_TEXT(k_SndCfg3DKey1, "3D_PARAM1");
  PLANT_TEXT(k_SndCfg3DKey2, "3D_DOPPLER");
  PLANT_TEXT(k_SndCfg3DKey3, "3D_PITCH");
  PLANT_TEXT(k_SndCfg3DKey4, "3D_PARAM4");
  PLANT_TEXT(k_SndCfg3DKey5, "3D_PARAM5");
  PLANT_TEXT(k_SndCfgNoneWord, "NONE");
  PLANT(k_SndCfgVolumeDivisor, 100.0f);
  PLANT(k_SndCfg3DDefaultA, 1.0f);
  PLANT(k_SndCfg3DDefault1, 1.0f);
  PLANT(k_SndCfg3DDefault3, 2.0f);
  PLANT(k_SndCfg3DDefault4, 1.0f);

  // The voices: the first serial; linear volume curves (curve 0 the level itself, curve 1 its
  // complement) and pan gains (2 per step from the far side: 128 each at the centre); a bank's
  // pitch is the SAS's own (no conversion); an entry volume of 255 and a start level of 1 are
  // full; pitch ratios 2^(cents / 1200).
  PLANT(g_SndSerial, s32{1});
  std::vector<u8> curves(512), gains(128);
  for (u32 x = 0; x < 256; ++x) {
    curves[255 - x] = static_cast<u8>(x);
    curves[256 + 255 - x] = static_cast<u8>(255 - x);
  }
  for (u32 d = 0; d < 128; ++d) gains[d] = static_cast<u8>(2 * d);
  game.plant("g_SndVolumeCurves", g_SndVolumeCurves.addr, curves);
  game.plant("g_SndPanGains", g_SndPanGains.addr, gains);
  PLANT(k_SndPitchMultiplier, 1.0f);
  PLANT(k_SndPitchDivisor, 1.0f);
  PLANT(k_SndPitchAddend, 0.0f);
  PLANT(k_SndLevelScale, 255.0f);
  PLANT(k_SndSendDivisor, 128.0f);
  PLANT(k_SndChainStartVolume, 1.0f);
  PLANT(k_SndNoMaxVolume, 1.0f);
  PLANT(k_SndVolumeDivisor, 255.0f);
  PLANT(k_SndStartLevelScale, 255.0f);
  PLANT(k_SndStartTwo31, 2147483648.0f);
  PLANT(k_SndPitchTwo31A, 2147483648.0f);
  PLANT(k_SndPitchTwo31B, 2147483648.0f);
  PLANT(k_SndRatioAtZero, 1.0f);
  PLANT(k_SndRatioMax, 4.0f);
  PLANT(k_SndRatioDivisor, 1200.0f);
  PLANT(k_SndRatioBase, 2.0f);
  PLANT(k_SndLinkVolumeFactor, 1.0f);
  // The plays' volumes and volume factors, by number, by slot, in a group: all full.
  game.plant("the plays' volumes (k_SndPlayByNumberPlainVolume on)", k_SndPlayByNumberPlainVolume.addr,
             sound_words(std::vector<f32>(8, 1.0f)));

  // The manager: full volume at the start and after the effects option; the options' divisors
  // (15 steps; their groups, 7 to 9, are not configured here); positioned plays heard from anywhere on the
  // stage and placed unscaled; a fired delayed request keeps its volume; the music stream's
  // group 0 back at full volume.
  PLANT(k_SndStartVolumeScale, 1.0f);
  PLANT(k_SndEffectsVolumeScale, 1.0f);
  PLANT(k_SndEffectsVolumeDivisor, 15.0f);
  PLANT(k_SndOption7060Divisor, 15.0f);
  for (const auto& [name, addr, value] : std::vector<std::tuple<const char*, u32, f32>>{
           {"k_SndListenerScale", k_SndListenerScale.addr, 1.0f},
           {"k_SndListenerAxisScale", k_SndListenerAxisScale.addr, 1.0f},
           {"k_SndAtObjectLimit", k_SndAtObjectLimit.addr, 1.0e6f},
           {"k_SndAtObjectScale", k_SndAtObjectScale.addr, 1.0f},
           {"k_SndAtObjectThirdScale", k_SndAtObjectThirdScale.addr, 1.0f},
           {"k_SndPlay3DLimit", k_SndPlay3DLimit.addr, 1.0e6f},
           {"k_SndPlay3DScale", k_SndPlay3DScale.addr, 1.0f},
           {"k_SndPlay3DThirdScale", k_SndPlay3DThirdScale.addr, 1.0f},
           {"k_SndMoveScale", k_SndMoveScale.addr, 1.0f},
           {"k_SndMoveThirdScale", k_SndMoveThirdScale.addr, 1.0f},
           {"k_SndUpdate3DScale", k_SndUpdate3DScale.addr, 1.0f},
           {"k_SndUpdate3DThirdScale", k_SndUpdate3DThirdScale.addr, 1.0f},
           {"k_SndDelayedVolumeFloor", k_SndDelayedVolumeFloor.addr, 0.0f},
           {"k_SndListenerSphereRadius", k_SndListenerSphereRadius.addr, 100.0f},
           {"k_SndStreamGroupVolume", k_SndStreamGroupVolume.addr, 1.0f},
       })
    game.plant_value(name, addr, value);

  // The 3D module: full gain closer than an entry's near distance; audible from a gain of 0.01;
  // the pan from the direction (a quarter turn is 64 steps of pan; behind the listener from half
  // a turn); the emitters' volume at most full and stopped at 0; points carried into listener
  // space with w 1; the arctangent one polynomial on [0, 1] (|error| < 0.001), reflected beyond.
  PLANT(k_Snd3DGainFull, 1.0f);
  PLANT(k_Snd3DUpdateFull, 1.0f);
  game.plant("the 3D plays' thresholds and volumes (k_Snd3DThresholdByNumberPlain on)",
             k_Snd3DThresholdByNumberPlain.addr,
             sound_words({0.01f, 1.0f, 0.01f, 0.01f, 1.0f, 0.01f, 0.01f, 1.0f, 0.01f, 0.01f, 1.0f, 0.01f}));
  PLANT(k_Snd3DAngleBehindRight, 3.14159265f);
  PLANT(k_Snd3DAngleBehindLeft, -3.14159265f);
  PLANT(k_Snd3DAngleLeft, -1.57079633f);
  PLANT(k_Snd3DAnglePerPan, 1.57079633f / 64.0f);
  PLANT(k_Snd3DCosLow, -1.0f);
  PLANT(k_Snd3DMaxVolume, 1.0f);
  PLANT(k_Snd3DSilence, 0.0f);
  PLANT(k_Snd3DViewW, 1.0f);
  PLANT(k_Snd3DPointW, 1.0f);
  PLANT(k_Snd3DAtanSplit, 1.0f);
  PLANT(k_Snd3DAtanReflectHigh, 1.57079633f);
  PLANT(k_Snd3DAtanReflectLow, 0.0f);
  PLANT(k_Snd3DAtanIndexScale, 0.0f);  // one row for the whole of [0, 1]
  PLANT(k_Snd3DAtanStep, 0.0f);
  game.plant("k_Snd3DAtanTable[0]", k_Snd3DAtanTable.addr,
             sound_words({0.079331f, 0.0f, -0.288679f, 0.0f, 0.995354f, 0.0f}));
  plant_3d_doppler(game);
}

#undef PLANT
#undef PLANT_TEXT
