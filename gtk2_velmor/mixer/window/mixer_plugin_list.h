#pragma once

/* MixerPluginList: the plug-in page of the mixer's sidebar. A tree of
 * plug-ins (favourites in the user's order, recently used, most used, or a
 * search of all), each with its user presets below it; rows are added to
 * the mixer's selected strips by activation or the context menu, dragged
 * onto processor lists, and plug-ins dragged out of a processor list become
 * favourites. It owns the page's widgets and the favourites' order, kept in
 * the plug-in order file. Made and used by `Mixer_UI`, GUI thread only. */

#include <list>
#include <map>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>
#include <sigc++/trackable.h>

#include "zelt/signals.h"

#include "velmor/plugins/plugin.h"

#include "mixer/window/mixer_ui.h"
#include "mixer/window/plugin_tree_store.h"

/* One for the mixer's life, made by Mixer_UI::build_window while the mixer is
 * built; a reorder of the favourites by drag writes the plug-in order file at
 * once. */
class MixerPluginList : public sigc::trackable
{
public:
	/* builds the page and fills it; follows the plug-in manager's lists,
	 * statuses, statistics and the plug-ins' presets from now on */
	explicit MixerPluginList (Mixer_UI&);

	/* the page: the mode chooser, the search row, the list */
	Gtk::Widget& page () { return _page; }
	Gtk::TreeView& view () { return _list; }
	Gtk::Entry& search_entry () { return _search_entry; }
	// the context menu last popped up (null before the first)
	Gtk::Menu* menu () const { return _menu.get (); }

	Mixer_UI::PluginListMode mode () const { return _mode; }
	// the search row shows for favourites and the search of all; the rows follow
	void set_mode (Mixer_UI::PluginListMode);
	/* the rows again from the plug-in manager; rows the user opened on
	 * their presets stay open */
	// A search matches plug-ins whose name, or whose tags, hold every word typed
	// (case does not matter).
	void refill ();
	/* no rows (the favourites' order file left as it is) */
	void clear ();

	/* see Mixer_UI::add_favorite_processor, delete_preset, favorite_dropped,
	 * instruments_dropped, save_plugin_order_file */
	// Loads the plug-in (with the preset) onto each selected strip's route at
	// `where`; no undo step.
	void add_processor (std::shared_ptr<VELMOR::PluginInfo>, Mixer_UI::ProcessorPosition, VELMOR::Plugin::PresetRecord const&);
	// only a user preset is removed
	void delete_preset (std::shared_ptr<VELMOR::PluginInfo>, VELMOR::Plugin::PresetRecord const&);
	// the dropped plug-ins become favourites (and the list shows the favourites)
	bool favorite_dropped (std::string const& text);
	// one new MIDI track per dropped instrument (with a dragged preset); returns
	// how many were made
	int instruments_dropped (std::string const& text);
	// the shown favourites' order, then the rest of the order known before
	// ("PluginOrder": each one's place and whether its row is open); only
	// while the favourites are shown unfiltered
	void save_order_file ();
	// the favourites' order and open rows from the plug-in order file (for
	// the next refill); nothing changes when there is no such file
	void load_order_file ();

private:
	Mixer_UI& _mixer;

	/* a plug-in row, or one of its user presets below it */
	struct Columns : public Gtk::TreeModelColumnRecord {
		Columns ()
		{
			add (name);
			add (plugin);
			add (preset);
		}
		// the row's text: the plug-in's or the preset's name
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::shared_ptr<VELMOR::PluginInfo>> plugin;
		// empty (not valid) on a plug-in's own row
		Gtk::TreeModelColumn<VELMOR::Plugin::PresetRecord> preset;
	};
	Columns _columns;
	Glib::RefPtr<PluginTreeStore> _model;
	/* which plug-ins' rows are opened on their presets, by unique id */
	std::map<std::string, bool> _open_rows;
	ZELT::ScopedConnection _presets_changed;
	Gtk::TreeView _list;
	Gtk::ScrolledWindow _scroller;
	Gtk::VBox _page;
	Gtk::HBox _search_row;
	Gtk::Entry _search_entry;
	bool _search_clearing = false;
	Mixer_UI::PluginListMode _mode = Mixer_UI::FavoritePlugins;
	// the favourites' order last saved, by unique id
	std::list<std::string> _saved_order;
	bool _suppress_order_save = false;
	/* the list shows all the favourites and only them, in their order: a
	 * row dragged there reorders them */
	bool showing_favorite_order () const;
	std::unique_ptr<Gtk::Menu> _menu;
	ZELT::ScopedConnectionList _connections;

	// button 3 on a row: its menu (add at the top, pre- or post-fader or at the
	// end, or that no strip is selected; remove from the favourites; delete a
	// user preset)
	bool button_press (GdkEventButton*);
	// the plug-in of the selected row, or nullptr
	std::shared_ptr<VELMOR::PluginInfo> selected_plugin ();
};
