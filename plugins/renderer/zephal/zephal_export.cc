// The ADM master export: the export interface (start and stop, on the host's
// non-real-time thread), the ExportStart/ExportStop markers and the export
// step of every run cycle (audio thread).
//
// The master handle is published by start and withdrawn by stop with atomic
// exchanges. The export step raises `writing` before it loads the handle and
// lowers it after its write; stop withdraws the handle first and then waits
// for `writing` to fall, so the master is never flushed or closed while a
// write to it is running (all four operations are sequentially consistent).
#include "zephal/zephal.h"

#include <lv2/atom/util.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

const char* const TOOL_NAME = "Oskerl Praxel";
const uint8_t TOOL_VERSION[3] = {10, 1, 0};

// Maps a frame rate to the master's code by exact float comparison, so the host has to send the
// nearest float to the listed rate. 29.97f gives 4, while 30.0f and a rounded 23.98f both fall
// through to 6.
uint32_t frame_rate_code(float fps)
{
	if (fps == 23.976f)
		return 1;
	if (fps == 24.0f)
		return 2;
	if (fps == 25.0f)
		return 3;
	if (fps == 29.97f)
		return 4;
	return 6;
}

// Clearing the pointer matters as much as the destroy: export_start, export_stop and the clean-up
// test it to see whether an export is open. Masters made from the system are closed before this is
// called.
void release_storage(ZephalInstance* z)
{
	sk_system_destroy(z->storage_system);
	z->storage_system = nullptr;
}

// Opens a master in three stages: storage system, description with an optional reference file,
// then the content information. Returns 0 on success, 1 when the ADM/BWF registration fails and -1
// for other failures. The failure paths release the storage system, so a later start is not
// refused by the test below.
int export_start(LV2_Handle instance, const char* path, const LV2_Options_Option* options)
{
	ZephalInstance* z = (ZephalInstance*)instance;
	if (z->master.load() || z->storage_system)
		return -1;
	if (sk_system_create(&z->storage_system) != 0) {
		z->storage_system = nullptr;
		return -1;
	}
	// The instance goes along as the user pointer, which zephal_kit_log casts back to reach the
	// host's logger.
	sk_set_log_callback(z->storage_system, zephal_kit_log, z);
	sk_set_log_level(z->storage_system, KIT_LOG_TRACE);
	const kit_status registered = sk_register_admbwf(z->storage_system);
	if (registered != 0) {
		zephal_log_error(z, "zephal.lv2 - error registering ADM/BWF: %s\n", sk_status_text(registered));
		release_storage(z);
		return 1;
	}

	// Built from the atomic copies that zephal_publish_tables stores, not from z->channels, which
	// the audio thread may be changing. Bits 0-15 hold the index, 16-23 the type, 24-31 the
	// reserved byte and 32-47 the id, so 0x60004 unpacks to index 4, type 6, id 0.
	kit_channel_desc table[ZEPHAL_INPUTS];
	for (int i = 0; i < ZEPHAL_INPUTS; ++i) {
		const uint64_t d = z->shared_channels[i].load(std::memory_order_relaxed);
		table[i] = kit_channel_desc{(uint16_t)d, (uint8_t)(d >> 16), (uint8_t)(d >> 24), (uint16_t)(d >> 32)};
	}
	sk_master_desc desc;
	std::memset(&desc, 0, sizeof desc);
	desc.type = SK_MASTER_ADMBWF;
	desc.sample_rate = z->sample_rate;
	desc.format = z->master_format;
	desc.channel_count = (uint16_t)z->shared_channel_count.load(std::memory_order_relaxed);
	desc.channels = table;

	const ZephalUris& u = z->uris;
	std::string reference;
	// The list ends at a zero key, and a null list is accepted. Content values are stored in the
	// instance, so a later start that omits one reuses the value of the previous start.
	for (const LV2_Options_Option* o = options; o && o->key; ++o) {
		if (o->context != LV2_OPTIONS_INSTANCE || !o->value)
			continue;
		// The length is bounded by the option's size, so a path without a terminating zero is not
		// read past its end.
		if (o->key == u.ReferenceFile && o->type == u.atom_Path)
			reference.assign((const char*)o->value, strnlen((const char*)o->value, o->size));
		else if (o->key == u.ContentStart && o->type == u.atom_Float)
			z->content_start = *(const float*)o->value;
		else if (o->key == u.ContentFFOA && o->type == u.atom_Float)
			z->content_ffoa = *(const float*)o->value;
		else if (o->key == u.ContentFPS && o->type == u.atom_Float)
			z->content_fps = frame_rate_code(*(const float*)o->value);
	}

	// The reference is optional: if it cannot be opened, the export goes on with the plug-in's own
	// channel table. If it opens, its channel count wins over the plug-in's, and a mismatch is
	// only reported.
	sk_master* ref = nullptr;
	if (!reference.empty()) {
		const sk_master_desc* ref_desc = nullptr;
		if (sk_master_open(z->storage_system, reference.c_str(), SK_MODE_READ, nullptr, &ref, &ref_desc) == 0) {
			if (ref_desc->channel_count != desc.channel_count)
				std::printf(" ! Atmos Export Reference Channel Count Mismatch\n");
			desc.channel_count = ref_desc->channel_count;
			std::memcpy(table, ref_desc->channels, sizeof(kit_channel_desc) * ref_desc->channel_count);
		} else {
			ref = nullptr;
		}
	}

	// Zeroed before the master is published, as the audio thread adds to it after each successful
	// write and zephal_export_finish reads it to detect an empty export.
	z->export_written.store(0);
	sk_master* master = nullptr;
	const kit_status created = sk_master_create(z->storage_system, path ? path : "", SK_MODE_CREATE, &desc, &master);
	if (created != 0) {
		zephal_log_error(z, "zephal.lv2 - error creating print master: %s\n", sk_status_text(created));
		if (ref)
			sk_close(ref);
		release_storage(z);
		return -1;
	}
	z->master.exchange(master);

	sk_content_info info;
	// With a reference, the content information, trims, groups and indexed settings are taken from
	// it, and the ContentStart, ContentFFOA and ContentFPS options have no effect on this master.
	// A null from a getter means the reference has no such value, and the new master keeps its
	// own.
	if (ref) {
		info = *sk_content_info_of(ref);
		for (uint32_t ch = 0; ch < desc.channel_count; ++ch) {
			if (const float* trim = sk_channel_trim(ref, ch))
				sk_set_channel_trim(master, ch, *trim);
			if (const uint32_t* group = sk_channel_group(ref, ch))
				sk_set_channel_group(master, ch, *group);
		}
		for (uint32_t k = 0; k < SK_INDEXED_SETTINGS; ++k)
			if (const uint32_t* v = sk_indexed_setting(ref, k))
				sk_set_indexed_setting(master, k, *v);
	} else {
		info = *sk_content_info_of(master);
		info.content_start = z->content_start;
		info.first_frame_of_action = z->content_ffoa;
		info.frame_rate = (uint8_t)z->content_fps;
	}
	// The tool's identity replaces whatever the reference carried. Clearing the field first and
	// copying at most size - 1 characters keeps the name terminated.
	std::memset(info.tool_name, 0, sizeof info.tool_name);
	std::strncpy(info.tool_name, TOOL_NAME, sizeof info.tool_name - 1);
	std::memcpy(info.tool_version, TOOL_VERSION, sizeof TOOL_VERSION);
	sk_set_content_info(master, &info);
	// Closed only now, because the trims, groups and settings above were read through pointers
	// obtained from it.
	if (ref)
		sk_close(ref);
	return 0;
}

int export_stop(LV2_Handle instance)
{
	ZephalInstance* z = (ZephalInstance*)instance;
	if (!z->master.load() || !z->storage_system)
		return -1;
	return zephal_export_finish(z);
}

} // namespace

const ZephalExportInterface zephal_export_interface = {export_start, export_stop};

// Ends an export for both export_stop and zephal_cleanup: withdraws the master, waits for a
// running write, completes and closes the file, then decides whether it stays. The file is kept
// only if the markers had brought the state back to Idle, some samples were written, and flush and
// close both succeeded. It sleeps while waiting, so it does not belong on the audio thread.
int zephal_export_finish(ZephalInstance* z)
{
	// Read before the master is withdrawn: an export step that finds no master sets the state to
	// Idle, which would make an aborted export look complete.
	const uint32_t state = z->export_state.load();
	sk_master* m = z->master.exchange(nullptr);
	while (z->writing.load() != 0)
		std::this_thread::sleep_for(std::chrono::microseconds(100));
	if (!m) {
		if (z->storage_system)
			release_storage(z);
		z->export_state.exchange(Idle);
		return -1;
	}
	int result = 0;
	// The binaural modes are taken as last published at this point, so a change made during the
	// export still reaches the master.
	const uint32_t count = z->shared_channel_count.load(std::memory_order_relaxed);
	for (uint32_t ch = 0; ch < count; ++ch) {
		sk_set_channel_binaural_mode(m, ch, z->shared_binaural_modes[ch].load(std::memory_order_relaxed));
		sk_set_channel_flag(m, ch, 0);
	}
	const kit_status flushed = sk_flush(m, 0, 0);
	if (flushed != 0) {
		zephal_log_error(z, "zephal.lv2 - master flush operation failed: %s\n", sk_status_text(flushed));
		result = -1;
	}
	// The name is copied into a string before sk_close, since the pointer comes from the master
	// and is needed afterwards to remove the file.
	const char* name = sk_file_name(m);
	const std::string file = name ? name : "";
	const kit_status closed = sk_close(m);
	if (closed != 0) {
		zephal_log_error(z, "zephal.lv2 - close master operation: %s\n", sk_status_text(closed));
		result = -1;
	}
	if (state != Idle) {
		// The file is removed, so the export has failed whatever flush and
		// close said.
		zephal_log_warning(z, "zephal.lv2 - ADM/BWF export was aborted mid export.\n");
		if (!file.empty())
			std::remove(file.c_str());
		result = -1;
	} else if (z->export_written.load() == 0) {
		zephal_log_error(z, "zephal.lv2 - No data was written to ADM/BWF file.\n");
		result = -1;
		if (!file.empty())
			std::remove(file.c_str());
	} else if (result == -1 && !file.empty()) {
		std::remove(file.c_str());
	}
	release_storage(z);
	z->export_state.exchange(Idle);
	return result;
}

// Starts the export at a frame of the current cycle and restarts the renderer's timeline. It is
// called only while the state is Idle. In a 256-sample cycle, a marker at 64 gives an offset of 64
// and a length of 192; a marker at 256 leaves nothing to write and is refused.
void zephal_export_message_start(ZephalInstance* z, const LV2_Atom* frame)
{
	int64_t v = 0;
	if (!frame || !zephal_atom_int(z->uris, frame, &v))
		return;
	if (v < 0)
		v = 0;   // a start before the cycle starts the export with the cycle
	const int64_t length = z->cycle_export_length;
	if (length - v <= 0) {
		zephal_log_error(z, "zephal.lv2 - invalid export start position");
		return;
	}
	// Both limits must be computed before zephal_reset zeroes block_position and block_fill. With
	// a position of 1024, a fill of 100 and v = 64, from is 1188, so an event at 1200 gets the
	// time 12. Events outside the two limits are dropped.
	const uint64_t from = z->block_position + z->block_fill + (uint64_t)v;
	const uint64_t to = z->block_position + z->block_fill + (uint64_t)length;
	int32_t kept = 0;
	for (int32_t i = 0; i < z->pending_count; ++i) {
		const kit_event& e = z->pending_events[i];
		if (e.time >= from && e.time < to) {
			z->pending_events[kept] = e;
			z->pending_events[kept].time = e.time - from;
			z->export_events[kept] = z->pending_events[kept];
			++kept;
		}
	}
	zephal_reset(z);
	z->pending_count = kept;
	z->export_count = (uint32_t)kept;
	z->export_state.exchange(Running);
	z->export_start_offset = (uint32_t)v;
	z->cycle_export_length = (uint32_t)(length - v);
}

// A frame at or before the cycle's start ends the export at once, and nothing of this cycle is
// written. Otherwise the cycle's length is cut and Stopping lets one last write through: for an
// export begun in an earlier cycle, a stop at 100 writes the first 100 samples.
void zephal_export_message_stop(ZephalInstance* z, const LV2_Atom* frame)
{
	int64_t v = 0;
	if (!frame || !zephal_atom_int(z->uris, frame, &v))
		return;
	if (v <= 0) {
		z->export_state.exchange(Idle);
		return;
	}
	// The write stays within the cycle's samples.
	const int64_t room = (int64_t)z->cycle_length - z->export_start_offset;
	z->cycle_export_length = (uint32_t)(v < room ? v : room);
	z->export_state.exchange(Stopping);
}

// Writes this cycle's share of the input and its events, straight from the host's ports and
// without the renderer's delay. The instance pointer itself is passed to sk_write as the table of
// channel pointers, so that table has to stay at the very start of ZephalInstance.
void zephal_export_step(ZephalInstance* z)
{
	if (z->export_state.load() == Idle)
		return;
	// Never past the cycle's samples, whatever the markers said.
	if (z->export_start_offset > z->cycle_length)
		z->export_start_offset = z->cycle_length;
	// The offset is clamped first, so this unsigned subtraction cannot wrap.
	if (z->cycle_export_length > z->cycle_length - z->export_start_offset)
		z->cycle_export_length = z->cycle_length - z->export_start_offset;
	z->writing.store(1);
	sk_master* m = z->master.load();
	kit_status status = 0;
	if (m)
		status = sk_write(m, (const float* const*)z, z->export_start_offset, z->cycle_export_length, z->export_events,
		                  z->export_count);
	z->writing.store(0);
	// With no master open or after a failed write the state drops to Idle, and later cycles write
	// nothing until another ExportStart.
	if (!m || status != 0) {
		z->export_state.exchange(Idle);
		if (m)
			zephal_log_error(z, "zephal.lv2 - error writing audio and metadata: %s\n", sk_status_text(status));
	} else {
		z->export_written.fetch_add(z->cycle_export_length);
	}
	// The offset applies to the first cycle alone; later cycles are written from their first
	// sample.
	z->export_start_offset = 0;
	z->export_count = 0;
	// This running total is the time base for later events: after a first cycle of 192 samples, an
	// event at frame 10 of the next cycle gets export time 202.
	z->export_samples.fetch_add(z->cycle_export_length);
	// Done after the last write, so zephal_export_finish reads Idle as an export its markers
	// completed.
	if (z->export_state.load() == Stopping)
		z->export_state.exchange(Idle);
}
