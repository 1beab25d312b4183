#include <gtkmm/stock.h>

#include "config/i18n.h"

#include "dialogs/add_route_dialog.h"

namespace {

/* the rows of the channel chooser: label and audio channels */
struct ChannelSetup {
	const char* label;
	int channels;
};

const ChannelSetup channel_setups[] = {
	{ N_("Mono"), 1 },
	{ N_("Stereo"), 2 },
	{ N_("Custom"), 0 },
};

} // namespace

AddRouteDialog::AddRouteDialog ()
	: VelmorDialog (_("Add Track/Bus/VCA"))
	, _table (6, 2)
	, _type_label (_("Add:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _count_label (_("Count:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _count_adj (1.0, 1.0, 1024.0, 1.0, 10.0, 0.0)
	, _count (_count_adj, 1, 0)
	, _name_label (_("Name:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _channel_label (_("Configuration:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _insert_label (_("Position:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _strict_io (_("Strict I/O"))
	, _show_on_cue_page (_("Show on Cue Page"))
	, _name_edited_by_user (false)
	, _setting_name (false)
{
	Gtk::Widget::set_name (X_("AddRouteDialog"));
	set_skip_taskbar_hint (true);
	set_resizable (false);

	for (const char* t : { N_("Audio Tracks"), N_("MIDI Tracks"), N_("Audio Busses"), N_("MIDI Busses"), N_("VCA Masters"), N_("Foldback Busses") }) {
		_type.append_text (_(t));
	}
	for (auto const& c : channel_setups) {
		_channel_setup.append_text (_(c.label));
	}
	for (const char* t : { N_("First"), N_("Before Selection"), N_("After Selection"), N_("Last") }) {
		_insert_at.append_text (_(t));
	}
	_type.set_active (AudioTrack);
	_channel_setup.set_active (1);
	_insert_at.set_active (Last);
	_show_on_cue_page.set_active (true);

	const Gtk::AttachOptions fill = Gtk::FILL;
	const Gtk::AttachOptions grow = Gtk::FILL | Gtk::EXPAND;
	_table.set_row_spacings (4);
	_table.set_col_spacings (6);
	_table.set_border_width (8);
	_table.attach (_type_label, 0, 1, 0, 1, fill, fill);
	_table.attach (_type, 1, 2, 0, 1, grow, fill);
	_table.attach (_count_label, 0, 1, 1, 2, fill, fill);
	_table.attach (_count, 1, 2, 1, 2, grow, fill);
	_table.attach (_name_label, 0, 1, 2, 3, fill, fill);
	_table.attach (_name, 1, 2, 2, 3, grow, fill);
	_table.attach (_channel_label, 0, 1, 3, 4, fill, fill);
	_table.attach (_channel_setup, 1, 2, 3, 4, grow, fill);
	_table.attach (_insert_label, 0, 1, 4, 5, fill, fill);
	_table.attach (_insert_at, 1, 2, 4, 5, grow, fill);
	Gtk::HBox* checks = Gtk::manage (new Gtk::HBox (false, 12));
	checks->pack_start (_strict_io, false, false);
	checks->pack_start (_show_on_cue_page, false, false);
	_table.attach (*checks, 1, 2, 5, 6, grow, fill);
	get_vbox ()->pack_start (_table, true, true);

	add_button (_("Add selected items (and leave dialog open)"), 0);
	add_button (_("Add and Close"), 1);
	add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_CLOSE);
	set_default_response (1);

	_type.signal_changed ().connect (sigc::mem_fun (*this, &AddRouteDialog::type_changed));
	_name.signal_changed ().connect (sigc::mem_fun (*this, &AddRouteDialog::name_changed));
	type_changed ();

	show_all_children ();
}

AddRouteDialog::~AddRouteDialog ()
{
}

std::string
AddRouteDialog::default_name (TypeWanted t)
{
	switch (t) {
		case AudioTrack: return _("Audio");
		case MidiTrack: return _("MIDI");
		case AudioBus: return _("Bus");
		case MidiBus: return _("MIDI Bus");
		case VCAMaster: return _("VCA");
		case FoldbackBus: return _("Foldback");
	}
	return _("Audio");
}

AddRouteDialog::TypeWanted
AddRouteDialog::type_wanted () const
{
	const int r = const_cast<Gtk::ComboBoxText&> (_type).get_active_row_number ();
	return (r < AudioTrack || r > FoldbackBus) ? AudioTrack : TypeWanted (r);
}

int
AddRouteDialog::count () const
{
	return const_cast<Gtk::SpinButton&> (_count).get_value_as_int ();
}

std::string
AddRouteDialog::name_template () const
{
	return _name.get_text ();
}

bool
AddRouteDialog::name_template_is_default () const
{
	return _name.get_text () == default_name (type_wanted ());
}

AddRouteDialog::InsertAt
AddRouteDialog::insert_at () const
{
	const int r = const_cast<Gtk::ComboBoxText&> (_insert_at).get_active_row_number ();
	return (r < First || r > Last) ? Last : InsertAt (r);
}

int
AddRouteDialog::channel_count () const
{
	const int r = const_cast<Gtk::ComboBoxText&> (_channel_setup).get_active_row_number ();
	if (r < 0 || r >= (int) (sizeof (channel_setups) / sizeof (channel_setups[0]))) {
		return 2;
	}
	return channel_setups[r].channels;
}

VELMOR::ChanCount
AddRouteDialog::channels () const
{
	VELMOR::ChanCount c;
	switch (type_wanted ()) {
		case AudioTrack:
		case AudioBus:
		case FoldbackBus:
			c.set (VELMOR::DataType::AUDIO, channel_count ());
			break;
		case MidiTrack:
		case MidiBus:
			c.set (VELMOR::DataType::MIDI, 1);
			break;
		case VCAMaster:
			break;
	}
	return c;
}

void
AddRouteDialog::type_changed ()
{
	const TypeWanted t = type_wanted ();
	const bool audio = (t == AudioTrack || t == AudioBus || t == FoldbackBus);
	_channel_setup.set_sensitive (audio);
	_strict_io.set_sensitive (t != VCAMaster && t != FoldbackBus);
	_show_on_cue_page.set_sensitive (t == AudioTrack || t == MidiTrack);
	_insert_at.set_sensitive (t != FoldbackBus);
	if (!_name_edited_by_user) {
		_setting_name = true;
		_name.set_text (default_name (t));
		_setting_name = false;
	}
}

void
AddRouteDialog::name_changed ()
{
	if (!_setting_name) {
		_name_edited_by_user = true;
	}
}
