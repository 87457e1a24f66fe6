// The mission script engine with hostile mission data: the input's bytes become the script, the
// placement and the unit containers as the disc holds them, registered under their names and
// bound by the real binders; the mission then spawns its placements and runs 60 ticks of the
// real controller tick (goals, counter timers, hazard, the eleven trigger tables, meter, clock)
// with destruction events raised at the ticks the input names, over a few planted units.
// Everything the mission system calls beyond its core, the campaign, the radio and the script
// engine is a fake.
// The machine is set up once per process; each run puts it back as it was when it ends, so
// that every input runs on the same machine whatever ran before it.
//
// Whatever the data says, the run ends (no action cycle, no hang), and guest memory outside the
// work block and slot table, the registered containers, the configuration block, the mission's
// globals, the planted units and the stack stays as it was.
//
// Built on request with the game (a fuzz build configured with -DKESTRIN_FUZZ_GAME=ON, target
// fuzz_mission_script); its seeds and dictionary are corpus/mission_script and
// dict/mission_script.dict.
//
// Input: 8 bytes of set-up (campaign index, state, difficulty, play mode, progress word, unit
// mask, target count), then three blocks each a u16 length and the container's bytes (script,
// placements, units), then events of two bytes (tick, slot).
#include <cstring>
#include <vector>

#include "game/engine/fade/fade.h"
#include "game/engine/math/random.h"
#include "game/engine/math/vec_value.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/input/input.h"
#include "game/effects/unit_effect.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/music/music.h"
#include "game/mission/radio.h"
#include "game/engine/objects/object_services.h"
#include "game/mission/script/script.h"
#include "game/frontend/menu_cursor.h"
#include "game/player/player.h"
#include "game/player/player_sounds.h"
#include "game/player/player_status.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/units/ai_math.h"
#include "game/units/entity.h"
#include "game/units/focus_entity.h"
#include "game/units/slot_services.h"
#include "game/units/targets/targets.h"
#include "game/units/unit_library.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/game/game_fakes.h"
#include "tests/support/game_machine.h"

namespace {

// Two seconds of mission: every trigger table runs 60 times, time enough for the counter timers
// and the events the input names (its tick bytes taken modulo the run), at a fifth of the time
// 300 ticks took.
constexpr s32 kTicks = 60;
constexpr u32 kPlayer = 0x09700000;
constexpr u32 kPad = 0x09700400;
constexpr u32 kUnits = 0x09710000;    // planted unit objects, 0x200 apart
constexpr u32 kRecords = 0x09720000;  // their records, 0x100 apart
constexpr u32 kPose = 0x09730000;
constexpr u32 kHeap = 0x09400000;  // the registry's heap: the containers
constexpr u32 kHeapBytes = 0x00100000;
constexpr s32 kFirstUnitSlot = 2;
constexpr s32 kUnitSlots = 8;

struct Reader {
  const u8* p;
  size_t left;
  u8 byte() {
    if (!left) return 0;
    --left;
    return *p++;
  }
  u16 word() { return static_cast<u16>(byte() | (byte() << 8)); }
  std::vector<u8> block() {
    size_t n = word();
    if (n > left) n = left;
    std::vector<u8> out(p, p + n);
    p += n;
    left -= n;
    return out;
  }
};

class Harness {
 public:
  Harness() {
    m_.record_calls = false;  // no run reads them
    m_.fake(Obj_SpawnClass);
    m_.fake(Target_Count, [this](Game) { return target_count_; });
    m_.fake(Target_SpawnFromTable);
    fuzz_fake_hud(m_);
    fuzz_fast_registry_lookup(m_);
    m_.fake(Player_SetPlacement);
    m_.fake(Player_PlaySe);
    m_.fake(Mission_PlayEventScene);
    m_.fake(Config_OrWord338, [](Game, ConfigP c, u16 bits) { c->bits338 = static_cast<u16>(c->bits338 | bits); });
    m_.fake(Nav_GetScreen, [](Game, u32) { return s8{12}; });
    m_.fake(Bgm_PlayByName);
    m_.fake(Bgm_Stop);
    m_.fake(Snd_StopAll);
    m_.fake(Rand_Next, [this](Game) { return static_cast<s32>(++rand_ & 0x7FFF); });
    m_.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(kPad); });
    m_.fake(Input_GetMask, [](Game, InputStateP) { return 0u; });
    m_.fake(Fade_IsRunning);
    m_.fake(Fade_GetFlags);
    m_.fake(Fade_Start);
    m_.fake(Obj_FromHandle);
    m_.fake(Fx_SetClassGFlag);
    m_.fake(Mission_PhaseTransition, [](Game) { return 1; });
    m_.fake(Mission_ClearSequence, [this](Game) { return static_cast<s32>(++sequence_ < 60); });
    m_.fake(Mission_EndSequence, [this](Game) { return static_cast<s32>(++sequence_ < 60); });
    m_.fake(Entity_GetSharedValue);
    // The units' own code: slots count as active with an object and a record; steps move the
    // step byte; destruction and deactivation zero the hit points.
    m_.fake(Entity_IsSlotActive, [](Game, s32 n) {
      if (n < 0 || n >= kEntitySlots) return 0;
      const Ptr<EntitySlot> s = g_EntitySlots[n];
      return n == 0 ? (s->object ? 1 : 0) : (s->object && s->record ? 1 : 0);
    });
    m_.fake(Entity_IsOutOfPlay, [](Game, UnitP, RecordP r) { return !r || r->state == REC_DESTROYED ? 1 : 0; });
    m_.fake(Entity_SetStep, [](Game, UnitP, RecordP r, u32 step) { r->step = static_cast<u8>(step); });
    m_.fake(Entity_AdvanceStep, [](Game, UnitP, RecordP r) { r->step = static_cast<u8>(r->step + 1); });
    m_.fake(Entity_DeactivateSlot, [](Game, s32 n) {
      if (n >= 0 && n < kEntitySlots && g_EntitySlots[n]->object) g_EntitySlots[n]->object->hit_points = 0;
    });
    m_.fake(Entity_CheckDestroyed, [](Game g, UnitP o, RecordP r) {
      if (!r || r->state == REC_DESTROYED || o->hit_points > 0) return;
      r->state = REC_DESTROYED;
      Mission_RaiseEvent(g, o->entity_slot);
    });
    m_.fake(Ai_IsWithinRange, [](Game, Vec4P p, Vec4P q, f32 r) {
      const Vec4 d = vec::sub(*p, *q);
      return vec::length3(d) <= r ? 1 : 0;
    });
    set_up();
    clean_.take(m_);
  }

  void run(const u8* data, size_t size) {
    Game g = m_.game();
    Reader in{data, size};
    const u8 index = in.byte();
    const u8 state = in.byte();
    const u8 difficulty = in.byte();
    const u8 play_mode = in.byte();
    const u16 progress = in.word();
    const u8 unit_mask = in.byte();
    target_count_ = in.byte() % 16;
    const std::vector<u8> script = in.block();
    const std::vector<u8> placements = in.block();
    const std::vector<u8> units = in.block();

    sequence_ = 0;
    rand_ = 0;
    g_Config->difficulty = difficulty;
    g_Config->play_mode = play_mode % 3;
    g_Config->bits338 = progress;
    resource(k_MissionScriptName.addr, script);
    resource(k_MissionObjName.addr, placements);
    resource(k_MissionNpcName.addr, units);
    Mission_BindTables(g, 0);
    Mission_BindObjTables(g, 0);
    const MissionWorkP w = g_MissionWork.ptr();
    w->mission_index = static_cast<s8>(index % 31);
    Mission_SpawnInitial(g);
    w->state = state & 3;
    w->meter_rise_period = static_cast<u8>(index >> 5);
    plant_units(unit_mask);
    ram_check_.take(m_);

    for (s32 t = 0; t < kTicks; ++t) {
      Mission_Tick(g);
      // Events of this tick: the input's remaining pairs, in order.
      Reader events = in;
      while (events.left >= 2) {
        const u8 tick = events.byte();
        const u8 slot = events.byte();
        if (tick % kTicks == t) Mission_RaiseEvent(g, slot);
      }
      FUZZ_CHECK(*g_MissionActionDepth == 0);
    }
    check_unchanged();
    clean_.restore(m_);
  }

 private:
  // Registers bytes under the name at a guest address, as the archive readers would.
  void resource(u32 name, const std::vector<u8>& bytes) {
    Game g = m_.game();
    const CdiRegistryP r = g_CDI_Registry.ptr();
    const s32 i = CDI_AllocEntry(g, r, Ptr<const char>(name), static_cast<u32>(bytes.size()));
    if (i < 0 || bytes.empty()) return;
    m_.poke_bytes(CDI_EntryAt(g, r, i)->data, bytes.data(), bytes.size());
  }

  // The machine every run starts from: the registry with its heap and first level, the
  // configuration, the mission's work, the slots, the player and the pad cleared, the player's
  // object in place. Set up once; each run puts it back when it ends.
  void set_up() {
    const CdiRegistryP r = g_CDI_Registry.ptr();
    guest_fill(r, 0, sizeof(CdiRegistry));
    r->heap_base = kHeap;
    r->heap_size = kHeapBytes;
    r->header = r.at(&CdiRegistry::levels).begin();
    CDI_InitLevelHeader(m_.game(), r, kHeap, kCdiFirstEntry, Ptr<const s32>{});
    guest_fill(g_Config.ptr(), 0, sizeof(GameConfig));
    guest_fill(g_MissionWork.ptr(), 0, sizeof(MissionWork));
    guest_fill(g_EntitySlots.ptr(), 0, g_EntitySlots.size());
    guest_fill(ObjectP(kPlayer), 0, sizeof(GameObject));
    guest_fill(Ptr<PadRecord>(kPad), 0, sizeof(PadRecord));
    *g_PlayerTransform = ObjectP(kPlayer);
    ObjectP(kPlayer).as<CombatUnit>()->hit_points = 1000;
    *g_FocusFarPoint = Vec4{};
    *g_MissionActionDepth = 0;
  }

  void plant_units(u8 mask) {
    for (s32 k = 0; k < kUnitSlots; ++k) {
      if (!(mask & (1u << k))) continue;
      const s32 slot = kFirstUnitSlot + k;
      const UnitP o(kUnits + 0x200u * static_cast<u32>(k));
      const RecordP r(kRecords + 0x100u * static_cast<u32>(k));
      guest_fill(o, 0, sizeof(CombatUnit));
      guest_fill(r, 0, sizeof(UnitRecord));
      o->hit_points = static_cast<s16>(50 * (k + 1));
      o->entity_slot = static_cast<s16>(slot);
      o->pos = Vec4{100.0f * static_cast<f32>(k), 10.0f * static_cast<f32>(k), -50.0f * static_cast<f32>(k), 0.0f};
      r->state = REC_RUNNING;
      r->pose = Ptr<UnitPoseBlock>(kPose);
      r->placement = Ptr<MissionPlacement>(
          omd_record(m_.game(), g_MissionObjTables.addr, kObjSecPlacements, slot, kPlacementSize));
      if (!r->placement) r->placement = Ptr<MissionPlacement>(kPose + 0x100);
      g_EntitySlots[slot]->object = o;
      g_EntitySlots[slot]->record = r;
    }
  }

  // Guest memory the run may write: anything else changed is a finding.
  void check_unchanged() const {
    const CdiRegistryP reg = g_CDI_Registry.ptr();
    ram_check_.check(m_, {
                             {g_MissionWork.addr, g_EntitySlots.addr + g_EntitySlots.size()},
                             {g_MissionScript.addr, g_MissionLevelTables.addr + g_MissionLevelTables.size()},
                             {g_Config.addr, g_Config.addr + g_Config.size()},
                             {reg.addr(), reg.addr() + static_cast<u32>(sizeof(CdiRegistry))},
                             {kHeap, kHeap + kHeapBytes},
                             {kPlayer, kPose + 0x200},
                         });
  }

  GameMachine m_;
  FuzzMachineState clean_;
  FuzzRamCheck ram_check_{clean_};
  s32 target_count_ = 0;
  s32 sequence_ = 0;
  u32 rand_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = new Harness();
  harness->run(data, size);
  return 0;
}
