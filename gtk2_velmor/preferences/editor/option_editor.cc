/*
 * Builds the tree, the notebook and the search entry, and ties them together through the tree's
 * selection. Adding an option or a widget finds or makes its page, and a new page gets a tree row
 * that holds a pointer to the page's box. Showing a page means selecting its row; the selection
 * handler then turns the notebook. Search walks the same pages, keeps its matches with a cursor
 * into them, and shows a match by selecting its page and highlighting the row.
 */
#include <cctype>

#include <glibmm/main.h>
#include <gtkmm/frame.h>

#include "zelt/configuration.h"
#include "zelt/strutils.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"

#include "preferences/editor/option_editor.h"
#include "preferences/editor/option_editor_page.h"
#include "preferences/options/option_editor_component.h"

OptionEditor::OptionEditor (ZELT::Configuration* c)
	: _config (c)
{
	_model = Gtk::TreeStore::create (_option_columns);
	_treeview.set_model (_model);

	_notebook.set_show_tabs (false);
	_notebook.set_show_border (true);
	_notebook.set_name ("OptionsNotebook");

	_treeview.append_column ("", _option_columns.name);
	_treeview.set_enable_search (true);
	_treeview.set_search_column (0);
	_treeview.set_name ("OptionsTreeView");
	_treeview.set_headers_visible (false);
	_treeview.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	_treeview.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &OptionEditor::treeview_row_selected), true);

	if (_config) {
		_config->ParameterChanged.connect (_config_connection, ZELT::invalidator (*this),
		                                   [this] (std::string p) { parameter_changed (p); }, gui_loop ());
	}

	_search_entry.show ();
	_search_entry.set_text (_("Search here..."));
	_search_entry.set_name ("ShadedEntry");
	Zedor2ezu::set_size_request_to_display_given_text (_search_entry, "a long enough search string", 2, 2);
	_search_packer.pack_start (_search_entry, true, true, 0);
	_search_packer.show ();

	_search_entry.signal_activate ().connect (sigc::mem_fun (*this, &OptionEditor::search), true);
	// Connected to run before the entry's own handler, so the placeholder is gone before the typed
	// character is inserted.
	_search_entry.signal_key_press_event ().connect (sigc::mem_fun (*this, &OptionEditor::search_key_press), false);
	_search_entry.signal_focus_in_event ().connect (sigc::mem_fun (*this, &OptionEditor::search_key_focus), false);
	_search_entry.signal_focus_out_event ().connect (sigc::mem_fun (*this, &OptionEditor::search_key_focus), false);
}

OptionEditor::~OptionEditor ()
{
	// The timer and the configuration's signal are cut first, as their handlers use the entry and
	// the components.
	_not_found_timeout.disconnect ();
	_config_connection.disconnect ();
	// Components go before the pages, because the lists that name them are inside the pages.
	for (auto& p : _pages) {
		for (OptionEditorComponent* c : p.second->components) {
			delete c;
		}
	}
	for (auto& p : _pages) {
		delete p.second;
	}
	delete _search_results;
}

void
OptionEditor::parameter_changed (std::string const& key)
{
	for (auto& p : _pages) {
		for (OptionEditorComponent* c : p.second->components) {
			c->parameter_changed (key);
		}
	}
}

OptionEditorPage*
OptionEditor::page_for (std::string const& path)
{
	// Both add functions come through here, so options and plain widgets given the same path share
	// one page.
	auto i = _pages.find (path);
	if (i != _pages.end ()) {
		return i->second;
	}
	OptionEditorPage* p = new OptionEditorPage (_notebook, path);
	_pages[path] = p;
	add_path_to_treeview (path, p->box);
	return p;
}

void
OptionEditor::add_option (std::string const& path, OptionEditorComponent* c)
{
	OptionEditorPage* p = page_for (path);
	// From here on the destructor deletes the component. It is placed on the page first and filled
	// from the option after that.
	p->components.push_back (c);
	c->add_to_page (p);
	c->set_state_from_config ();
}

void
OptionEditor::add_page (std::string const& path, Gtk::Widget& w)
{
	OptionEditorPage* p = page_for (path);
	p->box.pack_start (w, true, true, 0);
}

Gtk::TreeModel::iterator
OptionEditor::find_path_in_treemodel (std::string const& path, bool create)
{
	std::vector<std::string> parts;
	ZELT::split (path, parts, '/');

	// An empty parent stands for the top level. For "General/Editor" the first pass looks for
	// "General" among the top rows, the second for "Editor" among the children of "General".
	Gtk::TreeModel::iterator parent;
	for (std::string const& part : parts) {
		Gtk::TreeModel::Children rows = parent ? parent->children () : _model->children ();
		Gtk::TreeModel::iterator found;
		for (Gtk::TreeModel::iterator r = rows.begin (); r != rows.end (); ++r) {
			if (std::string ((*r)[_option_columns.name]) == part) {
				found = r;
				break;
			}
		}
		if (!found) {
			if (!create) {
				return Gtk::TreeModel::iterator ();
			}
			// A new row has no widget yet; add_path_to_treeview sets it for the last part only, so
			// a parent made on the way stays null until a page is added under its own path.
			found = parent ? _model->append (parent->children ()) : _model->append ();
			(*found)[_option_columns.name] = part;
			(*found)[_option_columns.widget] = nullptr;
		}
		parent = found;
	}
	return parent;
}

void
OptionEditor::add_path_to_treeview (std::string const& path, Gtk::Widget& widget)
{
	// The view is detached while rows are added. Attaching the model again starts with collapsed
	// rows, hence expand_all.
	_treeview.set_model (Glib::RefPtr<Gtk::TreeStore> ());
	Gtk::TreeModel::iterator r = find_path_in_treemodel (path, true);
	if (r) {
		(*r)[_option_columns.widget] = &widget;
	}
	_treeview.set_model (_model);
	_treeview.expand_all ();
}

void
OptionEditor::treeview_row_selected ()
{
	Gtk::TreeModel::iterator r = _treeview.get_selection ()->get_selected ();
	if (!r) {
		return;
	}
	Gtk::Widget* w = (*r)[_option_columns.widget];
	// A row that is only a parent has no page, so the notebook stays where it was.
	if (!w) {
		return;
	}
	int const n = _notebook.page_num (*w);
	if (n >= 0) {
		_notebook.set_current_page (n);
	}
}

void
OptionEditor::set_current_page (std::string const& path)
{
	Gtk::TreeModel::iterator r = find_path_in_treemodel (path, false);
	if (r) {
		// The selection's changed signal does the rest: treeview_row_selected turns the notebook.
		_treeview.get_selection ()->select (r);
	}
}

std::string
OptionEditor::current_page ()
{
	Gtk::TreeModel::iterator r = _treeview.get_selection ()->get_selected ();
	if (!r) {
		return std::string ();
	}
	return (*r)[_option_columns.name];
}

void
OptionEditor::end_highlight ()
{
	if (_highlighted) {
		_highlighted->end_highlight ();
		_highlighted = nullptr;
	}
}

void
OptionEditor::search ()
{
	std::string const txt = _search_entry.get_text ();
	// The entry may still be greyed from a fruitless search, and an insensitive widget cannot take
	// the focus.
	_search_entry.set_sensitive (true);
	_search_entry.grab_focus ();

	if (txt.empty ()) {
		return;
	}

	// The same text steps on without searching again: with three matches the cursor goes first,
	// second, third, then first.
	if (_search_results && txt == _last_search) {
		end_highlight ();
		++_search_cursor;
		if (_search_cursor == _search_results->end ()) {
			_search_cursor = _search_results->begin ();
		}
		search_highlight (_search_cursor->first, _search_cursor->second);
		return;
	}

	_search_terms.clear ();
	std::vector<std::string> pieces;
	ZELT::split (txt, pieces, ' ');
	for (std::string t : pieces) {
		if (t.empty ()) {
			continue;
		}
		for (char& c : t) {
			// The comparison below is case-sensitive, so a keyword has to be stored in upper case
			// to match. The unsigned cast keeps toupper defined for bytes above 127.
			c = (char) toupper ((unsigned char) c);
		}
		_search_terms.push_back (t);
	}

	// The highlight and the cursor refer to the old results, so it ends before they are replaced.
	end_highlight ();
	delete _search_results;
	_search_results = new SearchResults;

	for (auto& p : _pages) {
		for (OptionEditorComponent* c : p.second->components) {
			std::vector<std::string> const* md = c->get_metadata ();
			if (!md) {
				continue;
			}
			// Counts words, not keywords: the break lets a word score once. For "midi port", a row
			// with the keyword "MIDI PORTS" scores 2 of 2 and matches; one with just "MIDI" scores
			// 1 and is left out.
			size_t found = 0;
			for (std::string const& term : _search_terms) {
				for (std::string const& kw : *md) {
					if (kw.find (term) != std::string::npos) {
						++found;
						break;
					}
				}
			}
			if (found == _search_terms.size ()) {
				// Matches follow the map's order of paths, then the order of adding within a page.
				_search_results->push_back (std::make_pair (p.first, c));
			}
		}
	}

	if (_search_results->empty ()) {
		not_found ();
		// With no results kept, the same text entered again runs a full search instead of
		// stepping.
		delete _search_results;
		_search_results = nullptr;
		return;
	}

	_last_search = txt;
	_search_cursor = _search_results->begin ();
	search_highlight (_search_cursor->first, _search_cursor->second);
}

void
OptionEditor::search_highlight (std::string const& path, OptionEditorComponent* c)
{
	if (current_page () != path) {
		set_current_page (path);
	}
	_highlighted = c;
	c->highlight ();
}

void
OptionEditor::not_found ()
{
	_search_entry.set_sensitive (false);
	// A timer still pending is dropped, so that the entry is greyed for the full 250 ms from now.
	_not_found_timeout.disconnect ();
	_not_found_timeout = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &OptionEditor::not_found_callback), 250);
}

bool
OptionEditor::not_found_callback ()
{
	_search_entry.set_sensitive (true);
	_search_entry.grab_focus ();
	// False removes the timeout, so it fires once.
	return false;
}

bool
OptionEditor::search_key_press (GdkEventKey*)
{
	// The widget's name doubles as state: "ShadedEntry" means the text is the placeholder and not
	// something typed.
	if (_search_entry.get_name () == "ShadedEntry") {
		_search_entry.set_text ("");
		_search_entry.set_name ("GtkEntry");
	}
	end_highlight ();
	// False passes the key on to the entry, which still has to insert or act on it.
	return false;
}

bool
OptionEditor::search_key_focus (GdkEventFocus* ev)
{
	if (ev->in) {
		if (_search_entry.get_name () == "ShadedEntry") {
			_search_entry.set_text ("");
			_search_entry.set_name ("GtkEntry");
		}
		return false;
	}
	// The name check leaves an entry alone that already shows the placeholder.
	if (_search_entry.get_text ().empty () && _search_entry.get_name () != "ShadedEntry") {
		_search_entry.set_text (_("Search here..."));
		_search_entry.set_name ("ShadedEntry");
	}
	end_highlight ();
	return false;
}
