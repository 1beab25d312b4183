/* The colour theme page: its layout and theme choice, the alias tree grouped
 * by the text before a colon, an alias pointed at a palette colour and put
 * back by Cancel, a transparency slider, and "Restore Defaults": the user's
 * copy kept under a numbered name each time, and a copy that cannot be moved
 * reported, the theme left as it is. */

#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/scale.h>

#include "velmor/util/filesystem_paths.h"

#include "config/ui_config.h"
#include "utils/utils.h"
#include "windows/velmor_dialog.h"
#include "preferences/rc/color_theme_manager.h"

#include "../common/test_support.h"
#include "dialogs_test_env.h"

namespace {

/* a name of the palette and one of the aliases, whatever the theme holds */
std::string
some_color ()
{
	auto const& p = UIConfiguration::instance ().palette ();
	return p.empty () ? std::string () : p.begin ()->first;
}

std::string
own_copy ()
{
	return Glib::build_filename (VELMOR::user_config_directory (), UIConfiguration::instance ().color_file_name (true, true, false));
}

/* the user changes one colour and the options are saved: the own copy */
void
make_own_copy (UIConfiguration::Color c)
{
	UIConfiguration::instance ().set_color (some_color (), c);
	UIConfiguration::instance ().save_state ();
}

GdkEvent*
release ()
{
	static GdkEventButton ev;
	ev = GdkEventButton ();
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = 1;
	return (GdkEvent*) &ev;
}

} // namespace

class ThemeManager : public ::testing::Test
{
protected:
	void SetUp () override { ASSERT_TRUE (dialogs_test::program ().app); }
};

TEST_F (ThemeManager, PagesThemesAliasesAndTransparency)
{
	ColorThemeManager m;
	UIConfiguration& ui = UIConfiguration::instance ();
	std::map<std::string, std::string> themes;
	VELMOR_UI_UTILS::get_color_themes (themes);
	EXPECT_EQ (m.has_theme_row (), themes.size () > 1);
	if (m.has_theme_row ()) {
		Gtk::TreeModel::iterator a = m.theme_dropdown ().get_active ();
		ASSERT_TRUE (a) << "the current theme is the active row";
		std::string file;
		a->get_value (1, file);
		EXPECT_EQ (file, ui.get_color_file ());
	}
	ASSERT_EQ (m.notebook_widget ().get_n_pages (), 3);
	char const* const pages[] = { "Items", "Palette", "Transparency" };
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ (m.notebook_widget ().get_tab_label_text (*m.notebook_widget ().get_nth_page (i)), pages[i]);
	}
	EXPECT_EQ (dynamic_cast<Gtk::Button&> (m.tip_widget ()).get_label (), "Restore Defaults");

	/* the alias tree: one group row for every alias before its first colon */
	auto const& aliases = ui.alias_table ();
	ASSERT_FALSE (aliases.empty ());
	std::set<std::string> groups;
	size_t plain = 0;
	for (auto const& a : aliases) {
		std::string::size_type const c = a.first.find (':');
		if (c == std::string::npos) {
			++plain;
		} else {
			groups.insert (a.first.substr (0, c));
		}
	}
	Glib::RefPtr<Gtk::TreeStore> model = m.alias_model ();
	size_t rows = 0;
	for (auto const& r : model->children ()) {
		std::string key;
		r.get_value (3, key);
		rows += r.children ().size ();
		if (!key.empty ()) {
			++rows;
		}
	}
	EXPECT_EQ (rows, aliases.size ()) << "every alias is one row";
	EXPECT_LE (model->children ().size (), plain + groups.size ());

	/* an alias pointed at another palette colour, then Cancel puts it back */
	std::string const alias = aliases.begin ()->first;
	std::string const was = aliases.begin ()->second;
	std::string other;
	for (auto const& p : ui.palette ()) {
		if (p.first != was) {
			other = p.first;
			break;
		}
	}
	ASSERT_FALSE (other.empty ());
	m.choose_color_from_palette (alias);
	ASSERT_NE (m.alias_palette_window (), nullptr);
	EXPECT_TRUE (m.alias_palette_window ()->is_visible ());
	EXPECT_TRUE (m.alias_palette_event (release (), other, alias));
	EXPECT_EQ (ui.alias_table ().at (alias), other) << "a released swatch applies at once";
	m.alias_palette_window ()->response (Gtk::RESPONSE_REJECT);
	EXPECT_EQ (ui.alias_table ().at (alias), was) << "Cancel puts the alias back";
	EXPECT_FALSE (m.alias_palette_window ()->is_visible ());
	m.choose_color_from_palette ("no such alias");
	EXPECT_FALSE (m.alias_palette_window ()->is_visible ()) << "an unknown alias opens nothing";

	/* a transparency slider replaces its modifier by an alpha assignment */
	auto const& mods = ui.modifier_table ();
	ASSERT_FALSE (mods.empty ());
	std::string const mod = mods.begin ()->first;
	Zedor2ezu::SVAModifier const before = mods.begin ()->second;
	std::vector<Gtk::Widget*> mod_rows = m.modifier_rows ().get_children ();
	ASSERT_EQ (mod_rows.size (), mods.size ());
	Gtk::HScale* scale = nullptr;
	for (Gtk::Widget* w : dynamic_cast<Gtk::Box*> (mod_rows.front ())->get_children ()) {
		scale = scale ? scale : dynamic_cast<Gtk::HScale*> (w);
	}
	ASSERT_NE (scale, nullptr);
	EXPECT_DOUBLE_EQ (scale->get_value (), before.a ());
	scale->set_value (before.a () > 0.5 ? 0.25 : 0.75);
	Zedor2ezu::SVAModifier const after = ui.modifier_table ().at (mod);
	EXPECT_EQ (after.type (), Zedor2ezu::SVAModifier::Assign);
	EXPECT_EQ (after.s (), -1.0);
	EXPECT_EQ (after.v (), -1.0);
	EXPECT_DOUBLE_EQ (after.a (), before.a () > 0.5 ? 0.25 : 0.75);
	ui.set_modifier (mod, before);
	EXPECT_EQ (m.modifier_rows ().get_children ().size (), mods.size ()) << "the rows are rebuilt, not added to";
}

TEST_F (ThemeManager, RestoreDefaultsKeepsEachOwnCopyUnderANumberedName)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	std::string const name = some_color ();
	UIConfiguration::Color const original = ui.color (name);
	ColorThemeManager m;

	make_own_copy (0x12345678);
	ASSERT_TRUE (Glib::file_test (own_copy (), Glib::FILE_TEST_EXISTS));
	m.reset_canvas_colors ();
	EXPECT_TRUE (m.last_restore_error ().empty ()) << m.last_restore_error ();
	EXPECT_EQ (m.last_backup (), own_copy () + ".old");
	EXPECT_FALSE (Glib::file_test (own_copy (), Glib::FILE_TEST_EXISTS));
	EXPECT_EQ (ui.color (name), original) << "the theme's own colour is back";

	/* again: the first kept copy stays */
	make_own_copy (0x87654321);
	m.reset_canvas_colors ();
	EXPECT_EQ (m.last_backup (), own_copy () + ".old.1");
	EXPECT_TRUE (Glib::file_test (own_copy () + ".old", Glib::FILE_TEST_EXISTS));
	EXPECT_EQ (ui.color (name), original);

	/* nothing of the user's to move: the defaults all the same */
	m.reset_canvas_colors ();
	EXPECT_TRUE (m.last_backup ().empty ());
	EXPECT_TRUE (m.last_restore_error ().empty ());
	g_unlink ((own_copy () + ".old").c_str ());
	g_unlink ((own_copy () + ".old.1").c_str ());
}

/* Its own process (one test a process): the user's copy cannot be moved out
 * of the way. Its name is made as long as a file name can be, so that the
 * kept copy's name (".old" added) is one no file system takes, which stops a
 * rename whoever runs it (a read-only folder stops no root). */
TEST_F (ThemeManager, RestoreDefaultsThatCannotMoveTheOwnCopyReportsTheFailure)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	std::string const name = some_color ();
	std::string const theme = ui.get_color_file ();
	ui.set_color_file ("x");
	size_t const base = ui.color_file_name (true, true, false).size ();
	ASSERT_LT (base, 250u);
	ui.set_color_file (std::string (1 + 254 - base, 'x'));
	ASSERT_EQ (ui.color_file_name (true, true, false).size (), 254u);
	/* the user's colours, and their copy as an earlier run left it (a name
	 * this long takes no temporary file beside it: written here) */
	ui.set_color (name, 0x0badc0ff);
	test_support::write_file (own_copy (), "<Velmor><Colors/></Velmor>\n");
	ASSERT_TRUE (Glib::file_test (own_copy (), Glib::FILE_TEST_EXISTS));

	ColorThemeManager m;
	test_support::Messages messages;
	m.reset_canvas_colors ();
	EXPECT_FALSE (m.last_restore_error ().empty ());
	EXPECT_TRUE (messages.any_error_contains ("were not restored")) << "the failure is reported";
	EXPECT_TRUE (m.last_backup ().empty ());
	EXPECT_TRUE (Glib::file_test (own_copy (), Glib::FILE_TEST_EXISTS)) << "the user's copy is where it was";
	EXPECT_EQ (ui.color (name), 0x0badc0ffu) << "the colours shown are still the user's, as the next start will show them";

	g_unlink (own_copy ().c_str ());
	ui.set_color_file (theme);
}
