/* Session: re-timing the material of one time domain across a change of
 * the tempo map (the grid tool's tempo mapping). While the map is being
 * re-shaped, everything kept in the bounced domain (in practice: beat time)
 * is held where it lies in the other domain (audio time); when the new map
 * is in use it is put back into its own domain at those places, so it keeps
 * sounding where it did and takes the musical positions the new map gives
 * it. Regions, the notes of a MIDI region that is the only one playing its
 * source, automation events and (on request) location markers take part; the changes join the open undo operation, so that the map and what
 * it re-timed are one step. */

#include <algorithm>
#include <map>
#include <set>

#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"

#include "temporal/tempo_map.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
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

	/* the notes a MIDI region plays, each start and end in `to` */
	struct HeldNotes {
		std::weak_ptr<MidiRegion> region;
		std::weak_ptr<MidiModel> model;
		std::vector<std::pair<MidiModel::NotePtr, std::pair<timepos_t, timepos_t>>> notes;
	};
	std::vector<HeldNotes> notes;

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

	std::map<std::shared_ptr<MidiModel>, int> users;
	std::vector<std::shared_ptr<MidiRegion>> midi;
	playlists ()->foreach ([&] (std::shared_ptr<Playlist> pl) {
		for (std::shared_ptr<Region> const& r : pl->region_list ()) {
			if (std::shared_ptr<MidiRegion> mr = std::dynamic_pointer_cast<MidiRegion> (r)) {
				if (std::shared_ptr<MidiModel> m = mr->model ()) {
					++users[m];
					if (r->position ().time_domain () == info.from) {
						midi.push_back (mr);
					}
				}
			}
			if (r->position ().time_domain () != info.from) {
				continue;
			}
			b->regions.push_back ({ r, in_domain (*map, r->position (), info.to), in_domain (*map, r->end_position (), info.to) });
		}
	});
	/* a source that several regions play cannot hold its notes for each of them */
	for (std::shared_ptr<MidiRegion> const& mr : midi) {
		std::shared_ptr<MidiModel> m = mr->model ();
		if (users[m] != 1) {
			continue;
		}
		DomainBounce::HeldNotes h;
		h.region = mr;
		h.model = m;
		const Beats s0 = mr->start ().beats ();
		const Beats s1 = s0 + mr->length ().beats ();
		const Beats at = mr->position ().beats ();
		{
			auto lm = m->read_lock ();
			for (MidiModel::NotePtr const& n : m->notes ()) {
				if (n->time () < s0 || !(n->time () < s1)) {
					continue;
				}
				const timepos_t on (at + (n->time () - s0));
				const timepos_t off (at + (n->end_time () - s0));
				h.notes.push_back (std::make_pair (n, std::make_pair (in_domain (*map, on, info.to), in_domain (*map, off, info.to))));
			}
		}
		if (!h.notes.empty ()) {
			b->notes.push_back (h);
		}
	}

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

	/* the notes after their regions, which now stand at their new beats */
	for (DomainBounce::HeldNotes const& h : b->notes) {
		std::shared_ptr<MidiRegion> r = h.region.lock ();
		std::shared_ptr<MidiModel> m = h.model.lock ();
		if (!r || !m || r->model () != m) {
			continue;
		}
		const Beats s0 = r->start ().beats ();
		const Beats at = r->position ().beats ();
		MidiModel::NoteDiffCommand* cmd = m->new_note_diff_command ("re-time notes");
		for (auto const& n : h.notes) {
			const Beats on = in_domain (*map, n.second.first, b->from).beats ();
			const Beats off = in_domain (*map, n.second.second, b->from).beats ();
			const Beats t = std::max (Beats (), s0 + (on - at));
			if (t != n.first->time ()) {
				cmd->change (n.first, MidiModel::NoteDiffCommand::StartTime, t);
			}
			const Beats len = std::max (Beats::ticks (1), off - on);
			if (len != n.first->length ()) {
				cmd->change (n.first, MidiModel::NoteDiffCommand::Length, len);
			}
		}
		if (cmd->empty ()) {
			delete cmd;
		} else {
			m->apply_diff_command_as_subcommand (*this, cmd);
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
