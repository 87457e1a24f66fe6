/*
 * Feeds command words to the state code and checks what they leave behind in g_ge, in guest memory
 * and in the backend calls they cause. Recorder stands in for the backend and logs those calls in
 * static storage shared by the tests, so a test resets it before reading the logs. Palette loads
 * and block transfers follow the same pattern: address and size commands only store state, and a
 * final command starts the copy. The remaining cases cover default values, copies that reach the
 * end of guest memory, and the frame window of the rain flag.
 */
#include <string>
#include <vector>

#include "tests/ge/ge_fixture.h"

namespace {

using GeState_ = GeTest;

// A backend that records what the state code tells it.
struct Recorder {
  // These are static because the table holds captureless lambdas, which can reach no instance.
  static inline std::vector<std::string> flushes;
  static inline std::vector<std::pair<u32, u32>> dirty;
  static inline std::vector<u32> transfers;
  // What transfer_block returns: nonzero tells the state code that the backend did the copy, so it
  // must not copy, flush or report a write itself.
  static inline int take_transfer = 0;
  // Clears the logs only; a backend already installed stays in use.
  static void reset() {
    flushes.clear();
    dirty.clear();
    transfers.clear();
    take_transfer = 0;
  }
  static constexpr GeBackend table = {
      .transfer_block =
          [](u32 arg) {
            transfers.push_back(arg);
            return take_transfer;
          },
      .note_write = [](u32 addr, u32 bytes) { dirty.emplace_back(addr, bytes); },
      .flush_work = [](const char* reason) { flushes.emplace_back(reason); },
  };
};

TEST_F(GeState_, DefaultsBeforeAnyCommand) {
  EXPECT_EQ(g_ge.scissor_x1, 0u);
  EXPECT_EQ(g_ge.scissor_y1, 0u);
  EXPECT_EQ(g_ge.scissor_x2, 479u);
  EXPECT_EQ(g_ge.scissor_y2, 271u);
  EXPECT_EQ(g_ge.min_z, 0u);
  EXPECT_EQ(g_ge.max_z, 0xFFFFu);
  EXPECT_EQ(g_ge.tex_scale_u, 1.0f);
  EXPECT_EQ(g_ge.tex_scale_v, 1.0f);
  EXPECT_EQ(g_ge.shade_model, 1u);
  EXPECT_EQ(g_ge.ambient_alpha, 255u);
  // The stride falls back in steps: z_width if set, else fb_width, else 512.
  EXPECT_EQ(ge_zbuf_stride(), 512u);
  g_ge.fb_width = 480;
  EXPECT_EQ(ge_zbuf_stride(), 480u);
  g_ge.z_width = 256;
  EXPECT_EQ(ge_zbuf_stride(), 256u);
  // Only the offset within 2 MB survives: 0x09388000 & 0x1FFFFF is 0x188000, placed at 0x04000000.
  g_ge.fb_ptr = 0x09388000;
  EXPECT_EQ(ge_framebuffer(), 0x04188000u);
  // Every state command counts as a state change.
  u32 gen = g_ge_state_gen;
  cmd(0x00, 0);
  cmd(0x15, 0);
  EXPECT_EQ(g_ge_state_gen, gen + 2);
}

TEST_F(GeState_, ClutLoads) {
  // The pattern is nonzero at bytes 0 and 2016, so the zero checks below would catch a byte copied
  // too many.
  for (u32 i = 0; i < 2048; ++i) m.poke<u8>(0x08900000 + i, (u8)(i * 7 + 1));
  cmd(0xB0, 0x900000);
  // Supplies the top address byte: 0x08 over 0x900000 gives 0x08900000.
  cmd(0xB1, 0x080000);
  cmd(0xC4, 0);  // nothing copied, still a load
  EXPECT_EQ(g_ge.clut_loads, 1u);
  EXPECT_EQ(g_ge.clut_bytes, 0u);
  EXPECT_EQ(g_ge.clut[0], 0);
  // The count is in blocks of 32 bytes: 63 * 32 = 2016.
  cmd(0xC4, 0x3F);
  EXPECT_EQ(g_ge.clut_loads, 2u);
  EXPECT_EQ(g_ge.clut_bytes, 2016u);
  EXPECT_EQ(g_ge.clut[2015], (u8)(2015 * 7 + 1));
  EXPECT_EQ(g_ge.clut[2016], 0);
  cmd(0xC4, 0x41);  // only the low six bits count
  EXPECT_EQ(g_ge.clut_bytes, 32u);
  // The maximum keeps the largest load so far, although the last one was 32 bytes.
  EXPECT_EQ(g_ge.clut_max_bytes, 2016u);

  // A palette in video memory is read back by the backend first; one in main memory is not.
  Recorder::reset();
  ge_backend_use(&Recorder::table);
  cmd(0xC4, 1);
  EXPECT_TRUE(Recorder::flushes.empty());
  cmd(0xB1, 0x040000);
  cmd(0xC4, 1);
  EXPECT_EQ(Recorder::flushes, std::vector<std::string>{"loadclut"});
}

TEST_F(GeState_, ClutLoadAtTheEndOfGuestMemoryStaysInside) {
  m.poke<u32>(0x1FFFFFFC, 0xAABBCCDD);
  // The load starts at 0x1FFFFFE0, so its 32 bytes end exactly with guest memory and the last word
  // lands at offset 28.
  cmd(0xB0, 0xFFFFE0);
  cmd(0xB1, 0x1F0000);
  cmd(0xC4, 1);
  u32 last;
  std::memcpy(&last, g_ge.clut + 28, 4);
  EXPECT_EQ(last, 0xAABBCCDDu);
}

// Sets up a transfer through the commands, as a display list does.
void transfer(GeTest* t, u32 src, u32 srcw, u32 dst, u32 dstw, u32 sx, u32 sy, u32 dx, u32 dy, u32 w, u32 h, u32 kick) {
  auto c = [](u32 id, u32 a) { ge_state_command(ge_ram(), id << 24 | (a & 0xFFFFFF), 0); };
  c(0xB2, src & 0xFFFFFF);
  c(0xB3, ((src >> 8) & 0xFF0000) | srcw);
  c(0xB4, dst & 0xFFFFFF);
  c(0xB5, ((dst >> 8) & 0xFF0000) | dstw);
  c(0xEB, sx | sy << 10);
  c(0xEC, dx | dy << 10);
  c(0xEE, (w - 1) | (h - 1) << 10);
  c(0xEA, kick);
}

TEST_F(GeState_, BlockTransferMovesRowsAndReportsTheDirtyRange) {
  const u32 src = 0x04000000, dst = 0x04088000;
  for (u32 y = 0; y < 272; ++y)
    for (u32 x = 0; x < 512; ++x) m.poke<u16>(src + (y * 512 + x) * 2, (u16)(y * 512 + x));
  Recorder::reset();
  ge_backend_use(&Recorder::table);
  transfer(this, src, 512, dst, 512, 0, 0, 0, 0, 480, 272, 0);
  EXPECT_EQ(Recorder::transfers.size(), 1u);
  EXPECT_EQ(Recorder::flushes, std::vector<std::string>{"xfersrc"});
  ASSERT_EQ(Recorder::dirty.size(), 1u);
  // The range ends with the last row's final pixel, not its full stride: 278464 bytes rather than
  // 278528.
  EXPECT_EQ(Recorder::dirty[0], std::make_pair(dst, (271u * 512 + 480) * 2));
  EXPECT_EQ(g_ge.xfer_bpp, 2u);
  EXPECT_EQ(m.peek<u16>(dst + (271 * 512 + 479) * 2), (u16)(271 * 512 + 479));
  EXPECT_EQ(m.peek<u16>(dst + (271 * 512 + 480) * 2), 0);  // row ends at 480 pixels

  // A sub-rectangle of 32-bit pixels with source and destination positions.
  transfer(this, 0x08800000, 64, 0x08900000, 128, 3, 2, 10, 5, 4, 2, 1);
  m.poke<u32>(0x08800000 + (2 * 64 + 3) * 4, 0x11111111);
  // The rectangle's last pixel: source (6, 3) is (3, 2) plus (3, 1), so it arrives at (13, 6).
  m.poke<u32>(0x08800000 + (3 * 64 + 6) * 4, 0x22222222);
  transfer(this, 0x08800000, 64, 0x08900000, 128, 3, 2, 10, 5, 4, 2, 1);
  EXPECT_EQ(m.peek<u32>(0x08900000 + (5 * 128 + 10) * 4), 0x11111111u);
  EXPECT_EQ(m.peek<u32>(0x08900000 + (6 * 128 + 13) * 4), 0x22222222u);
  EXPECT_EQ(g_ge.xfer_bpp, 4u);

  // A backend that performs the transfer itself ends it there.
  Recorder::reset();
  Recorder::take_transfer = 1;
  // A new source value makes a copy visible; the destination must keep the old one.
  m.poke<u32>(0x08800000 + (2 * 64 + 3) * 4, 0x33333333);
  transfer(this, 0x08800000, 64, 0x08900000, 128, 3, 2, 10, 5, 4, 2, 1);
  EXPECT_EQ(m.peek<u32>(0x08900000 + (5 * 128 + 10) * 4), 0x11111111u);
  EXPECT_TRUE(Recorder::flushes.empty());
  EXPECT_TRUE(Recorder::dirty.empty());
}

TEST_F(GeState_, BlockTransferWithoutAUsableWidthDoesNothing) {
  Recorder::reset();
  ge_backend_use(&Recorder::table);
  m.poke<u16>(0x08800000, 0x1234);
  // Each width is tried as source and then as destination, and the backend must not even be asked.
  for (u32 srcw : {0u, 4u, 1032u}) {  // 4 & 0x7F8 is 0; 1032 is over 1024
    transfer(this, 0x08800000, srcw, 0x08900000, 64, 0, 0, 0, 0, 1, 1, 0);
    transfer(this, 0x08800000, 64, 0x08900000, srcw, 0, 0, 0, 0, 1, 1, 0);
  }
  EXPECT_TRUE(Recorder::transfers.empty());
  EXPECT_TRUE(Recorder::flushes.empty());
  EXPECT_EQ(m.peek<u16>(0x08900000), 0);
}

TEST_F(GeState_, BlockTransferRowsStopAtTheEndOfGuestMemory) {
  // A 1024-pixel row of 32-bit pixels that starts 16 bytes before the end of guest RAM.
  u8* guard = m.ram + kGuestRamSize;
  guard[0] = 0x5A;
  m.poke<u32>(0x1FFFFFF0, 0xCAFEF00D);
  m.poke<u32>(0x08800000, 0x12345678);
  // The row is 4096 bytes long but only 16 fit, so four pixels are written.
  transfer(this, 0x08800000, 1024, 0x1FFFFFF0, 1024, 0, 0, 0, 0, 1024, 1, 1);
  EXPECT_EQ(m.peek<u32>(0x1FFFFFF0), 0x12345678u);
  EXPECT_EQ(guard[0], 0x5A);
  // And as a source: the part past the end reads nothing.
  transfer(this, 0x1FFFFFF0, 1024, 0x08900000, 1024, 0, 0, 0, 0, 1024, 1, 1);
  EXPECT_EQ(m.peek<u32>(0x08900000), 0x12345678u);
  EXPECT_EQ(m.peek<u32>(0x08900010), 0u);
}

TEST_F(GeState_, RainIsActiveForThreeFrames) {
  EXPECT_FALSE(ge_weather_rain_active());
  ge_set_frame(100);
  ge_weather_rain_seen();
  // Asking does not renew the sighting: the window still runs from frame 100 and closes at 103.
  for (u32 f : {100u, 101u, 102u}) {
    ge_set_frame(f);
    EXPECT_TRUE(ge_weather_rain_active()) << f;
  }
  ge_set_frame(103);
  EXPECT_FALSE(ge_weather_rain_active());
}

}  // namespace
