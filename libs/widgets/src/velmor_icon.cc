/*
 * Draws the icon set as cairo vector shapes, scaled to whatever box it is given. render() derives
 * a centre, a radius and a line width from the box, and each icon is built from multiples of these
 * through the small path helpers. The helpers that paint also use up the current path, and the
 * order of calls in each case relies on that. expose_with_text() uses render() to paint a dimmed
 * icon with a caption beneath it in the middle of a widget.
 */
#include "widgets/velmor_icon.h"

#include <algorithm>
#include <cmath>

#include <pangomm/layout.h>

using namespace Zedor2ezu;

namespace VelmorWidgets {
namespace VelmorIcon {

namespace {

typedef Cairo::RefPtr<Cairo::Context> const& CR;

void
triangle (CR cr, double x0, double y0, double x1, double y1, double x2, double y2)
{
	// Only adds to the path and paints nothing, so several triangles can share one fill. The
	// move_to starts a new subpath, which avoids a line from an earlier shape.
	cr->move_to (x0, y0);
	cr->line_to (x1, y1);
	cr->line_to (x2, y2);
	cr->close_path ();
}

void
stroke_fill (CR cr, Color fg, double lw)
{
	set_source_rgba (cr, fg);
	// Keeps the path so that the stroke can follow the same edge; the stroke then clears it. The
	// painted shape ends up half a line width larger on each side.
	cr->fill_preserve ();
	cr->set_line_width (lw);
	cr->stroke ();
}

void
outline (CR cr, Color fg, double lw)
{
	set_source_rgba (cr, fg);
	cr->set_line_width (lw);
	cr->stroke ();
}

void
magnifier (CR cr, double x, double y, double r, double lw, Color fg)
{
	// The lens sits up and left of the centre to leave room for the handle. Its edge at 45 degrees
	// lies at -0.2 + 0.6 * 0.707, about 0.22 r, which is where the handle starts.
	cr->arc (x - r * 0.2, y - r * 0.2, r * 0.6, 0, 2 * M_PI);
	outline (cr, fg, lw);
	cr->move_to (x + r * 0.22, y + r * 0.22);
	cr->line_to (x + r * 0.8, y + r * 0.8);
	outline (cr, fg, lw * 1.5);
}

} // namespace

bool
render (Cairo::RefPtr<Cairo::Context> const& cr, Icon icon, int width, int height, ActiveState state, Color fg)
{
	const double w = width;
	const double h = height;
	const double x = w * 0.5;
	const double y = h * 0.5;
	// The shorter side sets the scale, so icons keep their proportions in any box. For 32 x 20, s
	// is 20, r is 7 and the line width round(1.25) = 1; at s = 40 it is 3. The lower limit of 1
	// keeps r above zero for empty boxes.
	const double s = std::max (1.0, std::min (w, h));
	const double r = s * 0.35;
	const double lw = std::max (1.0, std::round (s / 16.0));
	// Any state other than Off counts as on.
	const bool on = state != Off;

	// Restores the caller's colour, line width, cap and join at the end. Cairo does not save the
	// path with them, so each case has to stroke or fill what it adds.
	cr->save ();
	cr->set_line_cap (Cairo::LINE_CAP_ROUND);
	cr->set_line_join (Cairo::LINE_JOIN_ROUND);
	bool known = true;

	switch (icon) {
	case RecButton:
	case Record:
		cr->arc (x, y, r, 0, 2 * M_PI);
		// Red replaces the caller's colour when on; otherwise the caller's colour is used with its
		// alpha changed.
		stroke_fill (cr, on ? 0xff2020ff : change_alpha (fg, 0.6), lw);
		break;
	case RecTapeMode:
		cr->arc (x - r * 0.5, y, r * 0.45, 0, 2 * M_PI);
		// Must be stroked before the second circle: arc() joins an existing current point to its
		// start with a line.
		outline (cr, fg, lw);
		cr->arc (x + r * 0.5, y, r * 0.45, 0, 2 * M_PI);
		outline (cr, fg, lw);
		break;
	case DinMidi:
	case MidiInput:
		cr->arc (x, y, r, 0, 2 * M_PI);
		outline (cr, fg, lw);
		for (int i = 0; i < 5; ++i) {
			// Runs from pi to 2 pi in steps of 45 degrees. With y growing downwards these pins sit
			// on the upper half: i = 0 is at the left, i = 2 at the top, i = 4 at the right.
			double a = M_PI + i * M_PI / 4.0;
			cr->arc (x + std::cos (a) * r * 0.6, y - std::sin (a) * r * 0.6 * -1, lw, 0, 2 * M_PI);
			set_source_rgba (cr, fg);
			// Filling inside the loop clears the path, so no line links one pin to the next.
			cr->fill ();
		}
		// The dot reuses the colour set for the last pin.
		if (icon == MidiInput && on) {
			cr->arc (x, y, r * 0.25, 0, 2 * M_PI);
			cr->fill ();
		}
		break;
	case StripWidth:
		// The bar encloses no area, so only the stroke in stroke_fill() makes it visible.
		cr->move_to (x - r, y);
		cr->line_to (x + r, y);
		triangle (cr, x - r, y, x - r * 0.5, y - r * 0.4, x - r * 0.5, y + r * 0.4);
		triangle (cr, x + r, y, x + r * 0.5, y - r * 0.4, x + r * 0.5, y + r * 0.4);
		stroke_fill (cr, fg, lw);
		break;
	case TransportPanic:
		cr->rectangle (x - r * 0.2, y - r, r * 0.4, r * 1.3);
		cr->rectangle (x - r * 0.2, y + r * 0.55, r * 0.4, r * 0.4);
		set_source_rgba (cr, fg);
		cr->fill ();
		break;
	case TransportStop:
		cr->rectangle (x - r * 0.8, y - r * 0.8, r * 1.6, r * 1.6);
		stroke_fill (cr, fg, lw);
		break;
	case TransportPlay:
		triangle (cr, x - r * 0.7, y - r, x + r, y, x - r * 0.7, y + r);
		stroke_fill (cr, fg, lw);
		break;
	case TransportLoop:
		// Angles run clockwise from the right here, so the open part of 0.3 pi, or 54 degrees,
		// lies at the right, where the arrowhead goes.
		cr->arc (x, y, r * 0.8, 0.2 * M_PI, 1.9 * M_PI);
		outline (cr, fg, lw * 1.5);
		triangle (cr, x + r * 0.8, y - r * 0.5, x + r * 1.2, y, x + r * 0.4, y);
		stroke_fill (cr, fg, lw);
		break;
	case TransportRange:
		cr->move_to (x - r, y - r);
		cr->line_to (x - r, y + r);
		cr->move_to (x + r, y - r);
		cr->line_to (x + r, y + r);
		// The two bars are stroked on their own so that the triangle starts with an empty path.
		outline (cr, fg, lw);
		triangle (cr, x - r * 0.6, y - r * 0.7, x + r * 0.7, y, x - r * 0.6, y + r * 0.7);
		stroke_fill (cr, fg, lw);
		break;
	case TransportStart:
		cr->rectangle (x - r, y - r, r * 0.3, r * 2);
		triangle (cr, x + r, y - r, x - r * 0.6, y, x + r, y + r);
		stroke_fill (cr, fg, lw);
		break;
	case TransportEnd:
		cr->rectangle (x + r * 0.7, y - r, r * 0.3, r * 2);
		triangle (cr, x - r, y - r, x + r * 0.6, y, x - r, y + r);
		stroke_fill (cr, fg, lw);
		break;
	case TransportMetronom:
	case Metronome:
		triangle (cr, x - r * 0.8, y + r, x - r * 0.3, y - r, x + r * 0.3, y - r);
		cr->line_to (x + r * 0.8, y + r);
		cr->close_path ();
		outline (cr, fg, lw);
		cr->move_to (x, y + r * 0.6);
		// The arm leans right when on and left when off, the only difference the state makes here.
		cr->line_to (x + r * (on ? 0.7 : -0.7), y - r * 0.8);
		outline (cr, fg, lw);
		break;
	case ZoomIn:
	case ZoomOut:
	case ZoomFull:
		// At 1.2 r the lens centre moves to x - 0.24 r, so the signs below are centred near x -
		// 0.2 r and not on x.
		magnifier (cr, x, y, r * 1.2, lw, fg);
		if (icon != ZoomFull) {
			cr->move_to (x - r * 0.55, y - r * 0.25);
			cr->line_to (x + r * 0.15, y - r * 0.25);
			// Plus is the minus bar with a vertical one added, both crossing at (-0.2 r, -0.25 r).
			if (icon == ZoomIn) {
				cr->move_to (x - r * 0.2, y - r * 0.6);
				cr->line_to (x - r * 0.2, y + r * 0.1);
			}
			outline (cr, fg, lw);
		} else {
			cr->rectangle (x - r * 0.5, y - r * 0.5, r * 0.6, r * 0.6);
			outline (cr, fg, lw);
		}
		break;
	case ZoomExpand:
	case TimeAxisFit:
		for (int d = -1; d <= 1; d += 2) {
			// d mirrors the shape: -1 puts the tip at y - r pointing up, 1 puts it at y + r
			// pointing down.
			triangle (cr, x - r * 0.5, y + d * r * 0.3, x, y + d * r, x + r * 0.5, y + d * r * 0.3);
			stroke_fill (cr, fg, lw);
		}
		break;
	case AutomationTouched:
		cr->move_to (x - r, y + r * 0.6);
		// The control points mirror each other around the centre, so the curve passes exactly
		// through (x, y), where the dot is then drawn.
		cr->curve_to (x - r * 0.3, y - r * 1.2, x + r * 0.3, y + r * 1.2, x + r, y - r * 0.6);
		outline (cr, fg, lw);
		cr->arc (x, y, r * 0.25, 0, 2 * M_PI);
		stroke_fill (cr, fg, lw);
		break;
	case ToolGrab:
		triangle (cr, x - r * 0.6, y - r, x + r * 0.6, y + r * 0.2, x - r * 0.1, y + r * 0.1);
		cr->line_to (x - r * 0.6, y + r * 0.8);
		cr->close_path ();
		stroke_fill (cr, fg, lw);
		break;
	case ToolRange:
		cr->move_to (x - r, y);
		cr->line_to (x + r, y);
		cr->move_to (x - r, y - r * 0.6);
		cr->line_to (x - r, y + r * 0.6);
		cr->move_to (x + r, y - r * 0.6);
		cr->line_to (x + r, y + r * 0.6);
		outline (cr, fg, lw);
		break;
	case ToolCut:
		cr->arc (x - r * 0.5, y + r * 0.6, r * 0.3, 0, 2 * M_PI);
		outline (cr, fg, lw);
		cr->arc (x + r * 0.5, y + r * 0.6, r * 0.3, 0, 2 * M_PI);
		outline (cr, fg, lw);
		cr->move_to (x - r * 0.3, y + r * 0.35);
		cr->line_to (x + r * 0.5, y - r);
		cr->move_to (x + r * 0.3, y + r * 0.35);
		cr->line_to (x - r * 0.5, y - r);
		outline (cr, fg, lw);
		break;
	case ToolStretch:
		cr->rectangle (x - r * 0.4, y - r * 0.6, r * 0.8, r * 1.2);
		// Stroked before the arrows are added, since stroke_fill() would otherwise fill the box as
		// well.
		outline (cr, fg, lw);
		triangle (cr, x - r, y, x - r * 0.6, y - r * 0.3, x - r * 0.6, y + r * 0.3);
		triangle (cr, x + r, y, x + r * 0.6, y - r * 0.3, x + r * 0.6, y + r * 0.3);
		stroke_fill (cr, fg, lw);
		break;
	case ToolAudition:
		cr->rectangle (x - r, y - r * 0.3, r * 0.5, r * 0.6);
		triangle (cr, x - r * 0.5, y - r * 0.3, x + r * 0.1, y - r * 0.8, x + r * 0.1, y + r * 0.8);
		cr->line_to (x - r * 0.5, y + r * 0.3);
		stroke_fill (cr, fg, lw);
		// Spans 54 degrees to each side of the horizontal, so it bulges to the right, away from
		// the speaker shape.
		cr->arc (x + r * 0.2, y, r * 0.6, -0.3 * M_PI, 0.3 * M_PI);
		outline (cr, fg, lw);
		break;
	case ToolDraw:
		cr->move_to (x - r, y + r);
		cr->line_to (x - r * 0.8, y + r * 0.4);
		cr->line_to (x + r * 0.6, y - r);
		cr->line_to (x + r, y - r * 0.6);
		cr->line_to (x - r * 0.4, y + r * 0.8);
		cr->close_path ();
		stroke_fill (cr, fg, lw);
		break;
	case ToolContent:
		cr->rectangle (x - r, y - r * 0.6, r * 2, r * 1.2);
		outline (cr, fg, lw);
		cr->move_to (x - r * 0.6, y + r * 0.2);
		cr->line_to (x - r * 0.2, y - r * 0.2);
		cr->line_to (x + r * 0.2, y + r * 0.1);
		cr->line_to (x + r * 0.6, y - r * 0.3);
		outline (cr, fg, lw);
		break;
	case ToolGrid:
		for (int i = -1; i <= 1; ++i) {
			cr->move_to (x + i * r * 0.6, y - r);
			cr->line_to (x + i * r * 0.6, y + r);
		}
		outline (cr, fg, lw);
		break;
	case TimeAxisShrink:
		// Both tips point at the centre and stop 0.3 r short of it; TimeAxisExpand swaps tip and
		// base to point outwards.
		triangle (cr, x - r * 0.5, y - r, x, y - r * 0.3, x + r * 0.5, y - r);
		triangle (cr, x - r * 0.5, y + r, x, y + r * 0.3, x + r * 0.5, y + r);
		stroke_fill (cr, fg, lw);
		break;
	case TimeAxisExpand:
		triangle (cr, x - r * 0.5, y - r * 0.3, x, y - r, x + r * 0.5, y - r * 0.3);
		triangle (cr, x - r * 0.5, y + r * 0.3, x, y + r, x + r * 0.5, y + r * 0.3);
		stroke_fill (cr, fg, lw);
		break;
	case Lock:
		cr->rectangle (x - r * 0.7, y - r * 0.1, r * 1.4, r * 1.1);
		stroke_fill (cr, fg, lw);
		// From pi to 2 pi is the upper half circle, centred on the top edge of the body so that
		// its ends meet it.
		cr->arc (x, y - r * 0.1, r * 0.45, M_PI, 2 * M_PI);
		outline (cr, fg, lw * 1.5);
		break;
	case CloseCross:
		cr->move_to (x - r * 0.7, y - r * 0.7);
		cr->line_to (x + r * 0.7, y + r * 0.7);
		cr->move_to (x + r * 0.7, y - r * 0.7);
		cr->line_to (x - r * 0.7, y + r * 0.7);
		outline (cr, fg, lw * 1.5);
		break;
	case HideEye:
		cr->move_to (x - r, y);
		cr->curve_to (x - r * 0.4, y - r * 0.8, x + r * 0.4, y - r * 0.8, x + r, y);
		// Continues from the end of the upper lid back to the left corner, closing the eye without
		// a close_path().
		cr->curve_to (x + r * 0.4, y + r * 0.8, x - r * 0.4, y + r * 0.8, x - r, y);
		outline (cr, fg, lw);
		cr->arc (x, y, r * 0.3, 0, 2 * M_PI);
		stroke_fill (cr, fg, lw);
		break;
	case PlusSign:
	case PsetAdd:
		cr->move_to (x - r * 0.8, y);
		cr->line_to (x + r * 0.8, y);
		cr->move_to (x, y - r * 0.8);
		cr->line_to (x, y + r * 0.8);
		outline (cr, fg, lw * 1.5);
		break;
	case ShadedPlusSign: {
		const double t = r * 0.3;
		cr->rectangle (x - r, y - t, 2 * r, 2 * t);
		cr->rectangle (x - t, y - r, 2 * t, 2 * r);
		set_source_rgba (cr, change_alpha (fg, 0.5));
		// One fill for both bars: under cairo's default winding rule their overlap is painted
		// once, so the translucent centre is no darker than the arms.
		cr->fill ();
		break;
	}
	case ScrollPrevious:
	case NudgeLeft:
	case TriangleLeft:
		triangle (cr, x + r * 0.6, y - r, x - r * 0.6, y, x + r * 0.6, y + r);
		stroke_fill (cr, fg, lw);
		// NudgeLeft differs from the plain triangle by a bar just beyond the tip, at 0.8 r against
		// 0.6 r.
		if (icon == NudgeLeft) {
			cr->move_to (x - r * 0.8, y - r);
			cr->line_to (x - r * 0.8, y + r);
			outline (cr, fg, lw);
		}
		break;
	case ScrollNext:
	case NudgeRight:
	case TriangleRight:
		triangle (cr, x - r * 0.6, y - r, x + r * 0.6, y, x - r * 0.6, y + r);
		stroke_fill (cr, fg, lw);
		if (icon == NudgeRight) {
			cr->move_to (x + r * 0.8, y - r);
			cr->line_to (x + r * 0.8, y + r);
			outline (cr, fg, lw);
		}
		break;
	case TriangleUp:
		triangle (cr, x - r, y + r * 0.6, x, y - r * 0.6, x + r, y + r * 0.6);
		stroke_fill (cr, fg, lw);
		break;
	case TriangleDown:
		triangle (cr, x - r, y - r * 0.6, x, y + r * 0.6, x + r, y - r * 0.6);
		stroke_fill (cr, fg, lw);
		break;
	case PsetSave:
		cr->rectangle (x - r * 0.8, y - r * 0.8, r * 1.6, r * 1.6);
		outline (cr, fg, lw);
		// The box outline is already stroked and gone from the path, so only this small label at
		// the top gets filled.
		cr->rectangle (x - r * 0.4, y - r * 0.8, r * 0.8, r * 0.6);
		stroke_fill (cr, fg, lw);
		break;
	case PsetDelete:
		cr->move_to (x - r * 0.8, y);
		cr->line_to (x + r * 0.8, y);
		outline (cr, fg, lw * 1.5);
		break;
	case PluginGui:
		cr->rectangle (x - r, y - r * 0.7, r * 2, r * 1.4);
		outline (cr, fg, lw);
		cr->arc (x - r * 0.4, y + r * 0.1, r * 0.3, 0, 2 * M_PI);
		outline (cr, fg, lw);
		cr->arc (x + r * 0.4, y + r * 0.1, r * 0.3, 0, 2 * M_PI);
		outline (cr, fg, lw);
		break;
	case PsetBrowse:
		for (int i = -1; i <= 1; ++i) {
			cr->move_to (x - r * 0.8, y + i * r * 0.6);
			cr->line_to (x + r * 0.8, y + i * r * 0.6);
		}
		outline (cr, fg, lw);
		break;
	case PowerOnOff:
		// Leaves 0.3 pi, or 54 degrees, open around 1.5 pi, which is the top; the vertical stroke
		// passes through that opening.
		cr->arc (x, y, r * 0.8, -0.35 * M_PI, 1.35 * M_PI);
		outline (cr, on ? 0x30e030ff : fg, lw * 1.5);
		cr->move_to (x, y - r);
		cr->line_to (x, y);
		outline (cr, on ? 0x30e030ff : fg, lw * 1.5);
		break;
	case PluginReset:
	case ConfigReset:
		// The opening of 0.4 pi, or 72 degrees, faces right, and the arrowhead sits at its upper
		// end.
		cr->arc (x, y, r * 0.8, 0.2 * M_PI, 1.8 * M_PI);
		outline (cr, fg, lw);
		triangle (cr, x + r * 0.75, y - r * 0.7, x + r * 0.75, y - r * 0.1, x + r * 0.2, y - r * 0.4);
		stroke_fill (cr, fg, lw);
		break;
	case Latency:
	case TailTime:
		cr->arc (x, y, r, 0, 2 * M_PI);
		outline (cr, fg, lw);
		cr->move_to (x, y);
		cr->line_to (x, y - r * 0.7);
		cr->move_to (x, y);
		// The short hand tells the two clocks apart: right for Latency, left for TailTime.
		cr->line_to (x + r * (icon == Latency ? 0.5 : -0.5), y);
		outline (cr, fg, lw);
		break;
	case PinMode:
		for (int i = -1; i <= 1; i += 2) {
			// The sign of i flips both ends, giving two diagonals that cross in the centre.
			cr->move_to (x - r, y + i * r * 0.5);
			cr->line_to (x + r, y - i * r * 0.5);
		}
		outline (cr, fg, lw);
		break;
	case Config:
		cr->arc (x, y, r * 0.8, 0, 2 * M_PI);
		outline (cr, fg, lw * 2);
		cr->arc (x, y, r * 0.3, 0, 2 * M_PI);
		stroke_fill (cr, fg, lw);
		break;
	case Attachment:
		cr->rectangle (x - r, y - r, r * 2, r * 2);
		outline (cr, fg, lw);
		cr->rectangle (x + r * 0.2, y - r, r * 0.8, r * 2);
		stroke_fill (cr, fg, lw);
		break;
	case Folder:
		cr->move_to (x - r, y - r * 0.6);
		cr->line_to (x - r * 0.3, y - r * 0.6);
		cr->line_to (x - r * 0.1, y - r * 0.4);
		cr->line_to (x + r, y - r * 0.4);
		cr->line_to (x + r, y + r * 0.7);
		cr->line_to (x - r, y + r * 0.7);
		cr->close_path ();
		outline (cr, fg, lw);
		break;
	case Varispeed:
		// The dial is the upper half circle, with the needle turning on its centre at y + 0.3 r.
		// The needle is about 0.92 r long, so it ends just inside the arc.
		cr->arc (x, y + r * 0.3, r, M_PI, 2 * M_PI);
		outline (cr, fg, lw);
		cr->move_to (x, y + r * 0.3);
		cr->line_to (x + r * 0.6, y - r * 0.4);
		outline (cr, fg, lw * 1.5);
		break;
	// Counts as known although nothing is drawn, so the result is true; only values without a case
	// return false.
	case NoIcon:
		break;
	default:
		known = false;
		break;
	}
	cr->restore ();
	return known;
}

bool
expose_with_text (GdkEventExpose* ev, Gtk::Widget* w, Icon icon, std::string const& caption)
{
	// A widget has no GdkWindow before it is realized, so there would be nothing to draw on.
	if (!w || !w->get_window ()) {
		return false;
	}
	Gtk::Allocation a = w->get_allocation ();
	// A widget without its own window draws on its parent's, where its area begins at the
	// allocation's origin; with its own window that origin is 0, 0.
	double ox = w->get_has_window () ? 0 : a.get_x ();
	double oy = w->get_has_window () ? 0 : a.get_y ();
	GdkWindow* target = w->get_window ()->gobj ();
	if (ev->window && ev->window != target && gdk_window_get_parent (ev->window) == target) {
		/* the widget's scrolled inner window (a layout's): drawn there, at
		 * the place of the widget's visible middle */
		int x = 0, y = 0;
		gdk_window_get_position (ev->window, &x, &y);
		// Cancels the scroll offset: an inner window scrolled down by 40 sits at y = -40, so oy
		// becomes 40 and the drawing stays in view.
		ox = -x;
		oy = -y;
		target = ev->window;
	}
	// gdk_cairo_create() returns a reference owned by the caller; true hands it to the wrapper,
	// which releases it.
	Cairo::RefPtr<Cairo::Context> cr (new Cairo::Context (gdk_cairo_create (target), true));
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	// Limits painting to the exposed area, so the half-transparent shapes are not laid again over
	// parts that were not redrawn.
	cr->clip ();
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (w->get_pango_context ());
	layout->set_text (caption);
	// Matters for captions of several lines: shorter lines are centred against the longest.
	layout->set_alignment (Pango::ALIGN_CENTER);
	int tw = 0, th = 0;
	layout->get_pixel_size (tw, th);
	// Half of the smaller side once the caption's height is taken off, but at least 8. A 200 x 120
	// widget with a 20 pixel caption gets min(200, 100) / 2 = 50.
	const int size = std::max (8, std::min (a.get_width (), a.get_height () - th) / 2);
	Gdk::Color fgc = w->get_style ()->get_fg (Gtk::STATE_NORMAL);
	Color fg = rgba_to_color (fgc.get_red_p (), fgc.get_green_p (), fgc.get_blue_p (), 0.5);
	cr->save ();
	// Centres icon and caption as one block. In the same example the icon starts at (120 - 50 -
	// 20) / 2 = 25 and the caption at (120 + 50 - 20) / 2 = 75, right below it.
	cr->translate (ox + (a.get_width () - size) / 2, oy + (a.get_height () - size - th) / 2);
	render (cr, icon, size, size, Off, fg);
	// Undoes the translation, because the caption's position is computed from ox and oy again.
	cr->restore ();
	set_source_rgba (cr, fg);
	cr->move_to (ox + (a.get_width () - tw) / 2, oy + (a.get_height () + size - th) / 2);
	layout->show_in_cairo_context (cr);
	return true;
}

} // namespace VelmorIcon
} // namespace VelmorWidgets
