/*
 * Turns transport commands into controllables that read their state from the session and act by
 * running global actions, and drives the row of buttons that shows this state. A button click runs
 * its action directly, while a control surface goes through set_value, which reaches the same
 * action. The buttons are not lit by the click itself: session and configuration signals call back
 * into the row, which works out the state again. The owner calls setup for icons and
 * controllables, map_actions for the click behaviour and set_session to follow a session. A blink
 * timer alone keeps the record button up to date, except during step editing.
 */
#include <cmath>
#include <cstdio>

#include <gtkmm/action.h>

#include "zelt/compose.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/gtk_ui.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_icon.h"

#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "transport/transport_control.h"

using namespace VelmorWidgets;

/* ---- the controllables */

TransportControlProvider::TransportControllable::TransportControllable (std::string const& name, ToggleType t)
	: ZELT::Controllable (name)
	, _type (t)
{
}

// Without a session every command reads 0, even stop, which otherwise reads 1 whenever the
// transport is not rolling.
double
TransportControlProvider::TransportControllable::get_value () const
{
	if (!_session) {
		return 0.0;
	}
	auto at_range_edge = [this] (bool start) {
		VELMOR::Location* r = _session->locations () ? _session->locations ()->session_range_location () : nullptr;
		if (!r) {
			return false;
		}
		// The playhead must stand on the very sample: with a range starting at 0, go to start
		// reads 1 at sample 0 and 0 again at sample 1.
		return _session->transport_sample () == (start ? r->start () : r->end ()).samples ();
	};
	switch (_type) {
	case Roll:
		return _session->transport_rolling () ? 1.0 : 0.0;
	case Stop:
		return _session->transport_rolling () ? 0.0 : 1.0;
	case RecordEnable:
		// Being armed is not enough: the value is 1 only while the session really records.
		return _session->record_status () == VELMOR::Session::Recording ? 1.0 : 0.0;
	case GotoStart:
		return at_range_edge (true) ? 1.0 : 0.0;
	case GotoEnd:
		return at_range_edge (false) ? 1.0 : 0.0;
	case AutoLoop:
		// Loop and play selection count only while rolling. The loop button can differ from this,
		// as map_transport_state may light it while stopped.
		return (_session->get_play_loop () && _session->transport_rolling ()) ? 1.0 : 0.0;
	case PlaySelection:
		return (_session->transport_rolling () && _session->get_play_range ()) ? 1.0 : 0.0;
	}
	return 0.0;
}

void
TransportControlProvider::TransportControllable::set_value (double val, ZELT::Controllable::GroupControlDisposition)
{
	// A surface that sends 1 on press and 0 on release thus fires the command once.
	if (val == 0.0) {
		return;
	}
	// The enum value is the index, so this list must keep the order of ToggleType: RecordEnable is
	// 2 and gives "Record", AutoLoop is 5 and gives "Loop". A new type needs an entry here and a
	// higher bound in the check below.
	static char const* const names[] = { "Roll", "Stop", "Record", "GotoStart", "GotoEnd", "Loop", "PlaySelection" };
	if ((int) _type < 0 || (int) _type > 6) {
		return;
	}
	std::string name = names[(int) _type];
	// The name is captured by value and the controllable not at all, so the call can wait in the
	// GUI's queue without depending on this object. An action that is not found is skipped.
	auto run = [name] () {
		if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Transport", name, false)) {
			act->activate ();
		}
	};
	/* control surfaces set these from their own threads: the action runs in the GUI's */
	Zedor2ezu::UI* gui = Zedor2ezu::UI::instance ();
	if (gui && !gui->caller_is_ui_thread ()) {
		gui->call_slot (ZELT::MISSING_INVALIDATOR, run);
	} else {
		run ();
	}
}

// The strings only name the controllables. Which action one runs, and what state it reads, depends
// on the type given beside the name.
TransportControlProvider::TransportControlProvider ()
	: roll_controllable (new TransportControllable ("transport roll", TransportControllable::Roll))
	, stop_controllable (new TransportControllable ("transport stop", TransportControllable::Stop))
	, goto_start_controllable (new TransportControllable ("transport goto start", TransportControllable::GotoStart))
	, goto_end_controllable (new TransportControllable ("transport goto end", TransportControllable::GotoEnd))
	, auto_loop_controllable (new TransportControllable ("transport auto loop", TransportControllable::AutoLoop))
	, play_selection_controllable (new TransportControllable ("transport play selection", TransportControllable::PlaySelection))
	, rec_controllable (new TransportControllable ("transport rec-enable", TransportControllable::RecordEnable))
{
}

TransportControlProvider::~TransportControlProvider ()
{
}

/* ---- the button row */

TransportControlUI::TransportControlUI ()
	: Gtk::HBox (false, 0)
	, roll_button (VelmorButton::default_elements, false)
	, stop_button (VelmorButton::default_elements, false)
	, goto_start_button (VelmorButton::default_elements, false)
	, goto_end_button (VelmorButton::default_elements, false)
	, auto_loop_button (VelmorButton::default_elements, false)
	, play_selection_button (VelmorButton::default_elements, false)
	, rec_button (VelmorButton::default_elements, false)
	, midi_panic_button (VelmorButton::default_elements, false)
	, click_button (VelmorButton::default_elements, false)
	, _step_editing (false)
{
	// These are the engine-wide options. The session's own options reach the same handler through
	// a connection made in set_session.
	VELMOR::Config->ParameterChanged.connect (config_connection, ZELT::invalidator (*this),
	                                          std::bind (&TransportControlUI::parameter_changed, this, std::placeholders::_1),
	                                          Zedor2ezu::UI::instance ());
}

TransportControlUI::~TransportControlUI ()
{
	_blink_connection.disconnect ();
}

// Call this once: each call starts another blink connection and only the newest is kept for the
// destructor to disconnect.
void
TransportControlUI::setup (TransportControlProvider* tcp, bool pack)
{
	if (tcp) {
		click_button.signal_button_press_event ().connect (sigc::mem_fun (*tcp, &TransportControlProvider::click_button_clicked), false);
	}
	click_button.signal_scroll_event ().connect (sigc::mem_fun (*this, &TransportControlUI::click_button_scroll), false);

	roll_button.set_icon (VelmorIcon::TransportPlay);
	stop_button.set_icon (VelmorIcon::TransportStop);
	goto_start_button.set_icon (VelmorIcon::TransportStart);
	goto_end_button.set_icon (VelmorIcon::TransportEnd);
	auto_loop_button.set_icon (VelmorIcon::TransportLoop);
	play_selection_button.set_icon (VelmorIcon::TransportRange);
	rec_button.set_icon (VelmorIcon::RecButton);
	midi_panic_button.set_icon (VelmorIcon::TransportPanic);
	click_button.set_icon (VelmorIcon::TransportMetronom);

	const double s = UIConfiguration::instance ().get_ui_scale ();
	// The scale can enlarge the button but not shrink it below 20 pixels: 1.5 gives 30, while 0.75
	// gives 15 and is raised to 20. The spacing works alike, with a minimum of 2.
	const int w = std::max (20, (int) std::nearbyint (20 * s));
	click_button.set_size_request (w, w);
	set_spacing (std::max (2, (int) std::nearbyint (2 * s)));

	// The play selection, MIDI panic and metronome buttons are not packed even here, so a caller
	// who wants them shown must place them.
	if (pack) {
		pack_start (goto_start_button, true, true);
		pack_start (goto_end_button, true, true);
		pack_start (stop_button, true, true);
		pack_start (roll_button, true, true);
		pack_start (auto_loop_button, true, true);
		pack_start (rec_button, true, true, 3);
	}

	for (VelmorButton* b : { &roll_button, &stop_button, &goto_start_button, &goto_end_button, &auto_loop_button, &play_selection_button, &midi_panic_button, &click_button }) {
		b->set_name ("transport button");
	}
	// Record gets a widget name of its own, so that it can be coloured apart from the other
	// buttons.
	rec_button.set_name ("transport recenable button");

	// From here on the buttons and the control surfaces share the same objects. Panic and
	// metronome have no controllable and work through their actions alone.
	roll_button.set_controllable (tcp->roll_controllable);
	stop_button.set_controllable (tcp->stop_controllable);
	goto_start_button.set_controllable (tcp->goto_start_controllable);
	goto_end_button.set_controllable (tcp->goto_end_controllable);
	auto_loop_button.set_controllable (tcp->auto_loop_controllable);
	play_selection_button.set_controllable (tcp->play_selection_controllable);
	rec_button.set_controllable (tcp->rec_controllable);

	// The row shows a stopped transport until set_session brings the real state.
	stop_button.set_active (true);
	show_all ();
	_blink_connection = Timers::blink_connect (sigc::mem_fun (*this, &TransportControlUI::blink_rec_enable));
}

// The actions are looked up now and not at each click, so they have to be registered before this
// is called.
void
TransportControlUI::map_actions ()
{
	struct Binding {
		VelmorButton* button;
		char const* group;
		char const* name;
	};
	const Binding bindings[] = {
		{ &click_button, "Transport", "ToggleClick" },
		{ &stop_button, "Transport", "Stop" },
		{ &roll_button, "Transport", "Roll" },
		{ &rec_button, "Transport", "Record" },
		{ &goto_start_button, "Transport", "GotoStart" },
		{ &goto_end_button, "Transport", "GotoEnd" },
		{ &auto_loop_button, "Transport", "Loop" },
		{ &play_selection_button, "Transport", "PlaySelection" },
		{ &midi_panic_button, "MIDI", "panic" },
	};
	for (auto const& b : bindings) {
		/* a click runs the action, once: the controllables behind these
		 * buttons run the same actions, and a click that set one too would
		 * toggle the record arm (and the loop) twice, back to where it was.
		 * They stay for learning and for control surfaces. */
		b.button->set_click_sets_controllable (false);
		b.button->set_related_action (ActionManager::get_action (b.group, b.name, false));
	}
	set_tooltip (roll_button, _("Play from playhead"));
	set_tooltip (stop_button, _("Stop playback"));
	set_tooltip (rec_button, _("Toggle record"));
	set_tooltip (play_selection_button, _("Play range/selection"));
	set_tooltip (goto_start_button, _("Go to start of session"));
	set_tooltip (goto_end_button, _("Go to end of session"));
	set_tooltip (auto_loop_button, _("Play loop range"));
	set_tooltip (midi_panic_button, _("MIDI Panic\nSend note off and reset controller messages on all MIDI channels"));
	// No option has changed yet, so the handler is called by hand to give the metronome button its
	// first tooltip.
	parameter_changed ("click-gain");
}

void
TransportControlUI::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	// Both calls cope with a missing session, so they run before the early return: closing a
	// session greys out loop and lights stop.
	set_loop_sensitivity ();
	map_transport_state ();
	if (!_session) {
		rec_button.set_sensitive (false);
		return;
	}
	Zedor2ezu::UI* gui = Zedor2ezu::UI::instance ();
	// The GUI's event loop is passed with each connection, so the handlers touch the widgets in
	// the GUI thread wherever the signal was emitted.
	_session->config.ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), std::bind (&TransportControlUI::parameter_changed, this, std::placeholders::_1), gui);
	_session->StepEditStatusChange.connect (_session_connections, ZELT::invalidator (*this), std::bind (&TransportControlUI::step_edit_status_change, this, std::placeholders::_1), gui);
	_session->TransportStateChange.connect (_session_connections, ZELT::invalidator (*this), std::bind (&TransportControlUI::map_transport_state, this), gui);
	_session->auto_loop_location_changed.connect (_session_connections, ZELT::invalidator (*this), std::bind (&TransportControlUI::set_loop_sensitivity, this), gui);
	// Besides a new loop location, any edit of the locations can change whether looping is
	// possible, so this signal leads to the same test.
	_session->locations_modified.connect (_session_connections, ZELT::invalidator (*this), std::bind (&TransportControlUI::set_loop_sensitivity, this), gui);
	rec_button.set_sensitive (true);
}

void
TransportControlUI::set_loop_sensitivity ()
{
	// The test for a session comes first and shields the rest; without one the button is simply
	// insensitive.
	const bool ok = _session && !_session->config.get_external_sync () && _session->loop_is_possible () &&
	                _session->locations () && _session->locations ()->auto_loop_location ();
	auto_loop_button.set_sensitive (ok);
}

void
TransportControlUI::map_transport_state ()
{
	if (!_session) {
		auto_loop_button.unset_active_state ();
		play_selection_button.unset_active_state ();
		roll_button.unset_active_state ();
		stop_button.set_active (true);
		return;
	}
	const bool loop_is_mode = VELMOR::Config->get_loop_is_mode ();
	const float speed = (float) _session->transport_speed (false);
	if (speed == 0.0f) {
		stop_button.set_active (true);
		roll_button.set_active (false);
		play_selection_button.set_active (false);
		// When looping is a mode and not a way to start playing, the loop button stays lit while
		// stopped, to show that the next roll will loop.
		auto_loop_button.set_active (loop_is_mode && _session->get_play_loop ());
		return;
	}
	// A range being played takes precedence over looping. In a loop, roll is lit as well if
	// looping is a mode, since the two are then separate states.
	if (_session->get_play_range ()) {
		play_selection_button.set_active (true);
		roll_button.set_active (false);
		auto_loop_button.set_active (false);
	} else if (_session->get_play_loop ()) {
		auto_loop_button.set_active (true);
		play_selection_button.set_active (false);
		roll_button.set_active (loop_is_mode);
	} else {
		roll_button.set_active (true);
		play_selection_button.set_active (false);
		auto_loop_button.set_active (false);
	}
	// With playback following edits, roll and play selection are both lit, whatever the branches
	// above chose. This has to come after them, or they would switch one off again.
	if (UIConfiguration::instance ().get_follow_edits () && !_session->config.get_external_sync ()) {
		roll_button.set_active (true);
		play_selection_button.set_active (true);
	}
	stop_button.set_active (false);
}

void
TransportControlUI::parameter_changed (std::string p)
{
	if (p == "external-sync") {
		set_loop_sensitivity ();
	} else if (p == "click-record-only") {
		click_button.set_name (VELMOR::Config->get_click_record_only () ? "generic button" : "transport button");
	} else if (p == "click-gain") {
		const float g = VELMOR::Config->get_click_gain ();
		// The logarithm of 0 is avoided by treating a tiny gain as minus infinity, which prints as
		// "-inf". A gain of 1 gives "+0.0", and 0.5 gives "-6.0".
		const float db = g < 1e-15f ? -INFINITY : 20.f * log10f (g);
		char buf[32];
		snprintf (buf, sizeof (buf), "%+.1f", db);
		set_tooltip (click_button, ZELT::string_compose (_("Enable/Disable metronome\n\nRight-click to access preferences\nMouse-wheel to modify level\nSignal Level: %1 dBFS"), buf));
	}
}

bool
TransportControlUI::click_button_scroll (GdkEventScroll* ev)
{
	const float g = VELMOR::Config->get_click_gain ();
	float db = g < 1e-15f ? -INFINITY : 20.f * log10f (g);
	switch (ev->direction) {
	case GDK_SCROLL_UP:
	case GDK_SCROLL_LEFT:
		// The step is taken in decibels, so it sounds alike at each level: from a gain of 1, one
		// step up is 1 dB, a gain of about 1.122.
		db += 1;
		break;
	case GDK_SCROLL_DOWN:
	case GDK_SCROLL_RIGHT:
		db -= 1;
		break;
	default:
		break;
	}
	// The floor also brings a silent click back: minus infinity plus or minus 1 is still minus
	// infinity, so a step in either direction ends at -60 dB, a gain of 0.001.
	db = std::max (db, -60.f);
	float gain = powf (10.f, db / 20.f);
	gain = std::min (gain, (float) VELMOR::Config->get_max_gain ());
	// At the upper limit the gain comes out unchanged and nothing is set. The tooltip is not
	// updated here; parameter_changed does that when the option's change is reported.
	if (gain != g) {
		VELMOR::Config->set_click_gain (gain);
	}
	return true;
}

// Called by the blink timer with alternating values. It reads the record status afresh at each
// tick, so no signal for arming is needed here.
void
TransportControlUI::blink_rec_enable (bool onoff)
{
	if (!_session || _step_editing) {
		return;
	}
	const int r = _session->record_status ();
	const bool h = _session->have_rec_enabled_track ();
	const bool no_strobe = UIConfiguration::instance ().get_no_strobe ();
	if (r == VELMOR::Session::Enabled || (r == VELMOR::Session::Recording && !h)) {
		// With strobing turned off in the preferences the button stays lit instead of blinking, so
		// armed and recording then look the same.
		rec_button.set_active (onoff || no_strobe);
	} else if (r == VELMOR::Session::Recording && h) {
		rec_button.set_active (true);
	} else {
		rec_button.set_active (false);
	}
}

void
TransportControlUI::step_edit_status_change (bool yn)
{
	// The flag holds off blink_rec_enable, whose next tick would otherwise replace the implicit
	// state set below. Once step editing ends, the state is cleared and the next tick sets it from
	// the record status.
	_step_editing = yn;
	if (yn) {
		rec_button.set_active_state (Zedor2ezu::ImplicitActive);
		rec_button.set_sensitive (false);
	} else {
		rec_button.unset_active_state ();
		rec_button.set_sensitive (true);
	}
}
