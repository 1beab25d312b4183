#include "midi_test_util.h"

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/velmor_ui.h"
#include "editing/editor.h"
#include "editing/midi_time_axis_view.h"
#include "editor_test_util.h"
#include "../common/program_fixture.h"

namespace midi_test {

MidiTimeAxisView*
midi_row_of (std::string const& name)
{
	return dynamic_cast<MidiTimeAxisView*> (editor_test::row_of (name));
}

::testing::AssertionResult
start_with_keys_track (char const* prefix, char const* client, std::string& dir, VELMOR_UI*& app, VELMOR::Session*& session,
                       std::shared_ptr<VELMOR::MidiTrack>& track)
{
	::testing::AssertionResult started = program_fixture::start_with_session (prefix, client, dir, app, session);
	if (!started) {
		return started;
	}
	if (!editor_test::editor ()) {
		return ::testing::AssertionFailure () << "the program has no editor";
	}
	app->main_window_ref ().resize (1400, 900);
	app->show_tabbable (app->tabbable_by_name ("editor"));
	program_fixture::iterate_for (300);
	VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Keys", VELMOR::PresentationInfo::max_order);
	if (mt.size () != 1) {
		return ::testing::AssertionFailure () << "the MIDI track was not made";
	}
	track = mt.front ();
	if (!program_fixture::wait_for ([] { return midi_row_of ("Keys") != nullptr; }, 5000)) {
		return ::testing::AssertionFailure () << "the MIDI track's row did not appear";
	}
	return ::testing::AssertionSuccess ();
}

} // namespace midi_test
