// The ten parameter tables and every field known in them. What a field does comes from the
// game function that reads it where one is known ("traced"); a name ending in '?' is a guess
// from which upgrade part or screen changes with it; unnamed fields have no known reader.
#include <cstddef>
#include <iterator>

#include "game/patches/mod_sites.h"
#include "game/player/player.h"

namespace {

// Raw lengths are multiplied by this, so an altitude stored as 50000 stands for 10000 m.
constexpr double kMetres = 0.2;  // game units to metres
// A stored speed of 10.0 stands for 432 km/h.
constexpr double kKmh = 43.2;    // game speed units to km/h

// Builds an entry whose role is traced: the fifth value, 1, is that mark. Scale 0.0 with an empty
// unit means that no conversion is given, and the closing 0 is the text length, which a numeric
// entry leaves unset.
constexpr TableField field(u32 offset, u32 type, const char* name, const char* description, double scale = 0.0,
                           const char* unit = "") {
  return TableField{offset, type, name, description, 1, scale, unit, 0};
}
// Differs from field() in the mark alone, 0 for 1. The name is passed on as written, so a '?' has
// to be part of the caller's literal.
constexpr TableField guess(u32 offset, u32 type, const char* name, const char* description, double scale = 0.0,
                           const char* unit = "") {
  return TableField{offset, type, name, description, 0, scale, unit, 0};
}
// Keeps a place in the row for bytes with no known role, so that their offset and type are still
// listed. The description is for the cases where something is known without a name, such as the
// scratch words of a button.
constexpr TableField unnamed(u32 offset, u32 type, const char* description = "") {
  return TableField{offset, type, "", description, 0, 0.0, "", 0};
}
// Carries the one non-zero length among the helpers: TF_TEXT does not fix a size by itself, so
// fields_fit passes this byte count to table_field_width. Note that the length comes before the
// description.
constexpr TableField text(u32 offset, const char* name, u32 length, const char* description) {
  return TableField{offset, TF_TEXT, name, description, 1, 0.0, "", length};
}
// Marks the entry as traced, because it goes through field(). A guessed length has to call guess()
// with kMetres and "m" instead, as the target positions do.
constexpr TableField metres(u32 offset, const char* name, const char* description) {
  return field(offset, TF_F32, name, description, kMetres, "m");
}
// Same path as metres(), for speeds held as floats; it too marks the entry as traced.
constexpr TableField kmh(u32 offset, const char* name, const char* description) {
  return field(offset, TF_F32, name, description, kKmh, "km/h");
}

// Shared by eighteen entries, three axes for each of six points.
constexpr char kHitPoint[] = "a collision probe point in model space; hits are tested at the six of them";
// The slot entries read this byte as TF_U8, so an empty slot shows as 255 and not as -1.
constexpr char kSlotWeapon[] = "WPN_PRM row of this special-weapon slot (0xFF: slot empty)";
constexpr char kSlotRounds[] = "rounds of the slot's weapon";
constexpr char kSlotAir[] = "air-to-air bonus the slot adds to the hangar bar";
constexpr char kSlotGround[] = "air-to-ground bonus the slot adds to the hangar bar";
constexpr char kSlotPrice[] = "price of the slot's weapon in the hangar";

// A field of the aircraft table that the game's row record names: its offset and name come from
// the record, so that a field moved there moves here too.
#define PL(member, ...) offsetof(PlParamRow, member) __VA_OPT__(, __VA_ARGS__), #member

// Entries must ascend by offset. PL puts the offset first, then any type argument, then the name,
// which fits the parameter order of field(), metres() and kmh(). Entries with literal offsets do
// not follow a change of PlParamRow and need moving by hand. Hit points sit at 216 + 12 * point +
// 4 * axis, so z of point 5 is 216 + 60 + 8 = 284. Weapon slots start at 320 + 8 * slot, with
// weapon, rounds and two bonuses in the first four bytes and the price at +4, so the price of slot
// 4 is at 356.
constexpr TableField k_plane_fields[] = {
    metres(PL(alt_best_speed),
           "altitude at which the top speed peaks; the flight model interpolates between it and the ceiling"),
    metres(PL(alt_ceiling), "altitude towards which the top speed falls off"),
    kmh(PL(vmax_at_best_alt), "top speed at alt_best_speed"),
    kmh(PL(vmax_at_ceiling), "top speed at alt_ceiling"),
    kmh(PL(vmax_sea_level), "top speed at altitude 0"),
    kmh(PL(vmin_sea_level), "stall speed at altitude 0; below it the aircraft sinks at the full rate"),
    kmh(PL(vsettle_sea_level), "speed at altitude 0 above which the aircraft stops sinking"),
    metres(PL(alt_speed_ref), "altitude at which v_at_alt_ref applies"),
    kmh(PL(v_at_alt_ref), "stall and settle speed at alt_speed_ref"),
    field(PL(thrust, TF_F32), "acceleration at military power; the afterburner doubles it"),
    field(PL(drag_brake, TF_F32), "deceleration when the throttle is back; the airbrake doubles it"),
    kmh(PL(authority_margin), "how far below the stall speed the control-authority ramp starts"),
    kmh(PL(authority_ramp), "speed span above the stall speed over which control authority ramps from 0 to 1"),
    field(PL(slow_authority_bonus, TF_F32), "extra control authority near the stall speed or the ground"),
    field(PL(pitch_rate, TF_F32), "pitch rate per unit of stick and authority"),
    field(PL(pitch_down_scale, TF_F32), "factor on the nose-down half of the pitch axis"),
    field(PL(pitch_response, TF_F32), "how quickly the pitch rate approaches the stick's demand (larger is slower)"),
    field(PL(pitch_damping, TF_F32), "fraction of the pitch-rate overshoot shed every frame"),
    field(PL(aoa_align_rate, TF_F32), "how fast the nose swings onto the velocity vector in pitch"),
    field(PL(aoa_pitch_coupling, TF_F32), "angle of attack fed back into the pitch rate"),
    field(PL(yaw_rate, TF_F32), "yaw rate per unit of rudder and authority"),
    field(PL(yaw_response, TF_F32), "how quickly the yaw rate approaches the rudder's demand"),
    field(PL(yaw_damping, TF_F32), "fraction of the yaw-rate overshoot shed every frame"),
    field(PL(sideslip_align_rate, TF_F32), "how fast the nose swings onto the velocity vector in yaw"),
    field(PL(sideslip_yaw_coupling, TF_F32), "sideslip fed back into the yaw rate"),
    field(PL(roll_rate, TF_F32), "roll rate per unit of stick and authority"),
    field(PL(roll_response, TF_F32), "how quickly the roll rate approaches the stick's demand"),
    field(PL(roll_damping, TF_F32), "fraction of the roll-rate overshoot shed every frame"),
    field(PL(turn_response, TF_F32), "how quickly the turn rate that a bank produces builds up"),
    field(PL(turn_damping, TF_F32), "damping of that turn rate"),
    field(PL(climb_response, TF_F32), "how quickly the climb rate that a bank produces builds up"),
    field(PL(climb_damping, TF_F32), "damping of that climb rate"),
    field(PL(bank_turn_rate, TF_F32), "how fast a banked flight path turns"),
    field(PL(bank_climb_rate, TF_F32), "how fast a banked flight path climbs or sinks"),
    field(PL(slow_turn_rate, TF_F32), "extra turn rate as the speed falls"),
    unnamed(140, TF_F32),
    unnamed(144, TF_F32),
    unnamed(148, TF_F32),
    unnamed(152, TF_F32),
    unnamed(156, TF_F32),
    unnamed(160, TF_F32),
    metres(PL(gun_muzzle_x), "gun muzzle position in model space, x"),
    metres(PL(gun_muzzle_y), "gun muzzle position in model space, y"),
    metres(PL(gun_muzzle_z), "gun muzzle position in model space, z"),
    unnamed(176, TF_F32),
    unnamed(180, TF_F32),
    unnamed(184, TF_F32),
    unnamed(188, TF_F32),
    unnamed(192, TF_F32),
    unnamed(196, TF_F32),
    unnamed(200, TF_F32),
    unnamed(204, TF_F32),
    unnamed(208, TF_F32),
    unnamed(212, TF_F32),
    metres(216, "hit_point0_x", kHitPoint),
    metres(220, "hit_point0_y", kHitPoint),
    metres(224, "hit_point0_z", kHitPoint),
    metres(228, "hit_point1_x", kHitPoint),
    metres(232, "hit_point1_y", kHitPoint),
    metres(236, "hit_point1_z", kHitPoint),
    metres(240, "hit_point2_x", kHitPoint),
    metres(244, "hit_point2_y", kHitPoint),
    metres(248, "hit_point2_z", kHitPoint),
    metres(252, "hit_point3_x", kHitPoint),
    metres(256, "hit_point3_y", kHitPoint),
    metres(260, "hit_point3_z", kHitPoint),
    metres(264, "hit_point4_x", kHitPoint),
    metres(268, "hit_point4_y", kHitPoint),
    metres(272, "hit_point4_z", kHitPoint),
    metres(276, "hit_point5_x", kHitPoint),
    metres(280, "hit_point5_y", kHitPoint),
    metres(284, "hit_point5_z", kHitPoint),
    field(PL(durability, TF_U16), "hit points of the aircraft when it is spawned"),
    field(PL(gun_mount, TF_U8), "gun muzzle preset 0 to 8 (7 and 8 are twin cannon)"),
    guess(291, TF_S8, "gun_effects?", "gates some effect and camera paths"),
    guess(292, TF_F32, "effect_scale?", "scale of an effect record"),
    field(PL(spawn_state, TF_U8), "copied into the spawned object's type record"),
    field(PL(special_flag, TF_S8), "non-zero draws an extra badge in the hangar"),
    field(PL(mount_mode, TF_U8), "selects the model locator that the aircraft's effect rides"),
    unnamed(299, TF_U8),
    field(PL(mastery_target, TF_U32), "divisor of the aircraft's mastery percentage"),
    guess(304, TF_F32, "lockon_aid_air?", "an air-to-air lock-on aid"),
    guess(308, TF_F32, "lockon_aid_ground?", "an air-to-ground lock-on aid"),
    field(PL(gun_weapon_row, TF_S8), "selects the aircraft's first WPN_PRM row"),
    field(PL(missile_ammo, TF_U8), "standard missiles carried"),
    field(PL(gun_type, TF_S8), "row of GUN_PRM.PRM for the cannon"),
    unnamed(315, TF_U8),
    field(PL(gun_rounds, TF_S32), "cannon rounds carried"),
    field(320, TF_U8, "weapon_slot_0", kSlotWeapon),
    field(321, TF_S8, "rounds_slot_0", kSlotRounds),
    field(322, TF_U8, "air_to_air_slot_0", kSlotAir),
    field(323, TF_U8, "air_to_ground_slot_0", kSlotGround),
    field(324, TF_U32, "price_slot_0", kSlotPrice),
    field(328, TF_U8, "weapon_slot_1", kSlotWeapon),
    field(329, TF_S8, "rounds_slot_1", kSlotRounds),
    field(330, TF_U8, "air_to_air_slot_1", kSlotAir),
    field(331, TF_U8, "air_to_ground_slot_1", kSlotGround),
    field(332, TF_U32, "price_slot_1", kSlotPrice),
    field(336, TF_U8, "weapon_slot_2", kSlotWeapon),
    field(337, TF_S8, "rounds_slot_2", kSlotRounds),
    field(338, TF_U8, "air_to_air_slot_2", kSlotAir),
    field(339, TF_U8, "air_to_ground_slot_2", kSlotGround),
    field(340, TF_U32, "price_slot_2", kSlotPrice),
    field(344, TF_U8, "weapon_slot_3", kSlotWeapon),
    field(345, TF_S8, "rounds_slot_3", kSlotRounds),
    field(346, TF_U8, "air_to_air_slot_3", kSlotAir),
    field(347, TF_U8, "air_to_ground_slot_3", kSlotGround),
    field(348, TF_U32, "price_slot_3", kSlotPrice),
    field(352, TF_U8, "weapon_slot_4", kSlotWeapon),
    field(353, TF_S8, "rounds_slot_4", kSlotRounds),
    field(354, TF_U8, "air_to_air_slot_4", kSlotAir),
    field(355, TF_U8, "air_to_ground_slot_4", kSlotGround),
    field(356, TF_U32, "price_slot_4", kSlotPrice),
    guess(360, TF_U8, "weapon_slot_5?", "a sixth slot group of the same layout: weapon row"),
    guess(361, TF_U8, "rounds_slot_5?", "a sixth slot group: rounds"),
    guess(362, TF_U8, "air_to_air_slot_5?", "a sixth slot group: air-to-air bonus"),
    guess(363, TF_U8, "air_to_ground_slot_5?", "a sixth slot group: air-to-ground bonus"),
    guess(364, TF_U32, "price_slot_5?", "a sixth slot group: price"),
    field(PL(hangar_order, TF_S8), "position in the hangar roster; -1 ends the roster"),
    unnamed(369, TF_U8),
    unnamed(370, TF_U8),
    unnamed(371, TF_U8),
    field(PL(price, TF_U32), "purchase price in the hangar"),
    field(PL(bar_speed, TF_U8), "the hangar's speed bar"),
    field(PL(bar_air_to_air, TF_U8), "the hangar's air-to-air bar"),
    field(PL(bar_air_to_ground, TF_U8), "the hangar's air-to-ground bar"),
    field(PL(bar_mobility, TF_U8), "the hangar's mobility bar"),
    field(PL(bar_stability, TF_U8), "the hangar's stability bar"),
    field(PL(bar_defense, TF_U8), "the hangar's defense bar"),
    unnamed(382, TF_U8),
    unnamed(383, TF_U8),
    metres(PL(ground_clearance), "how far the wheels sit below the model's origin"),
    guess(388, TF_F32, "centred_stick_deg?", "an angle in degrees"),
};
#undef PL

// Links the menu together: a window's item_group selects the buttons with the same group, and
// opens_window leads on to the next window. Both label and opens_window use -1 as a marker and are
// therefore signed. The last two words change while the menu runs, so a value entered there need
// not last.
constexpr TableField k_button_fields[] = {
    field(0, TF_U16, "group", "the item group a window lists (its item_group)"),
    field(2, TF_S16, "opens_window", "window id opened by the button; -1 makes it a leaf"),
    field(4, TF_S32, "label", "MMES string index of the label; -1: the game writes the label itself"),
    field(8, TF_U32, "flags", "0x0004 greyed out, 0x0008 hidden"),
    unnamed(12, TF_U32, "scratch the game writes while the menu runs"),
    unnamed(16, TF_U32, "scratch the game writes while the menu runs"),
};

// The ten name bytes end where sprite begins, and its two bytes complete the 12-byte row. Windows
// refer to these rows by number through bg_row.
constexpr TableField k_frame_fields[] = {
    text(0, "csd_name", 10, "base name of the sprite sheet the frame is drawn from"),
    field(10, TF_S16, "sprite", "sprite of that sheet"),
};

// Four single bytes and a float fill the 8-byte row. An aircraft's gun_type picks the row, so a
// change here affects every aircraft that shares it.
constexpr TableField k_gun_fields[] = {
    unnamed(0, TF_U8),  guess(1, TF_U8, "power?", "the cannon's hitting power"), unnamed(2, TF_U8), unnamed(3, TF_U8),
    unnamed(4, TF_F32),
};

// The text takes the whole 32-byte row and no key is stored with it. Buttons and window titles
// find a label by its row number, so moving a row changes what they show.
constexpr TableField k_label_fields[] = {
    text(0, "text", 32, "one label; window buttons and screens name it by row"),
};

// No entry here is traced: each comes from guess() or unnamed(). The positions spell out kMetres
// and the unit because metres() would mark them as traced.
constexpr TableField k_target_fields[] = {
    guess(0, TF_U16, "flags", "target behaviour flags"),
    guess(2, TF_U16, "type", "what kind of target is spawned"),
    guess(4, TF_F32, "x", "position x", kMetres, "m"),
    guess(8, TF_F32, "y", "position y", kMetres, "m"),
    guess(12, TF_F32, "z", "position z", kMetres, "m"),
    unnamed(16, TF_F32),
    guess(20, TF_U32, "list_a", "a list the target belongs to"),
    guess(24, TF_U32, "list_b", "a second list"),
    guess(28, TF_U8, "a", "a small parameter of the target"),
    guess(29, TF_U8, "b", "a second small parameter"),
    unnamed(30, TF_U16),
};

// One name fills the 8-byte row, so there is no room for a longer container name.
constexpr TableField k_model_fields[] = {
    text(0, "container", 8, "the container a mission placement resolves to"),
};

// As with the menu labels, the row is nothing but its 32 bytes of text.
constexpr TableField k_unit_name_fields[] = {
    text(0, "name", 32, "the unit name the HUD shows"),
};

// Aircraft slots name these rows by number. Scale 1.0 keeps a value as it is while still giving it
// a unit, unlike the default 0.0. The entries at 24 and 26 are written out in full because no
// helper joins an empty name with the traced mark. Bytes 29 to 43 are listed singly, which leaves
// each one visible by its offset.
constexpr TableField k_weapon_fields[] = {
    unnamed(0, TF_F32),
    unnamed(4, TF_F32),
    field(8, TF_F32, "seeker_turn_deg_s", "how fast the seeker turns towards its target", 1.0, "deg/s"),
    field(12, TF_F32, "seeker_turn_per_frame", "the seeker's turn per frame", 1.0, "deg/s"),
    unnamed(16, TF_F32),
    unnamed(20, TF_F32),
    TableField{24, TF_U16, "", "copied into the projectile at launch", 1, 0.0, "", 0},
    TableField{26, TF_U16, "", "copied into the projectile at launch", 1, 0.0, "", 0},
    field(28, TF_U8, "class", "projectile class: which flight routine the weapon uses"),
    unnamed(29, TF_U8),
    unnamed(30, TF_U8),
    unnamed(31, TF_U8),
    unnamed(32, TF_U8),
    unnamed(33, TF_U8),
    unnamed(34, TF_U8),
    unnamed(35, TF_U8),
    unnamed(36, TF_U8),
    unnamed(37, TF_U8),
    unnamed(38, TF_U8),
    unnamed(39, TF_U8),
    unnamed(40, TF_U8),
    unnamed(41, TF_U8),
    unnamed(42, TF_U8),
    unnamed(43, TF_U8),
};

// The markers for "not set" differ by field: 0xFFFF for the unsigned title, -1 for item_group,
// row_height and bg_row, and 0 for the two size overrides. With row_height at -1, a font_size of
// 12 gives rows 17 pixels high. The meaning of x depends on flags: left as a plain position, or
// taken as the centre or the right edge.
constexpr TableField k_window_fields[] = {
    field(0, TF_U16, "title_string", "MMES string of the title (0xFFFF: none)"),
    field(2, TF_S16, "item_group", "WND_ITEM group listed in the window (-1: none)"),
    field(4, TF_U32, "flags", "0x0001 x is the centre, 0x0002 x is the right edge, 0x0008 passive"),
    field(8, TF_U8, "style", "frame style 0 to 10"),
    unnamed(9, TF_U8),
    field(10, TF_S16, "x", "screen position x"),
    field(12, TF_S16, "y", "screen position y"),
    field(14, TF_S16, "width_override", "width in pixels (0: computed from the items)"),
    field(16, TF_S16, "height_override", "height in pixels (0: computed from the items)"),
    field(18, TF_U8, "item_count", "number of items shown"),
    field(19, TF_U8, "font_size", "font size of the items"),
    field(20, TF_S8, "row_height", "height of an item row (-1: font size + 5)"),
    unnamed(21, TF_U8),
    unnamed(22, TF_S16),
    field(24, TF_S16, "bg_row", "WND_BG row of the frame (-1: none)"),
    unnamed(26, TF_S16),
};

// Runs at compile time in the assertions below, so a misplaced entry stops the build. It looks at
// the order of the offsets and at the end of the row; whether one entry reaches into the next, or
// leaves a gap, is not compared.
template <size_t N>
constexpr bool fields_fit(const TableField (&fields)[N], u32 row_size) {
  u32 previous = 0;
  for (size_t i = 0; i < N; ++i) {
    // A field may end exactly at the row's end: the last window entry gives 26 + 2 = 28, which is
    // not above 28 and passes.
    if (fields[i].offset + table_field_width(fields[i].type, fields[i].length) > row_size) return false;
    // The first entry is exempt because previous starts at 0, and an entry at offset 0 would
    // otherwise fail the comparison 0 <= 0.
    if (i > 0 && fields[i].offset <= previous) return false;  // ordered by offset, no repeats
    previous = fields[i].offset;
  }
  return true;
}

// The counts are written by hand, so a line dropped or added by accident fails here; a deliberate
// change has to update the number. The row size of the aircraft follows its record, whereas the
// other sizes are literals repeated in k_tables and must be changed in both places.
static_assert(std::size(k_plane_fields) == 133 && fields_fit(k_plane_fields, sizeof(PlParamRow)));
static_assert(std::size(k_button_fields) == 6 && fields_fit(k_button_fields, 20));
static_assert(std::size(k_frame_fields) == 2 && fields_fit(k_frame_fields, 12));
static_assert(std::size(k_gun_fields) == 5 && fields_fit(k_gun_fields, 8));
static_assert(std::size(k_label_fields) == 1 && fields_fit(k_label_fields, 32));
static_assert(std::size(k_target_fields) == 11 && fields_fit(k_target_fields, 32));
static_assert(std::size(k_model_fields) == 1 && fields_fit(k_model_fields, 8));
static_assert(std::size(k_unit_name_fields) == 1 && fields_fit(k_unit_name_fields, 32));
// Nine entries up to class and fifteen single bytes from 29 to 43 make 24, and the last one ends
// at 43 + 1 = 44.
static_assert(std::size(k_weapon_fields) == 24 && fields_fit(k_weapon_fields, 44));
static_assert(std::size(k_window_fields) == 16 && fields_fit(k_window_fields, 28));

// Expands to two initialisers, the array and its element count, so the count cannot drift from the
// list. The argument must be the array itself, since std::size does not accept a pointer.
#define FIELDS(a) a, static_cast<u32>(std::size(a))

// Initialised by position, so the order of the values matters; rows stand in alphabetical order of
// their display names. The TABLE_LIVE value follows from when the game reads the data. Tables read
// at the moment of use are IN_PLACE, while those consumed when a window is built or a mission
// loads are REOPEN, because an edit has to wait for the next opening. Aircraft have their own
// kind, since the row has been copied into a flight block by then. MMES_EN.PRM names the other
// languages' files in one comma-separated string.
constexpr VlmTable k_tables[] = {
    {"PL_PARAM.PRM", "Aircraft", sizeof(PlParamRow), 4, 288, 0, FIELDS(k_plane_fields), TABLE_LIVE_AIRCRAFT,
     "The flight model and loadout of every aircraft. Aircraft_Load copies the row into the flight block and "
     "folds the fitted parts into it; edits reach the table and the aircraft in the air.",
     "", 0},
    {"WND_ITEM.PRM", "Buttons", 20, 4, 0, 0, FIELDS(k_button_fields), TABLE_LIVE_IN_PLACE,
     "Menu buttons. A window keeps a pointer to its first row and the game writes labels into the loaded "
     "table; edits show on the next draw.",
     "", 0},
    {"WND_BG.PRM", "Frames", 12, 4, 0, 0, FIELDS(k_frame_fields), TABLE_LIVE_IN_PLACE,
     "Window frames, read whenever a style-3 window is drawn.", "", 0},
    {"GUN_PRM.PRM", "Guns", 8, 4, 0, 0, FIELDS(k_gun_fields), TABLE_LIVE_IN_PLACE,
     "Cannon types. The row address is computed from the aircraft's gun_type whenever it is needed.", "", 0},
    {"MMES_EN.PRM", "Labels", 32, 4, 0, 0, FIELDS(k_label_fields), TABLE_LIVE_IN_PLACE,
     "Menu labels of one language. The label address is recomputed on every draw.",
     "MMES_JP.PRM,MMES_IT.PRM,MMES_KR.PRM,MMES_SP.PRM,MMES_FR.PRM,MMES_GE.PRM", 0},
    {"TGT.PMT", "Mission targets", 32, 32, 0, 0, FIELDS(k_target_fields), TABLE_LIVE_REOPEN,
     "The mission's targets, read when the mission loads; every target is spawned from it.", "", 0},
    {"MODEL.PRM", "Model names", 8, 0, 0, 0, FIELDS(k_model_fields), TABLE_LIVE_IN_PLACE,
     "Model containers, read when the mission loader resolves a placement to its container.", "", 1},
    {"CONT.PRM", "Unit names", 32, 0, 0, 0, FIELDS(k_unit_name_fields), TABLE_LIVE_IN_PLACE,
     "Unit names, read by the HUD whenever it shows a unit's name.", "", 1},
    {"WPN_PRM.PRM", "Weapons", 44, 4, 24, 0, FIELDS(k_weapon_fields), TABLE_LIVE_IN_PLACE,
     "Missiles and special weapons. Indexed in place with row pointers cached; edits are live on the next shot.", "",
     0},
    {"WND_PRM.PRM", "Windows", 28, 4, 0, 0, FIELDS(k_window_fields), TABLE_LIVE_REOPEN,
     "Menu windows. A row is copied into a parameter block when its window is built; edits land when the "
     "window next opens.",
     "", 0},
};
#undef FIELDS

// Adding a table means raising the 10 here, and the total must still fit within kTableStockSlots.
static_assert(std::size(k_tables) == 10 && std::size(k_tables) <= kTableStockSlots);

}  // namespace

// The span refers to constant data with static storage, as do the field lists its rows point to,
// so a caller may keep it for the whole run and has nothing to free.
std::span<const VlmTable> param_tables_of_game() { return k_tables; }
