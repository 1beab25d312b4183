/* The real-time analysers: the manager's list (one per route, the master
 * first and never cleared or limited away, "max-active-rta"), its settings
 * and saved state, rebuilds when a route's channels change, and spectra of
 * what the routes play; the analyser window's size, saved range, freezing
 * and the plot it draws (read back from its pixels). */

#include <cmath>
#include <memory>
#include <functional>
#include <vector>

#include <gdkmm/pixbuf.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include "zelt/xml.h"

#include "velmor/dsp/perceptual_analyzer.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "config/ui_config.h"
#include "export/rta_manager.h"
#include "export/rta_window.h"

#include "mixer_test_env.h"

using namespace VELMOR;
using namespace MixerTest;
using VELMOR::DSP::PerceptualAnalyzer;

namespace {

class RTATest : public MixerFixture
{
protected:
	void SetUp () override
	{
		MixerFixture::SetUp ();
		_mgr = RTAManager::instance ();
		UIConfiguration::instance ().set_max_active_rta (8);
		_mgr->set_session (_session.get ());
		_mgr->SignalReady.connect_same_thread (_connections, [this] () { ++_ready; });
		_mgr->SettingsChanged.connect_same_thread (_connections, [this] () { ++_settings; });
	}
	void TearDown () override
	{
		_connections.drop_connections ();
		_mgr->set_active (false);
		_mgr->session_going_away ();
		UIConfiguration::instance ().set_max_active_rta (8);
		MixerFixture::TearDown ();
	}

	/* names of the analysed routes, in list order */
	std::vector<std::string> names () const
	{
		std::vector<std::string> n;
		for (RTAManager::RTA const& r : _mgr->rta_list ()) {
			n.push_back (r.route ()->name ());
		}
		return n;
	}

	/* drains like the 40 ms timer until an analyser reports a spectrum with its peak */
	bool wait_for_spectrum (std::function<bool ()> done)
	{
		return run_until ([&] {
			_mgr->run_rta ();
			return done ();
		}, 10000);
	}

	static uint32_t loudest_bin (PerceptualAnalyzer const& a)
	{
		uint32_t best = 0;
		for (uint32_t i = 1; i < PerceptualAnalyzer::n_bins; ++i) {
			if (a.power_at_bin (i) > a.power_at_bin (best)) {
				best = i;
			}
		}
		return best;
	}

	/* The analyser window on the session, shown, with its saved range of
	 * min_dB .. max_dB, and the plot's geometry: the frame m around it,
	 * the drawing area's size, the plot's height and its bottom edge. */
	struct ShownWindow {
		RTAWindow w;
		int const m = 24;
		int W = 0, H = 0;
		double PH = 0, B = 0;

		/* where a level lies on the range bar (its full -80 .. +6 dB) */
		double y_of (double dB) const { return B - PH * (dB + 80.0) / 86.0; }

		/* an event of the plot, as the X server sends it */
		bool event (GdkEventType t, double x, double y)
		{
			GdkEvent e = {};
			e.type = t;
			GdkWindow* const win = w.drawing_area ().get_window ()->gobj ();
			if (t == GDK_MOTION_NOTIFY) {
				e.motion.window = win;
				e.motion.x = x;
				e.motion.y = y;
			} else if (t == GDK_LEAVE_NOTIFY) {
				e.crossing.window = win;
				e.crossing.x = x;
				e.crossing.y = y;
			} else if (t == GDK_GRAB_BROKEN) {
				e.grab_broken.window = win;
			} else {
				e.button.window = win;
				e.button.button = 1;
				e.button.x = x;
				e.button.y = y;
			}
			return w.drawing_area ().event (&e);
		}
		/* the plot as drawn now, and whether a pixel of it differs from the
		 * background or is near a colour */
		Glib::RefPtr<Gdk::Pixbuf> px;
		void grab (std::function<void ()> const& drain)
		{
			w.drawing_area ().queue_draw ();
			drain ();
			gdk_window_process_all_updates ();
			drain ();
			px = Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (w.drawing_area ().get_window ()), 0, 0, W, H);
		}
		bool near (int x, int y, uint32_t k) const
		{
			guint8 const* p = px->get_pixels () + y * px->get_rowstride () + x * px->get_n_channels ();
			return abs (p[0] - (int) (k >> 24)) + abs (p[1] - (int) ((k >> 16) & 0xff)) + abs (p[2] - (int) ((k >> 8) & 0xff)) < 12;
		}
		bool drawn (int x, int y) const { return !near (x, y, UIConfiguration::instance ().color ("gtk_bases")); }
		/* any drawn pixel in a row's span */
		bool any_in_row (int y, int x0, int x1) const
		{
			for (int x = x0; x <= x1; ++x) {
				if (drawn (x, y)) {
					return true;
				}
			}
			return false;
		}
		/* a label right of the plot, beside a row */
		bool label_beside (int y) const
		{
			int const R = W - m;
			for (int dy = -2; dy <= 2; ++dy) {
				if (any_in_row (y + dy, R + 7, std::min (W - 1, R + 20))) {
					return true;
				}
			}
			return false;
		}
		/* the row of a level on the window's range */
		int row_of (double dB) const { return (int) rint (B + PH * (w.min_dB () - dB) / (double) (w.max_dB () - w.min_dB ())); }

		bool scroll (GdkScrollDirection d, guint state, double x, double y)
		{
			GdkEventScroll e = {};
			e.type = GDK_SCROLL;
			e.window = w.drawing_area ().get_window ()->gobj ();
			e.direction = d;
			e.state = state;
			e.x = x;
			e.y = y;
			return w.drawing_area ().event ((GdkEvent*) &e);
		}
	};

	::testing::AssertionResult show_window (std::unique_ptr<ShownWindow>& s, int min_dB = -60, int max_dB = 0)
	{
		XMLNode n ("RTAWindow");
		n.set_property ("min-dB", min_dB);
		n.set_property ("max-dB", max_dB);
		_session->add_instant_xml (n, false);
		s.reset (new ShownWindow);
		s->w.set_session (_session.get ());
		s->w.show ();
		if (!run_until ([&] { return s->w.drawing_area ().get_mapped (); })) {
			return ::testing::AssertionFailure () << "the window does not show";
		}
		Gtk::Allocation const a = s->w.drawing_area ().get_allocation ();
		s->W = a.get_width ();
		s->H = a.get_height ();
		s->PH = s->H - 2 * s->m;
		s->B = s->H - s->m;
		return ::testing::AssertionSuccess ();
	}

	RTAManager* _mgr = nullptr;
	int _ready = 0;
	int _settings = 0;
	ZELT::ScopedConnectionList _connections;
};

} // namespace

/* The list: the master from the start, each route once, the limit removing
 * the oldest non-master one, clear keeping the master, and "rta" announced
 * on every route that changed. */
TEST_F (RTATest, TheListKeepsOnePerRouteAndTheMasterFirst)
{
	ASSERT_EQ (names (), (std::vector<std::string> { "Master" })) << "the master is analysed with every session";
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (9);
	int announced = 0;
	ZELT::ScopedConnectionList c;
	for (auto const& r : t) {
		r->gui_changed.connect_same_thread (c, [&announced] (std::string what, void*) { announced += what == "rta"; });
	}
	_mgr->attach (t[0]);
	_mgr->attach (t[0]);
	EXPECT_EQ (announced, 1) << "a second attach changes nothing";
	EXPECT_TRUE (_mgr->attached (t[0]));
	for (size_t i = 1; i < 7; ++i) {
		_mgr->attach (t[i]);
	}
	ASSERT_EQ (_mgr->rta_list ().size (), 8u);
	/* a ninth: the oldest non-master one goes first */
	_mgr->attach (t[7]);
	EXPECT_EQ (_mgr->rta_list ().size (), 8u);
	EXPECT_FALSE (_mgr->attached (t[0]));
	EXPECT_EQ (names ().front (), "Master");

	/* lowering the limit takes one away at once, and one before each attach */
	UIConfiguration::instance ().set_max_active_rta (4);
	EXPECT_EQ (_mgr->rta_list ().size (), 7u);
	_mgr->attach (t[8]);
	EXPECT_EQ (_mgr->rta_list ().size (), 7u);
	/* 0 and 1 are no limit */
	UIConfiguration::instance ().set_max_active_rta (0);
	_mgr->attach (t[0]);
	_mgr->attach (t[1]);
	EXPECT_EQ (_mgr->rta_list ().size (), 9u);

	/* remove of a route without an analyser still announces */
	announced = 0;
	_mgr->remove (t[2]);
	_mgr->remove (t[2]);
	EXPECT_EQ (announced, 2);

	_ready = 0;
	_mgr->clear ();
	EXPECT_EQ (names (), (std::vector<std::string> { "Master" }));
	EXPECT_EQ (_ready, 0) << "the master stays, so the list is not empty";
	_mgr->remove (_session->master_out ());
	EXPECT_TRUE (_mgr->rta_list ().empty ());
	EXPECT_EQ (_ready, 1) << "an empty list is announced";
}

/* Speed and warp: applied to every analyser, announced only when they
 * change; saved with the routes (the master first) and read back. */
TEST_F (RTATest, SettingsAndStateRoundTrip)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	_mgr->attach (t[1]);
	_mgr->attach (t[0]);
	_settings = 0;
	_mgr->set_rta_speed (_mgr->rta_speed ());
	EXPECT_EQ (_settings, 0);
	_mgr->set_rta_speed (PerceptualAnalyzer::Slow);
	_mgr->set_rta_warp (PerceptualAnalyzer::Bark);
	EXPECT_EQ (_settings, 2);
	for (RTAManager::RTA const& r : _mgr->rta_list ()) {
		for (PerceptualAnalyzer const* a : r.analyzers ()) {
			EXPECT_EQ (a->speed (), PerceptualAnalyzer::Slow);
			EXPECT_EQ (a->warp (), PerceptualAnalyzer::Bark);
		}
	}

	std::unique_ptr<XMLNode> state (_mgr->get_state ());
	EXPECT_EQ (state->name (), "RTAManager");
	std::string v;
	ASSERT_TRUE (state->get_property ("rta-speed", v));
	EXPECT_EQ (v, "Slow");
	ASSERT_TRUE (state->get_property ("rta-warp", v));
	EXPECT_EQ (v, "Bark");
	XMLNodeList ids = state->children ("RouteID");
	ASSERT_EQ (ids.size (), 3u);
	ASSERT_TRUE (ids.front ()->get_property ("id", v));
	EXPECT_EQ (v, _session->master_out ()->id ().to_s ());

	/* a route that is gone is skipped; the master is there anyway */
	state->add_child ("RouteID")->set_property ("id", std::string ("987654321"));
	state->children ("RouteID").front ()->set_property ("id", t[0]->id ().to_s ());
	_session->add_instant_xml (*state, false);
	_mgr->session_going_away ();
	EXPECT_TRUE (_mgr->rta_list ().empty ());
	_mgr->set_rta_speed (PerceptualAnalyzer::Rapid);
	_mgr->set_rta_warp (PerceptualAnalyzer::High);
	_settings = 0;
	_mgr->set_session (_session.get ());
	EXPECT_GE (_settings, 1);
	EXPECT_EQ (_mgr->rta_speed (), PerceptualAnalyzer::Slow);
	EXPECT_EQ (_mgr->rta_warp (), PerceptualAnalyzer::Bark);
	EXPECT_EQ (names (), (std::vector<std::string> { "Master", t[0]->name (), t[1]->name () }));
}

/* What a route plays shows in its analyser: a 1 kHz sine peaks at 1 kHz.
 * Nothing is analysed while inactive, and a change of the route's channels
 * rebuilds its analysers with the current settings. */
TEST_F (RTATest, SpectraFollowTheRoutesAndTheirChannels)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1);
	feed_sine (t[0], 1000, -12);
	_mgr->set_rta_speed (PerceptualAnalyzer::Moderate);
	_mgr->attach (t[0]);
	RTAManager::RTA const* rta = nullptr;
	for (RTAManager::RTA const& r : _mgr->rta_list ()) {
		if (r.route () == t[0]) {
			rta = &r;
		}
	}
	ASSERT_TRUE (rta);
	ASSERT_EQ (rta->analyzers ().size (), 1u) << "a mono track is panned after its main outs take it";
	EXPECT_FALSE (rta->delivery ()->analysis_active ());

	run_cycles (64);
	_mgr->run_rta ();
	EXPECT_LT (rta->analyzers ()[0]->power_at_bin (loudest_bin (*rta->analyzers ()[0])), -150.f) << "inactive: nothing analysed";

	_mgr->set_active (true);
	EXPECT_TRUE (rta->delivery ()->analysis_active ());
	PerceptualAnalyzer const* a = rta->analyzers ()[0];
	ASSERT_TRUE (wait_for_spectrum ([&] { return a->power_at_bin (loudest_bin (*a)) > -30.f; }));
	EXPECT_NEAR (a->freq_at_bin (loudest_bin (*a)), 1000.f, 40.f);
	/* once the transform's whole window holds the tone (four more steps),
	 * the band reads the sine's power: -12 dBFS, -15 dB */
	int const ready = _ready;
	ASSERT_TRUE (wait_for_spectrum ([&] { return _ready >= ready + 5; }));
	EXPECT_NEAR (a->power_at_bin (loudest_bin (*a)), -15.f, 2.f);

	/* two inputs: two channels reach the main outs, two analysers */
	ASSERT_EQ (t[0]->input ()->add_port ("", nullptr, DataType::AUDIO), 0);
	ASSERT_TRUE (run_until ([&] { return rta->analyzers ().size () == 2; }));
	for (PerceptualAnalyzer const* p : rta->analyzers ()) {
		EXPECT_EQ (p->speed (), PerceptualAnalyzer::Moderate);
	}
	EXPECT_TRUE (rta->delivery ()->analysis_active ()) << "the rebuilt rings are fed as before";
	ASSERT_TRUE (wait_for_spectrum ([&] { return rta->analyzers ()[0]->power_at_bin (loudest_bin (*rta->analyzers ()[0])) > -30.f; }));

	_mgr->set_active (false);
	EXPECT_FALSE (rta->delivery ()->analysis_active ());
}

/* The window: its size, its range read back within limits, the analysis on
 * while mapped and not frozen, held during a left press, and the plot's
 * curve peaking at the tone's frequency. */
TEST_F (RTATest, TheWindowDrawsTheSpectraAndFreezes)
{
	struct Range {
		int min_in, max_in, min_out, max_out;
	} const ranges[] = {
		{ -90, 10, -80, 6 },
		{ -10, 0, -60, 0 },
		{ -50, -6, -50, -6 },
	};
	for (Range const& r : ranges) {
		XMLNode n ("RTAWindow");
		n.set_property ("min-dB", r.min_in);
		n.set_property ("max-dB", r.max_in);
		_session->add_instant_xml (n, false);
		RTAWindow w;
		w.set_session (_session.get ());
		EXPECT_EQ (w.min_dB (), r.min_out) << r.min_in << " " << r.max_in;
		EXPECT_EQ (w.max_dB (), r.max_out) << r.min_in << " " << r.max_in;
		std::unique_ptr<XMLNode> s (w.get_state ());
		int v = 0;
		EXPECT_TRUE (s->get_property ("min-dB", v));
		EXPECT_EQ (v, r.min_out);
	}
	XMLNode n ("RTAWindow");
	n.set_property ("min-dB", -60);
	n.set_property ("max-dB", 0);
	_session->add_instant_xml (n, false);

	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1);
	feed_sine (t[0], 1000, -6);
	t[0]->presentation_info ().set_color (0xff2020ff);
	_mgr->attach (t[0]);

	RTAWindow w;
	w.set_session (_session.get ());
	Gtk::Requisition req = w.drawing_area ().size_request ();
	EXPECT_EQ (req.width, 560);
	EXPECT_EQ (req.height, 296);
	EXPECT_NE (w.get_title ().find ("Realtime Perceptual Analyzer"), std::string::npos);
	/* unsaved changes show in the title */
	_session->set_clean ();
	ASSERT_TRUE (run_until ([&] { return w.get_title ().compare (0, _session->name ().size (), _session->name ()) == 0; })) << w.get_title ();
	_session->set_dirty ();
	ASSERT_TRUE (run_until ([&] { return w.get_title ().compare (0, 1, "*") == 0; }));
	EXPECT_EQ (w.get_title ().compare (1, _session->name ().size (), _session->name ()), 0) << w.get_title ();
	EXPECT_FALSE (_mgr->active ());
	w.show ();
	ASSERT_TRUE (run_until ([&] { return w.drawing_area ().get_mapped (); }));
	EXPECT_TRUE (_mgr->active ()) << "mapped: analysing";

	/* a left press on the plot holds it until the release */
	GdkEventButton press = {};
	press.type = GDK_BUTTON_PRESS;
	press.window = w.drawing_area ().get_window ()->gobj ();
	press.button = 1;
	press.x = 100;
	press.y = 100;
	EXPECT_TRUE (w.drawing_area ().event ((GdkEvent*) &press));
	EXPECT_FALSE (_mgr->active ());
	EXPECT_EQ (w.freeze_button ().active_state (), Zedor2ezu::ImplicitActive);
	GdkEventButton release = press;
	release.type = GDK_BUTTON_RELEASE;
	w.drawing_area ().event ((GdkEvent*) &release);
	EXPECT_TRUE (_mgr->active ());
	EXPECT_EQ (w.freeze_button ().active_state (), Zedor2ezu::Off);

	/* Freeze: off until clicked again, and a press changes nothing then */
	w.freeze_button ().signal_clicked ();
	EXPECT_FALSE (_mgr->active ());
	w.drawing_area ().event ((GdkEvent*) &press);
	w.drawing_area ().event ((GdkEvent*) &release);
	EXPECT_FALSE (_mgr->active ());
	EXPECT_EQ (w.freeze_button ().active_state (), Zedor2ezu::ExplicitActive);
	w.freeze_button ().signal_clicked ();
	EXPECT_TRUE (_mgr->active ());

	/* the curve is highest at 1 kHz: the topmost pixel that differs from the
	 * empty grid's column is in the columns around x (1000 Hz) */
	PerceptualAnalyzer const* a = nullptr;
	for (RTAManager::RTA const& r : _mgr->rta_list ()) {
		if (r.route () == t[0]) {
			a = r.analyzers ()[0];
		}
	}
	ASSERT_TRUE (a);
	ASSERT_TRUE (wait_for_spectrum ([&] { return a->power_at_bin (loudest_bin (*a)) > -20.f; }));
	w.drawing_area ().queue_draw ();
	drain ();
	gdk_window_process_all_updates ();
	drain ();
	int const W = w.drawing_area ().get_allocation ().get_width ();
	int const H = w.drawing_area ().get_allocation ().get_height ();
	Glib::RefPtr<Gdk::Pixbuf> px = Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (w.drawing_area ().get_window ()), 0, 0, W, H);
	ASSERT_TRUE (px);
	/* a pixel of the curve: nearer to the track's colour than the plot's background is */
	uint32_t const c = t[0]->presentation_info ().color ();
	uint32_t const base = UIConfiguration::instance ().color ("gtk_bases");
	auto dist = [] (int r, int g, int b, uint32_t k) {
		return abs (r - (int) (k >> 24)) + abs (g - (int) ((k >> 16) & 0xff)) + abs (b - (int) ((k >> 8) & 0xff));
	};
	auto is_curve = [&] (int x, int y) {
		guint8 const* p = px->get_pixels () + y * px->get_rowstride () + x * px->get_n_channels ();
		return dist (p[0], p[1], p[2], c) * 2 < dist (base >> 24, (base >> 16) & 0xff, (base >> 8) & 0xff, c);
	};
	/* left of the legend (top right), the highest point of the curve */
	int best_x = -1, best_y = H;
	int const m = 24;
	for (int x = m + 2; x < (int) w.freq_to_x (2500.f); ++x) {
		for (int y = m; y < H - m; ++y) {
			if (is_curve (x, y)) {
				if (y < best_y) {
					best_y = y;
					best_x = x;
				}
				break;
			}
		}
	}
	ASSERT_GE (best_x, 0) << "the curve is drawn";
	EXPECT_NEAR (best_x, w.freq_to_x (1000.f), 6.f);
	w.hide ();
	EXPECT_FALSE (_mgr->active ()) << "unmapped: not analysing";
}

/* With the window open and analysing, routes come and go and change their
 * channels: the engine keeps running its cycles and the window keeps
 * drawing what is left. */
TEST_F (RTATest, RoutesComeAndGoWhileTheWindowAnalyses)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (8);
	for (auto const& r : t) {
		feed_sine (r, 1000, -12);
	}
	RTAWindow w;
	w.set_session (_session.get ());
	w.show ();
	ASSERT_TRUE (run_until ([&] { return w.drawing_area ().get_mapped (); }));
	ASSERT_TRUE (_mgr->active ());
	for (int round = 0; round < 12; ++round) {
		SCOPED_TRACE (round);
		for (size_t i = 0; i < t.size (); ++i) {
			if ((i + round) % 3 == 0) {
				_mgr->remove (t[i]);
			} else {
				_mgr->attach (t[i]);
			}
		}
		if (round % 4 == 1) {
			ASSERT_EQ (t[round % 8]->input ()->add_port ("", nullptr, DataType::AUDIO), 0);
		} else if (round % 4 == 3) {
			std::shared_ptr<Port> last = t[(round - 2) % 8]->input ()->nth (t[(round - 2) % 8]->input ()->n_ports ().n_audio () - 1);
			ASSERT_EQ (t[(round - 2) % 8]->input ()->remove_port (last, nullptr), 0);
		}
		uint64_t const before = _dummy->cycle_count ();
		ASSERT_TRUE (run_until ([&] {
			_mgr->run_rta ();
			return _dummy->cycle_count () > before + 16;
		})) << "the engine stopped";
		w.drawing_area ().queue_draw ();
		drain ();
	}
	/* each analysed route has as many analysers as channels reach its main outs */
	for (RTAManager::RTA const& r : _mgr->rta_list ()) {
		EXPECT_EQ (r.analyzers ().size (), r.delivery ()->pans_required ()) << r.route ()->name ();
	}
	_mgr->clear ();
	w.hide ();
}

/* The pointer readout, and the range bar's scrolling: a shift of 1 dB, or
 * with the scroll-horizontal modifier a zoom, within -80 .. +6 dB and a
 * span of at least 24 dB. */
TEST_F (RTATest, ReadoutAndRangeBar)
{
	std::unique_ptr<ShownWindow> sw;
	ASSERT_TRUE (show_window (sw));
	RTAWindow& w = sw->w;
	int const m = sw->m, W = sw->W, H = sw->H;
	int const PW = W - 2 * m, PH = H - 2 * m;
	auto move = [&] (double x, double y) { sw->event (GDK_MOTION_NOTIFY, x, y); };
	auto scroll = [&] (GdkScrollDirection d, guint state) { sw->scroll (d, state, W - m / 2, H / 2); };

	/* the middle of the plot: 20 Hz x sqrt (1000), half-way down the range */
	move (m + PW / 2, H - m - PH / 2.0);
	EXPECT_EQ (w.pointer_info (), "632Hz  -30.0dB");
	move (m / 2, H / 2);
	EXPECT_EQ (w.pointer_info (), "") << "on the frame: no readout";

	/* over the plot the wheel changes nothing */
	scroll (GDK_SCROLL_UP, 0);
	EXPECT_EQ (w.min_dB (), -60);
	guint const zoom = Zedor2ezu::Keyboard::ScrollHorizontalModifier;
	move (W - m / 2, H / 2);
	struct Step {
		GdkScrollDirection d;
		guint state;
		int min_dB, max_dB;
	} const steps[] = {
		{ GDK_SCROLL_UP, 0, -59, 1 },
		{ GDK_SCROLL_DOWN, 0, -60, 0 },
		{ GDK_SCROLL_UP, zoom, -61, 1 },
		{ GDK_SCROLL_DOWN, zoom, -60, 0 },
	};
	for (Step const& st : steps) {
		scroll (st.d, st.state);
		EXPECT_EQ (w.min_dB (), st.min_dB) << st.d << " " << st.state;
		EXPECT_EQ (w.max_dB (), st.max_dB) << st.d << " " << st.state;
	}
	/* up to the top: +6 holds */
	for (int i = 0; i < 20; ++i) {
		scroll (GDK_SCROLL_UP, 0);
	}
	EXPECT_EQ (w.max_dB (), 6);
	EXPECT_EQ (w.min_dB (), -54);
	/* narrowed to 24 dB and no further */
	for (int i = 0; i < 40; ++i) {
		scroll (GDK_SCROLL_DOWN, zoom);
	}
	EXPECT_EQ (w.max_dB () - w.min_dB (), 24);
	w.hide ();
}

/* Dragging the range bar: the thumb's upper end moves the top, its lower
 * end the bottom, its middle both; the range never gets narrower than
 * 24 dB nor leaves +6 .. -80 dB, and a release lets the pointer go. */
TEST_F (RTATest, RangeBarDrags)
{
	struct Case {
		char const* what;
		double at;  /* where on the thumb, 0 its top .. 1 its bottom */
		double dB;  /* how far the pointer moves, up positive */
		int min_dB, max_dB;
	} const cases[] = {
		{ "top down, stops 24 dB above the bottom", 0.05, -40, -60, -36 },
		{ "top up, stops at +6", 0.05, 20, -60, 6 },
		{ "bottom down, stops at -80", 0.95, -40, -80, 0 },
		{ "bottom up, stops 24 dB below the top", 0.95, 50, -24, 0 },
		{ "middle up a little", 0.5, 3, -57, 3 },
		{ "middle up, the top stops at +6", 0.5, 20, -54, 6 },
		{ "middle down, the bottom stops at -80", 0.5, -30, -80, -20 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::unique_ptr<ShownWindow> sw;
		ASSERT_TRUE (show_window (sw));
		RTAWindow& w = sw->w;
		ASSERT_EQ (w.min_dB (), -60);
		int const m = sw->m, W = sw->W;
		double const PH = sw->PH;
		auto y_of = [&] (double dB) { return sw->y_of (dB); };
		auto event = [&] (GdkEventType t, double x, double y) { return sw->event (t, x, y); };
		double const x = W - m / 2.0;
		double const y = y_of (0) + c.at * (y_of (-60) - y_of (0));
		event (GDK_MOTION_NOTIFY, x, y);
		EXPECT_TRUE (event (GDK_BUTTON_PRESS, x, y));
		EXPECT_TRUE (w.drawing_area ().has_grab ()) << "the drag holds the pointer";
		/* in steps, as a hand moves; the limits hold on the way */
		for (int s = 1; s <= 4; ++s) {
			event (GDK_MOTION_NOTIFY, x, y - c.dB * s / 4 * PH / 86.0);
			EXPECT_GE (w.max_dB () - w.min_dB (), 24);
			EXPECT_LE (w.max_dB (), 6);
			EXPECT_GE (w.min_dB (), -80);
		}
		EXPECT_EQ (w.min_dB (), c.min_dB);
		EXPECT_EQ (w.max_dB (), c.max_dB);
		event (GDK_BUTTON_RELEASE, x, y);
		EXPECT_FALSE (w.drawing_area ().has_grab ()) << "the release lets it go";
		/* a motion after the release moves nothing */
		event (GDK_MOTION_NOTIFY, x, y_of (-70));
		EXPECT_EQ (w.min_dB (), c.min_dB);
		EXPECT_EQ (w.max_dB (), c.max_dB);
		/* the range is what the window keeps */
		std::unique_ptr<XMLNode> st (w.get_state ());
		int lo = 0, hi = 0;
		EXPECT_TRUE (st->get_property ("min-dB", lo));
		EXPECT_TRUE (st->get_property ("max-dB", hi));
		EXPECT_EQ (lo, c.min_dB);
		EXPECT_EQ (hi, c.max_dB);
		w.hide ();
	}
}

/* The speed and warp choices go to the manager, and the selectors show
 * what the manager holds, also when it changes elsewhere; Clear keeps only
 * the master's analyser. */
TEST_F (RTATest, SpeedWarpAndClearFromTheWindow)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	for (auto const& r : t) {
		_mgr->attach (r);
	}
	RTAWindow w;
	w.set_session (_session.get ());
	w.show ();
	ASSERT_TRUE (run_until ([&] { return w.drawing_area ().get_mapped (); }));
	EXPECT_EQ (w.speed_dropdown ().item_texts (), (std::vector<std::string> { "Rapid", "Fast", "Moderate", "Slow", "Noise Measurement" }));
	EXPECT_EQ (w.warp_dropdown ().item_texts (), (std::vector<std::string> { "Bark", "Medium", "High" }));

	/* each item as a user picks it from the menu */
	auto pick = [] (VelmorWidgets::VelmorDropdown& d, std::string const& text) {
		for (Gtk::Widget* c : d.menu ().get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (c);
			Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
			if (l && l->get_text () == text) {
				mi->activate ();
				return true;
			}
		}
		return false;
	};
	std::vector<std::string> const speeds = w.speed_dropdown ().item_texts ();
	for (size_t k = 0; k < speeds.size (); ++k) {
		SCOPED_TRACE (speeds[k]);
		ASSERT_TRUE (pick (w.speed_dropdown (), speeds[k]));
		EXPECT_EQ ((size_t) _mgr->rta_speed (), k);
		EXPECT_EQ (w.speed_dropdown ().get_text (), speeds[k]);
	}
	std::vector<std::string> const warps = w.warp_dropdown ().item_texts ();
	for (size_t k = 0; k < warps.size (); ++k) {
		SCOPED_TRACE (warps[k]);
		ASSERT_TRUE (pick (w.warp_dropdown (), warps[k]));
		EXPECT_EQ ((size_t) _mgr->rta_warp (), k);
		EXPECT_EQ (w.warp_dropdown ().get_text (), warps[k]);
		/* every analyser follows */
		for (RTAManager::RTA const& r : _mgr->rta_list ()) {
			for (PerceptualAnalyzer const* a : r.analyzers ()) {
				EXPECT_EQ ((size_t) a->warp (), k) << r.route ()->name ();
			}
		}
	}
	/* changed elsewhere (a session's state, a script): the window shows it */
	_mgr->set_rta_speed (PerceptualAnalyzer::Moderate);
	_mgr->set_rta_warp (PerceptualAnalyzer::Medium);
	EXPECT_EQ (w.speed_dropdown ().get_text (), "Moderate");
	EXPECT_EQ (w.warp_dropdown ().get_text (), "Medium");

	ASSERT_EQ (names ().size (), 3u);
	EXPECT_EQ (w.clear_button ().get_tooltip_text (), "Clear current set of analyzed signals (except for the master bus).");
	w.clear_button ().signal_clicked ();
	EXPECT_EQ (names (), (std::vector<std::string> { _session->master_out ()->name () }));
	/* the plot goes on drawing what is left */
	w.drawing_area ().queue_draw ();
	drain ();
	w.hide ();
}

/* Leaving the plot empties the readout; a grab lost in the middle of a
 * range drag ends the drag where it got to, and the pointer moves nothing
 * afterwards. */
TEST_F (RTATest, LeavingAndALostGrab)
{
	std::unique_ptr<ShownWindow> sw;
	ASSERT_TRUE (show_window (sw));
	RTAWindow& w = sw->w;
	int const m = sw->m, W = sw->W, H = sw->H;
	double const PH = sw->PH;
	auto y_of = [&] (double dB) { return sw->y_of (dB); };
	auto event = [&] (GdkEventType t, double x, double y) { return sw->event (t, x, y); };

	event (GDK_MOTION_NOTIFY, m + 100, H / 2);
	EXPECT_NE (w.pointer_info (), "");
	event (GDK_LEAVE_NOTIFY, -1, H / 2);
	EXPECT_EQ (w.pointer_info (), "") << "gone with the pointer";

	/* over the bar, then away: no longer over it, so a press freezes instead of dragging */
	double const x = W - m / 2.0;
	event (GDK_MOTION_NOTIFY, x, y_of (-30));
	event (GDK_LEAVE_NOTIFY, W + 1, y_of (-30));
	EXPECT_TRUE (event (GDK_BUTTON_PRESS, m + 100, H / 2));
	EXPECT_FALSE (w.drawing_area ().has_grab ());
	event (GDK_BUTTON_RELEASE, m + 100, H / 2);

	struct Loss {
		char const* what;
		std::function<void ()> lose;
	} const losses[] = {
		{ "a broken grab", [&] { EXPECT_TRUE (event (GDK_GRAB_BROKEN, x, 0)); } },
		{ "another widget's grab", [&] {
			 Gtk::Window other;
			 other.show ();
			 other.add_modal_grab ();
			 other.remove_modal_grab ();
		 } },
	};
	for (Loss const& l : losses) {
		SCOPED_TRACE (l.what);
		int const top = w.max_dB ();
		/* the middle of the thumb, moved 3 dB up */
		double const y = (y_of (w.max_dB ()) + y_of (w.min_dB ())) / 2;
		event (GDK_MOTION_NOTIFY, x, y);
		ASSERT_TRUE (event (GDK_BUTTON_PRESS, x, y));
		ASSERT_TRUE (w.drawing_area ().has_grab ());
		event (GDK_MOTION_NOTIFY, x, y - 3 * PH / 86.0);
		EXPECT_EQ (w.max_dB (), top + 3);
		l.lose ();
		EXPECT_FALSE (w.drawing_area ().has_grab ()) << "the drag has ended";
		event (GDK_MOTION_NOTIFY, x, y - 10 * PH / 86.0);
		EXPECT_EQ (w.max_dB (), top + 3) << "the range keeps what it reached";
		event (GDK_BUTTON_RELEASE, x, y);
	}
	/* without a drag a broken grab is not the window's */
	EXPECT_FALSE (event (GDK_GRAB_BROKEN, x, 0));
	w.hide ();
}

/* A route removed from the session takes its analyser with it, while the
 * others and the window go on. */
TEST_F (RTATest, ARemovedRouteLosesItsAnalyser)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	t[0]->set_name ("Going");
	t[1]->set_name ("Staying");
	for (auto const& r : t) {
		feed_sine (r, 1000, -12);
		_mgr->attach (r);
	}
	RTAWindow w;
	w.set_session (_session.get ());
	w.show ();
	ASSERT_TRUE (run_until ([&] { return w.drawing_area ().get_mapped (); }));
	ASSERT_EQ (names (), (std::vector<std::string> { "Master", "Going", "Staying" }));

	_session->remove_route (t[0]);
	t[0].reset ();
	ASSERT_TRUE (run_until ([&] { return names () == std::vector<std::string> { "Master", "Staying" }; })) << "the drop notice removes it";

	/* the rest analyses and draws on */
	int const ready = _ready;
	ASSERT_TRUE (wait_for_spectrum ([&] { return _ready > ready; }));
	w.drawing_area ().queue_draw ();
	drain ();
	w.hide ();
}

/* Audio the rings took in before the analysis was switched off is not
 * analysed once it is switched on again: the analysers start from silence
 * with what comes after. */
TEST_F (RTATest, SwitchingOnAgainDiscardsWhatWasQueued)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	feed_sine (t, 1000, -12);
	_mgr->attach (t);
	RTAManager::RTA const* rta = nullptr;
	for (RTAManager::RTA const& r : _mgr->rta_list ()) {
		if (r.route () == t) {
			rta = &r;
		}
	}
	ASSERT_TRUE (rta);
	PerceptualAnalyzer const* a = rta->analyzers ()[0];
	auto bin_near = [&] (float hz) {
		uint32_t best = 0;
		for (uint32_t i = 1; i < PerceptualAnalyzer::n_bins; ++i) {
			if (std::fabs (a->freq_at_bin (i) - hz) < std::fabs (a->freq_at_bin (best) - hz)) {
				best = i;
			}
		}
		return best;
	};

	/* the rings fill with the 1 kHz tone, undrained */
	_mgr->set_active (true);
	run_cycles (32);
	_mgr->set_active (false);
	/* another tone while off, then on again */
	feed_sine (t, 200, -12);
	run_cycles (8);
	_mgr->set_active (true);
	EXPECT_LT (a->power_at_bin (loudest_bin (*a)), -150.f) << "from silence";
	ASSERT_TRUE (wait_for_spectrum ([&] { return a->power_at_bin (loudest_bin (*a)) > -40.f; }));
	EXPECT_NEAR (a->freq_at_bin (loudest_bin (*a)), 200.f, 40.f) << "only what came after";
	EXPECT_LT (a->power_at_bin (bin_near (1000.f)), a->power_at_bin (bin_near (200.f)) - 30.f) << "nothing of the tone before";
	_mgr->set_active (false);
}

/* The grid as it is drawn: labelled frequency lines reach below the plot,
 * the others are ticks there only; labelled dB lines reach into the frame
 * with their labels beside, the others stay inside; the legend names each
 * analysed route in its colour, and there is none without analysers. */
TEST_F (RTATest, GridLabelsAndLegendAsDrawn)
{
	_mgr->remove (_session->master_out ());
	ASSERT_TRUE (_mgr->rta_list ().empty ());
	std::unique_ptr<ShownWindow> sw;
	ASSERT_TRUE (show_window (sw));
	RTAWindow& w = sw->w;
	int const W = sw->W, H = sw->H;
	int const m = sw->m, B = (int) sw->B, R = W - m;
	auto grab = [&] () {
		sw->grab ([this] { drain (); });
		ASSERT_TRUE (sw->px);
	};
	grab ();

	/* between two dB lines, a row that only frequency lines cross */
	int const free_y = (sw->row_of (-54) + sw->row_of (-48)) / 2;
	struct Freq {
		float hz;
		bool line;
	} const freqs[] = { { 1000, false }, { 1250, true }, { 630, true }, { 800, false }, { 20000, true } };
	for (Freq const& f : freqs) {
		SCOPED_TRACE (f.hz);
		int const x = (int) rint (w.freq_to_x (f.hz));
		EXPECT_TRUE (sw->drawn (x, B + 2)) << "a line or a tick below the plot";
		EXPECT_EQ (sw->drawn (x, free_y), f.line) << "across the plot only with a label";
	}
	struct Level {
		int dB;
		bool labelled;
	} const levels[] = { { -60, true }, { -54, false }, { -48, true }, { -30, false }, { -12, true }, { -6, false } };
	for (Level const& l : levels) {
		SCOPED_TRACE (l.dB);
		int const y = sw->row_of (l.dB);
		EXPECT_TRUE (sw->any_in_row (y, m + 1, R - 1)) << "the line";
		/* (a round cap reaches half a pixel past an end) */
		EXPECT_EQ (sw->any_in_row (y, m - 5, m - 2), l.labelled) << "into the left frame";
		EXPECT_EQ (sw->label_beside (y), l.labelled) << "a label at the right";
	}

	/* no analyser, no legend; one analysed track: its name in its colour, top right */
	uint32_t const red = 0xff2020ff;
	auto legend_pixels = [&] () {
		int count = 0;
		for (int y = 0; y < m + 40 && y < H; ++y) {
			for (int x = W / 2; x < R; ++x) {
				count += sw->near (x, y, red);
			}
		}
		return count;
	};
	EXPECT_EQ (legend_pixels (), 0);
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	t->presentation_info ().set_color (red);
	_mgr->attach (t);
	grab ();
	EXPECT_GT (legend_pixels (), 0) << "the track's name in its colour";
	w.hide ();
}

/* A range of -50 to -6 dB: its top line (-6 dB, the maximum) is labelled,
 * and so are -48, -36, -24 and -12 dB; -42, -30 and -18 dB are lines
 * without labels that stay inside the plot. */
TEST_F (RTATest, GridLabelsOfANarrowerRange)
{
	std::unique_ptr<ShownWindow> sw;
	ASSERT_TRUE (show_window (sw, -50, -6));
	ASSERT_EQ (sw->w.min_dB (), -50);
	ASSERT_EQ (sw->w.max_dB (), -6);
	sw->grab ([this] { drain (); });
	ASSERT_TRUE (sw->px);
	int const m = sw->m, R = sw->W - m;
	struct Level {
		int dB;
		bool labelled;
	} const levels[] = { { -6, true }, { -12, true }, { -18, false }, { -24, true }, { -30, false }, { -36, true }, { -42, false }, { -48, true } };
	for (Level const& l : levels) {
		SCOPED_TRACE (l.dB);
		int const y = sw->row_of (l.dB);
		EXPECT_EQ (sw->label_beside (y), l.labelled) << "a label at the right";
		if (l.dB != -6) {
			/* (the top line lies on the plot's edge) */
			EXPECT_TRUE (sw->any_in_row (y, m + 1, R - 1)) << "the line";
			EXPECT_EQ (sw->any_in_row (y, m - 5, m - 2), l.labelled) << "into the left frame";
		}
	}
	sw->w.hide ();
}

/* A route's analysers are rebuilt when the channels reaching its main outs
 * change in number, with the current speed and warp, and only then. */
TEST_F (RTATest, AnalysersAreRebuiltOnlyForANewChannelCount)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	ASSERT_EQ (t->input ()->add_port ("", nullptr, DataType::AUDIO), 0);
	_mgr->set_rta_speed (PerceptualAnalyzer::Slow);
	_mgr->set_rta_warp (PerceptualAnalyzer::High);
	_mgr->attach (t);
	RTAManager::RTA const* rta = nullptr;
	for (RTAManager::RTA const& r : _mgr->rta_list ()) {
		if (r.route () == t) {
			rta = &r;
		}
	}
	ASSERT_TRUE (rta);
	ASSERT_EQ (rta->analyzers ().size (), 2u);

	struct Change {
		char const* what;
		std::function<void ()> make;
		size_t analysers;
		bool rebuilt;
	} const changes[] = {
		{ "the processors changed, the channels not", [&] { t->processors_changed (RouteProcessorChange ()); }, 2, false },
		{ "the ports changed, the channels not", [&] { t->io_changed (); }, 2, false },
		{ "two inputs down to one", [&] {
			 std::shared_ptr<Port> last = t->input ()->nth (1);
			 ASSERT_EQ (t->input ()->remove_port (last, nullptr), 0);
		 }, 1, true },
	};
	for (Change const& c : changes) {
		SCOPED_TRACE (c.what);
		std::vector<PerceptualAnalyzer const*> const before (rta->analyzers ().begin (), rta->analyzers ().end ());
		c.make ();
		ASSERT_TRUE (run_until ([&] { return rta->analyzers ().size () == c.analysers; }));
		drain ();
		std::vector<PerceptualAnalyzer const*> const after (rta->analyzers ().begin (), rta->analyzers ().end ());
		EXPECT_EQ (after != before, c.rebuilt);
		for (PerceptualAnalyzer const* a : after) {
			EXPECT_EQ (a->speed (), PerceptualAnalyzer::Slow);
			EXPECT_EQ (a->warp (), PerceptualAnalyzer::High);
		}
	}
}

/* The wheel over the range bar at the range's limits: zooming out widens by
 * 2 dB, or by 1 dB with one end at its limit; zooming in at a span of 24 dB
 * and shifting up at +6 dB change nothing; over the plot the wheel is taken
 * and changes nothing. */
TEST_F (RTATest, RangeBarWheelAtTheLimits)
{
	guint const zoom = Zedor2ezu::Keyboard::ScrollHorizontalModifier;
	struct Case {
		char const* what;
		int min_in, max_in;
		GdkScrollDirection d;
		guint state;
		bool over_bar;
		int min_dB, max_dB;
	} const cases[] = {
		{ "zoom out in the middle", -30, -6, GDK_SCROLL_UP, zoom, true, -31, -5 },
		{ "zoom in at 24 dB", -30, -6, GDK_SCROLL_DOWN, zoom, true, -30, -6 },
		{ "zoom out at the top", -24, 6, GDK_SCROLL_UP, zoom, true, -25, 6 },
		{ "zoom out at the bottom", -80, -50, GDK_SCROLL_UP, zoom, true, -80, -49 },
		{ "up at the top", -60, 6, GDK_SCROLL_UP, 0, true, -60, 6 },
		{ "over the plot", -60, 0, GDK_SCROLL_UP, 0, false, -60, 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::unique_ptr<ShownWindow> sw;
		ASSERT_TRUE (show_window (sw, c.min_in, c.max_in));
		ASSERT_EQ (sw->w.min_dB (), c.min_in);
		ASSERT_EQ (sw->w.max_dB (), c.max_in);
		double const x = c.over_bar ? sw->W - sw->m / 2.0 : sw->W / 2.0;
		sw->event (GDK_MOTION_NOTIFY, x, sw->H / 2.0);
		EXPECT_TRUE (sw->scroll (c.d, c.state, x, sw->H / 2.0)) << "the wheel is taken";
		EXPECT_EQ (sw->w.min_dB (), c.min_dB);
		EXPECT_EQ (sw->w.max_dB (), c.max_dB);
		sw->w.hide ();
	}
}
