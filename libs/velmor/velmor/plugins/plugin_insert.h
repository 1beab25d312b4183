#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "zelt/ringbuffer.h"

#include "velmor/process/buffer.h"
#include "velmor/process/processor.h"
#include "velmor/process/retired_versions.h"
#include "velmor/plugins/chan_mapping.h"
#include "velmor/plugins/plug_insert_base.h"

namespace VELMOR {

class IO;
class SideChain;

/* A plug-in in a route's processor chain: one or more instances of one
 * plug-in (replicated to cover the route's channels), wired to the route's
 * buffers through input, output and pass-through maps (pin routing), with an
 * automation control per input port and a read-only control per output
 * port.
 *
 * Threads: configuration, maps, state and presets belong to the GUI thread
 * (or the session loader) and are published whole to the process thread,
 * which runs the insert without allocating, locking or touching files.
 * Deactivating bypasses the plug-ins with a short crossfade (no click);
 * an inactive insert still runs (as a pass-through) so that its channel
 * count stays what the route was configured for. */
class PluginInsert : public Processor, public PlugInsertBase
{
public:
	/* owned by the route's processor list; a plug-in given here is added as the first
	 * instance (add_plugin) */
	PluginInsert (Session&, std::shared_ptr<Plugin> = std::shared_ptr<Plugin> ());
	~PluginInsert ();
	/* the insert goes: its plug-ins announce it too (DropReferences of each) */
	void drop_references () override;

	/* ---- plug-ins */
	/* the first instance (the insert replicates it as configuration needs) */
	void add_plugin (std::shared_ptr<Plugin>);
	/* how many instances run; plugin (n) is instance n (the first for n past the end,
	 * null without any) */
	uint32_t get_count () const override { return (uint32_t) _plugins.size (); }
	std::shared_ptr<Plugin> plugin (uint32_t num = 0) const override;
	UIElements ui_elements () const override;
	/* an insert hidden from the user (a console section) offers none */
	bool provides_stats () const override { return display_to_user (); }
	/* the control of a port, shared by every instance; null when the port has none */
	std::shared_ptr<AutomationControl> plugin_control (uint32_t port) const override;
	bool has_automatables () const { return !_plugin_controls.empty (); }
	/* the plug-in's name (the insert takes it when the plug-in is added) */
	std::string display_name () const override;

	/* ---- Processor */
	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool result_required) override;
	void prefetch_run () const override;
	void const* run_state () const override { return &_rt; }
	/* the plug-ins forget what earlier cycles left in them (Plugin::flush_state) */
	void flush_buffers (samplecnt_t) override;
	/* non-real-time: the engine's largest block from now on */
	void set_block_size (pframes_t);
	/* how many instances and which outputs `in` needs, as the strict I/O, custom and
	 * preset settings allow; configure_io takes it and publishes the new maps */
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	bool configure_io (ChanCount in, ChanCount out) override;
	/* the plug-in's reported latency and tail */
	samplecnt_t signal_latency () const override;
	samplecnt_t signal_tailtime () const;
	/* The console's own processors ring for no longer than their look-ahead
	 * and settle within their slowest hold and release; a plug-in of another
	 * kind rests only where it reports its tail, and none that a side chain
	 * feeds (what the insert knew at its last configure_io). */
	samplecnt_t rest_tail () const override;
	samplecnt_t rest_settle () const override;
	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;
	ChannelStripType channel_strip_type () const override { return _strip_type; }

	/* not the process thread: returns once no cycle that began before the call
	 * still runs the insert */
	void wait_for_process_cycle () override;
	/* and the route looks again whether its chain may rest */
	void controls_changed () override;
	/* A MIDI event from outside the route (a GUI's keyboard, a program
	 * change): queued without a lock and heard by the plug-ins' first MIDI
	 * input at the start of the next cycle, with whatever the route brings.
	 * Any one thread but the process thread; false when the queue is full or
	 * the event is not a MIDI message (1 to 255 bytes). */
	bool write_immediate_event (size_t size, uint8_t const* data);
	/* the plug-ins take MIDI */
	bool has_midi_input () const;

	/* bypass: the same as deactivate and activate (with the crossfade) */
	void enable (bool yn) { yn ? activate () : deactivate (); }
	bool enabled () const { return active (); }

	/* ---- configuration */
	/* the plug-in's own pin counts */
	ChanCount natural_input_streams () const override;
	ChanCount natural_output_streams () const override;
	/* what the plug-ins are given in all (route channels and side-chain inputs) */
	ChanCount internal_streams () const { return _configured_internal; }
	/* the pins of all instances together */
	ChanCount required_buffers () const { return _required_buffers; }

	/* The routing of instance `num`: its pins to buffer channels (both maps go from
	 * a pin to a channel). The pass-through map goes from output channel to input
	 * channel; it feeds the outputs that no pin writes. */
	ChanMapping input_map (uint32_t num) const;
	ChanMapping output_map (uint32_t num) const;
	ChanMapping thru_map () const { return _thru_map; }
	/* set by people (the pin editor): the maps are kept as given while the
	 * configuration stays; a map that names channels out of range is refused */
	bool set_input_map (uint32_t num, ChanMapping);
	bool set_output_map (uint32_t num, ChanMapping);
	bool set_thru_map (ChanMapping);
	/* back to the maps the configuration makes by itself */
	bool reset_map (bool emit = true);
	/* MIDI goes around the plug-ins (an audio plug-in on a MIDI track) */
	bool has_midi_bypass () const;

	/* Strict I/O: the insert gives out as many channels as it takes. */
	void set_strict_io (bool);
	bool strict_io () const { return _strict_io; }
	/* Custom configuration: the instance count and the outputs as set by people. */
	bool custom_cfg () const { return _custom_cfg; }
	void set_custom_cfg (bool);
	/* custom: `num` instances (false for 0), each output count times that; announced
	 * by PluginConfigChanged */
	bool set_count (uint32_t num);
	void set_outputs (ChanCount);
	ChanCount custom_out () const { return _custom_out; }

	/* Output presets: plug-ins whose outputs can be chosen (instruments).
	 * true for a plug-in of more than two outputs fed by MIDI (or by no audio) */
	bool has_output_presets (ChanCount in = ChanCount (DataType::MIDI, 1), ChanCount out = ChanCount (DataType::AUDIO, 2));
	void set_preset_out (ChanCount);
	ChanCount preset_out () const { return _preset_out; }
	/* a new insert takes the configuration and maps of one it replaces */
	bool pre_seed (ChanCount in, ChanCount out, ChanMapping const& im, ChanMapping const& om, ChanMapping const& tm);

	/* ---- side-chain input
	 * An input of the insert's own whose channels come after the route's (audio
	 * channel in_channels + n is its n-th audio port) for the pin maps to route
	 * to the plug-ins' side-chain pins. Made with one audio port per pin the
	 * plug-in calls side-chain (one when it names none); the route that owns the
	 * insert adds and removes it (Route::add_remove_sidechain) and configures
	 * itself again. GUI thread. */
	bool add_sidechain (uint32_t n_audio = 0, uint32_t n_midi = 0);
	bool del_sidechain ();
	std::shared_ptr<SideChain> sidechain () const { return _sidechain; }
	std::shared_ptr<IO> sidechain_input () const;
	bool has_sidechain () const { return (bool) _sidechain; }
	/* the audio pins of one instance that the plug-in marks as side-chain inputs */
	uint32_t sidechain_pins () const;
	/* the side-chain input hears this IO (a send's output, say) */
	bool sidechain_fed_by (std::shared_ptr<const IO>) const;

	/* ---- console strip */
	bool is_channelstrip () const { return _strip_type != NotChannelStrip; }
	void set_channelstrip (ChannelStripType t) { _strip_type = t; }

	/* ---- analysis */
	/* a separate instance with the same values, for the GUI's impulse analysis */
	std::shared_ptr<Plugin> get_impulse_analysis_plugin ();
	/* collect the next `nframes` of input and output; AnalysisDataGathered follows
	 * (from deliver_process_notices, not the process thread) with the buffers
	 * they were collected in, which are then the listeners' own: a later
	 * collection fills buffers of its own */
	void collect_signal_for_analysis (samplecnt_t nframes);
	ZELT::Signal<void (std::shared_ptr<BufferSet>, std::shared_ptr<BufferSet>)> AnalysisDataGathered;
	/* Not the process thread (the session's butler): hands collected data on and
	 * reports a latency that the plug-in changed by itself and its requests to be drawn. */
	void deliver_process_notices ();

	/* A plug-in that puts out samples that are not numbers (NaN) or are
	 * infinite: the process thread silences each channel it finds them in, so
	 * that nothing after it (a meter, the outputs, a file) ever gets them, and
	 * notes it; deliver_process_notices names it once, in the log and through
	 * this signal (the plug-in's name, its route's), for the user. */
	static ZELT::Signal<void (std::string, std::string)> NonFiniteOutput;
	/* it did, and was named */
	bool non_finite_output_told () const { return _non_finite_told; }

	ZELT::Signal<void ()> PluginIoReConfigure;
	ZELT::Signal<void ()> PluginMapChanged;
	ZELT::Signal<void ()> PluginConfigChanged;

	/* for a session that adopts another's state */
	void update_id (ZELT::ID);

	static const std::string state_node_name;

private:
	/* what the process thread runs: everything it needs, made together */
	/* (the first line holds all that a cycle of a plug-in run in place on
	 * the route's channels reads of it) */
	struct alignas (64) RtConfig {
		uint64_t id = 0;                          /* unique per configuration published */
		uint32_t count = 0;
		uint32_t in_pins = 0, out_pins = 0;       /* audio, per instance */
		uint32_t midi_in_pins = 0, midi_out_pins = 0;
		uint32_t in_channels = 0, out_channels = 0;
		uint32_t in_midi_channels = 0;
		uint32_t out_midi_channels = 0;
		uint32_t capacity = 0;                    /* frames per run of the plug-ins */
		bool runnable = false;                    /* instances to run, as many as `count` */
		bool in_place = false;                    /* pins are the buffers themselves */
		bool fixed_block = false;
		/* in place with pin n on channel n of all instances together, no side-chain
		 * and no MIDI pins: the pins are the channels' buffers in order (those
		 * beyond the channels their scratch buffers, given their input first),
		 * nothing else is looked up but the second line */
		bool direct = false;
		bool midi_unwritten_any = false;
		Plugin* first = nullptr;                  /* plugins[0] */
		/* direct: the pins beyond the channels (each with the channel it hears,
		 * or -1 for silence) and where their scratch buffers begin */
		float* scratch0 = nullptr;                /* scratch_out[0]: pin j's is scratch0 + j * capacity */
		float* silence = nullptr;
		uint32_t n_extra = 0;
		int8_t extra_src[16] = {};
		/* (the rest as the pin maps need it) */
		std::vector<uint32_t> midi_unwritten;    /* MIDI output channels beyond the inputs that no pin writes */
		uint32_t sc_channels = 0;                 /* audio channels of the side-chain, after in_channels */
		uint32_t sc_midi_channels = 0;            /* MIDI channels of the side-chain, after in_midi_channels */
		std::shared_ptr<IO> sc_io;                /* kept alive while a cycle may read it */
		std::unique_ptr<BufferSet> sc_bufs;
		std::vector<uint32_t> inplace_extra;      /* in place: the pins beyond the channels */
		std::vector<Plugin*> plugins;
		std::vector<int32_t> in_src;              /* [instance * in_pins + pin] -> channel or -1 */
		std::vector<int32_t> out_dst;             /* [instance * out_pins + pin] -> channel or -1 */
		std::vector<int32_t> midi_in_src;
		std::vector<int32_t> midi_out_dst;
		std::vector<int32_t> out_src;             /* per output channel: the pin (instance * out_pins + pin) that writes it, or -1 */
		std::vector<uint8_t> out_sum;             /* per output channel: further pins add to it */
		std::vector<int32_t> thru_src;            /* per output channel without a pin: input channel or -1 */
		std::vector<int32_t> bypass_src;          /* per output channel: what a bypassed insert gives */
		std::vector<float> storage;
		std::vector<float*> scratch_out;          /* per pin */
		std::vector<float*> stash;                /* per output channel: a copy of its pass-through or dry input */
		/* run-time pointer tables (only the process thread writes them) */
		mutable std::vector<float*> pin_in;
		mutable std::vector<float*> pin_out;
		mutable std::vector<MidiBuffer*> midi_in;
		mutable std::vector<MidiBuffer*> midi_out;
		/* the controls, for pushing their values into the plug-ins */
		std::vector<PluginControl*> controls;
	};

	void make_plugins (uint32_t count);
	/* the natural configuration for `in` (count, outputs, maps) */
	bool configure_for (ChanCount const& in, uint32_t& count, ChanCount& out) const;
	void make_default_maps (ChanCount const& in, ChanCount const& out);
	void publish_rt_config ();
	bool maps_fit (ChanMapping const&, bool input) const;
	/* a pass-through map names outputs (its keys) fed from inputs (its values) */
	bool thru_fits (ChanMapping const&) const;
	/* the maps of the instances that remain, the default ones for new instances */
	void keep_drawn_maps (ChanCount const& in, ChanCount const& out);

	void run_plugins (RtConfig const&, BufferSet&, PluginCycle const&, pframes_t nframes, pframes_t offset);
	void run_chunk (RtConfig const&, BufferSet&, PluginCycle const&, pframes_t n, pframes_t offset, bool automation);
	void bypass (RtConfig const&, BufferSet&, pframes_t nframes);
	void set_midi_outputs (RtConfig const&, BufferSet&, bool bypassed) const;

	std::vector<std::shared_ptr<Plugin>> _plugins;
	std::map<uint32_t, ChanMapping> _in_map;
	std::map<uint32_t, ChanMapping> _out_map;
	ChanMapping _thru_map;
	bool _maps_from_user = false;
	bool _strict_io = false;
	bool _custom_cfg = false;
	ChanCount _custom_out;
	uint32_t _custom_count = 1;
	ChanCount _preset_out;
	ChanCount _configured_internal;
	std::shared_ptr<SideChain> _sidechain;
	ZELT::ScopedConnectionList _sidechain_connection;
	void sidechain_ports_changed ();
	void adopt_sidechain (std::shared_ptr<SideChain>);
	void remap_sidechain_pins (bool to_sidechain);
	ChanCount _required_buffers;
	ChannelStripType _strip_type = NotChannelStrip;
	/* the plug-in's own tail beyond its latency, or unknown_tail (set by configure_io) */
	std::atomic<samplecnt_t> _rest_tail { unknown_tail };

	/* What every cycle reads and the process thread writes of the insert, on
	 * one line that other threads write only when they queue something */
	alignas (64) std::atomic<RtConfig const*> _rt { nullptr };
	/* set after immediate events were queued: beside `_rt`, which every cycle
	 * reads, so that a cycle need not look into the queue to learn it is empty */
	std::atomic<bool> _immediate_pending { false };
	bool _immediate_this_cycle = false;
	float _wet = 1.f; /* the crossfade between bypass (0) and the plug-ins (1) */
	/* process thread only: what the plug-ins were last given the controls' values for */
	uint32_t _pushed_serial = 0;
	uint64_t _pushed_config = 0;
	samplecnt_t _rt_latency = 0;
	std::atomic<samplecnt_t> _analysis_wanted { 0 }; /* (see analysis capture below) */
	/* where the next run reads (the configuration, the instances' memory that
	 * run_pins goes through): asked for ahead of it; set with each configuration */
	static const uint32_t n_run_memory = 8;
	std::atomic<void const*> _run_memory[n_run_memory] = {};

	RetiredVersions<RtConfig> _retired;

	/* the queue of immediate events (a size byte, then the bytes) and the
	 * process thread's buffer they are read into */
	std::unique_ptr<ZELT::RingBuffer<uint8_t>> _immediate;
	std::unique_ptr<MidiBuffer> _immediate_buf;
	bool take_immediate_events ();

	/* analysis capture: made and handed on off the process thread, filled by
	 * it only while it holds the lock, which it only ever tries (a cycle that
	 * finds it taken collects nothing); the buffers, how much is wanted and
	 * how much is had change only under it (wanted: above, read without it
	 * first so that a cycle with nothing to collect never touches the lock) */
	std::mutex _analysis_lock;
	std::shared_ptr<BufferSet> _analysis_in;
	std::shared_ptr<BufferSet> _analysis_out;
	samplecnt_t _analysis_have = 0;

	/* the process thread's notices, taken by the butler: on a line of their own,
	 * away from what every cycle reads */
	alignas (64) std::atomic<bool> _latency_changed { false };
	std::atomic<bool> _analysis_ready { false };
	std::atomic<bool> _non_finite { false };
	bool _non_finite_told = false;
	/* the process thread: silences the output channels that hold a sample that
	 * is not finite; true when it found one */
	bool silence_non_finite (RtConfig const&, BufferSet&, pframes_t);
};

} /* namespace VELMOR */
