#pragma once

/* The base of the panner widgets of a strip's or send's panner area: a
 * drawing area bound to one engine panner and its position (azimuth). It
 * takes the keyboard focus while the pointer is over it, announces its
 * control to the rest of the GUI, opens a numeric editor on an edit click (at
 * most one at a time, freshly built for each gesture), keeps a tooltip that
 * stays up while it is dragged, follows the shell to a new pannable, ends a
 * drag on the release of the first button (resetting the panner with the
 * Tertiary modifier) and draws the parts every panner widget has: the
 * channel labels and the arrow at the position. GUI thread only. */

#include <memory>
#include <string>

#include <cairomm/context.h>
#include <gtkmm/drawingarea.h>
#include <pangomm/attrlist.h>
#include <pangomm/layout.h>

#include "zelt/destructible.h"
#include "zelt/signals.h"

#include "widgets/binding_proxy.h"

#include "panners/panner_persistent_tooltip.h"

namespace ZELT {
class Controllable;
}

namespace VELMOR {
class AutomationControl;
class Panner;
class PannerShell;
}

class PannerEditor;

// Not made on its own: MonoPanner and StereoPanner derive from it, and
// PannerUI makes and deletes them. A change made with the mouse or the keys
// reaches the panner's controls at once.
class PannerInterface : public Gtk::DrawingArea, public ZELT::Destructible
{
public:
	PannerInterface (std::shared_ptr<VELMOR::PannerShell>);
	~PannerInterface () override;

	/* whether `s` ends in `tail` (a panner GUI URI names its kind at its end) */
	static bool ends_with (std::string const& s, std::string const& tail);

	/* the tooltip from the panner's values ("bypassed" while it is) */
	void set_tooltip ();
	/* the control the widget stands for: the position */
	virtual std::weak_ptr<ZELT::Controllable> get_controllable ();
	std::shared_ptr<VELMOR::AutomationControl> position_control () const { return _position_control; }

	/* a drag of the position begins and ends */
	sigc::signal<void> StartPositionGesture;
	sigc::signal<void> StopPositionGesture;

	/* opens a new editor (closing an open one) */
	void edit ();
	/* closes and forgets the editor */
	void end_edit ();
	PannerEditor* current_editor () const { return _editor; }

	/* drawn and used as sensitive; the GTK sensitivity is left alone */
	void set_sensitive (bool);
	bool sensitive () const { return _sensitive; }
	void set_send_drawing_mode (bool);
	bool send_drawing_mode () const { return _send_mode; }

	PannerPersistentTooltip& tooltip () { return _tooltip; }
	std::shared_ptr<VELMOR::Panner> panner () const { return _panner; }
	std::shared_ptr<VELMOR::PannerShell> get_panner_shell () const { return _panner_shell; }

protected:
	/* a new editor for this widget, not yet shown; the base owns it */
	virtual PannerEditor* editor () = 0;
	/* takes the pannable's controls into the bindings and watches them (on
	 * building and whenever the shell changes its pannable) */
	virtual void take_controls () = 0;
	/* the first button was released after a press on the widget: the drag
	 * is over; unless `reset`, the gesture begun on the press ends */
	virtual void gesture_ended (bool reset) = 0;
	/* the tooltip text of the values */
	virtual std::string tooltip_text () const = 0;
	/* a wheel turned left or right (up and down move the position) */
	virtual void scroll_sideways (bool left, double step) = 0;
	/* a key other than the left and right arrows (which move the position);
	 * whether it was taken */
	virtual bool key_pressed (GdkEventKey*, double step) = 0;

	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

	void value_change ();

	/* building: takes the controls, shows them in the tooltip and follows
	 * the shell to a new pannable; the position control of the pannable,
	 * bound and watched; a control whose changes redraw the widget */
	void follow_pannable ();
	/* the first step of a derived destructor: no later change of the shell or
	 * the controls reaches the widget's own handlers */
	void stop_following ();
	void take_position_control ();
	void watch (std::shared_ptr<VELMOR::AutomationControl> const&);

	/* the theme's colours again, after the theme changed */
	virtual void reload_colors () = 0;

	bool bypassed () const;
	/* a drag of the panner's controls: begun, and ended (with any hold at a
	 * detent forgotten) */
	void start_drag ();
	void end_drag ();
	/* the step of a wheel turn or an arrow key: fine with the Primary modifier */
	static double step_for (guint state);
	/* whether a motion goes on with the drag (a bypassed panner ends it) */
	bool drag_continues ();
	/* 0, 1 or 2: the left, middle or right third of the widget's width that x falls in */
	int third_of (double x) const;

	/* drawing: what an expose draws with (a context, a layout in the value
	 * font, the widget's size and the UI scale); a label centred on `centre`
	 * over the channel box at `top`, `box` high; the arrow pointing down at
	 * x, `arrow` wide, its tip `tip` below `top` */
	struct Drawing {
		Cairo::RefPtr<Cairo::Context> cr;
		Glib::RefPtr<Pango::Layout> layout;
		int width;
		int height;
		double scale;
	};
	Drawing begin_drawing ();
	static void draw_label (Cairo::RefPtr<Cairo::Context> const&, Glib::RefPtr<Pango::Layout> const&, char const* text,
	                        double centre, int top, int box, uint32_t colour);
	static void draw_position_arrow (Cairo::RefPtr<Cairo::Context> const&, double x, int top, int arrow, double tip,
	                                 uint32_t outline, uint32_t fill);
	/* a send's panner that follows its route's panner */
	bool linked () const;
	/* the small bold monospace font the widgets write their values in */
	static Pango::AttrList& value_font_attributes ();

	std::shared_ptr<VELMOR::PannerShell> _panner_shell;
	std::shared_ptr<VELMOR::Panner> _panner;
	ZELT::ScopedConnectionList _shell_connections;
	std::shared_ptr<VELMOR::AutomationControl> _position_control;
	/* the watched controls' connections, dropped when the pannable changes */
	ZELT::ScopedConnectionList _control_connections;
	VelmorWidgets::BindingProxy _position_binding;
	PannerPersistentTooltip _tooltip;
	bool _send_mode;
	bool _sensitive;
	/* the drag: the pointer's last x, and the travel held at a detent */
	int _last_x = 0;
	double _detent_travel = 0;
	bool _in_detent = false;
	bool _drag_active = false;

private:
	void bypass_handler ();
	void color_handler ();

	sigc::connection _color_connection;
	PannerEditor* _editor;
};
