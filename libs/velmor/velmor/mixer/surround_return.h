#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "velmor/mixer/surround_capture.h"
#include "velmor/process/processor.h"

namespace VELMOR {

class AutomationControl;
class SurroundSend;

/* The surround master's measurement of its 7.1.4 bed (the surround sends' sum, which
 * the route's return has gathered): loudness after ITU-R BS.1770 (K-weighted, the
 * LFE left out, the side and rear speakers weighted by 1.41), momentary over the last
 * 400 ms and integrated with the absolute (-70 LUFS) and relative (-10 LU) gates since
 * the last reset, and the true peak from 4-times oversampling. Values at or below -90
 * mean "nothing measured". Passes the bed unchanged and adds two channels after it,
 * the bed heard on headphones: every speaker a virtual source at its place, rendered
 * either with a spherical-head model (the far ear delayed by the interaural time and
 * shadowed above a frequency that falls as the source moves to the side, rear
 * sources dulled a little) or as a crossfeed (the far ear gets the low end of each
 * side's speakers, no delay). The LFE goes to both ears alike.
 *
 * When the input carries the headphone pair after the bed (the surround sends
 * render each object for headphones themselves, by its own distance mode), the
 * pair passes through instead of being rendered from the bed; the mute acts on
 * it either way.
 *
 * The readings may be taken on any thread; `reset` too (the process thread starts
 * over at its next cycle). */
class SurroundReturn : public Processor
{
public:
	/* the surround master's own (not shown in the strip); GUI thread */
	SurroundReturn (Session&);
	~SurroundReturn ();

	/* The measurement, written by the process thread and read by any thread: the
	 * momentary and integrated loudness (LUFS) and the highest true peak (dBTP);
	 * reset starts them over at the next cycle. */
	float momentary () const { return _momentary.load (std::memory_order_relaxed); }
	float integrated_loudness () const { return _integrated.load (std::memory_order_relaxed); }
	float max_dbtp () const { return _max_dbtp.load (std::memory_order_relaxed); }
	void reset () { _reset_pending.store (true, std::memory_order_release); }

	/* the bed, then the binaural pair */
	static constexpr uint32_t binaural_channels = 2;
	enum BinauralRendererType {
		SphericalHead = 0,
		Crossfeed = 1
	};
	/* how far away an object is heard on headphones (its pannable's binaural
	 * render mode): the head model at a middle distance, no head model (a plain
	 * level pan), close by (louder, a wider level difference) or far away
	 * (quieter, narrower, duller) */
	enum BinauralDistance {
		DistanceMid = 0,
		DistanceOff = 1,
		DistanceNear = 2,
		DistanceFar = 3
	};
	/* one ear's path from a source: gain, delay in samples, one-pole low-pass
	 * coefficient (1 passes everything) */
	struct EarPath {
		float gain;
		float delay;
		float coeff;
	};
	/* the two ears' paths (0 left, 1 right) from a source at an azimuth (degrees,
	 * positive to the left) and elevation, for a renderer and a distance */
	static void ear_paths (float azimuth, float elevation, int renderer, int distance, double fs, EarPath paths[2]);
	static constexpr uint32_t max_ear_delay = 255;

	std::shared_ptr<AutomationControl> binaural_renderer_control () const { return _renderer_control; }
	std::shared_ptr<AutomationControl> binaural_mute_control () const { return _mute_control; }
	/* the speakers fed: the 7.1.4 bed (0), or its 5.1 fold-down (1: the heights
	 * into the floor speakers below them and the rears into the sides, 3 dB
	 * down, on the first six outputs; the others silent). The measurement and
	 * the headphone pair are of the whole bed. */
	enum SpeakerMode {
		Speakers714 = 0,
		Speakers51 = 1
	};
	std::shared_ptr<AutomationControl> speaker_mode_control () const { return _speaker_mode_control; }
	/* Where a bed speaker is heard: azimuth in degrees (positive to the left) and
	 * elevation in degrees. */
	static void speaker_direction (uint32_t bed_channel, float& azimuth, float& elevation);

	/* The renderer's inputs in use: the ten bed channels and one per channel of every
	 * surround send that is switched in (each would be an object). GUI thread. */
	uint32_t total_n_inputs () const;
	/* The channels an immersive (ADM) export of the master holds: the bed and
	 * one object per channel of every surround send that is switched in. GUI
	 * thread. */
	uint32_t adm_channel_count () const;

	/* ---- an immersive export's capture (see SurroundCapture). Export thread,
	 * with the transport standing: `start_capture` hands each channel of the
	 * sends switched in an object (in the order of the strips, as many as the
	 * file takes; the others stay in the bed) and starts the capture for cycles
	 * of up to `frames` samples; it gives the objects' senders, one entry per
	 * object (the route's name and the channel). `stop_capture` gives the
	 * objects back to the bed. */
	struct CapturedObject {
		std::string route;
		uint32_t channel;
	};
	std::vector<CapturedObject> start_capture (uint32_t frames);
	void stop_capture ();
	SurroundCapture& capture () { return _capture; }

	bool display_to_user () const override { return false; }
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	bool configure_io (ChanCount in, ChanCount out) override;
	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;
	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;

private:
	/* one per channel of every surround send that is switched in */
	uint32_t n_send_objects () const;
	struct Biquad {
		double b0, b1, b2, a1, a2;
	};
	struct Channel {
		double s1[2], s2[2]; /* the two filters' states */
		float history[12];   /* for the oversampling */
		float weight;
	};
	void clear ();
	void setup_binaural (double fs);
	void render_binaural (BufferSet&, pframes_t nframes);
	void render_bed (BufferSet&, Sample* out[2], int renderer, pframes_t nframes);

	/* one ear's path from a virtual speaker: gain, delay (samples), one-pole
	 * low-pass coefficient (1 passes everything) and its state */
	struct Ear {
		float gain;
		uint32_t delay;
		float coeff;
		float state;
	};
	static constexpr uint32_t delay_size = 256; /* the largest interaural delay at 192 kHz fits */
	struct Virtual {
		Ear ear[2];
	};
	std::array<std::array<Virtual, 12>, 2> _virtual;
	std::vector<float> _delay_lines; /* 12 x delay_size */
	uint32_t _delay_pos = 0;
	uint32_t _n_bed = 0;
	bool _binaural_out = false;
	bool _render_bed = false; /* else the pair comes in with the bed */
	float _mute_gain = 1.f;
	float _mute_step = 1.f / 256.f;
	std::shared_ptr<AutomationControl> _renderer_control;
	std::shared_ptr<AutomationControl> _mute_control;
	std::shared_ptr<AutomationControl> _speaker_mode_control;
	void fold_to_51 (BufferSet&, pframes_t nframes);
	void capture_bed (BufferSet&, pframes_t nframes);

	SurroundCapture _capture;
	std::vector<std::weak_ptr<SurroundSend>> _capturing_sends;

	Biquad _shelf, _highpass;
	std::vector<Channel> _channels;
	float _phases[4][12];
	uint32_t _block_len = 4800;  /* 100 ms */
	uint32_t _in_block = 0;
	double _block_energy = 0;     /* this 100 ms so far */
	double _hops[4] = { 0, 0, 0, 0 };
	uint32_t _hop_index = 0;
	uint32_t _hops_filled = 0;
	static constexpr int bins = 800;  /* 0.1 LU from -70 */
	std::vector<uint32_t> _bin_count;
	std::vector<double> _bin_energy;
	float _peak = 0;
	std::atomic<float> _momentary;
	std::atomic<float> _integrated;
	std::atomic<float> _max_dbtp;
	std::atomic<bool> _reset_pending { false };
};

} /* namespace VELMOR */
