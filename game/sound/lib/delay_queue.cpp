// The delayed-play queue: copies of the references of sounds whose entry asks for a delay,
// counted down by the library's update and started through the voice start when their time
// has come; found again by serial for updates and cancels.
#include <algorithm>

#include "game/sound/lib/voice_start.h"

namespace {

SndDelayQueueP queue() { return *g_SndDelayQueue; }
SndDelayEntryP entry_at(SndDelayQueueP q, s32 i) { return q.at(&SndDelayQueue::entries).begin() + i; }
// Entries in use: the count, never more than the object holds (−1 before initialisation).
s32 entries(SndDelayQueueP q) { return std::clamp(q->count, 0, kSndDelayEntries); }

// A count of −1 makes entries() answer 0, so the walks over a constructed but uninitialised queue
// touch no entry.
void delay_queue_construct(Game, SndDelayQueueP q) { q->count = -1; }

}  // namespace

// ---- entry points ----

GAME_BODY(SndLib_DelayCreate, s32, s32 count) {
  // A second create is refused while the pointer is set, so an existing queue is neither resized
  // nor emptied.
  if (queue()) return kSndFail;
  *g_SndDelayQueue = g_SndDelayQueueObj.ptr();
  SndLib_DelayInit(g, queue(), count);
  return 0;
}

GAME_BODY(SndLib_DelayDestroy, s32) {
  if (!queue()) return kSndFail;
  // Deinit works through the pointer, so it has to run before the pointer is cleared.
  SndLib_DelayDeinit(g, queue());
  *g_SndDelayQueue = SndDelayQueueP{};
  return 0;
}

GAME_BODY(SndLib_DelayTick, s32, s32 elapsed_ms) { return SndDelayQueue_Tick(g, queue(), elapsed_ms); }

GAME_BODY(SndLib_DelayAddIfDelayed, s32, SndVoiceRefP ref) {
  // A zero delay is refused and nothing is queued. kSndFail is also distinct from the −1 that
  // SndLib_DelayAdd returns for a full queue.
  if (ref->delay_ms == 0) return kSndFail;
  return SndLib_DelayAdd(g, queue(), ref);
}

GAME_BODY(SndLib_DelayUpdate, s32, SndVoiceRefP ref) { return SndDelayQueue_Update(g, queue(), ref); }
GAME_BODY(SndLib_DelayCancel, s32, SndVoiceRefP ref) { return SndDelayQueue_Cancel(g, queue(), ref); }
GAME_BODY(SndLib_DelayClear, s32) { return SndDelayQueue_Clear(g, queue()); }
GAME_BODY(SndLib_DelayCount, s32, SndVoiceRefP ref) { return SndDelayQueue_Count(g, queue(), ref); }

// ---- operations ----

GAME_BODY(SndLib_DelayInit, void, SndDelayQueueP q, s32 count) {
  q->count = std::clamp(count, 0, kSndDelayEntries);
  // The voice field of a queued reference serves as the slot's state. Entries at or beyond the
  // count stay unmarked because no walk reaches them.
  for (s32 i = 0; i < q->count; ++i) entry_at(q, i)->ref.voice = kSndDelayFree;
}

GAME_BODY(SndLib_DelayDeinit, s32, SndDelayQueueP q) {
  q->count = -1;
  return 0;
}

GAME_BODY(SndDelayQueue_Tick, s32, SndDelayQueueP q, s32 elapsed_ms) {
  // A start may queue a linked entry: the count is read again at each step.
  for (s32 i = 0; i < entries(q); ++i) {
    const SndDelayEntryP e = entry_at(q, i);
    if (e->ref.voice == kSndDelayFree) continue;
    // With a delay of 50 and ticks of 16 ms the entry holds 34, 18, then 2, and starts on the
    // fourth tick at −14; the overshoot is dropped. An elapsed time of 0 leaves a positive delay
    // unchanged.
    const s32 left = e->ref.delay_ms - elapsed_ms;
    if (left > 0) {
      e->ref.delay_ms = left;
      continue;
    }
    // With the delay at 0, SndLib_DelayAddIfDelayed would refuse this reference, so a start that
    // passes it there cannot queue it again.
    e->ref.delay_ms = 0;
    e->ref.serial = e->key;
    SndLib_StartEntry(g, SndBank<u16>(e->ref.slot), SndEntry<u16>(e->ref.entry), e.at(&SndDelayEntry::ref));
    // The slot is freed only after the start returns, whatever its result. Until then an entry
    // queued by the start cannot overwrite the reference in use.
    e->ref.voice = kSndDelayFree;
  }
  return 0;
}

GAME_BODY(SndLib_DelayAdd, s32, SndDelayQueueP q, SndVoiceRefP ref) {
  for (s32 i = 0; i < entries(q); ++i) {
    const SndDelayEntryP e = entry_at(q, i);
    if (e->ref.voice != kSndDelayFree) continue;
    e->ref = *ref;
    // This must follow the copy, which would otherwise replace the mark with the caller's voice
    // value.
    e->ref.voice = kSndDelayUsed;
    e->key = ref->serial;
    return 0;
  }
  // No free slot: the queue is full, or its count is 0 or below.
  return -1;
}

GAME_BODY(SndDelayQueue_Update, s32, SndDelayQueueP q, SndVoiceRefP ref) {
  for (s32 i = 0; i < entries(q); ++i) {
    const SndDelayEntryP e = entry_at(q, i);
    // Matching uses the key, which keeps the serial from the time of queuing. Only the first match
    // is changed, and its remaining delay is left alone.
    if (e->ref.voice != kSndDelayUsed || e->key != ref->serial) continue;
    e->ref.volume = ref->volume;
    e->ref.param_a = ref->param_a;
    e->ref.param_b = ref->param_b;
    break;
  }
  return 0;
}

GAME_BODY(SndDelayQueue_Cancel, s32, SndDelayQueueP q, SndVoiceRefP ref) {
  for (s32 i = 0; i < entries(q); ++i) {
    const SndDelayEntryP e = entry_at(q, i);
    // The walk goes on after a match, so all waiting entries sharing the serial are dropped. No
    // match still returns 0.
    if (e->ref.voice != kSndDelayFree && e->ref.serial == ref->serial) e->ref.voice = kSndDelayFree;
  }
  return 0;
}

GAME_BODY(SndDelayQueue_Clear, s32, SndDelayQueueP q) {
  // Unlike the deinit, this keeps the count, so the queue accepts new entries straight away.
  for (s32 i = 0; i < entries(q); ++i) entry_at(q, i)->ref.voice = kSndDelayFree;
  return 0;
}

GAME_BODY(SndDelayQueue_Count, s32, SndDelayQueueP q, SndVoiceRefP ref) {
  s32 n = 0;
  for (s32 i = 0; i < entries(q); ++i) {
    const SndDelayEntryP e = entry_at(q, i);
    if (e->ref.voice != kSndDelayFree && e->ref.serial == ref->serial) ++n;
  }
  return n;
}

// ---- static initialisation ----

GAME_BODY(SndLib_DelayStaticInit, void, s32 initialise, s32 priority) {
  // Only the pair 1 and 0xFFFF constructs the object; the fini entry passes 0 and changes nothing.
  if (initialise == 1 && priority == 0xFFFF) SndDelayQueue_Ctor(g, g_SndDelayQueueObj.ptr());
}
GAME_BODY(SndLib_DelayStaticInitEntry, void) { SndLib_DelayStaticInit(g, 1, 0xFFFF); }
GAME_BODY(SndLib_DelayStaticFiniEntry, void) { SndLib_DelayStaticInit(g, 0, 0xFFFF); }
GAME_BODY_AS(SndDelayQueue_Ctor, delay_queue_construct);
GAME_BODY_AS(SndDelayQueue_CtorCopy, delay_queue_construct);
