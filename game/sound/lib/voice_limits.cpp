// The voice limits: 32 limit groups, each allowed its configured number of voices. A full
// group gives a new sound the place of its least important voice (the oldest among equals),
// unless that voice matters more than the new sound.
#include <algorithm>

#include "game/libc/libc.h"
#include "game/sound/lib/sound_config.h"
#include "game/sound/lib/voices.h"

namespace {

SndVoiceLimitsP limits() { return *g_SndVoiceLimits; }

// The group's record, or 0 for a number outside 0..31 (which bank data may hold).
Ptr<SndLimitGroup> group_of(SndVoiceLimitsP l, s32 group) {
  if (group < 0 || group >= kSndLimitGroups) return Ptr<SndLimitGroup>{};
  return l.at(&SndVoiceLimits::groups).begin() + group;
}

// Places in use: as many as the maximum, never more than the record has.
s32 places(Ptr<SndLimitGroup> grp) { return std::clamp(grp->maximum, 0, 32); }

void empty_place(Ptr<SndLimitGroup> grp, s32 i) {
  grp->voices[i] = -1;
  grp->priorities[i] = -1;
  --grp->count;
}

s32 voice_age(s32 v) {
  if (v < 0 || v >= kSndVoices) return 0;
  return (*g_SndVoiceTable).at(&SndVoiceTable::voices).begin()[v].age;
}

}  // namespace

// ---- entry points ----

GAME_BODY(SndLib_LimitCreate, s32) {
  const SndVoiceLimitsP l(libc::operator_new(g, sizeof(SndVoiceLimits)).addr());
  *g_SndVoiceLimits = l;
  if (!l) return 0;
  // Zero-filled: a group without configuration holds no voices.
  guest_fill(l, 0, sizeof(SndVoiceLimits));
  return SndLib_LimitInit(g, l);
}

GAME_BODY(SndLib_LimitDestroy, s32) {
  const SndVoiceLimitsP l = limits();
  if (l) {
    SndVoiceLimits_Dtor(g, l);
    libc::operator_delete(g, l);
  }
  *g_SndVoiceLimits = SndVoiceLimitsP{};
  return 0;
}

GAME_BODY(SndLib_LimitAlloc, s32, s32 priority, Ptr<s32> place, s32 group) {
  return SndLib_AllocVoice(g, limits(), priority, place, group);
}
GAME_BODY(SndLib_LimitEnter, s32, s32 priority, s32 place, s32 group, s32 voice) {
  return SndVoiceLimits_Enter(g, limits(), priority, place, group, voice);
}
GAME_BODY(SndLib_LimitRemove, s32, s32 voice) { return SndVoiceLimits_Remove(g, limits(), voice); }
GAME_BODY(SndLib_LimitStopGroup, s32, s32 group) { return SndVoiceLimits_StopGroup(g, limits(), group); }
GAME_BODY(SndLib_LimitFree, s32, s32 group) { return SndVoiceLimits_Free(g, limits(), group); }
GAME_BODY(SndLib_LimitSize, s32, s32 group) { return SndVoiceLimits_Size(g, limits(), group); }

// ---- operations ----

GAME_BODY(SndLib_LimitInit, s32, SndVoiceLimitsP l) {
  for (s32 n = 0; n < kSndLimitGroups; ++n) {
    const Ptr<SndLimitConfig> cfg = g_SndCfgLimits[n];
    if (!cfg->defined) continue;
    const Ptr<SndLimitGroup> grp = group_of(l, n);
    grp->maximum = std::min(cfg->maximum, 32);
    grp->count = 0;
    for (s32 i = 0; i < places(grp); ++i) grp->voices[i] = grp->priorities[i] = -1;
  }
  return 0;
}

GAME_BODY(SndVoiceLimits_Dtor, void, SndVoiceLimitsP) {}

GAME_BODY(SndLib_AllocVoice, s32, SndVoiceLimitsP l, s32 priority, Ptr<s32> place, s32 group) {
  *place = 0;
  const Ptr<SndLimitGroup> grp = group_of(l, group);
  if (!grp || grp->maximum <= 0) return kSndErrLimitGroup;
  const s32 n = places(grp);
  if (grp->count < grp->maximum) {
    for (s32 i = 0; i < n; ++i) {
      if (grp->voices[i] == -1) {
        *place = i;
        break;
      }
    }
    return 0;
  }
  // Full: the victim is the lowest priority; among equals the later place when both are empty
  // (−1), else the strictly older voice.
  s32 a = 0;
  for (s32 i = 1; i < n; ++i) {
    const s32 pi = grp->priorities[i], pa = grp->priorities[a];
    if (pi < pa) {
      a = i;
    } else if (pi == pa) {
      if (pi == -1 || voice_age(grp->voices[i]) > voice_age(grp->voices[a])) a = i;
    }
  }
  if (priority < grp->priorities[a] || grp->priorities[a] == -1) return kSndErrNoSteal;
  const s32 victim = grp->voices[a];
  if (victim >= 0 && victim < kSndVoices &&
      (*g_SndVoiceTable).at(&SndVoiceTable::voices).begin()[victim].state == kSndVoiceStarting) {
    (*g_SndVoiceTable).at(&SndVoiceTable::voices).begin()[victim].state = kSndVoiceFree;
    SndLib_CancelKeyOn(g, victim);
  } else {
    SndLib_MarkKeyOff(g, victim);
  }
  empty_place(grp, a);
  *place = a;
  return 0;
}

GAME_BODY(SndVoiceLimits_Enter, s32, SndVoiceLimitsP l, s32 priority, s32 place, s32 group, s32 voice) {
  const Ptr<SndLimitGroup> grp = group_of(l, group);
  if (!grp || place < 0 || place >= 32) return kSndErrLimitGroup;
  ++grp->count;
  grp->voices[place] = voice;
  grp->priorities[place] = priority;
  return 0;
}

GAME_BODY(SndVoiceLimits_Remove, s32, SndVoiceLimitsP l, s32 voice) {
  if (voice < 0 || voice >= kSndVoices) return 0;
  const Ptr<SndLimitGroup> grp = group_of(l, (*g_SndVoiceTable).at(&SndVoiceTable::voices).begin()[voice].limit_group);
  if (!grp) return 0;
  for (s32 i = 0; i < places(grp); ++i)
    if (grp->voices[i] == voice) empty_place(grp, i);
  return 0;
}

GAME_BODY(SndVoiceLimits_StopGroup, s32, SndVoiceLimitsP l, s32 group) {
  const Ptr<SndLimitGroup> grp = group_of(l, group);
  if (!grp) return kSndErrLimitGroup;
  for (s32 i = 0; i < places(grp); ++i) {
    const s32 v = grp->voices[i];
    if (v == -1 || v == 29 || v == 30) continue;  // the voice streams keep theirs
    SndLib_RequestKeyOff(g, v);
    empty_place(grp, i);
  }
  return 0;
}

GAME_BODY(SndVoiceLimits_Free, s32, SndVoiceLimitsP l, s32 group) {
  const Ptr<SndLimitGroup> grp = group_of(l, group);
  return grp ? grp->maximum - grp->count : kSndErrLimitGroup;
}

GAME_BODY(SndVoiceLimits_Size, s32, SndVoiceLimitsP l, s32 group) {
  const Ptr<SndLimitGroup> grp = group_of(l, group);
  return grp ? grp->maximum : kSndErrLimitGroup;
}
