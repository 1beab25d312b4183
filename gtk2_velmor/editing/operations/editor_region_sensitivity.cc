/* Which region commands are usable, and the check state of the region
 * toggles, from what the commands would act on: the selected region views,
 * the region view under the pointer and the regions at the edit point. */

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "velmor/media/audio_playlist_source.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/source.h"

#include "zedor2ezu/actions.h"

#include "text/i18n.h"
#include "editing/context/editing.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

using namespace Editing;

namespace {

/* the targets of each region command: 1 the selected region views, 2 the
 * region view under the pointer, 4 the regions at the edit point, 8 a
 * region chosen in the source list */
std::map<std::string, int> const&
region_action_targets ()
{
	// The table is filled on the first call and kept for later ones; a table that has entries
	// counts as built. Each loop below gives one set of targets to a whole list of names, so a
	// command that moves to another list changes its targets with no other edit here.
	static std::map<std::string, int> targets;
	if (!targets.empty ()) {
		return targets;
	}
	const char* selected[] = { "bounce-regions-unprocessed", "combine-regions", "edit-region-dedicated-window", "export-region",
		                   "loudness-analyze-region", "lower-region", "lower-region-to-bottom", "raise-region", "raise-region-to-top",
		                   "set-selection-from-region", "show-region-list-editor", "show-rhythm-ferret", "spectral-analyze-region",
		                   "uncombine-regions" };
	const char* selected_or_entered[] = {
		"add-range-marker-from-region", "add-range-markers-from-region", "alternate-nudge-backward", "alternate-nudge-forward",
		"boost-region-gain", "close-region-gaps", "cut-region-gain", "deinterlace-midi", "duplicate-region", "fork-region",
		"fork-regions-from-unselected", "insert-patch-change", "insert-patch-change-context", "legatize-region", "loop-region",
		"multi-duplicate-region", "naturalize-region", "normalize-region", "nudge-backward", "nudge-backward-by-capture-offset",
		"nudge-forward", "nudge-forward-by-capture-offset", "pitch-shift-region", "play-selected-regions", "quantize-region",
		"region-fill-track", "region-lock", "region-unlock", "remove-overlap", "remove-region", "remove-region-sync", "rename-region",
		"reset-region-gain", "reset-region-gain-envelopes", "reverse-region", "separate-under-region", "sequence-regions",
		"set-loop-from-region", "set-punch-from-region", "set-tempo-from-region", "snap-regions-to-grid", "split-multichannel-region",
		"split-region-at-transients", "strip-region-silence", "tag-selected-regions", "toggle-opaque-region", "toggle-region-fade-in",
		"toggle-region-fade-out", "toggle-region-fades", "toggle-region-gain-envelope-active", "toggle-region-lock", "toggle-region-mute",
		"toggle-region-polarity", "toggle-region-video-lock", "transform-region", "transpose-region", "trim-region-to-loop",
		"trim-region-to-punch", "trim-to-next-region", "trim-to-previous-region"
	};
	const char* selected_or_edit_point[] = { "add-region-cue-marker", "align-regions-end", "align-regions-end-relative", "align-regions-start",
		                                 "align-regions-start-relative", "align-regions-sync", "align-regions-sync-relative",
		                                 "choose-top-region", "choose-top-region-context-menu", "clear-region-cue-markers",
		                                 "make-region-markers-cd", "make-region-markers-global", "place-transient",
		                                 "set-region-sync-position" };
	const char* any[] = { "alternate-set-fade-in-length", "alternate-set-fade-out-length", "set-fade-in-length", "set-fade-out-length",
		              "trim-back", "trim-front" };
	// A name that stood in two lists would keep the targets of the later loop, since each
	// assignment replaces the entry. The lists therefore have to stay disjoint.
	for (const char* n : selected) {
		targets[n] = SelectedRegions;
	}
	for (const char* n : selected_or_entered) {
		targets[n] = SelectedRegions | EnteredRegions;
	}
	for (const char* n : selected_or_edit_point) {
		targets[n] = SelectedRegions | EditPointRegions;
	}
	for (const char* n : any) {
		targets[n] = SelectedRegions | EnteredRegions | EditPointRegions;
	}
	targets["insert-region-from-source-list"] = ListSelection;
	return targets;
}

/* whether some region has a property and whether some lacks it */
struct Seen {
	// Both flags start false, so a property noted for no region gives false from all (). Noting
	// true and then false sets both: all () is false again, yet the caller can still tell this
	// mixed state from one where no region has the property.
	bool yes = false;
	bool no = false;
	void note (bool v) { (v ? yes : no) = true; }
	bool all () const { return yes && !no; }
};

} // namespace

// Works in two stages: each command is first turned on or off by its targets, then the properties
// of the regions in R adjust that answer. The second stage has to follow the first, which sets
// every command in the table and would overwrite it.
void
Editor::sensitize_the_right_region_actions (bool)
{
	Glib::RefPtr<Gtk::ActionGroup> group = ActionManager::get_action_group (X_("Region"));
	if (!group) {
		return;
	}
	/* what the commands would act on, by the queries their handlers use */
	std::vector<RegionView*> R (selection->regions.begin (), selection->regions.end ());
	const bool have_selected = !R.empty ();
	RegionView* entered = entered_region_view ();
	// The view under the pointer joins the list only if it is not selected already, so it counts
	// once. With two views selected and the pointer on one of them R holds 2 entries; with the
	// pointer on a third view it holds 3.
	if (entered && std::find (R.begin (), R.end (), entered) == R.end ()) {
		R.push_back (entered);
	}
	// The callback may be unset, so it is tested before it is called.
	const bool have_list_selection = source_list_single_selection && source_list_single_selection () && current_playlist ();
	bool edit_point_regions = false;
	/* the edit point at the mouse holds only while the pointer is on the
	 * canvas: the regions of the selected rows at its time there */
	if (R.empty () && !selection->tracks.empty () && (_edit_point != EditAtMouse || within_track_canvas)) {
		// This is reached only with no selected and no entered view. As soon as there is one of
		// either, edit_point_regions stays false and the selected rows are not searched.
		RegionSelection at;
		get_regions_at (at, _get_preferred_edit_position (EDIT_IGNORE_NONE, false, !within_track_canvas), selection->tracks);
		R.insert (R.end (), at.begin (), at.end ());
		edit_point_regions = !at.empty ();
	}

	// Raised while this code moves the check marks, because set_active on a toggle action
	// activates it when its state changes. Both ways out below lower it again, and a new early
	// return would have to do the same.
	_updating_region_toggles = true;

	for (auto const& t : region_action_targets ()) {
		Glib::RefPtr<Gtk::Action> a = group->get_action (t.first);
		if (!a) {
			continue;
		}
		const int m = t.second;
		// One matching target is enough. With nothing selected and the pointer on a region,
		// "rename-region" comes on through EnteredRegions, while "raise-region", which takes
		// SelectedRegions alone, stays off. The source list command depends on have_list_selection
		// and on nothing in R.
		bool on = ((m & EditPointRegions) && edit_point_regions) || ((m & ListSelection) && have_list_selection);
		if (have_selected) {
			on = on || (m & SelectedRegions) || (entered && (m & EnteredRegions));
		} else {
			on = on || (entered && (m & EnteredRegions));
		}
		a->set_sensitive (on);
	}

	/* what the regions are */
	bool have_audio = false, have_midi = false, have_compound = false, have_multichannel = false, have_transients = false;
	bool have_unnatural = false, have_gain = false;
	Seen locked, video_locked, muted, opaque, envelope, inverted, fade_in, fade_out;
	for (RegionView* rv : R) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		if (!r) {
			continue;
		}
		std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r);
		if (ar) {
			have_audio = true;
			have_multichannel = have_multichannel || ar->n_channels () > 1;
			have_gain = have_gain || ar->scale_amplitude () != 1.0;
			envelope.note (ar->envelope_active ());
			inverted.note (ar->polarity_inverted ());
			fade_in.note (ar->fade_in_active ());
			fade_out.note (ar->fade_out_active ());
			// An audio region whose first source is itself a playlist source counts as a compound,
			// which is what makes "uncombine-regions" usable further down.
			if (std::dynamic_pointer_cast<VELMOR::AudioPlaylistSource> (ar->source (0))) {
				have_compound = true;
			}
		} else if (std::dynamic_pointer_cast<VELMOR::MidiRegion> (r)) {
			have_midi = true;
		}
		if (std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r)) {
			have_transients = have_transients || !ar->get_transients ().empty ();
		} else {
			have_transients = have_transients || !r->transients ().empty ();
		}
		if (r->source (0)) {
			const Temporal::timepos_t np = r->source (0)->natural_position ();
			// A region is in its natural place when it sits at its source's natural position plus
			// its own start offset. For a source at 1000 and a start of 200 that is 1200, so a
			// region at 1500 sets the flag.
			have_unnatural = have_unnatural || r->position () != np + Temporal::timecnt_t (r->start (), np);
		}
		locked.note (r->locked ());
		video_locked.note (r->video_locked ());
		muted.note (r->muted ());
		opaque.note (r->opaque ());
	}

	// A name missing from the group gives a null action, which off and set_toggle pass over
	// silently. A misspelt name therefore shows up as a command that never changes, not as a
	// crash.
	auto act = [&group] (const char* name) { return group->get_action (name); };
	auto off = [&act] (const char* name) {
		if (Glib::RefPtr<Gtk::Action> a = act (name)) {
			a->set_sensitive (false);
		}
	};
	auto set_toggle = [&act] (const char* name, bool on) {
		if (Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (act (name))) {
			t->set_active (on);
		}
	};
	const char* midi_only[] = { "show-region-list-editor", "quantize-region", "legatize-region", "remove-overlap", "transform-region", "fork-region",
		                    "fork-regions-from-unselected", "insert-patch-change-context", "insert-patch-change", "transpose-region" };
	const char* audio_only[] = { "loudness-analyze-region", "spectral-analyze-region", "reset-region-gain-envelopes", "toggle-region-gain-envelope-active",
		                     "pitch-shift-region", "strip-region-silence", "show-rhythm-ferret", "toggle-region-polarity" };

	/* the Region menu's MIDI submenu, for MIDI regions only */
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (X_("EditorMenu"), X_("RegionMenuMIDI"), false)) {
		a->set_sensitive (have_midi);
	}

	// With no regions the loop over the targets has already turned off all that needs one, and
	// only the source list command can still be on. The check marks are cleared here because that
	// loop does not touch them.
	if (R.empty ()) {
		for (const char* n : { "toggle-region-lock", "toggle-region-video-lock", "toggle-region-mute", "toggle-opaque-region", "toggle-region-fade-in",
		                       "toggle-region-fade-out", "toggle-region-fades" }) {
			set_toggle (n, false);
		}
		for (const char* n : midi_only) {
			off (n);
		}
		for (const char* n : audio_only) {
			off (n);
		}
		_updating_region_toggles = false;
		return;
	}

	if (Glib::RefPtr<Gtk::Action> a = act ("split-region-at-transients")) {
		a->set_sensitive (have_transients);
	}
	if (R.size () > 1) {
		off ("show-region-list-editor");
		off ("rename-region");
		if (Glib::RefPtr<Gtk::Action> a = act ("combine-regions")) {
			a->set_sensitive (true);
		}
	} else {
		// R holds exactly one region here, since the empty case has returned. These commands stay
		// off for it, whatever their targets allowed.
		off ("combine-regions");
		off ("add-range-markers-from-region");
		off ("close-region-gaps");
	}
	// This can only take away: a multichannel region does not turn the command on by itself, it
	// leaves the answer from the targets as it was.
	if (!have_multichannel) {
		off ("split-multichannel-region");
	}
	if (!have_midi) {
		for (const char* n : midi_only) {
			off (n);
		}
	}
	if (Glib::RefPtr<Gtk::Action> a = act ("uncombine-regions")) {
		a->set_sensitive (have_compound);
	}
	if (!have_audio) {
		for (const char* n : audio_only) {
			off (n);
		}
	} else {
		/* a mixed state has no one answer to show: those toggles are off */
		set_toggle ("toggle-region-gain-envelope-active", envelope.all ());
		if (envelope.yes && envelope.no) {
			off ("toggle-region-gain-envelope-active");
		}
		set_toggle ("toggle-region-polarity", inverted.all ());
		if (inverted.yes && inverted.no) {
			off ("toggle-region-polarity");
		}
	}
	if (!have_gain) {
		off ("reset-region-gain");
	}
	// For these four a mixed state only clears the check mark; the command stays usable.
	set_toggle ("toggle-region-lock", locked.all ());
	set_toggle ("toggle-region-video-lock", video_locked.all ());
	set_toggle ("toggle-region-mute", muted.all ());
	set_toggle ("toggle-opaque-region", opaque.all ());
	if (!have_unnatural) {
		off ("naturalize-region");
	}
	// Fades are noted for audio regions alone, so a MIDI region in the list does not count against
	// them. One audio region with its fade in active plus one MIDI region still shows the toggle
	// checked.
	set_toggle ("toggle-region-fade-in", fade_in.all ());
	set_toggle ("toggle-region-fade-out", fade_out.all ());
	// Checked only if both fades are active on every audio region. A region with its fade in
	// active and its fade out inactive sets fade_out.no and leaves it unchecked.
	set_toggle ("toggle-region-fades", (fade_in.yes || fade_out.yes) && !fade_in.no && !fade_out.no);

	_updating_region_toggles = false;
}
