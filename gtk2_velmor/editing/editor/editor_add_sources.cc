/* Placing what an import or an embed brought into the session: the new
 * sources become regions, named after their files (and channels or MIDI
 * tracks), which go into the region list, onto an existing track, onto new
 * tracks or into the first free clip slot of a new track, all as one undo
 * step. */

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/stateful_diff_command.h"
#include "zelt/transmitter.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/cues/trigger.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/audiosource.h"
#include "velmor/media/file_source.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/session_playlists.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/operations.h"
#include "velmor/media/smf_source.h"
#include "velmor/media/source_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session_object.h"
#include "velmor/session/operations.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"
#include "velmor/util/velmor.h"

#include "text/i18n.h"
#include "utils/utils.h"

#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

using namespace VELMOR;
using namespace Temporal;
using ZELT::string_compose;

namespace {

std::string
source_file_name (std::shared_ptr<Source> const& s)
{
	std::shared_ptr<FileSource> fs = std::dynamic_pointer_cast<FileSource> (s);
	return fs ? fs->path () : std::string ();
}

} // namespace

int
Editor::add_sources (std::vector<std::string> paths, SourceList& sources, timepos_t& pos, Editing::ImportDisposition disposition,
                     Editing::ImportMode mode, bool temporary, int target_regions, int target_tracks, std::shared_ptr<Track>& track,
                     std::string const& pgroup_id, std::shared_ptr<PluginInfo> instrument)
{
	SourceList kept;
	for (auto const& s : sources) {
		if (s && !s->empty ()) {
			kept.push_back (s);
		}
	}
	if (kept.empty () || paths.empty ()) {
		return -1;
	}

	/* a MIDI file: one region per track of the file */
	const bool midi_file = SMFSource::safe_midi_file_extension (paths.front ());
	if (midi_file) {
		target_regions = -1;
	}

	std::vector<std::shared_ptr<Region>> regions;
	std::vector<std::string> track_names;

	auto start_of = [] (std::shared_ptr<Source> const& s) {
		return s->type () == DataType::MIDI ? timepos_t (Beats ()) : timepos_t ((samplepos_t) 0);
	};

	if (target_regions == 1) {
		std::string name = region_name_from_path (paths.front (), kept.size () > 1, false, 0, 0);
		/* the track is named after the file; the session numbers it only
		 * when a track has that name already (the file's own whole-file
		 * region, made by the import, takes the plain name of the region) */
		const std::string track_name = name;
		while (RegionFactory::region_by_name (name)) {
			name = bump_name_once (name, '.');
		}
		ZELT::PropertyList plist;
		plist.add (Properties::start, start_of (kept.front ()));
		plist.add (Properties::length, kept.front ()->length ());
		plist.add (Properties::name, name);
		plist.add (Properties::layer, 0);
		plist.add (Properties::whole_file, true);
		plist.add (Properties::external, true);
		plist.add (Properties::opaque, true);
		std::shared_ptr<Region> r = RegionFactory::create (kept, plist, true);
		if (r) {
			if (std::dynamic_pointer_cast<AudioRegion> (r)) {
				r->special_set_position (kept.front ()->natural_position ());
			}
			regions.push_back (r);
			track_names.push_back (track_name);
		}
	} else if (target_regions == -1 || target_regions >= 2) {
		const uint32_t n = (uint32_t) kept.size ();
		for (uint32_t k = 0; k < n; ++k) {
			std::shared_ptr<Source> s = kept[k];
			const std::string file = source_file_name (s);
			std::string region_name;
			std::string track_name;
			if (disposition == Editing::ImportDistinctChannels && n >= 2) {
				/* named after the file imported (its copies in the session carry channel marks) */
				region_name = ZELT::basename_nosuffix (paths.front ());
				if (n == 2) {
					region_name += k == 0 ? "-L" : "-R";
				} else {
					region_name += string_compose ("-%1", k + 1);
				}
				track_name = region_name;
			} else {
				region_name = file.empty () ? s->name () : region_name_from_path (file, false, false, n, k);
				if (midi_file) {
					/* named after the file imported (its copies in the session are numbered) */
					track_name = string_compose ("%1-t%2", ZELT::basename_nosuffix (paths.front ()), k + 1);
				} else {
					track_name = ZELT::basename_nosuffix (paths[std::min<size_t> (k, paths.size () - 1)]);
				}
			}
			timecnt_t len = s->length ();
			std::cerr << "for " << region_name << " source length appears to be " << len << std::endl;
			if (len.is_zero ()) {
				/* an empty-looking source still gets a region one can see and use */
				if (s->type () == DataType::MIDI) {
					len = timecnt_t (Beats::ticks (ticks_per_beat));
				} else {
					len = timecnt_t ((samplepos_t) (_session->sample_rate () / 2));
				}
				std::cerr << " reset to use " << len << std::endl;
			}
			ZELT::PropertyList plist;
			plist.add (Properties::start, start_of (s));
			plist.add (Properties::length, len);
			plist.add (Properties::name, region_name);
			plist.add (Properties::layer, 0);
			plist.add (Properties::whole_file, true);
			plist.add (Properties::external, true);
			plist.add (Properties::opaque, true);
			std::shared_ptr<Region> r = RegionFactory::create (s, plist, true);
			if (!r) {
				continue;
			}
			if (std::dynamic_pointer_cast<AudioRegion> (r)) {
				r->special_set_position (s->natural_position ());
			}
			regions.push_back (r);
			track_names.push_back (track_name);
		}
	}

	/* channels of the tracks that may be made */
	uint32_t in_chans = 1;
	if (target_regions == 1 && !regions.empty ()) {
		in_chans = (uint32_t) kept.size ();
	} else if (target_tracks == 1) {
		in_chans = (uint32_t) regions.size ();
	}
	if (mode == Editing::ImportAsTrigger) {
		in_chans = 2;
	}
	uint32_t out_chans = in_chans;
	if (Config && (Config->get_output_auto_connect () & AutoConnectMaster) && _session->master_out ()) {
		out_chans = _session->master_out ()->n_inputs ().n_audio ();
	}

	const bool use_timestamp = pos == timepos_t::max (pos.time_domain ());
	timepos_t running;
	/* a cancel while the tracks are being made (the progress window stays
	 * responsive in between) stops the placement */
	ImportStatus* const status = dynamic_cast<ImportStatus*> (current_interthread_info);
	auto cancelled = [status] () { return status && status->cancel.load (); };
	tracks_made_by_import.clear ();
	begin_reversible_command (VELMOR::Operations::insert_file);
	for (size_t i = 0; i < regions.size () && !cancelled (); ++i) {
		std::shared_ptr<Region> r = regions[i];
		const bool is_audio = (bool) std::dynamic_pointer_cast<AudioRegion> (r);
		if (use_timestamp) {
			if (is_audio) {
				const timepos_t natural = r->source (0)->natural_position ();
				if (natural.samples () != 0) {
					pos = natural;
				} else if (target_tracks == 1) {
					pos = i == 0 ? _get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false)
					             : running + regions[i - 1]->length ();
				} else {
					pos = _get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false);
				}
				running = pos;
			} else {
				pos = _get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false);
			}
		}
		if (track_names.size () >= 3 && status) {
			status->current = (uint32_t) i;
			status->total = (uint32_t) track_names.size ();
			status->progress = 0.5f;
			status->set_doing_what (_("Creating Tracks"));
			GUIIdle ();
			if (cancelled ()) {
				break;
			}
		}
		finish_bringing_in_material (r, in_chans, out_chans, pos, mode, temporary, track, track_names[i], pgroup_id, instrument);
		if (target_tracks == 1) {
			if (!use_timestamp || !is_audio) {
				pos = pos + r->length ();
			}
		} else {
			track.reset ();
		}
	}
	std::vector<std::shared_ptr<Track>> made;
	for (auto const& w : tracks_made_by_import) {
		if (std::shared_ptr<Track> t = w.lock ()) {
			made.push_back (t);
		}
	}
	tracks_made_by_import.clear ();

	if (cancelled () && !made.empty ()) {
		/* the new tracks go again, and nothing of them stays in the history;
		 * regions left in the region list are harmless */
		_session->abort_reversible_command ();
		std::shared_ptr<RouteList> gone (new RouteList);
		for (auto const& t : made) {
			gone->push_back (t);
		}
		if (track && std::find (made.begin (), made.end (), track) != made.end ()) {
			track.reset ();
		}
		std::set<ZELT::ID> ids;
		for (auto const& t : made) {
			ids.insert (t->id ());
		}
		made.clear ();
		_session->remove_routes (gone);
		gone.reset ();
		/* their playlists go with them (the rows may hold the tracks a little
		 * longer), so that nothing of them is saved */
		for (auto const& pl : _session->playlists ()->all ()) {
			if (ids.count (pl->orig_track_id ())) {
				_session->playlists ()->remove (pl);
			}
		}
		return -1;
	}
	_session->commit_reversible_command ();
	if (!temporary) {
		/* complete: the tracks are the session's like any other */
		for (auto const& t : made) {
			t->presentation_info ().set_transient (false);
		}
	}

	for (auto const& s : kept) {
		SourceFactory::setup_peakfile (s, true);
	}
	return cancelled () ? -1 : 0;
}

int
Editor::finish_bringing_in_material (std::shared_ptr<Region> region, uint32_t in_chans, uint32_t out_chans, timepos_t& pos, Editing::ImportMode mode,
                                     bool temporary, std::shared_ptr<Track>& track, std::string const& track_name, std::string const& pgroup_id,
                                     std::shared_ptr<PluginInfo> instrument)
{
	const bool is_midi = (bool) std::dynamic_pointer_cast<MidiRegion> (region);

	switch (mode) {
	case Editing::ImportAsRegion:
		/* the whole-file region in the region list is all */
		return 0;

	case Editing::ImportToTrack: {
		if (!track) {
			for (TimeAxisView* tv : selection->tracks) {
				RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
				if (rtv && (is_midi ? rtv->is_midi_track () : rtv->is_audio_track ())) {
					track = rtv->track ();
				}
				break;
			}
		}
		if (!track || (bool) std::dynamic_pointer_cast<MidiTrack> (track) != is_midi) {
			/* (a MIDI region has no place on an audio track, nor audio on a MIDI one) */
			return -1;
		}
		std::shared_ptr<Region> copy = RegionFactory::create (region, region->derive_properties (true, false), true);
		if (!copy) {
			return -1;
		}
		copy->set_region_group (Region::_retained_group_id);
		std::shared_ptr<Playlist> pl = track->playlist ();
		pl->clear_changes ();
		pl->clear_owned_changes ();
		pl->add_region (copy, pos, 1.0, false);
		/* what is imported is part of the session */
		_session->widen_session_range (copy->position (), copy->end_position ());
		if (should_ripple ()) {
			/* what lies after the new region moves later by its length (when
			 * rippling all, on the other tracks and the markers too) */
			RegionList exclude;
			exclude.push_back (copy);
			do_ripple (pl, pos, copy->length (), &exclude, { pl });
		}
		pl->rdiff_and_add_command (_session);
		return 0;
	}

	case Editing::ImportAsTrack:
	case Editing::ImportAsTrigger: {
		if (!track) {
			const bool cue = mode == Editing::ImportAsTrigger;
			/* made under its name, so that its playlist (and what is recorded or
			 * written from it) carries the name too */
			const std::string name = track_name.empty () ? region->name () : track_name;
			std::list<std::shared_ptr<Track>> made;
			if (is_midi) {
				MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, instrument, nullptr, nullptr, 1,
				                                             name, PresentationInfo::max_order, Normal, true, cue);
				made.insert (made.end (), mt.begin (), mt.end ());
			} else {
				AudioTrackList at = _session->new_audio_track ((int) in_chans, (int) out_chans, nullptr, 1, name, PresentationInfo::max_order,
				                                               Normal, true, cue);
				made.insert (made.end (), at.begin (), at.end ());
			}
			if (made.empty ()) {
				ZELT::error << string_compose (_("could not create a new track for %1"), region->name ()) << endmsg;
				return -1;
			}
			for (auto const& t : made) {
				/* until the placement is complete (or for good, when the
				 * files are used only for now) */
				t->presentation_info ().set_transient (true);
				tracks_made_by_import.push_back (t);
				if (Config && Config->get_strict_io ()) {
					t->set_strict_io (true);
				}
				if (std::shared_ptr<Playlist> pl = t->playlist ()) {
					pl->set_pgroup_id (pgroup_id);
					pl->PropertyChanged (ZELT::PropertyChange (VELMOR::Properties::name));
				}
			}
			track = made.front ();
			track->set_name (name);
		}

		if (mode == Editing::ImportAsTrigger) {
			std::shared_ptr<Region> copy = RegionFactory::create (region, true, false);
			std::shared_ptr<TriggerBox> box = track->triggerbox ();
			if (!copy || !box) {
				return 0;
			}
			for (uint32_t slot = 0; slot < TriggerBox::default_triggers_per_box; ++slot) {
				TriggerPtr t = box->trigger (slot);
				if (t && !t->has_data ()) {
					if (box->set_from_selection (slot, copy) == 0) {
						VELMOR_UI_UTILS::copy_patch_changes (_session->the_auditioner (), t);
					}
					break;
				}
			}
			return 0;
		}

		/* the track takes a copy: the whole-file region stands for the
		 * source in the source list, the copy is the track's (and the
		 * region list's) */
		std::shared_ptr<Region> copy = RegionFactory::create (region, region->derive_properties (true, false), true);
		if (!copy) {
			return -1;
		}
		std::shared_ptr<Playlist> pl = track->playlist ();
		pl->clear_changes ();
		pl->add_region (copy, pos, 1.0, false);
		_session->widen_session_range (copy->position (), copy->end_position ());
		_session->add_command (new ZELT::StatefulDiffCommand (pl));
		return 0;
	}
	}
	return 0;
}

std::shared_ptr<AudioTrack>
Editor::get_nth_selected_audio_track (int n) const
{
	TrackSelection const& ts = selection->tracks;
	if (ts.empty ()) {
		return std::shared_ptr<AudioTrack> ();
	}
	auto i = ts.begin ();
	while (i != ts.end () && n > 0) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (*i);
		if (rtv && rtv->is_audio_track ()) {
			--n;
		}
		++i;
	}
	TimeAxisView* tv = i == ts.end () ? ts.back () : *i;
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
	return rtv && rtv->is_audio_track () ? rtv->audio_track () : std::shared_ptr<AudioTrack> ();
}

std::shared_ptr<MidiTrack>
Editor::get_nth_selected_midi_track (int n) const
{
	TrackSelection const& ts = selection->tracks;
	if (ts.empty ()) {
		return std::shared_ptr<MidiTrack> ();
	}
	auto i = ts.begin ();
	while (i != ts.end () && n > 0) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (*i);
		if (rtv && rtv->is_midi_track ()) {
			--n;
		}
		++i;
	}
	TimeAxisView* tv = i == ts.end () ? ts.back () : *i;
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
	return rtv && rtv->is_midi_track () ? rtv->midi_track () : std::shared_ptr<MidiTrack> ();
}

std::shared_ptr<Playlist>
Editor::current_playlist () const
{
	/* the clicked row, else the first selected route row */
	TimeAxisView* tv = clicked_routeview ();
	if (!tv) {
		tv = selection->tracks.empty () ? row_under_pointer () : selection->tracks.front ();
	}
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
	return rtv ? rtv->playlist () : std::shared_ptr<Playlist> ();
}

void
Editor::insert_source_list_selection (float times)
{
	if (!_session) {
		return;
	}
	std::shared_ptr<Playlist> pl = current_playlist ();
	std::shared_ptr<Region> region = source_list_single_selection ? source_list_single_selection () : std::shared_ptr<Region> ();
	if (!pl || !region) {
		return;
	}
	const timepos_t at = _get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false);
	_session->begin_reversible_command (_("insert region"));
	pl->clear_changes ();
	pl->clear_owned_changes ();
	if (should_ripple ()) {
		/* what follows makes room for the whole copies first, so that the
		 * copies stay where they are put */
		const int64_t whole = (int64_t) std::fabs (std::trunc (times));
		do_ripple (pl, at, region->length ().scale (Temporal::ratio_t (whole, 1)), nullptr, std::set<std::shared_ptr<Playlist>> ());
	}
	pl->add_region (RegionFactory::create (region, true, false), at, times, _session->config.get_record_mode () == RecNonLayered);
	pl->rdiff_and_add_command (_session);
	_session->commit_reversible_command ();
}
