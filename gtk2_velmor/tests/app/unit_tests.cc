/*
 * Checks the program's command-line parser, keyboard modifier tests, status texts, shuttle
 * arithmetic, enum names, folder and video server checks, plug-in search paths and progress
 * filtering, without opening a window. Many tests walk a table of inputs and expected results, so
 * a new edge case is usually one more row. The code under test keeps process-wide state: parsed
 * options, modifier settings and environment variables outlive a single test. The command-line
 * fixture therefore resets the options around its tests, and the tests using environment variables
 * or scratch folders tidy up in their last lines. Those lines are reached after a failed EXPECT,
 * but not after a failed ASSERT.
 */
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/dialog.h>
#include <gtest/gtest.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include "velmor/plugins/plugin_manager.h"
#include "app/startup/startup_env.h"

#include "zelt/enumwriter.h"

#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "program/command_line.h"
#include "windows/progress_reporter.h"
#include "app/startup/gtk_velmor_enums.h"
#include "app/shell/keyboard.h"
#include "app/ui/velmor_ui.h"

using namespace std;

namespace {

// Builds an argc/argv pair as main() would get it. The strings in words own the characters and
// argv only points into them, so any later change to words means argv has to be rebuilt before
// parse().
struct Args {
	std::vector<std::string> words;
	std::vector<char*> argv;

	Args (std::initializer_list<const char*> l)
	{
		words.push_back ("praxel");
		for (auto w : l) {
			words.push_back (w);
		}
		// The pointers are taken in a second pass, once words has its final size. Growing the
		// vector moves the strings, and a short string keeps its characters inside the object, so
		// a pointer taken earlier could dangle.
		for (auto& w : words) {
			argv.push_back (&w[0]);
		}
		// The closing null matches what main() receives: argv[argc] is null. It is not counted,
		// because parse() takes argc from words.size ().
		argv.push_back (nullptr);
	}
	int parse () { return VELMOR_COMMAND_LINE::parse_opts ((int) words.size (), argv.data ()); }
};

// Resets the options both before and after, so a test here neither sees what an earlier test
// parsed nor leaves its own settings to a later one. The reset runs once per test; a test that
// parses several times has to call it between parses.
class CommandLine : public ::testing::Test
{
protected:
	void SetUp () override { VELMOR_COMMAND_LINE::reset (); }
	void TearDown () override { VELMOR_COMMAND_LINE::reset (); }
};

} // namespace

TEST_F (CommandLine, DefaultsWithoutArguments)
{
	Args a ({});
	EXPECT_EQ (0, a.parse ());
	EXPECT_EQ ("praxel", VELMOR_COMMAND_LINE::backend_client_name);
	EXPECT_EQ ("velmor.menus", VELMOR_COMMAND_LINE::menus_file);
	EXPECT_TRUE (VELMOR_COMMAND_LINE::try_hw_optimization);
	EXPECT_TRUE (VELMOR_COMMAND_LINE::check_announcements);
	EXPECT_FALSE (VELMOR_COMMAND_LINE::new_session);
	EXPECT_TRUE (VELMOR_COMMAND_LINE::session_name.empty ());
}

// Passes many options in one call, mixing short and long forms, to show that they do not disturb
// each other. The two plug-in switches land in static members of Session rather than in the
// command-line namespace.
TEST_F (CommandLine, OptionsSetTheirSettings)
{
	Args a ({ "-a", "-A", "-b", "-B", "-d", "-n", "-O", "-P", "-c", "one", "--name", "two", "-m", "my.menus",
	          "-T", "tmpl", "-k", "style", "-p", "psn_0_123", "-S", "-H", "first", "second" });
	// The captured text is thrown away: this only keeps messages from the parser out of the test
	// log.
	testing::internal::CaptureStderr ();
	EXPECT_EQ (0, a.parse ());
	testing::internal::GetCapturedStderr ();
	EXPECT_FALSE (VELMOR_COMMAND_LINE::check_announcements);
	EXPECT_TRUE (VELMOR_COMMAND_LINE::show_actions);
	EXPECT_TRUE (VELMOR_COMMAND_LINE::show_key_actions);
	EXPECT_TRUE (VELMOR::Session::_bypass_all_loaded_plugins);
	EXPECT_TRUE (VELMOR::Session::_disable_all_loaded_plugins);
	EXPECT_TRUE (VELMOR_COMMAND_LINE::no_splash);
	EXPECT_FALSE (VELMOR_COMMAND_LINE::try_hw_optimization);
	EXPECT_TRUE (VELMOR_COMMAND_LINE::no_connect_ports);
	EXPECT_EQ ("two", VELMOR_COMMAND_LINE::backend_client_name); /* the last one wins */
	EXPECT_EQ ("my.menus", VELMOR_COMMAND_LINE::menus_file);
	EXPECT_EQ ("tmpl", VELMOR_COMMAND_LINE::load_template);
	EXPECT_EQ ("style", VELMOR_COMMAND_LINE::keybindings_path);
	EXPECT_EQ ("first", VELMOR_COMMAND_LINE::session_name); /* the second is ignored */
}

// With -N the path ends up in session_name, the same place a plain argument goes; new_session is
// what tells the two apart. A further plain argument after -N is an error, as the { "-N", "a", "b"
// } row below shows, while without -N it is ignored.
TEST_F (CommandLine, NewSession)
{
	Args a ({ "-N", "/tmp/x" });
	EXPECT_EQ (0, a.parse ());
	EXPECT_TRUE (VELMOR_COMMAND_LINE::new_session);
	EXPECT_EQ ("/tmp/x", VELMOR_COMMAND_LINE::session_name);
}

// A rejected command line has two visible effects: parse() returns 1 and the usage text goes to
// stdout. The rows cover refused options, an unknown long option, -m without its value and one
// argument too many after -N.
TEST_F (CommandLine, RejectedArguments)
{
	const std::vector<std::vector<const char*>> cases = {
		{ "-C", "x" }, { "-E", "x" }, { "-U", "x" }, { "-s" }, { "--bogus" }, { "-m" }, { "-N", "a", "b" },
	};
	for (auto const& c : cases) {
		// The fixture resets only between tests, so without this a row would start from whatever
		// the previous row had set.
		VELMOR_COMMAND_LINE::reset ();
		Args a ({});
		a.words.erase (a.words.begin () + 1, a.words.end ());
		for (auto w : c) {
			a.words.push_back (w);
		}
		// Adding to words may have moved the strings, so the pointers made by the constructor are
		// dropped and taken afresh.
		a.argv.clear ();
		for (auto& w : a.words) {
			a.argv.push_back (&w[0]);
		}
		a.argv.push_back (nullptr);
		testing::internal::CaptureStdout ();
		testing::internal::CaptureStderr ();
		int r = a.parse ();
		// Both captures end before the checks, since googletest prints its failure messages to
		// stdout and they would otherwise be swallowed.
		std::string out = testing::internal::GetCapturedStdout ();
		testing::internal::GetCapturedStderr ();
		EXPECT_EQ (1, r) << c[0];
		EXPECT_NE (std::string::npos, out.find ("Usage: Praxel")) << c[0];
	}
}

// The value after -D is consumed with it: "foo" appears in the message, and the parse still
// succeeds with 0.
TEST_F (CommandLine, DebugOptionIsReportedAndIgnored)
{
	Args a ({ "-D", "foo" });
	testing::internal::CaptureStderr ();
	EXPECT_EQ (0, a.parse ());
	EXPECT_NE (std::string::npos, testing::internal::GetCapturedStderr ().find ("This is not a debug build - ignoring '-D foo'"));
}

// Reads the usage text line by line and feeds each option form found there back to the parser, so
// a documented option that the parser refuses fails here. The test depends on the layout: an
// option line starts with two spaces and a dash, and a value is recognised by '<' or "file " in
// the line.
TEST_F (CommandLine, UsageListsOnlyAcceptedOptions)
{
	/* every option of the usage text parses (with a value where it takes one) */
	std::string usage = VELMOR_COMMAND_LINE::usage_text ();
	EXPECT_EQ (std::string::npos, usage.find ("no-strobe"));
	EXPECT_NE (std::string::npos, usage.find ("default is praxel"));

	size_t pos = 0;
	int checked = 0;
	while ((pos = usage.find ("\n  -", pos)) != std::string::npos) {
		// The match begins at the newline, so skipping it and the two spaces puts pos on the dash.
		// The next search then starts inside this line and finds the following one.
		pos += 3;
		std::string line = usage.substr (pos, usage.find ('\n', pos) - pos);
		std::string shortopt = line.substr (0, 2);
		std::string longopt;
		size_t l = line.find ("--");
		if (l != std::string::npos) {
			// The long name runs up to the next space. If none follows, the length is huge and
			// substr stops at the end of the line.
			longopt = line.substr (l, line.find (' ', l) - l);
		}
		const bool takes_value = line.find ('<') != std::string::npos || line.find ("file ") != std::string::npos;
		for (std::string opt : { shortopt, longopt }) {
			// An option without a long form leaves longopt empty. The help options are skipped, so
			// nothing here covers what they return.
			if (opt.empty () || opt == "-h" || opt == "--help") {
				continue;
			}
			VELMOR_COMMAND_LINE::reset ();
			Args a ({});
			a.words.push_back (opt);
			if (takes_value) {
				a.words.push_back ("value");
			}
			a.argv.clear ();
			for (auto& w : a.words) {
				a.argv.push_back (&w[0]);
			}
			a.argv.push_back (nullptr);
			testing::internal::CaptureStdout ();
			EXPECT_EQ (0, a.parse ()) << opt;
			testing::internal::GetCapturedStdout ();
			++checked;
		}
	}
	// Guards against a change of layout that makes the loop match nothing and pass. Short and long
	// forms count separately, so 13 options with both forms give 26 and are enough.
	EXPECT_GE (checked, 25);
}

// The whole modifier state has to match, not just contain the bit: range select alone gives 4, but
// range select together with the secondary modifier gives 0.
TEST (Keyboard, SelectionTypeAsksForEquality)
{
	using Zedor2ezu::Keyboard;
	EXPECT_EQ (4, VelmorKeyboard::selection_type (Keyboard::RangeSelectModifier));
	EXPECT_EQ (2, VelmorKeyboard::selection_type (Keyboard::PrimaryModifier));
	EXPECT_EQ (0, VelmorKeyboard::selection_type (0));
	EXPECT_EQ (0, VelmorKeyboard::selection_type (Keyboard::RangeSelectModifier | Keyboard::SecondaryModifier));
}

// The copy and constraint modifiers are compared with each other as well as with the state. The
// constraint modifier is a process-wide setting, and the test leaves it at the primary modifier.
TEST (Keyboard, CopyAndConstraintExcludeEachOther)
{
	using Zedor2ezu::Keyboard;
	VelmorKeyboard::set_constraint_modifier (Keyboard::PrimaryModifier);
	EXPECT_TRUE (VelmorKeyboard::indicates_copy (Keyboard::CopyModifier));
	EXPECT_TRUE (VelmorKeyboard::indicates_constraint (Keyboard::PrimaryModifier));
	EXPECT_FALSE (VelmorKeyboard::indicates_constraint (Keyboard::CopyModifier));
	/* a constraint modifier equal to the copy modifier: the state reads as neither copy */
	VelmorKeyboard::set_constraint_modifier (Keyboard::CopyModifier);
	EXPECT_FALSE (VelmorKeyboard::indicates_copy (Keyboard::CopyModifier));
	VelmorKeyboard::set_constraint_modifier (Keyboard::PrimaryModifier);
}

// Snap and snap delta may share a modifier, and then one state satisfies both. Once delta is
// primary plus tertiary, a state holding secondary, primary and tertiary contains the full delta
// combination and no longer reads as snap.
TEST (Keyboard, SnapTestsWithEqualModifiers)
{
	using Zedor2ezu::Keyboard;
	// The settings are static, so the current values are kept here and put back in the last two
	// lines for later tests.
	const uint32_t snap = Keyboard::snap_mod;
	const uint32_t delta = Keyboard::snap_delta_mod;
	Keyboard::set_snap_modifier (Keyboard::SecondaryModifier);
	Keyboard::set_snap_delta_modifier (Keyboard::SecondaryModifier);
	EXPECT_TRUE (VelmorKeyboard::indicates_snap (Keyboard::SecondaryModifier));
	EXPECT_TRUE (VelmorKeyboard::indicates_snap_delta (Keyboard::SecondaryModifier));
	Keyboard::set_snap_delta_modifier (Keyboard::PrimaryModifier | Keyboard::TertiaryModifier);
	EXPECT_TRUE (VelmorKeyboard::indicates_snap (Keyboard::SecondaryModifier));
	EXPECT_FALSE (VelmorKeyboard::indicates_snap (Keyboard::SecondaryModifier | Keyboard::PrimaryModifier | Keyboard::TertiaryModifier));
	EXPECT_TRUE (VelmorKeyboard::indicates_snap_delta (Keyboard::PrimaryModifier | Keyboard::TertiaryModifier));
	Keyboard::set_snap_modifier (snap);
	Keyboard::set_snap_delta_modifier (delta);
}

// The file name carries the part of the version before the dash: "8.2-rc1" gives 8.2. With no
// dash, or nothing in front of it, the plain name is used.
TEST (Keyboard, UserBindingFileName)
{
	EXPECT_EQ ("praxel.keys", VelmorKeyboard::user_keybindings_file_name ("8.2"));
	EXPECT_EQ ("praxel.keys", VelmorKeyboard::user_keybindings_file_name ("-rc1"));
	EXPECT_EQ ("praxel-8.2.keys", VelmorKeyboard::user_keybindings_file_name ("8.2-rc1"));
}

// Pins the borders: a load of exactly 90 is not red but 90.5 is, and freewheeling suppresses the
// red even at 95. The count in the second argument is written out up to 9999 and becomes ">10k"
// from 10000.
TEST (StatusTexts, DspLoad)
{
	using VELMOR_UI_SUPPORT::dsp_load_markup;
	EXPECT_EQ (std::string::npos, dsp_load_markup (90.0f, 0, false).find ("red"));
	EXPECT_NE (std::string::npos, dsp_load_markup (90.5f, 0, false).find ("background=\"red\""));
	EXPECT_EQ (std::string::npos, dsp_load_markup (95.0f, 0, true).find ("red")); /* freewheeling */
	EXPECT_NE (std::string::npos, dsp_load_markup (10.0f, 9999, false).find ("(9999)"));
	EXPECT_NE (std::string::npos, dsp_load_markup (10.0f, 10000, false).find ("(>10k)"));
	EXPECT_NE (std::string::npos, dsp_load_markup (42.0f, 0, false).find ("42%</span>"));
}

TEST (StatusTexts, DiskSpace)
{
	using VELMOR_UI_SUPPORT::disk_space_texts;
	struct Case {
		float seconds;
		bool flac;
		const char* value;
		// Whether the label should carry the "greater or equal" sign. It is expected for the flac
		// row of 600 seconds, but not for unlimited space, although flac is set there too.
		bool mark;
	};
	// The rows sit on both sides of each change of unit. 5940 seconds is exactly 99 minutes; one
	// second more switches to hours, 5941 / 3600 = 1.65, shown as 1.7h. 86400 is still 24h and
	// 86401 is ">24h".
	const Case cases[] = {
		{ -1, false, "N/A", false },
		{ VELMOR_UI_SUPPORT::unlimited_record_seconds, true, ">24h", false },
		{ 86400, false, "24h", false },
		{ 86401, false, ">24h", false },
		{ 5940, false, "99m", false },
		{ 5941, false, "1.7h", false },
		{ 600, true, "10m", true },
	};
	for (auto const& c : cases) {
		std::string markup, tooltip;
		disk_space_texts (c.seconds, c.flac, markup, tooltip);
		EXPECT_NE (std::string::npos, markup.find (c.value)) << c.seconds << " " << markup;
		EXPECT_EQ (c.mark, markup.find ("\u2265") != std::string::npos) << c.seconds;
	}
	std::string markup, tooltip;
	disk_space_texts (3723, false, markup, tooltip);
	EXPECT_NE (std::string::npos, tooltip.find ("01h:02m:03s"));
	// The tooltip's hours do not wrap at a day: 108005 seconds reads as 30h, not 06h.
	disk_space_texts (30 * 3600 + 5, false, markup, tooltip);
	EXPECT_NE (std::string::npos, tooltip.find ("30h:00m:05s")) << tooltip;
	/* a room without limit: its hours fit no clock, the tooltip says what the label does */
	disk_space_texts (VELMOR_UI_SUPPORT::unlimited_record_seconds, false, markup, tooltip);
	EXPECT_NE (std::string::npos, tooltip.find (">24h")) << tooltip;
	EXPECT_EQ (std::string::npos, tooltip.find ('-')) << tooltip;
}

// The arguments are the current speed, whether to step forward, tape-deck mode and the top speed.
// A normal step is a factor of 2^(1/12), about 1.0595, so -2.0 stepped forward slows to -1.8877.
// At the small speeds 0.3 and -0.4 the step is 2^(4/12), about 1.26. The result is held to the top
// speed: 7.9 * 1.0595 = 8.37 becomes 8.
TEST (Transport, ShuttleSpeedLadder)
{
	const double M = 8.0;
	/* tape-deck mode off */
	EXPECT_DOUBLE_EQ (-1.0, VELMOR_UI::shuttle_speed (0.0, false, false, M));
	EXPECT_NEAR (-1.0594631, VELMOR_UI::shuttle_speed (-1.0, false, false, M), 1e-6);
	EXPECT_NEAR (-1.8877486, VELMOR_UI::shuttle_speed (-2.0, true, false, M), 1e-5);
	EXPECT_NEAR (-0.4 * 0.7937003, VELMOR_UI::shuttle_speed (-0.4, true, false, M), 1e-6);
	// NaN compares unequal even to itself, so this result has to be tested with isnan, by callers
	// as well.
	EXPECT_TRUE (std::isnan (VELMOR_UI::shuttle_speed (0.05, true, false, M)));
	EXPECT_DOUBLE_EQ (1.0, VELMOR_UI::shuttle_speed (-0.05, true, false, M));
	EXPECT_NEAR (0.3 * 1.2599213, VELMOR_UI::shuttle_speed (0.3, true, false, M), 1e-6);
	EXPECT_DOUBLE_EQ (M, VELMOR_UI::shuttle_speed (7.9, true, false, M));
	/* tape-deck mode on */
	EXPECT_DOUBLE_EQ (1.0, VELMOR_UI::shuttle_speed (0.0, true, true, M));
	EXPECT_NEAR (1.0594631, VELMOR_UI::shuttle_speed (1.0, true, true, M), 1e-6);
	// In tape-deck mode a step against the direction of travel turns round at unit speed; with the
	// mode off, the -2.0 case above only slows down.
	EXPECT_DOUBLE_EQ (-1.0, VELMOR_UI::shuttle_speed (2.0, false, true, M));
	EXPECT_DOUBLE_EQ (-M, VELMOR_UI::shuttle_speed (-7.9, false, true, M));
}

// The non-zero rates agree with 500 divided by the rate, cut to a whole number: 500 / 25 = 20, 500
// / 60 = 8.3 and 500 / 56 = 8.9 both give 8. A rate of 0 gives 40 instead of a division by zero.
TEST (Transport, FrameRateInterval)
{
	EXPECT_EQ (40u, VELMOR_UI::fps_interval_for (0, 48000, 48000));
	EXPECT_EQ (20u, VELMOR_UI::fps_interval_for (25, 48000, 48000));
	EXPECT_EQ (10u, VELMOR_UI::fps_interval_for (50, 48000, 48000));
	EXPECT_EQ (8u, VELMOR_UI::fps_interval_for (60, 48000, 48000));
	EXPECT_EQ (8u, VELMOR_UI::fps_interval_for (56, 48000, 48000));
}

TEST (Enums, NamesOfTheGuiTypes)
{
	// Registers the names; the lookups below depend on it. The literal keys are type names as GCC
	// and Clang encode them, so "N7Editing8GridTypeE" is Editing::GridType, and renaming or moving
	// a type changes its key. The numbers fix the positions of the enumerators.
	setup_gtk_velmor_enums ();
	ZELT::EnumWriter& ew (ZELT::EnumWriter::instance ());
	EXPECT_EQ ("GridTypeBeatDiv3", ew.write ("N7Editing8GridTypeE", 8));
	EXPECT_EQ (20, ew.read ("N7Editing8GridTypeE", "GridTypeCDFrame"));
	EXPECT_EQ ("MouseCut", ew.write ("N7Editing9MouseModeE", 2));
	EXPECT_EQ ("MouseDraw", ew.write ("N7Editing9MouseModeE", 5));
	EXPECT_EQ ("RESPONSE_OK", ew.write (typeid (Gtk::ResponseType).name (), -5));
	EXPECT_EQ ("BBTMarkerItem", ew.write ("8ItemType", 15));
	EXPECT_EQ ("BBT", ew.write ("N10AudioClock4ModeE", 1));
	EXPECT_EQ ("WaitingForEngineParams", ew.write ("N10StartupFSM9MainStateE", 4));
	EXPECT_EQ ("FoldbackBus", ew.write ("N14AddRouteDialog10TypeWantedE", 5));
	/* a stored name that was renamed reads as its current name */
	EXPECT_EQ (0, ew.read ("N7Editing8GridTypeE", "GridTypePlayhead"));
}

TEST (Scratch, OnlyTheSessionFolderIsDeletable)
{
	// A writable array, because mkdtemp puts the generated name over the X characters in place.
	char tmpl[] = "/tmp/praxel-scratch-XXXXXX";
	ASSERT_TRUE (mkdtemp (tmpl));
	std::string base = tmpl;
	std::string folder = Glib::build_filename (base, "untitled");
	g_mkdir_with_parents (folder.c_str (), 0755);
	EXPECT_FALSE (VELMOR_UI::is_deletable_scratch_folder (folder, "untitled")); /* no state file yet */
	// The state file, named after the session, is what turns the answer: the same folder was
	// refused one step earlier. The parent folder, the root, a relative path and an empty session
	// name stay refused.
	Glib::file_set_contents (Glib::build_filename (folder, "untitled.praxel"), "<Session/>");
	EXPECT_TRUE (VELMOR_UI::is_deletable_scratch_folder (folder, "untitled"));
	EXPECT_TRUE (VELMOR_UI::is_deletable_scratch_folder (folder + "/", "untitled"));
	EXPECT_FALSE (VELMOR_UI::is_deletable_scratch_folder (base, "untitled"));
	EXPECT_FALSE (VELMOR_UI::is_deletable_scratch_folder ("/", "untitled"));
	EXPECT_FALSE (VELMOR_UI::is_deletable_scratch_folder ("untitled", "untitled"));
	EXPECT_FALSE (VELMOR_UI::is_deletable_scratch_folder (folder, ""));
	std::string cmd = "rm -rf " + base;
	(void) system (cmd.c_str ());
}

TEST (VideoServer, OnlySafeSettingsLaunch)
{
	char tmpl[] = "/tmp/praxel-video-XXXXXX";
	ASSERT_TRUE (mkdtemp (tmpl));
	std::string root = tmpl;
	std::string exe = root + "/server";
	Glib::file_set_contents (exe, "#!/bin/sh\n");
	// Writing the file does not make it executable, so the execute bit is added here.
	chmod (exe.c_str (), 0755);
	std::string docroot = root + "/video";
	g_mkdir_with_parents (docroot.c_str (), 0755);

	std::vector<std::string> argv;
	std::string why;
	ASSERT_TRUE (VELMOR_UI::video_server_command (exe, docroot, "127.0.0.1", 1554, 256, false, argv, why)) << why;
	// An ASSERT, because the checks below index up to argv[7], which must exist.
	ASSERT_EQ (8u, argv.size ());
	EXPECT_EQ ("-P", argv[1]);
	EXPECT_EQ ("127.0.0.1", argv[2]);
	EXPECT_EQ ("1554", argv[4]);
	EXPECT_EQ (docroot, argv[7]);

	struct Case {
		std::string exe, docroot, address;
		bool allow;
		bool ok;
	};
	const Case cases[] = {
		{ exe, "/", "127.0.0.1", false, false },
		{ exe, "//", "127.0.0.1", false, false },
		{ exe, "C:\\", "127.0.0.1", false, false },
		{ exe, root + "/nothing", "127.0.0.1", false, false },
		{ exe, docroot, "0.0.0.0", false, false },
		{ exe, docroot, "0.0.0.0", true, true },
		{ root + "/none", docroot, "127.0.0.1", false, false },
		{ docroot, docroot, "127.0.0.1", false, false },
	};
	for (auto const& c : cases) {
		// Only the return value is compared here; argv and why are shared by all the rows.
		EXPECT_EQ (c.ok, VELMOR_UI::video_server_command (c.exe, c.docroot, c.address, 1554, 256, c.allow, argv, why))
		        << c.docroot << " " << c.address;
	}
	std::string rm = "rm -rf " + root;
	(void) system (rm.c_str ());
}

TEST (StatusTexts, CleanupSizesAndSummary)
{
	struct Case {
		uint64_t bytes;
		uint64_t value;
		const char* unit;
	};
	const Case cases[] = {
		{ 0, 0, "" },
		{ 512, 512, "" },
		{ 999, 999, "" },
		{ 1000, 1, "kilo" },
		{ 999999, 999, "kilo" },
		{ 1500000, 1, "mega" },
		/* through a float these read 1000 mega and 16 mega */
		{ 999999999, 999, "mega" },
		{ 16777217, 16, "mega" },
		{ 1000000000, 1, "giga" },
		{ 123456789012ULL, 123, "giga" },
	};
	for (auto const& c : cases) {
		// Both outputs start with values that no row expects, so the zero-byte row also proves
		// that they are written.
		uint64_t v = 7;
		std::string u = "x";
		VELMOR_UI_SUPPORT::cleanup_size (c.bytes, v, u);
		EXPECT_EQ (c.value, v) << c.bytes;
		EXPECT_EQ (c.unit, u) << c.bytes;
	}

	using VELMOR_UI_SUPPORT::cleanup_summary;
	// The flag chooses the wording: false reports files not in use, true reports files deleted.
	// The count chooses between "file was" and "3 files were".
	const std::string one = cleanup_summary (1, false, "/s/dead", 512);
	EXPECT_NE (std::string::npos, one.find ("The following file was not in use")) << one;
	EXPECT_NE (std::string::npos, one.find ("512 bytes")) << one;
	const std::string three = cleanup_summary (3, true, "/s/dead", 1500000);
	EXPECT_NE (std::string::npos, three.find ("The following 3 files were deleted from /s/dead")) << three;
	EXPECT_NE (std::string::npos, three.find ("releasing 1 megabytes")) << three;
	/* the folder goes into markup escaped */
	const std::string odd = cleanup_summary (2, true, "/a<b>&c", 10);
	EXPECT_NE (std::string::npos, odd.find ("/a&lt;b&gt;&amp;c")) << odd;
}

/* Run from its build tree, the program searches the plug-ins built beside it
 * first, and the system's folders after them. */
TEST (StartupEnv, ABuildTreesPluginFoldersComeFirst)
{
	// The process id keeps two simultaneous runs from sharing a tree. Only the ladspa and lv2
	// folders are made; vamp is left out on purpose for the last check.
	const std::string tree = Glib::build_filename (Glib::get_tmp_dir (), "praxel-tree-" + std::to_string (getpid ()));
	ASSERT_EQ (g_mkdir_with_parents ((tree + "/plugins/ladspa").c_str (), 0755), 0);
	ASSERT_EQ (g_mkdir_with_parents ((tree + "/plugins/lv2").c_str (), 0755), 0);
	struct Saved {
		char const* var;
		std::string value;
		// Tells a variable that was unset from one set to an empty string, so that each is put
		// back as it was.
		bool set;
	};
	std::vector<Saved> saved;
	for (char const* v : { "LADSPA_PATH", "LV2_PATH", "VAMP_PATH" }) {
		char const* cur = getenv (v);
		// The value is copied into a string, since the pointer from getenv may no longer hold once
		// the variable is changed.
		saved.push_back ({ v, cur ? cur : "", cur != nullptr });
	}
	unsetenv ("LADSPA_PATH");
	setenv ("LV2_PATH", "/somewhere/lv2", 1);
	unsetenv ("VAMP_PATH");
	// Taken while LADSPA_PATH is unset and before the tree is added, so that it holds just the
	// standard folders.
	const std::string standard = VELMOR::PluginManager::ladspa_search_path ();

	StartupEnv::add_plugin_folders_of_tree (tree);
	/* unset before: ours, then the standard folders */
	EXPECT_EQ (std::string (getenv ("LADSPA_PATH")), tree + "/plugins/ladspa:" + standard);
	/* set before: ours, then what was there */
	EXPECT_EQ (std::string (getenv ("LV2_PATH")), tree + "/plugins/lv2:/somewhere/lv2");
	/* no such folder in the tree: left alone */
	EXPECT_EQ (getenv ("VAMP_PATH"), nullptr);

	for (Saved const& s : saved) {
		if (s.set) {
			setenv (s.var, s.value.c_str (), 1);
		} else {
			unsetenv (s.var);
		}
	}
	// g_rmdir removes only empty folders, so the inner ones go first.
	g_rmdir ((tree + "/plugins/ladspa").c_str ());
	g_rmdir ((tree + "/plugins/lv2").c_str ());
	g_rmdir ((tree + "/plugins").c_str ());
	g_rmdir (tree.c_str ());
}

namespace {

/* remembers what reached the screen */
struct RecordedProgress : public ProgressReporter {
	/* the engine's own reports are clamped to 0..1: this is the hook they reach */
	using ProgressReporter::set_overall_progress;
	std::vector<float> shown;
	void update_progress_gui (float f) override { shown.push_back (f); }
};

} // namespace

/* Reports are shown once per step of 1/500 inside (0, 1); the ends always
 * go through, and they count as the step shown, so a report just above 0
 * after a 0 is dropped like any other report in the same step. */
TEST (ProgressReporterTest, ReportsWithinTheShownStepAreDropped)
{
	struct Case {
		float report;
		bool shown;
	};
	// The rows are one sequence, not separate cases: each result depends on the step shown before
	// it. A report's step is the whole part of report * 500, so 0.1010 gives 50.5 and stays in
	// step 50, and 0.0021 gives 1.05 and stays in step 1.
	std::vector<Case> const cases = {
		{ 0.1000f, true },   /* the first report: no step was shown yet */
		{ 0.1010f, false },  /* still step 50 */
		{ 0.1020f, true },   /* step 51 */
		{ 0.f, true },       /* an end, always */
		{ 0.0001f, false },  /* step 0, the one 0 showed */
		{ 0.f, true },
		{ 0.5f, true },
		{ 1.f, true },
		{ 1.f, true },       /* repeated, still shown */
		{ 0.9990f, true },   /* step 499 */
		{ 1.5f, true },      /* passed on unclamped */
		{ -0.5f, true },
		{ -0.5f, true },
		{ 0.002f, true },    /* step 1 */
		{ 0.0021f, false },
	};
	// One reporter serves the whole table, because the last step shown is remembered inside it.
	RecordedProgress r;
	size_t expected = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.report);
		r.set_overall_progress (c.report);
		expected += c.shown ? 1 : 0;
		// Stops at the first wrong count: later rows build on it, and back () below needs at least
		// one entry.
		ASSERT_EQ (r.shown.size (), expected);
		if (c.shown) {
			// The value arrives exactly as reported, not rounded to its step.
			EXPECT_EQ (r.shown.back (), c.report);
		}
	}
}
