// The synthetic disc's mission read by the game's own readers: the resources of its archive
// files registered as the region loader registers them (models and textures filed in the
// graphics slots by the registration callback), then the aircraft's tables through the
// aircraft loading, the models through the model objects and the software GE, the sound bank
// through the bank loading, and the mission containers through the mission loader and its
// model preload. Then the mission run on the game machine with its units spawned, and the disc
// image's archive read by the game's loader thread.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_manager.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/flow/frame_driver.h"
#include "game/flow/game_boot.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/model/model_draw.h"
#include "game/gfx/model/model_res.h"
#include "game/mission/mission.h"
#include "game/player/aircraft_setup.h"
#include "game/player/camera.h"
#include "game/sound/3d/emitters.h"
#include "game/sound/lib/banks.h"
#include "game/units/entity.h"
#include "game/units/ground/ground_unit.h"
#include "game/units/unit_library.h"
#include "game/weapons/weapons.h"
#include "game/world/world_helpers.h"
#include "tests/support/game_machine.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/synthetic_mission.h"
#include "tests/support/synthetic_stage.h"
#include "tools/fixtures/mission_writer.h"
#include "tools/fixtures/model_writer.h"
#include "tools/fixtures/omd_writer.h"
#include "tools/fixtures/sound_bank_writer.h"

namespace {

constexpr u32 kSynHeap = 0x09400000;
constexpr u32 kSynHeapBytes = 0x00200000;
constexpr u32 kSynName = 0x09700000;     // the name a registration is given
constexpr u32 kSynObject = 0x09710000;   // a model object
constexpr u32 kSynCamera = 0x09711000;   // the active camera's object
constexpr u32 kSynScratch = 0x09712000;  // matrices
constexpr u32 kSynSlots = 0x09800000;    // the GE list slots
constexpr u32 kSynFb = 0x04000000;

class SyntheticMission : public GameTest {
 protected:
  void SetUp() override {
    plant_mission(game);
    game.plant_into(m);
    const CdiRegistryP r = g_CDI_Registry.ptr();
    guest_fill(r, 0, sizeof(CdiRegistry));
    r->heap_base = kSynHeap;
    r->heap_size = kSynHeapBytes;
    r->header = r.at(&CdiRegistry::levels).begin();
    CDI_InitLevelHeader(g(), r, kSynHeap, kCdiFirstEntry, Ptr<const s32>{});
    CDI_SetRegisterCallback(g(), r, CDI_OnResourceRegistered);
  }
  Game g() { return m.game(); }

  // Registers an archive file's resources as the region loader does: the bytes at the heap's
  // top, then the registration by name. False for a file the mission does not have.
  bool load_file(const std::string& file) {
    for (const SyntheticRegion& region : regions) {
      if (region.name != file) continue;
      for (const SyntheticResource& res : region.resources) {
        const CdiRegistryP r = g_CDI_Registry.ptr();
        m.poke_bytes(r->header->top, res.bytes.data(), res.bytes.size());
        m.poke_str(kSynName, res.name);
        EXPECT_GE(CDI_RegisterResource_entry24(g(), r, Ptr<const char>{}, Ptr<const char>(kSynName),
                                               static_cast<u32>(res.bytes.size()), 0),
                  0)
            << res.name;
      }
      loaded.push_back(file);
      return true;
    }
    missing.push_back(file);
    return false;
  }
  u32 named(const std::string& name) {
    m.poke_str(kSynName, name);
    return Res_GetByName(g(), Ptr<const char>(kSynName));
  }

  SyntheticGame game;
  std::vector<SyntheticRegion> regions = synthetic_mission_regions();
  std::vector<std::string> loaded, missing;
};

// The writers refuse what their formats cannot hold, rather than write a file a reader would
// take differently.
TEST(SyntheticMissionWriters, RefuseWhatTheirFormatsCannotHold) {
  EXPECT_THROW(FixtureRecord(4).put<u32>(2, 0), std::out_of_range);
  EXPECT_THROW(FixtureRecord(8).text(0, "EIGHTCHR", 8), std::invalid_argument);
  FixtureModel long_name;
  long_name.nodes = {{"ELEVENCHARS"}};
  EXPECT_THROW(fixture_model(long_name), std::invalid_argument);
  FixtureModel late_parent;
  late_parent.nodes = {{"a", 1}, {"b"}};
  EXPECT_THROW(fixture_model(late_parent), std::invalid_argument);
  FixtureModel odd;
  odd.triangles.resize(4);
  EXPECT_THROW(fixture_model(odd), std::invalid_argument);
  EXPECT_THROW(fixture_model_prm({"NINECHARS"}), std::invalid_argument);
  EXPECT_THROW(fixture_cont_prm({std::string(32, 'x')}), std::invalid_argument);
  EXPECT_THROW(fixture_vag_tone({.blocks = 0}), std::invalid_argument);
  EXPECT_THROW(fixture_vag_tone({.half_period = 0}), std::invalid_argument);
  EXPECT_THROW(fixture_vag_tone({.shift = 13}), std::invalid_argument);
  // A section that would start past the reach of its 16-bit word offset.
  EXPECT_THROW(fixture_omd({{1, std::vector<u8>(0x20000)}, {1, {0, 0, 0, 0}}}), std::length_error);
}

TEST_F(SyntheticMission, TheAircraftTablesGiveTheAircraftsValues) {
  ASSERT_TRUE(load_file(kSyntheticMissionFile));
  const AircraftP b = g_PlayerAircraft.ptr();
  EXPECT_EQ(Aircraft_Load(g(), ObjectP(kSynObject), b, kSyntheticAircraft), 1);
  const PlParamRow row = b->live_row;
  EXPECT_EQ(row.vmax_sea_level, 10.0f);
  EXPECT_EQ(row.vmin_sea_level, 3.0f);
  EXPECT_EQ(row.roll_rate, 0.06f);
  EXPECT_EQ(row.chase_eye_z, -12.0f);
  EXPECT_EQ(row.hit_point[1][2], -4.0f);
  EXPECT_EQ(row.durability, 100);
  EXPECT_EQ(row.gun_rounds, 500);
  EXPECT_EQ(row.missile_ammo, 40);
  EXPECT_EQ(row.slots[0].weapon_slot, 1);
  EXPECT_EQ(row.slots[0].rounds, 4);
  EXPECT_EQ(row.ground_clearance, 1.5f);
  // The standard missile is weapon row 0, the loadout's special weapon row 1.
  const u32 weapons = named("WPN_PRM.PRM") + 4;
  EXPECT_EQ(b->weapon_rows[0], weapons);
  EXPECT_EQ(b->weapon_rows[1], weapons + sizeof(WpnPrmRow));
  EXPECT_EQ(WpnPrmP(b->weapon_rows[1])->weapon_class, 2);
  EXPECT_EQ(*g_PlayerGunRows, named("GUN_PRM.PRM") + 4);
}

TEST_F(SyntheticMission, TheModelsRegisterWithTheirNodesAndTextures) {
  for (const char* file : {kSyntheticMissionFile, "ACM05", "ACT05_0", "TANK"}) ASSERT_TRUE(load_file(file));
  struct Case {
    const char* model;
    const char* texture;
    u32 colour;
    u16 triangles;  // the aircraft's two quads are drawn from both sides
  };
  for (const Case& c : {Case{"PL00_M", "PL00_0_T", kSyntheticAircraftColour, 8},
                        Case{"FGT05A_M", "FGT05A_0_T", 0xFF2020E0u, 2}, Case{"TANKA_M", "TANKA_T", 0xFF20A020u, 2}}) {
    SCOPED_TRACE(c.model);
    // A model or texture entry holds its graphics slot in its data word.
    const s32 slot = static_cast<s32>(named(c.model));
    const GfxModelRecordP record = gfx_model_record(g_Gfx.ptr(), static_cast<u32>(slot));
    ASSERT_NE(record->file, 0u);
    EXPECT_EQ(ModelFileP(record->file)->node_count, 1);
    m.poke_str(kSynName, "ROOT");
    EXPECT_EQ(MdlRes_FindNode(g(), record, Ptr<const char>(kSynName)), 0);
    const MeshChunkP chunk(MdlRes_GetMeshData(g(), record));
    EXPECT_EQ(chunk->groups, 1);
    EXPECT_EQ(m.peek<u16>(chunk.addr() + kMeshGroupStream + 2), c.triangles);
    EXPECT_EQ(MeshChunkP(chunk.addr() + chunk->next)->vertexData, 0u);

    const s32 texture = static_cast<s32>(named(c.texture));
    GuestFrame f(g());
    const Ptr<u32> image = f.alloc<u32>(), palette = f.alloc<u32>();
    const u32 h = Gfx_LookupTexture(g(), g_Gfx.ptr(), texture, 0, image, palette);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(m.peek<u16>(h + 4), 8);
    EXPECT_EQ(m.peek<u32>(*palette + 4), c.colour);
    EXPECT_EQ(m.peek<u8>(*image), 0x11);
  }

  // The player's model on a model object: slots, the bind pose of its one node.
  const ObjectP o(kSynObject);
  Obj_ResetModelFields(g(), o);
  m.poke_str(kSynName, "PL00_M");
  m.poke_str(kSynName + 16, "PL00_0_T");
  Model_StartAnimByName(g(), o, Ptr<const char>(kSynName), Ptr<const char>(kSynName + 16), Ptr<const char>{}, 0);
  EXPECT_EQ(o->model_slot, named("PL00_M"));
  EXPECT_EQ(o->texture_slot, named("PL00_0_T"));
  EXPECT_EQ(o->model_node_count, 1);
  // Its weapon mounts and effect points, found by the names the aircraft builds.
  const AircraftP b = g_PlayerAircraft.ptr();
  b->std_weapon_row = 0;
  b->special_weapon_row = 1;
  g_PlayerSlotRecords[0]->rack_count = 2;
  Aircraft_FindMountLocators(g(), o, b, PlRowP{});
  const u32 mounts = b.addr() + offsetof(PlayerAircraft, mount_locators);
  const u32 effects = b.addr() + offsetof(PlayerAircraft, effect_locators);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(m.peek<s32>(mounts + 4 * i), static_cast<s32>(i));
  EXPECT_EQ(m.peek<s32>(effects), 4);
  EXPECT_EQ(m.peek<s32>(effects + 4), 5);
}

TEST_F(SyntheticMission, TheModelDrawsOnTheSoftwareGe) {
  ASSERT_TRUE(load_file(kSyntheticMissionFile));
  m.use_software_ge();
  GeList_InitGlobals(g());
  u32 at = kSynSlots;
  for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
  *g_gfxBufferIndex = 0;
  for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
  *g_gfxCtxSlot = 0;
  const GeListP frame = ge_slot_context(0, 0);
  const u32 start = frame->writePtr;
  // An orthographic view of the model's plane, 120 units to the screen's height, the material
  // colour opaque white.
  GeList_PutWord(g(), frame, 0x9C000000 | (kSynFb & 0xFFFFFF));
  GeList_PutWord(g(), frame, 0x9D000000 | 512);
  GeList_PutWord(g(), frame, 0xD2000003);
  const MtxP identity(kSynScratch), scale(kSynScratch + 64), nodes(kSynScratch + 128);
  *identity = Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  constexpr f32 k = 1.0f / 120;
  *scale = Mtx{{{k, 0, 0, 0}, {0, k, 0, 0}, {0, 0, k, 0}, {0, 0, 0, 1}}};
  *nodes = *identity;
  GeList_SetMatrix(g(), frame, 0, scale);
  GeList_SetMatrix(g(), frame, 1, identity);
  GeList_PutWord(g(), frame, 0x3A000000);  // the world matrix: identity
  for (s32 i = 0; i < 12; ++i) GeList_PutWord(g(), frame, 0x3B000000 | ge_float24(i % 3 == i / 3 ? 1.0f : 0.0f));
  for (const auto& [cmd, v] : std::initializer_list<std::pair<u32, f32>>{
           {0x42, 240}, {0x43, -136}, {0x44, 32767.5f}, {0x45, 2048}, {0x46, 2048}, {0x47, 32767.5f}})
    GeList_PutWord(g(), frame, (cmd << 24) | ge_float24(v));
  GeList_PutWord(g(), frame, 0x4C000000 | (1808 * 16));
  GeList_PutWord(g(), frame, 0x4D000000 | (1912 * 16));
  GeList_PutWord(g(), frame, 0xD4000000);
  GeList_PutWord(g(), frame, 0xD5000000 | (271 << 10) | 479);
  GeList_PutWord(g(), frame, 0x55FFFFFF);
  GeList_PutWord(g(), frame, 0x58FFFFFF);
  GeList_PutWord(g(), frame, 0x56FFFFFF);
  // The bone matrices of the bind pose, seen from a camera at the origin.
  ObjectP(kSynCamera)->pos = Vec4{0, 0, 0, 0};
  *g_ActiveCamera = ObjectP(kSynCamera);
  const s32 slot = static_cast<s32>(named("PL00_M"));
  Model_BuildBoneMatrices(g(), g_Gfx.ptr(), slot, 0, 0, nodes, 0);
  Model_DrawMeshGeometry(g(), g_Gfx.ptr(),
                         MdlRes_GetMeshData(g(), gfx_model_record(g_Gfx.ptr(), static_cast<u32>(slot))));
  GeList_EmitFinish(g(), frame, 0);
  m.run_ge_list(start);

  // The quad spans -60..60: a quarter of the screen's width and half its height, centred.
  const auto px = [&](s32 x, s32 y) { return m.peek<u32>(kSynFb + 4 * static_cast<u32>(y * 512 + x)) & 0xFFFFFF; };
  EXPECT_NE(px(240, 136), 0u);
  EXPECT_NE(px(190, 100), 0u);
  EXPECT_EQ(px(100, 136), 0u);
  EXPECT_EQ(px(240, 30), 0u);
}

TEST_F(SyntheticMission, TheAircraftsSoundBankRegistersItsSounds) {
  ASSERT_TRUE(load_file(kSyntheticMissionFile));
  // The bank manager's block from the kernel's user partition.
  m.fake(os::sceKernelAllocPartitionMemory, [](Game, s32, Ptr<const char>, s32, u32, u32) -> s32 { return 7; });
  m.fake(os::sceKernelGetBlockHeadAddr, [](Game, s32) -> u32 { return 0x08BA1000; });
  ASSERT_EQ(SndLib_BankMgrCreate(g(), 0), 0);
  *g_Snd3DModule = Snd3DModuleP(kSynScratch + 0x1000);
  Load_AircraftSoundBank(g());
  const u16 slot = static_cast<u8>(Config_GetByte325(g(), g_Config.ptr()));
  GuestFrame f(g());
  const SndBankSlotP bank = f.alloc<SndBankSlot>();
  ASSERT_EQ(SndLib_GetBankRecord(g(), slot, bank), 0);
  EXPECT_EQ(bank->number, kSyntheticAircraftBank);
  EXPECT_EQ(bank->table.addr(), named("se_ac00_3H"));
  EXPECT_EQ(bank->data_base, named("se_ac00_B"));
  EXPECT_EQ(SndLib_BankMgrEntryCount(g(), slot), kSyntheticAircraftSounds);
  EXPECT_EQ(bank->table->pitch_mark, kSndBankPitchConverted);
  // A one-shot plays the tone to its end; a loop (the engine's layer C, entry 3) the looped copy
  // after it, from its loop start to the loop end that repeats it.
  const SndBankEntryP last = snd_bank_entry(bank->table, kSyntheticAircraftSounds - 1);
  EXPECT_EQ(last->data_base, bank->data_base);
  EXPECT_EQ(last->data_offset, 0u);
  EXPECT_EQ(2 * last->data_size, bank->table->data_size);
  EXPECT_EQ(m.peek<u8>(bank->data_base + last->data_size - 15), 1);  // the last block ends the sound
  const SndBankEntryP engine = snd_bank_entry(bank->table, 3);
  EXPECT_EQ(engine->data_offset, last->data_size);
  EXPECT_EQ(engine->data_size, last->data_size);
  EXPECT_EQ(m.peek<u8>(bank->data_base + engine->data_offset + 1), 6);
  EXPECT_EQ(m.peek<u8>(bank->data_base + engine->data_offset + engine->data_size - 15), 3);
  // The 3D module's distances of the bank's sounds.
  const Snd3DEntryParamsP distances = (*g_Snd3DModule)->tables[slot];
  EXPECT_EQ(distances.addr(), bank->table.addr() + 16 + 80 * kSyntheticAircraftSounds);
  EXPECT_EQ(distances->far_distance, 4000.0f);
  EXPECT_EQ(distances->near_distance, 200.0f);
}

TEST_F(SyntheticMission, TheMissionLoaderBindsTheScriptAndPreloadsEachModelOnce) {
  Config_SetMissionId(g(), g_Config.ptr(), kSyntheticMissionId);
  Config_SetByte327(g(), g_Config.ptr(), kSyntheticMissionMode);
  m.fake(VLM_LoadingScreen_Loop_60Hz, [this](Game, Ptr<const char> name) { load_file(m.peek_str(name.addr(), 64)); });
  Mission_Load(g());
  EXPECT_TRUE(missing.empty()) << missing.front();
  ASSERT_EQ(Mission_IsLoaded(g()), 1);
  EXPECT_EQ(std::count(loaded.begin(), loaded.end(), kSyntheticMissionFile), 1);

  const MissionScriptP s = g_MissionScript.ptr();
  EXPECT_EQ(omd_count(g(), s.addr(), kSecGoals1, sizeof(MissionGoal)), 1);
  EXPECT_EQ(s->goals1->kind, GOAL_TALLY);
  EXPECT_EQ(s->goals1->target[0], 1);
  EXPECT_EQ(s->ends1->kind, END_ANY);
  EXPECT_EQ(s->header->goals_lead_to, kGoalsLeadToClear);
  EXPECT_GT(s->header->time_limit, 0);
  EXPECT_EQ(Mission_GetAirRating(g()), 1);
  EXPECT_EQ(omd_count(g(), g_MissionObjTables.addr, kObjSecPlacements, kPlacementSize), 3);
  const Ptr<MissionPlacement> target = g_MissionObjTables->placements + kSyntheticTargetSlot;
  EXPECT_EQ(target->type, 4);
  EXPECT_EQ(target->side, 0x81);
  const Ptr<GroundRow4> tank(g_MissionNpcTables->param_rows[3]);
  const Ptr<UnitParamRow> row = tank.at(&GroundRow4::common);
  EXPECT_EQ(row->base_hit_points, 10);
  EXPECT_EQ(tank->speed, kSyntheticVehicleSpeed);
  // Its route: step program 0 names the behaviour entries (on, pause, back) and goes round.
  ASSERT_EQ(target->route_row, 0);
  const Ptr<StepProgram> route = g_MissionObjTables->routes + target->route_row;
  EXPECT_EQ((std::vector<u16>{route->steps[0], route->steps[1], route->steps[2], route->steps[3], route->steps[4]}),
            (std::vector<u16>{0, 1, 2, 0xFFE0, 0xFFFF}));
  EXPECT_EQ(g_MissionObjTables->behaviours->kind, 1);
  EXPECT_EQ((g_MissionNpcTables->classes + row->class_index)->model_row, 40);
  EXPECT_EQ(m.peek_str(*g_ModelPrm + 8 * 40, 8), "TANK");

  loaded.clear();
  Mission_PreloadModels(g());
  EXPECT_EQ(loaded, (std::vector<std::string>{"ACM05", "ACT05_0", "TANK"}));
  EXPECT_TRUE(missing.empty()) << missing.front();
}

}  // namespace

namespace {

constexpr u32 kSynObjects = 0x09000000;     // the object manager's records
constexpr u32 kSynPlayer = 0x09720000;      // the player's object
constexpr u32 kSynController = 0x09721000;  // the mission controller's object
constexpr s32 kSynTicks = 200;

// The mission on the game machine: loaded and preloaded as the sortie loads it, its controller
// created (which spawns the focus entity, the enemy fighter and the target through the object
// manager's class table), then ticked with the units updated.
class SyntheticMissionRun : public SyntheticMission {
 protected:
  void SetUp() override {
    SyntheticMission::SetUp();
    Config_SetMissionId(g(), g_Config.ptr(), kSyntheticMissionId);
    Config_SetByte327(g(), g_Config.ptr(), kSyntheticMissionMode);
    // The image's far point, as the synthetic image holds it: the mission's area and the units'
    // route points are given from it.
    m.plant(k_UnitFarPoint, SyntheticStage::kStageCentre);
    m.fake(VLM_LoadingScreen_Loop_60Hz, [this](Game, Ptr<const char> name) { load_file(m.peek_str(name.addr(), 64)); });
    Mission_Load(g());
    Mission_PreloadModels(g());
    ObjMgr_ComputeLayout(g(), g_ObjectTable.ptr(), 320, 256, kSynObjects, 16);
    ObjMgr_Init(g(), g_ObjectTable.ptr());
    player()->pos = Vec4{SyntheticStage::kStageCentre, 1000, SyntheticStage::kStageCentre, 0};
    *g_PlayerTransform = player();
    Mission_ObjectHandler(g(), controller(), MSG_CREATE, 0);
  }
  ObjectP player() { return ObjectP(kSynPlayer); }
  ObjectP controller() { return ObjectP(kSynController); }
  UnitP unit(s32 slot) { return g_EntitySlots[slot]->object; }
  MissionWorkP work() { return g_MissionWork.ptr(); }

  // One tick: every unit's update, then the mission's.
  void tick() {
    for (s32 slot : {kSyntheticNpcSlot, kSyntheticTargetSlot})
      if (unit(slot)) VLM_Obj_SendMessage(g(), g_ObjectTable.ptr(), as_object(unit(slot)), MSG_UPDATE, 0);
    Mission_ObjectHandler(g(), controller(), MSG_UPDATE, 0);
  }
};

TEST_F(SyntheticMissionRun, DestroyingTheTargetWinsAndTheMissionGoesOnWhileItStands) {
  ASSERT_TRUE(missing.empty()) << missing.front();
  // The placements are spawned into their slots: the player, the fighter, the target.
  EXPECT_EQ(g_EntitySlots[kSyntheticPlayerSlot]->object.addr(), kSynPlayer);
  ASSERT_TRUE(unit(kSyntheticNpcSlot));
  ASSERT_TRUE(unit(kSyntheticTargetSlot));
  const UnitP target = unit(kSyntheticTargetSlot);
  EXPECT_EQ(target->hit_points, 10);
  EXPECT_NE(as_object(target)->model_slot, 0);  // TANKA_M on the target
  EXPECT_NE(as_object(unit(kSyntheticNpcSlot))->model_slot, 0);
  // The fighter is where its placement puts it (the class placed it: the unplaced marker is
  // not the placement's x).
  const Vec4 fighter = as_object(unit(kSyntheticNpcSlot))->pos;
  EXPECT_EQ((std::vector<f32>{fighter.x, fighter.y, fighter.z}),
            (std::vector<f32>{SyntheticStage::kStageCentre, 1500.0f, SyntheticStage::kStageCentre + 4000.0f}));

  // While the target stands, the mission goes on.
  for (s32 i = 0; i < kSynTicks; ++i) tick();
  EXPECT_EQ(work()->state, MISSION_PHASE1);
  EXPECT_EQ(Mission_GetResultFlags(g()), 0u);
  EXPECT_EQ(work()->frame_counter, static_cast<u32>(kSynTicks));

  // A hit that spends its hit points, and the game's damage call: the tally meets the goal.
  target->hit_points = 0;
  Entity_ApplyDamage(g(), target, g_EntitySlots[kSyntheticTargetSlot]->record);
  EXPECT_EQ(work()->target_tally, 1);
  s32 ticks = 0;
  while (Mission_GetResultFlags(g()) == 0 && ticks < 1000) tick(), ++ticks;
  EXPECT_EQ(work()->state, MISSION_RESULT);
  EXPECT_EQ(Mission_GetResultFlags(g()), MISSIONF_CLEARED);
  EXPECT_EQ(work()->result, MISSION_RESULT_CLEARED);
}

}  // namespace

namespace {

constexpr u32 kSynBlock = 0x09000000;  // the registry's block
constexpr u32 kSynBlockBytes = 0x00600000;

// The synthetic disc as an image: its archive read by the game's own loader thread, the
// mission file's records registered through the game's callback, then bound by the mission
// loader.
class SyntheticMissionDisc : public GameTest {};

TEST_F(SyntheticMissionDisc, TheArchiveLoadsTheMissionThroughTheGamesLoader) {
  TempDir dir;
  SyntheticGame game;
  plant_mission(game);
  ASSERT_TRUE(game.write_iso(dir / "game.iso"));
  m.use_os(dir / "game.iso");
  game.plant_into(m);
  m.fake(VLM_Shutdown_WakeBootThread);
  s32 loaded = 0;
  u32 script = 0;
  const u32 main = m.function<void(u32, u32)>("main", [&](Game g, u32, u32) {
    const CdiRegistryP r = g_CDI_Registry.ptr();
    CDI_RegistryInit(g, r, kSynBlock, kSynBlockBytes);
    CDI_LoadIndex(g, r);
    CDI_SetRegisterCallback(g, r, CDI_OnResourceRegistered);
    for (const char* file : {kSyntheticMissionFile, "TANK"}) {
      m.poke_str(kSynName, file);
      CDI_RequestLoad(g, r, Ptr<const char>(kSynName), 1);
    }
    loaded = Mission_BindTables(g, 0) + Mission_BindObjTables(g, 0);
    m.poke_str(kSynName, "MSCRIPT.OMD");
    script = Res_GetByName(g, Ptr<const char>(kSynName));
  });
  m.start_thread("main", main, 0x20);
  m.run_threads();
  EXPECT_EQ(loaded, 2);
  ASSERT_NE(script, 0u);
  EXPECT_EQ(g_MissionScript->container, script);
  EXPECT_EQ(Mission_IsLoaded(m.game()), 1);
  EXPECT_EQ(g_MissionScript->goals1->kind, GOAL_TALLY);
  EXPECT_EQ((g_MissionObjTables->placements + kSyntheticTargetSlot)->side, 0x81);
  // The vehicle's model came through the registration into a graphics slot.
  m.poke_str(kSynName, "TANKA_M");
  const u32 slot = Res_GetByName(m.game(), Ptr<const char>(kSynName));
  EXPECT_NE(gfx_model_record(g_Gfx.ptr(), slot)->file, 0u);
  EXPECT_EQ(ModelFileP(gfx_model_record(g_Gfx.ptr(), slot)->file)->magic, kModelMagicMdz2);
}

}  // namespace
