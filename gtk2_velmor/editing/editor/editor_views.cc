/* View commands that change no session data: row heights from presets,
 * fitting rows into the visible height, the twelve saved views, zooming to
 * the selection, the session or its extents, finding a track or bus by
 * name and opening the selected region in its own window. */

#include <limits>

#include <gdk/gdk.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/stripable.h"
#include "velmor/session/session.h"

#include "widgets/dialogs.h"
#include "widgets/misc_widgets.h"
#include "zedor2ezu/utils.h"

#include "config/gui_object_state.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"
#include "editing/context/lazy_command.h"

#include "editing/regions/audio_region_view.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

using namespace Editing;
using ZELT::string_compose;

/* ---- heights and fitting */

void
Editor::set_track_height (int h)
{
	// A copy of the selection, so the loop keeps its own list whatever the height changes set off.
	// h is cast unchecked to the Height enum; the actions registered at the end of the file pass 0
	// to 4.
	TrackSelection ts = selection->tracks;
	for (TimeAxisView* tv : ts) {
		tv->set_height_enum ((TimeAxisView::Height) h, false);
	}
	queue_redisplay_track_views ();
}

// Takes the first source that has something: selected tracks, then the rows of selected regions,
// then, while editing inside a row, the row under the pointer. With both tracks and regions
// selected, the regions are ignored; with none of the three, nothing changes.
void
Editor::fit_selection ()
{
	if (!selection->tracks.empty ()) {
		TrackViewList tl = selection->tracks;
		fit_tracks (tl);
		return;
	}
	if (!selection->regions.empty ()) {
		/* the rows of the selected regions, each once, in the order of
		 * their first selected region */
		TrackViewList tl;
		for (RegionView* rv : selection->regions) {
			TimeAxisView* tv = &rv->get_time_axis_view ();
			if (!tl.contains (tv)) {
				tl.push_back (tv);
			}
		}
		fit_tracks (tl);
		return;
	}
	/* editing inside a row: the row under the pointer */
	if (internal_editing ()) {
		if (TimeAxisView* tv = row_under_pointer ()) {
			TrackViewList tl;
			tl.push_back (tv);
			fit_tracks (tl);
		}
	}
}

// Routes that have no row in the editor are skipped. If none has one, the list stays empty and
// fit_tracks returns without touching the view.
void
Editor::fit_route_group (VELMOR::RouteGroup* g)
{
	if (!g) {
		return;
	}
	TrackViewList rows;
	for (std::shared_ptr<VELMOR::Route> const& r : *g->route_list ()) {
		if (TimeAxisView* tv = time_axis_view_from_stripable (r)) {
			rows.push_back (tv);
		}
	}
	fit_tracks (rows);
}

// Shares the visible height evenly among those given rows that are marked for display, hides what
// lies between them and scrolls to the topmost. Both early returns come before any state is pushed
// or changed, so a call with nothing to fit leaves no visual undo entry.
void
Editor::fit_tracks (TrackViewList& tracks)
{
	if (tracks.empty ()) {
		return;
	}
	uint32_t n = 0;
	double child_heights = 0;
	for (TimeAxisView* tv : tracks) {
		if (!tv->marked_for_display ()) {
			continue;
		}
		++n;
		// Sums what a row occupies beyond its own height. That part is not resized here, so it has
		// to come off the space to be shared.
		child_heights += (double) tv->effective_height () - (double) tv->current_height ();
	}
	if (n == 0) {
		return;
	}
	const uint32_t small = TimeAxisView::preset_height (TimeAxisView::HeightSmall);
	const double room = trackviews_height () - child_heights;
	// With 640 visible, 40 of child heights and 3 rows, room is 600 and each row gets 200. The
	// cast rounds down, so the rows never add up to more than the room. The test for room > 0
	// matters because a negative double must not be converted to an unsigned integer; 0 falls into
	// the branch below instead.
	uint32_t h = room > 0 ? (uint32_t) (room / n) : 0;
	// The message does not stop the fit: the rows are still set to the small preset and together
	// run past the window.
	if (h < small) {
		show_fit_message (_("There are too many tracks to fit in the current window"));
		h = small;
	}

	// Must be taken before the first height change, as this is the view that a visual undo goes
	// back to.
	_visual_undo.push_back (current_visual_state (true));
	// The flag stays raised while heights, hiding and scrolling change, since this function stores
	// the states before and after by itself. The former value is put back at the end, not plain
	// false, so a caller that had already raised it keeps it raised.
	const bool was = _no_save_visual;
	_no_save_visual = true;

	/* the rows in display order, each followed by its child rows */
	std::vector<TimeAxisView*> display;
	for (TimeAxisView* tv : track_views) {
		display.push_back (tv);
		for (std::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
			display.push_back (c.get ());
		}
	}
	// Positions in the flattened list of the first and last fitted rows. With display rows A, B,
	// C, D and tracks holding A and D, first is 0 and last is 3, so B and C are hidden below. Rows
	// before A or after D stay as they are. Child rows have positions of their own and are judged
	// the same way.
	int first = -1, last = -1;
	for (size_t i = 0; i < display.size (); ++i) {
		if (display[i]->marked_for_display () && tracks.contains (display[i])) {
			if (first < 0) {
				first = (int) i;
			}
			last = (int) i;
		}
	}
	for (size_t i = 0; i < display.size (); ++i) {
		TimeAxisView* tv = display[i];
		if (!tv->marked_for_display ()) {
			continue;
		}
		if (tracks.contains (tv)) {
			tv->set_height (h);
		} else if ((int) i > first && (int) i < last) {
			/* so that the fitted rows end up next to each other */
			hide_track_in_display (tv, false);
		}
	}

	redisplay_track_views ();
	/* the first fitted row at the top */
	double top = std::numeric_limits<int32_t>::max ();
	for (TimeAxisView* tv : tracks) {
		if (tv->marked_for_display () && !tv->hidden ()) {
			top = std::min (top, std::floor (tv->y_position ()));
		}
	}
	if (top < std::numeric_limits<int32_t>::max ()) {
		vertical_adjustment.set_value (top);
	}

	// The counterpart of the state pushed to _visual_undo above, taken once heights and scroll
	// position are final.
	_visual_redo.push_back (current_visual_state (true));
	_no_save_visual = was;
	visible_tracks_selector.set_text (_("Sel"));
}

// The dialog does not block: it is shown and the fit carries on. _fit_message owns it, so a later
// message destroys the earlier dialog, and the response handler only hides it instead of deleting
// it from within its own signal.
void
Editor::show_fit_message (std::string const& text)
{
	_fit_message.reset (new VelmorMessageDialog (text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false));
	VelmorMessageDialog* d = _fit_message.get ();
	d->signal_response ().connect ([d] (int) { d->hide (); });
	d->show_all ();
}

/* ---- saved views */

void
Editor::save_visual_state (unsigned n)
{
	// Slots are filled with null pointers up to n. Saving slot 4 first gives five entries, of
	// which 0 to 3 are null; goto_visual_state tests for that.
	while (_saved_views.size () <= n) {
		_saved_views.push_back (std::shared_ptr<VisualState> ());
	}
	_saved_views[n].reset (new VisualState (current_visual_state (true)));
	gdk_beep ();
}

void
Editor::goto_visual_state (unsigned n)
{
	// A slot beyond the list or never saved is ignored without a message.
	if (n < _saved_views.size () && _saved_views[n]) {
		use_visual_state (*_saved_views[n]);
	}
}

// n counts from 0 while the popup counts from 1: slot 0 is announced as "Saved view 1".
void
Editor::start_visual_state_op (unsigned n)
{
	save_visual_state (n);
	VelmorWidgets::PopUp* pup = new VelmorWidgets::PopUp (UIConfiguration::instance ().get_default_window_position (), 1000, true);
	char buf[32];
	snprintf (buf, sizeof (buf), _("Saved view %u"), n + 1);
	pup->set_text (buf);
	pup->touch ();
	_last_view_popup_text = buf;
}

// Cancels nothing, whatever the name says: it is the handler of the goto-visual-state actions and
// recalls slot n.
void
Editor::cancel_visual_state_op (unsigned n)
{
	goto_visual_state (n);
}

/* ---- zoom */

void
Editor::temporal_zoom_selection (ZoomAxis axis)
{
	const bool horizontal = axis == Horizontal || axis == Both;
	const bool vertical = axis == Vertical || axis == Both;
	// Selected tracks alone do not count here; they lead to the zoom step further down.
	if (!selection->regions.empty () || !selection->time.empty ()) {
		if (horizontal) {
			Temporal::timepos_t s, e;
			if (get_selection_extents (s, e)) {
				samplepos_t start = s.samples ();
				samplepos_t end = e.samples ();
				calc_extra_zoom_edges (start, end);
				temporal_zoom_by_sample (start, end);
			}
		}
		if (vertical) {
			fit_selection ();
		}
		// Only after fit_selection, which reads the selection. It is cleared for a horizontal zoom
		// too.
		selection->clear ();
		return;
	}
	if (horizontal) {
		temporal_zoom_step (true);
	}
	if (vertical && !track_views.empty ()) {
		// The range begins 10 above the scroll position: scrolled to 300 with 600 visible, rows
		// touching 290 to 900 are fitted.
		const double y0 = vertical_adjustment.get_value () - 10;
		const double y1 = vertical_adjustment.get_value () + trackviews_height ();
		TrackViewList tl;
		for (TimeAxisView* tv : track_views) {
			if (!tv->hidden () && tv->covered_by_y_range (y0, y1)) {
				tl.push_back (tv);
			}
		}
		fit_tracks (tl);
	}
}

void
Editor::temporal_zoom_session ()
{
	if (!_session) {
		return;
	}
	samplepos_t start = _session->current_start_sample ();
	samplepos_t end = _session->current_end_sample ();
	// While recording, the stored end can lie behind the playhead. At 48000 samples per second
	// with the playhead at 960000 and the end at 480000, the end becomes 960000 + 5 * 48000 =
	// 1200000. A range of 0 to 0 first gets the record location as its start.
	if (_session->actively_recording ()) {
		const samplepos_t ph = _playhead_cursor ? _playhead_cursor->current_sample () : 0;
		if (start == 0 && end == 0) {
			start = _session->record_location ();
		}
		if (end < ph) {
			end = ph + 5 * _session->sample_rate ();
		}
	}
	// A range of 0 to 0 means there is nothing to show, and the zoom is left as it is.
	if (end >= start && !(start == 0 && end == 0)) {
		calc_extra_zoom_edges (start, end);
		temporal_zoom_by_sample (start, end);
	}
}

// Works like temporal_zoom_session on a wider range, but without falling back to the record
// location when both ends are 0.
void
Editor::temporal_zoom_extents ()
{
	if (!_session) {
		return;
	}
	/* the session range widened by the shown tracks' regions */
	const std::pair<Temporal::timepos_t, Temporal::timepos_t> ext = session_gui_extents (false);
	samplepos_t start = ext.first.samples ();
	samplepos_t end = ext.second.samples ();
	if (_session->actively_recording ()) {
		const samplepos_t ph = _playhead_cursor ? _playhead_cursor->current_sample () : 0;
		if (end < ph) {
			end = ph + 5 * _session->sample_rate ();
		}
	}
	if (end >= start && !(start == 0 && end == 0)) {
		calc_extra_zoom_edges (start, end);
		temporal_zoom_by_sample (start, end);
	}
}

// An edit point that follows the mouse makes the edit focus the same as the mouse focus, so
// callers need not check for that pair.
ZoomFocus
Editor::effective_zoom_focus () const
{
	const ZoomFocus zf = zoom_focus ();
	if (zf == ZoomFocusEdit && _edit_point == EditAtMouse) {
		return ZoomFocusMouse;
	}
	return zf;
}

/* ---- renaming a region */

void
Editor::rename_region ()
{
	const RegionSelection rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	/* the first region only */
	std::shared_ptr<VELMOR::Region> region = rs.front ()->region ();
	VelmorWidgets::Prompter d (true, true);
	d.set_title (_("Rename Region"));
	d.set_prompt (_("New name:"));
	d.get_vbox ()->set_border_width (12);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	d.set_default_response (Gtk::RESPONSE_ACCEPT);
	d.set_size_request (300, -1);
	d.set_initial_text (region->name (), true);
	d.show_all ();
	// dialog_answer, when set, supplies the response in place of the modal loop; the other dialogs
	// here do the same.
	const int r = dialog_answer ? dialog_answer (d) : d.run ();
	d.hide ();
	if (r != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	std::string name;
	d.get_result (name, true);
	rename_region_to (region, name);
}

// Returns true on every path, even when there is nothing to rename. The region comes from
// _clicked_regionview, not from the arguments.
bool
Editor::mouse_rename_region (VelmorCanvas::Item*, GdkEvent*)
{
	if (!_session || !_clicked_regionview) {
		return true;
	}
	// The shared pointer keeps the region alive while the dialog runs, even if its view goes away
	// meanwhile.
	std::shared_ptr<VELMOR::Region> region = _clicked_regionview->region ();
	VelmorWidgets::Prompter d (false, true);
	d.set_prompt (_("Name for region:"));
	d.set_initial_text (region->name ());
	d.add_button (_("Rename"), Gtk::RESPONSE_ACCEPT);
	/* usable once the name was edited */
	d.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	d.show_all ();
	const int r = dialog_answer ? dialog_answer (d) : d.run ();
	d.hide ();
	if (r == Gtk::RESPONSE_ACCEPT) {
		std::string name;
		d.get_result (name, true);
		rename_region_to (region, name);
	}
	return true;
}

void
Editor::rename_region_to (std::shared_ptr<VELMOR::Region> const& region, std::string const& name)
{
	// An empty or unchanged name ends here, before any command is made, so it leaves no undo step.
	if (name.empty () || name == region->name ()) {
		return;
	}
	// Earlier changes are cleared before the name is set, so that the command below records the
	// renaming alone.
	region->clear_changes ();
	if (!region->set_name (name)) {
		VelmorMessageDialog msg (_("Rename failed. Check for characters such as '/' or ':'"), false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		if (dialog_answer) {
			dialog_answer (msg);
		} else {
			msg.run ();
		}
		return;
	}
	/* a new name is an edit like any other: it can be undone */
	LazyCommand cmd (_session, _("rename region"));
	cmd.add (region);
}

/* ---- finding a track or bus */

void
Editor::find_and_display_track ()
{
	if (!_session) {
		return;
	}
	VelmorDialog d (_("Find Track/Bus"), true, false);
	Gtk::HBox row;
	row.set_spacing (12);
	row.set_border_width (12);
	Gtk::Label label (_("Name:"));
	Gtk::Entry entry;
	entry.set_activates_default (true);
	row.pack_start (label, false, false);
	row.pack_start (entry, true, true);
	d.get_vbox ()->set_spacing (12);
	d.get_vbox ()->set_border_width (12);
	d.get_vbox ()->pack_start (row, false, false);
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	d.set_default_response (Gtk::RESPONSE_OK);

	/* completes from every stripable's name, in the session's order */
	Glib::RefPtr<Gtk::ListStore> names;
	Gtk::TreeModelColumnRecord cols;
	Gtk::TreeModelColumn<Glib::ustring> name_col;
	cols.add (name_col);
	names = Gtk::ListStore::create (cols);
	VELMOR::StripableList sl;
	_session->get_stripables (sl, VELMOR::PresentationInfo::AllStripables);
	for (std::shared_ptr<VELMOR::Stripable> const& s : sl) {
		(*names->append ())[name_col] = s->name ();
	}
	Glib::RefPtr<Gtk::EntryCompletion> completion = Gtk::EntryCompletion::create ();
	completion->set_model (names);
	completion->set_text_column (name_col);
	completion->set_minimum_key_length (1);
	completion->set_inline_completion (true);
	completion->set_inline_selection (true);
	// Matches anywhere in the name and regardless of case: "bass" finds "Sub Bass". name_col is
	// captured by reference, so the completion must not outlive this function.
	completion->set_match_func ([&name_col] (Glib::ustring const& key, Gtk::TreeModel::const_iterator const& it) {
		const Glib::ustring n = Glib::ustring ((*it)[name_col]).casefold ();
		return n.find (key.casefold ()) != Glib::ustring::npos;
	});
	entry.set_completion (completion);

	d.show_all ();
	const int r = dialog_answer ? dialog_answer (d) : d.run ();
	d.hide ();
	if (r != Gtk::RESPONSE_OK) {
		return;
	}
	// Looks up the entry's text as it stands, whether completed or typed. An unknown name, or a
	// stripable without a row, closes the dialog with no further effect.
	std::shared_ptr<VELMOR::Stripable> s = _session->stripable_by_name (entry.get_text ());
	if (!s) {
		return;
	}
	if (StripableTimeAxisView* row_view = get_stripable_time_axis_by_id (s->id ())) {
		ensure_time_axis_view_is_visible (*row_view, true);
	}
}

/* ---- the region's own window */

void
Editor::edit_region_in_dedicated_window ()
{
	// Stops at the first audio or MIDI region; views of other kinds are passed over.
	for (RegionView* rv : selection->regions) {
		if (dynamic_cast<AudioRegionView*> (rv)) {
			rv->show_region_editor ();
			return;
		}
		if (dynamic_cast<MidiRegionView*> (rv)) {
			/* the notes of the selected MIDI regions, in the piano roll */
			pianoroll_edit ();
			return;
		}
	}
}

void
Editor::edit_region (RegionView* rv)
{
	// This preference comes before the null check because the zoom works on the selection and does
	// not need rv.
	if (UIConfiguration::instance ().get_use_double_click_to_zoom_to_selection ()) {
		temporal_zoom_selection (Both);
		return;
	}
	if (!rv) {
		return;
	}
	// The bottom pane is given rv, whereas the dedicated window takes its region from the
	// selection. Only OpenBottomPane shows a hidden pane; PreferBottomPane uses the window in that
	// case.
	switch (UIConfiguration::instance ().get_region_edit_disposition ()) {
	case BottomPaneOnly:
		maybe_edit_region_in_bottom_pane (*rv);
		break;
	case OpenBottomPane:
		if (!editor_props_shown ()) {
			show_editor_props (true);
		}
		maybe_edit_region_in_bottom_pane (*rv);
		break;
	case PreferBottomPane:
		if (editor_props_shown ()) {
			maybe_edit_region_in_bottom_pane (*rv);
		} else {
			edit_region_in_dedicated_window ();
		}
		break;
	case NeverBottomPane:
		edit_region_in_dedicated_window ();
		break;
	}
}

/* ---- the actions */

void
Editor::register_view_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = _editor_actions;
	// The order is part of the meaning: the index is what set_track_height casts to
	// TimeAxisView::Height, so both arrays must stay in step with that enum.
	const char* heights[] = { N_("Largest"), N_("Larger"), N_("Large"), N_("Normal"), N_("Small") };
	const char* names[] = { "track-height-largest", "track-height-larger", "track-height-large", "track-height-normal", "track-height-small" };
	for (int i = 0; i < 5; ++i) {
		reg_sens (g, names[i], _(heights[i]), sigc::bind (sigc::mem_fun (*this, &Editor::set_track_height), i));
	}
	reg_sens (g, "zoom-to-selection", _("Zoom to Selection"), sigc::bind (sigc::mem_fun (*this, &Editor::temporal_zoom_selection), Both));
	reg_sens (g, "zoom-to-selection-horiz", _("Zoom to Selection (Horizontal)"),
	          sigc::bind (sigc::mem_fun (*this, &Editor::temporal_zoom_selection), Horizontal));
	// Action names and labels run from 1 to 12, slots from 0 to 11: "save-visual-state-12" writes
	// slot 11, and "goto-visual-state-12" reads it back.
	for (unsigned n = 1; n <= 12; ++n) {
		reg_sens (g, string_compose ("save-visual-state-%1", n).c_str (), string_compose (_("Save View %1"), n).c_str (),
		          sigc::bind (sigc::mem_fun (*this, &Editor::start_visual_state_op), n - 1));
		reg_sens (g, string_compose ("goto-visual-state-%1", n).c_str (), string_compose (_("Go to View %1"), n).c_str (),
		          sigc::bind (sigc::mem_fun (*this, &Editor::cancel_visual_state_op), n - 1));
	}
	reg_sens (g, "find-and-display-stripable", _("Find & Display Track/Bus..."), sigc::mem_fun (*this, &Editor::find_and_display_track));
}
