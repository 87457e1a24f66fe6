// A loaded replay save with hostile bytes: the input becomes the save image's header, the start
// of its object table and the start of its stream, the image is stamped as the save screens
// accept it (byte sum and end marker right), then the real Replay_ApplyLoadedSave restores the
// recording from it, the stream's records are walked from the first record to play until the
// last recorded frame or the stream's end, and the real playback plays up to 60 frames of it
// (until it has come round twice):
// objects re-created by replay id from the object table (a small pool that runs out), posed
// from each record, and the records' events played on them. The camera, the objects' set-up and
// what the events start (effects, shots, sounds) are fakes.
// The machine is set up once per process; each run puts it back as it was when it ends, so
// that every input runs on the same machine whatever ran before it.
//
// Whatever the image says, the walk and the playback end, and guest memory outside the replay
// region, the configuration block, the match's resource data, the object pool, the player's
// block and the camera words stays as it was.
//
// Built on request with the game (a fuzz build configured with -DKESTRIN_FUZZ_GAME=ON, target
// fuzz_replay_load); its seeds are corpus/replay_load.
//
// Input: 512 header bytes (a shorter input is the header's start), then a u16 length and that
// many bytes of the object table (from bank 0's allocation word), then the stream buffer's
// bytes from its base.
#include <algorithm>
#include <cstring>
#include <vector>

#include "game/effects/effects.h"
#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/player/player_sounds.h"
#include "game/replay/engine_sound.h"
#include "game/replay/replay_playback.h"
#include "game/replay/replay_record.h"
#include "game/replay/replay_save.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/units/targets/targets.h"
#include "game/units/unit_devices.h"
#include "game/weapons/gun.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/game/game_fakes.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kRegion = 0x09400000;
constexpr u32 kStreamBytes = 0x4000 + 16;
// The walk's bound: records are at least their 8-byte header, and a stream without an end
// mark runs round the buffer, from the first record to the buffer's end and then from its base
// the same way each time, so two rounds' worth has shown every record it can reach.
constexpr u32 kMaxRecords = 2 * (kStreamBytes / 8 + 1);
// Two seconds of playback: a short replay plays to its end and starts again, a stream without
// an end mark comes round to its first record. Once the playback has come back twice (its next
// record lies at or before the one it played), every further frame plays what those did, and
// the playback ends there: a replay of one large record would otherwise play it on each of the
// 60 frames, and one of a bad record start again on each, every start and stop a walk over the
// 512 object handles.
constexpr s32 kFrames = 60;
constexpr u32 kRounds = 2;
constexpr u32 kPool = 0x09600000;  // the objects playback makes, 0x200 apart
constexpr u32 kPoolObjects = 24;
constexpr u32 kPad = 0x09680000;

class Harness {
 public:
  Harness() {
    m_.record_calls = false;  // no run reads them
    // A region with a stream of 16 KB, which holds any input (the game's is 512 KB): a record
    // may claim the whole stream, and one of 500 KB, all of it entries, is half a minute of
    // playback under the fuzzer's instrumentation and finds nothing a shorter one does not.
    Replay_InitBuffers(m_.game(), kRegion, sizeof(ReplayCarve) + kStreamBytes);
    // Handles are addresses; an object of the pool is alive while its state byte is set.
    m_.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
    m_.fake(Obj_FromHandle, [](Game, ObjMgrP, u32 h) {
      return h >= kPool && h < kPool + 0x200 * kPoolObjects && ObjectP(h)->state != 0 ? ObjectP(h) : ObjectP();
    });
    m_.fake(Obj_CreateGlobal, [this](Game, u8, u16, ObjHandler, ObjectP, u32) { return make(); });
    m_.fake(Target_SpawnFromTable, [this](Game, s32, ObjectP, s32) { return make(); });
    m_.fake(Target_ExtraStateAddr, [](Game, ObjectP o) { return Ptr<u8>(o.addr() + 0x1F0); });
    m_.fake(Target_PartPos, [](Game, ObjectP o, s32 i) { return TargetPartP(o.addr() + 0x80 + 0x40 * (i & 3)); });
    m_.fake(Target_PartStateAddr, [](Game, ObjectP o, s32 i) { return Vec4P(o.addr() + 0x180 + 0x10 * (i & 3)); });
    m_.fake(Target_SaveTable);
    m_.fake(Target_RestoreTable);
    m_.fake(Target_ReplayUpdateParts);
    m_.fake(Obj_SpawnClass);
    m_.fake(Obj_GetRunMode);
    m_.fake(Obj_SetRunMode);
    m_.fake(Obj_KillList, [this](Game, u8) { pool_used_ = 0; });
    m_.fake(Obj_FlushDead);
    m_.fake(Model_StartAnimByName);
    m_.fake(Model_GetResByName);
    m_.fake(Replay_SetupPuppet);
    m_.fake(Obj_SetState);
    m_.fake(Model_SetParamB);
    m_.fake(Model_ReleaseAnim);
    m_.fake(Gun_ReplayFire);
    m_.fake(Gun_ReplayImpact);
    m_.fake(Fx_SetStopFlag);
    m_.fake(Fx_ClearKindLatch);
    m_.fake(Fx_StartCameraShake);
    m_.fake(Fx_ReleaseTube);
    m_.fake(Player_PlayDistanceSe);
    m_.fake(Snd_UpdateSe3D);
    m_.fake(Snd_SetSePosition);
    m_.fake(ReplayCam_Update);
    m_.fake(ReplayCam_ResetSway);
    m_.fake(Replay_LoadSounds);
    m_.fake(Replay_ResetSounds);
    m_.fake(Replay_UpdateAircraftSound);
    m_.fake(Sfx_Trigger, [](Game, SndManagerP, u32, Ptr<const Vec4>, u32, u32) -> s32 { return 1; });
    m_.fake(Snd_StopSe);
    m_.fake(Snd_StopAll);
    m_.fake(Fade_Start);
    m_.fake(Fade_GetFlags);
    m_.fake(Res_GetByName);
    m_.fake(Rand_Range);
    m_.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(kPad); });
    m_.fake(Input_GetMask);
    m_.fake(os::sceKernelPowerTick);
    clean_.take(m_);
  }

  void run(const u8* data, size_t size) {
    pool_used_ = 0;
    Game g = m_.game();
    const u32 image = *g_ReplaySaveImage, image_size = *g_ReplaySaveImageSize;
    guest_fill(image, 0, image_size, image_size);
    const size_t header = std::min<size_t>(size, kReplaySaveHeaderBytes);
    m_.poke_bytes(image, data, header);
    data += header, size -= header;
    if (size >= 2) {
      const size_t table =
          std::min<size_t>({size - 2, size_t{data[0]} | size_t{data[1]} << 8, sizeof(ReplaySlotBank) * 2});
      m_.poke_bytes((*g_ReplaySlots).addr(), data + 2, table);
      data += 2 + table, size -= 2 + table;
      const size_t stream = std::min<size_t>(size, g_ReplayStream->capacity + 16);
      m_.poke_bytes(g_ReplayStream->base, data, stream);
    }
    // The save screens apply only an image whose sum and end marker are right. The sum is the
    // game's (every byte after the sum word), taken here without the coverage of a comparison
    // per byte; the game's own check is asked of the first image, which shows the two agree.
    const Ptr<ReplaySaveHeader> h(image);
    h->end_marker = kReplaySaveEndMarker;
    h->byte_sum = byte_sum(image, image_size);
    if (!stamp_checked_) FUZZ_CHECK(ReplaySave_ImageValid(g) == 1);
    stamp_checked_ = true;

    ram_check_.take(m_);
    Replay_ApplyLoadedSave(g);
    const u32 first = *g_ReplayFirstRecord;
    FUZZ_CHECK(first >= g_ReplayStream->base && first + 8 <= g_ReplayStream->base + g_ReplayStream->capacity + 16);
    walk(first);
    play();
    check_unchanged();
    clean_.restore(m_);
  }

 private:
  // The records from the first to play, as playback takes them, on a copy of the stream.
  void walk(u32 first) {
    Game g = m_.game();
    GuestFrame frame(g);
    const ReplayStreamP s = frame.alloc<ReplayStream>();
    *s = *g_ReplayStream;
    ReplayStream_SetTail(g, s, first);
    const Ptr<u32> seq = frame.alloc<u32>(), bytes = frame.alloc<u32>();
    for (u32 n = 0; n < kMaxRecords; ++n) {
      const u32 payload = ReplayStream_Next(g, s, seq, bytes);
      if (payload == 0) break;
      FUZZ_CHECK(payload >= s->base && payload + *bytes <= s->base + s->capacity + 16);
      if (*seq >= *g_ReplayLastFrame) break;
    }
  }

  // Up to kFrames frames of playback (looping at the last frame), then the stop.
  void play() {
    Game g = m_.game();
    guest_fill(kPool, 0, 0x200 * kPoolObjects, 0x200 * kPoolObjects);
    pool_used_ = 0;
    *g_ReplaySaveDialog = 0;
    Replay_Start(g, 1, 1, 0);
    u32 rounds = 0;
    for (s32 n = 0; n < kFrames && *g_ReplayPlaying && rounds < kRounds; ++n) {
      const u32 before = g_ReplayStream->tail;
      Replay_Control(g);
      if (g_ReplayStream->tail <= before) ++rounds;
    }
    Replay_Stop(g, 1);
    FUZZ_CHECK(*g_ReplayPlaying == 0);
  }
  FUZZ_UNCOVERED u32 byte_sum(u32 image, u32 size) const {
    u32 sum = 0;
    for (u32 i = 4; i < size; ++i) sum += m_.ram[image + i];
    return sum;
  }

  ObjectP make() {
    if (pool_used_ == kPoolObjects) return ObjectP();
    const ObjectP o(kPool + 0x200 * pool_used_++);
    guest_fill(o, 0, sizeof(GameObject));
    o->state = 1;
    return o;
  }

  // Guest memory the load and the playback may write: anything else changed is a finding.
  void check_unchanged() const {
    ram_check_.check(m_, {
                             {kRegion, kRegion + kReplayRegionBytes},
                             {g_Config.addr, g_Config.addr + g_Config.size()},
                             {g_NetMatchResData.addr, g_NetMatchResData.addr + g_NetMatchResData.size()},
                             {g_NetMatchResSlots.addr, g_NetMatchResSlots.addr + g_NetMatchResSlots.size()},
                             {g_NetMatchResNames.addr, g_NetMatchResNames.addr + g_NetMatchResNames.size()},
                             {kPool, kPool + 0x200 * kPoolObjects},
                             {g_PlayerAircraft.addr, g_PlayerAircraft.addr + g_PlayerAircraft.size()},
                             {g_ActiveCamera.addr, g_ActiveCamera.addr + 4},
                             {g_PlayerFlightRow.addr, g_PlayerFlightRow.addr + 4},
                             {g_ReplayCamRestart.addr, g_ReplayCamRestart.addr + 4},
                             {g_ReplayPresenter.addr, g_ReplayPresenter.addr + 4},
                             {g_DeviceEventLatch.addr, g_DeviceEventLatch.addr + 4},
                         });
  }

  GameMachine m_;
  FuzzMachineState clean_;
  FuzzRamCheck ram_check_{clean_};
  u32 pool_used_ = 0;
  bool stamp_checked_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = new Harness();
  harness->run(data, size);
  return 0;
}
