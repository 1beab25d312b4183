/* The route view base: button states from the engine's mute, solo, VCA and
 * group state; the click grammar of mute, solo, record and monitoring on a
 * session of three tracks with a group; the context menus; the polarity
 * buttons; the colour a route gets when it is bound. */

#include <set>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/checkmenuitem.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"

#include "widgets/dialogs.h"
#include "widgets/velmor_button.h"
#include "zedor2ezu/keyboard.h"

#include "config/ui_config.h"
#include "dialogs/session/save_template_dialog.h"
#include "export/rta_manager.h"
#include "strips/route/route_ui.h"
#include "strips/route/route_ui_support.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;
using Zedor2ezu::Keyboard;

namespace {

/* The least a view adds to the base: its buttons in a row of a window. */
class TestRouteView : public RouteUI
{
public:
	// The base constructor must already have made the buttons, since they are dereferenced here at
	// once. All views of a test share one box, so a second view's buttons stand to the right of
	// the first one's in the same row.
	TestRouteView (Session* s, Gtk::Box& box)
		: RouteUI (s)
	{
		box.pack_start (*mute_button, false, false);
		box.pack_start (*solo_button, false, false);
		box.pack_start (*rec_enable_button, false, false);
		box.pack_start (*monitor_input_button, false, false);
		box.pack_start (*monitor_disk_button, false, false);
		box.pack_start (*show_sends_button, false, false);
		box.pack_start (*rta_button, false, false);
		// Packed as a container: the polarity buttons inside it change with the route's channels
		// and the delivery shown, while the box keeps its place in the row.
		box.pack_start (_invert_buttons_box, false, false);
	}
	// The solo label depends on whether solo acts as listen at the time of the call, so a later
	// change of that option needs another call to show.
	void set_button_names () override
	{
		mute_button->set_text ("M");
		solo_button->set_text (solo_is_listen () ? "L" : "S");
	}
	// Left empty because the tests read button states and engine controls, not what a view would
	// redraw on a property change.
	void route_property_changed (ZELT::PropertyChange const&) override {}
	/* the test owns the view */
	void self_delete () override {}

	using RouteUI::solo_is_listen;
	// The three accessors hand out the base's menu pointers as they are. The tests first send a
	// right press to the matching button, then check for null before using the menu.
	Gtk::Menu* mute_context_menu () const { return mute_menu; }
	Gtk::Menu* solo_context_menu () const { return solo_menu; }
	Gtk::Menu* sends_context_menu () const { return sends_menu; }
};

// Holds what each test shares: a row in the fixture's window, the views bound so far, the tracks
// and their group. Tests drive the widgets with synthetic clicks, call drain () so that both
// engine and view have caught up, and then compare the engine's state as a short string with one
// character per track.
class RouteUITest : public SessionFixture
{
protected:
	// The base goes first because it provides the window used below. The three options change what
	// a solo click does or how its effect shows, so each test starts from fixed values instead of
	// what an earlier test left behind.
	void SetUp () override
	{
		SessionFixture::SetUp ();
		_box = new Gtk::HBox;
		// The window takes ownership through manage (), so _box is a plain pointer that must not
		// be deleted here.
		_window->add (*Gtk::manage (_box));
		Config->set_exclusive_solo (false);
		Config->set_show_solo_mutes (true);
		Config->set_solo_control_is_listen_control (false);
	}
	// Views go first, as they are bound to the routes and were given the session's raw pointer;
	// then the track pointers, then the session in the base. Another order would leave views or
	// routes outliving what they refer to.
	void TearDown () override
	{
		_views.clear ();
		/* the session's routes go before the session does */
		_t.clear ();
		SessionFixture::TearDown ();
	}

	// Makes a view, binds it to the route, shows it and lets pending work run, so the caller can
	// read button states at once. The reference stays valid when more views are added: the vector
	// may move its unique_ptrs, but not the views they point to.
	TestRouteView& view_of (std::shared_ptr<Route> r)
	{
		// The box pointer is only good after SetUp (), and the new view is at the back of the list
		// from here on, which the next lines rely on.
		_views.emplace_back (new TestRouteView (_session.get (), *_box));
		_views.back ()->set_route (r);
		_window->show_all ();
		drain ();
		return *_views.back ();
	}

	/* three tracks; T1 and T2 share mute, solo, record and monitoring in G */
	void three_tracks_with_group ()
	{
		// The third track stays out of the group on purpose. An action that reaches the group
		// gives "MM-", one that reaches a single member "M--", and one that reaches everything
		// "MMM", so each reach has its own string.
		_t = add_tracks (3);
		_g = _session->new_route_group ("G");
		// The group is switched on and told what to share before the tracks join, so no member's
		// control is changed by the setup itself.
		_g->set_active (true, 0);
		_g->set_mute (true);
		_g->set_solo (true);
		_g->set_recenable (true);
		_g->set_monitoring (true);
		_g->add (_t[0]);
		_g->add (_t[1]);
	}

	// One character per track in the order of _t. It asks for the track's own mute, so a mute
	// implied by another track's solo or by a VCA shows as "-".
	std::string muted () const
	{
		std::string s;
		for (auto const& t : _t) {
			s += t->mute_control ()->muted_by_self () ? "M" : "-";
		}
		return s;
	}
	// Counts a track's own solo and not one that comes from a VCA master, in the same order and
	// form as muted ().
	std::string soloed () const
	{
		std::string s;
		for (auto const& t : _t) {
			s += t->solo_control ()->self_soloed () ? "S" : "-";
		}
		return s;
	}
	// Any value other than zero counts as armed; the string has the same order and form as muted
	// ().
	std::string armed () const
	{
		std::string s;
		for (auto const& t : _t) {
			s += t->rec_enable_control ()->get_value () ? "R" : "-";
		}
		return s;
	}
	// NoGroup makes each set_value () act on its own track, so the result does not depend on the
	// group's state. Record and monitoring are left as they are; a test that changes those has to
	// follow their values itself.
	void clear_all ()
	{
		for (auto const& t : _t) {
			t->mute_control ()->set_value (0, ZELT::Controllable::NoGroup);
			t->solo_control ()->set_value (0, ZELT::Controllable::NoGroup);
		}
		drain ();
	}

	// Owned by the window it was added to; views pack their buttons into it.
	Gtk::HBox* _box = nullptr;
	// In the order of the view_of () calls. The polarity test relies on this when it takes
	// _views[1] as the view of its second case.
	std::vector<std::unique_ptr<TestRouteView>> _views;
	// Tracks in creation order; the strings of muted (), soloed () and armed () use the same
	// indexes. They are shared pointers, so TearDown () must let go of them before the session
	// ends.
	std::vector<std::shared_ptr<AudioTrack>> _t;
	// A plain pointer to a group made by the session; the fixture does not delete it. It stays
	// null in tests that do not call three_tracks_with_group ().
	RouteGroup* _g = nullptr;
};

// Turns a button state into the letter used in the table of cases: '-' for off, 'S' for explicitly
// active, 'I' for anything else. A failed comparison then prints a readable letter.
char
state_char (Zedor2ezu::ActiveState s)
{
	return s == Zedor2ezu::Off ? '-' : (s == Zedor2ezu::ExplicitActive ? 'S' : 'I');
}

} // namespace

// Each case changes the engine alone and then reads the state twice, from the view's buttons and
// from the static functions of the class, so the two cannot drift apart unnoticed. T1 is the track
// shown; T2 serves as the other track.
TEST_F (RouteUITest, MuteAndSoloButtonsShowSelfAndImpliedStates)
{
	_t = add_tracks (3);
	VCAList v = _session->vca_manager ().create_vca (1);
	// The list must hold its one VCA before front () is used, hence an assertion that ends the
	// test.
	ASSERT_EQ (v.size (), 1u);
	std::shared_ptr<VCA> vca = v.front ();
	TestRouteView& view = view_of (_t[0]);

	// With T2 soloed, T1 has no mute of its own but is silenced by the solo, so its mute button is
	// expected as 'I' and its solo button as '-'. The same solo gives '-' for mute when solo mutes
	// are not shown or when solo works as listen.
	struct Case {
		char const* what;
		std::function<void ()> set_up;
		char mute; /* '-' off, 'S' self-active, 'I' implied */
		char solo;
	} const cases[] = {
		{ "nothing set", [] {}, '-', '-' },
		{ "muted by itself", [&] { _t[0]->mute_control ()->set_value (1, ZELT::Controllable::NoGroup); }, 'S', '-' },
		{ "soloed by itself", [&] { _t[0]->solo_control ()->set_value (1, ZELT::Controllable::NoGroup); }, '-', 'S' },
		{ "another track soloed", [&] { _t[1]->solo_control ()->set_value (1, ZELT::Controllable::NoGroup); }, 'I', '-' },
		{ "another soloed, solo mutes not shown",
		  [&] { Config->set_show_solo_mutes (false); _t[1]->solo_control ()->set_value (1, ZELT::Controllable::NoGroup); }, '-', '-' },
		{ "another soloed, solo is listen",
		  [&] { Config->set_solo_control_is_listen_control (true); _t[1]->solo_control ()->set_value (1, ZELT::Controllable::NoGroup); }, '-', '-' },
		{ "VCA master soloed", [&] { _t[0]->assign (vca); vca->solo_control ()->set_value (1, ZELT::Controllable::NoGroup); }, '-', 'I' },
		{ "assigned to a VCA at zero solo", [&] { _t[0]->assign (vca); }, '-', '-' },
		{ "VCA master muted", [&] { _t[0]->assign (vca); vca->mute_control ()->set_value (1, ZELT::Controllable::NoGroup); }, 'I', '-' },
		{ "muted itself under a muted VCA", [&] {
			 // Both reasons for a mute hold at once here. The expected 'S' says that the track's
			 // own mute outranks the one implied by the VCA.
			 _t[0]->assign (vca);
			 vca->mute_control ()->set_value (1, ZELT::Controllable::NoGroup);
			 _t[0]->mute_control ()->set_value (1, ZELT::Controllable::NoGroup);
		 }, 'S', '-' },
	};

	for (auto const& c : cases) {
		c.set_up ();
		// The buttons follow the engine through signals, so they may still show the previous case
		// until the pending work has run.
		drain ();
		EXPECT_EQ (state_char (view.mute_button->active_state ()), c.mute) << c.what;
		EXPECT_EQ (state_char (view.solo_button->active_state ()), c.solo) << c.what;
		/* the class-wide answers agree with what the button shows */
		EXPECT_EQ (state_char (RouteUI::mute_active_state (_session.get (), _t[0])), c.mute) << c.what;
		EXPECT_EQ (state_char (RouteUI::solo_active_state (_t[0])), c.solo) << c.what;

		/* back to nothing for the next case */
		for (auto const& t : _t) {
			// Every track is reset, not just the one shown, because several cases solo T2. One
			// solo left on would turn the mute state of the next case into 'I'.
			t->mute_control ()->set_value (0, ZELT::Controllable::NoGroup);
			t->solo_control ()->set_value (0, ZELT::Controllable::NoGroup);
		}
		vca->mute_control ()->set_value (0, ZELT::Controllable::NoGroup);
		vca->solo_control ()->set_value (0, ZELT::Controllable::NoGroup);
		// Runs after every case, including those that did not assign the VCA, so no case has to
		// clean up after itself.
		_t[0]->unassign (vca);
		// Two of the cases change these options, and the cases after them expect the defaults of
		// SetUp ().
		Config->set_show_solo_mutes (true);
		Config->set_solo_control_is_listen_control (false);
		drain ();
	}
}

TEST_F (RouteUITest, MasterAndMonitorNeverShowIsolateSafeOrSolo)
{
	std::shared_ptr<Route> master = _session->master_out ();
	ASSERT_TRUE (master);
	// The control is set first, so Off below must come from the kind of route and not from a
	// control that nobody touched.
	master->solo_safe_control ()->set_value (1, ZELT::Controllable::NoGroup);
	EXPECT_EQ (RouteUI::solo_safe_active_state (master), Zedor2ezu::Off);
	EXPECT_EQ (RouteUI::solo_isolate_active_state (master), Zedor2ezu::Off);

	TestRouteView& mv = view_of (master);
	EXPECT_FALSE (mv.solo_button->get_visible ()) << "the master bus has no solo button";
	EXPECT_TRUE (mv.mute_button->get_visible ());
	EXPECT_FALSE (mv.rec_enable_button->get_visible ()) << "busses never show a record button";

	_t = add_tracks (1);
	// The counterpart on a track: the same functions answer ExplicitActive, which rules out that
	// they answer Off for every route.
	_t[0]->solo_safe_control ()->set_value (1, ZELT::Controllable::NoGroup);
	_t[0]->solo_isolate_control ()->set_value (1, ZELT::Controllable::NoGroup);
	EXPECT_EQ (RouteUI::solo_safe_active_state (_t[0]), Zedor2ezu::ExplicitActive);
	EXPECT_EQ (RouteUI::solo_isolate_active_state (_t[0]), Zedor2ezu::ExplicitActive);
	TestRouteView& tv = view_of (_t[0]);
	EXPECT_TRUE (tv.solo_button->get_visible ());
	EXPECT_TRUE (tv.rec_enable_button->get_visible ());
}

TEST_F (RouteUITest, MuteClicksReachGroupAloneOrEverything)
{
	three_tracks_with_group ();
	// Taken before the first click and compared at the end, so a single undo step left by any
	// click in between makes the test fail.
	uint32_t const undo = _session->undo_depth ();
	TestRouteView& v1 = view_of (_t[0]);
	// Bound to the track outside the group. Whatever a click here does to T1 and T2 comes from the
	// modifiers or the selection, not from the group.
	TestRouteView& v3 = view_of (_t[2]);
	guint const primary = Keyboard::PrimaryModifier;
	guint const tertiary = Keyboard::TertiaryModifier;

	click (*v1.mute_button, 1);
	drain ();
	EXPECT_EQ (muted (), "MM-") << "a plain click reaches the group";
	EXPECT_EQ (v1.mute_button->active_state (), Zedor2ezu::ExplicitActive);
	// The second click is made on a muted route, so it toggles the other way and takes T2 along
	// again.
	click (*v1.mute_button, 1);
	drain ();
	EXPECT_EQ (muted (), "---");

	// Starts from "---". T1 and T2 share mute in an active group, so "M--" can only come about if
	// the click bypasses it.
	click (*v1.mute_button, 1, Keyboard::group_override_modifiers);
	drain ();
	EXPECT_EQ (muted (), "M--") << "the group-override click leaves the group out";
	clear_all ();

	// Clicked on T3, which has no group, so the mutes on T1 and T2 show the reach of the
	// modifiers. The master bus is checked on its own because muted () covers the tracks alone.
	click (*v3.mute_button, 1, primary | tertiary);
	drain ();
	EXPECT_EQ (muted (), "MMM") << "primary+tertiary mutes every track";
	EXPECT_FALSE (_session->master_out ()->mute_control ()->muted_by_self ()) << "but never the master bus";
	clear_all ();

	/* momentary: a middle press on a muted route unmutes it and its
	 * group, the release puts the mutes back */
	_t[0]->mute_control ()->set_value (1, ZELT::Controllable::UseGroup);
	// Both group members have to be muted before the press; the setup used UseGroup for that, and
	// the next assertion confirms it.
	drain ();
	ASSERT_EQ (muted (), "MM-");
	// Press and release are sent apart, with a check between them, because a momentary action is
	// defined by what holds while the button is down.
	press (*v1.mute_button, 2);
	drain ();
	EXPECT_EQ (muted (), "---") << "momentary press";
	release (*v1.mute_button, 2);
	drain ();
	EXPECT_EQ (muted (), "MM-") << "momentary release restores";
	clear_all ();

	/* with "implicit-selection-op-groups" the selection reaches through its
	 * members' groups; without it a selected track is one track */
	bool const implicit = Config->get_implicit_selection_op_groups ();
	// SelectionSet replaces whatever was selected, then SelectionAdd joins T1 to T3. T2 is left
	// out, so a mute on T2 can only arrive through T1's group.
	_session->selection ().select_stripable_and_maybe_group (_t[2], SelectionSet, false);
	_session->selection ().select_stripable_and_maybe_group (_t[0], SelectionAdd, false);
	Config->set_implicit_selection_op_groups (false);
	// With the option off the click mutes T3 alone, although T1 is selected as well.
	click (*v3.mute_button, 1);
	drain ();
	EXPECT_EQ (muted (), "--M") << "selection of T1 and T3, the option off";
	clear_all ();
	Config->set_implicit_selection_op_groups (true);
	// Now the selection counts: T3 itself, T1 as the other selected track, and T2 through T1's
	// group make "MMM".
	click (*v3.mute_button, 1);
	drain ();
	EXPECT_EQ (muted (), "MMM") << "selection of T1 and T3";
	// SetUp () does not touch this option, so the test puts back the value it found; otherwise
	// later tests would run with another selection rule.
	Config->set_implicit_selection_op_groups (implicit);
	EXPECT_EQ (_session->undo_depth (), undo) << "clicks on the route buttons leave no undo steps";
}

TEST_F (RouteUITest, SoloClicksExclusiveAllAndOverride)
{
	three_tracks_with_group ();
	uint32_t const undo = _session->undo_depth ();
	TestRouteView& v1 = view_of (_t[0]);
	TestRouteView& v3 = view_of (_t[2]);
	guint const primary = Keyboard::PrimaryModifier;
	guint const secondary = Keyboard::SecondaryModifier;
	guint const tertiary = Keyboard::TertiaryModifier;

	// One row is one click: the solo state before it, the view, button and modifiers, and the
	// state expected after it, both in the form of soloed (). In the row "primary+secondary is
	// exclusive", T1 and T2 are soloed, T3 is clicked, and "--S" means that both lost their solo
	// while T3 gained its own.
	struct Case {
		char const* what;
		TestRouteView* view;
		guint button;
		guint state;
		char const* before;
		char const* after;
	} const cases[] = {
		{ "plain click reaches the group", &v1, 1, 0, "---", "SS-" },
		{ "plain click again unsolos the group", &v1, 1, 0, "SS-", "---" },
		{ "group override solos the route alone", &v1, 1, Keyboard::group_override_modifiers, "---", "S--" },
		{ "primary+tertiary solos everything", &v3, 1, primary | tertiary, "---", "SSS" },
		{ "primary+tertiary again unsolos everything", &v3, 1, primary | tertiary, "SSS", "---" },
		{ "primary+secondary is exclusive", &v3, 1, primary | secondary, "SS-", "--S" },
		{ "primary+secondary+tertiary is exclusive, not all", &v3, 1, primary | secondary | tertiary, "SS-", "--S" },
		{ "middle button with the override modifier does nothing", &v3, 2, Keyboard::group_override_modifiers, "S--", "S--" },
	};
	for (auto const& c : cases) {
		// Rows do not build on each other: each starts from nothing and sets its own "before"
		// state.
		clear_all ();
		for (size_t i = 0; i < 3; ++i) {
			if (c.before[i] == 'S') {
				// NoGroup is needed to reach a state such as "S--", which an active group sharing
				// solo would otherwise widen to "SS-".
				_t[i]->solo_control ()->set_value (1, ZELT::Controllable::NoGroup);
			}
		}
		drain ();
		// Checks that the starting state was really reached; without it a wrong start could pass
		// for a wrong click, or hide one.
		ASSERT_EQ (soloed (), c.before) << c.what;
		click (*c.view->solo_button, c.button, c.state);
		drain ();
		EXPECT_EQ (soloed (), c.after) << c.what;
	}

	/* with the engine's exclusive solo on, a click on an unsoloed route is
	 * exclusive; a second click goes through the selection list */
	clear_all ();
	// T1 is soloed by hand first, so the click on T3 has something to take away: "S--" becomes
	// "--S". T3 is then soloed already, so the second click just ends its solo and gives "---".
	Config->set_exclusive_solo (true);
	_t[0]->solo_control ()->set_value (1, ZELT::Controllable::NoGroup);
	drain ();
	click (*v3.solo_button, 1);
	drain ();
	EXPECT_EQ (soloed (), "--S");
	click (*v3.solo_button, 1);
	drain ();
	EXPECT_EQ (soloed (), "---");
	// Back to the plain behaviour before the momentary check, which is about press and release
	// alone.
	Config->set_exclusive_solo (false);

	/* momentary solo restores on release */
	clear_all ();
	press (*v3.solo_button, 2);
	drain ();
	EXPECT_EQ (soloed (), "--S");
	// Nothing was soloed before the press, so restoring means an empty state, not simply a toggle
	// of what is there.
	release (*v3.solo_button, 2);
	drain ();
	EXPECT_EQ (soloed (), "---");
	EXPECT_EQ (_session->undo_depth (), undo) << "clicks on the route buttons leave no undo steps";
}

TEST_F (RouteUITest, RecordAndMonitoringClicks)
{
	three_tracks_with_group ();
	uint32_t const undo = _session->undo_depth ();
	TestRouteView& v1 = view_of (_t[0]);
	TestRouteView& v3 = view_of (_t[2]);

	// Record follows the same click grammar as mute and solo, so a plain click on T1 also arms T2.
	click (*v1.rec_enable_button, 1);
	drain ();
	EXPECT_EQ (armed (), "RR-");
	// Blinking would make the button's state depend on when it is read. With it off, an armed
	// track that is not recording has one steady state to compare.
	UIConfiguration::instance ().set_blink_rec_arm (false);
	drain ();
	EXPECT_EQ (v1.rec_enable_button->active_state (), Zedor2ezu::ImplicitActive) << "armed, not recording, no blinking: steady";
	// T1 and T2 are armed at this point, so the override click turns T1 off and leaves T2 armed:
	// "RR-" becomes "-R-".
	click (*v1.rec_enable_button, 1, Keyboard::group_override_modifiers);
	drain ();
	EXPECT_EQ (armed (), "-R-") << "override click disarms only the route";
	// The clicked track decides the direction: T3 is not armed, so everything is armed, including
	// T2, which was armed before.
	click (*v3.rec_enable_button, 1, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier);
	drain ();
	EXPECT_EQ (armed (), "RRR");
	// With a momentary mode the press would disarm T3 and the release arm it again. Only the state
	// after the release is compared here.
	press (*v3.rec_enable_button, 2);
	release (*v3.rec_enable_button, 2);
	drain ();
	EXPECT_EQ (armed (), "RRR") << "recording has no momentary mode";

	/* input and disk monitoring flip their own bits; only button 1 acts */
	int const before = (int) _t[2]->monitoring_control ()->get_value ();
	// The steps below add up from zero: input gives MonitorInput, disk adds MonitorDisk, button 3
	// changes nothing, and input again removes its own bit and leaves MonitorDisk. T3 is used
	// because it has no group to share monitoring with.
	EXPECT_EQ (before, 0);
	click (*v3.monitor_input_button, 1);
	drain ();
	EXPECT_EQ ((int) _t[2]->monitoring_control ()->get_value (), (int) MonitorInput);
	EXPECT_EQ (v3.monitor_input_button->active_state (), Zedor2ezu::ExplicitActive);
	click (*v3.monitor_disk_button, 1);
	drain ();
	EXPECT_EQ ((int) _t[2]->monitoring_control ()->get_value (), (int) (MonitorInput | MonitorDisk));
	// Comes while both bits are set, so a right click that toggled anything would be seen as a
	// missing bit.
	click (*v3.monitor_input_button, 3);
	drain ();
	EXPECT_EQ ((int) _t[2]->monitoring_control ()->get_value (), (int) (MonitorInput | MonitorDisk));
	click (*v3.monitor_input_button, 1);
	drain ();
	EXPECT_EQ ((int) _t[2]->monitoring_control ()->get_value (), (int) MonitorDisk);
	EXPECT_EQ (_session->undo_depth (), undo) << "clicks on the route buttons leave no undo steps";
}

TEST_F (RouteUITest, ContextMenusFollowTheEngine)
{
	_t = add_tracks (1);
	TestRouteView& v = view_of (_t[0]);
	// A second view of the same track, needed to see whether a change made outside one view's menu
	// reaches that menu's items.
	TestRouteView& other = view_of (_t[0]);

	EXPECT_TRUE (press (*v.mute_button, 3)) << "the mute menu click is consumed";
	// Each press gets its release, so no button counts as held when the next event is sent.
	release (*v.mute_button, 3);
	ASSERT_NE (v.mute_context_menu (), nullptr);
	// Closing the popup hides it but keeps its items, so they can still be read and toggled below.
	// An open menu would hold the pointer grab while later clicks are sent.
	v.mute_context_menu ()->popdown ();
	std::vector<std::string> labels;
	std::vector<Gtk::CheckMenuItem*> items;
	// Copied into a vector so that the items can be reached by index; the order is the one in
	// which they appear in the menu.
	std::vector<Gtk::Widget*> const kids = v.mute_context_menu ()->get_children ();
	for (Gtk::Widget* w : kids) {
		Gtk::CheckMenuItem* ci = dynamic_cast<Gtk::CheckMenuItem*> (w);
		// Also makes sure that the menu has no separators or plain items, so the positions in
		// items and labels match.
		ASSERT_NE (ci, nullptr);
		items.push_back (ci);
		labels.push_back (ci->get_label ());
	}
	EXPECT_EQ (labels, (std::vector<std::string>{ "Pre Fader Sends", "Post Fader Sends", "Control Outs", "Main Outs", "Surround Send" }));

	/* unticking an item takes the mute point away; a change made elsewhere
	 * (here through another view's menu) shows in every view's items */
	MuteMaster::MutePoint const all = _t[0]->mute_control ()->mute_points ();
	// Index 3 is "Main Outs" and index 4 "Surround Send", as the label comparison above has fixed.
	// The item must be ticked now, or unticking it would change nothing.
	ASSERT_TRUE (items[3]->get_active ());
	// set_active () emits the same toggled signal as a user's click, so the handler behind the
	// item runs.
	items[3]->set_active (false);
	// Clears the one bit and keeps the rest. The cast is needed because bit operations on the
	// enum's values give an integer.
	EXPECT_EQ (_t[0]->mute_control ()->mute_points (), MuteMaster::MutePoint (all & ~MuteMaster::Main));
	// The other view's menu is opened as well, so both views have built their items when the
	// engine's mute points change.
	press (*other.mute_button, 3);
	release (*other.mute_button, 3);
	other.mute_context_menu ()->popdown ();
	// The new value is built from the full set, so it brings Main back and takes SurroundSend
	// away. One call thus moves two items in opposite directions, and both must follow.
	_t[0]->mute_control ()->set_mute_points (MuteMaster::MutePoint (all & ~MuteMaster::SurroundSend));
	drain ();
	EXPECT_TRUE (items[3]->get_active ()) << "Main Outs back";
	EXPECT_FALSE (items[4]->get_active ()) << "Surround Send follows too";

	EXPECT_FALSE (press (*v.solo_button, 3)) << "the solo menu click is not consumed";
	release (*v.solo_button, 3);
	ASSERT_NE (v.solo_context_menu (), nullptr);
	v.solo_context_menu ()->popdown ();
	std::vector<Gtk::Widget*> const solo_items = v.solo_context_menu ()->get_children ();
	// Exactly two items must exist before they are taken by index below.
	ASSERT_EQ (solo_items.size (), 2u);
	Gtk::CheckMenuItem* isolate = dynamic_cast<Gtk::CheckMenuItem*> (solo_items[0]);
	Gtk::CheckMenuItem* safe = dynamic_cast<Gtk::CheckMenuItem*> (solo_items[1]);
	EXPECT_EQ (isolate->get_label (), "Solo Isolate");
	EXPECT_EQ (safe->get_label (), "Solo Safe (Locked)");
	// This goes from the item to the engine; the isolate check after it goes from the engine to
	// the item, so both directions are covered.
	safe->set_active (true);
	EXPECT_TRUE (_t[0]->solo_safe_control ()->solo_safe ());
	_t[0]->solo_isolate_control ()->set_value (1, ZELT::Controllable::NoGroup);
	drain ();
	EXPECT_TRUE (isolate->get_active ()) << "the isolate item follows the engine";

	/* record menu: "Rec-Safe" only on an audio track, insensitive while armed */
	_t[0]->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	drain ();
	// The track is armed before the menu is opened, so the item has to take the right sensitivity
	// when it is first built.
	press (*v.rec_enable_button, 3);
	release (*v.rec_enable_button, 3);
	ASSERT_NE (v.record_menu, nullptr);
	v.record_menu->popdown ();
	// One item on an audio track; the MIDI test below expects three in the same menu.
	EXPECT_EQ (std::vector<Gtk::Widget*> (v.record_menu->get_children ()).size (), 1u);
	ASSERT_NE (v.rec_safe_item, nullptr);
	EXPECT_FALSE (v.rec_safe_item->is_sensitive ());
	EXPECT_EQ (_t[0]->rec_enable_control ()->get_value (), 1) << "the context click does not disarm";
}

TEST_F (RouteUITest, PolarityButtonsPerChannelOrOneForAll)
{
	// Expected labels by number of inputs: one channel needs no number, two channels are numbered
	// from 1, and six share one button that carries the count in its label.
	struct Case {
		uint32_t inputs;
		std::vector<std::string> labels;
	} const cases[] = {
		{ 1, { "Ø" } },
		{ 2, { "Ø1", "Ø2" } },
		{ 6, { "Ø (6)" } },
	};
	// A reference button that is in no window. Its character size in the configured font is what
	// the real buttons are measured against, so no pixel size is written into the test.
	VelmorWidgets::VelmorButton smaller;
	smaller.set_layout_font (UIConfiguration::instance ().get_smaller_font ());
	smaller.recalc_char_pixel_geometry ();
	std::pair<int, int> const smaller_zero (smaller.char_pixel_width (), smaller.char_pixel_height ());
	for (auto const& c : cases) {
		// A new track and view per case. The views pile up in _views in the order of the table,
		// which the checks after the loop use.
		std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1, c.inputs, "P");
		TestRouteView& v = view_of (t[0]);
		std::vector<std::string> labels;
		for (auto* b : v.invert_buttons ()) {
			labels.push_back (b->get_text ());
		}
		EXPECT_EQ (labels, c.labels) << c.inputs << " inputs";
		/* and left to right on screen in channel order */
		std::vector<std::string> shown;
		// invert_buttons () gives the buttons in logical order; the box's children show how they
		// were packed. Buttons packed from the wrong end would differ here alone.
		std::vector<Gtk::Widget*> const kids = v._invert_buttons_box.get_children ();
		for (Gtk::Widget* w : kids) {
			shown.push_back (dynamic_cast<VelmorWidgets::VelmorButton*> (w)->get_text ());
		}
		EXPECT_EQ (shown, c.labels) << c.inputs << " inputs, as packed";
		/* labelled in the "smaller font", to fit narrow strips */
		for (auto* b : v.invert_buttons ()) {
			// Measured again before it is read, so the size belongs to the font the button has
			// now.
			b->recalc_char_pixel_geometry ();
			EXPECT_EQ (std::make_pair (b->char_pixel_width (), b->char_pixel_height ()), smaller_zero)
			        << c.inputs << " inputs";
		}
	}

	/* one button for six channels: implied when some, self when all inverted */
	TestRouteView& six = *_views.back ();
	// The last case was the one with six inputs, so the last view carries the shared button.
	std::shared_ptr<PhaseControl> pc = six.route ()->phase_control ();
	// Two of six channels are inverted, the first and the third. The one button can then show
	// neither "off" nor "all", hence ImplicitActive.
	pc->set_phase_invert (0, true);
	pc->set_phase_invert (2, true);
	drain ();
	EXPECT_EQ (six.invert_buttons ()[0]->active_state (), Zedor2ezu::ImplicitActive);
	// Goes over all six channels, including the two that are already inverted; setting those again
	// must not turn them back.
	for (uint32_t i = 0; i < 6; ++i) {
		pc->set_phase_invert (i, true);
	}
	drain ();
	EXPECT_EQ (six.invert_buttons ()[0]->active_state (), Zedor2ezu::ExplicitActive);

	/* per-channel buttons: a left click inverts only its channel */
	TestRouteView& stereo = *_views[1];
	// _views[1] belongs to the two-input case, so button 1 stands for the second channel. The
	// first channel is checked too, to see that it was left alone.
	click (*stereo.invert_buttons ()[1], 1);
	drain ();
	EXPECT_FALSE (stereo.route ()->phase_control ()->inverted (0));
	EXPECT_TRUE (stereo.route ()->phase_control ()->inverted (1));
	EXPECT_EQ (stereo.invert_buttons ()[1]->active_state (), Zedor2ezu::ExplicitActive);
}

/* While a send is the delivery shown, one polarity button stands for the
 * send's own invert switch: a click inverts the send (not the route), and the
 * button follows the switch set elsewhere. Back on the route, its channels'
 * buttons return. */
TEST_F (RouteUITest, PolarityButtonOfTheSendShown)
{
	// Two inputs, so the route on its own has two polarity buttons. The change to one and back to
	// two then shows whose buttons are in the box.
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1, 2, "S");
	TestRouteView& v = view_of (t[0]);
	// Built on the track's own pannable and mute master, then added after the fader, so the track
	// owns a real send before the view is pointed at it.
	std::shared_ptr<Send> send (new Send (*_session, t[0]->pannable (), t[0]->mute_master ()));
	ASSERT_EQ (t[0]->add_processor (send, PostFader), 0);
	// The control is dereferenced below, so the test must stop here if the send has none.
	ASSERT_TRUE (send->polarity_control ());

	// Switches the view from the route to the send. The buttons may be rebuilt by this, so they
	// are fetched again after it instead of being kept in a variable.
	v.set_current_delivery (send);
	ASSERT_EQ (v.invert_buttons ().size (), 1u);
	click (*v.invert_buttons ()[0], 1);
	drain ();
	EXPECT_EQ (send->polarity_control ()->get_value (), 1.0);
	EXPECT_FALSE (t[0]->phase_control ()->inverted (0)) << "the route is untouched";
	EXPECT_EQ (v.invert_buttons ()[0]->active_state (), Zedor2ezu::ExplicitActive);
	// Changed in the engine and not through the button, to see that the button listens to the
	// send's control.
	send->polarity_control ()->set_value (0, ZELT::Controllable::NoGroup);
	drain ();
	EXPECT_EQ (v.invert_buttons ()[0]->active_state (), Zedor2ezu::Off);

	// An empty pointer means that no send is shown, so the view goes back to its route.
	v.set_current_delivery (std::shared_ptr<Delivery> ());
	EXPECT_EQ (v.invert_buttons ().size (), 2u);
}

TEST_F (RouteUITest, RouteColourAtBinding)
{
	// Expected value in bytes from the top: red, green, blue and 0xFF. For 10-bit parts 1020 / 4 =
	// 255 and 512 / 4 = 128 give FF 80 00. For 16-bit parts 65535 / 256 = 255 and 32768 / 256 =
	// 128 give the same. In the row with 1024 and 65535 the large part makes all of them 16-bit,
	// so 1024 / 256 = 4. The negative part becomes 0.
	struct OldColour {
		int r, g, b;
		uint32_t rgba;
	} const old_colours[] = {
		{ 1020, 512, 0, 0xFF8000FFu },      /* 10-bit parts */
		{ 1023, 1023, 1023, 0xFFFFFFFFu },
		{ 65535, 32768, 0, 0xFF8000FFu },   /* 16-bit parts: no part runs into the next */
		{ 0, 1024, 65535, 0x0004FFFFu },
		{ -4, 4, 8, 0x000102FFu },
	};
	for (OldColour const& c : old_colours) {
		EXPECT_EQ (old_state_color (c.r, c.g, c.b), c.rgba) << "colour of older sessions " << c.r << ":" << c.g << ":" << c.b;
	}
	// The same constant is expected for the new bus below, which ties the colour given at binding
	// to the head of the palette.
	EXPECT_EQ (first_palette_color (UIConfiguration::instance ().get_stripable_color_palette ()), 0x4752E3FFu);

	UIConfiguration::instance ().set_use_palette_for_new_bus (false);
	std::shared_ptr<Route> bus = add_bus ("B");
	// Zero stands for a route without a colour. It is set by hand so that the binding has a colour
	// to fill in, whatever the bus was created with.
	bus->presentation_info ().set_color (0);
	// The returned view is not needed: binding the route is what gives it the colour.
	view_of (bus);
	EXPECT_EQ (bus->presentation_info ().color (), 0x4752E3FFu) << "a new bus without palette gets the palette's first colour";
	// The option is shared by the whole process, so it is switched on again for the tests that
	// follow.
	UIConfiguration::instance ().set_use_palette_for_new_bus (true);
}

TEST_F (RouteUITest, RenameRefusesIllegalAndReservedNames)
{
	_t = add_tracks (2);
	TestRouteView& v = view_of (_t[0]);
	// Kept for the refused names, after each of which the track must still have it.
	std::string const old_name = _t[0]->name ();

	// Makes a handler that types a text into the rename dialog and accepts it. The text is
	// captured by value because the handler runs later, when the dialog is up and this function's
	// parameter is gone.
	auto type = [] (std::string text) {
		return [text] (Gtk::Dialog& d) {
			VelmorWidgets::Prompter* p = dynamic_cast<VelmorWidgets::Prompter*> (&d);
			ASSERT_NE (p, nullptr);
			p->entry ().set_text (text);
			d.response (Gtk::RESPONSE_ACCEPT);
		};
	};
	// Reads what the reopened dialog holds and cancels it, which ends the round of refusals. The
	// string behind the pointer must live until the script has run; the reference cast throws if
	// another kind of dialog comes up.
	auto entry_then_cancel = [] (std::string* seen) {
		return [seen] (Gtk::Dialog& d) {
			*seen = dynamic_cast<VelmorWidgets::Prompter&> (d).entry ().get_text ();
			d.response (Gtk::RESPONSE_CANCEL);
		};
	};
	auto ok = [] (Gtk::Dialog& d) { d.response (Gtk::RESPONSE_OK); };

	// Every refusal is recognised by a part of its message, so a name refused for the wrong reason
	// fails the test.
	struct Case {
		char const* name;
		char const* message;
	} const refused[] = {
		{ "Bass/Guitar", "special characters" },
		{ "Bass\x7f", "control characters" }, /* DEL, as the other renames refuse it */
		{ "Master", "already in use or reserved" },
		{ "T 2", "already in use or reserved" },
	};
	for (auto const& c : refused) {
		std::string kept;
		// Three dialogs are expected in order: the prompt, the message, and the prompt again. The
		// script is set up before route_rename () because the handlers have to be waiting when the
		// dialogs open.
		DialogScript script ({ { "Rename Track", type (c.name) }, { c.message, ok }, { "Rename Track", entry_then_cancel (&kept) } });
		v.route_rename ();
		// A count below 3 means that the rename ended early, for example by accepting the name
		// without a message.
		EXPECT_EQ (script.done (), 3u) << c.name;
		EXPECT_EQ (kept, c.name) << "the dialog comes back with the text";
		EXPECT_EQ (_t[0]->name (), old_name) << c.name << " is refused";
	}

	{
		// One step is enough for an accepted name. The braces end this script before the next one
		// is created.
		DialogScript script ({ { "Rename Track", type ("Bass Guitar") } });
		v.route_rename ();
		EXPECT_EQ (_t[0]->name (), "Bass Guitar");
	}
	{
		// Spaces alone count as empty. The name compared is the one set in the block above, so the
		// two blocks must stay in this order.
		DialogScript script ({ { "Rename Track", type ("   ") } });
		v.route_rename ();
		EXPECT_EQ (_t[0]->name (), "Bass Guitar") << "an empty name closes the dialog without change";
	}
}

TEST_F (RouteUITest, TemplatesAreFilesOfTheTemplateFolderOnly)
{
	_t = add_tracks (1);
	TestRouteView& v = view_of (_t[0]);
	std::string const dir = user_route_template_directory ();
	// Returns 0 also when the folder exists already, so the result fails only if there is no
	// folder to list.
	ASSERT_EQ (g_mkdir_with_parents (dir.c_str (), 0755), 0);
	// Lists the names in the folder. A set is used because directory order is not fixed, and two
	// listings can then be compared directly.
	auto files = [&dir] () {
		std::set<std::string> r;
		Glib::Dir d (dir);
		for (std::string const& f : d) {
			r.insert (f);
		}
		return r;
	};
	auto ok = [] (Gtk::Dialog& d) { d.response (Gtk::RESPONSE_OK); };

	// The file is given without its suffix. Slashes, backslashes and the asterisk each turn into
	// an underscore, so "../../escape" becomes ".._.._escape", one plain name inside the folder. A
	// name of dots or blanks alone, such as ".." or " . ", is refused.
	struct Case {
		char const* name;
		char const* file; /* the file written, or null when the name is refused */
	} const cases[] = {
		{ "Lead Vox", "Lead Vox" },
		{ "My*Bus", "My_Bus" },
		{ "../../escape", ".._.._escape" },
		{ "a/b\\c", "a_b_c" },
		{ "", nullptr },
		{ "..", nullptr },
		{ " . ", nullptr },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		// Taken for each case, since earlier cases leave their files in the folder.
		std::set<std::string> const before = files ();
		// Made on the heap because the response handler deals with it. After a successful save the
		// test does not touch it again; after a refusal it is still there and is deleted below.
		SaveTemplateDialog* d = new SaveTemplateDialog (_t[0]->name (), "");
		d->name_entry ().set_text (c.name);
		if (c.file) {
			v.save_as_template_dialog_response (Gtk::RESPONSE_ACCEPT, d);
			drain ();
			std::string const path = Glib::build_filename (dir, std::string (c.file) + template_suffix);
			ASSERT_TRUE (Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR));
			// The file name is altered but the name stored inside is not, so the text typed by the
			// user is searched for in its original form.
			EXPECT_NE (Glib::file_get_contents (path).find (std::string ("name=\"") + c.name + "\""), std::string::npos)
			        << "the template keeps the name as given";
			std::set<std::string> after = files ();
			// With the one expected file taken out, the listing must equal the earlier one. This
			// needs a file name that is new in each case; one that existed before would be missing
			// from the result.
			after.erase (std::string (c.file) + template_suffix);
			EXPECT_EQ (after, before) << "nothing else is written";
			// Two steps up from the folder is where "../../escape" would land if it were joined to
			// the path unchanged.
			EXPECT_FALSE (Glib::file_test (Glib::build_filename (Glib::path_get_dirname (Glib::path_get_dirname (dir)), "escape" + std::string (template_suffix)),
			                               Glib::FILE_TEST_EXISTS));
		} else {
			DialogScript script ({ { "needs a name", ok } });
			v.save_as_template_dialog_response (Gtk::RESPONSE_ACCEPT, d);
			EXPECT_EQ (script.done (), 1u) << "refused with a message";
			// The handler must leave a refused dialog open, and so alive, which is why the test
			// may still read it and then delete it.
			EXPECT_TRUE (d->get_visible ()) << "the dialog stays for another name";
			EXPECT_EQ (files (), before);
			delete d;
		}
	}

	/* saving under a name in use asks first: cancelled, the old template
	 * stays and the dialog waits for another name; confirmed, it is replaced */
	std::string const path = Glib::build_filename (dir, std::string ("Lead Vox") + template_suffix);
	std::string const first = Glib::file_get_contents (path);
	SaveTemplateDialog* d = new SaveTemplateDialog ("Lead Vox", "");
	// A description that the first file lacks. Finding it later proves that the file was written
	// again.
	d->description_view ().get_buffer ()->set_text ("second take");
	{
		DialogScript script ({ { "already exists", [] (Gtk::Dialog& q) { q.response (Gtk::RESPONSE_CANCEL); } } });
		// Cancelling the question must leave the file byte for byte as it was and keep d usable,
		// as the same dialog is answered once more below.
		v.save_as_template_dialog_response (Gtk::RESPONSE_ACCEPT, d);
		EXPECT_EQ (script.done (), 1u);
	}
	EXPECT_EQ (Glib::file_get_contents (path), first);
	EXPECT_TRUE (d->get_visible ());
	{
		DialogScript script ({ { "already exists", [] (Gtk::Dialog& q) { q.response (Gtk::RESPONSE_ACCEPT); } } });
		// The second answer to the same dialog; this time the save goes through, and d is not used
		// after it.
		v.save_as_template_dialog_response (Gtk::RESPONSE_ACCEPT, d);
		EXPECT_EQ (script.done (), 1u);
	}
	drain ();
	EXPECT_NE (Glib::file_get_contents (path).find ("second take"), std::string::npos) << "replaced";
}

TEST_F (RouteUITest, ShowSendsSendsMenuAndAnalyserButtons)
{
	_t = add_tracks (2);
	// A MIDI track to be selected beside the audio tracks later, where it must get no send.
	MidiTrackList const keys = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, nullptr, nullptr,
	                                                     nullptr, 1, "Keys", PresentationInfo::max_order);
	ASSERT_EQ (keys.size (), 1u);
	std::shared_ptr<Route> const b1 = add_bus ("B1"), b2 = add_bus ("B2");
	// A foldback bus, since its sends menu is expected to be shorter than that of an ordinary bus.
	RouteList const fb = _session->new_audio_route (2, 2, nullptr, 1, "Wedge", PresentationInfo::FoldbackBus, PresentationInfo::max_order);
	ASSERT_EQ (fb.size (), 1u);
	TestRouteView& v1 = view_of (b1);
	TestRouteView& v2 = view_of (b2);
	TestRouteView& vt = view_of (_t[0]);
	TestRouteView& vf = view_of (fb.front ());

	/* one bus at a time has its sends shown: its button lights */
	auto lit = [] (TestRouteView& v) { return v.show_sends_button->get_active (); };
	// The rows build on each other: each gives the state of both buses after one more click.
	// Between the third and fourth rows B1 goes dark without being clicked, because B2 takes the
	// display; the click on the track after that leaves B2 lit.
	struct Click {
		TestRouteView* view;
		bool b1_lit, b2_lit;
	} const clicks[] = {
		{ &v1, true, false },  /* shows B1's sends */
		{ &v1, false, false }, /* and clears them again */
		{ &v1, true, false },
		{ &v2, false, true },  /* another bus takes the display over */
		{ &vt, false, true },  /* a track has no sends display */
		{ &v2, false, false },
	};
	for (Click const& c : clicks) {
		click (*c.view->show_sends_button, 1);
		drain ();
		EXPECT_EQ (lit (v1), c.b1_lit);
		EXPECT_EQ (lit (v2), c.b2_lit);
	}
	EXPECT_FALSE (lit (vt));
	// The return value tells whether the view consumed the press. False leaves it to the button's
	// own handling.
	EXPECT_FALSE (press (*v1.show_sends_button, 2, Keyboard::PrimaryModifier)) << "primary middle click is the button's own";
	release (*v1.show_sends_button, 2, Keyboard::PrimaryModifier);

	/* the sends menu: everything on a bus, the selection and gains on a foldback bus */
	auto texts = [] (Gtk::Menu* m) {
		// Collects the visible texts. Separators are menu items too, with an empty label, so they
		// are skipped and do not count.
		std::vector<std::string> r;
		std::vector<Gtk::Widget*> const kids = m->get_children ();
		for (Gtk::Widget* w : kids) {
			if (Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w)) {
				if (!i->get_label ().empty ()) {
					r.push_back (i->get_label ());
				}
			}
		}
		return r;
	};
	// Both menus are opened and closed once, which builds them. Their items are read and activated
	// later without opening them again.
	for (TestRouteView* v : { &v1, &vf }) {
		press (*v->show_sends_button, 3);
		release (*v->show_sends_button, 3);
		ASSERT_NE (v->sends_context_menu (), nullptr);
		v->sends_context_menu ()->popdown ();
	}
	// Just the number is compared for an ordinary bus, while the foldback bus has its five texts
	// spelled out.
	EXPECT_EQ (texts (v1.sends_context_menu ()).size (), 11u);
	EXPECT_EQ (texts (vf.sends_context_menu ()),
	           (std::vector<std::string>{ "Assign selected tracks (prefader)", "Assign selected tracks (postfader)", "Copy track/bus gains to sends",
	                                      "Set sends gain to -inf", "Set sends gain to 0dB" }));
	EXPECT_FALSE (lit (v1)) << "the menu shows no sends";

	/* sends from the selected audio tracks only; then their gains */
	_session->selection ().select_stripable_and_maybe_group (_t[0], SelectionSet, false);
	_session->selection ().select_stripable_and_maybe_group (_t[1], SelectionAdd, false);
	_session->selection ().select_stripable_and_maybe_group (keys.front (), SelectionAdd, false);
	// Runs an item by its text, as if the user had chosen it. It returns false when no item has
	// that text, so the assertion around each call also catches a missing item.
	auto activate = [] (Gtk::Menu* m, std::string const& text) {
		std::vector<Gtk::Widget*> const kids = m->get_children ();
		for (Gtk::Widget* w : kids) {
			if (Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w)) {
				if (i->get_label () == text) {
					i->activate ();
					return true;
				}
			}
		}
		return false;
	};
	// The menu was built before the tracks were selected, so the action has to look at the
	// selection when it runs, not when the menu is made.
	ASSERT_TRUE (activate (v1.sends_context_menu (), "Assign selected tracks (postfader)"));
	drain ();
	// Both sends must exist before their gain controls are used below.
	ASSERT_TRUE (_t[0]->internal_send_for (b1));
	ASSERT_TRUE (_t[1]->internal_send_for (b1));
	EXPECT_FALSE (keys.front ()->internal_send_for (b1)) << "a MIDI track sends nothing";
	// B2 is not in the selection and so gets no send to B1.
	EXPECT_FALSE (b2->internal_send_for (b1));
	ASSERT_TRUE (activate (v1.sends_context_menu (), "Set sends gain to -inf"));
	// Gains are linear factors: minus infinity dB is 0.0 and 0 dB is 1.0.
	EXPECT_EQ (_t[0]->internal_send_for (b1)->gain_control ()->get_value (), 0.0);
	EXPECT_EQ (_t[1]->internal_send_for (b1)->gain_control ()->get_value (), 0.0);
	ASSERT_TRUE (activate (v1.sends_context_menu (), "Set sends gain to 0dB"));
	EXPECT_DOUBLE_EQ (_t[1]->internal_send_for (b1)->gain_control ()->get_value (), 1.0);
	// Gives the two tracks different faders. The copy must then yield 0.5 for T1 and 1.0 for T2,
	// so each send takes its own track's gain.
	_t[0]->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (activate (v1.sends_context_menu (), "Copy track/bus gains to sends"));
	EXPECT_DOUBLE_EQ (_t[0]->internal_send_for (b1)->gain_control ()->get_value (), 0.5);
	EXPECT_DOUBLE_EQ (_t[1]->internal_send_for (b1)->gain_control ()->get_value (), 1.0);

	/* the analyser: a left click attaches the route (the button lights), a
	 * second detaches it; a right click attaches nothing */
	RTAManager* rta = RTAManager::instance ();
	// The manager is shared by the process, so the test first makes sure that the track is not
	// attached from elsewhere; the clicks below toggle.
	ASSERT_FALSE (rta->attached (_t[0]));
	click (*vt.rta_button, 1);
	drain ();
	EXPECT_TRUE (rta->attached (_t[0]));
	// Compared with Off alone, since what matters is that the button is lit, not which active
	// state it has.
	EXPECT_NE (vt.rta_button->active_state (), Zedor2ezu::Off);
	click (*vt.rta_button, 1);
	drain ();
	EXPECT_FALSE (rta->attached (_t[0]));
	EXPECT_EQ (vt.rta_button->active_state (), Zedor2ezu::Off);
	// Sent while the track is detached, so an attachment made by the right click would show.
	click (*vt.rta_button, 3);
	drain ();
	EXPECT_FALSE (rta->attached (_t[0]));
}

TEST_F (RouteUITest, MidiStepEntryAndTheRecordButton)
{
	MidiTrackList const keys = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, nullptr, nullptr,
	                                                     nullptr, 1, "Keys", PresentationInfo::max_order);
	ASSERT_EQ (keys.size (), 1u);
	std::shared_ptr<MidiTrack> const k = keys.front ();
	TestRouteView& v = view_of (k);
	TestRouteView& bus = view_of (add_bus ("B"));
	EXPECT_FALSE (bus.rec_enable_button->get_visible ()) << "a bus never shows a record button";
	EXPECT_TRUE (v.rec_enable_button->get_visible ());
	// Checked before anything is armed or edited, so the state changes below start from a button
	// that can be clicked.
	EXPECT_TRUE (v.rec_enable_button->is_sensitive ());

	/* the MIDI record menu: "Rec-Safe", a separator and "Step Entry" */
	press (*v.rec_enable_button, 3);
	release (*v.rec_enable_button, 3);
	ASSERT_NE (v.record_menu, nullptr);
	v.record_menu->popdown ();
	std::vector<Gtk::Widget*> const kids = v.record_menu->get_children ();
	// The count comes first because the items are taken by index: "Rec-Safe" at 0, the separator
	// at 1, "Step Entry" at 2.
	ASSERT_EQ (kids.size (), 3u);
	Gtk::CheckMenuItem* step = dynamic_cast<Gtk::CheckMenuItem*> (kids[2]);
	ASSERT_NE (step, nullptr);
	EXPECT_EQ (step->get_label (), "Step Entry");
	EXPECT_FALSE (step->get_active ());

	/* step entry lights the record button and ticks the item; ending it by
	 * itself darkens and unticks them */
	k->set_step_editing (true);
	// Step entry was switched on in the engine, so the button and the item have to follow by
	// signal; the menu is not opened again.
	drain ();
	EXPECT_EQ (v.rec_enable_button->active_state (), Zedor2ezu::ExplicitActive);
	EXPECT_TRUE (step->get_active ());
	k->set_step_editing (false);
	drain ();
	EXPECT_EQ (v.rec_enable_button->active_state (), Zedor2ezu::Off);
	EXPECT_FALSE (step->get_active ());

	/* a record click during step entry ends it and arms nothing */
	step->set_active (true);
	// This time step entry is started through the menu item, which tests the way from the item to
	// the track.
	drain ();
	EXPECT_TRUE (k->step_editing ());
	// One click does one thing here: it ends step entry and leaves the track unarmed, so a second
	// click is needed to arm it.
	click (*v.rec_enable_button, 1);
	drain ();
	EXPECT_FALSE (k->step_editing ());
	EXPECT_EQ (k->rec_enable_control ()->get_value (), 0);

	/* armed, the item cannot start step entry */
	click (*v.rec_enable_button, 1);
	drain ();
	EXPECT_EQ (k->rec_enable_control ()->get_value (), 1);
	// The item was built while the track was unarmed, so it must lose its sensitivity when arming
	// is announced.
	EXPECT_FALSE (step->is_sensitive ());
}

/* The synthetic pointer events reach a widget as the server would send them:
 * in its own window, in the input window a window-less button keeps, or in
 * its parent's window, with the point given in the widget's allocation. A
 * wrong offset moved clicks off the buttons that sit right of others. */
TEST_F (SessionFixture, PointerEventsUseTheWindowTheServerWouldDeliverTo)
{
	Gtk::HBox* box = Gtk::manage (new Gtk::HBox (false, 0));
	// Its width pushes the button and the event box to the right. At x = 0 a missing offset would
	// go unnoticed, which is why the allocation is asserted below.
	Gtk::Label* pad = Gtk::manage (new Gtk::Label ("a wide label before the others"));
	Gtk::Button* button = Gtk::manage (new Gtk::Button ("button"));
	Gtk::EventBox* ebox = Gtk::manage (new Gtk::EventBox);
	ebox->set_size_request (40, 30);
	box->pack_start (*pad, false, false);
	box->pack_start (*button, false, false);
	box->pack_start (*ebox, false, false);
	_window->add (*box);
	show_window_with (*ebox);
	ASSERT_GT (button->get_allocation ().get_x (), 0);

	// The window that the server would report for each widget. A label has no window of its own,
	// so its events arrive in the toplevel's window and carry the label's allocation as an offset;
	// the other two start at 0, 0 in theirs.
	struct Case {
		char const* name;
		Gtk::Widget* widget;
		GdkWindow* window;
		double x0, y0; /* where the allocation starts in that window */
	} const cases[] = {
		{ "window-less button", button, gtk_button_get_event_window (button->gobj ()), 0, 0 },
		{ "event box", ebox, ebox->get_window ()->gobj (), 0, 0 },
		{ "label", pad, _window->get_window ()->gobj (), (double) pad->get_allocation ().get_x (), (double) pad->get_allocation ().get_y () },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		std::vector<GdkEventButton> got;
		c.widget->add_events (Gdk::BUTTON_PRESS_MASK);
		// Connected ahead of the default handler, and returning true stops the event there, so the
		// button does not react to the press. The event is copied, since the pointer is valid only
		// during the call.
		sigc::connection con = c.widget->signal_button_press_event ().connect ([&got] (GdkEventButton* ev) {
			got.push_back (*ev);
			return true;
		}, false);
		// The point 5, 7 is inside the widget and has two different numbers, so x and y mixed up
		// would be noticed.
		press (*c.widget, 1, 0, 5, 7);
		// The handler refers to got, which ends with this round, while the widget lives on. It is
		// removed before the assertion, which may leave the function.
		con.disconnect ();
		ASSERT_EQ (got.size (), 1u);
		EXPECT_EQ (got[0].window, c.window);
		// For the label the expected x is its allocation's x plus 5, for the widgets with a window
		// of their own just 5.
		EXPECT_DOUBLE_EQ (got[0].x, c.x0 + 5);
		EXPECT_DOUBLE_EQ (got[0].y, c.y0 + 7);
		int ox = 0, oy = 0;
		// Root coordinates count from the screen's corner, so the window's origin is added to the
		// position inside the window.
		gdk_window_get_origin (c.window, &ox, &oy);
		EXPECT_DOUBLE_EQ (got[0].x_root, ox + c.x0 + 5);
	}
}

/* A track marked transient (an import places it) and then made the
 * session's own again runs the record button's check each time: the
 * button takes the solo button's look again, as every check gives it. */
TEST_F (RouteUITest, TransientFlagChangesRecheckTheRecordButton)
{
	_t = add_tracks (1);
	TestRouteView& v = view_of (_t[0]);
	PresentationInfo& pi = _t[0]->presentation_info ();
	// The first step sets the flag to true, and that is a change only if it is false now.
	ASSERT_FALSE (pi.transient ());
	ASSERT_TRUE (v.rec_enable_button->is_sensitive ());

	// Each step gives the solo button another look, so the record button still has the old one
	// until a check copies the new one over.
	struct Step {
		bool transient;
		Zedor2ezu::VisualState solo_look;
	};
	for (Step const& s : { Step { true, Zedor2ezu::Selected }, Step { false, Zedor2ezu::Prelight } }) {
		/* nothing but a check copies this into the record button */
		v.solo_button->set_visual_state (s.solo_look);
		// Makes sure that the two looks differ before the flag changes; if they were equal, the
		// comparison after it would prove nothing.
		ASSERT_NE (v.rec_enable_button->visual_state (), s.solo_look);
		pi.set_transient (s.transient);
		drain ();
		EXPECT_EQ (pi.transient (), s.transient);
		EXPECT_EQ (v.rec_enable_button->visual_state (), s.solo_look) << "transient " << s.transient;
	}

	/* setting it to what it already is announces nothing */
	v.solo_button->set_visual_state (Zedor2ezu::Selected);
	// The flag is false since the second step. With no change there is no check, so the record
	// button keeps Prelight from that step although the solo button is now Selected.
	pi.set_transient (false);
	drain ();
	EXPECT_EQ (v.rec_enable_button->visual_state (), Zedor2ezu::Prelight);
}
