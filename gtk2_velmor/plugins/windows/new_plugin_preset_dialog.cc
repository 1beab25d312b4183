/*
 * Builds a small dialog for typing a preset name and keeps its Add button in step with the text.
 * The constructor copies the plug-in's preset labels once, and setup compares the typed name with
 * that copy on each change of the name or the tick. Callers read name and replace once the dialog
 * has answered.
 */
#include "plugins/windows/new_plugin_preset_dialog.h"

#include <algorithm>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "velmor/plugins/plugin.h"

#include "text/i18n.h"

NewPluginPresetDialog::NewPluginPresetDialog (std::shared_ptr<VELMOR::Plugin> p, std::string const& title, bool favorite_btn)
	: VelmorDialog (title)
	, _plugin (p)
	, _replace (_("Replace existing preset with this name"))
{
	Gtk::HBox* h = Gtk::manage (new Gtk::HBox);
	h->set_spacing (6);
	h->pack_start (*Gtk::manage (new Gtk::Label (_("Name of new preset"))));
	h->pack_start (_name);
	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (*h);
	get_vbox ()->pack_start (_replace);

	_name.signal_changed ().connect (sigc::mem_fun (*this, &NewPluginPresetDialog::setup));
	_replace.signal_toggled ().connect (sigc::mem_fun (*this, &NewPluginPresetDialog::setup));

	Gtk::Dialog::add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	if (favorite_btn) {
		Gtk::Dialog::add_button (_("New Favorite Only"), Gtk::RESPONSE_NO);
	}
	_add = Gtk::Dialog::add_button (Gtk::Stock::ADD, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	_name.set_activates_default (true);
	show_all ();
	/* the presets as they are now: the answer is about these */
	if (_plugin) {
		for (VELMOR::Plugin::PresetRecord const& r : _plugin->get_presets ()) {
			_labels.push_back (r.label);
		}
	}
	// Nothing has been typed yet, so this first call greys out Add and the tick box. It uses _add,
	// so it must come after the button is made.
	setup ();
}

std::string
NewPluginPresetDialog::name () const
{
	return _name.get_text ();
}

bool
NewPluginPresetDialog::replace () const
{
	return _replace.get_active ();
}

void
NewPluginPresetDialog::setup ()
{
	std::string const n = _name.get_text ();
	if (n.empty ()) {
		_replace.set_sensitive (false);
		_add->set_sensitive (false);
		return;
	}
	// The match is exact, case included: with a preset "Warm", typing "warm" leaves Add enabled,
	// while "Warm" needs the tick first.
	bool const exists = std::find (_labels.begin (), _labels.end (), n) != _labels.end ();
	_replace.set_sensitive (exists);
	_add->set_sensitive (!exists || _replace.get_active ());
}
