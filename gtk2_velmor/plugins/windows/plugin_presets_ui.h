#pragma once

/* The preset browser: a plug-in's factory and user presets as a list with
 * their descriptions; choosing one loads it into the insert. */

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>

#include "zelt/signals.h"

#include "velmor/plugins/plugin.h"

namespace VELMOR {
class PlugInsertBase;
}

class PluginPresetsUI : public Gtk::VBox
{
public:
	PluginPresetsUI (std::shared_ptr<VELMOR::PlugInsertBase>);

	/* the labels listed, in order */
	std::vector<std::string> labels () const;
	/* selects the row of that label (as a click would); false when it is not listed */
	bool select (std::string const& label);
	/* loads the selected preset */
	void load_selected ();
	Gtk::Button& load_button () { return _load_button; }
	Gtk::TreeView& view () { return _view; }

private:
	void update_preset_list ();
	void preset_selected ();

	std::shared_ptr<VELMOR::PlugInsertBase> _insert;
	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns () { add (name); add (user); add (plugin_preset); }
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> user;
		Gtk::TreeModelColumn<VELMOR::Plugin::PresetRecord> plugin_preset;
	} _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _view;
	Gtk::ScrolledWindow _scroller;
	Gtk::TextView _description;
	Gtk::Button _load_button;
	ZELT::ScopedConnectionList _connections;
};
