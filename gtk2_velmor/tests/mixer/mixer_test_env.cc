/*
 * Builds and swaps the session the mixer tests run on. SetUp leaves a fresh session still unknown
 * to the mixer, so a test can add tracks first and then call bind_mixer. The mixer is one shared
 * instance, so a swap unbinds it before the old session is destroyed.
 */
#include "mixer_test_env.h"

#include <cmath>

#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "mixer/window/mixer_ui.h"
#include "strips/console/praxel_strip.h"
#include "strips/console/praxel_widget.h"

#include "../common/test_support.h"

using namespace VELMOR;

namespace MixerTest {

void
MixerFixture::SetUp ()
{
	SessionFixture::SetUp ();
	UIConfiguration::instance ().set_praxel_strip_scale (1.0);
	make_session ();
	_mixer = Mixer_UI::instance ();
	_window->add (_mixer->contents ());
	_window->set_default_size (1500, 950);
}

void
MixerFixture::TearDown ()
{
	_mixer->set_session (0);
	_window->remove ();
	SessionFixture::TearDown ();
}

void
MixerFixture::make_session ()
{
	_mixer = Mixer_UI::instance ();
	_mixer->set_session (0);
	_session.reset ();
	// Follows the reset, so the new session starts without anything the old one saved.
	test_support::remove_tree (_dir + "/s");
	BusProfile bp;
	bp.master_out_channels = 2;
	bp.praxel_busses = 2;
	_session.reset (new Session (*_engine, _dir + "/s", "s", &bp));
}

void
MixerFixture::bind_mixer ()
{
	_mixer->set_session (_session.get ());
	show_window_with (_mixer->contents ());
	drain ();
}

void
MixerFixture::reload_session (XMLNode* state)
{
	// A failed save returns from this method only: the old session stays bound and the calling
	// test runs on.
	ASSERT_EQ (_session->save_state (), 0);
	_mixer->set_session (0);
	_session.reset ();
	drain ();
	// Without a bus profile: the busses come from the saved session.
	_session.reset (new Session (*_engine, _dir + "/s", "s"));
	// Added before binding, so the mixer finds the node when it takes the session; null adds none.
	if (state) {
		_session->add_instant_xml (*state, false);
	}
	bind_mixer ();
}

MixerStrip&
MixerFixture::strip (std::shared_ptr<Route> r)
{
	MixerStrip* ms = _mixer->strip_by_route (r);
	EXPECT_NE (ms, nullptr) << r->name ();
	return *ms;
}

float
MixerFixture::master_peak_db ()
{
	/* let filters and meters settle, then the highest block peak */
	run_cycles (64);
	std::shared_ptr<PeakMeter> m = _session->master_out ()->shared_peak_meter ();
	// Start value under real readings: peaks of -21, -20.2 and -20.5 dB give -20.2.
	float peak = -200.f;
	for (int i = 0; i < 32; ++i) {
		run_cycles (1);
		peak = std::max (peak, m->meter_level (0, MeterPeak));
	}
	return peak;
}

void
MixerFixture::click_widget (PraxelStripCanvas& canvas, PraxelWidget* w, guint button, guint state)
{
	VelmorCanvas::Rect const r = w->item_to_window (w->rect (), false);
	// Edges at 10 and 30 give a press at 20.
	double const x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
	StripsTest::press (canvas, button, state, x, y);
	StripsTest::release (canvas, button, state, x, y);
	drain ();
}

} // namespace MixerTest
