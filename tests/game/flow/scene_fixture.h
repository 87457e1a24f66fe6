// The event scenes' tests: the scene code over the game's own libc and maths, with fakes for the
// registry (resources by name from a small map), objects (handed out from a planted pool), the
// sound, radio, fade, input and animation calls it makes.
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/engine/anim/anim.h"
#include "game/engine/fade/fade.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/view/view.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/stream_control.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/scene/scene.h"
#include "tests/game/flow/flow_fixture.h"

namespace scene_mem {
inline constexpr u32 kText = 0x08900000;     // scripts
inline constexpr u32 kEntries = 0x08910000;  // registry entries
inline constexpr u32 kData = 0x08920000;     // resource data
inline constexpr u32 kObjects = 0x08940000;  // the object pool of the fakes
inline constexpr u32 kNodes = 0x08950000;    // animation nodes bound to records
inline constexpr u32 kPad = 0x08960000;
inline constexpr u32 kObjectCount = 64;
}  // namespace scene_mem

class SceneTest : public FlowTest {
 protected:
  std::map<std::string, u32> resources;  // registered name -> entry
  u32 next_data = scene_mem::kData;
  u32 next_object = 0;
  bool pool_full = false;
  std::vector<s32> rand_values;  // Rand_Next, one per call (0 after)
  u16 stream_state = 3;
  s32 drive_stat = 0x20;
  u32 pad_pressed = 0;
  s32 aircraft = 4;

  FakeCalls<FadeP, u8, f32>* fades = nullptr;
  FakeCalls<u8, u16, ObjHandler, ObjectP, u32>* creates = nullptr;
  FakeCalls<s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32>* spawns = nullptr;
  FakeCalls<SndManagerP, u32, Ptr<const Vec4>, u32, u32>* sounds = nullptr;
  FakeCalls<SndStreamCtlP, s32>* stream_stops = nullptr;
  FakeCalls<GfxStateP, Ptr<const f32>, Vec4CP, Ptr<const f32>>* rects = nullptr;
  FakeCalls<s32>* run_modes = nullptr;
  FakeCalls<u32, u32, f32, f32, f32, f32, f32, f32>* inputs = nullptr;

  void SetUp() override;

  // A registry resource of `bytes` bytes at the next data address (its entry's data word).
  u32 add_resource(const std::string& name, const std::string& bytes);
  // A script text placed at kText (not registered): its address.
  u32 put_text(const std::string& text, u32 at = scene_mem::kText);
  // A camera path of frames (eye x, eye y, eye z, target x, y, z, roll, fov) each.
  u32 add_camera_path(const std::string& name, const std::vector<std::array<f32, 8>>& frames);
  // Enters a scene whose script is `text` (registered as name), with the kind given.
  void enter(const std::string& text, s32 kind = 0, const std::string& name = "ev_test.scr");
  // One frame step with the delta given.
  s32 step(f32 delta = 1.0f);
  std::string word(u32 addr) const;
  // The object the n-th Obj_CreateGlobal or Obj_SpawnClass returned.
  ObjectP object(u32 n) const { return ObjectP(scene_mem::kObjects + n * sizeof(GameObject)); }
  // The node the bind fake gives a record (its address follows from the record's).
  AnimNodeP node_of(SceneRecordP r) const {
    return AnimNodeP(scene_mem::kNodes + (r.at(&SceneRecord::anim).addr() & 0xFFFF) * 2);
  }
  ObjectP new_object();
};
