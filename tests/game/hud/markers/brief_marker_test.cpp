// The briefing map's unit marker: the marker code and its mode filter, the side colours, the
// height over the map's ground (its cell kept inside the grid), the name through the mission's
// bounded tables, the fade and the hiding, the shapes drawn by the unit markers' functions, the
// special units' leader line and label, and the ring of target aircraft.
#include <cstring>

#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/frontend/briefing/briefing.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/hud/markers/markers.h"
#include "game/menu/window/window.h"
#include "tests/game/hud/radar/radar_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kObjC = 0x09750000;  // the placement container
constexpr u32 kNpcC = 0x09752000;  // the unit container
constexpr u32 kContPrm = 0x09754000;
constexpr u32 kAux = 0x09755000;
constexpr u32 kMapHeader = 0x09756000;
constexpr u32 kHeights = 0x09756100;
constexpr u32 kTargetWord = 0x09756200;
constexpr u32 kEntry = 0x09756300;  // the registry entry CDI_FindIndexByData answers

class HudBriefMarker : public HudRadar {
 protected:
  void SetUp() override {
    HudRadar::SetUp();
    g_MissionObjTables->container = kObjC;
    g_MissionObjTables->placements = Ptr<MissionPlacement>(kObjC + 0x100);
    for (s32 t = 1; t <= 9; ++t) {
      g_MissionObjTables->instances[t - 1] = Ptr<UnitTypeInstance>(kObjC + 0x800 + 0x100 * static_cast<u32>(t));
      g_MissionNpcTables->param_rows[t - 1] = kNpcC + 0x800 + 0x100 * static_cast<u32>(t);
    }
    g_MissionNpcTables->container = kNpcC;
    g_MissionNpcTables->classes = Ptr<UnitClassRecord>(kNpcC + 0x100);
    *g_ContPrm = Ptr<ContPrmRow>(kContPrm);
    m.poke_str(kContPrm, "ALPHA");
    m.poke_str(kContPrm + 32, "BRAVO");
    *g_UnitAuxRows = kAux;
    m.poke_str(kAux + 16, "UNKNOWN");
    m.poke_str(kTargetWord, "TARGET");
    // Type 1's instance row 2 names unit row 1, whose model record 0 names CONT.PRM row 1.
    m.poke<u8>(kObjC + 0x900 + 2 * 20, 1);
    m.poke<s16>(kNpcC + 0x900 + 72, 0);
    m.poke<s16>(kNpcC + 0x100, 1);
    m.fake(CDI_FindIndexByData, [](Game, CdiRegistryP, u32 data) {
      const CdiEntryP e(kEntry);
      e->data = data;
      e->size = data == kContPrm ? 64u : 0x2000u;  // CONT.PRM holds two rows
      return data == 0 ? CdiEntryP{} : e;
    });
    m.fake(Obj_GetOwner, [this](Game, ObjectP) { return owner_present ? owner() : ObjectP{}; });
    m.fake(Gfx_BeginObject, [this](Game, GfxStateP, f32) {
      ++begins;
      return 0.0f;
    });
    m.fake(Gfx_EndObject);
    m.fake(UnitMarker_DrawShape, [this](Game, ObjectP o, UnitMarkerP w) { shapes.push_back({o.addr(), w.addr()}); });
    m.fake(Menu_TextWidth, [](Game, u8, Ptr<const char>, f32) { return 50; });
    m.fake(MMES_String, [](Game, s32 label) { return label == 708 ? kTargetWord : 0u; });
    const BriefMapWorkP map = owner().at(&GameObject::work).as<BriefMapWork>();
    map->header = Ptr<BriefMapHeader>(kMapHeader);
    map->heights = Ptr<const u8>(kHeights);
    map->extent = 50;
    map->mode = 0;
    map->fade = 30;
    Ptr<BriefMapHeader>(kMapHeader)->grid_width = 4;
    Ptr<BriefMapHeader>(kMapHeader)->height_scale = 100;
    for (u32 i = 0; i < 16; ++i) m.poke<u8>(kHeights + i, static_cast<u8>(i == 0 ? 255 : i == 12 ? 153 : 10 * i));
  }
  ObjectP owner() const { return unit(10); }
  ObjectP marker() const { return unit(11); }
  Ptr<MissionPlacement> placement(s32 i) const {
    return Ptr<MissionPlacement>(kObjC + 0x100 + 44 * static_cast<u32>(i));
  }
  UnitMarkerP mwork() const { return marker().at(&GameObject::work).as<UnitMarker>(); }
  // Places placement i and creates its marker; by default at the world's middle, which the
  // briefing map has at 0 (the projection's middle).
  void create(s32 i, u8 type, u8 side, s16 code, f32 x = kBriefMapMiddle, f32 y = 0, f32 z = kBriefMapMiddle) {
    const Ptr<MissionPlacement> p = placement(i);
    p->type = type;
    p->instance_row = 2;
    p->side = side;
    p->pos_x = x;
    p->pos_y = y;
    p->pos_z = z;
    p->rot_y = 0.5f;
    m.poke<s16>(p.addr() + 34, code);
    marker()->user_word = static_cast<u32>(i);
    marker()->frame_flags = 0;
    Brief_UnitMarkerHandler(g(), marker(), MSG_CREATE, 0);
  }
  // An update with the view looking at the marker, then the draw; what was drawn.
  std::vector<Drawn> update_and_draw() {
    g_ViewState->target = marker()->pos;
    Brief_UnitMarkerHandler(g(), marker(), MSG_UPDATE, 0);
    const u32 from = mark();
    Brief_UnitMarkerHandler(g(), marker(), kBriefMarkerMsgDraw, 0);
    return walk(from);
  }
  std::string name() const { return std::string(&*hud_unit(marker())->name); }

  bool owner_present = true;
  s32 begins = 0;
  std::vector<std::pair<u32, u32>> shapes;
};

TEST_F(HudBriefMarker, Code1021MarksASpecialUnitWithLeaderLineAndRaisedLabel) {
  create(3, 1, 1, 1021);
  EXPECT_EQ(mwork()->codes[0], 1);
  EXPECT_EQ(mwork()->codes[1], 20);
  EXPECT_EQ(mwork()->codes[2], 0);
  EXPECT_EQ(mwork()->codes[3], 1000);
  EXPECT_EQ(marker()->frame_flags, 0x2u | 0x200000u);
  EXPECT_EQ(mwork()->side_colour, 0xFF1C94F6u);
  EXPECT_EQ(mwork()->unit_work, owner().at(&GameObject::work).addr());
  EXPECT_EQ(name(), "BRAVO");
  EXPECT_FLOAT_EQ(marker()->rot2.y, 0.5f);

  const auto drawn = update_and_draw();
  EXPECT_EQ(mwork()->fade_colour, 0xFFFFFFFFu);
  ASSERT_EQ(shapes.size(), 1u);  // the unit markers' own shape function
  EXPECT_EQ(shapes[0], std::make_pair(marker().addr(), mwork().addr()));
  EXPECT_EQ(begins, 2);
  // The projected point: x 0 is the screen's middle.
  const s32 sy = static_cast<s32>(marker()->pos.y * -136.0f + 136.0f);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "BRAVO");
  EXPECT_EQ(texts[0].x, 240 + 36);
  EXPECT_EQ(texts[0].y, sy - 44);
  EXPECT_EQ(texts[0].colour, 0xFF241000u);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].prim, 2u);
  EXPECT_EQ(drawn[0].vtype, 0x80019Cu);
  ASSERT_EQ(drawn[0].v.size(), 3u);
  EXPECT_EQ(drawn[0].v[0].colour, 0x7F230F00u);
  EXPECT_EQ(drawn[0].v[1].x, 240 + 16);
  EXPECT_EQ(drawn[0].v[2].x, 240 + 16 + 50 + 4);
  EXPECT_EQ(drawn[0].v[2].y, sy - 16);
}

TEST_F(HudBriefMarker, CodeFilterAndTensZeroNeverDraw) {
  const struct {
    s16 code;
    u8 mode;
    bool kept;
  } cases[] = {{1000, 0, false}, {1010, 1, false}, {1011, 0, true},  {1022, 0, false}, {1022, 1, true},
               {1023, 3, true},  {1023, 2, false}, {1024, 3, false}, {1024, 2, true},  {1025, 0, true}};
  for (const auto& c : cases) {
    owner().at(&GameObject::work).as<BriefMapWork>()->mode = c.mode;
    begins = 0;
    create(4, 2, 0, c.code);
    update_and_draw();
    EXPECT_EQ(begins > 0, c.kept) << c.code << " mode " << int(c.mode);
  }
}

TEST_F(HudBriefMarker, SideColoursAndThePlayersStart) {
  const struct {
    s32 index;
    u8 side;
    u32 flags, colour;
  } cases[] = {{0, 1, 0x1, 0xFFFF3F3F},
               {5, 0, 0x4, 0xFFCC4646},
               {5, 1, 0x2, 0xFF4646CC},
               {5, 2, 0x8, 0x7FFFFFFF},
               {5, 3, 0x8, 0x7FFFFFFF}};
  for (const auto& c : cases) {
    create(c.index, 2, c.side, 1011);
    EXPECT_EQ(marker()->frame_flags, c.flags) << c.index << " " << int(c.side);
    EXPECT_EQ(mwork()->side_colour, c.colour);
  }
  create(5, 2, 1, 1041);  // tens 40: fixed
  EXPECT_EQ(marker()->frame_flags, 0x2u | 0x800u);
  EXPECT_EQ(mwork()->side_colour, 0xFF1C94F6u);
  create(5, 2, 1, 1031);  // tens 30: the small scale
  EXPECT_FLOAT_EQ(mwork()->scale, 1.5f);
}

// The ground under a marker in map units: a height byte of the grid (height scale 100 at 255).
f32 ground(f32 h) { return h / 255.0f * 100.0f * kBriefMapUnit; }

TEST_F(HudBriefMarker, HeightOverTheGroundWithTheCellKeptInsideTheGrid) {
  // Cell (0, 0) holds 255. Heights are kept between the ground plus 1.5 and plus 40 map units.
  const f32 u = kBriefMapUnit;
  const struct {
    u8 type;
    f32 x, y, z, height;
  } cases[] = {
      {1, 0, 0, 0, ground(255)},              // on the ground
      {1, 0, 50, 0, ground(255) + 1.5f},      // raised to the ground plus 1.5
      {1, 0, 1000, 0, 1000 * u},              // kept
      {1, 0, 10000, 0, ground(255) + 40.0f},  // lowered to the ground plus 40
      {3, 0, 1000, 0, ground(255)},           // a ground unit stands on the ground
      {7, 0, 1000, 0, 1000 * u},              // type 7 keeps its height
      // The grid spans the whole map (16 tiles of 32768 units): four cells of 131072 units, so
      // a unit in the map's middle stands on cell (2, 1), 90.
      {3, 300000, 1000, 140000, ground(90)},
      {1, 1.0e6f, 0, -5000, ground(153)},  // beyond the grid: cell (3, 0), 153
  };
  for (const auto& c : cases) {
    create(2, c.type, 0, 1011, c.x, c.y, c.z);
    EXPECT_NEAR(marker()->pos.y, c.height, 1e-4) << c.x << " " << c.y;
  }
  EXPECT_NEAR(marker()->pos.w, ground(153), 1e-5);
  // Across, a placement lies on the map from the map's middle: the world's middle is 0.
  EXPECT_FLOAT_EQ(marker()->pos.x, (1.0e6f - 262144.0f) * u);
  EXPECT_FLOAT_EQ(marker()->pos.z, (-5000.0f - 262144.0f) * u);
  // A grid of no width reads no cell: the ground is 0.
  Ptr<BriefMapHeader>(kMapHeader)->grid_width = 0;
  create(2, 1, 0, 1011, 0, 0, 0);
  EXPECT_FLOAT_EQ(marker()->pos.y, 0.0f);
}

// A marker stands where the briefing map draws the cell it reads, on the height the map draws
// that cell at: the map's grid is centred on 0 (cell u at (u / N - 1 / 2) x K x O / 32768, its
// height byte h at h x 127 x height scale x Y / 32768), for placements over the whole world.
TEST_F(HudBriefMarker, StandsOnTheCellTheBriefingMapDraws) {
  const BriefShape shape = *k_BriefShape;
  const f32 n = 4, cell = 524288.0f / n, hs = 100.0f;
  const auto map_at = [&](f32 u) { return (u / n - 0.5f) * shape.cellSpan / 32768.0f * shape.worldOffset; };
  for (const auto& [cx, cz] : {std::pair{0, 0}, {2, 1}, {3, 3}, {1, 2}}) {
    const f32 x = (static_cast<f32>(cx) + 0.5f) * cell, z = (static_cast<f32>(cz) + 0.5f) * cell;
    create(2, 3, 0, 1011, x, 0, z);  // a ground unit: on the ground
    EXPECT_NEAR(marker()->pos.x, map_at(static_cast<f32>(cx) + 0.5f), 0.5f) << cx << " " << cz;
    EXPECT_NEAR(marker()->pos.z, map_at(static_cast<f32>(cz) + 0.5f), 0.5f) << cx << " " << cz;
    const u8 h = m.peek<u8>(kHeights + static_cast<u32>(cx * 4 + cz));
    const f32 drawn = static_cast<f32>(h * 127) * hs * shape.heightFactor / 32768.0f;
    EXPECT_NEAR(marker()->pos.y, drawn, 1e-3f * (1.0f + drawn)) << cx << " " << cz;
  }
  // The map's edges are the world's: its corner cell starts at -O, the world's corner.
  create(2, 3, 0, 1011, 0, 0, 0);
  EXPECT_NEAR(marker()->pos.x, map_at(0), 0.5f);
}

TEST_F(HudBriefMarker, NameThroughTheBoundedTablesOrTheDefaultLabel) {
  create(2, 1, 0, 1011);
  EXPECT_EQ(name(), "BRAVO");
  m.poke<s16>(kNpcC + 0x100, 0);
  create(2, 1, 0, 1011);
  EXPECT_EQ(name(), "ALPHA");
  m.poke<s16>(kNpcC + 0x100, 5);  // past CONT.PRM's two rows
  create(2, 1, 0, 1011);
  EXPECT_EQ(name(), "UNKNOWN");
  m.poke<s16>(kNpcC + 0x100, 1);
  m.poke<u8>(kObjC + 0x900 + 2 * 20, 200);  // a unit row past the container
  create(2, 1, 0, 1011);
  EXPECT_EQ(name(), "UNKNOWN");
  create(2, 0, 0, 1011);  // type 0 has no unit record
  EXPECT_EQ(name(), "UNKNOWN");
  owner_present = false;  // no map: a marker that never draws
  create(2, 1, 0, 1021);
  EXPECT_TRUE(update_and_draw().empty());
  EXPECT_EQ(begins, 0);
}

TEST_F(HudBriefMarker, FadeHidingAndTheTargetRing) {
  const BriefMapWorkP map = owner().at(&GameObject::work).as<BriefMapWork>();
  // An ordinary unit: labelled only while the view is near (extent below 100).
  create(2, 1, 0x80 | 1, 1011);
  map->fade = 0;
  auto drawn = update_and_draw();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "TARGET BRAVO");
  EXPECT_EQ(texts[0].colour, 0u);  // fully transparent black at the fade's start
  EXPECT_EQ(texts[0].x, 240 + 8);
  map->fade = 15;
  texts.clear();
  drawn = update_and_draw();
  EXPECT_EQ(mwork()->fade_colour, 0x7F7F7F7Fu);
  EXPECT_EQ(texts[0].colour, 0x7F7F7F7Fu & 0xFF0C094Cu);
  // The ring of a target aircraft: 16 points around the projected point.
  ASSERT_EQ(drawn.size(), 1u);
  ASSERT_EQ(drawn[0].v.size(), 16u);
  EXPECT_EQ(drawn[0].v[0].colour, (0x7F7F7F7Fu >> 1) & 0xFF29278Cu);
  EXPECT_EQ(drawn[0].v[0].x, 240);
  EXPECT_NEAR(drawn[0].v[15].x, 240, 1);  // back at the start: the ring is closed

  // Far views label nothing and draw no ring.
  map->extent = 150;
  texts.clear();
  EXPECT_TRUE(update_and_draw().empty());
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(shapes.size(), 3u);

  // Far from the view's point the marker hides, unless it is fixed (tens 40).
  g_ViewState->target = Vec4{1000, 0, 0, 1};
  Brief_UnitMarkerHandler(g(), marker(), MSG_UPDATE, 0);
  EXPECT_EQ(mwork()->flags & 1, 1);
  begins = 0;
  Brief_UnitMarkerHandler(g(), marker(), kBriefMarkerMsgDraw, 0);
  EXPECT_EQ(begins, 0);
  create(2, 1, 0, 1041);
  Brief_UnitMarkerHandler(g(), marker(), MSG_UPDATE, 0);
  EXPECT_EQ(mwork()->flags & 1, 0);
}

TEST_F(HudBriefMarker, MissingPlacementAndLongTargetWordStayBounded) {
  // A placement index past the container: a marker with the default label that never draws.
  create(200, 1, 0, 1021);
  EXPECT_EQ(mwork()->placement.addr(), 0u);
  EXPECT_EQ(name(), "UNKNOWN");
  EXPECT_TRUE(update_and_draw().empty());
  EXPECT_EQ(begins, 0);
  // A target word longer than the label's buffer is cut to it (95 characters and the NUL).
  m.poke_str(kTargetWord, std::string(200, 'W'));
  create(2, 1, 0x80 | 1, 1011);
  update_and_draw();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, std::string(95, 'W'));
}

TEST_F(HudBriefMarker, HandlerAndNamesAtTheirAddresses) {
  expect_functions_at({FUNCTION_AT(Brief_UnitMarkerHandler)});
  EXPECT_EQ(GAME_FN_TYPE(Brief_UnitMarkerHandler)::addr, 0x088f2564u);
  expect_second_names({{0x088f2564, "UnitMarker_Handler"},
                       {GAME_FN_TYPE(UnitMarker_DrawShape)::addr, "BriefMarker_DrawShape"},
                       {GAME_FN_TYPE(UnitMarker_DrawBox)::addr, "BriefMarker_DrawShapeA"},
                       {GAME_FN_TYPE(UnitMarker_DrawArrow)::addr, "BriefMarker_DrawShapeB"},
                       {GAME_FN_TYPE(UnitMarker_DrawSizedRing)::addr, "BriefMarker_DrawShapeC"},
                       {GAME_FN_TYPE(UnitMarker_DrawFixedRing)::addr, "BriefMarker_DrawShapeD"},
                       {GAME_FN_TYPE(UnitMarker_ClearHalfwords)::addr, "BriefMarker_ClearCodes"}});
  expect_data_at({{k_BriefTargetLabelFormat.addr, "k_BriefTargetLabelFormat", 16}});
  EXPECT_STREQ(&*k_BriefTargetLabelFormat.ptr().begin(), "%s %s");
}

}  // namespace
