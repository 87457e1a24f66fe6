// The node and key record pools: two static pools, each with a stack of free record addresses
// growing upwards. Set up once by the engine start and never reset; whoever takes records
// gives them back.
#include "game/engine/anim/anim.h"
#include "game/libc/libc.h"

namespace {

// Both checks in AnimPool_FreeKey raise this break code.
constexpr u32 kBreakConsistency = 7;

u32 node_stack_base() { return g_AnimNodeFreeStack.addr; }
u32 key_stack_base() { return g_AnimKeyFreeStack.addr; }

// The top points one past the last free address, so it is lowered before the read. Nothing here
// detects an empty stack; callers compare the free count first.
u32 pop(u32& top) {
  top -= 4;
  return load<u32>(top);
}

void push(u32& top, u32 record) {
  store<u32>(top, record);
  top += 4;
}

}  // namespace

GAME_BODY(AnimPool_Init, void) {
  *g_AnimNodeFreeCount = static_cast<s32>(kAnimPoolRecords);
  *g_AnimNodeStackTop = node_stack_base() + 4 * kAnimPoolRecords;
  libc::memset(g, Ptr<void>(g_AnimNodePool.addr), 0, sizeof(AnimNode) * kAnimPoolRecords);
  *g_AnimKeyFreeCount = static_cast<s32>(kAnimPoolRecords);
  *g_AnimKeyStackTop = key_stack_base() + 4 * kAnimPoolRecords;
  // 0xFF in each byte marks a key's bindings as unbound in both directions.
  libc::memset(g, Ptr<void>(g_AnimKeyPool.addr), 0xFF, sizeof(AnimKey) * kAnimPoolRecords);
  // Addresses are stacked in ascending order and popped from the end, so record 2047 is handed out
  // first, then 2046.
  for (u32 i = 0; i < kAnimPoolRecords; ++i) {
    store<u32>(node_stack_base() + 4 * i, g_AnimNodePool.addr + sizeof(AnimNode) * i);
    store<u32>(key_stack_base() + 4 * i, g_AnimKeyPool.addr + sizeof(AnimKey) * i);
  }
}

// The game pops without looking; a request the stack cannot serve takes nothing here.
GAME_BODY(AnimPool_AllocNodes, u32, s32 n) {
  if (n < 1 || n > *g_AnimNodeFreeCount) return 0;
  *g_AnimNodeFreeCount -= n;
  u32 top = *g_AnimNodeStackTop;
  const u32 first = pop(top);
  u32 current = first;
  // `next` sits at offset 0 of a node, so storing at the record's address links it. For n = 3 on a
  // fresh pool the chain is 2047, 2046, 2045, then 0.
  for (s32 i = 1; i < n; ++i) {
    const u32 next = pop(top);
    store<u32>(current, next);
    current = next;
  }
  store<u32>(current, 0);
  *g_AnimNodeStackTop = top;
  return first;
}

GAME_BODY(AnimPool_FreeNodes, s32, u32 chain, s32 n) {
  if (chain == 0) return 1;
  if (*g_AnimNodeFreeCount + n > static_cast<s32>(kAnimPoolRecords)) return 0;
  *g_AnimNodeFreeCount += n;
  u32 top = *g_AnimNodeStackTop;
  u32 current = chain;
  // The loop counts to n and does not look for the ending 0, so n must be the length of the chain.
  // The push writes only to the stack, which leaves the link intact for the next read.
  for (s32 i = 0; i < n; ++i) {
    push(top, current);
    current = load<u32>(current);
  }
  *g_AnimNodeStackTop = top;
  return 1;
}

GAME_BODY(AnimPool_FreeCount, s32) { return *g_AnimNodeFreeCount; }

GAME_BODY(AnimPool_AllFree, s32) { return *g_AnimNodeFreeCount == static_cast<s32>(kAnimPoolRecords) ? 1 : 0; }

GAME_BODY(AnimPool_AllocKey, u32) {
  if (*g_AnimKeyFreeCount < 1) return 0;
  *g_AnimKeyFreeCount -= 1;
  u32 top = *g_AnimKeyStackTop;
  const u32 record = pop(top);
  *g_AnimKeyStackTop = top;
  // The record keeps the bindings of its last user; it is not refilled with 0xFF here.
  return record;
}

GAME_BODY(AnimPool_FreeKey, s32, u32 record) {
  if (record == 0) return 1;
  *g_AnimKeyFreeCount += 1;
  if (*g_AnimKeyFreeCount > static_cast<s32>(kAnimPoolRecords)) recomp_break(g.ctx, g_ram, g.self, kBreakConsistency);
  // The subtraction is unsigned, so an address below the pool wraps to a huge value and one
  // comparison covers both ends.
  if (record - g_AnimKeyPool.addr > sizeof(AnimKey) * kAnimPoolRecords - 1)
    recomp_break(g.ctx, g_ram, g.self, kBreakConsistency);
  u32 top = *g_AnimKeyStackTop;
  push(top, record);
  *g_AnimKeyStackTop = top;
  return 1;
}

GAME_BODY(AnimPool_StaticInit, void, s32 initialise, s32 priority) {
  if (initialise != 1 || priority != 0xFFFF) return;
  for (u32 i = 0; i < kAnimPoolRecords; ++i) AnimNode_Construct(g, g_AnimNodePool[static_cast<s32>(i)]);
}

GAME_BODY(AnimPool_GlobalCtor, void) { AnimPool_StaticInit(g, 1, 0xFFFF); }

GAME_BODY(AnimNode_Construct, void, AnimNodeP node) {
  AnimChannel_Construct(g, node.at(&AnimNode::target));
  AnimChannel_Construct(g, node.at(&AnimNode::start));
  AnimChannel_Construct(g, node.at(&AnimNode::current));
}

GAME_BODY(AnimChannel_Construct, void, AnimChannelP ch) {
  Vec4_Construct(g, ch.at(&AnimChannel::rotation));
  Vec4_Construct(g, ch.at(&AnimChannel::translation));
  Vec4_Construct(g, ch.at(&AnimChannel::scale));
}
