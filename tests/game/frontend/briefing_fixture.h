// The briefing on the front-end test machine: a placement container, a map, narration and
// subtitle resources planted under their formatted names, recording classes for the map view
// (56) and the markers (61), the idle-cancel thresholds, voices and drawing calls recorded.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/frontend/briefing/briefing.h"
#include "game/frontend/menu_cursor.h"
#include "game/layer/os_imports.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/font/font_service.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/mission/script/script.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "tests/game/frontend/frontend_fixture.h"

// A placement: its code, type, flags byte and position.
struct BriefPlace {
  // Written at byte 34 of a placement record by place(); SetUp plants one placement with code
  // 1011.
  s16 code;
  u8 type = 1;
  u8 side = 1;
  Vec4 pos{};
};

// The fakes capture the fixture and read its members when they are called, so a test sets variant,
// index or resources and plants its placements and steps before start(). It then advances frames
// with update() and compares what the fakes recorded.
class BriefTest : public FrontTest {
 protected:
  static constexpr u32 kContainer = 0x09700000, kEntry = 0x0970F000, kMapRes = 0x09720000, kStepRes = 0x09730000,
                       kTextRes = 0x09738000, kPassives = 0x096F8000, kTitle = 0x0970F100;
  // Has to agree with the 0x40 poked at container + 6 in SetUp: that offset counts 4-byte words,
  // so 0x40 * 4 = 0x100.
  static constexpr u32 kPlacementsAt = kContainer + 0x100;

  void SetUp() override {
    FrontTest::SetUp();
    // Room for 64 markers beside the screen, its windows and the map view.
    ObjMgr_ComputeLayout(g(), mgr, 320, 160, 0x09000008, 16);
    ObjMgr_Init(g(), mgr);
    // Both classes get handlers with empty bodies, so no map view or marker code of their own
    // changes the scales, codes and positions that tests read or set.
    const u32 view_fn = m.function<void(u32, u8, u32)>("map view", [](Game, u32, u8, u32) {});
    const u32 marker_fn = m.function<void(u32, u8, u32)>("marker", [](Game, u32, u8, u32) {});
    for (auto [id, fn] : {std::pair{kBriefMapViewClass, view_fn}, std::pair{kBriefMarkerClass, marker_fn}}) {
      g_ObjClassTable[id]->list = 2;
      g_ObjClassTable[id]->handler = ObjHandler(fn);
    }
    // Hands out two addresses in turn: 0x096F8000, 0x096F8200, then 0x096F8000 again. A third
    // passive object therefore shares memory with the first.
    m.fake(Obj_CreatePassive, [this](Game, ObjectP) { return ObjectP(kPassives + 0x200 * (passives++ % 2)); });
    destroyed = &m.fake(Obj_DestroyPassive);
    // A name that was not planted gives 0, the answer for a missing resource; leaving out the step
    // resource is how a test gets a briefing without narration.
    m.fake(Res_GetByName, [this](Game, Ptr<const char> name) -> u32 {
      const auto it = resources.find(name.host());
      return it != resources.end() ? it->second : 0u;
    });
    m.fake(CDI_FindIndexByData,
           [](Game, CdiRegistryP, u32 data) { return data == kContainer ? CdiEntryP(kEntry) : CdiEntryP{}; });
    m.poke<u32>(kEntry + 16, kContainer);
    m.poke<u32>(kEntry + 20, 0x8000);
    m.fake(Mission_ApplyCampaignState, [this](Game, MissionWorkP w) { w->variant = variant; });
    m.fake(Campaign_FindMission, [this](Game, s32) { return index; });
    m.fake(Config_GetByte329, [](Game, ConfigP c) { return static_cast<s8>(c->difficulty); });
    // 7 and 9 are recognisable values: when the narration ends, the last pair in idle must be
    // these two again.
    m.fake(os::sceCtrlGetIdleCancelThreshold, [this](Game, Ptr<s32> reset, Ptr<s32> back) -> s32 {
      ++idle_reads;
      *reset = 7;
      *back = 9;
      return 0;
    });
    m.fake(os::sceCtrlSetIdleCancelThreshold, [this](Game, s32 reset, s32 back) -> s32 {
      idle.emplace_back(reset, back);
      return 0;
    });
    m.fake(Snd_LoadBank, [this](Game, SndManagerP, Ptr<const char> name, u32) -> u16 {
      bank = name.host();
      return 5;
    });
    // The handle is 1000 plus the entry, so a stop can be traced to its voice: 1004 in stopped
    // means voice 4 was ended.
    m.fake(Snd_PlaySeEx, [this](Game, SndManagerP, SndBank<s32>, SndEntry<s32> entry, s32) -> s32 {
      voices.push_back(static_cast<s32>(entry));
      return 1000 + static_cast<s32>(entry);
    });
    m.fake(Snd_StopSe, [this](Game, SndManagerP, s32 handle) -> s32 {
      stopped.push_back(handle);
      return -1;
    });
    m.fake(VLM_Timer_DecByDeltaRounded);
    typed = &m.fake(Mes_DrawTyped);
    m.fake(Menu_CursorTrailSync);
    m.fake(Menu_OverlaySetVisible);
    m.fake(Menu_CursorDraw);
    boxes = &m.fake(Brief_DrawFrameBox);
    // Keeps the last flag word per window id and row. A clear stores 0 for the whole word,
    // whichever bits it was asked to clear.
    m.fake(Menu_RowSetFlagsById, [this](Game, s32 id, u32 bits, s32 item) { rows[{id, item}] = bits; });
    m.fake(Menu_RowClearFlagsById, [this](Game, s32 id, u32, s32 item) { rows[{id, item}] = 0; });
    m.fake(MMES_String, [](Game, s32) { return kTitle; });
    m.poke_str(kTitle, "Sortie");
    g_Config->mission = 7;
    g_Config->mode_choice = 1;
    g_Config->play_mode = 0;
    g_MissionObjTables->container = kContainer;
    g_MissionObjTables->placements = Ptr<MissionPlacement>(kPlacementsAt);
    m.poke<s16>(kContainer + 6, 0x40);  // section 1 at container + 0x100
    place({{1011}});
    resources["btext07"] = kTextRes;
    // Voice v finds its subtitle record in the s16 at 8 + 2 * v, so voice 4 reads byte 16 and gets
    // record 304.
    for (s32 v = 0; v < 16; ++v) m.poke<s16>(kTextRes + 8 + 2 * static_cast<u32>(v), static_cast<s16>(300 + v));
  }

  // Rewrites the count and the records from the first one on. An empty list sets the count to 0
  // and leaves the older records in memory, out of the count's reach.
  void place(const std::vector<BriefPlace>& places) {
    m.poke<s16>(kContainer + 4, static_cast<s16>(places.size()));
    for (size_t i = 0; i < places.size(); ++i) {
      // Records are 44 bytes apart, which puts the second one at 0x0970012C.
      const Ptr<MissionPlacement> p(kPlacementsAt + 44 * static_cast<u32>(i));
      p.store<s16>(34, places[i].code);
      p->type = places[i].type;
      p->side = places[i].side;
      p->pos_x = places[i].pos.x;
      p->pos_y = places[i].pos.y;
      p->pos_z = places[i].pos.z;
    }
  }

  // Narration steps (with their focus entries after them) for variants' step counts.
  void narrate(const std::vector<BriefStep>& steps, const std::vector<BriefFocus>& focus,
               std::initializer_list<u8> counts) {
    // Planting the name is what gives the mission a narration; its 07 matches the mission number
    // set in SetUp.
    resources["bstep1_07"] = kStepRes;
    const BriefStepHeaderP h(kStepRes);
    h->recordCount = static_cast<s8>(steps.size());
    u32 v = 0;
    // The n-th count belongs to variant n and is not checked against the records, so a test can
    // claim five steps with two planted.
    for (u8 c : counts) h->variantSteps[v++] = c;
    for (size_t i = 0; i < steps.size(); ++i) *BriefStepP(kStepRes + 16 + 16 * static_cast<u32>(i)) = steps[i];
    // The focus entries start right after the last step: with four steps that is 16 + 16 * 4 = 80
    // bytes into the resource.
    const u32 table = kStepRes + 16 + 16 * static_cast<u32>(steps.size());
    for (size_t i = 0; i < focus.size(); ++i) *BriefFocusP(table + 16 * static_cast<u32>(i)) = focus[i];
  }

  // A briefing, created as it is spawned.
  ObjectP start(u32 user_word = 0) { return spawn(kBriefScreenId, user_word); }
  BriefWorkP work(ObjectP o) { return object_work<BriefWork>(o); }
  ObjectP marker(ObjectP o, s32 i) { return ObjectP(Ptr<u32>(work(o)->markerTable)[i]); }
  std::vector<u32> marker_places(ObjectP o) {
    std::vector<u32> at;
    for (s32 i = 0; i < work(o)->markerCount; ++i) at.push_back(marker(o, i)->user_word);
    return at;
  }
  // Scripts the buttons for the next update alone, so it has to be called before that update; with
  // update(2) the first of the two frames sees them.
  void press(u32 bits) { script[updates + 1].pressed = bits; }
  // Frame boxes, typed text and help lines are drawn in this pass, so tests call it before they
  // count those calls.
  void overlay(ObjectP o) { VLM_Obj_SendMessage(g(), mgr, o, kBriefOverlayPass, 0); }
  Ptr<BriefMapViewWork> map_view(ObjectP o) {
    return Ptr<BriefMapViewWork>(ObjectP(work(o)->mapView).at(&GameObject::work).addr());
  }
  // The briefing and everything it made gone, as the session ends a screen.
  void finish(ObjectP o) {
    // Windows are closed while the briefing still exists; then it is marked dying, and the update
    // that follows removes it.
    close_windows();
    o->state = OBJ_DYING;
    update();  // reaped
  }

  s8 variant = 0;
  s32 index = 3;
  u32 passives = 0;
  s32 idle_reads = 0;
  std::vector<std::pair<s32, s32>> idle;
  std::vector<s32> voices, stopped;
  std::string bank;
  std::map<std::string, u32> resources;
  std::map<std::pair<s32, s32>, u32> rows;
  // These three point at the fakes' call records and are null until SetUp has installed the fakes.
  FakeCalls<MesColourPairP, TypedMessageP>* typed = nullptr;
  FakeCalls<s32, s32, s32, s32, u32>* boxes = nullptr;
  FakeCalls<ObjectP>* destroyed = nullptr;
};
