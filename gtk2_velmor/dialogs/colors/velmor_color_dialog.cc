/*
 * Shows a colour selection for one colour and keeps the shared palette in step with the GUI
 * option. The first dialog made installs a process-wide palette hook and loads the stored palette.
 * Later swatch edits reach that hook, which stores them and then calls the toolkit's hook.
 */
#include "dialogs/colors/velmor_color_dialog.h"

#include "zelt/compose.h"
#include "zedor2ezu/colors.h"

#include "text/i18n.h"
#include "config/ui_config.h"

bool VelmorColorDialog::_palette_initialized = false;
Gtk::ColorSelection::SlotChangePaletteHook VelmorColorDialog::_gtk_palette_changed_hook;

VelmorColorDialog::VelmorColorDialog ()
	: _initial_color (0)
{
	initialize_color_palette ();
	get_colorsel ()->set_has_opacity_control (false);
	get_colorsel ()->set_has_palette (true);
}

VelmorColorDialog::~VelmorColorDialog ()
{
	_color_connection.disconnect ();
}

void
VelmorColorDialog::initialize_color_palette ()
{
	if (_palette_initialized) {
		return;
	}
	// The call returns the hook that was installed before; it is kept because it does the actual
	// palette change on the screen.
	_gtk_palette_changed_hook = Gtk::ColorSelection::set_change_palette_hook (sigc::ptr_fun (&VelmorColorDialog::palette_changed_hook));

	std::string const palette = UIConfiguration::instance ().get_stripable_color_palette ();
	if (!palette.empty () && _gtk_palette_changed_hook) {
		Gdk::ArrayHandle_Color colors = Gtk::ColorSelection::palette_from_string (palette);
		/* the toolkit's own hook makes them the screen's palette; ours would
		 * only write back what was just read */
		_gtk_palette_changed_hook (Gdk::Screen::get_default (), colors);
	}
	_palette_initialized = true;
}

void
VelmorColorDialog::palette_changed_hook (Glib::RefPtr<Gdk::Screen> const& screen, Gdk::ArrayHandle_Color const& colors)
{
	std::string const text = Gtk::ColorSelection::palette_to_string (colors);
	UIConfiguration::instance ().set_stripable_color_palette (text);
	if (_gtk_palette_changed_hook && !_gtk_palette_changed_hook.blocked ()) {
		_gtk_palette_changed_hook (screen, colors);
	}
}

void
VelmorColorDialog::popup (std::string const& name, uint32_t color, Gtk::Window* parent)
{
	set_title (ZELT::string_compose (_("Color Selection: %1"), name));
	_initial_color = color;

	Gdk::Color c = Zedor2ezu::gdk_color_from_rgba (color);
	get_colorsel ()->set_previous_color (c);
	get_colorsel ()->set_current_color (c);

	// Dropping the earlier connection keeps a dialog that is opened repeatedly from calling
	// color_changed several times for one change.
	_color_connection.disconnect ();
	_color_connection = get_colorsel ()->signal_color_changed ().connect (sigc::mem_fun (*this, &VelmorColorDialog::color_changed));

	if (parent) {
		set_transient_for (*parent);
	}
	present ();
}
