#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "zelt/id.h"
#include "zelt/signals.h"

#include "velmor/mixer/route.h"
#include "velmor/session/session_handle.h"

class XMLNode;

namespace VELMOR {

class AutomationControl;

/* A stored set of the session's mixer settings: the values of the routes' and the
 * VCAs' controls (faders, trims, mutes, polarity, pans, bus sends and the master
 * assignment, the console strips and every plug-in parameter), which `apply` puts
 * back. Solo, record and monitoring states are not mixer settings and stay as they
 * are. The console strip's values are kept by the strip's own numbers, so that they
 * come back even where recalling a scene first swaps a strip's style.
 *
 * GUI thread. */
class MixerScene : public SessionHandleRef
{
public:
	MixerScene (Session&);
	~MixerScene ();

	std::string name () const { return _name; }
	void set_name (std::string const&);

	/* Whether the scene holds stored values. */
	bool empty () const { return _controls.empty () && _strips.empty (); }

	/* Stores the current values (replacing what was stored). */
	void snapshot ();
	/* Forgets the stored values (the name stays). */
	void clear ();
	/* Puts the stored values back; with a route list, only those of these routes.
	 * False when the scene is empty. */
	bool apply () const;
	bool apply (RouteList const&) const;

	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

	/* Any scene of any session changed (stored, cleared, renamed, loaded). */
	static ZELT::Signal<void ()> Change;

	/* The mixer controls of a route, each by a key that stays the same when the
	 * session is saved and loaded again: the id of the object that owns it (the
	 * route, its pannable, one of its processors) with the parameter. */
	typedef std::map<std::string, std::shared_ptr<AutomationControl>> ControlMap;
	static void route_controls (Route const&, ControlMap&);

private:
	struct StripValues {
		double styles[3]; /* EQ, compressor, gate */
		std::map<int, double> values; /* id * 4 + index */
	};
	bool apply (std::set<ZELT::ID> const* only) const;

	std::string _name;
	std::map<std::string, double> _controls;
	std::map<ZELT::ID, StripValues> _strips; /* by route */
};

} /* namespace VELMOR */
