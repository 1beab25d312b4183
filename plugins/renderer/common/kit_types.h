// Data layouts shared by the plug-in, the renderer kit and the storage kit.
// The plug-in writes these records field by field and hands arrays of them to
// both kits, so their sizes and offsets are part of the interface and are
// checked at compile time below.
#pragma once

#include <cstddef>
#include <cstdint>

// Kit status: 0 is success, anything else a failure (storage kit: see
// sk_status_text for the codes).
typedef uint8_t kit_status;

// Log levels of both kits' log callbacks.
enum kit_log_level {
	KIT_LOG_NONE = 0,
	KIT_LOG_FATAL = 1,
	KIT_LOG_ERROR = 2,
	KIT_LOG_WARNING = 3,
	KIT_LOG_INFO = 4,
	KIT_LOG_DEBUG = 5,
	KIT_LOG_TRACE = 6
};

// Log callback of both kits: two texts (a source and a message), a level and
// the user pointer given with the callback.
typedef void (*kit_log_cb)(const char* text1, const char* text2, int level, void* user);

// Channel type of an object channel; every other value is a bed speaker code
// (enum kit_bed_code).
enum { KIT_CHANNEL_OBJECT = 255 };

// Bed speaker codes. A bed channel is played by the speaker of its code when
// the output layout has one; otherwise it is panned at that speaker's nominal
// place (kit_bed_code_position in objrender.h), so a 7.1.2 bed (top middle
// pair) still plays on a 7.1.4 or 5.1 layout.
enum kit_bed_code {
	KIT_BED_L = 0,
	KIT_BED_R = 1,
	KIT_BED_C = 2,
	KIT_BED_LFE = 3,
	KIT_BED_LS = 4,    // 5.1 surrounds (110 degrees)
	KIT_BED_RS = 5,
	KIT_BED_LSS = 6,   // side surrounds (90 degrees)
	KIT_BED_RSS = 7,
	KIT_BED_LRS = 8,   // rear surrounds (135 degrees)
	KIT_BED_RRS = 9,
	KIT_BED_LTF = 10,  // top front
	KIT_BED_RTF = 11,
	KIT_BED_LTM = 12,  // top middle
	KIT_BED_RTM = 13,
	KIT_BED_LTR = 14,  // top rear
	KIT_BED_RTR = 15,
	KIT_BED_LW = 16,   // front wide
	KIT_BED_RW = 17,
	KIT_BED_CODE_COUNT = 18
};

#pragma pack(push, 1)
// One input channel: its index, its type (bed code or KIT_CHANNEL_OBJECT) and
// the bed id of a bed channel or the object id of an object.
struct kit_channel_desc {
	uint16_t channel_index;
	uint8_t type;
	uint8_t reserved;
	uint16_t id;
};
#pragma pack(pop)
static_assert(sizeof(kit_channel_desc) == 6, "channel descriptor is 6 bytes");

// One metadata record of an object channel. Coordinates are room-relative,
// 0..1 on each axis: x from left (0) to right (1), y from front (0) to back
// (1), z from the ear plane (0) to the ceiling (1); (0.5, 0.5, 0) is the
// listener at the room centre. Size is the object's extent per axis as a
// fraction of the room (see objrender.h for how it spreads). Fields marked
// "kit" are never set by the plug-in; rk_events_init gives them their
// initial values.
struct kit_event {
	uint16_t channel;           // input channel number
	uint8_t reserved0[6];
	uint64_t time;              // samples
	uint8_t kit_flags;          // kit: 0
	uint8_t kit_active;         // kit: 1
	uint8_t reserved1[2];
	float gain;                 // kit: 1.0, linear gain the renderer applies to the object
	float kit_gain_trim;        // kit: 1.0, kept for the storage kit, not rendered
	uint32_t ramp_samples;      // gains move to the new place over this many samples; 0 jumps
	float x, y, z;
	uint8_t snap;               // 1: play from the nearest speaker only
	uint8_t elevation_enable;   // 0: z is treated as 0
	uint8_t zones;              // speaker zone mask 0..5 (objrender.h)
	uint8_t reserved2;
	float size_x, size_y, size_z;
	uint8_t kit_reserved[12];   // kit: 0
	float kit_divergence;       // kit: -1.0
	float kit_distance;         // kit: -1.0
	uint16_t kit_u16;           // kit: 0
	uint8_t reserved3[2];
	uint32_t kit_u32;           // kit: 0
	uint8_t kit_u8;             // kit: 0
	uint8_t reserved4[7];
};
static_assert(sizeof(kit_event) == 96, "event record is 96 bytes");
static_assert(offsetof(kit_event, time) == 8, "layout");
static_assert(offsetof(kit_event, kit_flags) == 16 && offsetof(kit_event, kit_active) == 17, "layout");
static_assert(offsetof(kit_event, gain) == 20 && offsetof(kit_event, kit_gain_trim) == 24, "layout");
static_assert(offsetof(kit_event, ramp_samples) == 28 && offsetof(kit_event, x) == 32, "layout");
static_assert(offsetof(kit_event, y) == 36 && offsetof(kit_event, z) == 40, "layout");
static_assert(offsetof(kit_event, snap) == 44 && offsetof(kit_event, elevation_enable) == 45, "layout");
static_assert(offsetof(kit_event, zones) == 46 && offsetof(kit_event, size_x) == 48, "layout");
static_assert(offsetof(kit_event, size_y) == 52 && offsetof(kit_event, size_z) == 56, "layout");
static_assert(offsetof(kit_event, kit_reserved) == 60 && offsetof(kit_event, kit_divergence) == 72, "layout");
static_assert(offsetof(kit_event, kit_distance) == 76 && offsetof(kit_event, kit_u16) == 80, "layout");
static_assert(offsetof(kit_event, kit_u32) == 84 && offsetof(kit_event, kit_u8) == 88, "layout");
