/* The editor's paste of automation: the cut buffer's lists go to the
 * selected automation lanes, in the order of the rows, each lane taking
 * the next list of its own parameter. */

#include <algorithm>
#include <vector>

#include "velmor/session/operations.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/context/paste_context.h"
#include "editing/context/selection.h"

bool
Editor::paste_automation (Temporal::timepos_t const& pos, float times)
{
	if (!_session || cut_buffer->lines.empty ()) {
		return false;
	}
	std::vector<AutomationTimeAxisView*> lanes;
	for (TimeAxisView* tv : selection->tracks) {
		if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (tv)) {
			lanes.push_back (atv);
		}
	}
	if (lanes.empty ()) {
		return false;
	}
	std::stable_sort (lanes.begin (), lanes.end (), [] (TimeAxisView* a, TimeAxisView* b) { return a->order () < b->order (); });

	/* a single lane takes a lone list whatever its parameter */
	PasteContext ctx (_paste_count, times, ItemCounts (), lanes.size () == 1);
	_session->begin_reversible_command (VELMOR::Operations::paste);
	bool pasted = false;
	for (AutomationTimeAxisView* atv : lanes) {
		pasted = atv->paste (pos, *cut_buffer, ctx) || pasted;
	}
	if (pasted) {
		_session->commit_reversible_command ();
	} else {
		_session->abort_reversible_command ();
	}
	return pasted;
}
