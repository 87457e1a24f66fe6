// The track record's playback: the reader, the proxy list and its per-frame step, the trail and
// marker proxies with their drawing, and the camera object with its grid.
#include "game/replay/track_playback.h"

#include <algorithm>
#include <cmath>

#include "game/engine/math/vec_value.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/layer/jump_table.h"
#include "game/libc/libc.h"
#include "game/player/camera.h"
#include "game/replay/replay.h"
#include "runtime/core/alx.h"

namespace {

// This word stands where the next frame would begin and sends ReadFrame back to the start of the
// ring.
constexpr u32 kTrackPlaybackEndMarker = 0xFFFFFFFF;
// A tally is a group byte, a kill count byte and a signed 16-bit score.
constexpr u32 kTrackPlaybackTallyBytes = 4;
constexpr u32 kPointBytes = sizeof(TrackTrailPoint);
constexpr u32 kVertexBytes = sizeof(TrackVertex);
// Two passes of 64 lines, matching the 8192 vertices that TrackRec_BuildGridVertices writes in
// runs of 64.
constexpr u32 kGridRuns = 128;
constexpr u32 kGridLineWord = 0x04020040;  // PRIM line strip of 64 vertices
constexpr u32 kGridVertexTypeWord = 0x12000000 | kTrackGridVertexType;
constexpr s32 kPrimLines = 1, kPrimTriangles = 3, kPrimStrip = 4, kPrimFan = 5;
constexpr s32 kWorldMatrix = 2;
constexpr s32 kTexFormat8888 = 3;

TrackRecP rec() { return g_TrackRec.ptr(); }
// Trail and marker work overlay the same bytes of the object, so the object's class decides which
// of the two views may be used.
Ptr<TrackTrailWork> trail(ObjectP o) { return Ptr<TrackTrailWork>(o.at(&GameObject::work).begin().addr()); }
Ptr<TrackMarkerWork> marker(ObjectP o) { return Ptr<TrackMarkerWork>(o.at(&GameObject::work).begin().addr()); }
Vec4 position_of(const TrackState& t) {
  return Vec4{static_cast<f32>(t.x), static_cast<f32>(t.y), static_cast<f32>(t.z), 0.0f};
}
Vec4 camera_pos(Game g) {
  const ObjectP camera = Camera_GetActive(g);
  return camera ? camera->pos : Vec4{};
}
// Truncates toward zero and keeps the low 16 bits: 3.7 gives 3, -3.7 gives -3, and 40000 would
// wrap to -25536.
s16 trunc16(f32 v) { return static_cast<s16>(alx_trunc_w_s(v)); }
// The result goes into hit_points, which the drawing reads as a mode: -1 draws the cross, 0 draws
// nothing and 1 draws the trail or marker. Down wins when both bits are set.
s32 life_of(u8 status) { return (status & kTrackDown) ? -1 : (status & kTrackGone) ? 0 : 1; }

// The colour rule: with team play and local team 0 the base colours swap.
u32 trail_colour(u8 status, u8 team_flag, u8 local_team) {
  const u32 k = status & kTrackAllegiance;
  if (team_flag != 0 && local_team == 0) return k == 0 ? kTrackLightRed : k == 1 ? kTrackBlue : kTrackRed;
  return k == 0 ? kTrackLightBlue : k == 1 ? kTrackRed : kTrackBlue;
}
u32 marker_colour(u8 status, u8 team_flag, u8 local_team) {
  const u32 k = status & kTrackAllegiance;
  if (team_flag != 0 && local_team == 0) return k == 1 ? kTrackBlue : kTrackRed;
  return k == 1 ? kTrackRed : kTrackBlue;
}

// Puts the ring back to empty, with newest and next on the same first point; the first-record
// branch of trail_update relies on that. The zeroed last state makes the following comparison
// report whatever in the current state is not zero.
void reset_trail(Game g, Ptr<TrackTrailWork> w) {
  w->newest = w->next = w->block;
  w->points = 0;
  w->newest_at = w->next_at = 0;
  w->last = TrackState{};
  w->first_point = 0;
  if (w->block != 0) libc::memset(g, Ptr<void>(w->block), 0, kTrackTrailBlockBytes);
}

void put_vertex(u32 at, u32 colour, const Vec4& p) {
  TrackVertex& v = *Ptr<TrackVertex>(at);
  v.colour = colour;
  v.x = p.x, v.y = p.y, v.z = p.z;
}

// The state every proxy drawing starts with: its depth key, the static sub-list, material 0,
// its fog range, and fog, texture, lighting and culling off.
void begin_proxy_draw(Game g, f32 depth, f32 fog_near, f32 fog_far) {
  const GeListP list = ge_current_list();
  Gfx_BeginObject(g, g_Gfx.ptr(), depth);
  GeList_PutWord(g, list, kTrackStaticListBase);
  GeList_PutWord(g, list, kTrackStaticListCall);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 0, 0);
  Gfx_SetFogParams(g, g_Gfx.ptr(), fog_near, fog_far);
  for (const s32 state : {kGeStateFog, kGeStateTexture, kGeStateLighting, kGeStateCull})
    GeList_Disable(g, ge_current_list(), state);
}

// The red cross of a downed unit, at the proxy's position.
void draw_cross(Game g, ObjectP o, f32 depth, f32 fog_near, f32 fog_far) {
  const u32 verts = FrameMem_Alloc(g, 4 * static_cast<s32>(kVertexBytes), 16);
  if (verts == 0) return;
  // The eye of the view sits at the origin, so vertices are made relative to the camera here
  // instead of by the view.
  const Vec4 at = vec::sub3(o->pos, camera_pos(g));
  for (s32 i = 0; i < 4; ++i) {
    // The table's points sit in y, z and w; its x is not used. Four vertices drawn as lines give
    // the two strokes of the cross.
    const Vec4 c = *g_TrackRecCross[i];
    put_vertex(verts + kVertexBytes * static_cast<u32>(i), kTrackRed, Vec4{at.x + c.y, at.y + c.z, at.z + c.w, 0.0f});
  }
  begin_proxy_draw(g, depth, fog_near, fog_far);
  GeList_DrawArray(g, ge_current_list(), kPrimLines, kTrackVertexType, 4, 0, verts);
  Gfx_EndObject(g, g_Gfx.ptr());
}

Vec4 point_pos(u32 p) {
  const TrackTrailPoint& q = *Ptr<TrackTrailPoint>(p);
  return Vec4{static_cast<f32>(q.pos[0]), static_cast<f32>(q.pos[1]), static_cast<f32>(q.pos[2]), 0.0f};
}
Vec4 point_side(u32 p) {
  const TrackTrailPoint& q = *Ptr<TrackTrailPoint>(p);
  return Vec4{static_cast<f32>(q.side[0]), static_cast<f32>(q.side[1]), static_cast<f32>(q.side[2]), 0.0f};
}
void set_point_pos(u32 p, const Vec4& v) {
  TrackTrailPoint& q = *Ptr<TrackTrailPoint>(p);
  q.pos[0] = trunc16(v.x), q.pos[1] = trunc16(v.y), q.pos[2] = trunc16(v.z);
}
void set_point_side(u32 p, const Vec4& v) {
  TrackTrailPoint& q = *Ptr<TrackTrailPoint>(p);
  q.side[0] = trunc16(v.x), q.side[1] = trunc16(v.y), q.side[2] = trunc16(v.z);
}

// One step of the ring: the next point and its index after `at`, wrapping after 119.
void advance(Ptr<TrackTrailWork> w, u32& point, s32& index) {
  if (++index >= static_cast<s32>(kTrackTrailPoints)) {
    index = 0;
    point = w->block;
  } else {
    point += kPointBytes;
  }
}

// Adds a point to the ring when the unit has moved or its first-record bit is set, then takes over
// heading and status. Both parts use the mask computed at the top, so copying the state in the
// first part does not hide a status change from the second.
void trail_update(Game g, ObjectP o) {
  const Ptr<TrackTrailWork> w = trail(o);
  const TrackStateP cur = TrackRec_StateEntry(g, rec(), static_cast<s32>(w->id));
  const u32 m = TrackRec_CompareStates(g, w.at(&TrackTrailWork::last), cur);
  if ((m & 0x0F) && w->block != 0) {
    const Vec4 previous = point_pos(w->newest);
    w->last = *cur;
    const Vec4 pos = position_of(*cur);
    set_point_pos(w->next, pos);
    // The w component belongs to the object and is kept.
    o->pos = Vec4{pos.x, pos.y, pos.z, o->pos.w};
    GuestFrame frame(g);
    const MtxP rot = frame.alloc<Mtx>();
    // This branch writes two points but the count below rises by one, so nothing is drawn until a
    // further record arrives; trail_draw needs a count of at least 2.
    if (m & 0x08) {
      // The first record: a lead point ahead along the heading, then the position itself.
      Mtx_RotY(g, rot, TrackRec_DecodeHeading(g, cur));
      const Vec4 forward{rot->m[2][0], rot->m[2][1], rot->m[2][2], 0.0f};
      const Vec4 side{rot->m[0][0], rot->m[0][1], rot->m[0][2], 0.0f};
      set_point_pos(w->next, vec::add3(pos, vec::scale3(forward, k_TrackTrailStart)));
      // After a reset, newest and next are the same point, so this gives the lead point its side
      // vector.
      set_point_side(w->newest, vec::scale3(side, k_TrackSideScale));
      u32 next = w->next;
      s32 next_at = w->next_at;
      advance(w, next, next_at);
      w->next = next, w->next_at = next_at;
      set_point_pos(w->next, pos);
      set_point_side(w->next, vec::scale3(side, k_TrackSideScale));
      o->pos = Vec4{pos.x, pos.y, pos.z, o->pos.w};
    } else if (w->first_point != 0) {
      const f32 u = k_TrackUnit;
      // For a trail the decoded heading serves as a roll angle about the direction of travel.
      const f32 bank = TrackRec_DecodeHeading(g, cur);
      const Vec4 up{0.0f, u, 0.0f, 0.0f};
      Vec4 side{u, 0.0f, 0.0f, 0.0f};
      const Vec4 d = vec::sub3(pos, previous);
      const f32 n = vec::length3(d);
      const Vec4 dir = n > 0.0f ? vec::scale3(d, 1.0f / n) : Vec4{};
      // In near-vertical flight the cross product with up would be almost zero, so the side keeps
      // its x-axis default. Otherwise the product is not normalised, and the ribbon thins as the
      // path steepens.
      if (std::fabs(vec::dot3(dir, up)) < u) side = vec::cross(dir, up);
      side.w = u;
      const QuatP q = frame.alloc<Quat>();
      // A quaternion holds the sine and cosine of half the rotation angle, with the sine spread
      // over the axis.
      const f32 half = bank * k_TrackBankHalf;
      *q = Vec4{dir.x * std::sin(half), dir.y * std::sin(half), dir.z * std::sin(half), std::cos(half)};
      const Vec4P s = frame.alloc<Vec4>();
      *s = side;
      Mtx_FromQuat(g, rot, q);
      Mtx_TransformVec4(g, s, s, rot);
      const Vec4 stored = vec::scale3(*s, k_TrackSideScale);
      set_point_side(w->next, stored);
      // The older end of the segment gets the same side vector, replacing the one from the segment
      // before, so the new piece of ribbon is not twisted along its length.
      set_point_side(w->newest, stored);
    }
    // A trail whose first record lacks the first-record bit stores just a position here, and its
    // zero side vector is filled in by the next record.
    w->first_point = 1;
    // At 120 the count stops, and from then on new points overwrite the oldest ones.
    if (w->points < static_cast<s32>(kTrackTrailPoints)) w->points += 1;
    w->newest = w->next;
    w->newest_at = w->next_at;
    u32 next = w->next;
    s32 next_at = w->next_at;
    advance(w, next, next_at);
    w->next = next, w->next_at = next_at;
  }
  if (m & 0x10) {
    // Needed when heading or status changed without movement, since the branch above then did not
    // copy the state.
    w->last.heading = cur->heading;
    w->last.status = cur->status;
    w->colour = trail_colour(cur->status, w->team_flag, w->local_team);
    o->hit_points = static_cast<s16>(life_of(cur->status));
  }
  // A downed or gone unit empties its ring on each update, so a unit that comes back starts a new
  // trail and is not joined to its old place. The object's position survives for the cross.
  if (o->hit_points <= 0) reset_trail(g, w);
}

void trail_draw(Game g, ObjectP o) {
  const Ptr<TrackTrailWork> w = trail(o);
  if (o->hit_points < 0) {
    draw_cross(g, o, k_TrackTrailDepth, k_TrackTrailFogNear, k_TrackTrailFogFar);
    return;
  }
  // One point has no direction and gives no area, so drawing starts with two.
  if (o->hit_points == 0 || w->points <= 1 || w->block == 0) return;
  const s32 count = w->points;
  const u32 ribbon = FrameMem_Alloc(g, static_cast<s32>(2 * kVertexBytes) * count, 16);
  // Ribbon and arrowhead are both reserved before anything is drawn, so if either allocation fails
  // the trail is left out whole.
  const u32 head = FrameMem_Alloc(g, 3 * static_cast<s32>(kVertexBytes), 16);
  if (ribbon == 0 || head == 0) return;
  const Vec4 camera = camera_pos(g);
  const f32 width = k_TrackSideDecode * k_TrackRibbonWidth;
  u32 p = w->newest;
  // Walks from the newest point back, two vertices to a point, one on each side. Three points give
  // six vertices and thus four triangles of the strip.
  for (s32 i = 0; i < count; ++i) {
    const Vec4 q = vec::sub3(point_pos(p), camera), s = vec::scale3(point_side(p), width);
    put_vertex(ribbon + 2 * kVertexBytes * static_cast<u32>(i), w->colour, vec::add3(q, s));
    put_vertex(ribbon + 2 * kVertexBytes * static_cast<u32>(i) + kVertexBytes, w->colour, vec::sub3(q, s));
    // Stepping back from the first point of the block leads to its last one, the reverse of
    // advance.
    p = p == w->block ? p + (kTrackTrailBlockBytes - kPointBytes) : p - kPointBytes;
  }
  // The arrowhead at the newest point, pointing away from the point before it.
  const u32 before = w->newest == w->block ? w->block + kTrackTrailBlockBytes - kPointBytes : w->newest - kPointBytes;
  const Vec4 n = vec::sub3(point_pos(w->newest), camera), b = vec::sub3(point_pos(before), camera);
  const Vec4 d = vec::sub3(n, b);
  const f32 len = vec::length3(d);
  // Two points at the same place give a zero direction instead of a division by zero; the
  // arrowhead then collapses onto a line.
  const Vec4 dir = len > 0.0f ? vec::scale3(d, 1.0f / len) : Vec4{};
  const Vec4 base = vec::sub3(n, vec::scale3(dir, k_TrackHeadBack));
  // The stored side vector was scaled up to fit 16-bit integers, and the decode factor undoes
  // that.
  const Vec4 side = vec::scale3(point_side(w->newest), k_TrackSideDecode * k_TrackHeadWidth);
  put_vertex(head, w->colour, vec::add3(base, vec::scale3(dir, k_TrackHeadTip)));
  put_vertex(head + kVertexBytes, w->colour, vec::add3(base, side));
  put_vertex(head + 2 * kVertexBytes, w->colour, vec::sub3(base, side));
  begin_proxy_draw(g, k_TrackTrailDepth, k_TrackTrailFogNear, k_TrackTrailFogFar);
  GeList_DrawArray(g, ge_current_list(), kPrimStrip, kTrackVertexType, 2 * count, 0, ribbon);
  GeList_DrawArray(g, ge_current_list(), kPrimTriangles, kTrackVertexType, 3, 0, head);
  Gfx_EndObject(g, g_Gfx.ptr());
}

void marker_draw(Game g, ObjectP o) {
  if (o->hit_points < 0) {
    draw_cross(g, o, k_TrackMarkerDepth, k_TrackMarkerFogNear, k_TrackMarkerFogFar);
    return;
  }
  if (o->hit_points == 0) return;
  const u32 verts = FrameMem_Alloc(g, 12 * static_cast<s32>(kVertexBytes), 16);
  if (verts == 0) return;
  const Vec4 at = vec::sub3(o->pos, camera_pos(g));
  const u32 colour = marker(o)->colour;
  // Low and high points fill two separate fans of six, the second starting at vertex 6.
  for (s32 i = 0; i < 6; ++i) {
    const Vec4 lo = *g_TrackRecPyramidLow[i], hi = *g_TrackRecPyramidHigh[i];
    put_vertex(verts + kVertexBytes * static_cast<u32>(i), colour, Vec4{at.x + lo.y, at.y + lo.z, at.z + lo.w, 0.0f});
    put_vertex(verts + kVertexBytes * static_cast<u32>(6 + i), colour,
               Vec4{at.x + hi.y, at.y + hi.z, at.z + hi.w, 0.0f});
  }
  begin_proxy_draw(g, k_TrackMarkerDepth, k_TrackMarkerFogNear, k_TrackMarkerFogFar);
  GeList_DrawArray(g, ge_current_list(), kPrimFan, kTrackVertexType, 6, 0, verts);
  GeList_DrawArray(g, ge_current_list(), kPrimFan, kTrackVertexType, 6, 0, verts + 6 * kVertexBytes);
  Gfx_EndObject(g, g_Gfx.ptr());
}

void grid_draw(Game g, ObjectP player) {
  const Vec4 p = player->pos;
  const f32 spacing = k_TrackGridSpacing, fade_height = k_TrackGridFadeHeight, c2 = k_TrackCamC2;
  // Going from the player along the (1, 1, 1) diagonal, the camera's line of sight, y = 0 is met
  // at x - y and z - y: a player at (100, 30, 50) gives (70, 0, 20). Taking off the remainders
  // moves the grid in whole spacings, so its lines seem to stand still while the player moves
  // level.
  const Vec4 origin{p.x - p.y - std::fmod(p.x, spacing), 0.0f, p.z - p.y - std::fmod(p.z, spacing), 0.0f};
  // Above the fade height the ratio below stays at 1, so the alpha stops changing.
  const f32 h = fade_height < p.y ? fade_height : p.y;
  const f32 fade = c2 - h / fade_height;
  const u32 alpha = alx_trunc_wu_s(fade * k_TrackGridAlphaScale, k_TrackGridUnsignedLimit) & 0xFF;
  const u32 colour = 0x007F7F7F | alpha << 24;
  // The buffer index selects its own 16-byte block, so writing this frame's colour leaves the
  // block of the other index untouched.
  const u32 texels = g_TrackRecGridTexels.addr - 16 * static_cast<u32>(*g_gfxBufferIndex);
  // The fade travels in the texture, which lets the grid's vertices stay as they were built.
  for (u32 k = 0; k < 4; ++k) store<u32>(texels + 4 * k, colour);
  GuestFrame frame(g);
  const MtxP world = frame.alloc<Mtx>();
  const f32 scale = k_TrackGridScale;
  Mtx_MakeScale(g, world, scale, scale, scale);
  const Vec4 camera = camera_pos(g);
  // The world matrix takes off the camera position, as the proxies do for their vertices, because
  // the eye is at the origin.
  world->m[3][0] = origin.x - camera.x;
  world->m[3][1] = origin.y - camera.y;
  world->m[3][2] = origin.z - camera.z;
  world->m[3][3] = c2;
  const u32 grid = TrackRec_GridVertices(g, rec());
  Gfx_BeginObject(g, g_Gfx.ptr(), k_TrackGridDepth);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 0);
  GeList_Disable(g, ge_current_list(), kGeStateFog);
  GeList_Disable(g, ge_current_list(), kGeStateLighting);
  GeList_Enable(g, ge_current_list(), kGeStateTexture);
  GeList_TexMode(g, ge_current_list(), kTexFormat8888, 0, 0, 0);
  GeList_TexImage(g, ge_current_list(), 0, 1, 1, 16, texels);
  GeList_SetMatrix(g, ge_current_list(), kWorldMatrix, world);
  GeList_PutWord(g, ge_current_list(), kGridVertexTypeWord);
  // The upper address bits go in first, since the vertex address word that follows carries just
  // the lower 24.
  GeList_PutWord(g, ge_current_list(), ge_base_word(grid));
  GeList_PutWord(g, ge_current_list(), 0x01000000 | ge_lo24(grid));
  // The GE moves its vertex address on after each primitive, so repeating one word draws the
  // successive runs of 64 vertices.
  for (u32 k = 0; k < kGridRuns; ++k) GeList_PutWord(g, ge_current_list(), kGridLineWord);
  GeList_PutWord(g, ge_current_list(), kTrackStaticListBase);
  GeList_PutWord(g, ge_current_list(), kTrackStaticListCall);
  Gfx_EndObject(g, g_Gfx.ptr());
}

}  // namespace

// ---- the reader ------------------------------------------------------------------------------

GAME_BODY(TrackRec_Rewind, void, TrackRecP s) {
  TrackRecState& r = *s;
  // Playback starts from the base states and the dropped totals, which stand for what came before
  // the oldest frame kept. The frames' deltas and tallies then add to them, so this has to run
  // before the first read.
  for (u32 i = 0; i < kTrackIds; ++i) r.last[i] = r.base[i];
  for (u32 k = 0; k < kTrackGroups; ++k) {
    r.frame_score[k] = r.dropped_score[k];
    r.frame_kills[k] = r.dropped_kills[k];
  }
  r.drop = r.oldest;
  r.play_frame = 0;
}

// Applies one frame to the live states and returns 1 while more remain. With three frames the
// calls return 1, 1 and 0: the last frame is applied, yet it already reports the end.
GAME_BODY(TrackRec_ReadFrame, s32, TrackRecP s) {
  TrackRecState& r = *s;
  // The read position returns to the start of the ring when it lies outside, when no four bytes
  // are left for a word, or when the end marker is there.
  if (r.drop < r.stream || r.drop + 4 > r.end || load<u32>(r.drop) == kTrackPlaybackEndMarker) r.drop = r.stream;
  const u32 f = r.drop;
  const u32 size = load<u16>(f);
  // A frame that does not lie whole inside the ring ends the loop as the last frame does.
  if (size < kTrackFrameHeader || size > r.end - f) return 0;
  const u32 end = f + size;
  // The player's state is stored whole in the header, while the records that follow hold changes
  // to be applied to the states already there.
  r.last[kTrackPlayer] = *TrackStateP(f + 6);
  u32 at = f + kTrackFrameHeader;
  const u32 records = load<u8>(f + 2), tallies = load<u8>(f + 3);
  for (u32 i = 0; i < records && at + 2 <= end; ++i) {
    const u8 id = load<u8>(at);
    // ApplyDelta returns the number of bytes it used, because records differ in length.
    at += TrackRec_ApplyDelta(g, TrackRec_StateEntry(g, s, id), Ptr<const u8>(at));
  }
  for (u32 i = 0; i < tallies && at + kTrackPlaybackTallyBytes <= end; ++i, at += kTrackPlaybackTallyBytes) {
    const u8 group = load<u8>(at);
    // An unknown group is passed over, but the loop still steps across its four bytes so the next
    // tally is read from the right place.
    if (group >= kTrackGroups) continue;
    r.frame_kills[group] = static_cast<u8>(r.frame_kills[group] + load<u8>(at + 1));
    r.frame_score[group] = static_cast<s16>(r.frame_score[group] + load<s16>(at + 2));
  }
  r.play_frame = static_cast<s16>(r.play_frame + 1);
  r.drop = end;
  // The unsigned comparison keeps counts above 32767 in order, which would be negative as signed
  // 16-bit values.
  return static_cast<u16>(r.play_frame) < static_cast<u16>(r.frames) ? 1 : 0;
}

// With n = 0 nothing is read and the result is 1; UpdateProxies relies on this on its idle calls.
GAME_BODY(TrackRec_StepFrames, s32, TrackRecP s, s32 n) {
  for (s32 i = 0; i < n; ++i)
    if (!TrackRec_ReadFrame(g, s)) return 0;
  return 1;
}

// The pointer leads into the live array, so the same entry shows new values after the next
// ReadFrame.
GAME_BODY(TrackRec_StateEntry, TrackStateP, TrackRecP s, s32 id) { return s.at(&TrackRecState::last).begin() + id; }
GAME_BODY(TrackRec_StatusTable, Ptr<u8>, TrackRecP s) { return s.at(&TrackRecState::status).begin(); }

// Bits 0 to 2 report x, y and z, bit 3 the first-record mark and bit 4 heading or status. Bit 3
// looks at the current state alone, so it can be set when nothing differs.
GAME_BODY(TrackRec_CompareStates, u32, TrackStateP last, TrackStateP current) {
  u32 m = 0;
  if (last->x != current->x) m |= 0x01;
  if (last->y != current->y) m |= 0x02;
  if (last->z != current->z) m |= 0x04;
  if (current->status & kTrackFirst) m |= 0x08;
  if (last->heading != current->heading || last->status != current->status) m |= 0x10;
  return m;
}

// ---- the proxy list --------------------------------------------------------------------------

GAME_BODY(TrackRec_ProxySlot, Ptr<u32>, s32 n) { return g_TrackRecProxies.ptr().begin() + n; }

GAME_BODY(TrackRec_ClearProxyTable, void) {
  guest_fill(g_TrackRecProxies.addr, 0, 4 * kTrackProxySlots, 4 * kTrackProxySlots);
  *g_TrackRecProxyCount = 0;
  *g_TrackRecProxyToggle = 0;
  *g_TrackRecProxiesActive = 0;
}

GAME_BODY(TrackRec_SetProxyMode, void, u32 mode) { *g_TrackRecProxyMode = mode; }

// Builds the whole set from a rewound record: a trail or marker for each id in use, then the
// camera. The camera goes into the same list, so DestroyProxies ends it with the others.
GAME_BODY(TrackRec_SpawnProxies, void, ObjectP owner, s32 team_flag, s32 local_team) {
  TrackRec_ClearProxyTable(g);
  TrackRec_Rewind(g, rec());
  const Ptr<u8> status = TrackRec_StatusTable(g, rec());
  const auto list = [&](ObjectP o) {
    // A proxy that ended itself at its creation (a trail that found no trail block left) is
    // not listed: its object goes back to the pool, and the restarts and the end would reach
    // whatever object takes its place.
    if (o && o->state == OBJ_DYING) return;
    *TrackRec_ProxySlot(g, *g_TrackRecProxyCount) = o.addr();
    *g_TrackRecProxyCount = static_cast<s16>(*g_TrackRecProxyCount + 1);
  };
  for (u32 id = 0; id < kTrackIds; ++id) {
    const u8 st = status[static_cast<s32>(id)];
    if (!(st & kTrackInUse)) continue;
    const bool is_marker = (st & kTrackMarked) && !(st & kTrackBit8);
    // The argument words are shared and rewritten for the next id, so a proxy has to copy them
    // while it is being created, as both handlers do.
    const auto& args = is_marker ? g_TrackRecSpawnArgs : g_TrackRecTrailSpawnArgs;
    *args[0] = id;
    *args[1] = static_cast<u32>(team_flag);
    *args[2] = static_cast<u32>(local_team);
    list(Obj_SpawnClass(g, is_marker ? kTrackMarkerClass : kTrackTrailClass, 0, Ptr<Vec4>(), Ptr<Vec4>(), owner,
                        args.addr));
  }
  list(Obj_SpawnClass(g, kTrackCameraClass, 0, Ptr<Vec4>(), Ptr<Vec4>(), ObjectP(), 0));
  TrackRec_SetProxyMode(g, 1);
  *g_TrackRecProxiesActive = 1;
}

GAME_BODY(TrackRec_UpdateProxies, s32) {
  if (*g_TrackRecProxiesActive == 0) return 0;
  // The toggle is the number of frames to read and flips between 0 and 1, so the record advances
  // on every second call. It starts at 0, which leaves the first call on the rewound states.
  const s32 r = TrackRec_StepFrames(g, rec(), *g_TrackRecProxyToggle);
  if (!r) {
    // A spawn that returned no object still takes an entry, as 0, and the loop skips it.
    for (s32 i = 0; i < *g_TrackRecProxyCount && i < static_cast<s32>(kTrackProxySlots); ++i)
      if (const ObjectP proxy(*TrackRec_ProxySlot(g, i)); proxy) Obj_Send(g, proxy, proxy, kTrackProxyRestart, 0);
    TrackRec_Rewind(g, rec());
  }
  *g_TrackRecProxyToggle = static_cast<u8>(1 - *g_TrackRecProxyToggle);
  return r;
}

// The proxies are only marked as dying here; a trail gives back its block later, when its handler
// runs the destroy block.
GAME_BODY(TrackRec_DestroyProxies, void) {
  for (s32 i = 0; i < *g_TrackRecProxyCount && i < static_cast<s32>(kTrackProxySlots); ++i)
    if (const ObjectP proxy(*TrackRec_ProxySlot(g, i)); proxy) Obj_SetState(g, proxy, OBJ_DYING);
  guest_fill(g_TrackRecProxies.addr, 0, 4 * kTrackProxySlots, 4 * kTrackProxySlots);
  *g_TrackRecProxyCount = 0;
  *g_TrackRecProxiesActive = 0;
}

GAME_BODY(TrackRec_TakeTrailBlock, u32, TrackRecP s) {
  // The pool is used from the top down, and 0 tells the caller that nothing is left. With room for
  // two blocks, the third call gets 0.
  if (s->trail_top <= s->trail_pool) return 0;
  const u32 block = s->trail_top;
  s->trail_top -= kTrackTrailBlockBytes;
  return block;
}

GAME_BODY(TrackRec_ReturnTrailBlock, void, TrackRecP s, u32 block) {
  (void)block;
  s->trail_top += kTrackTrailBlockBytes;
}

// ---- the proxies -----------------------------------------------------------------------------

// Blocks of the trail handler in code order: create, update, destroy, draw, restart, others.
GAME_BODY(TrackRecProxy_Handler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  // Messages from 34 on are dropped before the jump table is read.
  if (msg >= 34) return;
  const Ptr<TrackTrailWork> w = trail(o);
  switch (jump_block(g, g_TrackTrailJumpTable, msg, 6)) {
    case 0: {
      const Ptr<const u32> args(o->user_word);
      w->id = args[0];
      w->team_flag = static_cast<u8>(args[1]);
      w->local_team = static_cast<u8>(args[2]);
      w->block = TrackRec_TakeTrailBlock(g, rec());
      // No trail block left: the proxy removes itself.
      if (w->block == 0) {
        Obj_SetState(g, o, OBJ_DYING);
        break;
      }
      reset_trail(g, w);
      if (w->id == kTrackPlayer) *g_TrackRecPlayerProxy = o;
      break;
    }
    case 1: trail_update(g, o); break;
    case 2:
      // The comparison keeps a dying proxy from clearing the pointer when another object has since
      // been entered as the player's.
      if (w->id == kTrackPlayer && *g_TrackRecPlayerProxy == o) *g_TrackRecPlayerProxy = ObjectP();
      // A proxy that got no block at creation has 0 here and returns nothing, so the pool's top
      // stays in step with the blocks taken.
      if (w->block != 0) TrackRec_ReturnTrailBlock(g, rec(), w->block);
      w->block = 0;
      break;
    case 3:
      if (*g_TrackRecProxyMode != 0) trail_draw(g, o);
      break;
    case 4: reset_trail(g, w); break;
    default: break;
  }
}

// Blocks of the marker handler in code order: create, update, draw, restart, others.
GAME_BODY(TrackRecProxy_HandlerB, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg >= 34) return;
  const Ptr<TrackMarkerWork> w = marker(o);
  switch (jump_block(g, g_TrackMarkerJumpTable, msg, 5)) {
    case 0: {
      const Ptr<const u32> args(o->user_word);
      w->id = args[0];
      w->team_flag = static_cast<u8>(args[1]);
      w->local_team = static_cast<u8>(args[2]);
      w->last = TrackState{};
      // With hit_points at 0 nothing is drawn until an update has read a status.
      o->hit_points = 0;
      break;
    }
    case 1: {
      const TrackStateP cur = TrackRec_StateEntry(g, rec(), static_cast<s32>(w->id));
      const u32 m = TrackRec_CompareStates(g, w.at(&TrackMarkerWork::last), cur);
      // A marker keeps no history, so the first-record bit is not tested and a move just replaces
      // the position.
      if (m & 0x07) {
        w->last = *cur;
        const Vec4 pos = position_of(*cur);
        o->pos = Vec4{pos.x, pos.y, pos.z, o->pos.w};
      }
      if (m & 0x10) {
        w->last.heading = cur->heading;
        w->last.status = cur->status;
        w->colour = marker_colour(cur->status, w->team_flag, w->local_team);
        o->hit_points = static_cast<s16>(life_of(cur->status));
      }
      // Clearing the state makes the next update take over position and status again, so a unit
      // that returns is picked up at once.
      if (o->hit_points <= 0) w->last = TrackState{};
      break;
    }
    case 2:
      if (*g_TrackRecProxyMode != 0) marker_draw(g, o);
      break;
    case 3:
      w->last = TrackState{};
      o->hit_points = 0;
      break;
    default: break;
  }
}

// Blocks of the camera's handler in code order: create, update, destroy, post-update, draw,
// others.
GAME_BODY(TrackRecProxy_HandlerC, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg > 12) return;
  const f32 c1 = k_TrackCamC1, c2 = k_TrackCamC2;
  switch (jump_block(g, g_TrackCameraJumpTable, msg, 6)) {
    case 0: {
      GuestFrame frame(g);
      const Vec4P v = frame.alloc<Vec4>();
      Vec4_Set(g, v, c1, c2, c1, 0.0f);
      Vec4_Normalize(g, o.at(&GameObject::rot2), v);
      *g_ActiveCamera = o;
      break;
    }
    // Update merely asks for the post-update, where the camera is placed from the position the
    // player's proxy holds by then.
    case 1: Obj_RequestPostUpdate(g, o); break;
    case 2: *g_ActiveCamera = ObjectP(); break;
    case 3: {
      // Without a player proxy the camera keeps its last place, but the view below is still set.
      if (const ObjectP player = *g_TrackRecPlayerProxy) {
        const f32 e = k_TrackCamOffset;
        o->rot = player->pos;
        o->pos = vec::add(player->pos, Vec4{e, e, e, 0.0f});
      }
      ViewState& v = *g_ViewState;
      const f32 view = k_TrackCamView;
      // The eye stays at the origin and the target on the diagonal; the drawing code subtracts the
      // camera's position itself.
      v.eye = Vec4{};
      v.target = Vec4{view, view, view, 0.0f};
      v.up = Vec4{c1, c2, c1, 0.0f};
      // The field of view is stored as a ready bit pattern, with no conversion from a number.
      store<u32>(g_ViewState.ptr().at(&ViewState::fovy).addr(), k_TrackCamViewWord);
      break;
    }
    case 4:
      if (*g_TrackRecProxyMode != 0 && *g_TrackRecPlayerProxy) grid_draw(g, *g_TrackRecPlayerProxy);
      break;
    default: break;
  }
}

// The handlers are bound to the handler words of their class records, the same classes that
// SpawnProxies passes to Obj_SpawnClass.
GAME_BODY_AT_WORD(TrackRecProxy_HandlerB, g_ObjClassTable[kTrackMarkerClass].at(&ObjClassRecord::handler).addr());
GAME_BODY_AT_WORD(TrackRecProxy_Handler, g_ObjClassTable[kTrackTrailClass].at(&ObjClassRecord::handler).addr());
GAME_BODY_AT_WORD(TrackRecProxy_HandlerC, g_ObjClassTable[kTrackCameraClass].at(&ObjClassRecord::handler).addr());

// ---- the grid --------------------------------------------------------------------------------

GAME_BODY(TrackRec_GridVertices, u32, TrackRecP s) { return s->grid; }

GAME_BODY(TrackRec_BuildGridVertices, void, TrackRecP s) {
  const u32 grid = s->grid;
  guest_fill(grid, 0, kTrackGridBytes, kTrackGridBytes);
  u32 at = grid;
  // The first pass makes lines along z at a fixed x, the second lines along x at a fixed z. The
  // order matters, because grid_draw takes each 64 vertices in a row as one line.
  for (s32 pass = 0; pass < 2; ++pass)
    for (s32 i = -128; i < 128; i += 4)
      for (s32 j = -128; j < 128; j += 4) {
        TrackGridVertex& v = *Ptr<TrackGridVertex>(at);
        // The alpha is full where i + j is 0 or more and falls off to one side: a sum of -64 gives
        // 127, and -128 gives -1, clamped to 0. Swapping i and j does not change it, so crossing
        // lines match where they meet.
        const s32 alpha = std::min(std::max(2 * (i + j) + 255, 0), 255);
        v.colour = 0x00FFFFFFu | static_cast<u32>(alpha) << 24;
        // The loops run from -128 to 124, which just fits a signed byte.
        v.x = static_cast<s8>(pass == 0 ? i : j);
        v.z = static_cast<s8>(pass == 0 ? j : i);
        at += sizeof(TrackGridVertex);
      }
}
