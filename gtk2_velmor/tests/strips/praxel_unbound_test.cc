/* Every console strip widget before a section binds it (and after its
 * control has gone): pointer presses, drags, double clicks, scrolls and
 * drawing reach it through its canvas and change nothing, crash nothing
 * and leave no grab behind. */

#include <functional>

#include <gtkmm/menu.h>

#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "strips/console/praxel_atmos_meter.h"
#include "strips/console/praxel_bus_toggles.h"
#include "strips/console/praxel_fader.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_slate.h"
#include "strips/console/praxel_spill_slate.h"
#include "strips/console/praxel_strip.h"
#include "strips/console/praxel_surround.h"
#include "strips/console/praxel_toggles.h"
#include "strips/console/praxel_vca_strips.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;

namespace {

// The tests here make their widgets on the canvas's holder, with no control set on them, and
// delete them before they end. Both walk the same table of cases: one sends pointer events through
// the canvas, the other calls the drawing functions directly and compares the pixels.
class UnboundTest : public SectionHolderFixture
{
protected:
	// This calls SessionFixture's set-up by name, not that of the direct base, and then makes the
	// holder itself. A SetUp added to SectionHolderFixture would not run for these tests.
	void SetUp () override
	{
		SessionFixture::SetUp ();
		hold_sections (160);
	}
	/* a pop-up menu a press may have opened */
	static void close_menus ()
	{
		// GTK puts a popped-up menu in a toplevel window of its own, with the menu as that
		// window's child. Windows with another child, or none, give a null cast and are left
		// alone.
		std::vector<Gtk::Window*> const tops = Gtk::Window::list_toplevels ();
		for (Gtk::Window* w : tops) {
			if (Gtk::Menu* m = dynamic_cast<Gtk::Menu*> (w->get_child ())) {
				m->popdown ();
			}
		}
	}
};

} // namespace

namespace {

// Makes a widget under the given parent item. The caller owns the result and has to delete it.
typedef std::function<PraxelWidget* (VelmorCanvas::Item*)> Make;
struct Case {
	char const* name;
	Make make;
};

/* one of each console strip widget */
std::vector<Case> const&
widget_cases ()
{
	// Built on the first call and kept for the whole run, so the returned reference stays valid. A
	// widget class is covered by both tests once it has a line here; the name is what a failure
	// shows.
	static std::vector<Case> const cases = {
		{ "knob", [] (VelmorCanvas::Item* p) { return new PraxelKnob (p); } },
		{ "reversed knob", [] (VelmorCanvas::Item* p) { return new PraxelKnob (p, true); } },
		{ "Qurn knob", [] (VelmorCanvas::Item* p) { return new PraxelQurnKnob (p); } },
		{ "threshold", [] (VelmorCanvas::Item* p) { return new PraxelThresh (p, true); } },
		{ "width knob", [] (VelmorCanvas::Item* p) { return new PraxelWidthKnob (p); } },
		{ "pan knob", [] (VelmorCanvas::Item* p) { return new PraxelPanKnob (p); } },
		{ "EQ knob", [] (VelmorCanvas::Item* p) { return new Praxel_EQ_Knob (p); } },
		{ "filter knob", [] (VelmorCanvas::Item* p) { return new Praxel_Filter_Knob (p, 1); } },
		{ "send knob", [] (VelmorCanvas::Item* p) { return new PraxelSendKnob (p, 1); } },
		{ "fader", [] (VelmorCanvas::Item* p) { return new PraxelFader (p); } },
		{ "VCA fader", [] (VelmorCanvas::Item* p) { return new PraxelVcaFader (p); } },
		{ "surround size", [] (VelmorCanvas::Item* p) { return new PraxelSrndSizeKnob (p); } },
		{ "surround elevation", [] (VelmorCanvas::Item* p) { return new PraxelSrndElevationKnob (p); } },
		{ "joystick", [] (VelmorCanvas::Item* p) { return new PraxelJoystick (p); } },
		{ "toggle", [] (VelmorCanvas::Item* p) { return new PraxelToggle (p); } },
		{ "vertical toggle", [] (VelmorCanvas::Item* p) { return new PraxelVerticalToggle (p, 10); } },
		{ "square toggle", [] (VelmorCanvas::Item* p) { return new PraxelSquareToggle (p, 3); } },
		{ "tiny toggle", [] (VelmorCanvas::Item* p) { return new PraxelTinyToggle (p); } },
		{ "expand toggle", [] (VelmorCanvas::Item* p) { return new PraxelExpandToggle (p); } },
		{ "solo toggle", [] (VelmorCanvas::Item* p) { return new PraxelSoloToggle (p); } },
		{ "key", [] (VelmorCanvas::Item* p) { return new PraxelButton (p, 1); } },
		{ "solo key", [] (VelmorCanvas::Item* p) { return new PraxelBigToggle (p, true); } },
		{ "action toggle", [] (VelmorCanvas::Item* p) { return new PraxelActionToggle (p); } },
		{ "spill button", [] (VelmorCanvas::Item* p) { return new PraxelSpillButton (p); } },
		{ "surround In", [] (VelmorCanvas::Item* p) { return new PraxelSrndEnableToggle (p); } },
		{ "surround snap", [] (VelmorCanvas::Item* p) { return new PraxelSrndSnapToggle (p); } },
		{ "bus toggle", [] (VelmorCanvas::Item* p) { return new Praxel_BusToggle (p); } },
		{ "bus label", [] (VelmorCanvas::Item* p) { return new Praxel_BusLabel (p); } },
		{ "master toggle", [] (VelmorCanvas::Item* p) { return new Praxel_MasterToggle (p); } },
		{ "track number", [] (VelmorCanvas::Item* p) { return new PraxelTrackNumber (p); } },
		{ "mode selector", [] (VelmorCanvas::Item* p) { return new PraxelModeSelector (p, &RouteGroup::is_gain); } },
		{ "automation selector", [] (VelmorCanvas::Item* p) { return new PraxelAutomationModeSelector (p); } },
		{ "surround mode selector", [] (VelmorCanvas::Item* p) { return new PraxelSrndModeSelector (p, &RouteGroup::empty); } },
		{ "compressor legend", [] (VelmorCanvas::Item* p) { return new PraxelCompLegend (p); } },
		{ "hold legend", [] (VelmorCanvas::Item* p) { return new PraxelHoldLegend (p); } },
		{ "label", [] (VelmorCanvas::Item* p) { return new PraxelLabel (p); } },
		{ "slate", [] (VelmorCanvas::Item* p) { return new PraxelSlate (p); } },
		{ "colour bar", [] (VelmorCanvas::Item* p) { return new PraxelColorBar (p); } },
		{ "meter bar", [] (VelmorCanvas::Item* p) { return new PraxelMeterBar (p); } },
		{ "meter dot", [] (VelmorCanvas::Item* p) { return new PraxelMeterDot (p); } },
		{ "reduction dot", [] (VelmorCanvas::Item* p) { return new PraxelReduxDot (p); } },
		{ "needle meter", [] (VelmorCanvas::Item* p) { return new PraxelPointerMeter (p, true); } },
		{ "phase meter", [] (VelmorCanvas::Item* p) { return new PraxelPhaseMeter (p); } },
		{ "object meter", [] (VelmorCanvas::Item* p) { return new PraxelAtmosMeter (p); } },
	};
	return cases;
}

} // namespace

TEST_F (UnboundTest, EveryWidgetTakesEventsAndDrawsWithoutAControl)
{
	std::vector<Case> const& cases = widget_cases ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		PraxelWidget* w = c.make (_canvas->holder);
		// The widget covers 10 to 90 both ways in the holder. With the holder at the canvas
		// origin, the press at (50, 50) lands in its centre and the drag up to (50, 20) still ends
		// inside it.
		w->set_position (VelmorCanvas::Duple (10, 10));
		w->set_size (VelmorCanvas::Rect (0, 0, 80, 80));
		w->show ();
		drain ();
		double const x = 50, y = 50;
		press (*_canvas, 1, 0, x, y);
		motion (*_canvas, x, y - 30, GDK_BUTTON1_MASK);
		release (*_canvas, 1, 0, x, y - 30);
		// The double click comes as a bare GDK_2BUTTON_PRESS, without the plain press that GDK
		// delivers just ahead of it, so a widget can't count on having seen that one first.
		press (*_canvas, 1, 0, x, y, GDK_2BUTTON_PRESS);
		release (*_canvas, 1, 0, x, y);
		press (*_canvas, 3, 0, x, y);
		release (*_canvas, 3, 0, x, y);
		// An open GTK menu holds a pointer grab of its own. Left up, it could take the scrolls
		// below and make the grab check fail for a reason that has nothing to do with dragging.
		close_menus ();
		for (GdkScrollDirection d : { GDK_SCROLL_UP, GDK_SCROLL_DOWN, GDK_SCROLL_LEFT }) {
			scroll (*_canvas, d, 0, x, y);
		}
		w->update_display ();
		drain ();
		EXPECT_FALSE (w->dragging ()) << "no drag outlives its release";
		// GDK answers for the whole application, so this also catches a grab held by something
		// other than the widget.
		EXPECT_EQ (gdk_pointer_is_grabbed (), FALSE) << "no grab either";
		// Only the width of the picture is compared. The point is that the canvas gets drawn with
		// the unbound widget on it; how it looks is not judged here.
		Pixels const p = grab (*_canvas);
		EXPECT_EQ (p.width, _canvas->get_width ());
		// The widget goes before the next one is made at the same place, so the events of each
		// case can't reach an earlier widget.
		delete w;
		drain ();
	}
}

/* A widget's drawing sets every line width it strokes with: the section
 * draws the widgets' backgrounds after stroking its own border (one unit
 * wide) and the widgets' faces after one another, so a stroke that takes
 * the width the context happens to hold draws differently by what came
 * before it. Each widget, also lit as under the pointer, is drawn onto two
 * contexts handed different line widths and must come out the same. */
TEST_F (UnboundTest, EveryWidgetDrawsTheSameWhateverLineWidthItIsHanded)
{
	// The second pass below sends an enter event, and it is meant to compare the lit drawing, so
	// lighting under the pointer has to be switched on first.
	UIConfiguration::instance ().set_widget_prelight (true);
	int const side = 100;
	// Each call starts from a new, fully transparent image, so the line width handed in is the
	// only thing that differs between two calls. The three drawing steps share one context: a
	// width set by one can carry over into the next.
	auto draw = [&] (PraxelWidget* w, double line_width) {
		Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, side, side);
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
		cr->set_line_width (line_width);
		VelmorCanvas::Rect const area (0, 0, side, side);
		w->render_bg (cr, true, false);
		w->render_bg_top (cr, true);
		w->render (area, cr);
		// Cairo may still hold drawing back; the pixels may be read directly only after a flush.
		img->flush ();
		unsigned char const* d = img->get_data ();
		// The bytes are copied because the surface frees them when the lambda returns. The stride
		// is the length of a row in bytes: 100 pixels of 4 bytes make 400, so 40000 bytes are
		// compared.
		return std::vector<unsigned char> (d, d + img->get_stride () * side);
	};
	for (Case const& c : widget_cases ()) {
		SCOPED_TRACE (c.name);
		PraxelWidget* w = c.make (_canvas->holder);
		w->set_position (VelmorCanvas::Duple (10, 10));
		w->set_size (VelmorCanvas::Rect (0, 0, 80, 80));
		w->show ();
		drain ();
		for (bool hover : { false, true }) {
			GdkEvent ev = {};
			ev.type = hover ? GDK_ENTER_NOTIFY : GDK_LEAVE_NOTIFY;
			// The event goes straight to the widget, so the real pointer's place doesn't matter.
			// The leave event comes first and the enter event second, on the same widget.
			w->Event (&ev);
			// With 9.0 a stroke that sets no width covers far more pixels than with 1.0, so the
			// images differ. Comparing inside EXPECT_TRUE keeps the pixel bytes out of the failure
			// message.
			EXPECT_TRUE (draw (w, 1.0) == draw (w, 9.0)) << (hover ? "under the pointer" : "at rest");
		}
		delete w;
		drain ();
	}
}
