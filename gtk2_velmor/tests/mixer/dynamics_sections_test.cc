/* The console strip's dynamics sections on the routes they serve: which
 * routes' reduction dots follow the engine's reduction, for the console
 * styles and their modelled twins alike. */

#include <memory>
#include <vector>

#include <gtkmm/box.h>

#include "velmor/control/automation_control.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/read_only_control.h"
#include "velmor/session/session.h"

#include "mixer/sections/praxel_comp.h"
#include "mixer/sections/praxel_comp_qurn.h"
#include "mixer/sections/praxel_gate.h"
#include "mixer/sections/praxel_gate_qurn.h"
#include "strips/console/praxel_meters.h"

#include "mixer_test_env.h"

using namespace VELMOR;
using namespace MixerTest;

namespace {

class DynamicsSectionsTest : public MixerFixture
{
protected:
	void SetUp () override
	{
		MixerFixture::SetUp ();
		/* the sections on their own, in place of the mixer tab */
		_window->remove ();
		_box = Gtk::manage (new Gtk::HBox (false, 2));
		_window->add (*_box);
	}
	template <typename C>
	C& show (C* c)
	{
		_box->pack_start (*Gtk::manage (c), false, false);
		show_window_with (*c);
		return *c;
	}
	static int lit (std::vector<PraxelReduxDot*> const& dots)
	{
		int n = 0;
		for (PraxelReduxDot* d : dots) {
			n += d->lit ? 1 : 0;
		}
		return n;
	}
	Gtk::HBox* _box = nullptr;
};

/* A loud sine through a track into the master, the compressor far over its
 * threshold: the track's dots follow the reduction; on the master (whose
 * compressor is the console one in either style) the modelled style's lamps
 * do, while the console style's short master compressor has no dots that
 * meter. */
TEST_F (DynamicsSectionsTest, CompressorDotsMeterOnEveryRouteButTheConsoleStylesMaster)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	std::shared_ptr<Route> master = _session->master_out ();
	feed_sine (t, 1000.f, -6.f);
	run_cycles (32);
	struct Case {
		char const* name;
		std::shared_ptr<Route> route;
		bool modelled;
		bool metered;
	} const cases[] = {
		{ "console style on a track", t, false, true },
		{ "console style on the master", master, false, false },
		{ "modelled style on the master", master, true, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		std::shared_ptr<Route> const& r = c.route;
		r->comp_type_control ()->set_value (c.modelled ? 1.0 : 0.0, ZELT::Controllable::NoGroup);
		drain ();
		PraxelSectionCanvas& canvas = c.modelled ? static_cast<PraxelSectionCanvas&> (show (new PraxelCompQurnCanvas))
		                                          : static_cast<PraxelSectionCanvas&> (show (new PraxelCompCanvas));
		canvas.bind (r, true);
		PraxelDynamics* section = static_cast<PraxelDynamics*> (canvas.section ());
		ASSERT_FALSE (section->redux_dots.empty ());
		if (std::shared_ptr<AutomationControl> mode = r->strip_control (15, 0)) {
			mode->set_value (1.0, ZELT::Controllable::NoGroup); /* "Comp" (the master's has no modes) */
		}
		r->strip_control (16, 0)->set_value (-30.0, ZELT::Controllable::NoGroup); /* far under the sine */
		r->strip_control (18, 0)->set_value (10.0, ZELT::Controllable::NoGroup);
		r->strip_control (14, 0)->set_value (1.0, ZELT::Controllable::NoGroup);                            /* in */
		std::shared_ptr<ReadOnlyControl> redux = r->strip_meter (6);
		ASSERT_TRUE (redux);
		ASSERT_TRUE (run_until ([&] { return redux->get_value () < 0.9; }, 5000)) << "the engine reduces by 1 dB or more";
		if (c.metered) {
			EXPECT_TRUE (run_until ([&] { return lit (section->redux_dots) > 0; }, 5000))
			    << "reduction " << redux->get_value ();
		} else {
			/* as long as a metered section takes to light, and more */
			run_until ([&] { return lit (section->redux_dots) > 0; }, 1500);
			EXPECT_EQ (lit (section->redux_dots), 0) << "reduction " << redux->get_value ();
		}
		r->strip_control (14, 0)->set_value (0.0, ZELT::Controllable::NoGroup);
		_box->remove (canvas);
	}
}

} // namespace
