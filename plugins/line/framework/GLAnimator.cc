/*
 * Turns the wall-clock time since construction or the last Reset into an eased offset along the
 * queued segments, which ApplyGL adds to the current GL matrix.
 */
#include "framework/GLAnimator.h"

#include "framework/gl.h"

#include <cmath>
#include <sys/time.h>

int64_t wall_clock_ms()
{
	struct timeval tv;
	gettimeofday(&tv, nullptr);
	return (int64_t)tv.tv_sec * 1000 + tv.tv_usec / 1000;
}

GLAnimator::~GLAnimator() {}

GLAnimator_Translator::GLAnimator_Translator() : _start_ms(wall_clock_ms()) {}
GLAnimator_Translator::~GLAnimator_Translator() {}

void GLAnimator_Translator::Reset()
{
	_start_ms = wall_clock_ms();
}

void GLAnimator_Translator::AddSegment(float duration, float x0, float y0, float x1, float y1)
{
	_segments.push_back({duration, x0, y0, x1, y1});
}

float GLAnimator_Translator::Evaluate(double elapsed, float* x, float* y) const
{
	// Durations of finished segments are taken off until elapsed lies within one: with durations 1
	// and 2, 1.5 s lands 0.5 s into the second, so e = sin(pi / 8), about 0.38.
	for (const Segment& s : _segments) {
		if (elapsed >= s.duration) {
			elapsed -= s.duration;
			continue;
		}
		const float e = (float)std::sin(elapsed / s.duration * M_PI / 2.0);
		*x = s.x0 + (s.x1 - s.x0) * e;
		*y = s.y0 + (s.y1 - s.y0) * e;
		return e;
	}
	*x = *y = 0.0f;
	return -1.0f;
}

float GLAnimator_Translator::ApplyGL()
{
	float x, y;
	const float e = Evaluate((wall_clock_ms() - _start_ms) / 1000.0, &x, &y);
	glTranslatef(x, y, 0.0f);
	return e;
}
