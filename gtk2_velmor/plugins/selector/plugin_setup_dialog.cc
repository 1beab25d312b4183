/*
 * Builds a modal dialog that writes each choice straight to the new insert as it is made, so the
 * insert carries a preset output count and pin maps even before a button is pressed. The replaced
 * instrument's channel counts, read once in the constructor, decide which output preset starts
 * selected and whether its pin maps can be copied. Changing the preset updates the insert, the
 * dropdown text and the sensitivity of the two toggle buttons together. The static entry point
 * runs the dialog and folds the response and the fan-out choice into one integer.
 */
#include "plugins/selector/plugin_setup_dialog.h"

#include <algorithm>

#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"

#include "text/i18n.h"

using namespace VELMOR;

PluginSetupDialog::PluginSetupDialog (std::shared_ptr<Route> r, std::shared_ptr<PluginInsert> pi, int flags)
	: VelmorDialog (_("Plugin Setup"), true, false)
	, _route (r)
	, _pi (pi)
	, _out_presets (VelmorWidgets::VelmorButton::default_elements)
	, _keep_mapping (_("Copy I/O Map"), VelmorWidgets::VelmorButton::led_default_elements)
	, _fan_out (_("Fan out"), VelmorWidgets::VelmorButton::led_default_elements)
{
	// The table starts as one cell and grows as children are attached. The buttons and dropdown
	// packed further down are members of the dialog, so they are not passed to Gtk::manage.
	Gtk::Table* tbl = Gtk::manage (new Gtk::Table (1, 1, false));
	tbl->set_spacings (6);
	get_vbox ()->pack_start (*tbl, true, true, 0);
	Gtk::AttachOptions const xo = Gtk::EXPAND | Gtk::FILL;
	Gtk::AttachOptions const yo = Gtk::SHRINK;

	int output_row = -1;
	if (flags & CanReplace) {
		std::shared_ptr<PluginInsert> old = std::dynamic_pointer_cast<PluginInsert> (_route->the_instrument ());
		// The cast gives null when the route has no instrument or it is not a PluginInsert. The
		// counts then keep their defaults, and the name below is shown as an empty pair of quotes.
		if (old) {
			_cur_inputs = old->input_streams ();
			_cur_outputs = old->output_streams ();
		}
		tbl->attach (*Gtk::manage (new Gtk::Label (_("An Instrument plugin is already present."))), 0, 3, 0, 1, xo, yo);
		Gtk::Label* l = Gtk::manage (new Gtk::Label (_("Replace")));
		l->set_alignment (1.0, 0.5);
		tbl->attach (*l, 0, 1, 1, 2, xo, yo);
		l = Gtk::manage (new Gtk::Label (ZELT::string_compose ("'%1'", old ? old->name () : std::string ())));
		l->set_alignment (0.0, 0.5);
		tbl->attach (*l, 1, 2, 1, 2, xo, yo);
		l = Gtk::manage (new Gtk::Label (_("with")));
		l->set_alignment (1.0, 0.5);
		tbl->attach (*l, 0, 1, 2, 3, xo, yo);
		l = Gtk::manage (new Gtk::Label (ZELT::string_compose ("'%1'", _pi->name ())));
		l->set_alignment (0.0, 0.5);
		tbl->attach (*l, 1, 2, 2, 3, xo, yo);

		Gtk::Frame* f = Gtk::manage (new Gtk::Frame (_("I/O Pin Mapping")));
		Gtk::HBox* box = Gtk::manage (new Gtk::HBox ());
		box->set_border_width (2);
		box->pack_start (_keep_mapping, true, true);
		f->add (*box);
		tbl->attach (*f, 0, 1, 3, 4, xo, yo, 0, 8);
		_keep_mapping.signal_clicked.connect (sigc::mem_fun (*this, &PluginSetupDialog::apply_mapping));
		add_button (_("Replace"), Replace);
		// Row 3 puts the output frame beside the pin mapping frame; without a replacement it goes
		// to row 1, right under the title.
		output_row = 3;
	} else {
		tbl->attach (*Gtk::manage (new Gtk::Label (ZELT::string_compose (_("Configure Plugin '%1'"), _pi->name ()))), 0, 3, 0, 1, xo, yo);
		output_row = 1;
	}

	if (flags & MultiOut) {
		setup_output_presets ();
		Gtk::HBox* box = Gtk::manage (new Gtk::HBox ());
		box->set_border_width (2);
		box->pack_start (_out_presets, true, true);
		box->pack_start (_fan_out, false, false);
		Gtk::Frame* f = Gtk::manage (new Gtk::Frame (_("Output Configuration")));
		f->add (*box);
		tbl->attach (*f, 1, 2, output_row, output_row + 1, xo, yo, 0, 8);
		_fan_out.signal_clicked.connect (sigc::mem_fun (*this, &PluginSetupDialog::toggle_fan_out));
		// Fan-out starts switched on even for a count of two or less; fan_out () also tests
		// sensitivity, so it has no effect until more than two outputs are chosen.
		_fan_out.set_active (true);
	} else {
		_pi->set_preset_out (_pi->natural_output_streams ());
		uint32_t const n = _pi->natural_output_streams ().n_audio ();
		_keep_mapping.set_sensitive (_cur_outputs.n_audio () != 0 && _cur_outputs.n_audio () == n);
		_fan_out.set_sensitive (n > 2);
		_fan_out.set_active (false);
	}

	/* apply_mapping flips it: the mapping is copied unless the user says no */
	_keep_mapping.set_active (false);
	// This has to follow the branches above, since io_match () reads back the preset count they
	// set on the insert.
	apply_mapping ();

	add_button (Gtk::Stock::ADD, Add);
	add_button (Gtk::Stock::CANCEL, Cancel);
	set_default_response (Add);
	show_all ();
}

PluginSetupDialog::~PluginSetupDialog ()
{
}

int
PluginSetupDialog::answer (std::shared_ptr<Route> r, std::shared_ptr<PluginInsert> pi, int flags)
{
	PluginSetupDialog d (r, pi, flags);
	// GTK's own responses, such as the one for a closed window, are negative, so they cannot be
	// confused with the values 0 to 2 used here.
	int const rv = d.run ();
	/* closed by the window manager: neither add nor replace */
	int const response = (rv == Add || rv == Cancel || rv == Replace) ? rv : Cancel;
	// The response needs only the two low bits, which leaves 4 free as a flag: Replace with
	// fan-out gives 6, and Cancel can come back as 5.
	return response | (d.fan_out () ? 4 : 0);
}

bool
PluginSetupDialog::fan_out () const
{
	// The active state outlives a spell of insensitivity: going from 8 outputs to 2 and back to 8
	// keeps the user's choice.
	return _fan_out.get_active () && _fan_out.get_sensitive ();
}

std::string
PluginSetupDialog::preset_label (uint32_t n)
{
	switch (n) {
	case 0:
		return _("Automatic");
	case 1:
		return _("Mono");
	case 2:
		return _("Stereo");
	default:
		return ZELT::string_compose (dngettext (GTK_VELMOR_TEXT_DOMAIN, "%1 Channel", "%1 Channels", n), n);
	}
}

// The set is taken by value because it is edited below. The start result is a channel count, not a
// position in the menu.
std::vector<std::pair<std::string, uint32_t>>
PluginSetupDialog::output_presets (std::set<uint32_t> ppc, uint32_t c, bool take_single, uint32_t& start)
{
	std::vector<std::pair<std::string, uint32_t>> items;
	items.push_back (std::make_pair (std::string (_("Automatic")), 0u));

	// A set is sorted, so a 0 can only be its first element. It replaces the whole set, and the
	// current count is added so that it can still match.
	if (!ppc.empty () && *ppc.begin () == 0) {
		/* any number: the usual ones */
		ppc = { 1, 2, 8, 16, 24, 32 };
		if (c != 0) {
			ppc.insert (c);
		}
	}
	bool matched = false;
	if (c != 0 && ppc.count (c)) {
		items.push_back (std::make_pair (preset_label (c), c));
		matched = true;
	}
	// With {0} and a current count of 6 the set becomes 1, 2, 6, 8, 16, 24, 32. The menu is then
	// Automatic, 6, All (32), 1, 2, 8, 16, and 24 is cut. The largest count is erased so that the
	// loop does not list it twice.
	if (ppc.size () >= 7) {
		uint32_t const m = *ppc.rbegin ();
		if (m != c) {
			items.push_back (std::make_pair (ZELT::string_compose (_("All (%1)"), preset_label (m)), m));
			ppc.erase (m);
		}
	}
	for (uint32_t v : ppc) {
		if (v == c || v == 0) {
			continue;
		}
		items.push_back (std::make_pair (preset_label (v), v));
		// Tested after the entry is added, so the menu holds at most seven entries, "Automatic"
		// included.
		if (items.size () > 6) {
			break;
		}
	}

	if (matched) {
		start = c;
	} else if (ppc.size () == 1 && take_single) {
		start = *ppc.begin ();
	} else {
		start = 0;
	}
	return items;
}

void
PluginSetupDialog::setup_output_presets ()
{
	std::shared_ptr<Plugin> p = _pi->plugin ();
	// Without a plug-in the set is empty, which leaves "Automatic" as the one entry and 0 as the
	// start.
	std::set<uint32_t> const ppc = p ? p->possible_output () : std::set<uint32_t> ();
	uint32_t start = 0;
	/* a plug-in with one possible output count under strict I/O takes it */
	for (auto const& item : output_presets (ppc, _cur_outputs.n_audio (), _pi->strict_io (), start)) {
		uint32_t const v = item.second;
		_out_presets.add_menu_elem (item.first, [this, v] () { select_output_preset (v); });
	}
	// Called directly so that the insert, the text and the buttons agree before the user picks
	// anything.
	select_output_preset (start);
}

void
PluginSetupDialog::select_output_preset (uint32_t n)
{
	_pi->set_preset_out (ChanCount (DataType::AUDIO, n));
	_out_presets.set_text (preset_label (n));
	update_sensitivity (n);
}

void
PluginSetupDialog::update_sensitivity (uint32_t n)
{
	// With an old instrument of 8 outputs, choosing 8 enables both buttons and choosing 2 disables
	// both.
	_keep_mapping.set_sensitive (_cur_outputs.n_audio () != 0 && _cur_outputs.n_audio () == n);
	_fan_out.set_sensitive (n > 2);
}

bool
PluginSetupDialog::io_match () const
{
	return _cur_outputs.n_audio () != 0 && _cur_outputs.n_audio () == _pi->preset_out ().n_audio ();
}

void
PluginSetupDialog::toggle_fan_out ()
{
	_fan_out.set_active (!_fan_out.get_active ());
}

void
PluginSetupDialog::apply_mapping ()
{
	// The flip comes first because the test below reads the new state.
	_keep_mapping.set_active (!_keep_mapping.get_active ());
	std::shared_ptr<PluginInsert> old = std::dynamic_pointer_cast<PluginInsert> (_route->the_instrument ());
	if (old && _keep_mapping.get_active () && io_match ()) {
		_pi->pre_seed (_cur_inputs, _cur_outputs, old->input_map (0), old->output_map (0), old->thru_map ());
	} else {
		_pi->pre_seed (ChanCount (), ChanCount (), ChanMapping (), ChanMapping (), ChanMapping ());
	}
}
