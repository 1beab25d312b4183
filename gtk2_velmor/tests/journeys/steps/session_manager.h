#pragma once

/* A session manager of the journey's own, speaking the NSM protocol over
 * OSC (liblo) as nsmd does, for journeys that run the program under one
 * (nsmd itself is not packaged here). Its URL names this machine by its host
 * name, as nsmd hands it over in NSM_URL:
 *
 *   SessionManager nsm (home.path ("nsm"), "Gig");
 *   RunOptions o;
 *   o.environment = { { "NSM_URL", nsm.url () } };
 *   run_program (home, {}, steps, o);
 *
 * A client that announces itself is answered, then told to open its place in
 * the project, <root>/<project>/<application name>.<client id>, and written
 * into the project's "session.nsm" as "<application name>:<process
 * name>:<client id>", one line per client. The client id is kept from one run
 * to the next, as nsmd keeps it, so a second run reopens the same place. The
 * manager runs in a thread of the test's process; what it hears goes to a
 * log in its folder, which the readings below read, so that the journey's
 * steps (in the program's process, forked from the test's) see it too, and
 * save () sends from the manager's own socket, whichever process calls it. */

#include <mutex>
#include <string>
#include <vector>

#include <lo/lo.h>

namespace journey {

class SessionManager
{
public:
	SessionManager (std::string const& root, std::string const& project);
	~SessionManager ();
	SessionManager (SessionManager const&) = delete;
	SessionManager& operator= (SessionManager const&) = delete;

	bool ok () const { return _st != nullptr; }
	/* osc.udp://<host name>:<port>/ */
	std::string url () const;
	std::string const& client_id () const { return _client_id; }
	/* the project's folder, and the place the client is told to open */
	std::string project_folder () const;
	std::string client_path () const;

	/* what came from the client: the path, with the first argument when it is
	 * a string ("/reply /nsm/client/open", "/nsm/client/is_dirty") */
	int count (std::string const& what);
	bool got (std::string const& what) { return count (what) > 0; }
	/* the text of the last "/error" about `path` ("" when none came) */
	std::string error_about (std::string const& path);
	/* the announce's process name (the name the manager starts the program by) */
	std::string process_name ();

	/* "/nsm/client/save" to the client that announced itself */
	void save ();

private:
	static int handle (const char* path, const char* types, lo_arg** argv, int argc, lo_message msg, void* data);
	void write_session_file (std::string const& application, std::string const& process);
	/* the log's lines of a kind ("R", "E", "A"), without it */
	std::vector<std::string> logged (std::string const& kind) const;
	void log (std::string const& kind, std::string const& text);
	/* the last announce's fields: application, process, the client's URL */
	std::vector<std::string> announced () const;

	std::string _root;
	std::string _project;
	std::string _client_id;
	std::string _log;
	lo_server_thread _st = nullptr;
	std::mutex _lock;
};

} // namespace journey
