// The multiplayer screens' widgets: the member list with its rows and emblem columns, the
// number and countdown labels, the slot grid, the reply checks and the member checks.
#include "game/engine/resources/res_registry.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_modules.h"
#include "game/libc/libc.h"
#include "game/menu/text/sprite_text.h"
#include "game/mission/mission.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/setup/match_setup.h"

// Fills and draws the member list, the number labels and the slot grid of the multiplayer screens,
// and sums up what the other players have sent. Row texts, list items and window handles live in
// shared globals: a fill resets the items, formats the texts and then points the items at them,
// and the windows show those same buffers. Emblems are drawn apart from the rows but follow the
// same member order and rank limit, so they line up with the names. Reply flags persist between
// calls and must be cleared before a new question is evaluated. Member 0 is the host throughout.
PROVISIONAL_STRING(k_NetHostRowFormat, "%s %s");
PROVISIONAL_STRING(k_NetMemberRowFormat, "%s");
PROVISIONAL_STRING(k_NetLabelFormatUnit, "%d\"");
PROVISIONAL_STRING(k_NetLabelFormatPlain, "%d");

namespace {

constexpr u32 kItemText = 0x20000;
// A filled row gets one of these marks on both of its items: the local player's, another member's,
// or the faded one for a member whose marked byte is set.
constexpr u32 kItemOwn = 0x200, kItemOther = 0x100, kItemFaded = 0x400;
constexpr u32 kRowValue = 26;
constexpr s32 kHostTitleString = 811;
constexpr s32 kTitleLabelBase = 1144;
constexpr s32 kEmptyTitleLabel = 7;
constexpr u8 kMaxRank = 20;
constexpr u32 kRowTextBytes = 32;
constexpr s32 kEmblemResource = 26, kEmblemTextureResource = 79;
constexpr u32 kEmblemVertexType = 0x12800102;
constexpr s16 kEmblemX = 165, kEmblemY = 71, kEmblemRowStep = 24;
constexpr s32 kCountdownFrames = 150, kWidgetsFramesPerSecond = 30;
constexpr s32 kSilentFrames = 900;
constexpr u8 kReplyKindRequest = 128;
constexpr u8 kWidgetsMenuIdle = 3;

// Chosen: the emblem scales of the two columns and the label window's depth.
constexpr f32 k_NetLobbyEmblemScale = 0.5f;
constexpr f32 k_NetSessionEmblemScale = 0.5f;
constexpr f32 k_NetLabelDepth = 0.2f;

constexpr auto widgets_ge_put_word = family_fn<GeOp::PutWord, kGeObjectConv>;
constexpr auto widgets_ge_set_color = family_fn<GeOp::SetColor, kGeObjectConv>;

ObjectP widgets_object_of(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
WndItemRowP list_item(s32 i) { return g_NetListItems.ptr().begin() + i; }
// A rank a peer may have sent picks an emblem and a title only inside 0..20.
u8 bounded_rank(u8 rank) { return std::min(rank, kMaxRank); }

// One row's text: the host row carries the host title after the nickname. A peer's nickname
// field may lack its zero: at most 8 characters are read.
void format_row(Game g, s32 i, u32 nickname) {
  GuestFrame frame(g);
  const Ptr<char> name = frame.alloc<char>(12);
  guest_copy_str(name.addr(), nickname, kNetNicknameChars + 1);
  // The rows share one buffer in slices of 32 bytes, so row 2 starts at byte 64. The size given to
  // snprintf cuts a long host title before it can run into the next row.
  const Ptr<char> text(g_NetRowText.addr + kRowTextBytes * static_cast<u32>(i));
  if (i == 0) {
    libc::snprintf(g, text, kRowTextBytes, k_NetHostRowFormat.ptr().begin(), name.addr(),
                   MMES_String(g, kHostTitleString));
  } else {
    libc::snprintf(g, text, kRowTextBytes, k_NetMemberRowFormat.ptr().begin(), name.addr());
  }
  *g_NetRowTextPtr[i] = text.addr();
}

// Member i owns two neighbouring items: 2 * i holds the name and 2 * i + 1 the title. The flags
// are assigned here, not ORed, which drops the marks of the last fill; fill_row only adds bits and
// relies on this having run first.
void reset_rows() {
  for (s32 i = 0; i < kNetMaxPlayers; ++i) {
    list_item(2 * i)->flags = kItemText;
    list_item(2 * i + 1)->flags = 0;
    list_item(2 * i)->value2 = kRowValue;
    list_item(2 * i + 1)->value2 = kRowValue;
  }
}

// The two labels are of different kinds: the name item holds the address of the row's text, the
// title item a string number. Rank 5 gives 1144 + 5 = 1149, and a rank of 200 is held at 20 and
// gives 1164. The text pointer must have been set by format_row before.
void fill_row(s32 i, u8 rank, u32 mark) {
  list_item(2 * i)->label = static_cast<s32>(*g_NetRowTextPtr[i]);
  list_item(2 * i + 1)->label = kTitleLabelBase + bounded_rank(rank);
  list_item(2 * i)->flags |= mark;
  list_item(2 * i + 1)->flags |= mark;
}

void empty_rows(s32 from) {
  for (s32 i = from; i < kNetMaxPlayers; ++i) {
    list_item(2 * i)->label = 0;
    list_item(2 * i + 1)->label = kEmptyTitleLabel;
  }
}

// Texture, vertex type and material are set up once for a run of draw_emblem calls. The colour is
// left to the caller, which must set it before the first emblem.
void begin_emblems(Game g) {
  Gfx_BindTexture(g, g_Gfx.ptr(), *g_NetEmblemTexture, 0);
  widgets_ge_put_word(g, ge_current_list(), kEmblemVertexType);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
}

// Row i is drawn at y = 71 + 24 * i, so the fourth emblem sits at 143. A change of the row step
// has to follow the row height of the list window.
void draw_emblem(Game g, s32 i, u8 rank, f32 scale) {
  Text_SpriteDraw(g, g_NetEmblemPack.ptr(), bounded_rank(rank), kEmblemX,
                  static_cast<s16>(kEmblemY + kEmblemRowStep * i), -1, scale, 0);
}

// The count is held to at least 1, so the host's row is shown even if the session reports no
// players, and to the array size, so a bad count can't index past the members.
s32 session_count() { return std::clamp<s32>(g_NetSession->player_count, 1, kNetMaxPlayers); }
Ptr<NetSessionMember> widgets_member(s32 i) { return g_NetSession.ptr().at(&NetSessionInfo::members).begin() + i; }

}  // namespace

// ---- the member list ------------------------------------------------------------------------

GAME_BODY(NetWnd_OpenItemList, ObjectP, ObjectP parent, Ptr<u32> handle) {
  // The rows go back to the template on every call, before it is known whether a window opens.
  // Labels filled earlier are lost, so a fill has to follow.
  for (s32 i = 0; i < 8; ++i) libc::memcpy(g, list_item(i), g_NetListItemTemplate.ptr(), sizeof(WndItemRow));
  const ObjectP w = NetWnd_OpenOnce(g, handle, parent, kNetMemberListId, -1, -1, 0, g_NetListItems.addr, 0);
  if (w) *handle = Obj_ToHandle(g, g_ObjectTable.ptr(), w);
  return w;
}

GAME_BODY(NetUi_FillMemberRows, void, Ptr<NetAnnounceEntry> entries, s32 count, s32 own) {
  reset_rows();
  for (s32 i = 0; i < kNetMaxPlayers; ++i) *g_NetRowTextPtr[i] = 0;
  // The count is clamped before it is used as an index into the entries; a negative one leaves
  // just empty rows.
  count = std::clamp<s32>(count, 0, kNetMaxPlayers);
  for (s32 i = 0; i < count; ++i) format_row(g, i, (entries + i).at(&NetAnnounceEntry::nickname).addr());
  for (s32 i = 0; i < count; ++i) fill_row(i, entries[i].rank, i == own ? kItemOwn : kItemOther);
  empty_rows(count);
}

GAME_BODY(NetUi_FillSessionRows, void) {
  reset_rows();
  const s32 count = session_count();
  const s32 own = Net_GetLocalPlayer(g);
  for (s32 i = 0; i < count; ++i) format_row(g, i, widgets_member(i).at(&NetSessionMember::nickname).addr());
  for (s32 i = 0; i < count; ++i) {
    // Being the local player wins over being marked, so the own row keeps its own mark even while
    // the player is marked. The emblem colour in NetUi_DrawPlayerList makes no such exception.
    const u32 mark = i == own ? kItemOwn : (widgets_member(i)->marked ? kItemFaded : kItemOther);
    fill_row(i, widgets_member(i)->rank, mark);
  }
  empty_rows(count);
}

GAME_BODY(NetUi_LoadEmblems, void) {
  ResTable_Bind(g, g_NetEmblemPack.ptr(), Res_GetById(g, kEmblemResource));
  *g_NetEmblemTexture = static_cast<s16>(Res_GetById(g, kEmblemTextureResource));
}

GAME_BODY(NetUi_DrawLobbyEmblems, void, Ptr<NetAnnounceEntry> members, s32 count, s32 dim) {
  begin_emblems(g);
  widgets_ge_set_color(g, ge_current_list(), dim ? 0x3FFFFFFFu : 0xFFFFFFFFu);
  count = std::clamp<s32>(count, 0, kNetMaxPlayers);
  for (s32 i = 0; i < count; ++i) draw_emblem(g, i, members[i].rank, k_NetLobbyEmblemScale);
}

GAME_BODY(NetUi_DrawPlayerList, void, s32 fade) {
  begin_emblems(g);
  const s32 count = session_count();
  for (s32 i = 0; i < count; ++i) {
    u32 colour = widgets_member(i)->marked ? 0x7FFFFFFFu : 0xFFFFFFFFu;
    // Fading divides the alpha by four and keeps the colour: 0xFF becomes 0x3F, and the 0x7F of a
    // marked member becomes 0x1F, so marked members stay dimmer than the others.
    if (fade) colour = (colour & 0x00FFFFFFu) | ((colour >> 26) << 24);
    widgets_ge_set_color(g, ge_current_list(), colour);
    draw_emblem(g, i, widgets_member(i)->rank, k_NetSessionEmblemScale);
  }
}

// ---- labels -----------------------------------------------------------------------------------

GAME_BODY(NetUi_ShowNumberLabel, void, ObjectP parent, Ptr<u32> handle, s32 value, s16 x, s16 y, s32 unit) {
  const Ptr<char> text = g_NetLabelText.ptr().begin();
  // The text is written before the window check, so an open label shows the new value without
  // being reopened. One buffer serves every label opened here, so two at once would show the same
  // text. Twelve bytes hold the longest s32, "-2147483648", with its zero.
  libc::snprintf(g, text, sizeof(char[12]), (unit ? k_NetLabelFormatUnit : k_NetLabelFormatPlain).ptr().begin(), value);
  if (widgets_object_of(g, *handle)) return;  // the window shows the buffer
  if (const ObjectP w = Menu_CreateWindowEx(g, parent, g_NetLabelText.addr, x, y, 0, 8)) {
    Menu_SetWindowFloat(g, w, k_NetLabelDepth);
    *handle = Obj_ToHandle(g, g_ObjectTable.ptr(), w);
  }
}

GAME_BODY(NetUi_ShowCountdown, void, ObjectP parent, Ptr<u32> handle, s32 frames) {
  // The division rounds down and the 1 is added back: 60 frames give 90 / 30 + 1 = 4, and 149 give
  // 0 + 1 = 1, so the last second reads 1 and not 0.
  const s32 seconds = (kCountdownFrames - frames) / kWidgetsFramesPerSecond + 1;
  // The label stands in the local player's column, with the same step of 115 as the slot grid:
  // player 2 gets x = 329.
  const s32 x = Net_GetLocalPlayer(g) * 115 + 99;
  NetUi_ShowNumberLabel(g, parent, handle, seconds, static_cast<s16>(x), 76, 0);
}

GAME_BODY(NetWnd_DestroyStored, void, Ptr<u32> handle) {
  if (const ObjectP o = widgets_object_of(g, *handle)) Obj_SetState(g, o, OBJ_DYING);
}

// ---- the slot grid ----------------------------------------------------------------------------

GAME_BODY(NetUi_OpenSlotGrid, void, ObjectP parent, Ptr<u32> titles) {
  const s32 rows = g_NetRules->team ? 2 : 1;
  for (s32 r = 0; r < rows; ++r) {
    for (s32 c = 0; c < 4; ++c) {
      // Windows are numbered row by row, four to a row: column 3 of the second row is window 7, at
      // x = 361 and y = 104. The titles, items and handles use this same number.
      const s32 k = c + 4 * r;
      const WndItemRowP items = g_NetSlotGridItems[k].begin();
      for (s32 i = 0; i < 4; ++i) libc::memcpy(g, items + i, k_NetSlotGridTemplate.ptr(), sizeof(WndItemRow));
      const ObjectP w = Menu_OpenChild(g, parent, kNetSlotWindowId, static_cast<s16>(16 + 115 * c),
                                       static_cast<s16>(16 + 88 * r), titles[k], items.addr(), 0);
      // A window that fails to open is skipped and its stored handle keeps the old value; the rest
      // of the grid is still opened.
      if (!w) continue;
      Menu_SetWindowFloat(g, w, 0.0f);
      Menu_SetWindowFlags(g, w, kNetWndLeaf);
      *g_NetSlotGridWnd[k] = Obj_ToHandle(g, g_ObjectTable.ptr(), w);
    }
  }
}

// Closes all eight places of both handle arrays whatever the team rule says now, so a grid opened
// with two rows is closed fully even if the rule has changed since.
GAME_BODY(NetUi_CloseSlotGrid, void) {
  for (s32 k = 0; k < 8; ++k) {
    NetWnd_Close(g, *g_NetSlotGridWnd[k]);
    NetWnd_Close(g, *g_NetSlotGridWnd2[k]);
  }
}

GAME_BODY(NetUi_IsSlotGridDone, s32) {
  // The first window stands for the whole grid. Without it the answer is 0, so a grid that was
  // never opened doesn't count as done.
  const ObjectP w = widgets_object_of(g, *g_NetSlotGridWnd[0]);
  return w && static_cast<u8>(Menu_GetResult(g, w)) == kWidgetsMenuIdle;
}

// ---- replies and members -----------------------------------------------------------------------

GAME_BODY(NetReply_ClearFlags, void) {
  for (s32 i = 0; i < 4; ++i) {
    *g_NetReplyOk[i] = 0;
    *g_NetReplyLate[i] = 0;
  }
}

namespace {

// A member heard of no more: silent for longer than the replies wait (a count that stops at
// 150, where the receive marks the member lost, so the count alone never gets there), lost or
// gone.
bool reply_silent(NetPlayerP p) { return p->silence > kSilentFrames || p->lost || p->dropped; }

}  // namespace

// Returns 2 as soon as a member answers with code 4, -1 when every member but the host is late, 1
// when all have answered with code 1, and otherwise 0. With one late member and one that has
// agreed, neither total holds and the result stays 0. If the host is alone the loop doesn't run
// and the result is -1.
GAME_BODY(NetReply_Evaluate, s32, u8 kind) {
  bool all_ok = true, all_late = true;
  const s32 count = session_count();
  for (s32 i = 1; i < count; ++i) {
    const NetPlayerP p = g_NetMatch.ptr().at(&NetMatchBlock::players).begin() + i;
    if (!*g_NetReplyLate[i]) {
      // The late flag sticks until NetReply_ClearFlags. A reply that is fresh in this same call
      // still counts, but from the next call on the member's packets are no longer looked at.
      if (reply_silent(p)) *g_NetReplyLate[i] = 1;
      if (p->fresh && ::load<u8>(p->last + kPacketType) == kind) {
        const u8 code = ::load<u8>(p->last + kPacketSubType);
        if (code == 4) return 2;
        *g_NetReplyOk[i] = code == 1;
      }
    }
    if (!*g_NetReplyOk[i]) all_ok = false;
    if (!*g_NetReplyLate[i]) all_late = false;
  }
  // Late is tested first, so members who agreed and then all fell silent give -1 and not 1.
  if (all_late) return -1;
  return all_ok ? 1 : 0;
}

// Returns the type of the host's fresh packet, 0 while there is nothing to act on, or -1 once the
// host is silent, lost or dropped. A fresh request packet also reads as 0, and a fresh packet
// hides the silence test.
GAME_BODY(NetReply_HostStatus, s32) {
  const NetPlayerP host = g_NetMatch.ptr().at(&NetMatchBlock::players).begin();
  if (host->fresh) {
    const u8 kind = ::load<u8>(host->last + kPacketType);
    return kind == kReplyKindRequest ? 0 : kind;
  }
  return reply_silent(host) ? -1 : 0;
}

// Byte 7 of the host's packets is the host's lost mask (bit i: member i is lost, as the link
// poll keeps it and every host packet carries it), so a set bit marks the member dropped. Read
// the other way round, every member still connected would be marked, and before the host's
// first packet (all bits clear) the whole session.
GAME_BODY(NetSession_MarkDropped, s32) {
  const u8 mask = ::load<u8>(g_NetMatch->players[0].last + kPacketLostMask);
  const s32 count = session_count();
  for (s32 i = 0; i < count; ++i)
    if (mask & (1u << i)) widgets_member(i)->absent = 1;
  return 0;
}

GAME_BODY(NetSession_CheckMembers, s32, ObjectP task) {
  const u32 state = net_task_work(task)->state;
  // The state is unsigned, so one below the base would wrap to a huge table index in the
  // subtraction; it has to be turned away first.
  if (state < kNetStateHostSetup || state > 30) return 0;
  switch (jump_block(g, k_NetSessionCheckTable, state - kNetStateHostSetup, 3)) {
    case 0: return Net_CheckStartable(g, 0);
    case 1: return Net_CheckStartable(g, 1);
    default: return NetSession_MarkDropped(g);
  }
}

GAME_BODY(NetSlots_ClearEntry, void, Ptr<u8> entry) {
  entry[0] = 255;
  entry[1] = 0;
}

// ---- start-up and exit of the emblem view --------------------------------------------------------

GAME_BODY(NetUi_StaticInit, void, s32 initialise, s32 priority) {
  if (priority != 0xFFFF) return;
  if (initialise == 1) {
    ResTable_Init(g, g_NetEmblemPack.ptr());
  } else if (initialise == 0) {
    ResTable_Construct(g, g_NetEmblemPack.ptr());
  }
}
GAME_BODY(NetUi_GlobalCtor, void) { NetUi_StaticInit(g, 1, 0xFFFF); }
GAME_BODY(NetUi_GlobalDtor, void) { NetUi_StaticInit(g, 0, 0xFFFF); }
