/* Plug-ins that misbehave (the misbehaving test plug-ins: one that crashes
 * while it starts, LADSPA and LV2; one slower than the audio period; one that
 * puts out NaN and inf) and what the host does about it: a crash at start is
 * known to the next run, which names the plug-in and does not start it again;
 * safe mode starts no plug-in and saves them back as they were. */

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>

#include "plugin_fixture.h"

#include "zelt/file_utils.h"
#include "zelt/xml.h"

#include "velmor/mixer/meter.h"
#include "velmor/plugins/ladspa_plugin.h"
#include "velmor/plugins/plugin_load_failure.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/plugin_start_mark.h"
#include "velmor/plugins/unknown_processor.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/utils.h"

using namespace VELMOR;

namespace {

const std::string misbehaving = PRAXEL_MISBEHAVING_PLUGINS;

/* the marks of plug-ins being started that the configuration folder holds */
std::vector<std::string>
marks_in (std::string const& dir)
{
	std::vector<std::string> out;
	if (DIR* d = opendir (dir.c_str ())) {
		while (struct dirent* e = readdir (d)) {
			if (std::string (e->d_name).rfind ("plugin_starting.", 0) == 0) {
				out.push_back (dir + "/" + e->d_name);
			}
		}
		closedir (d);
	}
	return out;
}

} // namespace

class MisbehavingPluginTest : public PluginEngineTest
{
protected:
	void SetUp () override
	{
		_ladspa_path = getenv ("LADSPA_PATH") ? getenv ("LADSPA_PATH") : "";
		_lv2_path = getenv ("LV2_PATH") ? getenv ("LV2_PATH") : "";
		setenv ("LADSPA_PATH", (_ladspa_path + ":" + misbehaving + "/ladspa").c_str (), 1);
		setenv ("LV2_PATH", (_lv2_path + ":" + misbehaving + "/lv2").c_str (), 1);
		PluginEngineTest::SetUp ();
		PluginManager::instance ().refresh ();
	}

	void TearDown () override
	{
		Session::set_disable_all_loaded_plugins (false);
		PluginEngineTest::TearDown ();
		setenv ("LADSPA_PATH", _ladspa_path.c_str (), 1);
		setenv ("LV2_PATH", _lv2_path.c_str (), 1);
	}

	/* The session saved with a "Slow Run" insert on its track, which the file then
	 * names as the plug-in that crashes while it starts (no host could have made
	 * one to save); its path. */
	std::string session_with_a_crashing_insert (PluginType t)
	{
		std::shared_ptr<PluginInsert> slow = add_insert (_track, LADSPA, "4351");
		EXPECT_TRUE (slow);
		set (slow->plugin_control (port (slow, "run time (ms)")), 0);
		EXPECT_EQ (_session->save_state (), 0);
		const std::string path = _session->path ();
		slow.reset ();
		_track.reset ();
		_session.reset ();
		XMLTree tree (path + "/plugins.praxel");
		EXPECT_TRUE (tree.root ());
		XMLNode* found = nullptr;
		for (auto const* r : tree.root ()->child ("Routes")->children ("Route")) {
			for (auto* p : r->children ("Processor")) {
				std::string uid;
				if (p->get_property ("unique-id", uid) && uid == "4351") found = p;
			}
		}
		EXPECT_TRUE (found);
		if (found) {
			found->set_property ("type", plugin_type_name (t));
			found->set_property ("unique-id", t == LV2 ? std::string ("urn:praxel:test:crash-at-start") : std::string ("4350"));
		}
		EXPECT_TRUE (write_file_atomically (path + "/plugins.praxel", tree.write_buffer ()));
		return path;
	}

	/* the processor of the route that stands in for a saved plug-in */
	static std::shared_ptr<UnknownProcessor> stand_in (std::shared_ptr<Route> const& r)
	{
		for (auto const& p : r->processors ()) {
			if (auto u = std::dynamic_pointer_cast<UnknownProcessor> (p)) {
				return u;
			}
		}
		return std::shared_ptr<UnknownProcessor> ();
	}

	std::string _ladspa_path;
	std::string _lv2_path;
};

namespace {

struct CrashCase {
	PluginType type;
	std::string id;
	std::string name;
};

std::ostream&
operator<< (std::ostream& o, CrashCase const& c)
{
	return o << c.name;
}

} // namespace

class PluginCrashTest : public MisbehavingPluginTest, public ::testing::WithParamInterface<CrashCase>
{
};

/* A plug-in that crashes while it is created takes the program down (here a
 * child of the test), but leaves its mark: the next run names it, does not
 * start it again, offers it once to be told of, and opens a session that holds
 * it with an inactive stand-in that says why. LADSPA and LV2 alike. */
TEST_P (PluginCrashTest, APluginThatCrashesAsItStartsIsNamedNextTimeAndNotStartedAgain)
{
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	CrashCase const& c = GetParam ();
	const std::string config = user_config_directory ();
	/* the child that crashes (which runs the test again up to its crash, in a
	 * folder of its own) writes its mark where this run looks */
	if (!getenv ("PRAXEL_TEST_CRASH_CONFIG_HOME")) {
		setenv ("PRAXEL_TEST_CRASH_CONFIG_HOME", getenv ("XDG_CONFIG_HOME"), 1);
	}
	struct Unset {
		~Unset () { unsetenv ("PRAXEL_TEST_CRASH_CONFIG_HOME"); }
	} const unset;
	PluginInfoPtr info = PluginManager::instance ().find_plugin (c.type, c.id);
	ASSERT_TRUE (info) << "the scan found it (it describes itself well)";
	const VelmorTest::ChildFoldersWithin child_folders (_dir);
	EXPECT_EXIT (
	    {
		    setenv ("XDG_CONFIG_HOME", getenv ("PRAXEL_TEST_CRASH_CONFIG_HOME"), 1);
		    info->load (*_session);
		    _exit (0);
	    },
	    ::testing::KilledBySignal (SIGSEGV), "");
	std::vector<std::string> const left = marks_in (config);
	ASSERT_EQ (left.size (), 1u) << "the crash left the plug-in marked";
	std::string mark;
	ASSERT_TRUE (ZELT::read_file (left.front (), mark));
	EXPECT_NE (mark.find (c.id), std::string::npos) << mark;

	/* named, and not started again */
	PluginLoadFailure::clear ();
	EXPECT_FALSE (info->load (*_session));
	const std::string why = PluginLoadFailure::take ();
	EXPECT_NE (why.find ("\"" + c.name + "\""), std::string::npos) << why;
	EXPECT_NE (why.find ("crashed the program"), std::string::npos) << why;
	EXPECT_TRUE (marks_in (config).empty ()) << "the mark went into the list";

	/* told of once */
	std::vector<PluginStartMark::Entry> const told = PluginStartMark::untold ();
	ASSERT_EQ (told.size (), 1u);
	EXPECT_EQ (told.front ().name, c.name);
	EXPECT_EQ (told.front ().unique_id, c.id);
	EXPECT_TRUE (PluginStartMark::untold ().empty ());

	/* a session that holds it opens (not in safe mode): an inactive stand-in,
	 * and the session says which plug-in and why */
	const std::string path = session_with_a_crashing_insert (c.type);
	_session.reset (new Session (*_engine, path, "plugins"));
	ASSERT_EQ (_session->unknown_processors ().size (), 1u);
	const std::string said = _session->unknown_processors ().front ();
	EXPECT_NE (said.find ("crashed the program"), std::string::npos) << said;
	std::shared_ptr<Route> t = _session->route_by_name ("Track");
	ASSERT_TRUE (t);
	ASSERT_TRUE (stand_in (t));
	EXPECT_FALSE (stand_in (t)->active ());
	EXPECT_GT (level (0), 0.1f) << "the track plays through it";
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginCrashTest,
                          ::testing::Values (CrashCase { LADSPA, "4350", "Crash At Start" }, CrashCase { LV2, "urn:praxel:test:crash-at-start", "Crash At Start LV2" }),
                          [] (::testing::TestParamInfo<CrashCase> const& i) { return i.param.type == LV2 ? std::string ("LV2") : std::string ("LADSPA"); });

/* A plug-in known to crash is tried again once its library changed (a new
 * version may be mended), and when the user asks for it. */
TEST_F (MisbehavingPluginTest, APluginKnownToCrashIsTriedAgainWhenItsLibraryChanges)
{
	const std::string copy = _dir + "/crashing-copy.so";
	std::string bytes;
	ASSERT_TRUE (ZELT::read_file (misbehaving + "/ladspa/misbehaving_ladspa.so", bytes));
	ASSERT_TRUE (write_file_atomically (copy, bytes));
	PluginStartMark::Entry e;
	e.type = LADSPA;
	e.unique_id = "4350";
	e.name = "Crash At Start";
	e.path = copy;
	PluginStartMark::note_crash (e, "it crashed while it was tried");
	std::string why;
	EXPECT_TRUE (PluginStartMark::crashed_before (LADSPA, "4350", why));
	EXPECT_NE (why.find ("it crashed while it was tried"), std::string::npos) << why;
	EXPECT_TRUE (PluginStartMark::untold ().empty ()) << "it was told where it was tried";

	struct utimbuf later = { time (nullptr) + 100, time (nullptr) + 100 };
	ASSERT_EQ (utime (copy.c_str (), &later), 0);
	EXPECT_FALSE (PluginStartMark::crashed_before (LADSPA, "4350", why)) << "a new version gets its chance";
	EXPECT_TRUE (PluginStartMark::known ().empty ());

	PluginStartMark::note_crash (e, "again");
	EXPECT_TRUE (PluginStartMark::crashed_before (LADSPA, "4350", why));
	PluginStartMark::forget (LADSPA, "4350");
	EXPECT_FALSE (PluginStartMark::crashed_before (LADSPA, "4350", why));
}

/* The user asks for a library (or an LV2 bundle) to be scanned again, from
 * the plug-in manager: the plug-ins of it known to crash get another try, the
 * others stay known. */
TEST_F (MisbehavingPluginTest, APluginKnownToCrashIsTriedAgainWhenTheUserRescansItsLibrary)
{
	auto entry = [] (PluginType t, std::string const& id, std::string const& path) {
		PluginStartMark::Entry e;
		e.type = t;
		e.unique_id = id;
		e.name = id;
		e.path = path;
		return e;
	};
	const std::string bundle = _dir + "/crashing.lv2";
	const std::vector<PluginStartMark::Entry> crashed = {
		entry (LADSPA, "4350", _dir + "/crashing.so"),
		entry (LADSPA, "4351", _dir + "/crashing-too.so"),
		entry (LV2, "urn:praxel:test:crashing", bundle + "/crashing.so"),
		entry (LV2, "urn:praxel:test:crashing-beside", _dir + "/crashing.lv2-beside/crashing.so"),
	};
	for (auto const& e : crashed) {
		PluginStartMark::note_crash (e, "it crashed while it was tried");
	}
	auto known = [] (PluginType t, std::string const& id) {
		std::string why;
		return PluginStartMark::crashed_before (t, id, why);
	};
	PluginManager::instance ().rescan_plugin (LADSPA, _dir + "/crashing.so");
	EXPECT_FALSE (known (LADSPA, "4350"));
	EXPECT_TRUE (known (LADSPA, "4351")) << "another library";
	EXPECT_TRUE (known (LV2, "urn:praxel:test:crashing"));

	PluginManager::instance ().rescan_plugin (LV2, bundle + "/");
	EXPECT_FALSE (known (LV2, "urn:praxel:test:crashing"));
	EXPECT_TRUE (known (LV2, "urn:praxel:test:crashing-beside")) << "a bundle whose name starts with the other's";
	EXPECT_TRUE (known (LADSPA, "4351"));
	EXPECT_EQ (PluginStartMark::known ().size (), 2u);
}

/* Safe mode starts no plug-in: a session whose plug-in crashes as it starts
 * opens (in a child first: without it the open crashed), each plug-in is an
 * inactive stand-in, nothing is listed as missing, the track plays through,
 * and saving writes each plug-in back as it was. */
TEST_F (MisbehavingPluginTest, SafeModeStartsNoPluginAndSavesThemBackUnchanged)
{
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	const std::string path = session_with_a_crashing_insert (LADSPA);
	const std::string file = path + "/plugins.praxel";
	const VelmorTest::ChildFoldersWithin child_folders (_dir);
	ASSERT_EXIT (
	    {
		    Session::set_disable_all_loaded_plugins (true);
		    Session s (*_engine, path, "plugins");
		    _exit (0);
	    },
	    ::testing::ExitedWithCode (0), "");

	XMLTree before (file);
	ASSERT_TRUE (before.root ());
	Session::set_disable_all_loaded_plugins (true);
	_session.reset (new Session (*_engine, path, "plugins"));
	EXPECT_TRUE (_session->unknown_processors ().empty ()) << "nothing is missing: safe mode said so";
	std::shared_ptr<Route> t = _session->route_by_name ("Track");
	ASSERT_TRUE (t);
	ASSERT_TRUE (stand_in (t));
	EXPECT_FALSE (stand_in (t)->active ());
	EXPECT_EQ (stand_in (t)->name (), "Slow Run") << "it keeps its name";
	EXPECT_GT (level (0), 0.1f) << "the track plays through it";
	EXPECT_TRUE (marks_in (user_config_directory ()).empty ());
	EXPECT_TRUE (PluginStartMark::known ().empty ()) << "nothing was started, nothing crashed";

	ASSERT_EQ (_session->save_state (), 0);
	XMLTree after (file);
	ASSERT_TRUE (after.root ());
	auto find_node = [] (XMLNode* root) -> XMLNode* {
		for (auto const* r : root->child ("Routes")->children ("Route")) {
			for (auto* p : r->children ("Processor")) {
				std::string uid;
				if (p->get_property ("unique-id", uid) && uid == "4350") return p;
			}
		}
		return nullptr;
	};
	XMLNode* a = find_node (before.root ());
	XMLNode* b = find_node (after.root ());
	ASSERT_TRUE (a);
	ASSERT_TRUE (b);
	EXPECT_TRUE (*a == *b) << "safe mode changed what was saved";
}

/* A plug-in three times slower than the audio period: every cycle overruns,
 * and a save (which asks the backend for every port's connections) still gets
 * its turn; it never came while the backend started each cycle at once after
 * the one that overran. The engine goes on counting the overruns. */
TEST_F (MisbehavingPluginTest, ASaveGetsItsTurnWhileAPluginIsSlowerThanThePeriod)
{
	std::shared_ptr<PluginInsert> slow = add_insert (_track, LADSPA, "4351");
	ASSERT_TRUE (slow);
	std::shared_ptr<AutomationControl> run_time = slow->plugin_control (port (slow, "run time (ms)"));
	const double period_ms = 1000.0 * _engine->samples_per_cycle () / _engine->sample_rate ();
	set (run_time, 3 * period_ms);
	const uint32_t xruns = _dummy->xrun_count ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _dummy->xrun_count () >= xruns + 5; }, 10000)) << "the plug-in makes the cycles overrun";

	/* another thread asks for the ports 50 times: it gets its turn after each
	 * cycle that overran, before the next begins (it got one question in a
	 * cycle while the backend started the next at once, so that a save of a
	 * session of many ports lasted seconds, or never ended) */
	const uint64_t c0 = _dummy->cycle_count ();
	std::thread asker ([&] () {
		for (int i = 0; i < 50; ++i) {
			_dummy->get_port_by_name ("system:capture_1");
		}
	});
	asker.join ();
	EXPECT_LT (_dummy->cycle_count () - c0, 25u) << "questions had to wait a cycle each";

	std::atomic<bool> done (false);
	int result = -1;
	std::thread saver ([&] () {
		result = _session->save_state ();
		done = true;
	});
	/* (a generous limit: it is whether the save returns at all that counts) */
	const bool returned = VelmorTest::wait_for ([&] () { return done.load (); }, 30000);
	if (!returned) {
		/* let it finish, to end the test */
		set (run_time, 0);
	}
	saver.join ();
	EXPECT_TRUE (returned) << "the save never got its turn";
	EXPECT_EQ (result, 0);
	const uint32_t after = _dummy->xrun_count ();
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _dummy->xrun_count () > after; }, 10000)) << "the engine goes on, and counts the overruns";
	set (run_time, 0);
}

/* A plug-in that puts out NaN or an infinity in every sample: nothing after it
 * gets them (the outputs stay silent, the track's meter reads no level, not
 * full scale), and the plug-in is named once, however many cycles it goes on. */
TEST_F (MisbehavingPluginTest, OutputThatIsNotFiniteIsSilencedAndThePluginNamedOnce)
{
	std::vector<std::pair<std::string, std::string>> named;
	std::mutex lock;
	ZELT::ScopedConnection c;
	PluginInsert::NonFiniteOutput.connect_same_thread (c, [&] (std::string plugin, std::string route) {
		std::lock_guard<std::mutex> lm (lock);
		named.emplace_back (plugin, route);
	});
	std::shared_ptr<PluginInsert> bad = add_insert (_track, LADSPA, "4352");
	ASSERT_TRUE (bad);
	for (int what : { 0, 1, 2 }) { /* NaN, +inf, -inf */
		SCOPED_TRACE (what);
		set (bad->plugin_control (port (bad, "what")), what);
		run_cycles (16);
		const float peak = settled_peak (0, 16, 16);
		EXPECT_TRUE (std::isfinite (peak));
		EXPECT_LT (peak, 1e-3f) << "the outputs carry nothing of it";
		const float meter = _track->peak_meter ()->meter_level (0, MeterPeak);
		EXPECT_FALSE (std::isnan (meter));
		EXPECT_LT (meter, -60.f) << "the track's meter reads no level, not full scale";
	}
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return bad->non_finite_output_told (); }, 5000));
	run_cycles (64);
	std::lock_guard<std::mutex> lm (lock);
	ASSERT_EQ (named.size (), 1u) << "named once";
	EXPECT_EQ (named.front ().first, "Bad Numbers");
	EXPECT_EQ (named.front ().second, "Track");
}
