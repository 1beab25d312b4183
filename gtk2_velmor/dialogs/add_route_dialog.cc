/*
 * Collects what is needed to add tracks, busses or VCAs, and leaves the adding to its caller, who
 * reads the choices through the const getters. The type chooser drives the rest: each change of
 * row runs type_changed, which either applies the settings of a set-up script or enables the
 * fields that suit a built-in kind. Row numbers carry meaning, so the chooser's rows, _scripts and
 * _interactive_first have to change together. Flags tell the user's own name and count from values
 * filled in by the code.
 */
#include <cstdlib>
#include <initializer_list>

#include <gtk/gtk.h>
#include <gtkmm/stock.h>

#include "config/i18n.h"

#include "dialogs/add_route_dialog.h"

namespace {

/* the rows of the channel chooser: label and audio channels */
struct ChannelSetup {
	const char* label;
	int channels;
};

// Row order matters: the constructor selects row 1 (Stereo), and channel_count uses the row number
// as an index here. Custom carries 0, which script_selected never matches.
const ChannelSetup channel_setups[] = {
	{ N_("Mono"), 1 },
	{ N_("Stereo"), 2 },
	{ N_("Custom"), 0 },
};

} // namespace

// The count is held between 1 and 1024. _saved_count keeps the user's count while a script's value
// is shown, and _count_from_template tells which of the two the spin button holds.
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
	, _saved_count (1)
	, _count_from_template (false)
	, _interactive_first (false)
{
	Gtk::Widget::set_name (X_("AddRouteDialog"));
	set_skip_taskbar_hint (true);
	set_resizable (false);

	// type_wanted casts the row number to TypeWanted, so these labels must stay in the order of
	// that enum. N_ marks a string for translation, and _(t) looks it up at run time.
	for (const char* t : { N_("Audio Tracks"), N_("MIDI Tracks"), N_("Audio Busses"), N_("MIDI Busses"), N_("VCA Masters"), N_("Foldback Busses") }) {
		_type.append_text (_(t));
	}
	for (auto const& c : channel_setups) {
		_channel_setup.append_text (_(c.label));
	}
	// As with the types, insert_at casts the row to InsertAt, so the order here must follow that
	// enum.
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
	// Enter therefore answers with 1, "Add and Close".
	set_default_response (1);

	_type.signal_changed ().connect (sigc::mem_fun (*this, &AddRouteDialog::type_changed));
	_name.signal_changed ().connect (sigc::mem_fun (*this, &AddRouteDialog::name_changed));
	// The rows were selected before the signals were connected, so the handler is run once by hand
	// to fill in the default name and set which fields are enabled.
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

namespace {

// Relies on FoldbackBus being the last built-in kind. A kind added after it would have to take its
// place here and in the range test of type_wanted.
const int n_builtin_kinds = AddRouteDialog::FoldbackBus + 1;

/* the set-up script that is offered first */
const char* const interactive_script_name = "Create Audio Tracks Interactively";

/* the leading decimal number of a setting (no number: 0) */
int
setting_number (std::string const& v)
{
	return atoi (v.c_str ());
}

} // namespace

// Replaces the script rows while keeping the user's choice where possible: a built-in kind stays
// chosen, and a script is found again by its path. If the interactive script is in the new list,
// it is chosen instead.
void
AddRouteDialog::set_route_setup_scripts (std::vector<LuaScriptInfo> const& scripts, SetupInfo info)
{
	const int active = _type.get_active_row_number () - row_offset ();
	// The path is copied because the pointer from selected_script goes into _scripts, which is
	// cleared below.
	std::string active_path;
	if (LuaScriptInfo const* s = selected_script ()) {
		active_path = s->path;
	}
	_setup_info = info;

	/* drop the old script rows, keep the built-in kinds (an interactive
	 * first row is one of the scripts) */
	const int rows = n_builtin_kinds + (int) _scripts.size ();
	// Goes from the bottom up so that a removal does not shift the rows still to be removed. With
	// the interactive row and two other scripts there are 9 rows: 8 and 7 go here, then row 0
	// below, leaving the six kinds.
	for (int row = rows - 1; row >= row_offset () + n_builtin_kinds; --row) {
		gtk_combo_box_remove_text (GTK_COMBO_BOX (_type.gobj ()), row);
	}
	if (_interactive_first) {
		gtk_combo_box_remove_text (GTK_COMBO_BOX (_type.gobj ()), 0);
	}
	_interactive_first = false;
	_scripts.clear ();

	/* the interactive set-up comes first and is chosen at once */
	for (auto const& s : scripts) {
		// The first script of this name gets the top row. Another with the same name but a
		// different path is appended below like any other script.
		if (s.name == interactive_script_name) {
			_scripts.push_back (s);
			_interactive_first = true;
			_type.prepend_text (s.name);
			break;
		}
	}
	int keep = (active >= 0 && active < n_builtin_kinds) ? active + row_offset () : AudioTrack + row_offset ();
	for (auto const& s : scripts) {
		if (_interactive_first && s.path == _scripts.front ().path) {
			continue;
		}
		_scripts.push_back (s);
		_type.append_text (s.name);
		if (!active_path.empty () && s.path == active_path) {
			// The script just added is last in _scripts. Without an interactive row, the second
			// script gives 6 + 2 - 1 = row 7.
			keep = n_builtin_kinds + (int) _scripts.size () - 1;
		}
	}
	if (_interactive_first) {
		keep = 0;
	}
	// Setting the row that is already active emits no change signal, so type_changed is then
	// called directly to apply the new script list and settings.
	if (keep != _type.get_active_row_number ()) {
		_type.set_active (keep);
	} else {
		type_changed ();
	}
}

LuaScriptInfo const*
AddRouteDialog::selected_script () const
{
	/* rows: [the interactive set-up], the built-in kinds, the other scripts */
	const int r = const_cast<Gtk::ComboBoxText&> (_type).get_active_row_number ();
	if (_interactive_first && r == 0) {
		return &_scripts.front ();
	}
	// The interactive row shifts the kinds down by one but also takes _scripts[0], so the same
	// subtraction serves both layouts. With it, row 7 gives _scripts[1]; without it, row 6 gives
	// _scripts[0]. With no active row (-1) the result is null.
	const int i = r - n_builtin_kinds;
	return (r >= row_offset () + n_builtin_kinds && i < (int) _scripts.size ()) ? &_scripts[i] : nullptr;
}

// An empty string means that a built-in kind is chosen.
std::string
AddRouteDialog::get_template_path () const
{
	LuaScriptInfo const* s = selected_script ();
	return s ? "urn:velmor:" + s->path : std::string ();
}

// Applies a script's settings to the fields. A key that is absent disables its field, and a value
// that cannot be used leaves the strict I/O or channel choice as it was.
void
AddRouteDialog::script_selected (LuaScriptInfo const& script)
{
	const std::map<std::string, std::string> settings = _setup_info ? _setup_info (script.path) : std::map<std::string, std::string> ();
	auto has = [&settings] (char const* k) { return settings.find (k) != settings.end (); };

	/* what the script does not ask about cannot be set */
	auto enable_if_asked = [&has] (char const* key, std::initializer_list<Gtk::Widget*> widgets) {
		for (Gtk::Widget* w : widgets) {
			w->set_sensitive (has (key));
		}
	};
	enable_if_asked ("how_many", { &_count, &_count_label });
	enable_if_asked ("name", { &_name, &_name_label });
	enable_if_asked ("channels", { &_channel_setup, &_channel_label });
	enable_if_asked ("strict_io", { &_strict_io });
	_type.set_tooltip_text (script.description);

	/* the script's name, or none: either way the user's own name is gone */
	_name.set_text (has ("name") ? settings.at ("name") : std::string ());

	bool set_count = false;
	if (has ("how_many")) {
		const int n = setting_number (settings.at ("how_many"));
		if (n >= 1) {
			// Saved only when the user's own count is showing. If the user had 4 and picks a
			// script with 8, then one with 16, _saved_count stays 4 and returns with the next
			// built-in kind.
			if (!_count_from_template) {
				_saved_count = count ();
			}
			_count.set_value (n);
			_count_from_template = true;
			set_count = true;
		}
	}
	if (!set_count && _count_from_template) {
		_count.set_value (_saved_count);
		_count_from_template = false;
	}
	if (has ("strict_io")) {
		if (settings.at ("strict_io") == "true") {
			_strict_io.set_active (true);
		} else if (settings.at ("strict_io") == "false") {
			_strict_io.set_active (false);
		}
	}
	if (has ("channels")) {
		const int ch = setting_number (settings.at ("channels"));
		for (size_t i = 0; i < sizeof (channel_setups) / sizeof (channel_setups[0]); ++i) {
			// Testing ch > 0 keeps text without a number, which reads as 0, from selecting Custom.
			// A count such as 8 matches no row, and the chooser stays as it is.
			if (channel_setups[i].channels == ch && ch > 0) {
				_channel_setup.set_active ((int) i);
				break;
			}
		}
	}
}

AddRouteDialog::TypeWanted
AddRouteDialog::type_wanted () const
{
	const int r = const_cast<Gtk::ComboBoxText&> (_type).get_active_row_number () - row_offset ();
	// Script rows and an empty selection fall outside the kinds and count as AudioTrack. With the
	// interactive row present, row 0 gives -1 and row 7 gives 6, both out of range.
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

// Audio kinds take the chosen channel count, MIDI kinds one MIDI channel whatever the chooser
// shows, and a VCA leaves the count as constructed. Custom gives 0 audio channels.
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
	if (LuaScriptInfo const* script = selected_script ()) {
		script_selected (*script);
		return;
	}
	if (_count_from_template) {
		/* the user's count comes back */
		_count.set_value (_saved_count);
		_count_from_template = false;
	}
	_type.set_tooltip_text ("");
	_count.set_sensitive (true);
	_count_label.set_sensitive (true);
	_name.set_sensitive (true);
	_name_label.set_sensitive (true);
	_channel_label.set_sensitive (true);
	const TypeWanted t = type_wanted ();
	const bool audio = (t == AudioTrack || t == AudioBus || t == FoldbackBus);
	_channel_setup.set_sensitive (audio);
	_strict_io.set_sensitive (t != VCAMaster && t != FoldbackBus);
	_show_on_cue_page.set_sensitive (t == AudioTrack || t == MidiTrack);
	_insert_at.set_sensitive (t != FoldbackBus);
	// A name typed by the user survives a change of type, while an emptied field counts as
	// unedited and gets the new default.
	if (!_name_edited_by_user || _name.get_text ().empty ()) {
		_name_edited_by_user = false;
		// set_text emits the change signal before it returns. The flag tells name_changed that the
		// text is not the user's, so the next type can replace it.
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
