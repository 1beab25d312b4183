#pragma once

/* The GUI's end of the engine's progress reports: it passes a fraction on
 * to `update_progress_gui` only when it moved by a visible step (1/500), and
 * lets pending GUI events run after each update. */

#include "zelt/progress.h"

// Mixed into the dialogs that show a long job's progress (strip import,
// templates, session archives, strip silence, time stretch).
// set_overall_progress must be called in the GUI thread, since it runs
// pending GUI events.
class ProgressReporter : public ZELT::Progress
{
public:
	ProgressReporter () : _last_step (-1) {}

protected:
	void set_overall_progress (float) override;
	virtual void update_progress_gui (float) = 0;

private:
	int _last_step;
};
