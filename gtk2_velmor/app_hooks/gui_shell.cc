/*
 * Defines a signal and a set of std::function hooks that start out empty and do something only
 * once other code assigns them. The functions at the end wrap some of the hooks and turn an unset
 * one into false, null or no action. Calling an empty std::function throws std::bad_function_call,
 * so code that calls a hook directly must know that it is set.
 */
#include "app_hooks/gui_shell.h"

namespace GUIShell {

sigc::signal<void> CloseAllDialogs;
std::function<bool (GdkEventKey*, Gtk::Window*)> key_event_handler;
std::function<Gtk::Menu* ()> shared_popup_menu;
std::function<Gtk::Window* ()> main_window;
std::function<bool ()> editor_exists;
std::function<int ()> primary_clock_mode;
std::function<void ()> add_route;
std::function<void ()> show_mixer_prefs;
std::function<void (Gtk::Widget*)> reset_focus;
std::function<XMLNode* ()> clock_mode_settings;
std::function<GUIObjectState* ()> gui_state;
std::function<void ()> show_realtime_analyzer;
std::function<void ()> duplicate_routes;
std::function<void ()> show_plugin_manager;
std::function<void ()> show_plugin_prefs;
std::function<void (std::string const&)> popup_error;
std::function<bool (std::shared_ptr<VELMOR::PluginInfo>, VELMOR::PresetRecord*)> add_instrument_track;
std::function<VelmorWidgets::Tabbable* (std::string const&)> page_tabbable;
std::function<Gtk::Window* (std::string const&)> page_own_window;
std::function<PluginSelector* ()> plugin_selector;
std::function<XMLNode* (char const*)> tearoff_settings;
std::function<VideoTimeLine* ()> video_timeline;
std::function<void ()> start_video_server;
std::function<void (bool)> flush_video_cache;
SplashHooks splash;

bool
splash_exists ()
{
	return splash.exists && splash.exists ();
}

// The && chain stops at the first false, so the visible hook runs only after the exists hook has
// returned true.
bool
splash_visible ()
{
	return splash_exists () && splash.visible && splash.visible ();
}

void
splash_pop_back_for (Gtk::Window& w)
{
	if (splash.pop_back_for) {
		splash.pop_back_for (w);
	}
}

void
splash_pop_front_for (Gtk::Window& w)
{
	if (splash.pop_front_for) {
		splash.pop_front_for (w);
	}
}

// Null when the hook is unset or itself returns null, so callers must test the result.
GUIObjectState*
application_gui_state ()
{
	return gui_state ? gui_state () : nullptr;
}

} /* namespace GUIShell */
