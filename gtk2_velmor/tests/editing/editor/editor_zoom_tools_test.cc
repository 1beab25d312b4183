/* The editor's zoom tools in a window wide enough for the whole toolbar:
 * the option that shows them takes the zoom buttons and the zoom choices
 * out of the toolbar and brings them back while the program runs. */

#include <gtest/gtest.h>

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/editor/editor.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

namespace {

class EditorZoomToolsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-zoomtools", "praxel-zoomtools-test", tmpdir, app, session, 2400, 900));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }
};

} // namespace

TEST_F (EditorZoomToolsTest, ZoomToolsFollowTheirOption)
{
	Editor& e = *editor ();
	UIConfiguration& ui = UIConfiguration::instance ();
	const bool was = ui.get_show_zoom_tools ();
	ASSERT_TRUE (was) << "shown by default";
	/* with room for everything, they are there */
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.zoom_in_button.get_mapped () && e.zoom_focus_selector.get_mapped (); }, 10000))
		<< "the window is " << app->main_window_ref ().get_width () << " px wide";
	for (bool on : { false, true, false }) {
		SCOPED_TRACE (on);
		ui.set_show_zoom_tools (on);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return e.zoom_in_button.get_mapped () == on && e.zoom_focus_selector.get_mapped () == on; }, 3000));
		/* the rest of the toolbar stays */
		EXPECT_TRUE (e.nudge_clock ().get_mapped ());
		EXPECT_TRUE (e.follow_range_button.get_mapped ());
	}
	/* a change of mouse mode, which fits the toolbar again, keeps them out */
	e.set_mouse_mode (Editing::MouseDraw, true);
	e.set_mouse_mode (Editing::MouseObject, true);
	program_fixture::iterate_for (100);
	EXPECT_FALSE (e.zoom_in_button.get_mapped ());
	ui.set_show_zoom_tools (was);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return e.zoom_in_button.get_mapped (); }, 3000));
}
