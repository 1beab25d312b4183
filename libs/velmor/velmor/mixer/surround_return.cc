/*
 * Meters the surround bed and turns it into a headphone pair, cycle by cycle. A cycle in run first
 * takes up a pending reset, then lets an active capture copy the bed and pan its objects back in,
 * then measures loudness and true peak, and only then writes the pair and the optional 5.1
 * fold-down, so the readings are of the full bed. configure_io works out what depends on sample
 * rate and channel count (filters, block length, ear paths, delay lines); until it has run there
 * are no channels to measure. start_capture and stop_capture meet the cycle through the capture's
 * active flag and each send's first object index.
 */
#include <algorithm>
#include <cmath>

#include "zelt/xml.h"

#include "velmor/mixer/surround_return.h"
#include "velmor/backend/audioengine.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/surround_pannable.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/process/buffer.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {
// Lies far below the -70 gate, so a reading that was never taken cannot pass for a measured one.
const float nothing = -200.f;

// A mean energy of 1 gives -0.691 and a tenth of that -10.691. Zero, and also NaN, fails the
// comparison and gives `nothing` instead of a logarithm without a meaning.
inline float
loudness_of (double mean_energy)
{
	return mean_energy > 0 ? float (-0.691 + 10.0 * log10 (mean_energy)) : nothing;
}
} // namespace

SurroundReturn::SurroundReturn (Session& s)
	: Processor (s, "surround return")
	, _bin_count (bins, 0)
	, _bin_energy (bins, 0.0)
	, _momentary (nothing)
	, _integrated (nothing)
	, _max_dbtp (nothing)
{
	// Each control gets an automation list of its own and starts at the normal value of its
	// descriptor; set_state may replace that value later.
	auto mk = [&] (AutomationType t) {
		Noktal::Parameter p (t);
		ParameterDescriptor d (p);
		auto c = std::make_shared<AutomationControl> (s, p, d, std::make_shared<AutomationList> (p, d));
		c->set_value_unchecked (d.normal);
		return c;
	};
	_renderer_control = mk (BinauralRenderer);
	_mute_control = mk (BinauralOutputMute);
	_speaker_mode_control = mk (SurroundSpeakerMode);
	/* the interpolation of the 4-times oversampling: a Hann-windowed sinc over the 12
	 * samples around each point between samples 5 and 6 of the history */
	for (int p = 0; p < 4; ++p) {
		// For p = 0 the point falls on sample 5, which gets weight 1 and the others practically 0,
		// so the plain samples are part of the peak search too. For p = 2 the point is 5.5, and
		// samples 5 and 6 get about 0.63 each.
		for (int k = 0; k < 12; ++k) {
			const double t = k - (5.0 + p / 4.0);
			// At the centre the quotient would be 0/0, so its limit 1 is put in by hand.
			const double sinc = fabs (t) < 1e-9 ? 1.0 : sin (M_PI * t) / (M_PI * t);
			const double w = fabs (t) < 6.0 ? 0.5 * (1.0 + cos (M_PI * t / 6.0)) : 0.0;
			_phases[p][k] = float (sinc * w);
		}
	}
	activate ();
}

SurroundReturn::~SurroundReturn ()
{
	// Sends can live longer than this processor; they must not keep an index into a capture that
	// is going away.
	stop_capture ();
}

// 12 audio channels in give 14 out. 14 in stay 14, because the pair is already there, and other
// counts pass as they are; configure_io then leaves the headphone output off for them.
bool
SurroundReturn::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	out = in;
	/* a whole bed gets its headphone pair after it (or brings it along) */
	if (in.n_audio () == SurroundSend::bed_channels) {
		out.set_audio (SurroundSend::bed_channels + binaural_channels);
	}
	return true;
}

// Channels past the twelfth are placed straight ahead, so the table is not read beyond its end.
void
SurroundReturn::speaker_direction (uint32_t c, float& az, float& el)
{
	/* L, R, C, LFE, side L/R, rear L/R, top front L/R, top rear L/R */
	static const float dirs[12][2] = {
		{ 30, 0 }, { -30, 0 }, { 0, 0 }, { 0, 0 }, { 90, 0 }, { -90, 0 },
		{ 150, 0 }, { -150, 0 }, { 45, 45 }, { -45, 45 }, { 135, 45 }, { -135, 45 },
	};
	az = c < 12 ? dirs[c][0] : 0.f;
	el = c < 12 ? dirs[c][1] : 0.f;
}

// Reduces a direction to how far it lies to the side, then gives the near and the far ear a gain,
// a delay and a filter. At azimuth 45 and elevation 45 lateral is 0.707 * 0.707 = 0.5, so height
// pulls a source towards the middle. Both the bed's virtual speakers and the sends' objects go
// through here, which keeps the two ways of rendering alike.
void
SurroundReturn::ear_paths (float az, float el, int renderer, int distance, double fs, EarPath paths[2])
{
	// One-pole coefficient for a cutoff: 700 Hz at 48 kHz gives about 0.088. A cutoff at or above
	// half the sample rate opens the filter fully.
	auto coeff = [fs] (double fc) { return fc >= fs / 2 ? 1.f : float (1.0 - exp (-2.0 * M_PI * fc / fs)); };
	const double head_radius = 0.0875; /* m */
	const double sound_speed = 343.0;  /* m/s */
	/* how far to the side (-1 right .. 1 left), and whether behind */
	const double lateral = sin (az * M_PI / 180.0) * cos (el * M_PI / 180.0);
	// Rounding could push the value just over 1, and then sqrt (1 - side) and asin below would
	// give NaN.
	const double side = std::min (1.0, fabs (lateral));
	const bool behind = fabs (az) > 90.f;
	const int near = lateral >= 0 ? 0 : 1;
	const int far = 1 - near;
	for (int e = 0; e < 2; ++e) {
		// Silent, undelayed and unfiltered to begin with; the branches below set only what
		// differs, so the crossfeed keeps a delay of 0.
		paths[e] = EarPath { 0.f, 0.f, 1.f };
	}
	if (distance == DistanceOff) {
		/* no head: a level pan between the ears */
		paths[near].gain = float (sqrt (0.5 * (1.0 + side)));
		paths[far].gain = float (sqrt (0.5 * (1.0 - side)));
		return;
	}
	if (renderer == SphericalHead) {
		/* the level difference, energy kept: the far ear keeps some low end;
		 * close by the head shades more, far away less */
		double gn = sqrt (0.5 * (1.0 + side));
		// Fully to the side the near ear has 1 and the far ear 0 + 0.3. After the normalising
		// below they are about 0.96 and 0.29, whose squares again sum to 1. In the middle both are
		// 0.707 and norm is 1.
		double gf = sqrt (0.5 * (1.0 - side)) + 0.3 * side;
		if (distance == DistanceNear) {
			gf *= 0.5;
		} else if (distance == DistanceFar) {
			gf = 0.5 * (gf + gn);
		}
		const double norm = 1.0 / sqrt (gn * gn + gf * gf);
		paths[near].gain = float (gn * norm);
		paths[far].gain = float (gf * norm);
		/* the time difference (Woodworth's spherical head) */
		const double theta = asin (side);
		// At 48 kHz a source fully to the side arrives about 31.5 samples later at the far ear.
		// The cap keeps the delay within what the delay lines can look back.
		paths[far].delay = float (std::min<double> (max_ear_delay, fs * head_radius / sound_speed * (theta + sin (theta))));
		/* the head's shadow on the far ear, deeper to the side */
		if (side > 0.01) {
			// The cutoff falls from 10500 Hz at side 0.5 to 1500 Hz at side 1.
			paths[far].coeff = coeff (1500.0 + (1.0 - side) * 18000.0);
		}
		if (behind) {
			// Behind the head the near ear is dulled. The far ear keeps its deeper shadow, except
			// on the middle line, where it has none and both ears must sound the same.
			paths[near].coeff = coeff (9000.0);
			if (side <= 0.01) {
				paths[far].coeff = coeff (9000.0);
			}
		}
	} else {
		/* crossfeed: the source at its side, the far ear hears its low end */
		paths[near].gain = float (sqrt (0.5 * (1.0 + side)));
		// The level pan alone would silence the far ear at side 1, so 0.35 * side is the floor
		// there. At side 0.5 the pan's 0.5 is the larger and wins. Energy is not normalised here.
		paths[far].gain = float (std::max (sqrt (0.5 * (1.0 - side)), 0.35 * side));
		if (side > 0.01) {
			paths[far].coeff = coeff (distance == DistanceNear ? 500.0 : 700.0);
		}
	}
	if (distance == DistanceNear) {
		/* closer is louder */
		paths[0].gain *= 1.41253754f;
		paths[1].gain *= 1.41253754f;
	} else if (distance == DistanceFar) {
		/* farther is quieter and the air takes the top */
		for (int e = 0; e < 2; ++e) {
			paths[e].gain *= 0.5f;
			// A smaller coefficient means a lower cutoff, so min keeps the duller filter: a far
			// ear already shadowed at 1500 Hz is not opened up to 6000.
			paths[e].coeff = std::min (paths[e].coeff, coeff (6000.0));
		}
	}
}

// Works out the paths of both renderers in advance, so a change of the renderer control takes
// effect in run without trigonometry or allocation. Delays are rounded to whole samples, which is
// enough for speakers that do not move. Delays and coefficients depend on the sample rate, hence
// the call from configure_io.
void
SurroundReturn::setup_binaural (double fs)
{
	for (uint32_t c = 0; c < 12; ++c) {
		float az, el;
		speaker_direction (c, az, el);
		for (int r = 0; r < 2; ++r) {
			Virtual& v = _virtual[r][c];
			if (c == 3) {
				/* the LFE: both ears alike */
				for (auto& e : v.ear) {
					e = Ear { 0.5f, 0, 1.f, 0.f };
				}
				continue;
			}
			EarPath p[2];
			ear_paths (az, el, r, DistanceMid, fs, p);
			for (int e = 0; e < 2; ++e) {
				v.ear[e] = Ear { p[e].gain, (uint32_t) lrint (p[e].delay), p[e].coeff, 0.f };
			}
		}
	}
	_delay_lines.assign (12 * delay_size, 0.f);
	_delay_pos = 0;
	// At 48 kHz a full fade takes 240 samples. The max avoids a step above 1.
	_mute_step = float (1.0 / std::max (1.0, fs * 0.005)); /* 5 ms */
}

void
SurroundReturn::render_binaural (BufferSet& bufs, pframes_t nframes)
{
	const int r = _renderer_control->get_value () >= 0.5 ? Crossfeed : SphericalHead;
	const float target = _mute_control->get_value () >= 0.5 ? 0.f : 1.f;
	Sample* out[2] = { bufs.get_audio (SurroundSend::bed_channels).data (), bufs.get_audio (SurroundSend::bed_channels + 1).data () };
	// With the fade finished nothing needs rendering, but the two channels are still written,
	// because run counts them in the output afterwards.
	if (target == 0.f && _mute_gain == 0.f) {
		std::fill (out[0], out[0] + nframes, 0.f);
		std::fill (out[1], out[1] + nframes, 0.f);
		return;
	}
	if (_render_bed) {
		// render_bed adds to the pair, so it has to start from silence. A pair that came in with
		// the bed must not be cleared.
		std::fill (out[0], out[0] + nframes, 0.f);
		std::fill (out[1], out[1] + nframes, 0.f);
		render_bed (bufs, out, r, nframes);
	}
	/* the mute fades, so that it does not click */
	if (_mute_gain != target || target != 1.f) {
		// At a settled gain of 1 this loop is skipped. min and max stop the last step exactly on
		// the target, which lets the comparisons with 0 and 1 above succeed.
		for (pframes_t i = 0; i < nframes; ++i) {
			if (_mute_gain < target) {
				_mute_gain = std::min (target, _mute_gain + _mute_step);
			} else if (_mute_gain > target) {
				_mute_gain = std::max (target, _mute_gain - _mute_step);
			}
			out[0][i] *= _mute_gain;
			out[1][i] *= _mute_gain;
		}
	}
}

// Sums every bed channel into both ears through a delay line and two one-pole filters. All lines
// share one write position: each channel starts from _delay_pos, and it moves on only after the
// last channel, or the lines would run apart.
void
SurroundReturn::render_bed (BufferSet& bufs, Sample* out[2], int r, pframes_t nframes)
{
	const uint32_t nbed = std::min<uint32_t> (_n_bed, 12);
	const uint32_t mask = delay_size - 1;
	for (uint32_t c = 0; c < nbed; ++c) {
		Sample const* x = bufs.get_audio (c).data ();
		float* line = &_delay_lines[c * delay_size];
		Virtual& v = _virtual[r][c];
		uint32_t pos = _delay_pos;
		for (pframes_t i = 0; i < nframes; ++i) {
			// Written before it is read, so that a delay of 0 gives the current sample.
			line[pos] = x[i];
			for (int e = 0; e < 2; ++e) {
				Ear& ear = v.ear[e];
				// The unsigned difference may wrap; the mask brings it back into the line, which
				// needs a power of two as its size. Position 3 with delay 31 reads slot 228 of
				// 256.
				const float d = line[(pos - ear.delay) & mask];
				ear.state += ear.coeff * (d - ear.state);
				out[e][i] += ear.gain * ear.state;
			}
			pos = (pos + 1) & mask;
		}
		/* no denormals in the filters' states */
		for (auto& ear : v.ear) {
			if (fabsf (ear.state) < 1e-20f) {
				ear.state = 0.f;
			}
		}
	}
	_delay_pos = (_delay_pos + nframes) & mask;
}

bool
SurroundReturn::configure_io (ChanCount in, ChanCount out)
{
	if (!Processor::configure_io (in, out)) {
		return false;
	}
	/* the K-weighting for this sample rate: a high shelf (+4 dB above about 1.7 kHz)
	 * and a high-pass at about 38 Hz */
	const double fs = std::max<double> (8000, _session.nominal_sample_rate ());
	{
		const double f0 = 1681.974450955533, G = 3.999843853973347, Q = 0.7071752369554196;
		// The tangent warps the frequency for the bilinear transform, so the corner stays at f0 at
		// any sample rate. The floor of 8000 on fs keeps f0 well under half the rate, where the
		// tangent would blow up.
		const double K = tan (M_PI * f0 / fs);
		const double Vh = pow (10.0, G / 20.0);
		const double Vb = pow (Vh, 0.4996667741545416);
		const double a0 = 1.0 + K / Q + K * K;
		_shelf = { (Vh + Vb * K / Q + K * K) / a0, 2.0 * (K * K - Vh) / a0, (Vh - Vb * K / Q + K * K) / a0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0 };
	}
	{
		const double f0 = 38.13547087602444, Q = 0.5003270373238773;
		const double K = tan (M_PI * f0 / fs);
		const double a0 = 1.0 + K / Q + K * K;
		// The numerator sums to 0: a constant offset in the signal adds nothing to the loudness.
		_highpass = { 1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0 };
	}
	_block_len = (uint32_t) lrint (fs * 0.1);
	/* the measurement is of the bed alone */
	_n_bed = std::min<uint32_t> (in.n_audio (), SurroundSend::bed_channels);
	const uint32_t with_pair = SurroundSend::bed_channels + binaural_channels;
	// With 12 channels in, the pair is rendered from the bed; with 14 it is passed on. Other
	// inputs, or an output too narrow for the pair, are measured only.
	_render_bed = in.n_audio () == SurroundSend::bed_channels;
	_binaural_out = out.n_audio () >= with_pair && (_render_bed || in.n_audio () == with_pair);
	setup_binaural (fs);
	_channels.assign (_n_bed, Channel ());
	for (uint32_t c = 0; c < _channels.size (); ++c) {
		/* the bed's LFE (channel 4) counts for nothing, its sides and rears for 1.41 */
		_channels[c].weight = (c == 3) ? 0.f : ((c >= 4 && c <= 7) ? 1.41f : 1.f);
	}
	// Energies gathered at another rate or layout must not mix with what follows.
	clear ();
	return true;
}

// Starts the measurement over. The headphone delay lines and the mute fade are left alone, so a
// reset of the meters is not heard. The histogram and filter states are plain data, which is why
// reset only raises a flag and run calls this.
void
SurroundReturn::clear ()
{
	for (auto& ch : _channels) {
		ch.s1[0] = ch.s1[1] = ch.s2[0] = ch.s2[1] = 0;
		std::fill (ch.history, ch.history + 12, 0.f);
	}
	_in_block = 0;
	_block_energy = 0;
	std::fill (_hops, _hops + 4, 0.0);
	_hop_index = 0;
	_hops_filled = 0;
	std::fill (_bin_count.begin (), _bin_count.end (), 0);
	std::fill (_bin_energy.begin (), _bin_energy.end (), 0.0);
	_peak = 0;
	_momentary.store (nothing, std::memory_order_relaxed);
	_integrated.store (nothing, std::memory_order_relaxed);
	_max_dbtp.store (nothing, std::memory_order_relaxed);
}

void
SurroundReturn::run (BufferSet& bufs, samplepos_t, samplepos_t, double, pframes_t nframes, bool)
{
	if (_reset_pending.exchange (false, std::memory_order_acq_rel)) {
		clear ();
	}
	// The sends apply the same two tests before they leave their objects out of the bed; the two
	// places must agree, or an object would be missing or heard twice.
	if (_capture.active () && nframes <= _capture.max_frames ()) {
		capture_bed (bufs, nframes);
	}
	const uint32_t nch = std::min<uint32_t> ((uint32_t) _channels.size (), bufs.count ().n_audio ());
	pframes_t done = 0;
	while (done < nframes) {
		// A piece never crosses a 100 ms boundary. With 4800 per step, 4700 gathered and a cycle
		// of 256, the pieces are 100 and 156 samples. _in_block is below _block_len here, so each
		// pass moves on.
		const pframes_t n = std::min<pframes_t> (nframes - done, _block_len - _in_block);
		for (uint32_t c = 0; c < nch; ++c) {
			Channel& ch = _channels[c];
			Sample const* x = bufs.get_audio (c).data (done);
			double energy = 0;
			float peak = _peak;
			for (pframes_t i = 0; i < n; ++i) {
				const double in = x[i];
				/* K-weighting, two biquads (direct form II, transposed) */
				const double y1 = _shelf.b0 * in + ch.s1[0];
				// The first state takes the old value of the second, so it has to be updated
				// before it.
				ch.s1[0] = _shelf.b1 * in - _shelf.a1 * y1 + ch.s1[1];
				ch.s1[1] = _shelf.b2 * in - _shelf.a2 * y1;
				const double y2 = _highpass.b0 * y1 + ch.s2[0];
				ch.s2[0] = _highpass.b1 * y1 - _highpass.a1 * y2 + ch.s2[1];
				ch.s2[1] = _highpass.b2 * y1 - _highpass.a2 * y2;
				energy += y2 * y2;
				/* the true peak between the samples */
				std::memmove (ch.history, ch.history + 1, 11 * sizeof (float));
				ch.history[11] = x[i];
				for (int p = 0; p < 4; ++p) {
					float v = 0;
					for (int k = 0; k < 12; ++k) {
						v += _phases[p][k] * ch.history[k];
					}
					peak = std::max (peak, fabsf (v));
				}
			}
			// The peak is taken over all measured channels, the LFE included; its weight of 0
			// keeps it out of the energy only.
			_peak = peak;
			_block_energy += ch.weight * energy;
		}
		_in_block += n;
		done += n;
		if (_in_block < _block_len) {
			continue;
		}
		/* a 100 ms step: the last 400 ms make a block */
		_hops[_hop_index] = _block_energy / _block_len;
		_hop_index = (_hop_index + 1) % 4;
		_hops_filled = std::min<uint32_t> (4, _hops_filled + 1);
		_in_block = 0;
		_block_energy = 0;
		// The first 300 ms after a start give no reading, as the block is not whole yet.
		if (_hops_filled < 4) {
			continue;
		}
		const double block = (_hops[0] + _hops[1] + _hops[2] + _hops[3]) / 4.0;
		const float lb = loudness_of (block);
		_momentary.store (lb, std::memory_order_relaxed);
		if (lb > -70.f) {
			// -23 LUFS lands in bin 470. Anything from +10 up is gathered in the last bin.
			const int bin = std::min (bins - 1, std::max (0, int ((lb + 70.f) * 10.f)));
			++_bin_count[bin];
			// The exact energy is summed beside the count, so the 0.1 LU steps coarsen only where
			// the relative gate cuts, not the mean itself.
			_bin_energy[bin] += block;
		}
		/* integrated: the blocks above the absolute gate, then those above the mean less 10 LU */
		uint64_t n_abs = 0;
		double e_abs = 0;
		for (int b = 0; b < bins; ++b) {
			n_abs += _bin_count[b];
			e_abs += _bin_energy[b];
		}
		if (n_abs) {
			const float gate = loudness_of (e_abs / n_abs) - 10.f;
			uint64_t n_rel = 0;
			double e_rel = 0;
			// A mean of -20 gives a gate of -30 and a start at about bin 400. With a mean under
			// -60 the gate would fall below the histogram, and the sum starts at bin 0.
			for (int b = std::max (0, int ((gate + 70.f) * 10.f)); b < bins; ++b) {
				n_rel += _bin_count[b];
				e_rel += _bin_energy[b];
			}
			_integrated.store (n_rel ? loudness_of (e_rel / n_rel) : nothing, std::memory_order_relaxed);
		}
	}
	if (_peak > 0) {
		// A peak of 1 reads 0 dBTP, 0.5 about -6. The value can only rise until clear.
		_max_dbtp.store (20.f * log10f (_peak), std::memory_order_relaxed);
	}
	if (_binaural_out && bufs.available ().n_audio () >= SurroundSend::bed_channels + binaural_channels && bufs.count ().n_audio () >= SurroundSend::bed_channels) {
		// The pair is made before the fold-down, which empties the rears and heights that the
		// rendering reads.
		render_binaural (bufs, nframes);
		if (_speaker_mode_control->get_value () >= 0.5) {
			fold_to_51 (bufs, nframes);
		}
		ChanCount c = bufs.count ();
		c.set_audio (SurroundSend::bed_channels + binaural_channels);
		bufs.set_count (c);
	}
}

void
SurroundReturn::fold_to_51 (BufferSet& bufs, pframes_t nframes)
{
	/* into: L, R, C, LFE, Ls, Rs; from: the rears (6, 7) into the sides (4, 5), the
	 * top fronts (8, 9) into L and R, the top rears (10, 11) into the sides */
	static const int into[12] = { -1, -1, -1, -1, -1, -1, 4, 5, 0, 1, 4, 5 };
	const float g = 0.70710678f;
	// Starts at 6 because the first six entries are -1 and no channel numbers. The sums are not
	// limited: 1.0 in side, rear and top rear on the left gives 2.41 in Ls.
	for (uint32_t c = 6; c < SurroundSend::bed_channels; ++c) {
		Sample* from = bufs.get_audio (c).data ();
		Sample* to = bufs.get_audio (into[c]).data ();
		for (pframes_t i = 0; i < nframes; ++i) {
			to[i] += g * from[i];
		}
		std::fill (from, from + nframes, 0.f);
	}
}

void
SurroundReturn::capture_bed (BufferSet& bufs, pframes_t nframes)
{
	/* the bed as it came in: what is routed to the master's inputs directly */
	const uint32_t nbed = std::min<uint32_t> (_capture.n_bed (), bufs.count ().n_audio ());
	// The bed is copied out before the objects are added below; the other way round they would be
	// in the captured bed as well as in their own channels.
	for (uint32_t c = 0; c < _capture.n_bed (); ++c) {
		Sample* dst = _capture.bed (c);
		if (c < nbed) {
			std::copy (bufs.get_audio (c).data (), bufs.get_audio (c).data () + nframes, dst);
		} else {
			std::fill (dst, dst + nframes, 0.f);
		}
	}
	/* the objects, which their sends left out, go into the bed here as the
	 * sends would have panned them: heard and measured as without a capture */
	const float ramp = 1.f / float (std::max<pframes_t> (1, nframes));
	for (uint32_t o = 0; o < _capture.n_objects (); ++o) {
		SurroundCapture::Object const& p = _capture.object (o);
		float g[SurroundSend::bed_channels];
		SurroundSend::bed_gains (p.x, p.y, p.z, p.size, p.snap, g);
		float* last = _capture.object_gains (o);
		uint8_t& fresh = _capture.object_fresh (o);
		Sample const* src = _capture.object_audio (o);
		for (uint32_t k = 0; k < nbed; ++k) {
			// In the first cycle of a capture there are no earlier gains, so the object starts at
			// its place instead of gliding in from `last`.
			const float g0 = fresh ? g[k] : last[k];
			const float g1 = g[k];
			// Kept before the skip below, so that a gain that has fallen to 0 is remembered as 0.
			last[k] = g1;
			if (g0 == 0.f && g1 == 0.f) {
				continue;
			}
			Sample* dst = bufs.get_audio (k).data ();
			const float d = (g1 - g0) * ramp;
			for (pframes_t i = 0; i < nframes; ++i) {
				dst[i] += (g0 + d * float (i)) * src[i];
			}
		}
		fresh = 0;
	}
}

std::vector<SurroundReturn::CapturedObject>
SurroundReturn::start_capture (uint32_t frames)
{
	stop_capture ();
	/* a cycle that saw the last capture still on may be writing into its
	 * buffers: it ends before they are sized and cleared for this one */
	_session.engine ().wait_for_running_cycle ();
	std::vector<CapturedObject> out;
	std::vector<std::pair<std::shared_ptr<Route>, std::shared_ptr<SurroundSend>>> sends;
	std::shared_ptr<RouteList const> rl = _session.get_routes ();
	for (auto const& r : *rl) {
		std::shared_ptr<SurroundSend> s = r->surround_send ();
		if (s && s->active () && s->n_pannables () > 0) {
			sends.push_back (std::make_pair (r, s));
		}
	}
	// Objects are numbered in strip order, whatever order the route list has.
	std::stable_sort (sends.begin (), sends.end (), [] (auto const& a, auto const& b) {
		return a.first->presentation_info ().order () < b.first->presentation_info ().order ();
	});
	const uint32_t room = SurroundCapture::max_channels - SurroundSend::bed_channels;
	uint32_t n = 0;
	for (auto const& rs : sends) {
		const uint32_t k = rs.second->n_pannables ();
		// A send goes in whole or not at all, and a later, smaller one may still fit: with 2
		// places left, a send of 4 is passed over and a following one of 2 is taken. The loop
		// below repeats the test so that its indices match the number prepared.
		if (n + k > room) {
			continue;
		}
		n += k;
	}
	_capture.prepare (SurroundSend::bed_channels, n, frames);
	n = 0;
	for (auto const& rs : sends) {
		std::shared_ptr<SurroundSend> const& s = rs.second;
		const uint32_t k = s->n_pannables ();
		if (n + k > room) {
			continue;
		}
		for (uint32_t c = 0; c < k; ++c) {
			std::shared_ptr<SurroundPannable> p = s->pannable (c);
			SurroundCapture::Object& o = _capture.object (n + c);
			if (p) {
				o.x = (float) p->pan_pos_x->get_value ();
				o.y = (float) p->pan_pos_y->get_value ();
				o.z = (float) p->pan_pos_z->get_value ();
				o.size = (float) p->pan_size->get_value ();
				o.snap = p->pan_snap->get_value () > 0.5;
				o.binaural_mode = (uint8_t) std::min (3L, std::max (0L, lrint (p->binaural_render_mode->get_value ())));
			}
			out.push_back (CapturedObject { rs.first->name (), c });
		}
		s->set_capture_first ((int) n);
		// Held weakly, so a capture does not keep a removed send alive.
		_capturing_sends.push_back (s);
		n += k;
	}
	// Switched on last: sends and run look at this flag before they touch the objects, which are
	// filled in by now.
	_capture.set_active (true);
	return out;
}

void
SurroundReturn::stop_capture ()
{
	// Switched off first, then the indices are withdrawn. A cycle already under way may still
	// finish with the buffers, which start_capture waits out before it resizes them.
	_capture.set_active (false);
	for (auto const& w : _capturing_sends) {
		if (std::shared_ptr<SurroundSend> s = w.lock ()) {
			s->set_capture_first (-1);
		}
	}
	_capturing_sends.clear ();
}

// Counts what could be objects; start_capture may take fewer when they do not all fit.
uint32_t
SurroundReturn::n_send_objects () const
{
	uint32_t n = 0;
	std::shared_ptr<RouteList const> rl = _session.get_routes ();
	for (auto const& r : *rl) {
		std::shared_ptr<SurroundSend> s = r->surround_send ();
		if (s && s->active ()) {
			n += s->n_pannables ();
		}
	}
	return n;
}

uint32_t
SurroundReturn::adm_channel_count () const
{
	return SurroundSend::bed_channels + n_send_objects ();
}

uint32_t
SurroundReturn::total_n_inputs () const
{
	return 10 + n_send_objects ();
}

XMLNode&
SurroundReturn::state () const
{
	XMLNode& node = Processor::state ();
	node.set_property ("type", std::string ("surround-return"));
	node.add_child_nocopy (_renderer_control->get_state ());
	node.add_child_nocopy (_mute_control->get_state ());
	node.add_child_nocopy (_speaker_mode_control->get_state ());
	return node;
}

int
SurroundReturn::set_state (XMLNode const& node, int version)
{
	Processor::set_state (node, version);
	for (auto c : node.children ()) {
		std::string pn;
		// Children of other kinds or without a parameter name are passed over, and a control not
		// found in the node keeps its value.
		if (c->name () != "Controllable" || !c->get_property ("parameter", pn)) {
			continue;
		}
		const AutomationType t = automation_type_from_symbol (pn);
		if (t == BinauralRenderer) {
			_renderer_control->set_state (*c, version);
		} else if (t == BinauralOutputMute) {
			_mute_control->set_state (*c, version);
		} else if (t == SurroundSpeakerMode) {
			_speaker_mode_control->set_state (*c, version);
		}
	}
	return 0;
}
