#pragma once

/* The question of what tracks or busses to add: kind, how many, their name,
 * channels, where they go and how they are set up. The dialog answers 0 for
 * "Add selected items (and leave dialog open)" and 1 for "Add and Close"; the
 * application decides what happens next (`dialog_response` hands an answer to
 * the dialog's own handling, which hides it). */

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>
#include <gtkmm/textview.h>

#include "velmor/process/chan_count.h"
#include "velmor/session/template_utils.h"
#include "velmor/util/types.h"

#include "windows/velmor_dialog.h"
#include "dialogs/routes/route_kind_list.h"
#include "plugins/selector/instrument_selector.h"
#include "velmor/scripting/lua_script_info.h"

namespace VELMOR {
class RouteGroup;
}

class RouteGroupDialog;

// Made by the main window's window manager on first use and kept; GUI thread
// only. The main window reads the choices in its response handler.
class AddRouteDialog : public VelmorDialog
{
public:
	enum TypeWanted { AudioTrack = 0, MidiTrack = 1, AudioBus = 2, MidiBus = 3, VCAMaster = 4, FoldbackBus = 5 };
	enum InsertAt { First = 0, BeforeSelection = 1, AfterSelection = 2, Last = 3 };
	/* the dialog's own answers */
	enum ResponseId { Add = 0, AddAndClose = 1 };

	AddRouteDialog ();
	~AddRouteDialog () override;

	// by the chosen row's name (a script or template named after a kind makes
	// that kind); AudioTrack when no row is chosen
	TypeWanted type_wanted () const;
	// how many to add, and the name they are numbered from
	int count () const;
	std::string name_template () const;
	/* True while the name is the kind's own default name. */
	bool name_template_is_default () const;
	/* Empty for a built-in kind; "urn:velmor:" followed by the script's file
	 * path for a route set-up script. */
	std::string get_template_path () const;
	// where in the order the new routes go (Last when unset)
	InsertAt insert_at () const;
	VELMOR::TrackMode mode () const { return VELMOR::Normal; }
	/* The chosen number of audio channels ("Mono" 1, "Stereo" 2; 0 when the
	 * chooser shows neither). */
	int channel_count () const;
	/* Audio channels for the audio kinds, one MIDI channel for the MIDI kinds,
	 * nothing for a VCA (or with no channel choice: the owner then asks). */
	VELMOR::ChanCount channels () const;
	bool use_strict_io () const { return _strict_io.get_active (); }
	bool show_on_cue_page () const { return _show_on_cue_page.get_active (); }
	/* the instrument chosen for MIDI tracks and busses (none: "-none-") */
	VELMOR::PluginInfoPtr requested_instrument ();
	/* the group the new routes join: none for "No Group" (or without a session) */
	VELMOR::RouteGroup* route_group () const;

	// the kind's row name ("Audio Tracks", "MIDI Busses" ...)
	static std::string type_wanted_to_localized_string (TypeWanted);
	/* what a kind makes and what may be chosen for it */
	static std::string description (TypeWanted);

	/* Set when the user typed a name; while clear, choosing another kind puts
	 * that kind's default name in. */
	bool name_edited_by_user () const { return _name_edited_by_user; }
	void reset_name_edited () { _name_edited_by_user = false; }

	/* The dialog's own handling of an answer (hides it). */
	void dialog_response (int r) { VelmorDialog::on_response (r); }

	static std::string default_name (TypeWanted);

	/* Route set-up scripts, offered after the built-in kinds (the one named
	 * "Create Audio Tracks Interactively" first of all, and chosen at once;
	 * the built-in kinds then follow it). Choosing one
	 * asks `info` for the settings it declares (key to value as text) and
	 * presets the dialog from them. */
	typedef std::function<std::map<std::string, std::string> (std::string const& script_path)> SetupInfo;
	void set_route_setup_scripts (std::vector<VELMOR::LuaScriptInfo> const&, SetupInfo info);
	/* the script of the chosen row, or null for a built-in kind */
	VELMOR::LuaScriptInfo const* selected_script () const;
	/* the route template of the chosen row, or null; the user's route
	 * templates are offered after the scripts, read anew with the scripts */
	VELMOR::TemplateInfo const* selected_template () const;

	/* for tests */
	RouteKindList& type_chooser () { return _type; }
	Gtk::ComboBoxText& channel_chooser () { return _channel_setup; }
	Gtk::Label& configuration_label () { return _configuration_label; }
	Gtk::Label& channel_label () { return _channel_label; }
	Gtk::CheckButton& strict_io_button () { return _strict_io; }
	Gtk::ComboBoxText& insert_chooser () { return _insert_at; }
	Gtk::SpinButton& count_entry () { return _count; }
	Gtk::Entry& name_entry () { return _name; }
	InstrumentSelector& instrument_chooser () { return _instrument; }
	Gtk::ComboBoxText& group_chooser () { return _route_group; }
	Gtk::TextView& description_view () { return _description; }
	Gtk::CheckButton& show_on_cue_page_button () { return _show_on_cue_page; }
	RouteGroupDialog* new_group_dialog () const { return _group_dialog; }
	// OK with a usable name adds the new group to the session and chooses it;
	// any other answer drops the group and chooses "No Group"
	void new_group_dialog_finished (int response, RouteGroupDialog*);

protected:
	// each showing: the groups listed anew, the session's last kind chosen
	void on_show () override;
	/* remembers the choices (the options and the session's last kind); the
	 * answer itself goes to whoever listens to the response signal */
	void on_response (int) override;

private:
	Gtk::Table _table;
	Gtk::Label _configuration_label;
	RouteKindList _type;
	Gtk::Label _count_label;
	Gtk::Adjustment _count_adj;
	Gtk::SpinButton _count;
	Gtk::Label _name_label;
	Gtk::Entry _name;
	Gtk::Label _channel_label;
	Gtk::ComboBoxText _channel_setup;
	Gtk::Label _insert_label;
	Gtk::ComboBoxText _insert_at;
	Gtk::CheckButton _strict_io;
	Gtk::CheckButton _show_on_cue_page;
	Gtk::Label _instrument_label;
	InstrumentSelector _instrument;
	Gtk::Label _group_label;
	Gtk::ComboBoxText _route_group;
	Gtk::TextView _description;
	// the "New Group..." dialog while it is open (owned; the group joins the
	// session only when confirmed)
	RouteGroupDialog* _group_dialog;
	// set while the group chooser is refilled (its changes do nothing)
	bool _refilling_groups;

	bool _name_edited_by_user;
	bool _setting_name;

	std::vector<VELMOR::LuaScriptInfo> _scripts;
	std::vector<VELMOR::TemplateInfo> _templates;
	SetupInfo _setup_info;
	/* the user's count while a script's "how_many" replaces it */
	int _saved_count;
	bool _count_from_template;
	/* the interactive set-up script is the first row */
	bool _interactive_first;
	int row_offset () const { return _interactive_first ? 1 : 0; }

	void script_selected (VELMOR::LuaScriptInfo const&);
	void template_selected (VELMOR::TemplateInfo const&);

	// another row: a script's or template's settings preset, or the kind's
	// defaults (name, channels, instrument)
	void type_changed ();
	void name_changed ();
	void instrument_changed ();
	void set_default_name (std::string const&);
	// "New Group...", "No Group" and the session's groups
	void refill_route_groups ();
	void group_changed ();
	// the kind the session last added (kept in its extra XML), chosen even over
	// the interactive set-up script; without one the interactive set-up stays
	// chosen, or else "Audio Tracks"
	void restore_last_kind ();
};
