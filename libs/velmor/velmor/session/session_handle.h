#pragma once

#include "zelt/signals.h"

namespace VELMOR {

class Session;

/* A holder of a (possibly absent) session that is told when it goes away. */
class SessionHandlePtr
{
public:
	SessionHandlePtr (Session* s = 0);
	virtual ~SessionHandlePtr () {}

	/* set_session follows the session's DropReferences; session_going_away (GUI thread)
	 * forgets it */
	virtual void set_session (Session*);
	virtual void session_going_away ();
	Session* session () const { return _session; }

protected:
	Session* _session;
	ZELT::ScopedConnectionList _session_connections;
};

/* Like SessionHandlePtr for objects that always have a session. */
class SessionHandleRef
{
public:
	SessionHandleRef (Session& s);
	virtual ~SessionHandleRef () {}

protected:
	Session& _session;
	ZELT::ScopedConnectionList _session_connections;
};

} /* namespace VELMOR */
