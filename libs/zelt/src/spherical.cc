/*
 * Converts between spherical coordinates in degrees and Cartesian ones, with azimuth 0 along +y
 * and growing towards -x.
 */
#include "zelt/spherical.h"

#include <algorithm>
#include <cmath>

namespace ZELT {

static const double deg_to_rad = M_PI / 180.0;
static const double rad_to_deg = 180.0 / M_PI;

void
spherical_to_cartesian(double azi, double ele, double len, double& x, double& y, double& z)
{
	double a = azi * deg_to_rad;
	double e = ele * deg_to_rad;
	x = -len * std::sin(a) * std::cos(e);
	y = len * std::cos(a) * std::cos(e);
	z = len * std::sin(e);
}

void
cartesian_to_spherical(double x, double y, double z, double& azi, double& ele, double& len)
{
	len = std::sqrt(x * x + y * y + z * z);
	if (len == 0.0) {
		azi = 0.0;
		ele = 0.0;
		return;
	}
	azi = std::atan2(-x, y) * rad_to_deg;
	// atan2 gives -180 to 180: x = 1, y = 0 yields -90, which becomes 270.
	if (azi < 0.0) {
		azi += 360.0;
	}
	// Rounding can push z / len just past 1, where asin would return NaN.
	ele = std::asin(std::max(-1.0, std::min(1.0, z / len))) * rad_to_deg;
}

} // namespace ZELT
