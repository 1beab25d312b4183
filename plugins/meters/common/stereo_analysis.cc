/*
 * Sorts a display's port events, analyses their raw stereo audio and gives levels a colour. The
 * audio that read_stereo_event finds stays in the message, and StereoAnalysis::feed passes such a
 * block to both channels' analysers. setup has to run before feed does anything, and again for
 * another bin count or sample rate, because the analysers, the warp and the band ends depend on
 * both.
 */
#include "common/stereo_analysis.h"
#include "common/meter_link.h"

#include <lv2/atom/util.h>

void StereoAnalysis::setup(uint32_t requested, double rate)
{
	release();
	sample_rate = rate > 0 ? rate : 48000;
	uint32_t m = std::min<uint32_t>(8192, std::max<uint32_t>(64, requested));
	uint32_t v = m - 1;
	// A power of two from 64 to 8192 comes out unchanged (1024: v 1023, n 1024); other requests
	// become a multiple of 64, such as 768 for 600.
	v |= v >> 2;
	v |= 63;
	v |= v >> 4;
	v |= v >> 8;
	v |= v >> 16;
	uint32_t n = v + 1;
	if (n >= 8192)
		n = 8192;
	bin_count = n;
	left = new FftAnalysisBuffer;
	right = new FftAnalysisBuffer;
	fft_analysis_init(left, 2 * n, sample_rate);
	fft_analysis_init(right, 2 * n, sample_rate);
	// At 48000 Hz this is 456 and warp_norm 2.65992, the struct's defaults; warp_pos then puts 1
	// kHz at 0.49.
	warp = (float)((1 - 10000 / sample_rate) / ((2000 / sample_rate) * (2000 / sample_rate)));
	warp_norm = std::log10(warp + 1);
	const double g = n < 128 ? 6 : 12, h = std::pow(2.0, 0.5 / g);
	const double f1 = left->hz_per_bin;
	bands.clear();
	int e = 0;
	// Band edges lie half a step above a grid of g steps per octave through 1 kHz; lo is the last
	// grid step not above f1. With f1 at 23.4375 Hz and g 12, lo is -65 and edge(0) 24.1 Hz, so
	// the first band end is bin 2.
	const int lo = (int)std::floor(g * std::log(f1 * 0.001) / std::log(2.0));
	auto edge = [&](int k) { return h * (1000 * std::pow(2.0, (lo + k) / g)); };
	for (uint32_t j = 0; j < n; ++j) {
		const double fj = f1 * j;
		if (edge(e) > fj)
			continue;
		while (edge(e) < fj)
			++e;
		bands.push_back(j);
	}
	bands.push_back(n);
}

bool StereoAnalysis::feed(const float* l, const float* r, uint32_t n)
{
	if (!left || !right)
		return false;
	const uint32_t N = left->window_size;
	bool fresh = false;
	for (uint32_t pos = 0; pos < n; pos += N) {
		const uint32_t k = std::min(N, n - pos);
		fft_analysis_feed(left, k, l + pos);
		// The call stands before the "||" so that it runs even when fresh is already true;
		// swapped, the right channel would miss the later pieces of a long block.
		fresh = fft_analysis_feed(right, k, r + pos) == 0 || fresh;
	}
	return fresh;
}

bool parse_rawstereo(const LV2_Atom_Object* obj, const MeterUrids& u, const float** l, const float** r, uint32_t* n)
{
	const LV2_Atom *al = nullptr, *ar = nullptr;
	lv2_atom_object_get(obj, u.audioleft, &al, u.audioright, &ar, 0);
	uint32_t nl = 0, nr = 0;
	*l = meter_get_float_vector(al, u, &nl);
	*r = meter_get_float_vector(ar, u, &nr);
	if (!*l || !*r)
		return false;
	*n = std::min(nl, nr);
	return *n > 0;
}

void level_colour(float db, float* rgb)
{
	// Blue through green and yellow to red, as the legend shows.
	const float t = std::min(1.f, std::max(0.f, (db + 80.f) / 80.f));
	// A row is a position and its colour: -40 dB gives t 0.5, which is 0.6 of the way from the
	// second row to the third, so (0.12, 0.78, 0.48).
	const float stops[5][4] = {{0, .1f, .1f, .6f}, {.35f, 0, .6f, .9f}, {.6f, .2f, .9f, .2f}, {.8f, .95f, .9f, .1f}, {1, 1, .2f, .1f}};
	for (int i = 0; i < 4; ++i)
		if (t <= stops[i + 1][0]) {
			const float f = (t - stops[i][0]) / (stops[i + 1][0] - stops[i][0]);
			for (int c = 0; c < 3; ++c)
				rgb[c] = stops[i][c + 1] + f * (stops[i + 1][c + 1] - stops[i][c + 1]);
			return;
		}
	rgb[0] = 1;
	rgb[1] = .2f;
	rgb[2] = .1f;
}

StereoEvent read_stereo_event(const MeterLink& link, uint32_t size, uint32_t format, const void* buffer)
{
	StereoEvent e;
	if (format != link.u.atom_eventTransfer) {
		if (MeterLink::port_value(size, format, buffer, &e.value))
			e.kind = StereoEvent::Value;
		return e;
	}
	const LV2_Atom_Object* obj = meter_object(buffer, size, link.u);
	if (!obj)
		return e;
	// left or right may be set although the parsing failed, so a caller has to go by kind.
	if (obj->body.otype == link.u.rawstereo && parse_rawstereo(obj, link.u, &e.left, &e.right, &e.frames))
		e.kind = StereoEvent::Audio;
	else if (obj->body.otype == link.u.ui_state && link.read_sample_rate(obj, &e.rate))
		e.kind = StereoEvent::Rate;
	return e;
}
