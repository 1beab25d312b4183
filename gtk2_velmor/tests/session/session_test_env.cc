/*
 * Gives GUI tests a world of their own: temporary folders reached through environment variables,
 * an initialised engine, and web and JACK servers run as child processes. Two timers on the
 * default main loop look after dialogs: one gives the answers a test has registered, the other
 * fails the test and closes a modal dialog left unanswered. They fire only while a main loop runs,
 * which includes the nested loop of a modal dialog. Both set-ups put the environment in place
 * before they initialise the engine, and both tear-downs drop the registered answers first and
 * remove the folder last.
 */
#include "session_test_env.h"
#include "jackd_slot.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <glib.h>
#include <jack/jack.h>
#include <glib/gstdio.h>
#include <gdkmm/pixbuf.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "zelt/base_ui.h"
#include "zelt/glib_event_loop.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/util/velmor.h"

#include "config/ui_config.h"

#include "program/command_line.h"
#include "app/startup/gtk_velmor_enums.h"
#include "app/ui/velmor_ui.h"
#include "dialogs/session/session_dialog.h"

#include "../common/slow_web_server.h"

namespace SessionTest {

namespace {

class GuiLoop : public ZELT::BaseUI
{
public:
	GuiLoop () : ZELT::BaseUI ("gui") {}
};

GuiLoop* gui_loop = 0;
// Borrowed pointers, tried in the order they were registered. The objects usually live on a test's
// stack and are gone by TearDown, so the list has to be emptied before a main loop runs again.
std::vector<AutoAnswer*> answers;
sigc::connection answer_timer;

// Walks the widget tree depth first and adds each label on a line of its own. A button is a
// container with a label inside, so button texts are collected too, and so are labels that are
// hidden.
void
collect_texts (Gtk::Widget* w, std::string& out)
{
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (w)) {
		out += l->get_text ();
		out += "\n";
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (w)) {
		for (Gtk::Widget* k : c->get_children ()) {
			collect_texts (k, out);
		}
	}
}

bool
answer_tick ()
{
	std::vector<Gtk::Window*> tops;
	/* while a dialog runs modally only it can be answered: a response sent to
	 * the window below it would be lost */
	GtkWidget* grab = gtk_grab_get_current ();
	// The grab may sit on a widget deep inside the dialog, so its toplevel is what gets compared.
	// A grab held by something else, such as an open menu, does not narrow the search.
	GtkWidget* modal = grab ? gtk_widget_get_toplevel (grab) : 0;
	if (modal && !GTK_IS_DIALOG (modal)) {
		modal = 0;
	}
	// GTK hands over a new list here; deleting each link while stepping to the next one frees it
	// without a second pass.
	for (GList* l = gtk_window_list_toplevels (); l; l = g_list_delete_link (l, l)) {
		GtkWindow* gw = GTK_WINDOW (l->data);
		if (!gtk_widget_get_visible (GTK_WIDGET (gw)) || !GTK_IS_DIALOG (gw)) {
			continue;
		}
		if (modal && GTK_WIDGET (gw) != modal) {
			continue;
		}
		Gtk::Window* w = Glib::wrap (gw, false);
		tops.push_back (w);
	}
	for (Gtk::Window* w : tops) {
		Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
		if (!d) {
			continue;
		}
		std::string const text = dialog_texts (*d);
		if (getenv ("SESSION_TEST_DEBUG")) {
			fprintf (stderr, "dialog on screen: [%s]\n", text.c_str ());
		}
		for (AutoAnswer* a : answers) {
			// One handle answers one dialog. A second dialog with the same text needs a second
			// AutoAnswer, which is reached because the used one is skipped.
			if (a->answered) {
				continue;
			}
			if (text.find (a->contains) != std::string::npos) {
				if (getenv ("SESSION_TEST_DEBUG")) {
					fprintf (stderr, "answered by [%s] dialog %p modal %p grab %p\n", a->contains.c_str (), (void*) d->gobj (), (void*) modal, (void*) grab);
				}
				// The text is kept as it was matched, before act() or the response can change or
				// close the dialog.
				a->seen.push_back (text);
				a->answered++;
				if (a->act) {
					a->act (*d);
				}
				// A response of 0 sends nothing: act() then has to deal with the dialog by itself.
				if (a->response != 0) {
					d->response (a->response);
				}
				// At most one answer per tick. The response may have destroyed windows that `tops`
				// still points to, so the rest waits for the next tick, which builds a new list.
				// Returning true keeps the timer going.
				return true;
			}
		}
	}
	return true;
}

/* A modal dialog that no test answers would hang the test until its time-out:
 * after a while it is closed and the test fails, naming the dialog. */
GtkWidget* stuck_dialog = 0;
// Monotonic time in microseconds at which stuck_dialog was first seen; it means nothing while
// stuck_dialog is 0.
gint64 stuck_since = 0;

bool
watchdog_tick ()
{
	GtkWidget* grab = gtk_grab_get_current ();
	GtkWidget* modal = grab ? gtk_widget_get_toplevel (grab) : 0;
	if (!modal || !GTK_IS_DIALOG (modal) || dynamic_cast<SessionDialog*> (Glib::wrap (GTK_WINDOW (modal), false))) {
		/* the session dialog is the window tests drive themselves */
		stuck_dialog = 0;
		return true;
	}
	gint64 const now = g_get_monotonic_time ();
	if (modal != stuck_dialog) {
		stuck_dialog = modal;
		stuck_since = now;
		return true;
	}
	// The time counts from the first tick that saw the dialog. With ticks 500 ms apart it is
	// closed by the first one more than 60 s later. The failure is not fatal, so the test carries
	// on after the cancel response.
	if (now - stuck_since > 60 * G_USEC_PER_SEC) {
		Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (Glib::wrap (GTK_WINDOW (modal), false));
		ADD_FAILURE () << "a dialog nobody answered was closed: " << (d ? dialog_texts (*d) : std::string ());
		stuck_dialog = 0;
		gtk_dialog_response (GTK_DIALOG (modal), GTK_RESPONSE_CANCEL);
	}
	return true;
}

class Environment : public ::testing::Environment
{
public:
	void SetUp () override
	{
		test_support::init_gtk ();
#ifndef SESSION_UI_TESTS
		/* the application object of the in-process tests brings its own */
		static Gtk::Main* kit = new Gtk::Main (0, 0, false);
		(void) kit;
#endif
		gui_loop = new GuiLoop;
		ZELT::attach_to_main_context (*gui_loop, Glib::MainContext::get_default ());
		setenv ("PRAXEL_NO_FAILURE_DIALOGS", "1", 1);
		Glib::signal_timeout ().connect (sigc::ptr_fun (&watchdog_tick), 500);
	}
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment (new Environment);

// Set for the whole process, because Fixture::SetUp runs before each test while the enums need
// setting up once.
bool enums_done = false;

/* Asks a child process of ours to end and waits until it has. */
void
end_child (int& pid)
{
	// The check matters: kill() with -1 would signal every process we may signal, and with 0 our
	// own process group. Setting pid to -1 afterwards makes a second call, such as stop() followed
	// by the destructor, do nothing.
	if (pid > 0) {
		kill (pid, SIGTERM);
		waitpid (pid, 0, 0);
		pid = -1;
	}
}

} /* namespace */

std::string
program_config_path ()
{
	std::string path;
	// Folders are joined with ":" in this order. With "/b" and "/s" set the result is "/b:/s";
	// with the second alone it is "/s", without a leading colon.
	for (char const* var : { "PRAXEL_TEST_CONFIG_DIR", "PRAXEL_TEST_SOURCE_CONFIG_DIR" }) {
		if (char const* d = getenv (var)) {
			path += (path.empty () ? "" : ":") + std::string (d);
		}
	}
	return path;
}

std::string
program_data_path ()
{
	char const* d = getenv ("PRAXEL_TEST_DATA_DIR");
	return d ? d : "";
}

void
touch_been_here_before ()
{
	write_file (VELMOR::been_here_before_path (), "");
}

void
auto_answer (AutoAnswer* a)
{
	answers.push_back (a);
	// All answers share one 50 ms timer, started by the first of them and again by the first one
	// after stop_auto_answers().
	if (!answer_timer.connected ()) {
		answer_timer = Glib::signal_timeout ().connect (sigc::ptr_fun (&answer_tick), 50);
	}
}

void
stop_auto_answers ()
{
	answers.clear ();
	answer_timer.disconnect ();
}

std::string
dialog_texts (Gtk::Dialog& d)
{
	// The title is the first line, so `contains` can match either the title or a label's text.
	std::string out = d.get_title () + "\n";
	collect_texts (&d, out);
	return out;
}

void
Fixture::SetUp ()
{
	dir = test_support::make_temp_dir ("praxel-session");
	ASSERT_FALSE (dir.empty ());
	test_support::make_home_in (dir);
	home = dir + "/home";
	data_dir = dir + "/share";
	g_mkdir_with_parents ((data_dir + "/resources").c_str (), 0755);
	setenv ("VELMOR_DATA_PATH", data_dir.c_str (), 1);
	// A session manager passes its address to the programs it starts in NSM_URL; a test started
	// from such a desktop must not inherit it.
	unsetenv ("NSM_URL");

	/* the pictures the splash and the session dialog show */
	Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (Gdk::COLORSPACE_RGB, false, 8, 200, 120);
	pb->fill (0x304050ff);
	pb->save (data_dir + "/resources/Praxel-splash.png", "png");
	pb->save (data_dir + "/resources/Praxel-small-splash.png", "png");

	VELMOR_COMMAND_LINE::backend_client_name = jackd_slot::client_name ("praxel");

	ASSERT_TRUE (VELMOR::init ());
	if (!enums_done) {
		setup_gtk_velmor_enums ();
		enums_done = true;
	}
	if (!VELMOR::AudioEngine::instance ()) {
		VELMOR::AudioEngine::create ();
	}
}

void
Fixture::start_dummy_engine (float rate, std::string const& device)
{
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	// The backend has to be chosen before current_backend() can be configured, and configured
	// before start(). A failed ASSERT leaves just this method, so the calling test goes on.
	ASSERT_TRUE (e->set_backend ("None (Dummy)", VELMOR_COMMAND_LINE::backend_client_name, ""));
	e->current_backend ()->set_sample_rate (rate);
	e->current_backend ()->set_buffer_size (256);
	e->current_backend ()->set_device_name (device);
	ASSERT_EQ (e->start (), 0) << e->last_backend_error ();
}

void
Fixture::TearDown ()
{
	// Has to come before the main loop runs below: a tick there would read AutoAnswer objects that
	// ended with the test's body.
	stop_auto_answers ();
	if (VELMOR::AudioEngine::instance ()) {
		VELMOR::AudioEngine::instance ()->stop ();
		VELMOR::AudioEngine::destroy ();
	}
	// Lets what is still queued on the main loop run before the engine library is cleaned up.
	run_main_loop (20);
	VELMOR::cleanup ();
	remove_tree (dir);
}

std::string
new_test_folder (std::string const& root)
{
	static int n = 0;
	std::string const folder = root + "/t" + std::to_string (++n);
	g_mkdir_with_parents (folder.c_str (), 0755);
	return folder;
}

void
ProgramEnvironment::SetUp ()
{
	_root_dir = test_support::make_temp_dir (_prefix);
	ASSERT_FALSE (_root_dir.empty ());
	test_support::make_home_in (_root_dir);
	std::string const data = _root_dir + "/share";
	g_mkdir_with_parents ((data + "/resources").c_str (), 0755);
	std::string data_path = data;
	// The test's own folder comes first and so wins: "<root>/share:<given>". Without a given path
	// no colon is added.
	if (!program_data_path ().empty ()) {
		data_path += ":" + program_data_path ();
	}
	setenv ("VELMOR_DATA_PATH", data_path.c_str (), 1);
	setenv ("VELMOR_CONFIG_PATH", program_config_path ().c_str (), 1);
	if (_media_tmp) {
		g_mkdir_with_parents ((_root_dir + "/tmp").c_str (), 0755);
		setenv ("TMPDIR", (_root_dir + "/tmp").c_str (), 1);
	}
	unsetenv ("NSM_URL");
	VELMOR_COMMAND_LINE::no_splash = true;
	/* the program's JACK client, as "-c" names it: no other test program's
	 * has the name (jackd_slot.h) */
	VELMOR_COMMAND_LINE::backend_client_name = jackd_slot::client_name ("praxel");

	ASSERT_TRUE (VELMOR::init ());
	VELMOR::AudioEngine::create ();
	setup_gtk_velmor_enums ();
	UIConfiguration::instance ().pre_gui_init ();
	// Static because VELMOR_UI gets their addresses and lives on after SetUp returns. As in
	// main(), the list ends with a null pointer.
	static int argc = 1;
	static char arg0[] = "praxel";
	static char* args[] = { arg0, 0 };
	static char** argv = args;
	_ui = new VELMOR_UI (&argc, &argv, "/nonexistent/locale");
	VELMOR::Config->set_default_session_parent_dir (_root_dir + "/home");
}

void
ProgramEnvironment::TearDown ()
{
	stop_auto_answers ();
	// SetUp may have stopped at a failed ASSERT before the UI or its session existed.
	if (_ui && _ui->session ()) {
		_ui->unload_session (false, true);
	}
	if (VELMOR::AudioEngine::instance ()) {
		VELMOR::AudioEngine::instance ()->stop ();
	}
	remove_tree (_root_dir);
}

namespace {

/* 256 bytes every 0.05 s under "/slow/" */
std::string const web_server_script = test_web::slow_server_script (256, 0.05);

} // namespace

bool
WebServer::start (std::string const& root, std::string const& work_dir)
{
	std::string const script = work_dir + "/web_server.py";
	std::string const port_file = work_dir + "/web_server.port";
	write_file (script, web_server_script);
	// A port file left by an earlier server would end the wait below at once, with the wrong port.
	g_unlink (port_file.c_str ());
	_pid = test_web::start_server (script, root, port_file);
	if (_pid < 0) {
		return false;
	}
	/* python takes a while to start on a busy machine; a server that ended
	 * will never write its port */
	bool ended = false;
	if (!run_main_loop_until ([&] {
		    int st;
		    // waitpid() also reaps the child, so `ended` is tested first and the pid is not waited
		    // for twice. After that _pid becomes -1, and stop() cannot signal a process that has
		    // since got the same number. On a time-out _pid is kept for stop() to end.
		    ended = ended || waitpid (_pid, &st, WNOHANG) == _pid;
		    return ended || exists (port_file);
	    }, 40000) || ended) {
		if (ended) {
			_pid = -1;
		}
		return false;
	}
	_port = atoi (read_file (port_file).c_str ());
	/* wait until it answers */
	for (int i = 0; i < 500; ++i) {
		// A new socket for each try, up to 500 tries with 10 ms between them, so about 5 s in all.
		int fd = socket (AF_INET, SOCK_STREAM, 0);
		struct sockaddr_in a = {};
		a.sin_family = AF_INET;
		a.sin_port = htons (_port);
		a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
		bool const ok = connect (fd, (struct sockaddr*) &a, sizeof (a)) == 0;
		close (fd);
		if (ok) {
			return true;
		}
		g_usleep (10000);
	}
	return false;
}

void
WebServer::stop ()
{
	end_child (_pid);
}

std::string
WebServer::url (std::string const& path) const
{
	// The slash is added here, so `path` is given without one: "slow/a.wav", not "/slow/a.wav".
	return "http://127.0.0.1:" + std::to_string (_port) + "/" + path;
}

bool
JackServer::available ()
{
	return access ("/usr/bin/jackd", X_OK) == 0;
}

bool
JackServer::start (unsigned int rate, unsigned int period)
{
	std::string const r = std::to_string (rate);
	std::string const p = std::to_string (period);
	// Copied into a string at once, since the setenv() further down may invalidate the pointer.
	// stop() puts the value back, or unsets the variable if there was none.
	const char* old = getenv ("JACK_DEFAULT_SERVER");
	_had_default = old != 0;
	_old_default = old ? old : "";
	/* JACK keeps a few server slots for the whole machine: while other
	 * programs' servers hold them all, ours is refused at once and tried
	 * again when one is free */
	_slot = jackd_slot::take (60000);
	if (_slot < 0) {
		fprintf (stderr, "no jackd slot came free in 60 s: other test programs' servers hold them all\n");
		return false;
	}
	// An attempt is repeated only when jackd ended because of other servers. With half a second
	// between attempts that goes on for at least a minute. After a failure the slot stays taken
	// until stop() or the destructor runs.
	for (int attempt = 0; attempt < 120; ++attempt) {
		_name = jackd_slot::server_name (_slot);
		jackd_slot::clear_leftovers (_name);
		// mkstemp() writes the real name over the X's, so this has to be a writable array.
		char log[] = "/tmp/praxel-jackd-XXXXXX";
		int const log_fd = mkstemp (log);
		if (log_fd < 0) {
			return false;
		}
		_pid = fork ();
		if (_pid < 0) {
			close (log_fd);
			g_unlink (log);
			return false;
		}
		if (_pid == 0) {
			// Survives the execl(), so jackd gets SIGTERM when the test program dies without
			// calling stop().
			prctl (PR_SET_PDEATHSIG, SIGTERM);
			dup2 (log_fd, 1);
			dup2 (log_fd, 2);
			execl ("/usr/bin/jackd", "jackd", "--no-realtime", "-n", _name.c_str (), "-d", "dummy", "-r", r.c_str (), "-p", p.c_str (), (char*) 0);
			// Reached only if execl() failed. _exit() skips the exit handlers and stdio buffers
			// copied from the test program.
			_exit (127);
		}
		close (log_fd);
		setenv ("JACK_DEFAULT_SERVER", _name.c_str (), 1);
		/* the server takes a moment to come up */
		bool exited = false;
		for (int i = 0; i < 600 && !exited; ++i) {
			jack_status_t status;
			// Connecting is the proof that the server is up. The client library finds it through
			// JACK_DEFAULT_SERVER, set above, and JackNoStartServer keeps it from starting a
			// server itself. 600 tries 50 ms apart give it about 30 s.
			jack_client_t* c = jack_client_open (jackd_slot::client_name ("praxelprobe").c_str (), JackNoStartServer, &status);
			if (c) {
				jack_client_close (c);
				g_unlink (log);
				return true;
			}
			int st;
			if (waitpid (_pid, &st, WNOHANG) == _pid) {
				_pid = -1;
				exited = true;
			} else {
				usleep (50000);
			}
		}
		std::string const said = read_file (log);
		g_unlink (log);
		if (!exited) {
			end_child (_pid);
			fprintf (stderr, "jackd did not answer:\n%s\n", said.c_str ());
			return false;
		}
		/* the server of the slot's last holder may still be on its way out (its
		 * program was killed, and it follows) */
		if (said.find ("Too many servers already active") == std::string::npos && said.find ("server already active") == std::string::npos) {
			fprintf (stderr, "jackd ended at once:\n%s\n", said.c_str ());
			return false;
		}
		usleep (500000);
	}
	return false;
}

void
JackServer::stop ()
{
	// The server has to be gone before its slot is given back, or the next holder would meet it. A
	// non-empty _name means start() got as far as naming a server; clearing it keeps a second
	// stop() from touching the environment again.
	end_child (_pid);
	jackd_slot::give_back (_slot);
	_slot = -1;
	if (!_name.empty ()) {
		if (_had_default) {
			setenv ("JACK_DEFAULT_SERVER", _old_default.c_str (), 1);
		} else {
			unsetenv ("JACK_DEFAULT_SERVER");
		}
		_name.clear ();
	}
}

} // namespace SessionTest
