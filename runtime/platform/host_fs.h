// The host file system as the runtime needs it for the user's own files: folders, listing
// with file times in local time, deletion and reading. Whole files are replaced through
// file_replace (file_replace.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A calendar time in the host's local time zone.
struct HostLocalTime {
  std::uint16_t year, month, day, hour, minute, second;
  std::uint32_t microseconds;
};

struct HostDirEntry {
  std::string name;
  bool is_dir;
  std::uint64_t size;     // 0 for folders
  HostLocalTime created;  // the birth time where the file system keeps one, else modified
  HostLocalTime accessed;
  HostLocalTime modified;
};

// True when path names an existing file or folder (links followed).
bool host_fs_exists(const std::string& path);
// True when path names an existing folder (links followed).
bool host_fs_is_dir(const std::string& path);
// Creates the folder; an existing folder is success.
bool host_fs_make_dir(const std::string& path);
// The entries of a folder except "." and "..", sorted by name; false when it cannot be read.
bool host_fs_list(const std::string& path, std::vector<HostDirEntry>* out);
// Deletes a file (never a folder); false when nothing was deleted.
bool host_fs_remove_file(const std::string& path);
// Removes an empty folder; false otherwise.
bool host_fs_remove_dir(const std::string& path);

// A regular file opened for reading.
struct HostFile;
// Null when it cannot be opened or is not a regular file (a FIFO never blocks the open); *why,
// when given, then receives the system's reason ("No such file or directory") or "not a
// regular file".
HostFile* host_fs_open_read(const std::string& path, std::string* why = nullptr);
std::uint64_t host_fs_file_size(HostFile* f);
// Reads up to n bytes; returns the count read, 0 at the end, -1 on an error.
long long host_fs_read(HostFile* f, void* dst, std::size_t n);
// Reads up to n bytes at byte offset without moving the sequential position; returns the
// count read, 0 at the end, -1 on an error.
long long host_fs_read_at(HostFile* f, std::uint64_t offset, void* dst, std::size_t n);
void host_fs_close(HostFile* f);
