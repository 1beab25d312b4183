#pragma once

/* The real-time analyser's list of the routes it analyses (the analyser
 * window shows them). Attaching or removing a route announces "rta" on the
 * route's GUI-changed signal, so that every view of the route lights or
 * darkens its RTA button. GUI thread only. */

#include <cstddef>
#include <list>
#include <memory>

namespace VELMOR {
class Route;
}

class RTAManager
{
public:
	static RTAManager* instance ();

	/* at most this many routes are analysed at once */
	static const size_t max_active = 16;

	bool attached (std::shared_ptr<VELMOR::Route>) const;
	/* false when the limit is reached (nothing changes then) */
	bool attach (std::shared_ptr<VELMOR::Route>);
	void remove (std::shared_ptr<VELMOR::Route>);

	std::list<std::weak_ptr<VELMOR::Route>> const& routes () const { return _routes; }

private:
	RTAManager () {}
	void forget_gone ();
	std::list<std::weak_ptr<VELMOR::Route>> _routes;
};
