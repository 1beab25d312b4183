/*
 * Wraps a scale box with its heading in a dialog and turns the box's remove request into the
 * reject response, so one answer tells the caller everything.
 */
#include "editing/dialogs/scale_dialog.h"

#include <gtkmm/stock.h>

#include "text/i18n.h"
#include "editing/dialogs/scale_box.h"

ScaleDialog::ScaleDialog (std::string const& name)
	: VelmorDialog (_("Scale Editor"), false, false)
	, _box (Gtk::manage (new ScaleBox (name, true)))
{
	get_vbox ()->pack_start (*_box, true, true);
	_box->RemoveRequested.connect ([this] () { response (Gtk::RESPONSE_REJECT); });
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
}

ScaleDialog::~ScaleDialog ()
{
}
