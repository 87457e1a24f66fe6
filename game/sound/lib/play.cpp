// The play entry points and the voice control entry points.
#include "game/sound/lib/banks.h"
#include "game/sound/lib/play.h"
#include "game/sound/lib/sound_config.h"
#include "game/sound/lib/voices.h"

GAME_BODY(SndLib_StopLimitGroup, s32, s8 group) {
  if (group < 0 || group >= kSndLimitGroups) return kSndFail;
  SndLib_LimitStopGroup(g, group);
  return 0;
}

GAME_BODY(SndLib_StopAllLimitGroups, s32) {
  for (s32 group = 0; group < kSndLimitGroups; ++group) SndLib_LimitStopGroup(g, group);
  return 0;
}
