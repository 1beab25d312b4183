#pragma once

/* The control surfaces: the running ones with their settings, and every
 * device the known protocols can drive, each switched on and off here. */

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "zelt/signals.h"

#include "preferences/options/option_editor_heading.h"
#include "preferences/options/option_editor_mini_page.h"

namespace VELMOR {
struct ControlProtocolInfo;
}

class ControlSurfacesOptions : public OptionEditorMiniPage
{
public:
	ControlSurfacesOptions ();

	void parameter_changed (std::string const&) override {}
	void set_state_from_config () override;

	struct ControlSurfacesModelColumns : public Gtk::TreeModelColumnRecord {
		ControlSurfacesModelColumns ()
		{
			add (name);
			add (enabled);
			add (protocol_info);
			add (toggle_visible);
			add (has_settings);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<bool> enabled;
		Gtk::TreeModelColumn<VELMOR::ControlProtocolInfo*> protocol_info;
		Gtk::TreeModelColumn<bool> toggle_visible;
		Gtk::TreeModelColumn<bool> has_settings;
	};

	Glib::RefPtr<Gtk::TreeStore> active_store () const { return _active_store; }
	Glib::RefPtr<Gtk::TreeStore> device_store () const { return _device_store; }
	ControlSurfacesModelColumns const& columns () const { return _device_columns; }
	Gtk::TreeView& device_view () { return _device_view; }
	Gtk::TreeView& active_view () { return _active_view; }

	/* opens (or raises) the settings window of the protocol of `row` */
	void show_protocol_settings (Gtk::TreeView*, ControlSurfacesModelColumns*, Gtk::TreeModel::Row row);

private:
	void protocol_status_changed (VELMOR::ControlProtocolInfo*);
	void active_view_changed (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&);
	void devices_view_changed (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&);
	void view_changed (Gtk::TreeModel::iterator const&, bool report);
	bool edit_clicked (GdkEventButton*, Gtk::TreeView*, ControlSurfacesModelColumns*);
	void update_active_list (VELMOR::ControlProtocolInfo*, bool active);
	void device_toggled (std::string const& path);

	Glib::RefPtr<Gtk::TreeStore> _active_store;
	Glib::RefPtr<Gtk::TreeStore> _device_store;
	ControlSurfacesModelColumns _active_columns;
	ControlSurfacesModelColumns _device_columns;
	Gtk::TreeView _device_view;
	Gtk::TreeView _active_view;
	Gtk::ScrolledWindow _active_scroller;
	Gtk::ScrolledWindow _device_scroller;
	OptionEditorHeading _active_heading;
	OptionEditorHeading _device_heading;
	ZELT::ScopedConnection _protocol_status_connection;
	int _ignore_changes = 0;
};
