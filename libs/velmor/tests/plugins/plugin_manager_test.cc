#include <dirent.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <thread>

/* the C++ runtime's: runs the exit handlers registered for a library (`dso`) */
extern "C" void __cxa_finalize (void* dso);

#include "plugin_fixture.h"

#include "zelt/file_utils.h"

#include "velmor/config/rc_configuration.h"

using namespace VELMOR;

namespace {

bool
has (PluginInfoList const& l, std::string const& id)
{
	return std::any_of (l.begin (), l.end (), [&] (PluginInfoPtr const& p) { return p->unique_id == id; });
}

std::shared_ptr<PluginScanLogEntry>
entry_for (std::string const& path_part)
{
	std::vector<std::shared_ptr<PluginScanLogEntry>> log;
	PluginManager::instance ().scan_log (log);
	for (auto const& e : log) {
		if (e->path ().find (path_part) != std::string::npos) {
			return e;
		}
	}
	return std::shared_ptr<PluginScanLogEntry> ();
}

/* a folder with the files the atomic writes left behind: only whole files, no temporaries */
std::vector<std::string>
files_in (std::string const& dir)
{
	std::vector<std::string> out;
	if (DIR* d = opendir (dir.c_str ())) {
		while (struct dirent* e = readdir (d)) {
			if (e->d_name[0] != '.') out.push_back (e->d_name);
		}
		closedir (d);
	}
	std::sort (out.begin (), out.end ());
	return out;
}

} // namespace

class PluginManagerTest : public PluginEngineTest
{
};

/* A scan finds the channel-strip library's 17 processors and the line's LV2
 * plug-ins; formats that cannot be hosted here give empty lists. */
TEST_F (PluginManagerTest, ScanFindsTheBuildTreesPlugins)
{
	PluginManager& pm = PluginManager::instance ();
	int closed = 0;
	ZELT::ScopedConnection c;
	PluginManager::PluginScanMessage.connect_same_thread (c, [&] (std::string kind, std::string, bool) { closed += kind == "closeme"; });
	pm.refresh ();
	EXPECT_EQ (closed, 1);
	PluginInfoList ladspa = pm.ladspa_plugin_info ();
	size_t miltrave = std::count_if (ladspa.begin (), ladspa.end (), [] (PluginInfoPtr const& p) { return p->path.find ("miltrave") != std::string::npos; });
	EXPECT_EQ (miltrave, 17u);
	EXPECT_TRUE (has (ladspa, "9339"));
	PluginInfoList lv2 = pm.lv2_plugin_info ();
	EXPECT_TRUE (has (lv2, line_eq_uri (true)));
	PluginInfoPtr eq = pm.find_plugin (LV2, line_eq_uri (true));
	ASSERT_TRUE (eq);
	EXPECT_EQ (eq->n_inputs.n_audio (), 2u);
	EXPECT_EQ (eq->n_outputs.n_audio (), 2u);
	EXPECT_EQ (eq->name, "VQ-EQ Equalizer (Stereo)");
	EXPECT_TRUE (pm.au_plugin_info ().empty ());
	EXPECT_TRUE (pm.mac_vst_plugin_info ().empty ());
	EXPECT_TRUE (pm.vst3_plugin_info ().empty ());
	EXPECT_TRUE (pm.cache_valid ());
}

/* The cache, read by a new manager, gives the same lists without scanning. */
TEST_F (PluginManagerTest, CacheGivesTheListsBack)
{
	PluginManager& pm = PluginManager::instance ();
	pm.refresh ();
	const size_t nl = pm.ladspa_plugin_info ().size ();
	const size_t nv = pm.lv2_plugin_info ().size ();
	pm.reset ();
	int messages = 0;
	ZELT::ScopedConnection c;
	PluginManager::PluginScanMessage.connect_same_thread (c, [&] (std::string kind, std::string, bool) { messages += kind == "LADSPA"; });
	pm.refresh (true);
	EXPECT_EQ (messages, 0) << "a library that did not change was scanned again";
	EXPECT_EQ (pm.ladspa_plugin_info ().size (), nl);
	EXPECT_EQ (pm.lv2_plugin_info ().size (), nv);
}

/* A refresh from the cache reads the LV2 bundles again only when one came,
 * changed or went: otherwise the cached descriptions stand. */
TEST_F (PluginManagerTest, CacheOnlyRefreshReadsTheBundlesOnlyWhenTheyChanged)
{
	const std::string lv2_path = getenv ("LV2_PATH");
	const std::string bundles = _dir + "/more-bundles";
	ASSERT_TRUE (ZELT::make_directories (bundles));
	setenv ("LV2_PATH", (bundles + ":" + lv2_path).c_str (), 1);
	PluginManager& pm = PluginManager::instance ();
	pm.refresh ();
	const size_t nv = pm.lv2_plugin_info ().size ();
	ASSERT_GT (nv, 0u);

	int reads = 0;
	ZELT::ScopedConnection c;
	PluginManager::PluginScanMessage.connect_same_thread (c, [&] (std::string kind, std::string, bool) { reads += kind == "LV2"; });
	auto refresh_from_a_new_manager = [&] () {
		reads = 0;
		pm.reset ();
		pm.refresh (true);
		return reads;
	};
	EXPECT_EQ (refresh_from_a_new_manager (), 0) << "nothing changed, and the bundles were read again";
	EXPECT_EQ (pm.lv2_plugin_info ().size (), nv);
	EXPECT_TRUE (has (pm.lv2_plugin_info (), line_eq_uri (true)));

	/* a bundle that comes (data only: it adds a log entry, no plug-in) */
	const std::string extra = bundles + "/extra.lv2";
	ASSERT_TRUE (ZELT::make_directories (extra));
	{
		std::ofstream m (extra + "/manifest.ttl");
		m << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n";
	}
	EXPECT_EQ (refresh_from_a_new_manager (), 1);
	EXPECT_TRUE (entry_for ("extra.lv2"));
	EXPECT_EQ (refresh_from_a_new_manager (), 0);

	/* its manifest written over */
	struct timeval later[2] = { { time (nullptr) + 10, 0 }, { time (nullptr) + 10, 0 } };
	ASSERT_EQ (utimes ((extra + "/manifest.ttl").c_str (), later), 0);
	EXPECT_EQ (refresh_from_a_new_manager (), 1);
	EXPECT_EQ (refresh_from_a_new_manager (), 0);

	/* a bundle with plug-ins that goes: its plug-ins go with it */
	setenv ("LV2_PATH", bundles.c_str (), 1);
	EXPECT_EQ (refresh_from_a_new_manager (), 1);
	EXPECT_FALSE (has (pm.lv2_plugin_info (), line_eq_uri (true)));
	setenv ("LV2_PATH", lv2_path.c_str (), 1);
}

/* At the next start (a refresh from the cache) every library and bundle that
 * is still there as the last scan found it is seen and no longer new: none is
 * "Stale" or "New" in the plug-in manager's log; a library installed since is
 * new at that start and no longer at the one after. */
TEST_F (PluginManagerTest, ARefreshFromTheCacheSeesWhatIsStillThereAndOnlyWhatCameIsNew)
{
	const char* fixtures = getenv ("VELMOR_TEST_PLUGIN_DIR");
	ASSERT_TRUE (fixtures);
	const std::string ladspa_path = getenv ("LADSPA_PATH");
	const std::string more = _dir + "/more-ladspa";
	ASSERT_TRUE (ZELT::make_directories (more));
	setenv ("LADSPA_PATH", (more + ":" + ladspa_path).c_str (), 1);
	PluginManager& pm = PluginManager::instance ();
	pm.refresh ();
	ASSERT_TRUE (entry_for ("miltrave"));
	ASSERT_TRUE (entry_for (".lv2"));

	/* each entry of the log, by what the manager's window says of it */
	auto states = [] () {
		std::map<std::string, std::string> out;
		std::vector<std::shared_ptr<PluginScanLogEntry>> log;
		PluginManager::instance ().scan_log (log);
		for (auto const& e : log) {
			const uint32_t r = e->result ();
			out[e->path ()] = !e->recent () ? "stale" : (r & (PluginScanLogEntry::New | PluginScanLogEntry::Updated)) ? "new" : "seen";
		}
		return out;
	};
	auto restart = [&] () {
		pm.reset ();
		pm.refresh (true);
		return states ();
	};
	const size_t listed = pm.ladspa_plugin_info ().size () + pm.lv2_plugin_info ().size ();
	std::map<std::string, std::string> const first = restart ();
	ASSERT_FALSE (first.empty ());
	for (auto const& e : first) {
		EXPECT_EQ (e.second, "seen") << e.first;
	}
	EXPECT_EQ (pm.ladspa_plugin_info ().size () + pm.lv2_plugin_info ().size (), listed);
	std::shared_ptr<PluginScanLogEntry> strip = entry_for ("miltrave");
	ASSERT_TRUE (strip);
	EXPECT_EQ (strip->nfo ().size (), 17u) << "the library's entry lists its plug-ins no longer";
	EXPECT_NE (strip->log ().find ("found"), std::string::npos) << strip->log ();

	/* a library installed before the next start */
	const std::string added = more + "/failing_ladspa.so";
	{
		std::ifstream in (std::string (fixtures) + "/failing_ladspa.so", std::ios::binary);
		std::ofstream out (added, std::ios::binary);
		out << in.rdbuf ();
	}
	for (int start = 0; start < 2; ++start) {
		std::map<std::string, std::string> const now = restart ();
		for (auto const& e : now) {
			EXPECT_EQ (e.second, e.first == added && start == 0 ? "new" : "seen") << e.first << " at start " << start;
		}
		EXPECT_EQ (now.count (added), 1u);
		EXPECT_TRUE (has (pm.ladspa_plugin_info (), "4242"));
	}
	setenv ("LADSPA_PATH", ladspa_path.c_str (), 1);
}

/* A LADSPA plug-in whose name and maker an LV2 plug-in has too is concealed
 * while "conceal-lv1-if-lv2-exists" is on, and only then; one the user hid stays
 * hidden, and the LV2 plug-in and the maker's other LADSPA plug-in are never
 * concealed. */
TEST_F (PluginManagerTest, ALadspaPluginWithAnLV2TwinIsConcealedWhileAsked)
{
	const char* fixtures = getenv ("VELMOR_TEST_PLUGIN_DIR");
	ASSERT_TRUE (fixtures);
	const std::string ladspa_path = getenv ("LADSPA_PATH");
	const std::string more = _dir + "/twin-ladspa";
	ASSERT_TRUE (ZELT::make_directories (more));
	{
		std::ifstream in (std::string (fixtures) + "/twin_ladspa.so", std::ios::binary);
		std::ofstream out (more + "/twin_ladspa.so", std::ios::binary);
		out << in.rdbuf ();
	}
	setenv ("LADSPA_PATH", (more + ":" + ladspa_path).c_str (), 1);
	const bool was = Config->get_conceal_lv1_if_lv2_exists ();
	PluginManager& pm = PluginManager::instance ();
	pm.refresh ();
	PluginInfoPtr twin = pm.find_plugin (LADSPA, "4244");
	PluginInfoPtr other = pm.find_plugin (LADSPA, "4245");
	ASSERT_TRUE (twin && other);
	PluginInfoPtr lv2;
	for (auto const& p : pm.lv2_plugin_info ()) {
		if (p->name == "Peer Bell EQ") {
			lv2 = p;
		}
	}
	ASSERT_TRUE (lv2);
	for (bool conceal : { true, false, true }) {
		Config->set_conceal_lv1_if_lv2_exists (conceal);
		EXPECT_EQ (pm.get_status (twin), conceal ? PluginManager::Concealed : PluginManager::Normal) << conceal;
		EXPECT_EQ (pm.get_status (other), PluginManager::Normal) << conceal;
		EXPECT_EQ (pm.get_status (lv2), PluginManager::Normal) << conceal;
	}
	pm.set_status (LADSPA, "4244", PluginManager::Hidden);
	EXPECT_EQ (pm.get_status (twin), PluginManager::Hidden);
	pm.set_status (LADSPA, "4244", PluginManager::Favorite);
	EXPECT_EQ (pm.get_status (twin), PluginManager::Concealed);
	Config->set_conceal_lv1_if_lv2_exists (false);
	EXPECT_EQ (pm.get_status (twin), PluginManager::Favorite);
	pm.set_status (LADSPA, "4244", PluginManager::Normal);
	/* a LADSPA plug-in that loses its twin (the LV2 folders go) is shown again */
	Config->set_conceal_lv1_if_lv2_exists (true);
	const std::string lv2_path = getenv ("LV2_PATH");
	setenv ("LV2_PATH", (_dir + "/no-lv2").c_str (), 1);
	pm.refresh ();
	twin = pm.find_plugin (LADSPA, "4244");
	ASSERT_TRUE (twin);
	EXPECT_EQ (pm.get_status (twin), PluginManager::Normal);
	setenv ("LV2_PATH", lv2_path.c_str (), 1);
	setenv ("LADSPA_PATH", ladspa_path.c_str (), 1);
	Config->set_conceal_lv1_if_lv2_exists (was);
}

/* With "verbose-plugin-scan" the log entry of each library and bundle says, for
 * every plug-in found, its id, maker, class and ports; without it only that it
 * was found. */
TEST_F (PluginManagerTest, AVerboseScanDescribesEveryPluginInTheLog)
{
	const char* fixtures = getenv ("VELMOR_TEST_PLUGIN_DIR");
	ASSERT_TRUE (fixtures);
	const std::string ladspa_path = getenv ("LADSPA_PATH");
	const std::string more = _dir + "/twin-ladspa";
	ASSERT_TRUE (ZELT::make_directories (more));
	{
		std::ifstream in (std::string (fixtures) + "/twin_ladspa.so", std::ios::binary);
		std::ofstream out (more + "/twin_ladspa.so", std::ios::binary);
		out << in.rdbuf ();
	}
	setenv ("LADSPA_PATH", (more + ":" + ladspa_path).c_str (), 1);
	const bool was = Config->get_verbose_plugin_scan ();
	PluginManager& pm = PluginManager::instance ();
	for (bool verbose : { false, true }) {
		Config->set_verbose_plugin_scan (verbose);
		pm.refresh ();
		std::shared_ptr<PluginScanLogEntry> lib = entry_for ("twin_ladspa.so");
		std::shared_ptr<PluginScanLogEntry> bundle = entry_for ("peer_eq.lv2");
		ASSERT_TRUE (lib && bundle);
		const std::string l = lib->log ();
		const std::string b = bundle->log ();
		EXPECT_NE (l.find ("found \"Peer bell EQ\" (4244)"), std::string::npos) << l;
		EXPECT_NE (l.find ("found \"Peer Shelf EQ\" (4245)"), std::string::npos) << l;
		EXPECT_NE (b.find ("found \"Peer Bell EQ\""), std::string::npos) << b;
		for (std::string const& line : { std::string ("  id: 4244\n"), std::string ("  id: 4245\n"), std::string ("  maker: Peer Audio\n"),
		                                 std::string ("  audio in: 1, audio out: 1, MIDI in: 0, MIDI out: 0\n") }) {
			EXPECT_EQ (l.find (line) != std::string::npos, verbose) << verbose << " " << line << l;
		}
		EXPECT_EQ (b.find ("  maker: Peer Audio\n") != std::string::npos, verbose) << verbose << b;
		EXPECT_EQ (b.find ("  audio in: 1, audio out: 1") != std::string::npos, verbose) << verbose << b;
	}
	setenv ("LADSPA_PATH", ladspa_path.c_str (), 1);
	Config->set_verbose_plugin_scan (was);
}

/* A library that goes while the program runs is stale after the next scan
 * of that run, from the cache or not; it is not left as last seen. */
TEST_F (PluginManagerTest, ALibraryGoneSinceTheLastScanOfThisRunIsStale)
{
	const char* fixtures = getenv ("VELMOR_TEST_PLUGIN_DIR");
	ASSERT_TRUE (fixtures);
	const std::string ladspa_path = getenv ("LADSPA_PATH");
	const std::string more = _dir + "/going-ladspa";
	ASSERT_TRUE (ZELT::make_directories (more));
	const std::string going = more + "/failing_ladspa.so";
	setenv ("LADSPA_PATH", (more + ":" + ladspa_path).c_str (), 1);
	PluginManager& pm = PluginManager::instance ();
	for (bool cache_only : { false, true }) {
		SCOPED_TRACE (cache_only ? "from the cache" : "a full scan");
		{
			std::ifstream in (std::string (fixtures) + "/failing_ladspa.so", std::ios::binary);
			std::ofstream out (going, std::ios::binary);
			out << in.rdbuf ();
		}
		pm.refresh (false);
		std::shared_ptr<PluginScanLogEntry> e = entry_for ("going-ladspa/failing_ladspa.so");
		ASSERT_TRUE (e);
		EXPECT_TRUE (e->recent ());
		ASSERT_EQ (unlink (going.c_str ()), 0);
		pm.refresh (cache_only);
		e = entry_for ("going-ladspa/failing_ladspa.so");
		ASSERT_TRUE (e);
		EXPECT_FALSE (e->recent ()) << "a file gone is stale";
		EXPECT_TRUE (entry_for ("miltrave") && entry_for ("miltrave")->recent ()) << "what is still there is seen";
		EXPECT_FALSE (has (pm.ladspa_plugin_info (), "4242"));
	}
	setenv ("LADSPA_PATH", ladspa_path.c_str (), 1);
}

/* A bundle that holds no plug-in is plain data (a vocabulary, presets) and
 * scans clean; one whose data cannot be read is an error that says where. */
TEST_F (PluginManagerTest, BundlesWithoutPluginsAreDataUnlessTheirDataIsBroken)
{
	const std::string lv2_path = getenv ("LV2_PATH");
	const std::string bundles = _dir + "/data-bundles";
	struct Case {
		const char* name;
		const char* manifest; /* nullptr: no manifest at all */
		const char* other;    /* a second Turtle file, or nullptr */
		bool error;
		const char* says;
	} const cases[] = {
		{ "vocab.lv2", "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n<http://example.org/v> a lv2:Specification .\n", "<http://example.org/v> <http://example.org/p> \"x\" .\n", false, "data only" },
		{ "nomanifest.lv2", nullptr, "<http://example.org/v> <http://example.org/p> \"x\" .\n", true, "no manifest.ttl" },
		{ "badmanifest.lv2", "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n<http://example.org/v> a lv2:Specification\n", nullptr, true, "manifest.ttl:" },
		{ "badother.lv2", "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n", "<http://example.org/v> <http://example.org/p> \"unterminated .\n", true, "other.ttl:" },
	};
	for (Case const& c : cases) {
		const std::string b = bundles + "/" + c.name;
		ASSERT_TRUE (ZELT::make_directories (b));
		if (c.manifest) {
			std::ofstream (b + "/manifest.ttl") << c.manifest;
		}
		if (c.other) {
			std::ofstream (b + "/other.ttl") << c.other;
		}
	}
	setenv ("LV2_PATH", bundles.c_str (), 1);
	PluginManager::instance ().refresh ();
	setenv ("LV2_PATH", lv2_path.c_str (), 1);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		std::shared_ptr<PluginScanLogEntry> e = entry_for (c.name);
		ASSERT_TRUE (e);
		EXPECT_EQ ((e->result () & PluginScanLogEntry::Error) != 0, c.error) << e->log ();
		EXPECT_EQ (e->result () & PluginScanLogEntry::Incompatible ? 1 : 0, c.error ? 1 : 0) << e->log ();
		EXPECT_NE (e->log ().find (c.says), std::string::npos) << e->log ();
		EXPECT_TRUE (e->nfo ().empty ());
	}
}

/* The console strip's plug-ins are read from its library by name, with no scan
 * of anything else (none runs, no list or cache is made) and without waiting for
 * a scan that runs. */
TEST_F (PluginManagerTest, ShippedLibraryIsReadWithoutAScan)
{
	PluginManager& pm = PluginManager::instance ();
	int messages = 0;
	ZELT::ScopedConnection c;
	PluginManager::PluginScanMessage.connect_same_thread (c, [&] (std::string, std::string, bool) { ++messages; });
	PluginInfoPtr eq = pm.shipped_ladspa_plugin ("miltrave.so", 9399);
	ASSERT_TRUE (eq);
	EXPECT_EQ (eq->unique_id, "9399");
	EXPECT_EQ (eq->name, "K7W EQ");
	EXPECT_EQ (eq->n_inputs.n_audio (), 2u);
	EXPECT_NE (eq->path.find ("miltrave.so"), std::string::npos);
	EXPECT_TRUE (eq->load (*_session));
	EXPECT_FALSE (pm.shipped_ladspa_plugin ("miltrave.so", 1));
	EXPECT_FALSE (pm.shipped_ladspa_plugin ("no-such-library.so", 9399));
	EXPECT_EQ (messages, 0);
	EXPECT_TRUE (pm.ladspa_plugin_info ().empty ());
	EXPECT_FALSE (pm.cache_valid ());

	/* while a scan runs, and a new track's strip is built meanwhile */
	ASSERT_TRUE (pm.start_refresh ());
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "During", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	EXPECT_FALSE (tl.front ()->channel_strip ()->empty ());
	pm.wait_for_scan ();
}

/* A library that crashes while it is scanned, one that loads nothing and a bundle
 * with malformed data are logged as such, and everything else is still found. */
TEST_F (PluginManagerTest, BrokenLibrariesAndBundlesAreLoggedAndNothingElseIsLost)
{
	const char* fixtures = getenv ("VELMOR_TEST_PLUGIN_DIR");
	ASSERT_TRUE (fixtures);
	const std::string ladspa_path = getenv ("LADSPA_PATH");
	const std::string lv2_path = getenv ("LV2_PATH");
	/* an LV2 bundle whose plug-in has no name and whose data is partly not Turtle */
	const std::string bundles = _dir + "/bundles";
	ASSERT_TRUE (ZELT::make_directories (bundles + "/broken.lv2"));
	{
		std::ofstream m (bundles + "/broken.lv2/manifest.ttl");
		m << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
		     "<urn:praxel:test:broken> a lv2:Plugin ; lv2:binary <broken.so> .\n"
		     "this is not turtle at all {\n";
	}
	/* and one well described, whose binary is not there */
	ASSERT_TRUE (ZELT::make_directories (bundles + "/nobinary.lv2"));
	{
		std::ofstream m (bundles + "/nobinary.lv2/manifest.ttl");
		m << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
		     "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
		     "<urn:praxel:test:nobinary> a lv2:Plugin ; lv2:binary <gone.so> ; doap:name \"Gone\" ;\n"
		     "  lv2:port [ a lv2:InputPort , lv2:ControlPort ; lv2:index 0 ; lv2:symbol \"gain\" ; lv2:name \"Gain\" ] .\n";
	}
	setenv ("LADSPA_PATH", (std::string (fixtures) + ":" + ladspa_path).c_str (), 1);
	setenv ("LV2_PATH", (bundles + ":" + lv2_path).c_str (), 1);
	PluginManager& pm = PluginManager::instance ();
	pm.refresh ();

	std::shared_ptr<PluginScanLogEntry> crash = entry_for ("crashing_ladspa");
	ASSERT_TRUE (crash);
	EXPECT_TRUE (crash->result () & PluginScanLogEntry::Crashed);
	EXPECT_NE (crash->log ().find ("crashed"), std::string::npos) << crash->log ();
	EXPECT_TRUE (crash->nfo ().empty ());
	/* the library that refuses instances describes itself fine: it is listed */
	std::shared_ptr<PluginScanLogEntry> failing = entry_for ("failing_ladspa");
	ASSERT_TRUE (failing);
	EXPECT_FALSE (failing->result () & PluginScanLogEntry::Error);
	EXPECT_TRUE (has (pm.ladspa_plugin_info (), "4242"));
	/* the broken bundle gives no plug-in */
	EXPECT_FALSE (has (pm.lv2_plugin_info (), "urn:praxel:test:broken"));
	std::shared_ptr<PluginScanLogEntry> broken = entry_for ("broken.lv2");
	ASSERT_TRUE (broken);
	EXPECT_TRUE (broken->result () & (PluginScanLogEntry::Error | PluginScanLogEntry::Incompatible));
	EXPECT_FALSE (broken->log ().empty ());
	/* the one without its binary is not offered, and its entry says which file is missing */
	EXPECT_FALSE (has (pm.lv2_plugin_info (), "urn:praxel:test:nobinary"));
	std::shared_ptr<PluginScanLogEntry> nobinary = entry_for ("nobinary.lv2");
	ASSERT_TRUE (nobinary);
	EXPECT_TRUE (nobinary->result () & PluginScanLogEntry::Error);
	EXPECT_NE (nobinary->log ().find ("gone.so"), std::string::npos) << nobinary->log ();
	EXPECT_EQ (nobinary->log ().find ("found"), std::string::npos) << nobinary->log ();
	/* and the rest is all there */
	EXPECT_TRUE (has (pm.ladspa_plugin_info (), "9300"));
	EXPECT_TRUE (has (pm.lv2_plugin_info (), line_eq_uri (false)));

	/* once on the ignore list, the crashing library is not run again */
	pm.blacklist (LADSPA, crash->path ());
	crash = entry_for ("crashing_ladspa");
	ASSERT_TRUE (crash);
	EXPECT_TRUE (crash->result () & PluginScanLogEntry::Ignored);
	EXPECT_FALSE (crash->result () & PluginScanLogEntry::Crashed);
	setenv ("LADSPA_PATH", ladspa_path.c_str (), 1);
	setenv ("LV2_PATH", lv2_path.c_str (), 1);
}

/* A library whose start-up registers an exit handler is described and listed
 * while another thread of the program keeps taking the C library's lock on
 * exit handlers (as a library unloaded, or a static object made, does): the
 * library is described by a program started for it, not by a copy of this
 * process, which would have that lock held for ever whenever the copy was
 * made while the other thread held it (the scan waited out its time-out and
 * the library's plug-ins were left out). */
TEST_F (PluginManagerTest, ALibraryIsDescribedWhileAnotherThreadHoldsTheExitHandlersLock)
{
	const char* fixtures = getenv ("VELMOR_TEST_PLUGIN_DIR");
	ASSERT_TRUE (fixtures);
	const std::string ladspa_path = getenv ("LADSPA_PATH");
	const std::string lv2_path = getenv ("LV2_PATH");
	const std::string only = _dir + "/exit-handler";
	const std::string no_lv2 = _dir + "/no-lv2";
	ASSERT_TRUE (ZELT::make_directories (only));
	ASSERT_TRUE (ZELT::make_directories (no_lv2));
	ASSERT_EQ (symlink ((std::string (fixtures) + "/exit_handler_ladspa.so").c_str (), (only + "/exit_handler_ladspa.so").c_str ()), 0);
	setenv ("LADSPA_PATH", only.c_str (), 1);
	setenv ("LV2_PATH", no_lv2.c_str (), 1);

	/* (no exit handler is registered for this token: each call only walks the
	 * handlers under the lock) */
	static char token;
	std::atomic<bool> stop { false };
	std::thread holder ([&] () {
		while (!stop) {
			__cxa_finalize (&token);
		}
	});
	PluginManager& pm = PluginManager::instance ();
	pm.enable_scan_timeout ();
	for (int i = 0; i < 4; ++i) {
		SCOPED_TRACE ("scan " + std::to_string (i + 1));
		pm.refresh (false);
		std::shared_ptr<PluginScanLogEntry> e = entry_for ("exit_handler_ladspa");
		ASSERT_TRUE (e);
		EXPECT_FALSE (e->result () & (PluginScanLogEntry::TimeOut | PluginScanLogEntry::Error)) << e->log ();
		EXPECT_TRUE (has (pm.ladspa_plugin_info (), "4343")) << e->log ();
	}
	stop = true;
	holder.join ();
	setenv ("LADSPA_PATH", ladspa_path.c_str (), 1);
	setenv ("LV2_PATH", lv2_path.c_str (), 1);
}

/* What people say about plug-ins is kept in whole files of the configuration
 * folder and read back by a new manager. */
TEST_F (PluginManagerTest, StatusesTagsStatsAndOrderPersist)
{
	PluginManager& pm = PluginManager::instance ();
	pm.refresh ();
	PluginInfoPtr eq = pm.find_plugin (LV2, line_eq_uri (true));
	PluginInfoPtr pre = pm.find_plugin (LADSPA, "9300");
	ASSERT_TRUE (eq && pre);
	EXPECT_EQ (pm.get_status (eq), PluginManager::Normal);
	/* the plug-in's own class is its first tag */
	EXPECT_EQ (pm.get_tags_as_string (eq), "eq");
	pm.set_status (LV2, eq->unique_id, PluginManager::Favorite);
	pm.set_status (LADSPA, pre->unique_id, PluginManager::Hidden);
	pm.set_tags (LV2, eq->unique_id, "EQ, Tone  <graphic>&", eq->name, PluginManager::FromGui);
	pm.stats_use_plugin (eq);
	pm.stats_use_plugin (eq);
	XMLNode order ("PluginOrder");
	order.add_child ("PluginInfo")->set_property ("unique-id", eq->unique_id);
	pm.save_plugin_order_file (order);
	pm.save_statuses ();
	pm.save_tags ();

	pm.reset ();
	pm.refresh (true);
	EXPECT_EQ (pm.get_status (eq), PluginManager::Favorite);
	EXPECT_EQ (pm.get_status (pre), PluginManager::Hidden);
	EXPECT_EQ (pm.get_tags (eq), (std::vector<std::string> { "<graphic>&", "eq", "tone" }));
	int64_t last;
	uint64_t count;
	ASSERT_TRUE (pm.stats (eq, last, count));
	EXPECT_EQ (count, 2u);
	EXPECT_GT (last, 0);
	XMLNode back ("x");
	ASSERT_TRUE (pm.load_plugin_order_file (back));
	EXPECT_TRUE (back == order);
	std::vector<std::string> all = pm.get_all_tags (PluginManager::OnlyFavorites);
	EXPECT_EQ (all, (std::vector<std::string> { "<graphic>&", "eq", "tone" }));
	/* every file is whole: no temporary file is left beside them */
	for (auto const& f : files_in (PluginManager::config_dir ())) {
		EXPECT_EQ (f.find (".tmp"), std::string::npos) << f;
	}
}

/* A start reads the index ahead in a thread of its own while it builds its
 * windows: what read_cache then takes is what reading the files gives (the
 * lists, the statuses, tags and use counts, the scan log), told once. */
TEST_F (PluginManagerTest, TheCacheReadAheadGivesWhatReadingItGives)
{
	PluginManager& pm = PluginManager::instance ();
	pm.refresh ();
	PluginInfoPtr eq = pm.find_plugin (LV2, line_eq_uri (true));
	ASSERT_TRUE (eq);
	pm.set_status (LV2, eq->unique_id, PluginManager::Favorite);
	pm.set_tags (LV2, eq->unique_id, "Tone", eq->name, PluginManager::FromGui);
	pm.stats_use_plugin (eq);
	pm.save_statuses ();
	pm.save_tags ();
	const size_t nl = pm.ladspa_plugin_info ().size ();
	const size_t nv = pm.lv2_plugin_info ().size ();
	std::vector<std::shared_ptr<PluginScanLogEntry>> log;
	pm.scan_log (log);
	ASSERT_GT (nl, 0u);
	ASSERT_GT (nv, 0u);
	ASSERT_FALSE (log.empty ());

	pm.reset ();
	pm.read_cache_ahead ();
	int told = 0;
	ZELT::ScopedConnection c;
	pm.PluginListChanged.connect_same_thread (c, [&] () { ++told; });
	ASSERT_TRUE (pm.read_cache ());
	EXPECT_EQ (told, 1);
	EXPECT_EQ (pm.ladspa_plugin_info ().size (), nl);
	EXPECT_EQ (pm.lv2_plugin_info ().size (), nv);
	EXPECT_EQ (pm.get_status (eq), PluginManager::Favorite);
	EXPECT_EQ (pm.get_tags (eq), (std::vector<std::string> { "tone" }));
	int64_t last;
	uint64_t count;
	ASSERT_TRUE (pm.stats (eq, last, count));
	EXPECT_EQ (count, 1u);
	std::vector<std::shared_ptr<PluginScanLogEntry>> back;
	pm.scan_log (back);
	EXPECT_EQ (back.size (), log.size ());

	/* without a valid index, nothing read ahead stands in for one */
	pm.reset ();
	ASSERT_EQ (unlink (ZELT::build_path (PluginManager::config_dir (), "plugin_cache").c_str ()), 0);
	pm.read_cache_ahead ();
	EXPECT_FALSE (pm.read_cache ());
	EXPECT_TRUE (pm.ladspa_plugin_info ().empty ());
}

/* A scan may write the index anew: what was read ahead before it is dropped,
 * and a later read gives the scan's lists, not the older file's. */
TEST_F (PluginManagerTest, AScanDropsWhatWasReadAhead)
{
	PluginManager& pm = PluginManager::instance ();
	pm.refresh ();
	std::string lib;
	for (PluginInfoPtr const& p : pm.ladspa_plugin_info ()) {
		if (p->path.find ("miltrave") != std::string::npos) {
			lib = p->path;
		}
	}
	ASSERT_FALSE (lib.empty ());
	pm.reset ();
	pm.read_cache_ahead ();
	/* the library is ignored from now on: the scan this brings leaves it out of the index */
	pm.blacklist (LADSPA, lib);
	ASSERT_TRUE (pm.read_cache ());
	for (PluginInfoPtr const& p : pm.ladspa_plugin_info ()) {
		EXPECT_NE (p->path, lib) << p->name << " came back from what was read before the scan";
	}
	pm.clear_blacklist (LADSPA);
}

/* A scan log written before the ignore list had a result bit of its own
 * (0x020 for an ignored library) reads back as ignored, not as a fault: its
 * other bits stay, and an entry without the old bit is left as it was. */
TEST_F (PluginManagerTest, AnEarlierBuildsScanLogReadsItsIgnoredEntriesAsIgnored)
{
	PluginManager& pm = PluginManager::instance ();
	pm.refresh ();
	PluginInfoPtr pre = pm.find_plugin (LADSPA, "9300");
	ASSERT_TRUE (pre);
	pm.reset ();
	{
		std::ofstream f (PluginManager::config_dir () + "/plugin_scan_log", std::ios::binary | std::ios::trunc);
		f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PluginScanLog>\n"
		  << "  <PluginScanLogEntry type=\"LADSPA\" path=\"/old/ignored.so\" result=\"32\"><Log/></PluginScanLogEntry>\n"
		  << "  <PluginScanLogEntry type=\"LADSPA\" path=\"/old/ignored-broken.so\" result=\"36\"><Log/></PluginScanLogEntry>\n"
		  << "  <PluginScanLogEntry type=\"LV2\" path=\"/old/broken.lv2\" result=\"4\"><Log/></PluginScanLogEntry>\n"
		  << "</PluginScanLog>\n";
	}
	/* (any question to the manager reads its files) */
	pm.get_status (pre);
	const struct {
		const char* path;
		uint32_t result;
	} cases[] = {
		{ "/old/ignored.so", PluginScanLogEntry::Ignored },
		{ "/old/ignored-broken.so", PluginScanLogEntry::Ignored | PluginScanLogEntry::Error },
		{ "/old/broken.lv2", PluginScanLogEntry::Error },
	};
	for (auto const& c : cases) {
		auto e = entry_for (c.path);
		ASSERT_TRUE (e) << c.path;
		EXPECT_EQ (e->result (), c.result) << c.path;
	}
}

/* The program's end cuts a scan under way short and waits for it: the scan
 * tells nobody any more (its receivers are going) and writes no cache and no
 * log, so that the next start scans everything again, as it then does. */
TEST_F (PluginManagerTest, EndingAScanCutsItShortTellsNobodyAndWritesNothing)
{
	const std::string ladspa_path = getenv ("LADSPA_PATH");
	const std::string slow = _dir + "/slow";
	ASSERT_TRUE (ZELT::make_directories (slow));
	const int libraries = 12; /* a tenth of a second each at least */
	for (int i = 0; i < libraries; ++i) {
		ASSERT_EQ (symlink (PRAXEL_SLOW_LADSPA, (slow + "/slow" + std::to_string (i) + ".so").c_str ()), 0);
	}
	setenv ("LADSPA_PATH", slow.c_str (), 1);
	PluginManager& pm = PluginManager::instance ();
	std::atomic<int> scanned { 0 }, closed { 0 }, changed { 0 };
	ZELT::ScopedConnection c1, c2;
	PluginManager::PluginScanMessage.connect_same_thread (c1, [&] (std::string kind, std::string, bool) {
		closed += kind == "closeme";
		scanned += kind == "LADSPA";
	});
	pm.PluginListChanged.connect_same_thread (c2, [&] () { ++changed; });
	auto slow_found = [&] () {
		PluginInfoList const l = pm.ladspa_plugin_info ();
		return std::count_if (l.begin (), l.end (), [&] (PluginInfoPtr const& p) { return p->path.find (slow) == 0; });
	};

	ASSERT_TRUE (pm.start_refresh ());
	/* under way: a library is being described */
	for (int i = 0; i < 1000 && scanned == 0; ++i) {
		usleep (10000);
	}
	ASSERT_GT (scanned.load (), 0);
	pm.end_scan ();
	EXPECT_FALSE (pm.scan_running ());
	EXPECT_LT (scanned.load (), libraries) << "the scan was waited out, not cut short";
	EXPECT_EQ (closed.load (), 0);
	EXPECT_EQ (changed.load (), 0);
	EXPECT_FALSE (pm.cache_valid ());
	EXPECT_FALSE (ZELT::is_regular_file (PluginManager::config_dir () + "/plugin_scan_log"));

	/* the next start */
	pm.reset ();
	scanned = 0;
	pm.refresh ();
	EXPECT_EQ (scanned.load (), libraries);
	EXPECT_EQ (closed.load (), 1);
	EXPECT_EQ (changed.load (), 1);
	EXPECT_EQ (slow_found (), libraries);
	EXPECT_TRUE (pm.cache_valid ());
	/* with no scan under way, nothing */
	pm.end_scan ();
	EXPECT_EQ (slow_found (), libraries);
	setenv ("LADSPA_PATH", ladspa_path.c_str (), 1);
}

/* A background scan leaves the caller free and says when it is done; a cancel asked
 * for before it started does not end it. */
TEST_F (PluginManagerTest, BackgroundScanRunsOnItsOwnThread)
{
	PluginManager& pm = PluginManager::instance ();
	pm.cancel_scan_all ();
	std::atomic<int> done { 0 };
	ZELT::ScopedConnection c;
	pm.PluginListChanged.connect_same_thread (c, [&] () { ++done; });
	ASSERT_TRUE (pm.start_refresh ());
	pm.wait_for_scan ();
	EXPECT_EQ (done.load (), 1);
	EXPECT_FALSE (pm.cancelled ());
	EXPECT_TRUE (has (pm.ladspa_plugin_info (), "9300"));
}
