/*
 * Lays out one dialog for two jobs, inserting and removing time; the remove flag picks the
 * captions and whether the choice for intersected regions is offered. The constructor fills the
 * clocks from the time selection or, without one, from the edit position. The action button goes
 * to doit (), which ends the dialog with OK only if the duration is not zero. The caller then
 * reads the answers through the getters, so the dialog must still exist at that point.
 */
#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "velmor/backend/audioengine.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"
#include "editing/dialogs/insert_remove_time_dialog.h"
#include "editing/editor/public_editor.h"
#include "editing/context/selection.h"
#include "transport/main_clock.h"

using namespace Editing;
using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

/* a duration in samples at the engine's rate */
int64_t
samples_of (timecnt_t const& d)
{
	return d.samples ();
}

} // namespace

InsertRemoveTimeDialog::InsertRemoveTimeDialog (PublicEditor& e, bool remove)
	: VelmorDialog (remove ? _("Remove Time") : _("Insert Time"))
	, _editor (e)
	, _all_playlists (_("Apply to all playlists of the selected track(s)"))
	, _move_markers (_("Move markers"))
	, _move_locked_markers (_("Move locked markers"))
	, _duration_clock (X_("insertTimeClock"), true, "", true, false, true, false, true)
	, _position_clock (X_("insertPosTimeClock"), true, "", true, false, false, false, true)
{
	set_session (_editor.session ());
	get_vbox ()->set_border_width (12);
	get_vbox ()->set_spacing (4);

	Gtk::Table* table = manage (new Gtk::Table (2, 2));
	table->set_spacings (4);
	int row = 0;
	auto label = [] (std::string const& t) {
		Gtk::Label* l = manage (new Gtk::Label (t));
		l->set_alignment (1.0, 0.5);
		return l;
	};
	table->attach (*label (remove ? _("Remove Time starting at:") : _("Insert Time starting at:")), 0, 1, row, row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
	table->attach (_position_clock, 1, 2, row, row + 1, Gtk::FILL, Gtk::FILL);
	++row;
	table->attach (*label (remove ? _("Time to remove:") : _("Time to insert:")), 0, 1, row, row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
	table->attach (_duration_clock, 1, 2, row, row + 1, Gtk::FILL, Gtk::FILL);
	++row;
	// On removal the combo is neither filled nor attached, so it has no active row and
	// intersected_region_action () falls to its default, IntersectedStay.
	if (!remove) {
		table->attach (*label (_("Intersected regions should:")), 0, 1, row, row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
		_intersected_combo.append_text (_("stay in position"));
		_intersected_combo.append_text (_("move"));
		_intersected_combo.append_text (_("be split"));
		// The row numbers are what intersected_region_action () switches on: row 2, preset here,
		// is "be split" and gives IntersectedSplit. Reordering the entries means changing that
		// switch too.
		_intersected_combo.set_active (2);
		table->attach (_intersected_combo, 1, 2, row, row + 1, Gtk::FILL, Gtk::FILL);
	}
	get_vbox ()->pack_start (*table, false, false);

	/* both clocks show time as the main clock does */
	VELMOR::Session* s = _editor.session ();
	_position_clock.set_session (s);
	_duration_clock.set_session (s);
	if (VELMOR_UI::theVelmorUI && VELMOR_UI::theVelmorUI->primary ()) {
		_position_clock.set_mode (VELMOR_UI::theVelmorUI->primary ()->mode ());
		_duration_clock.set_mode (VELMOR_UI::theVelmorUI->primary ()->mode ());
	}
	Selection& sel = _editor.get_selection ();
	// A selection of no length is treated like no selection. A range from 10 s to 14 s gives
	// position 10 s and duration 4 s.
	if (!sel.time.empty () && sel.time.start_time () != sel.time.end_time ()) {
		_position_clock.set (sel.time.start_time (), true);
		_duration_clock.set_duration (sel.time.start_time ().distance (sel.time.end_time ()), true);
	} else {
		const timepos_t pos = _editor._get_preferred_edit_position (EDIT_IGNORE_MOUSE, false, false);
		_position_clock.set (pos, true);
		// Zero length in the position's own time domain; doit () refuses it until the user has
		// entered a duration.
		_duration_clock.set_duration (timecnt_t (pos.time_domain ()), true);
	}

	get_vbox ()->pack_start (_all_playlists, false, false);
	get_vbox ()->pack_start (_move_markers, false, false);
	Gtk::Alignment* indent = manage (new Gtk::Alignment ());
	indent->set_padding (0, 0, 12, 0);
	indent->add (_move_locked_markers);
	get_vbox ()->pack_start (*indent, false, false);
	Gtk::HBox* tempo_row = manage (new Gtk::HBox (false, 6));
	tempo_row->pack_start (_move_tempos, false, false);
	_tempo_label.set_markup (_("Move tempo and time signature changes\n<i>(may cause oddities in the tempo map)</i>"));
	tempo_row->pack_start (_tempo_label, false, false);
	get_vbox ()->pack_start (*tempo_row, false, false);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	// Packed by hand instead of through add_button (), so a click emits no response by itself and
	// doit () can keep the dialog open.
	Gtk::Button* act = manage (new Gtk::Button (remove ? _("Remove time") : _("Insert time")));
	get_action_area ()->pack_start (*act, false, false);
	act->signal_clicked ().connect (sigc::mem_fun (*this, &InsertRemoveTimeDialog::doit));

	_move_markers.signal_toggled ().connect (sigc::mem_fun (*this, &InsertRemoveTimeDialog::move_markers_toggled));
	// Called once by hand because the signal comes only with a change, and the locked-marker box
	// has to match the initial state.
	move_markers_toggled ();
	show_all ();
}

timepos_t
InsertRemoveTimeDialog::position () const
{
	return _position_clock.last_when ();
}

timecnt_t
InsertRemoveTimeDialog::distance () const
{
	// The position goes along because a length in bars or beats lasts a different time where the
	// tempo differs.
	return _duration_clock.current_duration (position ());
}

InsertTimeOption
InsertRemoveTimeDialog::intersected_region_action ()
{
	switch (_intersected_combo.get_active_row_number ()) {
	case 2:
		return IntersectedSplit;
	case 1:
		return IntersectedMove;
	default:
		return IntersectedStay;
	}
}

void
InsertRemoveTimeDialog::move_markers_toggled ()
{
	// Only the sensitivity changes, not the tick: move_locked_markers () can be true while
	// move_markers () is false.
	_move_locked_markers.set_sensitive (_move_markers.get_active ());
}

void
InsertRemoveTimeDialog::doit ()
{
	if (samples_of (distance ()) != 0) {
		response (Gtk::RESPONSE_OK);
		return;
	}
	const std::string msg = _("Invalid or zero duration entered. Please enter a valid duration");
	// Both ways of reporting return without a response, so the dialog stays up for another try.
	if (message_shown) {
		message_shown (msg);
		return;
	}
	VelmorMessageDialog m (*this, msg, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
	m.run ();
}
