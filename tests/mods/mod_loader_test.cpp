// The mod loader against a planted resource registry and fakes of the four game functions it
// meets: the registration callback, the registry's set-up and index load, and the look-up by
// name.
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/mods/mod_heap.h"
#include "runtime/mods/mod_loader.h"
#include "tests/mods/mod_fixture.h"
#include "tests/support/guest_args.h"

namespace {

constexpr u32 kOnRegistered = 0x088046BC;
constexpr u32 kRegistryInit = 0x089D5C84;
constexpr u32 kLoadIndex = 0x089D7314;
constexpr u32 kGetByName = 0x089C6F64;
constexpr u32 kLevelPtr = 0x08A6526C;
constexpr u32 kEntries = 0x08A65270;
constexpr u32 kIdTablePtr = 0x08B9053C;
constexpr u32 kLevel = 0x08C00000;  // the planted level header
constexpr u32 kIds = 0x08C10000;    // the planted id table
constexpr u32 kManagerSlot = 77;    // what the fake callback files every class 0 or 1 resource as

struct Registration {
  u32 entry, cls, a2;
  u32 data_seen;
};
std::vector<Registration> s_calls;
std::vector<std::string> s_events;

u32 entry_at(u32 n) { return kEntries + 24 * n; }

// The game's callback as far as the loader relies on it: a class 0 or 1 resource gets its
// manager slot in the data word and its data address in the size word. It scribbles on
// registers, as game code does.
void fake_registered(GuestContext* c, u8* ram) {
  const u32 e = c->r[R_A0];
  s_calls.push_back({e, c->r[R_A1], c->r[R_A2], load<u32>(ram, e + 16)});
  if (static_cast<s8>(c->r[R_A1]) >= 0) {
    store<u32>(ram, e + 20, load<u32>(ram, e + 16));
    store<u32>(ram, e + 16, kManagerSlot);
  }
  c->r[R_T0] = 0xDEAD;
  c->r[R_SP] -= 64;
}
void fake_registry_init(GuestContext*, u8* ram) {
  store<u32>(ram, kLevelPtr, kLevel);
  store<s16>(ram, kLevel + 4, 3);
  store<u32>(ram, kIdTablePtr, kIds);
}
void fake_load_index(GuestContext*, u8*) {}
// The first entry bearing the name, as the game's look-up answers: its data word.
void fake_get_by_name(GuestContext* c, u8* ram) {
  char name[16] = {};
  guest_strcpy(ram, c->r[R_A0], name, sizeof name);
  const u32 hdr = load<u32>(ram, kLevelPtr);
  const s16 n = load<s16>(ram, hdr + 4);
  c->r[R_V0] = 0;
  for (s16 i = 0; i < n; ++i) {
    char have[16] = {};
    guest_strcpy(ram, entry_at(static_cast<u32>(i)), have, sizeof have);
    if (strcasecmp(have, name) == 0) {
      c->r[R_V0] = load<u32>(ram, entry_at(static_cast<u32>(i)) + 16);
      return;
    }
  }
}

void on_register(VlmEvent* e) {
  s_events.push_back(std::string(e->text ? e->text : "") + " " + std::to_string(static_cast<s32>(e->value1)) + " " +
                     std::to_string(e->value2));
}

class ModLoader : public ModApiTest {
 protected:
  explicit ModLoader(bool registry_hooks = true) {
    s_calls.clear();
    s_events.clear();
    mod_loader_reset();
    m.add(kOnRegistered, fake_registered, "CDI_OnResourceRegistered");
    m.add(kGetByName, fake_get_by_name, "Res_GetByName");
    if (registry_hooks) {
      m.add(kRegistryInit, fake_registry_init, "CDI_RegistryInit");
      m.add(kLoadIndex, fake_load_index, "CDI_LoadIndex");
    }
    m.build();
    recomp_set_lookup_overrides(nullptr, mod_override);
    api->on("register", on_register, nullptr, "test");
  }
  ~ModLoader() override {
    recomp_set_lookup_overrides(nullptr, nullptr);
    mod_loader_reset();
  }

  void file(const std::string& rel, const std::string& bytes) {
    for (size_t p = 0; (p = rel.find('/', p)) != std::string::npos; ++p) {
      mkdir((dir / rel.substr(0, p)).c_str(), 0755);
    }
    std::ofstream(dir / rel, std::ios::binary) << bytes;
  }
  // mod_init's standard output and standard error.
  void init() {
    ScopedEnv env("KESTRIN_MODS", dir.path().c_str());
    err = capture_stderr([&] { out = capture_stdout([&] { mod_init(m.ram); }); });
  }
  // The game registers an entry named name through its callback's register.
  std::string registration(u32 n, const std::string& name, u32 cls, u32 data = 0x08D00000) {
    u8 blank[24] = {};
    m.poke_bytes(entry_at(n), blank, sizeof blank);
    m.poke_str(entry_at(n), name);
    m.poke<u32>(entry_at(n) + 16, data);
    put_args(&m.ctx, entry_at(n), cls, kLevel + 6);
    return capture_stdout([&] { recomp_call_indirect(&m.ctx, m.ram, 0x08804000, kOnRegistered); });
  }
  std::string tick() {
    return capture_stdout([&] { mod_tick(&m.ctx, m.ram); });
  }
  std::string ticks(int n) {
    std::string all;
    for (int i = 0; i < n; ++i) all += tick();
    return all;
  }

  TempDir dir;
  std::string out, err;
};

TEST_F(ModLoader, AReplacementIsInjectedWheneverTheGameRegistersItsName) {
  file("fix/assets/WPN_PRM.PRM", "weapons!");
  init();
  EXPECT_NE(out.find("[mod] replace WPN_PRM.PRM         8 bytes -> guest 0a000000  (fix)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[mod] 1 replacement(s), 0 new record(s), 0 KB of mod heap at 0a000000\n"), std::string::npos);
  EXPECT_EQ(out.find("hooked"), std::string::npos);  // only replacements: no registry hooks
  EXPECT_EQ(m.peek_str(0x0A000000), "weapons!");
  for (u32 i = 8; i < 72; ++i) ASSERT_EQ(m.peek<u8>(0x0A000000 + i), 0) << i;  // 64 zero bytes follow

  GuestContext before = m.ctx;
  std::string line = registration(5, "wpn_prm.prm", 0, 0x08D01234);
  EXPECT_NE(line.find("[mod] INJECT wpn_prm.prm  08d01234 -> 0a000000  12 bytes, class 0  (fix)\n"), std::string::npos)
      << line;
  EXPECT_NE(line.find("manager slot 77, published 0a000000 -- OURS (class swap carried the mod pointer)"),
            std::string::npos);
  ASSERT_EQ(s_calls.size(), 1u);
  EXPECT_EQ(s_calls[0].data_seen, 0x0A000000u);  // the game's callback took the mod's copy
  EXPECT_EQ(m.peek<u32>(entry_at(5) + 20), 0x0A000000u);
  EXPECT_EQ(m.ctx.r[R_T0], 0xDEADu);  // the registration runs on the game's own context
  m.ctx = before;

  // Any case, every time; other names pass through untouched.
  EXPECT_NE(registration(6, "Wpn_Prm.Prm", 1).find("INJECT"), std::string::npos);
  EXPECT_EQ(registration(7, "OTHER.PMD", 0, 0x08D05678), "");
  EXPECT_EQ(m.peek<u32>(entry_at(7) + 20), 0x08D05678u);
  EXPECT_EQ(s_events,
            (std::vector<std::string>{"wpn_prm.prm 0 167772160", "Wpn_Prm.Prm 1 167772160", "OTHER.PMD 0 77"}));
}

TEST_F(ModLoader, TheFirstModInCaseFoldedOrderWinsAConflict) {
  // Bytewise, "Beta" sorts before "alpha"; folded, alpha comes first.
  file("Beta/assets/A.PMD", "beta");
  file("Beta/new/N.PMD", "beta");
  file("alpha/ASSETS/a.pmd", "alpha");
  file("alpha/New/n.pmd", "alpha");
  init();
  EXPECT_NE(out.find("[mod] CONFLICT: alpha and Beta both replace A.PMD -- keeping alpha's.\n"
                     "[mod]           Beta's A.PMD is NOT loaded; anything else it ships that depends on it\n"
                     "[mod]           (a new roster row, a renumbered table) will not line up. Remove one.\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("[mod] CONFLICT: alpha and Beta both add N.PMD -- keeping alpha's.\n"
                     "[mod]           Res_GetByName answers with the first match, so Beta's is unreachable.\n"),
            std::string::npos);
  EXPECT_EQ(err,
            "[mod] CONFLICT: alpha and Beta both replace A.PMD -- keeping alpha, remove one of them\n"
            "[mod] CONFLICT: alpha and Beta both add N.PMD -- keeping alpha, remove one of them\n");
  EXPECT_NE(out.find("1 replacement(s), 1 new record(s)"), std::string::npos);
  registration(0, "A.PMD", 0);
  EXPECT_EQ(m.peek_str(s_calls.back().data_seen), "alpha");
}

TEST_F(ModLoader, FilesThatCannotBeStagedAreSkippedOneByOne) {
  file("m/assets/ABCDEFGHIJK.PMD", "15 characters");
  file("m/assets/ABCDEFGHIJKL.PMD", "16 characters");
  file("m/assets/EMPTY.PMD", "");
  file("m/new/ABCDEFGHIJKL.IMG", "16 characters");
  init();
  EXPECT_NE(out.find("[mod] replace ABCDEFGHIJK.PMD"), std::string::npos);
  EXPECT_NE(err.find("[mod] ABCDEFGHIJKL.PMD: longer than the registry's 16-byte name field\n"), std::string::npos);
  EXPECT_NE(err.find("[mod] ABCDEFGHIJKL.IMG: longer than the registry's 16-byte name field\n"), std::string::npos);
  EXPECT_NE(err.find("[mod] " + (dir / "m/assets/EMPTY.PMD") + " is empty\n"), std::string::npos) << err;
  EXPECT_NE(out.find("[mod] 1 replacement(s), 0 new record(s)"), std::string::npos);
}

TEST_F(ModLoader, ReplacementsAndNewRecordsStopAtTheirLimits) {
  for (int i = 0; i < 513; ++i) file("m/assets/R" + std::to_string(1000 + i), "r");
  for (int i = 0; i < 257; ++i) file("m/new/N" + std::to_string(1000 + i), "n");
  init();
  EXPECT_NE(err.find("[mod] too many replacements, skipping R1512\n"), std::string::npos) << err.substr(0, 200);
  EXPECT_NE(err.find("[mod] too many new records, skipping N1256\n"), std::string::npos);
  EXPECT_NE(out.find("[mod] 512 replacement(s), 256 new record(s)"), std::string::npos);
  EXPECT_NE(out.find("rid 4351  (m)"), std::string::npos);  // 0x1000 + 255
}

TEST_F(ModLoader, WithoutAModsFolderNothingChanges) {
  ScopedEnv env("KESTRIN_MODS", (dir / "absent").c_str());
  const RecompFn init_fn = g_func_ptr[func_index(kRegistryInit)];
  out = capture_stdout([&] { err = capture_stderr([&] { mod_init(m.ram); }); });
  EXPECT_EQ(out + err, "");
  EXPECT_EQ(g_func_ptr[func_index(kRegistryInit)], init_fn);
  EXPECT_EQ(mod_override(kOnRegistered, fake_registered), nullptr);
  EXPECT_EQ(recomp_lookup(kOnRegistered), fake_registered);
  registration(0, "A.PMD", 0);
  EXPECT_EQ(ticks(40), "");
  EXPECT_TRUE(s_events.empty());
  EXPECT_EQ(capture_stdout([] { mod_note_tex(0x0F800000); }), "") << "a texture in the mod range is no mod's";
}

TEST_F(ModLoader, NewRecordsAreAppendedWhenTheRegistryIsSetUp) {
  file("m/new/ABC.PMD", "model");
  file("m/new/X.BIN", "blob");
  init();
  EXPECT_NE(
      out.find("[mod] hooked CDI_RegistryInit and CDI_LoadIndex; new records claim the floor of the entry array\n"),
      std::string::npos);

  const GuestContext before = m.ctx;
  std::string log = capture_stdout([&] { m.call(kRegistryInit); });
  EXPECT_EQ(std::memcmp(&m.ctx, &before, sizeof before), 0);  // the callback ran on a saved context
  // ABC.PMD at the entry count (3), then X.BIN after it.
  EXPECT_EQ(m.peek_str(entry_at(3)), "ABC.PMD");
  EXPECT_EQ(m.peek<s16>(kLevel + 4), 5);
  EXPECT_EQ(m.peek<u16>(kIds + 2 * 4096), 3);
  EXPECT_EQ(m.peek<u16>(kIds + 2 * 4097), 4);
  ASSERT_EQ(s_calls.size(), 1u);  // X.BIN has no class: the callback never sees it
  EXPECT_EQ(s_calls[0].entry, entry_at(3));
  EXPECT_EQ(s_calls[0].cls, 0u);
  EXPECT_EQ(s_calls[0].a2, kLevel + 6);
  EXPECT_NE(log.find("[mod] APPEND ABC.PMD      slot 3, rid 4096, 0a000000, 9 bytes, class 0 (m)\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("[mod] PROOF: Res_GetByName(\"ABC.PMD\") = slot 77, published 0a000000 -- OURS\n"),
            std::string::npos);
  EXPECT_NE(log.find("[mod] PROOF: Res_GetByName(\"X.BIN\") = 0a0000c0 -- OURS (a record the disc never had)\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("INJECT"), std::string::npos);
  EXPECT_TRUE(s_events.empty());  // appends are no registrations

  // The next vblank finds both in place and prints the first watch line.
  EXPECT_EQ(tick(), "[mod] watch f1: registry holds 5 of 1024 entries, 2 mod record(s) at slot 3+\n");
  EXPECT_EQ(ticks(10), "");
}

TEST_F(ModLoader, ARegistryResetIsRepairedAtTheNextVblank) {
  file("m/new/ABC.PMD", "model");
  init();
  capture_stdout([&] { m.call(kRegistryInit); });
  tick();
  m.poke<s16>(kLevel + 4, 2);  // the game starts over with two entries
  std::string log = tick();
  EXPECT_NE(log.find("[mod] f2: ABC.PMD is gone (count 2) -- re-claiming after a registry reset\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("APPEND ABC.PMD      slot 2"), std::string::npos);
  EXPECT_EQ(m.peek<u16>(kIds + 2 * 4096), 2);

  m.poke_str(entry_at(2), "DISC.PMD");  // its entry reused for another name
  EXPECT_NE(tick().find("ABC.PMD is gone (count 3)"), std::string::npos);
  EXPECT_EQ(m.peek_str(entry_at(3)), "ABC.PMD");
}

TEST_F(ModLoader, AFullRegistryRefusesTheAppendAtEveryVblank) {
  file("m/new/ABC.PMD", "model");
  init();
  m.poke<u32>(kLevelPtr, kLevel);
  m.poke<s16>(kLevel + 4, 1024);
  std::string e = capture_stderr([&] { capture_stdout([&] { m.call(kLoadIndex); }); });
  EXPECT_EQ(e, "[mod] ABC.PMD: the registry holds 1024 of 1024 entries, no room to append\n");
  e = capture_stderr([&] { ticks(3); });
  EXPECT_EQ(e,
            "[mod] ABC.PMD: the registry holds 1024 of 1024 entries, no room to append\n"
            "[mod] ABC.PMD: the registry holds 1024 of 1024 entries, no room to append\n"
            "[mod] ABC.PMD: the registry holds 1024 of 1024 entries, no room to append\n");
  m.poke<s16>(kLevel + 4, 10);
  EXPECT_NE(tick().find("APPEND ABC.PMD      slot 10"), std::string::npos);
}

class ModLoaderUnhooked : public ModLoader {
 protected:
  ModLoaderUnhooked() : ModLoader(false) {}
};

TEST_F(ModLoaderUnhooked, NewRecordsFollowThirtyOneFramesAfterTheLastRegistration) {
  file("m/new/ABC.PMD", "model");
  init();
  EXPECT_EQ(out.find("hooked"), std::string::npos);
  fake_registry_init(&m.ctx, m.ram);
  registration(0, "DISC.PMD", 0);
  EXPECT_EQ(ticks(30), "");
  registration(1, "DISC2.PMD", 0);  // the clock starts again
  EXPECT_EQ(ticks(30), "");
  std::string log = tick();
  EXPECT_NE(log.find("APPEND ABC.PMD      slot 3, rid 4096"), std::string::npos) << log;
  EXPECT_EQ(s_calls.back().entry, entry_at(3));  // the callback was known from the registrations
  EXPECT_EQ(s_events.size(), 2u);
}

TEST_F(ModLoader, DiagnosticsOfTheWeaponTableAndTheTextureArePrintedOnce) {
  file("m/assets/WPN_PRM.PRM", "w");
  init();
  EXPECT_EQ(tick(), "");
  const u32 rows = ghp_calloc(m.ram, 0x2000);
  m.poke_bytes(rows + 0x1130, kModWeaponMarker, 8);
  m.poke<u32>(0x08A99A94, rows);
  EXPECT_EQ(tick(), "[mod] PROOF: engine cached WPN_PRM.PRM at " + std::string("0a000080") +
                        " -- INSIDE the mod heap, marker FOUND\n");
  EXPECT_EQ(tick(), "");
}

// The texture line tells a modder that a staged file reached the GPU: only a texture inside a
// mod's file counts, not anything else the mod heap's range holds (a script's block, or an
// address that was never one, such as 0x0F800000 built from a float's bits).
TEST_F(ModLoader, TheTextureLineNamesOnlyATextureOfAStagedFile) {
  file("m/assets/TEX.TXB", std::string(0x400, 't'));
  file("m/new/NEWTEX.TXB", std::string(0x200, 'n'));
  init();
  const auto staged = [&](const std::string& name) {
    const size_t at = out.find(name);
    EXPECT_NE(at, std::string::npos) << out;
    return static_cast<u32>(std::stoul(out.substr(out.find("-> guest ", at) + 9, 8), nullptr, 16));
  };
  const u32 replaced = staged("TEX.TXB"), added = staged("NEWTEX.TXB");
  const u32 script_block = ghp_calloc(m.ram, 0x100);
  for (const u32 outside : {0x0F800000u, script_block, replaced + 0x400, added + 0x200})
    EXPECT_EQ(capture_stdout([=] { mod_note_tex(outside); }), "") << std::hex << outside;
  char line[128];
  std::snprintf(line, sizeof line,
                "[mod] PROOF: the GE bound a texture at %08x -- the GPU is sampling texels out of the mod heap\n",
                added + 0x1F0);
  EXPECT_EQ(capture_stdout([=] { mod_note_tex(added + 0x1F0); }), line);
  EXPECT_EQ(capture_stdout([=] { mod_note_tex(replaced + 0x10); }), "") << "once a run";
}

}  // namespace
