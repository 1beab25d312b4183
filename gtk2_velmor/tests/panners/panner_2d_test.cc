/* The two-dimensional panner of a send over four speakers: every speaker is
 * drawn where a click selects it, the click pans the send to it (its output
 * is then the loudest, measured at the hardware), a drag of the marker and
 * the wheel turn the azimuth, and the panner area shows the circle and opens
 * its window on a double click. */

#include <algorithm>
#include <cmath>

#include "velmor/backend/dummy_backend.h"
#include "velmor/control/automation_control.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/vbap_panner.h"
#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "panners/panner_2d.h"
#include "panners/panner_2d_window.h"
#include "panners/panner_ui.h"

#include "panners_test_env.h"

using namespace VELMOR;
using namespace PannersTest;

class Panner2dTest : public SessionFixture
{
protected:
	static constexpr uint32_t n_speakers = 4;

	/* a mono bus with a sine, its send to playback 3 to 6 with the VBAP panner */
	void SetUp () override
	{
		SessionFixture::SetUp ();
		_bus = add_bus ("Bus", 1);
		_bus->input ()->disconnect (nullptr);
		_bus->input ()->audio (0)->connect ("system:capture_1");
		_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.25f);
		_send.reset (new Send (*_session, _bus->pannable (), _bus->mute_master (), Delivery::Send, false));
		ASSERT_EQ (_send->output ()->ensure_io (ChanCount (DataType::AUDIO, n_speakers), false, this), 0);
		ASSERT_EQ (_bus->add_processor (_send, PreFader), 0);
		for (uint32_t i = 0; i < n_speakers; ++i) {
			_send->output ()->audio (i)->connect ("system:playback_" + std::to_string (i + 3));
		}
		_shell = _send->panner_shell ();
		ASSERT_TRUE (_shell);
		_shell->set_bypassed (false);
		ASSERT_TRUE (_shell->select_panner_by_uri (VBAPanner::panner_uri ()));
		ASSERT_TRUE (std::dynamic_pointer_cast<VBAPanner> (_shell->panner ()));
	}
	void TearDown () override
	{
		_window.reset ();
		_send.reset ();
		_bus.reset ();
		_shell.reset ();
		SessionFixture::TearDown ();
	}

	std::shared_ptr<AutomationControl> azimuth () const { return _shell->panner ()->pannable ()->pan_azimuth_control; }

	/* RMS of each speaker's output */
	std::vector<float> outputs ()
	{
		run_cycles (8);
		for (uint32_t i = 0; i < n_speakers; ++i) {
			_dummy->playback_rms (i + 2, true);
		}
		run_cycles (16);
		std::vector<float> v;
		for (uint32_t i = 0; i < n_speakers; ++i) {
			v.push_back (_dummy->playback_rms (i + 2, true));
		}
		return v;
	}

	std::shared_ptr<Route> _bus;
	std::shared_ptr<Send> _send;
	std::shared_ptr<PannerShell> _shell;
};

TEST_F (Panner2dTest, AClickOnEachDrawnSpeakerSelectsIt)
{
	Panner2d p2d (_shell, 300);
	p2d.set_size_request (300, 300);
	_window->add (p2d);
	p2d.reset (1);
	show_window_with (p2d);
	ASSERT_EQ (p2d.speaker_targets ().size (), n_speakers);
	/* the speakers stand round the listener, none on top of another */
	for (uint32_t k = 0; k < n_speakers; ++k) {
		Panner2d::Target const* s = p2d.speaker_targets ()[k];
		EXPECT_EQ (s->text, std::to_string (k + 1));
		/* start elsewhere: between this speaker and the next */
		azimuth ()->set_value (fmod (s->position.azi + 45.0, 360.0) / 360.0, ZELT::Controllable::NoGroup);
		drain ();

		double x, y;
		p2d.target_point (s->position, x, y);
		/* the icon is drawn there: its colour close by */
		Pixels const px = grab (p2d);
		bool drawn = false;
		for (int dy = -6; dy <= 6 && !drawn; ++dy) {
			for (int dx = -6; dx <= 6 && !drawn; ++dx) {
				const int ix = (int) x + dx, iy = (int) y + dy;
				if (ix >= 0 && iy >= 0 && ix < px.width && iy < px.height) {
					drawn = px.at (ix, iy) == (Panner2d::colors.speaker_fill >> 8);
				}
			}
		}
		EXPECT_TRUE (drawn) << "speaker " << k + 1 << " is not drawn at (" << x << ", " << y << ")";

		press (p2d, 1, 0, x, y);
		release (p2d, 1, GDK_BUTTON1_MASK, x, y);
		drain ();
		EXPECT_NEAR (azimuth ()->get_value () * 360.0, s->position.azi, 0.01) << "speaker " << k + 1;
		/* the marker now stands on it */
		double mx, my;
		p2d.target_point (p2d.position_target ().position, mx, my);
		EXPECT_NEAR (mx, x, 0.5) << "speaker " << k + 1;
		EXPECT_NEAR (my, y, 0.5) << "speaker " << k + 1;
		/* and the send plays from that speaker alone */
		std::vector<float> const out = outputs ();
		for (uint32_t o = 0; o < n_speakers; ++o) {
			if (o == k) {
				EXPECT_GT (out[o], 0.15f) << "speaker " << k + 1;
			} else {
				EXPECT_LT (out[o], 0.01f) << "speaker " << k + 1 << ", output " << o + 1;
			}
		}
	}
}

TEST_F (Panner2dTest, DragAndWheelTurnTheAzimuth)
{
	Panner2d p2d (_shell, 300);
	p2d.set_size_request (300, 300);
	_window->add (p2d);
	p2d.reset (1);
	show_window_with (p2d);
	azimuth ()->set_value (0.25, ZELT::Controllable::NoGroup);
	drain ();

	/* the marker dragged to where azimuth 180 is drawn */
	double x, y, tx, ty;
	p2d.target_point (p2d.position_target ().position, x, y);
	p2d.target_point (ZELT::AngularVector (180.0, 0.0, 1.0), tx, ty);
	press (p2d, 1, 0, x, y);
	motion (p2d, (x + tx) / 2, (y + ty) / 2, GDK_BUTTON1_MASK);
	motion (p2d, tx, ty, GDK_BUTTON1_MASK);
	release (p2d, 1, GDK_BUTTON1_MASK, tx, ty);
	drain ();
	EXPECT_NEAR (azimuth ()->get_value () * 360.0, 180.0, 3.0);

	/* a press far from the marker and the speakers takes nothing: the drag changes nothing */
	const double before = azimuth ()->get_value ();
	double cx, cy;
	p2d.target_point (ZELT::AngularVector (0.0, 0.0, 0.0), cx, cy);
	press (p2d, 1, 0, cx, cy);
	motion (p2d, cx + 20, cy + 5, GDK_BUTTON1_MASK);
	release (p2d, 1, GDK_BUTTON1_MASK, cx + 20, cy + 5);
	EXPECT_DOUBLE_EQ (azimuth ()->get_value (), before);

	/* the wheel: a degree a step */
	scroll (p2d, GDK_SCROLL_DOWN);
	EXPECT_NEAR (azimuth ()->get_value (), before + 1.0 / 360.0, 1e-9);
	scroll (p2d, GDK_SCROLL_UP);
	scroll (p2d, GDK_SCROLL_UP);
	EXPECT_NEAR (azimuth ()->get_value (), before - 1.0 / 360.0, 1e-9);

	/* a tertiary middle click: bypass */
	EXPECT_FALSE (_shell->bypassed ());
	press (p2d, 2, GDK_SHIFT_MASK, cx, cy);
	release (p2d, 2, GDK_SHIFT_MASK, cx, cy);
	EXPECT_TRUE (_shell->bypassed ());
	_shell->set_bypassed (false);
}

TEST_F (Panner2dTest, ThePannerAreaShowsTheCircleAndOpensItsWindow)
{
	PannerUI area (_session.get ());
	area.set_panner (_shell, _shell->panner ());
	/* a strip narrower than the circle is high */
	area.set_size_request (40, -1);
	_window->add (area);
	ASSERT_NE (area.twod_panner (), nullptr);
	show_window_with (*area.twod_panner ());
	EXPECT_EQ (area.twod_panner ()->get_name (), "MixerPanZone");
	/* it asks for its height alone: the strip keeps its width, the circle
	 * takes what the strip has */
	int req_w = 0, req_h = 0;
	area.twod_panner ()->get_size_request (req_w, req_h);
	EXPECT_EQ (req_w, -1);
	EXPECT_EQ (req_h, (int) rint (61 * std::max (1.f, UIConfiguration::instance ().get_ui_scale ())));
	EXPECT_EQ (area.get_width (), 40);
	EXPECT_EQ (area.twod_panner ()->get_width (), 40);
	EXPECT_EQ (area.twod_panner ()->speaker_targets ().size (), n_speakers);
	EXPECT_EQ (area.big_window (), nullptr);
	press (*area.twod_panner (), 1, 0, -1, -1, GDK_2BUTTON_PRESS);
	ASSERT_NE (area.big_window (), nullptr);
	EXPECT_TRUE (run_until ([&] { return area.big_window ()->get_mapped (); }));
	EXPECT_EQ (area.big_window ()->panner ().speaker_targets ().size (), n_speakers);
	/* the window's width spinner writes the width control */
	area.big_window ()->width_spin ().set_value (50);
	EXPECT_NEAR (_shell->panner ()->pannable ()->pan_width_control->get_value (), 0.5, 1e-6);

	/* bypassed, a double click still opens the window, which can switch
	 * the bypass off again */
	area.big_window ()->hide ();
	EXPECT_TRUE (run_until ([&] { return !area.big_window ()->get_mapped (); }));
	_shell->set_bypassed (true);
	run_until ([] { return false; }, 50);
	press (*area.twod_panner (), 1, 0, -1, -1, GDK_2BUTTON_PRESS);
	ASSERT_NE (area.big_window (), nullptr);
	EXPECT_TRUE (run_until ([&] { return area.big_window ()->get_mapped (); })) << "the window of a bypassed panner";
	EXPECT_TRUE (area.big_window ()->bypass ().get_active ());
	area.big_window ()->bypass ().set_active (false);
	EXPECT_FALSE (_shell->bypassed ());
}
