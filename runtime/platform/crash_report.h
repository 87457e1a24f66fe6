// The process's crash reports: one signal handler for SIGSEGV, SIGBUS, SIGILL and SIGFPE that
// writes the report lines straight to standard error and then lets the signal's default action
// end the process. It runs on its own alternate stack, so a thread that ran off the end of its
// stack (a guest fiber included) is still reported, and it uses no locks, no heap and no
// buffered output.
//
// Each fault is reported under the code of the matching hardware exception:
//   SIGSEGV, SIGBUS  0xC0000005 access violation (the accessed address is known)
//   SIGILL           0xC000001D illegal instruction
//   SIGFPE           0xC0000094 integer divide by zero, 0xC0000095 integer overflow,
//                    0xC0000090 any floating-point fault
// The first eight faults of the run that are access violations or illegal instructions get
//   "[kestrin] EXC code=<8 hex> mod+<12 hex> tid=<6 hex>[ acc=<12 hex>]"
// and every fault gets
//   "[kestrin] CRASH: code=<hex> at <ip> (module+<hex>) access=<address>[ (ram+<hex>)]".
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kExcAccessViolation = 0xC0000005;
inline constexpr std::uint32_t kExcIllegalInstruction = 0xC000001D;
inline constexpr std::uint32_t kExcFloatInvalid = 0xC0000090;
inline constexpr std::uint32_t kExcIntDivideByZero = 0xC0000094;
inline constexpr std::uint32_t kExcIntOverflow = 0xC0000095;
// The first-chance line is written for at most this many faults of a run.
inline constexpr int kCrashFirstChanceLimit = 8;

// Installs the handler and the calling thread's alternate signal stack. guest_ram, when not
// null, is the base of guest RAM: an accessed address is then also shown as an offset into it.
// A second call only updates the guest RAM base.
void crash_report_install(const void* guest_ram);

// What the handler knows of one fault.
struct CrashFault {
  std::uint32_t code;       // the exception code above
  std::uintptr_t ip;        // the faulting instruction
  std::uintptr_t access;    // the accessed address; 0 when the fault carries none
  std::uintptr_t module;    // the program's load address
  std::uintptr_t ram;       // guest RAM base, or 0
  std::uint32_t thread_id;  // the host thread's id
};

// The two report lines, formatted without the C library into buf (at least 160 bytes); each
// returns the line's length, newline included. The first-chance line is 0 bytes long for codes
// it does not report.
std::size_t crash_format_first_chance(const CrashFault& f, char* buf);
std::size_t crash_format_report(const CrashFault& f, char* buf);
