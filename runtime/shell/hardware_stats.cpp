/*
 * Samples processor and device load on a worker thread and hands the latest figures to the
 * readout. hardware_stats_init() stores the names and settings before it starts worker(), which
 * runs a HardwareSampler and publishes each round in s_stats under s_mutex; hardware_stats_read()
 * copies them out under the same lock. s_visible and s_running steer the worker, and s_wake cuts
 * its waits short when they change. hardware_stats_shutdown() joins the thread before a later init
 * rewrites the shared settings.
 */
#include "runtime/shell/hardware_stats.h"

#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <semaphore>
#include <thread>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// Three sampling periods, so one late round does not blank the readout.
constexpr u64 kStaleMs = 3000;
constexpr int kSampleMs = 1000;

HardwareStats s_stats{};
std::mutex s_mutex;
std::counting_semaphore<1024> s_wake{0};
std::thread s_thread;
std::atomic<bool> s_visible{false};
std::atomic<bool> s_running{false};
bool s_started = false;
bool s_luid_valid = false;
u32 s_luid_low = 0, s_luid_high = 0;
char s_nvidia_pci[32] = "";

u64 sdl_ms() { return SDL_GetTicks64(); }
u64 (*s_now_ms)() = sdl_ms;
const char* s_proc_stat = "/proc/stat";
const char* s_nvml_library = nullptr;

void worker() {
  pthread_setname_np(pthread_self(), "Hardware usage");
  // A background thread: the scheduler favours the game's threads over it.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  HardwareSampler sampler;
  sampler.proc_stat = s_proc_stat;
  // Opened here rather than in hardware_stats_init(), so loading the driver library does not hold
  // up the caller.
  if (s_nvidia_pci[0]) sampler.nvidia.open(s_nvidia_pci, s_nvml_library);
  bool first = true;
  while (s_running.load()) {
    if (!s_visible.load()) {
      while (s_running.load() && !s_visible.load()) s_wake.acquire();
      if (!s_running.load()) break;
      // Without this, the first figure after a hidden spell would be an average over the whole
      // spell.
      sampler.restart();
    }
    HardwareStats figures{};
    const bool collected = sampler.sample(&figures);
    if (first) {
      std::fprintf(stderr, "[hardware] first collection: %08lx\n", collected ? 0ul : 1ul);
      first = false;
    }
    {
      // The sampling is done before the lock is taken, so a reader never waits for the file or the
      // driver. Only the figures are copied: the names in this local struct are empty and would
      // wipe those set by init.
      std::lock_guard<std::mutex> lock(s_mutex);
      s_stats.cpu_usage = figures.cpu_usage;
      s_stats.gpu_usage = figures.gpu_usage;
      s_stats.cpu_valid = figures.cpu_valid;
      s_stats.gpu_valid = figures.gpu_valid;
      s_stats.sample_time = s_now_ms();
    }
    (void)s_wake.try_acquire_for(std::chrono::milliseconds(kSampleMs));
  }
  sampler.nvidia.close();
}

}  // namespace

// ---- names ---------------------------------------------------------------------------------

void hardware_clean_name(const char* raw, char* out, size_t size) {
  if (!out || size == 0) return;
  size_t n = 0;
  bool blank = false;
  for (const char* p = raw ? raw : ""; *p; ++p) {
    const bool space = *p == ' ' || *p == '\t';
    if (space) {
      blank = n > 0;  // leading blanks are dropped, inner runs become one
      continue;
    }
    // A blank is written only once another character follows it, which drops trailing blanks: "
    // Foo   Bar " becomes "Foo Bar". The size test keeps one byte for the terminator.
    if (blank && n + 1 < size) out[n++] = ' ';
    blank = false;
    if (n + 1 < size) out[n++] = *p;
  }
  out[n] = 0;
}

void hardware_cpu_name(char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
#if defined(__x86_64__) || defined(__i386__)
  unsigned regs[12] = {};
  // The highest extended CPUID leaf, or 0 without support. The brand string fills leaves
  // 0x80000002 to 0x80000004, 16 bytes each.
  unsigned max_leaf = __get_cpuid_max(0x80000000u, nullptr);
  if (max_leaf >= 0x80000004u) {
    for (unsigned i = 0; i < 3; ++i)
      __get_cpuid(0x80000002u + i, &regs[4 * i], &regs[4 * i + 1], &regs[4 * i + 2], &regs[4 * i + 3]);
    char brand[49];
    // The 48 bytes may all be text, so the copy has a 49th for the terminator.
    std::memcpy(brand, regs, 48);
    brand[48] = 0;
    hardware_clean_name(brand, out, std::min<size_t>(size, 128));
  }
#endif
  // Reached with an empty name on other architectures, without the brand leaves, or when the brand
  // is only blanks.
  if (!out[0])
    std::snprintf(out, size, "Processor (%d logical cores)", static_cast<int>(std::thread::hardware_concurrency()));
}

// ---- figures -------------------------------------------------------------------------------

bool hardware_gpu_usage(const HardwareGpuSample* samples, size_t count, u32 luid_high, u32 luid_low, f64* out) {
  // Samples of one engine are added, but engines are compared, not added: 30 and 25 on engine 0
  // with 40 on engine 3 give 55.
  std::vector<std::pair<std::pair<u32, u32>, f64>> engines;
  for (size_t i = 0; samples && i < count; ++i) {
    const HardwareGpuSample& s = samples[i];
    if (!s.valid || !s.name || !std::isfinite(s.value) || s.value < 0) continue;
    const char* p = std::strstr(s.name, "luid_0x");
    unsigned high = 0, low = 0, phys = 0, eng = 0;
    if (!p || std::sscanf(p, "luid_0x%x_0x%x_phys_%u_eng_%u", &high, &low, &phys, &eng) != 4) continue;
    if (high != luid_high || low != luid_low) continue;
    auto it = std::find_if(engines.begin(), engines.end(),
                           [&](const auto& e) { return e.first == std::make_pair(phys, eng); });
    if (it == engines.end())
      engines.push_back({{phys, eng}, s.value});
    else
      it->second += s.value;
  }
  if (engines.empty()) return false;
  f64 best = 0;
  for (const auto& e : engines) best = std::max(best, e.second);
  if (out) *out = std::min(best, 100.0);
  return true;
}

bool hardware_read_cpu_times(const char* path, HardwareCpuTimes* out) {
  FILE* f = path ? std::fopen(path, "r") : nullptr;
  if (!f) return false;
  unsigned long long v[8] = {};
  const int n = std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                            &v[6], &v[7]);
  std::fclose(f);
  // Idle is the fourth field, so fewer are useless. Reading stops at eight because Linux already
  // counts the guest times that follow within user and nice time.
  if (n < 4) return false;
  u64 total = 0;
  for (int i = 0; i < n; ++i) total += v[i];
  out->total = total;
  out->idle = v[3] + (n > 4 ? v[4] : 0);  // idle and waiting for I/O
  return true;
}

bool hardware_cpu_usage(const HardwareCpuTimes& before, const HardwareCpuTimes& after, f64* out) {
  // These tests keep the unsigned subtractions from wrapping; Linux does not promise that the I/O
  // wait count only grows.
  if (after.total <= before.total || after.idle < before.idle) return false;
  // Example: total from 1000 to 1400 and idle from 700 to 1000 give 400 and 300, hence 25 percent
  // busy.
  const u64 total = after.total - before.total, idle = after.idle - before.idle;
  if (total < idle) return false;
  *out = static_cast<f64>(total - idle) * 100.0 / static_cast<f64>(total);
  return true;
}

// ---- NVML ----------------------------------------------------------------------------------

bool NvidiaUsage::open(const char* pci_bus_id, const char* library) {
  close();
  if (!pci_bus_id || !pci_bus_id[0]) return false;
  lib_ = dlopen(library ? library : "libnvidia-ml.so.1", RTLD_NOW | RTLD_LOCAL);
  bool ok = lib_ != nullptr;
  if (ok) {
    init_ = reinterpret_cast<int (*)()>(dlsym(lib_, "nvmlInit_v2"));
    shutdown_ = reinterpret_cast<int (*)()>(dlsym(lib_, "nvmlShutdown"));
    by_bus_ = reinterpret_cast<int (*)(const char*, void**)>(dlsym(lib_, "nvmlDeviceGetHandleByPciBusId_v2"));
    util_ = reinterpret_cast<int (*)(void*, unsigned*)>(dlsym(lib_, "nvmlDeviceGetUtilizationRates"));
    // The library is initialised only after all four functions are found. initialised_ records
    // that separately from the device lookup, so close() still shuts the library down when the
    // lookup fails.
    ok = init_ && shutdown_ && by_bus_ && util_ && init_() == 0;
    initialised_ = ok;
    ok = ok && by_bus_(pci_bus_id, &device_) == 0 && device_ != nullptr;
  }
  std::fprintf(stderr, "[hardware] NVIDIA driver telemetry for %s: %s\n", pci_bus_id, ok ? "available" : "unavailable");
  if (!ok) close();
  return ok;
}

bool NvidiaUsage::read(f64* out) {
  if (!device_ || !util_) return false;
  // Matches the library's utilisation struct, two unsigned ints; it writes both, so the array
  // needs room for the second even though only the first is used.
  unsigned rates[2] = {};  // gpu, memory
  if (util_(device_, rates) != 0 || rates[0] > 100) return false;
  *out = rates[0];
  return true;
}

void NvidiaUsage::close() {
  // Shutdown comes before dlclose, which may unmap its code. Clearing every pointer afterwards
  // lets close() run repeatedly and makes read() fail until the next open().
  if (initialised_ && shutdown_) shutdown_();
  if (lib_) dlclose(lib_);
  lib_ = nullptr;
  init_ = shutdown_ = nullptr;
  by_bus_ = nullptr;
  util_ = nullptr;
  initialised_ = false;
  device_ = nullptr;
}

// ---- the sampler ---------------------------------------------------------------------------

void HardwareSampler::restart() { have_prev_ = false; }

bool HardwareSampler::sample(HardwareStats* out) {
  out->cpu_valid = out->gpu_valid = 0;
  out->cpu_usage = out->gpu_usage = 0;
  HardwareCpuTimes now{};
  const bool collected = hardware_read_cpu_times(proc_stat, &now);
  if (collected) {
    f64 usage = 0;
    // A rate needs two readings, so the first round after a start or restart() stores its reading
    // and leaves the processor figure invalid.
    if (have_prev_ && hardware_cpu_usage(prev_, now, &usage)) {
      out->cpu_usage = std::min(usage, 100.0);
      out->cpu_valid = 1;
    }
    prev_ = now;
    have_prev_ = true;
  } else {
    // After a failed reading the old baseline is dropped, so no later figure spans the gap.
    have_prev_ = false;
  }
  f64 gpu = 0;
  // The device figure stands apart from the processor's: it can be valid even when this method
  // returns false.
  if (nvidia.read(&gpu)) {
    out->gpu_usage = gpu;
    out->gpu_valid = 1;
  }
  return collected;
}

// ---- the module ----------------------------------------------------------------------------

void hardware_stats_init(const char* gpu_name, const u8* luid, bool luid_valid, const char* pci_bus_id) {
  // The old worker is joined first, which is why the shared state below can be rewritten without
  // the lock.
  if (s_started) hardware_stats_shutdown();
  s_stats = HardwareStats{};
  hardware_cpu_name(s_stats.cpu_name, sizeof s_stats.cpu_name);
  std::snprintf(s_stats.gpu_name, sizeof s_stats.gpu_name, "%s", gpu_name && gpu_name[0] ? gpu_name : "Unknown GPU");
  s_luid_valid = luid_valid && luid != nullptr;
  s_luid_low = s_luid_high = 0;
  if (luid) {
    std::memcpy(&s_luid_low, luid, 4);
    std::memcpy(&s_luid_high, luid + 4, 4);
  }
  std::snprintf(s_nvidia_pci, sizeof s_nvidia_pci, "%s", pci_bus_id ? pci_bus_id : "");
  std::fprintf(stderr, "[hardware] CPU: %s; GPU: %s; GPU counter matching %s\n", s_stats.cpu_name, s_stats.gpu_name,
               s_luid_valid ? "enabled" : "unavailable");
  // Drops wake-ups left over from an earlier worker.
  while (s_wake.try_acquire()) {}
  s_visible = false;
  // Set before the thread exists; otherwise the worker could read false and leave its loop at
  // once.
  s_running = true;
  try {
    s_thread = std::thread(worker);
    s_started = true;
  } catch (...) { s_running = false; }
  // A program that ends without shutting the overlay down still stops the worker first.
  static const bool stop_at_exit = std::atexit([] { hardware_stats_shutdown(); }) == 0;
  (void)stop_at_exit;
}

void hardware_stats_set_visible(bool visible) {
  // Called each frame, so it wakes the worker only on a real change; otherwise every frame would
  // cut the sampling pause short.
  if (s_visible.exchange(visible) != visible) s_wake.release();
}

HardwareStats hardware_stats_read() {
  HardwareStats copy;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    copy = s_stats;
  }
  const u64 now = s_now_ms();
  // A sample stored at 10000 ms counts until 13000 and is invalid from 13001. The worker stores
  // nothing while hidden, so this also keeps old figures from showing when the readout returns.
  // The names stay usable.
  if (now > copy.sample_time + kStaleMs) copy.cpu_valid = copy.gpu_valid = 0;
  return copy;
}

void hardware_stats_shutdown() {
  if (!s_started) return;
  // Cleared before the release, so the woken worker sees it. A round already under way finishes
  // before the join returns.
  s_running = false;
  s_wake.release();
  if (s_thread.joinable()) s_thread.join();
  s_started = false;
  s_visible = false;
}

void hardware_stats_set_clock(u64 (*now_ms)()) { s_now_ms = now_ms ? now_ms : sdl_ms; }

// Keeps the pointers, not copies, so the strings must outlive the worker's use of them.
void hardware_stats_set_sources(const char* proc_stat, const char* nvml_library) {
  s_proc_stat = proc_stat ? proc_stat : "/proc/stat";
  s_nvml_library = nvml_library;
}
