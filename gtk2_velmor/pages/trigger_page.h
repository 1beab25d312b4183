#pragma once

/* The cue page: the tab "trigger" with the key-binding set and action group
 * "Cues". Its grid actions launch and stop cues through the application
 * object, so they work whether the page is shown or not. The page's sidebar
 * (right) and properties area (bottom) are shown and hidden by two toggle
 * actions tied to the page's attachment buttons. */

#include <glibmm/refptr.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/toggleaction.h>

#include "app/shell_pages.h"

class TriggerPage : public ShellPage
{
public:
	TriggerPage ();
	~TriggerPage () override;

	/* The cue grid's size in the action table: 16 columns and 16 cue rows. */
	static const int action_columns = 16;
	static const int action_rows = 16;

	Glib::RefPtr<Gtk::ActionGroup> actions () const { return _actions; }

	/* Empties the first selected clip slot; nothing while no slot is selected. */
	void clear_selected_slot ();

	/* "TriggerPage" with whether the sidebar and the properties area are shown. */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

private:
	void register_actions ();

	Glib::RefPtr<Gtk::ActionGroup> _actions;
	Glib::RefPtr<Gtk::ToggleAction> _show_list;
	Glib::RefPtr<Gtk::ToggleAction> _show_props;
};
