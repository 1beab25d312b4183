// zu-zephal: the LV2 surround object renderer. One plug-in, 152 ports, plain
// C-style code behind the descriptor: the instance record below, set up in
// zephal_plugin.cc, the run cycle in zephal_cycle.cc, the control messages in
// zephal_messages.cc and the ADM master export in zephal_export.cc.
//
// Threads: instantiate, cleanup, extension_data and the export interface run
// on non-real-time threads; run on the audio thread (never allocates, locks
// or touches files; it logs only the export errors); activate and deactivate
// never during run. The export interface runs while run does: the master
// handle and the export state are shared through atomics (zephal_export.cc).
#pragma once

#include "admstore/admstore.h"
#include "objrender/objrender.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#define ZEPHAL_URI "urn:velmor:zu-zephal"
#define ZEPHAL_NS ZEPHAL_URI "#"
#define ZEPHAL_THREADS_OPTION ZEPHAL_URI_BASE "/lv2/threads/#concurrency"
#define ZEPHAL_EXPORT_INTERFACE ZEPHAL_URI_BASE "/lv2/export#interface"

enum {
	ZEPHAL_INPUTS = 128,
	ZEPHAL_SPEAKERS = 12,
	ZEPHAL_HEADPHONES = 2,
	ZEPHAL_AUX = 6,
	ZEPHAL_OUTPUTS = ZEPHAL_SPEAKERS + ZEPHAL_HEADPHONES + ZEPHAL_AUX,
	ZEPHAL_EVENT_SLOTS = 512,
	ZEPHAL_EVENT_LIMIT = 511   // counts stop here; slot 511 takes the overflow
};

// Port indices.
enum {
	ZEPHAL_PORT_CONTROL = 0,
	ZEPHAL_PORT_NOTIFY = 1,
	ZEPHAL_PORT_RESERVED = 2,
	ZEPHAL_PORT_LATENCY = 3,
	ZEPHAL_PORT_INPUT0 = 4,
	ZEPHAL_PORT_SPEAKER0 = 132,
	ZEPHAL_PORT_HEADPHONE0 = 144,
	ZEPHAL_PORT_AUX0 = 146,
	ZEPHAL_PORT_COUNT = 152
};

enum ExportState : uint32_t {
	Idle = 0,
	Running = 1,
	Stopping = 2
};

// The export interface handed out by extension_data.
struct ZephalExportInterface {
	int (*start)(LV2_Handle instance, const char* path, const LV2_Options_Option* options);
	int (*stop)(LV2_Handle instance);
};

struct ZephalUris {
	LV2_URID atom_Blank, atom_Object, atom_Float, atom_Int, atom_Bool, atom_Vector, atom_Path;
	LV2_URID atom_Long, atom_Double;
	LV2_URID time_frame;
	LV2_URID Settings, ChannelCount, WarpMode, DownmixMode, OutputFormat, Channel, BinauralRenderMode;
	LV2_URID ChannelDescription, ChannelTypes, ChannelBedIds;
	LV2_URID MetaData, PosX, PosY, PosZ, Size, Snap, ElevationEnable, Ramp, Zones;
	LV2_URID ExportStart, ExportStop;
	LV2_URID ReferenceFile, ContentStart, ContentFFOA, ContentFPS;
};

struct ZephalLogger {
	LV2_Log_Log* log;
	LV2_URID Error, Note, Trace, Warning;
};

struct ZephalInstance {
	// First member: the export hands the record itself to the storage kit as
	// the master's array of channel pointers.
	const float* inputs[ZEPHAL_INPUTS];
	float* speakers[ZEPHAL_SPEAKERS];
	float* headphones[ZEPHAL_HEADPHONES];
	float* aux[ZEPHAL_AUX];
	const LV2_Atom_Sequence* control;
	LV2_Atom_Sequence* notify;
	void* reserved_port;
	float* latency_port;

	LV2_URID_Map* map;
	LV2_Atom_Forge forge;
	LV2_Atom_Forge_Frame notify_frame;
	ZephalUris uris;
	LV2_Log_Log* log_feature;
	ZephalLogger logger;

	uint32_t renderer_latency;
	uint32_t block_size;
	uint32_t sample_rate;
	uint32_t export_start_offset;
	uint32_t channel_count;
	uint8_t master_format;
	uint32_t speaker_format;
	std::atomic<uint32_t> export_state;

	float* in_blocks[ZEPHAL_INPUTS];
	float* out_blocks[ZEPHAL_OUTPUTS];   // 12 speaker, 2 headphone, 6 aux
	uint64_t block_position;
	uint32_t block_fill;
	int32_t pending_count;
	kit_channel_desc channels[ZEPHAL_INPUTS];
	uint8_t binaural_modes[ZEPHAL_INPUTS];
	kit_event pending_events[ZEPHAL_EVENT_SLOTS];

	std::atomic<uint64_t> export_samples;
	uint32_t export_count;
	double content_ffoa;
	double content_start;
	uint32_t content_fps;
	kit_event export_events[ZEPHAL_EVENT_SLOTS];

	rk_system* render_system;
	rk_config* render_config;
	rk_renderer* renderer;
	sk_system* storage_system;
	std::atomic<sk_master*> master;
	// Set by the export step around its write, so that the export's stop
	// never closes the master under it.
	std::atomic<uint32_t> writing;
	// Samples this export has written to its master. Unlike the export
	// sample total (which times the metadata and restarts with every reset,
	// deactivation included) it only restarts with the export interface's
	// start, so a stop knows whether the master holds anything.
	std::atomic<uint64_t> export_written;

	// The length and export length of the cycle being run (run only).
	uint32_t cycle_length;
	uint32_t cycle_export_length;

	// Copies of the channel count and the channel and binaural tables that
	// the export interface reads from its own thread; the message phase
	// publishes them after each change (a descriptor packed in 48 bits).
	std::atomic<uint32_t> shared_channel_count;
	std::atomic<uint64_t> shared_channels[ZEPHAL_INPUTS];
	std::atomic<uint8_t> shared_binaural_modes[ZEPHAL_INPUTS];
};
static_assert(offsetof(ZephalInstance, inputs) == 0, "the input pointers lead the record");

// zephal_plugin.cc
void zephal_reset(ZephalInstance* z);
// Publishes the channel count and tables for the export interface.
void zephal_publish_tables(ZephalInstance* z);

// zephal_log.cc
void zephal_log_error(ZephalInstance* z, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void zephal_log_note(ZephalInstance* z, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void zephal_log_warning(ZephalInstance* z, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void zephal_log_trace(ZephalInstance* z, const char* level, const char* text1, const char* text2);
void zephal_kit_log(const char* text1, const char* text2, int level, void* user);

// zephal_messages.cc
void zephal_handle_messages(ZephalInstance* z);
// A numeric property by value: Int, Long, Bool, Float (rounded) or Double
// (rounded); false for any other type.
bool zephal_atom_int(const ZephalUris& u, const LV2_Atom* a, int64_t* value);

// zephal_cycle.cc
void zephal_run(LV2_Handle instance, uint32_t n);

// zephal_export.cc
extern const ZephalExportInterface zephal_export_interface;
void zephal_export_message_start(ZephalInstance* z, const LV2_Atom* frame);
void zephal_export_message_stop(ZephalInstance* z, const LV2_Atom* frame);
void zephal_export_step(ZephalInstance* z);
// Closes an open export: completes the master when its markers ended it,
// removes the file when it was still running or holds nothing; the storage
// system is released. Returns the stop result.
int zephal_export_finish(ZephalInstance* z);
