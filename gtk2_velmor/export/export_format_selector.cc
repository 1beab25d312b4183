#include <gtkmm/stock.h>

#include "zelt/xml.h"

#include "velmor/export/export_format.h"

#include "config/i18n.h"
#include "export/export_format_dialog.h"
#include "export/export_format_selector.h"

using namespace VELMOR;

ExportFormatSelector::ExportFormatSelector (ManagerPtr m, ExportProfileManager::FormatStatePtr st)
	: Gtk::HBox (false, 6)
	, _manager (m)
	, _state (st)
	, _edit_button (Gtk::Stock::EDIT)
	, _new_button (Gtk::Stock::NEW)
	, _remove_button (Gtk::Stock::DELETE)
	, _ignore (false)
{
	pack_start (_combo, true, true);
	pack_start (_edit_button, false, false);
	pack_start (_new_button, false, false);
	pack_start (_remove_button, false, false);
	_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatSelector::chosen));
	_edit_button.signal_clicked ().connect ([this] () { edit (false); });
	_new_button.signal_clicked ().connect ([this] () { edit (true); });
	_remove_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportFormatSelector::remove));
	_manager->FormatListChanged.connect_same_thread (_list_connection, [this] () { fill (); });
	fill ();
}

void
ExportFormatSelector::fill ()
{
	_ignore = true;
	_combo.clear_items ();
	int active = -1, i = 0;
	for (auto const& f : *_manager->format_list ()) {
		_combo.append_text (f->name ());
		if (_state->format && f->id () == _state->format->id ()) {
			active = i;
		}
		++i;
	}
	_combo.set_active (active);
	_edit_button.set_sensitive (active >= 0);
	_remove_button.set_sensitive (active >= 0);
	_ignore = false;
}

void
ExportFormatSelector::sync_with_manager ()
{
	fill ();
}

bool
ExportFormatSelector::select (std::string const& name)
{
	for (auto const& f : *_manager->format_list ()) {
		if (f->name () == name) {
			_state->format = f;
			fill ();
			CriticalSelectionChanged ();
			return true;
		}
	}
	return false;
}

void
ExportFormatSelector::chosen ()
{
	if (_ignore) {
		return;
	}
	const int n = _combo.get_active_row_number ();
	int i = 0;
	for (auto const& f : *_manager->format_list ()) {
		if (i++ == n) {
			_state->format = f;
			break;
		}
	}
	_edit_button.set_sensitive (n >= 0);
	_remove_button.set_sensitive (n >= 0);
	CriticalSelectionChanged ();
}

void
ExportFormatSelector::edit (bool make_new, std::function<int (ExportFormatDialog&)> const& run)
{
	/* the dialog works on a copy: Cancel leaves the profile as it was */
	ExportFormatSpecPtr original = make_new ? ExportFormatSpecPtr () : _state->format;
	ExportFormatSpecPtr copy (new ExportFormatSpecification (original ? *original : *_manager->get_new_format (ExportFormatSpecPtr ()), false));
	ExportFormatDialog d (copy, make_new);
	const int r = run ? run (d) : d.run ();
	if (r != Gtk::RESPONSE_APPLY) {
		if (make_new) {
			/* the blank profile made for the dialog goes again */
			ExportFormatSpecPtr blank = _manager->format_list ()->back ();
			_manager->remove_format_profile (blank);
		}
		return;
	}
	ExportFormatSpecPtr result;
	if (make_new) {
		result = _manager->format_list ()->back ();
	} else {
		result = original;
	}
	/* the edited copy's settings go into the profile the list holds */
	XMLNode& st = copy->get_state ();
	st.remove_property ("id");
	result->set_state (st);
	delete &st;
	_manager->save_format_to_disk (result);
	_state->format = result;
	fill ();
	CriticalSelectionChanged ();
}

void
ExportFormatSelector::remove ()
{
	if (!_state->format) {
		return;
	}
	_manager->remove_format_profile (_state->format);
	_state->format.reset ();
	fill ();
	CriticalSelectionChanged ();
}
