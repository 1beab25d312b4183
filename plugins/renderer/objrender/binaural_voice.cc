/*
 * Renders one mono channel to two ears with a level, a high shelf and a delay for each.
 * place_params or lfe_params works out the values, set_target or jump_to hands them over, and
 * process mixes the result into the caller's buffers. init must come first, because the filter
 * coefficient depends on the sample rate.
 */
#include "objrender/binaural_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace objrender {

namespace {

const float HEAD_RADIUS = 0.0875f;     // metres
const float SPEED_OF_SOUND = 343.0f;   // metres per second
const float SHELF_HZ = 1800.0f;
const float EAR_LEVEL = 0.70710678f;   // a source straight ahead reaches each ear at -3 dB

// Broadband level and high-shelf factor per binaural render mode 1..3.
const float DISTANCE_GAIN[4] = {1.0f, 1.0f, 0.70794578f, 0.5f};
const float DISTANCE_HIGH[4] = {1.0f, 1.0f, 0.8f, 0.6f};

} // namespace

BinauralVoice::Params BinauralVoice::place_params(const PanPlace& place, uint8_t mode, float rate)
{
	Params p{};
	// Constant-power pan without delay or shelf: x = 0.5 gives about 0.707 in both ears, x = 0
	// gives 1 and 0.
	if (mode == 0 || mode > 3) {
		const float a = place.x * 1.57079632679f;
		p.gain[0] = std::cos(a);
		p.gain[1] = std::sin(a);
		p.high[0] = p.high[1] = 1.0f;
		return p;
	}
	const float dx = 2.0f * place.x - 1.0f, dy = 1.0f - 2.0f * place.y, dz = place.z;
	const float r = std::sqrt(dx * dx + dy * dy + dz * dz);
	float lat = 0.0f, up = 0.0f, back = 0.0f;
	// At the listener's own place there is no direction to divide out, so all cues stay zero.
	if (r > 1e-4f) {
		lat = dx / r;
		up = dz / r;
		back = std::max(0.0f, -dy / r);
	}
	// The largest extent weakens the left-right cues; at 1 both ears get the same signal.
	const float spread = std::max(place.size_x, std::max(place.size_y, place.size_z));
	lat *= 1.0f - std::min(1.0f, spread);
	const float side = std::fabs(lat);
	// Extra path round a spherical head: fully sideways at 48000 Hz it is about 31.5 samples. It
	// must stay below DELAY_SIZE - 1.
	const float itd = HEAD_RADIUS / SPEED_OF_SOUND * (std::asin(side) + side) * rate;
	const float common_high = (1.0f - 0.35f * back) * (1.0f + 0.25f * up) * DISTANCE_HIGH[mode];
	const float level = EAR_LEVEL * DISTANCE_GAIN[mode];
	const int near = lat >= 0.0f ? 1 : 0, far = 1 - near;
	p.gain[near] = level;
	p.gain[far] = level * (1.0f - 0.3f * side);
	p.high[near] = common_high * (1.0f + 0.4f * side);
	p.high[far] = common_high * (1.0f - 0.9f * side);
	p.delay[near] = 0.0f;
	p.delay[far] = itd;
	return p;
}

BinauralVoice::Params BinauralVoice::lfe_params()
{
	Params p{};
	p.gain[0] = p.gain[1] = EAR_LEVEL;
	p.high[0] = p.high[1] = 1.0f;
	return p;
}

void BinauralVoice::init(float rate)
{
	// One-pole low-pass coefficient, about 0.21 at 48000 Hz.
	_lp_coef = 1.0f - std::exp(-2.0f * 3.14159265f * SHELF_HZ / rate);
	reset();
}

void BinauralVoice::set_target(const Params& p, uint32_t ramp)
{
	_target = p;
	// Steps start from the current values, so a new target in mid-glide causes no jump. Even ramp
	// 0 takes 64 samples.
	_glide = std::max<uint32_t>(ramp, MIN_GLIDE);
	const float inv = 1.0f / (float)_glide;
	for (int e = 0; e < 2; ++e) {
		_step.gain[e] = (p.gain[e] - _cur.gain[e]) * inv;
		_step.high[e] = (p.high[e] - _cur.high[e]) * inv;
		_step.delay[e] = (p.delay[e] - _cur.delay[e]) * inv;
	}
}

// The delay lines keep their sound; only the parameters change at once.
void BinauralVoice::jump_to(const Params& p)
{
	_cur = _target = p;
	_glide = 0;
}

void BinauralVoice::reset()
{
	std::memset(_line, 0, sizeof _line);
	_lp = 0.0f;
	_write = 0;
	_ringing = 0;
	_cur = _target;
	_glide = 0;
}

template <bool Gliding>
void BinauralVoice::run(const float* in, float* left, float* right, uint32_t n)
{
	const uint32_t mask = DELAY_SIZE - 1;
	float lp = _lp;
	uint32_t w = _write;
	// Stays zero unless a value written to the lines is not finite (0 times an
	// infinity or a NaN is NaN): one multiply-add per sample instead of a test.
	float written = 0.0f;
	for (uint32_t i = 0; i < n; ++i) {
		if (Gliding) {
			for (int e = 0; e < 2; ++e) {
				_cur.gain[e] += _step.gain[e];
				_cur.high[e] += _step.high[e];
				_cur.delay[e] += _step.delay[e];
			}
		}
		const float x = in[i];
		lp += _lp_coef * (x - lp);
		const float hp = x - lp;
		float* out[2] = {left, right};
		for (int e = 0; e < 2; ++e) {
			// The shelf scales just what the low-pass leaves over, then the ear's gain applies to
			// both parts.
			const float v = _cur.gain[e] * (lp + _cur.high[e] * hp);
			_line[e][w] = v;
			written += v * 0.0f;
			const float d = _cur.delay[e];
			const uint32_t di = (uint32_t)d;
			const float frac = d - (float)di;
			// Mixes two neighbouring samples for a fractional delay. The mask wraps the unsigned
			// index, which needs a power-of-two DELAY_SIZE: w = 3 and di = 10 read slot 249.
			const float a = _line[e][(w - di) & mask], b = _line[e][(w - di - 1) & mask];
			out[e][i] += a + frac * (b - a);
		}
		w = (w + 1) & mask;
	}
	_lp = lp;
	_write = w;
	if (written != 0.0f || !std::isfinite(_lp))
		clear_non_finite();
}

void BinauralVoice::clear_non_finite()
{
	// What was not finite reached this call's output and goes no further:
	// neither the shelf's state nor the delay lines carry it into the next.
	if (!std::isfinite(_lp))
		_lp = 0.0f;
	for (auto& line : _line)
		for (float& v : line)
			if (!std::isfinite(v))
				v = 0.0f;
}

void BinauralVoice::process(const float* in, float* left, float* right, uint32_t n)
{
	bool sound = false;
	for (uint32_t i = 0; i < n && !sound; ++i)
		sound = in[i] != 0.0f;
	// The tail outlasts the input by the line length: with blocks of 512 it goes 768, 256, 0, and
	// the next silent block is skipped. An unfinished glide also keeps the voice running.
	if (sound)
		_ringing = DELAY_SIZE + n;
	else if (_ringing == 0 && _glide == 0)
		return;
	else
		_ringing = _ringing > n ? _ringing - n : 0;
	uint32_t done = 0;
	while (done < n) {
		if (_glide > 0) {
			const uint32_t k = std::min(_glide, n - done);
			run<true>(in + done, left + done, right + done, k);
			_glide -= k;
			done += k;
			// Removes the rounding error the added steps have gathered.
			if (_glide == 0)
				_cur = _target;
		} else {
			run<false>(in + done, left + done, right + done, n - done);
			done = n;
		}
	}
}

} // namespace objrender
