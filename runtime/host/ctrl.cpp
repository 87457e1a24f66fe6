// The controller service: pad records per vblank from the host input, the autopress pulse and
// the test-input file.
#include "runtime/host/ctrl.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/display.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"
#include "runtime/core/threadman.h"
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

// The test-input file, read at every pad read: "<hex mask> [<x> [<y>]]". True when at least the
// mask was read.
bool read_live_input(const char* path, u32* buttons, u8* x, u8* y) {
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

// A test-input file whose first word (comments aside) starts with '@' or is "when" is a timed
// script, read once: each line "@<vblank> <buttons> [<x> [<y>]]" holds the pad from that vblank
// on, "+<n> ..." from n vblanks after the line before, until the next line's vblank; buttons in
// hex or as names ("start,cross" or "none"), '#' starts a comment. Two kinds of line wait for an
// event of the game (the first pad read, once the line before is reached, that finds it come),
// the "+<n>" lines after them counting from the vblank of that read ("@" lines may no longer
// follow):
//   when <event>                     the line before holds while it waits;
//   <time> <buttons> [<x> [<y>]] every <period> for <hold> until <event>
//                                    from its time, the pad is pressed for <hold> vblanks of every
//                                    <period> and released between, and released when the event
//                                    comes (a press it cuts short included).
// Before its first line the pad is the host's. A script with a line it cannot read, with a line
// earlier than the one before, or with an event the game does not know, is not used at all: a
// run that silently pressed the wrong buttons would be worse than one that presses none.
struct ScriptStep {
  u64 from;
  u32 buttons;
  u8 x, y;
};
// A line as read: a step at a vblank or after the line before, a wait for an event, or presses
// repeated until one.
struct ScriptLine {
  enum Kind : u8 { kAt, kAfter, kWhen, kRepeat } kind;
  u64 n;              // the vblank (kAt) or the vblanks after the line before (kAfter, kRepeat)
  std::string event;  // kWhen, kRepeat
  u32 buttons;
  u8 x, y;
  u64 period, hold;  // kRepeat
};
struct TestScript {
  bool read = false;    // the file was looked at
  bool active = false;  // ... and is a script (lines, possibly none)
  std::vector<ScriptLine> lines;
  std::vector<ScriptStep> steps;  // the lines placed in time so far, in order
  size_t placed = 0;              // lines placed (steps made, events come)
  u64 at = 0;                     // the vblank of the last line placed, or of the repeat begun
  bool repeating = false;         // the line at `placed` is a repeat that has begun
  u64 next_press = 0;             // ... and the vblank of its next press not yet made a step
};
TestScript s_script;
CtrlEventFn s_events = nullptr;

constexpr size_t kMaxScriptBytes = 4 << 20;

CtrlEvent event_state(const u8* ram, std::string_view name) {
  return s_events ? s_events(ram, name) : CtrlEvent::kUnknown;
}

bool parse_number(std::string_view word, int base, u64* value) {
  if (word.empty()) return false;
  const std::string text(word);
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, base);
  if (errno != 0 || *end != 0 || text[0] == '-' || text[0] == '+') return false;
  *value = v;
  return true;
}

bool parse_buttons(std::string_view word, u32* mask) {
  u64 v = 0;
  if (parse_number(word, 16, &v)) {
    if (v > 0xFFFFFFFFu) return false;
    *mask = static_cast<u32>(v);
    return true;
  }
  if (word == "none") {
    *mask = 0;
    return true;
  }
  // Every name must be known, so that a misspelt button is an error rather than no press.
  u32 m = 0;
  for (size_t start = 0;;) {
    const size_t comma = word.find(',', start);
    const u32 b = button_mask(word.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (b == 0) return false;  // an unknown or empty name
    m |= b;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  *mask = m;
  return true;
}

// The words of one line, the comment cut off.
std::vector<std::string_view> script_words(std::string_view line) {
  if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

constexpr std::string_view kWhen = "when";

// An event's name: the words from `first` on, one blank between them; empty when there are none
// or the game does not know it.
std::string event_name(const std::vector<std::string_view>& w, size_t first) {
  if (first >= w.size()) return {};
  std::string event(w[first]);
  for (size_t i = first + 1; i < w.size(); ++i) event.append(" ").append(w[i]);
  return event_state(nullptr, event) == CtrlEvent::kUnknown ? std::string{} : event;
}

// Parses the script text; false (with the reason in error) at the first bad line.
bool parse_script(std::string_view text, std::vector<ScriptLine>* lines, std::string* error) {
  u64 at = 0;
  u32 number = 0;
  bool waited = false;  // a line that waits came before: times are relative from there on
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    ++number;
    std::vector<std::string_view> w = script_words(line);
    if (w.empty()) continue;
    const auto fail = [&](const char* why) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (w[0] == kWhen) {
      if (w.size() < 2) return fail("expected when <event>");
      std::string event = event_name(w, 1);
      if (event.empty()) return fail("an event the game does not raise");
      lines->push_back(ScriptLine{ScriptLine::kWhen, 0, std::move(event), 0, kStickCentre, kStickCentre, 0, 0});
      waited = true;
      continue;
    }
    const char kind = w[0][0];
    u64 n = 0;
    if ((kind != '@' && kind != '+') || !parse_number(w[0].substr(1), 10, &n))
      return fail("a line starts with @<vblank>, +<vblanks> or when <event>");
    if (kind == '@' && waited) return fail("after a line that waits, times are +<vblanks>");
    ScriptLine step{kind == '@' ? ScriptLine::kAt : ScriptLine::kAfter, n, {}, 0, kStickCentre, kStickCentre, 0, 0};
    // The repeat's words: every <period> for <hold> until <event>.
    if (const auto every = std::find(w.begin(), w.end(), "every"); every != w.end()) {
      const size_t i = static_cast<size_t>(every - w.begin());
      if (w.size() < i + 6 || w[i + 2] != "for" || w[i + 4] != "until" || !parse_number(w[i + 1], 10, &step.period) ||
          !parse_number(w[i + 3], 10, &step.hold))
        return fail("expected every <period> for <hold> until <event>");
      if (step.hold == 0 || step.hold >= step.period)
        return fail("a press lasts 1 vblank or more, less than its period");
      step.event = event_name(w, i + 5);
      if (step.event.empty()) return fail("an event the game does not raise");
      step.kind = ScriptLine::kRepeat;
      waited = true;
      w.resize(i);
    }
    if (w.size() < 2 || w.size() > 4) return fail("expected <time> <buttons> [<x> [<y>]]");
    const u64 from = kind == '@' ? n : at + n;
    if (from < at) return fail("earlier than the line before");
    if (!parse_buttons(w[1], &step.buttons)) return fail("buttons are a hex mask or names such as start,cross");
    u64 stick = 0;
    if (w.size() > 2) {
      if (!parse_number(w[2], 10, &stick) || stick > 255) return fail("the stick's x is 0..255");
      step.x = static_cast<u8>(stick);
    }
    if (w.size() > 3) {
      if (!parse_number(w[3], 10, &stick) || stick > 255) return fail("the stick's y is 0..255");
      step.y = static_cast<u8>(stick);
    }
    lines->push_back(std::move(step));
    at = from;
  }
  return true;
}

// Whether the first word outside comments starts with '@' or is "when".
bool starts_as_script(std::string_view text) {
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    const std::vector<std::string_view> w = script_words(text.substr(0, eol));
    if (!w.empty()) return w[0][0] == '@' || w[0] == kWhen;
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
  }
  return false;
}

// Looks at the file once: a script is parsed and kept.
void read_script(const char* path) {
  s_script.read = true;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    s_script.read = false;  // not there yet: looked at again at the next read
    return;
  }
  std::string text;
  char chunk[4096];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() < kMaxScriptBytes) text.append(chunk, n);
  std::fclose(f);
  if (!starts_as_script(text)) return;
  s_script.active = true;
  std::string error;
  if (text.size() >= kMaxScriptBytes) {
    error = "larger than 4 MiB";
  } else if (parse_script(text, &s_script.lines, &error)) {
    hle_log("[hle] KESTRIN_TEST_INPUT: a script of %zu steps", s_script.lines.size());
    return;
  }
  s_script.lines.clear();
  std::fprintf(stderr, "[ctrl] KESTRIN_TEST_INPUT %s: %s; the script is not used\n", path, error.c_str());
}

void log_event_come(const char* kind, const std::string& event, u64 now) {
  std::printf("[ctrl] KESTRIN_TEST_INPUT: %s %s: at vblank %llu\n", kind, event.c_str(),
              static_cast<unsigned long long>(now));
}

// Places the script's lines in time up to the first event that has not come, as the pad read at
// vblank `now` finds the game; a repeat that waits has its presses up to `now` placed.
void place_script_lines(u64 now) {
  TestScript& t = s_script;
  while (t.placed < t.lines.size()) {
    const ScriptLine& line = t.lines[t.placed];
    if (line.kind == ScriptLine::kWhen) {
      // The wait starts once the line before it is reached.
      if (now < t.at || event_state(g_ram, line.event) != CtrlEvent::kCome) return;
      t.at = now;
      log_event_come("when", line.event, now);
    } else if (line.kind == ScriptLine::kRepeat) {
      if (!t.repeating) {
        t.at = t.at + line.n;
        t.next_press = t.at;
        t.repeating = true;
      }
      if (now >= t.at && event_state(g_ram, line.event) == CtrlEvent::kCome) {
        // Released at once: a release or press placed beyond now is dropped.
        while (!t.steps.empty() && t.steps.back().from > now) t.steps.pop_back();
        t.steps.push_back(ScriptStep{now, 0, kStickCentre, kStickCentre});
        t.at = now;
        t.repeating = false;
        log_event_come("until", line.event, now);
      } else {
        for (; t.next_press <= now; t.next_press += line.period) {
          t.steps.push_back(ScriptStep{t.next_press, line.buttons, line.x, line.y});
          t.steps.push_back(ScriptStep{t.next_press + line.hold, 0, kStickCentre, kStickCentre});
        }
        return;
      }
    } else {
      t.at = line.kind == ScriptLine::kAt ? line.n : t.at + line.n;
      t.steps.push_back(ScriptStep{t.at, line.buttons, line.x, line.y});
    }
    ++t.placed;
  }
}

// The pad of the test-input file at vblank; false leaves the host's pad.
bool read_test_input(u64 vblank, u32* buttons, u8* x, u8* y) {
  const char* path = switch_value(Switch::KESTRIN_TEST_INPUT);
  if (!path || !path[0]) return false;
  if (!s_script.read) read_script(path);
  if (!s_script.active) return read_live_input(path, buttons, x, y);
  const auto later = std::upper_bound(s_script.steps.begin(), s_script.steps.end(), vblank,
                                      [](u64 v, const ScriptStep& s) { return v < s.from; });
  if (later == s_script.steps.begin()) return false;
  const ScriptStep& step = *(later - 1);
  *buttons = step.buttons;
  *x = step.x;
  *y = step.y;
  return true;
}

// Before a read's records: the script read, and its lines placed as the game is now.
void prepare_test_input(u64 now) {
  const char* path = switch_value(Switch::KESTRIN_TEST_INPUT);
  if (!path || !path[0]) return;
  if (!s_script.read) read_script(path);
  if (s_script.active) place_script_lines(now);
}

}  // namespace

void ctrl_set_pad_source(CtrlPadSource source) { s_source = source; }
PadState ctrl_pad() { return s_source ? s_source() : pad_state(); }
void ctrl_set_event_reader(CtrlEventFn fn) { s_events = fn; }

void ctrl_reset() {
  s_consumed_vblank = 0;
  s_autopress = Autopress{};
  s_script = TestScript{};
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

  // The layout follows the game facts the pad's poll read with it.
  const PadState pad = ctrl_pad();
  const u32 host_buttons = pad.game.player ? pad.flight_buttons : pad.buttons;

  if (addr != 0) {
    prepare_test_input(counter);
    const u64 frame_us = display_frame_us();
    for (u32 i = 0; i < n; ++i) {
      // Each record is its own vblank's: a timed script may change the pad between them.
      const u64 vblank = s_consumed_vblank + i + 1;
      u32 buttons = host_buttons | autopress_pulse(counter);
      u8 x = pad.lx, y = pad.ly;
      read_test_input(vblank, &buttons, &x, &y);
      const u32 rec = addr + kCtrlRecordSize * i;
      store<u32>(rec, static_cast<u32>(vblank * frame_us));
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
