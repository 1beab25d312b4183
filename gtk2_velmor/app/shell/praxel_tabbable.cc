#include "app/shell/praxel_tabbable.h"

#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "transport/application_bar.h"

using namespace VelmorWidgets;

namespace {

bool
page_button_press (GdkEventButton* ev, std::string const& page)
{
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
	if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (group, name, false)) {
		act->activate ();
	}
}

} // namespace

PraxelTabbable::PraxelTabbable (std::string const& visible_name, std::string const& nick_name, Gtk::Widget* top_widget,
                                bool tabbed_by_default, PaneLayout layout)
	: Tabbable (visible_name, nick_name, top_widget, tabbed_by_default, layout)
{
	if (VELMOR_UI::theVelmorUI && VELMOR_UI::theVelmorUI->ui_actions_are_ready ()) {
		/* a page made when it is first shown: the actions are there */
		ui_actions_ready ();
	} else if (VELMOR_UI::theVelmorUI) {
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
		if (me == p.name) {
			p.button->set_active_state (Zedor2ezu::ExplicitActive);
		}
		std::string const page = p.name;
		p.button->signal_button_press_event ().connect ([page] (GdkEventButton* ev) { return page_button_press (ev, page); }, false);
	}
}

void
PraxelTabbable::setup_application_bar (ApplicationBar& bar)
{
	Gtk::Widget* const in_holder[ApplicationBar::n_editor_lights] = {
		&left_attachment_button, &bottom_attachment_button, &right_attachment_button, &recorder_button,
		&prefs_dropdown, &cue_button, &editor_button, &mixer_button,
	};
	for (int i = 0; i < ApplicationBar::n_editor_lights; ++i) {
		Gtk::EventBox& holder = bar.editor_light (i);
		if (Gtk::Widget* old = holder.get_child ()) {
			holder.remove ();
			(void) old;
		}
		holder.add (*in_holder[i]);
	}
	/* the page buttons are lamps over their captions: lit for the page shown */
	for (VelmorButton* b : { &recorder_button, &cue_button, &editor_button, &mixer_button }) {
		b->set_size_request (32, 14);
		b->set_name ("page switch button");
	}
	for (int i : { 4, 3, 5, 6, 7 }) {
		/* the holders keep out of the bar's show_all: shown here, one by one */
		in_holder[i]->show ();
		bar.editor_light (i).show ();
	}
}
