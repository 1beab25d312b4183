/*
 * Passes each call to `start` and, where there is one, to `end`; `start` must be set before any of
 * these methods is called, as they use it directly.
 */
#include "editing/markers/location_markers.h"
#include "editing/markers/velmor_marker.h"

LocationMarkers::~LocationMarkers ()
{
	// Deleting a null pointer does nothing, so a mark without an `end` needs no test.
	delete start;
	delete end;
}

void
LocationMarkers::hide ()
{
	start->hide ();
	if (end) {
		end->hide ();
	}
}

void
LocationMarkers::show ()
{
	start->show ();
	if (end) {
		end->show ();
	}
}

void
LocationMarkers::set_show_lines (bool yn)
{
	start->set_show_line (yn);
	if (end) {
		end->set_show_line (yn);
	}
}

void
LocationMarkers::setup_lines ()
{
	start->setup_line ();
	if (end) {
		end->setup_line ();
	}
}

void
LocationMarkers::set_selected (bool yn)
{
	start->set_selected (yn);
	if (end) {
		end->set_selected (yn);
	}
}

void
LocationMarkers::set_entered (bool yn)
{
	start->set_entered (yn);
	if (end) {
		end->set_entered (yn);
	}
}

void
LocationMarkers::set_color (std::string const& c)
{
	start->set_color (c);
	if (end) {
		end->set_color (c);
	}
}

void
LocationMarkers::set_name (std::string const& n)
{
	if (start->type () != VelmorMarker::SessionStart) {
		start->set_name (n);
	}
	if (end && end->type () != VelmorMarker::SessionEnd) {
		end->set_name (n);
	}
}

void
LocationMarkers::set_position (Temporal::timepos_t const& s, Temporal::timepos_t const& e)
{
	start->set_position (s);
	// With `s` at 10 seconds and `e` at zero, the start moves to 10 and the end stays put.
	if (end && !e.is_zero ()) {
		end->set_position (e);
	}
}
