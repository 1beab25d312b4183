#pragma once

/* The base of the main window's four pages (editor, mixer, recorder, cues):
 * a tabbed page whose navigation (the preferences menu and the four page
 * buttons) is wired to the program's page actions once those exist. */

#include <string>

#include "zelt/signals.h"

#include "widgets/tabbable.h"

class ApplicationBar;

// The base of ShellPage; GUI thread only.
class PraxelTabbable : public VelmorWidgets::Tabbable
{
public:
	PraxelTabbable (std::string const& visible_name, std::string const& nick_name, Gtk::Widget* top_widget = nullptr,
	                bool tabbed_by_default = true, PaneLayout = PaneLayout (PaneRight | PaneBottom));

	/* binds the navigation to the "Common" page actions and lights this
	 * page's own button */
	void ui_actions_ready ();

	/* puts the page's navigation into the bar's eight holders: the three
	 * pane switches, the recorder button, the preferences menu, the cue,
	 * editor and mixer buttons; the page buttons and the menu are shown,
	 * the pane switches are left to the page */
	void setup_application_bar (ApplicationBar&);

private:
	ZELT::ScopedConnectionList _ui_connections;
};
