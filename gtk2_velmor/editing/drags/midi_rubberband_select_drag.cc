/*
 * Turns a rubber band drawn in the timeline into a note selection in one view. The base drag draws
 * the rectangle; each motion with a visible band, and the final select_things (), convert it to
 * the view's coordinates and hand it over. The first drag selects by time and height and can fall
 * back to the timeline's selection, while the vertical one passes on heights alone.
 */
#include <algorithm>

#include "canvas/container.h"
#include "canvas/rectangle.h"
#include "zedor2ezu/keyboard.h"

#include "editing/context/editing_context.h"
#include "editing/midi/midi_region_view.h"
#include "editing/drags/midi_rubberband_select_drag.h"
#include "editing/drags/note_drag_events.h"
#include "editing/notes/midi_view.h"
#include "editing/context/selection.h"

using namespace Temporal;

namespace {

bool
extends (guint state)
{
	return Zedor2ezu::Keyboard::modifier_state_contains (state, Zedor2ezu::Keyboard::TertiaryModifier);
}

/* a rectangle of the rows' group in the view's note group */
VelmorCanvas::Rect
band_in_view (RubberbandSelectDrag const& d, MidiView& v)
{
	// The rectangle is relative to its own parent, so it goes through canvas coordinates before
	// the note group can convert it; without a parent it is taken as canvas coordinates already.
	VelmorCanvas::Rect r = d.rect ()->get ();
	r = d.rect ()->parent () ? d.rect ()->parent ()->item_to_canvas (r) : r;
	return v.note_group ()->canvas_to_item (r);
}

} /* namespace */

void
MidiRubberbandSelectDrag::install ()
{
	// Makes repeated calls harmless: makers already set are not replaced.
	if (MidiView::drags.rubberband_select) {
		return;
	}
	/* a context without a group to draw bands in sweeps none */
	MidiView::drags.rubberband_select = [] (EditingContext& ec, MidiView& v) -> Drag* {
		return ec.get_trackview_group () ? new MidiRubberbandSelectDrag (ec, v) : nullptr;
	};
	MidiView::drags.vertical_select = [] (EditingContext& ec, MidiView& v) -> Drag* {
		return ec.get_trackview_group () ? new MidiVerticalSelectDrag (ec, v) : nullptr;
	};
}

MidiRubberbandSelectDrag::MidiRubberbandSelectDrag (EditingContext& e, MidiView& v, ClickFunctor f)
	: RubberbandSelectDrag (e, v.drag_group (), f)
	, _view (v)
{
}

bool
MidiRubberbandSelectDrag::select_in_band (guint state, bool in_progress)
{
	const VelmorCanvas::Rect band = band_in_view (*this, _view);
	/* the band's x as times of the timeline (its group starts at time zero) */
	const samplecnt_t spp = _editing_context.samples_per_pixel ();
	// Times come from the undistorted rectangle, not from the converted band, which supplies the
	// heights. At 512 samples per pixel an edge at x 10 becomes sample 5120, and an edge left of
	// zero counts as zero.
	const VelmorCanvas::Rect r = rect ()->get ();
	const timepos_t start ((samplepos_t) std::max (0.0, r.x0 * spp));
	const timepos_t end ((samplepos_t) std::max (0.0, r.x1 * spp));
	return _view.update_drag_selection (start, end, band.y0, band.y1, extends (state), in_progress);
}

void
MidiRubberbandSelectDrag::motion (GdkEvent* e, bool first_move)
{
	RubberbandSelectDrag::motion (e, first_move);
	if (rect ()->visible ()) {
		select_in_band (drag_event_state (e), true);
	}
}

void
MidiRubberbandSelectDrag::select_things (guint state, timepos_t const& start, timepos_t const& end, double top, double bottom)
{
	// A false result from the view hands the same band to the timeline's own selection.
	if (!select_in_band (state, false)) {
		RubberbandSelectDrag::select_things (state, start, end, top, bottom);
	}
}

void
MidiRubberbandSelectDrag::finished (GdkEvent* e, bool movement_occurred)
{
	if (!movement_occurred) {
		// Views that are not region views leave the selection alone here.
		if (MidiRegionView* rv = dynamic_cast<MidiRegionView*> (&_view)) {
			_editing_context.get_selection ().set (rv);
		}
	}
	RubberbandSelectDrag::finished (e, movement_occurred);
}

MidiVerticalSelectDrag::MidiVerticalSelectDrag (EditingContext& e, MidiView& v)
	: RubberbandSelectDrag (e, v.drag_group (), [] (GdkEvent*, timepos_t const&) { return true; })
	, _view (v)
{
	/* the rows in its height are chosen, whatever their time */
	_vertical_only = true;
}

void
MidiVerticalSelectDrag::motion (GdkEvent* e, bool first_move)
{
	RubberbandSelectDrag::motion (e, first_move);
	if (rect ()->visible ()) {
		const VelmorCanvas::Rect band = band_in_view (*this, _view);
		// Whatever reaches above the note group's top is cut to zero, so a band wholly above it
		// shrinks to 0..0.
		_view.update_vertical_drag_selection (std::max (band.y0, 0.0), std::max (band.y1, 0.0), extends (drag_event_state (e)));
	}
}

void
MidiVerticalSelectDrag::select_things (guint state, timepos_t const&, timepos_t const&, double, double)
{
	const VelmorCanvas::Rect band = band_in_view (*this, _view);
	_view.update_vertical_drag_selection (std::max (band.y0, 0.0), std::max (band.y1, 0.0), extends (state));
}
