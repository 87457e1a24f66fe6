// Hardware statistics for the performance readout: the processor's and the rendering device's
// names and utilisation. A worker thread ("Hardware usage") samples once a second while the
// readout is shown, so the render thread only ever copies the last sample.
//
// On this platform the processor figure comes from /proc/stat (the share of non-idle time
// between two readings), the device figure from the NVIDIA management library when it is
// installed (libnvidia-ml.so.1, loaded at run time). The per-adapter engine counters that
// other systems offer have no source here: their aggregation (hardware_gpu_usage) is kept for
// when one appears. A figure without a source reads "N/A".
#pragma once
#include <cstddef>

#include "runtime/core/types.h"

struct HardwareStats {
  char cpu_name[128];
  char gpu_name[256];
  f64 cpu_usage;  // percent
  f64 gpu_usage;  // percent
  u8 cpu_valid;
  u8 gpu_valid;
  u64 sample_time;  // clock milliseconds when the worker stored the sample
};

// Names the processor and the device, and starts the worker (asleep until the readout shows).
// luid: the adapter's 8-byte LUID (low half first) or null; pci_bus_id: "%08x:%02x:%02x.%x"
// for an NVIDIA device, else null or empty.
void hardware_stats_init(const char* gpu_name, const u8* luid, bool luid_valid, const char* pci_bus_id);
// From every overlay frame: whether the readout is shown. A change wakes the worker.
void hardware_stats_set_visible(bool visible);
// The last sample; figures older than 3 seconds read as not valid.
HardwareStats hardware_stats_read();
// Stops and joins the worker.
void hardware_stats_shutdown();

// ---- the pieces the worker is made of ------------------------------------------------------
// One instance of a per-engine device counter: "..._luid_0x<high>_0x<low>_phys_<n>_eng_<n>...".
struct HardwareGpuSample {
  const char* name;
  f64 value;
  u8 valid;
};
// The busiest engine of the adapter with this LUID: the values of every valid, finite,
// non-negative sample of that adapter added up per (phys, eng), the largest sum capped at 100.
// false when no sample matches.
bool hardware_gpu_usage(const HardwareGpuSample* samples, size_t count, u32 luid_high, u32 luid_low, f64* out);

// Cumulative processor time from a /proc/stat-like file: the "cpu" line's total and idle
// (idle + iowait) jiffies. false when the file or the line cannot be read.
struct HardwareCpuTimes {
  u64 total;
  u64 idle;
};
bool hardware_read_cpu_times(const char* path, HardwareCpuTimes* out);
// Busy percent between two readings; false unless the total grew, idle did not shrink and the
// total grew at least as much as idle.
bool hardware_cpu_usage(const HardwareCpuTimes& before, const HardwareCpuTimes& after, f64* out);

// The processor's brand string cleaned up (blanks collapsed, at most 127 characters), or
// "Processor (<n> logical cores)" when the processor has none.
void hardware_cpu_name(char* out, size_t size);
// The same clean-up of a raw brand string; "" when nothing is left.
void hardware_clean_name(const char* raw, char* out, size_t size);

// The NVIDIA management library: open with a bus id, then read the device's utilisation.
class NvidiaUsage {
 public:
  // Loads the library (null: libnvidia-ml.so.1), resolves its four functions, initialises it
  // and finds the device. false, with nothing kept, when any step fails.
  bool open(const char* pci_bus_id, const char* library = nullptr);
  // The device's utilisation, percent; false when it cannot be read or exceeds 100.
  bool read(f64* out);
  void close();
  ~NvidiaUsage() { close(); }

 private:
  void* lib_ = nullptr;
  int (*init_)() = nullptr;
  int (*shutdown_)() = nullptr;
  int (*by_bus_)(const char*, void**) = nullptr;
  int (*util_)(void*, unsigned*) = nullptr;
  bool initialised_ = false;
  void* device_ = nullptr;
};

// One round of the worker, also driven by hand in tests.
class HardwareSampler {
 public:
  // The readout just became visible: rates start again from the next reading.
  void restart();
  // Takes one reading and fills the figures of *out (names untouched); false when the
  // processor times could not be read.
  bool sample(HardwareStats* out);
  NvidiaUsage nvidia;
  const char* proc_stat = "/proc/stat";

 private:
  HardwareCpuTimes prev_{};
  bool have_prev_ = false;
};

// Tests: the millisecond clock (null restores SDL's), the /proc/stat path and the NVML library
// the worker uses from its next start (null restores the system's).
void hardware_stats_set_clock(u64 (*now_ms)());
void hardware_stats_set_sources(const char* proc_stat, const char* nvml_library);
