/* The shared colour palette and the colour button: set up once, a swatch
 * changed in any chooser (a track's colour dialog too) rewrites the option and
 * is what every later chooser offers; the button previews, Cancel reverts and
 * OK after no change emits nothing. */

#include <gtest/gtest.h>

#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include "velmor/mixer/stripable.h"

#include "zedor2ezu/colors.h"

#include "config/ui_config.h"
#include "dialogs/colors/velmor_color_button.h"
#include "dialogs/colors/velmor_color_dialog.h"

#include "dialogs_test_env.h"

namespace {

std::string
screen_palette ()
{
	Glib::ustring p;
	Gtk::Settings::get_default ()->get_property ("gtk-color-palette", p);
	return p;
}

Gdk::Color
color (uint32_t rgba)
{
	return Zedor2ezu::gdk_color_from_rgba (rgba);
}

} // namespace

TEST (SharedColorPalette, ASwatchChangedAnywhereIsKeptAndOfferedEverywhere)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	UIConfiguration& ui = UIConfiguration::instance ();
	/* the program set the palette up from the option at start */
	ASSERT_TRUE (VelmorColorDialog::palette_initialized ());
	EXPECT_EQ (Gtk::ColorSelection::palette_to_string (Gtk::ColorSelection::palette_from_string (ui.get_stripable_color_palette ())),
	           Gtk::ColorSelection::palette_to_string (Gtk::ColorSelection::palette_from_string (screen_palette ())));

	/* a second chooser changes nothing shared */
	std::string const before = ui.get_stripable_color_palette ();
	{
		VelmorColorDialog d1, d2;
	}
	EXPECT_EQ (ui.get_stripable_color_palette (), before);

	/* the user puts a custom colour into a swatch: the toolkit calls the hook */
	std::vector<Gdk::Color> colors = Gtk::ColorSelection::palette_from_string (before);
	ASSERT_GE (colors.size (), 2u);
	colors[1] = color (0x123456ff);
	VelmorColorDialog::palette_changed_hook (Gdk::Screen::get_default (), colors);
	std::string const after = Gtk::ColorSelection::palette_to_string (colors);
	EXPECT_EQ (ui.get_stripable_color_palette (), after) << "the whole option is rewritten at once";
	EXPECT_EQ (screen_palette (), after) << "and the toolkit's palette follows, for every chooser";

	/* a plain toolkit chooser (as a track's colour dialog is) offers it too */
	Gtk::ColorSelectionDialog plain;
	plain.get_colorsel ()->set_has_palette (true);
	EXPECT_EQ (screen_palette (), after);

	ui.set_stripable_color_palette (before);
	VelmorColorDialog::palette_changed_hook (Gdk::Screen::get_default (), Gtk::ColorSelection::palette_from_string (before));
}

TEST (VelmorColorButtonTest, PreviewCancelRevertsAndOkWithoutChangeIsSilent)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	Gtk::Window w;
	VelmorColorButton b;
	w.add (b);
	w.show_all ();
	b.set_color (color (0x336699ff));
	int sets = 0;
	b.signal_color_set ().connect ([&sets] () { ++sets; });

	/* OK without a change: nothing */
	b.clicked ();
	VelmorColorDialog& p = b.color_picker ();
	EXPECT_TRUE (p.is_visible ());
	EXPECT_EQ (p.get_title (), "Color Selection: ");
	EXPECT_EQ (p.initial_color (), 0x336699ffu);
	EXPECT_EQ (p.get_transient_for (), &w);
	p.response (Gtk::RESPONSE_OK);
	EXPECT_EQ (sets, 0);
	EXPECT_FALSE (p.is_visible ());

	/* moving through colours previews each; Cancel puts the first back */
	b.clicked ();
	p.get_colorsel ()->set_current_color (color (0xcc0000ff));
	EXPECT_EQ (Zedor2ezu::gdk_color_to_rgba (b.get_color ()) & 0xffffff00, 0xcc000000u);
	p.get_colorsel ()->set_current_color (color (0x00cc00ff));
	EXPECT_EQ (sets, 2);
	p.response (Gtk::RESPONSE_CANCEL);
	EXPECT_EQ (sets, 3) << "one more for the revert";
	EXPECT_EQ (Zedor2ezu::gdk_color_to_rgba (b.get_color ()) & 0xffffff00, 0x33669900u);

	/* OK keeps the last colour picked */
	b.clicked ();
	p.get_colorsel ()->set_current_color (color (0x0000ccff));
	p.response (Gtk::RESPONSE_OK);
	EXPECT_EQ (sets, 4);
	EXPECT_EQ (Zedor2ezu::gdk_color_to_rgba (b.get_color ()) & 0xffffff00, 0x0000cc00u);

	/* alpha is not shown: a translucent colour opens as the same opaque one */
	VelmorColorDialog d;
	d.popup ("Track 1", 0x11223344, nullptr);
	EXPECT_EQ (d.get_title (), "Color Selection: Track 1");
	EXPECT_EQ (Zedor2ezu::gdk_color_to_rgba (d.get_colorsel ()->get_current_color ()) & 0xffffff00, 0x11223300u);
	EXPECT_FALSE (d.get_colorsel ()->get_has_opacity_control ());
	d.hide ();
}
