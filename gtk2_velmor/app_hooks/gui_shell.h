#pragma once

/* What the GUI's foundation classes need of the application object and of the
 * start-up splash screen.
 *
 * The application object fills these in while it is constructed; until then
 * (and in programs without one, such as the tests) the defaults described with
 * each entry apply. Everything here is used in the GUI thread only. */

#include <functional>
#include <memory>
#include <string>

#include <gdk/gdk.h>
#include <sigc++/signal.h>

class GUIObjectState;
class PluginSelector;
class VideoTimeLine;
class XMLNode;

namespace VELMOR {
class PluginInfo;
struct PresetRecord;
}

namespace VelmorWidgets {
class Tabbable;
}

namespace Gtk {
class Menu;
class Widget;
class Window;
}

namespace GUIShell {

/* The application's close-all signal: every dialog closes itself and every
 * tool window hides when it is emitted. The application object's
 * `CloseAllDialogs` is this very signal. */
extern sigc::signal<void> CloseAllDialogs;

/* The application's key dispatcher: takes a key event and the window it came
 * from, returns true when it handled it. Unset: no key is handled. */
extern std::function<bool (GdkEventKey*, Gtk::Window*)> key_event_handler;

/* The application's shared popup menu. Unset: a menu kept here, destroyed and
 * made anew on every call. */
extern std::function<Gtk::Menu* ()> shared_popup_menu;

/* The application's main window. Unset or null: there is none yet. */
extern std::function<Gtk::Window* ()> main_window;

/* Whether the application's editor exists (it does from the first session
 * on, also after that session is closed). Unset: there is none. */
extern std::function<bool ()> editor_exists;

/* The display mode of the application's primary clock: 0 Timecode, 1 BBT,
 * 2 MinSec, 3 Seconds, 4 Samples. Unset: Timecode. */
extern std::function<int ()> primary_clock_mode;

/* The application's dialog for adding tracks, busses and VCAs, opened (the
 * "Add Track or Bus" item of windows that do not reach the editor). Unset,
 * or no application object: nothing opens. */
extern std::function<void ()> add_route;

/* The preferences window, opened at its "Signal Flow" page (the loudness
 * dialog's offer to change the mixer's settings). Unset, or no application
 * object: nothing opens. */
extern std::function<void ()> show_mixer_prefs;

/* The keyboard focus given back by a widget that held it for typing (a clock
 * leaving its entry): the application puts it where keys reach its
 * bindings again. Unset, or no application object: nothing moves. */
extern std::function<void (Gtk::Widget*)> reset_focus;

/* The display modes the application keeps for the clocks of a session that
 * saved none of its own ("ClockModes"). Unset, or no application object:
 * null, and a clock keeps its own mode. */
extern std::function<XMLNode* ()> clock_mode_settings;

/* The application's GUI state of the session (the per-route and per-group
 * settings kept beside it). Unset, or no application object: null. */
extern std::function<GUIObjectState* ()> gui_state;

/* The windows and dialogs the application opens on request of the areas
 * below it. Unset, or no application object: nothing opens. */
extern std::function<void ()> show_realtime_analyzer; /* "Realtime Analyzer" */
extern std::function<void ()> duplicate_routes;       /* the duplicate dialog over the selected tracks */
extern std::function<void ()> show_plugin_manager;    /* "Plugin Manager" */
extern std::function<void ()> show_plugin_prefs;      /* the preferences at their plug-in page */
extern std::function<void (std::string const&)> popup_error; /* a message box with the error */

/* One MIDI track with the given instrument (and preset, or none) added to the
 * session at the end, as the add-track dialog would with its defaults; false
 * when there is no application object to add it. Unset: false. */
extern std::function<bool (std::shared_ptr<VELMOR::PluginInfo>, VELMOR::PresetRecord*)> add_instrument_track;

/* A page of the main window by its menu name ("editor", "mixer", ...): its
 * tab, and the window of its own it is shown in (null while it is in the main
 * window's tabs, or not made). Unset, or no application object: null. */
extern std::function<VelmorWidgets::Tabbable* (std::string const&)> page_tabbable;
extern std::function<Gtk::Window* (std::string const&)> page_own_window;

/* The program's plug-in selector (the mixer's, made with the mixer on first
 * use). Unset: null. */
extern std::function<PluginSelector* ()> plugin_selector;

/* The saved place of a torn-off part of a page ("monitor-section"). Unset, or
 * no application object: null. */
extern std::function<XMLNode* (char const*)> tearoff_settings;

/* The application's video timeline (made on first use, bound to the session);
 * the video server started for a session that has a video; the timeline's
 * frames flushed (only the monitor's when `local_cache_only`). Unset, or no
 * application object: null, and nothing happens. */
extern std::function<VideoTimeLine* ()> video_timeline;
extern std::function<void ()> start_video_server;
extern std::function<void (bool local_cache_only)> flush_video_cache;

/* The start-up splash screen, as the dialog and message box bases see it. */
struct SplashHooks {
	std::function<bool ()> exists;                  /* unset: no splash exists */
	std::function<bool ()> visible;                 /* unset: not visible */
	// the splash steps behind the given window (pop_front: comes back); unset: nothing
	std::function<void (Gtk::Window&)> pop_back_for;
	std::function<void (Gtk::Window&)> pop_front_for;
};
extern SplashHooks splash;

/* Helpers over the hooks above. */
// the hooks' answers, with the defaults above when a hook is unset
bool splash_exists ();
bool splash_visible ();
void splash_pop_back_for (Gtk::Window&);
void splash_pop_front_for (Gtk::Window&);
// gui_state's answer: null when unset
GUIObjectState* application_gui_state ();

// the values primary_clock_mode gives
enum ClockMode {
	ClockTimecode = 0,
	ClockBBT = 1,
	ClockMinSec = 2,
	ClockSeconds = 3,
	ClockSamples = 4
};

} /* namespace GUIShell */
