/* The editor's mode and setting commands: how a marker click behaves, where
 * edits happen, the engine's edit and ripple modes, the global quantization
 * grid, skip ranges, sounding selected notes, the log window; the view
 * presets (fit a number of tracks, zoom to a span), the overview and group
 * tab toggles, and the commands on the current tempo and meter. Each radio
 * and toggle follows its setting when the setting is changed elsewhere. */

#include <cstdio>

#include "temporal/tempo.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

#include "zelt/compose.h"

#include "zedor2ezu/bindings.h"
#include "zelt/transmitter.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "scripting/luainstance.h"
#include "transport/main_clock.h"

#include "editing/context/selection.h"
#include "editing/notes/midi_view.h"
#include "editing/regions/region_view.h"
#include "editing/editor/editor.h"
#include "editing/lists/editor_group_tabs.h"

using namespace Editing;

namespace {

// Indexed by the integer value of MarkerClickBehavior, both when the radios are registered and
// when marker_click_behavior_action looks one up, so the order must follow the enumerators. A
// fourth behavior needs more than a name here: the loop bound, the range check and the modulo in
// the cycling command all count three.
const char* const marker_click_names[] = { "marker-click-select-only", "marker-click-locate", "marker-click-locate-when-stopped" };
// Indexed by the integer value of EditPoint in edit_point_action. The radios are registered in
// another order (playhead, mouse, marker), which does no harm because they are found by name, but
// each string must equal the name given at registration.
const char* const edit_point_names[] = { "edit-at-playhead", "edit-at-selected-marker", "edit-at-mouse" };

/* the grids a note's length can be quantized to, as bars, beats and ticks
 * (1920 ticks a beat; a division N is 1920 / N ticks, to the nearest) */
struct GridBBT {
	GridType type;
	int32_t bars;
	int32_t beats;
	int32_t ticks;
};

// Read in both directions: set_global_quantization goes from type to offset, bbt_to_grid from
// offset to type. The match is exact, so the rounded rows matter: 1920 / 7 is 274.29 and is kept
// as 274, 1920 / 28 is 68.57 and is kept as 69. Rows without a radio, such as the 640 tick one,
// are still recognised as grids.
const GridBBT grid_bbt[] = {
	{ GridTypeBar, 1, 0, 0 },         { GridTypeBeat, 0, 1, 0 },        { GridTypeBeatDiv2, 0, 0, 960 },  { GridTypeBeatDiv4, 0, 0, 480 },
	{ GridTypeBeatDiv8, 0, 0, 240 },  { GridTypeBeatDiv16, 0, 0, 120 }, { GridTypeBeatDiv32, 0, 0, 60 },  { GridTypeBeatDiv3, 0, 0, 640 },
	{ GridTypeBeatDiv6, 0, 0, 320 },  { GridTypeBeatDiv12, 0, 0, 160 }, { GridTypeBeatDiv24, 0, 0, 80 },  { GridTypeBeatDiv5, 0, 0, 384 },
	{ GridTypeBeatDiv10, 0, 0, 192 }, { GridTypeBeatDiv20, 0, 0, 96 },  { GridTypeBeatDiv7, 0, 0, 274 }, { GridTypeBeatDiv14, 0, 0, 137 },
	{ GridTypeBeatDiv28, 0, 0, 69 },
};

// One radio of the global quantization group. Its type must also have a row in grid_bbt, or
// choosing the radio would find no offset and leave the setting as it was.
struct GlobalQuantization {
	GridType type;
	// Ending of the action's name, put after "set-global-quantization-"; key bindings and menus
	// depend on the full name, so it is not translated.
	const char* short_name;
	// Marked for translation here and translated with _() when the action is registered.
	const char* label;
};

const GlobalQuantization global_quantizations[] = {
	{ GridTypeBar, "1-bar", N_("1 bar") },
	{ GridTypeBeat, "quarter-note", N_("1/4 Note") },
	{ GridTypeBeatDiv2, "eighth-note", N_("1/8 Note") },
	{ GridTypeBeatDiv4, "sixteenth-note", N_("1/16 Note") },
	{ GridTypeBeatDiv8, "thirtysecond-note", N_("1/32 Note") },
	{ GridTypeBeatDiv16, "sixtyfourth-note", N_("1/64 Note") },
	{ GridTypeBeatDiv32, "onetwentyeighth-note", N_("1/128 Note") },
};

/* the editor's toggle `action` made to show `v` (when it is not already:
 * a toggle set again would run its command again) */
void
show_toggle_state (char const* action, bool v)
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", action, false);
	// The comparison also ends the loop between setting and toggle: a changed setting moves the
	// toggle, the toggle's handler runs, and by then both agree.
	if (t && t->get_active () != v) {
		t->set_active (v);
	}
}

/* the session's setting `set` takes the state of the editor's toggle `action` */
void
keep_toggle_in_session (VELMOR::Session* s, char const* action, bool (VELMOR::SessionConfiguration::*set) (bool const&))
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", action, false);
	// With no session there is nowhere to keep the state, so nothing is stored and the toggle
	// keeps what it shows.
	if (s && t) {
		(s->config.*set) (t->get_active ());
	}
}

} // namespace

// Registers the commands and then brings the toggles and the quantization radios into line with
// the stored settings. Each state is set after its action exists, since the lookups go by name or
// through the map filled here.
void
Editor::register_mode_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = _editor_actions;

	toggle_reg_sens (g, "toggle-skip-playback", _("Use Skip Ranges"), sigc::mem_fun (*this, &Editor::toggle_skip_playback));
	toggle_reg_sens (g, "toggle-log-window", _("Log"), [] () {
		if (VELMOR_UI::theVelmorUI) {
			VELMOR_UI::theVelmorUI->toggle_errors ();
		}
	});
	toggle_reg_sens (g, "sound-midi-notes", _("Sound Selected MIDI Notes"), sigc::mem_fun (*this, &Editor::toggle_sound_midi_notes));
	// Switching the toggle on can run toggle_sound_midi_notes, which finds the setting already
	// equal and returns, so starting up writes nothing back.
	if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "sound-midi-notes", false)) {
		t->set_active (UIConfiguration::instance ().get_sound_midi_notes ());
	}
	if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "toggle-skip-playback", false)) {
		// Without a configuration the toggle starts off.
		t->set_active (VELMOR::Config && VELMOR::Config->get_skip_playback ());
	}

	// These radios live in a group of their own, and marker_click_behavior_action must ask for
	// them under this same group name.
	Glib::RefPtr<Gtk::ActionGroup> mcb = ActionManager::create_action_group (own_bindings, X_("MarkerClickBehavior"));
	Gtk::RadioAction::Group marker_click_group;
	const char* const marker_click_labels[] = { N_("Marker Click Only Selects"), N_("Locate to Marker on Click"),
		                                    N_("Locate To Marker When Transport Is Not Rolling ") };
	for (int i = 0; i < 3; ++i) {
		// The loop index serves as name index, label index and enum value at once, so the two
		// arrays have to stay in step.
		radio_reg_sens (mcb, marker_click_group, marker_click_names[i], _(marker_click_labels[i]),
		                sigc::bind (sigc::mem_fun (*this, &Editor::marker_click_behavior_chosen), (MarkerClickBehavior) i));
	}
	ActionManager::register_action (g, "cycle-marker-click-behavior", _("Next Marker Click Mode"), [this] () {
		// Wraps after the last behavior: from 2, (2 + 1) % 3 gives 0, the select-only mode.
		set_marker_click_behavior ((MarkerClickBehavior) (((int) _marker_click_behavior + 1) % 3));
	});
	ActionManager::register_action (g, "step-mouse-mode", _("Step Mouse Mode"), sigc::bind (sigc::mem_fun (*this, &Editor::step_mouse_mode), true));

	Gtk::RadioAction::Group edit_point_group;
	ActionManager::register_radio_action (g, edit_point_group, "edit-at-playhead", _("Playhead"),
	                                      sigc::bind (sigc::mem_fun (*this, &Editor::edit_point_chosen), EditAtPlayhead));
	ActionManager::register_radio_action (g, edit_point_group, "edit-at-mouse", _("Mouse"),
	                                      sigc::bind (sigc::mem_fun (*this, &Editor::edit_point_chosen), EditAtMouse));
	ActionManager::register_radio_action (g, edit_point_group, "edit-at-selected-marker", _("Marker"),
	                                      sigc::bind (sigc::mem_fun (*this, &Editor::edit_point_chosen), EditAtSelectedMarker));
	ActionManager::register_action (g, "cycle-edit-point-with-marker", _("Change Edit Point Including Marker"),
	                                sigc::bind (sigc::mem_fun (*this, &Editor::cycle_edit_point), true));

	// The edit and ripple modes are plain actions rather than radios: each call sets its mode
	// outright, with no active state to check first.
	ActionManager::register_action (g, "set-edit-ripple", _("Ripple"), sigc::bind (sigc::mem_fun (*this, &Editor::set_edit_mode), VELMOR::Ripple));
	ActionManager::register_action (g, "set-edit-slide", _("Slide"), sigc::bind (sigc::mem_fun (*this, &Editor::set_edit_mode), VELMOR::Slide));
	ActionManager::register_action (g, "set-edit-lock", S_("EditMode|Lock"), sigc::bind (sigc::mem_fun (*this, &Editor::set_edit_mode), VELMOR::Lock));
	ActionManager::register_action (g, "set-ripple-selected", _("Selected"),
	                                sigc::bind (sigc::mem_fun (*this, &Editor::set_ripple_mode), VELMOR::RippleSelected));
	ActionManager::register_action (g, "set-ripple-all", _("All"), sigc::bind (sigc::mem_fun (*this, &Editor::set_ripple_mode), VELMOR::RippleAll));
	ActionManager::register_action (g, "set-ripple-interview", S_("Interview"),
	                                sigc::bind (sigc::mem_fun (*this, &Editor::set_ripple_mode), VELMOR::RippleInterview));

	/* the one set of global quantization radios */
	Gtk::RadioAction::Group quantization_group;
	for (GlobalQuantization const& q : global_quantizations) {
		char name[64];
		// The longest name, ending in "onetwentyeighth-note", takes 44 characters plus the
		// terminator, well within the 64. snprintf would cut a longer one short, and the action
		// would then be registered under the shortened name.
		snprintf (name, sizeof (name), "set-global-quantization-%s", q.short_name);
		// Kept by grid type so that a radio can be found from a setting without building its name
		// again.
		_global_quantization_actions[q.type] = ActionManager::register_radio_action (
		        g, quantization_group, name, _(q.label), sigc::bind (sigc::mem_fun (*this, &Editor::global_quantization_chosen), q.type));
	}
	if (VELMOR::Config) {
		VELMOR::AnyTime const dq = VELMOR::Config->get_default_quantization ();
		GridType gt;
		// The type is tested before bbt_offset is read, and gt has no value until bbt_to_grid
		// returns true, so the order of the two conditions matters. A default that is no listed
		// grid selects no radio here.
		if (dq.type == VELMOR::AnyTime::BBT_Offset && bbt_to_grid (dq.bbt_offset, gt)) {
			if (Glib::RefPtr<Gtk::RadioAction> a = global_quantization_action (gt)) {
				a->set_active (true);
			}
		}
	}
}

void
Editor::register_view_preset_actions ()
{
	/* the two named scripts of the menus, found by their names */
	struct Named {
		const char* action;
		const char* script;
	};
	const Named named[] = { { "lua-manage-tracks", N_("Track Organizer") }, { "lua-reset-mixer", N_("Reset Mixer") } };
	for (Named const& n : named) {
		const std::string script = n.script;
		// The lambda outlives this loop and keeps its own copy of the script's name. The label is
		// translated but the name passed to call_named_action is not, so the script is found in
		// every language.
		ActionManager::register_action (_editor_menu_actions, n.action, _(n.script), [script] () { LuaInstance::instance ()->call_named_action (script, ""); });
	}
	Glib::RefPtr<Gtk::ActionGroup> g = _editor_actions;
	struct Fit {
		const char* name;
		const char* label;
		// Number of tracks to fit; the row for all tracks passes 0.
		int count;
	};
	const Fit fits[] = {
		{ "fit_1_track", N_("Fit 1 Track"), 1 },     { "fit_2_tracks", N_("Fit 2 Tracks"), 2 },   { "fit_4_tracks", N_("Fit 4 Tracks"), 4 },
		{ "fit_8_tracks", N_("Fit 8 Tracks"), 8 },   { "fit_16_tracks", N_("Fit 16 Tracks"), 16 }, { "fit_32_tracks", N_("Fit 32 Tracks"), 32 },
		{ "fit_all_tracks", N_("Fit All Tracks"), 0 },
	};
	for (Fit const& f : fits) {
		reg_sens (g, f.name, _(f.label), sigc::bind (sigc::mem_fun (*this, &Editor::set_visible_track_count), f.count));
	}
	reg_sens (g, "fit_selected_tracks", _("Fit Selected Tracks"), sigc::mem_fun (*this, &Editor::fit_selection));
	struct Zoom {
		const char* name;
		const char* label;
		// Span in milliseconds, for example 5 minutes as 5 * 60 * 1000 = 300000.
		int64_t ms;
	};
	const Zoom zooms[] = {
		{ "zoom_10_ms", N_("Zoom to 10 ms"), 10 },      { "zoom_100_ms", N_("Zoom to 100 ms"), 100 }, { "zoom_1_sec", N_("Zoom to 1 sec"), 1000 },
		{ "zoom_10_sec", N_("Zoom to 10 sec"), 10000 }, { "zoom_1_min", N_("Zoom to 1 min"), 60000 }, { "zoom_5_min", N_("Zoom to 5 min"), 300000 },
		{ "zoom_10_min", N_("Zoom to 10 min"), 600000 },
	};
	for (Zoom const& z : zooms) {
		reg_sens (g, z.name, _(z.label), sigc::bind (sigc::mem_fun (*this, &Editor::set_zoom_preset), z.ms));
	}

	ActionManager::register_toggle_action (g, "ToggleSummary", _("Show Summary"), sigc::mem_fun (*this, &Editor::set_summary));
	ActionManager::register_toggle_action (g, "ToggleVerticalSummary", _("Show Vertical Summary"), sigc::mem_fun (*this, &Editor::set_vsummary));
	ActionManager::register_toggle_action (g, "ToggleGroupTabs", _("Show Group Tabs"), sigc::mem_fun (*this, &Editor::set_group_tabs));
	// All three toggles must be registered before the first is switched on: the handler of each
	// ends in apply_overview_visibility, which looks up and may set the other two as well.
	for (const char* name : { "ToggleSummary", "ToggleVerticalSummary", "ToggleGroupTabs" }) {
		/* shown until a session says otherwise */
		ActionManager::get_toggle_action ("Editor", name)->set_active (true);
	}
	reg_sens (g, "quantize", _("Quantize"), sigc::mem_fun (*this, &EditingContext::quantize_region));

	reg_sens (g, "edit-current-tempo", _("Edit Current Tempo"), sigc::mem_fun (*this, &Editor::edit_current_tempo));
	reg_sens (g, "edit-current-meter", _("Edit Current Time Signature"), sigc::mem_fun (*this, &Editor::edit_current_meter));
	reg_sens (g, "export-audio", _("Export Audio"), sigc::mem_fun (*this, &Editor::export_audio));
	reg_sens (g, "export-range", _("Export Range"), sigc::mem_fun (*this, &Editor::export_range));
	ActionManager::write_sensitive_actions.push_back (reg_sens (g, "addExternalAudioToRegionList", _("Import to Source List..."),
	                                                            sigc::bind (sigc::mem_fun (*this, &Editor::add_external_audio_action), ImportAsRegion)));
}

/* ---- the handlers */

Glib::RefPtr<Gtk::RadioAction>
Editor::marker_click_behavior_action (MarkerClickBehavior b)
{
	// The value may come from a cast integer, so it is checked before it indexes the names.
	// Callers get an empty reference for a value out of range and have to test it.
	if ((int) b < 0 || (int) b > 2) {
		return Glib::RefPtr<Gtk::RadioAction> ();
	}
	return ActionManager::get_radio_action ("MarkerClickBehavior", marker_click_names[(int) b], false);
}

void
Editor::marker_click_behavior_chosen (MarkerClickBehavior b)
{
	Glib::RefPtr<Gtk::RadioAction> a = marker_click_behavior_action (b);
	// In a radio group the action going off changes state too, so the handler can run for both.
	// Letting just the active one through keeps the old choice from being set again after the new
	// one.
	if (a && a->get_active ()) {
		set_marker_click_behavior (b);
	}
}

Glib::RefPtr<Gtk::RadioAction>
Editor::edit_point_action (EditPoint ep)
{
	// Unlike the marker click lookup, this one reports a bad value as a programming error, and
	// returns before the value can index the names.
	if ((int) ep < 0 || (int) ep > 2) {
		ZELT::error << ZELT::string_compose (_("programming error: %1: %2"), "Editor: impossible edit point type", (int) ep) << ZELT::endmsg;
		return Glib::RefPtr<Gtk::RadioAction> ();
	}
	Glib::RefPtr<Gtk::RadioAction> a = ActionManager::get_radio_action ("Editor", edit_point_names[(int) ep], false);
	// A name in the table that matches no registered action is reported, and the empty reference
	// is still returned, so callers test the result.
	if (!a) {
		ZELT::error << ZELT::string_compose (_("programming error: %1: %2"), "Editor::edit_point_action could not find action to match edit point.",
		                                     edit_point_names[(int) ep])
		            << ZELT::endmsg;
	}
	return a;
}

void
Editor::edit_point_chosen (EditPoint ep)
{
	Glib::RefPtr<Gtk::RadioAction> a = edit_point_action (ep);
	if (a && a->get_active ()) {
		set_edit_point_preference (ep, false);
	}
}

Glib::RefPtr<Gtk::RadioAction>
Editor::global_quantization_action (GridType g) const
{
	// Uses find because the method is const and a grid without a radio must not gain an empty
	// entry in the map.
	std::map<GridType, Glib::RefPtr<Gtk::RadioAction>>::const_iterator i = _global_quantization_actions.find (g);
	return i == _global_quantization_actions.end () ? Glib::RefPtr<Gtk::RadioAction> () : i->second;
}

void
Editor::global_quantization_chosen (GridType g)
{
	Glib::RefPtr<Gtk::RadioAction> a = global_quantization_action (g);
	// Same rule as for the other radios: the one being switched off must not write its grid over
	// the new choice.
	if (a && a->get_active ()) {
		set_global_quantization (g);
	}
}

void
Editor::set_global_quantization (GridType g)
{
	if (!VELMOR::Config) {
		return;
	}
	// Turns the grid into the offset that is stored, for example GridTypeBeatDiv4 into 0 bars, 0
	// beats, 480 ticks. A type with no row leaves the setting untouched.
	for (GridBBT const& row : grid_bbt) {
		if (row.type == g) {
			VELMOR::Config->set_default_quantization (VELMOR::AnyTime (Temporal::BBT_Offset (row.bars, row.beats, row.ticks)));
			return;
		}
	}
}

bool
Editor::bbt_to_grid (Temporal::BBT_Offset const& o, GridType& g) const
{
	for (GridBBT const& row : grid_bbt) {
		// Fields are compared as they stand, with no carrying between them: 1 beat and 0 ticks is
		// the beat grid, while 0 beats and 1920 ticks matches no row. On failure g is not written.
		if (o.bars == row.bars && o.beats == row.beats && o.ticks == row.ticks) {
			g = row.type;
			return true;
		}
	}
	return false;
}

void
Editor::default_quantization_changed ()
{
	if (!VELMOR::Config) {
		return;
	}
	VELMOR::AnyTime const dq = VELMOR::Config->get_default_quantization ();
	GridType gt;
	// A default that is not in bars, beats and ticks, or fits no row, has no radio to show, so the
	// group stays as it was.
	if (dq.type != VELMOR::AnyTime::BBT_Offset || !bbt_to_grid (dq.bbt_offset, gt)) {
		return;
	}
	Glib::RefPtr<Gtk::RadioAction> a = global_quantization_action (gt);
	// A grid such as the triplet ones is recognised but has no radio, hence the test for an empty
	// reference. The active test keeps the radio from being set again when the change came from
	// the radio itself.
	if (a && !a->get_active ()) {
		a->set_active (true);
	}
}

void
Editor::step_mouse_mode (bool next)
{
	const int n = Editing::n_mouse_modes;
	const int now = (int) current_mouse_mode ();
	// Stepping back adds n - 1 rather than subtracting 1, because % on a negative number gives a
	// negative result in C++. With 5 modes, going back from 0 gives (0 + 4) % 5 = 4.
	set_mouse_mode ((MouseMode) ((now + (next ? 1 : n - 1)) % n));
}

void
Editor::clear_regions_without_selected_notes ()
{
	/* a MIDI region deselected drops its notes: the regions holding
	 * selected notes stay, as they are what note editing works on */
	RegionSelection keep;
	// The regions to keep are gathered in a separate selection, so the one being walked is not
	// altered during the loop.
	for (RegionView* rv : selection->regions) {
		MidiView* mv = dynamic_cast<MidiView*> (rv);
		if (mv && !mv->selection ().empty ()) {
			keep.add (rv);
		}
	}
	// There are three outcomes: no region holds selected notes and all are cleared; some do, and
	// the selection becomes those (one of three, say, gives sizes 1 and 3); or all do, and the
	// selection is left alone.
	if (keep.empty ()) {
		selection->clear_regions ();
	} else if (keep.size () != selection->regions.size ()) {
		selection->set (keep);
	}
}

void
Editor::update_time_selection_display ()
{
	// While a session loads, the selection is left as it is, whatever the mouse mode changes to.
	if (VELMOR_UI::theVelmorUI && VELMOR_UI::theVelmorUI->session_loading) {
		return;
	}
	// Each mode drops the kinds of selection it does not work on. A kind not named in a case
	// survives the change of mode, so a new kind of selection has to be considered in each case.
	switch (current_mouse_mode ()) {
	case MouseObject:
		selection->clear_time ();
		selection->clear_midi_notes ();
		break;
	case MouseRange:
		selection->clear_objects ();
		selection->clear_midi_notes ();
		break;
	case MouseCut:
	case MouseGrid:
		selection->clear_objects ();
		selection->clear_time ();
		selection->clear_tracks ();
		break;
	// Regions and notes are not cleared here, so a region selected in another mode can still be
	// stretched after switching.
	case MouseTimeFX:
		selection->clear_points ();
		selection->clear_lines ();
		selection->clear_playlists ();
		selection->clear_time ();
		selection->clear_tracks ();
		break;
	// Selected tracks are kept, unlike in MouseContent, because the test on the time range below
	// depends on them.
	case MouseDraw:
		clear_regions_without_selected_notes ();
		selection->clear_playlists ();
		/* a range over selected tracks is where drawn automation goes */
		if (selection->tracks.empty ()) {
			selection->clear_time ();
		}
		break;
	case MouseContent:
		clear_regions_without_selected_notes ();
		selection->clear_lines ();
		selection->clear_playlists ();
		selection->clear_time ();
		selection->clear_tracks ();
		break;
	}
}

void
Editor::use_appropriate_mouse_mode_for_sections ()
{
	// The object mode can be joined with range selection by this toggle, so the mouse mode alone
	// does not tell whether ranges can be made.
	Glib::RefPtr<Gtk::ToggleAction> smart = ActionManager::get_toggle_action (X_("Editor"), X_("set-mouse-mode-object-range"), false);
	if (!smart) {
		ZELT::fatal << _("programming error: missing mouse-mode-object-range action") << ZELT::endmsg;
		return;
	}
	switch (current_mouse_mode ()) {
	case MouseRange:
		return;
	case MouseObject:
		// With the joined mode on, ranges already work and the mode stays. Plain object mode goes
		// on to the switch to MouseRange, as do the remaining modes.
		if (smart->get_active ()) {
			return;
		}
		break;
	default:
		break;
	}
	// Going through the radio rather than setting the mode directly keeps the shown command and
	// the mode together.
	if (Glib::RefPtr<Gtk::RadioAction> a = mouse_mode_actions[MouseRange]) {
		a->set_active (true);
	}
}

void
Editor::toggle_skip_playback ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "toggle-skip-playback", false);
	// Also reached when the toggle is moved to match the setting, at startup or from
	// follow_mode_setting; both are equal then and nothing is written.
	if (!t || !VELMOR::Config || VELMOR::Config->get_skip_playback () == t->get_active ()) {
		return;
	}
	VELMOR::Config->set_skip_playback (t->get_active ());
}

void
Editor::toggle_sound_midi_notes ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "sound-midi-notes", false);
	// The same guard as for skip ranges: a toggle that merely follows the setting must not write
	// it again.
	if (!t || UIConfiguration::instance ().get_sound_midi_notes () == t->get_active ()) {
		return;
	}
	UIConfiguration::instance ().set_sound_midi_notes (t->get_active ());
}

void
Editor::follow_mode_setting (std::string const& p)
{
	/* a setting changed elsewhere (preferences, a script, another window)
	 * moves the command that shows it */
	if (p == "sound-midi-notes") {
		// Goes through show_toggle_state, so a change that began with the toggle itself ends here.
		// Names other than the three tested are ignored.
		show_toggle_state ("sound-midi-notes", UIConfiguration::instance ().get_sound_midi_notes ());
	} else if (p == "skip-playback") {
		show_toggle_state ("toggle-skip-playback", VELMOR::Config && VELMOR::Config->get_skip_playback ());
	} else if (p == "default-quantization") {
		default_quantization_changed ();
	}
}

/* ---- the overviews and group tabs, kept with the session */

void
Editor::set_summary ()
{
	// Storing comes first because apply_overview_visibility reads the session's setting, not the
	// toggle. The other way round it would find the old value and turn the toggle back. With no
	// session nothing is stored, the overview counts as shown, and a toggle switched off is
	// switched on again.
	keep_toggle_in_session (_session, "ToggleSummary", &VELMOR::SessionConfiguration::set_show_summary);
	apply_overview_visibility ();
}

void
Editor::set_vsummary ()
{
	// The same order as in set_summary is needed: store, then apply.
	keep_toggle_in_session (_session, "ToggleVerticalSummary", &VELMOR::SessionConfiguration::set_show_vertical_summary);
	apply_overview_visibility ();
}

void
Editor::set_group_tabs ()
{
	// Stores before applying, as the two summaries do.
	keep_toggle_in_session (_session, "ToggleGroupTabs", &VELMOR::SessionConfiguration::set_show_group_tabs);
	apply_overview_visibility ();
}

// Makes widgets and toggles match the session's settings, or shows everything when there is no
// session. It may be called at any time after the toggles are registered, and calling it twice
// changes nothing more.
void
Editor::apply_overview_visibility ()
{
	struct Shown {
		const char* action;
		bool shown;
		// May be null, in which case just the toggle is brought into line.
		Gtk::Widget* widget;
	};
	const Shown shown[] = {
		{ "ToggleSummary", !_session || _session->config.get_show_summary (), _summary_box },
		{ "ToggleVerticalSummary", !_session || _session->config.get_show_vertical_summary (), _vsummary_frame },
		{ "ToggleGroupTabs", !_session || _session->config.get_show_group_tabs (), group_tabs_widget () },
	};
	for (Shown const& s : shown) {
		if (s.widget) {
			if (s.shown) {
				s.widget->show ();
			} else {
				s.widget->hide ();
			}
		}
		// Setting a toggle that differs runs its handler, which stores the same value and calls
		// this method again. The inner call finds that toggle already right, so the recursion
		// ends.
		show_toggle_state (s.action, s.shown);
	}
}

/* ---- the current tempo and meter */

void
Editor::edit_current_tempo ()
{
	if (!_session) {
		return;
	}
	// The map is held by this pointer until the method returns, so the metric taken from it is
	// used while the map is still alive.
	Temporal::TempoMap::SharedPtr map (Temporal::TempoMap::use ());
	MainClock* clock = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->primary () : 0;
	// The position is the one the primary clock last showed; without a user interface or a clock,
	// the transport's sample position stands in for it.
	const Temporal::timepos_t where = clock ? clock->last_when () : Temporal::timepos_t (_session->transport_sample ());
	Temporal::TempoMetric const metric (map->metric_at (where));
	// metric_at gives the tempo and meter in force at a position, so the section edited may begin
	// well before it.
	edit_tempo_section (metric.tempo ());
}

void
Editor::edit_current_meter ()
{
	if (!_session) {
		return;
	}
	Temporal::TempoMap::SharedPtr map (Temporal::TempoMap::use ());
	MainClock* clock = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->primary () : 0;
	// Found the same way as in edit_current_tempo, so both commands act on the same position.
	const Temporal::timepos_t where = clock ? clock->last_when () : Temporal::timepos_t (_session->transport_sample ());
	Temporal::TempoMetric const metric (map->metric_at (where));
	edit_meter_section (metric.meter ());
}

Gtk::Widget*
Editor::group_tabs_widget () const
{
	// The pointer is handed out unchecked; apply_overview_visibility tests it for null before
	// showing or hiding the tabs.
	return _group_tabs;
}
