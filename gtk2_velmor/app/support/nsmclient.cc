#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "velmor/session/session.h"

#include "zedor2ezu/application.h"

#include "config/command_line.h"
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
	, _active (false)
	, _nsm_client_id (0)
	, _session_manager_name (0)
	, _nsm_client_path (0)
	, _ignored (0)
{
	memset (&_nsm_url_addr, 0, sizeof (_nsm_url_addr));
	memset (&_nsm_addr, 0, sizeof (_nsm_addr));
}

Client::~Client ()
{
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
	if (!url) {
		return -1;
	}
	/* UDP only, and only a manager on this machine */
	if (lo_url_get_protocol_id (url) != LO_UDP) {
		return -1;
	}
	char* host = lo_url_get_hostname (url);
	char* port = lo_url_get_port (url);
	bool ok = host && port;
	struct in_addr a;
	if (ok) {
		if (!strcmp (host, "localhost")) {
			a.s_addr = htonl (INADDR_LOOPBACK);
		} else if (inet_aton (host, &a) == 0) {
			ok = false;
		}
	}
	if (ok && (ntohl (a.s_addr) >> 24) != 127) {
		ok = false;
	}
	if (ok) {
		_nsm_url_addr.sin_family = AF_INET;
		_nsm_url_addr.sin_addr = a;
		_nsm_url_addr.sin_port = htons ((uint16_t) atoi (port));
	}
	free (host);
	free (port);
	if (!ok) {
		return -1;
	}

	_fd = socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (_fd < 0) {
		return -1;
	}
	struct sockaddr_in me;
	memset (&me, 0, sizeof (me));
	me.sin_family = AF_INET;
	me.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
	me.sin_port = 0;
	if (bind (_fd, (struct sockaddr*) &me, sizeof (me)) != 0) {
		close (_fd);
		_fd = -1;
		return -1;
	}
	fcntl (_fd, F_SETFL, fcntl (_fd, F_GETFL) | O_NONBLOCK);
	return 0;
}

std::string
Client::url () const
{
	struct sockaddr_in me;
	socklen_t len = sizeof (me);
	if (_fd < 0 || getsockname (_fd, (struct sockaddr*) &me, &len) != 0) {
		return std::string ();
	}
	return std::string ("osc.udp://127.0.0.1:") + std::to_string (ntohs (me.sin_port)) + "/";
}

void
Client::send (struct sockaddr_in const& to, const char* path, lo_message m)
{
	if (_fd < 0) {
		return;
	}
	size_t size = 0;
	void* data = lo_message_serialise (m, path, 0, &size);
	if (data) {
		sendto (_fd, data, size, 0, (struct sockaddr const*) &to, sizeof (to));
		free (data);
	}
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
Client::check (int timeout)
{
	if (_fd < 0) {
		return;
	}
	struct pollfd pfd = { _fd, POLLIN, 0 };
	if (poll (&pfd, 1, timeout) <= 0) {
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
	if (!same_peer (from, _nsm_url_addr) && !(_active && same_peer (from, _nsm_addr))) {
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
	if (!same_peer (from, _nsm_url_addr)) {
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
		*out_msg = strdup ("The session could not be opened");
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
