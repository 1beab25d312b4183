#include "export/rta_manager.h"

#include "velmor/mixer/route.h"

RTAManager*
RTAManager::instance ()
{
	static RTAManager m;
	return &m;
}

void
RTAManager::forget_gone ()
{
	_routes.remove_if ([] (std::weak_ptr<VELMOR::Route> const& w) { return w.expired (); });
}

bool
RTAManager::attached (std::shared_ptr<VELMOR::Route> r) const
{
	for (auto const& w : _routes) {
		if (w.lock () == r) {
			return true;
		}
	}
	return false;
}

bool
RTAManager::attach (std::shared_ptr<VELMOR::Route> r)
{
	if (!r || attached (r)) {
		return (bool) r;
	}
	forget_gone ();
	if (_routes.size () >= max_active) {
		return false;
	}
	_routes.push_back (r);
	r->gui_changed ("rta", this);
	return true;
}

void
RTAManager::remove (std::shared_ptr<VELMOR::Route> r)
{
	if (!r) {
		return;
	}
	size_t const before = _routes.size ();
	_routes.remove_if ([&] (std::weak_ptr<VELMOR::Route> const& w) { return w.lock () == r; });
	if (_routes.size () != before) {
		r->gui_changed ("rta", this);
	}
}
