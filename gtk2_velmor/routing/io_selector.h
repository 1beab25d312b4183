#pragma once

/* The routing window of one IO (a route's inputs or outputs): each port with
 * the ports it is connected to, kept current as connections change. The
 * full routing grid is built on it by the routing subsystem. */

#include <memory>

#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include "zelt/signals.h"

#include "config/velmor_window.h"

namespace VELMOR {
class IO;
class Session;
}

class IOSelectorWindow : public VelmorWindow
{
public:
	IOSelectorWindow (VELMOR::Session*, std::shared_ptr<VELMOR::IO>, bool for_input = false);

	std::shared_ptr<VELMOR::IO> io () const { return _io.lock (); }
	/* the rows as shown: "port → connection, connection" */
	std::vector<std::string> rows () const;

private:
	void refill ();

	std::weak_ptr<VELMOR::IO> _io;
	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns () { add (port); add (connections); }
		Gtk::TreeModelColumn<std::string> port;
		Gtk::TreeModelColumn<std::string> connections;
	} _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _view;
	ZELT::ScopedConnectionList _connections;
};
