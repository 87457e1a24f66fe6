// The save-header functions, one body for the copy every save source file carries, and the
// save flows' work area.
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/respack/respack.h"
#include "game/libc/libc.h"
#include "game/menu/font/font_service.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/text/text.h"
#include "game/menu/window/window_draw.h"
#include "game/mission/mission.h"
#include "game/save/save.h"
#include "runtime/core/alx.h"

// These helpers sit between the save flows and the request block g_SaveReq. LoadIconFiles looks
// the named files up and keeps their sizes and addresses in arrays of the calling module; SetFiles
// can then hand the same arrays to the request again after ClearFiles has emptied it. TotalSize
// and Checksum are the writing and the testing half of one sum over the image. The rest formats
// and draws text, draws the dialog's frame and sets the work buffer.
PROVISIONAL_VALUE(k_SaveFileResNames, std::array<std::array<char, 16>, kSaveSlots>{{
                                          {"save_icon0"},
                                          {"save_icon1"},
                                          {"save_pic1"},
                                          {"save_snd0"},
                                          {"save_icon_new"},
                                      }});
PROVISIONAL_STRING(k_SavePlayTimeFormat, "%4d:%02d:%02d");

namespace {
template <SaveHdrOp Op>
Ptr<u32> file_sizes(FamilyGame<Op> g) {
  return Ptr<u32>(g.module().data.sizes);
}
template <SaveHdrOp Op>
Ptr<u32> file_buffers(FamilyGame<Op> g) {
  return Ptr<u32>(g.module().data.buffers);
}
s16 trunc16(f32 v) { return static_cast<s16>(alx_trunc_w_s(v)); }
}  // namespace

FAMILY_BODY(SaveHdrOp, SetFiles, void) {
  const Ptr<u32> sizes = file_sizes(g), buffers = file_buffers(g);
  for (s32 slot = 0; slot < kSaveSlots; ++slot) SaveReq_SetFile(g, g_SaveReq.ptr(), slot, sizes[slot], buffers[slot]);
}

FAMILY_BODY(SaveHdrOp, ClearFiles, void) {
  for (s32 slot = 0; slot < kSaveSlots; ++slot) SaveReq_SetFile(g, g_SaveReq.ptr(), slot, 0, 0);
}

// Returns 0 without touching anything while the loader is busy, so the caller has to ask again
// until it gets 1. A name not found counts as done too, with size and address 0.
FAMILY_BODY(SaveHdrOp, LoadIconFiles, s32) {
  if (CDI_LoaderBusy(g, 1) != 0) return 0;
  const Ptr<u32> sizes = file_sizes(g), buffers = file_buffers(g);
  for (s32 slot = 0; slot < kSaveSlots; ++slot) {
    const CdiEntryP entry =
        CDI_FindByName(g, g_CDI_Registry.ptr(), Ptr<const char>(k_SaveFileResNames.addr + 16 * static_cast<u32>(slot)));
    sizes[slot] = entry ? u32{entry->size} : 0;
    buffers[slot] = entry ? u32{entry->data} : 0;
    SaveReq_SetFile(g, g_SaveReq.ptr(), slot, sizes[slot], buffers[slot]);
  }
  return 1;
}

FAMILY_BODY(SaveHdrOp, TotalSize, void, u32 image) {
  const SaveImageP img(image);
  // The field is cleared first so that it adds nothing: the sum over the whole image then equals
  // the one Checksum takes from byte 4 on. Any later change to the image needs this call again.
  img->checksum = 0;
  img->checksum = SaveReq_SumSizes(g, g_SaveReq.addr, Ptr<const u8>(image), kSaveImageBytes);
}

FAMILY_BODY(SaveHdrOp, Checksum, s32, u32 image) {
  const SaveImageP img(image);
  const u32 sum = SaveReq_SumSizes(g, g_SaveReq.addr, Ptr<const u8>(image + 4), kSaveImageBytes - 4);
  return img->checksum == sum && static_cast<s8>(img->format_marker) == kSaveFormatMarker ? 1 : 0;
}

// Play time counts 30 frames a second, so 108000 make an hour and 1800 a minute: 200000 frames
// print as 1:51:06. Hours start over at 10000 to keep four digits.
FAMILY_BODY(SaveHdrOp, FormatPlayTime, void, Ptr<char> out, u32 frames) {
  libc::sprintf(g, out, k_SavePlayTimeFormat.ptr(), (frames / 108000) % 10000, (frames / 1800) % 60,
                (frames / 30) % 60);
}

FAMILY_BODY(SaveHdrOp, GetText, Ptr<char>, s32 label, Ptr<char> out, Ptr<const char> suffix) {
  libc::strcpy(g, out, Ptr<const char>(MMES_String(g, label)));
  const Ptr<char> end = out + static_cast<s32>(libc::strlen(g, out));
  libc::strcpy(g, end, suffix);
  return end + static_cast<s32>(libc::strlen(g, end));
}

FAMILY_BODY(SaveHdrOp, DrawText, void, u32 view, s32 entry, u32 text, u8 sheet, s16 x, s16 y, u8 flags, u8 align,
            u32 colour) {
  const SpritePartP part(ResPack_GetRecord(g, ResPackViewP(view), entry, 0));
  // A pack without the record places nothing: the text is not drawn.
  if (!part) return;
  x = static_cast<s16>(x + trunc16(part->corners[0].x));
  y = static_cast<s16>(y + trunc16(part->corners[0].y));
  // Small values are label numbers and the rest are addresses of strings, which is how one
  // parameter serves both.
  const u32 string = text < kSaveTextLabels ? MMES_String(g, static_cast<s32>(text)) : text;
  Text_DrawString(g, g_FontSvc.addr, 1, Ptr<const char>(string), static_cast<s8>(sheet), x, y, flags, align, colour);
}

FAMILY_BODY(SaveHdrOp, DrawIconLerp, void, s16 x0, s16 y0, s16 x1, s16 y1, f32 ratio) {
  const s16 dx = static_cast<s16>(x1 - x0), dy = static_cast<s16>(y1 - y0);
  const s16 cx = trunc16(dx * kSaveBoxCentre + x0), cy = trunc16(dy * kSaveBoxCentre + y0);
  // The half sizes are cut to whole numbers before they are doubled, so the box stays centred:
  // 10.9 becomes 10 and a width of 20. Ratio 0 gives an empty box.
  const s16 hw = trunc16(dx * kSaveBoxCentre * ratio), hh = trunc16(dy * kSaveBoxCentre * ratio);
  Menu_DrawIcon(g, static_cast<s16>(cx - hw), static_cast<s16>(cy - hh), static_cast<s16>(2 * hw),
                static_cast<s16>(2 * hh), 0);
}

GAME_BODY(Save_InitWorkArea, void) {
  const u32 top = CDI_HeapOp(g, g_CDI_Registry.ptr(), 1, 0);
  SaveReq_SetWorkBuffer(g, g_SaveReq.ptr(), top + kSaveWorkAbove);
}
