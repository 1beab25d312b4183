/*
 * Keeps toggle actions and configuration settings in step, in both directions. A handler copies
 * its action's state into the session's, the user's or the GUI's settings; a changed setting comes
 * back by name to parameter_changed, which sets the action and applies side effects such as new
 * widget styles or restarted clocks. Because setting an action can run its handler again, several
 * handlers compare before they write or are held off by a flag. A session has to pass through
 * setup_session_options so that its changes arrive here and its present values show.
 */
#include <cassert>

#include <gtk/gtk.h>
#include <glibmm/main.h>
#include <gtkmm/toggleaction.h>

#include "velmor/process/latent.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/plugins/lv2_plugin.h"
#include "velmor/session/session.h"
#include "velmor/config/session_configuration.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/cairo_theme.h"
#include "zedor2ezu/utils.h"
#include "zedor2ezu/visibility_tracker.h"

#include "waveview/wave_view.h"

#include "config/ui_config.h"
#include "windows/velmor_message_dialog.h"

#include "program/actions.h"
#include "program/program.h"
#include "app/support/screensaver.h"
#include "app/ui/velmor_ui.h"
#include "editing/editor/public_editor.h"
#include "video/video_timeline_editor.h"

using namespace std;
using namespace ActionManager;

namespace {

// Null when no such action is registered, so callers test the result before using it.
Glib::RefPtr<Gtk::ToggleAction>
toggle (const char* group, const char* name)
{
	return get_toggle_action (group, name, false);
}

void
set_sensitive_by_name (const char* group, const char* name, bool yn)
{
	if (Glib::RefPtr<Gtk::Action> act = get_action (group, name, false)) {
		act->set_sensitive (yn);
	}
}

/* set while the external-sync switch is put back after a refusal */
bool restoring_external_sync = false;

/* whether the session follows the engine's own transport (the master of
 * kind 0); before the masters exist, the configured sync source says */
bool
engine_is_sync_source ()
{
	if (VELMOR::TransportMasterManager::exists ()) {
		// A manager that has no current master falls through to the configured source as well.
		if (std::shared_ptr<VELMOR::TransportMaster> tm = VELMOR::TransportMasterManager::instance ().current ()) {
			return tm->type () == VELMOR::Engine;
		}
	}
	return VELMOR::Config && VELMOR::Config->get_sync_source () == VELMOR::Engine;
}

} // namespace

/* session options through slots bound to the current session */
#define SESSION_TOGGLE(fn, action, var)                                                              \
	void VELMOR_UI::fn ()                                                                            \
	{                                                                                                \
		if (!_session) {                                                                             \
			return;                                                                                  \
		}                                                                                            \
		VELMOR::SessionConfiguration* c = &_session->config;                                         \
		toggle_config_state_foo ("Transport", action,                                                \
		                         [c] (bool v) { return c->set_##var (v); },                          \
		                         [c] () { return c->get_##var (); });                                \
	}

// The third argument is pasted into the accessor names: auto_input becomes set_auto_input and
// get_auto_input on the session's configuration. Each of these handlers does nothing without a
// session.
SESSION_TOGGLE (toggle_time_master, "ToggleTimeMaster", jack_time_master)
SESSION_TOGGLE (auto_input_action_toggled, "ToggleAutoInput", auto_input)
SESSION_TOGGLE (auto_play_action_toggled, "ToggleAutoPlay", auto_play)
SESSION_TOGGLE (auto_return_action_toggled, "ToggleAutoReturn", auto_return)

void
VELMOR_UI::toggle_external_sync ()
{
	// The flag ends the re-entry caused by the idle callback below, which would otherwise bring up
	// the refusal again.
	if (!_session || restoring_external_sync) {
		return;
	}
	const char* refusal = nullptr;
	// With the engine as source, only a pull-up of 0 together with a speed of 1.0 passes; if both
	// are off, the pull-up is the one reported. With another source neither value matters.
	if (_session->config.get_video_pullup () != 0.0f && engine_is_sync_source ()) {
		refusal = _("It is not possible to use JACK as the sync source\n when the pull up/down setting is non-zero.");
	} else if (_session->default_play_speed () != 1.0 && engine_is_sync_source ()) {
		refusal = _("It is not possible to use JACK as the sync source\n when the vari-speed is enabled.");
	}
	if (refusal) {
		VelmorMessageDialog msg (refusal);
		msg.run ();
		/* the switch shows what the session does again, once this
		 * activation is over (another one now would run this again) */
		Glib::signal_idle ().connect_once ([this] () {
			Glib::RefPtr<Gtk::ToggleAction> tact = toggle ("Transport", "ToggleExternalSync");
			// The session is tested again because it may have gone by the time the idle callback
			// runs.
			if (_session && tact) {
				restoring_external_sync = true;
				tact->set_active (_session->config.get_external_sync ());
				restoring_external_sync = false;
			}
		});
		return;
	}
	VELMOR::SessionConfiguration* c = &_session->config;
	toggle_config_state_foo ("Transport", "ToggleExternalSync",
	                         [c] (bool v) { return c->set_external_sync (v); },
	                         [c] () { return c->get_external_sync (); });
	if (VELMOR::Config) {
		// Announced by hand, although the source itself was not changed: parameter_changed answers
		// this name by working out the switch's sensitivity again and renewing the fps timeout.
		VELMOR::Config->ParameterChanged ("sync-source");
	}
}

// These options belong to the user's configuration, or for follow-edits to the GUI's, and not to a
// session, so unlike the toggles above they need no session to be open.
void VELMOR_UI::toggle_send_mtc () { toggle_config_state ("Options", "SendMTC", &VELMOR::RCConfiguration::set_send_mtc, &VELMOR::RCConfiguration::get_send_mtc); }
void VELMOR_UI::toggle_send_mmc () { toggle_config_state ("Options", "SendMMC", &VELMOR::RCConfiguration::set_send_mmc, &VELMOR::RCConfiguration::get_send_mmc); }
void VELMOR_UI::toggle_send_midi_clock () { toggle_config_state ("Options", "SendMidiClock", &VELMOR::RCConfiguration::set_send_midi_clock, &VELMOR::RCConfiguration::get_send_midi_clock); }
void VELMOR_UI::toggle_use_mmc () { toggle_config_state ("Options", "UseMMC", &VELMOR::RCConfiguration::set_mmc_control, &VELMOR::RCConfiguration::get_mmc_control); }
void VELMOR_UI::click_action_toggled () { toggle_config_state ("Transport", "ToggleClick", &VELMOR::RCConfiguration::set_clicking, &VELMOR::RCConfiguration::get_clicking); }
void VELMOR_UI::click_on_rec_action_toggled () { toggle_config_state ("Transport", "ToggleClickOnRec", &VELMOR::RCConfiguration::set_click_record_only, &VELMOR::RCConfiguration::get_click_record_only); }
void VELMOR_UI::follow_edits_action_toggled () { toggle_config_state ("Transport", "ToggleFollowEdits", &UIConfiguration::set_follow_edits, &UIConfiguration::get_follow_edits); }

// Changes one bit of the monitoring choice and keeps the other. With m at 1, switching the disk
// action on gives 1 | 2 = 3; switching the input action off then gives 3 & ~1 = 2. When the bit
// already agrees with the action nothing is written, which ends the loop when parameter_changed
// sets the actions from the configuration.
static void
toggle_monitoring_bit (VELMOR::Session* s, const char* name, uint32_t bit)
{
	if (!s) {
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle ("Transport", name);
	if (!tact) {
		return;
	}
	uint32_t m = (uint32_t) s->config.get_session_monitoring ();
	const bool state = tact->get_active ();
	if (state == ((m & bit) != 0)) {
		return;
	}
	m = state ? (m | bit) : (m & ~bit);
	s->config.set_session_monitoring (VELMOR::MonitorChoice (m));
}

void VELMOR_UI::toggle_session_monitoring_in () { toggle_monitoring_bit (_session, "SessionMonitorIn", 1); }
void VELMOR_UI::toggle_session_monitoring_disk () { toggle_monitoring_bit (_session, "SessionMonitorDisk", 2); }

void
VELMOR_UI::punch_action_toggled ()
{
	// Set while parameter_changed clears the combined switch because one end went off; passing
	// that on would switch the other end off too.
	if (ignore_dual_punch) {
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> both = toggle ("Transport", "TogglePunch");
	Glib::RefPtr<Gtk::ToggleAction> in = toggle ("Transport", "TogglePunchIn");
	Glib::RefPtr<Gtk::ToggleAction> out = toggle ("Transport", "TogglePunchOut");
	if (!both || !in || !out) {
		return;
	}
	in->set_active (both->get_active ());
	out->set_active (both->get_active ());
}

void
VELMOR_UI::punch_in_action_toggled ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle ("Transport", "TogglePunchIn");
	// Written only on a difference: parameter_changed sets this action from the same setting, and
	// without the test the two could keep calling each other. The punch-out handler below follows
	// the same rule.
	if (_session && tact && tact->get_active () != _session->config.get_punch_in ()) {
		_session->config.set_punch_in (tact->get_active ());
	}
}

void
VELMOR_UI::punch_out_action_toggled ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle ("Transport", "TogglePunchOut");
	if (_session && tact && tact->get_active () != _session->config.get_punch_out ()) {
		_session->config.set_punch_out (tact->get_active ());
	}
}

void
VELMOR_UI::toggle_video_sync ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle ("Transport", "ToggleVideoSync");
	if (_session && tact) {
		_session->config.set_use_video_sync (tact->get_active ());
	}
}

void
VELMOR_UI::toggle_praxel_lookahead ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle ("Main", "TogglePraxelLookahead");
	if (_session && tact) {
		// The setting is named differently from the action; its changes come back to
		// parameter_changed as "channelstrip-lookahead".
		_session->config.set_channelstrip_lookahead (tact->get_active ());
	}
}

void
VELMOR_UI::toggle_latency_switch ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact = toggle ("Main", "ToggleLatencyCompensation");
	if (!tact) {
		return;
	}
	/* active means "disabled": the engine then runs with zero latency;
	 * force_zero_latency announces only a change */
	VELMOR::Latent::force_zero_latency (tact->get_active ());
}

void
VELMOR_UI::setup_session_options ()
{
	if (!_session) {
		return;
	}
	// Connected before the present values are mapped below, so a change made in between is not
	// missed. The connection is held in _session_connections, to be dropped with the session's
	// others.
	_session->config.ParameterChanged.connect (_session_connections, ZELT::MISSING_INVALIDATOR,
	                                           [this] (std::string p) { parameter_changed (p); }, this);
	std::function<void (std::string)> pc = [this] (std::string p) { parameter_changed (p); };
	_session->config.map_parameters (pc);
}

// Takes names from the session's, the user's and the GUI's configurations in one chain, so it can
// run with no session; the branches that read session settings test for one first. A name without
// a branch is ignored.
void
VELMOR_UI::parameter_changed (std::string p)
{
	VELMOR::Session* s = _session;

	auto map_session = [] (const char* name, bool v) {
		// The value is copied into the slot, so the slot itself does not reach back into the
		// session.
		map_some_state ("Transport", name, sigc::slot<bool> ([v] () { return v; }));
	};

	if (p == "external-sync") {
		if (!s) return;
		const bool on = s->config.get_external_sync ();
		map_session ("ToggleExternalSync", on);
		// While external sync is on, auto-play and follow-edits cannot be switched; auto-return is
		// blocked only when the session is not synced to the engine. Turning sync off frees all
		// three.
		if (on) {
			set_sensitive_by_name ("Transport", "ToggleAutoPlay", false);
			set_sensitive_by_name ("Transport", "ToggleFollowEdits", false);
			if (!s->synced_to_engine ()) {
				set_sensitive_by_name ("Transport", "ToggleAutoReturn", false);
			}
		} else {
			set_sensitive_by_name ("Transport", "ToggleAutoPlay", true);
			set_sensitive_by_name ("Transport", "ToggleAutoReturn", true);
			set_sensitive_by_name ("Transport", "ToggleFollowEdits", true);
		}
	} else if (p == "sync-source") {
		synchronize_sync_source_and_video_pullup ();
		set_fps_timeout_connection ();
	} else if (p == "follow-edits") {
		map_some_state ("Transport", "ToggleFollowEdits", &UIConfiguration::get_follow_edits);
	} else if (p == "send-mtc") {
		map_some_state ("Options", "SendMTC", &VELMOR::RCConfiguration::get_send_mtc);
	} else if (p == "send-mmc") {
		map_some_state ("Options", "SendMMC", &VELMOR::RCConfiguration::get_send_mmc);
	} else if (p == "mmc-control") {
		map_some_state ("Options", "UseMMC", &VELMOR::RCConfiguration::get_mmc_control);
	} else if (p == "send-midi-clock") {
		/* mapped back like its sister options, so a loaded state shows */
		map_some_state ("Options", "SendMidiClock", &VELMOR::RCConfiguration::get_send_midi_clock);
	} else if (p == "auto-play") {
		if (s) map_session ("ToggleAutoPlay", s->config.get_auto_play ());
	} else if (p == "auto-return") {
		if (s) map_session ("ToggleAutoReturn", s->config.get_auto_return ());
	} else if (p == "auto-input") {
		if (s) map_session ("ToggleAutoInput", s->config.get_auto_input ());
	} else if (p == "jack-time-master") {
		if (s) map_session ("ToggleTimeMaster", s->config.get_jack_time_master ());
	} else if (p == "session-monitoring") {
		if (!s) return;
		const uint32_t m = (uint32_t) s->config.get_session_monitoring ();
		// m is read once, before either action is set, so a handler run by the first set_active
		// cannot alter what the second one shows.
		if (Glib::RefPtr<Gtk::ToggleAction> a = toggle ("Transport", "SessionMonitorIn")) a->set_active (m & 1);
		if (Glib::RefPtr<Gtk::ToggleAction> a = toggle ("Transport", "SessionMonitorDisk")) a->set_active (m & 2);
	} else if (p == "punch-in" || p == "punch-out") {
		if (!s) return;
		const bool in = p == "punch-in";
		const bool on = in ? s->config.get_punch_in () : s->config.get_punch_out ();
		map_session (in ? "TogglePunchIn" : "TogglePunchOut", on);
		// One end going off also clears the combined switch. With both ends on and punch-out
		// switched off, TogglePunch goes off under the flag and punch-in stays on; without the
		// flag punch_action_toggled would clear punch-in as well.
		if (!on) {
			if (Glib::RefPtr<Gtk::ToggleAction> a = toggle ("Transport", "TogglePunch")) {
				ignore_dual_punch = true;
				a->set_active (false);
				ignore_dual_punch = false;
			}
		}
	} else if (p == "clicking") {
		map_some_state ("Transport", "ToggleClick", &VELMOR::RCConfiguration::get_clicking);
	} else if (p == "click-record-only") {
		map_some_state ("Transport", "ToggleClickOnRec", &VELMOR::RCConfiguration::get_click_record_only);
	} else if (p == "use-video-sync") {
		if (s) map_session ("ToggleVideoSync", s->config.get_use_video_sync ());
	} else if (p == "channelstrip-lookahead") {
		if (s) map_some_state ("Main", "TogglePraxelLookahead", sigc::slot<bool> ([s] () { return s->config.get_channelstrip_lookahead (); }));
	} else if (p == "super-rapid-clock-update") {
		if (s) {
			// Stopped and started again so that the clocks run with the new setting.
			stop_clocking ();
			start_clocking ();
		}
	} else if (p == "show-track-meters") {
		if (editor) {
			editor->toggle_meter_updating ();
		}
	} else if (p == "use-tooltips") {
		if (UIConfiguration::instance ().get_use_tooltips ()) {
			Zedor2ezu::enable_tooltips ();
		} else {
			Zedor2ezu::disable_tooltips ();
		}
	} else if (p == "waveform-gradient-depth") {
		VelmorWaveView::WaveView::set_global_gradient_depth ((double) UIConfiguration::instance ().get_waveform_gradient_depth ());
	} else if (p == "waveform-scale") {
		VelmorWaveView::WaveView::set_global_logscaled ((int) UIConfiguration::instance ().get_waveform_scale () == 1);
	} else if (p == "waveform-shape") {
		// Only the value 1 selects the rectified shape; any other value gives the normal one.
		VelmorWaveView::WaveView::set_global_shape ((int) UIConfiguration::instance ().get_waveform_shape () == 1 ? VelmorWaveView::WaveView::Rectified : VelmorWaveView::WaveView::Normal);
	} else if (p == "show-waveform-clipping") {
		VelmorWaveView::WaveView::set_global_show_waveform_clipping (UIConfiguration::instance ().get_show_waveform_clipping ());
	} else if (p == "waveform-cache-size") {
		// The shift multiplies by 1048576, so a setting of 256 becomes 268435456. The cast to 64
		// bits comes first because 4096 already gives 4294967296, which does not fit in 32 bits.
		VelmorWaveView::WaveView::set_image_cache_size ((uint64_t) UIConfiguration::instance ().get_waveform_cache_size () << 20);
	} else if (p == "widget-prelight") {
		Zedor2ezu::CairoTheme::set_widget_prelight (UIConfiguration::instance ().get_widget_prelight ());
	} else if (p == "use-wm-visibility") {
		Zedor2ezu::VisibilityTracker::set_use_window_manager_visibility (UIConfiguration::instance ().get_use_wm_visibility ());
	} else if (p == "flat-buttons") {
		const bool v = UIConfiguration::instance ().get_flat_buttons ();
		// Resetting the styles makes GTK work out every widget's style anew, so it is done only on
		// a real change. The flag for the plug-ins' own GUIs is updated along with the theme. The
		// boxy buttons below work the same way.
		if (v != Zedor2ezu::CairoTheme::flat_buttons ()) {
			Zedor2ezu::CairoTheme::set_flat_buttons (v);
			gtk_rc_reset_styles (gtk_settings_get_default ());
			VELMOR::LV2Plugin::_ui_style_flat = v;
		}
	} else if (p == "boxy-buttons") {
		const bool v = UIConfiguration::instance ().get_boxy_buttons ();
		if (v != Zedor2ezu::CairoTheme::boxy_buttons ()) {
			Zedor2ezu::CairoTheme::set_boxy_buttons (v);
			gtk_rc_reset_styles (gtk_settings_get_default ());
			VELMOR::LV2Plugin::_ui_style_boxy = v;
		}
	} else if (p == "screen-saver-mode") {
		// 0 never holds the screensaver off, 2 does so constantly, and 1 does so if the session is
		// recording at the moment this runs; without a session, 1 acts like 0.
		switch ((int) UIConfiguration::instance ().get_screen_saver_mode ()) {
			case 0: ShellSupport::inhibit_screensaver (false); break;
			case 2: ShellSupport::inhibit_screensaver (true); break;
			case 1: ShellSupport::inhibit_screensaver (s && s->actively_recording ()); break;
			default: break;
		}
	} else if (p == "clock-display-limit") {
		// A limit of 400000 is put back to 359999. Should that write announce the parameter again,
		// the second pass finds the value no longer above 359999 and stops.
		if (UIConfiguration::instance ().get_clock_display_limit () > 359999) {
			UIConfiguration::instance ().set_clock_display_limit (359999);
		}
	} else if (p == "no-strobe") {
		stop_clocking ();
		start_clocking ();
	} else if (p == "native-file-data-format" || p == "native-file-header-format") {
		update_format ();
	}
}

void
VELMOR_UI::session_parameter_changed (std::string p)
{
	if (p == "native-file-data-format" || p == "native-file-header-format") {
		update_format ();
	} else if (p == "timecode-format") {
		set_fps_timeout_connection ();
	} else if (p == "video-pullup") {
		// The pull-up also decides whether the engine may be followed, so the sync switch is
		// worked out again along with the timeout and the clocks.
		set_fps_timeout_connection ();
		synchronize_sync_source_and_video_pullup ();
		reset_main_clocks ();
		/* the video frames follow the pulled timecode */
		if (VideoTimelineEditor* vte = dynamic_cast<VideoTimelineEditor*> (editor)) {
			// Reached only for an editor of this type; the cast gives null for any other, and for
			// no editor at all.
			vte->queue_visual_videotimeline_update ();
		}
	}
}

// Greys out the external-sync switch for the same pull-up case that toggle_external_sync refuses.
// A pull-up of 0 leaves it usable with any source; a non-zero one blocks it only while the engine
// is the source. Vari-speed is not looked at here, so that refusal can still come up. Without a
// session the switch stays as it is.
void
VELMOR_UI::synchronize_sync_source_and_video_pullup ()
{
	Glib::RefPtr<Gtk::Action> act = get_action ("Transport", "ToggleExternalSync", false);
	if (!act || !_session) {
		return;
	}
	/* the engine's own transport cannot be followed with a pull-up set */
	act->set_sensitive (_session->config.get_video_pullup () == 0.0f || !engine_is_sync_source ());
}

// Puts the main clocks at the audible position, or at sample 0 when there is no session. A clock
// that does not exist is passed over.
void
VELMOR_UI::reset_main_clocks ()
{
	/* the clocks are widgets: only the GUI thread sets them */
	assert (caller_is_ui_thread ());
	const Temporal::timepos_t pos (_session ? _session->audible_sample () : VELMOR::samplepos_t (0));
	for (MainClock* c : { primary_clock, secondary_clock }) {
		if (c) {
			c->set (pos, true, false);
		}
	}
}
