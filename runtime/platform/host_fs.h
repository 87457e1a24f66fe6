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
  bool is_link = false;   // only host_fs_list_at tells: host_fs_list follows links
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

// ---- folders held open, and names in them reached without following links ------------------
//
// Folders that hold files from elsewhere (a save pack downloaded by the user) may hold links
// that point anywhere. Below a root of the user's choosing, each folder is opened from the one
// above it through its descriptor and never through a link, and its files are read, replaced
// and deleted through that descriptor, so that a name swapped for a link between a look and a
// use changes nothing.

// Why a folder or file could not be reached.
enum class HostFsWhy { kNone, kMissing, kLink, kNotFolder, kNotFile, kError };
// "no such file or folder", "a link, not followed", "not a folder", "not a regular file", ...
const char* host_fs_why_text(HostFsWhy why);

// The folder at path, links followed (a root the user chose); with create, made first when
// missing (its parent must exist). -1 when it cannot be opened.
int host_fs_open_root(const std::string& path, bool create);
// The folder `name` inside the folder dir, never through a link; with create, made first when
// missing. -1 when it cannot be opened, *why saying why.
int host_fs_open_folder_at(int dir, const std::string& name, bool create, HostFsWhy* why);
void host_fs_close_folder(int dir);
// What `name` in dir is, seen without following a link: kNone (a regular file), kMissing,
// kLink, kNotFile (a folder or a special file).
HostFsWhy host_fs_file_kind_at(int dir, const std::string& name);
// The regular file `name` in dir opened for reading, never through a link; null and *why when
// it cannot be.
HostFile* host_fs_open_read_at(int dir, const std::string& name, HostFsWhy* why = nullptr);
// The entries of the folder dir as host_fs_list gives them, except that links are not
// followed: a link is listed with is_link set, as neither file nor folder, of size 0.
bool host_fs_list_at(int dir, std::vector<HostDirEntry>* out);
// Deletes the file or link `name` in dir (never a folder); false when nothing was deleted.
bool host_fs_remove_file_at(int dir, const std::string& name);
// Removes the empty folder `name` in dir (never a link); false otherwise.
bool host_fs_remove_folder_at(int dir, const std::string& name);
