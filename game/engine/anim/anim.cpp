// Animation instances: binding animation data to a node chain, evaluating the tracks at a
// time, per-frame playback with looping and cross-fades, and frame-record data.
//
// Each node keeps a cursor per channel: the key record used last, so forward playback moves
// a few records per update. Beside each cursor the node keeps the record's number inside its
// block, which bounds the walk: past the last key the last interval extrapolates, before the
// first key the first one does, and the walk never turns back, so a zero-length interval
// cannot hold it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/engine/anim/anim.h"
#include "game/libc/libc.h"

namespace {

constexpr u32 kFrameConstant = 0xFFFF;

u32 frame_of(u32 record) { return load<u16>(record); }
u32 record_bytes(s32 kind) { return 2 * static_cast<u32>(kind); }

s32 evaluated_nodes(AnimInstanceP a) { return std::clamp<s32>(a->node_count, 0, kAnimNodeTable); }

// The 128-entry node table of an evaluation, on the guest stack, cleared so that an index no
// node carries reads as no node.
Ptr<u32> node_table(GuestFrame& f) {
  Ptr<u32> t = f.alloc<u32>(kAnimNodeTable);
  for (u32 i = 0; i < kAnimNodeTable; ++i) t[static_cast<s32>(i)] = 0;
  return t;
}

Ptr<u32> indexed_nodes(Game g, GuestFrame& f, AnimInstanceP a) {
  Ptr<u32> t = node_table(f);
  Anim_IndexNodes(g, t, a->chain);
  return t;
}

Ptr<u32> listed_nodes(Game g, GuestFrame& f, AnimInstanceP a) {
  Ptr<u32> t = node_table(f);
  Anim_ListNodes(g, t, a->chain);
  return t;
}

u32 node_table_entry(AnimDataP data, u32 i) { return data.addr() + data->node_table + kAnimNodeEntry * i; }

// The node-number field that goes with a cursor word of a pool node, 0 for a cursor word
// that is not one.
u32 cursor_record_field(u32 cursor_addr) {
  const u32 base = g_AnimNodePool.addr;
  if (cursor_addr < base || cursor_addr >= base + sizeof(AnimNode) * kAnimPoolRecords) return 0;
  const u32 off = (cursor_addr - base) % sizeof(AnimNode);
  const u32 node = cursor_addr - off;
  switch (off) {
    case 4: return node + 168;
    case 8: return node + 170;
    case 12: return node + 172;
    default: return 0;
  }
}

// Advances the three track positions past one node's blocks, leaving the node's cursors on
// the first keys (when there is a node).
void start_cursors(Game g, AnimInstanceP a, Ptr<u32> positions, AnimNodeP node) {
  const s32 kinds[3] = {kAnimKindRotation, kAnimKindVector, kAnimKindVector};
  for (s32 c = 0; c < 3; ++c) {
    const u32 block = positions[c];
    const u32 cursor = Anim_AdvanceStream(g, a, positions + c, kinds[c], 0.0f);
    if (!node) continue;
    node.store<u32>(4 + 4 * static_cast<u32>(c), cursor);
    node->cursor_record[c] = static_cast<u16>((cursor - block - 2) / record_bytes(kinds[c]));
  }
}

void eval_channels(Game g, AnimInstanceP a, AnimNodeP node, f32 t, bool honour_skip, Ptr<AnimChannel> into) {
  const u8 skip = honour_skip ? node->skip : 0;
  if (!(skip & kAnimSkipRotation))
    Anim_EvalChannel(g, a, node.at(&AnimNode::rot_cursor), kAnimKindRotation, into.at(&AnimChannel::rotation), t);
  if (!(skip & kAnimSkipTranslation))
    Anim_EvalChannel(g, a, node.at(&AnimNode::trans_cursor), kAnimKindVector, into.at(&AnimChannel::translation), t);
  if (!(skip & kAnimSkipScale))
    Anim_EvalChannel(g, a, node.at(&AnimNode::scale_cursor), kAnimKindVector, into.at(&AnimChannel::scale), t);
}

void evaluate(Game g, AnimInstanceP a, u32 data, f32 t, bool direct) {
  a->data = data;
  a->time = t;
  a->fade = 0.0f;
  AnimDataP d(data);
  GuestFrame f(g);
  Ptr<u32> positions = f.alloc<u32>(3);
  positions[0] = data + d->rot_track;
  positions[1] = data + d->trans_track;
  positions[2] = data + d->scale_track;
  Ptr<u32> table = direct ? listed_nodes(g, f, a) : indexed_nodes(g, f, a);
  const s32 n = evaluated_nodes(a);
  for (s32 i = 0; i < n; ++i) {
    AnimNodeP node(table[i]);
    start_cursors(g, a, positions, node);
    if (!node) continue;
    eval_channels(g, a, node, a->time, true, node.at(&AnimNode::current));
    node->time = a->time;
  }
}

s32 update(Game g, AnimInstanceP a, f32 step, bool direct) {
  GuestFrame f(g);
  Ptr<u32> table = direct ? listed_nodes(g, f, a) : indexed_nodes(g, f, a);
  const s32 n = evaluated_nodes(a);
  if (a->fade != 0.0f) {
    const f32 u = a->time / a->fade;
    for (s32 i = 0; i < n; ++i) {
      AnimNodeP node(table[i]);
      if (!node) continue;
      const u8 skip = node->skip;
      auto cur = node.at(&AnimNode::current), from = node.at(&AnimNode::start), to = node.at(&AnimNode::target);
      if (!(skip & kAnimSkipRotation))
        Anim_BlendChannel(g, cur.at(&AnimChannel::rotation), from.at(&AnimChannel::rotation),
                          to.at(&AnimChannel::rotation), u);
      if (!(skip & kAnimSkipTranslation))
        Vec4_Lerp(g, cur.at(&AnimChannel::translation), from.at(&AnimChannel::translation),
                  to.at(&AnimChannel::translation), u);
      if (!(skip & kAnimSkipScale))
        Vec4_Lerp(g, cur.at(&AnimChannel::scale), from.at(&AnimChannel::scale), to.at(&AnimChannel::scale), u);
    }
    s32 result = kAnimFaded;
    a->time = a->time + step;
    if (a->fade <= a->time) {
      a->time = a->time - a->fade;
      a->fade = 0.0f;
      result |= kAnimEnded;
    }
    return result;
  }
  const f32 tf = std::floor(a->time);
  for (s32 i = 0; i < n; ++i) {
    AnimNodeP node(table[i]);
    if (!node) continue;
    eval_channels(g, a, node, tf, true, node.at(&AnimNode::current));
    node->time = tf;
  }
  s32 result = 0;
  a->time = a->time + step;
  AnimDataP d(a->data);
  const f32 last = static_cast<f32>(d->frames) - 1.0f;
  if (last <= a->time) {
    if (d->flags & kAnimLoops) {
      if (direct)
        Anim_EvaluateDirect(g, a, a->data, a->time - last);
      else
        Anim_Evaluate(g, a, a->data, a->time - last);
    }
    result |= kAnimEnded;
  }
  const f32 ceiling = direct ? k_AnimDirectTimeCeiling.get() : k_AnimTimeCeiling.get();
  if (ceiling <= a->time) a->time = ceiling;
  return result;
}

}  // namespace

GAME_BODY(AnimInstance_Construct, void, AnimInstanceP a) {
  a->node_count = 0;
  a->chain = 0;
  a->time = 0.0f;
  a->data = 0;
}

GAME_BODY(AnimInstance_Destruct, void, AnimInstanceP a) {}

// A pool that cannot serve the whole binding gives back what it served: the instance stays
// empty.
GAME_BODY(Anim_Bind, void, AnimInstanceP a, u32 data, f32 time) {
  a->data = data;
  a->node_count = 0;
  a->chain = 0;
  a->key = 0;
  if (data == 0) return;
  const s32 n = AnimDataP(data)->node_count;
  const u32 chain = AnimPool_AllocNodes(g, n);
  const u32 key = chain ? AnimPool_AllocKey(g) : 0;
  if (!chain || !key) {
    AnimPool_FreeNodes(g, chain, n);
    return;
  }
  a->node_count = n;
  a->chain = chain;
  a->key = key;
  Anim_InitNodes(g, a, time);
  Anim_Evaluate(g, a, data, time);
}

GAME_BODY(Anim_BindDirect, void, AnimInstanceP a, u32 data, f32 time) {
  if (data == 0) return;
  a->data = data;
  const s32 n = AnimDataP(data)->node_count;
  const u32 chain = AnimPool_AllocNodes(g, n);
  a->node_count = chain ? n : 0;
  a->chain = chain;
  a->key = 0;
  if (!chain) return;
  Anim_EvaluateDirect(g, a, data, time);
}

GAME_BODY(Anim_InitNodes, void, AnimInstanceP a, f32 time) {
  AnimDataP d(a->data);
  AnimNodeP node(a->chain);
  for (s32 i = 0; i < a->node_count && node; ++i, node = AnimNodeP(node->next)) {
    node->parent = load<u8>(node_table_entry(d, static_cast<u32>(i)));
    node->index = static_cast<u8>(i);
    node->skip = 0;
    node->time = time;
  }
}

// Model nodes are bound in the animation's node order: the search never goes back, and once
// it runs to the end of the animation's nodes nothing later is bound.
GAME_BODY(Anim_ResetKeyState, void, AnimInstanceP a, u32 table, s32 count) {
  if (!a->key || !a->data) return;
  AnimKeyP key(a->key);
  libc::memset(g, key, 0xFF, sizeof(AnimKey));
  AnimDataP d(a->data);
  const s32 n = d->node_count;
  s32 j = 0;
  for (s32 i = 0; i < count; ++i) {
    Ptr<const char> name(table + kAnimNodeEntry * static_cast<u32>(i) + 1);
    for (; j < n; ++j) {
      if (libc::strcmp(g, name, Ptr<const char>(node_table_entry(d, static_cast<u32>(j)) + 1)) != 0) continue;
      if (i < static_cast<s32>(kAnimKeyNodes) && j < static_cast<s32>(kAnimKeyNodes)) {
        key->anim_of_model[i] = static_cast<u8>(j);
        key->model_of_anim[j] = static_cast<u8>(i);
      }
      ++j;
      break;
    }
  }
}

GAME_BODY(Anim_Evaluate, void, AnimInstanceP a, u32 data, f32 time) { evaluate(g, a, data, time, false); }

GAME_BODY(Anim_EvaluateDirect, void, AnimInstanceP a, u32 data, f32 time) { evaluate(g, a, data, time, true); }

GAME_BODY(Anim_Update, s32, AnimInstanceP a, f32 step) { return update(g, a, step, false); }

GAME_BODY(Anim_UpdateDirect, s32, AnimInstanceP a, f32 step) { return update(g, a, step, true); }

// The start pose is the new data's pose at the time (copied after evaluating, as the game
// does), and so is the target: the fade holds that pose before playback goes on.
GAME_BODY(Anim_EvaluateInto, void, AnimInstanceP a, u32 data, f32 time, f32 fade) {
  GuestFrame f(g);
  Ptr<u32> table = indexed_nodes(g, f, a);
  if (data == 0) data = a->data;
  Anim_Evaluate(g, a, data, time);
  const s32 n = evaluated_nodes(a);
  for (s32 i = 0; i < n; ++i) {
    AnimNodeP node(table[i]);
    if (node) node->start = node->current;
  }
  for (s32 i = 0; i < n; ++i) {
    AnimNodeP node(table[i]);
    if (node) eval_channels(g, a, node, time, false, node.at(&AnimNode::target));
  }
  a->time = 0.0f;
  a->fade = fade;
}

GAME_BODY(Anim_Release, void, AnimInstanceP a) {
  AnimPool_FreeNodes(g, a->chain, a->node_count);
  AnimPool_FreeKey(g, a->key);
  a->node_count = 0;
  a->chain = 0;
  a->key = 0;
}

GAME_BODY(Anim_SetDataAndTime, void, AnimInstanceP a, u32 data, f32 time) {
  a->data = data;
  a->time = time;
}

GAME_BODY(Anim_FindNode, s32, AnimInstanceP a, Ptr<const char> name) {
  AnimDataP d(a->data);
  const s32 n = d->node_count;
  for (s32 i = 0; i < n; ++i)
    if (libc::strcasecmp(g, Ptr<const char>(node_table_entry(d, static_cast<u32>(i)) + 1), name) == 0) return i;
  return -1;
}

GAME_BODY(Anim_ListNodes, void, Ptr<u32> table, u32 chain) {
  for (s32 k = 0; chain && k < static_cast<s32>(kAnimNodeTable); ++k, chain = load<u32>(chain)) table[k] = chain;
}

// Nodes whose index byte lies past the table are left out.
GAME_BODY(Anim_IndexNodes, void, Ptr<u32> table, u32 chain) {
  for (u32 k = 0; chain && k < kAnimPoolRecords; ++k, chain = load<u32>(chain)) {
    const u8 index = AnimNodeP(chain)->index;
    if (index < kAnimNodeTable) table[index] = chain;
  }
}

// The key record for the time inside the block at the position; the position moves to the
// next block. A time past the last interval gets the last interval.
GAME_BODY(Anim_AdvanceStream, u32, AnimInstanceP a, Ptr<u32> position, s32 kind, f32 time) {
  const u32 block = *position;
  const u32 keys = load<u16>(block);
  const u32 size = record_bytes(kind);
  u32 cursor = block + 2;
  *position = block + 2 + size * keys;
  if (frame_of(cursor) == kFrameConstant) return cursor;
  for (u32 i = 0; i + 1 < keys; ++i, cursor += size) {
    if (static_cast<f32>(frame_of(cursor)) <= time && time < static_cast<f32>(frame_of(cursor + size))) return cursor;
    if (i + 2 == keys) return cursor;
  }
  return cursor;
}

GAME_BODY(Anim_EvalChannel, void, AnimInstanceP a, Ptr<u32> cursor_word, s32 kind, Vec4P dst, f32 time) {
  if (kind != kAnimKindRotation && kind != kAnimKindVector) return;
  const u32 size = record_bytes(kind);
  u32 c = *cursor_word;
  // The block's bounds, when the cursor word belongs to a pool node whose record number fits
  // its block; otherwise the walk is only kept from turning back and from running past 64 Ki
  // records.
  const u32 field = cursor_record_field(cursor_word.addr());
  s64 index = 0, first = -0x10000, last = 0x10000;
  if (field) {
    const u32 at = load<u16>(field);
    const u32 keys = load<u16>(c - size * at - 2);
    if (at < keys) index = at, first = 0, last = keys - 1;
  }
  auto decode = [&](Vec4P out, u32 record) {
    if (kind == kAnimKindRotation)
      Anim_DecodeKeyS16x4(g, out, record);
    else
      Anim_DecodeKeyF32x3(g, out, record);
  };
  s32 direction = 0;
  f32 len = 0.0f, off = 0.0f;
  for (;;) {
    const u32 f0 = frame_of(c);
    if (f0 == kFrameConstant || index + 1 > last) {  // a constant, or a block of one key
      decode(dst, c);
      break;
    }
    len = static_cast<f32>(frame_of(c + size)) - static_cast<f32>(f0);
    off = time - static_cast<f32>(f0);
    if (len <= off || off <= -len) {
      const s32 want = off > 0.0f ? 1 : -1;
      const bool inside = want > 0 ? index + 1 < last : index - 1 >= first;
      if ((direction == 0 || direction == want) && inside) {
        direction = want;
        index += want;
        c = want > 0 ? c + size : c - size;
        continue;
      }
    }
    const f32 u = len > 0.0f ? off / len : 0.0f;
    GuestFrame f(g);
    Vec4P k0 = f.alloc<Vec4>(), k1 = f.alloc<Vec4>();
    decode(k0, c);
    decode(k1, c + size);
    if (kind == kAnimKindRotation) {
      Anim_BlendChannel(g, dst, k0, k1, u);
    } else {
      k0->w = 0.0f;
      k1->w = 0.0f;
      Vec4_Lerp(g, dst, k0, k1, u);
    }
    break;
  }
  *cursor_word = c;
  if (field && first == 0) store<u16>(field, static_cast<u16>(index));
}

GAME_BODY(Anim_DecodeKeyS16x4, void, Vec4P dst, u32 record) {
  const f32 s = k_AnimRotationKeyScale;
  dst->x = static_cast<f32>(load<s16>(record + 2)) * s;
  dst->y = static_cast<f32>(load<s16>(record + 4)) * s;
  dst->z = static_cast<f32>(load<s16>(record + 6)) * s;
  dst->w = static_cast<f32>(load<s16>(record + 8)) * s;
}

GAME_BODY(Anim_DecodeKeyF32x3, void, Vec4P dst, u32 record) {
  auto word = [&](u32 at) {
    const u32 bits = load<u16>(at) | static_cast<u32>(load<u16>(at + 2)) << 16;
    f32 v;
    std::memcpy(&v, &bits, 4);
    return v;
  };
  dst->x = word(record + 2);
  dst->y = word(record + 6);
  dst->z = word(record + 10);
}

GAME_BODY(Anim_BlendChannel, void, Vec4P dst, Vec4P q0, Vec4P q1, f32 u) {
  const Vec4 a = *q0, b = *q1;
  const f32 d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  f32 wa = k_AnimBlendOne - u;
  if (d < 0.0f) wa = -wa;
  *dst = Vec4{a.x * wa + b.x * u, a.y * wa + b.y * u, a.z * wa + b.z * u, a.w * wa + b.w * u};
}

// Frame records 0 .. F - 1 only: a time outside them copies the nearest.
GAME_BODY(Anim_CopyFrameRecord, s32, AnimInstanceP a, Ptr<void> dst, f32 step) {
  AnimDataP d(a->data);
  const s32 frames = d->frames;
  if (frames > 0) {
    const f32 t = a->time;
    const s32 at = !(t >= 1.0f) ? 0 : t >= static_cast<f32>(frames - 1) ? frames - 1 : static_cast<s32>(t);
    libc::memcpy(g, dst, Ptr<const void>(a->data + kAnimFrameRecords + kAnimFrameRecords * static_cast<u32>(at)),
                 kAnimFrameRecords);
  }
  a->time = a->time + step;
  const f32 last = static_cast<f32>(frames) - 1.0f;
  if (last <= a->time) {
    a->time = last;
    return kAnimEnded;
  }
  return 0;
}
