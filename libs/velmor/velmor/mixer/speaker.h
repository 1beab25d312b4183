#pragma once

/* One loudspeaker of a speaker layout: an id that stays with it while the
 * layout changes, and its place seen from the listening position (azimuth
 * and elevation in degrees, as ZELT::spherical_to_cartesian takes them, and
 * its distance). A distance of 0 or less stands for the unit distance, so
 * every speaker has a direction. Moved from the GUI thread; PositionChanged
 * is emitted in the thread that moved it. */

#include "zelt/signals.h"
#include "zelt/spherical.h"

namespace VELMOR {

class Speaker
{
public:
	Speaker (int id, ZELT::AngularVector const& position);

	int id () const { return _id; }

	/* the place as given (azimuth within 0 to 360) */
	ZELT::AngularVector const& angles () const { return _angles; }
	/* the place on the axes (y ahead, x to the right, z up) */
	ZELT::CartesianVector const& coords () const { return _coords; }

	void move (ZELT::AngularVector const&);

	ZELT::Signal<void ()> PositionChanged;

private:
	void set_coords ();

	int _id;
	ZELT::AngularVector _angles;
	ZELT::CartesianVector _coords;
};

} /* namespace VELMOR */
