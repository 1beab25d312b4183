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

// Where the export stands, moved by the markers on the audio thread and back
// to Idle by the export's stop: Running between ExportStart and ExportStop,
// Stopping in the cycle the stop marker ends the export in.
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

// Every URID the plug-in reads or writes, mapped once in instantiate.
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

// The host's log feature (null without one: messages go to stderr) and the
// levels it is called with.
struct ZephalLogger {
	LV2_Log_Log* log;
	LV2_URID Error, Note, Trace, Warning;
};

// The LV2 handle: calloc'd and constructed in instantiate, destroyed in
// cleanup. Fields without a note belong to the audio thread (run, and
// activate or deactivate, which never overlap it).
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
	// the renderer's fixed block: 512 at 48 kHz, 1024 at 96 kHz (the only
	// rates instantiate accepts); the latency port reports it plus the
	// renderer's own
	uint32_t block_size;
	uint32_t sample_rate;
	// where in this cycle the export's samples begin (the start marker's frame)
	uint32_t export_start_offset;
	// master channels an export writes: 11..128 from Settings
	uint32_t channel_count;
	uint8_t master_format;
	// RK_SPEAKERS_7_1_4 (8) or RK_SPEAKERS_5_1 (3)
	uint32_t speaker_format;
	// an ExportState
	std::atomic<uint32_t> export_state;

	// The block being filled (inputs) and the one playing out (the last
	// block's render), block_size frames each, allocated in instantiate.
	float* in_blocks[ZEPHAL_INPUTS];
	float* out_blocks[ZEPHAL_OUTPUTS];   // 12 speaker, 2 headphone, 6 aux
	// the first sample of the block being filled on the renderer's timeline
	// (back to 0 on activate, deactivate and an export start)
	uint64_t block_position;
	uint32_t block_fill;
	// records waiting for the block they fall in, in arrival order; at most
	// ZEPHAL_EVENT_LIMIT: further records land in the spare last slot,
	// which is never counted, and are lost
	int32_t pending_count;
	kit_channel_desc channels[ZEPHAL_INPUTS];
	uint8_t binaural_modes[ZEPHAL_INPUTS];
	kit_event pending_events[ZEPHAL_EVENT_SLOTS];

	// Samples the export step has timed since the last reset; the times of
	// the records an export writes count from it.
	std::atomic<uint64_t> export_samples;
	// this cycle's records for the master, times from the export start
	uint32_t export_count;
	// Content information from the export start's options (seconds, and a
	// frame-rate code of sk_content_info); the export interface's thread.
	double content_ffoa;
	double content_start;
	uint32_t content_fps;
	kit_event export_events[ZEPHAL_EVENT_SLOTS];

	// The renderer kit, set up in instantiate and released in cleanup.
	rk_system* render_system;
	rk_config* render_config;
	rk_renderer* renderer;
	// The storage kit and the master of an export: made by the export's
	// start, released by its stop (or by cleanup); the master is read by the
	// export step on the audio thread.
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
// Audio thread (activate, deactivate, an export start): the renderer reset,
// the blocks emptied, the timeline and the export sample count back to 0.
void zephal_reset(ZephalInstance* z);
// Publishes the channel count and tables for the export interface.
void zephal_publish_tables(ZephalInstance* z);

// zephal_log.cc
// printf-style messages through the host's log (stderr without one);
// zephal_kit_log is the callback both kits are given, its level mapped to
// the host's.
void zephal_log_error(ZephalInstance* z, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void zephal_log_note(ZephalInstance* z, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void zephal_log_warning(ZephalInstance* z, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void zephal_log_trace(ZephalInstance* z, const char* level, const char* text1, const char* text2);
void zephal_kit_log(const char* text1, const char* text2, int level, void* user);

// zephal_messages.cc
// Audio thread, at the start of a cycle: every object on the control port.
void zephal_handle_messages(ZephalInstance* z);
// A numeric property by value: Int, Long, Bool, Float (rounded) or Double
// (rounded); false for any other type.
bool zephal_atom_int(const ZephalUris& u, const LV2_Atom* a, int64_t* value);

// zephal_cycle.cc
// LV2 run: any n, through blocks of block_size; the outputs lag the inputs
// by one block. Returns at once, writing nothing, when the control or the
// notify port is not connected.
void zephal_run(LV2_Handle instance, uint32_t n);

// zephal_export.cc
extern const ZephalExportInterface zephal_export_interface;
// Audio thread. The markers (frame: the marker's sample in the cycle): a
// start keeps only the pending records from the start on, resets the
// renderer and moves to Running; a stop at 0 ends at once, later ones after
// that many samples of the cycle. The step writes the cycle's export span
// to the master, and moves to Idle after a stop or a failed write.
void zephal_export_message_start(ZephalInstance* z, const LV2_Atom* frame);
void zephal_export_message_stop(ZephalInstance* z, const LV2_Atom* frame);
void zephal_export_step(ZephalInstance* z);
// Closes an open export: completes the master when its markers ended it,
// removes the file when it was still running or holds nothing; the storage
// system is released. Returns the stop result.
int zephal_export_finish(ZephalInstance* z);
