#include "velmor/util/velmor.h"

#include "windows/progress_reporter.h"

void
ProgressReporter::set_overall_progress (float p)
{
	int const step = (int) (p * 500.f);
	/* inside the open range a report within the shown step is dropped; the
	 * ends always go through, and they too count as the step shown */
	if (p > 0 && p < 1 && step == _last_step) {
		return;
	}
	_last_step = step;
	update_progress_gui (p);
	VELMOR::GUIIdle ();
}
