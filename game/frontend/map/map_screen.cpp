// The campaign map screen: its set-up, its handler with the state tables, and the routines of
// its twenty states.
#include "game/frontend/map/map_screen.h"

#include <array>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/music/music.h"
#include "game/frontend/menu_cursor.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/hud/hud.h"
#include "game/layer/os_imports.h"
#include "game/libc/libc.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/font/font_service.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/text/text.h"
#include "game/menu/window/window.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "runtime/core/alx.h"

// ---- chosen values of the game's data ----------------------------------------------------------

PROVISIONAL_VALUE(k_MapScreenShape,
                  MapScreenShape{100.0f, 20.0f, 16.0f, 8.0f, 10.0f, 10.0f, 1.0f, 1.0f, 1.0f, 0.5f, {}});
// The view is the whole-map camera that overview() aims at. The rectangle here is only a starting
// value: MapScreen_UpdateOverview overwrites it with the chapter's frame, and
// MapScreen_DrawOverview passes it to the reveal.
PROVISIONAL_VALUE(g_MapOverview, MapOverview{{0, 0, 1.0f}, {0, 0, 480, 272}});
// The area the title card's reveal works on. Its centre is (120 + 120, 96 + 40) = (240, 136), the
// middle of a 480 by 272 screen.
PROVISIONAL_VALUE(g_MapTitleRect, MapRect{120, 96, 240, 80});
// Indexed by the chapter number. The campaign map screen reads only the rectangle, scaled by the
// overview's zoom; the index must be checked first because the chapter comes from the saved
// progress.
PROVISIONAL_VALUE(g_MapChapterFrames,
                  std::array<MapChapterFrame, kMapChapters>{{{{0, 0, 1.0f}, {40, 30, 200, 150}},
                                                             {{-40, -20, 1.25f}, {100, 40, 280, 200}},
                                                             {{-120, -40, 1.5f}, {150, 20, 300, 220}},
                                                             {{0, 0, 1.0f}, {0, 0, 480, 272}}}});
PROVISIONAL_STRING(k_MapVoiceBankName, "map_voice");
PROVISIONAL_STRING(k_MapTitleTextureName, "map_title");
PROVISIONAL_STRING(k_MapHelpFile, "mes_map_help");
// Filled with the event number, padded to two digits: event 3 gives "mes_map_ev03".
PROVISIONAL_STRING(k_MapTalkNameFormat, "mes_map_ev%02d");

namespace {

// Event e has kMapEventLineCounts[e] lines, voices 8600 + 10e + line.
constexpr std::array<s32, kMapEvents> kMapEventLineCounts = {3, 2, 4, 3, 2, 3, 4, 3, 2, 3, 4, 5};

// Builds the voice table at compile time. Event 1 has two lines, so its row starts 8610, 8611 and
// holds -1 from there on. The -1 is what MapScreen_UpdateEvent takes as the end of the dialogue.
// Numbers of different events cannot collide while an event has at most 10 lines.
constexpr std::array<std::array<s16, kMapEventLines>, kMapEvents> map_event_voices() {
  std::array<std::array<s16, kMapEventLines>, kMapEvents> v{};
  for (s32 e = 0; e < kMapEvents; ++e)
    for (s32 l = 0; l < kMapEventLines; ++l)
      v[e][l] = static_cast<s16>(l < kMapEventLineCounts[e] ? 8600 + 10 * e + l : -1);
  return v;
}

// State 12's actions: the movie screen, the game-saving screen with the record, the load-game
// screen; every other next screen without a record.
constexpr std::array<u8, kMapLeaveScreens> map_leave_actions() {
  // Indexed by screen number minus kMapLeaveFirst, the same offset MapScreen_UpdateLeave
  // subtracts. Plain is written to the whole table first and the three exceptions after it; the
  // other way round they would be lost.
  std::array<u8, kMapLeaveScreens> v{};
  for (u8& a : v) a = kMapLeavePlain;
  v[21 - kMapLeaveFirst] = kMapLeaveMovie;
  v[24 - kMapLeaveFirst] = kMapLeaveWithRecord;
  v[25 - kMapLeaveFirst] = kMapLeaveLoad;
  return v;
}

}  // namespace

PROVISIONAL_VALUE(g_MapEventVoices, map_event_voices());
// A screen added to the menu needs its action here as well, since MapScreen_UpdateLeave sends no
// request for a number outside this table.
PROVISIONAL_VALUE(g_MapLeaveActions, map_leave_actions());

// Gives the guest address of a routine, the form in which the tables below store routines and
// call_guest calls them.
#define MAP_FN(name) GAME_FN_TYPE(name)::addr
// One update routine per state, in the order of the kSt numbers. Moving an entry also means moving
// its flag in kUpdateTakesObject, because the call form is chosen by state number and not by the
// routine.
PROVISIONAL_VALUE(g_MapUpdateTable, std::array<u32, kMapStates>{MAP_FN(MapScreen_UpdateOpening),
                                                                MAP_FN(MapScreen_UpdateTitleCard),
                                                                MAP_FN(MapScreen_UpdateOverview),
                                                                MAP_FN(MapScreen_UpdateFocusArea),
                                                                MAP_FN(MapScreen_UpdateMarkLastMission),
                                                                MAP_FN(MapScreen_UpdateCheckEvent),
                                                                MAP_FN(MapScreen_UpdateStartEvent),
                                                                MAP_FN(MapScreen_UpdateEvent),
                                                                MAP_FN(MapScreen_UpdateReturn),
                                                                MAP_FN(MapScreen_UpdateOpenMenu),
                                                                MAP_FN(MapScreen_UpdateMenu),
                                                                MAP_FN(MapScreen_UpdateQuitPrompt),
                                                                MAP_FN(MapScreen_UpdateLeave),
                                                                MAP_FN(MapScreen_UpdateOpenSelect),
                                                                MAP_FN(MapScreen_SelectMission),
                                                                MAP_FN(MapScreen_UpdateSelectConfirm),
                                                                MAP_FN(MapScreen_UpdateZoom),
                                                                MAP_FN(MapScreen_UpdateLaunchPrompt),
                                                                MAP_FN(MapScreen_UpdateLaunch),
                                                                MAP_FN(MapScreen_UpdateLaunchFade)});
// Parallel to the update table. States 4 to 6 share the picture with the event's site, and states
// 9, 10, 11 and 13 the one without it, so a change to either shared routine shows in several
// states.
PROVISIONAL_VALUE(g_MapDrawTable,
                  std::array<u32, kMapStates>{MAP_FN(MapScreen_DrawOpening),      MAP_FN(MapScreen_DrawTitleCard),
                                              MAP_FN(MapScreen_DrawOverview),     MAP_FN(MapScreen_DrawFocusArea),
                                              MAP_FN(MapScreen_DrawStandardSite), MAP_FN(MapScreen_DrawStandardSite),
                                              MAP_FN(MapScreen_DrawStandardSite), MAP_FN(MapScreen_DrawEvent),
                                              MAP_FN(MapScreen_DrawReturn),       MAP_FN(MapScreen_DrawStandard),
                                              MAP_FN(MapScreen_DrawStandard),     MAP_FN(MapScreen_DrawStandard),
                                              MAP_FN(MapScreen_DrawLeave),        MAP_FN(MapScreen_DrawStandard),
                                              MAP_FN(MapScreen_DrawSelect),       MAP_FN(MapScreen_DrawSelectConfirm),
                                              MAP_FN(MapScreen_DrawZoom),         MAP_FN(MapScreen_DrawLaunchPrompt),
                                              MAP_FN(MapScreen_DrawLaunch),       MAP_FN(MapScreen_DrawLaunchFade)});
// Text and help drawn in a second pass over the picture; 0 means the state has none. The entries
// here all take (object, work area), so there is no flag array for this table.
PROVISIONAL_VALUE(g_MapOverlayTable, std::array<u32, kMapStates>{0,
                                                                 0,
                                                                 0,
                                                                 0,
                                                                 0,
                                                                 0,
                                                                 0,
                                                                 MAP_FN(MapScreen_DrawEventText),
                                                                 0,
                                                                 0,
                                                                 MAP_FN(MapScreen_DrawMenuHelp),
                                                                 MAP_FN(MapScreen_DrawQuitHelp),
                                                                 0,
                                                                 0,
                                                                 MAP_FN(MapScreen_DrawSelectHelp),
                                                                 MAP_FN(MapScreen_DrawSelectConfirmHelp),
                                                                 MAP_FN(MapScreen_DrawZoomInfo),
                                                                 MAP_FN(MapScreen_DrawLaunchHelp),
                                                                 MAP_FN(MapScreen_DrawLaunchInfo),
                                                                 0});
#undef MAP_FN

namespace {

// The states.
enum : u8 {
  // The numbers index the three routine tables and the two call-form arrays, so they must stay
  // dense and in step with them. The opening path runs 0, 1, 2, 3, then 4 if a marker belongs to
  // the last mission, then 5, then 6 and 7 if an event is pending, and ends at 9.
  kStOpening = 0,
  // Reached from the opening, and again from the menu when the player replays the pending event.
  kStTitleCard = 1,
  kStOverview = 2,
  kStFocusArea = 3,
  kStLastMission = 4,
  // Lasts a single update: it only branches to the event or to the menu.
  kStCheckEvent = 5,
  kStStartEvent = 6,
  kStEvent = 7,
  // The other entry to the screen, chosen at creation in place of the opening when the request
  // asks for it.
  kStReturn = 8,
  // The common gate to the menu. The opening path, the event, the return and the backs out of the
  // quit prompt and the selection come through here, so the menu window is opened in one place.
  kStOpenMenu = 9,
  kStMenu = 10,
  kStQuitPrompt = 11,
  kStLeave = 12,
  kStOpenSelect = 13,
  // Entered again from itself whenever the selection changes, which the draw routine detects
  // through prevState.
  kStSelect = 14,
  kStSelectConfirm = 15,
  // Has no exit in its update routine; the draw routine moves on to the launch prompt when the
  // reveal is finished.
  kStZoom = 16,
  kStLaunchPrompt = 17,
  kStLaunch = 18,
  kStLaunchFade = 19,
};
// Bounds for the overlay pass: the first and last states with a nonzero entry in
// g_MapOverlayTable. Giving a state outside 7 to 18 an overlay needs these widened too.
constexpr u8 kFirstOverlayState = 7, kLastOverlayState = 18;

// Whether the update and draw routine of a state take (object, work area); the others take
// (work area). Which form a state's routine has is part of the state, whatever the table names.
constexpr std::array<bool, kMapStates> kUpdateTakesObject = {false, false, false, false, false, false, true,
                                                             true,  true,  true,  true,  false, true,  true,
                                                             true,  false, false, true,  true,  false};
// Only the event (7) and the zoom (16) have draw routines that take the object; the zoom needs it
// to open the launch window as a child.
constexpr std::array<bool, kMapStates> kDrawTakesObject = {false, false, false, false, false, false, false,
                                                           true,  false, false, false, false, false, false,
                                                           false, false, true,  false, false, false};

constexpr u8 kRequestReturn = 0x08;         // request byte 0: back to the map without the opening
constexpr u8 kMapScreenChildCancelled = 3;  // the child result's kind: the menu cancelled
// Limits compared with the state record's timer, which map_screen_update advances by one per
// update.
constexpr s32 kOpeningFrames = 80, kOverviewRevealFrom = 20, kFocusFrames = 21, kLastMissionFrames = 121;
constexpr s32 kReturnFrames = 17, kTitleCardFadeUntil = 15, kTitleRevealFrom = 30;
// Both exits turn dark early, from timer 10, but send their screen request only from timer 31,
// which leaves time for the music fade begun before it.
constexpr s32 kReturnFadeUntil = 7, kFadeOutUntil = 9, kLeaveRequestAt = 31, kLaunchMusicAt = 3, kLaunchFadeFrom = 30,
              kLaunchRequestAt = 31;
constexpr s32 kMapScreenMenuWindow = 2, kLaunchWindow = 3, kTalkWindow = 4, kMapScreenTitleWindow = 7,
              kMapScreenTextWindow = 8, kInfoWindow = 9;
constexpr u32 kMenuItemHidden = 8;
// The cursor slot in g_Config that holds the menu's chosen item, 0 to 5. It is still readable
// after the menu window has closed, which MapScreen_UpdateMenu depends on.
constexpr s32 kMenuCursorSlot = 2;
constexpr s32 kMapMusic = 23;
constexpr s32 kLeaveMusicFade = 30;
constexpr u32 kLaunchWindowFlags = 0x20000;
constexpr u32 kMapScreenCursorColour = 0x120800;
constexpr u32 kMapScreenTitleInk = 0xff365e7f;
constexpr s16 kTalkX = 23, kTalkY = 205, kTalkMode = 1, kTalkLinger = 15;
constexpr s32 kTitleTextA = 47, kTitleTextB = 48;
constexpr s16 kTitleAX = 208, kTitleAY = 178, kTitleBX = 292, kTitleBY = 112;
constexpr u8 kTitleFont = 3;
// The zoom's reveal rectangle: the halves are subtracted from the location's screen position to
// get the corner, so a location at x = 300 gives a rectangle from 140 that is 320 wide.
constexpr s16 kZoomHalfW = 160, kZoomHalfH = 90, kZoomW = 320, kZoomH = 181;
constexpr s8 kNoMovie = -1;
// 10 is the bits 8 and 2, so a request built with it carries the kRequestReturn bit that
// map_screen_create tests. The movie request adds 4, giving 14.
constexpr u8 kLeaveByte0 = 10, kLeaveByte4 = 13, kLeaveByte6 = 8;
constexpr u8 kMovieFlag = 4, kLoadByte0 = 18, kLoadAfter = 9, kLoadCancel = 13;

// The help messages of the menu's items.
constexpr std::array<s32, 6> kMenuHelp = {5124, 5127, 5128, 5118, 5119, 5131};
// Far is shown for locations above 3 and for a few missions at the nearer ones;
// MapScreen_DrawLaunchHelp decides.
constexpr s32 kQuitHelp = 5080, kSelectHelp = 5132, kSelectConfirmHelp = 5133, kLaunchHelpFar = 5338,
              kLaunchHelpNear = 5287;

// A pointer into the work area and not a copy, so writes through it change the screen's own state.
MapStateRecordP map_screen_record_of(MapWorkP w) { return w.at(&MapWork::stateRecord); }
// Usable only between map_screen_create, which stores the address, and MSG_DESTROY, which destroys
// the passive object holding the block.
MapNodeBlockP map_screen_block_of(MapWorkP w) { return MapNodeBlockP(w->nodeBlock); }
void map_screen_set_state(Game g, MapWorkP w, u8 state) { MapScreen_SetState(g, map_screen_record_of(w), state); }
s32 map_screen_timer_of(MapWorkP w) { return w->stateRecord.timer; }

// ---- input ---------------------------------------------------------------------------------------

u32 map_screen_pressed(Game g) {
  // Buttons newly pressed, limited to those the input mask lets through at the moment.
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  return pad->pressed & Input_GetMask(g, g_Input.ptr());
}
bool start_pressed(Game g) { return (map_screen_pressed(g) & PAD_START) != 0; }
bool confirm_pressed(Game g) { return Input_IsConfirmPressed(g, 1) != 0; }
bool back_pressed(Game g) { return Input_IsBackPressed(g, 1) != 0; }

// ---- views ---------------------------------------------------------------------------------------

void overview(MapWorkP w) { w->stateRecord.viewTarget = g_MapOverview.addr; }

// The area view of the player's location; the overview when the location is none.
void area_view(MapWorkP w) {
  // Also keeps -1 from being used as a table index. The view takes effect when map_screen_update
  // copies it after the state's routine.
  if (!map_location_valid(w->area)) return overview(w);
  // The area view is stored as an address in the location record, while the close-up is embedded
  // in it; that is why close_up takes the address of a member instead.
  w->stateRecord.viewTarget = g_MapLocations[w->area]->areaView;
}

// The close-up of the selected location; the overview when there is none.
void close_up(MapWorkP w) {
  if (!map_location_valid(w->selectedNode)) return overview(w);
  w->stateRecord.viewTarget = g_MapLocations[w->selectedNode].at(&MapLocation::closeUp).addr();
}

// Mirrors the location and the selection into the state record for routines that are handed only
// that record. Callers run it after their input handling so the copy includes the change just
// made.
void copy_shown(MapWorkP w) {
  w->stateRecord.areaShown = w->area;
  w->stateRecord.nodeShown = w->selectedNode;
}

// ---- windows -------------------------------------------------------------------------------------

ObjectP map_screen_window_of(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }

// Does nothing when the handle no longer resolves to a window, so callers need not track whether
// the window is open. The stored handle is not cleared; whether a window is open is found by
// resolving its handle again.
void map_screen_close_window(Game g, ObjectP o, u32 handle) {
  const ObjectP w = map_screen_window_of(g, handle);
  if (w) Obj_Send(g, o, w, MSG_CLOSE, 0);
}

// Opens child window `id` and stores its handle (0 when it did not open).
void map_screen_open_window(Game g, ObjectP o, Ptr<u32> handle, s32 id) {
  // The handle and not the pointer is kept, because the window may close by itself; a later lookup
  // then gives null and not a stale object.
  const ObjectP w = Menu_OpenChild(g, o, id, -1, -1, 0, 0, 0);
  *handle = w ? Obj_ToHandle(g, g_ObjectTable.ptr(), w) : 0;
}

void help(Game g, s32 message) { Menu_ShowMesString(g, Ptr<const char>(k_MapHelpFile.addr), message, 1); }

// ---- pictures ------------------------------------------------------------------------------------

void labels(Game g, MapWorkP w) {
  MapScreen_DrawTitleLabels(g, map_screen_record_of(w));
  MapScreen_DrawRegionLabels(g, map_screen_record_of(w));
}

// The standard picture; the event's site under the markers when asked.
void standard(Game g, MapWorkP w, bool site) {
  // The calls run from back to front: the site goes in between the icons and the markers so that
  // the markers stay visible over it.
  const MapStateRecordP r = map_screen_record_of(w);
  MapScreen_DrawFrame(g, r, 0);
  MapScreen_DrawMap(g, r, 0);
  labels(g, w);
  MapScreen_DrawIcons(g, r, -1, 0);
  if (site) MapScreen_DrawEventSite(g, w);
  MapScreen_DrawMarkers(g, w);
}

void map_screen_cursor(Game g) {
  // The cursor position is returned through a pointer into guest memory, so it needs a temporary
  // there, released when the frame object goes out of scope.
  GuestFrame frame(g);
  const MapPlaceP at = frame.alloc<MapPlace>();
  MapScreen_GetCursorPos(g, at);
  Menu_CursorDraw(g, at->x, at->y, kMapScreenCursorColour);
}

// The selection's picture: routes (growing with `grow`), preview arrows, the selected route.
void map_screen_selection(Game g, MapWorkP w, s32 routes, s32 selected, s32 highlighted) {
  // `highlighted` is the location whose icon is emphasised, -1 for none; `routes` and `selected`
  // are passed on to the route drawing, where the states ask for 0 or 1.
  const MapStateRecordP r = map_screen_record_of(w);
  MapScreen_DrawFrame(g, r, 0);
  MapScreen_DrawMap(g, r, 0);
  MapScreen_DrawRoutes(g, w, routes);
  MapScreen_DrawPreviewArrows(g, w);
  MapScreen_DrawSelectedRoute(g, w, selected);
  labels(g, w);
  MapScreen_DrawIcons(g, r, highlighted, 0);
  MapScreen_DrawMarkers(g, w);
}

// The close-up's picture (no bands between locations), the cursor when asked.
void launch_picture(Game g, MapWorkP w, s32 selected, bool with_cursor) {
  // Differs from map_screen_selection by leaving out the map layer and the route bands and by
  // adding the labels for the zoomed view.
  const MapStateRecordP r = map_screen_record_of(w);
  MapScreen_DrawFrame(g, r, 0);
  MapScreen_DrawPreviewArrows(g, w);
  MapScreen_DrawSelectedRoute(g, w, selected);
  labels(g, w);
  MapScreen_DrawRegionLabelsZoomed(g, r);
  MapScreen_DrawIcons(g, r, -1, 0);
  MapScreen_DrawMarkers(g, w);
  if (with_cursor) map_screen_cursor(g);
}

// The fade-out of the leave and the launch: (10 - timer) / divisor up to timer 9, then dark.
f32 fade_out(s32 timer, f32 divisor) {
  // With a divisor of 10 this gives 1.0 at timer 0, 0.5 at timer 5, 0.1 at timer 9 and 0 from
  // timer 10. The cut to 0 also keeps the value from going negative later, as the states run on to
  // timer 31.
  return timer <= kFadeOutUntil ? static_cast<f32>(kFadeOutUntil + 1 - timer) / divisor : 0.0f;
}

// The mission at a location, -1 for none or a location outside the map.
s8 mission_at(MapWorkP w, s32 location) {
  // The range check lets callers pass selectedNode straight in, including its -1.
  return map_location_valid(location) ? map_screen_block_of(w)->missionAt[location] : kMapNone;
}

// The event's voice v played from the map's bank.
s32 play_voice(Game g, MapWorkP w, s32 v) {
  // Voice numbers are global while bank entries are relative, so the map's base is taken off
  // first. The returned handle is what Snd_StopSe needs to cut the line short.
  return Snd_PlaySeEx(g, g_SoundManager.ptr(), SndBank<s32>(w->voiceBank), SndEntry<s32>(v - kMapVoiceBase), -1);
}

// Indexed by the event number, one scene per event in the same order as the voice table's rows.
constexpr std::array<u32, kMapEvents> kScenes = {
    GAME_FN_TYPE(MapScreen_PlayEventScene0)::addr,  GAME_FN_TYPE(MapScreen_PlayEventScene1)::addr,
    GAME_FN_TYPE(MapScreen_PlayEventScene2)::addr,  GAME_FN_TYPE(MapScreen_PlayEventScene3)::addr,
    GAME_FN_TYPE(MapScreen_PlayEventScene4)::addr,  GAME_FN_TYPE(MapScreen_PlayEventScene5)::addr,
    GAME_FN_TYPE(MapScreen_PlayEventScene6)::addr,  GAME_FN_TYPE(MapScreen_PlayEventScene7)::addr,
    GAME_FN_TYPE(MapScreen_PlayEventScene8)::addr,  GAME_FN_TYPE(MapScreen_PlayEventScene9)::addr,
    GAME_FN_TYPE(MapScreen_PlayEventScene10)::addr, GAME_FN_TYPE(MapScreen_PlayEventScene11)::addr};

s32 play_scene(Game g, MapWorkP w) {
  // A nonzero result means the scene has finished. The bounds check covers eventId -1, which would
  // otherwise index before the table.
  const s32 e = w->eventId;
  // An event without a scene never finishes its scene; its dialogue ends it.
  if (e < 0 || e >= kMapEvents) return 0;
  return call_guest<s32(MapWorkP)>(g, kScenes[static_cast<size_t>(e)], w);
}

// ---- the handler's cases ------------------------------------------------------------------------

// The movie the menu can show again, by the last mission of the route history.
s8 movie_of(s32 last) {
  // Missions 1 and 4, an empty history and later missions have no movie to show again and give -1;
  // mission 6, for example, gives movie 3.
  switch (last) {
    case 0: return 1;
    case 2:
    case 3: return 2;
    case 5:
    case 6:
    case 7: return 3;
    default: return kNoMovie;
  }
}

// Order matters here: the passive object must exist before the nodes are built into it, and the
// nodes before the routes, because the route search works from the missions in the block. The
// menu's replay item depends on both the event and the movie, so it is set last of these.
void map_screen_create(Game g, ObjectP o, MapWorkP w) {
  const MapStateRecordP r = map_screen_record_of(w);
  // user_word holds the address of the navigation request, or 0 when there was none, so it is
  // tested before it is read.
  if (o->user_word != 0 && (NavRequestP(o->user_word)->presence & kRequestReturn) != 0) {
    map_screen_set_state(g, w, kStReturn);
    // The return skips the opening, so the overlay is shown at once; on the other path it stays
    // for MapScreen_UpdateOpening to show.
    Menu_OverlaySetVisible(g, 1);
  } else {
    map_screen_set_state(g, w, kStOpening);
  }
  Menu_OverlaySetMode(g, 2);
  r->kitMode = 0;
  const ObjectP owner = Obj_CreatePassive(g, o);
  w->nodeOwner = owner.addr();
  // The node block lives in the passive object's data area, outside the class work area, and so
  // has the passive object's lifetime.
  w->nodeBlock = owner.addr() + kPassiveData;
  MapScreen_InitKit(g);
  Campaign_ResetSession(g, 1);
  // Points into g_Config itself, not to a copy, so the branch markers written by
  // MapScreen_BuildNodes land in the saved progress.
  const ProgressP progress(g_Config.ptr().at(&GameConfig::campaign).addr());
  w->progress = progress.addr();
  r->chapter = static_cast<s8>(Campaign_LastMissionGroup(g, progress));
  // The player stands where the last mission of the history took place; the routes below start
  // from this location.
  w->area = static_cast<s8>(Campaign_GetMissionAttr(g, Campaign_LastInHistory(g, progress)));
  const MapNodeBlockP block = map_screen_block_of(w);
  w->eventId =
      MapScreen_BuildNodes(g, progress, block.at(&MapNodeBlock::missionAt), block.at(&MapNodeBlock::arrowSetAt),
                           block.at(&MapNodeBlock::markerBefore), block.at(&MapNodeBlock::spare),
                           block.at(&MapNodeBlock::markerSteady), block.at(&MapNodeBlock::markerAfter), r->chapter);
  // The menu reads routes[0] without knowing how many were found, so a null there must mean no
  // route.
  for (s32 i = 0; i < kMapRouteSlots; ++i) block->routes[i] = 0;
  // The routes are packed: a location without a mission or without a route leaves no gap. With
  // missions at 2 and 5 and no route to 2, routes[0] is the one found for 5. At most one is stored
  // per location, so 16 of the 40 entries can be used.
  s32 n = 0;
  for (s32 loc = 0; loc < kMapLocations; ++loc) {
    if (block->missionAt[loc] == kMapNone) continue;
    const u32 route = MapScreen_FindRoute(g, progress, w->area, loc, block);
    if (route != 0) block->routes[n++] = route;
  }
  w->eventPhase = 0;
  w->eventLine = 0;
  r->visitedLocations = Campaign_HistoryCategoryMask(g, progress);
  // The opening's update routine sets no view, yet map_screen_update reads through viewTarget on
  // every update, so a valid address must be in place from the start.
  r->viewTarget = g_MapOverview.addr;
  w->movieIndex = movie_of(Campaign_LastInHistory(g, progress));
  // Item 1 of the menu replays the event or the movie, so it is hidden only when there is neither.
  // Both branches write the flag, and the item then does not depend on its earlier setting.
  if (w->eventId == kMapNone && w->movieIndex == kNoMovie) {
    Menu_RowSetFlagsById(g, kMapScreenMenuWindow, kMenuItemHidden, 1);
  } else {
    Menu_RowClearFlagsById(g, kMapScreenMenuWindow, kMenuItemHidden, 1);
  }
  copy_shown(w);
  // Saves the current thresholds and sets 0, with which the idle timer is cancelled even when the
  // stick does not move, so the console does not go idle while the opening plays untouched.
  // MapScreen_UpdateOpenMenu puts the saved values back.
  os::sceCtrlGetIdleCancelThreshold(g, g_MapIdleThresholds[0], g_MapIdleThresholds[1]);
  os::sceCtrlSetIdleCancelThreshold(g, 0, 0);
  w->voiceBank = Snd_LoadBank(g, g_SoundManager.ptr(), Ptr<const char>(k_MapVoiceBankName.addr), 0);
  Bgm_PlayByName(g, kMapMusic, -1);
}

// Runs the state's routine, then applies the view it chose and advances the timer. The state is
// read once beforehand, so a routine that changes the state does not cause a second routine to run
// in the same update.
void map_screen_update(Game g, ObjectP o, MapWorkP w) {
  const u8 state = w->stateRecord.mapState;
  if (state < kMapStates) {
    const u32 routine = *g_MapUpdateTable[state];
    if (routine != 0) {
      // The two forms have different argument lists, so calling a routine in the wrong one would
      // hand it the object where it expects the work area.
      if (kUpdateTakesObject[state]) {
        call_guest<void(ObjectP, MapWorkP)>(g, routine, o, w);
      } else {
        call_guest<void(MapWorkP)>(g, routine, w);
      }
    }
  }
  const MapStateRecordP r = map_screen_record_of(w);
  // Copied after the routine, so a view target chosen in this update is already in place for the
  // next draw. The view jumps straight to the target without interpolation.
  const MapView view = *MapViewP(r->viewTarget);
  r->viewX = view.x;
  r->viewY = view.y;
  r->viewZoom = view.zoom;
  // Counted after the routine, even when that routine has just changed the state; a routine
  // therefore sees the value left by the update before.
  r->timer = r->timer + 1;
}

// Draws in two passes, each enclosed by Gfx_BeginObject and Gfx_EndObject with its own depth:
// first the state's picture, then its text and help. Draw routines here are not passive: several
// change the state when a reveal or a scene ends.
void map_screen_draw(Game g, ObjectP o, MapWorkP w) {
  const MapScreenShape shape = *k_MapScreenShape;
  Gfx_BeginObject(g, g_Gfx.ptr(), shape.mainDepth);
  const u8 state = w->stateRecord.mapState;
  if (state < kMapStates) {
    const u32 routine = *g_MapDrawTable[state];
    if (routine != 0) {
      if (kDrawTakesObject[state]) {
        call_guest<void(ObjectP, MapWorkP)>(g, routine, o, w);
      } else {
        call_guest<void(MapWorkP)>(g, routine, w);
      }
    }
  }
  Gfx_EndObject(g, g_Gfx.ptr());
  Gfx_BeginObject(g, g_Gfx.ptr(), shape.overlayDepth);
  // When MapScreen_DrawZoom moves on to the launch prompt, for example, the launch help is drawn
  // in the same frame. When MapScreen_DrawEvent opens the menu, state 9 has no overlay entry and
  // nothing follows.
  const u8 now = w->stateRecord.mapState;  // a draw routine may have changed it
  if (now >= kFirstOverlayState && now <= kLastOverlayState) {
    const u32 routine = *g_MapOverlayTable[now];
    if (routine != 0) call_guest<void(ObjectP, MapWorkP)>(g, routine, o, w);
  }
  Gfx_EndObject(g, g_Gfx.ptr());
}

}  // namespace

// Entry point for the object system's messages. Creation builds the node data, updates and draws
// dispatch on the state, and the child's result is the only message that changes the state from
// outside those routines.
GAME_BODY(MapScreen_Handler, void, ObjectP o, u8 msg, u32 arg) {
  const MapWorkP w = object_work<MapWork>(o);
  switch (msg) {
    case MSG_CREATE: map_screen_create(g, o, w); break;
    case MSG_UPDATE: map_screen_update(g, o, w); break;
    case MSG_DESTROY:
      Bgm_Stop(g, 0);
      // Frees the node block together with its owner, so nothing may use nodeBlock after this
      // message.
      Obj_DestroyPassive(g, ObjectP(w->nodeOwner));
      Menu_OverlaySetVisible(g, 0);
      break;
    case MSG_FRONT_DRAW: map_screen_draw(g, o, w); break;
    case MSG_CHILD_RESULT:
      // A cancelled menu closes its window just as a choice does. Going to the quit prompt here
      // takes the screen out of kStMenu, where MapScreen_UpdateMenu would read the closed window
      // as a choice and act on the cursor.
      if (w->stateRecord.mapState == kStMenu && arg != 0 && ChildResultP(arg)->kind == kMapScreenChildCancelled)
        map_screen_set_state(g, w, kStQuitPrompt);
      break;
    default: break;
  }
}
// Puts the handler's address in the campaign map's record of the class table, through which the
// object system finds it.
GAME_BODY_AT_WORD(MapScreen_Handler, g_ObjClassTable[kScreenCampaignMap].at(&ObjClassRecord::handler).addr());

GAME_BODY(MapScreen_GetEventVoice, s16, s32 event, s32 line) {
  // Outside the table an event has no lines.
  if (event < 0 || event >= kMapEvents || line < 0 || line >= kMapEventLines) return -1;
  return g_MapEventVoices[event][line];
}

// ---- the opening -------------------------------------------------------------------------------

GAME_BODY(MapScreen_UpdateOpening, void, MapWorkP w) {
  // START is accepted only before timer 80; from then on the title card follows by itself. Both
  // exits show the overlay, which creation left alone on this path.
  if (map_screen_timer_of(w) < kOpeningFrames) {
    if (start_pressed(g)) {
      map_screen_set_state(g, w, kStOpenMenu);
      Menu_OverlaySetVisible(g, 1);
    }
  } else {
    map_screen_set_state(g, w, kStTitleCard);
    Menu_OverlaySetVisible(g, 1);
  }
}

GAME_BODY(MapScreen_DrawOpening, void, MapWorkP w) { MapScreen_DrawOpeningText(g, map_screen_record_of(w)); }

// Handles only the skip. The normal exit to the overview is in the draw routine, which knows when
// the reveal has finished.
GAME_BODY(MapScreen_UpdateTitleCard, void, MapWorkP w) {
  overview(w);
  if (start_pressed(g)) map_screen_set_state(g, w, kStOpenMenu);
}

GAME_BODY(MapScreen_DrawTitleCard, void, MapWorkP w) {
  const MapStateRecordP r = map_screen_record_of(w);
  const MapScreenShape shape = *k_MapScreenShape;
  const s32 t = map_screen_timer_of(w);
  // Fades in from 0 while the timer is at most 15, then holds the fixed value. It is written
  // before MapScreen_DrawFrame and the text colour so that both use the same fade.
  r->fade = t <= kTitleCardFadeUntil ? static_cast<f32>(t) / shape.d1 : shape.f1;
  MapScreen_DrawFrame(g, r, 2);
  const u32 colour = Color_Scale(g, kMapScreenTitleInk, r->fade);
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetByName(g, Ptr<const char>(k_MapTitleTextureName.addr))), 0);
  Text_LoadPalette(g);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  Text_DrawString(g, g_FontSvc.addr, kTitleFont, Ptr<const char>(MMES_String(g, kTitleTextA)), 1, kTitleAX, kTitleAY, 0,
                  1, colour);
  Text_DrawString(g, g_FontSvc.addr, kTitleFont, Ptr<const char>(MMES_String(g, kTitleTextB)), 1, kTitleBX, kTitleBY, 0,
                  1, colour);
  // The reveal starts at timer 31 with a count of 1. A result of 0 means it has finished, and that
  // moves the screen on to the overview.
  if (t > kTitleRevealFrom && MapScreen_DrawReveal(g, g_MapTitleRect.ptr(), t - kTitleRevealFrom) == 0)
    map_screen_set_state(g, w, kStOverview);
}

// Prepares the rectangle for the reveal drawn by MapScreen_DrawOverview. It is written to the
// shared g_MapOverview on each update here, so it follows both the chapter and the overview's
// zoom.
GAME_BODY(MapScreen_UpdateOverview, void, MapWorkP w) {
  overview(w);
  if (start_pressed(g)) map_screen_set_state(g, w, kStOpenMenu);
  const s32 chapter = w->stateRecord.chapter;
  // A chapter outside the table leaves the rectangle as it is.
  if (chapter < 0 || chapter >= kMapChapters) return;
  const MapRect frame = g_MapChapterFrames[chapter]->frame;
  const f32 zoom = g_MapOverview->view.zoom;
  // Scales and cuts off toward zero: at zoom 1.5, 45 becomes 67 and -45 becomes -67. At zoom 1.0
  // the frame is unchanged.
  const auto scaled = [zoom](s16 v) { return static_cast<s16>(alx_trunc_w_s(static_cast<f32>(v) * zoom)); };
  g_MapOverview->rect = MapRect{scaled(frame.x), scaled(frame.y), scaled(frame.w), scaled(frame.h)};
}

GAME_BODY(MapScreen_DrawOverview, void, MapWorkP w) {
  const MapStateRecordP r = map_screen_record_of(w);
  MapScreen_DrawFrame(g, r, 0);
  labels(g, w);
  MapScreen_DrawIcons(g, r, -1, 1);
  MapScreen_DrawEventSite(g, w);
  MapScreen_DrawMarkers(g, w);
  const s32 t = map_screen_timer_of(w);
  // The first 20 counts show the whole map still; after that the reveal runs on the chapter's
  // rectangle, and its 0 result starts the move to the player's area.
  if (t > kOverviewRevealFrom &&
      MapScreen_DrawReveal(g, g_MapOverview.ptr().at(&MapOverview::rect), t - kOverviewRevealFrom) == 0)
    map_screen_set_state(g, w, kStFocusArea);
}

// START is tested first, so it wins on the update where the time also runs out.
GAME_BODY(MapScreen_UpdateFocusArea, void, MapWorkP w) {
  area_view(w);
  if (start_pressed(g)) {
    map_screen_set_state(g, w, kStOpenMenu);
  } else if (map_screen_timer_of(w) >= kFocusFrames) {
    // The marking state lasts 121 counts, so it is entered only when at least one of the 16
    // markers belongs to the last mission. The loop stops at the first one found.
    bool marked = false;
    for (s32 k = 0; k < kMapMarkers && !marked; ++k) marked = MapScreen_IsMarkerOfLastMission(g, w, k) != 0;
    map_screen_set_state(g, w, marked ? kStLastMission : kStCheckEvent);
  }
}

GAME_BODY(MapScreen_DrawFocusArea, void, MapWorkP w) {
  const MapStateRecordP r = map_screen_record_of(w);
  MapScreen_DrawFrame(g, r, 0);
  MapScreen_DrawMap(g, r, 1);
  labels(g, w);
  MapScreen_DrawIcons(g, r, -1, 1);
  MapScreen_DrawEventSite(g, w);
  MapScreen_DrawMarkers(g, w);
}

// Only holds the view while the picture is shown; at the limit the event check follows, as it does
// when this state is skipped.
GAME_BODY(MapScreen_UpdateMarkLastMission, void, MapWorkP w) {
  area_view(w);
  if (start_pressed(g)) {
    map_screen_set_state(g, w, kStOpenMenu);
  } else if (map_screen_timer_of(w) >= kLastMissionFrames) {
    map_screen_set_state(g, w, kStCheckEvent);
  }
}

// Also serves the single-update states 5 and 6, so the picture does not change while the screen
// decides whether an event starts.
GAME_BODY(MapScreen_DrawStandardSite, void, MapWorkP w) { standard(g, w, true); }

GAME_BODY(MapScreen_DrawStandard, void, MapWorkP w) { standard(g, w, false); }

// ---- the event ----------------------------------------------------------------------------------

GAME_BODY(MapScreen_UpdateCheckEvent, void, MapWorkP w) {
  // Each update routine sets its own view, even in a state this short; without it the view would
  // stay whatever the state before had chosen.
  area_view(w);
  map_screen_set_state(g, w, w->eventId == kMapNone ? kStOpenMenu : kStStartEvent);
}

// Sets up the first line: the typed message, its file, its voice and its window. The phase and the
// line are reset because the menu can replay the same event after it has already run to its end.
GAME_BODY(MapScreen_UpdateStartEvent, void, ObjectP o, MapWorkP w) {
  area_view(w);
  map_screen_set_state(g, w, kStEvent);
  w->eventPhase = 0;
  w->eventLine = 0;
  // One shared message: MapScreen_UpdateEvent advances it and MapScreen_DrawEventText draws it.
  const TypedMessageP talk = g_MapTalk.ptr();
  talk->state = kTypedNew;
  talk->scale = k_MapScreenShape->talkScale;
  talk->record = MapScreen_GetEventVoice(g, w->eventId, 0);
  talk->mode = kTalkMode;
  talk->x = kTalkX;
  talk->y = kTalkY;
  talk->linger = kTalkLinger;
  // The file name depends only on the event; its lines are picked by the record number, so this is
  // not repeated when the line changes. The size argument keeps the name inside the field.
  libc::snprintf(g, talk.at(&TypedMessage::file), sizeof(TypedMessage::file), Ptr<const char>(k_MapTalkNameFormat.addr),
                 static_cast<s32>(w->eventId));
  // An event without lines plays nothing; its update ends it at once.
  if (talk->record >= 0) w->voiceHandle = play_voice(g, w, talk->record);
  // MapScreen_UpdateMenu closes the old talk window before a replay, so this does not leave two of
  // them open.
  map_screen_open_window(g, o, w.at(&MapWork::talkWindow), kTalkWindow);
}

// A line ends when its typing finishes or when the player confirms; either way the state kTypedNew
// asks for the next line, fetched at the end. START drops the rest of the event.
GAME_BODY(MapScreen_UpdateEvent, void, ObjectP, MapWorkP w) {
  area_view(w);
  const TypedMessageP talk = g_MapTalk.ptr();
  VLM_Timer_DecByDeltaRounded(g, g_FontSvc.addr, talk.addr());
  if (talk->state == kTypedFinished) {
    w->eventLine = static_cast<u8>(w->eventLine + 1);
    talk->state = kTypedNew;
  }
  if (start_pressed(g)) {
    // The voice would otherwise play on over the menu.
    Snd_StopSe(g, g_SoundManager.ptr(), w->voiceHandle);
    map_screen_set_state(g, w, kStOpenMenu);
    return;
  }
  if (confirm_pressed(g)) {
    Snd_StopSe(g, g_SoundManager.ptr(), w->voiceHandle);
    w->eventLine = static_cast<u8>(w->eventLine + 1);
    talk->state = kTypedNew;
  }
  // While a line is still being typed there is nothing more to do; only kTypedNew goes on to load
  // a line.
  if (talk->state != kTypedNew) return;
  const s16 v = w->eventLine < kMapEventLines ? MapScreen_GetEventVoice(g, w->eventId, w->eventLine) : -1;
  if (v < 0) {
    map_screen_set_state(g, w, kStOpenMenu);
    return;
  }
  // Text and voice are switched together from the same number so that they stay matched.
  talk->record = v;
  w->voiceHandle = play_voice(g, w, v);
}

// Plays the scene over the standard picture and works with MapScreen_DrawEventText through
// eventPhase. When the scene has ended and the phase is already 3, the dialogue is done too and
// the menu opens; otherwise phase 2 records that the scene is finished.
GAME_BODY(MapScreen_DrawEvent, void, ObjectP, MapWorkP w) {
  standard(g, w, false);
  if (play_scene(g, w) == 0) return;
  if (w->eventPhase == 3) {
    map_screen_set_state(g, w, kStOpenMenu);
  } else {
    w->eventPhase = 2;
  }
}

GAME_BODY(MapScreen_DrawEventText, void, ObjectP, MapWorkP w) {
  // With no line left, this is the other half of the exchange: phase 2 means the scene has ended,
  // so the menu opens; otherwise phase 3 tells MapScreen_DrawEvent that only the scene is still
  // running.
  const s16 v = MapScreen_GetEventVoice(g, w->eventId, w->eventLine);
  if (v != -1 && w->eventLine < kMapEventLines) {
    Mes_DrawTyped(g, MesColourPairP(g_FontSvc.addr), g_MapTalk.ptr());
  } else if (w->eventPhase == 2) {
    map_screen_set_state(g, w, kStOpenMenu);
  } else {
    w->eventPhase = 3;
  }
}

// ---- the return and the menu --------------------------------------------------------------------

GAME_BODY(MapScreen_UpdateReturn, void, ObjectP, MapWorkP w) {
  area_view(w);
  if (map_screen_timer_of(w) >= kReturnFrames) map_screen_set_state(g, w, kStOpenMenu);
}

GAME_BODY(MapScreen_DrawReturn, void, MapWorkP w) {
  const MapScreenShape shape = *k_MapScreenShape;
  const s32 t = map_screen_timer_of(w);
  // Fades in up to timer 7 and holds from 8 on, well before the state ends at 17. It must be set
  // before the picture is drawn.
  w->stateRecord.fade = t <= kReturnFadeUntil ? static_cast<f32>(t) / shape.d2 : shape.f2;
  standard(g, w, false);
}

// Prepares for the menu in one update: opens its window, picks a first selection, makes sure the
// talk window exists and ends the idle override of the opening.
GAME_BODY(MapScreen_UpdateOpenMenu, void, ObjectP o, MapWorkP w) {
  area_view(w);
  map_screen_open_window(g, o, w.at(&MapWork::menuWindow), kMapScreenMenuWindow);
  map_screen_set_state(g, w, kStMenu);
  // Starts the selection at the first packed route, the lowest-numbered location that has both a
  // mission and a route from the player's.
  const u32 first = map_screen_block_of(w)->routes[0];
  // With no route there is no location to select.
  w->selectedNode = first != 0 ? MapRouteP(first)->target : kMapNone;
  // After an event the talk window is still open; after a skipped opening or a return it never
  // was, so it is opened only when its handle does not resolve.
  if (!map_screen_window_of(g, w->talkWindow)) map_screen_open_window(g, o, w.at(&MapWork::talkWindow), kTalkWindow);
  // Gives back the thresholds saved at creation, so normal idling applies once the player is
  // expected to act.
  os::sceCtrlSetIdleCancelThreshold(g, *g_MapIdleThresholds[0], *g_MapIdleThresholds[1]);
}

GAME_BODY(MapScreen_UpdateMenu, void, ObjectP o, MapWorkP w) {
  area_view(w);
  // An open menu window means no choice yet. Once it has closed, the cursor slot holds the item
  // chosen.
  if (map_screen_window_of(g, w->menuWindow)) return;
  // The target screen must be stored along with the state change, because MapScreen_UpdateLeave
  // sends its request much later and reads it from the work area.
  const auto leave = [&](u8 screen) {
    w->nextScreen = screen;
    map_screen_set_state(g, w, kStLeave);
  };
  switch (Menu_GetCursor(g, g_Config.ptr(), kMenuCursorSlot)) {
    case 0: map_screen_set_state(g, w, kStOpenSelect); break;
    case 1:
      if (w->eventId >= 0) {
        map_screen_set_state(g, w, kStTitleCard);
        // MapScreen_StartEvent opens its own talk window, so the current one has to go before the
        // replay.
        map_screen_close_window(g, o, w->talkWindow);
      }
      // Stands after the event's branch, so when there is both an event and a movie the state ends
      // as kStLeave and the movie is shown.
      if (w->movieIndex >= 0) leave(21);
      break;
    // Screens 26 and 16 are requested without a record; 24 carries the return record and 25 the
    // load record, as map_leave_actions sets out.
    case 2: leave(26); break;
    case 3: leave(24); break;
    case 4: leave(25); break;
    case 5: leave(16); break;
    default: break;
  }
}

GAME_BODY(MapScreen_DrawMenuHelp, void, ObjectP, MapWorkP) {
  const s32 c = Menu_GetCursor(g, g_Config.ptr(), kMenuCursorSlot);
  // kMenuHelp has one entry per item, in the order of the cases in MapScreen_UpdateMenu; a cursor
  // outside 0 to 5 shows no help.
  if (c >= 0 && c < static_cast<s32>(kMenuHelp.size())) help(g, kMenuHelp[static_cast<size_t>(c)]);
}

GAME_BODY(MapScreen_UpdateQuitPrompt, void, MapWorkP w) {
  area_view(w);
  if (confirm_pressed(g)) {
    w->nextScreen = kScreenModeSelect;
    map_screen_set_state(g, w, kStLeave);
  } else if (back_pressed(g)) {
    // Goes to kStOpenMenu and not kStMenu, because the menu window has closed. In kStMenu the
    // missing window would be taken as a choice at once.
    map_screen_set_state(g, w, kStOpenMenu);
  }
}

GAME_BODY(MapScreen_DrawQuitHelp, void, ObjectP, MapWorkP) { help(g, kQuitHelp); }

GAME_BODY(MapScreen_UpdateLeave, void, ObjectP o, MapWorkP w) {
  area_view(w);
  const s32 t = map_screen_timer_of(w);
  // An exact test, so the windows are closed and the music fade is started once and not restarted
  // on each update.
  if (t == 1) {
    MapScreen_CloseMissionWindows(g, o, w);
    map_screen_close_window(g, o, w->talkWindow);
    Bgm_Stop(g, kLeaveMusicFade);
  }
  // The picture is dark from timer 10; the wait to 31 leaves the music time to fade. From 31 on
  // the request is sent on each update for as long as this state lasts.
  if (t < kLeaveRequestAt) return;
  GuestFrame frame(g);
  const NavRequestP req = frame.alloc<NavRequest>();
  // The record comes from temporary guest memory, so it is cleared before the few fields used here
  // are set.
  Nav_ClearRequest(g, req);
  req->presence = kLeaveByte0;
  req->arg_b = kLeaveByte4;
  req->arg_d = kLeaveByte6;
  const s32 next = w->nextScreen;
  if (next < kMapLeaveFirst || next >= kMapLeaveFirst + kMapLeaveScreens) return;
  switch (*g_MapLeaveActions[next - kMapLeaveFirst]) {
    case kMapLeaveMovie:
      // 10 | 4 = 14: the extra bit goes with the movie index written to the field below.
      req->presence = static_cast<u8>(req->presence | kMovieFlag);
      req->arg_c = w->movieIndex;
      Nav_Request(g, g_Nav.addr, kScreenMovie, req);
      break;
    case kMapLeaveWithRecord: Nav_Request(g, g_Nav.addr, static_cast<s8>(next), req); break;
    case kMapLeaveLoad:
      // The load screen gets its own value in place of the return record's 10, set by assignment
      // and not by adding bits, along with two screen numbers of its own.
      req->presence = kLoadByte0;
      req->arg_b = kLoadAfter;
      req->_7 = kLoadCancel;
      Nav_Request(g, g_Nav.addr, 25, req);
      break;
    case kMapLeavePlain: Nav_Request(g, g_Nav.addr, static_cast<s8>(next), NavRequestP{}); break;
    default: break;
  }
}

GAME_BODY(MapScreen_DrawLeave, void, MapWorkP w) {
  // Set before the picture is drawn, since the drawing takes the fade from the state record.
  w->stateRecord.fade = fade_out(map_screen_timer_of(w), k_MapScreenShape->d3);
  standard(g, w, false);
}

// ---- the selection ------------------------------------------------------------------------------

GAME_BODY(MapScreen_UpdateOpenSelect, void, ObjectP o, MapWorkP w) {
  area_view(w);
  // The three handles stay in the work area so that MapScreen_CloseMissionWindows can close the
  // windows on back, leave and launch.
  map_screen_open_window(g, o, w.at(&MapWork::titleWindow), kMapScreenTitleWindow);
  map_screen_open_window(g, o, w.at(&MapWork::textWindow), kMapScreenTextWindow);
  map_screen_open_window(g, o, w.at(&MapWork::infoWindow), kInfoWindow);
  map_screen_set_state(g, w, kStSelect);
}

// Handles one action per update, in the order next, previous, confirm, back. Confirm either starts
// the zoom to the mission or, where the location has none, moves the player there and looks for a
// linked location.
GAME_BODY(MapScreen_SelectMission, void, ObjectP o, MapWorkP w) {
  area_view(w);
  const u32 keys = map_screen_pressed(g);
  // When the step finds no other route the selection stays and the state is not entered again, so
  // nothing restarts and the cursor trail is left alone.
  const auto step = [&](s32 by) {
    const s8 n = MapScreen_StepRoute(g, map_screen_block_of(w), w->selectedNode, by);
    if (n == w->selectedNode) return;
    w->selectedNode = n;
    // Entering the same state again makes kStSelect the previous state, which MapScreen_DrawSelect
    // uses to tell a changed selection from a fresh entry.
    map_screen_set_state(g, w, kStSelect);
    Menu_CursorTrailSync(g);
  };
  if ((keys & (PAD_UP | PAD_RIGHT)) != 0) {
    step(1);
  } else if ((keys & (PAD_DOWN | PAD_LEFT)) != 0) {
    step(-1);
  } else if (w->selectedNode != kMapNone && confirm_pressed(g)) {
    const s8 m = mission_at(w, w->selectedNode);
    // Without a mission there is nothing to launch, so the location becomes the player's area and
    // the next selection is searched from it. The search starts with current -1 and step 0, since
    // no link has been chosen yet.
    if (m == kMapNone) {
      w->area = w->selectedNode;
      const MapNodeBlockP block = map_screen_block_of(w);
      w->selectedNode = MapScreen_FindLinkedNode(g, ProgressP(w->progress), block.at(&MapNodeBlock::missionAt), w->area,
                                                 -1, w->stateRecord.chapter, 0);
      map_screen_set_state(g, w, kStSelect);
    } else {
      map_screen_set_state(g, w, kStZoom);
      // Stores the mission in g_Config already at the confirm, before the launch prompt; backing
      // out and confirming another location simply overwrites it.
      Config_SetMissionId(g, g_Config.ptr(), static_cast<u8>(static_cast<s8>(Campaign_GetMissionId(g, m))));
    }
  } else if (back_pressed(g)) {
    MapScreen_CloseMissionWindows(g, o, w);
    map_screen_set_state(g, w, kStOpenMenu);
  }
  // Stands last so that the record has the area and the selection as this update left them.
  copy_shown(w);
}

GAME_BODY(MapScreen_DrawSelect, void, MapWorkP w) {
  // Passes 1 for the routes on entry from another state and 0 when only the selection changed, so
  // the routes do not grow again at every step.
  map_screen_selection(g, w, w->stateRecord.prevState == kStSelect ? 0 : 1, 1, w->selectedNode);
  map_screen_cursor(g);
}

GAME_BODY(MapScreen_DrawSelectHelp, void, ObjectP o, MapWorkP w) {
  // Called on every overlay draw, so the windows follow the selection without the input code
  // having to refresh them.
  MapScreen_OpenMissionWindow(g, o, w);
  help(g, kSelectHelp);
}

// The two tests are independent: if both buttons are pressed in one update, back is handled second
// and decides the state.
GAME_BODY(MapScreen_UpdateSelectConfirm, void, MapWorkP w) {
  area_view(w);
  if (confirm_pressed(g)) map_screen_set_state(g, w, kStZoom);
  if (back_pressed(g)) map_screen_set_state(g, w, kStSelect);
}

GAME_BODY(MapScreen_DrawSelectConfirm, void, MapWorkP w) {
  map_screen_selection(g, w, 0, 0, w->selectedNode);
  map_screen_cursor(g);
}

GAME_BODY(MapScreen_DrawSelectConfirmHelp, void, ObjectP o, MapWorkP w) {
  MapScreen_OpenMissionWindow(g, o, w);
  help(g, kSelectConfirmHelp);
}

// Takes no input, so the zoom cannot be interrupted; MapScreen_DrawZoom ends it.
GAME_BODY(MapScreen_UpdateZoom, void, MapWorkP w) {
  area_view(w);
  copy_shown(w);
}

GAME_BODY(MapScreen_DrawZoom, void, ObjectP o, MapWorkP w) {
  map_screen_selection(g, w, 0, 0, -1);
  map_screen_cursor(g);
  const s32 node = w->selectedNode;
  // Without a valid selection there is no place to centre the reveal on, and the table must not be
  // indexed.
  if (!map_location_valid(node)) return;
  const MapStateRecordP r = map_screen_record_of(w);
  const MapPlace at = g_MapLocations[node]->place;
  GuestFrame frame(g);
  const MapRectP rect = frame.alloc<MapRect>();
  // Map to screen: scale by the zoom, cut off, add the view offset, then step back half the width
  // so that the location is in the middle. A location at x = 200 with zoom 1.25 and offset -40
  // gives 250 - 40 - 160 = 50.
  rect->x = static_cast<s16>(alx_trunc_w_s(static_cast<f32>(at.x) * r->viewZoom) + r->viewX - kZoomHalfW);
  rect->y = static_cast<s16>(alx_trunc_w_s(static_cast<f32>(at.y) * r->viewZoom) + r->viewY - kZoomHalfH);
  rect->w = kZoomW;
  rect->h = kZoomH;
  // Nonzero means the reveal is still running. The rest is done once, in the frame where it
  // finishes.
  if (MapScreen_DrawReveal(g, rect, map_screen_timer_of(w)) != 0) return;
  map_screen_set_state(g, w, kStLaunchPrompt);
  // A launch window that is still open is kept; opening another would overwrite the handle and
  // lose track of the first.
  if (map_screen_window_of(g, w->launchWindow)) return;
  const ObjectP launch = Menu_OpenChild(g, o, kLaunchWindow, -1, -1, 0, 0, 0);
  if (launch) Menu_SetWindowFloat(g, launch, k_MapScreenShape->launchFloat);
  // Stored as 0 when the window did not open, as map_screen_open_window does; that helper is not
  // used here because the window itself is needed for its float setting.
  w->launchWindow = launch ? Obj_ToHandle(g, g_ObjectTable.ptr(), launch) : 0;
}

GAME_BODY(MapScreen_DrawZoomInfo, void, ObjectP o, MapWorkP w) { MapScreen_OpenMissionWindow(g, o, w); }

// ---- the launch ----------------------------------------------------------------------------------

GAME_BODY(MapScreen_UpdateLaunchPrompt, void, ObjectP o, MapWorkP w) {
  // Switches from the area view to the close-up, now that the reveal has covered the change.
  close_up(w);
  if (confirm_pressed(g)) {
    map_screen_set_state(g, w, kStLaunch);
    const ObjectP launch = map_screen_window_of(g, w->launchWindow);
    // The window is not closed on confirm but only given other flags; it stays until
    // MapScreen_UpdateLaunch closes the windows.
    if (launch) Menu_SetWindowFlags(g, launch, kLaunchWindowFlags);
  }
  if (back_pressed(g)) {
    // Closing it here lets the next zoom open a fresh launch window. The mission windows stay,
    // because the selection goes on using them.
    map_screen_close_window(g, o, w->launchWindow);
    map_screen_set_state(g, w, kStSelect);
  }
  copy_shown(w);
}

GAME_BODY(MapScreen_DrawLaunchPrompt, void, MapWorkP w) { launch_picture(g, w, 1, true); }

GAME_BODY(MapScreen_DrawLaunchHelp, void, ObjectP o, MapWorkP w) {
  MapScreen_OpenMissionWindow(g, o, w);
  const s32 node = w->selectedNode;
  s32 message = kLaunchHelpNear;
  // Location 5 gives 5338 whatever its mission. Location 2 gives 5338 with mission 4 and 5287 with
  // mission 3. With no selection the mission is -1 and the result is 5287.
  if (node > 3) {
    message = kLaunchHelpFar;
  } else {
    const s8 m = mission_at(w, node);
    if (m == 1 || m == 4 || m == 8 || m == 9) message = kLaunchHelpFar;
  }
  help(g, message);
}

GAME_BODY(MapScreen_UpdateLaunch, void, ObjectP o, MapWorkP w) {
  close_up(w);
  const s32 t = map_screen_timer_of(w);
  // Tested for equality so that the fade is started once.
  if (t == kLaunchMusicAt) Bgm_Stop(g, kLeaveMusicFade);
  // The windows are closed on the same update that enters the fade, so they are not left standing
  // over the darkening picture.
  if (t > kLaunchFadeFrom) {
    map_screen_set_state(g, w, kStLaunchFade);
    MapScreen_CloseMissionWindows(g, o, w);
    map_screen_close_window(g, o, w->talkWindow);
  }
  copy_shown(w);
}

GAME_BODY(MapScreen_DrawLaunch, void, MapWorkP w) { launch_picture(g, w, 0, true); }

GAME_BODY(MapScreen_DrawLaunchInfo, void, ObjectP o, MapWorkP w) { MapScreen_OpenMissionWindow(g, o, w); }

GAME_BODY(MapScreen_UpdateLaunchFade, void, MapWorkP w) {
  close_up(w);
  // Sent on each update from timer 31 on while this state lasts, long after the picture has turned
  // dark at 10.
  if (map_screen_timer_of(w) >= kLaunchRequestAt) Nav_Request(g, g_Nav.addr, 10, NavRequestP{});
  copy_shown(w);
  // Runs on every update of the fade and not only once, so it has to give the same bits when it is
  // repeated.
  MapScreen_UpdateProgressBits(g, w);
}

GAME_BODY(MapScreen_DrawLaunchFade, void, MapWorkP w) {
  // Written before launch_picture so that the frame drawn now already has this fade; the cursor is
  // left out because no more input is taken.
  w->stateRecord.fade = fade_out(map_screen_timer_of(w), k_MapScreenShape->d4);
  launch_picture(g, w, 0, false);
}
