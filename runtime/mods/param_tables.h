// The game's parameter tables as the runtime sees them: files of the resource archive that the
// game loads into guest memory and reads in place (flight models, weapons, guns, window
// layouts, labels, mission targets, model and unit names). A constant list, handed over by the
// game patches, describes each table and every known field; the operations find a loaded table in the game's resource
// registry, read and write its fields, keep a stock copy of each file for comparison and
// revert, mirror edits of the aircraft table into the aircraft in the air, and save a table as
// a mod. The parameter-table editor is their user.
#pragma once
#include "runtime/core/recomp.h"

enum TableFieldType : u32 {
  TF_F32 = 0,
  TF_U8 = 1,
  TF_S8 = 2,
  TF_U16 = 3,
  TF_S16 = 4,
  TF_S32 = 5,
  TF_U32 = 6,
  TF_TEXT = 7,  // NUL-padded characters, `length` bytes
};

// Bytes a field of this type takes in a row (a text field takes its length).
constexpr u32 table_field_width(u32 type, u32 length) {
  switch (type) {
    case TF_U8:
    case TF_S8: return 1;
    case TF_U16:
    case TF_S16: return 2;
    case TF_TEXT: return length;
    default: return 4;
  }
}

struct TableField {
  u32 offset;               // byte offset in the row
  u32 type;                 // TableFieldType
  const char* name;         // "" when the field has no name; a trailing '?' marks a guess
  const char* description;  // what the field does in the game (tooltip)
  u32 traced;               // 1: a game function that reads it is known
  double scale;             // stored value to display unit; 0: no real-unit column
  const char* unit;         // unit of value * scale
  u32 length;               // text length in bytes (TF_TEXT only)
};

// When edits to a table reach the game.
enum TableLiveMode : u32 {
  TABLE_LIVE_IN_PLACE = 0,  // the game reads the table on every use
  TABLE_LIVE_AIRCRAFT = 1,  // the aircraft table, with a live copy in the flying aircraft
  TABLE_LIVE_REOPEN = 2,    // the game copies rows when it builds something
};

struct VlmTable {
  const char* file;          // file name in the resource registry
  const char* title;         // the editor's button label
  u32 row_size;              // bytes per row
  u32 row0_offset;           // offset of row 0 from the start of the file
  u32 float_bytes;           // length of the leading block of f32 fields of a row (0 = none)
  u32 reserved;              // 0
  const TableField* fields;  // ordered by offset
  u32 field_count;
  u32 live_mode;            // TableLiveMode
  const char* description;  // how the game uses the table (tooltip)
  const char* aliases;      // other file names with the same layout, comma-separated, or ""
  u32 text_list;            // 1: every row is one text, its first field
};

// The tables the editor shows and the operations below take: the game patches hand the game's
// list over at start-up (table_set_list); none until then.
extern const VlmTable* g_vlm_tables;
extern u32 g_vlm_table_count;
void table_set_list(const VlmTable* tables, u32 count);

// Stock copies kept, one per table position (positions past the last share slot 0).
inline constexpr int kTableStockSlots = 16;

// Start-up, after the scripts: hooks the game's aircraft load (mod_game.h) to learn which
// aircraft is flying. Returns 1 when the hook is in, 0 when this build cannot hook or the game
// sites were not handed over.
int table_init();

// Guest address of the flying aircraft's live PL_PARAM copy, 0 before the first load.
u32 plane_live();
// The PL_PARAM row of the flying aircraft, -1 before the first load.
s32 plane_live_row();

// Guest address of the registry entry holding the table's file (or one of its aliases), 0.
u32 find_entry(u8* ram, const VlmTable* t);
// Guest address of row 0, or 0 when the table is not loaded; *rows (when given) receives the
// number of rows, bounded by the file's registered size (0 on failure). The first call for a
// table takes its stock copy.
u32 table_base(u8* ram, const VlmTable* t, u32* rows);
// Why table_base finds no row 0, for the editor to say: no registry entry of the table's name;
// an entry whose data the game has not loaded; a file whose row count (in *count) lies outside 1
// to 4096; a file too short for one row (its row count in *count). kLoaded when it finds one.
enum class TableLoad { kNotRegistered, kNotLoaded, kRowCount, kTooShort, kLoaded };
TableLoad table_state(u8* ram, const VlmTable* t, u32* count);
// The first descriptor of t with exactly this offset, or null.
const TableField* table_field_at(const VlmTable* t, u32 offset);

// A field's value; 0 when the table is not loaded or the row is outside it.
double table_get(u8* ram, const VlmTable* t, s32 row, const TableField* f);
// Stores value in the field (integers truncated towards zero, then cut to the field's width);
// an edit of the flying aircraft's row also reaches its live copy.
void table_set(u8* ram, const VlmTable* t, s32 row, const TableField* f, double value);
// A text field into out (size bytes, always terminated); "" when not loaded.
void table_get_str(u8* ram, const VlmTable* t, s32 row, const TableField* f, char* out, int size);
// At most length - 1 characters of text, the rest of the field NULs.
void table_set_str(u8* ram, const VlmTable* t, s32 row, const TableField* f, const char* text);

// The same from the stock copy; *available says whether the stock copy holds the field.
double table_get_stock(const VlmTable* t, s32 row, const TableField* f, bool* available);
void table_get_stock_str(const VlmTable* t, s32 row, const TableField* f, char* out, int size);

// Copies the row back from the stock copy (and into the live copy for the flying aircraft).
void table_revert_row(u8* ram, const VlmTable* t, s32 row);

// Writes the whole table, edits included, as mods root/mod/assets/<file>; the path goes into
// path_out. 0 written, -1 table not loaded or unusable, -2 file not written: the mod name is
// one the loader would not read (empty, beginning with ".", holding a control character,
// '/', '\\' or "..") or a folder on the way is a link or no folder; the reason then goes
// into path_out and to standard error.
int table_save_mod(u8* ram, const VlmTable* t, const char* mod, char* path_out, int path_size);

// The hook body over Aircraft_Load (a1 the flight block, a2 the aircraft's row).
void ov_aircraft_load(GuestContext* ctx, u8* ram);

// Forgets the live binding, the stock copies and the hook (tests).
void table_reset();
