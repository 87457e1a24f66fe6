// The GE list service (see ge_list.h).
#include "runtime/ge/frontend/ge_list.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"
#include "runtime/ge/frontend/ge_commands.h"
#include "runtime/ge/frontend/ge_draw.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/platform/host_clock.h"

// Interprets guest display lists and queues the guest callbacks they raise. Enqueueing takes a
// slot, passes it through run_list before returning, then queues the finish callback. A run that
// meets its stall address parks the slot, and a new stall address runs it again from there. Signal
// callbacks are queued in the middle of a run and finish callbacks after it; both wait in
// g_ge_intr until ge_deliver_interrupts calls them. The tables and counters are globals that
// ge_list_reset returns to their starting values.
GeListSlot g_lists[kGeMaxLists];
GeCallbackSlot g_ge_cb[kGeMaxCallbacks];
GeIntrEntry g_ge_intr[kGeIntrQueue];
u32 g_cmd_seen[256];
u32 g_cmd_unmodelled[256];
u32 g_ge_us_acc = 0;

namespace {

// The list-control command ids.
enum : u32 {
  kCmdNop = 0x00,
  kCmdPrim = 0x04,
  kCmdJump = 0x08,
  kCmdBjump = 0x09,
  kCmdCall = 0x0A,
  kCmdRet = 0x0B,
  kCmdEnd = 0x0C,
  kCmdSignal = 0x0E,
  kCmdFinish = 0x0F,
  kCmdBase = 0x10,
};

// Ids count up and belong to the list, not the slot: once a slot is reused, its former id no
// longer matches in find_list.
u32 s_next_list_id = 16;
u32 s_next_cb_id = 1;
bool s_first_list_reported = false;

// Registered ids start at 1, so a list enqueued with callback id -1 matches nothing and raises no
// callbacks.
const GeCallbackSlot* find_callback(s32 id) {
  for (const GeCallbackSlot& c : g_ge_cb)
    if (c.in_use && static_cast<s32>(c.id) == id) return &c;
  return nullptr;
}

// An ended list is still found here, because in_use stays set, until a new list takes over its
// slot.
GeListSlot* find_list(u32 id) {
  for (GeListSlot& l : g_lists)
    if (l.in_use && l.id == id) return &l;
  return nullptr;
}

// Runs the slot's list and charges the host time it took to g_ge_us_acc.
void run_timed(u8* ram, GeListSlot* slot, GeRunStats* stats) {
  const u64 t0 = host_clock_ns();
  run_list(ram, slot, stats);
  // Whole microseconds are charged per run, so 2,999 ns adds 2 and a run shorter than 1,000 ns
  // adds nothing.
  g_ge_us_acc += static_cast<u32>((host_clock_ns() - t0) / 1000);
}

// A list that ended with a FINISH executed in this run raises its finish callback.
void queue_finish(const GeListSlot* slot) {
  // A FINISH argument has 24 bits and cannot be negative, which leaves -1 free to mean that no
  // FINISH ran. A stalled list raises nothing here.
  if (slot->state != kGeListEnded || slot->finish_code < 0) return;
  if (const GeCallbackSlot* cb = find_callback(slot->cb_id))
    queue_ge_intr(cb->finish_fn, cb->finish_arg, static_cast<u32>(slot->finish_code), slot->list_addr);
}

void report_first_list(const GeListSlot* slot, const GeRunStats& stats) {
  std::printf("\n===== the game submitted its first GE display list =====\n");
  std::printf("list %d at %08x: %u commands, %u primitives, %s\n", static_cast<s32>(slot->id), slot->list_addr,
              stats.commands, stats.prims,
              slot->state == kGeListEnded ? "ended with END" : "stopped at the stall address");
  std::printf("command ids used:");
  for (u32 id = 0; id < 256; ++id)
    if (stats.per_id[id]) std::printf(" %02x(x%u)", id, stats.per_id[id]);
  std::printf("\n=======================================================\n\n");
  std::fflush(stdout);
}

}  // namespace

void ge_list_reset() {
  std::memset(g_lists, 0, sizeof g_lists);
  std::memset(g_ge_cb, 0, sizeof g_ge_cb);
  std::memset(g_ge_intr, 0, sizeof g_ge_intr);
  std::memset(g_cmd_seen, 0, sizeof g_cmd_seen);
  std::memset(g_cmd_unmodelled, 0, sizeof g_cmd_unmodelled);
  g_ge_us_acc = 0;
  s_next_list_id = 16;
  s_next_cb_id = 1;
  s_first_list_reported = false;
}

void run_list(u8* ram, GeListSlot* slot, GeRunStats* stats) {
  // Stays in scope until whichever return leaves the function, so it spans every command of the
  // run.
  const GeBackendListBatch batch;  // a backend may queue the list's primitives across its commands
  std::memset(stats, 0, sizeof *stats);
  slot->finish_code = -1;
  slot->state = kGeListRunning;
  u32 base = 0;
  u32 stack[kGeCallDepth];
  int depth = 0;
  u32 pc = slot->list_addr;
  const u32 stall = slot->stall_addr;

  // The test inside the loop sees only addresses reached after a command, so a list enqueued with
  // its stall address at its own start has to be caught here. It runs no commands and waits for a
  // new stall address.
  if (stall != 0 && pc == stall) {
    slot->state = kGeListStalled;
    slot->stop_addr = pc;
    return;
  }
  // n includes the command being executed, so it is the number executed at each exit that stores
  // it in stats.
  for (u32 n = 1;; ++n) {
    const u32 word = load<u32>(ram, pc);
    // Advanced before the dispatch: CALL then pushes the address after itself, and stop_addr names
    // the next command to fetch.
    pc += 4;
    // The top byte is the command and the low 24 bits its argument: 0x0A001230 is a CALL with
    // argument 0x001230.
    const u32 id = word >> 24, arg = word & 0xFFFFFF;
    ++stats->per_id[id];
    ++g_cmd_seen[id];
    switch (id) {
      case kCmdNop:
      case kCmdBjump:  // the conditional jump is never taken
        break;
      case kCmdPrim:
        ++stats->prims;
        ge_draw_prim(ram, word);
        break;
      // The low two bits are dropped to keep pc on a word, and base supplies the bits a 24-bit
      // argument cannot hold: argument 0x123456 with base 0x08000000 gives 0x08123454.
      case kCmdJump: pc = (arg & 0xFFFFFC) | base; break;
      case kCmdCall:
        // Return addresses fill stack[0] to stack[31]; a 33rd nested CALL would write past the
        // array.
        if (depth == kGeCallDepth) {
          stats->limit_hit = 1;
          hle_log("[ge] list %d nested CALL past depth %d -- stopping", static_cast<s32>(slot->id), kGeCallDepth);
          slot->state = kGeListEnded;
          return;
        }
        stack[depth++] = pc;
        pc = (arg & 0xFFFFFC) | base;
        break;
      case kCmdRet:
        // Popping here would read below the start of stack.
        if (depth == 0) {
          hle_log("[ge] list %d: RET with an empty call stack", static_cast<s32>(slot->id));
          slot->state = kGeListEnded;
          return;
        }
        pc = stack[--depth];
        break;
      case kCmdEnd:
        slot->state = kGeListEnded;
        slot->stop_addr = pc;
        stats->commands = n;
        // Runs while batch is still in scope, as it is destroyed only on return.
        ge_backend_drain_queue();
        ge_backend_flush_work("listend");
        return;
      case kCmdSignal:
        // Each SIGNAL queues its own callback and the list carries on without waiting for it.
        if (const GeCallbackSlot* cb = find_callback(slot->cb_id))
          queue_ge_intr(cb->signal_fn, cb->signal_arg, arg, slot->list_addr);
        break;
      // Only recorded: execution continues, a later FINISH in the same run replaces the code, and
      // queue_finish reads it after the run.
      case kCmdFinish: slot->finish_code = static_cast<s32>(arg); break;
      // Bits 16 to 19 of the argument become address bits 24 to 27: 0x080000 gives 0x08000000.
      case kCmdBase: base = (arg << 8) & 0x0F000000; break;
      default:
        if (ge_state_command(ram, word, base) == 0) ++g_cmd_unmodelled[id];
        break;
    }
    // Compares the address about to be fetched, jump targets included. Only an exact match stops
    // the list.
    if (stall != 0 && pc == stall) {
      slot->state = kGeListStalled;
      slot->stop_addr = pc;
      stats->commands = n;
      return;
    }
    // Enqueueing runs the list before it returns, so a list that jumps back on itself would
    // otherwise hang the caller. The stall test comes first: a list reaching its stall address on
    // the last permitted command counts as stalled.
    if (n == kGeMaxListCommands) {
      stats->limit_hit = 1;
      hle_log("[ge] list %d ran past %u commands without ending -- stopping", static_cast<s32>(slot->id),
              kGeMaxListCommands);
      slot->state = kGeListEnded;
      slot->stop_addr = pc;
      stats->commands = n;
      return;
    }
  }
}

void queue_ge_intr(u32 fn, u32 arg, u32 code, u32 list_addr) {
  if (fn == 0) return;
  for (GeIntrEntry& e : g_ge_intr) {
    if (e.pending) continue;
    e = GeIntrEntry{1, fn, arg, code, list_addr};
    return;
  }
  hle_log("[ge] interrupt queue full, dropping a callback for %08x", fn);
}

int ge_deliver_interrupts(GuestContext* ctx, u8* ram) {
  int run = 0;
  for (GeIntrEntry& e : g_ge_intr) {
    if (!e.pending) continue;
    // Cleared before the call, so that a callback which itself leads to another delivery does not
    // run this entry a second time.
    e.pending = 0;
    RecompFn fn = recomp_lookup(e.fn);
    if (!fn) recomp_trap_unknown_indirect(ctx, ram, ctx->ra(), e.fn);
    guest_abi::call_isolated<void>(
        ctx, 0, 0, [&] { fn(ctx, ram); }, e.code, e.arg, e.list_addr);
    ++run;
  }
  return run;
}

void ge_report_command_usage() {
  int seen = 0, unmodelled = 0;
  for (u32 id = 0; id < 256; ++id) {
    if (g_cmd_seen[id]) ++seen;
    if (g_cmd_unmodelled[id]) ++unmodelled;
  }
  if (seen == 0) return;
  std::printf("[ge] %d distinct GE command ids issued, %d of them not modelled yet:\n", seen, unmodelled);
  for (u32 id = 0; id < 256; ++id)
    if (g_cmd_seen[id])
      std::printf("[ge]   %02x  x%-6u %s\n", id, g_cmd_seen[id], g_cmd_unmodelled[id] ? "unmodelled" : "");
  std::printf("[ge] (pipe this through a GE command-name table to see the command names)\n");
  std::fflush(stdout);
}

// ---- sceGe_user --------------------------------------------------------------------------------

// int sceGeListEnQueue(const void* list, void* stall, int cbid, PspGeListArgs* arg);
OS_HANDLER(sceGeListEnQueue, s32, u32 list, u32 stall, s32 cb_id, u32 arg) {
  GeListSlot* slot = nullptr;
  // Slots never used are taken first, which keeps ended lists visible to sceGeListSync for longer.
  for (GeListSlot& l : g_lists) {
    if (!l.in_use) {
      slot = &l;
      break;
    }
  }
  // The first ended slot in table order is reused, not the oldest. If 64 lists have all ended, the
  // next takes slot 0, and once that has ended too, so does the one after it.
  if (!slot) {
    for (GeListSlot& l : g_lists) {
      if (l.state == kGeListEnded) {
        slot = &l;
        break;
      }
    }
  }
  if (!slot) {
    hle_log("[hle] sceGeListEnQueue: all %d list slots are busy", kGeMaxLists);
    return kGeErrNoMemory;
  }
  *slot = GeListSlot{1, s_next_list_id++, kGeListQueued, cb_id, list, stall, 0, -1};

  GeRunStats stats;
  run_timed(g_ram, slot, &stats);
  // Must follow the run, which sets the state and finish code it tests.
  queue_finish(slot);
  if (!s_first_list_reported) {
    s_first_list_reported = true;
    report_first_list(slot, stats);
  }
  hle_log("[hle] sceGeListEnQueue(list=%08x, stall=%08x, cbid=%d) -> id=%d (%u commands, %u prims)", list, stall, cb_id,
          static_cast<s32>(slot->id), stats.commands, stats.prims);
  if (stats.prims > 0) ge_raster_probe(g_ram, "after list");
  return slot->id;
}

// int sceGeDrawSync(int mode);
// Lists have all run by now; what is left is delivering their callbacks.
OS_HANDLER_CTX(sceGeDrawSync, s32, s32 mode) {
  ge_deliver_interrupts(ctx, g_ram);
  return 0;
}

// int sceGeSetCallback(PspGeCallbackData* cb);
OS_HANDLER(sceGeSetCallback, s32, u32 rec) {
  if (rec == 0) return kGeErrNullArg;
  GeCallbackSlot* slot = nullptr;
  for (GeCallbackSlot& c : g_ge_cb) {
    if (!c.in_use) {
      slot = &c;
      break;
    }
  }
  // The guest record is four words: signal function and argument, then finish function and
  // argument. They are copied, so later changes to the record have no effect on the registration.
  if (!slot) return kGeErrNoMemory;
  *slot =
      GeCallbackSlot{1, s_next_cb_id++, load<u32>(rec), load<u32>(rec + 4), load<u32>(rec + 8), load<u32>(rec + 12)};
  hle_log("[hle] sceGeSetCallback(signal=%08x/%08x, finish=%08x/%08x) -> %d", slot->signal_fn, slot->signal_arg,
          slot->finish_fn, slot->finish_arg, static_cast<s32>(slot->id));
  return slot->id;
}

// void* sceGeEdramGetAddr(void);
OS_HANDLER(sceGeEdramGetAddr, u32) { return kGeEdramAddr; }

// unsigned int sceGeEdramGetSize(void);
OS_HANDLER(sceGeEdramGetSize, u32) { return kGeEdramSize; }

// int sceGeUnsetCallback(int cbid);
OS_HANDLER(sceGeUnsetCallback, s32, u32 cbid) {
  for (GeCallbackSlot& c : g_ge_cb) {
    if (c.in_use && c.id == cbid) {
      // Lists that hold this id keep it but no longer find a callback. Entries already queued are
      // still delivered, since they carry their own function and argument.
      c.in_use = 0;
      return 0;
    }
  }
  return kGeErrUnknownId;
}

// int sceGeListUpdateStallAddr(int qid, void* stall);
// A stalled list resumes from where it stopped; any other list only takes the new address.
OS_HANDLER(sceGeListUpdateStallAddr, s32, u32 qid, u32 stall) {
  GeListSlot* slot = find_list(qid);
  if (!slot) return kGeErrUnknownId;
  slot->stall_addr = stall;
  if (slot->state == kGeListStalled) {
    // run_list starts at list_addr, so the stop address has to be moved there first. If the new
    // stall address equals it, the list stalls again at once; a stall address of 0 lets it run on
    // without one.
    slot->list_addr = slot->stop_addr;
    GeRunStats stats;
    run_timed(g_ram, slot, &stats);
    queue_finish(slot);
  }
  return 0;
}

// int sceGeListSync(int qid, int syncType);
OS_HANDLER(sceGeListSync, s32, u32 qid, s32 sync_type) {
  const GeListSlot* slot = find_list(qid);
  // A known list gives its state without waiting, 0 meaning ended; an id whose slot has been
  // reused gives the error.
  return slot ? slot->state : kGeErrUnknownId;
}
