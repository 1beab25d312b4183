#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <gtkmm/widget.h>

#include "zelt/transmitter.h"

#include "config/ui_config.h"

#include "test_support.h"

namespace TestFolders {

/* Gives each test its own HOME, configuration, cache and data folders and
 * points the configuration and data search paths at folders of its own
 * (config/ and data/ inside the test's folder). Removed afterwards. */
class Folders
{
public:
	Folders ();
	~Folders ();

	std::string root;
	std::string config_path;   /* first folder of the configuration search path */
	std::string data_path;     /* first folder of the data search path */
	std::string user_config () const;   /* the user's configuration folder */
	std::string user_cache () const;

	std::string write (std::string const& dir, std::string const& name, std::string const& text) const;
	static std::string read (std::string const& path);
	static bool exists (std::string const& path);
};

/* Collects the messages of the info, warning and error channels. */
using test_support::Messages;

/* A fresh option store (the program's one is UIConfiguration::instance()). */
class Store : public UIConfiguration
{
public:
	Store () {}
};

/* The text of one option entry as written in a section element. */
std::string option_value (XMLNode const& section, std::string const& key, bool* found = nullptr);

/* Runs the default main loop for about `ms` milliseconds, one ready source
 * at a time (a test can stop between two idle handlers). */
void run_main_loop (unsigned int ms);
/* Runs it until `done` returns true or `ms` have passed; returns done(). */
bool run_main_loop_until (std::function<bool ()> done, unsigned int ms);

/* A key event for the (realized) widget's window, ready for gtk_widget_event. */
GdkEventKey key_event (Gtk::Widget&, guint keyval, GdkEventType type = GDK_KEY_PRESS);

/* An option file with the given "UI" and "Canvas" entries. */
std::string option_file (std::vector<std::pair<std::string, std::string>> const& ui,
                         std::vector<std::pair<std::string, std::string>> const& canvas = {});

} // namespace TestFolders
