#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "zelt/signals.h"

#include "velmor/util/types.h"
#include "velmor/mixer/stripable.h"
#include "velmor/control/automatable.h"
#include "velmor/control/muteable.h"
#include "velmor/control/slavable.h"
#include "velmor/music/scale_provider.h"
#include "velmor/control/controls.h"
#include "velmor/process/processor.h"
#include "velmor/mixer/io.h"
#include "velmor/process/buffer.h"
#include "velmor/process/retired_versions.h"

namespace VELMOR {

class Amp;
class UnknownProcessor;
class AudioBackend;
class PeakMeter;
class Delivery;
class InternalSend;
class InternalReturn;
class Send;
class Pannable;
class PannerShell;
class Panner;
class RouteGroup;
class PolarityProcessor;
class DelayLine;
class MonitorProcessor;
class PluginInsert;
class BusSend;
class InstrumentInfo;
class SurroundSend;
class SurroundReturn;
class ChannelStrip;
class ReadOnlyControl;
class Track;
class DiskReader;
class ExportTap;
class DiskWriter;

/* What changed in a route's processors, as processors_changed tells it. */
struct RouteProcessorChange {
	enum Type {
		GeneralChange = 0x0,
		MeterPointChange = 0x1,
		RealTimeChange = 0x2,
		SendReturnChange = 0x4,
		CustomPinChange = 0x8,
		/* only a plug-in's pin map changed: its pin editor follows it by itself */
		PinMapChange = 0x10
	};
	RouteProcessorChange () : type (GeneralChange), meter_visibly_changed (true) {}
	RouteProcessorChange (Type t) : type (t), meter_visibly_changed (true) {}
	RouteProcessorChange (Type t, bool m) : type (t), meter_visibly_changed (m) {}
	Type type;
	bool meter_visibly_changed;
};

/* A signal path: inputs, a chain of processors and outputs, with the
 * controls of a mixer strip. Busses are plain routes, tracks derive from it. */
namespace Properties {
	/* a route's key in force, or its key-enforcement policy, changed */
	extern ZELT::PropertyDescriptor<bool> musical_mode;
	extern ZELT::PropertyDescriptor<bool> key_enforcement;
}

/* Owned by the session's route list through shared pointers; made and changed in
 * the GUI thread (or the thread that loads the session), run by the process
 * threads through roll/no_roll. The processor list is under `_processor_lock`;
 * the process thread never takes it but reads the published ProcessBlock. */
class Route : public Stripable, public Muteable, public Soloable, public Slavable, public Automatable, public Monitorable, public ScaleProvider
{
public:
	typedef std::vector<std::shared_ptr<IO>> IOVector;

	Route (Session&, std::string const& name, PresentationInfo::Flag flag = PresentationInfo::Flag (0), DataType default_type = DataType::AUDIO);
	virtual ~Route ();

	/* makes the route's own processors, ports and controls; 0 on success, after construction */
	virtual int init ();

	/* the ports the route receives on and sends from */
	std::shared_ptr<IO> input () const { return _input; }
	std::shared_ptr<IO> output () const { return _output; }
	/* all_* also give the ports of its inserts and sends that have their own */
	IOVector all_inputs () const;
	IOVector all_outputs () const;

	ChanCount n_inputs () const { return _input->n_ports (); }
	ChanCount n_outputs () const { return _output->n_ports (); }

	/* an inactive route runs none of its processors and keeps its outputs silent;
	 * a route of an active group with a shared active state takes the group along */
	bool active () const { return _active; }
	/* Any thread: whether the route's chain stood still in its last cycle: the
	 * transport stopped, its input silent for longer than its processors' tails
	 * and settling (Processor::rest_tail), its meters fallen. It runs its chain
	 * again in the first cycle whose input has sound. */
	bool resting () const { return _resting.load (std::memory_order_relaxed); }
	/* Any thread, after a change that can make a resting chain give or show
	 * something else (a parameter or automation value, a processor switched on
	 * or off, a meter asked for a reset, a solo): the chain runs once more and
	 * looks again whether it may rest. A chain at rest asks none of its
	 * processors anything until then. */
	void unsettle () { _rest_unsettled.store (true, std::memory_order_release); }
	/* whether something unsettled the chain since it last looked */
	bool rest_unsettled () const { return _rest_unsettled.load (std::memory_order_acquire); }
	void set_active (bool yn, void* src);

	/* a legal port name without trailing white space */
	static std::string ensure_track_or_route_name (std::string const&);
	/* false (nothing changed) when empty or taken by another route; renames the ports too */
	bool set_name (std::string const& str) override;
	static void set_name_in_state (XMLNode&, std::string const&, bool rename_playlist = true);

	/* the user's note on the route; `src` comes back with comment_changed */
	std::string comment () const { return _comment; }
	void set_comment (std::string const& str, void* src);

	/* strict I/O: a user's plug-in gets no more audio outputs than its inputs (custom
	 * pin set-ups aside); the chain is configured again; returns true */
	bool set_strict_io (bool);
	bool strict_io () const { return _strict_io; }

	bool denormal_protection () const { return _denormal_protection; }
	void set_denormal_protection (bool yn);

	/* ---- processors */

	/* Where a processor was refused: its index and the streams available there. */
	struct ProcessorStreams {
		ProcessorStreams (size_t i = 0, ChanCount c = ChanCount ()) : index (i), count (c) {}
		uint32_t index;
		ChanCount count;
	};

	/* Every call returns 0 when done; non-zero when refused (then nothing changed).
	 * A processor added without a position goes at the end of the user's part, before
	 * the volume, delay line and main outs; pre-fader goes before the fader. Adding
	 * a null, one already there or one of the route's own is refused, and so is a
	 * chain that cannot be configured (`err` then says where). Added processors are
	 * activated unless told otherwise; each change is announced by processors_changed. */
	int add_processor (std::shared_ptr<Processor>, Placement placement, ProcessorStreams* err = 0, bool activation_allowed = true);
	int add_processor_by_index (std::shared_ptr<Processor>, int index, ProcessorStreams* err = 0, bool activation_allowed = true);
	int add_processor (std::shared_ptr<Processor>, std::shared_ptr<Processor> before, ProcessorStreams* err = 0, bool activation_allowed = true);
	int add_processors (ProcessorList const&, std::shared_ptr<Processor> before, ProcessorStreams* err = 0);
	/* 1 when the processor is not on this route; the route's own (fader, meter,
	 * main outs and the like) cannot be removed */
	int remove_processor (std::shared_ptr<Processor>, ProcessorStreams* err = 0, bool need_process_lock = true);
	int remove_processors (ProcessorList const&, ProcessorStreams* err = 0);
	/* the Lua DSP plug-ins whose scripts wait for the user (ScriptHold), and
	 * making each of them in its place, to run */
	std::vector<std::shared_ptr<UnknownProcessor>> held_script_processors () const;
	void run_held_scripts ();
	/* `new_order` must hold exactly the processors the user sees now */
	int reorder_processors (ProcessorList const& new_order, ProcessorStreams* err = 0);
	/* removes the user's processors before (or after) the fader */
	void clear_processors (Placement);
	/* activates or deactivates every processor the user sees, the fader aside */
	void all_visible_processors_active (bool);
	/* A/B of the user's plug-ins (the console's sections aside): `forward`
	 * switches off those that run and remembers them; the next call without
	 * it switches on again those remembered, whichever view asks */
	void ab_plugins (bool forward);
	bool processors_reorder_needs_configure (ProcessorList const& new_order);

	/* Readers of the chain: copies taken under the processor lock, so they are safe
	 * from any thread but the process thread. `nth_processor` counts every processor,
	 * `nth_plugin` the user's plug-ins, `nth_send` the user's sends; none past the end. */
	void foreach_processor (std::function<void (std::weak_ptr<Processor>)> method) const;
	ProcessorList processors () const;
	std::shared_ptr<Processor> nth_processor (uint32_t n);
	std::shared_ptr<Processor> processor_by_id (ZELT::ID) const;
	std::shared_ptr<Processor> nth_plugin (uint32_t n) const;
	std::shared_ptr<Processor> nth_send (uint32_t n) const;
	/* the processor before which a new one of that placement goes */
	std::shared_ptr<Processor> before_processor_for_placement (Placement);
	/* the n-th processor the user sees */
	std::shared_ptr<Processor> before_processor_for_index (int);
	bool has_io_processor_named (std::string const&);
	/* the most channels any point of the chain carries (the route's buffers are this wide) */
	ChanCount max_processor_streams () const { return _processor_max_streams; }

	/* The route's own processors, made by init and owned by the route (null where a
	 * route of its kind has none): the fader and trim stages, the meter, the main outs. */
	std::shared_ptr<Amp> amp () const { return _amp; }
	std::shared_ptr<Amp> trim () const { return _trim; }
	std::shared_ptr<PeakMeter> peak_meter () override { return _meter; }
	std::shared_ptr<const PeakMeter> peak_meter () const override { return _meter; }
	std::shared_ptr<PeakMeter> shared_peak_meter () const { return _meter; }
	std::shared_ptr<Delivery> main_outs () const { return _main_outs; }
	/* The monitor bus's control room processor (cut, dim, solo, mono); empty on other routes. */
	virtual std::shared_ptr<MonitorProcessor> monitor_processor () const { return _monitor_processor; }
	std::shared_ptr<InternalReturn> internal_return () const { return _intreturn; }
	std::shared_ptr<PolarityProcessor> polarity () const { return _polarity; }
	std::shared_ptr<MonitorProcessor> monitor_control () const override { return _monitor_processor; }
	/* the first plug-in insert that is an instrument (MIDI in, audio out), or none */
	std::shared_ptr<Processor> the_instrument () const;
	/* the patch, note and controller names of what the route plays: its instrument
	 * plug-in's own, or the external instrument chosen (see InstrumentInfo) */
	InstrumentInfo& instrument_info ();
	/* a MIDI controller by the instrument's name for it, with its channel
	 * counted from 1 ("Modulation [1]", "Controller 20 [3]"): so it follows
	 * the instrument's names (GUI thread, as they are); other parameters as
	 * every automatable names them */
	std::string describe_parameter (Noktal::Parameter const&) override;

	/* ---- metering */
	/* the meter point asked for; the meter moves at once (MeterCustom keeps it where it is) */
	MeterPoint meter_point () const { return _pending_meter_point; }
	void set_meter_point (MeterPoint);
	MeterType meter_type () const;
	void set_meter_type (MeterType);
	/* where a track's disk reader and writer sit in the chain */
	DiskIOPoint disk_io_point () const { return _disk_io_point; }
	virtual void set_disk_io_point (DiskIOPoint p) { _disk_io_point = p; }

	/* ---- controls */
	/* The route's controls, made by init and owned by the route. */
	std::shared_ptr<GainControl> gain_control () const override { return _gain_control; }
	std::shared_ptr<GainControl> trim_control () const override { return _trim_control; }
	std::shared_ptr<GainControl> volume_control () const override { return _volume_control; }
	std::shared_ptr<SoloControl> solo_control () const override { return _solo_control; }
	std::shared_ptr<MuteControl> mute_control () const override { return _mute_control; }
	std::shared_ptr<PhaseControl> phase_control () const override { return _phase_control; }
	std::shared_ptr<SoloIsolateControl> solo_isolate_control () const override { return _solo_isolate_control; }
	std::shared_ptr<SoloSafeControl> solo_safe_control () const override { return _solo_safe_control; }
	std::shared_ptr<MonitorControl> monitoring_control () const override { return _monitoring_control; }
	std::shared_ptr<AutomationControl> pan_azimuth_control () const override;
	std::shared_ptr<AutomationControl> pan_width_control () const override;
	std::shared_ptr<AutomationControl> pan_elevation_control () const override;
	std::shared_ptr<AutomationControl> pan_frontback_control () const override;
	std::shared_ptr<AutomationControl> pan_lfe_control () const override;
	std::shared_ptr<AutomationControl> automation_control_recurse (Noktal::Parameter const&) const override;
	std::shared_ptr<AutomationControl> master_send_enable_control () const override { return _master_send_enable_control; }
	std::shared_ptr<AutomationControl> send_level_controllable (uint32_t n) const override;
	std::shared_ptr<AutomationControl> send_enable_controllable (uint32_t n) const override;
	std::string send_name (uint32_t n) const override;
	std::shared_ptr<VCA> vca_master (uint32_t n = 0) const override;

	/* the pan controls, shared by the main outs and the sends */
	std::shared_ptr<Pannable> pannable () const { return _pannable; }
	std::shared_ptr<Panner> panner () const;
	std::shared_ptr<PannerShell> panner_shell () const;

	/* The main volume of the master bus applies to its outputs (after the meter). */
	void set_volume_applies_to_output (bool);
	bool volume_applies_to_output () const { return _volume_applies_to_output; }

	/* ---- Muteable / Soloable */
	/* Muteable and Soloable, for the controls and the session's solo logic. */
	bool can_be_muted_by_others () const override;
	bool muted_by_others_soloing () const override;
	bool muted () const;
	void act_on_mute () override;
	void push_solo_upstream (int32_t delta) override;
	void push_solo_isolate_upstream (int32_t delta) override;
	bool is_safe () const override;
	bool can_solo () const override { return !(is_master () || is_monitor () || is_auditioner () || is_foldbackbus ()); }
	bool can_monitor () const override { return can_solo () || is_foldbackbus (); }
	bool soloed () const;
	bool solo_isolated () const;
	bool listening_via_monitor () const;
	void enable_monitor_send () override;

	MonitorState monitoring_state () const override;
	virtual MonitorState get_input_monitoring_state (bool recording, bool talkback) const { return MonitoringSilence; }

	/* ---- sends */
	/* the user's send from this route to `target` (not the console's bus sends), or none */
	std::shared_ptr<InternalSend> internal_send_for (std::shared_ptr<const Route> target) const;
	/* 0 when the send was added; -1 for no target, this route, a target without an
	 * internal return, a second send to it or a send that would make a loop */
	int add_aux_send (std::shared_ptr<Route>, std::shared_ptr<Processor> before);
	/* a send to a foldback bus, before or after the fader; -1 as add_aux_send */
	int add_foldback_send (std::shared_ptr<Route>, bool post_fader);
	/* removes the send to that route, if there is one */
	void remove_aux_or_listen (std::shared_ptr<Route>);
	void add_internal_return ();
	void add_send_to_internal_return (InternalSend*);
	void remove_send_from_internal_return (InternalSend*);
	/* Process thread: an internal send to this route left output in `cycle`
	 * (InternalSend::has_output); its return looks at its sends only then. */
	void note_internal_send_output (uint64_t cycle) { _sends_fed_in.store (cycle, std::memory_order_relaxed); }
	void listen_position_changed ();
	/* The listen (AFL/PFL) send to the monitor bus: made when the session has a
	 * monitor section, active while this route is listened to. */
	void remove_monitor_send ();
	void set_listen (bool);
	bool listening () const { return listening_via_monitor (); }
	std::shared_ptr<InternalSend> monitor_send () const { return _monitor_send; }

	/* ---- the graph */
	/* This route feeds `other` (through ports or sends). */
	bool feeds (std::shared_ptr<Route> other, bool* via_send_only = 0) const;
	/* directly, by its port connections and sends as they are now */
	bool direct_feeds_according_to_reality (std::shared_ptr<Route> other, bool* via_send_only = 0) const;
	bool direct_feeds_according_to_graph (std::shared_ptr<Route> other, bool* via_send_only = 0) const;
	/* True when the signal flow leaves or enters the session through ports of its own: an
	 * external send, an insert or a return (what a bounce or freeze cannot include). */
	bool has_external_redirects () const;
	/* the routes that feed this one directly (only through sends, when asked) */
	std::set<std::shared_ptr<Route>> signal_sources (bool via_sends_only = false);

	/* ---- editing time (route_shift.cc), GUI thread */
	/* Moves the automation of the route's, its processors' and its panner's
	 * controls at or after `pos` by `distance`; a negative distance takes out the
	 * span before `pos` it closes. Each list that changed is recorded in the
	 * session's open undo command. */
	void shift (Temporal::timepos_t const& pos, Temporal::timecnt_t const& distance);
	/* a stretch of the timeline taken elsewhere: [from, from + length) to `to` */
	struct RangeMove {
		Temporal::timepos_t from;
		Temporal::timecnt_t length;
		Temporal::timepos_t to;
	};
	/* Moves the automation of the same controls that lies in each range `from`
	 * to its `to` (all taken before any is put down, so that moves may overlap);
	 * what was at a destination is replaced, a vacated range is left to the
	 * line between its ends. Each list that changed is recorded in the open undo command. */
	void move_automation (std::vector<RangeMove> const&);

	/* ---- latency */
	/* the sum of the active processors' latencies, as the last update found it */
	samplecnt_t signal_latency () const { return _signal_latency; }
	/* with `incl_downstream`, also the compensation and what the outputs connect to */
	samplecnt_t playback_latency (bool incl_downstream = false) const;
	/* sums the latencies again; announces signal_latency_changed when it changed */
	samplecnt_t update_signal_latency (bool apply_to_delayline = false);
	void apply_latency_compensation ();
	/* the delay the route's delay line adds so that it lines up with the others */
	void set_latency_compensation (samplecnt_t);
	samplecnt_t latency_compensation () const { return _latency_compensation; }
	/* how late the route's outputs carry the timeline: what is at timeline
	 * sample t leaves them while the transport is at t + this (the latency
	 * of everything from the disk to them, compensation included); set by
	 * the session's latency update */
	samplecnt_t output_alignment () const { return _output_alignment; }
	void set_output_alignment (samplecnt_t l) { _output_alignment = std::max<samplecnt_t> (0, l); }
	/* how late the route's own inputs carry the timeline (the latest of what
	 * feeds it); set by the session's latency update */
	samplecnt_t input_alignment () const { return _input_alignment; }
	void set_input_alignment (samplecnt_t l) { _input_alignment = std::max<samplecnt_t> (0, l); }

	/* ---- the unprocessed signal, for exports */
	/* GUI or export thread: asks the route to keep, each cycle, what it carries
	 * before its processing (counted: each add has its remove) */
	void add_export_tap ();
	void remove_export_tap ();
	/* how many channels that signal has: the route's audio inputs, at least one */
	uint32_t n_export_tap_channels () const;
	/* process thread, after the route ran this cycle: channel c of that signal
	 * (`nframes` of it), or null while no export asked for it */
	Sample const* export_tap_channel (uint32_t c, pframes_t nframes) const;
	/* the latencies of the route's own ports, as the session's latency update sets them */
	samplecnt_t set_private_port_latencies (bool playback) const;
	void set_public_port_latencies (samplecnt_t, bool playback) const;

	/* ---- process thread */
	/* Asks for the memory the route's next cycle reads (the session does this a little
	 * ahead of processing the route). */
	void prefetch_route () const { __builtin_prefetch (&_rt_block); }
	/* the route's process block, ahead of its cycle */
	void prefetch_block () const
	{
		ProcessBlock const* b = _rt_block.load (std::memory_order_relaxed);
		__builtin_prefetch (b);
		__builtin_prefetch (reinterpret_cast<char const*> (b) + 64);
	}
	/* Process thread, once per cycle for each route in the session's process order
	 * (a route after those that feed it): roll while the transport rolls, no_roll
	 * while it stands. Take the input, run the chain, leave the result in the
	 * outputs. `start`..`end` is the stretch of the timeline of this cycle.
	 * `need_butler` is set when the disk thread has work (a track's buffers ran
	 * low). Return 0 (non-zero: the cycle failed for this route). Real-time safe. */
	virtual int roll (pframes_t nframes, samplepos_t start, samplepos_t end, bool& need_butler);
	virtual int no_roll (pframes_t nframes, samplepos_t start, samplepos_t end, bool state_changing);
	/* Process thread: a cycle of silence (silence ()). */
	int silent_roll (pframes_t nframes, samplepos_t start, samplepos_t end, bool& need_butler);
	/* Process thread: outputs and the processors' own outputs silent for `nframes`. */
	virtual void silence (samplecnt_t nframes);
	void flush_processors ();
	/* Process thread, when the transport jumps or stops: passed to every processor
	 * of the chain (Processor::realtime_locate, realtime_handle_transport_stopped). */
	virtual void realtime_locate (bool for_loop_end);
	virtual void realtime_handle_transport_stopped ();
	/* Not the process thread (the session's transport work, after the process
	 * thread stopped or located): what may block or allocate, such as refilling
	 * the disk buffers from the new position. */
	virtual void non_realtime_transport_stop (samplepos_t now, bool flush);
	virtual void non_realtime_locate (samplepos_t);
	void set_block_size (pframes_t);

	/* ---- groups */
	/* the group the route is in, or null; joining leaves the old group first */
	RouteGroup* route_group () const { return _route_group; }
	void join_route_group (RouteGroup*);
	void leave_route_group ();

	/* ---- plug-in inserts as people configure them (the pin editor): false (and
	 * nothing changed) when the route cannot run the insert so */
	/* `count` instances with `outs` outputs and `sinks` inputs in all */
	bool customize_plugin_insert (std::shared_ptr<Processor> proc, uint32_t count, ChanCount outs, ChanCount sinks);
	/* back to the configuration the insert makes by itself */
	bool reset_plugin_insert (std::shared_ptr<Processor> proc);
	/* give the insert a side-chain input (add) or take it away; the route
	 * configures itself for it. False when the processor is not a plug-in insert
	 * of this route or the route cannot run it so (nothing changed then). */
	bool add_remove_sidechain (std::shared_ptr<Processor> proc, bool add);
	/* some insert's side-chain input hears this IO (the route graph orders the
	 * route after the one that feeds it) */
	bool sidechain_fed_by (std::shared_ptr<const IO>) const;
	/* an instrument's outputs cut down to `outs` */
	bool plugin_preset_output (std::shared_ptr<Processor> proc, ChanCount outs);

	/* ---- console strip (see ChannelStrip): the console processors of the route */
	ChannelStrip* channel_strip () const { return _strip.get (); }
	/* one strip parameter or meter by the console's numbers; empty where none */
	std::shared_ptr<AutomationControl> strip_control (int id, int index) const;
	std::shared_ptr<ReadOnlyControl> strip_meter (int id) const;
	std::shared_ptr<AutomationControl> eq_type_control () const;
	std::shared_ptr<AutomationControl> comp_type_control () const;
	std::shared_ptr<AutomationControl> gate_type_control () const;
	bool view_collapsed (Processor::ChannelStripType) const;
	void collapse_view (Processor::ChannelStripType, bool);
	/* 1 to 16 for a console mix bus, 0 otherwise */
	uint32_t praxel_bus_number () const { return _praxel_bus_number; }
	void set_praxel_bus_number (uint32_t);

	/* ---- console mix busses (see BusSend). A channel (track or plain bus) sends to
	 * mix busses 1 to 12 (send index 0 to 11), mix busses 1 to 8 send to mix busses 9
	 * to 12 (index 0 to 3); other routes have no bus sends. A send exists while its
	 * mix bus does. Controls are empty where there is no such send. GUI thread. */
	virtual std::shared_ptr<AutomationControl> send_level_control (uint32_t index, uint32_t = 0) const;
	virtual std::shared_ptr<AutomationControl> send_enable_control (uint32_t index) const;
	virtual std::shared_ptr<AutomationControl> send_pan_enable_control (uint32_t index) const;
	virtual std::shared_ptr<AutomationControl> send_pan_control (uint32_t index) const;
	/* the send's pick-up point: above 0.5 before the fader */
	std::shared_ptr<AutomationControl> send_point_controllable (uint32_t index) const;
	std::shared_ptr<BusSend> bus_send (uint32_t index) const;
	/* the mix bus number that send index `index` of this route feeds (0: none) */
	uint32_t bus_for_send_index (uint32_t index) const;
	/* The assignment of this route to bus `bus` (0 the master bus, 1 to 12 the mix
	 * busses): the master assignment or the enable of the bus send; empty where none. */
	std::shared_ptr<AutomationControl> bus_assign_control (uint32_t bus) const;
	/* Assigns the route to `bus` (0 master, 1 to 12 a mix bus) and takes it off every
	 * other bus it could feed. */
	void set_bus_exclusively (uint32_t bus, ZELT::Controllable::GroupControlDisposition);
	/* Makes (or retargets) the bus sends for the session's mix busses. */
	void ensure_bus_sends ();
	/* Once every route of a load exists: the route's sends find the routes they
	 * were saved with and take their channels, with the chain paused. */
	void resolve_send_targets ();

	/* ---- surround: a route's send to the surround master (empty while the session
	 * has none, and on the master, monitor, foldback and surround master routes); the
	 * surround master's measuring return (empty on every other route) */
	std::shared_ptr<SurroundSend> surround_send () const { return _surround_send; }
	std::shared_ptr<SurroundReturn> surround_return () const { return _surround_return; }
	/* makes, retargets or (without a surround master) removes the surround send */
	void ensure_surround_send ();
	/* the strip made a new set of inserts: the route runs them from now on */
	void channel_strip_changed ();
	ZELT::Signal<void ()> ChannelStripChanged;
	ZELT::Signal<void (Processor::ChannelStripType)> CollapseViewChanged;
	/* Not the process thread: what the plug-in inserts have to announce (automation
	 * values, latency changes, analysis data). Only a chain that ran since the
	 * last time can have any: a chain at rest is passed over. */
	void deliver_processor_notices ();

	/* ---- view state (for the GUI) */
	bool view_collapsed () const { return _view_collapsed; }
	void set_view_collapsed (bool yn) { _view_collapsed = yn; }
	bool collapse_view () const { return _view_collapsed; }

	/* the "Route" node; state () with `save_template` leaves out what a template must not keep */
	XMLNode& get_state () const override;
	virtual XMLNode& state (bool save_template) const;
	int set_state (XMLNode const&, int version) override;
	/* the processors alone, as copy and paste of a route's processors use them */
	XMLNode& get_processor_state ();
	void set_processor_state (XMLNode const&, int version);
	/* follows what a processor of the chain tells about itself (a user's processor
	 * switched on or off, an insert's drawn pin map): both change the session */
	void watch_processor (std::shared_ptr<Processor> const&);
	/* (with the chain published, under _processor_lock) what unsettles a resting
	 * chain beside what tells it itself: its sends' levels */
	void watch_rest (ProcessorList const&);
	void watch_controls (Automatable&, ZELT::ScopedConnectionList&);
	/* writes the route as a template file at `path`; 0 on success */
	int save_as_template (std::string const& path, std::string const& name, std::string const& description);

	/* ---- signals */
	/* Per-route signals, emitted in the thread that made the change (the GUI thread,
	 * or a load); processors_changed says what changed. */
	ZELT::Signal<void (RouteProcessorChange)> processors_changed;
	ZELT::Signal<void ()> active_changed;
	ZELT::Signal<void (void*)> comment_changed;
	ZELT::Signal<void ()> meter_change;
	ZELT::Signal<void ()> signal_latency_changed;
	ZELT::Signal<void ()> io_changed;
	ZELT::Signal<void ()> route_group_changed;
	ZELT::Signal<void (std::weak_ptr<Processor>)> processor_property_changed;
	/* (processor removed or reconfigured) */
	ZELT::Signal<void (std::weak_ptr<Processor>)> PluginSetup;
	ZELT::Signal<void ()> denormal_protection_changed;
	ZELT::Signal<void ()> SelectedChanged;
	ZELT::Signal<void ()> solo_isolate_changed;
	ZELT::Signal<void ()> volume_applies_to_output_changed;
	/* What the GUI announces about the route to all its views ("color", "rta", ...),
	 * with the object that made the change. Emitted and heard in the GUI thread. */
	ZELT::Signal<void (std::string, void*)> gui_changed;

	/* Class-wide: a route asks to be removed, or what feeds what changed. */
	static ZELT::Signal<void (std::weak_ptr<Route>)> RemoveFromSession;
	static ZELT::Signal<int (std::shared_ptr<Route>, std::shared_ptr<PluginInsert>, int)> PluginSetupOptions;
	static ZELT::Signal<void (std::shared_ptr<Route>, bool)> FanOut;

	/* The processor order that the engine runs (rebuilt from the list on change). */
	void setup_invisible_processors ();
	/* configures the chain for the route's inputs; 0 on success, else `err` says where */
	int configure_processors (ProcessorStreams*);

	bool is_track () const override { return false; }
	/* The route goes away: drops its processors (and with them their references). */
	void drop_references () override;
	std::shared_ptr<Route> shared_route () { return std::dynamic_pointer_cast<Route> (shared_from_this ()); }
	std::shared_ptr<const Route> shared_route () const { return std::dynamic_pointer_cast<const Route> (shared_from_this ()); }

protected:
	friend class Session;
	friend class InternalSend;

	std::shared_ptr<SlavableAutomationControl> slavable_control (uint32_t automation_type) const override;

	/* the key or the policy changed: told as property changes of the route */
	void key_changed () override;
	void key_enforcement_policy_changed () override;

	/* Process thread: runs the chain over `bufs` (filled with the input) for one cycle. */
	virtual void process_output_buffers (BufferSet& bufs, samplepos_t start_sample, samplepos_t end_sample, pframes_t nframes, bool gain_automation_ok, bool run_disk_processors);
	void fill_buffers_with_input (BufferSet& bufs, IO* io, pframes_t nframes);
	void passthru (BufferSet&, samplepos_t start_sample, samplepos_t end_sample, pframes_t nframes, int declick, bool gain_automation_ok, bool run_disk_reader);
	virtual bool should_monitor () const;
	void input_change_handler (IOChange, void* src);
	void output_change_handler (IOChange, void* src);
	bool input_port_count_changing (ChanCount);
	bool output_port_count_changing (ChanCount);
	/* Under _processor_lock: configures the chain for the route's inputs (for_real:
	 * the processors take it; else only whether they could). Reconfiguring pauses
	 * the published chain first (suspend_process_list) unless it is paused already,
	 * so the caller must publish_process_list afterwards, failed or not. */
	int configure_processors_unlocked (ProcessorStreams*, bool for_real = true);
	std::list<std::pair<ChanCount, ChanCount>> try_configure_processors_unlocked (ChanCount, ProcessorStreams*, ProcessorList const&);
	void publish_process_list ();
	/* Under _processor_lock: configures the changed processor list, the chain paused meanwhile; where
	 * it cannot be, `old` comes back configured (false). Published either way. */
	bool configure_or_restore_unlocked (ProcessorList const& old, ProcessorStreams*);
	/* Under _processor_lock, before processors are reconfigured in place: publishes a
	 * block that runs nothing (the route's outputs stay silent) and waits until no
	 * cycle can still be running the processors; the next publish ends it. */
	void suspend_process_list ();
	/* One change of a plug-in insert of the chain made in place (the pin editor's):
	 * under _processor_lock, with the chain paused, `apply` changes the insert (false:
	 * it could not, nothing changed), the route configures itself for it and
	 * `configured` follows; when the route cannot run the insert so, `undo` puts it
	 * back (without one the change stands). `needed` false: nothing to do, true
	 * comes back untouched. On success the route announces the change and the
	 * session becomes dirty; `announced` runs after that announcement. */
	struct InsertChange {
		std::function<bool ()> needed;
		std::function<bool ()> apply;
		std::function<void ()> undo;
		std::function<void ()> configured;
		std::function<void ()> announced;
	};
	bool change_plugin_insert (std::shared_ptr<Processor> const&, InsertChange const&);
	struct ProcessBlock;
	/* the entries [from, to) of the block, or all of them */
	void run_processors (ProcessBlock const&, BufferSet&, samplepos_t start, samplepos_t end, pframes_t nframes, uint32_t from = 0, uint32_t to = UINT32_MAX);
	/* process thread: how long the chain from `from` on needs silent input
	 * before it may rest (unknown_tail: never), and whether all of it settled */
	static samplecnt_t rest_hold (ProcessBlock const&, uint32_t from);
	static bool chain_settled (ProcessBlock const&, uint32_t from);
	static bool inputs_fit (ProcessBlock const&);
	/* Process thread, stopped: the route rested in the last cycle, nothing
	 * unsettled it, its inputs are all marked silent and no send brought it
	 * anything: it stays at rest this cycle without its input being fetched
	 * or looked at (its outputs hold the silence it gave them). */
	bool stays_at_rest (ProcessBlock const&, pframes_t nframes);
	/* process thread: silence on the outputs of a resting route, unless they
	 * hold it still from the cycle before */
	void keep_outputs_silent (pframes_t nframes);
	void placement_range (Placement p, ProcessorList::iterator& start, ProcessorList::iterator& end);
	bool is_internal_processor (std::shared_ptr<Processor>) const;
	void set_processor_positions ();
	std::shared_ptr<Processor> the_amp_or_meter_anchor () const;
	void solo_changed_handler ();

	bool _active;
	std::shared_ptr<IO> _input;
	std::shared_ptr<IO> _output;
	DataType _default_type;

	mutable std::shared_mutex _processor_lock;
	ProcessorList _processors;
	/* the plug-ins that ran when ab_plugins last switched them off */
	std::vector<std::weak_ptr<Processor>> _ab_ran;
	/* What one cycle of the route reads, together in one block instead of spread over
	 * the route (the processors in order, the inputs, the disk processors, the channel
	 * count), so that a cycle touches a few cache lines of it. Rebuilt off the process
	 * thread whenever any of it changes (publish_process_list); a replaced block is kept
	 * until the process thread cannot be using it any more. */
	struct alignas (64) ProcessBlock {
		struct Entry {
			Processor* p;
			bool always; /* runs even when inactive (main outs, meter) */
			void const* state; /* p->run_state () */
		};
		static const uint32_t inline_entries = 10;
		/* hot */
		IO* input = nullptr;
		Pannable* pannable = nullptr;
		DiskReader* disk_reader = nullptr;
		DiskWriter* disk_writer = nullptr;
		ChanCount max_streams;
		bool active = false;
		/* the main outs, and whether a processor after them reads what they sent */
		Delivery* main_outs = nullptr;
		bool outputs_read_after = true;
		uint32_t nprocs = 0;
		/* where the unprocessed signal is kept for exports: before this entry
		 * (after what returns sends to the route; nprocs: after them all) */
		uint32_t tap_at = 0;
		/* each block's own number: a route's count of silent input goes with it */
		uint64_t serial = 0;
		Entry const* procs = inline_procs;
		Entry inline_procs[inline_entries];
		/* cold: what keeps it all alive */
		std::vector<std::shared_ptr<Processor>> held;
		std::vector<Entry> more;
		std::shared_ptr<IO> held_input;
		std::shared_ptr<Pannable> held_pannable;
		std::shared_ptr<DiskReader> held_reader;
		std::shared_ptr<DiskWriter> held_writer;
	};
	/* the plug-in inserts and sends of the chain, for deliver_processor_notices:
	 * made with each block (under _processor_lock), never while notices go out */
	struct NoticeLists;
	std::shared_ptr<NoticeLists const> _notice_lists;
	/* what the process thread reads (no reference counting there); owned here */
	alignas (64) std::atomic<ProcessBlock const*> _rt_block;
	/* process thread: the block whose input has been silent for _silent_for samples */
	uint64_t _rest_serial = 0;
	samplecnt_t _silent_for = 0;
	std::atomic<bool> _resting { false };
	/* set by unsettle, taken by the process thread as it looks whether the chain settled */
	std::atomic<bool> _rest_unsettled { true };
	/* by address, each with the processor it was made for: a processor freed
	 * and another made at its address is a new one to watch */
	struct RestWatch {
		std::weak_ptr<Processor> of;
		std::unique_ptr<ZELT::ScopedConnectionList> connections;
	};
	std::map<Processor const*, RestWatch> _rest_watches;
	/* process thread: the backend on which the resting route's outputs hold the
	 * silence it gave them (null: they must be silenced), for how many samples */
	AudioBackend* _outputs_silent_on = nullptr;
	pframes_t _outputs_silent_for = 0;
	/* process thread: the backend's silence generation under which the
	 * resting route found its inputs silent (0: not known) */
	uint64_t _inputs_silent_at = 0;
	/* process thread: the chain's inserts and sends ran (set after they did;
	 * deliver_processor_notices takes it) */
	std::atomic<bool> _ran_since_notices { true };
	/* the last cycle in which an internal send to this route left output (its
	 * return holds a pointer to it: the route outlives the return's runs) */
	std::atomic<uint64_t> _sends_fed_in { UINT64_MAX };
	RetiredVersions<ProcessBlock> _retired_blocks; /* under _processor_lock
	 * the disk processors of a track, for its block */
	virtual void disk_processors (std::shared_ptr<DiskReader>&, std::shared_ptr<DiskWriter>&) const {}
	ChanCount _processor_max_streams;
	ChanCount _processor_out_streams;

	std::shared_ptr<Amp> _amp;
	std::shared_ptr<Amp> _trim;
	std::shared_ptr<Amp> _volume;
	std::shared_ptr<PeakMeter> _meter;
	std::shared_ptr<Delivery> _main_outs;
	std::shared_ptr<InternalReturn> _intreturn;
	std::shared_ptr<InternalSend> _monitor_send;
	std::shared_ptr<PolarityProcessor> _polarity;
	std::shared_ptr<DelayLine> _delayline;
	std::shared_ptr<MonitorProcessor> _monitor_processor; /* the monitor bus only */
	std::shared_ptr<Pannable> _pannable;

	std::shared_ptr<GainControl> _gain_control;
	std::shared_ptr<GainControl> _trim_control;
	std::shared_ptr<GainControl> _volume_control;
	std::shared_ptr<MuteControl> _mute_control;
	std::shared_ptr<SoloControl> _solo_control;
	std::shared_ptr<SoloIsolateControl> _solo_isolate_control;
	std::shared_ptr<SoloSafeControl> _solo_safe_control;
	std::shared_ptr<PhaseControl> _phase_control;
	std::shared_ptr<MonitorControl> _monitoring_control;

	std::atomic<MeterPoint> _pending_meter_point;
	MeterPoint _meter_point;
	std::atomic<bool> _pending_meter_change;
	DiskIOPoint _disk_io_point;
	std::string _comment;
	bool _strict_io;
	bool _denormal_protection;
	bool _volume_applies_to_output;
	bool _view_collapsed;
	RouteGroup* _route_group;
	std::atomic<samplecnt_t> _signal_latency;
	std::atomic<samplecnt_t> _latency_compensation;
	std::atomic<samplecnt_t> _output_alignment { 0 };
	std::atomic<samplecnt_t> _input_alignment { 0 };
	/* the unprocessed signal kept for exports (replaced only while nothing uses it) */
	std::atomic<ExportTap*> _export_tap { nullptr };
	std::atomic<int> _export_tap_users { 0 };
	std::mutex _export_tap_lock;
	std::atomic<bool> _pending_flush;
	bool _in_configure_processors;
	bool _initial_io_setup;
	pframes_t _block_size;
	ZELT::ScopedConnectionList _route_connections;
	/* what watch_processor linked, per processor of the chain */
	std::map<Processor const*, ZELT::ScopedConnectionList> _processor_watches;
	std::unique_ptr<XMLNode> _pending_processor_state;
	std::unique_ptr<ChannelStrip> _strip;
	uint32_t _praxel_bus_number = 0;
	std::vector<std::shared_ptr<BusSend>> _bus_sends; /* by send index; under _processor_lock */
	std::shared_ptr<AutomationControl> _master_send_enable_control;
	std::unique_ptr<InstrumentInfo> _instrument_info;
	void update_instrument_info ();
	std::shared_ptr<SurroundSend> _surround_send;
	std::shared_ptr<SurroundReturn> _surround_return;
	void bus_send_point_changed ();
	void adopt_bus_send (std::shared_ptr<BusSend>);
	/* a saved processor that is a plug-in insert (or its stand-in when the plug-in is missing) */
	std::shared_ptr<Processor> plugin_processor_from_state (XMLNode const&, int version);
};

typedef std::list<std::shared_ptr<Route>> RouteList;

} /* namespace VELMOR */
