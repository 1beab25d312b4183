/*
 * Sets up the tooltip for its target, with no drag running.
 */
#include "panners/panner_persistent_tooltip.h"

PannerPersistentTooltip::PannerPersistentTooltip (Gtk::Widget* target)
	: Zedor2ezu::PersistentTooltip (target, true, 0)
	, _dragging (false)
{
}
