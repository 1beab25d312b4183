#include <sstream>

#include <gtkmm/action.h>
#include <gtkmm/toggleaction.h>

#include "zelt/compose.h"
#include "zelt/i18n.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/cues/trigger.h"
#include "velmor/session/session.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"

#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/actions.h"
#include "zedor2ezu/gtk_ui.h"

#include "app/actions.h"
#include "app/velmor_ui.h"
#include "config/i18n.h"
#include "config/timers.h"
#include "config/ui_config.h"
#include "config/utils.h"
#include "scripting/luainstance.h"
#include "transport/application_bar.h"
#include "transport/time_info_box.h"
#include "strips/level_meter.h"
#include "strips/velmor_meter.h"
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
	b.CairoWidget::set_active_state (yn ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
}

} // namespace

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
{
	_record_mode_strings = { _("Layered"), _("Non-Lyr"), _("Snd+Snd") };
	_ui_config_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &ApplicationBar::parameter_changed));
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->UIActionsReady.connect (_forever_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::ui_actions_ready, this), Zedor2ezu::UI::instance ());
	}
	VELMOR::Config->ParameterChanged.connect (_forever_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::parameter_changed, this, std::placeholders::_1), Zedor2ezu::UI::instance ());

	_transport_ctrl.setup (VELMOR_UI::theVelmorUI, false);
	for (size_t i = 0; i < _record_mode_strings.size (); ++i) {
		VELMOR::RecordMode m = (VELMOR::RecordMode) i;
		_record_mode_selector.add_menu_elem (_record_mode_strings[i], [this, m] () { set_record_mode (m); });
	}
	_record_mode_selector.set_active (_record_mode_strings[0]);
	_record_mode_selector.set_sizing_texts (_record_mode_strings);

	_sync_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &ApplicationBar::sync_button_clicked), false);
	_roll_will_loop_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &ApplicationBar::roll_will_loop_clicked), false);
	_auditioning_alert_button.signal_clicked.connect (sigc::mem_fun (*this, &ApplicationBar::audition_alert_clicked));
	_auditioning_alert_button.set_name ("alert button");
	_solo_alert_button.set_name ("rude solo");
	_feedback_alert_button.set_name ("feedback alert");
	_engine_setup_button.set_text (ZELT::sgettext (_("EngineSetup|Audio/MIDI")));
	_preferences_button.set_icon (VelmorIcon::Config);
	_add_marker_button.set_icon (VelmorIcon::PlusSign);
	_remove_marker_button.set_icon (VelmorIcon::CloseCross);
	_prev_marker_button.set_icon (VelmorIcon::ScrollPrevious);
	_next_marker_button.set_icon (VelmorIcon::ScrollNext);
	_shuttle.vari_button ().set_icon (VelmorIcon::Icon (56));

	if (ActionManager::get_action ("Transport", "Roll", false)) {
		/* the actions came before this bar */
		ui_actions_ready ();
	}
	layout ();
}

ApplicationBar::~ApplicationBar ()
{
	_blink_connection.disconnect ();
	_point_zero_something_second_connection.disconnect ();
	delete _editor_meter;
	_ui_config_connection.disconnect ();
	delete _time_info_box;
	_time_info_box = nullptr;
}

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
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (b.group, b.name, false)) {
			b.button->set_related_action (a);
		}
	}
	if (Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Window", "toggle-audio-midi-setup", false)) {
		_engine_setup_button.set_related_action (a);
	}
	LuaInstance::instance ()->ActionChanged.connect (sigc::mem_fun (*this, &ApplicationBar::action_script_changed));
	for (int i = 0; i < 12; ++i) {
		VelmorButton& b = _action_script_call_btn[i];
		b.set_name ("lua action button");
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("LuaAction", ZELT::string_compose ("script-%1", i + 1), false)) {
			b.set_related_action (a);
		}
		b.signal_button_press_event ().connect ([this, i] (GdkEventButton* ev) { return bind_lua_action_script (ev, i); }, false);
		b.set_sizing_text ("88");
		/* its text and look from the slot as it is now */
		std::string name;
		LuaInstance::instance ()->lua_action_name (i, name);
		action_script_changed (i, name);
	}
	setup_tooltips ();
}

void
ApplicationBar::setup_tooltips ()
{
	auto tip = [] (Gtk::Widget& w, std::string const& t) { set_tooltip (w, t); };
	tip (_record_mode_selector, _("<b>Layered</b>: New recordings will be added as regions on a layer atop existing regions.\n<b>Non Layered</b>: The underlying region will be spliced and replaced with the newly recorded region.\n<b>SoundOnSound</b>: Behaves like <i>Layered</i>, except underlying regions will be audible."));
	tip (_primary_clock, _("<b>Primary Clock</b> right-click to set display mode. Click to edit, click+drag a digit or mouse-over+scroll wheel to modify.\nText edits: right-to-left overwrite <tt>Esc</tt>: cancel; <tt>Enter</tt>: confirm; postfix the edit with '+' or '-' to enter delta times.\n"));
	tip (_secondary_clock, _("<b>Secondary Clock</b> right-click to set display mode. Click to edit, click+drag a digit or mouse-over+scroll wheel to modify.\nText edits: right-to-left overwrite <tt>Esc</tt>: cancel; <tt>Enter</tt>: confirm; postfix the edit with '+' or '-' to enter delta times.\n"));
	tip (_auditioning_alert_button, _("When active, auditioning is taking place.\nClick to stop the audition"));
	tip (_feedback_alert_button, _("When lit, there is a ports connection issue, leading to feedback loop or ambiguous alignment.\nThis is caused by connecting an output back to some input (feedback), or by multiple connections from a source to the same output via different paths (ambiguous latency, record alignment)."));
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

void
ApplicationBar::layout ()
{
	_solo_alert_button.set_text (_("Clear Solos"));
	_punch_in_button.set_text (ZELT::sgettext (_("PunchIn|In")));
	_punch_out_button.set_text (ZELT::sgettext (_("PunchOut|Out")));
	_auto_return_button.set_text (ZELT::sgettext (_("AutoReturn|Ret")));
	_roll_will_loop_button.set_text (ZELT::sgettext (_("RollWillLoop|Loop")));
	_auto_input_button.set_text (ZELT::sgettext (_("AutoInput|In")));
	_click_on_rec_button.set_text (ZELT::sgettext (_("ClickOnRec|Rec")));
	for (VelmorButton* b : { &_punch_in_button, &_punch_out_button, &_auto_return_button, &_roll_will_loop_button, &_auto_input_button, &_click_on_rec_button }) {
		b->set_name ("transport option button");
	}

	Gtk::Table& t = _transport_table;
	t.set_spacings (2);
	t.set_border_width (2);
	const Gtk::AttachOptions F = Gtk::FILL;
	const Gtk::AttachOptions S = Gtk::SHRINK;
	int col = 0;
	/* the transport buttons, each with its option beneath it */
	struct Column {
		Gtk::Widget* top;
		Gtk::Widget* bottom;
	};
	const Column cols[] = {
		{ &_transport_ctrl.stop_button, &_auto_return_button },
		{ &_transport_ctrl.roll_button, &_shuttle.vari_button () },
		{ &_transport_ctrl.auto_loop_button, &_roll_will_loop_button },
		{ &_transport_ctrl.rec_button, &_record_mode_selector },
		{ &_transport_ctrl.click_button, &_click_on_rec_button },
	};
	for (auto const& c : cols) {
		t.attach (*c.top, col, col + 1, 0, 1, F, S);
		t.attach (*c.bottom, col, col + 1, 1, 2, F, S);
		++col;
	}
	/* punch in/out over auto input */
	t.attach (_punch_in_button, col, col + 1, 0, 1, F, S);
	t.attach (_punch_out_button, col + 1, col + 2, 0, 1, F, S);
	t.attach (_auto_input_button, col, col + 2, 1, 2, F, S);
	col += 2;
	/* the primary clock, its info beneath */
	t.attach (_primary_clock, col, col + 2, 0, 1, F, S);
	t.attach (_primary_clock._left_info_button, col, col + 1, 1, 2, F, S);
	t.attach (_primary_clock._right_info_button, col + 1, col + 2, 1, 2, F, S);
	col += 2;
	t.attach (_clock_spacer, col, col + 1, 0, 2, S, F);
	++col;
	/* the secondary clock over the shuttle and its speed display */
	t.attach (_secondary_clock, col, col + 2, 0, 1, F, S);
	t.attach (_shuttle, col, col + 2, 1, 2, F, F);
	col += 2;
	/* the sync button over the shuttle's speed display */
	t.attach (_sync_button, col, col + 1, 0, 1, F, S);
	t.attach (_shuttle.info_button (), col, col + 1, 1, 2, F, S);
	++col;
	_time_info_box = new TimeInfoBox ("ToolbarTimeInfo", false);
	t.attach (*_time_info_box, col, col + 1, 0, 2, F, S);
	++col;
	/* the marker buttons */
	t.attach (_prev_marker_button, col, col + 1, 0, 1, F, S);
	t.attach (_next_marker_button, col + 1, col + 2, 0, 1, F, S);
	t.attach (_add_marker_button, col, col + 1, 1, 2, F, S);
	t.attach (_remove_marker_button, col + 1, col + 2, 1, 2, F, S);
	col += 2;
	/* the mini locator over the alerts */
	t.attach (_mini_locator, col, col + 3, 0, 1, F | Gtk::EXPAND, F);
	t.attach (_solo_alert_button, col, col + 1, 1, 2, F, S);
	t.attach (_auditioning_alert_button, col + 1, col + 2, 1, 2, F, S);
	t.attach (_feedback_alert_button, col + 2, col + 3, 1, 2, F, S);
	col += 3;
	t.attach (_engine_setup_button, col, col + 1, 0, 1, F, S);
	t.attach (_preferences_button, col, col + 1, 1, 2, F, S);
	++col;
	/* plug-in delay compensation and the channel strip's lookahead */
	_latency_disable_button.set_text (_("Disable PDC"));
	_lookahead_button.set_text (ZELT::sgettext (_("Lookahead|Look Ahead")));
	t.attach (_latency_disable_button, col, col + 1, 0, 1, F, S);
	t.attach (_lookahead_button, col, col + 1, 1, 2, F, S);
	++col;
	/* the monitor section's dim, mono and mute */
	_monitor_dim_button.set_text (ZELT::sgettext (_("MonitorDim|Dim")));
	_monitor_mono_button.set_text (ZELT::sgettext (_("MonitorMono|Mono")));
	_monitor_mute_button.set_text (ZELT::sgettext (_("MonitorMute|Mute")));
	t.attach (_monitor_dim_button, col, col + 1, 0, 1, F, S);
	t.attach (_monitor_mono_button, col + 1, col + 2, 0, 1, F, S);
	t.attach (_monitor_mute_button, col, col + 2, 1, 2, F, S);
	col += 2;
	/* whether cue markers trigger their cues */
	_cue_rec_button.signal_clicked.connect (sigc::mem_fun (*this, &ApplicationBar::cue_rec_state_clicked));
	_cue_play_button.signal_clicked.connect (sigc::mem_fun (*this, &ApplicationBar::cue_ffwd_state_clicked));
	_cue_rec_button.set_name ("record enable button");
	t.attach (_cue_rec_button, col, col + 1, 0, 1, F, S);
	t.attach (_cue_play_button, col, col + 1, 1, 2, F, S);
	VELMOR::TriggerBox::CueRecordingChanged.connect (_forever_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::cue_rec_state_changed, this), Zedor2ezu::UI::instance ());
	cue_rec_state_changed ();
	++col;
	/* the master's meter over its peak display */
	t.attach (_editor_meter_table, col, col + 1, 0, 1, F, F);
	t.attach (_editor_meter_peak_display, col, col + 1, 1, 2, F, S);
	_editor_meter_peak_display.set_name ("meterbridge peakindicator");
	_editor_meter_peak_display.set_can_focus (false);
	_editor_meter_peak_display.signal_button_release_event ().connect ([] (GdkEventButton* ev) {
		if (ev->button == 1) {
			VelmorMeter::ResetAllPeakDisplays ();
		}
		return false;
	}, false);
	VelmorMeter::ResetAllPeakDisplays.connect_same_thread (_forever_connections, [this] () { reset_peak_display (); });
	++col;
	/* the action scripts, two rows of six */
	for (int i = 0; i < 12; ++i) {
		_action_script_table.attach (_action_script_call_btn[i], i % 6, i % 6 + 1, i / 6, i / 6 + 1, F, S);
	}
	_action_script_table.set_spacings (1);
	t.attach (_action_script_table, col, col + 1, 0, 2, F, S);
	++col;
	/* the page's navigation: the four page buttons over their captions, and
	 * the pane switches in the edges grid (the page fills the holders) */
	struct Light {
		int holder;
		char const* caption;
	};
	for (Light const& l : { Light { 5, N_("Window|Cue") }, Light { 3, N_("Window|Record") }, Light { 6, N_("Window|Edit") }, Light { 7, N_("Window|Mix") } }) {
		Gtk::Label* sep = Gtk::manage (new Gtk::Label (""));
		t.attach (*sep, col, col + 1, 0, 2, S, F, 2, 0);
		++col;
		VelmorButton* cap = Gtk::manage (new VelmorButton (ZELT::sgettext (_(l.caption))));
		cap->set_name ("transport option button");
		cap->set_can_focus (false);
		_editor_lights[l.holder].set_name ("EditorLight");
		t.attach (_editor_lights[l.holder], col, col + 1, 0, 1, F, S);
		t.attach (*cap, col, col + 1, 1, 2, F, S);
		++col;
	}
	Gtk::Label* edge_sep = Gtk::manage (new Gtk::Label (""));
	t.attach (*edge_sep, col, col + 1, 0, 2, S, F, 4, 0);
	++col;
	Gtk::Table* edges = Gtk::manage (new Gtk::Table (2, 2, false));
	edges->set_name ("EditorLight");
	edges->attach (_editor_lights[0], 0, 1, 0, 1, F | Gtk::EXPAND, F | Gtk::EXPAND);
	edges->attach (_editor_lights[2], 1, 2, 0, 1, F | Gtk::EXPAND, F | Gtk::EXPAND);
	edges->attach (_editor_lights[1], 0, 2, 1, 2, F | Gtk::EXPAND, F | Gtk::EXPAND);
	VelmorButton* edges_caption = Gtk::manage (new VelmorButton (_("Edges")));
	edges_caption->set_name ("transport option button");
	edges_caption->set_can_focus (false);
	t.attach (*edges, col, col + 1, 0, 1, F, S);
	t.attach (*edges_caption, col, col + 1, 1, 2, F, S);
	for (auto& l : _editor_lights) {
		l.set_no_show_all (true);
	}

	/* the mini locator takes what width the bar has to spare */
	pack_start (t, true, true);
	show_all ();
	_auditioning_alert_button.hide ();
	_feedback_alert_button.hide ();
	_have_layout = true;
	repack_transport_hbox ();
	update_sync_button_text ();
}

void
ApplicationBar::repack_transport_hbox ()
{
	/* the parts people may hide, by the GUI options */
	UIConfiguration& uic = UIConfiguration::instance ();
	auto show = [] (Gtk::Widget& w, bool yn) {
		/* a show_all of the page keeps hands off: these follow their options */
		w.set_no_show_all (true);
		if (yn) {
			w.show ();
		} else {
			w.hide ();
		}
	};
	show (_punch_in_button, uic.get_show_toolbar_recpunch ());
	show (_punch_out_button, uic.get_show_toolbar_recpunch ());
	show (_auto_input_button, uic.get_show_toolbar_recpunch ());
	show (_sync_button, uic.get_show_toolbar_sync ());
	show (_shuttle.info_button (), uic.get_show_toolbar_sync ());
	if (_time_info_box) {
		show (*_time_info_box, uic.get_show_toolbar_selclock ());
	}
	show (_mini_locator, uic.get_show_mini_timeline ());
	show (_action_script_table, uic.get_action_table_columns () > 0);
	show (_latency_disable_button, uic.get_show_toolbar_latency ());
	show (_lookahead_button, uic.get_show_toolbar_latency () && uic.get_show_toolbar_lookahead ());
	for (VelmorButton* b : { &_monitor_dim_button, &_monitor_mono_button, &_monitor_mute_button }) {
		show (*b, uic.get_show_toolbar_monitoring ());
	}
	show (_cue_rec_button, uic.get_show_toolbar_cuectrl ());
	show (_cue_play_button, uic.get_show_toolbar_cuectrl ());
	show (_editor_meter_table, uic.get_show_editor_meter () && _editor_meter);
	show (_editor_meter_peak_display, uic.get_show_editor_meter () && _editor_meter);
}

void
ApplicationBar::rebuild_editor_meter ()
{
	if (_editor_meter) {
		_editor_meter_table.remove (*_editor_meter);
		delete _editor_meter;
		_editor_meter = nullptr;
	}
	std::shared_ptr<VELMOR::Route> master = _session ? _session->master_out () : nullptr;
	if (master && master->output () && master->output ()->n_ports ().n_audio () > 0) {
		_editor_meter = new LevelMeterHBox (_session);
		_editor_meter->set_meter (master->shared_peak_meter ().get ());
		_editor_meter->clear_meters ();
		_editor_meter->setup_meters (30, 10, 6);
		_editor_meter_table.attach (*_editor_meter, 0, 1, 0, 1, Gtk::FILL, Gtk::FILL);
		_editor_meter->show ();
	}
	_clear_editor_meter = true;
	if (_have_layout) {
		repack_transport_hbox ();
	}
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
	_clear_editor_meter = true;
}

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
	if (uic.get_no_strobe ()) {
		return;
	}
	const float peak = _editor_meter->update_meters ();
	if (_ticks_until_peaks > 0) {
		--_ticks_until_peaks;
		if (_ticks_until_peaks > 0) {
			return;
		}
		_editor_meter->clear_meters (false);
		return;
	}
	if (peak > uic.get_meter_peak () && !_editor_meter_peaked) {
		_editor_meter_peak_display.set_active_state (Zedor2ezu::ExplicitActive);
		_editor_meter_peaked = true;
	}
}

void
ApplicationBar::on_parent_changed (Gtk::Widget* old)
{
	Gtk::HBox::on_parent_changed (old);
}

void
ApplicationBar::focus_on_clock ()
{
	_primary_clock.focus ();
}

void
ApplicationBar::set_transport_sensitivity (bool yn)
{
	ActionManager::set_sensitive (ActionManager::transport_sensitive_actions, yn);
	_shuttle.set_sensitive (yn);
}

void
ApplicationBar::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (s) {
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
		_blink_connection.disconnect ();
		_point_zero_something_second_connection.disconnect ();
		rebuild_editor_meter ();
		update_sync_button_text ();
		return;
	}
	rebuild_editor_meter ();
	_point_zero_something_second_connection.disconnect ();
	_point_zero_something_second_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &ApplicationBar::every_point_zero_something_seconds));
	Zedor2ezu::UI* gui = Zedor2ezu::UI::instance ();
	_session->TransportStateChange.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::map_transport_state, this), gui);
	_session->config.ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::parameter_changed, this, std::placeholders::_1), gui);
	_session->SoloActive.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::soloing_changed, this, std::placeholders::_1), gui);
	_session->AuditionActive.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::auditioning_changed, this, std::placeholders::_1), gui);
	_session->FeedbackDetected.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::feedback_detected, this), gui);
	_session->SuccessfulGraphSort.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::successful_graph_sort, this), gui);
	if (VELMOR::TransportMasterManager::exists ()) {
		VELMOR::TransportMasterManager::instance ().CurrentChanged.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::update_sync_button_text, this), gui);
	}
	_session->LatencyUpdated.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ApplicationBar::session_latency_updated, this, true), gui);
	session_latency_updated (true);
	for (auto p : { "record-mode", "external-sync", "sync-source", "roll-will-loop", "cue-behavior" }) {
		parameter_changed (p);
	}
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
		_session->config.set_record_mode (m);
	}
}

void
ApplicationBar::update_sync_button_text ()
{
	std::shared_ptr<VELMOR::TransportMaster> tm;
	if (VELMOR::TransportMasterManager::exists ()) {
		tm = VELMOR::TransportMasterManager::instance ().current ();
	}
	if (!_session) {
		_sync_button.set_text (tm ? tm->display_name (true) : std::string (_("Int.")));
		set_tooltip (_sync_button, _("Waiting for session to load.."));
		return;
	}
	if (_session->config.get_external_sync () && tm) {
		_sync_button.set_text (tm->display_name (true));
	} else {
		_sync_button.set_text (_("Int."));
	}
	if (_session->config.get_video_pullup () != 0.0f && tm && tm->type () == VELMOR::Engine) {
		set_tooltip (_sync_button, _("External sync is not possible: video pull up/down is set"));
	} else {
		set_tooltip (_sync_button, _("Enable/Disable external positional sync"));
	}
}

void
ApplicationBar::parameter_changed (std::string p)
{
	if (p == "show-toolbar-recpunch" || p == "show-toolbar-sync" || p == "show-toolbar-selclock" || p == "show-mini-timeline" || p == "action-table-columns" || p == "show-editor-meter" ||
	    p == "show-toolbar-latency" || p == "show-toolbar-lookahead" || p == "show-toolbar-monitoring" || p == "show-toolbar-cuectrl") {
		if (_have_layout) {
			repack_transport_hbox ();
		}
	} else if (p == "external-sync" || p == "sync-source") {
		update_sync_button_text ();
		if (!_session || !_session->config.get_external_sync ()) {
			light (_sync_button, false);
		}
	} else if (p == "record-mode") {
		if (_session) {
			const int m = (int) _session->config.get_record_mode ();
			if (m >= 0 && m < (int) _record_mode_strings.size ()) {
				_record_mode_selector.set_active (_record_mode_strings[m]);
			}
		}
	} else if (p == "cue-behavior") {
		if (_session) {
			light (_cue_play_button, _session->config.get_cue_behavior () & VELMOR::FollowCues);
		}
	} else if (p == "roll-will-loop") {
		_roll_will_loop_button.set_active (VELMOR::Config->get_roll_will_loop ());
	}
}

void
ApplicationBar::blink_handler (bool onoff)
{
	/* external sync: the button blinks while the master is not locked, and is
	 * shown however the bar was set up */
	if (_session && _session->config.get_external_sync ()) {
		if (!UIConfiguration::instance ().get_show_toolbar_sync ()) {
			UIConfiguration::instance ().set_show_toolbar_sync (true);
		}
		bool locked = false;
		if (VELMOR::TransportMasterManager::exists ()) {
			if (auto tm = VELMOR::TransportMasterManager::instance ().current ()) {
				locked = tm->locked ();
			}
		}
		light (_sync_button, locked || onoff);
	}
	UIConfiguration& uic = UIConfiguration::instance ();
	if (uic.get_no_strobe () || !uic.get_blink_alert_indicators ()) {
		onoff = true;
	}
	if (!_session) {
		return;
	}
	_solo_alert_button.set_active (onoff && (_session->soloing () || _session->listening ()));
	if (_session->is_auditioning ()) {
		_auditioning_alert_button.show ();
		_auditioning_alert_button.set_active (onoff);
	} else {
		_auditioning_alert_button.set_active (false);
		_auditioning_alert_button.hide ();
	}
	if (_feedback_exists) {
		_feedback_alert_button.show ();
		_feedback_alert_button.set_active (onoff);
	} else {
		_feedback_alert_button.set_active (false);
		_feedback_alert_button.hide ();
	}
}

void
ApplicationBar::soloing_changed (bool yn)
{
	if (_solo_alert_button.get_active () != yn) {
		_solo_alert_button.set_active (yn);
	}
}

void
ApplicationBar::auditioning_changed (bool onoff)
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
	_feedback_exists = true;
}

void
ApplicationBar::successful_graph_sort ()
{
	_feedback_exists = false;
}

void
ApplicationBar::session_latency_updated (bool for_playback)
{
	if (!for_playback) {
		return;
	}
	if (!_session) {
		_route_latency_value.set_text ("--");
		return;
	}
	const VELMOR::samplecnt_t wrl = _session->worst_route_latency ();
	_route_latency_value.set_text (wrl ? VELMOR_UI_UTILS::samples_as_time_string (wrl, _session->sample_rate (), false) : std::string (_("No Latency")));
}

void
ApplicationBar::cue_ffwd_state_clicked ()
{
	/* bit 0 of the session's cue behaviour: cue markers trigger their cues */
	if (_session) {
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

bool
ApplicationBar::bind_lua_action_script (GdkEventButton* ev, int slot)
{
	if (!_session) {
		return false;
	}
	LuaInstance* li = LuaInstance::instance ();
	std::string name;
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
	if (slot < 0 || slot > 11) {
		return;
	}
	VelmorButton& b = _action_script_call_btn[slot];
	if (!name.empty ()) {
		b.set_text (name.substr (0, 1));
	} else {
		std::ostringstream t;
		t << std::hex << (slot + 1);
		b.set_text (t.str ());
	}
	if (Glib::RefPtr<Gtk::Action> a = b.get_related_action ()) {
		const int vs = (int) b.visual_state ();
		b.set_visual_state (Zedor2ezu::VisualState (a->get_sensitive () ? (vs & ~4) : (vs | 4)));
	}
}

bool
ApplicationBar::roll_will_loop_clicked (GdkEventButton*)
{
	VELMOR::Config->set_roll_will_loop (!VELMOR::Config->get_roll_will_loop ());
	return true;
}
