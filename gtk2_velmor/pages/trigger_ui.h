#pragma once

/* The part of every widget that is bound to one cue slot: it holds the
 * slot's reference, follows the slot's trigger (its settings and, for a
 * MIDI clip, its patch changes) in the GUI thread, and tells the widget
 * through on_trigger_changed. Connections end with a new binding and with
 * the widget. */

#include <sigc++/trackable.h>

#include "zelt/properties.h"
#include "zelt/signals.h"
#include "velmor/cues/trigger_reference.h"

class TriggerUI : public virtual sigc::trackable
{
public:
	TriggerUI ();
	virtual ~TriggerUI ();

	/* Bind to a slot: the widget is told once about every property, then
	 * about each change of the slot's trigger. */
	void set_trigger (VELMOR::TriggerReference);
	VELMOR::TriggerReference trigger_reference () const { return _tref; }

	/* The bound slot's trigger, or none when the box has gone. */
	VELMOR::TriggerPtr trigger () const;

	virtual void on_trigger_set () {}
	/* What changed of the slot; an empty set: anything may have changed. */
	virtual void on_trigger_changed (ZELT::PropertyChange const&) = 0;

	/* "Crisp", "Mixed", "Smooth"; empty for anything else */
	static std::string stretch_mode_to_string (VELMOR::Trigger::StretchMode);
	/* the longest of them, to size a selector by */
	static std::string longest_stretch_mode ();

protected:
	VELMOR::TriggerReference _tref;

private:
	ZELT::ScopedConnectionList _slot_connections;
};
