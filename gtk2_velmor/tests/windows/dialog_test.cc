/*
 * Checks how the dialog, message box and tool window bases deal with their window proxies, the
 * splash screen, key events and keyboard focus. The program side is replaced through the
 * process-wide hooks of GUIShell: a fake splash records which windows pushed it back, and a key
 * handler records what is relayed to it. Tests drive real GTK windows with show, hide, response
 * and hand-made events, then compare the recorded state. Because the hooks outlive a single test,
 * whatever installs one has to take it out again before its captured locals go.
 */
#include <algorithm>
#include <memory>
#include <set>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include "zedor2ezu/keyboard.h"

#include "velmor/util/velmor.h"

#include "app_hooks/gui_shell.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"
#include "windows/velmor_window.h"
#include "windows/window_manager.h"

#include "../common/folders_test_env.h"

using namespace TestFolders;
using std::string;

namespace {

/* A stand-in splash screen that counts what the bases ask of it. */
struct FakeSplash {
	bool exists = true;
	bool visible = true;
	std::set<Gtk::Window*> stepped_back_for;
	int shown_again = 0;

	// The hooks capture this object's address, so it has to stay in place until the destructor
	// replaces them. Declared ahead of the windows in a test, it is destroyed after them and can
	// still answer calls they make while going away.
	FakeSplash ()
	{
		GUIShell::splash.exists = [this] () { return exists; };
		GUIShell::splash.visible = [this] () { return visible; };
		GUIShell::splash.pop_back_for = [this] (Gtk::Window& w) {
			visible = false;
			stepped_back_for.insert (&w);
		};
		GUIShell::splash.pop_front_for = [this] (Gtk::Window& w) {
			stepped_back_for.erase (&w);
			// The splash returns only when the last holder leaves: with a dialog and a message box
			// in the set, erasing the box leaves one entry, so nothing changes until the dialog is
			// erased too.
			if (stepped_back_for.empty ()) {
				visible = true;
				++shown_again;
			}
		};
	}

	~FakeSplash () { GUIShell::splash = GUIShell::SplashHooks (); }
};

// Compares addresses without following the pointer, so it can be asked about a proxy that has
// already been destroyed.
bool
proxy_listed (WM::ProxyBase const* p)
{
	auto const& l = WM::Manager::instance ().proxies ();
	return std::find (l.begin (), l.end (), p) != l.end ();
}

struct DialogTest : public ::testing::Test {
	Folders folders;
};

} // namespace

TEST_F (DialogTest, DialogFrameAndProxy)
{
	// Declared outside the block so that its address is still at hand once the dialog is gone.
	WM::ProxyTemporary* proxy;
	{
		VelmorDialog d ("A Title");
		EXPECT_EQ (d.get_border_width (), 10u);
		EXPECT_EQ (d.get_type_hint (), Gdk::WINDOW_TYPE_HINT_DIALOG);
		EXPECT_EQ (d.property_window_position ().get_value (), Gtk::WIN_POS_MOUSE) << "placed by default-window-position";
		EXPECT_EQ (d.get_transient_for (), nullptr);
		proxy = d.proxy ();
		ASSERT_NE (proxy, nullptr);
		EXPECT_EQ (proxy->name (), "A Title");
		EXPECT_EQ (proxy->get (true), &d);
		EXPECT_EQ (proxy->session_handle (), static_cast<VELMOR::SessionHandlePtr*> (&d));
		EXPECT_TRUE (proxy_listed (proxy));

		Gtk::Window parent;
		VelmorDialog child (parent, "Child");
		EXPECT_EQ (child.property_window_position ().get_value (), Gtk::WIN_POS_CENTER_ON_PARENT);
		EXPECT_EQ (child.get_transient_for (), &parent);
	}
	EXPECT_FALSE (proxy_listed (proxy)) << "the proxy went with the dialog";
}

TEST_F (DialogTest, CloseAllClosesDialogsAndHidesToolWindows)
{
	FakeSplash splash;
	int responses = 0;
	int idles = 0;
	// Declared after the counter its slot refers to, so it disconnects before that counter goes
	// out of scope.
	ZELT::ScopedConnection idle_connection;
	VELMOR::GUIIdle.connect_same_thread (idle_connection, [&idles] () { ++idles; });

	VelmorDialog d ("Closing");
	d.signal_response ().connect ([&responses] (int) { ++responses; });
	VelmorWindow w ("Tool");

	d.show ();
	w.show ();
	EXPECT_TRUE (d.splash_pushed ());
	EXPECT_FALSE (splash.visible);

	GUIShell::CloseAllDialogs ();

	EXPECT_FALSE (d.get_visible ());
	EXPECT_FALSE (w.get_visible ());
	EXPECT_EQ (responses, 0) << "response handlers do not run";
	EXPECT_EQ (idles, 0);
	EXPECT_FALSE (d.splash_pushed ());
	EXPECT_TRUE (splash.visible) << "the unmap let the splash come back";

	/* an answered dialog: splash back, hidden, GUI idle, handlers */
	d.show ();
	d.response (Gtk::RESPONSE_OK);
	EXPECT_EQ (responses, 1);
	EXPECT_EQ (idles, 1);
	EXPECT_FALSE (d.get_visible ());

	// From here an answer still runs the response handlers, taking responses from 1 to 2, while
	// idles stays at 1.
	d.disallow_idle ();
	d.show ();
	d.response (Gtk::RESPONSE_OK);
	EXPECT_EQ (responses, 2);
	EXPECT_EQ (idles, 1);
}

TEST_F (DialogTest, SplashCooperation)
{
	{
		/* no splash: no calls */
		VelmorDialog d ("No splash");
		d.show ();
		EXPECT_FALSE (d.splash_pushed ());
		d.hide ();
	}

	FakeSplash splash;
	splash.visible = false;

	VelmorDialog d ("Dialog");
	VelmorMessageDialog m ("Message");

	d.show ();
	EXPECT_TRUE (d.splash_pushed ()) << "a hidden splash still steps back for a dialog";
	m.show ();
	EXPECT_FALSE (m.splash_pushed ()) << "but not for a message box";
	m.hide ();

	d.set_ui_sensitive (false);
	d.pop_splash ();
	EXPECT_EQ (splash.shown_again, 1);
	// The fake would count another return even with an empty set, so an unchanged count shows that
	// the dialog itself dropped the call.
	d.pop_splash ();
	EXPECT_EQ (splash.shown_again, 1) << "a second restore does nothing";
	d.hide ();
	// This show also pushes the splash back again, which makes the dialog the first of the two
	// holders below.
	d.show ();
	EXPECT_TRUE (d.ui_sensitive ()) << "every show makes it sensitive again";

	/* both made it step back: it comes back after both */
	splash.visible = true;
	m.show ();
	EXPECT_TRUE (m.splash_pushed ());
	int const shown = splash.shown_again;
	m.hide ();
	EXPECT_EQ (splash.shown_again, shown) << "the dialog still holds it back";
	d.hide ();
	EXPECT_EQ (splash.shown_again, shown + 1);

	Gtk::Window parent;
	VelmorMessageDialog with_parent (parent, "With parent");
	EXPECT_EQ (with_parent.get_transient_for (), &parent);
	VelmorMessageDialog null_parent ((Gtk::Window*) nullptr, "None");
	EXPECT_EQ (null_parent.get_transient_for (), nullptr);
}

TEST_F (DialogTest, ToolWindowRelaysUnusedKeys)
{
	std::vector<std::pair<guint, Gtk::Window*>> relayed;
	GUIShell::key_event_handler = [&relayed] (GdkEventKey* ev, Gtk::Window* w) {
		relayed.push_back (std::make_pair (ev->keyval, w));
		// Answers true for a press and false for a release, so the results checked below can be
		// told apart as the handler's own.
		return ev->type == GDK_KEY_PRESS;
	};

	VelmorWindow w ("Keys");
	Gtk::Entry entry;
	w.add (entry);
	w.show_all ();
	// The entry needs the focus before the letter is sent, otherwise it would not use the key up
	// and the letter would be relayed.
	entry.grab_focus ();
	run_main_loop (50);

	GdkEventKey f5 = key_event (w, GDK_F5);
	EXPECT_TRUE (w.on_key_press_event (&f5)) << "the dispatcher's answer";
	ASSERT_EQ (relayed.size (), 1u);
	EXPECT_EQ (relayed[0].first, (guint) GDK_F5);
	EXPECT_EQ (relayed[0].second, &w);

	GdkEventKey letter = key_event (w, GDK_a);
	// True here comes from the entry, not the handler, as the relay count stays at 1.
	EXPECT_TRUE (w.on_key_press_event (&letter));
	EXPECT_EQ (relayed.size (), 1u) << "a key the entry uses is not relayed";

	GdkEventKey rel = key_event (w, GDK_F5, GDK_KEY_RELEASE);
	EXPECT_FALSE (w.on_key_release_event (&rel));
	EXPECT_EQ (relayed.size (), 2u) << "releases are relayed too";

	w.set_modal (true);
	EXPECT_FALSE (w.on_key_press_event (&f5)) << "a modal tool window keeps its keys";
	EXPECT_EQ (relayed.size (), 2u);

	// The handler holds a reference to the local vector and must not outlive this test.
	GUIShell::key_event_handler = nullptr;
}

TEST_F (DialogTest, FocusIsReportedToTheKeyboardExceptLeavingModalWindows)
{
	std::unique_ptr<Zedor2ezu::Keyboard> own_keyboard;
	if (!Zedor2ezu::Keyboard::_the_keyboard) {
		own_keyboard.reset (new Zedor2ezu::Keyboard);
	}

	// Delivers a focus event straight to the widget, so the result does not depend on a window
	// manager. The window must have been shown first, since its GDK window is read here.
	auto focus = [] (Gtk::Window& w, bool in) {
		GdkEventFocus ev = {};
		ev.type = GDK_FOCUS_CHANGE;
		ev.window = w.get_window ()->gobj ();
		ev.in = in ? 1 : 0;
		gtk_widget_event (GTK_WIDGET (w.gobj ()), (GdkEvent*) &ev);
	};

	struct Row {
		bool dialog;
		bool modal;
	} const rows[] = { { true, false }, { true, true }, { false, false }, { false, true } };

	for (Row const& row : rows) {
		SCOPED_TRACE (string (row.dialog ? "dialog" : "tool window") + (row.modal ? ", modal" : ", not modal"));
		std::unique_ptr<Gtk::Window> w;
		if (row.dialog) {
			w.reset (new VelmorDialog ("Focus", row.modal));
		} else {
			w.reset (new VelmorWindow ("Focus"));
			w->set_modal (row.modal);
		}
		w->show ();

		// Focus arrives first so that the window is the current one; only then can the leaving
		// event show whether it is cleared or kept.
		focus (*w, true);
		EXPECT_EQ (Zedor2ezu::Keyboard::current_window (), w.get ()) << "arriving focus is always reported";

		focus (*w, false);
		if (row.modal) {
			EXPECT_EQ (Zedor2ezu::Keyboard::current_window (), w.get ()) << "a modal window keeps the keys";
		} else {
			EXPECT_EQ (Zedor2ezu::Keyboard::current_window (), nullptr);
		}
		w->hide ();
	}
}
