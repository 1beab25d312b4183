#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "velmor/cues/midi_trigger.h"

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
	disconnect_entry_signals ();
	_swap_connection.disconnect ();
	_slot_connections.drop_connections ();
}

void
TriggerUI::connect_trigger ()
{
	_slot_connections.drop_connections ();
	if (VELMOR::TriggerPtr t = trigger ()) {
		t->PropertyChanged.connect (_slot_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& pc) { on_trigger_changed (pc); }, gui_loop ());
		if (std::shared_ptr<VELMOR::MIDITrigger> mt = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (t)) {
			mt->PatchPropertyChanged.connect (_slot_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& pc) { on_trigger_changed (pc); }, gui_loop ());
		}
	}
}

void
TriggerUI::set_trigger (VELMOR::TriggerReference tr)
{
	_swap_connection.disconnect ();
	_tref = tr;
	connect_trigger ();
	if (std::shared_ptr<VELMOR::TriggerBox> box = tr.box.lock ()) {
		box->TriggerSwapped.connect (_swap_connection, ZELT::invalidator (*this), [this] (uint32_t n) { trigger_swap (n); }, gui_loop ());
	}
	on_trigger_set ();
	on_trigger_changed (ZELT::PropertyChange ());
}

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
	Gtk::Requisition r = _name_label.size_request ();
	_name_entry.set_size_request (r.width, -1);
	_name_entry.set_text (t->name ());
	_name_box.remove ();
	_name_box.add (_name_entry);
	_name_entry.show ();
	_name_entry.grab_focus ();
	_name_entry.add_modal_grab ();
	_editing_name = true;

	_rename_connections.push_back (_name_entry.signal_activate ().connect ([this] () { end_rename (false); }));
	_rename_connections.push_back (_name_entry.signal_key_press_event ().connect (sigc::mem_fun (*this, &TriggerUI::entry_key_press), false));
	_rename_connections.push_back (_name_entry.signal_key_release_event ().connect (sigc::mem_fun (*this, &TriggerUI::entry_key_release), false));
	_rename_connections.push_back (_name_entry.signal_button_press_event ().connect (sigc::mem_fun (*this, &TriggerUI::entry_button_press), false));
	_rename_connections.push_back (_name_entry.signal_focus_out_event ().connect (sigc::mem_fun (*this, &TriggerUI::entry_focus_out)));
}

void
TriggerUI::end_rename (bool cancel)
{
	if (!_editing_name) {
		return;
	}
	const std::string text = _name_entry.get_text ();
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
	for (int m = VELMOR::Trigger::Crisp; m <= VELMOR::Trigger::Smooth; ++m) {
		const std::string s = stretch_mode_to_string ((VELMOR::Trigger::StretchMode) m);
		if (s.size () > longest.size ()) {
			longest = s;
		}
	}
	return longest;
}
