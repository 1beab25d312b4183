/*
 * Resolves the parameter to a list through the source's current model on each call, so no list
 * pointer is held between calls, and writes the source id and the parameter's symbol into an undo
 * record's node.
 */
#include "velmor/media/midi_automation_list_binder.h"

#include "noktal/control.h"

#include "velmor/control/event_type_map.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_source.h"

using namespace VELMOR;

MidiAutomationListBinder::MidiAutomationListBinder (std::shared_ptr<MidiSource> s, Noktal::Parameter const& p)
	: _source (std::move (s))
	, _parameter (p)
{
}

AutomationList*
MidiAutomationListBinder::get () const
{
	std::shared_ptr<MidiModel> m = _source ? _source->model () : std::shared_ptr<MidiModel> ();
	if (!m) {
		return nullptr;
	}
	std::shared_ptr<Noktal::Control> c = m->control (_parameter, true);
	// Null as well when the control's list is of another type.
	return c ? dynamic_cast<AutomationList*> (c->list ().get ()) : nullptr;
}

void
MidiAutomationListBinder::add_state (XMLNode* node)
{
	if (_source) {
		node->set_property ("source-id", _source->id ().to_s ());
	}
	node->set_property ("parameter", EventTypeMap::instance ().to_symbol (_parameter));
}
