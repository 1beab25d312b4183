/* The user of a journey: what a person at the screen can do to the running
 * program (move the pointer, click, drag, press keys, type, pick menu
 * entries and rows of lists) and what they can see (windows, widgets and
 * their texts, pixels), plus the few readings a test needs beyond the
 * screen: the engine's outputs on the dummy backend and any query run in the
 * GUI thread.
 *
 * A User lives in the journey's own thread, beside the GUI thread of the
 * program. Input goes through the X server (XTest), so the program gets it
 * as it gets a person's; every look at the program's widgets runs in the GUI
 * thread (gui ()), after the events and redraws pending there. Each step
 * waits for its widget or condition up to a time-out and then fails with
 * what the screen showed; steps answer an assertion result:
 *
 *   ASSERT_TRUE (u.wait_for_window ("Welcome to"));
 *   ASSERT_TRUE (u.click (Look::text ("Apply").in ("Welcome to")));
 *   ASSERT_TRUE (u.menu ({ "Session", "Save" }));
 *   ASSERT_TRUE (u.wait_until ("the title shows the session", [&] { return u.window_title_has ("sess"); }));
 */

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "../../common/x_window_manager.h"
#include "look.h"

typedef struct _XDisplay Display;
typedef struct _GdkPixbuf GdkPixbuf;

namespace journey {

/* A point on the screen, in root-window pixels. */
struct Point {
	int x = 0;
	int y = 0;
};

/* A widget's place on the screen: the part of it not clipped by the windows
 * it lies in. */
struct Area {
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;
	bool empty () const { return width <= 0 || height <= 0; }
	Point centre () const { return Point { x + width / 2, y + height / 2 }; }
	Point at (double fx, double fy) const { return Point { x + (int) (fx * (width - 1)), y + (int) (fy * (height - 1)) }; }
};

/* GUI thread: where a widget is on the screen (the part of it the windows
 * it lies in leave visible), and where a rectangle given in its own
 * coordinates (from its allocation's corner) is; empty when not shown. */
Area on_screen (GtkWidget*);
Area on_screen (GtkWidget*, Area within_widget);

/* Whether a window manager runs on the display (it owns the screen's WM_S0),
 * and the top-level windows of the screen, bottom first: the clients a
 * window manager manages (not its frames), else the root window's children.
 * Any thread with a display connection of its own. */
using test_support::window_manager_runs;
std::vector<unsigned long> top_level_windows (Display*);

class User
{
public:
	/* The default time a step waits for its widget or condition. */
	static constexpr int default_wait_ms = 20000;

	User ();
	~User ();

	/* --- the GUI thread ------------------------------------------------ */

	/* Runs `fn` in the program's GUI thread once the events and redraws
	 * pending there are handled, and answers what it returned. A GUI that
	 * takes longer than `wait_ms` to get to it fails the journey (the
	 * answer is then a default value). */
	template <typename F>
	auto gui (F fn, int wait_ms = default_wait_ms) -> decltype (fn ())
	{
		typedef decltype (fn ()) R;
		if constexpr (std::is_void<R>::value) {
			run_in_gui ([&] { fn (); }, wait_ms);
		} else {
			R result {};
			run_in_gui ([&] { result = fn (); }, wait_ms);
			return result;
		}
	}

	/* Whether the GUI thread still answers (false once the program ended). */
	bool program_running () const { return !_ended.load (); }

	/* --- waiting ------------------------------------------------------ */

	/* Waits until `cond` (called in this thread; wrap GUI reads in gui ())
	 * holds; a failure naming `what` when it does not within `wait_ms`. */
	::testing::AssertionResult wait_until (std::string const& what, std::function<bool ()> const& cond, int wait_ms = default_wait_ms);

	/* A shown top-level window whose title holds `title_part`. */
	::testing::AssertionResult wait_for_window (std::string const& title_part, int wait_ms = default_wait_ms);
	/* ... and its going. */
	::testing::AssertionResult wait_for_window_gone (std::string const& title_part, int wait_ms = default_wait_ms);
	/* A shown widget. */
	::testing::AssertionResult wait_for (Look const&, int wait_ms = default_wait_ms);
	::testing::AssertionResult wait_for_gone (Look const&, int wait_ms = default_wait_ms);
	/* The end of the program (after a quit); its exit status in `status`. */
	::testing::AssertionResult wait_for_exit (int wait_ms = default_wait_ms);

	/* --- seeing ------------------------------------------------------- */

	bool window_shown (std::string const& title_part);
	/* whether a window whose title holds `title_part` stands on the screen
	 * as the X server sees it: under a window manager, once the manager has
	 * taken it (framed and placed it) */
	bool on_the_screen (std::string const& title_part);
	/* the title of the program's main window */
	std::string main_window_title ();
	bool shows (Look const&);
	/* a widget's text (its label's, for a button), "" when not shown */
	std::string text_of (Look const&);
	/* where a widget is on the screen (empty when not shown) */
	Area area_of (Look const&);
	/* how many shown widgets match */
	int count (Look const&);

	/* The screen's pixels in an area (a new pixbuf, or null), and the
	 * share of them that differ from the area's most common colour by more
	 * than `tolerance` in a channel: how much is drawn there. */
	GdkPixbuf* grab (Area const&);
	double drawn_fraction (Area const&, int tolerance = 24);
	/* Writes the whole screen to a PNG file. */
	bool save_screen (std::string const& path);

	/* --- acting ------------------------------------------------------- */

	/* Moves the pointer onto the middle of a widget's visible part (or the
	 * point given in fractions of it) and clicks: `clicks` presses of
	 * `button` (1 left, 2 middle, 3 right) with the modifiers held
	 * ("<Shift>", "<Control><Shift>", ...). Waits for the widget first, and
	 * for it to take input (sensitive). */
	::testing::AssertionResult click (Look const&, int button = 1, int clicks = 1, std::string const& modifiers = std::string ());
	::testing::AssertionResult click_at (Look const&, double fx, double fy, int button = 1, int clicks = 1, std::string const& modifiers = std::string ());
	::testing::AssertionResult double_click (Look const& l) { return click (l, 1, 2); }
	/* Press on a point of a widget, move in steps to another point of it
	 * (fractions of its area, which may lie outside 0..1), release. */
	::testing::AssertionResult drag (Look const&, double fx0, double fy0, double fx1, double fy1, int button = 1);
	/* Press at one point of the screen, move in steps to another, release. */
	void drag_points (Point from, Point to, int button = 1, std::string const& modifiers = std::string ());
	/* A drag held on the way, to look at it: the button pressed at one
	 * point and kept down while the pointer moves in steps to another;
	 * release_button then lets it go where the pointer is. */
	void press_and_move (Point from, Point to, int button = 1);
	void release_button (int button = 1);
	/* A drag holding the button at the end while `held` runs (to read
	 * what a drag shows on its way, or to end it with a key), then releasing
	 * it. */
	void drag_points_holding (Point from, Point to, std::function<void ()> const& held, int button = 1, std::string const& modifiers = std::string ());
	/* A click on a point of the screen. */
	void click_point (Point, int button = 1, int clicks = 1, std::string const& modifiers = std::string ());
	void move_pointer (Point);

	/* A key with modifiers, in GTK's accelerator form ("<Control>s",
	 * "<Shift>r", "Return", "space"), to the window whose title holds
	 * `window` (the main window when empty): the window is given the
	 * keyboard focus first, as a window manager does when it is clicked. */
	::testing::AssertionResult key (std::string const& accelerator, std::string const& window = std::string ());
	/* Types text into what has the keyboard focus in that window. */
	::testing::AssertionResult type (std::string const& text, std::string const& window = std::string ());
	/* Types text into a widget of a window without a title (a pop-up
	 * entry, as the editor's track names use): that window is given the
	 * keyboard focus first. */
	::testing::AssertionResult type_into (Look const& widget, std::string const& text);
	/* Clicks into an entry, selects what it holds and types `text` over it. */
	::testing::AssertionResult fill (Look const& entry, std::string const& text);

	/* Picks a menu entry by its path of labels from the menu bar of the
	 * main window (or of `window`): { "Session", "Export", "Export to
	 * Audio File(s)..." }. Each level is clicked as a user does. */
	::testing::AssertionResult menu (std::vector<std::string> const& path, std::string const& window = std::string ());
	/* Opens a menu of the menu bar of the main window (or of `window`) by
	 * its label and leaves it up: its entries can then be looked at or
	 * clicked. (`first_entry`, when given, is an entry whose showing counts
	 * as the menu being up.) */
	::testing::AssertionResult open_menu (std::string const& title, std::string const& window = std::string (), std::string const& first_entry = std::string ());
	/* Picks an entry of a pop-up menu that is up (a context menu, a
	 * drop-down's list). */
	::testing::AssertionResult popup_entry (std::vector<std::string> const& path);

	/* Clicks the row of a list or tree (a GtkTreeView) that shows `text` in
	 * one of its text columns. */
	::testing::AssertionResult click_row (Look const& tree, std::string const& text, int clicks = 1, std::string const& modifiers = std::string ());

	/* Closes the shown window whose title holds `window` (the program's, or
	 * one a plug-in's GUI opened of its own) as its close button in a window
	 * manager's frame does (the manager asks its program to close it,
	 * WM_DELETE_WINDOW), whatever has the keyboard there (a plug-in's own
	 * GUI takes every key), and waits until it is gone. */
	::testing::AssertionResult close_window (std::string const& window);

	/* Asks the program to quit as a user does (Ctrl+Q on the main window)
	 * and waits for it to end. */
	::testing::AssertionResult quit ();

	/* --- the engine's outputs on the dummy backend --------------------- */

	/* A tone on a capture channel (from 0) of the sound card, as a signal
	 * played into its input; amplitude 0 is silence again. */
	void play_into_input (unsigned channel, float hz, float amplitude);

	/* The largest sample and the RMS on a playback channel (from 0) since
	 * the last reading. */
	float playback_peak (unsigned channel);
	float playback_rms (unsigned channel);

	/* --- for the harness ------------------------------------------------ */

	/* set by the program run once the program has ended */
	void program_ended (int status);
	int exit_status () const { return _status; }
	/* what the screen showed, for a failure: the shown windows, a picture */
	std::string report_screen (std::string const& why);

private:
	Display* _dpy;
	std::atomic<bool> _ended;
	int _status;
	int _shots;
	std::mutex _end_mutex;
	std::condition_variable _end_cond;

	/* `may_end`: the program ending meanwhile is no failure */
	void run_in_gui (std::function<void ()> const&, int wait_ms, bool may_end = false);
	/* the input sent so far has reached the program and been handled */
	void sync ();
	::testing::AssertionResult find_area (Look const&, Area&, bool need_sensitive, int wait_ms);
	void press_modifiers (std::string const& modifiers, bool down);
	void button (int button, bool down);
	/* the program's clicks so far are over: a press now starts a click of
	 * its own, not the second or third press of one of them */
	::testing::AssertionResult wait_for_the_clicks_before ();
	void flush ();
	void pause_ms (int ms);
	::testing::AssertionResult focus_window (std::string const& window);
	::testing::AssertionResult send_key (unsigned keyval, unsigned modifiers);
	/* each character of `text` as its key (a newline as Return), to the
	 * window with the focus */
	::testing::AssertionResult send_text (std::string const& text);
};

} // namespace journey
