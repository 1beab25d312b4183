#pragma once

/* A plug-in written in Lua: a DSP script of the script folders (type "DSP"),
 * run in a route's processor chain like any other plug-in.
 *
 * What a DSP script defines:
 *
 *   velmor { ["type"] = "DSP", name = "...", ... }    -- its descriptor
 *   function dsp_ioconfig () return { { audio_in = 1, audio_out = 1, midi_in = 1 }, ... } end
 *                        -- optional: its pins (1 in, 1 out without it;
 *                        -- midi_in 0 or 1, 0 without it); on a route the
 *                        -- entry taking as many channels as it has, else
 *                        -- the first
 *   function dsp_params () return { { ["type"] = "input", name = "Gain",
 *                        min = 0, max = 2, default = 1 }, ... } end
 *                        -- optional: its controls (also "toggled",
 *                        -- "integer", "logarithmic", "unit")
 *   function dsp_init (rate) end          -- optional, before the first run
 *   function dsp_run (ins, outs, n_samples) end
 *                        -- each cycle: ins[c][i] and outs[c][i] are sample i
 *                        -- (1 ... n_samples) of pin c (from 1); with a MIDI
 *                        -- input the global "midiin" holds the cycle's
 *                        -- events in order, each { time = t, data = { bytes } },
 *                        -- t the sample (1 ... n_samples) it falls on
 *   function render_inline (ctx, width, max_height) return { w, h } end
 *                        -- optional: its inline display (drawn in the GUI's
 *                        -- own interpreter, see setup_lua_inline_gui)
 *
 * Both interpreters have "CtrlPorts:get (n)" (control n, from 1) and
 * "Shared": "Shared:set (n, v)" and "Shared:get (n)" for 64 numbers the run
 * hands to the display, "Shared:queue_draw ()" to have the display drawn
 * again.
 *
 * The script runs sandboxed (no files, processes or modules). dsp_run runs
 * in the process thread in an interpreter of the instance's own that takes
 * its memory from a pool made in advance and takes no lock; every other
 * call of the script happens before, off the process thread. A run that
 * fails (an error, too much work, the pool used up) ends the script: from
 * then on the input passes through, and the failure is told on the error
 * channel off the process thread. The script's text is kept with the
 * session, so a session brings its scripted plug-ins along. */

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "velmor/plugins/plugin.h"

class LuaState;
struct lua_State;

namespace VELMOR {

class LuaMemoryPool;
struct LuaProcSamples;

class LuaProc : public Plugin
{
public:
	/* Throws ZELT::failed_constructor (the reason noted with PluginLoadFailure
	 * and on the error channel) when the script cannot be a DSP plug-in. */
	LuaProc (Session&, std::shared_ptr<PluginInfo const>, std::string const& script);
	~LuaProc ();

	/* the plug-in a saved insert holds (its script comes with the state);
	 * empty when the state holds none or it cannot run */
	static std::shared_ptr<LuaProc> from_state (Session&, XMLNode const& insert);
	/* the script text a saved insert holds; false when none */
	static bool script_of_state (XMLNode const& insert, std::string& script);

	/* What a script declares, read in an interpreter of its own (no
	 * dsp_init); false with the reason when it cannot be a DSP plug-in. */
	struct Param {
		std::string name;
		std::string unit;
		float lower = 0.f;
		float upper = 1.f;
		float normal = 0.f;
		bool toggled = false;
		bool integer = false;
		bool logarithmic = false;
	};
	/* one entry of dsp_ioconfig */
	struct IOConfig {
		uint32_t in = 1;
		uint32_t out = 1;
		uint32_t midi_in = 0;
	};
	struct Description {
		std::string name;
		std::string author;
		std::string category;
		std::string unique_id;
		uint32_t n_in = 1;
		uint32_t n_out = 1;
		uint32_t n_midi_in = 0;
		std::vector<IOConfig> configs; /* all of dsp_ioconfig; n_in ... the first */
		std::vector<Param> params;
		bool inline_display = false;
	};
	static bool describe (std::string const& script, Description&, std::string& why);

	std::string unique_id () const override { return _unique_id; }
	std::string name () const override { return _name; }
	std::string maker () const override { return _author; }
	PluginType type () const override { return Lua; }
	std::shared_ptr<Plugin> clone () const override;

	uint32_t parameter_count () const override { return _nports; }
	bool parameter_is_control (uint32_t p) const override { return p >= first_control () && p < _nports; }
	bool parameter_is_audio (uint32_t p) const override { return p < first_control (); }
	bool parameter_is_input (uint32_t p) const override { return p < _max_in || (p >= first_control () && p < _nports); }
	std::string parameter_name (uint32_t) const override;
	int get_parameter_descriptor (uint32_t, ParameterDescriptor&) const override;

	ChanCount input_streams () const override;
	/* Off the process thread: the configuration of dsp_ioconfig for a route's
	 * audio channels (the one taking as many, else the first), and taking it
	 * (its pins are then the plug-in's streams). Controls keep their ports:
	 * the pins' ports are those of the most pins any configuration has. */
	size_t config_for (uint32_t audio_in) const;
	void use_config (size_t);
	IOConfig const& config (size_t k) const { return _configs[k < _configs.size () ? k : 0]; }
	ChanCount output_streams () const override { return ChanCount (DataType::AUDIO, _n_out); }
	uint32_t pin_port (DataType, bool input, uint32_t n) const override;

	void activate () override {}
	void deactivate () override {}
	bool run_pins (PluginCycle const&, float* const* audio_in, float* const* audio_out,
	               MidiBuffer* const* midi_in, MidiBuffer* const* midi_out, pframes_t nframes) override;
	/* a script may read any input after it wrote an output */
	bool inplace_broken () const override { return true; }

	bool has_inline_display () const override { return _has_inline_display; }
	/* Off the process thread: tells of a failed run (once), and whether the
	 * script asked to be drawn again. */
	bool take_queue_draw () override;

	/* GUI thread: loads the script into the display's own interpreter, with
	 * "CtrlPorts" and "Shared" (reading only); the caller adds its drawing
	 * bindings and calls "render_inline". */
	void setup_lua_inline_gui (LuaState*) const;

	std::string const& script () const { return _script; }
	/* the script failed in a run and runs no more; why (empty while it runs) */
	bool failed () const { return _failed.load (std::memory_order_acquire); }
	std::string failure () const;
	/* what the run handed to the display (n from 0) */
	float shared_value (uint32_t n) const;

	static const uint32_t n_shared = 64;

protected:
	std::string state_node_name () const override { return "lua"; }
	void add_state (XMLNode&) const override;

private:
	static bool push_midi_input (lua_State*, MidiBuffer const*, pframes_t);

	std::string _script;
	std::string _name;
	std::string _author;
	std::string _unique_id;
	uint32_t _n_in = 1;
	uint32_t _n_out = 1;
	uint32_t _n_midi_in = 0;
	std::vector<IOConfig> _configs;
	size_t _config = 0;
	uint32_t _max_in = 0;
	uint32_t _max_out = 0;
	std::vector<int> _ins_refs; /* the pin tables of each configuration */
	std::vector<int> _outs_refs;
	std::vector<Param> _params;
	bool _has_inline_display = false;

	std::unique_ptr<LuaMemoryPool> _pool;
	std::unique_ptr<LuaState> _lua;
	int _run_ref;                       /* dsp_run */
	int _ins_ref;                       /* the tables of buffers handed to it */
	int _outs_ref;
	std::vector<LuaProcSamples*> _in_buffers; /* the interpreter's */
	std::vector<LuaProcSamples*> _out_buffers;

	std::atomic<bool> _failed { false };
	std::atomic<bool> _failure_told { false };
	char _why[256];
	std::unique_ptr<std::atomic<float>[]> _shared;
	std::atomic<bool> _queue_draw { false };

	uint32_t first_control () const { return _max_in + _max_out; }
	void setup_dsp (); /* the process thread's interpreter (throws) */
	static void bind_environment (lua_State*, LuaProc const*, bool writing);
	static int ctrl_get (lua_State*);
	static int shared_get (lua_State*);
	static int shared_set (lua_State*);
	static int shared_queue_draw (lua_State*);
};

} /* namespace VELMOR */
