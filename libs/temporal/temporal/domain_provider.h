#pragma once

#include "temporal/types.h"

namespace Temporal {

/** Something with a time domain of its own or one it inherits from a parent
 *  provider (an automation list from its owner, say). */
class TimeDomainProvider {
public:
	/** Its own domain. */
	explicit TimeDomainProvider (TimeDomain d = AudioTime) : _parent (nullptr), _have_domain (true), _domain (d) {}
	/** Inheriting from a parent (its own domain is then unset). */
	explicit TimeDomainProvider (TimeDomainProvider const& parent, bool inherit) : _parent (inherit ? &parent : nullptr), _have_domain (!inherit), _domain (parent.time_domain ()) {}
	TimeDomainProvider (TimeDomainProvider const& o) : _parent (o._parent), _have_domain (o._have_domain), _domain (o._domain) {}
	TimeDomainProvider& operator= (TimeDomainProvider const& o)
	{
		if (this != &o) {
			_parent = o._parent;
			_have_domain = o._have_domain;
			_domain = o._domain;
			time_domain_changed ();
		}
		return *this;
	}
	virtual ~TimeDomainProvider () {}

	/** Its own domain when it has one, else the parent's (audio time without
	 *  either). Parents that lead round to a provider already passed without
	 *  one of them having a domain of its own give audio time too. */
	TimeDomain time_domain () const
	{
		/* a walk up the parents, however long the chain; a marker left behind
		 * (moved up to the walker at every power of two steps) meets the
		 * walker again once the chain has gone round a loop */
		TimeDomainProvider const* p = this;
		TimeDomainProvider const* marker = this;
		uint64_t steps = 0;
		uint64_t lap = 1;
		while (p) {
			if (p->_have_domain) {
				return p->_domain;
			}
			p = p->_parent;
			if (p == marker) {
				break;
			}
			if (++steps == lap) {
				marker = p;
				lap *= 2;
				steps = 0;
			}
		}
		return AudioTime;
	}
	bool has_own_time_domain () const { return _have_domain; }

	void set_time_domain (TimeDomain d)
	{
		bool changed = !_have_domain || d != _domain;
		_have_domain = true;
		_domain = d;
		if (changed) {
			time_domain_changed ();
		}
	}
	void clear_time_domain ()
	{
		_have_domain = false;
		time_domain_changed ();
	}
	void set_time_domain_parent (TimeDomainProvider const& p)
	{
		_parent = &p;
		time_domain_changed ();
	}
	void clear_time_domain_parent ()
	{
		_parent = nullptr;
		time_domain_changed ();
	}
	TimeDomainProvider const* time_domain_parent () const { return _parent; }

protected:
	/** Called after the domain (or the parent) changed. */
	virtual void time_domain_changed () {}

private:
	TimeDomainProvider const* _parent;
	bool _have_domain;
	TimeDomain _domain;
};

} // namespace Temporal
