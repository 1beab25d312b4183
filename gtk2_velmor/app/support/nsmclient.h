#pragma once

/* The session-manager client (the NSM protocol over OSC). The program's
 * client is polled on the GUI thread and starts no thread of its own; a
 * client made with init_thread receives on a thread of its own instead.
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

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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
	/* as init, for a client that receives on a thread of its own: between
	 * start () and stop () that thread waits for the manager's messages and
	 * handles each (the commands below then run on it); -1 when NSM_URL
	 * cannot be used or the thread's wake-up cannot be made */
	int init_thread (const char* nsm_url);
	/* starts the thread (0), or says it cannot (-1: no thread, or a polled
	 * client); started already: nothing */
	int start ();
	/* stops the thread once the message in hand is handled; from one of
	 * the client's own commands it only asks, and the next stop () or the
	 * client's end waits for it. Messages that come meanwhile wait for a
	 * start () or a check (). The client's end stops it too, but a subclass
	 * whose commands use its own members stops it in its own destructor. */
	void stop ();
	bool threaded () const { return _threaded; }

	/* waits up to timeout ms for a message, then handles every pending one;
	 * nothing while the client's own thread receives */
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
	// session path of the last open command; null until then. Owned by the client
	// (with a thread receiving, read them in its commands or after stop ()).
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
	std::atomic<bool> _active;
	char* _nsm_client_id;
	char* _session_manager_name;
	char* _nsm_client_path;
	std::atomic<int> _ignored;

	/* the receiving thread of a client made by init_thread: a message is
	 * handled, and one is sent, under _lock (a command sends its answer) */
	bool _threaded;
	std::thread _thread;
	std::atomic<bool> _running;
	int _wake[2]; /* a byte written to [1] ends the thread's wait */
	std::recursive_mutex _lock;
	void receive_thread ();
	/* handles every message waiting in the socket */
	void receive ();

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
