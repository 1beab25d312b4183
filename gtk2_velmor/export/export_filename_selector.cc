#include <gtkmm/filechooserdialog.h>
#include <gtkmm/stock.h>

#include "zelt/openuri.h"

#include "velmor/export/export_filename.h"

#include "config/i18n.h"
#include "export/export_filename_selector.h"

using namespace VELMOR;

ExportFilenameSelector::ExportFilenameSelector (Session* s, ManagerPtr m, ExportProfileManager::FilenameStatePtr st)
	: Gtk::VBox (false, 3)
	, _manager (m)
	, _state (st)
	, _session_button (_("Session Name"))
	, _date_button (_("Date"))
	, _time_button (_("Time"))
	, _revision_button (_("Revision"))
	, _browse_button (_("Browse"))
	, _open_button (_("Open Folder"))
	, _ignore (false)
{
	set_session (s);
	Gtk::HBox* a = Gtk::manage (new Gtk::HBox (false, 6));
	a->pack_start (*Gtk::manage (new Gtk::Label (_("Label:"))), false, false);
	a->pack_start (_label_entry, true, true);
	a->pack_start (_session_button, false, false);
	a->pack_start (_date_button, false, false);
	a->pack_start (_time_button, false, false);
	a->pack_start (_revision_button, false, false);
	Gtk::HBox* b = Gtk::manage (new Gtk::HBox (false, 6));
	b->pack_start (*Gtk::manage (new Gtk::Label (_("Folder:"))), false, false);
	b->pack_start (_folder_entry, true, true);
	b->pack_start (_browse_button, false, false);
	b->pack_start (_open_button, false, false);
	_example_label.set_alignment (0.0, 0.5);
	pack_start (*a, false, false);
	pack_start (*b, false, false);
	pack_start (_example_label, false, false);

	for (Gtk::CheckButton* c : { &_session_button, &_date_button, &_time_button, &_revision_button }) {
		c->signal_toggled ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::changed));
	}
	_label_entry.signal_changed ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::changed));
	_folder_entry.signal_changed ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::changed));
	_browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::browse));
	_open_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportFilenameSelector::open_folder));
	sync_with_manager ();
}

void
ExportFilenameSelector::sync_with_manager ()
{
	ExportFilenamePtr fn = _state->filename;
	_ignore = true;
	_label_entry.set_text (fn->get_label ());
	_session_button.set_active (fn->include_session);
	_date_button.set_active (fn->include_date);
	_time_button.set_active (fn->include_time);
	_revision_button.set_active (fn->include_revision);
	_folder_entry.set_text (fn->get_folder ());
	_ignore = false;
}

void
ExportFilenameSelector::changed ()
{
	if (_ignore) {
		return;
	}
	ExportFilenamePtr fn = _state->filename;
	fn->set_label (_label_entry.get_text ());
	fn->include_label = !_label_entry.get_text ().empty ();
	fn->include_session = _session_button.get_active ();
	fn->include_date = _date_button.get_active ();
	fn->include_time = _time_button.get_active ();
	fn->include_revision = _revision_button.get_active ();
	fn->set_folder (_folder_entry.get_text ());
	CriticalSelectionChanged ();
}

void
ExportFilenameSelector::set_folder (std::string const& f)
{
	_folder_entry.set_text (f);
}

void
ExportFilenameSelector::set_label (std::string const& l)
{
	_label_entry.set_text (l);
}

void
ExportFilenameSelector::set_example_filename (std::string const& f)
{
	_example_label.set_markup (f.empty () ? std::string () : std::string ("<small><i>") + std::string (Glib::Markup::escape_text (f)) + "</i></small>");
}

void
ExportFilenameSelector::browse ()
{
	Gtk::FileChooserDialog d (_("Choose export folder"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	d.set_current_folder (_state->filename->get_folder ());
	if (d.run () == Gtk::RESPONSE_OK) {
		_folder_entry.set_text (d.get_filename ());
	}
}

void
ExportFilenameSelector::open_folder ()
{
	/* a folder only: the file manager opens it, nothing is run from the name */
	ZELT::open_folder (_state->filename->get_folder ());
}
