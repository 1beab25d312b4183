/* A route removed from the session while views and strip widgets are bound
 * to it: each route view deletes itself, the widgets the host has not yet
 * taken away keep answering events and refreshes, and once they are gone
 * nothing keeps the route alive. */

#include <gtkmm/box.h>

#include "velmor/control/controls.h"
#include "velmor/mixer/meter.h"
#include "velmor/session/session.h"

#include "widgets/velmor_button.h"

#include "config/ui_config.h"
#include "strips/meters/gain_meter.h"
#include "strips/console/praxel_spill_slate.h"
#include "strips/console/praxel_switcher.h"
#include "strips/console/praxel_toggles.h"
#include "strips/route/route_ui.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;

namespace {

/* a view that, as the program's views do, deletes itself when its route
 * goes, and says so */
class GoingView : public RouteUI
{
public:
	GoingView (Session* s, Gtk::Box& box, bool& gone)
		: RouteUI (s)
		, _gone (gone)
	{
		box.pack_start (*mute_button, false, false);
		box.pack_start (*solo_button, false, false);
	}
	void set_button_names () override {}
	void route_property_changed (ZELT::PropertyChange const&) override {}
	void self_delete () override
	{
		_gone = true;
		RouteUI::self_delete ();
	}

private:
	bool& _gone;
};

using RouteGoneTest = StripRowFixture;

} // namespace

TEST_F (RouteGoneTest, WidgetsOutliveTheirRouteSafelyAndThenLetItGo)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	bool view_gone = false;
	GoingView* view = new GoingView (_session.get (), *_box, view_gone);
	GainMeter* g = Gtk::manage (new GainMeter (_session.get (), 200));
	PraxelSwitcherCanvas* sw = Gtk::manage (new PraxelSwitcherCanvas);
	PraxelStripSlateCanvas* slate = Gtk::manage (new PraxelStripSlateCanvas);
	_box->pack_start (*g, false, false);
	_box->pack_start (*sw, false, false);
	_box->pack_start (*slate, false, false);
	show_window_with (*sw);
	PraxelToggle* tog = new PraxelToggle (sw->strip ());
	tog->set_size (VelmorCanvas::Rect (0, 0, 30, 15));
	tog->set_position (VelmorCanvas::Duple (2, 2));

	std::weak_ptr<Route> const watch = t[0];
	size_t const routes = _session->get_routes ()->size ();
	{
		std::shared_ptr<AudioTrack> const doomed = t[0];
		view->set_route (doomed);
		g->set_controls (doomed, doomed->shared_peak_meter (), doomed->amp (), doomed->gain_control ());
		sw->set_route (doomed, false);
		slate->set_route (doomed, false);
		tog->set_controllable (doomed, doomed->solo_safe_control ());
		tog->show ();
		drain ();
		run_cycles (8);
		g->update_meters ();
		_session->remove_route (doomed);
	}
	t[0].reset ();
	drain ();
	run_cycles (8);
	drain ();
	EXPECT_TRUE (view_gone) << "a route view deletes itself when its route goes";
	EXPECT_EQ (_session->get_routes ()->size (), routes - 1);

	/* what the host has not yet taken away keeps working on the gone route */
	g->update_meters ();
	g->gain_entry ().set_text ("-3");
	g->gain_entry ().activate ();
	press (*sw, 1, 0, 17, 9);
	release (*sw, 1, 0, 17, 9);
	scroll (*sw, GDK_SCROLL_UP, 0, 17, 9);
	drain ();
	run_cycles (4);
	EXPECT_FALSE (watch.expired ()) << "still shown";

	/* the host moves its widgets to another route: nothing holds the gone one */
	g->set_controls (t[1], t[1]->shared_peak_meter (), t[1]->amp (), t[1]->gain_control ());
	sw->set_route (t[1], false);
	slate->set_route (t[1], false);
	tog->set_controllable (t[1], t[1]->solo_safe_control ());
	drain ();
	run_cycles (4);
	drain ();
	EXPECT_TRUE (watch.expired ()) << "the removed route is freed once no widget shows it";
	t.clear ();
}
