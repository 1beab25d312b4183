/*
 * Turns the argument vector into namespace-level settings that the start-up reads afterwards. The
 * parser writes each option straight into these variables, or into two static flags of Session,
 * and then takes a leftover word as the session to load. A parse does not restore defaults first,
 * so a caller that parses twice in one process calls reset in between unless earlier values are
 * meant to stay. The usage text is built apart from its printing, so it can also be had as a
 * string.
 */
#include <getopt.h>

#include <cstdlib>
#include <iostream>

#include "zelt/compose.h"
#include "zelt/strutils.h"

#include "velmor/session/session.h"

#include "program/command_line.h"
#include "program/program.h"
#include "text/i18n.h"

using namespace std;

namespace VELMOR_COMMAND_LINE {

// These starting values are repeated in reset; a changed default has to be changed in both places.
string session_name;
string backend_client_name = ZELT::downcase (string (PROGRAM_NAME));
string keybindings_path;
string menus_file = "velmor.menus";
string load_template;
bool show_key_actions = false;
bool show_actions = false;
bool no_splash = false;
bool just_version = false;
bool new_session = false;
bool no_connect_ports = false;
bool try_hw_optimization = true;
bool check_announcements = true;

void
reset ()
{
	session_name.clear ();
	backend_client_name = ZELT::downcase (string (PROGRAM_NAME));
	keybindings_path.clear ();
	menus_file = "velmor.menus";
	load_template.clear ();
	show_key_actions = false;
	show_actions = false;
	no_splash = false;
	just_version = false;
	new_session = false;
	no_connect_ports = false;
	try_hw_optimization = true;
	check_announcements = true;
	// These two flags live in Session, outside this namespace, and would otherwise carry over into
	// the next parse.
	VELMOR::Session::_bypass_all_loaded_plugins = false;
	VELMOR::Session::_disable_all_loaded_plugins = false;
}

string
usage_text ()
{
	/* Only options that the parser accepts are listed. */
	string s;
	s += string_compose (_("Usage: %1 [ OPTIONS ] [ SESSION-NAME ]"), PROGRAM_NAME) + "\n\n";
	s += string_compose (_("%1 is a digital audio workstation, used for multitrack recording, nonlinear, nondestructive editing and much more."), PROGRAM_NAME) + "\n\n";
	s += _("Options:\n");
	s += _("  -a, --no-announcements      Do not contact website for announcements\n");
	s += _("  -A, --actions               Print all possible menu action names\n");
	s += _("  -b, --bindings              Display all current key bindings\n");
	s += _("  -B, --bypass-plugins        Bypass all plugins in an existing session\n");
	// The default is worked out afresh rather than read from backend_client_name, so the text
	// stays the same when -c came before -h.
	s += string_compose (_("  -c, --name <name>           Use a specific backend client name, default is %1\n"), ZELT::downcase (string (PROGRAM_NAME)));
	s += _("  -d, --disable-plugins       Disable all plugins (safe mode)\n");
	s += _("  -h, --help                  Print this message\n");
	s += _("  -k, --keybindings <file>    Path to the key bindings file to load\n");
	s += _("  -m, --menus file            Use \"file\" to define menus\n");
	s += _("  -n, --no-splash             Do not show splash screen\n");
	s += _("  -N, --new <session-name>    Create a new session from the command line\n");
	s += _("  -O, --no-hw-optimizations   Disable h/w specific optimizations\n");
	s += _("  -P, --no-connect-ports      Do not connect any ports at startup\n");
	s += _("  -S, --sync                  Draw the GUI synchronously\n");
	s += _("  -T, --template <name>       Use given template for new session\n");
	s += _("  -v, --version               Print version and exit\n");
	s += "\n\n";
	s += string_compose (_("Report bugs to %1"), PROGRAM_BUGS_URL) + "\n";
	s += string_compose (_("Website %1"), PROGRAM_WEBSITE_URL) + "\n";
	return s;
}

void
print_help (const char* /*execname*/)
{
	cout << usage_text () << flush;
}

int
parse_opts (int argc, char* argv[])
{
	// A colon marks a letter that takes an argument. C, E and U have no case below and end in the
	// default branch.
	const char* optstring = "aAbBc:C:dD:hHk:E:m:N:nOp:PST:U:v";
	const char* execname = (argc > 0 && argv[0]) ? argv[0] : PROGRAM_NAME;

	// With a null flag field, getopt_long returns the last field, so a long option and its letter
	// share one case. The 1 in the second field demands an argument and has to agree with the
	// colon in optstring. The row of zeros ends the table.
	const struct option longopts[] = {
		{ "version", 0, 0, 'v' },
		{ "help", 0, 0, 'h' },
		{ "no-announcements", 0, 0, 'a' },
		{ "actions", 0, 0, 'A' },
		{ "bindings", 0, 0, 'b' },
		{ "bypass-plugins", 0, 0, 'B' },
		{ "disable-plugins", 0, 0, 'd' },
		{ "debug", 1, 0, 'D' },
		{ "no-splash", 0, 0, 'n' },
		{ "menus", 1, 0, 'm' },
		{ "name", 1, 0, 'c' },
		{ "new", 1, 0, 'N' },
		{ "no-hw-optimizations", 0, 0, 'O' },
		{ "sync", 0, 0, 'S' },
		{ "template", 1, 0, 'T' },
		{ "no-connect-ports", 0, 0, 'P' },
		{ "keybindings", 1, 0, 'k' },
		{ 0, 0, 0, 0 }
	};

	/* a fresh scan, also when called more than once in a process */
	optind = 0;

	int option_index = 0;
	int c;

	// GNU getopt_long normally moves words that are not options to the end of argv, so "Song -n"
	// sets no_splash and still leaves "Song" for the code after the loop.
	while ((c = getopt_long (argc, argv, optstring, longopts, &option_index)) != EOF) {
		switch (c) {
			case 'a':
				check_announcements = false;
				break;
			case 'A':
				show_actions = true;
				break;
			case 'b':
				show_key_actions = true;
				break;
			case 'B':
				VELMOR::Session::_bypass_all_loaded_plugins = true;
				break;
			case 'c':
				// optarg points to the argument's text; the assignment copies it into the string.
				backend_client_name = optarg;
				break;
			case 'd':
				VELMOR::Session::_disable_all_loaded_plugins = true;
				break;
			case 'D':
				cerr << "This is not a debug build - ignoring '-D " << optarg << "'" << endl;
				break;
			case 'h':
				print_help (execname);
				// The process ends here, so options after -h are not looked at and control does
				// not fall into the next case.
				exit (0);
			case 'k':
				keybindings_path = optarg;
				break;
			case 'm':
				menus_file = optarg;
				break;
			case 'n':
				no_splash = true;
				break;
			case 'N':
				new_session = true;
				// The name comes with the option itself, which is why a further plain word is
				// refused after the loop.
				session_name = optarg;
				break;
			case 'O':
				try_hw_optimization = false;
				break;
			case 'p':
				/* a process serial number some launchers add: ignored */
				break;
			case 'P':
				no_connect_ports = true;
				break;
			case 'S':
			case 'H':
				break;
			case 'T':
				load_template = optarg;
				break;
			case 'v':
				just_version = true;
				break;
			default:
				/* unknown options, missing arguments and the letters without meaning */
				print_help (execname);
				// Options handled before the bad one keep their new values.
				return 1;
		}
	}

	// optind is now the index of the first word that is not an option; when it equals argc there
	// is none, and session_name keeps what it had.
	if (optind < argc) {
		if (new_session) {
			cerr << _("Illogical combination: you can either create a new session, or a load an existing session but not both!") << endl;
			print_help (execname);
			return 1;
		}
		session_name = argv[optind++];
	}

	return 0;
}

} /* namespace VELMOR_COMMAND_LINE */
