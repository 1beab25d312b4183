#pragma once

/* Finds a MIDI source's controller list again for an undo record: the
 * record keeps the source and the parameter, not the list, so that it
 * still reaches the right list after the model gave its controls new
 * lists (a reload, a stretch). */

#include <memory>

#include "noktal/parameter.h"
#include "zelt/memento_command.h"

#include "velmor/control/automation_list.h"

namespace VELMOR {

class MidiSource;

class MidiAutomationListBinder : public ZELT::MementoCommandBinder<AutomationList>
{
public:
	MidiAutomationListBinder (std::shared_ptr<MidiSource>, Noktal::Parameter const&);

	/* the list now, made when the model has none yet; null once the
	 * source lost its model */
	AutomationList* get () const override;
	void add_state (XMLNode*) override;

private:
	std::shared_ptr<MidiSource> _source;
	Noktal::Parameter _parameter;
};

} /* namespace VELMOR */
