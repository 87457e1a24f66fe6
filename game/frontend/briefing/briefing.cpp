// The briefing object: creation with its markers, counts and windows, the messages, the state
// setter, the window operations and the exit.
#include "game/frontend/briefing/briefing.h"

#include <array>
#include <cstdio>

#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/music/music.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/libc/libc.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/window/window.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/mission/script/script.h"
#include "game/sound/manager/manager.h"

// Chosen values of the game's data. The map spans -O .. O map units (O = 8192, W = 16384): the
// terrain's whole map at 1 / 32 of a world unit (markers.h), where the markers stand and the
// view's points are put. Y draws the heights at that unit too: a height byte h is drawn at
// h x 127 in 16-bit positions (1 / 32768 each) times the height scale x Y, the marker's ground
// at h / 255 x the height scale x the unit. The map shows as an 88-pixel square from (14, 96);
// the frame box grows with the zoom.
PROVISIONAL_VALUE(k_BriefShape, BriefShape{
                                    40.0f,                                         // viewLift
                                    100.0f,                                        // scaleDivisor
                                    2000.0f,                                       // clipOffset
                                    kBriefMapUnit,                                 // introPointScale
                                    200.0f,                                        // introScale
                                    1.0f,                                          // narrationSnap
                                    8.0f,                                          // narrationDivXZ
                                    8.0f,                                          // narrationDivY
                                    1.0f,                                          // browseSnap
                                    6.0f,                                          // browseDivXZ
                                    6.0f,                                          // browseDivY
                                    100.0f,                                        // zoom3000
                                    200.0f,                                        // zoom2000
                                    400.0f,                                        // zoomOther
                                    kBriefMapUnit,                                 // menuPointScale
                                    400.0f,                                        // menuScale
                                    1.0f,                                          // subtitleScale
                                    20.0f,                                         // overlayDepth
                                    900.0f,                                        // mapDepth
                                    kBriefMapHalf,                                 // worldOffset
                                    2.0f * kBriefMapHalf,                          // worldSize
                                    88.0f,                                         // screenScale
                                    14.0f,                                         // screenX
                                    96.0f,                                         // screenY
                                    16.0f,                                         // halfExtent
                                    32.0f,                                         // extent
                                    1.0f,                                          // zoomMin
                                    32768.0f * kBriefMapUnit / (127.0f * 255.0f),  // heightFactor
                                    65535.0f,                                      // cellSpan
                                    {1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 6.0f},
                                    0.0f,   // boxA: the frame box's side is (map scale + a) / b * c
                                    32.0f,  // boxB
                                    88.0f,  // boxC
                                    0.0f,   // viewA
                                    32.0f,  // viewB
                                    88.0f,  // viewC
                                });
// Types 1 (aircraft) count as air, 2..7 as ground, 8 (stage targets) as the third category.
PROVISIONAL_VALUE(k_BriefTypeCategory, std::array<s8, kBriefTypeCategories>{-1, 0, 1, 1, 1, 1, 1, 1, 2});
// Codes 13, 24 and 25 have their own actions; the others request their screen.
PROVISIONAL_VALUE(k_BriefExitActions,
                  std::array<u8, kBriefExitCodes>{0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0});
// Filled with the mode choice and the mission number: choice 0 and mission 5 give bmap0_05. The
// step resource is named the same way.
PROVISIONAL_STRING(k_BriefMapNameFormat, "bmap%d_%02d");
PROVISIONAL_STRING(k_BriefStepNameFormat, "bstep%d_%02d");
// Takes the mission number alone; the second argument that brief_format_res passes along is
// ignored.
PROVISIONAL_STRING(k_BriefTextNameFormat, "btext%02d");
PROVISIONAL_STRING(k_BriefBankNameFormat, "bvoice%02d");
PROVISIONAL_STRING(k_BriefMesSetFormat, "mes_brief%02d");
PROVISIONAL_STRING(k_BriefTitleFormat, "%s");
PROVISIONAL_STRING(k_BriefTitleFormatNumbered, "%s %02d");
PROVISIONAL_STRING(k_BriefValueFormat, "--");
PROVISIONAL_STRING(k_BriefValueFormatHidden, "??");
PROVISIONAL_STRING(k_BriefHelpFile, "mes_help");

namespace {

// These are the ids of windows to open; the places where their handles are kept are the separate
// kBriefWord constants.
constexpr s32 kBriefTitleWindow = 5, kBriefPanelWindow = 61, kBriefCountsWindow = 62, kBriefCommandWindow = 6,
              kBriefWindow4 = 4;
constexpr s32 kBriefChildCancelled = 3;
constexpr u32 kBriefRowHidden = 8;
constexpr s32 kBriefCommandMapRow = 4, kBriefCommandReplayRow = 1;
constexpr u32 kBriefTitleItemFlag = 0x20000, kBriefValueFlags = 0x300000, kBriefValueTextFlag = 0x200000,
              kBriefValueExtra = 0x200;
constexpr s32 kBriefTitleMessage = 12, kBriefMissionLabelBase = 54, kBriefMissionLabelStep = 6;
constexpr s32 kBriefPanelRowBase = 26;
constexpr s32 kBriefMusic = 22;
constexpr s32 kBriefOverlayMode = 5;
constexpr u8 kBriefSkipIntroBit = 0x08;
constexpr s32 kBriefIndexVariantByChoice = 20;  // this campaign index takes its variant from +329
constexpr s32 kBriefIndexNoAir = 30, kBriefIndexNoFlagged0 = 12, kBriefIndexNoFlagged1 = 13;  // their counts are hidden
// The top bit of a placement's side marks it as flagged, and the low two bits give the side that
// is compared when counting.
constexpr u8 kBriefFlaggedBit = 0x80, kBriefCountedSides = 0x03;
// The last digit 1 shows the marker in every variant, and the hundreds digit 0 keeps it out of the
// counts.
constexpr s16 kBriefFirstPlacementCode = 1011;
constexpr s32 kBriefScreenGameSaveId = 24, kBriefScreenCampaignMapId = 13;
constexpr u8 kBriefPlayModeCampaign = 0, kBriefPlayModeFree = 1;
constexpr s8 kBriefNoHistory = -1;

ConfigP brief_config() { return g_Config.ptr(); }
u8 brief_mission_id() { return g_Config->mission; }

// Builds a resource name in a temporary frame buffer and looks it up. Callers treat a result of 0
// as a missing resource.
u32 brief_format_res(Game g, Ptr<const char> format, s32 a, s32 b) {
  GuestFrame frame(g);
  const Ptr<char> name = frame.alloc<char>(kBriefNameBytes * 2);
  libc::snprintf(g, name, kBriefNameBytes * 2, format, a, b);
  return Res_GetByName(g, name);
}

// Opens a child window and stores its handle, not its pointer, in the given word of the window
// table; brief_window later turns that back into an object. A failed opening stores 0, which reads
// as no window.
ObjectP brief_open_into(Game g, ObjectP o, BriefWorkP w, s32 word, s32 id) {
  const ObjectP win = Menu_OpenChild(g, o, id, -1, -1, 0, 0, 0);
  *brief_window_word(w, word) = win ? Obj_ToHandle(g, g_ObjectTable.ptr(), win) : 0;
  return win;
}

// The placement table's markers and the target counts.
void brief_markers(Game g, ObjectP o, BriefWorkP w) {
  const s32 n = omd_count(g, g_MissionObjTables.addr, kObjSecPlacements, kPlacementSize);
  const Ptr<s32> counts = g_BriefCounts.ptr().begin();
  for (s32 i = 0; i < n; ++i) {
    const Ptr<MissionPlacement> p(omd_record(g, g_MissionObjTables.addr, kObjSecPlacements, i, kPlacementSize));
    if (!p) break;
    // Rewrites the first placement's code in the mission's own table, so whatever the data held,
    // its marker is shown and not counted.
    if (i == 0 && p.load<s16>(34) != kBriefFirstPlacementCode) p.store<s16>(34, kBriefFirstPlacementCode);
    const s32 code = p.load<s16>(34);
    // The last digit of the code selects the variants: 1 for all, 2 for variant 1, 3 for variants
    // 1 and 3, 4 for the rest; another digit shows nothing.
    const s32 d = code % 10;
    const s8 v = w->variant;
    bool shown = false;
    switch (d) {
      case 1: shown = true; break;
      case 2: shown = v == 1; break;
      case 3: shown = v == 1 || v == 3; break;
      case 4: shown = v != 1 && v != 3; break;
      default: break;
    }
    if (!shown) continue;
    // A full table ends the whole walk, so placements after that point are missing from the counts
    // as well as from the map.
    if (w->markerCount >= kBriefMaxMarkers) break;
    // The placement's index travels as the marker's user word, which ties the marker to its record
    // even though skipped placements make its table position differ.
    const ObjectP m = Obj_SpawnClass(g, kBriefMarkerClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, o, static_cast<u32>(i));
    *Ptr<u32>(w->markerTable + 4u * static_cast<u32>(w->markerCount)) = m.addr();
    w->markerCount = static_cast<s16>(w->markerCount + 1);
    // The hundreds digit decides counting: in variant 1, code 1102 is shown and counted, while
    // 1002 is shown only.
    if ((code / 100) % 10 == 0) continue;
    // The flag is tested first, so a flagged placement goes into the fourth count whatever its
    // type or side and is not counted twice.
    if ((p->side & kBriefFlaggedBit) != 0) {
      counts[3] = counts[3] + 1;
    } else if ((p->side & kBriefCountedSides) == 1 && p->type < kBriefTypeCategories) {
      // Type 0 maps to -1 and adds to no count; the bounds test before it keeps larger types from
      // reading past the table.
      const s8 category = (*k_BriefTypeCategory)[p->type];
      if (category >= 0 && category <= 2) counts[category] = counts[category] + 1;
    }
  }
  // The categories do not overlap, so their sum is the number of counted targets.
  counts[4] = counts[0] + counts[1] + counts[2] + counts[3];
}

// One item of the count window: the count, or the default text when there is none, or the
// hidden text when the mission hides it.
void brief_count_item(Game g, ObjectP win, s32 item, bool hidden, s32 count, u32 extra) {
  // The item is given this text's address, so the text lives in a global slot of its own rather
  // than in a frame buffer that ends with the call.
  const Ptr<char> text(g_BriefValueTexts.addr + static_cast<u32>(item * kBriefValueTextBytes));
  if (hidden) {
    libc::snprintf(g, text, kBriefValueTextBytes, k_BriefValueFormatHidden.ptr());
    Menu_ItemSetFlags(g, win, kBriefValueTextFlag | extra, item);
    Menu_ItemSetValue(g, win, text.addr(), item);
  } else if (count != 0) {
    // The flags tell the window how to read the value: these mark it as a number, while the text
    // flag alone marks it as an address. The caller clears both bits first, since one set contains
    // the other.
    Menu_ItemSetFlags(g, win, kBriefValueFlags | extra, item);
    Menu_ItemSetValue(g, win, static_cast<u32>(count), item);
  } else {
    Menu_ItemSetFlags(g, win, kBriefValueTextFlag | extra, item);
    // Relies on the default text that brief_windows wrote into this slot beforehand.
    Menu_ItemSetValue(g, win, text.addr(), item);
  }
}

// Opens the title, count and fourth windows and fills their items. It reads the target counts, so
// brief_markers has to run first.
void brief_windows(Game g, ObjectP o, BriefWorkP w, s32 index) {
  const ObjectP title = brief_open_into(g, o, w, kBriefWordTitle, kBriefTitleWindow);
  const Ptr<const char> name(MMES_String(g, kBriefTitleMessage));
  if (g_Config->play_mode == kBriefPlayModeCampaign) {
    // The campaign's clears are stored from 0 and read as a signed byte; the title shows one more,
    // so a first run reads 01.
    const s32 number = static_cast<s8>(ProgressP(g_Config.ptr().at(&GameConfig::campaign).addr())->clears) + 1;
    libc::snprintf(g, g_BriefTitleText.ptr(), kBriefTitleBytes, k_BriefTitleFormatNumbered.ptr(), name, number);
  } else {
    libc::snprintf(g, g_BriefTitleText.ptr(), kBriefTitleBytes, k_BriefTitleFormat.ptr(), name);
  }
  if (title) {
    Menu_ItemSetFlags(g, title, kBriefTitleItemFlag, 0);
    Menu_ItemSetLabel(g, title, static_cast<s32>(g_BriefTitleText.addr), 0);
    // Mission labels are six messages apart: campaign index 3 uses message 54 + 18 = 72.
    Menu_ItemSetLabel(g, title, kBriefMissionLabelBase + kBriefMissionLabelStep * index, 1);
    // Measuring comes after both labels are set, since their text determines the result.
    Menu_MeasureWindow(g, title, 1);
  }
  const ObjectP counts = brief_open_into(g, o, w, kBriefWordCounts, kBriefCountsWindow);
  // All slots get the default text before any item is filled, because an item with a zero count
  // points at its slot without writing it.
  for (s32 i = 0; i < kBriefValueTexts; ++i)
    libc::snprintf(g, Ptr<char>(g_BriefValueTexts.addr + static_cast<u32>(i * kBriefValueTextBytes)),
                   kBriefValueTextBytes, k_BriefValueFormat.ptr());
  if (counts) {
    for (s32 i = 0; i < kBriefValueTexts; ++i) Menu_ItemClearFlags(g, counts, kBriefValueFlags, i);
    const Ptr<s32> c = g_BriefCounts.ptr().begin();
    const bool no_flagged = index == kBriefIndexNoFlagged0 || index == kBriefIndexNoFlagged1;
    brief_count_item(g, counts, 0, index == kBriefIndexNoAir, c[0], 0);
    brief_count_item(g, counts, 1, false, c[1], 0);
    brief_count_item(g, counts, 2, false, c[2], 0);
    brief_count_item(g, counts, 3, no_flagged, c[3], kBriefValueExtra);
    // The total is hidden along with any hidden part; otherwise the missing count could be found
    // by subtraction.
    brief_count_item(g, counts, 4, no_flagged || index == kBriefIndexNoAir, c[4], 0);
  }
  brief_open_into(g, o, w, kBriefWordWindow4, kBriefWindow4);
}

// The step resource: the variant's first step, the focus table behind the records, the count.
void brief_steps(Game g, BriefWorkP w) {
  w->stepRes = brief_format_res(g, k_BriefStepNameFormat.ptr(), g_Config->mode_choice, brief_mission_id());
  w->firstStep = 0;
  w->focusTable = 0;
  w->stepCount = 0;
  if (w->stepRes == 0) return;
  const BriefStepHeaderP h(w->stepRes);
  const s32 records = h->recordCount;
  const u32 base = w->stepRes + sizeof(BriefStepHeader);
  u32 first = base;
  for (s32 i = 0; i < records; ++i) {
    // Left on the first record of the variant. If none matches it ends on the last record, and
    // with no records it stays at the base, so stepCount has to be consulted before the record is
    // used.
    first = base + sizeof(BriefStep) * static_cast<u32>(i);
    if (BriefStepP(first)->variant == static_cast<u8>(w->variant)) break;
  }
  w->firstStep = first;
  // The focus entries follow all the records, not just the variant's: with 5 records they start 5
  // record sizes past the header. A negative count is treated as 0.
  w->focusTable = base + sizeof(BriefStep) * static_cast<u32>(records > 0 ? records : 0);
  // The header has a fixed row of step counts, so a variant outside 0 to 7 keeps a count of 0.
  if (w->variant >= 0 && w->variant < 8) w->stepCount = h->variantSteps[w->variant];
}

// Builds the screen in dependency order: the tables' memory, the resources, the variant, the steps
// that depend on it, then the markers and finally the windows that show their counts.
void brief_create(Game g, ObjectP o, BriefWorkP w) {
  // The user word carries the navigation request that opened the screen and may be null, which the
  // test for skipping the intro allows for.
  const NavRequestP args(o->user_word);
  w->mapView = Obj_SpawnClass(g, kBriefMapViewClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0).addr();
  Menu_OverlaySetMode(g, kBriefOverlayMode);
  Menu_OverlaySetVisible(g, 1);
  Campaign_ResetSession(g, 0);
  const ObjectP markers = Obj_CreatePassive(g, o);
  const ObjectP windows = Obj_CreatePassive(g, o);
  w->markerOwner = markers.addr();
  w->windowOwner = windows.addr();
  // Without its passive objects the screen cannot keep its markers and windows.
  if (!markers || !windows) game_fail(g, "no passive object for the briefing's tables");
  // The tables are kept inside the two passive objects, 32 bytes from their start, so they last
  // exactly as long as those objects do.
  w->markerTable = markers.addr() + 32;
  w->windowTable = windows.addr() + 32;
  // Zero means no marker or no window to the lookup helpers, so the tables are cleared before
  // anything reads them.
  libc::memset(g, Ptr<void>(w->markerTable), 0, kBriefTableBytes);
  libc::memset(g, Ptr<void>(w->windowTable), 0, kBriefTableBytes);

  w->mapRes = brief_format_res(g, k_BriefMapNameFormat.ptr(), g_Config->mode_choice, brief_mission_id());
  // The palette and height grid are addresses inside the map resource; without it they stay 0
  // rather than becoming a bare offset.
  w->palette = w->mapRes != 0 ? w->mapRes + kBriefMapPalette : 0;
  w->heightGrid = w->mapRes != 0 ? w->mapRes + kBriefMapGrid : 0;

  // Applied before the variant is read on the next line.
  Mission_ApplyCampaignState(g, g_MissionWork.ptr());
  w->variant = g_MissionWork->variant;
  const s32 index = Campaign_FindMission(g, brief_mission_id());
  if (index == kBriefIndexVariantByChoice) {
    const s8 choice = Config_GetByte329(g, brief_config());
    // On this mission the choice replaces the variant: 0, 1 and 2 are taken as they are, 3 becomes
    // 2, and a value outside 0 to 3 keeps the mission's own.
    if (choice >= 0 && choice <= 3) w->variant = static_cast<s8>(choice == 3 ? 2 : choice);
  }
  // Comes after the override above, since the first step is searched by variant.
  brief_steps(g, w);
  const u32 texts = brief_format_res(g, k_BriefTextNameFormat.ptr(), brief_mission_id(), 0);
  // The text table starts 8 bytes into its resource.
  w->textTable = texts != 0 ? texts + 8 : 0;

  Brief_SetState(g, w, kBriefIntro);
  if (!args || (args->presence & kBriefSkipIntroBit) == 0) {
    // The thresholds are saved before being set to 0, and Brief_SetState puts them back when
    // browsing starts. Reversing these two calls would save the zeros.
    os::sceCtrlGetIdleCancelThreshold(g, g_BriefIdleSave[0], g_BriefIdleSave[1]);
    os::sceCtrlSetIdleCancelThreshold(g, 0, 0);
  } else {
    Brief_SetState(g, w, kBriefMenuIntro);
  }

  w->markerCount = 0;
  for (s32 i = 0; i < 5; ++i) *g_BriefCounts[i] = 0;
  brief_markers(g, o, w);
  w->selection = 0;
  // Changes view state shared with the rest of the game; the handler sets it back to 0 when the
  // object is destroyed.
  g_ViewState->baseDistance = k_BriefShape->clipOffset;
  // The view target is kept lowered by the lift between updates. Each update begins by adding the
  // lift back, so this first subtraction is what makes the first update balance.
  g_ViewTarget->y = g_ViewTarget->y - k_BriefShape->viewLift;

  brief_windows(g, o, w, index);

  GuestFrame frame(g);
  const Ptr<char> bank = frame.alloc<char>(kBriefNameBytes * 2);
  libc::snprintf(g, bank, kBriefNameBytes * 2, k_BriefBankNameFormat.ptr(), static_cast<s32>(brief_mission_id()));
  w->voiceBank = Snd_LoadBank(g, g_SoundManager.ptr(), bank, 0);
  Menu_CursorTrailSync(g);
  w->fadeLevel = 0;
  Bgm_PlayByName(g, kBriefMusic, -1);
}

// Runs the current state's function with the view target at its unlifted height, then lowers it
// again. With a lift of 40, a target of 100 rests at 60, is 100 while the state works, and returns
// to 60.
void brief_update(Game g, ObjectP o, BriefWorkP w) {
  const f32 lift = k_BriefShape->viewLift;
  g_ViewTarget->y = g_ViewTarget->y + lift;
  switch (w->state) {
    case kBriefIntro: Brief_IntroState(g, o, w); break;
    case kBriefNarrationStart: Brief_NarrationStartState(g, o, w); break;
    case kBriefNarration: Brief_NarrationState(g, o, w); break;
    case kBriefBrowse: Brief_MarkerBrowseState(g, o, w); break;
    case kBriefWaitPanel: Brief_WaitPanelClose(g, o, w); break;
    case kBriefMenuIntro: Brief_MenuIntro(g, o, w); break;
    case kBriefCommand: Brief_CommandPage(g, o, w); break;
    case kBriefExit: Brief_Exit(g, o, w); break;
    default: break;
  }
  const Ptr<BriefMapViewWork> view = brief_map_view(w);
  // Scales are kept in hundredths: a view scale of 400 gives a map scale of 4. Without a map view
  // the last value stays.
  if (view) w->mapScale = view->currentScale / k_BriefShape->scaleDivisor;
  g_ViewTarget->y = g_ViewTarget->y - lift;
}

// The exit code of a cancelled command window.
u8 brief_cancel_code() {
  if (g_Config->play_mode != kBriefPlayModeCampaign) return 14;
  return ProgressP(g_Config.ptr().at(&GameConfig::campaign).addr())->history[0] == kBriefNoHistory ? 8 : 13;
}

// Calls the current state's drawing routine from a table of addresses, between the begin and end
// calls that set its depth. A state with a 0 entry draws nothing.
void brief_overlay(Game g, ObjectP o, BriefWorkP w) {
  Gfx_BeginObject(g, g_Gfx.ptr(), k_BriefShape->overlayDepth);
  // Keeps a state number beyond the table from being used as an index; the begin and end calls
  // stay paired either way.
  if (w->state < kBriefStates) {
    const u32 routine = *k_BriefOverlayTable[w->state];
    if (routine != 0) call_guest<void(ObjectP, BriefWorkP)>(g, routine, o, w);
  }
  Gfx_EndObject(g, g_Gfx.ptr());
}

}  // namespace

// ---- shared helpers ------------------------------------------------------------------------------

BriefWorkP brief_work(ObjectP o) { return object_work<BriefWork>(o); }
// Does no check of its own, so the window table must already be set; brief_window tests that
// before calling.
Ptr<u32> brief_window_word(BriefWorkP w, s32 word) { return Ptr<u32>(w->windowTable + 4u * static_cast<u32>(word)); }
// An empty result stands for a window that is not open, and the opening functions and Brief_Exit
// rely on that.
ObjectP brief_window(Game g, BriefWorkP w, s32 word) {
  if (w->windowTable == 0) return ObjectP{};
  const u32 handle = *brief_window_word(w, word);
  return handle != 0 ? Obj_FromHandle(g, g_ObjectTable.ptr(), handle) : ObjectP{};
}
// Bounded by the number of markers spawned, so entries not yet filled are not handed out.
ObjectP brief_marker(BriefWorkP w, s32 i) {
  if (w->markerTable == 0 || i < 0 || i >= w->markerCount || i >= kBriefMaxMarkers) return ObjectP{};
  return ObjectP(*Ptr<u32>(w->markerTable + 4u * static_cast<u32>(i)));
}
// Gives the work area inside the map view object, or null if the view was not created, which
// callers must test.
Ptr<BriefMapViewWork> brief_map_view(BriefWorkP w) {
  if (w->mapView == 0) return Ptr<BriefMapViewWork>{};
  return Ptr<BriefMapViewWork>(ObjectP(w->mapView).at(&GameObject::work).addr());
}
// An index outside the table, or a missing record, gives the zero vector rather than an error.
Vec4 brief_placement_position(Game g, s32 i) {
  const s32 n = omd_count(g, g_MissionObjTables.addr, kObjSecPlacements, kPlacementSize);
  if (i < 0 || i >= n) return Vec4{};
  const Ptr<MissionPlacement> p(omd_record(g, g_MissionObjTables.addr, kObjSecPlacements, i, kPlacementSize));
  if (!p) return Vec4{};
  return Vec4{p->pos_x, p->pos_y, p->pos_z, 0.0f};
}
// A focus entry names either a placement or a position of its own, and this resolves both to one
// point.
Vec4 brief_focus_point(Game g, BriefFocusP f) {
  const s32 n = omd_count(g, g_MissionObjTables.addr, kObjSecPlacements, kPlacementSize);
  // An index past the placements reads the entry's own position.
  if (f->placement == kBriefOwnPosition || f->placement >= n) return Vec4{f->x, f->y, f->z, 0.0f};
  return brief_placement_position(g, f->placement);
}

// ---- the object ----------------------------------------------------------------------------------

GAME_BODY(Brief_Handler, void, ObjectP o, u8 msg, u32 arg) {
  const BriefWorkP w = brief_work(o);
  switch (msg) {
    case MSG_CREATE: brief_create(g, o, w); break;
    case MSG_UPDATE: brief_update(g, o, w); break;
    case MSG_DESTROY:
      Bgm_Stop(g, 0);
      // Undoes the distance set at creation, so later views do not inherit it.
      g_ViewState->baseDistance = 0.0f;
      // The marker and window tables live in these two objects, so nothing may use the tables
      // after this point.
      if (w->markerOwner != 0) Obj_DestroyPassive(g, ObjectP(w->markerOwner));
      if (w->windowOwner != 0) Obj_DestroyPassive(g, ObjectP(w->windowOwner));
      Menu_OverlaySetVisible(g, 0);
      break;
    case MSG_CHILD_RESULT:
      // A cancelled child matters only while the menu or command page is up; in other states the
      // result is ignored. The argument is tested for null before it is read as a result.
      if ((w->state == kBriefMenuIntro || w->state == kBriefCommand) && arg != 0 &&
          ChildResultP(arg)->kind == kBriefChildCancelled) {
        // The code is stored before the state changes, because Brief_Exit uses it to choose the
        // next screen.
        w->exitCode = brief_cancel_code();
        Brief_CloseWindows(g, o, w);
        Brief_SetState(g, w, kBriefExit);
        Bgm_Stop(g, 0);
      }
      break;
    case kBriefOverlayPass: brief_overlay(g, o, w); break;
    case kBriefMapPass: Brief_DrawMap(g, o, w); break;
    default: break;
  }
}
GAME_BODY_AT_WORD(Brief_Handler, g_ObjClassTable[kBriefScreenId].at(&ObjClassRecord::handler).addr());

GAME_BODY(Brief_MapViewHandler, void, ObjectP, u8 msg, u32) {
  // A global flag limits the message to the first creation, however many map views are made
  // afterwards.
  if (msg != MSG_CREATE || *g_BriefMapViewNoted != 0) return;
  *g_BriefMapViewNoted = 1;
  std::printf("[game] the briefing's map view (class 56) is described nowhere: its objects draw nothing\n");
  std::fflush(stdout);
}
GAME_BODY_AT_WORD(Brief_MapViewHandler, g_ObjClassTable[kBriefMapViewClass].at(&ObjClassRecord::handler).addr());

// The timer restarts with each call, even when the state is set to its present value, so a state
// must not set itself repeatedly if it counts time.
GAME_BODY(Brief_SetState, void, BriefWorkP w, u8 state) {
  w->state = state;
  w->stepTimer = 0;
  // Puts back the thresholds that creation replaced with zeros for the intro.
  if (state == kBriefBrowse) os::sceCtrlSetIdleCancelThreshold(g, *g_BriefIdleSave[0], *g_BriefIdleSave[1]);
}

GAME_BODY(Brief_CloseWindows, void, ObjectP o, BriefWorkP w) {
  // Closes by range of table words, so a window kept in a word outside this range would stay open.
  for (s32 word = kBriefWordTitle; word <= kBriefWordWindow4; ++word) {
    const ObjectP win = brief_window(g, w, word);
    // The window is asked to close and its word is left alone; Brief_Exit then waits until the
    // title's handle no longer finds a window.
    if (win) Obj_Send(g, o, win, MSG_CLOSE, 0);
  }
}

GAME_BODY(Brief_OpenMissionPanel, void, ObjectP o, BriefWorkP w) {
  // Calling again while the panel is open does nothing, so its stored handle is not overwritten.
  if (brief_window(g, w, kBriefWordPanel)) return;
  const ObjectP win = brief_open_into(g, o, w, kBriefWordPanel, kBriefPanelWindow);
  // The panel's row is the mission number plus 26: mission 3 uses row 29.
  if (win) Menu_SetWindowBgRow(g, win, static_cast<s16>(brief_mission_id() + kBriefPanelRowBase));
}

GAME_BODY(Brief_OpenCommandWindow, void, ObjectP o, BriefWorkP w) {
  if (brief_window(g, w, kBriefWordCommand)) return;
  const ObjectP win = brief_open_into(g, o, w, kBriefWordCommand, kBriefCommandWindow);
  // Row flags are set by window id rather than on the new object, so both branches write them and
  // an earlier opening in another mode leaves nothing behind. Free play has no map row.
  if (g_Config->play_mode == kBriefPlayModeFree) {
    Menu_RowSetFlagsById(g, kBriefCommandWindow, kBriefRowHidden, kBriefCommandMapRow);
  } else {
    Menu_RowClearFlagsById(g, kBriefCommandWindow, kBriefRowHidden, kBriefCommandMapRow);
  }
  // Without step records there is no narration to replay, so that row is hidden.
  const bool no_steps = w->stepRes == 0 || BriefStepHeaderP(w->stepRes)->recordCount <= 0;
  if (no_steps) {
    Menu_RowSetFlagsById(g, kBriefCommandWindow, kBriefRowHidden, kBriefCommandReplayRow);
  } else {
    Menu_RowClearFlagsById(g, kBriefCommandWindow, kBriefRowHidden, kBriefCommandReplayRow);
  }
  // Comes after the rows are shown or hidden, so the measured size fits the visible ones.
  if (win) Menu_MeasureWindow(g, win, 1);
}

// Called on each update in the exit state; it returns early until the screen has faded and the
// title window is gone, then makes the navigation request.
GAME_BODY(Brief_Exit, void, ObjectP, BriefWorkP w) {
  GuestFrame frame(g);
  const NavRequestP args = frame.alloc<NavRequest>();
  Nav_ClearRequest(g, args);
  // Falls by 2 a call and stops at 0, so an odd level also arrives there: 5, 3, 1, 0.
  w->fadeLevel = static_cast<s16>(w->fadeLevel - 2 < 0 ? 0 : w->fadeLevel - 2);
  if (w->fadeLevel != 0 || brief_window(g, w, kBriefWordTitle)) return;
  // The subtraction is unsigned, so a code below the first one wraps to a large number and the
  // single test below rejects both ends.
  const u32 c = static_cast<u32>(w->exitCode) - kBriefFirstExitCode;
  if (c >= static_cast<u32>(kBriefExitCodes)) return;
  const bool free_play = g_Config->play_mode == kBriefPlayModeFree;
  switch ((*k_BriefExitActions)[static_cast<s32>(c)]) {
    // Here the exit code is itself the number of the screen requested, and no arguments go with
    // it.
    case kBriefExitPlain: Nav_Request(g, g_Nav.addr, static_cast<s8>(w->exitCode), NavRequestP{}); break;
    case kBriefExitSave:
      args->presence = 10;
      args->arg_b = kBriefScreenId;
      args->arg_d = 5;
      if (free_play) {
        // The presence bits say which fields of the request are filled, so the bit for arg_a is
        // added only where arg_a is set.
        args->presence = static_cast<u8>(args->presence | kNavHasA);
        args->arg_a = 2;
      }
      Nav_Request(g, g_Nav.addr, kBriefScreenGameSaveId, args);
      break;
    case kBriefExitLoad:
      args->presence = 18;
      args->_7 = static_cast<u8>(kBriefScreenId);
      if (free_play) {
        args->presence = static_cast<u8>(args->presence | kNavHasA);
        args->arg_a = 1;
        // The request's arg_b is 14 from free play and 9 from the campaign; arg_a is filled for
        // free play only.
        args->arg_b = 14;
      } else {
        args->arg_b = 9;
      }
      Nav_Request(g, g_Nav.addr, 25, args);
      break;
    case kBriefExitMap:
      args->presence = 8;
      Nav_Request(g, g_Nav.addr, kBriefScreenCampaignMapId, args);
      break;
    default: break;
  }
}
