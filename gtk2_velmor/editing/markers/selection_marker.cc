/*
 * Builds a marker without a name and with the base class's event handling switched off, then sends
 * its events to the editor's handler for selection markers instead.
 */
#include "canvas/container.h"

#include "editing/editor/editor.h"
#include "editing/markers/selection_marker.h"

SelectionMarker::SelectionMarker (Editor& ed, VelmorCanvas::Item& parent, std::string const& color, Type type)
	: VelmorMarker (ed, parent, color, std::string (), type, Temporal::timepos_t (), false, nullptr, true)
{
	the_item ().set_name (std::string ("Marker::group for ") + (type == SelectionStart ? "SelectionStart" : "SelectionEnd"));
	the_item ().Event.connect ([&ed, this] (GdkEvent* ev) { return ed.canvas_selection_marker_event (ev, &the_item ()); });
}
