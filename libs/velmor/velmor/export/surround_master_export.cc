/*
 * Hosts the renderer plug-in for one export and feeds it audio and atom messages, from which it
 * writes the file. Opening instantiates the plug-in, starts the capture, describes the channels in
 * one silent run and then starts the file. Each process cycle builds a message sequence, wires the
 * ports to that cycle's buffers and runs the plug-in; closing stops the file and releases
 * everything. Opening and processing share one forge and one control buffer, so they must not
 * overlap. Errors arrive by two routes, a string under a mutex and a single lock-free slot, and
 * are joined when read.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <glib.h>
#include <glib/gstdio.h>
#include <lv2/atom/atom.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include "zelt/compose.h"

#include "velmor/export/surround_master_export.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/surround_capture.h"
#include "velmor/mixer/surround_return.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/plugins/lv2_world.h"
#include "velmor/plugins/uri_map.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {

char const* const renderer_uri = "urn:velmor:zu-zephal";
char const* const renderer_ns = "urn:velmor:zu-zephal#";
char const* const export_interface_uri = PRAXEL_LV2_URI_BASE "/lv2/export#interface";

// The port numbers are the plug-in's layout: 128 inputs from port 4 take 4 to 131, so the outputs
// start at 4 + 128 = 132 and end at 151.
enum {
	port_control = 0,
	port_notify = 1,
	port_reserved = 2,
	port_latency = 3,
	port_input0 = 4,
	n_inputs = 128,
	port_output0 = 132,
	n_outputs = 20
};

/* the renderer's codes of the bed's speakers, in the bed's order: L, R, C,
 * LFE, side L/R, rear L/R, top front L/R, top rear L/R */
const int32_t bed_codes[SurroundSend::bed_channels] = { 0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 14, 15 };
// Stands in the type list for each channel that is not part of the bed, used or not.
const int32_t object_type = 255;
const int32_t bed_id = 1;

/* what a message needs at most: 128 metadata messages, the markers and room to spare */
const size_t control_bytes = 1 << 17;
// Both sizes are divided by 8 to size vectors of uint64_t, so keep them multiples of 8.
const size_t notify_bytes = 8192;

uint32_t
urid (std::string const& uri)
{
	return URIMap::instance ().uri_to_id (uri.c_str ());
}

// Maps a name in the renderer's namespace: "Settings" becomes "urn:velmor:zu-zephal#Settings". It
// builds a string, so it is called from the constructor and open, not from process.
uint32_t
ns_urid (char const* fragment)
{
	return urid (std::string (renderer_ns) + fragment);
}

} // namespace

SurroundMasterExport::SurroundMasterExport (Session& s)
	: _session (s)
{
	// The log callbacks get this pointer back as their handle, and the renderer is handed the
	// address of _log, so the object must stay where it is while an instance lives.
	_log.handle = this;
	_log.printf = log_printf;
	_log.vprintf = log_vprintf;
	// Vectors of uint64_t give the 8-byte alignment that LV2 atoms need. A metadata message takes
	// 264 bytes (8 for its time, 16 for the object head, 24 for each of 10 properties), so 128 of
	// them fill 33792 of the 131072 bytes.
	_control.assign (control_bytes / sizeof (uint64_t), 0);
	_notify.assign (notify_bytes / sizeof (uint64_t), 0);
	_u.Settings = ns_urid ("Settings");
	_u.ChannelCount = ns_urid ("ChannelCount");
	_u.Channel = ns_urid ("Channel");
	_u.BinauralRenderMode = ns_urid ("BinauralRenderMode");
	_u.ChannelDescription = ns_urid ("ChannelDescription");
	_u.ChannelTypes = ns_urid ("ChannelTypes");
	_u.ChannelBedIds = ns_urid ("ChannelBedIds");
	_u.MetaData = ns_urid ("MetaData");
	_u.PosX = ns_urid ("PosX");
	_u.PosY = ns_urid ("PosY");
	_u.PosZ = ns_urid ("PosZ");
	_u.Size = ns_urid ("Size");
	_u.Snap = ns_urid ("Snap");
	_u.ElevationEnable = ns_urid ("ElevationEnable");
	_u.Ramp = ns_urid ("Ramp");
	_u.Zones = ns_urid ("Zones");
	_u.ExportStart = ns_urid ("ExportStart");
	_u.ExportStop = ns_urid ("ExportStop");
	// This key is LV2's own time:frame, not a name in the renderer's namespace.
	_u.frame = URIMap::instance ().urids ().time_frame;
	/* the forge's own types, once */
	lv2_atom_forge_init (&_forge, URIMap::instance ().urid_map ());
}

// An export still open here was not completed, so its file is deleted rather than kept.
SurroundMasterExport::~SurroundMasterExport ()
{
	if (_instance) {
		close (false);
	}
}

// The plugin returned belongs to the world, so the caller must hold the world for as long as it
// uses the pointer. Null means that the renderer is not among the world's plugins.
const LilvPlugin*
SurroundMasterExport::find_plugin (LV2World& w)
{
	std::lock_guard<std::recursive_mutex> lm (w.lock);
	LilvNode* uri = lilv_new_uri (w.world, renderer_uri);
	const LilvPlugin* p = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (w.world), uri);
	lilv_node_free (uri);
	return p;
}

bool
SurroundMasterExport::available ()
{
	std::shared_ptr<LV2World> w = LV2World::current ();
	return w && find_plugin (*w);
}

int
SurroundMasterExport::log_printf (LV2_Log_Handle h, LV2_URID type, char const* fmt, ...)
{
	va_list args;
	va_start (args, fmt);
	const int r = log_vprintf (h, type, fmt, args);
	va_end (args);
	return r;
}

int
SurroundMasterExport::log_vprintf (LV2_Log_Handle h, LV2_URID type, char const* fmt, va_list args)
{
	/* the renderer may log from the process thread: nothing here allocates or locks */
	char text[sizeof _rt_error];
	// Text beyond 511 characters is cut off, while r still reports the full length, as printf
	// callers expect.
	const int r = vsnprintf (text, sizeof text, fmt, args);
	URIMap::URIDs const& u = URIMap::instance ().urids ();
	if (type == u.log_Error || type == u.log_Warning) {
		// Trailing newlines and spaces are cut so that messages join cleanly in error (): "disk
		// full \n" is kept as "disk full".
		size_t n = strnlen (text, sizeof text);
		while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == ' ')) {
			text[--n] = '\0';
		}
		static_cast<SurroundMasterExport*> (h)->note_rt_error (text);
	}
	return r;
}

void
SurroundMasterExport::note_rt_error (char const* e)
{
	/* the first one is kept; the export thread reads it in error () */
	int expected = 0;
	// Moving the state from 0 to 1 claims the buffer for one writer. A later message finds 1 or 2
	// and is dropped, so nobody writes to the text once it is published.
	if (!_rt_error_state.compare_exchange_strong (expected, 1)) {
		return;
	}
	strncpy (_rt_error, e, sizeof _rt_error - 1);
	_rt_error[sizeof _rt_error - 1] = '\0';
	// Must come after the text is complete: error () reads the buffer only when it sees 2.
	_rt_error_state.store (2);
}

void
SurroundMasterExport::note_error (std::string const& e)
{
	std::lock_guard<std::mutex> lm (_error_lock);
	if (!_error.empty ()) {
		_error += "; ";
	}
	_error += e;
}

std::string
SurroundMasterExport::error () const
{
	std::lock_guard<std::mutex> lm (_error_lock);
	if (_rt_error_state.load () != 2) {
		return _error;
	}
	// With "a" noted under the lock and "b" in the slot the result is "a; b"; with the slot alone
	// it is "b".
	return _error.empty () ? std::string (_rt_error) : _error + "; " + _rt_error;
}

// Rewinds the forge to the start of the control buffer, so each sequence overwrites the one
// before. The sequence's frame is a member because the forge keeps a pointer to it until
// end_messages pops it.
void
SurroundMasterExport::begin_messages ()
{
	lv2_atom_forge_set_buffer (&_forge, (uint8_t*) _control.data (), control_bytes);
	lv2_atom_forge_sequence_head (&_forge, &_sequence, 0);
}

void
SurroundMasterExport::end_messages ()
{
	lv2_atom_forge_pop (&_forge, &_sequence);
}

// Opens one timed object in the sequence. The caller adds keys and values and must pop the frame
// before the next message, or that message would nest inside this one. Times must not decrease
// from message to message.
void
SurroundMasterExport::message_head (uint32_t at, LV2_URID type, LV2_Atom_Forge_Frame& frame)
{
	lv2_atom_forge_frame_time (&_forge, at);
	lv2_atom_forge_object (&_forge, &frame, 0, type);
}

void
SurroundMasterExport::key (LV2_URID k)
{
	lv2_atom_forge_key (&_forge, k);
}

void
SurroundMasterExport::connect (pframes_t nframes)
{
	/* the notify port offers its whole buffer each cycle */
	reinterpret_cast<LV2_Atom*> (_notify.data ())->size = notify_bytes - sizeof (LV2_Atom);
	reinterpret_cast<LV2_Atom*> (_notify.data ())->type = 0;
	lilv_instance_connect_port (_instance, port_control, _control.data ());
	lilv_instance_connect_port (_instance, port_notify, _notify.data ());
	lilv_instance_connect_port (_instance, port_reserved, &_reserved);
	lilv_instance_connect_port (_instance, port_latency, &_latency);
	SurroundCapture& cap = _return->capture ();
	// Without this check a cycle longer than the capture holds would read past its buffers; such a
	// cycle gets silence instead.
	const bool fed = nframes <= cap.max_frames () && nframes <= _frames;
	for (uint32_t c = 0; c < n_inputs; ++c) {
		const Sample* src = _silence.data ();
		// With a bed of 12 and 5 objects, inputs 0 to 11 carry the bed, 12 to 16 the objects and
		// 17 to 127 silence. Every port needs a valid buffer, used or not.
		if (fed && c < cap.n_bed ()) {
			src = cap.bed (c);
		} else if (fed && c >= cap.n_bed () && c - cap.n_bed () < _n_objects) {
			src = cap.object_audio (c - cap.n_bed ());
		}
		lilv_instance_connect_port (_instance, port_input0 + c, const_cast<Sample*> (src));
	}
	for (uint32_t k = 0; k < n_outputs; ++k) {
		lilv_instance_connect_port (_instance, port_output0 + k, _outputs[k].data ());
	}
}

// Each step that fails notes an error and undoes what was set up before it. Once an instance
// exists, that is the work of release.
bool
SurroundMasterExport::open (std::string const& path, samplepos_t start, uint32_t frames)
{
	{
		// Both error stores are emptied first, so error () speaks of this attempt alone.
		std::lock_guard<std::mutex> lm (_error_lock);
		_error.clear ();
		_rt_error_state.store (0);
	}
	if (_instance) {
		note_error ("an immersive export is already open");
		return false;
	}
	std::shared_ptr<Route> sm = _session.surround_master ();
	_return = sm ? sm->surround_return () : std::shared_ptr<SurroundReturn> ();
	if (!_return) {
		note_error ("the session has no surround master");
		return false;
	}
	const samplecnt_t rate = _session.sample_rate ();
	if (rate != 48000 && rate != 96000) {
		/* the renderer and its files know these two */
		note_error (ZELT::string_compose ("immersive files are written at 48 kHz or 96 kHz, not at %1 Hz", rate));
		_return.reset ();
		return false;
	}
	_world = LV2World::current ();
	const LilvPlugin* plugin = _world ? find_plugin (*_world) : nullptr;
	if (!plugin) {
		note_error ("the surround renderer (zu-zephal) is not installed");
		_return.reset ();
		return false;
	}
	// At least one sample, so the buffers are never empty and the warm-up run below has a length.
	_frames = std::max<uint32_t> (frames, 1);
	_silence.assign (_frames, 0.f);
	_outputs.assign (n_outputs, std::vector<Sample> (_frames, 0.f));

	LV2_Feature map_feature = { LV2_URID__map, URIMap::instance ().urid_map () };
	LV2_Feature log_feature = { LV2_LOG__log, &_log };
	const LV2_Feature* features[] = { &map_feature, &log_feature, nullptr };
	{
		// The world's lock is held around instantiation here and around freeing in release.
		std::lock_guard<std::recursive_mutex> lm (_world->lock);
		_instance = lilv_plugin_instantiate (plugin, (double) _session.sample_rate (), features);
	}
	if (!_instance) {
		/* (the renderer allows one of itself in a process) */
		note_error ("the surround renderer could not be started");
		_return.reset ();
		return false;
	}
	// The file functions come from the plug-in's extension data; without both start and stop there
	// is no way to write, so the instance is given up.
	_export = static_cast<ExportInterface const*> (lilv_instance_get_extension_data (_instance, export_interface_uri));
	if (!_export || !_export->start || !_export->stop) {
		note_error ("the surround renderer cannot write files");
		release ();
		return false;
	}

	/* the objects, as the return hands them out */
	_return->start_capture (_frames);
	SurroundCapture& cap = _return->capture ();
	_n_objects = cap.n_objects ();
	_told.assign (_n_objects, Told { -1.f, -1.f, -1.f, -1.f, false });
	lilv_instance_activate (_instance);

	/* the channels: the bed, then the objects; one cycle tells the renderer */
	const uint32_t nbed = cap.n_bed ();
	// A bed of 12 and 5 objects give 17 channels. The two lists sent below still cover all 128
	// inputs.
	const uint32_t count = std::max<uint32_t> (11, nbed + _n_objects);
	std::vector<int32_t> types (n_inputs, object_type);
	std::vector<int32_t> ids (n_inputs, 0);
	for (uint32_t c = 0; c < n_inputs; ++c) {
		if (c < nbed) {
			types[c] = bed_codes[c];
			ids[c] = bed_id;
		} else {
			// Objects are numbered from 1 after the bed: behind a bed of 12, channel 12 gets id 1
			// and channel 13 gets id 2.
			ids[c] = (int32_t) (c - nbed + 1);
		}
	}
	begin_messages ();
	LV2_Atom_Forge_Frame f;
	message_head (0, _u.Settings, f);
	key (_u.ChannelCount);
	lv2_atom_forge_int (&_forge, (int32_t) count);
	lv2_atom_forge_pop (&_forge, &f);
	message_head (0, _u.ChannelDescription, f);
	key (_u.ChannelTypes);
	lv2_atom_forge_vector (&_forge, sizeof (int32_t), _forge.Int, n_inputs, types.data ());
	key (_u.ChannelBedIds);
	lv2_atom_forge_vector (&_forge, sizeof (int32_t), _forge.Int, n_inputs, ids.data ());
	lv2_atom_forge_pop (&_forge, &f);
	for (uint32_t o = 0; o < _n_objects; ++o) {
		message_head (0, _u.Settings, f);
		key (_u.Channel);
		lv2_atom_forge_int (&_forge, (int32_t) (nbed + o));
		key (_u.BinauralRenderMode);
		lv2_atom_forge_int (&_forge, cap.object (o).binaural_mode);
		lv2_atom_forge_pop (&_forge, &f);
	}
	end_messages ();
	// At most 64 samples, fewer if the cycles are shorter: 64 for cycles of 1024, 32 for cycles of
	// 32. The run is there to deliver the channel messages before the file is started.
	const pframes_t warm = std::min<uint32_t> (_frames, 64);
	/* (silence: nothing of the capture is read while the transport stands) */
	connect (warm);
	for (uint32_t c = 0; c < n_inputs; ++c) {
		lilv_instance_connect_port (_instance, port_input0 + c, _silence.data ());
	}
	lilv_instance_run (_instance, warm);

	/* the file (in its folder), with where and at which rate the programme starts */
	{
		gchar* folder = g_path_get_dirname (path.c_str ());
		g_mkdir_with_parents (folder, 0755);
		g_free (folder);
	}
	// Seconds on the timeline, divided in double before narrowing: a start at sample 172800000 at
	// 48 kHz gives 3600.
	const float content_start = (float) ((double) start / (double) _session.sample_rate ());
	const float fps = (float) _session.timecode_frames_per_second ();
	const LV2_URID float_type = URIMap::instance ().urids ().atom_Float;
	// The entry with key 0 ends the list.
	LV2_Options_Option options[] = {
		{ LV2_OPTIONS_INSTANCE, 0, ns_urid ("ContentStart"), sizeof (float), float_type, &content_start },
		{ LV2_OPTIONS_INSTANCE, 0, ns_urid ("ContentFFOA"), sizeof (float), float_type, &content_start },
		{ LV2_OPTIONS_INSTANCE, 0, ns_urid ("ContentFPS"), sizeof (float), float_type, &fps },
		{ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
	};
	const int rc = _export->start (lilv_instance_get_handle (_instance), path.c_str (), options);
	if (rc != 0) {
		// A reason that the renderer logged during start is already in error () and says more than
		// this general text, which is used only when there is none.
		if (error ().empty ()) {
			note_error ("the surround renderer could not create the file");
		}
		release ();
		return false;
	}
	// Set last, because process does nothing until it is true. _path is recorded only here, so an
	// open that failed at start leaves no new path for close to delete.
	_started = true;
	_path = path;
	return true;
}

void
SurroundMasterExport::process (pframes_t nframes, samplecnt_t n, bool first, bool last)
{
	if (!_instance || !_started) {
		return;
	}
	SurroundCapture& cap = _return->capture ();
	const uint32_t nbed = cap.n_bed ();
	begin_messages ();
	LV2_Atom_Forge_Frame f;
	if (first) {
		// Comes before the metadata in the sequence, with the same time of 0.
		message_head (0, _u.ExportStart, f);
		key (_u.frame);
		lv2_atom_forge_int (&_forge, 0);
		lv2_atom_forge_pop (&_forge, &f);
	}
	/* where the objects are, when they moved (the file holds each change) */
	for (uint32_t o = 0; o < _n_objects; ++o) {
		SurroundCapture::Object const& p = cap.object (o);
		Told& t = _told[o];
		// The first cycle tells every object's place whatever _told holds; later cycles send only
		// objects that differ in at least one of the five values.
		if (!first && t.x == p.x && t.y == p.y && t.z == p.z && t.size == p.size && t.snap == p.snap) {
			continue;
		}
		t = Told { p.x, p.y, p.z, p.size, p.snap };
		message_head (0, _u.MetaData, f);
		key (_u.frame);
		lv2_atom_forge_int (&_forge, 0);
		key (_u.Channel);
		lv2_atom_forge_int (&_forge, (int32_t) (nbed + o));
		key (_u.PosX);
		lv2_atom_forge_float (&_forge, p.x);
		key (_u.PosY);
		lv2_atom_forge_float (&_forge, p.y);
		key (_u.PosZ);
		lv2_atom_forge_float (&_forge, p.z);
		key (_u.Size);
		lv2_atom_forge_float (&_forge, p.size);
		key (_u.Snap);
		lv2_atom_forge_bool (&_forge, p.snap);
		key (_u.ElevationEnable);
		lv2_atom_forge_int (&_forge, 1);
		key (_u.Ramp);
		lv2_atom_forge_int (&_forge, first ? 0 : 1);
		key (_u.Zones);
		lv2_atom_forge_int (&_forge, 0);
		lv2_atom_forge_pop (&_forge, &f);
	}
	if (last) {
		// An event's time must lie inside the cycle, but the end may fall just behind it. With
		// 1024 frames and n = 1024 the event is placed at 1023 while its frame value still says
		// 1024; with n = 300 both are 300.
		const uint32_t at = (uint32_t) std::max<samplecnt_t> (0, std::min<samplecnt_t> (n, (samplecnt_t) nframes - 1));
		message_head (at, _u.ExportStop, f);
		key (_u.frame);
		lv2_atom_forge_int (&_forge, (int32_t) n);
		lv2_atom_forge_pop (&_forge, &f);
	}
	end_messages ();
	if (nframes > _frames) {
		/* more than the buffers hold: the export cannot go on truthfully */
		note_rt_error ("the process cycle is longer than the immersive export was prepared for");
		// Later cycles now return at once, and close takes the export as failed and deletes the
		// file even when asked to keep it.
		_started = false;
		return;
	}
	connect (nframes);
	lilv_instance_run (_instance, nframes);
	// Must follow the run, which reads the object buffers that are cleared here.
	cap.clear_objects (nframes);
}

// The order matters: the capture ends first, then the instance is deactivated and freed under the
// world's lock, and the world is let go last because that lock and the plug-in's library depend on
// it.
void
SurroundMasterExport::release ()
{
	if (_return) {
		_return->stop_capture ();
	}
	if (_instance) {
		lilv_instance_deactivate (_instance);
		std::lock_guard<std::recursive_mutex> lm (_world->lock);
		lilv_instance_free (_instance);
		_instance = nullptr;
	}
	_export = nullptr;
	_return.reset ();
	_world.reset ();
}

bool
SurroundMasterExport::close (bool keep)
{
	if (!_instance) {
		return false;
	}
	// False when process gave up on the export, which fails the close whatever stop returns.
	bool ok = _started;
	if (_export) {
		/* a stop before the renderer saw the end of the export abandons the file */
		const int rc = _export->stop (lilv_instance_get_handle (_instance));
		/* (an export the renderer saw no end of is deleted, with a warning) */
		if (keep && (rc != 0 || !g_file_test (_path.c_str (), G_FILE_TEST_EXISTS))) {
			ok = false;
		}
	}
	release ();
	_started = false;
	if (!keep || !ok) {
		// Runs after release, when the plug-in has been freed and no longer works on the file.
		g_unlink (_path.c_str ());
		if (keep && error ().empty ()) {
			note_error ("the immersive export file could not be completed");
		}
		return false;
	}
	return true;
}
