/*
 * Holds a clamped controller value: set_value ignores the value already held, limits any other to
 * 0 up to the upper bound and stores it before Changed and ValueChanged go out.
 */
#include <algorithm>
#include <cstdio>

#include "midi/vkbd_control.h"

VKBDControl::VKBDControl (std::string const& name, double normal, double upper)
	: ZELT::Controllable (name)
	, _lower (0)
	, _upper (upper)
	, _normal (normal)
	, _value (normal)
{
}

void
VKBDControl::set_value (double v, ZELT::Controllable::GroupControlDisposition gcd)
{
	if (v == _value) {
		return;
	}
	_value = std::max (_lower, std::min (_upper, v));
	Changed (true, gcd);
	ValueChanged ((int) _value);
}

std::string
VKBDControl::get_user_string () const
{
	char buf[32];
	snprintf (buf, sizeof (buf), "%.0f", _value);
	return buf;
}
