#pragma once

/* The number arrays of drawing scripts (C.DoubleVector, C.DoubleArray). A
 * vector is a growable run of doubles a script owns; an array is a view on
 * such a run, from some offset on. A view shares the run it looks at, so it
 * stays valid however long a script keeps it, and every access is checked
 * against the run's current length: a script cannot read or write outside
 * it. */

#include <cstddef>
#include <memory>
#include <vector>

namespace LuaCairo {

// Made by a script through C.DoubleVector; the script's reference owns it,
// and the arrays taken from it share its storage.
class DoubleVector
{
public:
	DoubleVector () : _v (std::make_shared<std::vector<double>> ()) {}

	std::vector<double>& values () { return *_v; }
	std::vector<double> const& values () const { return *_v; }
	std::shared_ptr<std::vector<double>> const& storage () const { return _v; }

private:
	std::shared_ptr<std::vector<double>> _v;
};

// Made from a vector (to_array ()) or from another array (offset ()); a plain
// value that scripts copy freely.
class DoubleArray
{
public:
	DoubleArray (std::shared_ptr<std::vector<double>> v, size_t offset) : _v (std::move (v)), _offset (offset) {}

	/* elements from the offset on */
	size_t size () const { return _v && _offset < _v->size () ? _v->size () - _offset : 0; }
	/* 0-based; false past the end */
	bool get (size_t i, double& x) const;
	bool set (size_t i, double x);
	/* the same run from `n` elements further on */
	DoubleArray offset (size_t n) const { return DoubleArray (_v, _offset + n); }
	bool same_instance (DoubleArray const& o) const { return _v == o._v && _offset == o._offset; }

private:
	std::shared_ptr<std::vector<double>> _v;
	size_t _offset;
};

} // namespace LuaCairo
