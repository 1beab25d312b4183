#pragma once

#include <memory>

#include "zelt/signals.h"

#include "velmor/music/musical_key.h"

class XMLNode;

namespace VELMOR {

/* Something that has a musical key of its own or takes the one of its
 * parent (a track takes the session's), and a key-enforcement policy for
 * the notes edited on it. GUI thread. */
class ScaleProvider
{
public:
	explicit ScaleProvider (ScaleProvider* parent = nullptr);
	virtual ~ScaleProvider ();

	/* The key in force: this one's own, else its parent's; null when none. */
	virtual MusicalKey const* key () const;
	MusicalKey const* own_key () const { return _key.get (); }
	/* The provider whose key is in force (this one, a parent), or null. */
	ScaleProvider const* scale_provider_origin () const;
	/* Sets this one's own key to a copy of `k` (the caller keeps `k`);
	 * null removes it, so that the parent's key is in force again. */
	void set_key (MusicalKey const* k);

	KeyEnforcementPolicy key_enforcement_policy () const { return _policy; }
	void set_key_enforcement_policy (KeyEnforcementPolicy);

	ScaleProvider* scale_provider_parent () const { return _parent; }
	void set_scale_provider_parent (ScaleProvider*);

	/* The key in force changed (here or, while this one has none of its
	 * own, at a parent). */
	ZELT::Signal<void ()> KeyChanged;
	ZELT::Signal<void ()> KeyEnforcementPolicyChanged;

	/* "Scale" node: the own key and the policy */
	static const char* scale_state_node_name;
	XMLNode& scale_state () const;
	void set_scale_state (XMLNode const&);

protected:
	/* hooks for the owner's own change notices */
	virtual void key_changed () {}
	virtual void key_enforcement_policy_changed () {}

private:
	void parent_key_changed ();
	void announce_key ();

	ScaleProvider* _parent;
	std::unique_ptr<MusicalKey> _key;
	KeyEnforcementPolicy _policy;
	ZELT::ScopedConnection _parent_connection;
	ZELT::ScopedConnection _parent_gone;
	ZELT::Signal<void ()> _going_away;
};

} /* namespace VELMOR */
