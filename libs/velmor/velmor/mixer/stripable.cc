/*
 * Gives routes and VCAs their common base: the selection lookup, the order in which strips are
 * listed, and the presentation info that is saved and restored with them. The sorter reads its
 * order and VCA flag from that same info.
 */
#include <algorithm>

#include "velmor/mixer/stripable.h"
#include "velmor/session/session_object.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/session/session.h"
#include "velmor/mixer/core_selection.h"

using namespace VELMOR;

namespace VELMOR {
namespace Properties {
	ZELT::PropertyDescriptor<std::string> name ("name");
	ZELT::PropertyDescriptor<bool> selected ("selected");
	ZELT::PropertyDescriptor<uint32_t> order ("order");
	ZELT::PropertyDescriptor<uint32_t> color ("color");
	ZELT::PropertyDescriptor<bool> hidden ("hidden");
	ZELT::PropertyDescriptor<bool> trigger_track ("trigger-track");
	ZELT::PropertyDescriptor<bool> transient ("transient");
}
}


/* ---- Stripable */

Stripable::Stripable (Session& s, std::string const& name, PresentationInfo const& pi)
	: SessionObject (s, name)
	, _presentation_info (pi)
{
}

Stripable::~Stripable ()
{
}

bool
Stripable::is_selected () const
{
	// shared_from_this throws when no shared pointer owns the object, which is so in the
	// constructor as well as during destruction; the answer is then false.
	try {
		std::shared_ptr<const Stripable> s = shared_from_this ();
		return _session.selection ().selected (s);
	} catch (...) {
		return false;
	}
}

void
Stripable::set_presentation_order (PresentationInfo::order_t order)
{
	_presentation_info.set_order (order);
}

bool
Stripable::Sorter::operator() (std::shared_ptr<Stripable> a, std::shared_ptr<Stripable> b)
{
	// Null pointers sort last. Two nulls give false, as a strict ordering needs.
	if (!a || !b) {
		return (bool) a;
	}
	if (_mixer_order) {
		/* masters go after everything else, VCAs after the masters */
		const bool av = a->presentation_info ().flags () & PresentationInfo::VCA;
		const bool bv = b->presentation_info ().flags () & PresentationInfo::VCA;
		if (av != bv) {
			// When just one of the two is a VCA, a comes first if b is that one: a track of order
			// 5 precedes a VCA of order 1.
			return bv;
		}
		const bool am = a->is_master () || a->is_monitor () || a->is_surround_master ();
		const bool bm = b->is_master () || b->is_monitor () || b->is_surround_master ();
		if (am != bm) {
			return bm;
		}
	}
	if (a->presentation_info ().order () == b->presentation_info ().order ()) {
		// The id breaks ties, so strips sharing an order do not change places from one sort to the
		// next.
		return a->id () < b->id ();
	}
	return a->presentation_info ().order () < b->presentation_info ().order ();
}

XMLNode&
Stripable::get_state () const
{
	XMLNode* node = new XMLNode ("Stripable");
	node->add_child_nocopy (_presentation_info.get_state ());
	return *node;
}

int
Stripable::set_state (XMLNode const& node, int version)
{
	// Without this child the present info is kept, and the load still succeeds.
	XMLNode* pi = node.child (PresentationInfo::state_node_name.c_str ());
	if (pi) {
		_presentation_info.set_state (*pi, version);
	}
	return 0;
}
