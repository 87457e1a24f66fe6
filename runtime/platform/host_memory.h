// The host process's own memory, as the soak and the diagnostics report it.
#pragma once
#include <cstdint>

// The process's resident memory in KiB (pages of it in RAM now); 0 when the system does not
// say.
std::uint64_t host_resident_kib();
