// Mission data loading: the three load entries and their archive readers, the binders that turn
// the registered OMD containers into section tables (nothing is copied: the tables point into
// the registry's data), the model preload, and the section counts bounded to the containers.
#include <array>

#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/libc/libc.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "game/units/entity.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/units/unit_model.h"

namespace {

// Text rows of a fixed width, as the tables of names lie in guest memory.
template <size_t N, size_t W>
struct TextRows {
  char rows[N][W];
};

}  // namespace

// The names the loaders use; the image's are not known: these are chosen, and the archive's
// files and resources must carry them. Registry names hold at most 15 characters.
PROVISIONAL_STRING(k_MissionCommonFile, "MSNCOMMON");
PROVISIONAL_STRING(k_MissionFileFormat, "MSN%02d%02d");
PROVISIONAL_STRING(k_MissionTextFormat, "MSNTEXT_%s");
PROVISIONAL_STRING(k_MissionSpecialFormat, "SPMSN%d_%d_%d");
PROVISIONAL_STRING(k_MissionWorkBlockName, "MSNWORK");
// One code per language 0..6 (Config_Language).
PROVISIONAL_VALUE(k_MissionLanguageCodes, TextRows<7, 4>{{"JA", "EN", "FR", "DE", "IT", "ES", "PT"}});
PROVISIONAL_STRING(k_MissionScriptName, "MSCRIPT.OMD");
PROVISIONAL_STRING(k_MissionScriptNameC, "MSCRIPTS.OMD");
PROVISIONAL_STRING(k_MissionObjName, "MOBJ.OMD");
PROVISIONAL_STRING(k_MissionObjNameC, "MOBJS.OMD");
PROVISIONAL_STRING(k_MissionNpcName, "NPCOBJ.OMD");
PROVISIONAL_STRING(k_MissionSeqName, "NPCSEQ.OMD");
PROVISIONAL_STRING(k_MissionLevelName, "NPCLEVEL.OMD");
PROVISIONAL_STRING(k_MissionModelResName, "MSNMODEL.DAT");
// In the order of g_EntityParamTables: the beam, pursuit, lift-rise, lift-sink, device-cycle
// and device-pulse tables.
PROVISIONAL_VALUE(k_MissionParamNames, TextRows<6, 16>{{"BEAM.PRM", "PURSUIT.PRM", "LIFTUP.PRM", "LIFTDOWN.PRM",
                                                        "DEVCYCLE.PRM", "DEVPULSE.PRM"}});
PROVISIONAL_STRING(k_MissionContPrmName, "CONT.PRM");
PROVISIONAL_STRING(k_MissionAuxPrmName, "UNITAUX.PRM");
PROVISIONAL_STRING(k_MissionModelPrmName, "MODEL.PRM");
// An aircraft model (id 0..39) and its four colour variants.
PROVISIONAL_STRING(k_MissionAircraftFormat, "ACM%02d");
PROVISIONAL_VALUE(k_MissionColourFormats, TextRows<4, 16>{{"ACT%02d_0", "ACT%02d_1", "ACT%02d_2", "ACT%02d_3"}});

namespace {

constexpr u32 kNameBytes = 256;          // the readers' name buffer
constexpr u32 kWorkBlockBytes = 262144;  // the named empty block entry A reserves
constexpr s32 kMissionLanguages = 7;
constexpr u32 kParamTables = 6;
constexpr u32 kParamTableHead = 4;      // a parameter table's rows follow its first word
constexpr u32 kModelTableEntries = 16;  // the model resource's entries follow 16 bytes
constexpr u8 kNoColour = 255;
constexpr s32 kColourVariants = 4;

// The section counts of the tables the loader fills.
constexpr s32 kObjSections = 12;
constexpr s32 kNpcSections = 11;
constexpr s32 kLevelTableSections = 7;
constexpr s32 kSeqSections = 5;

Ptr<const char> text(const GuestVar<char[32]>& name) { return name.ptr().begin(); }

// The registered block that holds a container: [start, end), or an empty one.
struct Block {
  u32 start = 0;
  u32 end = 0;
};
Block container_block(Game g, u32 container) {
  if (container == 0) return {};
  const CdiEntryP e = CDI_FindIndexByData(g, g_CDI_Registry.ptr(), container);
  if (!e) return {};
  return {container, container + e->size};
}

// Fills entries 0..n of a section table from a container: entry k = container + 4 × offset k.
void unpack(u32 container, Ptr<u32> table, s32 n) {
  table[0] = container;
  for (s32 k = 1; k <= n; ++k) {
    table[k] = container == 0 ? 0u : container + 4u * static_cast<u32>((Ptr<OmdSection>(container) + k)->word_offset);
  }
}

// The usable count of section k within a known block.
s32 bounded_count(u32 table, s32 section, u32 record_size, const Block& b) {
  const u32 container = load<u32>(table);
  if (container == 0 || b.end == 0) return 0;
  const s32 count = Ptr<OmdSection>(container)[section].count;
  if (count <= 0) return 0;
  const u32 start = load<u32>(table + 4u * static_cast<u32>(section));
  if (start < b.start || start >= b.end || record_size == 0) return 0;
  const u32 room = (b.end - start) / record_size;
  return static_cast<u32>(count) > room ? static_cast<s32>(room) : count;
}

}  // namespace

s32 omd_count(Game g, u32 table, s32 section, u32 record_size) {
  return bounded_count(table, section, record_size, container_block(g, load<u32>(table)));
}

u32 omd_record(Game g, u32 table, s32 section, s32 index, u32 record_size) {
  const Block b = container_block(g, load<u32>(table));
  if (b.end == 0 || index < 0) return 0;
  const u32 start = load<u32>(table + 4u * static_cast<u32>(section));
  const u64 at = static_cast<u64>(start) + static_cast<u64>(index) * record_size;
  if (start < b.start || at + record_size > b.end) return 0;
  return static_cast<u32>(at);
}

// ---- load entries and archive readers -------------------------------------------------------

GAME_BODY(Mission_Load, void) {
  Mission_ReadArchive(g);
  Mission_BindTables(g, 0);
  Mission_BindObjTables(g, 0);
  *g_MissionLoadVariant = 0;
}

GAME_BODY(Mission_LoadB, void) {
  Mission_ReadArchiveB(g);
  Mission_BindTables(g, 0);
  Mission_BindObjTables(g, 0);
  *g_MissionLoadVariant = 0;
}

GAME_BODY(Mission_LoadC, void) {
  Mission_ReadArchiveC(g);
  Mission_BindTables(g, 1);
  Mission_BindObjTables(g, 1);
  *g_MissionLoadVariant = 1;
}

namespace {

// The mission file: its name from the mode byte and the mission id.
void load_mission_file(Game g, Ptr<char> name) {
  libc::snprintf(g, name, kNameBytes, text(k_MissionFileFormat), Config_GetByte327(g, g_Config.ptr()),
                 Config_GetMissionId(g, g_Config.ptr()));
  VLM_LoadingScreen_Loop_60Hz(g, name);
}

}  // namespace

GAME_BODY(Mission_ReadArchive, void) {
  GuestFrame f(g);
  const Ptr<char> name = f.alloc<char>(kNameBytes);
  VLM_LoadingScreen_Loop_60Hz(g, text(k_MissionCommonFile));
  load_mission_file(g, name);
  // The language byte is saved data: one outside the table takes the first row.
  s32 language = Config_Language(g, g_Config.ptr());
  if (language < 0 || language >= kMissionLanguages) language = 0;
  libc::snprintf(g, name, kNameBytes, text(k_MissionTextFormat), k_MissionLanguageCodes[language].begin());
  VLM_LoadingScreen_Loop_60Hz(g, name);
  CDI_AllocEntry(g, g_CDI_Registry.ptr(), text(k_MissionWorkBlockName), kWorkBlockBytes);
}

GAME_BODY(Mission_ReadArchiveB, void) {
  GuestFrame f(g);
  load_mission_file(g, f.alloc<char>(kNameBytes));
}

GAME_BODY(Mission_ReadArchiveC, void) {
  GuestFrame f(g);
  const Ptr<char> name = f.alloc<char>(kNameBytes);
  libc::snprintf(g, name, kNameBytes, text(k_MissionSpecialFormat), g_SessionInfo->mode_byte, g_SessionInfo->mission_id,
                 g_SessionInfo->second_half);
  VLM_LoadingScreen_Loop_60Hz(g, name);
}

// ---- binding --------------------------------------------------------------------------------

GAME_BODY(Mission_BindTables, s32, s32 variant) {
  if (!Mission_BindNpcTables(g, variant)) return 0;
  Mission_InitWork(g, g_MissionWork.ptr());
  guest_fill(g_EntitySlots.ptr(), 0, g_EntitySlots.size());
  return 1;
}

GAME_BODY(Mission_BindNpcTables, s32, s32 variant) {
  g_MissionNpcTables->container = 0;
  g_MissionSeqTables->container = 0;
  g_MissionLevelTables->container = 0;
  g_MissionScript->container = 0;
  OMD_UnpackSections11(g, Res_GetByName(g, text(k_MissionNpcName)), g_MissionNpcTables.ptr().as<u32>());
  OMD_UnpackSections5(g, Res_GetByName(g, text(k_MissionSeqName)), g_MissionSeqTables.ptr().as<u32>());
  OMD_UnpackSections7(g, Res_GetByName(g, text(k_MissionLevelName)), g_MissionLevelTables.ptr().as<u32>());
  const Ptr<const char> script = text(variant != 0 ? k_MissionScriptNameC : k_MissionScriptName);
  OMD_UnpackScript(g, Res_GetByName(g, script), g_MissionScript.ptr().as<u32>());

  const u32 models = Res_GetByName(g, text(k_MissionModelResName));
  *g_MissionModelTable[0] = models;
  *g_MissionModelTable[1] = models == 0 ? 0u : models + kModelTableEntries;
  for (u32 i = 0; i < kParamTables; ++i) {
    const u32 data = Res_GetByName(g, k_MissionParamNames[static_cast<s32>(i)].begin());
    *g_EntityParamTables[static_cast<s32>(i)] = data == 0 ? 0u : data + kParamTableHead;
  }
  return 1;
}

GAME_BODY(Mission_BindObjTables, s32, s32 variant) {
  g_MissionObjTables->container = 0;
  const Ptr<const char> objects = text(variant != 0 ? k_MissionObjNameC : k_MissionObjName);
  OMD_UnpackSections12(g, Res_GetByName(g, objects), g_MissionObjTables.ptr().as<u32>());
  *g_ContPrm = Ptr<ContPrmRow>(Res_GetByName(g, text(k_MissionContPrmName)));
  *g_UnitAuxRows = Res_GetByName(g, text(k_MissionAuxPrmName));
  *g_ModelPrm = Res_GetByName(g, text(k_MissionModelPrmName));
  return 1;
}

GAME_BODY(OMD_UnpackSections12, void, u32 container, Ptr<u32> table) { unpack(container, table, kObjSections); }
GAME_BODY(OMD_UnpackSections11, void, u32 container, Ptr<u32> table) { unpack(container, table, kNpcSections); }
GAME_BODY(OMD_UnpackSections7, void, u32 container, Ptr<u32> table) { unpack(container, table, kLevelTableSections); }
GAME_BODY(OMD_UnpackSections5, void, u32 container, Ptr<u32> table) { unpack(container, table, kSeqSections); }

GAME_BODY(OMD_UnpackScript, void, u32 container, Ptr<u32> table) {
  unpack(container, table, kScriptSections);
  // Each trigger record starts with its fired byte (+1) a copy of its initial byte (+0): a
  // record whose byte 0 is set starts fired. Only the records inside the container are written.
  const Block b = container_block(g, container);
  for (s32 t = 0; t < kTriggerTables; ++t) {
    const s32 section = kSecTriggers + t;
    const u32 size = kTriggerRecordSize[t];
    const s32 n = bounded_count(table.addr(), section, size, b);
    const u32 start = table[section];
    for (s32 i = 0; i < n; ++i) {
      const u32 r = start + static_cast<u32>(i) * size;
      store<u8>(r + 1, load<u8>(r));
    }
  }
}

GAME_BODY(Mission_IsLoaded, s32) {
  return g_MissionScript->container != 0 && g_MissionObjTables->container != 0 ? 1 : 0;
}

namespace {
constexpr s32 kNoRating = 255;
}

GAME_BODY(Mission_GetAirRating, s32) {
  if (!Mission_IsLoaded(g)) return kNoRating;
  return g_MissionScript->ratings->air;
}

GAME_BODY(Mission_GetGroundRating, s32) {
  if (!Mission_IsLoaded(g)) return kNoRating;
  return g_MissionScript->ratings->ground;
}

// ---- the model preload ----------------------------------------------------------------------

GAME_BODY(Mission_StartModelPreload, void) { Mission_PreloadModels(g); }

GAME_BODY(Mission_PreloadModels, void) {
  GuestFrame f(g);
  const Ptr<u8> marks = f.alloc<u8>(kModelIds);
  guest_fill(marks.addr(), 0, kModelIds, kModelIds);

  const u32 objects = g_MissionObjTables.addr;
  const u32 npc = g_MissionNpcTables.addr;
  u8 colour = kNoColour;
  const s32 placements = omd_count(g, objects, kObjSecPlacements, kPlacementSize);
  for (s32 r = 0; r < placements; ++r) {
    const Ptr<MissionPlacement> p = g_MissionObjTables->placements + r;
    const u8 t = p->type;
    if (t < 1 || t > 9) continue;
    // Indices from the disc: a record outside its container skips the placement.
    const u32 type_record = omd_record(g, objects, t + 1, p->instance_row, kTypeRecordSize);
    if (type_record == 0) continue;
    const Ptr<UnitParamRow> unit =
        Ptr<UnitParamRow>(omd_record(g, npc, t + 1, load<u8>(type_record), kUnitParamRowSize[t]));
    if (!unit) continue;
    if (t == PLACE_AIRCRAFT) colour = static_cast<u8>(unit->colour_row);
    const Ptr<UnitClassRecord> model_record =
        Ptr<UnitClassRecord>(omd_record(g, npc, kNpcSecModels, unit->class_index, kModelRecordSize));
    if (!model_record) continue;
    const u8 model = model_record->model_row;
    if (model >= kModelIds) continue;
    if (model >= kFirstModelPrmId) {
      marks[model] |= 1;
    } else {
      const s32 c = Mission_FighterColour(g, static_cast<u32>(r), p->side, colour);
      marks[model] |= static_cast<u8>(1u << (c & 3));
    }
  }

  const Ptr<char> name = f.alloc<char>(kNameBytes);
  for (s32 h = 0; h < kModelIds; ++h) {
    const u8 mark = marks[h];
    if (mark == 0) continue;
    if (h >= kFirstModelPrmId) {
      // The row names the file; a row outside MODEL.PRM's block (or no MODEL.PRM) names none.
      const Block rows = container_block(g, *g_ModelPrm);
      const u32 row = *g_ModelPrm + kModelPrmRowSize * static_cast<u32>(h);
      if (rows.end != 0 && row + kModelPrmRowSize <= rows.end) VLM_LoadingScreen_Loop_60Hz(g, Ptr<const char>(row));
      continue;
    }
    libc::snprintf(g, name, kNameBytes, text(k_MissionAircraftFormat), h);
    VLM_LoadingScreen_Loop_60Hz(g, name);
    for (s32 c = 0; c < kColourVariants; ++c) {
      if (!(mark & (1u << c))) continue;
      libc::snprintf(g, name, kNameBytes, k_MissionColourFormats[c].begin(), h);
      VLM_LoadingScreen_Loop_60Hz(g, name);
    }
  }
}
