#pragma once

namespace ZELT {

/** Spherical to cartesian (azimuth and elevation in degrees, distance); azimuth 0 points
 *  along +y, 90 along -x (counter-clockwise seen from above), elevation 90 along +z. */
void spherical_to_cartesian(double azi, double ele, double len, double& x, double& y, double& z);
void cartesian_to_spherical(double x, double y, double z, double& azi, double& ele, double& len);

struct AngularVector;

struct CartesianVector
{
	double x, y, z;
	CartesianVector() : x(0.0), y(0.0), z(0.0) {}
	CartesianVector(double xp, double yp, double zp = 0.0) : x(xp), y(yp), z(zp) {}

	bool operator==(const CartesianVector& o) const { return x == o.x && y == o.y && z == o.z; }
	bool operator!=(const CartesianVector& o) const { return !(*this == o); }
	CartesianVector operator+(const CartesianVector& o) const { return CartesianVector(x + o.x, y + o.y, z + o.z); }
	CartesianVector operator-(const CartesianVector& o) const { return CartesianVector(x - o.x, y - o.y, z - o.z); }

	void angular(AngularVector&) const;
};

struct AngularVector
{
	double azi, ele, length;
	AngularVector() : azi(0.0), ele(0.0), length(0.0) {}
	AngularVector(double a, double e, double l = 1.0) : azi(a), ele(e), length(l) {}

	bool operator==(const AngularVector& o) const { return azi == o.azi && ele == o.ele && length == o.length; }
	bool operator!=(const AngularVector& o) const { return !(*this == o); }

	void cartesian(CartesianVector& c) const { spherical_to_cartesian(azi, ele, length, c.x, c.y, c.z); }
};

inline void CartesianVector::angular(AngularVector& a) const
{
	cartesian_to_spherical(x, y, z, a.azi, a.ele, a.length);
}

} // namespace ZELT
