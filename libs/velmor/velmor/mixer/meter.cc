#include <cmath>
#include <limits>

#include "velmor/mixer/meter.h"
#include "velmor/process/buffer.h"
#include "velmor/session/session.h"

using namespace VELMOR;

std::atomic<float> PeakMeter::_falloff_db_per_second (13.3f);

namespace {

float
to_db (float lin)
{
	if (lin <= 0.f) {
		return -std::numeric_limits<float>::infinity ();
	}
	return 20.f * log10f (lin);
}

} // namespace

/* The integrating meters of one audio channel, per kind. */
struct PeakMeter::Ballistics {
	explicit Ballistics (samplecnt_t sr) { setup (sr); }

	void setup (samplecnt_t sr)
	{
		rate = (float) sr;
		/* RMS (K-system): 300 ms integration */
		rms_w = 1.f - expf (-1.f / (0.3f * rate));
		/* the same over eight samples at once: ms' = a^8 ms + sum of w a^(7-j) x[j]^2 */
		{
			const double a = 1.0 - (double) rms_w;
			double p = 1.0;
			for (int j = 7; j >= 0; --j) {
				rms_block_w[j] = (float) (rms_w * p);
				p *= a;
			}
			rms_block_decay = (float) p;
		}
		/* VU: 300 ms to reach 99 % - two poles of 45 ms */
		vu_w = 1.f - expf (-1.f / (0.0452f * rate));
		/* IEC type I (DIN, Nordic): a 5 ms burst reads 2 dB low, 10 ms about 1 dB; falls 20 dB in 1.5 s */
		ppm1_att = 1.f - expf (-1.f / (0.0014f * rate));
		ppm1_rel = powf (10.f, -(20.f / 1.5f) / 20.f / rate);
		/* IEC type II (BBC, EBU): a 10 ms burst reads 4 dB low; falls 24 dB in 2.8 s */
		ppm2_att = 1.f - expf (-1.f / (0.005f * rate));
		ppm2_rel = powf (10.f, -(24.f / 2.8f) / 20.f / rate);
		reset ();
	}

	void reset ()
	{
		ms = 0;
		vu1 = vu2 = 0;
		ppm1 = ppm2 = 0;
	}

	/* every detector below `floor` (a level, linear) */
	bool below (float floor) const { return ms <= floor * floor && vu1 <= floor && vu2 <= floor && ppm1 <= floor && ppm2 <= floor; }

	void run (MeterType t, Sample const* d, pframes_t n)
	{
		switch (t) {
		case MeterKrms:
		case MeterK20:
		case MeterK14:
		case MeterK12: {
			/* eight samples a step: the running mean waits for one multiply-add per
			 * step instead of one per sample */
			typedef float v8sf __attribute__ ((vector_size (32)));
			v8sf w;
			memcpy (&w, rms_block_w, sizeof (w));
			float m = ms;
			pframes_t i = 0;
			for (; i + 8 <= n; i += 8) {
				v8sf x;
				memcpy (&x, d + i, sizeof (x));
				const v8sf t = x * x * w;
				m = rms_block_decay * m + (((t[0] + t[1]) + (t[2] + t[3])) + ((t[4] + t[5]) + (t[6] + t[7])));
			}
			for (; i < n; ++i) {
				m += rms_w * (d[i] * d[i] - m);
			}
			ms = m + 1e-20f;
			break;
		}
		case MeterVU: {
			float a = vu1, b = vu2;
			for (pframes_t i = 0; i < n; ++i) {
				a += vu_w * (fabsf (d[i]) - a);
				b += vu_w * (a - b);
			}
			vu1 = a + 1e-20f;
			vu2 = b + 1e-20f;
			break;
		}
		case MeterIEC1DIN:
		case MeterIEC1NOR: {
			float y = ppm1;
			for (pframes_t i = 0; i < n; ++i) {
				const float z = fabsf (d[i]);
				if (z > y) {
					y += ppm1_att * (z - y);
				} else {
					y *= ppm1_rel;
				}
			}
			ppm1 = y;
			break;
		}
		case MeterIEC2BBC:
		case MeterIEC2EBU: {
			float y = ppm2;
			for (pframes_t i = 0; i < n; ++i) {
				const float z = fabsf (d[i]);
				if (z > y) {
					y += ppm2_att * (z - y);
				} else {
					y *= ppm2_rel;
				}
			}
			ppm2 = y;
			break;
		}
		default:
			break;
		}
		/* input that was not finite leaves none of it behind: it is no level, so the
		 * detector goes on from silence, never from full scale */
		if (!std::isfinite (ms)) ms = 0.f;
		if (!std::isfinite (vu1)) vu1 = 0.f;
		if (!std::isfinite (vu2)) vu2 = 0.f;
		if (!std::isfinite (ppm1)) ppm1 = 0.f;
		if (!std::isfinite (ppm2)) ppm2 = 0.f;
	}

	/* the reading in dBFS; a steady sine reads its peak level */
	float level (MeterType t) const
	{
		switch (t) {
		case MeterKrms:
		case MeterK20:
		case MeterK14:
		case MeterK12:
			return to_db (sqrtf (2.f * ms));
		case MeterVU:
			/* the rectified average of a sine is 2/pi of its peak */
			return to_db (vu2 * (float) (M_PI / 2.0));
		case MeterIEC1DIN:
		case MeterIEC1NOR:
			/* a quasi-peak detector holds a steady sine a little below its peak: calibrated at 1 kHz */
			return to_db (ppm1 * 1.0209f);
		case MeterIEC2BBC:
		case MeterIEC2EBU:
			return to_db (ppm2 * 1.0364f);
		default:
			return -std::numeric_limits<float>::infinity ();
		}
	}

	float rate;
	float rms_w, vu_w, ppm1_att, ppm1_rel, ppm2_att, ppm2_rel;
	float rms_block_w[8];
	float rms_block_decay;
	float ms, vu1, vu2, ppm1, ppm2;
};

PeakMeter::PeakMeter (Session& s, std::string const& name)
	: Processor (s, std::string ("meter-") + name)
	, _meter_type (MeterPeak)
	, _reset_dpm (false)
	, _reset_max (false)
	, _n_channels (0)
	, _decay (1.f)
	, _decay_falloff (-1.f)
	, _decay_nframes (0)
	, _sample_rate (s.nominal_sample_rate () ? s.nominal_sample_rate () : 48000)
{
	set_display_to_user (false);
	activate ();
}

PeakMeter::~PeakMeter ()
{
	for (auto b : _ballistics) delete b;
}

bool
PeakMeter::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	out = in;
	return true;
}

bool
PeakMeter::configure_io (ChanCount in, ChanCount out)
{
	if (out != in) {
		return false;
	}
	/* buffers for the new channel count are made here, outside the process thread's cycle */
	const uint32_t n = in.n_total ();
	_peak_buffer.assign (n, 0.f);
	_peak_power.assign (n, -std::numeric_limits<float>::infinity ());
	_max_peak_signal.assign (n, 0.f);
	for (auto b : _ballistics) delete b;
	_ballistics.clear ();
	for (uint32_t i = 0; i < in.n_audio (); ++i) {
		_ballistics.push_back (new Ballistics (_sample_rate));
	}
	_bufs_count = in;
	_n_channels = n;
	Processor::configure_io (in, out);
	ConfigurationChanged (in);
	return true;
}

void
PeakMeter::reflect_inputs (ChanCount const& in)
{
	configure_io (in, in);
}

void
PeakMeter::emit_configuration_changed ()
{
	ConfigurationChanged (_bufs_count);
}

void
PeakMeter::run (BufferSet& bufs, samplepos_t, samplepos_t, double, pframes_t nframes, bool)
{
	if (!_pending_active || _n_channels == 0) {
		return;
	}
	/* a plain read first: the exchange is a locked operation, and resets are rare */
	if (_reset_dpm.load (std::memory_order_relaxed) && _reset_dpm.exchange (false)) {
		for (uint32_t i = 0; i < _n_channels; ++i) {
			_peak_buffer[i] = 0;
		}
		for (auto b : _ballistics) b->reset ();
	}
	if (_reset_max.load (std::memory_order_relaxed) && _reset_max.exchange (false)) {
		for (uint32_t i = 0; i < _n_channels; ++i) {
			_max_peak_signal[i] = 0;
		}
	}

	const float falloff = _falloff_db_per_second;
	if (falloff != _decay_falloff || nframes != _decay_nframes) {
		/* the held peak falls by the configured dB per second */
		const float sr = (float) _sample_rate;
		_decay = falloff > 0 ? powf (10.f, -(falloff * nframes / sr) / 20.f) : 1.f;
		_decay_falloff = falloff;
		_decay_nframes = nframes;
	}
	const float decay = _decay;
	const MeterType t = meter_type ();
	const uint32_t n_midi = std::min (_bufs_count.n_midi (), bufs.count ().n_midi ());
	const uint32_t n_audio = std::min (_bufs_count.n_audio (), bufs.count ().n_audio ());

	uint32_t n = 0;
	for (uint32_t i = 0; i < _bufs_count.n_midi (); ++i, ++n) {
		float v = 0;
		if (i < n_midi) {
			for (auto ev : bufs.get_midi (i)) {
				if (ev.size == 3 && (ev.buffer[0] & 0xf0) == 0x90 && ev.buffer[2] > 0) {
					v = std::max (v, ev.buffer[2] / 127.f);
				}
			}
		}
		/* a MIDI meter falls by a fixed amount per cycle */
		const float held = _peak_buffer[n] * decay;
		_peak_buffer[n] = std::max (v, held);
		_max_peak_signal[n] = std::max (_max_peak_signal[n], v);
	}
	for (uint32_t i = 0; i < _bufs_count.n_audio (); ++i, ++n) {
		float pk = 0;
		if (i < n_audio) {
			Sample const* d = bufs.get_audio (i).data ();
			pk = compute_peak (d, nframes, 0.f);
			if (!std::isfinite (pk)) {
				/* a sample that is not a number, or an infinite one, is no level: the
				 * meter shows what else there is, never full scale for it */
				pk = 0.f;
				for (pframes_t k = 0; k < nframes; ++k) {
					if (std::isfinite (d[k])) {
						pk = std::max (pk, fabsf (d[k]));
					}
				}
			}
			if (t != MeterPeak && t != MeterPeak0dB && t != MeterMaxPeak && t != MeterMaxSignal) {
				_ballistics[i]->run (t, d, nframes);
			}
		}
		/* an over from non-finite input falls from full scale, not from infinity */
		const float held = (std::isfinite (_peak_buffer[n]) ? _peak_buffer[n] : 1.f) * decay;
		_peak_buffer[n] = std::max (pk, held);
		if (pk > _max_peak_signal[n]) {
			_max_peak_signal[n] = pk;
		}
	}
}

bool
PeakMeter::settled () const
{
	/* -120 dBFS: far below every meter's scale, above the console's own noise
	 * floor (what its input stages and the master's dither give on silence) */
	const float floor = 1e-6f;
	if (_reset_dpm.load (std::memory_order_relaxed) || _reset_max.load (std::memory_order_relaxed)) {
		return false;
	}
	for (uint32_t i = 0; i < _n_channels; ++i) {
		if (!(_peak_buffer[i] <= floor)) {
			return false;
		}
	}
	for (auto b : _ballistics) {
		if (!b->below (floor)) {
			return false;
		}
	}
	return true;
}

float
PeakMeter::meter_level (uint32_t n, MeterType type)
{
	if (n >= _n_channels) {
		return -std::numeric_limits<float>::infinity ();
	}
	const uint32_t n_midi = _bufs_count.n_midi ();
	if (n < n_midi) {
		/* MIDI: the velocity level as a fraction */
		if (type == MeterMaxSignal || type == MeterMaxPeak) {
			return _max_peak_signal[n];
		}
		return _peak_buffer[n];
	}
	switch (type) {
	case MeterMaxSignal:
		return _max_peak_signal[n];
	case MeterMaxPeak:
		return to_db (_max_peak_signal[n]);
	case MeterPeak:
	case MeterPeak0dB:
		return to_db (_peak_buffer[n]);
	default: {
		const uint32_t a = n - n_midi;
		if ((MeterType) _meter_type.load () == type && a < _ballistics.size ()) {
			return _ballistics[a]->level (type);
		}
		/* a kind that is not running reads the peak */
		return to_db (_peak_buffer[n]);
	}
	}
}

float
PeakMeter::max_peak_signal (uint32_t n) const
{
	return n < _max_peak_signal.size () ? _max_peak_signal[n] : 0.f;
}

void
PeakMeter::reset ()
{
	_reset_dpm = true;
	unsettle_route ();
}

void
PeakMeter::reset_max ()
{
	_reset_max = true;
	unsettle_route ();
}

void
PeakMeter::meter ()
{
}

void
PeakMeter::set_meter_type (MeterType t)
{
	if (t == (MeterType) _meter_type.load ()) {
		return;
	}
	_meter_type = t;
	_reset_dpm = true;
	unsettle_route ();
	MeterTypeChanged (t);
}

XMLNode&
PeakMeter::state () const
{
	XMLNode& node = Processor::state ();
	node.set_property ("type", std::string ("meter"));
	node.set_property ("meter-type", (int) _meter_type.load ());
	return node;
}
