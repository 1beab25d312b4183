/*
 * Checks how the UI options reach process-wide toolkit state: the GTK colour scheme and dpi, the
 * Pango resolution, the rc styles and the environment. Option and theme files are written into the
 * fixture's folders before a Store is made or told to load them, and the effect is then read back
 * from GTK, Pango or GLib as well as from the Store. That state outlives a Store, so values left
 * by one test can be met by the next.
 */
#include <glib.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/settings.h>
#include <pango/pangocairo.h>

#include "config/ui_config.h"
#include "utils/utils.h"

#include "../common/folders_test_env.h"

using namespace TestFolders;
using std::string;

namespace {

struct StyleTest : public ::testing::Test {
	Folders folders;
	Messages messages;
	string themes () const { return Glib::build_filename (folders.data_path, "themes"); }
};

double
pango_resolution ()
{
	return pango_cairo_font_map_get_resolution (PANGO_CAIRO_FONT_MAP (pango_cairo_font_map_get_default ()));
}

// GTK keeps this setting as dots per inch times 1024, so 100 dpi reads as 102400.
long
xft_dpi ()
{
	gint v = 0;
	g_object_get (gtk_settings_get_default (), "gtk-xft-dpi", &v, NULL);
	return v;
}

} // namespace

TEST_F (StyleTest, ColourSchemeFromGtkAliases)
{
	// An alias counts only if it begins with "gtk_", and the rest becomes the scheme name:
	// "gtk_bg" goes through "a" to 123456ff and gives "bg:#123456;", the last two digits dropped.
	// "gtk_" leaves an empty name, which is still published; "xgtk_bg" and "gtk" are passed over.
	folders.write (themes (), "dark-praxel.colors",
	               "<Velmor theme-name=\"Dark\"><Colors>"
	               "<Color name=\"a\" value=\"123456ff\"/><Color name=\"b\" value=\"abcdef00\"/>"
	               "</Colors><ColorAliases>"
	               "<ColorAlias name=\"gtk_bg\" alias=\"a\"/><ColorAlias name=\"gtk_\" alias=\"b\"/>"
	               "<ColorAlias name=\"xgtk_bg\" alias=\"a\"/><ColorAlias name=\"gtk\" alias=\"a\"/>"
	               "<ColorAlias name=\"gtk_text\" alias=\"b\"/>"
	               "</ColorAliases></Velmor>");
	Store store;
	store.load_color_theme (false); /* publishes the scheme first thing on ColorsChanged */

	// The entries come in order of name, not of the file, so the empty name is first.
	EXPECT_EQ (store.color_scheme_string (), ":#abcdef;bg:#123456;text:#abcdef;");

	/* GTK keeps the scheme in its own form */
	std::string const scheme = Gtk::Settings::get_default ()->property_gtk_color_scheme ().get_value ().raw ();
	// GTK widens each 8-bit component to 16 bits by repeating it: 12 becomes 1212.
	EXPECT_NE (scheme.find ("bg: #121234345656"), std::string::npos) << scheme;
	EXPECT_NE (scheme.find ("text: #ababcdcdefef"), std::string::npos) << scheme;
	EXPECT_EQ (scheme.find ("xgtk"), std::string::npos) << scheme;
}

TEST_F (StyleTest, ResolutionAndScaleFollowFontScale)
{
	Store store;
	int resets = 0;
	store.DPIReset.connect ([&resets] () { ++resets; });

	store.reset_dpi ();
	// 102400 / 1024 = 100 for Pango, and 102400 / 102400 = 1.0 for the UI scale.
	EXPECT_DOUBLE_EQ (pango_resolution (), 100.0);
	EXPECT_EQ (xft_dpi (), 102400);
	EXPECT_FLOAT_EQ (store.get_ui_scale (), 1.0f);
	EXPECT_EQ (resets, 1);

	store.set_font_scale (104857);
	EXPECT_EQ (resets, 1) << "a change of the option alone does not reset the resolution";
	store.reset_dpi ();
	// 104857 / 1024 is about 102.4, but Pango gets the whole number 102 while GTK gets the
	// unrounded 104857.
	EXPECT_DOUBLE_EQ (pango_resolution (), 102.0);
	EXPECT_EQ (xft_dpi (), 104857);
	EXPECT_NEAR (store.get_ui_scale (), 1.024, 0.001);

	store.set_font_scale (153600);
	// The UI scale follows the option without reset_dpi: 153600 / 102400 = 1.5.
	EXPECT_FLOAT_EQ (store.get_ui_scale (), 1.5f);

	/* unusable values are held to a usable range when applied */
	store.set_font_scale (-500);
	store.reset_dpi ();
	EXPECT_DOUBLE_EQ (pango_resolution (), 50.0);
	EXPECT_EQ (xft_dpi (), UIConfiguration::min_font_scale);
	EXPECT_FLOAT_EQ (store.get_ui_scale (), 0.5f);
	EXPECT_EQ (store.get_font_scale (), -500) << "the option keeps what was set";

	store.set_font_scale (0);
	EXPECT_GT (store.get_ui_scale (), 0.0f);
	store.set_font_scale (100000000);
	// Unlimited, this would be about 976; the upper bound holds it at 4.
	EXPECT_FLOAT_EQ (store.get_ui_scale (), 4.0f);

	// Puts back 100 dpi, since the font map and the GTK settings are shared with later tests.
	store.set_font_scale (102400);
	store.reset_dpi ();
}

TEST_F (StyleTest, FontHelpers)
{
	// "Mono" or "Monaco" in the text selects VelmorMono; lower-case "mono" does not, and gets
	// VelmorSans like a bare size.
	struct Row {
		const char* text;
		const char* family;
		int size;
	} const velmor[] = {
		{ "Monaco 10", "VelmorMono", 10 },
		{ "DejaVu Sans Mono 9", "VelmorMono", 9 },
		{ "Sans 9", "VelmorSans", 9 },
		{ "12", "VelmorSans", 12 },
		{ "mono 9", "VelmorSans", 9 },
	};
	for (auto const& r : velmor) {
		Pango::FontDescription fd = VELMOR_UI_UTILS::velmor_font (r.text);
		EXPECT_EQ (fd.get_family (), r.family) << r.text;
		// Pango sizes are in units of 1/PANGO_SCALE point, so 10 points is 10240.
		EXPECT_EQ (fd.get_size (), r.size * PANGO_SCALE) << r.text;
	}

	string const family = UIConfiguration::instance ().get_ui_font_family ();
	// A text with only a size takes the UI font family; a named family and its weight are kept, as
	// below.
	Pango::FontDescription a = VELMOR_UI_UTILS::sanitized_font ("12");
	EXPECT_EQ (a.get_family (), family);
	EXPECT_EQ (a.get_size (), 12 * PANGO_SCALE);
	Pango::FontDescription b = VELMOR_UI_UTILS::sanitized_font ("Helvetica Bold 12");
	EXPECT_EQ (b.get_family (), "Helvetica");
	EXPECT_EQ (b.get_weight (), Pango::WEIGHT_BOLD);
}

TEST_F (StyleTest, FontAccessorsUseTheFontOptions)
{
	// Font options go in the second list of option_file, other options in the first.
	folders.write (folders.config_path, "default_ui_config",
	               option_file ({}, { { "normal font", "Serif 13" }, { "small font", "Monospace 7" }, { "small monospace font", "8" } }));
	Store store;
	EXPECT_EQ (store.get_normal_font ().get_family (), "Serif");
	EXPECT_EQ (store.get_normal_font ().get_size (), 13 * PANGO_SCALE);
	// "Monospace 7" contains "Mono", hence VelmorMono.
	EXPECT_EQ (store.get_small_velmor_font ().get_family (), "VelmorMono");
	EXPECT_EQ (store.get_small_monospace_font ().get_family (), UIConfiguration::instance ().get_ui_font_family ());
}

TEST_F (StyleTest, StyleFileAndFontForStyle)
{
	/* a missing style file: one warning per attempt, nothing else */
	{
		Store store;
		// Drops whatever making the Store logged, so that the count below covers this load alone.
		messages.warning.clear ();
		store.load_rc_file (false, true);
		ASSERT_EQ (messages.warning.size (), 1u);
		EXPECT_NE (messages.warning[0].find ("Unable to find UI style file clearlooks.rc"), string::npos);
		EXPECT_NE (messages.warning[0].find ("Praxel will look strange"), string::npos);
	}

	// The pattern matches widget paths ending in the marker name, and "highest" lets the style win
	// over rules of lower priority.
	folders.write (folders.config_path, "test.rc",
	               "style \"marker\" { font_name = \"Serif Italic 17\" }\n"
	               "widget \"*TestMarkerText\" style:highest \"marker\"\n");
	folders.write (folders.config_path, "default_ui_config", option_file ({ { "ui-rc-file", "test.rc" } }));

	Store store;
	messages.info.clear ();
	store.load_rc_file (false, true);
	EXPECT_FALSE (messages.info.empty ());

	Pango::FontDescription fd = VELMOR_UI_UTILS::get_font_for_style ("TestMarkerText");
	EXPECT_EQ (fd.get_family (), "Serif");
	EXPECT_EQ (fd.get_size (), 17 * PANGO_SCALE);
	EXPECT_EQ (fd.get_style (), Pango::STYLE_ITALIC);

	Pango::FontDescription other = VELMOR_UI_UTILS::get_font_for_style ("SomethingElse");
	// The ordinary font depends on the set-up, so the check only rules out the marker's size.
	EXPECT_NE (other.get_size (), 17 * PANGO_SCALE);

	/* another style file named by the option is loaded at once */
	folders.write (folders.config_path, "other.rc",
	               "style \"marker2\" { font_name = \"Serif 21\" }\n"
	               "widget \"*TestMarkerText\" style:highest \"marker2\"\n");
	messages.info.clear ();
	store.set_ui_rc_file ("other.rc");
	bool reloaded = false;
	for (auto const& m : messages.info) {
		reloaded |= m.find ("other.rc") != string::npos;
	}
	EXPECT_TRUE (reloaded);
	// Both files now match this name at the same priority, and the one loaded later decides: 21,
	// not 17.
	EXPECT_EQ (VELMOR_UI_UTILS::get_font_for_style ("TestMarkerText").get_size (), 21 * PANGO_SCALE);
}

TEST_F (StyleTest, PreGuiEnvironment)
{
	// The variables may be inherited from the calling shell, so they are cleared before the
	// defaults are checked.
	g_unsetenv ("VELMOR_IMAGE_SURFACE");
	g_unsetenv ("VELMOR_NSGL");
	{
		Store store;
		EXPECT_EQ (store.pre_gui_init (), 0);
		EXPECT_EQ (g_getenv ("VELMOR_IMAGE_SURFACE"), nullptr) << "defaults touch nothing";
		EXPECT_EQ (g_getenv ("VELMOR_NSGL"), nullptr);
	}

	g_setenv ("VELMOR_IMAGE_SURFACE", "0", 1);
	g_setenv ("VELMOR_NSGL", "keep", 1);
	folders.write (folders.config_path, "default_ui_config",
	               option_file ({ { "cairo-image-surface", "1" }, { "nsgl-view-mode", "NSGLDisable" } }));
	Store store;
	EXPECT_TRUE (store.get_cairo_image_surface ());
	EXPECT_EQ (store.pre_gui_init (), 0);
	// The image surface option replaces a value already in the environment, "0" by "1", whereas
	// VELMOR_NSGL is written only when unset, so "keep" stays until it is removed below.
	EXPECT_STREQ (g_getenv ("VELMOR_IMAGE_SURFACE"), "1");
	EXPECT_STREQ (g_getenv ("VELMOR_NSGL"), "keep");

	g_unsetenv ("VELMOR_NSGL");
	store.pre_gui_init ();
	EXPECT_STREQ (g_getenv ("VELMOR_NSGL"), "0");
}
