/* The base every editor row and strip share, over the program's GUI object
 * state on a session of the dummy backend: per-object properties read
 * through a cache (an unset one reads as empty and leaves the caller's
 * value alone), removed one by one or all together; the "visible" rule;
 * and the name labels ellipsized as the option says, by a plain view and
 * by the editor's track rows, which follow a change of the option at once. */

#include <gtest/gtest.h>

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "config/gui_object_state.h"
#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/rows/axis_view.h"
#include "editing/rows/route_time_axis_view.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

namespace {

std::string track_name;

/* a view of nothing, with a state id of its own */
class PlainView : public AxisView
{
public:
	explicit PlainView (std::string const& id) : _id (id) {}
	std::string name () const override { return _id; }
	std::string state_id () const override { return _id; }
	std::shared_ptr<VELMOR::Stripable> stripable () const override { return std::shared_ptr<VELMOR::Stripable> (); }

private:
	std::string _id;
};

class AxisViewTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-axisview", "praxel-axisview-test", tmpdir, app, session));
		ASSERT_TRUE (editor ());
		app->show_tabbable (app->tabbable_by_name ("editor"));
		VELMOR::AudioTrackList tl = session->new_audio_track (1, 2, 0, 1, "Axis", VELMOR::PresentationInfo::max_order);
		ASSERT_EQ (1u, tl.size ());
		track_name = tl.front ()->name ();
		program_fixture::iterate_for (200);
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	static GUIObjectState& store () { return AxisView::gui_object_state (); }
};

} // namespace

TEST_F (AxisViewTest, PropertiesReadThroughTheCacheAndGo)
{
	ASSERT_EQ (&store (), app->gui_object_state_object ());
	PlainView v ("axis test view");
	std::string out = "untouched";
	EXPECT_EQ ("", v.gui_property ("height"));
	EXPECT_FALSE (v.get_gui_property ("height", out));
	EXPECT_EQ ("untouched", out);

	v.set_gui_property ("height", std::string ("68"));
	EXPECT_TRUE (v.get_gui_property ("height", out));
	EXPECT_EQ ("68", out);
	EXPECT_EQ ("68", store ().get_string (v.state_id (), "height"));
	v.set_gui_property ("layer-display", std::string ("Stacked"));

	/* one property goes from the cache and from the store */
	v.remove_gui_property ("height");
	EXPECT_EQ ("", v.gui_property ("height"));
	bool empty = false;
	EXPECT_EQ ("", store ().get_string (v.state_id (), "height", &empty));
	EXPECT_TRUE (empty);
	EXPECT_EQ ("Stacked", v.gui_property ("layer-display"));

	/* a view without a node: only its cache forgets */
	PlainView none ("axis test view without a node");
	none.remove_gui_property ("height");
	EXPECT_EQ ("", none.gui_property ("height"));

	/* all of them */
	v.drop_gui_properties ();
	EXPECT_EQ ("", v.gui_property ("layer-display"));
	EXPECT_EQ ("", store ().get_string (v.state_id (), "layer-display"));
}

/* "visible": unset, empty or unreadable counts as shown; setting it says
 * whether anything changed */
TEST_F (AxisViewTest, VisibleIsShownUnlessItSaysOtherwise)
{
	struct Case {
		char const* stored; /* null: unset */
		bool marked;
		bool set_true_changes;
	};
	const Case cases[] = {
		{ nullptr, true, true }, { "", true, true }, { "maybe", true, true }, { "1", true, false }, { "0", false, true },
	};
	int n = 0;
	for (Case const& c : cases) {
		PlainView v ("axis test visible " + std::to_string (n++));
		if (c.stored) {
			store ().set_property (v.state_id (), "visible", std::string (c.stored));
		}
		EXPECT_EQ (c.marked, v.marked_for_display ()) << (c.stored ? c.stored : "unset");
		EXPECT_EQ (c.set_true_changes, v.set_marked_for_display (true)) << (c.stored ? c.stored : "unset");
		EXPECT_TRUE (v.marked_for_display ());
		EXPECT_FALSE (v.set_marked_for_display (true)) << "again";
		EXPECT_TRUE (v.set_marked_for_display (false));
		EXPECT_FALSE (v.marked_for_display ());
		v.drop_gui_properties ();
	}
}

TEST_F (AxisViewTest, NamesEllipsizeAsTheOptionSays)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const int32_t was = ui.get_time_axis_name_ellipsize_mode ();
	RouteTimeAxisView* row = nullptr;
	ASSERT_TRUE (wait_for ([&row] { return (row = row_of (track_name)) != nullptr; }));
	struct Case {
		int32_t option;
		Pango::EllipsizeMode mode;
	};
	const Case cases[] = {
		{ -1, Pango::ELLIPSIZE_START }, { 1, Pango::ELLIPSIZE_END }, { 0, Pango::ELLIPSIZE_MIDDLE }, { 2, Pango::ELLIPSIZE_MIDDLE }, { -1, Pango::ELLIPSIZE_START },
	};
	for (Case const& c : cases) {
		ui.set_time_axis_name_ellipsize_mode (c.option);
		PlainView v ("axis test ellipsize");
		v.set_name_ellipsize_mode ();
		EXPECT_EQ (c.mode, v.name_label.get_ellipsize ()) << c.option;
		EXPECT_EQ (c.mode, v.inactive_label.get_ellipsize ()) << c.option;
		/* the rows follow the option at once */
		EXPECT_EQ (c.mode, row->name_label.get_ellipsize ()) << c.option;
		EXPECT_EQ (c.mode, row->inactive_label.get_ellipsize ()) << c.option;
	}
	ui.set_time_axis_name_ellipsize_mode (was);
}
