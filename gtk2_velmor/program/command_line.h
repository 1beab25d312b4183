#pragma once

/* The program's command line: the settings the start-up reads. */

#include <string>

namespace VELMOR_COMMAND_LINE {

extern std::string session_name;
extern std::string backend_client_name;
extern std::string keybindings_path;
extern std::string menus_file;
extern std::string load_template;
extern bool show_key_actions;
extern bool show_actions;
extern bool no_splash;
extern bool just_version;
extern bool new_session;
extern bool no_connect_ports;
extern bool try_hw_optimization;
extern bool check_announcements;

/* Parses the arguments (the toolkit's own options already removed).
 * 0: go on; 1: the caller ends the process with status 1. "-h" prints the
 * usage text and ends the process with status 0. */
int parse_opts (int argc, char* argv[]);

/* Writes the usage text on standard output. */
void print_help (const char* execname);

/* The usage text itself. */
std::string usage_text ();

/* Puts every setting back to its value before parsing. */
void reset ();

} /* namespace VELMOR_COMMAND_LINE */
