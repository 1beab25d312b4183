#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "velmor/session/session.h"

#include "zedor2ezu/application.h"

#include "program/command_line.h"
#include "app/support/nsmclient.h"
#include "app/ui/velmor_ui.h"

using namespace NSM;

namespace {

bool
same_peer (struct sockaddr_in const& a, struct sockaddr_in const& b)
{
	return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

char*
dup_or_null (const char* s)
{
	return s ? strdup (s) : 0;
}

/* an address of this machine: the loopback network, or one of its interfaces' */
bool
is_this_machine (struct in_addr a)
{
	if ((ntohl (a.s_addr) >> 24) == 127) {
		return true;
	}
	struct ifaddrs* all = 0;
	if (getifaddrs (&all) != 0) {
		return false;
	}
	bool found = false;
	for (struct ifaddrs* i = all; i && !found; i = i->ifa_next) {
		if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
			found = ((struct sockaddr_in*) i->ifa_addr)->sin_addr.s_addr == a.s_addr;
		}
	}
	freeifaddrs (all);
	return found;
}

/* The manager NSM_URL names, when it is on this machine: its host name (this
 * machine's own, as nsmd gives it, or "localhost") or one of its addresses.
 * Empty `why` on success. */
bool
manager_address (const char* host, const char* port, struct sockaddr_in& to, std::string& why)
{
	char* end = 0;
	long const p = port ? strtol (port, &end, 10) : 0;
	if (!host || !*host || !port || *end || p <= 0 || p > 65535) {
		why = "it names no host and port";
		return false;
	}
	struct addrinfo hints;
	memset (&hints, 0, sizeof (hints));
	hints.ai_family = AF_INET;
	hints.ai_socktype = SOCK_DGRAM;
	struct addrinfo* found = 0;
	if (getaddrinfo (host, 0, &hints, &found) != 0 || !found) {
		why = std::string ("the host \"") + host + "\" is not known";
		return false;
	}
	bool local = false;
	for (struct addrinfo* a = found; a && !local; a = a->ai_next) {
		struct sockaddr_in const* in = (struct sockaddr_in const*) a->ai_addr;
		if (is_this_machine (in->sin_addr)) {
			memset (&to, 0, sizeof (to));
			to.sin_family = AF_INET;
			to.sin_addr = in->sin_addr;
			to.sin_port = htons ((uint16_t) p);
			local = true;
		}
	}
	freeaddrinfo (found);
	if (!local) {
		/* a session manager elsewhere could open and overwrite sessions here */
		why = std::string ("the host \"") + host + "\" is not this machine";
		return false;
	}
	return true;
}

/* OSC over a stream: each message after its length, four bytes, big-endian */
const size_t max_stream_message = 65536;

/* A string argument of a message: its bytes start where the argument does, which liblo
 * aligns to four bytes only, so naming the union's member there is undefined. */
const char*
osc_string (lo_arg* a)
{
	return reinterpret_cast<const char*> (a);
}

} /* namespace */

Client::Client ()
	: nsm_url (0)
	, _fd (-1)
	, _tcp (false)
	, _receiving (false)
	, _active (false)
	, _nsm_client_id (0)
	, _session_manager_name (0)
	, _nsm_client_path (0)
	, _ignored (0)
	, _threaded (false)
	, _running (false)
{
	memset (&_nsm_url_addr, 0, sizeof (_nsm_url_addr));
	memset (&_nsm_addr, 0, sizeof (_nsm_addr));
	_wake[0] = _wake[1] = -1;
}

Client::~Client ()
{
	stop ();
	if (_thread.joinable ()) {
		/* (ended from a command of its own, which is done by now) */
		_thread.join ();
	}
	for (int fd : _wake) {
		if (fd >= 0) {
			close (fd);
		}
	}
	if (_fd >= 0) {
		close (_fd);
	}
	free (_nsm_client_id);
	free (_session_manager_name);
	free (_nsm_client_path);
}

int
Client::init (const char* url)
{
	nsm_url = url;
	_init_failure.clear ();
	if (!url) {
		_init_failure = "no address";
		return -1;
	}
	int const proto = lo_url_get_protocol_id (url);
	if (proto != LO_UDP && proto != LO_TCP) {
		_init_failure = std::string ("\"") + url + "\" is no OSC address over UDP or TCP";
		return -1;
	}
	char* host = lo_url_get_hostname (url);
	char* port = lo_url_get_port (url);
	std::string why;
	bool const ok = manager_address (host, port, _nsm_url_addr, why);
	free (host);
	free (port);
	if (!ok) {
		_init_failure = std::string ("the session manager's address \"") + url + "\" cannot be used: " + why;
		return -1;
	}
	_tcp = proto == LO_TCP;

	if (_tcp) {
		/* one connection to the manager, made here: everything that comes
		 * over it is the manager's, and nothing else is listened to */
		_fd = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		if (_fd < 0 || connect (_fd, (struct sockaddr*) &_nsm_url_addr, sizeof (_nsm_url_addr)) != 0) {
			_init_failure = std::string ("no connection to the session manager at \"") + url + "\": " + strerror (errno);
			if (_fd >= 0) {
				close (_fd);
				_fd = -1;
			}
			return -1;
		}
		int one = 1;
		setsockopt (_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof (one));
		fcntl (_fd, F_SETFL, fcntl (_fd, F_GETFL) | O_NONBLOCK);
		return 0;
	}

	_fd = socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (_fd < 0) {
		_init_failure = std::string ("no socket: ") + strerror (errno);
		return -1;
	}
	struct sockaddr_in me;
	memset (&me, 0, sizeof (me));
	me.sin_family = AF_INET;
	me.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
	me.sin_port = 0;
	if (bind (_fd, (struct sockaddr*) &me, sizeof (me)) != 0) {
		_init_failure = std::string ("no socket: ") + strerror (errno);
		close (_fd);
		_fd = -1;
		return -1;
	}
	fcntl (_fd, F_SETFL, fcntl (_fd, F_GETFL) | O_NONBLOCK);
	return 0;
}

int
Client::init_thread (const char* url)
{
	if (init (url)) {
		return -1;
	}
	if (pipe2 (_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
		_init_failure = std::string ("no thread: ") + strerror (errno);
		_wake[0] = _wake[1] = -1;
		close (_fd);
		_fd = -1;
		return -1;
	}
	_threaded = true;
	return 0;
}

namespace {

void
drain (int fd)
{
	char buf[64];
	while (read (fd, buf, sizeof (buf)) > 0) {
	}
}

} // namespace

int
Client::start ()
{
	if (!_threaded) {
		return -1;
	}
	if (_running) {
		return 0;
	}
	if (_thread.joinable ()) {
		/* one that a command of its own ended */
		_thread.join ();
	}
	drain (_wake[0]);
	_running = true;
	try {
		_thread = std::thread (&Client::receive_thread, this);
	} catch (std::system_error const&) {
		_running = false;
		return -1;
	}
	return 0;
}

void
Client::stop ()
{
	if (!_thread.joinable ()) {
		return;
	}
	char const c = 0;
	if (write (_wake[1], &c, 1) < 0) {
		/* the pipe is full of wake-ups already */
	}
	if (_thread.get_id () == std::this_thread::get_id ()) {
		return;
	}
	_thread.join ();
	drain (_wake[0]);
}

void
Client::receive_thread ()
{
	for (;;) {
		/* a TCP manager that went away leaves only the wake-up to wait for */
		struct pollfd pfd[2] = { { _wake[0], POLLIN, 0 }, { _fd, POLLIN, 0 } };
		int const n = poll (pfd, 2, -1);
		if (n < 0) {
			if (errno == EINTR) {
				continue;
			}
			break;
		}
		if (pfd[0].revents) {
			break;
		}
		if (pfd[1].revents) {
			std::lock_guard<std::recursive_mutex> lm (_lock);
			receive ();
		}
	}
	_running = false;
}

bool
Client::from_manager_url (struct sockaddr_in const& from) const
{
	if (_tcp) {
		/* the connection made to it */
		return true;
	}
	/* A manager listening on every interface answers from the address the
	 * system picks for the way back (the loopback one for a client bound
	 * there), not always the one its URL names: its port and this machine
	 * are what tell it. */
	return from.sin_port == _nsm_url_addr.sin_port && is_this_machine (from.sin_addr);
}

std::string
Client::url () const
{
	struct sockaddr_in me;
	socklen_t len = sizeof (me);
	if (_fd < 0 || getsockname (_fd, (struct sockaddr*) &me, &len) != 0) {
		return std::string ();
	}
	return std::string (_tcp ? "osc.tcp://" : "osc.udp://") + inet_ntoa (me.sin_addr) + ":" + std::to_string (ntohs (me.sin_port)) + "/";
}

void
Client::send (struct sockaddr_in const& to, const char* path, lo_message m)
{
	/* one message whole on the stream, whichever thread sends */
	std::lock_guard<std::recursive_mutex> lm (_lock);
	if (_fd < 0) {
		return;
	}
	size_t size = 0;
	void* data = lo_message_serialise (m, path, 0, &size);
	if (!data) {
		return;
	}
	if (_tcp) {
		/* the manager's connection, whoever `to` names */
		std::string frame (4, '\0');
		frame[0] = (char) ((size >> 24) & 0xff);
		frame[1] = (char) ((size >> 16) & 0xff);
		frame[2] = (char) ((size >> 8) & 0xff);
		frame[3] = (char) (size & 0xff);
		frame.append ((const char*) data, size);
		size_t sent = 0;
		while (sent < frame.size ()) {
			ssize_t const n = ::send (_fd, frame.data () + sent, frame.size () - sent, MSG_NOSIGNAL);
			if (n > 0) {
				sent += (size_t) n;
				continue;
			}
			if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
				struct pollfd pfd = { _fd, POLLOUT, 0 };
				if (poll (&pfd, 1, 1000) > 0) {
					continue;
				}
			}
			break;
		}
	} else {
		sendto (_fd, data, size, 0, (struct sockaddr const*) &to, sizeof (to));
	}
	free (data);
}

void
Client::announce (const char* application_name, const char* capabilities, const char* process_name)
{
	if (_fd < 0) {
		return;
	}
	lo_message m = lo_message_new ();
	lo_message_add_string (m, application_name);
	lo_message_add_string (m, capabilities);
	lo_message_add_string (m, process_name);
	lo_message_add_int32 (m, 1);
	lo_message_add_int32 (m, 0);
	lo_message_add_int32 (m, (int32_t) getpid ());
	send (_nsm_url_addr, "/nsm/server/announce", m);
	lo_message_free (m);
}

void
Client::tell_manager (const char* path, std::function<void (lo_message)> const& add_arguments)
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	if (!_active) {
		return;
	}
	lo_message m = lo_message_new ();
	if (add_arguments) {
		add_arguments (m);
	}
	send (_nsm_addr, path, m);
	lo_message_free (m);
}

void
Client::progress (float p)
{
	tell_manager ("/nsm/client/progress", [p] (lo_message m) { lo_message_add_float (m, p); });
}

void
Client::is_dirty ()
{
	tell_manager ("/nsm/client/is_dirty");
}

void
Client::is_clean ()
{
	tell_manager ("/nsm/client/is_clean");
}

void
Client::message (int priority, const char* msg)
{
	tell_manager ("/nsm/client/message", [priority, msg] (lo_message m) {
		lo_message_add_int32 (m, priority);
		lo_message_add_string (m, msg);
	});
}

void
Client::broadcast (lo_message m)
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	if (!_active || !m) {
		return;
	}
	send (_nsm_addr, "/nsm/server/broadcast", m);
}

void
Client::check (int timeout)
{
	if (_fd < 0 || _running) {
		return;
	}
	struct pollfd pfd = { _fd, POLLIN, 0 };
	if (poll (&pfd, 1, timeout) <= 0) {
		return;
	}
	receive ();
}

void
Client::receive ()
{
	if (_tcp) {
		receive_stream ();
		return;
	}
	char buf[65536];
	for (;;) {
		struct sockaddr_in from;
		socklen_t flen = sizeof (from);
		ssize_t n = recvfrom (_fd, buf, sizeof (buf), 0, (struct sockaddr*) &from, &flen);
		if (n <= 0) {
			break;
		}
		dispatch (buf, (size_t) n, from);
	}
}

void
Client::receive_stream ()
{
	/* a command that runs the GUI's loop may come back here: the messages
	 * after it wait in the socket for the outer round */
	if (_receiving) {
		return;
	}
	_receiving = true;
	struct Done {
		bool& flag;
		~Done () { flag = false; }
	} done { _receiving };
	char buf[16384];
	bool closed = false;
	for (;;) {
		ssize_t const n = recv (_fd, buf, sizeof (buf), 0);
		if (n > 0) {
			_stream.append (buf, (size_t) n);
			continue;
		}
		closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
		break;
	}
	size_t at = 0;
	while (_stream.size () - at >= 4) {
		uint8_t const* p = (uint8_t const*) _stream.data () + at;
		size_t const len = ((size_t) p[0] << 24) | ((size_t) p[1] << 16) | ((size_t) p[2] << 8) | (size_t) p[3];
		if (len == 0 || len > max_stream_message) {
			/* not a stream of OSC messages this client reads */
			closed = true;
			break;
		}
		if (_stream.size () - at - 4 < len) {
			break;
		}
		std::string message (_stream, at + 4, len);
		at += 4 + len;
		dispatch (&message[0], len, _nsm_url_addr);
		if (_fd < 0) {
			return;
		}
	}
	_stream.erase (0, at);
	if (closed) {
		/* the manager went away: nothing more comes, nothing more is sent */
		close (_fd);
		_fd = -1;
		_stream.clear ();
		if (_active) {
			_active = false;
			command_active (false);
		}
	}
}

void
Client::dispatch (void* data, size_t len, struct sockaddr_in const& from)
{
	char* path = lo_get_path (data, (ssize_t) len);
	if (!path) {
		++_ignored;
		return;
	}
	int result = 0;
	lo_message m = lo_message_deserialise (data, len, &result);
	if (!m) {
		++_ignored;
		return;
	}
	std::string const p (path);
	std::string const types (lo_message_get_types (m) ? lo_message_get_types (m) : "");
	bool handled = false;

	if (p == "/reply" && types == "ssss") {
		handled = osc_announce_reply (m, from) == 0;
	} else if (p == "/error" && types == "sis") {
		handled = osc_error (m, from) == 0;
	} else if (p.compare (0, 12, "/nsm/client/") == 0) {
		/* commands are taken from the manager that answered the announce, and from no one else */
		if (_active && same_peer (from, _nsm_addr)) {
			if (p == "/nsm/client/open" && types == "sss") {
				handled = osc_open (m) == 0;
			} else if (p == "/nsm/client/save" && types.empty ()) {
				handled = osc_save (m) == 0;
			} else if (p == "/nsm/client/session_is_loaded" && types.empty ()) {
				command_session_is_loaded ();
				handled = true;
			}
		}
	} else if (_active && same_peer (from, _nsm_addr)) {
		handled = command_broadcast (path, m) == 0;
	}
	if (!handled) {
		++_ignored;
	}
	lo_message_free (m);
}

int
Client::osc_error (lo_message m, struct sockaddr_in const& from)
{
	lo_arg** argv = lo_message_get_argv (m);
	if (strcmp (osc_string (argv[0]), "/nsm/server/announce")) {
		return -1;
	}
	if (!from_manager_url (from) && !(_active && same_peer (from, _nsm_addr))) {
		return -1;
	}
	_active = false;
	command_active (false);
	return 0;
}

int
Client::osc_announce_reply (lo_message m, struct sockaddr_in const& from)
{
	lo_arg** argv = lo_message_get_argv (m);
	if (strcmp (osc_string (argv[0]), "/nsm/server/announce")) {
		return -1;
	}
	/* the manager is who NSM_URL names */
	if (!from_manager_url (from)) {
		return -1;
	}
	_active = true;
	free (_session_manager_name);
	_session_manager_name = strdup (osc_string (argv[2]));
	_nsm_addr = from;
	command_active (true);
	return 0;
}

void
Client::reply (const char* path, int r, char* out_msg)
{
	lo_message m = lo_message_new ();
	if (r) {
		lo_message_add_string (m, path);
		lo_message_add_int32 (m, r);
		lo_message_add_string (m, out_msg ? out_msg : "");
		send (_nsm_addr, "/error", m);
	} else {
		lo_message_add_string (m, path);
		lo_message_add_string (m, "OK");
		send (_nsm_addr, "/reply", m);
	}
	lo_message_free (m);
	free (out_msg);
}

int
Client::osc_open (lo_message m)
{
	lo_arg** argv = lo_message_get_argv (m);
	char* out_msg = 0;
	free (_nsm_client_id);
	free (_nsm_client_path);
	_nsm_client_id = dup_or_null (osc_string (argv[2]));
	_nsm_client_path = dup_or_null (osc_string (argv[0]));
	int r = command_open (osc_string (argv[0]), osc_string (argv[1]), osc_string (argv[2]), &out_msg);
	reply ("/nsm/client/open", r, out_msg);
	return 0;
}

int
Client::osc_save (lo_message)
{
	char* out_msg = 0;
	int r = command_save (&out_msg);
	reply ("/nsm/client/save", r, out_msg);
	return 0;
}

/* ---- the program's client */

int
NSM_Client::command_open (const char* name, const char* /*display_name*/, const char* client_id, char** out_msg)
{
	VELMOR_COMMAND_LINE::backend_client_name = client_id;
	VELMOR_COMMAND_LINE::session_name = "";
	Zedor2ezu::Application::instance ()->ShouldLoad (name);
	/* The user may have kept unsaved work when asked, or the session could not
	 * be opened: then the session now loaded (if any) is not the one asked for,
	 * and the manager must not be told that it is. */
	VELMOR::Session* s = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->session () : 0;
	std::string const want = Glib::file_test (name, Glib::FILE_TEST_IS_DIR) ? std::string (name) : Glib::path_get_dirname (name);
	if (!s || ZELT::canonical_path (s->path ()) != ZELT::canonical_path (want)) {
		std::string const why = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->nsm_open_failure () : std::string ();
		*out_msg = strdup (why.empty () ? "The session could not be opened" : why.c_str ());
		return -1;
	}
	return 0;
}

int
NSM_Client::command_save (char** /*out_msg*/)
{
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->save_state ("", false);
	}
	return 0;
}
