/* Automation lanes in the editor on a session of the dummy backend: a
 * click on a lane adds a point with the value under the pointer as one
 * undo step, and a lane's mode selector and its control's automation state
 * follow each other. */

#include <cmath>
#include <functional>

#include <glibmm/miscutils.h>

#include <gtest/gtest.h>

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"

#include "app/velmor_ui.h"
#include "widgets/tabbable.h"

#include "editing/automation_line.h"
#include "editing/automation_time_axis_view.h"
#include "editing/control_point.h"
#include "editing/editor.h"
#include "editing/route_time_axis_view.h"
#include "editing/selection.h"

#include "../common/program_fixture.h"
#include "editor_test_util.h"

using namespace Editing;
using namespace Temporal;
using VelmorCanvas::Duple;

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

Editor*
editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

bool
wait_for (std::function<bool ()> cond, int msecs = 5000)
{
	return program_fixture::wait_for (cond, msecs);
}

bool
settle ()
{
	return wait_for ([] { return !editor ()->pending_idle_work (); }, 3000);
}

RouteTimeAxisView*
row_of (std::string const& name)
{
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			if (rtv->route ()->name () == name) {
				return rtv;
			}
		}
	}
	return nullptr;
}

RouteTimeAxisView*
import_stereo (std::string const& name)
{
	const std::string path = Glib::build_filename (tmpdir, name + ".wav");
	if (!editor_test::write_stereo_wav (path, session->sample_rate (), 2.0, 0.5, 0.25)) {
		return nullptr;
	}
	editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t ((samplepos_t) 0));
	RouteTimeAxisView* rtv = nullptr;
	wait_for ([&rtv, &name] { return (rtv = row_of (name)) != nullptr; });
	settle ();
	return rtv;
}

guint32 event_time = 1000;

void
click (Duple const& w, guint state = 0)
{
	GdkEvent ev = {};
	ev.button.type = GDK_BUTTON_PRESS;
	ev.button.time = (event_time += 500);
	ev.button.x = w.x;
	ev.button.y = w.y;
	ev.button.button = 1;
	ev.button.state = state;
	editor ()->get_canvas ()->handle_event (&ev);
	ev.button.type = GDK_BUTTON_RELEASE;
	ev.button.time = (event_time += 10);
	ev.button.state = state | GDK_BUTTON1_MASK;
	editor ()->get_canvas ()->handle_event (&ev);
}

class AutomationLaneTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-lanes", "praxel-lanes-test", tmpdir, app, session));
		ASSERT_TRUE (editor ());
		app->main_window_ref ().resize (1200, 900);
		app->show_tabbable (app->tabbable_by_name ("editor"));
		program_fixture::iterate_for (300);
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		editor ()->set_mouse_mode (MouseObject, true);
		editor ()->set_snap_mode (SnapOff);
		editor ()->reset_zoom (480);
		editor ()->reset_x_origin (0);
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (settle ());
	}
};

} // namespace

TEST_F (AutomationLaneTest, ClickOnGainLaneAddsThePointUnderThePointer)
{
	RouteTimeAxisView* rtv = import_stereo ("Clicked");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationList> list = rtv->route ()->gain_control ()->alist ();
	list->clear ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	const uint32_t depth = session->undo_depth ();
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const double h = atv->line ()->height () - 4.0;

	/* a quarter of the way down the lane, 100 px in: the gain at that
	 * height of the fader law, at that sample */
	const double y = 2.0 + 0.25 * h;
	const Duple w = atv->line ()->canvas_group ()->item_to_window (Duple (100, y));
	click (w);
	/* an empty list also holds the value from the start */
	ASSERT_EQ (2u, list->events ().size ());
	EXPECT_EQ (0, list->events ().front ()->when.samples ());
	EXPECT_EQ (100 * spp, list->events ().back ()->when.samples ());
	const double first = list->events ().back ()->value;
	/* to the pixel: the pointer's position is a whole pixel of the window */
	EXPECT_NEAR (0.75, atv->line ()->model_to_view_fraction (first), 1.0 / h);
	EXPECT_EQ (first, list->events ().front ()->value);
	EXPECT_EQ (depth + 1, session->undo_depth ());
	ASSERT_TRUE (wait_for ([&atv] { return atv->line ()->npoints () == 2; }));

	/* a second click lower and later: a smaller gain after the first */
	const Duple w2 = atv->line ()->canvas_group ()->item_to_window (Duple (300, 2.0 + 0.75 * h));
	click (w2);
	ASSERT_EQ (3u, list->events ().size ());
	EXPECT_EQ (300 * spp, list->events ().back ()->when.samples ());
	EXPECT_NEAR (0.25, atv->line ()->model_to_view_fraction (list->events ().back ()->value), 1.0 / h);
	EXPECT_LT (list->events ().back ()->value, first);
	EXPECT_EQ (depth + 2, session->undo_depth ());

	/* a click on a point is the point's (a drag), not a new point */
	ASSERT_TRUE (wait_for ([&atv] { return atv->line ()->npoints () == 3; }));
	click (w2);
	EXPECT_EQ (3u, list->events ().size ());
	EXPECT_EQ (depth + 2, session->undo_depth ());

	/* each addition undoes on its own */
	editor ()->undo ();
	EXPECT_EQ (2u, list->events ().size ());
	editor ()->undo ();
	EXPECT_TRUE (list->events ().empty ());

	/* the range tool selects time on a lane rather than adding points */
	editor ()->set_mouse_mode (MouseRange, true);
	click (w);
	EXPECT_TRUE (list->events ().empty ());
	editor ()->set_mouse_mode (MouseObject, true);
	rtv->show_gain_automation (false);
}

TEST_F (AutomationLaneTest, ModeSelectorAndControlStateFollowEachOther)
{
	RouteTimeAxisView* rtv = import_stereo ("Modes");
	ASSERT_TRUE (rtv);
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	std::shared_ptr<VELMOR::AutomationControl> gc = rtv->route ()->gain_control ();
	Gtk::ComboBoxText& selector = atv->auto_mode_selector ();

	struct {
		int row;
		char const* label;
		VELMOR::AutoState state;
	} const modes[] = {
		{ 1, "Play", VELMOR::Play },   { 2, "Write", VELMOR::Write }, { 3, "Touch", VELMOR::Touch },
		{ 4, "Latch", VELMOR::Latch }, { 0, "Manual", VELMOR::Off },
	};
	EXPECT_EQ (0, selector.get_active_row_number ());
	for (auto const& m : modes) {
		selector.set_active (m.row);
		EXPECT_EQ (m.state, gc->automation_state ()) << m.label;
		EXPECT_EQ (m.label, selector.get_active_text ()) << m.label;
	}
	/* the engine's state changed elsewhere (a mixer strip, a surface) shows on the lane */
	for (auto const& m : modes) {
		gc->set_automation_state (m.state);
		EXPECT_TRUE (wait_for ([&] { return selector.get_active_row_number () == m.row; })) << m.label;
	}
}
