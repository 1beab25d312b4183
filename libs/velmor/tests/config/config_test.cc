#include <atomic>
#include <fstream>
#include <thread>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/config/session_configuration.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/session/recent_sessions.h"
#include "velmor/util/utils.h"
#include "velmor/util/velmor.h"
#include "velmor/util/revision.h"

#include "praxel_version.h"

#include "test_util.h"

using namespace VELMOR;

class ConfigTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		_dir = VelmorTest::make_temp_dir ("config");
		setenv ("XDG_CONFIG_HOME", (_dir + "/config").c_str (), 1);
		setenv ("XDG_CACHE_HOME", (_dir + "/cache").c_str (), 1);
		setenv ("XDG_DATA_HOME", (_dir + "/data").c_str (), 1);
		unsetenv ("VELMOR_CONFIG_PATH");
		setup_enum_writer ();
	}
	void TearDown () override { VelmorTest::remove_tree (_dir); }
	std::string _dir;
};

TEST_F (ConfigTest, ChangeIsAnnouncedOnceAndOnlyOnRealChanges)
{
	RCConfiguration c;
	std::vector<std::string> keys;
	c.ParameterChanged.connect ([&] (std::string k) { keys.push_back (k); });
	EXPECT_TRUE (c.set_exclusive_solo (true));
	EXPECT_FALSE (c.set_exclusive_solo (true));
	EXPECT_TRUE (c.set_meter_falloff (20.f));
	EXPECT_FALSE (c.set_meter_falloff (20.f));
	EXPECT_TRUE (c.set_monitoring_model (HardwareMonitoring));
	EXPECT_FALSE (c.set_monitoring_model (HardwareMonitoring));
	EXPECT_EQ (keys, (std::vector<std::string>{ "exclusive-solo", "meter-falloff", "monitoring-model" }));
	/* generic text access goes through the same rule */
	keys.clear ();
	EXPECT_TRUE (c.set_option_from_string ("history-depth", "12"));
	EXPECT_TRUE (c.set_option_from_string ("history-depth", "12"));
	EXPECT_FALSE (c.set_option_from_string ("history-depth", "twelve"));
	EXPECT_FALSE (c.set_option_from_string ("no-such-key", "1"));
	EXPECT_EQ (keys, (std::vector<std::string>{ "history-depth" }));
	EXPECT_EQ (c.get_history_depth (), 12);
}

/* A buffering preset sets both buffer sizes when the user picks it, the custom one keeps
 * them, and reading a file takes the sizes it holds. */
TEST_F (ConfigTest, BufferingPresetSetsTheBufferSizes)
{
	RCConfiguration c;
	EXPECT_EQ (c.get_buffering_preset (), SmallSessionBuffering);
	EXPECT_FLOAT_EQ (c.get_audio_playback_buffer_seconds (), 5.f);
	std::vector<std::string> keys;
	c.ParameterChanged.connect ([&] (std::string k) { keys.push_back (k); });
	EXPECT_TRUE (c.set_buffering_preset (LargeSessionBuffering));
	EXPECT_FLOAT_EQ (c.get_audio_playback_buffer_seconds (), 20.f);
	EXPECT_FLOAT_EQ (c.get_audio_capture_buffer_seconds (), 20.f);
	EXPECT_EQ (keys, (std::vector<std::string>{ "playback-buffer-seconds", "capture-buffer-seconds", "buffering-preset" }));
	EXPECT_TRUE (c.set_option_from_string ("buffering-preset", "Medium"));
	EXPECT_FLOAT_EQ (c.get_audio_playback_buffer_seconds (), 10.f);
	EXPECT_TRUE (c.set_buffering_preset (CustomBuffering));
	c.set_audio_playback_buffer_seconds (33.f);
	EXPECT_FLOAT_EQ (c.get_audio_playback_buffer_seconds (), 33.f);
	EXPECT_FLOAT_EQ (c.get_audio_capture_buffer_seconds (), 10.f);

	XMLNode& n = c.get_state ();
	RCConfiguration d;
	d.set_state (n, 0);
	delete &n;
	EXPECT_EQ (d.get_buffering_preset (), CustomBuffering);
	EXPECT_FLOAT_EQ (d.get_audio_playback_buffer_seconds (), 33.f);
	EXPECT_FLOAT_EQ (d.get_audio_capture_buffer_seconds (), 10.f);
}

TEST_F (ConfigTest, FileRoundTripsThroughATemporaryFile)
{
	const std::string file = user_config_directory () + "/config";
	{
		RCConfiguration c;
		c.set_exclusive_solo (true);
		c.set_default_session_parent_dir ("/some/where");
		c.set_meter_type_master (MeterK14);
		c.set_max_recent_sessions (3);
		c.set_plugin_scan_timeout (42);
		EXPECT_EQ (c.get_default_time_domain (), Temporal::AudioTime);
		EXPECT_EQ (c.get_demo_session_index_url (), "");
		c.set_default_time_domain (Temporal::BeatTime);
		EXPECT_EQ (c.get_default_quantization (), AnyTime (Temporal::BBT_Offset (1, 0, 0)));
		c.set_default_quantization (AnyTime (Temporal::BBT_Offset (0, 1, 0)));
		XMLNode* extra = new XMLNode ("AudioMIDISetup");
		extra->set_property ("backend", std::string ("JACK"));
		c.add_extra_xml (*extra);
		ASSERT_EQ (c.save_state (), 0);
	}
	EXPECT_TRUE (file_exists (file));
	EXPECT_FALSE (file_exists (file + ".tmp"));
	RCConfiguration d;
	std::vector<std::string> keys;
	d.ParameterChanged.connect ([&] (std::string k) { keys.push_back (k); });
	ASSERT_EQ (d.load_state (), 0);
	EXPECT_TRUE (d.get_exclusive_solo ());
	EXPECT_EQ (d.get_default_session_parent_dir (), "/some/where");
	EXPECT_EQ (d.get_meter_type_master (), MeterK14);
	EXPECT_EQ (d.get_max_recent_sessions (), 3u);
	EXPECT_EQ (d.get_plugin_scan_timeout (), 42u);
	EXPECT_EQ (d.get_default_time_domain (), Temporal::BeatTime);
	EXPECT_EQ (d.get_default_quantization ().type, AnyTime::BBT_Offset);
	EXPECT_EQ (d.get_default_quantization ().bbt_offset, Temporal::BBT_Offset (0, 1, 0));
	ASSERT_TRUE (d.extra_xml ("AudioMIDISetup"));
	std::string be;
	d.extra_xml ("AudioMIDISetup")->get_property ("backend", be);
	EXPECT_EQ (be, "JACK");
	/* loading announces each key whose value changed, once */
	std::sort (keys.begin (), keys.end ());
	EXPECT_EQ (keys, (std::vector<std::string>{ "default-quantization", "default-session-parent-dir", "default-time-domain", "exclusive-solo", "max-recent-sessions", "meter-type-master", "plugin-scan-timeout" }));
}

/* The configuration holds the user's credentials with outside services
 * (the upload's client secret, the sound search's key): it is the user's
 * alone to read, also where an older file was readable by all. */
TEST_F (ConfigTest, TheFileWithTheCredentialsIsTheUsersAlone)
{
	const std::string file = user_config_directory () + "/config";
	ASSERT_TRUE (make_dirs (user_config_directory ()));
	std::ofstream (file) << "<Config/>";
	ASSERT_EQ (chmod (file.c_str (), 0644), 0);
	/* and a temporary file a cut-short write left, readable by all */
	std::ofstream (file + ".tmp") << "x";
	ASSERT_EQ (chmod ((file + ".tmp").c_str (), 0644), 0);
	RCConfiguration c;
	XMLNode* upload = new XMLNode ("ExportUpload");
	upload->set_property ("client-secret", std::string ("s3cr3t"));
	c.add_extra_xml (*upload);
	ASSERT_EQ (c.save_state (), 0);
	struct stat st;
	ASSERT_EQ (stat (file.c_str (), &st), 0);
	EXPECT_EQ (st.st_mode & 0777, 0600u);
	RCConfiguration d;
	ASSERT_EQ (d.load_state (), 0);
	ASSERT_TRUE (d.extra_xml ("ExportUpload"));
}

/* A save from the window and the pending state written by the butler can
 * replace one file at once: whoever reads it finds one writer's text whole. */
TEST_F (ConfigTest, WritersOfOneFileFromTwoThreadsLeaveOneWholeText)
{
	const std::string file = _dir + "/shared.xml";
	const std::string texts[2] = { std::string (256 * 1024, 'a'), std::string (192 * 1024, 'b') };
	ASSERT_TRUE (write_file_atomically (file, texts[0]));
	std::atomic<bool> stop (false);
	std::atomic<int> failed_writes (0);
	auto writer = [&] (int k) {
		for (int i = 0; i < 60; ++i) {
			if (!write_file_atomically (file, texts[k])) {
				++failed_writes;
			}
		}
	};
	std::thread a (writer, 0), b (writer, 1);
	int reads = 0, torn = 0;
	std::thread reader ([&] {
		while (!stop.load ()) {
			std::ifstream in (file, std::ios::binary);
			std::stringstream ss;
			ss << in.rdbuf ();
			const std::string got = ss.str ();
			++reads;
			if (got != texts[0] && got != texts[1]) {
				++torn;
			}
		}
	});
	a.join ();
	b.join ();
	stop = true;
	reader.join ();
	EXPECT_EQ (failed_writes.load (), 0);
	EXPECT_EQ (torn, 0) << "of " << reads << " reads";
	EXPECT_GT (reads, 0);
	EXPECT_FALSE (file_exists (file + ".tmp"));
}

TEST_F (ConfigTest, DamagedFileIsReportedAndLeftAlone)
{
	const std::string file = user_config_directory () + "/config";
	{
		std::ofstream out (file);
		out << "<Praxel><Config><Option name=\"exclusive-solo\" value=\"1\"/></Con";
	}
	RCConfiguration c;
	EXPECT_NE (c.load_state (), 0);
	EXPECT_FALSE (c.get_exclusive_solo ());
	std::ifstream in (file);
	std::stringstream ss;
	ss << in.rdbuf ();
	EXPECT_EQ (ss.str (), "<Praxel><Config><Option name=\"exclusive-solo\" value=\"1\"/></Con");
}

TEST_F (ConfigTest, InstantXmlIsKept)
{
	RCConfiguration c;
	XMLNode n ("Editor");
	n.set_property ("zoom", 4);
	c.add_instant_xml (n);
	RCConfiguration d;
	ASSERT_TRUE (d.instant_xml ("Editor"));
	int z = 0;
	d.instant_xml ("Editor")->get_property ("zoom", z);
	EXPECT_EQ (z, 4);
	EXPECT_EQ (d.instant_xml ("Mixer"), nullptr);
}

TEST_F (ConfigTest, SessionConfigurationStateRoundTrips)
{
	SessionConfiguration a;
	a.set_timecode_format (Timecode::timecode_25);
	a.set_auto_input (false);
	a.set_take_name ("Take7");
	a.set_record_mode (RecNonLayered);
	a.set_cue_behavior (CueBehavior (FollowCues | ReactToCues));
	a.set_timecode_offset (480);
	XMLNode& n = a.get_state ();
	SessionConfiguration b;
	int changes = 0;
	b.ParameterChanged.connect ([&] (std::string) { ++changes; });
	EXPECT_EQ (b.set_state (n, 0), 0);
	EXPECT_EQ (b.get_timecode_format (), Timecode::timecode_25);
	EXPECT_FALSE (b.get_auto_input ());
	EXPECT_EQ (b.get_take_name (), "Take7");
	EXPECT_EQ (b.get_record_mode (), RecNonLayered);
	EXPECT_EQ (b.get_cue_behavior (), CueBehavior (FollowCues | ReactToCues));
	EXPECT_EQ (b.get_timecode_offset (), 480);
	EXPECT_EQ (changes, 6);
	delete &n;
}

TEST_F (ConfigTest, PathsFollowXdgAndSearchPathsTheEnvironment)
{
	/* the folders carry the program's own major version, the one its version text begins with */
	const std::string running = "praxel" + std::to_string (PRAXEL_MAJOR_VERSION);
	EXPECT_EQ (std::to_string (PRAXEL_MAJOR_VERSION), std::string (VELMOR::revision).substr (0, std::string (VELMOR::revision).find ('.')));
	EXPECT_EQ (user_config_directory (), _dir + "/config/" + running);
	EXPECT_TRUE (dir_exists (user_config_directory ()));
	EXPECT_EQ (user_cache_directory (), _dir + "/cache/" + running);
	setenv ("VELMOR_DATA_PATH", "/a/b:/c/d", 1);
	ZELT::Searchpath sp = velmor_data_search_path ();
	ASSERT_GE (sp.size (), 3u);
	EXPECT_EQ (sp[0], "/a/b");
	EXPECT_EQ (sp[1], "/c/d");
	unsetenv ("VELMOR_DATA_PATH");
	setenv ("VELMOR_CONFIG_PATH", "/x", 1);
	EXPECT_EQ (velmor_config_search_path ()[0], "/x");
	unsetenv ("VELMOR_CONFIG_PATH");
}

/* A user who runs a new major version for the first time is offered the
 * files of the newest older version: asked once, copied only on yes (not
 * the old run's logs), never once the new version has a folder. The
 * running version is the program's own, as at a real start. */
TEST_F (ConfigTest, OlderConfigurationFilesAreOfferedAndCopiedOnYes)
{
	const int running = PRAXEL_MAJOR_VERSION;
	ASSERT_GE (running, 3);
	const std::string base = _dir + "/config";
	const std::string now = base + "/praxel" + std::to_string (running);
	const std::string old = base + "/praxel" + std::to_string (running - 1);
	ASSERT_TRUE (make_dirs (old + "/templates/Band"));
	ASSERT_TRUE (make_dirs (base + "/praxel0"));
	/* a later version's folder is not an older one */
	ASSERT_TRUE (make_dirs (base + "/praxel" + std::to_string (running + 1)));
	auto put = [] (std::string const& path, std::string const& text) { std::ofstream (path) << text; };
	put (old + "/config", "<Praxel/>");
	put (old + "/templates/Band/Band.template", "band");
	put (old + "/stderr.log", "old run");

	struct Asked {
		int times = 0;
		std::string from, to;
		int version = -1;
	} asked;
	auto answer = [&asked] (bool yes) {
		return [&asked, yes] (std::string const& from, std::string const& to, int version) {
			++asked.times;
			asked.from = from;
			asked.to = to;
			asked.version = version;
			return yes;
		};
	};

	/* no: nothing copied, and not asked again in the same run */
	ASSERT_TRUE (check_for_old_configuration_files ());
	EXPECT_EQ (handle_old_configuration_files (answer (false)), 0);
	EXPECT_EQ (asked.times, 1);
	EXPECT_EQ (asked.from, old);
	EXPECT_EQ (asked.to, now);
	EXPECT_EQ (asked.version, running - 1) << "the newest older version";
	EXPECT_FALSE (dir_exists (now));
	EXPECT_EQ (handle_old_configuration_files (answer (true)), 0);
	EXPECT_EQ (asked.times, 1);

	/* yes at the next start */
	ASSERT_TRUE (check_for_old_configuration_files ());
	EXPECT_EQ (handle_old_configuration_files (answer (true)), 1);
	EXPECT_EQ (asked.times, 2);
	EXPECT_TRUE (file_exists (now + "/config"));
	std::ifstream t (now + "/templates/Band/Band.template");
	std::string text;
	t >> text;
	EXPECT_EQ (text, "band");
	EXPECT_FALSE (file_exists (now + "/stderr.log"));
	EXPECT_TRUE (file_exists (old + "/config")) << "the older version keeps its files";
	EXPECT_EQ (user_config_directory (), now) << "the copy is the folder this version reads";

	/* the running version has its folder now: nothing is offered */
	EXPECT_FALSE (check_for_old_configuration_files ());
	EXPECT_EQ (handle_old_configuration_files (answer (true)), 0);
	EXPECT_EQ (asked.times, 2);
	/* nor to a version with no older one */
	VelmorTest::remove_tree (base + "/praxel0");
	EXPECT_FALSE (check_for_old_configuration_files (running - 2));
	EXPECT_EQ (handle_old_configuration_files (answer (true)), 0);
	EXPECT_EQ (asked.times, 2);
}

/* The folder of the builds that went by the project's first version number,
 * "praxel0", is an older version's too: its files are offered to the first
 * run of this one. */
TEST_F (ConfigTest, FirstNumberedFolderIsOfferedToTheRunningVersion)
{
	const std::string base = _dir + "/config";
	ASSERT_TRUE (make_dirs (base + "/praxel0"));
	std::ofstream (base + "/praxel0/ui_config") << "<Praxel/>";
	int offered = -1;
	ASSERT_TRUE (check_for_old_configuration_files ());
	EXPECT_EQ (handle_old_configuration_files ([&offered] (std::string const&, std::string const&, int v) {
		offered = v;
		return true;
	}), 1);
	EXPECT_EQ (offered, 0);
	EXPECT_TRUE (file_exists (user_config_directory () + "/ui_config"));
}

TEST_F (ConfigTest, RecentSessionsNewestFirstWithoutDuplicates)
{
	RecentSessions rs;
	EXPECT_EQ (read_recent_sessions (rs), 0);
	EXPECT_TRUE (rs.empty ());
	store_recent_sessions ("a", "/s/a");
	store_recent_sessions ("b", "/s/b");
	store_recent_sessions ("a", "/s/a");
	read_recent_sessions (rs);
	ASSERT_EQ (rs.size (), 2u);
	EXPECT_EQ (rs[0].second, "/s/a");
	EXPECT_EQ (rs[1].second, "/s/b");
	EXPECT_EQ (remove_recent_sessions ("/s/a"), 0);
	EXPECT_EQ (remove_recent_sessions ("/s/a"), 1);
	rs.clear ();
	read_recent_sessions (rs);
	ASSERT_EQ (rs.size (), 1u);
	EXPECT_EQ (rs[0].first, "b");
}

/* A session folder written in other ways (as a recovered session's load may
 * give it: a trailing "/", a doubled or a "." component, a link to it) is one
 * entry, newest first; a list that already holds it several times reads as
 * one entry too, and removing one way removes them all. */
TEST_F (ConfigTest, RecentSessionsKeepOneEntryPerFolder)
{
	const std::string root = user_config_directory () + "/recent-test";
	const std::string song = root + "/song";
	ASSERT_TRUE (make_dirs (song));
	const std::string link = root + "/link-to-song";
	ASSERT_EQ (0, symlink (song.c_str (), link.c_str ()));
	struct Case {
		const char* what;
		std::string path;
	} const cases[] = {
		{ "as it is", song },
		{ "with a trailing slash", song + "/" },
		{ "with a doubled slash", root + "//song" },
		{ "with a dot", root + "/./song" },
		{ "through a link", link },
		{ "gone, with a trailing slash", root + "/gone/" },
	};
	store_recent_sessions ("other", "/s/other");
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		store_recent_sessions ("song", song);
		store_recent_sessions ("song", c.path);
		RecentSessions rs;
		read_recent_sessions (rs);
		const bool gone = c.path.find ("gone") != std::string::npos;
		ASSERT_EQ (rs.size (), gone ? 3u : 2u);
		EXPECT_EQ (rs[0].first, "song");
		if (gone) {
			EXPECT_EQ (rs[0].second, root + "/gone");
			remove_recent_sessions (root + "/gone");
		}
	}
	/* a list written with the same folder three times */
	ASSERT_TRUE (write_file_atomically (user_config_directory () + "/recent", "song\n" + song + "\nsong\n" + song + "/\nsong\n" + root + "//song\nother\n/s/other\n"));
	RecentSessions rs;
	read_recent_sessions (rs);
	ASSERT_EQ (rs.size (), 2u);
	EXPECT_EQ (rs[0].second, song);
	EXPECT_EQ (rs[1].second, "/s/other");
	EXPECT_EQ (remove_recent_sessions (link), 0);
	rs.clear ();
	read_recent_sessions (rs);
	ASSERT_EQ (rs.size (), 1u);
	EXPECT_EQ (rs[0].first, "other");
}

TEST (Names, LegalizingAndBumping)
{
	EXPECT_EQ (legalize_for_path ("a/b\\c"), "a_b_c");
	EXPECT_EQ (legalize_for_universal_path ("a:b*c?\"<>|"), "a_b_c_____");
	EXPECT_EQ (bump_name_once ("take", '.'), "take.1");
	EXPECT_EQ (bump_name_once ("take.9", '.'), "take.10");
	EXPECT_EQ (bump_name_abc ("A"), "B");
	EXPECT_EQ (bump_name_abc ("Z"), "AA");
	EXPECT_EQ (region_name_from_path ("/x/y/drums%L.wav", true), "drums");
	EXPECT_LT (cmp_nocase ("abc", "ABD"), 0);
	EXPECT_EQ (cmp_nocase_utf8 ("Straße", "STRASSE") != 0, true);
}
