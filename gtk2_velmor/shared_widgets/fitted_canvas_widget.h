#pragma once

/* A canvas widget of a fixed preferred size (optionally following the GUI
 * scale) whose first item always gets the whole area of the widget. */

#include "canvas/canvas.h"

// The base of the canvas widgets that hold one item (cue boxes, the cue
// page's slot columns); GUI thread only.
class FittedCanvasWidget : public VelmorCanvas::GtkCanvas
{
public:
	/* A preferred width or height of 0 or less states no wish for it. */
	// w and h in pixels (times the UI scale with follow_scaling)
	FittedCanvasWidget (float w, float h, bool follow_scaling = true);
	~FittedCanvasWidget () override;

	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;

	/* Gives the first item the current size again (after it was replaced). */
	void repeat_size_allocation ();

	virtual float preferred_width () const { return _preferred_width; }
	virtual float preferred_height () const { return _preferred_height; }

private:
	float _preferred_width;
	float _preferred_height;
	bool _scale_with_ui;
};
