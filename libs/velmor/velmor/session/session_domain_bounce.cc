/* Session: re-timing the material of one time domain across a change of
 * the tempo map (the grid tool's tempo mapping). While the map is being
 * re-shaped, everything kept in the bounced domain (in practice: beat time)
 * is held where it lies in the other domain (audio time); when the new map
 * is in use it is put back into its own domain at those places, so it keeps
 * sounding where it did and takes the musical positions the new map gives
 * it. Regions, automation events and (on request) location markers take
 * part; the changes join the open undo operation, so that the map and what
 * it re-timed are one step. */

#include <set>

#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"

#include "temporal/tempo_map.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/session_playlists.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/route.h"
#include "velmor/process/processor.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

/* `t` in domain `d` under `map` */
timepos_t
in_domain (TempoMap const& map, timepos_t const& t, TimeDomain d)
{
	if (t.time_domain () == d) {
		return t;
	}
	if (d == AudioTime) {
		return timepos_t::from_superclock (map.superclock_at (t));
	}
	return timepos_t (map.quarters_at (t));
}

} // namespace

struct Session::DomainBounce {
	TimeDomain from = BeatTime;
	TimeDomain to = AudioTime;
	bool move_markers = false;

	struct HeldRegion {
		std::weak_ptr<Region> region;
		timepos_t start; /* both in `to` */
		timepos_t end;
	};
	std::vector<HeldRegion> regions;

	struct HeldList {
		std::weak_ptr<AutomationList> list;
		std::vector<timepos_t> when; /* every event's time, in `to` */
		XMLNode* before = nullptr;
	};
	std::vector<HeldList> lists;

	struct HeldLocation {
		ZELT::ID id;
		timepos_t start;
		timepos_t end;
	};
	std::vector<HeldLocation> locations;
	XMLNode* locations_before = nullptr;

	~DomainBounce ()
	{
		for (HeldList& l : lists) {
			delete l.before;
		}
		delete locations_before;
	}
};

void
Session::start_domain_bounce (DomainBounceInfo& info)
{
	_domain_bounce.reset ();
	if (info.from == info.to) {
		return;
	}
	std::shared_ptr<DomainBounce> b (new DomainBounce);
	b->from = info.from;
	b->to = info.to;
	b->move_markers = info.move_markers;
	TempoMap::SharedPtr map = TempoMap::use ();

	playlists ()->foreach ([&] (std::shared_ptr<Playlist> pl) {
		for (std::shared_ptr<Region> const& r : pl->region_list ()) {
			if (r->position ().time_domain () != info.from) {
				continue;
			}
			b->regions.push_back ({ r, in_domain (*map, r->position (), info.to), in_domain (*map, r->end_position (), info.to) });
		}
	});

	/* every automation list of the routes, their processors and panners */
	std::set<std::shared_ptr<AutomationList>> lists;
	auto collect = [&lists, &info] (Automatable const& a) {
		for (auto const& c : a.controls ()) {
			std::shared_ptr<AutomationList> l = c.second ? c.second->alist () : std::shared_ptr<AutomationList> ();
			if (l && l->time_domain () == info.from) {
				lists.insert (l);
			}
		}
	};
	for (std::shared_ptr<Route> const& r : *get_routes ()) {
		collect (*r);
		if (r->pannable ()) {
			collect (*r->pannable ());
		}
		r->foreach_processor ([&collect] (std::weak_ptr<Processor> w) {
			if (std::shared_ptr<Processor> p = w.lock ()) {
				collect (*p);
			}
		});
	}
	for (std::shared_ptr<AutomationList> const& l : lists) {
		DomainBounce::HeldList h;
		h.list = l;
		{
			std::shared_lock<std::shared_mutex> lm (l->lock ());
			for (Noktal::ControlEvent const* e : l->events ()) {
				h.when.push_back (in_domain (*map, e->when, info.to));
			}
		}
		if (h.when.empty ()) {
			continue;
		}
		h.before = &l->get_state ();
		b->lists.push_back (h);
	}

	if (info.move_markers && _locations) {
		for (Location const* l : _locations->list ()) {
			if (l->position_time_domain () != info.from || l->locked ()) {
				continue;
			}
			b->locations.push_back ({ l->id (), in_domain (*map, l->start (), info.to), in_domain (*map, l->end (), info.to) });
		}
		if (!b->locations.empty ()) {
			b->locations_before = &_locations->get_state ();
		}
	}
	_domain_bounce = b;
}

void
Session::finish_domain_bounce (DomainBounceInfo& info)
{
	std::shared_ptr<DomainBounce> b;
	b.swap (_domain_bounce);
	if (!b || b->from != info.from || b->to != info.to) {
		return;
	}
	TempoMap::SharedPtr map = TempoMap::use ();

	for (DomainBounce::HeldRegion const& h : b->regions) {
		std::shared_ptr<Region> r = h.region.lock ();
		if (!r || r->position ().time_domain () != b->from) {
			continue;
		}
		const timepos_t s = in_domain (*map, h.start, b->from);
		const timepos_t e = in_domain (*map, h.end, b->from);
		r->clear_changes ();
		r->retime (s, s.distance (e));
		if (r->changed ()) {
			add_command (new ZELT::StatefulDiffCommand (r));
		}
	}

	for (DomainBounce::HeldList& h : b->lists) {
		std::shared_ptr<AutomationList> l = h.list.lock ();
		if (!l || l->time_domain () != b->from || l->events ().size () != h.when.size ()) {
			continue;
		}
		std::vector<Noktal::ControlList::iterator> events;
		for (auto i = l->begin (); i != l->end (); ++i) {
			events.push_back (i);
		}
		bool moved = false;
		l->freeze ();
		for (size_t n = 0; n < events.size (); ++n) {
			const timepos_t w = in_domain (*map, h.when[n], b->from);
			if (w != (*events[n])->when) {
				l->modify (events[n], w, (*events[n])->value);
				moved = true;
			}
		}
		l->thaw ();
		if (!moved) {
			continue;
		}
		add_command (new ZELT::MementoCommand<AutomationList> (*l, h.before, &l->get_state ()));
		h.before = nullptr;
	}

	if (b->locations_before) {
		bool moved = false;
		for (DomainBounce::HeldLocation const& h : b->locations) {
			Location* l = _locations->get_location_by_id (h.id);
			if (!l || l->position_time_domain () != b->from) {
				continue;
			}
			const timepos_t s = in_domain (*map, h.start, b->from);
			const timepos_t e = in_domain (*map, h.end, b->from);
			if (s != l->start () || e != l->end ()) {
				moved = l->set (s, e) == 0 || moved;
			}
		}
		if (moved) {
			add_command (new ZELT::MementoCommand<Locations> (*_locations, b->locations_before, &_locations->get_state ()));
			b->locations_before = nullptr;
		}
	}
}
