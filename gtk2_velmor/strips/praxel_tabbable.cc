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
	if (VELMOR_UI::theVelmorUI) {
		return VELMOR_UI::theVelmorUI->tabbable_visibility_button_press (ev, page);
	}
	return false;
}

} // namespace

PraxelTabbable::PraxelTabbable (std::string const& visible_name, std::string const& nick_name, Gtk::Widget* top_widget,
                                bool tabbed_by_default, PaneLayout layout)
	: Tabbable (visible_name, nick_name, top_widget, tabbed_by_default, layout)
{
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->UIActionsReady.connect (_ui_connections, ZELT::MISSING_INVALIDATOR,
		                                                [this] () { ui_actions_ready (); }, gui_loop ());
	}
}

void
PraxelTabbable::ui_actions_ready ()
{
	/* every entry shows or hides the page's left pane, where the page keeps
	 * its settings */
	prefs_dropdown.add_menu_elem (_("Audio Setup"), sigc::mem_fun (*this, &Tabbable::att_left_button_toggled));
	prefs_dropdown.add_menu_elem (_("Session Properties"), sigc::mem_fun (*this, &Tabbable::att_left_button_toggled));
	prefs_dropdown.add_menu_elem (_("All Preferences"), sigc::mem_fun (*this, &Tabbable::att_left_button_toggled));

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
