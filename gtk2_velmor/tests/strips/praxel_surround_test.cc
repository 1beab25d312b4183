/* The surround controls of the console strip against a session with a
 * surround master: the joystick's placement rules, drags in each stereo
 * mode, auto-height, the reset and the elevation scroll; the size and
 * elevation knobs moving a stereo pair together; the "In" toggle with its
 * double-bussing question, the snap toggle and the headphone-mode selector.
 * Pointer events go through the canvas. */

#include <cmath>

#include <gtkmm/dialog.h>

#include "velmor/control/automation_control.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/surround_pannable.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "config/ui_config.h"
#include "strips/console/praxel_strip.h"
#include "strips/console/praxel_surround.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;
using Zedor2ezu::Keyboard;

namespace {

// Each test starts with a session that has a surround master, room for strips on the canvas, and
// one stereo track whose send has two pannables: 0 is the left object, 1 the right.
class PraxelSurroundTest : public SectionHolderFixture
{
protected:
	void SetUp () override
	{
		// The order counts: the session must exist before its config is touched, and the surround
		// master is on before the track is added, as the asserts below need the track's surround
		// send. A failed ASSERT here keeps the test body from running, so the tests use the send
		// and both pannables without checking again.
		SessionFixture::SetUp ();
		_session->config.set_use_surround_master (true);
		ASSERT_TRUE (_session->surround_master ());
		hold_sections (200);
		_stereo = add_tracks (1, 2, "S")[0];
		ASSERT_TRUE (_stereo->surround_send ());
		ASSERT_EQ (_stereo->surround_send ()->n_pannables (), 2u);
	}
	void TearDown () override
	{
		// The fixture's own reference to the track goes first, or the track would be kept alive
		// past the session's teardown.
		_stereo.reset ();
		SessionFixture::TearDown ();
	}
	// The send is dereferenced unchecked, so the route must have one and i must be below its
	// n_pannables ().
	std::shared_ptr<SurroundPannable> pan (std::shared_ptr<Route> r, int i) { return r->surround_send ()->pannable (i); }
	// The stick covers (0, 0) to (120, 120), so its middle is at (60, 60), where drag () presses
	// and the scroll events land. Tests that use those helpers depend on this size and position.
	PraxelJoystick* stick ()
	{
		PraxelJoystick* j = new PraxelJoystick (_canvas->holder);
		j->set_size (VelmorCanvas::Rect (0, 0, 120, 120));
		j->set_position (VelmorCanvas::Duple (0, 0));
		j->set_stick_route (_stereo);
		drain ();
		return j;
	}
	/* a press, one motion of (dx, dy) and the release, at the middle */
	void drag (double dx, double dy, guint state = 0)
	{
		// One motion carries the whole offset, so a test can work out the expected value as pixels
		// times the step. The same modifier state goes with all three events.
		press (*_canvas, 1, state, 60, 60);
		motion (*_canvas, 60 + dx, 60 + dy, state);
		release (*_canvas, 1, state, 60 + dx, 60 + dy);
		drain ();
	}
	// Sets the controls directly, past the stick and its stereo and auto-height rules. Leaving out
	// z puts the object on the floor, it does not keep the old height.
	void place (std::shared_ptr<SurroundPannable> p, double x, double y, double z = 0)
	{
		p->pan_pos_x->set_value (x, ZELT::Controllable::NoGroup);
		p->pan_pos_y->set_value (y, ZELT::Controllable::NoGroup);
		p->pan_pos_z->set_value (z, ZELT::Controllable::NoGroup);
	}
	std::shared_ptr<AudioTrack> _stereo;
};

} // namespace

TEST_F (PraxelSurroundTest, PlacementRules)
{
	// Each row is a mode, a position and the height expected there. For the dome, undoing the 0.05
	// inset and the 1.1 scale gives x 0.5 and y 0.7071, the point where it peaks. In the last
	// ceiling row y 0.125 is halfway to 0.25, where full height is reached; it expects sin (45
	// degrees) = 0.7071 and not 0.5, so the rise is a curve.
	struct { float mode, x, y, z; } const heights[] = {
		{ 0, .5f, .5f, 0 },       /* off */
		{ 1, .3f, .5f, 1 },       /* wedge */
		{ 1, .3f, 0, 0 },
		{ 2, .05f + .5f / 1.1f, .05f + sqrtf (.5f) / 1.1f, 1 }, /* the dome's top */
		{ 2, .05f, .5f, 0 },
		{ 2, .5f, .04f, 0 },
		{ 3, .9f, .25f, 1 },      /* ceiling */
		{ 3, .9f, .8f, 1 },
		{ 3, .9f, 0, 0 },
		{ 3, .9f, .125f, (float) sin (M_PI / 4) },
	};
	for (auto const& c : heights) {
		EXPECT_NEAR (praxel_srnd_z (c.mode, c.x, c.y), c.z, 1e-5) << "mode " << c.mode << " at " << c.x << ", " << c.y;
	}

	// From a left object at (0.2, 0.3), mode 2 mirrors x (1 - 0.2 = 0.8) and copies y, mode 3
	// copies x and mirrors y (1 - 0.3 = 0.7), and mode 4 mirrors both.
	struct { float mode, x, y, rx, ry; } const mirrors[] = {
		{ 0, .2f, .3f, .6f, .9f }, { 1, .2f, .3f, .6f, .9f }, /* the right object keeps its place */
		{ 2, .2f, .3f, .8f, .3f }, { 3, .2f, .3f, .2f, .7f }, { 4, .2f, .3f, .8f, .7f },
	};
	for (auto const& c : mirrors) {
		// The right position is passed by reference and overwritten, so it is set afresh for each
		// row; modes 0 and 1 must hand back exactly this pair.
		float rx = .6f, ry = .9f;
		praxel_srnd_right (c.mode, c.x, c.y, rx, ry);
		EXPECT_NEAR (rx, c.rx, 1e-6) << c.mode;
		EXPECT_NEAR (ry, c.ry, 1e-6) << c.mode;
	}
	float rx = 1.7f, ry = -2.f;
	praxel_srnd_right (0, 0, 0, rx, ry);
	EXPECT_EQ (rx, 1.f) << "kept, but inside the room";
	EXPECT_EQ (ry, 0.f);

	/* a 120-pixel room: the floor is inset 24, the ceiling 12 */
	float fx, fy, ex, ey, sx, sy;
	// At height 0 the e point falls on the floor point, both at the 24-pixel inset. At height 1,
	// in the far corner, the floor point is at 120 - 24 = 96 and the e point at 120 - 12 = 108, on
	// the ceiling's inset.
	praxel_srnd_xzy (0, 0, 0, 120, 120, 1, fx, fy, ex, ey, sx, sy);
	EXPECT_EQ (fx, 24.f);
	EXPECT_EQ (ex, 24.f);
	EXPECT_EQ (sy, 25.f);
	praxel_srnd_xzy (1, 1, 1, 120, 120, 1, fx, fy, ex, ey, sx, sy);
	EXPECT_EQ (fx, 96.f);
	EXPECT_EQ (ex, 108.f) << "raised objects move out towards the viewer";
	EXPECT_EQ (ey, 108.f);
}

TEST_F (PraxelSurroundTest, JoystickDragsByStereoMode)
{
	PraxelJoystick* j = stick ();
	std::shared_ptr<SurroundPannable> l = pan (_stereo, 0), r = pan (_stereo, 1);
	// The drags below are counted from these starting places, left at x 0 and right at x 1.
	EXPECT_EQ (l->pan_pos_x->get_value (), 0.0);
	EXPECT_EQ (r->pan_pos_x->get_value (), 1.0);

	drag (10, 0);
	EXPECT_NEAR (l->pan_pos_x->get_value (), 0.13, 1e-6) << "0.013 a pixel at scale 1";
	EXPECT_EQ (r->pan_pos_x->get_value (), 1.0) << "only-left moves the left object";
	// The fine modifier cuts the step to a tenth: 10 pixels add 0.013 to the 0.13 already there.
	drag (10, 0, Keyboard::GainFineScaleModifier);
	EXPECT_NEAR (l->pan_pos_x->get_value (), 0.143, 1e-6);
	drag (-0.6, 0.6);
	EXPECT_NEAR (l->pan_pos_x->get_value (), 0.143, 1e-6) << "less than a pixel moves nothing";
	// 100 pixels would be a move of -1.3, far more than the 0.143 left to go, so both axes have to
	// be clamped.
	drag (-100, -100);
	EXPECT_EQ (l->pan_pos_x->get_value (), 0.0) << "never out of the room";
	EXPECT_EQ (l->pan_pos_y->get_value (), 0.0);

	// The mode is set on the left pannable, also when it is the right object that is to move.
	l->stereo_mode->set_value (1, ZELT::Controllable::NoGroup);
	// The right object starts at (1, 0), so it ends at 1 - 0.13 = 0.87 and 0 + 0.13.
	drag (-10, 10);
	EXPECT_EQ (l->pan_pos_x->get_value (), 0.0);
	EXPECT_NEAR (r->pan_pos_x->get_value (), 0.87, 1e-6) << "only-right moves the right object";
	EXPECT_NEAR (r->pan_pos_y->get_value (), 0.13, 1e-6);

	/* mirror: the right object follows as the image, at the same height */
	l->stereo_mode->set_value (4, ZELT::Controllable::NoGroup);
	// The left object starts one 10-pixel drag short of (0.2, 0.3), so the drag lands on the
	// position used in the mirror table. Only the left one is given the height 0.4; finding it on
	// the right one shows that the height is carried over.
	place (l, 0.2 - 0.13, 0.3 - 0.13, 0.4);
	drag (10, 10);
	EXPECT_NEAR (l->pan_pos_x->get_value (), 0.2, 1e-5);
	EXPECT_NEAR (l->pan_pos_y->get_value (), 0.3, 1e-5);
	EXPECT_NEAR (r->pan_pos_x->get_value (), 0.8, 1e-5);
	EXPECT_NEAR (r->pan_pos_y->get_value (), 0.7, 1e-5);
	EXPECT_NEAR (r->pan_pos_z->get_value (), 0.4, 1e-5);

	/* a double click puts the pair back to the front corners */
	press (*_canvas, 1, 0, 60, 60, GDK_2BUTTON_PRESS);
	drain ();
	EXPECT_EQ (l->pan_pos_x->get_value (), 0.0);
	EXPECT_EQ (l->pan_pos_y->get_value (), 0.0);
	EXPECT_EQ (r->pan_pos_x->get_value (), 1.0);
	EXPECT_EQ (r->pan_pos_y->get_value (), 0.0);
	EXPECT_NEAR (l->pan_pos_z->get_value (), 0.4, 1e-5) << "with auto-height off the reset leaves the height";
	(void) j;
}

/* each change of the send's channel layout binds the stick again, once: the
 * binding must not leave one more listener behind each time */
TEST_F (PraxelSurroundTest, JoystickRebindsOncePerLayoutChange)
{
	// Counts the calls and passes them on, so the stick otherwise behaves as usual. Calls made
	// while the base class is being constructed do not reach this override; the count covers the
	// finished object only.
	struct CountingStick : PraxelJoystick {
		CountingStick (VelmorCanvas::Item* p) : PraxelJoystick (p) {}
		/* every binding ends by showing the bound values */
		void update_display () override
		{
			++shown;
			PraxelJoystick::update_display ();
		}
		int shown = 0;
	};
	// Made without a size or position, as this test sends no pointer events.
	CountingStick* j = new CountingStick (_canvas->holder);
	j->set_stick_route (_stereo);
	drain ();
	std::shared_ptr<SurroundSend> send = _stereo->surround_send ();
	int changes = 0;
	// Declared after the counter its handler refers to, so it is disconnected before the counter
	// goes out of scope.
	ZELT::ScopedConnection heard;
	send->ConfigurationChanged.connect_same_thread (heard, [&changes] (ChanCount, ChanCount) { ++changes; });
	// Taken after the stick is bound and the test's own listener is connected, so both are part of
	// the baseline and any rise is a listener left behind.
	size_t const listeners = send->ConfigurationChanged.size ();

	// Odd rounds add a third input, even rounds take it away again. Five rounds therefore end with
	// three inputs, which the last check relies on.
	for (int round = 1; round <= 5; ++round) {
		int const shown = j->shown, changed = changes;
		if (round % 2) {
			ASSERT_EQ (_stereo->input ()->add_port ("", nullptr, DataType::AUDIO), 0);
		} else {
			ASSERT_EQ (_stereo->input ()->remove_port (_stereo->input ()->nth (2), nullptr), 0);
		}
		drain ();
		// Without a change in the round, the comparison below would pass as 0 == 0. It compares
		// against the signals heard and not against 1, so a port change that signals more than
		// once is still counted rightly.
		ASSERT_GT (changes, changed) << "round " << round << ": the layout changed";
		EXPECT_EQ (j->shown - shown, changes - changed) << "round " << round << ": one binding per change";
		EXPECT_EQ (send->ConfigurationChanged.size (), listeners) << "round " << round;
	}
	EXPECT_EQ (send->n_pannables (), 3u) << "bound to the last layout";
}

TEST_F (PraxelSurroundTest, JoystickHeightScrollAndNotice)
{
	PraxelJoystick* j = stick ();
	std::shared_ptr<SurroundPannable> l = pan (_stereo, 0);

	/* auto-height: the ceiling mode lifts the object to 1 from y 0.25 on */
	place (l, 0.5, 0.2, 0);
	l->auto_height->set_value (3, ZELT::Controllable::NoGroup);
	drag (0, 10);
	EXPECT_NEAR (l->pan_pos_y->get_value (), 0.33, 1e-5);
	EXPECT_NEAR (l->pan_pos_z->get_value (), 1.0, 1e-5);
	// The next drag ends at y 0.46, where the ceiling mode would still give height 1. A height
	// that stays at 0.25 therefore shows that the mode is really off.
	l->auto_height->set_value (0, ZELT::Controllable::NoGroup);
	l->pan_pos_z->set_value (0.25, ZELT::Controllable::NoGroup);
	drag (0, 10);
	EXPECT_NEAR (l->pan_pos_z->get_value (), 0.25, 1e-5) << "off: a drag leaves the height";

	/* the scroll steps the height by 0.08 of its travel, a Touch control
	 * switching to Write first */
	l->pan_pos_z->set_automation_state (Touch);
	double const before = l->pan_pos_z->get_interface (false);
	scroll (*_canvas, GDK_SCROLL_UP, 0, 60, 60);
	drain ();
	EXPECT_EQ (l->pan_pos_z->automation_state (), Write);
	EXPECT_NEAR (l->pan_pos_z->get_interface (false), before + 0.08, 1e-5);
	// The fine step is a tenth, 0.008, so one coarse step up and one fine step down leave 0.08 -
	// 0.008 = 0.072.
	scroll (*_canvas, GDK_SCROLL_DOWN, Keyboard::GainFineScaleModifier, 60, 60);
	drain ();
	EXPECT_NEAR (l->pan_pos_z->get_interface (false), before + 0.072, 1e-5);
	// The start is given as a place in the control's travel and converted to its value; 0.98 +
	// 0.08 would be 1.06, past the end.
	l->pan_pos_z->set_value (l->pan_pos_z->interface_to_internal (0.98, false), ZELT::Controllable::NoGroup);
	scroll (*_canvas, GDK_SCROLL_UP, 0, 60, 60);
	drain ();
	EXPECT_EQ (l->pan_pos_z->get_interface (false), 1.0) << "the height stops at the top";

	/* the notice over 118 objects: a red outline round the middle */
	auto red_at_left_edge = [&] () {
		Pixels const p = grab (*_canvas);
		/* the outline is a pixel wide on a half-pixel edge: it shows as
		 * two half-red columns */
		for (int x = 60 - 37; x <= 60 - 35; ++x) {
			uint32_t const px = p.at (x, 60);
			int const red = (px >> 16) & 0xff, green = (px >> 8) & 0xff, blue = px & 0xff;
			// The threshold of 100 lets a half-strength red through, and the ratios keep out greys
			// and bright room colours.
			if (red > 100 && red > 2 * green && red > 2 * blue) {
				return true;
			}
		}
		return false;
	};
	// -1 stands for no count received yet. The signal is then raised by hand with 118 and 119, one
	// on each side of the limit.
	EXPECT_EQ (j->object_count (), -1);
	EXPECT_FALSE (red_at_left_edge ());
	_session->SurroundObjectCountChanged (118);
	drain ();
	EXPECT_EQ (j->object_count (), 118);
	EXPECT_FALSE (red_at_left_edge ());
	_session->SurroundObjectCountChanged (119);
	drain ();
	EXPECT_TRUE (red_at_left_edge ());
}

TEST_F (PraxelSurroundTest, SizeAndElevationKnobsMoveThePair)
{
	std::shared_ptr<SurroundPannable> l = pan (_stereo, 0), r = pan (_stereo, 1);
	PraxelSrndSizeKnob* size = new PraxelSrndSizeKnob (_canvas->holder);
	PraxelSrndElevationKnob* elev = new PraxelSrndElevationKnob (_canvas->holder);
	size->set_size (VelmorCanvas::Rect (0, 0, 40, 40));
	elev->set_size (VelmorCanvas::Rect (0, 0, 40, 40));
	// The elevation knob covers y 60 to 100, clear of the size knob, so events at (20, 20) reach
	// the size knob and those at (20, 80) the elevation knob.
	elev->set_position (VelmorCanvas::Duple (0, 60));
	size->set_controllable (_stereo, l->pan_size);
	elev->set_controllable (_stereo, l->pan_pos_z);
	drain ();

	// The two sizes start apart on purpose. One pixel up adds 0.0025, so a knob that moved each by
	// the same amount would leave the right one at 0.7025, not 0.3025.
	l->pan_size->set_value (0.3, ZELT::Controllable::NoGroup);
	r->pan_size->set_value (0.7, ZELT::Controllable::NoGroup);
	press (*_canvas, 1, 0, 20, 20);
	motion (*_canvas, 20, 19);
	EXPECT_NEAR (l->pan_size->get_interface (true), 0.3025, 1e-5);
	EXPECT_NEAR (r->pan_size->get_interface (true), 0.3025, 1e-5) << "the right one takes the left one's value";
	// 381 pixels down are worth 0.95, more than the 0.3025 there is. The later drag of 1020 pixels
	// up likewise overshoots the whole travel.
	motion (*_canvas, 20, 400);
	release (*_canvas, 1, 0, 20, 400);
	EXPECT_EQ (l->pan_size->get_value (), 0.0) << "down to nothing, not below";
	EXPECT_EQ (r->pan_size->get_value (), 0.0);
	press (*_canvas, 1, 0, 20, 20);
	motion (*_canvas, 20, -1000);
	release (*_canvas, 1, 0, 20, -1000);
	EXPECT_EQ (l->pan_size->get_interface (true), 1.0) << "up to the top, not past it";
	EXPECT_EQ (r->pan_size->get_interface (true), 1.0);
	EXPECT_EQ (r->pan_size->get_value (), l->pan_size->upper ());

	/* the elevation: a double click sets both to the normal height */
	l->pan_pos_z->set_value (0.6, ZELT::Controllable::NoGroup);
	r->pan_pos_z->set_value (0.9, ZELT::Controllable::NoGroup);
	press (*_canvas, 1, 0, 20, 80, GDK_2BUTTON_PRESS);
	EXPECT_EQ (l->pan_pos_z->get_value (), l->pan_pos_z->normal ());
	EXPECT_EQ (r->pan_pos_z->get_value (), l->pan_pos_z->normal ());
	r->pan_pos_z->set_automation_state (Touch);
	l->pan_pos_z->set_automation_state (Touch);
	// A scroll step on this knob is 0.02 of the travel, against 0.08 on the stick.
	scroll (*_canvas, GDK_SCROLL_UP, 0, 20, 80);
	EXPECT_EQ (l->pan_pos_z->automation_state (), Write) << "a scroll on Touch writes";
	EXPECT_NEAR (l->pan_pos_z->get_interface (false), l->pan_pos_z->internal_to_interface (l->pan_pos_z->normal (), false) + 0.02, 1e-5);
	EXPECT_EQ (r->pan_pos_z->get_value (), l->pan_pos_z->get_value ());

	/* a mono track has no partner */
	std::shared_ptr<AudioTrack> mono = add_tracks (1, 1, "M")[0];
	ASSERT_EQ (mono->surround_send ()->n_pannables (), 1u);
	// The same knob is bound again, from a pair to a single pannable, so the way it finds a
	// partner has to cope with there being none. Four pixels up add 4 * 0.0025 = 0.01.
	size->set_controllable (mono, pan (mono, 0)->pan_size);
	pan (mono, 0)->pan_size->set_value (0.5, ZELT::Controllable::NoGroup);
	press (*_canvas, 1, 0, 20, 20);
	motion (*_canvas, 20, 16);
	release (*_canvas, 1, 0, 20, 16);
	EXPECT_NEAR (pan (mono, 0)->pan_size->get_interface (true), 0.51, 1e-5);
}

TEST_F (PraxelSurroundTest, InToggleGuardsAgainstDoubleBussing)
{
	// Twelve busses give the test both kinds: the mix busses and the four after them. The send
	// controls count from 0, so control 2 is mix bus 3 and control 9 is bus 10.
	_session->add_praxel_busses (12);
	std::shared_ptr<SurroundSend> send = _stereo->surround_send ();
	PraxelSrndEnableToggle* in = new PraxelSrndEnableToggle (_canvas->holder);
	in->set_size (VelmorCanvas::Rect (0, 0, 40, 20));
	in->set_send (_stereo, send);
	drain ();
	auto click_in = [&] (guint state = 0) {
		press (*_canvas, 1, state, 20, 10);
		release (*_canvas, 1, state, 20, 10);
		drain ();
	};
	// The handler keeps its own copy of the response, as it runs only when the dialog comes up,
	// after this call has returned.
	auto answer = [] (int response) { return [response] (Gtk::Dialog& d) { d.response (response); }; };

	ASSERT_FALSE (send->active ());
	_stereo->send_enable_control (2)->set_value (1, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (PraxelSrndEnableToggle::double_bussed (_stereo));
	{
		// The script lives for this block, so it answers for this one click; done () at 1 proves
		// that the question was really asked.
		DialogScript no ({ { "Double-bussing detected", answer (Gtk::RESPONSE_NO) } });
		click_in ();
		EXPECT_EQ (no.done (), 1u);
		EXPECT_FALSE (send->active ()) << "No changes nothing";
		EXPECT_EQ (_stereo->send_enable_control (2)->get_value (), 1.0);
	}
	{
		DialogScript yes ({ { "Double-bussing detected", answer (Gtk::RESPONSE_YES) } });
		click_in ();
		EXPECT_EQ (yes.done (), 1u);
		EXPECT_TRUE (send->active ());
		EXPECT_EQ (_stereo->send_enable_control (2)->get_value (), 0.0) << "off mix bus 3";
		EXPECT_EQ (in->active_state (), 2);
	}
	_stereo->send_enable_control (4)->set_value (1, ZELT::Controllable::NoGroup);
	click_in ();
	EXPECT_FALSE (send->active ()) << "switching off asks nothing, whatever the assignments";
	EXPECT_EQ (_stereo->send_enable_control (4)->get_value (), 1.0);

	click_in (Keyboard::PrimaryModifier);
	EXPECT_TRUE (send->active ()) << "the exclusive modifier asks nothing and de-assigns";
	EXPECT_EQ (_stereo->send_enable_control (4)->get_value (), 0.0);
	// Switched off directly and not by a click, so that the next click is again one that switches
	// on.
	send->deactivate ();

	_stereo->send_enable_control (9)->set_value (1, ZELT::Controllable::NoGroup);
	EXPECT_FALSE (PraxelSrndEnableToggle::double_bussed (_stereo)) << "busses 9 to 12 are not mix busses";
	click_in ();
	EXPECT_TRUE (send->active ());
	EXPECT_EQ (_stereo->send_enable_control (9)->get_value (), 1.0);

	/* primary and tertiary: every track's send, by the session */
	std::shared_ptr<AudioTrack> other = add_tracks (1, 1, "O")[0];
	send->deactivate ();
	ASSERT_FALSE (other->surround_send ()->active ());
	click_in (Keyboard::PrimaryModifier | Keyboard::TertiaryModifier);
	EXPECT_TRUE (other->surround_send ()->active ());
	EXPECT_TRUE (send->active ());

	/* a mix bus is never double-bussed and keeps its own sends */
	std::shared_ptr<Route> bus = _session->get_praxel (0);
	EXPECT_FALSE (PraxelSrndEnableToggle::double_bussed (bus));
}

TEST_F (PraxelSurroundTest, SnapAndHeadphoneModeReachBothPannables)
{
	std::shared_ptr<SurroundPannable> l = pan (_stereo, 0), r = pan (_stereo, 1);
	PraxelSrndSnapToggle* snap = new PraxelSrndSnapToggle (_canvas->holder);
	snap->set_size (VelmorCanvas::Rect (0, 0, 40, 20));
	// The toggle is given the left control only; it has to reach the right one through the route.
	snap->set_controllable (_stereo, l->pan_snap);
	drain ();
	press (*_canvas, 1, 0, 20, 10);
	release (*_canvas, 1, 0, 20, 10);
	drain ();
	EXPECT_EQ (l->pan_snap->get_value (), 1.0);
	EXPECT_EQ (r->pan_snap->get_value (), 1.0) << "the pair snaps together";
	press (*_canvas, 1, 0, 20, 10);
	release (*_canvas, 1, 0, 20, 10);
	drain ();
	EXPECT_EQ (l->pan_snap->get_value (), 0.0);
	EXPECT_EQ (r->pan_snap->get_value (), 0.0);

	// A bystander: its mode must stay at 0 when the stereo track's is set.
	std::shared_ptr<AudioTrack> mono = add_tracks (1, 1, "M")[0];
	PraxelSrndModeSelector sel (_canvas->holder, nullptr);
	// The callback finds the matching control on a route and names pannable 0 only. The right
	// pannable still has to take the mode, which the check on r covers.
	sel.set_controllable (_stereo, l->binaural_render_mode, [] (std::shared_ptr<Route> r) {
		return std::shared_ptr<ZELT::Controllable> (r->surround_send ()->pannable (0)->binaural_render_mode);
	});
	sel.set_mode (2);
	EXPECT_EQ (l->binaural_render_mode->get_value (), 2.0);
	EXPECT_EQ (r->binaural_render_mode->get_value (), 2.0);
	EXPECT_EQ (pan (mono, 0)->binaural_render_mode->get_value (), 0.0) << "this route only";
}

TEST_F (PraxelSurroundTest, JoystickDrawsItsObjects)
{
	PraxelJoystick* j = stick ();
	std::shared_ptr<SurroundPannable> l = pan (_stereo, 0), r = pan (_stereo, 1);
	// These places come out at x 24 + 0.25 * 72 = 42 and 24 + 0.75 * 72 = 78, both at y 60, which
	// leaves (60, 60) halfway between them as a sample of the bare room.
	place (l, 0.25, 0.5, 0);
	place (r, 0.75, 0.5, 0);
	drain ();
	Zedor2ezu::Color const obj = UIConfiguration::instance ().color ("praxel srnd object");
	// The shift drops the colour's lowest byte, its alpha, which leaves red, green and blue in the
	// places where the grabbed pixels have them.
	uint32_t const want = obj >> 8;
	// Compares channel by channel and allows a difference of up to tol in each, so blending with
	// the room does not fail the match.
	auto near = [] (uint32_t a, uint32_t b, int tol) {
		for (int sh : { 0, 8, 16 }) {
			if (abs ((int) ((a >> sh) & 0xff) - (int) ((b >> sh) & 0xff)) > tol) {
				return false;
			}
		}
		return true;
	};
	/* floor objects at (24 + x * 72, 24 + y * 72) in a 120-pixel room */
	_stereo->surround_send ()->activate ();
	j->redraw ();
	drain ();
	Pixels on = grab (*_canvas);
	EXPECT_TRUE (near (on.at (42 + 2, 60 + 3), want, 40)) << std::hex << on.at (44, 63) << " the left object, lit";
	EXPECT_TRUE (near (on.at (78 + 2, 60 + 3), want, 40)) << "and the right one";
	EXPECT_FALSE (near (on.at (60, 60), want, 40)) << "between them the room";

	/* switched off, the objects fade to a fifth */
	_stereo->surround_send ()->deactivate ();
	j->redraw ();
	drain ();
	Pixels off = grab (*_canvas);
	// Faded has to differ both from the full object colour and from the room; either check alone
	// would also pass for an object that is not drawn, or for one that is not faded.
	EXPECT_FALSE (near (off.at (44, 63), want, 40));
	EXPECT_NE (off.at (44, 63), off.at (60, 60)) << "but still there";
}
