// The sound library's test machine: the configuration text's strings and constants planted at
// their image addresses, the SAS imports bound to the runtime's mixer (reset for each test),
// and guest room for texts and results.
#pragma once
#include <cstring>
#include <string>

#include "game/sound/lib/sas.h"
#include "game/sound/lib/sound_config.h"
#include "runtime/media/sas.h"
#include "tests/support/game_machine.h"

inline constexpr u32 kSndText = 0x08100000;     // a configuration text
inline constexpr u32 kSndScratch = 0x08200000;  // results and states of a test

class SoundTest : public GameTest {
 protected:
  SoundTest() {
    sas_reset();
    // The strings of the configuration text, each within its room in the image.
    m.poke_str(k_SndCfgEndMarker.addr(), "#END");
    m.poke_str(k_SndCfgParentPrefix.addr(), "GRP");
    m.poke_str(k_SndCfgPresetPrefix.addr(), "FX");
    m.poke_str(k_SndCfgGroupKeyFormat.addr(), "MIX%d");
    m.poke_str(k_SndCfgPresetKeyFormat.addr(), "FXP%d");
    m.poke_str(k_SndCfgLimitKeyFormat.addr(), "LIM%d");
    m.poke_str(k_SndCfg3DKey0.addr(), "3D_NEAR");
    m.poke_str(k_SndCfg3DKey1.addr(), "3D_FAR");
    m.poke_str(k_SndCfg3DKey2.addr(), "3D_ROLLOFF");
    m.poke_str(k_SndCfg3DKey3.addr(), "3D_DOPPLER");
    m.poke_str(k_SndCfg3DKey4.addr(), "3D_SPEED");
    m.poke_str(k_SndCfg3DKey5.addr(), "3D_SPREAD");
    m.poke_str(k_SndCfgNoneWord.addr(), "NONE");
    m.plant(k_SndCfgVolumeDivisor, 100.0f);
    m.plant(k_SndCfg3DDefaultA, 1.0f);
    m.plant(k_SndCfg3DDefault1, 2.0f);
    m.plant(k_SndCfg3DDefault3, 3.0f);
    m.plant(k_SndCfg3DDefault4, 4.0f);
  }
  ~SoundTest() override { sas_reset(); }

  Game g() { return m.game(); }

  // The runtime's SAS mixer behind the game's imports.
  void real_sas() {
    m.real(os::__sceSasInit), m.real(os::__sceSasCore), m.real(os::__sceSasCoreWithMix);
    m.real(os::__sceSasSetVoice), m.real(os::__sceSasSetKeyOn), m.real(os::__sceSasSetKeyOff);
    m.real(os::__sceSasSetPitch), m.real(os::__sceSasSetVolume), m.real(os::__sceSasSetPause);
    m.real(os::__sceSasGetPauseFlag), m.real(os::__sceSasGetEndFlag), m.real(os::__sceSasGetEnvelopeHeight);
    m.real(os::__sceSasSetSimpleADSR), m.real(os::__sceSasSetADSR), m.real(os::__sceSasSetADSRmode);
    m.real(os::__sceSasSetSL), m.real(os::__sceSasSetNoise), m.real(os::__sceSasRevType);
    m.real(os::__sceSasRevEVOL), m.real(os::__sceSasRevVON), m.real(os::__sceSasRevParam);
  }

  // Reads a configuration text with the reader.
  s32 read_config(const std::string& text) {
    m.poke_str(kSndText, text);
    return SndLib_ReadConfig(g(), Ptr<const char>(kSndText));
  }

  static f32 as_float(u32 bits) {
    f32 f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
};
