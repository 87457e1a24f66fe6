// The event scenes' test fixture: fakes and planted resources.
#include "tests/game/flow/scene_fixture.h"

#include <cstring>
#include <numbers>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/view/view.h"
#include "game/mission/radio/radio_queue.h"
#include "game/player/player_combat.h"
#include "game/replay/engine_sound.h"
#include "game/sound/manager/requests.h"
#include "game/units/targets/targets.h"

using namespace scene_mem;

// Puts the scene code on fakes for the calls it makes and supplies the resources and objects those
// calls hand out. Lambdas that capture the fixture read its fields at call time, so a test can
// change the stream state, drive state, random values or aircraft between steps. A test registers
// resources, enters a script, then steps one frame at a time and reads the recorded calls through
// the saved pointers. Those pointers are null until this runs, so a derived SetUp must call it
// first.
void SceneTest::SetUp() {
  m.fake(CDI_FindByName, [this](Game, CdiRegistryP, Ptr<const char> name) {
    // The guest string is copied out and looked up by its full, case-sensitive text; an
    // unregistered name gives a null entry.
    const auto it = resources.find(word(name.addr()));
    return it == resources.end() ? CdiEntryP{} : CdiEntryP(it->second);
  });
  m.fake(Res_GetByName, [this](Game, Ptr<const char> name) {
    const auto it = resources.find(word(name.addr()));
    return it == resources.end() ? 0u : CdiEntryP(it->second)->data;
  });
  m.fake(CDI_GetDataOffset, [](Game, CdiRegistryP) { return 0x100000u; });
  run_modes = &m.fake(Obj_SetRunMode);
  m.fake(Radio_StopForScene);
  m.fake(Radio_QueueSceneMessage);
  m.fake(Snd_StopAll);
  m.fake(Replay_LoadSounds);
  m.fake(Replay_ResetSounds);
  m.fake(Replay_UpdateAircraftSound);
  sounds = &m.fake(Sfx_Trigger, [](Game, SndManagerP, u32, Ptr<const Vec4>, u32, u32) { return 7; });
  m.fake(Snd_StreamPlay);
  m.fake(Snd_StreamIsBusy, [this](Game, SndStreamCtlP, s32) { return stream_state; });
  stream_stops = &m.fake(Snd_StreamStop);
  m.fake(Snd_SetSuppress);
  m.fake(Snd_SuspendSlots);
  m.fake(Snd_ResumeSlots);
  m.fake(Snd_StopSe);
  m.fake(os::sceUmdGetDriveStat, [this](Game) { return drive_stat; });
  m.fake(os::sceKernelPowerTick);
  // The caller's record argument is ignored: each query gets the one record planted at kPad.
  m.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(kPad); });
  m.fake(Input_GetMask, [](Game, InputStateP) { return 0xFFFFFFFFu; });
  m.fake(Anim_Release);
  m.fake(Obj_KillList);
  m.fake(Gfx_ApplyMaterial);
  m.fake(Gfx_BindTexture);
  rects = &m.fake(Sprite_DrawRect);
  fades = &m.fake(Fade_Start);
  m.fake(Rand_Next, [this](Game) {
    // Zero once the list is used up, so a test plants just the draws it cares about, in call
    // order.
    if (rand_values.empty()) return 0;
    const s32 v = rand_values.front();
    rand_values.erase(rand_values.begin());
    return v;
  });
  m.fake(Rand_FloatRange, [](Game, f32, f32) { return 0.0f; });
  // Binding gives the record a node chain of its own: one node per record.
  auto bind = [](Game, AnimInstanceP a, u32 data, f32 time) {
    a->data = data;
    a->time = time;
    a->node_count = 1;
    // Must stay the same formula as node_of(), or poses planted by a test would land on a node the
    // record does not use.
    a->chain = kNodes + (a.addr() & 0xFFFF) * 2;  // node_of()
  };
  m.fake(Anim_Bind, bind);
  m.fake(Anim_Update);
  m.fake(Anim_Evaluate);
  m.fake(Anim_DriveNode);
  creates = &m.fake(Obj_CreateGlobal, [this](Game, u8, u16, ObjHandler handler, ObjectP, u32) {
    // Shares its counter with Obj_SpawnClass below, so object(n) counts both kinds of creation in
    // one sequence.
    const ObjectP o = new_object();
    if (o) o->handler = handler;
    return o;
  });
  spawns = &m.fake(Obj_SpawnClass, [this](Game, s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32) { return new_object(); });
  m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
  // Handles are plain object addresses here; zero lies below the pool and so gives null.
  m.fake(Obj_FromHandle, [](Game, ObjMgrP, u32 h) { return h >= kObjects ? ObjectP(h) : ObjectP{}; });
  m.fake(Model_StartAnimByName);
  m.fake(Model_SetParamB);
  m.fake(Model_FindNode, [](Game, ObjectP, Ptr<const char>) { return -1; });
  m.fake(Model_UpdateAnim);
  m.fake(Model_DrawObject);
  inputs = &m.fake(Anim_DriveByInputs);
  m.fake(Aircraft_ReloadRacks);
  m.fake(Target_SceneBindAnim);
  m.fake(Target_SceneAnimStep);
  m.fake(Config_CurrentAircraft, [this](Game, ConfigP) { return static_cast<s8>(aircraft); });
  m.fake(Config_CurrentColour, [](Game, ConfigP) { return s8{2}; });
  *g_ft_delta_60HzTicks = 1.0f;
  *g_ft_maxDeltaClamp = 2.0f;
  // The maths' image constants.
  m.plant(k_MtxScaleW, 1.0f);
  m.plant(k_QuatHalfAngle, 0.5f);
  m.plant(k_RadiansPerQuarter, std::numbers::pi / 2);
  m.plant(k_EulerSnap, 1e-6);
  m.plant(k_EulerClampHi, 1.0f);
  m.plant(k_EulerClampLo, -1.0f);
  m.plant(k_EulerQuarterTurns, static_cast<f32>(2.0 / std::numbers::pi));
  m.plant(k_DirectionUpOffset, 1.0f);
}

ObjectP SceneTest::new_object() {
  // A full pool gives null without advancing the counter, which lets tests follow the scene's path
  // for a failed creation.
  if (pool_full || next_object >= kObjectCount) return ObjectP{};
  return object(next_object++);
}

u32 SceneTest::add_resource(const std::string& name, const std::string& bytes) {
  const u32 entry = kEntries + static_cast<u32>(resources.size()) * sizeof(CdiEntry);
  const CdiEntryP e(entry);
  // A long name is cut in the entry only; the map keeps it whole, and the fakes search the map.
  std::strncpy(e->name, name.c_str(), sizeof(e->name) - 1);
  e->data = next_data;
  e->size = static_cast<u32>(bytes.size());
  guest_write(g_ram, next_data, bytes.data(), bytes.size());
  // Keeps addresses on 16 bytes with at least 49 spare bytes after the data: 16 bytes advance by
  // 80, 15 bytes by 64. Tests can plant text just past a resource's end without touching the next
  // one.
  next_data += (static_cast<u32>(bytes.size()) + 64) & ~15u;
  resources[name] = entry;
  return e->data;
}

u32 SceneTest::put_text(const std::string& text, u32 at) {
  // The extra byte copies the terminator; a second text at the same address overwrites the first.
  guest_write(g_ram, at, text.c_str(), text.size() + 1);
  return at;
}

u32 SceneTest::add_camera_path(const std::string& name, const std::vector<std::array<f32, 8>>& frames) {
  // A 32-byte header holds the frame count as 16 bits at offset 8, then come 32 bytes per frame:
  // two frames make 96 bytes, the second starting at 64.
  std::string bytes(32 + 32 * frames.size(), '\0');
  const u16 count = static_cast<u16>(frames.size());
  std::memcpy(&bytes[8], &count, 2);
  for (size_t i = 0; i < frames.size(); ++i) std::memcpy(&bytes[32 + 32 * i], frames[i].data(), 32);
  return add_resource(name, bytes);
}

void SceneTest::enter(const std::string& text, s32 kind, const std::string& name) {
  // The newline closes the last word and the dollar ends the script, so callers pass bare
  // commands.
  const u32 script = add_resource(name, text + "\n$");
  // Kept far above kText, so texts placed at the default address do not overwrite the scene's
  // name.
  const u32 name_addr = put_text(name, kText + 0xF000);
  Scene_Enter(g(), script, name_addr, kind);
}

s32 SceneTest::step(f32 delta) {
  *g_ft_delta_60HzTicks = delta;
  // In the script tests this gives 1 while the scene runs and 2 in the frame its END is reached.
  return Scene_Begin(g());
}

std::string SceneTest::word(u32 addr) const {
  char buf[256];
  guest_strcpy(g_ram, addr, buf, sizeof(buf));
  return buf;
}
