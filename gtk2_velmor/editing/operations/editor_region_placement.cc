/* Region commands that place, copy or carve regions, or derive new things
 * from them: filling a track to the session end, snapping positions to the
 * grid, closing the gaps between regions, cutting away what lies under a
 * region, range markers from regions, mono regions from a multichannel one,
 * fade lengths from the edit point, duplicating a chosen number of times and
 * bouncing regions into new sources. Each edit is one undo step under its
 * name; an edit that changes nothing leaves none. */

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <set>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"
#include "zelt/memento_command.h"
#include "zelt/strutils.h"

#include "velmor/cues/trigger.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/clip_library.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/operations.h"
#include "velmor/session/session.h"

#include "widgets/dialogs.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"

#include "editing/regions/audio_region_view.h"
#include "editing/editor/editor.h"
#include "editing/context/lazy_command.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

using namespace Editing;
using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

/* the latest end of the regions, where the last of them stops */
timepos_t
after_end_of (RegionSelection const& rs)
{
	// The running maximum starts in the time domain of the first region. The list must not be
	// empty, since front () is read without a check; the callers return early on an empty
	// selection.
	timepos_t e (rs.front ()->region ()->position ().time_domain ());
	for (RegionView* rv : rs) {
		e = std::max (e, rv->region ()->end_position ());
	}
	return e;
}

/* a whole number typed into `spin`, all of the text a number in [lo, hi] */
bool
typed_whole_number (Gtk::SpinButton& spin, long lo, long hi, long& out)
{
	std::string t = spin.get_text ();
	ZELT::strip_whitespace_edges (t);
	// Blank text has to be refused here: strtol would read it as 0 and stop at the terminating
	// null, and 0 lies within both ranges the gap dialog asks for.
	if (t.empty ()) {
		return false;
	}
	// strtol sets errno when a number overflows but does not reset it on success, so an old error
	// would otherwise make a good number fail.
	errno = 0;
	char* end = nullptr;
	const long v = std::strtol (t.c_str (), &end, 10);
	// The whole text has to be used up: "5.5" stops at the point and "12ms" at the m, so both are
	// refused. `out` is written only on success, so a refused value leaves the caller's variable
	// as it was.
	if (errno != 0 || !end || *end != '\0' || v < lo || v > hi) {
		return false;
	}
	out = v;
	return true;
}

} // namespace

// Adds to the current selection without clearing it, so a caller that wants only the new regions
// selected clears it first. A region whose row is null or has no view yet is passed over.
void
Editor::select_regions_as_shown (std::vector<std::pair<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>>> const& made)
{
	for (auto const& m : made) {
		StreamView* sv = m.first ? m.first->view () : nullptr;
		if (!sv) {
			continue;
		}
		if (RegionView* rv = sv->find_view (m.second)) {
			selection->add (rv);
			continue;
		}
		/* the view comes with the playlist's announcement, a moment later;
		 * until then the region is selected by its id */
		selection->regions.pending.push_back (m.second->id ());
	}
}

void
Editor::region_fill_track ()
{
	RegionSelection rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	const timepos_t session_end (_session->current_end_sample ());
	const timepos_t after_end = after_end_of (rs);
	// Regions that already reach the session end leave no room for a copy.
	if (after_end >= session_end) {
		return;
	}
	const timepos_t start = rs.start_time ();
	// The selection is repeated as one block, from its earliest start to its latest end. With
	// regions at 0-100 and 150-200, after_end and span are both 200.
	const timecnt_t span = start.distance (after_end);

	LazyCommand cmd (_session, VELMOR::Operations::region_fill);
	std::vector<std::pair<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>>> made;
	std::set<std::shared_ptr<VELMOR::Playlist>> cleared;
	for (RegionView* rv : rs) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		std::shared_ptr<VELMOR::Playlist> pl = r->playlist ();
		if (!pl) {
			continue;
		}
		// Change records are cleared once per playlist, on first meeting it. Clearing again for a
		// second region of the same playlist would drop the copies just made from the first one
		// out of the undo step.
		if (cleared.insert (pl).second) {
			pl->clear_changes ();
			pl->clear_owned_changes ();
		}
		// A copy taken anew for every region, so that what duplicate_until adds can be told apart
		// by comparison. Copies made for earlier regions already count as old here and are not
		// listed twice.
		const VELMOR::RegionList before = pl->region_list ();
		// Each region keeps its offset within the block: in a block starting at 0 and ending at
		// 200, a region at 150 gets its first copy at 200 + 150 = 350, so the spacing between the
		// regions survives.
		timepos_t at = after_end + start.distance (r->position ());
		pl->duplicate_until (r, at, span, session_end);
		const std::set<std::shared_ptr<VELMOR::Region>> old (before.begin (), before.end ());
		for (std::shared_ptr<VELMOR::Region> const& n : pl->region_list ()) {
			if (!old.count (n)) {
				made.emplace_back (dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ()), n);
			}
		}
	}
	// Leaves before the command is opened and before the selection is cleared, so a fill that
	// placed nothing keeps both the undo history and the selection as they were.
	if (made.empty ()) {
		return;
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : cleared) {
		cmd.open ();
		pl->rdiff_and_add_command (_session);
	}
	selection->clear_regions ();
	select_regions_as_shown (made);
}

void
Editor::snap_regions_to_grid ()
{
	RegionSelection rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	LazyCommand cmd (_session, _("snap regions to grid"));
	std::vector<std::shared_ptr<VELMOR::Playlist>> frozen;
	for (RegionView* rv : rs) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		std::shared_ptr<VELMOR::Playlist> pl = r->playlist ();
		// Freezes each playlist once, and only if it isn't frozen already. One frozen elsewhere
		// stays out of the list, so the thaw at the end undoes just the freezes made here.
		if (pl && std::find (frozen.begin (), frozen.end (), pl) == frozen.end () && !pl->frozen ()) {
			pl->freeze ();
			frozen.push_back (pl);
		}
		timepos_t where (r->position_sample ());
		// snap_to changes `where` in place; the region itself isn't moved until the result has
		// been compared with its present position.
		snap_to (where, Temporal::RoundNearest, SnapToGrid_Unscaled, true);
		if (where == r->position ()) {
			continue;
		}
		// Changes are cleared just before the move, so what goes into the undo step is this move
		// and nothing left from earlier edits.
		r->clear_changes ();
		r->set_position (where);
		cmd.add (r);
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : frozen) {
		pl->thaw (false);
	}
}

void
Editor::close_region_gaps ()
{
	RegionSelection rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	Gtk::Dialog d (_("Close Region Gaps"), false, false);
	Gtk::Table table (2, 3, false);
	table.set_spacings (12);
	table.set_border_width (12);
	Gtk::Label xfade_label (_("Crossfade length"));
	Gtk::Label pullback_label (_("Pull-back length"));
	xfade_label.set_alignment (0, 0.5);
	pullback_label.set_alignment (0, 0.5);
	Gtk::SpinButton xfade (1, 0);
	xfade.set_range (0, 15);
	xfade.set_increments (1, 1);
	xfade.set_value (5);
	Gtk::SpinButton pullback (1, 0);
	pullback.set_range (0, 100);
	pullback.set_increments (1, 1);
	pullback.set_value (30);
	Gtk::Label ms1 (_("ms")), ms2 (_("ms"));
	table.attach (xfade_label, 0, 1, 0, 1, Gtk::FILL, Gtk::FILL);
	table.attach (xfade, 1, 2, 0, 1, Gtk::FILL, Gtk::FILL);
	table.attach (ms1, 2, 3, 0, 1, Gtk::FILL, Gtk::FILL);
	table.attach (pullback_label, 0, 1, 1, 2, Gtk::FILL, Gtk::FILL);
	table.attach (pullback, 1, 2, 1, 2, Gtk::FILL, Gtk::FILL);
	table.attach (ms2, 2, 3, 1, 2, Gtk::FILL, Gtk::FILL);
	d.get_vbox ()->pack_start (table);
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (_("Ok"), Gtk::RESPONSE_ACCEPT);
	d.show_all ();

	/* what was typed, not what the buttons clamped it to: a value that is
	 * not wholly a number in range is refused and the dialog asks again */
	long xfade_ms = 0, pullback_ms = 0;
	for (;;) {
		const int r = run_dialog (d);
		// Any answer other than the two accepting ones, closing the window included, leaves before
		// a region is touched.
		if (r != Gtk::RESPONSE_ACCEPT && r != Gtk::RESPONSE_OK) {
			return;
		}
		const bool x_ok = typed_whole_number (xfade, 0, 15, xfade_ms);
		// The pull-back is only looked at once the crossfade is good, so x_ok alone tells which of
		// the two messages fits.
		const bool p_ok = x_ok && typed_whole_number (pullback, 0, 100, pullback_ms);
		if (x_ok && p_ok) {
			break;
		}
		VelmorMessageDialog msg (x_ok ? _("The pull-back length must be a whole number of milliseconds from 0 to 100")
		                              : _("The crossfade length must be a whole number of milliseconds from 0 to 15"),
		                         false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
		run_dialog (msg);
	}
	d.hide ();
	const samplecnt_t sr = _session->sample_rate ();
	// Milliseconds become samples by whole-number division, which drops the fraction: at 44100, 5
	// ms gives 220500 / 1000 = 220 samples and 30 ms gives 1323.
	close_region_gaps (rs, timecnt_t (xfade_ms * sr / 1000), timecnt_t (pullback_ms * sr / 1000));
}

void
Editor::close_region_gaps (RegionSelection const& chosen, timecnt_t const& crossfade, timecnt_t const& pullback)
{
	// A copy, because sorting would otherwise reorder the caller's list.
	RegionSelection rs = chosen;
	if (!_session || rs.empty ()) {
		return;
	}
	LazyCommand cmd (_session, _("close region gaps"));
	// The loop compares each region only with the one before it, so neighbours on a playlist must
	// come one after the other in rising position.
	rs.sort_by_position_and_track ();
	std::vector<std::shared_ptr<VELMOR::Playlist>> frozen;
	std::shared_ptr<VELMOR::Region> prev;
	for (RegionView* rv : rs) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		std::shared_ptr<VELMOR::Playlist> pl = r->playlist ();
		if (pl && std::find (frozen.begin (), frozen.end (), pl) == frozen.end () && !pl->frozen ()) {
			pl->freeze ();
			frozen.push_back (pl);
		}
		/* a region on a later track starts a new chain */
		if (!prev || r->position () < prev->position () || prev->playlist () != pl) {
			// The first region of a chain has nothing to its left to close up to; it only serves
			// as the earlier neighbour of the next one.
			prev = r;
			continue;
		}
		const timepos_t p = r->position ();
		const timepos_t front = p.earlier (pullback);
		// A pair is left alone if either region is locked, or if the pulled-back start would reach
		// or pass the start of the earlier region, which would then have no length left. The later
		// region still becomes the neighbour for the next pair.
		if (r->locked () || prev->locked () || front <= prev->position ()) {
			prev = r;
			continue;
		}
		// A region in the middle of a chain is trimmed twice: its front in this pass, its end in
		// the next, when it is `prev`. Changes are therefore cleared and added around each trim
		// separately.
		r->clear_changes ();
		r->trim_front (front);
		prev->clear_changes ();
		/* trim_end takes the last position: the earlier region then ends
		 * the crossfade's length after the later one's new start */
		prev->trim_end ((front + crossfade).decrement ());
		if (r->changed ()) {
			cmd.add (r);
		}
		if (prev->changed ()) {
			cmd.add (prev);
		}
		prev = r;
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : frozen) {
		pl->thaw (false);
	}
}

void
Editor::separate_under_selected_regions ()
{
	RegionSelection rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	// The loop holds the regions themselves rather than their views, since cutting up playlists
	// can make views go away.
	const std::list<std::shared_ptr<VELMOR::Region>> regions = rs.regionlist ();
	// Unlike the commands using LazyCommand, this one is opened before it is known whether
	// anything will change, so it must be aborted or committed at the end.
	_session->begin_reversible_command (_("separate region under"));
	std::vector<std::pair<std::shared_ptr<VELMOR::Playlist>, XMLNode*>> playlists;
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		std::shared_ptr<VELMOR::Playlist> pl = r->playlist ();
		if (!pl) {
			continue;
		}
		/* with nothing under it the region stays as it is, layer included */
		bool covers = false;
		std::shared_ptr<VELMOR::RegionList> touched = pl->regions_touched (r->position (), r->end_position ());
		for (std::shared_ptr<VELMOR::Region> const& o : *touched) {
			// Another region counts only if it is unlocked and truly overlaps. For a region at
			// 100-200, one at 50-100 merely touches it and doesn't count, while one at 50-101
			// does.
			covers = covers || (o != r && !o->locked () && o->end_position () > r->position () && o->position () < r->end_position ());
		}
		if (!covers) {
			continue;
		}
		bool met = false;
		for (auto const& p : playlists) {
			met = met || p.first == pl;
		}
		if (!met) {
			// The state before is taken once per playlist, ahead of the first cut. Several regions
			// on one playlist thus share a single before and after, and undo goes back past all
			// their cuts.
			playlists.emplace_back (pl, &pl->get_state ());
			pl->clear_changes ();
			pl->freeze ();
		}
		// The position is kept from before the cut, and the region is put back there afterwards,
		// because the cut runs through its own span too.
		const timepos_t at = r->position ();
		/* the region's own span, ends excluded, cut out of everything under it */
		pl->partition (at, r->end_position (), true);
		pl->add_region (r, at, 1.0, false);
	}
	for (auto const& p : playlists) {
		// The thaw comes before the second state is taken, so that whatever it settles in the
		// playlist is part of the redo state.
		p.first->thaw (false);
		XMLNode& after = p.first->get_state ();
		// Equal states mean nothing to undo, and both nodes are freed here. Otherwise they are
		// handed to the memento command and must not be deleted.
		if (*p.second == after) {
			delete p.second;
			delete &after;
			continue;
		}
		_session->add_command (new ZELT::MementoCommand<VELMOR::Playlist> (*p.first, p.second, &after));
	}
	/* separating under a region that covers nothing else leaves no step */
	if (!_session->abort_empty_reversible_command ()) {
		_session->commit_reversible_command ();
	}
}

bool
Editor::choose_new_marker_name (std::string& name, bool is_range)
{
	// With the preference off no dialog appears and true is returned, so the caller goes on with
	// the name it proposed. False means only that the user backed out, and `name` is then
	// unchanged.
	if (!UIConfiguration::instance ().get_name_new_markers ()) {
		return true;
	}
	VelmorWidgets::Prompter p (true, true);
	p.set_name ("MarkNameWindow");
	p.set_prompt (_("New Name:"));
	p.set_title (is_range ? _("New Range") : _("New Location Marker"));
	p.set_size_request (250, -1);
	p.set_position (UIConfiguration::instance ().get_default_window_position ());
	p.add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	p.set_initial_text (name);
	if (run_dialog (p) != Gtk::RESPONSE_ACCEPT) {
		return false;
	}
	p.get_result (name);
	return true;
}

void
Editor::add_location_from_region ()
{
	RegionSelection rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	VELMOR::Locations* locs = _session->locations ();
	std::string name;
	// A single region lends the range its own name; several get a free name built on "regions".
	if (rs.size () == 1) {
		name = rs.front ()->region ()->name ();
	} else {
		locs->next_available_name (name, _("regions"));
	}
	if (!choose_new_marker_name (name, true)) {
		return;
	}
	XMLNode& before = locs->get_state ();
	// One range spans all the regions, gaps included: 100-200 and 300-400 give a range of 100-400.
	locs->add (new VELMOR::Location (*_session, rs.start_time (), after_end_of (rs), name, VELMOR::Location::IsRangeMarker), true);
	XMLNode& after = locs->get_state ();
	_session->begin_reversible_command (_("add marker"));
	_session->add_command (new ZELT::MementoCommand<VELMOR::Locations> (*locs, &before, &after));
	_session->commit_reversible_command ();
}

void
Editor::add_locations_from_region ()
{
	RegionSelection rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	VELMOR::Locations* locs = _session->locations ();
	// Both states enclose the whole loop, so a single undo takes away every range added by it.
	XMLNode& before = locs->get_state ();
	for (RegionView* rv : rs) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		locs->add (new VELMOR::Location (*_session, r->position (), r->end_position (), r->name (), VELMOR::Location::IsRangeMarker), true);
	}
	XMLNode& after = locs->get_state ();
	// The count is that of the selection: a region acted on only because it is under the pointer
	// leaves it at 0, which also gives the singular name.
	_session->begin_reversible_command (selection->regions.size () < 2 ? _("add marker") : _("add markers"));
	_session->add_command (new ZELT::MementoCommand<VELMOR::Locations> (*locs, &before, &after));
	_session->commit_reversible_command ();
}

void
Editor::split_multichannel_region ()
{
	/* the mono regions appear in the region lists; no track changes */
	std::vector<std::shared_ptr<VELMOR::Region>> made;
	for (RegionView* rv : get_regions_from_selection_and_entered ()) {
		rv->region ()->separate_by_channel (made);
	}
}

void
Editor::set_fade_length (bool in)
{
	// The position is worked out once and used both to pick the regions and to measure the fade,
	// so the two can't disagree.
	const timepos_t pos = region_op_position ();
	set_fade_length_at (in, pos, regions_from_selection_and_edit_point (pos));
}

void
Editor::set_fade_length_at (bool in, timepos_t const& pos, RegionSelection const& rs)
{
	if (!_session || rs.empty ()) {
		return;
	}
	/* one length, measured on the first region, for all of them */
	std::shared_ptr<VELMOR::Region> ref = rs.front ()->region ();
	// Stays 0 when the point is at or before the start for a fade in, or at or after the last
	// sample for a fade out; that zero length is still applied.
	samplecnt_t len = 0;
	if (in) {
		if (pos > ref->position ()) {
			len = ref->position ().distance (pos).samples ();
		}
	} else {
		const samplepos_t p = pos.samples ();
		// The last sample, not the end: a region at 1000 with length 500 has its last sample at
		// 1499, so a point at 1400 gives a fade out of 99 samples.
		const samplepos_t last = ref->position_sample () + ref->length_samples () - 1;
		if (p < last) {
			len = std::max<samplecnt_t> (0, last - p);
		}
	}
	LazyCommand cmd (_session, in ? _("set fade in length") : _("set fade out length"));
	for (RegionView* rv : rs) {
		std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (rv->region ());
		// Regions that aren't audio have no fades to set and are passed over, though the first
		// region still supplies the length whatever its kind.
		if (!ar) {
			continue;
		}
		ar->clear_changes ();
		if (in) {
			ar->set_fade_in_length (len);
			ar->set_fade_in_active (true);
		} else {
			ar->set_fade_out_length (len);
			ar->set_fade_out_active (true);
		}
		if (ar->changed ()) {
			cmd.add (ar);
		}
	}
}

bool
Editor::ask_duplication_count (float& times)
{
	VelmorDialog d (_("Duplicate"), true, false);
	Gtk::HBox row;
	row.set_border_width (6);
	Gtk::Label label (_("Number of duplications:"));
	Gtk::Adjustment adj (1.0, 1.0, 1000000.0, 1.0, 5.0, 0.0);
	// One decimal is shown, so a fractional count such as 2.5 can be entered; this is why `times`
	// is a float.
	Gtk::SpinButton spin (adj, 0.0, 1);
	row.pack_start (label, true, false, 12);
	row.pack_start (spin, true, false, 12);
	d.get_vbox ()->set_spacing (12);
	d.get_vbox ()->pack_start (row);
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (_("Duplicate"), Gtk::RESPONSE_ACCEPT);
	d.set_default_response (Gtk::RESPONSE_ACCEPT);
	// Enter in the number field accepts the dialog just as its button does.
	spin.signal_activate ().connect ([&d] () { d.response (Gtk::RESPONSE_ACCEPT); });
	d.show_all ();
	spin.grab_focus ();
	if (run_dialog (d) != Gtk::RESPONSE_ACCEPT) {
		return false;
	}
	// Text still being typed may not have reached the adjustment yet; update () carries it over
	// before the value is read.
	spin.update ();
	times = (float) adj.get_value ();
	return true;
}

void
Editor::bounce_region_selection (bool with_processing)
{
	if (!_session || selection->regions.empty ()) {
		return;
	}
	// A copy, so that the regions bounced are those selected at the start, even if the selection
	// changes while the dialog is up or sources are being made.
	const RegionSelection rs = selection->regions;
	/* a clip slot is offered only when each region has a track of its own */
	bool shared_route = false;
	std::set<RouteTimeAxisView*> rows;
	for (RegionView* rv : rs) {
		// insert reports false for a row already in the set, so two regions on one track are
		// enough to withdraw the slot.
		shared_route = shared_route || !rows.insert (dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ())).second;
	}
	const bool several = rs.size () > 1;
	BounceChoices choice;
	choice.prompt = several ? _("Prefix for Bounced Regions:") : _("Name for Bounced Region:");
	choice.name = several ? std::string () : rs.front ()->region ()->name ();
	choice.note = _("Bounced Region will appear in the Source list");
	choice.offer_slot = !with_processing && !shared_route;
	// For several regions the text is a prefix and may be empty, as each region's own name follows
	// it. For a single one it is the entire name.
	choice.allow_empty = several;
	std::vector<std::shared_ptr<VELMOR::Track>> tracks;
	for (RouteTimeAxisView* rtv : rows) {
		if (rtv && rtv->track ()) {
			tracks.push_back (rtv->track ());
		}
	}
	if (!ask_bounce_choices (choice, tracks)) {
		return;
	}
	for (RegionView* rv : rs) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
		std::shared_ptr<VELMOR::Track> t = rtv ? rtv->track () : std::shared_ptr<VELMOR::Track> ();
		if (!t) {
			continue;
		}
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		// With the prefix "take-", a region named "vox" is bounced as "take-vox".
		const std::string name = several ? ZELT::string_compose ("%1%2", choice.name, r->name ()) : choice.name;
		const samplepos_t start = r->position_sample ();
		// One past the last sample: a start of 1000 and a length of 500 give 1500.
		const samplepos_t end = start + r->length_samples ();
		VELMOR::InterThreadInfo itt;
		std::shared_ptr<VELMOR::Region> bounced =
		        t->bounce_range (start, end, itt, with_processing ? t->main_outs () : std::shared_ptr<VELMOR::Processor> (), false, name, true);
		// A bounce that yields no region is skipped, and the remaining regions are still bounced.
		if (!bounced) {
			continue;
		}
		place_bounced (*t, bounced, choice, several ? ZELT::string_compose ("%1%2", choice.name, bounced->name ()) : choice.name, r->position ());
	}
}
