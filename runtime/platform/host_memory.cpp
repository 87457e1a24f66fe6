// The resident memory from /proc/self/statm: its second field counts the resident pages.
#include "runtime/platform/host_memory.h"

#include <unistd.h>

#include <cstdio>

std::uint64_t host_resident_kib() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long long size = 0, resident = 0;
  const int got = std::fscanf(f, "%llu %llu", &size, &resident);
  std::fclose(f);
  const long page = sysconf(_SC_PAGESIZE);
  if (got != 2 || page <= 0) return 0;
  return resident * static_cast<std::uint64_t>(page) / 1024u;
}
