// The effect library's reader, the one-time preparation of an effect entry, the look-up of an
// effect by name, and the level-of-detail links of a freshly loaded region.
#include "game/engine/objects/effect_library.h"

#include <algorithm>

#include "game/engine/resources/res_registry.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/libc/libc.h"

GAME_BODY(Res_EffectLibInit, void, EffectLibReaderP reader, u32 library) { Res_EffectLibAttach(g, reader, library); }

GAME_BODY(Res_EffectLibAttach, void, EffectLibReaderP reader, u32 library) {
  reader->base = Ptr<EffectLibHeader>(library);
  reader->records = Ptr<EffectLibRecord>(library + sizeof(EffectLibHeader));
}

GAME_BODY(Res_EffectLibRelease, void, EffectLibReaderP reader) {}

GAME_BODY(Res_EffectLibIsOpen, s32, EffectLibReaderP reader) { return reader->base->magic == kEffectLibMagic; }

GAME_BODY(Res_EffectLibGetEntry, EffectEntryP, EffectLibReaderP reader, s32 n) {
  const u32 base = reader->base.addr();
  if (!Res_EffectLibIsOpen(g, reader)) return EffectEntryP(base);
  if (n < 0 || n >= reader->base->record_count) return EffectEntryP{};
  return EffectEntryP(base + reader->records[n].offset);
}

GAME_BODY(Res_EffectLibFindByName, s32, EffectLibReaderP reader, Ptr<const char> name) {
  if (!Res_EffectLibIsOpen(g, reader)) return -1;
  const s32 n = reader->base->record_count;
  for (s32 i = 0; i < n; ++i)
    if (libc::strcasecmp(g, (reader->records + i).at(&EffectLibRecord::name), name) == 0) return i;
  return -1;
}

GAME_BODY(Res_GetEffectLibrary, s32, Ptr<const char> name) {
  GuestFrame f(g);
  const EffectLibReaderP reader = f.alloc<EffectLibReader>();
  Res_EffectLibInit(g, reader, 0);
  const CdiEntryP entry = CDI_EntryById(g, g_CDI_Registry.ptr(), kEffectLibraryId);
  // No library: the id maps to no entry, or to one without data.
  if (!entry || entry->data == 0) {
    Res_EffectLibRelease(g, reader);
    return -1;
  }
  Res_EffectLibAttach(g, reader, entry->data);
  const s32 index = Res_EffectLibFindByName(g, reader, name);
  Res_EffectLibRelease(g, reader);
  return index;
}

namespace {

// The library's angle unit to the drawer's: k0 - x for a positive x, else x + k0, scaled.
f32 convert_roll(f32 x) {
  const f32 y = x > 0.0f ? k_EffectRollOffset - x : x + k_EffectRollOffset;
  return y * k_EffectRollScale;
}

// The texture name of a layer: its slot among the entry's names, or the default name for an
// entry without names or an index outside them. The replacement of the fragment stays within
// the name's slot (or, for the default name, within that name).
Ptr<char> layer_texture_name(Game g, EffectEntryP e, s16 index, u32* room) {
  const s32 n = e->texture_count;
  if (n <= 0 || index < 0 || index >= n) {
    *room = libc::strlen(g, k_EffectDefaultTexture) + 1;
    return Ptr<char>(k_EffectDefaultTexture.addr());
  }
  *room = kEffectTextureNameBytes;
  return Ptr<char>(e.addr() + sizeof(EffectEntry) + kEffectTextureNameBytes * static_cast<u32>(index));
}

void replace_fragment(Game g, Ptr<char> name, u32 room) {
  const Ptr<char> at = libc::strstr(g, name, k_EffectTextureFragment);
  if (!at) return;
  const u32 used = at.addr() - name.addr();
  if (used < room) guest_copy_str(at.addr(), k_EffectTextureReplacement.addr(), room - used);
}

}  // namespace

s32 effect_entry_layers(Game g, EffectEntryP e) {
  const s32 n = e->texture_count;
  const u32 table = e.addr() + sizeof(EffectEntry) + kEffectTextureNameBytes * static_cast<u32>(n);
  const s32 count = Ptr<EffectLayerTable>(table)->layer_count;
  const CdiEntryP library = CDI_EntryById(g, g_CDI_Registry.ptr(), kEffectLibraryId);
  if (library->data == 0) return count;
  // Counted in 64 bits: a size word near the top of the range does not wrap round.
  const u64 start = library->data, end = start + library->size;
  const u64 head = e.addr();
  if (head < start || head + sizeof(EffectEntry) > end || n < 0) return -1;
  const u64 layers = u64{table} + sizeof(EffectLayerTable);
  if (layers > end) return -1;
  return static_cast<s32>(std::min<u64>(static_cast<u64>(count), (end - layers) / sizeof(EffectLayer)));
}

GAME_BODY(Res_PrepareEffect, void, EffectEntryP e) {
  // The layer count and the texture-name count are data: only what lies inside the library is
  // rewritten. An entry whose layers run past the library's end keeps the layers that fit and
  // says so in its count, which the effect objects then walk.
  const s32 fitting = effect_entry_layers(g, e);
  if (fitting < 0) return;
  if (e->prepared != 0) return;
  e->prepared = 1;
  e->bounding_size = 0.0f;
  const s32 n = e->texture_count;
  const Ptr<EffectLayerTable> table(e.addr() + sizeof(EffectEntry) + kEffectTextureNameBytes * static_cast<u32>(n));
  if (fitting < table->layer_count) table->layer_count = static_cast<u8>(fitting);
  const s32 layers = table->layer_count;
  for (s32 i = 0; i < layers; ++i) {
    const EffectLayerP l(table.addr() + sizeof(EffectLayerTable) + sizeof(EffectLayer) * static_cast<u32>(i));

    u32 room = 0;
    const Ptr<char> name = layer_texture_name(g, e, l->texture, &room);
    replace_fragment(g, name, room);
    const u32 slot = Res_GetByName(g, name);
    l->texture = slot != 0 ? static_cast<s16>(slot) : kEffectNoTexture;

    // Materials 0..3 are the drawer's 0, 2, 3, 4.
    static constexpr u8 k_materials[4] = {0, 2, 3, 4};
    if (l->material <= 3) l->material = k_materials[l->material];

    l->start_roll = convert_roll(l->start_roll);
    l->end_roll = convert_roll(l->end_roll);
    const f32 scale = k_EffectColourScale;
    for (s32 k = 0; k < 3; ++k) l->colour[k] *= scale;
    l->clock_rate *= k_EffectClockScale;
    if (l->fade_in_rate == 0.0f) l->fade_in_rate = k_EffectDefaultFadeIn;

    // The largest of the sizes, grown by the spread and the drop.
    f32 s = l->start_size[0];
    for (f32 v : {l->start_size[1], l->end_size[0], l->end_size[1]})
      if (s < v) s = v;
    s = s + l->spread_speed + l->drop_factor;
    const f32 bound = s * scale;
    if (e->bounding_size < bound) e->bounding_size = bound;
  }
}

GAME_BODY(Res_ScanLoadedEntries, void, Ptr<const char> region_key, s32 first, s32 end) {
  GuestFrame f(g);
  // The key: the region name's first three characters.
  const Ptr<char> key = f.alloc<char>(4);
  guest_fill(key.addr(), 0, 4, 4);
  guest_copy_str(key.addr(), region_key.addr(), 4);

  Ptr<const char> pattern{};
  for (Ptr<const char> k : {k_LodRegionKey0, k_LodRegionKey1, k_LodRegionKey2, k_LodRegionKey3, k_LodRegionKey4})
    if (libc::strstr(g, key, k)) pattern = k;
  if (libc::strstr(g, key, k_LodRegionKey5)) pattern = k_LodPattern5;
  if (!pattern || *pattern == 0) return;

  const CdiRegistryP r = g_CDI_Registry.ptr();
  first = std::max(first, 0);
  end = std::min(end, kCdiEntries);
  const Ptr<char> successor = f.alloc<char>(sizeof(CdiEntry::name));
  const GfxStateP gfx = g_Gfx.ptr();
  for (s32 i = first; i < end; ++i) {
    const CdiEntryP e = CDI_EntryAt(g, r, i);
    const Ptr<const char> name = e.at(&CdiEntry::name).begin();
    if (*name == 0 || !libc::strstr(g, name, pattern)) continue;
    // The next level: the level digit, the sixth character, one higher.
    guest_copy(successor.addr(), name.addr(), sizeof(CdiEntry::name), sizeof(CdiEntry::name));
    successor[5] = static_cast<char>(successor[5] + 1);
    CdiEntryP next{};
    for (s32 j = first; j < end && !next; ++j) {
      const CdiEntryP c = CDI_EntryAt(g, r, j);
      if (libc::strcasecmp(g, c.at(&CdiEntry::name), successor) == 0) next = c;
    }
    if (!next) continue;
    // Only slots of the graphics state's tables are linked.
    const u32 from = e->data, to = next->data;
    if (libc::strstr(g, name, k_LodModelMarker) && from < kGfxModelSlots && to < kGfxModelSlots)
      gfx_model_record(gfx, from)->link = gfx_model_record(gfx, to).addr();
    if (libc::strstr(g, name, k_LodTextureMarker) && from < kGfxTextureSlots && to < kGfxTextureSlots)
      gfx_texture_record(gfx, from)->link = gfx_texture_record(gfx, to).addr();
  }
}
