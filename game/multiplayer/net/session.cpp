// The local identity a console shows the others, and the small accessors the HUD, the
// statistics, the screens and the match code ask of the session and the match block.
#include "game/libc/libc.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/net/net_blocks.h"

namespace {

// GameConfig fields of the profile and the player (the configuration's own record does not
// name them).
constexpr u32 kSessionConfigProfileMac = 772;
constexpr u32 kSessionConfigProfileId = 780;
constexpr u32 kConfigNickname = 808;
constexpr u32 kConfigNicknameRoom = 832 - kConfigNickname;  // up to the frame counter
constexpr u32 kSessionConfigRank = 7024;

// The slot-assignment block g_NetSlots (its module is not written yet): two-byte entries
// from +16, bits 7..6 of the first byte the team.
constexpr u32 kNetSlotsEntries = 0x08aa9124 + 16;

constexpr s32 kDefaultNicknameLabel = 15;
constexpr u32 kMemberNameOffset = 20;

}  // namespace

GAME_BODY(Net_GetMatch, NetMatchP) { return g_NetMatch.ptr(); }
GAME_BODY(Net_GetSessionInfo, NetSessionP) { return g_NetSession.ptr(); }
GAME_BODY(Net_GetNicknameBuffer, Ptr<char>) { return Ptr<char>(g_Config.addr + kConfigNickname); }
GAME_BODY(Net_GetLocalIdentity, NetIdentityP) { return g_NetIdentity.ptr(); }
GAME_BODY(NetLobby_GetPacket, Ptr<NetAnnounce>) { return g_NetAnnounce.ptr(); }

// The stored byte is 0xFF before the links open; the slot reads as -1.
GAME_BODY(Net_GetLocalPlayer, s32) { return g_NetMatch->local_slot; }
GAME_BODY(Net_GetLocalSlot, s32) { return Net_GetLocalPlayer(g); }

GAME_BODY(Net_GetPlayerSocket, u32, s32 player) { return g_NetMatch.ptr().at(&NetMatchBlock::player_socket)[player]; }
GAME_BODY(Net_GetPlayerRecord, NetPlayerP, s32 player) {
  return g_NetMatch.ptr().at(&NetMatchBlock::players).begin() + player;
}
GAME_BODY(Net_GetSendBuffer, Ptr<u8>) { return g_NetMatch.ptr().at(&NetMatchBlock::send).begin(); }
GAME_BODY(Net_GetPlayerName, Ptr<char>, s32 player) { return g_NetPlayerNames.ptr().begin() + 16 * player; }
GAME_BODY(Net_GetPlayerCount, s32) { return g_NetSession->player_count; }

GAME_BODY(Net_GetDefaultSlotValue, s32, s32 slot) { return *k_NetCpuSlotValues[slot]; }
GAME_BODY(Net_GetCpuSlotValue, s32, s32 slot) { return *k_NetCpuSlotValues[slot - g_NetSession->player_count]; }
GAME_BODY(Net_GetDefaultSlotEntry, u32, s32 slot) { return *k_NetCpuSlotEntries[slot]; }
GAME_BODY(Net_GetCpuSlotEntry, u32, s32 slot) { return *k_NetCpuSlotEntries[slot - g_NetSession->player_count]; }

GAME_BODY(Net_InitLocalIdentity, void) {
  const Ptr<char> nickname = Net_GetNicknameBuffer(g);
  if (nickname[0] == 0) {
    // The message's text through the formatted print, as far as the field reaches.
    libc::snprintf(g, nickname, kConfigNicknameRoom, Ptr<const char>(MMES_String(g, kDefaultNicknameLabel)));
  }
  const NetIdentityP identity = g_NetIdentity.ptr();
  // The identity's field holds 8 characters and the zero: a longer name is cut.
  guest_copy_str(identity.at(&NetIdentity::nickname), nickname.addr());
  identity->rank = g_Config.ptr().load<u8>(kSessionConfigRank);
  libc::memcpy(g, identity.at(&NetIdentity::profile_id), Ptr<const void>(g_Config.addr + kSessionConfigProfileId), 8);
  libc::memcpy(g, identity.at(&NetIdentity::profile_mac), Ptr<const void>(g_Config.addr + kSessionConfigProfileMac), 6);
}

GAME_BODY(Net_GetPlayerTeam, s32, s32 player) {
  const u8 code = ::load<u8>(kNetSlotsEntries + 2 * static_cast<u32>(player)) >> 6;
  if (code == 0) return 0;
  return code == 1 ? 1 : -1;
}

GAME_BODY(Net_GetLocalTeam, s32) { return Net_GetPlayerTeam(g, Net_GetLocalSlot(g)); }

GAME_BODY(Net_GetMemberName, Ptr<char>, s32 member) {
  return Ptr<char>(g_NetSession.addr + 4 + sizeof(NetSessionMember) * static_cast<u32>(member) + kMemberNameOffset);
}

GAME_BODY(Net_GetLocalMemberName, Ptr<char>) { return Net_GetMemberName(g, Net_GetLocalSlot(g)); }
GAME_BODY(Net_GetLocalTeamWord, s32) { return NetMatch_GetLocalTeamWord(g); }
GAME_BODY(Net_GetTeamByte, u8, s32 team) { return *NetMatch_TeamBytePtr(g, team); }

GAME_BODY(Net_IsAircraftAllowed, s32, s32 aircraft) { return BitSet_Test(g, NetAircraft_GetAllowedSet(g), aircraft); }

GAME_BODY(BitSet_Test, s32, Ptr<const u8> bytes, s32 bit) {
  return (bytes[bit >> 3] >> (static_cast<u32>(bit) & 7)) & 1;
}

GAME_BODY(Net_SetConfigByte321, void, u32 config, u8 value) { ConfigP(config)->level = value; }
