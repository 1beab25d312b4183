/*
 * Sets up the preferences menu and the page buttons that a tabbed page carries. The constructor
 * just subscribes to the UI's signal; the work waits for ui_actions_ready (), because the buttons
 * need actions that must be registered by then.
 */
#include "strips/praxel_tabbable.h"

#include "zedor2ezu/actions.h"

#include "app/velmor_ui.h"
#include "config/i18n.h"
#include "strips/route_ui_support.h"

using namespace VelmorWidgets;

namespace {

bool
page_button_press (GdkEventButton* ev, std::string const& page)
{
	// Before the UI object exists the press is reported as not handled.
	if (VELMOR_UI::theVelmorUI) {
		return VELMOR_UI::theVelmorUI->tabbable_visibility_button_press (ev, page);
	}
	return false;
}

/* looked up when chosen: the windows' actions are registered by parts of
 * the program that may come up after the pages */
void
run_action (char const* group, char const* name)
{
	// An action that is not found makes the menu entry do nothing.
	if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (group, name, false)) {
		act->activate ();
	}
}

} // namespace

PraxelTabbable::PraxelTabbable (std::string const& visible_name, std::string const& nick_name, Gtk::Widget* top_widget,
                                bool tabbed_by_default, PaneLayout layout)
	: Tabbable (visible_name, nick_name, top_widget, tabbed_by_default, layout)
{
	// With no UI object at this point nothing is subscribed, so the UI has to be made before its
	// pages.
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->UIActionsReady.connect (_ui_connections, ZELT::MISSING_INVALIDATOR,
		                                                [this] () { ui_actions_ready (); }, gui_loop ());
	}
}

void
PraxelTabbable::ui_actions_ready ()
{
	/* each entry opens the window it names: the engine set-up, the
	 * session's properties and the preferences */
	prefs_dropdown.add_menu_elem (_("Audio Setup"), [] () { run_action ("Window", "toggle-audio-midi-setup"); });
	prefs_dropdown.add_menu_elem (_("Session Properties"), [] () { run_action ("Window", "toggle-session-options-editor"); });
	prefs_dropdown.add_menu_elem (_("All Preferences"), [] () { run_action ("Common", "menu-show-preferences"); });

	struct Page {
		VelmorButton* button;
		char const* action;
		char const* name;
	} const pages[] = {
		{ &cue_button, "show-trigger", "trigger" },
		{ &recorder_button, "show-recorder", "recorder" },
		{ &editor_button, "show-editor", "editor" },
		{ &mixer_button, "show-mixer", "mixer" },
	};
	std::string const me = name ();
	for (Page const& p : pages) {
		p.button->set_related_action (ActionManager::get_action ("Common", p.action));
		// The page's own button is shown as active. This relies on name () being one of the
		// strings in the table; any other name lights none.
		if (me == p.name) {
			p.button->set_active_state (Zedor2ezu::ExplicitActive);
		}
		// Captured by value, as the handler outlives this loop and its table.
		std::string const page = p.name;
		p.button->signal_button_press_event ().connect ([page] (GdkEventButton* ev) { return page_button_press (ev, page); }, false);
	}
}
