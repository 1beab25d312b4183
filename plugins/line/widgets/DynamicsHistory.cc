/*
 * Turns per-sample gains into smoothed 20 ms peaks kept in a ring of slots, and draws that ring as
 * scrolling lines. add_values fills the ring and moves _slot, _stream_time and _lag on;
 * DrawTransient compares them with the wall clock to pick the slot to start from, and of this
 * shared state changes only _clock_offset.
 */
#include "widgets/DynamicsHistory.h"

#include "framework/GLDrawingUtils.h"
#include "widgets/DynamicsWidgets.h"

#include <cmath>
#include <sys/time.h>

namespace {

double wall_ms()
{
	timeval tv;
	gettimeofday(&tv, nullptr);
	return tv.tv_sec * 1000.0 + tv.tv_usec / 1000.0;
}

} // namespace

GLView_DynamicsHistory::GLView_DynamicsHistory(int traces, const float* start, float range_db)
	: _traces(traces < MAX_TRACES ? traces : MAX_TRACES), _range_db(range_db)
{
	for (int t = 0; t < MAX_TRACES; ++t) {
		Trace& tr = _trace[t];
		for (float& h : tr.history)
			h = t < _traces ? start[t] : 0.0f;
		tr.smoothed = 0.0f;
		tr.colour = OPAQUE_RED;
		tr.saturation = 0.7f;
	}
}

void GLView_DynamicsHistory::add_values(const float* const* values, uint32_t n, float rate)
{
	if (!n || !(rate > 0.0f))
		return;
	const float k = (float)(150.0 / rate);
	const int L = (int)std::ceil(rate / 50.0f);
	for (uint32_t i = 0; i < n; ++i) {
		for (int t = 0; t < _traces; ++t) {
			Trace& tr = _trace[t];
			float f = redux_val_to_percent(values[t][i], _range_db);
			// A NaN fails the f > 0 test and becomes 0, so a bad gain does not reach the smoother.
			f = f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
			// A one-pole filter of about 6.7 ms; the added 1e-12 keeps a decaying value out of the
			// slow denormal range.
			tr.smoothed = (float)((double)tr.smoothed + (double)((f - tr.smoothed) * k) + 1e-12);
			if (!std::isfinite(tr.smoothed))
				tr.smoothed = 0.0f;
			tr.history[_slot] = tr.history[_slot] > tr.smoothed ? tr.history[_slot] : tr.smoothed;
		}
		++_total;
		if (++_in_slot >= L) {
			_in_slot = 0;
			_stream_time = _total * 1000.0 / rate;
			_slot = (_slot + 1) % SLOTS;
			for (int t = 0; t < _traces; ++t)
				_trace[t].history[_slot] = 0.0f;
		}
	}
	// The lag heads for twice the message's length in slots plus 2.5, one percent a call: 100 ms
	// (5 slots) aims at 12.5.
	const float secs = n / rate > 0.04f ? n / rate : 0.04f;
	_lag = _lag + (std::ceil(secs * 100.0f) + 2.5f - _lag) * 0.01f;
}

void GLView_DynamicsHistory::DrawTransient()
{
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	const double now = wall_ms();
	double d = now - (_stream_time + _clock_offset);
	if (d < 0 || d > 500) {
		_clock_offset = now - _stream_time;
		d = 0;
	} else if (d * 50 / 1000 > _lag) {
		_clock_offset += 0.1 * d;
		d = 0.1 * d;
	} else
		_clock_offset += 0.01 * d;
	const int a = (int)(d * 50 / 1000);
	const int skip = _lag < a ? (int)(a + 1 - _lag) : 0;
	// Two whole rings are added because % keeps the sign: slot 5, lag 10 and a = 2 give -3, which
	// becomes 397.
	const int start = ((int)std::floor(_slot - _lag + a) + SLOTS * 2) % SLOTS;
	glTranslatef(_location.x, _location.y, 0);
	glLineWidth(4);
	glDisable(GL_TEXTURE_2D);
	for (int t = 0; t < _traces; ++t) {
		const Trace& tr = _trace[t];
		tr.colour.ApplyWithSaturationMod(tr.saturation);
		glBegin(GL_LINE_STRIP);
		float x = -hw;
		int j = start - 1;
		// Walks back 199 slots, about 4 s.
		for (int i = 1; i <= 199; ++i) {
			if (j < 0)
				j += SLOTS;
			if (i >= skip)
				glVertex2f(x, hh - 2 * hh * tr.history[j]);
			x += 2 * hw / 200;
			--j;
		}
		glEnd();
	}
	glLineWidth(1);
	// The oldest third fades out.
	glBegin(GL_QUADS);
	glColor4f(0, 0, 0, 0);
	glVertex2f(hw / 3, -hh - 2 * px);
	glVertex2f(hw / 3, hh + 2 * px);
	glColor4f(0, 0, 0, 1);
	glVertex2f(hw, hh + 2 * px);
	glVertex2f(hw, -hh - 2 * px);
	glEnd();
	glEnable(GL_TEXTURE_2D);
}
