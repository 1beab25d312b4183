/*
 * Builds a live engine and session for a test and drives widgets with hand-filled GDK events.
 * SetUp starts the dummy engine before creating the session on it, and TearDown takes them down in
 * reverse, draining the GUI around the window's end. Synthetic events share one coordinate
 * calculation and go straight into gtk_widget_event, so handlers have answered when the call
 * returns. Waiting rests on run_until, which alternates a condition with drain. DialogScript works
 * from a main loop timer, which lets it act while a modal dialog blocks its caller.
 */
#include "route_test_env.h"

#include <cmath>
#include <cstdlib>

#include <glib.h>
#include <gtkmm/main.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/gtk_ui.h"

#include "test_support.h"

namespace RouteTest {

namespace {

/* The window the server would deliver a pointer event of the widget to: its
 * own window, or for a widget without one the input-only window it keeps in
 * its parent's (buttons and the like), or else the parent's window. */
GdkWindow*
event_window (Gtk::Widget& w, bool& own)
{
	GtkWidget* gw = w.gobj ();
	GdkWindow* win = gtk_widget_get_window (gw);
	own = true;
	if (!win || gtk_widget_get_has_window (gw)) {
		return win;
	}
	// The child list belongs to GDK and must not be freed. GTK stores the owning widget as a
	// window's user data, which is how the widget's own input window is told from its siblings'.
	for (GList* l = gdk_window_peek_children (win); l; l = l->next) {
		gpointer user = 0;
		gdk_window_get_user_data (GDK_WINDOW (l->data), &user);
		if (user == gw) {
			return GDK_WINDOW (l->data);
		}
	}
	own = false;
	return win;
}

/* The event window and the event's coordinates in it of the point (x, y)
 * of the widget's allocation; with `centre_negative` a negative value
 * stands for the middle, else it is a point left of or above the widget. */
GdkWindow*
event_place (Gtk::Widget& w, double x, double y, double& ex, double& ey, double& rx, double& ry, bool centre_negative = true)
{
	bool own = true;
	GdkWindow* win = event_window (w, own);
	Gtk::Allocation const a = w.get_allocation ();
	// In a widget 100 wide, x = -1 gives 50, or stays -1 when `centre_negative` is false.
	ex = x < 0 && centre_negative ? a.get_width () / 2.0 : x;
	ey = y < 0 && centre_negative ? a.get_height () / 2.0 : y;
	if (win && !gtk_widget_get_has_window (w.gobj ())) {
		int px = 0, py = 0;
		if (own) {
			/* an input window of the widget sits at its own place in the parent */
			gdk_window_get_position (win, &px, &py);
		}
		// Allocations of widgets without a window are relative to the parent's window. With a
		// label at (10, 20), point (3, 4) becomes (13, 24); a button whose input window also sits
		// at (10, 20) keeps (3, 4).
		ex += a.get_x () - px;
		ey += a.get_y () - py;
	}
	int ox = 0, oy = 0;
	if (win) {
		gdk_window_get_origin (win, &ox, &oy);
	}
	rx = ex + ox;
	ry = ey + oy;
	return win;
}

GdkEventButton
button_event (Gtk::Widget& w, GdkEventType type, guint button, guint state, double x, double y)
{
	GdkEventButton ev = {};
	// An EXPECT, since gtest's ASSERT macros return void and cannot be used in a function with a
	// result.
	EXPECT_TRUE (w.get_realized ()) << "events go to realized widgets only";
	ev.type = type;
	ev.window = event_place (w, x, y, ev.x, ev.y, ev.x_root, ev.y_root);
	ev.send_event = TRUE;
	ev.time = GDK_CURRENT_TIME;
	ev.state = state;
	ev.button = button;
	ev.device = gdk_device_get_core_pointer ();
	return ev;
}

} // namespace

void
SessionFixture::SetUp ()
{
	_dir = test_support::make_temp_dir ("praxel-route-session");
	ASSERT_TRUE (VELMOR::init ());
	_engine = VELMOR::AudioEngine::create ();
	ASSERT_TRUE (_engine->set_backend ("None (Dummy)", "Praxel"));
	_dummy = dynamic_cast<VELMOR::DummyBackend*> (_engine->current_backend ().get ());
	ASSERT_NE (_dummy, nullptr);
	// Rate and buffer size are set before start; 256 frames at 48000 Hz make a cycle of about 5.3
	// ms.
	_dummy->set_sample_rate (48000);
	_dummy->set_buffer_size (256);
	_dummy->set_device_name ("Silence");
	ASSERT_EQ (_engine->start (), 0) << _engine->last_backend_error ();
	_session.reset (new VELMOR::Session (*_engine, _dir + "/s", "s"));
	_window.reset (new Gtk::Window);
}

void
SessionFixture::TearDown ()
{
	// Queued work is handled while the window and session still exist. The window goes before the
	// session its widgets may refer to, and the second drain takes what its destruction queued.
	drain ();
	_window.reset ();
	drain ();
	_session.reset ();
	// gtest also calls TearDown after a failed assertion in SetUp, so the engine may not have been
	// created.
	if (_engine) {
		_engine->stop ();
	}
	VELMOR::AudioEngine::destroy ();
	_engine = nullptr;
	VELMOR::cleanup ();
	test_support::remove_tree (_dir);
}

std::vector<std::shared_ptr<VELMOR::AudioTrack>>
SessionFixture::add_tracks (uint32_t n, uint32_t inputs, std::string const& name)
{
	VELMOR::AudioTrackList tl = _session->new_audio_track (inputs, 2, nullptr, n, name, VELMOR::PresentationInfo::max_order);
	return std::vector<std::shared_ptr<VELMOR::AudioTrack>> (tl.begin (), tl.end ());
}

std::shared_ptr<VELMOR::Route>
SessionFixture::add_bus (std::string const& name, uint32_t inputs)
{
	VELMOR::RouteList rl = _session->new_audio_route (inputs, 2, nullptr, 1, name, VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
	return rl.empty () ? std::shared_ptr<VELMOR::Route> () : rl.front ();
}

void
SessionFixture::feed_sine (std::shared_ptr<VELMOR::Route> r, float hz, float db)
{
	for (uint32_t c = 0; c < _dummy->input_channels (); ++c) {
		// Decibels become a linear amplitude: 0 gives 1.0, -20 gives 0.1. Feeding all generators
		// the same sine makes it unimportant which physical input phys[0] is.
		_dummy->set_generator (c, VELMOR::DummyBackend::SineWave, hz, powf (10.f, db / 20.f));
	}
	std::vector<std::string> phys;
	_engine->get_physical_inputs (VELMOR::DataType::AUDIO, phys);
	ASSERT_FALSE (phys.empty ());
	// Earlier connections would mix into the tone, so they go first.
	r->input ()->disconnect (this);
	r->input ()->connect (r->input ()->nth (0), phys[0], this);
	// A bus is not a Track: the cast gives null and the monitoring step is skipped.
	if (std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r)) {
		t->monitoring_control ()->set_value (VELMOR::MonitorInput, ZELT::Controllable::NoGroup);
	}
}

void
SessionFixture::add_tone_region (VELMOR::Track& t, std::shared_ptr<VELMOR::Region>& tone)
{
	std::string const wav = _dir + "/tone.wav";
	std::string const cmd = "sox -n -r 48000 -c 1 -b 16 '" + wav + "' synth 0.1 sine 440";
	// A failed assertion here leaves this helper alone, not the calling test, which can check
	// `tone` before using it.
	ASSERT_EQ (system (cmd.c_str ()), 0) << cmd;
	VELMOR::ImportStatus st;
	st.paths.push_back (wav);
	_session->import_files (st);
	ASSERT_EQ (st.sources.size (), 1u) << st.error;
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::name, std::string ("tone"));
	tone = VELMOR::RegionFactory::create (st.sources, plist, true);
	ASSERT_TRUE (tone);
	t.playlist ()->add_region (tone, Temporal::timepos_t (0));
}

void
SessionFixture::drain ()
{
	// Handling events can queue UI requests and the reverse, so both queues are emptied several
	// times; the fixed count keeps the outer loop bounded.
	for (int i = 0; i < 5; ++i) {
		/* the X server's answers to what was asked so far (a window mapped,
		 * resized) are in before the pending events are taken */
		gdk_display_sync (gdk_display_get_default ());
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
		Zedor2ezu::UI::instance ()->flush_pending ();
	}
}

void
SessionFixture::show_window_with (Gtk::Widget& w)
{
	_window->show_all ();
	// GTK gives a widget a 1x1 allocation before its first layout, so a width above 1 shows that
	// layout has happened. A timeout here is not reported.
	run_until ([&w] { return w.get_mapped () && w.get_allocation ().get_width () > 1; });
	drain ();
}

bool
SessionFixture::run_until (std::function<bool ()> done, unsigned ms)
{
	// The clock counts microseconds: 10000 ms becomes 10000000. The cast comes before the
	// multiplication to keep it in 64 bits.
	gint64 const end = g_get_monotonic_time () + (gint64) ms * 1000;
	while (!done ()) {
		if (g_get_monotonic_time () > end) {
			return false;
		}
		drain ();
		// The short sleep gives other threads time to run instead of spinning, and is skipped once
		// the condition holds.
		if (!done ()) {
			g_usleep (1000);
		}
	}
	return true;
}

void
SessionFixture::run_cycles (uint64_t n)
{
	// From a count of 100, n = 10 waits for 110. After five seconds it returns without failing the
	// test.
	uint64_t const target = _dummy->cycle_count () + n;
	run_until ([&] () { return _dummy->cycle_count () >= target; }, 5000);
}

bool
press (Gtk::Widget& w, guint button, guint state, double x, double y, GdkEventType type)
{
	GdkEventButton ev = button_event (w, type, button, state, x, y);
	return gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
}

bool
release (Gtk::Widget& w, guint button, guint state, double x, double y)
{
	// X reports the state from before the event, so a release still carries its own button's mask:
	// button 1 shifts by 0, button 3 by 2. Buttons count from 1.
	GdkEventButton ev = button_event (w, GDK_BUTTON_RELEASE, button, state | (GDK_BUTTON1_MASK << (button - 1)), x, y);
	return gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
}

void
click (Gtk::Widget& w, guint button, guint state)
{
	// The widget is used again for the release, so it must outlive its press handlers.
	press (w, button, state);
	release (w, button, state);
}

bool
motion (Gtk::Widget& w, double x, double y, guint state)
{
	GdkEventMotion ev = {};
	ev.type = GDK_MOTION_NOTIFY;
	// Negative coordinates are kept, so a drag can leave the widget to the left or above.
	ev.window = event_place (w, x, y, ev.x, ev.y, ev.x_root, ev.y_root, false);
	ev.send_event = TRUE;
	ev.time = GDK_CURRENT_TIME;
	ev.state = state;
	ev.device = gdk_device_get_core_pointer ();
	return gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
}

bool
scroll (Gtk::Widget& w, GdkScrollDirection dir, guint state, double x, double y)
{
	GdkEventScroll ev = {};
	ev.type = GDK_SCROLL;
	ev.window = event_place (w, x, y, ev.x, ev.y, ev.x_root, ev.y_root);
	ev.send_event = TRUE;
	ev.time = GDK_CURRENT_TIME;
	ev.state = state;
	ev.direction = dir;
	ev.device = gdk_device_get_core_pointer ();
	return gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
}

Pixels
grab (Gtk::Widget& w)
{
	SessionFixture::drain ();
	// Layout done by the first drain may have invalidated areas; they are drawn now, and the next
	// drain waits until the server has processed the drawing.
	gdk_window_process_all_updates ();
	SessionFixture::drain ();
	Pixels p;
	Gtk::Allocation const a = w.get_allocation ();
	bool const no_window = !w.get_has_window ();
	int const x0 = no_window ? a.get_x () : 0;
	int const y0 = no_window ? a.get_y () : 0;
	p.width = a.get_width ();
	p.height = a.get_height ();
	GdkPixbuf* pb = gdk_pixbuf_get_from_drawable (0, w.get_window ()->gobj (), 0, x0, y0, 0, 0, p.width, p.height);
	// An unreadable window yields an empty 0x0 result, so callers can check the size before using
	// at().
	if (!pb) {
		p.width = p.height = 0;
		return p;
	}
	// Rows may be padded, so they are stepped by stride, not width times channels. Bytes 0x12,
	// 0x34, 0x56 pack into 0x123456.
	int const stride = gdk_pixbuf_get_rowstride (pb);
	int const nch = gdk_pixbuf_get_n_channels (pb);
	guchar const* px = gdk_pixbuf_get_pixels (pb);
	p.rgb.resize (p.width * p.height);
	for (int y = 0; y < p.height; ++y) {
		for (int x = 0; x < p.width; ++x) {
			guchar const* q = px + y * stride + x * nch;
			p.rgb[y * p.width + x] = (q[0] << 16) | (q[1] << 8) | q[2];
		}
	}
	g_object_unref (pb);
	return p;
}

} // namespace RouteTest

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>

namespace RouteTest {

namespace {

void
collect_labels (Gtk::Widget& w, std::string& out)
{
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
		out += l->get_text () + "\n";
	}
	// Recursion also reaches labels inside buttons and frames; visibility is not checked, so
	// hidden labels count too.
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		std::vector<Gtk::Widget*> const kids = c->get_children ();
		for (Gtk::Widget* k : kids) {
			collect_labels (*k, out);
		}
	}
}

} // namespace

std::string
dialog_text (Gtk::Dialog& d)
{
	std::string s = d.get_title () + "\n";
	collect_labels (d, s);
	return s;
}

DialogScript::DialogScript (std::vector<Step> steps)
	: _steps (steps)
{
	_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &DialogScript::tick), 20);
}

DialogScript::~DialogScript ()
{
	// The timer's slot holds a plain pointer to this object and must not fire after its end.
	_timer.disconnect ();
}

bool
DialogScript::tick ()
{
	if (_next >= _steps.size ()) {
		return false;
	}
	std::vector<Gtk::Window*> const tops = Gtk::Window::list_toplevels ();
	for (Gtk::Window* w : tops) {
		Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
		if (!d || !d->get_visible ()) {
			continue;
		}
		std::string const text = dialog_text (*d);
		// Steps are matched strictly in order: a dialog that doesn't fit the current step stays
		// open until a later tick. An empty `contains` fits any visible dialog.
		if (text.find (_steps[_next].contains) == std::string::npos) {
			continue;
		}
		_seen.push_back (text);
		// Text and position are recorded before acting, so seen() and done() already include this
		// step inside `act`. The loop then ends, because `act` may have destroyed windows still
		// listed in `tops`.
		Step const s = _steps[_next++];
		s.act (*d);
		break;
	}
	// Returning false after the last step removes the timer.
	return _next < _steps.size ();
}

} // namespace RouteTest
