/* RouteUI: how the engine's state of a route shows on its buttons (mute,
 * solo, isolate, safe, record, monitoring) and when recording may be armed. */

#include "strips/route/route_ui.h"

#include "zelt/compose.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/cues/trigger.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"
#include "zedor2ezu/keyboard.h"

#include "text/i18n.h"
#include "config/ui_config.h"

using namespace VELMOR;
using Zedor2ezu::ActiveState;

bool
RouteUI::solo_is_listen ()
{
	// Without a configuration the control counts as a plain solo.
	return Config && Config->get_solo_control_is_listen_control ();
}

// The strongest reason wins: the strip's own solo shows as explicit, while solo through other
// routes or through masters shows as implicit. A strip that cannot be soloed shows Off whatever
// else holds.
ActiveState
RouteUI::solo_active_state (std::shared_ptr<Stripable> s)
{
	if (!s) {
		return Zedor2ezu::Off;
	}
	std::shared_ptr<SoloControl> sc = s->solo_control ();
	if (!sc || !sc->can_solo ()) {
		return Zedor2ezu::Off;
	}
	if (sc->self_soloed ()) {
		return Zedor2ezu::ExplicitActive;
	}
	if (sc->soloed_by_others_downstream () || sc->soloed_by_others_upstream ()) {
		return Zedor2ezu::ImplicitActive;
	}
	/* the masters' combined value is read under their lock */
	return sc->get_masters_value () != 0 ? Zedor2ezu::ImplicitActive : Zedor2ezu::Off;
}

// Isolation of its own and isolation from upstream look alike here, both explicit. Master and
// monitor outputs show Off in any case, as they do in solo_safe_active_state.
ActiveState
RouteUI::solo_isolate_active_state (std::shared_ptr<Stripable> s)
{
	if (!s) {
		return Zedor2ezu::Off;
	}
	std::shared_ptr<SoloIsolateControl> sc = s->solo_isolate_control ();
	if (!sc || (s->presentation_info ().flags () & (PresentationInfo::MasterOut | PresentationInfo::MonitorOut))) {
		return Zedor2ezu::Off;
	}
	return (sc->self_solo_isolated () || sc->solo_isolated_by_upstream ()) ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off;
}

ActiveState
RouteUI::solo_safe_active_state (std::shared_ptr<Stripable> s)
{
	if (!s) {
		return Zedor2ezu::Off;
	}
	std::shared_ptr<SoloSafeControl> sc = s->solo_safe_control ();
	if (!sc || (s->presentation_info ().flags () & (PresentationInfo::MasterOut | PresentationInfo::MonitorOut))) {
		return Zedor2ezu::Off;
	}
	return sc->solo_safe () ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off;
}

// The strip's own mute shows as explicit and a mute from elsewhere as implicit. Example: a strip
// that is not muted itself, but silenced because another is soloed, shows ImplicitActive if solo
// mutes are to be shown, and Off if they are not or if solo works as listen.
ActiveState
RouteUI::mute_active_state (Session*, std::shared_ptr<Stripable> s)
{
	if (!s) {
		return Zedor2ezu::Off;
	}
	std::shared_ptr<MuteControl> mc = s->mute_control ();
	if ((s->presentation_info ().flags () & PresentationInfo::MonitorOut) || !mc) {
		return Zedor2ezu::Off;
	}
	// Without a configuration, solo mutes are shown.
	bool const show_solo_mutes = Config ? Config->get_show_solo_mutes () : true;
	if (!show_solo_mutes || solo_is_listen ()) {
		// The strip's own mute is asked first, so a strip muted both by itself and by its masters
		// shows as explicit.
		if (mc->muted_by_self ()) {
			return Zedor2ezu::ExplicitActive;
		}
		return mc->muted_by_masters () ? Zedor2ezu::ImplicitActive : Zedor2ezu::Off;
	}
	if (mc->muted_by_self ()) {
		return Zedor2ezu::ExplicitActive;
	}
	if (mc->muted_by_others_soloing () || mc->muted_by_masters ()) {
		return Zedor2ezu::ImplicitActive;
	}
	return Zedor2ezu::Off;
}

void
RouteUI::update_mute_display ()
{
	if (!_route) {
		return;
	}
	mute_button->set_active_state (mute_active_state (_session, _route));
}

void
RouteUI::solo_changed_so_update_mute ()
{
	// A solo elsewhere can mute this route, so the mute button has to follow even though its own
	// control has not moved.
	update_mute_display ();
}

void
RouteUI::update_solo_display ()
{
	if (!_route) {
		return;
	}
	bool const safe = _route->solo_safe_control ()->solo_safe ();
	bool const isolated = _route->solo_isolate_control ()->solo_isolated ();

	// The check is touched only when it differs from the control, so a refresh without a change
	// does not activate the menu item.
	if (solo_safe_check && solo_safe_check->get_active () != safe) {
		solo_safe_check->set_active (safe);
	}
	if (solo_isolated_check && solo_isolated_check->get_active () != isolated) {
		solo_isolated_check->set_active (isolated);
	}

	set_button_names ();

	if (solo_isolated_led) {
		solo_isolated_led->set_active_state (isolated ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
	}
	if (solo_safe_led) {
		solo_safe_led->set_active_state (safe ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
	}

	solo_button->set_active_state (solo_active_state (_route));
	// Refreshed along with the solo button because mute_active_state takes in mutes caused by
	// soloing.
	mute_button->set_active_state (mute_active_state (_session, _route));
}

void
RouteUI::update_solo_button ()
{
	set_button_names ();

	std::string const primary = Zedor2ezu::Keyboard::primary_modifier_short_name ();
	std::string const override_name = Zedor2ezu::Keyboard::group_override_event_name ();
	std::string const tertiary = Zedor2ezu::Keyboard::tertiary_modifier_short_name ();
	std::string const momentary = Zedor2ezu::Keyboard::momentary_push_name ();
	std::string const secondary = Zedor2ezu::Keyboard::secondary_modifier_short_name ();

	// The numbers in the text pick the arguments, not their order of appearance: %2 is the
	// override name although it comes first. Only the solo text uses %5, the secondary modifier
	// for exclusive solo, so only that call passes a fifth argument.
	if (solo_is_listen ()) {
		VelmorWidgets::set_tooltip (*solo_button,
		        ZELT::string_compose (_("Listen to this track\n%2+Click to Override Group\n%1+%3+Click to toggle ALL tracks\n%4 for Momentary listen\nRight-Click for Context menu"),
		                        primary, override_name, tertiary, momentary));
	} else {
		VelmorWidgets::set_tooltip (*solo_button,
		        ZELT::string_compose (_("Solo this track\n%2+Click to Override Group\n%1+%5+Click for Exclusive solo\n%1+%3+Click to toggle ALL tracks\n%4 for Momentary solo\nRight-Click for Context menu"),
		                        primary, override_name, tertiary, momentary, secondary));
	}
}

void
RouteUI::update_monitoring_display ()
{
	if (!_route) {
		return;
	}
	std::shared_ptr<Track> t = track ();
	if (!t) {
		return;
	}
	// Two sources are compared: the control holds what the user chose, the state what is being
	// monitored now. A choice shows as explicit, and a state that came about without it as
	// implicit. With nothing chosen and the input being monitored, the input button is implicit
	// and the disk button Off.
	MonitorState const ms = t->monitoring_state ();
	// The control's value is a floating-point number and is converted so that its bits can be
	// tested. Input and disk are tested separately, so both buttons can be lit at once.
	int const mc = (int) t->monitoring_control ()->get_value ();

	if (mc & MonitorInput) {
		monitor_input_button->set_active_state (Zedor2ezu::ExplicitActive);
	} else if (ms & MonitoringInput) {
		monitor_input_button->set_active_state (Zedor2ezu::ImplicitActive);
	} else {
		monitor_input_button->set_active_state (Zedor2ezu::Off);
	}

	if (mc & MonitorDisk) {
		monitor_disk_button->set_active_state (Zedor2ezu::ExplicitActive);
	} else if (ms & MonitoringDisk) {
		monitor_disk_button->set_active_state (Zedor2ezu::ImplicitActive);
	} else {
		monitor_disk_button->set_active_state (Zedor2ezu::Off);
	}
}

void
RouteUI::route_rec_enable_changed ()
{
	// Passing true starts in the lit phase, so a newly armed track shows at once and does not wait
	// for the next blink.
	blink_rec_display (true);
}

void
RouteUI::session_rec_enable_changed ()
{
	blink_rec_display (true);
}

void
RouteUI::blink_rec_display (bool blinkOn)
{
	if (!rec_enable_button || !_route) {
		return;
	}
	// While a send is shown the record button is left as it is.
	if (std::dynamic_pointer_cast<Send> (_current_delivery)) {
		return;
	}
	std::shared_ptr<Track> t = track ();
	if (!t) {
		return;
	}

	if (t->rec_enable_control ()->get_value ()) {
		// A view without a session is treated as Disabled, which shares its branch with Enabled:
		// armed but not recording, hence blinking.
		switch (_session ? _session->record_status () : Session::Disabled) {
		case Session::Disabled:
		case Session::Enabled:
			// With strobing off or arm blinking switched off, the armed state is shown steadily as
			// implicit, which keeps it distinct from the explicit state of actual recording.
			if (UIConfiguration::instance ().get_no_strobe () || !UIConfiguration::instance ().get_blink_rec_arm ()) {
				rec_enable_button->set_active_state (Zedor2ezu::ImplicitActive);
			} else {
				rec_enable_button->set_active_state (blinkOn ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
			}
			break;
		case Session::Recording:
			rec_enable_button->set_active_state (Zedor2ezu::ExplicitActive);
			break;
		}
		// Step editing cannot be switched while the track is armed; disarming makes the item
		// usable again below.
		if (step_edit_item) {
			step_edit_item->set_sensitive (false);
		}
	} else {
		rec_enable_button->unset_active_state ();
		if (step_edit_item) {
			step_edit_item->set_sensitive (true);
		}
	}

	// Comes last because the check reads the button's active state, which has just been set.
	check_rec_enable_sensitivity ();
}

// The record button also serves as the light for step editing: lit steadily while it is on, unset
// when it ends. Each widget may be absent, but editing is started or stopped regardless.
void
RouteUI::step_edit_changed (bool yn)
{
	if (yn) {
		if (rec_enable_button) {
			rec_enable_button->set_active_state (Zedor2ezu::ExplicitActive);
		}
		start_step_editing ();
	} else {
		if (rec_enable_button) {
			rec_enable_button->unset_active_state ();
		}
		stop_step_editing ();
	}
	if (step_edit_item) {
		step_edit_item->set_active (yn);
	}
}

void
RouteUI::map_frozen ()
{
	// Only audio tracks need this, as the sensitivity check looks at freezing through audio_track
	// alone.
	if (is_audio_track ()) {
		check_rec_enable_sensitivity ();
	}
}

// Decides whether the record button is shown, can be clicked and looks usable. The order matters:
// first the session, then whether the route can record at all, then passing conditions such as a
// rolling transport.
void
RouteUI::check_rec_enable_sensitivity ()
{
	if (!rec_enable_button) {
		return;
	}
	bool const can_record = _route && is_track ();

	// In a session that cannot be written, a track keeps its button visible but insensitive, while
	// other routes have it hidden.
	if (!_session || !_session->writable ()) {
		rec_enable_button->set_sensitive (false);
		if (!can_record) {
			rec_enable_button->hide ();
		}
		return;
	}
	if (!can_record) {
		rec_enable_button->set_sensitive (false);
		rec_enable_button->hide ();
		return;
	}

	rec_enable_button->show ();

	std::shared_ptr<Track> t = track ();
	std::shared_ptr<AudioTrack> at = audio_track ();
	// With the option set, an armed track cannot be disarmed while the transport rolls. An active
	// state other than Off is taken as armed, so an unarmed track is not held back by this test.
	if (_session->transport_rolling () && rec_enable_button->active_state () != Zedor2ezu::Off
	    && Config && Config->get_disable_disarm_during_roll ()) {
		rec_enable_button->set_sensitive (false);
	} else if (at && at->freeze_state () == Track::Frozen) {
		rec_enable_button->set_sensitive (false);
	} else if (at && at->triggerbox () && at->triggerbox ()->record_enabled ()) {
		rec_enable_button->set_sensitive (false);
	} else {
		rec_enable_button->set_sensitive (true);
	}

	std::shared_ptr<AutomationControl> safe = t->rec_safe_control ();
	// A record-safe track only looks insensitive: the widget itself stays sensitive unless a test
	// above has disabled it.
	bool const looks_insensitive = (safe && safe->get_value ()) || !rec_enable_button->is_sensitive ();
	// The other visual bits are taken from the solo button and only the Insensitive bit is decided
	// here. With that bit already set on the solo button, the mask removes it again for a usable
	// record button.
	int const vs = solo_button->visual_state ();
	rec_enable_button->set_visual_state (looks_insensitive ? Zedor2ezu::VisualState (vs | Zedor2ezu::Insensitive)
	                                                       : Zedor2ezu::VisualState (vs & ~Zedor2ezu::Insensitive));

	// Reached only for a track in a writable session; the earlier returns leave the monitor
	// buttons as they were.
	update_monitoring_display ();
}
