// The list screens: the grid of the collection's pictures with the cursor, and the text-only
// screen.
#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/navigation/navigation.h"
#include "game/frontend/records/list_screen.h"
#include "game/gfx/draw/text.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/hud/hud.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/font/font_service.h"
#include "game/menu/message/message_window.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/text/text.h"
#include "game/menu/window/window.h"
#include "game/mission/mission.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

// Chosen values of the game's data.
PROVISIONAL_STRING(k_ListSheetName, "list_sheet");
PROVISIONAL_STRING(k_ListCommonTexture, "list_common");
PROVISIONAL_STRING(k_ListTextTexture, "list_text");
// The array starts out as zeros and the copy stops before the terminator, so a name may have at
// most 31 characters. Row 0 belongs to mode 0, row 1 to the net list.
PROVISIONAL_VALUE(k_ListPictureTextures, [] {
  std::array<std::array<char, 32>, 2> t{};
  const char* names[2] = {"list_pictures", "list_pictures_net"};
  for (s32 m = 0; m < 2; ++m)
    for (s32 i = 0; names[m][i] != 0; ++i) t[m][i] = names[m][i];
  return t;
}());
PROVISIONAL_STRING(k_ListMessageFile, "mes_list");
PROVISIONAL_STRING(k_ListLockedText, "? ? ?");
PROVISIONAL_STRING(k_ListScreenText, "NO DATA");

namespace {

constexpr f32 kListDepth = 10.0f;
constexpr f32 kListEnlargeScale = 2.0f, kListFrameScale = 1.0f;
constexpr f32 kListTextX = 160.0f, kListTextY = 128.0f, kListTextSize = 8.0f;
constexpr s32 kListWindow = 141;
constexpr s8 kListBackScreen = kScreenGallery;
constexpr u32 kListRight = 0x20, kListLeft = 0x80, kListDown = 0x40, kListUp = 0x10;
constexpr u32 kListColourBack = 0x40000f23, kListColourLayer = 0xff000000, kListColourHighlight = 0x7f7f7f7f,
              kListColourPicture = 0xff7f7f7f, kListTextColour = 0xc8120800, kListCursorColour = 0x120800;
// The cursor is added to these bases to get a picture's text. The two name blocks lie 18 ids
// apart, as do the locked and available help blocks of each mode, so an index above 17 would run
// into the next block.
constexpr s32 kListTitle = 1135, kListNames0 = 1169, kListNames1 = 1187;
constexpr s32 kListHelpAvailable0 = 5724, kListHelpLocked0 = 5706, kListHelpAvailable1 = 5760, kListHelpLocked1 = 5742;
// Passed in place of a picture index when a whole sheet entry is to be drawn.
constexpr s32 kListAllPictures = -1;
// Sheet entries.
constexpr s32 kListBack = 0, kListLayer = 1, kListEnlarged = 2, kListTitlePlace = 3, kListNamePlace = 4, kListCells = 5,
              kListPictures = 6, kListFrames = 7, kListCursorFrame = 8, kListCursorBar = 9;

struct ListPlace {
  s16 x, y;
};

// The position of a sheet picture: its first corner, truncated.
ListPlace list_place(Game g, s32 entry, s32 picture) {
  const Ptr<SpriteCorner> c(ResPack_GetRecord(g, g_ListSheet.ptr(), entry, picture));
  // An entry or picture without a record gives the origin, so the callers need no null test of
  // their own.
  if (!c) return ListPlace{0, 0};
  return ListPlace{static_cast<s16>(c->x), static_cast<s16>(c->y)};
}

void list_colour(Game g, u32 colour) { GeList_SetColor(g, ge_current_list(), colour); }
void list_texture(Game g, Ptr<const char> name) {
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetByName(g, name)), 0);
}
// Without a position the sprite is drawn with placed 0. The callers that give a position taken
// from list_place also pass 1 for placed.
void list_sprites(Game g, s32 entry, s32 picture, ListPlace at = {0, 0}, f32 scale = kSpriteDefaultScale,
                  u8 placed = 0) {
  Text_SpriteDraw(g, g_ListSheet.ptr(), entry, at.x, at.y, picture, scale, placed);
}
void list_text(Game g, s32 label, ListPlace at) {
  Text_DrawString(g, g_FontSvc.addr, 1, Ptr<const char>(MMES_String(g, label)), 1, at.x, at.y, 0, 0, kListTextColour);
}

// The screens' common update: the cursor, then TRIANGLE back to the gallery.
void list_update(Game g, ListScreenWorkP w) {
  // The cursor is handled before the back button, so a direction pressed together with it still
  // moves the cursor and plays its sound.
  ListScreen_Input(g, w);
  if (Input_IsBackPressed(g, 1) != 0) Nav_Request(g, g_Nav.addr, kListBackScreen, NavRequestP{});
}

// Both picture lists run through here and differ only in mode. It is stored at creation, before
// ListScreen_Open uses it to choose the unlock word; later messages read it from the work area.
void list_handle(Game g, ObjectP o, u8 msg, u8 mode) {
  const ListScreenWorkP w = object_work<ListScreenWork>(o);
  if (msg == MSG_CREATE) {
    w->mode = mode;
    ListScreen_Open(g, w);
  } else if (msg == MSG_UPDATE) {
    list_update(g, w);
  } else if (msg == MSG_DESTROY) {
    ListScreen_Close(g, w);
  } else if (msg == MSG_FRONT_DRAW) {
    ListScreen_Draw(g, w);
  }
}

}  // namespace

GAME_BODY(ListScreen_Handler, void, ObjectP o, u8 msg, u32) { list_handle(g, o, msg, 0); }
GAME_BODY_AT_WORD(ListScreen_Handler, g_ObjClassTable[kScreenList].at(&ObjClassRecord::handler).addr());
GAME_BODY(ListScreen_NetHandler, void, ObjectP o, u8 msg, u32) { list_handle(g, o, msg, 1); }
GAME_BODY_AT_WORD(ListScreen_NetHandler, g_ObjClassTable[kScreenListNet].at(&ObjClassRecord::handler).addr());

GAME_BODY(ListScreen_Open, void, ListScreenWorkP w) {
  w->cursor = 0;
  Menu_OpenChild(g, ObjectP{}, kListWindow, -1, -1, 0, 0, 0);
  // ListScreen_Draw takes its positions and sprites from this table, so it has to be bound before
  // the first draw.
  ResTable_Bind(g, g_ListSheet.ptr(), Res_GetByName(g, Ptr<const char>(k_ListSheetName.addr)));
  const u32 word = w->mode == 0 ? g_Config->career[kCareerUnlockBits] : g_Config->unlock_bits7016;
  // Bit k of the word stands for picture k: a word of 5 makes pictures 0 and 2 available. The bits
  // are copied once, so a picture unlocked later shows only after the screen is opened again.
  for (s32 k = 0; k < kListEntries; ++k) w->available[k] = static_cast<u8>((word >> k) & 1);
}

GAME_BODY(ListScreen_Input, void, ListScreenWorkP w) {
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  // The repeat word is used so that a held direction keeps moving the cursor; the mask drops the
  // keys that input currently doesn't allow.
  const u32 keys = pad->repeat & Input_GetMask(g, g_Input.ptr());
  // Worked out as a signed 32-bit value, because left and up pass through negative numbers that
  // the u8 field can't hold.
  s32 c = w->cursor;
  // One direction counts per update, in the order right, left, down, up. Right and left run
  // through the list as one line, from the last entry to 0 and back.
  if (keys & kListRight) {
    c = c + 1 >= kListEntries ? 0 : c + 1;
  } else if (keys & kListLeft) {
    c = c - 1 < 0 ? kListEntries - 1 : c - 1;
  } else if (keys & kListDown) {
    // Past the end, the entry count is subtracted and the cursor comes out at the top. It stays in
    // its column as long as the entries fill whole rows.
    c += kListColumns;
    if (c >= kListEntries) c -= kListEntries;
  } else if (keys & kListUp) {
    c -= kListColumns;
    if (c < 0) c += kListEntries;
  } else {
    // Without a direction the function ends early, so the trail and the sound below are reached
    // only after a key.
    return;
  }
  w->cursor = static_cast<u8>(c);
  Menu_CursorTrailSync(g);
  Sfx_Trigger(g, g_SoundManager.ptr(), kSndCursor, Ptr<const Vec4>{}, 0, 0);
}

GAME_BODY(ListScreen_Close, void, ListScreenWorkP) {}

GAME_BODY(ListScreen_Draw, void, ListScreenWorkP w) {
  // The stored byte indexes available and the sheet, so a value past the last entry is drawn as
  // entry 0. The work area itself isn't changed.
  const s32 cursor = w->cursor < kListEntries ? w->cursor : 0;
  const bool shown = w->available[cursor] != 0;
  const Ptr<const char> pictures(k_ListPictureTextures[w->mode == 0 ? 0 : 1].addr());
  const Ptr<const char> common(k_ListCommonTexture.addr);
  Gfx_BeginObject(g, g_Gfx.ptr(), kListDepth);
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 1);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  // Texture and colour stay in force for the sprites that follow, so the order of these calls is
  // also the order of the layers, from back to front.
  list_texture(g, common);
  list_colour(g, kListColourBack);
  list_sprites(g, kListBack, kListAllPictures);
  list_sprites(g, kListCells, kListAllPictures);
  list_colour(g, kListColourLayer);
  list_sprites(g, kListLayer, kListAllPictures);
  list_colour(g, kListColourHighlight);
  // The cursor's cell is drawn a second time in the highlight colour, over the one already drawn
  // with all the cells.
  list_sprites(g, kListCells, cursor);
  list_colour(g, kListColourPicture);
  list_texture(g, pictures);
  // The enlarged view of the chosen picture takes its position from the sheet's entry 2. A locked
  // picture leaves that place empty.
  if (shown) list_sprites(g, kListPictures, cursor, list_place(g, kListEnlarged, 0), kListEnlargeScale, 1);
  list_texture(g, Ptr<const char>(k_ListTextTexture.addr));
  list_text(g, kListTitle, list_place(g, kListTitlePlace, 0));
  const ListPlace name_at = list_place(g, kListNamePlace, 0);
  if (shown)
    list_text(g, (w->mode == 0 ? kListNames0 : kListNames1) + cursor, name_at);
  else
    Text_DrawString(g, g_FontSvc.addr, 1, Ptr<const char>(k_ListLockedText.addr), 1, name_at.x, name_at.y, 0, 0,
                    kListTextColour);
  // Set again because the text above was drawn with another texture and colour.
  list_colour(g, kListColourPicture);
  list_texture(g, pictures);
  // Locked pictures are left out of the grid, so only their cell and frame are seen.
  for (s32 k = 0; k < kListEntries; ++k)
    if (w->available[k] == 1) list_sprites(g, kListPictures, k);
  list_texture(g, common);
  list_sprites(g, kListFrames, kListAllPictures);
  // The cursor frame is one sprite set moved to the corner of the chosen cell's frame, whereas the
  // bar below has a place of its own in the sheet for each cursor position.
  list_sprites(g, kListCursorFrame, kListAllPictures, list_place(g, kListFrames, cursor), kListFrameScale, 1);
  const ListPlace bar = list_place(g, kListCursorBar, cursor);
  Menu_CursorDraw(g, bar.x, bar.y, kListCursorColour);
  // The help line depends on mode and on whether the picture is available. In mode 0 with the
  // cursor on 3, an available picture shows 5727 and a locked one 5709.
  const s32 base = w->mode == 0 ? (shown ? kListHelpAvailable0 : kListHelpLocked0)
                                : (shown ? kListHelpAvailable1 : kListHelpLocked1);
  Menu_ShowMesString(g, Ptr<const char>(k_ListMessageFile.addr), base + cursor, 1);
  // Undoes the wrap mode set at the start of the draw, so that it doesn't carry over to what is
  // drawn next.
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 0);
  Gfx_EndObject(g, g_Gfx.ptr());
}

// This screen keeps no state: it uses neither the object nor a work area, and needs nothing done
// at creation or destruction.
GAME_BODY(ListScreen_TextHandler, void, ObjectP, u8 msg, u32) {
  if (msg == MSG_UPDATE) {
    if (Input_IsBackPressed(g, 1) != 0) Nav_Request(g, g_Nav.addr, kListBackScreen, NavRequestP{});
  } else if (msg == MSG_FRONT_DRAW) {
    Gfx_BeginObject(g, g_Gfx.ptr(), kListDepth);
    Draw_TextAscii(g, g_Gfx.ptr(), Ptr<const char>(k_ListScreenText.addr), Vec4CP{}, kListTextX, kListTextY,
                   kListTextSize, kListTextSize);
    Gfx_EndObject(g, g_Gfx.ptr());
  }
}
GAME_BODY_AT_WORD(ListScreen_TextHandler, g_ObjClassTable[kScreenListText].at(&ObjClassRecord::handler).addr());

GAME_BODY(ListScreen_StaticInit, void, s32 initialise, s32 priority) {
  // Only the pair 1 and 0xFFFF has an effect; any other call does nothing. The table set up here
  // is the one that ListScreen_Open later binds to its resource.
  if (initialise == 1 && priority == 0xFFFF) ResTable_Init(g, g_ListSheet.ptr());
}
// Takes no arguments and supplies the one pair that the function above acts on.
GAME_BODY(ListScreen_StaticInitEntry, void) { ListScreen_StaticInit(g, 1, 0xFFFF); }
