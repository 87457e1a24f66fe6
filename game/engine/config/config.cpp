// The configuration block's start-up and reset procedures, the per-frame play clock and the
// one-field accessors.
#include "game/engine/config/config.h"

#include <iterator>

#include "game/libc/libc.h"
#include "game/multiplayer/net_stats.h"

namespace {

// Game languages of the system-language cases, in the order of their code: languages 0 to 6,
// then the default case.
constexpr u8 k_LanguageOfCase[] = {0, 1, 2, 3, 4, 5, 6, 1};
// Used for values outside the switch table; the table's default case, the last entry above, gives
// the same language.
constexpr u8 kDefaultLanguage = 1;
constexpr s32 kConfigSystemParamLanguage = 8;

constexpr u8 kStartAircraft = 11;
constexpr u8 kStartVolume = 15;
constexpr u8 kMissionStateReset = 4;
// The unlock word of the start aircraft after a new game: bits 0 and 1 (unlocked).
constexpr u16 kStartAircraftUnlocked = 3;

// The game language for a system language: values 0..9 go through the image's switch table,
// whose distinct case addresses in ascending order are the cases listed above.
u8 language_from_system(Game g, s32 system_language) {
  // The cast turns a negative value into a large unsigned one, so this test catches it too.
  if (static_cast<u32>(system_language) > 9) return kDefaultLanguage;
  const int block =
      jump_block(g, g_ConfigLanguageTable, static_cast<u32>(system_language), std::size(k_LanguageOfCase));
  return k_LanguageOfCase[block];
}

// Restores the option bytes from the image's defaults. Config_ResetProgress calls it after its
// zero fill, so the defaults must be written last.
void copy_option_block(ConfigP c) {
  guest_copy(c.at(&GameConfig::option_block), k_ConfigOptionBlock.addr, sizeof(GameConfig::option_block));
}

}  // namespace

// ---- procedures -----------------------------------------------------------------------------

GAME_BODY(Config_InitFromSystem, void, ConfigP c) {
  GuestFrame frame(g);
  Ptr<u64> now = frame.alloc<u64>();
  os::sceKernelGetSystemTime(g, now);
  c->word256 = 0;
  c->kill_value_total = 0;
  c->view_mode = 0;
  c->play_mode = 0;
  c->mode_choice = 0;
  c->mission = 0;
  c->difficulty = 1;
  c->byte333 = 0;
  // Only the low 32 bits are kept, because Config_TickClock measures against the low word of the
  // system time.
  c->clock_last = static_cast<u32>(*now);
  c->play_clock = 0;
  c->word268 = 0;
  // The play clock starts stopped: Config_TickClock adds nothing until Config_SetSessionWord
  // stores 0 here.
  c->clock_stop = 1;
  c->flag336 = 0;

  Ptr<s32> system_language = frame.alloc<s32>();
  os::sceUtilityGetSystemParamInt(g, kConfigSystemParamLanguage, system_language);
  c->language = language_from_system(g, *system_language);

  c->level = 0;
  c->byte334 = 255;
  guest_fill(c.at(&GameConfig::header), 0xFF, sizeof(GameConfig::header));
  Config_InitCampaignBlock(g, c, c.at(&GameConfig::campaign));
  c->byte337 = 0;
  c->aircraft = kStartAircraft;
  copy_option_block(c);
  c->bits338 = 0;
  c->flight_mode = 0;
  // These three run last and write some of the fields above again, such as the aircraft and the
  // campaign block. A different starting value for one of those has to be changed in the reset
  // procedure as well.
  Config_SetDefaults(g, c);
  Config_ResetProgress(g, c);
  Config_ResetPlayerSetup(g, c);
}

GAME_BODY(Config_SetDefaults, void, ConfigP c) {
  NetStats_ClearSavedTotals(g, c);
  Config_ClearWord280(g, c);
  Config_ClearShort284(g, c);
  Config_ClearShort288(g, c);
  Config_ClearShort290(g, c);
  Config_ClearShort292(g, c);
  Config_ClearShort294(g, c);
  Config_ResetByte296(g, c);
  Config_ClearWord300(g, c);
}

// Returns the aircraft, the current campaign block and the mission to their starting values,
// without touching the mission records or the unlock words.
GAME_BODY(Config_ResetPlayerSetup, void, ConfigP c) {
  c->aircraft = kStartAircraft;
  Config_InitCampaignBlock(g, c, c.at(&GameConfig::campaign));
  Config_SetMissionId(g, c, 0);
}

GAME_BODY(Config_ResetProgress, void, ConfigP c) {
  // Clears from the progress start to the end of the structure. The non-zero defaults have to be
  // stored after this fill, or it could wipe them out.
  guest_fill(c.addr() + kConfigProgressStart, 0, sizeof(GameConfig) - kConfigProgressStart, sizeof(GameConfig));
  for (auto& by_difficulty : c->missions)
    for (MissionProgressRecord& r : by_difficulty) r.state = kMissionStateReset;
  copy_option_block(c);
  // Config_TestUnlock on this aircraft then gives 1 for mask 1, 2 for mask 2 and 0 for mask 4.
  c->unlock_words[kStartAircraft] = kStartAircraftUnlocked;
  // The three stored campaign slots get the same starting contents as the current campaign block,
  // which this procedure does not reset itself.
  for (s32 i = 0; i < 3; ++i) Config_InitCampaignBlock(g, c, c.at(&GameConfig::campaign_slots).begin() + i);
  c->music_volume = kStartVolume;
  c->sound_volume[0] = kStartVolume;
  c->sound_volume[1] = kStartVolume;
}

// Works on whichever block it is given, the current campaign or a stored slot; the configuration
// pointer is unused.
GAME_BODY(Config_InitCampaignBlock, void, ConfigP, CampaignP b) {
  b->head = 0;
  // The stage starts at 1, while the head and the choices start at 0.
  b->stage = 1;
  b->state = kMissionStateReset;
  guest_fill(b.at(&CampaignBlock::marks), 0xFF, sizeof(CampaignBlock::marks));
  guest_fill(b.at(&CampaignBlock::mission_state), kMissionStateReset, sizeof(CampaignBlock::mission_state));
  for (u8& v : b->choice) v = 0;
  guest_fill(b.at(&CampaignBlock::slots), 0xFF, sizeof(CampaignBlock::slots));
}

GAME_BODY(Config_TickClock, void, ConfigP c) {
  // The difference is taken in unsigned 32-bit arithmetic. From 1000 to 1500 it adds 500; from
  // 0xFFFFFFF0 to 0x10 it is 32 across the wrap, less the one microsecond, so 31.
  const u32 now = os::sceKernelGetSystemTimeLow(g);
  // A clock that has wrapped since the last tick loses one microsecond.
  if (c->clock_stop == 0) c->play_clock += now - c->clock_last - (now < c->clock_last ? 1 : 0);
  // Updated even while the clock is stopped, so the stopped time is not added in one jump when the
  // clock runs again.
  c->clock_last = now;
  // Counts calls whether or not the clock is stopped, and holds at the limit instead of wrapping.
  if (c->frame_counter < kFrameCounterLimit) ++c->frame_counter;
}

// The destination comes first. The whole block is copied with memcpy, so the two blocks must not
// overlap.
GAME_BODY(Config_CopyBlock96, void, ConfigP, CampaignP dst, CampaignP src) {
  libc::memcpy(g, dst, src, sizeof(CampaignBlock));
}

GAME_BODY(Config_ClearWord280, void, ConfigP c) { c->kill_value_total = 0; }
GAME_BODY(Config_ClearShort284, void, ConfigP c) { c->reward_bonus = 0; }
GAME_BODY(Config_ClearShort288, void, ConfigP c) { c->kills_air = 0; }
GAME_BODY(Config_ClearShort290, void, ConfigP c) { c->kills_ground = 0; }
GAME_BODY(Config_ClearShort292, void, ConfigP c) { c->kills_type5 = 0; }
GAME_BODY(Config_ClearShort294, void, ConfigP c) { c->kills_gun = 0; }
// Unlike the neighbouring resets, this one stores 4 and not 0.
GAME_BODY(Config_ResetByte296, void, ConfigP c) { c->byte296 = 4; }
GAME_BODY(Config_ClearWord300, void, ConfigP c) { c->word300 = 0; }

// ---- one-field accessors --------------------------------------------------------------------
// A getter and a setter of one byte field; the getter's declared type does the extension.
#define CONFIG_GET(fn, field) \
  GAME_BODY(fn, s8, ConfigP c) { return static_cast<s8>(c->field); }
// The setter stores the byte without a range check. Since the getter returns it signed, a stored
// 255 reads back as -1.
#define CONFIG_SET(fn, field) \
  GAME_BODY(fn, void, ConfigP c, u8 v) { c->field = v; }

// Function names and fields do not always match: Config_GetDifficulty reads `level`, while the
// `difficulty` field is reached through the Byte329 pair.
CONFIG_GET(Config_GetPlayMode, play_mode)
CONFIG_SET(Config_SetPlayMode, play_mode)
CONFIG_GET(Config_GetDifficulty, level)
CONFIG_GET(Config_GetByte322, view_mode)
CONFIG_SET(Config_SetByte325, byte325)
CONFIG_GET(Config_GetByte327, mode_choice)
CONFIG_SET(Config_SetByte327, mode_choice)
CONFIG_GET(Config_GetMissionId, mission)
CONFIG_SET(Config_SetMissionId, mission)
CONFIG_GET(Config_GetByte329, difficulty)
CONFIG_SET(Config_SetByte329, difficulty)
CONFIG_GET(Config_CurrentAircraft, aircraft)
CONFIG_SET(Config_SetAircraft, aircraft)
CONFIG_GET(Config_CurrentColour, colour)
CONFIG_SET(Config_SetColour, colour)
CONFIG_GET(Config_Language, language)
CONFIG_GET(Config_GetByte333, byte333)
CONFIG_SET(Config_SetByte333, byte333)
CONFIG_SET(Config_SetByte335, byte335)
CONFIG_GET(Config_GetFlag336, flag336)
CONFIG_SET(Config_SetFlag336, flag336)
CONFIG_GET(Config_GetByte340, flight_mode)
CONFIG_GET(Config_GetByte7052, view_select)
CONFIG_SET(Config_SetByte7052, view_select)
CONFIG_GET(Config_GetByte7053, hud_option)
CONFIG_SET(Config_SetByte7053, hud_option)
CONFIG_GET(Config_GetByte7054, hud_option2)
CONFIG_SET(Config_SetByte7054, hud_option2)
CONFIG_GET(Config_GetByte7055, control_options[0])
CONFIG_SET(Config_SetByte7055, control_options[0])
CONFIG_GET(Config_GetByte7056, control_options[1])
CONFIG_SET(Config_SetByte7056, control_options[1])
CONFIG_GET(Config_GetByte7057, control_options[2])
CONFIG_SET(Config_SetByte7057, control_options[2])
CONFIG_GET(Config_GetByte7058, control_options[3])
CONFIG_SET(Config_SetByte7058, control_options[3])
CONFIG_GET(Config_GetMusicVolume, music_volume)
CONFIG_SET(Config_SetMusicVolume, music_volume)
CONFIG_GET(Config_GetByte7060, sound_volume[0])
CONFIG_SET(Config_SetByte7060, sound_volume[0])
CONFIG_GET(Config_GetByte7061, sound_volume[1])
CONFIG_SET(Config_SetByte7061, sound_volume[1])
#undef CONFIG_GET
#undef CONFIG_SET

GAME_BODY(Config_GetByte337, u8, ConfigP c) { return c->byte337; }
GAME_BODY(Config_GetWord338, u16, ConfigP c) { return c->bits338; }
// Leaves the last clock reading alone, so the next tick adds only the time since the previous
// tick.
GAME_BODY(Config_ClearSessionWord, void, ConfigP c) { c->play_clock = 0; }
// Any non-zero value stops the play clock; 0 lets it run.
GAME_BODY(Config_SetSessionWord, void, ConfigP c, u32 v) { c->clock_stop = v; }
GAME_BODY(Config_GetShort288, s16, ConfigP c) { return static_cast<s16>(c->kills_air); }
GAME_BODY(Config_GetShort290, s16, ConfigP c) { return static_cast<s16>(c->kills_ground); }
GAME_BODY(Config_GetShort292, s16, ConfigP c) { return static_cast<s16>(c->kills_type5); }

// The indexed bytes: a signed byte index reaches either side of the field, as in the game
// (every such address lies inside the block).
GAME_BODY(Config_GetOptionByte7062, s8, ConfigP c, s8 i) {
  // The index is sign-extended before the cast, so -1 becomes 0xFFFFFFFF, which in 32-bit address
  // arithmetic steps back one byte.
  return c.load<s8>(offsetof(GameConfig, option_bytes) + static_cast<u32>(i));
}
GAME_BODY(Config_SetOptionByte7062, void, ConfigP c, s8 i, u8 v) {
  c.store<u8>(offsetof(GameConfig, option_bytes) + static_cast<u32>(i), v);
}
GAME_BODY(Config_SetOptionByte7064, void, ConfigP c, s8 i, u8 v) {
  // Writes into the block that copy_option_block fills, so a progress reset replaces the value
  // with the image's default.
  c.store<u8>(offsetof(GameConfig, option_block) + static_cast<u32>(i), v);
}
GAME_BODY(Config_GetOptionGrid, s8, ConfigP c, s8 row, s8 column) {
  // Rows are 16 bytes apart: row 2, column 3 is byte 35. Neither index is checked, and column 16
  // of row 0 is the same byte as column 0 of row 1.
  return c.load<s8>(offsetof(GameConfig, option_grid) + static_cast<u32>(16 * row + column));
}
GAME_BODY(Config_SetOptionGrid, void, ConfigP c, s8 row, s8 column, u8 v) {
  c.store<u8>(offsetof(GameConfig, option_grid) + static_cast<u32>(16 * row + column), v);
}

GAME_BODY(Config_GetAircraftOption, s8, ConfigP c, s32 id, s32 i) {
  // Only ids 24 to 30 have options, five bytes each: id 26 with i = 3 reads byte 13. Other ids
  // give -1, which a stored 255 also reads as. The index i is not checked.
  if (id < 24 || id > 30) return -1;
  return c.load<s8>(offsetof(GameConfig, aircraft_options) + static_cast<u32>(5 * (id - 24) + i));
}

GAME_BODY(Config_TestUnlock, u32, ConfigP c, s32 k, u16 mask) {
  // Returns the masked bits, not 0 or 1. With several bits in the mask, a non-zero result means at
  // least one is set: word 1 with mask 3 gives 1.
  return c.load<u16>(offsetof(GameConfig, unlock_words) + 2 * static_cast<u32>(k)) & mask;
}
GAME_BODY(Config_SetUnlock, void, ConfigP c, s32 k, u16 bits) {
  const u32 at = offsetof(GameConfig, unlock_words) + 2 * static_cast<u32>(k);
  // Bits already set stay set, so unlocking twice changes nothing.
  c.store<u16>(at, static_cast<u16>(c.load<u16>(at) | bits));
}
GAME_BODY(Config_ClearUnlock, void, ConfigP c, s32 k, u16 bits) {
  const u32 at = offsetof(GameConfig, unlock_words) + 2 * static_cast<u32>(k);
  // Clears only the given bits: word 3 with bits 1 becomes 2. The cast drops the upper half that ~
  // produces after promotion to int.
  c.store<u16>(at, static_cast<u16>(c.load<u16>(at) & ~bits));
}

// Needs no configuration pointer; it reads the first word at the address it is given.
GAME_BODY(Rec_GetHead, u32, Ptr<const u32> record) { return *record; }
