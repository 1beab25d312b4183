/*
 * Provides the surroundings for configuration tests: GTK started once, a throwaway folder tree per
 * test, collected log messages and helpers for option XML, the main loop and key events. The
 * global environment object is registered during static initialisation, so gtest runs its SetUp
 * before the first test. Folders redirects the home, configuration and data variables, and
 * therefore has to exist before the tested code asks for its paths. Messages listens on the
 * transmitters for as long as it lives.
 */
#include "test_env.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include "velmor/filesystem_paths.h"
#include "velmor/velmor.h"

#include "app/gtk_velmor_enums.h"

namespace ConfigTest {

namespace {

// Deletes depth first. The directory test follows symbolic links, so links are excluded explicitly
// and unlinked, otherwise the contents of their target would be deleted. Names are copied before
// anything is removed, and the inner block closes the directory before g_rmdir.
void
remove_tree (std::string const& path)
{
	if (Glib::file_test (path, Glib::FILE_TEST_IS_DIR) && !Glib::file_test (path, Glib::FILE_TEST_IS_SYMLINK)) {
		{
			Glib::Dir dir (path);
			std::vector<std::string> names (dir.begin (), dir.end ());
			for (auto const& name : names) {
				remove_tree (Glib::build_filename (path, name));
			}
		}
		g_chmod (path.c_str (), 0755);
		g_rmdir (path.c_str ());
	} else {
		g_unlink (path.c_str ());
	}
}

class Environment : public ::testing::Environment
{
public:
	void SetUp () override
	{
		// The arguments are static because GTK is given pointers to them and may use them after
		// SetUp has returned.
		static int argc = 1;
		static char arg0[] = "gtk2_velmor_config_tests";
		static char* argv_storage[] = { arg0, nullptr };
		static char** argv = argv_storage;
		/* many test programs start at once: the X server may turn one away for a moment */
		for (int attempt = 0; attempt < 50; ++attempt) {
			if (gtk_init_check (&argc, &argv)) {
				break;
			}
			// 50 attempts with pauses of 100 ms give the X server about 5 seconds.
			g_usleep (100 * 1000);
		}
		// Static, so that the one Gtk::Main lives on after SetUp, through the tests.
		static Gtk::Main kit (argc, argv);

		/* the engine's enumerations (the option store writes them by name),
		 * without starting the engine */
		VELMOR::setup_enum_writer ();
		setup_gtk_velmor_enums ();
	}
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment (new Environment);

} // namespace

Folders::Folders ()
{
	// A writable array and not a string literal, because g_mkdtemp replaces the X characters in
	// place.
	char tmpl[] = "/tmp/praxel-config-test-XXXXXX";
	root = g_mkdtemp (tmpl);
	config_path = Glib::build_filename (root, "config");
	data_path = Glib::build_filename (root, "data");
	g_mkdir_with_parents (config_path.c_str (), 0755);
	g_mkdir_with_parents (data_path.c_str (), 0755);

	std::string const home = Glib::build_filename (root, "home");
	g_mkdir_with_parents (home.c_str (), 0755);
	// Home and the XDG folders move into the tree as well, so that user files written by a test do
	// not land in the real home. The destructor removes the tree but leaves the variables set; the
	// next Folders overwrites them.
	g_setenv ("HOME", home.c_str (), 1);
	g_setenv ("XDG_CONFIG_HOME", Glib::build_filename (home, ".config").c_str (), 1);
	g_setenv ("XDG_CACHE_HOME", Glib::build_filename (home, ".cache").c_str (), 1);
	g_setenv ("XDG_DATA_HOME", Glib::build_filename (home, ".local/share").c_str (), 1);
	g_setenv ("VELMOR_CONFIG_PATH", config_path.c_str (), 1);
	g_setenv ("VELMOR_DATA_PATH", data_path.c_str (), 1);
}

Folders::~Folders ()
{
	remove_tree (root);
}

std::string
Folders::user_config () const
{
	return VELMOR::user_config_directory ();
}

std::string
Folders::user_cache () const
{
	return VELMOR::user_cache_directory ();
}

// Creates the folder if needed and replaces an existing file. The stream is closed on return, so
// the text is on disk when the caller gets the path.
std::string
Folders::write (std::string const& dir, std::string const& name, std::string const& text) const
{
	g_mkdir_with_parents (dir.c_str (), 0755);
	std::string const path = Glib::build_filename (dir, name);
	std::ofstream f (path);
	f << text;
	return path;
}

// A file that cannot be opened gives an empty string, just as an empty file does; use exists to
// tell them apart.
std::string
Folders::read (std::string const& path)
{
	std::ifstream f (path);
	std::stringstream s;
	s << f.rdbuf ();
	return s.str ();
}

bool
Folders::exists (std::string const& path)
{
	return Glib::file_test (path, Glib::FILE_TEST_EXISTS);
}

Messages::Messages ()
{
	listen_to (ZELT::info);
	listen_to (ZELT::warning);
	listen_to (ZELT::error);
}

Messages::~Messages ()
{
	// Disconnects from the transmitters first, so that no later message reaches a destroyed
	// object.
	hangup ();
}

void
Messages::receive (ZELT::Transmitter::Channel chn, const char* msg)
{
	switch (chn) {
		case ZELT::Transmitter::Info:
			info.push_back (msg);
			break;
		case ZELT::Transmitter::Warning:
			warning.push_back (msg);
			break;
		case ZELT::Transmitter::Error:
			error.push_back (msg);
			break;
		default:
			break;
	}
}

bool
Messages::any_error_contains (std::string const& s) const
{
	for (auto const& m : error) {
		if (m.find (s) != std::string::npos) {
			return true;
		}
	}
	return false;
}

bool
Messages::any_warning_contains (std::string const& s) const
{
	for (auto const& m : warning) {
		if (m.find (s) != std::string::npos) {
			return true;
		}
	}
	return false;
}

// Returns the value of the first child whose name matches. The found flag separates a missing
// option from an empty one: an option without a value property counts as found and gives an empty
// string.
std::string
option_value (XMLNode const& section, std::string const& key, bool* found)
{
	for (XMLNode const* c : section.children ()) {
		XMLProperty const* n = c->property ("name");
		if (n && n->value () == key) {
			if (found) {
				*found = true;
			}
			XMLProperty const* v = c->property ("value");
			return v ? v->value () : std::string ();
		}
	}
	if (found) {
		*found = false;
	}
	return std::string ();
}

void
run_main_loop (unsigned int ms)
{
	// The cast comes before the multiplication: in 32 bits, more than 4,294,967 ms would overflow
	// once turned into microseconds.
	gint64 const end = g_get_monotonic_time () + (gint64) ms * 1000;
	while (g_get_monotonic_time () < end) {
		// The iteration does not block when nothing is pending, so the deadline is still checked;
		// the short sleep keeps the loop from using a whole core.
		g_main_context_iteration (nullptr, FALSE);
		g_usleep (1000);
	}
}

bool
run_main_loop_until (std::function<bool ()> done, unsigned int ms)
{
	gint64 const end = g_get_monotonic_time () + (gint64) ms * 1000;
	while (!done () && g_get_monotonic_time () < end) {
		g_main_context_iteration (nullptr, FALSE);
		g_usleep (500);
	}
	// Asked once more after the loop, so a condition met by the very last iteration still counts.
	// If it holds from the start, no iteration runs.
	return done ();
}

// Builds an option document with both sections, even when they are empty. Names and values are
// inserted as they are, so characters special to XML must already be escaped by the caller.
std::string
option_file (std::vector<std::pair<std::string, std::string>> const& ui,
             std::vector<std::pair<std::string, std::string>> const& canvas)
{
	std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Velmor>\n  <UI>\n";
	for (auto const& o : ui) {
		s += "    <Option name=\"" + o.first + "\" value=\"" + o.second + "\"/>\n";
	}
	s += "  </UI>\n  <Canvas>\n";
	for (auto const& o : canvas) {
		s += "    <Option name=\"" + o.first + "\" value=\"" + o.second + "\"/>\n";
	}
	s += "  </Canvas>\n</Velmor>\n";
	return s;
}

// The widget must be realized, since the event takes its window. Static storage keeps the string
// pointer valid after the event is returned by value.
GdkEventKey
key_event (Gtk::Widget& w, guint keyval, GdkEventType type)
{
	GdkEventKey ev = {};
	ev.type = type;
	ev.window = w.get_window ()->gobj ();
	ev.keyval = keyval;
	static gchar empty[] = "";
	ev.string = empty;
	return ev;
}

} // namespace ConfigTest
