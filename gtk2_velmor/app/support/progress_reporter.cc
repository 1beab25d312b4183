/*
 * Forwards progress to the GUI, skipping repeats within one 1/500 step (0.5010 and 0.5015 give
 * 250).
 */
#include "velmor/util/velmor.h"

#include "app/support/progress_reporter.h"

void
ProgressReporter::set_overall_progress (float p)
{
	if (p > 0 && p < 1) {
		int const step = (int) (p * 500);
		if (step == _last_step) {
			return;
		}
		_last_step = step;
	}
	update_progress_gui (p);
	VELMOR::GUIIdle ();
}
