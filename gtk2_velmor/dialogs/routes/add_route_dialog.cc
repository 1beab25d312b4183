/*
 * Builds the form for adding tracks, busses and VCAs and turns its widgets into values to be read
 * when it answers; the routes themselves are not made here. The type list holds an optional
 * interactive script, the built-in kinds, the other scripts and the templates, in that order, and
 * the selection is decoded from the row number. A change of row runs type_changed (), which passes
 * scripts and templates on and sets up the built-in kinds itself. Flags tell the user's name and
 * count from those the code filled in, and a new route group belongs to the dialog until it is
 * confirmed.
 */
#include <cstdlib>
#include <initializer_list>

#include <gtk/gtk.h>
#include <gtkmm/alignment.h>
#include <gtkmm/button.h>
#include <gtkmm/frame.h>
#include <gtkmm/separator.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/enumwriter.h"
#include "zelt/xml.h"

#include "velmor/mixer/route_group.h"
#include "velmor/mixer/vca.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"

#include "dialogs/routes/add_route_dialog.h"
#include "dialogs/routes/route_group_dialog.h"

namespace {

/* the rows of the channel chooser: label and audio channels */
struct ChannelSetup {
	const char* label;
	int channels;
};

// The table's order is the chooser's row order, so an index found here can be made the active row
// directly. N_() only marks the labels for translation; they go through _() where they are shown
// or compared.
const ChannelSetup channel_setups[] = {
	{ N_("Mono"), 1 },
	{ N_("Stereo"), 2 },
};

const int n_channel_setups = sizeof (channel_setups) / sizeof (channel_setups[0]);

} // namespace

AddRouteDialog::AddRouteDialog ()
	: VelmorDialog (_("Add Track/Bus/VCA"))
	, _table (4, 6)
	, _configuration_label (_("Configuration:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _count_label (_("Add:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _count_adj (1.0, 1.0, 128.0, 1.0, 4.0, 0.0)
	, _count (_count_adj, 1, 0)
	, _name_label (_("Name:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _channel_label (_("Input Config:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _insert_label (_("Position:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _strict_io (_("Strict I/O"))
	, _show_on_cue_page (_("Show on Cue Page"))
	, _instrument_label (_("Instrument:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _instrument (InstrumentSelector::ListWithNone)
	, _group_label (_("Group:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _group_dialog (nullptr)
	, _refilling_groups (false)
	, _name_edited_by_user (false)
	, _setting_name (false)
	, _saved_count (1)
	, _count_from_template (false)
	, _interactive_first (false)
{
	Gtk::Widget::set_name (X_("AddRouteDialog"));
	set_skip_taskbar_hint (true);
	set_resizable (false);

	// The rows have to follow the order of TypeWanted: set_active () takes the enum value as a row
	// number, and n_builtin_kinds is worked out from the last value.
	for (const char* t : { N_("Audio Tracks"), N_("MIDI Tracks"), N_("Audio Busses"), N_("MIDI Busses"), N_("VCA Masters"), N_("Foldback Busses") }) {
		_type.append_text (_(t));
	}
	for (auto const& c : channel_setups) {
		_channel_setup.append_text (_(c.label));
	}
	// In the order of InsertAt, because insert_at () casts the row number back to the enum.
	for (const char* t : { N_("First"), N_("Before Selection"), N_("After Selection"), N_("Last") }) {
		_insert_at.append_text (_(t));
	}
	_type.set_active (AudioTrack);
	_channel_setup.set_active (0);
	/* new routes keep their I/O to what their plug-ins need, unless a
	 * set-up script asks otherwise */
	_strict_io.set_active (true);
	{
		// A stored position beyond the last row shows as "Last" instead of leaving the chooser
		// with no valid row.
		const uint32_t where = UIConfiguration::instance ().get_insert_at_position ();
		_insert_at.set_active (where < (uint32_t) Last ? (int) where : (int) Last);
	}
	_show_on_cue_page.set_active (UIConfiguration::instance ().get_show_on_cue_page ());
	set_position (UIConfiguration::instance ().get_default_window_position ());

	/* a row "separator" is drawn as a line and cannot be chosen */
	_route_group.set_row_separator_func ([] (Glib::RefPtr<Gtk::TreeModel> const& m, Gtk::TreeModel::iterator const& i) {
		Glib::ustring t;
		i->get_value (0, t);
		return t == "separator";
	});

	_description.set_editable (false);
	_description.set_can_focus (false);
	_description.set_wrap_mode (Gtk::WRAP_WORD);
	_description.set_size_request (400, 200);
	_description.set_border_width (6);
	_description.set_name (X_("TextOnBackground"));
	_name.set_name (X_("AddRouteDialogNameTemplateEntry"));
	_channel_setup.set_name (X_("ChannelCountSelector"));

	/* the settings: six columns, the fourth empty as a gap */
	const Gtk::AttachOptions fill = Gtk::FILL;
	const Gtk::AttachOptions shrink = Gtk::SHRINK;
	_table.set_homogeneous (false);
	_table.set_border_width (12);
	_table.set_row_spacings (8);
	_table.set_col_spacings (4);
	_table.set_col_spacing (3, 20);
	Gtk::HBox* heading = Gtk::manage (new Gtk::HBox (false, 6));
	heading->pack_start (_configuration_label, false, false);
	heading->pack_start (*Gtk::manage (new Gtk::HSeparator), true, true);
	_table.attach (*heading, 0, 6, 0, 1, fill, shrink);
	_table.attach (_count_label, 0, 1, 1, 2, fill, shrink);
	Gtk::Alignment* count_at = Gtk::manage (new Gtk::Alignment (0, 0.5, 0, 0));
	count_at->add (_count);
	_table.attach (*count_at, 1, 2, 1, 2, fill, shrink);
	_table.attach (_name_label, 0, 1, 2, 3, fill, shrink);
	_table.attach (_name, 1, 3, 2, 3, fill, shrink);
	_table.attach (_channel_label, 4, 5, 2, 3, fill, shrink);
	_table.attach (_channel_setup, 5, 6, 2, 3, fill, shrink);
	_table.attach (_instrument_label, 0, 1, 3, 4, fill, shrink);
	_table.attach (_instrument, 1, 3, 3, 4, fill, shrink);
	_table.attach (_group_label, 4, 5, 3, 4, fill, shrink);
	_table.attach (_route_group, 5, 6, 3, 4, fill, shrink);

	/* the kinds, scripts and templates on the left; what the chosen one
	 * makes, and its settings, on the right */
	Gtk::ScrolledWindow* kinds = Gtk::manage (new Gtk::ScrolledWindow);
	kinds->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	kinds->add (_type);
	Gtk::Frame* about = Gtk::manage (new Gtk::Frame);
	about->set_name (X_("TextHighlightFrame"));
	Gtk::ScrolledWindow* about_scroller = Gtk::manage (new Gtk::ScrolledWindow);
	about_scroller->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	about_scroller->add (_description);
	about->add (*about_scroller);
	Gtk::VBox* right_box = Gtk::manage (new Gtk::VBox);
	right_box->set_border_width (4);
	right_box->pack_start (*about, true, true);
	right_box->pack_start (_table, true, true);
	Gtk::Frame* right = Gtk::manage (new Gtk::Frame);
	right->set_name (X_("TextHighlightFrame"));
	right->add (*right_box);
	Gtk::HBox* top = Gtk::manage (new Gtk::HBox (false, 8));
	top->pack_start (*kinds, true, true);
	top->pack_start (*right, true, true);

	/* where they go, and the button that adds without closing */
	Gtk::HBox* bottom = Gtk::manage (new Gtk::HBox (false, 4));
	bottom->pack_start (_insert_label, false, false);
	bottom->pack_start (_insert_at, false, false);
	bottom->pack_start (_show_on_cue_page, false, false);
	Gtk::Button* add = Gtk::manage (new Gtk::Button (_("Add selected items (and leave dialog open)")));
	add->set_can_default (true);
	// The response alone does not hide the dialog, so the same form can answer Add several times
	// in a row.
	add->signal_clicked ().connect ([this] () { response (Add); });
	bottom->pack_end (*add, false, false);

	Gtk::VBox* outer = Gtk::manage (new Gtk::VBox (false, 18));
	outer->set_border_width (5);
	outer->pack_start (*top, true, true);
	outer->pack_start (*bottom, true, true);
	get_vbox ()->set_spacing (4);
	get_vbox ()->pack_start (*outer, false, false);

	add_button (_("Add and Close"), AddAndClose);
	set_default_response (AddAndClose);
	set_response_sensitive (AddAndClose, true);

	// Connected after the lists are filled and their first rows chosen, so none of these handlers
	// has run yet. That is why type_changed () is called by hand at the end: it sets the
	// sensitivity, the description and the default name for the first kind.
	_type.signal_changed ().connect (sigc::mem_fun (*this, &AddRouteDialog::type_changed));
	_name.signal_changed ().connect (sigc::mem_fun (*this, &AddRouteDialog::name_changed));
	_name.signal_activate ().connect ([this] () { response (AddAndClose); });
	_count.signal_activate ().connect ([this] () { response (AddAndClose); });
	/* a double click or Enter on a row adds what it names and closes */
	_type.signal_row_activated ().connect ([this] (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*) { response (AddAndClose); }, true);
	_instrument.signal_changed ().connect (sigc::mem_fun (*this, &AddRouteDialog::instrument_changed));
	_route_group.signal_changed ().connect (sigc::mem_fun (*this, &AddRouteDialog::group_changed));
	refill_route_groups ();
	type_changed ();

	show_all_children ();
}

AddRouteDialog::~AddRouteDialog ()
{
	// Still set only while a new group waits for its answer, since both ways of finishing clear
	// it. The group is fetched first because it is reached through the dialog, which is deleted
	// before it.
	if (_group_dialog) {
		/* the new group was never the session's */
		VELMOR::RouteGroup* g = _group_dialog->group ();
		delete _group_dialog;
		delete g;
	}
}

std::string
AddRouteDialog::default_name (TypeWanted t)
{
	switch (t) {
		case AudioTrack: return _("Audio");
		case MidiTrack: return _("MIDI");
		case AudioBus: return _("Bus");
		case MidiBus: return _("Bus");
		case VCAMaster: return VELMOR::VCA::default_name_template ();
		case FoldbackBus: return _("Foldback");
	}
	return _("Audio");
}

namespace {

// Has to match the number of kind rows the constructor appends, six. Without the interactive
// script they are rows 0 to 5 and the first script is row 6; with it they are rows 1 to 6.
const int n_builtin_kinds = AddRouteDialog::FoldbackBus + 1;

/* the set-up script that is offered first */
const char* const interactive_script_name = "Create Audio Tracks Interactively";

/* what the "Modified With" column says of a set-up script */
std::string
factory_template ()
{
	return ZELT::string_compose ("{%1}", _("Factory Template"));
}

/* the leading decimal number of a setting (no number: 0) */
int
setting_number (std::string const& v)
{
	// "12" gives 12 and "stereo" gives 0, which the callers treat as no usable number.
	return atoi (v.c_str ());
}

} // namespace

void
AddRouteDialog::set_route_setup_scripts (std::vector<VELMOR::LuaScriptInfo> const& scripts, SetupInfo info)
{
	// Taken with the old row offset, before the rows change, so it is the kind's own index
	// whatever stood above it. The selected script and template are remembered by path, copied
	// out, because the pointers lead into vectors that are cleared below.
	const int active = _type.get_active_row_number () - row_offset ();
	std::string active_path;
	if (VELMOR::LuaScriptInfo const* s = selected_script ()) {
		active_path = s->path;
	}
	_setup_info = info;

	std::string active_template;
	if (VELMOR::TemplateInfo const* t = selected_template ()) {
		active_template = t->path;
	}

	/* drop the old script and template rows, keep the built-in kinds (an
	 * interactive first row is one of the scripts) */
	const int rows = n_builtin_kinds + (int) _scripts.size () + (int) _templates.size ();
	// Cleared before the rows go, so that a change signal sent while they are removed finds no
	// template to select. The row count had to be taken before this. Rows are removed from the
	// bottom up, which leaves the numbers of those still to go unchanged.
	_templates.clear ();
	for (int row = rows - 1; row >= row_offset () + n_builtin_kinds; --row) {
		_type.remove_row (row);
	}
	if (_interactive_first) {
		_type.remove_row (0);
	}
	_interactive_first = false;
	_scripts.clear ();

	/* the interactive set-up comes first and is chosen at once */
	for (auto const& s : scripts) {
		if (s.name == interactive_script_name) {
			_scripts.push_back (s);
			_interactive_first = true;
			_type.prepend_text (s.name, factory_template ());
			break;
		}
	}
	// Adds the new offset to the kind's index: "MIDI Tracks" has index 1, so it moves from row 2
	// to row 1 when the interactive script is no longer in the list. Anything that was not a
	// built-in kind starts from "Audio Tracks", and the loops below replace that if its path turns
	// up again.
	int keep = (active >= 0 && active < n_builtin_kinds) ? active + row_offset () : AudioTrack + row_offset ();
	for (auto const& s : scripts) {
		if (_interactive_first && s.path == _scripts.front ().path) {
			continue;
		}
		_scripts.push_back (s);
		_type.append_text (s.name, factory_template ());
		if (!active_path.empty () && s.path == active_path) {
			// The script was just appended, so its index is size - 1. With the interactive script
			// in front and this one second, that is 6 + 2 - 1 = row 7.
			keep = n_builtin_kinds + (int) _scripts.size () - 1;
		}
	}
	/* then the user's route templates */
	VELMOR::find_route_templates (_templates);
	for (size_t i = 0; i < _templates.size (); ++i) {
		_type.append_text (_templates[i].name, _templates[i].modified_with);
		if (!active_template.empty () && _templates[i].path == active_template) {
			// Templates follow all scripts: with three scripts the first template is row 6 + 3 + 0
			// = 9.
			keep = n_builtin_kinds + (int) _scripts.size () + (int) i;
		}
	}
	if (_interactive_first) {
		keep = 0;
	}
	// Choosing another row reaches type_changed () through the signal. When the row number stays
	// the same it is called directly, as the script or template behind that row, or its settings,
	// may be different now.
	if (keep != _type.get_active_row_number ()) {
		_type.set_active (keep);
	} else {
		type_changed ();
	}
}

VELMOR::LuaScriptInfo const*
AddRouteDialog::selected_script () const
{
	/* rows: [the interactive set-up], the built-in kinds, the other scripts */
	const int r = _type.get_active_row_number ();
	if (_interactive_first && r == 0) {
		return &_scripts.front ();
	}
	// The same subtraction serves both layouts, because the interactive script takes up one row
	// and one place in _scripts: row 7 is _scripts[1] with it and without it. The lower bound on r
	// matters with it, when row 6 is still "Foldback Busses" but would give index 0.
	const int i = r - n_builtin_kinds;
	return (r >= row_offset () + n_builtin_kinds && i < (int) _scripts.size ()) ? &_scripts[i] : nullptr;
}

VELMOR::TemplateInfo const*
AddRouteDialog::selected_template () const
{
	/* rows: [the interactive set-up], the built-in kinds, the other scripts, the templates */
	const int r = _type.get_active_row_number ();
	// Negative for every kind and script row, so those give null. The pointer leads into
	// _templates and holds until set_route_setup_scripts () fills the list again.
	const int i = r - n_builtin_kinds - (int) _scripts.size ();
	return (i >= 0 && i < (int) _templates.size ()) ? &_templates[i] : nullptr;
}

std::string
AddRouteDialog::get_template_path () const
{
	// Three answers: a template gives its plain path, a script its path behind "urn:velmor:", and
	// a built-in kind an empty string. The template named "Manual Configuration" counts as a
	// built-in kind here.
	if (VELMOR::TemplateInfo const* t = selected_template ()) {
		return t->name == _("Manual Configuration") ? std::string () : t->path;
	}
	VELMOR::LuaScriptInfo const* s = selected_script ();
	return s ? "urn:velmor:" + s->path : std::string ();
}

void
AddRouteDialog::script_selected (VELMOR::LuaScriptInfo const& script)
{
	// A key in this map means that the script asks about that setting, and its value is the
	// default to show. Without a callback the map is empty and all the settings below are greyed
	// out.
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
	enable_if_asked ("group", { &_route_group, &_group_label });
	enable_if_asked ("channels", { &_channel_setup, &_channel_label });
	enable_if_asked ("instrument", { &_instrument, &_instrument_label });
	enable_if_asked ("strict_io", { &_strict_io });
	bool asks_any = false;
	// "track_mode" has no widget in this form; it counts only towards keeping the heading
	// sensitive.
	for (char const* k : { "how_many", "name", "group", "channels", "track_mode", "instrument", "strict_io" }) {
		asks_any = asks_any || has (k);
	}
	_configuration_label.set_sensitive (asks_any);
	_type.set_tooltip_text (script.description);
	_description.get_buffer ()->set_text (script.description);
	_description.set_sensitive (true);

	/* the script's name, or none: either way the user's own name is gone */
	_name.set_text (has ("name") ? settings.at ("name") : std::string ());

	bool set_count = false;
	// The user's count is saved once, on the way into the first script that sets one. From a count
	// of 4, a script asking for 8 and then one asking for 16 show 8 and 16, while _saved_count
	// stays 4 and comes back with the next row that sets none. A value below 1 is treated as no
	// count.
	if (has ("how_many")) {
		const int n = setting_number (settings.at ("how_many"));
		if (n >= 1) {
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
		// Any value other than these two words leaves the check button as it was.
		if (settings.at ("strict_io") == "true") {
			_strict_io.set_active (true);
		} else if (settings.at ("strict_io") == "false") {
			_strict_io.set_active (false);
		}
	}
	if (has ("channels")) {
		const int ch = setting_number (settings.at ("channels"));
		for (int i = 0; i < n_channel_setups; ++i) {
			// "2" chooses "Stereo"; a number that no row has, such as 6, leaves the chooser alone.
			if (channel_setups[i].channels == ch && ch > 0) {
				_channel_setup.set_active (i);
				break;
			}
		}
	}
}

AddRouteDialog::TypeWanted
AddRouteDialog::type_wanted () const
{
	/* by the row's name: a script or template named after a kind makes that kind */
	if (_type.get_active_row_number () < 0) {
		return AudioTrack;
	}
	// Both sides of the comparison are translated, so it works in any language. A script or
	// template whose name matches no kind counts as an audio track, which also decides what
	// channels () returns and which kind on_response () stores.
	std::string const n = _type.get_active_text ();
	for (TypeWanted t : { AudioBus, MidiBus, MidiTrack, AudioTrack, VCAMaster, FoldbackBus }) {
		if (n == type_wanted_to_localized_string (t)) {
			return t;
		}
	}
	return AudioTrack;
}

int
AddRouteDialog::count () const
{
	// The cast is needed because the widget's getter is not const; nothing is changed through it.
	// The same goes for the other choosers read in const methods.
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
	/* any kind's default; an instrument's name is not one */
	std::string const n = _name.get_text ();
	return n == _("Audio") || n == _("MIDI") || n == _("Bus") || n == _("Foldback") || n == VELMOR::VCA::default_name_template ();
}

AddRouteDialog::InsertAt
AddRouteDialog::insert_at () const
{
	const int r = const_cast<Gtk::ComboBoxText&> (_insert_at).get_active_row_number ();
	// Having no active row (-1) gives Last as well.
	return (r < First || r > Last) ? Last : InsertAt (r);
}

int
AddRouteDialog::channel_count () const
{
	std::string const t = const_cast<Gtk::ComboBoxText&> (_channel_setup).get_active_text ();
	for (int i = 0; i < n_channel_setups; ++i) {
		// The row's text is compared with the translated label, the same string the constructor
		// appended. With no row chosen the result is 0.
		if (t == _(channel_setups[i].label)) {
			return channel_setups[i].channels;
		}
	}
	return 0;
}

VELMOR::ChanCount
AddRouteDialog::channels () const
{
	VELMOR::ChanCount c;
	// The audio kinds take the count from the chooser, so "Stereo" gives two audio channels. The
	// MIDI kinds get one MIDI channel whatever the greyed-out chooser shows, and a VCA keeps the
	// count as constructed.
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
	// Scripts and templates have to be ruled out first: type_wanted () goes by name and would take
	// most of their rows for audio tracks. What follows applies to built-in kinds only.
	if (VELMOR::LuaScriptInfo const* script = selected_script ()) {
		script_selected (*script);
		return;
	}
	if (VELMOR::TemplateInfo const* tmpl = selected_template ()) {
		template_selected (*tmpl);
		return;
	}
	if (_count_from_template) {
		/* the user's count comes back */
		_count.set_value (_saved_count);
		_count_from_template = false;
	}
	_type.set_tooltip_text ("");
	_configuration_label.set_sensitive (true);
	_count.set_sensitive (true);
	_count_label.set_sensitive (true);
	_name.set_sensitive (true);
	_name_label.set_sensitive (true);
	const TypeWanted t = type_wanted ();
	const bool audio = (t == AudioTrack || t == AudioBus || t == FoldbackBus);
	_channel_setup.set_sensitive (audio);
	_channel_label.set_sensitive (audio);
	_strict_io.set_sensitive (t != VCAMaster && t != FoldbackBus);
	_show_on_cue_page.set_sensitive (t == AudioTrack || t == MidiTrack);
	_insert_at.set_sensitive (t != FoldbackBus && t != VCAMaster);
	_insert_label.set_sensitive (t != FoldbackBus && t != VCAMaster);
	const bool midi = (t == MidiTrack || t == MidiBus);
	_instrument.set_sensitive (midi);
	_instrument_label.set_sensitive (midi);
	const bool grouped = (t != VCAMaster && t != FoldbackBus);
	_route_group.set_sensitive (grouped);
	_group_label.set_sensitive (grouped);
	_description.get_buffer ()->set_text (description (t));
	_description.set_sensitive (false);
	// A name the user typed survives a change of kind, but one that was emptied gives way to a
	// default again. A MIDI track is named after its instrument, so instrument_changed () picks
	// its name; clearing the flag first lets that call through its own test.
	if (!_name_edited_by_user || _name.get_text ().empty ()) {
		_name_edited_by_user = false;
		if (t == MidiTrack) {
			instrument_changed ();
		} else {
			set_default_name (default_name (t));
		}
	}
}

void
AddRouteDialog::template_selected (VELMOR::TemplateInfo const& t)
{
	// A template brings no count of its own, so one left by a script is replaced by the user's.
	if (_count_from_template) {
		_count.set_value (_saved_count);
		_count_from_template = false;
	}
	/* the template says how its routes are made: only how many, their name
	 * and where they go are asked */
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_configuration_label, &_count, &_count_label, &_name, &_name_label }) {
		w->set_sensitive (true);
	}
	// The list type is spelled out because the widgets are of different classes, and a braced list
	// of mixed pointer types has no common type to deduce.
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_route_group, &_group_label, &_channel_setup, &_channel_label, &_instrument, &_instrument_label, &_strict_io, &_show_on_cue_page }) {
		w->set_sensitive (false);
	}
	_description.get_buffer ()->set_text (t.description);
	_description.set_sensitive (true);
	_type.set_tooltip_text (t.description);
}

void
AddRouteDialog::set_default_name (std::string const& n)
{
	// set_text () runs name_changed () before it returns, so the flag has to be up around the
	// call; otherwise a default would count as the user's own name and no later kind or instrument
	// could replace it.
	_setting_name = true;
	_name.set_text (n);
	_setting_name = false;
	_name_edited_by_user = false;
}

void
AddRouteDialog::instrument_changed ()
{
	if (_name_edited_by_user && !_name.get_text ().empty ()) {
		return;
	}
	if (selected_script ()) {
		return; /* a script's row names its routes itself */
	}
	// With "None" chosen there is no instrument name, and the track falls back to "MIDI".
	std::string const n = _instrument.selected_instrument_name ();
	set_default_name (n.empty () ? _("MIDI") : n);
}

VELMOR::PluginInfoPtr
AddRouteDialog::requested_instrument ()
{
	return _instrument.selected_instrument ();
}

std::string
AddRouteDialog::type_wanted_to_localized_string (TypeWanted t)
{
	switch (t) {
		case MidiTrack: return _("MIDI Tracks");
		case AudioBus: return _("Audio Busses");
		case MidiBus: return _("MIDI Busses");
		case VCAMaster: return _("VCA Masters");
		case FoldbackBus: return _("Foldback Busses");
		default: return _("Audio Tracks");
	}
}

std::string
AddRouteDialog::description (TypeWanted t)
{
	// Joins the parts with blank lines and puts each item on a line of its own: items "a" and "b"
	// become "* a" and "* b", with no line break after the last. An empty extra or closing text
	// leaves no gap behind.
	auto compose = [] (std::string const& intro, std::string const& extra, std::initializer_list<std::string> items, std::string const& closing) {
		std::string d = intro + "\n\n";
		if (!extra.empty ()) {
			d += extra + "\n\n";
		}
		d += _("You may select:");
		d += "\n";
		bool first = true;
		for (auto const& i : items) {
			d += (first ? "" : "\n") + std::string ("* ") + i;
			first = false;
		}
		if (!closing.empty ()) {
			d += "\n\n" + closing;
		}
		return d;
	};
	std::string const tracks_at = _("The track(s) will be added at the location specified by \"Position\"");
	std::string const busses_at = _("The buss(es) will be added at the location specified by \"Position\"");
	switch (t) {
		case MidiTrack:
			return compose (_("Use these settings to create one or more MIDI tracks."), "",
			                { _("The number of tracks to add"), _("A name for the track(s)"), _("An instrument plugin (or select \"None\" to drive an external device)"), _("A group which the track(s) will be assigned to") },
			                tracks_at);
		case AudioBus:
			return compose (_("Use these settings to create one or more audio busses."), "",
			                { _("The number of busses to add"), _("A name for the buss(es)"), _("A group which the buss(es) will be assigned to") }, busses_at);
		case MidiBus:
			return compose (_("Use these settings to create one or more MIDI busses."),
			                _("MIDI busses can combine the output of multiple tracks. They are sometimes used\nto host a single \"heavy\" instrument plugin which is fed from multiple MIDI tracks."),
			                { _("The number of busses to add"), _("A name for the buss(es)"), _("An instrument plugin (or select \"None\" to drive an external device)"), _("A group which the buss(es) will be assigned to") },
			                busses_at);
		case VCAMaster:
			return compose (_("Use these settings to create one or more VCA masters."), "",
			                { _("The number of VCAs to add"), _("A name for the VCA(s). \"%n\" will be replaced by an index number for each VCA") }, "");
		case FoldbackBus:
			return compose (_("Use these settings to create one or more foldback busses."),
			                _("Foldback busses are used as master outputs for monitor channels and are fed by\nhidden monitor sends."),
			                { _("The number of busses to add"), _("A name for the buss(es)") }, "");
		default:
			return compose (_("Use these settings to create one or more audio tracks."), "",
			                { _("The number of tracks to add"), _("A name for the track(s)"), _("Mono or stereo operation for the track(s)"), _("A group which the track(s) will be assigned to") },
			                tracks_at);
	}
}

/* ---- route groups */

void
AddRouteDialog::refill_route_groups ()
{
	// Clearing the list and choosing a row both send change signals. The flag makes group_changed
	// () ignore them, so that refilling cannot open the new group dialog.
	_refilling_groups = true;
	_route_group.clear_items ();
	_route_group.append_text (_("New Group..."));
	_route_group.append_text ("separator");
	_route_group.append_text (_("No Group"));
	if (_session) {
		/* each one at index 3: they follow "No Group" last first */
		for (VELMOR::RouteGroup* g : _session->route_groups ()) {
			gtk_combo_box_insert_text (GTK_COMBO_BOX (_route_group.gobj ()), 3, g->name ().c_str ());
		}
	}
	// Row 0 is "New Group...", row 1 the line and row 2 "No Group". The numbers 2 and 3 used
	// elsewhere for "No Group" and the first real group depend on this layout.
	_route_group.set_active (2);
	_refilling_groups = false;
}

VELMOR::RouteGroup*
AddRouteDialog::route_group () const
{
	Gtk::ComboBoxText& c = const_cast<Gtk::ComboBoxText&> (_route_group);
	if (!_session || c.get_active_row_number () == 2) {
		return nullptr;
	}
	// The group is looked up by the text of its row, not by position, so the reversed order of the
	// rows does not matter.
	return _session->route_group_by_name (c.get_active_text ());
}

void
AddRouteDialog::group_changed ()
{
	if (_refilling_groups || !_session || _route_group.get_active_text () != _("New Group...")) {
		return;
	}
	// One new group at a time: choosing the row again brings the open dialog forward instead of
	// making a second group.
	if (_group_dialog) {
		_group_dialog->present ();
		return;
	}
	/* not yet the session's: it joins only when the user confirms it */
	VELMOR::RouteGroup* g = new VELMOR::RouteGroup (*_session, std::string ());
	_group_dialog = new RouteGroupDialog (g, true);
	RouteGroupDialog* d = _group_dialog;
	// The handler carries its own dialog pointer, so that new_group_dialog_finished () can tell an
	// answer from the current dialog from a late one.
	d->signal_response ().connect ([this, d] (int r) { new_group_dialog_finished (r, d); });
	d->present ();
}

void
AddRouteDialog::new_group_dialog_finished (int r, RouteGroupDialog* d)
{
	if (d != _group_dialog) {
		return; /* answered already */
	}
	if (r == Gtk::RESPONSE_OK) {
		// _group_dialog stays set here, so the same dialog can be corrected and answered again.
		if (!d->name_check ()) {
			return; /* told the user; the chooser stays on "New Group..." */
		}
		// Cleared before finish (), so that a further response from the closing dialog is dropped
		// by the test at the top.
		_group_dialog = nullptr;
		if (_session) {
			_session->add_route_group (d->group ());
		}
		_refilling_groups = true;
		// Inserted at row 3, as refill_route_groups () does, which is why row 3 is then the new
		// group. The flag keeps both steps from reaching group_changed ().
		gtk_combo_box_insert_text (GTK_COMBO_BOX (_route_group.gobj ()), 3, d->group ()->name ().c_str ());
		_route_group.set_active (3);
		_refilling_groups = false;
		d->finish ();
	} else {
		_group_dialog = nullptr;
		/* the group was never the session's; the dialog lets go of it first */
		VELMOR::RouteGroup* g = d->group ();
		d->finish ();
		delete g;
		_refilling_groups = true;
		// Back to "No Group", so the chooser does not rest on "New Group..." and choosing that row
		// again counts as a change.
		_route_group.set_active (2);
		_refilling_groups = false;
	}
}

/* ---- showing and answering */

void
AddRouteDialog::on_show ()
{
	_count.grab_focus ();
	// Cleared before the kind is restored: if that chooses another built-in row, type_changed ()
	// may then replace the name left from the last time. The groups are read anew because the
	// session's may have changed since.
	_name_edited_by_user = false;
	refill_route_groups ();
	restore_last_kind ();
	VelmorDialog::on_show ();
}

void
AddRouteDialog::restore_last_kind ()
{
	if (!_session) {
		return;
	}
	/* a session that has stored no kind (a new one) opens on the interactive
	 * set-up when there is one, else on the default, not on what the kept
	 * dialog showed in the session before; a stored kind is chosen again
	 * even over the interactive set-up */
	XMLNode* node = _session->extra_xml (X_("AddRouteDialog"));
	std::string last;
	int t = AudioTrack;
	if (node && node->get_property (X_("LastRouteType"), last)) {
		t = ZELT::string_2_enum (last, AudioTrack);
		// A stored number outside the known kinds falls back to audio tracks, so the cast below
		// always yields a real kind.
		if (t < AudioTrack || t > FoldbackBus) {
			t = AudioTrack;
		}
	} else if (_interactive_first) {
		return;
	}
	/* the first row of that kind's name, wherever the scripts put it */
	std::string const name = type_wanted_to_localized_string (TypeWanted (t));
	// The search runs from the top, and the built-in kinds stand above the other scripts and the
	// templates, so a script that shares a kind's name is not the one found.
	for (size_t row = 0; row < _type.n_rows (); ++row) {
		if (_type.text ((int) row) == name) {
			_type.set_active ((int) row);
			return;
		}
	}
}

void
AddRouteDialog::on_response (int r)
{
	// Runs for every response, so the position, the cue page choice and the kind are remembered
	// even when nothing was added. The kind is stored by its enum name, not its translated label,
	// so it can be read back under another language.
	UIConfiguration::instance ().set_show_on_cue_page (_show_on_cue_page.get_active ());
	UIConfiguration::instance ().set_insert_at_position ((uint32_t) insert_at ());
	if (_session) {
		XMLNode* node = _session->extra_xml (X_("AddRouteDialog"), true);
		node->set_property (X_("LastRouteType"), ZELT::enum_2_string (type_wanted ()));
	}
	// After Add the dialog may stay open; the name just used no longer counts as the user's, and
	// the next change of kind or instrument can replace it.
	_name_edited_by_user = false;
}

void
AddRouteDialog::name_changed ()
{
	if (!_setting_name) {
		_name_edited_by_user = true;
	}
}
