#include <cmath>
#include <algorithm>
#include <map>
#include <mutex>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/stateful_diff_command.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/operations.h"
#include "velmor/session/session.h"

#include "canvas/container.h"

#include "text/i18n.h"
#include "utils/utils.h"
#include "text/i18n.h"
#include "editing/regions/audio_region_view.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/drags/region_move_drag.h"
#include "editing/context/region_selection.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

using namespace Temporal;

RegionMoveDrag::RegionMoveDrag (Editor& e, VelmorCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v, bool copy, TimeDomain td)
	: RegionMotionDrag (e, i, p, v, td)
	, _new_region_view (0)
	, _copies_made (false)
{
	_copy = copy;
}

void
RegionMoveDrag::begin_operation (VELMOR::Session& s) const
{
	if (_copy) {
		s.begin_reversible_command (_x_constrained ? VELMOR::Operations::fixed_time_region_copy : VELMOR::Operations::region_copy);
	} else if (_x_constrained) {
		s.begin_reversible_command (_("fixed time region drag"));
	} else {
		s.begin_reversible_command (VELMOR::Operations::region_drag);
	}
}

void
RegionMoveDrag::setup_pointer_offset ()
{
	_pointer_offset = _current_position.distance (_unsnapped_grab_time);
}

namespace {

/* the layer a dragged view was let go on, as a whole layer: a view in the
 * gap above a layer goes on that layer */
uint32_t
view_layer (DraggingView const& dv)
{
	return dv.layer > 0 ? (uint32_t) dv.layer : 0;
}

/* With "midi-copy-is-fork" a MIDI copy gets notes of its own: a new source
 * holding a copy of the notes, so that editing the copy leaves the
 * original alone. Other copies, and a MIDI copy whose source cannot be
 * made, stay as they are (sharing the original's material). */
std::shared_ptr<VELMOR::Region>
independent_copy (VELMOR::Session& s, std::shared_ptr<VELMOR::Region> const& r)
{
	std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (r);
	if (!mr || !s.config.get_midi_copy_is_fork ()) {
		return r;
	}
	std::shared_ptr<VELMOR::MidiSource> src = mr->midi_source (0);
	std::shared_ptr<VELMOR::MidiSource> ns = s.create_midi_source_for_session (src ? src->name () : mr->name ());
	std::shared_ptr<VELMOR::MidiRegion> fork = ns ? mr->clone (ns) : std::shared_ptr<VELMOR::MidiRegion> ();
	if (!fork) {
		ZELT::error << ZELT::string_compose (_("Could not unlink %1"), mr->name ()) << ZELT::endmsg;
		return r;
	}
	fork->set_region_group (r->region_group ());
	return fork;
}

} // namespace

void
RegionMoveDrag::make_copies ()
{
	/* the copies made together form groups of their own, one per group of
	 * their sources: copies of grouped regions stay grouped together */
	bool retained_here = false;
	{
		std::lock_guard<std::mutex> lm (VELMOR::Region::_operation_rgroup_mutex);
		if (VELMOR::Region::_retained_group_id == 0) {
			VELMOR::Region::_retained_take_cnt = 0;
			++VELMOR::Region::_next_group_id;
			VELMOR::Region::_operation_rgroup_map.clear ();
			VELMOR::Region::_retained_group_id = VELMOR::Region::_next_group_id << 4;
			retained_here = true;
		}
	}
	auto copy_of = [] (std::shared_ptr<VELMOR::Region> const& src) {
		std::shared_ptr<VELMOR::Region> c = VELMOR::RegionFactory::create (src, true);
		if (c) {
			c->set_region_group (VELMOR::Region::get_region_operation_group_id (src->region_group (), VELMOR::Region::Paste));
			/* it belongs with its source's playlist, though not yet in it */
			c->set_playlist (src->playlist ());
		}
		return c;
	};

	std::list<DraggingView> copies;
	/* the copy's view shown where the original's is, dragged in its place */
	auto take_copy = [this, &copies] (RegionView* nv, DraggingView& dv) {
		nv->set_height (dv.view->height ());
		nv->get_canvas_group ()->set_position (dv.view->get_canvas_group ()->position ());
		nv->get_canvas_group ()->show ();
		DraggingView ndv (nv, this, dv.initial_row_view);
		ndv.initial_position = dv.initial_position;
		ndv.initial_end = dv.initial_end;
		ndv.initial_y = dv.initial_y;
		ndv.row = dv.row;
		copies.push_back (ndv);
		if (dv.view == _primary) {
			_primary = nv;
		}
		dv.view->set_selected (false);
	};
	for (DraggingView& dv : _views) {
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (dv.view);
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&dv.view->get_time_axis_view ());
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (dv.view)) {
			std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (copy_of (dv.view->region ()));
			if (!mr) {
				continue;
			}
			take_copy (new MidiRegionView (*mrv, mr), dv);
			continue;
		}
		if (!arv || !rtv || !rtv->view ()) {
			/* only audio views can be copied here */
			continue;
		}
		std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (copy_of (dv.view->region ()));
		if (!ar) {
			continue;
		}
		AudioRegionView* nv = new AudioRegionView (rtv->view ()->region_container (), *rtv, ar, _editor.samples_per_pixel (), arv->get_fill_color_value ());
		nv->init ();
		take_copy (nv, dv);
	}
	if (retained_here) {
		std::lock_guard<std::mutex> lm (VELMOR::Region::_operation_rgroup_mutex);
		VELMOR::Region::_retained_group_id = 0;
		VELMOR::Region::_next_group_id += VELMOR::Region::_retained_take_cnt;
		VELMOR::Region::_operation_rgroup_map.clear ();
	}
	if (!copies.empty ()) {
		_views.swap (copies);
		_copies_made = true;
		swap_grab (_views.front ().view->get_canvas_group (), 0, timepos_t ());
	}
}

void
RegionMoveDrag::motion (GdkEvent* e, bool first_move)
{
	if (first_move) {
		if (_editor.should_ripple () && !_copy && _primary) {
			/* the regions after the primary one go along */
			collect_ripple_views ();
		}
		if (_copy) {
			make_copies ();
		}
		if (VELMOR::Session* s = _editor.session ()) {
			begin_operation (*s);
		}
	}
	RegionMotionDrag::motion (e, first_move);
}

timepos_t
RegionMoveDrag::destination_of (DraggingView const& dv, bool changed_position) const
{
	timepos_t where = dv.initial_position;
	if (changed_position && !_x_constrained) {
		where = moved_position (dv, _current_position);
	}
	if (dv.view == _primary && !_x_constrained) {
		where = _current_position;
	}
	if (where.time_domain () != _current_position.time_domain ()) {
		TempoMapScope scope (_editor);
		where.set_time_domain (_current_position.time_domain ());
	}
	return where;
}

RouteTimeAxisView*
RegionMoveDrag::destination_row (DraggingView const& dv) const
{
	if (dv.row < 0 || dv.row >= (int) _axis_views.size ()) {
		return 0;
	}
	return dynamic_cast<RouteTimeAxisView*> (_axis_views[dv.row]);
}

RegionView*
RegionMoveDrag::insert_region_into_playlist (std::shared_ptr<VELMOR::Region> r, RouteTimeAxisView* dest, uint32_t layer, timepos_t const& where, PlaylistSet& modified)
{
	std::shared_ptr<VELMOR::Playlist> pl = dest->playlist ();
	if (!pl || !dest->view ()) {
		return 0;
	}
	_new_region_view = 0;
	sigc::connection c = dest->view ()->RegionViewAdded.connect ([this] (RegionView* rv) { _new_region_view = rv; });
	if (modified.insert (pl).second) {
		pl->clear_changes ();
		pl->clear_owned_changes ();
	}
	pl->add_region (r, where, 1.0, false);
	/* a row that shows its layers takes the region on the layer it was let go on */
	const StreamView::LayerDisplay shown = dest->view ()->layer_display ();
	if (shown == StreamView::Stacked || shown == StreamView::Expanded) {
		pl->set_layer (r, layer);
	}
	c.disconnect ();
	return _new_region_view;
}

void
RegionMoveDrag::remove_region_from_playlist (std::shared_ptr<VELMOR::Region> r, std::shared_ptr<VELMOR::Playlist> pl, PlaylistSet& modified)
{
	if (!pl) {
		return;
	}
	if (modified.insert (pl).second) {
		pl->clear_changes ();
		pl->clear_owned_changes ();
	}
	pl->remove_region (r);
}

std::shared_ptr<VELMOR::Playlist>
RegionMoveDrag::zone_playlist (DraggingView const& dv, ZoneTracks& made)
{
	auto i = made.find (dv.initial_playlist);
	if (i != made.end ()) {
		return i->second;
	}
	VELMOR::Session* s = _editor.session ();
	std::shared_ptr<VELMOR::Region> r = dv.view->region ();
	/* a stopped engine makes no tracks: the user is told so, and the drop aborts */
	if (!s || !VELMOR_UI_UTILS::engine_is_running ()) {
		return std::shared_ptr<VELMOR::Playlist> ();
	}
	std::shared_ptr<VELMOR::Track> track;
	if (std::dynamic_pointer_cast<VELMOR::MidiRegion> (r)) {
		/* a MIDI region makes a MIDI track: one MIDI port in and out, no instrument */
		VELMOR::MidiTrackList tl = s->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
		                                              std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, r->name (),
		                                              VELMOR::PresentationInfo::max_order);
		if (!tl.empty ()) {
			track = tl.front ();
		}
	} else {
		const int ins = (int) r->n_channels ();
		int outs = ins;
		/* outputs auto-connected to the master take as many as it has inputs */
		if (std::shared_ptr<VELMOR::Route> master = s->master_out ()) {
			if (VELMOR::Config->get_output_auto_connect () & VELMOR::AutoConnectMaster) {
				outs = (int) master->n_inputs ().n_audio ();
			}
		}
		VELMOR::AudioTrackList tl = s->new_audio_track (ins, outs, 0, 1, r->name (), VELMOR::PresentationInfo::max_order);
		if (!tl.empty ()) {
			track = tl.front ();
		}
	}
	if (!track || !track->playlist ()) {
		return std::shared_ptr<VELMOR::Playlist> ();
	}
	/* the new row as tall as the one the region came from */
	if (RouteTimeAxisView* row = dynamic_cast<RouteTimeAxisView*> (_editor.axis_view_by_stripable (track))) {
		if (dv.initial_row_view) {
			row->set_height (dv.initial_row_view->current_height ());
		}
	}
	std::shared_ptr<VELMOR::Playlist> pl = track->playlist ();
	made[dv.initial_playlist] = pl;
	return pl;
}

bool
RegionMoveDrag::in_zone (DraggingView const& dv) const
{
	return dv.row >= (int) _axis_views.size ();
}

void
RegionMoveDrag::clear_draggingview_list (bool drop_regions)
{
	std::list<DraggingView> views;
	views.swap (_views);
	for (DraggingView& dv : views) {
		/* copies that went nowhere leave no trace in the session */
		std::weak_ptr<VELMOR::Region> r = dv.view->region ();
		delete dv.view;
		if (drop_regions) {
			VELMOR::RegionFactory::map_remove (r);
		}
	}
	_primary = 0;
}

void
RegionMoveDrag::ripple_after (PlaylistSet const& playlists, timepos_t const& earliest, timecnt_t const& distance, std::list<std::shared_ptr<VELMOR::Region>> const& exclude)
{
	if (!_editor.should_ripple () || distance.is_zero ()) {
		return;
	}
	VELMOR::RegionList ex (exclude.begin (), exclude.end ());
	for (std::shared_ptr<VELMOR::Playlist> const& pl : playlists) {
		pl->ripple (earliest, distance, &ex);
	}
}

void
RegionMoveDrag::select_new_regions (std::vector<RegionView*>& views, std::list<std::shared_ptr<VELMOR::Region>> const& regions)
{
	if (regions.empty ()) {
		return;
	}
	Selection& sel = _editor.get_selection ();
	if (!views.empty ()) {
		sel.set (views);
	}
	if (views.size () < regions.size ()) {
		/* the rows show new regions at idle: those are selected when their views come */
		if (views.empty ()) {
			sel.clear_regions ();
		}
		for (std::shared_ptr<VELMOR::Region> const& r : regions) {
			bool shown = false;
			for (RegionView* v : views) {
				shown = shown || v->region () == r;
			}
			if (!shown) {
				sel.regions.pending.push_back (r->id ());
			}
		}
	}
}

void
RegionMoveDrag::finished (GdkEvent* e, bool movement_occurred)
{
	/* the rows that showed their layers expanded for the drag stack them again,
	 * whether the regions were moved or copied */
	collapse_expanded ();
	if (!movement_occurred) {
		if (_double_click && !_views.empty ()) {
			_editor.edit_region (_views.front ().view);
		}
		return;
	}

	if (_views.empty ()) {
		/* every dragged view went while dragging: nothing to do */
		if (VELMOR::Session* s = _editor.session ()) {
			s->abort_reversible_command ();
		}
		return;
	}
	for (DraggingView& dv : _views) {
		dv.view->get_canvas_group ()->show ();
	}
	const bool changed_position = _current_position != _primary_initial_position;
	bool changed_tracks = false;
	if (!_views.empty ()) {
		DraggingView const& f = _views.front ();
		changed_tracks = f.row < 0 || f.row >= (int) _axis_views.size () || _axis_views[f.row] != &f.view->get_time_axis_view ();
	}
	(void) e;
	if (_copy) {
		finished_copy (changed_position, changed_tracks);
	} else {
		finished_no_copy (changed_position, changed_tracks);
	}
}

void
RegionMoveDrag::finished_copy (bool changed_position, bool changed_tracks)
{
	VELMOR::Session* s = _editor.session ();
	if (!s) {
		clear_draggingview_list (true);
		return;
	}
	if (_x_constrained && !changed_tracks) {
		/* a copy onto itself */
		clear_draggingview_list (true);
		s->abort_reversible_command ();
		return;
	}

	PlaylistSet modified;
	std::list<RegionView*> new_views;
	std::list<std::shared_ptr<VELMOR::Region>> new_regions;
	timepos_t earliest = timepos_t::max (_current_position.time_domain ());
	timepos_t latest (_current_position.time_domain ());

	ZoneTracks zone_tracks;
	for (DraggingView& dv : _views) {
		const timepos_t where = destination_of (dv, changed_position);
		if (in_zone (dv)) {
			std::shared_ptr<VELMOR::Playlist> pl = zone_playlist (dv, zone_tracks);
			if (!pl) {
				clear_draggingview_list (true);
				s->abort_reversible_command ();
				return;
			}
			if (modified.insert (pl).second) {
				pl->clear_changes ();
				pl->clear_owned_changes ();
			}
			std::shared_ptr<VELMOR::Region> r = independent_copy (*s, dv.view->region ());
			pl->add_region (r, where, 1.0, false);
			new_regions.push_back (r);
			continue;
		}
		RouteTimeAxisView* dest = destination_row (dv);
		if (!dest) {
			continue;
		}
		std::shared_ptr<VELMOR::Region> r = independent_copy (*s, dv.view->region ());
		earliest = std::min (earliest, where);
		latest = std::max (latest, where + r->length ());
		/* the copy was made at the first move: it goes in as it is (a MIDI
		 * copy with notes of its own, when they are to be independent) */
		if (RegionView* nv = insert_region_into_playlist (r, dest, view_layer (dv), where, modified)) {
			new_views.push_back (nv);
		}
		new_regions.push_back (r);
	}
	/* the clicked region's own playlist, before its copy's view goes */
	const bool clicked_has_playlist = _primary && _primary->region ()->playlist ();
	clear_draggingview_list (false);

	ripple_after (modified, earliest, earliest.distance (latest), new_regions);
	for (std::shared_ptr<VELMOR::Playlist> const& pl : modified) {
		pl->rdiff_and_add_command (s);
	}
	if (_editor.should_ripple_all () && clicked_has_playlist && earliest < latest) {
		/* the markers after the copies make room for them as the material does */
		_editor.ripple_marks (earliest, earliest.distance (latest));
	}
	std::vector<RegionView*> nv (new_views.begin (), new_views.end ());
	select_new_regions (nv, new_regions);
	s->commit_reversible_command ();
}

void
RegionMoveDrag::finished_no_copy (bool changed_position, bool changed_tracks)
{
	VELMOR::Session* s = _editor.session ();
	if (!s) {
		restore_views ();
		return;
	}
	PlaylistSet modified;
	PlaylistSet frozen;
	std::set<std::shared_ptr<VELMOR::Region>> done;
	std::vector<RegionView*> new_views;
	std::list<std::shared_ptr<VELMOR::Region>> new_regions;
	ZoneTracks zone_tracks;
	timepos_t earliest = timepos_t::max (Temporal::AudioTime);
	const bool clicked_has_playlist = _primary && _primary->region ()->playlist ();
	std::set<RouteTimeAxisView*> rows_to_refresh;

	for (auto i = _views.begin (); i != _views.end ();) {
		DraggingView dv = *i;
		std::shared_ptr<VELMOR::Region> r = dv.view->region ();
		if (!view_moves (dv) || done.count (r)) {
			++i;
			continue;
		}
		done.insert (r);
		const timepos_t where = destination_of (dv, changed_position);
		/* the markers that went along on the canvas: from where the moved
		 * material began */
		earliest = std::min (earliest, dv.initial_position);
		if (in_zone (dv)) {
			/* a new track for the regions of each playlist */
			std::shared_ptr<VELMOR::Playlist> pl = zone_playlist (dv, zone_tracks);
			if (!pl) {
				restore_views ();
				s->abort_reversible_command ();
				return;
			}
			if (modified.insert (pl).second) {
				pl->clear_changes ();
				pl->clear_owned_changes ();
			}
			std::shared_ptr<VELMOR::Region> nr = VELMOR::RegionFactory::create (r, true);
			pl->add_region (nr, where, 1.0, false);
			new_regions.push_back (nr);
			remove_region_from_playlist (r, dv.initial_playlist, modified);
			if (_views.empty ()) {
				break;
			}
			i = _views.begin ();
			continue;
		}
		RouteTimeAxisView* dest = destination_row (dv);
		if (!dest) {
			++i;
			continue;
		}
		rows_to_refresh.insert (dest);

		if (changed_tracks) {
			std::shared_ptr<VELMOR::Region> nr = VELMOR::RegionFactory::create (r, true);
			if (RegionView* nv = insert_region_into_playlist (nr, dest, view_layer (dv), where, modified)) {
				new_views.push_back (nv);
			}
			new_regions.push_back (nr);
			/* the old view goes with its region, and leaves _views */
			remove_region_from_playlist (r, dv.initial_playlist, modified);
			if (_views.empty ()) {
				break;
			}
			i = _views.begin ();
			continue;
		}

		std::shared_ptr<VELMOR::Playlist> pl = dest->playlist ();
		if (pl && modified.insert (pl).second) {
			pl->clear_changes ();
			pl->clear_owned_changes ();
		}
		if (pl && frozen.insert (pl).second) {
			/* one relayering for a move of many regions */
			pl->freeze ();
		}
		++i;
	}

	/* the views that stay return to their rows; the regions follow */
	/* the layers the views were taken to, before they go back to their rows */
	std::vector<std::pair<std::shared_ptr<VELMOR::Region>, double>> relayered;
	if (!changed_tracks) {
		for (DraggingView const& dv : _views) {
			StreamView* sv = dv.view->get_time_axis_view ().view ();
			const double was = (double) dv.view->region ()->layer ();
			if (sv && sv->layer_display () != StreamView::Overlaid && dv.layer != was) {
				/* into a gap between two layers: there; onto a layer: above the
				 * region on it when going up, below it going down */
				const bool gap = dv.layer != std::floor (dv.layer);
				relayered.push_back (std::make_pair (dv.view->region (), gap ? dv.layer : (dv.layer > was ? dv.layer + 0.5 : dv.layer - 0.5)));
			}
		}
	}
	restore_views ();
	if (!changed_tracks) {
		/* the automation under moved audio regions goes with them, where the user asks for it */
		std::map<std::shared_ptr<VELMOR::Route>, std::vector<VELMOR::Route::RangeMove>> automation_moves;
		const bool automation_follows = VELMOR::Config && VELMOR::Config->get_automation_follows_regions ();
		for (DraggingView const& dv : _views) {
			if (view_moves (dv)) {
				std::shared_ptr<VELMOR::Region> r = dv.view->region ();
				const timepos_t from = r->position ();
				const timepos_t to = destination_of (dv, changed_position);
				r->set_position (to);
				RouteTimeAxisView* row = dynamic_cast<RouteTimeAxisView*> (&dv.view->get_time_axis_view ());
				if (automation_follows && from != to && row && row->route () && std::dynamic_pointer_cast<VELMOR::AudioRegion> (r)) {
					automation_moves[row->route ()].push_back (VELMOR::Route::RangeMove { from, r->length (), to });
				}
			}
		}
		for (auto const& am : automation_moves) {
			am.first->move_automation (am.second);
		}
		for (auto const& rl : relayered) {
			if (std::shared_ptr<VELMOR::Playlist> pl = rl.first->playlist ()) {
				pl->set_layer (rl.first, rl.second);
			}
		}
	}

	for (std::shared_ptr<VELMOR::Playlist> const& pl : frozen) {
		pl->thaw ();
	}
	const timecnt_t moved = _primary_initial_position.distance (_current_position);
	if (_editor.should_ripple_all () && clicked_has_playlist && !moved.is_zero () && earliest != timepos_t::max (Temporal::AudioTime)) {
		/* the markers from there on move with the material */
		_editor.ripple_marks (earliest, moved);
	}
	select_new_regions (new_views, new_regions);
	for (std::shared_ptr<VELMOR::Playlist> const& pl : modified) {
		pl->rdiff_and_add_command (s);
	}
	s->commit_reversible_command ();
	/* the views went through the drag's own layer and back: each row
	 * stacks its views by layer again */
	for (RouteTimeAxisView* row : rows_to_refresh) {
		if (row->view () && row->track ()) {
			row->view ()->playlist_layered (row->track ());
		}
	}
}

void
RegionMoveDrag::aborted (bool movement_occurred)
{
	if (_copies_made) {
		clear_draggingview_list (true);
		return;
	}
	RegionMotionDrag::aborted (movement_occurred);
}
