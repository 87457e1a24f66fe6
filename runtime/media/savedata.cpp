#include "runtime/media/savedata.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/core/hle_log.h"
#include "runtime/core/host_path.h"
#include "runtime/platform/file_replace.h"
#include "runtime/platform/host_fs.h"

namespace {

// The parameter record (the PSP's layout).
constexpr u32 kOffMode = 48;
constexpr u32 kOffLoaded = 52;
constexpr u32 kOffGameName = 60;
constexpr u32 kOffSaveName = 76;
constexpr u32 kOffSaveNameList = 96;
constexpr u32 kOffFileName = 100;
constexpr u32 kOffDataBuf = 116;
constexpr u32 kOffDataBufSize = 120;
constexpr u32 kOffDataSize = 124;
constexpr u32 kOffTitle = 128;
constexpr u32 kOffSavedataTitle = 256;
constexpr u32 kOffDetail = 384;
constexpr u32 kOffParentalLevel = 1408;
constexpr u32 kOffIcon0 = 1412;  // then ICON1, PIC1, SND0, 16 bytes each
constexpr u32 kOffMsFree = 1488;
constexpr u32 kOffMsData = 1492;
constexpr u32 kOffUtilityData = 1496;
constexpr u32 kOffIdList = 1524;
constexpr u32 kOffFileList = 1528;
constexpr u32 kOffSizeInfo = 1532;

// Longest names read from their fields. A save name is read no further than its 20-byte
// field, so a name that fills the field never takes in the bytes that follow it.
constexpr size_t kGameNameMax = 15;
constexpr size_t kSaveNameMax = 20;
constexpr size_t kSaveNameEntry = 20;
constexpr size_t kFileNameMax = 15;

constexpr u32 kExtraFileMax = 0x400000;
constexpr u32 kListEntrySize = 72;

struct ExtraFile {
  const char* name;
  u32 offset;
};
constexpr ExtraFile k_extra_files[] = {{"ICON0.PNG", kOffIcon0},
                                       {"ICON1.PMF", kOffIcon0 + 16},
                                       {"PIC1.PNG", kOffIcon0 + 32},
                                       {"SND0.AT3", kOffIcon0 + 48}};

// The zero-terminated guest text at addr, at most max characters.
std::string guest_text(u8* ram, u32 addr, size_t max) {
  std::string s;
  for (size_t i = 0; i < max; ++i) {
    char c = static_cast<char>(load<u8>(ram, addr + static_cast<u32>(i)));
    if (c == 0) break;
    s += c;
  }
  return s;
}

// Writes text into a fixed guest field of field bytes, zero-padded and always terminated.
void put_field(u8* ram, u32 addr, const char* text, size_t field) {
  size_t n = std::min(std::strlen(text), field - 1);
  for (size_t i = 0; i < field; ++i) store<u8>(ram, addr + static_cast<u32>(i), i < n ? static_cast<u8>(text[i]) : 0);
}

// A save's buffer as host memory. Saves live in the PSP's own RAM: a buffer is cut at the end
// of user memory, so that a large save file loaded without a limit never writes on into the
// mod heap, and a buffer outside that RAM holds nothing.
const u8* guest_span(u8* ram, u32 addr, u64 size, size_t* n) {
  const u32 off = addr & kGuestAddrMask;
  *n = off >= kKernelBase && off < kUserMemoryEnd ? static_cast<size_t>(std::min<u64>(size, kUserMemoryEnd - off)) : 0;
  return ram + off;
}

std::string savedata_root(const std::string& root) { return root + "/PSP/SAVEDATA"; }

// The host path of the save folder named folder (game name followed by save name); false
// when the name could leave the save folders or the path is too long.
bool folder_path(const std::string& folder, std::string* out) {
  return host_path_is_safe_name(folder) && host_path_join(host_path_memstick_root(), "PSP/SAVEDATA/" + folder, out);
}

// The path of the save folder of the record's game name and the given save name (it is opened
// and made through open_save_folder).
bool save_dir(u8* ram, u32 param, const std::string& save_name, std::string* path) {
  std::string folder = guest_text(ram, param + kOffGameName, kGameNameMax) + save_name;
  return folder_path(folder, path);
}

// A save folder held open: the memory stick's SAVEDATA folder and the save's own, each reached
// from the one above it without following a link. Saves come from elsewhere too (a save pack
// downloaded by the user), and a link in one could point anywhere: a save folder that is a
// link, or whose folder is, is neither read, written nor emptied. The memory-stick root is the
// user's choice and may be one.
enum class Reach { kOpen, kMissing, kRefused };

struct SaveFolder {
  int savedata = -1;
  int fd = -1;
  std::string name;   // the save folder's name in SAVEDATA
  std::string shown;  // its path, for messages
  SaveFolder() = default;
  SaveFolder(const SaveFolder&) = delete;
  SaveFolder& operator=(const SaveFolder&) = delete;
  ~SaveFolder() {
    host_fs_close_folder(fd);
    host_fs_close_folder(savedata);
  }
};

// Says once per path that a save was left alone because it is reached through a link (or a
// file stands where its folder should).
void report_link(const std::string& path, HostFsWhy why = HostFsWhy::kLink) {
  static std::vector<std::string> s_reported;
  if (std::find(s_reported.begin(), s_reported.end(), path) != s_reported.end()) return;
  if (s_reported.size() < 64) s_reported.push_back(path);
  std::fprintf(stderr, "[savedata] %s: %s; the save is left alone\n", path.c_str(), host_fs_why_text(why));
}

// Opens root/PSP/SAVEDATA and, when folder is not empty, the save folder in it; with create,
// the missing ones are made. kRefused (reported) when one of them is a link or not a folder.
Reach open_save_folder(const std::string& folder, bool create, SaveFolder* out) {
  const std::string root = host_path_memstick_root();
  out->name = folder;
  out->shown = savedata_root(root) + (folder.empty() ? "" : "/" + folder);
  const int top = host_fs_open_root(root, create);
  if (top < 0) return Reach::kMissing;
  HostFsWhy why = HostFsWhy::kNone;
  const int psp = host_fs_open_folder_at(top, "PSP", create, &why);
  host_fs_close_folder(top);
  std::string at = root + "/PSP";
  if (psp >= 0) {
    out->savedata = host_fs_open_folder_at(psp, "SAVEDATA", create, &why);
    host_fs_close_folder(psp);
    at = savedata_root(root);
    if (out->savedata >= 0 && !folder.empty()) {
      out->fd = host_fs_open_folder_at(out->savedata, folder, create, &why);
      at = out->shown;
    }
  }
  if (why == HostFsWhy::kNone) return Reach::kOpen;
  if (why == HostFsWhy::kMissing) return Reach::kMissing;
  if (why == HostFsWhy::kLink || why == HostFsWhy::kNotFolder) report_link(at, why);
  return Reach::kRefused;
}

// Whether the save folder `folder` is there to be used: a folder, reached without a link.
bool save_folder_exists(const std::string& folder) {
  SaveFolder f;
  return host_path_is_safe_name(folder) && open_save_folder(folder, false, &f) == Reach::kOpen;
}

std::string folder_name(u8* ram, u32 param, const std::string& save_name) {
  return guest_text(ram, param + kOffGameName, kGameNameMax) + save_name;
}

// The data file's name: the record's file name, or "DATA.BIN" when that is empty.
std::string data_file_name(u8* ram, u32 param) {
  std::string name = guest_text(ram, param + kOffFileName, kFileNameMax);
  return name.empty() ? "DATA.BIN" : name;
}

bool data_file_path(u8* ram, u32 param, const std::string& save_name, std::string* path) {
  std::string dir;
  return save_dir(ram, param, save_name, &dir) && host_path_join(dir, data_file_name(ram, param), path);
}

// An empty save name, or "<>", picks from the record's save-name list: the first entry whose
// folder exists, else the first entry. *listed tells whether the name came from the list.
std::string resolve_save_name(u8* ram, u32 param, bool* listed) {
  *listed = false;
  std::string name = guest_text(ram, param + kOffSaveName, kSaveNameMax);
  u32 list = load<u32>(ram, param + kOffSaveNameList);
  if ((!name.empty() && name != "<>") || list == 0) return name;
  std::string first;
  for (u64 off = list & kGuestAddrMask; off + kSaveNameEntry <= kGuestRamSize; off += kSaveNameEntry) {
    std::string entry = guest_text(ram, static_cast<u32>(off), kSaveNameMax);
    if (entry.empty()) break;
    if (first.empty()) first = entry;
    if (save_folder_exists(folder_name(ram, param, entry))) {
      *listed = true;
      return entry;
    }
  }
  *listed = !first.empty();
  return first.empty() ? name : first;
}

// The chosen name into the record's save-name field, as long as the field holds (zero-padded).
void put_save_name(u8* ram, u32 param, const std::string& name) {
  for (u32 i = 0; i < kSaveNameEntry; ++i)
    store<u8>(ram, param + kOffSaveName + i, i < name.size() ? static_cast<u8>(name[i]) : 0);
}

void read_param_sfo_texts(u8* ram, u32 param, int dir);

u32 do_load(u8* ram, u32 param, const std::string& save_name, bool secure) {
  const u32 no_data = secure ? kSavedataSecureLoadNoData : kSavedataLoadNoData;
  const u32 no_buffer = secure ? kSavedataSecureLoadNoBuffer : kSavedataLoadNoBuffer;
  const u32 broken = secure ? kSavedataSecureLoadBroken : kSavedataLoadBroken;
  std::string path;
  if (!data_file_path(ram, param, save_name, &path)) return no_data;
  SaveFolder folder;
  const Reach reach = open_save_folder(folder_name(ram, param, save_name), false, &folder);
  if (reach != Reach::kOpen) return reach == Reach::kMissing ? no_data : broken;
  HostFsWhy why = HostFsWhy::kNone;
  HostFile* f = host_fs_open_read_at(folder.fd, data_file_name(ram, param), &why);
  if (!f) {
    if (why != HostFsWhy::kLink) return no_data;
    report_link(path);
    return broken;
  }
  u32 buf = load<u32>(ram, param + kOffDataBuf);
  if (buf == 0) {
    host_fs_close(f);
    return no_buffer;
  }
  u32 limit = load<u32>(ram, param + kOffDataBufSize);
  u64 want = host_fs_file_size(f);
  if (limit != 0) want = std::min<u64>(want, limit);
  size_t room;
  u8* dst = const_cast<u8*>(guest_span(ram, buf, want, &room));
  if (room == 0 && want > 0) {
    host_fs_close(f);
    return no_buffer;
  }
  size_t got = 0;
  while (got < room) {
    long long n = host_fs_read(f, dst + got, std::min<size_t>(room - got, 1u << 20));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  host_fs_close(f);
  store<u32>(ram, param + kOffDataSize, static_cast<u32>(got));
  store<u32>(ram, param + kOffLoaded, 1);
  read_param_sfo_texts(ram, param, folder.fd);
  hle_log("[hle] savedata: read %s (%u bytes)", path.c_str(), static_cast<u32>(got));
  return 0;
}

// ---- PARAM.SFO -------------------------------------------------------------------------

constexpr u32 kSfoSize = 4912;
constexpr u32 kSfoKeyTable = 0x94;
constexpr u32 kSfoDataTable = 0x108;

struct SfoEntry {
  const char* key;
  u16 format;
  u32 max_len;
};
// In key order; keys and data follow each other in their tables.
constexpr SfoEntry k_sfo_entries[] = {
    {"CATEGORY", 0x0204, 4},
    {"PARENTAL_LEVEL", 0x0404, 4},
    {"SAVEDATA_DETAIL", 0x0204, 1024},
    {"SAVEDATA_DIRECTORY", 0x0204, 64},
    {"SAVEDATA_FILE_LIST", 0x0004, 3168},
    {"SAVEDATA_PARAMS", 0x0004, 128},
    {"SAVEDATA_TITLE", 0x0204, 128},
    {"TITLE", 0x0204, 128},
};

void put16(std::vector<u8>& b, u32 at, u16 v) { std::memcpy(&b[at], &v, 2); }
void put32(std::vector<u8>& b, u32 at, u32 v) { std::memcpy(&b[at], &v, 4); }

// Builds the PARAM.SFO of a save from the record's texts and the folder name.
std::vector<u8> build_param_sfo(u8* ram, u32 param, const std::string& folder) {
  std::string detail = guest_text(ram, param + kOffDetail, 1023);
  std::string title = guest_text(ram, param + kOffTitle, 127);
  std::string sd_title = guest_text(ram, param + kOffSavedataTitle, 127);
  std::string dir = folder.substr(0, 39);
  u32 parental = load<u8>(ram, param + kOffParentalLevel);

  std::vector<u8> b(kSfoSize, 0);
  const u8 magic[4] = {0x00, 0x50, 0x53, 0x46};
  std::memcpy(&b[0], magic, 4);
  put32(b, 4, 0x00000101);
  put32(b, 8, kSfoKeyTable);
  put32(b, 12, kSfoDataTable);
  put32(b, 16, 8);

  u32 key_off = 0, data_off = 0;
  for (u32 i = 0; i < 8; ++i) {
    const SfoEntry& e = k_sfo_entries[i];
    const std::string* text = nullptr;
    u32 len = e.max_len;
    switch (i) {
      case 0:
        len = 3;
        std::memcpy(&b[kSfoDataTable + data_off], "MS", 3);
        break;
      case 1:
        len = 4;
        put32(b, kSfoDataTable + data_off, parental);
        break;
      case 2: text = &detail; break;
      case 3: text = &dir; break;
      case 6: text = &sd_title; break;
      case 7: text = &title; break;
      default: break;  // raw tables stay zero
    }
    if (text) {
      len = static_cast<u32>(text->size()) + 1;
      std::memcpy(&b[kSfoDataTable + data_off], text->data(), text->size());
    }
    u32 idx = 20 + i * 16;
    put16(b, idx, static_cast<u16>(key_off));
    put16(b, idx + 2, e.format);
    put32(b, idx + 4, len);
    put32(b, idx + 8, e.max_len);
    put32(b, idx + 12, data_off);
    std::memcpy(&b[kSfoKeyTable + key_off], e.key, std::strlen(e.key) + 1);
    key_off += static_cast<u32>(std::strlen(e.key)) + 1;
    data_off += e.max_len;
  }
  return b;
}

// The texts of a save's PARAM.SFO into the record, as the handheld hands them back with a load:
// the title, the savedata title and the detail. A file that is missing, cut short or not laid out
// as a PARAM.SFO changes nothing; each text is taken as far as the file and its field hold.
void read_param_sfo_texts(u8* ram, u32 param, int dir) {
  HostFile* f = host_fs_open_read_at(dir, "PARAM.SFO");  // a link in its place is not followed
  if (!f) return;
  const u64 size = host_fs_file_size(f);
  std::vector<u8> b(static_cast<size_t>(std::min<u64>(size, 0x10000)));
  size_t got = 0;
  while (got < b.size()) {
    const long long n = host_fs_read(f, b.data() + got, b.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  host_fs_close(f);
  b.resize(got);
  const auto u32_at = [&](size_t at) {
    u32 v;
    std::memcpy(&v, &b[at], 4);
    return v;
  };
  const auto u16_at = [&](size_t at) {
    u16 v;
    std::memcpy(&v, &b[at], 2);
    return v;
  };
  const u8 magic[4] = {0x00, 0x50, 0x53, 0x46};
  if (b.size() < 20 || std::memcmp(b.data(), magic, 4) != 0) return;
  const u64 keys = u32_at(8), data = u32_at(12), count = u32_at(16);
  if (keys > b.size() || data > b.size() || 20 + 16 * count > b.size()) return;
  const struct {
    const char* key;
    u32 field;
    u32 bytes;
  } texts[] = {
      {"TITLE", kOffTitle, 128}, {"SAVEDATA_TITLE", kOffSavedataTitle, 128}, {"SAVEDATA_DETAIL", kOffDetail, 1024}};
  for (u64 i = 0; i < count; ++i) {
    const size_t idx = static_cast<size_t>(20 + 16 * i);
    const u64 key = keys + u16_at(idx), at = data + u32_at(idx + 12), len = u32_at(idx + 4);
    if (u16_at(idx + 2) != 0x0204 || key >= b.size() || at >= b.size()) continue;
    const std::string name(reinterpret_cast<const char*>(&b[key]),
                           strnlen(reinterpret_cast<const char*>(&b[key]), b.size() - key));
    for (const auto& t : texts) {
      if (name != t.key) continue;
      const size_t n = static_cast<size_t>(std::min<u64>(len, b.size() - at));
      const std::string text(reinterpret_cast<const char*>(&b[at]), strnlen(reinterpret_cast<const char*>(&b[at]), n));
      put_field(ram, param + t.field, text.c_str(), t.bytes);
    }
  }
}

// Writes the save's PARAM.SFO into its folder; false when it could not be written.
bool write_param_sfo(u8* ram, u32 param, const std::string& folder, int dir) {
  std::vector<u8> sfo = build_param_sfo(ram, param, folder);
  return file_replace_at(dir, "PARAM.SFO", sfo.data(), sfo.size());
}

u32 do_save(u8* ram, u32 param, const std::string& save_name) {
  std::string dir, path;
  const std::string folder = folder_name(ram, param, save_name);
  const std::string file = data_file_name(ram, param);
  if (!save_dir(ram, param, save_name, &dir) || !host_path_join(dir, file, &path)) return kSavedataSaveFailed;
  const bool existed = save_folder_exists(folder);
  SaveFolder f;
  if (open_save_folder(folder, true, &f) != Reach::kOpen) return kSavedataSaveFailed;
  // A save whose files include a link is left as it is, as a load leaves it.
  for (const char* name : {file.c_str(), "PARAM.SFO", "ICON0.PNG", "ICON1.PMF", "PIC1.PNG", "SND0.AT3"}) {
    if (host_fs_file_kind_at(f.fd, name) == HostFsWhy::kLink) {
      report_link(dir + "/" + name);
      return kSavedataSaveFailed;
    }
  }

  // The data file first: when it cannot be written the old save stays whole and nothing
  // else is touched.
  u32 size = load<u32>(ram, param + kOffDataSize);
  size_t n;
  const u8* data = guest_span(ram, load<u32>(ram, param + kOffDataBuf), size, &n);
  if (n == 0 && size > 0) return kSavedataSaveFailed;  // a buffer outside the PSP's RAM
  if (!file_replace_at(f.fd, file.c_str(), data, n)) {
    if (!existed) host_fs_remove_folder_at(f.savedata, folder);  // leave no empty folder behind
    return kSavedataSaveFailed;
  }
  write_param_sfo(ram, param, folder, f.fd);
  for (const ExtraFile& x : k_extra_files) {
    u32 buf = load<u32>(ram, param + x.offset);
    u32 xsize = load<u32>(ram, param + x.offset + 8);
    if (buf == 0 || xsize == 0 || xsize > kExtraFileMax) continue;
    size_t xn;
    const u8* xdata = guest_span(ram, buf, xsize, &xn);
    file_replace_at(f.fd, x.name, xdata, xn);
  }
  hle_log("[hle] savedata: wrote %s (%u bytes)", path.c_str(), size);
  return 0;
}

// Deletes the entries of the save folder that its own descriptor lists, through it: a link
// among them goes as a link, and a folder swapped in after the listing is never emptied.
u32 do_delete(u8* ram, u32 param, const std::string& save_name) {
  const std::string folder = folder_name(ram, param, save_name);
  SaveFolder f;
  if (!host_path_is_safe_name(folder) || open_save_folder(folder, false, &f) != Reach::kOpen) {
    return kSavedataNothingToDelete;
  }
  std::vector<HostDirEntry> entries;
  host_fs_list_at(f.fd, &entries);
  for (const HostDirEntry& e : entries) {
    if (e.name[0] == '.' || e.is_dir) continue;
    host_fs_remove_file_at(f.fd, e.name);
  }
  host_fs_remove_folder_at(f.savedata, folder);  // stays when something is left in it
  return 0;
}

u32 do_erase(u8* ram, u32 param, const std::string& save_name) {
  std::string path;
  SaveFolder f;
  if (!data_file_path(ram, param, save_name, &path) ||
      open_save_folder(folder_name(ram, param, save_name), false, &f) != Reach::kOpen) {
    return kSavedataNothingToDelete;
  }
  const std::string file = data_file_name(ram, param);
  const HostFsWhy kind = host_fs_file_kind_at(f.fd, file);
  if (kind == HostFsWhy::kLink) report_link(path);
  if (kind != HostFsWhy::kNone || !host_fs_remove_file_at(f.fd, file)) return kSavedataNothingToDelete;
  return 0;
}

// ---- sizes, lists and size information ---------------------------------------------------

void put_time(u8* ram, u32 addr, const HostLocalTime& t) {
  store<u16>(ram, addr + 0, t.year);
  store<u16>(ram, addr + 2, t.month);
  store<u16>(ram, addr + 4, t.day);
  store<u16>(ram, addr + 6, t.hour);
  store<u16>(ram, addr + 8, t.minute);
  store<u16>(ram, addr + 10, t.second);
  store<u32>(ram, addr + 12, t.microseconds);
}

void put_kib_text(u8* ram, u32 addr, u32 kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%uKB", kib);
  put_field(ram, addr, text, 8);
}

u32 do_sizes(u8* ram, u32 param, const std::string& save_name) {
  const u32 ms_free = load<u32>(ram, param + kOffMsFree);
  const u32 ms_data = load<u32>(ram, param + kOffMsData);
  const u32 util = load<u32>(ram, param + kOffUtilityData);

  std::string dir, shown;
  bool exists = false;
  u32 used = 0;
  if (ms_data != 0) {
    std::string game = guest_text(ram, ms_data, kGameNameMax);
    std::string save = guest_text(ram, ms_data + 16, kSaveNameMax);
    bool ok;
    const std::string folder = !game.empty() ? game + save : folder_name(ram, param, save_name);
    if (!game.empty()) {
      ok = folder_path(folder, &dir);
    } else {
      ok = save_dir(ram, param, save_name, &dir);
    }
    shown = ok ? dir : savedata_root(host_path_memstick_root()) + "/" + folder;
    SaveFolder f;
    exists = ok && open_save_folder(folder, false, &f) == Reach::kOpen;
    std::vector<HostDirEntry> entries;
    if (exists && host_fs_list_at(f.fd, &entries))
      for (const HostDirEntry& e : entries) used += static_cast<u32>(e.size);
  }
  hle_log("[hle] savedata SIZES pMs=%08x pMsData=%08x pUtil=%08x dir=\"%s\" exists=%d used=%u", ms_free, ms_data, util,
          shown.c_str(), exists ? 1 : 0, used);

  if (ms_free != 0) {
    store<u32>(ram, ms_free + 0, 32768);
    store<u32>(ram, ms_free + 4, 32768);
    store<u32>(ram, ms_free + 8, 1048576);
    put_field(ram, ms_free + 12, "1024 MB", 8);
  }
  if (ms_data != 0) {
    u32 clusters = 0, kib = 0, rounded = 0;
    if (exists) {
      clusters = static_cast<u32>((u64{used} + 32767) >> 15);
      kib = static_cast<u32>((u64{used} + 1023) >> 10);
      rounded = static_cast<u32>((u64{kib} + 31) & ~u64{31});
    }
    store<u32>(ram, ms_data + 36, clusters);
    store<u32>(ram, ms_data + 40, kib);
    store<u32>(ram, ms_data + 52, rounded);
    if (exists) {
      put_kib_text(ram, ms_data + 44, kib);
      put_kib_text(ram, ms_data + 56, rounded);
    } else {
      put_field(ram, ms_data + 44, "", 8);
      put_field(ram, ms_data + 56, "", 8);
    }
  }
  if (util != 0) {
    store<u32>(ram, util + 0, 2);
    store<u32>(ram, util + 4, 36);
    put_kib_text(ram, util + 8, 36);
    store<u32>(ram, util + 16, 64);
    put_kib_text(ram, util + 20, 64);
  }
  return ms_data != 0 && !exists ? kSavedataSizesNoFolder : 0;
}

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Matches name against a pattern in which * stands for any run of characters and ? for any
// one character, without regard to ASCII case (as the save folders' original file system).
bool wildcard_match(const char* pat, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pat == '*') {
      star = pat++;
      resume = name;
    } else if (*pat == '?' || (*pat && fold(*pat) == fold(*name))) {
      ++pat;
      ++name;
    } else if (star) {
      pat = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pat == '*') ++pat;
  return *pat == 0;
}

u32 do_list(u8* ram, u32 param, const std::string& save_name) {
  const u32 rec = load<u32>(ram, param + kOffIdList);
  if (rec == 0) return 0;
  const std::string game = guest_text(ram, param + kOffGameName, kGameNameMax);
  const std::string pattern = game + save_name;
  const u32 max = load<u32>(ram, rec + 0);
  const u32 entries = load<u32>(ram, rec + 8);

  std::vector<HostDirEntry> found;
  SaveFolder f;
  if (open_save_folder("", false, &f) == Reach::kOpen) host_fs_list_at(f.savedata, &found);
  u32 count = 0, filled = 0;
  for (const HostDirEntry& e : found) {
    // A link to a folder is not a save folder: it is listed as neither file nor folder.
    if (!e.is_dir || e.name[0] == '.' || e.name.size() <= game.size()) continue;
    if (!wildcard_match(pattern.c_str(), e.name.c_str())) continue;
    ++count;
    if (filled >= max || entries == 0) continue;
    u32 at = entries + filled * kListEntrySize;
    store<u32>(ram, at + 0, 0x11FF);
    put_time(ram, at + 4, e.created);
    put_time(ram, at + 20, e.accessed);
    put_time(ram, at + 36, e.modified);
    std::string tail = e.name.substr(game.size());
    for (u32 i = 0; i < 20; ++i) store<u8>(ram, at + 52 + i, i < tail.size() ? static_cast<u8>(tail[i]) : 0);
    ++filled;
  }
  store<u32>(ram, rec + 4, std::min(count, max));
  hle_log("[hle] savedata LIST \"%s\": %u entries", pattern.c_str(), count);
  return 0;
}

u32 do_file_list(u8* ram, u32 param) {
  u32 rec = load<u32>(ram, param + kOffFileList);
  if (rec != 0) {
    store<u32>(ram, rec + 12, 0);
    store<u32>(ram, rec + 16, 0);
    store<u32>(ram, rec + 20, 0);
  }
  return 0;
}

u32 do_size_info(u8* ram, u32 param) {
  u32 rec = load<u32>(ram, param + kOffSizeInfo);
  if (rec == 0) return 0;
  store<u32>(ram, rec + 16, 32768);
  store<u32>(ram, rec + 20, 32768);
  store<u32>(ram, rec + 24, 1048576);
  put_field(ram, rec + 28, "1024 MB", 8);
  store<u32>(ram, rec + 36, 0);
  put_field(ram, rec + 40, "0KB", 8);
  store<u32>(ram, rec + 48, 0);
  put_field(ram, rec + 52, "0KB", 8);
  return 0;
}

}  // namespace

u32 savedata_execute(u8* ram, u32 param) {
  const u32 mode = load<u32>(ram, param + kOffMode);
  bool listed = false;
  const std::string save = resolve_save_name(ram, param, &listed);
  if (listed) put_save_name(ram, param, save);
  u32 result = 0;
  switch (mode) {
    case 0:
    case 2:
    case 4: result = do_load(ram, param, save, false); break;
    case 15:
    case 16: result = do_load(ram, param, save, true); break;
    case 1:
    case 3:
    case 5:
    case 13:
    case 14:
    case 17:
    case 18: result = do_save(ram, param, save); break;
    case 6:
    case 7:
    case 9:
    case 10:
    case 21: result = do_delete(ram, param, save); break;
    case 19:
    case 20: result = do_erase(ram, param, save); break;
    case 8: result = do_sizes(ram, param, save); break;
    case 11: result = do_list(ram, param, save); break;
    case 12: result = do_file_list(ram, param); break;
    case 22: result = do_size_info(ram, param); break;
    default:
      hle_log("[hle] savedata: mode %u not modelled -> CANCELED", mode);
      result = kSavedataCancelled;
      break;
  }
  hle_log("[hle] savedata mode=%u save=\"%s\" -> %08x", mode, save.c_str(), result);
  return result;
}
