#include "sound_server.h"
#include "jackd_slot.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <jack/jack.h>

extern char** environ;

namespace VelmorTest {

namespace {

bool
executable (std::string const& path)
{
	return access (path.c_str (), X_OK) == 0;
}

bool
exists (std::string const& path)
{
	struct stat st;
	return stat (path.c_str (), &st) == 0;
}

std::string
read_file (std::string const& path)
{
	std::ifstream f (path);
	std::stringstream ss;
	ss << f.rdbuf ();
	return ss.str ();
}

/* the process ended (and was reaped) within `ms` */
bool
reaped (pid_t pid, int ms)
{
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (ms);
	int st;
	while (waitpid (pid, &st, WNOHANG) == 0) {
		if (std::chrono::steady_clock::now () > end) {
			return false;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	}
	return true;
}

/* SIGTERM, then SIGKILL when it has not ended after a while */
void
end_child (pid_t& pid)
{
	if (pid <= 0) {
		return;
	}
	kill (pid, SIGTERM);
	if (!reaped (pid, 10000)) {
		kill (pid, SIGKILL);
		int st;
		waitpid (pid, &st, 0);
	}
	pid = -1;
}

const char* const jackd = "/usr/bin/jackd";
const char* const pipewire = "/usr/bin/pipewire";
const char* const dbus_daemon = "/usr/bin/dbus-daemon";
/* the session managers a user's PipeWire comes with, the usual first */
const char* const managers[] = { "/usr/bin/wireplumber", "/usr/bin/pipewire-media-session" };

/* where PipeWire looks for its server besides XDG_RUNTIME_DIR: never elsewhere
 * than this test's own folder */
const char* const pipewire_locations[] = { "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE", "PIPEWIRE_CORE" };

} // namespace

SoundServer::Kind
SoundServer::library_kind ()
{
	const char* v = jack_get_version_string ();
	return v && strstr (v, "PipeWire") ? PipeWire : Jackd;
}

std::string
SoundServer::unavailable ()
{
	const char* wanted = getenv ("PRAXEL_TEST_SOUND_SERVER");
	if (wanted && std::string (wanted) == "PipeWire" && library_kind () != PipeWire) {
		return "PipeWire's JACK library (pipewire-jack) is not installed: this program runs with jackd2's";
	}
	if (library_kind () == PipeWire) {
		return executable (pipewire) ? std::string () : std::string ("PipeWire (pipewire) is not installed");
	}
	return executable (jackd) ? std::string () : std::string ("jackd is not installed");
}

SoundServer::SoundServer (std::string const& dir)
	: _kind (library_kind ())
	, _dir (dir)
	, _owner (getpid ())
{
}

SoundServer::~SoundServer ()
{
	stop ();
	if (getpid () == _owner) {
		end_helpers ();
	}
}

bool
SoundServer::start (unsigned rate, unsigned period, std::string& why)
{
	if (mkdir (_dir.c_str (), 0700) != 0 && errno != EEXIST) {
		why = "cannot make " + _dir + ": " + strerror (errno);
		return false;
	}
	return _kind == PipeWire ? start_pipewire (rate, period, why) : start_jackd (rate, period, why);
}

bool
SoundServer::start_jackd (unsigned rate, unsigned period, std::string& why)
{
	const std::string r = std::to_string (rate);
	const std::string p = std::to_string (period);
	/* jackd2 keeps a few server slots for the whole machine: while other
	 * programs' servers hold them all, ours is refused at once, and tried
	 * again when one is free */
	const auto end = std::chrono::steady_clock::now () + std::chrono::seconds (120);
	_slot = jackd_slot::take (100000);
	if (_slot < 0) {
		why = "no jackd slot came free in 100 s: other test programs' servers hold them all";
		return false;
	}
	while (true) {
		const std::string name = jackd_slot::server_name (_slot);
		/* the slot's last holder's server may still answer on its way out:
		 * ours would be refused as one of a name already active, while the
		 * probe below joined the other one, which then goes under the test */
		const auto gone_by = std::chrono::steady_clock::now () + std::chrono::seconds (30);
		while (jackd_slot::answers (name) && std::chrono::steady_clock::now () < gone_by) {
			std::this_thread::sleep_for (std::chrono::milliseconds (100));
		}
		jackd_slot::clear_leftovers (name);
		_server = spawn ({ jackd, "--no-realtime", "-n", name, "-d", "dummy", "-r", r, "-p", p }, {});
		if (_server < 0) {
			why = std::string ("cannot start jackd: ") + strerror (errno);
			return false;
		}
		set_env ("JACK_DEFAULT_SERVER", name.c_str ());
		_name = name;
		if (wait_until_joinable (60000)) {
			return true;
		}
		_name.clear ();
		const std::string said = read_file (log_of ("jackd"));
		/* the server of the slot's last holder may still be on its way out (its
		 * program was killed, and it follows) */
		const bool wait = said.find ("Too many servers already active") != std::string::npos || said.find ("server already active") != std::string::npos;
		if (_server < 0 && wait && std::chrono::steady_clock::now () < end) {
			std::this_thread::sleep_for (std::chrono::milliseconds (500));
			continue;
		}
		why = "jackd did not start; it said:\n" + said;
		stop ();
		return false;
	}
}

bool
SoundServer::start_pipewire (unsigned rate, unsigned period, std::string& why)
{
	const std::string run = _dir + "/run";
	const std::string conf = _dir + "/config/pipewire/pipewire.conf.d";
	for (std::string const& d : { run, _dir + "/config", _dir + "/config/pipewire", conf, _dir + "/state" }) {
		if (mkdir (d.c_str (), 0700) != 0 && errno != EEXIST) {
			why = "cannot make " + d + ": " + strerror (errno);
			return false;
		}
	}
	/* the graph's rate and period, as a user sets them in the server's configuration */
	{
		std::ofstream f (conf + "/praxel-test.conf");
		f << "context.properties = {\n"
		  << "    default.clock.rate = " << rate << "\n"
		  << "    default.clock.allowed-rates = [ " << rate << " ]\n"
		  << "    default.clock.quantum = " << period << "\n"
		  << "    default.clock.min-quantum = " << period << "\n"
		  << "    default.clock.max-quantum = " << period << "\n"
		  << "    default.clock.quantum-limit = " << std::max (period, 8192u) << "\n"
		  << "}\n";
		if (!f) {
			why = "cannot write the server's configuration in " + conf;
			return false;
		}
	}
	const std::string bus = "unix:path=" + run + "/bus";
	std::vector<std::string> env = { "XDG_RUNTIME_DIR=" + run, "XDG_CONFIG_HOME=" + _dir + "/config", "XDG_STATE_HOME=" + _dir + "/state",
		                         "DBUS_SESSION_BUS_ADDRESS=" + bus };
	for (const char* v : pipewire_locations) {
		env.push_back (v);
	}
	/* this program, as one of the session's: it joins the session's server */
	set_env ("XDG_RUNTIME_DIR", run.c_str ());
	set_env ("DBUS_SESSION_BUS_ADDRESS", bus.c_str ());
	for (const char* v : pipewire_locations) {
		set_env (v, nullptr);
	}

	/* the session bus first: the session manager talks over it */
	if (executable (dbus_daemon)) {
		_bus = spawn ({ dbus_daemon, "--session", "--address=" + bus, "--nofork", "--nopidfile" }, env);
		const auto end = std::chrono::steady_clock::now () + std::chrono::seconds (30);
		while (_bus > 0 && !exists (run + "/bus") && std::chrono::steady_clock::now () < end) {
			std::this_thread::sleep_for (std::chrono::milliseconds (20));
		}
	}
	_server = spawn ({ pipewire }, env);
	if (_server < 0) {
		why = std::string ("cannot start pipewire: ") + strerror (errno);
		return false;
	}
	if (!wait_until_joinable (60000)) {
		why = "PipeWire did not start; it said:\n" + read_file (log_of ("pipewire"));
		stop ();
		return false;
	}
	if (exists (run + "/bus")) {
		for (const char* m : managers) {
			if (executable (m)) {
				_manager = spawn ({ m }, env);
				break;
			}
		}
	}
	return true;
}

pid_t
SoundServer::spawn (std::vector<std::string> const& argv, std::vector<std::string> const& env) const
{
	/* everything the child needs is made before the fork */
	std::vector<std::string> args = argv;
	std::vector<char*> a;
	for (std::string& s : args) {
		a.push_back (&s[0]);
	}
	a.push_back (nullptr);
	std::vector<std::string> vars;
	for (char** e = environ; *e; ++e) {
		const std::string v (*e);
		const std::string name = v.substr (0, v.find ('='));
		const bool replaced = std::any_of (env.begin (), env.end (), [&] (std::string const& o) { return o.substr (0, o.find ('=')) == name; });
		if (!replaced) {
			vars.push_back (v);
		}
	}
	for (std::string const& o : env) {
		/* a name alone is unset */
		if (o.find ('=') != std::string::npos) {
			vars.push_back (o);
		}
	}
	std::vector<char*> e;
	for (std::string& s : vars) {
		e.push_back (&s[0]);
	}
	e.push_back (nullptr);
	const std::string name = argv[0].substr (argv[0].rfind ('/') + 1);
	const int log = open (log_of (name).c_str (), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	const pid_t pid = fork ();
	if (pid == 0) {
		/* the server goes when this test program goes, even when it crashes */
		prctl (PR_SET_PDEATHSIG, SIGTERM);
		const int nul = open ("/dev/null", O_RDONLY);
		if (nul >= 0) {
			dup2 (nul, 0);
		}
		if (log >= 0) {
			dup2 (log, 1);
			dup2 (log, 2);
		}
		execve (a[0], a.data (), e.data ());
		_exit (127);
	}
	if (log >= 0) {
		close (log);
	}
	return pid;
}

bool
SoundServer::wait_until_joinable (int ms)
{
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (ms);
	while (std::chrono::steady_clock::now () < end) {
		if (jack_client_t* c = open_client ("praxelprobe")) {
			jack_client_close (c);
			/* (and the server that answered is ours: one of the name that was
			 * already active has ours refused, and ours ends) */
			int st;
			if (_kind != PipeWire && waitpid (_server, &st, WNOHANG) == _server) {
				_server = -1;
				return false;
			}
			return true;
		}
		int st;
		if (waitpid (_server, &st, WNOHANG) == _server) {
			_server = -1;
			return false;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
	}
	return false;
}

void
SoundServer::stop ()
{
	if (_server > 0) {
		kill (_server, SIGTERM);
		if (getpid () == _owner) {
			if (!reaped (_server, 20000)) {
				/* SIGKILL only when it would not go: a killed jackd leaves its shared memory behind */
				kill (_server, SIGKILL);
				int st;
				waitpid (_server, &st, 0);
			}
		}
		_server = -1;
	}
	if (getpid () == _owner) {
		jackd_slot::give_back (_slot);
		_slot = -1;
		restore_env ();
	}
}

bool
SoundServer::running ()
{
	if (_server <= 0) {
		return false;
	}
	if (getpid () != _owner) {
		return kill (_server, 0) == 0;
	}
	int st;
	if (waitpid (_server, &st, WNOHANG) == _server) {
		_server = -1;
		return false;
	}
	return true;
}

void
SoundServer::end_helpers ()
{
	end_child (_manager);
	end_child (_bus);
}

void
SoundServer::set_env (std::string const& name, const char* value)
{
	if (std::none_of (_saved_env.begin (), _saved_env.end (), [&] (auto const& s) { return s.first == name; })) {
		const char* old = getenv (name.c_str ());
		_saved_env.push_back ({ name, { old != nullptr, old ? old : "" } });
	}
	if (value) {
		setenv (name.c_str (), value, 1);
	} else {
		unsetenv (name.c_str ());
	}
}

void
SoundServer::restore_env ()
{
	for (auto const& s : _saved_env) {
		if (s.second.first) {
			setenv (s.first.c_str (), s.second.second.c_str (), 1);
		} else {
			unsetenv (s.first.c_str ());
		}
	}
	_saved_env.clear ();
}

jack_client_t*
SoundServer::open_client (std::string const& base) const
{
	const std::string n = jackd_slot::client_name (base);
	jack_status_t status;
	return _name.empty () ? jack_client_open (n.c_str (), JackNoStartServer, &status)
	                      : jack_client_open (n.c_str (), (jack_options_t) (JackNoStartServer | JackServerName), &status, _name.c_str ());
}

std::string
SoundServer::log () const
{
	return read_file (log_of (_kind == PipeWire ? "pipewire" : "jackd"));
}

std::string
SoundServer::log_of (std::string const& name) const
{
	return _dir + "/" + name + ".log";
}

} // namespace VelmorTest
