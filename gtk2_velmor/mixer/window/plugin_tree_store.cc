/*
 * Decides, while a row is dragged over the list, whether it may land there, from the dragged row's
 * depth, its model and the destination's depth.
 */
#include "mixer/window/plugin_tree_store.h"

#include <gtk/gtk.h>

Glib::RefPtr<PluginTreeStore>
PluginTreeStore::create (Gtk::TreeModelColumnRecord const& columns)
{
	return Glib::RefPtr<PluginTreeStore> (new PluginTreeStore (columns));
}

PluginTreeStore::PluginTreeStore (Gtk::TreeModelColumnRecord const& columns)
	: Gtk::TreeStore (columns)
{
}

bool
PluginTreeStore::row_drop_possible_vfunc (Gtk::TreeModel::Path const& dest, Gtk::SelectionData const& data) const
{
	/* only a row of this list, a plug-in's, to a place among the plug-ins */
	if (data.get_target () != "GTK_TREE_MODEL_ROW") {
		return false;
	}
	GtkTreeModel* model = nullptr;
	GtkTreePath* dragged = nullptr;
	if (!gtk_tree_get_row_drag_data (const_cast<GtkSelectionData*> (data.gobj ()), &model, &dragged) || !dragged) {
		return false;
	}
	bool const top_level = gtk_tree_path_get_depth (dragged) == 1;
	// The path is the caller's to free, so its depth is read first.
	gtk_tree_path_free (dragged);
	// Destination 3 has size 1 and passes; 3:0, inside row 3, has size 2 and is refused.
	return top_level && model == GTK_TREE_MODEL (const_cast<GtkTreeStore*> (gobj ())) && dest.size () == 1;
}
