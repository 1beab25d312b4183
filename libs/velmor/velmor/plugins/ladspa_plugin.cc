/*
 * Loads one descriptor of a LADSPA library, makes an instance of it and runs it on buffers that
 * the caller supplies. The constructor does all the setting up: it opens the library, connects the
 * control ports to `_control_data`, sorts the audio ports into inputs and outputs, and activates
 * the instance. `run_pins` then reconnects audio ports as their buffers move and runs the
 * instance. Everything goes through `_descriptor`, which lives in the library, so the library must
 * be closed last.
 */
#include <cmath>
#include <cstring>
#include <memory>

#include <dlfcn.h>

#include "zelt/failed_constructor.h"
#include "zelt/transmitter.h"

#include "velmor/session/session.h"
#include "velmor/plugins/ladspa_plugin.h"
#include "velmor/plugins/plugin_load_failure.h"
#include "velmor/plugins/plugin_start_mark.h"

using namespace VELMOR;

ZELT::Signal<void (std::string)> LadspaPlugin::RequestPopup;

LadspaPlugin::LadspaPlugin (Session& s, std::shared_ptr<PluginInfo const> info, std::string const& library, uint32_t index, samplecnt_t rate)
	: Plugin (s, info)
	, _library (library)
	, _index (index)
	, _rate (rate)
{
	const std::string uid = info ? info->unique_id : std::string ();
	const std::string pname = info ? info->name : library;
	{
		/* one that took the program down while it was created is not created again */
		std::string why;
		// Without an info there is no id to look up, so both this check and the mark below are
		// left out.
		if (!uid.empty () && PluginStartMark::crashed_before (LADSPA, uid, why)) {
			ZELT::error << why << ZELT::endmsg;
			PluginLoadFailure::note (why);
			throw ZELT::failed_constructor ();
		}
	}
	/* marked while its library is loaded and it is created and switched on: a
	 * crash in there is known next time */
	std::unique_ptr<PluginStartMark::Scope> starting;
	if (!uid.empty ()) {
		starting.reset (new PluginStartMark::Scope (LADSPA, uid, pname, library));
	}
	// RTLD_NOW resolves the library's symbols here, so a missing one fails the load instead of
	// ending a later call. RTLD_LOCAL keeps its symbols from being used to resolve those of other
	// libraries.
	_module = dlopen (library.c_str (), RTLD_NOW | RTLD_LOCAL);
	if (!_module) {
		const char* e = dlerror ();
		ZELT::error << "cannot load the LADSPA library " << library << ": " << (e ? e : "unknown error") << ZELT::endmsg;
		PluginLoadFailure::note (std::string ("the LADSPA library would not load (") + (e ? e : "unknown error") + ")");
		throw ZELT::failed_constructor ();
	}
	LADSPA_Descriptor_Function df = (LADSPA_Descriptor_Function) dlsym (_module, "ladspa_descriptor");
	if (!df || !(_descriptor = df (index))) {
		ZELT::error << "the LADSPA library " << library << " has no plug-in number " << index << ZELT::endmsg;
		PluginLoadFailure::note ("the LADSPA library has no plug-in number " + std::to_string (index));
		// The destructor does not run for a constructor that throws, so each failure after
		// `dlopen` closes the library itself.
		dlclose (_module);
		throw ZELT::failed_constructor ();
	}
	// `activate`, `deactivate` and `cleanup` are not asked for, as LADSPA lets a plug-in leave
	// them null; they are tested where they are called.
	if (!_descriptor->instantiate || !_descriptor->connect_port || !_descriptor->run || !_descriptor->Label || !_descriptor->Name) {
		ZELT::error << "the LADSPA plug-in " << index << " of " << library << " is incomplete" << ZELT::endmsg;
		PluginLoadFailure::note ("the LADSPA plug-in " + std::to_string (index) + " of the library is incomplete");
		dlclose (_module);
		throw ZELT::failed_constructor ();
	}
	_handle = _descriptor->instantiate (_descriptor, (unsigned long) rate);
	if (!_handle) {
		const std::string msg = std::string ("The LADSPA plug-in \"") + _descriptor->Name + "\" could not be started (it refused to make an instance at " + std::to_string (rate) + " Hz).";
		ZELT::error << msg << ZELT::endmsg;
		PluginLoadFailure::note (std::string ("the LADSPA plug-in \"") + _descriptor->Name + "\" refused to make an instance at " + std::to_string (rate) + " Hz");
		RequestPopup (msg);
		dlclose (_module);
		throw ZELT::failed_constructor ();
	}

	// This has to come before the loop: the instance is given the addresses of the `_control_data`
	// elements and keeps them, so that storage must not move while the instance lives.
	allocate_ports ((uint32_t) _descriptor->PortCount);
	for (uint32_t p = 0; p < _nports; ++p) {
		const LADSPA_PortDescriptor pd = _descriptor->PortDescriptors[p];
		if (LADSPA_IS_PORT_CONTROL (pd)) {
			if (LADSPA_IS_PORT_INPUT (pd)) {
				_control_inputs.push_back (p);
				const float d = default_value (p);
				_control_data[p] = d;
				set_parameter (p, d);
			} else {
				_control_outputs.push_back (p);
				// The first control output with exactly this name is taken; later ones stay
				// ordinary outputs.
				if (_latency_port < 0 && strcmp (_descriptor->PortNames[p], "latency") == 0) {
					_latency_port = (int) p;
				}
			}
			_descriptor->connect_port (_handle, p, &_control_data[p]);
		} else if (LADSPA_IS_PORT_AUDIO (pd)) {
			(LADSPA_IS_PORT_INPUT (pd) ? _audio_in : _audio_out).push_back (p);
		}
	}
	_n_audio_in = (uint32_t) _audio_in.size ();
	_n_audio_at = (uint32_t) (_audio_in.size () + _audio_out.size ());
	// Two inputs and two outputs fit the four places in the object; a plug-in with six audio ports
	// uses the vector. `_audio_at` points into the vector's storage, so it must not be resized
	// afterwards.
	if (_n_audio_at > n_audio_at_here) {
		_audio_at_more.assign (_n_audio_at, nullptr);
		_audio_at = _audio_at_more.data ();
	}
	activate ();
	// The mark ends only after `activate` has returned. When the constructor throws, the pointer's
	// own destruction ends it.
	starting.reset ();
}

// The order matters: `deactivate` and `cleanup` are code inside the library and have to run before
// it is closed.
LadspaPlugin::~LadspaPlugin ()
{
	deactivate ();
	if (_descriptor->cleanup) {
		_descriptor->cleanup (_handle);
	}
	dlclose (_module);
}

std::string
LadspaPlugin::unique_id () const
{
	return std::to_string (_descriptor->UniqueID);
}

// The copy goes through the whole constructor, crash check included, and so comes back already
// activated. Only control inputs are copied, since control outputs are written by the instance
// itself.
std::shared_ptr<Plugin>
LadspaPlugin::clone () const
{
	try {
		std::shared_ptr<Plugin> p (new LadspaPlugin (_session, _info, _library, _index, _rate));
		for (uint32_t i : _control_inputs) {
			p->set_parameter (i, get_parameter (i));
		}
		p->set_state_dir (_state_dir);
		return p;
	} catch (ZELT::failed_constructor const&) {
		return std::shared_ptr<Plugin> ();
	}
}

bool
LadspaPlugin::parameter_is_control (uint32_t p) const
{
	return p < _nports && LADSPA_IS_PORT_CONTROL (_descriptor->PortDescriptors[p]);
}

bool
LadspaPlugin::parameter_is_audio (uint32_t p) const
{
	return p < _nports && LADSPA_IS_PORT_AUDIO (_descriptor->PortDescriptors[p]);
}

bool
LadspaPlugin::parameter_is_input (uint32_t p) const
{
	return p < _nports && LADSPA_IS_PORT_INPUT (_descriptor->PortDescriptors[p]);
}

std::string
LadspaPlugin::parameter_name (uint32_t p) const
{
	return p < _nports ? _descriptor->PortNames[p] : std::string ();
}

bool
LadspaPlugin::parameter_is_hidden (uint32_t p) const
{
	return p < _nports && (strcmp (_descriptor->PortNames[p], "hidden") == 0 || (int) p == _latency_port);
}

// Turns the n-th audio pin of one direction into a port index. With a control at port 0, inputs at
// 1 and 2 and outputs at 3 and 4, output pin 1 is port 4.
uint32_t
LadspaPlugin::pin_port (DataType t, bool input, uint32_t n) const
{
	if (t != DataType::AUDIO) {
		return ChanMapping::Invalid;
	}
	std::vector<uint32_t> const& v = input ? _audio_in : _audio_out;
	return n < v.size () ? v[n] : ChanMapping::Invalid;
}

float
LadspaPlugin::default_value (uint32_t port) const
{
	LADSPA_PortRangeHint const& h = _descriptor->PortRangeHints[port];
	const LADSPA_PortRangeHintDescriptor d = h.HintDescriptor;
	float lo = h.LowerBound;
	float hi = h.UpperBound;
	// Bounds with this hint are fractions of the sample rate: 0.5 at 48000 Hz becomes 24000.
	if (LADSPA_IS_HINT_SAMPLE_RATE (d)) {
		lo *= (float) _rate;
		hi *= (float) _rate;
	}
	const bool log = LADSPA_IS_HINT_LOGARITHMIC (d) && lo > 0.f && hi > 0.f;
	auto between = [&] (float w) {
		// On a logarithmic port the weights apply to the logarithms: halfway between 20 and 20000
		// is about 632, where the linear middle would be 10010. Bounds that are not positive have
		// no logarithm and fall back to the linear form.
		return log ? expf (logf (lo) * (1.f - w) + logf (hi) * w) : lo * (1.f - w) + hi * w;
	};
	if (LADSPA_IS_HINT_HAS_DEFAULT (d)) {
		if (LADSPA_IS_HINT_DEFAULT_MINIMUM (d)) return lo;
		if (LADSPA_IS_HINT_DEFAULT_LOW (d)) return between (0.25f);
		if (LADSPA_IS_HINT_DEFAULT_MIDDLE (d)) return between (0.5f);
		if (LADSPA_IS_HINT_DEFAULT_HIGH (d)) return between (0.75f);
		if (LADSPA_IS_HINT_DEFAULT_MAXIMUM (d)) return hi;
		if (LADSPA_IS_HINT_DEFAULT_0 (d)) return 0.f;
		if (LADSPA_IS_HINT_DEFAULT_1 (d)) return 1.f;
		if (LADSPA_IS_HINT_DEFAULT_100 (d)) return 100.f;
		if (LADSPA_IS_HINT_DEFAULT_440 (d)) return 440.f;
	}
	// With no default given, zero is taken if the bounds allow it, otherwise the bound nearest to
	// it when only one is set, or the lower one when both are: -60 to 12 gives 0, 20 to 20000
	// gives 20.
	if (LADSPA_IS_HINT_BOUNDED_BELOW (d) && LADSPA_IS_HINT_BOUNDED_ABOVE (d)) {
		return (lo <= 0.f && hi >= 0.f) ? 0.f : lo;
	}
	if (LADSPA_IS_HINT_BOUNDED_BELOW (d)) return std::max (0.f, lo);
	if (LADSPA_IS_HINT_BOUNDED_ABOVE (d)) return std::min (0.f, hi);
	return 0.f;
}

int
LadspaPlugin::get_parameter_descriptor (uint32_t p, ParameterDescriptor& desc) const
{
	if (!parameter_is_control (p)) {
		return -1;
	}
	LADSPA_PortRangeHint const& h = _descriptor->PortRangeHints[p];
	const LADSPA_PortRangeHintDescriptor d = h.HintDescriptor;
	desc = ParameterDescriptor (Noktal::Parameter (PluginAutomation, 0, p));
	desc.label = _descriptor->PortNames[p];
	desc.toggled = LADSPA_IS_HINT_TOGGLED (d);
	desc.integer_step = LADSPA_IS_HINT_INTEGER (d);
	desc.sr_dependent = LADSPA_IS_HINT_SAMPLE_RATE (d);
	const float m = desc.sr_dependent ? (float) _rate : 1.f;
	if (desc.toggled) {
		desc.lower = 0.f;
		desc.upper = 1.f;
	} else {
		desc.lower = LADSPA_IS_HINT_BOUNDED_BELOW (d) ? h.LowerBound * m : 0.f;
		// A missing upper bound still leaves a range of at least one: a lower bound of 5 gives 6,
		// one of -10 gives 1.
		desc.upper = LADSPA_IS_HINT_BOUNDED_ABOVE (d) ? h.UpperBound * m : std::max (1.f, desc.lower + 1.f);
	}
	desc.logarithmic = LADSPA_IS_HINT_LOGARITHMIC (d) && desc.lower > 0.f && desc.upper > desc.lower;
	// Default hints are read for inputs only; an output simply takes its lower end.
	desc.normal = parameter_is_input (p) ? default_value (p) : desc.lower;
	desc.update_steps ();
	return 0;
}

void
LadspaPlugin::activate ()
{
	if (!_active && _descriptor->activate) {
		_descriptor->activate (_handle);
	}
	// Set even when the descriptor has no `activate`, so the flag tells what was asked for and
	// repeated calls do nothing.
	_active = true;
}

void
LadspaPlugin::deactivate ()
{
	if (_active && _descriptor->deactivate) {
		_descriptor->deactivate (_handle);
	}
	_active = false;
}

void
LadspaPlugin::flush_state ()
{
	if (!_active) {
		return;
	}
	/* a LADSPA plug-in clears its memories in activate */
	Exclusive x (*this);
	if (_descriptor->deactivate) {
		_descriptor->deactivate (_handle);
	}
	if (_descriptor->activate) {
		_descriptor->activate (_handle);
	}
}

bool
LadspaPlugin::run_pins (PluginCycle const&, float* const* audio_in, float* const* audio_out,
                        MidiBuffer* const*, MidiBuffer* const*, pframes_t nframes)
{
	// Never waits, being on the process thread: a refused entry returns false with the outputs
	// untouched, and the caller decides what they carry. After a successful entry each path must
	// reach `leave`.
	if (!_run_guard.try_enter ()) {
		return false;
	}
	/* a port stays connected across runs: only one whose buffer moved is
	 * told (none is connected before the first run: the places start null) */
	float** const at = _audio_at;
	const uint32_t nin = _n_audio_in;
	const uint32_t nall = _n_audio_at;
	for (uint32_t i = 0; i < nin; ++i) {
		if (audio_in[i] != at[i]) {
			_descriptor->connect_port (_handle, audio_port_at (i), audio_in[i]);
			at[i] = audio_in[i];
		}
	}
	for (uint32_t i = nin; i < nall; ++i) {
		// The table holds inputs first, so with two inputs `at[2]` belongs to `audio_out[0]`.
		if (audio_out[i - nin] != at[i]) {
			_descriptor->connect_port (_handle, audio_port_at (i), audio_out[i - nin]);
			at[i] = audio_out[i - nin];
		}
	}
	// Control inputs are brought in before the run, so that it works with their current values,
	// and outputs are passed on after it, once the instance has written them.
	pull_control_inputs ();
	_descriptor->run (_handle, nframes);
	push_control_outputs ();
	_run_guard.leave ();
	return true;
}

// Adds to the base class's list the address of the members a run reads, and the larger port table
// if it is in use. It stops at `max` and returns how many entries are filled.
uint32_t
LadspaPlugin::run_memory (void const** out, uint32_t max) const
{
	uint32_t n = Plugin::run_memory (out, max);
	if (n < max) {
		out[n++] = &_descriptor;
	}
	if (n < max && !_audio_at_more.empty ()) {
		out[n++] = _audio_at_more.data ();
	}
	return n;
}

std::shared_ptr<Plugin>
LadspaPluginInfo::load (Session& s) const
{
	try {
		// The instance gets its own copy of the info, so it does not depend on how long this
		// object lives.
		std::shared_ptr<PluginInfo const> self (new LadspaPluginInfo (*this));
		return std::shared_ptr<Plugin> (new LadspaPlugin (s, self, path, index, s.sample_rate ()));
	} catch (ZELT::failed_constructor const&) {
		return std::shared_ptr<Plugin> ();
	}
}
