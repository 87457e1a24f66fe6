// Label tables and sprite text.
#include "game/menu/text/sprite_text.h"

#include <array>

#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/list_slots.h"
#include "game/hud/hud.h"
#include "game/mission/mission.h"
#include "game/world/world_helpers.h"
#include "runtime/core/alx.h"
#include "runtime/core/game_notes.h"

// Turns label numbers into text of the configured language and queues sprite-pack entries as
// vertices and primitive words in the current GE list. The label drawers find a row in a resource
// and hand its fields to Text_DrawString. The sprite drawers ask ResPack_FindEntry for the part
// count, stop on a negative one, build their vertices in frame memory and then emit the words.
// Text_SpriteDraw and Text_SpriteDrawEx rely on the vertex type already in the list: kVtypeSprite
// for the first, kVtypeColour for the second. For animated entries SpriteAnim_Draw checks the
// keys, SpriteAnim_FindKeys picks the two around the time and SpriteAnim_DrawPart blends them.
PROVISIONAL_VALUE(k_MmesResourceIds, std::array<s32, kLanguages>{60, 61, 62, 63, 64, 65, 66});

namespace {

// The first key of an entry: after its part records.
u32 first_key(ResPackViewP pack, ResPackEntryP e) { return pack->pack + e->offset + kResPackPartBytes * e->partCount; }

// The keys of an animated entry that lie inside its pack. The count is the pack's own (a
// disc's or a mod's file): taken as the game takes it (a negative one is none), then held to
// the keys the pack's bytes hold, so that the search never walks past the pack, nor for as long
// as a count of two thousand million would have it.
s32 keys_inside(ResPackViewP pack, s32 entry) {
  const ResPackEntryP e = respack_entry(pack, entry);
  const s32 claimed = static_cast<s32>(e->keyCount);
  if (claimed <= 0) return 0;
  // A packEnd of 0 sets no limit of its own, so the end of guest RAM stands in for it.
  const u64 end = pack->packEnd != 0 ? pack->packEnd : kGuestRamSize;
  const u64 at = first_key(pack, e) & kGuestAddrMask;
  // Whole keys only: 200 bytes left hold two keys of 92. The at < end test comes first because the
  // unsigned subtraction would otherwise wrap to a huge room.
  const u64 room = at < end ? (end - at) / kSpriteKeyBytes : 0;
  if (static_cast<u64>(claimed) <= room) return claimed;
  game_note_once("SpriteAnim keys outside their pack",
                 "sprite pack %08x: entry %d claims %d keys, its pack holds %u: the rest are not read", pack->pack,
                 entry, claimed, static_cast<u32>(room));
  // Here room is below claimed, so it fits an s32.
  return static_cast<s32>(room);
}

}  // namespace

// The result indexes the seven resource ids and the seven texts of a label row with no further
// check, so both bounds are needed here.
s32 text_language(Game g) {
  const s32 language = Config_Language(g, g_Config.ptr());
  return language >= 0 && language < kLanguages ? language : 0;
}

// Labels are fixed 32-byte slots after a 4-byte header, so label 3 starts at +100. The label must
// be one the table holds.
GAME_BODY(MMES_String, u32, s32 label) {
  const s32 id = *k_MmesResourceIds[text_language(g)];
  return Res_GetById(g, id) + 4 + kMmesLabelBytes * static_cast<u32>(label);
}

// Row 2 starts at 4 + 2 * 244 = 492. The texts are the row's first field, so language 3 is simply
// 96 bytes into the row. dx and dy shift the position stored in the row.
GAME_BODY(Text_DrawLocalizedAt, void, u32 ctx, s32 row, s16 dx, s16 dy, u32 colour) {
  const LocLabelRowP r(Res_GetById(g, kLocLabelResource) + 4 + sizeof(LocLabelRow) * static_cast<u32>(row));
  const Ptr<const char> text(r.addr() + 32 * static_cast<u32>(text_language(g)));
  Text_DrawString(g, ctx, r->font, text, r->style, static_cast<s16>(r->x + dx), static_cast<s16>(r->y + dy), r->flags,
                  r->align, colour != 0 ? colour : r->colour);
}

GAME_BODY(Text_DrawLocalized, void, u32 ctx, s32 row, u32 colour) {
  const LocLabelRowP r(Res_GetById(g, kLocLabelResource) + 4 + sizeof(LocLabelRow) * static_cast<u32>(row));
  const Ptr<const char> text(r.addr() + 32 * static_cast<u32>(text_language(g)));
  Text_DrawString(g, ctx, r->font, text, r->style, r->x, r->y, r->flags, r->align, colour != 0 ? colour : r->colour);
}

namespace {
// Rounds toward zero and keeps the low 16 bits: -3.7 becomes -3.
s16 trunc16(f32 v) { return static_cast<s16>(alx_trunc_w_s(v)); }
}  // namespace

GAME_BODY(Text_SpriteDraw, void, ResPackViewP pack, s32 entry, s16 x, s16 y, s32 part, f32 scale, u8 anchored) {
  s32 count = ResPack_FindEntry(g, pack, entry);
  if (count < 0) return;
  s32 first = 0;
  if (part >= 0) count = 1, first = part;
  // The count that comes back sizes the block, bounds the loop and sets the number of primitive
  // words, so these three must keep using the same value. A part takes 20 bytes, two vertices of
  // 10.
  count = frame_mem_items(count, 20, "Text_SpriteDraw: a sprite entry's parts");
  const u32 block = FrameMem_Alloc(g, count * 20, 16);
  const Ptr<TextSpriteVertex> v(block);
  for (s32 i = 0; i < count; ++i) {
    const SpritePartP p(ResPack_GetRecord(g, pack, entry, first++));
    if (!p) continue;
    const SpriteCorner& c0 = p->corners[0];
    const SpriteCorner& c2 = p->corners[2];
    Ptr<TextSpriteVertex> a = v + 2 * i, b = a + 1;
    // A sprite primitive needs just two opposite corners, here top left and bottom right.
    a->u = c0.u, a->v = c0.v, b->u = c2.u, b->v = c2.v;
    // Scaling comes before truncation: 10.5 at scale 1.5 is 15.75 and lands on 15.
    const s32 x0 = static_cast<s32>(c0.x * scale), y0 = static_cast<s32>(c0.y * scale);
    const s32 x2 = static_cast<s32>(c2.x * scale), y2 = static_cast<s32>(c2.y * scale);
    // Anchoring drops the part's own offset and keeps its size. With corners at 10 and 42 and x =
    // 100, an anchored part spans 100 to 132, an unanchored one 110 to 142.
    if (anchored) {
      a->x = x, a->y = y;
      b->x = static_cast<s16>(x + x2 - x0), b->y = static_cast<s16>(y + y2 - y0);
    } else {
      a->x = static_cast<s16>(x + x0), a->y = static_cast<s16>(y + y0);
      b->x = static_cast<s16>(x + x2), b->y = static_cast<s16>(y + y2);
    }
  }
  text_emit_vertices(g, block);
  // The GE moves its vertex address on after a primitive, so one address serves the whole block
  // and the next word draws the next pair.
  for (s32 i = 0; i < count; ++i) GeList_PutWord(g, ge_current_list(), kPrimSprites2);
}

// At scale 1 and without an offset the parts land at the coordinates stored in the pack.
GAME_BODY(Text_SpriteDrawDefault, void, ResPackViewP pack, s32 entry, s32 part) {
  Text_SpriteDraw(g, pack, entry, 0, 0, part, kSpriteDefaultScale, 0);
}

GAME_BODY(Text_SpriteDrawEx, void, ResPackViewP pack, s32 entry, u32 colourA, u32 colourB, f32 phase) {
  s32 count = ResPack_FindEntry(g, pack, entry);
  if (count < 0) return;
  // 128 bytes are eight 16-byte vertices: a part is drawn as two fans of four.
  count = frame_mem_items(count, 128, "Text_SpriteDrawEx: a sprite entry's parts");
  const u32 block = FrameMem_Alloc(g, count * 128, 16);
  const Ptr<TextColourVertex> v(block);
  s16 d[4];
  // Signed, because a channel may fall from colourA to colourB; the range is -255 to 255.
  for (s32 c = 0; c < 4; ++c) d[c] = static_cast<s16>(colour_byte(colourB, c) - colour_byte(colourA, c));
  for (s32 i = 0; i < count; ++i) {
    const SpritePartP p(ResPack_GetRecord(g, pack, entry, i));
    if (!p) continue;
    const SpriteCorner c[4] = {p->corners[0], p->corners[1], p->corners[2], p->corners[3]};
    const s32 w = static_cast<s32>(c[2].x) - static_cast<s32>(c[0].x);
    u32 stop[3];
    for (s32 j = 0; j < 3; ++j) {
      // For a part at least one pixel wide the width cancels out and ph is j / 2 + phase. At phase
      // 1.5 the stops are 1.5, 2.0 and 2.5, which fold to 0.5, 0 and 0.5 and give weights 1, 0 and
      // 1; weight 0 is colourA, weight 1 colourB.
      f32 ph = static_cast<f32>(w) * kTextShineSplit * static_cast<f32>(j) / (2.0f * static_cast<f32>(w)) + phase;
      if (kTextShinePeriod < ph) ph -= kTextShinePeriod;
      if (kTextShineSplit < ph) ph = kTextShinePeriod - ph;
      const f32 weight = 2.0f * ph;
      u32 col = 0;
      for (s32 b = 0; b < 4; ++b) {
        const s32 val = colour_byte(colourA, b) + static_cast<s32>(static_cast<f32>(d[b]) * weight);
        // The mask keeps a channel from spilling into its neighbours.
        col |= (static_cast<u32>(val) & 0xFF) << (8 * b);
      }
      stop[j] = col;
    }
    const s16 x0 = trunc16(c[0].x);
    const TextColourVertex top{static_cast<s16>(c[0].u + trunc16((c[1].u - c[0].u) * kTextShineSplit)),
                               c[1].v,
                               stop[1],
                               static_cast<s16>(x0 + trunc16((c[1].x - c[0].x) * kTextShineSplit)),
                               trunc16(c[1].y),
                               0,
                               0};
    const TextColourVertex bottom{static_cast<s16>(c[0].u + trunc16((c[2].u - c[0].u) * kTextShineSplit)),
                                  c[2].v,
                                  stop[1],
                                  static_cast<s16>(x0 + trunc16((c[2].x - c[0].x) * kTextShineSplit)),
                                  trunc16(c[2].y),
                                  0,
                                  0};
    const auto corner = [&](s32 k, u32 colour) {
      return TextColourVertex{c[k].u, c[k].v, colour, trunc16(c[k].x), trunc16(c[k].y), 0, 0};
    };
    // Both fans run round their outline in order and share the points top and bottom with the same
    // colour, so the halves meet without a seam.
    const Ptr<TextColourVertex> o = v + 8 * i;
    o[0] = corner(0, stop[0]);
    o[1] = top;
    o[2] = bottom;
    o[3] = corner(3, stop[0]);
    o[4] = top;
    o[5] = corner(1, stop[2]);
    o[6] = corner(2, stop[2]);
    o[7] = bottom;
  }
  text_emit_vertices(g, block);
  for (s32 i = 0; i < 2 * count; ++i) GeList_PutWord(g, ge_current_list(), kPrimFan4);
}

GAME_BODY(SpriteAnim_FindKeys, void, ResPackViewP pack, s32 entry, s32 time, Ptr<u32> key1, Ptr<u32> key0) {
  const u32 keys = first_key(pack, respack_entry(pack, entry));
  const s32 n = keys_inside(pack, entry);
  // The search stops at the first key not before time, so frames must ascend. With keys at 0, 10
  // and 20, time 4 gives the first and second, time 10 the second twice, and time 25 runs out and
  // gives the first twice.
  for (s32 h = 0; h < n; ++h) {
    const u32 key = keys + kSpriteKeyBytes * static_cast<u32>(h);
    const s32 frame = load<s32>(key);
    if (time < frame) {
      *key1 = key;
      *key0 = keys + kSpriteKeyBytes * static_cast<u32>(h > 0 ? h - 1 : 0);
      return;
    }
    if (time == frame) {
      *key1 = key;
      *key0 = key;
      return;
    }
  }
  *key1 = keys;
  *key0 = keys;
}

GAME_BODY(SpriteAnim_DrawPart, void, ResPackViewP pack, SpritePartP part, u32 key0, u32 key1, s32 time) {
  pack->drawCounter = pack->drawCounter + 1;
  GuestFrame f(g);
  const Ptr<Vec4> rgba = f.alloc<Vec4>();
  const Ptr<Vec4> corner = f.alloc<Vec4>();
  const Ptr<Mtx> m = f.alloc<Mtx>();
  u32 colours[4];
  const bool fixed = (pack->drawFlags & kPackFlagFixedColours) != 0;
  // With fixed colours neither the ratio nor the key colours are read.
  const f32 t = fixed ? 0.0f : Hud_KeyRatio(g, key0, key1, time);
  for (s32 c = 0; c < 4; ++c) {
    const SpriteCorner& pc = part->corners[c];
    if (fixed) {
      *rgba = Vec4{kSpriteFixedColour, kSpriteFixedColour, kSpriteFixedColour, kSpriteFixedAlpha};
    } else {
      // A corner stores alpha before blue while a key stores blue before alpha. Naming the fields
      // puts both in the key's order; copying the four bytes as they lie would swap the two
      // channels.
      const u8 partBytes[4] = {pc.red, pc.green, pc.blue, pc.alpha};
      f32 ch[4];
      for (s32 k = 0; k < 4; ++k) {
        // Corner 2's blue, for example, is at 32 + 4 * 2 + 2 = 42 in the key.
        const f32 a = static_cast<f32>(load<u8>(key0 + 32 + 4 * static_cast<u32>(c) + static_cast<u32>(k)));
        const f32 b = static_cast<f32>(load<u8>(key1 + 32 + 4 * static_cast<u32>(c) + static_cast<u32>(k)));
        // A part byte of 255 and a blended key byte of 51 give 255 * 51 / 65025 = 0.2.
        ch[k] = static_cast<f32>(partBytes[k]) * Hud_Lerp(g, a, b, t) * kSpriteColourScale;
      }
      *rgba = Vec4{ch[0], ch[1], ch[2], ch[3]};
    }
    colours[c] = Color_PackRgba(g, rgba);
  }
  const bool transform = (pack->drawFlags & kPackFlagKeyTransform) != 0;
  // Must run before the corner loop, which reads m; without the flag m stays unset and unread.
  if (transform) Hud_DrawTransformedSprite(g, pack.addr(), m, key0, key1, time);
  const u32 block = FrameMem_Alloc(g, 64, 16);
  const Ptr<TextColourVertex> v(block);
  for (s32 c = 0; c < 4; ++c) {
    const SpriteCorner& pc = part->corners[c];
    *corner = Vec4{pc.x, pc.y, 0.0f, 1.0f};
    // Transforms in place, which works because corner is refilled on each pass. Its fourth
    // component of 1 lets the matrix's translation apply, and truncation to pixels waits until
    // afterwards.
    if (transform) Mtx_TransformVec4(g, corner, corner, m);
    v[c] = {pc.u, pc.v, colours[c], trunc16(corner->x), trunc16(corner->y), kSpriteAnimDepth, 0};
  }
  GeList_Draw(g, ge_current_list(), kPrimFan, kVtypeColour, 4, 0, block);
}

GAME_BODY(SpriteAnim_Draw, void, ResPackViewP pack, s32 time, s32 entry) {
  const s32 parts = ResPack_FindEntry(g, pack, entry);
  if (parts < 0) return;
  // An entry without keys has nothing to interpolate: it draws nothing; nor does one whose keys
  // lie past its pack.
  const u32 claimed = respack_entry(pack, entry)->keyCount;
  // The test comes before the search because SpriteAnim_FindKeys returns the first key's address
  // even when it finds none, and SpriteAnim_DrawPart would read it. A negative count passes: both
  // results are then the first key's address.
  if (claimed == 0 || (static_cast<s32>(claimed) > 0 && keys_inside(pack, entry) == 0)) return;
  GuestFrame f(g);
  const Ptr<u32> key1 = f.alloc<u32>(), key0 = f.alloc<u32>();
  for (s32 k = 0; k < parts; ++k) {
    // Keys belong to the entry, not to a part, so the parts of one call share the same pair.
    SpriteAnim_FindKeys(g, pack, entry, time, key1, key0);
    SpriteAnim_DrawPart(g, pack, SpritePartP(ResPack_GetRecord(g, pack, entry, k)), *key0, *key1, time);
  }
}
