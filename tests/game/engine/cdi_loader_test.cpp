// Loading the archive from a disc image under the runtime's OS: set-up, the index and regions
// read on the loader thread while the requester waits, plain and packed records, files by
// path, patching from a list, retries on an unreadable disc, the throttle, and the limits of
// the heap, the work window, the list buffer and a damaged stream.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/engine/objects/effect_library.h"
#include "game/flow/game_boot.h"
#include "game/libc/inflate.h"
#include "runtime/core/guest_memory.h"
#include "tests/game/engine/resources_fixture.h"
#include "tools/fixtures/cdi_writer.h"
#include "tools/fixtures/iso_writer.h"

namespace {

constexpr u32 kArchiveSector = 300;
constexpr u32 kHeapBytes = 0x100000;
constexpr u32 kBlockBytes = kCdiBuffersBytes + kHeapBytes;
constexpr u32 kReadable = 0x32;  // present, ready, readable

std::vector<u8> pattern(size_t n, u32 seed) {
  std::vector<u8> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<u8>((i * 2654435761u + seed) >> 13);
  return v;
}
// Bytes that pack well, so that a packed resource is much smaller than itself.
std::vector<u8> text(size_t n, char seed) {
  std::vector<u8> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<u8>(seed + (i / 7) % 13);
  return v;
}
std::vector<u8> cat(std::vector<u8> a, const std::vector<u8>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// A patch list: (resource name, path) entries, each path's end followed by zeros.
std::vector<u8> patch_list(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<u8> v;
  for (const auto& [name, path] : entries) {
    std::vector<u8> e(16, 0);
    std::copy(name.begin(), name.end(), e.begin());
    e.insert(e.end(), path.begin(), path.end());
    e.resize(e.size() + 3, 0);
    v = cat(v, e);
  }
  return v;
}

class Loader : public Resources {
 protected:
  TempDir dir;
  std::vector<u8> param = pattern(100, 5);
  std::vector<u8> sky = text(70000, 'a');   // packed; longer than one inflate window
  std::vector<u8> sky2 = text(70000, 'A');  // its replacement, of its size
  std::vector<u8> plain_file = pattern(0x25000, 9);
  std::vector<FixtureCdiRegion> regions;
  std::vector<u8> archive;

  void SetUp() override {
    plant_loader_strings();
    regions = {
        {"MISSION01", fixture_cdi_records({fixture_cdi_plain("PARAM", 7, param), fixture_cdi_packed("SKY_T", 9, sky),
                                           fixture_cdi_plain("param", 8, pattern(30, 1)),  // a duplicate name
                                           fixture_cdi_plain("ZERO", 10, {})})},
        {"EMPTY", fixture_cdi_records({fixture_cdi_plain("NEVER", 20, param)}), 0, 0, true},
        {"ENDONLY", fixture_cdi_records({})},
        // Its second record names an id outside the map.
        {"INSIDE",
         fixture_cdi_records({fixture_cdi_plain("INSIDE", 11, param), fixture_cdi_plain("OUTSIDE", -3, param)}), 0,
         100},
        // No "STED": the walk ends with the region.
        {"NOEND",
         fixture_cdi_records({fixture_cdi_plain("NOEND1", 12, param), fixture_cdi_plain("NOEND2", 13, param)}, false)},
        // A record whose length runs past the region.
        {"OVERRUN", cat(fixture_cdi_plain("KEPT", 14, param), fixture_cdi_plain("LONG", 15, pattern(40, 2)))},
        // A damaged stream, then a plain record.
        {"DAMAGED", fixture_cdi_records({fixture_cdi_plain("BROKEN", 16, damaged(fixture_cdi_def(sky))),
                                         fixture_cdi_plain("AFTER", 17, param)})},
        {"PATCHLIST",
         patch_list({{"OTHER", "PSP_GAME/USRDIR/PATCH/NONE.BIN"},
                     {"SKY_T", "disc0:/PSP_GAME/USRDIR/PATCH/SKY.BIN"},
                     {"PARAM", "disc0:/PSP_GAME/USRDIR/PATCH/SMALL.BIN"}}),
         3},
        {"HUGELIST", std::vector<u8>(kCdiListBufferBytes + 16, 'x'), 1},
    };
    // The overrunning record claims more bytes than the region holds.
    std::vector<u8>& over = regions[5].payload;
    const u32 at = static_cast<u32>(fixture_cdi_plain("KEPT", 14, param).size());
    over[at + 16] = 0xFF;
    over[at + 17] = 0x7F;
    archive = fixture_cdi_archive(regions, 4096);
    ASSERT_TRUE(
        fixture_write_iso(dir / "disc.iso", {{"PSP_GAME/USRDIR/REGFILE.CDI", archive, 0, kArchiveSector},
                                             {"PSP_GAME/USRDIR/DATA/PLAIN.BIN", plain_file},
                                             {"PSP_GAME/USRDIR/DATA/PACKED.BIN", fixture_cdi_def(sky)},
                                             {"PSP_GAME/USRDIR/PATCH/SKY.BIN", fixture_cdi_def(sky2)},
                                             {"PSP_GAME/USRDIR/PATCH/SMALL.BIN", fixture_cdi_def(pattern(50, 3))}}));
    m.use_os(dir / "disc.iso");
    m.fake(VLM_Shutdown_WakeBootThread);
  }

  static std::vector<u8> damaged(std::vector<u8> def) {
    for (size_t i = 24; i < def.size(); ++i) def[i] ^= 0x5A;
    return def;
  }

  // Runs body as the game's main thread (priority 0x20) until every thread is done.
  void on_thread(std::function<void(Game)> body) {
    const u32 fn = m.function<void(u32, u32)>("main", [body](Game g, u32, u32) { body(g); });
    m.start_thread("main", fn, 0x20);
    m.run_threads();
  }
  void init(Game g, u32 size = kBlockBytes) {
    CDI_RegistryInit(g, reg(), kResBlock, size);
    CDI_LoadIndex(g, reg());
  }
  void load(Game g, const std::string& region) { CDI_RequestLoad(g, reg(), str(region), 1); }

  std::vector<u8> guest(u32 addr, size_t n) {
    std::vector<u8> v(n);
    guest_read(m.ram, addr, v.data(), n);
    return v;
  }
  std::vector<u8> archive_bytes(u32 offset, size_t n) {
    return std::vector<u8>(archive.begin() + offset, archive.begin() + offset + n);
  }
  u32 file_size(const std::vector<u8>& v) { return static_cast<u32>(v.size()); }
};

TEST_F(Loader, SetUpAndTheIndexReadOnTheLoaderThread) {
  // One byte past the given block, which starts off the 64-byte grid.
  const u32 base = kResBlock + 8;
  m.poke<u8>(base + kBlockBytes, 0xAA);
  u32 heap_end = 0;
  on_thread([&](Game g) {
    heap_end = CDI_RegistryInit(g, reg(), base, kBlockBytes);
    CDI_SetRegisterCallback(g, reg(), CdiRegisterCallback(0x1234));
    CDI_LoadIndex(g, reg());
    EXPECT_EQ(CDI_LoaderBusy(g, 0), 0u);
  });
  EXPECT_EQ(heap_end, base + kBlockBytes);
  EXPECT_EQ(m.peek<u8>(base + kBlockBytes), 0xAA);
  EXPECT_EQ(g_CDI_RegionIndex->addr(), kResBlock + 64);
  EXPECT_EQ(*g_CDI_ListBuffer, kResBlock + 64 + kCdiIndexBytes);
  EXPECT_EQ(g_CDI_IdTable->addr(), kResBlock + 64 + kCdiIndexBytes + kCdiListBufferBytes);
  EXPECT_EQ(reg()->heap_base, kResBlock + 64 + kCdiBuffersBytes);
  EXPECT_EQ(reg()->level, 1);
  EXPECT_EQ(header()->count, 32);
  EXPECT_EQ(header()->slots[1], 32);
  EXPECT_EQ(reg()->levels[1].top, reg()->heap_base);
  EXPECT_EQ(reg()->chunk_size, 0x10000u);
  EXPECT_EQ(reg()->inflate_window, 0x10000u);
  EXPECT_EQ(reg()->throttle, 0u);
  EXPECT_GE(*g_CDI_Sema, 0);

  // The main thread waited for vblanks while the loader read the index.
  EXPECT_EQ(reg()->archive_start, kArchiveSector * 2048);
  EXPECT_EQ(guest(g_CDI_RegionIndex->addr(), kCdiIndexBytes), archive_bytes(0, kCdiIndexBytes));
  EXPECT_FALSE(reg()->callback);
  EXPECT_GT(*g_CDI_LoaderThreadId, 0);
  EXPECT_EQ(m.peek_str(g_CDI_RequestName.addr), "CDI_INDEX");
  EXPECT_GE(std::count(m.trace.begin(), m.trace.end(), "VLM_Shutdown_WakeBootThread"), 1);
  EXPECT_EQ(CDI_GetDataOffset(m.game(), reg()), kArchiveSector * 2048 + static_cast<u32>(archive.size() - 4096));
}

TEST_F(Loader, ARegionIsRegisteredAndScannedBeforeTheBusyFlagDrops) {
  u32 busy_at_return = 0, count_at_return = 0, busy_at_scan = 0, count_at_scan = 0;
  auto& scans = m.fake(Res_ScanLoadedEntries, [&](Game g, Ptr<const char>, s32, s32) {
    busy_at_scan = *g_CDI_LoaderBusyFlag;
    count_at_scan = static_cast<u32>(CDI_GetEntryCount(g, reg()));
  });
  // The game's registration callback, installed after the index as the engine does.
  plant_fragments();
  std::vector<std::pair<std::string, s8>> registered;
  auto& callback = m.fake(CDI_OnResourceRegistered, [&](Game, CdiEntryP e, s8 kind, Ptr<s16> slots) -> s32 {
    registered.emplace_back(m.peek_str(e.addr(), 16), kind);
    EXPECT_EQ(slots.addr(), header().addr() + 6);
    return 0;
  });
  on_thread([&](Game g) {
    init(g);
    CDI_SetRegisterCallback(g, reg(), CDI_OnResourceRegistered);
    CDI_RequestLoad(g, reg(), str("mission01"), 0);
    busy_at_return = CDI_LoaderBusy(g, 0);
    count_at_return = static_cast<u32>(CDI_GetEntryCount(g, reg()));
    while (CDI_LoaderBusy(g, 1) == 1) VLM_WaitVBlankIfNotInVBlank(g);
  });
  EXPECT_EQ(busy_at_return, 1u);
  EXPECT_EQ(count_at_return, 32u);  // the loader still waits for the disc
  ASSERT_EQ(scans.count(), 1u);
  EXPECT_EQ(m.peek_str(std::get<0>(scans[0]).addr()), "mission01");
  EXPECT_EQ(std::get<1>(scans[0]), 32);
  EXPECT_EQ(std::get<2>(scans[0]), 35);
  EXPECT_EQ(busy_at_scan, 1u);
  EXPECT_EQ(count_at_scan, 35u);
  EXPECT_EQ(reg()->throttle, 0u);

  // A plain record: L bytes from +20, so the four bytes after its payload come along.
  const u32 rec = regions[0].offset;
  const CdiEntryP p = CDI_FindByName(m.game(), reg(), str("PARAM"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->size, 104u);
  EXPECT_EQ(guest(p->data, 104), archive_bytes(rec + 20, 104));
  EXPECT_EQ(p->data, reg()->heap_base);
  // A packed one: inflated to the top, registered with its unpacked size.
  const CdiEntryP s = CDI_FindByName(m.game(), reg(), str("sky_t"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->size, file_size(sky));
  EXPECT_EQ(guest(s->data, sky.size()), sky);
  EXPECT_EQ(s->data, reg()->heap_base + 128);
  EXPECT_EQ(Res_GetById(m.game(), 7), p->data);
  EXPECT_EQ(Res_GetById(m.game(), 9), s->data);
  // The duplicate is skipped and its id left unmapped; an empty record is registered.
  EXPECT_EQ(Res_GetById(m.game(), 8), 0u);
  EXPECT_EQ(CDI_FindByName(m.game(), reg(), str("ZERO"))->size, 4u);
  EXPECT_EQ(reg()->callback.addr(), 0x088046bcu);
  EXPECT_EQ(callback.count(), 3u);
  EXPECT_EQ(registered, (std::vector<std::pair<std::string, s8>>{{"PARAM", -1}, {"SKY_T", 1}, {"ZERO", -1}}));
}

TEST_F(Loader, RegionsThatLoadNothingOrPartOfThemselves) {
  struct Case {
    const char* region;
    std::vector<const char*> names;  // registered, in order
  } cases[] = {
      {"EMPTY", {}},                      // length 0
      {"ENDONLY", {}},                    // "STED" first
      {"NOWHERE", {}},                    // not in the index
      {"INSIDE", {"INSIDE", "OUTSIDE"}},  // an offset inside its sector reads from the sector's start
      {"NOEND", {"NOEND1", "NOEND2"}},    // the region's end ends the walk
      {"OVERRUN", {"KEPT"}},              // a record past the region ends it
      {"DAMAGED", {"BROKEN", "AFTER"}},   // a damaged stream ends its inflation, not the load
  };
  std::vector<s32> counts;
  on_thread([&](Game g) {
    init(g);
    for (const Case& c : cases) {
      CDI_SaveLevel(g, reg(), 2);
      load(g, c.region);
      counts.push_back(CDI_GetEntryCount(g, reg()));
      for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(name_of(32 + static_cast<s32>(i)), c.names[i]) << c.region;
      CDI_RestoreLevel(g, reg(), 2);
    }
  });
  // The id outside the map was not written before it.
  EXPECT_EQ(m.peek<s16>(g_CDI_IdTable->addr() - 6), 0);
  ASSERT_EQ(counts.size(), std::size(cases));
  for (size_t i = 0; i < counts.size(); ++i)
    EXPECT_EQ(counts[i], 32 + static_cast<s32>(cases[i].names.size())) << cases[i].region;
  EXPECT_EQ(*g_CDI_LoaderBusyFlag, 0u);
}

TEST_F(Loader, FilesByPath) {
  const Game g = m.game();
  CDI_RegistryInit(g, reg(), kResBlock, kBlockBytes);
  const u32 top = reg()->heap_base;
  struct Case {
    const char* path;
    u32 offset, count;
    s32 unpack;
    u32 result;
    std::vector<u8> bytes;
  } cases[] = {
      {"PSP_GAME/USRDIR/DATA/PLAIN.BIN", 0, 0, 0, file_size(plain_file), plain_file},
      {"psp_game\\usrdir\\data\\Plain.bin", 5000, 100, 0, 100,
       std::vector<u8>(plain_file.begin() + 5000, plain_file.begin() + 5100)},
      {"PSP_GAME/USRDIR/DATA/PACKED.BIN", 0, 0, 1, file_size(sky), sky},
      {"PSP_GAME/USRDIR/DATA/PACKED.BIN", 0, 0, 0, file_size(fixture_cdi_def(sky)), fixture_cdi_def(sky)},
      {"PSP_GAME/USRDIR/DATA/MISSING.BIN", 0, 0, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CDI_ReadFile(g, reg(), str(c.path), top, c.offset, c.count, c.unpack), c.result);
    EXPECT_EQ(guest(top, c.bytes.size()), c.bytes);
    EXPECT_EQ(m.peek_str(CDI_GetPathBuffer(g).addr()), c.path);
  }
  // Registration by path reads the whole file, unpacked.
  EXPECT_EQ(CDI_RegisterResource_entry24(g, reg(), str("PSP_GAME/USRDIR/DATA/PACKED.BIN"), str("FILE"), 0, 1), 32);
  EXPECT_EQ(entry(32)->size, file_size(sky));
  EXPECT_EQ(guest(entry(32)->data, sky.size()), sky);
  // A file longer than the heap's room is not read into it.
  header()->top = reg()->heap_base + kHeapBytes - 0x1000;
  m.poke<u32>(header()->top, 0x11223344);
  EXPECT_EQ(CDI_ReadFile(g, reg(), str("PSP_GAME/USRDIR/DATA/PLAIN.BIN"), header()->top, 0, 0, 0), 0u);
  EXPECT_EQ(m.peek<u32>(header()->top), 0x11223344u);
}

TEST_F(Loader, TheThrottlePausesBetweenChunksAndInflateSteps) {
  const Game g = m.game();
  CDI_RegistryInit(g, reg(), kResBlock, kBlockBytes);
  auto& delays = m.fake(os::sceKernelDelayThread, [](Game, u32) -> s32 { return 0; });
  const u32 top = reg()->heap_base;
  CDI_ReadFile(g, reg(), str("PSP_GAME/USRDIR/DATA/PLAIN.BIN"), top, 0, 0, 0);
  EXPECT_EQ(delays.count(), 0u);
  CDI_SetThrottle(g, reg(), 1);
  CDI_ReadFile(g, reg(), str("PSP_GAME/USRDIR/DATA/PLAIN.BIN"), top, 0, 0, 0);
  ASSERT_EQ(delays.count(), 2u);  // three chunks
  EXPECT_EQ(std::get<0>(delays[0]), 8333u);
  CDI_ReadFile(g, reg(), str("PSP_GAME/USRDIR/DATA/PACKED.BIN"), top, 0, 0, 1);
  EXPECT_GE(delays.count(), 3u);  // and after each inflate step
  for (size_t i = 0; i < delays.count(); ++i) EXPECT_EQ(std::get<0>(delays[i]), 8333u);
  EXPECT_EQ(guest(top, sky.size()), sky);
}

TEST_F(Loader, AnUnreadableDiscIsRetriedOnceASecond) {
  // The archive's stat fails at set-up and at the first read, the drive is unreadable twice
  // and the first asynchronous read fails.
  const HleHandler stat = m.real_handler(os::sceIoGetstat);
  const HleHandler read = m.real_handler(os::sceIoReadAsync);
  int stat_failures = 2, unreadable = 2, read_failures = 1;
  m.fake(os::sceIoGetstat, [&](Game g, Ptr<const char>, u32) -> s32 {
    if (stat_failures-- > 0) return -1;
    stat(g.ctx, m.ram);
    return static_cast<s32>(g.ctx->r[R_V0]);
  });
  auto& drive = m.fake(os::sceUmdGetDriveStat, [&](Game) -> s32 { return unreadable-- > 0 ? 0 : kReadable; });
  auto& reads = m.fake(os::sceIoReadAsync, [&](Game g, s32, u32, u32) -> s32 {
    if (read_failures-- > 0) return -1;
    read(g.ctx, m.ram);
    return static_cast<s32>(g.ctx->r[R_V0]);
  });
  u64 elapsed = 0;
  on_thread([&](Game g) {
    CDI_RegistryInit(g, reg(), kResBlock, kBlockBytes);
    EXPECT_EQ(reg()->archive_start, 0u);
    const u64 t0 = m.now_us();
    const u32 n = CDI_ReadArchive(g, reg(), reg()->heap_base, regions[0].offset, 300, 0);
    elapsed = m.now_us() - t0;
    EXPECT_EQ(n, 300u);
  });
  EXPECT_EQ(reg()->archive_start, kArchiveSector * 2048);
  EXPECT_EQ(guest(reg()->heap_base, 300), archive_bytes(regions[0].offset, 300));
  EXPECT_EQ(reads.count(), 2u);
  EXPECT_GE(drive.count(), 4u);
  // One second for the stat, two for the drive, one for the failed read.
  EXPECT_GE(elapsed, 4000000u);
  EXPECT_LT(elapsed, 4500000u);
  EXPECT_EQ(CDI_ReadArchive(m.game(), reg(), reg()->heap_base, 0, 0, 0), 0u);
}

TEST_F(Loader, PatchingAResourceFromAList) {
  // The list's paths carry their device: the prefix stays empty here.
  m.poke_str(k_CDI_PathPrefix.addr(), "");
  m.poke_str(k_CDI_ArchivePath.addr(), "disc0:/PSP_GAME/USRDIR/REGFILE.CDI");
  on_thread([&](Game g) {
    init(g);
    load(g, "MISSION01");
  });
  const Game g = m.game();
  const CdiLevelHeader before = *header();
  const CdiEntryP s = CDI_FindByName(g, reg(), str("SKY_T"));
  const CdiEntryP p = CDI_FindByName(g, reg(), str("PARAM"));
  const std::vector<u8> param_bytes = guest(p->data, p->size);

  EXPECT_EQ(CDI_LoadRegionSync(g, reg(), str("PATCHLIST"), str("SKY_T")), before.count - 1);
  EXPECT_EQ(guest(s->data, sky2.size()), sky2);
  // A replacement of another size changes nothing.
  EXPECT_EQ(CDI_LoadRegionSync(g, reg(), str("PATCHLIST"), str("PARAM")), -1);
  EXPECT_EQ(guest(p->data, p->size), param_bytes);
  // No list, no entry, no names, a list longer than its buffer, no match in the list.
  EXPECT_EQ(CDI_LoadRegionSync(g, reg(), str("NOLIST"), str("SKY_T")), -1);
  EXPECT_EQ(CDI_LoadRegionSync(g, reg(), str("PATCHLIST"), str("NOSUCH")), -1);
  EXPECT_EQ(CDI_LoadRegionSync(g, reg(), Ptr<const char>{}, str("SKY_T")), -1);
  EXPECT_EQ(CDI_LoadRegionSync(g, reg(), str("PATCHLIST"), Ptr<const char>{}), -1);
  EXPECT_EQ(CDI_LoadRegionSync(g, reg(), str("HUGELIST"), str("SKY_T")), -1);
  CDI_AllocEntry(g, reg(), str("UNLISTED"), 8);
  const CdiLevelHeader grown = *header();
  EXPECT_EQ(CDI_LoadRegionSync(g, reg(), str("PATCHLIST"), str("UNLISTED")), -1);
  // The header comes back whatever the outcome.
  EXPECT_EQ(header()->top, grown.top);
  EXPECT_EQ(header()->count, grown.count);
  EXPECT_EQ(grown.count, before.count + 1);
}

TEST_F(Loader, NothingIsWrittenPastTheHeap) {
  // A heap that holds the raw region but not the packed resource's bytes.
  const u32 heap = 0x4000;
  const u32 end = kResBlock + kCdiBuffersBytes + heap;
  m.poke<u32>(end, 0xA5A5A5A5);
  on_thread([&](Game g) {
    init(g, kCdiBuffersBytes + heap);
    load(g, "MISSION01");
  });
  EXPECT_EQ(m.peek<u32>(end), 0xA5A5A5A5u);
  EXPECT_NE(Res_GetByName(m.game(), str("PARAM")), 0u);
  EXPECT_EQ(Res_GetByName(m.game(), str("SKY_T")), 0u);  // refused: it does not fit
  EXPECT_NE(Res_GetByName(m.game(), str("ZERO")), 0u);

  // A region the heap cannot hold at all loads nothing.
  const s32 count = header()->count;
  on_thread([&](Game g) {
    header()->top = end - 64;
    load(g, "NOEND");
  });
  EXPECT_EQ(header()->count, count);
  EXPECT_EQ(m.peek<u32>(end), 0xA5A5A5A5u);
}

TEST_F(Loader, AFailedLoaderThreadDropsTheBusyFlag) {
  // The test's own thread is made; the loader is not.
  const HleHandler create = m.real_handler(os::sceKernelCreateThread);
  int made = 0;
  m.fake(os::sceKernelCreateThread, [&](Game g, Ptr<const char>, u32, s32, s32, u32, u32) -> s32 {
    if (made++ > 0) return -1;
    create(g.ctx, m.ram);
    return static_cast<s32>(g.ctx->r[R_V0]);
  });
  on_thread([&](Game g) {
    CDI_RegistryInit(g, reg(), kResBlock, kBlockBytes);
    CDI_RequestLoad(g, reg(), str("MISSION01"), 1);
    EXPECT_EQ(CDI_LoaderBusy(g, 0), 0u);
    EXPECT_EQ(*g_CDI_LoaderThreadId, -1);
  });
}

TEST_F(Loader, TheWorkWindowAndTheInflatersBlocks) {
  const Game g = m.game();
  CDI_RegistryInit(g, reg(), kResBlock, kBlockBytes);
  GuestFrame f(g);
  const Ptr<u32> window = f.alloc<u32>(2);
  auto& power = m.fake(os::sceKernelPowerLock);
  CDI_LockVolatileMem(g, window, window + 1);
  EXPECT_EQ(power.count(), 1u);
  EXPECT_EQ(window[0], kVolatileBase);
  CDI_SetWorkWindow(g, reg(), window[0], window[1]);
  EXPECT_EQ(reg()->window_start, kVolatileBase);
  EXPECT_EQ(reg()->window_length, 0x3F0000u);
  EXPECT_EQ(*g_CDI_InflateWork, kVolatileBase + 0x3F0000);
  auto& unlocks = m.fake(os::sceKernelPowerUnlock);
  CDI_UnlockVolatileMem(g);
  EXPECT_EQ(unlocks.count(), 1u);

  // Two 32 KB blocks, then none.
  const Ptr<u32> blocks = f.alloc<u32>();
  *blocks = 0;
  EXPECT_EQ(CDI_ZAlloc(g, blocks.addr(), 1, 0x2000), kVolatileBase + 0x3F0000);
  EXPECT_EQ(CDI_ZAlloc(g, blocks.addr(), 1, 0x8000), kVolatileBase + 0x3F8000);
  EXPECT_EQ(CDI_ZAlloc(g, blocks.addr(), 1, 0x8000), 0u);
  CDI_ZFree(g, blocks.addr(), 0);
  EXPECT_EQ(*blocks, 1u);

  // A block inside the window unpacks to the heap's top: packed ones inflated, others copied.
  const u32 top = header()->top;
  const std::vector<u8> def = fixture_cdi_def(sky);
  m.poke_bytes(kVolatileBase + 16, def.data(), def.size());
  EXPECT_EQ(CDI_UnpackBlock(g, reg(), kVolatileBase + 16, file_size(def)), file_size(sky));
  EXPECT_EQ(guest(top, sky.size()), sky);
  m.poke_bytes(kVolatileBase + 16, param.data(), param.size());
  EXPECT_EQ(CDI_UnpackBlock(g, reg(), kVolatileBase + 16, file_size(param)), file_size(param));
  EXPECT_EQ(guest(top, param.size()), param);
  // Outside the window a plain block stays as it is.
  EXPECT_EQ(CDI_UnpackBlock(g, reg(), top, 100), 100u);
  EXPECT_EQ(guest(top, param.size()), param);
}

TEST_F(Loader, PathsTheListWalkAndTheThreadsServices) {
  const Game g = m.game();
  const Ptr<char> path = str("Dir\\Sub/FILE.bin");
  CDI_PathToLower(g, reg(), path);
  EXPECT_EQ(m.peek_str(path.addr()), "dir/sub/file.bin");
  CDI_PathToUpper(g, reg(), path);
  EXPECT_EQ(m.peek_str(path.addr()), "DIR/SUB/FILE.BIN");

  // Cursors: the buffer's start, then the first non-zero byte after each path.
  const std::vector<u8> list = patch_list({{"A", "one"}, {"B", "two"}});
  const u32 buf = kResBlock;
  m.poke_bytes(buf, list.data(), list.size());
  GuestFrame f(g);
  const Ptr<u32> cur = f.alloc<u32>(2);
  cur[0] = 0;
  cur[1] = 0;
  CDI_NextListEntry(g, 0, cur, cur + 1, buf);
  EXPECT_EQ(cur[0], buf);
  EXPECT_EQ(cur[1], buf + 16);
  CDI_NextListEntry(g, 0, cur, cur + 1, buf);
  EXPECT_EQ(cur[0], buf + 22);
  EXPECT_EQ(m.peek_str(cur[1]), "two");

  auto& priority = m.fake(os::sceKernelChangeThreadPriority);
  *g_CDI_LoaderThreadId = 77;
  CDI_SetLoaderPriority(g, 40);
  ASSERT_EQ(priority.count(), 1u);
  EXPECT_EQ(priority[0], std::make_tuple(77, 40));

  auto& vblank = m.fake(os::sceDisplayIsVblank, [](Game) -> s32 { return 1; });
  auto& wait = m.fake(os::sceDisplayWaitVblankStart);
  VLM_WaitVBlankIfNotInVBlank(g);
  EXPECT_EQ(vblank.count(), 1u);
  EXPECT_EQ(wait.count(), 0u);  // inside a vblank: no wait

  // Shutdown deletes the semaphore once.
  CDI_RegistryInit(g, reg(), kResBlock, kBlockBytes);
  auto& cancel = m.fake(os::sceUmdCancelWaitDriveStat);
  auto& deleted = m.fake(os::sceKernelDeleteSema);
  const s32 sema = *g_CDI_Sema;
  CDI_Shutdown(g);
  CDI_Shutdown(g);
  EXPECT_EQ(cancel.count(), 1u);
  ASSERT_EQ(deleted.count(), 1u);
  EXPECT_EQ(std::get<0>(deleted[0]), sema);
  EXPECT_EQ(*g_CDI_Sema, -1);
}

}  // namespace
