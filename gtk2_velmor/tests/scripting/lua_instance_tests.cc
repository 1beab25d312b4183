/* The program's script host, hooks, console and script dialogs, with a real
 * engine on the dummy backend, a session and the program object: what the
 * scripts do to the session, what is kept in "ui_scripts", what the sandbox
 * keeps from which scripts, and what the windows show. */

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
#include <tuple>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/table.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include "../common/program_fixture.h"
#include "../common/message_answers.h"
#include "../common/test_support.h"
#include "approval_answer.h"
#include "channel_messages.h"
#include "scripting/lua_signal.h"
#include "widgets/slider_controller.h"
#include "widgets/velmor_dropdown.h"

#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_types.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/source.h"
#include "velmor/media/source_factory.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/scripting/lua_script_params.h"
#include "velmor/scripting/lua_scripting.h"
#include "velmor/scripting/session_scripts.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/util/filesystem_paths.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "config/ui_config.h"
#include "app/ui/velmor_ui.h"
#include "editing/automation/control_point.h"
#include "editing/context/editing_context.h"
#include "editing/context/region_selection.h"
#include "editing/context/selection.h"
#include "editing/context/track_view_list.h"
#include "editing/editor/public_editor.h"
#include "editing/markers/velmor_marker.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/regions/audio_region_view.h"
#include "editing/regions/region_view.h"
#include "editing/regions/time_axis_view_item.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/time_axis_view.h"
#include "velmor/scripting/lua_bindings.h"
#include "luabinder/luabinder.h"

#include "luabinder/lua_state.h"
#include "scripting/lua_action_button.h"
#include "scripting/lua_callback.h"
#include "scripting/lua_dialog.h"
#include "scripting/lua_save_text.h"
#include "scripting/lua_script_manager.h"
#include "scripting/lua_window.h"
#include "scripting/luainstance.h"
#include "scripting/script_approval.h"
#include "scripting/script_parameter_dialog.h"
#include "scripting/script_selector.h"

using namespace VELMOR;
using program_fixture::iterate_for;
using program_fixture::wait_for;

namespace {

// Filled in by SetUpTestSuite and shared by the fixture's tests, which put their helper files and
// victims below it. TearDownTestSuite hands it to stop_and_remove_home, so a test need not delete
// what it left there.
std::string tmpdir;
VELMOR_UI* app = nullptr;
// One session serves the whole suite, so route groups, routes and markers that a test makes can
// still be there in a later one. Hence the distinct names, such as "grp-1" and "Hook group"; a new
// test that looks things up by name needs a name of its own.
Session* session = nullptr;

std::string
action (std::string const& name, std::string const& body, std::string const& extra = "")
{
	// The header comes first, then `extra` at the top level, where it can define further functions
	// such as "icon", then the factory. `body` stands in the function the factory returns, so it
	// runs when the action is called and not when the script is loaded, and it can read `args`.
	// The name is pasted in as it is: a double quote in it would break the Lua text.
	return "velmor { [\"type\"] = \"EditorAction\", name = \"" + name + "\" }\n" + extra + "\nfunction factory (args) return function () " + body + " end end\n";
}

bool
exists (std::string const& path)
{
	// F_OK asks for existence alone, so a folder or a file without read permission counts as well.
	return access (path.c_str (), F_OK) == 0;
}

std::string
base64 (std::string const& s)
{
	// The length is passed along, so text with null bytes in it, such as the byte code cases
	// further down, is encoded whole. The result is allocated by GLib and has to go back through
	// g_free once it is copied.
	gchar* b = g_base64_encode (reinterpret_cast<guchar const*> (s.data ()), s.size ());
	std::string r (b);
	g_free (b);
	return r;
}

LuaScriptParamList
params (std::map<std::string, std::string> const& m)
{
	// The key serves as name and title alike. The last two arguments mark the parameter as not
	// optional and as preseeded, so the value counts as given. As the map is sorted, the list
	// comes out in key order and not in the order the test wrote it.
	LuaScriptParamList p;
	for (auto const& kv : m) {
		p.push_back (LuaScriptParamPtr (new LuaScriptParam (kv.first, kv.first, kv.second, false, true)));
	}
	return p;
}

// The fixture of the tests that need the script host. The program and the session live as long as
// the suite; what is put back before each test is the sandbox option, the action slots and the
// hooks. The console window, the session's contents and the other options carry over, so a test
// that changes those has to restore them itself.
class LuaHost : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		// ASSERT_TRUE returns from the function it stands in when it fails, which is why this
		// set-up has to stay a void function.
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-lua", "praxel-lua-test", tmpdir, app, session));
		iterate_for (200);
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		// Set here and not just at the end of the test that turns it on: a test left early by a
		// failing ASSERT would otherwise hand its sandboxed interpreters to the next one.
		UIConfiguration::instance ().set_sandbox_all_lua_scripts (false);
		// The slots count from 0 to max_actions - 1. Each is cleared whether it is filled or not,
		// so a test can start from empty slots without asking which ones an earlier test used.
		for (int i = 0; i < LuaInstance::max_actions; ++i) {
			li ()->remove_lua_action (i);
		}
		// The loop walks the list that one call of lua_slots gave while the body takes hooks out
		// of the host. It needs that list to stay as it was, so do not turn it into a walk over
		// the host's own container.
		for (auto const& id : li ()->lua_slots ()) {
			li ()->unregister_lua_slot (id);
		}
	}
	void TearDown () override { session->set_clean (); }

	// Static, so that lambdas without a capture, such as those handed to wait_for, can reach the
	// host too.
	static LuaInstance* li () { return LuaInstance::instance (); }
};

} // namespace

// Slots count from 0 here, while the program's actions and messages count from 1: slot 3 is the
// action "script-4", and a failure in slot 5 is reported as action "6". The Lua global `runs` ties
// the steps together, as each way of running slot 3 has to add the next group, from "grp-1" up to
// "grp-4".
TEST_F (LuaHost, ActionsKeepTheirInterpreterAndArgumentsAndFailingOnesAreGivenUp)
{
	std::vector<std::pair<int, std::string>> changes;
	// The handler writes to the local `changes`, so the connection is kept and cut at the end of
	// the test, before the vector goes.
	sigc::connection c = li ()->ActionSlotChanged.connect ([&] (int s, std::string n) { changes.push_back ({ s, n }); });

	/* globals of the action interpreter last from run to run; the argument reaches the factory */
	ASSERT_TRUE (li ()->set_lua_action (3, "Counter", action ("Counter", "runs = (runs or 0) + 1 Session:new_route_group (args['prefix'] .. runs)"),
	                                    params ({ { "prefix", "grp-" } })));
	ASSERT_EQ (changes.size (), 1u);
	EXPECT_EQ (changes[0], std::make_pair (3, std::string ("Counter")));
	// The first call finds `runs` nil, takes 0 and makes it 1, which gives "grp-1"; the second
	// finds 1 and gives "grp-2". An interpreter made anew for a call would give "grp-1" twice.
	li ()->call_action (3);
	li ()->call_action (3);
	EXPECT_TRUE (session->route_group_by_name ("grp-1"));
	EXPECT_TRUE (session->route_group_by_name ("grp-2"));
	std::string name;
	EXPECT_TRUE (li ()->lua_action_name (3, name));
	EXPECT_EQ (name, "Counter");
	// The list holds the filled slots' names without places for the empty ones, so one filled slot
	// among many gives a list of one.
	EXPECT_EQ (li ()->lua_action_names (), std::vector<std::string> { "Counter" });

	/* the action of the slot runs it too */
	Glib::RefPtr<Gtk::Action> a4 = ActionManager::get_action ("LuaAction", "script-4", false);
	ASSERT_TRUE (a4);
	EXPECT_EQ (a4->property_label ().get_value (), "Counter");
	// Activated as a menu item or a key would do it. The counter goes from 2 to 3, so the action
	// shares the interpreter with the direct calls above.
	a4->activate ();
	EXPECT_TRUE (session->route_group_by_name ("grp-3"));

	/* the editor's methods are there: one runs any action of the program */
	ASSERT_TRUE (li ()->set_lua_action (4, "Via editor", action ("Via editor", "Editor:access_action ('LuaAction', 'script-4')"), LuaScriptParamList ()));
	// The script of slot 4 activates the action of slot 3 from inside its own run, so one action
	// script is started while another is still running. `runs` goes from 3 to 4.
	EXPECT_TRUE (li ()->call_lua_action (4));
	EXPECT_TRUE (session->route_group_by_name ("grp-4"));
	// Setting a filled slot replaces its script. The new one names an action that does not exist;
	// access_action turns that into a script error, and so the call below reports failure.
	ASSERT_TRUE (li ()->set_lua_action (4, "No action", action ("No action", "Editor:access_action ('Nowhere', 'nothing')"), LuaScriptParamList ()));
	EXPECT_FALSE (li ()->call_lua_action (4));

	/* a failing action empties its slot; that is announced and saved */
	changes.clear ();
	// The error is raised in the function that the factory returns, so the script loads and is
	// accepted. It fails first when it is called.
	ASSERT_TRUE (li ()->set_lua_action (5, "Broken", action ("Broken", "error ('on purpose')"), LuaScriptParamList ()));
	// Made before the call, as the receiver holds just the messages that come while it lives.
	ChannelMessages m;
	EXPECT_FALSE (li ()->call_lua_action (5));
	EXPECT_FALSE (li ()->lua_action_name (5, name));
	// The first entry is the filling of slot 5 with "Broken". The second is its emptying, told by
	// the same signal with an empty name, which is how listeners can tell a cleared slot from a
	// filled one.
	ASSERT_EQ (changes.size (), 2u);
	EXPECT_EQ (changes[1], std::make_pair (5, std::string ()));
	EXPECT_EQ (m.count (ZELT::Transmitter::Info, "LuaInstance: action \"6\": "), 1u);
	XMLTree t;
	// The file on disk is read, not the host's present state: no save was asked for here, so
	// finding the slot gone from the file shows that the failure itself led to a save.
	ASSERT_TRUE (t.read (LuaInstance::state_file_path ()));
	std::string text;
	// The text of an XML element may come as several content nodes, so the pieces are joined
	// before decoding; base64 cut in the middle would not decode to the whole script table.
	for (XMLNode const* n : t.root ()->child ("ActionScript")->children ()) {
		if (n->is_content ()) {
			text += n->content ();
		}
	}
	gsize len = 0;
	guchar* d = g_base64_decode (text.c_str (), &len);
	// Built with the decoded length: the decoded bytes are data and need not be a text that ends
	// at its first null byte.
	const std::string saved (reinterpret_cast<char*> (d), len);
	g_free (d);
	// Both names are looked for. "Counter" being there shows that the saved text is readable at
	// this point, without which the absence of "Broken" would prove nothing.
	EXPECT_NE (saved.find ("Counter"), std::string::npos);
	EXPECT_EQ (saved.find ("Broken"), std::string::npos);

	/* scripts that cannot be actions are refused and announce nothing */
	changes.clear ();
	// Three reasons for a refusal: a script that defines no factory, one that does not compile,
	// and a slot number past the last slot. The third script is a good one, so there the number
	// alone is at fault.
	EXPECT_FALSE (li ()->set_lua_action (6, "Nothing", "x = 1", LuaScriptParamList ()));
	EXPECT_FALSE (li ()->set_lua_action (6, "Syntax", "function factory (", LuaScriptParamList ()));
	EXPECT_FALSE (li ()->set_lua_action (99, "Out", action ("Out", ""), LuaScriptParamList ()));
	EXPECT_TRUE (changes.empty ());
	// Cut here because the handler refers to `changes`, which ends with this test, while the
	// signal belongs to the host and lives on.
	c.disconnect ();
}

// Goes round once with a good state, then feeds the host four states that hold more than data. The
// saved text is Lua in form, so the reading has to accept tables and strings while it refuses
// calls, functions and precompiled chunks.
TEST_F (LuaHost, UiScriptsAreReadAsDataAndComeBackAfterTheFileIsRead)
{
	ASSERT_TRUE (li ()->set_lua_action (0, "Grouper", action ("Grouper", "Session:new_route_group (args['n'])"), params ({ { "n", "from file" } })));
	// get_action_state gives a reference to a node that the caller has to free, so its address
	// goes straight into a unique_ptr.
	std::unique_ptr<XMLNode> state (&li ()->get_action_state ());
	// Emptied before the state is read back, so that the name found afterwards can have come from
	// the state alone.
	li ()->remove_lua_action (0);
	li ()->set_action_state (*state);
	std::string name;
	ASSERT_TRUE (li ()->lua_action_name (0, name));
	// Running it shows that more than the name came back: the group's name is taken from the
	// argument `n`, so script and arguments both went through the saved text.
	li ()->call_action (0);
	EXPECT_TRUE (session->route_group_by_name ("from file"));

	/* what the file may not hold: code to run, byte code */
	const std::string victim = tmpdir + "/made-by-ui-scripts";
	struct Case {
		char const* what;
		// A std::string and not a char pointer: the last case is six bytes long, the escape byte,
		// "Lua", 0x53 and a null byte, and a pointer would lose the null. Lua tells precompiled
		// chunks from source text by that leading escape byte.
		std::string text;
	} const cases[] = {
		{ "a call in the save text", "scripts = {} os.execute ('touch " + victim + "')" },
		{ "a function in the save text", "scripts = {} scripts[1] = function () os.execute ('touch " + victim + "') end" },
		{ "byte code as the script", "scripts = {} scripts[1] = {} scripts[1][\"n\"] = \"B\" scripts[1][\"s\"] = \"\\27Lua\\83\\0\"" },
		{ "byte code as the save text", std::string ("\x1bLua\x53\x00", 6) },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		XMLNode n ("ActionScript");
		// Encoded as the real state is, so the decoding succeeds and the refusal has to come from
		// what the text says.
		n.add_content (base64 (c.text));
		ChannelMessages m;
		li ()->set_action_state (n);
		// In the first round slot 0 still holds "Grouper" from the good state. Finding it empty
		// therefore also shows that a refused state does not leave the earlier slots standing.
		// Slot 1 is looked at too, since the cases use index 1 in their tables.
		EXPECT_FALSE (li ()->lua_action_name (0, name));
		EXPECT_FALSE (li ()->lua_action_name (1, name));
		// One warning for a refused state: the reading stops at the first offence and does not go
		// on to report others from the same text.
		EXPECT_EQ (m.count (ZELT::Transmitter::Warning, "LuaException: "), 1u);
		EXPECT_FALSE (exists (victim));
	}
}

// Follows slots 2 and 7 through several ends and returns of the session. What a slot holds after
// set_session comes from the saved state or from an addition made in between, and neither may push
// out the other.
TEST_F (LuaHost, ScriptsAddedWithoutASessionStayWhenOneLoads)
{
	ASSERT_TRUE (li ()->set_lua_action (2, "Kept", action ("Kept", ""), LuaScriptParamList ()));
	// Puts "Kept" on disk. The next line empties the slots, so set_session further down has to
	// find it there.
	li ()->save_state ();
	li ()->session_going_away ();
	std::string name;
	EXPECT_FALSE (li ()->lua_action_name (2, name));
	/* no session: added all the same */
	ASSERT_TRUE (li ()->set_lua_action (7, "Early", action ("Early", ""), LuaScriptParamList ()));
	// Slot 2 returns from the saved state although slot 7 was filled in the meantime. An addition
	// made while no session is attached must therefore not replace the saved scripts with a set
	// that lacks them.
	li ()->set_session (session);
	EXPECT_TRUE (li ()->lua_action_name (2, name));
	EXPECT_EQ (name, "Kept");

	/* a null session is nothing to the host: its slots stay, nothing is
	 * announced; the session's end alone empties them */
	int announced = 0;
	// Counts the announcements whatever their slot and name. The handler refers to a local, so it
	// is disconnected further down.
	sigc::connection c = li ()->ActionSlotChanged.connect ([&] (int, std::string) { ++announced; });
	li ()->set_session (nullptr);
	EXPECT_TRUE (li ()->lua_action_name (2, name));
	EXPECT_EQ (announced, 0);
	li ()->set_session (session);
	EXPECT_TRUE (li ()->lua_action_name (2, name));
	// Started anew, since attaching the session above may have announced slots of its own.
	announced = 0;
	li ()->session_going_away ();
	// The end of a session announces each slot once, filled or empty alike, so a listener can
	// refresh its whole list without knowing which slots were in use.
	EXPECT_EQ (announced, LuaInstance::max_actions);
	EXPECT_FALSE (li ()->lua_action_name (2, name));
	c.disconnect ();
	// The last step left the host without a session. It is attached again for the check at the end
	// and for later tests, whose hooks and timers need it.
	li ()->set_session (session);

	/* the session's end is the GUI thread's: from another thread it is a
	 * programming error that ends the program (the test runs again in a
	 * program of its own for that) */
	::testing::FLAGS_gtest_death_test_style = "threadsafe";
	// A death test compares its pattern with what the child program writes to standard error, but
	// the fatal message goes out through the transmitter. This receiver copies it over, so the
	// pattern has something to match.
	struct FatalToStderr : public ZELT::Receiver {
		FatalToStderr () { listen_to (ZELT::fatal); }
		// Takes the receiver off the channel before the object goes; the transmitter would
		// otherwise be left with a listener that no longer exists.
		~FatalToStderr () override { hangup (); }
		void receive (ZELT::Transmitter::Channel, const char* m) override { std::cerr << m << std::endl; }
	};
	// The receiver is made inside the statement because the statement is what runs in the child.
	// The join keeps the child waiting for its second thread, so the statement cannot end before
	// the call from the wrong thread has been judged.
	ASSERT_DEATH (
	    {
		    FatalToStderr say;
		    std::thread t ([] { LuaInstance::instance ()->session_going_away (); });
		    t.join ();
	    },
	    "programming error: LuaInstance::session_going_away called outside the GUI thread");
	// "Early" was set while no session was attached, and the slots have been emptied since.
	// Finding it now shows that it had reached the saved state by then.
	std::vector<std::string> names = li ()->lua_action_names ();
	EXPECT_NE (std::find (names.begin (), names.end (), "Early"), names.end ());
}

/* The hook signals' names by number and back: the table ends in a null
 * entry, names are matched exactly, and a name the program does not hold is
 * a programming error that ends it. */
TEST (LuaSignalNames, TableAndLookupBothWays)
{
	// Three numbers are pinned to their names: the first, one in the middle and the last. The loop
	// below just compares the table with its own lookup and would still agree if an entry were put
	// in or taken out, which would give every later signal a new number and change what saved
	// hooks mean.
	EXPECT_STREQ ("ConfigChanged", LuaSignal::luasignalstr[0]);
	EXPECT_STREQ ("Change", LuaSignal::luasignalstr[14]);
	EXPECT_STREQ ("SelectionChanged", LuaSignal::luasignalstr[52]);
	EXPECT_EQ (nullptr, LuaSignal::luasignalstr[LuaSignal::LAST_SIGNAL]);
	for (int n = 0; n < LuaSignal::LAST_SIGNAL; ++n) {
		// Has to be an ASSERT: a null entry would go on into str2luasignal in the next line.
		ASSERT_NE (nullptr, LuaSignal::luasignalstr[n]) << n;
		EXPECT_EQ (n, (int) LuaSignal::str2luasignal (LuaSignal::luasignalstr[n]));
		EXPECT_EQ (LuaSignal::luasignalstr[n], LuaSignal::name (n));
	}
	EXPECT_EQ (LuaSignal::Xrun, LuaSignal::str2luasignal ("Xrun"));
	// Asked for the number just past the last signal, name answers with an empty text, whereas
	// str2luasignal ends the program for a text it does not know.
	EXPECT_EQ ("", LuaSignal::name (LuaSignal::LAST_SIGNAL));
	::testing::FLAGS_gtest_death_test_style = "threadsafe";
	// Standard error is what the death test reads, so fatal messages are passed on to it here as
	// well.
	struct FatalToStderr : public ZELT::Receiver {
		FatalToStderr () { listen_to (ZELT::fatal); }
		~FatalToStderr () override { hangup (); }
		void receive (ZELT::Transmitter::Channel, const char* m) override { std::cerr << m << std::endl; }
	};
	// Another case of the first letter, a space after the name, and no name at all: the lookup
	// neither folds case nor trims. Each bad name needs a child program of its own, since the
	// first one already ends the child.
	for (const char* bad : { "xrun", "Xrun ", "" }) {
		ASSERT_DEATH (
		    {
			    FatalToStderr say;
			    LuaSignal::str2luasignal (bad);
		    },
		    "programming error: Impossible LuaSignal type") << bad;
	}
}

/* A web server on 127.0.0.1 that makes the file of the name each request
 * asks for in its folder: what a script fetched shows as a file. */
class TouchServer
{
public:
	// Writes the server's script, starts it with python3 as a child process and waits until it has
	// put its port into a file. False means that there is no server to ask: the fork failed,
	// python3 could not be run, or the port did not come in time.
	bool start (std::string const& dir)
	{
		const std::string script = dir + "/touch_server.py";
		const std::string port_file = dir + "/touch_server.port";
		// Port 0 lets the system choose a free port, so runs side by side do not collide. The
		// number is written to a ".tmp" file that is then renamed: the waiting side looks for the
		// final name, and a rename shows it a finished file and not one still being written. The
		// handler takes the base name of the requested path, which keeps the files it makes inside
		// the folder.
		std::ofstream (script) << "import http.server, os, sys\n"
		                          "root, port_file = sys.argv[1], sys.argv[2]\n"
		                          "class H (http.server.BaseHTTPRequestHandler):\n"
		                          "    def log_message (self, *a): pass\n"
		                          "    def do_GET (self):\n"
		                          "        open (os.path.join (root, os.path.basename (self.path)), 'w').close ()\n"
		                          "        self.send_response (200)\n"
		                          "        self.send_header ('Content-Length', '2')\n"
		                          "        self.end_headers ()\n"
		                          "        self.wfile.write (b'ok')\n"
		                          "s = http.server.HTTPServer (('127.0.0.1', 0), H)\n"
		                          "open (port_file + '.tmp', 'w').write (str (s.server_port))\n"
		                          "os.rename (port_file + '.tmp', port_file)\n"
		                          "s.serve_forever ()\n";
		// A port file left by an earlier start would end the wait at once and give a port on which
		// nobody listens any more.
		unlink (port_file.c_str ());
		_pid = fork ();
		if (_pid == 0) {
			// execlp returns only when it failed, so the line after it is reached just in that
			// case. _exit leaves without running the exit handlers and without flushing the
			// buffers that the child has copied from the test program.
			execlp ("python3", "python3", script.c_str (), dir.c_str (), port_file.c_str (), (char*) 0);
			_exit (127);
		}
		// Waiting for the port file covers the start of the interpreter and the binding of the
		// socket in one. When python3 is missing no file comes and the wait runs out; the
		// destructor then still collects the child.
		if (_pid < 0 || !wait_for ([&] { return exists (port_file); }, 40000)) {
			return false;
		}
		// The file holds the digits without a line end, so they can be appended as they are. There
		// is no slash at the end; the scripts put one before the file's name.
		_url = "http://127.0.0.1:" + test_support::read_file (port_file);
		return true;
	}
	~TouchServer ()
	{
		// The check matters: with the initial -1 kill would signal every process the user is
		// allowed to signal. After the signal the child is waited for, so that it does not stay
		// behind as a zombie for the rest of the run.
		if (_pid > 0) {
			kill (_pid, SIGTERM);
			waitpid (_pid, nullptr, 0);
		}
	}
	std::string const& url () const { return _url; }

private:
	pid_t _pid = -1;
	std::string _url;
};

// Runs each of the four reaches from each of the eleven origins, 44 runs in all, and judges them
// by a file that appears or does not. For every run the option is set first, then the script is
// brought in by the way of its origin, then the file and the number of questions are checked.
TEST_F (LuaHost, TheSandboxByOriginAndOption)
{
	TouchServer server;
	ASSERT_TRUE (server.start (tmpdir));

	/* what a script can reach: each makes the file named by the global
	 * "victim" (the server makes it for a fetch) */
	struct Reach {
		char const* what;
		char const* code;
	} const reaches[] = {
		{ "os.execute", "os.execute ('touch ' .. victim)" },
		{ "io.open", "io.open (victim, 'w'):close ()" },
		{ "os.forkexec", "os.forkexec ('/bin/sh', '-c', 'touch ' .. victim)" },
		{ "http_get", "VelmorUI.http_get (server .. '/' .. victim_name)" },
	};
	// The ways a script gets in. They differ in who makes the interpreter, when the script runs
	// and whether the user is asked first, so the switch below treats each on its own.
	enum Kind { Console, Action, Hook, SessionScript, SetupScript };
	struct Origin {
		char const* what;
		Kind kind;
		bool sandbox_option;
		// RESPONSE_NONE stands for origins that ask nothing: no ApprovalAnswer is made for them,
		// and a question that came all the same would find nobody to press its button.
		Gtk::ResponseType answer; /* to the question about a script that came along */
		bool files;               /* its "files and programs" box ticked (the session's question) */
		// Read by position, beside `reaches`. For a session's script run with files it is "yynn":
		// os.execute and io.open make their file, os.forkexec and http_get do not. A reach added
		// above needs one more letter in each of these strings.
		char const* may;          /* per reach: y or n */
		int asked;                /* questions shown */
	} const origins[] = {
		{ "the console, option off", Console, false, Gtk::RESPONSE_NONE, false, "yyyy", 0 },
		{ "the console, option on", Console, true, Gtk::RESPONSE_NONE, false, "nnnn", 0 },
		{ "an action slot, option off", Action, false, Gtk::RESPONSE_NONE, false, "yyyy", 0 },
		{ "a hook, option off", Hook, false, Gtk::RESPONSE_NONE, false, "yyyy", 0 },
		{ "a hook, option on", Hook, true, Gtk::RESPONSE_NONE, false, "nnnn", 0 },
		/* the engine's scripts: asked whether they run at all; the standard
		 * "io" and "os" once allowed, no program-starting or fetching
		 * functions of the GUI */
		{ "a session's script, not run", SessionScript, false, Gtk::RESPONSE_REJECT, true, "nnnn", 1 },
		{ "a session's script, run sandboxed", SessionScript, false, Gtk::RESPONSE_ACCEPT, false, "nnnn", 1 },
		{ "a session's script, run with files", SessionScript, false, Gtk::RESPONSE_ACCEPT, true, "yynn", 1 },
		{ "a session's script, option on", SessionScript, true, Gtk::RESPONSE_ACCEPT, true, "nnnn", 1 },
		{ "a template's set-up script, kept sandboxed", SetupScript, false, Gtk::RESPONSE_REJECT, false, "nnnn", 1 },
		{ "a template's set-up script, allowed", SetupScript, false, Gtk::RESPONSE_ACCEPT, false, "yyyy", 1 },
	};
	// Counts on through all origins, so the victims are numbered "victim-1" to "victim-44".
	int k = 0;
	for (auto const& o : origins) {
		// An index and not a range loop, since `may` is read at the same position.
		for (size_t ri = 0; ri < sizeof (reaches) / sizeof (reaches[0]); ++ri) {
			Reach const& r = reaches[ri];
			const bool may = o.may[ri] == 'y';
			SCOPED_TRACE (std::string (o.what) + ": " + r.what);
			// A name of its own for each run: a file made late by an earlier run, or left over
			// from it, cannot be taken for this one's.
			const std::string victim_name = "victim-" + std::to_string (++k);
			const std::string victim = tmpdir + "/" + victim_name;
			// The three globals are set in front of the reach in the same text, so the code works
			// wherever it is put: at the top level in the console, or inside a function in the
			// other scripts.
			const std::string code = "victim = '" + victim + "' victim_name = '" + victim_name + "' server = '" + server.url () + "' " + r.code;
			// Has to come before the switch, because the interpreters made or used there go by the
			// option as it is at that time.
			UIConfiguration::instance ().set_sandbox_all_lua_scripts (o.sandbox_option);
			// Lives until the end of the run, beyond the switch, so it can answer a question
			// whenever it comes up there and can still be asked for its count afterwards. Its
			// destructor stops the polling before the next run makes another.
			std::unique_ptr<ApprovalAnswer> answer;
			if (o.answer != Gtk::RESPONSE_NONE) {
				// The two questions are different dialogs, told apart by their titles. Just the
				// session's has a box to tick for files and programs.
				answer.reset (o.kind == SessionScript ? new ApprovalAnswer (o.answer, "Run Lua Scripts", o.files) : new ApprovalAnswer (o.answer));
			}
			switch (o.kind) {
				case Console: {
					LuaWindow* w = LuaWindow::instance ();
					w->session_going_away (); /* a new interpreter with the option as it is now */
					w->set_session (session);
					w->editor ().get_buffer ()->set_text (code);
					w->run_script ();
					break;
				}
				case Action:
					// The reach is the action's body, so it runs at call_action and not while the
					// slot is set. The call's own result is not looked at: for a forbidden reach
					// the script fails, and the file is what counts.
					ASSERT_TRUE (li ()->set_lua_action (0, "Reach", action ("Reach", code), LuaScriptParamList ()));
					li ()->call_action (0);
					break;
				case Hook: {
					ChannelMessages m;
					// The hook listens to the host's timer, which needs no event from the session.
					// As the timer keeps ticking, `done` lets the reach happen once. pcall catches
					// the error of a forbidden reach, so "reached" is printed in both cases and
					// says that the attempt is over, not how it went.
					const std::string hook = "velmor { [\"type\"] = \"EditorHook\", name = \"Reach\" }\n"
					                         "function signals () local s = LuaSignal.Set () s:add ({ [LuaSignal.LuaTimerDS] = true }) return s end\n"
					                         "function factory () local done = false return function ()\n"
					                         "  if done then return end done = true\n"
					                         "  print ('reached', pcall (function () " + code + " end)) end end\n";
					ASSERT_TRUE (li ()->register_lua_slot ("reach", hook, LuaScriptParamList ()));
					// Waits for the attempt itself. Without it a forbidden reach would look
					// blocked when in truth the hook had not run yet.
					EXPECT_TRUE (wait_for ([&] { return m.count (ZELT::Transmitter::Info, "LuaInstance: reached") == 1; }, 5000));
					// The hook comes out again before the next run registers its own under the
					// same name.
					for (auto const& id : li ()->lua_slots ()) {
						li ()->unregister_lua_slot (id);
					}
					break;
				}
				case SessionScript: {
					// Builds the element as a saved session holds it, which makes the script one
					// that came along with a session and not one the user added.
					XMLNode scripts ("Scripts");
					XMLNode* sn = scripts.add_child ("Script");
					sn->set_property ("name", "reach");
					// The reach stands in the factory and not in the function it returns, so it
					// happens once, when the script is started, and does not repeat with each
					// process cycle.
					sn->add_child ("Text")->add_content ("function factory () " + code + " return function () end end");
					// The order is the point: between ask_for_session_scripts and stop_asking the
					// scripts that set_state reads are held back, and ask_to_run_held then puts
					// the question and lets them go or not. set_state without the first call would
					// load them unasked and sandboxed.
					ScriptApproval::ask_for_session_scripts ("the session \"sandbox\"");
					session->lua_scripts ().set_state (scripts);
					ScriptApproval::stop_asking ();
					ScriptApproval::ask_to_run_held (nullptr, session, "The session \"sandbox\"");
					// The wait is needed here, and not just after the switch, because the next
					// step takes the script away. Removed before it was started, an allowed script
					// would make no file either.
					if (may) {
						EXPECT_TRUE (wait_for ([&] { return exists (victim); }, 3000));
					} else {
						iterate_for (100);
					}
					// An empty element takes the script out again, so the next run starts with a
					// session that has none.
					session->lua_scripts ().set_state (XMLNode ("Scripts"));
					break;
				}
				case SetupScript: {
					const std::string folder = tmpdir + "/template-" + std::to_string (k);
					g_mkdir_with_parents (folder.c_str (), 0755);
					// The stream is a temporary that closes at the end of this statement, so the
					// whole text is on disk before the set-up reads the file.
					std::ofstream (folder + "/template.lua") << "function factory () return function () " + code + " end end\n";
					app->meta_session_setup (folder + "/template.lua");
					break;
				}
			}
			if (may) {
				// Waited for, since a program that was started or a request to the server may make
				// the file a little after the script has returned.
				EXPECT_TRUE (wait_for ([&] { return exists (victim); }, 3000));
			} else {
				// Gives a forbidden reach the time to show itself. Looking at once could miss a
				// file that a started program was about to make.
				iterate_for (100);
				EXPECT_FALSE (exists (victim));
			}
			if (answer) {
				/* asked once for a text not yet approved (a set-up script not at
				 * all with the option on); the box for files only with it off */
				EXPECT_EQ (answer->asked, o.kind == SetupScript && o.sandbox_option ? 0 : o.asked);
				if (o.kind == SessionScript) {
					EXPECT_EQ (answer->checkbox, !o.sandbox_option);
				}
			}
		}
	}
	// The last origins leave it off already; it is set here so that the checks below do not depend
	// on the order of the table.
	UIConfiguration::instance ().set_sandbox_all_lua_scripts (false);

	/* scripts cannot turn the sandbox off */
	LuaState lua (true, false);
	// Registered without the sandbox, so the missing setter is not an effect of the sandbox: even
	// a script with full rights finds no way to write this option.
	LuaInstance::register_classes (lua.state (), false);
	EXPECT_EQ (lua.do_command ("assert (VelmorUI.config ():get_sandbox_all_lua_scripts () == false)"), 0);
	EXPECT_NE (lua.do_command ("VelmorUI.config ():set_sandbox_all_lua_scripts (true)"), 0);
	// Another option can be written the same way, which shows that the refusal above concerns this
	// one name and not the setters as a whole.
	EXPECT_EQ (lua.do_command ("VelmorUI.config ():set_update_action_scripts (true)"), 0);
}

/* A session's script that wants the files: held while the session is read,
 * asked about once per text whether it may run (and have the files), the
 * answer kept in the user's configuration (never the session). Not run it
 * stays loaded, never having run; run sandboxed it cannot have the files,
 * run with them it can; changed it is asked about again. */
TEST_F (LuaHost, ASessionsScriptsAreApprovedOncePerTextInTheUsersConfiguration)
{
	const std::string made = tmpdir + "/made-by-a-sessions-script";
	// The tag goes into a Lua comment on the first line: two tags give two texts, and so two
	// hashes, for scripts that do exactly the same. In a sandbox the io.open expression raises an
	// error, which makes the factory fail.
	auto scripts = [&] (std::string const& tag) {
		XMLNode n ("Scripts");
		XMLNode* sn = n.add_child ("Script");
		sn->set_property ("name", "writer");
		sn->add_child ("Text")->add_content ("-- " + tag + "\nfunction factory () io.open ('" + made + "', 'w'):close () return function () end end");
		return n;
	};
	/* (asked, the file made, loaded, with files, held) */
	auto load = [&] (XMLNode const& n, Gtk::ResponseType answer, bool files) {
		// The file is the sign that the script had its way, so one made by the load before must be
		// gone first.
		unlink (made.c_str ());
		ApprovalAnswer a (answer, "Run Lua Scripts", files);
		// Read before the scripts are loaded. The counter belongs to the session and goes on
		// across loads, so just its growth says anything.
		const uint64_t runs = session->lua_scripts ().runs ();
		ScriptApproval::ask_for_session_scripts ("the session \"approvals\"");
		session->lua_scripts ().set_state (n);
		ScriptApproval::stop_asking ();
		ScriptApproval::ask_to_run_held (nullptr, session, "The session \"approvals\"");
		// A script that the user did not let run stays in the list of held ones. This decides
		// below what there is to wait for.
		const bool held = !session->held_scripts ().empty ();
		/* run, it starts in the process thread, which takes it out again when
		 * its factory fails */
		if (!held) {
			// Two ends are possible. A script whose factory failed is taken out, so the list
			// becomes empty; one that works is called again and again, so the counter moves on by
			// more than one. Waiting for either avoids calling a script loaded that is about to be
			// removed.
			EXPECT_TRUE (wait_for ([&] { return session->registered_lua_functions ().empty () || session->lua_scripts ().runs () > runs + 1; }, 5000));
		} else {
			// A held script gives no sign to wait for, so the loop turns for a while to give it
			// the chance to do what it must not.
			iterate_for (100);
		}
		const bool loaded = !session->registered_lua_functions ().empty ();
		// Asked just for a script that is still loaded; one that was taken out reports false.
		const bool full = loaded && session->lua_scripts ().has_files_and_programs ("writer");
		session->lua_scripts ().set_state (XMLNode ("Scripts"));
		// The file is looked for here, after the scripts were removed, and stays until the next
		// load unlinks it.
		return std::make_tuple (a.asked, exists (made), loaded, full, held);
	};
	// The text is read back from the element and not built a second time, because approvals go by
	// the exact text, and one differing character would make it another script.
	const XMLNode first = scripts ("first");
	const std::string text = first.child ("Script")->child ("Text")->content ();
	EXPECT_FALSE (ScriptApproval::approved (text));

	/* not run: loaded, held, it made nothing; nothing kept */
	EXPECT_EQ (load (first, Gtk::RESPONSE_REJECT, true), std::make_tuple (1, false, true, false, true));
	// The files box was ticked and still nothing is kept: the answer not to run decides, whatever
	// the box says.
	EXPECT_FALSE (ScriptApproval::run_approved (text));
	/* asked again, run with the files */
	EXPECT_EQ (load (first, Gtk::RESPONSE_ACCEPT, true), std::make_tuple (1, true, true, true, false));
	// approved is the stronger of the two marks, for files and programs; run_approved just says
	// that the script may run.
	EXPECT_TRUE (ScriptApproval::approved (text));
	/* the same text: no question */
	EXPECT_EQ (load (first, Gtk::RESPONSE_REJECT, false), std::make_tuple (0, true, true, true, false));
	/* a changed text is another script: run sandboxed, it cannot open its
	 * file and is taken out; asked no more, it runs sandboxed again */
	const XMLNode changed = scripts ("changed");
	// The script was allowed to run, so it is not held. Its factory then fails at io.open without
	// the files, and it is taken out, so it ends neither loaded nor held.
	EXPECT_EQ (load (changed, Gtk::RESPONSE_ACCEPT, false), std::make_tuple (1, false, false, false, false));
	EXPECT_TRUE (ScriptApproval::run_approved (changed.child ("Script")->child ("Text")->content ()));
	EXPECT_FALSE (ScriptApproval::approved (changed.child ("Script")->child ("Text")->content ()));
	// The stored answer is used: nothing is asked, and the reject that stands ready finds no
	// dialog. The outcome is the same as after the first answer.
	EXPECT_EQ (load (changed, Gtk::RESPONSE_REJECT, false), std::make_tuple (0, false, false, false, false));

	/* the approval is the user's: in the configuration folder, by the text's
	 * hash; the saved session holds the script, not the approval */
	const std::string store = ScriptApproval::store_path ();
	// The store's path has to begin with the configuration folder. Comparing that many characters,
	// and not the whole path, leaves the file's name open.
	EXPECT_EQ (store.compare (0, user_config_directory (-1).size (), user_config_directory (-1)), 0);
	const std::string kept = test_support::read_file (store);
	// The hash is looked for as plain text in the file, so this also holds the store to a form in
	// which the hashes can be read.
	EXPECT_NE (kept.find (ScriptApproval::hash (text)), std::string::npos);
	EXPECT_EQ (ScriptApproval::hash (text).size (), 64u);
	/* the changed one is kept to run, not to have the files */
	EXPECT_NE (kept.find (ScriptApproval::hash (changed.child ("Script")->child ("Text")->content ())), std::string::npos);
	session->lua_scripts ().set_state (first); /* no one asks: sandboxed, not loaded */
	// Waiting for the list to become empty shows that the script was started and failed without
	// its files. Had it been given them, it would stay loaded.
	EXPECT_TRUE (wait_for ([&] { return session->registered_lua_functions ().empty (); }, 5000));
	ASSERT_EQ (session->save_state (""), 0);
	EXPECT_EQ (test_support::read_file (session->path () + "/" + session->snap_name () + statefile_suffix).find (ScriptApproval::hash (text)), std::string::npos);
	/* scripts the user adds are the engine's usual: sandboxed */
	session->register_lua_function ("own", "function factory () return function () end end", LuaScriptParamList ());
	EXPECT_FALSE (session->lua_scripts ().has_files_and_programs ("own"));
	// Taken out again, as the session goes on to the next test, where the list of its scripts is
	// expected to be empty.
	session->unregister_lua_function ("own");
}

/* A hook's signal set as scripts use it: keyed by the signals, each taken
 * when its value is true; past the last signal skipped by add, an error
 * for set and test; set and reset give the set back, add a copy of it. */
TEST_F (LuaHost, TheHookSignalSetReadsTablesKeyedBySignals)
{
	// Works with the hook classes alone, without the host. In the second case `add` gets 52 and 0
	// as true, 3 as false and 53, one past the last signal: 3 is not taken and 53 is skipped, so
	// the count is 2 with the keys 0 and 52. In the fifth, `{ LuaSignal.Xrun }` is a plain list
	// whose key is 1 and whose value is 19, so signal 1 is in the set and 19 is not.
	LuaState lua (true, true);
	LuaInstance::register_hooks (lua.state ());
	std::vector<std::string> out;
	// A print with several values arrives as one text with tabs between them, which is the form of
	// the expected strings.
	lua.set_print ([&] (std::string const& s) { out.push_back (s); });
	struct Case {
		const char* script;
		const char* printed; /* nullptr: the script fails */
	} const cases[] = {
		{ "print (LuaSignal.ConfigChanged, LuaSignal.Xrun, LuaSignal.SelectionChanged, LuaSignal.Set ():size ())", "0\t19\t52\t53" },
		{ "local s = LuaSignal.Set () s:add ({ [52] = true, [53] = true, [3] = false, [0] = true })\n"
		  "local keys = {} for k, v in pairs (s:table ()) do keys[#keys + 1] = k .. '=' .. tostring (v) end table.sort (keys)\n"
		  "print (s:count (), table.concat (keys, ' '))",
		  "2\t0=true 52=true" },
		{ "local s = LuaSignal.Set () local c = s:add ({ [LuaSignal.RouteAdded] = true }) c:set (1, true) print (s:count (), c:count (), s:test (LuaSignal.RouteAdded))", "1\t2\ttrue" },
		{ "local s = LuaSignal.Set () print (s:set (4, true):set (5, true):count (), s:reset ():none (), s:count (), s:test (52))", "2\ttrue\t0\tfalse" },
		{ "local s = LuaSignal.Set () s:add ({ LuaSignal.Xrun }) print (s:test (1), s:test (19))", "true\tfalse" },
		{ "LuaSignal.Set ():test (53)", nullptr },
		{ "LuaSignal.Set ():set (53, true)", nullptr },
		{ "LuaSignal.Set ():add (7)", nullptr },
		{ "LuaSignal.Set ():add ({ x = true })", nullptr },
		{ "LuaSignal.Xrun = 3", nullptr },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.script);
		// Emptied for each script, so that a script that printed nothing cannot pass on the line
		// of the one before it.
		out.clear ();
		const int rv = lua.do_command (c.script);
		if (!c.printed) {
			EXPECT_NE (rv, 0);
			continue;
		}
		ASSERT_EQ (rv, 0);
		// Has to hold before back is called on the vector in the next line.
		ASSERT_FALSE (out.empty ());
		EXPECT_EQ (out.back (), c.printed);
	}
}

TEST_F (LuaHost, HooksCountEachEngineEventOnce)
{
	// The hook prints the number of its signal, and the host sends what a hook prints to the
	// information channel with "LuaInstance: " in front. The tests can therefore count the calls
	// without touching the interpreter.
	const std::string script = "velmor { [\"type\"] = \"EditorHook\", name = \"Counter\" }\n"
	                           "function signals () local s = LuaSignal.Set () s:add ({ [LuaSignal.TransportStateChange] = true, [LuaSignal.Located] = true,\n"
	                           "  [LuaSignal.RouteAdded] = true, [LuaSignal.Xrun] = true, [LuaSignal.SoloChanged] = true, [LuaSignal.SessionConfigChanged] = true,\n"
	                           "  [LuaSignal.SelectionChanged] = true, [LuaSignal.RouteAddedToRouteGroup] = true, [LuaSignal.RouteRemovedFromRouteGroup] = true })\n"
	                           "  return s end\n"
	                           "function factory () return function (signal, ref, ...) print ('hook', signal) end end\n";
	ASSERT_TRUE (li ()->register_lua_slot ("counter", script, LuaScriptParamList ()));
	ASSERT_EQ (li ()->lua_slots ().size (), 1u);
	std::string name;
	EXPECT_TRUE (li ()->lua_slot_name (li ()->lua_slots ()[0], name));
	// The name is the one given at registration, in small letters, and not the "Counter" of the
	// script's header.
	EXPECT_EQ (name, "counter");

	// The order of the events matters. The second one makes the route "Hooked" that the solo and
	// the group events use, the group has to be made before the route can be taken out of it, and
	// the roll comes before the stop. Roll and stop share one signal, as it reports either change.
	struct Event {
		char const* what;
		LuaSignal::LuaSignal signal;
		std::function<void ()> cause;
	} const events[] = {
		{ "a locate", LuaSignal::Located, [] { session->request_locate (48000); } },
		{ "a route added", LuaSignal::RouteAdded, [] { session->new_audio_route (1, 2, nullptr, 1, "Hooked", PresentationInfo::AudioBus, PresentationInfo::max_order); } },
		{ "an x-run", LuaSignal::Xrun, [] { session->xrun_recovery (); } },
		{ "a solo", LuaSignal::SoloChanged, [] { session->route_by_name ("Hooked")->solo_control ()->set_value (1, ZELT::Controllable::NoGroup); } },
		{ "a route put into a group", LuaSignal::RouteAddedToRouteGroup, [] { session->new_route_group ("Hook group")->add (session->route_by_name ("Hooked")); } },
		{ "a route taken out of its group", LuaSignal::RouteRemovedFromRouteGroup, [] { session->route_group_by_name ("Hook group")->remove (session->route_by_name ("Hooked")); } },
		{ "a configuration change", LuaSignal::SessionConfigChanged, [] { session->config.set_punch_in (!session->config.get_punch_in ()); } },
		{ "a roll", LuaSignal::TransportStateChange, [] { session->request_roll (); } },
		{ "a stop", LuaSignal::TransportStateChange, [] { session->request_stop (); } },
	};
	for (auto const& e : events) {
		SCOPED_TRACE (e.what);
		// A new receiver for each event, so that counts start at zero and the calls for the event
		// before do not count here.
		ChannelMessages m;
		const std::string line = "LuaInstance: hook\t" + std::to_string ((int) e.signal);
		e.cause ();
		// First the wait for at least one call, then a while longer, and then exactly one is
		// expected. The pause is what makes the test strict: a second call for the same event
		// would come after the first, and stopping at the first would miss it.
		EXPECT_TRUE (wait_for ([&] { return m.count (ZELT::Transmitter::Info, line) >= 1; }, 3000));
		iterate_for (300);
		EXPECT_EQ (m.count (ZELT::Transmitter::Info, line), 1u);
	}
	// The solo would otherwise stay on for the rest of the suite.
	session->route_by_name ("Hooked")->solo_control ()->set_value (0, ZELT::Controllable::NoGroup);

	/* the editor's selection */
	{
		ChannelMessages m;
		const std::string line = "LuaInstance: hook\t" + std::to_string ((int) LuaSignal::SelectionChanged);
		TrackViewList const& rows = PublicEditor::instance ()->get_track_views ();
		// front is called on the list below, so it must not be empty; the route added above has
		// given it a row.
		ASSERT_FALSE (rows.empty ());
		/* a track added starts selected: from nothing selected */
		PublicEditor::instance ()->get_selection ().clear ();
		// Lets the calls that the clearing itself caused come in, so that they are part of the
		// number taken next and not of what the new selection causes.
		iterate_for (300);
		const size_t cleared = m.count (ZELT::Transmitter::Info, line);
		// Sets one row as the selection. The count has to go past the number seen after clearing,
		// and after that it has to stand still.
		PublicEditor::instance ()->get_selection ().set (rows.front ());
		EXPECT_TRUE (wait_for ([&] { return m.count (ZELT::Transmitter::Info, line) >= cleared + 1; }, 3000));
		const size_t seen = m.count (ZELT::Transmitter::Info, line);
		iterate_for (300);
		EXPECT_EQ (m.count (ZELT::Transmitter::Info, line), seen); /* nothing more without a change */
		PublicEditor::instance ()->get_selection ().clear_all ();
	}
	/* the time, region, track and marker selections are heard; points,
	 * lines, playlists, notes and cues are not */
	{
		Selection& sel = PublicEditor::instance ()->get_selection ();
		const std::string line = "LuaInstance: hook\t" + std::to_string ((int) LuaSignal::SelectionChanged);
		// The selection's signals are emitted by hand, without a change of the selection. That
		// keeps the parts apart, as a real change of one could bring along another, and it can
		// show for each signal whether the host listens to it.
		struct {
			char const* what;
			sigc::signal<void>* changed;
			bool heard;
		} const changes[] = {
			{ "time", &sel.TimeChanged, true },           { "regions", &sel.RegionsChanged, true },     { "tracks", &sel.TracksChanged, true },
			{ "markers", &sel.MarkersChanged, true },     { "points", &sel.PointsChanged, false },      { "lines", &sel.LinesChanged, false },
			{ "playlists", &sel.PlaylistsChanged, false }, { "notes", &sel.MidiNotesChanged, false }, { "cues", &sel.TriggersChanged, false },
		};
		for (auto const& c : changes) {
			SCOPED_TRACE (c.what);
			// Waits before the receiver is made, so calls still on their way from the part before
			// do not land in this part's count.
			iterate_for (100);
			ChannelMessages m;
			c.changed->emit ();
			if (c.heard) {
				EXPECT_TRUE (wait_for ([&] { return m.count (ZELT::Transmitter::Info, line) >= 1; }, 3000));
			}
			iterate_for (300);
			// Judged after the pause in both cases: an unheard signal needs the time to prove that
			// nothing comes, a heard one to prove that nothing comes twice.
			EXPECT_EQ (m.count (ZELT::Transmitter::Info, line), c.heard ? 1u : 0u);
		}
	}

	/* kept in the state, and a bad element is skipped */
	std::unique_ptr<XMLNode> hooks (&li ()->get_hook_state ());
	ASSERT_EQ (hooks->children ().size (), 1u);
	// A copy of a good element with one property spoiled: "01x" has a character that is neither 0
	// nor 1. Since the rest is right, the signals alone can be the reason to skip it.
	XMLNode* bad = new XMLNode (*hooks->children ().front ());
	bad->set_property ("signals", "01x");
	// The node is handed over and not copied, so `hooks` frees it from here on.
	hooks->add_child_nocopy (*bad);
	XMLNode root ("UIScripts");
	// A copy this time, because the unique_ptr still owns `hooks` and would free it a second time.
	root.add_child_copy (*hooks);
	li ()->unregister_lua_slot (li ()->lua_slots ()[0]);
	EXPECT_TRUE (li ()->lua_slots ().empty ());
	li ()->set_state (root);
	// Two elements went in and one hook came out, so the bad one neither became a hook nor kept
	// the good one from being read.
	EXPECT_EQ (li ()->lua_slots ().size (), 1u);

	/* a failing hook is removed */
	for (auto const& id : li ()->lua_slots ()) {
		li ()->unregister_lua_slot (id);
	}
	const std::string failing = "function signals () local s = LuaSignal.Set () s:set (LuaSignal.Located, true) return s end\n"
	                            "function factory () return function () error ('no') end end\n";
	ASSERT_TRUE (li ()->register_lua_slot ("failing", failing, LuaScriptParamList ()));
	// The locate is what calls the hook. It raises an error at that call, and the host then takes
	// it out, which the wait sees as an empty list.
	session->request_locate (0);
	EXPECT_TRUE (wait_for ([] { return li ()->lua_slots ().empty (); }, 3000));
}

/* hooks whose signals carry what changed get it: the property change set,
 * the regions, the processor change */
TEST_F (LuaHost, HooksGetWhatChanged)
{
	// One hook for three signals, which tells them apart by its first argument. What follows
	// depends on the signal: a set of changed properties, a list of regions with such a set, or
	// the processor change. Each branch prints what it could read from these objects, so a wrong
	// type shows as an error and not as a line.
	const std::string script = "velmor { [\"type\"] = \"EditorHook\", name = \"Changes\" }\n"
	                           "function signals () local s = LuaSignal.Set () s:add ({ [LuaSignal.Change] = true, [LuaSignal.RegionsPropertyChanged] = true,\n"
	                           "  [LuaSignal.RouteProcessorsChanged] = true }) return s end\n"
	                           "function factory () return function (signal, ref, a, b)\n"
	                           "  if signal == LuaSignal.Change then print ('change', a:contains ('order'), a:contains ('name'), a:size ())\n"
	                           "  elseif signal == LuaSignal.RegionsPropertyChanged then\n"
	                           "    for r in a:iter () do print ('regions', a:size (), r:name (), b:contains ('name')) end\n"
	                           "  elseif signal == LuaSignal.RouteProcessorsChanged then\n"
	                           "    print ('processors', a.type == VELMOR.RouteProcessorChange.MeterPointChange, a.meter_visibly_changed, ref ~= nil)\n"
	                           "  end end end\n";
	ASSERT_TRUE (li ()->register_lua_slot ("changes", script, LuaScriptParamList ()));

	XMLNode sn ("Source");
	sn.set_property ("name", "hooked silence");
	// The region needs a source to stand on, but its sound does not matter here, so a silent one
	// will do: 48000 long, of which the region takes the first 24000.
	std::shared_ptr<Source> src = SourceFactory::createSilent (*session, sn, 48000, 48000);
	ZELT::PropertyList pl;
	pl.add (Properties::start, Temporal::timepos_t (0));
	pl.add (Properties::length, Temporal::timecnt_t (24000));
	pl.add (Properties::name, std::string ("Hooked region"));
	std::shared_ptr<Region> region = RegionFactory::create (src, pl, false);
	ASSERT_TRUE (region);

	// The expected lines can be read from the causes. A change that holds just "order" gives true
	// for "order", false for "name" and a size of 1. The renamed region comes in a list of one,
	// already with its new name, and with a set that contains "name".
	struct Event {
		char const* what;
		std::function<void ()> cause;
		char const* printed;
	} const events[] = {
		{ "a presentation change", [] { PresentationInfo::Change (ZELT::PropertyChange (ZELT::property_id ("order"))); }, "LuaInstance: change\ttrue\tfalse\t1" },
		{ "a region renamed", [&] { region->set_name ("Renamed region"); }, "LuaInstance: regions\t1\tRenamed region\ttrue" },
		{ "processors changed", [] { session->RouteProcessorsChanged (RouteProcessorChange (RouteProcessorChange::MeterPointChange)); },
		  "LuaInstance: processors\ttrue\ttrue\ttrue" },
	};
	for (auto const& e : events) {
		SCOPED_TRACE (e.what);
		ChannelMessages m;
		e.cause ();
		// At least one call is enough in this test. What counts is that the line has the right
		// contents; how often it comes is checked in the test of the counting hook.
		EXPECT_TRUE (wait_for ([&] { return m.count (ZELT::Transmitter::Info, e.printed) >= 1; }, 3000));
	}
	// Out before the next hook goes in, so the events below reach that one alone.
	for (auto const& id : li ()->lua_slots ()) {
		li ()->unregister_lua_slot (id);
	}

	/* the engine's halt: the engine and the reason, nil when there is none
	 * (the program's own notice of the halt is answered) */
	ASSERT_TRUE (li ()->register_lua_slot ("halts",
	                                       "function signals () return LuaSignal.Set ():add ({ [LuaSignal.EngineHalted] = true }) end\n"
	                                       "function factory () return function (signal, engine, reason) print ('halted', engine ~= nil, type (reason), reason) end end\n",
	                                       LuaScriptParamList ()));
	{
		// The program shows a message of its own for each halt, which has to be answered while the
		// main loop runs. The object lives for this block and does so.
		test_support::MessageAnswers answers;
		// An empty reason reaches the script as nil and not as an empty text, hence the type "nil"
		// in the first line and "string" in the second.
		struct {
			char const* reason;
			char const* printed;
		} const halts[] = { { "", "LuaInstance: halted\ttrue\tnil\tnil" }, { "the device went away", "LuaInstance: halted\ttrue\tstring\tthe device went away" } };
		for (auto const& h : halts) {
			SCOPED_TRACE (h.printed);
			ChannelMessages m;
			// The engine's signal is emitted directly with the reason given. The hook and the
			// program's notice hear of a halt in this way without the test having to make the
			// device fail.
			AudioEngine::instance ()->Halted (h.reason);
			EXPECT_TRUE (wait_for ([&] { return m.count (ZELT::Transmitter::Info, h.printed) >= 1; }, 3000));
		}
		// Both notices have to have come and been answered before `answers` goes out of scope; one
		// that appeared afterwards would stay open with nobody to close it.
		wait_for ([&] { return answers.texts.size () >= 2; }, 3000);
	}
	for (auto const& id : li ()->lua_slots ()) {
		li ()->unregister_lua_slot (id);
	}
}

TEST_F (LuaHost, HookScriptsWithoutSignalsOrWithUnknownOnesAreRefused)
{
	// A hook has to say which signals it wants before it is taken. Five ways not to do so: no
	// function, an empty set, a name that does not exist and so is nil, the number 53, one past
	// the last signal, and a function that fails.
	struct Case {
		char const* what;
		char const* script;
	} const cases[] = {
		{ "no signals function", "function factory () return function () end end" },
		{ "an empty set", "function signals () return LuaSignal.Set () end function factory () return function () end end" },
		{ "an unknown signal name", "function signals () local s = LuaSignal.Set () s:set (LuaSignal.NoSuchSignal, true) return s end function factory () return function () end end" },
		{ "a number out of range", "function signals () local s = LuaSignal.Set () s:set (53, true) return s end function factory () return function () end end" },
		{ "signals that fails", "function signals () error ('x') end function factory () return function () end end" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		EXPECT_FALSE (li ()->register_lua_slot ("x", c.script, LuaScriptParamList ()));
		// Checked for each script, so a refused hook is seen not to stay behind half registered.
		EXPECT_TRUE (li ()->lua_slots ().empty ());
	}
}

// Works with the program's one console window. The steps build on each other: the interpreter and
// its globals live on from run to run, until the session's end replaces them near the end of the
// test.
TEST_F (LuaHost, TheConsoleRunsPrintsAndRunsOneScriptAtATime)
{
	LuaWindow* w = LuaWindow::instance ();
	w->set_session (session);
	w->show ();
	iterate_for (100);
	/* a fresh window: the scratch buffer with its default text */
	ASSERT_TRUE (w->current_buffer ());
	// Buffers are named "#1", "#2" and so on, and the selector puts "Scratch Buffer " before the
	// name and " *" behind it once the text has changed.
	EXPECT_EQ (w->current_buffer ()->name, "#1");
	EXPECT_EQ (w->buffer_selector ().get_text (), "Scratch Buffer #1");
	EXPECT_TRUE (w->delete_button ().get_sensitive ());
	EXPECT_FALSE (w->save_button ().get_sensitive ());

	// Reads the output afresh at each call, so it can be used before and after a run.
	auto output = [w] () { return w->output ().get_buffer ()->get_text (); };
	w->clear_output ();
	w->editor ().get_buffer ()->set_text ("print ('hello') Session:add_marker (96000, 'console mark')");
	// Setting the text counts as an edit: it turns on the save button, which is off for an
	// unchanged buffer, and marks the name in the selector.
	EXPECT_TRUE (w->save_button ().get_sensitive ());
	EXPECT_EQ (w->buffer_selector ().get_text (), "Scratch Buffer #1 *");
	w->run_button ().signal_clicked ();
	// A script run straight from the text prints its own lines, and the console adds "> OK" when
	// it has ended without an error.
	EXPECT_EQ (output (), "hello\n> OK\n");
	bool marked = false;
	// Looks at the session itself: the marker proves that the global `Session` of the console is
	// this session and that the script's change took effect.
	for (Location* l : session->locations ()->list ()) {
		marked = marked || l->name () == "console mark";
	}
	EXPECT_TRUE (marked);

	/* the factory form reads the action parameters and prints no OK */
	w->clear_output ();
	w->editor ().get_buffer ()->set_text ("function action_params () return { ['who'] = { title = 'Who', default = 'you' } } end\n"
	                                      "function factory (a) return function () print ('hi', a['who']) end end");
	w->run_script ();
	// "you" is the default from action_params, so the console fills in the parameters without
	// asking. "hi" is printed by the function that the factory returned, which means that the
	// console ran both.
	EXPECT_EQ (output (), "hi\tyou\n");
	/* errors: a syntax error prints the interpreter's message only */
	w->clear_output ();
	w->editor ().get_buffer ()->set_text ("print (");
	w->run_script ();
	// The missing "> OK" is what tells a failed run from a good one in the output; the message
	// itself is left open and just has to be there.
	EXPECT_EQ (output ().find ("> OK"), std::string::npos);
	EXPECT_FALSE (output ().empty ());

	/* Run pressed again while a script runs: once */
	w->clear_output ();
	w->editor ().get_buffer ()->set_text ("n = (n or 0) + 1 for i = 1, 20 do print ('tick') end print ('runs', n)");
	w->run_script (); /* n is 1 now */
	w->clear_output ();
	// Starts as true, the value that fails the check below, so a handler that did not run at all
	// cannot pass for a button that was off.
	bool sensitive_while_running = true;
	// Runs at the first turn of the main loop. It finds the button off, so that turn has to come
	// while the script is still at work. The press it then makes must not start the script a
	// second time.
	Glib::signal_idle ().connect_once ([&] () {
		sensitive_while_running = w->run_button ().get_sensitive ();
		w->run_button ().signal_clicked ();
	});
	w->run_script ();
	// Gives a second run that was merely put off the chance to start and show itself in the
	// output.
	iterate_for (100);
	EXPECT_FALSE (sensitive_while_running);
	EXPECT_TRUE (w->run_button ().get_sensitive ());
	// `n` was 1 after the run before and is 2 after this one. A press that counted would bring a
	// further run, and with it the line with 3.
	EXPECT_NE (output ().find ("runs\t2"), std::string::npos) << output ();
	EXPECT_EQ (output ().find ("runs\t3"), std::string::npos) << output ();

	/* a session's end drops the globals */
	w->session_going_away ();
	w->set_session (session);
	w->clear_output ();
	w->editor ().get_buffer ()->set_text ("print (n)");
	w->run_script ();
	// The script reads `n`, which was 2 a moment ago. Nil shows that the new session came with a
	// new interpreter.
	EXPECT_EQ (output (), "nil\n> OK\n");
	w->hide ();
}

// The dialog writes what is typed straight into the parameters it was given, and after each change
// decides anew whether it may be accepted. It needs a name that is neither empty nor reserved, and
// a value for each parameter that is not optional.
TEST_F (LuaHost, ParameterDialogAcceptsOnlyANameAndTheRequiredValues)
{
	LuaScriptInfoPtr spi (new LuaScriptInfo);
	spi->name = "Script";
	// Names already in use; the dialog refuses to give one of them a second time.
	std::vector<std::string> reserved { "Taken" };
	LuaScriptParamList p;
	p.push_back (LuaScriptParamPtr (new LuaScriptParam ("need", "Need", "", false, false)));
	p.push_back (LuaScriptParamPtr (new LuaScriptParam ("maybe", "Maybe", "", true, false)));
	ScriptParameterDialog d ("Set Script Parameters", spi, reserved, p);
	// The script's own name is the proposal, so a user who has nothing to change need not type
	// one.
	EXPECT_EQ (d.name (), "Script");
	EXPECT_TRUE (d.need_interaction ());
	// The name is fine at this point, so it is the empty value of "need" alone that holds the
	// button back. "maybe" is empty as well but optional.
	EXPECT_FALSE (d.accept_button ().get_sensitive ());
	d.value_entry (0)->set_text ("x");
	EXPECT_TRUE (d.accept_button ().get_sensitive ());
	// The value is there as soon as it is typed, before the dialog is accepted. Whoever passes the
	// list has to reckon with changed values even after a cancel.
	EXPECT_EQ (p[0]->value, "x");
	d.name_entry ().set_text ("");
	EXPECT_FALSE (d.accept_button ().get_sensitive ());
	d.name_entry ().set_text ("Taken");
	EXPECT_FALSE (d.accept_button ().get_sensitive ());
	d.name_entry ().set_text ("Mine");
	EXPECT_TRUE (d.accept_button ().get_sensitive ());
	// Emptying the value turns the button off again: the rule is checked at each edit and not just
	// on the way to the first good state.
	d.value_entry (0)->set_text ("");
	EXPECT_FALSE (d.accept_button ().get_sensitive ());
	/* an optional parameter with no default starts off */
	ASSERT_TRUE (d.check_button (1));
	EXPECT_FALSE (d.check_button (1)->get_active ());
	EXPECT_FALSE (d.value_entry (1)->get_sensitive ());
	d.check_button (1)->set_active (true);
	EXPECT_TRUE (d.value_entry (1)->get_sensitive ());
	// is_set is what tells a switched-on optional parameter from one left out; its value may be
	// empty in both cases.
	EXPECT_TRUE (p[1]->is_set);

	/* preseeded values: no questions; the name from "x-script-name" */
	LuaScriptParamList q;
	q.push_back (LuaScriptParamPtr (new LuaScriptParam ("x-script-name", "", "Preset", false, true)));
	// Optional and without a value, and yet no questions are needed: just a required parameter
	// that is not yet given calls for the dialog.
	q.push_back (LuaScriptParamPtr (new LuaScriptParam ("opt", "Opt", "", true, false)));
	ScriptParameterDialog e ("Set Script Parameters", spi, reserved, q);
	EXPECT_EQ (e.name (), "Preset");
	EXPECT_FALSE (e.need_interaction ());
}

// Puts scripts into the user's folder, has the index read it, and looks at what the selector makes
// of them. First without a script called "Shortcut", then with one, and at the end for a type that
// may have no scripts at all.
TEST_F (LuaHost, SelectorOffersTheScriptsOfItsType)
{
	const std::string dir = LuaScripting::user_script_dir ();
	// Writes a small action with the given name and description. The stream closes when the
	// function returns, so the file is complete before the index reads it.
	auto write = [&] (std::string const& file, std::string const& name, std::string const& description) {
		std::ofstream f (dir + "/" + file);
		f << "velmor { [\"type\"] = \"EditorAction\", name = \"" << name << "\", author = \"Tester\", description = \"" << description << "\" }\n"
		     "function factory () return function () end end\n";
	};
	/* the index reads the folder in file-name order */
	write ("sel.lua", "Selectable", "picked");
	write ("sel_twin_a.lua", "Twin", "first twin");
	write ("sel_twin_b.lua", "Twin", "second twin");
	// The selector goes by the index and not by the folder, so files written or removed count just
	// after a refresh.
	LuaScripting::instance ().refresh ();
	Gtk::Window parent;
	{
		ScriptSelector s (parent, "Add Shortcut or Lua Script", LuaScriptInfo::EditorAction);
		/* "Shortcut" first, the separator, then the scripts; without a
		 * "Shortcut" script in the index the first row chooses nothing */
		EXPECT_EQ (s.script_list ().get_active_text (), "Shortcut");
		// The first row is chosen but stands for no script, so there is nothing that could be
		// accepted.
		EXPECT_FALSE (s.accept_button ().get_sensitive ());
		EXPECT_FALSE (s.script ());
		s.script_list ().set_active (1);
		// The selector's row test is asked directly, as a separator is a matter of drawing and
		// cannot be read from the list's text.
		EXPECT_TRUE (s.script_separator (s.script_list ().get_model (), s.script_list ().get_active ()));
		std::vector<std::string> rows;
		for (auto const& r : s.script_list ().get_model ()->children ()) {
			Glib::ustring t;
			// Column 0 holds the text the list shows.
			r.get_value (0, t);
			rows.push_back (t);
		}
		// Both files are listed though they have the same name, so neither row may be dropped as a
		// double.
		EXPECT_EQ (std::count (rows.begin (), rows.end (), "Twin"), 2);
		for (size_t i = 0; i < rows.size (); ++i) {
			if (rows[i] == "Selectable") {
				s.script_list ().set_active (i);
			}
		}
		// Has to hold before the script's fields are read in the lines below.
		ASSERT_TRUE (s.script ());
		EXPECT_EQ (s.script ()->name, "Selectable");
		EXPECT_EQ (s.author ().get_text (), "Tester");
		EXPECT_EQ (s.description ().get_text (), "picked");
		EXPECT_EQ (s.type ().get_text (), "EditorAction");
		EXPECT_TRUE (s.accept_button ().get_sensitive ());
		/* a row no script has (the separator) keeps the choice */
		s.script_list ().set_active (1);
		ASSERT_TRUE (s.script ());
		EXPECT_EQ (s.script ()->name, "Selectable");
		/* of two scripts with one name, the later in the index */
		for (size_t i = 0; i < rows.size (); ++i) {
			// The first of the two rows is taken, and still the script of the second file is
			// chosen below: the selector finds the script by the row's text, which is the same for
			// both, and not by the row's place.
			if (rows[i] == "Twin") {
				s.script_list ().set_active (i);
				break;
			}
		}
		ASSERT_TRUE (s.script ());
		EXPECT_EQ (s.script ()->path, dir + "/sel_twin_b.lua");
		EXPECT_EQ (s.description ().get_text (), "second twin");
	}

	/* a "Shortcut" script of the index is the first row, listed once; it hides
	 * the type and author rows, other scripts show them again */
	write ("sel_shortcut.lua", "Shortcut", "a menu action");
	LuaScripting::instance ().refresh ();
	{
		ScriptSelector s (parent, "Add Shortcut or Lua Script", LuaScriptInfo::EditorAction);
		// Counts the rows with that text, since the row that is there in any case and the script
		// from the index could both be listed.
		int shortcuts = 0;
		for (auto const& r : s.script_list ().get_model ()->children ()) {
			Glib::ustring t;
			r.get_value (0, t);
			shortcuts += t == "Shortcut";
		}
		EXPECT_EQ (shortcuts, 1);
		// Now the first row stands for a real script, so the dialog opens with a choice made and
		// can be accepted at once.
		ASSERT_TRUE (s.script ());
		EXPECT_EQ (s.script ()->name, "Shortcut");
		EXPECT_EQ (s.description ().get_text (), "a menu action");
		EXPECT_TRUE (s.accept_button ().get_sensitive ());
		EXPECT_FALSE (s.type ().get_visible ());
		EXPECT_FALSE (s.author ().get_visible ());
		// Row 0 is "Shortcut" and row 1 the separator, so row 2 is the first ordinary script.
		s.script_list ().set_active (2);
		EXPECT_TRUE (s.type ().get_visible ());
		EXPECT_TRUE (s.author ().get_visible ());
		/* a script whose file went since the index was read cannot be added */
		unlink ((dir + "/sel_shortcut.lua").c_str ());
		s.script_list ().set_active (0);
		// The choice itself still works, as the index remembers the script. The button is what
		// stops the user, because the file behind it can no longer be read.
		EXPECT_EQ (s.script ()->name, "Shortcut");
		EXPECT_FALSE (s.accept_button ().get_sensitive ());
	}
	// The shortcut's file is already gone from the step above, so three are left to remove.
	for (char const* f : { "sel.lua", "sel_twin_a.lua", "sel_twin_b.lua" }) {
		unlink ((dir + "/" + f).c_str ());
	}
	// Without this the index would go on listing scripts whose files are gone, and later tests
	// would see them.
	LuaScripting::instance ().refresh ();
	/* no scripts of the type: nothing chosen, nothing to add */
	ScriptSelector hooks (parent, "Add Lua Callback Hook", LuaScriptInfo::EditorHook);
	// Asked for and not taken for granted: hook scripts may be installed beside the user's own,
	// and then the selector has something to choose.
	if (LuaScripting::instance ().scripts (LuaScriptInfo::EditorHook).empty ()) {
		EXPECT_FALSE (hooks.script ());
		EXPECT_FALSE (hooks.accept_button ().get_sensitive ());
	}
}

// A message box stops the script until it is answered, so the answer has to be arranged
// beforehand: a timer looks for the box by its title and responds, while the script waits in the
// box's own main loop.
TEST_F (LuaHost, ScriptMessageBoxesAnswerWithTheButtonPressed)
{
	LuaState lua (true, true);
	LuaInstance::register_classes (lua.state (), true);
	std::vector<std::string> out;
	lua.set_print ([&] (std::string const& s) { out.push_back (s); });
	ASSERT_EQ (lua.do_command ("print (LuaDialog.Response.None, LuaDialog.ButtonType.OK_Cancel, LuaDialog.MessageType.Warning)"), 0);
	// The numbers that scripts see. They are not GTK's response numbers, so each answer is
	// translated on its way back to the script.
	EXPECT_EQ (out.back (), "-1\t4\t1");
	EXPECT_NE (lua.do_command ("LuaDialog.Response.None = 3"), 0);

	/* the answer as the user gives it: the box's buttons, or the window closed */
	struct Case {
		// The name of the button set, pasted into the script after "LuaDialog.ButtonType.".
		char const* buttons;
		int response;
		char const* printed;
	} const cases[] = {
		{ "Yes_No", Gtk::RESPONSE_YES, "3" },
		{ "Yes_No", Gtk::RESPONSE_NO, "4" },
		{ "OK_Cancel", Gtk::RESPONSE_CANCEL, "1" },
		{ "Close", Gtk::RESPONSE_CLOSE, "2" },
		{ "OK", Gtk::RESPONSE_DELETE_EVENT, "-1" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.buttons);
		const int response = c.response;
		// Arranged before the script runs, because do_command does not return until the box has
		// been answered. The response is captured by value, so the timer does not depend on this
		// round of the loop.
		Glib::signal_timeout ().connect_once ([response] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w)) {
					// Other windows of the program may be open as well. The title picks out this
					// box, and being visible rules out one that was answered earlier and still
					// exists.
					if (d->get_visible () && d->get_title () == "Asked") {
						d->response (response);
					}
				}
			}
		}, 50);
		ASSERT_EQ (lua.do_command (std::string ("print (LuaDialog.Message ('Asked', '<b>Sure?</b>', LuaDialog.MessageType.Question, LuaDialog.ButtonType.") + c.buttons + "):run ())"), 0);
		// Yes becomes 3, No 4, Cancel 1 and Close 2. A box closed without a button gives -1, the
		// number of Response.None, so a script can tell that from an answer.
		EXPECT_EQ (out.back (), c.printed);
	}
}

TEST_F (LuaHost, ClosingAScriptsProgressWindowCancelsIt)
{
	LuaState lua (true, true);
	LuaInstance::register_classes (lua.state (), true);
	std::vector<std::string> out;
	lua.set_print ([&] (std::string const& s) { out.push_back (s); });
	/* without Cancel: no button, never cancelled; the fraction in range fills the bar */
	ASSERT_EQ (lua.do_command ("pw = LuaDialog.ProgressWindow ('Working', false) print (pw:progress (0.5, 'half'), pw:canceled ())"), 0);
	// Both the call that reports the progress and the one that asks about cancelling say false:
	// half way is within range and nobody has cancelled.
	EXPECT_EQ (out.back (), "false\tfalse");
	// The window is collected before the next one is made under the same global.
	ASSERT_EQ (lua.do_command ("pw:done () pw = nil collectgarbage ()"), 0);

	/* with Cancel: a script looping on progress stops once the window is closed */
	bool closed = false;
	// Fires while the script loops. The script itself does not hand control to the main loop, so
	// progress has to do so, or the timer would not come up and the window could not be closed.
	Glib::signal_timeout ().connect_once ([&closed] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (w->get_visible () && w->get_title () == "Looping") {
				// A delete event is what a window gets when the user closes it. Passing one
				// through GTK's own dispatch runs the same handlers, whereas hiding the window
				// from here would go past them.
				GdkEvent* ev = gdk_event_new (GDK_DELETE);
				// gdk_event_free gives up a reference to the event's window, so one is taken for
				// it; the window would otherwise lose a reference that it still needs.
				ev->any.window = GDK_WINDOW (g_object_ref (w->get_window ()->gobj ()));
				gtk_main_do_event (ev);
				gdk_event_free (ev);
				closed = true;
			}
		}
	}, 100);
	// The bound of two million steps is there for the failing case: a window that is not cancelled
	// would otherwise keep the script, and with it the test, in the loop for good. The -1 lies
	// outside the bar's range, so this call reports a text without a fraction.
	ASSERT_EQ (lua.do_command ("pw = LuaDialog.ProgressWindow ('Looping', true) local n = 0\n"
	                           "while not pw:progress (-1, 'n ' .. n) and n < 2000000 do n = n + 1 end\n"
	                           "print (pw:canceled (), n < 2000000) pw:done ()"),
	          0);
	EXPECT_TRUE (closed);
	// The second value says that the loop ended before the bound, so it was the closing that
	// stopped it.
	EXPECT_EQ (out.back (), "true\ttrue");
}

// One dialog with the common kinds of rows is built once and run twice, accepted and then
// cancelled. The answer is a table by the rows' keys, or nil for a cancel, and it carries the
// values behind the labels and not the labels.
TEST_F (LuaHost, ScriptBuiltDialogsAnswerWithTheirValuesOrNil)
{
	LuaState lua (true, true);
	LuaInstance::register_classes (lua.state (), true);
	std::vector<std::string> out;
	lua.set_print ([&] (std::string const& s) { out.push_back (s); });
	// The last two rows are there for the edge cases. An entry without a key can have no place in
	// the answer, and a row of an unknown type is left out, so that `r.x` is nil in the accepted
	// answer.
	const std::string dialog = "d = LuaDialog.Dialog ('Asking', {\n"
	                           "  { type = 'heading', title = 'Settings' },\n"
	                           "  { type = 'entry', key = 'name', title = 'Name', default = 'Bass' },\n"
	                           "  { type = 'checkbox', key = 'loud', title = 'Loud', default = true },\n"
	                           "  { type = 'number', key = 'count', title = 'Count', min = 1, max = 8, default = 3 },\n"
	                           "  { type = 'dropdown', key = 'kind', title = 'Kind', values = { ['Audio'] = 1, ['MIDI'] = 2 }, default = 'MIDI' },\n"
	                           "  { type = 'radio', key = 'side', title = 'Side', values = { ['Left'] = 'l', ['Right'] = 'r' }, default = 'Right' },\n"
	                           "  { type = 'entry', title = 'No key' },\n"
	                           "  { type = 'bogus', key = 'x', title = 'Dropped' },\n"
	                           "})";
	ASSERT_EQ (lua.do_command (dialog), 0);
	// The same dialog object is run a second time, so running it once must not use it up.
	for (int response : { (int) Gtk::RESPONSE_ACCEPT, (int) Gtk::RESPONSE_CANCEL }) {
		Glib::signal_timeout ().connect_once ([response] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w)) {
					if (d->get_visible () && d->get_title () == "Asking") {
						d->response (response);
					}
				}
			}
		}, 50);
		// The script itself tells the two outcomes apart, as reading a field of nil would be an
		// error.
		ASSERT_EQ (lua.do_command ("local r = d:run () if r then print (r.name, r.loud, r.count, r.kind, r.side, r.x) else print (r) end"), 0);
		// The dropdown chose the label "MIDI" and answers with its value 2, the radio button
		// "Right" answers "r", and the number 3 comes back as the float 3.0.
		EXPECT_EQ (out.back (), response == Gtk::RESPONSE_ACCEPT ? "Bass\ttrue\t3.0\t2\tr\tnil" : "nil");
	}
}

namespace {

/* the label shown by the first dropdown button inside a widget */
std::string
dropdown_label (Gtk::Widget& w)
{
	// Walks down from the widget and stops at the first dropdown. A dropdown is not searched any
	// further, so the text is that of the button and not of something inside it.
	if (VelmorWidgets::VelmorDropdown* dd = dynamic_cast<VelmorWidgets::VelmorDropdown*> (&w)) {
		return dd->get_text ();
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* child : c->get_children ()) {
			const std::string l = dropdown_label (*child);
			// "?" means that nothing was found below this child. An empty text is a real answer,
			// as a dropdown without leaves shows one, so emptiness cannot serve as the sign.
			if (l != "?") {
				return l;
			}
		}
	}
	return "?";
}

} // namespace

/* A dropdown over nested values lists its keys sorted, tables as submenus;
 * without a "default" the first leaf in that order is chosen, with one that
 * leaf, and a tree without leaves answers nil. */
TEST_F (LuaHost, ScriptBuiltDropdownsChooseTheFirstLeafUnlessGivenADefault)
{
	// Each case builds a dialog with one dropdown, reads its label while the dialog is open,
	// accepts it and compares label and value. Keys are taken in sorted order: "a", "sub", "x"
	// gives "a" with 3, while in "sub", "z" the submenu comes first, and inside it "b" before "y",
	// which gives "b" with 4.
	LuaState lua (true, true);
	LuaInstance::register_classes (lua.state (), true);
	std::vector<std::string> out;
	lua.set_print ([&] (std::string const& s) { out.push_back (s); });
	struct Case {
		const char* values;
		// Null leaves the key "default" out of the script altogether, which is not the same as
		// naming a default that does not exist. Both end at the first leaf.
		const char* dflt;
		const char* shown;
		const char* answer;
	};
	const Case cases[] = {
		{ "{ x = 1, sub = { y = 2 }, a = 3 }", nullptr, "a", "3" },
		{ "{ x = 1, sub = { y = 2 }, a = 3 }", "y", "y", "2" },
		{ "{ x = 1, sub = { y = 2 }, a = 3 }", "none-such", "a", "3" },
		{ "{ sub = { y = 2, b = 4 }, z = 1 }", nullptr, "b", "4" },
		{ "{ sub = {} }", nullptr, "", "nil" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.values) + " / " + (c.dflt ? c.dflt : "-"));
		ASSERT_EQ (lua.do_command (std::string ("d = LuaDialog.Dialog ('Choosing', { { type = 'dropdown', key = 'v', title = 'V', values = ") + c.values +
		                           (c.dflt ? std::string (", default = '") + c.dflt + "'" : std::string ()) + " } })"),
		           0);
		// Keeps its "?" when the timer finds no dialog, which no case expects.
		std::string shown = "?";
		Glib::signal_timeout ().connect_once ([&shown] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w)) {
					if (d->get_visible () && d->get_title () == "Choosing") {
						// The label has to be read before the response, since the next command
						// drops the dialog.
						shown = dropdown_label (*d);
						d->response (Gtk::RESPONSE_ACCEPT);
					}
				}
			}
		}, 50);
		// With no leaf to choose the answer has no `v`, and nil is printed. The dialog is
		// collected at the end of the script, so that the next case's timer does not meet two
		// dialogs with one title.
		ASSERT_EQ (lua.do_command ("local r = d:run () print (r and r.v) d = nil collectgarbage ()"), 0);
		EXPECT_EQ (shown, c.shown);
		EXPECT_EQ (out.back (), c.answer);
	}
}

namespace {

/* an action whose icon painter fills its square with a colour and draws a
 * border of the colour it is given */
std::string
icon_action (std::string const& name, std::string const& rgb)
{
	// The painter leaves two globals in the interpreter of the actions: `painted`, the number of
	// times it ran, and `kept`, the context it was handed. The second lets another action try to
	// draw with that context after the painting is over.
	return action (name, "", "function icon (args) return function (ctx, w, h, fg) ctx:set_source_rgb (" + rgb +
	                             ") ctx:rectangle (0, 0, w, h) ctx:fill () painted = (painted or 0) + 1 kept = ctx end end");
}

/* the colour (0xRRGGBB) at (x, y) of what a widget shows */
uint32_t
shown_pixel (Gtk::Widget& w, int x, int y)
{
	// Reads one pixel from the window the widget is drawn in. The allocation's corner is added
	// because a widget without a window of its own shares its parent's, where (0, 0) is not the
	// widget's corner.
	GdkPixbuf* pb = gdk_pixbuf_get_from_drawable (nullptr, GDK_DRAWABLE (w.get_window ()->gobj ()), nullptr, w.get_allocation ().get_x () + x,
	                                              w.get_allocation ().get_y () + y, 0, 0, 1, 1);
	// The value has its top byte set, which no 0xRRGGBB colour has, so a failed reading compares
	// unequal to whatever colour a test looks for.
	if (!pb) {
		return 0xffffffffu;
	}
	guchar const* p = gdk_pixbuf_get_pixels (pb);
	// The pixel's bytes come as red, green and blue, so they are shifted into one number: pure
	// red, 255, 0, 0, gives 0xff0000.
	const uint32_t c = (p[0] << 16) | (p[1] << 8) | p[2];
	g_object_unref (pb);
	return c;
}

} // namespace

// Checks the painter first on an image of its own, where each pixel is known, and then in a real
// button on the screen. The last part follows an empty slot, whose button has to look off and
// still take the click that assigns a script to it.
TEST_F (LuaHost, IconPaintersDrawTheirSlotsButtonsAndEmptySlotsStayAssignable)
{
	ASSERT_TRUE (li ()->set_lua_action (2, "Red", icon_action ("Red", "1, 0, 0"), LuaScriptParamList ()));
	ASSERT_TRUE (li ()->set_lua_action (3, "Plain", action ("Plain", ""), LuaScriptParamList ()));
	EXPECT_TRUE (li ()->lua_action_has_icon (2));
	EXPECT_FALSE (li ()->lua_action_has_icon (3));
	// Slot 9 is empty, so the question may be asked of a slot without a script and is answered
	// with no.
	EXPECT_FALSE (li ()->lua_action_has_icon (9));

	/* the painter draws on the context it is handed, at the size asked for */
	cairo_surface_t* img = cairo_image_surface_create (CAIRO_FORMAT_RGB24, 20, 20);
	cairo_t* cr = cairo_create (img);
	// Blue beneath, red from the painter: a pixel then says whether the painter drew there, and
	// the blue source left in the context is used for the check further down.
	cairo_set_source_rgb (cr, 0, 0, 1);
	cairo_paint (cr);
	// The painter is told a size of 10 by 10 and fills that square from the corner, so (5, 5)
	// turns red while (15, 15) keeps its blue.
	li ()->render_icon (2, cr, 10, 10, 0xffffffff);
	li ()->render_icon (3, cr, 20, 20, 0xffffffff); /* no painter: nothing */
	cairo_surface_flush (img);
	auto at = [&] (int x, int y) {
		// This image format leaves the top byte of a pixel undefined, so it is masked off before
		// the comparison.
		return *reinterpret_cast<uint32_t*> (cairo_image_surface_get_data (img) + y * cairo_image_surface_get_stride (img) + 4 * x) & 0xffffff;
	};
	EXPECT_EQ (at (5, 5), 0xff0000u);
	EXPECT_EQ (at (15, 15), 0x0000ffu);
	/* the caller's context is as it was (no source left behind) */
	cairo_rectangle (cr, 12, 12, 2, 2);
	// Fills a square without setting a source first, so the colour is the one the context had
	// before the icons were drawn. Red here would mean that the painter's source had leaked out to
	// the caller.
	cairo_fill (cr);
	cairo_surface_flush (img);
	EXPECT_EQ (at (12, 12), 0x0000ffu);
	cairo_destroy (cr);
	cairo_surface_destroy (img);

	/* a painter that keeps its context cannot draw with it later */
	ASSERT_TRUE (li ()->set_lua_action (4, "Late", action ("Late", "kept:paint ()"), LuaScriptParamList ()));
	// `kept` is the context from the painting above, held by the script beyond its time. Using it
	// has to be an error in the script, since the real context may be destroyed by then, as it is
	// here.
	EXPECT_FALSE (li ()->call_lua_action (4));

	/* the application bar's buttons: the icon in place of the text */
	Gtk::Window win;
	Gtk::HBox box;
	// Both buttons go into one window, one for a filled slot with a painter and one for an empty
	// slot.
	LuaActionButton with_icon, empty;
	box.pack_start (with_icon, false, false);
	box.pack_start (empty, false, false);
	win.add (box);
	// Slot 2 again, under its action's number: "script-3". The icon is tied to the slot separately
	// below, by the number that starts from 0.
	with_icon.set_related_action (ActionManager::get_action ("LuaAction", "script-3", false));
	with_icon.set_text ("R");
	// A fixed size, so that the middle of the button is known to be at about (20, 15), where the
	// pixel is read.
	with_icon.set_size_request (40, 30);
	with_icon.set_icon_slot (2);
	empty.set_related_action (ActionManager::get_action ("LuaAction", "script-8", false));
	empty.set_text ("8");
	win.show_all ();
	// Mapped is asked first: before that there may be no window to read from. The pixel is waited
	// for as well, because a mapped button need not be drawn yet.
	ASSERT_TRUE (wait_for ([&] { return with_icon.is_mapped () && shown_pixel (with_icon, 20, 15) == 0xff0000u; }, 3000));
	EXPECT_NE (shown_pixel (with_icon, 1, 1), 0xff0000u); /* the body around it */

	/* an empty slot's action is off, its button looks so and still takes a right click */
	EXPECT_FALSE (ActionManager::get_action ("LuaAction", "script-8", false)->is_sensitive ());
	// The widget itself stays on although its action is off. GTK gives no clicks to an insensitive
	// widget, and then the empty slot could not be assigned from its button.
	EXPECT_TRUE (empty.is_sensitive ());
	EXPECT_TRUE (empty.visual_state () & Zedor2ezu::Insensitive);
	ASSERT_TRUE (li ()->set_lua_action (7, "Eight", action ("Eight", ""), LuaScriptParamList ()));
	// The look follows the slot at once, by the host's announcement and without the button being
	// told, and below it goes back when the slot is emptied.
	EXPECT_FALSE (empty.visual_state () & Zedor2ezu::Insensitive);
	li ()->remove_lua_action (7);
	EXPECT_TRUE (empty.visual_state () & Zedor2ezu::Insensitive);
	EXPECT_TRUE (empty.is_sensitive ());
}

namespace {

/* an interpreter as the console has it: every binding, the editor and the
 * session as globals */
struct GuiScript {
	// The classes have to be registered before the editor is pushed, as the push looks up the
	// binding of its class. The push leaves the editor on the Lua stack, and lua_setglobal takes
	// it off again and names it.
	explicit GuiScript (bool sandbox) : lua (true, sandbox)
	{
		lua.set_print ([this] (std::string const& s) { printed.push_back (s); });
		LuaInstance::register_classes (lua.state (), sandbox);
		luabinder::Stack<PublicEditor*>::push (lua.state (), PublicEditor::instance ());
		lua_setglobal (lua.state (), "Editor");
		LuaBindings::set_session (lua.state (), session);
	}
	std::string eval (std::string const& expr)
	{
		// Cleared first, so an expression that prints nothing gives an empty text and not the
		// result of the one before. tostring turns nil and booleans into text, which lets the
		// tables of expected values hold plain strings; a failing expression gives "error".
		printed.clear ();
		if (lua.do_command ("print (tostring (" + expr + "))") != 0) {
			return "error";
		}
		return printed.empty () ? std::string () : printed.back ();
	}
	bool runs (std::string const& code) { return lua.do_command (code) == 0; }

	// Destroyed after `printed`, since members go in reverse order, so nothing should print while
	// the interpreter is being closed.
	LuaState lua;
	std::vector<std::string> printed;
};

} // namespace

// A broad look at the bindings through Lua itself: methods are "function", classes are "table",
// and constants give their numbers. The two http_get lines name a file: and an ftp: address, which
// are answered with an empty text and not with the contents.
TEST_F (LuaHost, TheGuiBindingTableHasItsNamesAndTheirKinds)
{
	GuiScript g (false);
	struct {
		char const* expr;
		char const* value;
	} const cases[] = {
		/* the editor and its editing context, through the editor object */
		{ "type (Editor.access_action)", "function" },
		{ "type (Editor.set_toggleaction)", "function" },
		{ "type (Editor.get_track_views)", "function" },
		{ "type (Editor.rtav_from_route)", "function" },
		{ "type (Editor.add_location_mark)", "function" },
		{ "type (Editor.mouse_add_new_marker)", "function" },
		{ "type (Editor.get_selection_extents)", "function" },
		{ "type (Editor.set_mouse_mode)", "function" },
		{ "type (Editor.get_grid_type_as_beats)", "function" },
		{ "type (Editor.find_marker_from_location_id)", "function" },
		{ "type (Editor.get_nudge_distance)", "function" },
		{ "type (Editor.show_track_in_display)", "function" },
		{ "type (Editor.maximise_editing_space)", "function" },
		{ "type (Editor.restore_editing_space)", "function" },
		{ "type (Editor.do_import)", "function" },
		{ "type (Editor.do_embed)", "function" },
		{ "type (Editor.clear_grouped_playlists)", "function" },
		{ "type (Editor.new_playlists_for_grouped_tracks)", "function" },
		{ "type (Editor.toggle_meter_updating)", "function" },
		{ "type (Editor:get_selection ().time.start_time)", "function" },
		{ "type (Editor:get_selection ().tracks.routelist)", "function" },
		{ "type (Editor:get_selection ().markers.size)", "function" },
		{ "type (Editor:get_selection ().points.size)", "function" },
		{ "type (Editor:get_selection ().regions.regionlist)", "function" },
		{ "type (VelmorUI.TimeAxisView)", "table" },
		{ "type (VelmorUI.RouteTimeAxisView)", "table" },
		{ "type (VelmorUI.MidiTimeAxisView)", "table" },
		{ "type (VelmorUI.RegionView)", "table" },
		{ "type (VelmorUI.VelmorMarkerList)", "table" },
		{ "type (VelmorUI.SelectionList)", "table" },
		{ "type (VelmorUI.PointSelection)", "table" },
		{ "type (VelmorUI.config ().flat_buttons)", "boolean" },
		{ "VelmorUI.config ().font_scale == VelmorUI.config ():get_font_scale ()", "true" },
		/* the enumerations */
		{ "VelmorUI.InsertAt.First", "0" },
		{ "VelmorUI.InsertAt.BeforeSelection", "1" },
		{ "VelmorUI.SelectionOp.Extend", "4" },
		{ "VelmorUI.SelectionOp.Toggle", "2" },
		{ "VelmorUI.MarkerType.PunchOut", "12" },
		{ "VelmorUI.MarkerType.SessionStart", "4" },
		{ "VelmorUI.TrackHeightMode.HeightPerLane", "2" },
		{ "VelmorUI.Gtk.WindowPosition.CenterOnParent", "4" },
		{ "Editing.GridTypeCDFrame", "20" },
		{ "Editing.GridTypeBeatDiv3", "8" },
		{ "Editing.ImportAsTrigger", "3" },
		{ "Editing.MouseContent", "6" },
		{ "Editing.ZoomFocusEdit", "5" },
		{ "Editing.NeverBottomPane", "3" },
		{ "Editing.WithMIDNAM", "1" },
		{ "Keyboard.PrimaryModifier == Keyboard.primary_modifier ()", "true" },
		{ "Cairo.Operator.Add", "12" },
		{ "LuaDialog.Response.None", "-1" },
		/* free functions */
		{ "VelmorUI.translate_order (VelmorUI.InsertAt.First)", "0" },
		{ "#VelmorUI.processor_selection ():table ()", "0" },
		{ "VelmorUI.http_get ('file:///etc/passwd')", "" },
		{ "VelmorUI.http_get ('ftp://localhost/x')", "" },
	};
	// The expression is put into the failure message, as a mere pair of values would not say which
	// line of the table was meant.
	for (auto const& c : cases) {
		EXPECT_EQ (g.eval (c.expr), c.value) << c.expr;
	}
	/* constants stay as they are */
	for (char const* bad : { "Editing.GridTypeBar = 7", "VelmorUI.InsertAt.Last = 0", "Keyboard.PrimaryModifier = 0", "VelmorUI.config ().sandbox_all_lua_scripts = true" }) {
		// Assigning must be an error and not be swallowed, so that a script that tries it learns
		// that nothing has changed.
		EXPECT_FALSE (g.runs (bad)) << bad;
	}
	// The values are read again after the attempts: an assignment could raise its error and still
	// have gone through.
	EXPECT_EQ (g.eval ("Editing.GridTypeBar"), "1");
	EXPECT_FALSE (UIConfiguration::instance ().get_sandbox_all_lua_scripts ());

	/* a variable of Keyboard is the program's own */
	const uint32_t copy = Zedor2ezu::Keyboard::CopyModifier;
	ASSERT_TRUE (g.runs ("Keyboard.CopyModifier = 8"));
	// The change made in Lua is seen in the program's variable, so the script writes to that
	// variable itself and not to a copy in the interpreter.
	EXPECT_EQ (Zedor2ezu::Keyboard::CopyModifier, 8u);
	// Put back from the C++ side and then read through Lua, which covers the other direction.
	// Later tests need the old modifier as well.
	Zedor2ezu::Keyboard::CopyModifier = copy;
	EXPECT_EQ (g.eval ("Keyboard.CopyModifier"), std::to_string (copy));

	/* the list of actions, by group, without the menus' own */
	ASSERT_TRUE (g.runs ("al = VelmorUI.actionlist ()"));
	// These two groups hold the menus' own entries, which do nothing useful when a script runs
	// them. "Common" is an ordinary group and has to be there as a table.
	EXPECT_EQ (g.eval ("al.Main_menu"), "nil");
	EXPECT_EQ (g.eval ("al.ProcessorMenu"), "nil");
	EXPECT_EQ (g.eval ("type (al.Common)"), "table");

	/* a sandboxed interpreter has the same classes, fetches nothing and has no forkexec */
	GuiScript s (true);
	EXPECT_EQ (s.eval ("type (Editor.access_action)"), "function");
	// Either way of keeping it out will do: the sandbox may take away "os" as a whole or just this
	// function.
	EXPECT_EQ (s.eval ("os == nil or os.forkexec == nil"), "true");
	EXPECT_EQ (g.eval ("type (os.forkexec)"), "function");
}

namespace {

/* the GUI options scripts reach, each by "get_", "set_" and its own name */
char const* const gui_options[] = {
	"icon_set", "ui_rc_file", "ui_font_family", "color_file", "flat_buttons", "boxy_buttons", "blink_rec_arm",
	"blink_alert_indicators", "waveform_gradient_depth", "timeline_item_gradient_depth",
	"all_floating_windows_are_dialogs", "floating_monitor_section", "transients_follow_front",
	"allow_to_resize_init_dialog", "color_regions_using_track_color", "use_route_color_widely",
	"vertical_region_gap", "editor_stereo_only_meters", "show_waveform_clipping", "lock_gui_after_seconds",
	"screen_saver_mode", "sensitize_playhead", "draggable_playhead_speed", "extra_ui_extents_time",
	"new_automation_points_on_lane", "automation_edit_cancels_auto_hide", "keyboard_layout",
	"keyboard_layout_name", "default_bindings", "vkeybd_layout", "only_copy_imported_files", "autoplay_files",
	"autoplay_clips", "highlight_auditioned_clips", "default_narrow_ms", "name_new_markers",
	"rubberbanding_snaps_to_grid", "font_scale", "show_waveforms", "show_waveforms_while_recording",
	"waveform_scale", "waveform_shape", "update_editor_during_summary_drag", "vsummary_uses_track_colors",
	"never_display_periodic_midi", "sound_midi_notes", "select_last_drawn_note_only",
	"exclusive_solo_selects_route", "show_plugin_scan_window", "show_manager_if_plugins_are_missing",
	"show_zoom_tools", "use_mouse_position_as_zoom_focus_on_scroll",
	"use_time_rulers_to_zoom_with_vertical_drag", "preview_video_frame_on_drag",
	"use_double_click_to_zoom_to_selection", "widget_prelight", "use_tooltips", "render_plus_hints",
	"mixer_strip_visibility", "allow_non_quarter_pulse", "show_region_gain", "show_region_xrun_markers",
	"show_region_cue_markers", "show_name_highlight", "primary_clock_delta_mode", "secondary_clock_delta_mode",
	"clock_display_limit", "show_track_meters", "follow_edits", "after_section_op", "super_rapid_clock_update",
	"autoscroll_editor", "link_region_and_track_selection", "meter_hold", "meter_vu_standard",
	"meter_line_up_level", "meter_line_up_din", "input_meter_layout", "input_meter_scopes", "meter_peak",
	"meter_style_led", "show_editor_meter", "show_toolbar_recpunch", "show_toolbar_monitoring",
	"show_toolbar_selclock", "show_toolbar_latency", "show_toolbar_cuectrl", "show_toolbar_monitor_info",
	"show_toolbar_sync", "show_mini_timeline", "show_secondary_clock", "waveform_clip_level", "buggy_gradients",
	"cairo_image_surface", "nsgl_view_mode", "waveform_cache_size", "recent_session_sort",
	"save_export_analysis_image", "save_export_mixer_screenshot", "open_gui_after_adding_plugin",
	"open_gui_after_creating_instrument_track", "plugin_gui_behavior", "show_inline_display_by_default",
	"max_plugin_chart", "max_plugin_recent", "max_active_rta", "prefer_inline_over_gui", "max_inline_controls",
	"action_table_columns", "hide_splash_screen", "check_announcements", "use_wm_visibility",
	"use_palette_for_new_track", "use_palette_for_new_bus", "use_palette_for_new_vca",
	"stripable_color_palette", "use_note_bars_for_velocity", "show_snapped_cursor", "snap_threshold",
	"ruler_granularity", "snap_target", "snap_to_marks", "snap_to_playhead", "snap_to_region_sync",
	"snap_to_region_start", "snap_to_region_end", "show_selection_marker", "show_grids_ruler",
	"rulers_follow_grid", "grid_follows_internal", "show_region_name", "time_axis_name_ellipsize_mode",
	"one_plugin_window_only", "default_lower_midi_note", "default_upper_midi_note",
	"ask_before_closing_last_window", "ask_cut_copy_section_tempo_map", "freesound_dir", "max_note_height",
	"prefer_tap_tempo", "sandbox_all_lua_scripts", "update_action_scripts", "use_cocoa_invalidation",
	"region_edit_disposition", "drag_sensitivity", "default_window_position", "default_midi_note_color_mode",
	"use_cross_cursor", "show_on_cue_page", "insert_at_position", "note_name_display",
	"scroll_velocity_editing", "no_strobe", "praxel_screen_height_warning", "praxel_num_strip_elems",
	"praxel_strip_scale", "show_toolbar_lookahead",
};

/* the editor's own names */
char const* const editor_names[] = {
	"consider_auditioning", "new_region_from_selection", "separate_region_from_selection",
	"get_selection_extents", "current_mixer_stripable", "set_selection", "play_selection", "play_with_preroll",
	"maybe_locate_with_edit_preroll", "goto_nth_marker", "add_location_from_playhead_cursor",
	"remove_location_at_playhead_cursor", "add_location_mark", "mouse_add_new_marker", "update_grid",
	"remove_tracks", "set_loop_range", "set_punch_range", "effective_mouse_mode", "do_import", "do_embed",
	"export_audio", "stem_export", "export_selection", "export_range", "quick_export", "clear_playlist",
	"clear_grouped_playlists", "new_playlists_for_grouped_tracks", "new_playlists_for_all_tracks",
	"new_playlists_for_armed_tracks", "new_playlists_for_selected_tracks", "select_all_visible_lanes",
	"select_all_tracks", "deselect_all", "set_selected_track", "ensure_time_axis_view_is_visible",
	"hide_track_in_display", "show_track_in_display", "set_visible_track_count", "fit_selection",
	"regionview_from_region", "set_stationary_playhead", "stationary_playhead", "set_follow_playhead",
	"follow_playhead", "dragging_playhead", "leftmost_sample", "current_page_samples", "visible_canvas_height",
	"temporal_zoom_step", "override_visible_track_count", "scroll_tracks_down_line", "scroll_tracks_up_line",
	"scroll_down_one_track", "scroll_up_one_track", "remove_last_capture", "maximise_editing_space",
	"restore_editing_space", "toggle_meter_updating", "get_paste_offset", "toggle_ruler_video",
	"toggle_quivara_proc", "get_videotl_bar_height", "set_video_timeline_height", "get_track_views",
	"rtav_from_route", "center_screen", "get_smart_mode", "get_pointer_position", "access_action",
	"set_toggleaction",
};


/* Editing's names, each group counting from 0 */
std::vector<std::vector<char const*>> const editing_groups = {
	{ "GridTypeNone", "GridTypeBar", "GridTypeBeat", "GridTypeBeatDiv2", "GridTypeBeatDiv4", "GridTypeBeatDiv8", "GridTypeBeatDiv16",
	  "GridTypeBeatDiv32", "GridTypeBeatDiv3", "GridTypeBeatDiv6", "GridTypeBeatDiv12", "GridTypeBeatDiv24", "GridTypeBeatDiv5",
	  "GridTypeBeatDiv10", "GridTypeBeatDiv20", "GridTypeBeatDiv7", "GridTypeBeatDiv14", "GridTypeBeatDiv28", "GridTypeTimecode",
	  "GridTypeMinSec", "GridTypeCDFrame" },
	{ "SnapOff", "SnapNormal", "SnapMagnetic" },
	{ "MouseObject", "MouseRange", "MouseCut", "MouseTimeFX", "MouseGrid", "MouseDraw", "MouseContent" },
	{ "ZoomFocusLeft", "ZoomFocusRight", "ZoomFocusCenter", "ZoomFocusPlayhead", "ZoomFocusMouse", "ZoomFocusEdit" },
	{ "FollowPlayhead", "ShowMeasures", "ShowWaveforms", "ShowWaveformsRecording" },
	{ "ImportAsRegion", "ImportToTrack", "ImportAsTrack", "ImportAsTrigger" },
	{ "ImportAtTimestamp", "ImportAtEditPoint", "ImportAtPlayhead", "ImportAtStart" },
	{ "ImportDistinctFiles", "ImportMergeFiles", "ImportSerializeFiles", "ImportDistinctChannels" },
	{ "Always", "WithMIDNAM", "Never" },
	{ "BottomPaneOnly", "OpenBottomPane", "PreferBottomPane", "NeverBottomPane" },
};

// What a list offers that scripts may read but not change. The lists that can be changed have
// these names too and some more.
std::vector<char const*> const const_list_names = { "empty", "size", "reverse", "front", "back", "iter", "table" };

} // namespace

// Goes through the names one by one and asks the binding layer for their kind, which finds a
// member without calling it. That matters, as many of these methods would change the session, and
// others need arguments. Afterwards the enumerations are compared by value, since a shifted number
// would not show in a kind.
TEST_F (LuaHost, EveryNameOfTheGuiBindingTableIsThereWithItsKind)
{
	GuiScript g (false);
	lua_State* L = g.lua.state ();
	using luabinder::class_info;
	using luabinder::ClassInfo;

	/* the classes' own names and kinds */
	struct Names {
		// A label for the failure messages. The lookup goes by `info`, so two classes may appear
		// under similar names, as the two region views do.
		char const* cls;
		ClassInfo const* info;
		std::vector<std::string> functions;
		std::vector<std::string> properties;
	};
	// The order is used further down, where two entries are reached by their place: the editor is
	// number 12 and the options class number 13, counted from 0.
	std::vector<Names> classes = {
		{ "VelmorMarker", &class_info<VelmorMarker> (), { "name", "position", "_type" }, {} },
		{ "TimeAxisView", &class_info<TimeAxisView> (), { "to_midi_time_axis_view", "order", "y_position", "effective_height", "current_height", "set_height" }, {} },
		{ "MidiTimeAxisView", &class_info<MidiTimeAxisView> (), { "add_region" }, {} },
		{ "TimeAxisViewItem", &class_info<TimeAxisViewItem> (), { "get_time_axis_view" }, {} },
		{ "RegionView", &class_info<RegionView> (), { "to_audioregionview", "show_region_editor", "hide_region_editor" }, {} },
		{ "RegionView (audio)", &class_info<AudioRegionView> (), { "set_region_gain_line", "set_region_fx_line" }, {} },
		{ "RouteTimeAxisView", &class_info<RouteTimeAxisView> (), { "to_stripabletimeaxisview", "to_timeaxisview" }, {} },
		{ "RegionSelection", &class_info<RegionSelection> (), { "start_time", "end_time", "n_midi_regions", "regionlist" }, {} },
		{ "TimeSelection", &class_info<TimeSelection> (), { "start_time", "end_time", "start_sample", "end_sample", "length" }, {} },
		{ "TrackViewList", &class_info<TrackViewList> (), { "to_tav_list", "contains", "routelist" }, {} },
		{ "Selection", &class_info<Selection> (), { "clear", "clear_all", "empty" }, { "tracks", "regions", "time", "markers", "lines", "points" } },
		{ "EditingContext", &class_info<EditingContext> (),
		  { "set_mouse_mode", "current_mouse_mode", "pixel_to_sample", "sample_to_pixel", "get_selection", "get_cut_buffer", "set_zoom_focus",
		    "zoom_focus", "get_current_zoom", "reset_zoom", "reset_x_origin", "get_y_origin", "reset_y_origin", "get_nudge_distance",
		    "get_grid_beat_divisions", "get_grid_type_as_beats", "get_draw_length_as_beats", "grid_type", "snap_mode", "set_snap_mode", "undo",
		    "redo", "get_stripable_time_axis_by_id", "axis_views_from_routes", "find_location_from_marker", "find_marker_from_location_id" },
		  {} },
		{ "Editor", &class_info<PublicEditor> (), std::vector<std::string> (std::begin (editor_names), std::end (editor_names)), {} },
		{ "UIConfiguration", &class_info<UIConfiguration> (), { "set_modifier" }, {} },
	};
	/* the lists: the read-only one reads, the others change too */
	std::vector<std::string> const read_list (const_list_names.begin (), const_list_names.end ());
	// Built up in steps: seven names to read, three more for lists of plain pointers, and `add` on
	// top for the list of shared pointers.
	std::vector<std::string> pointer_list = read_list;
	pointer_list.insert (pointer_list.end (), { "unique", "clear", "push_back" });
	std::vector<std::string> shared_list = pointer_list;
	shared_list.push_back ("add");
	classes.push_back ({ "VelmorMarkerList", &class_info<std::list<VelmorMarker*>> (), pointer_list, {} });
	classes.push_back ({ "ControlPointList", &class_info<std::list<ControlPoint*>> (), pointer_list, {} });
	classes.push_back ({ "SelectionList", &class_info<std::list<Selectable*>> (), pointer_list, {} });
	classes.push_back ({ "VELMOR::AutomationListList", &class_info<std::list<std::shared_ptr<AutomationList>>> (), shared_list, {} });
	classes.push_back ({ "TrackViewStdList", &class_info<std::list<TimeAxisView*>> (), read_list, {} });

	for (std::string const& o : std::vector<std::string> (std::begin (gui_options), std::end (gui_options))) {
		// By place, so a class inserted earlier in the list would send the options' names to the
		// wrong entry. The two counts after the loop would then no longer fit and show it.
		Names& ui = classes[13];
		ui.functions.push_back ("get_" + o);
		// This option may be read by scripts but not written, so it adds a getter and neither a
		// setter nor a writable property.
		if (o != "sandbox_all_lua_scripts") {
			ui.functions.push_back ("set_" + o);
			ui.properties.push_back (o);
		}
	}
	// One function that is no option, set_modifier, then 157 getters and 156 setters, as one
	// option has no setter. The count guards the table above: an option dropped from it by mistake
	// would otherwise simply go untested.
	ASSERT_EQ (classes[13].functions.size (), 1u + 157u + 156u);
	ASSERT_EQ (classes[12].functions.size (), 72u);

	size_t checked = 0;
	for (Names const& c : classes) {
		for (std::string const& n : c.functions) {
			// The question is put to the class and not to an object, so no instance of these views
			// and lists is needed.
			EXPECT_EQ (luabinder::member_kind (L, c.info, n), "function") << c.cls << " " << n;
			++checked;
		}
		for (std::string const& n : c.properties) {
			EXPECT_EQ (luabinder::member_kind (L, c.info, n), "property") << c.cls << " " << n;
			++checked;
		}
	}
	/* the read-only list changes nothing, and the sandbox option is only read */
	for (char const* n : { "unique", "clear", "push_back", "add" }) {
		// An empty text is the answer for a member that the class does not have.
		EXPECT_EQ (luabinder::member_kind (L, &class_info<std::list<TimeAxisView*>> (), n), "") << "TrackViewStdList " << n;
	}
	EXPECT_EQ (luabinder::member_kind (L, &class_info<UIConfiguration> (), "set_sandbox_all_lua_scripts"), "");
	// The option is still there under its own name, with a kind of its own: it can be read like
	// the others, and that is all.
	EXPECT_EQ (luabinder::member_kind (L, &class_info<UIConfiguration> (), "sandbox_all_lua_scripts"), "readonly");
	for (std::string const& o : std::vector<std::string> (std::begin (gui_options), std::end (gui_options))) {
		// A property and its getter are two bindings for one option and could be tied to different
		// ones by a slip. Comparing their values finds such a pair whenever the two options
		// differ.
		EXPECT_EQ (g.eval ("VelmorUI.config ()." + o + " == VelmorUI.config ():get_" + o + " ()"), "true") << o;
	}

	/* the classes under their names; "RegionView" is the audio region view's */
	for (char const* cls : { "VelmorMarker", "AxisView", "TimeAxisView", "MidiTimeAxisView", "StripableTimeAxisView", "Selectable", "TimeAxisViewItem",
	                         "RegionView", "RouteUI", "RouteTimeAxisView", "SelectionList", "TrackViewStdList", "ControlPoint", "RegionSelection",
	                         "TimeSelection", "MarkerSelection", "PointSelection", "AutomationSelection", "TrackViewList", "TrackSelection",
	                         "Selection", "EditingContext", "Editor", "UIConfiguration", "VelmorMarkerList", "ControlPointList",
	                         "VELMOR::AutomationListList" }) {
		// Indexed with a string and not with a dot, because "VELMOR::AutomationListList" is not a
		// name that Lua syntax would accept after one.
		EXPECT_EQ (g.eval (std::string ("type (VelmorUI['") + cls + "'])"), "table") << cls;
	}
	for (char const* fn : { "http_get", "mixer_screenshot", "processor_selection", "translate_order", "actionlist", "config" }) {
		EXPECT_EQ (g.eval (std::string ("type (VelmorUI.") + fn + ")"), "function") << fn;
	}
	EXPECT_EQ (g.eval ("type (os.execute)"), "function");
	EXPECT_EQ (g.eval ("type (os.forkexec)"), "function");

	/* the keyboard's modifiers: five constants, seven of the program's variables */
	struct {
		// The expected numbers are read from the program when the test runs. The modifier keys
		// differ between platforms and the variables can be changed by the user, so fixed numbers
		// would not do.
		char const* name;
		uint32_t value;
		bool variable;
	} const modifiers[] = {
		{ "PrimaryModifier", Zedor2ezu::Keyboard::PrimaryModifier, false },
		{ "SecondaryModifier", Zedor2ezu::Keyboard::SecondaryModifier, false },
		{ "TertiaryModifier", Zedor2ezu::Keyboard::TertiaryModifier, false },
		{ "Level4Modifier", Zedor2ezu::Keyboard::Level4Modifier, false },
		{ "CapsLockModifier", Zedor2ezu::Keyboard::CapsLockModifier, false },
		{ "CopyModifier", Zedor2ezu::Keyboard::CopyModifier, true },
		{ "RangeSelectModifier", Zedor2ezu::Keyboard::RangeSelectModifier, true },
		{ "GainFineScaleModifier", Zedor2ezu::Keyboard::GainFineScaleModifier, true },
		{ "GainExtraFineScaleModifier", Zedor2ezu::Keyboard::GainExtraFineScaleModifier, true },
		{ "ScrollZoomVerticalModifier", Zedor2ezu::Keyboard::ScrollZoomVerticalModifier, true },
		{ "ScrollZoomHorizontalModifier", Zedor2ezu::Keyboard::ScrollZoomHorizontalModifier, true },
		{ "ScrollHorizontalModifier", Zedor2ezu::Keyboard::ScrollHorizontalModifier, true },
	};
	for (auto const& m : modifiers) {
		const std::string k = std::string ("Keyboard.") + m.name;
		EXPECT_EQ (g.eval (k), std::to_string (m.value)) << k;
		// Assigning is tried just on the constants. On a variable it would succeed and change the
		// running program's keys.
		if (!m.variable) {
			EXPECT_FALSE (g.runs (k + " = 0")) << k;
			EXPECT_EQ (g.eval (k), std::to_string (m.value)) << k;
		}
	}

	/* every enumeration name with its value, and nothing else in them */
	std::vector<std::pair<std::string, int>> values = {
		{ "VelmorUI.InsertAt.BeforeSelection", 1 }, { "VelmorUI.InsertAt.AfterSelection", 2 }, { "VelmorUI.InsertAt.First", 0 },
		{ "VelmorUI.InsertAt.Last", 3 }, { "VelmorUI.MarkerType.Mark", 0 }, { "VelmorUI.MarkerType.Tempo", 1 },
		{ "VelmorUI.MarkerType.Meter", 2 }, { "VelmorUI.MarkerType.SessionStart", 4 }, { "VelmorUI.MarkerType.SessionEnd", 5 },
		{ "VelmorUI.MarkerType.RangeStart", 7 }, { "VelmorUI.MarkerType.RangeEnd", 8 }, { "VelmorUI.MarkerType.LoopStart", 9 },
		{ "VelmorUI.MarkerType.LoopEnd", 10 }, { "VelmorUI.MarkerType.PunchIn", 11 }, { "VelmorUI.MarkerType.PunchOut", 12 },
		{ "VelmorUI.SelectionOp.Toggle", 2 }, { "VelmorUI.SelectionOp.Set", 0 }, { "VelmorUI.SelectionOp.Extend", 4 },
		{ "VelmorUI.SelectionOp.Add", 1 }, { "VelmorUI.TrackHeightMode.OnlySelf", 0 }, { "VelmorUI.TrackHeightMode.TotalHeight", 1 },
		{ "VelmorUI.TrackHeightMode.HeightPerLane", 2 }, { "VelmorUI.Gtk.WindowPosition.None", 0 }, { "VelmorUI.Gtk.WindowPosition.Center", 1 },
		{ "VelmorUI.Gtk.WindowPosition.Mouse", 2 }, { "VelmorUI.Gtk.WindowPosition.CenterAlways", 3 },
		{ "VelmorUI.Gtk.WindowPosition.CenterOnParent", 4 },
	};
	// The place in the group is the value: "GridTypeBar" is second in its group and so has to be
	// 1. A name left out in the middle would shift all that follow it in that group.
	for (auto const& group : editing_groups) {
		for (size_t i = 0; i < group.size (); ++i) {
			values.emplace_back (std::string ("Editing.") + group[i], (int) i);
		}
	}
	for (auto const& v : values) {
		EXPECT_EQ (g.eval (v.first), std::to_string (v.second)) << v.first;
	}
	/* the values without names */
	for (char const* none : { "VelmorUI.MarkerType[3]", "VelmorUI.SelectionOp.Extend3", "Editing.GridTypeBeatDiv64" }) {
		// Lua gives nil for a missing key and raises no error. The first expression asks for a
		// number as key, the other two for names that the tables leave out.
		EXPECT_EQ (g.eval (none), "nil") << none;
	}
	// Guards the loops themselves: with a list that had become empty by mistake they would pass
	// without having checked anything.
	EXPECT_GT (checked, 500u);
}

TEST_F (LuaHost, ScriptsSetTheThemesModifiers)
{
	GuiScript g (false);
	UIConfiguration& ui = UIConfiguration::instance ();
	const std::string name = "audio bus base";
	// Kept to be put back at the end, since the modifier belongs to the user's theme and not to
	// this test.
	const Zedor2ezu::SVAModifier before = ui.modifier (name);
	int changes = 0;
	sigc::connection c = ui.ColorsChanged.connect ([&] () { ++changes; });

	ASSERT_TRUE (g.runs ("VelmorUI.config ():set_modifier ('audio bus base', '= alpha:0.25')"));
	// The expected text goes through the same parser and is written out again, so the comparison
	// does not depend on how the text was spelled.
	EXPECT_EQ (ui.modifier (name).to_string (), Zedor2ezu::SVAModifier ("= alpha:0.25").to_string ());
	// One change, one signal. What redraws the program on a colour change would otherwise do its
	// work twice.
	EXPECT_EQ (changes, 1);
	/* a name the theme does not have changes nothing */
	ASSERT_TRUE (g.runs ("VelmorUI.config ():set_modifier ('no such modifier', '= alpha:0.5')"));
	// Still 1: a name that is not in the theme is passed over without an error and without a
	// signal.
	EXPECT_EQ (changes, 1);
	EXPECT_EQ (ui.modifier (name).to_string (), Zedor2ezu::SVAModifier ("= alpha:0.25").to_string ());
	/* both are text */
	EXPECT_FALSE (g.runs ("VelmorUI.config ():set_modifier ('audio bus base')"));
	// Disconnected before the old modifier is put back, as that change is no part of what is
	// counted.
	c.disconnect ();
	ui.set_modifier (name, before);
}

// Calls the editor from Lua and compares with what the same call gives from C++. Much of it
// concerns how values cross over: rounding, lists, nil in place of an object, and arguments that
// C++ takes by reference.
TEST_F (LuaHost, EditorBindingsGiveTheNativeResults)
{
	GuiScript g (false);
	PublicEditor* e = PublicEditor::instance ();
	ASSERT_TRUE (e);
	// The zoom is the user's view of the session, so it is remembered here and set back once the
	// conversions are done.
	const samplecnt_t zoom = e->get_current_zoom ();
	ASSERT_TRUE (g.runs ("Editor:reset_zoom (1000)"));
	// The new zoom need not be in force when the call returns, and the conversions below depend on
	// it.
	ASSERT_TRUE (wait_for ([&] { return e->get_current_zoom () == 1000; }, 3000));
	// At 1000 samples to a pixel, 1500 samples are 1.5 pixels and are rounded to 2, while -1500
	// gives -2, so halves go away from zero. The other way is cut and not rounded: 0.9999 of a
	// pixel is 999.9 samples and becomes 999, and on the negative side -999, toward zero in both
	// cases.
	struct {
		char const* expr;
		char const* value;
	} const zooms[] = {
		{ "Editor:get_current_zoom ()", "1000" },          { "Editor:sample_to_pixel (1500)", "2.0" },
		{ "Editor:sample_to_pixel (-1500)", "-2.0" },      { "Editor:pixel_to_sample (0.9999)", "999" },
		{ "Editor:pixel_to_sample (-0.9999)", "-999" },    { "Editor:pixel_to_sample (3)", "3000" },
	};
	for (auto const& z : zooms) {
		EXPECT_EQ (g.eval (z.expr), z.value) << z.expr;
	}
	g.runs ("Editor:reset_zoom (" + std::to_string (zoom) + ")");

	/* the rows: a track added by the script has its row, which reaches its route */
	ASSERT_TRUE (g.runs ("Session:new_audio_track (1, 2, nil, 1, 'Row', 999, VELMOR.TrackMode.Normal, true, false)"));
	ASSERT_TRUE (wait_for ([&] { return e->get_track_views ().size () == session->get_routes ()->size () - 1 || e->get_track_views ().size () >= 1; }, 3000));
	// The same list is counted from both sides, so the test does not need to know how many rows
	// other tests have left.
	EXPECT_EQ (g.eval ("Editor:get_track_views ():to_tav_list ():size ()"), std::to_string (e->get_track_views ().size ()));
	EXPECT_EQ (g.eval ("Editor:get_track_views ():routelist ():size ()"), std::to_string (e->get_track_views ().routelist ().size ()));
	// The checks are written as Lua asserts, since the objects exist just inside the loop. A
	// failed one makes the whole script fail. An audio track's row is not a MIDI row, so that
	// conversion has to give nil and not an object of the wrong class.
	ASSERT_TRUE (g.runs ("n = 0 for r in Session:get_tracks ():iter () do"
	                     "  local rtav = Editor:rtav_from_route (r)"
	                     "  assert (rtav, 'a row per track')"
	                     "  local tav = rtav:to_timeaxisview ()"
	                     "  assert (Editor:get_track_views ():contains (tav))"
	                     "  assert (tav:current_height () > 0)"
	                     "  assert (tav:to_midi_time_axis_view () == nil)"
	                     "  n = n + 1 "
	                     "end"));
	// The count shows that the loop went through all of the session's tracks; with no tracks its
	// asserts would have passed unseen.
	EXPECT_EQ (g.eval ("n"), std::to_string (session->get_tracks ()->size ()));
	// No route, no row: nil is accepted as an argument here and answered with nil, so a script can
	// pass on the result of a failed search.
	EXPECT_EQ (g.eval ("Editor:rtav_from_route (nil)"), "nil");
	EXPECT_EQ (g.eval ("Editor:axis_views_from_routes (Session:get_tracks ()):routelist ():size ()"), std::to_string (session->get_tracks ()->size ()));
	EXPECT_EQ (g.eval ("Editor:regionview_from_region (nil)"), "nil");

	/* a mark through the editor, both names alike */
	const size_t marks = session->locations ()->list_copy ().size ();
	ASSERT_TRUE (g.runs ("Editor:add_location_mark (Temporal.timepos_t (4800), VELMOR.LocationFlags.IsMark, 0)"
	                     "Editor:mouse_add_new_marker (Temporal.timepos_t (9600), VELMOR.LocationFlags.IsMark, 0)"));
	// One mark from each of the two calls, so both names have to work, and neither may add more
	// than one.
	EXPECT_EQ (session->locations ()->list_copy ().size (), marks + 2);
	// The second argument is the distance within which a mark counts as being at the place.
	EXPECT_TRUE (session->locations ()->mark_at (Temporal::timepos_t (4800), Temporal::timecnt_t (1)));

	/* reference arguments come back in a table */
	ASSERT_TRUE (g.runs ("p = Editor:get_pointer_position ()"));
	// The two types are joined into one text, so a single comparison covers both values.
	EXPECT_EQ (g.eval ("type (p[1]) .. type (p[2])"), "numbernumber");
	ASSERT_TRUE (g.runs ("ok, t = Editor:get_selection_extents (Temporal.timepos_t (0), Temporal.timepos_t (0))"));
	EXPECT_EQ (g.eval ("type (ok)"), "boolean");
	// C++ writes its two results into arguments passed by reference, which Lua cannot do. The
	// binding gives them back as a table after the function's own result: `ok` is the boolean and
	// `t` holds the two positions.
	EXPECT_EQ (g.eval ("type (t[1]) .. type (t[2])"), "userdatauserdata");
	/* nil for a reference is an error and changes nothing */
	EXPECT_FALSE (g.runs ("Editor:set_loop_range (nil, Temporal.timepos_t (10), 'loop')"));
	/* imports: an unknown enumeration value or a path that is not a
	 * string is an error, and imports nothing */
	const size_t routes = session->get_routes ()->size ();
	// The import names run from 0 to 3 in each of their groups, so 9 and 7 are out of range. In
	// the second call it is the list of files that is wrong, as it holds a number.
	EXPECT_FALSE (g.runs ("Editor:do_import ({ '/nonexistent.wav' }, 9, 0, 0, 0, 0, Temporal.timepos_t (0), nil, nil, false)"));
	EXPECT_FALSE (g.runs ("Editor:do_import ({ 1 }, 0, 0, 0, 0, 0, Temporal.timepos_t (0), nil, nil, false)"));
	EXPECT_FALSE (g.runs ("Editor:do_embed ({ '/nonexistent.wav' }, 0, 7, false, Temporal.timepos_t (0), nil, nil)"));
	// The number of routes is as before, so the arguments were judged before the import began and
	// not halfway through it.
	EXPECT_EQ (session->get_routes ()->size (), routes);
	/* the grouped playlist commands take a row; nil does nothing */
	ASSERT_TRUE (g.runs ("Editor:clear_grouped_playlists (nil)"));
	ASSERT_TRUE (g.runs ("Editor:toggle_meter_updating ()"));
	// Belongs to the refused set_loop_range further up: the call failed over its nil argument, and
	// no loop was left behind.
	EXPECT_FALSE (session->locations ()->auto_loop_location ());

	/* the selection: cleared through the binding */
	ASSERT_TRUE (g.runs ("Editor:select_all_tracks ()"));
	// Compared with the native answer and not with a fixed one, because what there is to select
	// depends on the tests before.
	EXPECT_EQ (g.eval ("Editor:get_selection ():empty (false)"), e->get_selection ().empty (false) ? "true" : "false");
	ASSERT_TRUE (g.runs ("Editor:get_selection ():clear_all ()"));
	EXPECT_TRUE (e->get_selection ().tracks.empty ());
	EXPECT_EQ (g.eval ("Editor:get_selection ().tracks:routelist ():size ()"), "0");
	// Takes away the marks set above, so that they do not turn up in another test.
	session->locations ()->clear_markers ();
}

namespace {

/* every widget of class T inside `w` */
template <class T>
void
widgets_in (Gtk::Widget& w, std::vector<T*>& found)
{
	// A match is added and its children are searched all the same, so nested widgets of one class
	// are all found, the outer before the inner. The vector is added to and not cleared; a caller
	// that wants a fresh list has to pass an empty one.
	if (T* t = dynamic_cast<T*> (&w)) {
		found.push_back (t);
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* child : c->get_children ()) {
			widgets_in (*child, found);
		}
	}
}

} // namespace

// Looks into the dialogs that scripts build, not just at their answers: the native dialog is taken
// from the Lua object and its widgets are searched by class. The parts cover the fader with its
// entry, a level too low to show, and a dialog taller than the screen allows.
TEST_F (LuaHost, ScriptBuiltDialogsOfferFadersFileCreatorsColoursAndScaleMarksAndKeepToTheScreen)
{
	LuaState lua (true, true);
	LuaInstance::register_classes (lua.state (), true);
	std::vector<std::string> out;
	lua.set_print ([&] (std::string const& s) { out.push_back (s); });
	// A file name that the script offers as the default; the answer has to give the same path
	// back.
	const std::string file = tmpdir + "/made-by-dialog.txt";
	ASSERT_EQ (lua.do_command ("d = LuaDialog.Dialog ('Widgets', {\n"
	                           "  { type = 'fader', key = 'gain', title = 'Gain', default = -6 },\n"
	                           "  { type = 'createfile', key = 'file', title = 'File', path = '" + file + "' },\n"
	                           "  { type = 'color', key = 'colour', title = 'not shown' },\n"
	                           "  { type = 'slider', key = 'pan', title = 'Pan', min = -1, max = 1, default = 0.5, digits = 1,\n"
	                           "    scalepoints = { [-1] = 'L', [1] = 'R', ['x'] = 'ignored' } },\n"
	                           "  { type = 'createdir', key = 'dir', title = 'Folder' },\n"
	                           "})"),
	           0);
	// Fetches the native object behind the Lua global. Lua goes on owning it, so the pointer is
	// good just as long as `d` holds this dialog; once the script drops it and collects, it has to
	// be fetched again.
	lua_getglobal (lua.state (), "d");
	LuaDialog::Dialog* d = luabinder::Stack<LuaDialog::Dialog*>::get (lua.state (), -1);
	lua_pop (lua.state (), 1);
	ASSERT_TRUE (d);
	EXPECT_EQ (d->n_widgets (), 5u);

	/* the fader is the program's gain fader, at the default's position,
	 * beside its dB entry sized for "-99.00" */
	{
		std::vector<VelmorWidgets::HSliderController*> faders;
		widgets_in (*d->dialog ().get_vbox (), faders);
		ASSERT_EQ (faders.size (), 1u);
		// The fader works with positions and not with decibels. -6 dB is a factor of 10^(-6/20),
		// about 0.501, and that factor is turned into the place on the fader's travel, with the
		// program's highest gain at the top.
		EXPECT_DOUBLE_EQ (faders[0]->get_adjustment ().get_value (), VELMOR::gain_to_slider_position_with_max (std::pow (10.0, -6.0 / 20.0), Config->get_max_gain ()));
		std::vector<Gtk::Entry*> entries;
		widgets_in (*d->dialog ().get_vbox (), entries);
		int w = -1, h = -1;
		for (Gtk::Entry* e : entries) {
			// The entry is found by the text it shows for the default. The dialog has other
			// entries as well, for instance that of the file chooser row.
			if (e->get_text () == "-6.00") {
				e->get_size_request (w, h);
			}
		}
		// The width starts as -1, which is also what GTK reports for a widget without a size
		// request. A positive one therefore shows both that the entry was found and that it was
		// given a width.
		EXPECT_GT (w, 0);
	}

	/* the fader's entry shows the default; a value above the fader's top is
	 * held at it, text that is no number leaves the value */
	struct {
		// Null types nothing and takes the default as it stands. Of the others, -12.5 goes
		// through, 40 lies above the fader and comes back as its top, 6.0, and "loud" is no
		// number, so the -6 remains.
		char const* typed;
		char const* returned;
	} const typed[] = { { nullptr, "-6.0" }, { "-12.5", "-12.5" }, { "40", "6.0" }, { "loud", "-6.0" } };
	for (auto const& t : typed) {
		SCOPED_TRACE (t.typed ? t.typed : "default");
		std::string shown;
		// Types and answers from a timer, since run holds the script until the dialog is closed.
		// The capture by reference is good because the command below does not return before the
		// timer has fired.
		Glib::signal_timeout ().connect_once ([&] () {
			std::vector<Gtk::Entry*> entries;
			widgets_in (*d->dialog ().get_vbox (), entries);
			for (Gtk::Entry* e : entries) {
				if (e->get_text () == "-6.00") {
					// Stored before the new text is typed, so it still proves what the entry
					// showed at first. It stays empty when no entry matched.
					shown = e->get_text ();
					if (t.typed) {
						e->set_text (t.typed);
					}
				}
			}
			d->dialog ().response (Gtk::RESPONSE_ACCEPT);
		}, 50);
		// The gain is printed with one digit, as the way through the fader's position and back
		// need not give exactly the number typed. The colour is just checked to be an integer,
		// since no default was given.
		ASSERT_EQ (lua.do_command ("r = d:run () print (string.format ('%.1f', r.gain), r.file, math.type (r.colour))"), 0);
		EXPECT_EQ (shown, "-6.00");
		EXPECT_EQ (out.back (), std::string (t.returned) + "\t" + file + "\tinteger");
		/* back to the default for the next round */
		ASSERT_EQ (lua.do_command ("d = nil collectgarbage ()"), 0);
		// Made anew for each round, so a value typed in one round cannot be the starting point of
		// the next. The slider and folder rows are left out, as the answer read above does not use
		// them.
		ASSERT_EQ (lua.do_command ("d = LuaDialog.Dialog ('Widgets', { { type = 'fader', key = 'gain', title = 'Gain', default = -6 },"
		                           "  { type = 'createfile', key = 'file', title = 'File', path = '" + file + "' }, { type = 'color', key = 'colour', title = '' } })"),
		           0);
		lua_getglobal (lua.state (), "d");
		// The pointer from before went with the dialog that was collected; using it in the next
		// round would reach into freed memory.
		d = luabinder::Stack<LuaDialog::Dialog*>::get (lua.state (), -1);
		lua_pop (lua.state (), 1);
	}

	/* a level far below anything a fader shows is no gain: "-inf", and
	 * minus infinity back */
	ASSERT_EQ (lua.do_command ("d = nil collectgarbage () quiet = LuaDialog.Dialog ('Quiet', { { type = 'fader', key = 'gain', title = 'Gain', default = -400 } })"), 0);
	{
		lua_getglobal (lua.state (), "quiet");
		LuaDialog::Dialog* q = luabinder::Stack<LuaDialog::Dialog*>::get (lua.state (), -1);
		lua_pop (lua.state (), 1);
		ASSERT_TRUE (q);
		std::string shown;
		Glib::signal_timeout ().connect_once ([&] () {
			std::vector<Gtk::Entry*> entries;
			widgets_in (*q->dialog ().get_vbox (), entries);
			// The dialog has the fader alone, so the entry found is the fader's, and no search by
			// text is needed.
			for (Gtk::Entry* e : entries) {
				shown = e->get_text ();
			}
			q->dialog ().response (Gtk::RESPONSE_ACCEPT);
		}, 50);
		// Compared inside Lua with its own infinity, which avoids depending on how an infinite
		// number is printed.
		ASSERT_EQ (lua.do_command ("r = quiet:run () print (r.gain == -math.huge)"), 0);
		EXPECT_EQ (shown, "-inf");
		EXPECT_EQ (out.back (), "true");
		ASSERT_EQ (lua.do_command ("quiet = nil collectgarbage ()"), 0);
	}

	/* a hundred rows scroll within the screen's limit */
	ASSERT_EQ (lua.do_command ("rows = {} for i = 1, 100 do rows[i] = { type = 'entry', key = 'e' .. i, title = 'Entry ' .. i } end "
	                           "tall = LuaDialog.Dialog ('Tall', rows)"),
	           0);
	// A hundred rows would make a dialog higher than the screen. The native object is needed to
	// ask for its size and its scrolling while it is shown.
	lua_getglobal (lua.state (), "tall");
	LuaDialog::Dialog* tall = luabinder::Stack<LuaDialog::Dialog*>::get (lua.state (), -1);
	lua_pop (lua.state (), 1);
	ASSERT_TRUE (tall);
	int height = 0;
	// Both start with a policy that neither is expected to have, so a timer that did not run
	// cannot leave the right values behind.
	Gtk::PolicyType hp = Gtk::POLICY_ALWAYS, vp = Gtk::POLICY_ALWAYS;
	Glib::signal_timeout ().connect_once ([&] () {
		int w = 0;
		// Asked for during the run, since the height is fixed when the dialog is shown and not
		// when it is built.
		tall->dialog ().get_size_request (w, height);
		tall->scroller ().get_policy (hp, vp);
		tall->dialog ().response (Gtk::RESPONSE_CANCEL);
	}, 200);
	ASSERT_EQ (lua.do_command ("print (tall:run ())"), 0);
	EXPECT_EQ (out.back (), "nil");
	const int limit = LuaDialog::Dialog::height_limit ();
	// The limit comes from the screen, so it cannot be a fixed number here. It has a floor of 400,
	// which keeps a dialog usable on a very small screen.
	EXPECT_GE (limit, 400);
	EXPECT_EQ (height, limit);
	// The rows scroll up and down but not sideways, so the dialog has to take the width its rows
	// need.
	EXPECT_EQ (hp, Gtk::POLICY_NEVER);
	EXPECT_EQ (vp, Gtk::POLICY_AUTOMATIC);
}

namespace {

/* where a widget of a script-built dialog sits in the dialog's table */
struct Placed {
	// Cell edges as the table counts them: a widget in the first column goes from 0 to 1. `right`
	// is thus one past the last column it covers.
	guint left, right, top;
	GtkAttachOptions x, y;
};

Placed
placed (Gtk::Widget& w)
{
	// Zeroed at first: a widget that is not inside a table reports zeros, and as a real cell has
	// `right` at least 1, this cannot be taken for a place.
	Placed p {};
	Gtk::Widget* child = &w;
	/* a caption and its widget may share a box that the table holds */
	while (child->get_parent () && !dynamic_cast<Gtk::Table*> (child->get_parent ())) {
		// Climbs until the parent is the table, as the table knows the places of its direct
		// children just. A widget in a shared box therefore reports the box's place.
		child = child->get_parent ();
	}
	if (Gtk::Table* t = dynamic_cast<Gtk::Table*> (child->get_parent ())) {
		// These places are child properties and belong to the table, not to the widget. They are
		// written straight into the struct, and the closing null ends the list of names and
		// addresses.
		gtk_container_child_get (GTK_CONTAINER (t->gobj ()), child->gobj (), "left-attach", &p.left, "right-attach", &p.right, "top-attach", &p.top,
		                         "x-options", &p.x, "y-options", &p.y, nullptr);
	}
	return p;
}

Gtk::Label*
caption_in (Gtk::Widget& in, std::string const& text)
{
	// Compares the text as it is shown, so callers give the caption with the colon that the dialog
	// puts behind the title.
	std::vector<Gtk::Label*> labels;
	widgets_in (in, labels);
	for (Gtk::Label* l : labels) {
		if (l->get_text () == text) {
			return l;
		}
	}
	return nullptr;
}

} // namespace

/* captions right of column 0 beside their widgets, both taking the width
 * and keeping their height; a checkbox opens a row in column 1; a widget
 * placed at the previous one's end shares its row; only a single untitled
 * widget grows with the dialog */
TEST_F (LuaHost, ScriptBuiltDialogsLayCaptionsBesideTheirWidgets)
{
	LuaState lua (true, true);
	LuaInstance::register_classes (lua.state (), true);
	// Builds a dialog from the rows given and returns the native object, or null when the script
	// fails. Each call overwrites the global `d`, so a pointer from an earlier call must not be
	// used after the old dialog has been dropped.
	auto dialog = [&] (std::string const& rows) -> LuaDialog::Dialog* {
		if (lua.do_command ("d = LuaDialog.Dialog ('Laid out', " + rows + ")") != 0) {
			return nullptr;
		}
		lua_getglobal (lua.state (), "d");
		LuaDialog::Dialog* d = luabinder::Stack<LuaDialog::Dialog*>::get (lua.state (), -1);
		lua_pop (lua.state (), 1);
		return d;
	};
	// The value for widgets that take up the free space, used below for the width and, in one
	// case, for the height.
	const GtkAttachOptions EF = (GtkAttachOptions) (GTK_EXPAND | GTK_FILL);

	// The defaults are single letters that differ, which lets the test find each entry by its
	// text. "Beside" asks for column 2, where the row of the checkbox ends, so it has to join that
	// row and not start a new one.
	LuaDialog::Dialog* d = dialog ("{ { type = 'entry', key = 'a', title = 'Name', default = 'n' }, { type = 'entry', key = 'b', title = 'Take', default = 't' },\n"
	                               "  { type = 'checkbox', key = 'c', title = 'Loud' }, { type = 'entry', key = 'e', title = 'Beside', col = 2, default = 'b' } }");
	ASSERT_TRUE (d);
	Gtk::Widget& box = *d->dialog ().get_vbox ();
	std::vector<Gtk::Entry*> entries;
	widgets_in (box, entries);
	ASSERT_EQ (entries.size (), 3u);
	auto entry = [&] (std::string const& text) -> Gtk::Widget* {
		for (Gtk::Entry* e : entries) {
			if (e->get_text () == text) {
				return e;
			}
		}
		return nullptr;
	};
	std::vector<Gtk::CheckButton*> checks;
	widgets_in (box, checks);
	ASSERT_EQ (checks.size (), 1u);
	// Caption and widget stand side by side: "Name:" in column 0 and its entry in column 1. The
	// checkbox has no caption in front and still starts in column 1, so it lines up with the
	// entries. With it ending at 2, "Beside:" takes column 2 and its entry column 3, all in row 2.
	struct {
		char const* what;
		Gtk::Widget* w;
		guint left, right, top;
	} const rows[] = {
		{ "caption Name", caption_in (box, "Name:"), 0, 1, 0 },
		{ "entry Name", entry ("n"), 1, 2, 0 },
		{ "caption Take", caption_in (box, "Take:"), 0, 1, 1 },
		{ "entry Take", entry ("t"), 1, 2, 1 },
		{ "checkbox", checks[0], 1, 2, 2 },
		{ "caption Beside", caption_in (box, "Beside:"), 2, 3, 2 },
		{ "entry Beside", entry ("b"), 3, 4, 2 },
	};
	for (auto const& r : rows) {
		SCOPED_TRACE (r.what);
		// Null means that the caption or entry was not found, and placed could not be called with
		// it.
		ASSERT_TRUE (r.w);
		Placed const p = placed (*r.w);
		EXPECT_EQ (p.left, r.left);
		EXPECT_EQ (p.right, r.right);
		EXPECT_EQ (p.top, r.top);
		EXPECT_EQ (p.x, EF);
		// Shrink without expand or fill keeps a row at its natural height, so a taller dialog does
		// not pull the rows apart.
		EXPECT_EQ (p.y, GTK_SHRINK);
	}
	/* the checkbox's own caption starts at its left, and takes no mnemonic */
	{
		// The caption is the button's own child here and not a separate cell of the table, so its
		// alignment has to be read from inside.
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (checks[0]->get_child ());
		ASSERT_TRUE (l);
		// Alignments lie between 0 and 1, so -1 shows a value that was not filled in.
		float x = -1, y = -1;
		l->get_alignment (x, y);
		EXPECT_EQ (x, 0.0f);
		EXPECT_EQ (y, 0.5f);
		// Titles come from scripts, and an underscore in one has to be shown as it is and not turn
		// the next letter into a shortcut.
		EXPECT_FALSE (checks[0]->get_use_underline ());
	}
	ASSERT_EQ (lua.do_command ("d = nil collectgarbage ()"), 0);

	/* one text area: it grows with the dialog only without a caption */
	for (bool titled : { false, true }) {
		SCOPED_TRACE (titled ? "titled" : "untitled");
		// An empty title and not a missing one: that is how a script asks for a widget without a
		// caption.
		d = dialog (std::string ("{ { type = 'textarea', key = 't', title = '") + (titled ? "Notes" : "") + "' } }");
		ASSERT_TRUE (d);
		std::vector<Gtk::TextView*> texts;
		widgets_in (*d->dialog ().get_vbox (), texts);
		ASSERT_EQ (texts.size (), 1u);
		// The untitled text area is the dialog's sole content, so extra height goes to it. With a
		// caption beside it, it is a row like the others.
		EXPECT_EQ (placed (*texts[0]).y, titled ? GTK_SHRINK : EF);
		ASSERT_EQ (lua.do_command ("d = nil collectgarbage ()"), 0);
	}
}

/* "digits", "col" and "colspan" are integers: anything else is the script's
 * error and makes no dialog, as do places no table can take */
TEST_F (LuaHost, ScriptBuiltDialogsRefuseNonIntegralDigitsAndPlaces)
{
	LuaState lua (true, true);
	LuaInstance::register_classes (lua.state (), true);
	std::vector<std::string> out;
	lua.set_print ([&] (std::string const& s) { out.push_back (s); });
	// A whole number written as a float, such as 2.0 for the digits, is accepted; 1.5 is not. A
	// span of 0 and a column of -1 are integers and are refused all the same, since a table has no
	// such place.
	struct Case {
		char const* row;
		char const* error; /* null: the dialog is made */
	} const cases[] = {
		{ "type = 'number', key = 'n', title = 'N', min = 0, max = 10, digits = 1.5", "'digits'" },
		{ "type = 'slider', key = 'n', title = 'N', min = 0, max = 10, digits = 0.25", "'digits'" },
		{ "type = 'entry', key = 'e', title = 'E', col = 0.5", "'col'" },
		{ "type = 'entry', key = 'e', title = 'E', colspan = 2.5", "'colspan'" },
		{ "type = 'entry', key = 'e', title = 'E', colspan = 0", "'colspan'" },
		{ "type = 'entry', key = 'e', title = 'E', col = -1", "'col'" },
		{ "type = 'number', key = 'n', title = 'N', min = 0, max = 10, digits = 2.0, col = 1, colspan = 3", nullptr },
		{ "type = 'label', title = 'L', colspan = 1", nullptr },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.row);
		out.clear ();
		// `d` is set to nil first, in the same script. When building fails, the assignment does
		// not happen, and nil is what is left to be found, not the dialog of the case before.
		const int rc = lua.do_command (std::string ("d = nil d = LuaDialog.Dialog ('Rows', { { type = 'label', title = 'first' }, { ") + c.row + " } })");
		lua_getglobal (lua.state (), "d");
		// Nil is asked for before the conversion, so a missing dialog becomes a null pointer in a
		// controlled way.
		LuaDialog::Dialog* d = lua_isnil (lua.state (), -1) ? nullptr : luabinder::Stack<LuaDialog::Dialog*>::get (lua.state (), -1);
		lua_pop (lua.state (), 1);
		if (c.error) {
			EXPECT_NE (rc, 0);
			EXPECT_FALSE (d);
			// The interpreter reports errors through the print function as well. The lines are
			// joined, since the message may be spread over several.
			std::string all;
			for (auto const& o : out) {
				all += o;
			}
			// The field's name in quotes has to be in the message, so that the script's writer
			// learns which of the values was wrong.
			EXPECT_NE (all.find (c.error), std::string::npos) << all;
		} else {
			EXPECT_EQ (rc, 0);
			ASSERT_TRUE (d);
			// The first label and the row of the case. Both have to be there, so a row with
			// unusual but allowed values is not silently dropped.
			EXPECT_EQ (d->n_widgets (), 2u);
		}
	}
	ASSERT_EQ (lua.do_command ("d = nil collectgarbage ()"), 0);
}

/* engine hooks get the engine and, for connections, the ports */
TEST_F (LuaHost, PortConnectionHooksGetTheEngineAndThePorts)
{
	// The hook gets both ports as objects and as names, and checks that they belong together. The
	// search is for a part of the name, as one form may have a prefix that the other lacks. The
	// arguments `1, true` make it a plain search, for port names may hold characters with a
	// meaning in Lua patterns.
	const std::string script = "velmor { [\"type\"] = \"EditorHook\", name = \"Ports\" }\n"
	                           "function signals () local s = LuaSignal.Set () s:add ({ [LuaSignal.PortConnectedOrDisconnected] = true }) return s end\n"
	                           "function factory () return function (signal, ref, a, an, b, bn, yn)\n"
	                           "  print ('ports', ref:running (), a ~= nil and an:find (a:name (), 1, true) ~= nil, b ~= nil and bn:find (b:name (), 1, true) ~= nil, yn) end end\n";
	ASSERT_TRUE (li ()->register_lua_slot ("ports", script, LuaScriptParamList ()));
	std::shared_ptr<Route> master = session->master_out ();
	ASSERT_TRUE (master);
	// The master's own output is led back into its input: both ports are there in each session, so
	// no further route or device is needed.
	std::shared_ptr<Port> out = master->output ()->nth (0);
	std::shared_ptr<Port> in = master->input ()->nth (0);
	ASSERT_TRUE (out && in);
	ChannelMessages m;
	// Disconnected first, so that the connection made next is a change in any case and is
	// announced. Whether there was one before does not matter.
	master->output ()->disconnect (out, in->name (), this);
	ASSERT_EQ (master->output ()->connect (out, in->name (), this), 0);
	// The last value is true for a connection made and false for one taken away. The texts differ
	// just there, so the same receiver can serve for both steps.
	EXPECT_TRUE (wait_for ([&] { return m.count (ZELT::Transmitter::Info, "LuaInstance: ports\ttrue\ttrue\ttrue\ttrue") >= 1; }, 3000));
	// This also takes the loop from the master's output to its input away again.
	master->output ()->disconnect (out, in->name (), this);
	EXPECT_TRUE (wait_for ([&] { return m.count (ZELT::Transmitter::Info, "LuaInstance: ports\ttrue\ttrue\ttrue\tfalse") >= 1; }, 3000));
}

namespace {

/* a hook script for the signals given (LuaSignal names, separated by commas)
 * that prints its name and the signal at each call */
std::string
hook (std::string const& name, std::string const& signals)
{
	// Turns "A, B" into "[A] = true, [B] = true". The set reads its signals from the keys, so a
	// plain list of them would be taken for the signals 1, 2 and so on.
	std::string keyed;
	std::string::size_type b = 0;
	while (b < signals.size ()) {
		std::string::size_type e = signals.find (',', b);
		// The last name has no comma behind it, so its end is the end of the text. Setting `b`
		// past that ends the loop.
		if (e == std::string::npos) {
			e = signals.size ();
		}
		std::string one = signals.substr (b, e - b);
		// Takes off the spaces that follow a comma; what stands between the brackets is then the
		// bare name.
		one.erase (0, one.find_first_not_of (' '));
		keyed += (keyed.empty () ? "[" : ", [") + one + "] = true";
		b = e + 1;
	}
	return "velmor { [\"type\"] = \"EditorHook\", name = \"" + name + "\" }\n"
	       "function signals () local s = LuaSignal.Set () s:add ({ " + keyed + " }) return s end\n"
	       "function factory () return function (signal) print ('" + name + "', signal) end end\n";
}

// A session script that does nothing in its process function, so it can be loaded and removed
// without an effect on the sound or on other tests.
const std::string idle_session_script = "velmor { [\"type\"] = \"Session\", name = \"Idle\" }\n"
                                        "function factory (args) return function (n) end end\n";

/* the script manager's rows as text */
std::vector<std::string>
column_texts (Gtk::TreeView& v, Gtk::TreeModelColumn<std::string> const& c)
{
	// The rows are read in the order of the model, so the tests can compare the list as a whole,
	// order included.
	std::vector<std::string> t;
	for (auto const& r : v.get_model ()->children ()) {
		t.push_back (r[c]);
	}
	return t;
}

void
select_row (Gtk::TreeView& v, size_t n)
{
	auto rows = v.get_model ()->children ();
	// A row that is not there would send the iterator past the end. The ASSERT leaves just this
	// helper; the test that called it goes on and fails at its next check.
	ASSERT_LT (n, rows.size ());
	auto i = rows.begin ();
	std::advance (i, n);
	v.get_selection ()->select (i);
}

} // namespace

// Each page of the manager follows the program by signals and is not refreshed by hand, so the
// test changes the host or the session and then reads the rows. The buttons are pressed as well,
// to see that they act on the selected row.
TEST_F (LuaHost, ScriptManagerShowsTheSlotsHooksAndSessionScriptsAndItsButtonsFollowTheSelection)
{
	// A manager of the test's own and not the program's window, so it starts without a session and
	// with nothing selected.
	LuaScriptManager m;
	LuaScriptManager::LuaActionScriptModelColumns const& ac = m.action_columns;
	LuaScriptManager::LuaCallbackScriptModelColumns const& cc = m.callback_columns;

	/* without a session: 32 unset slots, no session page buttons */
	std::vector<std::string> labels = column_texts (m.action_view (), ac.action);
	ASSERT_EQ (labels.size (), 32u);
	for (int i = 0; i < 32; ++i) {
		// The label counts from 1, the slot from 0, so slot 4 is shown as "Action 5".
		EXPECT_EQ (labels[i], "Action " + std::to_string (i + 1));
	}
	EXPECT_EQ (column_texts (m.action_view (), ac.name), std::vector<std::string> (32, "Unset"));
	EXPECT_FALSE (m.load_button ().get_sensitive ());
	EXPECT_FALSE (m.remove_session_script_button ().get_sensitive ());
	/* nothing selected: nothing to do on the action page */
	for (Gtk::Button* b : { &m.set_action_button (), &m.remove_action_button (), &m.edit_action_button (), &m.call_action_button () }) {
		EXPECT_FALSE (b->get_sensitive ()) << b->get_label ();
	}

	/* a slot filled shows its name; the buttons follow the selected row */
	ASSERT_TRUE (li ()->set_lua_action (4, "Manager group", action ("Manager group", "Session:new_route_group ('from the manager')"), LuaScriptParamList ()));
	// Nobody told the manager: the name appears through the host's announcement, and in row 4,
	// since rows and slots have the same order.
	EXPECT_EQ (column_texts (m.action_view (), ac.name)[4], "Manager group");
	// Goes from an empty slot to a filled one and back, as the buttons have to be turned off again
	// as well as on. The last entry leaves row 4 selected, which the presses below rely on.
	struct {
		size_t row;
		bool filled;
	} const selections[] = { { 0, false }, { 4, true }, { 31, false }, { 4, true } };
	for (auto const& s : selections) {
		select_row (m.action_view (), s.row);
		// Setting is possible on any selected row: on an empty slot it adds a script, on a filled
		// one it replaces it.
		EXPECT_TRUE (m.set_action_button ().get_sensitive ()) << s.row;
		EXPECT_EQ (m.remove_action_button ().get_sensitive (), s.filled) << s.row;
		EXPECT_EQ (m.edit_action_button ().get_sensitive (), s.filled) << s.row;
		EXPECT_EQ (m.call_action_button ().get_sensitive (), s.filled) << s.row;
	}
	/* "Call" runs it, "Edit" opens it in the console */
	m.call_action_button ().clicked ();
	EXPECT_TRUE (session->route_group_by_name ("from the manager"));
	m.edit_action_button ().clicked ();
	ASSERT_TRUE (LuaWindow::instance ()->current_buffer ());
	// The console's buffer bears the name of the action, and its text is the script that the slot
	// holds.
	EXPECT_EQ (LuaWindow::instance ()->current_buffer ()->name, "Manager group");
	EXPECT_NE (std::string (LuaWindow::instance ()->editor ().get_buffer ()->get_text ()).find ("from the manager"), std::string::npos);
	LuaWindow::instance ()->hide ();
	/* "Remove" on the selected row: "Unset" again, its buttons off at once */
	m.remove_action_button ().clicked ();
	EXPECT_EQ (column_texts (m.action_view (), ac.name)[4], "Unset");
	// The row stays selected while its slot becomes empty. The buttons therefore have to follow
	// the slot's contents too, and not just a change of the selection.
	EXPECT_FALSE (m.remove_action_button ().get_sensitive ());
	EXPECT_FALSE (m.edit_action_button ().get_sensitive ());
	EXPECT_FALSE (m.call_action_button ().get_sensitive ());
	EXPECT_TRUE (m.set_action_button ().get_sensitive ());

	/* hooks: the signals by name in number order; "Remove" when one is selected */
	ASSERT_TRUE (li ()->register_lua_slot ("two signals", hook ("two", "LuaSignal.EngineStopped, LuaSignal.ConfigChanged"), LuaScriptParamList ()));
	EXPECT_EQ (column_texts (m.hook_view (), cc.name), std::vector<std::string> { "two signals" });
	// The script named the two in the opposite order. A set has no order of its own, so they are
	// listed by their numbers.
	EXPECT_EQ (column_texts (m.hook_view (), cc.signals), std::vector<std::string> { "ConfigChanged, EngineStopped" });
	EXPECT_FALSE (m.remove_hook_button ().get_sensitive ());
	/* an announced removal of a hook the list does not have changes nothing */
	li ()->HookChanged (ZELT::ID (), std::string (), HookSignalSet ());
	// The announcement above has an empty name, which stands for a removal, and an identifier that
	// no row has. The one row has to survive it.
	EXPECT_EQ (column_texts (m.hook_view (), cc.name).size (), 1u);
	select_row (m.hook_view (), 0);
	EXPECT_TRUE (m.remove_hook_button ().get_sensitive ());
	m.remove_hook_button ().clicked ();
	EXPECT_TRUE (column_texts (m.hook_view (), cc.name).empty ());
	// The host is asked as well, so the button is seen to remove the hook itself and not just its
	// row.
	EXPECT_TRUE (li ()->lua_slots ().empty ());
	EXPECT_FALSE (m.remove_hook_button ().get_sensitive ());

	/* the session page follows the session's scripts */
	m.set_session (session);
	// A session alone is enough to load a script into, while removing needs a selected row too.
	EXPECT_TRUE (m.load_button ().get_sensitive ());
	EXPECT_FALSE (m.remove_session_script_button ().get_sensitive ());
	session->register_lua_function ("idle one", idle_session_script, LuaScriptParamList ());
	// Waited for, since word of a new session script need not arrive within the call that adds it.
	EXPECT_TRUE (wait_for ([&] { return column_texts (m.session_view (), cc.name) == std::vector<std::string> { "idle one" }; }, 3000));
	select_row (m.session_view (), 0);
	EXPECT_TRUE (m.remove_session_script_button ().get_sensitive ());
	m.remove_session_script_button ().clicked ();
	// The session has lost the script at once; just the row may take a little longer to follow.
	EXPECT_TRUE (session->registered_lua_functions ().empty ());
	EXPECT_TRUE (wait_for ([&] { return column_texts (m.session_view (), cc.name).empty (); }, 3000));
	EXPECT_FALSE (m.remove_session_script_button ().get_sensitive ());

	/* the session ends: the window goes; the next session's scripts replace the rows */
	session->register_lua_function ("first", idle_session_script, LuaScriptParamList ());
	EXPECT_TRUE (wait_for ([&] { return column_texts (m.session_view (), cc.name).size () == 1; }, 3000));
	// Shown first, as otherwise the check that it is hidden afterwards would hold without anything
	// having happened.
	m.show ();
	m.session_going_away ();
	EXPECT_FALSE (m.get_visible ());
	// The scripts change while the manager has no session, so it cannot have followed. When the
	// session is set again it has to read the list anew: a manager that just added rows would
	// still show "first".
	session->unregister_lua_function ("first");
	session->register_lua_function ("second", idle_session_script, LuaScriptParamList ());
	m.set_session (session);
	EXPECT_EQ (column_texts (m.session_view (), cc.name), std::vector<std::string> { "second" });
	session->unregister_lua_function ("second");
}

// Keeps a record of what the host announces about its hooks and compares it with what was done:
// added, removed, read back, failed. In between, the two timers show that hooks are driven just
// while a session is attached.
TEST_F (LuaHost, HooksAreAnnouncedAndTheHostsTimersTickWhileASessionIsAttached)
{
	std::vector<std::pair<std::string, HookSignalSet>> announced;
	// The identifier is not recorded. Name and set are enough to tell an addition, which has both,
	// from a removal, which has neither.
	sigc::connection c = li ()->HookChanged.connect ([&] (ZELT::ID, std::string n, HookSignalSet s) { announced.emplace_back (n, s); });

	ASSERT_TRUE (li ()->register_lua_slot ("ticker", hook ("tick", "LuaSignal.LuaTimerS, LuaSignal.LuaTimerDS"), LuaScriptParamList ()));
	ASSERT_EQ (announced.size (), 1u);
	EXPECT_EQ (announced[0].first, "ticker");
	// The expected set is built in C++ from the same two signals, so the comparison covers the way
	// from the Lua table into the native set.
	HookSignalSet timers;
	timers.set (LuaSignal::LuaTimerS);
	timers.set (LuaSignal::LuaTimerDS);
	EXPECT_EQ (announced[0].second, timers);

	/* both timers reach the hook: tenths of a second, seconds */
	{
		ChannelMessages m;
		const std::string ds = "LuaInstance: tick\t" + std::to_string ((int) LuaSignal::LuaTimerDS);
		const std::string s = "LuaInstance: tick\t" + std::to_string ((int) LuaSignal::LuaTimerS);
		// Three ticks of the fast timer, to see that it repeats, and one of the slow one, which
		// takes longer to come.
		EXPECT_TRUE (wait_for ([&] { return m.count (ZELT::Transmitter::Info, ds) >= 3; }, 5000));
		EXPECT_TRUE (wait_for ([&] { return m.count (ZELT::Transmitter::Info, s) >= 1; }, 5000));
		// By the time a second has passed, the timer that ticks in tenths has to be ahead. Equal
		// numbers would mean that both hang on one timer.
		EXPECT_GT (m.count (ZELT::Transmitter::Info, ds), m.count (ZELT::Transmitter::Info, s));
	}
	/* no session, no ticks; a session again, ticks again */
	li ()->session_going_away ();
	{
		// Made after the session's end, so ticks from before do not count.
		ChannelMessages m;
		iterate_for (400);
		// Without a number at its end the text fits the lines of both timers, so neither may have
		// ticked.
		EXPECT_EQ (m.count (ZELT::Transmitter::Info, "LuaInstance: tick"), 0u);
	}
	li ()->set_session (session);
	{
		ChannelMessages m;
		// The hook was not registered again: it stayed in the host while there was no session, and
		// just its timers had stopped.
		EXPECT_TRUE (wait_for ([&] { return m.count (ZELT::Transmitter::Info, "LuaInstance: tick") >= 1; }, 5000));
	}

	/* removal: an empty name and set */
	ASSERT_EQ (li ()->lua_slots ().size (), 1u);
	// Taken while the hook still exists, to be read back further down after it has been removed.
	std::unique_ptr<XMLNode> state (&li ()->get_hook_state ());
	announced.clear ();
	ASSERT_TRUE (li ()->unregister_lua_slot (li ()->lua_slots ()[0]));
	ASSERT_EQ (announced.size (), 1u);
	EXPECT_EQ (announced[0].first, "");
	EXPECT_TRUE (announced[0].second.none ());
	// A new identifier belongs to no hook. The call says so by its result, and the number of
	// announcements stays as it was.
	EXPECT_FALSE (li ()->unregister_lua_slot (ZELT::ID ()));
	EXPECT_EQ (announced.size (), 1u);

	/* read back from the state: announced with its name */
	XMLNode root ("UIScripts");
	// The host looks for the hooks below a root node, as they are in the file. A copy goes in,
	// because `state` keeps its own.
	root.add_child_copy (*state);
	announced.clear ();
	li ()->set_state (root);
	ASSERT_EQ (announced.size (), 1u);
	EXPECT_EQ (announced[0].first, "ticker");
	// The signals came back as well and not just the name, so the saved text holds the whole set.
	EXPECT_EQ (announced[0].second, timers);
	for (auto const& id : li ()->lua_slots ()) {
		li ()->unregister_lua_slot (id);
	}

	/* a hook that fails is removed and announced so */
	announced.clear ();
	const std::string failing = "function signals () local s = LuaSignal.Set () s:set (LuaSignal.LuaTimerDS, true) return s end\n"
	                            "function factory () return function () error ('tock') end end\n";
	ASSERT_TRUE (li ()->register_lua_slot ("fails", failing, LuaScriptParamList ()));
	EXPECT_TRUE (wait_for ([] { return li ()->lua_slots ().empty (); }, 5000));
	// The first announcement is the registration, which succeeds because the error comes at the
	// call. The second is the removal after the first tick.
	ASSERT_EQ (announced.size (), 2u);
	EXPECT_EQ (announced[1].first, "");
	c.disconnect ();
}

// One state, saved with version 1, is read back again and again while the option and the script
// file change. The file's text is used when updating is on and the file holds a usable action; in
// the other cases the slot gets the text that was saved.
TEST_F (LuaHost, ActionsAreReadAgainFromTheirScriptFilesWhileUpdatingIsOn)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	// Another test sets this option as well, so its value is taken as it is and given back at the
	// end.
	const bool updating = ui.get_update_action_scripts ();
	const std::string dir = LuaScripting::user_script_dir ();
	const std::string path = dir + "/origin_test.lua";
	auto write = [] (std::string const& p, std::string const& text) {
		std::ofstream f (p);
		f << text;
	};
	// Asks the host for the text that the slot holds now. The name and the parameters come along,
	// as the call fills in all three, and are not used.
	auto script_of = [] (int slot) {
		std::string name, script;
		LuaScriptParamList params;
		li ()->lua_action (slot, name, script, params);
		return script;
	};
	write (path, action ("Origin", "print ('version 1')"));
	// Added by its path and not by its text, which is what gives the host a file to remember.
	ASSERT_TRUE (li ()->add_lua_action (3, path));
	// Saved while the file still holds version 1. Each case below starts from this state, so what
	// one case left in the slot does not matter for the next.
	std::unique_ptr<XMLNode> state (&li ()->get_action_state ());
	/* the slot remembers its file in the saved state */
	{
		gsize len = 0;
		guchar* raw = g_base64_decode (state->content ().c_str (), &len);
		const std::string saved (reinterpret_cast<char const*> (raw), len);
		g_free (raw);
		// Both are looked for: the parameter that marks the origin and the path as its value.
		// Whoever changes that name loses the link to the files in states already saved.
		EXPECT_NE (saved.find ("x-script-origin"), std::string::npos) << saved;
		EXPECT_NE (saved.find (path), std::string::npos) << saved;
	}

	/* an outside file named as the origin is never read */
	const std::string outside = tmpdir + "/outside.lua";
	write (outside, action ("Outside", "print ('outside')"));
	LuaScriptParamList p;
	// Built by hand to look like the origin that the host itself notes down, but with a path
	// outside the scripts' folder, as an edited state file might have it.
	p.push_back (LuaScriptParamPtr (new LuaScriptParam ("x-script-origin", "", outside, false, true)));
	// The slot's text and the file's text differ in one word, "saved" against "outside", so the
	// check at the end can tell which one was used.
	ASSERT_TRUE (li ()->set_lua_action (7, "Outside", action ("Outside", "print ('saved')"), p));
	std::unique_ptr<XMLNode> outside_state (&li ()->get_action_state ());

	write (path, action ("Origin", "print ('version 2')"));
	// Each case has its own file contents. Two of them leave a file that is there but no use as an
	// action, once for want of a factory and once because it does not compile, and updating must
	// not trade a working script for it.
	struct {
		char const* what;
		bool update;
		std::string file;
		char const* expected;
	} const cases[] = {
		{ "updating off: the saved text", false, action ("Origin", "print ('version 2')"), "version 1" },
		{ "updating on: the file's text", true, action ("Origin", "print ('version 2')"), "version 2" },
		{ "a file without a factory: the saved text", true, "print ('no factory')", "version 1" },
		{ "a file that does not compile: the saved text", true, "function factory (", "version 1" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		ui.set_update_action_scripts (c.update);
		write (path, c.file);
		// The file is looked at when the state is read. The order of the lines above therefore
		// matters: first the option and the file, then the state.
		li ()->set_action_state (*state);
		EXPECT_NE (script_of (3).find (c.expected), std::string::npos) << script_of (3);
	}
	/* the file gone: the saved text */
	unlink (path.c_str ());
	// Updating is still on from the last case, so it is the missing file alone that leads back to
	// the saved text.
	li ()->set_action_state (*state);
	EXPECT_NE (script_of (3).find ("version 1"), std::string::npos);

	// Here too updating is on. The file exists and holds a working action, so its place outside
	// the folder is the one reason left not to read it.
	li ()->set_action_state (*outside_state);
	EXPECT_NE (script_of (7).find ("saved"), std::string::npos);
	EXPECT_EQ (script_of (7).find ("outside"), std::string::npos);
	// Given back, so that later tests find the option as it was before.
	ui.set_update_action_scripts (updating);
}

namespace {

/* answers the script dialogs as they come up: the selector picks the script
 * called `name`, the parameter dialog is accepted */
struct DialogAnswers {
	// Stands in for the user while interactive_add is at work. That call opens its dialogs one
	// after another and waits for each, so the answers have to come from a timer that runs inside
	// the dialogs' own main loops.
	explicit DialogAnswers (std::string const& name) : _name (name)
	{
		_timer = Glib::signal_timeout ().connect ([this] () { return answer (); }, 20);
	}
	// The timer calls into this object, so it has to stop before the object goes.
	~DialogAnswers () { _timer.disconnect (); }
	bool answer ()
	{
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			// Dialogs that were answered may still exist without being shown; pressing their
			// buttons again would count them twice.
			if (!w->get_visible ()) {
				continue;
			}
			if (ScriptSelector* s = dynamic_cast<ScriptSelector*> (w)) {
				// Counts a selector when it is met with nothing chosen yet, which is its state on
				// opening. Once a script is chosen, a further poll of the same dialog adds
				// nothing.
				selectors += !s->script ();
				// Tries the rows from the top until the wanted script is the chosen one. It stops
				// after 100 rows, so a script that is missing from the list ends in a cancel below
				// and not in an endless search.
				for (int i = 0; i < 100 && (!s->script () || s->script ()->name != _name); ++i) {
					s->script_list ().set_active (i);
				}
				if (s->script () && s->script ()->name == _name) {
					s->accept_button ().clicked ();
				} else {
					s->response (Gtk::RESPONSE_CANCEL);
				}
			} else if (ScriptParameterDialog* d = dynamic_cast<ScriptParameterDialog*> (w)) {
				// Accepts the parameters as they are, so the script is added with its defaults.
				++parameter_dialogs;
				d->accept_button ().clicked ();
			}
		}
		// A timer goes on as long as its handler returns true, and there may be a second dialog to
		// answer.
		return true;
	}
	int selectors = 0;
	int parameter_dialogs = 0;

private:
	std::string _name;
	sigc::connection _timer;
};

} // namespace

// Takes three scripts from the user's folder through the whole way of adding: selector,
// parameters, slot or session. The first stops itself halfway, the second becomes an action, the
// third goes to the session.
TEST_F (LuaHost, AddingAScriptThroughItsDialogsStopsAtAnAbortAndAddsTheChosenOne)
{
	const std::string dir = LuaScripting::user_script_dir ();
	auto write = [&] (std::string const& file, std::string const& text) {
		std::ofstream f (dir + "/" + file);
		f << text;
	};
	// Preseeded and with that name, the parameter tells the program to stop, and no one is asked
	// about it. This is how a script can do its work while its parameters are being read and not
	// be added at all.
	write ("abort_test.lua", "velmor { [\"type\"] = \"EditorAction\", name = \"Aborting\" }\n"
	                         "function action_params () return { [\"x-script-abort\"] = { title = \"\", preseeded = true } } end\n"
	                         "function factory () return function () end end\n");
	// The parameter has a default and the function puts it into the group's name, so the name
	// shows later that the dialog's value reached the script.
	write ("added_test.lua", "velmor { [\"type\"] = \"EditorAction\", name = \"Added\" }\n"
	                         "function action_params () return { [\"who\"] = { title = \"Who\", default = \"me\" } } end\n"
	                         "function factory (a) return function () Session:new_route_group ('added by ' .. a['who']) end end\n");
	write ("session_test.lua", "velmor { [\"type\"] = \"Session\", name = \"Session idle\" }\n"
	                           "function factory (args) return function (n) end end\n");
	// The selectors go by the index, so it has to learn of the new files first.
	LuaScripting::instance ().refresh ();
	Gtk::Window parent;

	{
		DialogAnswers a ("Aborting");
		EXPECT_FALSE (li ()->interactive_add (parent, LuaInstance::EditorAction, 5));
		// The selector did come up, so the refusal has come from the script's parameter and not
		// from a dialog that was never shown.
		EXPECT_GE (a.selectors, 1);
		// The stop comes between the two dialogs: a script that wants out does not first ask for
		// its other values.
		EXPECT_EQ (a.parameter_dialogs, 0);
	}
	std::string name;
	EXPECT_FALSE (li ()->lua_action_name (5, name));

	{
		DialogAnswers a ("Added");
		EXPECT_TRUE (li ()->interactive_add (parent, LuaInstance::EditorAction, 5));
	}
	ASSERT_TRUE (li ()->lua_action_name (5, name));
	// The slot is run, not just looked up: "added by me" is made from the default, and so the
	// accepted parameters were stored with the script.
	li ()->call_action (5);
	EXPECT_TRUE (session->route_group_by_name ("added by me"));

	{
		DialogAnswers a ("Session idle");
		// A session script has no slot, hence the -1 in its place.
		EXPECT_TRUE (li ()->interactive_add (parent, LuaInstance::SessionScript, -1));
	}
	std::vector<std::string> const names = session->registered_lua_functions ();
	// One script and no more: the session had none before, and the one dialog added one.
	ASSERT_EQ (names.size (), 1u);
	// Removed by the name that the dialog gave it, which the session was asked for and the test
	// need not know.
	session->unregister_lua_function (names[0]);

	for (char const* f : { "abort_test.lua", "added_test.lua", "session_test.lua" }) {
		unlink ((dir + "/" + f).c_str ());
	}
	// Takes the three scripts out of the index, now that their files are gone.
	LuaScripting::instance ().refresh ();
}

using test_support::MessageAnswers;

// Follows one snippet from a scratch buffer to its file and on to its removal. The console keeps a
// list of buffers beside the files' index, and the index refreshes the list later by itself, so
// the waits and counts watch that a file does not get two buffers.
TEST_F (LuaHost, TheConsoleMakesSavesRevertsAndDeletesItsBuffers)
{
	LuaWindow* w = LuaWindow::instance ();
	w->set_session (session);
	w->show ();
	iterate_for (100);
	auto output = [w] () { return std::string (w->output ().get_buffer ()->get_text ()); };
	// The window is the program's own and other tests may have left buffers in it. The number of
	// scratch buffers is therefore counted and not assumed.
	auto scratch_count = [w] () {
		int n = 0;
		for (auto const& b : w->buffers ()) {
			// The flags are bits, so the scratch bit is picked out and turned into 0 or 1 for the
			// sum.
			n += (b->flags & LuaWindow::ScriptBuffer::Scratch) != 0;
		}
		return n;
	};

	/* "New": the next scratch buffer, clean */
	const int scratch = scratch_count ();
	w->new_script ();
	ASSERT_TRUE (w->current_buffer ());
	// The new name follows from the number of scratch buffers there were: with one, "#1", the next
	// is "#2".
	const std::string fresh = "#" + std::to_string (scratch + 1);
	EXPECT_EQ (w->current_buffer ()->name, fresh);
	EXPECT_EQ (w->buffer_selector ().get_text (), "Scratch Buffer " + fresh);
	EXPECT_FALSE (w->save_button ().get_sensitive ());
	EXPECT_FALSE (w->revert_button ().get_sensitive ());
	EXPECT_TRUE (w->delete_button ().get_sensitive ());

	/* Save: texts that cannot be saved say why and write nothing */
	const std::string dir = LuaScripting::user_script_dir ();
	// Lists the names in the user's script folder. A folder that cannot be opened gives an empty
	// list, so the comparison still works when the folder is not there yet.
	auto files = [&dir] () {
		std::vector<std::string> f;
		GDir* d = g_dir_open (dir.c_str (), 0, nullptr);
		while (char const* n = d ? g_dir_read_name (d) : nullptr) {
			f.push_back (n);
		}
		if (d) {
			g_dir_close (d);
		}
		return f;
	};
	const std::vector<std::string> before = files ();
	// The first text has no header to take a name and type from. The second has one, but of a type
	// that the console does not save. In both the answer has to begin with the reason shown here.
	struct {
		char const* text;
		char const* says;
	} const refused[] = {
		{ "print ('no header')", "Missing script header." },
		{ "velmor { [\"type\"] = \"EditorHook\", name = \"Hooky\" }\nfunction factory () return function () end end", "Invalid script-type." },
	};
	for (auto const& r : refused) {
		MessageAnswers answers;
		w->editor ().get_buffer ()->set_text (r.text);
		w->save_script ();
		// One message for one attempt. The ASSERT also guards the access to the first text below.
		ASSERT_EQ (answers.texts.size (), 1u) << r.text;
		EXPECT_EQ (answers.texts[0].find (r.says), 0u) << answers.texts[0];
	}
	// The folder was listed before the attempts, and both lists are equal, so no file was begun
	// and left behind for a text that was then refused.
	EXPECT_EQ (files (), before);

	/* a snippet saved from the scratch buffer: a new "s_" file of the user's */
	const std::string snippet = "velmor { [\"type\"] = \"Snippet\", name = \"Console snippet\" }\nfunction factory () return function () print ('snip') end end\n";
	w->clear_output ();
	w->editor ().get_buffer ()->set_text (snippet);
	EXPECT_TRUE (w->save_button ().get_sensitive ());
	EXPECT_EQ (w->buffer_selector ().get_text (), "Scratch Buffer " + fresh + " *");
	w->save_script ();
	const std::string path = w->current_buffer ()->path;
	// Compares the folder and the three characters "/s_" behind it. What follows is chosen by the
	// console and is left open.
	ASSERT_EQ (path.compare (0, dir.size () + 3, dir + "/s_"), 0) << path;
	// The name is compared by its length alone: "s_", nine characters that differ from file to
	// file, and ".lua".
	EXPECT_EQ (Glib::path_get_basename (path).size (), std::string ("s_123456789.lua").size ());
	EXPECT_EQ (test_support::read_file (path), snippet);
	// The path is in the output, so the user learns the name that the console has chosen.
	EXPECT_EQ (output (), "> Saved as " + path + "\n");
	EXPECT_FALSE (w->save_button ().get_sensitive ());
	/* the saved buffer is its file's buffer now, the only one of that file */
	const LuaWindow::ScriptBufferPtr saved = w->current_buffer ();
	// The buffer is no longer a scratch one, so from now on saving writes to its file and
	// reverting reads from it.
	EXPECT_FALSE (saved->flags & LuaWindow::ScriptBuffer::Scratch);
	EXPECT_EQ (w->buffer_selector ().get_text (), "Snippet: Console snippet");
	auto of_file = [&] () {
		int n = 0;
		for (auto const& b : w->buffers ()) {
			n += b->path == path;
		}
		return n;
	};
	// Saving changes the folder, and the index then refreshes the list of buffers. The same buffer
	// object has to be in it afterwards, not just another one for the same file, or the editor
	// would show a buffer that the list does not know.
	EXPECT_TRUE (wait_for ([&] { return std::find (w->buffers ().begin (), w->buffers ().end (), saved) != w->buffers ().end (); }, 3000));
	EXPECT_EQ (of_file (), 1);
	/* saving another of the same name is refused */
	{
		MessageAnswers answers;
		// A second buffer is needed for this: on the first one, saving would be taken as writing
		// over its own file and would be allowed.
		w->new_script ();
		w->editor ().get_buffer ()->set_text (snippet);
		w->save_script ();
		ASSERT_EQ (answers.texts.size (), 1u);
		EXPECT_EQ (answers.texts[0], "Script with given name 'Console snippet' already exists.\nUse a different name in the descriptor.");
		// Drops the buffer made for this attempt, which still holds the unsaved text.
		w->delete_script ();
	}

	/* the index's refresh brings the file as a snippet buffer */
	LuaWindow::ScriptBufferPtr file_buffer;
	// The list is searched at each turn of the wait, since the refresh may replace it. The found
	// buffer is kept in the variable outside, for the steps that follow.
	EXPECT_TRUE (wait_for ([&] {
		for (auto const& b : w->buffers ()) {
			if (!(b->flags & LuaWindow::ScriptBuffer::Scratch) && b->path == path) {
				file_buffer = b;
			}
		}
		return (bool) file_buffer;
	}, 3000));
	ASSERT_TRUE (file_buffer);
	// Still one: the refresh has found the file and has not put a second buffer beside the saved
	// one.
	EXPECT_EQ (of_file (), 1);
	w->script_selection_changed (file_buffer);
	EXPECT_EQ (w->current_buffer (), file_buffer);
	EXPECT_EQ (w->buffer_selector ().get_text (), "Snippet: Console snippet");
	EXPECT_TRUE (w->delete_button ().get_sensitive ());
	EXPECT_FALSE (w->revert_button ().get_sensitive ());

	/* Revert: the file's text back, clean again */
	w->editor ().get_buffer ()->set_text ("-- changed");
	EXPECT_EQ (w->buffer_selector ().get_text (), "Snippet: Console snippet *");
	EXPECT_TRUE (w->revert_button ().get_sensitive ());
	// Revert reads the file again, so the text is what was last saved, and the buffer counts as
	// unchanged: the mark in the selector goes and both buttons are off.
	w->revert_script ();
	EXPECT_EQ (std::string (w->editor ().get_buffer ()->get_text ()), snippet);
	EXPECT_EQ (w->buffer_selector ().get_text (), "Snippet: Console snippet");
	EXPECT_FALSE (w->revert_button ().get_sensitive ());
	EXPECT_FALSE (w->save_button ().get_sensitive ());

	/* Save on the file buffer writes over its file */
	const std::string edited = "velmor { [\"type\"] = \"Snippet\", name = \"Console snippet\" }\nfunction factory () return function () print ('snap') end end\n";
	w->clear_output ();
	w->editor ().get_buffer ()->set_text (edited);
	w->save_script ();
	// The name in the header is unchanged and already taken, by this file itself. That must not
	// count as a clash, as it did for the other buffer above.
	EXPECT_EQ (test_support::read_file (path), edited);
	EXPECT_EQ (output (), "> Saved as " + path + "\n");

	/* Delete: the file goes, a scratch buffer becomes current */
	w->clear_output ();
	w->delete_script ();
	// Deleting a file's buffer removes the file from the disk as well, unlike deleting a scratch
	// buffer, which has none.
	EXPECT_FALSE (exists (path));
	EXPECT_EQ (output (), "> Deleted " + path + "\n");
	ASSERT_TRUE (w->current_buffer ());
	// There has to be a current buffer at all times, as the editor shows one; after a deletion it
	// is a scratch buffer.
	EXPECT_TRUE (w->current_buffer ()->flags & LuaWindow::ScriptBuffer::Scratch);
	// The deleted buffer must not stay in the list, where it could be chosen again and would name
	// a file that is gone.
	for (auto const& b : w->buffers ()) {
		EXPECT_NE (b, file_buffer);
	}
	/* a scratch buffer deleted and "New" again: the same name once more */
	w->new_script ();
	// The name is taken from the buffer and not worked out, as it depends on how many scratch
	// buffers are there by now.
	const std::string again = w->current_buffer ()->name;
	w->delete_script ();
	w->new_script ();
	// Names are given by what is in use and not by a counter that goes on: deleting the newest
	// buffer frees its number for the next one.
	EXPECT_EQ (w->current_buffer ()->name, again);
	w->hide ();
}
