// The archive's records with hostile bytes, read by the game code that reads them from the disc
// and from a mod's assets/ and new/ folders: the input is the archive, its region index first.
// The real CDI_LoadIndex reads the index, the real CDI_LoadRegion loads the first regions it
// names (their plain and packed records inflated into the registry's heap, registered, their
// ids entered in the id map), and the real registration callback files every model and texture
// record in the graphics slots, relocating models in place. Then the readers of what was
// registered run as the game runs them: the model look-ups of nodes, subtrees, locators and the
// rest pose; the texture look-up of every element; a sprite-pack view bound to every data
// record with its entries, parts and keys looked up; the weapon and aircraft parameter tables read by
// name. The archive read is a fake over the input; so is the volatile memory's lock.
// The machine is set up once per process; each run puts it back as it was when it ends.
//
// Whatever the archive says, the run ends, and guest memory outside the registry's block, the
// work window, the registry record and the loader's globals, the graphics state, the weapon
// table pointers, the harness's scratch and the stack stays as it was.
//
// Built on request with the game (a fuzz build configured with -DKESTRIN_FUZZ_GAME=ON, target
// fuzz_archive_records); its seeds and dictionary are corpus/archive_records and
// dict/archive_records.dict.
//
// Input: the archive from its first byte, as REGFILE.CDI holds it: the 32-byte index header
// (+12 the region count), 48-byte region records (name, list entries, offset, length), then
// anything the regions' offsets name, counted from the archive's start (the bytes past the
// input read as zeros).
#include <algorithm>
#include <cstring>

#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/game_boot.h"
#include "game/flow/respack/respack.h"
#include "game/flow/unlock_tables.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/model/model_res.h"
#include "game/menu/text/sprite_text.h"
#include "game/player/aircraft_setup.h"
#include "game/weapons/weapons.h"
#include "game/world/world_helpers.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/game/game_fakes.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kArchiveStart = 0x800;  // where the archive lies on the disc: not 0, so it is never looked up
constexpr u32 kBlock = 0x09000000;    // the registry's block: its buffers, then the heap
constexpr u32 kHeapBytes = 0x100000;
constexpr u32 kBlockEnd = kBlock + kCdiBuffersBytes + kHeapBytes;
constexpr u32 kWindow = 0x09400000;  // the volatile memory the loader borrows as its work window
constexpr u32 kWindowBytes = 0x80000;
constexpr u32 kScratch = 0x09600000;  // region names, the view, the readers' outputs
constexpr u32 kScratchBytes = 0x10000;
constexpr u32 kRegionsLoaded = 4;  // the first regions the index names
constexpr s32 kLookups = 16;       // entries, parts, elements and aircraft each reader looks at

// The name fragments that make a record a model (kind 0) or a texture (kind 1); the image's own
// are game data, so the harness plants short ones of its own (as do the registry's tests).
constexpr const char* kKindFragments[5] = {"_M", ".mdz", "_T", ".tim", "_MX"};

const u8* g_input = nullptr;
size_t g_input_size = 0;

class Harness {
 public:
  Harness() {
    m_.record_calls = false;  // no run reads them
    for (u32 i = 0; i < 5; ++i) m_.poke_str(k_CDI_KindFragment0.addr() + 8 * i, kKindFragments[i]);
    m_.poke_str(k_WpnPrmName.addr(), "WPN_PRM.PRM");
    m_.poke_str(k_TpParamName.addr(), "TP_PARAM.PRM");
    m_.poke_str(k_PlParamName.addr(), "PL_PARAM.PRM");
    m_.poke_str(k_PlayerPlParamName.addr(), "PL_PARAM.PRM");

    // The archive read: the input's bytes at the offset, zeros past its end.
    m_.fake(CDI_ReadArchive, [](Game g, CdiRegistryP, u32 destination, u32 offset, u32 count, s32) -> u32 {
      const u64 from = offset >= kArchiveStart ? offset - kArchiveStart : g_input_size;
      const size_t have = from < g_input_size ? std::min<size_t>(count, g_input_size - from) : 0;
      if (have) guest_write(g.ram(), destination, g_input + from, have);
      const u32 rest = count - static_cast<u32>(have);
      guest_fill(destination + static_cast<u32>(have), 0, rest, rest);
      return count;
    });
    m_.fake(CDI_LockVolatileMem, [](Game, Ptr<u32> start, Ptr<u32> length) {
      *start = kWindow;
      *length = kWindowBytes;
    });
    m_.fake(CDI_UnlockVolatileMem);

    // The registry as CDI_RegistryInit leaves it (set up by hand: that one asks the OS for the
    // archive's place and a semaphore), on the loader thread, with the archive's place known.
    const Game g = m_.game();
    const CdiRegistryP r = g_CDI_Registry.ptr();
    CDI_RegistryCtor(g, r);
    *g_CDI_RegionIndex = Ptr<CdiIndexHeader>(kBlock);
    *g_CDI_ListBuffer = kBlock + kCdiIndexBytes;
    *g_CDI_IdTable = Ptr<s16>(kBlock + kCdiIndexBytes + kCdiListBufferBytes);
    r->heap_base = kBlock + kCdiBuffersBytes;
    r->heap_size = kHeapBytes;
    r->header = r.at(&CdiRegistry::levels).begin();
    r->archive_start = kArchiveStart;
    r->chunk_size = kCdiStepBytes;
    r->inflate_window = kCdiStepBytes;
    const Ptr<s32> counters(kScratch);
    for (u32 i = 0; i < 3; ++i) counters[i] = kCdiFirstEntry;
    CDI_InitLevelHeader(g, r, r->heap_base, kCdiFirstEntry, counters);
    CDI_SaveLevel(g, r, 0);
    *g_CDI_LoaderBusyFlag = 1;
    clean_.take(m_);
  }

  void run(const u8* data, size_t size) {
    g_input = data, g_input_size = size;
    const Game g = m_.game();
    const CdiRegistryP r = g_CDI_Registry.ptr();
    ram_check_.take(m_);

    CDI_LoadIndex(g, r);
    CDI_SetRegisterCallback(g, r, CDI_OnResourceRegistered);
    const Ptr<CdiIndexHeader> index = *g_CDI_RegionIndex;
    const u32 regions = std::min(index->region_count, kRegionsLoaded);
    const Ptr<char> name(kScratch);
    for (u32 i = 0; i < regions; ++i) {
      const Ptr<CdiRegionRecord> record(index.addr() + sizeof(CdiIndexHeader) + sizeof(CdiRegionRecord) * i);
      guest_copy_str(name.addr(), record.at(&CdiRegionRecord::name).addr(), sizeof(CdiRegionRecord::name));
      CDI_LoadRegion(g, r, name);
    }
    read_models(g);
    read_textures(g);
    read_packs(g, r);
    read_tables(g);

    check_unchanged();
    clean_.restore(m_);
  }

 private:
  static void read_models(Game g) {
    const Ptr<char> name(kScratch);
    const Ptr<u32> subtree(kScratch + 0x100);  // a name address for each of 255 nodes
    const Ptr<Mtx> out(kScratch + 0x800);      // a matrix for each of 255 nodes
    const Ptr<Mtx> base(kScratch + 0x4800);
    Mtx_Identity(g, base);
    for (u32 slot = 0; slot < kGfxModelSlots; ++slot) {
      const GfxModelRecordP rec = gfx_model_record(g_Gfx.ptr(), slot);
      if (rec->file == 0) continue;
      const ModelFileP f(rec->file);
      // The file's own first node and locator names, and one it does not hold.
      guest_copy_str(name.addr(), f.addr() + f->name_table + 1, 12);
      MdlRes_FindNode(g, rec, name);
      MdlRes_CollectSubtree(g, rec, name, subtree);
      MdlRes_BuildRestPose(g, rec, out, base, 1.0f);
      const u32 locators = MdlRes_GetSubHeader(g, rec);
      if (f->magic == kModelMagicMdz2 || f->magic == kModelMagicPmd) {
        guest_copy_str(name.addr(), ModelSubHeaderP(locators)->locators + 1, 12);
        MdlRes_FindLocator(g, rec, name);
        MdlRes_NodeMatrixByName(g, rec, name, out);
        for (s32 i = -1; i <= 2; ++i) MdlRes_LocatorMatrix(g, rec, i, out);
      }
      name[0] = 0;
      MdlRes_FindNode(g, rec, name);
      MdlRes_GetMeshData(g, rec);
    }
  }

  static void read_textures(Game g) {
    const Ptr<u32> image(kScratch), palette(kScratch + 4);
    for (s32 slot = 0; slot < static_cast<s32>(kGfxTextureSlots); ++slot) {
      if (gfx_texture_record(g_Gfx.ptr(), static_cast<u32>(slot))->file == 0) continue;
      for (s32 element = 0; element < 4; ++element) Gfx_LookupTexture(g, g_Gfx.ptr(), slot, element, image, palette);
    }
  }

  // Every record's data bound as a sprite pack, as the screens bind the packs they look up.
  static void read_packs(Game g, CdiRegistryP r) {
    const ResPackViewP view(kScratch + 0x5000);
    const Ptr<u32> keys(kScratch + 0x5100);
    ResTable_Init(g, view);
    const s32 count = std::min<s32>(r->header->count, kCdiEntries);
    for (s32 i = kCdiFirstEntry; i < count; ++i) {
      const u32 data = CDI_EntryAt(g, r, i)->data;
      if (data < r->heap_base || data >= r->heap_base + r->heap_size) continue;  // a graphics slot
      ResTable_Bind(g, view, data);
      for (s32 e = -1; e < std::min(view->entryCount, kLookups); ++e) {
        const s32 parts = ResPack_FindEntry(g, view, e);
        for (s32 p = 0; p < std::min(parts, kLookups); ++p) ResPack_GetRecord(g, view, e, p);
        if (parts < 0) continue;
        for (const s32 time : {0, 15, 1 << 30}) SpriteAnim_FindKeys(g, view, e, time, keys, keys + 1);
      }
    }
    ResTable_Bind(g, view, 0);
  }

  // The parameter tables by name, as a mission's loading and the shop read them.
  static void read_tables(Game g) {
    Wpn_CacheParamTables(g);
    for (s32 aircraft = 0; aircraft < kLookups; ++aircraft) {
      Wpn_GunWeaponRow(g, aircraft);
      for (s32 slot = 0; slot < 5; ++slot) Wpn_SlotWeaponRow(g, aircraft, slot);
      Aircraft_MasteryDivisor(g, aircraft);
    }
  }

  void check_unchanged() const {
    ram_check_.check(m_, {
                             {kBlock, kBlockEnd},
                             {kWindow, kWindow + kWindowBytes},
                             {kScratch, kScratch + kScratchBytes},
                             {g_CDI_Registry.addr, g_CDI_Registry.addr + g_CDI_Registry.size()},
                             {g_CDI_InflateWork.addr, g_CDI_RequestRegistry.addr + 4},
                             {g_Gfx.addr, g_Gfx.addr + g_Gfx.size()},
                             {g_WpnPrmRows.addr, g_TpParamRows.addr + 4},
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
