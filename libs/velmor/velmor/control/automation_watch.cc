#include "velmor/control/automation_watch.h"

#include "velmor/control/automatable.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_pass_writer.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_pannables.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/process/processor.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {

/* every automatable of the session: the routes, their processors, every
 * pannable they own (their sends' and surround sends' too), the VCAs */
template <typename F>
void
for_each_control (Session& s, F const& f)
{
	auto each = [&f] (Automatable const* a) {
		if (!a) {
			return;
		}
		for (auto const& i : a->controls ()) {
			f (i.second);
		}
	};
	std::shared_ptr<RouteList const> routes = s.get_routes ();
	if (routes) {
		for (auto const& r : *routes) {
			each (r.get ());
			for (auto const& p : r->processors ()) {
				each (p.get ());
			}
			foreach_route_pannable (*r, [&each] (Automatable& a) { each (&a); });
		}
	}
	for (auto const& v : s.vca_manager ().vcas ()) {
		each (v.get ());
	}
}

} // namespace

AutomationWatch*
AutomationWatch::instance ()
{
	static AutomationWatch w;
	return &w;
}

Session*
AutomationWatch::session () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _session;
}

void
AutomationWatch::wait_for_tick (std::unique_lock<std::mutex>& lm)
{
	/* (the butler itself, dropping a control while it samples, does not wait for itself) */
	if (_ticking && _tick_thread != std::this_thread::get_id ()) {
		_tick_done.wait (lm, [this] () { return !_ticking; });
	}
}

void
AutomationWatch::set_session (Session* s)
{
	WatchedSet old; /* let go of outside the lock: a control may go with it */
	{
		std::unique_lock<std::mutex> lm (_lock);
		wait_for_tick (lm);
		old.swap (_watched);
		_session = s;
	}
	_session_gone.disconnect ();
	old.clear ();
	if (!s) {
		return;
	}
	s->DropReferences.connect_same_thread (_session_gone, [this, s] () { session_going_away (s); });
	/* the controls that write already (a session loaded with a list in Write) */
	for_each_control (*s, [this] (std::shared_ptr<AutomationControl> const& c) { follow (c); });
}

void
AutomationWatch::session_going_away (Session* s)
{
	WatchedSet old;
	{
		std::unique_lock<std::mutex> lm (_lock);
		if (_session != s) {
			return;
		}
		wait_for_tick (lm);
		old.swap (_watched);
		_session = nullptr;
	}
	_session_gone.disconnect ();
}

void
AutomationWatch::add_automation_watch (std::shared_ptr<AutomationControl> const& c)
{
	if (!c) {
		return;
	}
	std::lock_guard<std::mutex> lm (_lock);
	if (!_session || &c->session () != _session || _watched.count (c.get ())) {
		return;
	}
	Watched w;
	w.control = c;
	w.dropped.reset (new ZELT::ScopedConnection);
	/* a control whose owner goes (its route removed) is sampled no more */
	std::weak_ptr<AutomationControl> wc = c;
	c->DropReferences.connect_same_thread (*w.dropped, [this, wc] () {
		if (std::shared_ptr<AutomationControl> gone = wc.lock ()) {
			remove_automation_watch (gone);
		}
	});
	_watched.emplace (c.get (), std::move (w));
}

void
AutomationWatch::remove_automation_watch (std::shared_ptr<AutomationControl> const& c)
{
	if (!c) {
		return;
	}
	Watched gone;
	{
		std::unique_lock<std::mutex> lm (_lock);
		auto i = _watched.find (c.get ());
		if (i == _watched.end ()) {
			return;
		}
		gone = std::move (i->second);
		_watched.erase (i);
		/* a sample already under way may still write it; none after this */
		wait_for_tick (lm);
	}
}

void
AutomationWatch::follow (std::shared_ptr<AutomationControl> const& c)
{
	if (!c) {
		return;
	}
	if (c->automation_write ()) {
		add_automation_watch (c);
	} else {
		remove_automation_watch (c);
	}
}

bool
AutomationWatch::watching (std::shared_ptr<AutomationControl> const& c) const
{
	std::lock_guard<std::mutex> lm (_lock);
	return c && _watched.count (c.get ());
}

size_t
AutomationWatch::n_watched () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _watched.size ();
}

void
AutomationWatch::tick (Session& s)
{
	std::vector<std::shared_ptr<AutomationControl>> writing;
	std::vector<Watched> done; /* let go of outside the lock */
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (_session != &s) {
			return;
		}
		/* a control that stopped writing (a write turned into touch at a stop,
		 * a latch let go) leaves the set */
		for (auto i = _watched.begin (); i != _watched.end ();) {
			if (!i->second.control->automation_write ()) {
				done.push_back (std::move (i->second));
				i = _watched.erase (i);
			} else {
				++i;
			}
		}
		if (_watched.empty () || !s.transport_rolling ()) {
			return;
		}
		writing.reserve (_watched.size ());
		for (auto const& i : _watched) {
			writing.push_back (i.second.control);
		}
		_ticking = true;
		_tick_thread = std::this_thread::get_id ();
	}
	/* without the lock: the GUI reads and edits these lists meanwhile */
	for (auto const& c : writing) {
		AutomationPassWriter::write_current (s, *c);
	}
	{
		std::lock_guard<std::mutex> lm (_lock);
		_ticking = false;
	}
	_tick_done.notify_all ();
}
