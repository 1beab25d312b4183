/*
 * Keeps a speaker's angles and its cartesian point in step: construction and moves both wrap the
 * azimuth first, then recompute the point.
 */
#include <cmath>

#include "velmor/mixer/speaker.h"

namespace VELMOR {

namespace {

ZELT::AngularVector
normalised (ZELT::AngularVector a)
{
	a.azi = fmod (a.azi, 360.0);
	// fmod keeps the sign, so -30 is still -30 here and becomes 330, while 370 is already 10.
	if (a.azi < 0) {
		a.azi += 360.0;
	}
	return a;
}

} // namespace

Speaker::Speaker (int id, ZELT::AngularVector const& position)
	: _id (id)
	, _angles (normalised (position))
{
	set_coords ();
}

void
Speaker::set_coords ()
{
	double const len = _angles.length > 0 ? _angles.length : 1.0;
	ZELT::spherical_to_cartesian (_angles.azi, _angles.ele, len, _coords.x, _coords.y, _coords.z);
}

void
Speaker::move (ZELT::AngularVector const& a)
{
	ZELT::AngularVector const n = normalised (a);
	if (n == _angles) {
		return;
	}
	_angles = n;
	set_coords ();
	PositionChanged ();
}

} /* namespace VELMOR */
