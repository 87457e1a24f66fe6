/*
 * Builds the world the target tests run in: a hand-made target table in guest memory, an object
 * pool, and fakes for the surrounding subsystems. SetUp plants the constants and the message jump
 * table, prepares the pool, then plants the table and installs the fakes. Several fakes read their
 * answers from the fixture's fields at the time of the call, so a test can change them after
 * SetUp. The face helpers write vertices and face data at one shared offset, and plant_table ties
 * them to models, parts, lists and rows through offsets from the block's start.
 */
#include "tests/game/units/targets/targets_fixture.h"

#include <array>
#include <cstring>

namespace {

Vec4 sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
Vec4 cross(const Vec4& a, const Vec4& b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}
f32 dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec4 unit(const Vec4& a) {
  // A vector of length zero would divide by zero here, so the faces passed to put_face must not
  // have collinear leading corners or repeated neighbours.
  const f32 l = std::sqrt(dot(a, a));
  return Vec4{a.x / l, a.y / l, a.z / l, 0};
}

// Writes a face's vertices into the working copy and its face data into the block at the same
// offset, as the world object prepares the table: the face normal points away from `inside`,
// edge normal k lies in the plane, perpendicular to the edge from vertex k to the next vertex
// round the face, pointing into the face. Quads are stored in strip order (0, 1, 2, 3 is the
// polygon 0, 1, 3, 2).
void put_face(GameMachine& m, u32 slot_offset, std::initializer_list<Vec4> corners, const Vec4& inside, u32 colour) {
  const std::vector<Vec4> q(corners);
  const size_t k = q.size();
  for (size_t j = 0; j < k; ++j) {
    // Each vertex takes 20 bytes: a zero word, the colour, then x, y and z from byte 8. A triangle
    // therefore fills 60 bytes and a quad 80.
    const u32 at = tgt_mem::kVertices + slot_offset + 20 * static_cast<u32>(j);
    m.poke<u32>(at, 0);
    m.poke<u32>(at + 4, colour);
    m.poke<f32>(at + 8, q[j].x);
    m.poke<f32>(at + 12, q[j].y);
    m.poke<f32>(at + 16, q[j].z);
  }
  Vec4 centre{};
  for (const Vec4& c : q) centre = Vec4{centre.x + c.x / k, centre.y + c.y / k, centre.z + c.z / k, 0};
  // The winding of the corners doesn't matter, because the sign is corrected next. The cube's
  // first top triangle gives (0, -1, 0) from its corners; its centre lies above the inside point,
  // so the normal is turned to (0, 1, 0).
  Vec4 n = unit(cross(sub(q[1], q[0]), sub(q[2], q[0])));
  if (dot(n, sub(centre, inside)) < 0) n = Vec4{-n.x, -n.y, -n.z, 0};
  const u32 face = tgt_mem::kBlock + tgt_mem::kGeometry + slot_offset;
  const auto put3 = [&](u32 at, const Vec4& v) {
    m.poke<f32>(at, v.x);
    m.poke<f32>(at + 4, v.y);
    m.poke<f32>(at + 8, v.z);
  };
  // The normal takes the first 12 bytes and each edge normal 12 more: 48 bytes for a triangle and
  // 60 for a quad, which fit in the 60 and 80 bytes that their vertices occupy.
  put3(face, n);
  const std::vector<size_t> order = k == 3 ? std::vector<size_t>{0, 1, 2} : std::vector<size_t>{0, 1, 3, 2};
  for (size_t i = 0; i < k; ++i) {
    // The result is filed under the vertex the edge starts from, not under the step i. For a quad,
    // step 2 handles the edge from vertex 3 to vertex 2 and is stored as edge normal 3.
    const size_t a = order[i], b = order[(i + 1) % k];
    Vec4 e = unit(cross(n, sub(q[b], q[a])));
    // The face's centre lies on the inner side of every edge of a convex face, so the sign of this
    // product tells whether the edge normal must be turned round.
    if (dot(e, sub(centre, q[a])) < 0) e = Vec4{-e.x, -e.y, -e.z, 0};
    put3(face + 12 * static_cast<u32>(a + 1), e);
  }
}

// The cube of half size h: the top as two triangles, then five quads.
u32 put_cube(GameMachine& m, u32 first, f32 h, u32 colour) {
  // The origin lies inside the cube, so every face normal is turned outward.
  const Vec4 o{};
  u32 at = first;
  put_face(m, at, {v3(-h, h, -h), v3(h, h, -h), v3(-h, h, h)}, o, colour), at += 60;
  put_face(m, at, {v3(h, h, -h), v3(h, h, h), v3(-h, h, h)}, o, colour), at += 60;
  put_face(m, at, {v3(-h, -h, -h), v3(h, -h, -h), v3(-h, -h, h), v3(h, -h, h)}, o, colour), at += 80;  // bottom
  put_face(m, at, {v3(-h, -h, h), v3(h, -h, h), v3(-h, h, h), v3(h, h, h)}, o, colour), at += 80;      // front z+
  put_face(m, at, {v3(-h, -h, -h), v3(h, -h, -h), v3(-h, h, -h), v3(h, h, -h)}, o, colour), at += 80;  // back z-
  put_face(m, at, {v3(h, -h, -h), v3(h, h, -h), v3(h, -h, h), v3(h, h, h)}, o, colour), at += 80;      // x+
  put_face(m, at, {v3(-h, -h, -h), v3(-h, h, -h), v3(-h, -h, h), v3(-h, h, h)}, o, colour), at += 80;  // x-
  // The first free offset: two triangles of 60 bytes and five quads of 80 put it 520 bytes after
  // the start. The faces must stay back to back with the triangles first, since the model record
  // holds just a start and two counts.
  return at;
}

}  // namespace

void TargetTest::plant_table(s16 count) {
  const Ptr<TgtHeader> h(tgt_mem::kBlock);
  h->target_count = count;
  h->model_count = 2;
  // These fields hold offsets from the start of the block, not guest addresses.
  h->part_lists = tgt_mem::kLists;
  h->part_records = tgt_mem::kParts;
  h->model_records = tgt_mem::kModels;
  h->attachments = tgt_mem::kAttachments;
  h->geometry = tgt_mem::kGeometry;

  // Models: 0 the cube, 1 the wreck triangle.
  const u32 cube_end = put_cube(m, 0, kCubeHalf, 0xFF0000FF);
  // The inside point is put behind the triangle because the origin lies in its plane, where the
  // sign test would give zero and leave the normal to the winding. From (0, 0, -1) the normal is
  // +z.
  put_face(m, cube_end, {v3(-0.1f, 0, 0), v3(0.1f, 0, 0), v3(0, 0.1f, 0)}, v3(0, 0, -1), 0xFF00FF00);
  // Counts 20-byte slots: the cube's 520 bytes and the wreck's 60 make 29.
  h->slot_count = static_cast<u16>((cube_end + 60) / 20);
  const Ptr<TgtModelRecord> cube(tgt_mem::kBlock + tgt_mem::kModels), wreck(tgt_mem::kBlock + tgt_mem::kModels + 48);
  *cube = TgtModelRecord{};
  cube->first_slot = 0;
  cube->triangles = 2;
  cube->quads = 5;
  cube->list_index = 0;
  cube->extent = Vec4{0.3f, 0.0f, 0.4f, 0.0f};  // length 0.5
  *wreck = TgtModelRecord{};
  // A byte offset, 520 here, although slot_count above is in units of 20 bytes.
  wreck->first_slot = cube_end;
  wreck->triangles = 1;
  wreck->list_index = 1;
  wreck->extent = Vec4{0.1f, 0, 0, 0};

  // Parts.
  const auto put_part = [&](s32 i, Vec4 pos, s32 model, s32 attach) {
    const Ptr<TgtPartRecord> p(tgt_mem::kBlock + tgt_mem::kParts + 32 * static_cast<u32>(i));
    *p = TgtPartRecord{{pos.x, pos.y, pos.z}, model, {0, 0, 0}, attach};
  };
  // A part names its model record and its attachment header by their offset in the block, with -1
  // for none. The wreck's record is the second one, 48 bytes after the cube's.
  put_part(0, v3(-0.5f, 0, 0), static_cast<s32>(tgt_mem::kModels), static_cast<s32>(tgt_mem::kAttachHeaders));
  put_part(1, v3(0.5f, 0, 0), static_cast<s32>(tgt_mem::kModels), -1);
  put_part(2, v3(0, 0.5f, 0), -1, -1);
  put_part(3, v3(0, 0, 0), static_cast<s32>(tgt_mem::kModels + 48), -1);
  m.poke<u32>(tgt_mem::kBlock + tgt_mem::kAttachHeaders, 0);
  m.poke<u8>(tgt_mem::kBlock + tgt_mem::kAttachHeaders + 4, 2);
  *Ptr<TgtAttachment>(tgt_mem::kBlock + tgt_mem::kAttachments) = TgtAttachment{{0.1f, 0.2f, 0.3f}, 0, 7, 10, 20, {}};
  *Ptr<TgtAttachment>(tgt_mem::kBlock + tgt_mem::kAttachments + 20) = TgtAttachment{{0, 0, 0}, 1, 8, 0, 0, {}};

  // Part lists.
  const auto put_list = [&](u32 at, std::initializer_list<s16> parts) {
    u32 i = 0;
    // Part numbers are 16 bits wide and the list carries no length or end mark; the row that uses
    // it holds the count.
    for (s16 p : parts) m.poke<s16>(tgt_mem::kBlock + at + 2 * i++, p);
  };
  put_list(tgt_mem::kListRow0A, {0, 1, 2});
  put_list(tgt_mem::kListRow0B, {3});
  put_list(tgt_mem::kListRow2, {1});

  for (s32 n = 0; n < 50; ++n) {
    // Every row is rebuilt from zero, so a change that a test made to a row is lost when it plants
    // the table again.
    TgtRecord r{};
    r.type = 1;
    r.x = 1.0f;
    r.y = 5.0f;
    r.z = 2.0f;
    r.yaw = 0.0f;
    if (n == 0) {
      r.list_a = tgt_mem::kListRow0A, r.a = 3, r.list_b = tgt_mem::kListRow0B, r.b = 1;
    } else if (n == 1) {
      r.list_a = tgt_mem::kListRow0B, r.a = 1, r.list_b = tgt_mem::kListRow0A, r.b = 3;
    } else {
      r.list_a = tgt_mem::kListRow2, r.a = 1, r.list_b = kTgtNoList, r.b = 0;
    }
    *row(n) = r;
  }
}

void TargetTest::SetUp() {
  // Image data.
  m.plant(k_TargetPointW, 1.0f);
  m.plant(k_TargetSentinel, -1.0f);
  m.plant(k_TargetRunMode2Offset, 3000.0f);
  m.plant(k_TargetFuseEffectParam, 2.5f);
  m.plant(k_TargetPartW, 1.0f);
  m.plant(k_TargetFxParamScale, 0.5f);
  m.plant(k_TargetFuseTime, 0.0f);
  m.plant(k_TargetBoxC1, 1.0f);
  m.plant(k_TargetBoxC2, -1.0f);
  m.plant(k_TargetBoxC3, -0.001f);
  m.plant(k_TargetProbeReach, 1000.0f);
  m.plant(k_TargetProbeRise, 10.0f);
  m.plant(k_TargetProbeW, 1.0f);
  m.plant(k_TargetProbeFloor, -100.0f);
  m.plant(k_TargetReplayPointW, 1.0f);
  const char* format = "tgt%02d";
  // Runs up to and including the string's length so that the terminating zero is copied as well.
  for (u32 i = 0; i <= std::strlen(format); ++i) m.poke<char>(k_TargetAnimNameFormat.addr() + i, format[i]);
  // All 28 messages first get the entry for no handling. The seven that targets answer are written
  // afterwards, so this loop must stay ahead of them.
  for (u32 msg = 0; msg < 28; ++msg) *g_TargetHandlerTable[msg] = kHandlerNone;
  *g_TargetHandlerTable[MSG_CREATE] = 0x088958e0;
  *g_TargetHandlerTable[MSG_UPDATE] = 0x08895c54;
  *g_TargetHandlerTable[MSG_DESTROY] = 0x088968b8;
  *g_TargetHandlerTable[MSG_HIT] = 0x08896e6c;
  *g_TargetHandlerTable[kMsgCameraPass] = 0x08896998;
  *g_TargetHandlerTable[kMsgDrawPass] = 0x08896aa0;
  *g_TargetHandlerTable[kMsgRepeatPass] = 0x08896e18;

  // The object pool, with the target class and the burn-out effect's class.
  ObjMgr_ComputeLayout(g(), objects(), 320, 256, tgt_mem::kPool, 16);
  ObjMgr_Init(g(), objects());
  Ptr<ObjClassRecord> c = g_ObjClassTable[kTargetClass];
  c->list = 0;
  c->handler = ObjHandler(Target_Handler.addr);
  c = g_ObjClassTable[kTargetBurnOutClass];
  c->list = 0;
  c->handler = ObjHandler(m.function<void(ObjectP, u8, u32)>("effect class"));

  plant_table();
  *(Ptr<TerrainTileOrigin>(tgt_mem::kTiles) + 1) = TerrainTileOrigin{100.0f, 200.0f};
  m.fake(Terrain_GetTargetTable, [](Game) -> u32 { return tgt_mem::kBlock; });
  m.fake(Terrain_GetTargetVertexCopy, [](Game) -> u32 { return tgt_mem::kVertices; });
  m.fake(Terrain_TileOrigin, [](Game, s32 tile) { return Ptr<TerrainTileOrigin>(tgt_mem::kTiles) + tile; });
  // Cells of 100 units; nothing left of x = -1000.
  m.fake(Terrain_CellFromPos, [](Game, Ptr<TerrainCellPos> out, Ptr<Vec4> pos) -> s32 {
    // Leaves the output untouched when it answers 0. Elsewhere floor keeps negative positions in
    // their own cell: x = -50 gives cell -1, where truncation would give 0.
    if (pos->x < -1000.0f) return 0;
    *out = TerrainCellPos{
        static_cast<s16>(std::floor(pos->x / 100)), static_cast<s16>(std::floor(pos->z / 100)), 0, 0, 0, 0};
    return 1;
  });
  // The two fakes keep grid_prev non-zero while the object counts as filed, so code that reads the
  // field sees a consistent state without a real grid.
  grid_inserts = &m.fake(Obj_GridInsertWrap, [](Game, ObjectP o) { o->grid_prev = 1; });
  grid_removes = &m.fake(Obj_GridRemoveWrap, [](Game, ObjectP o) { o->grid_prev = 0; });
  colliders = &m.fake(Obj_SetGlobalCollider);

  // A passive object from the pool, as the engine makes them, until the pool is "full".
  m.fake(Obj_CreatePassive, [this](Game gg, ObjectP owner) -> ObjectP {
    // Tested before the count goes down, so a value of 2 gives two objects and then null on every
    // later call, without wrapping below zero.
    if (passive_fail_after == 0) return ObjectP{};
    --passive_fail_after;
    return Obj_Create(gg, objects(), 3, 0, ObjHandler(Obj_PassiveHandler), owner, 0);
  });

  m.fake(Model_GetResByName, [this](Game, ObjectP, Ptr<const char> name) -> u32 {
    // Recorded before the lookup, so names that find no resource can be checked too.
    anim_names.emplace_back(name.host());
    for (s32 r : rows_with_anim) {
      char want[16];
      std::snprintf(want, sizeof want, "tgt%02d", r);
      if (anim_names.back() == want) return tgt_mem::kAnimData;
    }
    return 0;
  });
  // Storing the data in the chain makes the instance look bound to code that reads the field
  // later.
  binds = &m.fake(Anim_BindDirect, [](Game, AnimInstanceP a, u32 data, f32) { a->chain = data; });
  m.fake(Anim_UpdateDirect, [this](Game, AnimInstanceP, f32) { return anim_result; });
  // Node j of the animation: the parent moved by 10 j along x.
  m.fake(Anim_BuildNodeMatricesN, [](Game, AnimInstanceP, MtxP dst, s32 node, MtxP parent) {
    // The parent is copied before dst is written, so both may be the same matrix.
    Mtx r = *parent;
    r.m[3][0] += 10.0f * static_cast<f32>(node);
    *dst = r;
  });
  releases = &m.fake(Anim_Release);

  bound_records = &m.fake(Ground_BindRecord, [](Game, UnitP, RecordP r, Ptr<u32> slot, Ptr<MissionObjTables>, s32) {
    r->class_record = Ptr<UnitClassRecord>(tgt_mem::kClassRecord);
    *slot = 0x1234;
  });
  m.fake(Ground_AttackStep);
  m.fake(Ground_RunBehaviour);
  m.fake(Ground_RunTurn);
  m.fake(Ground_RunMove);
  m.fake(Entity_IsScriptedClass, [this](Game, UnitP, RecordP) { return scripted; });
  m.fake(Entity_IsOutOfPlay, [this](Game, UnitP, RecordP) { return out_of_play; });
  m.fake(Entity_IsAwake, [this](Game, UnitP, RecordP) { return awake; });
  m.fake(Entity_MissionEventUpdate);
  m.fake(Entity_ApplyDamage);
  m.fake(Entity_InitRespawn);
  m.fake(Entity_SetReplayKind);
  m.fake(Entity_ClearSlot);
  m.fake(Unit_LatchFlags);

  effects = &m.fake(Fx_CreateByKind, [this](Game gg, ObjectP owner, s32, Ptr<Vec4>, Ptr<Vec4>, Ptr<f32> p) {
    // The four values are copied during the call, since the memory behind p may be reused by the
    // time a test looks at them.
    effect_params.push_back({p[0], p[1], p[2], p[3]});
    return Obj_Create(gg, objects(), 3, 0, ObjHandler(Obj_PassiveHandler), owner, 0);
  });
  m.fake(Replay_RecordEvent);
  m.fake(Replay_PlaySound);
  m.fake(NetStats_CreditTargetKill);
  m.fake(Model_SetParamB);
  fades = &m.fake(View_FadeByDistance, [this](Game, ViewStateP, Vec4CP, f32) -> s32 {
    // The call has already been recorded when this runs, so the first call sees a count of 1 and
    // takes answer 0.
    const size_t i = fades->count() - 1;
    return i < fade_answers.size() ? fade_answers[i] : 0;
  });
  m.fake(Camera_GetActive, [](Game) { return ObjectP(tgt_mem::kCamera); });

  Ptr<UnitClassRecord>(tgt_mem::kClassRecord)->class_id = 100;
  *g_PlayerTransform = ObjectP(tgt_mem::kPlayer);
  ObjectP(tgt_mem::kPlayer)->entity_slot = 0;
  *g_ft_delta_60HzTicks = 1.0f;
  // Done last, so that a test's trace holds none of the calls made during setup.
  m.trace.clear();
}

void TargetTest::place_at_origin(ObjectP o) {
  o->pos = Vec4{0, 0, 0, 1};
  o->rot2 = Vec4{0, 0, 0, 0};
  update(o);
}
