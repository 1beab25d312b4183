/* Cue commands: the cue grid's launch and stop requests, passed to the
 * control-surface base of the current session. */

#include "velmorcp/basic_ui.h"

#include "app/ui/velmor_ui.h"

void
VELMOR_UI::BasicUIDeleter::operator() (BasicUI* b) const
{
	delete b;
}

void
VELMOR_UI::trigger_slot (int column, int row)
{
	if (basic_ui) {
		basic_ui->bang_trigger_at (column, row);
	}
}

void
VELMOR_UI::trigger_cue_row (int row)
{
	if (basic_ui) {
		basic_ui->trigger_cue_row (row);
	}
}

void
VELMOR_UI::stop_all_cues (bool immediately)
{
	if (basic_ui) {
		basic_ui->trigger_stop_all (immediately);
	}
}

void
VELMOR_UI::stop_cues (int column, bool immediately)
{
	if (basic_ui) {
		basic_ui->trigger_stop_col (column, immediately);
	}
}
