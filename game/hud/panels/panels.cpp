// The multiplayer panels: the coloured team panels and the two team score lines, one row per
// player (name, score and counter, status or aircraft name, lives left), the objective text of
// the team battle map, and the notice while the local player is down. Nothing outside play
// mode 2.
#include "game/engine/resources/res_registry.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/hud/panels/panels.h"
#include "game/layer/guest_frame.h"
#include "game/libc/libc.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/net_sync.h"

namespace {

constexpr s8 kPanelsPlayModeMultiplayer = 2;
// The low byte is red, then green, then blue, with alpha on top: 0x7F17177F has 0x7F in red and
// 0x17 in both others.
constexpr u32 kRed = 0x7F17177F;
constexpr u32 kBlue = 0x7F7F1000;
constexpr u32 kGreen = 0x7F406000;
constexpr u32 kLivesColour = 0x7F004F7F;
constexpr s32 kGroupScore = 20;
constexpr s32 kGroupNotice = 90;
// Row r of the player list takes its positions from record group 105 + r, so row 3 uses group 108.
constexpr s32 kGroupRows = 105;
constexpr s32 kObjectiveStyle = 44;
constexpr s32 kStatusLabels = 197;
constexpr s32 kNameLineLabels = 187;
constexpr s32 kDownNotice = 206;
constexpr u8 kWonMark = 169;
constexpr char kPanelsTab = 9;
// Either bit counts as down. The respawning bit is one of the two, so testing it alone narrows
// this mask.
constexpr u32 kDown = 0x20 | 0x80;
constexpr u32 kRespawning = 0x20;

bool panels_multiplayer(Game g) { return Config_GetPlayMode(g, hud_config()) == kPanelsPlayModeMultiplayer; }
Ptr<u8> panels_rules(Game g) { return Ptr<u8>(NetRules_Get(g)); }
bool team_battle(Game g) { return panels_rules(g)[1] == 1; }
// Flight block bytes 528 and 529: one bit per player index.
Ptr<u8> player_bits() { return Ptr<u8>(g_PlayerAircraft.ptr().addr() + 528); }
// Any index outside 0..7 gives false before the shift is reached, so a larger player index reads
// as an unset bit. With byte 0x05, index 2 gives true and index 1 false.
bool bit_of(u8 byte, s32 i) { return i >= 0 && i < 8 && (byte >> i & 1); }

// The pair lives in the caller's guest frame and must not be used after that frame ends. Both
// values are narrowed to 16 bits.
Ptr<s16> panels_pair(GuestFrame& f, s32 x, s32 y) {
  const Ptr<s16> p = f.alloc<s16>(2);
  p[0] = static_cast<s16>(x);
  p[1] = static_cast<s16>(y);
  return p;
}

// A panel sprite of the HUD sheet in a colour.
void panel(Game g, u32 colour, s32 y0, s32 y1) {
  Hud_SetColour(g, colour);
  HudSpriteBatch batch(g, 1);
  // The sheet area is 40 by 16 texels and the target 40 pixels wide, so y1 must be y0 + 16 for the
  // panel to stay unscaled. Both callers keep to that.
  batch.add(88, 168, 1, y0, 128, 184, 41, y1);
  batch.draw();
}

// The score text: the plain score with rules byte 3 at 5, else score and goal.
void score_text(Game g, Ptr<char> out, s32 score) {
  if (panels_rules(g)[3] == 5)
    libc::snprintf(g, out, kPanelTextBytes, k_PanelScoreFormat.ptr(), score);
  else
    libc::snprintf(g, out, kPanelTextBytes, k_PanelScoreGoalFormat.ptr(), score, NetRules_GetValue3(g));
}

}  // namespace

// Only the guest address is stored, not the characters, so the text must stay valid until the slot
// is replaced or cleared. An index above 1 is ignored.
GAME_BODY(Hud_SetSlotWord, void, u32 index, u32 text) {
  if (index < 2) *g_HudSlotWords[index] = text;
}

GAME_BODY(Hud_ClearSlotWords, void) {
  *g_HudSlotWords[0] = 0;
  *g_HudSlotWords[1] = 0;
}

// The upper panel has the local team's colour and the lower one the opponents'. Without teams a
// single green panel is drawn.
GAME_BODY(Hud_DrawTeamPanels, void, HudWorkP work) {
  if (!panels_multiplayer(g)) return;
  const bool teams = team_battle(g);
  const u32 first = teams ? (NetMatch_GetLocalTeamWord(g) != 0 ? kBlue : kRed) : kGreen;
  panel(g, first, 7, 23);
  if (!teams) return;
  const s32 mates = work->team_mates;
  // The lower panel moves down 32 pixels for each member of the local team: with 3 of them it
  // spans y 121 to 137.
  panel(g, first == kRed ? kBlue : kRed, 32 * mates + 25, 32 * mates + 41);
}

GAME_BODY(Hud_DrawTeamScores, void, HudWorkP work) {
  if (!panels_multiplayer(g) || !team_battle(g)) return;
  GuestFrame f(g);
  const s32 mates = work->team_mates;
  const Ptr<s16> offset[2] = {panels_pair(f, 0, 0), panels_pair(f, 0, 31 * mates + 18)};
  const s32 local = Net_GetLocalTeam(g);
  // From here on entry 0 is the local team and entry 1 the other, whatever their numbers. This
  // relies on the local team being 0 or 1.
  const s32 team[2] = {local, 1 - local};
  const bool running = NetMatch_IsRunning(g) != 0;
  const u32 result = NetMatch_GetResultByte(g);
  // Result bit 0 stands for team 0 and bit 1 for team 1, so the test goes by team number and not
  // by line position.
  const auto marked = [&](s32 k) { return (result & (team[k] == 0 ? 0x1u : 0x2u)) != 0; };
  Ptr<char> s[2], m[2], line[2];
  for (s32 k = 0; k < 2; ++k) {
    s[k] = f.alloc<char>(kPanelTextBytes);
    m[k] = f.alloc<char>(kPanelTextBytes);
    line[k] = f.alloc<char>(kPanelTextBytes);
    const Ptr<s32> word = NetMatch_TeamWordPtr(g, team[k]);
    score_text(g, s[k], word ? *word : 0);
    if (panels_rules(g)[3] != 5 && !running && (result & 0x20) && work->counter8 >= 5 && marked(k)) {
      // The width has to be measured before the score is emptied. Moving the line right by it
      // keeps the counter in place while the score is blanked.
      offset[k][0] = static_cast<s16>(Hud_MeasureText(g, kGroupScore, 0, s[k]) + 1);
      s[k][0] = 0;
    }
  }
  const s32 mode = NetMatch_QueryModeValue(g);
  for (s32 k = 0; k < 2; ++k) {
    // Without a counter goal the line is the score alone, and the second text is neither filled
    // nor read.
    if (mode == -1) {
      libc::snprintf(g, line[k], kPanelTextBytes, k_PanelTeamFormat.ptr(), s[k]);
      continue;
    }
    libc::snprintf(g, m[k], kPanelTextBytes, k_PanelCountFormat.ptr(), NetMatch_GetTeamByte(g, team[k]), mode);
    bool empty = false;
    // After a match that ended with result bit 0x40, the marked team's counter is blanked while
    // counter8 is 5 or more. In all other cases the blanking depends on the mission, and only on
    // counts whose low two bits are both set, such as 3 and 7.
    if (!running && (result & 0x40)) {
      empty = work->counter8 >= 5 && marked(k);
    } else if ((work->counter8 & 3) == 3) {
      const s32 mission = Config_GetMissionId(g, hud_config());
      if (mission == 0)
        empty = (g_PlayerAircraft->state_flags & (team[k] == 0 ? 0x20000000u : 0x10000000u)) != 0;
      else if (mission == 6 || mission == 7)
        empty = NetMatch_GetPlayerFlagByte(g, team[k] == 0 ? 0 : 1) != 0;
    }
    if (empty) m[k][0] = 0;
    libc::snprintf(g, line[k], kPanelTextBytes, k_PanelLineFormat.ptr(), s[k], m[k]);
  }
  const bool swapped = local == 1;
  const u32 colour[2] = {swapped ? kBlue : kPanelTeamColours[0], swapped ? kRed : kPanelTeamColours[1]};
  for (s32 k = 0; k < 2; ++k) Hud_DrawString(g, kGroupScore, line[k], colour[k], 0, 0, offset[k], 0);
}

GAME_BODY(Hud_DrawPlayerList, void, HudWorkP work) {
  if (!panels_multiplayer(g)) return;
  const bool teams = team_battle(g);
  const s32 local = Net_GetLocalSlot(g), local_team = Net_GetLocalTeam(g), mates = work->team_mates;
  s32 others = 0, own = 0;
  const s32 players = Net_GetPlayerCount(g);
  // The local player gets row 0, teammates follow from row 1 and opponents start at row
  // team_mates, which therefore has to include the local player or rows would collide. With two on
  // the local team, local index 1 and teammate index 3, players 0 to 3 get rows 2, 0, 3 and 1.
  for (s32 i = 0; i < players; ++i) {
    s32 row;
    if (i == local)
      row = 0;
    else if (teams && Net_GetPlayerTeam(g, i) != local_team)
      row = mates + others++;
    else
      row = ++own;
    Hud_DrawPlayerRow(g, work, i, row);
  }
  // The rows read these bits for status 3, so they are cleared only after the last row. A name
  // line drawn after this point no longer finds them.
  player_bits()[0] = 0;
}

GAME_BODY(Hud_DrawPlayerRow, void, HudWorkP work, s32 i, s32 row) {
  const ObjectP obj = Obj_FromHandle(g, g_ObjectTable.ptr(), NetMatch_GetPlayerObject(g, i));
  if (!obj) return;
  const s32 group = kGroupRows + row;
  GuestFrame f(g);
  const Ptr<s16> T = panels_pair(f, kPanelRowText[0], kPanelRowText[1]), L = panels_pair(f, 0, 0),
                 V = panels_pair(f, 0, 0);

  const u32 flags = NetMatch_GetPlayerFlags(g, i);
  // The first match wins, so flags 0x5 give status 0 and not 4. The two player-bit cases are
  // skipped for row 0, the local player. A status left at -1 shows the aircraft's name instead.
  s32 status = -1;
  if (flags & 0x1)
    status = 0;
  else if (flags & 0x2)
    status = 1;
  else if (row != 0 && bit_of(player_bits()[1], i))
    status = 2;
  else if (row != 0 && bit_of(player_bits()[0], i))
    status = 3;
  else if (flags & 0x4)
    status = 4;
  else if (flags & 0x8)
    status = 5;

  const Ptr<char> s = f.alloc<char>(kPanelTextBytes), c = f.alloc<char>(kPanelTextBytes);
  const Ptr<char> line = f.alloc<char>(kPanelTextBytes), name = f.alloc<char>(kPanelTextBytes);
  score_text(g, s, NetStats_GetScore(g, i));
  // Rules byte 14 picks the counter: 1 shows kills against their goal, 4 the player's flag byte
  // against its own goal, and other values the text for no counter.
  const u8 counter = panels_rules(g)[14];
  if (counter == 1)
    libc::snprintf(g, c, kPanelTextBytes, k_PanelCountFormat.ptr(), NetStats_GetKills(g, i), NetRules_GetValue12(g));
  else if (counter == 4)
    libc::snprintf(g, c, kPanelTextBytes, k_PanelCountFormat.ptr(), NetMatch_GetPlayerFlagByte(g, i),
                   NetRules_GetValue11(g));
  else
    libc::snprintf(g, c, kPanelTextBytes, k_PanelNoCountText.ptr());
  const Ptr<const char> member(Net_GetMemberName(g, i));

  u32 colour;
  if (team_battle(g)) {
    libc::snprintf(g, line, kPanelTextBytes, k_PanelLineFormat.ptr(), s, c);
    const s32 team = Net_GetPlayerTeam(g, i);
    // Opponents' rows sit 18 pixels lower, lives number included, so their three lines fall at
    // offsets 18, 28 and 38 where teammates have 0, 10 and 20.
    if (team != Net_GetLocalTeam(g)) T[1] = V[1] = 18;
    colour = team == 0 ? kRed : kBlue;
    if (member) Hud_DrawString(g, group, member, colour, 0, 0, T, 0);
    T[1] = static_cast<s16>(T[1] + 10);
    Hud_DrawString(g, group, line, colour, 0, 0, T, 0);
    T[1] = static_cast<s16>(T[1] + 10);
  } else {
    const u32 result = NetMatch_GetResultByte(g);
    const bool won = bit_of(static_cast<u8>(result), i);
    // Once the match is over, the winner's score (0x20) or counter (0x40) is blanked while
    // counter8 is 5 or more. The score's width goes into L alone, so the counter keeps its place
    // and the name does not move.
    if (!NetMatch_IsRunning(g) && won && work->counter8 >= 5) {
      if (result & 0x20) {
        L[0] = static_cast<s16>(Hud_MeasureText(g, group, 0, s));
        s[0] = 0;
      } else if (result & 0x40) {
        c[0] = 0;
      }
    }
    libc::snprintf(g, line, kPanelTextBytes,
                   i == Net_GetLocalSlot(g) ? k_PanelOwnFormat.ptr() : k_PanelLineFormat.ptr(), s, c);
    // The player's name comes from the session: formatted into its buffer, and the winner's
    // mark written only inside it.
    name[0] = 0;
    if (member) libc::snprintf(g, name, kPanelTextBytes, k_PanelNameFormat.ptr(), member);
    // The name format ends in a space, and the mark replaces it: a three-letter name has its space
    // at index 3. The longest name that still gets a mark has 254 characters, which leaves the
    // last byte for the terminator.
    if (won && member) {
      const u32 at = libc::strlen(g, member);
      if (at + 1 < kPanelTextBytes) name[static_cast<s32>(at)] = static_cast<char>(kWonMark);
    }
    colour = work->colour;
    Hud_DrawString(g, group, name, colour, 0, 0, T, 0);
    T[1] = static_cast<s16>(T[1] + 10);
    L[1] = static_cast<s16>(L[1] + 10);
    // Row 0 leaves this line out, but T still advances below, so the status keeps the same height
    // in every row.
    if (row != 0) Hud_DrawString(g, group, line, colour, 0, 0, L, 0);
    T[1] = static_cast<s16>(T[1] + 10);
  }

  if (status == -1) {
    const Ptr<const char> aircraft = hud_unit(obj)->name;
    if (aircraft) Hud_DrawString(g, group, aircraft, colour, 0, 0, T, 0);
  } else if (const HudSpriteP r = hud_record(g, group, 0)) {
    // The label is placed directly from the corner of the row's first record, so T's height has to
    // be added by hand. Without that record no label appears.
    Text_DrawLocalizedAt(g, g_FontSvc.addr, kStatusLabels + status, hud_trunc16(r->corner[0].x),
                         static_cast<s16>(hud_trunc(r->corner[0].y) + T[1]), colour);
  }
  // A negative limit means no lives are shown, and neither are they for statuses 0 and 1. With a
  // limit of 3 and one death the number is 2.
  const s32 limit = NetRules_GetLifeLimit(g);
  if (limit >= 0 && status != 0 && status != 1)
    Hud_DrawNumber(g, group, limit - NetStats_GetDeaths(g, i), kLivesColour, 0, 0, V);
}

// A negative player index names the player of its magnitude throughout.
GAME_BODY(Hud_DrawPlayerNameLine, void, HudWorkP work, s32 i, s32 row) {
  (void)work;
  const s32 p = i < 0 ? -i : i;
  const Ptr<const char> member(Net_GetMemberName(g, p));
  const u32 info = Net_GetSessionInfo(g).addr();
  s32 t;
  // The session block has 24 bytes ahead of its 36-byte player entries, and byte 12 of an entry is
  // tested: for player 2 that is offset 108. This test outranks both player bits, and if none of
  // the three holds, not even the name is drawn.
  if (info && load<u8>(info + 24 + 36 * static_cast<u32>(p) + 12) == 1)
    t = 2;
  else if (bit_of(player_bits()[1], p))
    t = 1;
  else if (bit_of(player_bits()[0], p))
    t = 0;
  else
    return;
  GuestFrame f(g);
  const Ptr<char> text = f.alloc<char>(kPanelTextBytes);
  text[0] = 0;
  if (member) libc::snprintf(g, text, kPanelTextBytes, k_PanelTeamFormat.ptr(), member);
  const s32 group = kGroupRows + row;
  Hud_DrawString(g, group, text, kRed, 0, 0, {}, 0);
  const HudSpriteP r = hud_record(g, group, 0);
  if (!r) return;
  // The label follows the name at an assumed 5 pixels per byte, so a six-byte name pushes it 30
  // pixels right. A missing name leaves the text empty and the label at the record's corner.
  const s32 length = static_cast<s32>(libc::strlen(g, text));
  Text_DrawLocalizedAt(g, g_FontSvc.addr, kNameLineLabels + t, static_cast<s16>(hud_trunc(r->corner[0].x) + 5 * length),
                       hud_trunc16(r->corner[0].y), kRed);
}

GAME_BODY(Hud_DrawObjectiveText, void, HudWorkP work) {
  (void)work;
  if (!panels_multiplayer(g) || Config_GetMissionId(g, hud_config()) != 8) return;
  const s32 team = Net_GetLocalTeam(g);
  // The team number indexes the two slot words below, so any value other than 0 and 1 has to stop
  // here. Team 0 reads slot 1 and team 1 reads slot 0.
  if (team != 0 && team != 1) return;
  Ptr<const char> text(*g_HudSlotWords[1 - team]);
  if (!text) return;
  // One leading tab is skipped by moving the local pointer; the published text itself is not
  // changed.
  if (text[0] == kPanelsTab) text = text + 1;
  const u32 table = Res_GetById(g, kLocLabelResource);
  if (!table) return;
  // The label rows start 4 bytes into the table. Row 44 lends only its font, position, style and
  // colour, while the text comes from the slot word.
  const LocLabelRowP r(table + 4 + sizeof(LocLabelRow) * kObjectiveStyle);
  Text_DrawString(g, g_FontSvc.addr, r->font, text, r->style, r->x, r->y, r->flags, r->align, r->colour);
}

GAME_BODY(Hud_DrawRespawnNotice, void, HudWorkP work) {
  if (!panels_multiplayer(g)) return;
  const u32 flags = g_PlayerAircraft->state_flags;
  if (!(flags & kDown) || !NetMatch_IsRunning(g)) return;
  // A player who is out sees a countdown, and only while the respawning bit is set; others get the
  // fixed notice once counter64 reaches 33.
  if (NetStats_IsOut(g, Net_GetLocalSlot(g))) {
    if (!(flags & kRespawning)) return;
    GuestFrame f(g);
    const Ptr<char> text = f.alloc<char>(kPanelTextBytes);
    // The countdown runs 32 units to a step and the added 1 keeps it from showing 0: 63 gives 2,
    // and 31 down to 0 gives 1.
    libc::snprintf(g, text, kPanelTextBytes, k_PanelScoreFormat.ptr(), g_PlayerAircraft->respawn_countdown / 32 + 1);
    Hud_DrawString(g, kGroupNotice, text, work->colour, 1, 0, {}, 0);
  } else if (work->counter64 >= 33) {
    Text_DrawLocalized(g, g_FontSvc.addr, kDownNotice, 0);
  }
}

// Each format must keep the number and types of its conversions, because snprintf takes its
// arguments on trust from them.
PROVISIONAL_STRING(k_PanelScoreFormat, "%d");
PROVISIONAL_STRING(k_PanelScoreGoalFormat, "%d/%d");
PROVISIONAL_STRING(k_PanelCountFormat, "%d/%d");
PROVISIONAL_STRING(k_PanelNoCountText, "");
PROVISIONAL_STRING(k_PanelLineFormat, "%s %s");
PROVISIONAL_STRING(k_PanelTeamFormat, "%s");
PROVISIONAL_STRING(k_PanelOwnFormat, "%s %s");
// The trailing space is needed: it is the character the winner's mark overwrites, and without it
// the mark would replace the terminator.
PROVISIONAL_STRING(k_PanelNameFormat, "%s ");
