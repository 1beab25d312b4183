#pragma once

#include <string>

#include "zelt/signals.h"
#include "zelt/stateful.h"

namespace ZELT {

/** An undoable operation. `operator()` does (and redoes) it, `undo()` takes it back.
 *  A command whose object goes away announces it with `DropReferences`, and the
 *  transaction holding it removes it. */
class Command : public StatefulDestructible, public ScopedConnectionList
{
public:
	Command() = default;
	explicit Command(const std::string& name) : _name(name) {}
	~Command() override = default;

	virtual void operator()() = 0;
	virtual void undo() = 0;
	virtual void redo() { (*this)(); }

	void set_name(const std::string& n) { _name = n; }
	const std::string& name() const { return _name; }

	/** True when doing it would change nothing. */
	virtual bool empty() const { return false; }

	/** Default state: an element "Command" with the name. */
	XMLNode& get_state() const override;
	int set_state(const XMLNode&, int) override { return 0; }

protected:
	std::string _name;
};

/** A command that calls two functions. */
class FunctorCommand : public Command
{
public:
	FunctorCommand(const std::string& name, std::function<void()> redo_fn, std::function<void()> undo_fn)
	    : Command(name), _redo(std::move(redo_fn)), _undo(std::move(undo_fn))
	{
	}
	void operator()() override
	{
		if (_redo) {
			_redo();
		}
	}
	void undo() override
	{
		if (_undo) {
			_undo();
		}
	}

private:
	std::function<void()> _redo;
	std::function<void()> _undo;
};

} // namespace ZELT
