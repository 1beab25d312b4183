/*
 * Carries audio from a set of input ports through one plug-in to a set of output ports, metering
 * both sides on the way. `setup` makes the ports, buffers and pin tables that `run` works on;
 * without the ports `run` returns at once. For a restored instance `set_state` comes first: it
 * loads the plug-in if there is none and keeps the node, from which `setup` takes the saved
 * connections. The GUI thread asks for a meter reset through an atomic flag, which `run` picks up.
 */
#include <chrono>
#include <cmath>

#include "zelt/xml.h"

#include "velmor/plugins/io_plug.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/plugin_types.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/io.h"
#include "velmor/session/session.h"
#include "velmor/config/rc_configuration.h"

using namespace VELMOR;

IOPlug::IOPlug (Session& s, std::shared_ptr<Plugin> p, bool pre)
	: SessionObject (s, p ? p->name () : std::string ("I/O Plugin"))
	, Automatable (s)
	, _plugin (p)
	, _pre (pre)
{
	if (_plugin) {
		make_controls (s, *this);
	}
}

IOPlug::~IOPlug ()
{
	drop_ports ();
	if (_plugin) {
		_plugin->deactivate ();
	}
}

// The ports are dropped explicitly because `input` and `output` hand out shared pointers, so
// resetting the members alone need not end the IO objects. A second call finds only null pointers
// and empty tables, so the destructor can call it in any state.
void
IOPlug::drop_ports ()
{
	if (_input) {
		_input->drop_ports ();
	}
	if (_output) {
		_output->drop_ports ();
	}
	_input.reset ();
	_output.reset ();
	std::lock_guard<std::mutex> lm (_tables_lock);
	_audio_outputs.clear ();
	_rt_outputs.clear ();
}

std::string
IOPlug::io_name (std::string const& n) const
{
	return (n.empty () ? name () : n) + (_pre ? " (Pre)" : " (Post)");
}

bool
IOPlug::setup ()
{
	if (!_plugin) {
		return false;
	}
	const ChanCount ins = _plugin->input_streams ();
	const ChanCount outs = _plugin->output_streams ();
	if (ins.n_audio () == 0 && outs.n_audio () == 0) {
		return false;
	}
	_input.reset (new IO (_session, io_name (), IO::Input));
	_output.reset (new IO (_session, io_name (), IO::Output));
	// Both sides get their ports or neither is kept, since `run` takes two non-null IOs to mean
	// that it can work.
	if (_input->ensure_io (ChanCount (DataType::AUDIO, ins.n_audio ()), false, this) ||
	    _output->ensure_io (ChanCount (DataType::AUDIO, outs.n_audio ()), false, this)) {
		_input.reset ();
		_output.reset ();
		return false;
	}
	const size_t cap = std::max<size_t> (8192, _session.get_block_size ());
	// A side without audio still gets one buffer allocated, while `set_count` below gives the true
	// number: a plug-in with no inputs has 1 buffer and a count of 0.
	_in_bufs.ensure_buffers (DataType::AUDIO, std::max<uint32_t> (1, ins.n_audio ()), cap);
	_out_bufs.ensure_buffers (DataType::AUDIO, std::max<uint32_t> (1, outs.n_audio ()), cap);
	_in_bufs.set_count (ChanCount (DataType::AUDIO, ins.n_audio ()));
	_out_bufs.set_count (ChanCount (DataType::AUDIO, outs.n_audio ()));
	// The pins are raw pointers into the buffers, so whatever reallocates `_in_bufs` or
	// `_out_bufs` must fill them again.
	_in_pins.assign (ins.n_audio (), nullptr);
	_out_pins.assign (outs.n_audio (), nullptr);
	for (uint32_t i = 0; i < ins.n_audio (); ++i) {
		_in_pins[i] = _in_bufs.get_audio (i).data ();
	}
	for (uint32_t i = 0; i < outs.n_audio (); ++i) {
		_out_pins[i] = _out_bufs.get_audio (i).data ();
	}
	_peaks = std::vector<std::atomic<float>> (ins.n_audio ());
	{
		std::lock_guard<std::mutex> lm (_tables_lock);
		_audio_outputs.clear ();
		_rt_outputs.clear ();
		for (uint32_t i = 0; i < outs.n_audio (); ++i) {
			PortManager::AudioInputPort ip (524288);
			_audio_outputs.insert (std::make_pair (_output->audio (i)->full_name (), ip));
			_rt_outputs.push_back (ip);
		}
	}
	_plugin->set_block_size (_session.get_block_size ());
	_plugin->activate ();
	if (_pending_state) {
		/* the saved connections, once the ports exist */
		for (auto const* c : _pending_state->children (IO::state_node_name)) {
			std::string dir;
			c->get_property ("direction", dir);
			(dir == "Input" ? _input : _output)->set_state (*c, Stateful::loading_state_version);
		}
		// Used up here, so that a later `setup` does not bring old connections back.
		_pending_state.reset ();
	}
	return true;
}

std::shared_ptr<AutomationControl>
IOPlug::plugin_control (uint32_t port) const
{
	auto i = _plugin_controls.find (port);
	return i == _plugin_controls.end () ? std::shared_ptr<AutomationControl> () : i->second;
}

float
IOPlug::input_peak (uint32_t c) const
{
	return c < _peaks.size () ? _peaks[c].load (std::memory_order_relaxed) : 0.f;
}

void
IOPlug::reset_input_meters ()
{
	// Only a request: `run` clears the flag and does the reset in its next cycle. Two calls before
	// that cycle make one reset.
	_reset_meters.store (true, std::memory_order_release);
}

PortManager::AudioInputPorts
IOPlug::audio_input_ports () const
{
	std::lock_guard<std::mutex> lm (_tables_lock);
	return _audio_outputs;
}

PortManager::MIDIInputPorts
IOPlug::midi_input_ports () const
{
	/* its ports are audio ports only */
	return PortManager::MIDIInputPorts ();
}

void
IOPlug::run (samplepos_t start, samplepos_t end, double speed, pframes_t nframes)
{
	if (!_plugin || !_input || !_output) {
		return;
	}
	const auto t0 = std::chrono::steady_clock::now ();
	automation_run (start, nframes);
	_input->collect_input (_in_bufs, nframes);
	// Read once for the whole cycle, so the input peaks here and the output meters below restart
	// together.
	const bool reset = _reset_meters.exchange (false, std::memory_order_acq_rel);
	for (uint32_t c = 0; c < _in_pins.size (); ++c) {
		float peak = reset ? 0.f : _peaks[c].load (std::memory_order_relaxed);
		float const* x = _in_pins[c];
		for (pframes_t i = 0; i < nframes; ++i) {
			peak = std::max (peak, fabsf (x[i]));
		}
		_peaks[c].store (peak, std::memory_order_relaxed);
	}
	PluginCycle cycle;
	cycle.start = start;
	cycle.end = end;
	cycle.speed = speed;
	if (!_plugin->run_pins (cycle, _in_pins.data (), _out_pins.data (), nullptr, nullptr, nframes)) {
		/* held out for the cycle (its state is being restored): what comes in goes on */
		for (uint32_t c = 0; c < _out_pins.size (); ++c) {
			// Inputs go to the outputs of the same number: with 2 in and 3 out the third output is
			// silent, with 2 in and 1 out the second input is not heard.
			if (c < _in_pins.size ()) {
				std::copy (_in_pins[c], _in_pins[c] + nframes, _out_pins[c]);
			} else {
				std::fill (_out_pins[c], _out_pins[c] + nframes, 0.f);
			}
		}
	}
	_output->copy_to_outputs (_out_bufs, DataType::AUDIO, nframes, 0);
	{
		/* "meter-falloff" over this cycle */
		const samplecnt_t rate = _session.sample_rate ();
		const float db_per_second = Config ? Config->get_meter_falloff () : 13.3f;
		// The factor by which a meter falls in this cycle. At 13.3 dB per second, 1024 frames at
		// 48000 Hz are about 0.28 dB, a factor of about 0.968.
		const float falloff = rate > 0 ? powf (10.f, -0.05f * db_per_second * nframes / (float) rate) : 0.f;
		const size_t n = std::min (_rt_outputs.size (), _out_pins.size ());
		for (size_t c = 0; c < n; ++c) {
			if (reset) {
				_rt_outputs[c].meter->reset ();
			}
			_rt_outputs[c].scope->write (_out_pins[c], nframes);
			_rt_outputs[c].meter->process (_out_pins[c], nframes, falloff);
		}
	}
	add_stat (std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::steady_clock::now () - t0).count ());
}

XMLNode&
IOPlug::get_state () const
{
	XMLNode* node = new XMLNode ("IOPlug");
	node->set_property ("id", id ().to_s ());
	node->set_property ("name", name ());
	node->set_property ("pre", _pre);
	if (_plugin) {
		node->set_property ("type", plugin_type_name (_plugin->type ()));
		node->set_property ("unique-id", _plugin->unique_id ());
		node->add_child_nocopy (_plugin->get_state ());
	}
	add_port_states (*node, false);
	if (_input) {
		node->add_child_nocopy (_input->get_state ());
	}
	if (_output) {
		node->add_child_nocopy (_output->get_state ());
	}
	return *node;
}

// Fails with -1 when no plug-in can be loaded. The controls are made before the port values are
// restored, and the plug-in's own state goes in before those values, so a saved port value has the
// last word. The ports do not exist yet, hence the copy of the node for `setup`.
int
IOPlug::set_state (XMLNode const& node, int version)
{
	set_id (node);
	std::string s;
	if (node.get_property ("name", s)) {
		SessionObject::set_name (s);
	}
	node.get_property ("pre", _pre);
	if (!_plugin) {
		_plugin = load_plugin_of_state (_session, node);
		if (!_plugin) {
			return -1;
		}
		make_controls (_session, *this);
	}
	if (XMLNode const* ps = node.child (_plugin->get_state_node_name ().c_str ())) {
		_plugin->set_state (*ps, version);
	}
	set_port_states (node, version, false, [this] (uint32_t port, float v) { _plugin->set_parameter (port, v); });
	_pending_state.reset (new XMLNode (node));
	return 0;
}

void
IOPlug::drop_references ()
{
	if (_plugin) {
		_plugin->DropReferences ();
	}
	SessionObject::drop_references ();
}
