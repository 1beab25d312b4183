/*
 * Puts the window manager's proxies through registering, toggling, saving and restoring, and
 * checks above all when a window is really made. get (false) only looks, while get (true), the
 * toggle action and show_visible may make one, so the tests look with get (false) before and after
 * each step. The manager is one instance shared by all tests, so whatever a test registers has to
 * be taken out again, which the fixture does for proxies handed to keep ().
 */
#include <algorithm>

#include <gtkmm/toggleaction.h>

#include "zelt/xml.h"

#include "zedor2ezu/actions.h"

#include "windows/velmor_dialog.h"
#include "windows/velmor_window.h"
#include "windows/window_manager.h"

#include "../common/folders_test_env.h"

using namespace TestFolders;
using std::string;

namespace {

// Both counters run on through the whole test program and are not reset, so a test reads one first
// and checks the difference.
int tool_windows_made = 0;
int tool_dialogs_made = 0;

// Has a constructor without arguments because WM::Proxy is given no other way to make its window;
// each construction is counted there.
class ToolWindow : public VelmorWindow
{
public:
	ToolWindow () : VelmorWindow ("Tool") { ++tool_windows_made; }
};

class ToolDialog : public VelmorDialog
{
public:
	ToolDialog () : VelmorDialog ("Tool Dialog") { ++tool_dialogs_made; }
};

// Compares addresses, not names, so two proxies of the same name stay distinct.
bool
listed (WM::ProxyBase const* p)
{
	auto const& l = WM::Manager::instance ().proxies ();
	return std::find (l.begin (), l.end (), p) != l.end ();
}

// The result is empty when the action found is no toggle action, so callers test it before use.
Glib::RefPtr<Gtk::ToggleAction>
toggle (string const& name)
{
	return Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (ActionManager::get_action ("Window/toggle-" + name, false));
}

struct WMTest : public ::testing::Test {
	Folders folders;
	std::vector<WM::ProxyBase*> made;

	// Remove comes before delete, as the manager outlives the test and would otherwise go on
	// listing a dangling pointer. One entry is removed for each kept proxy; a test that registers
	// a proxy twice has to take out the extra entry itself.
	~WMTest () override
	{
		for (auto* p : made) {
			WM::Manager::instance ().remove (p);
			delete p;
		}
	}

	// Takes ownership, so the proxy must come from new and be kept once only. It returns the
	// concrete type, which lets a test call members such as forget_window ().
	template <typename P>
	P* keep (P* p)
	{
		made.push_back (p);
		return p;
	}
};

} // namespace

TEST_F (WMTest, ToggleActionFollowsTheWindow)
{
	auto* proxy = keep (new WM::Proxy<ToolWindow> ("tool-window", "Tool Window"));
	int const before = tool_windows_made;
	WM::Manager::instance ().register_window (proxy);

	EXPECT_EQ (proxy->action_name (), "toggle-tool-window");
	ASSERT_TRUE (WM::Manager::instance ().window_actions ());
	EXPECT_EQ (WM::Manager::instance ().window_actions ()->get_name (), "Window");
	Glib::RefPtr<Gtk::ToggleAction> act = toggle ("tool-window");
	ASSERT_TRUE (act);
	EXPECT_EQ (act->property_label ().get_value (), "Tool Window");
	EXPECT_EQ (proxy->get (false), nullptr) << "no window before it is needed";

	// Setting the action is all that happens here: the window is made and shown by what the
	// manager connected to it in register_window ().
	act->set_active (true);
	ASSERT_NE (proxy->get (false), nullptr) << "the action makes the window on first use";
	EXPECT_EQ (tool_windows_made, before + 1);
	EXPECT_TRUE (proxy->get (false)->get_visible ());

	/* the window hidden some other way: the action follows */
	proxy->get (false)->hide ();
	EXPECT_FALSE (act->get_active ());

	proxy->get (false)->show ();
	EXPECT_TRUE (act->get_active ());

	act->set_active (false);
	EXPECT_FALSE (proxy->get (false)->get_visible ());
	EXPECT_EQ (tool_windows_made, before + 1) << "the same window is used again";
}

TEST_F (WMTest, ProxiesWithoutMenuNameHaveNoAction)
{
	// Lives on the stack and so dies before the fixture deletes temp; by then forget_window ()
	// below has made temp let go of it.
	Gtk::Window win;
	auto* temp = keep (new WM::ProxyTemporary ("some dialog", &win));
	auto* plain = keep (new WM::Proxy<ToolWindow> ("no-menu", ""));
	WM::Manager::instance ().register_window (temp);
	WM::Manager::instance ().register_window (plain);

	EXPECT_TRUE (listed (temp));
	EXPECT_TRUE (listed (plain));
	EXPECT_FALSE (toggle ("some dialog"));
	EXPECT_FALSE (toggle ("no-menu"));

	/* a temporary proxy gives the window it holds and never makes one */
	EXPECT_EQ (temp->get (true), &win);
	EXPECT_EQ (temp->session_handle (), nullptr) << "a plain toolkit window has no session";
	temp->forget_window ();
	EXPECT_EQ (temp->get (true), nullptr);

	/* the state holds the template proxy only */
	XMLNode ui ("UI");
	WM::Manager::instance ().add_state (ui);
	// Counted rather than merely found, so that a node written twice fails as well.
	int windows_named_no_menu = 0;
	for (XMLNode const* c : ui.children ()) {
		if (c->property ("name") && c->property ("name")->value () == "no-menu") {
			++windows_named_no_menu;
		}
		EXPECT_NE (c->property ("name")->value (), "some dialog");
	}
	EXPECT_EQ (windows_named_no_menu, 1);

	/* no session: nothing reaches the proxies (their windows stay unmade) */
	WM::Manager::instance ().set_session (nullptr);
	EXPECT_EQ (WM::Manager::instance ().session (), nullptr);
	EXPECT_EQ (plain->get (false), nullptr);

	/* removing: one entry at a time, unknown pointers are ignored */
	WM::Manager::instance ().register_window (plain);
	WM::Manager::instance ().remove (plain);
	EXPECT_TRUE (listed (plain));
	WM::Manager::instance ().remove (plain);
	EXPECT_FALSE (listed (plain));
	WM::Manager::instance ().remove (plain);
	WM::Manager::instance ().set_transient_for (&win);
	EXPECT_EQ (WM::Manager::instance ().transient_parent (), nullptr);
}

TEST_F (WMTest, StateRoundTripAndShowVisible)
{
	XMLNode ui ("UI");
	{
		// Not registered and gone at the end of this block, so what the second proxy knows of size
		// and visibility can come only from the node put into ui.
		WM::Proxy<ToolWindow> first ("round-trip", "Round Trip");
		first.present ();
		ASSERT_NE (first.get (false), nullptr);
		first.get (false)->move (123, 77);
		first.get (false)->resize (321, 211);
		Gtk::Window* w = first.get (false);
		// A resize takes effect only as the main loop runs; a state taken before that could hold
		// the old size.
		EXPECT_TRUE (run_main_loop_until ([w] () {
			int ww, hh;
			w->get_size (ww, hh);
			return ww == 321 && hh == 211;
		}, 5000));
		run_main_loop (100);
		ui.add_child_nocopy (first.get_state ());
	}

	XMLNode const* saved = ui.child ("Window");
	ASSERT_NE (saved, nullptr);
	EXPECT_EQ (saved->property ("name")->value (), "round-trip");

	auto* again = keep (new WM::Proxy<ToolWindow> ("round-trip", "Round Trip"));
	// Is given the whole UI node, not the Window child, and finds its own entry by the name, which
	// must equal the one first was made with.
	again->set_state (ui, 0);
	// Visible is what the state says here, not what is on screen: no window exists until
	// show_visible ().
	EXPECT_TRUE (again->visible ());
	EXPECT_EQ (again->get (false), nullptr);

	// Gets no state at all, so it stands for a window that was closed.
	auto* hidden = keep (new WM::Proxy<ToolWindow> ("never-shown", "Never"));
	auto* dialog = keep (new WM::Proxy<ToolDialog> ("dialog-proxy", "Dialog"));
	// Written by hand with a name and visibility only, as a dialog left open would have been
	// saved.
	XMLNode dstate ("UI");
	XMLNode* w = dstate.add_child ("Window");
	w->set_property ("name", "dialog-proxy");
	w->set_property ("visible", true);
	dialog->set_state (dstate, 0);

	WM::Manager::instance ().register_window (again);
	WM::Manager::instance ().register_window (hidden);
	WM::Manager::instance ().register_window (dialog);

	int const dialogs_before = tool_dialogs_made;
	WM::Manager::instance ().show_visible ();

	ASSERT_NE (again->get (false), nullptr) << "a window that was open is opened again";
	EXPECT_TRUE (again->get (false)->get_visible ());
	int w_size, h_size;
	// The size can only have come through the saved state, since this is a new window made by
	// show_visible ().
	again->get (false)->get_size (w_size, h_size);
	EXPECT_EQ (w_size, 321);
	EXPECT_EQ (h_size, 211);

	EXPECT_EQ (hidden->get (false), nullptr) << "no window is made for a closed one";

	EXPECT_EQ (tool_dialogs_made, dialogs_before + 1) << "a dialog is made ...";
	EXPECT_EQ (dialog->get (false), nullptr) << "... and dropped, not shown";
}

TEST_F (WMTest, ProxyWithConstructor)
{
	int calls = 0;
	bool give = false;
	// The creator holds calls and give by reference, so p must not be asked for a window after the
	// body ends. It is not registered, which keeps the manager from asking.
	auto* p = keep (new WM::ProxyWithConstructor<ToolWindow> ("made-by-creator", "", [&] () -> ToolWindow* {
		++calls;
		return give ? new ToolWindow : nullptr;
	}));

	EXPECT_EQ (p->get (false), nullptr);
	EXPECT_EQ (calls, 0);
	// The first call gives null and is not remembered as an answer, so calls goes to 1 here and to
	// 2 at the next get (true). From then on the window is kept and calls stays at 2.
	EXPECT_EQ (p->get (true), nullptr);
	EXPECT_EQ (p->session_handle (), nullptr);
	give = true;
	Gtk::Window* w = p->get (true);
	EXPECT_NE (w, nullptr);
	EXPECT_EQ (calls, 2) << "asked again after it gave nothing";
	EXPECT_EQ (p->get (true), w);
	EXPECT_EQ (calls, 2);
	// Gtk::Window is not related to the session handle, so the pointer goes down to ToolWindow
	// first and then up to that base, whose address within the object may differ.
	EXPECT_EQ (p->session_handle (), static_cast<VELMOR::SessionHandlePtr*> (dynamic_cast<ToolWindow*> (w)));

	WM::ProxyWithConstructor<ToolWindow> empty ("empty-creator", "", std::function<ToolWindow* ()> ());
	EXPECT_THROW (empty.get (true), std::bad_function_call);
}
