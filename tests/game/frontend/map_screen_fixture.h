// The campaign map and free-mission screens on the front-end test machine: the campaign's
// accessors, the node builder, the voices, the controller's idle thresholds and the drawing
// kit's pictures faked and recorded (the kit runs for real in the GE test), a passive object
// for the screens' blocks, and helpers that press buttons and run draw passes.
#pragma once
#include <map>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/resources/res_registry.h"
#include "game/frontend/map/free_mission.h"
#include "game/frontend/map/map_screen.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/layer/os_imports.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/font/font_service.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/text/text.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "tests/game/frontend/frontend_fixture.h"

// The fakes answer from the plain members at the end of the class (chapter, last, event, missions,
// current_mission, typed_out, revealing) and append what they are given to the vectors there. They
// capture this, so a member changed in the middle of a test counts from the next call on. The
// vectors are not emptied between updates; a test that wants only the later calls clears them
// itself.
class MapScreenTest : public FrontTest {
 protected:
  // An address in the machine's memory, given out for each passive object asked for, so two of
  // them cannot be told apart by address.
  static constexpr u32 kPassive = 0x096F0000;

  void SetUp() override {
    FrontTest::SetUp();
    m.fake(Obj_CreatePassive, [](Game, ObjectP) { return ObjectP(kPassive); });
    passive_freed = &m.fake(Obj_DestroyPassive);
    m.fake(MapScreen_InitKit);
    m.fake(Menu_OverlaySetVisible, [this](Game, u32 on) { overlay_visible.push_back(on); });
    // Keyed by row id and item. Setting stores the bits given, clearing stores 0 whichever bits it
    // names, and a key that is absent was touched by neither call.
    m.fake(Menu_RowSetFlagsById, [this](Game, s32 id, u32 bits, s32 item) { item_hidden[{id, item}] = bits; });
    m.fake(Menu_RowClearFlagsById, [this](Game, s32 id, u32, s32 item) { item_hidden[{id, item}] = 0; });
    m.fake(Menu_CursorTrailSync, [this](Game) { ++trail_syncs; });
    m.fake(Menu_CursorTrailClear);
    m.fake(Menu_CursorDraw, [this](Game, s16 x, s16 y, u32) { cursors.push_back({x, y}); });
    m.fake(Campaign_LastMissionGroup, [this](Game, ProgressP) { return chapter; });
    // Negative missions are caught first because % keeps the sign and would turn -16 into location
    // 0. Mission 18 stands at location 2.
    m.fake(Campaign_GetMissionAttr, [](Game, s32 mission) { return mission < 0 ? -1 : mission % 16; });
    m.fake(Campaign_LastInHistory, [this](Game, ProgressP) { return last; });
    m.fake(Campaign_HistoryCategoryMask, [](Game, ProgressP) { return 0x103u; });
    // Denies each mission, even the one Campaign_LastInHistory reports; a test that needs a flown
    // mission has to fake this again.
    m.fake(Campaign_HistoryContains, [](Game, ProgressP, s32) { return 0; });
    // The inverse of Campaign_FindMission below: mission 3 has id 103, and id 103 finds mission 3.
    // Change both together.
    m.fake(Campaign_GetMissionId, [](Game, s32 mission) { return 100 + mission; });
    m.fake(Campaign_FindMission, [](Game, s32 id) { return id - 100; });
    // Steps of ten leave each mission its own run of labels, and the other base sets nodes apart:
    // mission 3 starts at 1030, node 3 at 2030.
    m.fake(Campaign_GetMissionWord, [](Game, s32 mission) { return 1000 + 10 * mission; });
    m.fake(Campaign_GetMapNodeWord, [](Game, s32 node) { return 2000 + 10 * node; });
    m.fake(Config_SetMissionId, [this](Game, ConfigP, u8 id) { mission_ids.push_back(id); });
    m.fake(Config_GetMissionId, [this](Game, ConfigP) { return current_mission; });
    m.fake(MapScreen_BuildNodes,
           [this](Game, ProgressP, Ptr<s8> at, Ptr<s8> arrows, Ptr<s8> before, Ptr<s8>, Ptr<s8> steady, Ptr<s8> after,
                  s32) -> s8 {
             // Every entry is emptied first, so a location dropped from missions does not keep its
             // mission from an earlier build. The unnamed fourth array is left as it was.
             for (s32 n = 0; n < kMapLocations; ++n) at[n] = arrows[n] = before[n] = steady[n] = after[n] = kMapNone;
             // The keys of missions index the array directly and must lie in 0 to kMapLocations -
             // 1.
             for (auto [location, mission] : missions) at[location] = static_cast<s8>(mission);
             return static_cast<s8>(event);
           });
    // Two different values, so putting the old thresholds back shows in idle as {7, 9} and a
    // swapped pair is noticed.
    m.fake(os::sceCtrlGetIdleCancelThreshold, [](Game, Ptr<s32> reset, Ptr<s32> back) -> s32 {
      *reset = 7;
      *back = 9;
      return 0;
    });
    m.fake(os::sceCtrlSetIdleCancelThreshold, [this](Game, s32 reset, s32 back) -> s32 {
      idle.push_back({reset, back});
      return 0;
    });
    m.fake(Snd_LoadBank, [](Game, SndManagerP, Ptr<const char>, u32) -> u16 { return 5; });
    m.fake(Snd_PlaySeEx, [this](Game, SndManagerP, SndBank<s32> bank, SndEntry<s32> entry, s32) -> s32 {
      // 5 is what the faked Snd_LoadBank returns, so a voice played from another bank fails the
      // test.
      EXPECT_EQ(static_cast<s32>(bank), 5);
      voices.push_back(static_cast<s32>(entry));
      // The handle is derived from the entry, so stopped can be matched with voices: voice 4 is
      // stopped as 1004.
      return 1000 + static_cast<s32>(entry);
    });
    m.fake(Snd_StopSe, [this](Game, SndManagerP, s32 handle) -> s32 {
      stopped.push_back(handle);
      return 0;
    });
    // Stands in for the typing timer. Setting typed_out finishes the message at the next call and
    // the flag then drops, so each message has to be finished separately.
    m.fake(VLM_Timer_DecByDeltaRounded, [this](Game, u32, u32 message) {
      if (typed_out) TypedMessageP(message)->state = kTypedFinished;
      typed_out = false;
    });
    typed = &m.fake(Mes_DrawTyped);
    // The kit's pictures.
    m.fake(MapScreen_DrawFrame);
    m.fake(MapScreen_DrawMap);
    m.fake(MapScreen_DrawIcons);
    m.fake(MapScreen_DrawMapB,
           [this](Game, MapStateRecordP, s32 a, s32 b, u32 colour, u32 flags, s16, s16, s32, s32 age) {
             segments.push_back({a, b, static_cast<s32>(colour), flags, age});
           });
    m.fake(MapScreen_DrawMapC);
    m.fake(MapScreen_DrawSpriteAt);
    m.fake(MapScreen_DrawTitleLabels);
    m.fake(MapScreen_DrawRegionLabels);
    m.fake(MapScreen_DrawRegionLabelsZoomed);
    m.fake(MapScreen_DrawOpeningText);
    m.fake(MapScreen_DrawReveal, [this](Game, MapRectP r, s32) -> s32 {
      // Stores a copy of the rectangle, so later writes to the one passed do not alter the record.
      revealed.push_back(*r);
      return revealing ? 1 : 0;
    });
    m.fake(MapScreen_DrawMissionMarker);
    m.fake(MapScreen_DrawSelectFrame);
    grade_markers = &m.fake(MapScreen_DrawGradeMarker);
    m.fake(MapScreen_DrawLevelGauge);
    m.fake(Gfx_BindTexture);
    m.fake(Gfx_ApplyMaterial);
    m.fake(Text_DrawString);
    m.fake(Text_LoadPalette);
    m.fake(Res_GetByName);
    // Only label 1214 leads to text planted here; the others share one address that this fixture
    // does not fill.
    m.fake(MMES_String, [](Game, s32 label) { return label == 1214 ? kUnitText : 0x09700000u; });
    m.poke_str(kUnitText, "pt");
  }

  // The screen's next update sees these buttons newly pressed.
  void press(u32 bits) { script[updates + 1] = PadWords{0, bits, 0}; }
  // The screen's draw pass.
  void draw(ObjectP o) { VLM_Obj_SendMessage(g(), mgr, o, MSG_FRONT_DRAW, 0); }
  // The type is the caller's choice: map is for the campaign map's object and grid for one whose
  // work is a MapGridWork. state and until read through map, so they suit the campaign map only.
  MapWorkP map(ObjectP o) { return object_work<MapWork>(o); }
  MapGridWorkP grid(ObjectP o) { return object_work<MapGridWork>(o); }
  s32 state(ObjectP o) { return map(o)->stateRecord.mapState; }
  // Updates until the screen's state is `s`, at most n; the updates taken.
  s32 until(ObjectP o, s32 s, s32 n = 200) {
    for (s32 i = 1; i <= n; ++i) {
      // Updates before it looks, so an object already in state s still takes at least one update
      // and the result is never 0.
      update();
      if (state(o) == s) return i;
    }
    // Running out of updates does not fail the test here. at_menu and to_selection drop the
    // result, so a state not reached shows up only in later expectations.
    return -1;
  }
  // A campaign map object at the menu (state 10), entered as a return.
  ObjectP at_menu() {
    const ObjectP o = spawn(kScreenCampaignMap, request({8, 0, 0, 0, 13, 0, 8, 0}));
    update();
    until(o, 10);
    return o;
  }
  // The menu's item 0 taken: the selection with its windows open.
  ObjectP to_selection() {
    const ObjectP o = at_menu();
    choose(o, 0);
    until(o, 14);
    return o;
  }
  u32 request(std::array<u8, 8> bytes) {
    // All requests share one address, so a second one overwrites the bytes of the first.
    m.poke<std::array<u8, 8>>(kRequest, bytes);
    return kRequest;
  }
  // The menu's item chosen: its remembered cursor, the window gone.
  void choose(ObjectP o, s32 item) {
    // The item is written before the window closes, so it is in place for whatever the closing
    // sets off. The menu window must be open, as at_menu aims to leave it.
    g_Config->header[2] = static_cast<u8>(item);
    close_window(Obj_FromHandle(g(), mgr, map(o)->menuWindow).addr());
  }

  struct Segment {
    s32 a, b, colour;
    u32 flags;
    s32 age;
    // Lets a test compare the whole segments vector with a list of expected ones. The colour is
    // kept signed, so 0xFFFFFFFF is expected as -1.
    bool operator==(const Segment&) const = default;
  };
  static constexpr u32 kRequest = 0x096F1000, kUnitText = 0x096F1100;

  s32 chapter = 1, last = 8, event = -1;
  s8 current_mission = 0;
  std::map<s32, s32> missions = {{0, 2}, {1, 3}};  // location -> mission
  std::vector<u32> overlay_visible;
  std::map<std::pair<s32, s32>, u32> item_hidden;
  s32 trail_syncs = 0;
  std::vector<std::pair<s16, s16>> cursors;
  std::vector<u8> mission_ids;
  std::vector<std::pair<s32, s32>> idle;
  std::vector<s32> voices, stopped;
  bool typed_out = false, revealing = true;
  std::vector<MapRect> revealed;
  std::vector<Segment> segments;
  // These three are null until SetUp points them at the call records of their fakes. The template
  // arguments are the faked function's parameter types and must follow its signature.
  FakeCalls<ObjectP>* passive_freed = nullptr;
  FakeCalls<MesColourPairP, TypedMessageP>* typed = nullptr;
  FakeCalls<MapStateRecordP, s32, s32, MapPlaceP>* grade_markers = nullptr;
};
