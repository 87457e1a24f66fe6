// The switch list (runtime/platform/switches.inc) against the code, the scripts and the docs
// page made from it: every switch the code or a script names is listed, every file that reads
// one is listed with it, every listed file reads it, and the program reads switches only
// through the list.
#include "runtime/platform/switches.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

const std::string kRoot = source_dir();

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A .sh file, or a file without an extension that starts a shell (Play.sh's copy, .ci/run).
bool is_shell_script(const fs::path& p) {
  if (p.extension() == ".sh") return true;
  if (!p.extension().empty()) return false;
  const std::string text = read_file(p);
  return text.rfind("#!/bin/sh", 0) == 0 || text.rfind("#!/usr/bin/env bash", 0) == 0 ||
         text.rfind("#!/bin/bash", 0) == 0;
}

// The project's C++ sources and shell scripts (the scripts a user runs, the launcher, CI), as
// paths relative to the project.
std::vector<std::string> sources() {
  std::vector<std::string> out;
  for (const char* top : {"app", "game", "runtime", "tests", "tools", "scripts", ".ci"}) {
    const fs::path dir = fs::path(kRoot) / top;
    if (!fs::exists(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() &&
          (ext == ".cpp" || ext == ".h" || ext == ".inc" || ext == ".c" || is_shell_script(e.path())))
        out.push_back(fs::relative(e.path(), kRoot).generic_string());
    }
  }
  return out;
}

// Names the build defines (CMake cache variables and options): they are not read from the
// environment of the program.
std::set<std::string> build_settings() {
  std::set<std::string> out;
  const std::regex def(R"((?:set|option)\(\s*((?:KESTRIN|SR)_[A-Z0-9_]+)[^)]*(CACHE|"))");
  for (const auto& e : fs::recursive_directory_iterator(kRoot)) {
    const std::string name = e.path().filename().string();
    // Build folders (build/, build-asan/, …) lie in the tree's root; the tree itself may lie
    // under a folder of any name.
    if (!e.is_regular_file() || fs::relative(e.path(), kRoot).generic_string().rfind("build", 0) == 0) continue;
    if (name != "CMakeLists.txt" && e.path().extension() != ".cmake") continue;
    const std::string text = read_file(e.path());
    for (std::sregex_iterator m(text.begin(), text.end(), def), end; m != end; ++m) out.insert((*m)[1]);
  }
  return out;
}

struct Use {
  std::set<std::string> named;  // in a string literal or as Switch::<name>
  std::set<std::string> read;   // through the list (Switch::<name>) or getenv of the name
  bool raw_read = false;        // std::getenv of a listed name
};

// The listed names that have no KESTRIN_ or SR_ prefix (CI, XDG_DATA_HOME, ...): the code and
// the scripts read them like the others, and only the list tells them from other variables.
const std::set<std::string>& unprefixed_switches() {
  static const std::set<std::string> names = [] {
    std::set<std::string> out;
    for (unsigned i = 0; i < g_switch_count; ++i) {
      const std::string n = g_switches[i].name;
      if (n.rfind("KESTRIN_", 0) != 0 && n.rfind("SR_", 0) != 0) out.insert(n);
    }
    return out;
  }();
  return names;
}

// A shell script's reads: $NAME and ${NAME...} of a KESTRIN_ or SR_ name or a listed one.
Use scan_shell(const std::string& text) {
  Use u;
  static const std::regex expansion(R"(\$\{?([A-Za-z_][A-Za-z0-9_]*))");
  for (std::sregex_iterator m(text.begin(), text.end(), expansion), end; m != end; ++m) {
    const std::string n = (*m)[1];
    if (n.rfind("KESTRIN_", 0) == 0 || n.rfind("SR_", 0) == 0 || unprefixed_switches().count(n)) {
      u.named.insert(n);
      u.read.insert(n);
    }
  }
  return u;
}

Use scan(const std::string& file, const std::string& text) {
  if (is_shell_script(fs::path(kRoot) / file)) return scan_shell(text);
  Use u;
  static const std::regex literal(R"("(?:[^"\\\n]|\\.)*")");
  static const std::regex name(R"(\b((?:KESTRIN|SR)_[A-Z0-9_]+)\b)");
  static const std::regex listed(R"(\bSwitch::([A-Z0-9_]+))");
  static const std::regex getenv_name(R"(getenv\(\s*"((?:KESTRIN|SR)_[A-Z0-9_]+)\")");
  // std::regex is slow (unoptimised test code, and slower still under the sanitizers, took
  // minutes over the whole tree): the literal and Switch:: patterns run only on the lines that
  // hold their fixed part. Neither matches across a line's end (a literal ends with its line),
  // so they find what they find in the whole text. The getenv patterns may span lines and run
  // on the whole text of the few files that call getenv.
  const std::sregex_iterator end;
  for (size_t at = 0; at < text.size();) {
    size_t stop = text.find('\n', at);
    if (stop == std::string::npos) stop = text.size();
    const auto first = text.begin() + static_cast<std::ptrdiff_t>(at),
               last = text.begin() + static_cast<std::ptrdiff_t>(stop);
    const std::string_view line(text.data() + at, stop - at);
    at = stop + 1;
    if (line.find("KESTRIN_") != line.npos || line.find("SR_") != line.npos) {
      for (std::sregex_iterator l(first, last, literal); l != end; ++l) {
        const std::string s = l->str();
        for (std::sregex_iterator m(s.begin(), s.end(), name); m != end; ++m) u.named.insert((*m)[1]);
      }
    }
    if (line.find("Switch::") != line.npos) {
      for (std::sregex_iterator m(first, last, listed); m != end; ++m) {
        u.named.insert((*m)[1]);
        u.read.insert((*m)[1]);
      }
    }
  }
  if (text.find("getenv(") == std::string::npos) return u;
  for (std::sregex_iterator m(text.begin(), text.end(), getenv_name); m != end; ++m) {
    u.read.insert((*m)[1]);
    u.raw_read = true;
  }
  static const std::regex getenv_other(R"(getenv\(\s*"([A-Za-z_][A-Za-z0-9_]*)\")");
  for (std::sregex_iterator m(text.begin(), text.end(), getenv_other); m != end; ++m) {
    if (!unprefixed_switches().count((*m)[1])) continue;
    u.named.insert((*m)[1]);
    u.read.insert((*m)[1]);
    u.raw_read = true;
  }
  return u;
}

std::set<std::string> where_of(const SwitchInfo& s) {
  std::set<std::string> out;
  std::istringstream in(s.where);
  for (std::string w; in >> w;) out.insert(w);
  return out;
}

std::string switches_markdown() {
  std::ostringstream o;
  o << "# Environment switches\n\n"
       "Every environment variable the program, its scripts and its tests read, generated from\n"
       "`runtime/platform/switches.inc`. The test `SwitchList.DocsAgreeWithTheList` checks that this\n"
       "file agrees with the list; run it with KESTRIN_WRITE_DOCS=1 to rewrite it. Code reads a\n"
       "switch through `switch_value(Switch::<NAME>)` only, and `SwitchList.EverySwitchTheCodeReadsIsListed`\n"
       "fails for a switch the list lacks.\n\n"
       "\"Set\" means present in the environment with any value, the empty one included.\n\n"
       "| switch | unset | read in | what it does |\n"
       "|---|---|---|---|\n";
  for (unsigned i = 0; i < g_switch_count; ++i) {
    const SwitchInfo& s = g_switches[i];
    std::string where;
    for (const std::string& w : where_of(s)) where += (where.empty() ? "`" : ", `") + w + "`";
    std::string meaning = s.meaning;
    for (size_t p = 0; (p = meaning.find('|', p)) != std::string::npos; p += 2) meaning.replace(p, 1, "\\|");
    o << "| `" << s.name << "` | " << s.default_value << " | " << where << " | " << meaning << " |\n";
  }
  return o.str();
}

TEST(SwitchList, DocsAgreeWithTheList) {
  const std::string path = kRoot + "/docs/switches.md";
  const std::string want = switches_markdown();
  if (std::getenv("KESTRIN_WRITE_DOCS")) std::ofstream(path, std::ios::binary) << want;
  EXPECT_TRUE(read_file(path) == want) << path << " is out of date: run this test with KESTRIN_WRITE_DOCS=1";
}

TEST(SwitchList, NamesAreUniqueAndIndexTheList) {
  std::set<std::string> seen;
  for (unsigned i = 0; i < g_switch_count; ++i) {
    EXPECT_TRUE(seen.insert(g_switches[i].name).second) << g_switches[i].name;
    EXPECT_STREQ(switch_name(static_cast<Switch>(i)), g_switches[i].name);
    EXPECT_FALSE(where_of(g_switches[i]).empty()) << g_switches[i].name << " is read nowhere";
  }
}

TEST(SwitchList, EverySwitchTheCodeReadsIsListed) {
  std::map<std::string, const SwitchInfo*> listed;
  for (unsigned i = 0; i < g_switch_count; ++i) listed[g_switches[i].name] = &g_switches[i];
  const std::set<std::string> build = build_settings();
  std::map<std::string, std::set<std::string>> readers;
  for (const std::string& file : sources()) {
    if (file.rfind("runtime/platform/switches.", 0) == 0) continue;  // the list itself
    const Use u = scan(file, read_file(fs::path(kRoot) / file));
    for (const std::string& n : u.named)
      EXPECT_TRUE(listed.count(n) || build.count(n)) << file << " names " << n << ", which the switch list lacks";
    for (const std::string& n : u.read) readers[n].insert(file);
    // The program reads switches through the list; its tests and scripts may read them directly.
    if (file.rfind("tests/", 0) != 0 && !is_shell_script(fs::path(kRoot) / file)) {
      EXPECT_FALSE(u.raw_read) << file << " reads a switch with getenv: use switch_value(Switch::<NAME>)";
    }
  }
  // "Read in" names every file that reads the switch, and only files that name it.
  for (const auto& [name, info] : listed) {
    const std::set<std::string> where = where_of(*info);
    for (const std::string& file : readers[name])
      EXPECT_TRUE(where.count(file)) << file << " reads " << name << " but is not in its row's \"read in\"";
    for (const std::string& file : where)
      EXPECT_TRUE(scan(file, read_file(fs::path(kRoot) / file)).named.count(name))
          << name << ": " << file << " does not read it";
  }
}

TEST(SwitchList, ValuesComeFromTheEnvironment) {
  const Switch any = static_cast<Switch>(0);
  const char* name = switch_name(any);
  const char* old = std::getenv(name);
  const std::string saved = old ? old : "";
  setenv(name, "17", 1);
  EXPECT_STREQ(switch_value(any), "17");
  unsetenv(name);
  EXPECT_EQ(switch_value(any), nullptr);
  if (old) setenv(name, saved.c_str(), 1);
}

}  // namespace
