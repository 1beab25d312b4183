/* Cue markers of regions (kept in their sources): adding one at the edit
 * point, removing one, clearing a region's, turning them into session
 * markers; and removing the gaps between regions on the selected tracks. */

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "zelt/memento_command.h"
#include "zelt/xml.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/source.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "program/actions.h"
#include "text/i18n.h"
#include "windows/velmor_dialog.h"

#include "editing/context/lazy_command.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

/* the state a cue memento holds: the source's id and its cue markers */
XMLNode*
cue_state (VELMOR::Source& s)
{
	// Holds just the id and the markers, so a cue edit does not carry the rest of the source's
	// state into the undo history. The caller owns the returned node.
	XMLNode* n = new XMLNode ("Source");
	n->set_property ("id", s.id ().to_s ());
	XMLNode& full = s.get_state ();
	if (XMLNode* cues = full.child ("Cues")) {
		n->add_child_copy (*cues);
	} else {
		// An empty child stands for a source without markers, so that state is recorded explicitly
		// too.
		n->add_child ("Cues");
	}
	// get_state returns a reference to a node that this function must free; the markers were
	// copied out of it above.
	delete &full;
	return n;
}

/* a number of seconds, all of the text, finite and not negative; false otherwise */
bool
parse_seconds (std::string const& text, double& out, bool& negative)
{
	const char* s = text.c_str ();
	char* end = nullptr;
	errno = 0;
	const double v = std::strtod (s, &end);
	negative = false;
	// Text without a number leaves `end` at `s`, "1e999" sets ERANGE, and "inf" parses but is not
	// finite.
	if (end == s || errno == ERANGE || !std::isfinite (v)) {
		return false;
	}
	// strtod skips leading blanks itself, so only trailing ones are handled here: "0.5 " passes
	// and "0.5s" fails.
	while (*end == ' ' || *end == '\t') {
		++end;
	}
	if (*end != '\0') {
		return false;
	}
	// A negative number still returns true, with the flag set, so that the caller can show a
	// different message for it than for text that is no number.
	negative = v < 0;
	out = v;
	return true;
}

} // namespace

VELMOR::CueMarkers
Editor::region_cue_markers (std::shared_ptr<VELMOR::Region> const& r)
{
	VELMOR::CueMarkers out;
	// Marker positions are in source time, so they are compared with the stretch of source that
	// the region plays. With a start of 10 and a length of 5, a marker at 10 is included and one
	// at 15 is not.
	const timepos_t start = r->start ();
	const timepos_t end = start + r->length ();
	for (std::shared_ptr<VELMOR::Source> const& s : r->sources ()) {
		for (VELMOR::CueMarker const& m : s->cue_markers ()) {
			if (m.position () >= start && m.position () < end) {
				out.insert (m);
			}
		}
	}
	return out;
}

void
Editor::add_region_marker ()
{
	if (!_session) {
		return;
	}
	// Position and regions are fixed before the dialog runs, so the marker goes where the edit
	// point was when the command was given, even if it moves while the name is typed.
	const timepos_t where = _get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false);
	std::list<std::shared_ptr<VELMOR::Region>> regions = operation_regions (where);

	VelmorDialog d (_("New Cue Marker Name"), true, false);
	Gtk::Entry entry;
	entry.set_name ("CueMarkerNameEntry");
	entry.set_activates_default (true);
	d.get_vbox ()->pack_start (entry, false, false);
	entry.show ();
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	d.set_default_response (Gtk::RESPONSE_OK);
	if (run_dialog (d) != Gtk::RESPONSE_OK) {
		return;
	}
	const std::string name = entry.get_text ();
	if (name.empty ()) {
		return;
	}
	if (_session->actively_recording ()) {
		/* the regions being recorded do not exist yet: the session keeps the
		 * marker (at its timeline position) for the takes that will hold it */
		_session->add_pending_cue_marker (VELMOR::CueMarker (name, where));
		if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (X_("Region"), X_("add-region-cue-marker"), false)) {
			act->set_sensitive (true);
		}
		return;
	}
	LazyCommand cmd (_session, _("add cue marker"));
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		// The region's end is exclusive: for one from 10 to 20, an edit point at 10 qualifies and
		// one at 20 does not.
		if (r->position () > where || r->end_position () <= where) {
			continue;
		}
		// From timeline to source time: a region at 100 that starts 30 into its source, marked at
		// 120, gets its marker at 30 + 20 = 50.
		const timepos_t at = r->start () + r->position ().distance (where);
		for (std::shared_ptr<VELMOR::Source> const& s : r->sources ()) {
			// The old state has to be captured before the marker is added; if the source refuses
			// the marker no command takes the node, and it is deleted here.
			XMLNode* before = cue_state (*s);
			if (s->add_cue_marker (VELMOR::CueMarker (name, at))) {
				cmd.add (new ZELT::MementoCommand<VELMOR::Source> (*s, before, cue_state (*s)));
			} else {
				delete before;
			}
		}
	}
}

void
Editor::remove_region_marker (VELMOR::CueMarker& marker)
{
	if (!_session) {
		return;
	}
	remove_cue_marker_from (operation_regions (_get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false)), marker, _("remove cue marker"));
}

// Every path returns false, which makes a GLib idle or timeout handler run just once.
bool
Editor::really_remove_region_marker (VelmorMarker* m)
{
	if (!_session) {
		return false;
	}
	/* the view that drew the marker, if both are still there (the marker is
	 * only compared, never used: it may be gone by now) */
	RegionView* rv = 0;
	// The empty text serves as a "not found" value, tested after the search.
	VELMOR::CueMarker cm {std::string (), timepos_t ()};
	for (TimeAxisView* tv : track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->view ()) {
			continue;
		}
		for (RegionView* v : rtv->view ()->region_views ()) {
			if (v->find_model_cue_marker (m, cm)) {
				rv = v;
				break;
			}
		}
		// The inner break leaves only the loop over one row's regions; this one ends the search
		// over the rows.
		if (rv) {
			break;
		}
	}
	if (!rv || cm.text ().empty ()) {
		return false;
	}
	/* from the region the marker was shown on, whatever is selected */
	remove_cue_marker_from ({ rv->region () }, cm, _("remove region marker"));
	return false;
}

void
Editor::remove_cue_marker_from (std::list<std::shared_ptr<VELMOR::Region>> const& regions, VELMOR::CueMarker const& marker, std::string const& undo_name)
{
	// All sources that held the marker are gathered under this one command, each with its own
	// before and after state.
	LazyCommand cmd (_session, undo_name);
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		for (std::shared_ptr<VELMOR::Source> const& s : r->sources ()) {
			XMLNode* before = cue_state (*s);
			if (s->remove_cue_marker (marker)) {
				cmd.add (new ZELT::MementoCommand<VELMOR::Source> (*s, before, cue_state (*s)));
			} else {
				delete before;
			}
		}
	}
}

void
Editor::clear_region_markers ()
{
	if (!_session) {
		return;
	}
	LazyCommand cmd (_session, _("clear cue markers"));
	for (std::shared_ptr<VELMOR::Region> const& r : operation_regions (_get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false))) {
		// Only markers inside the part of the source that the region plays are cleared; those in
		// trimmed-off parts stay. The list is a separate collection, so removing markers from the
		// sources does not disturb the loop over it.
		const VELMOR::CueMarkers markers = region_cue_markers (r);
		if (markers.empty ()) {
			continue;
		}
		for (std::shared_ptr<VELMOR::Source> const& s : r->sources ()) {
			/* the state before any removal, so that undo brings back all of it */
			XMLNode* before = cue_state (*s);
			bool removed = false;
			for (VELMOR::CueMarker const& m : markers) {
				// The removal stands to the left of the || on purpose: the other way round, the
				// first success would short-circuit the rest and leave the remaining markers in
				// place.
				removed = s->remove_cue_marker (m) || removed;
			}
			if (removed) {
				cmd.add (new ZELT::MementoCommand<VELMOR::Source> (*s, before, cue_state (*s)));
			} else {
				delete before;
			}
		}
	}
}

void
Editor::make_region_markers_global (bool as_cd_markers)
{
	if (!_session) {
		return;
	}
	VELMOR::Locations* locs = _session->locations ();
	// Taken before the first location is added, since this is what undo returns to; it is freed
	// below if no marker turns up.
	XMLNode* before = &locs->get_state ();
	bool any = false;
	for (std::shared_ptr<VELMOR::Region> const& r : operation_regions (_get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false))) {
		for (VELMOR::CueMarker const& m : region_cue_markers (r)) {
			// The reverse of the sum in add_region_marker: a marker at 50 in a region at 100 with
			// a start of 30 lands at 100 + 20 = 120.
			const timepos_t at = r->position () + r->start ().distance (m.position ());
			const VELMOR::Location::Flags f = as_cd_markers ? VELMOR::Location::Flags (VELMOR::Location::IsMark | VELMOR::Location::IsCDMarker)
			                                                : VELMOR::Location::IsMark;
			locs->add (new VELMOR::Location (*_session, at, at, m.text (), f), false);
			any = true;
		}
	}
	if (!any) {
		delete before;
		return;
	}
	// The step can be opened after the locations were added because the two saved states carry the
	// whole change. Opening it only now leaves no step when there was nothing to convert.
	_session->begin_reversible_command (_("region markers -> global markers"));
	_session->add_command (new ZELT::MementoCommand<VELMOR::Locations> (*locs, before, &locs->get_state ()));
	_session->commit_reversible_command ();
}

void
Editor::do_remove_gaps ()
{
	if (!_session) {
		return;
	}
	VelmorDialog d (_("Remove Gaps"), true, false);
	Gtk::VBox box (false, 12);
	box.set_border_width (12);
	Gtk::HBox row1 (false, 12), row2 (false, 12);
	Gtk::Label l1 (_("Smallest gap size to remove (seconds):")), l2 (_("Leave a gap of(seconds):"));
	Gtk::Entry threshold_entry, leave_entry;
	threshold_entry.set_name ("RemoveGapsThreshold");
	leave_entry.set_name ("RemoveGapsLeave");
	leave_entry.set_activates_default (true);
	row1.pack_start (l1, true, true);
	row1.pack_start (threshold_entry, false, false);
	row2.pack_start (l2, true, true);
	row2.pack_start (leave_entry, false, false);
	Gtk::CheckButton markers (_("Shift global markers too"));
	box.pack_start (row1, false, false);
	box.pack_start (row2, false, false);
	box.pack_start (markers, false, false);
	d.get_vbox ()->pack_start (box, false, false);
	box.show_all ();
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	d.set_default_response (Gtk::RESPONSE_OK);

	double threshold = 0, leave = 0;
	// The same dialog is run again after a bad entry, so what was typed is kept. The threshold is
	// checked first, and only one problem is reported per round; any answer but OK leaves without
	// changing anything.
	while (true) {
		if (run_dialog (d) != Gtk::RESPONSE_OK) {
			return;
		}
		bool negative = false;
		if (!parse_seconds (threshold_entry.get_text (), threshold, negative)) {
			show_render_message ("", _("The threshold value you entered is not a number"));
			continue;
		}
		if (negative) {
			show_render_message ("", _("The threshold value must be larger than or equal to zero"));
			continue;
		}
		if (!parse_seconds (leave_entry.get_text (), leave, negative)) {
			show_render_message ("", _("The leave-gap value you entered is not a number"));
			continue;
		}
		if (negative) {
			show_render_message ("", _("The leave-gap value must be larger than or equal to zero"));
			continue;
		}
		break;
	}
	d.hide ();
	const samplecnt_t sr = _session->sample_rate ();
	// Seconds become whole samples, rounded down: 0.5 at a rate of 44100 is 22050 samples, and
	// anything shorter than one sample becomes 0.
	remove_gaps (timecnt_t ((samplepos_t) std::floor (threshold * sr)), timecnt_t ((samplepos_t) std::floor (leave * sr)), markers.get_active ());
}

void
Editor::remove_gap_marker_callback (timepos_t at, timecnt_t distance)
{
	// The distance arrives as the amount by which a gap shrank; negated, it moves the locations
	// earlier along with the regions.
	_session->locations ()->ripple (at, -distance, false);
}

void
Editor::remove_gaps (timecnt_t const& threshold, timecnt_t const& leave, bool markers)
{
	if (!_session) {
		return;
	}
	std::vector<std::shared_ptr<VELMOR::Playlist>> playlists;
	for (TimeAxisView* tv : region_op_tracks ().filter_to_unique_playlists ()) {
		std::shared_ptr<VELMOR::Playlist> pl = static_cast<RouteTimeAxisView*> (tv)->playlist ();
		// Several rows can show one playlist; it is listed once so that its gaps are processed and
		// its changes recorded a single time.
		if (pl && std::find (playlists.begin (), playlists.end (), pl) == playlists.end ()) {
			playlists.push_back (pl);
		}
	}
	if (playlists.empty ()) {
		return;
	}
	VELMOR::Locations* locs = _session->locations ();
	// A null `before` also tells the end of this method that the markers were left alone.
	XMLNode* before = markers ? &locs->get_state () : nullptr;
	_session->begin_reversible_command (_("remove gaps"));
	for (std::shared_ptr<VELMOR::Playlist> const& pl : playlists) {
		// Changes recorded earlier are dropped first, so that the diff taken after the removal
		// covers this edit alone.
		pl->clear_changes ();
		pl->clear_owned_changes ();
		// Only the first playlist moves the markers. If each did, two playlists that both close a
		// gap of 2 seconds would pull a later marker back by 4.
		if (markers && pl == playlists.front ()) {
			pl->remove_gaps (threshold, leave, [this] (timepos_t at, timecnt_t d) { remove_gap_marker_callback (at, d); });
		} else {
			pl->remove_gaps (threshold, leave, [] (timepos_t, timecnt_t) {});
		}
		pl->rdiff_and_add_command (_session);
	}
	if (before) {
		XMLNode* after = &locs->get_state ();
		// Compares the contents of the two states, not their addresses; when no location moved,
		// both nodes are still owned here and are freed.
		if (*before == *after) {
			delete before;
			delete after;
		} else {
			_session->add_command (new ZELT::MementoCommand<VELMOR::Locations> (*locs, before, after));
		}
	}
	/* nothing moved: the empty step is dropped */
	_session->commit_reversible_command ();
}

void
Editor::register_cue_actions (Glib::RefPtr<Gtk::ActionGroup> r)
{
	reg_sens (r, "add-region-cue-marker", _("Add Region Cue Marker"), sigc::mem_fun (*this, &Editor::add_region_marker));
	reg_sens (r, "clear-region-cue-markers", _("Clear Region Cue Markers"), sigc::mem_fun (*this, &Editor::clear_region_markers));
	// The lambdas supply the flag that tells the two conversions apart, as an action's handler is
	// called without arguments.
	reg_sens (r, "make-region-markers-global", _("Convert Region Cue Markers to Location Markers"), [this] () { make_region_markers_global (false); });
	reg_sens (r, "make-region-markers-cd", _("Convert Region Cue Markers to CD Markers"), [this] () { make_region_markers_global (true); });
	// This one works on tracks, not regions, so it goes into the editor's own group and is listed
	// with the actions that depend on a track selection.
	ActionManager::track_selection_sensitive_actions.push_back (
	        reg_sens (_editor_actions, "remove-gaps", _("Remove Gaps"), sigc::mem_fun (*this, &Editor::do_remove_gaps)));
}
