/*
 * Gives tests a throwaway folder tree, option files to put in it, and ways to turn the main loop
 * and build key events without the whole program. A global environment starts GTK and registers
 * the enumerations once, before the first test. Folders works through process-wide environment
 * variables, so the one constructed last decides the search paths, and its destructor removes the
 * tree.
 */
#include "folders_test_env.h"

#include <cerrno>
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

#include "velmor/util/filesystem_paths.h"
#include "velmor/util/velmor.h"

#include "app/startup/gtk_velmor_enums.h"

namespace TestFolders {

namespace {

class Environment : public ::testing::Environment
{
public:
	void SetUp () override
	{
		/* GTK is told the name of the test program it runs in */
		test_support::init_gtk_main (program_invocation_short_name);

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
	root = test_support::make_temp_dir ("praxel-config-test");
	config_path = Glib::build_filename (root, "config");
	data_path = Glib::build_filename (root, "data");
	g_mkdir_with_parents (config_path.c_str (), 0755);
	g_mkdir_with_parents (data_path.c_str (), 0755);

	/* the user's own folders apart from the search paths above */
	test_support::make_home_in (Glib::build_filename (root, "user"));
	g_setenv ("VELMOR_CONFIG_PATH", config_path.c_str (), 1);
	g_setenv ("VELMOR_DATA_PATH", data_path.c_str (), 1);
}

Folders::~Folders ()
{
	test_support::remove_tree (root);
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

// Creates `dir` when needed and replaces a file of the same name. The stream closes on return, so
// the text is flushed before the caller gets the path.
std::string
Folders::write (std::string const& dir, std::string const& name, std::string const& text) const
{
	g_mkdir_with_parents (dir.c_str (), 0755);
	std::string const path = Glib::build_filename (dir, name);
	std::ofstream f (path);
	f << text;
	return path;
}

std::string
Folders::read (std::string const& path)
{
	return test_support::read_file (path);
}

bool
Folders::exists (std::string const& path)
{
	return test_support::exists (path);
}

// The first entry with a matching name wins. An entry without a value and a missing entry both
// return an empty string; only `found` tells them apart.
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
	// Widened before the multiplication, since microseconds outgrow 32 bits: 5000000 ms is
	// 5000000000 us.
	gint64 const end = g_get_monotonic_time () + (gint64) ms * 1000;
	while (g_get_monotonic_time () < end) {
		// Does not block when nothing is ready, so the deadline is still checked; the short sleep
		// keeps the loop from spinning.
		g_main_context_iteration (nullptr, FALSE);
		g_usleep (1000);
	}
}

// `done` is asked before each turn and once more at the end, so it must bear being called again
// after it has held. With `ms` 0 the loop is not turned at all.
bool
run_main_loop_until (std::function<bool ()> done, unsigned int ms)
{
	gint64 const end = g_get_monotonic_time () + (gint64) ms * 1000;
	while (!done () && g_get_monotonic_time () < end) {
		g_main_context_iteration (nullptr, FALSE);
		g_usleep (500);
	}
	return done ();
}

// Names and values go in as they are, so quotes and ampersands must arrive already escaped. Both
// sections are written even when empty.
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

GdkEventKey
key_event (Gtk::Widget& w, guint keyval, GdkEventType type)
{
	GdkEventKey ev = {};
	ev.type = type;
	ev.window = w.get_window ()->gobj ();
	ev.keyval = keyval;
	// Static, because the event is returned by value and its string pointer must outlive this
	// call.
	static gchar empty[] = "";
	ev.string = empty;
	return ev;
}

} // namespace TestFolders
