/* Regions dropped on the canvas from the region lists: onto the track row
 * under the pointer, combined into one region when they are the channels
 * of one recording, or onto new tracks below the last row. */

#include <map>

#include "zelt/transmitter.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/source.h"
#include "velmor/mixer/track.h"
#include "velmor/session/operations.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "canvas/canvas.h"

#include "text/i18n.h"
#include "config/ui_config.h"

#include "editing/context/mouse_cursors.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/region_insert_drag.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"

using namespace Temporal;

namespace {

/* a press of the first button at (x, y) of the canvas window: what the
 * drop's position is read from and what its insert drag starts with */
GdkEventButton
press_at (VelmorCanvas::GtkCanvas* canvas, double x, double y)
{
	// Zeroing the whole struct leaves every field not set below at 0 or null. The window stays
	// null too if the canvas has none yet.
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.window = canvas && canvas->get_window () ? canvas->get_window ()->gobj () : 0;
	ev.x = x;
	ev.y = y;
	// Only the button bit is set, so no keyboard modifier held during the drop reaches the
	// snapping or the insert drag.
	ev.state = GDK_BUTTON1_MASK;
	ev.button = 1;
	return ev;
}

/* new outputs go to the master bus, which then decides their width */
bool
outputs_to_master (VELMOR::Session* s)
{
	return (VELMOR::Config->get_output_auto_connect () & VELMOR::AutoConnectMaster) && s->master_out ();
}

int
output_channels (VELMOR::Session* s, bool to_master, int own)
{
	// to_master has to come from outputs_to_master(), which also checks that a master bus exists;
	// s->master_out () is dereferenced here without another test. A mono region with a two-input
	// master gives a track with 1 input and 2 outputs; without the master it gives 1 and 1.
	return to_master ? (int) s->master_out ()->n_inputs ().n_audio () : own;
}

} // namespace

void
Editor::show_drop_highlight (bool yn)
{
	if (!_drop_highlight || !_track_canvas) {
		return;
	}
	if (!yn) {
		_drop_highlight->hide ();
		return;
	}
	/* just inside the canvas's edges, over everything on it */
	Gtk::Allocation const a = _track_canvas->get_allocation ();
	// An allocation of 800 by 600 gives a rectangle from (1, 1) to (799, 599). The lower limit of
	// 1 keeps the far corner from falling before the near one on a canvas that has no size yet.
	_drop_highlight->set (VelmorCanvas::Rect (1, 1, std::max (1, a.get_width () - 1), std::max (1, a.get_height () - 1)));
	// Motion events call this repeatedly: the rectangle follows the canvas size each time, but
	// raising and showing happen only when it was hidden.
	if (!_drop_highlight->visible ()) {
		_drop_highlight->parent ()->raise_to_top ();
		_drop_highlight->show ();
	}
}

bool
Editor::track_canvas_drag_motion (Glib::RefPtr<Gdk::DragContext> const& context, int x, int y, guint time)
{
	// The highlight follows each answer, so moving from a row that takes the drop to one that
	// refuses it hides the frame again.
	const bool taken = answer_drag_motion (context, x, y, time);
	show_drop_highlight (taken);
	return taken;
}

// Reports through drag_status() which action a drop here would have and returns whether it would
// be taken. It changes nothing in the session, so it can run for every motion.
bool
Editor::answer_drag_motion (Glib::RefPtr<Gdk::DragContext> const& context, int x, int y, guint time)
{
	VelmorCanvas::GtkCanvas* canvas = get_canvas ();
	if (!canvas) {
		return false;
	}
	const std::string target = canvas->drag_dest_find_target (context, canvas->drag_dest_get_target_list ());
	// GTK gives the atom name "NONE" when the source and the canvas share no target, so that
	// string counts as no match just like an empty one.
	if (target.empty () || target == "NONE") {
		return false;
	}
	// The handler gets bare coordinates, while window_event_sample() reads an event, so a motion
	// event is built around them. The row is then looked up with cy, which that call can update.
	GdkEventMotion motion = {};
	motion.type = GDK_MOTION_NOTIFY;
	motion.window = canvas->get_window () ? canvas->get_window ()->gobj () : 0;
	motion.x = x;
	motion.y = y;
	motion.state = GDK_BUTTON1_MASK;
	double cy = y;
	window_event_sample ((GdkEvent*) &motion, 0, &cy);
	TimeAxisView* tv = trackview_by_y_position (cy, false).first;
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
	// A null tv passes this test on purpose: it means the pointer is below the last row, where new
	// tracks can be made.
	if (tv && (!rtv || !rtv->is_track ())) {
		/* busses and automation lanes take nothing */
		context->drag_status (Gdk::DragAction (0), time);
		return false;
	}
	if (target == "x-velmor/region.zeltid" || target == "x-velmor/region.zeltids") {
		// The list being dragged from leaves the data type here, since the regions themselves are
		// not looked up during the motion: 0 pairs with audio tracks, 1 with MIDI tracks. Other
		// values are refused everywhere.
		const int dt = PublicEditor::zeltid_dragged_dt;
		bool ok;
		if (rtv) {
			ok = (dt == 1 && rtv->is_midi_track ()) || (dt == 0 && rtv->is_audio_track ());
		} else {
			/* below the rows a track of the regions' kind is made for them */
			ok = dt == 0 || dt == 1;
		}
		context->drag_status (ok ? Gdk::ACTION_COPY : Gdk::DragAction (0), time);
		return ok;
	}
	/* files: copied into the session, or used where they are when the
	 * source offers more than a copy and imports need not copy */
	Gdk::DragAction action = Gdk::ACTION_COPY;
	if (!UIConfiguration::instance ().get_only_copy_imported_files ()) {
		// The mask keeps just the three actions compared here. A source offering copy alone gets a
		// copy; one offering copy and move does not equal ACTION_COPY, so it gets a link.
		const Gdk::DragAction offered = context->get_actions () & (Gdk::ACTION_COPY | Gdk::ACTION_MOVE | Gdk::ACTION_LINK);
		action = offered == Gdk::ACTION_COPY ? Gdk::ACTION_COPY : Gdk::ACTION_LINK;
	}
	context->drag_status (action, time);
	return true;
}

void
Editor::insert_by_drag (std::shared_ptr<VELMOR::Region> r, RouteTimeAxisView* row, samplepos_t where, TimeDomain td, GdkEventButton& press)
{
	// The insertion is a complete drag without any motion: set() starts it and end_grab() finishes
	// it at once with the same press. The drag therefore starts and ends at the same point, and
	// the placing is left to RegionInsertDrag.
	_drags->set (new RegionInsertDrag (*this, r, row, timepos_t (where), td), (GdkEvent*) &press, MouseCursors::invalid_cursor ());
	_drags->end_grab ((GdkEvent*) &press);
}

void
Editor::drop_region (ZELT::ID const& id, double x, double y)
{
	if (!_session) {
		return;
	}
	GdkEventButton press = press_at (get_canvas (), x, y);
	// A drop left of the timeline's start is clamped, so a sample of -480 becomes 0.
	const samplepos_t where = std::max<samplepos_t> (0, window_event_sample ((GdkEvent*) &press, 0, 0));
	std::shared_ptr<VELMOR::Region> region = VELMOR::RegionFactory::region_by_id (id);
	if (!region) {
		return;
	}
	std::pair<TimeAxisView*, double> const tv = trackview_by_y_position (y, false);
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv.first);
	if (tv.first && (!rtv || !rtv->is_track ())) {
		return;
	}
	if (!tv.first) {
		/* below the rows: a track made for the region */
		try {
			std::shared_ptr<VELMOR::Route> made;
			// The region's own class decides the kind of track here, not the dragged data type
			// that drop_regions() goes by.
			if (std::dynamic_pointer_cast<VELMOR::AudioRegion> (region)) {
				const int channels = (int) region->n_channels ();
				VELMOR::AudioTrackList tl = _session->new_audio_track (channels, output_channels (_session, outputs_to_master (_session), channels), 0, 1,
				                                                       region->name (), VELMOR::PresentationInfo::max_order, VELMOR::Normal, true, false);
				if (!tl.empty ()) {
					// One track is asked for, so the front of the list is the new one. If the list
					// is empty, made stays null and the function returns below without inserting.
					made = tl.front ();
				}
			} else if (std::dynamic_pointer_cast<VELMOR::MidiRegion> (region)) {
				VELMOR::MidiTrackList tl = _session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
				                                                     std::shared_ptr<VELMOR::PluginInfo> (), 0, 0, 1, region->name (),
				                                                     VELMOR::PresentationInfo::max_order, VELMOR::Normal, true, false);
				if (!tl.empty ()) {
					made = tl.front ();
				}
			} else {
				return;
			}
			// The new track's row is looked up right away, so its view must already exist when the
			// session call returns.
			rtv = made ? dynamic_cast<RouteTimeAxisView*> (time_axis_view_from_stripable (made)) : 0;
		} catch (...) {
			ZELT::error << _("Could not create new track after region placed in the drop zone") << endmsg;
			return;
		}
		if (!rtv) {
			return;
		}
	}
	// The track gets a copy, and the region found by id stays as it is for further drops.
	std::shared_ptr<VELMOR::Region> copy = VELMOR::RegionFactory::create (region, true, false);
	const bool midi = std::dynamic_pointer_cast<VELMOR::MidiRegion> (copy) != 0;
	// This covers the row under the pointer and a newly made one alike: MIDI goes only onto a MIDI
	// track, audio only onto an audio track.
	if (!copy || (midi ? !rtv->is_midi_track () : !(std::dynamic_pointer_cast<VELMOR::AudioRegion> (copy) && rtv->is_audio_track ()))) {
		return;
	}
	insert_by_drag (copy, rtv, where, copy->position ().time_domain (), press);
}

void
Editor::drop_regions (std::vector<ZELT::ID> const& ids, double x, double y)
{
	if (!_session || ids.empty ()) {
		return;
	}
	GdkEventButton press = press_at (get_canvas (), x, y);
	const samplepos_t where = std::max<samplepos_t> (0, window_event_sample ((GdkEvent*) &press, 0, 0));
	std::pair<TimeAxisView*, double> const tv = trackview_by_y_position (y, false);

	if (tv.first) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv.first);
		if (!rtv || !rtv->is_track ()) {
			return;
		}
		if (PublicEditor::zeltid_dragged_dt == 1) {
			if (rtv->is_midi_track ()) {
				insert_regions_on (rtv, ids, where, press);
			}
			return;
		}
		if (PublicEditor::zeltid_dragged_dt != 0 || !rtv->is_audio_track ()) {
			return;
		}
		/* the channels of one recording (same place, same length, as many
		 * as the track has inputs) become one region of all of them */
		std::vector<std::shared_ptr<VELMOR::AudioRegion>> audio;
		// Each region is compared with the first accepted one. The first mismatch ends the loop
		// with audio only partly filled, which does no harm because the fallback below works from
		// ids again.
		bool same = true;
		uint32_t channels = 0;
		for (ZELT::ID const& id : ids) {
			std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (VELMOR::RegionFactory::region_by_id (id));
			if (!ar) {
				continue;
			}
			if (!audio.empty () && (ar->length () != audio.front ()->length () || ar->position () != audio.front ()->position ())) {
				same = false;
				break;
			}
			audio.push_back (ar);
			channels += ar->n_channels ();
		}
		// Two mono regions of equal place and length on a two-input track give channels = 2 and
		// are combined. On a one-input track, or with a single stereo region, they go through
		// insert_regions_on() instead.
		if (!same || audio.size () < 2 || channels < 2 || channels != rtv->route ()->n_inputs ().n_audio ()) {
			insert_regions_on (rtv, ids, where, press);
			return;
		}
		std::string name = VELMOR::region_name_from_path (audio.front ()->name (), true, false, 0, 0);
		// Names are bumped until no region has the result, so the combined region does not share a
		// name with an existing one.
		while (VELMOR::RegionFactory::region_by_name (name)) {
			name = VELMOR::bump_name_once (name, '.');
		}
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t ((samplepos_t) 0));
		// The first region's length stands for all of them, since the loop above let only equal
		// lengths through.
		plist.add (VELMOR::Properties::length, audio.front ()->length ());
		plist.add (VELMOR::Properties::name, name);
		plist.add (VELMOR::Properties::layer, 0);
		plist.add (VELMOR::Properties::whole_file, false);
		plist.add (VELMOR::Properties::external, true);
		plist.add (VELMOR::Properties::opaque, true);
		// Sources are appended in the order of the dropped ids, and that order sets the order of
		// the channels in the combined region.
		VELMOR::Region::SourceList sources;
		for (std::shared_ptr<VELMOR::AudioRegion> const& ar : audio) {
			sources.insert (sources.end (), ar->sources ().begin (), ar->sources ().end ());
		}
		std::shared_ptr<VELMOR::Region> combined = VELMOR::RegionFactory::create (sources, plist, true);
		if (!combined) {
			return;
		}
		// This position comes from the first source and is separate from the drop: the place on
		// the timeline is passed as where in the next call.
		combined->special_set_position (sources.front ()->natural_position ());
		insert_by_drag (combined, rtv, where, AudioTime, press);
		return;
	}

	/* below the rows: a new track for each region, every copy at the drop */
	std::map<std::shared_ptr<VELMOR::Playlist>, std::shared_ptr<VELMOR::Region>> placed;
	if (PublicEditor::zeltid_dragged_dt == 0) {
		const bool to_master = outputs_to_master (_session);
		/* (the session takes each new track as it is made) */
		VELMOR::RouteList routes;
		// Declared outside the loop, the list grows with each call, so the track just made is at
		// the back: after the third successful id it is the third entry. Taking the front would
		// put every region on the first track.
		VELMOR::AudioTrackList tracks;
		for (ZELT::ID const& id : ids) {
			std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::region_by_id (id);
			if (!r) {
				continue;
			}
			const int channels = (int) r->n_channels ();
			if (_session->new_audio_routes_tracks_bulk (routes, tracks, channels, output_channels (_session, to_master, channels), 0, 1, r->name (),
			                                            VELMOR::PresentationInfo::max_order, VELMOR::Normal, true, false)
			    && !tracks.empty ()) {
				// Keying by playlist ties each copy to the track made for it until all are added
				// in one undo step below.
				placed[tracks.back ()->playlist ()] = VELMOR::RegionFactory::create (r, true, false);
			}
		}
	} else if (PublicEditor::zeltid_dragged_dt == 1) {
		for (ZELT::ID const& id : ids) {
			std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::region_by_id (id);
			if (!r) {
				continue;
			}
			VELMOR::MidiTrackList tl = _session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
			                                                     std::shared_ptr<VELMOR::PluginInfo> (), 0, 0, 1, r->name (),
			                                                     VELMOR::PresentationInfo::max_order, VELMOR::Normal, true, false);
			if (tl.size () == 1) {
				placed[tl.front ()->playlist ()] = VELMOR::RegionFactory::create (r, true, false);
			}
		}
	}
	// Leaving here avoids opening an undo step with nothing in it.
	if (placed.empty ()) {
		return;
	}
	timepos_t pos (where);
	// Snapping once before the loop gives all the copies the same start.
	snap_to_with_modifier (pos, (GdkEvent*) &press, RoundNearest, SnapToAny_Visual, false);
	begin_reversible_command (VELMOR::Operations::insert_region);
	// The map goes by playlist pointer, not by drop order. That makes no difference here, as each
	// copy has its own playlist and they share one position.
	for (auto const& p : placed) {
		if (!p.first || !p.second) {
			continue;
		}
		// Old pending changes are dropped first, so the diff recorded after add_region() holds
		// this insertion alone.
		p.first->clear_changes ();
		p.first->clear_owned_changes ();
		p.first->add_region (p.second, pos, 1.0, false);
		p.first->rdiff_and_add_command (_session);
	}
	commit_reversible_command ();
}

// Places copies of the regions end to end on one track, as a single undo step. Only the first
// position is snapped; with a start of 1000 and lengths of 500 and 300 the copies begin at 1000
// and 1500.
void
Editor::insert_regions_on (RouteTimeAxisView* rtv, std::vector<ZELT::ID> const& ids, samplepos_t where, GdkEventButton& press)
{
	std::shared_ptr<VELMOR::Track> track = rtv->track ();
	std::shared_ptr<VELMOR::Playlist> pl = track ? track->playlist () : std::shared_ptr<VELMOR::Playlist> ();
	if (!pl) {
		return;
	}
	timepos_t pos (where);
	snap_to_with_modifier (pos, (GdkEvent*) &press, RoundNearest, SnapToAny_Visual, false);
	begin_reversible_command (VELMOR::Operations::insert_region);
	pl->clear_changes ();
	pl->clear_owned_changes ();
	for (ZELT::ID const& id : ids) {
		std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::region_by_id (id);
		if (!r) {
			continue;
		}
		// A skipped region does not advance pos, so it leaves no gap between its neighbours.
		if ((r->data_type () == VELMOR::DataType::MIDI) != rtv->is_midi_track ()) {
			/* (only regions of the track's own kind go onto it) */
			continue;
		}
		std::shared_ptr<VELMOR::Region> copy = VELMOR::RegionFactory::create (r, true, false);
		pl->add_region (copy, pos, 1.0, false);
		if (should_ripple ()) {
			// What follows moves later by the copy's length; the copy is passed as the exclusion
			// because it starts at pos itself and would be moved along. Copies already placed end
			// at or before pos and stay put.
			pl->ripple (pos, copy->length (), copy);
		}
		/* the next copy starts where this one ends */
		pos = pos + copy->length ();
	}
	// Recorded once after the loop, so one diff covers all the added copies and the ripples
	// between them.
	pl->rdiff_and_add_command (_session);
	commit_reversible_command ();
}
