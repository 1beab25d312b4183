/*
 * Gives an object a musical key of its own or lets it inherit one through a chain of parents. A
 * key change is announced downwards: each child without its own key repeats its parent's
 * KeyChanged, and one that has a key stops it there. The enforcement policy is not inherited.
 */
#include "velmor/music/scale_provider.h"

#include "zelt/xml.h"

namespace VELMOR {

const char* ScaleProvider::scale_state_node_name = "Scale";

ScaleProvider::ScaleProvider (ScaleProvider* parent)
	: _parent (nullptr)
	, _policy (NoKeyEnforcement)
{
	// _parent starts as null so that this call sees a change and makes the signal connections.
	set_scale_provider_parent (parent);
}

ScaleProvider::~ScaleProvider ()
{
	_going_away ();
}

MusicalKey const*
ScaleProvider::key () const
{
	// The pointer belongs to the provider that holds the key and dies when that key is replaced or
	// cleared.
	if (_key) {
		return _key.get ();
	}
	return _parent ? _parent->key () : nullptr;
}

ScaleProvider const*
ScaleProvider::scale_provider_origin () const
{
	if (_key) {
		return this;
	}
	return _parent ? _parent->scale_provider_origin () : nullptr;
}

void
ScaleProvider::set_key (MusicalKey const* k)
{
	if (!k && !_key) {
		return;
	}
	if (k && _key && *k == *_key) {
		return;
	}
	if (k) {
		_key.reset (new MusicalKey (*k));
	} else {
		_key.reset ();
	}
	announce_key ();
}

void
ScaleProvider::set_key_enforcement_policy (KeyEnforcementPolicy p)
{
	if (p == _policy) {
		return;
	}
	_policy = p;
	key_enforcement_policy_changed ();
	KeyEnforcementPolicyChanged ();
}

void
ScaleProvider::set_scale_provider_parent (ScaleProvider* p)
{
	/* a provider may not end up among its own parents */
	for (ScaleProvider* a = p; a; a = a->_parent) {
		// Without this check key() would recurse for ever; a refused parent leaves the old one in
		// place.
		if (a == this) {
			return;
		}
	}
	if (p == _parent) {
		return;
	}
	MusicalKey const* before = key ();
	_parent_connection.disconnect ();
	_parent_gone.disconnect ();
	_parent = p;
	if (_parent) {
		_parent->KeyChanged.connect_same_thread (_parent_connection, [this] { parent_key_changed (); });
		/* a parent that goes first (at tear-down) leaves no dangling pointer */
		_parent->_going_away.connect_same_thread (_parent_gone, [this] {
			_parent_connection.disconnect ();
			_parent = nullptr;
		});
	}
	// Addresses are compared, not key values: two parents that inherit from the same ancestor
	// cause no announcement, while equal keys held separately do.
	if (!_key && before != key ()) {
		announce_key ();
	}
}

void
ScaleProvider::parent_key_changed ()
{
	if (!_key) {
		announce_key ();
	}
}

void
ScaleProvider::announce_key ()
{
	key_changed ();
	KeyChanged ();
}

XMLNode&
ScaleProvider::scale_state () const
{
	XMLNode* node = new XMLNode (scale_state_node_name);
	node->set_property ("key-enforcement", (int) _policy);
	if (_key) {
		node->add_child_nocopy (_key->get_state ());
	}
	return *node;
}

void
ScaleProvider::set_scale_state (XMLNode const& node)
{
	if (node.name () != scale_state_node_name) {
		return;
	}
	int p = 0;
	if (node.get_property ("key-enforcement", p)) {
		/* only the bits that mean something, and one forcing choice */
		p &= (DimNonScaleNotes | NoNonScaleMouseEdits | ForceNextLower | ForceNextHigher | ForceNearest | ShowScaleInBackground);
		// The lowest forcing bit wins: 0x38 becomes 0x08, and 0x30 becomes 0x10.
		if (p & ForceNextLower) {
			p &= ~(ForceNextHigher | ForceNearest);
		} else if (p & ForceNextHigher) {
			p &= ~ForceNearest;
		}
		set_key_enforcement_policy ((KeyEnforcementPolicy) p);
	}
	std::unique_ptr<MusicalKey> k;
	for (auto c : node.children ()) {
		if (c->name () == MusicalKey::state_node_name) {
			k.reset (MusicalKey::from_state (*c));
			break;
		}
	}
	// Without a readable key in the node this clears the provider's own key, so it inherits again.
	// set_key() makes its own copy, so k may be freed here.
	set_key (k.get ());
}

} /* namespace VELMOR */
