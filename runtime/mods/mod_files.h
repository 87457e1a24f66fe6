// The mods folder on disc: its root, and folder listings in a fixed order. A listing's order
// decides which mod wins a conflict, so it never depends on the order the file system
// happens to return.
#pragma once
#include <string>
#include <vector>

// KESTRIN_MODS when set and not empty, else "mods" (relative to the working folder).
std::string mods_root();

// The names in folder dir that are folders (dirs true) or plain files (dirs false), sorted
// without regard to ASCII case and then bytewise; names beginning with "." are left out when
// skip_dot is set. Empty when the folder cannot be read.
std::vector<std::string> mods_list(const std::string& dir, bool dirs, bool skip_dot);

// The sub-folder `name` ("assets", "new", "scripts") of a mod folder, matched in any case;
// false when it is missing or no folder.
bool mods_subfolder(const std::string& mod_dir, const char* name, std::string* out);

// ASCII case-insensitive comparison (a-z fold to A-Z).
bool mods_iequal(const char* a, const char* b);
