#pragma once

/* The program's colour chooser: the toolkit's colour selection without an
 * opacity control, with its row of palette colours. The palette is one for
 * all choosers of the process and is kept in the GUI option
 * "stripable-color-palette", so that a colour put into a swatch in one chooser
 * is offered by every other one, in this run and the next. GUI thread only. */

#include <cstdint>
#include <string>

#include <gtkmm/colorselection.h>

// Held by the colour buttons and the base of the route colour dialog; GUI thread only.
class VelmorColorDialog : public Gtk::ColorSelectionDialog
{
public:
	VelmorColorDialog ();
	~VelmorColorDialog () override;

	/* shows the dialog for a colour (RGBA; its alpha is not shown) without
	 * waiting: the caller hears the answer through the response signal and
	 * reads the selection's current colour */
	void popup (std::string const& name, uint32_t color, Gtk::Window* parent);

	// the colour given to popup (RGBA), for putting it back on cancel
	uint32_t initial_color () const { return _initial_color; }

	/* the shared palette: set up once per process, by the first chooser */
	static void initialize_color_palette ();
	// the toolkit's palette changed in any chooser: the option follows (and the
	// toolkit's own hook is called too)
	static void palette_changed_hook (Glib::RefPtr<Gdk::Screen> const&, Gdk::ArrayHandle_Color const&);
	static bool palette_initialized () { return _palette_initialized; }

protected:
	/* every change of the current colour while shown (live preview) */
	virtual void color_changed () {}
	/* the answer is in: later changes are no preview */
	void stop_color_changes () { _color_connection.disconnect (); }

	uint32_t _initial_color;

private:
	sigc::connection _color_connection;

	static bool _palette_initialized;
	static Gtk::ColorSelection::SlotChangePaletteHook _gtk_palette_changed_hook;
};
