#pragma once

/* One undo step of the session that opens at the first change recorded into
 * it and is committed when it goes out of scope: an edit that changed nothing
 * leaves no undo entry. */

#include <memory>
#include <string>

#include "zelt/command.h"
#include "zelt/stateful_diff_command.h"

#include "velmor/session/operations.h"
#include "velmor/session/session.h"

// Made on the stack by an edit that may or may not change something; GUI
// thread only.
class LazyCommand
{
public:
	LazyCommand (VELMOR::Session* s, std::string const& name) : _session (s), _name (name) {}
	/* named by one of the engine's operations (`VELMOR::Operations`), which
	 * others can ask about while the step is open */
	LazyCommand (VELMOR::Session* s, GQuark operation) : _session (s), _operation (operation) {}
	~LazyCommand () { commit (); }

	LazyCommand (LazyCommand const&) = delete;
	LazyCommand& operator= (LazyCommand const&) = delete;

	// begins the session's reversible command (once)
	void open ()
	{
		if (!_open) {
			if (_operation) {
				_session->begin_reversible_command (_operation);
			} else {
				_session->begin_reversible_command (_name);
			}
			_open = true;
		}
	}
	/* the object's changes since it last cleared them */
	void add (std::shared_ptr<ZELT::Stateful> const& obj)
	{
		open ();
		_session->add_command (new ZELT::StatefulDiffCommand (obj));
	}
	void add (ZELT::Command* c)
	{
		open ();
		_session->add_command (c);
	}
	// ends the step (also done by the destructor); nothing when never opened
	void commit ()
	{
		if (_open) {
			_session->commit_reversible_command ();
			_open = false;
		}
	}
	// the step was begun
	bool opened () const { return _open; }
	/* whether the open step holds a change (an empty one is dropped at the commit) */
	bool changed () const { return _open && _session->collected_undo_commands (); }

private:
	VELMOR::Session* _session;
	std::string _name;
	GQuark _operation = 0;
	bool _open = false;
};
