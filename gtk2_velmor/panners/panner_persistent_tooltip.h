#pragma once

/* The tooltip of a panner widget: it stays up while the panner is dragged. */

#include "zedor2ezu/persistent_tooltip.h"

// Held by each panner widget; the widget tells it when a drag starts and
// stops.
class PannerPersistentTooltip : public Zedor2ezu::PersistentTooltip
{
public:
	PannerPersistentTooltip (Gtk::Widget* target);

	void target_start_drag () { _dragging = true; }
	void target_stop_drag () { _dragging = false; }
	bool dragging () const override { return _dragging; }

private:
	bool _dragging;
};
