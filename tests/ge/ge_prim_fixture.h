// A GE test machine for the vertex pipeline and the primitive front end: matrices and the
// viewport set through state commands, vertex data written into guest memory, and a backend
// hook table that records every primitive handed to the rasteriser (and takes it, so nothing
// is drawn in software).
#pragma once
#include <cstring>
#include <initializer_list>
#include <vector>

#include "runtime/ge/frontend/ge_draw.h"
#include "runtime/ge/frontend/ge_transform.h"
#include "runtime/ge/frontend/ge_vertex.h"
#include "runtime/ge/raster/ge_raster.h"
#include "runtime/host/gfx_settings.h"
#include "tests/ge/ge_fixture.h"

// One primitive as the rasteriser received it.
struct RecordedPrim {
  char kind;  // 't' triangle, 's' sprite, 'l' line, 'p' point
  int mode;   // 1 transformed, 0 through mode
  std::vector<GeScreenVertex> v;
  GeState state;  // the GE state while it was drawn
};

inline bool same_vertex(const GeScreenVertex& a, const GeScreenVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class GePrimTest : public GeTest {
 protected:
  static constexpr u32 kVtx = 0x08800000;
  static constexpr u32 kIdx = 0x08810000;

  static std::vector<RecordedPrim>& recorded() {
    static std::vector<RecordedPrim> r;
    return r;
  }
  static void record(char kind, int mode, std::initializer_list<const GeScreenVertex*> v) {
    RecordedPrim p{kind, mode, {}, g_ge};
    for (const GeScreenVertex* s : v) p.v.push_back(*s);
    recorded().push_back(p);
  }
  static constexpr GeBackend k_recorder = {
      .draw_triangle =
          [](const GeScreenVertex* a, const GeScreenVertex* b, const GeScreenVertex* c, int m) {
            record('t', m, {a, b, c});
            return 1;
          },
      .draw_sprite =
          [](const GeScreenVertex* a, const GeScreenVertex* b, int m) {
            record('s', m, {a, b});
            return 1;
          },
      .draw_line =
          [](const GeScreenVertex* a, const GeScreenVertex* b, int m) {
            record('l', m, {a, b});
            return 1;
          },
      .draw_point =
          [](const GeScreenVertex* a, int m) {
            record('p', m, {a});
            return 1;
          },
  };

  void SetUp() override {
    GeTest::SetUp();
    ge_prim_reset();
    gfx_settings_defaults();
    recorded().clear();
    ge_backend_use(&k_recorder);
  }
  void TearDown() override {
    gfx_settings_defaults();
    GeTest::TearDown();
  }

  // The 24-bit command argument of a float (its low 8 bits are dropped).
  static u32 f24(f32 f) {
    u32 b;
    std::memcpy(&b, &f, 4);
    return b >> 8;
  }
  void matrix(u32 index_cmd, const f32* m, int n) {
    cmd(index_cmd, 0);
    for (int i = 0; i < n; ++i) cmd(index_cmd + 1, f24(m[i]));
  }
  void world(const f32 (&m)[12]) { matrix(0x3A, m, 12); }
  void view(const f32 (&m)[12]) { matrix(0x3C, m, 12); }
  void proj(const f32 (&m)[16]) { matrix(0x3E, m, 16); }
  void bone(int k, const f32 (&m)[12]) {
    cmd(0x2A, (u32)k * 12);
    for (f32 f : m) cmd(0x2B, f24(f));
  }
  static constexpr f32 kIdentity34[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  static constexpr f32 kIdentity44[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  // Identity matrices and a viewport that maps clip x, y in -1..1 to the 480 x 272 screen
  // and z in -1..1 to 0..65535 (centre 2048, screen offset 1808 / 1912 as games set it).
  void identity_scene() {
    world(kIdentity34);
    view(kIdentity34);
    proj(kIdentity44);
    viewport(240, -136, 32767.5f, 2048, 2048, 32767.5f);
    cmd(0x4C, 1808 * 16);
    cmd(0x4D, 1912 * 16);
  }
  void viewport(f32 xs, f32 ys, f32 zs, f32 xc, f32 yc, f32 zc) {
    cmd(0x42, f24(xs));
    cmd(0x43, f24(ys));
    cmd(0x44, f24(zs));
    cmd(0x45, f24(xc));
    cmd(0x46, f24(yc));
    cmd(0x47, f24(zc));
  }

 public:
  // Vertices of type 0x19C (8888 colour, float position), the type commands select it.
  struct ColPos {
    u32 rgba;
    f32 x, y, z;
  };
  void put_colpos(u32 at, std::initializer_list<ColPos> vs) {
    for (const ColPos& v : vs) {
      m.poke<u32>(at, v.rgba);
      m.poke<f32>(at + 4, v.x);
      m.poke<f32>(at + 8, v.y);
      m.poke<f32>(at + 12, v.z);
      at += 16;
    }
  }
  // Through-mode vertices of type 0x80011C (8888 colour, 16-bit position).
  struct ThroughVtx {
    u32 rgba;
    s16 x, y;
    u16 z;
  };
  void put_through(u32 at, std::initializer_list<ThroughVtx> vs) {
    for (const ThroughVtx& v : vs) {
      m.poke<u32>(at, v.rgba);
      m.poke<s16>(at + 4, v.x);
      m.poke<s16>(at + 6, v.y);
      m.poke<u16>(at + 8, v.z);
      at += 12;
    }
  }

 protected:
  void vtype(u32 t) { cmd(0x12, t); }
  void vaddr(u32 a) { cmd(0x01, a & 0xFFFFFF, a & 0x0F000000); }
  void iaddr(u32 a) { cmd(0x02, a & 0xFFFFFF, a & 0x0F000000); }
  // Runs one PRIM word.
  void prim(u32 type, u32 count) { ge_draw_prim(m.ram, type << 16 | count); }

  std::vector<RecordedPrim>& prims() { return recorded(); }
};
