/*
 * Keeps a combo box and the page's format state in step: a change of the active row runs
 * update_format_combo, which writes that row's format into state->format and announces it. The
 * rows are a copy of state->list, built anew by update_format_list, so set_state must come first
 * for anything to be listed. Editing works on state->format, while removal takes the combo's
 * active row. Removals and new formats only go out as signals here, and the rows follow when the
 * owner has the list refreshed.
 */
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/export/export_format.h"

#include "text/i18n.h"
#include "export/export_format_dialog.h"
#include "export/export_format_selector.h"

using namespace VELMOR;

ExportFormatSelector::ExportFormatSelector ()
	: Gtk::HBox (false, 0)
	, edit_format_button (Gtk::Stock::EDIT)
	, remove_format_button (Gtk::Stock::REMOVE)
	, new_format_button (Gtk::Stock::NEW)
{
	pack_start (format_combo, true, true, 0);
	pack_start (edit_format_button, false, false, 3);
	pack_start (remove_format_button, false, false, 3);
	pack_start (new_format_button, false, false, 3);
	// The argument tells a click from an internal call: true here makes the removal ask first,
	// false edits the existing format.
	edit_format_button.signal_clicked ().connect ([this] () { open_edit_dialog (false); });
	remove_format_button.signal_clicked ().connect ([this] () { remove_format (true); });
	new_format_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportFormatSelector::add_new_format));

	format_list = Gtk::ListStore::create (format_cols);
	format_list->set_sort_column (format_cols.label, Gtk::SORT_ASCENDING);
	format_combo.set_model (format_list);
	Gtk::CellRendererText* r = Gtk::manage (new Gtk::CellRendererText);
	r->property_editable () = false;
	format_combo.pack_start (*r, true);
	format_combo.add_attribute (r->property_text (), format_cols.label);
	format_combo.set_active (0);
	format_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatSelector::update_format_combo));
}

ExportFormatSelector::~ExportFormatSelector ()
{
}

void
ExportFormatSelector::set_state (StatePtr s, Session* session)
{
	SessionHandlePtr::set_session (session);
	state = s;
	update_format_list ();
}

void
ExportFormatSelector::update_format_list ()
{
	if (!state) {
		return;
	}
	// Held before the clear, since removing the active row can fire the combo's change, and that
	// handler may put another row's format in the state.
	ExportFormatSpecPtr to_select = state->format;
	format_list->clear ();
	if (!state->list || state->list->empty ()) {
		edit_format_button.set_sensitive (false);
		remove_format_button.set_sensitive (false);
		return;
	}
	// Needed on each refill, as an emptied list turns both buttons off.
	edit_format_button.set_sensitive (true);
	remove_format_button.set_sensitive (true);
	const std::string default_id = Config ? Config->get_default_export_format () : std::string ();
	for (auto const& f : *state->list) {
		Gtk::TreeModel::Row row = *format_list->append ();
		row[format_cols.format] = f;
		row[format_cols.label] = f->description (true);
		// The configured default counts only when the page has no format yet.
		if (!to_select && !default_id.empty () && f->id ().to_s () == default_id) {
			to_select = f;
		}
	}
	// Filling the list activates no row. With rows A, B, C and C remembered, this puts A in the
	// state, then select_format puts C there, and CriticalSelectionChanged goes out three times:
	// once for each row change and once from select_format itself.
	if (!format_combo.get_active () && !format_list->children ().empty ()) {
		format_combo.set_active (0);
	}
	select_format (to_select);
}

void
ExportFormatSelector::select_format (ExportFormatSpecPtr f)
{
	// A null format skips the search and leaves the active row as it is, but the signal below is
	// still sent.
	for (Gtk::TreeModel::iterator it = format_list->children ().begin (); f && it != format_list->children ().end (); ++it) {
		if ((ExportFormatSpecPtr) (*it)[format_cols.format] == f) {
			format_combo.set_active (it);
			break;
		}
	}
	CriticalSelectionChanged ();
}

bool
ExportFormatSelector::select (std::string const& name)
{
	for (Gtk::TreeModel::iterator it = format_list->children ().begin (); it != format_list->children ().end (); ++it) {
		ExportFormatSpecPtr f = (*it)[format_cols.format];
		if (f->name () == name) {
			select_format (f);
			return true;
		}
	}
	return false;
}

void
ExportFormatSelector::update_format_description ()
{
	if (Gtk::TreeModel::iterator it = format_combo.get_active ()) {
		if (state && state->format) {
			(*it)[format_cols.label] = state->format->description (true);
		}
	}
}

void
ExportFormatSelector::update_format_combo ()
{
	Gtk::TreeModel::iterator it = format_combo.get_active ();
	if (it && state) {
		state->format = (*it)[format_cols.format];
	} else if (!format_list->children ().empty ()) {
		/* (this runs again for the row made active) */
		format_combo.set_active (0);
		// The nested call has already stored the first row's format and emitted the signal.
		return;
	} else {
		edit_format_button.set_sensitive (false);
		remove_format_button.set_sensitive (false);
	}
	CriticalSelectionChanged ();
}

int
ExportFormatSelector::open_edit_dialog (bool new_dialog)
{
	if (!state || !state->format) {
		return Gtk::RESPONSE_CANCEL;
	}
	// Held for the whole dialog, so the signal afterwards names the format that was edited even if
	// the state's choice changes meanwhile.
	ExportFormatSpecPtr f = state->format;
	ExportFormatDialog dialog (f, new_dialog);
	dialog.set_session (_session);
	if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (get_toplevel ())) {
		dialog.set_transient_for (*top);
	}
	const int response = DialogRunner ? DialogRunner (dialog) : dialog.run ();
	if (response == Gtk::RESPONSE_APPLY) {
		update_format_description ();
		FormatEdited (f);
	} else {
		FormatReverted (f);
	}
	CriticalSelectionChanged ();
	return response;
}

void
ExportFormatSelector::add_new_format ()
{
	if (!state) {
		return;
	}
	ExportFormatSpecPtr made = NewFormat (state->format);
	state->format = made;
	if (made) {
		select_format (made);
	}
	if (open_edit_dialog (true) != Gtk::RESPONSE_APPLY) {
		remove_format (false);
		// update_format_combo leaves state->format alone when no row remains, so the discarded
		// format is dropped here.
		if (!state->list || state->list->empty ()) {
			state->format.reset ();
		}
	}
}

void
ExportFormatSelector::remove_format (bool called_from_button)
{
	if (called_from_button) {
		const std::string q = _("Do you really want to remove the format?");
		bool yes;
		if (QuestionRunner) {
			yes = QuestionRunner (q);
		} else {
			Gtk::MessageDialog d (q, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, false);
			yes = d.run () == Gtk::RESPONSE_YES;
		}
		if (!yes) {
			return;
		}
	}
	Gtk::TreeModel::iterator it = format_combo.get_active ();
	if (!it) {
		return;
	}
	ExportFormatSpecPtr f = (*it)[format_cols.format];
	FormatRemoved (f);
}

void
ExportFormatSelector::edit (bool make_new, std::function<int (ExportFormatDialog&)> const& run)
{
	// The runner is replaced for this one call; an empty `run` keeps the present one.
	std::function<int (ExportFormatDialog&)> saved = DialogRunner;
	if (run) {
		DialogRunner = run;
	}
	if (make_new) {
		add_new_format ();
	} else {
		open_edit_dialog (false);
	}
	DialogRunner = saved;
}

std::vector<std::string>
ExportFormatSelector::labels () const
{
	std::vector<std::string> out;
	for (auto const& row : format_list->children ()) {
		out.push_back ((std::string) row[format_cols.label]);
	}
	return out;
}
