/* The stereo and mono panner widgets in a send's window: drags, clicks,
 * keys and the numeric editors reach the engine's pan controls, and the
 * send's outputs follow the equal-power pan law. */

#include <cmath>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/spinbutton.h>

#include "velmor/backend/dummy_backend.h"
#include "velmor/control/automation_control.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/send.h"
#include "velmor/session/session.h"

#include "panners/mono_panner.h"
#include "panners/mono_panner_editor.h"
#include "panners/panner_ui.h"
#include "panners/stereo_panner.h"
#include "panners/stereo_panner_editor.h"
#include "plugins/processors/send_ui.h"

#include "panners_test_env.h"

using namespace VELMOR;
using namespace PannersTest;

namespace {

bool
key (Gtk::Widget& w, guint keyval, guint state = 0)
{
	GdkEventKey ev = {};
	ev.type = GDK_KEY_PRESS;
	ev.window = w.get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.time = GDK_CURRENT_TIME;
	ev.state = state;
	ev.keyval = keyval;
	return gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
}

/* the usable width of a stereo panner, over which a drag moves by 1 */
int
stereo_usable (Gtk::Widget& w)
{
	int const top = (int) rint (w.get_height () * 2.0 / 7.0);
	return w.get_width () - (w.get_height () - 2 * top);
}

/* equal power: the gains of one input at position p */
void
law (double p, double& l, double& r)
{
	p = std::max (0.0, std::min (1.0, p));
	l = cos (p * M_PI / 2.0);
	r = sin (p * M_PI / 2.0);
}

} // namespace

class PannerWidgetTest : public SessionFixture
{
protected:
	/* a bus whose first input carries a sine (the second, if any, is
	 * silent), with an external send to playback 3 and 4 */
	std::shared_ptr<Send> send_of_bus (uint32_t inputs)
	{
		std::shared_ptr<Route> bus = add_bus ("Bus", inputs);
		bus->input ()->disconnect (nullptr);
		bus->input ()->audio (0)->connect ("system:capture_1");
		_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, amplitude);
		std::shared_ptr<Send> s (new Send (*_session, bus->pannable (), bus->mute_master (), Delivery::Send, false));
		EXPECT_EQ (s->output ()->ensure_io (ChanCount (DataType::AUDIO, 2), false, this), 0);
		EXPECT_EQ (bus->add_processor (s, PreFader), 0);
		s->output ()->audio (0)->connect ("system:playback_3");
		s->output ()->audio (1)->connect ("system:playback_4");
		_bus = bus;
		return s;
	}

	/* RMS of the send's two outputs over some cycles */
	std::pair<float, float> outputs ()
	{
		run_cycles (8);
		_dummy->playback_rms (2, true);
		_dummy->playback_rms (3, true);
		run_cycles (16);
		return std::make_pair (_dummy->playback_rms (2, true), _dummy->playback_rms (3, true));
	}

	void open (std::shared_ptr<Send> s)
	{
		_send_window.reset (new SendUIWindow (_session.get (), s));
		_send_window->show ();
		PannerUI& pui = _send_window->ui ().panner_ui ();
		ASSERT_TRUE (run_until ([&] () {
			Gtk::Widget* w = pui.stereo_panner () ? (Gtk::Widget*) pui.stereo_panner () : (Gtk::Widget*) pui.mono_panner ();
			return w && w->get_mapped () && w->get_width () > 40;
		}));
		/* the send's level settles after it starts */
		outputs ();
	}

	/* the send of a two-input bus opened in its window, its stereo panner
	 * (null if the window shows none) and the panner's controls */
	struct Stereo {
		std::shared_ptr<Send> send;
		StereoPanner* panner = nullptr;
		std::shared_ptr<AutomationControl> position, width;
	};
	Stereo open_stereo ()
	{
		Stereo st;
		st.send = send_of_bus (2);
		open (st.send);
		st.panner = area ().stereo_panner ();
		if (st.panner) {
			st.position = st.panner->position_control ();
			st.width = st.panner->width_control ();
		}
		return st;
	}

	/* the RMS an output carries for a pan gain g of the input's sine */
	static double level (double g) { return g * amplitude / sqrt (2.0); }
	static constexpr float amplitude = 0.25f;

	PannerUI& area () { return _send_window->ui ().panner_ui (); }

	void TearDown () override
	{
		_send_window.reset ();
		_bus.reset ();
		SessionFixture::TearDown ();
	}

	std::shared_ptr<Route> _bus;
	std::unique_ptr<SendUIWindow> _send_window;
};

/* Narrowing the stereo image by dragging the right channel's box and then
 * moving it by dragging the arrow: the pan controls follow the pointer, each
 * drag touches its control, and the left input (the only one with signal)
 * moves across the send's outputs with equal power. */
TEST_F (PannerWidgetTest, StereoDragsMovePositionAndWidthAndTheSendsOutput)
{
	std::shared_ptr<Send> s = send_of_bus (2);
	open (s);
	StereoPanner* sp = area ().stereo_panner ();
	ASSERT_NE (sp, nullptr);
	ASSERT_EQ (area ().mono_panner (), nullptr);
	std::shared_ptr<AutomationControl> pos = s->panner ()->pannable ()->pan_azimuth_control;
	std::shared_ptr<AutomationControl> width = s->panner ()->pannable ()->pan_width_control;
	EXPECT_EQ (sp->position_control (), pos);
	EXPECT_EQ (sp->width_control (), width);

	/* centre, full width: the left input is hard left */
	std::pair<float, float> const start = outputs ();
	ASSERT_GT (start.first, 0.05f);
	EXPECT_LT (start.second, 0.001f);
	EXPECT_NEAR (start.first, level (1), 0.03 * level (1));

	int const usable = stereo_usable (*sp);
	int const h = sp->get_height ();
	struct Step {
		bool on_arrow;
		int from_x; /* where the press lands */
		int dx;     /* pointer travel */
	} const steps[] = {
		/* the right box is at the right end; a quarter of the usable width leftwards */
		{ false, sp->get_width () - (h - 2 * (int) rint (h * 2.0 / 7.0)) / 2 - 1, -usable / 4 },
		/* then the arrow, a fifth of the usable width rightwards */
		{ true, sp->get_width () / 2, usable / 5 },
	};
	for (auto const& st : steps) {
		double const p0 = pos->get_value ();
		double const w0 = width->get_value ();
		double const y = st.on_arrow ? 5 : h - 4;
		EXPECT_TRUE (press (*sp, 1, 0, st.from_x, y));
		EXPECT_TRUE ((st.on_arrow ? pos : width)->touching ()) << "a drag touches its control";
		EXPECT_FALSE ((st.on_arrow ? width : pos)->touching ());
		/* in two steps, as a pointer moves */
		motion (*sp, st.from_x + st.dx / 2, y, GDK_BUTTON1_MASK);
		motion (*sp, st.from_x + st.dx, y, GDK_BUTTON1_MASK);
		EXPECT_TRUE (release (*sp, 1, 0, st.from_x + st.dx, y));
		EXPECT_FALSE (pos->touching () || width->touching ()) << "the release ends the touch";
		if (st.on_arrow) {
			EXPECT_NEAR (pos->get_value (), p0 + (double) st.dx / usable, 1e-9);
			EXPECT_DOUBLE_EQ (width->get_value (), w0);
		} else {
			/* the edge moves by the travel, so the width by twice that */
			EXPECT_NEAR (width->get_value (), w0 + 2.0 * st.dx / usable, 1e-9);
			EXPECT_DOUBLE_EQ (pos->get_value (), p0);
		}
		double const pl = pos->get_value () - width->get_value () / 2.0;
		double gl, gr;
		law (pl, gl, gr);
		std::pair<float, float> const out = outputs ();
		EXPECT_NEAR (out.second / out.first, gr / gl, 0.02) << "at " << pl;
		EXPECT_NEAR (out.first, level (gl), 0.03 * level (1)) << "left at " << pl;
		EXPECT_NEAR (out.second, level (gr), 0.03 * level (1)) << "right at " << pl;
	}
	EXPECT_GT (pos->get_value (), 0.6);
	EXPECT_LT (width->get_value (), 0.6);
	/* the tooltip says where it is */
	char buf[64];
	snprintf (buf, sizeof (buf), "L:%3d R:%3d Width:%d%%", (int) rint (100 - 100 * pos->get_value ()), (int) rint (100 * pos->get_value ()),
	          (int) floor (100 * width->get_value ()));
	EXPECT_TRUE (run_until ([&] () { return sp->tooltip ().tip () == buf; })) << sp->tooltip ().tip ();
}

/* Double clicks jump to presets: in the upper part the position (keeping the
 * width), with the Secondary modifier both channels to one side; in the lower
 * part the width. A Tertiary-modified click resets the panner on release. */
TEST_F (PannerWidgetTest, StereoDoubleClicksAndReset)
{
	auto const [s, sp, pos, width] = open_stereo ();
	ASSERT_NE (sp, nullptr);
	int const wd = sp->get_width ();
	int const low = sp->get_height () - 4;
	struct Case {
		double p, w;  /* before */
		int x, y;
		guint state;
		double want_p, want_w;
	} const cases[] = {
		{ 0.5, 0.6, 2, 5, 0, 0.3, 0.6 },
		{ 0.5, 0.6, wd - 2, 5, 0, 0.7, 0.6 },
		{ 0.2, 0.4, wd / 2, 5, 0, 0.5, 0.4 },
		{ 0.5, 0.6, 2, 5, GDK_MOD1_MASK, 0.0, 0.0 },
		{ 0.5, 0.6, wd - 2, 5, GDK_MOD1_MASK, 1.0, 0.0 },
		{ 0.3, 0.2, wd - 2, low, 0, 0.3, -0.6 },
		{ 0.3, 0.2, 2, low, 0, 0.3, 0.6 },
		{ 0.3, 0.2, wd / 2, low, 0, 0.3, 0.0 },
		/* with the Tertiary modifier the double press does nothing */
		{ 0.3, 0.2, 2, low, GDK_SHIFT_MASK, 0.3, 0.2 },
	};
	for (auto const& c : cases) {
		width->set_value (c.w, ZELT::Controllable::NoGroup);
		pos->set_value (c.p, ZELT::Controllable::NoGroup);
		EXPECT_TRUE (press (*sp, 1, c.state, c.x, c.y, GDK_2BUTTON_PRESS));
		EXPECT_NEAR (pos->get_value (), c.want_p, 1e-9) << c.x << "," << c.y << " state " << c.state;
		EXPECT_NEAR (width->get_value (), c.want_w, 1e-9) << c.x << "," << c.y << " state " << c.state;
	}

	/* shift-click: nothing on the press, the panner reset on the release, no touch */
	pos->set_value (0.2, ZELT::Controllable::NoGroup);
	width->set_value (-0.3, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (press (*sp, 1, GDK_SHIFT_MASK, wd / 2, 5));
	EXPECT_FALSE (pos->touching ());
	EXPECT_DOUBLE_EQ (pos->get_value (), 0.2);
	EXPECT_TRUE (release (*sp, 1, GDK_SHIFT_MASK, wd / 2, 5));
	EXPECT_DOUBLE_EQ (pos->get_value (), 0.5);
	EXPECT_DOUBLE_EQ (width->get_value (), 1.0);
}

/* The keys: Left and Right move the position, Up and Down the width (with
 * exactly the Secondary modifier to full and full swapped), 0 makes it mono;
 * the Primary modifier takes the fine step. The mono panner moves its
 * position with Left and Right, goes full left with 0 and leaves Up alone. */
TEST_F (PannerWidgetTest, KeyboardSteps)
{
	auto const [s, sp, pos, width] = open_stereo ();
	ASSERT_NE (sp, nullptr);
	struct Case {
		guint keyval, state;
		bool handled;
		double want_p, want_w; /* from 0.5 and 0.5 */
	} const stereo[] = {
		{ GDK_KEY_Left, 0, true, 0.5 - 1 / 36.0, 0.5 },
		{ GDK_KEY_Right, 0, true, 0.5 + 1 / 36.0, 0.5 },
		{ GDK_KEY_Right, GDK_CONTROL_MASK, true, 0.5 + 1 / 180.0, 0.5 },
		{ GDK_KEY_Up, 0, true, 0.5, 0.5 + 1 / 36.0 },
		{ GDK_KEY_Down, GDK_CONTROL_MASK, true, 0.5, 0.5 - 1 / 180.0 },
		{ GDK_KEY_Up, GDK_MOD1_MASK, true, 0.5, 1.0 },
		{ GDK_KEY_Down, GDK_MOD1_MASK, true, 0.5, -1.0 },
		/* not exactly the Secondary modifier: a plain step */
		{ GDK_KEY_Up, GDK_MOD1_MASK | GDK_SHIFT_MASK, true, 0.5, 0.5 + 1 / 36.0 },
		{ GDK_KEY_0, 0, true, 0.5, 0.0 },
		{ GDK_KEY_KP_0, 0, true, 0.5, 0.0 },
		{ GDK_KEY_a, 0, false, 0.5, 0.5 },
	};
	for (auto const& c : stereo) {
		pos->set_value (0.5, ZELT::Controllable::NoGroup);
		width->set_value (0.5, ZELT::Controllable::NoGroup);
		EXPECT_EQ (key (*sp, c.keyval, c.state), c.handled) << gdk_keyval_name (c.keyval);
		EXPECT_NEAR (pos->get_value (), c.want_p, 1e-9) << gdk_keyval_name (c.keyval) << " " << c.state;
		EXPECT_NEAR (width->get_value (), c.want_w, 1e-9) << gdk_keyval_name (c.keyval) << " " << c.state;
	}
	/* while bypassed the keys do nothing */
	s->panner_shell ()->set_bypassed (true);
	pos->set_value (0.5, ZELT::Controllable::NoGroup);
	EXPECT_FALSE (key (*sp, GDK_KEY_Left));
	EXPECT_DOUBLE_EQ (pos->get_value (), 0.5);
	s->panner_shell ()->set_bypassed (false);

	/* the send goes mono: the area swaps in the mono panner */
	_send_window.reset ();
	std::shared_ptr<Send> m = send_of_bus (1);
	open (m);
	MonoPanner* mp = area ().mono_panner ();
	ASSERT_NE (mp, nullptr);
	std::shared_ptr<AutomationControl> mpos = mp->position_control ();
	struct MonoCase {
		guint keyval, state;
		bool handled;
		double want;
	} const mono[] = {
		{ GDK_KEY_Left, 0, true, 0.5 - 1 / 36.0 },
		{ GDK_KEY_Right, GDK_CONTROL_MASK, true, 0.5 + 1 / 180.0 },
		{ GDK_KEY_0, 0, true, 0.0 },
		{ GDK_KEY_Up, 0, false, 0.5 },
		{ GDK_KEY_Down, GDK_MOD1_MASK, false, 0.5 },
	};
	for (auto const& c : mono) {
		mpos->set_value (0.5, ZELT::Controllable::NoGroup);
		EXPECT_EQ (key (*mp, c.keyval, c.state), c.handled) << gdk_keyval_name (c.keyval);
		EXPECT_NEAR (mpos->get_value (), c.want, 1e-9) << gdk_keyval_name (c.keyval);
	}
}

/* The mono panner: a drag through the centre holds at exactly 0.5 until the
 * pointer has travelled 0.048 of the widget's width, then moves on; the
 * send's two outputs follow the equal-power law; double clicks jump to left,
 * centre and right. */
TEST_F (PannerWidgetTest, MonoDragHoldsAtTheCentreAndMovesTheSendsOutput)
{
	std::shared_ptr<Send> s = send_of_bus (1);
	open (s);
	MonoPanner* mp = area ().mono_panner ();
	ASSERT_NE (mp, nullptr);
	std::shared_ptr<AutomationControl> pos = mp->position_control ();
	EXPECT_EQ (pos, s->panner ()->pannable ()->pan_azimuth_control);
	int const wd = mp->get_width ();
	int const x0 = wd / 2;

	std::pair<float, float> const centre = outputs ();
	ASSERT_GT (centre.first, 0.05f);
	EXPECT_NEAR (centre.second / centre.first, 1.0, 0.02) << "equal at the centre";

	EXPECT_TRUE (press (*mp, 1, 0, x0, 10));
	EXPECT_TRUE (pos->touching ());
	/* a few pixels right: held at the centre */
	int const small = std::max (1, (int) (0.048 * wd / 3));
	motion (*mp, x0 + small, 10, GDK_BUTTON1_MASK);
	EXPECT_DOUBLE_EQ (pos->get_value (), 0.5);
	/* past the detent: 0.5 and a little */
	int const past = x0 + (int) ceil (0.048 * wd) + 1;
	motion (*mp, past, 10, GDK_BUTTON1_MASK);
	EXPECT_NEAR (pos->get_value (), 0.506, 1e-9);
	/* then free, by the travel over the whole width */
	int const far = past + wd / 4;
	motion (*mp, far, 10, GDK_BUTTON1_MASK);
	EXPECT_NEAR (pos->get_value (), 0.506 + (double) (far - past) / wd, 1e-9);
	EXPECT_TRUE (release (*mp, 1, 0, far, 10));
	EXPECT_FALSE (pos->touching ());

	double gl, gr;
	law (pos->get_value (), gl, gr);
	std::pair<float, float> const out = outputs ();
	EXPECT_NEAR (out.second / out.first, gr / gl, 0.02);
	EXPECT_NEAR (out.first, level (gl), 0.03 * level (1));
	EXPECT_NEAR (out.second, level (gr), 0.03 * level (1));
	EXPECT_NEAR (centre.first, level (sqrt (0.5)), 0.03 * level (1)) << "-3 dB at the centre";

	struct Click {
		int x;
		double want;
	} const clicks[] = { { 2, 0.0 }, { wd / 2, 0.5 }, { wd - 2, 1.0 } };
	for (auto const& c : clicks) {
		pos->set_value (0.3, ZELT::Controllable::NoGroup);
		EXPECT_TRUE (press (*mp, 1, 0, c.x, 10, GDK_2BUTTON_PRESS));
		EXPECT_DOUBLE_EQ (pos->get_value (), c.want) << c.x;
	}
	pos->set_value (0.25, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] () { return mp->tooltip ().tip () == "L: 75 R: 25"; })) << mp->tooltip ().tip ();

	/* bypassed: presses are not taken, the tooltip says so */
	s->panner_shell ()->set_bypassed (true);
	EXPECT_FALSE (press (*mp, 1, 0, x0, 10));
	EXPECT_FALSE (pos->touching ());
	EXPECT_TRUE (run_until ([&] () { return mp->tooltip ().tip () == "bypassed"; })) << mp->tooltip ().tip ();
	/* the same widget throughout: bypassing does not rebuild it */
	run_until ([] () { return false; }, 200);
	EXPECT_EQ (area ().mono_panner (), mp);
	EXPECT_EQ (mp->tooltip ().tip (), "bypassed");
}

/* The editors: an edit click opens one; its spinners write the controls and
 * follow them; the stereo editor keeps each spinner within the range the
 * other value leaves; closing hides it, the next edit click builds a new one,
 * and an insensitive widget has none. */
TEST_F (PannerWidgetTest, EditorSpinnersWriteTheControls)
{
	auto const [s, sp, pos, width] = open_stereo ();
	ASSERT_NE (sp, nullptr);
	pos->set_value (0.5, ZELT::Controllable::NoGroup);
	width->set_value (0.4, ZELT::Controllable::NoGroup);

	EXPECT_EQ (sp->current_editor (), nullptr);
	EXPECT_TRUE (press (*sp, 3, GDK_CONTROL_MASK, 10, 10));
	EXPECT_TRUE (release (*sp, 3, GDK_CONTROL_MASK, 10, 10)) << "the edit click's release is taken too";
	StereoPannerEditor* ed = dynamic_cast<StereoPannerEditor*> (sp->current_editor ());
	ASSERT_NE (ed, nullptr);
	EXPECT_TRUE (ed->get_visible ());
	EXPECT_EQ (ed->get_title (), "Stereo Panner");
	EXPECT_DOUBLE_EQ (ed->position_spin ().get_value (), 50);
	EXPECT_DOUBLE_EQ (ed->width_spin ().get_value (), 40);
	double lo, hi;
	ed->position_spin ().get_range (lo, hi);
	EXPECT_DOUBLE_EQ (lo, 20);
	EXPECT_DOUBLE_EQ (hi, 80);

	ed->position_spin ().set_value (30);
	EXPECT_NEAR (pos->get_value (), 0.3, 1e-9);
	ed->width_spin ().get_range (lo, hi);
	EXPECT_NEAR (lo, -60, 1e-9) << "the width is re-ranged from the new position";
	EXPECT_NEAR (hi, 60, 1e-9);
	ed->width_spin ().set_value (-50);
	EXPECT_NEAR (width->get_value (), -0.5, 1e-9);
	ed->position_spin ().get_range (lo, hi);
	EXPECT_NEAR (lo, 25, 1e-9);
	EXPECT_NEAR (hi, 75, 1e-9);
	/* a value set elsewhere shows in the editor */
	pos->set_value (0.6, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] () { return std::fabs (ed->position_spin ().get_value () - 60) < 1e-9; }));
	EXPECT_NEAR (pos->get_value (), 0.6, 1e-9) << "the editor's own update writes nothing back";

	/* Close hides it; the next edit builds another */
	for (Gtk::Widget* w : ed->get_action_area ()->get_children ()) {
		if (Gtk::Button* b = dynamic_cast<Gtk::Button*> (w)) {
			b->clicked ();
		}
	}
	EXPECT_FALSE (ed->get_visible ());
	sp->edit ();
	ASSERT_NE (sp->current_editor (), nullptr);
	EXPECT_TRUE (sp->current_editor ()->get_visible ());
	/* an insensitive widget drops its editor, and a sensitive one does not get it back */
	sp->set_sensitive (false);
	EXPECT_EQ (sp->current_editor (), nullptr);
	sp->set_sensitive (true);
	EXPECT_EQ (sp->current_editor (), nullptr);

	/* the mono editor: left and right shares */
	_send_window.reset ();
	std::shared_ptr<Send> m = send_of_bus (1);
	open (m);
	MonoPanner* mp = area ().mono_panner ();
	ASSERT_NE (mp, nullptr);
	std::shared_ptr<AutomationControl> mpos = mp->position_control ();
	mpos->set_value (0.25, ZELT::Controllable::NoGroup);
	/* the area's context menu item opens it */
	mp->edit ();
	MonoPannerEditor* med = dynamic_cast<MonoPannerEditor*> (mp->current_editor ());
	ASSERT_NE (med, nullptr);
	EXPECT_EQ (med->get_title (), "Mono Panner");
	EXPECT_DOUBLE_EQ (med->left_spin ().get_value (), 75);
	EXPECT_DOUBLE_EQ (med->right_spin ().get_value (), 25);
	med->left_spin ().set_value (30);
	EXPECT_FLOAT_EQ ((float) mpos->get_value (), 0.7f);
	EXPECT_DOUBLE_EQ (med->right_spin ().get_value (), 70);
	med->right_spin ().set_value (90);
	EXPECT_FLOAT_EQ ((float) mpos->get_value (), 0.9f);
	EXPECT_DOUBLE_EQ (med->left_spin ().get_value (), 10);
}

/* Edge drags: the width holds at zero for a short travel; with the Secondary
 * modifier the other channel stays where it is, narrowing and widening. The
 * wheel moves the position (up and down) and the width (left and right). */
TEST_F (PannerWidgetTest, StereoEdgeDragsAndTheWheel)
{
	auto const [s, sp, pos, width] = open_stereo ();
	ASSERT_NE (sp, nullptr);
	int const usable = stereo_usable (*sp);
	int const h = sp->get_height ();
	int const box = h - 2 * (int) rint (h * 2.0 / 7.0);
	/* the x of the right channel's box centre */
	auto right_x = [&] () { return (int) rint (box / 2 + pos->get_value () * usable + fabs (width->get_value ()) * usable / 2.0); };

	/* with the Secondary modifier: the left channel (p - w/2) stays put both ways */
	for (int dx : { -6, 4 }) {
		pos->set_value (0.5, ZELT::Controllable::NoGroup);
		width->set_value (0.6, ZELT::Controllable::NoGroup);
		double const left_edge = pos->get_value () - width->get_value () / 2;
		int const x = right_x ();
		EXPECT_TRUE (press (*sp, 1, 0, x, h - 4));
		EXPECT_TRUE (width->touching ());
		motion (*sp, x + dx, h - 4, GDK_BUTTON1_MASK | GDK_MOD1_MASK);
		release (*sp, 1, 0, x + dx, h - 4);
		EXPECT_NEAR (width->get_value (), 0.6 + 2.0 * dx / usable, 1e-9) << dx;
		EXPECT_NEAR (pos->get_value () - width->get_value () / 2, left_edge, 1e-9) << "the other channel stays, dx " << dx;
	}

	/* narrowing through zero: held at exactly 0 until 0.025 of travel. The
	 * two boxes overlap, so the press takes the left channel's edge, which
	 * the pointer then moves right. */
	pos->set_value (0.5, ZELT::Controllable::NoGroup);
	width->set_value (0.015, ZELT::Controllable::NoGroup);
	int x = right_x ();
	EXPECT_TRUE (press (*sp, 1, 0, x, h - 4));
	/* one pixel at a time: caught at once, held while the summed travel is
	 * below 0.025 of the usable width */
	int const steps_to_leave = (int) ceil (0.025 * usable);
	int held = 0;
	for (int i = 0; i < steps_to_leave + 2; ++i) {
		motion (*sp, ++x, h - 4, GDK_BUTTON1_MASK);
		if (width->get_value () != 0.0) {
			break;
		}
		++held;
	}
	EXPECT_EQ (held, steps_to_leave - 1) << "caught at zero and held until the travel is used up";
	EXPECT_NEAR (width->get_value (), -(double) steps_to_leave / usable, 1e-9);
	EXPECT_LT (width->get_value (), 0.0) << "and let go into a swapped image";
	release (*sp, 1, 0, x, h - 4);

	struct Wheel {
		GdkScrollDirection dir;
		guint state;
		double want_p, want_w; /* from 0.5 and 0.5 */
	} const wheel[] = {
		{ GDK_SCROLL_UP, 0, 0.5 - 1 / 36.0, 0.5 },
		{ GDK_SCROLL_UP, GDK_CONTROL_MASK, 0.5 - 1 / 180.0, 0.5 },
		{ GDK_SCROLL_DOWN, 0, 0.5 + 1 / 36.0, 0.5 },
		{ GDK_SCROLL_LEFT, 0, 0.5, 0.5 + 1 / 36.0 },
		{ GDK_SCROLL_RIGHT, GDK_CONTROL_MASK, 0.5, 0.5 - 1 / 180.0 },
	};
	for (auto const& c : wheel) {
		pos->set_value (0.5, ZELT::Controllable::NoGroup);
		width->set_value (0.5, ZELT::Controllable::NoGroup);
		EXPECT_TRUE (scroll (*sp, c.dir, c.state));
		EXPECT_NEAR (pos->get_value (), c.want_p, 1e-9) << c.dir << " " << c.state;
		EXPECT_NEAR (width->get_value (), c.want_w, 1e-9) << c.dir << " " << c.state;
	}
}

/* Entering a panner takes the keyboard focus and announces its control to the
 * rest of the program; leaving announces that no control has the focus. */
TEST_F (PannerWidgetTest, EnteringAnnouncesTheControl)
{
	std::shared_ptr<Send> s = send_of_bus (1);
	open (s);
	MonoPanner* mp = area ().mono_panner ();
	ASSERT_NE (mp, nullptr);
	std::vector<std::shared_ptr<ZELT::Controllable>> seen;
	ZELT::ScopedConnection c;
	ZELT::Controllable::GUIFocusChanged.connect_same_thread (c, [&] (std::weak_ptr<ZELT::Controllable> w) { seen.push_back (w.lock ()); });

	GdkEventCrossing ev = {};
	ev.type = GDK_ENTER_NOTIFY;
	ev.window = mp->get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.time = GDK_CURRENT_TIME;
	EXPECT_FALSE (gtk_widget_event (GTK_WIDGET (mp->gobj ()), (GdkEvent*) &ev)) << "others see the crossing too";
	EXPECT_TRUE (mp->has_focus ());
	ev.type = GDK_LEAVE_NOTIFY;
	gtk_widget_event (GTK_WIDGET (mp->gobj ()), (GdkEvent*) &ev);
	ASSERT_EQ (seen.size (), 2u);
	EXPECT_EQ (seen[0], std::static_pointer_cast<ZELT::Controllable> (mp->position_control ()));
	EXPECT_EQ (seen[1], nullptr);
}
