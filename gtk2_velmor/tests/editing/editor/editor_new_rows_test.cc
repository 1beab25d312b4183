/* The rows of tracks, busses and VCAs added to an open session: which of
 * them start selected. A session's first tracks select only the first of
 * them, tracks added beside others select them all, busses count as tracks
 * and VCAs are never selected. */

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/rows/time_axis_view.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

namespace {

class EditorNewRowsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-newrows", "praxel-newrows-test", tmpdir, app, session, 1200, 800));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }
};

/* the names of the selected rows, top to bottom */
std::vector<std::string>
selected_names ()
{
	std::vector<std::string> names;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (editor ()->get_selection ().selected (tv)) {
			names.push_back (tv->name ());
		}
	}
	return names;
}

} // namespace

/* Each step adds to the same session, starting with no tracks at all. */
TEST_F (EditorNewRowsTest, NewRowsAreSelectedAsTheSessionHadTracksBefore)
{
	ASSERT_EQ (0u, session->ntracks ()) << "the steps start from a session without tracks";
	enum Kind { Tracks, Bus, Level };
	struct Step {
		const char* what;
		Kind kind;
		const char* name;
		uint32_t count;
		std::vector<std::string> selected;
	};
	const Step steps[] = {
		{ "a session's first tracks: only the first", Tracks, "First", 3, { "First 1" } },
		{ "tracks beside others: all of them", Tracks, "More", 3, { "More 1", "More 2", "More 3" } },
		{ "a bus counts as a track", Bus, "Bus", 1, { "Bus 1" } },
		{ "a VCA is never selected, and leaves the selection", Level, "Level", 1, { "Bus 1" } },
	};
	size_t rows = editor ()->get_track_views ().size ();
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		switch (s.kind) {
		case Tracks:
			ASSERT_EQ (s.count, session->new_audio_track (1, 2, 0, s.count, s.name, VELMOR::PresentationInfo::max_order).size ());
			break;
		case Bus:
			ASSERT_EQ (s.count, session->new_audio_route (2, 2, 0, s.count, s.name, VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order).size ());
			break;
		case Level:
			ASSERT_EQ (s.count, session->vca_manager ().create_vca (s.count, s.name).size ());
			break;
		}
		rows += s.count;
		ASSERT_TRUE (wait_for ([&] { return editor ()->get_track_views ().size () == rows; }));
		ASSERT_TRUE (settle ());
		EXPECT_EQ (s.selected, selected_names ());
	}
}
