// The software rasteriser's batches: primitives queued in chunks, sorted into the tiles of the
// screen, set up and drawn by the worker threads tile by tile (see "batches" below).
#include "runtime/ge/raster/ge_raster_internal.h"

namespace ge_raster_internal {

// The entries and pixels of a queued clear in rows ya .. yb, columns xa .. xb, as the clear
// drawn at once sets them; rows and columns at the screen's last ones also take the entries
// past them (which lie apart from every entry on the screen).
void clear_rows(const ClearRect& c, int ya, int yb, int xa, int xb) {
  if (c.depth) {
    const __m128i pattern = _mm_set1_epi16((short)c.z);
    const int ze = yb == kGeScreenH - 1 ? c.zy1 : yb, zr = xb == kGeScreenW - 1 ? c.zx1 : xb;
    for (int y = imax(ya, c.zy0); y <= imin(ze, c.zy1); ++y) {
      const u32 row = (u32)y * c.zstride;
      const int xs = imax(c.zx0, xa), xend = imin(imin(c.zx1, zr) + 1, (int)(0x21FFF - row) + 1);
      if (xs < xend) fill_bytes(reinterpret_cast<u8*>(c.zbuf + row + (u32)xs), (u32)(xend - xs) * 2, pattern);
    }
  }
  const int x0 = imax(c.cx0, xa), x1 = imin(c.cx1, xb), y0 = imax(c.cy0, ya), y1 = imin(c.cy1, yb);
  if (c.colour == ClearRect::kNoColour || x0 > x1 || y0 > y1) return;
  if (c.colour == ClearRect::kPipeline) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) put_px_rgba(x, y, c.col[0], c.col[1], c.col[2], c.col[3]);
    return;
  }
  const __m128i pattern = c.bpp == 4 ? _mm_set1_epi32((int)c.packed) : _mm_set1_epi16((short)c.packed);
  const u32 row_bytes = (u32)(x1 - x0 + 1) * c.bpp;
  for (int y = y0; y <= y1; ++y) {
    const u32 first = (c.base + ((u32)y * c.w + (u32)x0) * c.bpp) & kGuestAddrMask;
    if ((u64)first + row_bytes <= (u64)kGuestAddrMask + 1) {
      fill_bytes(c.ram + first, row_bytes, pattern);
      continue;
    }
    for (int x = x0; x <= x1; ++x) {
      const u32 addr = (c.base + ((u32)y * c.w + (u32)x) * c.bpp) & kGuestAddrMask;
      if (c.bpp == 4) {
        store<u32>(c.ram, addr, c.packed);
      } else {
        store<u16>(c.ram, addr, (u16)c.packed);
      }
    }
  }
  g_ge_pixels += (u64)(x1 - x0 + 1) * (u64)(y1 - y0 + 1);
}

// ---- batches ---------------------------------------------------------------------------------
// Inside a batch (ge_raster_begin_batch .. ge_raster_flush) the primitives that may be drawn
// by tiles are queued, whatever their size, in chunks (runs of consecutive entries), and each
// chunk's entries are sorted into the tiles of the screen they reach, in lists of the chunk's
// own. A sprite or a clear (ClearRect) is set up as it comes. A triangle is too on one core,
// and sorted into the tiles at once; with more, it is queued raw, as its three vertices, and
// its chunk is set up and sorted by the workers, so that the calling thread only decodes and
// transforms (see kRawTriThreads); a transformed triangle PRIM is queued as its runs (run
// chunks), which the workers make too (transforming their vertices). Once enough are queued
// and the workers are free, the queue is handed to them as one job, and the calling thread goes
// on decoding the next primitives into a second queue while they draw; when it must hand that
// one over before they are done (it is full, or the batch ends), the workers take it as their
// second job. The job has two stages when the queue has raw chunks: first the raw chunks, each
// set up and sorted by one thread; then the tiles, each drawn by one thread, which draws the
// entries of chunk 0's list for it, then chunk 1's, and so on, so each tile still sees its
// primitives in submission order. The calling thread draws chunks and tiles itself only when it
// must wait (a full queue, a primitive drawn at once or into another framebuffer, the end of
// the batch). The queued primitives read no GE state when drawn: each refers to the pixel
// state it was queued with, one of the queue's QueuedState records, which keeps the pixel
// pipeline and texture unit resolved for that state (its palette kept), what the rows of its
// triangles share (TriRows) and its scissor; the thread drawing a tile switches to each entry's
// state as it comes. So a queue holds
// primitives of many pixel states, and commands that change the state go on while the workers
// draw; a primitive drawing into another framebuffer, and whatever reads or writes memory the
// queued primitives use, waits for them (ge_raster_sync).

// What a run chunk's set-up keeps as the run gives its triangles: the run's vertices, copied
// to the start of the chunk's store (a vertex made for one triangle alone after them), and each
// triangle's vertices' places in the store. Once the run is made its triangles are sorted
// (sort_run_tris): those whose area, facing or box leaves them nothing to draw dropped, and
// counted as tri_box counts them; the others kept, with the tiles their boxes reach, counted by
// tile. A kept triangle whose snapped vertices leave no area is dropped where it is drawn, and
// counted by the tile its box starts in.
struct RunSetUp {
  // Only the counts are cleared: what else it holds is written before it is read.
  RunSetUp(Chunk& chunk, const Scissor& scissor) : ch(chunk), sc(scissor) {}

  Chunk& ch;
  Scissor sc;
  uintptr_t run_first = 0;  // the run's vertices as it gives them
  size_t run_bytes = 0;
  size_t used = 0;  // bytes of the store in use
  u32 given = 0;    // triangles given ...
  // ... their vertices' places, with room for the rest of a group of eight
  alignas(32) s32 at[3][(kRunRoom + 15) / 8 * 8];
  u32 n = 0;                 // triangles kept, into the chunk's run_tris
  int lo = kTiles, hi = -1;  // the first and last tile reached
  // The kept triangles reaching each tile, a bit each, the lowest and the highest place of
  // their vertices, and their work (tri_cost): the tiles from lo to hi are the chunk's.
  u64 tris[kTiles][2] = {};
  u32 first[kTiles], last[kTiles], cost[kTiles];

  // Triangle k of those given kept, its box bx0 .. bx1, by0 .. by1.
  [[gnu::always_inline]] void keep(u32 k, int bx0, int by0, int bx1, int by1) {
    const u32 a0 = (u32)at[0][k], a1 = (u32)at[1][k], a2 = (u32)at[2][k];
    ch.run_tris[n] = RunTri{{(u16)a0, (u16)a1, (u16)a2}, 0};
    const u32 low = std::min(std::min(a0, a1), a2), high = std::max(std::max(a0, a1), a2);
    const u64 bits[2] = {n < 64 ? 1ull << n : 0, n < 64 ? 0 : 1ull << (n & 63)};
    ++n;
    const TileRange tr = tile_range(bx0, by0, bx1, by1);
    const int tfirst = tr.y0 * kTileCols + tr.x0, tlast = tr.y1 * kTileCols + tr.x1;
    lo = imin(lo, tfirst);
    hi = imax(hi, tlast);
    if (tfirst == tlast) {
      // Most: a run's triangles are small.
      add(tfirst, bits, low, high, tri_cost((u32)((bx1 - bx0 + 1) * (by1 - by0 + 1))));
      return;
    }
    for (int ty = tr.y0; ty <= tr.y1; ++ty)
      for (int tx = tr.x0; tx <= tr.x1; ++tx) {
        const int t = ty * kTileCols + tx;
        add(t, bits, low, high, tri_cost(pixels_in_tile(t, bx0, by0, bx1, by1)));
      }
  }

  // The triangles k + i of those given kept, for each bit i of `kept`, all inside tile t: their
  // lowest and highest place in the store and their work (the sum of tri_cost of their boxes).
  void keep_group(u32 k, u32 kept, int t, u32 low, u32 high, u32 work) {
    const u32 from = n;
    for (; kept; kept &= kept - 1) {
      const u32 i = k + (u32)__builtin_ctz(kept);
      ch.run_tris[n++] = RunTri{{(u16)at[0][i], (u16)at[1][i], (u16)at[2][i]}, 0};
    }
    // Bits from .. n - 1 (fewer than 128, at most eight).
    const auto ones = [](u32 a, u32 b) {  // bits a .. b - 1 of a word, 0 <= a <= b <= 64
      return a == b ? 0 : (~0ull >> (64 - (b - a))) << a;
    };
    const u64 bits[2] = {ones(std::min(from, 64u), std::min(n, 64u)),
                         ones(std::max(from, 64u) - 64, std::max(n, 64u) - 64)};
    lo = imin(lo, t);
    hi = imax(hi, t);
    add(t, bits, low, high, work);
  }

  // Kept triangles (bits) reaching tile t, their lowest and highest place and their work.
  [[gnu::always_inline]] void add(int t, const u64 bits[2], u32 low, u32 high, u32 work) {
    if (!(tris[t][0] | tris[t][1])) {
      first[t] = low;
      last[t] = high;
      cost[t] = work;
    } else {
      first[t] = std::min(first[t], low);
      last[t] = std::max(last[t], high);
      cost[t] += work;
    }
    tris[t][0] |= bits[0];
    tris[t][1] |= bits[1];
  }

  // The place in the store of vertex p of a triangle given.
  s32 place(const GeScreenVertex* p) {
    const uintptr_t at = (uintptr_t)p - run_first;
    if (at < run_bytes) return (s32)at;
    if (ch.store.size() < used + kStoreRecord) ch.store.resize(std::max(ch.store.size() * 2, used + kStoreRecord));
    std::memcpy(ch.store.data() + used, p, sizeof(GeScreenVertex));
    used += kStoreRecord;
    return (s32)(used - kStoreRecord);
  }
  const GeScreenVertex* vertex(s32 place) const {
    return reinterpret_cast<const GeScreenVertex*>(ch.store.data() + place);
  }
};
static_assert(kGeRunVertices * kStoreRecord + 3 * kRunRoom * kStoreRecord < 65536, "a store's places take 16 bits");
static_assert(kRunRoom <= 128, "a tile's run triangles take two words");

void run_vertices(void* ctx, const void* first, size_t bytes) {
  RunSetUp& s = *static_cast<RunSetUp*>(ctx);
  // Room for the run's vertices and a clipped triangle's, in whole 16-byte blocks.
  const size_t room = (bytes + 15) / 16 * 16;
  if (s.ch.store.size() < room + 6 * kStoreRecord) s.ch.store.resize(room + 6 * kStoreRecord);
  std::memcpy(s.ch.store.data(), first, bytes);
  s.run_first = reinterpret_cast<uintptr_t>(first);
  s.run_bytes = bytes;
  s.used = room;
}

// A run's triangle given: its vertices' places.
void run_tri(void* ctx, const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2) {
  RunSetUp& s = *static_cast<RunSetUp*>(ctx);
  if (s.given == s.ch.room) return;  // never: a run gives `room` triangles at most
  const u32 k = s.given++;
  s.at[0][k] = s.place(p0);
  s.at[1][k] = s.place(p1);
  s.at[2][k] = s.place(p2);
}

// The triangles given sorted, one by one: tri_box's area, facing and box.
void sort_run_tris(RunSetUp& s) {
  const bool cull = s.ch.cull;
  for (u32 k = 0; k < s.given; ++k) {
    const GeScreenVertex *p0 = s.vertex(s.at[0][k]), *p1 = s.vertex(s.at[1][k]), *p2 = s.vertex(s.at[2][k]);
    if (!faces_drawn<true>(p0, p1, p2, 1, cull)) continue;
    TriBounds b;
    if (tri_bounds(p0, p1, p2, s.sc, b)) s.keep(k, b.bx0, b.by0, b.bx1, b.by1);
  }
}

// floor_lanes, eight lanes at a time.
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline __m256i floor_lanes8(__m256 f, f32 limit) {
  f = _mm256_min_ps(_mm256_max_ps(f, _mm256_set1_ps(-limit)), _mm256_set1_ps(limit));
  const __m256i i = _mm256_cvttps_epi32(f);
  return _mm256_add_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(f, _mm256_cvtepi32_ps(i), _CMP_LT_OQ)));
}

// The least, the greatest and the sum of eight lanes.
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline s32 hmin8(__m256i v) {
  __m128i m = _mm_min_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  return _mm_cvtsi128_si32(_mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline s32 hmax8(__m256i v) {
  __m128i m = _mm_max_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  return _mm_cvtsi128_si32(_mm_max_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}
[[gnu::always_inline]] __attribute__((target("avx2,popcnt"))) inline s32 hsum8(__m256i v) {
  __m128i m = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_add_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  return _mm_cvtsi128_si32(_mm_add_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}

// sort_run_tris on AVX2: eight triangles at a time, their vertices' positions gathered into
// lanes, with the same operations on the same values. A group of them all inside one tile
// (most groups of a strip) is kept at once.
__attribute__((target("avx2,popcnt"))) void sort_run_tris_avx2(RunSetUp& s) {
  const bool cull = s.ch.cull;
  const __m256i cols = _mm256_set1_epi32(kTileCols);
  const float* const store = reinterpret_cast<const float*>(s.ch.store.data());
  const __m256i lo_x = _mm256_set1_epi32(imax(s.sc.x1, 0)), lo_y = _mm256_set1_epi32(imax(s.sc.y1, 0));
  const __m256i hi_x = _mm256_set1_epi32(imin(s.sc.x2, kGeScreenW - 1));
  const __m256i hi_y = _mm256_set1_epi32(imin(s.sc.y2, kGeScreenH - 1));
  constexpr f32 kLimit = 1073741824.0f;
  for (int k = 0; k < 3; ++k)  // the rest of the last group
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&s.at[k][s.given]), _mm256_setzero_si256());
  for (u32 k = 0; k < s.given; k += 8) {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&s.at[0][k]));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&s.at[1][k]));
    const __m256i a2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&s.at[2][k]));
    const __m256 x0 = _mm256_i32gather_ps(store, a0, 1), y0 = _mm256_i32gather_ps(store + 1, a0, 1);
    const __m256 x1 = _mm256_i32gather_ps(store, a1, 1), y1 = _mm256_i32gather_ps(store + 1, a1, 1);
    const __m256 x2 = _mm256_i32gather_ps(store, a2, 1), y2 = _mm256_i32gather_ps(store + 1, a2, 1);
    const __m256 farea = _mm256_sub_ps(_mm256_mul_ps(_mm256_sub_ps(x1, x0), _mm256_sub_ps(y2, y0)),
                                       _mm256_mul_ps(_mm256_sub_ps(y1, y0), _mm256_sub_ps(x2, x0)));
    const u32 given = s.given - k >= 8 ? 0xFF : (1u << (s.given - k)) - 1;
    const u32 none = (u32)_mm256_movemask_ps(_mm256_cmp_ps(farea, _mm256_setzero_ps(), _CMP_EQ_OQ)) & given;
    const u32 back = cull ? (u32)_mm256_movemask_ps(_mm256_cmp_ps(farea, _mm256_setzero_ps(), _CMP_LT_OQ)) & given : 0;
    g_ge_stat.deg3d += (u32)__builtin_popcount(none);
    g_ge_stat.cull += (u32)__builtin_popcount(back);
    const __m256i bx0 =
        _mm256_max_epi32(floor_lanes8(_mm256_min_ps(_mm256_min_ps(x0, x2), _mm256_min_ps(x1, x2)), kLimit), lo_x);
    const __m256i by0 =
        _mm256_max_epi32(floor_lanes8(_mm256_min_ps(_mm256_min_ps(y0, y2), _mm256_min_ps(y1, y2)), kLimit), lo_y);
    const __m256 neg = _mm256_set1_ps(-0.0f);
    const __m256i bx1 = _mm256_min_epi32(
        _mm256_sub_epi32(
            _mm256_setzero_si256(),
            floor_lanes8(_mm256_xor_ps(_mm256_max_ps(_mm256_max_ps(x0, x2), _mm256_max_ps(x1, x2)), neg), kLimit)),
        hi_x);
    const __m256i by1 = _mm256_min_epi32(
        _mm256_sub_epi32(
            _mm256_setzero_si256(),
            floor_lanes8(_mm256_xor_ps(_mm256_max_ps(_mm256_max_ps(y0, y2), _mm256_max_ps(y1, y2)), neg), kLimit)),
        hi_y);
    const u32 empty = (u32)_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_or_si256(_mm256_cmpgt_epi32(bx0, bx1), _mm256_cmpgt_epi32(by0, by1))));
    u32 kept = given & ~none & ~back & ~empty;
    if (!kept) continue;
    // The tiles of the boxes' corners: all kept in tile t, they are kept together.
    const __m256i t0 = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(by0, kTileHShift), cols),
                                        _mm256_srli_epi32(bx0, kTileWShift));
    const __m256i t1 = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(by1, kTileHShift), cols),
                                        _mm256_srli_epi32(bx1, kTileWShift));
    alignas(32) s32 tile[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(tile), t0);
    const int t = tile[__builtin_ctz(kept)];
    const u32 one_tile = (u32)_mm256_movemask_ps(_mm256_castsi256_ps(
        _mm256_and_si256(_mm256_cmpeq_epi32(t0, t1), _mm256_cmpeq_epi32(t0, _mm256_set1_epi32(t)))));
    if ((one_tile & kept) == kept) {
      const __m256i lanes = _mm256_cmpgt_epi32(
          _mm256_and_si256(_mm256_set1_epi32((int)kept), _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128)),
          _mm256_setzero_si256());
      const __m256i low = _mm256_min_epi32(_mm256_min_epi32(a0, a1), a2);
      const __m256i high = _mm256_max_epi32(_mm256_max_epi32(a0, a1), a2);
      const __m256i box = _mm256_mullo_epi32(_mm256_add_epi32(_mm256_sub_epi32(bx1, bx0), _mm256_set1_epi32(1)),
                                             _mm256_add_epi32(_mm256_sub_epi32(by1, by0), _mm256_set1_epi32(1)));
      const __m256i work = _mm256_add_epi32(_mm256_srli_epi32(box, 1), _mm256_set1_epi32((int)kTriSetUpCost));
      s.keep_group(k, kept, t, (u32)hmin8(_mm256_blendv_epi8(_mm256_set1_epi32(INT_MAX), low, lanes)),
                   (u32)hmax8(_mm256_and_si256(high, lanes)), (u32)hsum8(_mm256_and_si256(work, lanes)));
      continue;
    }
    alignas(32) s32 b[4][8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(b[0]), bx0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(b[1]), by0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(b[2]), bx1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(b[3]), by1);
    for (; kept; kept &= kept - 1) {
      const int i = __builtin_ctz(kept);
      s.keep(k + (u32)i, b[0][i], b[1][i], b[2][i], b[3][i]);
    }
  }
}

// The vertices of a run chunk's triangle r, from its store.
inline void run_tri_vertices(const Chunk& ch, const RunTri& r, const GeScreenVertex* p[3]) {
  for (int k = 0; k < 3; ++k) p[k] = reinterpret_cast<const GeScreenVertex*>(ch.store.data() + r.at[k]);
}

// Fetches what the triangles of run chunk ch reaching tile t read: their list, and the bytes of
// the store their vertices take. The thread that set up the chunk wrote both: fetched a chunk
// ahead, all at once, their lines come while the chunk before is drawn, instead of one after
// another as the triangles ask for them.
inline void fetch_run_tile(const Chunk& ch, int t) {
  const Chunk::RunTile& rt = ch.run_tiles[t];
  const int k0 = rt.tris[0] ? __builtin_ctzll(rt.tris[0]) : 64 + __builtin_ctzll(rt.tris[1]);
  const int k1 = rt.tris[1] ? 127 - __builtin_clzll(rt.tris[1]) : 63 - __builtin_clzll(rt.tris[0]);
  const char* const list = reinterpret_cast<const char*>(ch.run_tris.data() + k0);
  const char* const list_end = reinterpret_cast<const char*>(ch.run_tris.data() + k1 + 1);
  for (const char* at = list; at < list_end; at += 64) _mm_prefetch(at, _MM_HINT_T0);
  _mm_prefetch(list_end - 1, _MM_HINT_T0);
  const u32 span = rt.span;
  const char* const store = reinterpret_cast<const char*>(ch.store.data());
  for (u32 at = span & 0xFFC0; at < span >> 16; at += 64) _mm_prefetch(store + at, _MM_HINT_T0);
}

// A run chunk's kept triangle whose snapped vertices leave no area (the only one of those kept
// that set up again draws nothing), of box corner (bx0, by0), met by the tile of pixels xa ..
// xb, ya .. yb: counted once, by the tile its box starts in.
inline void count_run_deg(int bx0, int by0, int xa, int ya, int xb, int yb) {
  if (bx0 >= xa && bx0 <= xb && by0 >= ya && by0 <= yb) ++g_ge_stat.deg3d;
}

// The triangles of run chunk ch that reach a tile (rt), in its pixels xa .. xb, ya .. yb,
// with the rows r of the chunk's state and its scissor sc, their short rows left waiting in w:
// each set up again from its vertices (its set-up counted it) and drawn as draw_tile draws a
// triangle set up.
void draw_run_tris(const TriRows& r, const Scissor& sc, const Chunk& ch, const Chunk::RunTile& rt, int xa, int ya,
                   int xb, int yb, Waiting& w) {
  for (int word = 0; word < 2; ++word)
    for (u64 bits = rt.tris[word]; bits; bits &= bits - 1) {
      const GeScreenVertex* p[3];
      run_tri_vertices(ch, ch.run_tris[(size_t)word * 64 + (size_t)__builtin_ctzll(bits)], p);
      Tri t;
      t.bx0 = t.by0 = -1;  // no box: it never draws
      const GeScreenVertex* abc[3];
      if (!tri_box<false>(p[0], p[1], p[2], 1, ch.cull, sc, t, abc)) {
        count_run_deg(t.bx0, t.by0, xa, ya, xb, yb);
        continue;
      }
      tri_planes(abc, p[2], t);
      tri_rows(r, t, 1, imax(t.by0, ya), imin(t.by1, yb), xa, xb, w, true);
    }
}

// draw_run_tris on AVX2: in the mesh's state (TriRows::lit) each set up in registers and, when
// small in the tile, drawn from them (as soft_tris_kept_avx2 draws a triangle).
__attribute__((target("avx2,popcnt"))) void draw_run_tris_avx2(const TriRows& r, const Scissor& sc, const Chunk& ch,
                                                               const Chunk::RunTile& rt, int xa, int ya, int xb, int yb,
                                                               Waiting& w) {
  if (!r.lit) {
    // tri_rows picks the rows' AVX2 code.
    draw_run_tris(r, sc, ch, rt, xa, ya, xb, yb, w);
    return;
  }
  const __m128i box_lo = box_low(sc), box_hi = box_high(sc);
  for (int word = 0; word < 2; ++word)
    for (u64 bits = rt.tris[word]; bits; bits &= bits - 1) {
      const GeScreenVertex* p[3];
      run_tri_vertices(ch, ch.run_tris[(size_t)word * 64 + (size_t)__builtin_ctzll(bits)], p);
      LitTri lt;
      lt.bx0 = lt.by0 = -1;  // no box: it never draws
      if (!lit_tri_box_avx2<false>(p[0], p[1], p[2], 1, ch.cull, box_lo, box_hi, lt)) {
        count_run_deg(lt.bx0, lt.by0, xa, ya, xb, yb);
        continue;
      }
      // Its box in the tile, as tri_rows would cut it.
      const int y0 = imax(lt.by0, ya), y1 = imin(lt.by1, yb);
      const int x0 = imax(lt.bx0, xa), x1 = imin(lt.bx1, xb);
      if (x1 - x0 < 8 && y1 - y0 < 8 && x0 <= x1 && y0 <= y1 &&
          tiny_lit_lanes_avx2(r, lt.X, lt.Y, lt.inv_area, lit_planes_avx2(lt), x0, y0, x1 - x0 + 1, y1 - y0 + 1, w,
                              true))
        continue;
      Tri t;
      lit_tri_out_avx2(lt, p[2], t);
      tri_rows_lit_avx2(r, t, 1, y0, y1, xa, xb, w, true);
    }
}

void Batch::add_to_chunk() {
  const u32 i = (u32)queue.size() - 1;
  const QueuedKind kind = queue[i].kind;
  Chunk* ch = chunk_count ? &chunks[(size_t)chunk_count - 1] : nullptr;
  const bool raw = kind == kQueuedRawTri;
  if (!ch || ch->runs >= 0 || (raw && (!ch->raw || ch->end - ch->first >= kChunkEntries)) ||
      (kind == kQueuedTri && ch->raw)) {
    ch = &next_chunk();
    ch->first = i;
    ch->raw = raw;
    ch->runs = -1;
    if (raw) raw_chunks.push_back((u16)chunk_count);
    raw_last = raw ? ch : nullptr;
    ++chunk_count;
  }
  ch->end = i + 1;
  if (!ch->raw) bin(chunk_count - 1, i);
}

void Batch::bin(int c, u32 i) {
  Chunk& ch = chunks[(size_t)c];
  TileBits& r = reached[(size_t)c];
  const Queued& q = queue[i];
  for_tiles(q, [this, c, &ch, &r, &q, i](int t) {
    ch.tile_items[t].push_back(i);
    sorted.cost[t] += entry_cost(q, t);
    if (!r.has(t)) mark(c, t);
    r.add(t);
  });
}

template <typename F>
void Batch::for_tiles(const Queued& q, F&& f) {
  const u32 tx0 = (u32)q.x0 / kTileW, tx1 = (u32)q.x1 / kTileW;
  const u32 ty0 = (u32)q.y0 / kTileH, ty1 = (u32)q.y1 / kTileH;
  for (u32 ty = ty0; ty <= ty1; ++ty)
    for (u32 tx = tx0; tx <= tx1; ++tx) f((int)(ty * kTileCols + tx));
}

inline void Batch::set_up_as(int c, int thread) {
  Chunk& ch = chunks[raw_chunks[(size_t)c]];
  if (ch.runs >= 0) {
    make_run(c, ch, thread);
    return;
  }
  // The chunk's tile lists were last read by the threads that drew an earlier queue's tiles:
  // fetched for writing now, they come while the triangles are set up.
  fetch_for_writing(ch.by_tile.data(), std::min(ch.by_tile.size(), (size_t)kChunkEntries * 2) * sizeof(u32));
  u32 count[kTiles] = {};
  int lo = kTiles, hi = -1;  // the first and last tile reached
  for (u32 i = ch.first; i < ch.end; ++i) {
    Queued& q = queue[i];
    if (q.kind == kQueuedNone) continue;
    if (q.kind == kQueuedRawTri) {
      // Set up in place, from a copy of the vertices.
      TriSlot& slot = tris[q.index];
      const RawTri r = slot.raw;
      Tri& t = slot.tri;
      const GeScreenVertex* abc[3];
      if (!tri_box(&r.v[0], &r.v[1], &r.v[2], q.mode, r.cull, states[q.state].scissor, t, abc)) {
        q.kind = kQueuedNone;
        continue;
      }
      tri_planes(abc, &r.v[2], t);
      q.kind = kQueuedTri;
      q.x0 = t.bx0;
      q.y0 = t.by0;
      q.x1 = t.bx1;
      q.y1 = t.by1;
    }
    for_tiles(q, [&count, &lo, &hi](int t) {
      ++count[t];
      lo = imin(lo, t);
      hi = imax(hi, t);
    });
  }
  // Bounds only for the tiles from the first to the last it reaches: a chunk of a few
  // triangles reaches a tile or two, and no other tile's bounds are read.
  u32 at = 0;
  TileBits r;
  for (int t = lo; t <= hi; ++t) {
    ch.tile_at[t] = at;
    at += count[t];
    if (count[t]) r.add(t);
    count[t] = ch.tile_at[t];  // where its next entry goes
  }
  const int index = raw_chunks[(size_t)c];
  reached[(size_t)index] = r;
  ch.tile_at[hi + 1] = at;
  if (ch.by_tile.size() < at) ch.by_tile.resize(at);
  u32* const by_tile = ch.by_tile.data();
  u32* const cost = work[thread].cost;
  for (u32 i = ch.first; i < ch.end; ++i) {
    const Queued& q = queue[i];
    if (q.kind == kQueuedNone) continue;
    for_tiles(q, [&](int t) {
      by_tile[count[t]++] = i;
      cost[t] += entry_cost(q, t);
    });
  }
}

void Batch::make_run(int c, Chunk& ch, int thread) {
  // What the set-up writes was last read by the threads that drew an earlier queue's tiles:
  // fetched for writing now, it comes while the run's vertices are made.
  // A run of t triangles has t + 2 vertices at most, and each of its triangles is clipped
  // into two at most.
  const size_t vertices = ch.room / 2 + 4;
  fetch_for_writing(ch.store.data(), std::min(ch.store.size(), vertices * kStoreRecord));
  if (ch.run_tris.size() < kRunRoom) ch.run_tris.resize(kRunRoom);
  fetch_for_writing(ch.run_tris.data(), ch.room * sizeof(RunTri));
  fetch_for_writing(ch.run_tiles, sizeof ch.run_tiles);
  RunSetUp set_up{ch, states[ch.state].scissor};
  ge_triangle_run(prims[(u32)ch.runs], snaps[ch.snap], ch.run, GeTriangleSink{run_tri, &set_up, run_vertices});
  g_ge_stat.tri3d += set_up.given;
  (ge_simd_level() >= kGeSimdAvx2 ? sort_run_tris_avx2 : sort_run_tris)(set_up);
  TileBits r;
  for (int t = set_up.lo; t <= set_up.hi; ++t) {
    if (!(set_up.tris[t][0] | set_up.tris[t][1])) continue;
    r.add(t);
    ch.run_tiles[t] = Chunk::RunTile{{set_up.tris[t][0], set_up.tris[t][1]},
                                     set_up.first[t] | (set_up.last[t] + (u32)sizeof(GeScreenVertex)) << 16};
    work[thread].cost[t] += set_up.cost[t];
  }
  reached[raw_chunks[(size_t)c]] = r;
}

void Batch::gather_tiles(int threads) {
  for (const u16 c : raw_chunks) {
    const TileBits& r = reached[c];
    for (int w = 0; w < 2; ++w)
      for (u64 bits = r.w[w]; bits; bits &= bits - 1) mark(c, w * 64 + __builtin_ctzll(bits));
  }
  // The work as the threads that sorted the entries summed it, taken and cleared. Only the
  // threads drawing the queue set its chunks up, those below `threads`.
  u32 cost[kTiles];
  for (int t = 0; t < kTiles; ++t) cost[t] = sorted.cost[t];
  sorted = TileWork{};
  for (int i = 0; i < threads; ++i) {
    TileWork& tw = work[i];
    for (int t = 0; t < kTiles; ++t) cost[t] += tw.cost[t];
    tw = TileWork{};
  }
  // The tiles some chunk reaches: those with a chunk marked in a word of theirs.
  const size_t groups = ((size_t)chunk_count + 63) / 64;
  for (int t = 0; t < kTiles; ++t) {
    u64 any = 0;
    for (size_t g = 0; g < groups; ++g) any |= tile_chunks[g * kTiles + (size_t)t];
    if (any) tiles.push_back((u16)t);
  }
  u64 total = 0, heaviest = 0;
  for (const u16 t : tiles) {
    total += cost[t];
    heaviest = std::max<u64>(heaviest, cost[t]);
  }
  // The runs of tiles of at most `limit` work each, taken in turn as long as they fit:
  // false when more than `threads` runs are needed.
  shares.resize((size_t)threads + 1);
  auto cut = [&](u64 limit) {
    int n = 0;
    u64 sum = 0;
    shares[0] = 0;
    for (size_t i = 0; i < tiles.size(); ++i) {
      if (sum + cost[tiles[i]] > limit && sum > 0) {
        if (++n == threads) return false;
        shares[(size_t)n] = (u16)i;
        sum = 0;
      }
      sum += cost[tiles[i]];
    }
    // Threads left without a share take from the others'.
    while (n < threads) shares[(size_t)++n] = (u16)tiles.size();
    return true;
  };
  u64 lo = std::max<u64>(heaviest, (total + (u64)threads - 1) / (u64)threads), hi = std::max<u64>(total, 1);
  while (lo < hi) {
    const u64 mid = lo + (hi - lo) / 2;
    if (cut(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  cut(lo);
  for (int i = 0; i < threads; ++i)
    std::sort(tiles.begin() + shares[(size_t)i], tiles.begin() + shares[(size_t)i + 1],
              [&cost](u16 a, u16 b) { return cost[a] > cost[b]; });
}

inline void Batch::fetch_ahead(const u32* it, const u32* end) const {
  constexpr std::ptrdiff_t kEntriesAhead = 8, kTrisAhead = 4;
  if (end - it > kEntriesAhead) _mm_prefetch(reinterpret_cast<const char*>(&queue[it[kEntriesAhead]]), _MM_HINT_T0);
  if (end - it > kTrisAhead) {
    const Queued& q = queue[it[kTrisAhead]];
    if (q.kind == kQueuedTri) {
      const char* const tri = reinterpret_cast<const char*>(&tris[q.index].tri);
      for (size_t at = 0; at < sizeof(Tri); at += 64) _mm_prefetch(tri + at, _MM_HINT_T0);
      _mm_prefetch(tri + sizeof(Tri) - 1, _MM_HINT_T0);
    }
  }
}

void Batch::draw_tile(int t) const {
  constexpr std::ptrdiff_t kChunkHeadAhead = 8;  // a chunk's first entries fetched at once
  const int xa = t % kTileCols * kTileW, ya = t / kTileCols * kTileH;
  const int xb = imin(xa + kTileW, kGeScreenW) - 1, yb = imin(ya + kTileH, kGeScreenH) - 1;
  Waiting w;
  int waiting_mode = 0;
  int active = -1;  // the state this thread draws with
  for (int g = 0, groups = (chunk_count + 63) / 64; g < groups; ++g) {
    const u64 group = tile_chunks[(size_t)g * kTiles + (size_t)t];
    for (u64 bits = group; bits; bits &= bits - 1) {
      const Chunk& ch = chunks[(size_t)g * 64 + (size_t)__builtin_ctzll(bits)];
      // What the next chunks of the group that reach the tile begin with, fetched while this
      // one's entries are drawn, each a step further: the second one's record (its head and
      // the tile's list bounds), and the tile's list of the next one, whose record came
      // while the chunk before was drawn (a run chunk's whole list and the vertices it
      // reads). This chunk's list came so, but for the group's first, and the entries it
      // starts with are fetched now.
      if (ch.runs >= 0 && bits == group) fetch_run_tile(ch, t);
      if (ch.runs < 0)
        for (const u32 *first = ch.tile_begin(t), *end = ch.tile_end(t), *it = first;
             it != end && it - first < kChunkHeadAhead; ++it)
          _mm_prefetch(reinterpret_cast<const char*>(&queue[*it]), _MM_HINT_T0);
      if (const u64 rest = bits & (bits - 1)) {
        const Chunk& next = chunks[(size_t)g * 64 + (size_t)__builtin_ctzll(rest)];
        if (next.runs >= 0) {
          fetch_run_tile(next, t);
        } else {
          _mm_prefetch(reinterpret_cast<const char*>(next.tile_begin(t)), _MM_HINT_T0);
        }
        if (const u64 later = rest & (rest - 1)) {
          const Chunk& after = chunks[(size_t)g * 64 + (size_t)__builtin_ctzll(later)];
          _mm_prefetch(reinterpret_cast<const char*>(&after), _MM_HINT_T0);
          _mm_prefetch(after.runs >= 0 ? reinterpret_cast<const char*>(&after.run_tiles[t])
                                       : reinterpret_cast<const char*>(&after.tile_at[t + 1]),
                       _MM_HINT_T0);
        }
      }
      if (ch.runs >= 0) {
        // A run chunk: its triangles, of one state, set up from their vertices.
        if (ch.state != active) {
          if (w.n) shade_waiting(w, waiting_mode);
          states[ch.state].use();
          active = ch.state;
        }
        if (w.n && waiting_mode != 1) shade_waiting(w, waiting_mode);
        g_ge_in3d = waiting_mode = 1;
        const QueuedState& st = states[ch.state];
        (ge_simd_level() >= kGeSimdAvx2 ? draw_run_tris_avx2 : draw_run_tris)(st.tri_shared[1], st.scissor, ch,
                                                                              ch.run_tiles[t], xa, ya, xb, yb, w);
        continue;
      }
      for (const u32 *it = ch.tile_begin(t), *const end = ch.tile_end(t); it != end; ++it) {
        fetch_ahead(it, end);
        const Queued& q = queue[*it];
        if (q.state != active) {
          if (w.n) shade_waiting(w, waiting_mode);
          states[q.state].use();
          active = q.state;
        }
        const TriRows& rows = states[q.state].tri_shared[q.mode];
        const int y0 = imax(q.y0, ya), y1 = imin(q.y1, yb);
        const bool tri = q.kind == kQueuedTri;
        if (tri && !rows.clear) {
          if (w.n && waiting_mode != q.mode) shade_waiting(w, waiting_mode);
          g_ge_in3d = waiting_mode = q.mode;
          tri_rows(rows, tris[q.index].tri, q.mode, y0, y1, xa, xb, w, true);
          continue;
        }
        if (w.n) shade_waiting(w, waiting_mode);
        g_ge_in3d = q.mode;
        if (q.kind == kQueuedSprite) {
          sprite_rows(sprites[q.index], y0, y1, xa, xb);
        } else if (q.kind == kQueuedClear) {
          clear_rows(clears[q.index], y0, y1, xa, xb);
        } else {
          tri_rows(rows, tris[q.index].tri, q.mode, y0, y1, xa, xb);
        }
      }
    }
  }
  if (w.n) shade_waiting(w, waiting_mode);
  ge_pixel_snap_use(nullptr);
  ge_tex_snap_use(nullptr);
}

__attribute__((target("avx2,popcnt"))) void set_up_avx2(Batch& b, int c, int thread) { b.set_up_as(c, thread); }
void Batch::set_up(int c, int thread) {
  if (ge_simd_level() >= kGeSimdAvx2) {
    set_up_avx2(*this, c, thread);
  } else {
    set_up_as(c, thread);
  }
}

// The stages of a batch's job (the Batch is the context): chunk i set up, then the tiles the
// chunks reach, tile i drawn.
void set_up_chunk(void* ctx, int i, int thread) { static_cast<Batch*>(ctx)->set_up(i, thread); }
void draw_tile(void* ctx, int i, int) {
  const Batch& b = *static_cast<const Batch*>(ctx);
  b.draw_tile(b.tiles[(size_t)i]);
}
JobStage tiles_stage(void* ctx) {
  Batch& b = *static_cast<Batch*>(ctx);
  b.gather_tiles(b.threads);
  return JobStage{draw_tile, (int)b.tiles.size(), b.shares.data()};
}

void pixel_key(PixelKey& k) {
  const u32 w[] = {g_ge.fb_ptr,       g_ge.fb_width,    g_ge.fb_format,  g_ge.z_ptr,         g_ge.z_width,
                   g_ge.scissor_x1,   g_ge.scissor_y1,  g_ge.scissor_x2, g_ge.scissor_y2,    g_ge.z_test_enable,
                   g_ge.z_write_mask, g_ge.z_func,      g_ge.min_z,      g_ge.max_z,         g_ge.tex_enable,
                   g_ge.tex_swizzle,  g_ge.clear_mode,  g_ge.clear_word, g_ge.blend_enable,  g_ge.blend_mode,
                   g_ge.blend_fix_a,  g_ge.blend_fix_b, g_ge.tex_addr,   g_ge.tex_bufw,      g_ge.tex_format,
                   g_ge.tex_wrap,     g_ge.tex_func,    g_ge.tex_env,    g_ge.tex_filter,    g_ge.tex_width,
                   g_ge.tex_height,   g_ge.clut_addr,   g_ge.clut_mode,  g_ge.clut_loads,    g_ge.alpha_test_enable,
                   g_ge.alpha_test,   g_ge.fog_enable,  g_ge.fog_color,  g_ge.dither_enable, g_ge.color_mask,
                   g_ge.alpha_mask,   g_ge.shade_model};
  static_assert(sizeof w == sizeof k.w);
  std::memcpy(k.w, w, sizeof w);
  std::memcpy(k.dither, g_ge.dither, sizeof k.dither);
}

Target current_target() {
  return Target{ge_ram(), ge_framebuffer(), g_ge.fb_width ? g_ge.fb_width : 512, (g_ge.fb_format & 3) == 3 ? 4u : 2u,
                ge_zbuf_stride()};
}

// The key of the current state, worked out again only when the state has changed.
const PixelKey& current_key() {
  if (s_key_gen != g_ge_state_gen) {
    pixel_key(s_key);
    s_key_gen = g_ge_state_gen;
  }
  return s_key;
}

// Finishes the job the workers draw, helping with its chunks and tiles.
void finish_out() {
  if (!s_out) return;
  workers().finish();
  s_out->clear();
  s_out = nullptr;
}

// Hands the filled queue to the workers and starts the other queue. When the workers still
// draw the other queue, the filled one is their second job: its chunks are set up by the
// threads that find nothing left of the first, and its tiles drawn once the first is drawn,
// while this thread waits for the first, to fill that queue again.
void submit() {
  Batch& b = *s_fill;
  b.threads = workers().count();
  if (b.raw_chunks.empty()) {
    workers().start(tiles_stage(&b), &b, g_ge_state_gen);
  } else {
    workers().start(set_up_chunk, &b, (int)b.raw_chunks.size(), g_ge_state_gen, tiles_stage);
  }
  if (s_out) {
    workers().finish_first();
    s_out->clear();
  }
  s_out = &b;
  s_fill = &b == &s_batches[0] ? &s_batches[1] : &s_batches[0];
}

// Draws every queued primitive and returns when all are drawn.
void flush_queue() {
  shade_kept();
  if (!s_ready) return;
  Batch& b = *s_fill;
  if (b.chunk_count > 0) {
    if (workers().count() == 1 || (b.px < kParallelPixels && !s_out)) {
      // No worker (they could not be started), or too little to hand over to workers that are
      // not drawing already: drawn here.
      for (int c = 0; c < (int)b.raw_chunks.size(); ++c) b.set_up(c, 0);
      b.gather_tiles(1);
      for (const u16 t : b.tiles) b.draw_tile(t);
      b.clear();
    } else {
      submit();
      finish_out();
    }
  } else {
    // Only primitives that drew nothing (a triangle culled as it was set up): the state record
    // opened for them goes too, or the next primitive would be queued with it whatever the
    // state has become.
    b.clear();
    finish_out();
  }
  s_ready = false;
}

// Before a primitive: when the pixel state has changed since the last one queued, the next
// one queued starts a state of its own, or, when it draws elsewhere, the queued ones are drawn
// first.
__attribute__((noinline)) void flush_if_stale_again() {
  const PixelKey& key = current_key();
  s_ready_seen = g_ge_state_gen;
  if (key == s_ready_key) return;
  if (!(current_target() == s_ready_target)) {
    flush_queue();
    return;
  }
  s_ready_key = key;
  s_fill->open = -1;
  s_fill->open_holds = 0;
}
// Queues a primitive of a batch whose rows may go to different threads: entry index of the
// batch's tris or sprites, with its box (a raw triangle's is found by its set-up), of about px
// bounding-box pixels; hands the queue to the workers once it is big enough and they are free,
// or once it is full. With a GPU backend, which reads video memory and resolves the texture
// unit between the rasteriser's primitives, each is drawn at once.
void enqueue(QueuedKind kind, int mode, u32 index, int x0, int y0, int x1, int y1, u64 px) {
  Batch& b = *s_fill;
  if (s_prefetchw && b.queue.size() + 8 < kQueueMax)
    asm volatile("prefetchw %0" ::"m"(*reinterpret_cast<const char*>(b.queue.next() + 8)));
  b.queue.push_back(Queued{kind, (u8)mode, (u16)b.open, index, (s16)x0, (s16)y0, (s16)x1, (s16)y1});
  b.add_to_chunk();
  b.px += px;
  if (!ge_backend_is_software()) {
    flush_queue();
  } else if (queue_due(b)) {
    submit();
  }
}

// The queue being filled, with a state record for the current pixel state (tex: it textures)
// for the primitive about to be queued, and what its triangles of the mode share: the pixel
// pipeline and texture unit resolved for it are kept in the record.
__attribute__((noinline)) Batch& make_ready_again(bool tex, int mode) {
  Batch& b = *s_fill;
  // The queue's entries and triangles get their whole room at once: grown entry by entry they
  // would leave the memory of each smaller copy behind.
  if (!b.queue.items) {
    b.queue.reserve();
    b.tris.items.reserve(kQueueMax);
    // A chunk has an entry at the least.
    b.tile_chunks = std::make_unique_for_overwrite<u64[]>(kQueueMax / 64 * kTiles);
  }
  if (!s_ready) {
    s_ready = true;
    s_ready_target = current_target();
    s_ready_key = current_key();
    s_ready_seen = g_ge_state_gen;
  }
  if (b.open < 0) {
    QueuedState& st = b.states.add();
    ge_pixel_snap_take(st.pixel.get());
    st.textured = tex;
    if (tex) ge_tex_snap_take(st.tex.get());
    st.scissor = Scissor{(int)g_ge.scissor_x1, (int)g_ge.scissor_y1, (int)g_ge.scissor_x2, (int)g_ge.scissor_y2};
    st.has_tri_shared[0] = st.has_tri_shared[1] = false;
    b.open = (int)b.states.size() - 1;
    b.open_holds = 1;
  }
  QueuedState& st = b.states[(u32)b.open];
  if (mode >= 0 && !st.has_tri_shared[mode]) {
    st.tri_shared[mode] = tri_state(mode);
    st.has_tri_shared[mode] = true;
    b.open_holds |= (u8)(2 << mode);
  }
  return b;
}

}  // namespace ge_raster_internal
