// The controller service: pad records per vblank from the host input, the autopress pulse and
// the test-input file.
#include "runtime/host/ctrl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runtime/core/display.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"
#include "runtime/core/threadman.h"
#include "runtime/host/input_poll.h"
#include "runtime/platform/switches.h"

namespace {

constexpr u32 kDefaultEvery = 60;
constexpr u32 kDefaultHold = 4;
constexpr u8 kStickCentre = 128;

struct ButtonName {
  const char* name;
  u32 mask;
};
constexpr ButtonName k_buttons[] = {
    {"select", PAD_SELECT},     {"start", PAD_START},   {"up", PAD_UP},       {"right", PAD_RIGHT},
    {"down", PAD_DOWN},         {"left", PAD_LEFT},     {"l", PAD_L},         {"r", PAD_R},
    {"triangle", PAD_TRIANGLE}, {"circle", PAD_CIRCLE}, {"cross", PAD_CROSS}, {"square", PAD_SQUARE},
};

struct Autopress {
  bool read;
  u32 mask;
  u32 every;
  u32 hold;
};

u64 s_consumed_vblank = 0;
Autopress s_autopress{};
CtrlPadSource s_source = nullptr;

// A decimal setting; 0 or text that does not parse keeps the default.
u32 env_count(Switch s, u32 fallback) {
  const char* v = switch_value(s);
  if (!v) return fallback;
  char* end = nullptr;
  const unsigned long n = std::strtoul(v, &end, 10);
  return end == v || n == 0 ? fallback : static_cast<u32>(n);
}

u32 button_mask(std::string_view list) {
  u32 mask = 0;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    for (const ButtonName& b : k_buttons)
      if (name == b.name) mask |= b.mask;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return mask;
}

void read_autopress() {
  if (s_autopress.read) return;
  s_autopress.read = true;
  const char* list = switch_value(Switch::KESTRIN_AUTOPRESS);
  s_autopress.mask = list ? button_mask(list) : 0;
  s_autopress.every = env_count(Switch::KESTRIN_AUTOPRESS_EVERY, kDefaultEvery);
  s_autopress.hold = env_count(Switch::KESTRIN_AUTOPRESS_HOLD, kDefaultHold);
  if (s_autopress.mask != 0)
    hle_log("[hle] KESTRIN_AUTOPRESS: pulsing %08x for %u frames every %u", s_autopress.mask, s_autopress.hold,
            s_autopress.every);
}

u32 autopress_pulse(u64 vblank) {
  if (s_autopress.mask == 0) return 0;
  if (s_autopress.hold >= s_autopress.every) return s_autopress.mask;
  return vblank % s_autopress.every < s_autopress.hold ? s_autopress.mask : 0;
}

// The test-input file: "<hex mask> [<x> [<y>]]". True when at least the mask was read.
bool read_test_input(u32* buttons, u8* x, u8* y) {
  const char* path = switch_value(Switch::KESTRIN_TEST_INPUT);
  if (!path || !path[0]) return false;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char text[256];
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = 0;

  char* p = text;
  char* end = nullptr;
  const unsigned long mask = std::strtoul(p, &end, 16);
  if (end == p) return false;
  *buttons = static_cast<u32>(mask);
  unsigned long stick[2];
  int got = 0;
  for (; got < 2; ++got) {
    p = end;
    stick[got] = std::strtoul(p, &end, 10);
    if (end == p) break;
  }
  *x = got > 0 ? static_cast<u8>(std::min<unsigned long>(stick[0], 255)) : kStickCentre;
  *y = got > 1 ? static_cast<u8>(std::min<unsigned long>(stick[1], 255)) : kStickCentre;
  return true;
}

}  // namespace

void ctrl_set_pad_source(CtrlPadSource source) { s_source = source; }

void ctrl_reset() {
  s_consumed_vblank = 0;
  s_autopress = Autopress{};
}

// int sceCtrlSetSamplingMode(int mode)
OS_HANDLER(sceCtrlSetSamplingMode, s32, s32 mode) {
  hle_log("[hle] sceCtrlSetSamplingMode(%u /* %s */)", static_cast<u32>(mode), mode ? "DIGITALANALOG" : "DIGITALONLY");
  return 0;
}

// int sceCtrlReadBufferPositive(SceCtrlData* pad, int count)
OS_HANDLER(sceCtrlReadBufferPositive, s32, u32 addr, s32 count) {
  if (count <= 0) return 0;
  read_autopress();
  u64 counter = threadman_vblank_count();
  if (counter <= s_consumed_vblank) {
    threadman_wait_vblank();
    counter = threadman_vblank_count();
  }
  u64 available = counter > s_consumed_vblank ? counter - s_consumed_vblank : 0;
  if (available > kCtrlMaxRecords) {
    s_consumed_vblank = counter - kCtrlMaxRecords;
    available = kCtrlMaxRecords;
  }
  const u32 n = static_cast<u32>(std::min<u64>(static_cast<u64>(count), available));

  const PadState pad = s_source ? s_source() : present_pad_state();
  u32 buttons = (input_game_state(g_ram).player ? pad.flight_buttons : pad.buttons) | autopress_pulse(counter);
  u8 x = pad.lx, y = pad.ly;
  read_test_input(&buttons, &x, &y);

  if (addr != 0) {
    const u64 frame_us = display_frame_us();
    for (u32 i = 0; i < n; ++i) {
      const u32 rec = addr + kCtrlRecordSize * i;
      store<u32>(rec, static_cast<u32>((s_consumed_vblank + i + 1) * frame_us));
      store<u32>(rec + 4, buttons);
      store<u8>(rec + 8, x);
      store<u8>(rec + 9, y);
    }
  }
  s_consumed_vblank += n;
  return static_cast<s32>(n);
}

// int sceCtrlSetIdleCancelThreshold(int idlereset, int idleback)
OS_HANDLER(sceCtrlSetIdleCancelThreshold, s32, s32 idle_reset, s32 idle_back) { return 0; }

// int sceCtrlGetIdleCancelThreshold(int* idlereset, int* idleback)
OS_HANDLER(sceCtrlGetIdleCancelThreshold, s32, Ptr<s32> idle_reset, Ptr<s32> idle_back) {
  if (idle_reset != 0) store<s32>(idle_reset, 0);
  if (idle_back != 0) store<s32>(idle_back, 0);
  return 0;
}
