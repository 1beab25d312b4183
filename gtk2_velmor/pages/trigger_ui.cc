#include "pages/trigger_ui.h"

TriggerUI::TriggerUI ()
{
}

TriggerUI::~TriggerUI ()
{
}

void
TriggerUI::set_trigger (VELMOR::TriggerReference tr)
{
	_tref = tr;
	on_trigger_set ();
	on_trigger_changed (ZELT::PropertyChange ());
}

VELMOR::TriggerPtr
TriggerUI::trigger () const
{
	std::shared_ptr<VELMOR::TriggerBox> box = _tref.box.lock ();
	if (!box) {
		return VELMOR::TriggerPtr ();
	}
	return box->trigger (_tref.slot);
}
