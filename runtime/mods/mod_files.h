// The mods folder on disc: its root, its folders listed in a fixed order, and its files
// reached without ever leaving it. Mods come from strangers, so everything below the root is
// reached one folder at a time from the root, never through a link (a link could point
// anywhere) and never opening a FIFO, device or socket (reading one could block or do
// anything). The root itself is the user's choice and may be a link.
//
// Paths below the root ("rel") are root-relative, their components separated by '/'. A
// listing's order decides which mod wins a conflict, so it never depends on the order the
// file system happens to return.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// KESTRIN_MODS when set and not empty, else "mods" (relative to the working folder).
std::string mods_root();

// The root and rel joined, for messages.
std::string mods_path(const std::string& rel);

// What a name in a folder is, seen without following a link.
enum class ModEntryKind : unsigned char { kFile, kFolder, kLink, kSpecial };

struct ModEntry {
  std::string name;
  ModEntryKind kind;
};

// The entries of the folder root/rel ("" for the root itself), sorted without regard to
// ASCII case and then bytewise; names beginning with "." are left out when skip_dot is set.
// False (and *why set) when the folder cannot be reached: missing, reached through a link,
// or not a folder.
bool mods_entries(const std::string& rel, bool skip_dot, std::vector<ModEntry>* out, std::string* why = nullptr);

// The entry named `name` in any case (the exact name first); null when there is none.
const ModEntry* mods_find(const std::vector<ModEntry>& entries, const char* name);

// Opens the regular file root/rel. flags: O_RDONLY, or O_WRONLY with O_CREAT and one of
// O_TRUNC and O_APPEND (O_RDWR likewise). A file opened for writing must have no other name
// (a hard link could make the write land outside the mods folder). The descriptor is
// blocking and close-on-exec. -1 when it cannot be opened; *why then says why: "a link, not
// followed", "not a regular file", "has other names (hard links)", or the system's reason.
int mods_open(const std::string& rel, int flags, std::string* why = nullptr);

// The modification time (seconds) of the regular file root/rel, reached as mods_open
// reaches it; false (and *why set) when it cannot be read or is no regular file.
bool mods_file_time(const std::string& rel, std::int64_t* seconds, std::string* why = nullptr);

// ASCII case-insensitive comparison (a-z fold to A-Z).
bool mods_iequal(const char* a, const char* b);
