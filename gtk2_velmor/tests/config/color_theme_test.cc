/*
 * Tests how a store loads, looks up, edits and saves colour themes. Each test writes small XML
 * theme files into the fixture's data folder, or into the user's configuration folder for the
 * user's copy, then loads them and checks colours, file names, messages and the ColorsChanged
 * count. The files must be in place before the load that is to find them. Colours are written as
 * hexadecimal RRGGBBAA, and many differ in a single digit, so that a looked-up value tells which
 * file it came from.
 */
#include <cstdio>
#include <iostream>
#include <sstream>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include "zelt/xml.h"

#include "zedor2ezu/colors.h"

#include "velmor/util/revision.h"

#include "config/ui_config.h"
#include "utils/utils.h"

#include "../common/folders_test_env.h"

using namespace TestFolders;
using std::string;
using Zedor2ezu::SVAModifier;

namespace {

// Builds a whole theme file from ready-made entries. An empty name leaves the theme-name attribute
// out altogether, and empty aliases or modifiers leave out their section, while Colors is written
// even when empty.
string
theme (string const& name_attr, string const& colors, string const& aliases = "", string const& mods = "")
{
	string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Velmor" + (name_attr.empty () ? string () : " theme-name=\"" + name_attr + "\"") + ">\n";
	s += "<Colors>" + colors + "</Colors>\n";
	if (!aliases.empty ()) {
		s += "<ColorAliases>" + aliases + "</ColorAliases>\n";
	}
	if (!mods.empty ()) {
		s += "<Modifiers>" + mods + "</Modifiers>\n";
	}
	return s + "</Velmor>\n";
}

// This and the two helpers below put their arguments into the XML unescaped, so a name or value
// must not hold quotes, ampersands or angle brackets.
string
color (string const& n, string const& v)
{
	return "<Color name=\"" + n + "\" value=\"" + v + "\"/>";
}

string
alias (string const& n, string const& a)
{
	return "<ColorAlias name=\"" + n + "\" alias=\"" + a + "\"/>";
}

string
modifier (string const& n, string const& m)
{
	return "<Modifier name=\"" + n + "\" modifier=\"" + m + "\"/>";
}

/* the revision's part before its first '-' as it appears in theme file names */
string
version_part ()
{
	// A revision "8.12-3" gives "-8.12". One without '-' is taken whole, since find then returns
	// npos, and one that starts with '-' gives an empty string. The result brings its own leading
	// '-', so callers put it straight between "dark-praxel" and ".colors".
	string const rev (VELMOR::revision);
	string::size_type const d = rev.find ('-');
	if (d == 0) {
		return "";
	}
	return "-" + rev.substr (0, d);
}

// Redirects std::cerr into a buffer for its scope. The destructor puts the old buffer back,
// without which cerr would go on writing into a destroyed one.
struct CaptureStderr {
	CaptureStderr () : old (std::cerr.rdbuf (buf.rdbuf ())) {}
	~CaptureStderr () { std::cerr.rdbuf (old); }
	// Declared before `old`, because members are initialised in this order and the initialiser of
	// `old` already uses the buffer.
	std::stringstream buf;
	std::streambuf* old;
};

// Every test gets its own folders and message lists, as the framework builds a new fixture for
// each.
struct ThemeTest : public ::testing::Test {
	Folders folders;
	Messages messages;
	string themes () const { return Glib::build_filename (folders.data_path, "themes"); }
};

} // namespace

TEST_F (ThemeTest, LookupThroughAliasesAndModifiers)
{
	// Holds the odd values on purpose: too few digits, no hexadecimal digits, nine digits, a 0x
	// prefix and no value at all. "both" is a colour and an alias, and "dangling" points at a name
	// that does not exist.
	folders.write (themes (), "dark-praxel.colors",
	               theme ("Dark",
	                      color ("red", "ff0000ff") + color ("grey", "808080ff") + color ("both", "00ff00ff") + color ("short", "ff")
	                              + color ("junk", "zz") + color ("wide", "1ffffffff") + color ("hexed", "0x12345678") + "<Color name=\"novalue\"/>",
	                      alias ("button: fill", "red") + alias ("both", "grey") + alias ("dangling", "nowhere"),
	                      modifier ("faded", "= alpha:0.25")));

	Store store;
	store.load_color_theme (false);

	EXPECT_EQ (store.color ("red"), 0xff0000ffu);
	EXPECT_EQ (store.color ("button: fill"), 0xff0000ffu) << "an alias gives its target's colour";
	EXPECT_EQ (store.color ("both"), 0x808080ffu) << "a name that is also an alias resolves through the alias";
	EXPECT_EQ (store.color ("short"), 0x000000ffu);
	EXPECT_EQ (store.color ("junk"), 0u);
	// Nine digits do not fit in 32 bits; clamping the number and dropping its top digit give the
	// same result here.
	EXPECT_EQ (store.color ("wide"), 0xffffffffu);
	EXPECT_EQ (store.color ("hexed"), 0x12345678u);

	/* missing: one fixed colour, one message per name */
	{
		CaptureStderr err;
		UIConfiguration::Color const a = store.color ("no such colour");
		UIConfiguration::Color const b = store.color ("no such colour");
		EXPECT_EQ (a, UIConfiguration::missing_color);
		EXPECT_EQ (a, b);
		EXPECT_EQ (store.color ("dangling"), UIConfiguration::missing_color);
		// Three lookups of two missing names have been made so far, so two lines are expected. The
		// text is taken before the "novalue" lookup, whose output is therefore not counted.
		string const text = err.buf.str ();
		EXPECT_EQ (std::count (text.begin (), text.end (), '\n'), 2) << text;
		EXPECT_NE (text.find ("Color no such colour not found"), string::npos);
		EXPECT_NE (text.find ("Color dangling not found"), string::npos) << "the message names the alias";
		EXPECT_EQ (store.color ("novalue", nullptr), UIConfiguration::missing_color) << "an entry without value is skipped";
	}
	{
		CaptureStderr err;
		bool failed = false;
		EXPECT_EQ (store.color ("other missing", &failed), UIConfiguration::missing_color);
		EXPECT_TRUE (failed);
		// The flag is still true from the lookup before, so this also checks that a successful
		// lookup clears it.
		EXPECT_EQ (store.color ("red", &failed), 0xff0000ffu);
		EXPECT_FALSE (failed);
		EXPECT_TRUE (err.buf.str ().empty ()) << "nothing is printed when the caller asks";
	}

	/* modifiers */
	EXPECT_EQ (store.modifier ("faded"), SVAModifier (SVAModifier::Assign, -1, -1, 0.25));
	// An unknown name gives the default modifier, which is why color_mod with "unknown" below
	// leaves red as it was.
	EXPECT_EQ (store.modifier ("unknown"), SVAModifier ());
	UIConfiguration::Color const m = store.color_mod ("red", "faded");
	EXPECT_EQ (m & 0xffffff00u, 0xff000000u);
	// 0.25 x 255 is 63.75, so an alpha of 63 or 64 passes, whichever way it is rounded.
	EXPECT_NEAR ((double) (m & 0xff), 0.25 * 255, 1.0);
	EXPECT_EQ (store.color_mod (UIConfiguration::Color (0x00ff00ff), "faded") & 0xffffff00u, 0x00ff0000u);
	EXPECT_EQ (store.color_mod ("red", "unknown"), 0xff0000ffu);
}

// Hues go to the nearest multiple of 18 degrees, so the border between 0 and 18 lies at 9.
TEST_F (ThemeTest, Quantized)
{
	Store store;
	auto hue_of = [] (UIConfiguration::Color c) { return Zedor2ezu::HSV (c).h; };
	/* red 240, blue 0: the hue is 60 x green / 240 */
	EXPECT_NEAR (hue_of (0xf02600ffu), 9.5, 1e-9);
	// Green 0x26 is 38, and 60 x 38 / 240 = 9.5, just above the border: it goes up to 18. Green
	// 0x22 is 34, giving 8.5, which goes down to 0. The wider tolerance allows for the result
	// being stored in 8-bit channels.
	EXPECT_NEAR (hue_of (store.quantized (0xf02600ffu)), 18.0, 0.5);
	EXPECT_NEAR (hue_of (0xf02200ffu), 8.5, 1e-9);
	EXPECT_NEAR (hue_of (store.quantized (0xf02200ffu)), 0.0, 0.5);
	// 100 / 18 is about 5.6, so the nearest step is the sixth, 108.
	EXPECT_NEAR (hue_of (store.quantized (Zedor2ezu::hsva_to_color (100.0, 1, 1, 1))), 108.0, 0.5);
	EXPECT_EQ (store.quantized (0x80808080u) & 0xff, 0x80u) << "alpha is kept";
}

TEST_F (ThemeTest, FileNames)
{
	Store store;
	string const v = version_part ();

	// The three flags, in order: the user's copy (prefix "my-"), the version in the name, and the
	// default theme in place of the chosen one.
	EXPECT_EQ (store.color_file_name (false, false, false), "dark-praxel.colors");
	EXPECT_EQ (store.color_file_name (false, true, false), "dark-praxel" + v + ".colors");
	EXPECT_EQ (store.color_file_name (true, true, false), "my-dark-praxel" + v + ".colors");

	store.set_color_file ("blue-2019");
	// Only the part of "blue-2019" before the '-' is used; the third flag gives "dark" whatever
	// was chosen.
	EXPECT_EQ (store.color_file_name (false, false, false), "blue-praxel.colors");
	EXPECT_EQ (store.color_file_name (false, false, true), "dark-praxel.colors");

	store.set_color_file ("");
	EXPECT_EQ (store.color_file_name (false, false, false), "-praxel.colors");

	/* a theme name that would leave the theme or configuration folder is refused */
	messages.error.clear ();
	store.set_color_file ("../../etc/evil");
	// The name chosen before was empty, so "dark" here shows that a refused name puts the default
	// back and does not keep the earlier choice.
	EXPECT_EQ (store.color_file_name (true, false, false), "my-dark-praxel.colors");
	EXPECT_FALSE (messages.error.empty ());
}

TEST_F (ThemeTest, LoadOrderUserCopyFirstThenShipped)
{
	string const v = version_part ();
	folders.write (themes (), "dark-praxel.colors", theme ("Dark", color ("a", "000001ff") + color ("b", "000002ff")));
	folders.write (themes (), "dark-praxel" + v + ".colors", theme ("Dark", color ("a", "000011ff")));

	Store store;
	int changed = 0;
	store.ColorsChanged.connect ([&changed] () { ++changed; });

	// The user's copy is allowed but does not exist yet, so the load goes on to the shipped files.
	store.load_color_theme (true);
	EXPECT_EQ (store.color ("a"), 0x000011ffu) << "the versioned file comes first";
	EXPECT_EQ (changed, 1);

	/* the user's copy wins when allowed; it is not merged with a shipped file */
	folders.write (folders.user_config (), "my-dark-praxel" + v + ".colors", theme ("", color ("a", "000021ff")));
	store.load_color_theme (true);
	EXPECT_EQ (store.color ("a"), 0x000021ffu);
	store.load_color_theme (false);
	EXPECT_EQ (store.color ("a"), 0x000011ffu);
	// One announcement for each of the three loads so far.
	EXPECT_EQ (changed, 3);

	/* a second theme keeps what it lacks from the first */
	folders.write (themes (), "light-praxel.colors", theme ("Light", color ("c", "000003ff")));
	// Choosing a theme loads it at once: "c" is found with no load call in between.
	store.set_color_file ("light");
	EXPECT_EQ (store.color ("c"), 0x000003ffu);
	EXPECT_EQ (store.color ("a"), 0x000011ffu);

	/* no file at all */
	store.set_color_file ("nothing");
	// Both dark files go, so that the default theme cannot step in for the missing one.
	// light-praxel.colors stays, which shows that an unrelated theme is not taken either.
	g_unlink (Glib::build_filename (themes (), "dark-praxel.colors").c_str ());
	g_unlink (Glib::build_filename (themes (), "dark-praxel" + v + ".colors").c_str ());
	messages.error.clear ();
	// Counted afresh, because the two set_color_file calls above may have announced changes too.
	int const before = changed;
	store.load_color_theme (false);
	EXPECT_TRUE (messages.any_error_contains ("no theme file was found"));
	EXPECT_EQ (changed, before + 1) << "announced all the same";
}

TEST_F (ThemeTest, UnreadableUserCopyIsNotReplacedByShippedTheme)
{
	string const v = version_part ();
	folders.write (themes (), "dark-praxel.colors", theme ("Dark", color ("a", "000001ff")));
	// The elements are never closed, so the file is not well-formed XML and cannot be parsed.
	folders.write (folders.user_config (), "my-dark-praxel" + v + ".colors", "<Velmor><Colors>");

	Store store;
	int changed = 0;
	store.ColorsChanged.connect ([&changed] () { ++changed; });
	store.load_color_theme (true);

	EXPECT_TRUE (messages.any_error_contains ("cannot read color file"));
	bool failed;
	// "a" stands only in the shipped file, so a failed lookup proves that file was not read in
	// place of the broken copy.
	store.color ("a", &failed);
	EXPECT_TRUE (failed);
	EXPECT_EQ (changed, 1);
}

TEST_F (ThemeTest, EditsAreSavedAsUserCopyAndRoundTrip)
{
	// "zeta" is written before "alpha", so that finding "alpha" first in the saved copy proves the
	// sorting.
	folders.write (themes (), "dark-praxel.colors",
	               theme ("Dark", color ("zeta", "112233ff") + color ("alpha", "445566ff"),
	                      alias ("gtk_bg", "alpha") + alias ("label", "zeta"), modifier ("dim", "* value:0.5")));

	string const copy = Glib::build_filename (folders.user_config (), "my-dark-praxel" + version_part () + ".colors");
	{
		// The store lives in this block only; what is checked after it comes from the file on
		// disk.
		Store store;
		store.load_color_theme (true);
		EXPECT_FALSE (Folders::exists (copy)) << "loading writes nothing";

		int changed = 0;
		store.ColorsChanged.connect ([&changed] () { ++changed; });

		store.set_color ("unknown", 0x010203ff);
		EXPECT_EQ (changed, 0) << "an unknown name creates nothing";
		EXPECT_FALSE (Folders::exists (copy));

		store.set_color ("zeta", 0xabcdef80);
		EXPECT_EQ (changed, 1);
		ASSERT_TRUE (Folders::exists (copy)) << "an edit is saved at once";

		store.set_alias ("label", "alpha");
		store.set_modifier ("dim", "* value:0.25");
		// One announcement each for the colour, the alias and the modifier.
		EXPECT_EQ (changed, 3);
	}

	/* all entries, sorted, under a root without theme-name */
	XMLTree tree;
	ASSERT_TRUE (tree.read (copy));
	XMLNode* root = tree.root ();
	EXPECT_EQ (root->name (), "Velmor");
	EXPECT_FALSE (root->property ("theme-name"));
	// Colors, ColorAliases and Modifiers: the copy holds the whole theme, not just the edited
	// entries.
	ASSERT_EQ (root->children ().size (), 3u);
	XMLNode* colors = root->child ("Colors");
	ASSERT_EQ (colors->children ().size (), 2u);
	EXPECT_EQ (colors->children ().front ()->property ("name")->value (), "alpha");
	EXPECT_EQ (colors->children ().back ()->property ("value")->value (), "abcdef80");

	/* a new store prefers the user's copy */
	Store again;
	again.load_color_theme (true);
	EXPECT_EQ (again.color ("zeta"), 0xabcdef80u);
	// "label" pointed at "zeta" in the shipped file; alpha's colour shows that the edited alias
	// was saved.
	EXPECT_EQ (again.color ("label"), 0x445566ffu);
	EXPECT_EQ (again.modifier ("dim"), SVAModifier ("* value:0.25"));

	std::map<string, string> list;
	VELMOR_UI_UTILS::get_color_themes (list);
	EXPECT_EQ (list.size (), 1u) << "the user's copy is never listed as a theme";
}

/* The user's copy is written through a temporary file and renamed: when the
 * new copy cannot be written, the old one stays whole and the failure is
 * reported. (A temporary path that is a folder fails the write also as root.) */
TEST_F (ThemeTest, AFailedSaveLeavesTheUsersCopyWhole)
{
	folders.write (themes (), "dark-praxel.colors", theme ("Dark", color ("zeta", "112233ff")));
	string const copy = Glib::build_filename (folders.user_config (), "my-dark-praxel" + version_part () + ".colors");
	Store store;
	store.load_color_theme (true);
	store.set_color ("zeta", 0x0000aaffu);
	string const before = Folders::read (copy);
	ASSERT_NE (before.find ("0000aaff"), string::npos);

	// A folder with a file in it stands where the temporary file would go: it can neither be
	// opened for writing nor removed as an empty folder.
	g_mkdir ((copy + ".tmp").c_str (), 0755);
	folders.write (copy + ".tmp", "block", "x");
	messages.error.clear ();
	store.set_color ("zeta", 0x0000bbffu);
	EXPECT_EQ (Folders::read (copy), before) << "the old copy is untouched";
	EXPECT_FALSE (messages.error.empty ());

	// The file goes first, since rmdir removes only an empty folder.
	g_unlink ((copy + ".tmp/block").c_str ());
	g_rmdir ((copy + ".tmp").c_str ());
	store.set_color ("zeta", 0x0000ccffu);
	EXPECT_NE (Folders::read (copy).find ("0000ccff"), string::npos) << "the next edit writes";
	EXPECT_FALSE (Folders::exists (copy + ".tmp"));
}

TEST_F (ThemeTest, SaveIsBlockedWhileThemeLoads)
{
	folders.write (themes (), "dark-praxel.colors", theme ("Dark", color ("a", "000001ff")));
	Store store;

	/* a theme load raises the save block: the option change during it writes
	 * nothing, and the next save writes it */
	bool written_during = true;
	// The flag starts out true, so the test also fails when this handler is never called.
	store.ColorsChanged.connect ([&] () {
		store.set_snap_threshold (77);
		written_during = Folders::exists (Glib::build_filename (folders.user_config (), "ui_config"));
	});
	store.load_color_theme (false);
	EXPECT_FALSE (written_during);
	// 0 means the state was saved. No option is changed after the load, so the threshold set in
	// the handler was kept and not lost.
	EXPECT_EQ (store.save_state (), 0);
	EXPECT_NE (Folders::read (Glib::build_filename (folders.user_config (), "ui_config")).find ("snap-threshold"), string::npos);
}

TEST_F (ThemeTest, ThemeList)
{
	string const other = Glib::build_filename (folders.root, "more");
	// The data path is a list separated by colons, searched from left to right.
	g_setenv ("VELMOR_DATA_PATH", (folders.data_path + ":" + other).c_str (), 1);

	folders.write (themes (), "blue-praxel.colors", theme ("Blue", color ("a", "1")));
	folders.write (themes (), "dark-praxel-8.12.colors", theme ("Dark", color ("a", "1")));
	// This theme has no theme-name and the next is not well-formed XML; neither may appear in the
	// list.
	folders.write (themes (), "nameless-praxel.colors", theme ("", color ("a", "1")));
	folders.write (themes (), "broken-praxel.colors", "<Velmor");
	// Also calls itself "Dark", so it competes with the file in the first folder for one entry.
	folders.write (Glib::build_filename (other, "themes"), "night-praxel.colors", theme ("Dark", color ("a", "1")));

	std::map<string, string> list;
	// Put in beforehand to check that the call adds to the map without emptying it.
	list["Kept"] = "kept";
	VELMOR_UI_UTILS::get_color_themes (list);

	// Blue, Dark and Kept. The size is checked first because operator[] below would insert a
	// missing name.
	EXPECT_EQ (list.size (), 3u);
	EXPECT_EQ (list["Blue"], "blue");
	EXPECT_EQ (list["Dark"], "dark") << "the first folder of the search path wins";
	EXPECT_EQ (list["Kept"], "kept");
}
