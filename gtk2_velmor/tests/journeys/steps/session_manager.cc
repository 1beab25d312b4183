/*
 * Plays a session manager over OSC: a liblo server thread hands each message to handle (), which
 * logs it and, for an announce, replies and tells the client which place to open. The log file
 * carries what was heard to other processes: each reading opens it anew, so a process forked from
 * this one sees lines the server thread wrote later. A line is a kind (R for a message, E for an
 * error, A for an announce), a tab and the text, in which further tabs part the fields.
 */
#include "session_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <glib.h>

namespace journey {

namespace {

/* a string argument: liblo aligns arguments to four bytes only, so they are read as bytes */
std::string
string_arg (lo_arg* a)
{
	return reinterpret_cast<const char*> (a);
}

/* log fields are separated by tabs; a text's own tabs and line breaks become spaces */
std::string
field (std::string s)
{
	for (char& c : s) {
		if (c == '\t' || c == '\n') {
			c = ' ';
		}
	}
	return s;
}

// Empty fields are kept and there is at least one: "a", tab, tab, "b" gives "a", "" and "b"; an
// empty line gives one empty field.
std::vector<std::string>
split (std::string const& line)
{
	std::vector<std::string> out;
	std::string::size_type from = 0;
	for (;;) {
		std::string::size_type const tab = line.find ('\t', from);
		out.push_back (line.substr (from, tab == std::string::npos ? std::string::npos : tab - from));
		if (tab == std::string::npos) {
			return out;
		}
		from = tab + 1;
	}
}

} // namespace

SessionManager::SessionManager (std::string const& root, std::string const& project)
	: _root (root)
	, _project (project)
	, _client_id ("nPRXA")
	, _log (root + "/manager.log")
{
	// This makes the root as well, where the log is opened; open () would not make a folder.
	g_mkdir_with_parents (project_folder ().c_str (), 0755);
	// The null port lets liblo pick a free one, which url () asks for.
	_st = lo_server_thread_new_with_proto (nullptr, LO_UDP, nullptr);
	if (!_st) {
		return;
	}
	// A null path and null types match every message, so handle () hears them all.
	lo_server_thread_add_method (_st, nullptr, nullptr, &SessionManager::handle, this);
	lo_server_thread_start (_st);
}

SessionManager::~SessionManager ()
{
	if (_st) {
		// Stopped first, so that no handle () runs on an object being taken apart.
		lo_server_thread_stop (_st);
		lo_server_thread_free (_st);
	}
}

std::string
SessionManager::url () const
{
	// gethostname may cut a long name without ending it; the zeroed last byte ends it.
	char host[256] = { 0 };
	gethostname (host, sizeof (host) - 1);
	return std::string ("osc.udp://") + host + ":" + std::to_string (_st ? lo_server_thread_get_port (_st) : 0) + "/";
}

std::string
SessionManager::project_folder () const
{
	return _root + "/" + _project;
}

std::string
SessionManager::client_path () const
{
	std::vector<std::string> const a = announced ();
	return project_folder () + "/" + (a.empty () ? std::string ("client") : a[0]) + "." + _client_id;
}

void
SessionManager::log (std::string const& kind, std::string const& text)
{
	/* one write of a whole line: a reader sees it whole or not at all */
	std::string const line = kind + "\t" + text + "\n";
	// Without O_TRUNC the lines of earlier runs stay, so count () adds up all runs on the same
	// log.
	int const fd = open (_log.c_str (), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
	if (fd >= 0) {
		ssize_t const n = write (fd, line.data (), line.size ());
		(void) n;
		close (fd);
	}
}

std::vector<std::string>
SessionManager::logged (std::string const& kind) const
{
	std::vector<std::string> out;
	std::ifstream f (_log);
	std::string line;
	while (std::getline (f, line)) {
		if (line.compare (0, kind.size () + 1, kind + "\t") == 0) {
			out.push_back (line.substr (kind.size () + 1));
		}
	}
	return out;
}

std::vector<std::string>
SessionManager::announced () const
{
	std::vector<std::string> const a = logged ("A");
	return a.empty () ? std::vector<std::string> () : split (a.back ());
}

int
SessionManager::count (std::string const& what)
{
	int n = 0;
	for (auto const& r : logged ("R")) {
		n += r == what;
	}
	return n;
}

std::string
SessionManager::error_about (std::string const& path)
{
	std::string text;
	for (auto const& e : logged ("E")) {
		std::vector<std::string> const f = split (e);
		if (f.size () == 2 && f[0] == path) {
			text = f[1];
		}
	}
	return text;
}

std::string
SessionManager::process_name ()
{
	std::vector<std::string> const a = announced ();
	return a.size () > 1 ? a[1] : std::string ();
}

void
SessionManager::save ()
{
	std::vector<std::string> const a = announced ();
	if (a.size () < 3 || !_st) {
		return;
	}
	/* from the manager's socket, as the manager itself sends */
	lo_address to = lo_address_new_from_url (a[2].c_str ());
	// A forked process has a copy of the server's descriptor, so the message bears the manager's
	// port there too.
	lo_send_from (to, lo_server_thread_get_server (_st), LO_TT_IMMEDIATE, "/nsm/client/save", "");
	lo_address_free (to);
}

void
SessionManager::write_session_file (std::string const& application, std::string const& process)
{
	std::string const file = project_folder () + "/session.nsm";
	std::string const line = application + ":" + process + ":" + _client_id + "\n";
	if (FILE* f = fopen (file.c_str (), "w")) {
		fputs (line.c_str (), f);
		fclose (f);
	}
}

int
SessionManager::handle (const char* path, const char* types, lo_arg** argv, int argc, lo_message msg, void* data)
{
	SessionManager* self = static_cast<SessionManager*> (data);
	std::lock_guard<std::mutex> lm (self->_lock);
	std::string const p = path;
	lo_address src = lo_message_get_source (msg);
	std::string what = p;
	if (argc > 0 && types[0] == 's') {
		what += " " + string_arg (argv[0]);
	}
	self->log ("R", field (what));
	if (p == "/error" && argc == 3 && std::string (types) == "sis") {
		// Each text is cleaned before the tab is put in; cleaned together, the separator would
		// become a space as well.
		self->log ("E", field (string_arg (argv[0])) + "\t" + field (string_arg (argv[2])));
	}
	if (p == "/nsm/server/announce" && std::string (types) == "sssiii") {
		std::string const application = string_arg (argv[0]);
		std::string const process = string_arg (argv[2]);
		char* u = lo_address_get_url (src);
		// Logged before client_path () is called below, which reads the application's name back
		// from this line.
		self->log ("A", field (application) + "\t" + field (process) + "\t" + field (u ? u : ""));
		free (u);
		self->write_session_file (application, process);
		lo_server s = lo_server_thread_get_server (self->_st);
		// Sent from the server's own socket, so that the client's answers come back to handle ().
		lo_send_from (src, s, LO_TT_IMMEDIATE, "/reply", "ssss", "/nsm/server/announce", "Howdy, what took you so long?", "Journey Session Manager", ":server-control:");
		std::string const place = self->client_path ();
		lo_send_from (src, s, LO_TT_IMMEDIATE, "/nsm/client/open", "sss", place.c_str (), self->_project.c_str (), self->_client_id.c_str ());
	}
	return 0;
}

} // namespace journey
