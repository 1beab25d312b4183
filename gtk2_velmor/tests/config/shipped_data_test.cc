/*
 * Runs the real configuration, themes, icons and fonts from the build tree through the code that
 * loads them, so that a missing or misspelled entry fails here. The fixture points the
 * configuration and data paths at that tree before a test builds its Store. Tests clear the
 * collected messages after setup where they want to judge a single loading step. The last test
 * goes beyond file lookup and asks Pango whether the registered font families can be resolved.
 */
#include <cstdlib>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <glibmm/miscutils.h>

#include "zelt/file_utils.h"
#include "zelt/search_path.h"
#include "zelt/xml.h"

#include "velmor/util/filesystem_paths.h"

#include "config/ui_config.h"
#include "utils/utils.h"

#include "../common/folders_test_env.h"

using namespace TestFolders;
using std::string;

/* The files shipped with the program, as laid out in the build tree. */
namespace {

// The constructor body runs after folders and messages are built, so the two paths set there
// replace whatever values the environment held until then. A Store must be created after that,
// inside the test.
struct ShippedTest : public ::testing::Test {
	Folders folders;
	Messages messages;

	ShippedTest ()
	{
		/* the build tree: etc/praxel and share/praxel */
		const char* root = PRAXEL_TEST_DATA_ROOT;
		// A null root leaves both paths empty, which the assertion at the start of the first test
		// turns into a clear failure.
		config = root ? Glib::build_filename (root, "etc", "praxel") : "";
		data_dir = root ? Glib::build_filename (root, "share", "praxel") : "";
		g_setenv ("VELMOR_CONFIG_PATH", config.c_str (), 1);
		g_setenv ("VELMOR_DATA_PATH", data_dir.c_str (), 1);
	}

	string config;
	string data_dir;
};

} // namespace

TEST_F (ShippedTest, DefaultFileGivesEveryFont)
{
	ASSERT_FALSE (config.empty ());
	Store store;
	EXPECT_TRUE (messages.error.empty ()) << (messages.error.empty () ? "" : messages.error[0]);

	std::unique_ptr<XMLNode> canvas (store.get_variables ("Canvas"));
	ASSERT_EQ (canvas->children ().size (), 42u);
	for (XMLNode const* c : canvas->children ()) {
		string const v = c->property ("value")->value ();
		EXPECT_FALSE (v.empty ()) << c->property ("name")->value ();
		// Pango reports size 0 for a description that names no size, so a positive value shows
		// that the size was understood.
		EXPECT_GT (Pango::FontDescription (v).get_size (), 0) << v;
	}
	// Pango sizes are in units of 1/PANGO_SCALE point; 10 points are 10 x 1024 = 10240.
	EXPECT_EQ (store.get_normal_font ().get_size (), 10 * PANGO_SCALE);
}

TEST_F (ShippedTest, ThemesLoadAndResolve)
{
	std::map<string, string> themes;
	VELMOR_UI_UTILS::get_color_themes (themes);
	EXPECT_EQ (themes["Dark"], "dark");
	EXPECT_EQ (themes["Light"], "light");

	for (string key : { "dark", "light" }) {
		// A new Store for each theme keeps the colours of the previous one from hiding a gap in
		// the next.
		Store store;
		store.set_color_file (key);
		// Cleared after the theme is chosen, so the check below sees what load_color_theme reports
		// and not what came before.
		messages.error.clear ();
		store.load_color_theme (false);
		EXPECT_TRUE (messages.error.empty ()) << key;

		/* every alias names a palette colour, every GTK colour is published */
		for (auto const& a : store.color_aliases) {
			// Starts as true so that a lookup which never touches the flag counts as a failure.
			bool failed = true;
			store.color (a.first, &failed);
			EXPECT_FALSE (failed) << key << ": " << a.first << " -> " << a.second;
		}
		for (string gtk : { "gtk_background", "gtk_foreground", "gtk_bases", "gtk_texts", "gtk_darkest" }) {
			EXPECT_NE (store.color_aliases.find (gtk), store.color_aliases.end ()) << gtk;
		}
		for (string name : { "play head", "selection rect", "meter color0", "region mark", "solo button", "mute button" }) {
			bool failed = true;
			store.color (name, &failed);
			EXPECT_FALSE (failed) << key << ": " << name;
		}
		for (string mod : { "dragging region", "transparent region base", "ghost track base", "region alpha" }) {
			// A default-constructed modifier stands for "nothing loaded", so a shipped modifier
			// has to differ from it.
			EXPECT_FALSE (store.modifier (mod) == Zedor2ezu::SVAModifier ()) << mod;
		}
	}
}

TEST_F (ShippedTest, StyleFileLoads)
{
	Store store;
	messages.warning.clear ();
	store.load_color_theme (false);
	store.load_rc_file (false, true);
	EXPECT_TRUE (messages.warning.empty ()) << (messages.warning.empty () ? "" : messages.warning[0]);
	EXPECT_EQ (VELMOR_UI_UTILS::get_font_for_style ("MarkerText").get_size (), 9 * PANGO_SCALE);
}

TEST_F (ShippedTest, IconsCursorsAndFonts)
{
	for (const char* name : { "Praxel-icon_16px", "Praxel-icon_48px", "add", "close", "search", "padlock_closed", "favorite-yes",
	                          "favorite-no", "solo-enabled", "mute-enabled", "record-normal-enabled", "fadein-linear",
	                          "fadeout-symmetric", "trim_left_cursor", "grabber_note", "zoom_in_cursor" }) {
		Glib::RefPtr<Gdk::Pixbuf> p = VELMOR_UI_UTILS::get_icon (name);
		EXPECT_TRUE (p) << name;
	}
	EXPECT_TRUE (messages.error.empty ());

	/* every cursor image has its hot spot */
	string const hotspots = VELMOR_UI_UTILS::get_icon_path ("hotspots", "", false);
	ASSERT_FALSE (hotspots.empty ());
	string const text = Folders::read (hotspots);
	for (const char* cursor : { "trim_left_cursor", "i_beam_cursor", "fade_in_cursor", "resize_top_right_cursor", "grabber" }) {
		// The added space ends the name: without it "grabber" would also be found in an entry for
		// "grabber_note".
		EXPECT_NE (text.find (string (cursor) + " "), string::npos) << cursor;
		EXPECT_FALSE (VELMOR_UI_UTILS::get_icon_path (cursor).empty ()) << cursor;
	}

	string splash;
	ZELT::Searchpath rc (VELMOR::velmor_data_search_path ());
	rc.add_subdirectory_to_paths ("resources");
	EXPECT_TRUE (ZELT::find_file (rc, "Praxel-splash.png", splash));

	/* the program's font families, once registered with fontconfig */
	for (const char* family : { "VelmorSans", "VelmorMono", "PraxelSans" }) {
		string path;
		ASSERT_TRUE (ZELT::find_file (VELMOR::velmor_data_search_path (), string (family) + ".ttf", path)) << family;
		// Registers the font with the current fontconfig configuration of this process; nothing is
		// installed on the system.
		EXPECT_TRUE (FcConfigAppFontAddFile (FcConfigGetCurrent (), (const FcChar8*) path.c_str ()));
	}
	PangoFontMap* fm = pango_cairo_font_map_get_default ();
	// Pango caches what it knows of fontconfig, so it must be told of the change before the new
	// families are looked up.
	pango_fc_font_map_config_changed (PANGO_FC_FONT_MAP (fm));
	PangoContext* ctx = pango_font_map_create_context (fm);
	for (const char* family : { "VelmorSans", "VelmorMono" }) {
		PangoFontDescription* want = pango_font_description_from_string ((string (family) + " 10").c_str ());
		PangoFont* font = pango_font_map_load_font (fm, ctx, want);
		ASSERT_NE (font, nullptr);
		PangoFontDescription* got = pango_font_describe (font);
		// A loaded font alone proves little, since Pango substitutes another family when the
		// wanted one is missing. Only the family of the font actually obtained tells them apart.
		// The string belongs to the description, so it is compared before got is freed.
		EXPECT_STREQ (pango_font_description_get_family (got), family);
		pango_font_description_free (got);
		pango_font_description_free (want);
		g_object_unref (font);
	}
	g_object_unref (ctx);
}
