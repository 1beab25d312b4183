/* The cue column on a session of one MIDI track (dummy backend): sixteen
 * buttons laid out down its height and shaded in pairs, a click launches
 * its row's clip, the row's menu sets the quantization of every slot of the
 * row only, and "Clear All..." empties the row's slots only once the user
 * agrees; in a window of its own it relays its keys to the main window. */

#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/colorselection.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "canvas/circle.h"
#include "canvas/text.h"

#include "velmor/cues/trigger.h"
#include "velmor/media/midi_region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app_hooks/gui_shell.h"
#include "config/ui_config.h"
#include "zedor2ezu/colors.h"
#include "midi/cue_box_ui.h"
#include "midi/cue_box_widget.h"
#include "midi/cue_box_window.h"
#include "midi/cue_entry.h"

#include "../common/program_fixture.h"
#include "../editing/editor_suite.h"
#include "../editing/midi_test_util.h"

using Temporal::Beats;
using Temporal::BBT_Offset;

namespace {

// Drives the cue column with synthetic mouse and key events and checks the result on the slots of
// a real track. The suite starts one session and one MIDI track and shares them between its tests,
// while each test gets a fresh column in a fresh window. Slot contents and undo history therefore
// outlast a test, so the tests work on different rows and compare undo depths with a value read
// just before the action. Most actions go through press(), which opens a row's menu or launches
// its clip, and then through an activated menu item.
class CueBoxTest : public midi_test::KeysTrackTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (midi_test::start_with_keys_track ("praxel-cuebox", "praxel-cuebox-test", tmpdir, app, session, track));
	}
	static void TearDownTestSuite ()
	{
		// The suite's own reference to the track is dropped first, so that it does not outlive the
		// program that is stopped next.
		track.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	void SetUp () override
	{
		// A fatal failure inside a helper only returns from that helper; this wrapper makes the
		// set-up stop as well.
		ASSERT_NO_FATAL_FAILURE (take_keys_row ());
		widget.reset (new CueBoxWidget (20, 320));
		widget->set_session (session);
		window.reset (new Gtk::Window);
		window->add (*widget);
		window->show_all ();
		// The height arrives with a size allocation from the event loop, and press() aims at rows
		// by pixel, so no test may start before the column has its full height.
		ASSERT_TRUE (program_fixture::wait_for ([this] { return widget->get_height () >= 320; }, 5000));
		program_fixture::iterate_for (20);
	}
	void TearDown () override
	{
		// The hook is static and a test may have stored a lambda that refers to its own locals;
		// left in place, it would be called after those are gone.
		CueBoxUI::clear_answer = nullptr;
		// The window goes before the widget: it holds the widget as a child but does not own it,
		// the unique_ptr does.
		window.reset ();
		widget.reset ();
	}

	/* a clip of one note in a slot of the track */
	void fill_slot (uint32_t slot)
	{
		std::shared_ptr<VELMOR::MidiRegion> r = midi_test::add_notes_region (*session, *track, { { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (4, 0));
		ASSERT_TRUE (r);
		ASSERT_EQ (0, track->triggerbox ()->trigger (slot)->set_region (r));
		ASSERT_TRUE (track->triggerbox ()->trigger (slot)->has_data ());
	}

	// Sends a press and a release to the middle of a row, with rows 20 pixels high: row 3 spans 60
	// to 80 and is hit at y = 70. Button 1 launches the row, button 3 opens its menu.
	void press (uint64_t row, guint button)
	{
		GdkEvent ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.button.button = button;
		ev.button.x = 10;
		ev.button.y = 20.0 * row + 10;
		// The time moves on by 10 ms with each event, so no two events of a test carry the same
		// time stamp.
		ev.button.time = (clock += 10);
		widget->handle_event (&ev);
		ev.type = GDK_BUTTON_RELEASE;
		ev.button.time = (clock += 10);
		widget->handle_event (&ev);
	}

	std::unique_ptr<CueBoxWidget> widget;
	std::unique_ptr<Gtk::Window> window;
	guint32 clock = 1000;
};

/* what a set-all of the row may change of a slot */
struct FollowActionState {
	VELMOR::FollowAction follow;
	int probability;
	VELMOR::Trigger::LaunchStyle style;
	BBT_Offset quantization;
	bool has_data;
	// Lets a slot be compared before a step and after its undo in one go; the colour is not part
	// of it and has a test of its own.
	bool operator== (FollowActionState const& o) const
	{
		return follow == o.follow && probability == o.probability && style == o.style && quantization == o.quantization && has_data == o.has_data;
	}
};

} // namespace

TEST_F (CueBoxTest, SixteenButtonsDownTheColumnShadedInPairs)
{
	std::vector<CueEntry*> const& e = widget->cue_box ()->entries ();
	ASSERT_EQ (16u, e.size ());
	// At a GUI scale of 1 this is 320 / 16 = 20 pixels for each row.
	const double row = 320.0 * UIConfiguration::instance ().get_ui_scale () / 16;
	for (size_t i = 0; i < e.size (); ++i) {
		SCOPED_TRACE (i);
		EXPECT_DOUBLE_EQ (row * i, e[i]->position ().y);
		EXPECT_DOUBLE_EQ (row, e[i]->get ().height ());
		EXPECT_EQ (VELMOR::cue_marker_name ((int32_t) i), e[i]->name_text ()->text ());
		/* rows 0 and 1 darker than 2 and 3, and so on */
		EXPECT_EQ ((i & 2) == 0, e[i]->fill_color () == e[0]->fill_color ());
	}
	EXPECT_NE (e[0]->fill_color (), e[2]->fill_color ());
}

TEST_F (CueBoxTest, AClickLaunchesItsRow)
{
	track->presentation_info ().set_trigger_track (true);
	ASSERT_NO_FATAL_FAILURE (fill_slot (3));
	VELMOR::TriggerPtr t = track->triggerbox ()->trigger (3);
	VELMOR::TriggerPtr other = track->triggerbox ()->trigger (4);
	ASSERT_EQ (VELMOR::Trigger::Stopped, t->state ());
	session->request_roll ();
	press (3, 1);
	// Any state other than Stopped counts, so a clip that is still waiting for its quantization
	// point passes as launched.
	EXPECT_TRUE (program_fixture::wait_for ([t] { return t->state () != VELMOR::Trigger::Stopped; }, 5000));
	EXPECT_EQ (VELMOR::Trigger::Stopped, other->state ());
	session->request_stop ();
	// The session is shared with the other tests, so the clip must not be left playing.
	t->stop_immediately ();
	program_fixture::iterate_for (50);
}

TEST_F (CueBoxTest, TheRowsMenuSetsTheQuantizationOfItsRowOnly)
{
	// Row 6 is the neighbour that must keep its value while row 5 is changed.
	const BBT_Offset before = track->triggerbox ()->trigger (6)->quantization ();
	press (5, 3);
	Gtk::Menu* m = widget->cue_box ()->context_menu ();
	ASSERT_TRUE (m);
	Gtk::MenuItem* q = editor_test::menu_item_showing (m, "Set All Quantizations...");
	ASSERT_TRUE (q && q->get_submenu ());
	struct Case {
		char const* label;
		BBT_Offset q;
	};
	// Offsets are bars, beats and ticks: with 1920 ticks to a quarter note, a sixteenth is 1920 /
	// 4 = 480. "None" is expressed as -1 bars.
	const Case cases[] = { { "1/16", BBT_Offset (0, 0, 480) }, { "2 Bars", BBT_Offset (2, 0, 0) }, { "None", BBT_Offset (-1, 0, 0) } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.label);
		Gtk::MenuItem* mi = editor_test::menu_item_showing (q->get_submenu (), c.label);
		ASSERT_TRUE (mi);
		mi->activate ();
		EXPECT_EQ (c.q, track->triggerbox ()->trigger (5)->quantization ());
		EXPECT_EQ (before, track->triggerbox ()->trigger (6)->quantization ());
	}
	m->popdown ();
}

TEST_F (CueBoxTest, ClearAllEmptiesTheRowOnlyWhenTheUserAgrees)
{
	ASSERT_NO_FATAL_FAILURE (fill_slot (7));
	ASSERT_NO_FATAL_FAILURE (fill_slot (8));
	int asked = 0;
	bool answer = false;
	// Stands in for the question to the user. It captures by reference, so setting answer later
	// changes the reply without installing a new hook.
	CueBoxUI::clear_answer = [&] (std::string const&) {
		++asked;
		return answer;
	};
	widget->cue_box ()->clear_all_triggers (7);
	EXPECT_EQ (1, asked);
	EXPECT_TRUE (track->triggerbox ()->trigger (7)->has_data ());

	answer = true;
	press (7, 3);
	Gtk::MenuItem* clear = editor_test::menu_item_showing (widget->cue_box ()->context_menu (), "Clear All...");
	ASSERT_TRUE (clear);
	clear->activate ();
	EXPECT_EQ (2, asked);
	EXPECT_FALSE (track->triggerbox ()->trigger (7)->has_data ());
	EXPECT_TRUE (track->triggerbox ()->trigger (8)->has_data ());
	widget->cue_box ()->context_menu ()->popdown ();

	/* an empty row asks nothing */
	widget->cue_box ()->clear_all_triggers (7);
	// Still 2: the row was emptied by the menu item above, so this call returns without a
	// question.
	EXPECT_EQ (2, asked);
}

/* Every set-all of the row's menu changes the clips of that row only, as
 * one step of the session's history: undone, the row is as it was. */
TEST_F (CueBoxTest, EachSetAllOfTheRowsMenuIsOneUndoStep)
{
	ASSERT_NO_FATAL_FAILURE (fill_slot (9));
	VELMOR::TriggerPtr t = track->triggerbox ()->trigger (9);
	VELMOR::TriggerPtr other = track->triggerbox ()->trigger (10);
	// These starting values differ from what the cases below set (40 against 0, one bar against
	// 1/8, OneShot against Gate), so a menu item that does nothing cannot pass.
	t->set_follow_action_probability (40);
	t->set_quantization (BBT_Offset (1, 0, 0));
	t->set_launch_style (VELMOR::Trigger::OneShot);
	CueBoxUI::clear_answer = [] (std::string const&) { return true; };

	struct Case {
		std::vector<std::string> path;
		std::function<bool (VELMOR::Trigger const&)> changed;
	};
	const std::string cue_4 = VELMOR::cue_marker_name (3);
	const Case cases[] = {
		{ { "Set All Follow Actions...", "Stop" },
		  [] (VELMOR::Trigger const& x) { return x.follow_action0 ().type == VELMOR::FollowAction::Stop && x.follow_action_probability () == 0; } },
		{ { "Set All Follow Actions...", "Jump...", cue_4 },
		  [] (VELMOR::Trigger const& x) {
			  // The targets are a bit set with one bit per slot: the fourth cue has index 3, and 1
			  // << 3 = 8.
			  return x.follow_action0 ().type == VELMOR::FollowAction::JumpTrigger && x.follow_action0 ().targets.to_ullong () == 8u && x.follow_action_probability () == 0;
		  } },
		{ { "Set All Launch Styles...", "Gate" }, [] (VELMOR::Trigger const& x) { return x.launch_style () == VELMOR::Trigger::Gate; } },
		{ { "Set All Quantizations...", "1/8" }, [] (VELMOR::Trigger const& x) { return x.quantization () == BBT_Offset (0, 0, 960); } },
		{ { "Clear All..." }, [] (VELMOR::Trigger const& x) { return !x.has_data (); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.path.back ());
		const FollowActionState before { t->follow_action0 (), t->follow_action_probability (), t->launch_style (), t->quantization (), t->has_data () };
		const unsigned depth = session->undo_depth ();
		press (9, 3);
		Gtk::Menu* m = widget->cue_box ()->context_menu ();
		ASSERT_TRUE (m);
		for (size_t i = 0; i < c.path.size (); ++i) {
			Gtk::MenuItem* mi = editor_test::menu_item_showing (m, c.path[i]);
			ASSERT_TRUE (mi) << c.path[i];
			// Every label but the last names a submenu to descend into; the last one is the item
			// to activate.
			if (i + 1 < c.path.size ()) {
				m = mi->get_submenu ();
				ASSERT_TRUE (m);
			} else {
				mi->activate ();
			}
		}
		widget->cue_box ()->context_menu ()->popdown ();
		EXPECT_TRUE (c.changed (*t));
		// Slot 10 holds no clip, so the "Clear All..." condition is true for it from the start;
		// that case, the only one with a path of a single label, is left out here.
		EXPECT_FALSE (c.changed (*other) && c.path.size () > 1) << "another row changed";
		ASSERT_EQ (depth + 1, session->undo_depth ());
		// Besides testing undo, this gives the next case the same starting state, including the
		// clip that "Clear All..." removed.
		session->undo (1);
		program_fixture::iterate_for (10);
		const FollowActionState after { t->follow_action0 (), t->follow_action_probability (), t->launch_style (), t->quantization (), t->has_data () };
		EXPECT_TRUE (before == after) << "undo did not bring the row back";
	}
	EXPECT_TRUE (t->has_data ());
}

/* "Set All Colors..." asks for a colour, grey to start with: accepted, the
 * clips of the row take it (one undo step); cancelled, nothing changes. */
TEST_F (CueBoxTest, SetAllColorsGivesTheRowTheColourChosen)
{
	ASSERT_NO_FATAL_FAILURE (fill_slot (11));
	VELMOR::TriggerPtr t = track->triggerbox ()->trigger (11);
	t->set_color (0x112233ff);
	// Cancelling comes first, so the colour set above must survive it, and the accepted round
	// leaves exactly one step for the undo at the end.
	for (bool accept : { false, true }) {
		SCOPED_TRACE (accept ? "accepted" : "cancelled");
		bool seen = false;
		uint32_t shown = 0;
		// The dialog is answered from a timer installed before the item is activated, because the
		// check of seen right after activate() expects the answer to have been given by then. It
		// polls every 50 ms until the dialog is mapped.
		sigc::connection c = Glib::signal_timeout ().connect ([&] () {
			Gtk::ColorSelectionDialog* d = widget->cue_box ()->color_dialog ();
			if (!d || !d->get_mapped ()) {
				return true;
			}
			// Read before the next line replaces it, so this is the colour the dialog opened with.
			shown = Zedor2ezu::gdk_color_to_rgba (d->get_colorsel ()->get_current_color ());
			d->get_colorsel ()->set_current_color (Zedor2ezu::gdk_color_from_rgba (0x40a060ff));
			d->response (accept ? Gtk::RESPONSE_OK : Gtk::RESPONSE_CANCEL);
			seen = true;
			return false;
		}, 50);
		press (11, 3);
		Gtk::MenuItem* mi = editor_test::menu_item_showing (widget->cue_box ()->context_menu (), "Set All Colors...");
		ASSERT_TRUE (mi);
		const unsigned depth = session->undo_depth ();
		mi->activate ();
		// Had the dialog never appeared, the timer would still be running with references to this
		// round's locals.
		c.disconnect ();
		widget->cue_box ()->context_menu ()->popdown ();
		ASSERT_TRUE (seen);
		// Expected in both rounds: the colour picked in the cancelled dialog must not become the
		// next one's starting colour.
		EXPECT_EQ (0xbebebeffu, shown);
		EXPECT_EQ (accept ? 0x40a060ffu : 0x112233ffu, t->color ());
		EXPECT_EQ (depth + (accept ? 1 : 0), session->undo_depth ());
	}
	session->undo (1);
	EXPECT_EQ (0x112233ffu, t->color ());
}

/* The cue column in a window of its own: "CueBox for XXXX", sixteen rows
 * 320 pixels high (at the GUI's scale); its keys go to the main window's
 * key handling, presses and releases alike. */
TEST_F (CueBoxTest, ItsOwnWindowHoldsTheColumnAndRelaysItsKeys)
{
	CueBoxWindow w;
	EXPECT_EQ ("CueBox for XXXX", w.get_title ());
	EXPECT_EQ (&w, w.cue_box_widget ().get_parent ());
	w.cue_box_widget ().set_session (session);
	w.show ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return w.get_mapped () && w.cue_box_widget ().get_height () >= 320; }, 5000));
	EXPECT_EQ (16u, w.cue_box_widget ().cue_box ()->entries ().size ());
	/* the keys */
	std::vector<std::pair<GdkEventType, Gtk::Window*>> relayed;
	// The handler belongs to the whole program, so it is kept here and put back once both keys are
	// sent.
	std::function<bool (GdkEventKey*, Gtk::Window*)> const kept = GUIShell::key_event_handler;
	GUIShell::key_event_handler = [&] (GdkEventKey* k, Gtk::Window* to) {
		relayed.push_back ({ k->type, to });
		return true;
	};
	for (GdkEventType type : { GDK_KEY_PRESS, GDK_KEY_RELEASE }) {
		GdkEventKey k = {};
		k.type = type;
		k.window = w.get_window ()->gobj ();
		k.send_event = TRUE;
		k.keyval = GDK_KEY_space;
		k.time = (clock += 10);
		// Hands the event straight to the window's handlers, so the test does not depend on the
		// window having the keyboard focus.
		gtk_widget_event (GTK_WIDGET (w.gobj ()), (GdkEvent*) &k);
	}
	GUIShell::key_event_handler = kept;
	Gtk::Window* const main = GUIShell::main_window ? GUIShell::main_window () : nullptr;
	// Comparing the whole list also catches a key relayed twice, in the wrong order or to another
	// window; without a main window hook, the expected target is null.
	EXPECT_EQ (relayed, (std::vector<std::pair<GdkEventType, Gtk::Window*>> { { GDK_KEY_PRESS, main }, { GDK_KEY_RELEASE, main } }));
}
