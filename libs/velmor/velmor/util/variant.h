#pragma once

#include <cstdint>
#include <string>

#include "temporal/beats.h"

namespace VELMOR {

/* A typed value (plug-in properties, transform literals).
 * A plain value, copied freely; the number is kept as integer and as double, so the
 * numeric getters all work for a numeric type. */
class Variant
{
public:
	/* NOTHING: no value; PATH, STRING and URI hold text, the others numbers (beats in ticks) */
	enum Type { NOTHING = 0, BEATS, BOOL, DOUBLE, FLOAT, INT, LONG, PATH, STRING, URI };

	Variant () : _type (NOTHING), _long (0), _double (0) {}
	explicit Variant (bool v) : _type (BOOL), _long (v), _double (v) {}
	explicit Variant (double v) : _type (DOUBLE), _long ((int64_t) v), _double (v) {}
	explicit Variant (float v) : _type (FLOAT), _long ((int64_t) v), _double (v) {}
	explicit Variant (int32_t v) : _type (INT), _long (v), _double (v) {}
	explicit Variant (int64_t v) : _type (LONG), _long (v), _double ((double) v) {}
	explicit Variant (Temporal::Beats const& b) : _type (BEATS), _long (b.to_ticks ()), _double ((double) b.to_ticks ()) {}
	Variant (Type t, std::string const& s) : _type (t), _string (s), _long (0), _double (0) {}
	/* a number converted to the given type (beats: in ticks) */
	Variant (Type t, double v);

	Type type () const { return _type; }
	double to_double () const { return _double; }
	float get_float () const { return (float) _double; }
	int get_int () const { return (int) _long; }
	int64_t get_long () const { return _long; }
	bool get_bool () const { return _long != 0; }
	Temporal::Beats get_beats () const { return Temporal::Beats::ticks (_long); }
	/* the text of a PATH, STRING or URI (empty for the others) */
	std::string const& get_string () const { return _string; }
	std::string const& get_path () const { return _string; }
	std::string const& get_uri () const { return _string; }

	static bool type_is_numeric (Type t) { return t != NOTHING && t != PATH && t != STRING && t != URI; }

private:
	Type _type;
	std::string _string;
	int64_t _long;
	double _double;
};

} /* namespace VELMOR */
