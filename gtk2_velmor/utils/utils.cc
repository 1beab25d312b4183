/*
 * Does small chores for the windows of the GUI: placing dialogs, relaying keys, formatting numbers
 * and positions, choosing colours, reading drops and checking the engine. The application is
 * reached through GUIShell hooks, which are tested before use, so that a helper has a fallback
 * when a hook is not set. Some helpers keep state between calls (the fallback menu, the decimal
 * separator, the palette index, the pending engine warning). No lock guards that state, so these
 * calls belong on the GUI thread.
 */
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gdk/gdkkeysyms.h>
#include <glibmm/convert.h>
#include <glibmm/main.h>
#include <gtkmm/colorselection.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/toggleaction.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "zedor2ezu/actions.h"

#include "temporal/tempo_map.h"
#include "temporal/timecode.h"
#include "temporal/timeline.h"

#include "velmor/backend/audioengine.h"
#include "velmor/cues/midi_trigger.h"
#include "velmor/media/auditioner.h"
#include "velmor/session/session.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "windows/work_area.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"
#include "windows/window_manager.h"

using namespace ZELT;
using std::string;

/* ---- menus and windows */

void
VELMOR_UI_UTILS::add_item_with_sensitivity (Gtk::Menu_Helpers::MenuList& m, Gtk::Menu_Helpers::MenuElem e, bool s)
{
	m.push_back (e);
	// The element is a description; the real menu item exists only after push_back, as the last in
	// the list.
	if (!s) {
		m.back ().set_sensitive (false);
	}
}

bool
VELMOR_UI_UTILS::just_hide_it (GdkEventAny*, Gtk::Window* win)
{
	win->hide ();
	return false;
}

Gtk::Menu*
VELMOR_UI_UTILS::shared_popup_menu ()
{
	if (GUIShell::shared_popup_menu) {
		return GUIShell::shared_popup_menu ();
	}
	/* no application object: keep one menu here */
	static Gtk::Menu* menu = nullptr;
	// Each call destroys the menu handed out by the call before, so callers must not hold on to
	// the pointer.
	delete menu;
	menu = new Gtk::Menu;
	return menu;
}

void
VELMOR_UI_UTILS::resize_window_to_proportion_of_monitor (Gtk::Window* window, int max_width, int max_height)
{
	Glib::RefPtr<Gdk::Screen> screen = window->get_screen ();
	Gdk::Rectangle monitor_rect;
	screen->get_monitor_geometry (0, monitor_rect);

	// A 1920 x 1080 monitor allows 1536 x 864; with max_width 1200 and max_height 900 the window
	// becomes 1200 x 864.
	int const w = (int) (monitor_rect.get_width () * 0.8);
	int const h = (int) (monitor_rect.get_height () * 0.8);

	window->resize (std::min (max_width, w), std::min (max_height, h));
}

bool
VELMOR_UI_UTILS::windows_overlap (Gtk::Window* a, Gtk::Window* b)
{
	if (!a || !b) {
		return false;
	}
	// Positions on different screens have no common origin, so comparing them would mean nothing.
	if (a->get_screen () != b->get_screen ()) {
		return false;
	}

	int ex, ey, ew, eh;
	int mx, my, mw, mh;

	a->get_position (ex, ey);
	a->get_size (ew, eh);
	b->get_position (mx, my);
	b->get_size (mw, mh);

	GdkRectangle e = { ex, ey, ew, eh };
	GdkRectangle m = { mx, my, mw, mh };
	GdkRectangle r;

	// Windows that merely touch do not overlap: one spanning x 0 to 100 and one starting at x 100
	// give false.
	return gdk_rectangle_intersect (&e, &m, &r);
}

bool
VELMOR_UI_UTILS::overwrite_file_dialog (Gtk::Window& parent, string const& title, string const& text)
{
	VelmorDialog dialog (parent, title, true, false);
	Gtk::Label label (text);

	dialog.get_vbox ()->pack_start (label, true, true);
	dialog.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	dialog.add_button (_("Overwrite"), Gtk::RESPONSE_ACCEPT);
	dialog.show_all ();

	// run blocks in a nested main loop until an answer comes. Closing the dialog gives another
	// response than ACCEPT and so counts as a refusal.
	return dialog.run () == Gtk::RESPONSE_ACCEPT;
}

void
VELMOR_UI_UTILS::setup_dialog_window (Gtk::Window& w)
{
	w.set_border_width (10);
	w.add_events (Gdk::FOCUS_CHANGE_MASK);
	w.set_type_hint (Gdk::WINDOW_TYPE_HINT_DIALOG);

	Gtk::Window* parent = WM::Manager::instance ().transient_parent ();
	if (parent) {
		w.set_transient_for (*parent);
	}
	/* wherever it is placed, the whole of it on the screen; shown again,
	 * where it was left */
	WorkArea::keep_whole_on_screen (w);
	WorkArea::reopen_where_left (w);
}

void
VELMOR_UI_UTILS::place_like_dialogs (Gtk::Window& w)
{
	// The position policy guides the first placement, so call this before the window is shown.
	// setup_dialog_window sets no policy itself.
	w.set_position (UIConfiguration::instance ().get_default_window_position ());
	if (Gtk::Window* parent = WM::Manager::instance ().transient_parent ()) {
		w.set_transient_for (*parent);
	}
	WorkArea::keep_whole_on_screen (w);
	WorkArea::reopen_where_left (w);
}

/* ---- keys */

bool
VELMOR_UI_UTILS::relay_key_press (GdkEventKey* ev, Gtk::Window* win)
{
	if (GUIShell::key_event_handler) {
		return GUIShell::key_event_handler (ev, win);
	}
	return false;
}

// Sends a made-up press and release of a key through relay_key_press. It needs a realized main
// window, since the event must name a GDK window, and returns what the handler said to the
// release; the answer to the press is dropped.
bool
VELMOR_UI_UTILS::emulate_key_event (unsigned int keyval)
{
	Gtk::Window* main_window = GUIShell::main_window ? GUIShell::main_window () : nullptr;
	if (!main_window || !main_window->get_window ()) {
		return false;
	}

	GdkDisplay* display = gtk_widget_get_display (GTK_WIDGET (main_window->gobj ()));
	GdkKeymap* keymap = gdk_keymap_get_for_display (display);
	GdkKeymapKey* keys = nullptr;
	gint n_keys = 0;

	if (!gdk_keymap_get_entries_for_keyval (keymap, keyval, &keys, &n_keys)) {
		return false;
	}
	// A symbol found at several places of the keymap is refused, as there would be no single
	// keycode to put into the event. The array belongs to this function and is freed on both
	// paths.
	if (n_keys != 1) {
		g_free (keys);
		return false;
	}

	// The event's string field is a pointer to writable characters, so a literal cannot be
	// assigned to it directly.
	static gchar empty[] = "";

	GdkEventKey ev;
	memset (&ev, 0, sizeof (ev));
	ev.type = GDK_KEY_PRESS;
	ev.window = main_window->get_window ()->gobj ();
	ev.send_event = FALSE;
	ev.time = 0;
	ev.state = 0;
	ev.keyval = keyval;
	ev.length = 0;
	ev.string = empty;
	ev.hardware_keycode = keys[0].keycode;
	ev.group = keys[0].group;
	// Keycode and group have been copied by now, so the array is no longer needed.
	g_free (keys);

	relay_key_press (&ev, main_window);
	ev.type = GDK_KEY_RELEASE;
	return relay_key_press (&ev, main_window);
}

namespace {
// NotKnown marks that the locale has not been asked yet; the other two are its remembered answer.
enum DecimalState { NotKnown, Comma, NoComma };
DecimalState decimal_state = NotKnown;

bool
locale_uses_comma ()
{
	// The locale is asked once, at the first call. It must be set up before that, and a later
	// change goes unnoticed.
	if (decimal_state == NotKnown) {
		struct lconv const* lc = localeconv ();
		decimal_state = (lc && lc->decimal_point && strchr (lc->decimal_point, ',')) ? Comma : NoComma;
	}
	return decimal_state == Comma;
}
} // namespace

// Besides digits and signs this accepts editing and cursor keys, without which a field filtered by
// it could not be corrected. Keys not listed, Tab and Escape among them, give false.
bool
VELMOR_UI_UTILS::key_is_legal_for_numeric_entry (guint keyval)
{
	switch (keyval) {
		// On the main keyboard only the separator of the locale passes: where it is a comma, the
		// period is refused, and the other way round.
		case GDK_comma:
			return locale_uses_comma ();
		case GDK_period:
			return !locale_uses_comma ();

		// The keypad's decimal keys pass in every locale, whichever character they stand for.
		case GDK_decimalpoint:
		case GDK_KP_Separator:
		case GDK_KP_Decimal:
		case GDK_minus:
		case GDK_plus:
		case GDK_0:
		case GDK_1:
		case GDK_2:
		case GDK_3:
		case GDK_4:
		case GDK_5:
		case GDK_6:
		case GDK_7:
		case GDK_8:
		case GDK_9:
		case GDK_KP_Add:
		case GDK_KP_Subtract:
		case GDK_KP_0:
		case GDK_KP_1:
		case GDK_KP_2:
		case GDK_KP_3:
		case GDK_KP_4:
		case GDK_KP_5:
		case GDK_KP_6:
		case GDK_KP_7:
		case GDK_KP_8:
		case GDK_KP_9:
		case GDK_Return:
		case GDK_BackSpace:
		case GDK_Delete:
		case GDK_KP_Enter:
		case GDK_Home:
		case GDK_End:
		case GDK_Left:
		case GDK_Right:
			return true;

		default:
			break;
	}

	return false;
}

/* ---- text and numbers */

string
VELMOR_UI_UTILS::escape_underscores (string const& s)
{
	string o;
	o.reserve (s.size ());
	// Going byte by byte is sound for UTF-8, where the byte of '_' never occurs inside a longer
	// character.
	for (char c : s) {
		if (c == '_') {
			o += "__";
		} else {
			o += c;
		}
	}
	return o;
}

string
VELMOR_UI_UTILS::longest (std::vector<string>& strings)
{
	string const* l = nullptr;
	for (auto const& s : strings) {
		// Length is counted in bytes, not in characters or pixels. The strict comparison keeps the
		// first of equally long texts.
		if (!l || s.length () > l->length ()) {
			l = &s;
		}
	}
	return l ? *l : string ();
}

string
VELMOR_UI_UTILS::rate_as_string (float r)
{
	char buf[32];
	// Picks the fewest decimals that lose nothing down to 10 Hz: 22050 gives "22.05 kHz", 44100
	// gives "44.1 kHz" and 48000 gives "48 kHz".
	if (fmodf (r, 100.0f) != 0.0f) {
		snprintf (buf, sizeof (buf), "%.2f kHz", r / 1000.0);
	} else if (fmodf (r, 1000.0f) != 0.0f) {
		snprintf (buf, sizeof (buf), "%.1f kHz", r / 1000.0);
	} else {
		snprintf (buf, sizeof (buf), "%.0f kHz", r / 1000.0);
	}
	return buf;
}

string
VELMOR_UI_UTILS::samples_as_time_string (int64_t s, float r, bool show_samples)
{
	char buf[32];
	float const sf = (float) s;

	// The tests run from short to long and each relies on those before it, so their order matters.
	// At 48000 Hz, 24 samples are below 1 ms and give 500 µs, while 480 samples are not below 10
	// ms and give "10.00 ms".
	if (r <= 0) {
		snprintf (buf, sizeof (buf), "--");
	} else if (s == 0) {
		snprintf (buf, sizeof (buf), "0");
	} else if (s <= 999 && show_samples) {
		snprintf (buf, sizeof (buf), "%lld spl", (long long) s);
	} else if (sf < r * 0.001f) {
		snprintf (buf, sizeof (buf), "%.0f \u00B5s", sf * 1e+6f / r);
	} else if (sf < r * 0.01f) {
		snprintf (buf, sizeof (buf), "%.3f ms", sf * 1e+3f / r);
	} else if (sf < r * 0.1f) {
		snprintf (buf, sizeof (buf), "%.2f ms", sf * 1e+3f / r);
	} else if (sf < r) {
		snprintf (buf, sizeof (buf), "%.1f ms", sf * 1e+3f / r);
	} else if (sf < r * 10.f) {
		snprintf (buf, sizeof (buf), "%.3f s", sf / r);
	} else if (sf < r * 90.f) {
		snprintf (buf, sizeof (buf), "%.2f s", sf / r);
	} else {
		// Reached from 90 seconds on: 4800000 samples at 48000 Hz are 100 seconds and give
		// "'1m40.0".
		snprintf (buf, sizeof (buf), "'%.0fm%.1f", floorf (sf / (r * 60.f)), fmodf (sf / r, 60.f));
	}
	return buf;
}

string
VELMOR_UI_UTILS::midi_channels_as_string (uint16_t channels)
{
	if (channels == 0) {
		return _("none");
	}

	// The range check lets the loop ask for the neighbours of the first and last channel, -1 and
	// 16, which count as unset.
	auto set = [channels] (int c) { return c >= 0 && c < 16 && (channels & (1 << c)); };

	string rv;
	for (int c = 0; c < 16; ++c) {
		// A channel with both neighbours set lies inside a run and is shown only by the run's
		// single dash. Mask 0x11D (bits 0, 2, 3, 4 and 8) gives "1,", then "3", "-", "5," and "9".
		if (set (c) && set (c - 1) && set (c + 1)) {
			if (rv.empty () || rv.back () != '-') {
				rv += '-';
			}
		} else if (set (c)) {
			rv += std::to_string (c + 1);
			bool above = false;
			for (int k = c + 1; k < 16; ++k) {
				if (set (k)) {
					above = true;
					break;
				}
			}
			// No comma follows a channel that opens a run of three or more, since the dash comes
			// next. A run of two gets one: channels 1 and 2 give "1,2".
			if (above && !(set (c + 1) && set (c + 2))) {
				rv += ',';
			}
		}
	}
	return rv;
}

// Writes the position in the primary clock's format, in parentheses when onoff is false. snprintf
// ends the text with a zero within bufsize, so a short buffer gets a shortened text.
void
VELMOR_UI_UTILS::format_position (VELMOR::Session* s, Temporal::timepos_t const& p, char* buf, size_t bufsize, bool onoff)
{
	if (!buf || bufsize == 0) {
		return;
	}

	int64_t const pos = p.samples ();

	// Negative positions are logged and shown as "invalid", so the formats below deal only with
	// zero and up.
	if (pos < 0) {
		error << string_compose (_("format_position: negative timecode position: %1"), pos) << endmsg;
		snprintf (buf, bufsize, "invalid");
		return;
	}

	int const mode = GUIShell::primary_clock_mode ? GUIShell::primary_clock_mode () : GUIShell::ClockTimecode;

	switch (mode) {
		case GUIShell::ClockBBT: {
			Temporal::BBT_Time const bbt = Temporal::TempoMap::use ()->bbt_at (p);
			snprintf (buf, bufsize, onoff ? "%03d|%02d|%04d" : "(%03d|%02d|%04d)", bbt.bars, bbt.beats, bbt.ticks);
			return;
		}

		case GUIShell::ClockMinSec:
		case GUIShell::ClockSeconds: {
			int64_t const rate = s ? (int64_t) s->sample_rate () : (int64_t) Temporal::most_recent_engine_sample_rate ();
			// A rate of zero must stop here, as both formats divide by it.
			if (rate <= 0) {
				snprintf (buf, bufsize, "invalid");
				return;
			}
			if (mode == GUIShell::ClockSeconds) {
				snprintf (buf, bufsize, onoff ? "%.1f" : "(%.1f)", (double) pos / (double) rate);
				return;
			}
			/* whole milliseconds, in integer arithmetic: exact at any length */
			__int128 const ms = ((__int128) pos * 1000) / rate;
			// Hours are not wrapped, while the smaller units are remainders. At 48000 Hz, position
			// 180024000 is 3750500 ms and gives "01:02:30.500".
			long long const hours = (long long) (ms / 3600000);
			int const mins = (int) ((ms / 60000) % 60);
			int const secs = (int) ((ms / 1000) % 60);
			int const millis = (int) (ms % 1000);
			snprintf (buf, bufsize, onoff ? "%02lld:%02d:%02d.%03d" : "(%02lld:%02d:%02d.%03d)", hours, mins, secs, millis);
			return;
		}

		case GUIShell::ClockSamples:
			snprintf (buf, bufsize, onoff ? "%lld" : "(%lld)", (long long) pos);
			return;

		// Timecode, and any mode without a case of its own, is handled after the switch.
		default:
			break;
	}

	if (!s) {
		/* no session, so no timecode rate: the sample count */
		snprintf (buf, bufsize, onoff ? "%lld" : "(%lld)", (long long) pos);
		return;
	}

	Timecode::Time timecode;
	s->timecode_time (pos, timecode);
	snprintf (buf, bufsize, onoff ? "%02d:%02d:%02d:%02d" : "(%02d:%02d:%02d:%02d)",
	          (int) timecode.hours, (int) timecode.minutes, (int) timecode.seconds, (int) timecode.frames);
}

/* ---- colours */

Gdk::Color
VELMOR_UI_UTILS::round_robin_palette_color (bool just_peek)
{
	// One index serves all callers, so colours taken in different places follow on from each
	// other.
	static uint32_t index = 0;

	// The palette is read anew at each call, so a changed setting takes effect at once.
	std::vector<Gdk::Color> colors = Gtk::ColorSelection::palette_from_string (UIConfiguration::instance ().get_stripable_color_palette ());

	if (colors.empty ()) {
		/* an unusable palette: a mid grey rather than nothing */
		Gdk::Color c;
		c.set_rgb (0x8000, 0x8000, 0x8000);
		return c;
	}

	// Wrapping is done before use, not after the increment, because the palette may have become
	// shorter since the last call.
	if (index >= colors.size ()) {
		index = 0;
	}

	Gdk::Color const c = colors.at (index);
	if (!just_peek) {
		++index;
	}
	return c;
}

Gdk::Color
VELMOR_UI_UTILS::unique_random_color (std::list<Gdk::Color>& used_colors)
{
	/* a new colour must differ visibly from every colour in use: at least
	 * 25 steps of 255 in the RGB distance, on the 16-bit channels */
	double const threshold = 25.0 * 257.0;
	// The limit makes the search end even when no colour far enough from the others is left.
	int const max_tries = 1000;

	Gdk::Color best;
	double best_distance = -1.0;

	for (int tries = 0; tries < max_tries; ++tries) {
		double const h = fmod (random (), 360.0);
		// Saturation stays at or below 0.5 and value at or above 0.9, which gives light, pale
		// colours.
		double const s = std::min (0.5, (random () % 65535) / 65535.0);
		double const v = std::max (0.9, (random () % 65535) / 65535.0);

		Gdk::Color newcolor;
		newcolor.set_hsv (h, s, v);

		// With no colours in use this stays infinite, so the first draw is accepted.
		double nearest = HUGE_VAL;
		for (auto const& c : used_colors) {
			double const rdelta = (double) newcolor.get_red () - c.get_red ();
			double const gdelta = (double) newcolor.get_green () - c.get_green ();
			double const bdelta = (double) newcolor.get_blue () - c.get_blue ();
			nearest = std::min (nearest, sqrt (rdelta * rdelta + gdelta * gdelta + bdelta * bdelta));
		}

		// The distance must exceed 6425. A colour 4000 away in red and 5000 in green is at about
		// 6403 and is refused.
		if (nearest > threshold) {
			used_colors.push_back (newcolor);
			return newcolor;
		}

		// Starting from -1, the first refused draw is recorded even at distance 0, so best is set
		// whenever the loop runs out.
		if (nearest > best_distance) {
			best_distance = nearest;
			best = newcolor;
		}
	}

	/* the colour space is crowded: the one farthest from all others */
	used_colors.push_back (best);
	return best;
}

/* ---- files and drops */

bool
VELMOR_UI_UTILS::convert_drop_to_paths (std::vector<string>& paths, Gtk::SelectionData const& data)
{
	std::vector<string> uris = data.get_uris ();

	if (uris.empty ()) {
		/* some plain-text sources give one URI per line */
		if (data.get_target () != "text/plain") {
			return false;
		}

		string const txt = data.get_data_as_string ();
		char const* p = txt.c_str ();
		char const* const end = p + txt.size ();

		while (p < end) {
			// A line whose first character is '#' is a comment, as in a text/uri-list.
			if (*p != '#') {
				while (p < end && g_ascii_isspace (*p)) {
					++p;
				}
				char const* q = p;
				while (q < end && *q && *q != '\n' && *q != '\r') {
					++q;
				}
				if (q > p) {
					// q moves from the line's end back to its last character that is not a space,
					// so the length below is q - p + 1. A line of one character is dropped.
					--q;
					while (q > p && g_ascii_isspace (*q)) {
						--q;
					}
					if (q > p) {
						uris.push_back (string (p, q - p + 1));
					}
				}
			}
			// The search is bounded by the zero that ends c_str, also when p has already reached
			// the end.
			p = strchr (p, '\n');
			if (!p || p >= end) {
				break;
			}
			++p;
		}

		if (uris.empty ()) {
			return false;
		}
	}

	for (auto const& uri : uris) {
		// URIs of other schemes are passed over without a message.
		if (uri.compare (0, 7, "file://") == 0) {
			try {
				/* a file of this machine only: a URI naming another host
				 * would otherwise be read as a local path */
				const std::string::size_type slash = uri.find ('/', 7);
				const std::string host = uri.substr (7, slash == std::string::npos ? std::string::npos : slash - 7);
				if (!host.empty () && host != "localhost") {
					warning << string_compose (_("Cannot use dropped file \"%1\": it is on another machine"), uri) << endmsg;
					continue;
				}
				paths.push_back (Glib::filename_from_uri (host.empty () ? uri : "file://" + uri.substr (slash == std::string::npos ? uri.size () : slash)));
			} catch (Glib::ConvertError const& e) {
				/* one malformed URI spoils nothing else */
				warning << string_compose (_("Cannot use dropped file \"%1\": %2"), uri, e.what ()) << endmsg;
			}
		}
	}

	// Paths are appended and the vector is not cleared here, so pass it in empty if the result is
	// to speak of this drop alone.
	return !paths.empty ();
}

bool
VELMOR_UI_UTILS::running_from_source_tree ()
{
	gchar const* x = g_getenv ("VELMOR_THEMES_PATH");
	return x && string (x).find ("gtk2_velmor") != string::npos;
}

/* ---- engine */

namespace {

// Set when a notice is scheduled and cleared when its dialog has been answered.
bool engine_warning_pending = false;

bool
idle_notify_engine_stopped ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact;
	// If the lookup throws, tact stays empty and the notice is shown with Cancel alone.
	try {
		tact = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (ActionManager::get_action ("Window/toggle-audio-midi-setup", false));
	} catch (...) {
	}

	VelmorMessageDialog msg (_("The audio engine needs to be running for this operation. See Menu > Window > Audio/MIDI Setup"),
	                         false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE, true);

	msg.add_button (_("Cancel"), Gtk::RESPONSE_CANCEL);
	// The button is offered only while the setup window is closed, since it works by switching
	// that window's toggle on.
	if (tact && !tact->get_active ()) {
		msg.add_button (_("Configure Hardware"), Gtk::RESPONSE_OK);
	}

	if (msg.run () == Gtk::RESPONSE_OK && tact) {
		tact->set_active (true);
	}

	// This has to come after run: its nested main loop can lead to engine_is_running again, which
	// would otherwise queue a second notice.
	engine_warning_pending = false;
	return false; /* once */
}

} // namespace

bool
VELMOR_UI_UTILS::engine_is_running ()
{
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();

	// A missing engine object counts as a stopped engine.
	if (engine && engine->running ()) {
		return true;
	}

	/* one warning at a time, however often the engine is asked for */
	if (!engine_warning_pending) {
		engine_warning_pending = true;
		// The dialog is left to an idle handler, so the caller gets its false at once and is not
		// held up inside a modal loop.
		Glib::signal_idle ().connect (sigc::ptr_fun (&idle_notify_engine_stopped), Glib::PRIORITY_DEFAULT_IDLE);
	}
	return false;
}

int
VELMOR_UI_UTILS::guess_default_ui_scale ()
{
	return 100;
}

void
VELMOR_UI_UTILS::copy_patch_changes (std::shared_ptr<VELMOR::Auditioner> a, std::shared_ptr<VELMOR::Trigger> t)
{
	// The cast gives null both for a null trigger and for one of another kind, so one test covers
	// both.
	std::shared_ptr<VELMOR::MIDITrigger> mt = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (t);
	if (!mt || !a) {
		return;
	}
	for (uint8_t c = 0; c < 16; ++c) {
		if (a->patch_change_set (c)) {
			mt->set_patch_change (a->patch_change (c));
		} else {
			// Without this, a patch left in the slot from before would go on applying to the
			// channel.
			mt->unset_patch_change (c);
		}
	}
}
