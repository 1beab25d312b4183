#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zelt/transmitter.h"

#include "../common/test_support.h"

namespace Gtk {
class Dialog;
class Window;
}
class VELMOR_UI;

namespace SessionTest {

/* A folder of its own for one test, with HOME and the XDG folders inside it,
 * the engine initialised (user configuration in that folder), an engine
 * instance (not started) and a data folder with the pictures the GUI looks
 * for. Everything is removed afterwards. */
class Fixture : public ::testing::Test
{
protected:
	void SetUp () override;
	void TearDown () override;

	/* the engine on the dummy backend, started at the rate given */
	void start_dummy_engine (float rate = 48000, std::string const& device = "Silence");

	std::string dir;
	std::string home;
	std::string data_dir;
};

using test_support::exists;
using test_support::read_file;
using test_support::remove_tree;
using test_support::write_file;
void touch_been_here_before ();

/* Runs the default main loop for a while, or until a condition holds. */
using test_support::run_main_loop;
using test_support::run_main_loop_until;

/* The search paths of the program's own configuration and data (menus,
 * styles, pictures) in the build and source trees, as the test run gives
 * them; empty when it gives none. */
std::string program_config_path ();
std::string program_data_path ();

/* The one application object of a test program that drives it in process:
 * a temporary folder named after `prefix` with HOME inside it, the program's
 * configuration and data found as the test run gives them (and a data folder
 * of the test's own first), the engine initialised and an engine instance
 * made; sessions go under the folder's "home". With `media_tmp`, TMPDIR is
 * that folder's "tmp", where a test can watch the media cache. `ui` and
 * `root_dir` are filled in by SetUp; TearDown unloads the session, stops the
 * engine and removes the folder. */
class ProgramEnvironment : public ::testing::Environment
{
public:
	ProgramEnvironment (char const* prefix, bool media_tmp, VELMOR_UI*& ui, std::string& root_dir)
		: _prefix (prefix), _media_tmp (media_tmp), _ui (ui), _root_dir (root_dir) {}
	void SetUp () override;
	void TearDown () override;

private:
	std::string _prefix;
	bool _media_tmp;
	VELMOR_UI*& _ui;
	std::string& _root_dir;
};

/* A new folder <root>/t<N> for one test, N counting the calls in this test
 * program; its path. */
std::string new_test_folder (std::string const& root);

/* Answers the next dialog shown on screen whose title or text contains
 * `contains` with `response` (or by calling `act` first). Returns a handle to
 * find out whether it was answered. */
struct AutoAnswer {
	AutoAnswer (std::string c, int r, std::function<void (Gtk::Dialog&)> a = std::function<void (Gtk::Dialog&)> ())
		: contains (c), response (r), act (a) {}
	std::string contains;
	int response;
	std::function<void (Gtk::Dialog&)> act;
	int answered = 0;
	std::vector<std::string> seen;
};
void auto_answer (AutoAnswer*);
void stop_auto_answers ();

/* The texts of every visible message dialog's primary text and every window title. */
std::string dialog_texts (Gtk::Dialog&);

/* A web server on 127.0.0.1 (a free port) serving a folder, run by python3
 * with the script given (or a plain file server); paths under /slow/ send
 * their files slowly when the script supports it. */
class WebServer
{
public:
	~WebServer () { stop (); }
	/* true once the server accepts connections */
	bool start (std::string const& root, std::string const& work_dir);
	void stop ();
	std::string url (std::string const& path) const;

private:
	int _pid = -1;
	int _port = 0;
};

/* A JACK server of our own: "jackd -d dummy" under a name no other test uses,
 * made this process's default server (JACK_DEFAULT_SERVER) while it runs. It
 * is stopped when the object goes, and with the test program if that dies. */
class JackServer
{
public:
	~JackServer () { stop (); }
	static bool available ();
	/* true once a client can connect to it */
	bool start (unsigned int rate, unsigned int period);
	void stop ();
	std::string const& name () const { return _name; }

private:
	int _pid = -1;
	int _slot = -1; /* jackd's, while it runs (jackd_slot.h) */
	std::string _name;
	std::string _old_default;
	bool _had_default = false;
};

/* Collects the messages of the error, warning and info channels. */
using test_support::Messages;

} // namespace SessionTest
