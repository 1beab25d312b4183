/* Small commands on rows and on the whole window: the MIDI input of the
 * selected MIDI tracks, the rows' automation and layer display, the
 * playlist selector, and locking the program behind a window that only its
 * button closes. */

#include <gtkmm/dialog.h>
#include <gtkmm/image.h>

#include "zelt/compose.h"

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "widgets/velmor_button.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

using ZELT::string_compose;

namespace {

/* the selected rows, else every row, in their order */
TrackViewList
rows_to_toggle (TrackSelection const& selected, TrackViewList const& all)
{
	// Both branches hand back a copy, so a caller's loop does not depend on the selection or
	// track_views staying unchanged meanwhile.
	return selected.empty () ? all : TrackViewList (selected);
}

} // namespace

// Gathers the selected rows that are MIDI tracks and hands them to the session with one common
// state, so tracks that differed are asked for the same one. Suppose A has its input on and B,
// later in the selection, has it off: B gives onoff = true, and both are sent with true.
void
Editor::toggle_midi_input_active (bool flip_others)
{
	if (!_session) {
		return;
	}
	std::shared_ptr<VELMOR::RouteList> rl (new VELMOR::RouteList);
	bool onoff = false;
	for (TimeAxisView* tv : selection->tracks) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->is_midi_track ()) {
			continue;
		}
		std::shared_ptr<VELMOR::MidiTrack> mt = rtv->midi_track ();
		rl->push_back (mt);
		/* the last one decides */
		onoff = !mt->input_active ();
	}
	// Reached with an empty list too, when no MIDI track is selected; onoff is then false.
	_session->set_exclusive_input_active (rl, onoff, flip_others);
}

// Works in two passes because the direction has to be known before a row changes. One displayed
// automation lane on any of the rows makes the command hide automation on all route rows; without
// one they all show what automation they have.
void
Editor::toggle_all_existing_automation ()
{
	TrackViewList rows = rows_to_toggle (selection->tracks, track_views);
	bool some_shown = false;
	for (TimeAxisView* tv : rows) {
		for (std::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
			if (std::dynamic_pointer_cast<AutomationTimeAxisView> (c) && c->marked_for_display ()) {
				some_shown = true;
			}
		}
	}
	for (TimeAxisView* tv : rows) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv) {
			continue;
		}
		if (some_shown) {
			rtv->hide_all_automation ();
		} else {
			rtv->show_existing_automation ();
		}
	}
	queue_redisplay_track_views ();
}

// Looks first, then changes. Tracks that share one display are each toggled, while a mixture is
// evened out: one stacked and one overlaid track set both flags, and both rows go to Overlaid.
void
Editor::toggle_layer_display ()
{
	TrackViewList rows = rows_to_toggle (selection->tracks, track_views);
	bool stacked = false, overlaid = false;
	for (TimeAxisView* tv : rows) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->is_track ()) {
			continue;
		}
		if (rtv->layer_display () == StreamView::Overlaid) {
			overlaid = true;
		} else {
			stacked = true;
		}
	}
	for (TimeAxisView* tv : rows) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->view ()) {
			continue;
		}
		if (stacked && overlaid) {
			rtv->set_layer_display (StreamView::Overlaid);
		} else {
			rtv->toggle_layer_display ();
		}
	}
}

// Takes an int that is cast unchecked, so d has to be a StreamView::LayerDisplay value. Rows
// without a stream view are passed over.
void
Editor::set_rows_layer_display (int d)
{
	for (TimeAxisView* tv : rows_to_toggle (selection->tracks, track_views)) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->view ()) {
			rtv->set_layer_display ((StreamView::LayerDisplay) d);
		}
	}
}

void
Editor::layer_display_overlaid ()
{
	set_rows_layer_display (StreamView::Overlaid);
}

void
Editor::layer_display_stacked ()
{
	set_rows_layer_display (StreamView::Stacked);
}

void
Editor::launch_playlist_selector ()
{
	// front () on an empty list is undefined, hence the early return. With several rows selected,
	// the first one alone is looked at.
	if (selection->tracks.empty ()) {
		return;
	}
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (selection->tracks.front ());
	if (rtv && rtv->is_track ()) {
		rtv->show_playlist_selector ();
	}
}

/* ---- locking the program */

void
Editor::lock ()
{
	// The dialog is built on the first lock and reused after that, so the unlock handler is
	// connected once.
	if (!_lock_dialog) {
		_lock_dialog.reset (new Gtk::Dialog (string_compose (_("%1: Locked"), PROGRAM_NAME), true, false));
		Gtk::Image* padlock = Gtk::manage (new Gtk::Image (VELMOR_UI_UTILS::get_icon ("padlock_closed")));
		_lock_dialog->get_vbox ()->pack_start (*padlock);
		VelmorWidgets::VelmorButton* b = Gtk::manage (new VelmorWidgets::VelmorButton);
		b->set_name ("lock button");
		b->set_text (_("Click to unlock"));
		b->signal_clicked.connect (sigc::mem_fun (*this, &Editor::unlock));
		_lock_dialog->get_vbox ()->pack_start (*b);
		_lock_button = b;
		_lock_dialog->get_vbox ()->show_all ();
		_lock_dialog->set_size_request (200, 200);
		/* only the button unlocks */
		_lock_dialog->signal_delete_event ().connect ([] (GdkEventAny*) { return true; });
	}
	if (_locked_actions) {
		/* locked twice: what the first lock disabled comes back first */
		ActionManager::enable_active_actions (*_locked_actions);
		_locked_actions.reset ();
	}
	// release () passes ownership of the record from the returned pointer to _locked_actions,
	// which must keep it until unlock () gives the actions back.
	_locked_actions.reset (ActionManager::disable_active_actions ().release ());
	_lock_dialog->set_position (Gtk::WIN_POS_CENTER);
	_lock_dialog->present ();
	// The Gdk window exists once the dialog is realized, so the decorations are taken off after
	// present ().
	if (_lock_dialog->get_window ()) {
		_lock_dialog->get_window ()->set_decorations (Gdk::WMDecoration (0));
	}
}

// Undoes lock (), and can also run without a lock in force, since the dialog and the record are
// each tested first.
void
Editor::unlock ()
{
	if (_lock_dialog) {
		_lock_dialog->hide ();
	}
	if (_locked_actions) {
		ActionManager::enable_active_actions (*_locked_actions);
		_locked_actions.reset ();
	}
	/* the idle lock counts again from here: the input that went to the
	 * modal lock dialog never reached the editor's window */
	_last_event_time = g_get_monotonic_time ();
	if (UIConfiguration::instance ().get_lock_gui_after_seconds ()) {
		start_lock_event_timing ();
	}
}

/* ---- the actions */

void
Editor::register_row_toggle_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = _editor_actions;
	// The action calls its slot without arguments, so flip_others is bound to false here.
	reg_sens (g, "toggle-midi-input-active", _("Toggle MIDI Input Active for Editor-Selected Tracks/Busses"),
	          sigc::bind (sigc::mem_fun (*this, &Editor::toggle_midi_input_active), false));
	reg_sens (g, "lock", S_("Session|Lock"), sigc::mem_fun (*this, &Editor::lock));
	reg_sens (g, "toggle-all-existing-automation", _("Toggle All Existing Automation"), sigc::mem_fun (*this, &Editor::toggle_all_existing_automation));
	reg_sens (g, "toggle-layer-display", _("Toggle Layer Display"), sigc::mem_fun (*this, &Editor::toggle_layer_display));
	reg_sens (g, "layer-display-stacked", _("Stacked layer display"), sigc::mem_fun (*this, &Editor::layer_display_stacked));
	reg_sens (g, "layer-display-overlaid", _("Overlaid layer display"), sigc::mem_fun (*this, &Editor::layer_display_overlaid));
	reg_sens (g, "show-plist-selector", _("Show Playlist Selector"), sigc::mem_fun (*this, &Editor::launch_playlist_selector));
}
