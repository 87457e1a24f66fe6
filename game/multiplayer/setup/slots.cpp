// The slot assignment: the eight slots' teams, computer levels and names, the two-byte locks
// through which one player at a time edits a slot, the host's service of the clients' lock
// requests, and the slot panels' markers, labels, highlight and team colours.
#include "game/engine/objects/object_manager.h"
#include "game/libc/libc.h"
#include "game/menu/window/window.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/net/net_blocks.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/setup/screens/screens_common.h"

PROVISIONAL_VALUE(k_NetLockBehaviours, std::array<u8, 8>{0, 1, 5, 5, 5, 2, 3, 4});
PROVISIONAL_VALUE(k_NetCellLabelTemplate, std::array<s16, 4>{7, -1, -1, -1});
PROVISIONAL_VALUE(k_NetTeamLabels, std::array<s16, 4>{5180, 5181, 5182, 5182});
PROVISIONAL_VALUE(k_NetLevelLabels, std::array<s16, 4>{5183, 5184, 5185, 5186});
PROVISIONAL_VALUE(k_NetExtraLabels, std::array<s16, 2>{5187, 5188});

namespace {

using setup_ui::kAircraftPacket, setup_ui::kHandicapPacket, setup_ui::kSlotPacket;
using setup_ui::kLockFree, setup_ui::kLockHeld, setup_ui::kLockLeft, setup_ui::kLockReady, setup_ui::kNobody;
using setup_ui::kRequestCommit, setup_ui::kRequestReady, setup_ui::kRequestRelease, setup_ui::kRequestTake;

constexpr u8 kSlotHostGo = 10, kSlotHostRefuse = 255;
constexpr u32 kSlotFlagsOffset = 16;
constexpr u32 kPanelHidden = 0x8000, kPanelCursor = 0x80000, kPanelDimmed = 0x1000, kPanelLocked = 0x2000,
              kPanelComputer = 0x4000, kPanelTeam0 = 0x100000, kPanelTeam1 = 0x200000;
constexpr u32 kItemLabelBits = 0x00730000, kItemValueShown = 0x00100000;
constexpr s32 kSlotsNoLabel = 7;
constexpr s32 kMarkerLocked = 108, kMarkerReady = 109, kMarkerLeft = 197, kMarkerClosed = 116;

enum Behaviour : u8 { kFree, kLocked, kReady, kLeft, kClosed, kNone };

ObjectP slots_object_of(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
s32 slots_players() { return std::clamp<s32>(g_NetSession->player_count, 1, kNetMaxPlayers); }
bool is_free(NetSlotLockP l) { return l->state == kLockFree && l->owner == kNobody; }

// The rules' choice of the screens after the aircraft selection that runs the common handicap.
constexpr u8 kRulesCommonHandicap = 2;

// Whether a remote player may take a slot's lock, by the rule of the screen whose packet type
// the service serves, the rule the screens themselves ask by: on the slot screens its own slot
// and any computer slot (their teams are what is edited there); on the aircraft selection and
// the handicap grid its own slot and the computer slots of its team; on the common handicap
// screens no slot, the host alone choosing the one record.
bool may_take(Game g, u8 type, s32 player, s32 slot) {
  const bool own_or_computer = slot == player || slot >= slots_players();
  switch (type) {
    case kSlotPacket: return own_or_computer;
    case kHandicapPacket:
      if (g_NetRules->aircraft_screens == kRulesCommonHandicap) return false;
      [[fallthrough]];
    case kAircraftPacket: return own_or_computer && Net_GetPlayerTeam(g, slot) == Net_GetPlayerTeam(g, player);
    default: return own_or_computer;
  }
}

s16 pick(const GuestVar<s16[4]>& table, u32 i) { return *table[i & 3]; }

// A panel's position from its marker offset of the game's data.
void offset(ObjectP panel, u32 pair, s16& x, s16& y) {
  x = static_cast<s16>(x + ::load<s16>(pair));
  y = static_cast<s16>(y + ::load<s16>(pair + 2));
}

}  // namespace

// ---- the block ------------------------------------------------------------------------------------

GAME_BODY(NetSlots_Get, u32) { return g_NetSlots.addr; }

GAME_BODY(NetSlots_Reset, void) {
  const NetSlotsP s = g_NetSlots.ptr();
  libc::memset(g, s, 0, sizeof(NetSlotAssign));
  const s32 n = slots_players();
  for (s32 i = 0; i < 8; ++i) {
    u8& flags = s->entries[i][0];
    flags = static_cast<u8>(i < n ? ((i & 1) << 6) | 1 : 0x80 | 1);
  }
}

GAME_BODY(NetSlots_Fill, void) {
  const NetSlotsP s = g_NetSlots.ptr();
  const s32 n = slots_players();
  for (s32 i = 0; i < n; ++i) s->names[i] = Net_GetPlayerName(g, i).addr();
  for (s32 i = n, k = 0; i < 8; ++i, ++k) s->names[i] = Net_GetDefaultSlotEntry(g, k);
  for (s32 i = 0; i < 8; ++i) NetSlots_ClearEntry(g, s.at(&NetSlotAssign::locks).begin().as<u8>() + 2 * i);
}

GAME_BODY(NetSlots_UpdateGridItems, void) {
  const NetSlotsP s = g_NetSlots.ptr();
  const s32 n = slots_players();
  for (s32 i = 0; i < 8; ++i) {
    GuestFrame frame(g);
    const Ptr<s16> labels = frame.alloc<s16>(4);
    for (u32 k = 0; k < 4; ++k) labels[k] = *k_NetCellLabelTemplate[k];
    const u8 flags = s->entries[i][0];
    labels[0] = pick(k_NetTeamLabels, flags >> 6);
    if (i >= n) {
      labels[1] = pick(k_NetLevelLabels, flags & 3);
      labels[2] = *k_NetExtraLabels[(flags >> 4) & 1];
    }
    NetPanel_SetLabels(g, i, labels.addr(), 0);
  }
}

GAME_BODY(NetSlots_StoreFlagsEntry, void, s32 slot, u32 data) {
  if (slot < 0 || slot >= 8) return;
  g_NetSlots->entries[slot][0] = ::load<u8>(data);
  g_NetSlots->entries[slot][1] = ::load<u8>(data + 1);
}

GAME_BODY(NetSlots_HostServe, void) {
  NetHost_ProcessRequests(g, kSlotPacket, g_NetSlots.addr, FnPtr<void(s32, u32)>(NetSlots_StoreFlagsEntry).addr());
  NetSlots_UpdateGridItems(g);
}

GAME_BODY(NetSlots_ClientReceive, s32) {
  const NetMatchP match = Net_GetMatch(g);
  if (Net_CheckHostMessage(g, match, kSlotPacket, kSlotHostGo, kSlotHostRefuse) == -1) return -1;
  s32 result = 0;
  const NetPlayerP host = Net_GetPlayerRecord(g, 0);
  if (host->fresh && ::load<u8>(host->last + kPacketType) == kSlotPacket) {
    // Locks and flags only: each side fills the names itself.
    libc::memcpy(g, g_NetSlots.ptr(), Ptr<const void>(host->last + kPacketHeader), 32);
    result = 1;
  }
  NetSlots_UpdateGridItems(g);
  return result;
}

// ---- locks ----------------------------------------------------------------------------------------

GAME_BODY(NetLock_Take, void, Ptr<u8> lock, u8 player) {
  lock[0] = player;
  lock[1] = kLockHeld;
}
GAME_BODY(NetLock_SetReady, void, Ptr<u8> lock) {
  lock[0] = kNobody;
  lock[1] = kLockReady;
}

GAME_BODY(NetHost_ProcessRequests, void, u8 type, u32 locks, u32 store) {
  const NetSlotLockP table(locks);
  const s32 n = slots_players();
  for (s32 d = 1; d < n; ++d) {
    const NetPlayerP p = Net_GetPlayerRecord(g, d);
    const u32 last = p->last;
    const u8 slot = ::load<u8>(last + kPacketHeader);
    const u8 kind = ::load<u8>(last + kPacketHeader + 1);
    if (p->lost || p->dropped) {
      // Every lock the player holds is freed, whatever its last datagram was: one sent from the
      // exit screen (or any other screen) names no slot of this one, and a lock kept for a player
      // who has gone could be taken by nobody for the rest of the screen. Its own slot is marked
      // left.
      for (s32 s = 0; s < 8; ++s)
        if (table[s].owner == d) NetSlots_ClearEntry(g, (table + s).as<u8>());
      table[d].state = kLockLeft;
      continue;
    }
    if (!p->fresh || slot >= 8) continue;  // a request naming no slot of the eight is ignored
    const NetSlotLockP l = table + slot;
    switch (kind) {
      case kRequestTake:
        if (is_free(l) && may_take(g, type, d, slot)) NetLock_Take(g, l.as<u8>(), static_cast<u8>(d));
        break;
      case kRequestRelease:
        if (slot == d) NetSlots_ClearEntry(g, (table + d).as<u8>());
        break;
      case kRequestCommit:
        if (l->state == kLockHeld && l->owner == d) {
          call_guest<void(s32, u32)>(g, store, slot, last + kPacketHeader + 2);
          l->state = kLockFree;
          l->owner = kNobody;
        }
        break;
      case kRequestReady:
        if (slot == d) table[d].state = kLockReady;
        break;
      default: break;
    }
  }
}

// ---- the panels -----------------------------------------------------------------------------------

GAME_BODY(NetMes_IsGone, s32) { return slots_object_of(g, *g_NetSlotGridWnd[0]) ? 0 : 1; }

GAME_BODY(NetPanel_OpenMarker, ObjectP, ObjectP parent, s32 slot, s32 id, s16 x, s16 y) {
  ObjectP w = slots_object_of(g, *g_NetSlotGridWnd2[slot & 7]);
  if (w && Menu_GetWindowId(g, w) != id) {
    Obj_SetState(g, w, OBJ_DYING);
    w = ObjectP(0);
  }
  if (!w) {
    w = Menu_OpenChild(g, parent, id, x, y, 0, 0, 0);
    if (w) Menu_ClearWindowFlags(g, w, kPanelHidden);
  }
  return w;
}

GAME_BODY(NetPanel_Update, void, ObjectP task, u32 locks, s32 slot, s32 flag) {
  const s32 count = g_NetRules->team ? 8 : 4;
  const NetSlotLockP table(locks);
  const u8 blink = *g_NetPanelBlink;
  const s32 local = Net_GetLocalPlayer(g);
  for (s32 i = 0; i < count; ++i) {
    const ObjectP panel = slots_object_of(g, *g_NetSlotGridWnd[i]);
    ObjectP marker = slots_object_of(g, *g_NetSlotGridWnd2[i]);
    s16 x = static_cast<s16>((i % 4) * 115 + 16), y = static_cast<s16>((i / 4) * 88 + 16);
    const u8 status = table[i].state;
    const u8 behaviour = status > 7 ? u8{kNone} : *k_NetLockBehaviours[status];
    const auto destroy_marker = [&] {
      if (marker) Obj_SetState(g, marker, OBJ_DYING);
      marker = ObjectP(0);
    };
    const auto show = [&](u32 pair, s32 id) {
      offset(panel, pair, x, y);
      marker = NetPanel_OpenMarker(g, task, i, id, x, y);
      if (marker) Menu_SetWindowFloat(g, marker, k_NetMarkerDepth);
    };
    switch (behaviour) {
      case kFree:
        offset(panel, 0x08a5a1a0, x, y);
        destroy_marker();
        if (panel) Menu_ClearWindowFlags(g, panel, kPanelLocked);
        break;
      case kLocked:
        show(0x08a5a1a4, kMarkerLocked);
        if (marker) {
          if (blink < 32) {
            Menu_ClearWindowFlags(g, marker, kPanelHidden);
          } else {
            Menu_SetWindowFlags(g, marker, kPanelHidden);
          }
        }
        if (panel) {
          Menu_ClearWindowFlags(g, panel, kPanelLocked);
          if (table[i].owner != static_cast<u8>(local)) Menu_ClearWindowFlags(g, panel, kPanelCursor);
        }
        break;
      case kReady:
      case kLeft:
        show(behaviour == kReady ? 0x08a5a1a8 : 0x08a5a1b0, behaviour == kReady ? kMarkerReady : kMarkerLeft);
        if (panel) {
          Menu_SetWindowFlags(g, panel, kPanelLocked);
          Menu_ClearWindowFlags(g, panel, kPanelCursor);
        }
        break;
      case kClosed:
        show(0x08a5a1a8, kMarkerClosed);
        if (panel) Menu_ClearWindowFlags(g, panel, kPanelLocked | kPanelCursor);
        break;
      default: destroy_marker(); break;
    }
    if (marker) *g_NetSlotGridWnd2[i] = Obj_ToHandle(g, g_ObjectTable.ptr(), marker);
  }
  const s32 n = slots_players();
  for (s32 i = 0; i < 8; ++i) {
    const ObjectP panel = slots_object_of(g, *g_NetSlotGridWnd[i]);
    if (!panel) continue;
    if (i < n || Net_GetPlayerTeam(g, i) == -1) {
      Menu_ClearWindowFlags(g, panel, kPanelComputer);
    } else {
      Menu_SetWindowFlags(g, panel, kPanelComputer);
    }
  }
  u8 next = static_cast<u8>(blink + 1);
  if ((next & 0xC0) == 0x40) next = 0;
  *g_NetPanelBlink = next;
}

// The value goes to the item's value word, the one the window draws for a label value; the
// second value word is the row's x offset and stays the template's.
GAME_BODY(NetPanel_SetLabels, void, s32 panel, u32 labels, u32 values) {
  const WndItemRowP items = g_NetSlotGridItems[panel & 7].begin();
  for (u32 j = 0; j < 4; ++j) {
    const WndItemRowP item = items + j;
    item->flags &= ~kItemLabelBits;
    const s16 label = labels ? ::load<s16>(labels + 2 * j) : -1;
    item->label = label == -1 ? kSlotsNoLabel : label;
    const s16 value = values ? ::load<s16>(values + 2 * j) : -1;
    if (value != -1) {
      item->flags |= kItemValueShown;
      item->value = static_cast<u32>(value);
    } else {
      item->value = kSlotsNoLabel;
    }
  }
}

GAME_BODY(NetPanel_BindItemText, u32, s32 panel, s32 item) {
  const u32 text = g_NetPanelTexts.addr + 96 * static_cast<u32>(panel & 7) + 24 * static_cast<u32>(item & 3);
  (g_NetSlotGridItems[panel & 7].begin() + (item & 3))->value = text;
  return text;
}

GAME_BODY(NetPanel_Highlight, void, s32 cursor, s32 dim, s32 any_team) {
  const s32 own_team = Net_GetPlayerTeam(g, Net_GetLocalPlayer(g));
  const s32 n = slots_players();
  const s32 local = Net_GetLocalPlayer(g);
  for (s32 c = 0; c < 8; ++c) {
    const ObjectP panel = slots_object_of(g, *g_NetSlotGridWnd[c]);
    if (!panel) continue;
    Menu_ClearWindowFlags(g, panel, kPanelCursor);
    if (dim) {
      Menu_SetWindowFlags(g, panel, kPanelDimmed);
    } else {
      Menu_ClearWindowFlags(g, panel, kPanelDimmed);
    }
    if (c == cursor && (c >= n || c == local) && (any_team || Net_GetPlayerTeam(g, c) == own_team))
      Menu_SetWindowFlags(g, panel, kPanelCursor);
  }
}

GAME_BODY(NetPanel_ApplyTeamFlags, void) {
  for (s32 c = 0; c < 8; ++c) {
    const ObjectP panel = slots_object_of(g, *g_NetSlotGridWnd[c]);
    if (!panel) continue;
    Menu_ClearWindowFlags(g, panel, kPanelTeam0 | kPanelTeam1);
    if (!g_NetRules->team) continue;
    const s32 team = Net_GetPlayerTeam(g, c);
    if (team == 0) Menu_SetWindowFlags(g, panel, kPanelTeam0);
    if (team == 1) Menu_SetWindowFlags(g, panel, kPanelTeam1);
  }
}
