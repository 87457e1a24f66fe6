// The resource registry's tests: g_CDI_Registry over a block of guest memory, the image's
// strings planted, and guest strings in a scratch area.
#pragma once
#include <string>
#include <vector>

#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "tests/support/game_machine.h"

inline constexpr u32 kResBlock = 0x09000000;                   // the registry's block
inline constexpr u32 kResHeap = kResBlock + kCdiBuffersBytes;  // its heap
inline constexpr u32 kResScratch = 0x08900000;                 // planted strings

// The image's name fragments that make a resource a model (kind 0) or a texture (kind 1):
// chosen for the tests, one per 8-byte slot.
inline constexpr const char* k_TestKindFragments[5] = {"_M", ".mdz", "_T", ".tim", "_MX"};

class Resources : public GameTest {
 protected:
  Game g() { return m.game(); }
  CdiRegistryP reg() { return g_CDI_Registry.ptr(); }
  CdiLevelHeaderP header() { return reg()->header; }

  // The registry as set-up leaves it, set up by hand: the buffers carved from kResBlock, a
  // heap of heap_bytes, count 32, slot counters 32, 32, 32, saved as level 0.
  void init_registry(u32 heap_bytes = 0x100000) {
    *g_CDI_RegionIndex = Ptr<CdiIndexHeader>(kResBlock);
    *g_CDI_ListBuffer = kResBlock + kCdiIndexBytes;
    *g_CDI_IdTable = Ptr<s16>(kResBlock + kCdiIndexBytes + kCdiListBufferBytes);
    reg()->heap_base = kResHeap;
    reg()->heap_size = heap_bytes;
    reg()->header = reg().at(&CdiRegistry::levels).begin();
    reg()->level = 0;
    CDI_InitLevelHeader(g(), reg(), kResHeap, 32, counters(32, 32, 32));
    CDI_SaveLevel(g(), reg(), 0);
  }

  // The loader's strings as the image holds them, in the slots the image gives them.
  void plant_loader_strings() {
    m.poke_str(k_CDI_ArchivePath.addr(), "disc0:/PSP_GAME/USRDIR/REGFILE.CDI");
    m.poke_str(k_CDI_SemaName.addr(), "CdiReadSema");
    m.poke_str(k_CDI_PathPrefix.addr(), "disc0:/");
    m.poke_str(k_CDI_RawPathFormat.addr(), "disc0:/sce_lbn0x%x_size0x%x");
    m.poke_str(k_CDI_ZlibVersion.addr(), "1.1.3");
    m.poke_str(k_CDI_IndexRequestName.addr(), "CDI_INDEX");
    m.poke_str(k_CDI_LoaderThreadName.addr(), "CdiLoader");
  }

  void plant_fragments() {
    for (u32 i = 0; i < 5; ++i) m.poke_str(k_CDI_KindFragment0.addr() + 8 * i, k_TestKindFragments[i]);
  }

  // A guest copy of s (terminated) in the scratch area.
  Ptr<char> str(const std::string& s) {
    const u32 at = next_;
    m.poke_str(at, s);
    next_ += (static_cast<u32>(s.size()) + 16) & ~15u;
    return Ptr<char>(at);
  }
  // Three s32 counters in the scratch area.
  Ptr<const s32> counters(s32 a, s32 b, s32 c) {
    const u32 at = next_;
    m.poke<s32>(at, a);
    m.poke<s32>(at + 4, b);
    m.poke<s32>(at + 8, c);
    next_ += 16;
    return Ptr<const s32>(at);
  }

  // Registration as a region load makes it: no path, unique names.
  s32 add(const std::string& name, u32 size, s32 unique = 1) {
    return CDI_RegisterResource_entry24(g(), reg(), Ptr<const char>{}, str(name), size, unique);
  }
  u32 by_name(const std::string& name) { return Res_GetByName(g(), str(name)); }
  CdiEntryP entry(s32 i) { return CDI_EntryAt(g(), reg(), i); }
  std::string name_of(s32 i) { return m.peek_str(entry(i).addr(), 16); }
  void map_id(s32 id, s16 index) { (*g_CDI_IdTable)[id] = index; }

 private:
  u32 next_ = kResScratch;
};
