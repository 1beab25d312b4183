/* The base of the widgets that draw themselves with cairo. */
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include "zedor2ezu/colors.h"
#include "zedor2ezu/widget_state.h"

/* A widget that draws itself with cairo in render(), keeps an active state
 * (off, explicitly or implicitly active) and a visual state (selected,
 * prelight, insensitive), and redraws when either changes. */
class CairoWidget : public Gtk::EventBox
{
public:
	CairoWidget ();
	~CairoWidget () override;

	/* Draws the widget; `area` is the exposed part, widget coordinates. */
	virtual void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t* area) = 0;

	/* Asks for the area (or the whole widget) to be drawn again. */
	void set_dirty (cairo_rectangle_t* area = nullptr);

	Zedor2ezu::ActiveState active_state () const { return _active_state; }
	Zedor2ezu::VisualState visual_state () const { return _visual_state; }
	virtual void set_active_state (Zedor2ezu::ActiveState);
	virtual void set_visual_state (Zedor2ezu::VisualState);
	void unset_active_state () { set_active_state (Zedor2ezu::Off); }
	void unset_visual_state () { set_visual_state (Zedor2ezu::NoVisualState); }
	/* Explicitly active or off. */
	virtual void set_active (bool);
	bool get_active () const { return _active_state != Zedor2ezu::Off; }

	/* Whether the parent's background is painted under the widget first. */
	void set_draw_background (bool yn) { _draw_bg = yn; }
	bool draw_background () const { return _draw_bg; }

	int get_width () const { return get_allocation ().get_width (); }
	int get_height () const { return get_allocation ().get_height (); }

	/* Called when a cairo widget is clicked, so the program can move the
	 * keyboard focus where it wants it (one handler for all). */
	static void set_focus_handler (sigc::slot<void, Gtk::Widget*>);
	static void focus_handler (Gtk::Widget*);

	/* Draw through an image surface (software) instead of directly; on by
	 * default when the environment says VELMOR_IMAGE_SURFACE=1. */
	void use_image_surface (bool yn) { _use_image_surface = yn; }
	bool image_surface () const { return _use_image_surface; }

	/* The colour behind the widget (from its parent's style). */
	Zedor2ezu::Color background_color () const;

	sigc::signal<void> StateChanged;

protected:
	bool on_expose_event (GdkEventExpose*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	void on_state_changed (Gtk::StateType) override;
	bool on_button_press_event (GdkEventButton*) override;

	Zedor2ezu::ActiveState _active_state;
	Zedor2ezu::VisualState _visual_state;
	bool _draw_bg;
	bool _use_image_surface;

private:
	Cairo::RefPtr<Cairo::ImageSurface> _image;
	static sigc::slot<void, Gtk::Widget*> _focus_handler;
};

/* Boxes that paint a background colour (from get_bg()) under their children. */
class CairoHPacker : public Gtk::HBox
{
public:
	CairoHPacker ();
	virtual Gdk::Color get_bg () const;

protected:
	bool on_expose_event (GdkEventExpose*) override;
	void on_realize () override;
};

/* A vertical box that paints its background (get_bg) itself, behind its children. */
class CairoVPacker : public Gtk::VBox
{
public:
	CairoVPacker ();
	virtual Gdk::Color get_bg () const;

protected:
	bool on_expose_event (GdkEventExpose*) override;
	void on_realize () override;
};
