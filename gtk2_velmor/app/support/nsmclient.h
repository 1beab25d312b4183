#pragma once

/* The session-manager client (the NSM protocol over OSC). It is polled on
 * the GUI thread; it starts no thread of its own.
 *
 * NSM_URL must name a manager on this machine: its host name (as nsmd gives
 * it), "localhost", or one of its addresses. Over UDP the client listens on a
 * socket bound to the loopback interface, announces itself to that manager,
 * takes the manager's address only from the reply to that announce (which
 * must come from NSM_URL's port on this machine), and from then on acts on
 * "/nsm/client/..." commands only when they come from that address. Over TCP
 * it connects to the manager and reads only that connection (each message
 * after its length in four bytes, as liblo frames them). Everything else is
 * ignored. */

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <string>

#include <lo/lo.h>

namespace NSM {

// The protocol's part: the program's NSM_Client derives from it and answers
// the manager's commands.
class Client
{
public:
	Client ();
	virtual ~Client ();

	/* 0 on success, -1 when NSM_URL cannot be used (init_failure () says why) */
	int init (const char* nsm_url);
	std::string const& init_failure () const { return _init_failure; }
	/* waits up to timeout ms for a message, then handles every pending one */
	void check (int timeout = 0);

	/* sends "/nsm/server/announce" to NSM_URL (with this process's id); the
	 * client becomes active when the reply comes from that address, in a
	 * later check () */
	void announce (const char* application_name, const char* capabilities, const char* process_name);

	// Reports to the manager (progress 0 to 1, the session's dirty state, a
	// message of the manager's priority scale); dropped silently while the
	// client is not active.
	void progress (float);
	void is_dirty ();
	void is_clean ();
	void message (int priority, const char* msg);
	/* a message of the program's own for the other clients of the session,
	 * sent as "/nsm/server/broadcast" (its first argument, by the protocol,
	 * the path the others receive it under); the caller keeps the message */
	void broadcast (lo_message);

	/* a manager answered the announce (and has sent no error since) */
	bool is_active () const { return _active; }
	// what the manager said: its name (from the announce reply), and the id and
	// session path of the last open command; null until then. Owned by the client.
	const char* session_manager_name () const { return _session_manager_name; }
	const char* client_id () const { return _nsm_client_id; }
	const char* client_path () const { return _nsm_client_path; }

	/* the client's own OSC address (osc.udp://127.0.0.1:<port>/, or over TCP
	 * its end of the connection) */
	std::string url () const;
	/* messages dropped: unreadable, unknown, or from anyone but the manager */
	int ignored_messages () const { return _ignored; }

protected:
	// The manager's commands, called from check (): 0 for success, anything else
	// is sent back as an error with *out_msg (malloc'd, freed by the client) as
	// its text. `name` is the path the manager gives the client's session.
	virtual int command_open (const char* name, const char* display_name, const char* client_id, char** out_msg) = 0;
	virtual int command_save (char** out_msg) = 0;
	virtual void command_active (bool) {}
	virtual void command_session_is_loaded () {}
	virtual int command_broadcast (const char* path, lo_message) { return -1; }

private:
	const char* nsm_url;
	int _fd;
	bool _tcp;
	bool _receiving;         /* inside receive_stream () */
	std::string _stream;     /* TCP: bytes of messages not yet whole */
	std::string _init_failure;
	struct sockaddr_in _nsm_url_addr; /* where announces go */
	struct sockaddr_in _nsm_addr;     /* the manager, once it answered */
	bool _active;
	char* _nsm_client_id;
	char* _session_manager_name;
	char* _nsm_client_path;
	int _ignored;

	void send (struct sockaddr_in const& to, const char* path, lo_message m);
	/* a message to the manager, once it has answered the announce; nothing before */
	void tell_manager (const char* path, std::function<void (lo_message)> const& add_arguments = nullptr);
	void dispatch (void* data, size_t len, struct sockaddr_in const& from);
	void receive_stream ();
	/* a message from the manager NSM_URL names (before its announce reply) */
	bool from_manager_url (struct sockaddr_in const& from) const;
	void reply (const char* path, int result, char* out_msg);

	int osc_error (lo_message m, struct sockaddr_in const& from);
	int osc_announce_reply (lo_message m, struct sockaddr_in const& from);
	int osc_open (lo_message m);
	int osc_save (lo_message m);
};

} /* namespace NSM */

// Made by the main window at start-up when NSM_URL is set, and kept for the
// whole run; the manager's open loads the session through the application's
// load request (and fails when another session ends up loaded), its save
// saves the current state.
class NSM_Client : public NSM::Client
{
public:
	NSM_Client () {}

protected:
	int command_open (const char* name, const char* display_name, const char* client_id, char** out_msg) override;
	int command_save (char** out_msg) override;
};
