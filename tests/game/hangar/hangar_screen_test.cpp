// The hangar screen on the front end's screen machine: creation in each mode, the list frozen
// until the session is idle, the model loader's rest after scrolling, the selection steps
// forward and back, mission 12, picture mode, the views it publishes, the help texts, the
// destruction and the badge through the software GE.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/music/music.h"
#include "game/frontend/menu_cursor.h"
#include "game/frontend/records/records.h"
#include "game/gfx/view/view.h"
#include "game/hangar/aircraft_panel.h"
#include "game/hangar/hangar.h"
#include "game/hangar/hangar_screen.h"
#include "game/hangar/roster.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/list/list_window.h"
#include "game/menu/message/message_window.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "game/sound/manager/stream_control.h"
#include "game/weapons/weapons.h"
#include "tests/game/frontend/front_ge_fixture.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

// Runs the real Hangar_Handler as a live object on the front end's screen machine and watches what
// it asks of the rest of the game. SetUp builds the parameter rows in guest memory, registers the
// handler for two screen classes and gives the helper classes a handler that does nothing. A test
// picks the aircraft, unlock bits and screen, calls open, then moves the screen on with cursor,
// choose and update. Results are read from the work block, the configuration bytes and the
// recorded loads, windows and screen requests. A separate fixture draws the badge and reads back
// pixels.
constexpr u32 kScreenPl = 0x09500000, kScreenTp = 0x09580000;  // the two parameter tables (+4: the rows)
constexpr u32 kScreenModelFile = 0x09590000;
constexpr u32 kScreenOwnerRecord = 0x09598000;
constexpr s32 kScreenAircraftList = 199, kScreenWeaponList = 44, kScreenPrompt = 54;

class HangarScreen : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    // Both screens share one handler. The mode it takes up depends on the screen number that the
    // faked Nav_GetScreen reports, which the records test changes before opening.
    for (s32 id : {kScreenHangar, kScreenRecordsA}) {
      g_ObjClassTable[id]->list = 1;
      g_ObjClassTable[id]->handler = ObjHandler(GAME_FN_TYPE(Hangar_Handler)::addr);
    }
    // Objects of the helper classes exist and have handles, but ignore their messages, so the
    // tests see the screen's own behaviour without that of its models.
    const u32 idle = m.function<void(u32, u8, u32)>("idle", [](Game, u32, u8, u32) {});
    for (s32 id : {kHangarClassA, kHangarClassB, kHangarModelClass}) {
      g_ObjClassTable[id]->list = 2;
      g_ObjClassTable[id]->handler = ObjHandler(idle);
    }
    // Aircraft r stands at roster position r with two loadout slots; the clamp rows end it.
    for (s32 r = 0; r < kPlParamRows; ++r) {
      const u32 row = kScreenPl + 4 + 392 * static_cast<u32>(r);
      // The roster order is stored one-based: aircraft 5 holds 6 and stands at position 5. That
      // leaves 0 to mean no position, a case one test sets up, and rows from 40 on hold -1.
      m.poke<s8>(row + 368, r < 40 ? static_cast<s8>(r + 1) : -1);
      // Slots 0 and 1 carry weapon rows 10 and 11; the other four are empty at 0xFF.
      for (u32 s = 0; s < 6; ++s) m.poke<u8>(row + 320 + 8 * s, s < 2 ? static_cast<u8>(10 + s) : 0xFF);
      m.poke<u8>(row + 377, 20);
      m.poke<u8>(row + 378, 20);
    }
    // Names are matched by their guest address, not their text, so the two tables are found only
    // through the game's own name constants. Other names get one fixed value.
    m.fake(Res_GetByName, [](Game, Ptr<const char> n) {
      if (n.addr() == k_TpParamName.addr()) return kScreenTp;
      if (n.addr() == k_PlParamName.addr()) return kScreenPl;
      return 0x30050u;
    });
    m.fake(Nav_GetScreen, [this](Game, u32) { return screen; });
    m.fake(Menu_GetResult, [this](Game, ObjectP o) -> s8 { return results.count(o.addr()) ? results[o.addr()] : 0; });
    // The flags come from the fixture's window records, so a flag that a test sets on a window is
    // what the screen reads back.
    m.fake(Menu_GetWindowFlags, [this](Game, ObjectP o) { return window(o.addr()).flags; });
    m.fake(Menu_CursorDraw);
    m.fake(Mes_SetStateWord8);
    m.fake(Mes_SetStateWord20);
    m.fake(Gfx_SetMainLight);
    m.fake(Hangar_ShowMastery);
    panels = &m.fake(Hangar_FillAircraftPanel);
    weapons = &m.fake(Hangar_FillWeaponWindows);
    m.fake(Hangar_ShowLoadoutRatings);
    m.fake(Hangar_ShowSlotRounds);
    m.fake(Records_OnAircraftChanged);
    m.fake(Records_ClosePanels);
    m.fake(Records_AircraftRowValue);
    m.fake(Mission_GetAirRating, [this](Game) { return rating; });
    m.fake(Mission_GetGroundRating, [this](Game) { return rating; });
    m.fake(CDI_LoaderBusy, [this](Game, u32) { return busy; });
    m.fake(CDI_RequestLoad,
           [this](Game, CdiRegistryP, Ptr<const char> name, s32) { loads.push_back(m.peek_str(name.addr())); });
    m.fake(CDI_RestoreLevel);
    m.fake(CDI_SaveLevel);
    fades = &m.fake(Fade_Start);
    m.fake(Fade_IsRunning);
    m.fake(Snd_AtracGetState);
    m.fake(Campaign_GetNextMission, [](Game, s32, s32) { return -1; });
    m.fake(Campaign_EnterSpecialMission, [](Game, s32, s32) { return -1; });
    // Waiting for a blank clears busy, which lets a loop that waits for the loader end, and waits
    // counts how often it had to.
    m.fake(VLM_WaitVBlankIfNotInVBlank, [this](Game) {
      ++waits;
      busy = 0;
    });
    // Bits 0x3 are set on forty aircraft, but no slot or colour bit. Tests add those for the
    // aircraft they use.
    for (s32 a = 0; a < 40; ++a) unlock(a, 0x3);
    aircraft(5);
    // Sub-state 0 means the session is idle. With another value the list would stay frozen after
    // creation.
    g_Nav->sub_state = 0;
  }

  void aircraft(u8 a) { m.poke<u8>(g_Config.addr + 330, a); }
  // The sign extension lets the stored byte 0xFF read as -1, which picture mode leaves behind when
  // it ends.
  s32 aircraft() const { return static_cast<s8>(m.peek<u8>(g_Config.addr + 330)); }
  u16 unlocks(s32 a) const { return m.peek<u16>(g_Config.addr + 850 + 2 * static_cast<u32>(a)); }
  void unlock(s32 a, u16 bits) { m.poke<u16>(g_Config.addr + 850 + 2 * static_cast<u32>(a), bits); }
  u8 slot() const { return m.peek<u8>(g_Config.addr + 333); }
  // Writes a cursor byte of the configuration block as a list window would. Index 11 is the
  // aircraft list's cursor and 21 that of the special weapons.
  void cursor(s32 index, u8 v) { m.poke<u8>(g_Config.addr + static_cast<u32>(index), v); }
  HangarWorkP work() const { return object_work<HangarWork>(screen_object); }

  void open(u32 user_word = 0) {
    screen_object = spawn(screen, user_word);
    update();
  }
  // The list window confirmed (it closes), or cancelled (flagged, then closed).
  // Then the frames the screen takes to close the page and build the next.
  void choose(bool cancel = false) {
    // The window is looked up once, before the frames in which the screen closes it and puts
    // another handle in windows[0].
    const ObjectP list = current_list();
    ASSERT_TRUE(list);
    if (cancel) {
      // The cancel flag has to be seen while the window still exists. Closing the window without a
      // frame in between would read as a confirmation.
      window(list.addr()).flags |= 0x40000;
      update();  // the screen sees the cancel while the list lives
    }
    close_window(list.addr());
    update(3);
  }
  // Keeps just the aircraft regions, so a test can compare them without the weapon loads that
  // follow.
  std::vector<std::string> region_loads() const {
    std::vector<std::string> out;
    for (const std::string& l : loads)
      if (l.rfind("hangar_pl", 0) == 0) out.push_back(l);
    return out;
  }
  // Resolves the handle afresh on every call. Once the window is gone this gives null, and list_id
  // then reports -1.
  ObjectP current_list() { return Obj_FromHandle(m.game(), g_ObjectTable.ptr(), work()->windows[0]); }
  s32 list_id() {
    const ObjectP l = current_list();
    return l ? windows.at(l.addr()).id : -1;
  }

  s8 screen = kScreenHangar;
  ObjectP screen_object;
  std::map<u32, s8> results;
  s32 rating = 255;
  u32 busy = 0;
  s32 waits = 0;
  std::vector<std::string> loads;
  FakeCalls<PlRowP, Ptr<u32>, u8, u8>* panels = nullptr;
  FakeCalls<PlRowP, Ptr<u32>, s8>* weapons = nullptr;
  FakeCalls<FadeP, u8, f32>* fades = nullptr;
};

TEST_F(HangarScreen, CreationFreezesTheListUntilTheSessionIsIdle) {
  // With both 0xC00 bits set the unlock word does not decide on one slot, so the slot byte of 1
  // written below survives. 0x2000 selects colour 2.
  unlock(5, 0x3 | 0xC00 | 0x2000);  // both slot bits: the slot stays; colour 2
  m.poke<u8>(g_Config.addr + 333, 1);
  // A non-zero sub-state stands for a session that is still changing screens, which holds the list
  // frozen through the next updates.
  g_Nav->sub_state = 3;
  open();
  EXPECT_EQ(work()->mode, kHangarModeHangar);
  EXPECT_EQ(work()->rosterPos, 5);
  EXPECT_EQ(*g_HangarRosterPos, 5);
  EXPECT_EQ(slot(), 1) << "both slot bits leave the slot";
  EXPECT_EQ(work()->colour, 2);
  EXPECT_EQ(overlay_modes.front(), 3);
  EXPECT_EQ(music.front(), "table 1");
  // The loader works with 0x4000-byte sizes while the hangar is open. Destruction puts both back
  // to 0x10000, and the handler waits for a running load before that.
  EXPECT_EQ(g_CDI_Registry->chunk_size, 0x4000u);
  EXPECT_EQ(g_CDI_Registry->inflate_window, 0x4000u);
  const ObjectP list = open_window(kScreenAircraftList);
  ASSERT_TRUE(list);
  EXPECT_EQ(window(list.addr()).flags & 0x7000000, 0x7000000u);
  update(3);
  EXPECT_EQ(window(list.addr()).flags & 0x7000000, 0x7000000u) << "frozen while the session changes screens";
  g_Nav->sub_state = 0;
  update();
  EXPECT_EQ(window(list.addr()).flags & 0x7000000, 0u);
  EXPECT_EQ(work()->listLive, 1);
  // MSG_DESTROY waits for the loader and restores the sizes.
  busy = 1;
  Hangar_Handler(g(), screen_object, MSG_DESTROY, 0);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(g_CDI_Registry->chunk_size, 0x10000u);
  EXPECT_EQ(g_CDI_Registry->inflate_window, 0x10000u);
}

TEST_F(HangarScreen, ScrollingLoadsOnlyWhereTheCursorRests) {
  open();
  // Twenty-four frames cover the delay, the region, the weapon and the spawn.
  update(24);
  ASSERT_EQ(region_loads(), (std::vector<std::string>{"hangar_pl05"}));
  EXPECT_EQ(loads.back(), "hangar_wp10") << "the first slot's weapon; slot 1 is not owned";
  ASSERT_TRUE(Obj_FromHandle(g(), g_ObjectTable.ptr(), work()->model)) << "the model spawned";
  loads.clear();
  // Five frames per position are fewer than the delay, and each move starts it again, so positions
  // 6 and 7 are passed without a load.
  for (u8 p : {6, 7, 8}) {
    cursor(11, p);
    update(5);
  }
  EXPECT_TRUE(loads.empty()) << "no load while the cursor moves";
  // The selected aircraft follows the cursor at once; just the model load waits for it to rest.
  EXPECT_EQ(aircraft(), 8);
  update(15);
  EXPECT_EQ(region_loads(), (std::vector<std::string>{"hangar_pl08"}));
}

// A current aircraft whose row has no roster position (order 0) cannot be the list's cursor: the
// screen settles on roster position 0 and its aircraft, whose model loads once the delay has run,
// instead of selecting the aircraft again every frame.
TEST_F(HangarScreen, AnAircraftWithoutARosterPositionSettlesOnTheFirstPosition) {
  m.poke<s8>(kScreenPl + 4 + 392 * 5 + 368, 0);
  open();
  EXPECT_EQ(work()->rosterPos, 0);
  EXPECT_EQ(*g_HangarRosterPos, 0);
  EXPECT_EQ(aircraft(), 0);
  update(24);
  EXPECT_EQ(work()->rosterPos, 0);
  // No load for aircraft 5 appears, which shows that the screen settled before the delay ran out.
  EXPECT_EQ(region_loads(), (std::vector<std::string>{"hangar_pl00"}));
}

TEST_F(HangarScreen, TheStepsForwardAndBack) {
  open();
  choose();  // aircraft → special weapons
  EXPECT_EQ(work()->step, 1);
  EXPECT_EQ(list_id(), kScreenWeaponList);
  choose();  // → the prompt
  EXPECT_EQ(work()->step, 2);
  EXPECT_EQ(list_id(), kScreenPrompt);
  choose(true);  // back to the weapons
  EXPECT_EQ(work()->step, 1);
  choose(true);  // back to the aircraft
  EXPECT_EQ(work()->step, 0);
  EXPECT_EQ(list_id(), kScreenAircraftList);
  // Going back to the aircraft list refills the panel with 29 as its last argument.
  EXPECT_EQ(std::get<3>((*panels)[panels->count() - 1]), 29);
  choose();
  choose();
  choose();  // the prompt confirmed: launch
  // Confirming the prompt sets leaveTo to 2, starts one fade and ends in a request for screen 12.
  // Backing out of the aircraft list sets 1 and asks for screen 10 instead.
  EXPECT_EQ(work()->leaveTo, 2);
  EXPECT_EQ(music.back(), "resume 0");
  ASSERT_EQ(fades->count(), 1u);
  ASSERT_FALSE(requests.empty()) << "the leave runs once nothing is busy";
  EXPECT_EQ(requests.back().screen, 12);
}

TEST_F(HangarScreen, BackFromTheAircraftListLeavesForTheBriefing) {
  open();
  choose(true);
  EXPECT_EQ(work()->leaveTo, 1);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().screen, 10);
  EXPECT_EQ(requests.back().args, (std::array<u8, 8>{8, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(HangarScreen, MissionTwelveSkipsTheSlotsAndCloseEndsTheSteps) {
  m.poke<u8>(g_Config.addr + 328, 12);
  open();
  choose();
  EXPECT_EQ(work()->step, 2) << "the special-weapon page is skipped";
  EXPECT_EQ(slot(), 5);
  // In other missions this cursor move would select slot 1, as the views test shows. Here slot 5
  // has to stay.
  cursor(21, 1);
  update();
  EXPECT_EQ(slot(), 5) << "never overwritten";
  // MSG_CLOSE: step 5 once the windows are gone, and nothing after it.
  Hangar_Handler(g(), screen_object, MSG_CLOSE, 0);
  update(3);
  EXPECT_EQ(work()->step, 5);
  EXPECT_EQ(list_id(), -1);
  EXPECT_TRUE(requests.empty());
}

TEST_F(HangarScreen, PictureModeCyclesColoursAndBacksOutToItsOwner) {
  std::vector<s32> kinds;
  const u32 owner_fn = m.function<void(u32, u8, u32)>("owner", [&](Game, u32, u8 msg, u32 arg) {
    if (msg == MSG_CHILD_RESULT) kinds.push_back(ChildResultP(arg)->kind);
  });
  const ObjectP owner = Obj_Create(g(), mgr, 1, 0, ObjHandler(owner_fn), ObjectP{}, 0);
  m.poke<u8>(kScreenOwnerRecord, 2);
  unlock(5, 0x3 | 0x10 | 0x40);  // colours 1 and 3 owned
  // Spawned directly because picture mode needs an owner object and a record. The record's first
  // byte, 2, ends up as the screen's resource level.
  screen_object = Obj_SpawnClass(g(), kScreenHangar, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, owner, kScreenOwnerRecord);
  update();
  EXPECT_EQ(work()->mode, kHangarModePicture);
  EXPECT_EQ(work()->resLevel, 2);
  EXPECT_TRUE(overlay_modes.empty()) << "no presentation objects in picture mode";
  // The owned colours come round as 1, 3 and 0, stored as 0x1000, 0x4000 and no bit.
  for (u16 expected : {0x1000, 0x4000, 0}) {
    // The input script is indexed by frame number, so the press lands in the very next update and
    // counts as a new one in each round.
    script[updates + 1].pressed = 0x1;
    update();
    EXPECT_EQ(unlocks(5) & 0x7000, expected);
  }
  EXPECT_EQ(*g_HangarCamPath, 1);
  EXPECT_EQ(*g_HangarCamZoom, kHangarPictureDistance);
  const ObjectP list = current_list();
  window(list.addr()).flags |= 0x40000;
  update();
  close_window(list.addr());
  // Waits up to four frames for the owner's message and stops at the first, so a repeated result
  // in the same frame would still show up in the comparison.
  for (s32 i = 0; i < 4 && kinds.empty(); ++i) update();
  EXPECT_EQ(kinds, (std::vector<s32>{3}));
  EXPECT_EQ(aircraft(), -1);
  EXPECT_EQ(screen_object->state, OBJ_DYING) << "the screen ends itself";
}

TEST_F(HangarScreen, ViewsPublishedPerStep) {
  unlock(37, 0x3 | 0x10 | 0x1000);  // colour 1 selected
  aircraft(37);
  open();
  // A model object with its file: extent 7.5 - 1.5, plus the aircraft-37 correction.
  const ObjectP model = Obj_SpawnClass(g(), kHangarModelClass, 3, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  // The zoom is found through the object's model slot, that slot's graphics record and the model
  // file it names. The floats at +24 and +28 give 7.5 - 1.5 = 6, to which aircraft 37 adds its
  // correction.
  model->model_slot = 4;
  gfx_model_record(g_Gfx.ptr(), 4)->file = kScreenModelFile;
  m.poke<f32>(kScreenModelFile + 24, 1.5f);
  m.poke<f32>(kScreenModelFile + 28, 7.5f);
  work()->model = Obj_ToHandle(g(), g_ObjectTable.ptr(), model);
  update();
  EXPECT_EQ(*g_HangarCamZoom, 6.0f + kHangarAircraft37Extent);
  EXPECT_EQ(*g_HangarCamPath, 4) << "colour 1 on the aircraft list";
  choose();
  EXPECT_EQ(*g_HangarCamPath, 2);
  // The focus eases towards the slot's target.
  cursor(21, 1);
  // The first update takes in the new slot and its target; the position is read after it, so the
  // second update measures exactly one easing step towards that target.
  update();
  const f32 target = kHangarFocusTargetX - kHangarFocusTargetStep;
  const f32 before = g_HangarCamOffset->x;
  update();
  EXPECT_NEAR(g_HangarCamOffset->x, before + (target - before) * kHangarFocusEasing, 1e-5f);
  EXPECT_EQ(unlocks(37) & 0xC00, 0x400) << "the slot is stored";
}

TEST_F(HangarScreen, HelpTextsAndTheSuitabilityMessage) {
  open();
  help.clear();
  Hangar_Handler(g(), screen_object, kHangarMsgDraw, 0);
  ASSERT_EQ(help.size(), 1u);
  // The text number is 4954 plus the aircraft, so aircraft 5 gives 4959.
  EXPECT_EQ(help[0], std::make_pair(std::string("hangar_desc"), 4954 + 5));
  // At the prompt: ratings 255 against loadout values below them.
  const struct {
    s32 rating;
    s32 message;
  } cases[] = {{255, 5355}, {0, 5125}};
  // The step is set by hand, as the draw message picks its text from the work block without the
  // prompt window being open.
  work()->step = 2;
  for (const auto& c : cases) {
    // The air and the ground rating are both faked from this one field, so a case moves them
    // together.
    rating = c.rating;
    help.clear();
    Hangar_Handler(g(), screen_object, kHangarMsgDraw, 0);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].second, c.message) << c.rating;
  }
  work()->leaveTo = 1;
  help.clear();
  Hangar_Handler(g(), screen_object, kHangarMsgDraw, 0);
  EXPECT_EQ(help[0], std::make_pair(std::string(), 0));
}

TEST_F(HangarScreen, TheRecordsBrowserLeavesForTheGallery) {
  screen = kScreenRecordsA;
  open();
  EXPECT_EQ(work()->mode, kHangarModeRecords);
  EXPECT_EQ(work()->resLevel, 3);
  EXPECT_TRUE(music.empty());
  update();
  EXPECT_EQ(window(current_list().addr()).flags & 0x2000000, 0x2000000u);
  cursor(11, 9);
  update();
  EXPECT_EQ(std::get<3>((*panels)[panels->count() - 1]), 9);
  choose(true);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().screen, 17);
}

// The badge of a special aircraft through the software GE.
class HangarBadge : public FrontGeTest {};

// 0x7FFF is the untouched background. The samples put the badge's right edge between x 149 and
// 160, and its lower edge between y 36 and 45.
TEST_F(HangarBadge, DrawsTheBadgeRectangle) {
  m.fake(Res_GetById, [](Game, s32 id) { return static_cast<u32>(id); });
  draw([&] { hangar_draw_badge(g()); });
  EXPECT_NE(px(149, 36), 0x7FFF) << "inside the badge";
  EXPECT_EQ(px(160, 36), 0x7FFF) << "beside it";
  EXPECT_EQ(px(149, 45), 0x7FFF) << "below it";
}

}  // namespace
