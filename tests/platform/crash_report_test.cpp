#include "runtime/platform/crash_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string first_chance(const CrashFault& f) {
  char buf[192];
  return std::string(buf, crash_format_first_chance(f, buf));
}
std::string report(const CrashFault& f) {
  char buf[192];
  return std::string(buf, crash_format_report(f, buf));
}

// Fixed widths are zero-padded and cut to their low digits; the free-width fields print as
// printf's %llx and %p do.
TEST(CrashReport, LinesOfEachKindOfFault) {
  const CrashFault access{kExcAccessViolation, 0x55550001234a, 0x7f0012345678,
                          0x555500000000,      0x7f0000000000, 0x1abcdef};
  EXPECT_EQ(first_chance(access), "[kestrin] EXC code=c0000005 mod+00000001234a tid=abcdef acc=7f0012345678\n");
  EXPECT_EQ(report(access),
            "[kestrin] CRASH: code=c0000005 at 0x55550001234a (module+1234a) access=0x7f0012345678 (ram+12345678)\n");

  // No guest RAM yet, or nothing accessed: no RAM offset.
  CrashFault no_ram = access;
  no_ram.ram = 0;
  EXPECT_EQ(report(no_ram), "[kestrin] CRASH: code=c0000005 at 0x55550001234a (module+1234a) access=0x7f0012345678\n");
  const CrashFault illegal{kExcIllegalInstruction, 0x555500000010, 0, 0x555500000000, 0x7f0000000000, 42};
  EXPECT_EQ(first_chance(illegal), "[kestrin] EXC code=c000001d mod+000000000010 tid=00002a\n");
  EXPECT_EQ(report(illegal), "[kestrin] CRASH: code=c000001d at 0x555500000010 (module+10) access=(nil)\n");

  // Arithmetic faults have no first-chance line.
  const CrashFault divide{kExcIntDivideByZero, 0x555500000020, 0, 0x555500000000, 0, 7};
  EXPECT_EQ(first_chance(divide), "");
  EXPECT_EQ(report(divide), "[kestrin] CRASH: code=c0000094 at 0x555500000020 (module+20) access=(nil)\n");
}

}  // namespace
