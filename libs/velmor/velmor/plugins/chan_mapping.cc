/*
 * Keeps a sorted source-to-destination map per data type and answers lookups, shifts, shape tests
 * and saving from it. A channel without an entry is unmapped, which lookups report as Invalid.
 * Duplicates can arise only on the destination side, since set () overwrites the entry of a source
 * it already has. The constructor that takes a node reads back what state () writes.
 */
#include <sstream>

#include "zelt/xml.h"

#include "velmor/plugins/chan_mapping.h"

using namespace VELMOR;

ChanMapping::ChanMapping (ChanCount identity)
{
	for (DataType::iterator t = DataType::begin (); t != DataType::end (); ++t) {
		for (uint32_t i = 0; i < identity.get (*t); ++i) {
			set (*t, i, i);
		}
	}
}

ChanMapping::ChanMapping (XMLNode const& node)
{
	// A child that lacks a property or whose type comes out as NIL is skipped, and the rest still
	// load. When two children name the same type and source, the later one wins.
	for (auto const* c : node.children ("Channel")) {
		std::string type;
		uint32_t from, to;
		if (!c->get_property ("type", type) || !c->get_property ("from", from) || !c->get_property ("to", to)) {
			continue;
		}
		const DataType t (type);
		if (t == DataType::NIL) {
			continue;
		}
		set (t, from, to);
	}
}

uint32_t
ChanMapping::get (DataType t, uint32_t from, bool* valid) const
{
	auto tm = _mappings.find (t);
	if (tm != _mappings.end ()) {
		auto m = tm->second.find (from);
		if (m != tm->second.end ()) {
			if (valid) *valid = true;
			return m->second;
		}
	}
	if (valid) *valid = false;
	return Invalid;
}

// A scan in ascending source order, so the lowest source wins: with 0->1 and 2->1, asking for 1
// gives 0.
uint32_t
ChanMapping::get_src (DataType t, uint32_t to, bool* valid) const
{
	auto tm = _mappings.find (t);
	if (tm != _mappings.end ()) {
		for (auto const& m : tm->second) {
			if (m.second == to) {
				if (valid) *valid = true;
				return m.first;
			}
		}
	}
	if (valid) *valid = false;
	return Invalid;
}

void
ChanMapping::set (DataType t, uint32_t from, uint32_t to)
{
	if (t == DataType::NIL) {
		return;
	}
	_mappings[t][from] = to;
}

void
ChanMapping::unset (DataType t, uint32_t from)
{
	auto tm = _mappings.find (t);
	if (tm == _mappings.end ()) {
		return;
	}
	// The type goes with its last channel, so that mappings (t) is null again.
	tm->second.erase (from);
	if (tm->second.empty ()) {
		_mappings.erase (tm);
	}
}

void
ChanMapping::offset_from (DataType t, int32_t delta)
{
	auto tm = _mappings.find (t);
	if (tm == _mappings.end ()) {
		return;
	}
	// The keys of a std::map cannot be changed in place, so the shifted map is built aside and
	// swapped in.
	TypeMapping n;
	for (auto const& m : tm->second) {
		// Summed in 64 bits so that a negative result shows; such entries are dropped. A delta of
		// -1 turns 0->5, 1->6 into 0->6.
		if ((int64_t) m.first + delta >= 0) {
			n[m.first + delta] = m.second;
		}
	}
	tm->second.swap (n);
}

void
ChanMapping::offset_to (DataType t, int32_t delta)
{
	auto tm = _mappings.find (t);
	if (tm == _mappings.end ()) {
		return;
	}
	for (auto& m : tm->second) {
		m.second += delta;
	}
}

ChanMapping::TypeMapping const*
ChanMapping::mappings (DataType t) const
{
	auto tm = _mappings.find (t);
	return tm == _mappings.end () ? nullptr : &tm->second;
}

bool
ChanMapping::is_identity (int32_t offset) const
{
	for (auto const& tm : _mappings) {
		for (auto const& m : tm.second) {
			// With an offset of 2, 0->2 and 1->3 pass. A map with no entries passes for any
			// offset.
			if ((int64_t) m.first + offset != (int64_t) m.second) {
				return false;
			}
		}
	}
	return true;
}

bool
ChanMapping::is_monotonic () const
{
	for (auto const& tm : _mappings) {
		uint32_t prev = 0;
		bool first = true;
		for (auto const& m : tm.second) {
			// Equal destinations are allowed: 0->0, 1->0 passes, 0->1, 1->0 does not. Each type
			// starts afresh.
			if (!first && m.second < prev) {
				return false;
			}
			prev = m.second;
			first = false;
		}
	}
	return true;
}

bool
ChanMapping::is_one_to_one () const
{
	for (auto const& tm : _mappings) {
		std::map<uint32_t, int> seen;
		for (auto const& m : tm.second) {
			if (++seen[m.second] > 1) {
				return false;
			}
		}
	}
	return true;
}

uint32_t
ChanMapping::n_total () const
{
	uint32_t n = 0;
	for (auto const& tm : _mappings) {
		n += tm.second.size ();
	}
	return n;
}

ChanCount
ChanMapping::count () const
{
	ChanCount c;
	for (auto const& tm : _mappings) {
		// Counts entries, not the highest channel: a lone 5->0 counts as one.
		c.set (tm.first, tm.second.size ());
	}
	return c;
}

XMLNode*
ChanMapping::state (std::string const& node_name) const
{
	// Allocated here and handed to the caller, who owns it.
	XMLNode* node = new XMLNode (node_name);
	for (auto const& tm : _mappings) {
		for (auto const& m : tm.second) {
			XMLNode* c = node->add_child ("Channel");
			c->set_property ("type", std::string (tm.first.to_string ()));
			c->set_property ("from", m.first);
			c->set_property ("to", m.second);
		}
	}
	return node;
}

std::string
ChanMapping::to_string () const
{
	std::ostringstream o;
	for (auto const& tm : _mappings) {
		o << tm.first.to_string () << ":";
		for (auto const& m : tm.second) {
			o << " " << m.first << "->" << m.second;
		}
		o << ";";
	}
	return o.str ();
}
