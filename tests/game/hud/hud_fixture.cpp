/*
 * Builds the machine that HUD tests run on and reads back what they drew. SetUp wires the list
 * slots, zeroed object memory and fakes that answer from the fixture's fields; a test then adds
 * layout records, binds them and calls drawing functions, which append words to the current list.
 * The outcome is read in two ways: mark() with prims(), draws() or last_vertices() decodes the
 * words themselves, while screen() and run() execute the list so that pixels can be checked.
 * screen() has to come before the binds and draws it should show, and run() after them.
 */
#include "tests/game/hud/hud_fixture.h"

#include <cstring>
#include <numbers>

#include "game/engine/math/random.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/text/text.h"
#include "game/multiplayer/net_sync.h"
#include "game/player/camera.h"
#include "game/weapons/weapons.h"
#include "game/world/world_helpers.h"

// Corners run clockwise from the top left, each with the texel of the same corner. The count rises
// after the address is taken, so a group's third record lies 136 bytes past its start. Groups are
// 0x800 bytes apart, room for 30 sprites of 68 bytes.
u32 HudLayout::sprite(s32 group, Rect r, Texels t, u8 spacing) {
  const u32 at = group_at(group) + 68 * static_cast<u32>(sprites[group]++);
  const HudSpriteP p(at);
  const f32 xs[4] = {r.x0, r.x1, r.x1, r.x0}, ys[4] = {r.y0, r.y0, r.y1, r.y1};
  const s16 us[4] = {t.u0, t.u1, t.u1, t.u0}, vs[4] = {t.v0, t.v0, t.v1, t.v1};
  for (s32 i = 0; i < 4; ++i) {
    p->corner[i].x = xs[i];
    p->corner[i].y = ys[i];
    p->corner[i].u = us[i];
    p->corner[i].v = vs[i];
  }
  p->spacing = spacing;
  return at;
}

u32 HudLayout::key(s32 group, const HudKeyframe& k) {
  // Keyframes start where the group's sprites end at this moment, so add every sprite of a group
  // before its first key. After two sprites the keys go to offsets 136 and 228; a sprite added
  // later would land on the first key.
  const u32 at = group_at(group) + 68 * static_cast<u32>(sprites[group]) + 92 * static_cast<u32>(keys[group]++);
  *HudKeyframeP(at) = k;
  return at;
}

void HudLayout::write(s32 groups) {
  m->poke<u32>(hud_mem::kLayout, static_cast<u32>(groups));
  m->poke<u8>(hud_mem::kLayout + 4, 0);
  for (s32 i = 0; i < groups; ++i) {
    const u32 e = hud_mem::kLayout + 8 + 16 * static_cast<u32>(i);
    // The offset counts from the start of the resource: group 12 gets 0x8000. A group without
    // records keeps its entry, with both counts 0.
    m->poke<u32>(e, group_at(i) - hud_mem::kLayout);
    m->poke<u32>(e + 4, static_cast<u32>(sprites[i]));
    m->poke<u32>(e + 8, static_cast<u32>(keys[i]));
  }
}

void HudTest::SetUp() {
  GfxTest::SetUp();
  GeList_InitGlobals(g());
  u32 at = kSlotMemory;
  for (s32 s = 0; s < kGeSlots; ++s) at = GeList_SetupSlotBuffers(g(), s, at, kGeSlotBytes[s]);
  *g_gfxBufferIndex = 0;
  for (s32 s = 0; s < kGeSlots; ++s) GeList_CopyFrameContext(g(), s);
  *g_gfxCtxSlot = 0;
  m.plant(k_RadiansPerQuarter, std::numbers::pi / 2);
  m.plant(k_MtxScaleW, 1.0f);
  m.fake(Gfx_ApplyMaterial, [this](Game, GfxStateP, s32 mat, s32 depth) {
    binds.push_back("material " + std::to_string(mat) + " " + std::to_string(depth));
  });
  // The bind is recorded in every case, but reaches the list only after screen() has set on_ge, so
  // tests that count list words see no texture state from it.
  m.fake(Gfx_BindTexture, [this](Game g, GfxStateP, s32 id, s32) {
    binds.push_back("texture " + std::to_string(id));
    if (!on_ge) return;
    if (id == 512) return GeList_PutWord(g, ge_current_list(), 0x1E000000);
    // The texture address is split over two words, the low 24 bits in the first and the top byte
    // beside the buffer width of 4 in the second: 0x09510000 gives 0xA0510000 and 0xA8090004.
    for (u32 w : {0xA0000000 | (kTexture & 0xFFFFFF), 0xA8000000 | ((kTexture >> 24) << 16) | 4, 0xB8000202u,
                  0xC3000003u, 0xC6000000u, 0xC9000000u, 0xCB000000u, 0x1E000001u})
      GeList_PutWord(g, ge_current_list(), w);
  });
  layout.m = &m;
  // Clears everything from the HUD object through the scratch page. It has to precede the handler,
  // subtype and matrix writes below, which lie in this range.
  for (u32 a = hud_mem::kHud; a < hud_mem::kScratch + 0x1000; a += 4) m.poke<u32>(a, 0);
  *g_PlayerTransform = player();
  *g_PlayerFlightRow = PlRowP(hud_mem::kRow);
  hud()->handler = ObjHandler(GAME_FN_TYPE(Hud_Handler)::addr);
  hud()->subtype = kHudSubtype;
  Mtx_Identity(g(), MtxP(hud_mem::kMatrix));
  Mtx_Identity(g(), g_ViewProjMatrix.ptr());
  ResTable_Init(g(), g_HudLayoutPack.ptr());

  // These fakes read the fixture's fields at call time, so a test can change an answer between two
  // calls without faking again.
  m.fake(Config_GetByte322, [this](Game, ConfigP) { return view_mode; });
  m.fake(Config_GetPlayMode, [this](Game, ConfigP) { return play_mode; });
  m.fake(Config_GetByte7054, [this](Game, ConfigP) { return units; });
  m.fake(Config_GetByte7053, [this](Game, ConfigP) { return hud_option; });
  m.fake(Config_GetByte340, [this](Game, ConfigP) { return special; });
  m.fake(Config_GetByte333, [this](Game, ConfigP) { return slot; });
  m.fake(Config_GetByte327, [this](Game, ConfigP) { return byte327; });
  m.fake(Config_GetMissionId, [this](Game, ConfigP) { return mission; });
  m.fake(Config_CurrentAircraft, [this](Game, ConfigP) { return aircraft; });
  m.fake(Obj_GetRunMode, [this](Game) { return run_mode; });
  m.fake(NetMatch_IsEnding, [this](Game) { return ending; });
  m.fake(Camera_IsFreeLook, [this](Game) { return free_look; });
  m.fake(Camera_GetShort22, [this](Game) { return static_cast<s16>(short22); });
  m.fake(Player_GetMatrix, [](Game) { return MtxP(hud_mem::kMatrix); });
  m.fake(Gfx_SetTexWrap);
  m.fake(Gfx_SetTexFilter);
  // A handle is the object's address with bit 0 set, and 0 stands for no object; a test can
  // therefore write one by hand as kTarget | 1.
  m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) -> u32 { return o ? o.addr() | 1 : 0; });
  m.fake(Obj_FromHandle, [](Game, ObjMgrP, u32 h) { return h == 0 ? ObjectP{} : ObjectP(h & ~1u); });
  m.fake(Obj_First, [this](Game, ObjMgrP) { return list1.empty() ? ObjectP{} : ObjectP(list1[0]); });
  m.fake(Obj_Next, [this](Game, ObjMgrP, ObjectP o) {
    // The last object and an unlisted one both give null, which ends the walk. Addresses in list1
    // must be distinct: a repeated one would lead back to its first successor and the walk would
    // not end.
    for (size_t i = 0; i + 1 < list1.size(); ++i)
      if (list1[i] == o.addr()) return ObjectP(list1[i + 1]);
    return ObjectP{};
  });
  m.fake(Res_GetById, [this](Game, s32 id) { return resources.count(id) ? resources[id] : 0u; });
  m.fake(Res_GetByName, [this](Game g, Ptr<const char> name) {
    const std::string s(&*name);
    (void)g;
    return textures.count(s) ? textures[s] : 0u;
  });
  m.fake(Wpn_SlotWeaponRow, [this](Game, s32, s32) { return slot_row; });
  m.fake(NetRules_Get, [](Game) { return hud_mem::kRules; });
  m.fake(Net_GetPlayerCount, [this](Game) { return players; });
  // at() throws on an index past the end, so teams needs an entry for each player counted in
  // players.
  m.fake(Net_GetPlayerTeam, [this](Game, s32 i) { return teams.at(static_cast<size_t>(i)); });
  m.fake(Net_GetLocalTeam, [this](Game) { return local_team; });
  m.fake(Net_GetLocalSlot, [](Game) { return 0; });
  m.fake(NetStats_IsOut);
  m.fake(Text_DrawString,
         [this](Game, u32, u8 font, Ptr<const char> text, s8 spacing, s16 x, s16 y, u8, u8 align, u32 colour) {
           texts.push_back({"string", font, std::string(&*text), 0, spacing, x, y, align, colour});
         });
  m.fake(Text_DrawGlyphRun, [this](Game, u32, u8 font, s32 n, u8 spacing, s16 x, s16 y, u8 align, u32 colour) {
    texts.push_back({"number", font, "", n, spacing, x, y, align, colour});
  });
  m.fake(Text_MeasureWidth, [](Game, u32, u8 font, Ptr<const char>) { return static_cast<s16>(100 + font); });
  m.fake(Text_DrawLocalized, [this](Game, u32, s32 row, u32) { localized.push_back(row); });

  // The elements of the other HUD shares: recording fakes only.
  if (!fake_elements) return;
  // Reached only with fake_elements set, so a fixture that wants the real elements must clear it
  // before calling this SetUp. Fakes needed in both cases belong above the return.
  m.fake(Hud_DrawRangeGauge);
  m.fake(Hud_DrawLockMarkers);
  m.fake(Hud_DrawAlignIndicator);
  m.fake(Hud_DrawCounterFrames);
  m.fake(Hud_DrawLockAngleReadout);
  m.fake(Hud_DrawBombReticle);
  m.fake(Hud_DrawDispenserReticle);
  m.fake(Hud_DrawForwardReticle);
  m.fake(Hud_DrawWideRing);
  m.fake(Hud_DrawForwardMark);
  m.fake(Hud_DrawTargetMarkers);
  m.fake(Hud_DrawMissionCounter);
  m.fake(Hud_DrawTargetInfo);
  m.fake(Hud_DrawClock);
  m.fake(Hud_DrawWeaponCounters);
  m.fake(Hud_DrawWeaponModeLabel);
  m.fake(Hud_DrawMissionLabel);
  m.fake(Hud_DrawMeterIcon);
  m.fake(Hud_DrawTargetKindIcon);
  m.fake(Hud_DrawLauncherIcons);
  m.fake(Hud_DrawMatchRoster);
  m.fake(Hud_DrawTeamBeacons);
  m.fake(Hud_DrawFreeLookBoresight);
  m.fake(Hud_DrawDirectionArrow);
  m.fake(Hud_ContactColour, [](Game, u32 colour, ObjectP) { return colour; });
  m.fake(Hud_DrawMeterBar);
  m.fake(Hud_ClearLockCount);
  m.fake(Radar_DrawFrame);
  m.fake(Radar_DrawMap);
  m.fake(Hud_DrawRespawnNotice);
  m.fake(Hud_ClearSlotWords);
  m.fake(Hud_DrawDockingLamps);
  m.fake(Hud_DrawObjectiveText);
  m.fake(Hud_DrawPlayerList);
  m.fake(Hud_DrawApproachBars);
  m.fake(Hud_DrawTeamScores);
  m.fake(Hud_DrawTeamPanels);
  m.fake(Hud_DrawDockingGuide);
}

// Counts reach memory only through write(), so call this again after adding records or changing a
// count.
void HudTest::bind_layout(s32 groups) {
  layout.write(groups);
  ResTable_Bind(g(), g_HudLayoutPack.ptr(), hud_mem::kLayout);
}

bool HudTest::any_drawn(s32 x0, s32 y0, s32 x1, s32 y1) {
  for (s32 y = y0; y < y1; ++y)
    for (s32 x = x0; x < x1; ++x)
      if (px(x, y) != 0) return true;
  return false;
}

// An empty rectangle counts as all drawn, and as not any drawn in the function above.
bool HudTest::all_drawn(s32 x0, s32 y0, s32 x1, s32 y1) {
  for (s32 y = y0; y < y1; ++y)
    for (s32 x = x0; x < x1; ++x)
      if (px(x, y) == 0) return false;
  return true;
}

std::vector<u32> HudTest::prims(u32 from) {
  std::vector<u32> out;
  for (u32 w : list_words(from))
    if (w >> 24 == 0x04) out.push_back(w);
  return out;
}

std::vector<HudTest::Prim> HudTest::draws(u32 from) {
  u32 base = 0, vaddr = 0;
  std::vector<Prim> out;
  for (u32 w : list_words(from)) {
    // Bits 16 to 19 of the base word become address bits 24 to 27: 0x10090000 followed by
    // 0x01123456 gives 0x09123456. Both start at 0, so `from` must lie before the address words of
    // the first primitive wanted.
    if (w >> 24 == 0x10) base = (w << 8) & 0x0F000000;
    if (w >> 24 == 0x01) vaddr = base | (w & 0x00FFFFFF);
    if (w >> 24 != 0x04) continue;
    Prim p{(w >> 16) & 7, {}};
    for (u32 i = 0; i < (w & 0xFFFF); ++i, vaddr += 10)
      p.v.push_back({m.peek<s16>(vaddr), m.peek<s16>(vaddr + 2), m.peek<s16>(vaddr + 4), m.peek<s16>(vaddr + 6)});
    out.push_back(p);
  }
  return out;
}

// Pairs the last address with the last count, which suits one primitive per address word. Where
// several primitives follow one address, draws() keeps track of where each begins.
std::vector<HudTest::Vertex> HudTest::last_vertices(u32 from) {
  u32 base = 0, vaddr = 0, count = 0;
  for (u32 w : list_words(from)) {
    if (w >> 24 == 0x10) base = (w << 8) & 0x0F000000;
    if (w >> 24 == 0x01) vaddr = base | (w & 0x00FFFFFF);
    if (w >> 24 == 0x04) count = w & 0xFFFF;
  }
  std::vector<Vertex> out;
  for (u32 i = 0; i < count; ++i) {
    const u32 a = vaddr + 10 * i;
    out.push_back({m.peek<s16>(a), m.peek<s16>(a + 2), m.peek<s16>(a + 4), m.peek<s16>(a + 6)});
  }
  return out;
}

void HudTest::screen() {
  m.use_software_ge();
  on_ge = true;
  for (u32 a = 0; a < 512 * 272 * 2; a += 4) m.poke<u32>(kVram + a, 0);
  for (u32 i = 0; i < 16; ++i) m.poke<u32>(kTexture + 4 * i, 0xFFFFFFFF);
  const GeListP list = ge_current_list();
  GeList_DrawBuffer(g(), list, 1, 0, 512);
  GeList_PutWord(g(), list, 0xD4000000);
  // The scissor's far corner is inclusive, x in the low ten bits and y above them, hence 479 and
  // 271; the buffer's rows are still 512 pixels wide.
  GeList_PutWord(g(), list, 0xD5000000 | (271 << 10) | 479);
}

void HudTest::run() {
  const GeListP list = ge_current_list();
  GeList_EmitFinish(g(), list, 0);
  // Runs from the list's start and not from a mark, so the words put by screen() take effect too.
  // Until then the screen holds only its cleared pixels.
  m.run_ge_list(list->start);
}
