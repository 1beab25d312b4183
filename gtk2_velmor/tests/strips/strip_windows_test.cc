/* The small windows of the route views: one pin-connection window per
 * route behind its proxy, gone with the route; hiding a route; the comment
 * window shared by the route's views; the idle-timing window's statistics;
 * a tabbed page's navigation wired to the page actions. */

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/menuitem.h>

#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "windows/window_manager.h"
#include "plugins/pins/plugin_pin_dialog.h"
#include "routing/io_selector_window.h"
#include "preferences/options/bool_option.h"
#include "strips/meters/idleometer.h"
#include "app/shell/praxel_tabbable.h"
#include "strips/route/route_comment_editor.h"
#include "strips/route/route_gui_slots.h"
#include "strips/route/route_pin_window_proxy.h"
#include "strips/route/route_ui.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;

namespace {

// Adds nothing to the fixture but a suite name; googletest builds a new instance, and so runs the
// fixture's set-up, for each test.
class StripWindowsTest : public SessionFixture
{
};

} // namespace

TEST_F (StripWindowsTest, OnePinWindowPerRouteGoneWithTheRoute)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	// A copy, because the slots are still looked up by this id after the route has been released.
	ZELT::ID const id = t->id ();
	std::unique_ptr<BareRouteView> a (new BareRouteView (_session.get ()));
	std::unique_ptr<BareRouteView> b (new BareRouteView (_session.get ()));
	a->set_route (t);
	b->set_route (t);
	// The slots are found by route id, not by view, which is how two views come to share one
	// proxy.
	RoutePinWindowProxy* proxy = dynamic_cast<RoutePinWindowProxy*> (route_gui_slots (id).pinmgr_proxy);
	ASSERT_NE (proxy, nullptr) << "binding made the route's proxy";
	EXPECT_EQ (proxy->name (), "RPM-" + id.to_s ());

	a->manage_pins ();
	Gtk::Window* w = proxy->get (false);
	ASSERT_NE (w, nullptr);
	b->manage_pins ();
	EXPECT_EQ (proxy->get (false), w) << "the second view presents the same window";
	EXPECT_NE (dynamic_cast<PluginPinDialog*> (w), nullptr);

	/* hiding: true only when the flag changes */
	EXPECT_TRUE (a->mark_hidden (true));
	// The flag belongs to the route, so b finds it already set by a and reports no change;
	// clearing it through b then counts as one.
	EXPECT_FALSE (b->mark_hidden (true));
	EXPECT_TRUE (t->is_hidden ());
	EXPECT_TRUE (b->mark_hidden (false));

	/* the route goes: its window and proxy go with it */
	a.reset ();
	// Views, session and the local pointer give up the route in turn; a shared_ptr left over here
	// would keep it alive and its slot filled.
	b.reset ();
	_session->remove_route (t);
	t.reset ();
	run_until ([&] { return route_gui_slots (id).pinmgr_proxy == nullptr; });
	// Repeats the condition because the result of run_until is ignored; a wait that ran out fails
	// here.
	EXPECT_EQ (route_gui_slots (id).pinmgr_proxy, nullptr);
}

TEST_F (StripWindowsTest, RoutingWindowsSharedByTheViewsOfARoute)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	std::unique_ptr<BareRouteView> a (new BareRouteView (_session.get ()));
	std::unique_ptr<BareRouteView> b (new BareRouteView (_session.get ()));
	a->set_route (t);
	b->set_route (t);
	// Collects the routing windows from GTK's list of toplevels, which includes hidden ones. An
	// empty result therefore means the windows were destroyed, not just hidden.
	auto shown = [] () {
		std::vector<IOSelectorWindow*> r;
		std::vector<Gtk::Window*> const tops = Gtk::Window::list_toplevels ();
		for (Gtk::Window* w : tops) {
			if (IOSelectorWindow* s = dynamic_cast<IOSelectorWindow*> (w)) {
				r.push_back (s);
			}
		}
		return r;
	};
	ASSERT_TRUE (shown ().empty ());
	a->edit_output_configuration ();
	drain ();
	std::vector<IOSelectorWindow*> const one = shown ();
	// An ASSERT, since one[0] is read next.
	ASSERT_EQ (one.size (), 1u);
	EXPECT_TRUE (one[0]->get_visible ());
	b->edit_output_configuration ();
	drain ();
	// Compares the pointers, so a new window replacing the old one would fail even though the
	// count is still one.
	EXPECT_EQ (shown (), one) << "the second view raises the first one's window";
	b->edit_input_configuration ();
	drain ();
	EXPECT_EQ (shown ().size (), 2u) << "inputs have a window of their own";
	// Only a goes, while b stays bound to the route; yet the input window that b opened has to
	// disappear as well.
	a.reset ();
	drain ();
	EXPECT_TRUE (shown ().empty ()) << "a view that goes takes the route's routing windows with it";
	b.reset ();
	t.reset ();
}

TEST_F (StripWindowsTest, CommentWindowSharedAndLive)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	std::unique_ptr<BareRouteView> a (new BareRouteView (_session.get ()));
	std::unique_ptr<BareRouteView> b (new BareRouteView (_session.get ()));
	a->set_route (t);
	b->set_route (t);
	a->open_comment_editor ();
	RouteCommentEditor* e = dynamic_cast<RouteCommentEditor*> (route_gui_slots (t->id ()).comment_window);
	ASSERT_NE (e, nullptr);
	EXPECT_TRUE (e->get_visible ());
	b->toggle_comment_editor ();
	EXPECT_FALSE (e->get_visible ()) << "the other view's toggle hides the same window";
	// Hiding keeps the window in its slot, so e stays valid for the steps below.
	EXPECT_EQ (route_gui_slots (t->id ()).comment_window, e);

	/* typing writes the comment at once; a comment set elsewhere shows */
	e->open ();
	e->text_view ().get_buffer ()->set_text ("tape hiss at 2:10");
	// Checked without running the main loop, so the comment has to be written from within the
	// buffer's change signal.
	EXPECT_EQ (t->comment (), "tape hiss at 2:10");
	t->set_comment ("retake the chorus", this);
	// The other direction may arrive through the event loop, hence the wait before the text is
	// compared.
	run_until ([&] { return e->text_view ().get_buffer ()->get_text () == "retake the chorus"; });
	EXPECT_EQ (std::string (e->text_view ().get_buffer ()->get_text ()), "retake the chorus");
	EXPECT_EQ (e->master_bus_option (), nullptr) << "only the master bus offers the load option";

	/* the master bus's window offers the session option */
	std::unique_ptr<BareRouteView> m (new BareRouteView (_session.get ()));
	m->set_route (_session->master_out ());
	m->open_comment_editor ();
	RouteCommentEditor* me = dynamic_cast<RouteCommentEditor*> (route_gui_slots (_session->master_out ()->id ()).comment_window);
	ASSERT_NE (me, nullptr);
	ASSERT_NE (me->master_bus_option (), nullptr);
	me->master_bus_option ()->set_active (true);
	EXPECT_TRUE (_session->config.get_show_master_bus_comment_on_load ());
	/* and the box follows the option set elsewhere (the session properties) */
	_session->config.set_show_master_bus_comment_on_load (false);
	run_until ([&] { return !me->master_bus_option ()->get_active (); });
	EXPECT_FALSE (me->master_bus_option ()->get_active ());
	// The box changing to off is itself a toggle, so the option is read once more after the box
	// has settled.
	EXPECT_FALSE (_session->config.get_show_master_bus_comment_on_load ()) << "following the option writes nothing back";
}

TEST_F (StripWindowsTest, IdleTimingStatistics)
{
	IdleOMeter d;
	d.show ();
	// All six fields read "-" until there is something to measure.
	for (int i = 0; i < 6; ++i) {
		EXPECT_EQ (std::string (d.value (i).get_text ()), "-");
	}
	/* the idle callback keeps the loop busy: iterate it a bounded number of times */
	gint64 const end = g_get_monotonic_time () + 3000000;
	// The deadline is 3000000 microseconds, three seconds. It bounds the loop should no value ever
	// appear; the expectations after it then fail instead of the test hanging.
	while (std::string (d.value (0).get_text ()) == "-" && g_get_monotonic_time () < end) {
		Gtk::Main::iteration (false);
		// The pause keeps the polling from spinning; at 500 microseconds it allows at most about
		// 6000 rounds before the deadline.
		g_usleep (500);
	}
	EXPECT_GT (d.count (), 1);
	EXPECT_NE (std::string (d.value (0).get_text ()).find ("ms"), std::string::npos);
	EXPECT_NE (std::string (d.value (4).get_text ()).find ("ms"), std::string::npos);
	d.reset ();
	// No loop iteration lies between the reset and these two checks, so no idle callback can add a
	// new sample first.
	EXPECT_EQ (d.count (), 0);
	EXPECT_EQ (std::string (d.value (5).get_text ()), "-");
	d.hide ();
	int64_t const n = d.count ();
	// Gives a callback still installed after hide () twenty chances to run and raise the count.
	for (int i = 0; i < 20; ++i) {
		Gtk::Main::iteration (false);
	}
	EXPECT_EQ (d.count (), n) << "no measuring while hidden";
}

TEST_F (StripWindowsTest, TabbedPageNavigation)
{
	/* the program's page actions, counting what runs */
	static std::map<std::string, int> ran;
	// The map is static, so the lambdas can use it without capturing it and it outlives the test
	// body; counts from an earlier run in the same process have to be cleared.
	ran.clear ();
	// If the action is already registered the group stays empty, nothing is registered twice, and
	// the checks that rely on the counters are skipped.
	Glib::RefPtr<Gtk::ActionGroup> common = ActionManager::get_action ("Common", "show-mixer", false)
	                                                ? Glib::RefPtr<Gtk::ActionGroup> ()
	                                                : ActionManager::create_action_group (this, "Common");
	if (common) {
		for (char const* a : { "show-trigger", "show-recorder", "show-editor", "show-mixer", "menu-show-preferences" }) {
			std::string const n = a;
			ActionManager::register_action (common, a, a, [n] () { ++ran[n]; });
		}
	}
	/* the windows the preferences menu opens */
	Glib::RefPtr<Gtk::ActionGroup> window = ActionManager::get_action ("Window", "toggle-audio-midi-setup", false)
	                                                ? Glib::RefPtr<Gtk::ActionGroup> ()
	                                                : ActionManager::create_action_group (this, "Window");
	if (window) {
		for (char const* a : { "toggle-audio-midi-setup", "toggle-session-options-editor" }) {
			std::string const n = a;
			ActionManager::register_action (window, a, a, [n] () { ++ran[n]; });
		}
	}

	struct Case {
		char const* nick;
		// The button expected to be lit. It differs from the page's nick in one case: the
		// "trigger" page lights "cue".
		char const* lit;
	} const cases[] = { { "mixer", "mixer" }, { "trigger", "cue" }, { "editor", "editor" }, { "recorder", "recorder" } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.nick);
		Gtk::Label* body = Gtk::manage (new Gtk::Label ("page"));
		PraxelTabbable page (c.nick, c.nick, body, true, VelmorWidgets::Tabbable::PaneLayout (VelmorWidgets::Tabbable::AttLeft));
		// Called after the actions are registered, because the related actions checked below are
		// looked up by name.
		page.ui_actions_ready ();
		std::map<std::string, VelmorWidgets::VelmorButton*> const buttons = {
			{ "cue", &page.cue_button }, { "recorder", &page.recorder_button }, { "editor", &page.editor_button }, { "mixer", &page.mixer_button }
		};
		for (auto const& b : buttons) {
			// Compares both ways, so exactly one of the four buttons may be lit: for "trigger",
			// cue must be on and the other three off.
			EXPECT_EQ (b.second->active_state () != Zedor2ezu::Off, b.first == c.lit) << b.first;
		}
		EXPECT_EQ (page.mixer_button.get_related_action (), ActionManager::get_action ("Common", "show-mixer"));
		EXPECT_EQ (page.cue_button.get_related_action (), ActionManager::get_action ("Common", "show-trigger"));
		EXPECT_EQ (page.recorder_button.get_related_action (), ActionManager::get_action ("Common", "show-recorder"));

		ASSERT_EQ (page.prefs_dropdown.item_texts (), (std::vector<std::string>{ "Audio Setup", "Session Properties", "All Preferences" }));
		page.contents ().show_all ();
		bool const before = page.att_left_visible ();
		std::vector<Gtk::Widget*> const items = page.prefs_dropdown.menu ().get_children ();
		// Guards the fixed indices 0 to 2 used below.
		ASSERT_EQ (items.size (), 3u);
		if (common && window) {
			/* each entry opens its own window, once, and leaves the page's panes */
			char const* const opens[] = { "toggle-audio-midi-setup", "toggle-session-options-editor", "menu-show-preferences" };
			for (size_t i = 0; i < 3; ++i) {
				std::map<std::string, int> expected;
				for (char const* a : opens) {
					// Counts carry over from page to page, so the expectation starts from the
					// current ones. On the first page, entry 1 starts from 1, 0, 0 and expects 1,
					// 1, 0. Comparing pointers is enough, as a comes from opens itself.
					expected[a] = ran[a] + (a == opens[i] ? 1 : 0);
				}
				static_cast<Gtk::MenuItem*> (items[i])->activate ();
				for (char const* a : opens) {
					EXPECT_EQ (ran[a], expected[a]) << page.prefs_dropdown.item_texts ()[i] << " runs " << opens[i] << " only";
				}
			}
			EXPECT_EQ (page.att_left_visible (), before);
		}
	}

	if (common) {
		PraxelTabbable page ("Mixer", "mixer", Gtk::manage (new Gtk::Label ("m")));
		page.ui_actions_ready ();
		Gtk::Window w;
		Gtk::HBox row;
		w.add (row);
		row.pack_start (page.editor_button);
		w.show_all ();
		// GTK gives a widget a width of 1 until it is laid out, and a click needs a real
		// allocation to land in.
		run_until ([&] { return page.editor_button.get_allocation ().get_width () > 1; });
		click (page.editor_button, 1);
		drain ();
		// Exactly 1, because the loop above activated nothing but the preferences entries.
		EXPECT_EQ (ran["show-editor"], 1) << "a page button runs its page action";
		EXPECT_EQ (ran["show-mixer"], 0);
	}
}
