#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

typedef struct _jack_client jack_client_t;

namespace VelmorTest {

/* A sound server of a test's own, of the kind the JACK library of this program
 * joins, and this program's default server while it runs (a JACK client joins
 * it as "Default", as a user's program does):
 *  - jackd2's library: "jackd -d dummy" under a name no other test uses
 *    (JACK_DEFAULT_SERVER names it);
 *  - PipeWire's JACK library (a program run through `pw-jack`): a user's
 *    session of the test's own, as a login starts one without systemd: its
 *    own runtime folder (XDG_RUNTIME_DIR) holding a session bus, the PipeWire
 *    daemon and its session manager, configured under the test's folder.
 * A test run with PRAXEL_TEST_SOUND_SERVER=PipeWire means PipeWire's: on
 * jackd2's library it cannot start one (unavailable () says so).
 * The server is stopped when the object goes, and with the test program if
 * that dies. Its programs' output goes to logs in the test's folder. */
class SoundServer
{
public:
	enum Kind { Jackd, PipeWire };

	/* the kind of server the loaded JACK library joins (PipeWire's says so in its version) */
	static Kind library_kind ();
	/* empty when a server of the library's kind can be started here, else why not
	 * (its programs are not installed, or the test asked for another kind) */
	static std::string unavailable ();

	/* its files under `dir` (which the caller removes afterwards) */
	explicit SoundServer (std::string const& dir);
	~SoundServer ();
	SoundServer (SoundServer const&) = delete;
	SoundServer& operator= (SoundServer const&) = delete;

	/* true once a JACK client can join it at `rate` and `period`; false with
	 * `why` (and what the server said) when it cannot start */
	bool start (unsigned rate, unsigned period, std::string& why);
	/* The server goes away as when the system stops it (SIGTERM). In the
	 * process that started it, returns once it has ended; from another (a
	 * program forked from that one), at once. */
	void stop ();
	/* false once it has ended (a server that quit by itself too) */
	bool running ();
	/* its process (-1 once stopped) */
	pid_t pid () const { return _server; }
	/* the name a JACK client opens it by (jackd2's: no other test program's), or
	 * empty for PipeWire's, which is reached through the runtime folder alone */
	std::string const& name () const { return _name; }
	/* what the server has written so far (its log) */
	std::string log () const;
	/* A JACK client of this program's own on the server (never starting one),
	 * named from `base` (jackd_slot::client_name: no other program's client
	 * has the name), or null; the caller closes it */
	jack_client_t* open_client (std::string const& base) const;

private:
	Kind _kind;
	std::string _dir;
	pid_t _owner; /* the process that started it */
	pid_t _server = -1;
	std::string _name;
	int _slot = -1; /* jackd's, while it runs (jackd_slot.h) */
	/* the PipeWire session's bus and session manager */
	pid_t _bus = -1;
	pid_t _manager = -1;
	/* this program's environment as it was before, restored by stop */
	std::vector<std::pair<std::string, std::pair<bool, std::string>>> _saved_env;

	bool start_jackd (unsigned rate, unsigned period, std::string& why);
	bool start_pipewire (unsigned rate, unsigned period, std::string& why);
	/* a program of the server's, its output to <dir>/<name>.log */
	pid_t spawn (std::vector<std::string> const& argv, std::vector<std::string> const& env) const;
	/* true once a JACK client could join; false when the server ended first
	 * (then reaped, and pid () is -1) or after `ms` */
	bool wait_until_joinable (int ms);
	void set_env (std::string const& name, const char* value);
	void restore_env ();
	std::string log_of (std::string const& name) const;
	void end_helpers ();
};

} // namespace VelmorTest
