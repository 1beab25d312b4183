#pragma once

/* PluginTreeStore: the model of the mixer's plug-in list. A plug-in's row
 * dragged within the list may land only between the plug-ins' rows: not
 * onto a plug-in (where it would become one of its preset rows), and no
 * preset row moves. GUI thread only. */

#include <glibmm/refptr.h>
#include <gtkmm/selectiondata.h>
#include <gtkmm/treestore.h>

class PluginTreeStore : public Gtk::TreeStore
{
public:
	static Glib::RefPtr<PluginTreeStore> create (Gtk::TreeModelColumnRecord const&);

protected:
	explicit PluginTreeStore (Gtk::TreeModelColumnRecord const&);
	bool row_drop_possible_vfunc (Gtk::TreeModel::Path const& dest, Gtk::SelectionData const& data) const override;
};
