// Host paths for files the guest names: the memory-stick root, and names that come from the
// guest joined under a host folder only when they cannot leave it. Every service that turns
// a guest name into a host file (save data, the disc patch and dump folders) goes through
// here.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The longest host path the runtime builds; a longer one is refused, never cut.
inline constexpr std::size_t kHostPathMax = 4095;

// The memory-stick root folder: KESTRIN_MEMSTICK when set and not empty, else "memstick"
// (relative to the working folder). Read at every call.
std::string host_path_memstick_root();

// One path component that stays inside the folder it is put in: not empty, not "." and
// without '/', '\' or "..".
bool host_path_is_safe_name(std::string_view name);

// A relative path of safe components separated by single '/' characters (no leading or
// trailing '/', no empty component).
bool host_path_is_safe_relative(std::string_view rel);

// root + "/" + rel into *out when rel is a safe relative path and the result is at most
// kHostPathMax characters; false (and *out untouched) otherwise.
bool host_path_join(std::string_view root, std::string_view rel, std::string* out);

// Finds an existing file or folder root/rel, matching each component of rel without regard
// to ASCII case when the exact name is not there (names written for a case-insensitive file
// system). rel must be a safe relative path. False when nothing matches.
bool host_path_find_nocase(std::string_view root, std::string_view rel, std::string* out);
