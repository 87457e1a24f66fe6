/*
 * Copies mod files into the mod heap at start-up and makes the game's resource registry point at
 * them. mod_init stages the files first; unless it finds some, the later entry points do nothing.
 * Replacements take effect when the game registers a resource: mod_override puts ov_res_registered
 * in place of the callback, which rewrites the entry before the game's own code sees it. New files
 * have no entry to rewrite, so mod_ensure_records appends one, after the hooked registry functions
 * or from mod_tick, and repeats that when the game rebuilds its registry.
 */
#include "runtime/mods/mod_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/guest_abi.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/mods/mod_api.h"
#include "runtime/mods/mod_files.h"
#include "runtime/mods/mod_game.h"
#include "runtime/mods/mod_heap.h"
#include "runtime/platform/switches.h"

namespace {

// The game's resource registry and the functions hooked, as the game patches handed them over.
const ModGameSites& game() { return mod_game_sites(); }
constexpr u32 kWeaponMarkerOffset = 0x1130;

constexpr int kMaxReplacements = 512;
constexpr int kMaxNew = 256;
constexpr int kNameField = 16;
// Ids are given out upwards from here. With at most 256 new records the last one is 0x10FF, well
// below kMaxRid.
constexpr s32 kFirstRid = 0x1000;
constexpr s32 kMaxRid = 0x3FFF;
constexpr u64 kQuietFrames = 30;  // loader frames after the last registration before appending
constexpr u64 kWatchEvery = 900;
constexpr u64 kTraceReportFrame = 600;

// One staged file that stands in for a resource of the same name. size is the file's length and
// reg_size, four more, is what the registry entry gets.
struct ModReplacement {
  char name[16];
  u32 addr;
  u32 reg_size;
  u32 size;
  u32 hits;
  char mod[32];
};

// One staged file under a name to be added. name_addr is a copy of the name in guest memory for
// calls into the game; slot is its entry index, or -1 while it has none.
struct ModNewRecord {
  char name[16];
  u32 addr;
  u32 reg_size;
  u32 name_addr;
  s32 rid;
  s32 slot;
  char mod[32];
};

ModReplacement s_assets[kMaxReplacements];
int s_count = 0;
ModNewRecord s_new[kMaxNew];
int s_new_count = 0;

bool s_on = false;
bool s_verbose = false;
s32 s_next_rid = kFirstRid;
// The game's own functions behind the substitutes, null until a hook or mod_override records them.
RecompFn s_orig_reg = nullptr;
RecompFn s_orig_reg_init = nullptr;
RecompFn s_orig_load_index = nullptr;
RecompFn s_orig_res_by_name = nullptr;
// Set once mod_ensure_records has made a pass over a live registry; from then on mod_tick checks
// the records on each call.
bool s_appended = false;
bool s_saw_reg = false;
// Counted in s_frames, which advances only in mod_tick.
u64 s_last_reg_frame = 0;
u64 s_frames = 0;
// Calls seen by ov_res_by_name; the first eight are also printed with their names.
u32 s_res_calls = 0;
bool s_traced = false;
u64 s_next_watch = 0;
bool s_proof_weapons = false;
bool s_proof_tex = false;

void copy_cut(char* dst, size_t cap, const std::string& s) { std::snprintf(dst, cap, "%s", s.c_str()); }

// The class the game's callback files a resource under, from its extension.
int class_of(const char* name) {
  // The last dot counts, so "A.B.IMG" is judged by ".IMG" and gives 1. Any other extension, or
  // none, gives -1, and mod_ensure_records then skips the game's callback.
  const char* dot = std::strrchr(name, '.');
  if (!dot) return -1;
  for (const char* e : {".PMD", ".MDZ", ".HIT"}) {
    if (mods_iequal(dot, e)) return 0;
  }
  for (const char* e : {".PDW", ".IMG"}) {
    if (mods_iequal(dot, e)) return 1;
  }
  return -1;
}

void read_entry_name(u8* ram, u32 entry, char (&out)[16]) {
  // Reads at most 15 bytes and always terminates, even if the field has no zero. Bytes after the
  // terminator are left unset, so use the result only as a string.
  for (int i = 0; i < 15; ++i) {
    out[i] = static_cast<char>(load<u8>(ram, entry + static_cast<u32>(i)));
    if (!out[i]) return;
  }
  out[15] = 0;
}

// A staged file's copy, replacement or new resource, holds addr.
bool staged_file_holds(u32 addr) {
  // Subtracting after the lower check avoids base + size, which could wrap.
  const auto holds = [addr](u32 base, u32 size) { return addr >= base && addr - base < size; };
  for (int i = 0; i < s_count; ++i)
    if (holds(s_assets[i].addr, s_assets[i].size)) return true;
  for (int i = 0; i < s_new_count; ++i)
    if (holds(s_new[i].addr, s_new[i].reg_size - 4)) return true;
  return false;
}

u32 entry_addr(u32 n) { return game().registry_entries + game().entry_size * n; }

// Reads one file into a zeroed mod-heap block of its size plus 64 bytes; 0 when it cannot.
u32 stage_file(u8* ram, const std::string& rel, const std::string& file, u32* size_out) {
  const std::string path = mods_path(rel);
  const int fd = mods_open(rel, O_RDONLY);
  struct stat st;
  // The size comes from the open descriptor, so it belongs to the file that is read, not to one
  // that later took its name.
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    std::fprintf(stderr, "[mod] cannot open %s\n", path.c_str());
    if (fd >= 0) ::close(fd);
    return 0;
  }
  const u64 size = static_cast<u64>(st.st_size);
  if (size == 0) {
    std::fprintf(stderr, "[mod] %s is empty\n", path.c_str());
    ::close(fd);
    return 0;
  }
  // A file larger than the whole heap cannot fit; checked in 64 bits so that size + 64 never
  // wraps into a small block that the read would overrun.
  const u32 addr = size + 64 <= kGhpRegionSize ? ghp_calloc(ram, static_cast<u32>(size + 64)) : 0;
  if (!addr) {
    std::fprintf(stderr, "[mod] skipping %s\n", file.c_str());
    ::close(fd);
    return 0;
  }
  // The block was zero-filled, so zeros follow the file's data: a 100-byte file asks for 164
  // bytes, gets 192 and has 92 zero bytes behind it.
  u8* dst = guest_ptr(ram, addr);
  u64 got = 0;
  // read may return less than asked or be interrupted by a signal, so it is repeated until the
  // size is reached. End of file or an error ends the loop early, and the count check below
  // rejects the file.
  while (got < size) {
    const ssize_t r = ::read(fd, dst + got, static_cast<size_t>(size - got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<u64>(r);
  }
  ::close(fd);
  if (got != size) {
    std::fprintf(stderr, "[mod] short read on %s\n", path.c_str());
    return 0;
  }
  *size_out = static_cast<u32>(size);
  return addr;
}

// A name below the mods folder that is never opened: a link (it could lead anywhere) or a
// special file (reading a FIFO blocks).
void report_skipped(const std::string& rel, ModEntryKind kind) {
  std::fprintf(stderr, "[mod] skipping %s: %s\n", mods_path(rel).c_str(),
               kind == ModEntryKind::kLink ? "a link, not followed" : "not a regular file");
}

void stage_replacement(u8* ram, const std::string& rel, const std::string& file, const std::string& mod) {
  const char* name = file.c_str();
  // The refusals all come before stage_file, so a file that is turned away takes no heap.
  if (s_count >= kMaxReplacements) {
    std::fprintf(stderr, "[mod] too many replacements, skipping %s\n", name);
    return;
  }
  // The name and its terminator must fit 16 bytes: "ABCDEFGHIJK.PMD", 15 characters, is accepted
  // and one more is refused.
  if (file.size() >= kNameField) {
    std::fprintf(stderr, "[mod] %s: longer than the registry's %d-byte name field\n", name, kNameField);
    return;
  }
  // The first mod staged wins. mods_entries sorts the folders, so the winner is the one earlier in
  // name order on every machine.
  for (int i = 0; i < s_count; ++i) {
    if (!mods_iequal(s_assets[i].name, name)) continue;
    const char* first = s_assets[i].mod;
    const char* other = mod.c_str();
    std::printf(
        "[mod] CONFLICT: %s and %s both replace %s -- keeping %s's.\n"
        "[mod]           %s's %s is NOT loaded; anything else it ships that depends on it\n"
        "[mod]           (a new roster row, a renumbered table) will not line up. Remove one.\n",
        first, other, name, first, other, name);
    std::fprintf(stderr, "[mod] CONFLICT: %s and %s both replace %s -- keeping %s, remove one of them\n", first, other,
                 name, first);
    return;
  }
  u32 size = 0;
  const u32 addr = stage_file(ram, rel, file, &size);
  if (!addr) return;
  ModReplacement& r = s_assets[s_count++];
  r = ModReplacement{};
  copy_cut(r.name, sizeof r.name, file);
  r.addr = addr;
  // A 1000-byte file is registered as 1004; size keeps the 1000 for staged_file_holds.
  r.reg_size = size + 4;
  r.size = size;
  copy_cut(r.mod, sizeof r.mod, mod);
  std::printf("[mod] replace %-12s %8u bytes -> guest %08x  (%s)\n", name, size, addr, r.mod);
}

void stage_new(u8* ram, const std::string& rel, const std::string& file, const std::string& mod) {
  const char* name = file.c_str();
  if (s_new_count >= kMaxNew) {
    std::fprintf(stderr, "[mod] too many new records, skipping %s\n", name);
    return;
  }
  if (file.size() >= kNameField) {
    std::fprintf(stderr, "[mod] %s: longer than the registry's %d-byte name field\n", name, kNameField);
    return;
  }
  if (s_next_rid > kMaxRid) {
    std::fprintf(stderr, "[mod] out of resource ids\n");
    return;
  }
  // Only other new records are compared here; a file in a replacement folder may bear the same
  // name.
  for (int i = 0; i < s_new_count; ++i) {
    if (!mods_iequal(s_new[i].name, name)) continue;
    const char* first = s_new[i].mod;
    const char* other = mod.c_str();
    std::printf(
        "[mod] CONFLICT: %s and %s both add %s -- keeping %s's.\n"
        "[mod]           Res_GetByName answers with the first match, so %s's is unreachable.\n",
        first, other, name, first, other);
    std::fprintf(stderr, "[mod] CONFLICT: %s and %s both add %s -- keeping %s, remove one of them\n", first, other,
                 name, first);
    return;
  }
  u32 size = 0;
  const u32 addr = stage_file(ram, rel, file, &size);
  if (!addr) return;
  // The game's look-up takes a guest address, so prove_append needs the name, with its terminator,
  // in guest memory.
  const u32 name_addr = ghp_alloc(static_cast<u32>(file.size() + 1));
  if (!name_addr) return;
  guest_write(ram, name_addr, name, file.size() + 1);
  ModNewRecord& r = s_new[s_new_count++];
  r = ModNewRecord{};
  copy_cut(r.name, sizeof r.name, file);
  r.addr = addr;
  r.reg_size = size + 4;
  r.name_addr = name_addr;
  // The id is taken only once the file and its name are staged, so a skipped file uses none up.
  r.rid = s_next_rid++;
  r.slot = -1;
  copy_cut(r.mod, sizeof r.mod, mod);
  std::printf("[mod] new     %-12s %8u bytes -> guest %08x  rid %d  (%s)\n", name, size, addr, r.rid, r.mod);
}

// Stages the plain files of one assets (kind 0) or new (kind 1) folder, root/rel.
void scan_dir(u8* ram, const std::string& rel, const std::string& mod, int kind) {
  std::vector<ModEntry> files;
  // A folder that can't be listed contributes nothing, and the scan goes on with the rest.
  if (!mods_entries(rel, false, &files)) return;
  for (const ModEntry& e : files) {
    const std::string file_rel = rel + "/" + e.name;
    if (e.kind == ModEntryKind::kLink || e.kind == ModEntryKind::kSpecial) {
      report_skipped(file_rel, e.kind);
    } else if (e.kind != ModEntryKind::kFile) {
      continue;  // sub-folders do not count
    } else if (kind == 0) {
      stage_replacement(ram, file_rel, e.name, mod);
    } else {
      stage_new(ram, file_rel, e.name, mod);
    }
  }
}

// Calls a game function on ctx with the given arguments and ra 0, and gives ctx back as it was.
template <typename... A>
u32 call_on_saved(RecompFn fn, GuestContext* ctx, u8* ram, A... args) {
  return guest_abi::call_isolated<u32>(
      ctx, 0, 0, [&] { fn(ctx, ram); }, args...);
}

// Runs in place of the game's registration callback, with the entry in a0 and the class in a1. It
// points a matching entry at the staged file, lets the game's callback work on that, then fires
// the "register" event.
void ov_res_registered(GuestContext* ctx, u8* ram) {
  const u32 entry = ctx->r[R_A0];
  // The class is a signed byte: 0xFF in a1 becomes -1.
  const int cls = static_cast<s8>(ctx->r[R_A1] & 0xFF);
  char name[16];
  read_entry_name(ram, entry, name);

  ModReplacement* hit = nullptr;
  for (int i = 0; i < s_count; ++i) {
    if (mods_iequal(s_assets[i].name, name)) {
      hit = &s_assets[i];
      break;
    }
  }
  if (hit) {
    const u32 old = load<u32>(ram, entry + 16);
    // Address and size must both be changed before s_orig_reg runs, or the callback would work on
    // the game's own data.
    store<u32>(ram, entry + 16, hit->addr);
    store<u32>(ram, entry + 20, hit->reg_size);
    ++hit->hits;
    std::printf("[mod] INJECT %-12s %08x -> %08x  %u bytes, class %d  (%s)\n", name, old, hit->addr, hit->reg_size, cls,
                hit->mod);
  } else if (s_verbose) {
    std::printf("[mod] .      %-12s class %d at %08x\n", name, cls, load<u32>(ram, entry + 16));
  }

  if (s_orig_reg) s_orig_reg(ctx, ram);

  // The callback may have rewritten the entry, so for a replacement the staged address is reported
  // from the record. Otherwise the event carries whatever the word at +16 holds after the
  // callback.
  const u32 value2 = hit ? hit->addr : load<u32>(ram, entry + 16);
  vlm_event_fire3("register", static_cast<u32>(cls), value2, 0, name);

  if (hit && cls >= 0) {
    // Read again after the callback: for classes 0 and 1 the word at +16 is now taken as a slot
    // and the one at +20 as the published address.
    const u32 data = load<u32>(ram, entry + 16);
    const u32 published = load<u32>(ram, entry + 20);
    std::printf("[mod]        %-12s manager slot %u, published %08x -- %s\n", name, data, published,
                published == hit->addr ? "OURS (class swap carried the mod pointer)" : "NOT ours");
  }
  s_saw_reg = true;
  // Restarts the quiet period that mod_tick waits for, whether or not a replacement matched.
  s_last_reg_frame = s_frames;
}

void after_registry_change(GuestContext* ctx, u8* ram, const char* reason) {
  // If the callback has not been looked up yet, s_orig_reg is null and an appended record could
  // not be registered, so the look-up is made before the records are placed.
  if (!s_orig_reg) recomp_lookup(game().on_resource_registered);  // records it through mod_override
  mod_ensure_records(ctx, ram, reason);
}

// The game's function runs first; records placed before it could be lost when it sets the registry
// up.
void ov_registry_init(GuestContext* ctx, u8* ram) {
  if (s_orig_reg_init) s_orig_reg_init(ctx, ram);
  after_registry_change(ctx, ram, "registry init");
}

// Same order as ov_registry_init: the load finishes, then the new records go behind the entries it
// left.
void ov_load_index(GuestContext* ctx, u8* ram) {
  if (s_orig_load_index) s_orig_load_index(ctx, ram);
  after_registry_change(ctx, ram, "index load");
}

void ov_res_by_name(GuestContext* ctx, u8* ram) {
  if (s_res_calls < 8) {
    // Runs before the game's function, while a0 still holds the name's address.
    char name[24];
    guest_strcpy(ram, ctx->r[R_A0], name, sizeof name);
    std::printf("[hook] Res_GetByName(\"%s\")\n", name);
  }
  ++s_res_calls;
  if (s_orig_res_by_name) s_orig_res_by_name(ctx, ram);
}

// Asks the game for an appended resource by name, as its own code would.
void prove_append(GuestContext* ctx, u8* ram, const ModNewRecord& r, int cls, u32 entry) {
  const RecompFn get = recomp_lookup(game().res_get_by_name);
  if (!get) {
    std::printf("[mod] %s: Res_GetByName is not in the dispatch table\n", r.name);
    return;
  }
  if (!ctx) return;
  // The registers are put back afterwards, so the interrupted guest code doesn't notice the call.
  const u32 v0 = call_on_saved(get, ctx, ram, r.name_addr);
  // With a class, the look-up's result is printed as a slot and the entry's word at +20 is
  // compared with the staged address. Without one the callback never ran, and the result itself
  // should be that address.
  if (cls >= 0) {
    const u32 published = load<u32>(ram, entry + 20);
    std::printf("[mod] PROOF: Res_GetByName(\"%s\") = slot %u, published %08x -- %s\n", r.name, v0, published,
                published == r.addr ? "OURS" : "NOT ours");
  } else {
    std::printf("[mod] PROOF: Res_GetByName(\"%s\") = %08x -- %s\n", r.name, v0,
                v0 == r.addr ? "OURS (a record the disc never had)" : "NOT ours");
  }
}

bool entry_bears(u8* ram, s32 slot, const char* name) {
  char have[16];
  read_entry_name(ram, entry_addr(static_cast<u32>(slot)), have);
  return mods_iequal(have, name);
}

}  // namespace

// Stages the mods and, when there are new records, hooks the two registry functions. Returns 0
// when nothing was staged and 1 otherwise, even if a hook could not be installed.
int mod_init(u8* ram) {
  s_verbose = switch_value(Switch::KESTRIN_MODS_VERBOSE) != nullptr;

  std::vector<ModEntry> mods;
  // Folders whose names begin with a dot are left out, so renaming a mod's folder that way turns
  // it off.
  mods_entries("", true, &mods);  // no mods folder: no mods
  for (const ModEntry& mod : mods) {
    if (mod.kind == ModEntryKind::kLink) report_skipped(mod.name, mod.kind);
    if (mod.kind != ModEntryKind::kFolder) continue;  // plain files in the root are ignored
    std::vector<ModEntry> inside;
    if (!mods_entries(mod.name, false, &inside)) continue;
    const char* const kinds[] = {"assets", "new"};
    for (int kind = 0; kind < 2; ++kind) {
      // The folder name matches in any case, so "Assets" works as well as "assets".
      const ModEntry* sub = mods_find(inside, kinds[kind]);
      if (sub && sub->kind == ModEntryKind::kLink) report_skipped(mod.name + "/" + sub->name, sub->kind);
      if (sub && sub->kind == ModEntryKind::kFolder) scan_dir(ram, mod.name + "/" + sub->name, mod.name, kind);
    }
  }
  // s_on stays false here, which keeps mod_override, mod_tick and mod_note_tex inactive.
  if (s_count == 0 && s_new_count == 0) return 0;

  s_on = true;
  u32 used = 0;
  ghp_stats(&used, nullptr, nullptr);
  std::printf("[mod] %d replacement(s), %d new record(s), %u KB of mod heap at %08x\n", s_count, s_new_count,
              used / 1024, kGhpRegionStart);

  // Replacements need neither hook, as they come in through mod_override. Without the hooks, new
  // records are still placed by mod_tick after the quiet period.
  if (s_new_count > 0 && hook_available() && game().registry_init && game().load_index) {
    if (hook_install(game().registry_init, ov_registry_init, &s_orig_reg_init) != 0) return 1;
    if (hook_install(game().load_index, ov_load_index, &s_orig_load_index) != 0) return 1;
    std::printf("[mod] hooked CDI_RegistryInit and CDI_LoadIndex; new records claim the floor of the entry array\n");
  }
  return 1;
}

// Returns the function to use at addr instead of current, or null to leave current in place. The
// zero check matters because the callback's address is 0 until the game hands its sites over.
RecompFn mod_override(u32 addr, RecompFn current) {
  if (!s_on || addr == 0 || addr != game().on_resource_registered) return nullptr;
  // The substitute may come back through a look-up that already found it; never record it as
  // the game's own callback.
  if (current != ov_res_registered) s_orig_reg = current;
  return ov_res_registered;
}

// Gives each new record an entry if it has none or has lost it. Calling it again is harmless:
// records still in place are passed over. It does nothing until the registry has a header.
void mod_ensure_records(GuestContext* ctx, u8* ram, const char* reason) {
  if (s_new_count == 0 || game().registry_header == 0) return;
  const u32 level = load<u32>(ram, game().registry_header);
  if (level == 0) return;
  s32 count = load<s16>(ram, level + 4);

  for (int i = 0; i < s_new_count; ++i) {
    ModNewRecord& r = s_new[i];
    // The name is checked as well as the range, because after a reset the game may have filled the
    // same slot with an entry of its own. If 700 entries gain records at 700 and 701 and the count
    // falls back to 700, both fail the range test and are claimed again.
    if (r.slot >= 0 && r.slot < count && entry_bears(ram, r.slot, r.name)) continue;
    if (s_appended) {
      std::printf("[mod] f%llu: %s is gone (count %d) -- re-claiming after %s\n",
                  static_cast<unsigned long long>(s_frames), r.name, count, reason);
    }
    // Cleared first, so a record that finds no room below is tried again on the next call.
    r.slot = -1;

    // Header and count are read afresh for each record, since the append before it raised the
    // count and ran game code.
    const u32 hdr = load<u32>(ram, game().registry_header);
    if (hdr == 0) continue;
    const s32 n = load<s16>(ram, hdr + 4);
    // The unsigned comparison also refuses a negative count: -1 becomes 0xFFFFFFFF.
    if (static_cast<u32>(n) >= game().entry_capacity) {
      std::fprintf(stderr, "[mod] %s: the registry holds %d of %d entries, no room to append\n", r.name, n,
                   static_cast<int>(game().entry_capacity));
      continue;
    }
    const u32 entry = entry_addr(static_cast<u32>(n));
    // Blanking the entry supplies the name's terminator and padding, as only the name's characters
    // are written over it.
    const std::vector<u8> blank(game().entry_size, 0);
    guest_write(ram, entry, blank.data(), blank.size());
    guest_write(ram, entry, r.name, std::strlen(r.name));
    store<u32>(ram, entry + 16, r.addr);
    store<u32>(ram, entry + 20, r.reg_size);
    // The entry is complete before the count takes it in, and it is counted before the callback or
    // the look-up runs.
    store<s16>(ram, hdr + 4, static_cast<s16>(n + 1));

    const u32 ids = (game().id_table ? load<u32>(ram, game().id_table) : 0);
    // The table holds two bytes per id, so id 0x1000 lies at offset 0x2000.
    if (ids != 0 && r.rid <= kMaxRid) store<u16>(ram, ids + 2u * static_cast<u32>(r.rid), static_cast<u16>(n));
    r.slot = n;

    const int cls = class_of(r.name);
    // This calls the game's callback directly, not ov_res_registered, so an appended record is not
    // matched against the replacements and fires no "register" event.
    if (cls >= 0 && s_orig_reg && ctx) { call_on_saved(s_orig_reg, ctx, ram, entry, static_cast<u32>(cls), hdr + 6); }
    std::printf("[mod] APPEND %-12s slot %d, rid %d, %08x, %u bytes, class %d (%s)\n", r.name, n, r.rid, r.addr,
                r.reg_size, cls, r.mod);
    prove_append(ctx, ram, r, cls, entry);
    // Keeps the count in step with the registry, so that the slot checks for the records that
    // follow use the right limit.
    ++count;
  }
  s_appended = true;
}

// Called repeatedly while the game runs; each call is one loader frame. It installs the optional
// trace, prints the one-time reports and keeps the new records in the registry.
void mod_tick(GuestContext* ctx, u8* ram) {
  if (!s_on) return;
  ++s_frames;

  if (!s_traced) {
    // Set before the attempt, so the hook is tried on the first frame only.
    s_traced = true;
    if (switch_value(Switch::KESTRIN_MOD_TRACE_RES) && game().res_get_by_name &&
        hook_install(game().res_get_by_name, ov_res_by_name, &s_orig_res_by_name) == 0) {
      std::printf("[hook] installed on Res_GetByName (%08x), %s\n", game().res_get_by_name, "moddable build");
    }
  }
  if (s_frames == kTraceReportFrame) {
    std::printf("[hook] PROOF: Res_GetByName was intercepted %u time(s) -- %s\n", s_res_calls,
                s_res_calls ? "direct call sites are going through the table"
                            : "nothing arrived (is this a --moddable build?)");
  }

  if (!s_proof_weapons && game().weapon_rows) {
    // The word is 0 until the game has cached the table, so the check repeats each frame until
    // then and reports once.
    if (const u32 rows = load<u32>(ram, game().weapon_rows)) {
      s_proof_weapons = true;
      char marker[8];
      guest_read(ram, rows + kWeaponMarkerOffset, marker, sizeof marker);
      // 0x0FFFFFFF is the heap's last byte: 0x0A000000 + 0x06000000 - 1.
      const bool inside = rows >= kGhpRegionStart && rows <= 0x0FFFFFFF;
      std::printf("[mod] PROOF: engine cached WPN_PRM.PRM at %08x -- %s, marker %s\n", rows,
                  inside ? "INSIDE the mod heap" : "outside the mod heap",
                  std::memcmp(marker, kModWeaponMarker, 8) == 0 ? "FOUND" : "absent");
    }
  }

  // The first append waits until registrations have stopped: after one at frame 100 it comes at
  // frame 131. Once a pass has been made there is no more waiting, so a lost record is put back on
  // the next tick.
  if (s_appended || (s_saw_reg && s_frames - s_last_reg_frame > kQuietFrames)) {
    mod_ensure_records(ctx, ram, "a registry reset");
    if (s_new_count > 0 && s_appended && s_frames >= s_next_watch) {
      // s_next_watch starts at 0, so the first report follows the first pass at once and later
      // ones come 900 frames apart.
      s_next_watch = s_frames + kWatchEvery;
      const u32 hdr = load<u32>(ram, game().registry_header);
      const int count = hdr ? load<s16>(ram, hdr + 4) : -1;
      std::printf("[mod] watch f%llu: registry holds %d of %d entries, %d mod record(s) at slot %d+\n",
                  static_cast<unsigned long long>(s_frames), count, static_cast<int>(game().entry_capacity),
                  s_new_count, s_new[0].slot);
    }
  }
}

void mod_note_tex(u32 addr) {
  // The line tells a modder that the injection reached the GPU: a texture inside a staged
  // file. Anything else in the mod heap's address range (a script's block, an address the game
  // never meant as one) is none of a mod's textures.
  if (!s_on || s_proof_tex || !staged_file_holds(addr)) return;
  s_proof_tex = true;
  std::printf("[mod] PROOF: the GE bound a texture at %08x -- the GPU is sampling texels out of the mod heap\n", addr);
}

// Clears the loader's own state only. The staged blocks stay allocated in the mod heap and
// installed hooks stay in place, so those have to be reset separately.
void mod_loader_reset() {
  s_count = 0;
  s_new_count = 0;
  s_on = false;
  s_verbose = false;
  s_next_rid = kFirstRid;
  s_orig_reg = s_orig_reg_init = s_orig_load_index = s_orig_res_by_name = nullptr;
  s_appended = false;
  s_saw_reg = false;
  s_last_reg_frame = 0;
  s_frames = 0;
  s_res_calls = 0;
  s_traced = false;
  s_next_watch = 0;
  s_proof_weapons = false;
  s_proof_tex = false;
}
