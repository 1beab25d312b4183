/*
 * Builds the preferences page and keeps its rows in step with two stores, the engine configuration
 * in VELMOR::Config and the GUI settings in UIConfiguration. The constructor creates the rows page
 * by page, mostly with getter and setter lambdas that go straight to a store, and ends with
 * finish(), which shows them and sets their first state. Later changes arrive as key strings in
 * parameter_changed(), which refreshes the matching row and greys rows that depend on the setting,
 * using row pointers the constructor kept. Buttons lead to the small methods near the end, which
 * raise other windows, edit plug-in paths, clear ignore lists or start a scan.
 */
#include <cmath>

#include <gtkmm/messagedialog.h>

#include "zelt/compose.h"
#include "zelt/fpu.h"
#include "zelt/pthread_utils.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/keyboard.h"

#include "widgets/dialogs.h"
#include "widgets/misc_widgets.h"

#include "velmor/cues/trigger.h"
#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/config/runtime_profile.h"
#include "velmor/control/automation_types.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"
#include "velmor/transport/timecode_transport_master.h"
#include "velmor/transport/transport_master_manager.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/velmor.h"

#include "text/control_names.h"
#include "text/i18n.h"
#include "config/ui_config.h"

#include "app/ui/velmor_ui.h"
#include "plugins/selector/plugin_scan_dialog.h"
#include "transport/transport_masters_dialog.h"

#include "preferences/rc/color_theme_manager.h"
#include "preferences/options/bool_combo_option.h"
#include "preferences/options/bool_option.h"
#include "preferences/options/combo_option.h"
#include "preferences/options/directory_option.h"
#include "preferences/options/entry_option.h"
#include "preferences/options/fader_option.h"
#include "preferences/options/hslider_option.h"
#include "preferences/options/option_editor_blank.h"
#include "preferences/options/option_editor_heading.h"
#include "preferences/options/rc_action_button.h"
#include "preferences/options/route_display_bool_option.h"
#include "preferences/options/spin_option.h"
#include "preferences/rc/buffering_options.h"
#include "preferences/rc/click_options.h"
#include "preferences/rc/clip_level_options.h"
#include "preferences/rc/colum_visibility_option.h"
#include "preferences/rc/control_surfaces_options.h"
#include "preferences/rc/keyboard_options.h"
#include "preferences/rc/midi_port_options.h"
#include "preferences/rc/plugin_scan_timeout_slider_option.h"
#include "preferences/rc/rc_option_editor.h"
#include "preferences/rc/trigger_port_select_option.h"
#include "preferences/rc/undo_options.h"
#include "preferences/rc/video_timeline_options.h"

/* the getter and setter of a GUI option and of an engine option */
#define UI_ACCESS(var) \
	[] () { return UIConfiguration::instance ().get_##var (); }, \
	[] (decltype (UIConfiguration::instance ().get_##var ()) v) { return UIConfiguration::instance ().set_##var (v); }
// Both macros expand to two arguments, a getter and a setter, so one use fills two constructor
// parameters of a row. decltype makes the setter take the very type the getter returns, which ties
// the row's value type to the store's accessor. This one captures `this` to reach _rc_config, so
// it works only inside a member function and its lambdas must not run once the editor is gone.
// UI_ACCESS captures nothing and goes through the singleton instead.
#define RC_ACCESS(var) \
	[this] () { return _rc_config->get_##var (); }, \
	[this] (decltype (_rc_config->get_##var ()) v) { return _rc_config->set_##var (v); }

namespace {

// Fills a combo with the meter types on offer. The master, bus and track rows share it, so a type
// added here appears in the three lists at once and they cannot drift apart. The array is in menu
// order, not numeric order: 0x1000 comes second and 0x200 last. Each value has a single bit set,
// so an entry stands for one type and not for a combination. The label comes from ControlNames,
// which keeps the wording out of this list.
void
add_meter_types (ComboOption<VELMOR::MeterType>& co)
{
	VELMOR::MeterType const types[] = {
		VELMOR::MeterType (0x4), VELMOR::MeterType (0x1000), VELMOR::MeterType (0x10), VELMOR::MeterType (0x20), VELMOR::MeterType (0x800),
		VELMOR::MeterType (0x40), VELMOR::MeterType (0x80), VELMOR::MeterType (0x100), VELMOR::MeterType (0x200),
	};
	for (VELMOR::MeterType t : types) {
		co.add (t, ControlNames::meter_type_string (t));
	}
}

// Takes the tip as a std::string so that plain translated literals and the results of
// string_compose() can both be passed. Many tips carry markup such as <b>, so a literal "<" or "&"
// in a new tip text would need escaping.
void
set_tip (Gtk::Widget& w, std::string const& tip)
{
	Zedor2ezu::UI::set_tip (w, tip);
}

} // namespace

// Rows are made with new, handed to add_option() under a page name such as "Appearance/Editor",
// and not deleted here. A row's id string is what OptionEditor::parameter_changed() is given to
// refresh it, so it has to equal the key its store announces or be listed in announced_as. Rows
// that other settings enable or disable also have their pointer kept in a member. finish() must
// stay the last call, as it works on the complete set of rows and on those pointers.
RCOptionEditor::RCOptionEditor ()
	: OptionEditorContainer (VELMOR::Config)
	, ShellPage (_("Preferences"), "preferences", "", "Preferences")
	, _rc_config (VELMOR::Config)
{
	/* its own window takes the size of its contents and keeps it */
	set_own_window_setup ("PreferencesWindow", nullptr, [] (Gtk::Window& w) {
		// A request of one pixel each way is below what the contents need, and GTK raises it to
		// their minimum, so this shrinks the window to fit. It has to come before the window is
		// made fixed, which then keeps the user from stretching it.
		w.resize (1, 1);
		w.set_resizable (false);
	});
	// Owned through a smart pointer and made before a session can arrive, so that set_session()
	// has a widget to pass the session on to.
	_transport_masters_widget.reset (new TransportMastersWidget);
	// From here on a changed GUI setting calls parameter_changed(), even while the rows below are
	// still being made; that method therefore tests its row pointers before using them. The
	// connection is kept in a member because the destructor has to cut it.
	_ui_config_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &RCOptionEditor::parameter_changed));

	/* ---- General ---- */
	add_option (_("General"), new OptionEditorHeading (_("Audio/MIDI Setup")));
	// Action buttons hold no value. They take a label and a function to run when pressed, and the
	// lambda lets a private-style member method serve as that function without any change to its
	// signature.
	add_option (_("General"), new RcActionButton (_("Show Audio/MIDI Setup Window"), [this] () { show_audio_setup (); }));
	{ /* 3 */
		// The usual shape of a switch: the id, the label, then the getter and setter from a macro.
		// The id is written with dashes and the accessor with underscores, and both must be
		// changed together when a setting is renamed, or the row would no longer follow its key.
		BoolOption* bo = new BoolOption ("try-autostart-engine", _("Try to auto-launch audio/midi engine"), RC_ACCESS (try_autostart_engine));
		set_tip (bo->tip_widget (), _("When opening an existing session, if the most recent audio engine is available and can open the session's sample rate, the audio engine dialog may be skipped."));
		add_option (_("General"), bo);
	}
	// S_ takes text of the form "context|text": the part before the bar tells translators where
	// the words are used and is dropped before display, so the heading reads "Editor Undo".
	add_option (_("General"), new OptionEditorHeading (S_("Options|Editor Undo")));
	add_option (_("General"), new UndoOptions (_rc_config));
	{ /* 6 */
		BoolOption* bo = new BoolOption ("verify-remove-last-capture", _("Verify removal of last capture"), RC_ACCESS (verify_remove_last_capture));
		add_option (_("General"), bo);
	}
	add_option (_("General"), new OptionEditorHeading (_("Session Management")));
	{ /* 8 */
		BoolOption* bo = new BoolOption ("periodic-safety-backups", _("Make periodic backups of the session file"), RC_ACCESS (periodic_safety_backups));
		add_option (_("General"), bo);
	}
	add_option (_("General"), new DirectoryOption ("default-session-parent-dir", _("Default folder for new sessions:"), RC_ACCESS (default_session_parent_dir)));
	{ /* 10 */ /* lower 0, upper 1000, step 1, page 20, scale 1, no unit text, 0 digits */
		SpinOption<unsigned int>* so = new SpinOption<unsigned int> ("max-recent-sessions", _("Maximum number of recent sessions"), RC_ACCESS (max_recent_sessions), 0, 1000, 1, 20, "", 1, 0);
		add_option (_("General"), so);
	}
	add_option (_("General"), new OptionEditorHeading (_("Selection")));
	{ /* 12 */
		BoolOption* bo = new BoolOption ("implicit-selection-op-groups", _("Group operations on selected tracks"), RC_ACCESS (implicit_selection_op_groups));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> all selected tracks are assumed to be in a group. Operations like toggling solo, mute or changing gain are synchronized in the Mixer GUI (control surfaces are not affected)."));
		add_option (_("General"), bo);
	}
	add_option (_("General"), new OptionEditorHeading (_("Import")));
	{ /* 14 */
		// From here the macros are mixed within a page. The choice of macro decides which store
		// holds the value, and a page may show rows of both; only the accessor pair tells them
		// apart. For a row built on UI_ACCESS a change comes back over the connection made at the
		// top of this constructor.
		BoolOption* bo = new BoolOption ("only-copy-imported-files", _("Drag and drop import always copies files to session"), UI_ACCESS (only_copy_imported_files));
		add_option (_("General"), bo);
	}
	add_option (_("General"), new DirectoryOption ("freesound-dir", _("Cache Folder for downloaded Freesound clips:"), UI_ACCESS (freesound_dir)));
	add_option (_("General"), new OptionEditorHeading (_("Export")));
	{ /* 17 */
		BoolOption* bo = new BoolOption ("save-export-analysis-image", _("Save loudness analysis as image file after export"), UI_ACCESS (save_export_analysis_image));
		add_option (_("General"), bo);
	}
	{ /* 18 */
		BoolOption* bo = new BoolOption ("save-export-mixer-screenshot", _("Save Mixer screenshot after export"), UI_ACCESS (save_export_mixer_screenshot));
		add_option (_("General"), bo);
	}
	add_option (_("General"), new OptionEditorHeading (_("News and New Version Check")));
	{ /* 20 */
		BoolOption* bo = new BoolOption ("oskerl-news-enable", _("Check for announcements at application start"), RC_ACCESS (oskerl_news_enable));
		// A note is set on the row itself, while a tip is attached to the widget that tip_widget()
		// returns, so the two can be used together.
		bo->set_note (_("An anonymous request is performed to query announcements."));
		add_option (_("General"), bo);
	}

	/* ---- Appearance ---- */
	add_option (_("Appearance"), new OptionEditorHeading (_("Theme")));
	{ /* 2 */
		BoolOption* bo = new BoolOption ("use-route-color-widely", _("Color faders with track/bus colors"), UI_ACCESS (use_route_color_widely));
		add_option (_("Appearance"), bo);
	}
	{ /* 3 */
		BoolOption* bo = new BoolOption ("flat-buttons", _("Draw \"flat\" buttons"), UI_ACCESS (flat_buttons));
		add_option (_("Appearance"), bo);
	}
	{ /* 4 */
		BoolOption* bo = new BoolOption ("boxy-buttons", _("Draw \"boxy\" buttons"), UI_ACCESS (boxy_buttons));
		add_option (_("Appearance"), bo);
	}
	{ /* 5 */
		BoolOption* bo = new BoolOption ("meter-style-led", _("LED meter style"), UI_ACCESS (meter_style_led));
		add_option (_("Appearance"), bo);
	}
	add_option (_("Appearance"), new OptionEditorHeading (_("Graphical User Interface")));
	{ /* 7 */
		BoolOption* bo = new BoolOption ("widget-prelight", _("Highlight widgets on mouseover"), UI_ACCESS (widget_prelight));
		add_option (_("Appearance"), bo);
	}
	{ /* 8 */
		BoolOption* bo = new BoolOption ("use-tooltips", _("Show tooltips if mouse hovers over a control"), UI_ACCESS (use_tooltips));
		add_option (_("Appearance"), bo);
	}
	{ /* 9 */
		BoolOption* bo = new BoolOption ("render-plus-hints", _("Render + hints on page background (requires restart)"), UI_ACCESS (render_plus_hints));
		add_option (_("Appearance"), bo);
	}
	{ /* 10 */
		BoolOption* bo = new BoolOption ("super-rapid-clock-update", _("Update clocks at TC Frame rate"), UI_ACCESS (super_rapid_clock_update));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> clock displays are updated every Timecode Frame (fps).\n\n<b>When disabled</b> clock displays are updated only every 100ms."));
		add_option (_("Appearance"), bo);
	}
	{ /* 11 */
		BoolOption* bo = new BoolOption ("blink-rec-arm", _("Blink Rec-Arm buttons"), UI_ACCESS (blink_rec_arm));
		add_option (_("Appearance"), bo);
	}
	{ /* 12 */
		BoolOption* bo = new BoolOption ("blink-alert-indicators", _("Blink Alert Indicators"), UI_ACCESS (blink_alert_indicators));
		add_option (_("Appearance"), bo);
	}
	add_option (_("Appearance/Recorder"), new OptionEditorHeading (_("Input Meter Layout")));
	{ /* 14 */
		ComboOption<VELMOR::InputMeterLayout>* co = new ComboOption<VELMOR::InputMeterLayout> ("input-meter-layout", _("Input Meter Layout"), UI_ACCESS (input_meter_layout));
		// The number in the cast is what goes into the store and the text is only its label.
		// Entries may be reordered freely, as here, where 2 is offered before 1 and 0, but
		// changing a number would give saved configurations another meaning.
		co->add (static_cast<VELMOR::InputMeterLayout> (2), _("Automatic"));
		co->add (static_cast<VELMOR::InputMeterLayout> (1), _("Horizontal"));
		co->add (static_cast<VELMOR::InputMeterLayout> (0), _("Vertical"));
		add_option (_("Appearance/Recorder"), co);
	}
	add_option (_("Appearance/Editor"), new OptionEditorHeading (_("General")));
	{ /* 16 */
		BoolOption* bo = new BoolOption ("show-name-highlight", _("Use name highlight bars in region displays (requires a restart)"), UI_ACCESS (show_name_highlight));
		add_option (_("Appearance/Editor"), bo);
	}
	{ /* 17 */
		BoolOption* bo = new BoolOption ("color-regions-using-track-color", _("Region color follows track color"), UI_ACCESS (color_regions_using_track_color));
		add_option (_("Appearance/Editor"), bo);
	}
	{ /* 18 */
		BoolOption* bo = new BoolOption ("vertical-summary-uses-track-colors", _("Use track colors in the vertical summary"), UI_ACCESS (vsummary_uses_track_colors));
		add_option (_("Appearance/Editor"), bo);
	}
	{ /* 19 */
		BoolOption* bo = new BoolOption ("show-region-name", _("Show Region Names"), UI_ACCESS (show_region_name));
		add_option (_("Appearance/Editor"), bo);
	}
	{ /* 20 */
		BoolOption* bo = new BoolOption ("show-selection-marker", _("Show Selection Marker"), UI_ACCESS (show_selection_marker));
		add_option (_("Appearance/Editor"), bo);
	}
	{
		// The value runs from 0 to 1 in steps of 0.05, so there are 21 positions, counting both
		// ends.
		HSliderOption* gradient = new HSliderOption ("timeline-item-gradient-depth", _("Timeline item gradient depth"), UI_ACCESS (timeline_item_gradient_depth), 0, 1, 0.05, 10, 1, false);
		// With the delayed policy GTK reports a new value after a short pause in the drag and not
		// for each small movement. Without it one drag would write the setting, and notify
		// whatever listens to it, many times over.
		gradient->scale ().set_update_policy (Gtk::UPDATE_DELAYED);
		add_option (_("Appearance/Editor"), gradient);
	}
	{ /* 22 */
		// A signed type is needed, because the start of the name is stored as -1, the middle as 0
		// and the end as 1. The labels say which part of the name gives way, not which part stays.
		ComboOption<int>* co = new ComboOption<int> ("time-axis-name-ellipsize-mode", _("Track name ellipsize mode"), UI_ACCESS (time_axis_name_ellipsize_mode));
		co->add (-1, _("Ellipsize start of name"));
		co->add (0, _("Ellipsize middle of name"));
		co->add (1, _("Ellipsize end of name"));
		set_tip (co->tip_widget (), _("Choose which part of long track names are hidden in the editor's track headers"));
		add_option (_("Appearance/Editor"), co);
	}
	{ /* 23 */
		// The stored numbers are the gap itself and not an index: "Small" stores 2 and "Large" 4.
		// A new size can be added without touching the others, as nothing here relies on the
		// values being consecutive.
		ComboOption<unsigned int>* co = new ComboOption<unsigned int> ("vertical-region-gap", _("Add a visual gap below Audio Regions"), UI_ACCESS (vertical_region_gap));
		co->add (0, _("None"));
		co->add (2, _("Small"));
		co->add (4, _("Large"));
		add_option (_("Appearance/Editor"), co);
	}
	add_option (_("Appearance/Editor"), new OptionEditorHeading (_("Editor Meters")));
	{ /* 25 */
		BoolOption* bo = new BoolOption ("show-track-meters", _("Show meters in track headers"), UI_ACCESS (show_track_meters));
		add_option (_("Appearance/Editor"), bo);
	}
	{ /* 26 */
		BoolOption* bo = new BoolOption ("editor-stereo-only-meters", _("Limit track header meters to stereo"), UI_ACCESS (editor_stereo_only_meters));
		add_option (_("Appearance/Editor"), bo);
	}
	add_option (_("Appearance/Editor"), new OptionEditorHeading (_("MIDI Editing")));
	{ /* 28 */
		// Although the row sits among GUI rows, its value lives in the engine configuration. That
		// store announces it as "first-midi-bank-is-zero", so the row is refreshed through its
		// entry in announced_as; renaming this id means changing the table too.
		BoolOption* bo = new BoolOption ("display-first-midi-bank-as-zero", _("Display first MIDI bank/program as 0"), RC_ACCESS (display_first_midi_bank_as_zero));
		add_option (_("Appearance/Editor"), bo);
	}
	{ /* 29 */
		BoolOption* bo = new BoolOption ("never-display-periodic-midi", _("Don't display periodic (MTC, MMC) SysEx messages in MIDI Regions"), UI_ACCESS (never_display_periodic_midi));
		add_option (_("Appearance/Editor"), bo);
	}
	{ /* 30 */
		ComboOption<Editing::NoteNameDisplay>* co = new ComboOption<Editing::NoteNameDisplay> ("note-name-display", _("Display note names in MIDI track headers"), UI_ACCESS (note_name_display));
		co->add (static_cast<Editing::NoteNameDisplay> (0), _("Always"));
		co->add (static_cast<Editing::NoteNameDisplay> (1), _("When Available"));
		co->add (static_cast<Editing::NoteNameDisplay> (2), _("Never"));
		add_option (_("Appearance/Editor"), co);
	}
	add_option (_("Appearance/Editor"), new OptionEditorBlank ());

	/* ---- Appearance: waveforms ---- */
	add_option (_("Appearance/Waveform"), new OptionEditorHeading (_("Editor Waveforms")));
	{
		/* regions draw their waveforms, or only their names and outlines */
		BoolOption* bo = new BoolOption ("show-waveforms", _("Show waveforms in regions"), UI_ACCESS (show_waveforms));
		add_option (_("Appearance/Waveform"), bo);
	}
	{ /* 2 */
		BoolOption* bo = new BoolOption ("show-waveforms-while-recording", _("Show waveforms while recording"), UI_ACCESS (show_waveforms_while_recording));
		add_option (_("Appearance/Waveform"), bo);
	}
	{ /* 3 */
		BoolOption* bo = new BoolOption ("show-waveform-clipping", _("Show waveform clipping"), UI_ACCESS (show_waveform_clipping));
		add_option (_("Appearance/Waveform"), bo);
	}
	add_option (_("Appearance/Waveform"), new ClipLevelOptions ());
	{ /* 5 */
		ComboOption<VELMOR::WaveformScale>* co = new ComboOption<VELMOR::WaveformScale> ("waveform-scale", _("Waveform scale"), UI_ACCESS (waveform_scale));
		co->add (static_cast<VELMOR::WaveformScale> (0), _("linear"));
		co->add (static_cast<VELMOR::WaveformScale> (1), _("logarithmic"));
		add_option (_("Appearance/Waveform"), co);
	}
	{ /* 6 */
		ComboOption<VELMOR::WaveformShape>* co = new ComboOption<VELMOR::WaveformShape> ("waveform-shape", _("Waveform shape"), UI_ACCESS (waveform_shape));
		co->add (static_cast<VELMOR::WaveformShape> (0), _("traditional"));
		co->add (static_cast<VELMOR::WaveformShape> (1), _("rectified"));
		add_option (_("Appearance/Waveform"), co);
	}
	add_option (_("Appearance/Waveform"), new OptionEditorBlank ());
	add_option (_("Appearance/Mixer"), new OptionEditorHeading (_("Mixer Strip")));
	{ /* 9 */
		// 0 is the value for no limit, so code that reads the setting has to test for 0 before
		// comparing a count with it. The other entries store the very number they name.
		ComboOption<unsigned int>* co = new ComboOption<unsigned int> ("max-inline-controls", _("Limit inline-mixer-strip controls per plugin"), UI_ACCESS (max_inline_controls));
		co->add (0, _("Unlimited"));
		co->add (16, _("16 parameters"));
		co->add (32, _("32 parameters"));
		co->add (64, _("64 parameters"));
		co->add (128, _("128 parameters"));
		add_option (_("Appearance/Mixer"), co);
	}
	add_option (_("Appearance/Mixer"), new OptionEditorBlank ());
	add_option (_("Appearance/Application Bar"), new OptionEditorHeading (_("Main Application Toolbar Items")));
	{ /* 12 */
		BoolOption* bo = new BoolOption ("show-toolbar-latency", _("Display Plugin Delay Compensation Control and Info"), UI_ACCESS (show_toolbar_latency));
		add_option (_("Appearance/Application Bar"), bo);
	}
	{ /* 13 */
		BoolOption* bo = new BoolOption ("show-toolbar-sync", _("External Timecode Master Sync"), UI_ACCESS (show_toolbar_sync));
		add_option (_("Appearance/Application Bar"), bo);
	}
	// The profile is asked once, while the page is being built. On a small screen the row does not
	// exist at all, and the stored setting is left as it was, so nothing else may count on finding
	// a row with this id.
	if (!VELMOR::Profile->get_small_screen ()) { /* 14 */
		BoolOption* bo = new BoolOption ("show-secondary-clock", _("Display Secondary Clock"), UI_ACCESS (show_secondary_clock));
		add_option (_("Appearance/Application Bar"), bo);
	}
	{ /* 15 */
		BoolOption* bo = new BoolOption ("show-toolbar-cuectrl", _("Display Cue Rec/Play Controls"), UI_ACCESS (show_toolbar_cuectrl));
		add_option (_("Appearance/Application Bar"), bo);
	}
	{ /* 16 */
		BoolOption* bo = new BoolOption ("show-toolbar-selclock", _("Display Selection Clock"), UI_ACCESS (show_toolbar_selclock));
		add_option (_("Appearance/Application Bar"), bo);
	}
	{ /* 17 */
		BoolOption* bo = new BoolOption ("show-editor-meter", _("Display Master Level Meter"), UI_ACCESS (show_editor_meter));
		add_option (_("Appearance/Application Bar"), bo);
	}
	add_option (_("Appearance/Application Bar"), new ColumVisibilityOption ("action-table-columns", _("Display Action-Buttons"), 6, UI_ACCESS (action_table_columns)));
	add_option (_("Appearance/Application Bar"), new OptionEditorBlank ());

	/* ---- Appearance: size and scale ---- */
	add_option (_("Appearance/Size and Scale"), new OptionEditorHeading (_("User Interface Size and Scale")));
	{ /* 2 */
		// The combo works in float while the setter is given a double, so the macro cannot be used
		// and the lambdas convert by hand. Widening a float to double and narrowing it again gives
		// back the same float, so a choice such as 0.85f is not spoiled by the conversion and can
		// still be matched with its entry.
		ComboOption<float>* co = new ComboOption<float> ("praxel-strip-scale", _("Mixer strip scale"),
		                                                      [] () { return float (UIConfiguration::instance ().get_praxel_strip_scale ()); },
		                                                      [] (float v) {
			                                                      /* the strips are drawn anew at the new scale */
			                                                      bool const changed = UIConfiguration::instance ().set_praxel_strip_scale (double (v));
			                                                      // Has to follow the setter, so that whatever is
			                                                      // worked out anew reads the new scale. It runs even
			                                                      // when the store reports no change. The setter's
			                                                      // answer is saved beforehand because that answer,
			                                                      // and not the reset, is what the row is to be told.
			                                                      UIConfiguration::instance ().reset_dpi ();
			                                                      return changed;
		                                                      });
		co->add (0.8f, _("80%"));
		co->add (0.85f, _("85%"));
		co->add (0.9f, _("90%"));
		co->add (0.95f, _("95%"));
		co->add (1.0f, _("100% (Default)"));
		co->add (1.05f, _("105%"));
		co->add (1.1f, _("110%"));
		co->add (1.2f, _("120%"));
		co->add (1.3f, _("130%"));
		co->add (1.4f, _("140%"));
		add_option (_("Appearance/Size and Scale"), co);
	}
	{ /* 3 */
		// 0 leaves the number to the program and the other values are upper limits: 3 allows up to
		// three elements at once, not exactly three.
		ComboOption<unsigned int>* co = new ComboOption<unsigned int> ("praxel-num-strip-elems", _("How many mixer-strip elements (Sends, EQ, Comp, Gate, and Immersive Panner) may be shown simultaneously?\n(Higher settings require 2k or 4k screen resolution)"), UI_ACCESS (praxel_num_strip_elems));
		co->add (0, _("Automatic"));
		co->add (1, _("Limit to 1"));
		co->add (2, _("Limit to 2"));
		co->add (3, _("Limit to 3"));
		co->add (4, _("Limit to 4"));
		add_option (_("Appearance/Size and Scale"), co);
	}
	{ /* 4 */
		BoolOption* bo = new BoolOption ("praxel-screen-height-warning", _("Warn at application start if the scaling factor might be too large for the current screen"), UI_ACCESS (praxel_screen_height_warning));
		add_option (_("Appearance/Size and Scale"), bo);
	}
	{
		HSliderOption* drag = new HSliderOption ("drag-sensitivity", _("Drag Deadzone"), UI_ACCESS (drag_sensitivity), 1, 10, 1, 2, 1, false);
		drag->adjustment ().set_value (1);
		// GTK rounds a scale's value to the digits it displays, so 0 digits keeps the setting on
		// whole numbers from 1 to 10, however the slider is dragged.
		drag->scale ().set_digits (0);
		// The number is hidden and the marks that follow take its place. They stand at 1, 5 and
		// 10, so "Larger" lies a little left of the centre of the range, and positions between
		// marks can still be chosen.
		drag->scale ().set_draw_value (false);
		drag->scale ().add_mark (1, Gtk::POS_TOP, _("Small"));
		drag->scale ().add_mark (5, Gtk::POS_TOP, _("Larger"));
		drag->scale ().add_mark (10, Gtk::POS_TOP, _("Huge"));
		add_option (_("Appearance/Size and Scale"), drag);
		set_tip (drag->tip_widget (), _("This controls how far you need to move the mouse/pad before a drag operation begins.\nLarger values require more movement to start a drag, smaller values will make them begin after much less movement"));
	}
	add_option (_("Appearance/Colors"), new OptionEditorHeading (_("Colors")));
	add_option (_("Appearance/Colors"), new ColorThemeManager ()); /* 7 */
	add_option (_("Appearance/Colors"), new OptionEditorBlank ());
	{ /* 9 */
		BoolOption* bo = new BoolOption ("use-palette-for-new-track", _("Use color-palette to assign color for new Tracks"), UI_ACCESS (use_palette_for_new_track));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> new Tracks are assigned a color from the stripable-color-palette in round-robin fashion.\n<b>When disabled</b> all new Tracks will use the FIRST color from the stripable-color-palette."));
		add_option (_("Appearance/Colors"), bo);
	}
	{ /* 10 */
		BoolOption* bo = new BoolOption ("use-palette-for-new-bus", _("Use color-palette to assign color for new Busses"), UI_ACCESS (use_palette_for_new_bus));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> new Buses are assigned a color from the stripable-color-palette in round-robin fashion.\n<b>When disabled</b> all new Buses will use the FIRST color from the stripable-color-palette."));
		add_option (_("Appearance/Colors"), bo);
	}
	{ /* 11 */
		BoolOption* bo = new BoolOption ("use-palette-for-new-vca", _("Use color-palette to assign color for new VCA"), UI_ACCESS (use_palette_for_new_vca));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> newly created VCAs are assigned a color from the stripable-color-palette in round-robin fashion.\n<b>When disabled</b> all new VCAs will have a neutral color from the theme."));
		add_option (_("Appearance/Colors"), bo);
	}

	/* ---- Window behaviour ---- */
	{
		OptionEditorHeading* quirks = new OptionEditorHeading (_("Various Workarounds for Windowing Systems"));
		// string_compose() puts the program name in place of %1 after the text has been
		// translated. The name is kept out of the translated string, which leaves translators free
		// to move %1 within the sentence.
		quirks->set_note (ZELT::string_compose (_("Rules for closing, minimizing, maximizing, and stay-on-top can vary with each version of your OS, and the preferences that you've set in your OS.\n\nYou can adjust the options, below, to change how application windows and dialogs behave.\n\nThese settings will only take effect after %1 is restarted.\n\t"), PROGRAM_NAME));
		add_option (_("Appearance/Quirks"), quirks);
	}
	{ /* 2 */
		BoolOption* bo = new BoolOption ("use-wm-visibility", _("Use visibility information provided by your Window Manager/Desktop"), UI_ACCESS (use_wm_visibility));
		set_tip (bo->tip_widget (), _("If you have trouble toggling between hidden Editor and Mixer windows, try changing this setting."));
		add_option (_("Appearance/Quirks"), bo);
	}
	{ /* 3 */
		BoolOption* bo = new BoolOption ("use-cocoa-invalidation", _("Use macOS to determine GUI redraw areas"), UI_ACCESS (use_cocoa_invalidation));
		set_tip (bo->tip_widget (), ZELT::string_compose (_("When enabled, macOS is in charge of what areas of the GUI are redrawn.\nWhen disabled, %1 manages this by itself"), PROGRAM_NAME));
		add_option (_("Appearance/Quirks"), bo);
	}
	add_option (_("Appearance/Quirks"), new OptionEditorBlank ());
	add_option (_("Appearance"), new OptionEditorHeading (_("Graphics Acceleration")));
	{ /* 6 */
		ComboOption<VELMOR::AppleNSGLViewMode>* co = new ComboOption<VELMOR::AppleNSGLViewMode> ("nsgl-view-mode", _("Render Canvas on openGL texture (requires restart)"), UI_ACCESS (nsgl_view_mode));
		co->add (static_cast<VELMOR::AppleNSGLViewMode> (0), _("Yes, with Retina scaling"));
		co->add (static_cast<VELMOR::AppleNSGLViewMode> (1), _("Yes, low resolution"));
		co->add (static_cast<VELMOR::AppleNSGLViewMode> (2), _("No"));
		set_tip (co->tip_widget (), ZELT::string_compose (_("Render editor canvas, on a openGL texture which may improve graphics performance.\nThis requires restarting %1 before having an effect"), PROGRAM_NAME));
		add_option (_("Appearance"), co);
	}
	{ /* 7 */
		BoolOption* bo = new BoolOption ("cairo-image-surface", _("Use intermediate image-surface to render canvas (requires restart)"), UI_ACCESS (cairo_image_surface));
		set_tip (bo->tip_widget (), ZELT::string_compose (_("Render large parts of the application user-interface in software, instead of using 2D-graphics acceleration.\nThis requires restarting %1 before having an effect"), PROGRAM_NAME));
		add_option (_("Appearance"), bo);
	}
	{ /* 8 */
		// These are GTK's own window position values: 1 is centre, 2 the mouse, 3 centre always
		// and 4 centre on parent. With 3 GTK also centres the window again when its size changes,
		// which is why the label says "really". GTK's 0, no placement wish, is not offered here.
		ComboOption<Gtk::WindowPosition>* co = new ComboOption<Gtk::WindowPosition> ("default-window-position", _("Default location of new windows"), UI_ACCESS (default_window_position));
		co->add (static_cast<Gtk::WindowPosition> (1), _("Center of screen"));
		co->add (static_cast<Gtk::WindowPosition> (2), _("Mouse position"));
		co->add (static_cast<Gtk::WindowPosition> (3), _("Center of screen, really"));
		co->add (static_cast<Gtk::WindowPosition> (4), _("Center of parent window"));
		add_option (_("Appearance"), co);
	}
	add_option (_("Appearance/Translation"), new OptionEditorHeading (_("Internationalization")));
	{ /* 10 */
		// This row uses neither macro: its getter and setter are two free functions of the VELMOR
		// namespace, passed by address. The value is thus read and written outside the accessors
		// of both configurations, and the note tells the user that a restart is needed.
		BoolOption* bo = new BoolOption ("enable-translation", _("Use translations"), &VELMOR::translations_are_enabled, &VELMOR::set_translations_enabled);
		bo->set_note (ZELT::string_compose (_("These settings will only take effect after %1 is restarted (if available for your language preferences)."), PROGRAM_NAME));
		add_option (_("Appearance/Translation"), bo);
	}
	add_option (_("Appearance/Regions"), new OptionEditorHeading (_("Region Information")));
	{ /* 12 */
		BoolOption* bo = new BoolOption ("show-region-xrun-markers", _("Show xrun markers in regions"), UI_ACCESS (show_region_xrun_markers));
		add_option (_("Appearance/Regions"), bo);
	}
	{ /* 13 */
		BoolOption* bo = new BoolOption ("show-region-cue-markers", _("Show cue markers in regions"), UI_ACCESS (show_region_cue_markers));
		add_option (_("Appearance/Regions"), bo);
	}
	add_option (_("Appearance/Regions"), new BoolComboOption ("show-region-gain", _("Show gain envelopes in audio regions"), _("in all modes"), _("only in Draw and Internal Edit modes"), UI_ACCESS (show_region_gain)));

	/* ---- Editor ---- */
	add_option (_("Editor"), new OptionEditorHeading (_("Scroll and Zoom Behaviors")));
	{ /* 2 */
		BoolOption* bo = new BoolOption ("use-time-rulers-to-zoom-with-vertical-drag", _("Zoom with vertical drag in rulers"), UI_ACCESS (use_time_rulers_to_zoom_with_vertical_drag));
		add_option (_("Editor"), bo);
	}
	{ /* 3 */
		BoolOption* bo = new BoolOption ("use-double-click-to-zoom-to-selection", _("Double click zooms to selection"), UI_ACCESS (use_double_click_to_zoom_to_selection));
		add_option (_("Editor"), bo);
	}
	{ /* 4 */
		BoolOption* bo = new BoolOption ("update-editor-during-summary-drag", _("Update editor window during drags of the summary"), UI_ACCESS (update_editor_during_summary_drag));
		add_option (_("Editor"), bo);
	}
	{ /* 5 */
		BoolOption* bo = new BoolOption ("autoscroll-editor", _("Auto-scroll editor window when dragging near its edges"), UI_ACCESS (autoscroll_editor));
		add_option (_("Editor"), bo);
	}
	{ /* 6 */
		// The stored value is a fraction and the label its percentage, so 0.25f is shown as 25%. A
		// new entry needs both parts changed together, since nothing derives one from the other.
		ComboOption<float>* co = new ComboOption<float> ("draggable-playhead-speed", _("Auto-scroll speed when dragging playhead"), UI_ACCESS (draggable_playhead_speed));
		co->add (0.05f, _("5%"));
		co->add (0.1f, _("10%"));
		co->add (0.25f, _("25%"));
		co->add (0.5f, _("50%"));
		co->add (1.0f, _("100%"));
		add_option (_("Editor"), co);
	}
	{ /* 7 */
		// The values are minutes whatever unit the label uses: 60 stands for 1 hour, 120 for 2
		// hours and 1440, which is 24 times 60, for 24 hours.
		ComboOption<float>* co = new ComboOption<float> ("extra-ui-extents-time", _("Limit zoom & summary view beyond session extents to"), UI_ACCESS (extra_ui_extents_time));
		co->add (1.f, _("1 minute"));
		co->add (2.f, _("2 minutes"));
		co->add (20.f, _("20 minutes"));
		co->add (60.f, _("1 hour"));
		co->add (120.f, _("2 hours"));
		co->add (1440.f, _("24 hours"));
		add_option (_("Editor"), co);
	}
	add_option (_("Editor"), new OptionEditorHeading (_("Editor Behavior")));
	{ /* 9 */
		BoolOption* bo = new BoolOption ("automation-follows-regions", _("Move relevant automation when audio regions are moved"), RC_ACCESS (automation_follows_regions));
		add_option (_("Editor"), bo);
	}
	{ /* 10 */
		BoolOption* bo = new BoolOption ("new-automation-points-on-lane", _("Ignore Y-axis when adding new automation-points"), UI_ACCESS (new_automation_points_on_lane));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> new points drawn in any automation lane will be placed on the existing line, regardless of mouse y-axis position."));
		add_option (_("Editor"), bo);
	}
	{ /* 11 */
		BoolOption* bo = new BoolOption ("automation-edit-cancels-auto-hide", _("Automation edit cancels auto hide"), UI_ACCESS (automation_edit_cancels_auto_hide));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> automatically displayed automation lanes remain visible if events are added to the lane.\n<b>When disabled</b>, spilled automation lanes are unconditionally hidden when a different control is touched.\nThis setting only has effect if 'Show Automation Lane on Touch' is used."));
		add_option (_("Editor"), bo);
	}
	{ /* 12 */
		// The order here is chosen for reading and does not follow the enum numbers, which run 0,
		// 3, 4, 2, 1. Sorting the lines is harmless as long as each number keeps its own label.
		ComboOption<VELMOR::FadeShape>* co = new ComboOption<VELMOR::FadeShape> ("default-fade-shape", _("Default fade shape"), RC_ACCESS (default_fade_shape));
		co->add (static_cast<VELMOR::FadeShape> (0), _("Linear (for highly correlated material)"));
		co->add (static_cast<VELMOR::FadeShape> (3), _("Constant power"));
		co->add (static_cast<VELMOR::FadeShape> (4), _("Symmetric"));
		co->add (static_cast<VELMOR::FadeShape> (2), _("Slow"));
		co->add (static_cast<VELMOR::FadeShape> (1), _("Fast"));
		add_option (_("Editor"), co);
	}
	{ /* 13 */
		// The id differs from the key "region-equivalence" that the store announces, and the
		// announced_as table joins the two. The entries go from the loosest test, overlapping in
		// time, towards stricter ones, and their numbers are out of order for that reason.
		ComboOption<VELMOR::RegionEquivalence>* co = new ComboOption<VELMOR::RegionEquivalence> ("region-equivalency", _("Regions in edit groups are edited together"), RC_ACCESS (region_equivalency));
		co->add (static_cast<VELMOR::RegionEquivalence> (2), _("whenever they overlap in time"));
		co->add (static_cast<VELMOR::RegionEquivalence> (1), _("if either encloses the other"));
		co->add (static_cast<VELMOR::RegionEquivalence> (0), _("if they have identical length, position and origin"));
		co->add (static_cast<VELMOR::RegionEquivalence> (3), _("if they have identical length, position and layer"));
		add_option (_("Editor"), co);
	}
	{ /* 14 */
		ComboOption<VELMOR::LayerModel>* co = new ComboOption<VELMOR::LayerModel> ("layer-model", _("Layering model"), RC_ACCESS (layer_model));
		co->add (static_cast<VELMOR::LayerModel> (0), _("later is higher"));
		co->add (static_cast<VELMOR::LayerModel> (1), _("manual layering"));
		add_option (_("Editor"), co);
	}
	add_option (_("Editor"), new OptionEditorHeading (_("Split/Separate")));
	{ /* 16 */
		// Another row whose id is not its key: the store announces "range-selection-after-split"
		// and announced_as turns that into this id. It is easily confused with the next row, whose
		// own id also ends in "after-split" but which concerns regions.
		ComboOption<VELMOR::RangeSelectionAfterSplit>* co = new ComboOption<VELMOR::RangeSelectionAfterSplit> ("range-selection-after-separate", _("After a Separate operation, in Range mode"), RC_ACCESS (range_selection_after_separate));
		co->add (static_cast<VELMOR::RangeSelectionAfterSplit> (0), _("Clear the Range Selection"));
		co->add (static_cast<VELMOR::RangeSelectionAfterSplit> (1), _("Preserve the Range Selection"));
		co->add (static_cast<VELMOR::RangeSelectionAfterSplit> (2), _("Select the regions under the range."));
		add_option (_("Editor"), co);
	}
	{ /* 17 */
		// The numbers combine as bits, as the labels show: 1 selects the new regions before the
		// split and 2 those after it, so 3, which is 1 + 2, selects both. 7 is 4 + 3 and keeps the
		// existing selection as well. 0 clears the selection. The values 4, 5 and 6 have no entry
		// here. Renumbering the entries in sequence would break this.
		ComboOption<VELMOR::RegionSelectionAfterSplit>* co = new ComboOption<VELMOR::RegionSelectionAfterSplit> ("region-selection-after-split", _("After a Split operation, in Object mode"), RC_ACCESS (region_selection_after_split));
		co->add (static_cast<VELMOR::RegionSelectionAfterSplit> (0), _("Clear the Region Selection"));
		co->add (static_cast<VELMOR::RegionSelectionAfterSplit> (1), _("Select the newly-created regions BEFORE the split point"));
		co->add (static_cast<VELMOR::RegionSelectionAfterSplit> (2), _("Select only the newly-created regions AFTER the split point"));
		co->add (static_cast<VELMOR::RegionSelectionAfterSplit> (3), _("Select the newly-created regions"));
		co->add (static_cast<VELMOR::RegionSelectionAfterSplit> (7), _("Preserve existing selection, and select newly-created regions"));
		add_option (_("Editor"), co);
	}

	/* ---- Editor: snap and modifiers ---- */
	add_option (_("Editor/Snap"), new OptionEditorHeading (_("General Snap options:")));
	{ /* 2 */ /* lower 10, upper 200, step 1, page 10, unit text "" (none), scale 1, digits 0 */
		SpinOption<unsigned int>* so = new SpinOption<unsigned int> ("snap-threshold", _("Snap Threshold (pixels)"), UI_ACCESS (snap_threshold), 10, 200, 1, 10, "", 1, 0);
		add_option (_("Editor/Snap"), so);
	}
	{ /* 3 */ /* lower 1, upper 100, step 1, page 10, unit text "" (none), scale 1, digits 0 */
		SpinOption<unsigned int>* so = new SpinOption<unsigned int> ("ruler-granularity", _("Approximate Grid/Ruler granularity (pixels)"), UI_ACCESS (ruler_granularity), 1, 100, 1, 10, "", 1, 0);
		add_option (_("Editor/Snap"), so);
	}
	// The first argument alone decides where a row goes, so rows of different pages may be mixed,
	// as with this heading for "Editor" between rows for "Editor/Snap". What matters is that a
	// heading is added to its page before the rows it is meant to introduce.
	add_option (_("Editor"), new OptionEditorHeading (_("Region Editing")));
	{ /* 5 */
		ComboOption<Editing::RegionEditDisposition>* co = new ComboOption<Editing::RegionEditDisposition> ("region-edit-disposition", _("Region Editing Preference"), UI_ACCESS (region_edit_disposition));
		co->add (static_cast<Editing::RegionEditDisposition> (0), _("Only ever use the bottom pane"));
		co->add (static_cast<Editing::RegionEditDisposition> (1), _("Open bottom pane, if necessary"));
		co->add (static_cast<Editing::RegionEditDisposition> (2), _("Use bottom pane if visible, or own window"));
		co->add (static_cast<Editing::RegionEditDisposition> (3), _("Always use a separate window"));
		add_option (_("Editor"), co);
	}
	{ /* 6 */
		BoolOption* bo = new BoolOption ("show-snapped-cursor", _("Show \"snapped cursor\""), UI_ACCESS (show_snapped_cursor));
		add_option (_("Editor/Snap"), bo);
	}
	{ /* 7 */
		BoolOption* bo = new BoolOption ("rubberbanding-snaps-to-grid", _("Snap rubberband selection to grid"), UI_ACCESS (rubberbanding_snaps_to_grid));
		add_option (_("Editor/Snap"), bo);
	}
	{ /* 8 */
		BoolOption* bo = new BoolOption ("grid-follows-internal", _("Grid switches to alternate selection for Internal Edit tools"), UI_ACCESS (grid_follows_internal));
		add_option (_("Editor/Snap"), bo);
	}
	{ /* 9 */
		BoolOption* bo = new BoolOption ("show-grids-ruler", _("Grid mode selection may change ruler visibility"), UI_ACCESS (show_grids_ruler));
		add_option (_("Editor/Snap"), bo);
	}
	{ /* 10 */
		BoolOption* bo = new BoolOption ("rulers-follow-grid", _("Rulers automatically change to follow the Grid mode selection"), UI_ACCESS (rulers_follow_grid));
		add_option (_("Editor/Snap"), bo);
	}
	add_option (_("Editor/Snap"), new OptionEditorHeading (_("Snap Target Mode:")));
	{ /* 12 */
		// This choice and the switches below work together: the combo says whether the grid, the
		// snap targets or both are used, and the switches under "Snap Targets:" say which kinds of
		// target there are.
		ComboOption<VELMOR::SnapTarget>* co = new ComboOption<VELMOR::SnapTarget> ("snap-target", _("When the Grid is enabled, snap to"), UI_ACCESS (snap_target));
		co->add (static_cast<VELMOR::SnapTarget> (0), _("Grid"));
		co->add (static_cast<VELMOR::SnapTarget> (1), _("Snap Targets"));
		co->add (static_cast<VELMOR::SnapTarget> (2), _("Both the Grid and Snap Targets"));
		add_option (_("Editor/Snap"), co);
	}
	add_option (_("Editor/Snap"), new OptionEditorHeading (_("Snap Targets:")));
	{ /* 14 */
		BoolOption* bo = new BoolOption ("snap-to-marks", _("Markers"), UI_ACCESS (snap_to_marks));
		add_option (_("Editor/Snap"), bo);
	}
	{ /* 15 */
		BoolOption* bo = new BoolOption ("snap-to-playhead", _("Playhead"), UI_ACCESS (snap_to_playhead));
		add_option (_("Editor/Snap"), bo);
	}
	{ /* 16 */
		BoolOption* bo = new BoolOption ("snap-to-region-sync", _("Region Sync Points"), UI_ACCESS (snap_to_region_sync));
		add_option (_("Editor/Snap"), bo);
	}
	{ /* 17 */
		BoolOption* bo = new BoolOption ("snap-to-region-start", _("Region Starts"), UI_ACCESS (snap_to_region_start));
		add_option (_("Editor/Snap"), bo);
	}
	{ /* 18 */
		BoolOption* bo = new BoolOption ("snap-to-region-end", _("Region Ends"), UI_ACCESS (snap_to_region_end));
		add_option (_("Editor/Snap"), bo);
	}
	add_option (_("Editor/Modifiers"), new OptionEditorHeading (_("Keyboard Modifiers")));
	add_option (_("Editor/Modifiers"), new KeyboardOptions ());
	add_option (_("Editor/Modifiers"), new OptionEditorBlank ());

	/* ---- MIDI ---- */
	add_option (_("MIDI"), new OptionEditorHeading (_("Session")));
	{ /* 2 */ /* −1, 65536 (not 127), 1, 10, empty unit, 1, 0 */
		// The type is signed because the lower limit is -1. Changing it to an unsigned type would
		// turn that limit into a huge number.
		SpinOption<int>* so = new SpinOption<int> ("initial-program-change", _("Initial program change"), RC_ACCESS (initial_program_change), -1, 65536, 1, 10, "", 1, 0);
		add_option (_("MIDI"), so);
	}
	add_option (_("MIDI"), new OptionEditorHeading (_("Editing")));
	{ /* 4 */
		// This row and the next are handed to the "Appearance/Editor" page, so they do not appear
		// beneath the MIDI heading added just above.
		BoolOption* bo = new BoolOption ("use-note-bars-for-velocity", _("Show velocity horizontally inside notes"), UI_ACCESS (use_note_bars_for_velocity));
		add_option (_("Appearance/Editor"), bo);
	}
	{ /* 5 */
		BoolOption* bo = new BoolOption ("use-cross-cursor", _("Use cross-cursor when editing MIDI"), UI_ACCESS (use_cross_cursor));
		add_option (_("Appearance/Editor"), bo);
	}
	{ /* 6 */
		// Pitch, stored as 3, is listed second. The numbers must stay with their labels, since a
		// saved 1 has to go on meaning colour by channel.
		ComboOption<VELMOR::ColorMode>* co = new ComboOption<VELMOR::ColorMode> ("default-midi-note-color-mode", _("Default MIDI note colors"), UI_ACCESS (default_midi_note_color_mode));
		co->add (static_cast<VELMOR::ColorMode> (0), _("Velocity"));
		co->add (static_cast<VELMOR::ColorMode> (3), _("Pitch"));
		co->add (static_cast<VELMOR::ColorMode> (1), _("Channel"));
		co->add (static_cast<VELMOR::ColorMode> (2), _("Track"));
		add_option (_("MIDI"), co);
	}
	{ /* 7 */
		BoolOption* bo = new BoolOption ("select-last-drawn-note-only", _("When drawing new notes, select only the last drawn note"), UI_ACCESS (select_last_drawn_note_only));
		add_option (_("MIDI"), bo);
	}
	{ /* 8 */
		BoolOption* bo = new BoolOption ("scroll-velocity-editing", _("Scroll wheel use when editing MIDI adjusts selected note velocity"), UI_ACCESS (scroll_velocity_editing));
		add_option (_("MIDI"), bo);
	}
	add_option (_("MIDI"), new OptionEditorHeading (_("MIDI Chase")));
	{ /* 10 */
		BoolOption* bo = new BoolOption ("midi-chase", _("When locating, track sustained MIDI notes and play them when rolling"), RC_ACCESS (midi_chase));
		add_option (_("MIDI"), bo);
	}
	add_option (_("MIDI"), new OptionEditorHeading (_("Output Port Panic")));
	{ /* 12 */
		BoolOption* bo = new BoolOption ("midi-panic-when-looping", _("MIDI output ports should send panic message at end of a timeline (transport) loop"), RC_ACCESS (midi_panic_when_looping));
		add_option (_("MIDI"), bo);
	}
	add_option (_("MIDI"), new OptionEditorHeading (_("Audition")));
	{ /* 14 */
		BoolOption* bo = new BoolOption ("sound-midi-notes", _("Sound MIDI notes as they are selected in the editor"), UI_ACCESS (sound_midi_notes));
		add_option (_("MIDI"), bo);
	}
	add_option (_("MIDI"), new OptionEditorHeading (_("Virtual Keyboard")));
	{ /* 16 */
		// The first text of each entry is the key that is stored and the second is the label, so
		// only the second is passed through _(). Were the key translated too, a layout saved in
		// one language would not be found after a change to another.
		ComboOption<std::string>* co = new ComboOption<std::string> ("vkeybd-layout", _("Virtual Keyboard Layout"), UI_ACCESS (vkeybd_layout));
		co->add ("None", _("Mouse-only (no keyboard)"));
		co->add ("QWERTY", _("QWERTY"));
		co->add ("QWERTZ", _("QWERTZ"));
		co->add ("AZERTY", _("AZERTY"));
		co->add ("DVORAK", _("DVORAK"));
		co->add ("QWERTY Single", _("QWERTY Single"));
		co->add ("QWERTZ Single", _("QWERTZ Single"));
		add_option (_("MIDI"), co);
	}
	add_option (_("MIDI"), new OptionEditorHeading (_("Default Visible Note Range")));
	// The store holds a note number while the field shows a note name, so the row goes through
	// member methods that convert each way instead of through RC_ACCESS or UI_ACCESS. Its key,
	// "default-lower-midi-note", differs from this id and is mapped in announced_as. The row is
	// only made here; it is added to the page further down.
	_lower_midi_note_entry = new EntryOption ("lower-midi-note", _("Default lower visible MIDI note"), [this] () { return get_default_lower_midi_note (); }, [this] (std::string s) { return set_default_lower_midi_note (s); });
	// The text before the bar is a hint for translators and the rest is the set of characters: the
	// capitals A to G, the sharp sign and the ten digits. Lower case letters and a flat sign are
	// not part of it.
	_lower_midi_note_entry->set_valid_chars (S_("legal characters for MIDI note names|ABCDEFG#1234567890"));
	_upper_midi_note_entry = new EntryOption ("upper-midi-note", _("Default upper visible MIDI note"), [this] () { return get_default_upper_midi_note (); }, [this] (std::string s) { return set_default_upper_midi_note (s); });
	_upper_midi_note_entry->set_valid_chars (S_("legal characters for MIDI note names|ABCDEFG#1234567890"));
	{
		SpinOption<int>* so = new SpinOption<int> ("max-note-height", _("Maximum note height"), UI_ACCESS (max_note_height), 10, 40, 1, 5, "", 1, 0);
		// The two entries made earlier are added here, ahead of the height row, which puts the
		// lower limit, the upper limit and the note height together under the one heading.
		add_option (_("MIDI"), _lower_midi_note_entry);
		add_option (_("MIDI"), _upper_midi_note_entry);
		add_option (_("MIDI"), so);
	}
	add_option (_("MIDI"), new OptionEditorHeading (_("MIDI Port Options")));
	{ /* 22 */
		BoolOption* bo = new BoolOption ("midi-input-follows-selection", _("MIDI input follows MIDI track selection"), RC_ACCESS (midi_input_follows_selection));
		add_option (_("MIDI"), bo);
	}
	add_option (_("MIDI/MIDI Port Config"), new OptionEditorBlank ());
	add_option (_("MIDI/MIDI Port Config"), new MidiPortOptions ());
	add_option (_("MIDI"), new OptionEditorBlank ());

	/* ---- Transport ---- */
	add_option (_("Transport"), new OptionEditorHeading (_("General")));
	{ /* 2 */
		BoolOption* bo = new BoolOption ("name-new-markers", _("Prompt for new marker names"), UI_ACCESS (name_new_markers));
		set_tip (bo->tip_widget (), _("<b>When enabled</b>, popup a dialog when a new marker is created to allow its name to be set as it is created.\n\nYou can always rename markers by right-clicking on them."));
		add_option (_("Transport"), bo);
	}
	{ /* 3 */
		BoolOption* bo = new BoolOption ("stop-at-session-end", _("Stop at the end of the session"), RC_ACCESS (stop_at_session_end));
		set_tip (bo->tip_widget (), ZELT::string_compose (_("<b>When enabled</b> if %1 is <b>not recording</b>, and <b>all trigger-slots are unused</b> the transport is stopped when it reaches the current session end marker\n\n<b>When disabled</b> %1 will continue to roll past the session end marker at all times"), PROGRAM_NAME));
		add_option (_("Transport"), bo);
	}
	{ /* 4 */
		BoolOption* bo = new BoolOption ("latched-record-enable", _("Keep record-enable engaged on stop"), RC_ACCESS (latched_record_enable));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> master record will remain engaged when the transport transitions to stop.\n<b>When disabled</b> master record will be disabled when the transport transitions to stop."));
		add_option (_("Transport"), bo);
	}
	{ /* 5 */
		BoolOption* bo = new BoolOption ("reset-default-speed-on-stop", _("Reset default speed on stop"), RC_ACCESS (reset_default_speed_on_stop));
		set_tip (bo->tip_widget (), _("<b>When enabled</b>, stopping the transport will reset the default speed to normal.\n<b>When disabled</b> any current default speed will remain in effect across transport stops."));
		add_option (_("Transport"), bo);
	}
	{ /* 6 */
		BoolOption* bo = new BoolOption ("disable-disarm-during-roll", _("Disable per-track record disarm while rolling"), RC_ACCESS (disable_disarm_during_roll));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> this will prevent you from accidentally stopping specific tracks recording during a take."));
		add_option (_("Transport"), bo);
	}
	{ /* 7 */
		BoolOption* bo = new BoolOption ("quieten-at-speed", _("12dB gain reduction during fast-forward and fast-rewind"), RC_ACCESS (quieten_at_speed));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> this will reduce the unpleasant increase in perceived volume that occurs when fast-forwarding or rewinding through some kinds of audio"));
		add_option (_("Transport"), bo);
	}
	{ /* 8 */
		BoolOption* bo = new BoolOption ("rewind-ffwd-like-tape-decks", _("Rewind/Fast-forward buttons change direction immediately"), RC_ACCESS (rewind_ffwd_like_tape_decks));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> rewind/ffwd controls will immediately change playback direction when appropriate.\n\n<b>When disabled</b> rewind/ffwd controls will gradually speed up/slow down playback"));
		add_option (_("Transport"), bo);
	}
	{ /* 9 */
		BoolOption* bo = new BoolOption ("auto-return-after-rewind-ffwd", _("Allow auto-return after rewind/ffwd operations"), RC_ACCESS (auto_return_after_rewind_ffwd));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> if auto-return is enabled, the playhead will auto-return after rewind/ffwd operations\n\n<b>When disabled</b> the playhead will never auto-return after rewind/ffwd operations"));
		add_option (_("Transport"), bo);
	}
	{ /* 10 */
		// One number carries two units, told apart by its sign. Negative values count bars, so -2
		// is two bars; positive values are seconds, so 0.25 is a quarter of a second; 0 means no
		// pre-roll. Code that reads the setting has to look at the sign first, and a new entry in
		// bars must be negative.
		ComboOption<float>* co = new ComboOption<float> ("preroll-seconds", _("Preroll"), RC_ACCESS (preroll_seconds));
		co->add (-4.f, _("4 Bars"));
		co->add (-2.f, _("2 Bars"));
		co->add (-1.f, _("1 Bar"));
		co->add (0.f, _("0 (no pre-roll)"));
		co->add (0.1f, _("0.1 second"));
		co->add (0.25f, _("0.25 second"));
		co->add (0.5f, _("0.5 second"));
		co->add (1.0f, _("1.0 second"));
		co->add (2.0f, _("2.0 seconds"));
		set_tip (co->tip_widget (), _("The amount of preroll to apply when <b>Play with Preroll</b> or <b>Record with Preroll</b>is initiated.\n\nIf <b>Follow Edits</b> is enabled, the preroll is applied to the playhead position when a region is selected or trimmed."));
		add_option (_("Transport"), co);
	}
	{ /* 11 */
		BoolOption* bo = new BoolOption ("mark-at-pgm-change", _("Create a marker when a MIDI program change is received (and RECORDING)"), RC_ACCESS (mark_at_pgm_change));
		add_option (_("Transport"), bo);
	}
	{ /* 12 */
		BoolOption* bo = new BoolOption ("locate-to-pgm-change", _("Locate to the next matching scene marker when a MIDI program change is received (and NOT recording)"), RC_ACCESS (locate_to_pgm_change));
		add_option (_("Transport"), bo);
	}
	{ /* 13 */
		// The id has "-choice" at its end and the announced key has not, so announced_as carries
		// an entry for this row. Without that entry a change made elsewhere would not reach the
		// combo.
		ComboOption<VELMOR::MarkerLocatePriority>* co = new ComboOption<VELMOR::MarkerLocatePriority> ("marker-locate-priority-choice", _("Marker Locate Priority"), RC_ACCESS (marker_locate_priority_choice));
		co->add (static_cast<VELMOR::MarkerLocatePriority> (0), _("First"));
		co->add (static_cast<VELMOR::MarkerLocatePriority> (1), _("Last"));
		co->add (static_cast<VELMOR::MarkerLocatePriority> (2), _("Next"));
		set_tip (co->tip_widget (), _("Options for locating to program change/snapshot markers"));
		add_option (_("Transport"), co);
	}
	{ /* 14 */
		BoolOption* bo = new BoolOption ("stop-on-grid", _("Stop transport using the current grid (if any)"), RC_ACCESS (stop_on_grid));
		add_option (_("Transport"), bo);
	}
	add_option (_("Transport"), new OptionEditorHeading (_("Looping")));
	{ /* 16 */
		// The four values run from no fade through fading one end and both ends to a cross-fade,
		// in which the end of the loop and its start sound at the same time.
		ComboOption<VELMOR::LoopFadeChoice>* co = new ComboOption<VELMOR::LoopFadeChoice> ("loop-fade-choice", _("Loop Fades"), RC_ACCESS (loop_fade_choice));
		co->add (static_cast<VELMOR::LoopFadeChoice> (0), _("No fades at loop boundaries"));
		co->add (static_cast<VELMOR::LoopFadeChoice> (1), _("Fade out at loop end"));
		co->add (static_cast<VELMOR::LoopFadeChoice> (2), _("Fade in at loop start & Fade out at loop end"));
		co->add (static_cast<VELMOR::LoopFadeChoice> (3), _("Cross-fade loop end and start"));
		set_tip (co->tip_widget (), _("Options for fades/crossfades at loop boundaries"));
		add_option (_("Transport"), co);
	}
	add_option (_("Transport"), new OptionEditorHeading (_("Dropout (xrun) Handling")));
	{ /* 18 */
		BoolOption* bo = new BoolOption ("stop-recording-on-xrun", _("Stop recording when an xrun occurs"), RC_ACCESS (stop_recording_on_xrun));
		set_tip (bo->tip_widget (), ZELT::string_compose (_("<b>When enabled</b> %1 will stop recording if an over- or underrun is detected by the audio engine"), PROGRAM_NAME));
		add_option (_("Transport"), bo);
	}
	{ /* 19 */
		BoolOption* bo = new BoolOption ("create-xrun-marker", _("Create markers where xruns occur"), RC_ACCESS (create_xrun_marker));
		add_option (_("Transport"), bo);
	}
	{ /* 20 */
		BoolOption* bo = new BoolOption ("recording-resets-xrun-count", _("Reset xrun counter when starting to record"), RC_ACCESS (recording_resets_xrun_count));
		add_option (_("Transport"), bo);
	}

	/* ---- Transport: chase and timecode ---- */
	add_option (_("Transport/Chase"), new OptionEditorHeading (_("MIDI Machine Control (MMC)")));
	{ /* 2 */
		BoolOption* bo = new BoolOption ("mmc-control", _("Respond to MMC commands"), RC_ACCESS (mmc_control));
		add_option (_("Transport/Chase"), bo);
	}
	{ /* 3 */ /* 0, 127, 1, 10, empty unit, 1, 0 */
		// MIDI data bytes carry seven bits, which gives the range 0 to 127. In MMC, 127 is the
		// address that all devices answer to. The row's type is unsigned char, to match the
		// accessor, so the limits may not be raised above what that type can hold.
		SpinOption<unsigned char>* so = new SpinOption<unsigned char> ("mmc-receive-device-id", _("Inbound MMC device ID"), RC_ACCESS (mmc_receive_device_id), 0, 127, 1, 10, "", 1, 0);
		add_option (_("Transport/Chase"), so);
	}
	{ /* 4 */
		// 0 is a real choice and not an unset value: with it the fast-wind commands are ignored,
		// while 1 and 2 pick between changing the speed and jumping from marker to marker.
		ComboOption<VELMOR::FastWindOp>* co = new ComboOption<VELMOR::FastWindOp> ("mmc-fast-wind-op", _("MMC Fast-wind behavior"), RC_ACCESS (mmc_fast_wind_op));
		co->add (static_cast<VELMOR::FastWindOp> (0), _("Off (MMC fast-forward+rewind are ignored)"));
		co->add (static_cast<VELMOR::FastWindOp> (1), _("Varispeed"));
		co->add (static_cast<VELMOR::FastWindOp> (2), _("Marker Locate (MMC ffwd/rewd jumps to next/prior marker)"));
		add_option (_("Transport/Chase"), co);
	}
	add_option (_("Transport/Chase"), new OptionEditorHeading (_("Transport Masters")));
	add_option (_("Transport/Chase"), new RcActionButton (_("Show Transport Masters Window"), [this] () { show_transport_masters (); }));
	{ /* 7 */
		// The pointer is kept because parameter_changed() enables this row on "sync-source" only
		// while the current transport master is a timecode one; a frame rate cannot be matched to
		// any other kind of source.
		BoolOption* bo = _sync_framerate_option = new BoolOption ("timecode-sync-frame-rate", _("Match session video frame rate to external timecode"), RC_ACCESS (timecode_sync_frame_rate));
		set_tip (bo->tip_widget (), ZELT::string_compose (_("This option controls the value of the video frame rate <i>while chasing</i> an external timecode source.\n\n<b>When enabled</b> the session video frame rate will be changed to match that of the selected external timecode source.\n\n<b>When disabled</b> the session video frame rate will not be changed to match that of the selected external timecode source.Instead the frame rate indication in the main clock will flash red and %1 will convert between the external timecode standard and the session standard."), PROGRAM_NAME));
		add_option (_("Transport/Chase"), bo);
	}
	{ /* the spin is built before its heading */ /* 0, 1, 0.01, 0.1, unit "quarters", 1, 2 digits */
		// Two digits are displayed so that steps of 0.01 can be seen; with fewer, several clicks
		// would appear to do nothing. The row is made first, but its heading is added before it,
		// which is what keeps it beneath the heading.
		SpinOption<double>* so = new SpinOption<double> ("midi-clock-resolution", _("BPM Resolution for incoming MIDI Clock"), RC_ACCESS (midi_clock_resolution), 0, 1, 0.01, 0.1, _("quarters"), 1, 2);
		set_tip (so->tip_widget (), _("This option can be used to quantize incoming MIDI clock to whole (or fractions of a) quarter note.\n\nSetting it to zero prevents any quantization, which can result in a rather jittery response to incoming MIDI Clock.\n\nSetting it to 1.0 quantizes to whole (integer) BPM values, and is the default.\n\nIf you are using a MIDI clock source that quantizes to some fraction of a quarter note then adjust this setting to reflect that."));
		add_option (_("Transport/Chase"), new OptionEditorHeading (_("MIDI Clock")));
		add_option (_("Transport/Chase"), so);
	}
	add_option (_("Transport/Generate"), new OptionEditorHeading (_("Linear Timecode (LTC) Generator")));
	{ /* 11 */
		BoolOption* bo = new BoolOption ("send-ltc", _("Enable LTC generator"), RC_ACCESS (send_ltc));
		add_option (_("Transport/Generate"), bo);
	}
	{ /* 12 */
		// Kept in a member so that this row can be greyed out while the LTC generator is off.
		// parameter_changed() does that on "send-ltc", and finish() sends that key once to set the
		// first state.
		BoolOption* bo = _ltc_send_continuously_option = new BoolOption ("ltc-send-continuously", _("Send LTC while stopped"), RC_ACCESS (ltc_send_continuously));
		set_tip (bo->tip_widget (), ZELT::string_compose (_("<b>When enabled</b> %1 will continue to send LTC information even when the transport (playhead) is not moving"), PROGRAM_NAME));
		add_option (_("Transport/Generate"), bo);
	}
	// The pointer serves the same purpose as that of the row above: the level is greyed out
	// together with it. The id is "ltcvol" while the store announces "ltc-output-volume", so
	// announced_as links them.
	_ltc_volume_slider = new HSliderOption ("ltcvol", _("LTC generator level [dBFS]"), RC_ACCESS (ltcvol), -50, 0, .5, 5, .05, true);
	set_tip (_ltc_volume_slider->tip_widget (), _("Specify the Peak Volume of the generated LTC signal in dBFS. A good value is  0dBu ^= -18dBFS in an EBU calibrated system"));
	add_option (_("Transport/Generate"), _ltc_volume_slider);
	add_option (_("Transport/Generate"), new OptionEditorHeading (_("MIDI Time Code (MTC) Generator")));
	{ /* 15 */
		BoolOption* bo = new BoolOption ("send-mtc", _("Enable MTC Generator"), RC_ACCESS (send_mtc));
		add_option (_("Transport/Generate"), bo);
	}
	{ /* 16 */ /* 0, 20, 1, 5, empty unit, 1, 0 */
		// The limit applies to both sides of normal speed: a value of 5 lets MTC be sent from 95%
		// to 105% of it, and 0 allows no deviation.
		SpinOption<int>* so = new SpinOption<int> ("mtc-qf-speed-tolerance", _("Max MTC varispeed (%)"), RC_ACCESS (mtc_qf_speed_tolerance), 0, 20, 1, 5, "", 1, 0);
		set_tip (so->tip_widget (), _("Percentage either side of normal transport speed to transmit MTC."));
		add_option (_("Transport/Generate"), so);
	}
	add_option (_("Transport/Generate"), new OptionEditorHeading (_("MIDI Machine Control (MMC)")));
	{ /* 18 */
		BoolOption* bo = new BoolOption ("send-mmc", _("Send MMC commands"), RC_ACCESS (send_mmc));
		add_option (_("Transport/Generate"), bo);
	}
	{ /* 19 */ /* 0, 127, 1, 10, empty unit, 1, 0 */
		SpinOption<unsigned char>* so = new SpinOption<unsigned char> ("mmc-send-device-id", _("Outbound MMC device ID"), RC_ACCESS (mmc_send_device_id), 0, 127, 1, 10, "", 1, 0);
		add_option (_("Transport/Generate"), so);
	}
	add_option (_("Transport/Generate"), new OptionEditorHeading (_("MIDI Beat Clock (Mclk) Generator")));
	{ /* 21 */
		BoolOption* bo = new BoolOption ("send-midi-clock", _("Enable Mclk generator"), RC_ACCESS (send_midi_clock));
		add_option (_("Transport/Generate"), bo);
	}

	/* ---- Transport: plug-ins ---- */
	add_option (_("Transport"), new OptionEditorHeading (_("Plugins")));
	{ /* 2 */
		BoolOption* bo = new BoolOption ("plugins-stop-with-transport", _("Silence plugins when the transport is stopped"), RC_ACCESS (plugins_stop_with_transport));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> plugins will be reset at transport stop. When disabled plugins will be left unchanged at transport stop.\n\nThis mostly affects plugins with a \"tail\" like Reverbs."));
		add_option (_("Transport"), bo);
	}
	add_option (_("Plugins"), new OptionEditorHeading (_("Scan/Discover")));
	// This button, the two switches that conceal duplicate plug-ins and the search path editor all
	// end in plugin_scan_refresh(), so a change to how a scan is started belongs there.
	add_option (_("Plugins"), new RcActionButton (_("Scan for Plugins"), [this] () { plugin_scan_refresh (); }));
	add_option (_("Plugins"), new PluginScanTimeOutSliderOption (_rc_config));
	add_option (_("Plugins"), new OptionEditorHeading (_("General")));
	{ /* 7 */
		BoolOption* bo = new BoolOption ("discover-plugins-on-start", _("Scan for [New] Plugins on Application Start"), RC_ACCESS (discover_plugins_on_start));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> new plugins are searched, tested and added to the cache index on application start. When disabled new plugins will only be available after triggering a 'Scan' manually"));
		add_option (_("Plugins"), bo);
	}
	{ /* 8 */
		BoolOption* bo = new BoolOption ("show-plugin-scan-window", _("Always Display Plugin Scan Progress"), UI_ACCESS (show_plugin_scan_window));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> a popup window showing plugin scan progress is displayed for indexing (cache load) and discovery (detect new plugins)"));
		add_option (_("Plugins"), bo);
	}
	{ /* 9 */
		BoolOption* bo = new BoolOption ("verbose-plugin-scan", _("Verbose Plugin Scan"), RC_ACCESS (verbose_plugin_scan));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> additional information for every plugin is shown to the Plugin Manager Log."));
		add_option (_("Plugins"), bo);
	}
	{ /* 10 */
		BoolOption* bo = new BoolOption ("show-manager-if-plugins-are-missing", _("Open Plugin Manager window when missing plugins are found"), UI_ACCESS (show_manager_if_plugins_are_missing));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> the Plugin Manager is display at session load if the session contains any plugins that are missing, or plugins have been updated and require a rescan."));
		add_option (_("Plugins"), bo);
	}
	{ /* 11 */
		BoolOption* bo = new BoolOption ("new-plugins-active", _("Make new plugins active"), RC_ACCESS (new_plugins_active));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> plugins will be activated when they are added to tracks/busses.\n<b>When disabled</b> plugins will be left inactive when they are added to tracks/busses"));
		add_option (_("Plugins"), bo);
	}
	{ /* 12 */
		BoolOption* bo = new BoolOption ("setup-sidechain", _("Setup Sidechain ports when loading plugin with aux inputs"), RC_ACCESS (setup_sidechain));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> sidechain ports are created for plugins at instantiation time if a plugin has sidechain inputs. Note that the ports themselves will have to be manually connected, so while the plugin pins are connected they are initially fed with silence.\n<b>When disabled</b> sidechain input pins will remain unconnected."));
		add_option (_("Plugins"), bo);
	}
	add_option (_("Plugins/GUI"), new OptionEditorHeading (_("Plugin GUI")));
	{ /* 14 */
		BoolOption* bo = new BoolOption ("open-gui-after-adding-plugin", _("Automatically open the plugin GUI when adding a new plugin"), UI_ACCESS (open_gui_after_adding_plugin));
		add_option (_("Plugins/GUI"), bo);
	}
	{ /* 15 */
		BoolOption* bo = new BoolOption ("open-gui-after-creating-instrument-track", _("Automatically open instrument plugin GUI when adding a new MIDI Track/Bus"), UI_ACCESS (open_gui_after_creating_instrument_track));
		add_option (_("Plugins/GUI"), bo);
	}
	{ /* 16 */
		BoolOption* bo = new BoolOption ("one-plugin-window-only", _("Show only one plugin window at a time"), UI_ACCESS (one_plugin_window_only));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> at most one plugin GUI window can be on-screen at a time. <b>When disabled</b>, the number of visible plugin GUI windows is unlimited"));
		add_option (_("Plugins/GUI"), bo);
	}
	{ /* 17 */
		ComboOption<VELMOR::PluginGUIBehavior>* co = new ComboOption<VELMOR::PluginGUIBehavior> ("plugin-gui-behavior", _("Closing a Plugin GUI Window"), UI_ACCESS (plugin_gui_behavior));
		co->add (static_cast<VELMOR::PluginGUIBehavior> (0), _("only hides the window"));
		co->add (static_cast<VELMOR::PluginGUIBehavior> (1), _("destroys the GUI instance, releasing resources"));
		co->add (static_cast<VELMOR::PluginGUIBehavior> (2), _("only destroys VST2/3 UIs, hides others"));
		set_tip (co->tip_widget (), _("Closing a plugin window, usually only hides it. This makes is fast to open the same plugin UI again at a later time.\n\nMost plugin UIs are inactive and do not consume any CPU resources while they are not mapped on the screen.\n\nHowever some plugins do consume significant CPU and GPU resources even when they are not currently displayed. This option allows one to work around the issue."));
		add_option (_("Plugins/GUI"), co);
	}
	add_option (_("Plugins/GUI"), new OptionEditorHeading (_("Mixer Strip Inline Display")));
	{ /* 19 */
		BoolOption* bo = new BoolOption ("show-inline-display-by-default", _("Show Plugin Inline Display on Mixer Strip by default"), UI_ACCESS (show_inline_display_by_default));
		add_option (_("Plugins/GUI"), bo);
	}
	{ /* 20 */
		// This setting matters only if a plug-in window would open by itself and inline displays
		// are shown by default. The pointer is kept so that parameter_changed() can grey the row
		// out unless both of those are on.
		BoolOption* bo = _plugin_prefer_inline_option = new BoolOption ("prefer-inline-over-gui", _("Don't automatically open the plugin GUI when the plugin has an inline display mode"), UI_ACCESS (prefer_inline_over_gui));
		add_option (_("Plugins/GUI"), bo);
	}
	add_option (_("Plugins/GUI"), new OptionEditorHeading (_("VST3 UI")));
	{ /* 22 */
		BoolOption* bo = new BoolOption ("show-vst3-micro-edit-inline", _("Automatically show 'Micro Edit' tagged controls on the mixer-strip"), RC_ACCESS (show_vst3_micro_edit_inline));
		add_option (_("Plugins/GUI"), bo);
	}
	{ /* 23 */
		// The enum starts at -1, for leaving the matter to the plug-in, so a plain 0 is not the
		// neutral value here: it selects the circular mode that the label discourages.
		ComboOption<VELMOR::VST3KnobMode>* co = new ComboOption<VELMOR::VST3KnobMode> ("vst3-knob-mode", _("VST3 Knob Mode"), RC_ACCESS (vst3_knob_mode));
		co->add (static_cast<VELMOR::VST3KnobMode> (-1), _("Plugin Default"));
		co->add (static_cast<VELMOR::VST3KnobMode> (0), _("Circular with jump to clicked position (discouraged)"));
		co->add (static_cast<VELMOR::VST3KnobMode> (1), _("Circular without jump to clicked position"));
		co->add (static_cast<VELMOR::VST3KnobMode> (2), _("Linear: depending on vertical movement"));
		co->set_note (_("These settings apply to new VST3 plugin instances only.\nAlready loaded plugins retain the previous setting."));
		add_option (_("Plugins/GUI"), co);
	}

	/* ---- Plug-ins ---- */
	add_option (_("Plugins/VST"), new OptionEditorHeading (_("VST")));
	{ /* 2 */
		BoolOption* bo = new BoolOption ("use-macvst", _("Enable Mac VST2 support (requires restart or re-scan)"), RC_ACCESS (use_macvst));
		add_option (_("Plugins/VST"), bo);
	}
	add_option (_("Plugins/VST"), new OptionEditorHeading (_("VST 2.x")));
	add_option (_("Plugins/VST"), new RcActionButton (_("Clear"), [this] () { clear_vst2_cache (); }, _("VST 2 Cache:")));
	add_option (_("Plugins/VST"), new RcActionButton (_("Clear"), [this] () { clear_vst2_blacklist (); }, _("VST 2 Ignorelist:")));
	add_option (_("Plugins/VST"), new OptionEditorHeading (_("VST 3")));
	add_option (_("Plugins/VST"), new RcActionButton (_("Clear"), [this] () { clear_vst3_cache (); }, _("VST 3 Cache:")));
	add_option (_("Plugins/VST"), new RcActionButton (_("Clear"), [this] () { clear_vst3_blacklist (); }, _("VST 3 Ignorelist:")));
	{
		// The lambda that runs on a press passes on two more, one to read the path and one to
		// write it. The path is therefore read when the dialog opens, not when this page is built,
		// and edit_vst_path() need not know which setting it is editing.
		RcActionButton* vst3_path = new RcActionButton (_("Edit"), [this] () {
			edit_vst_path (_("Set Additional VST3 Search Path"), "", [this] () { return _rc_config->get_plugin_path_vst3 (); }, [this] (std::string p) { return _rc_config->set_plugin_path_vst3 (p); });
		}, _("Additional VST3 Path:"));
		vst3_path->set_note (_("Customizing VST3 paths is discouraged. Note that default VST3 paths (<a href=\"https://steinbergmedia.github.io/vst3_dev_portal/pages/Technical+Documentation/Locations+Format/Plugin+Locations.html\">the standard plug-in locations</a>) are always searched, and need not be explicitly set."));
		add_option (_("Plugins/VST"), vst3_path);
	}
	add_option (_("Plugins/VST"), new OptionEditorHeading (_("VST2/VST3")));
	{ /* 11 */
		BoolOption* bo = new BoolOption ("conceal-vst2-if-vst3-exists", _("Conceal VST2 Plugin if matching VST3 exists"), RC_ACCESS (conceal_vst2_if_vst3_exists));
		add_option (_("Plugins/VST"), bo);
	}
	add_option (_("Plugins/Audio Unit"), new OptionEditorHeading (_("Audio Unit")));
	{ /* 13 */
		BoolOption* bo = new BoolOption ("use-audio-units", _("Enable Audio Unit support (requires restart or re-scan)"), RC_ACCESS (use_audio_units));
		add_option (_("Plugins/Audio Unit"), bo);
	}
	add_option (_("Plugins/Audio Unit"), new RcActionButton (_("Clear"), [this] () { clear_au_cache (); }, _("AU Cache:")));
	add_option (_("Plugins/Audio Unit"), new RcActionButton (_("Clear"), [this] () { clear_au_blacklist (); }, _("AU Ignorelist:")));
	add_option (_("Plugins"), new OptionEditorHeading (_("LV1/LV2")));
	{ /* 17 */
		BoolOption* bo = new BoolOption ("conceal-lv1-if-lv2-exists", _("Conceal LADSPA (LV1) Plugins if matching LV2 exists"), RC_ACCESS (conceal_lv1_if_lv2_exists));
		add_option (_("Plugins"), bo);
	}
	add_option (_("Plugins"), new OptionEditorHeading (_("Instrument")));
	{ /* 19 */
		BoolOption* bo = new BoolOption ("ask-replace-instrument", _("Ask to replace existing instrument plugin"), RC_ACCESS (ask_replace_instrument));
		add_option (_("Plugins"), bo);
	}
	{ /* 20 */
		BoolOption* bo = new BoolOption ("ask-setup-instrument", _("Interactively configure instrument plugins on insert"), RC_ACCESS (ask_setup_instrument));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> show a dialog to select instrument channel configuration before adding a multichannel plugin."));
		add_option (_("Plugins"), bo);
	}
	add_option (_("Plugins"), new OptionEditorHeading (_("Statistics")));
	add_option (_("Plugins"), new RcActionButton (_("Reset Statistics"), [this] () { plugin_reset_stats (); }));
	{ /* 23 */ /* lower 10, upper 25, step 1, page 5, no unit text, scale 1, 0 digits */
		SpinOption<int>* so = new SpinOption<int> ("max-plugin-chart", _("Plugin chart (use-count) length"), UI_ACCESS (max_plugin_chart), 10, 25, 1, 5, "", 1, 0);
		add_option (_("Plugins"), so);
	}
	{ /* 24 */ /* lower 10, upper 50, step 1, page 5, no unit text, scale 1, 0 digits */
		SpinOption<int>* so = new SpinOption<int> ("max-plugin-recent", _("Plugin recent list length"), UI_ACCESS (max_plugin_recent), 10, 50, 1, 5, "", 1, 0);
		add_option (_("Plugins"), so);
	}
	add_option (_("Plugins"), new OptionEditorBlank ());








	/* ---- Monitoring ---- */
	add_option (_("Monitoring"), new OptionEditorHeading (_("Monitoring")));
	{ /* 2 */
		ComboOption<VELMOR::MonitorModel>* co = new ComboOption<VELMOR::MonitorModel> ("monitoring-model", _("Record monitoring handled by"), RC_ACCESS (monitoring_model));
		// The engine may not exist yet when the preferences are built, so instance() is tested
		// before it is used; the result is then an empty pointer, which the next test treats like
		// a backend that cannot monitor. Holding the shared pointer keeps the backend alive while
		// it is asked.
		std::shared_ptr<VELMOR::AudioBackend> backend = VELMOR::AudioEngine::instance () ? VELMOR::AudioEngine::instance ()->port_engine () : std::shared_ptr<VELMOR::AudioBackend> ();
		// Monitoring by the driver is offered only when the backend says that it can do it. The
		// question is put once, during construction, so a backend chosen later does not change the
		// entries of this combo.
		if (backend && backend->can_monitor_input ()) {
			co->add (static_cast<VELMOR::MonitorModel> (0), _("Audio Driver"));
		}
		co->add (static_cast<VELMOR::MonitorModel> (1), ZELT::string_compose (_("%1"), PROGRAM_NAME));
		co->add (static_cast<VELMOR::MonitorModel> (2), _("Audio Hardware"));
		add_option (_("Monitoring"), co);
	}
	{ /* 3 */
		BoolOption* bo = new BoolOption ("auto-input-does-talkback", _("Auto Input does 'talkback'"), RC_ACCESS (auto_input_does_talkback));
		set_tip (bo->tip_widget (), ZELT::string_compose (_("<b>When enabled</b>, and Transport -> Auto-Input is enabled, %1 will always monitor audio inputs when transport is stopped, even if tracks aren't armed."), PROGRAM_NAME));
		add_option (_("Monitoring"), bo);
	}
	add_option (_("Monitoring"), new OptionEditorHeading (_("Solo")));
	{ /* 5 */
		// This row depends on the monitor bus. Without one parameter_changed() both turns the
		// setting off in the store and greys the row out, so its pointer is kept.
		BoolOption* bo = _solo_listen_option = new BoolOption ("solo-control-is-listen-control", _("Solo controls are Listen controls"), RC_ACCESS (solo_control_is_listen_control));
		add_option (_("Monitoring"), bo);
	}
	{ /* 6 */
		BoolOption* bo = new BoolOption ("exclusive-solo", _("Exclusive solo"), RC_ACCESS (exclusive_solo));
		add_option (_("Monitoring"), bo);
	}
	{ /* 7 */
		BoolOption* bo = new BoolOption ("show-solo-mutes", _("Show solo muting"), RC_ACCESS (show_solo_mutes));
		add_option (_("Monitoring"), bo);
	}
	{ /* 8 */
		BoolOption* bo = new BoolOption ("solo-mute-override", _("Soloing overrides muting"), RC_ACCESS (solo_mute_override));
		add_option (_("Monitoring"), bo);
	}
	add_option (_("Monitoring"), new FaderOption ("solo-mute-gain", _("Solo-in-place mute cut (dB)"), RC_ACCESS (solo_mute_gain)));
	{ /* 10 */
		// Kept like the solo row above, because listening after or before the fader has a meaning
		// only with a monitor bus. Here just the row is greyed out and the stored position is left
		// alone.
		ComboOption<VELMOR::ListenPosition>* co = _listen_position_option = new ComboOption<VELMOR::ListenPosition> ("listen-position", _("Listen Position"), RC_ACCESS (listen_position));
		co->add (static_cast<VELMOR::ListenPosition> (0), _("after-fader (AFL)"));
		co->add (static_cast<VELMOR::ListenPosition> (1), _("pre-fader (PFL)"));
		add_option (_("Monitoring"), co);
	}
	{ /* 11 */
		ComboOption<VELMOR::PFLPosition>* co = new ComboOption<VELMOR::PFLPosition> ("pfl-position", _("PFL signals come from"), RC_ACCESS (pfl_position));
		co->add (static_cast<VELMOR::PFLPosition> (0), _("before pre-fader processors"));
		co->add (static_cast<VELMOR::PFLPosition> (1), _("pre-fader but after pre-fader processors"));
		add_option (_("Monitoring"), co);
	}
	{ /* 12 */
		ComboOption<VELMOR::AFLPosition>* co = new ComboOption<VELMOR::AFLPosition> ("afl-position", _("AFL signals come from"), RC_ACCESS (afl_position));
		co->add (static_cast<VELMOR::AFLPosition> (0), _("immediately post-fader"));
		co->add (static_cast<VELMOR::AFLPosition> (1), _("after post-fader processors (before pan)"));
		add_option (_("Monitoring"), co);
	}

	/* ---- Signal flow ---- */
	add_option (_("Signal Flow"), new OptionEditorHeading (_("Master")));
	{ /* 2 */
		BoolOption* bo = new BoolOption ("use-master-volume", _("Enable master-bus output gain control"), RC_ACCESS (use_master_volume));
		add_option (_("Signal Flow"), bo);
	}
	{ /* 3 */
		ComboOption<unsigned int>* co = new ComboOption<unsigned int> ("port-resampler-quality", _("I/O Resampler (vari-speed) quality"), RC_ACCESS (port_resampler_quality));
		// 0 switches vari-speed off and is a choice of its own, so it is also exempt from the
		// lower limit applied to odd values further down.
		co->add (0, _("Off (no vari-speed)"));
		// For the listed presets the latency in the label is twice the quality less one: 9 gives 2
		// × 8 = 16 samples, 17 gives 32 and 93 gives 184. The label is plain text, so a new preset
		// needs its latency worked out by hand.
		co->add (9, _("Low (16 samples latency)"));
		co->add (17, _("Moderate (32 samples latency), default"));
		co->add (33, _("Medium (64 samples latency)"));
		co->add (49, _("High (96 samples latency)"));
		co->add (65, _("Very High (128 samples latency)"));
		co->add (93, _("Extreme (184 samples latency)"));
		/* a stored quality that is no preset is offered as it is, held to the
		 * range the resampler knows */
		unsigned int q = _rc_config->get_port_resampler_quality ();
		// The numbers repeat the entries above, so a preset added there has to be added here too,
		// or it would be listed twice when it is the stored value. A stored 20 passes through
		// unchanged and gets an extra entry, while 5 becomes 8 and 200 becomes 96. Neither 8 nor
		// 96 is a preset, so a limited value cannot collide with an entry either.
		if (q != 0 && q != 9 && q != 17 && q != 33 && q != 49 && q != 65 && q != 93) {
			if (q < 8) {
				q = 8;
				// The limited value is written back, because the combo reads the store to find its
				// current entry; with 5 left in the store and only 8 in the list, nothing would
				// match.
				_rc_config->set_port_resampler_quality (q);
			} else if (q > 96) {
				q = 96;
				_rc_config->set_port_resampler_quality (q);
			}
			co->add (q, ZELT::string_compose (_("Custom (%1 samples latency)"), q - 1));
		}
		/* (no note of a restart: the engine takes a new quality while it runs) */
		VelmorWidgets::set_tooltip (co->tip_widget (), _("To facilitate vari-speed playback/recording, audio is resampled to change pitch and speed. This introduces latency depending on the quality. For consistency this latency is also present when not vari-speeding (even if no resampling happens).\n\nIt is possible to disable this feature, which will also disable vari-speed. - Except if the audio-engine runs at a different sample-rate than the session, the quality is set to be at least 'Very High' (128 samples round-trip latency)"));
		add_option (_("Signal Flow"), co);
	}
	add_option (_("Signal Flow"), new OptionEditorHeading (_("Default Track / Bus Muting Options")));
	{ /* 5 */
		BoolOption* bo = new BoolOption ("mute-affects-pre-fader", _("Mute affects pre-fader sends"), RC_ACCESS (mute_affects_pre_fader));
		add_option (_("Signal Flow"), bo);
	}
	{ /* 6 */
		BoolOption* bo = new BoolOption ("mute-affects-post-fader", _("Mute affects post-fader sends"), RC_ACCESS (mute_affects_post_fader));
		add_option (_("Signal Flow"), bo);
	}
	{ /* 7 */
		BoolOption* bo = new BoolOption ("mute-affects-control-outs", _("Mute affects control outputs"), RC_ACCESS (mute_affects_control_outs));
		add_option (_("Signal Flow"), bo);
	}
	{ /* 8 */
		BoolOption* bo = new BoolOption ("mute-affects-main-outs", _("Mute affects main outputs"), RC_ACCESS (mute_affects_main_outs));
		add_option (_("Signal Flow"), bo);
	}
	add_option (_("Signal Flow"), new OptionEditorHeading (_("Send Routing")));
	{ /* 10 */
		BoolOption* bo = new BoolOption ("link-send-and-route-panner", _("Link panners of Aux and External Sends with main panner by default"), RC_ACCESS (link_send_and_route_panner));
		add_option (_("Signal Flow"), bo);
	}
	add_option (_("Signal Flow"), new OptionEditorHeading (_("Audio Regions")));
	{ /* 12 */
		BoolOption* bo = new BoolOption ("replicate-missing-region-channels", _("Replicate missing region channels"), RC_ACCESS (replicate_missing_region_channels));
		add_option (_("Signal Flow"), bo);
	}
	add_option (_("Signal Flow"), new OptionEditorHeading (_("Track and Bus Connections")));
	{ /* 14 */
		BoolOption* bo = new BoolOption ("auto-connect-standard-busses", _("Auto-connect main output (master or monitor) bus to physical ports"), RC_ACCESS (auto_connect_standard_busses));
		set_tip (bo->tip_widget (), _("<b>When enabled</b> the main output bus is auto-connected to the first N physical ports. If the session has a monitor-section, the monitor-bus output is connected to the hardware playback ports, otherwise the master-bus output is directly used for playback."));
		add_option (_("Signal Flow"), bo);
	}
	{ /* 15 */
		// The option concerns inputs only. "Manually" is stored as 0, that is, as no automatic
		// connection, though it is listed second.
		ComboOption<VELMOR::AutoConnectOption>* co = new ComboOption<VELMOR::AutoConnectOption> ("input-auto-connect", _("Connect track inputs"), RC_ACCESS (input_auto_connect));
		co->add (static_cast<VELMOR::AutoConnectOption> (1), _("automatically to physical inputs"));
		co->add (static_cast<VELMOR::AutoConnectOption> (0), _("manually"));
		add_option (_("Signal Flow"), co);
	}
	add_option (_("Signal Flow"), new OptionEditorHeading (_("Hardware Patchbay")));
	{ /* 17 */
		BoolOption* bo = new BoolOption ("restore-hardware-connections", _("Restore hardware to hardware connections"), RC_ACCESS (restore_hardware_connections));
		set_tip (bo->tip_widget (), _("When enabled, external per session hardware to hardware connections are restored on session load. This applies to internal backends (ALSA, Portaudio/ASIO, CoreAudio) only."));
		add_option (_("Signal Flow"), bo);
	}

	/* ---- Metronome ---- */
	add_option (_("Metronome"), new OptionEditorHeading (_("Metronome")));
	add_option (_("Metronome"), new ClickOptions (_rc_config));
	add_option (_("Metronome"), new OptionEditorHeading (_("Options")));
	{ /* 4 */
		BoolOption* bo = new BoolOption ("allow-non-quarter-pulse", _("Allow non quarter-note pulse"), UI_ACCESS (allow_non_quarter_pulse));
		set_tip (bo->tip_widget (), ZELT::string_compose (_("<b>When enabled</b> %1 will allow tempo to be expressed in divisions per minute\n<b>When disabled</b> %1 will only allow tempo to be expressed in quarter notes per minute"), PROGRAM_NAME));
		add_option (_("Metronome"), bo);
	}
	{ /* 5 */
		BoolOption* bo = new BoolOption ("click-record-only", _("Enable metronome only while recording"), RC_ACCESS (click_record_only));
		set_tip (bo->tip_widget (), ZELT::string_compose (_("<b>When enabled</b> the metronome will remain silent if %1 is <b>not recording</b>."), PROGRAM_NAME));
		add_option (_("Metronome"), bo);
	}
	add_option (_("Metronome"), new OptionEditorBlank ());
	add_option (_("Control Surfaces"), new ControlSurfacesOptions ());

	/* ---- Metering ---- */
	add_option (S_("Preferences|Metering"), new OptionEditorHeading (_("Meterbridge meters")));
	{ /* 9 */
		// This page's name is written with the context prefix, S_("Preferences|Metering"), and not
		// as _("Metering"). The two can have different translations, so a row added with the short
		// form could end up on another page in a translated interface.
		ComboOption<float>* co = new ComboOption<float> ("meter-hold", _("Peak hold time"), UI_ACCESS (meter_hold));
		co->add (0.f, _("off"));
		co->add (40.f, _("short"));
		co->add (100.f, _("medium"));
		co->add (200.f, _("long"));
		add_option (S_("Preferences|Metering"), co);
	}
	{ /* 10 */
		// The stored number is the rate in decibels per second, the same as in the label, and 0
		// turns the fall-off off. Unlike the hold time above, this value belongs to the engine
		// configuration.
		ComboOption<float>* co = new ComboOption<float> ("meter-falloff", _("DPM fall-off"), RC_ACCESS (meter_falloff));
		co->add (0.f, _("off"));
		co->add (6.6f, _("slowest [6.6dB/sec]"));
		co->add (8.6f, _("slow [8.6dB/sec] (BBC PPM, EBU PPM)"));
		co->add (12.f, _("moderate [12.0dB/sec] (DIN)"));
		co->add (13.3f, _("medium [13.3dB/sec] (EBU Digi PPM, IRT Digi PPM)"));
		co->add (20.f, _("fast [20dB/sec]"));
		co->add (32.f, _("very fast [32dB/sec]"));
		add_option (S_("Preferences|Metering"), co);
	}
	{ /* 11 */
		// An entry gives the digital level that 0 dBu is shown at. With the third, 0 dBu is -18
		// dBFS, so a signal of +4 dBu reads -14 dBFS.
		ComboOption<VELMOR::MeterLineUp>* co = new ComboOption<VELMOR::MeterLineUp> ("meter-line-up-level", _("Meter line-up level; 0dBu"), UI_ACCESS (meter_line_up_level));
		co->add (static_cast<VELMOR::MeterLineUp> (0), _("-24dBFS (SMPTE US: 4dBu = -20dBFS)"));
		co->add (static_cast<VELMOR::MeterLineUp> (1), _("-20dBFS (SMPTE RP.0155)"));
		co->add (static_cast<VELMOR::MeterLineUp> (2), _("-18dBFS (EBU, BBC)"));
		co->add (static_cast<VELMOR::MeterLineUp> (3), _("-15dBFS (DIN)"));
		set_tip (co->tip_widget (), _("Configure meter-marks and color-knee point for dBFS scale DPM, set reference level for IEC1/Nordic, IEC2 PPM and VU meter."));
		add_option (S_("Preferences|Metering"), co);
	}
	{ /* 12 */
		// The same enum and labels as in the row above, but a separate setting, so that the
		// IEC1/DIN meter can keep a line-up of its own. A level added to one list is wanted in the
		// other too.
		ComboOption<VELMOR::MeterLineUp>* co = new ComboOption<VELMOR::MeterLineUp> ("meter-line-up-din", _("IEC1/DIN Meter line-up level; 0dBu"), UI_ACCESS (meter_line_up_din));
		co->add (static_cast<VELMOR::MeterLineUp> (0), _("-24dBFS (SMPTE US: 4dBu = -20dBFS)"));
		co->add (static_cast<VELMOR::MeterLineUp> (1), _("-20dBFS (SMPTE RP.0155)"));
		co->add (static_cast<VELMOR::MeterLineUp> (2), _("-18dBFS (EBU, BBC)"));
		co->add (static_cast<VELMOR::MeterLineUp> (3), _("-15dBFS (DIN)"));
		set_tip (co->tip_widget (), _("Reference level for IEC1/DIN meter."));
		add_option (S_("Preferences|Metering"), co);
	}
	{ /* 13 */
		ComboOption<VELMOR::VUMeterStandard>* co = new ComboOption<VELMOR::VUMeterStandard> ("meter-vu-standard", _("VU Meter standard"), UI_ACCESS (meter_vu_standard));
		co->add (static_cast<VELMOR::VUMeterStandard> (0), _("0VU = -2dBu (France)"));
		co->add (static_cast<VELMOR::VUMeterStandard> (1), _("0VU = 0dBu (North America, Australia)"));
		co->add (static_cast<VELMOR::VUMeterStandard> (2), _("0VU = +4dBu (standard)"));
		co->add (static_cast<VELMOR::VUMeterStandard> (3), _("0VU = +8dBu"));
		add_option (S_("Preferences|Metering"), co);
	}
	{
		HSliderOption* peak = new HSliderOption ("meter-peak", _("Peak indicator threshold [dBFS]"), UI_ACCESS (meter_peak), -10, 0, .1, .1, 1, false);
		set_tip (peak->tip_widget (), _("Specify the audio signal level in dBFS at and above which the meter-peak indicator will flash red."));
		add_option (S_("Preferences|Metering"), peak);
	}
	{
		OptionEditorHeading* types = new OptionEditorHeading (_("Default Meter Types"));
		types->set_note (_("These settings apply to newly created tracks and busses. For the Master bus, this will be when a new session is created."));
		add_option (S_("Preferences|Metering"), types);
	}
	{ /* 16 */
		ComboOption<VELMOR::MeterType>* co = new ComboOption<VELMOR::MeterType> ("meter-type-master", _("Default Meter Type for Master Bus"), RC_ACCESS (meter_type_master));
		// The helper takes a reference and does not add the row to the page, so the call to
		// add_option() remains to be made by each of the three meter type rows.
		add_meter_types (*co);
		add_option (S_("Preferences|Metering"), co);
	}
	{ /* 17 */
		ComboOption<VELMOR::MeterType>* co = new ComboOption<VELMOR::MeterType> ("meter-type-bus", _("Default meter type for busses"), RC_ACCESS (meter_type_bus));
		add_meter_types (*co);
		add_option (S_("Preferences|Metering"), co);
	}
	{ /* 18 */
		ComboOption<VELMOR::MeterType>* co = new ComboOption<VELMOR::MeterType> ("meter-type-track", _("Default meter type for tracks"), RC_ACCESS (meter_type_track));
		add_meter_types (*co);
		add_option (S_("Preferences|Metering"), co);
	}
	add_option (S_("Preferences|Metering"), new OptionEditorHeading (_("Region Analysis")));
	{ /* 20 */
		BoolOption* bo = new BoolOption ("auto-analyse-audio", _("Enable automatic analysis of audio"), RC_ACCESS (auto_analyse_audio));
		add_option (S_("Preferences|Metering"), bo);
	}
	add_option (S_("Preferences|Metering"), new OptionEditorHeading (_("Realtime Analyzer")));
	{ /* 22 */
		// 0 means no limit, and it is listed last, after the largest number, so that the entries
		// read from the smallest load to the greatest.
		ComboOption<unsigned int>* co = new ComboOption<unsigned int> ("max-active-rta", _("Limit concurrent RTA spectra"), UI_ACCESS (max_active_rta));
		co->add (4, _("4"));
		co->add (8, _("8"));
		co->add (12, _("12"));
		co->add (16, _("16 (fast CPUs)"));
		co->add (20, _("20 (very fast CPUs)"));
		co->add (0, _("No Limit"));
		add_option (S_("Preferences|Metering"), co);
	}

	/* ---- Performance ---- */
	unsigned int const hwcpus = ZELT::hardware_concurrency ();
	// Shared by the two rows that choose a number of processors. It adds an entry for each count
	// from 1 up to the processors found, with the count as its value. dngettext() picks the
	// singular or plural text by i, and only then is the number filled in: with 4 processors the
	// list reads "1 processor", "2 processors" and so on up to 4.
	auto add_processor_counts = [hwcpus] (ComboOption<int>& co) {
		for (unsigned int i = 1; i <= hwcpus; ++i) {
			co.add (int (i), ZELT::string_compose (dngettext (GTK_VELMOR_TEXT_DOMAIN, "%1 processor", "%1 processors", i), i));
		}
	};

	// With one processor there is nothing to share out, so neither the heading nor the row is
	// made, and the stored value stays untouched. The hardware was asked once, just above, and the
	// disk thread rows below use the same count.
	if (hwcpus > 1) {
		add_option (_("Performance"), new OptionEditorHeading (_("DSP CPU Utilization")));
		ComboOption<int>* co = new ComboOption<int> ("processor-usage", _("Signal processing uses"), RC_ACCESS (processor_usage));
		// Zero and negative values are relative to the machine and positive ones are absolute.
		// With 8 processors, -1 means 7 and 0 means all 8, and both go on fitting if the
		// configuration is moved to a machine with another number of processors; a stored 6 means
		// six wherever it is read.
		co->add (-1, _("all but one processor"));
		co->add (0, _("all available processors"));
		add_processor_counts (*co);
		co->set_note (ZELT::string_compose (_("This setting will only take effect when %1 is restarted."), PROGRAM_NAME));
		add_option (_("Performance"), co);
	}

	add_option (_("Performance"), new OptionEditorHeading (_("CPU/FPU Denormals")));
	{
		/* the choices the processor can honour; a stored choice it cannot is
		 * put back to none */
		ComboOption<VELMOR::DenormalModel>* co = new ComboOption<VELMOR::DenormalModel> ("denormal-model", _("Processor handling"), RC_ACCESS (denormal_model));
		// This choice needs nothing of the processor and is therefore always present, which makes
		// it the one that the tests below can fall back on. The counter starts at 1 for it.
		co->add (VELMOR::DenormalModel (0), _("no processor handling"));
		int choices = 1;
		unsigned int const fpu = ZELT::FPU::instance ()->flags ();
		// Bit 0x1 of the flags stands for FlushToZero and bit 0x2, tested next, for
		// DenormalsAreZero. With flags of 0x1 the row offers no handling and FlushToZero, and a
		// stored choice of 2 or 3 is put back to 0. Resetting the store matters as much as
		// dropping the entry, since otherwise the engine's setting would name a mode that this row
		// cannot show.
		if (fpu & 0x1) {
			co->add (VELMOR::DenormalModel (1), _("use FlushToZero"));
			choices = 2;
		} else if (_rc_config->get_denormal_model () == VELMOR::DenormalModel (1)) {
			_rc_config->set_denormal_model (VELMOR::DenormalModel (0));
		}
		// Tested separately from the first bit, as a processor may have either without the other.
		// The counter is raised by one here and not set, so it is right in both cases: 2 with this
		// mode alone, 3 with both.
		if (fpu & 0x2) {
			co->add (VELMOR::DenormalModel (2), _("use DenormalsAreZero"));
			++choices;
		} else if (_rc_config->get_denormal_model () == VELMOR::DenormalModel (2)) {
			_rc_config->set_denormal_model (VELMOR::DenormalModel (0));
		}
		// Both bits have to be present for the combined mode, hence the comparison with 0x3 and
		// not a mere test for nonzero: flags of 0x2 give 0x2 here, which is nonzero but does not
		// qualify.
		if ((fpu & 0x3) == 0x3) {
			co->add (VELMOR::DenormalModel (3), _("use FlushToZero and DenormalsAreZero"));
		} else {
			if (_rc_config->get_denormal_model () == VELMOR::DenormalModel (3)) {
				_rc_config->set_denormal_model (VELMOR::DenormalModel (0));
			}
			// The counter is still 1 only if neither mode was added. With a single entry there is
			// nothing to choose, so the row is greyed out but stays visible, with its value
			// already put back to no handling if need be.
			if (choices == 1) {
				co->set_sensitive (false);
			}
		}
		co->set_note (_("Changes may not be effective until audio-engine restart."));
		add_option (_("Performance"), co);
	}

	add_option (_("Performance"), new OptionEditorHeading (_("Disk I/O Buffering")));
	add_option (_("Performance"), new BufferingOptions (_rc_config));

	if (hwcpus > 1) {
		// The same scheme as for signal processing, with -2 added to leave two processors free. It
		// is a setting of its own, so disk threads and signal processing can be given different
		// shares.
		ComboOption<int>* co = new ComboOption<int> ("io-thread-count", _("Disk I/O threads"), RC_ACCESS (io_thread_count));
		co->add (-2, _("all but two processor"));
		co->add (-1, _("all but one processor"));
		co->add (0, _("all available processors"));
		add_processor_counts (*co);
		/* (no note of a restart: the butler follows the count while it runs) */
		add_option (_("Performance"), co);

		ComboOption<int>* policy = new ComboOption<int> ("io-thread-policy", _("Disk I/O thread scheduling policy"), RC_ACCESS (io_thread_policy));
		policy->add (0, _("No priority"));
		policy->add (1, _("Realtime (FIFO)"));
		policy->add (2, _("Realtime (Round Robin)"));
		add_option (_("Performance"), policy);
	}

	add_option (_("Performance"), new OptionEditorHeading (_("Memory Usage")));
	{
		// The slider works in float and the store takes a 64-bit integer, so the conversions are
		// written out instead of using UI_ACCESS. The cast drops any fraction, turning 99.7 into
		// 99. The lower limit of 1 also keeps negative numbers, which could not be converted to an
		// unsigned type, away from it.
		HSliderOption* cache = new HSliderOption ("waveform-cache-size", _("Waveform image cache size (megabytes)"),
		                                          [] () { return float (UIConfiguration::instance ().get_waveform_cache_size ()); },
		                                          [] (float v) { return UIConfiguration::instance ().set_waveform_cache_size (uint64_t (v)); },
		                                          1, 1024, 10, 10, 1, false);
		// Shows whole megabytes and makes GTK round the value to match, so that what is stored is
		// the number the user saw.
		cache->scale ().set_digits (0);
		set_tip (cache->tip_widget (), _("Increasing the cache size uses more memory to store waveform images, which can improve graphical performance."));
		add_option (_("Performance"), cache);
	}
	add_option (_("Performance"), new OptionEditorHeading (_("Automation")));
	{ /* 12 */ /* lower 0, upper 1000, step 1, page 20, no unit text, scale 1, 0 digits */
		SpinOption<double>* so = new SpinOption<double> ("automation-thinning-factor", _("Thinning factor (larger value => less data)"), RC_ACCESS (automation_thinning_factor), 0, 1000, 1, 20, "", 1, 0);
		add_option (_("Performance"), so);
	}
	{ /* 13 */ /* lower 1, upper 1000, step 1, page 20, no unit text, scale 1, 0 digits */
		// The lower limit is 1 and not 0, as in the row above, because this is a period: an
		// interval of zero would leave no time between two samples. The type is double, but 0
		// digits make it step in whole milliseconds.
		SpinOption<double>* so = new SpinOption<double> ("automation-interval-msecs", _("Automation sampling interval (milliseconds)"), RC_ACCESS (automation_interval_msecs), 1, 1000, 1, 20, "", 1, 0);
		add_option (_("Performance"), so);
	}
	add_option (_("Performance"), new OptionEditorHeading (_("Automatables")));
	{ /* 15 */
		// 0 again stands for no limit. The entries store the number in their label.
		ComboOption<unsigned int>* co = new ComboOption<unsigned int> ("limit-n-automatables", _("Limit automatable parameters per plugin"), RC_ACCESS (limit_n_automatables));
		co->add (0, _("Unlimited"));
		co->add (64, _("64 parameters"));
		co->add (128, _("128 parameters"));
		co->add (256, _("256 parameters"));
		co->add (512, _("512 parameters"));
		co->add (999, _("999 parameters"));
		set_tip (co->tip_widget (), _("Some Plugins expose an unreasonable amount of control-inputs. This option limits the number of parameters that are listed as automatable without restricting the number of total controls.\n\nThis reduces lag in the GUI and shortens excessively long drop-down lists for plugins with a large number of control ports.\n\nNote: This only affects newly added plugins and is applied to plugin on session-reload. Already automated parameters are retained."));
		add_option (_("Performance"), co);
	}
	add_option (_("Video"), new OptionEditorHeading (_("Video Server")));
	add_option (_("Video"), new VideoTimelineOptions (_rc_config));
	add_option (_("Triggering"), new OptionEditorHeading (_("Triggering")));
	{
		TriggerPortSelectOption* tps = new TriggerPortSelectOption (_rc_config, this);
		VelmorWidgets::set_tooltip (tps->tip_widget (), _("If set, this identifies the input MIDI port that will be automatically connected to trigger boxes.\n\nIt is intended to be connected to a NxN pad device (such as the Ableton Push 2 or Novation Launchpad)\nor a regular MIDI device capable of sending sequential note numbers (like a typical keyboard)"));
		add_option (_("Triggering"), tps);
	}
	// The lambda captures nothing, because the call is to a static function and needs no editor.
	// It acts at once, without asking for confirmation.
	add_option (_("Triggering"), new RcActionButton (_("Clear all custom trigger MIDI bindings"), [] () { VELMOR::TriggerBox::clear_custom_midi_bindings (); }));

	add_option (_("Triggering"), new OptionEditorHeading (_("Clip Library")));
	add_option (_("Triggering"), new DirectoryOption ("clip-library-dir", _("User writable Clip Library:"), RC_ACCESS (clip_library_dir)));
	add_option (_("Triggering"), new RcActionButton (_("Reset Clip Library Dir"), [this] () { reset_clip_library_dir (); }));

	// Comes after the last row, since finish() goes over the rows and sends keys that use the
	// pointers stored above. A row added after this line would miss the first display pass and its
	// metadata.
	finish ();
}

// Brings the freshly built page into its first consistent state. It is written for one call at the
// end of the constructor; calling it again would pack the search box a second time and repeat the
// effects of the keys below.
void
RCOptionEditor::finish ()
{
	// The class has more than one base, and the qualified name settles whose show_all() is meant.
	// GTK shows the children present at this moment, which is why it runs after all the rows have
	// been added.
	Gtk::VBox::show_all ();

	// Nothing has changed yet, so these keys are sent by hand to put dependent rows into the state
	// that the stored settings call for. "send-ltc" sets the two LTC rows, "sync-source" the frame
	// rate row, and so on. Do not add the two "conceal-" keys to this list: parameter_changed()
	// answers them by scanning for plug-ins, which would then happen while the preferences are
	// being built.
	for (char const* k : { "send-ltc", "sync-source", "open-gui-after-adding-plugin", "use-monitor-bus", "use-opengl-view" }) {
		parameter_changed (k);
	}

	// The name is translated in the same way as when the rows were added, so that the page is
	// found in every language.
	set_current_page (_("General"));
	_treeview_packer.pack_end (_search_packer, false, false, 0);

	// Goes over the components of the pages, among them headings and blank lines. These are not an
	// Option, so the cast gives null and they are passed over.
	for (auto& p : pages ()) {
		for (OptionEditorComponent* c : p.second->components) {
			if (Option* o = dynamic_cast<Option*> (c)) {
				// get_metadata() gives a null pointer for an id with no metadata, which leaves
				// that row as it is. The list stays the configuration's own; the row is given it
				// by dereferencing the pointer.
				if (std::vector<std::string> const* md = ZELT::Configuration::get_metadata (o->id ())) {
					o->set_metadata (*md);
				}
			}
		}
	}

	/* the preferences take the main area of their page */
	set_page_contents (*this, [] (XMLNode&) {});
}

// Cuts the link from the GUI configuration before the members and bases of this object are torn
// down. Were it left in place, a setting changed during that time could call parameter_changed()
// on an editor that is partly destroyed.
RCOptionEditor::~RCOptionEditor ()
{
	_ui_config_connection.disconnect ();
}

namespace {

/* Rows whose id is not the key their store announces: they follow that key. */
struct AnnouncedAs {
	// The key as the store sends it. The field after it is the id that was given to the row's
	// constructor.
	char const* key;
	char const* row_id;
};

// An example: the store announces "ltc-output-volume", no row has that id, and so the change is
// passed on to the row "ltcvol". Whoever adds a row with an id of its own choosing has to add a
// line here. The search does not stop at the first match, so one key may be listed twice to
// refresh two rows.
AnnouncedAs const announced_as[] = {
	{ "ltc-output-volume", "ltcvol" },
	{ "plugin-scan-timeout", "vst-scan-timeout" },
	{ "range-selection-after-split", "range-selection-after-separate" },
	{ "marker-locate-priority", "marker-locate-priority-choice" },
	{ "default-lower-midi-note", "lower-midi-note" },
	{ "default-upper-midi-note", "upper-midi-note" },
	{ "first-midi-bank-is-zero", "display-first-midi-bank-as-zero" },
	{ "region-equivalence", "region-equivalency" },
};

} // namespace

// Takes the key of a setting that has changed, from the connection to the GUI configuration or
// straight from finish(). The work has three stages: refresh the row with that id, refresh rows
// known under another id, then deal with rows that depend on the setting. Row pointers are tested
// each time, because a key can arrive before its row has been made. An unknown key falls through
// the last stage without effect.
void
RCOptionEditor::parameter_changed (std::string const& p)
{
	OptionEditor::parameter_changed (p);
	for (AnnouncedAs const& a : announced_as) {
		// A std::string is compared with the literal, so this goes by content and not by address.
		if (p == a.key) {
			// The base version is named on purpose: it refreshes the row and nothing more. Calling
			// this class's own method would search the table and run the branches below again with
			// a row id, which is not a store's key.
			OptionEditor::parameter_changed (a.row_id);
		}
	}

	if (p == "use-monitor-bus") {
		bool const mb = _rc_config->get_use_monitor_bus ();
		// Solo controls cannot act as listen controls without a monitor bus, so the setting itself
		// is turned off, not just its row. This is done before the row is greyed out, which leaves
		// it showing the value in force. It is a lasting change: bringing the monitor bus back
		// enables the row again but does not restore the earlier choice.
		if (!mb) {
			_rc_config->set_solo_control_is_listen_control (false);
		}
		if (_solo_listen_option) {
			_solo_listen_option->set_sensitive (mb);
		}
		if (_listen_position_option) {
			_listen_position_option->set_sensitive (mb);
		}
	} else if (p == "sync-source") {
		// The current master can be null, when nothing is being followed, and the row is then
		// disabled as well.
		std::shared_ptr<VELMOR::TransportMaster> tm = VELMOR::TransportMasterManager::instance ().current ();
		if (_sync_framerate_option) {
			// The cast succeeds only for masters that carry timecode. Others, such as a MIDI
			// clock, have no frame rate that the session could take over, so the row is greyed out
			// for them. The test on tm, joined with &&, also turns the pointer into the bool that
			// is wanted here.
			_sync_framerate_option->set_sensitive (tm && std::dynamic_pointer_cast<VELMOR::TimecodeTransportMaster> (tm));
		}
	} else if (p == "send-ltc") {
		bool const yn = _rc_config->get_send_ltc ();
		if (_ltc_send_continuously_option) {
			_ltc_send_continuously_option->set_sensitive (yn);
		}
		if (_ltc_volume_slider) {
			_ltc_volume_slider->set_sensitive (yn);
		}
	} else if (p == "open-gui-after-adding-plugin" || p == "show-inline-display-by-default") {
		if (_plugin_prefer_inline_option) {
			UIConfiguration& ui = UIConfiguration::instance ();
			_plugin_prefer_inline_option->set_sensitive (ui.get_open_gui_after_adding_plugin () && ui.get_show_inline_display_by_default ());
		}
	} else if (p == "conceal-lv1-if-lv2-exists" || p == "conceal-vst2-if-vst3-exists") {
		// A change to either setting starts a scan straight away, with its dialog, and the call
		// returns only when the scan refresh is done. Code that sets these two values from
		// elsewhere should expect that.
		plugin_scan_refresh ();
	}
}

// ShellPage gets the session in every case, including null when there is none. The transport
// masters widget is passed a session only if there is one, so it is not told of a null.
void
RCOptionEditor::set_session (VELMOR::Session* s)
{
	ShellPage::set_session (s);
	if (s && _transport_masters_widget) {
		_transport_masters_widget->set_session (s);
	}
}

// Hides the page when the close-window key is released with its modifier. The modifier state has
// to equal the configured one, so the key with extra modifiers does not count. Returning true ends
// the handling of the event; any other key gives false, which lets GTK offer the event to further
// handlers.
bool
RCOptionEditor::on_key_release_event (GdkEventKey* ev)
{
	if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::close_window_modifier) && ev->keyval == Zedor2ezu::Keyboard::close_window_key) {
		ShellPage::hide ();
		return true;
	}
	return false;
}

// Opens the window through its toggle action instead of creating it, so menus and other users of
// the action stay in step. The action is set to active and not flipped, so a second press cannot
// close the window. If the lookup returns an empty reference, nothing happens.
void
RCOptionEditor::show_audio_setup ()
{
	if (Glib::RefPtr<Gtk::ToggleAction> act = ActionManager::get_toggle_action ("Window", "toggle-audio-midi-setup", true)) {
		act->set_active (true);
	}
}

// Works like show_audio_setup(), with the action of the transport masters window.
void
RCOptionEditor::show_transport_masters ()
{
	if (Glib::RefPtr<Gtk::ToggleAction> act = ActionManager::get_toggle_action ("Window", "toggle-transport-masters", true)) {
		act->set_active (true);
	}
}

// Gives the entry row the text to show for the stored note number. The setter below does the
// reverse with midi_note_num(), so the naming style asked for here must remain one which that
// function can read back, or an unchanged entry would not survive a round trip.
std::string
RCOptionEditor::get_default_lower_midi_note ()
{
	return VELMOR::ParameterDescriptor::midi_note_name (UIConfiguration::instance ().get_default_lower_midi_note (), true, true, false);
}

// Turns the typed name into a number and passes on the store's own answer, which a row's setter is
// expected to return. The text itself is not kept: the row shows a name made from the stored
// number by the getter.
bool
RCOptionEditor::set_default_lower_midi_note (std::string str)
{
	return UIConfiguration::instance ().set_default_lower_midi_note (VELMOR::ParameterDescriptor::midi_note_num (str));
}

// The counterpart of the lower note's getter, with the same naming flags, so that both rows spell
// their notes alike. A change to the flags belongs in both.
std::string
RCOptionEditor::get_default_upper_midi_note ()
{
	return VELMOR::ParameterDescriptor::midi_note_name (UIConfiguration::instance ().get_default_upper_midi_note (), true, true, false);
}

bool
RCOptionEditor::set_default_upper_midi_note (std::string str)
{
	return UIConfiguration::instance ().set_default_upper_midi_note (VELMOR::ParameterDescriptor::midi_note_num (str));
}

// The single way into a plug-in scan from this page. When scan_hook is set it replaces the whole
// procedure, dialog and plug-in manager included, and not just the scan.
void
RCOptionEditor::plugin_scan_refresh ()
{
	if (scan_hook) {
		scan_hook ();
		return;
	}
	// The dialog lives on the stack and goes away when this method returns, so start() has to be
	// done with it by then; it could not be left running in the background from here. The current
	// top-level window is passed along for it.
	PluginScanDialog psd (false, true, current_toplevel ());
	psd.start ();
	// The GUI object may not exist, so the pointer is tested. The plug-in manager is raised after
	// the scan, when there are results to show.
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->show_plugin_manager ();
	}
}

/* No VST 2 or Audio Unit plug-ins are scanned on this platform: there is no
 * cache of theirs to clear, only their ignore lists. */
void RCOptionEditor::clear_vst2_cache () {}
// The VST 2 ignore list is the one filed under the LXVST type. The button says VST 2, so the
// mapping between the two names is made here.
void RCOptionEditor::clear_vst2_blacklist () { VELMOR::PluginManager::instance ().clear_blacklist (VELMOR::LXVST); }
void RCOptionEditor::clear_vst3_cache () {}
void RCOptionEditor::clear_vst3_blacklist () { VELMOR::PluginManager::instance ().clear_blacklist (VELMOR::VST3); }
void RCOptionEditor::clear_au_cache () {}
void RCOptionEditor::clear_au_blacklist () { VELMOR::PluginManager::instance ().clear_blacklist (VELMOR::AudioUnit); }
void RCOptionEditor::plugin_reset_stats () { VELMOR::PluginManager::instance ().reset_stats (); }

// Edits a plug-in search path in a modal dialog and then offers a scan. The caller supplies the
// functions that read and write the path, so the method is not tied to one setting. Leaving the
// first dialog by anything but its accept button changes nothing; saying no to the second keeps
// the new path but puts off the scan.
void
RCOptionEditor::edit_vst_path (std::string const& title, std::string const& dflt, std::function<std::string ()> get, std::function<bool (std::string)> set)
{
	// There may be no top-level window. The dialog has one constructor with a parent and one
	// without, which is why the conditional makes the object in two ways; dereferencing a null
	// parent for the first form would crash.
	Gtk::Window* parent = current_toplevel ();
	std::unique_ptr<VelmorWidgets::PathsDialog> pd (parent ? new VelmorWidgets::PathsDialog (*parent, title, get (), dflt)
	                                                       : new VelmorWidgets::PathsDialog (title, get (), dflt));
	// run() blocks until the user answers. Closing the window gives a response other than ACCEPT,
	// so it counts as cancelling. The unique_ptr deletes the dialog on this early return as on the
	// others.
	if (pd->run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	// The dialog object lives until the method returns, so it is hidden by hand; otherwise it
	// would stay on screen behind the question and during the scan. Its paths can still be read,
	// because hiding does not destroy it.
	pd->hide ();
	set (pd->get_serialized_paths ());
	Gtk::MessageDialog msg (_("Re-scan Plugins now?"), false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
	// Enter answers yes, so a scan follows unless the user decides against it.
	msg.set_default_response (Gtk::RESPONSE_YES);
	if (msg.run () != Gtk::RESPONSE_YES) {
		return;
	}
	// Hidden for the same reason as the first dialog: msg is a local object and would otherwise
	// remain visible until the scan was over.
	msg.hide ();
	plugin_scan_refresh ();
}

void
RCOptionEditor::reset_clip_library_dir ()
{
	// Stores a fixed marker text in place of a real folder. The store has to hold it before the
	// next line asks for the folder, which would otherwise still work from the old setting. The
	// result of that second call is dropped, so it is made for what it does and not for what it
	// returns.
	_rc_config->set_clip_library_dir ("@default@");
	VELMOR::clip_library_dir (false);
}
