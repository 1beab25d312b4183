#include "velmor/cues/midi_trigger.h"

#include "config/gui_loop.h"
#include "config/i18n.h"
#include "pages/trigger_ui.h"

TriggerUI::TriggerUI ()
{
}

TriggerUI::~TriggerUI ()
{
	_slot_connections.drop_connections ();
}

void
TriggerUI::set_trigger (VELMOR::TriggerReference tr)
{
	_slot_connections.drop_connections ();
	_tref = tr;
	if (VELMOR::TriggerPtr t = trigger ()) {
		t->PropertyChanged.connect (_slot_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& pc) { on_trigger_changed (pc); }, gui_loop ());
		if (std::shared_ptr<VELMOR::MIDITrigger> mt = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (t)) {
			mt->PatchPropertyChanged.connect (_slot_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& pc) { on_trigger_changed (pc); }, gui_loop ());
		}
	}
	on_trigger_set ();
	on_trigger_changed (ZELT::PropertyChange ());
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
