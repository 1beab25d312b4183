/*
 * Three tree-view cell renderers, each drawing one value per row: a picture picked by number, a
 * colour swatch or a labelled button. One renderer object serves all rows of its column, so its
 * property holds just the value of the row being handled, loaded by the view before sizing or
 * drawing. Clicks go the other way: activate_vfunc leads to a signal carrying the row's path, from
 * which the listener finds the row.
 */
#pragma once

#include <map>
#include <string>

#include <gdkmm/color.h>
#include <gdkmm/pixbuf.h>
#include <glibmm/property.h>
#include <gtkmm/cellrenderer.h>
#include <sigc++/signal.h>

namespace Zedor2ezu {

/** A cell showing one picture per integer state ("state" property); clicking it emits
 *  signal_changed with the row's path (the owner sets the new state). */
class CellRendererPixbufMulti : public Gtk::CellRenderer
{
public:
	CellRendererPixbufMulti();

	// Once a model column is bound to this proxy, a value set by hand lasts only until the view
	// loads the next row.
	Glib::PropertyProxy<uint32_t> property_state() { return _property_state.get_proxy(); }
	/** The picture of one state. */
	void set_pixbuf(uint32_t state, Glib::RefPtr<Gdk::Pixbuf> pixbuf);

	sigc::signal<void, std::string const&>& signal_changed() { return _signal_changed; }

protected:
	void render_vfunc(Glib::RefPtr<Gdk::Drawable> const& window, Gtk::Widget& widget,
	                  Gdk::Rectangle const& background_area, Gdk::Rectangle const& cell_area,
	                  Gdk::Rectangle const& expose_area, Gtk::CellRendererState flags) override;
	// GTK may pass a null cell_area, and null for outputs it does not want.
	void get_size_vfunc(Gtk::Widget& widget, Gdk::Rectangle const* cell_area,
	                    int* x_offset, int* y_offset, int* width, int* height) const override;
	// GTK calls this only while the renderer's mode is activatable; the result tells whether the
	// event was consumed.
	bool activate_vfunc(GdkEvent*, Gtk::Widget&, Glib::ustring const& path,
	                    Gdk::Rectangle const&, Gdk::Rectangle const&, Gtk::CellRendererState) override;

private:
	// A Glib property installs itself on the object's GType, so the class needs its own type,
	// registered through the ObjectBase constructor, before this member is built.
	Glib::Property<uint32_t> _property_state;
	// Keyed by state, so numbers may have gaps: states 0 and 5 alone make two entries.
	std::map<uint32_t, Glib::RefPtr<Gdk::Pixbuf> > _pixbufs;
	sigc::signal<void, std::string const&> _signal_changed;
};

/** A cell showing a colour swatch ("color" property). */
class CellRendererColorSelector : public Gtk::CellRenderer
{
public:
	CellRendererColorSelector();

	Glib::PropertyProxy<Gdk::Color> property_color() { return _property_color.get_proxy(); }

protected:
	void render_vfunc(Glib::RefPtr<Gdk::Drawable> const& window, Gtk::Widget& widget,
	                  Gdk::Rectangle const& background_area, Gdk::Rectangle const& cell_area,
	                  Gdk::Rectangle const& expose_area, Gtk::CellRendererState flags) override;
	void get_size_vfunc(Gtk::Widget& widget, Gdk::Rectangle const* cell_area,
	                    int* x_offset, int* y_offset, int* width, int* height) const override;

private:
	// Display only: with no activate_vfunc override and no signal here, a new colour arrives from
	// outside through this property.
	Glib::Property<Gdk::Color> _property_color;
};

/** A cell drawn as a push button labelled with the "text" property; a click emits
 *  signal_clicked with the row's path. */
class CellRendererButton : public Gtk::CellRenderer
{
public:
	CellRendererButton();

	Glib::PropertyProxy<Glib::ustring> property_text() { return _property_text.get_proxy(); }
	sigc::signal<void, std::string const&>& signal_clicked() { return _signal_clicked; }

protected:
	void render_vfunc(Glib::RefPtr<Gdk::Drawable> const& window, Gtk::Widget& widget,
	                  Gdk::Rectangle const& background_area, Gdk::Rectangle const& cell_area,
	                  Gdk::Rectangle const& expose_area, Gtk::CellRendererState flags) override;
	void get_size_vfunc(Gtk::Widget& widget, Gdk::Rectangle const* cell_area,
	                    int* x_offset, int* y_offset, int* width, int* height) const override;
	bool activate_vfunc(GdkEvent*, Gtk::Widget&, Glib::ustring const& path,
	                    Gdk::Rectangle const&, Gdk::Rectangle const&, Gtk::CellRendererState) override;

private:
	Glib::Property<Glib::ustring> _property_text;
	sigc::signal<void, std::string const&> _signal_clicked;
};

} // namespace Zedor2ezu
