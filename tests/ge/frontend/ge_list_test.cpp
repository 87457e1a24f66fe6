// Display lists built in guest memory and run through sceGeListEnQueue: list control, stalls,
// the command cap, the callback queue and its delivery, the slot and queue limits, reports.
#include <string>
#include <vector>

#include "runtime/core/hle.h"
#include "runtime/ge/diag/ge_diag.h"
#include "runtime/ge/frontend/ge_draw.h"
#include "runtime/ge/frontend/ge_list.h"
#include "runtime/ge/frontend/ge_vertex.h"
#include "runtime/ge/raster/ge_raster.h"
#include "runtime/host/gfx_settings.h"
#include "tests/ge/ge_fixture.h"

namespace {

constexpr u32 kGeListList = 0x08100000;
constexpr u32 kSub = 0x08110000;
constexpr u32 kGeListCbRecord = 0x08120000;
constexpr u32 kSignalFn = 0x08810000;
constexpr u32 kFinishFn = 0x08810010;

constexpr u32 op(u32 id, u32 arg = 0) { return id << 24 | (arg & 0xFFFFFF); }
constexpr u32 kNop = op(0x00), kEnd = op(0x0C), kRet = op(0x0B);
constexpr u32 jump(u32 addr) { return op(0x08, addr & 0xFFFFFF); }
constexpr u32 call(u32 addr) { return op(0x0A, addr & 0xFFFFFF); }
constexpr u32 base(u32 addr) { return op(0x10, (addr >> 8) & 0x0F0000); }
constexpr u32 signal(u32 code) { return op(0x0E, code); }
constexpr u32 finish(u32 code) { return op(0x0F, code); }
constexpr u32 vaddr(u32 addr) { return op(0x01, addr & 0xFFFFFF); }  // vertex address: shows BASE

// What the callbacks saw, in delivery order.
struct Delivery {
  char kind;
  u32 a0, a1, a2, ra;
};
std::vector<Delivery> s_seen;

// Callbacks that scribble over registers, so that the restore is visible.
void record(char kind, GuestContext* ctx) {
  s_seen.push_back({kind, ctx->a0(), ctx->a1(), ctx->a2(), ctx->ra()});
  for (int r = 1; r < 32; ++r) ctx->r[r] = 0xDEAD0000 + static_cast<u32>(r);
  ctx->f[0] = 99.0f;
}
void on_signal(GuestContext* ctx, u8*) { record('s', ctx); }
void on_finish(GuestContext* ctx, u8*) { record('f', ctx); }

std::vector<std::string> s_flushes;
void note_flush(const char* reason) { s_flushes.emplace_back(reason); }
const GeBackend k_flush_hooks{.flush_work = note_flush};

// Sprites handed to the backend: "x0,y0-x1,y1 rgba" of the second vertex's colour.
std::vector<std::string> s_sprites;
int take_sprite(const GeScreenVertex* a, const GeScreenVertex* b, int mode) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%g,%g-%g,%g %02x%02x%02x%02x mode%d", a->x, a->y, b->x, b->y, b->r, b->g, b->b, b->a,
                mode);
  s_sprites.emplace_back(buf);
  return 1;
}
const GeBackend k_sprite_hooks{.draw_sprite = take_sprite};

class GeList : public GeTest {
 protected:
  void SetUp() override {
    GeTest::SetUp();
    ge_list_reset();
    s_seen.clear();
    s_flushes.clear();
    m.add(kSignalFn, on_signal, "on_signal");
    m.add(kFinishFn, on_finish, "on_finish");
    m.build();
  }
  void TearDown() override {
    hle_set_trace(0);
    GeTest::TearDown();
  }

  void words(u32 at, std::initializer_list<u32> ws) {
    for (u32 w : ws) {
      m.poke<u32>(at, w);
      at += 4;
    }
  }
  u32 handler(RecompFn fn, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0) {
    m.ctx.a0() = a0;
    m.ctx.a1() = a1;
    m.ctx.a2() = a2;
    fn(&m.ctx, m.ram);
    return m.ctx.v0();
  }
  u32 enqueue(u32 list, u32 stall = 0, u32 cb = 0) { return handler(hle_sceGeListEnQueue, list, stall, cb); }
  u32 set_callback(u32 signal_arg = 0x5151, u32 finish_arg = 0xF1F1) {
    words(kGeListCbRecord, {kSignalFn, signal_arg, kFinishFn, finish_arg});
    return handler(hle_sceGeSetCallback, kGeListCbRecord);
  }
  GeListSlot& slot(u32 id) {
    for (GeListSlot& l : g_lists)
      if (l.in_use && l.id == id) return l;
    ADD_FAILURE() << "no list " << id;
    return g_lists[0];
  }
  // The OS-call log of fn.
  std::string logged(const std::function<void()>& fn) {
    hle_set_trace(1);
    std::string out = capture_stdout(fn);
    hle_set_trace(0);
    return out;
  }
};

TEST_F(GeList, ListControlReachesTheStateAndEnds) {
  // BASE then JUMP lands at base | target; CALL/RET come back; state commands see the base.
  words(kGeListList, {base(0x08000000), jump(kSub), kNop});
  words(kSub, {call(kSub + 0x100), vaddr(0x001234), kEnd});
  words(kSub + 0x100, {base(0x09000000), kRet});
  ge_backend_use(&k_flush_hooks);
  const u32 id = enqueue(kGeListList);
  EXPECT_EQ(id, 16u);
  EXPECT_EQ(g_ge.vertex_addr, 0x09001234u);
  const GeListSlot& l = slot(id);
  EXPECT_EQ(l.state, static_cast<u32>(kGeListEnded));
  EXPECT_EQ(l.stop_addr, kSub + 12);
  EXPECT_EQ(s_flushes, std::vector<std::string>{"listend"});
  EXPECT_EQ(g_cmd_seen[0x10], 2u);
  EXPECT_EQ(g_cmd_seen[0x0C], 1u);
  EXPECT_EQ(enqueue(kSub + 8), 17u);  // END alone: one command, a new id
  EXPECT_EQ(s_flushes.size(), 2u);
  EXPECT_EQ(handler(hle_sceGeEdramGetAddr), 0x04000000u);
  EXPECT_EQ(handler(hle_sceGeEdramGetSize), 0x00200000u);
}

TEST_F(GeList, FirstListIsReportedOnceAndLogged) {
  words(kGeListList, {kNop, vaddr(0x10), vaddr(0x20), kEnd});
  const std::string out = logged([&] { enqueue(kGeListList, 0, 7); });
  EXPECT_NE(out.find("\n===== the game submitted its first GE display list =====\n"
                     "list 16 at 08100000: 4 commands, 0 primitives, ended with END\n"
                     "command ids used: 00(x1) 01(x2) 0c(x1)\n"
                     "=======================================================\n\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("[hle] sceGeListEnQueue(list=08100000, stall=00000000, cbid=7) -> id=16 (4 commands, 0 prims)"),
            std::string::npos);
  EXPECT_EQ(logged([&] { enqueue(kGeListList); }).find("====="), std::string::npos);
}

TEST_F(GeList, StallStopsAndUpdateResumes) {
  const u32 cb = set_callback();
  // Stall at the very first word: nothing runs.
  words(kGeListList, {vaddr(0x100), finish(1), vaddr(0x200), finish(2), kEnd});
  const u32 id = enqueue(kGeListList, kGeListList, cb);
  EXPECT_EQ(slot(id).state, static_cast<u32>(kGeListStalled));
  EXPECT_EQ(g_cmd_seen[0x01], 0u);
  EXPECT_EQ(handler(hle_sceGeListSync, id), 3u);

  // Resume up to the middle: the FINISH before the stall is not reported.
  EXPECT_EQ(handler(hle_sceGeListUpdateStallAddr, id, kGeListList + 12), 0u);
  EXPECT_EQ(slot(id).state, static_cast<u32>(kGeListStalled));
  EXPECT_EQ(g_ge.vertex_addr, 0x200u);
  EXPECT_EQ(slot(id).stop_addr, kGeListList + 12);

  // Resume to the end: only the FINISH executed in this run counts.
  EXPECT_EQ(handler(hle_sceGeListUpdateStallAddr, id, kGeListList + 0x1000), 0u);
  EXPECT_EQ(handler(hle_sceGeListSync, id), 0u);
  EXPECT_EQ(g_cmd_seen[0x01], 2u);
  EXPECT_EQ(ge_deliver_interrupts(&m.ctx, m.ram), 1);
  ASSERT_EQ(s_seen.size(), 1u);
  EXPECT_EQ(s_seen[0].a0, 2u);
  EXPECT_EQ(s_seen[0].a2, kGeListList + 12);  // the list address the resumed run started from

  // A list that is not stalled only takes the address; unknown ids are refused.
  EXPECT_EQ(handler(hle_sceGeListUpdateStallAddr, id, kGeListList), 0u);
  EXPECT_EQ(slot(id).stall_addr, kGeListList);
  EXPECT_EQ(g_cmd_seen[0x01], 2u);
  EXPECT_EQ(handler(hle_sceGeListUpdateStallAddr, 99, 0), kGeErrUnknownId);
  EXPECT_EQ(handler(hle_sceGeListSync, 99), kGeErrUnknownId);
}

TEST_F(GeList, CallDepthAndReturnErrors) {
  // 32 nested calls work: the list's call and 31 levels that each call the next.
  for (u32 i = 0; i < 31; ++i) words(kSub + i * 16, {call(kSub + (i + 1) * 16), kRet});
  words(kSub + 31 * 16, {kRet});
  words(kGeListList, {base(kSub), call(kSub), kEnd});
  u32 id = enqueue(kGeListList);
  EXPECT_EQ(slot(id).state, static_cast<u32>(kGeListEnded));
  EXPECT_EQ(g_cmd_seen[0x0C], 1u);

  // A 33rd level stops the list with the depth message; the count stays 0.
  words(kSub + 31 * 16, {call(kSub + 0x1000)});
  std::string out = logged([&] { id = enqueue(kGeListList); });
  EXPECT_NE(out.find("[ge] list 17 nested CALL past depth 32 -- stopping"), std::string::npos) << out;
  EXPECT_NE(out.find("-> id=17 (0 commands, 0 prims)"), std::string::npos) << out;
  EXPECT_EQ(slot(id).state, static_cast<u32>(kGeListEnded));
  EXPECT_EQ(g_cmd_seen[0x0C], 1u);

  words(kGeListList, {kNop, kRet, kEnd});
  out = logged([&] { id = enqueue(kGeListList); });
  EXPECT_NE(out.find("[ge] list 18: RET with an empty call stack"), std::string::npos) << out;
  EXPECT_EQ(slot(id).state, static_cast<u32>(kGeListEnded));
}

TEST_F(GeList, RunawayListStopsAtTheCap) {
  words(kGeListList, {base(kGeListList), kNop, jump(kGeListList + 4)});
  const std::string out = logged([&] { enqueue(kGeListList); });
  EXPECT_NE(out.find("[ge] list 16 ran past 2000000 commands without ending -- stopping"), std::string::npos);
  EXPECT_NE(out.find("(2000000 commands, 0 prims)"), std::string::npos);
  EXPECT_EQ(g_cmd_seen[0x10] + g_cmd_seen[0x00] + g_cmd_seen[0x08], 2000000u);
  EXPECT_EQ(slot(16).state, static_cast<u32>(kGeListEnded));
  EXPECT_EQ(slot(16).stop_addr, kGeListList + 8);  // the last command was a NOP
}

TEST_F(GeList, CallbacksAreDeliveredOnceInOrderWithTheContextRestored) {
  const u32 cb = set_callback(0xAAAA, 0xBBBB);
  EXPECT_EQ(cb, 1u);
  words(kGeListList, {signal(0x11), finish(0x22), signal(0x33), kEnd});
  enqueue(kGeListList, 0, cb);
  words(kSub, {finish(0x44), kEnd});
  enqueue(kSub, 0, cb + 1);     // no such callback: nothing is queued
  EXPECT_TRUE(s_seen.empty());  // nothing runs before a delivery point

  for (int r = 0; r < 32; ++r) m.ctx.r[r] = 0x1000 + static_cast<u32>(r);
  m.ctx.r[0] = 0;
  const GuestContext before = m.ctx;
  EXPECT_EQ(ge_deliver_interrupts(&m.ctx, m.ram), 3);
  EXPECT_EQ(std::memcmp(&before, &m.ctx, sizeof before), 0);
  ASSERT_EQ(s_seen.size(), 3u);
  const Delivery want[] = {
      {'s', 0x11, 0xAAAA, kGeListList, 0}, {'s', 0x33, 0xAAAA, kGeListList, 0}, {'f', 0x22, 0xBBBB, kGeListList, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s_seen[i].kind, want[i].kind) << i;
    EXPECT_EQ(s_seen[i].a0, want[i].a0) << i;
    EXPECT_EQ(s_seen[i].a1, want[i].a1) << i;
    EXPECT_EQ(s_seen[i].a2, want[i].a2) << i;
    EXPECT_EQ(s_seen[i].ra, 0u) << i;
  }
  EXPECT_EQ(ge_deliver_interrupts(&m.ctx, m.ram), 0);

  // sceGeDrawSync delivers on the caller's context and answers 0.
  enqueue(kGeListList, 0, cb);
  m.ctx.r[R_S0] = 0x5050;
  EXPECT_EQ(handler(hle_sceGeDrawSync), 0u);
  EXPECT_EQ(s_seen.size(), 6u);
  EXPECT_EQ(m.ctx.r[R_S0], 0x5050u);

  // After unregistering, lists with that id raise nothing.
  EXPECT_EQ(handler(hle_sceGeUnsetCallback, cb), 0u);
  EXPECT_EQ(handler(hle_sceGeUnsetCallback, cb), kGeErrUnknownId);
  enqueue(kGeListList, 0, cb);
  EXPECT_EQ(ge_deliver_interrupts(&m.ctx, m.ram), 0);
}

TEST_F(GeList, TablesAnswerTheirLimits) {
  // Callback registrations: a null record, then four slots.
  EXPECT_EQ(handler(hle_sceGeSetCallback, 0), kGeErrNullArg);
  for (u32 i = 1; i <= 4; ++i) EXPECT_EQ(set_callback(), i);
  EXPECT_EQ(set_callback(), kGeErrNoMemory);

  // The callback queue holds 16; the 17th is dropped with a line.
  std::vector<u32> many(17, signal(1));
  many.push_back(kEnd);
  for (size_t i = 0; i < many.size(); ++i) m.poke<u32>(kSub + 4 * static_cast<u32>(i), many[i]);
  const std::string out = logged([&] { enqueue(kSub, 0, 1); });
  EXPECT_NE(out.find("[ge] interrupt queue full, dropping a callback for 08810000"), std::string::npos) << out;
  EXPECT_EQ(ge_deliver_interrupts(&m.ctx, m.ram), 16);

  // 64 stalled lists fill the table; once one has ended its slot is taken again.
  words(kGeListList, {kNop, kEnd});
  for (int i = 0; i < kGeMaxLists; ++i) EXPECT_EQ(enqueue(kGeListList, kGeListList), 17u + static_cast<u32>(i));
  EXPECT_NE(logged([&] {
              EXPECT_EQ(enqueue(kGeListList, kGeListList), kGeErrNoMemory);
            }).find("[hle] sceGeListEnQueue: all 64 list slots are busy"),
            std::string::npos);
  EXPECT_EQ(handler(hle_sceGeListUpdateStallAddr, 40, 0), 0u);
  EXPECT_EQ(slot(40).state, static_cast<u32>(kGeListEnded));
  const u32 id = enqueue(kGeListList, kGeListList);
  EXPECT_EQ(id, 81u);
  EXPECT_EQ(&slot(id), &g_lists[40 - 16]);
}

// A list that sets up an 8888 framebuffer at the start of video memory and draws one
// through-mode sprite (8888 colour, 16-bit positions) from (10, 20) to (42, 36).
class GeListDraw : public GeList {
 protected:
  static constexpr u32 kVerts = 0x08130000;
  static constexpr u32 kVtype = 0x800000 | 2 << 7 | 7 << 2;

  void SetUp() override {
    GeList::SetUp();
    ge_raster_reset();
    ge_prim_reset();
    gfx_settings_defaults();
    GeVertexLayout layout{};
    const u32 stride = static_cast<u32>(decode_vtype(kVtype, layout));
    const s16 pos[2][3] = {{10, 20, 0}, {42, 36, 0}};
    for (u32 i = 0; i < 2; ++i) {
      m.poke<u32>(kVerts + i * stride + static_cast<u32>(layout.col_off), 0xFF3366CC);
      for (u32 k = 0; k < 3; ++k)
        m.poke<s16>(kVerts + i * stride + static_cast<u32>(layout.pos_off) + 2 * k, pos[i][k]);
    }
    words(kGeListList, {op(0x9C, 0), op(0x9D, 512), op(0xD2, 3), base(kVerts), op(0x12, kVtype), vaddr(kVerts),
                        op(0x04, 6 << 16 | 2), kEnd});
  }
  void TearDown() override {
    gfx_settings_defaults();
    GeList::TearDown();
  }
  u32 px(u32 x, u32 y) { return m.peek<u32>(0x04000000 + (y * 512 + x) * 4); }
};

TEST_F(GeListDraw, PrimitivesReachTheBackend) {
  s_sprites.clear();
  ge_backend_use(&k_sprite_hooks);
  enqueue(kGeListList);
  EXPECT_EQ(s_sprites, std::vector<std::string>{"10,20-42,36 cc6633ff mode0"});
  EXPECT_EQ(g_cmd_seen[0x04], 1u);
  EXPECT_EQ(px(20, 25), 0u);  // the backend took it
}

TEST_F(GeListDraw, PrimitivesDrawInSoftware) {
  enqueue(kGeListList);
  u32 drawn = 0;
  for (u32 y = 0; y < 272; ++y)
    for (u32 x = 0; x < 480; ++x) drawn += px(x, y) != 0;
  EXPECT_EQ(drawn, 32u * 16u);
  EXPECT_EQ(px(10, 20), 0xFF3366CCu);
  EXPECT_EQ(px(41, 35), 0xFF3366CCu);
  EXPECT_EQ(px(42, 36), 0u);
}

TEST_F(GeList, CommandUsageReport) {
  EXPECT_EQ(capture_stdout(ge_report_command_usage), "");
  words(kGeListList, {kNop, kNop, op(0x05), kEnd});  // 0x05 (BEZIER) is not modelled
  capture_stderr([&] { enqueue(kGeListList); });
  EXPECT_EQ(capture_stdout(ge_report_command_usage),
            "[ge] 3 distinct GE command ids issued, 1 of them not modelled yet:\n"
            "[ge]   00  x2      \n"
            "[ge]   05  x1      unmodelled\n"
            "[ge]   0c  x1      \n"
            "[ge] (pipe this through a GE command-name table to see the command names)\n");
}

// A list whose primitives the software rasteriser queues across its commands when it draws by
// several threads: sprites with a vertex address change between them (the queue goes on), a
// blending change (the queue is drawn with the old blending), a block transfer out of the
// framebuffer (of rows still queued) sampled afterwards, and a CLUT load between two sprites of
// one indexed texture. Drawn by eight threads, the picture and the pixel count must be one
// thread's, and each of those steps shows in the picture.
class GeListBatch : public GeListDraw {
 protected:
  static constexpr u32 kTvtype = 0x800000 | 2 << 7 | 7 << 2 | 2;  // 16-bit uv and positions, 8888 colour
  static constexpr u32 kIndexTex = 0x08140000, kPaletteA = 0x08150000, kPaletteB = 0x08150400;
  static constexpr u32 kCopy = 0x04100000;  // the transfer's destination, 64 x 64 texels

  u32 stride = 0;
  u32 next_vtx = kVerts;

  // Writes a sprite's two vertices and returns their address.
  u32 sprite(s16 x0, s16 y0, s16 x1, s16 y1, u32 rgba, s16 tu = 0, s16 tv = 0) {
    GeVertexLayout layout{};
    stride = static_cast<u32>(decode_vtype(kTvtype, layout));
    const s16 xy[2][4] = {{x0, y0, 0, 0}, {x1, y1, tu, tv}};
    const u32 at = next_vtx;
    for (u32 i = 0; i < 2; ++i) {
      const u32 v = at + i * stride;
      m.poke<u32>(v + static_cast<u32>(layout.col_off), rgba);
      m.poke<s16>(v + static_cast<u32>(layout.tc_off), xy[i][2]);
      m.poke<s16>(v + static_cast<u32>(layout.tc_off) + 2, xy[i][3]);
      for (u32 k = 0; k < 2; ++k) m.poke<s16>(v + static_cast<u32>(layout.pos_off) + 2 * k, xy[i][k]);
      m.poke<s16>(v + static_cast<u32>(layout.pos_off) + 4, 0);
    }
    next_vtx += 2 * stride;
    return at;
  }

  void SetUp() override {
    GeListDraw::SetUp();
    for (u32 i = 0; i < 16 * 16; ++i) m.poke<u8>(kIndexTex + i, static_cast<u8>(1 + (i & 1)));
    m.poke<u32>(kPaletteA + 4, 0xFF00FFFF);
    m.poke<u32>(kPaletteA + 8, 0xFF0000FF);
    m.poke<u32>(kPaletteB + 4, 0xFFFF00FF);
    m.poke<u32>(kPaletteB + 8, 0xFFFFFF00);
    const u32 red = sprite(0, 0, 480, 272, 0xFF0000FF), green = sprite(100, 0, 300, 272, 0xFF00FF00);
    const u32 blue = sprite(0, 100, 480, 200, 0x80FF0000);
    const u32 copied = sprite(300, 180, 364, 244, 0xFFFFFFFF, 64, 64);
    const u32 indexed_a = sprite(0, 210, 120, 272, 0xFFFFFFFF, 16, 16);
    const u32 indexed_b = sprite(360, 0, 480, 60, 0xFFFFFFFF, 16, 16);
    const u32 draw = op(0x04, 6 << 16 | 2);
    words(kGeListList,
          {op(0x9C, 0), op(0x9D, 512 | 0x04 << 16), op(0xD2, 3), op(0x9E, 0x088000), op(0x9F, 512 | 0x04 << 16),
           op(0xD4, 0), op(0xD5, 479 | 271 << 10), base(kVerts), op(0x12, kTvtype), vaddr(red), draw, vaddr(green),
           draw, op(0x21, 1), op(0xDF, 2 | 3 << 4), vaddr(blue), draw, op(0x21, 0),
           // rows 120-183 of columns 90-153 (blended red, then blended green from column 100)
           // to kCopy
           op(0xB2, 0), op(0xB3, 512 | 0x04 << 16), op(0xB4, kCopy & 0xFFFFFF), op(0xB5, 64 | 0x04 << 16),
           op(0xEB, 90 | 120 << 10), op(0xEC, 0), op(0xEE, 63 | 63 << 10), op(0xEA, 1), op(0x1E, 1),
           op(0xA0, kCopy & 0xFFFFFF), op(0xA8, 64 | 0x04 << 16), op(0xB8, 6 | 6 << 8), op(0xC3, 3), vaddr(copied),
           draw, op(0xA0, kIndexTex & 0xFFFFFF), op(0xA8, 16 | 0x08 << 16), op(0xB8, 4 | 4 << 8), op(0xC3, 5),
           op(0xC5, 0xFF03), op(0xB0, kPaletteA & 0xFFFFFF), op(0xB1, 0x08 << 16), op(0xC4, 32), vaddr(indexed_a), draw,
           op(0xB0, kPaletteB & 0xFFFFFF), op(0xC4, 32), vaddr(indexed_b), draw, kEnd});
  }
  void TearDown() override {
    ge_raster_reset();
    GeListDraw::TearDown();
  }

  // The framebuffer's 480 x 272 pixels after the list, drawn by count threads, and the pixels
  // it counted.
  std::vector<u32> draw_by(int count, u64& pixels) {
    for (u32 y = 0; y < 272; ++y)
      for (u32 x = 0; x < 512; ++x) m.poke<u32>(0x04000000 + (y * 512 + x) * 4, 0);
    ge_state_reset();
    ge_raster_set_threads(count);
    ge_raster_set_cores(count);
    EXPECT_EQ(ge_raster_threads(), count);
    const u64 before = g_ge_pixels;
    enqueue(kGeListList);
    pixels = g_ge_pixels - before;
    std::vector<u32> fb;
    for (u32 y = 0; y < 272; ++y)
      for (u32 x = 0; x < 480; ++x) fb.push_back(px(x, y));
    return fb;
  }
};

TEST_F(GeListBatch, QueuedPrimitivesDrawBeforeEachStepThatDependsOnThem) {
  u64 pixels_one = 0, pixels_eight = 0;
  const std::vector<u32> one = draw_by(1, pixels_one);
  const std::vector<u32> eight = draw_by(8, pixels_eight);
  EXPECT_EQ(pixels_eight, pixels_one);
  ASSERT_EQ(eight.size(), one.size());
  size_t differ = 0;
  for (size_t i = 0; i < one.size(); ++i) differ += one[i] != eight[i];
  EXPECT_EQ(differ, 0u);
  auto at = [&](u32 x, u32 y) { return eight[y * 480 + x]; };
  EXPECT_EQ(at(50, 50), 0xFF0000FFu);   // red
  EXPECT_EQ(at(200, 50), 0xFF00FF00u);  // green over it, the next PRIM after a vertex address
  const u32 blended = at(50, 150);      // blue blended over red, with the blending of its PRIM
  EXPECT_NE(blended, 0xFF0000FFu);
  EXPECT_NE(blended, 0x80FF0000u);
  EXPECT_EQ(at(200, 150) & 0xFF, 0u);  // over green: no red
  EXPECT_EQ(at(301, 181), blended);    // the copy of the blended rows
  EXPECT_EQ(at(340, 200), at(130, 140));
  // Texels of 7.5 pixels: palette A's entries 1 and 2, then palette B's.
  EXPECT_EQ(at(2, 260), 0xFF00FFFFu);
  EXPECT_EQ(at(9, 260), 0xFF0000FFu);
  EXPECT_EQ(at(362, 10), 0xFFFF00FFu);
  EXPECT_EQ(at(369, 10), 0xFFFFFF00u);
}

}  // namespace
