// Node matrices from the evaluated poses, and nodes driven directly: one node's own time moved
// toward a target at a limited rate, and control tables that turn up to six inputs into such
// targets for groups of nodes.
#include <algorithm>
#include <cmath>

#include "game/engine/anim/anim.h"
#include "game/engine/math/lanes.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/timing/frame_timer.h"
#include "runtime/core/vfpu_math.h"

namespace {

using math_detail::Lanes;
using math_detail::row;

// dst = a · b with every element a dot product summed in order, as the vector unit does.
Mtx node_matrices_multiply(const Mtx& a, const Mtx& b) {
  Mtx r;
  for (int c = 0; c < 4; ++c) {
    f32 col[4];
    for (int k = 0; k < 4; ++k) col[k] = b.m[k][c];
    for (int i = 0; i < 4; ++i) r.m[i][c] = vfpu_dot(row(a, i).v, col, 4);
  }
  return r;
}

AnimNodeP nth_node(AnimInstanceP a, s32 j) {
  AnimNodeP node(a->chain);
  for (s32 i = 0; i < j && node; ++i) node = AnimNodeP(node->next);
  return node;
}

f32 clamp_control(f32 v, f32 hi) {
  if (hi < v) return hi;
  if (v < 0.0f) return 0.0f;
  return v;
}

// The rule a kind selects: the words of kinds 1..6, ascending, are the rules in the order of
// their code (set, add, scale, maximum, minimum, farther).
int control_rule(Game g, u8 kind) {
  const u32 word = *g_AnimControlRuleTable[kind];
  u32 words[6];
  for (int k = 0; k < 6; ++k) words[k] = *g_AnimControlRuleTable[k + 1];
  std::sort(words, words + 6);
  const auto end = std::unique(words, words + 6);
  const auto at = std::find(words, end, word);
  if (end - words != 6 || at == end) recomp_trap_unknown_indirect(g.ctx, g_ram, g.self, word);
  return static_cast<int>(at - words);
}

}  // namespace

GAME_BODY(Anim_ComposeNodeMatrix, void, MtxP dst, Vec4P qp, Vec4P sp, Vec4P tp, MtxP parent) {
  const Vec4 q = *qp, s = *sp, t = *tp;
  const f32 x = q.x, y = q.y, z = q.z, w = q.w;
  Mtx local;
  const f32 rows[3][3] = {
      {w * w + x * x - y * y - z * z, 2 * (x * y + z * w), 2 * (x * z - y * w)},
      {2 * (x * y - z * w), w * w - x * x + y * y - z * z, 2 * (y * z + x * w)},
      {2 * (x * z + y * w), 2 * (y * z - x * w), w * w - x * x - y * y + z * z},
  };
  const f32 scale[3] = {s.x, s.y, s.z};
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 3; ++c) local.m[i][c] = rows[i][c] * scale[i];
    local.m[i][3] = 0.0f;
  }
  local.m[3][0] = t.x, local.m[3][1] = t.y, local.m[3][2] = t.z, local.m[3][3] = t.w;
  *dst = node_matrices_multiply(local, *parent);
}

// Model node d takes the pose of the animation node bound to it; a node's parent is read from
// the array being filled (or the root). Model nodes past the key record's 48, and parents that
// lie past the array, are not read: such a node hangs from the root.
GAME_BODY(Anim_BuildNodeMatrices, void, AnimInstanceP a, MtxP mats, MtxP root, s32 count) {
  if (!a->key) return;
  GuestFrame f(g);
  Ptr<u32> table = f.alloc<u32>(kAnimNodeTable);
  for (u32 i = 0; i < kAnimNodeTable; ++i) table[static_cast<s32>(i)] = 0;
  Anim_ListNodes(g, table, a->chain);
  AnimKeyP key(a->key);
  const s32 n = std::min<s32>(count, kAnimKeyNodes);
  for (s32 d = 0; d < n; ++d) {
    const u8 bound = key->anim_of_model[d];
    if (bound == 0xFF || bound >= kAnimNodeTable || !table[bound]) continue;
    AnimNodeP node(table[bound]);
    const u8 p = node->parent;
    MtxP parent = p == 0xFF || p >= count ? root : mats + p;
    auto cur = node.at(&AnimNode::current);
    cur->translation.w = k_AnimNodeTranslationW;
    Anim_ComposeNodeMatrix(g, mats + d, cur.at(&AnimChannel::rotation), cur.at(&AnimChannel::scale),
                           cur.at(&AnimChannel::translation), parent);
  }
}

GAME_BODY(Anim_BuildNodeMatricesN, void, AnimInstanceP a, MtxP dst, s32 j, MtxP parent) {
  if (!a->chain || j < 0 || j >= a->node_count) return;
  AnimNodeP node = nth_node(a, j);
  if (!node) return;
  GuestFrame f(g);
  Vec4P tr = f.alloc<Vec4>();
  auto cur = node.at(&AnimNode::current);
  *tr = cur->translation;
  if (j != 0) Vec4_Scale(g, tr, tr, k_AnimNodeChildScale);
  tr->w = k_AnimNodeSingleW;
  Anim_ComposeNodeMatrix(g, dst, cur.at(&AnimChannel::rotation), cur.at(&AnimChannel::scale), tr, parent);
}

// Animation nodes past the key record's 48 count as unbound.
GAME_BODY(Anim_DriveNode, s32, u32 anim, s32 j, f32 rate, f32 target) {
  AnimInstanceP a(anim);
  if (!a->key || j < 0 || j >= static_cast<s32>(kAnimKeyNodes)) return kAnimEnded;
  if (AnimKeyP(a->key)->model_of_anim[j] == 0xFF) return kAnimEnded;
  AnimNodeP node = nth_node(a, j);
  if (!node) return kAnimEnded;
  const f32 diff = target - node->time;
  const f32 dir = diff > 0.0f ? k_AnimDriveForward.get() : k_AnimDriveBackward.get();
  if (-rate <= diff && diff <= rate)
    node->time = target;
  else
    node->time = node->time + dir * rate;
  const f32 t = node->time;
  const u8 skip = node->skip;
  auto cur = node.at(&AnimNode::current);
  if (!(skip & kAnimSkipRotation))
    Anim_EvalChannel(g, a, node.at(&AnimNode::rot_cursor), kAnimKindRotation, cur.at(&AnimChannel::rotation), t);
  if (!(skip & kAnimSkipTranslation))
    Anim_EvalChannel(g, a, node.at(&AnimNode::trans_cursor), kAnimKindVector, cur.at(&AnimChannel::translation), t);
  if (!(skip & kAnimSkipScale))
    Anim_EvalChannel(g, a, node.at(&AnimNode::scale_cursor), kAnimKindVector, cur.at(&AnimChannel::scale), t);
  return 0;
}

// An input index outside 0..6 reads the constant 0.
GAME_BODY(Anim_DriveByInputs, void, u32 anim, u32 table_addr, f32 in1, f32 in2, f32 in3, f32 in4, f32 in5, f32 in6) {
  AnimInstanceP a(anim);
  const f32 inputs[7] = {0.0f, in1, in2, in3, in4, in5, in6};
  const f32 c1 = k_AnimControlScale, c2 = k_AnimControlClamp, c3 = k_AnimControlReference;
  Ptr<AnimControlTable> table(table_addr);
  const u32 parts = table->part_count;
  Ptr<AnimControlPart> part(table_addr + sizeof(AnimControlTable));
  for (u32 p = 0; p < parts; ++p, ++part) {
    u8 kept[7];
    s32 n_kept = 0;
    const s32 n = std::clamp<s32>(part->node_count, 0, 7);
    for (s32 k = 0; k < n; ++k) {
      const u8 node = part->nodes[k];
      if (!a->key || node >= kAnimKeyNodes || AnimKeyP(a->key)->model_of_anim[node] == 0xFF) continue;
      kept[n_kept++] = node;
    }
    if (n_kept == 0) continue;
    const f32 base = part->base * c1;
    f32 acc = base;
    for (s32 e = 0; e < 5; ++e) {
      const AnimControlEntry rule = part->rules[e];
      if (rule.kind == 0) break;
      const f32 in = rule.input >= 0 && rule.input <= 6 ? inputs[rule.input] : 0.0f;
      f32 u = rule.in_lo == rule.in_hi ? 0.0f : (in - rule.in_lo) / (rule.in_hi - rule.in_lo);
      u = clamp_control(u, c2);
      const f32 v = clamp_control(((rule.out_hi - rule.out_lo) * u + rule.out_lo) * c1, c2);
      if (rule.kind > 6) continue;
      switch (control_rule(g, rule.kind)) {
        case 0: acc = v; break;
        case 1: acc = acc + (v - base); break;
        case 2: acc = base + (acc - base) * v; break;
        case 3:
          if (acc < v) acc = v;
          break;
        case 4:
          if (v < acc) acc = v;
          break;
        case 5:
          if (std::fabs(acc - c3) < std::fabs(v - c3)) acc = v;
          break;
      }
    }
    acc = clamp_control(acc, c2);
    acc = acc * k_AnimControlTimeA;
    acc = acc * k_AnimControlTimeB;
    const f32 rate = part->rate * *g_ft_delta_60HzTicks;
    for (s32 k = 0; k < n_kept; ++k) Anim_DriveNode(g, anim, kept[k], rate, acc);
  }
}
