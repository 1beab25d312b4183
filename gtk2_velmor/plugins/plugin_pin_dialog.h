#pragma once

/* The pin-connection window of a route: each plug-in of the route with its
 * inputs and outputs, kept current as the route's processors change. The
 * full pin editor is built on it by the plug-in windows. */

#include <memory>

#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include "zelt/signals.h"

#include "config/velmor_window.h"

namespace VELMOR {
class Route;
}

class PluginPinDialog : public VelmorWindow
{
public:
	PluginPinDialog (std::shared_ptr<VELMOR::Route>);
	/* the rows shown: "name: in → out" */
	std::vector<std::string> rows () const;

private:
	void refill ();
	std::weak_ptr<VELMOR::Route> _route;
	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns () { add (name); add (pins); }
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> pins;
	} _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _view;
	ZELT::ScopedConnectionList _connections;
};
