#include "velmor/cues/midi_trigger.h"

#include "config/gui_loop.h"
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
