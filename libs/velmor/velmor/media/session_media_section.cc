/* Section operations: time ranges cut, copied, inserted or deleted across
 * every track's playlist and the markers. */

#include <map>

#include "zelt/memento_command.h"
#include "zelt/xml.h"

#include "velmor/session/location.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_control.h"
#include "velmor/mixer/track.h"

using namespace VELMOR;
using namespace Temporal;

// Works in two passes under one reversible command: each track playlist first, then the markers.
// Both passes compute the destination the same way, so a change to one must be matched in the
// other.
void
Session::cut_copy_section (timepos_t const& start, timepos_t const& end, timepos_t const& to, SectionOperation op)
{
	if (end <= start) {
		return;
	}
	const timecnt_t len = start.distance (end);
	// Both edges count as inside: once the cut has closed up, a target at `end` would fall back on
	// `start`.
	if (op == CutPaste && to >= start && to <= end) {
		return; /* into itself: nothing moves */
	}

	std::vector<std::shared_ptr<Playlist>> pls;
	std::shared_ptr<RouteList> tracks = get_tracks ();
	for (auto const& r : *tracks) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		// Tracks can share a playlist, and a second pass over the same one would cut or shift it
		// twice.
		if (t && t->playlist () && std::find (pls.begin (), pls.end (), t->playlist ()) == pls.end ()) {
			pls.push_back (t->playlist ());
		}
	}

	const char* names[] = { "copy section", "cut section", "insert section", "delete section" };
	begin_reversible_command (names[op < 4 ? op : 0]);

	for (auto const& pl : pls) {
		// Forgets earlier changes, so that the command added after the thaw covers this operation
		// only.
		pl->clear_changes ();
		pl->clear_owned_changes ();
		pl->freeze ();
		std::shared_ptr<Playlist> piece;
		timepos_t dest = to;
		switch (op) {
		case CopyPaste:
			// Copied before the gap opens, because the shift below would move the source range
			// when `to` is at or before `start`.
			piece = pl->copy (start, len, true);
			break;
		case CutPaste:
		case Delete:
			// Splitting at both edges lets the cut take whole regions and leaves whole ones beyond
			// `end` for the shift.
			pl->split (start);
			pl->split (end);
			piece = pl->cut (start, len, true);
			pl->shift (end, -len, false, false);
			// Closing the hole moved everything after `end` earlier by len, the target included: a
			// section from 10 to 20 sent to 50 is pasted at 40. A target before `start` has not
			// moved.
			if (op == CutPaste && to > end) {
				dest = to.earlier (len);
			}
			break;
		case Insert:
			break;
		}
		if (op != Delete) {
			/* open the gap at the destination */
			pl->split (dest);
			pl->shift (dest, len, false, false);
			if (piece && op != Insert) {
				pl->paste (piece, dest, 1);
			}
		}
		pl->thaw ();
		pl->rdiff_and_add_command (this);
	}

	/* the markers follow the material: the marks inside the section go
	 * with it (are copied with it, for a copy, as far as they mark
	 * arrangement sections; go with it, when it is deleted), the rest make
	 * room for it */
	if (Locations* locs = locations ()) {
		XMLNode* before = &locs->get_state ();
		std::vector<std::pair<Location*, timecnt_t>> inside;
		for (Location* l : locs->list_copy ()) {
			// The range is half open: a mark exactly at `end` belongs to what follows. Locked
			// marks are collected for a delete only.
			if (l->is_mark () && !l->is_session_range () && !l->is_auto_loop () && !l->is_auto_punch () && l->start () >= start && l->start () < end
			    && !(l->locked () && op != Delete)) {
				// The offset is taken now because the ripples below can move the mark: one at 13
				// in a section starting at 10 keeps 3, and lands at 43 when the section goes to
				// 40.
				inside.push_back (std::make_pair (l, start.distance (l->start ())));
			}
		}
		switch (op) {
		case CopyPaste: {
			locs->ripple (to, len, false);
			for (auto const& m : inside) {
				if (m.first->is_section ()) {
					Location* copy = new Location (*m.first, false);
					copy->move_to (to + m.second);
					locs->add (copy);
				}
			}
			break;
		}
		case Insert:
			locs->ripple (to, len, false);
			break;
		case Delete:
			for (auto const& m : inside) {
				locs->remove (m.first);
			}
			locs->ripple (end, -len, false);
			break;
		case CutPaste: {
			const timepos_t dest = to > end ? to.earlier (len) : to;
			locs->ripple (end, -len, false);
			locs->ripple (dest, len, false);
			// Placed last and by absolute position, which overrides whatever the ripples did to
			// these marks.
			for (auto const& m : inside) {
				m.first->move_to (dest + m.second);
			}
			break;
		}
		}
		XMLNode* after = &locs->get_state ();
		add_command (new ZELT::MementoCommand<Locations> (*locs, before, after));
	}
	commit_reversible_command ();
}

// Sorts copies of the region's events into one new model per channel, makes a source and a region
// of each, then puts those in the original's place. The playlist is touched only after the loop
// over the channels, so a source that cannot be created leaves it as it was.
void
Session::deinterlace_midi_region (std::shared_ptr<MidiRegion> mr)
{
	if (!mr || !mr->model ()) {
		return;
	}
	std::shared_ptr<Playlist> pl = mr->playlist ();
	std::shared_ptr<MidiModel> m = mr->model ();
	/* the channels in use, and each one's events */
	std::map<uint8_t, std::shared_ptr<MidiModel>> per;
	{
		auto lm = m->read_lock ();
		auto model_for = [&] (uint8_t ch) {
			// Looking up a channel creates its entry, so a channel with nothing but patch changes
			// or controller data gets a part too.
			std::shared_ptr<MidiModel>& x = per[ch];
			if (!x) {
				x.reset (new MidiModel ());
			}
			return x;
		};
		for (auto const& n : m->notes ()) {
			std::shared_ptr<MidiModel> x = model_for (n->channel ());
			auto wl = x->write_lock ();
			x->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (*n)));
		}
		for (auto const& p : m->patch_changes ()) {
			std::shared_ptr<MidiModel> x = model_for (p->channel ());
			auto wl = x->write_lock ();
			x->add_patch_change_unlocked (MidiModel::PatchChangePtr (new Noktal::PatchChange<Beats> (*p)));
		}
		/* controller data follows its channel */
		for (auto const& c : m->controls ()) {
			std::shared_ptr<Noktal::ControlList> l = c.second ? c.second->list () : std::shared_ptr<Noktal::ControlList> ();
			if (!l || l->empty () || m->type_map ().parameter_midi_type (c.first) == 0) {
				continue;
			}
			std::shared_ptr<MidiModel> x = model_for (c.first.channel () & 0xf);
			auto wl = x->write_lock ();
			std::shared_ptr<Noktal::Control> xc = x->control (c.first, true);
			if (xc && xc->list ()) {
				*xc->list () = *l;
			}
		}
		/* system-exclusive messages belong to no channel: they stay with the
		 * first channel's part, so that they are still sent, once */
		if (!m->sysexes ().empty () && !per.empty ()) {
			// The map is ordered by channel, so this is the lowest one in use.
			std::shared_ptr<MidiModel> x = per.begin ()->second;
			auto wl = x->write_lock ();
			for (auto const& e : m->sysexes ()) {
				x->add_sysex_unlocked (MidiModel::SysExPtr (new Noktal::Event<Beats> (*e)));
			}
		}
	}
	if (per.size () < 2) {
		return; /* one channel (or none): nothing to split */
	}
	std::vector<std::shared_ptr<Region>> made;
	for (auto const& c : per) {
		// Channels count from 0 in the events and from 1 in names: channel 9 becomes "-ch10".
		std::shared_ptr<MidiSource> src = create_midi_source_for_session (mr->name () + "-ch" + std::to_string (c.first + 1));
		if (!src) {
			return;
		}
		src->set_model (c.second);
		src->save_model ();
		ZELT::PropertyList plist = mr->derive_properties (true, false);
		Region::override_property (plist, Properties::name, mr->name () + "-ch" + std::to_string (c.first + 1));
		std::shared_ptr<Region> r = RegionFactory::create (std::static_pointer_cast<Source> (src), plist, true);
		if (r) {
			made.push_back (r);
		}
	}
	if (pl) {
		pl->freeze ();
		// Read before the region is taken out; all the parts then start at this one position.
		const timepos_t at = mr->position ();
		pl->remove_region (mr);
		for (auto const& r : made) {
			pl->add_region (r, at, 1, false);
		}
		pl->thaw ();
	}
}
