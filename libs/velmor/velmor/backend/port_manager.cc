/*
 * Keeps the program's own ports in a name-to-port map that is copied, changed and published whole,
 * so readers take a snapshot without a lock while writers take turns under _port_mutex. Each
 * publication also swaps in a flat list of raw pointers for the process thread, picked up in
 * cycle_start and let go in cycle_end. The cycle serial, odd while a cycle runs, decides when a
 * replaced list or input table may be freed. Connections go through one of our ports when an end
 * is ours, else straight to the backend. Physical inputs get scopes, monitors and meters that each
 * cycle fills and displays share.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <regex>

#include "zelt/strutils.h"

#include "velmor/util/utils.h"
#include "velmor/backend/monitor_port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/backend/port_manager.h"
#include "velmor/process/buffer.h"

using namespace VELMOR;

PortManager::PortManager ()
	: _cycle_ports (nullptr)
	, _cycle (nullptr)
	, _cycle_serial (0)
	, _cycle_end_waiters (0)
	, _cycle_nframes (0)
	, _cycle_backend (nullptr)
	, _rt_input_tables (nullptr)
	, _reset_meters (false)
	, _monitor_port (new MonitorPort (*this))
{
	// Shared between the threads of this process only, and starting at 0, so a waiter blocks until
	// a cycle's end posts.
	sem_init (&_cycle_ended, 0, 0);
	// Publishes an empty map, so ports_snapshot () has a map to return from the start. It needs
	// _cycle_ports already set to null, since the exchange inside treats the old value as a list
	// to retire.
	set_ports (std::make_shared<Ports> ());
}

PortManager::~PortManager ()
{
	/* no cycles any more */
	RetiredVersions<std::function<void ()>>::Due retired;
	{
		// Held only while the list is emptied; the releases run after it, because one of them may
		// take this lock again through retire ().
		std::lock_guard<std::mutex> rl (_retire_lock);
		_retired.take_all (retired);
	}
	for (auto const& r : retired) {
		(*r) ();
	}
	RetiredVersions<CyclePorts>::Due lists;
	std::lock_guard<std::mutex> lm (_port_mutex);
	_retired_cycle_ports.take_all (lists);
	delete _cycle_ports.exchange (nullptr);
	delete _rt_input_tables.exchange (nullptr);
	sem_destroy (&_cycle_ended);
}

// The pointer returned keeps that map and its ports alive for as long as the caller holds it, even
// if a newer map is published while the caller is still walking this one.
std::shared_ptr<PortManager::Ports const>
PortManager::ports_snapshot () const
{
	return std::atomic_load (&_ports);
}

// Callers hold _port_mutex, which also guards _retired_cycle_ports; the constructor needs no lock,
// as no other thread knows the object yet. The map handed in must not be changed afterwards, since
// readers walk it without a lock.
void
PortManager::set_ports (std::shared_ptr<Ports const> p)
{
	std::atomic_store (&_ports, p);
	CyclePorts* cp = new CyclePorts;
	// The vectors below hold raw pointers; this reference to the map is what keeps those ports
	// alive until the list itself is freed, even after they have been unregistered.
	cp->map = p;
	for (auto const& i : *p) {
		cp->all.push_back (i.second.get ());
		if (i.second->type () == DataType::MIDI) {
			cp->midi.push_back (i.second.get ());
		}
	}
	/* a cycle that started before the exchange may still walk the old list (a cycle
	 * takes the list only after it has counted itself in) */
	RetiredVersions<CyclePorts>::Due due;
	_retired_cycle_ports.replace (_cycle_ports, cp, *this);
	_retired_cycle_ports.take_due (*this, due);
}

// One flag per thread, false in a new one, so in_cycle () answers for the calling thread and not
// for the engine as a whole.
__thread bool PortManager::_running_a_cycle = false;

void
PortManager::retire (std::function<void ()> release)
{
	// An empty function is dropped here, because calling it later in release_retired () would
	// throw std::bad_function_call.
	if (!release) {
		return;
	}
	std::unique_ptr<std::function<void ()> const> r (new std::function<void ()> (std::move (release)));
	std::lock_guard<std::mutex> lm (_retire_lock);
	/* released later, by release_retired (): the caller may hold locks that what is
	 * released needs */
	_retired.retire (std::move (r), *this);
}

void
PortManager::release_retired ()
{
	RetiredVersions<std::function<void ()>>::Due due;
	{
		std::lock_guard<std::mutex> lm (_retire_lock);
		if (_retired.empty ()) {
			return;
		}
		_retired.take_due (*this, due);
	}
	/* outside the lock: a release may retire more */
	for (auto const& f : due) {
		(*f) ();
	}
}

// The name comes from the backend, so it may differ once another backend is chosen; the full names
// built from it follow.
std::string
PortManager::my_name () const
{
	auto be = port_engine ();
	return be ? be->my_name () : std::string ("Praxel");
}

// The check for a taken name and the publication of the new map happen under one hold of
// _port_mutex, so two threads cannot both register the same name. A failure throws before anything
// is published, leaving the port list as it was.
std::shared_ptr<Port>
PortManager::register_port (DataType type, std::string const& portname, bool input, bool async, PortFlags extra)
{
	// A colon separates client from port in a full name; make_port_name_non_relative () would take
	// a name containing one for a full name already.
	if (portname.empty () || portname.find (':') != std::string::npos) {
		throw PortRegistrationFailure ("Illegal port name \"" + portname + "\"");
	}
	std::lock_guard<std::mutex> lm (_port_mutex);
	auto ports = ports_snapshot ();
	if (ports->find (my_name () + ":" + portname) != ports->end ()) {
		throw PortRegistrationFailure ("A port called \"" + portname + "\" already exists");
	}
	const PortFlags f = (PortFlags) ((input ? IsInput : IsOutput) | extra);
	std::shared_ptr<Port> p;
	if (type == DataType::AUDIO) {
		p.reset (new AudioPort (*this, portname, f));
	} else if (type == DataType::MIDI) {
		// `async` matters for MIDI outputs alone; for audio ports and MIDI inputs it is ignored.
		if (async && !input) {
			p.reset (new AsyncMIDIPort (*this, portname, f));
		} else {
			p.reset (new MidiPort (*this, portname, f));
		}
	} else {
		throw PortRegistrationFailure ("Unknown port type");
	}
	// Works on a copy because the published map may be in use by readers; copying it copies
	// pointers, not ports.
	auto n = std::make_shared<Ports> (*ports);
	(*n)[p->full_name ()] = p;
	set_ports (n);
	PortRegisteredOrUnregistered ();
	return p;
}

std::shared_ptr<Port>
PortManager::register_input_port (DataType type, std::string const& portname, bool async, PortFlags extra)
{
	return register_port (type, portname, true, async, extra);
}

std::shared_ptr<Port>
PortManager::register_output_port (DataType type, std::string const& portname, bool async, PortFlags extra)
{
	return register_port (type, portname, false, async, extra);
}

int
PortManager::unregister_port (std::shared_ptr<Port> port)
{
	if (!port) {
		return -1;
	}
	{
		std::lock_guard<std::mutex> lm (_port_mutex);
		auto ports = ports_snapshot ();
		auto n = std::make_shared<Ports> (*ports);
		auto i = n->find (port->full_name ());
		// The name alone is not enough: another port may hold it by now, and that one must stay
		// registered.
		if (i == n->end () || i->second != port) {
			return -1;
		}
		n->erase (i);
		set_ports (n);
	}
	// By now the port is out of the published map, so lookups by name no longer find it while it
	// is being disconnected. The caller's pointer keeps the object alive through the calls that
	// follow.
	port->disconnect_all ();
	port->drop ();
	PortRegisteredOrUnregistered ();
	return 0;
}

// Moves the port to its new key in a fresh map, so lookups by the new name succeed; an old name
// that is not in the map is ignored.
void
PortManager::port_renamed (std::string const& old, std::string const& new_name)
{
	std::lock_guard<std::mutex> lm (_port_mutex);
	auto n = std::make_shared<Ports> (*ports_snapshot ());
	auto i = n->find (old);
	if (i != n->end ()) {
		// Copied before the erase, which destroys the map's own pointer and invalidates the
		// iterator.
		auto p = i->second;
		n->erase (i);
		(*n)[new_name] = p;
		set_ports (n);
	}
}

int
PortManager::connect (std::string const& source, std::string const& destination)
{
	const std::string s = make_port_name_non_relative (source);
	const std::string d = make_port_name_non_relative (destination);
	auto src = get_port_by_name (s);
	auto dst = get_port_by_name (d);
	if (src) {
		const int r = src->connect (d);
		// src has the connection from its own connect (); when both ends are ours, the other end
		// is told too, and only on success, so that neither side remembers a connection that was
		// not made.
		if (r == 0 && dst) {
			std::lock_guard<std::mutex> lm (dst->_connections_lock);
			dst->_connections.insert (s);
		}
		return r;
	}
	if (dst) {
		return dst->connect (s);
	}
	/* neither is ours: ask the backend directly */
	auto be = port_engine ();
	if (!be) {
		return -1;
	}
	return be->connect (s, d);
}

// Tries the source port first, then the destination, then the backend, the same order as connect
// (). One end of ours is enough to undo the connection.
int
PortManager::disconnect (std::string const& source, std::string const& destination)
{
	const std::string s = make_port_name_non_relative (source);
	const std::string d = make_port_name_non_relative (destination);
	auto src = get_port_by_name (s);
	auto dst = get_port_by_name (d);
	if (src) {
		return src->disconnect (d);
	}
	if (dst) {
		return dst->disconnect (s);
	}
	auto be = port_engine ();
	if (!be) {
		return -1;
	}
	return be->disconnect (s, d);
}

int
PortManager::disconnect (std::shared_ptr<Port> p)
{
	return p ? p->disconnect_all () : -1;
}

int
PortManager::reestablish_ports ()
{
	auto ports = ports_snapshot ();
	int failed = 0;
	// One port's failure does not stop the others from being registered again; it only turns the
	// result into -1.
	for (auto const& i : *ports) {
		if (i.second->reestablish ()) {
			++failed;
		}
	}
	return failed ? -1 : 0;
}

int
PortManager::reconnect_ports ()
{
	auto ports = ports_snapshot ();
	for (auto const& i : *ports) {
		i.second->reconnect ();
	}
	return 0;
}

bool
PortManager::connected (std::string const& name)
{
	auto be = port_engine ();
	if (!be) return false;
	PortHandle h = be->get_port_by_name (make_port_name_non_relative (name));
	return h && be->connected (h);
}

bool
PortManager::physically_connected (std::string const& name)
{
	auto be = port_engine ();
	if (!be) return false;
	PortHandle h = be->get_port_by_name (make_port_name_non_relative (name));
	return h && be->physically_connected (h);
}

// A port of ours answers for itself; for other names the backend is asked. Without a backend or
// such a port the result is 0 and `c` is left untouched.
int
PortManager::get_connections (std::string const& name, std::vector<std::string>& c)
{
	auto p = get_port_by_name (name);
	if (p) {
		return p->get_connections (c);
	}
	auto be = port_engine ();
	if (!be) return 0;
	PortHandle h = be->get_port_by_name (make_port_name_non_relative (name));
	return h ? be->get_connections (h, c) : 0;
}

// Relative names are completed first, because the map is keyed by full names.
std::shared_ptr<Port>
PortManager::get_port_by_name (std::string const& name)
{
	auto ports = ports_snapshot ();
	auto i = ports->find (make_port_name_non_relative (name));
	return i == ports->end () ? std::shared_ptr<Port> () : i->second;
}

// With a client name of "app", "app:out 1" becomes "out 1", while "system:capture_1" comes back
// unchanged. A name shorter than the prefix cannot match, so substr () stays within range.
std::string
PortManager::make_port_name_relative (std::string const& name) const
{
	const std::string prefix = my_name () + ":";
	if (name.compare (0, prefix.size (), prefix) == 0) {
		return name.substr (prefix.size ());
	}
	return name;
}

std::string
PortManager::make_port_name_non_relative (std::string const& name) const
{
	if (name.find (':') != std::string::npos) {
		return name;
	}
	return my_name () + ":" + name;
}

// No backend, no such port and no such property all give an empty string, which
// get_hardware_port_name_by_name () relies on to fall back to the plain name.
std::string
PortManager::get_pretty_name_by_name (std::string const& name) const
{
	auto be = port_engine ();
	if (!be) return std::string ();
	PortHandle h = be->get_port_by_name (make_port_name_non_relative (name));
	if (!h) return std::string ();
	std::string v, t;
	if (be->get_port_property (h, "http://jackaudio.org/metadata/pretty-name", v, t) == 0) {
		return v;
	}
	return std::string ();
}

std::string
PortManager::get_hardware_port_name_by_name (std::string const& name) const
{
	const std::string pn = get_pretty_name_by_name (name);
	return pn.empty () ? name : pn;
}

bool
PortManager::set_port_pretty_name (std::string const& port, std::string const& pretty)
{
	auto be = port_engine ();
	if (!be) return false;
	/* a pretty name is only ever shown: no control characters (line breaks, escapes) */
	for (unsigned char c : pretty) {
		// The loop variable must be unsigned: where plain char is signed, the bytes of UTF-8
		// letters (0x80 and up) would be negative, fall below 0x20 and have the name refused.
		if (c < 0x20 || c == 0x7f) {
			return false;
		}
	}
	PortHandle h = be->get_port_by_name (make_port_name_non_relative (port));
	if (!h) return false;
	const bool ok = be->set_port_property (h, "http://jackaudio.org/metadata/pretty-name", pretty, "") == 0;
	// Announced only once the backend has accepted the name, and with the full port name,
	// whichever form the caller used.
	if (ok) {
		PortPrettyNameChanged (make_port_name_non_relative (port));
	}
	return ok;
}

bool
PortManager::port_is_mine (std::string const& name) const
{
	if (name.find (':') == std::string::npos) {
		return true;
	}
	const std::string prefix = my_name () + ":";
	return name.compare (0, prefix.size (), prefix) == 0;
}

// Any port whose name begins with the text counts, not just an equal one: with "app:send 2"
// registered, "send" is not unique.
bool
PortManager::port_name_prefix_is_unique (std::string const& prefix) const
{
	auto ports = ports_snapshot ();
	const std::string full = make_port_name_non_relative (prefix);
	for (auto const& i : *ports) {
		if (i.first.compare (0, full.size (), full) == 0) {
			return false;
		}
	}
	return true;
}

// The name reaches the backend as given, without the client prefix being added to a relative one.
bool
PortManager::port_is_physical (std::string const& name) const
{
	auto be = port_engine ();
	if (!be) return false;
	PortHandle h = be->get_port_by_name (name);
	return h && be->port_is_physical (h);
}

// Looks only at flags stored by set_midi_port_flags (); a port without an entry is not
// control-only.
bool
PortManager::port_is_control_only (std::string const& name)
{
	auto i = _midi_port_info.find (name);
	if (i == _midi_port_info.end ()) {
		return false;
	}
	return (i->second.properties & MidiPortControl) && !(i->second.properties & MidiPortMusic);
}

// Appends to the list without clearing it, and returns how many ports this call added.
int
PortManager::get_ports (DataType type, PortList& pl)
{
	auto ports = ports_snapshot ();
	int n = 0;
	for (auto const& i : *ports) {
		if (type == DataType::NIL || i.second->type () == type) {
			pl.push_back (i.second);
			++n;
		}
	}
	return n;
}

int
PortManager::get_ports (std::string const& regex, DataType type, PortFlags flags, std::vector<std::string>& out)
{
	auto be = port_engine ();
	if (!be) return 0;
	return be->get_ports (regex, type, flags, out);
}

namespace {
// A port passes when it has at least one of the `include` flags and none of the `exclude` flags; a
// zero mask does not filter. For example, including music and excluding control drops a port that
// carries both flags.
void
filter_midi (PortManager& pm, std::vector<std::string>& v, MidiPortFlags include, MidiPortFlags exclude)
{
	if (!include && !exclude) return;
	std::vector<std::string> keep;
	for (auto const& n : v) {
		const MidiPortFlags f = pm.midi_port_information (n).properties;
		if (include && !(f & include)) continue;
		if (exclude && (f & exclude)) continue;
		keep.push_back (n);
	}
	v.swap (keep);
}
} // namespace

void
PortManager::get_physical_outputs (DataType type, std::vector<std::string>& v, MidiPortFlags include, MidiPortFlags exclude)
{
	auto be = port_engine ();
	if (!be) return;
	be->get_physical_outputs (type, v);
	if (type == DataType::MIDI) filter_midi (*this, v, include, exclude);
}

void
PortManager::get_physical_inputs (DataType type, std::vector<std::string>& v, MidiPortFlags include, MidiPortFlags exclude)
{
	auto be = port_engine ();
	if (!be) return;
	be->get_physical_inputs (type, v);
	if (type == DataType::MIDI) filter_midi (*this, v, include, exclude);
}

ChanCount
PortManager::n_physical_outputs () const
{
	auto be = port_engine ();
	return be ? be->n_physical_outputs () : ChanCount ();
}

ChanCount
PortManager::n_physical_inputs () const
{
	auto be = port_engine ();
	return be ? be->n_physical_inputs () : ChanCount ();
}

std::vector<std::string>
PortManager::audio_output_ports ()
{
	std::vector<std::string> v;
	get_physical_outputs (DataType::AUDIO, v);
	return v;
}

std::vector<std::string>
PortManager::midi_output_ports ()
{
	std::vector<std::string> v;
	get_physical_outputs (DataType::MIDI, v);
	return v;
}

void
PortManager::get_configurable_midi_ports (std::vector<std::string>& v, bool for_input)
{
	if (for_input) {
		get_physical_inputs (DataType::MIDI, v);
	} else {
		get_physical_outputs (DataType::MIDI, v);
	}
}

// Combines the stored settings with what the backend knows now and returns a copy. Looking up with
// find () means that asking about an unknown port leaves no entry behind.
PortManager::MidiPortInformation
PortManager::midi_port_information (std::string const& name)
{
	auto be = port_engine ();
	auto i = _midi_port_info.find (name);
	MidiPortInformation mpi;
	if (i != _midi_port_info.end ()) {
		mpi = i->second;
	}
	if (be) {
		PortHandle h = be->get_port_by_name (name);
		mpi.exists = h != nullptr;
		if (h) {
			mpi.input = be->get_port_flags (h) & IsOutput; /* physical outputs are our inputs */
			if (mpi.pretty_name.empty ()) {
				mpi.pretty_name = get_pretty_name_by_name (name);
			}
		}
	}
	return mpi;
}

void
PortManager::set_midi_port_flags (std::string const& port, MidiPortFlags f)
{
	// Creates the entry, with no flags set, when the port has none yet.
	MidiPortInformation& mpi = _midi_port_info[port];
	// The exclusive or leaves the bits that differ, so the selection signal goes out only when the
	// selection flag itself was switched on or off. It has to be worked out before the new flags
	// overwrite the old.
	const bool sel_changed = (mpi.properties ^ f) & MidiPortSelection;
	mpi.properties = f;
	MidiPortInfoChanged ();
	if (sel_changed) {
		MidiSelectionPortsChanged ();
	}
}

std::map<std::string, PortManager::MidiPortInformation>
PortManager::midi_port_metadata () const
{
	return _midi_port_info;
}

// Asks every port of ours for its range in both directions, and reports true at the first whose
// smallest and largest latency differ.
bool
PortManager::check_for_ambiguous_latency (bool) const
{
	auto be = port_engine ();
	if (!be) return false;
	auto ports = ports_snapshot ();
	for (auto const& i : *ports) {
		for (int pb = 0; pb < 2; ++pb) {
			LatencyRange r = i.second->public_latency_range (pb == 1);
			if (r.min != r.max) {
				return true;
			}
		}
	}
	return false;
}

/* ---- physical inputs for displays */

namespace {
/* a little over ten seconds at 48 kHz: a scope's five-second history and then
 * some (one short of a power of two: the ring rounds its room up to one more
 * than it is asked to hold, and this fills it exactly) */
const size_t input_history = 524287;
} // namespace

bool
PortManager::SortByPortName::operator() (std::string const& a, std::string const& b) const
{
	return ZELT::natural_less (a, b);
}

PortManager::AudioInputPort::AudioInputPort (size_t history)
	: scope (new CircularSampleBuffer (history))
	, meter (new DPM)
{
}

PortManager::MIDIInputPort::MIDIInputPort (size_t messages)
	: monitor (new CircularEventBuffer (messages))
	, meter (new MPM)
{
}

// The level jumps up to a new peak at once but falls by the factor given for this cycle. Only the
// process thread changes the two values, so a plain load and store of each is enough.
void
PortManager::DPM::process (Sample const* buf, pframes_t n, float falloff)
{
	float level = _level.load (std::memory_order_relaxed);
	float peak = _peak.load (std::memory_order_relaxed);
	// Takes the request and clears it in one step, so a reset asked for by another thread takes
	// effect once and one arriving just afterwards is kept for the next cycle.
	if (_reset.exchange (false, std::memory_order_acq_rel)) {
		level = peak = 0.f;
	}
	const float p = compute_peak (buf, n, 0.f);
	level = std::max (p, level * falloff);
	// Multiplying by a factor approaches zero without settling there for a long time; below 1e-10,
	// which is -200 dB, the level is set to exactly zero.
	if (level < 1e-10f) {
		level = 0.f;
	}
	peak = std::max (peak, p);
	_level.store (level, std::memory_order_relaxed);
	_peak.store (peak, std::memory_order_relaxed);
}

PortManager::MPM::MPM ()
{
	for (auto& c : _chn) {
		c.store (0.f, std::memory_order_relaxed);
	}
}

// Raises one cell for a message and never lowers it, which is left to fall (). Status 0x93 with
// velocity 64 sets cell 3 (channel 4) to 64 / 127, about 0.5, unless the cell is higher already.
void
PortManager::MPM::process (uint8_t const* msg, size_t size)
{
	if (size == 0) {
		return;
	}
	const uint8_t status = msg[0];
	// A status byte has its top bit set; anything else names no channel to light.
	if (status < 0x80) {
		return;
	}
	float v = 1.f;
	// The last cell is for system messages, 0xf0 and up; the channel messages below that replace
	// it with their low four bits, 0 to 15.
	int cell = n_cells - 1;
	if (status < 0xf0) {
		cell = status & 0x0f;
		if ((status & 0xf0) == 0x90 && size > 2) {
			/* a note-on by its velocity (velocity 0 is a note-off) */
			v = msg[2] > 0 ? msg[2] / 127.f : 1.f;
		}
	}
	if (_chn[cell].load (std::memory_order_relaxed) < v) {
		_chn[cell].store (v, std::memory_order_relaxed);
	}
}

// The step is a fixed share of full scale: 1024 samples at 48000 Hz take off 1024 / 38400, about
// 0.027, so a full cell is dark after 38 cycles. Without a sample rate the step is 1 and clears
// the cell at once.
void
PortManager::MPM::fall (pframes_t n, samplecnt_t rate)
{
	/* from full to nothing in 0.8 s */
	const float step = rate > 0 ? n / (0.8f * rate) : 1.f;
	for (auto& c : _chn) {
		const float v = c.load (std::memory_order_relaxed);
		if (v > 0.f) {
			c.store (std::max (0.f, v - step), std::memory_order_relaxed);
		}
	}
}

void
PortManager::MPM::read (float (&out)[n_cells]) const
{
	for (int i = 0; i < n_cells; ++i) {
		out[i] = _chn[i].load (std::memory_order_relaxed);
	}
}

void
PortManager::MPM::reset ()
{
	for (auto& c : _chn) {
		c.store (0.f, std::memory_order_relaxed);
	}
}

// The lock covers only the copying of the map; the copied entries still point to the scopes and
// meters that the cycles fill.
PortManager::AudioInputPorts
PortManager::audio_input_ports () const
{
	std::lock_guard<std::mutex> lm (_input_meter_lock);
	return _input_tables ? _input_tables->audio : AudioInputPorts ();
}

PortManager::MIDIInputPorts
PortManager::midi_input_ports () const
{
	std::lock_guard<std::mutex> lm (_input_meter_lock);
	return _input_tables ? _input_tables->midi : MIDIInputPorts ();
}

void
PortManager::reset_input_meters ()
{
	std::lock_guard<std::mutex> lm (_input_meter_lock);
	if (!_input_tables) {
		return;
	}
	for (auto const& i : _input_tables->audio) {
		i.second.meter->reset ();
	}
	for (auto const& i : _input_tables->midi) {
		i.second.meter->reset ();
	}
}

// Reads the peak before asking for the reset. The reset is carried out by the port's next
// DPM::process (), so until then a second call can still return the old peak.
float
PortManager::input_meter_level (std::string const& port, bool reset)
{
	std::lock_guard<std::mutex> lm (_input_meter_lock);
	if (!_input_tables) {
		return 0;
	}
	auto i = _input_tables->audio.find (port);
	if (i == _input_tables->audio.end ()) {
		return 0;
	}
	const float p = i->second.meter->peak ();
	if (reset) {
		i->second.meter->reset ();
	}
	return p;
}

// Builds complete new tables aside and then publishes them twice: as a shared pointer for
// displays, and as a plain pointer for the process thread. Without a backend the tables published
// are empty.
void
PortManager::rebuild_input_tables ()
{
	auto be = port_engine ();
	std::shared_ptr<InputTables> t (new InputTables);
	if (be) {
		std::shared_ptr<InputTables const> old;
		{
			std::lock_guard<std::mutex> lm (_input_meter_lock);
			old = _input_tables;
		}
		std::vector<std::string> v;
		be->get_physical_inputs (DataType::AUDIO, v);
		for (auto const& n : v) {
			PortHandle h = be->get_port_by_name (n);
			/* a port that stays keeps its history and meter */
			auto o = old ? old->audio.find (n) : AudioInputPorts::const_iterator ();
			// The end () test guards the dereference for a port that is new. Copying the entry
			// shares its scope and meter, so displays that already hold them go on receiving data.
			AudioInputPort ip = (old && o != old->audio.end ()) ? o->second : AudioInputPort (input_history);
			t->audio.insert (std::make_pair (n, ip));
			// An input for which the backend gave no handle is listed for displays but not walked
			// by the process thread, which fetches buffers by handle.
			if (h) {
				t->rt_audio.push_back (std::make_pair (h, ip));
			}
		}
		v.clear ();
		be->get_physical_inputs (DataType::MIDI, v);
		for (auto const& n : v) {
			PortHandle h = be->get_port_by_name (n);
			auto o = old ? old->midi.find (n) : MIDIInputPorts::const_iterator ();
			MIDIInputPort ip = (old && o != old->midi.end ()) ? o->second : MIDIInputPort ();
			t->midi.insert (std::make_pair (n, ip));
			if (h) {
				t->rt_midi.push_back (std::make_pair (h, ip));
			}
		}
	}
	std::shared_ptr<InputTables const> published = t;
	{
		std::lock_guard<std::mutex> lm (_input_meter_lock);
		_input_tables = published;
	}
	/* the process thread's view; a running cycle may still walk the old one */
	InputTables const* fresh = new InputTables (*t);
	// The process thread gets a copy of its own, so it needs no lock or reference count; the old
	// one is freed through retire (), after any cycle that may have loaded it.
	InputTables const* old = _rt_input_tables.exchange (fresh, std::memory_order_seq_cst);
	if (old) {
		retire ([old] () { delete old; });
	}
	if (_monitor_port) {
		_monitor_port->reestablish ();
	}
}

void
PortManager::clear_input_meters ()
{
	/* the engine stopped: the backend's ports are gone, and the tables with them */
	{
		std::lock_guard<std::mutex> lm (_input_meter_lock);
		_input_tables.reset ();
	}
	// With null published, update_input_meters () skips the inputs from the next load on; a cycle
	// already walking the old table keeps it until it ends.
	InputTables const* old = _rt_input_tables.exchange (nullptr, std::memory_order_seq_cst);
	if (old) {
		retire ([old] () { delete old; });
	}
}

void
PortManager::update_input_meters (pframes_t nframes)
{
	// Loaded once and used throughout, so a rebuild during the cycle cannot switch tables halfway.
	// This has to happen after the cycle has been counted in, as cycle_start () does, or the table
	// could be freed during the walk.
	InputTables const* t = _rt_input_tables.load (std::memory_order_seq_cst);
	if (t && _backend) {
		AudioBackend* be = _backend.get ();
		const samplecnt_t rate = (samplecnt_t) be->sample_rate ();
		/* "meter-falloff" in dB a second, over this cycle */
		const float db_per_second = Config ? Config->get_meter_falloff () : 13.3f;
		// Decibels to a linear factor: 13.3 dB a second over 1024 samples at 48000 Hz is about
		// 0.28 dB, a factor of 0.968. With no sample rate the factor is 0 and the level simply
		// shows each cycle's peak.
		const float falloff = rate > 0 ? powf (10.f, -0.05f * db_per_second * nframes / (float) rate) : 0.f;
		for (auto const& i : t->rt_audio) {
			Sample const* s = (Sample const*) be->get_buffer (i.first, nframes);
			if (!s) {
				// Silence is written for the missing samples, so this scope's history still
				// advances by a full cycle, in step with the other inputs.
				i.second.scope->silence (nframes);
				continue;
			}
			i.second.scope->write (s, nframes);
			i.second.meter->process (s, nframes, falloff);
		}
		for (auto const& i : t->rt_midi) {
			void* buf = be->get_buffer (i.first, nframes);
			if (buf) {
				const uint32_t n = be->get_midi_event_count (buf);
				for (uint32_t e = 0; e < n; ++e) {
					pframes_t when;
					size_t size;
					uint8_t const* data;
					if (be->midi_event_get (when, size, &data, buf, e) == 0) {
						i.second.monitor->write (data, size);
						i.second.meter->process (data, size);
					}
				}
			}
			// Runs even when there were no events or no buffer, since this is what lets the cells
			// go dark.
			i.second.meter->fall (nframes, rate);
		}
	}
	if (_monitor_port) {
		_monitor_port->process (_backend.get (), nframes);
	}
}

void
PortManager::cycle_start (pframes_t nframes)
{
	_cycle_nframes = nframes;
	_cycle_backend = _backend.get ();
	/* count the cycle in before taking the port list (see set_ports) */
	_cycle_serial.fetch_add (1, std::memory_order_seq_cst);
	// Set before the MIDI ports are visited, so in_cycle () is already true in whatever they call.
	_running_a_cycle = true;
	_cycle = _cycle_ports.load (std::memory_order_seq_cst);
	if (_cycle) {
		for (Port* p : _cycle->midi) {
			p->cycle_start (nframes);
		}
	}
	update_input_meters (nframes);
}

void
PortManager::cycle_end (pframes_t nframes)
{
	/* audio ports hold this cycle's buffer only while the serial is odd: nothing to do for them */
	if (_cycle) {
		for (Port* p : _cycle->midi) {
			p->cycle_end (nframes);
		}
	}
	// Let go before the serial turns even below; from then on the list may be freed if it has been
	// replaced.
	_cycle = nullptr;
	_running_a_cycle = false;
	// Must follow the last use of the cycle's ports. It also comes before the waiters are counted,
	// the mirror of wait_for_cycle_end (), which counts itself in and then reads the serial; in
	// that order at least one side sees the other.
	_cycle_serial.fetch_add (1, std::memory_order_seq_cst);
	/* nobody waits but while a session closes; a post never blocks */
	for (int n = _cycle_end_waiters.load (std::memory_order_seq_cst); n > 0; --n) {
		sem_post (&_cycle_ended);
	}
}

bool
PortManager::wait_for_cycle_end (uint64_t serial, std::chrono::microseconds limit)
{
	// An even serial means no cycle was running, and a changed one that it has ended: asked about
	// 7, the wait is over as soon as the serial reads 8 or more.
	if (!(serial & 1) || cycle_serial () != serial) {
		return true;
	}
	// An absolute time, so going round the loop again after a leftover post or a signal does not
	// extend the limit.
	const struct timespec deadline = deadline_after (CLOCK_MONOTONIC, limit);
	/* counted in before looking again: either the cycle's end is seen here, or it posts */
	_cycle_end_waiters.fetch_add (1, std::memory_order_seq_cst);
	bool over;
	/* a post may be left from an earlier end: look again after each */
	while (!(over = cycle_serial () != serial)) {
		// An interrupted wait (EINTR) goes round again; any other failure ends the loop, after one
		// last look in case the cycle ended just then.
		if (sem_clockwait (&_cycle_ended, CLOCK_MONOTONIC, &deadline) != 0 && errno != EINTR) {
			/* timed out */
			over = cycle_serial () != serial;
			break;
		}
	}
	_cycle_end_waiters.fetch_sub (1, std::memory_order_seq_cst);
	return over;
}

void
PortManager::silence_outputs (pframes_t nframes)
{
	auto ports = ports_snapshot ();
	for (auto const& i : *ports) {
		if (!i.second->sends_output ()) continue;
		// The casts rest on register_port (), which creates only audio and MIDI ports, so whatever
		// is not audio is MIDI.
		if (i.second->type () == DataType::AUDIO) {
			static_cast<AudioPort*> (i.second.get ())->silence (nframes);
		} else {
			static_cast<MidiPort*> (i.second.get ())->get_midi_buffer (nframes).clear ();
		}
	}
}

// The manager's signal goes first, then each port of ours gets its own with itself as the first of
// the pair, so the arguments are swapped for the second port. An end that is not ours is passed as
// a null pointer together with its name.
void
PortManager::port_connection_changed (std::string const& a, std::string const& b, bool yn)
{
	auto pa = get_port_by_name (a);
	auto pb = get_port_by_name (b);
	PortConnectedOrDisconnected (pa, a, pb, b, yn);
	if (pa) pa->ConnectedOrDisconnected (pa, a, pb, b, yn);
	if (pb) pb->ConnectedOrDisconnected (pb, b, pa, a, yn);
}
