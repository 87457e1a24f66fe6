/*
 * Runs a program as a child process and hands back its exit status, signal and output. The
 * environment and argument arrays are built before the fork, and the child only redirects its
 * output, adjusts itself and calls execve. Output travels through two files in the child's
 * temporary folder, so a test can poll them while the child runs and read them whole after finish
 * has reaped it.
 */
#include "tests/app/program_runner.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

Child start_program(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                    const std::map<std::string, const char*>& env, bool as_player) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const size_t eq = kv.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = kv.substr(0, eq);
    if (name.rfind("KESTRIN_", 0) == 0 || name.rfind("SR_", 0) == 0) continue;
    vars[name] = kv.substr(eq + 1);
  }
  vars["SDL_VIDEODRIVER"] = "dummy";
  vars["SDL_AUDIODRIVER"] = "dummy";
  vars["KESTRIN_SETTINGS"] = cwd + "/kestrin.toml";
  vars["XDG_DATA_HOME"] = cwd + "/data";
  // Applied last so the test's values win: SDL_VIDEODRIVER with a null value removes the dummy
  // driver set above.
  for (const auto& [name, value] : env) {
    if (value)
      vars[name] = value;
    else
      vars.erase(name);
  }
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : vars) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only once env_strings is complete, since a later push_back could move the
  // strings.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  Child child;
  const int out_fd = open(child.out_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err_fd = open(child.err_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out_fd < 0 || err_fd < 0) {
    ADD_FAILURE() << "cannot create the capture files";
    return child;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    // Must precede execve, which is where the reduced bounding set takes effect for root.
    if (as_player && (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                      prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
      _exit(kCannotDropOverrides);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // The pending alarm survives execve, so a hung program dies of SIGALRM and finish reports that
    // signal.
    alarm(600);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out_fd);
  close(err_fd);
  if (pid < 0) ADD_FAILURE() << "cannot run " << program;
  child.pid = pid;
  return child;
}

Outcome finish(const Child& child) {
  Outcome r;
  int status = 0;
  // A child that never started keeps the defaults, exit code -1 with signal 0.
  if (child.pid < 0 || waitpid(child.pid, &status, 0) != child.pid) return r;
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.out = slurp(child.out_path());
  r.err = slurp(child.err_path());
  return r;
}

Outcome run_program(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                    const std::map<std::string, const char*>& env) {
  return finish(start_program(program, args, cwd, env));
}

bool wait_for_output(const Child& child, const std::string& text) {
  // 3000 polls 10 ms apart make the 30 s; rereading the whole file finds text that arrived in
  // pieces.
  for (int i = 0; i < 3000; ++i) {
    if (slurp(child.out_path()).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string describe(const Outcome& r) {
  return "exit " + std::to_string(r.exit_code) + " signal " + std::to_string(r.signal) + "\n--- stdout\n" + r.out +
         "--- stderr\n" + r.err;
}
