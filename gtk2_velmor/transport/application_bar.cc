/*
 * Builds and runs the toolbar with the transport controls, clocks, alerts, master meter, script
 * buttons and page lights. The constructor connects the settings and, once the actions exist,
 * binds buttons to them; the grid is laid out when the bar first gets a parent. After that,
 * set_session attaches the session's signals and two timers, one for the meter and one for
 * blinking. Setting changes arrive by name in parameter_changed, which updates the widgets
 * concerned. Several signal handlers only store a flag, which the next timer call turns into
 * something visible.
 */
#include <functional>
#include <sstream>

#include <glibmm/main.h>
#include <gtkmm/action.h>
#include <gtkmm/label.h>
#include <gtkmm/toggleaction.h>

#include "zelt/compose.h"
#include "zelt/i18n.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/config/runtime_profile.h"
#include "velmor/process/latent.h"
#include "velmor/backend/audioengine.h"
#include "velmor/cues/trigger.h"
#include "velmor/session/session.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"

#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/actions.h"
#include "zedor2ezu/gtk_ui.h"

#include "program/actions.h"
#include "editing/editor/public_editor.h"
#include "app/shell/key_editor.h"
#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "scripting/luainstance.h"
#include "transport/application_bar.h"
#include "transport/time_info_box.h"
#include "strips/meters/level_meter.h"
#include "strips/meters/velmor_meter.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"

using namespace VelmorWidgets;

namespace {

/* Lights a button without touching its toggle action: a button pushes its lit
 * state into its related toggle action, so blinking the sync button through
 * it would switch external sync on and off with the blink. */
void
light (VelmorButton& b, bool yn)
{
	// Naming the base class in the call selects its version of the function even if the button
	// overrides it, which is what keeps the related action out of this.
	b.CairoWidget::set_active_state (yn ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
}

} // namespace

// Does what is possible without a parent: it connects the settings signals, fills the record mode
// menu and binds the actions if they are there already. The grid, the looks and the first
// visibility of the optional parts wait for on_parent_changed.
ApplicationBar::ApplicationBar ()
	: Gtk::HBox (false, 0)
	, _have_layout (false)
	, _transport_table (1, 1, false)
	, _record_mode_selector ()
	, _primary_clock ("primary", "transport", MainClock::PrimaryClock)
	, _secondary_clock ("secondary", "secondary", MainClock::SecondaryClock)
	, _clock_spacer (0.75f)
	, _auditioning_alert_button (_("Audition"))
	, _solo_alert_button (_("Solo"))
	, _feedback_alert_button (_("Feedback"))
	, _latency_disable_button (VelmorButton::led_default_elements)
	, _lookahead_button (VelmorButton::led_default_elements)
	, _cue_rec_button (_("Rec Cues"), VelmorButton::led_default_elements)
	, _cue_play_button (_("Play Cues"), VelmorButton::led_default_elements)
	, _roll_will_loop_button (VelmorButton::led_default_elements)
	, _time_info_box (nullptr)
	, _action_script_table (1, 1, false)
	, _editor_meter_table (1, 1, false)
	, _editor_meter_peak_display (_("Clear Peaks"))
	, _editor_meter (nullptr)
	, _clear_editor_meter (true)
	, _editor_meter_peaked (false)
	, _ticks_until_peaks (0)
	, _feedback_exists (false)
	, _ambiguous_latency (false)
{
	// The order must match the values of VELMOR::RecordMode. The loop below casts the index to
	// that type, and parameter_changed uses the mode as an index into this list to set the
	// selector's text. A text moved or inserted here would select a different mode.
	_record_mode_strings = { _("Layered"), _("Non-Lyr"), _("Snd+Snd") };
	_ui_config_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &ApplicationBar::parameter_changed));
	// Without a UI object there is no signal to wait for. The test at the end of the constructor
	// covers the other case, where the actions were made before this bar.
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->UIActionsReady.connect (_forever_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::ui_actions_ready, this), Zedor2ezu::UI::instance ());
	}
	VELMOR::Config->ParameterChanged.connect (_forever_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::parameter_changed, this, std::placeholders::_1), Zedor2ezu::UI::instance ());

	for (size_t i = 0; i < _record_mode_strings.size (); ++i) {
		VELMOR::RecordMode m = (VELMOR::RecordMode) i;
		// The mode is captured by value, so each menu entry keeps its own. A reference to m would
		// dangle as soon as the loop's turn ends.
		_record_mode_selector.add_menu_elem (_record_mode_strings[i], [this, m] () { set_record_mode (m); });
	}
	_record_mode_selector.set_active (_record_mode_strings[0]);
	_record_mode_selector.set_sizing_texts (_record_mode_strings);

	// The false places the handler before the button's default one. A handler that returns true
	// therefore stops the press from reaching the default handling, which is how the right click
	// on the sync button and every press on the loop option are taken over.
	_sync_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &ApplicationBar::sync_button_clicked), false);
	_roll_will_loop_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &ApplicationBar::roll_will_loop_clicked), false);
	_engine_setup_button.set_text (ZELT::sgettext (_("EngineSetup|Audio/MIDI")));
	_preferences_button.set_icon (VelmorIcon::Config);
	_add_marker_button.set_icon (VelmorIcon::PlusSign);
	_remove_marker_button.set_icon (VelmorIcon::CloseCross);
	_prev_marker_button.set_icon (VelmorIcon::ScrollPrevious);
	_next_marker_button.set_icon (VelmorIcon::ScrollNext);

	if (ActionManager::get_action ("Transport", "Roll", false)) {
		/* the actions came before this bar */
		ui_actions_ready ();
	}
}

// The idle and the timers are cut before the meter is deleted, because the rapid timer's handler
// reads _editor_meter. The meter and the time info box were made with plain new and belong to the
// bar, so they are deleted here.
ApplicationBar::~ApplicationBar ()
{
	_give_way_idle.disconnect ();
	_blink_connection.disconnect ();
	_point_zero_something_second_connection.disconnect ();
	delete _editor_meter;
	_ui_config_connection.disconnect ();
	delete _time_info_box;
	_time_info_box = nullptr;
}

// Binds the buttons to their actions and sets up the twelve script buttons. It runs from the
// constructor when the actions exist, or from UIActionsReady. Each run connects the script
// buttons' press handlers and ActionSlotChanged anew without dropping earlier connections, so
// think of that before adding another call.
void
ApplicationBar::ui_actions_ready ()
{
	_transport_ctrl.map_actions ();
	struct Binding {
		VelmorButton* button;
		char const* group;
		char const* name;
	};
	const Binding bindings[] = {
		{ &_auto_input_button, "Transport", "ToggleAutoInput" },
		{ &_add_marker_button, "Common", "add-location-from-playhead" },
		{ &_remove_marker_button, "Common", "remove-location-from-playhead" },
		{ &_prev_marker_button, "Common", "jump-backward-to-mark" },
		{ &_next_marker_button, "Common", "jump-forward-to-mark" },
		{ &_sync_button, "Transport", "ToggleExternalSync" },
		{ &_punch_in_button, "Transport", "TogglePunchIn" },
		{ &_punch_out_button, "Transport", "TogglePunchOut" },
		{ &_preferences_button, "Common", "show-ui-prefs" },
		{ &_auto_return_button, "Transport", "ToggleAutoReturn" },
		{ &_click_on_rec_button, "Transport", "ToggleClickOnRec" },
		{ &_solo_alert_button, "Main", "cancel-solo" },
		{ &_latency_disable_button, "Main", "ToggleLatencyCompensation" },
		{ &_lookahead_button, "Main", "TogglePraxelLookahead" },
		{ &_monitor_dim_button, "Monitor Section", "monitor-dim-all" },
		{ &_monitor_mono_button, "Monitor Section", "monitor-mono" },
		{ &_monitor_mute_button, "Monitor Section", "monitor-cut-all" },
	};
	_auto_input_button.set_name ("transport option button");
	for (auto const& b : bindings) {
		// An action that is not registered gives a null pointer, and its button is then left
		// without a related action instead of stopping the whole setup.
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (b.group, b.name, false)) {
			b.button->set_related_action (a);
		}
	}
	if (Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Window", "toggle-audio-midi-setup", false)) {
		_engine_setup_button.set_related_action (a);
	}
	LuaInstance::instance ()->ActionSlotChanged.connect (sigc::mem_fun (*this, &ApplicationBar::action_script_changed));
	for (int i = 0; i < 12; ++i) {
		LuaActionButton& b = _action_script_call_btn[i];
		b.set_name ("lua action button");
		// Slots count from 0 and the action names from 1: slot 0 is "script-1" and slot 11 is
		// "script-12".
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("LuaAction", ZELT::string_compose ("script-%1", i + 1), false)) {
			b.set_related_action (a);
		}
		// Connected ahead of the default handler, so that bind_lua_action_script can swallow a
		// press meant for editing the slot. When it returns false the press goes on to the button
		// and its related action.
		b.signal_button_press_event ().connect ([this, i] (GdkEventButton* ev) { return bind_lua_action_script (ev, i); }, false);
		b.set_sizing_text ("88");
		/* its text and look from the slot as it is now (nothing changed
		 * for the key editors) */
		std::string name;
		// The return value is not needed here: if name stays empty, show_action_script puts the
		// slot's number on the button instead of a letter.
		LuaInstance::instance ()->lua_action_name (i, name);
		show_action_script (i, name);
	}
	setup_tooltips ();
}

void
ApplicationBar::setup_tooltips ()
{
	// The sync button is left out of this list because its tooltip depends on the session and the
	// sync source; update_sync_button_text sets it.
	auto tip = [] (Gtk::Widget& w, std::string const& t) { set_tooltip (w, t); };
	tip (_record_mode_selector, _("<b>Layered</b>: New recordings will be added as regions on a layer atop existing regions.\n<b>Non Layered</b>: The underlying region will be spliced and replaced with the newly recorded region.\n<b>SoundOnSound</b>: Behaves like <i>Layered</i>, except underlying regions will be audible."));
	tip (_primary_clock, _("<b>Primary Clock</b> right-click to set display mode. Click to edit, click+drag a digit or mouse-over+scroll wheel to modify.\nText edits: right-to-left overwrite <tt>Esc</tt>: cancel; <tt>Enter</tt>: confirm; postfix the edit with '+' or '-' to enter delta times.\n"));
	tip (_secondary_clock, _("<b>Secondary Clock</b> right-click to set display mode. Click to edit, click+drag a digit or mouse-over+scroll wheel to modify.\nText edits: right-to-left overwrite <tt>Esc</tt>: cancel; <tt>Enter</tt>: confirm; postfix the edit with '+' or '-' to enter delta times.\n"));
	tip (_auditioning_alert_button, _("When active, auditioning is taking place.\nClick to stop the audition"));
	tip (_feedback_alert_button, _("When lit, there is a ports connection issue, leading to feedback loop or ambiguous alignment.\nThis is caused by connecting an output back to some input (feedback), or by multiple connections from a source to the same output via different paths (ambiguous latency, record alignment)."));
	tip (_editor_meter_peak_display, _("Reset All Peak Meters"));
	tip (_engine_setup_button, _("Show Audio/MIDI Setup"));
	tip (_preferences_button, _("Open Preferences Page"));
	tip (_add_marker_button, _("Add Marker at Playhead"));
	tip (_remove_marker_button, _("Remove Mark at Playhead"));
	tip (_prev_marker_button, _("Jump to Previous Mark"));
	tip (_next_marker_button, _("Jump to Next Mark"));
	tip (_punch_in_button, _("Start recording at auto-punch start"));
	tip (_punch_out_button, _("Stop recording at auto-punch end"));
	tip (_auto_return_button, _("Return to last playback start when stopped"));
	tip (_roll_will_loop_button, _("When engaged, rolling the transport (i.e. spacebar) will Loop instead of Play."));
	tip (_solo_alert_button, _("When active, something is soloed.\nClick to de-solo everything"));
	tip (_auto_input_button, _("Auto-input: when enabled, track input monitoring automatically follows transport state"));
	tip (_click_on_rec_button, _("Enable metronome only while recording"));
	tip (_latency_disable_button, _("Disable all Plugin Delay Compensation. This results in the shortest delay from live input to output, but any paths with delay-causing plugins will sound later than those without."));
	tip (_lookahead_button, _("<b>When enabled</b> (default), Praxel Channelstrip Gate and Comp Limiter mode buffer the signal before it is processed to better react to transients. This introduces additional latency."));
	tip (_monitor_dim_button, _("Monitor section dim output"));
	tip (_monitor_mono_button, _("Monitor section mono output"));
	tip (_monitor_mute_button, _("Monitor section mute output"));
	tip (_cue_rec_button, _("<b>When enabled</b>, triggering Cues will result in Cue Markers added to the timeline"));
	tip (_cue_play_button, _("<b>When enabled</b>, Cue Markers will trigger the associated Cue when passed on the timeline"));
}

// Lays out the whole bar: it fills the nested boxes, attaches them to the grid, gives names, fonts
// and looks, connects the remaining signals and finally brings the widgets to the current state.
// It must run once per bar, since a second run would attach widgets that already have a parent and
// connect the handlers twice. on_parent_changed sees to that.
void
ApplicationBar::zp_parent_changed ()
{
	_transport_ctrl.setup (VELMOR_UI::theVelmorUI, false);
	// ui_actions_ready may have mapped the actions before setup was called, so they are mapped
	// again now that the controls are set up.
	_transport_ctrl.map_actions ();

	// The button's text changes with the sync source, so its size is taken from a sample text and
	// not from whatever it shows at the moment.
	_sync_button.set_sizing_text (ZELT::sgettext (_("LogestSync|M-Clk")));

	_punch_in_button.set_text (ZELT::sgettext (_("PunchIn|P I")));
	_punch_out_button.set_text (ZELT::sgettext (_("PunchOut|P O")));
	_auto_input_button.set_text (ZELT::sgettext (_("AutoIn|A I")));
	_add_marker_button.set_text ("+");
	_remove_marker_button.set_text ("x");
	_prev_marker_button.set_text ("<");
	_next_marker_button.set_text (">");
	_click_on_rec_button.set_text (_("Rec Only"));
	// The constructor gave these four buttons icons. In the grid they show the characters set
	// above, so the icons are taken away again.
	for (VelmorButton* b : { &_add_marker_button, &_remove_marker_button, &_prev_marker_button, &_next_marker_button }) {
		b->set_icon (VelmorIcon::NoIcon);
	}

	/* the icons: return to where rolling began, roll loops, varispeed */
	_auto_return_button.set_icon (VelmorIcon::TransportStart);
	_roll_will_loop_button.set_icon (VelmorIcon::TransportLoop);
	_shuttle.vari_button ().set_icon (VelmorIcon::Varispeed);

	_latency_disable_button.set_text (_(" PDC "));
	_lookahead_button.set_text (_("  L A  "));

	const Gtk::AttachOptions F = Gtk::FILL;
	const Gtk::AttachOptions S = Gtk::SHRINK;
	const Gtk::AttachOptions E = Gtk::EXPAND;

	// A box made with Gtk::manage is deleted by the container it is packed into. The buttons
	// inside are members of the bar, which keeps them.
	Gtk::VBox* punch_box = Gtk::manage (new Gtk::VBox (false, 0));
	punch_box->pack_start (_punch_in_button, true, true);
	punch_box->pack_start (_punch_out_button, true, true);

	/* the alerts at the start; at the end, read left to right, "Monitor:",
	 * mono, dim, mute */
	Gtk::HBox* alert_box = Gtk::manage (new Gtk::HBox (false, 2));
	alert_box->set_border_width (2);
	alert_box->pack_start (_editor_meter_peak_display, false, false);
	alert_box->pack_start (_solo_alert_button, false, false);
	/* The audition and feedback indicators show only while there is
	 * something to tell, in room the bar keeps for them under the marker
	 * buttons (room the bar has there anyway). Beside "Clear Solos" they
	 * would widen the alert box's column, which has no room to spare: each
	 * audition would widen the window, which keeps its place and would grow
	 * off the screen's right. Both at once share that room. */
	Gtk::HBox* indicators = Gtk::manage (new Gtk::HBox (false, 2));
	indicators->set_border_width (2);
	indicators->pack_start (_auditioning_alert_button, true, true);
	indicators->pack_start (_feedback_alert_button, true, true);
	indicators->signal_size_request ().connect ([this] (Gtk::Requisition* r) {
		/* the wider of the two (they rarely show together) */
		const int kept = std::max (_auditioning_alert_button.size_request ().width, _feedback_alert_button.size_request ().width);
		// The box has already worked out its own request when this runs, and hidden children do
		// not count in it. The 4 is the border of 2 on both sides. With buttons of 60 and 70 both
		// hidden the box asks for 4 and is raised to 74, so showing one changes nothing. With both
		// shown it asks for 60 + 70 + 2 + 4 = 136 and keeps that.
		r->width = std::max (r->width, kept + 4);
	});
	// pack_end fills from the right edge inwards, so the widgets are packed in the reverse of
	// their reading order: mute first and the caption last.
	alert_box->pack_end (_monitor_mute_button, false, false);
	alert_box->pack_end (_monitor_dim_button, false, false);
	alert_box->pack_end (_monitor_mono_button, false, false);
	Gtk::Label* monitor_label = Gtk::manage (new Gtk::Label (_("Monitor:")));
	monitor_label->modify_font (UIConfiguration::instance ().get_small_font ());
	alert_box->pack_end (*monitor_label, false, false, 4);
	/* shown and hidden by the room the bar has */
	_monitor_label = monitor_label;
	// give_way decides whether the caption is visible. Without this a show_all from the page would
	// bring back a caption hidden for lack of room. The explicit show is then needed because the
	// grid's own show_all passes it by as well.
	_monitor_label->set_no_show_all (true);
	_monitor_label->show ();
	// Each new size may leave too little room for the caption or give it room again, so the check
	// is queued from here.
	_transport_table.signal_size_allocate ().connect ([this] (Gtk::Allocation&) { queue_give_way (); });

	_latency_box.set_homogeneous (true);
	_latency_box.set_spacing (0);
	_latency_box.set_border_width (0);
	_latency_box.pack_start (_latency_disable_button, true, true);
	_latency_box.pack_start (_lookahead_button, true, true);

	_monitor_dim_button.set_text (_("Dim"));
	_monitor_mono_button.set_text (_("Mono"));
	_monitor_mute_button.set_text (_("Mute"));
	_solo_alert_button.set_text (_("Clear Solos"));
	_editor_meter_peak_display.set_text (_("Clear Peaks"));

	/* each option button beside its caption, beneath its transport button */
	auto option_box = [] (VelmorButton& caption, Gtk::Widget& option) {
		Gtk::HBox* b = Gtk::manage (new Gtk::HBox (false, 0));
		b->set_border_width (0);
		b->pack_start (caption, true, true);
		b->pack_start (option, false, false);
		return b;
	};
	Gtk::HBox* stop_box = option_box (_stop_caption, _auto_return_button);
	Gtk::HBox* roll_box = option_box (_roll_caption, _shuttle.vari_button ());
	Gtk::HBox* loop_box = option_box (_loop_caption, _roll_will_loop_button);

	auto caption = [] (std::string const& text) {
		VelmorButton* b = Gtk::manage (new VelmorButton (text));
		b->set_can_focus (false);
		return b;
	};
	VelmorButton* rec_page_caption = caption (ZELT::sgettext (_("Window|Record")));
	VelmorButton* cue_page_caption = caption (ZELT::sgettext (_("Window|Cue")));
	VelmorButton* edit_page_caption = caption (ZELT::sgettext (_("Window|Edit")));
	VelmorButton* mix_page_caption = caption (ZELT::sgettext (_("Window|Mix")));
	VelmorButton* edges_caption = caption (_("Edges"));
	_lua_caption.set_text (_("Lua Actions"));
	_sync_caption.set_text (_("Sync"));
	_latency_caption.set_text (_("Latency"));
	_selection_caption.set_text (_("Selection"));

	Gtk::Table* setup_grid = Gtk::manage (new Gtk::Table ());
	setup_grid->set_border_width (0);
	setup_grid->attach (_engine_setup_button, 0, 1, 0, 1, F | E, F | E);
	setup_grid->attach (_preferences_button, 0, 1, 1, 2, F | E, F | E);

	Gtk::Table* marker_grid = Gtk::manage (new Gtk::Table (2, 2, true));
	marker_grid->set_border_width (0);
	marker_grid->attach (_add_marker_button, 0, 1, 0, 1, F | E, F | E);
	marker_grid->attach (_remove_marker_button, 1, 2, 0, 1, F | E, F | E);
	marker_grid->attach (_prev_marker_button, 0, 1, 1, 2, F | E, F | E);
	marker_grid->attach (_next_marker_button, 1, 2, 1, 2, F | E, F | E);

	Gtk::VBox* cue_box = Gtk::manage (new Gtk::VBox (true, 0));
	cue_box->set_border_width (0);
	cue_box->pack_start (_cue_rec_button, true, true);
	cue_box->pack_start (_cue_play_button, true, true);

	Gtk::Table* edges = Gtk::manage (new Gtk::Table (2, 2, false));
	edges->attach (_editor_lights[0], 0, 1, 0, 1, F | E, F | E);
	edges->attach (_editor_lights[2], 1, 2, 0, 1, F | E, F | E);
	edges->attach (_editor_lights[1], 0, 2, 1, 2, F | E, F | E);

	_cue_rec_button.signal_clicked.connect (sigc::mem_fun (*this, &ApplicationBar::cue_rec_state_clicked));
	_cue_play_button.signal_clicked.connect (sigc::mem_fun (*this, &ApplicationBar::cue_ffwd_state_clicked));
	_auditioning_alert_button.signal_clicked.connect (sigc::mem_fun (*this, &ApplicationBar::audition_alert_clicked));

	// The box exists only from the layout on, which is why zp_repack_transport_hbox and
	// set_session test the pointer before using it.
	_time_info_box = new TimeInfoBox ("ToolbarTimeInfo", false);
	_time_info_box->hide ();

	/* the grid: an upper widget over rows 0-3, its caption or option in row 3-4 */
	Gtk::Table& t = _transport_table;
	// The table was made with one row and one column, and attach enlarges it as needed. Adding a
	// column needs no size to be changed elsewhere.
	t.set_border_width (6);
	auto separator = [&t, S, F] (int col, int pad = 4) {
		t.attach (*Gtk::manage (new Gtk::Label ("")), col, col + 1, 0, 4, S, F, pad, 0);
	};
	auto column = [&t, F] (int col, Gtk::Widget& upper, Gtk::Widget* beneath) {
		t.attach (upper, col, col + 1, 0, 3, F, F);
		if (beneath) {
			t.attach (*beneath, col, col + 1, 3, 4, F, F);
		}
	};
	// On a small screen the secondary clock, its spacer and the shuttle are never attached.
	// zp_update_clock_visibility makes the same test and leaves them alone there.
	const bool small_screen = VELMOR::Profile->get_small_screen ();
	column (0, _transport_ctrl.stop_button, stop_box);
	separator (1);
	column (2, _transport_ctrl.roll_button, roll_box);
	separator (3);
	column (4, _transport_ctrl.auto_loop_button, loop_box);
	separator (5);
	column (6, _transport_ctrl.rec_button, &_record_mode_selector);
	column (7, *punch_box, &_auto_input_button);
	separator (8);
	column (9, _transport_ctrl.click_button, &_click_on_rec_button);
	// The clock spans two columns so that its two info buttons can each take one of them in the
	// row beneath.
	t.attach (_primary_clock, 10, 12, 0, 3, F, F);
	t.attach (_primary_clock._left_info_button, 10, 11, 3, 4, F, F);
	t.attach (_primary_clock._right_info_button, 11, 12, 3, 4, F, F);
	if (!small_screen) {
		t.attach (_clock_spacer, 12, 13, 0, 4, S, F, 4, 0);
		t.attach (_secondary_clock, 13, 16, 0, 3, F, F);
		t.attach (_shuttle, 13, 16, 3, 4, F, F, 0, 4);
	}
	// The first column after the clocks. Everything further right is counted from it, so the sync
	// button stands in column 13 on a small screen and in column 17 otherwise. A new column needs
	// the offsets after it moved by hand.
	const int c = small_screen ? 12 : 16;
	t.attach (_sync_separator, c, c + 1, 0, 4, S, F, 4, 0);
	column (c + 1, _sync_button, &_sync_caption);
	t.attach (_selection_separator, c + 2, c + 3, 0, 4, S, F, 4, 0);
	column (c + 3, *_time_info_box, &_selection_caption);
	t.attach (*Gtk::manage (new Gtk::Label ("")), c + 4, c + 5, 0, 3, S, F, 4, 0);
	t.attach (*marker_grid, c + 5, c + 6, 0, 3, F, F);
	t.attach (*Gtk::manage (new Gtk::Label ("")), c + 6, c + 7, 0, 3, S, F, 4, 0);
	t.attach (*indicators, c + 4, c + 7, 3, 5, F, F);
	/* the mini locator takes what width the bar has to spare */
	t.attach (_mini_locator, c + 7, c + 8, 0, 3, E | F, F);
	// Together with the mini locator above it, this is the one column that expands sideways. It
	// takes up the spare width, so the alerts stay at its left end and the monitor buttons at its
	// right.
	t.attach (*alert_box, c + 7, c + 8, 3, 5, E | F, F);
	t.attach (*cue_box, c + 8, c + 9, 0, 3, S, F);
	separator (c + 9);
	t.attach (*setup_grid, c + 10, c + 11, 0, 3, F, F);
	t.attach (_meter_spacer, c + 11, c + 12, 0, 2, S, E | F, 4, 0);
	t.attach (_editor_meter_table, c + 12, c + 13, 0, 4, S, F);
	t.attach (_lua_spacer, c + 13, c + 14, 0, 2, S, E | F, 6, 0);
	t.attach (_action_script_table, c + 14, c + 15, 0, 3, S, F);
	t.attach (_lua_caption, c + 14, c + 15, 3, 4, F, F);
	t.attach (_latency_spacer, c + 15, c + 16, 0, 2, S, E | F, 6, 0);
	column (c + 16, _latency_box, &_latency_caption);
	separator (c + 17);
	column (c + 18, _editor_lights[5], cue_page_caption);
	separator (c + 19);
	column (c + 20, _editor_lights[3], rec_page_caption);
	separator (c + 21);
	column (c + 22, _editor_lights[6], edit_page_caption);
	separator (c + 23);
	column (c + 24, _editor_lights[7], mix_page_caption);
	separator (c + 25, 8);
	column (c + 26, *edges, edges_caption);

	/* the script buttons: two to a column, six columns */
	for (int k = 0; k < 6; ++k) {
		// Slots run down each column first: column 0 holds slots 0 and 1, and slot 7 is the lower
		// button of column 3. action_table_columns_changed relies on this pairing when it shows or
		// hides a column.
		for (int r = 0; r < 2; ++r) {
			VelmorButton& b = _action_script_call_btn[2 * k + r];
			_action_script_table.attach (b, k, k + 1, r + 1, r + 2, F, F, 1, 1);
			b.set_elements (VelmorButton::Element (VelmorButton::Edge | VelmorButton::Body | VelmorButton::Text));
		}
	}

	t.set_spacings (0);

	/* left to their options: a show_all of the page keeps hands off them */
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_clock_spacer, &_secondary_clock, &_secondary_clock._left_info_button, &_secondary_clock._right_info_button,
	                                                           &_shuttle, &_selection_separator, &_selection_caption, _time_info_box, &_sync_separator, &_sync_button,
	                                                           &_sync_caption, &_meter_spacer, &_editor_meter_table, &_latency_spacer, &_latency_box, &_latency_caption,
	                                                           &_lua_spacer, &_action_script_table, &_lua_caption, &_feedback_alert_button, &_auditioning_alert_button }) {
		// This has to happen before the show_all below, which would otherwise show all of these at
		// once. From here on each needs an explicit show, and so do the children of the containers
		// in the list, because show_all does not go inside them either.
		w->set_no_show_all (true);
	}
	/* the cue buttons follow their option too, whatever a page's show_all does */
	_cue_rec_button.set_no_show_all (true);
	_cue_play_button.set_no_show_all (true);
	/* the holder of the page's preferences menu is filled but shown nowhere */
	_editor_lights[4].set_no_show_all (true);

	t.show_all ();
	pack_start (t, true, true, 0);

	_cue_play_button.set_layout_font (UIConfiguration::instance ().get_smaller_font ());
	_cue_rec_button.set_layout_font (UIConfiguration::instance ().get_smaller_font ());
	/* captions, options and alerts are the small print beneath the columns */
	for (VelmorButton* b : { &_lua_caption, &_sync_caption, &_latency_caption, &_selection_caption, rec_page_caption, cue_page_caption, edit_page_caption, mix_page_caption, edges_caption,
	                         &_click_on_rec_button, &_auto_input_button, &_punch_in_button, &_punch_out_button, &_editor_meter_peak_display, &_solo_alert_button, &_auditioning_alert_button,
	                         &_feedback_alert_button, &_monitor_dim_button, &_monitor_mono_button, &_monitor_mute_button, &_engine_setup_button, static_cast<VelmorButton*> (&_record_mode_selector) }) {
		b->set_layout_font (UIConfiguration::instance ().get_small_font ());
	}

	// The transport buttons share one height and one width, and the lights and page captions
	// listed below join the same width group, so a longer translated caption widens the transport
	// buttons as well. The widgets hold references to their groups, so these local pointers may go
	// out of scope.
	Glib::RefPtr<Gtk::SizeGroup> vsize = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_VERTICAL);
	Glib::RefPtr<Gtk::SizeGroup> hsize = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL);
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_transport_ctrl.stop_button, &_transport_ctrl.roll_button, &_transport_ctrl.rec_button,
	                                                           &_transport_ctrl.auto_loop_button, &_transport_ctrl.click_button }) {
		vsize->add_widget (*w);
		hsize->add_widget (*w);
	}
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_editor_lights[4], &_editor_lights[5], &_editor_lights[3], &_editor_lights[7],
	                                                           rec_page_caption, cue_page_caption, edit_page_caption, mix_page_caption, edges_caption }) {
		hsize->add_widget (*w);
	}

	/* names the colour theme addresses */
	_sync_button.set_name ("transport active option button");
	_shuttle.vari_button ().set_name ("transport active option button");
	_latency_disable_button.set_name ("transport active option  button");
	_lookahead_button.set_name ("transport active option  button");
	_punch_in_button.set_name ("punch button");
	_punch_out_button.set_name ("punch button");
	for (VelmorButton* b : { &_transport_ctrl.stop_button, &_auto_return_button, &_roll_will_loop_button, &_auto_input_button, &_click_on_rec_button, &_editor_meter_peak_display }) {
		b->set_name ("transport option button");
	}
	_record_mode_selector.set_name ("record mode button");
	_solo_alert_button.set_name ("rude solo");
	_auditioning_alert_button.set_name ("rude audition");
	_feedback_alert_button.set_name ("feedback alert");
	_feedback_alert_button.set_sizing_text (_("Err"));
	_monitor_dim_button.set_name ("application bar dim");
	_monitor_mono_button.set_name ("application bar mono");
	_monitor_mute_button.set_name ("application bar mute");
	for (VelmorButton* b : { &_add_marker_button, &_remove_marker_button, &_prev_marker_button, &_next_marker_button, &_cue_play_button, &_cue_rec_button }) {
		b->set_name ("mini locator button");
	}
	edges->set_name ("EditorLight");
	for (auto& l : _editor_lights) {
		l.set_name ("EditorLight");
	}

	/* the looks: which parts a button draws, its rounded corners (1 top left,
	 * 2 top right, 4 bottom left, 8 bottom right), radius and tweaks */
	typedef VelmorButton B;
	const B::Element icon_set = B::Element (B::Edge | B::Body | B::VectorIcon);
	const B::Element caption_set = B::Element (B::Edge | B::Body | B::Text | B::VectorIcon);
	const B::Element text_set = B::Element (B::Edge | B::Body | B::Text);
	const B::Tweaks flat = B::ForceFlat;
	const B::Tweaks flat_transparent = B::Tweaks (B::ForceFlat | B::TransparentBody);
	const B::Tweaks flat_boxy = B::Tweaks (B::ForceFlat | B::ForceBoxy);
	// One row of the table below: the buttons that share a look and the settings they get. Corner
	// mask and radius also take -1 for "leave alone"; the tweaks have no such value and are set on
	// every button listed.
	struct Look {
		std::vector<VelmorButton*> buttons;
		int elements; /* -1: left as it is */
		int corner_mask;
		float radius;
		int tweaks;
	};
	// The corner masks are sums of the four bits, chosen so that stacked buttons read as one
	// block. The stop button has 3 (1 + 2, both top corners), its caption beneath has 4 (bottom
	// left) and the option beside that has 8 (bottom right). When a widget moves in the grid, its
	// mask and those of its neighbours have to move with it.
	const Look looks[] = {
		{ { &_transport_ctrl.stop_button, &_transport_ctrl.roll_button, &_transport_ctrl.auto_loop_button }, icon_set, 3, 5, flat_transparent },
		{ { &_transport_ctrl.rec_button, &_transport_ctrl.click_button }, icon_set, 1, 5, flat_transparent },
		{ { &_auto_return_button, &_roll_will_loop_button, &_shuttle.vari_button () }, icon_set, 8, 5, flat },
		{ { &_stop_caption, &_roll_caption, &_loop_caption }, caption_set, 4, 5, flat },
		{ { &_lua_caption, &_sync_caption, &_latency_caption, &_selection_caption, rec_page_caption, cue_page_caption, edit_page_caption, mix_page_caption, edges_caption }, caption_set, 12, 5, flat },
		{ { &_engine_setup_button, &_sync_button }, text_set, 3, 5, flat },
		{ { &_preferences_button }, icon_set, 12, 5, flat },
		{ { &_click_on_rec_button }, text_set, 4, 5, flat },
		{ { &_auto_input_button }, text_set, 8, 5, flat },
		{ { &_punch_in_button }, text_set, 2, 5, flat },
		{ { &_punch_out_button }, text_set, 12, 5, flat_boxy },
		{ { &_monitor_dim_button, &_monitor_mono_button, &_monitor_mute_button, &_solo_alert_button, &_editor_meter_peak_display }, text_set, 15, 5, flat },
		{ { &_primary_clock._left_info_button }, text_set, 12, 5, flat_boxy },
		{ { &_primary_clock._right_info_button, &_secondary_clock._right_info_button }, text_set, 8, 5, flat },
		{ { &_secondary_clock._left_info_button }, text_set, 4, 5, flat },
		{ { &_latency_disable_button, &_lookahead_button }, B::led_default_elements, -1, -1, flat_boxy },
		{ { &_add_marker_button }, text_set, 1, -1, flat },
		{ { &_remove_marker_button }, text_set, 2, -1, flat },
		{ { &_prev_marker_button }, text_set, 4, -1, flat },
		{ { &_next_marker_button }, text_set, 8, -1, flat },
		{ { &_cue_rec_button }, B::Element (B::led_default_elements | B::VectorIcon), 2, -1, flat },
		{ { &_cue_play_button }, B::Element (B::led_default_elements | B::VectorIcon), 8, -1, flat },
		{ { &_auditioning_alert_button, &_feedback_alert_button }, -1, -1, -1, flat },
	};
	for (Look const& l : looks) {
		for (VelmorButton* b : l.buttons) {
			if (l.elements >= 0) {
				b->set_elements (B::Element (l.elements));
			}
			if (l.corner_mask >= 0) {
				b->set_corner_mask (l.corner_mask);
			}
			if (l.radius >= 0) {
				b->set_corner_radius (l.radius);
			}
			b->set_tweaks (B::Tweaks (l.tweaks));
		}
	}
	_record_mode_selector.set_corner_mask (4);
	_record_mode_selector.set_corner_radius (5);
	_record_mode_selector.set_tweaks (flat);
	_cue_play_button.set_icon (VelmorIcon::TransportPlay);
	_cue_rec_button.set_icon (VelmorIcon::RecButton);
	// This replaces the "mini locator button" name that the loop further up gave the button, so it
	// has to stay after that loop.
	_cue_rec_button.set_name ("record enable button");
	_primary_clock.set_corner_radius (0);
	_secondary_clock.set_corner_radius (0);

	VELMOR::Latent::DisableSwitchChanged.connect (_forever_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::latency_switch_changed, this), Zedor2ezu::UI::instance ());
	VELMOR::TriggerBox::CueRecordingChanged.connect (_forever_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::cue_rec_state_changed, this), Zedor2ezu::UI::instance ());

	/* the master's peak display: a left click clears every peak display */
	_editor_meter_peak_display.set_can_focus (false);
	// The click does not touch this bar's meter directly. It emits the signal that the bar itself
	// is connected to just below, so a click here and a reset from elsewhere end in the same
	// reset_peak_display. Returning false lets the button handle the release as usual.
	_editor_meter_peak_display.signal_button_release_event ().connect ([] (GdkEventButton* ev) {
		if (ev->button == 1) {
			VelmorMeter::ResetAllPeakDisplays ();
		}
		return false;
	}, false);
	// Three ways a peak can be cleared: for everything, for one route or for one group. The last
	// two reach this bar for any route or group, and their handlers pick out the master.
	VelmorMeter::ResetAllPeakDisplays.connect_same_thread (_forever_connections, [this] () { reset_peak_display (); });
	VelmorMeter::ResetRoutePeakDisplays.connect_same_thread (_forever_connections, [this] (VELMOR::Route* r) { reset_route_peak_display (r); });
	VelmorMeter::ResetGroupPeakDisplays.connect_same_thread (_forever_connections, [this] (VELMOR::RouteGroup* g) { reset_group_peak_display (g); });

	cue_rec_state_changed ();
	zp_update_clock_visibility ();
	/* The shuttle waits for this bar's session. The transport actions are
	 * every page's bar's: they wait for the program's session, and a bar
	 * laid out after it was bound (a page made when first shown) leaves
	 * them as the bound session has them. */
	if (!VELMOR_UI::theVelmorUI || !VELMOR_UI::theVelmorUI->session ()) {
		set_transport_sensitivity (false);
	} else {
		_shuttle.set_sensitive (false);
	}
	latency_switch_changed ();
	session_latency_updated (true);
	// There is nothing to cancel yet, so the buttons take no clicks. _auditioning_changed makes
	// the audition button sensitive while an audition runs.
	for (VelmorButton* b : { &_feedback_alert_button, &_auditioning_alert_button }) {
		b->set_sensitive (false);
		b->unset_visual_state ();
	}
	// The script table was kept out of show_all, so its buttons are shown here, through the same
	// path that a later change of the setting takes.
	parameter_changed ("action-table-columns");
	zp_repack_transport_hbox ();
	update_sync_button_text ();
}

void
ApplicationBar::repack_transport_hbox ()
{
	// Setting changes can arrive from the constructor on, well before there is a grid. They are
	// dropped here without loss, because the layout ends with a repack that reads the settings
	// afresh.
	if (_have_layout) {
		zp_repack_transport_hbox ();
	}
}

// Brings the optional parts in line with the GUI settings. Nothing is taken out of the grid or
// moved: the parts are shown or hidden in place, so it can be called as often as wanted. The one
// widget it attaches is a newly made master meter.
void
ApplicationBar::zp_repack_transport_hbox ()
{
	UIConfiguration& uic = UIConfiguration::instance ();
	auto show = [] (Gtk::Widget& w, bool yn) {
		if (yn) {
			w.show ();
		} else {
			w.hide ();
		}
	};
	const bool selclock = uic.get_show_toolbar_selclock ();
	show (_selection_caption, selclock);
	show (_selection_separator, selclock);
	if (_time_info_box) {
		show (*_time_info_box, selclock);
	}
	// rebuild_editor_meter leaves a new meter without a parent. It is attached here once, and the
	// parent test keeps later repacks from attaching it again.
	if (_editor_meter && !_editor_meter->get_parent ()) {
		_editor_meter_table.attach (*_editor_meter, 0, 1, 0, 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND, 0, 0);
	}
	const bool meter = uic.get_show_editor_meter ();
	show (_meter_spacer, meter);
	show (_editor_meter_table, meter);
	const bool sync = uic.get_show_toolbar_sync ();
	show (_sync_caption, sync);
	show (_sync_separator, sync);
	show (_sync_button, sync);
	if (uic.get_show_toolbar_latency ()) {
		// Showing needs the two buttons as well, because the box was kept out of show_all and they
		// were skipped with it. For hiding, the box alone is enough.
		for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_latency_box, &_latency_disable_button, &_lookahead_button, &_route_latency_value, &_latency_spacer, &_latency_caption }) {
			w->show ();
		}
	} else {
		for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_latency_box, &_route_latency_value, &_latency_spacer, &_latency_caption }) {
			w->hide ();
		}
	}
	const bool cues = uic.get_show_toolbar_cuectrl ();
	show (_cue_rec_button, cues);
	show (_cue_play_button, cues);
	_monitor_dim_button.show ();
	_monitor_mono_button.show ();
	_monitor_mute_button.show ();
}

// Puts off give_way until the main loop is idle. While one call is pending, further size changes
// add no more, so a window being dragged wider does not pile them up.
void
ApplicationBar::queue_give_way ()
{
	/* after the layout: showing or hiding asks for another */
	if (!_give_way_idle.connected ()) {
		_give_way_idle = Glib::signal_idle ().connect (sigc::mem_fun (*this, &ApplicationBar::give_way));
	}
}

// Hides the "Monitor:" caption when the grid asks for more width than it has, and shows it again
// when it would fit. It returns false so that the idle handler runs once.
bool
ApplicationBar::give_way ()
{
	// Dropping the connection first makes connected () false, so a size change caused by the work
	// below can queue a new check.
	_give_way_idle.disconnect ();
	if (!_monitor_label || !_transport_table.get_mapped ()) {
		return false;
	}
	int const room = _transport_table.get_allocation ().get_width ();
	int const asked = _transport_table.size_request ().width;
	/* the caption's width with its padding and the box's spacing */
	int const caption = _monitor_label->size_request ().width + 2 * 4 + 2;
	// The two tests cannot undo each other. Say the caption counts 70, the grid has 1000 and asks
	// for 1010: the caption goes and the request falls to 940. Since 940 + 70 is still above 1000,
	// it stays hidden until the grid is at least 1010 wide. Without the added width it would come
	// back at once and flicker.
	if (_monitor_label->get_visible () && asked > room) {
		_monitor_label->hide ();
	} else if (!_monitor_label->get_visible () && asked + caption <= room) {
		_monitor_label->show ();
	}
	return false;
}

void
ApplicationBar::update_clock_visibility ()
{
	zp_update_clock_visibility ();
}

void
ApplicationBar::zp_update_clock_visibility ()
{
	if (VELMOR::Profile->get_small_screen ()) {
		return;
	}
	const bool yn = UIConfiguration::instance ().get_show_secondary_clock ();
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_clock_spacer, &_secondary_clock, &_shuttle }) {
		if (yn) {
			w->show ();
		} else {
			w->hide ();
		}
	}
}

// Shows the script buttons by a bit mask in which bit k stands for column k and so for slots 2k
// and 2k + 1. The mask 5 (bits 0 and 2) shows slots 0, 1, 4 and 5.
void
ApplicationBar::action_table_columns_changed ()
{
	const uint32_t cols = UIConfiguration::instance ().get_action_table_columns ();
	int shown = 0;
	for (int k = 0; k < 6; ++k) {
		const bool yn = cols & (1u << k);
		for (int i = 2 * k; i < 2 * k + 2; ++i) {
			if (yn) {
				_action_script_call_btn[i].show ();
				++shown;
			} else {
				_action_script_call_btn[i].hide ();
			}
		}
	}
	_action_script_table.show ();
	if (cols == 0) {
		_lua_caption.hide ();
		_lua_spacer.hide ();
	} else {
		// Buttons appear in pairs, so fewer than five means at most two columns, too narrow for
		// the long caption. Mask 5 gives four buttons and "Lua"; mask 7 gives six and "Lua
		// Actions".
		_lua_caption.set_text (shown < 5 ? _("Lua") : _("Lua Actions"));
		_lua_caption.show ();
		_lua_spacer.show ();
	}
}

void
ApplicationBar::latency_switch_changed ()
{
	const bool zero = VELMOR::Latent::_zero_latency.load ();
	// Set only on a difference: the button passes its lit state to its related action, and setting
	// an unchanged state would send it there for nothing.
	if (zero != _latency_disable_button.get_active ()) {
		_latency_disable_button.set_active (zero);
	}
}

// Replaces the master meter to fit the current session. With no session, no master or a master
// without audio outputs there is no meter and the peak display is hidden, so set_session uses it
// for closing a session as well.
void
ApplicationBar::rebuild_editor_meter ()
{
	if (_editor_meter) {
		// The old meter leaves the table before it is deleted, and the pointer is cleared because
		// the timer and the reset functions test it.
		_editor_meter_table.remove (*_editor_meter);
		delete _editor_meter;
		_editor_meter = nullptr;
	}
	std::shared_ptr<VELMOR::Route> master = _session ? _session->master_out () : nullptr;
	if (master && master->output () && master->output ()->n_ports ().n_audio () > 0) {
		_editor_meter = new LevelMeterHBox (_session);
		// The meter widget is handed a bare pointer and the master keeps the ownership. The widget
		// must therefore be rebuilt whenever the session changes, as set_session does.
		_editor_meter->set_meter (master->shared_peak_meter ().get ());
		_editor_meter->clear_meters ();
		_editor_meter->setup_meters (30, 10, 6);
		_editor_meter->show ();
		_editor_meter_table.set_row_spacings (3);
		_editor_meter_table.set_col_spacings (3);
		/* shown again for every session's meter: closing a session hid it,
		 * and the bar lives on into the next one */
		_editor_meter_peak_display.show ();
		/* lit, it takes the colours of the meter bridge's peak displays */
		_editor_meter_peak_display.set_name ("meterbridge peakindicator");
	} else {
		_editor_meter_peak_display.hide ();
	}
	_clear_editor_meter = true;
	/* the repack attaches the new meter */
	repack_transport_hbox ();
}

void
ApplicationBar::reset_peak_display ()
{
	if (!_session || !_session->master_out () || !_editor_meter) {
		return;
	}
	/* the master's held maximum goes too: the display reads it, and would light
	 * again at once from a peak that was cleared */
	_session->master_out ()->peak_meter ()->reset_max ();
	// The widgets are not cleared here. The next run of the rapid timer sees the flag, clears them
	// and starts its countdown.
	_clear_editor_meter = true;
}

void
ApplicationBar::reset_route_peak_display (VELMOR::Route* r)
{
	// The route is compared by address and never dereferenced, so a route other than the master
	// costs nothing here.
	if (_session && _session->master_out () && _session->master_out ().get () == r) {
		reset_peak_display ();
	}
}

void
ApplicationBar::reset_group_peak_display (VELMOR::RouteGroup* g)
{
	if (_session && _session->master_out () && _session->master_out ()->route_group () == g) {
		reset_peak_display ();
	}
}

// The rapid timer's handler: it carries out a pending clear, moves the master meter and lights the
// peak display when the level passes the limit. While the meter is hidden or missing it returns at
// once, and a pending clear then waits in its flag until the meter is visible.
void
ApplicationBar::every_point_zero_something_seconds ()
{
	UIConfiguration& uic = UIConfiguration::instance ();
	if (!_editor_meter || !uic.get_show_editor_meter () || !_editor_meter_peak_display.get_mapped ()) {
		return;
	}
	if (_clear_editor_meter) {
		_editor_meter->clear_meters (true);
		_editor_meter_peak_display.set_active_state (Zedor2ezu::Off);
		_clear_editor_meter = false;
		_editor_meter_peaked = false;
		/* the master's maximum is reset by its next cycles: until then it
		 * still reads the peak just cleared */
		_ticks_until_peaks = 3;
	}
	// Without strobing the meter stays still and no peak is looked for. The test comes after the
	// clear, so a reset still takes effect.
	if (uic.get_no_strobe ()) {
		return;
	}
	// The meter is updated before the countdown is looked at, so it keeps moving while peaks are
	// ignored.
	const float peak = _editor_meter->update_meters ();
	// After a clear the count runs 3, 2, 1, 0. The clearing call itself takes it to 2 and the next
	// one to 1; the third reaches 0 and clears the meter once more, removing what the old peak
	// drew meanwhile. The fourth call is the first that can light the display.
	if (_ticks_until_peaks > 0) {
		--_ticks_until_peaks;
		if (_ticks_until_peaks > 0) {
			return;
		}
		_editor_meter->clear_meters (false);
		return;
	}
	// The light is held: it stays on after the level drops, until a reset clears
	// _editor_meter_peaked.
	if (peak > uic.get_meter_peak () && !_editor_meter_peaked) {
		_editor_meter_peak_display.set_active_state (Zedor2ezu::ExplicitActive);
		_editor_meter_peaked = true;
	}
}

void
ApplicationBar::on_parent_changed (Gtk::Widget*)
{
	/* the pages pack their bar once; it lays itself out then */
	if (_have_layout) {
		return;
	}
	// Set before the layout starts, so that another parent change during it, or the bar being
	// moved later, returns above.
	_have_layout = true;
	zp_parent_changed ();
}

void
ApplicationBar::focus_on_clock ()
{
	_primary_clock.focus ();
}

void
ApplicationBar::set_transport_sensitivity (bool yn)
{
	// These actions are shared by the whole program, so one bar's call changes every button and
	// menu item that uses them.
	ActionManager::set_sensitive (ActionManager::transport_sensitive_actions, yn);
	/* the punch switches need a punch range as well: a transport usable
	 * again (an audition over, a page's bar made) leaves them as it has them */
	if (yn && VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->set_punch_sensitivity ();
	}
	_shuttle.set_sensitive (yn);
}

// Attaches the bar to a session, or detaches it when s is null. The base class stores the pointer
// first, because everything after that reads _session. With a session it then connects the signals
// and replays all settings; without one it stops both timers, removes the meter and resets the
// sync button.
void
ApplicationBar::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (s) {
		/* (the shared transport actions are the program's binding's and
		 * the audition's to switch; the shuttle settles its own
		 * sensitivity as it takes the session) */
		_transport_ctrl.set_session (s);
		_shuttle.set_session (s);
		_primary_clock.set_session (s);
		_secondary_clock.set_session (s);
		_mini_locator.set_session (s);
		if (_time_info_box) {
			_time_info_box->set_session (s);
		}
	}
	_shuttle.map_transport_state ();
	map_transport_state ();
	if (!_session) {
		// The timers stop before the meter is taken away, as in the destructor.
		_blink_connection.disconnect ();
		_point_zero_something_second_connection.disconnect ();
		rebuild_editor_meter ();
		update_sync_button_text ();
		return;
	}
	rebuild_editor_meter ();
	// Dropping the old timer first keeps a second session from leaving two running, which would
	// also make the peak countdown pass at double speed.
	_point_zero_something_second_connection.disconnect ();
	_point_zero_something_second_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &ApplicationBar::every_point_zero_something_seconds));
	Zedor2ezu::UI* gui = Zedor2ezu::UI::instance ();
	// Connections that belong to this session are gathered in _session_connections, while those
	// that outlast it are in _forever_connections. A new session signal belongs with the first.
	_session->TransportStateChange.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::map_transport_state, this), gui);
	_session->config.ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::parameter_changed, this, std::placeholders::_1), gui);
	_session->SoloActive.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::soloing_changed, this, std::placeholders::_1), gui);
	_session->AuditionActive.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::auditioning_changed, this, std::placeholders::_1), gui);
	_session->FeedbackDetected.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::feedback_detected, this), gui);
	_session->SuccessfulGraphSort.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::successful_graph_sort, this), gui);
	if (VELMOR::TransportMasterManager::exists ()) {
		VELMOR::TransportMasterManager::instance ().CurrentChanged.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::update_sync_button_text, this), gui);
	}
	// The bound true means that no emission is stopped by the early return in
	// session_latency_updated.
	_session->LatencyUpdated.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::session_latency_updated, this, true), gui);
	session_latency_updated (true);
	/* the bar as every option of the engine, the session and the GUI says */
	std::function<void (std::string)> pc = [this] (std::string p) { parameter_changed (p); };
	// The change signals are already connected at this point, so a setting that changes during the
	// replay is not missed.
	VELMOR::Config->map_parameters (pc);
	_session->config.map_parameters (pc);
	UIConfiguration::instance ().map_parameters (pc);
	/* the solo alert as the session stands, not only from the next blink */
	_solo_alert_button.set_active (_session->soloing () || _session->listening ());
	_blink_connection.disconnect ();
	_blink_connection = Timers::blink_connect (sigc::mem_fun (*this, &ApplicationBar::blink_handler));
}

void
ApplicationBar::map_transport_state ()
{
	_shuttle.map_transport_state ();
	if (!_session) {
		_record_mode_selector.set_sensitive (false);
		return;
	}
	// With the transport stopped the record mode can be changed, even with recording armed. While
	// it rolls, the selector is locked only if recording is really under way.
	if (_session->transport_speed (false) == 0.0) {
		_record_mode_selector.set_sensitive (true);
	} else {
		_record_mode_selector.set_sensitive (_session->record_status () != VELMOR::Session::Recording);
	}
}

void
ApplicationBar::set_record_mode (VELMOR::RecordMode m)
{
	if (_session) {
		// Only the setting is written. The selector's text follows when the session reports
		// "record-mode" to parameter_changed, as it does for a change made elsewhere.
		_session->config.set_record_mode (m);
	}
}

// Sets the sync button's text and tooltip from the current transport master and the session's
// settings. There may be no master manager or no current master, and the text is then the internal
// one. Before a session is loaded the master's name is shown if there is one.
void
ApplicationBar::update_sync_button_text ()
{
	std::shared_ptr<VELMOR::TransportMaster> tm;
	if (VELMOR::TransportMasterManager::exists ()) {
		tm = VELMOR::TransportMasterManager::instance ().current ();
	}
	if (!_session) {
		_sync_button.set_text (tm ? tm->display_name (true) : std::string (S_("SyncSource|Int.")));
		set_tooltip (_sync_button, _("Waiting for session to load.."));
		return;
	}
	if (_session->config.get_external_sync () && tm) {
		_sync_button.set_text (tm->display_name (true));
	} else {
		_sync_button.set_text (S_("SyncSource|Int."));
	}
	// This affects the tooltip alone; the text above does not depend on the video setting.
	if (_session->config.get_video_pullup () != 0.0f && tm && tm->type () == VELMOR::Engine) {
		set_tooltip (_sync_button, _("External sync is not possible: video pull up/down is set"));
	} else {
		set_tooltip (_sync_button, _("Enable/Disable external positional sync"));
	}
}

// Receives changes from three sources, the engine's, the session's and the GUI's settings, told
// apart by name alone. Names without a branch are ignored. It is also called for every setting
// when a session is attached, so a branch has to cope with a value that did not change, and one
// that reads session settings must test _session.
void
ApplicationBar::parameter_changed (std::string p)
{
	if (p == "external-sync" || p == "sync-source") {
		update_sync_button_text ();
		// While external sync is on, blink_handler lights the button. Once it is off, that handler
		// no longer touches the button, which could stay lit from the last blink if it were not
		// switched off here.
		if (!_session || !_session->config.get_external_sync ()) {
			light (_sync_button, false);
		}
	} else if (p == "show-mini-timeline" || p == "show-dsp-load-info" || p == "show-disk-space-info" || p == "show-toolbar-recpunch" || p == "show-toolbar-monitoring" ||
	           p == "show-toolbar-selclock" || p == "show-toolbar-latency" || p == "show-toolbar-sync") {
		repack_transport_hbox ();
	} else if (p == "roll-will-loop") {
		_roll_will_loop_button.set_active (VELMOR::Config->get_roll_will_loop ());
	} else if (p == "show-toolbar-lookahead") {
		repack_transport_hbox ();
	} else if (p == "channelstrip-lookahead") {
		if (_session) {
			if (Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Main", "TogglePraxelLookahead", false)) {
				// The setting goes to the toggle action, and the button follows as its related
				// widget.
				a->set_active (_session->config.get_channelstrip_lookahead ());
			}
		}
	} else if (p == "show-toolbar-cuectrl" || p == "show-toolbar-monitor-info" || p == "show-editor-meter") {
		repack_transport_hbox ();
	} else if (p == "show-secondary-clock") {
		zp_update_clock_visibility ();
	} else if (p == "action-table-columns") {
		action_table_columns_changed ();
	} else if (p == "cue-behavior") {
		if (_session) {
			light (_cue_play_button, _session->config.get_cue_behavior () & VELMOR::FollowCues);
		}
	} else if (p == "record-mode") {
		if (_session) {
			const int m = (int) _session->config.get_record_mode ();
			// The mode comes from the session's settings, so it is checked against the list before
			// it is used as an index.
			if (m >= 0 && m < (int) _record_mode_strings.size ()) {
				_record_mode_selector.set_active (_record_mode_strings[m]);
			}
		}
	}
}

// The blink timer's handler; onoff alternates between calls. It drives the sync button and the
// solo, audition and feedback alerts from the session's present state, so an alert that was missed
// or is out of date is put right at the next blink.
void
ApplicationBar::blink_handler (bool onoff)
{
	/* external sync: the button blinks while the master is not locked, and is
	 * shown however the bar was set up */
	if (_session && _session->config.get_external_sync ()) {
		// Tested first so that the setting is written once and not at every blink. The write comes
		// back through parameter_changed, which repacks the bar and shows the button.
		if (!UIConfiguration::instance ().get_show_toolbar_sync ()) {
			UIConfiguration::instance ().set_show_toolbar_sync (true);
		}
		bool locked = false;
		if (VELMOR::TransportMasterManager::exists ()) {
			if (auto tm = VELMOR::TransportMasterManager::instance ().current ()) {
				locked = tm->locked ();
			}
		}
		// A locked master gives a steady light; otherwise the light follows onoff. This comes
		// before onoff is overridden below, so the settings for the alerts do not apply to it.
		light (_sync_button, locked || onoff);
	}
	UIConfiguration& uic = UIConfiguration::instance ();
	// With blinking turned off, the alerts behave as if the timer were permanently in its lit half
	// and stay on.
	if (uic.get_no_strobe () || !uic.get_blink_alert_indicators ()) {
		onoff = true;
	}
	if (!_session) {
		return;
	}
	_solo_alert_button.set_active (onoff && (_session->soloing () || _session->listening () || _session->solo_isolated ()));
	if (_session->is_auditioning ()) {
		_auditioning_alert_button.show ();
		_auditioning_alert_button.set_active (onoff);
	} else {
		_auditioning_alert_button.set_active (false);
		_auditioning_alert_button.hide ();
	}
	feedback_blink (onoff);
}

void
ApplicationBar::feedback_blink (bool onoff)
{
	/* feedback first; else ambiguous latency (recordings would not line up).
	 * The alert stays lit and blinks by changing its colour. */
	if (_feedback_exists || _ambiguous_latency) {
		_feedback_alert_button.show ();
		_feedback_alert_button.set_text (_feedback_exists ? _("Feedback") : _("No Align"));
		_feedback_alert_button.set_active (true);
		if (onoff) {
			_feedback_alert_button.reset_fixed_colors ();
		} else {
			_feedback_alert_button.set_active_color (UIConfiguration::instance ().color ("feedback alert: alt active"));
		}
	} else {
		// Text, colours and state are reset along with hiding, so the next alert does not begin
		// with the colour of an interrupted blink.
		_feedback_alert_button.hide ();
		_feedback_alert_button.set_text (_("Feedback"));
		_feedback_alert_button.reset_fixed_colors ();
		_feedback_alert_button.set_active (false);
	}
}

void
ApplicationBar::soloing_changed (bool yn)
{
	// Shows a solo at once instead of at the next blink. blink_handler then takes over and also
	// counts listening and solo isolation.
	if (_solo_alert_button.get_active () != yn) {
		_solo_alert_button.set_active (yn);
	}
}

void
ApplicationBar::auditioning_changed (bool onoff)
{
	/* one more turn of the GUI loop, even when already in the GUI thread */
	Zedor2ezu::UI::instance ()->call_slot (ZELT::invalidator (*this), [this, onoff] () { _auditioning_changed (onoff); });
}

// Makes the audition button clickable during an audition and blocks the transport for the same
// time. When the audition ends, the button's visual state is cleared after it was made
// insensitive. blink_handler shows and hides the button.
void
ApplicationBar::_auditioning_changed (bool onoff)
{
	_auditioning_alert_button.set_active (onoff);
	_auditioning_alert_button.set_sensitive (onoff);
	if (!onoff) {
		_auditioning_alert_button.unset_visual_state ();
	}
	set_transport_sensitivity (!onoff);
}

void
ApplicationBar::audition_alert_clicked ()
{
	if (_session) {
		_session->cancel_audition ();
	}
}

void
ApplicationBar::feedback_detected ()
{
	// Only remembered here; feedback_blink shows it at the next blink. The flag stays up until a
	// graph sort succeeds.
	_feedback_exists = true;
}

void
ApplicationBar::successful_graph_sort ()
{
	_feedback_exists = false;
}

// Refreshes the latency text and notes whether the paths are ambiguous. The check is made once per
// update and its result kept in _ambiguous_latency, so the blink timer reads a flag instead of
// asking the engine each time.
void
ApplicationBar::session_latency_updated (bool for_playback)
{
	if (!for_playback) {
		return;
	}
	if (!_session) {
		_route_latency_value.set_text ("--");
		_ambiguous_latency = false;
		return;
	}
	const VELMOR::samplecnt_t wrl = _session->worst_route_latency ();
	// A worst latency of 0 is shown in words; any other is converted to a time with the session's
	// sample rate.
	_route_latency_value.set_text (wrl ? VELMOR_UI_UTILS::samples_as_time_string (wrl, _session->sample_rate (), false) : std::string (_("No Latency")));
	_ambiguous_latency = _session->engine ().check_for_ambiguous_latency (true);
}

void
ApplicationBar::cue_ffwd_state_clicked ()
{
	/* bit 0 of the session's cue behaviour: cue markers trigger their cues;
	 * the editor's command when there is an editor */
	if (!_session) {
		return;
	}
	if (PublicEditor* e = PublicEditor::instance ()) {
		e->toggle_cue_behavior ();
	} else {
		// The exclusive or flips this one bit and keeps the others: 3 becomes 2, and 2 becomes 3
		// again.
		_session->config.set_cue_behavior (VELMOR::CueBehavior (_session->config.get_cue_behavior () ^ VELMOR::FollowCues));
	}
}

void
ApplicationBar::cue_rec_state_clicked ()
{
	/* the engine's change signal brings the new state back to the button */
	VELMOR::TriggerBox::set_cue_recording (!VELMOR::TriggerBox::_cue_recording.load ());
}

void
ApplicationBar::cue_rec_state_changed ()
{
	light (_cue_rec_button, VELMOR::TriggerBox::_cue_recording.load ());
}

// A right click opens the transport masters window. Other buttons return false and go on to the
// button's own action. The window's toggle is set and not flipped, so a second right click does
// not close it.
bool
ApplicationBar::sync_button_clicked (GdkEventButton* ev)
{
	if (ev->button != 3) {
		return false;
	}
	if (Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Window", "toggle-transport-masters", false)) {
		a->set_active (true);
	}
	return true;
}

// Decides whether a press on a script button edits its slot. A right click does, and so does a
// left click on an empty slot; with the tertiary modifier the slot is emptied, otherwise a script
// is chosen for it. Other presses, and any press without a session, return false and go on to the
// button.
bool
ApplicationBar::bind_lua_action_script (GdkEventButton* ev, int slot)
{
	if (!_session) {
		return false;
	}
	LuaInstance* li = LuaInstance::instance ();
	std::string name;
	// A left click on slot 3 with a script makes lua_action_name true, so the bracket is false and
	// the press is passed on. With the slot empty the bracket is true and the code below runs. A
	// middle click is passed on in both cases.
	if (ev->button != 3 && !(ev->button == 1 && !li->lua_action_name (slot, name))) {
		/* a left click on a filled slot runs its script through the action */
		return false;
	}
	if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::TertiaryModifier)) {
		li->remove_lua_action (slot);
	} else if (Gtk::Window* w = dynamic_cast<Gtk::Window*> (get_toplevel ())) {
		li->interactive_add (*w, LuaInstance::EditorAction, slot);
	}
	return true;
}

void
ApplicationBar::action_script_changed (int slot, std::string const& name)
{
	if (slot < 0 || slot >= LuaInstance::max_actions) {
		return;
	}
	/* the first twelve slots have a button here */
	if (slot < 12) {
		show_action_script (slot, name);
	}
	/* the slot's action has its new label: open key editors list it so */
	KeyEditor::UpdateBindings (); /* EMIT SIGNAL */
}

// Sets a script button's text, icon and sensitivity look from its slot. An empty name means an
// empty slot.
void
ApplicationBar::show_action_script (int slot, std::string const& name)
{
	LuaActionButton& b = _action_script_call_btn[slot];
	b.set_icon_slot (!name.empty () && LuaInstance::instance ()->lua_action_has_icon (slot) ? slot : -1);
	if (!name.empty ()) {
		b.set_text (name.substr (0, 1));
	} else {
		std::ostringstream t;
		// Hexadecimal keeps the number to one character for all twelve buttons: slot 8 shows 9,
		// slot 9 shows a and slot 11 shows c.
		t << std::hex << (slot + 1);
		b.set_text (t.str ());
	}
	if (Glib::RefPtr<Gtk::Action> a = b.get_related_action ()) {
		const int vs = (int) b.visual_state ();
		// The bit worth 4 is set when the action is insensitive and cleared when it is not, and
		// the other bits are kept: a state of 5 becomes 1 for a sensitive action, and 1 becomes 5
		// for an insensitive one.
		b.set_visual_state (Zedor2ezu::VisualState (a->get_sensitive () ? (vs & ~4) : (vs | 4)));
	}
}

bool
ApplicationBar::roll_will_loop_clicked (GdkEventButton*)
{
	// Only the setting is flipped; parameter_changed lights the button when the change is
	// reported. Returning true keeps the button's default handler from acting on the press as
	// well.
	VELMOR::Config->set_roll_will_loop (!VELMOR::Config->get_roll_will_loop ());
	return true;
}
