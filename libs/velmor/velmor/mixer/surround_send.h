#pragma once

#include <atomic>
#include <memory>

#include "velmor/mixer/send.h"

namespace VELMOR {

class SurroundCapture;
class SurroundPannable;

/* A route's send to the surround master: each of its channels is an object placed in
 * the room by a pannable of its own, and the send pans it by amplitude into the
 * surround master's 7.1.4 bed (L, R, C, LFE, left and right side, left and right
 * rear, and the four height speakers: left and right top front, left and right top
 * rear). The send sits after the fader; its level is `gain_control`, it is switched
 * on and off as a processor (activate, deactivate, ActiveChanged), and its
 * channel count (and with it the number of pannables) follows the route's
 * (ConfigurationChanged).
 *
 * When the surround master takes the headphone pair after the bed, the send also
 * renders each object for headphones itself, from the object's direction and by
 * its pannable's binaural render mode (SurroundReturn::BinauralDistance), with the
 * surround master's choice of renderer. */
class SurroundSend : public InternalSend
{
public:
	static constexpr uint32_t bed_channels = 12;
	static constexpr uint32_t max_pannables = 16;

	/* made by its route (Route::ensure_surround_send), which owns it; GUI thread */
	SurroundSend (Session&, std::shared_ptr<MuteMaster>, std::shared_ptr<Route> send_from, std::shared_ptr<Route> surround_master);
	~SurroundSend ();

	/* one pannable per channel sent (at most max_pannables); null past the count */
	uint32_t n_pannables () const { return _n_pannables.load (std::memory_order_acquire); }
	std::shared_ptr<SurroundPannable> pannable (size_t) const;

	/* The speaker gains (energy summing to 1) of an object at (x, y, z) with a size,
	 * snapped to the nearest speaker or not; the LFE gets none. Any thread. */
	static void bed_gains (float x, float y, float z, float size, bool snap, float gains[bed_channels]);

	bool display_to_user () const override { return false; }
	std::string display_name () const override { return "Surround"; }
	bool configure_io (ChanCount in, ChanCount out) override;
	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;
	/* a send switched on starts its panning afresh (no glide from old gains) */
	void activate () override;
	void deactivate () override;

	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;

	/* While the surround master captures for an immersive export: the first of
	 * the objects this send's channels are (see SurroundCapture), or -1 while
	 * they are panned into the bed. Set by the surround return. */
	void set_capture_first (int first) { _capture_first.store (first, std::memory_order_release); }
	int capture_first () const { return _capture_first.load (std::memory_order_acquire); }

	/* GUI thread: the surround master (or none) */
	void set_target (std::shared_ptr<Route>);

private:
	std::shared_ptr<SurroundPannable> _pannables[max_pannables];
	std::atomic<uint32_t> _n_pannables { 0 };
	/* process thread: the gains each channel was last heard with, for a glide to the next */
	float _gains[max_pannables][bed_channels];
	/* process thread: each object's headphone paths as last heard, and its delay line */
	struct Phones {
		static constexpr uint32_t line_size = 512; /* more than the longest ear delay at 192 kHz */
		float line[line_size];
		uint32_t pos;
		float gain[2];
		float delay[2];
		float coeff[2];
		float state[2];
	};
	Phones _phones[max_pannables];
	void render_phones (uint32_t object, Sample const* src, BufferSet& mb, int renderer, pframes_t nframes);
	gain_t _mute_gain;
	bool _fresh;
	std::atomic<int> _capture_first { -1 };
	/* process thread: the level each object was last given to the capture with */
	float _object_gain[max_pannables];
	bool _capturing = false; /* (the last cycle gave the capture its objects)
	 * The send's channels from `first` on as the capture's objects, at its level under
	 * `mute`; with `metered`, each is panned into that bed too. */
	void capture_objects (SurroundCapture&, uint32_t first, BufferSet& bufs, uint32_t nin, pframes_t nframes, gain_t mute, BufferSet* metered);
	/* what the send's meter reads while its channels are objects of a capture: the
	 * bed it feeds with the objects panned back in, as the master hears them */
	std::unique_ptr<BufferSet> _meter_bufs;
	/* the meter's bed from the one the send delivers; false when it cannot hold it */
	bool start_meter_bufs (pframes_t nframes);
};

} /* namespace VELMOR */
