#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "velmor/backend/port_manager.h"
#include "velmor/control/automatable.h"
#include "velmor/plugins/plug_insert_base.h"
#include "velmor/process/buffer.h"
#include "velmor/session/session_object.h"

namespace VELMOR {

class IO;

/* A plug-in of the session that belongs to no route: it has ports of its own and
 * runs once per cycle, before every route ("pre": on what comes in, say from the
 * hardware inputs, before the routes hear it) or after them ("post": on what goes
 * out). People wire its ports as they like.
 *
 * GUI thread, but for `run` (process thread). */
class IOPlug : public SessionObject, public PlugInsertBase, public Automatable
{
public:
	IOPlug (Session&, std::shared_ptr<Plugin> = std::shared_ptr<Plugin> (), bool pre = true);
	~IOPlug ();
	/* the I/O plug-in goes: its plug-in announces it too */
	void drop_references () override;

	bool is_pre () const { return _pre; }
	std::shared_ptr<IO> input () const { return _input; }
	std::shared_ptr<IO> output () const { return _output; }
	/* the name its ports go by: "<name> (Pre)" or "<name> (Post)", with the plug-in's
	 * name where `name` is empty */
	std::string io_name (std::string const& name = std::string ()) const;

	/* Makes the ports for the plug-in's inputs and outputs; false when it has none
	 * or they cannot be made. */
	bool setup ();
	/* Not while a cycle may run it: its ports go (the session unloaded it). */
	void drop_ports ();

	/* the highest level (linear) of each input since the last reset */
	float input_peak (uint32_t channel) const;
	/* the peaks above, and the meters of the tables below, start again */
	void reset_input_meters ();

	/* What it offers the routes to record from (its outputs, by full port
	 * name), as the engine's tables of physical inputs give theirs: a history
	 * and a meter each, filled by `run`. Copies; empty without ports. */
	PortManager::AudioInputPorts audio_input_ports () const;
	PortManager::MIDIInputPorts midi_input_ports () const;

	/* PlugInsertBase */
	uint32_t get_count () const override { return _plugin ? 1 : 0; }
	std::shared_ptr<Plugin> plugin (uint32_t = 0) const override { return _plugin; }
	UIElements ui_elements () const override { return PluginPreset; }
	std::shared_ptr<AutomationControl> plugin_control (uint32_t port) const override;

	/* Process thread: one cycle of `nframes` at `start` of the timeline. */
	void run (samplepos_t start, samplepos_t end, double speed, pframes_t nframes);

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

private:
	std::shared_ptr<Plugin> _plugin;
	bool _pre;
	std::shared_ptr<IO> _input;
	std::shared_ptr<IO> _output;
	BufferSet _in_bufs;
	BufferSet _out_bufs;
	std::vector<float*> _in_pins;
	std::vector<float*> _out_pins;
	std::vector<std::atomic<float>> _peaks;
	/* made by setup, before the first run; the process thread walks `_rt_outputs` */
	mutable std::mutex _tables_lock;
	PortManager::AudioInputPorts _audio_outputs;
	std::vector<PortManager::AudioInputPort> _rt_outputs;
	std::atomic<bool> _reset_meters { false };
	std::unique_ptr<XMLNode> _pending_state;
};

typedef std::vector<std::shared_ptr<IOPlug>> IOPlugList;

} /* namespace VELMOR */
