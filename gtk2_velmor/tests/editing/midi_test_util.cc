#include "midi_test_util.h"

#include "editing/editor.h"
#include "editing/midi_time_axis_view.h"
#include "editor_test_util.h"

namespace midi_test {

MidiTimeAxisView*
midi_row_of (std::string const& name)
{
	return dynamic_cast<MidiTimeAxisView*> (editor_test::row_of (name));
}

} // namespace midi_test
