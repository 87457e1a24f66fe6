// The reverb set-up: the SAS mixer's one reverb takes its type and effect volumes from an
// effect preset, with the dry and the wet signal on.
#include "game/sound/lib/mix_groups.h"
#include "game/sound/lib/sas.h"

namespace {

constexpr u8 kReverbGroup = 1;

void apply(Game g, u8 n) {
  const Ptr<SndEffectPreset> preset = SndLib_GetEffectPreset(g, n);
  if (!preset) return;  // not configured: the reverb stays as it is
  Sas_RevType(g, static_cast<s32>(preset->values[0]) - 1);
  Sas_RevVON(g, 1, 1);
  Sas_RevEVOL(g, static_cast<s32>(preset->values[1]), static_cast<s32>(preset->values[2]));
}

}  // namespace

GAME_BODY(SndRev_Init, s32) {
  GuestFrame frame(g);
  const SndGroupChainP chain = frame.alloc<SndGroupChain>();
  const s32 r = SndLib_GroupChain(g, kReverbGroup, chain);
  if (r < 0) return r;
  if (chain->count > 0) apply(g, chain->presets[0]);
  return 0;
}

GAME_BODY(SndRev_ApplyPreset, s32, u8 preset) {
  apply(g, preset);
  return 0;
}
