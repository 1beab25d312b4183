// Keyframed translation animator used by the dialogs.
#pragma once

#include <cstdint>
#include <vector>

class GLAnimator {
public:
	virtual ~GLAnimator();
	virtual void Reset() = 0;
	virtual float ApplyGL() = 0;
};

class GLAnimator_Translator : public GLAnimator {
public:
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

int64_t wall_clock_ms();
