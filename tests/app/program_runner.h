// The programs the start-up tests run as a user does, each as a child process: its output
// captured, its environment the test's own with the program's switches given by the test.
#pragma once
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"

struct Outcome {
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out, err;
};

std::string slurp(const std::string& path);

// The administrator reads every file whatever its permissions say. A child started "as a
// player" gives that up first: it drops root's two overrides of file permissions from its
// bounding set, so that the program it starts does not get them back, and stays root otherwise,
// so that it reaches the program wherever the build lies (another user, such as nobody, could
// not start it from a clone in a folder only its owner may enter). It ends with this status when
// the system does not let it drop them.
inline constexpr int kCannotDropOverrides = 124;

// A started child whose output goes to two files.
struct Child {
  pid_t pid = -1;
  std::unique_ptr<TempDir> capture = std::make_unique<TempDir>();
  std::string out_path() const { return *capture / "out"; }
  std::string err_path() const { return *capture / "err"; }
};

// Starts program with args in cwd. The child gets this process's environment without any
// KESTRIN_ or SR_ variable, SDL on its dummy drivers, a settings file in cwd and the player's
// folder under cwd, then `env` on top (a null value unsets). It is killed after ten minutes
// should it hang: a road walk in the sanitizer build on a busy machine takes up to three.
Child start_program(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                    const std::map<std::string, const char*>& env = {}, bool as_player = false);
// Waits for the child's end and collects what it printed.
Outcome finish(const Child& child);
Outcome run_program(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                    const std::map<std::string, const char*>& env = {});
// Waits up to 30 s until the child's standard output holds text.
bool wait_for_output(const Child& child, const std::string& text);
// The outcome for a failure's message: the status and both outputs.
std::string describe(const Outcome& r);
