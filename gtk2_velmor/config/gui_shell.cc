/*
 * Defines the signal and the function hooks that GUI code shares without knowing who provides
 * them. The splash wrappers may be called before their hooks are set: the queries then answer
 * false and the pop calls do nothing.
 */
#include "config/gui_shell.h"

namespace GUIShell {

sigc::signal<void> CloseAllDialogs;
std::function<bool (GdkEventKey*, Gtk::Window*)> key_event_handler;
std::function<Gtk::Menu* ()> shared_popup_menu;
std::function<Gtk::Window* ()> main_window;
std::function<int ()> primary_clock_mode;
std::function<void ()> add_route;
std::function<void ()> show_mixer_prefs;
std::function<void (Gtk::Widget*)> reset_focus;
std::function<XMLNode* ()> clock_mode_settings;
SplashHooks splash;

bool
splash_exists ()
{
	return splash.exists && splash.exists ();
}

bool
splash_visible ()
{
	// The visible hook is asked only after exists has said yes.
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

} /* namespace GUIShell */
