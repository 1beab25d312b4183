#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "velmor/process/chan_count.h"
#include "velmor/process/data_type.h"

class XMLNode;

namespace VELMOR {

/* A map between channel numbers, per data type. A plug-in insert's input
 * and output maps go from a plug-in pin to a buffer channel of the route
 * (several pins may share a buffer); its pass-through map goes from an
 * output buffer channel to the input buffer channel it carries on. The
 * process thread never reads these: inserts turn them into flat tables. */
class ChanMapping
{
public:
	typedef std::map<uint32_t, uint32_t> TypeMapping;
	typedef std::map<DataType, TypeMapping> Mappings;

	static const uint32_t Invalid = 0xffffffff;

	ChanMapping () {}
	/* the identity over `identity`'s channels */
	explicit ChanMapping (ChanCount identity);
	explicit ChanMapping (XMLNode const&);

	/* the channel that `from` maps to; Invalid (and *valid false) when unmapped */
	uint32_t get (DataType t, uint32_t from, bool* valid = nullptr) const;
	/* the (first) channel that maps to `to` (reverse lookup) */
	uint32_t get_src (DataType t, uint32_t to, bool* valid = nullptr) const;
	void set (DataType t, uint32_t from, uint32_t to);
	void unset (DataType t, uint32_t from);
	/* every channel number (both sides) moves by `delta`, per type */
	void offset_from (DataType t, int32_t delta);
	void offset_to (DataType t, int32_t delta);

	/* every channel maps to itself (plus `offset`); monotonic: a later source never
	 * maps to an earlier destination */
	bool is_identity (int32_t offset = 0) const;
	bool is_monotonic () const;
	/* no two sources on one destination */
	bool is_one_to_one () const;
	/* the mapped channels in all, and by type */
	uint32_t n_total () const;
	ChanCount count () const;
	bool empty () const { return n_total () == 0; }

	Mappings const& mappings () const { return _mappings; }
	TypeMapping const* mappings (DataType t) const;

	bool operator== (ChanMapping const& o) const { return _mappings == o._mappings; }
	bool operator!= (ChanMapping const& o) const { return !(*this == o); }

	/* <node-name><Channel type="audio" from="0" to="1"/>...</node-name> */
	XMLNode* state (std::string const& node_name) const;
	std::string to_string () const;

private:
	Mappings _mappings;
};

} /* namespace VELMOR */
