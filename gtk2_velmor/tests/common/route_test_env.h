#pragma once

/* What the GUI test programs of routes' views (strips, mixer, plug-ins)
 * share: an engine on the dummy backend and a fresh session per test, run
 * through the GUI's event loop (engine signals reach the views through it,
 * as in the program), synthetic pointer events sent to a widget the way the
 * X server would deliver them, pixels read back, and scripted answers to
 * dialogs. Their environment (search paths, the GUI's event loop) is set
 * up in console_test_env.cc. */

#include <functional>
#include <memory>
#include <string>

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtkmm/widget.h>
#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"

namespace VELMOR {
class AudioEngine;
class DummyBackend;
class Session;
}

namespace RouteTest {

class SessionFixture : public ::testing::Test
{
public:
	/* runs the GUI's loop until `done` (or `ms` milliseconds: a bound for a
	 * test that fails, generous so that a loaded machine never meets it) */
	static bool run_until (std::function<bool ()> done, unsigned ms = 10000);
	/* handles what is queued for the GUI now */
	static void drain ();
	/* shows the test window and waits until `w` has its size and place:
	 * the window server answers a resize in its own time */
	void show_window_with (Gtk::Widget& w);

protected:
	void SetUp () override;
	void TearDown () override;

	/* `n` mono-in, stereo-out audio tracks named T1, T2, ... */
	std::vector<std::shared_ptr<VELMOR::AudioTrack>> add_tracks (uint32_t n, uint32_t inputs = 1, std::string const& name = "T");
	std::shared_ptr<VELMOR::Route> add_bus (std::string const& name = "Bus", uint32_t inputs = 2);
	/* a sine of `hz` at `db` dBFS on every input of the dummy backend, the
	 * first of them into the route's first input (a track monitoring its
	 * input) */
	void feed_sine (std::shared_ptr<VELMOR::Route>, float hz, float db);
	/* a region "tone" (into `tone`) at the start of the track's playlist: a
	 * tenth of a second of a 440 Hz sine, written by sox and imported into
	 * the session */
	void add_tone_region (VELMOR::Track&, std::shared_ptr<VELMOR::Region>& tone);

	/* engine cycles of the dummy backend */
	void run_cycles (uint64_t n);

	std::string _dir;
	VELMOR::AudioEngine* _engine = nullptr;
	VELMOR::DummyBackend* _dummy = nullptr;
	std::unique_ptr<VELMOR::Session> _session;
	std::unique_ptr<Gtk::Window> _window;
};

/* A press (GDK_BUTTON_PRESS) or release at the middle of the widget (or at
 * x, y when given), with modifier `state`, delivered through the toolkit.
 * Returns what the widget's handlers answered. */
bool press (Gtk::Widget&, guint button, guint state = 0, double x = -1, double y = -1, GdkEventType type = GDK_BUTTON_PRESS);
bool release (Gtk::Widget&, guint button, guint state = 0, double x = -1, double y = -1);
/* press then release */
void click (Gtk::Widget&, guint button, guint state = 0);
bool motion (Gtk::Widget&, double x, double y, guint state = 0);
bool scroll (Gtk::Widget&, GdkScrollDirection, guint state = 0, double x = -1, double y = -1);

/* The widget drawn now, as RGB pixels read back from its window. */
struct Pixels {
	int width = 0;
	int height = 0;
	std::vector<uint32_t> rgb; /* 0xRRGGBB, row by row */
	uint32_t at (int x, int y) const { return rgb[y * width + x]; }
};
Pixels grab (Gtk::Widget&);

} // namespace RouteTest

namespace RouteTest {

/* Answers the dialogs a modal operation shows, one step at a time: each step
 * waits for a visible dialog whose title or text contains `contains`, records
 * what it saw and calls `act` on it (which gives the response). */
class DialogScript
{
public:
	struct Step {
		std::string contains;
		std::function<void (Gtk::Dialog&)> act;
	};
	DialogScript (std::vector<Step> steps);
	~DialogScript ();

	size_t done () const { return _next; }
	std::vector<std::string> const& seen () const { return _seen; }

private:
	bool tick ();
	std::vector<Step> _steps;
	size_t _next = 0;
	std::vector<std::string> _seen;
	sigc::connection _timer;
};

/* The title and every label's text of a dialog, joined by newlines. */
std::string dialog_text (Gtk::Dialog&);

} // namespace RouteTest
