// A loaded game save with hostile bytes: the input becomes the save image (the progress block
// as the data file holds it) and the name it was read under, the image is stamped as the save
// flows accept it (its byte sum and format marker right: any editor can forge both), then the real
// Save_ApplyLoadedData copies it over the live configuration and the profile identity, and the
// game's readers of that progress run on it as a played mission would run them: the unlocks
// queued in it applied and listed, a mission record begun and committed with the mission,
// difficulty and aircraft the image names, the stats added, the mission awarded, the unlock
// and option look-ups, and a load of the slot the image names. The sound calls are fakes.
// The machine is set up once per process; each run puts it back as it was when it ends.
//
// Whatever the image says, guest memory outside the configuration block, the profile identity
// and the stack stays as it was.
//
// Built on request with the game (a fuzz build configured with -DKESTRIN_FUZZ_GAME=ON, target
// fuzz_save_image); its seeds are corpus/save_image.
//
// Input: one byte of flags (bit 0: apply with the slot, as the profile load does; bit 1: the
// stats of a multiplayer match), 20 bytes of the save name, then the image from its byte 4 (a
// shorter input leaves the rest zero; the checksum word is the harness's).
#include <algorithm>
#include <cstring>

#include "game/engine/config/config.h"
#include "game/engine/sysdlg/save_request.h"
#include "game/flow/unlock_tables.h"
#include "game/save/save.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/stream_control.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/game/game_fakes.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kWorkBuffer = 0x09400000;  // the request's work buffer; the image lies at +4096
constexpr u32 kNameBytes = 20;

class Harness {
 public:
  Harness() {
    m_.record_calls = false;  // no run reads them
    m_.fake(Snd_ApplyMusicVolume);
    m_.fake(Snd_ApplyVolumeSetting1);
    m_.fake(Snd_ApplyVolumeSetting2);
    m_.fake(Aircraft_MasteryDivisor, [](Game, s32) { return 100000; });
    SaveReq_SetWorkBuffer(m_.game(), g_SaveReq.ptr(), kWorkBuffer);
    clean_.take(m_);
  }

  void run(const u8* data, size_t size) {
    Game g = m_.game();
    const u8 flags = size > 0 ? data[0] : 0;
    const size_t skip = std::min<size_t>(size, 1);
    data += skip, size -= skip;
    const size_t name = std::min<size_t>(size, kNameBytes);
    m_.poke_bytes(SaveReq_GetSaveName(g, g_SaveReq.ptr()).addr(), data, name);
    data += name, size -= name;
    const u32 image = save_image(g);
    m_.poke_bytes(image + 4, data, std::min<size_t>(size, kSaveImageBytes - 4));
    SaveImageP(image)->format_marker = kSaveFormatMarker;
    save_hdr<SaveHdrOp::TotalSize, kSaveHdrProfile>(g, image);
    FUZZ_CHECK((save_hdr<SaveHdrOp::Checksum, kSaveHdrProfile>(g, image) == 1));

    ram_check_.take(m_);
    Save_ApplyLoadedData(g, flags & 1);
    read_progress(g, flags);
    check_unchanged();
    clean_.restore(m_);
  }

 private:
  // What the game reads of its progress between the load and the next save, in the order a
  // mission's end runs it.
  static void read_progress(Game g, u8 flags) {
    const ConfigP c = g_Config.ptr();
    Config_GetNewUnlockCount(g, c);
    for (s32 i = -1; i <= 64; ++i) Config_GetNewUnlockId(g, c, i);
    Config_BeginMissionRecord(g, c, Config_GetMissionId(g, c), Config_GetDifficulty(g, c),
                              Config_CurrentAircraft(g, c));
    Config_AccumulateStats(g, c, flags & 2 ? PLAYMODE_MULTIPLAYER : 0);
    Config_UpdateProgress(g, c);
    for (s32 id = -1; id <= 260; id += 7) Config_TestUnlockId(g, c, id);
    for (s32 i = 0; i < 4; ++i) Config_GetAircraftOption(g, c, Config_CurrentAircraft(g, c), i);
    Config_GetOptionGrid(g, c, Config_GetByte327(g, c), Config_GetByte333(g, c));
    Config_GetOptionByte7062(g, c, Config_GetByte7052(g, c));
    // A slot's record loaded as the load screen loads the slot the image names.
    const s8 slot = SaveImageP(g_Config.addr + kConfigProgressStart)->current_slot;
    if (slot >= 0 && slot < 3)
      Config_CopyBlock96(g, c, c.at(&GameConfig::campaign),
                         CampaignP(c.at(&GameConfig::campaign_slots).addr() + kSaveSlotRecordBytes * u32(slot)));
    Config_ClearNewUnlocks(g, c);
  }

  void check_unchanged() const {
    ram_check_.check(m_, {
                             {g_Config.addr, g_Config.addr + g_Config.size()},
                             {g_ProfileIdentity.addr, g_ProfileIdentity.addr + g_ProfileIdentity.size()},
                         });
  }

  GameMachine m_;
  FuzzMachineState clean_;
  FuzzRamCheck ram_check_{clean_};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = new Harness();
  harness->run(data, size);
  return 0;
}
