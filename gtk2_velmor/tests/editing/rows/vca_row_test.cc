/* The row of a VCA on a session of the dummy backend: its header's
 * buttons and what their releases do (solo, mute, dropping every
 * assignment), the solo button's names as listening is set, the controls a
 * low row hides, the VCA's number, the gain and mute automation rows and
 * the row's menus. */

#include <algorithm>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/separatormenuitem.h>

#include <gtest/gtest.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/rows/vca_time_axis_view.h"
#include "mixer/window/mixer_ui.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

namespace {

// The tests drive one VCA's editor row directly, calling its release handlers and menu builders,
// then reading the outcome from its widgets, the VCA's controls or the mixer. The suite setup
// starts a single session and fills these two pointers once. Before each test SetUp finds the row
// and resets solo, mute and height. Nothing else is reset, so a test that changes options,
// assignments, lane visibility or the hidden flag has to put them back itself.
std::shared_ptr<VELMOR::VCA> vca;
std::shared_ptr<VELMOR::Route> track;

// Picks the row by the VCA it holds, since the editor's list also has rows of other kinds. Null
// means the editor has no row for the VCA yet, which is why the suite setup waits on this.
VCATimeAxisView*
vca_row ()
{
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (VCATimeAxisView* v = dynamic_cast<VCATimeAxisView*> (tv)) {
			if (v->vca () == vca) {
				return v;
			}
		}
	}
	return nullptr;
}

class VcaRowTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-vcarow", "praxel-vcarow-test", tmpdir, app, session));
		ASSERT_TRUE (editor ());
		app->show_tabbable (app->tabbable_by_name ("editor"));
		VELMOR::AudioTrackList tl = session->new_audio_track (1, 2, 0, 1, "Voice", VELMOR::PresentationInfo::max_order);
		ASSERT_EQ (1u, tl.size ());
		track = tl.front ();
		VELMOR::VCAList vl = session->vca_manager ().create_vca (1, "Level");
		ASSERT_EQ (1u, vl.size ());
		vca = vl.front ();
		ASSERT_TRUE (wait_for ([] { return vca_row () != nullptr; }));
	}
	static void TearDownTestSuite ()
	{
		// Both globals let go before the session is stopped; otherwise they would keep the VCA and
		// the track alive beyond it.
		vca.reset ();
		track.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	void SetUp () override
	{
		row = vca_row ();
		ASSERT_TRUE (row);
		// The release handlers toggle, so a solo left on by an earlier test would make the first
		// release switch it off instead of on.
		vca->solo_control ()->set_value (0, ZELT::Controllable::NoGroup);
		vca->mute_control ()->set_value (0, ZELT::Controllable::NoGroup);
		row->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
		ASSERT_TRUE (settle ());
	}

	VCATimeAxisView* row = nullptr;
};

} // namespace

TEST_F (VcaRowTest, HeaderButtonsAndTheirReleases)
{
	struct Case {
		VelmorWidgets::VelmorButton* button;
		std::string text;
		std::string tip;
	} const cases[] = {
		{ &row->solo_button, "S", "Solo" },
		{ &row->mute_button, "M", "Mute assigned channels" },
		{ &row->automation_button, "A", "Automation" },
		{ &row->drop_button, "D", "Unassign all channels" },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (c.text, c.button->get_text ()) << c.tip;
		EXPECT_EQ (c.tip, c.button->get_tooltip_text ()) << c.text;
		EXPECT_TRUE (c.button->is_visible ()) << c.text;
	}
	EXPECT_EQ ("vtv " + vca->id ().to_s (), row->state_id ());

	// Zeroed apart from the button number, the event is a plain left click with no modifier keys.
	// Every handler below is given this same one.
	GdkEventButton ev {};
	ev.button = 1;
	EXPECT_TRUE (row->solo_release (&ev));
	EXPECT_TRUE (vca->solo_control ()->self_soloed ());
	// The control has changed by the time the handler returns, but the button's look is waited
	// for, so the second release starts from a button seen to be lit.
	ASSERT_TRUE (wait_for ([this] { return row->solo_button.active_state () == Zedor2ezu::ExplicitActive; }));
	row->solo_release (&ev);
	EXPECT_FALSE (vca->solo_control ()->self_soloed ());
	ASSERT_TRUE (wait_for ([this] { return row->solo_button.active_state () == Zedor2ezu::Off; }));

	row->mute_release (&ev);
	EXPECT_TRUE (vca->mute_control ()->muted_by_self ());
	ASSERT_TRUE (wait_for ([this] { return row->mute_button.active_state () == Zedor2ezu::ExplicitActive; }));
	row->mute_release (&ev);
	EXPECT_FALSE (vca->mute_control ()->muted_by_self ());

	/* the drop button and the menu's entry each unassign every channel */
	std::shared_ptr<VELMOR::Slavable> sl = std::dynamic_pointer_cast<VELMOR::Slavable> (track);
	ASSERT_TRUE (sl);
	sl->assign (vca);
	ASSERT_TRUE (sl->assigned_to (&session->vca_manager (), vca));
	row->drop_release (&ev);
	EXPECT_TRUE (wait_for ([&] { return !sl->assigned_to (&session->vca_manager (), vca); }));
	// Assigned afresh, because with the track still unassigned the wait after the menu entry would
	// succeed even if the entry did nothing.
	sl->assign (vca);
	ASSERT_TRUE (sl->assigned_to (&session->vca_manager (), vca));
	row->build_display_menu ();
	Gtk::MenuItem* drop = editor_test::menu_item (*row->display_menu_widget (), "Drop All Assigned Channels");
	ASSERT_TRUE (drop);
	drop->activate ();
	EXPECT_TRUE (wait_for ([&] { return !sl->assigned_to (&session->vca_manager (), vca); }));

	/* dropping them ends the mixer's spill of this VCA */
	Mixer_UI* mixer = Mixer_UI::instance ();
	ASSERT_TRUE (mixer);
	mixer->show_spill (vca);
	ASSERT_TRUE (mixer->showing_spill_for (vca));
	// The track was already dropped above, so the spill has to end even when this call finds no
	// assignment of it to remove. It is checked at once, without a wait.
	row->drop_all_slaves ();
	EXPECT_FALSE (mixer->showing_spill_for (vca));
}

TEST_F (VcaRowTest, SoloButtonIsNamedForListening)
{
	struct Case {
		bool listen;
		VELMOR::ListenPosition where;
		std::string text;
		std::string tip;
	} const cases[] = {
		{ true, VELMOR::PreFaderListen, "P", "Pre-fade listen (PFL)" },
		{ true, VELMOR::AfterFaderListen, "A", "After-fade listen (AFL)" },
		{ false, VELMOR::PreFaderListen, "S", "Solo" },
	};
	// The order matters. The second case changes only the position, as listening is already on, so
	// that alone must turn P into A. The third goes back to the pre-fader position yet expects S,
	// showing that the position has no say once listening is off.
	for (Case const& c : cases) {
		VELMOR::Config->set_listen_position (c.where);
		VELMOR::Config->set_solo_control_is_listen_control (c.listen);
		EXPECT_TRUE (wait_for ([&] { return row->solo_button.get_text () == c.text; })) << c.text;
		EXPECT_EQ (c.tip, row->solo_button.get_tooltip_text ());
	}
	// Only the position needs putting back, since the last case already switched listening off.
	VELMOR::Config->set_listen_position (VELMOR::AfterFaderListen);
}

TEST_F (VcaRowTest, LowRowKeepsOnlyTheTopButtons)
{
	const uint32_t normal = TimeAxisView::preset_height (TimeAxisView::HeightNormal);
	// One pixel under the normal height is the tallest row that must hide the controls; at exactly
	// the normal height they return.
	row->set_height (normal - 1);
	EXPECT_FALSE (row->drop_button.get_visible ());
	EXPECT_FALSE (row->automation_button.get_visible ());
	EXPECT_FALSE (row->gain_fader ()->get_visible ());
	EXPECT_TRUE (row->mute_button.get_visible ());
	EXPECT_TRUE (row->solo_button.get_visible ());
	std::string h;
	ASSERT_TRUE (row->get_gui_property ("height", h));
	EXPECT_EQ (std::to_string (normal - 1), h);
	row->set_height (normal);
	EXPECT_TRUE (row->drop_button.get_visible ());
	EXPECT_TRUE (row->automation_button.get_visible ());
	EXPECT_TRUE (row->gain_fader ()->get_visible ());
}

TEST_F (VcaRowTest, NumberLabelFollowsTheSessionOption)
{
	session->config.set_track_name_number (true);
	ASSERT_TRUE (wait_for ([this] { return row->number_label.get_visible (); }));
	EXPECT_EQ (std::to_string (vca->number ()), row->number_label.get_text ());
	int w, h;
	row->number_label.get_size_request (w, h);
	// GTK reports -1 for a size that was never requested, so a positive width shows that the row
	// set one itself.
	EXPECT_GT (w, 0);
	EXPECT_EQ (0, w % 2) << "the width is even";
	session->config.set_track_name_number (false);
	EXPECT_TRUE (wait_for ([this] { return !row->number_label.get_visible (); }));
}

TEST_F (VcaRowTest, MenusAndTheGainAndMuteRows)
{
	row->build_display_menu ();
	EXPECT_EQ (std::vector<std::string> ({ "Color...", "Height", "-", "Automation", "-", "Drop All Assigned Channels", "-", "Remove" }),
	           editor_test::menu_labels (*row->display_menu_widget ()));

	ASSERT_TRUE (row->gain_lane () && row->mute_lane ());
	// Each lane must work on the VCA's own control object, not merely on one with equal values.
	EXPECT_EQ (vca->gain_control (), row->gain_lane ()->control ());
	EXPECT_EQ (vca->mute_control (), row->mute_lane ()->control ());
	row->build_automation_action_menu (false);
	Gtk::Menu& am = *row->automation_menu ();
	EXPECT_EQ (std::vector<std::string> ({ "Show All Automation", "Show Existing Automation", "Hide All Automation", "Fader", "Mute" }), editor_test::menu_labels (am));

	Gtk::CheckMenuItem* fader = dynamic_cast<Gtk::CheckMenuItem*> (editor_test::menu_item (am, "Fader"));
	ASSERT_TRUE (fader);
	// Relies on the gain lane being hidden when the test starts, which SetUp does not arrange.
	EXPECT_FALSE (fader->get_active ());
	// Setting the item active emits its toggled signal, as a click would, and this must show the
	// gain lane alone.
	fader->set_active (true);
	EXPECT_TRUE (row->gain_lane ()->marked_for_display ());
	EXPECT_FALSE (row->mute_lane ()->marked_for_display ());

	row->show_all_automation ();
	EXPECT_TRUE (row->mute_lane ()->marked_for_display ());
	row->hide_all_automation ();
	EXPECT_FALSE (row->gain_lane ()->marked_for_display ());
	EXPECT_FALSE (row->mute_lane ()->marked_for_display ());
	row->build_automation_action_menu (false);
	// The menu is fetched again rather than through the earlier reference, since building may have
	// replaced it. The new item must reflect the lane's present state.
	EXPECT_FALSE (dynamic_cast<Gtk::CheckMenuItem*> (editor_test::menu_item (*row->automation_menu (), "Fader"))->get_active ());
}

TEST_F (VcaRowTest, MarkedForDisplayFollowsTheHiddenFlag)
{
	EXPECT_TRUE (row->marked_for_display ());
	// The return value tells whether anything changed: false for showing a shown row, true for
	// each real switch below.
	EXPECT_FALSE (row->set_marked_for_display (true)) << "a shown VCA stays as it is";
	EXPECT_TRUE (row->set_marked_for_display (false));
	EXPECT_TRUE (vca->presentation_info ().hidden ());
	// Besides testing the way back, this leaves the shared VCA shown for the tests that follow.
	EXPECT_TRUE (row->set_marked_for_display (true));
	EXPECT_FALSE (vca->presentation_info ().hidden ());
}

/* The gain and mute lanes a row showed come back shown in a row made again
 * for the VCA (a session loaded again): the saved visibility wins over
 * the hidden start a new row gives them. */
TEST_F (VcaRowTest, LanesComeBackAsTheyWereShown)
{
	// Showing one lane at a time would expose a mix-up of the two. The last case leaves both
	// hidden, as the menu test expects to find them.
	struct Case {
		bool gain, mute;
	} const cases[] = { { true, false }, { false, true }, { false, false } };
	for (Case const& c : cases) {
		row->gain_lane ()->set_marked_for_display (c.gain);
		row->mute_lane ()->set_marked_for_display (c.mute);
		// A second row for the same VCA, made by hand beside the editor's own, so the test deletes
		// it. Its lanes are looked at only after set_vca, and they must match what was just set on
		// the first row.
		VCATimeAxisView* again = new VCATimeAxisView (*editor (), session, *editor ()->get_canvas ());
		again->set_vca (vca);
		ASSERT_TRUE (again->gain_lane () && again->mute_lane ());
		EXPECT_EQ (c.gain, again->gain_lane ()->marked_for_display ()) << c.gain << c.mute;
		EXPECT_EQ (c.mute, again->mute_lane ()->marked_for_display ()) << c.gain << c.mute;
		delete again;
		ASSERT_TRUE (vca_row () == row) << "the editor's own row stays";
	}
}
