// admstore: the master-file storage kit of the surround renderer plug-in.
//
// It writes ADM broadcast-wave masters (BW64, ITU-R BS.2088, with the ADM
// metadata of ITU-R BS.2076 in "axml" and the track allocation in "chna") from
// input channels and object metadata records, and reads back the layout and
// settings of a master it wrote, so that a new master can copy them.
//
// Threads: every call but sk_write runs on a non-real-time thread. sk_write
// runs on the audio thread: it converts and copies into a ring buffer that a
// writer thread of the master drains to disk, and it only waits when the ring
// is full, that is when the disk falls more than RING_SECONDS behind (in an
// export faster than real time this paces the render to the disk).
// sk_write and sk_close/sk_flush of one master must not overlap: the caller
// keeps a write from running while it flushes or closes.
//
// Statuses: 0 success, else the codes of sk_status_text.
//
// The choices this kit makes where its callers leave the meaning open:
//
// Master type 3: ADM broadcast-wave; only after sk_register_admbwf. No other
//   type exists (status 7).
// Format code 2: 24-bit linear PCM, little-endian; the only format (status 9
//   for others). Samples are rounded and clipped to the 24-bit range.
// Sample rates: 48000 and 96000 (status 10 for others).
// Open mode 0: read; create mode 2: create the file, replacing one of that
//   name. Other modes: status 17.
// Channels: master channel k takes its audio from the caller's array
//   ptrs[channels[k].channel_index] and its metadata from the records whose
//   channel is that index. Types: KIT_CHANNEL_OBJECT or a bed code below
//   KIT_BED_CODE_COUNT (status 12); indices below 128 (status 11), each at
//   most once (status 13).
// File: "RIFF"/"WAVE" with a 28-byte "JUNK" chunk after the header that
//   becomes "ds64" (and the file id "RF64", which BW64 readers accept and
//   libsndfile reads) when the file or its data passes 4 GiB; "fmt " (PCM), "bext" (EBU Tech 3285 version 1: originator is the
//   content tool name, time reference the content start in samples), "data",
//   then "chna", "axml" and "pxmd" (our own: content information, channel
//   table, binaural modes and the settings below).
// ADM: one programme and one content; one audioObject per bed (channels of
//   one bed id, a DirectSpeakers pack with BS.2051 speaker labels) and per
//   object channel (an Objects pack and channel). Object channels get one
//   audioBlockFormat per change of metadata: rtime from the record's time,
//   cartesian position X = 2x - 1, Y = 1 - 2y, Z = z, width/depth/height =
//   2 * size x/y/z, jumpPosition 1 with interpolationLength = ramp / rate,
//   channelLock for snap, zoneExclusion for zones (the groups of objrender.h
//   as cartesian zones), gain when not 1. Records that change nothing are
//   not written; the first block starts at 0 with the first record's values
//   (the room centre when an object has no record); times are written to
//   five decimals of a second and read back to the nearest sample.
// Settings kept in "pxmd" and given back by sk_master_open:
//   per-channel trim (setting A, float dB), per-channel group (setting B,
//   uint32), per-channel flag (value C, uint8), binaural render mode per
//   channel, indexed settings 0..8 (uint32). The kit stores them and does not
//   apply them to the audio.
// Content information (sk_content_info): the 120-byte record below.
#pragma once

#include "common/kit_types.h"

#include <cstddef>
#include <cstdint>

enum {
	SK_SUCCESS = 0,
	SK_CANCELLED = 1,
	SK_NO_MEMORY = 2,
	SK_FILE_ERROR = 3,
	SK_UNSUPPORTED_METADATA = 4,
	SK_DBMD_INVALID = 5,
	SK_FORMAT_INVALID = 6,
	SK_UNSUPPORTED_MASTER_TYPE = 7,
	SK_UNSUPPORTED_MASTER_VERSION = 8,
	SK_UNSUPPORTED_SAMPLE_FORMAT = 9,
	SK_UNSUPPORTED_SAMPLE_RATE = 10,
	SK_CHANNEL_OUT_OF_RANGE = 11,
	SK_UNSUPPORTED_CHANNEL_TYPE = 12,
	SK_INVALID_CHANNEL_DESC = 13,
	SK_UNSUPPORTED_FRAME_RATE = 14,
	SK_INVALID_FRAME = 15,
	SK_UNKNOWN_ERROR = 16,
	SK_INVALID_ARGUMENT = 17,
	SK_INVALID_COMPOSITION = 18
};

enum {
	SK_MASTER_ADMBWF = 3,
	SK_FORMAT_PCM24 = 2,
	SK_MODE_READ = 0,
	SK_MODE_CREATE = 2,
	SK_MAX_CHANNELS = 128,
	SK_INDEXED_SETTINGS = 9
};

// Master descriptor; all bytes not named are zero.
struct sk_master_desc {
	uint8_t type;                 // SK_MASTER_ADMBWF
	uint8_t reserved0[3];
	uint32_t sample_rate;
	uint8_t format;               // SK_FORMAT_PCM24
	uint8_t reserved1;
	uint16_t channel_count;
	uint8_t reserved2[4];
	kit_channel_desc* channels;   // channel_count entries
};
static_assert(sizeof(sk_master_desc) == 24, "master descriptor layout");
static_assert(offsetof(sk_master_desc, sample_rate) == 4 && offsetof(sk_master_desc, format) == 8, "layout");
static_assert(offsetof(sk_master_desc, channel_count) == 10 && offsetof(sk_master_desc, channels) == 16, "layout");

// Programme-wide content information, 120 bytes.
struct sk_content_info {
	uint8_t record_version;     // 1
	char tool_name[64];         // zero-terminated
	uint8_t tool_version[3];    // major, minor, patch
	uint8_t reserved0[9];
	uint8_t frame_rate;         // 1 23.976, 2 24, 3 25, 4 29.97, 6 other
	uint8_t reserved1[2];
	double content_start;       // seconds
	double first_frame_of_action;   // seconds
	uint8_t reserved2[24];
};
static_assert(sizeof(sk_content_info) == 120, "content information is 120 bytes");
static_assert(offsetof(sk_content_info, tool_name) == 1 && offsetof(sk_content_info, tool_version) == 65, "layout");
static_assert(offsetof(sk_content_info, frame_rate) == 77 && offsetof(sk_content_info, content_start) == 80, "layout");
static_assert(offsetof(sk_content_info, first_frame_of_action) == 88, "layout");

struct sk_system;
struct sk_master;
// Called with the fraction done (1 when finished) and a null user pointer.
typedef void (*sk_progress_cb)(float fraction, void* user);

// A system holds the log callback, the log level and the registered master
// types; masters made from it log through the callback it had then. Destroy
// it only after closing every master made from it.
kit_status sk_system_create(sk_system** sys);
void sk_system_destroy(sk_system* sys);
kit_status sk_set_log_callback(sk_system* sys, kit_log_cb cb, void* user);
kit_status sk_set_log_level(sk_system* sys, int level);
// Enables master type 3 for open and create.
kit_status sk_register_admbwf(sk_system* sys);

// Reads a master's layout and settings (mode 0). *desc points into the
// master and lives until sk_close. progress may be null.
kit_status sk_master_open(sk_system* sys, const char* path, int mode, sk_progress_cb progress,
                          sk_master** master, const sk_master_desc** desc);
// Creates a master (mode 2) for writing: checks the descriptor (statuses
// above), copies the channel table, allocates the rings and starts the
// master's writer thread. The descriptor may go once the call returns.
kit_status sk_master_create(sk_system* sys, const char* path, int mode, const sk_master_desc* desc,
                            sk_master** master);

// The content information (the kit's defaults for a new master), or null.
const sk_content_info* sk_content_info_of(sk_master* master);
kit_status sk_set_content_info(sk_master* master, const sk_content_info* info);

// Per-channel settings (channel = master channel); get gives null when the
// master has none for that channel.
const float* sk_channel_trim(sk_master* master, uint32_t channel);
kit_status sk_set_channel_trim(sk_master* master, uint32_t channel, float trim_db);
const uint32_t* sk_channel_group(sk_master* master, uint32_t channel);
kit_status sk_set_channel_group(sk_master* master, uint32_t channel, uint32_t group);
kit_status sk_set_channel_flag(sk_master* master, uint32_t channel, uint8_t flag);
kit_status sk_set_channel_binaural_mode(sk_master* master, uint32_t channel, uint8_t mode);
// Indexed settings 0..8.
const uint32_t* sk_indexed_setting(sk_master* master, uint32_t index);
kit_status sk_set_indexed_setting(sk_master* master, uint32_t index, uint32_t value);

// Audio thread. Appends frames [start, start + frames) of each master
// channel's array and the records (times from the export start). A null
// channel array writes silence. Allocates nothing; sleeps in steps of 0.2 ms
// only while the ring is full. SK_FILE_ERROR once the writer has failed:
// every later write fails too.
kit_status sk_write(sk_master* master, const float* const* ptrs, uint32_t start, uint32_t frames,
                    const kit_event* events, uint32_t event_count);
// Waits until everything written so far is on disk (blocks: never on the
// audio thread).
kit_status sk_flush(sk_master* master, int reserved_a, int reserved_b);
// The master's path, or null.
const char* sk_file_name(sk_master* master);
// Completes a created master (metadata chunks, sizes) and releases the
// master whatever the status.
kit_status sk_close(sk_master* master);

const char* sk_status_text(kit_status status);
