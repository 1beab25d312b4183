/*
 * Keeps the visible state of the main window in step with messages, transport and session.
 * Messages raise error_alert_state, error_blink turns that state into the colour of the alert
 * button, and a press on the button sets it back to 0. setup_transport joins the signals to their
 * handlers, so a position sent out by Clock reaches the clocks, and a value entered in the big
 * clock comes back as a locate request.
 */
#include <algorithm>
#include <cstring>
#include <sstream>

#include <gtkmm/settings.h>
#include <gtkmm/toggleaction.h>

#include "zelt/transmitter.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/utils.h"
#include "zedor2ezu/window_title.h"

#include "canvas/canvas.h"

#include "program/actions.h"
#include "program/program.h"
#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"
#include "editing/editor/public_editor.h"
#include "video/video_timeline.h"
#include "video/video_timeline_editor.h"

namespace {

// Indexed by the level that message_level returns, from 0 for no alert to 3 for an error, so the
// order must stay in step with it.
const Zedor2ezu::Color alert_colors[] = { 0x333333ff, 0x88cc00ff, 0xccaa00ff, 0xff0000ff };
// The second phase of the error blink; levels 0 to 2 keep one steady colour.
const Zedor2ezu::Color alert_error_dark = 0x880000ff;

} // namespace

// The prefixes are compared in their translated form and as a whole, trailing space included. Text
// that matches none of them counts as level 0 and raises no alert.
int
VELMOR_UI::message_level (std::string const& prefix)
{
	if (prefix == _("[ERROR]: ")) {
		return 3;
	}
	if (prefix == _("[WARNING]: ")) {
		return 2;
	}
	if (prefix == _("[INFO]: ")) {
		return 1;
	}
	return 0;
}

void
VELMOR_UI::display_message (const char* prefix, gint prefix_len, Glib::RefPtr<Gtk::TextBuffer::Tag> ptag,
                            Glib::RefPtr<Gtk::TextBuffer::Tag> mtag, const char* msg)
{
	Zedor2ezu::UI::display_message (prefix, prefix_len, ptag, mtag, msg);

	// A prefix_len of 0 or less means the prefix is measured with strlen; a null prefix becomes an
	// empty string.
	const std::string p = prefix ? std::string (prefix, prefix_len > 0 ? (size_t) prefix_len : strlen (prefix)) : std::string ();
	// The worst level since the last acknowledgement wins: an info (1) after an error (3) leaves
	// the state at 3.
	error_alert_state = std::max (error_alert_state, message_level (p));
	// Repaints in the current blink phase, so that a new level shows without waiting for the next
	// blink.
	error_blink (_last_error_blink);
}

void
VELMOR_UI::error_blink (bool onoff)
{
	_last_error_blink = onoff;
	const int level = std::max (0, std::min (3, error_alert_state));
	Zedor2ezu::Color c = alert_colors[level];
	if (level == 3 && !onoff) {
		c = alert_error_dark;
	}
	error_alert_button.set_custom_led_color (c, true);
}

// Returning true keeps the click from the button's own handling, and so from its related action.
bool
VELMOR_UI::error_alert_press (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return false;
	}
	bool swallow = false;
	if (error_alert_state == 3) {
		Glib::RefPtr<Gtk::ToggleAction> log = ActionManager::get_toggle_action ("Editor", "toggle-log-window", false);
		// With an error pending and the log already open, the click only acknowledges; passed on,
		// it would toggle the log window shut.
		if (log && log->get_active ()) {
			swallow = true;
		}
	}
	error_alert_state = 0;
	error_alert_button.set_custom_led_color (alert_colors[0], true);
	if (!swallow) {
		/* without the log window's action the button shows the log itself */
		if (!ActionManager::get_action ("Editor", "toggle-log-window", false)) {
			toggle_errors ();
		}
	}
	return swallow;
}

void
VELMOR_UI::setup_transport ()
{
	// The false puts this handler ahead of the button's own, without which its return value could
	// not hold the click back.
	error_alert_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &VELMOR_UI::error_alert_press), false);
	if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Editor", "toggle-log-window", false)) {
		error_alert_button.set_related_action (act);
	}

	for (AudioClock* c : std::initializer_list<AudioClock*> { primary_clock, secondary_clock, big_clock }) {
		if (c) {
			Clock.connect (sigc::bind (sigc::mem_fun (*c, &AudioClock::set), false, false));
		}
	}

	if (big_clock) {
		big_clock->ValueChanged.connect (sigc::mem_fun (*this, &VELMOR_UI::big_clock_value_changed));
	}
}

void
VELMOR_UI::big_clock_value_changed ()
{
	if (!_session || !big_clock) {
		return;
	}
	/* at the engine's latest rate, as the transport counts */
	_session->request_locate (big_clock->last_when ().samples (), false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
}

void
VELMOR_UI::setup_tooltips ()
{
	// Used when there is no default settings object; the unit is milliseconds.
	int timeout = 500;
	if (Glib::RefPtr<Gtk::Settings> s = Gtk::Settings::get_default ()) {
		timeout = s->property_gtk_tooltip_timeout ().get_value ();
	}
	VelmorCanvas::Canvas::set_tooltip_timeout (timeout);
	error_alert_button.set_tooltip_text (_("Show Error Log and acknowledge warnings"));
	synchronize_sync_source_and_video_pullup ();
	if (editor) {
		editor->setup_tooltips ();
	}
}

void
VELMOR_UI::record_state_changed ()
{
	if (!_session) {
		return;
	}
	const bool recording = _session->actively_recording ();
	ActionManager::set_sensitive (ActionManager::rec_sensitive_actions, !recording);
	if (big_clock) {
		/* lit only while something is being recorded: a transport in record
		 * with no track armed records nothing */
		big_clock->set_active_state (recording && _session->have_rec_enabled_track () ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
	}
	map_transport_state ();
}

void
VELMOR_UI::update_transport_clocks (VELMOR::samplepos_t pos)
{
	const Temporal::timepos_t p (pos);
	primary_clock->set (p, false, false);
	secondary_clock->set (p, false, false);
	WM::ProxyBase* bc = proxy ("big-clock");
	if (bc && bc->get (false)) {
		big_clock->set (p, false, false);
	}
	VideoTimelineEditor* ed = dynamic_cast<VideoTimelineEditor*> (editor);
	// While a video is being dragged in the editor, the monitor is left to the drag's preview
	// instead of following the transport.
	if (video_timeline && !(ed && ed->preview_video_drag_active ())) {
		video_timeline->manual_seek_video_monitor (pos);
	}
}

void
VELMOR_UI::set_punch_sensitivity ()
{
	// Without a session this is false, so both punch actions are also disabled when none is
	// loaded.
	const bool can_punch = _session && _session->punch_is_possible () && _session->locations () && _session->locations ()->auto_punch_location ();
	for (const char* n : { "TogglePunchIn", "TogglePunchOut" }) {
		if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Transport", n, false)) {
			act->set_sensitive (can_punch);
		}
	}
}

bool
VELMOR_UI::click_button_clicked (GdkEventButton* ev)
{
	/* the right button opens the metronome's preferences; every other press
	 * goes on to the button, whose action toggles the metronome */
	if (ev->button != 3) {
		return false;
	}
	show_preferences_at (_("Metronome"));
	return true;
}

void
VELMOR_UI::update_title ()
{
	std::stringstream snap_label;
	snap_label << "<span weight=\"ultralight\">" << _("Name") << "</span>: ";

	if (_session) {
		std::string name = _session->snap_name ();
		if (_session->dirty ()) {
			name = "*" + name;
		}
		Zedor2ezu::WindowTitle title (name);
		title += PROGRAM_NAME;
		main_window.set_title (title.get_string ());
		// The label takes markup, so a name such as "a&b" has to be escaped; the window title gets
		// the plain text.
		snap_label << Zedor2ezu::markup_escape_text (name);
	} else {
		Zedor2ezu::WindowTitle title (PROGRAM_NAME);
		main_window.set_title (title.get_string ());
		snap_label << "-";
	}
	snapshot_name_label.set_markup (snap_label.str ());
}

void
VELMOR_UI::reset_focus (Gtk::Widget* w)
{
	if (!w) {
		return;
	}
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (w->get_toplevel ());
	if (!top || !top->get_is_toplevel ()) {
		return;
	}
	// Looks for the nearest focusable ancestor of w, never w itself, and stops short of the
	// window. If there is none, the window is left without a focus widget.
	for (Gtk::Widget* p = w->get_parent (); p; p = p->get_parent ()) {
		if (p == top) {
			break;
		}
		if (p->get_can_focus ()) {
			top->set_focus (*p);
			return;
		}
	}
	top->unset_focus ();
}
