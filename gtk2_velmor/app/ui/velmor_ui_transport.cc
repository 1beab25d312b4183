/*
 * Translates transport commands from the user interface into requests to the session, and keeps
 * the clocks in step with the playhead. Rolling passes two gates: an audition under way is dealt
 * with first, and transport_master_in_charge() blocks a roll while an external master leads.
 * transport_record() arms the session and then goes through transport_roll(), so the same gates
 * hold for recording. The clocks are fed by update_clocks(), which start_clocking() ties either to
 * a timer or to session signals, and stop_clocking() unties again. Both _session and editor may be
 * null and are tested before use.
 */
#include <cmath>
#include <ctime>

#include <glibmm/main.h>

#include "zelt/compose.h"

#include "velmor/session/location.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/mixer/track.h"
#include "velmor/cues/trigger.h"

#include "zedor2ezu/actions.h"

#include "utils/utils.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "windows/velmor_message_dialog.h"

#include "program/program.h"
#include "app/support/screensaver.h"
#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"

#include "editing/editor/public_editor.h"

#include "video/video_timeline.h"

using namespace std;

void
VELMOR_UI::transport_goto_start ()
{
	if (_session) {
		_session->goto_start (false);
		/* the place the transport goes to is brought into view */
		if (editor) {
			editor->center_screen (_session->current_start_sample ());
		}
	}
}

void
VELMOR_UI::transport_goto_zero ()
{
	if (_session) {
		_session->request_locate (0, false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
		if (editor) {
			editor->reset_x_origin (0);
		}
	}
}

// Takes the local time of day as a position counted from midnight: 01:00:10 at 48000 is 3610 *
// 48000 = 173280000.
void
VELMOR_UI::transport_goto_wallclock ()
{
	if (_session && editor) {
		time_t now = time (nullptr);
		struct tm tmnow;
		localtime_r (&now, &tmnow);
		const VELMOR::samplecnt_t rate = _session->sample_rate ();
		if (rate == 0) {
			return;
		}
		// Worked out in the sample type because the last second of a day at 48000 is 4147152000,
		// more than a 32-bit int holds.
		VELMOR::samplepos_t samples = (VELMOR::samplepos_t) (tmnow.tm_hour * 3600 + tmnow.tm_min * 60 + tmnow.tm_sec) * rate;
		_session->request_locate (samples, false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
		editor->center_screen (samples);
	}
}

void
VELMOR_UI::transport_goto_end ()
{
	if (_session) {
		// Read once, so that the locate and the view use the same position.
		const VELMOR::samplepos_t end = _session->current_end_sample ();
		_session->request_locate (end, false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
		if (editor) {
			editor->center_screen (end);
		}
	}
}

// The first stop during an audition ends only the audition; the transport itself gets no stop
// request.
void
VELMOR_UI::transport_stop ()
{
	if (!_session) {
		return;
	}
	if (_session->is_auditioning ()) {
		_session->cancel_audition ();
		return;
	}
	_session->request_stop (false, true, VELMOR::TRS_UI);
}

// Arms all tracks or none. Returns false without a change if a track is armed already, and true
// once the request is made, even if the list of controls is empty.
bool
VELMOR_UI::trx_record_enable_all_tracks ()
{
	if (!_session) {
		return false;
	}
	std::shared_ptr<VELMOR::RouteList> tracks = _session->get_tracks ();
	std::shared_ptr<VELMOR::AutomationControlList> controls (new VELMOR::AutomationControlList);

	for (auto const& r : *tracks) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (!t || !t->rec_enable_control ()) {
			continue;
		}
		// Nothing has been set yet at this point, so leaving here keeps the tracks already gone
		// through as they were.
		if (t->rec_enable_control ()->get_value ()) {
			return false;
		}
		controls->push_back (t->rec_enable_control ());
	}

	_session->set_controls (controls, 1.0, ZELT::Controllable::NoGroup);
	return true;
}

// With roll, one command starts and ends a take: it arms if needed and rolls, or stops when
// recording. Without roll it only switches record-enable on or off and asks for neither roll nor
// stop.
void
VELMOR_UI::transport_record (bool roll)
{
	if (!_session) {
		return;
	}
	if (_session->rec_enabled_triggerbox ()) {
		/* cues and the timeline do not record together; the message leaves the window usable */
		popup_info (_("You have one more tracks enabled for cue recording.\n\n"
		              "You cannot simultaneously record cues and to the timeline."),
		            &main_window);
		return;
	}
	switch (_session->record_status ()) {
		case VELMOR::Session::Recording:
			if (roll) {
				_session->request_stop (false, false, VELMOR::TRS_UI);
			} else {
				_session->disable_record (false, true);
			}
			break;
		case VELMOR::Session::Enabled:
			if (roll) {
				// transport_roll() may decline, during an audition or under an external master;
				// the session then simply stays armed.
				transport_roll ();
			} else {
				_session->disable_record (false, true);
			}
			break;
		case VELMOR::Session::Disabled:
			if (_session->ntracks () == 0) {
				VelmorMessageDialog msg (main_window, _("Please create one or more tracks before trying to record.\n"
				                                        "You can do this with the \"Add Track or Bus\" option in the Session menu."));
				msg.run ();
				return;
			}
			// Arming comes before the roll request, so that the transport starts with recording
			// already enabled.
			_session->maybe_enable_record (false);
			if (roll) {
				if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Region", "add-region-cue-marker", false)) {
					act->set_sensitive (true);
				}
				transport_roll ();
			}
			break;
	}
}

// While this holds, transport_roll() asks for nothing and toggle_roll() does no more than end a
// cue recording or an audition. A missing configuration counts as no external master.
bool
VELMOR_UI::transport_master_in_charge () const
{
	/* external sync on and a master other than the engine's own clock */
	return _session && _session->config.get_external_sync () && VELMOR::Config && VELMOR::Config->get_sync_source () != VELMOR::Engine;
}

void
VELMOR_UI::transport_roll ()
{
	if (!_session || _session->is_auditioning ()) {
		return;
	}
	if (transport_master_in_charge ()) {
		return;
	}

	// Read before the loop and range requests below, so that the last step depends on the state at
	// the time of the call and not on what those requests did.
	const bool rolling = _session->transport_rolling ();

	if (_session->get_play_loop ()) {
		// A plain roll leaves the loop unless looping is configured as a mode, in which case it
		// stays on.
		if (!VELMOR::Config || !VELMOR::Config->get_loop_is_mode ()) {
			_session->request_play_loop (false, false);
		}
	} else if (_session->get_play_range ()) {
		_session->request_play_range (nullptr, true);
	}

	if (!rolling) {
		_session->request_roll (VELMOR::TRS_UI);
	}
}

// The order of the tests decides what the key does: end a cue recording, end an audition, yield to
// an external master, stop or leave a loop or range, and only then start. Moving the audition test
// below the roll tests would let the key act on the transport instead.
void
VELMOR_UI::toggle_roll (bool with_abort, bool roll_out_of_bounded_mode)
{
	if (!_session) {
		return;
	}
	/* while a cue records, the space bar ends the cue recording, not the roll */
	if (_session->transport_rolling ()) {
		if (std::shared_ptr<VELMOR::TriggerBox> tb = _session->armed_triggerbox ()) {
			tb->finish_recording ();
			return;
		}
	}
	if (_session->is_auditioning ()) {
		_session->cancel_audition ();
		return;
	}
	if (transport_master_in_charge ()) {
		return;
	}

	const bool rolling = _session->transport_rolling ();

	if (rolling) {
		// Leaves the loop or range without sending a stop request. If neither is active, nothing
		// is asked for.
		if (roll_out_of_bounded_mode) {
			if (_session->get_play_loop ()) {
				if (_session->actively_recording ()) {
					_session->request_play_loop (false, true);
				} else {
					_session->request_play_loop (false, false);
				}
			} else if (_session->get_play_range ()) {
				_session->request_cancel_play_range ();
			}
		} else {
			_session->request_stop (with_abort, true, VELMOR::TRS_UI);
		}
		return;
	}

	// Aborting makes sense only for a rolling transport, so a stopped one is not started by it.
	if (with_abort) {
		return;
	}

	if (_session->get_play_loop () && VELMOR::Config && VELMOR::Config->get_loop_is_mode ()) {
		VELMOR::Location* looploc = _session->locations () ? _session->locations ()->auto_loop_location () : nullptr;
		if (looploc) {
			// MustRoll makes the locate start playback too, so no roll request follows. Without a
			// loop location the code goes on to an ordinary roll.
			_session->request_locate (looploc->start ().samples (), false, VELMOR::MustRoll, VELMOR::TRS_UI);
			return;
		}
	}

	/* with follow-edits, a playhead at the start of the time selection plays that selection */
	if (editor && UIConfiguration::instance ().get_follow_edits () && !editor->time_selection ().empty ()) {
		PublicEditor::TimeRanges ranges (editor->time_selection ());
		// The selection is known not to be empty here, so front() is valid. Only the start of the
		// first range counts: with a selection from 96000, a playhead at 96000 plays the
		// selection, one at 96001 just rolls.
		const VELMOR::samplepos_t start = ranges.front ().first;
		if (start == _session->transport_sample ()) {
			_session->request_play_range (&ranges, true);
			_session->set_requested_return_sample (start);
		}
	}

	_session->request_roll (VELMOR::TRS_UI);
}

void
VELMOR_UI::toggle_session_auto_loop ()
{
	if (!_session || !_session->locations ()) {
		return;
	}
	VELMOR::Location* looploc = _session->locations ()->auto_loop_location ();
	if (!looploc) {
		return;
	}
	if (_session->get_play_loop ()) {
		_session->request_play_loop (false, false);
	} else {
		const bool loop_is_mode = VELMOR::Config && VELMOR::Config->get_loop_is_mode ();
		// When looping is a mode, the second argument is false, and toggle_roll() is what later
		// locates to the loop start and rolls.
		_session->request_play_loop (true, !loop_is_mode);
	}
	// Runs when the loop is switched off as well as on, so the loop range is unhidden either way.
	looploc->set_hidden (false, this);
}

/* the editor's range and pre-roll commands */
void
VELMOR_UI::transport_play_selection ()
{
	if (_session && editor) {
		editor->play_selection ();
	}
}

void
VELMOR_UI::transport_play_preroll ()
{
	if (_session && editor) {
		editor->play_with_preroll ();
	}
}

void
VELMOR_UI::transport_rec_preroll ()
{
	if (_session && editor) {
		editor->rec_with_preroll ();
	}
}

void
VELMOR_UI::transport_rec_count_in ()
{
	if (_session && editor) {
		editor->rec_with_count_in ();
	}
}

void
VELMOR_UI::transport_rewind ()
{
	transport_ffwd_rewind (false);
}

void
VELMOR_UI::transport_forward ()
{
	transport_ffwd_rewind (true);
}

// Works out the next speed for one press of rewind or forward from the current one; the sign is
// the direction. It reads no object state and sends no request.
double
VELMOR_UI::shuttle_speed (double current, bool fwd, bool tape_decks, double max_speed)
{
	/* NaN means: ask for nothing */
	const float semitone_up = 1.0594631f;
	// Each down factor is the inverse of its up factor, so a step back undoes a step forward. A
	// semitone is the twelfth root of two, so twelve steps double the speed; a third is four
	// semitones, so three steps do.
	const float semitone_down = 0.9438742f;
	const float third_up = 1.2599213f;
	const float third_down = 0.7937003f;
	const float threshold = 0.4999995f;
	const float v = (float) current;
	float speed;

	// Tape deck style never slows down: a press against the motion, or from rest, jumps to full
	// speed that way, and further presses add a semitone (1.0, 1.059, 1.122).
	if (tape_decks) {
		if (fwd) {
			if (v <= 0) {
				return 1.0;
			}
			speed = v * semitone_up;
		} else {
			if (v >= 0) {
				return -1.0;
			}
			speed = v * semitone_up;
		}
	} else {
		// Close to rest, a press against the motion turns it round at full speed, while a press
		// along a slow motion changes nothing.
		if (fabs ((double) v) <= 0.1) {
			if (fwd) {
				return v <= 0 ? 1.0 : NAN;
			}
			return v >= 0 ? -1.0 : NAN;
		}
		// A press against the motion slows it step by step, with bigger steps below half speed. At
		// 0.12, rewind gives 0.12 * 0.794 = 0.095, and the next rewind, now under 0.1, gives -1.0.
		const bool same_direction = fwd ? (v >= 0) : (v <= 0);
		if (same_direction) {
			speed = v * (fabsf (v) < threshold ? third_up : semitone_up);
		} else {
			speed = v * (fabsf (v) < threshold ? third_down : semitone_down);
		}
	}

	// Limits both directions alike: with a maximum of 8, a step from 7.8 to 8.26 gives 8.
	if (speed > max_speed) {
		speed = max_speed;
	} else if (speed < -max_speed) {
		speed = -max_speed;
	}
	return speed;
}

void
VELMOR_UI::transport_ffwd_rewind (bool fwd)
{
	if (!_session) {
		return;
	}
	const bool tape = VELMOR::Config ? VELMOR::Config->get_rewind_ffwd_like_tape_decks () : true;
	const double max_speed = VELMOR::Config ? VELMOR::Config->get_max_transport_speed () : 8.0;
	const double speed = shuttle_speed (_session->actual_speed (), fwd, tape, max_speed);
	// NaN equals nothing, not even itself, so it needs isnan(). It must not go out as a speed.
	if (std::isnan (speed)) {
		return;
	}
	/* A speed request also starts a stopped transport; a roll request
	 * after it would put the speed back to the default play speed. */
	_session->request_transport_speed (speed, VELMOR::TRS_UI);
}

void
VELMOR_UI::toggle_record_enable (uint16_t rid)
{
	if (!_session) {
		return;
	}
	std::shared_ptr<VELMOR::Route> r = _session->get_remote_nth_route (rid);
	// Casting an empty pointer gives an empty pointer, so an unknown number and a route that is
	// not a track both end at the test below.
	std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
	if (!t || !t->rec_enable_control ()) {
		return;
	}
	// UseGroup lets the change reach the track's group, unlike trx_record_enable_all_tracks(),
	// which lists every control itself.
	t->rec_enable_control ()->set_value (t->rec_enable_control ()->get_value () ? 0.0 : 1.0, ZELT::Controllable::UseGroup);
}

void
VELMOR_UI::map_transport_state ()
{
	const int ssm = (int) UIConfiguration::instance ().get_screen_saver_mode ();
	if (!_session) {
		// In mode 1 the screen saver is held off only during recording, so it is released when the
		// session is gone. Other modes are not touched here.
		if (ssm == 1) {
			ShellSupport::inhibit_screensaver (false);
		}
		return;
	}
	// Refreshes the figure as soon as the transport stands still, without waiting for the next
	// every_second().
	if (_session->transport_speed (false) == 0) {
		update_disk_space ();
	}
	if (ssm == 1) {
		ShellSupport::inhibit_screensaver (_session->actively_recording ());
	}
}

void
VELMOR_UI::blink_handler (bool blink_on)
{
	UIConfiguration& cfg (UIConfiguration::instance ());
	// With blinking unwanted, the indicator is held in its lit phase, so an alert still shows.
	if (cfg.get_no_strobe () || !cfg.get_blink_alert_indicators ()) {
		error_blink (true);
	} else {
		error_blink (blink_on);
	}
}

void
VELMOR_UI::update_clocks ()
{
	if (!_session) {
		return;
	}
	/* while the playhead is dragged, or the locate a drag ended with is
	 * still on its way, the clocks show the dragged place, not the
	 * transport's old one */
	if (editor && (editor->dragging_playhead () || editor->pending_locate_request ())) {
		return;
	}
	const VELMOR::samplepos_t p = _session->audible_sample ();
	Clock (Temporal::timepos_t (p));
	/* a drag that previews video moves the monitor itself meanwhile */
	VideoTimelineEditor* ed = dynamic_cast<VideoTimelineEditor*> (editor);
	// Without an editor the cast gives null, and the monitor then simply follows the clocks.
	if (video_timeline && !(ed && ed->preview_video_drag_active ())) {
		video_timeline->manual_seek_video_monitor (p);
	}
}

// Tests the same setting as start_clocking() does for its choice of timer; the two must be changed
// together.
unsigned int
VELMOR_UI::clock_signal_interval () const
{
	return UIConfiguration::instance ().get_super_rapid_clock_update () ? Timers::fps_interval () : Timers::rapid_interval ();
}

// With no_strobe there is no timer, and the clocks move only when the transport changes state or
// locates. That needs a session, so without one nothing is connected and this must be called again
// later. Call stop_clocking() before a restart, or the signals are connected twice.
void
VELMOR_UI::start_clocking ()
{
	UIConfiguration& cfg (UIConfiguration::instance ());
	if (cfg.get_no_strobe ()) {
		if (_session) {
			// The handlers hold a bare this, so the connections must be dropped before the object
			// goes away.
			_session->TransportStateChange.connect (clock_connections, ZELT::MISSING_INVALIDATOR, [this] () { update_clocks (); }, this);
			_session->Located.connect (clock_connections, ZELT::MISSING_INVALIDATOR, [this] () { update_clocks (); }, this);
		}
	} else if (cfg.get_super_rapid_clock_update ()) {
		clock_timer_connection = Timers::fps_connect (sigc::mem_fun (*this, &VELMOR_UI::update_clocks));
	} else {
		clock_timer_connection = Timers::rapid_connect (sigc::mem_fun (*this, &VELMOR_UI::update_clocks));
	}
}

void
VELMOR_UI::stop_clocking ()
{
	// Both kinds are released whatever the settings say now, as they may have changed since
	// start_clocking() ran.
	clock_connections.drop_connections ();
	clock_timer_connection.disconnect ();
}

void
VELMOR_UI::focus_on_clock ()
{
	for (ShellPage* p : { editor_page, mixer_page, recorder_page, trigger_page_tab }) {
		// The tabbed() test matters: page_num() gives -1 for a widget outside the notebook, and
		// get_current_page() gives -1 for an empty notebook, so the two could match by accident.
		if (p && p->tabbed () && tab_notebook.get_current_page () == tab_notebook.page_num (p->contents ())) {
			p->focus_on_clock ();
		}
	}
}
