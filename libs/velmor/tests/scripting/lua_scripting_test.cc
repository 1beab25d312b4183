/*
 * Exercises the Lua side of the engine, from script text up to scripts that run in the process
 * thread of a live session. The first tests hand text to static functions or run an interpreter on
 * its own; the later ones use engine fixtures, where a tone passes through a bus and a script's
 * effect is measured as a peak. An error while a script is being registered is thrown, while one
 * in the process thread arrives through the Failed signal, so those tests connect first and then
 * poll with a limit. Access to files is judged by whether a marker file appears on disk.
 */
#include <algorithm>
#include <atomic>
#include <memory>
#include <fstream>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <lauxlib.h>
}

#include "fixture.h"

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

#include "velmor/backend/port.h"
#include "velmor/control/automation_control.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/scripting/lua_bindings.h"
#include "velmor/scripting/lua_memory_pool.h"
#include "velmor/scripting/lua_script_params.h"
#include "velmor/scripting/lua_scripting.h"
#include "velmor/scripting/script_hold.h"
#include "velmor/scripting/session_scripts.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/location.h"
#include "velmor/util/filesystem_paths.h"
#include "zelt/xml.h"

using namespace VELMOR;

namespace {

// Binary mode writes the text byte for byte. The stream closes when the function returns, so the
// file is complete before a following refresh() reads the folder.
void
write_file (std::string const& path, std::string const& text)
{
	std::ofstream f (path, std::ios::binary);
	f << text;
}

// F_OK asks for existence alone, so an empty file made by a script's open and close counts as
// well.
bool
exists (std::string const& path)
{
	return access (path.c_str (), F_OK) == 0;
}

} // namespace

/* ---- descriptors, compile checks, the compiled form */

TEST (LuaScriptIndex, DescriptorsAreReadFromTheScriptsTextOnly)
{
	// The type and name are compared only where a descriptor is expected, because a refused text
	// gives a null pointer with nothing to look at. A complete descriptor is not enough: the
	// looping text and the one that opens a file both have one and are still refused.
	struct Case {
		char const* what;
		char const* text;
		bool valid;
		LuaScriptInfo::ScriptType type;
		char const* name;
	} const cases[] = {
		{ "an action", "velmor { [\"type\"] = \"EditorAction\", name = \"Act\", author = \"Me\", description = \"does\" }\nfunction factory () return function () end end",
		  true, LuaScriptInfo::EditorAction, "Act" },
		{ "a snippet", "velmor { [\"type\"] = \"Snippet\", name = \"Snip\" }", true, LuaScriptInfo::Snippet, "Snip" },
		{ "a session script", "velmor { [\"type\"] = \"Session\", name = \"Proc\" }", true, LuaScriptInfo::Session, "Proc" },
		{ "no name", "velmor { [\"type\"] = \"EditorAction\" }", false, LuaScriptInfo::Invalid, "" },
		{ "an unknown type", "velmor { [\"type\"] = \"Banana\", name = \"B\" }", false, LuaScriptInfo::Invalid, "" },
		{ "no descriptor", "x = 1", false, LuaScriptInfo::Invalid, "" },
		{ "a syntax error", "velmor { [\"type\"] = ", false, LuaScriptInfo::Invalid, "" },
		{ "a top level that never ends", "velmor { [\"type\"] = \"Snippet\", name = \"Loop\" } while true do end", false, LuaScriptInfo::Invalid, "" },
		{ "byte code", "\x1bLua\x53", false, LuaScriptInfo::Invalid, "" },
		{ "a top level that reaches for files", "velmor { [\"type\"] = \"Snippet\", name = \"IO\" } io.open ('/tmp/x', 'w')", false, LuaScriptInfo::Invalid, "" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		LuaScriptInfoPtr i = LuaScripting::script_info (c.text);
		EXPECT_EQ ((bool) i, c.valid);
		if (i) {
			EXPECT_EQ (i->type, c.type);
			EXPECT_EQ (i->name, c.name);
		}
	}
	// The first case is looked at again for the fields the table leaves out. Its factory flag is
	// set because the text defines a function of that name.
	LuaScriptInfoPtr a = LuaScripting::script_info (cases[0].text);
	ASSERT_TRUE (a);
	EXPECT_EQ (a->author, "Me");
	EXPECT_EQ (a->description, "does");
	EXPECT_TRUE (a->factory);
}

/* Script lists are offered by name, upper and lower case alike; equal
 * names keep one order, by their files. */
TEST (LuaScriptIndex, TheSorterOrdersByNameCaseAsideThenByFile)
{
	// Three names are equal when case is ignored, and their paths are given out of order, so both
	// tie-breaks are needed to get the wanted list.
	struct In {
		const char* name;
		const char* path;
	} const in[] = { { "beta", "/s/b.lua" }, { "alpha", "/s/c.lua" }, { "Gamma", "/s/g.lua" }, { "alpha", "/s/a.lua" }, { "Alpha", "/s/z.lua" } };
	LuaScriptList l;
	for (In const& i : in) {
		LuaScriptInfoPtr p (new LuaScriptInfo);
		p->name = i.name;
		p->path = i.path;
		l.push_back (p);
	}
	// std::sort does not keep the order of equal elements, so the sorter has to settle ties
	// itself.
	std::sort (l.begin (), l.end (), LuaScripting::Sorter ());
	std::vector<std::string> got;
	for (auto const& p : l) {
		got.push_back (p->name + " " + p->path);
	}
	// Alpha with /s/z.lua comes before alpha with /s/a.lua although z is after a: among names that
	// differ only in case the spelling decides first, and the path only between identical
	// spellings.
	const std::vector<std::string> want = { "Alpha /s/z.lua", "alpha /s/a.lua", "alpha /s/c.lua", "beta /s/b.lua", "Gamma /s/g.lua" };
	EXPECT_EQ (want, got);
}

// The factory is really called in the check, not just compiled: the texts whose factory returns a
// number or raises an error are valid Lua and still fail.
TEST (LuaScriptIndex, TryCompileNeedsAFactoryThatGivesAFunction)
{
	struct Case {
		char const* text;
		bool ok;
	} const cases[] = {
		{ "function factory (a) return function () end end", true },
		{ "function factory (a) return 1 end", false },
		{ "function factory (a) error ('no') end", false },
		{ "x = 1", false },
		{ "function factory (", false },
		{ "function factory (a) if a.need ~= 'yes' then error ('asked for') end return function () end end", true },
	};
	LuaScriptParamList p;
	// The value "yes" must arrive in the factory's table as a.need. The last case raises an error
	// unless it does, which proves that the arguments are handed over.
	p.push_back (LuaScriptParamPtr (new LuaScriptParam ("need", "Need", "yes", false, false)));
	for (auto const& c : cases) {
		SCOPED_TRACE (c.text);
		EXPECT_EQ (LuaScripting::try_compile (c.text, p), c.ok);
	}
}

TEST (LuaScriptIndex, TheCompiledFormIsTheScriptsTextAndNoByteCode)
{
	// Holds quotes, backslashes and a real line end at its close, the characters that would break
	// a Lua string literal if they were not escaped.
	const std::string script = "function factory () return function () return \"q\\\"uote\\n\" end end\n";
	// The result is itself Lua source: a chunk that, when run, assigns the script's text to the
	// global f. It is therefore checked by running it in a fresh interpreter and reading that
	// global back.
	const std::string chunk = LuaScripting::get_factory_bytecode (script, "factory", "f");
	LuaState lua (true, true);
	ASSERT_EQ (lua.do_command (chunk), 0) << chunk;
	lua_getglobal (lua.state (), "f");
	ASSERT_TRUE (lua_isstring (lua.state (), -1));
	EXPECT_EQ (std::string (lua_tostring (lua.state (), -1)), script);
	// A script without the wanted function still gives a chunk that assigns, with an empty string,
	// so whoever runs it finds the global defined.
	EXPECT_EQ (LuaScripting::get_factory_bytecode ("x = 1", "factory", "f"), "f = \"\"");
	EXPECT_EQ (LuaScripting::get_factory_bytecode (script, "icon", "icn"), "icn = \"\"");
	/* not a name a chunk can assign to */
	EXPECT_EQ (LuaScripting::get_factory_bytecode (script, "factory", "f; os.exit()"), "");
}

// Adds nothing to the engine fixture. It gives the tests that need a user folder or a session a
// suite of their own.
class LuaScriptIndexFolders : public EngineTest
{
};

TEST_F (LuaScriptIndexFolders, ScriptsByTypeAndByNameFromTheUsersFolder)
{
	const std::string dir = LuaScripting::user_script_dir ();
	// Beta is written before Alpha, so the order checked below has to come from sorting by name
	// and not from the order of creation.
	write_file (dir + "/b.lua", "velmor { [\"type\"] = \"EditorAction\", name = \"Beta\" }\nfunction factory () return function () end end");
	write_file (dir + "/a.lua", "velmor { [\"type\"] = \"EditorAction\", name = \"Alpha\" }\nfunction factory () return function () end end");
	write_file (dir + "/s.lua", "velmor { [\"type\"] = \"Snippet\", name = \"Bits\" }");
	// Has no descriptor, so the refresh must pass over it without disturbing the others: the
	// counts below stay at two actions and one snippet.
	write_file (dir + "/bad.lua", "this is no lua");
	LuaScripting::instance ().refresh ();
	LuaScriptList actions = LuaScripting::instance ().scripts (LuaScriptInfo::EditorAction);
	ASSERT_EQ (actions.size (), 2u);
	EXPECT_EQ (actions[0]->name, "Alpha");
	EXPECT_EQ (actions[1]->name, "Beta");
	EXPECT_EQ (actions[0]->path, dir + "/a.lua");
	EXPECT_EQ (LuaScripting::instance ().scripts (LuaScriptInfo::Snippet).size (), 1u);
	EXPECT_TRUE (LuaScripting::instance ().by_name ("Beta", LuaScriptInfo::EditorAction));
	// A name is looked up within its type, so an action's name finds nothing among the snippets.
	EXPECT_FALSE (LuaScripting::instance ().by_name ("Beta", LuaScriptInfo::Snippet));
	EXPECT_FALSE (LuaScripting::instance ().by_name ("Gamma", LuaScriptInfo::EditorAction));

	// A plain int is enough here: the handler runs in the thread that emits, which is this one,
	// during the refresh() call. The count can be read right after it without waiting.
	int announced = 0;
	ZELT::ScopedConnection c;
	LuaScripting::instance ().scripts_changed.connect_same_thread (c, [&] () { ++announced; });
	// Removing a file is a change that the index learns of at the next refresh. That refresh
	// announces it once, however many types it goes through.
	unlink ((dir + "/b.lua").c_str ());
	LuaScripting::instance ().refresh (true);
	EXPECT_EQ (announced, 1);
	EXPECT_EQ (LuaScripting::instance ().scripts (LuaScriptInfo::EditorAction).size (), 1u);
}

/* ---- parameters */

TEST (LuaScriptParams, DeclaredParametersByNameAndTheArgumentsTheyGive)
{
	// Declared in the order zeta, alpha, mid. A Lua table keeps no order of its own, so the list
	// is expected sorted by name, which makes the indexes below dependable.
	const std::string script = "function action_params () return {\n"
	                           "  [\"zeta\"] = { title = \"Zeta\", default = \"1\" },\n"
	                           "  [\"alpha\"] = { title = \"Alpha\", default = \"\", optional = true },\n"
	                           "  [\"mid\"] = { title = \"Mid\", default = \"m\", optional = true, preseeded = true },\n"
	                           "} end";
	LuaScriptParamList p = LuaScriptParams::script_params (script, "action_params");
	ASSERT_EQ (p.size (), 3u);
	EXPECT_EQ (p[0]->name, "alpha");
	EXPECT_TRUE (p[0]->optional);
	// Whether a parameter starts out set follows from its flags: alpha is optional and stays
	// unset, mid is optional but preseeded and so starts set, and zeta is required and takes its
	// default "1" as value.
	EXPECT_FALSE (p[0]->is_set);
	EXPECT_EQ (p[1]->name, "mid");
	EXPECT_TRUE (p[1]->preseeded);
	EXPECT_TRUE (p[1]->is_set);
	EXPECT_EQ (p[2]->title, "Zeta");
	EXPECT_EQ (p[2]->value, "1");

	/* an optional parameter left unset is no argument */
	std::map<std::string, std::string> m = LuaScriptParams::params_to_map (p);
	// The two are mid and zeta.
	EXPECT_EQ (m.size (), 2u);
	EXPECT_EQ (m.count ("alpha"), 0u);
	EXPECT_EQ (m["zeta"], "1");

	/* values come back by name */
	LuaScriptParams::map_to_params (p, { { "alpha", "x" }, { "zeta", "9" } });
	EXPECT_TRUE (p[0]->is_set);
	EXPECT_EQ (p[0]->value, "x");
	// The map given above has no entry for mid, and that clears it, although it was preseeded:
	// after map_to_params just the parameters named in the map are set.
	EXPECT_FALSE (p[1]->is_set);
	EXPECT_EQ (p[2]->value, "9");

	// No such function, a function that raises an error and one that never returns all give an
	// empty list. The caller gets no exception and is not held up.
	EXPECT_TRUE (LuaScriptParams::script_params (script, "sess_params").empty ());
	EXPECT_TRUE (LuaScriptParams::script_params ("function action_params () error ('x') end", "action_params").empty ());
	EXPECT_TRUE (LuaScriptParams::script_params ("function action_params () while true do end end", "action_params").empty ());
}

/* ---- the process thread's memory */

TEST (LuaMemoryPool, BlocksAreReusedAndAFullPoolFails)
{
	// 64 KiB, small enough to fill within a few steps below.
	LuaMemoryPool pool (64 * 1024);
	void* a = pool.allocate (100);
	ASSERT_TRUE (a);
	// The freed block goes back to its size class, so the next request of that class gets the same
	// address.
	pool.release (a);
	void* b = pool.allocate (120); /* the same size class */
	EXPECT_EQ (a, b);
	EXPECT_EQ (pool.reallocate (b, 50), b); /* shrinking keeps the block */
	// 1000 bytes do not fit the block of 120, so the contents have to move to another one, and the
	// old pointer must not be used afterwards.
	void* c = pool.reallocate (b, 1000);
	ASSERT_TRUE (c);
	EXPECT_NE (c, b);
	size_t n = 0;
	// At most 65536 / 4000 = 16 such blocks can fit, and fewer with what was taken before. The
	// loop ends because a full pool answers null and does not fall back on the system's memory.
	while (pool.allocate (4000)) {
		++n;
	}
	EXPECT_GT (n, 5u);
	EXPECT_TRUE (pool.exhausted ());
	// A request larger than the whole pool is answered with null as well.
	EXPECT_EQ (pool.allocate (1u << 30), nullptr);
}

// Lua turns a null from its allocator into an ordinary memory error, so a script that fills the
// pool fails as a command and leaves the interpreter standing.
TEST (LuaMemoryPool, AnInterpreterRunsOnItAndFailsCleanlyWhenItIsFull)
{
	// Declared before the interpreter and so destroyed after it: closing the interpreter gives its
	// blocks back to the pool, which must still be there.
	LuaMemoryPool pool (512 * 1024);
	LuaState lua (&LuaMemoryPool::lalloc, &pool, true, true);
	EXPECT_EQ (lua.do_command ("t = {} for i = 1, 100 do t[i] = i end"), 0);
	std::string printed;
	// Set after the first command and before the failing one, because the error message is
	// delivered through the print handler.
	lua.set_print ([&] (std::string const& s) { printed += s; });
	EXPECT_NE (lua.do_command ("u = {} for i = 1, 10000000 do u[i] = {} end"), 0);
	EXPECT_NE (printed.find ("memory"), std::string::npos) << printed;
	/* the interpreter is still usable once the garbage is gone */
	lua.do_command ("u = nil");
	// Setting u to nil only drops the reference. The blocks return to the pool when the collector
	// runs, and without that the next command could find it still full.
	lua.collect_garbage ();
	EXPECT_EQ (lua.do_command ("v = 1 + 1"), 0);
}

/* ---- the bindings */

TEST_F (LuaScriptIndexFolders, BindingNamesExistWithTheirKindAndCallsMatchTheEngine)
{
	new_session ("bound");
	LuaState lua (true, true);
	lua_State* L = lua.state ();
	// The classes are registered before the session is set, since the global Session is an object
	// of one of them.
	LuaBindings::stddef (L);
	LuaBindings::common (L);
	LuaBindings::non_rt (L);
	LuaBindings::set_session (L, _session.get ());
	// Pairs an expression with what Lua's type() says of it: classes are tables, flags are
	// numbers, and methods are functions found by indexing the Session object.
	struct Name {
		char const* expr;
		char const* kind;
	} const names[] = {
		{ "VELMOR.Route", "table" },
		{ "VELMOR.Track", "table" },
		{ "VELMOR.Session", "table" },
		{ "VELMOR.Location", "table" },
		{ "VELMOR.Locations", "table" },
		{ "VELMOR.RouteList", "table" },
		{ "VELMOR.LocationList", "table" },
		{ "VELMOR.DataType.AUDIO", "userdata" },
		{ "VELMOR.LocationFlags.IsMark", "number" },
		{ "VELMOR.PresentationInfo.Flag.AudioTrack", "number" },
		{ "Temporal.timepos_t", "table" },
		{ "ZELT.Controllable", "table" },
		{ "Session", "userdata" },
		{ "Session.name", "function" },
		{ "Session.route_by_name", "function" },
		{ "Session.locations", "function" },
		{ "Session.add_marker", "function" },
		{ "Session.new_audio_track", "function" },
		{ "Session.request_locate", "function" },
	};
	for (auto const& n : names) {
		SCOPED_TRACE (n.expr);
		// Has to be an ASSERT: if the command failed, the global kind would still hold the answer
		// of the name before it.
		ASSERT_EQ (lua.do_command (std::string ("kind = type (") + n.expr + ")"), 0);
		lua_getglobal (L, "kind");
		EXPECT_STREQ (lua_tostring (L, -1), n.kind);
		// Each lua_getglobal leaves a value on the stack; popping it keeps the stack level over
		// the whole table.
		lua_pop (L, 1);
	}

	std::string out;
	// The handler adds the line end itself, so three print calls give three lines. The arguments
	// of a single print arrive joined by tabs, as the marker check below relies on.
	lua.set_print ([&] (std::string const& s) { out += s + "\n"; });
	ASSERT_EQ (lua.do_command ("print (Session:name ()) print (Session:nominal_sample_rate ()) print (Session:master_out ():name ())"), 0);
	EXPECT_EQ (out, _session->name () + "\n" + std::to_string (_session->nominal_sample_rate ()) + "\n" + _session->master_out ()->name () + "\n");

	// Counted beforehand because a new session may already have locations of its own; the marker
	// has to add exactly one.
	const size_t before = _session->locations ()->list ().size ();
	ASSERT_EQ (lua.do_command ("m = Session:add_marker (48000, 'from lua') print (m:name (), m:start_sample (), m:is_mark ())"), 0);
	EXPECT_EQ (_session->locations ()->list ().size (), before + 1);
	EXPECT_NE (out.find ("from lua\t48000\ttrue"), std::string::npos) << out;
	// A position before zero has to come back as a failed command, with the error kept inside the
	// interpreter.
	EXPECT_NE (lua.do_command ("Session:add_marker (-1, 'x')"), 0);
}

/* ---- session scripts */

class SessionScriptTest : public EngineTest
{
protected:
	// The tone and the bus are set up before the dry level is measured, as the tests compare their
	// levels with it.
	void SetUp () override
	{
		EngineTest::SetUp ();
		_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.25f);
		new_session ("scripts");
		// A fatal failure inside a helper only returns from the helper. The wrapper stops SetUp
		// too, so nothing goes on with an empty _chan.
		ASSERT_NO_FATAL_FAILURE (VelmorTest::new_bus_on_capture_1 (*_session, "Chan", _chan));
		// The reference level with no script at work. As it is above 0.1, half of it lies more
		// than 0.05 away, well outside the tolerance of 0.02 used in the comparisons.
		_dry = settled_peak (0);
		ASSERT_GT (_dry, 0.1f);
	}

	// The route is let go before the base class takes the session down.
	void TearDown () override
	{
		_chan.reset ();
		EngineTest::TearDown ();
	}

	// The value is passed as text, which is why the script turns it into a number with tonumber.
	// It is not optional, so it counts as set from the start.
	LuaScriptParamList gain_param (std::string const& v)
	{
		LuaScriptParamList p;
		p.push_back (LuaScriptParamPtr (new LuaScriptParam ("gain", "Gain", v, false, false)));
		return p;
	}

	/* sets the route's gain every cycle from its argument */
	const std::string gain_script = "velmor { [\"type\"] = \"Session\", name = \"Gain\" }\n"
	                                "function sess_params () return { [\"gain\"] = { title = \"Gain\", default = \"1\" } } end\n"
	                                "function factory (args)\n"
	                                "  local g = tonumber (args['gain'])\n"
	                                "  local r = Session:route_by_name ('Chan')\n"
	                                "  return function (n) r:gain_control ():set_value (g, ZELT.GroupControlDisposition.NoGroup) end\n"
	                                "end\n";

	std::shared_ptr<Route> _chan;
	float _dry = 0;
};

// The script acts through the route's gain control, so its effect can be seen both in the sound
// and in what the control keeps after the script is gone.
TEST_F (SessionScriptTest, AGainParameterChangesTheMeasuredLevel)
{
	_session->register_lua_function ("half", gain_script, gain_param ("0.5"));
	EXPECT_EQ (_session->registered_lua_functions (), std::vector<std::string> { "half" });
	// The count is taken after registering and has to grow while the level settles, which ties the
	// new level to a script that is called in the cycles.
	const uint64_t runs = _session->lua_scripts ().runs ();
	EXPECT_NEAR (settled_peak (0), _dry * 0.5f, 0.02f);
	EXPECT_GT (_session->lua_scripts ().runs (), runs);

	/* gone: the gain stays where the script left it, nothing sets it any more */
	ASSERT_TRUE (_session->unregister_lua_function ("half"));
	EXPECT_TRUE (_session->registered_lua_functions ().empty ());
	// Set by hand to tell the two situations apart: a script still running would put the gain back
	// to 0.5 in the next cycle and the level would not return to dry.
	_chan->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (settled_peak (0), _dry, 0.02f);
	EXPECT_FALSE (_session->unregister_lua_function ("half"));
}

// Faults in the script are thrown as LuaException, faults in the name, empty or already taken, as
// runtime_error. The first two attempts use the name x and fail; that it can be registered
// afterwards shows that a refused script leaves nothing behind.
TEST_F (SessionScriptTest, BadScriptsAndNamesAreRefused)
{
	EXPECT_THROW (_session->register_lua_function ("x", "function factory () return 1 end", LuaScriptParamList ()), luabinder::LuaException);
	EXPECT_THROW (_session->register_lua_function ("x", "not lua", LuaScriptParamList ()), luabinder::LuaException);
	EXPECT_THROW (_session->register_lua_function ("", gain_script, gain_param ("1")), std::runtime_error);
	_session->register_lua_function ("x", gain_script, gain_param ("1"));
	EXPECT_THROW (_session->register_lua_function ("x", gain_script, gain_param ("1")), std::runtime_error);
	EXPECT_EQ (_session->registered_lua_functions ().size (), 1u);
}

TEST_F (SessionScriptTest, AFailingOrRunawayScriptIsRemovedWhileAudioFlowsOn)
{
	// The reason is a piece of text that must occur in the reported message. It tells a stop for
	// time from one for memory.
	struct Case {
		char const* what;
		char const* script;
		char const* reason;
	} const cases[] = {
		{ "an error on its tenth cycle", "function factory () local n = 0 return function () n = n + 1 if n == 10 then error ('on purpose') end end end", "on purpose" },
		{ "a loop that never ends", "function factory () return function () while true do end end end", "too long" },
		/* in big pieces: the pool is used up well within the cycle's time */
		{ "one that eats the pool", "function factory () local t = {} local k = string.rep ('x', 1024) return function () for i = 1, 64 do t[#t + 1] = string.rep (k, 1024) end end end", "memory" },
		{ "a call with a bad argument", "function factory () return function () Session:route_by_name (nil) end end", "" },
		/* one call into the string library that backtracks without end */
		{ "a pattern without end", "function factory () return function () string.find (string.rep ('a', 40), string.rep ('a*', 20) .. 'b') end end", "too long" },
		/* calls into the engine: few instructions for the bound on them, but far
		 * more than the cycle's time */
		{ "more work than its cycle", "function factory () return function () for i = 1, 200000 do Session:nominal_sample_rate () end end end", "too long" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		// The signal may be emitted from a thread other than the one that waits below, so the list
		// is read and written under this lock.
		std::mutex lock;
		std::vector<std::pair<std::string, std::string>> failed;
		ZELT::ScopedConnection con;
		_session->lua_scripts ().Failed.connect_same_thread (con, [&] (std::string n, std::string why) {
			std::lock_guard<std::mutex> lm (lock);
			failed.push_back ({ n, why });
		});
		// Connected before this call, so that a script failing in its first cycles is not missed.
		// The same name is used in each round, which works only because a failed script gives its
		// name back.
		_session->register_lua_function ("bad", c.script, LuaScriptParamList ());
		ASSERT_TRUE (VelmorTest::wait_for ([&] {
			std::lock_guard<std::mutex> lm (lock);
			return !failed.empty ();
		}, 10000));
		// After this no further report can be added, and the list is read below without the lock.
		con.disconnect ();
		EXPECT_TRUE (_session->registered_lua_functions ().empty ());
		// One report and no more: a script is taken out at its first failure and not called again
		// in the cycles after it.
		ASSERT_EQ (failed.size (), 1u);
		EXPECT_EQ (failed[0].first, "bad");
		EXPECT_NE (failed[0].second.find (c.reason), std::string::npos) << failed[0].second;
		/* the audio went on, and the name is free again */
		EXPECT_NEAR (settled_peak (0), _dry, 0.02f);
	}
}

// Goes the whole way round: register, save, close the session, look into the file, open the
// session again and compare name, text and argument.
TEST_F (SessionScriptTest, SessionScriptsAreSavedWithTheSessionAndComeBack)
{
	_session->register_lua_function ("half", gain_script, gain_param ("0.5"));
	ASSERT_EQ (_session->save_state (""), 0);
	const std::string path = _session->path ();
	// Closed before its files are read and before a second Session is made on the same folder, so
	// the two never have it open together.
	_session.reset ();
	XMLTree t;
	// The scripts are kept in a file of their own beside the session's, and it is read here
	// directly to see that the entry is on disk and not just in memory.
	ASSERT_TRUE (t.read (path + "/scripts" + statefile_suffix));
	XMLNode* scripts = t.root ()->child ("Scripts");
	ASSERT_TRUE (scripts);
	ASSERT_EQ (scripts->children ("Script").size (), 1u);

	_session.reset (new Session (*_engine, path, "scripts"));
	EXPECT_EQ (_session->registered_lua_functions (), std::vector<std::string> { "half" });
	std::string text;
	std::map<std::string, std::string> args;
	ASSERT_TRUE (_session->lua_scripts ().get ("half", text, args));
	// Compared in full, since quotes and line ends have to survive the way through XML.
	EXPECT_EQ (text, gain_script);
	EXPECT_EQ (args["gain"], "0.5");
}

// Each body is tried in two places: in the factory, which runs during registering, and in the
// function that runs in the cycles. The sandbox has to hold in both.
TEST_F (SessionScriptTest, SessionScriptsReachNoFilesOrProcesses)
{
	const std::string victim = _dir + "/made-by-a-script";
	struct Case {
		char const* what;
		std::string body;
	} const cases[] = {
		{ "os.execute", "os.execute ('touch " + victim + "')" },
		{ "io.open", "io.open ('" + victim + "', 'w'):close ()" },
		{ "require", "require ('io').open ('" + victim + "', 'w')" },
		{ "load", "load ('return 1') ()" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		// Runs the body inside the factory, so the error comes up while registering and reaches
		// the caller as an exception.
		const std::string at_load = "function factory () " + c.body + " return function () end end";
		EXPECT_THROW (_session->register_lua_function ("a", at_load, LuaScriptParamList ()), luabinder::LuaException);
		// Atomic because the handler may run in another thread while this one polls the count.
		std::atomic<int> failed (0);
		ZELT::ScopedConnection con;
		_session->lua_scripts ().Failed.connect_same_thread (con, [&] (std::string, std::string) { ++failed; });
		// The same body one level deeper: the factory succeeds and registering goes through, and
		// the failure shows only when the process thread calls the function.
		_session->register_lua_function ("b", "function factory () return function () " + c.body + " end end", LuaScriptParamList ());
		ASSERT_TRUE (VelmorTest::wait_for ([&] { return failed.load () == 1; }, 10000));
		con.disconnect ();
		EXPECT_TRUE (_session->registered_lua_functions ().empty ());
		EXPECT_FALSE (exists (victim));
	}
}

/* a script of a session's state that the program lets have files and
 * programs gets "io" and "os", it alone; the others of the state stay
 * sandboxed, and the trust is no part of the saved state */
TEST_F (SessionScriptTest, OnlyTrustedScriptsOfAStateHaveFilesAndPrograms)
{
	// Its existence is the proof that a script had file access, since nothing else in the test
	// creates it.
	const std::string made = _dir + "/made-by-a-trusted-script";
	const std::string writes = "function factory () io.open ('" + made + "', 'w'):close () return function () end end";
	// Does not fail in a sandbox: type() of an absent library is just "nil". The script therefore
	// keeps running without any rights.
	const std::string asks = "function factory () local t = type (io) .. type (os) return function () end end";
	XMLNode node ("Scripts");
	// The first two have the same text and differ in name alone, so the answer must be applied to
	// the single script that was asked about and not to its text.
	for (auto const& s : { std::make_pair ("trusted", writes), std::make_pair ("other", writes), std::make_pair ("plain", asks) }) {
		XMLNode* c = node.add_child ("Script");
		c->set_property ("name", s.first);
		c->add_child ("Text")->add_content (s.second);
	}
	std::vector<std::string> asked;
	// Asked once for each script while the state is read, in the order of the state. The hook is
	// static and refers to locals of this test, so it is taken away again right after set_state.
	SessionScripts::TrustRequest = [&] (std::string const& name, std::string const& script) {
		asked.push_back (name);
		return name == "trusted" && script == writes;
	};
	_session->lua_scripts ().set_state (node);
	SessionScripts::TrustRequest = nullptr;
	EXPECT_EQ (asked, (std::vector<std::string> { "trusted", "other", "plain" }));
	/* nothing of them ran in the reading: each starts in the process thread,
	 * and the sandboxed one that wants a file fails there */
	auto registered_are = [&] (std::vector<std::string> const& names) {
		return VelmorTest::wait_for ([&] { return _session->registered_lua_functions () == names; }, 10000);
	};
	EXPECT_TRUE (VelmorTest::wait_for ([&] { return exists (made); }, 10000));
	EXPECT_TRUE (registered_are ({ "trusted", "plain" })) << _session->registered_lua_functions ().size ();
	EXPECT_TRUE (_session->lua_scripts ().has_files_and_programs ("trusted"));
	EXPECT_FALSE (_session->lua_scripts ().has_files_and_programs ("plain"));
	/* the process thread took it up with its libraries: it keeps running */
	const uint64_t runs = _session->lua_scripts ().runs ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] { return _session->lua_scripts ().runs () > runs + 2; }, 10000));
	EXPECT_EQ (_session->registered_lua_functions ().size (), 2u);

	// get_state hands back a reference to a node that the caller has to free, so its address goes
	// into a unique_ptr.
	std::unique_ptr<XMLNode> saved (&_session->lua_scripts ().get_state ());
	ASSERT_EQ (saved->children ("Script").size (), 2u);
	for (XMLNode const* c : saved->children ("Script")) {
		// The single property is the name. Anything saved about files and programs would be a
		// second one.
		EXPECT_EQ (c->properties ().size (), 1u);
	}
	/* read again without anyone to ask: all sandboxed */
	unlink (made.c_str ());
	// With no hook set, the script named trusted now fails at io.open and is dropped, leaving
	// plain alone in the list.
	_session->lua_scripts ().set_state (*saved);
	EXPECT_TRUE (registered_are ({ "plain" }));
	EXPECT_FALSE (exists (made));
}

/* A state read while scripts are held (a session someone may have sent):
 * its scripts are checked by compiling them, which runs nothing of them (the
 * top level and the factory of one would write a file, given files), and
 * they are kept and saved back as they came without ever reaching the
 * process thread; one whose text the user let run before runs, and so does
 * one read once holding ended. run_held starts them. */
TEST_F (SessionScriptTest, AHeldStatesScriptsAreCheckedKeptAndSavedButRunOnlyWhenLetRun)
{
	const std::string top = _dir + "/written-at-its-top-level";
	const std::string made = _dir + "/written-by-its-factory";
	// Writes one file from its top level and another from its factory, so that it can be told
	// which of the two was run.
	const std::string writes = "io.open ('" + top + "', 'w'):close ()\n"
	                           "function factory () io.open ('" + made + "', 'w'):close () return function () end end";
	const std::string quiet = "function factory () return function () end end";
	const std::string approved = "-- let run before\nfunction factory () return function () end end";
	XMLNode node ("Scripts");
	// Four fates in one state: two scripts to be held, one whose text the hold lets through, and
	// one that does not compile. Each carries an argument, so that its way back into the saved
	// state can be followed.
	for (auto const& s : { std::make_pair ("writer", writes), std::make_pair ("quiet", quiet), std::make_pair ("approved", approved),
	                       std::make_pair ("broken", std::string ("function factory ( return")) }) {
		XMLNode* c = node.add_child ("Script");
		c->set_property ("name", s.first);
		c->add_child ("Arg")->set_property ("name", std::string ("k"));
		c->child ("Arg")->set_property ("value", std::string ("v"));
		c->add_child ("Text")->add_content (s.second);
	}
	/* given files and programs, had it run anywhere, the writer would have written */
	SessionScripts::TrustRequest = [] (std::string const&, std::string const&) { return true; };
	// The function is given a script's text and says whether it may run. Holding applies to states
	// read between begin and end, so set_state has to stand between the two.
	ScriptHold::begin ([&] (std::string const& text) { return text == approved; });
	_session->lua_scripts ().set_state (node);
	ScriptHold::end ();
	SessionScripts::TrustRequest = nullptr;

	/* the approved one runs; the held ones are listed, in order, and run not */
	ASSERT_TRUE (VelmorTest::wait_for ([&] { return _session->lua_scripts ().runs () > 4; }, 10000)) << "the approved script never ran";
	// Held scripts are listed with the running one and in the order of the state, so being
	// registered does not mean that a script runs.
	EXPECT_EQ (_session->registered_lua_functions (), (std::vector<std::string> { "writer", "quiet", "approved" })) << "the broken one is left out";
	const auto held = _session->held_scripts ();
	ASSERT_EQ (held.size (), 2u);
	EXPECT_EQ (held[0].name, "writer");
	EXPECT_EQ (held[0].kind, HeldScript::SessionScript);
	EXPECT_EQ (held[0].text, writes);
	EXPECT_EQ (held[1].name, "quiet");
	// Gives a script that was wrongly started time to write before the files are looked for. The
	// approved script has run by now, so the process thread is known to be at work.
	run_cycles (16);
	EXPECT_FALSE (exists (top)) << "the check ran its top level";
	EXPECT_FALSE (exists (made)) << "a held script ran";

	/* saved back as it came: each with its argument and text */
	std::unique_ptr<XMLNode> saved (&_session->lua_scripts ().get_state ());
	// The held ones are saved along with the running one; the one that did not compile was not
	// kept and is not written back.
	ASSERT_EQ (saved->children ("Script").size (), 3u);
	XMLNode const* w = saved->children ("Script").front ();
	std::string name, arg;
	EXPECT_TRUE (w->get_property ("name", name) && name == "writer");
	ASSERT_TRUE (w->child ("Arg") && w->child ("Arg")->get_property ("value", arg));
	EXPECT_EQ (arg, "v");
	ASSERT_TRUE (w->child ("Text"));
	EXPECT_EQ (w->child ("Text")->content (), writes);

	/* let run, with files and programs: it starts in the process thread */
	_session->run_held_scripts (true);
	// The list of held scripts is empty at once, while the scripts themselves start later in the
	// process thread, hence the wait for both files.
	EXPECT_TRUE (_session->held_scripts ().empty ());
	EXPECT_TRUE (VelmorTest::wait_for ([&] { return exists (made) && exists (top); }, 10000));
	EXPECT_TRUE (_session->lua_scripts ().has_files_and_programs ("writer"));
	EXPECT_EQ (_session->registered_lua_functions ().size (), 3u);

	/* read with no holding: nothing is held */
	unlink (made.c_str ());
	// No hold is in force here, so scripts that were held the first time are treated like others
	// and leave no mark of it in the saved state.
	_session->lua_scripts ().set_state (*saved);
	EXPECT_TRUE (_session->held_scripts ().empty ());
}

/* What a session's scripts do at their top level is not done while the
 * session is read: they are compiled only there, and run first in the
 * process thread, within its memory and time. A script that wants a
 * gigabyte there fails, and one that cannot compile is left out. */
TEST_F (SessionScriptTest, AStatesScriptsAreOnlyCompiledWhileItIsRead)
{
	// ru_maxrss is the highest memory use so far and does not go down, so even a gigabyte freed
	// again at once would show in the difference.
	struct rusage before;
	getrusage (RUSAGE_SELF, &before);
	XMLNode node ("Scripts");
	// The first asks for 1 << 30 bytes, which is 1048576 KiB, twice the 524288 KiB allowed below.
	// Run while the state is read, it would break that limit; run in the process thread, it meets
	// the pool's bound.
	const std::pair<char const*, char const*> scripts[] = {
		{ "hog", "local s = string.rep ('x', 1 << 30) function factory () return function () end end" },
		{ "broken", "function factory ( return" },
		{ "fine", "function factory () return function () end end" },
	};
	for (auto const& s : scripts) {
		XMLNode* c = node.add_child ("Script");
		c->set_property ("name", s.first);
		c->add_child ("Text")->add_content (s.second);
	}
	std::mutex lock;
	std::vector<std::pair<std::string, std::string>> failed;
	ZELT::ScopedConnection con;
	// Connected before the state is read, because the process thread may run the first script
	// before set_state returns.
	_session->lua_scripts ().Failed.connect_same_thread (con, [&] (std::string n, std::string why) {
		std::lock_guard<std::mutex> lm (lock);
		failed.push_back ({ n, why });
	});
	_session->lua_scripts ().set_state (node);
	struct rusage after;
	getrusage (RUSAGE_SELF, &after);
	/* the gigabyte was never made (the peak is in KiB) */
	EXPECT_LT (after.ru_maxrss - before.ru_maxrss, 512 * 1024);
	ASSERT_TRUE (VelmorTest::wait_for ([&] {
		std::lock_guard<std::mutex> lm (lock);
		return !failed.empty ();
	}, 10000));
	con.disconnect ();
	// The script that wants a gigabyte is the first to be reported. The broken one was left out in
	// the reading and causes no report ahead of it.
	EXPECT_EQ (failed[0].first, "hog");
	EXPECT_NE (failed[0].second.find ("memory"), std::string::npos) << failed[0].second;
	EXPECT_TRUE (VelmorTest::wait_for ([&] { return _session->registered_lua_functions () == std::vector<std::string> { "fine" }; }, 10000));
	// The remaining script does nothing, so the level must still be the dry one: the failure
	// beside it did not disturb the sound.
	EXPECT_NEAR (settled_peak (0), _dry, 0.02f);
}
