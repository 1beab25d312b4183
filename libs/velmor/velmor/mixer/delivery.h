#pragma once

#include <memory>
#include "velmor/mixer/io_processor.h"
#include <atomic>
#include "velmor/control/mute_master.h"
#include "velmor/control/controls.h"

namespace VELMOR {

class PannerShell;
class Panner;
class Pannable;
class BufferSet;
class AnalysisTap;

/* Hands a route's signal on: to its outputs (Main), to a send's outputs
 * (Send), to another route (Aux/Foldback, through InternalSend), to the
 * monitor bus (Listen) or through an insert (Insert). Applies the panner and
 * the mute gain. */
class Delivery : public IOProcessor
{
public:
	enum Role {
		Insert   = 0x1,
		Send     = 0x2,
		Listen   = 0x4,
		Main     = 0x8,
		Aux      = 0x10,
		Foldback = 0x20,
		DirectOuts = 0x40
	};

	/* the role a saved node names; false without one. Main, sends and inserts have
	 * output ports of their own; the others feed another route directly */
	static bool role_from_xml (XMLNode const&, Role&);
	static bool role_requires_output_ports (Role r) { return r == Main || r == Send || r == Insert; }

	/* with the IO given (a route's output), or with an output IO of its own; owned by
	 * its route's processor list, set up in the GUI thread, run in the process thread */
	Delivery (Session&, std::shared_ptr<IO> io, std::shared_ptr<Pannable>, std::shared_ptr<MuteMaster>, std::string const& name, Role);
	Delivery (Session&, std::shared_ptr<Pannable>, std::shared_ptr<MuteMaster>, std::string const& name, Role);
	~Delivery ();

	bool set_name (std::string const& name) override;
	/* "main outs" and "listen" for those roles, else its name */
	std::string display_name () const override;

	Role role () const { return _role; }
	/* the main outs pass on as many audio channels as the route has outputs (a meter
	 * after them reads what left); the others pass their input through */
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	bool configure_io (ChanCount in, ChanCount out) override;

	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;
	/* the main outs deliver what the route made; a send or an insert has
	 * outputs (or a route) of its own beyond what its route can see */
	samplecnt_t rest_tail () const override { return _role == Main ? 0 : unknown_tail; }
	void flush_buffers (samplecnt_t nframes) override;
	void realtime_locate (bool) override;
	/* while set its gain is zero: the outputs stay silent */
	void no_outs_cuz_we_no_monitor (bool);
	/* A console channel taken off the master bus delivers silence from its main outs
	 * (it then reaches the mix only through its bus sends). Any thread. */
	void set_unassigned (bool yn) { _unassigned.store (yn, std::memory_order_relaxed); }
	bool unassigned () const { return _unassigned.load (std::memory_order_relaxed); }

	/* the delivery's own gain: mute, and (for sends) the send level */
	gain_t target_gain ();
	/* the send level this delivery applies (none for the main outs) */
	void set_gain_control (std::shared_ptr<GainControl>);
	std::shared_ptr<GainControl> gain_control () const { return _gain_control; }

	/* the panning of its channels onto its outputs, owned by the delivery */
	std::shared_ptr<PannerShell> panner_shell () const { return _panshell; }
	std::shared_ptr<Panner> panner () const;

	/* bypasses the panner; reset_panner picks one again for the channel counts (unless
	 * defer_pan_reset holds that off until allow_pan_reset) */
	void unpan ();
	void reset_panner ();
	void defer_pan_reset ();
	void allow_pan_reset ();

	uint32_t pans_required () const { return _configured_input.n_audio (); }
	/* the outputs to pan to: its audio ports (or its configured outputs) */
	virtual uint32_t pan_outs () const;

	/* Whether the delivery sits before the route's fader (set by the route). */
	void set_pre_fader (bool yn) { _pre_fader = yn; }
	bool pre_fader () const { return _pre_fader; }

	/* Whether a processor after this one reads what left through the outputs (set by the
	 * route; when nothing does, the route's buffers are not refilled from the outputs). */
	void set_outputs_read_after (bool yn) { _outputs_read_after.store (yn, std::memory_order_relaxed); }

	/* the real-time analyser's feed of what enters this delivery */
	bool analysis_active () const;
	void set_analysis_active (bool yn);
	AnalysisTap& analysis_tap () const { return *_analysis_tap; }

	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;

	/* output channel count when panning to nothing */
	static bool panners_legal;
	static ZELT::Signal<void ()> PannersLegal;

	/* The control whose value (1: inverted) flips the polarity of every channel
	 * this delivery gives out, where the delivery applies it (a send; the main
	 * outs leave it to the route's polarity stage). Another control may take its
	 * place at any time; the process thread reads the current one without a lock. */
	void set_polarity_control (std::shared_ptr<AutomationControl>);
	std::shared_ptr<AutomationControl> polarity_control () const { return _polarity_control; }

protected:
	Role _role;
	std::shared_ptr<AutomationControl> _polarity_control;
	/* what the process thread reads; a control replaced while the process
	 * thread may be reading it is kept until it is known to be done */
	std::atomic<AutomationControl*> _rt_polarity { nullptr };
	/* set by the process thread while it reads the polarity control */
	mutable std::atomic<bool> _rt_polarity_reading { false };
	std::vector<std::shared_ptr<AutomationControl>> _former_polarity;
	/* process thread: the copy inverted when the polarity control says so */
	bool polarity_inverted () const;
	BufferSet* _output_buffers;
	/* the output ports' own buffers of the cycle, so that panning writes straight into them */
	BufferSet* _port_view;
	void make_port_view ();
	gain_t _current_gain;
	std::shared_ptr<PannerShell> _panshell;
	std::shared_ptr<GainControl> _gain_control;
	std::shared_ptr<MuteMaster> _mute_master;
	std::atomic<bool> _no_outs_cuz_we_no_monitor;
	std::atomic<bool> _unassigned { false };
	bool _no_panner_reset;
	std::unique_ptr<AnalysisTap> _analysis_tap;
	bool _pre_fader = false;
	std::atomic<bool> _outputs_read_after { true };

	static const gain_t GAIN_COEFF_ZERO;
	static const gain_t GAIN_COEFF_UNITY;
};

} /* namespace VELMOR */
