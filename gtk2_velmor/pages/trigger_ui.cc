/*
 * Binds a widget to one cue slot and lets the user rename it, colour it and load it from the
 * selected regions. set_trigger () stores the slot reference, then listens both to the trigger in
 * the slot and to its box, which tells when another trigger takes the slot; both routes end in
 * on_trigger_changed (). The trigger is looked up afresh through trigger () at each use, and null
 * is an ordinary answer there. Renaming exchanges label and entry in one box, with _editing_name
 * telling which is in it.
 */
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <gtkmm/colorselection.h>

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "velmor/cues/midi_trigger.h"

#include "dialogs/colors/velmor_color_dialog.h"
#include "editing/context/region_selection.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "editing/regions/region_view.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "pages/trigger_ui.h"

TriggerUI::TriggerUI ()
{
	_name_box.add (_name_label);
	_name_label.show ();
	_name_frame.add (_name_box);
	_name_box.show ();
}

TriggerUI::~TriggerUI ()
{
	// Goes first, so that taking the entry down cannot call back into end_rename () through its
	// focus handler.
	disconnect_entry_signals ();
	_color_box_connection.disconnect ();
	_color_dialog.reset ();
	_swap_connection.disconnect ();
	_slot_connections.drop_connections ();
}

// Leaves _swap_connection alone: that one belongs to the box and has to outlast a change of
// trigger. For an empty slot this only drops the old connections.
void
TriggerUI::connect_trigger ()
{
	_slot_connections.drop_connections ();
	if (VELMOR::TriggerPtr t = trigger ()) {
		t->PropertyChanged.connect (_slot_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& pc) { on_trigger_changed (pc); }, gui_loop ());
		// A MIDI trigger has a second signal, for its patches, which feeds the same handler.
		if (std::shared_ptr<VELMOR::MIDITrigger> mt = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (t)) {
			mt->PatchPropertyChanged.connect (_slot_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& pc) { on_trigger_changed (pc); }, gui_loop ());
		}
	}
}

void
TriggerUI::set_trigger (VELMOR::TriggerReference tr)
{
	_swap_connection.disconnect ();
	// Stored before connect_trigger (), which finds its trigger through _tref.
	_tref = tr;
	connect_trigger ();
	if (std::shared_ptr<VELMOR::TriggerBox> box = tr.box.lock ()) {
		box->TriggerSwapped.connect (_swap_connection, ZELT::invalidator (*this), [this] (uint32_t n) { trigger_swap (n); }, gui_loop ());
	}
	/* an open colour dialog shows the new slot's colour, or goes with a
	 * slot that is no slot */
	if (_color_dialog) {
		if (VELMOR::TriggerPtr t = trigger ()) {
			const Gdk::Color c = Zedor2ezu::gdk_color_from_rgba (t->color ());
			_color_dialog->get_colorsel ()->set_previous_color (c);
			_color_dialog->get_colorsel ()->set_current_color (c);
			// The new slot may lie in another box, whose end must now close the dialog.
			follow_box_for_color_dialog ();
		} else {
			_color_box_connection.disconnect ();
			_color_dialog.reset ();
		}
	}
	on_trigger_set ();
	on_trigger_changed (ZELT::PropertyChange ());
}

// The box's signal carries a slot number: bound to slot 3, a swap in slot 5 is ignored, while one
// in slot 3 moves the connections to the trigger now there.
void
TriggerUI::trigger_swap (uint32_t n)
{
	if (n != _tref.slot) {
		return;
	}
	connect_trigger ();
	on_trigger_changed (ZELT::PropertyChange (VELMOR::Properties::name));
}

bool
TriggerUI::namebox_button_press (GdkEventButton* ev)
{
	// While the entry is in the box, clicks are left to it.
	if (_editing_name) {
		return false;
	}
	if ((ev->type == GDK_2BUTTON_PRESS && ev->button == 1) || Zedor2ezu::Keyboard::is_edit_event (ev)) {
		start_rename ();
		return true;
	}
	return false;
}

void
TriggerUI::start_rename ()
{
	VELMOR::TriggerPtr t = trigger ();
	if (_editing_name || !t) {
		return;
	}
	rename_starting ();
	// Measured while the label is still in the box; the entry takes its width, and -1 leaves the
	// height to the entry.
	Gtk::Requisition r = _name_label.size_request ();
	_name_entry.set_size_request (r.width, -1);
	_name_entry.set_text (t->name ());
	// The box holds one child, so the label must leave before the entry goes in.
	_name_box.remove ();
	_name_box.add (_name_entry);
	_name_entry.show ();
	_name_entry.grab_focus ();
	// With the grab, clicks on the program's other widgets come to the entry too, which is how
	// entry_button_press () learns of them.
	_name_entry.add_modal_grab ();
	_editing_name = true;

	_rename_connections.push_back (_name_entry.signal_activate ().connect ([this] () { end_rename (false); }));
	// `false` runs the handler ahead of the entry's own, so that Tab and Escape can be stopped
	// before the entry sees them.
	_rename_connections.push_back (_name_entry.signal_key_press_event ().connect (sigc::mem_fun (*this, &TriggerUI::entry_key_press), false));
	_rename_connections.push_back (_name_entry.signal_key_release_event ().connect (sigc::mem_fun (*this, &TriggerUI::entry_key_release), false));
	_rename_connections.push_back (_name_entry.signal_button_press_event ().connect (sigc::mem_fun (*this, &TriggerUI::entry_button_press), false));
	_rename_connections.push_back (_name_entry.signal_focus_out_event ().connect (sigc::mem_fun (*this, &TriggerUI::entry_focus_out)));
}

// Several events can end one rename, such as Enter followed by the loss of focus; the flag lets
// the first one through and turns the rest away.
void
TriggerUI::end_rename (bool cancel)
{
	if (!_editing_name) {
		return;
	}
	const std::string text = _name_entry.get_text ();
	// Must precede the removal below: a focused entry loses its focus when taken out, and that
	// would enter here again.
	disconnect_entry_signals ();
	_name_entry.remove_modal_grab ();
	_name_box.remove ();
	_name_box.add (_name_label);
	_name_label.show ();
	_editing_name = false;
	rename_ended ();
	if (!cancel) {
		/* (the label follows when the name change comes back) */
		if (VELMOR::TriggerPtr t = trigger ()) {
			t->set_name (text);
		}
	}
}

bool
TriggerUI::entry_key_press (GdkEventKey* ev)
{
	switch (ev->keyval) {
	case GDK_KEY_Tab:
	case GDK_KEY_ISO_Left_Tab:
	case GDK_KEY_Escape:
		/* acted on at the release: the entry neither moves the focus nor reacts */
		return true;
	default:
		return false;
	}
}

// Tab keeps the new name, Escape drops it. Enter does not come this way but through the entry's
// activate signal.
bool
TriggerUI::entry_key_release (GdkEventKey* ev)
{
	switch (ev->keyval) {
	case GDK_KEY_Tab:
	case GDK_KEY_ISO_Left_Tab:
		end_rename (false);
		return true;
	case GDK_KEY_Escape:
		end_rename (true);
		return true;
	default:
		return false;
	}
}

bool
TriggerUI::entry_button_press (GdkEventButton* ev)
{
	/* a click elsewhere names the clip, and still reaches what it was on */
	if (!Zedor2ezu::Keyboard::is_context_menu_event (ev) && !Zedor2ezu::event_inside_widget_window (_name_box, (GdkEvent*) ev)) {
		end_rename (false);
	}
	return false;
}

// Losing the focus keeps the text, as Enter does.
bool
TriggerUI::entry_focus_out (GdkEventFocus*)
{
	end_rename (false);
	return false;
}

void
TriggerUI::disconnect_entry_signals ()
{
	for (sigc::connection& c : _rename_connections) {
		c.disconnect ();
	}
	_rename_connections.clear ();
}

VELMOR::TriggerPtr
TriggerUI::trigger () const
{
	return _tref.trigger ();
}

void
TriggerUI::choose_color (Gtk::Window* parent)
{
	VELMOR::TriggerPtr t = trigger ();
	if (!t) {
		return;
	}
	// Made once and then only hidden, so the response handler is connected a single time however
	// often the dialog is opened.
	if (!_color_dialog) {
		_color_dialog.reset (new VelmorColorDialog);
		_color_dialog->signal_response ().connect (sigc::mem_fun (*this, &TriggerUI::color_dialog_response));
		follow_box_for_color_dialog ();
	}
	_color_dialog->set_title (_("Set Trigger Color"));
	const Gdk::Color c = Zedor2ezu::gdk_color_from_rgba (t->color ());
	_color_dialog->get_colorsel ()->set_current_color (c);
	_color_dialog->get_colorsel ()->set_previous_color (c);
	if (parent) {
		_color_dialog->set_transient_for (*parent);
	}
	_color_dialog->present ();
}

void
TriggerUI::follow_box_for_color_dialog ()
{
	// Dropped first, so that the end of a box bound earlier cannot close the dialog.
	_color_box_connection.disconnect ();
	if (std::shared_ptr<VELMOR::TriggerBox> box = _tref.box.lock ()) {
		box->DropReferences.connect (_color_box_connection, ZELT::invalidator (*this), [this] () { _color_dialog.reset (); }, gui_loop ());
	}
}

void
TriggerUI::color_dialog_response (int response)
{
	VELMOR::TriggerPtr t = trigger ();
	if (!t || !_color_dialog) {
		/* (the slot went meanwhile: the dialog stays as it is) */
		return;
	}
	if (response == Gtk::RESPONSE_OK) {
		t->set_color (Zedor2ezu::gdk_color_to_rgba (_color_dialog->get_colorsel ()->get_current_color ()));
	}
	// Any response hides the dialog, but only OK sets the colour.
	_color_dialog->hide ();
}

void
TriggerUI::set_from_selection ()
{
	VELMOR::TriggerPtr t = trigger ();
	std::shared_ptr<VELMOR::TriggerBox> box = _tref.box.lock ();
	PublicEditor* editor = PublicEditor::instance ();
	if (!t || !box || !editor) {
		return;
	}
	/* (a copy: loading a slot may change what is selected) */
	const RegionSelection regions = editor->get_selection ().regions;
	// Regions go into consecutive slots from this one on, in selection order: from slot 2, three
	// regions go to slots 2, 3 and 4.
	uint32_t slot = t->index ();
	for (RegionView* rv : regions) {
		box->set_from_selection (slot++, rv->region ());
	}
}

std::string
TriggerUI::stretch_mode_to_string (VELMOR::Trigger::StretchMode m)
{
	switch (m) {
	case VELMOR::Trigger::Crisp:
		return _("Crisp");
	case VELMOR::Trigger::Mixed:
		return _("Mixed");
	case VELMOR::Trigger::Smooth:
		return _("Smooth");
	}
	return std::string ();
}

std::string
TriggerUI::longest_stretch_mode ()
{
	std::string longest;
	// Relies on the modes being numbered without gaps from Crisp to Smooth. On a tie the earlier
	// one stays: untranslated, "Crisp" holds against "Mixed" (5 each), then "Smooth" (6) wins.
	for (int m = VELMOR::Trigger::Crisp; m <= VELMOR::Trigger::Smooth; ++m) {
		const std::string s = stretch_mode_to_string ((VELMOR::Trigger::StretchMode) m);
		if (s.size () > longest.size ()) {
			longest = s;
		}
	}
	return longest;
}
