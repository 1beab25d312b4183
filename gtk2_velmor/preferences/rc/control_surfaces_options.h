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

// A row of the preferences' control surface page; GUI thread only. The
// protocol manager's status changes reach it through the GUI loop.
class ControlSurfacesOptions : public OptionEditorMiniPage
{
public:
	ControlSurfacesOptions ();

	void parameter_changed (std::string const&) override {}
	// the device list built anew from every protocol's devices, grouped by
	// protocol
	void set_state_from_config () override;

	// The columns of both lists; a group row (a protocol's heading) has
	// no protocol record and no check box.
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
		// the protocol manager's record (not owned; null on group rows)
		Gtk::TreeModelColumn<VELMOR::ControlProtocolInfo*> protocol_info;
		// a device row (group rows have no check box); has_settings: its protocol
		// has a settings editor
		Gtk::TreeModelColumn<bool> toggle_visible;
		Gtk::TreeModelColumn<bool> has_settings;
	};

	// the running protocols, and every device by protocol
	Glib::RefPtr<Gtk::TreeStore> active_store () const { return _active_store; }
	Glib::RefPtr<Gtk::TreeStore> device_store () const { return _device_store; }
	ControlSurfacesModelColumns const& columns () const { return _device_columns; }
	Gtk::TreeView& device_view () { return _device_view; }
	Gtk::TreeView& active_view () { return _active_view; }

	/* opens (or raises) the settings window of the protocol of `row` */
	// (only for a running protocol that has an editor)
	void show_protocol_settings (Gtk::TreeView*, ControlSurfacesModelColumns*, Gtk::TreeModel::Row row);

private:
	// a protocol started or stopped: its device's check box and the list of
	// running ones follow
	void protocol_status_changed (VELMOR::ControlProtocolInfo*);
	void active_view_changed (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&);
	void devices_view_changed (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&);
	// a check box changed: the protocol is (re)started on that device or
	// stopped; a refusal puts the box back
	void view_changed (Gtk::TreeModel::iterator const&, bool report);
	// a double click on a row opens its protocol's settings
	bool edit_clicked (GdkEventButton*, Gtk::TreeView*, ControlSurfacesModelColumns*);
	// one row per running protocol: added or removed
	void update_active_list (VELMOR::ControlProtocolInfo*, bool active);
	// a device's check box clicked (group rows have none)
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
	// the protocol manager's status changes, through the GUI loop
	ZELT::ScopedConnection _protocol_status_connection;
	// above 0 while the page changes the rows itself (view_changed does nothing)
	int _ignore_changes = 0;
};
