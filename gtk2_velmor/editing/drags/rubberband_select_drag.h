#pragma once

/* A rectangle swept over the rows: on release the regions inside it (in
 * time and in height) become the selection, as the modifiers say. Nothing
 * is selected while the band is dragged. A click calls the click function,
 * which may clear the selection. */

#include <functional>

#include "editing/drags/drag.h"

namespace VelmorCanvas {
class Rectangle;
}

/* Started by a press on an empty stretch of a row or below the last row in
 * the Grab and Internal Edit modes (or on a clip editor's lanes); the note
 * views' bands derive from it. It is drawn in the context's band group. */
class RubberbandSelectDrag : public Drag
{
public:
	typedef std::function<bool (GdkEvent*, Temporal::timepos_t const&)> ClickFunctor;

	RubberbandSelectDrag (EditingContext&, VelmorCanvas::Item*, ClickFunctor);
	~RubberbandSelectDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;

	VelmorCanvas::Rectangle* rect () const { return _rect; }

protected:
	/* what the band selects on release (top and bottom in the rows' group),
	 * and what a click without a modifier clears; overridden by the note
	 * views' bands */
	virtual void select_things (guint state, Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom);
	virtual void deselect_things ();

	/* only the band's height counts: it is drawn a fixed 10 px wide */
	bool _vertical_only = false;

private:
	Temporal::timepos_t pointer_time (GdkEvent const*) const;

	ClickFunctor _click_functor;
	VelmorCanvas::Rectangle* _rect;
};
