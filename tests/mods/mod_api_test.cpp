#include "runtime/mods/mod_api.h"

#include <cstring>
#include <vector>

#include "runtime/mods/mod_heap.h"
#include "tests/mods/mod_fixture.h"

namespace {

using ModApi = ModApiTest;

TEST_F(ModApi, TableHoldsEverySlotInItsFixedOrder) {
  using Fn = void (*)();
  const Fn expected[] = {
      Fn(api_ram),    Fn(api_r8),           Fn(api_r16),         Fn(api_r32),         Fn(api_rs8),
      Fn(api_rs16),   Fn(api_rs32),         Fn(api_rf32),        Fn(api_w8),          Fn(api_w16),
      Fn(api_w32),    Fn(api_wf32),         Fn(api_rstr),        Fn(api_rbytes),      Fn(api_wbytes),
      Fn(api_memset), Fn(api_alloc),        Fn(api_calloc),      Fn(api_free),        Fn(api_block_size),
      Fn(api_cstr),   Fn(api_sym),          Fn(api_sym_addr),    Fn(api_name_at),     Fn(api_hook),
      Fn(api_unhook), Fn(api_unhook_owner), Fn(api_hookable),    Fn(api_invoke_init), Fn(api_invoke),
      Fn(api_call),   Fn(api_on),           Fn(api_off),         Fn(api_off_owner),   Fn(api_log),
      Fn(api_frame),  Fn(api_moddable),     Fn(api_module_base),
  };
  static_assert(sizeof(expected) / sizeof(expected[0]) == 38);
  EXPECT_EQ(api->version, 0x10000u);
  Fn slots[38];
  std::memcpy(slots, reinterpret_cast<const u8*>(api) + 8, sizeof(slots));
  for (int k = 0; k < 38; ++k) EXPECT_EQ(slots[k], expected[k]) << "slot " << k;
  EXPECT_EQ(api->module_base(), 0x08804000u);
  EXPECT_EQ(api->moddable(), 1);
}

TEST_F(ModApi, MemorySlotsUseTheVblankRamBaseOnceThereIsOne) {
  m.poke<u32>(0x08900000, 0x11223344);
  EXPECT_EQ(api->ram(), m.ram);
  EXPECT_EQ(api->r32(0x08900000), 0x11223344u);
  EXPECT_EQ(api->r32(0x48900000), 0x11223344u);  // upper address bits are masked off

  std::vector<u8> other(0x100, 0);
  other[0x10] = 0x5A;
  GuestContext ctx{};
  vlm_api_set_context(&ctx, other.data());
  EXPECT_EQ(api->ram(), other.data());
  EXPECT_EQ(api->r8(0x10), 0x5Au);
  vlm_api_set_context(&ctx, nullptr);  // null stands for g_ram
  EXPECT_EQ(api->ram(), g_ram);
}

TEST_F(ModApi, ReadsExtendAndWritesTruncateAsTheirWidthSays) {
  constexpr u32 a = 0x08900000;
  m.poke<u32>(a, 0x8000FFFF);
  EXPECT_EQ(api->r8(a), 255u);
  EXPECT_EQ(api->rs8(a), -1);
  EXPECT_EQ(api->r16(a), 0xFFFFu);
  EXPECT_EQ(api->rs16(a), -1);
  EXPECT_EQ(api->r16(a + 2), 0x8000u);
  EXPECT_EQ(api->rs16(a + 2), -32768);
  EXPECT_EQ(api->rs32(a), static_cast<s32>(0x8000FFFF));
  EXPECT_EQ(api->r32(a + 1), 0x008000FFu);  // no alignment needed

  api->w8(a, 0x1234);
  api->w16(a + 4, 0xABCDEF);
  api->wf32(a + 8, -1.5f);
  EXPECT_EQ(m.peek<u32>(a), 0x8000FF34u);
  EXPECT_EQ(m.peek<u32>(a + 4), 0x0000CDEFu);
  EXPECT_EQ(api->rf32(a + 8), -1.5f);
  EXPECT_EQ(m.peek<u32>(a + 8), 0xBFC00000u);
}

TEST_F(ModApi, RstrCopiesAtMostCapMinusOneAndWrapsAtTheTop) {
  m.poke_str(0x08900000, "abcd");
  struct Case {
    s32 cap;
    s32 result;
    const char* text;
  } cases[] = {{0, 0, "########"}, {-3, 0, "########"}, {1, 0, ""}, {4, 3, "abc"}, {5, 4, "abcd"}, {8, 4, "abcd"}};
  for (const Case& c : cases) {
    char dst[9] = "########";
    EXPECT_EQ(api->rstr(0x08900000, dst, c.cap), c.result) << c.cap;
    EXPECT_STREQ(dst, c.text) << c.cap;
  }
  // A string running off the top of the block continues at its bottom.
  m.poke<u8>(0x1FFFFFFE, 'x');
  m.poke<u8>(0x1FFFFFFF, 'y');
  m.poke<u8>(0, 'z');
  char dst[8];
  EXPECT_EQ(api->rstr(0x1FFFFFFE, dst, 8), 3);
  EXPECT_STREQ(dst, "xyz");
}

TEST_F(ModApi, BulkCopiesStopAtTheEndOfGuestRam) {
  // Everything past 0x20000000 is host memory: the tail guard of the block must stay zero.
  u8 src[64];
  std::memset(src, 0xEE, sizeof(src));
  api->wbytes(0xFFFFFFF0, src, sizeof(src));  // masks to 0x1FFFFFF0
  api->memset(0x1FFFFFF8, 0x1C7, 0x10000);
  for (u32 i = 0; i < kGuestRamTailGuard; ++i) ASSERT_EQ(g_ram[kGuestRamSize + i], 0) << i;
  EXPECT_EQ(m.peek<u8>(0x1FFFFFF0), 0xEE);
  EXPECT_EQ(m.peek<u8>(0x1FFFFFF8), 0xC7);  // low 8 bits of the fill value
  EXPECT_EQ(m.peek<u8>(0x1FFFFFFF), 0xC7);

  u8 dst[64];
  std::memset(dst, 0x55, sizeof(dst));
  api->rbytes(0x1FFFFFF0, dst, sizeof(dst));
  EXPECT_EQ(dst[0], 0xEE);
  EXPECT_EQ(dst[15], 0xC7);
  EXPECT_EQ(dst[16], 0x55);  // past the end: left as it was
  EXPECT_EQ(dst[63], 0x55);

  api->wbytes(0x08900000, "hello", 6);
  char back[6];
  api->rbytes(0x08900000, back, 6);
  EXPECT_STREQ(back, "hello");
}

TEST_F(ModApi, HeapSlotsAllocateInTheModHeap) {
  u32 e = api->cstr("");
  EXPECT_EQ(e, kGhpRegionStart);
  EXPECT_EQ(api->block_size(e), 64u);
  EXPECT_EQ(m.peek<u8>(e), 0);
  u32 s = api->cstr("mod text");
  EXPECT_EQ(m.peek_str(s), "mod text");

  u32 c = api->alloc(32);
  m.poke<u32>(c, 0xFFFFFFFF);
  api->free(c);
  EXPECT_EQ(api->block_size(c), 0u);
  EXPECT_EQ(api->calloc(32), c);
  EXPECT_EQ(m.peek<u32>(c), 0u);

  ghp_alloc(kGhpRegionSize - 3 * 64);  // the rest of the region
  std::string err = capture_stderr([&] { EXPECT_EQ(api->cstr("x"), 0u); });
  EXPECT_NE(err.find("mod heap exhausted"), std::string::npos);
}

TEST_F(ModApi, TickCountsFramesAndRegisterNamesRoundTrip) {
  EXPECT_EQ(api->frame(), 0u);
  GuestContext ctx{};
  vlm_api_tick(&ctx, m.ram);
  vlm_api_tick(&ctx, m.ram);
  EXPECT_EQ(api->frame(), 2u);
  EXPECT_EQ(vlm_api_cpu(), &ctx);

  for (u32 n = 0; n < 32; ++n) EXPECT_EQ(vlm_gpr_index(vlm_gpr_name(n)), static_cast<int>(n));
  EXPECT_EQ(vlm_gpr_name(32), nullptr);
  EXPECT_STREQ(vlm_gpr_name(29), "sp");
  EXPECT_EQ(vlm_gpr_index("s8"), 30);
  EXPECT_EQ(vlm_gpr_index("fp"), 30);
  EXPECT_EQ(vlm_gpr_index("S0"), -1);
  EXPECT_EQ(vlm_gpr_index(nullptr), -1);
}

TEST_F(ModApi, LogPrintsOneLineWithoutATag) {
  std::string out = capture_stdout([&] { api->log("%s has %d sites", "mod", 3); });
  EXPECT_EQ(out, "mod has 3 sites\n");
}

}  // namespace
