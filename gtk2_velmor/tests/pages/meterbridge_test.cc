/* The meterbridge and its meter strips in the program: the strips follow the
 * session's show options (which routes, which button rows), a strip's
 * buttons and trim knob act on its route, scale strips stand between groups
 * of different meter types, and the meter-type menu and peak resets reach
 * the strips they name. The name-area sizes are a table. */

#include <gtest/gtest.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/viewport.h>

#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/session/session.h"

#include "widgets/velmor_button.h"
#include "zedor2ezu/keyboard.h"

#include "app/ui/velmor_ui.h"
#include "app_hooks/gui_shell.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "pages/meter_strip.h"
#include "pages/meterbridge.h"
#include "strips/meters/level_meter.h"

#include "../common/program_fixture.h"
#include "../common/widget_events.h"

using namespace VELMOR;

namespace {

VELMOR_UI* app = nullptr;
Session* session = nullptr;
std::string home;

using test_support::send_button;

bool
click (Gtk::Widget& w, guint state = 0)
{
	send_button (w, GDK_BUTTON_PRESS, 1, state);
	return send_button (w, GDK_BUTTON_RELEASE, 1, state);
}

class MeterbridgeTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-meterbridge", "praxel-meterbridge-test", home, app, session));
		program_fixture::iterate_for (100);
	}
	static void TearDownTestSuite ()
	{
		if (Meterbridge::exists ()) {
			Meterbridge::instance ()->hide_window ();
		}
		program_fixture::unload_and_remove_home (app, home);
	}

protected:
	void SetUp () override
	{
		_mb = Meterbridge::instance ();
		_mb->set_session (session);
		_mb->show_window ();
		ASSERT_TRUE (program_fixture::wait_for ([this] { return _mb->get_mapped (); }, 10000));
		SessionConfiguration& c (session->config);
		_saved = { c.get_show_busses_on_meterbridge (), c.get_show_master_on_meterbridge (), c.get_show_midi_on_meterbridge (), c.get_show_rec_on_meterbridge (),
			       c.get_show_mute_on_meterbridge (), c.get_show_solo_on_meterbridge (), c.get_show_monitor_on_meterbridge (), c.get_show_fader_on_meterbridge () };
	}
	void TearDown () override
	{
		for (auto const& r : _inactive) {
			r->set_active (true, nullptr);
		}
		_inactive.clear ();
		SessionConfiguration& c (session->config);
		c.set_show_busses_on_meterbridge (_saved[0]);
		c.set_show_master_on_meterbridge (_saved[1]);
		c.set_show_midi_on_meterbridge (_saved[2]);
		c.set_show_rec_on_meterbridge (_saved[3]);
		c.set_show_mute_on_meterbridge (_saved[4]);
		c.set_show_solo_on_meterbridge (_saved[5]);
		c.set_show_monitor_on_meterbridge (_saved[6]);
		c.set_show_fader_on_meterbridge (_saved[7]);
		std::shared_ptr<RouteList> rl (new RouteList (_routes.begin (), _routes.end ()));
		_routes.clear ();
		session->remove_routes (rl);
		program_fixture::iterate_for (100);
	}

	/* only the tracks the test adds count: the master and the busses off
	 * the meterbridge, the session's active tracks inactive until the test
	 * ends */
	void show_only_this_tests_tracks ()
	{
		SessionConfiguration& cfg (session->config);
		cfg.set_show_master_on_meterbridge (false);
		cfg.set_show_busses_on_meterbridge (false);
		for (auto const& r : *session->get_routes ()) {
			if (r->is_track () && r->active ()) {
				_inactive.push_back (r);
				r->set_active (false, nullptr);
			}
		}
	}

	std::shared_ptr<Route> add_track (std::string const& name)
	{
		AudioTrackList tl = session->new_audio_track (1, 2, nullptr, 1, name, PresentationInfo::max_order, Normal, false);
		EXPECT_EQ (tl.size (), 1u);
		_routes.push_back (tl.front ());
		return tl.front ();
	}
	std::shared_ptr<Route> add_midi_track (std::string const& name)
	{
		MidiTrackList ml = session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), false, PluginInfoPtr (), nullptr, nullptr, 1, name,
		                                            PresentationInfo::max_order, Normal, false, false);
		EXPECT_EQ (ml.size (), 1u);
		_routes.push_back (ml.front ());
		return ml.front ();
	}
	std::shared_ptr<Route> add_bus (std::string const& name)
	{
		RouteList bl = session->new_audio_route (2, 2, nullptr, 1, name, PresentationInfo::AudioBus, PresentationInfo::max_order);
		EXPECT_EQ (bl.size (), 1u);
		_routes.push_back (bl.front ());
		return bl.front ();
	}

	MeterStrip* strip_of (std::shared_ptr<Route> r) const
	{
		for (auto const& e : _mb->strips ()) {
			if (r && e.strip->route () == r) {
				return e.strip;
			}
		}
		return nullptr;
	}
	bool shows (std::shared_ptr<Route> r) const
	{
		for (auto const& e : _mb->strips ()) {
			if (e.strip->route () == r) {
				return e.visible && e.strip->get_visible ();
			}
		}
		return false;
	}
	/* the strip, drawn, with its widgets allocated */
	MeterStrip* drawn_strip (std::shared_ptr<Route> r)
	{
		MeterStrip* s = nullptr;
		program_fixture::wait_for ([&] {
			s = strip_of (r);
			return s && s->get_mapped () && s->level_meter () && s->level_meter ()->get_mapped ();
		}, 5000);
		return s;
	}

	Meterbridge* _mb = nullptr;
	std::vector<bool> _saved;
	std::vector<std::shared_ptr<Route>> _routes;
	std::vector<std::shared_ptr<Route>> _inactive;
};

} // namespace

/* Which routes get shown strips, by the session's options: busses, master and
 * MIDI each by their own option, never an inactive route; the master last. */
TEST_F (MeterbridgeTest, StripsFollowTheShowOptions)
{
	std::shared_ptr<Route> track = add_track ("Bridged");
	std::shared_ptr<Route> bus = add_bus ("Bridge Bus");
	SessionConfiguration& cfg (session->config);

	std::shared_ptr<Route> keys = add_midi_track ("Bridged Keys");

	struct Row {
		bool busses, master, midi;
	} const rows[] = { { false, true, false }, { true, true, true }, { true, false, false }, { false, false, true }, { false, false, false } };
	for (Row const& r : rows) {
		cfg.set_show_busses_on_meterbridge (r.busses);
		cfg.set_show_master_on_meterbridge (r.master);
		cfg.set_show_midi_on_meterbridge (r.midi);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return shows (bus) == r.busses && shows (session->master_out ()) == r.master && shows (keys) == r.midi; }, 3000))
		        << "busses " << r.busses << " master " << r.master << " midi " << r.midi;
		EXPECT_TRUE (shows (track)) << "an audio track always shows";
		EXPECT_TRUE (strip_of (keys)) << "a hidden strip is kept";
	}
	cfg.set_show_master_on_meterbridge (true);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return shows (session->master_out ()); }, 3000));
	EXPECT_EQ (_mb->strips ().back ().strip->route (), session->master_out ()) << "the master is last";

	track->set_active (false, nullptr);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !shows (track); }, 3000)) << "an inactive track is hidden";
	track->set_active (true, nullptr);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return shows (track); }, 3000));
}

/* The button rows of every strip follow their options; the monitor rows show
 * on tracks only, though they take their room on busses too. */
TEST_F (MeterbridgeTest, ButtonRowsFollowTheirOptions)
{
	std::shared_ptr<Route> track = add_track ("Rows");
	std::shared_ptr<Route> bus = add_bus ("Rows Bus");
	SessionConfiguration& cfg (session->config);
	cfg.set_show_busses_on_meterbridge (true);
	MeterStrip* ts = drawn_strip (track);
	MeterStrip* bs = drawn_strip (bus);
	ASSERT_TRUE (ts && bs);

	using Setter = bool (SessionConfiguration::*) (bool const&);
	struct Row {
		char const* what;
		Setter set;
		Gtk::HBox& (MeterStrip::*row) ();
		int rows;
	} const table[] = {
		{ "rec", &SessionConfiguration::set_show_rec_on_meterbridge, &MeterStrip::rec_row, 1 },
		{ "mute", &SessionConfiguration::set_show_mute_on_meterbridge, &MeterStrip::mute_row, 1 },
		{ "solo", &SessionConfiguration::set_show_solo_on_meterbridge, &MeterStrip::solo_row, 1 },
		{ "monitor", &SessionConfiguration::set_show_monitor_on_meterbridge, &MeterStrip::monitor_input_row, 2 },
		{ "fader", &SessionConfiguration::set_show_fader_on_meterbridge, &MeterStrip::trim_row, 1 },
	};
	for (Row const& r : table) {
		(cfg.*r.set) (false);
	}
	/* the column's height asked for: the toolkit keeps a request of 0 as 1 */
	auto column_height = [] (MeterStrip* s) {
		int w, h;
		s->button_column ().get_size_request (w, h);
		return h <= 1 ? 0 : h;
	};
	ASSERT_TRUE (program_fixture::wait_for ([&] { return column_height (ts) == 0; }, 3000)) << column_height (ts);
	const int row_height = ts->rec_row ().size_request ().height + 2;
	for (Row const& r : table) {
		SCOPED_TRACE (r.what);
		(cfg.*r.set) (true);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return (ts->*r.row) ().get_visible (); }, 3000));
		EXPECT_EQ (column_height (ts), r.rows * row_height);
		EXPECT_EQ (column_height (bs), r.rows * row_height) << "the bus keeps the row's room";
		(cfg.*r.set) (false);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return !(ts->*r.row) ().get_visible (); }, 3000));
		EXPECT_EQ (column_height (ts), 0);
	}
	cfg.set_show_monitor_on_meterbridge (true);
	program_fixture::iterate_for (50);
	EXPECT_TRUE (ts->monitor_disk_row ().get_visible ());
	std::vector<Gtk::Widget*> const bus_row = bs->monitor_input_row ().get_children ();
	ASSERT_EQ (bus_row.size (), 1u);
	EXPECT_FALSE (bus_row.front ()->get_visible ()) << "a bus has no monitoring";
}

/* A strip's buttons act on its route; the trim knob on its trim. */
TEST_F (MeterbridgeTest, StripButtonsActOnTheRoute)
{
	std::shared_ptr<Route> r = add_track ("Acts");
	std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
	SessionConfiguration& cfg (session->config);
	cfg.set_show_rec_on_meterbridge (true);
	cfg.set_show_mute_on_meterbridge (true);
	cfg.set_show_solo_on_meterbridge (true);
	cfg.set_show_monitor_on_meterbridge (true);
	cfg.set_show_fader_on_meterbridge (true);
	MeterStrip* s = drawn_strip (r);
	ASSERT_NE (s, nullptr);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return s->trim_knob ().get_mapped (); }, 3000));

	struct Row {
		char const* what;
		int child; /* the row's button */
		std::function<double ()> value;
		double on;
	} const table[] = {
		{ "mute", 3, [r] { return r->mute_control ()->get_value (); }, 1 },
		{ "solo", 4, [r] { return r->solo_control ()->get_value (); }, 1 },
		{ "record", 2, [t] { return t->rec_enable_control ()->get_value (); }, 1 },
		{ "monitor input", 0, [t] { return t->monitoring_control ()->get_value (); }, MonitorInput },
		{ "monitor disk", 1, [t] { return t->monitoring_control ()->get_value (); }, MonitorDisk },
	};
	Gtk::HBox* rows[] = { &s->monitor_input_row (), &s->monitor_disk_row (), &s->rec_row (), &s->mute_row (), &s->solo_row () };
	for (Row const& row : table) {
		SCOPED_TRACE (row.what);
		std::vector<Gtk::Widget*> kids = rows[row.child]->get_children ();
		ASSERT_EQ (kids.size (), 1u);
		Gtk::Widget* b = kids.front ();
		ASSERT_TRUE (b->get_mapped ());
		const double before = row.value ();
		click (*b);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return row.value () == row.on; }, 3000)) << before << " -> " << row.value ();
		click (*b);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return row.value () != row.on; }, 3000));
	}

	/* the wheel over the knob turns the trim */
	const double trim = r->trim_control ()->get_value ();
	GdkEventScroll ev = {};
	ev.type = GDK_SCROLL;
	ev.window = s->trim_knob ().get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.direction = GDK_SCROLL_UP;
	ev.x = ev.y = 5;
	gtk_widget_event (GTK_WIDGET (s->trim_knob ().gobj ()), (GdkEvent*) &ev);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return r->trim_control ()->get_value () > trim; }, 3000)) << trim;
}

/* Scale strips stand between neighbours of different meter types, in the
 * row: types 4, 4, 1024, 4 give two gaps of two scales each; "RMS + Peak"
 * (8) shares the peak scale and makes none. Tick bars mark each group's
 * outer sides. */
TEST_F (MeterbridgeTest, ScaleStripsStandBetweenMeterTypes)
{
	show_only_this_tests_tracks ();
	std::shared_ptr<Route> a = add_track ("A");
	std::shared_ptr<Route> b = add_track ("B");
	std::shared_ptr<Route> c = add_track ("C");
	std::shared_ptr<Route> d = add_track ("D");

	struct Case {
		MeterType types[4];
		std::vector<std::pair<int, int>> scales; /* (mode, type) in row order */
		std::vector<int> ticks;
		int left_type, right_type;
	} const cases[] = {
		{ { MeterPeak, MeterPeak, MeterPeak, MeterPeak }, {}, { 1, 0, 0, 2 }, MeterPeak, MeterPeak },
		{ { MeterPeak, MeterPeak, MeterVU, MeterPeak }, { { 3, MeterPeak }, { 1, MeterVU }, { 3, MeterVU }, { 1, MeterPeak } }, { 1, 2, 3, 1 | 2 }, MeterPeak, MeterPeak },
		{ { MeterPeak, MeterKrms, MeterPeak, MeterPeak }, {}, { 1, 0, 0, 2 }, MeterPeak, MeterPeak },
		{ { MeterK20, MeterK20, MeterK20, MeterPeak }, { { 3, MeterK20 }, { 1, MeterPeak } }, { 1, 0, 2, 1 | 2 }, MeterK20, MeterPeak },
	};
	std::shared_ptr<Route> rs[] = { a, b, c, d };
	for (Case const& k : cases) {
		for (int i = 0; i < 4; ++i) {
			rs[i]->set_meter_type (k.types[i]);
		}
		/* the pass runs once the type changes have come through */
		ASSERT_TRUE (program_fixture::wait_for ([&] { return _mb->inner_scales ().size () == k.scales.size () && strip_of (d) && strip_of (d)->tick_bar () == k.ticks[3]; }, 3000))
		        << _mb->inner_scales ().size ();
		/* the whole row in view: the edge scales then show the outer groups' scales */
		_mb->resize (1500, 500);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return !_mb->scroller ().get_hscrollbar ()->get_visible (); }, 3000));
		for (size_t i = 0; i < k.scales.size (); ++i) {
			EXPECT_EQ (_mb->inner_scales ()[i]->metric_mode (), k.scales[i].first) << i;
			EXPECT_EQ ((int) _mb->inner_scales ()[i]->meter_type (), k.scales[i].second) << i;
		}
		for (int i = 0; i < 4; ++i) {
			EXPECT_EQ (strip_of (rs[i])->tick_bar (), k.ticks[i]) << i;
		}
		EXPECT_EQ ((int) _mb->left_edge_scale ().meter_type (), k.left_type);
		EXPECT_EQ ((int) _mb->right_edge_scale ().meter_type (), k.right_type);
		EXPECT_EQ (_mb->left_edge_scale ().metric_mode (), 1);
		EXPECT_EQ (_mb->right_edge_scale ().metric_mode (), 3);
		/* the scales of a gap stand right before the strip that opens the next group */
		if (!k.scales.empty ()) {
			std::vector<Gtk::Widget*> row = _mb->strip_packer ().get_children ();
			auto at = [&] (Gtk::Widget* w) { return std::find (row.begin (), row.end (), w) - row.begin (); };
			EXPECT_EQ (at (_mb->inner_scales ()[1]) + 1, at (strip_of (k.types[2] != k.types[1] ? c : d)));
		}
	}
}

/* The wheel scrolls the row sideways: left and right as they come, up and
 * down only with the tertiary modifier (a plain up or down scrolls nothing).
 * The edge scales show the scale of the group scrolled past on the left and
 * of the first group whose end lies beyond the right border. Events go in
 * as the server sends them, to the window under the pointer. */
TEST_F (MeterbridgeTest, WheelScrollsTheRowAndTheEdgeScalesFollow)
{
	show_only_this_tests_tracks ();
	std::vector<std::shared_ptr<Route>> peak, vu;
	for (int i = 0; i < 10; ++i) {
		peak.push_back (add_track ("P" + std::to_string (i)));
	}
	for (int i = 0; i < 10; ++i) {
		vu.push_back (add_track ("V" + std::to_string (i)));
		vu.back ()->set_meter_type (MeterVU);
	}
	ASSERT_TRUE (program_fixture::wait_for ([&] { return _mb->inner_scales ().size () == 2u; }, 3000));
	_mb->resize (160, 400);
	Gtk::Adjustment* adj = _mb->scroller ().get_hadjustment ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return _mb->scroller ().get_hscrollbar ()->get_visible () && adj->get_upper () - adj->get_page_size () > 100; }, 5000))
	        << "window " << _mb->get_width () << ", row " << adj->get_upper () << ", view " << adj->get_page_size ();
	program_fixture::iterate_for (100);
	adj->set_value (0);
	program_fixture::iterate_for (50);
	MeterStrip* closes = _mb->inner_scales ()[0]; /* mode 3: the peak group's end */
	MeterStrip* opens = _mb->inner_scales ()[1];  /* mode 1: the VU group's start */
	ASSERT_EQ (closes->metric_mode (), 3);
	ASSERT_EQ (opens->metric_mode (), 1);
	EXPECT_EQ ((int) _mb->left_edge_scale ().meter_type (), MeterPeak);
	EXPECT_EQ ((int) _mb->right_edge_scale ().meter_type (), MeterPeak) << "the peak group ends beyond the right border";

	Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (_mb->scroller ().get_child ());
	ASSERT_TRUE (vp && vp->get_bin_window ());
	auto wheel = [&] (GdkScrollDirection d, guint state) {
		GdkEventScroll ev = {};
		ev.type = GDK_SCROLL;
		ev.window = vp->get_bin_window ()->gobj ();
		ev.send_event = TRUE;
		ev.time = GDK_CURRENT_TIME;
		ev.x = 10;
		ev.y = 10;
		ev.state = state;
		ev.direction = d;
		ev.device = gdk_device_get_core_pointer ();
		gtk_main_do_event ((GdkEvent*) &ev);
		program_fixture::iterate_for (20);
	};
	guint const tertiary = Zedor2ezu::Keyboard::TertiaryModifier;
	double const step = adj->get_step_increment ();
	ASSERT_GT (step, 0);
	struct Case {
		char const* what;
		GdkScrollDirection dir;
		guint state;
		int sign;
	} const cases[] = {
		{ "right", GDK_SCROLL_RIGHT, 0, 1 },
		{ "down with the tertiary modifier", GDK_SCROLL_DOWN, tertiary, 1 },
		{ "up with the tertiary modifier", GDK_SCROLL_UP, tertiary, -1 },
		{ "left", GDK_SCROLL_LEFT, 0, -1 },
		{ "plain down", GDK_SCROLL_DOWN, 0, 0 },
		{ "plain up", GDK_SCROLL_UP, 0, 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		adj->set_value (step * 2);
		program_fixture::iterate_for (20);
		double const before = adj->get_value ();
		wheel (c.dir, c.state);
		double const moved = adj->get_value () - before;
		if (c.sign == 0) {
			EXPECT_EQ (moved, 0.0);
		} else {
			EXPECT_GT (moved * c.sign, 0.0);
		}
		if (c.state == tertiary) {
			EXPECT_DOUBLE_EQ (moved, c.sign * step) << "one step of the row's adjustment";
		}
	}

	/* scrolled until the VU group's start is out on the left: the left edge
	 * shows VU; at the end of the row the right edge shows VU too */
	adj->set_value (0);
	program_fixture::iterate_for (20);
	int ox = 0, oy = 0;
	opens->translate_coordinates (_mb->strip_packer (), 0, 0, ox, oy);
	for (int i = 0; i < 200 && adj->get_value () <= ox; ++i) {
		wheel (GDK_SCROLL_DOWN, tertiary);
	}
	ASSERT_GT (adj->get_value (), ox);
	EXPECT_EQ ((int) _mb->left_edge_scale ().meter_type (), MeterVU);
	for (int i = 0; i < 200 && adj->get_value () < adj->get_upper () - adj->get_page_size (); ++i) {
		wheel (GDK_SCROLL_DOWN, tertiary);
	}
	EXPECT_EQ ((int) _mb->right_edge_scale ().meter_type (), MeterVU);
	EXPECT_EQ (_mb->right_edge_scale ().metric_mode (), 3);
	/* and back to the start */
	for (int i = 0; i < 200 && adj->get_value () > 0; ++i) {
		wheel (GDK_SCROLL_UP, tertiary);
	}
	EXPECT_EQ (adj->get_value (), 0.0);
	EXPECT_EQ ((int) _mb->left_edge_scale ().meter_type (), MeterPeak);
	EXPECT_EQ ((int) _mb->right_edge_scale ().meter_type (), MeterPeak);

	_mb->resize (600, 400);
}

/* Closed by the window manager, the window hides (its shown mark cleared)
 * and lives on: shown again, it has its strips, drawn. */
TEST_F (MeterbridgeTest, ClosedByTheWindowManagerItComesBackWithItsStrips)
{
	std::shared_ptr<Route> t = add_track ("Comes Back");
	ASSERT_NE (drawn_strip (t), nullptr);
	GdkEventAny ev = {};
	ev.type = GDK_DELETE;
	ev.window = _mb->get_window ()->gobj ();
	ev.send_event = TRUE;
	gtk_main_do_event ((GdkEvent*) &ev);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !_mb->get_visible (); }, 3000));
	ASSERT_TRUE (Meterbridge::exists ());
	EXPECT_EQ (Meterbridge::instance (), _mb) << "the same window, not destroyed";
	XMLNode& state = _mb->get_state ();
	bool shown = true;
	EXPECT_TRUE (state.get_property ("show-meterbridge", shown));
	EXPECT_FALSE (shown);
	delete &state;

	_mb->show_window ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return _mb->get_mapped (); }, 5000));
	EXPECT_TRUE (shows (t));
	EXPECT_NE (drawn_strip (t), nullptr);
}

/* The window is never wider than its row (nor narrower than 40 pixels, nor
 * taller than 1200); its title names the session, marked "*" while it has
 * unsaved changes. */
TEST_F (MeterbridgeTest, SizeLimitsAndTitle)
{
	add_track ("Limits");
	program_fixture::iterate_for (100);
	_mb->resize (5000, 3000);
	program_fixture::iterate_for (200);
	int const content = _mb->strip_packer ().size_request ().width + _mb->left_edge_scale ().get_width () + _mb->right_edge_scale ().get_width ();
	int w = 0, h = 0;
	ASSERT_TRUE (program_fixture::wait_for ([&] { _mb->get_size (w, h); return w < 5000; }, 3000));
	EXPECT_LE (w, std::max (50, content));
	EXPECT_LE (h, 1200);
	_mb->resize (10, 200);
	ASSERT_TRUE (program_fixture::wait_for ([&] { _mb->get_size (w, h); return w < 5000 && h < 1200; }, 3000));
	EXPECT_GE (w, 40);
	_mb->resize (600, 400);

	std::string const tail = std::string (" - Meterbridge - ") + Glib::get_application_name ();
	session->set_dirty ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return _mb->get_title () == "*" + session->snap_name () + tail; }, 3000)) << _mb->get_title ();
	ASSERT_EQ (session->save_state (""), 0);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return _mb->get_title () == session->snap_name () + tail; }, 3000)) << _mb->get_title ();
}

/* The meter-type menu: a right click on the meter; building it changes
 * nothing, the strip's own type changes from its item, "Change all to"
 * changes every strip. Peak resets reach the strips they name. */
TEST_F (MeterbridgeTest, MeterTypeMenuAndPeakResets)
{
	std::shared_ptr<Route> a = add_track ("Typed");
	std::shared_ptr<Route> b = add_track ("Other");
	MeterStrip* sa = drawn_strip (a);
	MeterStrip* sb = drawn_strip (b);
	ASSERT_TRUE (sa && sb);
	a->set_meter_type (MeterPeak);
	b->set_meter_type (MeterPeak);

	/* a right click on the meter pops the menu up: the one mapped now */
	auto open_menu = [sa] () -> Gtk::Menu* {
		GdkEventButton e = {};
		e.type = GDK_BUTTON_PRESS;
		e.button = 3;
		e.time = GDK_CURRENT_TIME;
		if (!sa->level_meter_button_press (&e)) {
			return nullptr;
		}
		Gtk::Menu* shown = nullptr;
		program_fixture::wait_for ([&] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (Gtk::Menu* m = w->get_mapped () ? dynamic_cast<Gtk::Menu*> (w->get_child ()) : nullptr) {
					shown = m;
				}
			}
			return shown != nullptr;
		}, 3000);
		return shown;
	};
	auto item = [] (Gtk::Menu* m, std::string const& label) -> Gtk::MenuItem* {
		for (Gtk::MenuItem& i : m->items ()) {
			Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
			if (l && l->get_text () == label) {
				return &i;
			}
		}
		return nullptr;
	};
	auto labels = [] (Gtk::Menu* m) {
		std::vector<std::string> v;
		for (Gtk::MenuItem& i : m->items ()) {
			Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
			v.push_back (l ? std::string (l->get_text ()) : std::string ());
		}
		return v;
	};

	GdkEventButton left = {};
	left.type = GDK_BUTTON_PRESS;
	left.button = 1;
	EXPECT_FALSE (sa->level_meter_button_press (&left)) << "only the context button";
	Gtk::Menu* shown = open_menu ();
	ASSERT_NE (shown, nullptr);
	EXPECT_EQ (labels (shown), (std::vector<std::string>{ "Peak (+6dBFS)", "Peak (0dBFS)", "RMS + Peak", "IEC1/DIN", "IEC1/Nordic", "IEC2/BBC", "IEC2/EBU", "K20/RMS",
	                                                       "K14/RMS", "K12/RMS", "VU", "", "Change all in Group to Peak (+6dBFS)", "Change all to Peak (+6dBFS)",
	                                                       "Change same track-type to Peak (+6dBFS)" }));
	EXPECT_EQ (a->meter_type (), MeterPeak) << "opening the menu changes nothing";
	Gtk::MenuItem* vu = item (shown, "VU");
	ASSERT_NE (vu, nullptr);
	shown->popdown ();
	vu->activate ();
	EXPECT_EQ (a->meter_type (), MeterVU);
	EXPECT_EQ (b->meter_type (), MeterPeak);

	/* "Change all to" the strip's type (now VU), from a fresh menu: every strip */
	b->set_meter_type (MeterK20);
	shown = open_menu ();
	ASSERT_NE (shown, nullptr);
	Gtk::MenuItem* all = item (shown, "Change all to VU");
	ASSERT_NE (all, nullptr);
	shown->popdown ();
	all->activate ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return b->meter_type () == MeterVU && session->master_out ()->meter_type () == MeterVU; }, 3000));
	session->master_out ()->set_meter_type (MeterPeak);

	/* peak resets: a lit peak display stays lit until its reset (lit after
	 * each strip's first update, which clears a new strip's peaks: under
	 * load the bridge's timer may not have come round to a strip yet) */
	sa->fast_update ();
	sb->fast_update ();
	struct Reset {
		char const* what;
		guint state;
		bool resets_other;
	} const resets[] = { { "own strip", 0, false },
		                 { "ungrouped strips (primary)", Zedor2ezu::Keyboard::PrimaryModifier, true },
		                 { "all (primary + tertiary)", Zedor2ezu::Keyboard::PrimaryModifier | Zedor2ezu::Keyboard::TertiaryModifier, true } };
	for (Reset const& r : resets) {
		SCOPED_TRACE (r.what);
		for (MeterStrip* s : { sa, sb }) {
			s->peak_display ().set_active_state (Zedor2ezu::ExplicitActive);
		}
		GdkEventButton e = {};
		e.type = GDK_BUTTON_RELEASE;
		e.button = 1;
		e.state = r.state;
		EXPECT_FALSE (sa->peak_button_release (&e));
		program_fixture::iterate_for (20);
		sa->fast_update ();
		sb->fast_update ();
		EXPECT_EQ (sa->peak_display ().active_state (), Zedor2ezu::Off);
		EXPECT_EQ (sb->peak_display ().active_state () == Zedor2ezu::Off, r.resets_other);
	}
}

/* The name area's height: the label-height option's fixed heights, or a
 * share of the strip's height within limits; the number label by digits. */
TEST (MeterStripSizes, NameAreaHeights)
{
	struct Row {
		uint32_t option;
		int height, expect;
	} const rows[] = { { 0, 400, 52 }, { 0, 434, 53 }, { 0, 1000, 120 }, { 0, 1300, 148 }, { 1, 1000, 52 }, { 2, 10, 88 }, { 3, 10, 106 }, { 4, 10, 148 }, { 7, 1000, 120 } };
	for (Row const& r : rows) {
		EXPECT_EQ (MeterStrip::label_height (r.option, r.height), r.expect) << r.option << " " << r.height;
	}
	EXPECT_EQ (MeterStrip::number_height (1), 20);
	EXPECT_EQ (MeterStrip::number_height (2), 20);
	EXPECT_EQ (MeterStrip::number_height (3), 28);
}

/* The window's state: "Meterbridge" with its shown mark and a "geometry"
 * child of four numbers; read back, the mark is taken from it. */
TEST_F (MeterbridgeTest, StateKeepsTheShownMarkAndGeometry)
{
	XMLNode& n = _mb->get_state ();
	EXPECT_EQ (n.name (), "Meterbridge");
	bool shown = false;
	EXPECT_TRUE (n.get_property ("show-meterbridge", shown));
	EXPECT_TRUE (shown);
	XMLNode const* g = n.child ("geometry");
	ASSERT_NE (g, nullptr);
	for (char const* p : { "x-size", "y-size", "x-pos", "y-pos" }) {
		int v = -2;
		EXPECT_TRUE (g->get_property (p, v)) << p;
		EXPECT_GE (v, -1) << p;
	}
	n.set_property ("show-meterbridge", false);
	_mb->set_state (n);
	XMLNode& back = _mb->get_state ();
	EXPECT_TRUE (back.get_property ("show-meterbridge", shown));
	EXPECT_FALSE (shown) << "the mark read back";
	delete &back;
	delete &n;
	_mb->show_window ();
}

/* A geometry read from the state is what the state gives back, also when the
 * window has not been realized since; shown, the window takes that place,
 * and a move while it is up is what the next state saves. */
TEST_F (MeterbridgeTest, GeometryFromTheStateIsKeptUntilShownAndFollowsMoves)
{
	auto geometry_of = [this] () {
		XMLNode& n = _mb->get_state ();
		std::vector<int> v;
		if (XMLNode const* g = n.child ("geometry")) {
			for (char const* p : { "x-size", "y-size", "x-pos", "y-pos" }) {
				int i = -100;
				g->get_property (p, i);
				v.push_back (i);
			}
		}
		delete &n;
		return v;
	};

	_mb->hide_window ();
	ASSERT_TRUE (program_fixture::wait_for ([this] { return !_mb->get_mapped (); }, 5000));
	gtk_widget_unrealize (GTK_WIDGET (_mb->gobj ()));
	ASSERT_EQ (_mb->get_window (), Glib::RefPtr<Gdk::Window> ());

	XMLNode n ("Meterbridge");
	n.set_property ("show-meterbridge", false);
	XMLNode* g = n.add_child ("geometry");
	g->set_property ("x-size", 300);
	g->set_property ("y-size", 250);
	g->set_property ("x-pos", 123);
	g->set_property ("y-pos", 87);
	_mb->set_state (n);
	EXPECT_EQ (geometry_of (), (std::vector<int>{ 300, 250, 123, 87 })) << "the restored geometry, not the defaults";
	program_fixture::iterate_for (50);
	EXPECT_EQ (geometry_of (), (std::vector<int>{ 300, 250, 123, 87 }));

	_mb->show_window ();
	ASSERT_TRUE (program_fixture::wait_for ([this] { return _mb->get_mapped (); }, 5000));
	int x = -1, y = -1;
	EXPECT_TRUE (program_fixture::wait_for ([&] { _mb->get_position (x, y); return x == 123 && y == 87; }, 5000)) << x << "," << y;

	_mb->move (211, 64);
	EXPECT_TRUE (program_fixture::wait_for ([&] {
		std::vector<int> v = geometry_of ();
		return v.size () == 4 && v[2] == 211 && v[3] == 64;
	}, 5000)) << "a move is saved";
	int w = 0, h = 0;
	_mb->get_size (w, h);
	std::vector<int> v = geometry_of ();
	ASSERT_EQ (v.size (), 4u);
	EXPECT_EQ (v[0], w);
	EXPECT_EQ (v[1], h);

	/* no geometry child: the defaults, and no move */
	XMLNode bare ("Meterbridge");
	_mb->set_state (bare);
	EXPECT_EQ (geometry_of (), (std::vector<int>{ 600, 400, -1, -1 }));
	_mb->show_window ();
}

/* A right click on a strip's name offers the five label heights, the
 * session's checked; building the menu changes nothing, an item sets the
 * session's option and every strip's name area takes that height. With the
 * names hidden the click opens nothing. */
TEST_F (MeterbridgeTest, NameLabelMenuSetsTheLabelHeight)
{
	std::shared_ptr<Route> r = add_track ("Tall One");
	MeterStrip* s = drawn_strip (r);
	ASSERT_NE (s, nullptr);
	SessionConfiguration& cfg (session->config);
	const uint32_t was = cfg.get_meterbridge_label_height ();
	cfg.set_meterbridge_label_height (1);
	program_fixture::iterate_for (50);

	GdkEventButton e = {};
	e.type = GDK_BUTTON_RELEASE;
	e.button = 3;
	e.time = GDK_CURRENT_TIME;
	ASSERT_TRUE (s->name_label_button_release (&e));
	Gtk::Menu* shown = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (Gtk::Menu* m = w->get_mapped () ? dynamic_cast<Gtk::Menu*> (w->get_child ()) : nullptr) {
				shown = m;
			}
		}
		return shown != nullptr;
	}, 3000));
	std::vector<std::string> labels;
	Gtk::MenuItem* tall = nullptr;
	for (Gtk::MenuItem& i : shown->items ()) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
		labels.push_back (l ? std::string (l->get_text ()) : std::string ());
		if (l && l->get_text () == "Tall") {
			tall = &i;
		}
	}
	EXPECT_EQ (labels, (std::vector<std::string>{ "Variable height", "Short", "Tall", "Grande", "Venti" }));
	EXPECT_EQ (cfg.get_meterbridge_label_height (), 1u) << "building the menu changes nothing";
	ASSERT_NE (tall, nullptr);
	shown->popdown ();
	tall->activate ();
	EXPECT_EQ (cfg.get_meterbridge_label_height (), 2u);
	const float u = UIConfiguration::instance ().get_ui_scale ();
	EXPECT_TRUE (program_fixture::wait_for ([&] {
		int w, h;
		s->name_box ().get_size_request (w, h);
		return h >= (int) (88 * u) && s->name_box ().get_allocation ().get_height () >= (int) (88 * u);
	}, 3000));

	/* the names hidden: nothing to choose */
	cfg.set_show_name_on_meterbridge (false);
	program_fixture::iterate_for (50);
	EXPECT_FALSE (s->name_box ().get_visible ());
	EXPECT_TRUE (s->name_label_button_release (&e)) << "taken, and no menu";
	cfg.set_show_name_on_meterbridge (true);
	cfg.set_meterbridge_label_height (was);
}
