#include "tests/fuzz/game/game_fakes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/engine/resources/res_registry.h"
#include "game/hud/hud.h"
#include "runtime/core/recomp.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr u32 kRamCheckStart = 0x08800000;
constexpr u32 kRamCheckEnd = 0x09F00000;  // the test stack lies above
constexpr u32 kPage = 4096;
constexpr u32 kUserBytes = kUserMemoryEnd - kUserMemoryBase;
static_assert(kRamCheckStart >= kUserMemoryBase && kRamCheckEnd <= kUserMemoryEnd);
}  // namespace

FuzzMachineState::~FuzzMachineState() {
  if (taken_) munmap(const_cast<u8*>(taken_), kUserBytes);
  if (fd_ >= 0) close(fd_);
  if (pagemap_ >= 0) close(pagemap_);
}

void FuzzMachineState::take(GameMachine& m) {
  u8* user = m.ram + kUserMemoryBase;
  FUZZ_CHECK(reinterpret_cast<uintptr_t>(user) % kPage == 0);
  fd_ = memfd_create("kestrin-fuzz-user-memory", MFD_CLOEXEC);
  FUZZ_CHECK(fd_ >= 0 && ftruncate(fd_, kUserBytes) == 0);
  for (u32 done = 0; done < kUserBytes;) {
    const ssize_t n = pwrite(fd_, user + done, kUserBytes - done, done);
    FUZZ_CHECK(n > 0);
    done += static_cast<u32>(n);
  }
  void* view = mmap(nullptr, kUserBytes, PROT_READ, MAP_SHARED, fd_, 0);
  FUZZ_CHECK(view != MAP_FAILED);
  taken_ = static_cast<const u8*>(view);
  FUZZ_CHECK(mmap(user, kUserBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd_, 0) == user);
  pagemap_ = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(pagemap_ >= 0);
  ctx_ = m.ctx;
}

void FuzzMachineState::restore(GameMachine& m) const {
  // The pages' own copies go; the next read of each maps the file's page again.
  FUZZ_CHECK(madvise(m.ram + kUserMemoryBase, kUserBytes, MADV_DONTNEED) == 0);
  m.ctx = ctx_;
  m.forget_calls();
}

FUZZ_UNCOVERED void FuzzMachineState::written_pages(const GameMachine& m, std::vector<u32>* out) const {
  // A page of a private file mapping that has been written is an anonymous page of its own:
  // present (bit 63) and no longer a file page (bit 61).
  constexpr u32 kPages = kUserBytes / kPage;
  static std::vector<u64> entries(kPages);
  const uintptr_t first = reinterpret_cast<uintptr_t>(m.ram + kUserMemoryBase) / kPage;
  const ssize_t want = static_cast<ssize_t>(kPages * sizeof(u64));
  FUZZ_CHECK(pread(pagemap_, entries.data(), static_cast<size_t>(want), static_cast<off_t>(first * sizeof(u64))) ==
             want);
  out->clear();
  for (u32 i = 0; i < kPages; ++i) {
    if ((entries[i] >> 63 & 1) && !(entries[i] >> 61 & 1)) out->push_back(i);
  }
}

namespace {

// The registry's look-up by data as the game answers it (the first live entry holding that
// data), as a host loop over the entries' words that neither the coverage nor the address
// checks see (guest memory is one mapping: every read of it is in bounds).
FUZZ_UNCOVERED __attribute__((no_sanitize("address"))) CdiEntryP registry_lookup(Game, CdiRegistryP r, u32 data) {
  const s32 n = std::clamp<s32>(r->header->count, 0, kCdiEntries);
  const CdiEntryP first = r.at(&CdiRegistry::entries).begin();
  const auto* entries = reinterpret_cast<const CdiEntry*>(guest_ptr(first.addr()));
  for (s32 i = 0; i < n; ++i) {
    if (entries[i].data == data) return first + i;
  }
  return CdiEntryP{};
}

}  // namespace

void fuzz_fast_registry_lookup(GameMachine&) {
  // In the table as the look-up's own body would be, with no fake around it: the readers call
  // it once for every record they read.
  using Lookup = GAME_FN_TYPE(CDI_FindIndexByData);
  func_table_replace(Lookup::addr, CDI_FindIndexByData.name, &Lookup::thunk<&registry_lookup>);
}

void fuzz_fake_hud(GameMachine& m) {
  m.fake(Hud_StartSlotFlash);
  m.fake(Hud_SetMeterValue);
}

FUZZ_UNCOVERED void FuzzRamCheck::take(const GameMachine& m) {
  state_.written_pages(m, &pages_);
  copies_.resize(size_t{kPage} * pages_.size());
  for (size_t i = 0; i < pages_.size(); ++i) {
    std::memcpy(&copies_[kPage * i], m.ram + kUserMemoryBase + size_t{kPage} * pages_[i], kPage);
  }
}

FUZZ_UNCOVERED void FuzzRamCheck::check(const GameMachine& m, std::initializer_list<FuzzRange> allowed) const {
  state_.written_pages(m, &written_);
  for (const u32 page : written_) {
    const u32 at = kUserMemoryBase + kPage * page;
    if (at < kRamCheckStart || at >= kRamCheckEnd) continue;
    // The page as it was at take(): copied then when the input's set-up had written it, else
    // as the machine was taken.
    const auto it = std::lower_bound(pages_.begin(), pages_.end(), page);
    const u8* before = it != pages_.end() && *it == page ? &copies_[kPage * size_t(it - pages_.begin())]
                                                         : state_.taken() + size_t{kPage} * page;
    const u8* now = m.ram + at;
    if (std::memcmp(now, before, kPage) == 0) continue;
    for (u32 k = 0; k < kPage; ++k) {
      if (now[k] == before[k]) continue;
      const u32 a = at + k;
      bool ok = false;
      for (const FuzzRange& r : allowed) ok = ok || (a >= r.start && a < r.end);
      if (!ok) std::fprintf(stderr, "[fuzz] guest memory changed at 0x%08x\n", a);
      FUZZ_CHECK(ok);
    }
  }
}
