/*
 * Lists a route's user-visible plug-in inserts, one row each, rebuilding the whole list at
 * construction and on each processor change.
 */
#include "plugins/plugin_pin_dialog.h"

#include "zelt/compose.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"

#include "config/i18n.h"
#include "strips/route_ui_support.h"

PluginPinDialog::PluginPinDialog (std::shared_ptr<VELMOR::Route> r)
	: VelmorWindow (ZELT::string_compose (_("Pin Connections: %1"), r->name ()))
	, _route (r)
{
	_model = Gtk::ListStore::create (_columns);
	_view.set_model (_model);
	_view.append_column (_("Plugin"), _columns.name);
	_view.append_column (_("Pins"), _columns.pins);
	add (_view);
	_view.show ();
	// Delivered through the GUI loop because refill edits the list model; the signal covers later
	// changes only, hence the direct call after it.
	r->processors_changed.connect (_connections, ZELT::invalidator (*this), [this] (VELMOR::RouteProcessorChange) { refill (); }, gui_loop ());
	refill ();
}

void
PluginPinDialog::refill ()
{
	_model->clear ();
	std::shared_ptr<VELMOR::Route> r = _route.lock ();
	// The route is held weakly; once it is gone the list stays empty.
	if (!r) {
		return;
	}
	for (auto const& p : r->processors ()) {
		std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (p);
		// Processors of other kinds cast to null and are skipped.
		if (!pi || !pi->display_to_user ()) {
			continue;
		}
		Gtk::TreeModel::Row row = *_model->append ();
		row[_columns.name] = pi->name ();
		row[_columns.pins] = ZELT::string_compose ("%1 \u2192 %2", pi->input_streams ().n_total (), pi->output_streams ().n_total ());
	}
}

std::vector<std::string>
PluginPinDialog::rows () const
{
	// Read back from the model, not the route, so it matches the last refill.
	std::vector<std::string> v;
	for (auto const& row : _model->children ()) {
		std::string const n = row[_columns.name];
		std::string const p = row[_columns.pins];
		v.push_back (n + ": " + p);
	}
	return v;
}
