/* Route-template and session set-up scripts run by the application object:
 * what they build in a real session, what they are told, what they report,
 * and what the sandbox keeps from them. */

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtest/gtest.h>

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "channel_messages.h"

#include "zelt/pthread_utils.h"
#include "zelt/xml.h"
#include "zelt/transmitter.h"

#include "velmor/backend/audioengine.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/actions.h"

#include "config/ui_config.h"

#include "app/startup/gtk_velmor_enums.h"
#include "app/ui/velmor_ui.h"
#include "dialogs/routes/add_route_dialog.h"

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"
#include "velmor/scripting/lua_bindings.h"
#include "velmor/scripting/lua_scripting.h"
#include "scripting/luainstance.h"
#include "scripting/script_approval.h"
#include "scripting/template_script.h"

#include "approval_answer.h"

using namespace std;

namespace {

// These three are filled once by SetUpTestSuite and used by the helpers and tests below. The
// session is shared, so routes and groups added by one test are still there in the next; many
// checks therefore compare with a count taken beforehand.
std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

using program_fixture::iterate_for;

// Puts the velmor header line in front of the code and returns the full path. A second call with
// the same name replaces the file, which the case loops below rely on. The stream is closed when
// the function returns, so the caller can run the script at once.
std::string
write_script (std::string const& name, std::string const& code)
{
	const std::string path = tmpdir + "/" + name;
	std::ofstream f (path);
	f << "velmor { [\"type\"] = \"EditorAction\", name = \"" << name << "\", description = \"a test script\" }\n" << code;
	return path;
}

// Counts by prefix, as one request can make several routes whose names start with the same
// template: "Drum" matches any name that begins with these four letters. Each comparison adds 0 or
// 1.
size_t
routes_named (std::string const& prefix)
{
	size_t n = 0;
	for (auto const& r : *session->get_routes ()) {
		n += r->name ().compare (0, prefix.size (), prefix) == 0;
	}
	return n;
}

// Sets the least a script request needs. The group, channels, type and insert position keep the
// defaults of AddRouteRequest until a test changes them.
VELMOR_UI::AddRouteRequest
script_request (std::string const& path, int count, std::string const& name)
{
	VELMOR_UI::AddRouteRequest r;
	// add_routes takes the script with this prefix, while meta_session_setup and route_setup_info
	// are given the plain path.
	r.template_path = "urn:velmor:" + path;
	r.count = count;
	r.name_template = name;
	r.name_template_is_default = false;
	return r;
}

class TemplateScripts : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-scripting", "praxel-scripting-test", tmpdir, app, session));
		iterate_for (200);
	}

	static void TearDownTestSuite ()
	{
		program_fixture::stop_and_remove_home (tmpdir);
	}

	void TearDown () override { session->set_clean (); }
};

} // namespace

TEST_F (TemplateScripts, FactoryBuildsTheRoutesWithTheDialogsAnswers)
{
	// The values in route_setup differ from those in the request below (1, 'Audio' and 2 channels
	// against 3, "Drum" and 1), so the checks can tell which set reached the factory: it is the
	// request's.
	const std::string path = write_script ("tracks.lua", R"(
function route_setup ()
	return { ['how_many'] = 1, ['name'] = 'Audio', ['channels'] = 2 }
end
function factory (p)
	return function ()
		local tl = Session:new_audio_track (p['channels'], 2, p['group'], p['how_many'], p['name'], p['insert_at'],
		                                    p['track_mode'], true, false)
		for t in tl:iter () do
			t:set_strict_io (p['strict_io'])
			t:gain_control ():set_value (0.5, ZELT.GroupControlDisposition.NoGroup)
		end
		print ('made', tl:size (), 'first at', tl:front ():presentation_info ():order ())
	end
end
)");
	ChannelMessages m;
	VELMOR::RouteGroup* kit = session->new_route_group ("Kit");
	const uint32_t tracks = session->ntracks ();

	VELMOR_UI::AddRouteRequest r = script_request (path, 3, "Drum");
	r.group = kit;
	r.audio_channels = 1;
	r.strict_io = true;
	r.insert_at = VELMOR_UI::AddRouteRequest::First;
	EXPECT_TRUE (app->add_routes (r));

	EXPECT_EQ (tracks + 3, session->ntracks ());
	// An exact count, unlike the difference in the line before: it needs a session with no earlier
	// "Drum" routes. The dialog test further down adds four more and so counts from a start value.
	ASSERT_EQ (3u, routes_named ("Drum"));
	for (auto const& rt : *session->get_routes ()) {
		if (rt->name ().compare (0, 4, "Drum") != 0) {
			continue;
		}
		EXPECT_TRUE (std::dynamic_pointer_cast<VELMOR::AudioTrack> (rt)) << rt->name ();
		EXPECT_EQ (kit, rt->route_group ()) << rt->name ();
		EXPECT_EQ (1u, rt->n_inputs ().n_audio ()) << "channels reached the script";
		EXPECT_TRUE (rt->strict_io ());
		EXPECT_NEAR (0.5, rt->gain_control ()->get_value (), 1e-6);
	}
	/* print goes to the information channel; "First" became order 0 */
	EXPECT_EQ ("LuaTemplate: made\t3\tfirst at\t0", m.find (ZELT::Transmitter::Info, "LuaTemplate: "));
	EXPECT_EQ ("", m.find (ZELT::Transmitter::Warning, "LuaException"));

	/* a count of 0 runs nothing */
	r.count = 0;
	EXPECT_FALSE (app->add_routes (r));
	EXPECT_EQ (tracks + 3, session->ntracks ());
}

/* The instrument chosen in the dialog reaches the script's table: a MIDI
 * track made with it plays that instrument; without one the entry is an
 * empty description (isnil) and the track has none. */
TEST_F (TemplateScripts, FactoryIsGivenTheChosenInstrument)
{
	const char* was = getenv ("LV2_PATH");
	// setenv may invalidate the pointer getenv returned, so the text is copied first; later the
	// pointer serves just as a flag telling whether the variable existed.
	const std::string saved = was ? was : "";
	setenv ("LV2_PATH", PRAXEL_TEST_LV2_DIR, 1);
	VELMOR::PluginManager::instance ().refresh ();
	VELMOR::PluginInfoPtr synth = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, "urn:praxel:test:tone-synth");
	// Restored before the assertion below, since a failing ASSERT leaves the function at once and
	// would pass the changed variable on to later tests. A variable that did not exist is removed
	// again, as an empty one would not be the same.
	if (was) {
		setenv ("LV2_PATH", saved.c_str (), 1);
	} else {
		unsetenv ("LV2_PATH");
	}
	ASSERT_TRUE (synth) << "the test instrument in " << PRAXEL_TEST_LV2_DIR;

	const std::string path = write_script ("keys.lua", R"(
function factory (p)
	return function ()
		print ('no instrument', p['instrument']:isnil ())
		local tl = Session:new_midi_track (VELMOR.ChanCount (VELMOR.DataType ('midi'), 1), VELMOR.ChanCount (VELMOR.DataType ('midi'), 1),
		                                   true, p['instrument'], nil, p['group'], p['how_many'], p['name'], p['insert_at'],
		                                   p['track_mode'], true, false)
	end
end
)");
	struct Case {
		const char* name;
		VELMOR::PluginInfoPtr instrument;
		const char* told;
	} const cases[] = {
		{ "Keys", synth, "LuaTemplate: no instrument\tfalse" },
		{ "Bare", VELMOR::PluginInfoPtr (), "LuaTemplate: no instrument\ttrue" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		ChannelMessages m;
		VELMOR_UI::AddRouteRequest r = script_request (path, 1, c.name);
		r.type = VELMOR_UI::AddRouteRequest::MidiTrack;
		r.instrument = c.instrument;
		EXPECT_TRUE (app->add_routes (r));
		EXPECT_EQ (c.told, m.find (ZELT::Transmitter::Info, "LuaTemplate: "));
		EXPECT_EQ ("", m.find (ZELT::Transmitter::Warning, "LuaException"));
		// Stays null when no route has the name or when the route found is not a MIDI track, so
		// the ASSERT after the loop covers both.
		std::shared_ptr<VELMOR::MidiTrack> t;
		for (auto const& rt : *session->get_routes ()) {
			if (rt->name ().compare (0, strlen (c.name), c.name) == 0) {
				t = std::dynamic_pointer_cast<VELMOR::MidiTrack> (rt);
			}
		}
		ASSERT_TRUE (t);
		// The cast of a null pointer gives null, so a track without a plugin in slot 0 needs no
		// branch of its own: the result is then just empty.
		std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (t->nth_plugin (0));
		if (c.instrument) {
			ASSERT_TRUE (pi && pi->plugin ());
			EXPECT_EQ ("urn:praxel:test:tone-synth", pi->plugin ()->unique_id ());
		} else {
			EXPECT_FALSE (pi);
		}
	}
}

TEST_F (TemplateScripts, RouteSetupInfoKeepsPlainEntriesOnly)
{
	// Values are compared as text: 4 becomes "4", false becomes "false" and 1.5 becomes "1.5". The
	// keys 1 and 2.5 are numbers, so both entries are absent from the expected map although their
	// values are strings.
	struct Case {
		const char* what;
		const char* code;
		std::map<std::string, std::string> expected;
	} const cases[] = {
		{ "plain entries as text; nested tables, functions and list entries skipped",
		  "function route_setup () return { name = 'Drum', how_many = 4, strict_io = false, ratio = 1.5,"
		  " nested = { 1, 2 }, fn = print, [1] = 'listed', [2.5] = 'number key' } end",
		  { { "name", "Drum" }, { "how_many", "4" }, { "strict_io", "false" }, { "ratio", "1.5" } } },
		{ "no route_setup", "x = 1", {} },
		{ "route_setup returns no table", "function route_setup () return 'name' end", {} },
		{ "route_setup fails", "function route_setup () error ('nope') end", {} },
		{ "route_setup sees the session", "function route_setup () return { session = Session:name () } end", { { "session", "sess" } } },
	};
	for (auto const& c : cases) {
		const std::string path = write_script ("info.lua", c.code);
		// The whole map is compared, so an entry too many fails as well as a missing one. A script
		// that has no route_setup, returns no table or raises an error gives an empty map.
		EXPECT_EQ (c.expected, app->route_setup_info (path)) << c.what;
	}
	EXPECT_TRUE (app->route_setup_info (tmpdir + "/missing.lua").empty ());
	EXPECT_TRUE (app->route_setup_info (tmpdir).empty ());
}

TEST_F (TemplateScripts, MissingOrNonRegularFilesDoNothing)
{
	// Opening a FIFO for reading normally blocks until something opens it for writing, so code
	// that opened the path before looking at its type would hang the test here.
	const std::string fifo = tmpdir + "/fifo.lua";
	ASSERT_EQ (0, mkfifo (fifo.c_str (), 0600));
	const size_t routes = session->get_routes ()->size ();
	ChannelMessages m;
	for (std::string const& p : { tmpdir + "/missing.lua", tmpdir, fifo, std::string () }) {
		EXPECT_FALSE (app->add_routes (script_request (p, 2, "Ghost"))) << p;
		app->meta_session_setup (p);
		EXPECT_TRUE (app->route_setup_info (p).empty ()) << p;
	}
	EXPECT_EQ (routes, session->get_routes ()->size ());
	EXPECT_EQ ("", m.find (ZELT::Transmitter::Warning, "LuaException"));
	EXPECT_EQ ("", m.find (ZELT::Transmitter::Info, "LuaTemplate"));
}

TEST_F (TemplateScripts, ScriptErrorsAreWarningsAndLeaveTheSessionAlone)
{
	// The cases follow a script through its stages: compiling, running the top level, calling
	// factory, calling what it returned, then the argument checks of the bindings and a loop that
	// does not end by itself.
	struct Case {
		const char* what;
		const char* code;
		// Argument numbers count the object before the colon as the first. In
		// Session:new_audio_track (1, 2, nil, 'many', ...) Session is #1, 1 is #2, 2 is #3, nil is
		// #4 and 'many' is #5.
		const char* warning_part;
	} const cases[] = {
		{ "syntax error", "function factory (", "expected near <eof>" },
		{ "error while loading", "error ('at load')", "at load" },
		{ "error in the factory", "function factory (p) error ('in factory') end", "in factory" },
		{ "error in the builder", "function factory (p) return function () error ('in builder') end end", "in builder" },
		{ "factory returns nothing", "function factory (p) end", "attempt to call" },
		{ "wrong argument type", "function factory (p) return function () Session:new_audio_track (1, 2, nil, 'many', 'x', 0, 0, true, false) end end",
		  "bad argument #5 (integer expected, got string)" },
		{ "negative count", "function factory (p) return function () Session:new_audio_track (1, 2, nil, -1, 'x', 0, 0, true, false) end end",
		  "count out of range" },
		{ "wrong object", "function factory (p) return function () Session:new_audio_track (1, 2, Session, 1, 'x', 0, 0, true, false) end end",
		  "RouteGroup expected, got Session" },
		{ "runaway script", "function factory (p) return function () while true do end end end", "the script took too long" },
	};
	const size_t routes = session->get_routes ()->size ();
	for (auto const& c : cases) {
		ChannelMessages m;
		const std::string path = write_script ("broken.lua", c.code);
		EXPECT_FALSE (app->add_routes (script_request (path, 2, "Broken"))) << c.what;
		const std::string w = m.find (ZELT::Transmitter::Warning, "LuaException: ");
		// When no warning came, the text searched is empty and the expected part is not found, so
		// this line fails for a missing warning as well as for a wrong one.
		EXPECT_NE (std::string::npos, w.find (c.warning_part)) << c.what << ": " << w;
		EXPECT_EQ (routes, session->get_routes ()->size ()) << c.what;
	}
}

TEST_F (TemplateScripts, SessionSetupScriptBuildsGroupsAndBusses)
{
	const std::string path = write_script ("template.lua", R"(
function factory ()
	return function ()
		local g = Session:new_route_group ('Stems')
		local bl = Session:new_audio_route (2, 2, g, 2, 'Stem', VELMOR.PresentationInfo.Flag.AudioBus, VELMOR.PresentationInfo.max_order)
		for b in bl:iter () do
			b:mute_control ():set_value (1, ZELT.GroupControlDisposition.NoGroup)
		end
		print (Session:route_group_by_name ('Stems'):size (), Session:route_by_name (bl:back ():name ()):is_track ())
	end
end
)");
	ChannelMessages m;
	const uint32_t busses = session->nbusses ();
	{
		/* it needs nothing of the files: kept sandboxed, it does its work */
		ApprovalAnswer keep (Gtk::RESPONSE_REJECT);
		app->meta_session_setup (path);
	}
	EXPECT_EQ (busses + 2, session->nbusses ());
	VELMOR::RouteGroup* g = session->route_group_by_name ("Stems");
	ASSERT_TRUE (g);
	EXPECT_EQ (2u, g->size ());
	for (auto const& r : *g->route_list ()) {
		EXPECT_FALSE (r->is_track ());
		EXPECT_EQ (1.0, r->mute_control ()->get_value ()) << r->name ();
	}
	EXPECT_EQ ("LuaTemplate: 2\tfalse", m.find (ZELT::Transmitter::Info, "LuaTemplate: "));
}

TEST_F (TemplateScripts, ScriptsAreSandboxedUntilTheUserAllowsThem)
{
	const std::string marker = tmpdir + "/escaped";
	// The print comes before io.open, so the list of missing globals is reported although the run
	// then fails: io is nil in the sandbox and indexing it raises an error. route_setup tries for
	// the same marker through os.execute, so one file shows whether either function reached the
	// file system.
	const std::string code = "function factory (p) return function ()\n"
	                         "  print ('reach', type (os), type (io), type (require), type (load), type (loadfile), type (dofile),"
	                         " type (package), type (debug))\n"
	                         "  io.open ('" + marker + "', 'w')\n"
	                         "end end\n"
	                         "function route_setup () os.execute ('touch " + marker + "') end\n";
	const std::string path = write_script ("escape.lua", code);
	UIConfiguration::instance ().set_sandbox_all_lua_scripts (false);

	ChannelMessages m;
	{
		/* a set-up script that came with a template: the user is asked and
		 * keeps it sandboxed; route scripts are never asked about */
		ApprovalAnswer keep (Gtk::RESPONSE_REJECT);
		app->meta_session_setup (path);
		EXPECT_FALSE (app->add_routes (script_request (path, 1, "Escape")));
		EXPECT_TRUE (app->route_setup_info (path).empty ());
		EXPECT_EQ (keep.asked, 1);
	}
	EXPECT_FALSE (ScriptApproval::approved (test_support::read_file (path)));

	EXPECT_NE (0, access (marker.c_str (), F_OK)) << "a script reached the file system";
	EXPECT_EQ ("LuaTemplate: reach\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil", m.find (ZELT::Transmitter::Info, "LuaTemplate: "));
	size_t lua_warnings = 0;
	for (auto const& g : m.got) {
		// "LuaException: " is 14 characters long with its blank. Three such warnings are expected,
		// one for each run above: io.open fails in meta_session_setup and in add_routes,
		// os.execute in route_setup_info.
		lua_warnings += g.first == ZELT::Transmitter::Warning && g.second.compare (0, 14, "LuaException: ") == 0;
	}
	EXPECT_EQ (3u, lua_warnings);
	EXPECT_NE (std::string::npos, m.find (ZELT::Transmitter::Warning, "LuaException: ").find ("attempt to index a nil value (global 'io')"));

	/* allowed: it reaches the files, and is not asked about again; route
	 * scripts stay sandboxed */
	{
		ApprovalAnswer allow (Gtk::RESPONSE_ACCEPT);
		app->meta_session_setup (path);
		EXPECT_EQ (allow.asked, 1);
		EXPECT_EQ (0, access (marker.c_str (), F_OK));
		// The marker is removed after each check that finds it, so the next check proves a new run
		// and not a leftover file.
		unlink (marker.c_str ());
		app->meta_session_setup (path);
		EXPECT_EQ (allow.asked, 1);
		EXPECT_EQ (0, access (marker.c_str (), F_OK));
		unlink (marker.c_str ());
		app->route_setup_info (path);
		EXPECT_NE (0, access (marker.c_str (), F_OK));
	}
	EXPECT_TRUE (ScriptApproval::approved (test_support::read_file (path)));
	/* a set-up script of the user's script folder (a factory template) is
	 * the user's own: it has what the option gives, unasked */
	{
		const std::string own = VELMOR::LuaScripting::user_script_dir () + "/own_setup.lua";
		// The extra line makes the text differ from the one just allowed, so the missing question
		// is due to the folder and not to the earlier approval. The temporary stream closes at the
		// end of this statement, before the script is run.
		std::ofstream (own) << code << "-- the user's\n";
		ApprovalAnswer allow (Gtk::RESPONSE_ACCEPT);
		app->meta_session_setup (own);
		EXPECT_EQ (allow.asked, 0);
		EXPECT_EQ (0, access (marker.c_str (), F_OK));
		unlink (marker.c_str ());
		unlink (own.c_str ());
	}
	/* the rights go with the text allowed: a file that holds another runs
	 * sandboxed */
	{
		// One added line makes the allowed text differ from the file, as if the file had changed
		// after the user agreed. The run is then sandboxed, io is nil and the result is LuaError;
		// with the identical text below it ends in Done.
		const std::string allowed = test_support::read_file (path) + "-- as it was\n";
		ChannelMessages quiet;
		// Runs the template by hand: push factory, call it keeping one result, then call that
		// result, which now lies on top of the stack. factory gets no argument, which works
		// because this script does not use p.
		auto body = [] (LuaState& lua) {
			lua_getglobal (lua.state (), "factory");
			lua.call (0, 1);
			lua.call (0, 0);
		};
		EXPECT_EQ (run_template_script (path, session, nullptr, false, body, &allowed), TemplateScriptResult::LuaError);
		EXPECT_NE (0, access (marker.c_str (), F_OK));
		const std::string same = test_support::read_file (path);
		EXPECT_EQ (run_template_script (path, session, nullptr, false, body, &same), TemplateScriptResult::Done);
		EXPECT_EQ (0, access (marker.c_str (), F_OK));
		unlink (marker.c_str ());
	}
	/* with the option on nothing is asked and nothing reached */
	UIConfiguration::instance ().set_sandbox_all_lua_scripts (true);
	{
		ApprovalAnswer allow (Gtk::RESPONSE_ACCEPT);
		app->meta_session_setup (path);
		EXPECT_EQ (allow.asked, 0);
		EXPECT_NE (0, access (marker.c_str (), F_OK));
	}
	UIConfiguration::instance ().set_sandbox_all_lua_scripts (false);
}

TEST_F (TemplateScripts, AddRouteDialogOffersRouteSetupScripts)
{
	const std::string dir = VELMOR::user_data_directory () + "/scripts";
	ASSERT_EQ (0, system (("mkdir -p " + dir).c_str ()));
	// Adds no header line, unlike write_script, since several of the files below differ in just
	// that line. The stream is closed on return, so the file is complete before the dialog looks
	// for it.
	auto put = [&dir] (std::string const& file, std::string const& code) {
		std::ofstream f (dir + "/" + file);
		f << code;
		return dir + "/" + file;
	};
	const std::string drums = put ("a_drums.lua", R"(
velmor { ["type"] = "EditorAction", name = "Drum Kit", description = "four drum tracks" }
function route_setup () return { how_many = 4, name = 'Drum', channels = 2, strict_io = false } end
function factory (p) return function ()
	Session:new_audio_track (p.channels, 2, p.group, p.how_many, p.name, p.insert_at, p.track_mode, true, false)
end end
)");
	put ("b_plain.lua", "velmor { [\"type\"] = \"EditorAction\", name = \"Plain\" }\nfunction route_setup () return {} end\n");
	/* not route set-up scripts, or not scripts at all: not offered */
	put ("c_action.lua", "velmor { [\"type\"] = \"EditorAction\", name = \"Action\" }\n");
	// The files not offered each miss one condition: the one above has no route_setup, this one
	// has another type, the next does not compile and the one after it has no header to name it.
	put ("d_hook.lua", "velmor { [\"type\"] = \"EditorHook\", name = \"Hook\" }\nfunction route_setup () return {} end\n");
	put ("e_broken.lua", "velmor { [\"type\"] = \"EditorAction\", name = \"Broken\" }\nfunction route_setup (\n");
	put ("f_nameless.lua", "function route_setup () return {} end\n");
	// The endless loop stands at the top level, so running the file would not finish by itself;
	// the dialog opening at all shows that the search for scripts gets past it.
	put ("g_runaway.lua", "velmor { [\"type\"] = \"EditorAction\", name = \"Runaway\" }\nfunction route_setup () end\nwhile true do end\n");

	ActionManager::get_action ("Main", "AddTrackBus", false)->activate ();
	// The same dialog object serves the whole test: a response hides it and the action shows it
	// again, so this pointer and the reference to its chooser stay in use for the later openings.
	AddRouteDialog* d = test_support::find_toplevel<AddRouteDialog> ();
	ASSERT_TRUE (d);
	ASSERT_TRUE (d->get_visible ());
	RouteKindList& kinds = d->type_chooser ();
	ASSERT_EQ (8u, kinds.get_model ()->children ().size ()) << "six kinds and two scripts";
	// Rows count from 0: the built-in kinds are 0 to 5, Drum Kit is 6 and Plain is 7.
	kinds.set_active (7);
	EXPECT_EQ ("Plain", kinds.get_active_text ());

	/* a script row presets the dialog from what the script declares */
	kinds.set_active (AddRouteDialog::AudioTrack);
	// This 2 is the user's own count. Drum Kit covers it with its how_many of 4, and it has to
	// come back when that row is left.
	d->count_entry ().set_value (2);
	kinds.set_active (6);
	EXPECT_EQ ("Drum Kit", kinds.get_active_text ());
	EXPECT_EQ ("urn:velmor:" + drums, d->get_template_path ());
	EXPECT_EQ (4, d->count ());
	EXPECT_EQ ("Drum", d->name_template ());
	EXPECT_EQ (1, d->channel_chooser ().get_active_row_number ()) << "2 channels: stereo";
	EXPECT_TRUE (d->count_entry ().is_sensitive ());
	EXPECT_TRUE (d->name_entry ().is_sensitive ());

	/* a script that declares nothing: empty name, the user's count back, nothing to set */
	kinds.set_active (7);
	EXPECT_EQ (2, d->count ());
	EXPECT_EQ ("", d->name_template ());
	// Contrast with Drum Kit, whose how_many and name keys left the count and name entries open.
	EXPECT_FALSE (d->count_entry ().is_sensitive ());
	EXPECT_FALSE (d->name_entry ().is_sensitive ());
	EXPECT_FALSE (d->channel_chooser ().is_sensitive ());

	/* back to a built-in kind: its name, the user's count, no template */
	kinds.set_active (AddRouteDialog::AudioTrack);
	EXPECT_EQ ("", d->get_template_path ());
	EXPECT_EQ (2, d->count ());
	EXPECT_EQ ("Audio", d->name_template ());
	EXPECT_TRUE (d->count_entry ().is_sensitive ());

	/* adding with the script row runs its factory with the dialog's answers */
	const uint32_t tracks = session->ntracks ();
	// A start value is needed because the first test of the suite leaves its own "Drum" routes in
	// the shared session. With its 3 there, the number expected afterwards is 3 + 4 = 7.
	const size_t drums_before = routes_named ("Drum");
	kinds.set_active (6);
	d->response (1);
	EXPECT_FALSE (d->get_visible ());
	EXPECT_EQ (tracks + 4, session->ntracks ());
	EXPECT_EQ (drums_before + 4, routes_named ("Drum"));
	kinds.set_active (AddRouteDialog::AudioTrack);

	/* the interactive set-up comes first and is chosen when the dialog opens
	 * in a session that has stored no kind */
	ASSERT_TRUE (session->extra_xml ("AddRouteDialog"));
	session->extra_xml ("AddRouteDialog")->remove_property ("LastRouteType");
	// The file name sorts last, yet this script takes row 0, so its place does not come from the
	// file name. The other rows move down by one.
	const std::string interactive = put ("z_interactive.lua", "velmor { [\"type\"] = \"EditorAction\", name = \"Create Audio Tracks Interactively\" }\n"
	                                                          "function route_setup () return { name = 'Take' } end\n");
	ActionManager::get_action ("Main", "AddTrackBus", false)->activate ();
	ASSERT_EQ (9u, kinds.get_model ()->children ().size ());
	EXPECT_EQ (0, kinds.get_active_row_number ());
	EXPECT_EQ ("urn:velmor:" + interactive, d->get_template_path ());
	EXPECT_EQ ("Take", d->name_template ());
	// One row now stands in front of the built-in kinds, so the row is 1 + kind, while type_wanted
	// () still gives the kind itself. Drum Kit likewise moves from 6 to 7.
	kinds.set_active (1 + AddRouteDialog::MidiTrack);
	EXPECT_EQ (AddRouteDialog::MidiTrack, d->type_wanted ());
	EXPECT_EQ ("", d->get_template_path ());
	kinds.set_active (7);
	EXPECT_EQ ("urn:velmor:" + drums, d->get_template_path ());
	d->response (Gtk::RESPONSE_CLOSE);

	/* a kind the session stored is chosen again after the rows are in, the
	 * interactive set-up staying first */
	session->extra_xml ("AddRouteDialog")->set_property ("LastRouteType", std::string ("MidiTrack"));
	ActionManager::get_action ("Main", "AddTrackBus", false)->activate ();
	ASSERT_EQ (9u, kinds.get_model ()->children ().size ());
	EXPECT_EQ ("Create Audio Tracks Interactively", kinds.text (0));
	EXPECT_EQ (1 + AddRouteDialog::MidiTrack, kinds.get_active_row_number ());
	EXPECT_EQ (AddRouteDialog::MidiTrack, d->type_wanted ());
	EXPECT_EQ ("", d->get_template_path ());
	kinds.set_active (1 + AddRouteDialog::AudioTrack);
	d->response (Gtk::RESPONSE_CLOSE);

	/* gone again: the built-in kinds lead */
	ASSERT_EQ (0, system (("rm -rf " + dir).c_str ()));
	// The rows follow the directory at each opening: 8 at first, 9 with the interactive script, 6
	// now that the scripts are deleted.
	ActionManager::get_action ("Main", "AddTrackBus", false)->activate ();
	ASSERT_EQ (6u, kinds.get_model ()->children ().size ());
	EXPECT_EQ (AddRouteDialog::AudioTrack, d->type_wanted ());
	EXPECT_EQ ("", d->get_template_path ());
	d->response (Gtk::RESPONSE_CLOSE);
}

TEST_F (TemplateScripts, EngineBindingsReachTheSession)
{
	LuaState lua (true, true);
	std::vector<std::string> out;
	lua.set_print ([&out] (std::string const& s) { out.push_back (s); });
	LuaInstance::register_classes (lua.state (), true);
	VELMOR::LuaBindings::set_session (lua.state (), session);

	/* each case runs after the ones before it, in the same interpreter */
	struct Case {
		// The chunks build on each other through the session: 'Keys' is made, then renamed
		// 'Piano', and later cases look for 'Piano', so their order matters. Locals end with their
		// chunk, hence the fresh lookups by name. In the second ChanCount case 2 audio and 1 MIDI
		// give a total of 3, of which 2 are audio.
		const char* code;
		// Compared as the beginning of the output, not the whole. In the TrackMode case pcall is
		// not last in the argument list and so yields just its first result, false; the enum value
		// printed after the tab is left open.
		const char* printed;
	} const cases[] = {
		{ "print (Session:name (), Session:nominal_sample_rate () > 0)", "sess\ttrue" },
		{ "local c = VELMOR.ChanCount (VELMOR.DataType.MIDI, 1) print (c:n_midi (), c:n_audio ())", "1\t0" },
		{ "local c = VELMOR.ChanCount (VELMOR.DataType ('audio'), 2) c:set (VELMOR.DataType.MIDI, 1) print (c:n_total (), c:get (VELMOR.DataType.AUDIO))", "3\t2" },
		{ "local m = VELMOR.ChanCount (VELMOR.DataType.MIDI, 1) "
		  "local tl = Session:new_midi_track (m, m, true, nil, nil, nil, 1, 'Keys', VELMOR.PresentationInfo.max_order, VELMOR.TrackMode.Normal, true, false) "
		  "print (tl:size (), tl:front ():n_inputs ():n_midi (), tl:front ():is_track ())",
		  "1\t1\ttrue" },
		{ "local bl = Session:new_midi_route (nil, 1, 'Synth Bus', true, nil, nil, VELMOR.PresentationInfo.Flag.MidiBus, VELMOR.PresentationInfo.max_order) "
		  "print (bl:size (), bl:front ():is_track ())",
		  "1\tfalse" },
		{ "local r = Session:route_by_name ('Keys') print (r:set_name ('Piano'), Session:route_by_name ('Piano') == r, Session:route_by_name ('Keys'):isnil ())",
		  "true\ttrue\ttrue" },
		{ "local r = Session:route_by_name ('Piano') r:trim_control ():set_value (0.5, ZELT.GroupControlDisposition.NoGroup) "
		  "r:mute_control ():set_value (1, ZELT.GroupControlDisposition.NoGroup) print (r:trim_control ():get_value (), r:mute_control ():get_value ())",
		  "0.5\t1.0" },
		{ "local t = Session:route_by_name ('Piano'):to_track () print (t:mode () == VELMOR.TrackMode.Normal, t:to_midi_track () ~= nil, t:to_audio_track ())",
		  "true\ttrue\tnil" },
		{ "print (Session:route_by_name ('Synth Bus'):to_track ())", "nil" },
		{ "local t = Session:new_audio_track (1, 1, nil, 1, 'Lead', 0, VELMOR.TrackMode.Normal, true, false):front () "
		  "print (t:presentation_info ():order (), t:n_inputs ():n_audio ())",
		  "0\t1" },
		{ "local n = 0 for r in Session:get_routes ():iter () do n = n + 1 end print (n == Session:get_routes ():size (), n > 3)", "true\ttrue" },
		{ "local g = Session:new_route_group ('Keys Group') g:add (Session:route_by_name ('Piano')) "
		  "print (Session:route_by_name ('Piano'):route_group ():name (), Session:route_group_by_name ('Keys Group'):size ())",
		  "Keys Group\t1" },
		{ "print (pcall (function () VELMOR.TrackMode.Normal = 3 end), VELMOR.TrackMode.Normal)", "false\t" },
		{ "print (Session:master_out ():is_master (), Editor, os, io)", "true\tnil\tnil\tnil" },
	};
	for (auto const& c : cases) {
		// Emptied for each case, so that the last line read below cannot come from an earlier one.
		out.clear ();
		EXPECT_EQ (0, lua.do_command (c.code)) << c.code << ": " << (out.empty () ? "" : out.back ());
		ASSERT_FALSE (out.empty ()) << c.code;
		EXPECT_EQ (0u, out.back ().find (c.printed)) << c.code << " printed " << out.back ();
	}
	// Looked up from C++: the rename and the new track happened in the session itself, not just in
	// the interpreter's view of it.
	EXPECT_TRUE (session->route_by_name ("Piano"));
	EXPECT_TRUE (session->route_by_name ("Lead"));

	/* without a session the global is gone */
	VELMOR::LuaBindings::set_session (lua.state (), nullptr);
	out.clear ();
	EXPECT_EQ (0, lua.do_command ("print (Session)"));
	EXPECT_EQ ("nil", out.back ());
}

TEST_F (TemplateScripts, NativeFailuresAreToldApartFromScriptErrors)
{
	/* what the engine throws while a script calls it comes back as itself
	 * (the callers show the insufficient-ports message for it); script
	 * errors are warnings */
	const std::string path = write_script ("native.lua", "function factory (p) return function () Engine.fail () end end\n");
	// Both runs use the same file; the flag picks just the type thrown by Engine.fail, a
	// std::runtime_error for the engine or a LuaException for a mistake of the script.
	auto run = [&path] (bool native) {
		return run_template_script (path, session, nullptr, [native] (LuaState& lua) {
			// The interpreter is handed in by the run, so Engine.fail is registered here in the
			// body, before the built function that needs it is called.
			luabinder::Namespace (lua.state (), "Engine").add_function ("fail", [native] () {
				if (native) {
					throw std::runtime_error ("no more ports");
				}
				throw luabinder::LuaException ("a script mistake");
			});
			lua_getglobal (lua.state (), "factory");
			lua.call (0, 1);
			lua.call (0, 0);
		});
	};
	ChannelMessages m;
	// The native run comes first because both share one message collector: the check for no
	// warning can hold just until the second run adds one.
	EXPECT_EQ (TemplateScriptResult::NativeError, run (true));
	EXPECT_EQ ("", m.find (ZELT::Transmitter::Warning, "LuaException"));
	EXPECT_EQ (TemplateScriptResult::LuaError, run (false));
	EXPECT_EQ ("LuaException: a script mistake", m.find (ZELT::Transmitter::Warning, "LuaException"));
	// FAIL () in the body makes the test fail if it is called, so a missing file has to be
	// reported without reaching the body.
	EXPECT_EQ (TemplateScriptResult::Missing, run_template_script (tmpdir + "/none.lua", session, nullptr, [] (LuaState&) { FAIL (); }));
}
