// The radio's message queue: admission, eviction, the next message, clearing and stopping, the
// id tables of one-shot messages, sequences and pre-roll delays, and the producers' wrappers.
// Every operation does nothing while no radio object exists.
#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/engine/resources/res_registry.h"
#include "game/mission/radio/radio_queue.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "runtime/core/game_notes.h"

namespace {

// Doubles as the "no predecessor" answer of Radio_RequiredPredecessor, so -1 cannot serve as a
// real message id there.
constexpr s32 kNoId = -1;
constexpr u8 kResultStatePriority = 7;  // the least priority admitted in the result state
constexpr s32 kChatterStartFrame = 900;
constexpr s16 kChatterQuiet = 30;  // draw passes without a message before chatter
constexpr s32 kPlayerEventLevel = 4;
constexpr s16 kMissileWarning = 1222;
constexpr s16 kMissileWarningSecond = 1223;
constexpr s32 kMissileMission = 12;
// What every producer passes: the subtitle's place, scale and alignment, and a value the
// queue does not keep.
constexpr s32 kUnused = 150;
constexpr s16 kSubtitleX = 240;
constexpr s16 kSubtitleY = 21;
constexpr u8 kSubtitleScale = 95;
constexpr u8 kSubtitleCentred = 1;

RadioStateP state() { return *g_RadioState; }
// Follows the state pointer without a test, so a caller must first know that a radio object exists
// and keep i within 0..15.
RadioEntryP entry(s32 i) { return state()->entries + i; }
// Low messages take free entries only, can be evicted, and alone pass through the duplicate,
// recent and one-shot checks.
bool low(u8 priority) { return priority < kRadioLowPriorities; }

void radio_queue_queue(Game g, s32 id, s8 speaker, u8 priority, u8 remap) {
  Radio_Queue(g, id, speaker, priority, remap, kUnused, kSubtitleX, kSubtitleY, kSubtitleScale, kSubtitleCentred);
}

// The id of list element `index` of a speaker, or nothing: the index comes from the producers
// and the list from the disc, so one outside the list or a speaker without a resource drops the
// message.
bool remap_id(Game g, s8 speaker, s32 index, s16& id) {
  // Indexes the speaker table unchecked; Radio_Queue has already put the speaker through
  // Radio_IsSpeakerEnabled.
  const RadioSpeakerTable t = *(state()->speakers + speaker);
  if (index < 0 || index >= radio_list_length(g, t)) return false;
  id = t.ids[index];
  return true;
}

// Both ends are inclusive, so a single id is written as {n, n}.
struct IdRange {
  s16 first, last;
};

}  // namespace

// Takes the smaller of the stored count and what fits after the head. A 28-byte resource has room
// for (28 - 8) / 2 = 10 ids, so a stored count of 12 yields 10. The count is compared unsigned, so
// a negative value on disc is cut to the room as well.
s32 radio_list_length(Game g, const RadioSpeakerTable& table) {
  if (table.resource == 0) return 0;
  const CdiEntryP e = CDI_FindIndexByData(g, g_CDI_Registry.ptr(), table.resource);
  // The size test must precede the subtraction below: it is unsigned, and a block shorter than the
  // head would wrap to a huge room.
  if (!e || e->size < kRadioListHead) return 0;
  const u32 room = (e->size - kRadioListHead) / sizeof(s16);
  const u32 count = load<u32>(table.resource + 4);
  if (count <= room) return static_cast<s32>(count);
  game_note_once("radio_list_length", "a radio list counts %u ids where its resource holds %u: only those are read",
                 count, room);
  return static_cast<s32>(room);
}

// ---- admission --------------------------------------------------------------------------------

GAME_BODY(Radio_Queue, void, s32 id_in, s8 speaker, u8 priority, u8 remap, s32, s16 x, s16 y, u8 scale, u8 alignment) {
  // Also rejects a missing radio object and a speaker outside 0..6, which is what lets the rest of
  // the function use the state and the speaker table unchecked.
  if (!Radio_IsSpeakerEnabled(g, speaker)) return;
  if (g_MissionWork->state == MISSION_RESULT && priority < kResultStatePriority) return;
  RadioEntryP slot = Radio_FindFreeEntry(g);
  // With the queue full, a low message is dropped while a higher one may take over a low entry.
  // The victim is only chosen here and is overwritten at the end, so a message refused by a later
  // check leaves it queued.
  if (!slot) {
    if (low(priority)) return;
    slot = Radio_FindEvictable(g, priority);
    if (!slot) return;
  }
  // Without remap the id is used as given; with it, the full 32-bit index is range-checked and the
  // list's id replaces this one. The checks below therefore work on real message ids, not on list
  // indices.
  s16 id = static_cast<s16>(id_in);
  if (remap && !remap_id(g, speaker, id_in, id)) return;

  const RadioStateP s = state();
  if (low(priority)) {
    if (Radio_IsQueued(g, id) || Radio_IsRecent(g, id)) return;
    // Ids outside the one-shot table get 0, which makes both the test and the update below do
    // nothing.
    const u32 bit = Radio_OneShotBit(g, id);
    if (s->one_shot & bit) return;
    s->one_shot = s->one_shot | bit;
    Radio_PushRecent(g, id);
  }
  // A follower needs its predecessor to have been admitted at some time, not to be still queued or
  // already played: 2423 is refused until 2422 has set its bit.
  const s32 before = Radio_RequiredPredecessor(g, id);
  if (before != kNoId && !(s->sequence_mask & Radio_SequenceBit(g, before))) return;
  s->sequence_mask = s->sequence_mask | Radio_SequenceBit(g, id);
  if (id == kMissileWarning) s->flags = s->flags | RADIO_1222_QUEUED;

  slot->speaker = speaker;
  slot->priority = priority;
  slot->id = id;
  slot->scale = scale;
  slot->alignment = alignment;
  slot->x = x;
  slot->y = y;
  slot->sequence = static_cast<s16>(s->sequence);
  // A reused entry must not inherit the fired bit of the message it replaces, or the new line's
  // event would count as done.
  slot->flags = 0;
  s->sequence = static_cast<u16>(s->sequence + 1);
}

GAME_BODY(Radio_IsSpeakerEnabled, s32, s32 speaker) {
  // The range test comes before the shift below, since shifting by a negative count is undefined.
  if (speaker < 0 || speaker >= kRadioSpeakers || !state()) return 0;
  return (state()->speaker_mask >> speaker) & 1u ? 1 : 0;
}

GAME_BODY(Radio_FreeEntry, void, RadioEntryP e) {
  guest_fill(e, 0, sizeof(RadioQueueEntry));
  // Zero is a valid speaker, so clearing the bytes alone would leave an entry that looks like a
  // message of speaker 0.
  e->speaker = kRadioFreeEntry;
}

GAME_BODY(Radio_FindFreeEntry, RadioEntryP) {
  for (s32 i = 0; i < kRadioEntries; ++i)
    if (entry(i)->speaker == kRadioFreeEntry) return entry(i);
  return RadioEntryP{};
}

// Picks the lowest priority strictly below the new one, the first entry winning a tie: among 2, 1
// and 1, the first 1 goes. Free entries hold priority 0 and would match too, so call this only
// once Radio_FindFreeEntry has found none.
GAME_BODY(Radio_FindEvictable, RadioEntryP, u8 priority) {
  RadioEntryP best{};
  for (s32 i = 0; i < kRadioEntries; ++i) {
    const RadioEntryP e = entry(i);
    if (e == state()->current || !low(e->priority) || e->priority >= priority) continue;
    if (!best || e->priority < best->priority) best = e;
  }
  return best;
}

// Returns the match with the lowest entry index, which need not be the one queued first.
GAME_BODY(Radio_FindByPriority, RadioEntryP, u8 priority) {
  for (s32 i = 0; i < kRadioEntries; ++i)
    if (entry(i) != state()->current && entry(i)->speaker != kRadioFreeEntry && entry(i)->priority == priority)
      return entry(i);
  return RadioEntryP{};
}

// The current message counts too, so a low line cannot be queued again while it is being shown.
GAME_BODY(Radio_IsQueued, s32, s16 id) {
  for (s32 i = 0; i < kRadioEntries; ++i)
    if (entry(i)->speaker != kRadioFreeEntry && entry(i)->id == id) return 1;
  return 0;
}

GAME_BODY(Radio_IsRecent, s32, s16 id) {
  for (s32 k = 0; k < kRadioRecent; ++k)
    if (state()->recent[k] == id) return 1;
  return 0;
}

// Shifts the list down and drops the oldest id. Ids enter at admission and clearing the queue does
// not remove them, so a low line stays blocked until eight later low admissions have pushed it
// out.
GAME_BODY(Radio_PushRecent, void, s16 id) {
  const RadioStateP s = state();
  for (s32 k = 0; k + 1 < kRadioRecent; ++k) s->recent[k] = s->recent[k + 1];
  s->recent[kRadioRecent - 1] = id;
}

GAME_BODY(Radio_CountQueued, s32) {
  s32 n = 0;
  for (s32 i = 0; i < kRadioEntries; ++i)
    if (entry(i)->speaker != kRadioFreeEntry) ++n;
  return n;
}

// Highest priority wins, then the lowest sequence: with (5, seq 8), (5, seq 3) and (4, seq 1), the
// second is chosen. The entry is only returned, not removed or made current.
GAME_BODY(Radio_PickNext, RadioEntryP) {
  RadioEntryP best{};
  for (s32 i = 0; i < kRadioEntries; ++i) {
    const RadioEntryP e = entry(i);
    if (e == state()->current || e->speaker == kRadioFreeEntry) continue;
    if (!best || e->priority > best->priority || (e->priority == best->priority && e->sequence < best->sequence))
      best = e;
  }
  return best;
}

// ---- clearing and stopping --------------------------------------------------------------------

GAME_BODY(Radio_ClearQueue, void) {
  if (!state()) return;
  for (s32 i = 0; i < kRadioEntries; ++i)
    if (entry(i) != state()->current) Radio_FreeEntry(g, entry(i));
}

GAME_BODY(Radio_ClearBelowPriority7, void) {
  if (!state()) return;
  // Free entries pass this test with priority 0; freeing them again changes nothing.
  for (s32 i = 0; i < kRadioEntries; ++i)
    if (entry(i) != state()->current && entry(i)->priority < 7) Radio_FreeEntry(g, entry(i));
}

GAME_BODY(Radio_StopAll, void) {
  const RadioStateP s = state();
  if (!s) return;
  if (s->current) {
    // Radio_ClearQueue skips the current entry, so it is freed here first, and through the pointer
    // before that is cleared.
    Radio_FreeEntry(g, s->current);
    s->current = RadioEntryP{};
    if (s->voice >= 0) Snd_StopSe(g, g_SoundManager.ptr(), s->voice);
  }
  Radio_ClearQueue(g);
}

GAME_BODY(Radio_StopForScene, void) {
  if (!state()) return;
  state()->scene_flag = 1;
  Radio_StopAll(g);
}

GAME_BODY(Radio_SetSceneNumber, void, u8 scene) {
  if (state()) state()->scene_number = scene;
}

// ---- producers ----------------------------------------------------------------------------------

GAME_BODY(Radio_QueueChatter, void, s32 id, s8 speaker, u8 priority, u8 remap) {
  const RadioStateP s = state();
  if (!s) return;
  // A nonzero byte skips the timing, state and random gates, but not the empty-queue rule for low
  // messages below.
  if (Config_GetByte340(g, g_Config.ptr()) == 0) {
    const MissionWorkP w = g_MissionWork.ptr();
    if (static_cast<s32>(w->frame_counter) < kChatterStartFrame) return;
    if (w->state == MISSION_RESULT) return;
    if (w->state == MISSION_PHASE2 && w->phase2_counter < kChatterStartFrame) return;
    if (low(priority) && s->quiet < kChatterQuiet) return;
    // The random draw comes last, so calls stopped by an earlier gate do not use up a number. The
    // script's byte acts as a percentage: 30 lets remainders 0 to 29 through.
    if (Mission_IsLoaded(g) && Rand_Next(g) % 100 >= g_MissionScript->header->radio_byte) return;
  }
  // Counts the current message as well, so low chatter waits until nothing is queued or shown.
  if (low(priority) && Radio_CountQueued(g) != 0) return;
  radio_queue_queue(g, id, speaker, priority, remap);
}

GAME_BODY(Radio_QueueMatchMessage, void, s32 id) {
  if (state()) radio_queue_queue(g, id, 5, 5, 0);
}

GAME_BODY(Radio_QueuePlayerEventA, void, s32 id, s32 level) {
  if (!state()) return;
  // Priority 4 is not low, so Radio_QueueChatter applies neither its quiet test nor its
  // empty-queue test; the quiet test here stands in for levels below 4.
  if (level >= kPlayerEventLevel || state()->quiet >= kChatterQuiet) Radio_QueueChatter(g, id, 0, 4, 1);
}

GAME_BODY(Radio_QueuePlayerEventB, void, s32 id) {
  if (state()) radio_queue_queue(g, id, 2, 5, 0);
}

GAME_BODY(Radio_QueuePlayerEventC, void, s32 id, s32 force) {
  if (!state()) return;
  // A forced line discards the waiting messages but lets the current one finish, and its priority
  // 7 is just enough for the result state. Otherwise priority 1 sends it through the low-chatter
  // gates.
  if (force) {
    Radio_ClearQueue(g);
    radio_queue_queue(g, id, 6, 7, 0);
  } else {
    Radio_QueueChatter(g, id, 6, 1, 0);
  }
}

GAME_BODY(Radio_QueueSceneMessage, void, s32 id, s32) {
  if (!state()) return;
  const s8 speaker = Config_GetByte340(g, g_Config.ptr()) != 0 ? 6 : 2;
  // Must come before queueing, or the new message would be cleared with the rest.
  Radio_StopAll(g);
  radio_queue_queue(g, id, speaker, 9, 1);
}

GAME_BODY(Radio_QueueMissileWarning, s32) {
  const RadioStateP s = state();
  if (!s || (s->flags & RADIO_1222_QUEUED)) return 0;
  const ConfigP c = g_Config.ptr();
  if (Config_GetMissionId(g, c) != kMissileMission || Config_GetPlayMode(g, c) == PLAYMODE_MULTIPLAYER) return 0;
  // Equal priorities play in sequence order, so queueing 1222 first puts it ahead of 1223. Its
  // admission still depends on 1219, and the return value 1 does not tell whether it was accepted.
  radio_queue_queue(g, kMissileWarning, 2, 5, 0);
  radio_queue_queue(g, kMissileWarningSecond, 2, 5, 0);
  return 1;
}

// ---- the id tables ------------------------------------------------------------------------------

GAME_BODY(Radio_OneShotBit, u32, s32 id) {
  // Each listed id owns one bit; two ids sharing a bit would block each other. Radio_Queue
  // consults the table for low priorities only.
  switch (id) {
    case 3351: return 0x8000;
    case 3352: return 0x1;
    case 3365: return 0x10000;
    case 3366: return 0x2;
    case 3379: return 0x20000;
    case 3380: return 0x40000;
    case 3381: return 0x80000;
    case 8013: return 0x4;
    case 8014: return 0x8;
    case 8020: return 0x20;
    case 8021: return 0x40;
    case 8022: return 0x80;
    case 8024: return 0x200;
    case 8025: return 0x400;
    case 8026: return 0x800;
    case 8027: return 0x1000;
    case 8028: return 0x2000;
    case 8029: return 0x4000;
    case 8231: return 0x10;
    default: return 0;
  }
}

// An id named as a predecessor below needs a bit here, otherwise its follower could not be
// admitted.
GAME_BODY(Radio_SequenceBit, u32, s32 id) { return id == 2422 ? 1u : id == 1219 ? 2u : 0u; }

GAME_BODY(Radio_RequiredPredecessor, s32, s32 id) { return id == 2423 ? 2422 : id == 1222 ? 1219 : kNoId; }

GAME_BODY(Radio_TimingClass, s32, s32 id_in) {
  static constexpr IdRange k30[] = {{2822, 2822}, {2932, 2932}, {3328, 3333}, {3412, 3412}, {8012, 8012},
                                    {8029, 8031}, {8207, 8212}, {8214, 8214}, {8231, 8231}};
  static constexpr IdRange k45[] = {
      {13, 14},     {17, 17},     {220, 221},   {308, 312},   {314, 315},   {317, 317},   {319, 320},   {322, 322},
      {522, 524},   {620, 620},   {629, 631},   {709, 709},   {711, 711},   {832, 834},   {836, 837},   {947, 947},
      {1131, 1133}, {1217, 1217}, {1233, 1234}, {1241, 1241}, {1414, 1414}, {1708, 1708}, {1721, 1723}, {1843, 1843},
      {1938, 1938}, {2010, 2013}, {2016, 2016}, {2220, 2220}, {2232, 2232}, {2313, 2316}, {2319, 2322}, {2341, 2344},
      {2422, 2423}, {2459, 2462}, {2533, 2533}, {2535, 2535}, {2538, 2538}, {2621, 2621}, {2818, 2818}, {2823, 2824},
      {2933, 2933}, {2936, 2936}, {3039, 3039}, {3059, 3059}, {3413, 3418}, {8105, 8108}, {8230, 8230}, {8300, 8300},
      {8312, 8312}, {8343, 8343}};
  static constexpr IdRange k60[] = {{113, 114}, {1622, 1622}, {2825, 2825}, {8015, 8022}, {8024, 8028}};
  static constexpr IdRange k90[] = {{2973, 2973}};
  static constexpr IdRange k150[] = {{618, 618}};
  struct Class {
    s32 frames;
    const IdRange* first;
    const IdRange* last;
  };
  // The arrays are static because this constant table keeps pointers into them.
  static constexpr Class kClasses[] = {{30, std::begin(k30), std::end(k30)},
                                       {45, std::begin(k45), std::end(k45)},
                                       {60, std::begin(k60), std::end(k60)},
                                       {90, std::begin(k90), std::end(k90)},
                                       {150, std::begin(k150), std::end(k150)}};
  const s16 id = static_cast<s16>(id_in);
  // The first range that holds the id decides, shorter delays being searched first: 8029 gives 30
  // and 8024 gives 60, while 8023 lies in no range and gives 0, no pre-roll.
  for (const Class& c : kClasses)
    for (const IdRange* r = c.first; r != c.last; ++r)
      if (id >= r->first && id <= r->last) return c.frames;
  return 0;
}
