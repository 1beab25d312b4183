#include "zelt/progress.h"

#include <algorithm>

namespace ZELT {

Progress::Progress() : _cancelled(false)
{
	_stack.push_back(Level(1.0f));
}

void
Progress::set_progress(float p)
{
	p = std::max(0.0f, std::min(1.0f, p));
	_stack.back().normalised = p;

	/* overall = sum over levels of the part done before this level plus its share */
	float overall = 0.0f;
	float factor = 1.0f;
	for (auto const& l : _stack) {
		factor *= l.allocation;
		overall += l.normalised * factor;
	}
	set_overall_progress(std::max(0.0f, std::min(1.0f, overall)));
}

void
Progress::descend(float a)
{
	_stack.push_back(Level(a));
}

void
Progress::ascend()
{
	if (_stack.size() <= 1) {
		return;
	}
	float a = _stack.back().allocation;
	_stack.pop_back();
	/* the finished part counts as done in the level above */
	_stack.back().normalised += a;
}

void
Progress::set_stage(float marker)
{
	if (marker < 0.0f || marker > 1.0f) {
		set_overall_progress(marker);
	}
}

} // namespace ZELT
