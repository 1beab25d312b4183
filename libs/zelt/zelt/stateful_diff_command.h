#pragma once

#include <memory>

#include "zelt/command.h"
#include "zelt/properties.h"
#include "zelt/stateful.h"

namespace ZELT {

/** Records the property changes of a Stateful since its last `clear_changes()` and
 *  undoes / redoes them by applying the old / new values back (`apply_changes`).
 *  Holds the object weakly: once it is gone the command does nothing (and, for a
 *  Destructible object, asks its transaction to drop it). */
class StatefulDiffCommand : public Command
{
public:
	explicit StatefulDiffCommand(std::shared_ptr<Stateful> s);
	/** From a saved "Changes" element (reading a history back); the object's registered
	 *  properties tell how to read the values. */
	StatefulDiffCommand(std::shared_ptr<Stateful> s, const XMLNode& changes);
	~StatefulDiffCommand() override;

	void operator()() override;
	void undo() override;

	bool empty() const override;

	/** "StatefulDiffCommand" with "obj-id", "type-name" and a "Changes" child. */
	XMLNode& get_state() const override;

	const PropertyList* changes() const { return _changes; }

private:
	void object_died();

	std::weak_ptr<Stateful> _object;
	PropertyList* _changes;
	std::string _type_name;
	ID _object_id;
};

} // namespace ZELT
