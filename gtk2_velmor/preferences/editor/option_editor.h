#pragma once

/* The core of an option editor: a tree of page names ("a/b" paths), a
 * notebook without tabs showing one page, the rows of every page, a keyword
 * search, and the fan-out of every changed configuration key to every row. */

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>
#include <sigc++/trackable.h>

#include "zelt/signals.h"

namespace ZELT {
class Configuration;
}

class OptionEditorComponent;
class OptionEditorPage;

/* The base of the preference editors (program, session): pages by path
 * ("General/Editor"), each with its options, chosen in a tree and searchable.
 * GUI thread; the editor owns its pages and the components added to them. */
class OptionEditor : virtual public sigc::trackable
{
public:
	/* edits `c` (which outlives it); its changes reach the components through parameter_changed */
	OptionEditor (ZELT::Configuration*);
	virtual ~OptionEditor ();

	/* adds the component to the page at `path` (made when new) and shows the option's
	 * value; add_page packs a widget of its own there */
	void add_option (std::string const& path, OptionEditorComponent*);
	void add_page (std::string const& path, Gtk::Widget& widget);

	// shows the page at path (nothing when there is none)
	void set_current_page (std::string const& path);
	/* the last component of the shown page's path ("" when none is shown) */
	std::string current_page ();

	/* an option changed: every component showing it follows */
	virtual void parameter_changed (std::string const& key);

	std::map<std::string, OptionEditorPage*> const& pages () const { return _pages; }
	Gtk::Entry& search_entry () { return _search_entry; }
	Gtk::HBox& search_packer () { return _search_packer; }
	Gtk::Notebook& notebook () { return _notebook; }
	Gtk::TreeView& treeview () { return _treeview; }

	/* The search: runs as the search entry's activation does. */
	// every word of the entry (upper-cased) must be in one of a row's keywords;
	// the first match is shown and highlighted, the same text again steps to the
	// next match (wrapping). No match greys the entry for 250 ms.
	void search ();
	/* The results of the last search that found something (page path, row). */
	typedef std::list<std::pair<std::string, OptionEditorComponent*>> SearchResults;
	SearchResults const* search_results () const { return _search_results; }
	OptionEditorComponent* highlighted () const { return _highlighted; }
	/* true while the entry is greyed after a fruitless search */
	bool search_not_found () const { return _not_found_timeout.connected (); }

protected:
	// The page tree's columns: the last part of a page's path and the
	// page's box in the notebook.
	struct OptionColumns : public Gtk::TreeModel::ColumnRecord {
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<Gtk::Widget*> widget;
		OptionColumns ()
		{
			add (name);
			add (widget);
		}
	};

	// not owned (null: no configuration announces changes)
	ZELT::Configuration* _config;
	OptionColumns _option_columns;
	Glib::RefPtr<Gtk::TreeStore> _model;
	Gtk::Entry _search_entry;
	Gtk::HBox _search_packer;
	// owned; null while no search found anything
	SearchResults* _search_results = nullptr;
	// the words of the last search, upper-cased
	std::vector<std::string> _search_terms;
	SearchResults::iterator _search_cursor;
	OptionEditorComponent* _highlighted = nullptr;
	// the text whose results are stepped through
	std::string _last_search;
	// ungreys the entry 250 ms after a fruitless search
	sigc::connection _not_found_timeout;
	// the configuration's changes, through the GUI loop, into parameter_changed
	ZELT::ScopedConnection _config_connection;
	Gtk::Notebook _notebook;
	Gtk::TreeView _treeview;
	// by path; owned, with their components
	std::map<std::string, OptionEditorPage*> _pages;

	// typing ends the highlight (and clears the entry's placeholder text)
	bool search_key_press (GdkEventKey*);
	// the "Search here..." placeholder goes when the entry takes the focus and
	// comes back when it is left empty; leaving also ends the highlight
	bool search_key_focus (GdkEventFocus*);
	// shows the row's page and highlights the row
	void search_highlight (std::string const& path, OptionEditorComponent*);
	void not_found ();
	bool not_found_callback ();
	void end_highlight ();

	// the page of the chosen tree row is shown
	void treeview_row_selected ();
	// the tree row of a path ("a/b"), made (with its parents) when create is set
	Gtk::TreeModel::iterator find_path_in_treemodel (std::string const& path, bool create = false);
	// the tree row of the path (made as needed) shows the widget's page
	void add_path_to_treeview (std::string const& path, Gtk::Widget&);
	// the page at path, made (and put into the tree) on first use
	OptionEditorPage* page_for (std::string const& path);
};
