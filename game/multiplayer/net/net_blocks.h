// The multiplayer network layer: the blocks that hold what the game knows about the local
// console, the session and the datagram traffic between the consoles, the thin layer over the
// PSP's ad-hoc services (control, matching, datagram and stream sockets), the per-player match
// links with their sequence tracking and timeouts, the request/answer exchange the set-up
// screens talk in, and the small accessors the HUD, the statistics and the screens ask.
//
//   adhoc.cpp          start and stop of the services, the control handler, control connect
//                      and disconnect, the matching context and its event callbacks, the
//                      table of discovered hosts
//   adhoc_sockets.cpp  the datagram socket records (double-buffered and buffered) and the
//                      stream socket set
//   links.cpp          the match block: links, receive, polling, sending, the waits
//   session.cpp        the local identity and the accessors of the session and match blocks
//
// Everything a peer sends (hello data, lobby packets, datagrams, session blocks) is bounded
// before it is stored: copies stop at the room they are stored in, and a member count read
// from the session only ever indexes the four-entry tables as 1..4.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/hud.h"
#include "game/layer/provisional/net_blocks.h"
#include "game/multiplayer/net_stats.h"

// ---- the ad-hoc state block -------------------------------------------------------------------

// A host a client has heard a hello from (the table of discovered hosts).
struct GUEST_RECORD NetHostEntry {
  u8 mac[6];     // +0
  s16 age;       // +6  frames since its last hello
  u8 used;       // +8  1 = the entry is in use
  u8 data[183];  // +9  its hello option data; the host browser writes its announcement here
};
GUEST_LAYOUT(NetHostEntry, 192, (mac, 0), (age, 6), (used, 8), (data, 9));
using NetHostEntryP = Ptr<NetHostEntry>;
inline constexpr u32 kNetHostEntries = 8;
inline constexpr u32 kNetHostDataBytes = 183;

// Control state bits (NetAdhocState::state_bits), written by the control handler.
inline constexpr u32 ADHOC_CTL_ERROR = 0x01;         // an error was reported: error_code holds it
inline constexpr u32 ADHOC_CTL_CONNECTED = 0x02;     // in the ad-hoc group
inline constexpr u32 ADHOC_CTL_DISCONNECTED = 0x04;  // left it
inline constexpr u32 ADHOC_CTL_SCANNED = 0x08;
inline constexpr u32 ADHOC_CTL_GAME_MODE = 0x10;

struct GUEST_RECORD NetAdhocState {
  s32 id_type;            // +0  0; with the product code the ad-hoc id record of the control service
  char product[9];        // +4
  u8 _13[3];              //
  s32 handler_id;         // +16 the control handler's registration
  s32 error_code;         // +20 the error argument of the last control error event
  u32 state_bits;         // +24 ADHOC_CTL_*
  s32 matching_id;        // +28 the matching context, -1 = none
  NetHostEntry hosts[8];  // +32 discovered hosts (client side)
};
GUEST_LAYOUT(NetAdhocState, 1568, (id_type, 0), (product, 4), (handler_id, 16), (error_code, 20), (state_bits, 24),
             (matching_id, 28), (hosts, 32));
using NetAdhocStateP = Ptr<NetAdhocState>;

// ---- identity, session, announcement ----------------------------------------------------------

inline constexpr u32 kNetNicknameChars = 8;  // a nickname field holds 8 characters and the zero

struct GUEST_RECORD NetIdentity {
  u8 profile_id[8];   // +0  the id the profile set-up built from the clock
  u8 profile_mac[6];  // +8  the wireless MAC recorded with the profile
  char nickname[9];   // +14
  u8 rank;            // +23 0..20
};
GUEST_LAYOUT(NetIdentity, 24, (profile_id, 0), (profile_mac, 8), (nickname, 14), (rank, 23));
using NetIdentityP = Ptr<NetIdentity>;

struct GUEST_RECORD NetSessionMember {
  u8 mac[6];          // +0  the member console's ad-hoc address
  u8 profile_id[8];   // +6  identity +0
  u8 profile_mac[6];  // +14 identity +8
  char nickname[9];   // +20 identity +14
  u8 rank;            // +29 identity +23
  u8 _30[2];
  u8 absent;  // +32 1 once the member has left or was dropped (never member 0)
  u8 marked;  // +33 set by the match set-up exchange; drawn in the highlight colour
  u8 _34[2];
};
GUEST_LAYOUT(NetSessionMember, 36, (mac, 0), (profile_id, 6), (profile_mac, 14), (nickname, 20), (rank, 29),
             (absent, 32), (marked, 33));

inline constexpr s32 kNetMaxPlayers = 4;

struct GUEST_RECORD NetSessionInfo {
  s32 player_count;             // +0  1..4; member 0 is the host
  NetSessionMember members[4];  // +4
  u8 group_name[8];             // +148 the match group's name, all 8 bytes used
};
GUEST_LAYOUT(NetSessionInfo, 156, (player_count, 0), (members, 4), (group_name, 148));
using NetSessionP = Ptr<NetSessionInfo>;

struct GUEST_RECORD NetAnnounceEntry {
  u8 mac[6];          // +0
  u8 profile_id[8];   // +6
  u8 profile_mac[6];  // +14
  char nickname[9];   // +20
  u8 rank;            // +29
  u8 _30[2];
};
GUEST_LAYOUT(NetAnnounceEntry, 32, (mac, 0), (profile_id, 6), (profile_mac, 14), (nickname, 20), (rank, 29));

// The host's announcement, broadcast on the lobby socket while it recruits.
struct GUEST_RECORD NetAnnounce {
  u8 magic[4];                  // +0 'H' 'O' 'S' 'T', no terminator
  u8 open;                      // +4 1 while the host accepts further players
  u8 starting;                  // +5 1 once the host has closed the session to start
  u8 count;                     // +6 entries in use
  u8 _7;                        //
  NetAnnounceEntry entries[4];  // +8
};
GUEST_LAYOUT(NetAnnounce, 136, (magic, 0), (open, 4), (starting, 5), (count, 6), (entries, 8));

// ---- socket records ---------------------------------------------------------------------------

// A datagram socket with two receive slots: the receive toggles the slot before each copy.
struct GUEST_RECORD AdhocPdpSocket {
  s32 id;           // +0  platform socket id; -1 after construction and deletion, or a failed create's code
  u32 slot0;        // +4  guest address of receive slot 0
  u32 slot1;        // +8  and of slot 1
  u32 peer;         // +12 guest address of the peer's MAC
  u16 slot_size;    // +16 bytes per receive slot
  u8 st18;          // +18
  u8 st19;          // +19
  u8 st20;          // +20
  u8 st21;          // +21
  u8 current_slot;  // +22 the slot that holds the newest datagram
  u8 st23;          // +23
  u8 port;          // +24 the local port (its low byte)
  u8 _25[3];
};
GUEST_LAYOUT(AdhocPdpSocket, 28, (id, 0), (slot0, 4), (slot1, 8), (peer, 12), (slot_size, 16), (st18, 18), (st19, 19),
             (st20, 20), (st21, 21), (current_slot, 22), (st23, 23), (port, 24));
using AdhocPdpSocketP = Ptr<AdhocPdpSocket>;

// A buffered datagram socket: every datagram of one read kept back to back in the owner's buffer.
struct GUEST_RECORD AdhocPdpBuf {
  s32 id;      // +0  negative = no socket
  u32 port;    // +4  low 16 bits used
  u32 word8;   // +8
  u32 buffer;  // +12 guest address of the receive buffer
  s32 size;    // +16 its bytes
  s32 word20;  // +20 cleared by the reset
  s32 count;   // +24 datagrams kept by the last read
  u32 write;   // +28 where the next datagram is received
  s32 space;   // +32 bytes behind the write pointer
  u8 byte36;   // +36 cleared by the reset
  u8 tag;      // +37 the byte given at creation
  u8 _38[2];
};
GUEST_LAYOUT(AdhocPdpBuf, 40, (id, 0), (port, 4), (word8, 8), (buffer, 12), (size, 16), (word20, 20), (count, 24),
             (write, 28), (space, 32), (byte36, 36), (tag, 37));
using AdhocPdpBufP = Ptr<AdhocPdpBuf>;

// A set of stream sockets: slots 0..6 carry streams, slot 7 the listening socket. A message is
// at most 255 bytes, its first byte its length.
struct GUEST_RECORD AdhocPtpSet {
  s32 ids[8];          // +0  0 = empty
  s32 accepted;        // +32
  s32 sent[7];         // +36 bytes of the current outgoing message handed on
  u8 sending[7];       // +64
  u8 _71;              //
  s32 received[7];     // +72 bytes of the current incoming message received
  u8 receiving[7];     // +100
  u8 buffers[7][256];  // +107
};
GUEST_LAYOUT(AdhocPtpSet, 1899, (ids, 0), (accepted, 32), (sent, 36), (sending, 64), (received, 72), (receiving, 100),
             (buffers, 107));
using AdhocPtpSetP = Ptr<AdhocPtpSet>;
inline constexpr u32 kPtpListenSlot = 7;
inline constexpr u32 kPtpStreamSlots = 7;

// ---- the match block --------------------------------------------------------------------------

// NetPacket header bytes.
inline constexpr u32 kPacketLength = 0, kPacketSequence = 1, kPacketType = 2, kPacketSubType = 3, kPacketLostMask = 7;
inline constexpr u32 kPacketHeader = 8;
inline constexpr u32 kPacketPayloadMax = 248;  // the send buffer's room behind the header
inline constexpr u8 kPacketTypeLeave = 255;

struct GUEST_RECORD NetPlayerRecord {
  u32 socket;        // +0  guest address of the player's AdhocPdpSocket
  u8 slots[2][256];  // +4  the socket's receive slots
  u32 last;          // +516 the slot holding the newest datagram
  s16 silence;       // +520 frames since the last new datagram, up to 150
  u8 last_seq;       // +522
  u8 fresh;          // +523 1 in the frame a new datagram was taken
  u8 missed;         // +524 datagrams skipped before the newest (modulo 256)
  u8 late;           // +525 silence above 30
  u8 lost;           // +526 silence above 149, or a leave datagram; never cleared by the receive
  u8 dropped;        // +527 a leave datagram, or dropped by a wait
};
GUEST_LAYOUT(NetPlayerRecord, 528, (socket, 0), (slots, 4), (last, 516), (silence, 520), (last_seq, 522), (fresh, 523),
             (missed, 524), (late, 525), (lost, 526), (dropped, 527));
using NetPlayerP = Ptr<NetPlayerRecord>;

// Match flags (NetMatchBlock::flags).
inline constexpr u8 NET_SOCKETS_OPEN = 0x01;
inline constexpr u8 NET_POLLING = 0x02;
inline constexpr u8 NET_SENDING = 0x04;
inline constexpr u8 NET_LOST_CHANGED = 0x80;

struct GUEST_RECORD NetMatchBlock {
  AdhocPdpSocket sockets[4];   // +0  socket i carries player i's datagrams
  u32 player_socket[4];        // +112 guest address of socket i once open, else 0
  NetPlayerRecord players[4];  // +128
  u8 send[256];                // +2240 this console's NetPacket
  s16 reply_countdown;         // +2496 calls left before a wait gives up; -1 = no limit
  s8 local_slot;               // +2498 -1 (stored 0xFF) until a member's MAC matches our own
  u8 answered;                 // +2499 bit i: player i has answered the current request
  u8 lost_mask;                // +2500 bit i: player i counts as lost
  u8 flags;                    // +2501 NET_*
};
GUEST_LAYOUT(NetMatchBlock, 2502, (sockets, 0), (player_socket, 112), (players, 128), (send, 2240),
             (reply_countdown, 2496), (local_slot, 2498), (answered, 2499), (lost_mask, 2500), (flags, 2501));
using NetMatchP = Ptr<NetMatchBlock>;

// The platform's datagram socket status entry (sceNetAdhocGetPdpStat).
struct GUEST_RECORD AdhocPdpStat {
  u32 next;     // +0
  s32 id;       // +4
  u8 mac[6];    // +8
  u16 port;     // +14
  u32 waiting;  // +16 bytes pending
};
GUEST_LAYOUT(AdhocPdpStat, 20, (next, 0), (id, 4), (mac, 8), (port, 14), (waiting, 16));
inline constexpr u32 kPdpStatEntries = 32;

// A matching mode and its event callback (k_AdhocMatchModes).
struct GUEST_RECORD AdhocMatchMode {
  s32 mode;
  u32 callback;
};
GUEST_LAYOUT(AdhocMatchMode, 8, (mode, 0), (callback, 4));
inline constexpr s32 kAdhocRoleHost = 0, kAdhocRoleClient = 1;

// ---- globals ----------------------------------------------------------------------------------

GUEST_VAR(0x08a827dc, NetAdhocState, g_NetAdhoc);
GUEST_VAR_ALIAS(g_NetAdhoc, g_Adhoc);
GUEST_VAR_ALIAS(g_NetAdhoc, g_NetState);  // the engine's static construction names it so
GUEST_VAR(0x08aa53d4, NetIdentity, g_NetIdentity);
GUEST_VAR(0x08aa53ec, NetSessionInfo, g_NetSession);
GUEST_VAR(0x08aa5490, AdhocPdpSocket[4], g_NetDirectSockets);
GUEST_VAR_ALIAS(g_NetDirectSockets, g_NetSpareSockets);
GUEST_VAR(0x08aa5500, u8[256], g_NetDirectPacket);
GUEST_VAR(0x08aa5e44, char[4 * 16], g_NetPlayerNames);
GUEST_VAR(0x08aa5e84, NetMatchBlock, g_NetMatch);
GUEST_VAR(0x08aa6ea8, AdhocPdpBuf, g_NetLobbyPdp);
GUEST_VAR_ALIAS(g_NetLobbyPdp, g_NetLobbySocket);
GUEST_VAR(0x08aa6ed0, u8[8192], g_NetLobbyRecvBuf);
GUEST_VAR(0x08aa8ed0, NetAnnounce, g_NetAnnounce);
GUEST_VAR_ALIAS(g_NetAnnounce, g_NetLobbyPacket);

// The game's data.
GUEST_VAR(0x08a4b7ac, char[9], k_AdhocProductCode);
GUEST_VAR(0x08a4b920, u8[6], k_AdhocPdpDefaultDest);
GUEST_VAR(0x08a4b954, u32[11], g_AdhocClientEventTable);  // event 0..10 -> one of the client's case bodies
GUEST_VAR(0x08a59d9c, s32[6], k_NetCpuSlotValues);
GUEST_VAR(0x08a59db4, u32[7], k_NetCpuSlotEntries);

// Provisional data (chosen; the game's image would hold the constants).
GUEST_VAR(provisional::g_AdhocMatchingReady, u8, g_AdhocMatchingReady);
GUEST_VAR(provisional::g_AdhocRecvBuf, u8[1024], g_AdhocRecvBuf);
GUEST_VAR(provisional::g_AdhocScratchBuf, u8[1024], g_AdhocScratchBuf);
GUEST_VAR(provisional::k_AdhocDefaultGroupName, char[8], k_AdhocDefaultGroupName);
GUEST_VAR(provisional::k_AdhocBroadcastAddr, u8[6], k_AdhocBroadcastAddr);
GUEST_VAR(provisional::k_AdhocMatchModes, AdhocMatchMode[2], k_AdhocMatchModes);
GUEST_VAR(provisional::k_AdhocMatchFailFormat, char[32], k_AdhocMatchFailFormat);
// The length of each datagram the last AdhocPdpBuf_RecvAll kept, in the order they lie back to
// back in its buffer (the game's one buffered socket is the lobby's): a read keeps at most this
// many, the rest stay pending for the next, as when the buffer is full.
inline constexpr s32 kAdhocPdpBufKept = 64;
GUEST_VAR(provisional::g_AdhocPdpBufLengths, u16[kAdhocPdpBufKept], g_AdhocPdpBufLengths);

// The host callback's cases by event number (no table of the game's data is known): the roles
// of its seven cases on the matching service's events; 0 = no case.
inline constexpr u8 k_AdhocHostEventCases[11] = {
    0,  // 0
    0,  // kMatchEventHello: hosts send hellos, they do not receive them
    1,  // kMatchEventRequest: a join request
    3,  // kMatchEventLeave: the requester took its request back
    0,  // kMatchEventDeny: a host is never refused
    4,  // kMatchEventCancel: a member ended its link (the member count changes)
    0,  // kMatchEventAccept
    2,  // kMatchEventEstablished: a member is linked
    5,  // kMatchEventTimeout: a member was lost
    6,  // kMatchEventError
    7,  // kMatchEventBye: a member left
};
// The case of each event a client's table names by the same roles, for a disc that carries
// none (tests and synthetic discs plant it): 0 = no case.
inline constexpr u8 k_AdhocClientEventCases[11] = {0, 1, 0, 0, 3, 2, 4, 5, 6, 7, 8};

// ---- the ad-hoc layer -------------------------------------------------------------------------

// Start and stop of the services; the control handler and its empty per-event hooks.
GAME_FN(provisional::Adhoc_Init, Adhoc_Init, s32, NetAdhocStateP state);
GAME_FN(provisional::Adhoc_Term, Adhoc_Term, s32, NetAdhocStateP state);
GAME_FN(provisional::Adhoc_CtlHandler, Adhoc_CtlHandler, void, s32 event, s32 error, u32 argument);
GAME_FN(provisional::Adhoc_OnCtlError, Adhoc_OnCtlError, void, s32 event, s32 error, u32 argument);
GAME_FN(provisional::Adhoc_OnCtlConnect, Adhoc_OnCtlConnect, void, s32 event, s32 error, u32 argument);
GAME_FN(provisional::Adhoc_OnCtlDisconnect, Adhoc_OnCtlDisconnect, void, s32 event, s32 error, u32 argument);
// Joins the named ad-hoc group (null: the default name): 1 started, 0 busy, or the error.
GAME_FN(provisional::Adhoc_Connect, Adhoc_Connect, s32, NetAdhocStateP state, Ptr<const char> name);
// Leaves it: 0 busy, else 1.
GAME_FN(provisional::Adhoc_Disconnect, Adhoc_Disconnect, s32, NetAdhocStateP state);
// Clears the error bit and the error code once a screen has shown them.
GAME_FN(provisional::Adhoc_ClearError, Adhoc_ClearError, void, NetAdhocStateP state);
GAME_ALIAS(Adhoc_ClearError, Adhoc_ClearConnected);

// Matching: role kAdhocRoleHost or kAdhocRoleClient.
GAME_FN(provisional::AdhocMatch_Start, AdhocMatch_Start, void, NetAdhocStateP state, s32 role, s32 hello_len,
        u32 hello);
GAME_FN(provisional::AdhocMatch_Stop, AdhocMatch_Stop, void, NetAdhocStateP state);
// The matching members into a buffer of 8 twelve-byte entries: their count.
GAME_FN(provisional::AdhocMatch_GetMembers, AdhocMatch_GetMembers, s32, NetAdhocStateP state, u32 buffer);
GAME_FN(provisional::AdhocMatch_SelectTarget, AdhocMatch_SelectTarget, s32, NetAdhocStateP state, u32 mac, s32 opt_len,
        u32 opt);
GAME_FN(provisional::AdhocMatch_CancelTarget, AdhocMatch_CancelTarget, s32, NetAdhocStateP state, u32 mac, s32 opt_len,
        u32 opt);
// Byte 0 of the host's hello data becomes its member count.
GAME_FN(provisional::AdhocMatch_SetHelloOpt, AdhocMatch_SetHelloOpt, void, s32 matching_id);
// The matching event callbacks (matching id, event, peer MAC, option length, option data).
GAME_FN(provisional::AdhocMatch_HostCallback, AdhocMatch_HostCallback, void, s32 id, s32 event, u32 mac, s32 opt_len,
        u32 opt);
GAME_REACHED_BY_ADDRESS(AdhocMatch_HostCallback);
GAME_FN(provisional::AdhocMatch_ClientCallback, AdhocMatch_ClientCallback, void, s32 id, s32 event, u32 mac,
        s32 opt_len, u32 opt);
GAME_REACHED_BY_ADDRESS(AdhocMatch_ClientCallback);
// The client callback's seventh and eighth case bodies.
GAME_FN(provisional::AdhocMatch_ClientHook7, AdhocMatch_ClientHook7, void, s32 id, s32 event, u32 mac, s32 opt_len,
        u32 opt);
GAME_FN(provisional::AdhocMatch_ClientHook8, AdhocMatch_ClientHook8, void, s32 id, s32 event, u32 mac, s32 opt_len,
        u32 opt);

// The table of discovered hosts (NetAdhocState::hosts).
GAME_FN(provisional::PeerTable_Clear, PeerTable_Clear, void, NetAdhocStateP state);
GAME_FN(provisional::PeerTable_Get, PeerTable_Get, NetHostEntryP, NetAdhocStateP state);
GAME_FN(provisional::PeerTable_Update, PeerTable_Update, void, NetAdhocStateP state, u32 mac, s32 len, u32 data);
GAME_FN(provisional::PeerTable_Remove, PeerTable_Remove, void, NetAdhocStateP state, u32 mac);
GAME_FN(provisional::PeerTable_Age, PeerTable_Age, void, NetAdhocStateP state);
GAME_ALIAS(PeerTable_Clear, NetHostTable_Clear);
GAME_ALIAS(PeerTable_Get, NetHostTable_Get);
GAME_ALIAS(PeerTable_Update, NetHostTable_Add);
GAME_ALIAS(PeerTable_Remove, NetHostTable_Remove);
GAME_ALIAS(PeerTable_Age, NetHostTable_Age);

// Datagram sockets with two receive slots.
GAME_FN(provisional::PdpSock_Construct, PdpSock_Construct, void, AdhocPdpSocketP sock);
GAME_FN(provisional::PdpSock_Destruct, PdpSock_Destruct, void, AdhocPdpSocketP sock);
GAME_FN(provisional::PdpSock_Reset, PdpSock_Reset, void, AdhocPdpSocketP sock);
GAME_FN(provisional::PdpSock_SetBuffers, PdpSock_SetBuffers, void, AdhocPdpSocketP sock, u32 slot0, u32 slot1,
        s16 size);
GAME_ALIAS(PdpSock_Construct, AdhocPdpSocket_Construct);
GAME_ALIAS(PdpSock_Destruct, AdhocPdpSocket_Destruct);
GAME_FN(provisional::AdhocPdp_Create, AdhocPdp_Create, void, AdhocPdpSocketP sock, u16 port, u32 peer, u32 slot0,
        u32 slot1, s16 slot_size);
GAME_FN(provisional::AdhocPdp_Delete, AdhocPdp_Delete, void, AdhocPdpSocketP sock);
GAME_FN(provisional::AdhocPdp_Send, AdhocPdp_Send, s32, AdhocPdpSocketP sock, u32 data, u32 len, u16 port, u32 dest);
// Drains the socket: 0 nothing pending, 1 + the slot holding the newest datagram, or an error.
GAME_FN(provisional::AdhocPdp_Recv, AdhocPdp_Recv, s32, AdhocPdpSocketP sock);
// One pending datagram thrown away.
GAME_FN(provisional::AdhocPdp_Discard, AdhocPdp_Discard, s32, AdhocPdpSocketP sock);

// The buffered datagram socket of the lobby.
GAME_FN(provisional::AdhocPdp_OpenLobby, AdhocPdp_OpenLobby, void, AdhocPdpBufP record, u16 port, u8 tag, u32 buffer,
        s32 size);
GAME_ALIAS(AdhocPdp_OpenLobby, AdhocPdpBuf_Create);
GAME_FN(provisional::AdhocPdpBuf_Reset, AdhocPdpBuf_Reset, void, AdhocPdpBufP record);
GAME_FN(provisional::AdhocPdpBuf_Delete, AdhocPdpBuf_Delete, void, AdhocPdpBufP record);
GAME_FN(provisional::AdhocPdpBuf_Send, AdhocPdpBuf_Send, s32, AdhocPdpBufP record, u32 data, u32 len, u32 dest);
// Every pending datagram (from source, or anyone when 0) back to back in the buffer, each one's
// length in g_AdhocPdpBufLengths: their count.
GAME_FN(provisional::AdhocPdpBuf_RecvAll, AdhocPdpBuf_RecvAll, s32, AdhocPdpBufP record, u32 source);
GAME_ALIAS(AdhocPdpBuf_Reset, NetLobbySocket_Reset);
GAME_ALIAS(AdhocPdpBuf_Delete, NetLobbySocket_Delete);
GAME_ALIAS(AdhocPdpBuf_RecvAll, AdhocPdp_RecvAllFrom);

// Stream sockets (no screen of the game uses them).
GAME_FN(provisional::AdhocPtp_Listen, AdhocPtp_Listen, s32, AdhocPtpSetP set, u16 port, u32 buffer_size,
        u32 retry_interval, s32 retry_count, s32 backlog);
GAME_FN(provisional::AdhocPtp_Accept, AdhocPtp_Accept, s32, AdhocPtpSetP set, u32 peer_mac, Ptr<u16> peer_port,
        u32 timeout, Ptr<s32> slot_out);
GAME_FN(provisional::AdhocPtp_Open, AdhocPtp_Open, s32, Ptr<s32> id_out, u16 port, u32 peer_mac, u16 peer_port,
        u32 buffer_size, u32 retry_interval, s32 retry_count);
GAME_FN(provisional::AdhocPtp_Connect, AdhocPtp_Connect, s32, Ptr<s32> id, u32 timeout);
GAME_FN(provisional::AdhocPtp_Send, AdhocPtp_Send, s32, AdhocPtpSetP set, u32 data, s32 len, s32 slot);
GAME_FN(provisional::AdhocPtp_Flush, AdhocPtp_Flush, s32, AdhocPtpSetP set, u32 timeout, s32 slot);
GAME_FN(provisional::AdhocPtp_Recv, AdhocPtp_Recv, s32, AdhocPtpSetP set, u32 dest, Ptr<s32> len_out, s32 slot);
GAME_FN(provisional::AdhocPtp_Close, AdhocPtp_Close, void, AdhocPtpSetP set, s32 slot);
GAME_FN(provisional::AdhocPtp_CloseAll, AdhocPtp_CloseAll, void, AdhocPtpSetP set);

// ---- the match links and the exchange ---------------------------------------------------------

GAME_FN(provisional::NetMatchBlock_Construct, NetMatchBlock_Construct, void, NetMatchP block);
GAME_FN(provisional::NetMatchBlock_Destruct, NetMatchBlock_Destruct, void, NetMatchP block);
GAME_ALIAS(NetMatchBlock_Construct, NetSock_ConstructAll);
GAME_ALIAS(NetMatchBlock_Destruct, NetSock_DestructAll);
// The start-up and exit hook of the network blocks, and the constructor-list entry that runs it.
GAME_FN(provisional::Net_StaticInit, Net_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(provisional::Net_FileCtor, Net_FileCtor, void);

GAME_FN(provisional::NetMatch_ResetLinks, NetMatch_ResetLinks, void, NetMatchP match);
GAME_FN(provisional::NetMatch_OpenLinks, NetMatch_OpenLinks, void, NetMatchP match);
GAME_ALIAS(NetMatch_ResetLinks, Net_ResetMatch);
GAME_ALIAS(NetMatch_OpenLinks, Net_OpenPdp);
GAME_FN(provisional::NetPlayer_Init, NetPlayer_Init, void, NetPlayerP player, AdhocPdpSocketP sock);
// 1 when a new datagram was taken.
GAME_FN(provisional::NetPlayer_Receive, NetPlayer_Receive, s32, NetPlayerP player);
GAME_FN(provisional::NetPlayer_Flush, NetPlayer_Flush, void, NetPlayerP player);
GAME_ALIAS(NetPlayer_Init, Net_InitPlayerRecord);
GAME_ALIAS(NetPlayer_Receive, Net_RecvPlayer);
GAME_ALIAS(NetPlayer_Flush, Net_DiscardDatagram);
// The per-frame poll, only while the sockets are open and polling is on.
GAME_FN(provisional::Net_PollLinks, Net_PollLinks, void, NetMatchP match);
GAME_ALIAS(Net_PollLinks, Net_PollPeersIfEnabled);
GAME_FN(provisional::Net_PollPeers, Net_PollPeers, void, NetMatchP match);
GAME_FN(provisional::Net_CountLostPlayers, Net_CountLostPlayers, s32, NetMatchP match);
GAME_FN(provisional::Net_IsPlayerLost, Net_IsPlayerLost, s32, NetMatchP match, s32 player);
GAME_ALIAS(Net_CountLostPlayers, Net_CountLost);
GAME_ALIAS(Net_IsPlayerLost, Net_IsLost);
GAME_FN(provisional::Net_SetMatchFlag2, Net_SetMatchFlag2, void, NetMatchP match);
GAME_FN(provisional::Net_SetMatchFlag4, Net_SetMatchFlag4, void, NetMatchP match);

GAME_FN(provisional::Net_SendPacket, Net_SendPacket, void, NetMatchP match);
GAME_FN(provisional::Net_SetPacket, Net_SetPacket, void, NetMatchP match, u8 type, u8 sub_type, u8 length, u32 payload);
GAME_FN(provisional::Net_SetPhase, Net_SetPhase, void, NetMatchP match, s16 countdown);
GAME_FN(provisional::Net_RecvAll, Net_RecvAll, void, NetMatchP match);
// Host: -1 everybody else is lost, 0 waiting, 1 all answered, 2 somebody refused.
GAME_FN(provisional::Net_HostCollectReplies, Net_HostCollectReplies, s32, NetMatchP match, u8 type, u8 accept,
        u8 refuse);
// Host: -1 everybody else is lost, 0 waiting, 1 every remaining player has acknowledged.
GAME_FN(provisional::NetHost_CollectAcks, NetHost_CollectAcks, s32, NetMatchP match, u8 type, u8 sub_type);
GAME_ALIAS(NetHost_CollectAcks, NetReply_CountAcks);
// Client: -1 host gone or countdown out, 0 waiting, 1 accepted, 2 refused.
GAME_FN(provisional::Net_CheckHostMessage, Net_CheckHostMessage, s32, NetMatchP match, u8 type, u8 accept, u8 refuse);
GAME_FN(provisional::Net_ClosePdp, Net_ClosePdp, void, NetMatchP match);
GAME_FN(provisional::Net_SendDirect, Net_SendDirect, s32, u8 type, u8 sub_type, u8 length, u32 payload);
// 0 a match can start, 2 a team has no member present, 3 no other player present.
GAME_FN(provisional::Net_CheckStartable, Net_CheckStartable, s32, s32 check_teams);
GAME_ALIAS(Net_CheckStartable, NetSession_CountDropped);

// ---- the session and its accessors ------------------------------------------------------------

GAME_FN(provisional::Net_GetMatch, Net_GetMatch, NetMatchP);
GAME_FN(provisional::Net_GetSessionInfo, Net_GetSessionInfo, NetSessionP);
GAME_FN(provisional::Net_GetNicknameBuffer, Net_GetNicknameBuffer, Ptr<char>);
// Net_GetLocalPlayer (game/multiplayer/net_stats.h): the local slot, 0..3, or -1 before the
// sockets are open.
GAME_FN(provisional::Net_GetPlayerSocket, Net_GetPlayerSocket, u32, s32 player);
GAME_FN(provisional::Net_GetDefaultSlotValue, Net_GetDefaultSlotValue, s32, s32 slot);
GAME_FN(provisional::Net_GetCpuSlotValue, Net_GetCpuSlotValue, s32, s32 slot);
GAME_FN(provisional::Net_GetDefaultSlotEntry, Net_GetDefaultSlotEntry, u32, s32 slot);
GAME_ALIAS(Net_GetDefaultSlotEntry, Net_GetCpuName);
GAME_FN(provisional::Net_GetCpuSlotEntry, Net_GetCpuSlotEntry, u32, s32 slot);
GAME_FN(provisional::Net_InitLocalIdentity, Net_InitLocalIdentity, void);
GAME_FN(provisional::Net_GetLocalIdentity, Net_GetLocalIdentity, NetIdentityP);
GAME_FN(provisional::Net_GetPlayerRecord, Net_GetPlayerRecord, NetPlayerP, s32 player);
GAME_FN(provisional::Net_GetSendBuffer, Net_GetSendBuffer, Ptr<u8>);
GAME_FN(provisional::Net_GetPlayerName, Net_GetPlayerName, Ptr<char>, s32 player);
GAME_FN(provisional::Net_GetPlayerCount, Net_GetPlayerCount, s32);
GAME_FN(provisional::Net_GetLocalSlot, Net_GetLocalSlot, s32);
// Player i's team: 0, +1, or -1 (no team).
GAME_FN(provisional::Net_GetPlayerTeam, Net_GetPlayerTeam, s32, s32 player);
GAME_FN(provisional::Net_GetLocalTeam, Net_GetLocalTeam, s32);
// Member i's nickname in the session (member record +20).
GAME_FN(provisional::Net_GetMemberName, Net_GetMemberName, Ptr<char>, s32 member);
GAME_ALIAS(Net_GetMemberName, Net_GetMemberRecord);
GAME_FN(provisional::Net_GetLocalMemberName, Net_GetLocalMemberName, Ptr<char>);
GAME_FN(provisional::Net_GetLocalTeamWord, Net_GetLocalTeamWord, s32);
GAME_FN(provisional::Net_GetTeamByte, Net_GetTeamByte, u8, s32 team);
GAME_FN(provisional::Net_IsAircraftAllowed, Net_IsAircraftAllowed, s32, s32 aircraft);
GAME_FN(provisional::BitSet_Test, BitSet_Test, s32, Ptr<const u8> bytes, s32 bit);
GAME_FN(provisional::Net_SetConfigByte321, Net_SetConfigByte321, void, u32 config, u8 value);
GAME_FN(provisional::NetLobby_GetPacket, NetLobby_GetPacket, Ptr<NetAnnounce>);
GAME_ALIAS(NetLobby_GetPacket, Net_GetAnnounce);

// ---- what the layer calls of modules written elsewhere ------------------------------------------

// The match state (subsystem 21): the local player's team word and a team's byte.
GAME_FN(provisional::NetMatch_GetLocalTeamWord, NetMatch_GetLocalTeamWord, s32);
GAME_FN(provisional::NetMatch_TeamBytePtr, NetMatch_TeamBytePtr, Ptr<u8>, s32 team);
// The allowed-aircraft set of the match (40 bits).
GAME_FN(provisional::NetAircraft_GetAllowedSet, NetAircraft_GetAllowedSet, Ptr<const u8>);
