#include "midi_test_util.h"

#include "editing/editor.h"
#include "editing/midi_time_axis_view.h"
#include "editor_test_util.h"

namespace midi_test {

MidiTimeAxisView*
midi_row_of (std::string const& name)
{
	for (TimeAxisView* tv : editor_test::editor ()->get_track_views ()) {
		if (MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (tv)) {
			if (mtv->route ()->name () == name) {
				return mtv;
			}
		}
	}
	return nullptr;
}

} // namespace midi_test
