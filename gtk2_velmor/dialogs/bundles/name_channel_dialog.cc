/*
 * Asks for one channel name in a single entry; both constructors end in setup, which picks the Add
 * or Apply button from _adding, so that must be set before.
 */
#include "dialogs/bundles/name_channel_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "velmor/backend/bundle.h"

#include "text/i18n.h"

NameChannelDialog::NameChannelDialog ()
	: VelmorDialog (_("Add Channel"), false, false)
	, _adding (true)
{
	setup ();
}

NameChannelDialog::NameChannelDialog (std::shared_ptr<VELMOR::Bundle> b, uint32_t channel)
	: VelmorDialog (_("Rename Channel"), false, false)
	, _bundle (b)
	, _adding (false)
{
	// A null bundle gives an empty entry.
	_name.set_text (b ? b->channel_name (channel) : std::string ());
	setup ();
}

void
NameChannelDialog::setup ()
{
	Gtk::HBox* box = Gtk::manage (new Gtk::HBox ());
	box->pack_start (*Gtk::manage (new Gtk::Label (_("Name"))));
	box->pack_start (_name);
	// Enter in the entry triggers the default response, which is set to accept below.
	_name.set_activates_default (true);
	get_vbox ()->pack_end (*box);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (_adding ? Gtk::Stock::ADD : Gtk::Stock::APPLY, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	show_all ();
}

std::string
NameChannelDialog::get_name () const
{
	return _name.get_text ();
}
