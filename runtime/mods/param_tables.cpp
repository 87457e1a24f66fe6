// Finding, reading, editing, reverting and saving the game's loaded parameter tables.
#include "runtime/mods/param_tables.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/host_path.h"
#include "runtime/mods/mod_files.h"
#include "runtime/mods/mod_game.h"
#include "runtime/mods/patch_host.h"
#include "runtime/platform/file_replace.h"

namespace {

// The game's resource registry as the game patches handed it over (mod_game.h): the current
// level header's s16 at +4 is the entry count; an entry is a 16-byte name, the data address and
// the size word (file size + 4).
const ModGameSites& game() { return mod_game_sites(); }
constexpr u32 kEntryNameBytes = 16;
constexpr u32 kMaxRows = 4096;
constexpr u32 kMaxSavedBytes = 0x100000;
constexpr u32 kMinStockWord = 9, kMaxStockWord = 0x100003;

struct TableState {
  RecompFn orig_load = nullptr;
  u32 live_obj = 0;
  s32 live_row = -1;
  std::vector<u8> stock[kTableStockSlots];
  bool has_stock[kTableStockSlots] = {};
};
TableState s_tables;

}  // namespace

const VlmTable* g_vlm_tables = nullptr;
u32 g_vlm_table_count = 0;

void table_set_list(const VlmTable* tables, u32 count) {
  g_vlm_tables = tables;
  g_vlm_table_count = tables ? count : 0;
}

namespace {

int stock_slot(const VlmTable* t) {
  if (!g_vlm_tables || t < g_vlm_tables || t >= g_vlm_tables + g_vlm_table_count) return 0;
  const std::ptrdiff_t i = t - g_vlm_tables;
  return i >= 0 && i < kTableStockSlots ? static_cast<int>(i) : 0;
}

bool name_matches(std::string_view name, const VlmTable* t) {
  if (name == t->file) return true;
  std::string_view aliases = t->aliases ? t->aliases : "";
  while (!aliases.empty()) {
    const size_t comma = aliases.find(',');
    std::string_view alias = aliases.substr(0, comma);
    while (!alias.empty() && alias.front() == ' ') alias.remove_prefix(1);
    while (!alias.empty() && alias.back() == ' ') alias.remove_suffix(1);
    if (!alias.empty() && alias == name) return true;
    if (comma == std::string_view::npos) break;
    aliases.remove_prefix(comma + 1);
  }
  return false;
}

// The rows a loaded file holds: the row count its header gives, but never more rows than its
// registered size has room for, so that no edit lands past the file in other guest data. A
// file without a header (row 0 at its start: the mission's name lists) has no count: its rows
// are the whole rows its size holds. The first word of such a file is text, often the empty
// name of row 0, and read as a count it made the table look not loaded.
// The rows the file's registered size holds whole.
u32 rows_of_size(u8* ram, const VlmTable* t, u32 entry) {
  const u32 size_word = load<u32>(ram, entry + 20);
  const u32 bytes = size_word >= 4 ? size_word - 4 : 0;
  return bytes > t->row0_offset ? (bytes - t->row0_offset) / t->row_size : 0;
}

// The file's own row count: its first word, or for a table without one what its size holds.
u32 file_row_count(u8* ram, const VlmTable* t, u32 entry, u32 data) {
  return t->row0_offset == 0 ? rows_of_size(ram, t, entry) : load<u32>(ram, data);
}

u32 rows_in_file(u8* ram, const VlmTable* t, u32 entry, u32 data) {
  const u32 count = file_row_count(ram, t, entry, data);
  if (count < 1 || count > kMaxRows) return 0;
  return std::min(count, rows_of_size(ram, t, entry));
}

void take_stock(u8* ram, const VlmTable* t, u32 entry, u32 data) {
  const int slot = stock_slot(t);
  if (s_tables.has_stock[slot]) return;
  const u32 size_word = load<u32>(ram, entry + 20);
  if (size_word < kMinStockWord || size_word > kMaxStockWord) return;
  std::vector<u8>& copy = s_tables.stock[slot];
  try {
    copy.resize(size_word - 4);
  } catch (const std::bad_alloc&) {
    copy.clear();
    return;  // the next access tries again
  }
  guest_read(ram, data, copy.data(), copy.size());
  s_tables.has_stock[slot] = true;
}

// Guest address of a field of a row, or 0 when the table is not loaded or the row is not in it.
u32 field_addr(u8* ram, const VlmTable* t, s32 row, const TableField* f) {
  u32 rows = 0;
  const u32 base = table_base(ram, t, &rows);
  if (!base || !f || row < 0 || static_cast<u32>(row) >= rows) return 0;
  return base + static_cast<u32>(row) * t->row_size + f->offset;
}

double read_value(u32 type, const u8* p) {
  auto get = [p](auto v) {
    std::memcpy(&v, p, sizeof(v));
    return static_cast<double>(v);
  };
  switch (type) {
    case TF_F32: return get(f32{});
    case TF_U8: return get(u8{});
    case TF_S8: return get(s8{});
    case TF_U16: return get(u16{});
    case TF_S16: return get(s16{});
    case TF_S32: return get(s32{});
    default: return get(u32{});
  }
}

// Integers are truncated towards zero, then cut to the field's width (300.7 into a byte is 44,
// -1 into 16 bits is 0xFFFF). Values no integer can hold become 0.
void write_value(u8* ram, u32 addr, u32 type, double value) {
  if (type == TF_F32) {
    store<f32>(ram, addr, static_cast<f32>(value));
    return;
  }
  const double t = std::trunc(value);
  const s64 whole = std::isfinite(t) && std::fabs(t) < 9.2e18 ? static_cast<s64>(t) : 0;
  const u32 bits = static_cast<u32>(static_cast<u64>(whole));
  if (type == TF_U8 || type == TF_S8)
    store<u8>(ram, addr, static_cast<u8>(bits));
  else if (type == TF_U16 || type == TF_S16)
    store<u16>(ram, addr, static_cast<u16>(bits));
  else
    store<u32>(ram, addr, bits);
}

bool is_live_row(const VlmTable* t, s32 row) {
  return t->live_mode == TABLE_LIVE_AIRCRAFT && s_tables.live_obj != 0 && row == s_tables.live_row;
}

void copy_text(const char* src, size_t available, const TableField* f, char* out, int size) {
  if (!out || size <= 0) return;
  const size_t cap = std::min<size_t>({f->length, static_cast<size_t>(size - 1), available});
  size_t n = 0;
  while (n < cap && src[n]) ++n;
  std::memcpy(out, src, n);
  out[n] = '\0';
}

}  // namespace

void ov_aircraft_load(GuestContext* ctx, u8* ram) {
  const u32 block = ctx->a1();
  const s32 row = static_cast<s32>(ctx->a2());
  if (s_tables.orig_load) s_tables.orig_load(ctx, ram);
  s_tables.live_obj = block;
  s_tables.live_row = row;
  std::printf("[table] aircraft %d loaded; flight model live at %08x\n", row, block + game().plane_live_offset);
}

int table_init() {
  const u32 load_fn = game().aircraft_load;
  if (!hook_available() || load_fn == 0) return 0;
  if (patch_hook_install(load_fn, ov_aircraft_load, &s_tables.orig_load) != 0) return 0;
  std::printf("[table] watching Aircraft_Load (%08x) for the live flight model\n", load_fn);
  return 1;
}

u32 plane_live() { return s_tables.live_obj ? s_tables.live_obj + game().plane_live_offset : 0; }
s32 plane_live_row() { return s_tables.live_row; }

u32 find_entry(u8* ram, const VlmTable* t) {
  if (!ram || !t || game().registry_header == 0) return 0;
  const u32 header = load<u32>(ram, game().registry_header);
  if (!header) return 0;
  const s32 count = std::min<s32>(load<s16>(ram, header + 4), static_cast<s32>(game().entry_capacity));
  for (s32 i = 0; i < count; ++i) {
    const u32 entry = game().registry_entries + static_cast<u32>(i) * game().entry_size;
    char name[kEntryNameBytes];
    guest_read(ram, entry, name, sizeof(name));
    const void* nul = std::memchr(name, 0, sizeof(name));
    if (!nul) continue;  // a name without its NUL is passed over
    if (name_matches(std::string_view(name, static_cast<const char*>(nul) - name), t)) return entry;
  }
  return 0;
}

u32 table_base(u8* ram, const VlmTable* t, u32* rows) {
  if (rows) *rows = 0;
  const u32 entry = find_entry(ram, t);
  if (!entry) return 0;
  const u32 data = load<u32>(ram, entry + 16);
  if (!data) return 0;
  const u32 n = rows_in_file(ram, t, entry, data);
  if (n == 0) return 0;
  take_stock(ram, t, entry, data);
  if (rows) *rows = n;
  return data + t->row0_offset;
}

TableLoad table_state(u8* ram, const VlmTable* t, u32* count) {
  if (count) *count = 0;
  const u32 entry = find_entry(ram, t);
  if (!entry) return TableLoad::kNotRegistered;
  const u32 data = load<u32>(ram, entry + 16);
  if (!data) return TableLoad::kNotLoaded;
  const u32 n = file_row_count(ram, t, entry, data);
  if (count) *count = n;
  if (n < 1 || n > kMaxRows) return TableLoad::kRowCount;
  return rows_of_size(ram, t, entry) == 0 ? TableLoad::kTooShort : TableLoad::kLoaded;
}

const TableField* table_field_at(const VlmTable* t, u32 offset) {
  if (!t) return nullptr;
  for (u32 i = 0; i < t->field_count; ++i)
    if (t->fields[i].offset == offset) return &t->fields[i];
  return nullptr;
}

double table_get(u8* ram, const VlmTable* t, s32 row, const TableField* f) {
  const u32 addr = field_addr(ram, t, row, f);
  if (!addr) return 0.0;
  u8 bytes[4];
  guest_read(ram, addr, bytes, sizeof(bytes));
  return read_value(f->type, bytes);
}

void table_set(u8* ram, const VlmTable* t, s32 row, const TableField* f, double value) {
  if (!ram || !t || !f || f->type == TF_TEXT) return;
  if (const u32 addr = field_addr(ram, t, row, f)) write_value(ram, addr, f->type, value);
  // The flying aircraft's copy gets the same value, also while the table is not registered.
  if (is_live_row(t, row)) write_value(ram, plane_live() + f->offset, f->type, value);
}

void table_get_str(u8* ram, const VlmTable* t, s32 row, const TableField* f, char* out, int size) {
  if (out && size > 0) out[0] = '\0';
  const u32 addr = field_addr(ram, t, row, f);
  if (!addr || f->type != TF_TEXT) return;
  std::vector<char> field(f->length);
  guest_read(ram, addr, field.data(), field.size());
  copy_text(field.data(), field.size(), f, out, size);
}

void table_set_str(u8* ram, const VlmTable* t, s32 row, const TableField* f, const char* text) {
  const u32 addr = field_addr(ram, t, row, f);
  if (!addr || f->type != TF_TEXT || f->length == 0 || !text) return;
  std::vector<char> field(f->length, '\0');
  std::memcpy(field.data(), text, std::min<size_t>(std::strlen(text), f->length - 1));
  guest_write(ram, addr, field.data(), field.size());
}

double table_get_stock(const VlmTable* t, s32 row, const TableField* f, bool* available) {
  if (available) *available = false;
  if (!t || !f || row < 0) return 0.0;
  const int slot = stock_slot(t);
  if (!s_tables.has_stock[slot]) return 0.0;
  const std::vector<u8>& copy = s_tables.stock[slot];
  const u64 at = t->row0_offset + static_cast<u64>(row) * t->row_size + f->offset;
  if (at + 4 > copy.size()) return 0.0;
  if (available) *available = true;
  return read_value(f->type, copy.data() + at);
}

void table_get_stock_str(const VlmTable* t, s32 row, const TableField* f, char* out, int size) {
  if (out && size > 0) out[0] = '\0';
  if (!t || !f || row < 0 || f->type != TF_TEXT) return;
  const int slot = stock_slot(t);
  const std::vector<u8>& copy = s_tables.stock[slot];
  const u64 at = t->row0_offset + static_cast<u64>(row) * t->row_size + f->offset;
  if (!s_tables.has_stock[slot] || at + f->length > copy.size()) return;
  copy_text(reinterpret_cast<const char*>(copy.data() + at), f->length, f, out, size);
}

void table_revert_row(u8* ram, const VlmTable* t, s32 row) {
  u32 rows = 0;
  const u32 base = table_base(ram, t, &rows);
  if (!base || row < 0 || static_cast<u32>(row) >= rows) return;
  const int slot = stock_slot(t);
  const std::vector<u8>& copy = s_tables.stock[slot];
  const u64 at = t->row0_offset + static_cast<u64>(row) * t->row_size;
  if (!s_tables.has_stock[slot] || at + t->row_size > copy.size()) return;
  guest_write(ram, base + static_cast<u32>(row) * t->row_size, copy.data() + at, t->row_size);
  if (is_live_row(t, row)) guest_write(ram, plane_live(), copy.data() + at, t->row_size);
}

namespace {

// Why a table cannot be saved as the mod `mod`, or null: the name becomes a folder of the
// mods root, which the mod loader must read at the next start.
const char* mod_name_problem(const char* mod) {
  if (!mod || !*mod) return "the name is empty";
  if (mod[0] == '.') return "the mod loader skips folders whose name begins with '.'";
  for (const char* p = mod; *p; ++p) {
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return "the name holds a control character";
  }
  if (!host_path_is_safe_name(mod)) return "the name holds '/', '\\' or \"..\"";
  return nullptr;
}

// A folder of the mods folder, made when missing; false when it is anything else, a link
// above all (the table would be written wherever it leads).
const char* make_folder(const std::string& dir) {
  ::mkdir(dir.c_str(), 0777);  // an existing one stays
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) return "cannot be made";
  if (S_ISLNK(st.st_mode)) return "is a link; not writing through it";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  return nullptr;
}

int refuse(const char* mod, const char* why, char* path_out, int path_size) {
  std::string shown = mod ? mod : "";
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  std::fprintf(stderr, "[table] cannot save as mod '%s': %s\n", shown.c_str(), why);
  if (path_out && path_size > 0) std::snprintf(path_out, static_cast<size_t>(path_size), "%s", why);
  return -2;
}

}  // namespace

int table_save_mod(u8* ram, const VlmTable* t, const char* mod, char* path_out, int path_size) {
  if (path_out && path_size > 0) path_out[0] = '\0';
  const u32 entry = find_entry(ram, t);
  if (!entry || !table_base(ram, t, nullptr)) return -1;  // not loaded
  const u32 data = load<u32>(ram, entry + 16);
  const u32 size_word = load<u32>(ram, entry + 20);
  const u32 n = size_word - 4;
  if (!data || size_word < 5 || n > kMaxSavedBytes) return -1;
  if (const char* problem = mod_name_problem(mod)) return refuse(mod, problem, path_out, path_size);

  const std::string root = mods_root();
  const std::string mod_dir = root + "/" + mod;
  const std::string assets = mod_dir + "/assets";
  ::mkdir(root.c_str(), 0777);  // the root is the user's choice and may be a link
  for (const std::string& dir : {mod_dir, assets}) {
    if (const char* problem = make_folder(dir)) {
      const std::string why = dir + " " + problem;
      return refuse(mod, why.c_str(), path_out, path_size);
    }
  }
  const std::string path = assets + "/" + t->file;
  if (path_out && path_size > 0) std::snprintf(path_out, static_cast<size_t>(path_size), "%s", path.c_str());

  std::vector<u8> bytes(n);
  guest_read(ram, data, bytes.data(), bytes.size());
  std::string err;
  if (!file_replace(path.c_str(), bytes.data(), bytes.size(), &err)) {
    std::fprintf(stderr, "[table] %s\n", err.c_str());
    if (path_out && path_size > 0) std::snprintf(path_out, static_cast<size_t>(path_size), "%s", err.c_str());
    return -2;
  }
  std::printf("[table] wrote %s (%d bytes)\n", path.c_str(), static_cast<int>(n));
  return 0;
}

void table_reset() {
  for (auto& copy : s_tables.stock) copy.clear();
  s_tables = TableState{};
}
