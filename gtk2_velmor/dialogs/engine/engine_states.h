#pragma once

/* The engine settings the engine dialog remembers: one state per backend,
 * driver, device (or input and output device) and sample rate, the one that
 * ran last first. Saved in the configuration as the node "AudioMIDISetup". */

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/engine/engine_midi_panel.h"

class XMLNode;

// One remembered set-up; shared (State) between the list and the dialog.
struct EngineState {
	std::string backend;
	std::string driver;
	std::string device;
	std::string input_device;
	std::string output_device;
	// Hz; the buffer size and the latencies in samples
	float sample_rate = 48000;
	uint32_t buffer_size = 1024;
	uint32_t n_periods = 0;
	uint32_t input_latency = 0;
	uint32_t output_latency = 0;
	// the state the engine runs (or last ran) with
	bool active = false;
	bool use_buffered_io = false;
	std::string midi_option;
	std::vector<MidiDeviceSettings> midi_devices;
	/* the channels of the last latency measurement */
	std::string lm_input;
	std::string lm_output;
	/* when it last ran (seconds since the epoch) */
	int64_t lru = 0;
};

// Owned by the engine dialog; GUI thread only.
class EngineStates
{
public:
	typedef std::shared_ptr<EngineState> State;
	typedef std::list<State> StateList;

	/* the active state first, then the most recently used */
	static bool sort_cmp (State const& a, State const& b);
	/* same backend, driver, devices and rate */
	static bool equivalent (State const& a, State const& b);

	StateList const& list () const { return _states; }
	void sort () { _states.sort (sort_cmp); }

	/* A new "AudioMIDISetup" node with every state (the caller owns it). */
	XMLNode& get_state () const;
	/* Takes the states of an "AudioMIDISetup" node (false for another node):
	 * those of backends not in `backend_names` are dropped, and of each backend's
	 * others than its newest those unused for two weeks (three months when they
	 * hold measured latencies). */
	bool set_state (XMLNode const&, std::vector<std::string> const& backend_names);

	/* The first state of `backend` with these driver, device(s) and rate (any
	 * rate when `rate` is 0); with `any_device`, the first of the backend. */
	State matching (std::string const& backend, std::string const& driver, std::string const& device, float rate, bool any_device) const;
	State matching (std::string const& backend, std::string const& driver, std::string const& input_device,
	                std::string const& output_device, float rate, bool any_device) const;

	/* Adds a state in place of an equivalent one. */
	void add (State);
	/* Marks the state as the one running now. */
	void set_active (State);

private:
	StateList _states;
};
