/* The transport bar: the buttons light as the transport stands, the shuttle's
 * speed law, varispeed by semitones, and the bar in the program's pages. */

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/window.h>

#include "temporal/tempo.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/config/runtime_profile.h"
#include "velmor/process/latent.h"
#include "velmor/cues/trigger.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/cairo_theme.h"
#include "zedor2ezu/colors.h"

#include "app/shell/key_editor.h"
#include "audition/audition_region.h"
#include "editing/editor/editor.h"
#include "app/shell/shell_pages.h"
#include "scripting/luainstance.h"
#include "zedor2ezu/keyboard.h"
#include "zelt/compose.h"
#include "zelt/xml.h"
#include "widgets/velmor_button.h"
#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "transport/application_bar.h"
#include "event_loop/timers.h"
#include "transport/mini_locator.h"
#include "transport/mini_timeline.h"
#include "transport/time_info_box.h"
#include "strips/meters/level_meter.h"
#include "strips/meters/velmor_meter.h"
#include "velmor/mixer/route_group.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/control/controls.h"
#include "transport/shuttle_control.h"
#include "transport/transport_control.h"
#include "transport/varispeed_dialog.h"

#include "../common/program_fixture.h"
#include "../common/wav_bytes.h"
#include "transport_test_env.h"

using program_fixture::iterate_for;
using program_fixture::wait_for;
using Zedor2ezu::ExplicitActive;
using Zedor2ezu::Off;

namespace {

VELMOR_UI* app () { return transport_test::app (); }
VELMOR::Session* session () { return transport_test::session (); }

/* A shuttle 200 × 20 in a window of its own, shown, on the session, in
 * percent up to `max_speed`. */
struct ShuttleInAWindow {
	explicit ShuttleInAWindow (float max_speed)
	{
		w.add (shuttle);
		shuttle.set_size_request (200, 20);
		w.show_all ();
		shuttle.set_session (session ());
		VELMOR::Config->set_shuttle_units (VELMOR::Percentage);
		VELMOR::Config->set_shuttle_max_speed (max_speed);
	}

	/* the shuttle mapped at its size, and a while for every bar's shuttle
	 * to re-ask for its speed under the new maximum (call it in
	 * ASSERT_NO_FATAL_FAILURE) */
	void mapped ()
	{
		ASSERT_TRUE (wait_for ([&] { return shuttle.get_mapped () && shuttle.get_width () == 200; }, 3000));
		iterate_for (300);
	}

	/* a press or release of the first button at x, half way down */
	void button (GdkEventType t, double x)
	{
		GdkEventButton ev = {};
		ev.type = t;
		ev.window = shuttle.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.time = GDK_CURRENT_TIME;
		ev.x = x;
		ev.y = 10;
		ev.button = 1;
		ev.state = t == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
		ev.device = gdk_device_get_core_pointer ();
		gtk_widget_event (GTK_WIDGET (shuttle.gobj ()), (GdkEvent*) &ev);
	}

	Gtk::Window w;
	ShuttleControl shuttle;
};

/* While kept, the session's range is ten seconds from one second on; one
 * made for it goes again with it. */
struct SessionOfTenSeconds {
	SessionOfTenSeconds ()
	{
		if (!range) {
			range = new VELMOR::Location (*session (), Temporal::timepos_t (48000), Temporal::timepos_t (48000 * 11), "session", VELMOR::Location::IsSessionRange);
			locs->add (range);
			made_range = true;
		} else {
			range->set (Temporal::timepos_t (48000), Temporal::timepos_t (48000 * 11));
		}
	}
	~SessionOfTenSeconds ()
	{
		if (made_range) {
			locs->remove (range);
		}
	}
	SessionOfTenSeconds (SessionOfTenSeconds const&) = delete;
	SessionOfTenSeconds& operator= (SessionOfTenSeconds const&) = delete;

	VELMOR::Locations* const locs = session ()->locations ();
	VELMOR::Location* range = locs->session_range_location ();
	bool made_range = false;
};

/* A mini locator 480 wide and `height` high in a window of its own, shown,
 * on the session. */
struct MiniLocatorInAWindow {
	explicit MiniLocatorInAWindow (int height)
	{
		w.add (ml);
		ml.set_size_request (480, height);
		w.show_all ();
		ml.set_session (session ());
	}

	/* the locator at its width (call it in ASSERT_NO_FATAL_FAILURE) */
	void mapped ()
	{
		ASSERT_TRUE (wait_for ([&] { return ml.get_width () == 480; }, 3000)) << ml.get_width ();
	}

	Gtk::Window w;
	MiniLocator ml;
};

/* The application bar in a window of its own, shown, on the session. */
struct ApplicationBarInAWindow {
	ApplicationBarInAWindow ()
	{
		w.add (bar);
		w.show_all ();
		bar.set_session (session ());
	}

	Gtk::Window w;
	ApplicationBar bar;
};

/* The geometry the locator draws with: its marker row height from the
 * widget's font, and the width of a name in that font. */
struct LocatorRows {
	explicit LocatorRows (MiniLocator& ml)
	        : layout (Pango::Layout::create (ml.get_pango_context ()))
	{
		mh = width_height ("Marker@").second + 2;
		d = (mh - 1) / 4;
		h = mh - 4;
		r = mh / 2;
		section_y = 2 + mh + 3 + (3 * mh) / 2;
	}
	std::pair<int, int> width_height (std::string const& s)
	{
		int w, ht;
		layout->set_text (s);
		layout->get_pixel_size (w, ht);
		return { w, ht };
	}
	/* the right edge of the box of a mark at x named s, reaching at most to limit */
	int label_end (int x, std::string const& s, int limit) { return std::min (x + d + width_height (s).first + 2, limit); }

	Glib::RefPtr<Pango::Layout> layout;
	int mh, d, h, r;
	int section_y; ///< the middle of a section's bar
};

/* The locator drawn into an image, read as 0xRRGGBB. */
struct LocatorPicture {
	explicit LocatorPicture (MiniLocator& ml)
	        : img (Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, ml.get_width (), ml.get_height ()))
	{
		ml.render (Cairo::Context::create (img), nullptr);
		img->flush ();
	}
	int at (int x, int y) const { return (int) (((uint32_t const*) (img->get_data () + y * img->get_stride ()))[x] & 0xffffff); }

	Cairo::RefPtr<Cairo::ImageSurface> img;
};

int
rgb_of (uint32_t c)
{
	return (int) (c >> 8) & 0xffffff;
}

/* A mark in the session, for as long as it is kept. */
struct KeptMark {
	KeptMark (const char* name, VELMOR::samplepos_t at, VELMOR::Location::Flags f = VELMOR::Location::IsMark)
	        : l (new VELMOR::Location (*session (), Temporal::timepos_t (at), Temporal::timepos_t (at), name, f))
	{
		session ()->locations ()->add (l);
	}
	~KeptMark () { session ()->locations ()->remove (l); }
	KeptMark (KeptMark const&) = delete;
	KeptMark& operator= (KeptMark const&) = delete;

	VELMOR::Location* const l;
};

const VELMOR::Location::Flags a_section = VELMOR::Location::Flags (VELMOR::Location::IsMark | VELMOR::Location::IsSection);

/* the pointer moved to (x, y) over the locator */
void
pointer_to (MiniLocator& ml, int x, int y)
{
	GdkEventMotion ev = {};
	ev.type = GDK_MOTION_NOTIFY;
	ev.window = ml.get_window ()->gobj ();
	ev.x = x;
	ev.y = y;
	ml.event ((GdkEvent*) &ev);
}

/* the places of the items the locator's last drawing highlights */
std::vector<VELMOR::samplepos_t>
highlighted (MiniLocator const& ml)
{
	std::vector<VELMOR::samplepos_t> h;
	for (auto const& t : ml.click_targets ()) {
		if (t.hovered) {
			h.push_back (t.where);
		}
	}
	return h;
}

/* the pointer moved to (x, y) and the locator drawn again on the screen
 * until it highlights the items at `lit` */
bool
pointed_at (MiniLocator& ml, int x, int y, std::vector<VELMOR::samplepos_t> const& lit)
{
	pointer_to (ml, x, y);
	return wait_for ([&] { iterate_for (10); return highlighted (ml) == lit; }, 3000);
}

/* whether the widget's window has an area waiting to be drawn (left
 * waiting) */
bool
redraw_pending (Gtk::Widget& w)
{
	GdkWindow* win = w.get_window ()->gobj ();
	GdkRegion* r = gdk_window_get_update_area (win);
	if (!r) {
		return false;
	}
	gdk_window_invalidate_region (win, r, TRUE);
	gdk_region_destroy (r);
	return true;
}

class TransportBar : public ::testing::Test
{
protected:
	void TearDown () override
	{
		session ()->request_stop ();
		wait_for ([] { return !session ()->transport_rolling (); }, 3000);
		session ()->request_locate (0);
		wait_for ([] { return session ()->transport_sample () == 0; }, 3000);
	}
};

} // namespace

TEST_F (TransportBar, ButtonsLightAsTheTransportRollsStopsLoopsAndRecords)
{
	TransportControlUI row;
	row.setup (app (), true);
	row.map_actions ();
	row.set_session (session ());
	iterate_for (50);
	EXPECT_EQ (row.stop_button.active_state (), ExplicitActive);
	EXPECT_EQ (row.roll_button.active_state (), Off);

	/* roll */
	ActionManager::get_action ("Transport", "Roll")->activate ();
	ASSERT_TRUE (wait_for ([&] { return row.roll_button.active_state () == ExplicitActive; }, 3000));
	EXPECT_EQ (row.stop_button.active_state (), Off);
	EXPECT_EQ (row.auto_loop_button.active_state (), Off);
	EXPECT_EQ (app ()->roll_controllable->get_value (), 1.0);
	EXPECT_EQ (app ()->stop_controllable->get_value (), 0.0);

	/* stop, through the controllable: it fires the action */
	app ()->stop_controllable->set_value (1.0, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (wait_for ([&] { return row.stop_button.active_state () == ExplicitActive; }, 3000));
	EXPECT_EQ (row.roll_button.active_state (), Off);
	/* exactly 0 fires nothing */
	app ()->roll_controllable->set_value (0.0, ZELT::Controllable::NoGroup);
	iterate_for (200);
	EXPECT_FALSE (session ()->transport_rolling ());

	/* loop: the button wants a loop range, and lights while looping */
	EXPECT_FALSE (row.auto_loop_button.get_sensitive ());
	VELMOR::Location* loop = new VELMOR::Location (*session (), Temporal::timepos_t (48000), Temporal::timepos_t (96000), "Loop", VELMOR::Location::IsAutoLoop);
	session ()->locations ()->add (loop);
	ASSERT_TRUE (wait_for ([&] { return row.auto_loop_button.get_sensitive (); }, 3000));
	ActionManager::get_action ("Transport", "Loop")->activate ();
	ASSERT_TRUE (wait_for ([&] { return row.auto_loop_button.active_state () == ExplicitActive; }, 3000));
	EXPECT_EQ (row.roll_button.active_state (), Off);
	EXPECT_EQ (row.stop_button.active_state (), Off);
	EXPECT_EQ (app ()->auto_loop_controllable->get_value (), 1.0);
	/* an outside master takes looping away */
	session ()->config.set_external_sync (true);
	ASSERT_TRUE (wait_for ([&] { return !row.auto_loop_button.get_sensitive (); }, 3000));
	session ()->config.set_external_sync (false);
	ASSERT_TRUE (wait_for ([&] { return row.auto_loop_button.get_sensitive (); }, 3000));
	ActionManager::get_action ("Transport", "Stop")->activate ();
	ASSERT_TRUE (wait_for ([&] { return row.stop_button.active_state () == ExplicitActive; }, 3000));
	EXPECT_EQ (row.auto_loop_button.active_state (), Off);

	/* record armed: the button blinks with the timer, steady without strobing */
	session ()->maybe_enable_record ();
	ASSERT_TRUE (wait_for ([] { return session ()->record_status () == VELMOR::Session::Enabled; }, 3000));
	row.blink_rec_enable (true);
	EXPECT_EQ (row.rec_button.active_state (), ExplicitActive);
	row.blink_rec_enable (false);
	EXPECT_EQ (row.rec_button.active_state (), Off);
	UIConfiguration::instance ().set_no_strobe (true);
	row.blink_rec_enable (false);
	EXPECT_EQ (row.rec_button.active_state (), ExplicitActive);
	UIConfiguration::instance ().set_no_strobe (false);
	session ()->disable_record (false);
	ASSERT_TRUE (wait_for ([] { return session ()->record_status () == VELMOR::Session::Disabled; }, 3000));
	row.blink_rec_enable (true);
	EXPECT_EQ (row.rec_button.active_state (), Off);

	/* without a session: stop lit, record insensitive */
	row.set_session (nullptr);
	EXPECT_EQ (row.stop_button.active_state (), ExplicitActive);
	EXPECT_FALSE (row.rec_button.get_sensitive ());
	session ()->locations ()->remove (loop);
}

TEST_F (TransportBar, MetronomeLevelSteps)
{
	TransportControlUI row;
	row.setup (app (), false);
	row.map_actions ();
	struct Case {
		float from;
		GdkScrollDirection dir;
		float to;
	};
	const float maxg = VELMOR::Config->get_max_gain ();
	const Case cases[] = {
		{ 0.f, GDK_SCROLL_UP, 0.001f },      /* from silence to -60 dB */
		{ 0.f, GDK_SCROLL_DOWN, 0.001f },
		{ 0.001f, GDK_SCROLL_DOWN, 0.001f }, /* -60 dB is the floor */
		{ 1.f, GDK_SCROLL_DOWN, powf (10.f, -1.f / 20.f) },
		{ maxg, GDK_SCROLL_UP, maxg },       /* the ceiling */
	};
	for (auto const& c : cases) {
		VELMOR::Config->set_click_gain (c.from);
		GdkEventScroll ev = {};
		ev.type = GDK_SCROLL;
		ev.direction = c.dir;
		EXPECT_TRUE (row.click_button_scroll (&ev));
		EXPECT_NEAR (VELMOR::Config->get_click_gain (), c.to, 1e-5) << c.from;
	}
	VELMOR::Config->set_click_gain (1.0f);
}

TEST_F (TransportBar, ShuttleSpeedLaw)
{
	/* speed to knob position and back, in both units, at a maximum of 8 */
	struct Row {
		double speed;
		float pct_fract;
		float st_fract;
	};
	const Row rows[] = { { 2.0, 0.5f, 0.25f }, { 8.0, 1.0f, 1.0f }, { -2.0, -0.5f, -0.25f }, { 0.5, 0.25f, 0.0625f }, { 1e-16, 0.f, 0.f } };
	for (auto const& r : rows) {
		SCOPED_TRACE (r.speed);
		EXPECT_FLOAT_EQ (ShuttleControl::speed_to_fract (r.speed, 8.f, VELMOR::Percentage), r.pct_fract);
		EXPECT_FLOAT_EQ (ShuttleControl::speed_to_fract (r.speed, 8.f, VELMOR::Semitones), r.st_fract);
		if (r.speed > 1e-10 || r.speed < -1e-10) {
			EXPECT_NEAR (ShuttleControl::fract_to_speed (r.pct_fract, 8.f, VELMOR::Percentage), r.speed, 1e-5);
			EXPECT_NEAR (ShuttleControl::fract_to_speed (r.st_fract, 8.f, VELMOR::Semitones), r.speed, 1e-5);
		}
	}
	EXPECT_FLOAT_EQ (ShuttleControl::fract_to_speed (-0.5f, 8.f, VELMOR::Percentage), -2.f);
	EXPECT_FLOAT_EQ (ShuttleControl::fract_to_speed (-0.5f, 8.f, VELMOR::Semitones), -4.f);

	/* the speed display */
	struct Text {
		float actual, dflt;
		VELMOR::ShuttleUnits units;
		char const* text;
	};
	const Text texts[] = {
		{ 1.f, 1.f, VELMOR::Percentage, "Play" },
		{ 0.f, 1.f, VELMOR::Percentage, "Stop" },
		{ 0.f, 0.9f, VELMOR::Percentage, "> 90.0%" },
		{ 0.f, 0.9f, VELMOR::Semitones, "> -2 st" },
		{ -2.f, 1.f, VELMOR::Percentage, "< 200.0%" },
		{ -2.f, 1.f, VELMOR::Semitones, "< +12 st" },
		{ 1.94f, 1.f, VELMOR::Semitones, "> +12 st" },
		{ 1.03f, 1.f, VELMOR::Semitones, "> +0 st" },
	};
	for (auto const& t : texts) {
		EXPECT_EQ (ShuttleControl::speed_display_text (t.actual, t.dflt, t.units), t.text);
	}

	/* the pointer: a 200 × 20 slider has a knob 10 wide; x = 195 is full speed */
	ShuttleInAWindow shown (4.f);
	ShuttleControl& shuttle = shown.shuttle;
	iterate_for (100);
	ASSERT_EQ (shuttle.get_width (), 200);
	struct Pointer {
		double x;
		float fract;
	};
	const Pointer ptrs[] = { { 195, 1.f }, { 250, 1.f }, { 100, 0.f }, { 52.5, -0.5f }, { 0, -1.f } };
	for (auto const& p : ptrs) {
		shuttle.mouse_shuttle (p.x, true);
		EXPECT_FLOAT_EQ ((float) shuttle.shuttle_fract (), p.fract) << p.x;
	}
	/* the last request was full reverse: four times normal speed backwards */
	shuttle.mouse_shuttle (195, true);
	EXPECT_TRUE (wait_for ([] { return std::fabs (session ()->actual_speed () - 4.0) < 1e-6; }, 3000)) << session ()->actual_speed ();
	shuttle.map_transport_state ();
	EXPECT_FLOAT_EQ ((float) shuttle.shuttle_fract (), 1.f);
	/* every bar's shuttle re-asks for the speed under a new maximum: let them
	 * all answer before the transport is stopped */
	VELMOR::Config->set_shuttle_max_speed (8.f);
	iterate_for (300);
}

/* Without the ports' resampler there is no vari-speed: the shuttle and its
 * vari-speed button are insensitive, a drag under way ends where it is (the
 * transport keeps the speed it had, and the release asks for none), and they
 * come back with the resampler. */
TEST_F (TransportBar, ShuttleIsInsensitiveWhileTheResamplerIsOff)
{
	ShuttleInAWindow shown (4.f);
	ShuttleControl& shuttle = shown.shuttle;
	ASSERT_NO_FATAL_FAILURE (shown.mapped ());
	ASSERT_NE (VELMOR::Port::resampler_latency (), 0u);
	EXPECT_TRUE (shuttle.get_sensitive ());
	EXPECT_TRUE (shuttle.vari_button ().get_sensitive ());
	session ()->request_locate (48000 * 20);
	ASSERT_TRUE (wait_for ([&] { return session ()->transport_sample () == 48000 * 20; }, 3000));

	const double want = ShuttleControl::fract_to_speed (-0.5f, shuttle.max_speed (), VELMOR::Percentage);
	shown.button (GDK_BUTTON_PRESS, 52.5);
	ASSERT_TRUE (wait_for ([&] { return session ()->transport_rolling () && std::fabs (session ()->actual_speed () - want) < 1e-6; }, 3000)) << session ()->actual_speed ();

	VELMOR::Config->set_port_resampler_quality (0);
	ASSERT_TRUE (wait_for ([&] { return !shuttle.get_sensitive (); }, 3000));
	EXPECT_FALSE (shuttle.vari_button ().get_sensitive ());
	/* the drag is over: its release asks for nothing, the speed stays */
	shown.button (GDK_BUTTON_RELEASE, 52.5);
	iterate_for (300);
	EXPECT_TRUE (session ()->transport_rolling ());
	EXPECT_NEAR (session ()->actual_speed (), want, 1e-6);
	/* nor does a controller bound to it ask for another speed than the normal one */
	shuttle.set_shuttle_fract (0.75f, true);
	iterate_for (300);
	EXPECT_NEAR (session ()->actual_speed (), want, 1e-6);
	session ()->request_stop ();
	ASSERT_TRUE (wait_for ([] { return !session ()->transport_rolling (); }, 3000));

	VELMOR::Config->set_port_resampler_quality (17);
	ASSERT_TRUE (wait_for ([&] { return shuttle.get_sensitive (); }, 3000));
	EXPECT_TRUE (shuttle.vari_button ().get_sensitive ());
	/* an outside master takes it away as well */
	session ()->config.set_external_sync (true);
	ASSERT_TRUE (wait_for ([&] { return !shuttle.get_sensitive (); }, 3000));
	session ()->config.set_external_sync (false);
	ASSERT_TRUE (wait_for ([&] { return shuttle.get_sensitive (); }, 3000));
}

/* A press on the shuttle left of its centre plays backwards: the transport
 * runs back at the speed of that place until the release stops it. */
TEST_F (TransportBar, ShuttleAtAReversePositionRunsTheTransportBackwards)
{
	ShuttleInAWindow shown (4.f);
	ShuttleControl& shuttle = shown.shuttle;
	ASSERT_NO_FATAL_FAILURE (shown.mapped ());
	session ()->request_stop ();
	ASSERT_TRUE (wait_for ([] { return !session ()->transport_rolling (); }, 3000));
	const VELMOR::samplepos_t from = 48000 * 20;
	session ()->request_locate (from);
	ASSERT_TRUE (wait_for ([&] { return session ()->transport_sample () == from; }, 3000)) << session ()->transport_sample () << " rolling " << session ()->transport_rolling ();

	/* halfway to the left end (the knob is 10 wide): the speed of half the way, backwards */
	const double want = ShuttleControl::fract_to_speed (-0.5f, shuttle.max_speed (), VELMOR::Percentage);
	ASSERT_LT (want, 0);
	shown.button (GDK_BUTTON_PRESS, 52.5);
	ASSERT_TRUE (wait_for ([&] { return session ()->transport_rolling () && std::fabs (session ()->actual_speed () - want) < 1e-6; }, 3000)) << session ()->actual_speed ();
	const VELMOR::samplepos_t a = session ()->transport_sample ();
	/* half a second back, in about half a second over -want (in the GUI's own loop) */
	ASSERT_TRUE (wait_for ([&] { return session ()->transport_sample () < a - 24000; }, 10000)) << session ()->transport_sample ();
	const VELMOR::samplepos_t b = session ()->transport_sample ();
	EXPECT_LT (b, from);
	EXPECT_GT (b, 0);
	/* the knob shows the engine's speed */
	shuttle.map_transport_state ();
	EXPECT_FLOAT_EQ ((float) shuttle.shuttle_fract (), -0.5f);
	/* the release goes back to the speed before the press: standing */
	shown.button (GDK_BUTTON_RELEASE, 52.5);
	ASSERT_TRUE (wait_for ([] { return !session ()->transport_rolling (); }, 3000));
	EXPECT_LE (session ()->transport_sample (), b);
	VELMOR::Config->set_shuttle_max_speed (8.f);
	iterate_for (300);
}

/* A new maximum speed caps a transport that runs faster, and leaves a
 * standing transport standing: choosing it in the menu starts nothing. */
TEST_F (TransportBar, ANewMaximumSpeedCapsARollingTransportAndStartsNoStandingOne)
{
	ShuttleInAWindow shown (8.f);
	ShuttleControl& shuttle = shown.shuttle;
	iterate_for (100);
	session ()->request_stop ();
	ASSERT_TRUE (wait_for ([] { return !session ()->transport_rolling (); }, 3000));

	VELMOR::Config->set_shuttle_max_speed (4.f);
	iterate_for (300);
	EXPECT_FALSE (session ()->transport_rolling ()) << "speed " << session ()->actual_speed ();

	/* full speed forwards (the knob's right end), then a lower maximum */
	ASSERT_TRUE (wait_for ([&] { return shuttle.get_mapped () && shuttle.get_width () == 200; }, 3000));
	shuttle.mouse_shuttle (195, true);
	ASSERT_TRUE (wait_for ([] { return session ()->transport_rolling () && std::fabs (session ()->actual_speed () - 4.0) < 1e-6; }, 3000)) << session ()->actual_speed ();
	VELMOR::Config->set_shuttle_max_speed (2.f);
	EXPECT_TRUE (wait_for ([] { return session ()->actual_speed () <= 2.0 + 1e-6; }, 3000)) << session ()->actual_speed ();

	session ()->request_stop ();
	ASSERT_TRUE (wait_for ([] { return !session ()->transport_rolling (); }, 3000));
	VELMOR::Config->set_shuttle_max_speed (8.f);
	iterate_for (300);
	EXPECT_FALSE (session ()->transport_rolling ());
}

TEST_F (TransportBar, VarispeedBySemitonesSetsThePlaySpeed)
{
	VarispeedDialog d;
	d.set_session (session ());
	struct Case {
		int semitones;
		int cents;
		double percent;
	};
	const Case cases[] = { { 12, 0, 200 }, { 2, 0, 112.246 }, { -5, 0, 74.915 }, { 0, 50, 102.930 }, { -12, 0, 50 } };
	d.show ();
	for (auto const& c : cases) {
		SCOPED_TRACE (std::to_string (c.semitones) + " st " + std::to_string (c.cents) + " ct");
		d.semitones_adj ().set_value (c.semitones);
		d.cents_adj ().set_value (c.cents);
		const double expected = pow (2.0, (c.semitones + c.cents / 100.0) / 12.0);
		EXPECT_NEAR (d.percent_adj ().get_value (), c.percent, 0.01);
		EXPECT_TRUE (wait_for ([&] { return std::fabs (session ()->default_play_speed () - expected) < 1e-9; }, 3000)) << session ()->default_play_speed ();
	}
	/* rolling plays at that speed */
	d.semitones_adj ().set_value (3);
	d.cents_adj ().set_value (0);
	session ()->request_roll ();
	EXPECT_TRUE (wait_for ([] { return std::fabs (session ()->actual_speed () - pow (2.0, 3 / 12.0)) < 1e-9; }, 3000)) << session ()->actual_speed ();
	/* and a change while rolling is heard at once */
	d.semitones_adj ().set_value (-2);
	EXPECT_TRUE (wait_for ([] { return std::fabs (session ()->actual_speed () - pow (2.0, -2 / 12.0)) < 1e-9; }, 3000)) << session ()->actual_speed ();

	/* the percentage drives the semitones */
	struct Pct {
		double percent;
		int semitones, cents;
	};
	const Pct pcts[] = { { 90, -1, -82 }, { 150, 7, 1 }, { 112, 2, -4 }, { 99, 0, -17 }, { 200, 12, -1 } };
	for (auto const& p : pcts) {
		d.percent_adj ().set_value (p.percent);
		EXPECT_EQ ((int) d.semitones_adj ().get_value (), p.semitones) << p.percent;
		EXPECT_EQ ((int) d.cents_adj ().get_value (), p.cents) << p.percent;
	}
	/* hiding goes back to normal speed */
	d.hide ();
	EXPECT_TRUE (wait_for ([] { return session ()->default_play_speed () == 1.0; }, 3000));
}

TEST_F (TransportBar, EveryMainPageHasABarThatFollowsTheSession)
{
	ASSERT_TRUE (app ()->editor_tab ());
	ApplicationBar* bar = app ()->editor_tab ()->application_bar ();
	ASSERT_TRUE (bar);
	iterate_for (100);
	/* its clocks mirror the program's primary and secondary clocks */
	app ()->primary ()->set_mode (AudioClock::Samples);
	EXPECT_EQ (bar->primary_clock ().mode (), AudioClock::Samples);
	bar->secondary_clock ().set_mode (AudioClock::MinSec);
	EXPECT_EQ (app ()->secondary ()->mode (), AudioClock::MinSec);
	/* the transport moves, the bar's clock follows */
	session ()->request_locate (48000 * 3);
	ASSERT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 * 3; }, 3000));
	EXPECT_TRUE (wait_for ([&] { return bar->primary_clock ().text () == "     144000"; }, 3000)) << bar->primary_clock ().text ();
	/* the sync button names the source */
	EXPECT_EQ (bar->sync_button ().get_text (), "Int.");
}

/* The punch switches can be pressed only with a punch range: a page made
 * after the session (its bar makes the transport usable) leaves them so. */
TEST_F (TransportBar, APageMadeLaterLeavesThePunchSwitchesToThePunchRange)
{
	Glib::RefPtr<Gtk::Action> in = ActionManager::get_action ("Transport", "TogglePunchIn");
	Glib::RefPtr<Gtk::Action> out = ActionManager::get_action ("Transport", "TogglePunchOut");
	ASSERT_TRUE (in && out);
	ASSERT_FALSE (session ()->locations ()->auto_punch_location ());
	app ()->set_punch_sensitivity ();
	ASSERT_FALSE (in->is_sensitive ());
	ShellPage* page = app ()->page_by_name ("recorder");
	ASSERT_TRUE (page);
	ASSERT_TRUE (page->application_bar ());
	iterate_for (50);
	EXPECT_FALSE (in->is_sensitive ()) << "no punch range, yet Punch In can be pressed";
	EXPECT_FALSE (out->is_sensitive ()) << "no punch range, yet Punch Out can be pressed";
}

TEST_F (TransportBar, MiniLocatorMapsTheSessionAndLocatesOnClick)
{
	/* a session of ten seconds from one second on, two marks inside it */
	SessionOfTenSeconds ten;
	VELMOR::Locations* locs = ten.locs;
	VELMOR::Location* verse = new VELMOR::Location (*session (), Temporal::timepos_t (48000 * 3), Temporal::timepos_t (48000 * 3), "verse", VELMOR::Location::IsMark);
	locs->add (verse);
	MiniLocatorInAWindow strip (30);
	MiniLocator& ml = strip.ml;
	ASSERT_NO_FATAL_FAILURE (strip.mapped ());
	ASSERT_EQ (session ()->current_start_sample (), 48000);
	/* 480000 samples over 480 pixels: 1000 samples a pixel, from the session start */
	EXPECT_EQ (ml.sample_to_x (48000), 0);
	EXPECT_EQ (ml.sample_to_x (48000 * 3), 96);
	EXPECT_EQ (ml.x_to_sample (240), 48000 + 240000);
	/* drawing found the mark; a click with the pointer on it goes to the
	 * mark, elsewhere to the place */
	ml.queue_draw ();
	iterate_for (100);
	ASSERT_FALSE (ml.click_targets ().empty ());
	EXPECT_EQ (ml.click_target (97), 48000 + 97000) << "nothing highlighted: the place under the pointer";
	ASSERT_TRUE (pointed_at (ml, 97, 5, { 48000 * 3 }));
	EXPECT_EQ (ml.click_target (97), 48000 * 3);
	/* the session's start, at the very start, is the arrow at the left
	 * edge: a click there goes to the start */
	ASSERT_TRUE (pointed_at (ml, 6, 5, { 48000 }));
	EXPECT_EQ (ml.click_target (6), 48000);
	ASSERT_TRUE (pointed_at (ml, 400, 5, {}));
	EXPECT_EQ (ml.click_target (400), 48000 + 400000);
	bool edge = false;
	for (auto const& t : ml.click_targets ()) {
		edge = edge || (t.where == 48000 && t.left <= 4 && t.right > 4);
	}
	EXPECT_TRUE (edge) << "no arrow for the session's start";
	/* a session range alone still draws its start */
	locs->remove (verse);
	ml.queue_draw ();
	iterate_for (100);
	ASSERT_EQ (ml.click_targets ().size (), 1u);
	EXPECT_EQ (ml.click_targets ().front ().where, 48000);
	verse = new VELMOR::Location (*session (), Temporal::timepos_t (48000 * 3), Temporal::timepos_t (48000 * 3), "verse", VELMOR::Location::IsMark);
	locs->add (verse);
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = 1;
	ev.x = 400;
	ml.event ((GdkEvent*) &ev);
	EXPECT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 + 400000; }, 3000)) << session ()->transport_sample ();
	locs->remove (verse);
}

/* A press in the locator let go over another widget still reaches the
 * locator (the press grabs the pointer); it locates nowhere, on whichever
 * side it left, while a release on the very edge is still a click. */
TEST_F (TransportBar, MiniLocatorReleasedOutsideItLocatesNowhere)
{
	SessionOfTenSeconds ten;
	MiniLocatorInAWindow strip (30);
	MiniLocator& ml = strip.ml;
	ASSERT_NO_FATAL_FAILURE (strip.mapped ());
	ASSERT_EQ (ml.get_height (), 30);
	ml.queue_draw ();
	iterate_for (100);
	ASSERT_GT (ml.label_count (), 0);

	auto button = [&] (GdkEventType t, double x, double y) {
		GdkEventButton ev = {};
		ev.type = t;
		ev.window = ml.get_window ()->gobj ();
		ev.button = 1;
		ev.state = t == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
		ev.x = x;
		ev.y = y;
		ml.event ((GdkEvent*) &ev);
	};
	const VELMOR::samplepos_t here = 48000 * 2;
	struct Case {
		const char* what;
		double x, y;
	};
	const Case outside[] = {
		{ "left of it", -4, 10 },
		{ "right of it", 484, 10 },
		{ "above it", 240, -1 },
		{ "below it", 240, 31 },
	};
	for (auto const& c : outside) {
		SCOPED_TRACE (c.what);
		session ()->request_locate (here);
		ASSERT_TRUE (wait_for ([&] { return session ()->transport_sample () == here; }, 3000));
		button (GDK_BUTTON_PRESS, 240, 10);
		button (GDK_BUTTON_RELEASE, c.x, c.y);
		iterate_for (200);
		EXPECT_EQ (session ()->transport_sample (), here);
	}
	/* the right and lower edges are still inside: to the session's end */
	button (GDK_BUTTON_PRESS, 240, 10);
	button (GDK_BUTTON_RELEASE, 480, 30);
	EXPECT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 * 11; }, 3000)) << session ()->transport_sample ();
}

/* A cue marker lies on the locator's lower row with its bar to the right
 * edge; the bar and an arrangement section dim while the session does not
 * follow cues, and turning cue following off redraws the strip on screen. */
TEST_F (TransportBar, MiniLocatorDimsCueMarksAndSectionsWhileCuesAreNotFollowed)
{
	SessionOfTenSeconds ten;
	VELMOR::Locations* locs = ten.locs;
	/* a cue at 3 s (x 96), a section at 6 s (x 240) */
	VELMOR::Location* cue = new VELMOR::Location (*session (), Temporal::timepos_t (48000 * 3), Temporal::timepos_t (48000 * 3), "cue A", VELMOR::Location::IsCueMarker, 0);
	locs->add (cue);
	VELMOR::Location* section = new VELMOR::Location (*session (), Temporal::timepos_t (48000 * 6), Temporal::timepos_t (48000 * 6), "bridge", VELMOR::Location::Flags (VELMOR::Location::IsMark | VELMOR::Location::IsSection));
	locs->add (section);
	const VELMOR::CueBehavior was = session ()->config.get_cue_behavior ();
	session ()->config.set_cue_behavior (VELMOR::CueBehavior (was | VELMOR::FollowCues));
	MiniLocatorInAWindow strip (60);
	MiniLocator& ml = strip.ml;
	ASSERT_NO_FATAL_FAILURE (strip.mapped ());
	const int H = ml.get_height ();
	auto rgb = [] (uint32_t c) { return (int) (c >> 8) & 0xffffff; };
	auto pixel_of = [] (Cairo::RefPtr<Cairo::ImageSurface> img, int x, int y) {
		return (int) (((uint32_t const*) (img->get_data () + y * img->get_stride ()))[x] & 0xffffff);
	};
	auto picture = [&] {
		Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 480, H);
		ml.render (Cairo::Context::create (img), nullptr);
		img->flush ();
		return img;
	};
	const uint32_t plain = UIConfiguration::instance ().color ("location marker");
	const uint32_t dim = Zedor2ezu::HSV (plain).darker (0.5).color ();
	ASSERT_NE (rgb (plain), rgb (dim));
	/* the rows where the picture has the cue bar's colour right of the cue */
	auto rows_of = [&] (Cairo::RefPtr<Cairo::ImageSurface> img, int x, uint32_t c) {
		std::vector<int> rows;
		for (int y = 0; y < H; ++y) {
			if (pixel_of (img, x, y) == rgb (c)) {
				rows.push_back (y);
			}
		}
		return rows;
	};
	Cairo::RefPtr<Cairo::ImageSurface> followed = picture ();
	/* the cue's bar runs past the section to the right edge, in plain colour */
	const std::vector<int> bar_rows = rows_of (followed, 400, plain);
	ASSERT_FALSE (bar_rows.empty ()) << "no cue bar right of the cue marker";
	EXPECT_TRUE (rows_of (followed, 400, dim).empty ());
	bool cue_target = false;
	for (auto const& t : ml.click_targets ()) {
		cue_target = cue_target || (t.where == 48000 * 3 && t.left <= 96 && t.right > 96);
	}
	EXPECT_TRUE (cue_target) << "the cue marker takes no click";
	const std::vector<int> section_rows = rows_of (followed, 300, plain);

	/* cues not followed: the same rows in the dim colour */
	session ()->config.set_cue_behavior (VELMOR::CueBehavior (was & ~VELMOR::FollowCues));
	Cairo::RefPtr<Cairo::ImageSurface> unfollowed = picture ();
	EXPECT_EQ (rows_of (unfollowed, 400, dim), bar_rows);
	EXPECT_TRUE (rows_of (unfollowed, 400, plain).empty ());
	EXPECT_FALSE (rows_of (unfollowed, 300, dim).empty ());
	EXPECT_GE (rows_of (unfollowed, 300, dim).size (), section_rows.size ());

	/* on screen: the option change alone redraws the strip */
	session ()->config.set_cue_behavior (VELMOR::CueBehavior (was | VELMOR::FollowCues));
	auto screen_at = [&] (int x, int y) {
		iterate_for (20);
		Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (ml.get_window ()), ml.get_allocation ().get_x () + x, ml.get_allocation ().get_y () + y, 1, 1);
		guint8 const* p = pb->get_pixels ();
		return (p[0] << 16) | (p[1] << 8) | p[2];
	};
	const int y = bar_rows[bar_rows.size () / 2];
	ASSERT_TRUE (wait_for ([&] { return screen_at (400, y) == rgb (plain); }, 3000));
	session ()->config.set_cue_behavior (VELMOR::CueBehavior (was & ~VELMOR::FollowCues));
	EXPECT_TRUE (wait_for ([&] { return screen_at (400, y) == rgb (dim); }, 3000)) << "the strip was not redrawn for the cue behaviour";

	session ()->config.set_cue_behavior (was);
	locs->remove (cue);
	locs->remove (section);
}

TEST_F (TransportBar, MiniLocatorShowsAddedMarksAndNamesOnlyTheFirstAtOnePlace)
{
	/* a session of ten seconds from one second on */
	SessionOfTenSeconds ten;
	VELMOR::Locations* locs = ten.locs;
	MiniLocatorInAWindow strip (30);
	MiniLocator& ml = strip.ml;
	ASSERT_NO_FATAL_FAILURE (strip.mapped ());
	const int H = ml.get_height ();
	auto picture = [&] {
		Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 480, H);
		ml.render (Cairo::Context::create (img), nullptr);
		img->flush ();
		return img;
	};
	/* what lies right of a flag at x: its name, up to the next place */
	auto same_right_of = [&] (Cairo::RefPtr<Cairo::ImageSurface> a, Cairo::RefPtr<Cairo::ImageSurface> b, int x) {
		for (int y = 0; y < H; ++y) {
			uint32_t const* ra = (uint32_t const*) (a->get_data () + y * a->get_stride ());
			uint32_t const* rb = (uint32_t const*) (b->get_data () + y * b->get_stride ());
			for (int i = x + 12; i < 480; ++i) {
				if (ra[i] != rb[i]) {
					return false;
				}
			}
		}
		return true;
	};
	/* two ranges and a mark from one place (3 s, x 96), a mark at 7 s */
	auto add = [&] (const char* name, int end_s, VELMOR::Location::Flags f) {
		VELMOR::Location* l = new VELMOR::Location (*session (), Temporal::timepos_t (48000 * 3), Temporal::timepos_t (48000 * end_s), name, f);
		locs->add (l);
		return l;
	};
	VELMOR::Location* alpha = add ("alpha", 5, VELMOR::Location::IsRangeMarker);
	VELMOR::Location* later = new VELMOR::Location (*session (), Temporal::timepos_t (48000 * 7), Temporal::timepos_t (48000 * 7), "later", VELMOR::Location::IsMark);
	locs->add (later);
	/* the strip shows a mark as soon as it is added */
	iterate_for (100);
	bool shown = false;
	for (auto const& t : ml.click_targets ()) {
		shown = shown || t.where == 48000 * 7;
	}
	EXPECT_TRUE (shown) << "an added mark is not drawn";
	Cairo::RefPtr<Cairo::ImageSurface> one = picture ();
	VELMOR::Location* beta = add ("beta-longer-name", 8, VELMOR::Location::IsRangeMarker);
	VELMOR::Location* mark = add ("chorus", 3, VELMOR::Location::IsMark);
	Cairo::RefPtr<Cairo::ImageSurface> three = picture ();
	EXPECT_EQ (ml.sample_to_x (48000 * 3), 96);
	/* only the first is named: the strip reads as with it alone */
	EXPECT_TRUE (same_right_of (one, three, 96)) << "names printed over each other at one place";
	/* the first's name and click reach towards the next place; the others
	 * at that place keep their flag alone */
	int named = 0;
	for (auto const& t : ml.click_targets ()) {
		if (t.where == 48000 * 3 && t.right > 100) {
			++named;
		}
	}
	EXPECT_EQ (named, 1);
	pointer_to (ml, 120, 5);
	picture ();
	EXPECT_EQ (highlighted (ml), std::vector<VELMOR::samplepos_t> { 48000 * 3 });
	EXPECT_EQ (ml.click_target (120), 48000 * 3);
	/* apart, each has its name again */
	beta->set_start (Temporal::timepos_t (48000 * 5));
	EXPECT_FALSE (same_right_of (one, picture (), 96));
	for (VELMOR::Location* l : { alpha, beta, mark, later }) {
		locs->remove (l);
	}
}

/* A mark is its flag under a box of the marker colour with the name in
 * black and a dark bar closing it, the box ending d and a pixel short of the
 * next mark or section; a section is a bar on the lowest row that runs past
 * the marks to the next section; the playhead's pointer stands at the foot. */
TEST_F (TransportBar, MiniLocatorDrawsNamedBoxesSectionBarsAndThePlayhead)
{
	SessionOfTenSeconds ten;
	const VELMOR::CueBehavior was = session ()->config.get_cue_behavior ();
	session ()->config.set_cue_behavior (VELMOR::CueBehavior (was | VELMOR::FollowCues));
	/* at 1000 samples a pixel from 1 s on: x 96, 144, 192, 288, 302, 336 */
	KeptMark verse ("verse", 48000 * 3), intro ("intro", 48000 * 4, a_section), overcome ("overcome", 48000 * 5);
	KeptMark consonance ("consonance", 48000 * 7), nearer ("nearer", 48000 + 302000), outro ("outro", 48000 * 8, a_section);
	const VELMOR::samplepos_t playhead = 48000 + 408000;
	session ()->request_locate (playhead);
	ASSERT_TRUE (wait_for ([&] { return session ()->transport_sample () == playhead; }, 3000));
	MiniLocatorInAWindow strip (80);
	MiniLocator& ml = strip.ml;
	ASSERT_NO_FATAL_FAILURE (strip.mapped ());
	ASSERT_EQ (UIConfiguration::instance ().get_ui_scale (), 1.0);
	const int H = ml.get_height ();
	LocatorRows g (ml);
	ASSERT_GT (g.d, 2);
	ASSERT_LT (g.section_y - g.r + g.mh, H - 8) << "the strip is too low for a section's bar";
	/* the strip's tick has taken the playhead */
	const int ph = rgb_of (UIConfiguration::instance ().color ("play head"));
	ASSERT_TRUE (wait_for ([&] { iterate_for (10); return LocatorPicture (ml).at (408, H - 8) == ph; }, 3000));
	LocatorPicture pic (ml);
	const uint32_t c = UIConfiguration::instance ().color ("location marker");
	const int mark = rgb_of (c);
	const int bg = rgb_of (UIConfiguration::instance ().color ("mini locator bg"));
	/* black at 0.7 over the marker colour */
	auto closing_bar = [&] (int p) {
		for (int shift : { 16, 8, 0 }) {
			if (std::abs ((int) std::lround (((mark >> shift) & 0xff) * 0.3) - ((p >> shift) & 0xff)) > 2) {
				return false;
			}
		}
		return true;
	};

	struct Mark {
		const char* name;
		int x;
		int next; ///< the x of the next mark or section
		bool clear_after; ///< nothing drawn right of the box on its top row
	};
	const Mark marks[] = {
		{ "verse", 96, 144, true },
		{ "overcome", 192, 288, true },
		{ "consonance", 288, 302, false }, /* cut by the next mark */
		{ "nearer", 302, 336, true },      /* cut by the next section */
	};
	for (auto const& m : marks) {
		SCOPED_TRACE (m.name);
		const int end = g.label_end (m.x, m.name, m.next - 1 - g.d);
		ASSERT_GT (end, m.x + g.d + 2) << "no room for a name";
		/* the box, from 5 left of the mark to the closing bar, its top row
		 * clear of the text */
		for (int x = m.x - 5; x < end - 2; ++x) {
			ASSERT_EQ (pic.at (x, 3), mark) << "x " << x;
		}
		/* the name in black: the box only darkens, and somewhere to black */
		int lighter = 0, ink = 0;
		for (int y = 3; y < 3 + g.h; ++y) {
			for (int x = m.x - 5; x < end - 2; ++x) {
				const int p = pic.at (x, y);
				for (int shift : { 16, 8, 0 }) {
					lighter += ((p >> shift) & 0xff) > ((mark >> shift) & 0xff) + 1;
				}
				ink += ((p >> 16) & 0xff) < 0x30 && ((p >> 8) & 0xff) < 0x30 && (p & 0xff) < 0x30;
			}
		}
		EXPECT_EQ (lighter, 0) << "the name is not drawn in black";
		EXPECT_GT (ink, 0) << "the name is not drawn in black";
		/* the closing bar: one column, as high as the box */
		EXPECT_TRUE (closing_bar (pic.at (end - 2, 3))) << std::hex << pic.at (end - 2, 3);
		EXPECT_TRUE (closing_bar (pic.at (end - 2, 2 + g.h))) << std::hex << pic.at (end - 2, 2 + g.h);
		EXPECT_EQ (pic.at (end - 2, 3 + g.h), bg);
		if (m.clear_after) {
			EXPECT_EQ (pic.at (end - 1, 3), bg);
		}
	}

	/* the rows of the marker colour below the marks' row */
	auto lower_rows = [&] (int x) {
		std::vector<int> rows;
		for (int y = g.mh + 4; y < H - 3; ++y) {
			if (pic.at (x, y) == mark) {
				rows.push_back (y);
			}
		}
		return rows;
	};
	std::vector<int> bar;
	for (int y = g.section_y - g.r; y < g.section_y - g.r + g.mh; ++y) {
		bar.push_back (y);
	}
	EXPECT_EQ (lower_rows (144), bar);           /* the first section's head */
	EXPECT_EQ (lower_rows (170), bar);
	EXPECT_EQ (lower_rows (250), bar);           /* past the mark at 192 */
	EXPECT_EQ (lower_rows (334 - g.d), bar);     /* its last column */
	EXPECT_TRUE (lower_rows (335 - g.d).empty ()); /* d and a pixel short of the next section */
	EXPECT_TRUE (lower_rows (143).empty ());
	EXPECT_EQ (lower_rows (470), bar);           /* the last one's, to the right edge */

	/* the playhead: its line, the pointer at the foot, nothing at the top */
	EXPECT_EQ (pic.at (408, H - 8), ph);
	EXPECT_EQ (pic.at (407, H - 4), ph);
	EXPECT_EQ (pic.at (409, H - 4), ph);
	EXPECT_EQ (pic.at (406, 4), bg);
	EXPECT_EQ (pic.at (410, 4), bg);
	session ()->config.set_cue_behavior (was);
}

namespace {

/* A colour of the theme given another of its palette for as long as it
 * is kept, as the theme editor does. */
struct ThemeColorAliased {
	ThemeColorAliased (std::string const& name, std::string const& alias)
	        : name (name)
	{
		auto const& aliases = UIConfiguration::instance ().alias_table ();
		auto i = aliases.find (name);
		EXPECT_NE (i, aliases.end ()) << name << " is no colour of the theme";
		if (i != aliases.end ()) {
			was = i->second;
		}
		UIConfiguration::instance ().set_alias (name, alias);
	}
	~ThemeColorAliased ()
	{
		if (!was.empty ()) {
			UIConfiguration::instance ().set_alias (name, was);
		}
	}
	ThemeColorAliased (ThemeColorAliased const&) = delete;
	ThemeColorAliased& operator= (ThemeColorAliased const&) = delete;

	std::string const name;
	std::string was;
};

/* one pixel of a widget as it stands on the screen, as 0xRRGGBB */
int
on_screen_at (Gtk::Widget& w, int x, int y)
{
	Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (w.get_window ()), w.get_allocation ().get_x () + x, w.get_allocation ().get_y () + y, 1, 1);
	if (!pb) {
		return -1;
	}
	guint8 const* p = pb->get_pixels ();
	return (p[0] << 16) | (p[1] << 8) | p[2];
}

/* a widget's whole picture on the screen, row by row; waits (at most 3 s)
 * until two looks a while apart agree, so that nothing pending redraws
 * it afterwards (call it in ASSERT_NO_FATAL_FAILURE) */
void
settled_on_screen (Gtk::Widget& w, std::string& picture)
{
	auto look = [&] {
		iterate_for (20);
		Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (w.get_window ()), w.get_allocation ().get_x (), w.get_allocation ().get_y (), w.get_width (), w.get_height ());
		return pb ? std::string ((char const*) pb->get_pixels (), pb->get_rowstride () * pb->get_height ()) : std::string ();
	};
	picture = look ();
	ASSERT_TRUE (wait_for ([&] { const std::string now = look (); const bool same = now == picture; picture = now; return same; }, 3000));
	ASSERT_FALSE (picture.empty ());
}

/* A strip drawn with the playhead at (px, y) and its background (the
 * theme's colour `bg`) at its left edge takes new theme colours for both
 * at once, without the playhead moving (call it in
 * ASSERT_NO_FATAL_FAILURE) */
void
takes_a_theme_change_at_once (Gtk::Widget& w, int px, int y, std::string const& bg)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	const int bg_x = 1, bg_y = w.get_height () / 2;
	ASSERT_TRUE (wait_for ([&] { iterate_for (10); return on_screen_at (w, px, y) == rgb_of (uic.color ("play head")); }, 3000));
	std::string before;
	ASSERT_NO_FATAL_FAILURE (settled_on_screen (w, before));
	ASSERT_EQ (on_screen_at (w, bg_x, bg_y), rgb_of (uic.color (bg)));

	ThemeColorAliased playhead ("play head", "alert:green");
	ThemeColorAliased background (bg, "alert:violet");
	const int new_playhead = rgb_of (uic.color ("play head"));
	const int new_bg = rgb_of (uic.color (bg));
	ASSERT_NE (new_playhead, on_screen_at (w, px, y));
	ASSERT_NE (new_bg, on_screen_at (w, bg_x, bg_y));
	EXPECT_TRUE (wait_for ([&] { iterate_for (10); return on_screen_at (w, px, y) == new_playhead; }, 3000))
	        << "the playhead is not drawn in the theme's new colour";
	EXPECT_EQ (on_screen_at (w, bg_x, bg_y), new_bg) << "the " << bg << " is not drawn in the theme's new colour";
}

} // namespace

/* The strip shows the playhead where the editor shows it: a control
 * surface scrolling the playhead moves the editor's ahead of the transport,
 * which locates only once the scrolling stops, and the strip goes with the
 * editor's; then with the transport's, located there. */
TEST_F (TransportBar, MiniLocatorShowsThePlayheadWhereTheEditorShowsIt)
{
	SessionOfTenSeconds ten;
	Editor* editor = dynamic_cast<Editor*> (PublicEditor::instance ());
	ASSERT_TRUE (editor);
	session ()->request_locate (48000 * 2);
	ASSERT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 * 2; }, 3000));
	MiniLocatorInAWindow strip (40);
	MiniLocator& ml = strip.ml;
	ASSERT_NO_FATAL_FAILURE (strip.mapped ());
	const int H = ml.get_height ();
	const int ph = rgb_of (UIConfiguration::instance ().color ("play head"));
	/* at 1000 samples a pixel from 1 s on */
	auto playhead_at = [&] (int x) { return LocatorPicture (ml).at (x, H - 8) == ph; };
	ASSERT_TRUE (wait_for ([&] { iterate_for (10); return playhead_at (48); }, 3000));

	/* a fifth of the strip on: the surface scrolls by a share of the editor's page */
	ASSERT_GT (editor->current_page_samples (), 0);
	editor->control_scroll (96000.f / (float) editor->current_page_samples ());
	const VELMOR::samplepos_t target = editor->playhead_cursor_sample ();
	ASSERT_GT (target, 48000 * 2 + 10000) << "the surface did not move the editor's playhead";
	ASSERT_LT (target, 48000 * 11);
	const int target_x = (int) ((target - 48000) / 1000);
	/* the surface keeps scrolling on the spot: the transport stays */
	EXPECT_TRUE (wait_for ([&] {
		editor->control_scroll (0.f);
		iterate_for (10);
		return playhead_at (target_x) && !playhead_at (48);
	}, 3000)) << "the strip does not show the editor's playhead";
	EXPECT_EQ (session ()->transport_sample (), 48000 * 2);

	/* the scrolling over, the transport locates there */
	EXPECT_TRUE (wait_for ([&] { return session ()->transport_sample () == target; }, 3000));
	iterate_for (100);
	EXPECT_TRUE (playhead_at (target_x));
}

/* A theme change shows on the strip at once: its background and its
 * playhead in their new colours, with the transport standing (the tick
 * draws the strip again only when the playhead moves). */
TEST_F (TransportBar, MiniLocatorTakesAThemeChangeAtOnce)
{
	SessionOfTenSeconds ten;
	session ()->request_locate (48000 * 4);
	ASSERT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 * 4; }, 3000));
	MiniLocatorInAWindow strip (40);
	MiniLocator& ml = strip.ml;
	ASSERT_NO_FATAL_FAILURE (strip.mapped ());
	/* at 1000 samples a pixel from 1 s on: the playhead at x 144; the
	 * background alone outside the rounded inner edge */
	ASSERT_NO_FATAL_FAILURE (takes_a_theme_change_at_once (ml, 144, ml.get_height () - 8, "mini locator bg"));
	EXPECT_EQ (session ()->transport_sample (), 48000 * 4);
}

/* Each item takes the pointer in its own area: a mark over its flag and box
 * on the top row, a section at its head only, the start's arrow at the left
 * edge; of items whose areas overlap only the first drawn. A release goes to
 * the item the pointer highlights, and elsewhere to the place under it. */
TEST_F (TransportBar, MiniLocatorHighlightsOneItemByItsOwnAreaAndLocatesThere)
{
	SessionOfTenSeconds ten;
	KeptMark verse ("verse", 48000 * 3), intro ("intro", 48000 * 4, a_section), later ("later", 48000 * 6);
	KeptMark outro ("outro", 48000 * 8, a_section), coda ("coda", 48000 * 8, a_section);
	MiniLocatorInAWindow strip (80);
	MiniLocator& ml = strip.ml;
	ASSERT_NO_FATAL_FAILURE (strip.mapped ());
	ASSERT_EQ (UIConfiguration::instance ().get_ui_scale (), 1.0);
	LocatorRows g (ml);
	ASSERT_GT (g.d, 2);
	/* x 96, 144, 240, 336 */
	const int verse_end = g.label_end (96, "verse", 144 - 1 - g.d);
	auto point = [&] (int x, int y) {
		GdkEventMotion ev = {};
		ev.type = GDK_MOTION_NOTIFY;
		ev.window = ml.get_window ()->gobj ();
		ev.x = x;
		ev.y = y;
		ml.event ((GdkEvent*) &ev);
		LocatorPicture drawn (ml);
	};
	auto hovered = [&] {
		std::vector<VELMOR::samplepos_t> h;
		for (auto const& t : ml.click_targets ()) {
			if (t.hovered) {
				h.push_back (t.where);
			}
		}
		return h;
	};
	using Places = std::vector<VELMOR::samplepos_t>;
	struct Case {
		const char* what;
		int x, y;
		Places hovered;
	};
	const Case cases[] = {
		{ "a flag's left edge, at the foot of the row", 96 - g.d, g.mh + 3, { 48000 * 3 } },
		{ "left of the flag", 96 - g.d - 1, 5, {} },
		{ "the box's right edge", verse_end, 0, { 48000 * 3 } },
		{ "right of the box", verse_end + 1, 0, {} },
		{ "below the marks' row", 100, g.mh + 4, {} },
		{ "a section's head, one corner", 144 + g.r, g.section_y + g.r, { 48000 * 4 } },
		{ "a section's head, the other", 144 - g.r, g.section_y - g.r, { 48000 * 4 } },
		{ "right of the head", 144 + g.r + 1, g.section_y, {} },
		{ "below the head", 144, g.section_y + g.r + 1, {} },
		{ "along the section's bar", 200, g.section_y, {} },
		{ "two sections at one place", 336, g.section_y, { 48000 * 8 } },
		{ "the start's arrow", 6, 5, { 48000 } },
		{ "below the arrow", 6, g.h + 4, {} },
	};
	for (auto const& k : cases) {
		SCOPED_TRACE (k.what);
		point (k.x, k.y);
		EXPECT_EQ (hovered (), k.hovered);
	}

	auto release = [&] (int x) {
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_RELEASE;
		ev.window = ml.get_window ()->gobj ();
		ev.button = 1;
		ev.x = x;
		ev.y = 5;
		ml.event ((GdkEvent*) &ev);
	};
	/* on the flag, left of where its box begins: to the mark */
	point (96 - g.d, 5);
	release (96 - g.d);
	EXPECT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 * 3; }, 3000)) << session ()->transport_sample ();
	/* on a section's bar away from its head: to the place */
	point (200, g.section_y);
	release (200);
	EXPECT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 + 200000; }, 3000)) << session ()->transport_sample ();
}

/* Only a highlighted item takes a click: under a mark's name, below the
 * row its own hover area covers, a release locates to the time under the
 * pointer, as does one on a strip no pointer has lit; the pointer on the
 * name goes to the mark. */
TEST_F (TransportBar, MiniLocatorClickBelowAMarksHoverAreaLocatesToTheTimeThere)
{
	SessionOfTenSeconds ten;
	KeptMark verse ("verse", 48000 * 3);
	MiniLocatorInAWindow strip (80);
	MiniLocator& ml = strip.ml;
	ASSERT_NO_FATAL_FAILURE (strip.mapped ());
	LocatorRows g (ml);
	/* the mark at x 96; its name's box reaches past 100 */
	ASSERT_GT (g.label_end (96, "verse", 480), 104);
	ASSERT_TRUE (wait_for ([&] { iterate_for (10); for (auto const& t : ml.click_targets ()) { if (t.where == 48000 * 3) return t.left <= 100 && t.right >= 100; } return false; }, 3000));
	const VELMOR::samplepos_t here = 48000 * 2;
	auto release_at = [&] (int x, int y) {
		session ()->request_locate (here);
		EXPECT_TRUE (wait_for ([&] { return session ()->transport_sample () == here; }, 3000));
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_RELEASE;
		ev.window = ml.get_window ()->gobj ();
		ev.button = 1;
		ev.x = x;
		ev.y = y;
		ml.event ((GdkEvent*) &ev);
		wait_for ([&] { return session ()->transport_sample () != here; }, 3000);
		return session ()->transport_sample ();
	};
	struct Case {
		const char* what;
		int y;
		std::vector<VELMOR::samplepos_t> lit;
		VELMOR::samplepos_t to;
	};
	const Case cases[] = {
		{ "just below the marks' row", g.mh + 4, {}, 48000 + 100000 },
		{ "at the foot of the strip", 76, {}, 48000 + 100000 },
		{ "on the name", 5, { 48000 * 3 }, 48000 * 3 },
		{ "at the foot of the marks' row", g.mh + 3, { 48000 * 3 }, 48000 * 3 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* from far right of the mark, where nothing is lit */
		ASSERT_TRUE (pointed_at (ml, 400, 5, {}));
		ASSERT_TRUE (pointed_at (ml, 100, c.y, c.lit));
		EXPECT_EQ (release_at (100, c.y), c.to);
	}
	/* with no pointer over the strip, a click on the name's place is a
	 * click on the time there too */
	GdkEventCrossing leave = {};
	leave.type = GDK_LEAVE_NOTIFY;
	leave.window = ml.get_window ()->gobj ();
	ml.event ((GdkEvent*) &leave);
	ASSERT_TRUE (wait_for ([&] { iterate_for (10); return highlighted (ml).empty (); }, 3000));
	EXPECT_EQ (release_at (100, 5), 48000 + 100000);
}

/* A pointer moving over the strip draws it again only when it enters or
 * leaves an item's hot area, and leaving the strip only when an item was
 * lit. */
TEST_F (TransportBar, MiniLocatorRedrawsForThePointerOnlyWhenAnItemsHoverChanges)
{
	SessionOfTenSeconds ten;
	KeptMark verse ("verse", 48000 * 3);
	MiniLocatorInAWindow strip (30);
	MiniLocator& ml = strip.ml;
	ASSERT_NO_FATAL_FAILURE (strip.mapped ());
	ASSERT_TRUE (wait_for ([&] { iterate_for (10); for (auto const& t : ml.click_targets ()) { if (t.where == 48000 * 3) return true; } return false; }, 3000));
	/* drawn and settled: nothing else asks for a drawing meanwhile */
	auto settled = [&] {
		return wait_for ([&] {
			gdk_window_process_all_updates ();
			iterate_for (60);
			return !redraw_pending (ml);
		}, 3000);
	};
	auto leave = [&] {
		GdkEventCrossing ev = {};
		ev.type = GDK_LEAVE_NOTIFY;
		ev.window = ml.get_window ()->gobj ();
		ml.event ((GdkEvent*) &ev);
	};
	using Lit = std::vector<VELMOR::samplepos_t>;
	struct Case {
		const char* what;
		int from_x, to_x;
		Lit lit_before;
		bool redraws;
	};
	/* the mark's flag and name from x 96 - d to past 100; the start's arrow at the left */
	const Case cases[] = {
		{ "along the empty strip", 400, 410, {}, false },
		{ "within the mark's name", 100, 102, { 48000 * 3 }, false },
		{ "onto the mark", 400, 100, {}, true },
		{ "off the mark", 100, 400, { 48000 * 3 }, true },
		{ "from the mark onto the start's arrow", 100, 6, { 48000 * 3 }, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (pointed_at (ml, c.from_x, 5, c.lit_before));
		ASSERT_TRUE (settled ());
		pointer_to (ml, c.to_x, 5);
		EXPECT_EQ (redraw_pending (ml), c.redraws);
	}
	/* leaving the strip: drawn again to unlight the lit item, else not */
	ASSERT_TRUE (pointed_at (ml, 100, 5, { 48000 * 3 }));
	ASSERT_TRUE (settled ());
	leave ();
	EXPECT_TRUE (redraw_pending (ml)) << "left with the mark lit";
	ASSERT_TRUE (wait_for ([&] { iterate_for (10); return highlighted (ml).empty (); }, 3000));
	ASSERT_TRUE (pointed_at (ml, 400, 5, {}));
	ASSERT_TRUE (settled ());
	leave ();
	EXPECT_FALSE (redraw_pending (ml)) << "left with nothing lit";
}

namespace {

/* the strip as it stands on the screen, row by row */
std::string
on_screen (MiniLocator& ml)
{
	iterate_for (20);
	Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (ml.get_window ()), ml.get_allocation ().get_x (), ml.get_allocation ().get_y (), ml.get_width (), ml.get_height ());
	return pb ? std::string ((char const*) pb->get_pixels (), pb->get_rowstride () * pb->get_height ()) : std::string ();
}

/* the tempo of the whole session, in quarters a minute */
void
set_tempo (double bpm)
{
	Temporal::TempoMap::WritableSharedPtr tm = Temporal::TempoMap::write_copy ();
	tm->set_tempo (Temporal::Tempo (bpm, 4), Temporal::timepos_t (Temporal::Beats ()));
	Temporal::TempoMap::update (tm);
}

} // namespace

/* What the strip shows changes on the screen with no other cause than the
 * change itself: a range moved whole, a cue marker given another cue, and
 * a new tempo moving a mark placed in music time. */
TEST_F (TransportBar, MiniLocatorRedrawsWhenAMarkMovesWholeOrItsCueOrTheTempoChanges)
{
	using VELMOR::Location;
	SessionOfTenSeconds ten;
	const VELMOR::CueBehavior was = session ()->config.get_cue_behavior ();
	session ()->config.set_cue_behavior (VELMOR::CueBehavior (was | VELMOR::FollowCues));
	/* a range at 3-4 s, a cue at 6 s, a mark at the ninth beat (4 s at 120 bpm) */
	Location* range = new Location (*session (), Temporal::timepos_t (48000 * 3), Temporal::timepos_t (48000 * 4), "bridge", Location::IsRangeMarker);
	Location* cue = new Location (*session (), Temporal::timepos_t (48000 * 6), Temporal::timepos_t (48000 * 6), "cue", Location::IsCueMarker, 0);
	Location* beats = new Location (*session (), Temporal::timepos_t (Temporal::Beats (8, 0)), Temporal::timepos_t (Temporal::Beats (8, 0)), "ninth", Location::IsMark);
	for (Location* l : { range, cue, beats }) {
		session ()->locations ()->add (l);
	}
	set_tempo (120);
	MiniLocatorInAWindow strip (60);
	MiniLocator& ml = strip.ml;
	ASSERT_NO_FATAL_FAILURE (strip.mapped ());
	auto has_target = [&] (VELMOR::samplepos_t p) {
		for (auto const& t : ml.click_targets ()) {
			if (t.where == p) {
				return true;
			}
		}
		return false;
	};
	ASSERT_TRUE (wait_for ([&] { iterate_for (20); return has_target (48000 * 3) && has_target (48000 * 6) && has_target (48000 * 4); }, 3000));

	struct Case {
		const char* what;
		std::function<void ()> change;
		VELMOR::samplepos_t drawn_at; ///< a click target the new drawing has
	};
	const Case cases[] = {
		{ "a range moved whole", [&] { range->set (Temporal::timepos_t (48000 * 8), Temporal::timepos_t (48000 * 9)); }, 48000 * 8 },
		{ "a cue marker given another cue", [&] { cue->set_cue_id (3); }, 48000 * 6 },
		{ "a new tempo under a mark in music time", [&] { set_tempo (60); }, 48000 * 8 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* settled: nothing else redraws the strip meanwhile */
		std::string before = on_screen (ml);
		ASSERT_TRUE (wait_for ([&] { const std::string now = on_screen (ml); const bool same = now == before; before = now; return same; }, 3000));
		ASSERT_FALSE (before.empty ());
		c.change ();
		EXPECT_TRUE (wait_for ([&] { return on_screen (ml) != before; }, 3000)) << "the strip was not drawn again";
		EXPECT_TRUE (has_target (c.drawn_at));
	}

	set_tempo (120);
	session ()->config.set_cue_behavior (was);
	for (Location* l : { range, cue, beats }) {
		session ()->locations ()->remove (l);
	}
}

/* A strip narrower than 1.15 reference labels of the primary clock's unit
 * draws nothing and takes no click; a larger font (the scale reset) makes
 * the label wider, and a strip that drew before then draws nothing. */
TEST_F (TransportBar, MiniLocatorNarrowerThanItsReferenceLabelsDrawsNothing)
{
	SessionOfTenSeconds ten;
	const AudioClock::Mode mode_was = app ()->primary ()->mode ();
	app ()->primary ()->set_mode (AudioClock::Timecode);
	/* in a box that gives it the width it asks for */
	Gtk::Window w;
	Gtk::HBox box;
	MiniLocator ml;
	box.pack_start (ml, false, false);
	w.add (box);
	ml.set_size_request (480, 30);
	w.show_all ();
	ml.set_session (session ());
	ASSERT_TRUE (wait_for ([&] { return ml.get_width () == 480; }, 3000));
	/* the reference label of timecode in the strip's own font */
	LocatorRows g (ml);
	const int lw = g.width_height (" 88:88:88,888 ").first;
	ASSERT_GT (lw, 20);
	auto sized = [&] (int w) {
		ml.set_size_request (w, 30);
		return wait_for ([&] { iterate_for (10); return ml.get_width () == w; }, 3000);
	};
	/* nothing at all: not even the background */
	auto drawn = [&] {
		LocatorPicture pic (ml);
		for (int y = 0; y < ml.get_height (); ++y) {
			for (int x = 0; x < ml.get_width (); ++x) {
				if (((uint32_t const*) (pic.img->get_data () + y * pic.img->get_stride ()))[x] != 0) {
					return true;
				}
			}
		}
		return false;
	};
	struct Case {
		int width;
		int labels;
	};
	const int fits = (int) std::ceil (lw * 1.15) + 1;
	const Case cases[] = { { (int) std::floor (lw * 1.15) - 1, 0 }, { fits, 1 }, { (int) std::floor (lw * 2.3) - 1, 1 }, { (int) std::ceil (lw * 2.3) + 1, 2 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.width);
		ASSERT_TRUE (sized (c.width));
		EXPECT_EQ (ml.label_count (), c.labels);
		EXPECT_EQ (drawn (), c.labels > 0);
	}

	/* a release on a strip that draws nothing locates nowhere */
	ASSERT_TRUE (sized ((int) std::floor (lw * 1.15) - 1));
	session ()->request_locate (48000 * 2);
	ASSERT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 * 2; }, 3000));
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.window = ml.get_window ()->gobj ();
	ev.button = 1;
	ev.x = 10;
	ev.y = 5;
	ml.event ((GdkEvent*) &ev);
	iterate_for (200);
	EXPECT_EQ (session ()->transport_sample (), 48000 * 2);

	/* twice the font: the strip that held one label holds none */
	ASSERT_TRUE (sized (fits));
	ASSERT_EQ (ml.label_count (), 1);
	UIConfiguration& ui = UIConfiguration::instance ();
	const int32_t scale_was = ui.get_font_scale ();
	ui.set_font_scale (scale_was * 2);
	ui.reset_dpi ();
	EXPECT_TRUE (wait_for ([&] { iterate_for (20); return ml.label_count () == 0; }, 3000)) << "the label was not measured again at the new scale";
	EXPECT_FALSE (drawn ());
	ui.set_font_scale (scale_was);
	ui.reset_dpi ();
	EXPECT_TRUE (wait_for ([&] { iterate_for (20); return ml.label_count () == 1; }, 3000));
	EXPECT_TRUE (drawn ());
	app ()->primary ()->set_mode (mode_was);
}

TEST_F (TransportBar, MasterMeterShowsAndItsPeakDisplayLights)
{
	/* a track monitoring a loud sine on its input, into the master */
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	auto* dummy = dynamic_cast<VELMOR::DummyBackend*> (e->current_backend ().get ());
	ASSERT_TRUE (dummy);
	VELMOR::AudioTrackList tl = session ()->new_audio_track (2, 2, 0, 1, "loud", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<VELMOR::AudioTrack> t = tl.front ();
	t->input ()->disconnect (this);
	t->input ()->connect (t->input ()->audio (0), "system:capture_1", this);
	dummy->set_generator (0, VELMOR::DummyBackend::SineWave, 1000.f, 0.9f);
	t->monitoring_control ()->set_value ((double) VELMOR::MonitorInput, ZELT::Controllable::NoGroup);

	UIConfiguration::instance ().set_show_editor_meter (true);
	UIConfiguration::instance ().set_meter_peak (-6.f);
	ApplicationBarInAWindow framed;
	ApplicationBar& bar = framed.bar;
	iterate_for (100);
	ASSERT_TRUE (bar.editor_meter ());
	EXPECT_EQ (bar.editor_meter ()->meter (), session ()->master_out ()->shared_peak_meter ().get ());
	EXPECT_TRUE (bar.editor_meter_peak_display ().get_visible ());
	EXPECT_EQ (bar.editor_meter_peak_display ().get_name (), "meterbridge peakindicator");
	/* the sine peaks above the -6 dB mark: the display lights, a click clears it */
	EXPECT_TRUE (wait_for ([&] { return bar.editor_meter_peak_display ().active_state () == ExplicitActive; }, 3000));
	/* in silence a reset (the peak display's own click: every display resets)
	 * clears it for good, the master's held maximum with it */
	dummy->set_generator (0, VELMOR::DummyBackend::Silence);
	t->monitoring_control ()->set_value ((double) VELMOR::MonitorDisk, ZELT::Controllable::NoGroup);
	iterate_for (200);
	GdkEventButton rel = {};
	rel.type = GDK_BUTTON_RELEASE;
	rel.button = 1;
	rel.window = bar.editor_meter_peak_display ().get_window ()->gobj ();
	bar.editor_meter_peak_display ().event ((GdkEvent*) &rel);
	EXPECT_TRUE (wait_for ([&] { return bar.editor_meter_peak_display ().active_state () == Off; }, 3000));

	/* a strip's own reset (a click on its peak display) clears the bar's when
	 * it is the master's, or its group's (the master is in none) */
	VELMOR::RouteGroup other_group (*session (), "other");
	struct Case {
		const char* what;
		std::function<void ()> reset;
		bool clears;
	} const resets[] = {
		{ "another route's", [&] { VelmorMeter::ResetRoutePeakDisplays (t.get ()); }, false },
		{ "another group's", [&] { VelmorMeter::ResetGroupPeakDisplays (&other_group); }, false },
		{ "the master's", [&] { VelmorMeter::ResetRoutePeakDisplays (session ()->master_out ().get ()); }, true },
		{ "the master's group's", [&] { VelmorMeter::ResetGroupPeakDisplays (nullptr); }, true },
	};
	for (Case const& c : resets) {
		SCOPED_TRACE (c.what);
		if (bar.editor_meter_peak_display ().active_state () != ExplicitActive) {
			dummy->set_generator (0, VELMOR::DummyBackend::SineWave, 1000.f, 0.9f);
			t->monitoring_control ()->set_value ((double) VELMOR::MonitorInput, ZELT::Controllable::NoGroup);
			ASSERT_TRUE (wait_for ([&] { return bar.editor_meter_peak_display ().active_state () == ExplicitActive; }, 3000));
			dummy->set_generator (0, VELMOR::DummyBackend::Silence);
			t->monitoring_control ()->set_value ((double) VELMOR::MonitorDisk, ZELT::Controllable::NoGroup);
			iterate_for (200);
		}
		c.reset ();
		if (c.clears) {
			EXPECT_TRUE (wait_for ([&] { return bar.editor_meter_peak_display ().active_state () == Off; }, 3000));
		} else {
			/* a few meter ticks, in which a pending reset would be done */
			iterate_for (200);
			EXPECT_EQ (bar.editor_meter_peak_display ().active_state (), ExplicitActive);
		}
	}

	/* the option hides the meter's column; its peak display stays with the alerts */
	Gtk::Widget* meter_column = bar.editor_meter ()->get_parent ();
	ASSERT_TRUE (meter_column);
	EXPECT_TRUE (meter_column->get_visible ());
	UIConfiguration::instance ().set_show_editor_meter (false);
	EXPECT_FALSE (meter_column->get_visible ());
	EXPECT_TRUE (bar.editor_meter_peak_display ().get_visible ());
	UIConfiguration::instance ().set_show_editor_meter (true);
	EXPECT_TRUE (meter_column->get_visible ());

	/* the session closed, the meter and its peak display go; the next
	 * session's meter brings the display back, and it lights again */
	bar.set_session (nullptr);
	iterate_for (100);
	EXPECT_FALSE (bar.editor_meter ());
	EXPECT_FALSE (bar.editor_meter_peak_display ().get_visible ());
	bar.set_session (session ());
	iterate_for (100);
	ASSERT_TRUE (bar.editor_meter ());
	EXPECT_TRUE (bar.editor_meter_peak_display ().get_visible ());
	EXPECT_EQ (bar.editor_meter_peak_display ().get_name (), "meterbridge peakindicator");
	Gtk::Table* table = dynamic_cast<Gtk::Table*> (bar.editor_meter ()->get_parent ());
	ASSERT_TRUE (table);
	EXPECT_EQ (table->get_default_row_spacing (), 3u);
	EXPECT_EQ (table->get_default_col_spacing (), 3u);
	dummy->set_generator (0, VELMOR::DummyBackend::SineWave, 1000.f, 0.9f);
	t->monitoring_control ()->set_value ((double) VELMOR::MonitorInput, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([&] { return bar.editor_meter_peak_display ().active_state () == ExplicitActive; }, 3000));
	dummy->set_generator (0, VELMOR::DummyBackend::Silence);
	t->monitoring_control ()->set_value ((double) VELMOR::MonitorDisk, ZELT::Controllable::NoGroup);

	UIConfiguration::instance ().set_meter_peak (0.f);
	session ()->remove_route (t);
}

/* The feedback alert: hidden while the graph is sound; "Feedback" after the
 * engine finds a loop, "No Align" with only ambiguous latency, lit in both
 * blink phases (the blink alternates its colour). */
TEST_F (TransportBar, FeedbackAlertShowsFeedbackThenAmbiguousLatency)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	const bool strobe_was = uic.get_no_strobe (), blink_was = uic.get_blink_alert_indicators ();
	uic.set_no_strobe (false);
	uic.set_blink_alert_indicators (true);
	ApplicationBarInAWindow framed;
	ApplicationBar& bar = framed.bar;
	iterate_for (50);
	VelmorWidgets::VelmorButton& alert = bar.feedback_alert_button ();
	/* its tooltip, and the peak display's */
	EXPECT_EQ (alert.get_tooltip_text (), "When lit, there is a ports connection issue, leading to feedback loop or ambiguous alignment.\nThis is caused by connecting an output back to some input (feedback), or by multiple connections from a source to the same output via different paths (ambiguous latency, record alignment).");
	EXPECT_EQ (bar.editor_meter_peak_display ().get_tooltip_text (), "Reset All Peak Meters");

	bar.blink_handler (true);
	EXPECT_FALSE (alert.get_visible ());
	EXPECT_FALSE (alert.get_active ());

	bar.feedback_detected ();
	for (bool phase : { true, false }) {
		SCOPED_TRACE (phase);
		bar.blink_handler (phase);
		EXPECT_TRUE (alert.get_visible ());
		EXPECT_TRUE (alert.get_active ());
		EXPECT_EQ (alert.get_text (), "Feedback");
	}

	/* on screen the blink is the body's colour: its own active colour in
	 * one phase, the theme's "feedback alert: alt active" in the other (a
	 * lit button of that colour beside it is drawn the same) */
	auto body_at = [] (VelmorWidgets::VelmorButton& b) {
		iterate_for (20);
		const int ox = b.get_has_window () ? 0 : b.get_allocation ().get_x ();
		const int oy = b.get_has_window () ? 0 : b.get_allocation ().get_y ();
		Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (b.get_window ()), ox + 4, oy + b.get_height () / 2, 1, 1);
		guint8 const* p = pb->get_pixels ();
		return (p[0] << 16) | (p[1] << 8) | p[2];
	};
	ASSERT_TRUE (wait_for ([&] { iterate_for (10); return alert.get_height () > 1; }, 3000)) << "the alert shown is laid out";
	Gtk::Window rw;
	VelmorWidgets::VelmorButton ref;
	ref.set_name ("feedback alert");
	ref.set_text (alert.get_text ());
	ref.set_size_request (alert.get_width (), alert.get_height ());
	ref.set_active (true);
	ref.set_active_color (uic.color ("feedback alert: alt active"));
	rw.add (ref);
	/* apart from the bar: a covered window reads back what covers it */
	rw.move (900, 500);
	rw.show_all ();
	VelmorWidgets::VelmorButton plain;
	plain.set_name ("feedback alert");
	plain.set_text (alert.get_text ());
	plain.set_size_request (alert.get_width (), alert.get_height ());
	plain.set_active (true);
	Gtk::Window pw;
	pw.add (plain);
	pw.move (900, 700);
	pw.show_all ();
	ASSERT_TRUE (wait_for ([&] { iterate_for (10); return ref.get_height () == alert.get_height () && plain.get_height () == alert.get_height (); }, 3000));
	ASSERT_NE (body_at (ref), body_at (plain)) << "the theme's alternate colour is its own";
	/* the program's blink timer drives the bar too (every 240 ms): a phase
	 * read counts only when no tick came between setting it and reading it */
	int ticks = 0;
	sigc::connection counting = Timers::blink_connect ([&ticks] (bool) { ++ticks; });
	auto alert_in_phase = [&] (bool phase) {
		for (int tries = 0; tries < 20; ++tries) {
			const int before = ticks;
			bar.blink_handler (phase);
			const int colour = body_at (alert);
			if (ticks == before) {
				return colour;
			}
		}
		ADD_FAILURE () << "the blink timer ticked during every read";
		return -1;
	};
	EXPECT_EQ (body_at (ref), alert_in_phase (false)) << "the off phase in the alternate colour";
	EXPECT_EQ (body_at (plain), alert_in_phase (true)) << "the on phase in the button's own colour";
	EXPECT_EQ (body_at (ref), alert_in_phase (false));
	counting.disconnect ();
	bar.successful_graph_sort ();
	bar.blink_handler (true);
	EXPECT_FALSE (alert.get_visible ());

	/* a port reached by paths of two latencies: recordings cannot line up */
	ASSERT_TRUE (session ()->master_out ());
	std::shared_ptr<VELMOR::Port> port = session ()->master_out ()->output ()->nth (0);
	ASSERT_TRUE (port);
	const VELMOR::LatencyRange range_was = port->public_latency_range (true);
	port->set_public_latency_range (VELMOR::LatencyRange { 0, 256 }, true);
	session ()->LatencyUpdated ();
	ASSERT_TRUE (wait_for ([&] { bar.blink_handler (false); return alert.get_visible () && alert.get_text () == "No Align"; }, 3000));
	EXPECT_TRUE (alert.get_active ());
	bar.blink_handler (true);
	EXPECT_TRUE (alert.get_active ());
	EXPECT_EQ (alert.get_text (), "No Align");
	/* feedback takes the text over while it lasts */
	bar.feedback_detected ();
	bar.blink_handler (true);
	EXPECT_EQ (alert.get_text (), "Feedback");
	bar.successful_graph_sort ();

	port->set_public_latency_range (range_was, true);
	session ()->LatencyUpdated ();
	ASSERT_TRUE (wait_for ([&] { bar.blink_handler (true); return !alert.get_visible (); }, 3000));
	EXPECT_FALSE (alert.get_active ());
	EXPECT_EQ (alert.get_text (), "Feedback");
	uic.set_no_strobe (strobe_was);
	uic.set_blink_alert_indicators (blink_was);
}

/* A bar given a session that solos lights its solo alert then, not at
 * the next blink; one given a session that does not leaves it dark. */
TEST_F (TransportBar, ABarBoundToASoloingSessionLightsItsSoloAlertAtOnce)
{
	VELMOR::AudioTrackList tl = session ()->new_audio_track (1, 2, 0, 1, "soloed", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<VELMOR::AudioTrack> t = tl.front ();
	for (bool solo : { true, false }) {
		SCOPED_TRACE (solo);
		t->solo_control ()->set_value (solo ? 1 : 0, ZELT::Controllable::NoGroup);
		ASSERT_TRUE (wait_for ([&] { return session ()->soloing () == solo; }, 3000));
		/* bound with no turn of the event loop between: no blink came */
		ApplicationBarInAWindow framed;
		EXPECT_EQ (framed.bar.solo_alert_button ().get_active (), solo);
	}
	session ()->remove_route (t);
}

/* A solo-isolated track alone lights the solo alert at the blink, as a
 * soloed one does; it blinks with the phase and goes dark with the isolate. */
TEST_F (TransportBar, ASoloIsolatedTrackLightsTheSoloAlertAtTheBlink)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	const bool strobe_was = uic.get_no_strobe ();
	const bool blink_was = uic.get_blink_alert_indicators ();
	uic.set_no_strobe (false);
	uic.set_blink_alert_indicators (true);
	VELMOR::AudioTrackList tl = session ()->new_audio_track (1, 2, 0, 1, "isolated", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<VELMOR::AudioTrack> t = tl.front ();
	ApplicationBarInAWindow framed;
	ApplicationBar& bar = framed.bar;
	VelmorWidgets::VelmorButton& alert = bar.solo_alert_button ();

	t->solo_isolate_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (wait_for ([] { return session ()->solo_isolated (); }, 3000));
	ASSERT_FALSE (session ()->soloing ());
	ASSERT_FALSE (session ()->listening ());
	bar.blink_handler (true);
	EXPECT_TRUE (alert.get_active ()) << "an isolated track does not light the solo alert";
	bar.blink_handler (false);
	EXPECT_FALSE (alert.get_active ());

	t->solo_isolate_control ()->set_value (0, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (wait_for ([] { return !session ()->solo_isolated (); }, 3000));
	bar.blink_handler (true);
	EXPECT_FALSE (alert.get_active ());
	session ()->remove_route (t);
	uic.set_no_strobe (strobe_was);
	uic.set_blink_alert_indicators (blink_was);
}

namespace {

/* An audition of a minute of a quiet tone (a file written to the test
 * home), started: it plays on until it is called off. False when the file
 * could not be written or read as a region. */
bool
start_a_long_audition ()
{
	const std::string path = transport_test::home () + "/audition.wav";
	const std::string bytes = test_support::float_wav_bytes (std::vector<float> (48000 * 60, 0.01f));
	if (!g_file_set_contents (path.c_str (), bytes.data (), (gssize) bytes.size (), nullptr)) {
		return false;
	}
	std::shared_ptr<VELMOR::Region> file = audition_region_for_file (*session (), path);
	if (!file) {
		return false;
	}
	session ()->audition_region (file);
	return true;
}

} // namespace

/* An audition starting or ending changes the alert and the transport's
 * sensitivity one turn of the GUI loop later, also when told in the GUI
 * thread itself; a real audition lights the alert until it ends. (Told of
 * an audition the session does not have, the alert's blink puts its light
 * out again: the deferral is looked at by what the blink leaves alone.) */
TEST_F (TransportBar, TheAuditionAlertFollowsOneTurnOfTheLoopLater)
{
	Glib::RefPtr<Gtk::Action> roll = ActionManager::get_action ("Transport", "Roll");
	ASSERT_TRUE (roll);
	ApplicationBarInAWindow framed;
	ApplicationBar& bar = framed.bar;
	VelmorWidgets::VelmorButton& alert = bar.auditioning_alert_button ();
	iterate_for (20);
	ASSERT_TRUE (roll->is_sensitive ());
	ASSERT_FALSE (alert.get_active ());

	bar.auditioning_changed (true);
	EXPECT_TRUE (roll->is_sensitive ()) << "the transport was held at once";
	EXPECT_TRUE (wait_for ([&] { return alert.get_sensitive () && !roll->is_sensitive (); }, 3000));

	bar.auditioning_changed (false);
	EXPECT_TRUE (alert.get_sensitive ()) << "the audition alert changed at once";
	EXPECT_FALSE (roll->is_sensitive ());
	EXPECT_TRUE (wait_for ([&] { return !alert.get_sensitive () && roll->is_sensitive (); }, 3000));

	/* a steady light, not a blinking one, to look at */
	UIConfiguration& uic = UIConfiguration::instance ();
	const bool strobe_was = uic.get_no_strobe ();
	uic.set_no_strobe (true);
	ASSERT_TRUE (start_a_long_audition ());
	EXPECT_TRUE (wait_for ([&] { return alert.get_active () && alert.get_sensitive () && !roll->is_sensitive (); }, 5000));
	EXPECT_TRUE (session ()->is_auditioning ());
	session ()->cancel_audition ();
	EXPECT_TRUE (wait_for ([&] { return !alert.get_active () && !alert.get_sensitive () && roll->is_sensitive (); }, 5000));
	EXPECT_FALSE (session ()->is_auditioning ());
	uic.set_no_strobe (strobe_was);
}

/* A page's bar made and given the session while an audition holds the
 * transport (a page first shown during it) leaves the transport held, and
 * the audition's end frees it. */
TEST_F (TransportBar, ABarBoundDuringAnAuditionLeavesTheTransportHeldUntilItEnds)
{
	Glib::RefPtr<Gtk::Action> roll = ActionManager::get_action ("Transport", "Roll");
	ASSERT_TRUE (roll);
	ApplicationBarInAWindow first;
	iterate_for (20);
	ASSERT_TRUE (roll->is_sensitive ());
	first.bar.auditioning_changed (true);
	ASSERT_TRUE (wait_for ([&] { return !roll->is_sensitive (); }, 3000));

	ApplicationBarInAWindow later;
	iterate_for (20);
	EXPECT_FALSE (roll->is_sensitive ()) << "binding a bar freed the transport during the audition";
	EXPECT_FALSE (ActionManager::get_action ("Transport", "GotoStart")->is_sensitive ());

	first.bar.auditioning_changed (false);
	later.bar.auditioning_changed (false);
	EXPECT_TRUE (wait_for ([&] { return roll->is_sensitive (); }, 3000));
}

/* The same with a file really auditioned: the page's bar bound during it
 * leaves the transport held, and calling the audition off frees it. */
TEST_F (TransportBar, ABarBoundWhileAFileIsAuditionedLeavesTheTransportHeldUntilItIsCalledOff)
{
	Glib::RefPtr<Gtk::Action> roll = ActionManager::get_action ("Transport", "Roll");
	ASSERT_TRUE (roll);
	ApplicationBarInAWindow first;
	iterate_for (20);
	ASSERT_TRUE (roll->is_sensitive ());
	ASSERT_TRUE (start_a_long_audition ());
	ASSERT_TRUE (wait_for ([] { return session ()->is_auditioning (); }, 5000));
	ASSERT_TRUE (wait_for ([&] { return !roll->is_sensitive (); }, 3000));

	ApplicationBarInAWindow later;
	iterate_for (20);
	EXPECT_TRUE (session ()->is_auditioning ());
	EXPECT_FALSE (roll->is_sensitive ()) << "binding a bar freed the transport during the audition";
	EXPECT_FALSE (ActionManager::get_action ("Transport", "GotoStart")->is_sensitive ());

	session ()->cancel_audition ();
	EXPECT_TRUE (wait_for ([] { return !session ()->is_auditioning (); }, 5000));
	EXPECT_TRUE (wait_for ([&] { return roll->is_sensitive (); }, 3000));
}

/* A bar laid out after the program's session was bound (a page made when
 * first shown) leaves the transport actions, which every page's bar
 * shares, usable; its own shuttle waits until the bar is given the
 * session. */
TEST_F (TransportBar, ABarLaidOutAfterTheSessionLeavesTheTransportUsableAndItsShuttleWaits)
{
	Glib::RefPtr<Gtk::Action> roll = ActionManager::get_action ("Transport", "Roll");
	ASSERT_TRUE (roll);
	ASSERT_TRUE (roll->is_sensitive ());
	Gtk::Window w;
	ApplicationBar bar;
	w.add (bar);
	w.show_all ();
	iterate_for (20);
	EXPECT_TRUE (roll->is_sensitive ()) << "a later bar's layout took the transport from the bound session";
	EXPECT_FALSE (bar.shuttle ().get_sensitive ());
	bar.set_session (session ());
	EXPECT_TRUE (roll->is_sensitive ());
	EXPECT_TRUE (bar.shuttle ().get_sensitive ());
}

/* The feedback alert, shown and hidden again, leaves the bar's width and
 * its window's as they were (the window keeps its place: a wider one
 * would grow off the screen's right), and lies within the bar. */
TEST_F (TransportBar, TheFeedbackAlertShownLeavesTheBarAndItsWindowAsWide)
{
	ApplicationBarInAWindow framed;
	ApplicationBar& bar = framed.bar;
	bar.blink_handler (true);
	iterate_for (50);
	const int bar_width = bar.size_request ().width;
	ASSERT_TRUE (wait_for ([&] { iterate_for (10); return framed.w.get_width () == bar_width; }, 3000)) << framed.w.get_width () << " " << bar_width;

	bar.feedback_detected ();
	bar.blink_handler (true);
	VelmorWidgets::VelmorButton& alert = bar.feedback_alert_button ();
	ASSERT_TRUE (wait_for ([&] { iterate_for (10); return alert.get_mapped () && alert.get_width () > 1; }, 3000));
	EXPECT_EQ (bar.size_request ().width, bar_width);
	iterate_for (50);
	EXPECT_EQ (framed.w.get_width (), bar_width);
	/* whole, within the bar */
	EXPECT_GE (alert.get_width (), alert.size_request ().width);
	int x = 0, y = 0;
	ASSERT_TRUE (alert.translate_coordinates (bar, 0, 0, x, y));
	EXPECT_GE (x, 0);
	EXPECT_LE (x + alert.get_width (), bar.get_width ());

	bar.successful_graph_sort ();
	bar.blink_handler (true);
	EXPECT_FALSE (alert.get_visible ());
	EXPECT_EQ (bar.size_request ().width, bar_width);
}

TEST_F (TransportBar, OptionalColumnsFollowTheirOptions)
{
	ApplicationBarInAWindow framed;
	ApplicationBar& bar = framed.bar;
	Gtk::Window& w = framed.w;
	iterate_for (50);
	UIConfiguration& uic = UIConfiguration::instance ();
	/* hidden by default; an option shows its column, a show_all of the page does not */
	EXPECT_FALSE (bar.cue_play_button ().get_visible ());
	uic.set_show_toolbar_cuectrl (true);
	EXPECT_TRUE (bar.cue_play_button ().get_visible ());
	uic.set_show_toolbar_selclock (true);
	ASSERT_TRUE (bar.time_info_box ());
	EXPECT_TRUE (bar.time_info_box ()->get_visible ());
	uic.set_show_toolbar_selclock (false);
	w.show_all ();
	EXPECT_FALSE (bar.time_info_box ()->get_visible ());

	/* the cue button flips whether cue markers trigger their cues, and lights so */
	const VELMOR::CueBehavior was = session ()->config.get_cue_behavior ();
	bar.cue_play_button ().signal_clicked ();
	EXPECT_EQ ((int) session ()->config.get_cue_behavior (), (int) was ^ VELMOR::FollowCues);
	EXPECT_TRUE (wait_for ([&] { return (bar.cue_play_button ().active_state () != Off) == (bool) (session ()->config.get_cue_behavior () & VELMOR::FollowCues); }, 3000));
	bar.cue_play_button ().signal_clicked ();
	EXPECT_EQ (session ()->config.get_cue_behavior (), was);
	uic.set_show_toolbar_cuectrl (false);

	/* an outside sync source shows the sync button whatever the option said */
	uic.set_show_toolbar_sync (false);
	EXPECT_FALSE (bar.sync_button ().get_visible ());
	session ()->config.set_external_sync (true);
	bar.blink_handler (true);
	EXPECT_TRUE (uic.get_show_toolbar_sync ());
	EXPECT_TRUE (bar.sync_button ().get_visible ());
	session ()->config.set_external_sync (false);
	uic.set_show_toolbar_sync (false);
/* with no latency in the session */
	EXPECT_EQ (bar.route_latency_value ().get_text (), "No Latency");
}

namespace {

/* a mini timeline 600 pixels wide in a window of its own, on the
 * session, showing two minutes */
struct ShownMiniTimeline {
	ShownMiniTimeline ()
	{
		w.add (mt);
		mt.set_size_request (600, 30);
		w.show_all ();
		mt.set_session (session ());
		mt.set_span (120);
	}
	Gtk::Window w;
	MiniTimeline mt;
};

} // namespace

TEST_F (TransportBar, MiniTimelineCentresThePlayheadAndJumps)
{
	ShownMiniTimeline shown;
	MiniTimeline& mt = shown.mt;
	iterate_for (100);
	ASSERT_EQ (mt.get_width (), 600);
	ASSERT_GT (mt.label_count (), 0);
	/* the labels are whole seconds apart, enough to cover the span */
	EXPECT_EQ (mt.label_step () % 48000, 0);
	EXPECT_GE (mt.label_step () * mt.label_count (), 48000 * 120);
	session ()->request_locate (48000 * 90);
	ASSERT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 * 90; }, 3000));
	mt.queue_draw ();
	iterate_for (100);
	/* 120 s across 600 pixels: 9600 samples a pixel, the playhead in the middle */
	EXPECT_NEAR (mt.sample_to_x (48000 * 90), 300.0, 0.5);
	EXPECT_EQ (mt.x_to_sample (400), 48000 * 90 + 100 * 9600);
	/* a wheel step is a sixtieth of the span: two seconds */
	EXPECT_EQ (mt.scroll_target (true, 0), 48000 * 92);
	EXPECT_EQ (mt.scroll_target (false, 0), 48000 * 88);
	/* a click locates under the pointer */
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = 1;
	ev.x = 400;
	ev.y = 10;
	mt.event ((GdkEvent*) &ev);
	EXPECT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 * 90 + 960000; }, 3000)) << session ()->transport_sample ();
	/* a shorter span: closer labels */
	const VELMOR::samplecnt_t step = mt.label_step ();
	mt.set_span (30);
	EXPECT_LT (mt.label_step (), step);
	EXPECT_GT (mt.label_step (), 0);
}

/* The marks around the playhead are flags with their names and click
 * targets (an "xrun" mark is not shown), a mark beyond the window is an
 * arrow at the edge, and a click while the pointer is over a target locates
 * to its mark. */
TEST_F (TransportBar, MiniTimelineShowsMarksAndLocatesToTheOneUnderThePointer)
{
	using VELMOR::Location;
	Location* verse = new Location (*session (), Temporal::timepos_t (48000 * 95), Temporal::timepos_t (48000 * 95), "verse", Location::IsMark);
	Location* xrun = new Location (*session (), Temporal::timepos_t (48000 * 92), Temporal::timepos_t (48000 * 92), "xrun3", Location::IsMark);
	Location* far = new Location (*session (), Temporal::timepos_t (48000 * 400), Temporal::timepos_t (48000 * 400), "outro", Location::IsMark);
	for (Location* l : { verse, xrun, far }) {
		session ()->locations ()->add (l);
	}
	ShownMiniTimeline shown;
	MiniTimeline& mt = shown.mt;
	session ()->request_locate (48000 * 90);
	ASSERT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 * 90; }, 3000));
	auto target_at = [&] (VELMOR::samplepos_t p) -> MiniTimeline::ClickTarget const* {
		for (auto const& t : mt.click_targets ()) {
			if (t.position == p) {
				return &t;
			}
		}
		return nullptr;
	};
	ASSERT_TRUE (wait_for ([&] { mt.queue_draw (); iterate_for (20); return target_at (48000 * 95) != nullptr; }, 3000)) << mt.click_targets ().size () << " targets, " << mt.label_count () << " labels";
	MiniTimeline::ClickTarget const* t = target_at (48000 * 95);
	/* the flag at the mark's x, its label to the right */
	EXPECT_NEAR (t->left, mt.sample_to_x (48000 * 95), 4);
	EXPECT_GT (t->right, t->left + 10);
	EXPECT_FALSE (t->hovered);
	EXPECT_EQ (target_at (48000 * 92), nullptr);
	/* the mark beyond the window's right end: an arrow at the edge */
	MiniTimeline::ClickTarget const* edge = target_at (48000 * 400);
	ASSERT_NE (edge, nullptr);
	EXPECT_EQ (edge->right, mt.get_width () - 3);

	/* the pointer over the flag: the target is hovered, and a click goes there */
	GdkEventMotion mo = {};
	mo.type = GDK_MOTION_NOTIFY;
	mo.window = mt.get_window ()->gobj ();
	mo.x = (t->left + t->right) / 2;
	mo.y = 5;
	mt.event ((GdkEvent*) &mo);
	ASSERT_TRUE (wait_for ([&] { iterate_for (20); MiniTimeline::ClickTarget const* h = target_at (48000 * 95); return h && h->hovered; }, 3000));
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = 1;
	ev.x = mo.x;
	ev.y = 5;
	mt.event ((GdkEvent*) &ev);
	EXPECT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 * 95; }, 3000)) << session ()->transport_sample ();
	/* the pointer gone: nothing is hovered */
	GdkEventCrossing lv = {};
	lv.type = GDK_LEAVE_NOTIFY;
	lv.window = mt.get_window ()->gobj ();
	mt.event ((GdkEvent*) &lv);
	mt.queue_draw ();
	EXPECT_TRUE (wait_for ([&] { iterate_for (20); for (auto const& x : mt.click_targets ()) { if (x.hovered) return false; } return true; }, 3000));
	for (Location* l : { verse, xrun, far }) {
		session ()->locations ()->remove (l);
	}
}

/* At the session's start nothing lies left of zero: a click there and a
 * wheel step back both locate to zero. A mark named "Xrun..." is the user's
 * and shows; only the engine's "xrun" marks are left out. In bars and beats
 * the labels read "<bar>|00|00" at bar starts, and follow the primary
 * clock's mode at once. */
TEST_F (TransportBar, MiniTimelineAtZeroMarkNamesAndBarLabels)
{
	using VELMOR::Location;
	Location* user_mark = new Location (*session (), Temporal::timepos_t (48000 * 10), Temporal::timepos_t (48000 * 10), "Xrun of the band", Location::IsMark);
	session ()->locations ()->add (user_mark);
	ShownMiniTimeline shown;
	MiniTimeline& mt = shown.mt;
	session ()->request_locate (0);
	ASSERT_TRUE (wait_for ([] { return session ()->transport_sample () == 0; }, 3000));
	mt.queue_draw ();
	iterate_for (100);
	EXPECT_NEAR (mt.sample_to_x (0), 300.0, 0.5);
	EXPECT_EQ (mt.x_to_sample (100), 0) << "left of zero is zero";
	EXPECT_EQ (mt.scroll_target (false, 0), 0);
	session ()->request_locate (48000 * 5);
	ASSERT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 * 5; }, 3000));
	ASSERT_TRUE (wait_for ([&] { iterate_for (20); return mt.sample_to_x (48000 * 5) > 299.0 && mt.sample_to_x (48000 * 5) < 301.0; }, 3000));
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = 1;
	ev.x = 10;
	ev.y = 10;
	mt.event ((GdkEvent*) &ev);
	EXPECT_TRUE (wait_for ([] { return session ()->transport_sample () == 0; }, 3000)) << session ()->transport_sample ();
	ASSERT_TRUE (wait_for ([&] {
		mt.queue_draw ();
		iterate_for (20);
		for (auto const& t : mt.click_targets ()) {
			if (t.position == 48000 * 10) {
				return true;
			}
		}
		return false;
	}, 3000)) << "the user's \"Xrun\" mark is not shown";

	/* bars and beats: 120 bpm in 4/4, a bar every two seconds */
	const AudioClock::Mode was = app ()->primary ()->mode ();
	app ()->primary ()->set_mode (AudioClock::BBT);
	EXPECT_TRUE (wait_for ([&] { iterate_for (20); return mt.format_time (48000 * 4) == "3|00|00"; }, 3000)) << mt.format_time (48000 * 4);
	EXPECT_EQ (mt.format_time (0), "1|00|00");
	app ()->primary ()->set_mode (AudioClock::Samples);
	EXPECT_TRUE (wait_for ([&] { iterate_for (20); return mt.format_time (48000 * 4) != "3|00|00"; }, 3000));
	app ()->primary ()->set_mode (was);
	session ()->locations ()->remove (user_mark);
}

/* Cue markers are drawn on their row and can be clicked like marks (a
 * numbered cue and the stop-all cue alike); a right click offers the six
 * spans with the session's one chosen, and a choice narrows or widens what
 * the timeline shows; a larger font after a DPI reset gives fewer labels. */
TEST_F (TransportBar, MiniTimelineCuesSpanMenuAndFontSize)
{
	using VELMOR::Location;
	Location* cue = new Location (*session (), Temporal::timepos_t (48000 * 93), Temporal::timepos_t (48000 * 93), "cue", Location::IsCueMarker, 2);
	Location* stop = new Location (*session (), Temporal::timepos_t (48000 * 97), Temporal::timepos_t (48000 * 97), "stop", Location::IsCueMarker, INT32_MAX);
	for (Location* l : { cue, stop }) {
		session ()->locations ()->add (l);
	}
	ShownMiniTimeline shown;
	MiniTimeline& mt = shown.mt;
	session ()->request_locate (48000 * 90);
	ASSERT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 * 90; }, 3000));
	auto has_target = [&] (VELMOR::samplepos_t p) {
		for (auto const& t : mt.click_targets ()) {
			if (t.position == p) {
				return true;
			}
		}
		return false;
	};
	EXPECT_TRUE (wait_for ([&] { mt.queue_draw (); iterate_for (20); return has_target (48000 * 93) && has_target (48000 * 97); }, 3000))
	        << "the cue markers are not drawn where they can be clicked";

	/* the span menu: six choices, the session's span chosen */
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 3;
	ev.x = 100;
	ev.y = 10;
	ev.window = mt.get_window ()->gobj ();
	mt.event ((GdkEvent*) &ev);
	iterate_for (50);
	Gtk::Menu* menu = nullptr;
	for (Gtk::Window* t : Gtk::Window::list_toplevels ()) {
		if (Gtk::Menu* m = dynamic_cast<Gtk::Menu*> (t->get_child ())) {
			if (m->get_visible ()) {
				menu = m;
			}
		}
	}
	ASSERT_NE (menu, nullptr) << "no span menu";
	std::vector<std::string> labels;
	std::string chosen;
	Gtk::RadioMenuItem* five = nullptr;
	for (Gtk::Widget* c : menu->get_children ()) {
		if (Gtk::RadioMenuItem* mi = dynamic_cast<Gtk::RadioMenuItem*> (c)) {
			labels.push_back (mi->get_label ());
			if (mi->get_active ()) {
				chosen = mi->get_label ();
			}
			if (mi->get_label () == "5 mins") {
				five = mi;
			}
		}
	}
	EXPECT_EQ (labels, (std::vector<std::string> { "30 sec", "1 min", "2 mins", "5 mins", "10 mins", "20 mins" }));
	EXPECT_EQ (chosen, "2 mins");
	const VELMOR::samplepos_t narrow = mt.x_to_sample (0);
	ASSERT_NE (five, nullptr);
	five->activate ();
	menu->popdown ();
	EXPECT_TRUE (wait_for ([&] { iterate_for (20); return session ()->config.get_minitimeline_span () == 300; }, 3000));
	EXPECT_TRUE (wait_for ([&] { iterate_for (20); return mt.x_to_sample (0) < narrow; }, 3000)) << "the wider span shows no more of the past";

	/* a bigger font: fewer labels fit */
	UIConfiguration& ui = UIConfiguration::instance ();
	const int32_t was = ui.get_font_scale ();
	iterate_for (50);
	const int before = mt.label_count ();
	ASSERT_GT (before, 1);
	ui.set_font_scale (was * 2);
	ui.reset_dpi ();
	EXPECT_TRUE (wait_for ([&] { mt.queue_draw (); iterate_for (20); return mt.label_count () > 0 && mt.label_count () < before; }, 3000))
	        << before << " labels before, " << mt.label_count () << " after";
	ui.set_font_scale (was);
	ui.reset_dpi ();
	iterate_for (50);
	mt.set_span (120);
	for (Location* l : { cue, stop }) {
		session ()->locations ()->remove (l);
	}
}

/* In bars and beats, a tempo change redraws the timeline's labels at once:
 * at 60 bpm a bar lasts twice as long, so the picture changes. */
TEST_F (TransportBar, MiniTimelineRedrawsItsBarsWhenTheTempoChanges)
{
	ShownMiniTimeline shown;
	MiniTimeline& mt = shown.mt;
	const AudioClock::Mode was = app ()->primary ()->mode ();
	app ()->primary ()->set_mode (AudioClock::BBT);
	session ()->request_locate (48000 * 30);
	ASSERT_TRUE (wait_for ([] { return session ()->transport_sample () == 48000 * 30; }, 3000));
	ASSERT_TRUE (wait_for ([&] { iterate_for (20); return mt.format_time (48000 * 4) == "3|00|00"; }, 3000));
	auto picture = [&] () {
		iterate_for (50);
		Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (mt.get_window ()), mt.get_allocation ().get_x (), mt.get_allocation ().get_y (), mt.get_width (), mt.get_height ());
		return pb ? std::string ((char const*) pb->get_pixels (), pb->get_rowstride () * pb->get_height ()) : std::string ();
	};
	const std::string at_120 = picture ();
	ASSERT_FALSE (at_120.empty ());

	Temporal::TempoMap::WritableSharedPtr tm = Temporal::TempoMap::write_copy ();
	tm->set_tempo (Temporal::Tempo (60, 4), Temporal::timepos_t (Temporal::Beats ()));
	Temporal::TempoMap::update (tm);
	EXPECT_EQ (mt.format_time (48000 * 4), "2|00|00");
	EXPECT_TRUE (wait_for ([&] { return picture () != at_120; }, 3000)) << "the labels were not drawn again for the new tempo";

	tm = Temporal::TempoMap::write_copy ();
	tm->set_tempo (Temporal::Tempo (120, 4), Temporal::timepos_t (Temporal::Beats ()));
	Temporal::TempoMap::update (tm);
	app ()->primary ()->set_mode (was);
}

/* The timeline centres on the playhead where the editor shows it: while a
 * control surface scrolls the editor's playhead ahead of the transport,
 * the timeline goes with the editor's; then the transport locates there. */
TEST_F (TransportBar, MiniTimelineCentresOnThePlayheadWhereTheEditorShowsIt)
{
	Editor* editor = dynamic_cast<Editor*> (PublicEditor::instance ());
	ASSERT_TRUE (editor);
	const VELMOR::samplepos_t here = 48000 * 30;
	session ()->request_locate (here);
	ASSERT_TRUE (wait_for ([&] { return session ()->transport_sample () == here; }, 3000));
	ShownMiniTimeline shown;
	MiniTimeline& mt = shown.mt;
	/* 120 s across 600 pixels: 9600 samples a pixel */
	auto centred_on = [&] (VELMOR::samplepos_t p) { return std::fabs (mt.sample_to_x (p) - 300) < 1; };
	ASSERT_TRUE (wait_for ([&] { iterate_for (10); return mt.get_width () == 600 && centred_on (here); }, 3000));

	ASSERT_GT (editor->current_page_samples (), 0);
	editor->control_scroll (96000.f / (float) editor->current_page_samples ());
	const VELMOR::samplepos_t target = editor->playhead_cursor_sample ();
	ASSERT_GT (target, here + 5 * 9600) << "the surface did not move the editor's playhead";
	/* the surface keeps scrolling on the spot: the transport stays */
	EXPECT_TRUE (wait_for ([&] {
		editor->control_scroll (0.f);
		iterate_for (10);
		return centred_on (target);
	}, 3000)) << "the timeline is not centred on the editor's playhead: " << mt.sample_to_x (target);
	EXPECT_EQ (session ()->transport_sample (), here);
	EXPECT_GT (std::fabs (mt.sample_to_x (here) - 300), 4.);
	/* a click goes from where the timeline is centred */
	EXPECT_EQ (mt.x_to_sample (400), target + 100 * 9600);

	EXPECT_TRUE (wait_for ([&] { return session ()->transport_sample () == target; }, 3000));
	iterate_for (100);
	EXPECT_TRUE (centred_on (target));
}

/* A theme change shows on the timeline at once: its ground and its playhead
 * in their new colours, with the transport standing (the tick draws the
 * timeline again only when the playhead moves). */
TEST_F (TransportBar, MiniTimelineTakesAThemeChangeAtOnce)
{
	ASSERT_TRUE (Zedor2ezu::CairoTheme::flat_buttons ()) << "the glossy highlight would tint the colours looked at";
	const VELMOR::samplepos_t here = 48000 * 30;
	session ()->request_locate (here);
	ASSERT_TRUE (wait_for ([&] { return session ()->transport_sample () == here; }, 3000));
	ShownMiniTimeline shown;
	MiniTimeline& mt = shown.mt;
	ASSERT_TRUE (wait_for ([&] { iterate_for (10); return mt.get_width () == 600 && std::fabs (mt.sample_to_x (here) - 300) < 1; }, 3000));
	/* the playhead in the middle; the ground alone left of the inner edge */
	ASSERT_NO_FATAL_FAILURE (takes_a_theme_change_at_once (mt, 300, mt.get_height () - 8, "ruler base"));
	EXPECT_EQ (session ()->transport_sample (), here);
}

/* Which button's release locates: on the locator the first button's
 * alone, over a highlighted mark as elsewhere; on the mini timeline a
 * highlighted mark takes any button's release, and elsewhere only the
 * first button's locates. */
TEST_F (TransportBar, StripsLocateForTheButtonsTheirOwnRulesName)
{
	SessionOfTenSeconds ten;
	KeptMark verse ("verse", 48000 * 3);
	const VELMOR::samplepos_t here = 48000 * 2;
	struct Case {
		const char* what;
		bool locator;
		guint button;
		bool on_mark;
		bool locates;
	};
	const Case cases[] = {
		{ "locator, first button on the mark", true, 1, true, true },
		{ "locator, third button on the mark", true, 3, true, false },
		{ "locator, second button on the mark", true, 2, true, false },
		{ "locator, third button elsewhere", true, 3, false, false },
		{ "timeline, first button on the mark", false, 1, true, true },
		{ "timeline, third button on the mark", false, 3, true, true },
		{ "timeline, second button on the mark", false, 2, true, true },
		{ "timeline, third button elsewhere", false, 3, false, false },
		{ "timeline, first button elsewhere", false, 1, false, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		session ()->request_locate (here);
		ASSERT_TRUE (wait_for ([&] { return session ()->transport_sample () == here; }, 3000));
		std::unique_ptr<MiniLocatorInAWindow> locator;
		std::unique_ptr<ShownMiniTimeline> timeline;
		Gtk::Widget* strip;
		std::function<bool ()> mark_hovered;
		std::function<int ()> mark_x;
		if (c.locator) {
			locator.reset (new MiniLocatorInAWindow (30));
			ASSERT_NO_FATAL_FAILURE (locator->mapped ());
			MiniLocator& ml = locator->ml;
			strip = &ml;
			mark_hovered = [&ml] { for (auto const& t : ml.click_targets ()) { if (t.where == 48000 * 3) return t.hovered; } return false; };
			mark_x = [&ml] { return (int) ml.sample_to_x (48000 * 3); };
		} else {
			timeline.reset (new ShownMiniTimeline);
			MiniTimeline& mt = timeline->mt;
			strip = &mt;
			ASSERT_TRUE (wait_for ([&] { iterate_for (10); return mt.get_width () == 600 && std::fabs (mt.sample_to_x (here) - 300) < 1; }, 3000));
			mark_hovered = [&mt] { for (auto const& t : mt.click_targets ()) { if (t.position == 48000 * 3) return t.hovered; } return false; };
			mark_x = [&mt] { return (int) mt.sample_to_x (48000 * 3); };
		}
		strip->queue_draw ();
		iterate_for (50);
		/* on the mark's flag, or far right of it on the marks' row */
		const int x = c.on_mark ? mark_x () : mark_x () + 150;
		GdkEventMotion mo = {};
		mo.type = GDK_MOTION_NOTIFY;
		mo.window = strip->get_window ()->gobj ();
		mo.x = x;
		mo.y = 5;
		strip->event ((GdkEvent*) &mo);
		ASSERT_TRUE (wait_for ([&] { strip->queue_draw (); iterate_for (10); return mark_hovered () == c.on_mark; }, 3000));
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_RELEASE;
		ev.window = strip->get_window ()->gobj ();
		ev.button = c.button;
		ev.x = x;
		ev.y = 5;
		strip->event ((GdkEvent*) &ev);
		if (c.locates) {
			EXPECT_TRUE (wait_for ([&] { return session ()->transport_sample () != here; }, 3000));
			if (c.on_mark) {
				EXPECT_EQ (session ()->transport_sample (), 48000 * 3);
			}
		} else {
			iterate_for (200);
			EXPECT_EQ (session ()->transport_sample (), here);
		}
	}
}

TEST_F (TransportBar, RecCuesLeavesACueMarkerWhereACueIsLaunchedWhileRolling)
{
	ApplicationBarInAWindow framed;
	ApplicationBar& bar = framed.bar;
	iterate_for (50);
	auto cue_markers = [] () {
		std::vector<std::pair<int32_t, std::string>> out;
		for (VELMOR::Location* l : session ()->locations ()->list ()) {
			if (l->is_cue_marker ()) {
				out.emplace_back (l->cue_id (), l->name ());
			}
		}
		return out;
	};
	const auto before = cue_markers ();
	ASSERT_FALSE (VELMOR::TriggerBox::_cue_recording.load ());

	/* the button switches the engine's flag, which lights it */
	bar.cue_rec_button ().signal_clicked ();
	EXPECT_TRUE (VELMOR::TriggerBox::_cue_recording.load ());
	EXPECT_TRUE (wait_for ([&] { return bar.cue_rec_button ().active_state () == ExplicitActive; }, 3000));

	/* stopped: launching a cue marks nothing */
	session ()->trigger_cue_row (1);
	EXPECT_EQ (cue_markers (), before);

	/* rolling: a marker of that cue, named for it, where the transport is */
	session ()->request_roll ();
	ASSERT_TRUE (wait_for ([&] { return session ()->transport_rolling () && session ()->transport_sample () > 0; }, 3000));
	session ()->trigger_cue_row (2);
	auto after = cue_markers ();
	ASSERT_EQ (after.size (), before.size () + 1);
	EXPECT_NE (std::find (after.begin (), after.end (), std::make_pair (int32_t (2), VELMOR::cue_marker_name (2))), after.end ());

	/* switched off from the engine: the button follows, and nothing more is marked */
	VELMOR::TriggerBox::set_cue_recording (false);
	EXPECT_TRUE (wait_for ([&] { return bar.cue_rec_button ().active_state () == Off; }, 3000));
	session ()->trigger_cue_row (3);
	EXPECT_EQ (cue_markers ().size (), before.size () + 1);
	session ()->request_stop ();
	ASSERT_TRUE (wait_for ([&] { return !session ()->transport_rolling (); }, 3000));
}

TEST_F (TransportBar, ThePagesNavigationSitsInTheBarsHolders)
{
	ShellPage* page = app ()->editor_tab ();
	ASSERT_TRUE (page);
	ApplicationBar* bar = page->application_bar ();
	ASSERT_TRUE (bar);
	iterate_for (50);
	struct Holder {
		int index;
		VelmorWidgets::VelmorButton* button;
		char const* action; ///< of the "Common" group
		bool lit;           ///< the page's own
	};
	for (Holder const& h : { Holder { 3, &page->recorder_button, "show-recorder", false }, Holder { 5, &page->cue_button, "show-trigger", false },
	                         Holder { 6, &page->editor_button, "show-editor", true }, Holder { 7, &page->mixer_button, "show-mixer", false } }) {
		SCOPED_TRACE (h.action);
		EXPECT_EQ (bar->editor_light (h.index).get_child (), h.button);
		EXPECT_TRUE (bar->editor_light (h.index).get_visible ());
		EXPECT_TRUE (h.button->get_visible ());
		ASSERT_TRUE (h.button->get_related_action ());
		EXPECT_EQ (h.button->get_related_action ()->get_name (), h.action);
		EXPECT_EQ (h.button->active_state () != Off, h.lit);
	}
	/* the preferences menu is held but shown nowhere in the bar; the pane switches are the page's to show */
	EXPECT_EQ (bar->editor_light (4).get_child (), &page->prefs_dropdown);
	EXPECT_EQ (bar->editor_light (0).get_child (), &page->left_attachment_button);
	EXPECT_EQ (bar->editor_light (4).get_parent (), nullptr);
}

TEST_F (TransportBar, ActionScriptsFillRunAndEmptyTheirSlots)
{
	ApplicationBarInAWindow framed;
	ApplicationBar& bar = framed.bar;
	iterate_for (50);
	LuaInstance* li = LuaInstance::instance ();
	auto write = [] (std::string const& name, std::string const& text) {
		const std::string path = transport_test::home () + "/" + name;
		EXPECT_TRUE (g_file_set_contents (path.c_str (), text.c_str (), -1, nullptr));
		return path;
	};
	const std::string good = write ("group.lua", "velmor { [\"type\"] = \"EditorAction\", name = \"Fader Group\", description = \"a group\" }\n"
	                                             "function factory (params) return function () Session:new_route_group (\"made by a script\") end end\n");
	const std::string no_factory = write ("nofactory.lua", "velmor { [\"type\"] = \"EditorAction\", name = \"Nothing\" }\n");
	const std::string failing = write ("failing.lua", "velmor { [\"type\"] = \"EditorAction\", name = \"Broken\" }\n"
	                                                  "function factory () return function () error (\"on purpose\") end end\n");
	const std::string hook = write ("hook.lua", "velmor { [\"type\"] = \"EditorHook\", name = \"Hook\" }\nfunction factory () return function () end end\n");
	Glib::RefPtr<Gtk::Action> a10 = ActionManager::get_action ("LuaAction", "script-10", false);
	ASSERT_TRUE (a10);
	EXPECT_FALSE (a10->get_sensitive ());
	EXPECT_EQ (bar.action_script_button (9).get_text (), "a");

	/* scripts that cannot be actions leave the slot empty */
	std::string name;
	for (std::string const& p : { no_factory, hook }) {
		EXPECT_FALSE (li->add_lua_action (9, p)) << p;
		EXPECT_FALSE (li->lua_action_name (9, name));
	}

	/* a script in slot 10: its initial on the button, its name on the action, which runs it */
	ASSERT_TRUE (li->add_lua_action (9, good));
	EXPECT_TRUE (li->lua_action_name (9, name));
	EXPECT_EQ (name, "Fader Group");
	EXPECT_EQ (bar.action_script_button (9).get_text (), "F");
	EXPECT_EQ (a10->property_label ().get_value (), "Fader Group");
	EXPECT_TRUE (a10->get_sensitive ());
	EXPECT_FALSE (session ()->route_group_by_name ("made by a script"));
	a10->activate ();
	EXPECT_TRUE (session ()->route_group_by_name ("made by a script"));

	/* kept with the session: the slots' state brings them back */
	std::unique_ptr<XMLNode> state (&li->get_action_state ());
	li->remove_lua_action (9);
	EXPECT_EQ (bar.action_script_button (9).get_text (), "a");
	EXPECT_EQ (a10->property_label ().get_value (), "Unset #10");
	EXPECT_FALSE (a10->get_sensitive ());
	li->set_action_state (*state);
	EXPECT_TRUE (li->lua_action_name (9, name));
	EXPECT_EQ (bar.action_script_button (9).get_text (), "F");

	/* a script that fails is reported, not fatal; its slot is given up and the button says so */
	ASSERT_TRUE (li->add_lua_action (0, failing));
	EXPECT_EQ (bar.action_script_button (0).get_text (), "B");
	EXPECT_FALSE (li->call_lua_action (0));
	EXPECT_FALSE (li->lua_action_name (0, name));
	EXPECT_EQ (bar.action_script_button (0).get_text (), "1");
	ASSERT_TRUE (li->add_lua_action (0, good));

	/* shift-right-click (the tertiary modifier) empties a slot */
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 3;
	ev.state = Zedor2ezu::Keyboard::TertiaryModifier;
	EXPECT_TRUE (bar.bind_lua_action_script (&ev, 9));
	EXPECT_FALSE (li->lua_action_name (9, name));
	/* a left click on a filled slot is the action's, not the assignment's */
	ev.button = 1;
	ev.state = 0;
	EXPECT_FALSE (bar.bind_lua_action_script (&ev, 0));
	li->remove_lua_action (0);
}

/* A key editor left open lists a script slot's action under the script's
 * name as soon as a script takes the slot, and as unset once it is
 * emptied: for a slot with a button in the bar and for one without. */
TEST_F (TransportBar, AnOpenKeyEditorFollowsTheScriptsOfTheActionSlots)
{
	ApplicationBarInAWindow framed;
	iterate_for (50);
	LuaInstance* li = LuaInstance::instance ();
	const std::string script = transport_test::home () + "/named.lua";
	ASSERT_TRUE (g_file_set_contents (script.c_str (),
	                                  "velmor { [\"type\"] = \"EditorAction\", name = \"Named Group\" }\n"
	                                  "function factory (params) return function () end end\n",
	                                  -1, nullptr));
	const int slots[] = { 1, 20 };
	/* keys of a set of its own (under an empty parent, so that the
	 * program's menu accelerators stay as they are) */
	Zedor2ezu::Bindings base ("script slot keys base");
	Zedor2ezu::Bindings keys ("script slot keys", base);
	for (int slot : slots) {
		ASSERT_TRUE (keys.add (Zedor2ezu::KeyboardKey (0, GDK_KEY_F1 + slot), Zedor2ezu::Bindings::Press, ZELT::string_compose ("LuaAction/script-%1", slot + 1)));
	}
	/* the slots empty (a first start fills some) before the editor lists them */
	for (int slot : slots) {
		li->remove_lua_action (slot);
	}
	std::unique_ptr<KeyEditor> ke (new KeyEditor);
	ke->add_tab ("script slot keys", keys);
	ASSERT_EQ (1u, ke->tab_list ().size ());
	KeyEditor::Tab* tab = ke->tab_list ().front ();
	ke->show_all ();
	iterate_for (50);
	/* the name the tab shows for an action path */
	auto listed = [tab] (std::string const& path) {
		KeyEditor::Tab::KeyEditorColumns cols;
		std::function<std::string (Gtk::TreeModel::Children const&)> find = [&] (Gtk::TreeModel::Children const& rows) -> std::string {
			for (Gtk::TreeModel::iterator i = rows.begin (); i != rows.end (); ++i) {
				const std::string p = (*i)[cols.path];
				if (p == path) {
					const std::string n = (*i)[cols.name];
					return n;
				}
				const std::string in = find (i->children ());
				if (!in.empty ()) {
					return in;
				}
			}
			return std::string ();
		};
		return find (tab->view_widget ().get_model ()->children ());
	};
	for (int slot : slots) {
		SCOPED_TRACE (slot);
		const std::string path = ZELT::string_compose ("LuaAction/script-%1", slot + 1);
		const std::string unset = ZELT::string_compose ("Unset #%1", slot + 1);
		ASSERT_EQ (unset, listed (path));
		ASSERT_TRUE (li->add_lua_action (slot, script));
		EXPECT_EQ ("Named Group", listed (path));
		li->remove_lua_action (slot);
		EXPECT_EQ (unset, listed (path));
	}
	ke->hide ();
}

TEST_F (TransportBar, TheBarFitsAWindowOfAnOrdinaryScreen)
{
	/* the mini locator and timeline take the width the bar has to spare: the
	 * bar itself, with its optional columns hidden, fits a 1600-pixel screen
	 * with room for the window's frame */
	ApplicationBarInAWindow framed;
	ApplicationBar& bar = framed.bar;
	Gtk::Window& w = framed.w;
	iterate_for (50);
	EXPECT_LT (bar.size_request ().width, 1560);
	MiniTimeline mt;
	EXPECT_LE (mt.size_request ().width, 1);
	/* given more, the locator is what grows */
	const int need = bar.size_request ().width;
	w.resize (need + 50, 80);
	iterate_for (100);
	const int narrow = bar.mini_locator ().get_allocation ().get_width ();
	w.resize (need + 250, 80);
	iterate_for (100);
	EXPECT_GE (bar.mini_locator ().get_allocation ().get_width (), narrow + 150);
}

namespace {

/* the left column of a grid child, or -1 when it is not in the grid */
int
grid_column (Gtk::Table& t, Gtk::Widget& w)
{
	if (w.get_parent () != &t) {
		return -1;
	}
	guint left = 0;
	gtk_container_child_get (GTK_CONTAINER (t.gobj ()), w.gobj (), "left-attach", &left, NULL);
	return (int) left;
}

} // namespace

TEST_F (TransportBar, LayoutWaitsForItsPageAndDropsTheSecondClockOnASmallScreen)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	uic.set_show_secondary_clock (false);
	struct Case {
		bool small_screen;
		int sync_column;
	};
	for (Case const& c : { Case { false, 17 }, Case { true, 13 } }) {
		VELMOR::Profile->set_small_screen (c.small_screen);
		Gtk::Window w;
		ApplicationBar bar;
		/* nothing is laid out before the bar has a parent */
		EXPECT_FALSE (bar.have_layout ());
		EXPECT_EQ (bar.transport_table ().get_parent (), nullptr);
		w.add (bar);
		EXPECT_TRUE (bar.have_layout ());
		w.show_all ();
		iterate_for (20);
		Gtk::Table& t = bar.transport_table ();
		EXPECT_EQ (grid_column (t, bar.sync_button ()), c.sync_column) << "small screen " << c.small_screen;
		EXPECT_EQ (grid_column (t, bar.secondary_clock ()), c.small_screen ? -1 : 13);
		EXPECT_EQ (grid_column (t, bar.shuttle ()), c.small_screen ? -1 : 13);
		EXPECT_EQ (bar.solo_alert_button ().get_text (), "Clear Solos");
		/* the secondary clock follows its option, but not on a small screen */
		uic.set_show_secondary_clock (true);
		EXPECT_EQ (bar.secondary_clock ().get_mapped (), !c.small_screen);
		EXPECT_EQ (bar.shuttle ().get_mapped (), !c.small_screen);
		uic.set_show_secondary_clock (false);
		EXPECT_FALSE (bar.secondary_clock ().get_mapped ());
		/* a show_all of the page leaves the optional columns as their options say */
		w.show_all ();
		EXPECT_FALSE (bar.secondary_clock ().get_mapped ());
		EXPECT_FALSE (bar.sync_button ().get_visible ());
		EXPECT_FALSE (bar.cue_rec_button ().get_visible ());
	}
	VELMOR::Profile->set_small_screen (false);
}

TEST_F (TransportBar, ScriptColumnsAndTheirCaptionFollowTheColumnBits)
{
	Gtk::Window w;
	ApplicationBar bar;
	w.add (bar);
	w.show_all ();
	UIConfiguration& uic = UIConfiguration::instance ();
	struct Case {
		uint32_t bits;
		int shown;
		char const* caption; /* null: hidden */
	};
	const Case cases[] = {
		{ 0, 0, nullptr },
		{ 1, 2, "Lua" },
		{ 3, 4, "Lua" },
		{ 5, 4, "Lua" },
		{ 7, 6, "Lua Actions" },
		{ 63, 12, "Lua Actions" },
		{ 0x40 | 2, 2, "Lua" }, /* bits above the sixth column name nothing */
	};
	for (Case const& c : cases) {
		uic.set_action_table_columns (c.bits);
		int shown = 0;
		for (int i = 0; i < 12; ++i) {
			const bool yn = bar.action_script_button (i).get_visible ();
			shown += yn;
			EXPECT_EQ (yn, (bool) (c.bits & (1u << (i / 2)))) << "bits " << c.bits << " button " << i;
		}
		EXPECT_EQ (shown, c.shown) << "bits " << c.bits;
		ASSERT_TRUE (bar.action_script_button (0).get_parent ());
		EXPECT_TRUE (bar.action_script_button (0).get_parent ()->get_visible ()) << "the script grid stays shown";
		if (c.caption) {
			EXPECT_TRUE (bar.lua_caption ().get_visible ());
			EXPECT_EQ (bar.lua_caption ().get_text (), c.caption);
		} else {
			EXPECT_FALSE (bar.lua_caption ().get_visible ());
		}
	}
	uic.set_action_table_columns (0);
}

TEST_F (TransportBar, TheLatencyOptionHidesTheColumnButNotItsButtons)
{
	ApplicationBarInAWindow framed;
	ApplicationBar& bar = framed.bar;
	UIConfiguration& uic = UIConfiguration::instance ();
	uic.set_show_toolbar_latency (true);
	Gtk::Widget* box = bar.latency_disable_button ().get_parent ();
	ASSERT_TRUE (box);
	EXPECT_TRUE (box->get_visible ());
	EXPECT_TRUE (bar.latency_disable_button ().get_visible ());
	uic.set_show_toolbar_latency (false);
	EXPECT_FALSE (box->get_visible ());
	EXPECT_FALSE (bar.route_latency_value ().get_visible ());
	EXPECT_TRUE (bar.latency_disable_button ().get_visible ());
	/* the engine's switch lights the button, whoever flips it */
	VELMOR::Latent::force_zero_latency (true);
	EXPECT_TRUE (wait_for ([&] { return bar.latency_disable_button ().get_active (); }, 3000));
	VELMOR::Latent::force_zero_latency (false);
	EXPECT_TRUE (wait_for ([&] { return !bar.latency_disable_button ().get_active (); }, 3000));
	/* three record modes, in engine order */
	ASSERT_EQ (bar.record_mode_selector ().n_items (), 3u);
	EXPECT_EQ (bar.record_mode_selector ().item_texts ()[0], "Layered");
	EXPECT_EQ (bar.record_mode_selector ().item_texts ()[2], "Snd+Snd");
}
