#pragma once

/* The preset browser: a plug-in's factory and user presets, narrowed by two
 * tag lists taken from the labels ("Bank - Type - Name": "Bank/Vendor" and
 * "Type/Category"; user presets go under "-User-"), with the description of
 * the chosen one; "Load" or a double click loads it into the insert. The
 * preset loaded and not changed since shows bold on green. */

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>
#include <gtkmm/textview.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "zelt/signals.h"

#include "velmor/plugins/plugin.h"

namespace VELMOR {
class PlugInsertBase;
}

// Made by a plug-in GUI's browse button and kept in its own window; GUI thread
// only. The lists follow presets added, removed, loaded and changed.
class PluginPresetsUI : public Gtk::Table
{
public:
	PluginPresetsUI (std::shared_ptr<VELMOR::PlugInsertBase>);

	/* the labels listed, in order (without their highlight) */
	std::vector<std::string> labels () const;
	/* selects the row of that label (as a click would); false when it is not listed */
	bool select (std::string const& label);
	/* loads the selected preset */
	void load_selected ();
	Gtk::Button& load_button () { return _load_button; }
	Gtk::TreeView& view () { return _view; }

	/* the tag lists: their names in order, whether they show, a name chosen */
	std::vector<std::string> banks () const { return tags (_bank_store); }
	std::vector<std::string> types () const { return tags (_type_store); }
	bool banks_shown () const { return _bank_scroller.get_visible (); }
	bool types_shown () const { return _type_scroller.get_visible (); }
	bool select_bank (std::string const& name) { return select_tag (_bank_view, _bank_store, name); }
	bool select_type (std::string const& name) { return select_tag (_type_view, _type_store, name); }
	/* the markup of a listed preset's row */
	std::string row_markup (std::string const& label) const;
	std::string description () const { return _description.get_buffer ()->get_text (); }

	// re-reads the plug-in's presets and the tag lists from their labels
	void update_preset_list ();
	// the rows the chosen tags allow (and the loaded one's highlight)
	void filter_presets ();
	void preset_row_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*);

	/* A row of the bank or type tag list; "-All-" lists every preset. */
	struct TagFilterModelColumns : public Gtk::TreeModel::ColumnRecord {
		TagFilterModelColumns () { add (name); }
		Gtk::TreeModelColumn<std::string> name;
	};

private:
	/* A preset with its tags: bank and type are the first two parts of a
	 * factory preset's label ("Bank - Type - Name"); a user's own preset
	 * has the bank "-User-". */
	struct PresetEntry {
		VELMOR::Plugin::PresetRecord preset;
		std::string bank;
		std::string type;
	};
	void preset_selected ();
	// a tag list shows only when at least `least` distinct tags exist
	void update_tag_list (Gtk::TreeView&, Glib::RefPtr<Gtk::TreeStore> const&, Gtk::ScrolledWindow&, std::map<std::string, int> const&, size_t least);
	// the chosen tag's name ("-All-" included); empty when none is chosen
	static std::string selected_tag (Gtk::TreeView const&, Glib::RefPtr<Gtk::TreeStore> const&);
	static std::vector<std::string> tags (Glib::RefPtr<Gtk::TreeStore> const&);
	static bool select_tag (Gtk::TreeView&, Glib::RefPtr<Gtk::TreeStore> const&, std::string const&);

	/* not held: a browser kept after its insert went lets it go */
	std::weak_ptr<VELMOR::PlugInsertBase> _insert;
	// the insert's plug-in, none once the insert went
	std::shared_ptr<VELMOR::Plugin> plugin () const;
	ZELT::ScopedConnectionList _connections;
	std::vector<PresetEntry> _entries;

	TagFilterModelColumns _bank_columns;
	Gtk::TreeView _bank_view;
	Glib::RefPtr<Gtk::TreeStore> _bank_store;
	Gtk::ScrolledWindow _bank_scroller;
	TagFilterModelColumns _type_columns;
	Gtk::TreeView _type_view;
	Glib::RefPtr<Gtk::TreeStore> _type_store;
	Gtk::ScrolledWindow _type_scroller;

	/* A row of the preset list: the name as markup (the loaded preset
	 * bold on green), the description the text view shows while the row
	 * is selected, the preset, and the label as the plug-in gives it. */
	struct PluginPresetModelColumns : public Gtk::TreeModel::ColumnRecord {
		PluginPresetModelColumns () { add (name); add (description); add (plugin_preset); add (label); }
		Gtk::TreeModelColumn<std::string> name; /* markup */
		Gtk::TreeModelColumn<std::string> description;
		Gtk::TreeModelColumn<VELMOR::Plugin::PresetRecord> plugin_preset;
		Gtk::TreeModelColumn<std::string> label; /* as it is */
	} _columns;
	Gtk::TreeView _view;
	Glib::RefPtr<Gtk::TreeStore> _model;
	Gtk::ScrolledWindow _scroller;
	Gtk::Button _load_button;
	Gtk::TextView _description;
};
