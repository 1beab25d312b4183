/*
 * Runs one LV2 plug-in inside the host: the constructor finds it in the lilv world, reads its
 * ports and writable properties, builds the features it is offered, makes the instance and starts
 * a worker thread. For a cycle, run_pins fills the input buffers with transport position, GUI
 * messages and MIDI, runs the instance, then hands worker answers, MIDI, GUI messages and property
 * changes on. Ring buffers carry data between the process thread, the worker thread and the GUI
 * side. Deactivating and restoring state hold an Exclusive against the run, and the shared lilv
 * world is searched under its lock. State travels as properties, written to XML in base64, with
 * files kept in the state folder.
 */
#include <cmath>
#include <dlfcn.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "zelt/failed_constructor.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/process/buffer.h"
#include "velmor/session/session.h"
#include "velmor/plugins/lv2_plugin.h"
#include "velmor/plugins/plugin_load_failure.h"
#include "velmor/plugins/plugin_start_mark.h"
#include "velmor/plugins/lv2_world.h"
#include "velmor/plugins/uri_map.h"
#include "velmor/util/velmor.h"

/* The inline-display extension (a small picture of the plug-in's state that
 * hosts draw in their processor lists); its interface is this small. */
#define VELMOR_LV2_INLINEDISPLAY__interface VELMOR_LV2_INLINEDISPLAY "#interface"
#define VELMOR_LV2_INLINEDISPLAY__queue_draw VELMOR_LV2_INLINEDISPLAY "#queue_draw"
#define VELMOR_LV2_STATE__freePath "http://lv2plug.in/ns/ext/state#freePath"

namespace {

// Layout of the picture a plug-in's render function returns by pointer, so the fields and their
// order must match what the plug-in fills in. render_inline_display takes stride as bytes per row
// and expects at least four bytes for each pixel of width.
struct InlineDisplayImageSurface {
	unsigned char* data;
	int width;
	int height;
	int stride;
};

// Function table the plug-in hands out through extension_data for the interface URI above. It is
// reached by a plain cast, so its layout is a contract with the plug-in.
struct InlineDisplayInterface {
	InlineDisplayImageSurface* (*render) (LV2_Handle instance, uint32_t w, uint32_t h);
};

// A character's position is its six-bit value: base64_encode indexes the table and base64_decode
// searches it. Changing the order would make saved state unreadable.
const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Turns three bytes at a time into four characters and pads the last group with '='. The two bytes
// "Hi" (0x48 0x69) skip the loop and give v = 0x486900, hence the indices 18, 6 and 36, which read
// "SGk=".
std::string
base64_encode (std::string const& in)
{
	std::string out;
	// Four characters for each group of three bytes, counting a started one: 4 bytes need (4 + 2)
	// / 3 * 4 = 8.
	out.reserve ((in.size () + 2) / 3 * 4);
	size_t i = 0;
	for (; i + 2 < in.size (); i += 3) {
		// Without the casts to uint8_t a byte of 0x80 or more could be negative as a char, and its
		// sign bits would spill over the other two bytes.
		const uint32_t v = ((uint8_t) in[i] << 16) | ((uint8_t) in[i + 1] << 8) | (uint8_t) in[i + 2];
		out += b64[(v >> 18) & 63];
		out += b64[(v >> 12) & 63];
		out += b64[(v >> 6) & 63];
		out += b64[v & 63];
	}
	// One or two bytes are left over. The first two characters are needed either way, the third
	// carries bits only when there was a second byte, and the fourth is padding.
	if (i < in.size ()) {
		uint32_t v = (uint8_t) in[i] << 16;
		if (i + 1 < in.size ()) v |= (uint8_t) in[i + 1] << 8;
		out += b64[(v >> 18) & 63];
		out += b64[(v >> 12) & 63];
		out += (i + 1 < in.size ()) ? b64[(v >> 6) & 63] : '=';
		out += '=';
	}
	return out;
}

// Gathers six bits per character and puts out a byte as soon as eight are there. For "SGk=", S and
// G make 12 bits, which give 0x48 and leave 4; k makes that 10, which gives 0x69, and the last 2
// bits are dropped. Padding and line breaks are skipped wherever they stand. A character outside
// the alphabet ends the work with false, and out then holds what came before it. Empty input gives
// empty output and true.
bool
base64_decode (std::string const& in, std::string& out)
{
	out.clear ();
	uint32_t v = 0;
	int bits = 0;
	for (char c : in) {
		if (c == '=' || c == '\n' || c == '\r' || c == ' ') continue;
		const char* p = strchr (b64, c);
		// strchr also finds the zero that ends the table, so a zero character in the input needs a
		// test of its own.
		if (!p || !c) return false;
		// Bits already used simply fall off the top of v. At most 12 are waiting at any time, so
		// 32 are plenty for input of any length.
		v = (v << 6) | (uint32_t) (p - b64);
		bits += 6;
		if (bits >= 8) {
			bits -= 8;
			out += (char) ((v >> bits) & 0xff);
		}
	}
	return true;
}

/* a relative path that stays inside its folder: no absolute path, no "..", no empty name */
bool
confined (std::string const& rel)
{
	if (rel.empty () || rel[0] == '/') {
		return false;
	}
	size_t start = 0;
	// The comparison with <= lets a last empty part be looked at too, and end + 1 then goes past
	// the size and ends the loop. "a/../b" is split into a, .. and b and refused, while "a..b"
	// passes, because a part has to equal ".." as a whole.
	while (start <= rel.size ()) {
		size_t end = rel.find ('/', start);
		if (end == std::string::npos) end = rel.size ();
		const std::string part = rel.substr (start, end - start);
		if (part == "..") {
			return false;
		}
		start = end + 1;
	}
	return true;
}

/* Why a plug-in whose description was read made no instance, in words a
 * user reads: its library does not load (the loader's own words: a damaged
 * or foreign file, a library it needs missing), it holds no LV2 plug-in, or
 * the plug-in itself refused. */
std::string
instantiate_failure (LilvPlugin const* p, std::string const& name, double rate)
{
	// This node belongs to the plug-in and is not freed here; the path parsed from it is a new
	// string that goes back through lilv_free.
	LilvNode const* lib = lilv_plugin_get_library_uri (p);
	char* lpath = lib ? lilv_file_uri_parse (lilv_node_as_uri (lib), nullptr) : nullptr;
	const std::string path = lpath ? lpath : std::string ();
	lilv_free (lpath);
	std::string why = "the LV2 plug-in \"" + name + "\" ";
	// Opening the library once more is a probe to tell which step failed. RTLD_NOW makes
	// unresolved symbols show up at this point, and RTLD_LOCAL keeps the library's symbols from
	// serving others.
	void* h = path.empty () ? nullptr : dlopen (path.c_str (), RTLD_NOW | RTLD_LOCAL);
	if (!h) {
		// dlerror tells of the last failed call, so it is asked only when dlopen was really tried.
		// With no path it could return the message of something else.
		const char* e = path.empty () ? nullptr : dlerror ();
		return why + "could not be loaded" + (e ? std::string (": ") + e : std::string ());
	}
	if (!dlsym (h, "lv2_descriptor")) {
		why += "could not be loaded: " + path + " holds no LV2 plug-in";
	} else {
		why += "refused to make an instance at " + std::to_string ((long) rate) + " Hz";
	}
	dlclose (h);
	return why;
}

} /* namespace */

using namespace VELMOR;

/* until the GUI's theme says otherwise */
uint32_t LV2Plugin::_ui_background_color = 0x000000ff;
uint32_t LV2Plugin::_ui_foreground_color = 0xffffffff;
uint32_t LV2Plugin::_ui_contrasting_color = 0x33ff33ff;
// Shared by the whole class like the colours above. ui_features copies the five settings into the
// instance's _ui_look, so a change shows at the next call of it.
bool LV2Plugin::_ui_style_boxy = false;
bool LV2Plugin::_ui_style_flat = true;

// Leaves an active plug-in behind or throws ZELT::failed_constructor, after logging the reason and
// giving it to PluginLoadFailure. The destructor does not run after a throw, so each failing path
// destroys the semaphore itself, and the one after a refused instance also frees the port buffers.
// The order matters: the ports settle the buffer sizes, the largest of these settles the rings,
// and rings and features must exist before the instance is made.
LV2Plugin::LV2Plugin (Session& s, std::shared_ptr<PluginInfo const> info, std::shared_ptr<LV2World> w, std::string const& uri, samplecnt_t rate)
	: Plugin (s, info)
	, _world (w)
	, _uri (uri)
	, _rate (rate)
	, _block_size (s.get_block_size ())
{
	// Starts at zero, so the worker sleeps until something is posted. It is made this early
	// because the log and worker callbacks post to it, and a plug-in may use them while it is
	// being instantiated.
	sem_init (&_worker_sem, 0, 0);
	// Held to the end of the constructor, so the searches in find_property_descriptors and the
	// making of the instance are covered as well.
	std::lock_guard<std::recursive_mutex> lm (_world->lock);
	LilvNode* un = lilv_new_uri (_world->world, uri.c_str ());
	// The plug-in found here belongs to the lilv world. The shared pointer in _world keeps that
	// world alive for as long as this object uses _plugin.
	_plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (_world->world), un);
	lilv_node_free (un);
	if (!_plugin) {
		ZELT::error << "the LV2 plug-in " << uri << " is not installed" << ZELT::endmsg;
		PluginLoadFailure::note ("the LV2 plug-in " + uri + " is not installed");
		sem_destroy (&_worker_sem);
		throw ZELT::failed_constructor ();
	}
	if (!lilv_plugin_verify (_plugin)) {
		ZELT::error << "the LV2 plug-in " << uri << " is described wrongly (its data does not say what a plug-in must say)" << ZELT::endmsg;
		PluginLoadFailure::note ("the LV2 plug-in is described wrongly (its data does not say what a plug-in must say)");
		sem_destroy (&_worker_sem);
		throw ZELT::failed_constructor ();
	}
	if (LilvNode* n = lilv_plugin_get_name (_plugin)) {
		_name = lilv_node_as_string (n);
		lilv_node_free (n);
	}
	if (LilvNode* n = lilv_plugin_get_author_name (_plugin)) {
		_maker = lilv_node_as_string (n);
		lilv_node_free (n);
	}
	if (LilvNodes* n = lilv_plugin_get_value (_plugin, _world->rdfs_comment)) {
		if (lilv_nodes_size (n)) _docs = lilv_node_as_string (lilv_nodes_get_first (n));
		lilv_nodes_free (n);
	}
	/* one that took the program down while it was created is not created again */
	std::string library;
	if (LilvNode const* lib = lilv_plugin_get_library_uri (_plugin)) {
		if (char* f = lilv_file_uri_parse (lilv_node_as_uri (lib), nullptr)) {
			library = f;
			lilv_free (f);
		}
	}
	{
		std::string why;
		// Asked before lilv_plugin_instantiate, because that call loads the library and runs the
		// plug-in's own code.
		if (PluginStartMark::crashed_before (LV2, uri, why)) {
			ZELT::error << why << ZELT::endmsg;
			PluginLoadFailure::note (why);
			sem_destroy (&_worker_sem);
			throw ZELT::failed_constructor ();
		}
	}
	_inplace_broken = lilv_plugin_has_feature (_plugin, _world->lv2_inPlaceBroken);
	// Read before build_features, which offers the fixed block length only to a plug-in that names
	// this feature.
	_fixed_block = lilv_plugin_has_feature (_plugin, _world->bufz_fixedBlockLength);
	_inline_display_in_gui = lilv_plugin_has_feature (_plugin, _world->inline_in_gui);

	/* ports */
	const uint32_t np = lilv_plugin_get_num_ports (_plugin);
	allocate_ports (np);
	_ports.resize (np);
	_atom_bufs.assign (np, nullptr);
	_cv_bufs.assign (np, nullptr);
	std::vector<float> mins (np), maxs (np), defs (np);
	// lilv writes NaN for a value the port does not give; the control branch below tests for it.
	lilv_plugin_get_port_ranges_float (_plugin, mins.data (), maxs.data (), defs.data ());
	for (uint32_t p = 0; p < np; ++p) {
		LilvPort const* port = lilv_plugin_get_port_by_index (_plugin, p);
		Port& P = _ports[p];
		P.input = lilv_port_is_a (_plugin, port, _world->lv2_InputPort);
		P.symbol = lilv_node_as_string (lilv_port_get_symbol (_plugin, port));
		if (LilvNode* n = lilv_port_get_name (_plugin, port)) {
			P.name = lilv_node_as_string (n);
			lilv_node_free (n);
		} else {
			P.name = P.symbol;
		}
		P.not_on_gui = lilv_port_has_property (_plugin, port, _world->pprops_notOnGUI);
		if (LilvNodes* c = lilv_port_get_value (_plugin, port, _world->rdfs_comment)) {
			if (lilv_nodes_size (c)) {
				P.docs = lilv_node_as_string (lilv_nodes_get_first (c));
			}
			lilv_nodes_free (c);
		}
		if (lilv_port_is_a (_plugin, port, _world->lv2_AudioPort)) {
			P.kind = Audio;
			(P.input ? _audio_in : _audio_out).push_back (p);
			P.sidechain = lilv_port_has_property (_plugin, port, _world->lv2_isSideChain);
			/* its port group: the group's label (or symbol), the channel
			 * from the port's designation, else its place among the
			 * group's ports */
			if (LilvNodes* gs = lilv_port_get_value (_plugin, port, _world->pg_group)) {
				if (lilv_nodes_size (gs)) {
					LilvNode const* g = lilv_nodes_get_first (gs);
					LilvNode* label = lilv_world_get (_world->world, g, _world->rdfs_label, nullptr);
					if (!label) {
						label = lilv_world_get (_world->world, g, _world->lv2_symbol, nullptr);
					}
					// A group without label or symbol goes by the text of its own node.
					// describe_io_port compares these names, so ports of one group must end up
					// with the same text.
					P.group = label ? lilv_node_as_string (label) : lilv_node_as_string (g);
					if (label) {
						lilv_node_free (label);
					}
					LilvNodes* des = lilv_port_get_value (_plugin, port, _world->lv2_designation);
					// A port with neither designation keeps its initial group_channel; when that
					// is negative, describe_io_port works the channel out from the order of the
					// pins.
					if (des && lilv_nodes_contains (des, _world->pg_left)) {
						P.group_channel = 0;
					} else if (des && lilv_nodes_contains (des, _world->pg_right)) {
						P.group_channel = 1;
					}
					lilv_nodes_free (des);
				}
				lilv_nodes_free (gs);
			}
		} else if (lilv_port_is_a (_plugin, port, _world->lv2_ControlPort)) {
			P.kind = Control;
			if (P.input) {
				_control_inputs.push_back (p);
				// Falls back from the default to the minimum and then to zero: a port with no
				// default and a minimum of 20 starts at 20, and one with neither starts at 0.
				const float d = std::isnan (defs[p]) ? (std::isnan (mins[p]) ? 0.f : mins[p]) : defs[p];
				// The port is connected to this very cell further down, so the start value is in
				// place before the plug-in can read it.
				_control_data[p] = d;
				set_parameter (p, d);
			} else {
				_control_outputs.push_back (p);
				LilvNodes* des = lilv_port_get_value (_plugin, port, _world->lv2_designation);
				const bool designated = des && lilv_nodes_contains (des, _world->lv2_latency);
				lilv_nodes_free (des);
				// Both ways of marking a latency output count, and the first port found is kept;
				// later ones do not replace it.
				if (_latency_port < 0 && (designated || lilv_port_has_property (_plugin, port, _world->lv2_reportsLatency))) {
					_latency_port = (int) p;
				}
			}
		} else if (lilv_port_is_a (_plugin, port, _world->lv2_CVPort)) {
			P.kind = CV;
		} else if (lilv_port_is_a (_plugin, port, _world->atom_AtomPort)) {
			P.kind = Atom;
			P.midi = lilv_port_supports_event (_plugin, port, _world->midi_MidiEvent);
			P.time = P.input && lilv_port_supports_event (_plugin, port, _world->time_Position);
			// The plug-in's own minimum can only raise this size: a port that asks for 4096 bytes
			// still gets 8192, and one that asks for 32768 gets 32768.
			P.atom_size = 8192;
			if (LilvNodes* sz = lilv_port_get_value (_plugin, port, _world->rsz_minimumSize)) {
				if (lilv_nodes_size (sz) && lilv_node_is_int (lilv_nodes_get_first (sz))) {
					P.atom_size = std::max<uint32_t> (P.atom_size, (uint32_t) lilv_node_as_int (lilv_nodes_get_first (sz)));
				}
				lilv_nodes_free (sz);
			}
			if (P.midi) {
				(P.input ? _midi_in : _midi_out).push_back (p);
			}
			if (P.time && _time_port < 0) {
				_time_port = (int) p;
			}
		} else if (!lilv_port_has_property (_plugin, port, _world->lv2_connectionOptional)) {
			// LV2 lets a port marked connectionOptional stay unconnected, so an unknown one with
			// that mark is accepted. Any other would leave the plug-in with a port that was not
			// connected to anything.
			ZELT::error << "the LV2 plug-in \"" << _name << "\" has a port of a kind this program does not know (" << P.symbol << ")" << ZELT::endmsg;
			PluginLoadFailure::note ("the LV2 plug-in \"" + _name + "\" has a port of a kind this program does not know (" + P.symbol + ")");
			sem_destroy (&_worker_sem);
			throw ZELT::failed_constructor ();
		}
	}
	// Comes after the loop because it chooses the port for patch messages by the kind and
	// direction found there.
	find_property_descriptors ();
	for (uint32_t p = 0; p < np; ++p) {
		if (_ports[p].kind == Atom) {
			// aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up
			// to 64: 8192 stays as it is and 10000 becomes 10048. Only the port's own atom_size is
			// used afterwards.
			_atom_bufs[p] = static_cast<uint8_t*> (aligned_alloc (64, (_ports[p].atom_size + 63) & ~63u));
			memset (_atom_bufs[p], 0, _ports[p].atom_size);
			// The largest atom port decides the sequence size told to the plug-in and its GUI, and
			// the size of the rings and scratch buffers made below.
			_opt_seq_size = std::max<int32_t> (_opt_seq_size, (int32_t) _ports[p].atom_size);
		} else if (_ports[p].kind == CV) {
			// CV ports are not counted among the pins. They are connected to this private buffer,
			// which starts as silence.
			_cv_bufs[p] = static_cast<float*> (calloc (_cv_capacity, sizeof (float)));
		}
	}

	lv2_atom_forge_init (&_forge, URIMap::instance ().urid_map ());
	// Room for four of the largest atoms, but not less than 65535 bytes: ports of 8192 bytes need
	// 32768 and get the floor, while a port of 32768 bytes leads to 131072.
	_from_ui.reset (new ZELT::RingBuffer<uint8_t> (std::max<size_t> (65535, 4 * (size_t) _opt_seq_size)));
	_to_ui.reset (new ZELT::RingBuffer<uint8_t> (std::max<size_t> (65535, 4 * (size_t) _opt_seq_size)));
	_from_ui_scratch.resize ((size_t) _opt_seq_size);
	// The extra two words hold the UIMessageHeader that give_ui_messages puts in front of the
	// atom, so header and atom can leave in one write.
	_to_ui_scratch.resize ((size_t) _opt_seq_size + sizeof (uint32_t) * 2);
	_requests.reset (new ZELT::RingBuffer<uint8_t> (65536));
	_responses.reset (new ZELT::RingBuffer<uint8_t> (65536));
	_log_ring.reset (new ZELT::RingBuffer<char> (8192));
	_property_notes.reset (new ZELT::RingBuffer<uint8_t> (8192));
	// As large as the response ring was asked to be, and sized now so that run_pins does not have
	// to allocate while it reads answers.
	_response_buf.resize (65536);
	// The callbacks offered here write to the rings, and a plug-in may log or schedule work while
	// it is being instantiated, so the rings are made first.
	build_features ();

	/* marked while it is created and switched on: a crash in there is known next time */
	std::unique_ptr<PluginStartMark::Scope> starting (new PluginStartMark::Scope (LV2, uri, _name, library));
	_instance = lilv_plugin_instantiate (_plugin, (double) rate, _features.data ());
	if (!_instance) {
		const std::string why = instantiate_failure (_plugin, _name, rate);
		ZELT::error << why << ZELT::endmsg;
		PluginLoadFailure::note (why);
		for (auto b : _atom_bufs) free (b);
		for (auto b : _cv_bufs) free (b);
		sem_destroy (&_worker_sem);
		throw ZELT::failed_constructor ();
	}
	// Null when the plug-in has no worker; run_pins and the worker thread then leave requests and
	// answers alone. Work scheduled during instantiation waits in its ring until the thread is
	// started below.
	_worker_iface = static_cast<LV2_Worker_Interface const*> (lilv_instance_get_extension_data (_instance, LV2_WORKER__interface));

	// Audio ports are left out because their buffers can differ from cycle to cycle; run_pins
	// connects those. The plug-in keeps the addresses given here, so _control_data and the buffers
	// must not be reallocated while the instance lives.
	for (uint32_t p = 0; p < np; ++p) {
		switch (_ports[p].kind) {
		case Control: lilv_instance_connect_port (_instance, p, &_control_data[p]); break;
		case Atom: lilv_instance_connect_port (_instance, p, _atom_bufs[p]); break;
		case CV: lilv_instance_connect_port (_instance, p, _cv_bufs[p]); break;
		default: break;
		}
	}
	// Set before the thread starts, since worker_thread ends at the first wake-up that finds it
	// false.
	_worker_run = true;
	_worker = std::thread ([this] () { worker_thread (); });

	/* features for in-process GUIs */
	_instance_access.URI = LV2_INSTANCE_ACCESS_URI;
	_instance_access.data = lilv_instance_get_handle (_instance);
	_data_access.data_access = lilv_instance_get_descriptor (_instance)->extension_data;
	_data_access_feature.URI = LV2_DATA_ACCESS_URI;
	_data_access_feature.data = &_data_access;
	// The GUI's list starts as a copy of the instance's pointers. Its end mark is taken off so
	// that entries can be added, the options entry is swapped for the one that also tells the
	// program's look, and the two access features follow with a new end mark.
	_ui_features = _features;
	_ui_features.pop_back (); /* (the terminating null) */
	build_ui_options ();
	for (auto& f : _ui_features) {
		if (f->URI && !strcmp (f->URI, LV2_OPTIONS__options)) {
			f = &_ui_options_feature;
		}
	}
	_ui_features.push_back (&_instance_access);
	_ui_features.push_back (&_data_access_feature);
	_ui_features.push_back (nullptr);

	activate ();
	// Ended only now, so that activate is covered too. If an exception leaves the constructor
	// earlier, the unique_ptr ends the scope while the stack unwinds.
	starting.reset ();
}

// Takes things down in the order of their use. The worker thread calls into the instance, so it is
// joined before the instance is freed, and the port buffers go last because the instance still
// holds their addresses until then.
LV2Plugin::~LV2Plugin ()
{
	deactivate ();
	_worker_run = false;
	// Wakes the thread so that it notices the flag. It empties the log and request rings before it
	// looks, so work queued earlier is still done.
	sem_post (&_worker_sem);
	if (_worker.joinable ()) {
		_worker.join ();
	}
	{
		std::lock_guard<std::recursive_mutex> lm (_world->lock);
		lilv_instance_free (_instance);
		// _ui and _ui_type only point at things freed here, so they are not freed themselves.
		lilv_uis_free (_uis);
		lilv_node_free (_ui_external_type);
	}
	for (auto b : _atom_bufs) free (b);
	for (auto b : _cv_bufs) free (b);
	free (_display.data);
	sem_destroy (&_worker_sem);
}

void
LV2Plugin::build_ui_options ()
{
	/* what the GUI is told of the program's look points at _ui_look, which
	 * ui_features fills from the settings the theme last set */
	URIMap& um = URIMap::instance ();
	URIMap::URIDs const& u = um.urids ();
	// The last entry of _options is its end mark. It is left out here, the GUI's entries are
	// added, and a new mark closes the list; copied along, it would hide everything behind it.
	_ui_options.assign (_options.begin (), _options.end () - 1);
	_ui_options.push_back ({ LV2_OPTIONS_INSTANCE, 0, um.uri_to_id (LV2_UI__scaleFactor), sizeof (float), u.atom_Float, &_ui_look.scale });
	_ui_options.push_back ({ LV2_OPTIONS_INSTANCE, 0, um.uri_to_id (LV2_UI_PREFIX "backgroundColor"), sizeof (uint32_t), u.atom_Int, &_ui_look.background });
	_ui_options.push_back ({ LV2_OPTIONS_INSTANCE, 0, um.uri_to_id (LV2_UI_PREFIX "foregroundColor"), sizeof (uint32_t), u.atom_Int, &_ui_look.foreground });
	_ui_options.push_back ({ LV2_OPTIONS_INSTANCE, 0, um.uri_to_id (LV2_UI_PREFIX "contrastingColor"), sizeof (uint32_t), u.atom_Int, &_ui_look.contrasting });
	_ui_options.push_back ({ LV2_OPTIONS_INSTANCE, 0, um.uri_to_id (PRAXEL_LV2_URI_BASE "/lv2/theme/#styleBoxy"), sizeof (int32_t), u.atom_Bool, &_ui_look.boxy });
	_ui_options.push_back ({ LV2_OPTIONS_INSTANCE, 0, um.uri_to_id (PRAXEL_LV2_URI_BASE "/lv2/theme/#styleFlat"), sizeof (int32_t), u.atom_Bool, &_ui_look.flat });
	_ui_options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
	_ui_options_feature.URI = LV2_OPTIONS__options;
	// Taken after the last push_back, because a growing vector may move its entries.
	_ui_options_feature.data = _ui_options.data ();
}

// The options point at _ui_look instead of holding values, so filling that struct anew is enough
// to bring the whole list up to date. List and values belong to this object, and a GUI must not
// use them after the plug-in is gone.
LV2_Feature const* const*
LV2Plugin::ui_features () const
{
	_ui_look.scale = global_ui_scale_factor ();
	_ui_look.background = _ui_background_color;
	_ui_look.foreground = _ui_foreground_color;
	_ui_look.contrasting = _ui_contrasting_color;
	_ui_look.boxy = _ui_style_boxy ? 1 : 0;
	_ui_look.flat = _ui_style_flat ? 1 : 0;
	return _ui_features.data ();
}

// Fills the option and feature tables handed to the instance. Their entries hold addresses of
// members, so those members and the two vectors must stay where they are while the plug-in uses
// them. save_properties and restore_properties pick features by index, so the fixed entries must
// keep their places and a new one belongs behind them.
void
LV2Plugin::build_features ()
{
	URIMap& um = URIMap::instance ();
	URIMap::URIDs const& u = um.urids ();
	_opt_rate = (float) _rate;
	// The maximum promised to the plug-in is at least 8192: a block size of 1024 gives a nominal
	// length of 1024 and a maximum of 8192. set_block_size keeps the same rule.
	_opt_max_block = (int32_t) std::max<pframes_t> (_block_size, 8192);
	_opt_nominal_block = (int32_t) _block_size;
	_options = {
		{ LV2_OPTIONS_INSTANCE, 0, u.param_sampleRate, sizeof (float), u.atom_Float, &_opt_rate },
		{ LV2_OPTIONS_INSTANCE, 0, u.bufsz_minBlockLength, sizeof (int32_t), u.atom_Int, &_opt_min_block },
		{ LV2_OPTIONS_INSTANCE, 0, u.bufsz_maxBlockLength, sizeof (int32_t), u.atom_Int, &_opt_max_block },
		{ LV2_OPTIONS_INSTANCE, 0, u.bufsz_nominalBlockLength, sizeof (int32_t), u.atom_Int, &_opt_nominal_block },
		{ LV2_OPTIONS_INSTANCE, 0, u.bufsz_sequenceSize, sizeof (int32_t), u.atom_Int, &_opt_seq_size },
		{ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
	};
	_worker_schedule.handle = this;
	_worker_schedule.schedule_work = schedule_work;
	_log.handle = this;
	_log.printf = log_printf;
	_log.vprintf = log_vprintf;
	_map_path.handle = this;
	_map_path.abstract_path = map_abstract_path;
	_map_path.absolute_path = map_absolute_path;
	_make_path.handle = this;
	_make_path.path = make_path;
	_free_path.handle = this;
	_free_path.free_path = free_path;
	_inline_queue.handle = this;
	_inline_queue.queue_draw = queue_draw_cb;

	_feature_store = {
		{ LV2_URID__map, um.urid_map () },
		{ LV2_URID__unmap, um.urid_unmap () },
		{ LV2_OPTIONS__options, _options.data () },
		{ LV2_BUF_SIZE__boundedBlockLength, nullptr },
		{ LV2_WORKER__schedule, &_worker_schedule },
		{ LV2_LOG__log, &_log },
		{ LV2_STATE__mapPath, &_map_path },
		{ LV2_STATE__makePath, &_make_path },
		{ VELMOR_LV2_STATE__freePath, &_free_path },
		{ VELMOR_LV2_INLINEDISPLAY__queue_draw, &_inline_queue },
	};
	// A power of two has a single bit set, so it shares none with the number below it: 512 & 511
	// is 0, but 480 & 479 is 448, and a block of 480 goes without this feature. Zero would pass
	// the bit test and is excluded first.
	if (_block_size > 0 && (_block_size & (_block_size - 1)) == 0) {
		_feature_store.push_back ({ LV2_BUF_SIZE__powerOf2BlockLength, nullptr });
	}
	if (_fixed_block) {
		/* the engine's cycles have one length; the insert does not split them for this one */
		_feature_store.push_back ({ LV2_BUF_SIZE__fixedBlockLength, nullptr });
	}
	_features.clear ();
	// The addresses are collected only when _feature_store is complete, since a push_back could
	// move its elements and leave these pointers dangling.
	for (auto& f : _feature_store) {
		_features.push_back (&f);
	}
	_features.push_back (nullptr);
}

// Makes a second instance with the same control values and saved state. The state folder is passed
// on first, because paths in the state are resolved against it during the restore. When the
// constructor fails the result is an empty pointer, as with LV2PluginInfo::load.
std::shared_ptr<Plugin>
LV2Plugin::clone () const
{
	try {
		std::shared_ptr<LV2Plugin> p (new LV2Plugin (_session, _info, _world, _uri, _rate));
		p->set_state_dir (_state_dir);
		for (uint32_t i : _control_inputs) {
			p->set_parameter (i, get_parameter (i));
		}
		Properties props;
		if (save_properties (props)) {
			p->restore_properties (props);
		}
		return p;
	} catch (ZELT::failed_constructor const&) {
		return std::shared_ptr<Plugin> ();
	}
}

int
LV2Plugin::get_parameter_descriptor (uint32_t p, ParameterDescriptor& d) const
{
	if (!parameter_is_control (p)) {
		return -1;
	}
	// The mutex has to be recursive: load_factory_preset already holds it when its callback
	// set_port_value_cb comes here on the same thread.
	std::lock_guard<std::recursive_mutex> lm (_world->lock);
	LilvPort const* port = lilv_plugin_get_port_by_index (_plugin, p);
	d = ParameterDescriptor (Noktal::Parameter (PluginAutomation, 0, p));
	d.label = _ports[p].name;
	LilvNode *def, *min, *max;
	// Each of the three comes back null when the port does not give it; the others are new nodes
	// that have to be freed here.
	lilv_port_get_range (_plugin, port, &def, &min, &max);
	d.lower = min ? lilv_node_as_float (min) : 0.f;
	d.upper = max ? lilv_node_as_float (max) : 1.f;
	d.normal = def ? lilv_node_as_float (def) : d.lower;
	lilv_node_free (def);
	lilv_node_free (min);
	lilv_node_free (max);
	d.toggled = lilv_port_has_property (_plugin, port, _world->lv2_toggled);
	d.integer_step = lilv_port_has_property (_plugin, port, _world->lv2_integer);
	d.enumeration = lilv_port_has_property (_plugin, port, _world->lv2_enumeration);
	d.sr_dependent = lilv_port_has_property (_plugin, port, _world->lv2_sampleRate);
	// A logarithmic scale cannot start at zero or below, so a port that is marked logarithmic but
	// ranges from 0 to 1 is treated as linear.
	d.logarithmic = lilv_port_has_property (_plugin, port, _world->pprops_logarithmic) && d.lower > 0.f && d.upper > d.lower;
	// Such a port gives its range as a fraction of the sample rate: an upper bound of 0.5 becomes
	// 24000 at a rate of 48000. The default is scaled along with the bounds so that it stays
	// between them.
	if (d.sr_dependent) {
		d.lower *= (float) _rate;
		d.upper *= (float) _rate;
		d.normal *= (float) _rate;
	}
	if (LilvNodes* units = lilv_port_get_value (_plugin, port, _world->units_unit)) {
		if (lilv_nodes_contains (units, _world->units_db)) {
			/* the port's values are decibels themselves, not gain factors */
			d.unit = ParameterDescriptor::DB;
		} else if (lilv_nodes_contains (units, _world->units_hz)) {
			d.unit = ParameterDescriptor::HZ;
		} else if (lilv_nodes_contains (units, _world->units_midiNote)) {
			d.unit = ParameterDescriptor::MIDI_NOTE;
		}
		lilv_nodes_free (units);
	}
	if (LilvScalePoints* sp = lilv_port_get_scale_points (_plugin, port)) {
		LILV_FOREACH (scale_points, i, sp) {
			LilvScalePoint const* point = lilv_scale_points_get (sp, i);
			d.scale_points.push_back (std::make_pair (std::string (lilv_node_as_string (lilv_scale_point_get_label (point))),
			                                          lilv_node_as_float (lilv_scale_point_get_value (point))));
		}
		lilv_scale_points_free (sp);
	}
	d.update_steps ();
	return 0;
}

ChanCount
LV2Plugin::input_streams () const
{
	ChanCount c (DataType::AUDIO, _audio_in.size ());
	c.set_midi (_midi_in.size ());
	return c;
}

ChanCount
LV2Plugin::output_streams () const
{
	ChanCount c (DataType::AUDIO, _audio_out.size ());
	c.set_midi (_midi_out.size ());
	return c;
}

Plugin::IOPortDescription
LV2Plugin::describe_io_port (DataType t, bool input, uint32_t n) const
{
	IOPortDescription d = Plugin::describe_io_port (t, input, n);
	const uint32_t p = pin_port (t, input, n);
	if (t != DataType::AUDIO || p >= _ports.size ()) {
		return d;
	}
	Port const& P = _ports[p];
	d.is_sidechain = P.sidechain;
	if (P.group.empty ()) {
		return d;
	}
	d.group_name = P.group;
	if (P.group_channel >= 0) {
		d.group_channel = (uint32_t) P.group_channel;
	} else {
		/* its place among the pins of its group */
		std::vector<uint32_t> const& pins = input ? _audio_in : _audio_out;
		// Counts the earlier pins with the same group name. With pins in the groups A, B and A,
		// the third pin gets channel 1.
		uint32_t k = 0;
		for (uint32_t q : pins) {
			if (q == p) {
				break;
			}
			k += _ports[q].group == P.group ? 1 : 0;
		}
		d.group_channel = k;
	}
	return d;
}

// Translates a pin, counted by type and direction, into the plug-in's port index. With audio
// inputs on ports 2 and 5, pin 1 is port 5 and pin 2 gives ChanMapping::Invalid. Whatever is not
// audio is looked up among the MIDI ports.
uint32_t
LV2Plugin::pin_port (DataType t, bool input, uint32_t n) const
{
	std::vector<uint32_t> const& v = t == DataType::AUDIO ? (input ? _audio_in : _audio_out) : (input ? _midi_in : _midi_out);
	return n < v.size () ? v[n] : ChanMapping::Invalid;
}

void
LV2Plugin::activate ()
{
	if (!_active) {
		lilv_instance_activate (_instance);
		_active = true;
	}
}

void
LV2Plugin::deactivate ()
{
	if (_active) {
		// LV2 does not allow deactivate to overlap a run, so the process thread is kept out until
		// _active is cleared as well.
		Exclusive x (*this);
		lilv_instance_deactivate (_instance);
		_active = false;
	}
}

void
LV2Plugin::flush_state ()
{
	// An inactive plug-in needs no reset, since the next activate does the same.
	if (!_active) {
		return;
	}
	/* an LV2 plug-in resets its internal state in activate */
	Exclusive x (*this);
	lilv_instance_deactivate (_instance);
	lilv_instance_activate (_instance);
}

void
LV2Plugin::set_block_size (pframes_t n)
{
	/* the options the plug-in was made with point here; they hold at its next
	 * activation */
	_block_size = n;
	_opt_nominal_block = (int32_t) n;
	_opt_max_block = (int32_t) std::max<pframes_t> (n, 8192);
}

// Starts the port's buffer afresh, so it has to run before take_ui_messages and the MIDI loop,
// which append behind what is already there. The caller makes sure that _time_port is a real port.
void
LV2Plugin::write_time_position (uint8_t* buf, PluginCycle const& c)
{
	/* the sequence is empty here: it is written anew with the one object (the forge
	 * was made with its URIDs mapped up front, so nothing here locks) */
	URIMap::URIDs const& u = URIMap::instance ().urids ();
	lv2_atom_forge_set_buffer (&_forge, buf, _ports[_time_port].atom_size);
	LV2_Atom_Forge_Frame seq;
	lv2_atom_forge_sequence_head (&_forge, &seq, 0);
	lv2_atom_forge_frame_time (&_forge, 0);
	LV2_Atom_Forge_Frame obj;
	lv2_atom_forge_object (&_forge, &obj, 0, u.time_Position);
	lv2_atom_forge_key (&_forge, u.time_frame);
	lv2_atom_forge_long (&_forge, c.start);
	lv2_atom_forge_key (&_forge, u.time_speed);
	lv2_atom_forge_float (&_forge, (float) c.speed);
	// Closed in the reverse order of opening. The forge has kept the sizes of the object and the
	// sequence up to date while it wrote, so later events can be appended at the place atom.size
	// tells.
	lv2_atom_forge_pop (&_forge, &obj);
	lv2_atom_forge_pop (&_forge, &seq);
}

// Runs one cycle on the process thread. When the guard cannot be entered it returns false at once
// and the output buffers stay as they were, which the caller has to deal with. The input sequences
// are emptied first and then filled with position, GUI atoms and MIDI, in that order. After the
// run the worker's answers are delivered before the output sequences are read.
bool
LV2Plugin::run_pins (PluginCycle const& c, float* const* audio_in, float* const* audio_out,
                     MidiBuffer* const* midi_in, MidiBuffer* const* midi_out, pframes_t nframes)
{
	if (!_run_guard.try_enter ()) {
		return false;
	}
	URIMap::URIDs const& u = URIMap::instance ().urids ();
	pull_control_inputs ();
	for (size_t i = 0; i < _audio_in.size (); ++i) {
		lilv_instance_connect_port (_instance, _audio_in[i], audio_in[i]);
	}
	for (size_t i = 0; i < _audio_out.size (); ++i) {
		lilv_instance_connect_port (_instance, _audio_out[i], audio_out[i]);
	}
	for (uint32_t p = 0; p < _nports; ++p) {
		if (_ports[p].kind != Atom) continue;
		LV2_Atom_Sequence* seq = reinterpret_cast<LV2_Atom_Sequence*> (_atom_bufs[p]);
		if (_ports[p].input) {
			seq->atom.type = u.atom_Sequence;
			// An empty sequence still has a body of 8 bytes, the unit and the padding. Events are
			// appended behind these, and a unit of 0 means their times are in frames.
			seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
			seq->body.unit = 0;
			seq->body.pad = 0;
		} else {
			/* room for the plug-in to write in */
			seq->atom.type = u.atom_Chunk;
			// The size tells the plug-in how much it may write after the atom header: 8192 - 8 =
			// 8184 bytes for a port of the default size. If it writes no sequence the type stays a
			// chunk, and the readers after the run pass over the port.
			seq->atom.size = _ports[p].atom_size - sizeof (LV2_Atom);
		}
	}
	/* the transport's position, when it jumped or changed speed */
	if (_time_port >= 0 && (c.start != _next_position || c.speed != _last_speed)) {
		write_time_position (_atom_bufs[_time_port], c);
	}
	_last_speed = c.speed;
	// Where the next cycle starts if nothing jumps: from 1000, 256 frames lead to 1256 at speed 1,
	// to 1128 at half speed, and to 1000 again when stopped. A cycle turned away by the guard does
	// not get here, so if the transport moved meanwhile, the next run sees a jump and sends the
	// position again.
	_next_position = c.start + (samplepos_t) llrint (nframes * c.speed);
	// Goes before the MIDI because GUI atoms are stamped with frame 0, and the events of a
	// sequence have to be in order of time.
	take_ui_messages ();
	for (size_t i = 0; i < _midi_in.size (); ++i) {
		if (!midi_in || !midi_in[i]) continue;
		LV2_Atom_Sequence* seq = reinterpret_cast<LV2_Atom_Sequence*> (_atom_bufs[_midi_in[i]]);
		const uint32_t cap = _ports[_midi_in[i]].atom_size;
		for (auto ev : *midi_in[i]) {
			// The event header takes 16 bytes and the data is padded to a multiple of 8, so a
			// three-byte note message needs 16 + 8 = 24.
			const uint32_t need = sizeof (LV2_Atom_Event) + lv2_atom_pad_size (ev.size);
			// When an event no longer fits, the rest of the cycle's events for this port are
			// dropped with it, so no later event is passed on ahead of a missing one.
			if (sizeof (LV2_Atom) + seq->atom.size + need > cap) break;
			LV2_Atom_Event* e = lv2_atom_sequence_end (&seq->body, seq->atom.size);
			e->time.frames = ev.time;
			e->body.type = u.midi_MidiEvent;
			e->body.size = ev.size;
			memcpy (e + 1, ev.buffer, ev.size);
			// The event records its true size, but the sequence grows by the padded one, since the
			// next event has to start at a multiple of eight bytes.
			seq->atom.size += need;
		}
	}
	for (uint32_t p = 0; p < _nports; ++p) {
		if (_ports[p].kind == CV) {
			lilv_instance_connect_port (_instance, p, _cv_bufs[p]);
		}
	}

	lilv_instance_run (_instance, nframes);

	if (_worker_iface) {
		/* what the worker answered since the last run, then the end of the run */
		while (_responses->read_space () >= sizeof (uint32_t)) {
			uint32_t size;
			_responses->read (reinterpret_cast<uint8_t*> (&size), sizeof (size));
			if (size > _response_buf.size () || _responses->read_space () < size) {
				break;
			}
			_responses->read (_response_buf.data (), size);
			if (_worker_iface->work_response) {
				_worker_iface->work_response (lilv_instance_get_handle (_instance), size, _response_buf.data ());
			}
		}
		if (_worker_iface->end_run) {
			_worker_iface->end_run (lilv_instance_get_handle (_instance));
		}
	}
	for (size_t i = 0; i < _midi_out.size (); ++i) {
		if (!midi_out || !midi_out[i]) continue;
		// Emptied before the type is looked at, so that a cycle in which the plug-in wrote no
		// sequence does not repeat the events of the one before.
		midi_out[i]->clear ();
		LV2_Atom_Sequence const* seq = reinterpret_cast<LV2_Atom_Sequence const*> (_atom_bufs[_midi_out[i]]);
		if (seq->atom.type != u.atom_Sequence) continue;
		LV2_ATOM_SEQUENCE_FOREACH (seq, ev)
		{
			// Only times inside this cycle are passed on: with 256 frames, 255 is kept and 256 is
			// dropped.
			if (ev->body.type == u.midi_MidiEvent && ev->time.frames >= 0 && ev->time.frames < (int64_t) nframes) {
				midi_out[i]->push_back ((uint32_t) ev->time.frames, ev->body.size, reinterpret_cast<uint8_t const*> (ev + 1));
			}
		}
	}
	// These read what the plug-in left in its buffers, so they belong before the guard is left;
	// the next run resets the atom buffers.
	give_ui_messages ();
	note_property_sets ();
	push_control_outputs ();
	_run_guard.leave ();
	return true;
}

/* ---- atom messages with a GUI */

namespace {
// Stands in front of each atom in both GUI rings. The size includes the atom's own 8-byte header,
// so a float with its 4-byte body is announced as 12.
struct UIMessageHeader {
	uint32_t port;
	uint32_t size; /* of the whole atom */
};
} // namespace

// Queues one atom for an atom input; take_ui_messages puts it into the port's sequence at the next
// run. It returns false, with nothing written, when the port is not an atom input, when the sizes
// do not agree or when the ring is full. set_property and announce_properties send their messages
// this way too.
bool
LV2Plugin::write_from_ui (uint32_t port, uint32_t size, void const* atom)
{
	if (port >= _nports || _ports[port].kind != Atom || !_ports[port].input || !atom || size < sizeof (LV2_Atom)) {
		return false;
	}
	LV2_Atom const* a = static_cast<LV2_Atom const*> (atom);
	// The caller's size must match the one in the atom's header: a 4-byte body needs 12. An atom
	// larger than the scratch buffer has to be refused here, because take_ui_messages reads
	// through that buffer and stops at a header that announces more.
	if (sizeof (LV2_Atom) + a->size != size || size > _from_ui_scratch.size ()) {
		return false;
	}
	UIMessageHeader const h { port, size };
	if (_from_ui->write_space () < sizeof (h) + size) {
		return false;
	}
	/* the header and the atom in one go: the reader sees all or nothing */
	std::vector<uint8_t> msg (sizeof (h) + size);
	memcpy (msg.data (), &h, sizeof (h));
	memcpy (msg.data () + sizeof (h), atom, size);
	_from_ui->write (msg.data (), msg.size ());
	return true;
}

bool
LV2Plugin::has_message_output () const
{
	for (uint32_t p = 0; p < _nports; ++p) {
		if (_ports[p].kind == Atom && !_ports[p].input) {
			return true;
		}
	}
	return false;
}

void
LV2Plugin::enable_ui_emission (bool yn)
{
	// Pairs with the acquire in give_ui_messages, which passes nothing on while this is false.
	_ui_emission.store (yn, std::memory_order_release);
}

// Empties the ring that give_ui_messages fills and hands the atoms to the sink one by one, with
// the event transfer URID as their format. Without a sink the messages are thrown away but still
// counted in the result. The sink must copy what it wants to keep, since _emit_buf is used again
// for the next message.
uint32_t
LV2Plugin::emit_to_ui (void* controller, UIMessageSink sink)
{
	uint32_t const transfer = URIMap::instance ().urids ().atom_eventTransfer;
	uint32_t n = 0;
	UIMessageHeader h;
	while (_to_ui->read_space () >= sizeof (h)) {
		_to_ui->read (reinterpret_cast<uint8_t*> (&h), sizeof (h));
		_emit_buf.resize (h.size);
		_to_ui->read (_emit_buf.data (), h.size);
		if (sink) {
			sink (controller, h.port, h.size, transfer, _emit_buf.data ());
		}
		++n;
	}
	return n;
}

void
LV2Plugin::take_ui_messages ()
{
	/* process thread: the GUI's atoms go at the start of the input's sequence */
	URIMap::URIDs const& u = URIMap::instance ().urids ();
	UIMessageHeader h;
	while (_from_ui->read_space () >= sizeof (h)) {
		_from_ui->read (reinterpret_cast<uint8_t*> (&h), sizeof (h));
		if (h.size > _from_ui_scratch.size () || _from_ui->read_space () < h.size) {
			break;
		}
		_from_ui->read (_from_ui_scratch.data (), h.size);
		// h.port is a valid atom input, because write_from_ui fills this ring and lets nothing
		// else in.
		LV2_Atom_Sequence* seq = reinterpret_cast<LV2_Atom_Sequence*> (_atom_bufs[h.port]);
		if (seq->atom.type != u.atom_Sequence) {
			continue;
		}
		LV2_Atom const* a = reinterpret_cast<LV2_Atom const*> (_from_ui_scratch.data ());
		uint32_t const need = sizeof (LV2_Atom_Event) + lv2_atom_pad_size (a->size);
		// The message has already left the ring, so one that does not fit is lost and not kept for
		// the next cycle. Smaller ones behind it may still find room.
		if (sizeof (LV2_Atom) + seq->atom.size + need > _ports[h.port].atom_size) {
			continue; /* no room in this run's buffer */
		}
		LV2_Atom_Event* e = lv2_atom_sequence_end (&seq->body, seq->atom.size);
		e->time.frames = 0;
		memcpy (&e->body, a, sizeof (LV2_Atom) + a->size);
		seq->atom.size += need;
	}
}

/* process thread: each event the plug-in put on its atom outputs this
 * cycle, port by port, while `f` answers true */
template <typename F>
void
LV2Plugin::each_output_event (F&& f) const
{
	URIMap::URIDs const& u = URIMap::instance ().urids ();
	for (uint32_t p = 0; p < _nports; ++p) {
		if (_ports[p].kind != Atom || _ports[p].input) {
			continue;
		}
		LV2_Atom_Sequence const* seq = reinterpret_cast<LV2_Atom_Sequence const*> (_atom_bufs[p]);
		if (seq->atom.type != u.atom_Sequence) {
			continue;
		}
		LV2_ATOM_SEQUENCE_FOREACH (seq, ev)
		{
			// A false answer ends the walk over the remaining ports too, not just over this one.
			if (!f (p, ev)) {
				return;
			}
		}
	}
}

void
LV2Plugin::give_ui_messages ()
{
	/* process thread: what the atom outputs said, for a listening GUI */
	if (!_ui_emission.load (std::memory_order_acquire)) {
		return;
	}
	each_output_event ([&] (uint32_t p, LV2_Atom_Event const* ev) {
		UIMessageHeader const h { p, (uint32_t) sizeof (LV2_Atom) + ev->body.size };
		if (_to_ui->write_space () < sizeof (h) + h.size) {
			return false; /* the GUI is behind: the rest is dropped */
		}
		// An atom too large for the scratch buffer is left out by itself, and the events after it
		// are still passed on.
		if (sizeof (h) + h.size > _to_ui_scratch.size ()) {
			return true;
		}
		/* in one write, so the GUI thread never sees half a message */
		memcpy (_to_ui_scratch.data (), &h, sizeof (h));
		memcpy (_to_ui_scratch.data () + sizeof (h), &ev->body, h.size);
		_to_ui->write (_to_ui_scratch.data (), sizeof (h) + h.size);
		return true;
	});
}

/* ---- worker and log */

LV2_Worker_Status
LV2Plugin::schedule_work (LV2_Worker_Schedule_Handle h, uint32_t size, void const* data)
{
	LV2Plugin* self = static_cast<LV2Plugin*> (h);
	// The plug-in calls this from its run, so it does not wait for room: a full ring is answered
	// with an error, and the plug-in has to cope with work that was not taken.
	if (self->_requests->write_space () < size + sizeof (size)) {
		return LV2_WORKER_ERR_NO_SPACE;
	}
	self->_requests->write (reinterpret_cast<uint8_t const*> (&size), sizeof (size));
	self->_requests->write (static_cast<uint8_t const*> (data), size);
	sem_post (&self->_worker_sem);
	return LV2_WORKER_SUCCESS;
}

// Reply callback for the plug-in's work function; the handle is the `this` that worker_thread
// passes along. The answer waits in its ring until run_pins hands it to work_response after a
// later run.
LV2_Worker_Status
LV2Plugin::work_respond (LV2_Worker_Respond_Handle h, uint32_t size, void const* data)
{
	LV2Plugin* self = static_cast<LV2Plugin*> (h);
	if (self->_responses->write_space () < size + sizeof (size)) {
		return LV2_WORKER_ERR_NO_SPACE;
	}
	self->_responses->write (reinterpret_cast<uint8_t const*> (&size), sizeof (size));
	self->_responses->write (static_cast<uint8_t const*> (data), size);
	return LV2_WORKER_SUCCESS;
}

int
LV2Plugin::log_vprintf (LV2_Log_Handle h, LV2_URID type, char const* fmt, va_list args)
{
	/* the process thread may log: the text goes through a ring to the worker thread */
	LV2Plugin* self = static_cast<LV2Plugin*> (h);
	char buf[512];
	int n = vsnprintf (buf, sizeof (buf) - 1, fmt, args);
	if (n < 0) {
		return n;
	}
	// vsnprintf returns the length the whole text would have had, not what it stored. With 511
	// bytes offered it stores at most 510 characters, and n is cut to the same 510 so that nothing
	// beyond them is sent.
	n = std::min<int> (n, (int) sizeof (buf) - 2);
	URIMap::URIDs const& u = URIMap::instance ().urids ();
	// One letter in front carries the level through the ring; worker_thread takes it off again.
	// Types other than the three named here count as notes.
	const char level = type == u.log_Error ? 'E' : type == u.log_Warning ? 'W' : type == u.log_Trace ? 'T' : 'N';
	// Letter, text and closing zero take n + 2 bytes. If these do not fit, the line is dropped as
	// a whole, so the reader does not find a line without its end.
	if (self->_log_ring->write_space () >= (size_t) n + 2) {
		self->_log_ring->write (&level, 1);
		self->_log_ring->write (buf, n);
		const char end = '\0';
		self->_log_ring->write (&end, 1);
		sem_post (&self->_worker_sem);
	}
	return n;
}

int
LV2Plugin::log_printf (LV2_Log_Handle h, LV2_URID type, char const* fmt, ...)
{
	va_list args;
	va_start (args, fmt);
	const int r = log_vprintf (h, type, fmt, args);
	va_end (args);
	return r;
}

// Sleeps on the semaphore that the log callback, schedule_work and the destructor post to. A
// wake-up empties both rings, so a later post may find nothing left, which does no harm. The run
// flag is looked at last, which lets queued work finish before the thread ends.
void
LV2Plugin::worker_thread ()
{
	std::vector<uint8_t> data (65536);
	// Kept from one wake-up to the next, because a line is complete only when its zero has
	// arrived.
	std::string line;
	while (true) {
		sem_wait (&_worker_sem);
		/* log lines */
		char ch;
		while (_log_ring->read (&ch, 1) == 1) {
			if (ch != '\0') {
				line += ch;
				continue;
			}
			if (!line.empty ()) {
				const char level = line[0];
				std::string text = line.substr (1);
				while (!text.empty () && text.back () == '\n') text.pop_back ();
				// Notes and anything unmarked go out as information, while trace lines, marked T,
				// are dropped.
				if (level == 'E') {
					ZELT::error << _name << ": " << text << ZELT::endmsg;
				} else if (level == 'W') {
					ZELT::warning << _name << ": " << text << ZELT::endmsg;
				} else if (level != 'T') {
					ZELT::info << _name << ": " << text << ZELT::endmsg;
				}
			}
			line.clear ();
		}
		while (_worker_iface && _requests->read_space () >= sizeof (uint32_t)) {
			uint32_t size;
			_requests->read (reinterpret_cast<uint8_t*> (&size), sizeof (size));
			if (size > data.size ()) {
				data.resize (size);
			}
			_requests->read (data.data (), size);
			// May run at the same time as the plug-in's run, which LV2's worker extension allows;
			// answers go through work_respond and not straight into the instance.
			_worker_iface->work (lilv_instance_get_handle (_instance), work_respond, this, size, data.data ());
		}
		if (!_worker_run) {
			break;
		}
	}
}

/* ---- paths: everything the plug-in keeps lives in the insert's state folder */

namespace {
/* whether two files hold the same bytes */
bool
same_contents (std::string const& a, std::string const& b)
{
	// Files of different length are told apart without reading them.
	if (ZELT::file_size (a) != ZELT::file_size (b)) {
		return false;
	}
	std::ifstream fa (a, std::ios::binary), fb (b, std::ios::binary);
	char ba[65536], bb[65536];
	while (fa && fb) {
		fa.read (ba, sizeof (ba));
		fb.read (bb, sizeof (bb));
		// gcount limits the comparison to the bytes really read, which matters for the last,
		// shorter block. That short read also puts the streams in a failed state and so ends the
		// loop.
		if (fa.gcount () != fb.gcount () || memcmp (ba, bb, (size_t) fa.gcount ()) != 0) {
			return false;
		}
	}
	// Both must have stopped at their end. A file that cannot be opened skips the loop without
	// reaching it and counts as different, not as an empty match.
	return fa.eof () && fb.eof ();
}
} // namespace

// Turns a path of the plug-in into the one kept in its state, relative to the state folder: with
// the folder /s/state, the file /s/state/a.wav becomes a.wav. A file from elsewhere is copied into
// the folder and goes by the name of its copy. As long as no state folder is set, the path stays
// as it is.
std::string
LV2Plugin::abstract_path (std::string const& absolute) const
{
	if (_state_dir.empty ()) {
		return absolute;
	}
	const std::string dir = ZELT::canonical_path (_state_dir);
	const std::string abs = ZELT::canonical_path (absolute);
	// The length test keeps out the folder itself: it has nothing behind a slash, and substr would
	// be asked to start past the end and throw.
	if (ZELT::path_is_within (dir, abs) && abs.size () > dir.size ()) {
		return abs.substr (dir.size () + 1);
	}
	/* a file from elsewhere is copied in, so that the session holds everything; one of
	 * the same name from another place gets a name of its own rather than taking the
	 * place of the first */
	auto known = _copied_in.find (abs);
	std::string base;
	if (known != _copied_in.end ()) {
		// A file seen before keeps its name, so saving again refreshes the same copy instead of
		// adding another.
		base = known->second;
	} else {
		std::string name = abs.substr (abs.find_last_of ('/') + 1);
		if (name.empty ()) {
			name = "file";
		}
		const size_t dot = name.find_last_of ('.');
		// A dot at the very start does not begin an extension. The second "kick.wav" becomes
		// "kick-2.wav", but the second ".conf" becomes ".conf-2".
		const std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr (0, dot);
		const std::string ext = (dot == std::string::npos || dot == 0) ? std::string () : name.substr (dot);
		auto taken = [this] (std::string const& n) {
			for (auto const& c : _copied_in) {
				if (c.second == n) return true;
			}
			return false;
		};
		base = name;
		// A name is free unless another source already has it or a file with other contents lies
		// there. A file with the same bytes may be used again, so a plug-in made anew, whose
		// _copied_in is empty, does not pile up numbered copies of what it finds.
		for (int k = 2; taken (base) || (ZELT::is_regular_file (ZELT::build_path (_state_dir, base)) && !same_contents (abs, ZELT::build_path (_state_dir, base))); ++k) {
			base = stem + "-" + std::to_string (k) + ext;
		}
		_copied_in[abs] = base;
	}
	ZELT::make_directories (_state_dir);
	const std::string dest = ZELT::build_path (_state_dir, base);
	// The name is returned whether or not the copy worked. A source that is no regular file is not
	// copied and gives no warning.
	if (ZELT::is_regular_file (abs) && !ZELT::copy_file (abs, dest)) {
		ZELT::warning << _name << ": cannot copy " << abs << " into the session" << ZELT::endmsg;
	}
	return base;
}

std::string
LV2Plugin::absolute_path (std::string const& abstract) const
{
	/* saved state names files only inside the folder: anything else is refused
	 * (and named by its last part inside the folder instead) */
	std::string rel = abstract;
	if (!confined (rel)) {
		ZELT::warning << _name << ": a saved path leads outside the session (" << abstract << "); it is not followed" << ZELT::endmsg;
		// "/samples/a.wav" becomes a.wav inside the folder. When there is no slash, npos + 1 is 0
		// and the whole text stays, so "" and ".." still have to be replaced by a fixed name.
		rel = rel.substr (rel.find_last_of ('/') + 1);
		if (rel.empty () || rel == "..") {
			rel = "invalid-path";
		}
	}
	return ZELT::build_path (_state_dir, rel);
}

// The plug-in becomes the owner of the returned string and has to free it, which is why it is a
// strdup of the result and not a pointer into it.
char*
LV2Plugin::map_abstract_path (LV2_State_Map_Path_Handle h, char const* absolute)
{
	return strdup (static_cast<LV2Plugin*> (h)->abstract_path (absolute ? absolute : "").c_str ());
}

char*
LV2Plugin::map_absolute_path (LV2_State_Map_Path_Handle h, char const* abstract)
{
	return strdup (static_cast<LV2Plugin*> (h)->absolute_path (abstract ? abstract : "").c_str ());
}

// Creates the folders above the path but not the file itself, which is left to the plug-in:
// "sub/a.wav" creates sub in the state folder. The path goes through absolute_path first, so one
// that leads elsewhere is brought back inside.
char*
LV2Plugin::make_path (LV2_State_Make_Path_Handle h, char const* path)
{
	LV2Plugin* self = static_cast<LV2Plugin*> (h);
	const std::string abs = self->absolute_path (path ? path : "");
	ZELT::make_directories (abs.substr (0, abs.find_last_of ('/')));
	return strdup (abs.c_str ());
}

// Releases the strings made by strdup in the path callbacks with the same C library that allocated
// them, which matters when a plug-in is linked to another one.
void
LV2Plugin::free_path (LV2_State_Free_Path_Handle, char* path)
{
	free (path);
}

// Only raises a flag, so a plug-in can call it from its run without any drawing taking place
// there.
void
LV2Plugin::queue_draw_cb (void* handle)
{
	static_cast<LV2Plugin*> (handle)->_queue_draw.store (true);
}

/* ---- state */

LV2_State_Status
LV2Plugin::store_cb (LV2_State_Handle h, uint32_t key, void const* value, size_t size, uint32_t type, uint32_t flags)
{
	LV2Plugin* self = static_cast<LV2Plugin*> (h);
	// Values are kept under the key's URI, since the numeric id is given out by the running
	// program's map and may be another one next time.
	char const* k = URIMap::instance ().id_to_uri (key);
	// _saving is set only while save_properties calls the plug-in, so a call at any other time is
	// refused.
	if (!self->_saving || !k || !value) {
		return LV2_STATE_ERR_UNKNOWN;
	}
	if (!(flags & LV2_STATE_IS_POD)) {
		/* a value that is no plain data cannot be kept in a file */
		return LV2_STATE_ERR_BAD_FLAGS;
	}
	(*self->_saving)[k] = Property { type, flags, std::string (static_cast<char const*> (value), size) };
	return LV2_STATE_SUCCESS;
}

// Counterpart of store_cb during a restore. The pointer leads straight into the caller's
// Properties, so the plug-in may use it only until its restore function returns. For an unknown
// key the result is null and size, type and flags are not written.
void const*
LV2Plugin::retrieve_cb (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
	LV2Plugin* self = static_cast<LV2Plugin*> (h);
	char const* k = URIMap::instance ().id_to_uri (key);
	if (!self->_restoring || !k) {
		return nullptr;
	}
	auto i = self->_restoring->find (k);
	if (i == self->_restoring->end ()) {
		return nullptr;
	}
	*size = i->second.value.size ();
	*type = i->second.type;
	*flags = i->second.flags;
	return i->second.value.data ();
}

// Lets the plug-in store its state through store_cb into props. False means only that it has no
// way to save; when its save reports an error, a warning is given and the result is still true,
// with whatever was stored until then.
bool
LV2Plugin::save_properties (Properties& props) const
{
	LV2_State_Interface const* iface = static_cast<LV2_State_Interface const*> (lilv_instance_get_extension_data (_instance, LV2_STATE__interface));
	if (!iface || !iface->save) {
		return false;
	}
	// The C callbacks take a plain pointer, and store_cb has to reach _saving through it, so the
	// const is cast away for this call.
	LV2Plugin* self = const_cast<LV2Plugin*> (this);
	if (!_state_dir.empty ()) {
		ZELT::make_directories (_state_dir);
	}
	// The indices follow the order in build_features: URID map and unmap, then mapping, making and
	// freeing of paths. The null ends the list.
	LV2_Feature const* features[] = { &_feature_store[0], &_feature_store[1], &_feature_store[6], &_feature_store[7], &_feature_store[8], nullptr };
	self->_saving = &props;
	// LV2 lets save overlap the run, so no Exclusive is taken here, unlike in restore_properties.
	const LV2_State_Status st = iface->save (lilv_instance_get_handle (_instance), store_cb, self, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
	self->_saving = nullptr;
	if (st != LV2_STATE_SUCCESS) {
		ZELT::warning << _name << ": its state could not be saved whole" << ZELT::endmsg;
	}
	return true;
}

// Gives the plug-in its saved values back through retrieve_cb and then brings the host's own view
// of the writable properties in line. A plug-in without a restore function is left as it is, and
// the host's values do not change either.
void
LV2Plugin::restore_properties (Properties const& props)
{
	LV2_State_Interface const* iface = static_cast<LV2_State_Interface const*> (lilv_instance_get_extension_data (_instance, LV2_STATE__interface));
	if (!iface || !iface->restore) {
		return;
	}
	// The same entries as for saving, with number 4, the worker's schedule, added, so that the
	// plug-in can leave slow loading to the worker.
	LV2_Feature const* features[] = { &_feature_store[0], &_feature_store[1], &_feature_store[4], &_feature_store[6], &_feature_store[7], &_feature_store[8], nullptr };
	/* the process thread stays out of the instance meanwhile */
	Exclusive x (*this);
	_restoring = &props;
	const LV2_State_Status st = iface->restore (lilv_instance_get_handle (_instance), retrieve_cb, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
	_restoring = nullptr;
	if (st != LV2_STATE_SUCCESS) {
		ZELT::warning << _name << ": its saved state could not be restored whole" << ZELT::endmsg;
	}
	// Runs even when the restore reported an error. The Exclusive is still held here, so what
	// listens to PropertyChanged should be quick and must not wait for a run.
	properties_restored (props);
}

/* ---- writable properties */

void
LV2Plugin::find_property_descriptors ()
{
	/* the world's lock is held by the constructor */
	LilvNode* writable = lilv_new_uri (_world->world, LV2_PATCH__writable);
	LilvNode* range = lilv_new_uri (_world->world, "http://www.w3.org/2000/01/rdf-schema#range");
	LilvNode* path = lilv_new_uri (_world->world, LV2_ATOM__Path);
	LilvNode* string = lilv_new_uri (_world->world, LV2_ATOM__String);
	LilvNode* control = lilv_new_uri (_world->world, LV2_CORE__control);
	{
		URIMap& um = URIMap::instance ();
		// Looked up once and kept for note_property_sets, which runs in the process thread and
		// compares these ids for each event.
		_patch_Set = um.uri_to_id (LV2_PATCH__Set);
		_patch_property = um.uri_to_id (LV2_PATCH__property);
		_patch_value = um.uri_to_id (LV2_PATCH__value);
	}
	LilvNode* minimum = lilv_new_uri (_world->world, LV2_CORE__minimum);
	LilvNode* maximum = lilv_new_uri (_world->world, LV2_CORE__maximum);
	LilvNode* deflt = lilv_new_uri (_world->world, LV2_CORE__default);
	LilvNode* port_property = lilv_new_uri (_world->world, LV2_CORE__portProperty);
	struct { char const* uri; Variant::Type type; } const numbers[] = {
		{ LV2_ATOM__Float, Variant::FLOAT }, { LV2_ATOM__Double, Variant::DOUBLE }, { LV2_ATOM__Int, Variant::INT },
		{ LV2_ATOM__Long, Variant::LONG }, { LV2_ATOM__Bool, Variant::BOOL }
	};
	/* a number the property's description gives, else `otherwise` */
	auto number = [this] (LilvNode const* prop, LilvNode const* what, float otherwise) {
		LilvNode* n = lilv_world_get (_world->world, prop, what, nullptr);
		float const v = n && (lilv_node_is_float (n) || lilv_node_is_int (n)) ? lilv_node_as_float (n) : otherwise;
		lilv_node_free (n);
		return v;
	};
	if (LilvNodes* props = lilv_plugin_get_value (_plugin, writable)) {
		LILV_FOREACH (nodes, i, props)
		{
			LilvNode const* prop = lilv_nodes_get (props, i);
			LilvNode* r = lilv_world_get (_world->world, prop, range, nullptr);
			Variant::Type t = Variant::NOTHING;
			if (r && lilv_node_equals (r, path)) {
				t = Variant::PATH;
			} else if (r && lilv_node_equals (r, string)) {
				t = Variant::STRING;
			} else if (r && lilv_node_is_uri (r)) {
				for (auto const& n : numbers) {
					if (!strcmp (lilv_node_as_uri (r), n.uri)) {
						t = n.type;
					}
				}
			}
			if (r) {
				lilv_node_free (r);
			}
			if (t == Variant::NOTHING) {
				/* a type the host cannot set */
				continue;
			}
			PropertyDescriptor d;
			d.uri = lilv_node_as_uri (prop);
			d.key = URIMap::instance ().uri_to_id (d.uri.c_str ());
			d.datatype = t;
			LilvNode* l = lilv_world_get (_world->world, prop, _world->rdfs_label, nullptr);
			d.label = l ? lilv_node_as_string (l) : d.uri;
			if (l) {
				lilv_node_free (l);
			}
			if (d.numeric ()) {
				ParameterDescriptor& pd = d.desc;
				pd = ParameterDescriptor (Noktal::Parameter (PluginPropertyAutomation, 0, d.key));
				pd.label = d.label;
				pd.toggled = t == Variant::BOOL || lilv_world_ask (_world->world, prop, port_property, _world->lv2_toggled);
				pd.integer_step = t == Variant::INT || t == Variant::LONG || lilv_world_ask (_world->world, prop, port_property, _world->lv2_integer);
				pd.lower = pd.toggled ? 0.f : number (prop, minimum, 0.f);
				pd.upper = pd.toggled ? 1.f : number (prop, maximum, 1.f);
				// A description with its bounds the wrong way round is turned, since the clamp of
				// the default below relies on lower <= upper.
				if (pd.upper < pd.lower) {
					std::swap (pd.lower, pd.upper);
				}
				// The default is brought into the range: with bounds 0 and 10, a default of 12
				// becomes 10. Without a default the lower bound is used.
				pd.normal = std::min (pd.upper, std::max (pd.lower, number (prop, deflt, pd.lower)));
				pd.logarithmic = lilv_world_ask (_world->world, prop, port_property, _world->pprops_logarithmic) && pd.lower > 0.f && pd.upper > pd.lower;
				if (LilvNode* u = lilv_world_get (_world->world, prop, _world->units_unit, nullptr)) {
					if (lilv_node_equals (u, _world->units_db)) {
						pd.unit = ParameterDescriptor::DB;
					} else if (lilv_node_equals (u, _world->units_hz)) {
						pd.unit = ParameterDescriptor::HZ;
					} else if (lilv_node_equals (u, _world->units_midiNote)) {
						pd.unit = ParameterDescriptor::MIDI_NOTE;
					}
					lilv_node_free (u);
				}
				pd.update_steps ();
				// Until a set, a note from the plug-in or a restore brings another value, the host
				// shows the described default. Text and path properties get no entry here.
				_property_values[d.key] = Variant (t, (double) pd.normal);
				_has_numeric_properties = true;
			}
			_property_descriptors.push_back (d);
		}
		lilv_nodes_free (props);
	}
	for (LilvNode* n : { minimum, maximum, deflt, port_property }) {
		lilv_node_free (n);
	}
	/* patch messages go to the atom input designated as the control port,
	 * else to the first atom input */
	for (uint32_t p = 0; p < _ports.size (); ++p) {
		if (_ports[p].kind != Atom || !_ports[p].input) {
			continue;
		}
		LilvPort const* port = lilv_plugin_get_port_by_index (_plugin, p);
		LilvNodes* des = lilv_port_get_value (_plugin, port, _world->lv2_designation);
		bool const designated = des && lilv_nodes_contains (des, control);
		lilv_nodes_free (des);
		if (designated || _patch_port < 0) {
			_patch_port = (int) p;
		}
		if (designated) {
			break;
		}
	}
	for (LilvNode* n : { writable, range, path, string, control }) {
		lilv_node_free (n);
	}
}

// Gives null for a key that was not described. The pointer stays good because the list does not
// change after construction.
LV2Plugin::PropertyDescriptor const*
LV2Plugin::property_descriptor (uint32_t key) const
{
	for (PropertyDescriptor const& d : _property_descriptors) {
		if (d.key == key) {
			return &d;
		}
	}
	return nullptr;
}

// Sends the value to the plug-in as a patch:Set through the same ring as the GUI's atoms, so it
// arrives at the start of the next run. The host's own value changes, and listeners are told, only
// once the message is queued. It fails for an unknown key, for a value of another type than
// described, when the plug-in has no atom input and when the ring is full.
bool
LV2Plugin::set_property (uint32_t key, Variant const& value)
{
	PropertyDescriptor const* d = property_descriptor (key);
	if (!d || value.type () != d->datatype || _patch_port < 0) {
		return false;
	}
	URIMap& um = URIMap::instance ();
	uint32_t const patch_Set = um.uri_to_id (LV2_PATCH__Set);
	uint32_t const patch_property = um.uri_to_id (LV2_PATCH__property);
	uint32_t const patch_value = um.uri_to_id (LV2_PATCH__value);
	std::string const& text = value.get_string ();
	/* the object: two keys, a URID and the value (a text with its terminating zero) */
	std::vector<uint8_t> buf (256 + text.size ());
	// A forge of its own, because _forge belongs to the process thread, which may be writing the
	// position with it right now.
	LV2_Atom_Forge forge;
	lv2_atom_forge_init (&forge, um.urid_map ());
	lv2_atom_forge_set_buffer (&forge, buf.data (), buf.size ());
	LV2_Atom_Forge_Frame frame;
	// With a plain buffer as its target the forge returns the address of the atom it wrote, or
	// null when there was no room, so the result can be used as a pointer into buf.
	LV2_Atom* msg = (LV2_Atom*) lv2_atom_forge_object (&forge, &frame, 0, patch_Set);
	lv2_atom_forge_key (&forge, patch_property);
	lv2_atom_forge_urid (&forge, key);
	lv2_atom_forge_key (&forge, patch_value);
	switch (d->datatype) {
	case Variant::PATH: lv2_atom_forge_path (&forge, text.c_str (), (uint32_t) text.size ()); break;
	case Variant::STRING: lv2_atom_forge_string (&forge, text.c_str (), (uint32_t) text.size ()); break;
	case Variant::FLOAT: lv2_atom_forge_float (&forge, value.get_float ()); break;
	case Variant::DOUBLE: lv2_atom_forge_double (&forge, value.to_double ()); break;
	case Variant::INT: lv2_atom_forge_int (&forge, value.get_int ()); break;
	case Variant::LONG: lv2_atom_forge_long (&forge, value.get_long ()); break;
	case Variant::BOOL: lv2_atom_forge_bool (&forge, value.get_bool ()); break;
	default: return false;
	}
	lv2_atom_forge_pop (&forge, &frame);
	if (!msg || forge.offset == 0 || forge.offset > buf.size ()) {
		return false;
	}
	if (!write_from_ui ((uint32_t) _patch_port, lv2_atom_total_size (msg), msg)) {
		return false;
	}
	_property_values[key] = value;
	PropertyChanged (key, value);
	return true;
}

// Sends a patch:Get that names no property, by which the patch extension asks for all of them.
// What the plug-in answers comes back as events on its atom outputs, where note_property_sets
// picks up the numeric ones. The object has no keys and takes 16 bytes, so the small buffer is
// enough.
bool
LV2Plugin::announce_properties ()
{
	if (_patch_port < 0) {
		return false;
	}
	URIMap& um = URIMap::instance ();
	uint8_t buf[64];
	LV2_Atom_Forge forge;
	lv2_atom_forge_init (&forge, um.urid_map ());
	lv2_atom_forge_set_buffer (&forge, buf, sizeof (buf));
	LV2_Atom_Forge_Frame frame;
	LV2_Atom* msg = (LV2_Atom*) lv2_atom_forge_object (&forge, &frame, 0, um.uri_to_id (LV2_PATCH__Get));
	lv2_atom_forge_pop (&forge, &frame);
	if (!msg || forge.offset == 0) {
		return false;
	}
	return write_from_ui ((uint32_t) _patch_port, lv2_atom_total_size (msg), msg);
}

namespace {
// Record of fixed size for the way from the process thread to take_property_notes. Each numeric
// type travels as a double, which is exact for 32-bit integers but may round a 64-bit one above
// 2^53.
struct PropertyNote {
	uint32_t key;
	double value;
};
} // namespace

void
LV2Plugin::note_property_sets ()
{
	/* process thread: the plug-in's own patch:Set of a numeric property, for
	 * take_property_notes (the descriptors do not change after construction) */
	if (!_has_numeric_properties) {
		return;
	}
	URIMap::URIDs const& u = URIMap::instance ().urids ();
	each_output_event ([&] (uint32_t p, LV2_Atom_Event const* ev) {
		if (ev->body.type != u.atom_Object && ev->body.type != u.atom_Blank) {
			return true;
		}
		LV2_Atom_Object const* obj = reinterpret_cast<LV2_Atom_Object const*> (&ev->body);
		if (obj->body.otype != _patch_Set) {
			return true;
		}
		LV2_Atom const* prop = nullptr;
		LV2_Atom const* value = nullptr;
		// Stores a pointer only for keys the object contains, which is why both start as null and
		// are tested afterwards. The closing 0 ends the list of keys.
		lv2_atom_object_get (obj, _patch_property, &prop, _patch_value, &value, 0);
		if (!prop || prop->type != u.atom_URID || !value) {
			return true;
		}
		PropertyNote n { reinterpret_cast<LV2_Atom_URID const*> (prop)->body, 0.0 };
		bool known = false;
		// Only properties described as numeric go into the ring; a text value would not fit a
		// note.
		for (PropertyDescriptor const& d : _property_descriptors) {
			known = known || (d.key == n.key && d.numeric ());
		}
		if (!known) {
			return true;
		}
		void const* body = LV2_ATOM_BODY_CONST (value);
		// The size is checked together with the type, so a body shorter than its type claims is
		// not read past its end. The value may have another numeric type than the description; it
		// is converted later.
		if (value->type == u.atom_Float && value->size >= sizeof (float)) {
			n.value = *static_cast<float const*> (body);
		} else if (value->type == u.atom_Double && value->size >= sizeof (double)) {
			n.value = *static_cast<double const*> (body);
		} else if ((value->type == u.atom_Int || value->type == u.atom_Bool) && value->size >= sizeof (int32_t)) {
			n.value = *static_cast<int32_t const*> (body);
		} else if (value->type == u.atom_Long && value->size >= sizeof (int64_t)) {
			n.value = (double) *static_cast<int64_t const*> (body);
		} else {
			return true;
		}
		if (_property_notes->write_space () < sizeof (n)) {
			return false; /* nobody takes them: the latest are dropped */
		}
		_property_notes->write (reinterpret_cast<uint8_t const*> (&n), sizeof (n));
		return true;
	});
}

// Takes over the changes that note_property_sets queued in the process thread, so that the value
// map is written and listeners are told outside of it. It has to be called regularly, since notes
// are dropped when the ring is full. Several notes for one key are all announced, the last one's
// value stays, and the result counts them.
uint32_t
LV2Plugin::take_property_notes ()
{
	uint32_t count = 0;
	PropertyNote n;
	while (_property_notes && _property_notes->read_space () >= sizeof (n)) {
		_property_notes->read (reinterpret_cast<uint8_t*> (&n), sizeof (n));
		PropertyDescriptor const* d = property_descriptor (n.key);
		if (!d) {
			continue;
		}
		// Turns the double back into the property's described type.
		Variant const value (d->datatype, n.value);
		_property_values[n.key] = value;
		PropertyChanged (n.key, value);
		++count;
	}
	return count;
}

Variant
LV2Plugin::get_property (uint32_t key) const
{
	auto i = _property_values.find (key);
	// An unknown key gives an empty Variant. A text or path property does so too until it is set
	// or restored, as it has no start value.
	return i == _property_values.end () ? Variant () : i->second;
}

void
LV2Plugin::properties_restored (Properties const& props)
{
	/* the writable properties among what the plug-in saved: the values the
	 * host shows for them */
	URIMap& um = URIMap::instance ();
	for (PropertyDescriptor const& d : _property_descriptors) {
		auto i = props.find (d.uri);
		if (i == props.end ()) {
			continue;
		}
		// A copy, since the closing zero is taken off below and props must stay as it was saved.
		std::string v = i->second.value;
		if (d.numeric ()) {
			URIMap::URIDs const& u = um.urids ();
			uint32_t const t = i->second.type;
			double x;
			// The saved type decides how the bytes are read, and the described type what they
			// become: a saved Int of 3 for a Float property turns into 3.0. A value shorter than
			// its type needs is passed over.
			if (t == u.atom_Float && v.size () >= sizeof (float)) {
				float f;
				// Copied with memcpy because the bytes of a string need not be aligned for a
				// float.
				memcpy (&f, v.data (), sizeof (f));
				x = f;
			} else if (t == u.atom_Double && v.size () >= sizeof (double)) {
				memcpy (&x, v.data (), sizeof (x));
			} else if ((t == u.atom_Int || t == u.atom_Bool) && v.size () >= sizeof (int32_t)) {
				int32_t k;
				memcpy (&k, v.data (), sizeof (k));
				x = k;
			} else if (t == u.atom_Long && v.size () >= sizeof (int64_t)) {
				int64_t k;
				memcpy (&k, v.data (), sizeof (k));
				x = (double) k;
			} else {
				continue;
			}
			Variant const value (d.datatype, x);
			_property_values[d.key] = value;
			PropertyChanged (d.key, value);
			continue;
		}
		/* saved strings and paths end with their zero */
		if (!v.empty () && v.back () == '\0') {
			v.pop_back ();
		}
		if (i->second.type == um.urids ().atom_Path && d.datatype == Variant::PATH) {
			// The saved path is relative to the state folder, and the host shows the full one.
			// absolute_path also brings a path that leads outside back into the folder.
			v = absolute_path (v);
		} else if (i->second.type != um.urids ().atom_String || d.datatype != Variant::STRING) {
			continue;
		}
		Variant const value (d.datatype, v);
		_property_values[d.key] = value;
		PropertyChanged (d.key, value);
	}
}

// Writes keys and types as URIs, because the numeric ids hold only for the running program, and
// the values as base64, because raw bytes cannot stand in XML. The node is new and passes to the
// caller, who puts it into a tree.
XMLNode*
LV2Plugin::properties_node (Properties const& props) const
{
	XMLNode* n = new XMLNode ("State");
	for (auto const& p : props) {
		XMLNode* c = n->add_child ("Property");
		c->set_property ("key", p.first);
		char const* t = URIMap::instance ().id_to_uri (p.second.type);
		c->set_property ("type", std::string (t ? t : ""));
		c->set_property ("flags", p.second.flags);
		c->add_content (base64_encode (p.second.value));
	}
	return n;
}

// Reads what properties_node wrote and adds it to props. An entry without key or type is skipped,
// a damaged one is skipped with a warning so that the others can still be used, missing flags
// count as 0, and of two entries with one key the later wins.
bool
LV2Plugin::properties_from_node (XMLNode const& n, Properties& props)
{
	for (auto const* c : n.children ("Property")) {
		std::string key, type, value;
		uint32_t flags = 0;
		if (!c->get_property ("key", key) || !c->get_property ("type", type)) {
			continue;
		}
		c->get_property ("flags", flags);
		if (!base64_decode (c->content (), value)) {
			ZELT::warning << "a saved LV2 state value (" << key << ") is damaged; it is left out" << ZELT::endmsg;
			continue;
		}
		props[key] = Property { URIMap::instance ().uri_to_id (type.c_str ()), flags, value };
	}
	return true;
}

void
LV2Plugin::add_state (XMLNode& node) const
{
	Properties props;
	if (save_properties (props)) {
		node.add_child_nocopy (*properties_node (props));
	}
}

int
LV2Plugin::set_state_extra (XMLNode const& node, int)
{
	if (XMLNode const* st = node.child ("State")) {
		Properties props;
		properties_from_node (*st, props);
		restore_properties (props);
	}
	return 0;
}

// Gives the same XML that add_state puts into a session, as text for a preset. The text is empty
// when the plug-in has nothing to save. restore_preset_state reads it back and does nothing when
// the text cannot be parsed.
std::string
LV2Plugin::preset_state () const
{
	Properties props;
	if (!save_properties (props) || props.empty ()) {
		return std::string ();
	}
	XMLTree t;
	t.set_root (properties_node (props));
	return t.write_buffer ();
}

void
LV2Plugin::restore_preset_state (std::string const& text)
{
	XMLTree t;
	if (!t.read_buffer (text) || !t.root ()) {
		return;
	}
	Properties props;
	properties_from_node (*t.root (), props);
	restore_properties (props);
}

/* ---- factory presets (through lilv) */

void
LV2Plugin::find_factory_presets (std::vector<PresetRecord>& out)
{
	std::lock_guard<std::recursive_mutex> lm (_world->lock);
	LilvNodes* presets = lilv_plugin_get_related (_plugin, _world->pset_Preset);
	LILV_FOREACH (nodes, i, presets)
	{
		LilvNode const* preset = lilv_nodes_get (presets, i);
		// The plug-in's data may only name the preset, with its label and comment in a file of the
		// preset's own, so that file is loaded before they are asked for.
		lilv_world_load_resource (_world->world, preset);
		LilvNodes* labels = lilv_world_find_nodes (_world->world, preset, _world->rdfs_label, nullptr);
		if (labels && lilv_nodes_size (labels)) {
			/* its description, when it has one */
			std::string description;
			if (LilvNodes* comments = lilv_world_find_nodes (_world->world, preset, _world->rdfs_comment, nullptr)) {
				if (lilv_nodes_size (comments)) {
					description = lilv_node_as_string (lilv_nodes_get_first (comments));
				}
				lilv_nodes_free (comments);
			}
			out.push_back (PresetRecord (lilv_node_as_uri (preset), lilv_node_as_string (lilv_nodes_get_first (labels)), false, description));
		} else {
			ZELT::warning << _name << ": the preset " << lilv_node_as_uri (preset) << " has no name; it is left out" << ZELT::endmsg;
		}
		lilv_nodes_free (labels);
	}
	lilv_nodes_free (presets);
}

// lilv calls this for the port values of a preset and names the ports by symbol. The value becomes
// a float whatever numeric type it was stored in; an unknown type, a wrong size or a symbol that
// is no control input is passed over without a word.
void
LV2Plugin::set_port_value_cb (char const* symbol, void* user, void const* value, uint32_t size, uint32_t type)
{
	LV2Plugin* self = static_cast<LV2Plugin*> (user);
	URIMap::URIDs const& u = URIMap::instance ().urids ();
	float v;
	if (type == u.atom_Float && size == sizeof (float)) {
		v = *static_cast<float const*> (value);
	} else if (type == u.atom_Double && size == sizeof (double)) {
		v = (float) *static_cast<double const*> (value);
	} else if (type == u.atom_Int && size == sizeof (int32_t)) {
		v = (float) *static_cast<int32_t const*> (value);
	} else if (type == u.atom_Long && size == sizeof (int64_t)) {
		v = (float) *static_cast<int64_t const*> (value);
	} else if (type == u.atom_Bool && size == sizeof (int32_t)) {
		v = *static_cast<int32_t const*> (value) ? 1.f : 0.f;
	} else {
		return;
	}
	for (uint32_t p : self->_control_inputs) {
		if (self->_ports[p].symbol == symbol) {
			ParameterDescriptor d;
			self->get_parameter_descriptor (p, d);
			// Goes through set_parameter and not into the port's cell, so that the host's own
			// value of the parameter follows the preset.
			self->set_parameter (p, (float) d.clamp (v));
			return;
		}
	}
}

bool
LV2Plugin::load_factory_preset (PresetRecord const& r)
{
	std::lock_guard<std::recursive_mutex> lm (_world->lock);
	LilvNode* pn = lilv_new_uri (_world->world, r.uri.c_str ());
	LilvState* state = lilv_state_new_from_world (_world->world, URIMap::instance ().urid_map (), pn);
	lilv_node_free (pn);
	if (!state) {
		ZELT::error << _name << ": the preset \"" << r.label << "\" cannot be read" << ZELT::endmsg;
		return false;
	}
	{
		// A restore must not overlap a run, so the process thread is kept out, but only for this
		// one call and not while the preset is read or freed.
		Exclusive x (*this);
		lilv_state_restore (state, _instance, set_port_value_cb, this, 0, _features.data ());
	}
	lilv_state_free (state);
	return true;
}

/* ---- inline display and GUI access */

bool
LV2Plugin::has_inline_display () const
{
	return extension_data (VELMOR_LV2_INLINEDISPLAY__interface) != nullptr;
}

// Copies the plug-in's picture into _display, since the surface it returns is its own and may
// change at its next drawing. The result belongs to this object and holds until the next call.
// Null means that the plug-in draws no such picture or that this one was turned down.
Plugin::DisplayImageSurface*
LV2Plugin::render_inline_display (uint32_t w, uint32_t max_h)
{
	InlineDisplayInterface const* iface = static_cast<InlineDisplayInterface const*> (extension_data (VELMOR_LV2_INLINEDISPLAY__interface));
	if (!iface || !iface->render) {
		return nullptr;
	}
	InlineDisplayImageSurface* s = iface->render (lilv_instance_get_handle (_instance), w, max_h);
	/* a picture that does not fit what was asked, or whose rows are shorter than
	 * its width, is not used */
	if (!s || !s->data || s->width <= 0 || s->height <= 0 || (uint32_t) s->width > w || (uint32_t) s->height > max_h || s->stride < s->width * 4) {
		return nullptr;
	}
	// The cast comes before the multiplication, so the product is worked out in size_t and not in
	// int.
	const size_t bytes = (size_t) s->stride * s->height;
	free (_display.data);
	_display.data = static_cast<unsigned char*> (malloc (bytes));
	memcpy (_display.data, s->data, bytes);
	_display.width = s->width;
	_display.height = s->height;
	_display.stride = s->stride;
	return &_display;
}

void*
LV2Plugin::instance_handle () const
{
	return lilv_instance_get_handle (_instance);
}

void const*
LV2Plugin::extension_data (char const* uri) const
{
	return lilv_instance_get_extension_data (_instance, uri);
}

/* ---- the plug-in's own GUI */

#define LV2_UI_PREFIX "http://lv2plug.in/ns/extensions/ui#"
#define LV2_EXTERNAL_UI_PREFIX "http://kxstudio.sf.net/ns/lv2ext/external-ui#"

namespace {

/* without a host's own rating: a GUI of the container's own kind only */
unsigned
same_kind_only (char const* container_type, char const* ui_type)
{
	return strcmp (container_type, ui_type) == 0 ? 1 : 0;
}

} /* namespace */

LV2Plugin::UISupportedFunction LV2Plugin::_ui_supported = &same_kind_only;

// Null puts the strict rating back, so lilv always has a function to call. A new function matters
// only for plug-ins whose GUI has not been chosen yet, because choose_ui decides once for each.
void
LV2Plugin::set_ui_supported_function (UISupportedFunction f)
{
	_ui_supported = f ? f : &same_kind_only;
}

// Chooses the GUI at the first question and keeps the answer, also when there is none. The first
// GUI that the rating function accepts for a GtkUI container wins. Only when none can be embedded
// are the external kinds tried, in the order of the list. The accessors below call this first, so
// none of them depends on another having been called.
void
LV2Plugin::choose_ui () const
{
	if (_ui_chosen) {
		return;
	}
	_ui_chosen = true;
	std::lock_guard<std::recursive_mutex> lm (_world->lock);
	_uis = lilv_plugin_get_uis (_plugin);
	if (!_uis) {
		return;
	}
	LilvNode* container = lilv_new_uri (_world->world, LV2_UI_PREFIX "GtkUI");
	LILV_FOREACH (uis, i, _uis) {
		LilvUI const* ui = lilv_uis_get (_uis, i);
		LilvNode const* type = nullptr;
		if (lilv_ui_is_supported (ui, _ui_supported, container, &type) && type) {
			_ui = ui;
			_ui_type = type;
			break;
		}
	}
	lilv_node_free (container);
	if (_ui) {
		return;
	}
	char const* const external_kinds[] = { LV2_UI_PREFIX "external", LV2_EXTERNAL_UI_PREFIX "Widget" };
	for (char const* kind : external_kinds) {
		LilvNode* k = lilv_new_uri (_world->world, kind);
		LILV_FOREACH (uis, i, _uis) {
			LilvUI const* ui = lilv_uis_get (_uis, i);
			if (lilv_ui_is_a (ui, k)) {
				_ui = ui;
				break;
			}
		}
		if (_ui) {
			// This node is kept, not freed: _ui_external_type also marks the GUI as external,
			// _ui_type is the same node, and the destructor frees it once.
			_ui_external_type = k;
			_ui_type = k;
			return;
		}
		lilv_node_free (k);
	}
}

LilvUI const*
LV2Plugin::c_ui () const
{
	choose_ui ();
	return _ui;
}

LilvNode const*
LV2Plugin::c_ui_type () const
{
	choose_ui ();
	return _ui_type;
}

bool
LV2Plugin::is_external_ui () const
{
	choose_ui ();
	return _ui && _ui_external_type;
}

// Tells the two external kinds apart: a GUI of the ui#external kind is external but gives false
// here.
bool
LV2Plugin::is_external_kx () const
{
	choose_ui ();
	return _ui && _ui_external_type && strcmp (lilv_node_as_uri (_ui_external_type), LV2_EXTERNAL_UI_PREFIX "Widget") == 0;
}

// A GUI counts as resizable unless its description names fixedSize or noUserResize, whether as an
// optional or a required feature. Without a GUI the answer is false.
bool
LV2Plugin::ui_is_resizable () const
{
	choose_ui ();
	if (!_ui) {
		return false;
	}
	std::lock_guard<std::recursive_mutex> lm (_world->lock);
	LilvNode const* s = lilv_ui_get_uri (_ui);
	LilvNode* optional = lilv_new_uri (_world->world, LV2_CORE__optionalFeature);
	LilvNode* required = lilv_new_uri (_world->world, LV2_CORE__requiredFeature);
	LilvNode* fixed_size = lilv_new_uri (_world->world, LV2_UI_PREFIX "fixedSize");
	LilvNode* no_user_resize = lilv_new_uri (_world->world, LV2_UI_PREFIX "noUserResize");
	bool fixed = false;
	// Asks four questions, each of the two ways with each of the two features; a single hit makes
	// the size fixed.
	for (LilvNode* how : { optional, required }) {
		for (LilvNode* what : { fixed_size, no_user_resize }) {
			LilvNodes* found = lilv_world_find_nodes (_world->world, s, how, what);
			fixed = fixed || (found && lilv_nodes_size (found) > 0);
			lilv_nodes_free (found);
		}
	}
	lilv_node_free (optional);
	lilv_node_free (required);
	lilv_node_free (fixed_size);
	lilv_node_free (no_user_resize);
	return !fixed;
}

// Gives the plug-in a copy of this description, so it does not depend on how long this object
// lives. The empty pointer is the only sign of failure for the caller; the constructor has already
// logged the reason and passed it to PluginLoadFailure.
std::shared_ptr<Plugin>
LV2PluginInfo::load (Session& s) const
{
	try {
		std::shared_ptr<PluginInfo const> self (new LV2PluginInfo (*this));
		return std::shared_ptr<Plugin> (new LV2Plugin (s, self, LV2World::current (), unique_id, s.sample_rate ()));
	} catch (ZELT::failed_constructor const&) {
		return std::shared_ptr<Plugin> ();
	}
}
