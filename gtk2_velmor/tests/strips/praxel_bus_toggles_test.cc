/* The bus-assign toggles on a session with mix busses: a bus toggle shows
 * its bus's name and colour and assigns the track's send with a click; the
 * bus label's menu switches the send between pre- and post-fader; the
 * master toggle; the track number badge; the fader section's colour bar. */

#include <gtkmm/checkmenuitem.h>

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "config/ui_config.h"
#include "strips/console/praxel_bus_toggles.h"
#include "strips/console/praxel_slate.h"
#include "strips/console/praxel_strip.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;
using Zedor2ezu::Keyboard;

namespace {

class BusTogglesTest : public SectionHolderFixture
{
protected:
	void SetUp () override
	{
		SessionFixture::SetUp ();
		_busses = _session->add_praxel_busses (3);
		_track = add_tracks (1)[0];
		hold_sections (100, false);
		_canvas->set_route (_track, false);
	}
	template <typename T>
	T* place (T* w, double y)
	{
		w->set_position (VelmorCanvas::Duple (2, y));
		w->set_size (VelmorCanvas::Rect (0, 0, 90, 16));
		w->show ();
		return w;
	}
	void click_at (double y, guint button = 1, guint state = 0)
	{
		press (*_canvas, button, state, 40, y + 8);
		release (*_canvas, button, state, 40, y + 8);
		drain ();
	}

	void TearDown () override
	{
		/* the sections hold their routes: they go first */
		drain ();
		_window.reset ();
		drain ();
		/* the session's routes go before the session does */
		_busses.clear ();
		_track.reset ();
		SessionFixture::TearDown ();
	}

	RouteList _busses;
	std::shared_ptr<AudioTrack> _track;
};

} // namespace

TEST_F (BusTogglesTest, BusToggleNamesColoursAndAssigns)
{
	ASSERT_EQ (_busses.size (), 3u);
	std::shared_ptr<Route> bus1 = _session->get_praxel (0);
	ASSERT_TRUE (bus1);
	std::shared_ptr<AutomationControl> enable = _track->send_enable_control (0);
	ASSERT_TRUE (enable) << "a track's send to mix bus 1";

	Praxel_BusToggle* t = place (new Praxel_BusToggle (_canvas->holder), 2);
	EXPECT_EQ (t->text, "Praxel #");
	t->bus_index = 1;
	t->set_controllable (_track, enable);
	t->set_bus_route (bus1);
	EXPECT_EQ (t->text, bus1->name ());
	bus1->presentation_info ().set_color (0x2080ffff);
	run_until ([&] { return fabs (t->led_active_color[2] - 1.0) < 1e-3; });
	EXPECT_NEAR (t->led_active_color[0], 0x20 / 255.0, 1e-3) << "the lamp lights in the bus's colour";
	bus1->set_name ("Drums");
	run_until ([&] { return t->text == "Drums"; });
	EXPECT_EQ (t->text, "Drums");

	double const before = enable->get_value ();
	click_at (2);
	EXPECT_NE (enable->get_value (), before) << "a click assigns the track to the bus";
	click_at (2);
	EXPECT_EQ (enable->get_value (), before);

	/* rebinding the section keeps the bus's name until the next set_bus_route */
	t->clear_connections ();
	EXPECT_EQ (t->text, "Drums");
	EXPECT_TRUE (t->bus_route ());
}

TEST_F (BusTogglesTest, LabelMenuSwitchesPreAndPost)
{
	std::shared_ptr<Route> bus2 = _session->get_praxel (1);
	std::shared_ptr<AutomationControl> point = _track->send_point_controllable (1);
	ASSERT_TRUE (point);
	Praxel_BusLabel* l = place (new Praxel_BusLabel (_canvas->holder), 30);
	l->bus_index = 2;
	l->set_controllable (_track, _track->send_enable_control (1));
	l->set_bus_route (bus2);
	l->set_presend_controllable (point);
	EXPECT_TRUE (l->dimmed ()) << bus2->name () << ": the default names are dimmed";
	point->set_value (0, ZELT::Controllable::NoGroup);
	EXPECT_FALSE (l->pre_fader ());

	double const enabled = _track->send_enable_control (1)->get_value ();
	EXPECT_TRUE (press (*_canvas, 3, 0, 40, 38)) << "a context click opens the menu";
	release (*_canvas, 3, 0, 40, 38);
	ASSERT_NE (l->send_menu (), nullptr);
	l->send_menu ()->popdown ();
	EXPECT_EQ (_track->send_enable_control (1)->get_value (), enabled) << "and leaves the assignment";
	std::vector<Gtk::Widget*> const items = l->send_menu ()->get_children ();
	ASSERT_EQ (items.size (), 2u);
	Gtk::CheckMenuItem* pre = dynamic_cast<Gtk::CheckMenuItem*> (items[0]);
	EXPECT_EQ (pre->get_label (), "Pre Fader");
	EXPECT_TRUE (dynamic_cast<Gtk::CheckMenuItem*> (items[1])->get_active ()) << "post-fader now";
	pre->activate ();
	EXPECT_GT (point->get_value (), 0.5);
	EXPECT_TRUE (l->pre_fader ());

	bus2->set_name ("Verb");
	run_until ([&] { return l->text == "Verb"; });
	EXPECT_FALSE (l->dimmed ());

	/* after clear_connections the old send's changes reach nothing */
	l->clear_connections ();
	EXPECT_FALSE (l->pre_fader ());
}

TEST_F (BusTogglesTest, MasterToggleAndTrackNumber)
{
	Praxel_MasterToggle* m = place (new Praxel_MasterToggle (_canvas->holder), 50);
	EXPECT_EQ (m->bus_index, 0);
	std::shared_ptr<AutomationControl> master = _track->master_send_enable_control ();
	ASSERT_TRUE (master);
	m->set_controllable (_track, master);
	double const before = master->get_value ();
	click_at (50);
	EXPECT_NE (master->get_value (), before);

	PraxelTrackNumber* n = place (new PraxelTrackNumber (_canvas->holder), 70);
	/* tracks are numbered among themselves, in their order: the mix
	 * busses made before them do not count */
	std::vector<std::shared_ptr<AudioTrack>> const more = add_tracks (2, 1, "More");
	struct Numbered {
		std::shared_ptr<AudioTrack> t;
		char const* number;
	} const numbered[] = { { _track, "1" }, { more[0], "2" }, { more[1], "3" } };
	for (Numbered const& c : numbered) {
		n->set_stripable (c.t);
		EXPECT_EQ (n->number_text (), c.number) << c.t->name ();
	}
	more[1]->presentation_info ().set_order (0);
	n->set_stripable (more[1]);
	EXPECT_EQ (n->number_text (), "1") << "moved to the front";
	n->set_stripable (_session->get_praxel (2));
	EXPECT_EQ (n->number_text (), "3") << "a mix bus shows its number";
	std::shared_ptr<Route> plain = add_bus ("Plain");
	n->set_stripable (plain);
	EXPECT_EQ (n->number_text (), "") << "a plain bus shows nothing";
	int presses = 0;
	n->ButtonPress.connect ([&] (GdkEvent*) { ++presses; return true; });
	n->set_stripable (_track);
	EXPECT_TRUE (press (*_canvas, 1, 0, 40, 78));
	EXPECT_EQ (presses, 1);
}

/* The bar sits 3 units in from either side of its box, under the fader
 * section's keys; the master bus has no colour bar, and a bar no route is
 * bound to shows nothing whatever colour it was given. */
TEST_F (BusTogglesTest, ColourBarShowsTheRoutesColourInsetAndNotOnTheMaster)
{
	PraxelColorBar* bar = new PraxelColorBar (_canvas->holder);
	bar->set_position (VelmorCanvas::Duple (10, 40));
	bar->set_size (VelmorCanvas::Rect (0, 0, 80, 8));
	bar->show ();
	bar->bar_color = 0xff0000ff;
	auto red_at = [&] (int x) {
		bar->redraw ();
		drain ();
		Pixels const p = grab (*_canvas);
		return p.at (x, 43) == 0xff0000u;
	};
	EXPECT_FALSE (red_at (50)) << "no route: nothing drawn";

	bar->set_stripable (_track);
	EXPECT_TRUE (red_at (50)) << "the middle of the bar";
	EXPECT_TRUE (red_at (14)) << "3 units in from the left";
	EXPECT_TRUE (red_at (86)) << "3 units in from the right";
	EXPECT_FALSE (red_at (11)) << "the first units on the left stay clear";
	EXPECT_FALSE (red_at (88)) << "the last units on the right stay clear";

	bar->set_stripable (_session->master_out ());
	EXPECT_FALSE (red_at (50)) << "the master shows no colour bar";
}
