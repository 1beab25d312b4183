#pragma once

/* Sets a variable for the length of a scope and puts its old value back
 * however the scope is left (return or exception): the guard of re-entrant
 * handlers and of "while this runs" flags. */

namespace ZELT {

template <typename T>
class Unwinder
{
public:
	Unwinder (T& var, T const& value)
		: _var (var)
		, _old (var)
	{
		_var = value;
	}
	~Unwinder () { _var = _old; }

	Unwinder (Unwinder const&) = delete;
	Unwinder& operator= (Unwinder const&) = delete;

private:
	T& _var;
	T _old;
};

} // namespace ZELT
