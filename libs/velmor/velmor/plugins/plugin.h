#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "zelt/signals.h"

#include "noktal/parameter.h"

#include "velmor/util/types.h"
#include "velmor/process/chan_count.h"
#include "velmor/control/automation_types.h"
#include "velmor/plugins/plugin_types.h"
#include "velmor/plugins/chan_mapping.h"
#include "velmor/plugins/plugin_info.h"

class XMLNode;

namespace VELMOR {

class BufferSet;
class MidiBuffer;
class Session;

/* Where and at what speed the transport stands for one run of a plug-in. */
struct PluginCycle {
	samplepos_t start = 0;
	samplepos_t end = 0;
	double speed = 0.0;
};

/* One loaded plug-in instance of any format. A plug-in insert holds one or
 * more of them (one per replicated instance).
 *
 * Threads: everything but run_pins()/connect_and_run() and the value
 * accessors marked "any thread" belongs to one non-real-time thread at a
 * time (the GUI thread or a loader). run_pins() is the process thread's:
 * it never allocates, locks or touches files. A non-real-time call that
 * changes the instance's inner state (state restore, preset load with
 * state, activation) first keeps the process thread out (see RunGuard)
 * and lets it in again afterwards: meanwhile the process thread skips the
 * plug-in for the cycle (its outputs pass the input through). */
class Plugin : public std::enable_shared_from_this<Plugin>
{
public:
	Plugin (Session&, std::shared_ptr<PluginInfo const>);
	virtual ~Plugin ();

	/* ---- identity */
	virtual std::string unique_id () const = 0;
	virtual std::string name () const = 0;
	virtual std::string maker () const = 0;
	virtual std::string label () const { return name (); }
	virtual PluginType type () const = 0;
	std::shared_ptr<PluginInfo const> info () const { return _info; }
	/* a fresh instance of the same plug-in (replication, analysis); empty on failure */
	virtual std::shared_ptr<Plugin> clone () const = 0;

	/* ---- ports and parameters: indices are the format's port indices */
	virtual uint32_t parameter_count () const = 0;
	virtual bool parameter_is_control (uint32_t) const = 0;
	virtual bool parameter_is_audio (uint32_t) const = 0;
	virtual bool parameter_is_input (uint32_t) const = 0;
	virtual bool parameter_is_output (uint32_t p) const { return !parameter_is_input (p); }
	virtual std::string parameter_name (uint32_t) const = 0;
	virtual std::string parameter_symbol (uint32_t p) const { return parameter_name (p); }
	/* 0 when it is a control port; -1 when not */
	virtual int get_parameter_descriptor (uint32_t, ParameterDescriptor&) const = 0;
	/* Any thread: the value the port has (for outputs: after the last run). */
	float get_parameter (uint32_t p) const;
	/* Any thread, the process thread included: takes effect at the next run. */
	void set_parameter (uint32_t p, float v);
	/* the inputs that automation may drive: every control input */
	virtual std::set<Noktal::Parameter> automatable () const;
	/* the port that reports latency, or -1 */
	int latency_port () const { return _latency_port; }
	/* a host-side port that generic editors do not show (it is still a control) */
	virtual bool parameter_is_hidden (uint32_t) const { return false; }

	/* The plug-in's natural pin counts (audio and MIDI). */
	virtual ChanCount input_streams () const = 0;
	virtual ChanCount output_streams () const = 0;
	/* the port index of the n-th audio (or MIDI) input or output pin */
	virtual uint32_t pin_port (DataType, bool input, uint32_t n) const = 0;
	virtual std::string pin_name (DataType, bool input, uint32_t n) const;
	/* What a pin is for: its name, the group of pins it belongs to (a stereo
	 * pair of a multi-output instrument, say) and its channel in that group,
	 * and whether it is a side-chain input. A plug-in that says nothing of
	 * groups has its audio pins paired in order ("Out 1" is outputs 0 and 1,
	 * ...; an odd last pin is a group of its own). */
	struct IOPortDescription {
		std::string name;
		std::string group_name;
		uint32_t group_channel = 0;
		bool is_sidechain = false;
	};
	virtual IOPortDescription describe_io_port (DataType, bool input, uint32_t n) const;
	/* An instrument's own MIDI names: the model it calls itself and its MIDI name
	 * document (MIDNAM text); false when it has none. GUI thread. */
	virtual bool midnam (std::string& model, std::string& document) const { return false; }

	/* the audio output counts the plug-in can be configured with, ascending;
	 * 0 stands for any number; empty when its outputs are fixed */
	virtual std::set<uint32_t> possible_output () const { return std::set<uint32_t> (); }

	/* ---- MIDI programs: the bank and program each channel was last sent */
	/* a plug-in that takes MIDI keeps them */
	bool knows_bank_patch () const { return input_streams ().n_midi () > 0; }
	/* bank x 128 + program of channel 0..15 (the bank being MSB x 128 + LSB);
	 * all ones while the channel was sent no program; any thread */
	uint32_t bank_patch (uint8_t chn) const;
	/* process thread: follows the bank selects and program changes of what
	 * the plug-in is given in this cycle */
	void read_bank_patch (MidiBuffer const&);
	/* any thread: the channels (a bit each) whose program changed since the
	 * last call */
	uint16_t take_bank_patch_changes ();
	/* the program of a channel changed (emitted off the process thread) */
	ZELT::Signal<void (uint8_t)> BankPatchChange;

	/* GUI thread: hands the plug-in's own MIDI names (midnam) to the MIDI
	 * patch manager again; UpdatedMidnam when what it holds changed */
	void read_midnam ();
	/* the model of those names, empty when the plug-in has none */
	std::string midnam_model () const { return _midnam_model; }
	ZELT::Signal<void ()> UpdatedMidnam;

	/* ---- processing */
	virtual void activate () = 0;
	virtual void deactivate () = 0;
	/* Not the process thread: forget what earlier runs left in the instance
	 * (filter memories, delay lines, envelopes), as a fresh activation does, so
	 * that a render or an export starts from silence. The process thread passes
	 * the input through while this runs. */
	virtual void flush_state () {}
	/* non-real-time: the engine's largest block from now on */
	virtual void set_block_size (pframes_t) {}
	/* The plug-in's own latency and tail, in samples (any thread). */
	virtual samplecnt_t signal_latency () const;
	virtual samplecnt_t signal_tailtime () const { return 0; }
	/* Runs the plug-in for `nframes` samples on its pins: `audio_in[i]` is input
	 * pin i (its buffer may be the same as an output pin's when the plug-in allows
	 * it: see inplace_broken()), `audio_out[i]` output pin i; MIDI pins the same
	 * way (null for none). Process thread. False when the plug-in did not run (a
	 * non-real-time call held it out): the caller passes the input through. */
	virtual bool run_pins (PluginCycle const&, float* const* audio_in, float* const* audio_out,
	                       MidiBuffer* const* midi_in, MidiBuffer* const* midi_out, pframes_t nframes) = 0;
	/* The same on a buffer set, through the given maps (pin -> buffer channel,
	 * for the inputs and for the outputs). Used to run an instance off the
	 * insert (analysis): any thread that owns the instance. Returns 0 when run. */
	int connect_and_run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed,
	                     ChanMapping const& in, ChanMapping const& out, pframes_t nframes, samplecnt_t offset);
	/* Not the process thread (the insert, as it publishes a configuration):
	 * where the memory that run_pins reads and writes besides the plug-in's own
	 * begins, at most `max` addresses into `out`; the count. The insert asks for
	 * them ahead of a run (prefetch hints only: the addresses stay valid for the
	 * instance's life). */
	virtual uint32_t run_memory (void const** out, uint32_t max) const;
	/* The plug-in cannot take the same buffer for an input and an output. */
	virtual bool inplace_broken () const { return false; }
	/* The plug-in needs every run to have the same length (no splitting of cycles). */
	virtual bool requires_fixed_block_length () const { return false; }

	/* ---- presets */
	struct PresetRecord {
		PresetRecord () : user (true), valid (false) {}
		PresetRecord (std::string const& u, std::string const& l, bool usr = true, std::string const& d = "")
			: uri (u), label (l), description (d), user (usr), valid (true) {}
		bool operator< (PresetRecord const& o) const { return label < o.label; }
		bool operator== (PresetRecord const& o) const { return uri == o.uri && label == o.label; }
		std::string uri;
		std::string label;
		std::string description;
		bool user;
		bool valid;
	};
	/* factory presets first, then the user's, each sorted by label */
	std::vector<PresetRecord> get_presets ();
	PresetRecord const* preset_by_label (std::string const&);
	PresetRecord const* preset_by_uri (std::string const&);
	virtual bool load_preset (PresetRecord);
	/* saves the current values as a user preset (replacing one of that name);
	 * the record's uri is empty when it could not be saved */
	PresetRecord save_preset (std::string const& name);
	void remove_preset (std::string const& name);
	/* forget which preset was loaded last */
	void clear_preset ();
	PresetRecord last_preset () const { return _last_preset; }
	bool parameter_changed_since_last_preset () const { return _parameter_changed_since_last_preset; }
	/* Not the process thread: a person or automation moved a value (the last
	 * preset no longer describes the plug-in). */
	void parameter_changed_externally ();

	ZELT::Signal<void ()> PresetAdded;
	ZELT::Signal<void ()> PresetRemoved;
	ZELT::Signal<void ()> PresetLoaded;
	ZELT::Signal<void ()> PresetDirty;
	/* a user preset of some instance of a plug-in was added or removed: (unique id, the
	 * instance that did it, added) */
	static ZELT::Signal<void (std::string, Plugin*, bool)> PresetsChanged;
	/* where the user presets of a plug-in live, and what they are (by label),
	 * without making the plug-in */
	static std::string user_preset_file (PluginType, std::string const& unique_id);
	static std::vector<PresetRecord> user_presets (PluginType, std::string const& unique_id);

	/* ---- state */
	/* the plug-in's node: its values and the format's own state */
	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);
	/* the name of the node get_state makes ("ladspa", "lv2") */
	std::string get_state_node_name () const { return state_node_name (); }
	/* The folder for files that the plug-in's state refers to (inside the session's
	 * plug-ins folder). Non-real-time. */
	void set_state_dir (std::string const& d) { _state_dir = d; }
	std::string state_dir () const { return _state_dir; }

	/* ---- inline display (a small picture the processor box shows) */
	struct DisplayImageSurface {
		unsigned char* data = nullptr; /* ARGB32, premultiplied */
		int width = 0;
		int height = 0;
		int stride = 0;
	};
	virtual bool has_inline_display () const { return false; }
	/* the plug-in wants its inline display shown in its generic editor too */
	virtual bool inline_display_in_gui () const { return false; }
	/* GUI thread: the plug-in draws at most `w` x `max_h`; null when it cannot */
	virtual DisplayImageSurface* render_inline_display (uint32_t w, uint32_t max_h) { return nullptr; }
	/* Any thread: true (once) when the plug-in asked to be drawn again since the
	 * last call; the insert then emits QueueDraw off the process thread. */
	virtual bool take_queue_draw () { return false; }
	/* the plug-in asks to be drawn again (emitted on the session's butler thread) */
	ZELT::Signal<void ()> QueueDraw;
	/* the insert that runs it is going: whoever shows it lets go (its displays
	 * stop following it); emitted by the insert's drop_references */
	ZELT::Signal<void ()> DropReferences;

	/* The plug-in's documentation text. */
	virtual std::string get_docs () const { return std::string (); }
	/* what the plug-in says of one parameter; empty when nothing */
	virtual std::string get_parameter_docs (uint32_t) const { return std::string (); }

	Session& session () const { return _session; }

	/* ---- keeping the process thread out of the instance (see the class comment) */
	class RunGuard {
	public:
		/* Process thread: true when the run may go ahead; then leave() after it.
		 * Costs two plain loads and a plain store: the fence that keeps the store
		 * of `_running` before the load of `_blocked` is made by block() on every
		 * thread of the process at once (a process-wide barrier), not here on
		 * every run; only where the system has no such barrier is it made here. */
		bool try_enter ()
		{
			if (_blocked.load (std::memory_order_acquire)) {
				return false;
			}
			_running.store (true, std::memory_order_relaxed);
			if (__builtin_expect (!_process_barrier, 0)) {
				std::atomic_thread_fence (std::memory_order_seq_cst);
			} else {
				std::atomic_signal_fence (std::memory_order_seq_cst);
			}
			if (_blocked.load (std::memory_order_relaxed)) {
				_running.store (false, std::memory_order_release);
				return false;
			}
			return true;
		}
		void leave () { _running.store (false, std::memory_order_release); }
		/* Not the process thread: waits until no run is under way and none can start. */
		void block ();
		void unblock () { _blocked.store (false, std::memory_order_release); }
	private:
		std::atomic<bool> _blocked { false };
		std::atomic<bool> _running { false };
		/* block() has the process-wide barrier (set once as the library loads; until
		 * then, and where the system has none, try_enter() fences itself) */
		static bool _process_barrier;
	};
	class Exclusive {
	public:
		Exclusive (Plugin const& p) : _g (p._run_guard) { _g.block (); }
		~Exclusive () { _g.unblock (); }
	private:
		RunGuard& _g;
	};

protected:
	friend class Exclusive;

	/* the format's own state beside the port values */
	virtual void add_state (XMLNode&) const {}
	virtual int set_state_extra (XMLNode const&, int version) { return 0; }
	virtual std::string state_node_name () const = 0;
	/* factory presets of the format (none by default) */
	virtual void find_factory_presets (std::vector<PresetRecord>&) {}
	virtual bool load_factory_preset (PresetRecord const&) { return false; }
	/* the format's own state text for a user preset (beside the values), and its restore */
	virtual std::string preset_state () const { return std::string (); }
	virtual void restore_preset_state (std::string const&) {}

	/* sized by the format once its ports are known */
	void allocate_ports (uint32_t nports);
	/* the run's copy of the control values: the process thread reads the inputs from
	 * `_shadow` into the ports before a run (when one changed since the last run)
	 * and publishes the outputs after it */
	void pull_control_inputs ();
	void push_control_outputs ();

	/* what every run reads, together on one line */
	alignas (64) mutable RunGuard _run_guard;
	std::atomic<uint32_t> _controls_serial { 1 };  /* counts the changes of the inputs in `_shadow` */
	uint32_t _pulled_serial = 0;                   /* process thread: the count the ports hold */
	uint32_t _nports = 0;
	int _latency_port = -1;
	float* _control_data = nullptr;              /* connected to the control ports */
	std::unique_ptr<std::atomic<float>[]> _shadow; /* what other threads read and write */
	std::vector<uint32_t> _control_outputs;      /* port indices */
	std::vector<uint32_t> _control_inputs;

	Session& _session;
	std::shared_ptr<PluginInfo const> _info;
	std::string _state_dir;

	PresetRecord _last_preset;
	bool _parameter_changed_since_last_preset = false;
	bool _presets_scanned = false;
	std::map<std::string, PresetRecord> _presets; /* by uri */

private:
	std::atomic<uint32_t> _bank_patch[16];
	std::atomic<uint16_t> _bank_patch_changed { 0 };
	uint8_t _bank_msb[16] = {};      /* process thread: the bank select */
	uint8_t _bank_lsb[16] = {};      /* that the next program change takes */
	std::string _midnam_model;
	std::string _midnam_document;
	std::string _midnam_key;         /* the patch manager's key of our document */

	std::string user_preset_file () const;
	bool load_user_preset (PresetRecord const&);
	bool read_user_presets (XMLNode*& root) const;
	void set_parameter_from_preset (uint32_t p, float v);
};

typedef std::shared_ptr<Plugin> PluginPtr;

} /* namespace VELMOR */
