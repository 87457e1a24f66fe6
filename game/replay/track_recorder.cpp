// The mission track recorder: the ring of track frames, the delta-coded object records, the
// group tallies and the fold of dropped frames into the base tables.
#include "game/replay/track_recorder.h"

#include <algorithm>
#include <cstring>

#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "runtime/core/alx.h"

namespace {

// Stands where a frame's size and counts would be. TrackRec_DropOldestFrame returns 0 on reading
// it, which tells TrackRec_Reserve that no older frames remain before the ring's end.
constexpr u32 kTrackRecorderEndMarker = 0xFFFFFFFFu;
constexpr u32 kUnnamed = 0xFFFFFFFFu;
constexpr u32 kRecordableFlag = 0x8000000;  // flag word +136: recorded by the track recorder
constexpr u32 kKillFlag = 0x8000000;        // second flag word +140: the kill counts
constexpr u32 kDownFlag = 0x8000;
constexpr u32 kMarkedFlag = 0x1000;
constexpr u32 kBit8Flag = 0x100;
constexpr u8 kFrameClears = kTrackGone | kTrackDown | kTrackFirst;
constexpr u32 kNameCompareMax = 64;  // group names are compared within this many bytes
constexpr u32 kTrackRecorderTallyBytes = 4;

// Rounds up to a multiple of 16 and leaves an aligned address alone: 0x1001 becomes 0x1010, 0x1010
// stays.
constexpr u32 align16(u32 a) { return (a + 15) & ~15u; }

// The low four flag bits are read as one value, so only a single set bit of 2, 4 or 8 gets a code.
// 0x4 gives 2, while 1, 0 or a mix such as 0x6 gives 0.
u8 allegiance(u32 flags) {
  switch (flags & 0xF) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return 0;
  }
}

u8 unit_bits(u32 flags) {
  return static_cast<u8>(allegiance(flags) | ((flags & kMarkedFlag) ? kTrackMarked : 0) |
                         ((flags & kBit8Flag) ? kTrackBit8 : 0));
}

bool recordable(ObjectP o) {
  return o->list == 1 && (o->subtype == 3 || o->subtype == 5) && (o->flags & kRecordableFlag) != 0;
}

// Keeps the low byte of the slot, so an id is 0 to 255 and can index the per-object tables
// directly.
s32 track_id(ObjectP o) { return o->entity_slot & 0xFF; }

// Two group names are equal in text (a null pointer equals nothing).
bool same_name(u32 a, u32 b) {
  if (a == 0 || b == 0) return false;
  for (u32 i = 0; i < kNameCompareMax; ++i) {
    const u8 x = load<u8>(a + i), y = load<u8>(b + i);
    if (x != y) return false;
    if (x == 0) return true;
  }
  // Names that agree over the whole compared length count as equal, even without a terminator
  // inside it.
  return true;
}

// Adds n bytes written at W to the frame being written.
void grow_frame(TrackRecState& s, u32 n) {
  // The header's byte size and record count move together: dropping a frame steps by the size and
  // decodes by the count. s.frame is read here, after the record was appended, because the append
  // may have moved the frame.
  store<u16>(s.frame, static_cast<u16>(load<u16>(s.frame) + n));
  store<u8>(s.frame + 2, static_cast<u8>(load<u8>(s.frame + 2) + 1));
}

}  // namespace

// Lays the stream, the trail pool and the grid one after another from cursor, each 16-byte
// aligned, and returns the first aligned address past them for the next user. The addresses must
// be set before TrackRec_Reset, which clears the stream and derives the ring pointers from them.
GAME_BODY(TrackRec_InitBuffers, u32, u32 recorder, u32 cursor) {
  const TrackRecP s(recorder);
  s->stream = align16(cursor);
  s->trail_pool = align16(s->stream + kTrackStreamBytes);
  s->grid = align16(s->trail_pool + kTrackTrailPoolBytes);
  TrackRec_Reset(g, s);
  TrackRec_BuildGridVertices(g, s);
  return align16(s->grid + kTrackGridBytes);
}

GAME_BODY(TrackRec_Reset, void, TrackRecP s) {
  TrackRecState& r = *s;
  guest_fill(r.stream, 0, kTrackStreamBytes, kTrackStreamBytes);
  r.write = r.stream;
  r.frame = r.stream;
  r.free = static_cast<s32>(kTrackRingBytes);
  r.frame_bytes = 0;
  r.ticks = 0;
  r.frames = 0;
  r.dropped_ticks = 0;
  std::memset(r.handles, 0, sizeof(r.handles));
  std::memset(r.last, 0, sizeof(r.last));
  std::memset(r.frame_score, 0, sizeof(r.frame_score));
  std::memset(r.frame_kills, 0, sizeof(r.frame_kills));
  std::memset(r.base, 0, sizeof(r.base));
  std::memset(r.dropped_score, 0, sizeof(r.dropped_score));
  std::memset(r.dropped_kills, 0, sizeof(r.dropped_kills));
  std::memset(r.status, 0, sizeof(r.status));
  std::memset(r.rec_flags, 0, sizeof(r.rec_flags));
  std::memset(r.score_value, 0, sizeof(r.score_value));
  std::memset(r.group_of, 0, sizeof(r.group_of));
  std::memset(r.group_names, 0, sizeof(r.group_names));
  std::memset(r.total_score, 0, sizeof(r.total_score));
  std::memset(r.total_kills, 0, sizeof(r.total_kills));
  r.trail_top = r.trail_pool + kTrackTrailPoolTop;
  r.end = r.stream + kTrackRingBytes;
  store<u32>(r.end, kTrackRecorderEndMarker);
  // With drop on the end marker, the first lap finds nothing to drop. Only when the writer wraps
  // does drop go to the start of the ring.
  r.drop = r.end;
  r.oldest = r.stream;
  r.named_groups = 0;
}

GAME_BODY(TrackRec_SetFlag7384, void, TrackRecP s) { s->enabled = 1; }
GAME_BODY(TrackRec_ClearFlag7384, void, TrackRecP s) { s->enabled = 0; }

namespace {

// The block's constructor (complete and base) and destructor (both do nothing).
void construct(Game, TrackRecP s) {
  // Just these addresses and the enable byte are set. The counters, tables and end pointer get
  // their values in TrackRec_Reset, so that must run before recording is enabled.
  s->stream = 0;
  s->write = 0;
  s->frame = 0;
  s->drop = 0;
  s->oldest = 0;
  s->trail_pool = 0;
  s->enabled = 0;
}
void destruct(Game, TrackRecP) {}

}  // namespace

GAME_BODY_AS(TrackRec_Ctor, construct);
GAME_BODY_AS(TrackRec_CtorBase, construct);
GAME_BODY_AS(TrackRec_Dtor, destruct);
GAME_BODY_AS(TrackRec_DtorBase, destruct);

// One entry serves start-up and shutdown: 1 constructs the recorder and fills the shape tables,
// another value destroys it. A priority other than 0xFFFF does nothing.
GAME_BODY(TrackRec_StaticInit, void, s32 initialise, s32 priority) {
  if (priority != 0xFFFF) return;
  if (initialise != 1) {
    TrackRec_Dtor(g, g_TrackRec.ptr());
    return;
  }
  TrackRec_Ctor(g, g_TrackRec.ptr());
  const f32 a = k_TrackShapeA, b = k_TrackShapeB, p = k_TrackShapeP, q = k_TrackShapeQ, r = k_TrackShapeR,
            t = k_TrackShapeT;
  const Vec4 cross[4] = {{0, a, 0, b}, {0, b, 0, a}, {0, b, 0, b}, {0, a, 0, a}};
  // The fifth corner repeats the first to close the loop. Both pyramids use this ring as entries 1
  // to 5 and differ only in entry 0, their apex.
  const Vec4 ring[5] = {{0, p, q, r}, {0, r, q, r}, {0, r, q, p}, {0, p, q, p}, {0, p, q, r}};
  for (s32 i = 0; i < 4; ++i) *g_TrackRecCross[i] = cross[i];
  *g_TrackRecPyramidLow[0] = Vec4{0, 0, 0, 0};
  *g_TrackRecPyramidHigh[0] = Vec4{0, 0, t, 0};
  for (s32 i = 0; i < 5; ++i) {
    *g_TrackRecPyramidLow[i + 1] = ring[i];
    *g_TrackRecPyramidHigh[i + 1] = ring[i];
  }
}
GAME_BODY(TrackRec_GlobalCtor, void) { TrackRec_StaticInit(g, 1, 0xFFFF); }
GAME_BODY(TrackRec_GlobalDtor, void) { TrackRec_StaticInit(g, 0, 0xFFFF); }

GAME_BODY(TrackRec_RecordTick, void, u32 recorder) {
  const TrackRecP s(recorder);
  // While disabled or in a nonzero run mode the tick count stands still too, so the paused time
  // takes no room in the record.
  if (s->enabled == 0 || Obj_GetRunMode(g) != 0) return;
  const ObjMgrP mgr = g_ObjectTable.ptr();
  // Between frames the objects are still checked, so a unit that appears or goes down on such a
  // tick is latched in status and rec_flags, and its kill is tallied for the next frame. Tick 0
  // after a reset writes a frame.
  if (s->ticks % kTrackFrameTicks != 0) {
    for (ObjectP o = Obj_First(g, mgr); o; o = Obj_Next(g, mgr, o))
      if (recordable(o)) TrackRec_TrackObject(g, s, track_id(o), o);
    s->ticks += 1;
    return;
  }

  s->reserved = 0;
  // Zeroed before the header is reserved: a wrap in TrackRec_Reserve moves frame_bytes bytes, and
  // nothing of this frame exists yet. The frame address is fetched only after that call, since a
  // wrap changes it.
  s->frame_bytes = 0;
  s->frame = s->write;
  TrackRec_Reserve(g, s, kTrackFrameHeader);
  const u32 f = s->frame;
  store<u8>(f + 4, static_cast<u8>(*g_FrameRate));
  store<u8>(f + 2, 0);
  store<u16>(f, kTrackFrameHeader);
  const TrackStateP player(f + 6);
  if (const ObjectP p = *g_PlayerTransform) {
    // The player's state is stored whole in every frame, not as a delta. Status comes first
    // because TrackRec_EncodeHeading reads it to choose the angle.
    TrackRec_EncodePlayerStatus(g, player, p);
    TrackRec_EncodePosition(g, player, p.at(&GameObject::pos));
    TrackRec_EncodeHeading(g, player, p.at(&GameObject::rot2));
  } else {
    *player = TrackState{};  // no aircraft: a zero state
  }
  s->status[kTrackPlayer] = player->status;
  s->frame_bytes += kTrackFrameHeader;
  s->free -= kTrackFrameHeader;
  s->write += kTrackFrameHeader;

  GuestFrame frame(g);
  const TrackStateP state = frame.alloc<TrackState>();
  for (ObjectP o = Obj_First(g, mgr); o; o = Obj_Next(g, mgr, o)) {
    if (!recordable(o)) continue;
    const s32 id = track_id(o);
    // Runs before the state is built, so that a first sighting or a loss on this very tick is in
    // the status copied below.
    TrackRec_TrackObject(g, s, id, o);
    *state = TrackState{};
    state->status = s->status[id];
    TrackRec_EncodePosition(g, state, o.at(&GameObject::pos));
    TrackRec_EncodeHeading(g, state, o.at(&GameObject::rot2));
    const u32 n = TrackRec_AppendRecord(g, s, id, state);
    if (n != 0) grow_frame(*s, n);
    // Once the loss is in the stream the id is released: no gone record follows when the object
    // disappears. The id is taken up again only when an object without the down flag is seen.
    if (s->rec_flags[id] & kTrackKillHandled) s->rec_flags[id] &= static_cast<u8>(~kTrackTracked);
    // These bits mark events, so they are cleared once written. The down bit returns on the next
    // tick for as long as the object's own flag is set.
    s->status[id] &= static_cast<u8>(~kFrameClears);
  }

  // Objects gone since: a final record of their last state, marked gone.
  for (s32 id = 0; id < 256; ++id) {
    // A nonzero handle that no longer resolves means the object was removed. The handle is cleared
    // below in either case, so the id is handled once.
    if (s->handles[id] == 0 || Obj_FromHandle(g, mgr, s->handles[id])) continue;
    if (s->rec_flags[id] & kTrackTracked) {
      *state = s->last[id];
      state->status |= kTrackGone;
      const u32 n = TrackRec_AppendRecord(g, s, id, state);
      if (n != 0) grow_frame(*s, n);
      s->rec_flags[id] &= static_cast<u8>(~kTrackTracked);
    }
    s->handles[id] = 0;
  }

  s->last_records = load<u8>(s->frame + 2);
  store<u8>(s->frame + 3, 0);
  const Ptr<u8> tallies = frame.alloc<u8>(kTrackGroups * kTrackRecorderTallyBytes);
  // The tallies are built in temporary memory because their total size must be known before space
  // is reserved, and the reservation may move the write position.
  const u32 k = TrackRec_WriteGroupTallies(g, s, tallies);
  TrackRec_Reserve(g, s, kTrackRecorderTallyBytes * k);
  guest_copy(s->write, tallies.addr(), kTrackRecorderTallyBytes * k, kTrackGroups * kTrackRecorderTallyBytes);
  store<u16>(s->frame, static_cast<u16>(load<u16>(s->frame) + kTrackRecorderTallyBytes * k));
  store<u8>(s->frame + 3, static_cast<u8>(k));
  s->free -= static_cast<s32>(kTrackRecorderTallyBytes * k);
  s->write += kTrackRecorderTallyBytes * k;
  s->frame_bytes += kTrackRecorderTallyBytes * k;

  // The frame's tallies are folded into the running totals only after they were written, then
  // zeroed so that the next frame carries just its own kills.
  for (u32 i = 0; i < kTrackGroups; ++i) {
    s->total_score[i] = static_cast<s16>(s->total_score[i] + s->frame_score[i]);
    s->total_kills[i] = static_cast<u8>(s->total_kills[i] + s->frame_kills[i]);
    s->frame_score[i] = 0;
    s->frame_kills[i] = 0;
  }
  // The marker needs four bytes of room but is not taken off free or added to write, so the next
  // frame overwrites it.
  TrackRec_Reserve(g, s, 4);
  store<u32>(s->write, kTrackRecorderEndMarker);
  s->frames += 1;
  s->ticks += 1;
}

GAME_BODY(TrackRec_TrackObject, void, TrackRecP s, s32 id, ObjectP o) {
  TrackRecState& r = *s;
  const u32 flags = o->frame_flags;
  // Score value, group and handle are captured at the first sighting while the unit is up, and a
  // later kill uses these stored values. A unit already down is not taken up.
  if (!(r.rec_flags[id] & kTrackTracked) && !(flags & kDownFlag)) {
    r.score_value[id] = o.load<s16>(174);
    r.group_of[id] = (flags & kMarkedFlag) ? o.load<u32>(164) : kUnnamed;
    r.rec_flags[id] = static_cast<u8>((r.rec_flags[id] | kTrackTracked) & ~kTrackKillHandled);
    r.status[id] = static_cast<u8>(((r.status[id] | kTrackInUse | kTrackFirst) & ~kTrackDown) | unit_bits(flags));
    r.handles[id] = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
  }
  if (flags & kDownFlag) r.status[id] |= kTrackDown;
  // The handled flag lets a loss through once, however many ticks the down flag stays set. It is
  // set even when the kill flag is missing, so such a loss is never counted later.
  if ((r.status[id] & kTrackDown) && !(r.rec_flags[id] & kTrackKillHandled)) {
    if (flags & kKillFlag) TrackRec_CountKill(g, s, id);
    r.rec_flags[id] |= kTrackKillHandled;
  }
}

GAME_BODY(TrackRec_CountKill, void, TrackRecP s, s32 id) {
  TrackRecState& r = *s;
  const u8 st = r.status[id];
  // Allegiance codes 1 and 3 set bit 0, code 2 does not: a unit with low flag bits 4 adds neither
  // score nor kill.
  if (!(st & 0x01)) return;
  u32 group = kTrackUnnamedGroup;
  const u32 name = r.group_of[id];
  if ((st & kTrackMarked) && name != kUnnamed) {
    // Clamped so that the count can't index past the named groups.
    const u32 named = static_cast<u32>(std::max(0, std::min(r.named_groups, static_cast<s32>(kTrackNamedGroups))));
    // kTrackGroups serves as "not found". Equal pointers are tried first, then equal text, so two
    // copies of one name share a group; a new name takes the next free slot.
    group = kTrackGroups;
    for (u32 i = 0; i < named && group == kTrackGroups; ++i)
      if (r.group_names[i] == name) group = i;
    for (u32 i = 0; i < named && group == kTrackGroups; ++i)
      if (same_name(r.group_names[i], name)) group = i;
    if (group == kTrackGroups) {
      if (named >= kTrackNamedGroups) return;  // a tenth name counts nowhere
      group = named;
      r.group_names[group] = name;
      r.named_groups = static_cast<s32>(named + 1);
    }
  }
  r.frame_score[group] = static_cast<s16>(r.frame_score[group] + r.score_value[id]);
  r.frame_kills[group] = static_cast<u8>(r.frame_kills[group] + 1);
}

// Built afresh from the flags each frame, unlike the latched status of other objects. Down takes
// precedence; no hit points without the down flag is stored as gone.
GAME_BODY(TrackRec_EncodePlayerStatus, void, TrackStateP t, ObjectP o) {
  const u32 flags = o->frame_flags;
  u8 status = static_cast<u8>(unit_bits(flags) | kTrackInUse);
  if (flags & kDownFlag) {
    status |= kTrackDown;
  } else if (o->hit_points <= 0) {
    status |= kTrackGone;
  }
  t->status = status;
}

// x and z are measured from the map centre constant, y from zero, then scaled and truncated. Only
// 16 bits are kept, so the scaled value must fit an s16: 40000 would be stored as -25536.
GAME_BODY(TrackRec_EncodePosition, void, TrackStateP t, Ptr<const Vec4> position) {
  const f32 c = k_TrackCentre.get(), k = k_TrackScale.get();
  t->x = static_cast<s16>(alx_trunc_w_s((position->x - c) * k));
  t->y = static_cast<s16>(alx_trunc_w_s((position->y - 0.0f) * k));
  t->z = static_cast<s16>(alx_trunc_w_s((position->z - c) * k));
}

// t->status must be set beforehand, as the first-sighting bit selects rotation y instead of z.
// Only the low byte of the result is kept, so a word of 260 is stored as 4.
GAME_BODY(TrackRec_EncodeHeading, void, TrackStateP t, Ptr<const Vec4> rotation) {
  const f32 angle = (t->status & kTrackFirst) ? rotation->y : rotation->z;
  const f32 value = (angle + k_TrackHeadingOffset.get()) * k_TrackHeadingScale.get() + k_TrackHeadingAdd.get();
  const f32 limit = k_TrackUnsignedLimit.get();
  const u32 word = alx_trunc_wu_s(value, limit);
  t->heading = static_cast<u8>(word);
}

GAME_BODY(TrackRec_DecodeHeading, f32, TrackStateP t) {
  return static_cast<f32>(t->heading) * k_TrackHeadingStep.get() - k_TrackHeadingDecodeOffset.get();
}

// Fields that changed are stored as new absolute values, not differences, after an id byte and a
// mask byte. If x and status changed, the mask is 0x11 and the record 6 bytes; the largest is 10.
// Heading and status travel as a pair. previous is brought up to date here, so a returned record
// must reach the stream or later deltas would omit that change.
GAME_BODY(TrackRec_EncodeDelta, u32, TrackStateP previous, Ptr<u8> out, s32 id, TrackStateP current) {
  TrackState p = *previous;
  const TrackState c = *current;
  u32 at = 2;
  u8 mask = 0;
  auto field = [&](s16 prev, s16 cur, u8 bit) {
    if (prev == cur) return;
    out.store<s16>(at, cur);
    at += 2;
    mask |= bit;
  };
  field(p.x, c.x, 0x01);
  field(p.y, c.y, 0x02);
  field(p.z, c.z, 0x04);
  if (p.heading != c.heading || p.status != c.status) {
    out.store<u8>(at, c.heading);
    out.store<u8>(at + 1, c.status);
    at += 2;
    mask |= 0x10;
  }
  *previous = c;
  if (mask == 0) return 0;
  out[0] = static_cast<u8>(id);
  out[1] = mask;
  return at;
}

// Must read the fields in the order TrackRec_EncodeDelta writes them; fields missing from the mask
// keep their value. Mask 0x12 means y at 2, heading at 4 and status at 5, and returns 6, the step
// to the next record.
GAME_BODY(TrackRec_ApplyDelta, u32, TrackStateP t, Ptr<const u8> record) {
  const u8 mask = record[1];
  u32 at = 2;
  if (mask & 0x01) t->x = record.load<s16>(at), at += 2;
  if (mask & 0x02) t->y = record.load<s16>(at), at += 2;
  if (mask & 0x04) t->z = record.load<s16>(at), at += 2;
  if (mask & 0x10) {
    t->heading = record.load<u8>(at);
    t->status = record.load<u8>(at + 1);
    at += 2;
  }
  return at;
}

// Encodes to temporary memory first, since the size decides how much to reserve and the
// reservation may change s->write. Returns 0 when nothing changed; otherwise the caller adds the
// bytes to the frame header.
GAME_BODY(TrackRec_AppendRecord, u32, TrackRecP s, s32 id, TrackStateP t) {
  GuestFrame frame(g);
  const Ptr<u8> out = frame.alloc<u8>(12);
  const u32 n = TrackRec_EncodeDelta(g, s.at(&TrackRecState::last).begin() + id, out, id, t);
  if (n == 0) return 0;
  TrackRec_Reserve(g, s, n);
  guest_copy(s->write, out.addr(), n, n);
  s->write += n;
  s->frame_bytes += n;
  s->free -= static_cast<s32>(n);
  return n;
}

// Each entry is four bytes: group, kills, then the score as an s16. Groups without kills are left
// out, so out needs room for at most kTrackGroups entries.
GAME_BODY(TrackRec_WriteGroupTallies, u32, TrackRecP s, Ptr<u8> out) {
  u32 k = 0;
  auto put = [&](u32 group) {
    if (s->frame_kills[group] == 0) return;
    out[static_cast<s32>(kTrackRecorderTallyBytes * k)] = static_cast<u8>(group);
    out[static_cast<s32>(kTrackRecorderTallyBytes * k + 1)] = s->frame_kills[group];
    out.store<s16>(kTrackRecorderTallyBytes * k + 2, s->frame_score[group]);
    ++k;
  };
  const s32 named = std::max(0, std::min(s->named_groups, static_cast<s32>(kTrackNamedGroups)));
  for (s32 i = 0; i < named; ++i) put(static_cast<u32>(i));
  put(kTrackUnnamedGroup);
  return k;
}

// Applies the oldest frame to the base tables before giving up its bytes, so that the deltas in
// the next frame still have the state they build on. Returns 0 at the end marker or where no frame
// lies.
GAME_BODY(TrackRec_DropOldestFrame, s32, TrackRecP s) {
  TrackRecState& r = *s;
  const u32 d = r.drop;
  if (load<u32>(d) == kTrackRecorderEndMarker) return 0;
  const u32 size = load<u16>(d);
  if (size < kTrackFrameHeader) return 0;  // no frame: nothing to drop
  r.base[kTrackPlayer] = *TrackStateP(d + 6);
  u32 at = d + kTrackFrameHeader;
  const u32 records = load<u8>(d + 2), tallies = load<u8>(d + 3);
  for (u32 i = 0; i < records; ++i) {
    const u8 id = load<u8>(at);
    at += TrackRec_ApplyDelta(g, s.at(&TrackRecState::base).begin() + id, Ptr<const u8>(at));
  }
  for (u32 i = 0; i < tallies; ++i, at += kTrackRecorderTallyBytes) {
    const u8 group = load<u8>(at);
    // An unknown group is skipped, but the loop still steps over its four bytes.
    if (group >= kTrackGroups) continue;
    r.dropped_kills[group] = static_cast<u8>(r.dropped_kills[group] + load<u8>(at + 1));
    r.dropped_score[group] = static_cast<s16>(r.dropped_score[group] + load<s16>(at + 2));
  }
  r.free += static_cast<s32>(size);
  r.drop = d + size;
  r.oldest = r.drop;
  // Keeps the time at which the base tables stand in step with the frames removed.
  r.dropped_ticks += kTrackFrameTicks;
  r.frames -= 1;
  return 1;
}

// Ensures n contiguous bytes at s->write, dropping old frames as needed. It may move the frame
// being written, so callers must re-read s->frame and s->write, and must keep frame_bytes exact
// because that is how much is moved.
GAME_BODY(TrackRec_Reserve, void, TrackRecP s, u32 n) {
  while (s->free < static_cast<s32>(n)) {
    if (TrackRec_DropOldestFrame(g, s)) continue;
    // Nothing is left to drop ahead of the writer, so the whole tail up to the ring's end is free.
    // If it suffices, the oldest frame is now the one at the start of the ring.
    s->free = static_cast<s32>(s->end - s->write);
    if (s->free >= static_cast<s32>(n)) {
      s->drop = s->end;
      s->oldest = s->stream;
      return;
    }
    // The frame being written moves to the start of the ring.
    s->drop = s->stream;
    // Room is needed for the part already written as well as the new bytes. With 40 bytes written
    // and n = 8, frames are dropped until 48 are free; after the move 8 remain.
    const s32 need = static_cast<s32>(n + s->frame_bytes);
    s->free = 0;
    while (s->free < need)
      if (!TrackRec_DropOldestFrame(g, s)) break;  // nothing more to drop
    const u32 old_frame = s->frame;
    std::memmove(guest_ptr(s->stream), guest_ptr(old_frame), s->frame_bytes);
    s->frame = s->stream;
    s->write = s->stream + s->frame_bytes;
    s->free -= static_cast<s32>(s->frame_bytes);
    // Written after the move, because it overwrites the first bytes of the old copy. When drop
    // reaches this spot on the next lap, it stops here instead of reading the abandoned frame.
    store<u32>(old_frame, kTrackRecorderEndMarker);
    return;
  }
}
