// The lobby: the matching event handlers that keep the session's member list and the host's
// announcement on the host, and the session block, the acceptance and the host's departure on
// a client; and the client's host browser, which walks the discovered hosts and reads the
// selected host's announcements from the lobby socket.
//
// Everything here comes from a peer (option data, announcements): the handlers read no further
// than the option length, nicknames end within their 8 characters, and member counts index
// the four-entry lists only as 1..4.
#pragma once
#include "game/layer/provisional/mp_task.h"
#include "game/multiplayer/net/net_blocks.h"

// Lobby event codes (g_NetJoinState).
inline constexpr u32 kLobbyIdle = 0;
inline constexpr u32 kLobbyJoinRequest = 1;  // a join request is being handled (stays when refused)
inline constexpr u32 kLobbyAccepted = 2;
inline constexpr u32 kLobbyLinked = 3;
inline constexpr u32 kLobbyLost = 4;
inline constexpr u32 kLobbyLeft = 5;
inline constexpr u32 kLobbySessionFixed = 6;  // host: a member is linked; client: the final list arrived
inline constexpr u32 kLobbyRequestEnded = 7;

// The client's host browser.
struct GUEST_RECORD NetHostList {
  NetHostEntry selected;  // +0  a copy of the selected host's entry; its data becomes the latest announcement
  u32 entries[8];         // +192 guest addresses of the discovered hosts in use, in table order
  s32 cursor;             // +224
  s32 count;              // +228
  s32 misses;             // +232 reads in a row without an announcement
};
GUEST_LAYOUT(NetHostList, 236, (selected, 0), (entries, 192), (cursor, 224), (count, 228), (misses, 232));
using NetHostListP = Ptr<NetHostList>;

GUEST_VAR(0x08aa6d88, u32, g_NetJoinState);
GUEST_VAR_ALIAS(g_NetJoinState, g_NetLobbyEvent);
GUEST_VAR(0x08aa6d8c, u32, g_NetLobbyStarting);
GUEST_VAR_ALIAS(g_NetLobbyStarting, g_NetLobbyClosed);
GUEST_VAR(0x08aa6d90, u32, g_NetSessionHanded);
GUEST_VAR_ALIAS(g_NetSessionHanded, g_NetSessionFixed);
GUEST_VAR(0x08aa8f68, NetHostList, g_NetHostList);
GUEST_VAR_ALIAS(g_NetHostList, g_NetBrowser);

// The lobby socket record: its accessor, its constructor (no socket), and the start-up entry
// that runs it, (1, 0xFFFF) constructing.
GAME_FN(provisional::NetLobby_GetSocket, NetLobby_GetSocket, AdhocPdpBufP);
GAME_FN(provisional::NetLobbySocket_Ctor, NetLobbySocket_Ctor, void, AdhocPdpBufP record);
GAME_FN(provisional::NetLobby_StaticInit, NetLobby_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(provisional::NetLobby_GlobalCtor, NetLobby_GlobalCtor, void);

// Browser operations: 1 while a host is listed (Build, Refresh, Read); the cursor moves.
GAME_FN(provisional::NetBrowse_Build, NetBrowse_Build, s32, NetHostListP list);
GAME_FN(provisional::NetBrowse_Refresh, NetBrowse_Refresh, s32, NetHostListP list);
GAME_FN(provisional::NetBrowse_Read, NetBrowse_Read, s32, NetHostListP list);
GAME_FN(provisional::NetBrowse_Prev, NetBrowse_Prev, void, NetHostListP list);
GAME_FN(provisional::NetBrowse_Next, NetBrowse_Next, void, NetHostListP list);
GAME_ALIAS(NetBrowse_Build, NetHostList_Init);
GAME_ALIAS(NetBrowse_Refresh, NetHostList_Refresh);
GAME_ALIAS(NetBrowse_Read, NetHostList_Poll);
GAME_ALIAS(NetBrowse_Prev, NetHostList_Prev);
GAME_ALIAS(NetBrowse_Next, NetHostList_Next);

// The member list window's rows from announcement entries, the row of index own marked (-1:
// none) (the screen widgets).
GAME_FN(provisional::NetUi_FillMemberRows, NetUi_FillMemberRows, void, Ptr<NetAnnounceEntry> entries, s32 count,
        s32 own);
GAME_ALIAS(NetUi_FillMemberRows, NetUi_SetMemberItems);

// The matching event handlers the callbacks of the ad-hoc layer call, each taking the five
// callback arguments.
#define NET_LOBBY_HANDLER(name) GAME_FN(provisional::name, name, void, s32 id, s32 event, u32 mac, s32 opt_len, u32 opt)
NET_LOBBY_HANDLER(NetLobby_OnJoinRequest);
NET_LOBBY_HANDLER(NetLobby_OnMemberLinked);
NET_LOBBY_HANDLER(NetLobby_HostIgnoreA);
NET_LOBBY_HANDLER(NetLobby_HostIgnoreB);
NET_LOBBY_HANDLER(NetLobby_OnMemberLost);
NET_LOBBY_HANDLER(NetLobby_HostIgnoreC);
NET_LOBBY_HANDLER(NetLobby_OnMemberLeft);
NET_LOBBY_HANDLER(NetLobby_ClientIgnoreHello);
NET_LOBBY_HANDLER(NetLobby_OnSessionFixed);
NET_LOBBY_HANDLER(NetLobby_OnRequestEnded);
NET_LOBBY_HANDLER(NetLobby_OnAccepted);
NET_LOBBY_HANDLER(NetLobby_OnClientEvent3);
NET_LOBBY_HANDLER(NetLobby_OnHostGoneA);
NET_LOBBY_HANDLER(NetLobby_OnHostGoneB);
#undef NET_LOBBY_HANDLER
GAME_ALIAS(NetLobby_ClientIgnoreHello, NetJoin_OnHello);
GAME_ALIAS(NetLobby_OnSessionFixed, NetJoin_OnSessionBlock);
GAME_ALIAS(NetLobby_OnRequestEnded, NetJoin_OnRefused);
GAME_ALIAS(NetLobby_OnAccepted, NetJoin_OnAccepted);
GAME_ALIAS(NetLobby_OnClientEvent3, NetJoin_OnLinked);
GAME_ALIAS(NetLobby_OnHostGoneA, NetJoin_OnPeerEnded);
GAME_ALIAS(NetLobby_OnHostGoneB, NetJoin_OnPeerLeft);
