/* Session: re-timing the material of one time domain across a change of
 * the tempo map (the grid tool's tempo mapping). While the map is being
 * re-shaped, everything kept in the bounced domain (in practice: beat time)
 * is held where it lies in the other domain (audio time); when the new map
 * is in use it is put back into its own domain at those places, so it keeps
 * sounding where it did and takes the musical positions the new map gives
 * it. Regions, what MIDI regions play of their sources (notes, controller
 * data, patch changes and system-exclusive events), automation events and
 * (on request) location markers, locked ones too, take part; the changes
 * join the open undo operation, so that the map and what it re-timed are
 * one step.
 *
 * A MIDI source played by several regions is re-timed in each region's
 * part of it. Where the parts of two regions overlap, before or after the
 * change (a region held in audio time plays more of its source when the
 * tempo goes up), one source cannot hold both re-timings: the later region
 * is given a copy of the source of its own first (the playlist change
 * joins the same step). */

#include <algorithm>
#include <map>
#include <set>
#include <type_traits>

#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"

#include "temporal/tempo_map.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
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

	/* every item of a MIDI region's source from its start on: its place in
	 * the model's order (the same in a copy of the model), the item itself
	 * (the order of a shared model changes as other regions re-time it),
	 * its time in the source, and where it sounds in `to` */
	template <typename P>
	struct HeldItem {
		size_t index;
		P item;
		Beats t;
		timepos_t on;
		timepos_t off;
	};
	struct HeldMidi {
		std::weak_ptr<MidiRegion> region;
		std::weak_ptr<MidiModel> model;
		/* the part of the source it played, and its held place in `to` */
		std::pair<Beats, Beats> window;
		timepos_t start;
		timepos_t end;
		/* decided once the new map is in use: the part of the source it
		 * plays before or after overlaps another region's, so it gets a
		 * copy of the source before it is re-timed */
		bool own_copy = false;
		std::pair<Beats, Beats> reach;
		size_t n_notes = 0;
		std::vector<HeldItem<MidiModel::NotePtr>> notes;
		struct HeldControl {
			Noktal::Parameter param;
			size_t n_events;
			std::vector<HeldItem<Noktal::ControlEvent const*>> when;
		};
		std::vector<HeldControl> controls;
		size_t n_patches = 0;
		std::vector<HeldItem<MidiModel::PatchChangePtr>> patches;
		size_t n_sysexes = 0;
		std::vector<HeldItem<MidiModel::SysExPtr>> sysexes;
	};
	std::vector<HeldMidi> midi;
	/* the parts of each model played by regions that are not re-timed */
	std::map<MidiModel const*, std::vector<std::pair<Beats, Beats>>> fixed;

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

	/* every region playing a MIDI model, and which of them are re-timed */
	std::map<std::shared_ptr<MidiModel>, std::vector<std::shared_ptr<MidiRegion>>> users;
	std::vector<std::shared_ptr<MidiRegion>> midi;
	playlists ()->foreach ([&] (std::shared_ptr<Playlist> pl) {
		for (std::shared_ptr<Region> const& r : pl->region_list ()) {
			if (std::shared_ptr<MidiRegion> mr = std::dynamic_pointer_cast<MidiRegion> (r)) {
				if (std::shared_ptr<MidiModel> m = mr->model ()) {
					users[m].push_back (mr);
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
	auto window = [] (std::shared_ptr<MidiRegion> const& r) {
		const Beats s0 = r->start ().beats ();
		return std::make_pair (s0, s0 + r->length ().beats ());
	};
	for (auto const& u : users) {
		for (std::shared_ptr<MidiRegion> const& r : u.second) {
			if (r->position ().time_domain () != info.from) {
				b->fixed[u.first.get ()].push_back (window (r));
			}
		}
	}
	for (std::shared_ptr<MidiRegion> const& mr : midi) {
		std::shared_ptr<MidiModel> m = mr->model ();
		DomainBounce::HeldMidi h;
		h.region = mr;
		h.model = m;
		h.window = window (mr);
		h.start = in_domain (*map, mr->position (), info.to);
		h.end = in_domain (*map, mr->end_position (), info.to);
		const Beats s0 = h.window.first;
		const Beats at = mr->position ().beats ();
		auto absolute = [&] (Beats const& t) { return in_domain (*map, timepos_t (at + (t - s0)), info.to); };
		/* all from the region's start on: what lies past its end may come
		 * into it once it is longer in beats, and must move as it does */
		auto held = [&] (Beats const& t) { return !(t < s0); };
		{
			auto lm = m->read_lock ();
			size_t i = 0;
			for (MidiModel::NotePtr const& n : m->notes ()) {
				if (held (n->time ())) {
					h.notes.push_back ({ i, n, n->time (), absolute (n->time ()), absolute (n->end_time ()) });
				}
				++i;
			}
			h.n_notes = i;
			i = 0;
			for (MidiModel::PatchChangePtr const& p : m->patch_changes ()) {
				if (held (p->time ())) {
					h.patches.push_back ({ i, p, p->time (), absolute (p->time ()), timepos_t () });
				}
				++i;
			}
			h.n_patches = i;
			i = 0;
			for (MidiModel::SysExPtr const& x : m->sysexes ()) {
				if (held (x->time ())) {
					h.sysexes.push_back ({ i, x, x->time (), absolute (x->time ()), timepos_t () });
				}
				++i;
			}
			h.n_sysexes = i;
		}
		for (auto const& c : m->control_lists ()) {
			DomainBounce::HeldMidi::HeldControl hc { c.first, 0, {} };
			std::shared_lock<std::shared_mutex> ll (c.second->lock ());
			for (Noktal::ControlEvent const* e : c.second->events ()) {
				if (held (e->when.beats ())) {
					hc.when.push_back ({ hc.n_events, e, e->when.beats (), absolute (e->when.beats ()), timepos_t () });
				}
				++hc.n_events;
			}
			if (!hc.when.empty ()) {
				h.controls.push_back (hc);
			}
		}
		if (!h.notes.empty () || !h.controls.empty () || !h.patches.empty () || !h.sysexes.empty ()) {
			b->midi.push_back (h);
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

	if (_locations) {
		/* with markers adjusted all of them, else the locked ones only:
		 * a locked marker never moves */
		for (Location const* l : _locations->list ()) {
			if (l->position_time_domain () != info.from || !(info.move_markers || l->locked ())) {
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

	auto overlap = [] (std::pair<Beats, Beats> const& x, std::pair<Beats, Beats> const& y) { return x.first < y.second && y.first < x.second; };
	/* Under the new map a region held in audio time spans other beats: the
	 * part of its source it plays grows or shrinks from its start. Each
	 * re-timed region reaches over what it played before and what it plays
	 * now; it re-times a shared source in place when that reach overlaps no
	 * other part kept in the source (those of the regions not re-timed, and
	 * of the re-timed ones before it that stay); else it gets a copy. */
	std::map<MidiModel const*, std::vector<std::pair<size_t, std::pair<Beats, Beats>>>> kept;
	for (size_t i = 0; i < b->midi.size (); ++i) {
		DomainBounce::HeldMidi& h = b->midi[i];
		std::shared_ptr<MidiModel> m = h.model.lock ();
		if (!m) {
			continue;
		}
		const Beats len = in_domain (*map, h.end, b->from).beats () - in_domain (*map, h.start, b->from).beats ();
		h.reach = std::make_pair (h.window.first, std::max (h.window.second, h.window.first + len));
		auto& k = kept[m.get ()];
		if (k.empty ()) {
			for (auto const& w : b->fixed[m.get ()]) {
				k.push_back (std::make_pair (b->midi.size (), w));
			}
		}
		h.own_copy = std::any_of (k.begin (), k.end (), [&] (std::pair<size_t, std::pair<Beats, Beats>> const& o) { return overlap (o.second, h.reach); });
		if (!h.own_copy) {
			k.push_back (std::make_pair (i, h.reach));
		}
	}

	/* those get a source of their own first, still as it was */
	for (DomainBounce::HeldMidi& h : b->midi) {
		std::shared_ptr<MidiRegion> r = h.region.lock ();
		std::shared_ptr<MidiModel> m = h.model.lock ();
		if (!h.own_copy || !r || !m || r->model () != m) {
			continue;
		}
		std::shared_ptr<Playlist> pl = r->playlist ();
		std::shared_ptr<MidiSource> src = create_midi_source_for_session (r->name ());
		std::shared_ptr<MidiRegion> copy = src && pl ? r->clone (src) : std::shared_ptr<MidiRegion> ();
		if (!copy) {
			h.model.reset ();
			continue;
		}
		pl->clear_changes ();
		pl->replace_region (r, copy, r->position ());
		add_command (new ZELT::StatefulDiffCommand (pl));
		for (DomainBounce::HeldRegion& hr : b->regions) {
			if (hr.region.lock () == r) {
				hr.region = copy;
			}
		}
		h.region = copy;
		h.model = copy->model ();
	}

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

	/* what MIDI regions play after the regions, which now stand at their new
	 * beats. A region with a copy moves everything it held in the copy,
	 * found by its place. One re-timing a shared source moves, found by
	 * itself, what it played and what no other part kept in the source
	 * holds (that of a region that got a copy), each item once. */
	std::set<void const*> claimed;
	for (size_t i = 0; i < b->midi.size (); ++i) {
		DomainBounce::HeldMidi const& h = b->midi[i];
		std::shared_ptr<MidiRegion> r = h.region.lock ();
		std::shared_ptr<MidiModel> m = h.model.lock ();
		if (!r || !m || r->model () != m) {
			continue;
		}
		const Beats s0 = r->start ().beats ();
		const Beats at = r->position ().beats ();
		/* a time held in `to` as a time in the source */
		auto in_source = [&] (timepos_t const& held) { return std::max (Beats (), s0 + (in_domain (*map, held, b->from).beats () - at)); };
		std::vector<std::pair<size_t, std::pair<Beats, Beats>>> const* others = nullptr;
		if (!h.own_copy) {
			auto k = kept.find (m.get ());
			others = k == kept.end () ? nullptr : &k->second;
		}
		/* whether this region moves the item at `t` of the source (`key` it) */
		auto moves = [&] (Beats const& t, void const* key) {
			if (h.own_copy) {
				return true;
			}
			const bool played = !(t < h.window.first) && t < h.window.second;
			if (!played && others) {
				for (auto const& o : *others) {
					if (o.first != i && !(t < o.second.first) && t < o.second.second) {
						return false;
					}
				}
			}
			return claimed.insert (key).second;
		};

		std::vector<MidiModel::NotePtr> notes;
		std::vector<MidiModel::PatchChangePtr> patches;
		std::vector<MidiModel::SysExPtr> sysexes;
		{
			auto lm = m->read_lock ();
			notes.assign (m->notes ().begin (), m->notes ().end ());
			patches.assign (m->patch_changes ().begin (), m->patch_changes ().end ());
			sysexes.assign (m->sysexes ().begin (), m->sysexes ().end ());
		}
		/* the item held: by its place in a copy, else itself */
		auto find = [&] (auto const& held, auto const& now, size_t n_held) {
			typedef typename std::decay<decltype (now[0])>::type P;
			if (!h.own_copy) {
				return held.item;
			}
			return now.size () == n_held && held.index < now.size () ? now[held.index] : P ();
		};
		if (!h.notes.empty ()) {
			MidiModel::NoteDiffCommand* cmd = m->new_note_diff_command ("re-time notes");
			for (auto const& n : h.notes) {
				MidiModel::NotePtr note = find (n, notes, h.n_notes);
				if (!note || !moves (n.t, note.get ())) {
					continue;
				}
				const Beats t = in_source (n.on);
				const Beats len = std::max (Beats::ticks (1), in_source (n.off) - t);
				if (t != note->time ()) {
					cmd->change (note, MidiModel::NoteDiffCommand::StartTime, t);
				}
				if (len != note->length ()) {
					cmd->change (note, MidiModel::NoteDiffCommand::Length, len);
				}
			}
			if (cmd->empty ()) {
				delete cmd;
			} else {
				m->apply_diff_command_as_subcommand (*this, cmd);
			}
		}
		if (!h.patches.empty ()) {
			MidiModel::PatchChangeDiffCommand* cmd = m->new_patch_change_diff_command ("re-time patch changes");
			for (auto const& p : h.patches) {
				MidiModel::PatchChangePtr patch = find (p, patches, h.n_patches);
				if (!patch || !moves (p.t, patch.get ())) {
					continue;
				}
				const Beats t = in_source (p.on);
				if (t != patch->time ()) {
					cmd->change_time (patch, t);
				}
			}
			if (cmd->empty ()) {
				delete cmd;
			} else {
				m->apply_diff_command_as_subcommand (*this, cmd);
			}
		}
		if (!h.sysexes.empty ()) {
			MidiModel::SysExDiffCommand* cmd = m->new_sysex_diff_command ("re-time system exclusive events");
			for (auto const& x : h.sysexes) {
				MidiModel::SysExPtr sysex = find (x, sysexes, h.n_sysexes);
				if (!sysex || !moves (x.t, sysex.get ())) {
					continue;
				}
				const Beats t = in_source (x.on);
				if (t != sysex->time ()) {
					cmd->change (sysex, t);
				}
			}
			if (cmd->empty ()) {
				delete cmd;
			} else {
				m->apply_diff_command_as_subcommand (*this, cmd);
			}
		}
		for (auto const& c : h.controls) {
			std::shared_ptr<Noktal::Control> ctl = m->control (c.param);
			std::shared_ptr<AutomationList> l = ctl ? std::dynamic_pointer_cast<AutomationList> (ctl->list ()) : std::shared_ptr<AutomationList> ();
			if (!l || l->events ().size () != c.n_events) {
				continue;
			}
			/* the events, found by their place or (in a shared source) by themselves */
			std::map<Noktal::ControlEvent const*, Noktal::ControlList::iterator> by_event;
			std::vector<Noktal::ControlList::iterator> events;
			for (auto e = l->begin (); e != l->end (); ++e) {
				events.push_back (e);
				by_event[*e] = e;
			}
			XMLNode* before = &l->get_state ();
			bool moved = false;
			l->freeze ();
			for (auto const& e : c.when) {
				Noktal::ControlList::iterator ev;
				if (h.own_copy) {
					ev = events[e.index];
				} else {
					auto f = by_event.find (e.item);
					if (f == by_event.end () || !moves (e.t, e.item)) {
						continue;
					}
					ev = f->second;
				}
				const timepos_t w (in_source (e.on));
				if (w != (*ev)->when) {
					l->modify (ev, w, (*ev)->value);
					moved = true;
				}
			}
			l->thaw ();
			if (moved) {
				add_command (new ZELT::MementoCommand<AutomationList> (*l, before, &l->get_state ()));
			} else {
				delete before;
			}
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
				/* a locked marker stays where it sounds: that is what re-timing does */
				const bool locked = l->locked ();
				if (locked) {
					l->unlock ();
				}
				moved = l->set (s, e) == 0 || moved;
				if (locked) {
					l->lock ();
				}
			}
		}
		if (moved) {
			add_command (new ZELT::MementoCommand<Locations> (*_locations, b->locations_before, &_locations->get_state ()));
			b->locations_before = nullptr;
		}
	}
}

bool
Session::domain_bounce_place (Location const* l, timepos_t& start, timepos_t& end) const
{
	if (!_domain_bounce || !l) {
		return false;
	}
	for (DomainBounce::HeldLocation const& h : _domain_bounce->locations) {
		if (h.id == l->id ()) {
			start = h.start;
			end = h.end;
			return true;
		}
	}
	return false;
}
