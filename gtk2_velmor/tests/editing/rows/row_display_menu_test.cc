/* The header menu of a track's or bus's row, built as a right click on the
 * header builds it, on a session of the dummy backend: which entries an
 * active track, an inactive track and the master bus offer, and the entries
 * that act on all the selected rows (alignment, playlist, active, hide). */

#include <algorithm>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include <gtest/gtest.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"

#include "../../common/program_fixture.h"
#include "../editor_test_util.h"

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;
std::string name_a, name_b;

using editor_test::editor;
using editor_test::row_of;
using editor_test::settle;
using editor_test::wait_for;

/* the labels of a menu's entries, "-" for a separator */
std::vector<std::string>
labels_of (Gtk::Menu& m)
{
	std::vector<std::string> out;
	for (Gtk::MenuItem& i : m.items ()) {
		out.push_back (dynamic_cast<Gtk::SeparatorMenuItem*> (&i) ? std::string ("-") : std::string (i.get_label ()));
	}
	return out;
}

Gtk::MenuItem*
item_of (Gtk::Menu& menu, std::string const& label)
{
	for (Gtk::MenuItem& i : menu.items ()) {
		if (i.get_label () == label) {
			return &i;
		}
	}
	return nullptr;
}

bool
has (std::vector<std::string> const& v, std::string const& s)
{
	return std::find (v.begin (), v.end (), s) != v.end ();
}

Gtk::Menu&
menu_of (RouteTimeAxisView* row)
{
	row->build_display_menu ();
	return *row->display_menu_widget ();
}

class RowDisplayMenuTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-rowmenu", "praxel-rowmenu-test", tmpdir, app, session));
		ASSERT_TRUE (editor ());
		app->show_tabbable (app->tabbable_by_name ("editor"));
		VELMOR::AudioTrackList tl = session->new_audio_track (1, 2, 0, 2, "Row", VELMOR::PresentationInfo::max_order);
		ASSERT_EQ (2u, tl.size ());
		name_a = tl.front ()->name ();
		name_b = tl.back ()->name ();
		program_fixture::iterate_for (200);
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		ASSERT_TRUE (wait_for ([this] { return (a = row_of (name_a)) != nullptr && (b = row_of (name_b)) != nullptr; }));
		for (RouteTimeAxisView* r : { a, b }) {
			r->route ()->set_active (true, this);
			r->track ()->set_align_choice (VELMOR::Automatic, true);
		}
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (settle ());
	}

	RouteTimeAxisView* a = nullptr;
	RouteTimeAxisView* b = nullptr;
};

} // namespace

/* Which entries each kind of row offers. */
TEST_F (RowDisplayMenuTest, EntriesFollowTheRouteAndItsState)
{
	const std::vector<std::string> active_track = { "Color...", "Comments...", "Inputs...", "Outputs...", "Height", "Layers", "Alignment",
		                                        "Playlist", "Scale...", "Group", "Automation", "Active", "Hide", "Duplicate...", "Remove" };
	std::vector<std::string> got = labels_of (menu_of (a));
	std::vector<std::string> named;
	for (std::string const& l : got) {
		if (l != "-") {
			named.push_back (l);
		}
	}
	EXPECT_EQ (active_track, named);
	EXPECT_FALSE (has (got, "Chase MIDI notes")) << "an audio track does not chase notes";
	Gtk::CheckMenuItem* act = dynamic_cast<Gtk::CheckMenuItem*> (item_of (menu_of (a), "Active"));
	ASSERT_TRUE (act);
	EXPECT_TRUE (act->get_active ());

	/* an inactive track: only what brings it back, hides or removes it */
	a->route ()->set_active (false, this);
	ASSERT_TRUE (settle ());
	EXPECT_EQ ((std::vector<std::string> { "Active", "-", "Hide", "-", "Remove" }), labels_of (menu_of (a)));
	act = dynamic_cast<Gtk::CheckMenuItem*> (item_of (menu_of (a), "Active"));
	ASSERT_TRUE (act);
	EXPECT_FALSE (act->get_active ());
	act->activate ();
	EXPECT_TRUE (a->route ()->active ());

	/* the master bus is neither fed, (de)activated, grouped, copied nor removed here */
	RouteTimeAxisView* master = nullptr;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		if (r && r->route () && r->route ()->is_master ()) {
			master = r;
		}
	}
	if (master) {
		got = labels_of (menu_of (master));
		for (const char* absent : { "Inputs...", "Active", "Group", "Duplicate...", "Remove", "Playlist", "Layers" }) {
			EXPECT_FALSE (has (got, absent)) << absent;
		}
		for (const char* present : { "Color...", "Outputs...", "Automation", "Hide" }) {
			EXPECT_TRUE (has (got, present)) << present;
		}
	}
}

/* With two rows selected the entries speak for both. */
TEST_F (RowDisplayMenuTest, SelectedRowsShareAlignmentActiveAndHide)
{
	editor ()->get_selection ().set (a);
	editor ()->get_selection ().add (b);
	ASSERT_TRUE (settle ());
	ASSERT_EQ (2u, editor ()->get_selection ().tracks.size ());

	/* one playlist menu per row: not offered for two */
	Gtk::MenuItem* pl = item_of (menu_of (a), "Playlist");
	ASSERT_TRUE (pl);
	EXPECT_FALSE (pl->get_sensitive ());

	struct Case {
		const char* what;
		VELMOR::AlignChoice ca, cb;
		bool shown;
		const char* active_item;
	};
	const Case cases[] = {
		{ "both existing material", VELMOR::UseExistingMaterial, VELMOR::UseExistingMaterial, true, "Align With Existing Material" },
		{ "both capture time", VELMOR::UseCaptureTime, VELMOR::UseCaptureTime, true, "Align With Capture Time" },
		{ "different", VELMOR::UseExistingMaterial, VELMOR::UseCaptureTime, false, "" },
	};
	for (Case const& c : cases) {
		a->track ()->set_align_choice (c.ca, true);
		b->track ()->set_align_choice (c.cb, true);
		Gtk::MenuItem* al = item_of (menu_of (a), "Alignment");
		ASSERT_EQ (c.shown, al != nullptr) << c.what;
		if (!al) {
			continue;
		}
		Gtk::RadioMenuItem* on = dynamic_cast<Gtk::RadioMenuItem*> (item_of (*al->get_submenu (), c.active_item));
		ASSERT_TRUE (on) << c.what;
		EXPECT_TRUE (on->get_active ()) << c.what;
	}
	/* choosing one sets every selected track */
	Gtk::MenuItem* al = item_of (menu_of (a), "Alignment");
	ASSERT_FALSE (al);
	a->track ()->set_align_choice (VELMOR::UseExistingMaterial, true);
	b->track ()->set_align_choice (VELMOR::UseExistingMaterial, true);
	al = item_of (menu_of (a), "Alignment");
	ASSERT_TRUE (al);
	Gtk::RadioMenuItem* capture = dynamic_cast<Gtk::RadioMenuItem*> (item_of (*al->get_submenu (), "Align With Capture Time"));
	ASSERT_TRUE (capture);
	capture->set_active (true);
	EXPECT_EQ (VELMOR::UseCaptureTime, a->track ()->alignment_choice ());
	EXPECT_EQ (VELMOR::UseCaptureTime, b->track ()->alignment_choice ());

	/* one active and one inactive: "Active" is in between and activates both */
	b->route ()->set_active (false, this);
	ASSERT_TRUE (settle ());
	Gtk::CheckMenuItem* act = dynamic_cast<Gtk::CheckMenuItem*> (item_of (menu_of (a), "Active"));
	ASSERT_TRUE (act);
	EXPECT_TRUE (act->get_inconsistent ());
	act->activate ();
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (a->route ()->active ());
	EXPECT_TRUE (b->route ()->active ());

	/* "Hide" hides the selected rows, not only the clicked one */
	Gtk::MenuItem* hide = item_of (menu_of (a), "Hide");
	ASSERT_TRUE (hide);
	hide->activate ();
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (a->marked_for_display ());
	EXPECT_FALSE (b->marked_for_display ());
	a->set_marked_for_display (true);
	b->set_marked_for_display (true);
	editor ()->queue_redisplay_track_views ();
	ASSERT_TRUE (settle ());
}
