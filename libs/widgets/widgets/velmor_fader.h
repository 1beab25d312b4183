/* Faders over a Gtk::Adjustment. */
#pragma once

#include <string>

#include <gtkmm/adjustment.h>
#include <pangomm/layout.h>

#include "widgets/cairo_widget.h"

namespace VelmorWidgets {

/* A linear control that drives an adjustment: drag along it, scroll over it
 * or click with the primary modifier to go back to the default value.
 * Gestures are bracketed by StartGesture/StopGesture (with the event's
 * modifier state). */
class FaderWidget : public CairoWidget
{
public:
	enum Tweaks {
		NoShowUnityLine = 0x1,
		NoButtonForward = 0x2,   /* presses are not handed to the parent */
		NoVerticalScroll = 0x4,  /* the wheel does not change the value */
		DoubleClickReset = 0x8   /* a double click goes to the default */
	};

	FaderWidget (Gtk::Adjustment& adj, int orientation);
	~FaderWidget () override;

	Gtk::Adjustment& get_adjustment () { return _adjustment; }
	void set_default_value (float);
	float default_value () const { return _default_value; }
	void set_tweaks (Tweaks);
	Tweaks tweaks () const { return _tweaks; }
	int orientation () const { return _orien; }

	/* The adjustment's value as a fraction of its range. */
	double fraction () const;

	sigc::signal<void, int> StartGesture;
	sigc::signal<void, int> StopGesture;
	sigc::signal<void> OnExpose;

protected:
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

	virtual void adjustment_changed ();
	/* ends a drag under way: the pointer let go, the gesture stopped */
	void end_drag (guint state);
	void set_fraction (double);
	/* Pixels along the fader. */
	virtual double span_pixels () const;

	Gtk::Adjustment& _adjustment;
	int _orien;
	float _default_value;
	Tweaks _tweaks;
	bool _dragging;
	bool _hovering;
	double _grab_loc;
	double _grab_start;
	guint _grab_button;
	sigc::connection _adj_connection;
};

/* The drawn fader of the widget set: a bar from the start to the value, an
 * optional unity line and a centred text. */
class VelmorFader : public FaderWidget
{
public:
	enum Orientation {
		VERT = 1,
		HORIZ = 2
	};

	VelmorFader (Gtk::Adjustment& adjustment, int orientation, int span, int girth);
	~VelmorFader () override;

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

	void set_text (std::string const&, bool centered = true, bool expose = true);
	std::string const& get_text () const { return _text; }
	/* Sizes in pixels (scaled by the GUI scale). */
	void update_min_size (int span, int girth);
	void set_unity_value (float);
	void set_touch_cursor (Glib::RefPtr<Gdk::Pixbuf> const&) {}
	/* The colour of the filled part (RGBA), in place of the theme's, until
	 * unset. */
	void set_fg_color (uint32_t rgba);
	void unset_fg_color ();
	bool has_fg_color () const { return _have_fg_color; }
	uint32_t fg_color () const { return _fg_color; }

	/* Drops cached drawings (after a theme change). */
	static void flush_pattern_cache ();

protected:
	void on_size_request (Gtk::Requisition*) override;
	double span_pixels () const override;

private:
	int _span;
	int _girth;
	int _min_span;
	int _min_girth;
	std::string _text;
	bool _centered_text;
	float _unity_value;
	bool _have_fg_color;
	uint32_t _fg_color;
	Glib::RefPtr<Pango::Layout> _layout;
};

} // namespace VelmorWidgets
