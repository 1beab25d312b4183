/*
 * Brings the user's appearance options into the toolkit: the style file, the colour scheme, the
 * font resolution and the font descriptions handed to widgets. Theme aliases become one scheme
 * string that is set on the GTK settings, while the style file is loaded separately through the
 * GUI object or, without one, by GTK itself. Resolution and GUI scale both start from the same
 * clamped font-scale, so they cannot disagree about an extreme value. Environment variables are
 * set before the toolkit starts, and the colour theme is loaded after it.
 */
#include <cstdio>

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>
#include <pango/pangocairo.h>

#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "zedor2ezu/gtk_ui.h"

#include "velmor/util/filesystem_paths.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"

using namespace ZELT;
using std::string;

void
UIConfiguration::load_rc_file (bool themechange, bool /*allow_own*/)
{
	string basename = get_ui_rc_file ();
	string rc_file_path;

	// Without a style file the function only warns and leaves the current styles as they are.
	if (!find_file (VELMOR::velmor_config_search_path (), basename, rc_file_path)) {
		warning << string_compose (_("Unable to find UI style file %1 in search path %2. %3 will look strange"),
		                           basename, VELMOR::velmor_config_search_path ().to_string (), PROGRAM_NAME)
		        << endmsg;
		return;
	}

	info << string_compose (_("Loading ui configuration file %1"), rc_file_path) << endmsg;

	if (Zedor2ezu::UI::theGtkUI) {
		Zedor2ezu::UI::theGtkUI->load_rcfile (rc_file_path, themechange);
	} else {
		/* no GUI event loop (yet): let the toolkit read the file itself */
		char* files[] = { const_cast<char*> (rc_file_path.c_str ()), nullptr };
		gtk_rc_set_default_files (files);
		GtkSettings* settings = gtk_settings_get_default ();
		if (settings) {
			// TRUE forces the files to be read again even if GTK sees no change in them; the reset
			// afterwards makes existing widgets work out their styles anew.
			gtk_rc_reparse_all_for_settings (settings, TRUE);
			gtk_rc_reset_styles (settings);
		}
	}
}

string
UIConfiguration::color_scheme_string () const
{
	string ct;

	for (auto const& a : color_aliases) {
		if (a.first.compare (0, 4, "gtk_") != 0) {
			continue;
		}
		// The prefix is cut off, so an alias gtk_fg_color gives an entry starting "fg_color:#".
		// The alias target is resolved through the theme, and each entry ends in a semicolon.
		ct += a.first.substr (4);
		ct += ":#";
		ct += color_to_hex_string_no_alpha (color (a.second));
		ct += ';';
	}

	return ct;
}

void
UIConfiguration::reset_gtk_theme ()
{
	string const ct = color_scheme_string ();

	Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default ();
	if (settings) {
		settings->property_gtk_color_scheme () = ct;
	}
}

int32_t
UIConfiguration::clamped_font_scale (int32_t fs)
{
	// Values are in 1024ths of a dot per inch: 20000 is raised to 51200 (50 dpi), while 102400
	// (100 dpi) passes unchanged.
	if (fs < min_font_scale) {
		return min_font_scale;
	}
	if (fs > max_font_scale) {
		return max_font_scale;
	}
	return fs;
}

void
UIConfiguration::reset_dpi ()
{
	/* a font-scale that makes text unreadable (or invisible) is held to a usable range */
	long const val = clamped_font_scale (get_font_scale ());

	PangoFontMap* fm = pango_cairo_font_map_get_default ();
	if (fm) {
		// Pango takes whole dots per inch here because the division is on integers: 98000 gives
		// 95. The GTK setting below takes the undivided value.
		pango_cairo_font_map_set_resolution (PANGO_CAIRO_FONT_MAP (fm), (double) (val / 1024));
	}

	GtkSettings* settings = gtk_settings_get_default ();
	if (settings) {
		gtk_settings_set_long_property (settings, "gtk-xft-dpi", val, "velmor");
	}

	// Emitted last, so that handlers measuring text already find the new resolution.
	DPIReset (); /* EMIT SIGNAL */
}

float
UIConfiguration::get_ui_scale ()
{
	// 102400 gives 1.0; the clamp keeps the result between 0.5 and 4.0.
	return (float) (clamped_font_scale (get_font_scale ()) * (1.0 / 102400.0));
}

int
UIConfiguration::pre_gui_init ()
{
	if (get_cairo_image_surface ()) {
		g_setenv ("VELMOR_IMAGE_SURFACE", "1", 1);
	}
	if (get_nsgl_view_mode () == VELMOR::NSGLDisable) {
		// The final 0 keeps a value already in the environment, whereas the image surface setting
		// above replaces it.
		g_setenv ("VELMOR_NSGL", "0", 0);
	}
	return 0;
}

int
UIConfiguration::post_gui_init ()
{
	load_color_theme (true);
	return 0;
}

Pango::FontDescription
UIConfiguration::get_normal_font () const
{
	return VELMOR_UI_UTILS::sanitized_font (normal_font.get ());
}

Pango::FontDescription
UIConfiguration::get_small_font () const
{
	return VELMOR_UI_UTILS::sanitized_font (small_font.get ());
}

Pango::FontDescription
UIConfiguration::get_smaller_font () const
{
	return VELMOR_UI_UTILS::sanitized_font (smaller_font.get ());
}

Pango::FontDescription
UIConfiguration::get_normal_monospace_font () const
{
	return VELMOR_UI_UTILS::sanitized_font (normal_monospace_font.get ());
}

Pango::FontDescription
UIConfiguration::get_small_monospace_font () const
{
	return VELMOR_UI_UTILS::sanitized_font (small_monospace_font.get ());
}

Pango::FontDescription
UIConfiguration::get_small_velmor_font () const
{
	// Size and weight come from the small font option; only the family is replaced.
	return VELMOR_UI_UTILS::velmor_font (small_font.get ());
}

/* ---- font helpers */

Pango::FontDescription
VELMOR_UI_UTILS::sanitized_font (std::string const& name)
{
	Pango::FontDescription fd (name);

	// A description such as "Bold 10" names no family, so the family option fills it in.
	if (fd.get_family ().empty ()) {
		fd.set_family (UIConfiguration::instance ().get_ui_font_family ());
	}

	return fd;
}

Pango::FontDescription
VELMOR_UI_UTILS::velmor_font (std::string const& name)
{
	Pango::FontDescription fd (name);
	Glib::ustring const family = fd.get_family ();

	// "DejaVu Sans Mono 9" becomes VelmorMono at size 9. The search is case sensitive, and a
	// missing family gives VelmorSans.
	if (!family.empty () && family.find ("Mon") != Glib::ustring::npos) {
		fd.set_family ("VelmorMono");
	} else {
		fd.set_family ("VelmorSans");
	}

	return fd;
}

Pango::FontDescription
VELMOR_UI_UTILS::get_font_for_style (std::string widgetname)
{
	Gtk::Window window (Gtk::WINDOW_TOPLEVEL);
	Gtk::Label foobar;

	window.add (foobar);
	foobar.set_name (widgetname);
	// The label is never shown, so its style has to be attached explicitly before the layout's
	// font is read.
	foobar.ensure_style ();

	Glib::RefPtr<const Pango::Layout> layout = foobar.get_layout ();

	PangoFontDescription* pfd = const_cast<PangoFontDescription*> (pango_layout_get_font_description (const_cast<PangoLayout*> (layout->gobj ())));

	if (!pfd) {
		/* the layout uses the font of its context */
		PangoContext* ctxt = (PangoContext*) pango_layout_get_context (const_cast<PangoLayout*> (layout->gobj ()));
		pfd = pango_context_get_font_description (ctxt);
		return Pango::FontDescription (pfd, true); /* a copy */
	}

	// The description belongs to the label's layout, which goes away on return, hence the copy.
	return Pango::FontDescription (pfd, true); /* a copy */
}
