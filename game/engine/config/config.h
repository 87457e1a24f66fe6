// The game's configuration and progress block g_Config: the current selections, option bytes
// and volumes, the play clock and frame counter, the unlock state under one id numbering
// (0..259), the campaign blocks, the per-mission and per-aircraft progress records, the career
// and multiplayer totals, and the list of unlocks won in the current mission.
//
// The save flows store the block as it lies in guest memory, so its layout is a file format:
// every offset below is fixed. The runtime's camera wrapper reads the view mode (+322) and its
// rumble code the mission number (+328) directly.
//
// Every operation takes the block first (callers pass g_Config). Byte getters return the byte
// sign-extended unless their declaration says u8; setters store the low byte (or half) of
// their value.
#pragma once
#include "game/layer/game.h"

// ---- records --------------------------------------------------------------------------------

// Campaign state: 96 bytes, as Config_InitCampaignBlock fills it. Bytes +4, +5, +59 and +63
// are the campaign code's and are left alone by the fill.
struct GUEST_RECORD CampaignBlock {
  u32 head;              // +0   0
  u8 _4[2];              // +4
  u8 stage;              // +6   1
  u8 state;              // +7   4
  u8 marks[20];          // +8   0xFF each
  u8 mission_state[31];  // +28  one per mission, 4 each
  u8 _59;
  u8 choice[3];  // +60  0 each
  u8 _63;
  u8 slots[4][8];  // +64  0xFF each
};
GUEST_LAYOUT(CampaignBlock, 96, (head, 0), (stage, 6), (state, 7), (marks, 8), (mission_state, 28), (choice, 60),
             (slots, 64));

// Progress of one mission at one difficulty: 32 bytes; the mission code names the rest.
struct GUEST_RECORD MissionProgressRecord {
  u8 _0[24];
  u8 state;  // +24  4 after a reset; 0 once the mission counts as done
  u8 _25[7];
};
GUEST_LAYOUT(MissionProgressRecord, 32, (state, 24));

// Progress of one aircraft: 24 bytes.
struct GUEST_RECORD AircraftProgressRecord {
  u32 sorties;     // +0   at most 99,999
  u32 results[4];  // +4   sums of the mission result values +288, +290, +292, +294, at most 99,999 each
  s32 mastery;     // +20  at most the aircraft's mastery cap (Aircraft_MasteryDivisor)
};
GUEST_LAYOUT(AircraftProgressRecord, 24, (sorties, 0), (results, 4), (mastery, 20));

inline constexpr s32 kConfigMissions = 31;
inline constexpr s32 kConfigDifficulties = 4;
inline constexpr s32 kConfigAircraft = 40;
inline constexpr s32 kNewUnlockCapacity = 64;
inline constexpr s32 kConfigCareerTotals = 8;

// The configuration block: 7400 bytes (up to the next global at 0x08a827dc).
struct GUEST_RECORD GameConfig {
  u8 header[256];  // +0    0xFF at start-up
  u32 word256;     // +256
  u32 clock_last;  // +260  system time (low word, us) at the last clock tick
  u32 play_clock;  // +264  play clock, us
  u32 word268;     // +268
  u8 _272[4];
  u32 clock_stop;        // +276  non-zero freezes the play clock
  u32 kill_value_total;  // +280  the mission reward in credits: the summed kill values of the units destroyed
  s16 reward_bonus;      // +284  second credits part of the mission reward
  u8 _286[2];
  u16 kills_air;     // +288  mission result values, summed into the aircraft records:
  u16 kills_ground;  // +290  aircraft (and placement type 7 units), other units,
  u16 kills_type5;   // +292  placement type 5 units,
  u16 kills_gun;     // +294  kills credited to the gun
  u8 byte296;        // +296  4 after the mission defaults
  u8 _297[3];
  u32 word300;      // +300
  u32 counters[4];  // +304  mission counters, added into the totals
  u8 play_mode;     // +320  0 or 1 from the mode screen, 2 in multiplayer
  u8 level;         // +321  0..5
  u8 view_mode;     // +322  camera view mode 0..5
  u8 _323[2];
  u8 byte325;  // +325
  u8 _326;
  u8 mode_choice;       // +327  set by the mode screen together with +320
  u8 mission;           // +328  current mission number
  u8 difficulty;        // +329  0..3: the progress row and reward multiplier; units read it as a level shift
  u8 aircraft;          // +330  current aircraft id
  u8 colour;            // +331  current aircraft colour
  u8 language;          // +332  text language 0..6
  u8 byte333;           // +333
  u8 byte334;           // +334
  u8 byte335;           // +335
  u8 flag336;           // +336  0 or 1
  u8 byte337;           // +337
  u16 bits338;          // +338
  u8 flight_mode;       // +340
  s8 new_unlock_count;  // +341  0..64
  s16 new_unlocks[64];  // +342  unlock ids won in this mission
  u8 _470[2];
  CampaignBlock campaign;       // +472  committed
  CampaignBlock campaign_work;  // +568  working copy, from the mission load to the results
  // The mission working copy, opened by Config_BeginMissionRecord.
  u8 work_flags;                                // +664  copy of +848
  s8 work_mission;                              // +665
  s8 work_difficulty;                           // +666
  s8 work_aircraft;                             // +667
  MissionProgressRecord work_mission_record;    // +668
  AircraftProgressRecord work_aircraft_record;  // +700
  u32 work_career[8];                           // +724  copy of the career words +6084..+6115
  u32 aircraft_results_sum;                     // +756  all aircraft: words +4, +8 and +12
  u32 aircraft_gun_sum;                         // +760  all aircraft: word +16
  u8 others_clear;                              // +764  1: every other mission at this difficulty has state 0
  u8 _765[3];
  // The progress area (+768..+7399), cleared by Config_ResetProgress.
  u8 _768[64];
  u32 frame_counter;   // +832  stops at 1,079,999,970
  u32 credits;         // +836  at most 999,999,999
  u32 credits_earned;  // +840  at most 999,999,999
  u32 unlock_flags;    // +844  bit 31 id 256, bit 30 id 257
  u8 unlock_flags848;  // +848  bit 1 id 258, bit 2 id 259
  u8 _849;
  u16 unlock_words[40];       // +850  per aircraft k: bits 0..1 id k, bit 4 id 40+k, bit 5 id 80+k, bit 6 id 120+k
  u8 aircraft_options[7][5];  // +930  option bytes of aircraft ids 24..30
  u8 parts[63];               // +965  parts table, 12 columns a row (Config_SetPartBits); row 0 holds ids 160..219
  MissionProgressRecord missions[4][31];  // +1028 by difficulty and mission
  u8 _4996[128];
  AircraftProgressRecord aircraft_progress[40];  // +5124
  // The career words: totals, but +6088 holds the unlock bits of ids 220..237.
  u32 career[8];  // +6084
  u8 _6116[900];
  u32 unlock_bits7016;  // +7016 ids 238..255
  u8 _7020[16];
  u32 mp_totals[4];                 // +7036 multiplayer totals, at most 999,999,999 each
  u8 view_select;                   // +7052 0..2, cycled by the change-view control
  u8 hud_option;                    // +7053
  u8 hud_option2;                   // +7054
  u8 control_options[4];            // +7055
  u8 music_volume;                  // +7059 steps, 15 at start-up
  u8 sound_volume[2];               // +7060
  u8 option_bytes[2];               // +7062 reached by index
  u8 option_block[16];              // +7064 from the image's option block
  u8 option_grid[2][16];            // +7080
  CampaignBlock campaign_slots[3];  // +7112
};
GUEST_LAYOUT(GameConfig, 7400, (header, 0), (word256, 256), (clock_last, 260), (play_clock, 264), (word268, 268),
             (clock_stop, 276), (kill_value_total, 280), (reward_bonus, 284), (kills_air, 288), (kills_ground, 290),
             (kills_type5, 292), (kills_gun, 294), (byte296, 296), (word300, 300), (counters, 304), (play_mode, 320),
             (level, 321), (view_mode, 322), (byte325, 325), (mode_choice, 327), (mission, 328), (difficulty, 329),
             (aircraft, 330), (colour, 331), (language, 332), (byte333, 333), (byte334, 334), (byte335, 335),
             (flag336, 336), (byte337, 337), (bits338, 338), (flight_mode, 340), (new_unlock_count, 341),
             (new_unlocks, 342), (campaign, 472), (campaign_work, 568), (work_flags, 664), (work_mission, 665),
             (work_difficulty, 666), (work_aircraft, 667), (work_mission_record, 668), (work_aircraft_record, 700),
             (work_career, 724), (aircraft_results_sum, 756), (aircraft_gun_sum, 760), (others_clear, 764),
             (frame_counter, 832), (credits, 836), (credits_earned, 840), (unlock_flags, 844), (unlock_flags848, 848),
             (unlock_words, 850), (aircraft_options, 930), (parts, 965), (missions, 1028), (aircraft_progress, 5124),
             (career, 6084), (unlock_bits7016, 7016), (mp_totals, 7036), (view_select, 7052), (hud_option, 7053),
             (hud_option2, 7054), (control_options, 7055), (music_volume, 7059), (sound_volume, 7060),
             (option_bytes, 7062), (option_block, 7064), (option_grid, 7080), (campaign_slots, 7112));
using ConfigP = Ptr<GameConfig>;
using CampaignP = Ptr<CampaignBlock>;

inline constexpr u32 kConfigProgressStart = 768;  // Config_ResetProgress clears from here to the end
inline constexpr u32 kFrameCounterLimit = 1'079'999'970;
inline constexpr u32 kTotalLimit = 999'999'999;
inline constexpr u32 kRecordLimit = 99'999;
inline constexpr s32 PLAYMODE_MULTIPLAYER = 2;

// The career words by index: +6084 is clamped like the frame counter, +6088 is unlock bits,
// +6092 is clamped like a record sum, the rest like the credits.
inline constexpr s32 kCareerUnlockBits = 1;

GUEST_VAR(0x08a80af4, GameConfig, g_Config);

// The image's default option block (copied to +7064) and the four reward multipliers by
// difficulty.
GUEST_VAR(0x08a4b484, u8[16], k_ConfigOptionBlock);
GUEST_VAR(0x08a4b4bc, f32[4], k_ConfigDifficultyMultipliers);
// The switch table of Config_InitFromSystem's system-language cases (ten words).
GUEST_VAR(0x08a4b494, u32[10], g_ConfigLanguageTable);

// ---- procedures -----------------------------------------------------------------------------
GAME_FN(0x089c8ddc, Config_InitFromSystem, void, ConfigP c);
GAME_FN(0x089c9050, Config_SetDefaults, void, ConfigP c);
GAME_FN(0x089c90c0, Config_ResetPlayerSetup, void, ConfigP c);
GAME_FN(0x089c9114, Config_ResetProgress, void, ConfigP c);
GAME_FN(0x089c965c, Config_InitCampaignBlock, void, ConfigP c, CampaignP block);
GAME_FN(0x089c9300, Config_TickClock, void, ConfigP c);
GAME_FN(0x089c97b8, Config_CopyBlock96, void, ConfigP c, CampaignP dst, CampaignP src);
GAME_FN(0x089ca9cc, Config_ClearWord280, void, ConfigP c);
GAME_FN(0x089ca9f4, Config_ClearShort284, void, ConfigP c);
GAME_FN(0x089caa1c, Config_ClearShort288, void, ConfigP c);
GAME_FN(0x089caa44, Config_ClearShort290, void, ConfigP c);
GAME_FN(0x089caa6c, Config_ClearShort292, void, ConfigP c);
GAME_FN(0x089caa94, Config_ClearShort294, void, ConfigP c);
GAME_FN(0x089caabc, Config_ResetByte296, void, ConfigP c);
GAME_FN(0x089caae8, Config_ClearWord300, void, ConfigP c);

// ---- one-field accessors --------------------------------------------------------------------
GAME_FN(0x0880d294, Config_GetPlayMode, s8, ConfigP c);
GAME_FN(0x0880d2bc, Config_SetPlayMode, void, ConfigP c, u8 v);
GAME_FN(0x0880d554, Config_GetDifficulty, s8, ConfigP c);  // +321
GAME_FN(0x08826a78, Config_GetByte322, s8, ConfigP c);
GAME_FN(0x0880d57c, Config_SetByte325, void, ConfigP c, u8 v);
GAME_FN(0x08813c00, Config_GetByte327, s8, ConfigP c);
GAME_FN(0x0880d34c, Config_SetByte327, void, ConfigP c, u8 v);
GAME_FN(0x0880d380, Config_GetMissionId, s8, ConfigP c);
GAME_FN(0x0880d3a8, Config_SetMissionId, void, ConfigP c, u8 v);
GAME_FN(0x0881a2a4, Config_GetByte329, s8, ConfigP c);
GAME_FN(0x0880d3dc, Config_SetByte329, void, ConfigP c, u8 v);
GAME_FN(0x0880d410, Config_CurrentAircraft, s8, ConfigP c);
GAME_FN(0x0880d438, Config_SetAircraft, void, ConfigP c, u8 v);
GAME_FN(0x08813c28, Config_CurrentColour, s8, ConfigP c);
GAME_FN(0x0880d46c, Config_SetColour, void, ConfigP c, u8 v);
GAME_FN(0x0880d4a0, Config_Language, s8, ConfigP c);
GAME_FN(0x08813c50, Config_GetByte333, s8, ConfigP c);
GAME_FN(0x0880d4c8, Config_SetByte333, void, ConfigP c, u8 v);
GAME_FN(0x089658e4, Config_SetByte335, void, ConfigP c, u8 v);
GAME_FN(0x08826ca0, Config_GetFlag336, s8, ConfigP c);
GAME_FN(0x0880d318, Config_SetFlag336, void, ConfigP c, u8 v);
GAME_FN(0x08826fb0, Config_GetByte337, u8, ConfigP c);
GAME_FN(0x08820d70, Config_GetWord338, u16, ConfigP c);
GAME_FN(0x0880810c, Config_GetByte340, s8, ConfigP c);
GAME_FN(0x0880d4fc, Config_ClearSessionWord, void, ConfigP c);       // +264 = 0: restarts the play clock
GAME_FN(0x0880d524, Config_SetSessionWord, void, ConfigP c, u32 v);  // +276, the clock stop
GAME_FN(0x0896586c, Config_GetShort288, s16, ConfigP c);
GAME_FN(0x08965894, Config_GetShort290, s16, ConfigP c);
GAME_FN(0x089658bc, Config_GetShort292, s16, ConfigP c);
GAME_FN(0x08826aa0, Config_GetByte7052, s8, ConfigP c);
GAME_FN(0x08826ac8, Config_SetByte7052, void, ConfigP c, u8 v);
GAME_FN(0x08826afc, Config_GetByte7053, s8, ConfigP c);
GAME_FN(0x08826b24, Config_SetByte7053, void, ConfigP c, u8 v);
GAME_FN(0x08826b58, Config_GetByte7054, s8, ConfigP c);
GAME_FN(0x08826b80, Config_SetByte7054, void, ConfigP c, u8 v);
GAME_FN(0x08826cc8, Config_GetByte7055, s8, ConfigP c);
GAME_FN(0x08826cf0, Config_SetByte7055, void, ConfigP c, u8 v);
GAME_FN(0x08826d24, Config_GetByte7056, s8, ConfigP c);
GAME_FN(0x08826d4c, Config_SetByte7056, void, ConfigP c, u8 v);
GAME_FN(0x08826d80, Config_GetByte7057, s8, ConfigP c);
GAME_FN(0x08826da8, Config_SetByte7057, void, ConfigP c, u8 v);
GAME_FN(0x08826ddc, Config_GetByte7058, s8, ConfigP c);
GAME_FN(0x08826e04, Config_SetByte7058, void, ConfigP c, u8 v);
GAME_FN(0x0880d2f0, Config_GetMusicVolume, s8, ConfigP c);
GAME_FN(0x08826bb4, Config_SetMusicVolume, void, ConfigP c, u8 v);
GAME_FN(0x08826be8, Config_GetByte7060, s8, ConfigP c);
GAME_FN(0x08826c10, Config_SetByte7060, void, ConfigP c, u8 v);
GAME_FN(0x08826c44, Config_GetByte7061, s8, ConfigP c);
GAME_FN(0x08826c6c, Config_SetByte7061, void, ConfigP c, u8 v);
// Indexed options: +7062 + i and +7064 + i, i a signed byte.
GAME_FN(0x08826f2c, Config_GetOptionByte7062, s8, ConfigP c, s8 i);
GAME_FN(0x08826f68, Config_SetOptionByte7062, void, ConfigP c, s8 i, u8 v);
GAME_FN(0x08826ee4, Config_SetOptionByte7064, void, ConfigP c, s8 i, u8 v);
// The option grid: +7080 + 16 × row + column, both signed bytes.
GAME_FN(0x08826e38, Config_GetOptionGrid, s8, ConfigP c, s8 row, s8 column);
GAME_FN(0x08826e88, Config_SetOptionGrid, void, ConfigP c, s8 row, s8 column, u8 v);
// Option byte i of aircraft ids 24..30 (+810 + 5 × id + i); -1 for any other id.
GAME_FN(0x08820ea4, Config_GetAircraftOption, s8, ConfigP c, s32 id, s32 i);
// The unlock word of aircraft k (+850 + 2k): tested against a mask, or- and and-not-ed with bits.
GAME_FN(0x08820e5c, Config_TestUnlock, u32, ConfigP c, s32 k, u16 mask);
GAME_FN(0x08820d98, Config_SetUnlock, void, ConfigP c, s32 k, u16 bits);
GAME_FN(0x08820df8, Config_ClearUnlock, void, ConfigP c, s32 k, u16 bits);
// The first word of any record (graphics and object records too).
GAME_FN(0x08820d48, Rec_GetHead, u32, Ptr<const u32> record);

// ---- unlocks and mission progress -----------------------------------------------------------
// Unlock ids: 0..39 aircraft (word k bits 0..1), 40..159 further bits of the aircraft words,
// 160..219 the parts table, 220..237 and 238..255 two bit words, 256..259 flag bits.
GAME_FN(0x089c9d8c, Config_TestUnlockId, s32, ConfigP c, s32 id);
GAME_FN(0x089cab10, Config_SetUnlockBit6088, void, ConfigP c, s32 id);  // ids 220..237
GAME_FN(0x089cab60, Config_SetUnlockBit7016, void, ConfigP c, s32 id);  // ids 238..255
// The list of unlocks won in the current mission.
GAME_FN(0x089ca0e0, Config_ClearNewUnlocks, void, ConfigP c);
GAME_FN(0x089ca128, Config_QueueUnlock, void, ConfigP c, s16 id);
GAME_FN(0x089ca1d8, Config_GetNewUnlockCount, s8, ConfigP c);
GAME_FN(0x089ca200, Config_GetNewUnlockId, s16, ConfigP c, s32 i);
GAME_FN(0x089ca29c, Config_ApplyNewUnlocks, void, ConfigP c);
// The mission working copy and the bookkeeping after a mission.
GAME_FN(0x089c97f8, Config_BeginMissionRecord, void, ConfigP c, s8 mission, s8 difficulty, s8 aircraft);
GAME_FN(0x089c9b00, Config_CommitMissionRecord, void, ConfigP c);
GAME_FN(0x089ca23c, Config_UpdateProgress, void, ConfigP c);
GAME_FN(0x089ca6d0, Config_AwardMission, void, ConfigP c);
GAME_FN(0x089c93e4, Config_AccumulateStats, void, ConfigP c, s32 mode);
