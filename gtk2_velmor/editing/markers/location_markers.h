#pragma once

/* The one or two markers that show one location of the session on the
 * editor's marker bars: a mark's marker, or a range's start and end. The
 * pair owns its markers and passes its calls on to both. */

#include <string>

#include "zelt/signals.h"

#include "temporal/timeline.h"

class VelmorMarker;

/* Made by the editor for each location the session adds, and deleted when
 * the location goes. */
class LocationMarkers
{
public:
	LocationMarkers () : start (0), end (0), valid (true) {}
	~LocationMarkers ();

	void hide ();
	void show ();
	void set_show_lines (bool);
	/* both lines placed again where their markers are */
	void setup_lines ();
	void set_selected (bool);
	void set_entered (bool);
	// a theme colour's name
	void set_color (std::string const&);
	/* the session range keeps its labels "start" and "end" */
	void set_name (std::string const&);
	/* the end moves only when there is one and the position is not zero */
	void set_position (Temporal::timepos_t const& start, Temporal::timepos_t const& end);

	VelmorMarker* start;
	VelmorMarker* end;
	bool valid;
	/* the location's own signals the pair follows; they end with the pair */
	ZELT::ScopedConnectionList connections;
};
