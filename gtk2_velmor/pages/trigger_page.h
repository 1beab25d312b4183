#pragma once

/* The cue page: the tab "trigger" with the key-binding set and action group
 * "Cues". Its grid actions launch and stop cues through the application
 * object, so they work whether the page is shown or not. The page's sidebar
 * (right) and properties area (bottom) are shown and hidden by two toggle
 * actions tied to the page's attachment buttons. */

#include <glibmm/refptr.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/toggleaction.h>

#include "app/shell/shell_pages.h"
#include "pages/midi_trigger_properties_box.h"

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

	void set_session (VELMOR::Session*) override;

	/* The properties area follows the editor's selected clip slots: the
	 * first one's MIDI clip properties are shown, bound to that slot. */
	void selection_changed ();
	MidiTriggerPropertiesBox& midi_trigger_box () { return _midi_trig_box; }
	Gtk::VBox& parameter_box () { return _parameter_box; }

	/* "TriggerPage" with whether the sidebar and the properties area are shown. */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

private:
	void register_actions ();

	Glib::RefPtr<Gtk::ActionGroup> _actions;
	Glib::RefPtr<Gtk::ToggleAction> _show_list;
	Glib::RefPtr<Gtk::ToggleAction> _show_props;

	Gtk::VBox _parameter_box;
	MidiTriggerPropertiesBox _midi_trig_box;
	sigc::connection _selection_connection;
};
