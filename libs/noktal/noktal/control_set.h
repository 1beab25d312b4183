#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "noktal/control.h"
#include "noktal/parameter.h"
#include "zelt/signals.h"

namespace Noktal {

/** A set of controls keyed by parameter (ordered by type, channel, id).
 *
 *  Derive virtually: the session engine's automatable objects and the note
 *  sequence both derive from it, and a class that is both shares one set.
 *  control_factory() makes the control for a parameter the first time
 *  control(param, true) asks for it; override it to make controls of your own
 *  kind (a class that inherits two overriders must override it once more).
 */
class ControlSet
{
public:
	typedef std::map<Parameter, std::shared_ptr<Control>> Controls;

	ControlSet();
	/** Copies of @p other's controls (new controls with copies of their lists). */
	ControlSet(const ControlSet& other);
	virtual ~ControlSet();

	ControlSet& operator=(const ControlSet&) = delete;

	/** Makes the control of @p param; the default is a plain Control with an
	 *  empty list in audio time and a default descriptor. */
	virtual std::shared_ptr<Control> control_factory(const Parameter& param);

	/** The control of @p param; with @p create_if_missing, made (through
	 *  control_factory) and added when there is none (threads that ask at
	 *  once all get the one control that stays in the set). Null otherwise. */
	std::shared_ptr<Control> control(const Parameter& param, bool create_if_missing = false);
	std::shared_ptr<const Control> control(const Parameter& param) const;

	Controls& controls() { return _controls; }
	const Controls& controls() const { return _controls; }

	/** Adds @p c (replacing a control of the same parameter). */
	virtual void add_control(std::shared_ptr<Control> c);
	void remove_control(const Parameter& param);
	/** Empties the list of every control (the controls stay). */
	void clear_controls();
	bool controls_empty() const;

	/** Adds to @p s every parameter whose control list holds points. */
	virtual void what_has_data(std::set<Parameter>& s) const;
	std::set<Parameter> what_has_data() const
	{
		std::set<Parameter> s;
		what_has_data(s);
		return s;
	}

	/** Guards controls() against concurrent add/remove. */
	std::mutex& control_lock() const { return _control_lock; }

	/** A control's list changed. */
	ZELT::Signal<void(const Parameter&)> ControlListChanged;

protected:
	/** Called (in the editing thread) when a control's list changes. */
	virtual void control_list_marked_dirty() {}

	mutable std::mutex _control_lock;
	Controls _controls;
	std::map<Parameter, ZELT::ScopedConnection> _control_connections;

private:
	void watch(const Parameter& p, const std::shared_ptr<Control>& c);
};

} // namespace Noktal
