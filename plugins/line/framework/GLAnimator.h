// Keyframed translation animator used by the dialogs.
#pragma once

#include <cstdint>
#include <vector>

// Something that moves the GL matrix with the wall clock while a view
// draws; GUI thread, inside a draw pass.
class GLAnimator {
public:
	virtual ~GLAnimator();
	virtual void Reset() = 0;
	virtual float ApplyGL() = 0;
};

// A slide along segments played one after the other, each eased in with a
// quarter sine from (x0, y0) to (x1, y1) over its duration; the clock
// starts at construction and at Reset. Once past the last segment (or with
// none, as every dialog of the line has unless its owner adds some) the
// offset is 0, so the view stands where it was placed.
class GLAnimator_Translator : public GLAnimator {
public:
	// Seconds and GL units.
	struct Segment {
		float duration;
		float x0, y0, x1, y1;
	};
	GLAnimator_Translator();
	~GLAnimator_Translator() override;
	void Reset() override;
	// Translates by the current offset; returns the eased progress or -1 when done.
	float ApplyGL() override;
	void AddSegment(float duration, float x0, float y0, float x1, float y1);
	// Offset and progress for an elapsed time in seconds (no GL call).
	float Evaluate(double elapsed, float* x, float* y) const;

	int64_t _start_ms;
	std::vector<Segment> _segments;
};

// Milliseconds of the wall clock (gettimeofday): jumps with the system time.
int64_t wall_clock_ms();
