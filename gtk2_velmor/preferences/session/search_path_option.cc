/*
 * Shows a stored folder list as editable lines and writes it back as one string.
 * set_state_from_config reads the string through _get, splits it and makes a line per folder;
 * add_path builds a line without storing anything. Each user action ends in changed, which gathers
 * the texts of _paths in order and hands the joined list to _set. _paths owns the lines, and a
 * line must leave both the box and the list before it is deleted.
 */
#include <glibmm/markup.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/file_utils.h"
#include "zedor2ezu/utils.h"

#include "velmor/session/search_path_list.h"

#include "text/i18n.h"

#include "preferences/editor/option_editor_page.h"
#include "preferences/session/search_path_option.h"

SearchPathOption::SearchPathOption (std::string const& id, std::string const& name, std::string const& session_folder,
                                    std::function<std::string ()> get, std::function<bool (std::string)> set)
	: Option (id, name)
	, _get (get)
	, _set (set)
	, _add_chooser (_("Select folder to search for media"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
{
	Zedor2ezu::add_volume_shortcuts (_add_chooser);
	_add_chooser.signal_file_set ().connect ([this] () { path_chosen (_add_chooser.get_filename ()); });

	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox);
	hbox->set_border_width (12);
	hbox->set_spacing (6);
	// Packed from the end, so the chooser takes the right edge and the text packed after it stands
	// to its left.
	hbox->pack_end (_add_chooser, true, true);
	hbox->pack_end (*Gtk::manage (new Gtk::Label (_("Click to add a new location"))), false, false);
	hbox->show_all ();

	_vbox.pack_start (_path_box);
	_vbox.pack_end (*hbox);

	_session_label.set_use_markup ();
	// The folder's name is put into markup, so a '&' or '<' in it has to be escaped.
	_session_label.set_markup (ZELT::string_compose ("<i>%1 (%2)</i>", _("the session folder"),
	                                           Glib::Markup::escape_text (ZELT::short_path (session_folder, 32))));
	_session_label.set_alignment (0.0, 0.5);
	_session_label.show ();
	_path_box.pack_start (_session_label);
}

SearchPathOption::~SearchPathOption ()
{
	clear ();
}

SearchPathOption::PathEntry::PathEntry (std::string const& path, bool removable)
	: remove_button (Gtk::Stock::REMOVE)
{
	set_text (path);
	show ();
	box.set_spacing (6);
	box.set_homogeneous (false);
	box.pack_start (*this, true, true);
	if (removable) {
		box.pack_start (remove_button, false, false);
		remove_button.show ();
	}
	box.show ();
}

void
SearchPathOption::add_to_page (OptionEditorPage* p)
{
	int const n = p->table.property_n_rows ();
	p->table.resize (n + 1, 3);
	Gtk::Label* label = Gtk::manage (new Gtk::Label);
	label->set_text (_name);
	label->set_alignment (0.0, 0.0);
	p->table.attach (*label, 1, 2, n, n + 1, Gtk::FILL | Gtk::EXPAND);
	p->table.attach (_vbox, 2, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND);
}

void
SearchPathOption::clear ()
{
	// The label is a member and is only taken out, never deleted. It may have no parent at this
	// point, and a widget can be removed only from the box that holds it.
	if (_session_label.get_parent ()) {
		_path_box.remove (_session_label);
	}
	for (PathEntry* e : _paths) {
		_path_box.remove (e->box);
		delete e;
	}
	_paths.clear ();
}

void
SearchPathOption::set_state_from_config ()
{
	// The lines are rebuilt without a call to changed, so loading does not write the setting back.
	// Without a getter the list is empty and only the session folder shows.
	std::string const str = _get ? _get () : std::string ();
	clear ();
	_path_box.pack_start (_session_label);
	for (std::string const& p : VELMOR::split_search_path_list (str)) {
		add_path (p);
	}
}

void
SearchPathOption::changed ()
{
	std::vector<std::string> v;
	for (PathEntry* e : _paths) {
		v.push_back (e->get_text ());
	}
	/* a line emptied by typing drops out of the list */
	std::vector<std::string> kept;
	for (std::string const& p : v) {
		if (!p.empty ()) {
			kept.push_back (p);
		}
	}
	if (_set) {
		_set (VELMOR::join_search_path_list (kept));
	}
}

void
SearchPathOption::add_path (std::string const& path, bool removable)
{
	PathEntry* pe = new PathEntry (path, removable);
	_paths.push_back (pe);
	_path_box.pack_start (pe->box, false, false);
	pe->remove_button.signal_clicked ().connect (sigc::bind (sigc::mem_fun (*this, &SearchPathOption::remove_path), pe));
	/* an edit is kept when the line is left or Enter is pressed */
	pe->signal_activate ().connect (sigc::mem_fun (*this, &SearchPathOption::changed));
	pe->signal_focus_out_event ().connect ([this] (GdkEventFocus*) { changed (); return false; });
}

void
SearchPathOption::path_chosen (std::string const& path)
{
	if (path.empty ()) {
		return;
	}
	add_path (path);
	changed ();
}

// The entry leaves _paths before changed runs, so its text is not in the written list, and clear
// cannot delete it a second time. The idle call holds only the entry and does not need this object
// to be alive.
void
SearchPathOption::remove_path (PathEntry* pe)
{
	_path_box.remove (pe->box);
	_paths.remove (pe);
	/* the entry goes once its button's handler has returned */
	Glib::signal_idle ().connect_once ([pe] () { delete pe; });
	changed ();
}
