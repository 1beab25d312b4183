#include "zelt/compose.h"
#include "zelt/xml.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"

#include "velmor/cues/trigger.h"
#include "velmor/cues/trigger_reference.h"
#include "velmor/mixer/track.h"

#include "app/shell/actions.h"
#include "app/startup/program.h"
#include "app/ui/velmor_ui.h"
#include "editing/editor/public_editor.h"
#include "editing/context/selection.h"
#include "pages/trigger_page.h"

TriggerPage::TriggerPage ()
	: ShellPage (_("Cue Grid"), "trigger", "Cues", "TriggerPage",
	             VelmorWidgets::Tabbable::PaneLayout (VelmorWidgets::Tabbable::PaneRight | VelmorWidgets::Tabbable::PaneBottom))
{
	register_actions ();
	/* the properties area: the selected slot's clip properties */
	_parameter_box.pack_start (_midi_trig_box, false, false);
	_midi_trig_box.show_all ();
	_midi_trig_box.hide ();
	_parameter_box.show ();
	content_att_bottom.add (_parameter_box);
}

TriggerPage::~TriggerPage ()
{
	_selection_connection.disconnect ();
	/* the buttons go with the page: they let go of their actions first */
	right_attachment_button.set_related_action (Glib::RefPtr<Gtk::Action> ());
	bottom_attachment_button.set_related_action (Glib::RefPtr<Gtk::Action> ());
	if (_actions && ActionManager::get_action_group ("Cues") == _actions) {
		ActionManager::drop_action_group (_actions);
	}
}

void
TriggerPage::register_actions ()
{
	using namespace ActionManager;
	Zedor2ezu::Bindings* b = bindings ().empty () ? nullptr : bindings ().front ();
	_actions = create_action_group (b, X_("Cues"));

	_show_list = register_toggle_action (_actions, X_("ToggleTriggerList"), _("Cue Page: Show Sidebar List"),
	                                     sigc::mem_fun (*this, &VelmorWidgets::Tabbable::att_right_button_toggled));
	_show_list->set_active (att_right_visible ());
	right_attachment_button.set_related_action (_show_list);
	_show_props = register_toggle_action (_actions, X_("ToggleTriggerProps"), _("Cue Page: Show Properties Bottom"),
	                                      sigc::mem_fun (*this, &VelmorWidgets::Tabbable::att_bottom_button_toggled));
	_show_props->set_active (att_bottom_visible ());
	bottom_attachment_button.set_related_action (_show_props);

	register_action (_actions, X_("clear-trigger-slot"), _("Clear Selected Slot"), sigc::mem_fun (*this, &TriggerPage::clear_selected_slot));
	register_action (_actions, X_("clear-trigger-slot-alt"), _("Clear Selected Slot"), sigc::mem_fun (*this, &TriggerPage::clear_selected_slot));

	/* the grid actions reach the application object, whatever page shows */
	for (int n = 0; n < action_rows; ++n) {
		register_action (_actions, string_compose (X_("trigger-cue-%1"), n), string_compose (_("Trigger Cue %1"), VELMOR::cue_marker_name (n)),
		                 [n] () { if (VELMOR_UI::theVelmorUI) VELMOR_UI::theVelmorUI->trigger_cue_row (n); });
	}
	for (int c = 0; c < action_columns; ++c) {
		for (int r = 0; r < action_rows; ++r) {
			register_action (_actions, string_compose (X_("trigger-slot-%1-%2"), c, r), string_compose (_("Trigger Slot %1/%2"), c, VELMOR::cue_marker_name (r)),
			                 [c, r] () { if (VELMOR_UI::theVelmorUI) VELMOR_UI::theVelmorUI->trigger_slot (c, r); });
		}
		register_action (_actions, string_compose (X_("stop-cues-%1-now"), c), string_compose (_("Stop Cues %1"), c),
		                 [c] () { if (VELMOR_UI::theVelmorUI) VELMOR_UI::theVelmorUI->stop_cues (c, true); });
		register_action (_actions, string_compose (X_("stop-cues-%1-soon"), c), string_compose (_("Stop Cues %1"), c),
		                 [c] () { if (VELMOR_UI::theVelmorUI) VELMOR_UI::theVelmorUI->stop_cues (c, false); });
	}
	register_action (_actions, X_("stop-all-cues-now"), _("Stop all cues now"),
	                 [] () { if (VELMOR_UI::theVelmorUI) VELMOR_UI::theVelmorUI->stop_all_cues (true); });
	register_action (_actions, X_("stop-all-cues-soon"), _("Stop all cues soon"),
	                 [] () { if (VELMOR_UI::theVelmorUI) VELMOR_UI::theVelmorUI->stop_all_cues (false); });
}

void
TriggerPage::clear_selected_slot ()
{
	/* the clip slots are not shown on this page yet, so none can be selected */
}

void
TriggerPage::set_session (VELMOR::Session* s)
{
	ShellPage::set_session (s);
	_midi_trig_box.set_session (s);
	_selection_connection.disconnect ();
	if (PublicEditor* e = PublicEditor::instance ()) {
		_selection_connection = e->get_selection ().TriggersChanged.connect (sigc::mem_fun (*this, &TriggerPage::selection_changed));
	}
	selection_changed ();
}

void
TriggerPage::selection_changed ()
{
	_midi_trig_box.hide ();
	PublicEditor* e = PublicEditor::instance ();
	if (!_session || !e) {
		_midi_trig_box.set_trigger (VELMOR::TriggerReference ());
		return;
	}
	std::shared_ptr<VELMOR::Track> owner;
	std::shared_ptr<VELMOR::Trigger> t = e->get_selection ().first_trigger (*_session, &owner);
	std::shared_ptr<VELMOR::TriggerBox> box = owner ? owner->triggerbox () : std::shared_ptr<VELMOR::TriggerBox> ();
	if (!t || !box || &t->box () != box.get () || box->data_type () != VELMOR::DataType::MIDI) {
		/* no slot, or an audio clip's: its box is not this one */
		_midi_trig_box.set_trigger (VELMOR::TriggerReference ());
		return;
	}
	_midi_trig_box.set_trigger (VELMOR::TriggerReference (box, t->index ()));
	_midi_trig_box.show ();
}

XMLNode&
TriggerPage::get_state () const
{
	XMLNode& node = ShellPage::get_state ();
	node.set_property (X_("show-trigger-list"), _show_list && _show_list->get_active ());
	node.set_property (X_("show-trigger-properties"), _show_props && _show_props->get_active ());
	return node;
}

int
TriggerPage::set_state (XMLNode const& node, int version)
{
	const int rv = ShellPage::set_state (node, version);
	bool yn;
	if (node.get_property (X_("show-trigger-list"), yn) && _show_list) {
		_show_list->set_active (yn);
	}
	if (node.get_property (X_("show-trigger-properties"), yn) && _show_props) {
		_show_props->set_active (yn);
	}
	return rv;
}
