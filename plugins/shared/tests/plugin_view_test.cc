// The shared window layer in a window of its own on the test's display: the
// events a second connection sends it come back as the callbacks the options
// ask for, and the size hints and drawing follow the options and the map state.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "view/plugin_view.h"

// Xlib last: its macros (None, Bool, ...) clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// What the callbacks recorded for the current view. A test that opens several views assigns a
// fresh Seen before the next one, so counts don't carry over.
struct Seen {
	std::vector<int> motion_x;
	std::vector<std::vector<float>> scrolls;   // x, y, dx, dy
	std::vector<int> buttons;
	std::vector<uint32_t> keys;
	std::vector<int> specials;
	// Frames drawn, counted by the display callback, which runs once for each buffer swap.
	int displays = 0;
	int mods = 0;
};

// Works only after open() has stored the handle. Callbacks run from within later calls on the
// view, so setting it right after creation is early enough.
Seen* seen_of(PluginView* v) { return (Seen*)plugin_view_get_handle(v); }

void on_motion(PluginView* v, int x, int) { seen_of(v)->motion_x.push_back(x); }
// Releases are left out of the button list but still update mods.
void on_mouse(PluginView* v, int button, bool press, int, int)
{
	if (press)
		seen_of(v)->buttons.push_back(button);
	// Asked from within the callback: the view stores an event's modifiers before it calls out, so
	// these belong to this very event.
	seen_of(v)->mods = plugin_view_modifiers(v);
}
void on_scroll(PluginView* v, int x, int y, float dx, float dy)
{
	seen_of(v)->scrolls.push_back({(float)x, (float)y, dx, dy});
}
void on_key(PluginView* v, bool press, uint32_t key)
{
	if (press)
		seen_of(v)->keys.push_back(key);
}
void on_special(PluginView* v, bool press, PluginViewKey key)
{
	if (press)
		seen_of(v)->specials.push_back((int)key);
}
void on_display(PluginView* v) { ++seen_of(v)->displays; }

// Holds one view and a second X connection, sender, that plays the outside world: its events
// travel through the server and reach the view as any other client's would.
class PluginViewTest : public testing::Test {
protected:
	void SetUp() override
	{
		sender = XOpenDisplay(nullptr);
		ASSERT_NE(sender, nullptr) << "no display";
	}
	void TearDown() override
	{
		// Also runs after a failed assertion. Destroying nullptr is allowed, which is why tests
		// that destroy the view themselves must reset the pointer, or it would be freed twice
		// here.
		plugin_view_destroy(view);
		if (sender)
			XCloseDisplay(sender);
	}

	// Parent 0 makes a top-level window, the kind that gets window manager hints. All callbacks
	// share the one Seen of the fixture.
	void open(PluginViewOptions o)
	{
		o.title = "plugin view test";
		view = plugin_view_create(0, &o);
		ASSERT_NE(view, nullptr) << "no GL visual";
		plugin_view_set_handle(view, &seen);
		plugin_view_set_motion_func(view, on_motion);
		plugin_view_set_mouse_func(view, on_mouse);
		plugin_view_set_scroll_func(view, on_scroll);
		plugin_view_set_keyboard_func(view, on_key);
		plugin_view_set_special_func(view, on_special);
		plugin_view_set_display_func(view, on_display);
		win = (Window)plugin_view_native_window(view);
	}

	// Processes the view's events until pred holds (at most two seconds).
	bool pump_until(const std::function<bool()>& pred)
	{
		// The view's event call doesn't block, so this loop polls. The predicate is tested after
		// every pass, and the view's return value is ignored so that a view that has stopped can
		// be pumped too.
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
		do {
			plugin_view_process_events(view);
			if (pred())
				return true;
		} while (std::chrono::steady_clock::now() < end);
		return pred();
	}

	// Takes the event by value, as it fills in the display and window; the caller sets the type
	// and the rest. The time stays 0 (CurrentTime), so the view stamps the event from its own
	// clock.
	void send(XEvent ev, long mask)
	{
		ev.xany.display = sender;
		ev.xany.window = win;
		// With a mask given, the server delivers to clients that selected one of its event types
		// on the window. With propagation off, an event nobody selected is dropped, which the
		// keyboard test relies on.
		XSendEvent(sender, win, False, mask, &ev);
		// Once this returns the server has handled the event, so the view's next passes can find
		// it.
		XSync(sender, False);
	}
	void button(int type, unsigned b, int x, int y, unsigned state)
	{
		XEvent ev = {};
		ev.xbutton.type = type;
		ev.xbutton.button = b;
		ev.xbutton.x = x;
		ev.xbutton.y = y;
		ev.xbutton.state = state;
		ev.xbutton.same_screen = True;
		send(ev, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
	}
	void motion(int x, int y, unsigned state)
	{
		XEvent ev = {};
		ev.xmotion.type = MotionNotify;
		ev.xmotion.x = x;
		ev.xmotion.y = y;
		ev.xmotion.state = state;
		ev.xmotion.same_screen = True;
		send(ev, PointerMotionMask);
	}
	// The keycode comes from the server's current layout, and the view translates it back. No
	// modifier is set, so XK_a arrives as a plain 'a'.
	void key(KeySym sym)
	{
		XEvent ev = {};
		ev.xkey.type = KeyPress;
		ev.xkey.keycode = XKeysymToKeycode(sender, sym);
		ev.xkey.same_screen = True;
		send(ev, KeyPressMask);
	}

	Display* sender = nullptr;
	PluginView* view = nullptr;
	Window win = 0;
	Seen seen;
};

// No minimum size is given, so these views get neither a minimum nor an aspect hint.
PluginViewOptions options(bool keyboard, bool column_motion)
{
	PluginViewOptions o = {};
	o.width = 200;
	o.height = 100;
	o.resizable = true;
	o.keyboard = keyboard;
	o.column_motion = column_motion;
	return o;
}

TEST_F(PluginViewTest, ADragReportsEveryColumnOnlyWhenAsked)
{
	for (bool columns : {true, false}) {
		SCOPED_TRACE(columns);
		seen = Seen();
		open(options(false, columns));
		// The press fixes column 10 as the start of the drag.
		button(ButtonPress, 1, 10, 20, 0);
		ASSERT_TRUE(pump_until([&] { return seen.buttons.size() == 1; }));
		motion(15, 22, Button1Mask);
		// The true position is reported last, so once 15 is seen the columns before it have been
		// recorded as well.
		ASSERT_TRUE(pump_until([&] { return !seen.motion_x.empty() && seen.motion_x.back() == 15; }));
		// From 10 to 15 the view fills in 11 to 14 and then reports 15; without column motion it
		// reports 15 alone.
		const std::vector<int> want = columns ? std::vector<int>{11, 12, 13, 14, 15} : std::vector<int>{15};
		EXPECT_EQ(seen.motion_x, want);
		// Without the button held a move is one event, whatever the distance.
		button(ButtonRelease, 1, 15, 22, Button1Mask);
		// A state of 0 says no button is held. The jump from 15 to 40 adds one entry, making 6
		// with columns and 2 without.
		motion(40, 22, 0);
		ASSERT_TRUE(pump_until([&] { return seen.motion_x.back() == 40; }));
		EXPECT_EQ(seen.motion_x.size(), want.size() + 1);
		plugin_view_destroy(view);
		view = nullptr;
	}
}

// X reports wheel steps as buttons 4 to 7. Each must become one scroll with the right direction
// and never reach the mouse callback.
TEST_F(PluginViewTest, WheelButtonsScrollAtThePointerAndPressNothing)
{
	open(options(false, false));
	const struct {
		unsigned button;
		float dx, dy;
	} cases[] = {{4, 0, 1}, {5, 0, -1}, {6, -1, 0}, {7, 1, 0}};
	for (const auto& c : cases) {
		button(ButtonPress, c.button, 30, 40, ControlMask);
		// The release is sent too, to show that it adds no second scroll: eight events make four
		// entries.
		button(ButtonRelease, c.button, 30, 40, ControlMask);
	}
	ASSERT_TRUE(pump_until([&] { return seen.scrolls.size() == 4; }));
	for (size_t i = 0; i < 4; ++i) {
		SCOPED_TRACE(cases[i].button);
		EXPECT_EQ(seen.scrolls[i], (std::vector<float>{30, 40, cases[i].dx, cases[i].dy}));
	}
	EXPECT_TRUE(seen.buttons.empty());
	// The wheel events carried ControlMask, and the view keeps the state of the last event after
	// its callbacks are done.
	EXPECT_EQ(plugin_view_modifiers(view), PLUGIN_VIEW_MOD_CTRL);
	button(ButtonPress, 3, 30, 40, ShiftMask | Mod1Mask);
	ASSERT_TRUE(pump_until([&] { return seen.buttons.size() == 1; }));
	EXPECT_EQ(seen.buttons[0], 3);
	// The new event replaces the modifiers instead of adding to them, so Ctrl is no longer set.
	EXPECT_EQ(seen.mods, PLUGIN_VIEW_MOD_SHIFT | PLUGIN_VIEW_MOD_ALT);
}

TEST_F(PluginViewTest, KeysArriveOnlyWhenAskedFor)
{
	open(options(true, false));
	key(XK_a);
	key(XK_Left);
	key(XK_F3);
	// The letter goes to the keyboard callback and the arrow and function keys to the special one;
	// no key may show up in both.
	ASSERT_TRUE(pump_until([&] { return seen.keys.size() == 1 && seen.specials.size() == 2; }));
	EXPECT_EQ(seen.keys[0], (uint32_t)'a');
	EXPECT_EQ(seen.specials, (std::vector<int>{PLUGIN_VIEW_KEY_LEFT, PLUGIN_VIEW_KEY_F3}));
	plugin_view_destroy(view);
	view = nullptr;

	// A view that did not ask for keys leaves them to the host: a button sent
	// after them arrives, the keys never do.
	seen = Seen();
	open(options(false, false));
	key(XK_a);
	key(XK_Left);
	// Events on one connection keep their order, so when this press has arrived, keys sent before
	// it would have been seen already.
	button(ButtonPress, 1, 5, 5, 0);
	ASSERT_TRUE(pump_until([&] { return seen.buttons.size() == 1; }));
	EXPECT_TRUE(seen.keys.empty());
	EXPECT_TRUE(seen.specials.empty());
}

TEST_F(PluginViewTest, AWindowOfItsOwnGetsTheSizeHintsOfItsOptions)
{
	struct Case {
		const char* name;
		int min_w, min_h, w, h;
		bool resizable;
		// All bits of flags_set must be present in the hints, and none of flags_clear.
		long flags_set, flags_clear;
		int hint_min_w, hint_min_h, hint_max_w, hint_max_h;
	};
	// The fixed row shows the minimum of 100x50 giving way to the size, 200x100, as both limits.
	// In the last row the size of 0x0 falls back to the minimum of 120x80; as the two are then
	// equal, no aspect is asked for.
	const Case cases[] = {
		{"scaling", 100, 50, 200, 100, true, PMinSize | PAspect | PBaseSize, PMaxSize, 100, 50, 0, 0},
		{"fixed", 100, 50, 200, 100, false, PMinSize | PMaxSize, PAspect, 200, 100, 200, 100},
		{"no minimum", 0, 0, 200, 100, true, PBaseSize, PMinSize | PMaxSize | PAspect, 0, 0, 0, 0},
		{"minimum is the size", 120, 80, 0, 0, true, PMinSize, PMaxSize | PAspect, 120, 80, 0, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		PluginViewOptions o = {};
		o.min_width = c.min_w;
		o.min_height = c.min_h;
		o.width = c.w;
		o.height = c.h;
		o.resizable = c.resizable;
		open(o);
		XSizeHints hints = {};
		long supplied = 0;
		XSync(sender, False);
		ASSERT_TRUE(XGetWMNormalHints(sender, win, &hints, &supplied));
		EXPECT_EQ(hints.flags & c.flags_set, c.flags_set);
		EXPECT_EQ(hints.flags & c.flags_clear, 0);
		if (c.flags_set & PMinSize) {
			EXPECT_EQ(hints.min_width, c.hint_min_w);
			EXPECT_EQ(hints.min_height, c.hint_min_h);
		}
		if (c.flags_set & PMaxSize) {
			EXPECT_EQ(hints.max_width, c.hint_max_w);
			EXPECT_EQ(hints.max_height, c.hint_max_h);
		}
		if (c.flags_set & PAspect) {
			// Cross-multiplied to compare ratios without division: 200 * 100 equals 100 * 200.
			EXPECT_EQ(hints.min_aspect.x * c.h, hints.min_aspect.y * c.w);
		}
		int w = 0, h = 0;
		plugin_view_get_size(view, &w, &h);
		// A case with no size of its own must open at its minimum.
		EXPECT_EQ(w, c.w ? c.w : c.min_w);
		EXPECT_EQ(h, c.h ? c.h : c.min_h);
		char* name = nullptr;
		ASSERT_TRUE(XFetchName(sender, win, &name));
		EXPECT_EQ(std::string(name), "plugin view test");
		XFree(name);
		plugin_view_destroy(view);
		view = nullptr;
	}
}

TEST_F(PluginViewTest, DrawsOnceACallWhenARedrawIsDueAndOnlyWhileShown)
{
	open(options(false, false));
	ASSERT_TRUE(pump_until([&] { return seen.displays >= 1; }));
	// however many events wait with the request, one call draws once
	for (int i = 0; i < 3; ++i) {
		const int before = seen.displays;
		plugin_view_post_redisplay(view);
		// A single call, not pump_until: the request must be served by the very next one.
		ASSERT_TRUE(plugin_view_process_events(view));
		EXPECT_EQ(seen.displays, before + 1);
	}

	plugin_view_hide(view);
	const int hidden = seen.displays;
	// Asked for while hidden, the redraw must wait; showing the view again brings a frame.
	plugin_view_post_redisplay(view);
	plugin_view_process_events(view);
	EXPECT_EQ(seen.displays, hidden) << "a hidden view draws nothing";
	plugin_view_show(view);
	ASSERT_TRUE(pump_until([&] { return seen.displays > hidden; })) << "shown again, it draws";
}

namespace {
int x_errors = 0;
// Xlib's default handler would end the process at the first error, so this one counts instead. It
// is set for the whole process and covers both connections, hence the previous handler is put back
// at the end.
int count_x_error(Display*, XErrorEvent*)
{
	++x_errors;
	return 0;
}
} // namespace

TEST_F(PluginViewTest, AWindowDestroyedFromOutsideIsNeitherDrawnIntoNorAskedAgain)
{
	open(options(false, false));
	ASSERT_TRUE(pump_until([&] { return seen.displays >= 1; }));
	XErrorHandler const previous = XSetErrorHandler(count_x_error);
	x_errors = 0;

	// another program destroys the view's window, as a killed parent would
	XDestroyWindow(sender, win);
	// The server has now destroyed the window, and its DestroyNotify is on the way to the view.
	XSync(sender, False);

	const int before = seen.displays;
	for (int i = 0; i < 5; ++i) {
		// Sets the redraw flag even now; the event call must give up before it acts on it.
		plugin_view_post_redisplay(view);
		EXPECT_FALSE(plugin_view_process_events(view)) << "a view whose window is gone says so";
	}
	EXPECT_EQ(seen.displays, before) << "nothing is drawn into a window that is gone";
	// These calls must return without sending a request that names the dead window.
	plugin_view_show(view);
	plugin_view_post_resize(view);
	EXPECT_FALSE(plugin_view_enter_context(view));
	// Closing the view's display also makes Xlib collect outstanding errors, so they are counted
	// before the check below.
	plugin_view_destroy(view);
	view = nullptr;
	XSync(sender, False);
	EXPECT_EQ(x_errors, 0) << "no request went to the window after it was gone";
	XSetErrorHandler(previous);
}

int io_errors = 0;
// Returns instead of ending the process, so Xlib goes on to the exit handler the view set for its
// connection.
int count_io_error(Display*)
{
	++io_errors;
	return 0;
}

// Another program kills the view's client (xkill): the server closes the
// view's own connection. The view stops as when its window is gone, and the
// process lives on where its IO error handler returns (a host's does).
TEST_F(PluginViewTest, AConnectionClosedFromOutsideStopsTheViewAndNotTheProcess)
{
	open(options(false, false));
	ASSERT_TRUE(pump_until([&] { return seen.displays >= 1; }));
	XIOErrorHandler const previous = XSetIOErrorHandler(count_io_error);
	io_errors = 0;

	// Names the client by a resource it created: the view's connection dies, while sender, a
	// client of its own in the same process, lives on.
	XKillClient(sender, win);
	XSync(sender, False);

	const int before = seen.displays;
	// The break shows when Xlib next uses the connection, which may take more than one pass.
	EXPECT_TRUE(pump_until([&] {
		plugin_view_post_redisplay(view);
		return io_errors > 0;
	})) << "the view never heard that its connection is gone";
	for (int i = 0; i < 3; ++i) {
		plugin_view_post_redisplay(view);
		EXPECT_FALSE(plugin_view_process_events(view)) << "a view whose connection is gone says so";
	}
	EXPECT_EQ(seen.displays, before) << "nothing is drawn over a connection that is gone";
	plugin_view_show(view);
	plugin_view_hide(view);
	plugin_view_post_resize(view);
	EXPECT_FALSE(plugin_view_enter_context(view));
	plugin_view_leave_context(view);
	// Must free the view without waiting for the server, as no reply will come.
	plugin_view_destroy(view);
	view = nullptr;
	EXPECT_EQ(io_errors, 1) << "one IO error, and nothing asked of the connection after it";
	XSetIOErrorHandler(previous);
}

} // namespace
