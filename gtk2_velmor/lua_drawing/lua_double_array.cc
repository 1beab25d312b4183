/*
 * Bounds-checked access through a view: indices count from its offset, and a failed read leaves x
 * untouched.
 */
#include "lua_drawing/lua_double_array.h"

using namespace LuaCairo;

bool
DoubleArray::get (size_t i, double& x) const
{
	if (i >= size ()) {
		return false;
	}
	x = (*_v)[_offset + i];
	return true;
}

bool
DoubleArray::set (size_t i, double x)
{
	if (i >= size ()) {
		return false;
	}
	(*_v)[_offset + i] = x;
	return true;
}
