/* The push, toggle and LED button of the widget set. */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/action.h>
#include <pangomm/layout.h>

#include "widgets/binding_proxy.h"
#include "widgets/cairo_widget.h"
#include "widgets/velmor_icon.h"
#include "zedor2ezu/activatable.h"
#include "zelt/signals.h"

namespace ZELT {
class Controllable;
}

namespace VelmorWidgets {

/* The program's button: drawn with cairo in the theme's colours, with text, an
 * icon, an LED or a colour box; a toggle or a push button; it can follow a
 * control or an action (see set_controllable, set_related_action). GUI thread. */
class VelmorButton : public CairoWidget, public Zedor2ezu::Activatable
{
public:
	/* Which parts are drawn. */
	enum Element {
		Edge = 0x1,
		Body = 0x2,
		Text = 0x4,
		Indicator = 0x8,       /* the LED */
		ColorBox = 0x10,
		Menu = 0x20,           /* a small arrow: the button opens a menu */
		Inactive = 0x40,       /* drawn, but does not react */
		VectorIcon = 0x80,
		IconRenderCallback = 0x100 /* the icon alone, without a body */
	};

	/* Variations of size and look. */
	enum Tweaks {
		Square = 0x1,          /* as wide as high */
		TrackHeader = 0x2,     /* the compact size of row headers */
		OccasionalText = 0x4,  /* no text in the size request */
		OccasionalLED = 0x8,   /* no LED in the size request */
		ForceBoxy = 0x10,      /* square corners whatever the theme */
		ForceFlat = 0x20,      /* no shading whatever the theme */
		ExpandtoSquare = 0x40, /* grow the smaller side to a square */
		TransparentBody = 0x80 /* no body: icon or text on the background */
	};

	static Element default_elements;      /* Edge | Body | Text */
	static Element led_default_elements;  /* default_elements | Indicator */
	static Element just_led_default_elements; /* Edge | Body | Indicator */

	VelmorButton (Element = default_elements, bool toggle = false);
	VelmorButton (std::string const& text, Element = default_elements, bool toggle = false);
	~VelmorButton () override;

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

	/* Elements and tweaks. */
	void set_elements (Element);
	void add_elements (Element);
	void remove_elements (Element);
	Element elements () const { return _elements; }
	void set_tweaks (Tweaks);
	Tweaks tweaks () const { return _tweaks; }

	/* Text. */
	void set_text (std::string const&, bool markup = false);
	void set_markup (std::string const& m) { set_text (m, true); }
	std::string const& get_text () const { return _text; }
	void set_layout_font (Pango::FontDescription const&);
	void set_text_ellipsize (Pango::EllipsizeMode);
	void set_layout_ellipsize_width (int pango_units);
	void set_sizing_text (std::string const&);
	void set_sizing_texts (std::vector<std::string> const&);
	void set_alignment (float xa, float ya);
	/* Text drawn turned by 90 (reading downwards) or -90 degrees (reading
	 * upwards), 0 for level text; turned text lies along the button's height,
	 * centred across its whole width (clear of the LED), and the horizontal
	 * alignment places it along its own direction. */
	void set_angle (int degrees);
	int angle () const { return _angle; }
	/* Size of one "0" in the layout font (for callers that size by chars). */
	void recalc_char_pixel_geometry ();
	int char_pixel_width () const { return _char_pixel_width; }
	int char_pixel_height () const { return _char_pixel_height; }

	/* Icon. */
	void set_icon (VelmorIcon::Icon);
	VelmorIcon::Icon icon () const { return _icon; }

	/* Shape. Corner mask bits: 1 top left, 2 top right, 4 bottom left,
	 * 8 bottom right. A negative radius uses the theme's. */
	void set_corner_radius (float);
	void set_corner_mask (int);
	int corner_mask () const { return _corner_mask; }
	/* Border mask bits: the sides drawn without their edge line, the body
	 * reaching to the side instead (1 left, 2 right, 4 top, 8 bottom), so
	 * that buttons stacked against each other share one line between them. */
	void set_border_mask (int);
	int border_mask () const { return _border_mask; }

	/* LED. */
	void set_led_left (bool yn);
	void set_distinct_led_click (bool yn);
	void set_custom_led_color (Zedor2ezu::Color, bool use_it = true);
	/* Colours used instead of the theme's (active, inactive). */
	void set_fixed_colors (Zedor2ezu::Color active, Zedor2ezu::Color inactive);
	void set_active_color (Zedor2ezu::Color);
	void reset_fixed_colors ();

	/* Clicks go on to the parent widget too (for buttons inside lists). */
	void set_fallthrough_to_parent (bool yn) { _fallthrough_to_parent = yn; }
	/* A button that acts on press instead of release. */
	void set_act_on_release (bool yn) { _act_on_release = yn; }

	bool is_toggle () const { return _toggle; }

	/* Follows and toggles a control (a toggle button writes 0/1). */
	void set_controllable (std::shared_ptr<ZELT::Controllable>);
	std::shared_ptr<ZELT::Controllable> get_controllable () const;
	/* Starts following the control's changes. */
	void watch ();
	/* Whether a click sets the control (on by default). Views that decide
	 * themselves what a click on a control's button does (the route views'
	 * mute, solo and record buttons) keep the control only for learning and
	 * turn this off. */
	void set_click_sets_controllable (bool yn) { _click_sets_controllable = yn; }

	/* Follows the action's sensitivity, visibility, tooltip and, for a
	 * toggle action, its state; a click activates the action. */
	void set_related_action (Glib::RefPtr<Gtk::Action>) override;

	void set_active_state (Zedor2ezu::ActiveState) override;
	void set_visual_state (Zedor2ezu::VisualState) override;

	sigc::signal<void> signal_clicked;
	sigc::signal<void, GdkEventButton*> signal_led_clicked;

	/* Where the LED is drawn (for tests and for callers that hit-test). */
	Gdk::Rectangle led_rect () const;

protected:
	void on_size_request (Gtk::Requisition*) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;
	/* Space and Enter click a button that has the keyboard focus. */
	bool on_key_press_event (GdkEventKey*) override;
	void on_name_changed ();
	void on_style_changed (Glib::RefPtr<Gtk::Style> const&) override;

	void set_colors ();
	void build_layout ();
	void controllable_changed ();
	void action_toggled ();
	void action_sensitivity_changed ();
	void action_visibility_changed ();
	void action_tooltip_changed ();
	bool in_led (double x, double y) const;
	void do_click ();

	std::string _text;
	bool _markup;
	bool _click_sets_controllable = true;
	Glib::RefPtr<Pango::Layout> _layout;
	Pango::FontDescription* _font;
	Pango::EllipsizeMode _ellipsis;
	int _ellipsize_width;
	std::vector<std::string> _sizing_texts;
	float _xalign;
	float _yalign;
	int _angle = 0;
	int _char_pixel_width;
	int _char_pixel_height;

	Element _elements;
	Tweaks _tweaks;
	VelmorIcon::Icon _icon;
	float _corner_radius;
	int _corner_mask;
	int _border_mask;
	bool _toggle;
	bool _led_left;
	bool _distinct_led_click;
	bool _fallthrough_to_parent;
	bool _act_on_release;
	bool _hovering;
	bool _pressed;

	Zedor2ezu::Color _fill_active;
	Zedor2ezu::Color _fill_inactive;
	Zedor2ezu::Color _led_active;
	Zedor2ezu::Color _led_inactive;
	Zedor2ezu::Color _text_active;
	Zedor2ezu::Color _text_inactive;
	Zedor2ezu::Color _custom_led;
	bool _use_custom_led;
	bool _fixed_colors;

	BindingProxy _binding_proxy;
	std::weak_ptr<ZELT::Controllable> _controllable;
	ZELT::ScopedConnection _watch_connection;

	sigc::connection _action_toggled;
	sigc::connection _action_sensitive;
	sigc::connection _action_visible;
	sigc::connection _action_tooltip;
	bool _updating;
};

} // namespace VelmorWidgets
