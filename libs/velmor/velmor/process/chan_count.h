#pragma once

#include <cassert>
#include <cstdint>
#include <ostream>
#include <string>

#include "velmor/process/data_type.h"

namespace VELMOR {

/* A count of channels per data type.
 * A plain value, copied freely and usable in any thread (the process thread too). */
class ChanCount
{
public:
	ChanCount () { reset (); }
	ChanCount (DataType type, uint32_t count)
	{
		reset ();
		set (type, count);
	}

	void reset ()
	{
		for (uint32_t t = 0; t < DataType::num_types; ++t) {
			_counts[t] = 0;
		}
	}

	/* NIL is ignored by set and counts 0 for get */
	void set (DataType t, uint32_t count)
	{
		if (t == DataType::NIL) return;
		_counts[(uint32_t) t] = count;
	}
	uint32_t get (DataType t) const
	{
		if (t == DataType::NIL) return 0;
		return _counts[(uint32_t) t];
	}

	void set_audio (uint32_t a) { _counts[DataType::AUDIO] = a; }
	void set_midi (uint32_t m) { _counts[DataType::MIDI] = m; }
	uint32_t n_audio () const { return _counts[DataType::AUDIO]; }
	uint32_t n_midi () const { return _counts[DataType::MIDI]; }
	uint32_t n (DataType t) const { return get (t); }

	/* every type together */
	uint32_t n_total () const
	{
		uint32_t r = 0;
		for (uint32_t t = 0; t < DataType::num_types; ++t) r += _counts[t];
		return r;
	}

	bool operator== (const ChanCount& o) const
	{
		for (uint32_t t = 0; t < DataType::num_types; ++t) {
			if (_counts[t] != o._counts[t]) return false;
		}
		return true;
	}
	bool operator!= (const ChanCount& o) const { return !(*this == o); }

	/* Ordering is "every type less/greater", as for channel configurations. */
	bool operator< (const ChanCount& o) const { return *this <= o && *this != o; }
	bool operator<= (const ChanCount& o) const
	{
		for (uint32_t t = 0; t < DataType::num_types; ++t) {
			if (_counts[t] > o._counts[t]) return false;
		}
		return true;
	}
	bool operator> (const ChanCount& o) const { return o < *this; }
	bool operator>= (const ChanCount& o) const { return o <= *this; }

	ChanCount operator+ (const ChanCount& o) const
	{
		ChanCount r;
		for (uint32_t t = 0; t < DataType::num_types; ++t) r._counts[t] = _counts[t] + o._counts[t];
		return r;
	}
	ChanCount& operator+= (const ChanCount& o)
	{
		for (uint32_t t = 0; t < DataType::num_types; ++t) _counts[t] += o._counts[t];
		return *this;
	}
	/* Subtraction saturates at zero. */
	ChanCount operator- (const ChanCount& o) const
	{
		ChanCount r;
		for (uint32_t t = 0; t < DataType::num_types; ++t) {
			r._counts[t] = _counts[t] > o._counts[t] ? _counts[t] - o._counts[t] : 0;
		}
		return r;
	}
	/* every count times f (the channels of f plug-in instances) */
	ChanCount operator* (uint32_t f) const
	{
		ChanCount r;
		for (uint32_t t = 0; t < DataType::num_types; ++t) r._counts[t] = _counts[t] * f;
		return r;
	}

	/* type by type, the larger (or smaller) of the two counts */
	static ChanCount max (const ChanCount& a, const ChanCount& b)
	{
		ChanCount r;
		for (uint32_t t = 0; t < DataType::num_types; ++t) r._counts[t] = a._counts[t] > b._counts[t] ? a._counts[t] : b._counts[t];
		return r;
	}
	static ChanCount min (const ChanCount& a, const ChanCount& b)
	{
		ChanCount r;
		for (uint32_t t = 0; t < DataType::num_types; ++t) r._counts[t] = a._counts[t] < b._counts[t] ? a._counts[t] : b._counts[t];
		return r;
	}

	std::string to_string () const;

	/* INFINITE: the largest count of every type (no limit); ZERO: none */
	static const ChanCount INFINITE;
	static const ChanCount ZERO;

private:
	uint32_t _counts[DataType::num_types];
};

std::ostream& operator<< (std::ostream& o, const ChanCount& c);

} /* namespace VELMOR */
