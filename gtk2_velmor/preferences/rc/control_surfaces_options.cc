/*
 * Keeps two tree lists in step with the control protocol manager: the running protocols, and the
 * devices that can be switched on. A tick in either list changes its store, and the store's
 * row-changed signal leads to view_changed, which asks the manager to start or stop the protocol.
 * The manager's status signal comes back through protocol_status_changed, which updates the
 * device's tick and the list of running protocols. Because the page's own writes raise the same
 * row signals, they are wrapped in _ignore_changes, so that they don't turn into new requests to
 * the manager.
 */
#include <unistd.h>

#include <iostream>
#include <set>

#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/table.h>

#include "zedor2ezu/cell_renderers.h"

#include "velmorcp/control_protocol.h"
#include "velmorcp/control_protocol_manager.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "windows/velmor_window.h"

#include "preferences/rc/control_surfaces_options.h"

using VELMOR::ControlProtocolInfo;
using VELMOR::ControlProtocolManager;

ControlSurfacesOptions::ControlSurfacesOptions ()
	: _active_heading (_("Active Surfaces"))
	, _device_heading (_("Control Surfaces"))
{
	float const scale = UIConfiguration::instance ().get_ui_scale ();

	_active_heading.add_to_page (this);

	_active_store = Gtk::TreeStore::create (_active_columns);
	_active_store->set_sort_column (_active_columns.name, Gtk::SORT_ASCENDING);
	_active_view.set_model (_active_store);
	_active_view.append_column_editable (_("Enable"), _active_columns.enabled);
	// append_column returns the number of columns after the call, so the index is one less: this
	// second column returns 2 and has index 1.
	int const name_col = _active_view.append_column (_("Control Surface"), _active_columns.name) - 1;
	_active_view.get_column (name_col)->set_resizable (true);
	_active_view.get_column (name_col)->set_expand (true);

	Zedor2ezu::CellRendererButton* settings = Gtk::manage (new Zedor2ezu::CellRendererButton);
	settings->property_text () = "Settings";
	Gtk::TreeViewColumn* settings_col = Gtk::manage (new Gtk::TreeViewColumn ("", *settings));
	// The button is drawn just on rows whose protocol had an editor when the row was added.
	settings_col->add_attribute (settings->property_visible (), _active_columns.has_settings);
	settings_col->set_resizable (false);
	settings_col->set_expand (false);
	_active_view.append_column (*settings_col);
	settings->signal_clicked ().connect ([this] (std::string const& path) {
		Gtk::TreeModel::iterator i = _active_store->get_iter (path);
		if (i) {
			show_protocol_settings (&_active_view, &_active_columns, *i);
		}
	});
	_active_view.set_headers_visible (false);

	_active_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_active_scroller.set_size_request (-1, int (100 * scale));
	_active_scroller.add (_active_view);
	int n = table.property_n_rows ();
	table.resize (n + 1, 3);
	table.attach (_active_scroller, 0, 3, n, n + 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);

	_device_heading.add_to_page (this);

	_device_store = Gtk::TreeStore::create (_device_columns);
	_device_store->set_sort_column (_device_columns.name, Gtk::SORT_ASCENDING);
	_device_view.set_model (_device_store);
	Gtk::TreeViewColumn* col = Gtk::manage (new Gtk::TreeViewColumn (""));
	col->set_resizable (false);
	col->set_expand (false);
	col->set_spacing (8);
	Gtk::CellRendererToggle* toggle = Gtk::manage (new Gtk::CellRendererToggle);
	toggle->set_activatable (true);
	toggle->set_radio (false);
	toggle->signal_toggled ().connect (sigc::mem_fun (*this, &ControlSurfacesOptions::device_toggled));
	col->pack_start (*toggle, false);
	col->add_attribute (toggle->property_active (), _device_columns.enabled);
	col->add_attribute (toggle->property_visible (), _device_columns.toggle_visible);
	Gtk::CellRendererText* text = Gtk::manage (new Gtk::CellRendererText);
	text->property_mode () = Gtk::CELL_RENDERER_MODE_ACTIVATABLE;
	col->pack_start (*text, true);
	col->add_attribute (text->property_text (), _device_columns.name);
	_device_view.append_column (*col);
	_device_view.set_headers_visible (false);

	_device_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_device_scroller.set_size_request (-1, int (300 * scale));
	_device_scroller.add (_device_view);
	// One row is left empty between heading and list: with n = 4 the table grows to 6 rows and the
	// list takes row 5.
	n = table.property_n_rows ();
	table.resize (n + 2, 3);
	table.attach (_device_scroller, 0, 3, n + 1, n + 2, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);

	// The handler changes the tree stores, so it has to run on the GUI loop and not in the thread
	// that emits the signal.
	ControlProtocolManager::instance ().ProtocolStatusChange.connect (
	        _protocol_status_connection, ZELT::invalidator (*this), [this] (ControlProtocolInfo* cpi) { protocol_status_changed (cpi); }, gui_loop ());

	_active_store->signal_row_changed ().connect (sigc::mem_fun (*this, &ControlSurfacesOptions::active_view_changed));
	// Connected with after = false, so the handler runs ahead of the tree view's own button
	// handling, which could otherwise consume the press first.
	_active_view.signal_button_press_event ().connect (sigc::bind (sigc::mem_fun (*this, &ControlSurfacesOptions::edit_clicked), &_active_view, &_active_columns), false);
	_device_store->signal_row_changed ().connect (sigc::mem_fun (*this, &ControlSurfacesOptions::devices_view_changed));
	_device_view.signal_button_press_event ().connect (sigc::bind (sigc::mem_fun (*this, &ControlSurfacesOptions::edit_clicked), &_device_view, &_device_columns), false);

	/* the protocols already running when the row is made are listed at once */
	for (ControlProtocolInfo* cpi : ControlProtocolManager::instance ().control_protocol_info ()) {
		if (cpi->protocol) {
			update_active_list (cpi, true);
		}
	}
}

void
ControlSurfacesOptions::set_state_from_config ()
{
	// Each cell written below emits row-changed; without the counter, filling in the ticks would
	// restart the protocols that are already running. It is a counter and not a flag because the
	// guarded sections nest: protocol_status_changed raises it to 1, update_active_list to 2 and
	// back to 1, and changes stay ignored until the outer section ends.
	++_ignore_changes;
	_device_store->clear ();
	std::set<std::string> groups;
	for (ControlProtocolInfo* cpi : ControlProtocolManager::instance ().control_protocol_info ()) {
		for (auto const& g : cpi->available_devices ()) {
			Gtk::TreeModel::Row group;
			bool found = false;
			// Protocols that report the same group name share one top-level row. The set spares
			// the search through the store when the name is new.
			if (groups.count (g.first)) {
				for (Gtk::TreeModel::Row r : _device_store->children ()) {
					if (std::string (r[_device_columns.name]) == g.first) {
						group = r;
						found = true;
						break;
					}
				}
			}
			if (!found) {
				groups.insert (g.first);
				group = *_device_store->append ();
				group[_device_columns.name] = g.first;
			}
			// An entry without a device list is itself the device, so its top-level row gets the
			// check box and the protocol record.
			if (g.second.empty ()) {
				group[_device_columns.enabled] = cpi->protocol != nullptr;
				group[_device_columns.protocol_info] = cpi;
				group[_device_columns.toggle_visible] = true;
				group[_device_columns.has_settings] = false;
			} else {
				// The null record makes view_changed and show_protocol_settings ignore a heading
				// row.
				group[_device_columns.toggle_visible] = false;
				group[_device_columns.protocol_info] = nullptr;
				for (std::string const& d : g.second) {
					Gtk::TreeModel::Row r = *_device_store->append (group.children ());
					r[_device_columns.name] = d;
					// A protocol record names one current device, so among its devices just the
					// matching row is ticked, and only while the protocol runs.
					r[_device_columns.enabled] = cpi->protocol != nullptr && d == cpi->device;
					r[_device_columns.protocol_info] = cpi;
					r[_device_columns.toggle_visible] = true;
					r[_device_columns.has_settings] = false;
				}
			}
		}
	}
	_device_view.expand_all ();
	--_ignore_changes;
}

// Finds the row by the device name, testing a top-level row before its children, and stops at the
// first match. The tick is set under the counter, since the manager has already made the change
// and must not be asked for it again.
void
ControlSurfacesOptions::protocol_status_changed (ControlProtocolInfo* cpi)
{
	for (Gtk::TreeModel::Row r : _device_store->children ()) {
		Gtk::TreeModel::Row match;
		bool found = false;
		if (std::string (r[_device_columns.name]) == cpi->device) {
			match = r;
			found = true;
		} else {
			for (Gtk::TreeModel::Row c : r.children ()) {
				if (std::string (c[_device_columns.name]) == cpi->device) {
					match = c;
					found = true;
					break;
				}
			}
		}
		if (found) {
			++_ignore_changes;
			bool const active = cpi->protocol != nullptr;
			match[_device_columns.enabled] = active;
			update_active_list (cpi, active);
			--_ignore_changes;
			return;
		}
	}
}

// Adding compares the protocol record, so a repeated "started" notice makes no second row.
// Removing compares the device name with the text in the row.
void
ControlSurfacesOptions::update_active_list (ControlProtocolInfo* cpi, bool active)
{
	++_ignore_changes;
	if (active) {
		/* one row per running protocol */
		bool listed = false;
		for (Gtk::TreeModel::Row r : _active_store->children ()) {
			if ((ControlProtocolInfo*) r[_active_columns.protocol_info] == cpi) {
				listed = true;
			}
		}
		if (!listed) {
			Gtk::TreeModel::Row r = *_active_store->append ();
			r[_active_columns.name] = cpi->device;
			r[_active_columns.enabled] = true;
			r[_active_columns.protocol_info] = cpi;
			r[_active_columns.toggle_visible] = true;
			r[_active_columns.has_settings] = cpi->protocol && cpi->protocol->has_editor ();
		}
	} else {
		Gtk::TreeModel::Children rows = _active_store->children ();
		for (Gtk::TreeModel::iterator i = rows.begin (); i != rows.end ();) {
			if (std::string ((*i)[_active_columns.name]) == cpi->device) {
				// erase returns the row after the removed one, so the loop steps forward itself
				// only when nothing was erased.
				i = _active_store->erase (i);
			} else {
				++i;
			}
		}
	}
	--_ignore_changes;
}

void
ControlSurfacesOptions::device_toggled (std::string const& path)
{
	// A toggle renderer only reports the click and leaves the model alone, so the value is flipped
	// here. That write emits row-changed and so reaches view_changed. The active list needs no
	// such handler, because append_column_editable writes the store itself.
	Gtk::TreeModel::iterator i = _device_store->get_iter (path);
	if (i && (*i)[_device_columns.toggle_visible]) {
		(*i)[_device_columns.enabled] = !(*i)[_device_columns.enabled];
	}
}

// Serves rows of both stores although it reads them through _device_columns. This works because
// both column records are of one type that adds the same columns in the same order, which gives
// them equal indices; the two lists must keep sharing that type.
void
ControlSurfacesOptions::view_changed (Gtk::TreeModel::iterator const& i, bool report)
{
	if (_ignore_changes) {
		return;
	}
	Gtk::TreeModel::Row r = *i;
	ControlProtocolInfo* cpi = r[_device_columns.protocol_info];
	if (!cpi) {
		return;
	}
	ControlProtocolManager& m = ControlProtocolManager::instance ();
	if (r[_device_columns.enabled]) {
		// A protocol that already runs, perhaps on another of its devices, is stopped before it is
		// started on the newly ticked one.
		if (cpi->protocol) {
			m.deactivate (*cpi);
			usleep (500);
		}
		std::string const device = r[_device_columns.name];
		// A result other than zero means the start failed. The tick is then taken back under the
		// counter, or clearing it would come in as a request to stop.
		if (m.activate (*cpi, device)) {
			if (report) {
				std::cerr << "failed" << std::endl;
			}
			++_ignore_changes;
			r[_device_columns.enabled] = false;
			--_ignore_changes;
		}
	} else if (m.deactivate (*cpi)) {
		++_ignore_changes;
		r[_device_columns.enabled] = true;
		--_ignore_changes;
	}
}

void
ControlSurfacesOptions::active_view_changed (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const& i)
{
	view_changed (i, false);
}

void
ControlSurfacesOptions::devices_view_changed (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const& i)
{
	view_changed (i, true);
}

bool
ControlSurfacesOptions::edit_clicked (GdkEventButton* ev, Gtk::TreeView* view, ControlSurfacesModelColumns* cols)
{
	if (ev->type != GDK_2BUTTON_PRESS) {
		return false;
	}
	// The first click of the pair has already selected the row, so the selection tells which row
	// was double-clicked. Returning false lets the tree view handle the press as well.
	Gtk::TreeModel::iterator i = view->get_selection ()->get_selected ();
	if (i) {
		show_protocol_settings (view, cols, *i);
	}
	return false;
}

void
ControlSurfacesOptions::show_protocol_settings (Gtk::TreeView* view, ControlSurfacesModelColumns* cols, Gtk::TreeModel::Row row)
{
	ControlProtocolInfo* cpi = row[cols->protocol_info];
	if (!row[cols->enabled] || !cpi || !cpi->protocol || !cpi->protocol->has_editor ()) {
		return;
	}
	Gtk::Widget* w = static_cast<Gtk::Widget*> (cpi->protocol->get_gui ());
	if (!w) {
		return;
	}
	// For a widget outside any window get_toplevel returns the widget itself, and the flow goes on
	// to make a window. A widget that already has a parent inside a window was opened before, so
	// that window is raised and the widget is not added twice.
	if (Gtk::Window* win = dynamic_cast<Gtk::Window*> (w->get_toplevel ())) {
		if (w->get_parent ()) {
			win->present ();
			return;
		}
	}
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (view->get_toplevel ());
	VelmorWindow* win = top ? new VelmorWindow (*top, _("Control Protocol Settings")) : new VelmorWindow (_("Control Protocol Settings"));
	win->add (*w);
	w->show ();
	win->present ();
}
