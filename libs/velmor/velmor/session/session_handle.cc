/*
 * Ties an object to a session: the pointer form resets itself to null on DropReferences, while the
 * reference form does not listen, so its session must outlive it.
 */
#include "velmor/session/session_handle.h"

#include "velmor/session/session.h"

using namespace VELMOR;

SessionHandlePtr::SessionHandlePtr (Session* s)
	: _session (s)
{
	if (_session) {
		_session->DropReferences.connect_same_thread (_session_connections, [this] () { session_going_away (); });
	}
}

void
SessionHandlePtr::set_session (Session* s)
{
	// Otherwise the old session's signal could still clear the new pointer.
	_session_connections.drop_connections ();
	_session = s;
	if (_session) {
		_session->DropReferences.connect_same_thread (_session_connections, [this] () { session_going_away (); });
	}
}

void
SessionHandlePtr::session_going_away ()
{
	set_session (nullptr);
}

SessionHandleRef::SessionHandleRef (Session& s)
	: _session (s)
{
}
