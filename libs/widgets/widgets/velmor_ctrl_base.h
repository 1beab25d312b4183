/* The base of the rotary and linear controls bound to a control. */
#pragma once

#include <memory>
#include <string>

#include "widgets/binding_proxy.h"
#include "widgets/cairo_widget.h"
#include "zedor2ezu/persistent_tooltip.h"
#include "zelt/signals.h"

namespace ZELT {
class Controllable;
}

namespace VelmorWidgets {

/* Dragging (up or right increases), the scroll wheel and the keyboard change
 * the bound control's interface value (0..1); the widget shows the control's
 * value and follows its changes. A click with the primary modifier sets the
 * control's normal value. A gesture (drag) is bracketed by StartGesture and
 * StopGesture, and the control is marked touching meanwhile. */
class VelmorCtrlBase : public CairoWidget
{
public:
	enum Flags {
		NoFlags = 0x0,
		Detent = 0x1,        /* sticks briefly at the normal value while dragging */
		ArcToZero = 0x2,     /* the value arc starts at the normal value */
		NoHorizontal = 0x4,  /* horizontal drags do nothing */
		NoVertical = 0x8,    /* vertical drags do nothing */
		Reverse = 0x10       /* dragging down increases */
	};

	explicit VelmorCtrlBase (Flags = NoFlags);
	~VelmorCtrlBase () override;

	void set_controllable (std::shared_ptr<ZELT::Controllable>);
	std::shared_ptr<ZELT::Controllable> get_controllable () const { return _controllable; }

	/* Re-reads the control's value; with `force_update` the tooltip and the
	 * drawing are refreshed even when the value did not change. */
	virtual void controllable_changed (bool force_update = false);

	void set_flags (Flags f) { _flags = f; }
	Flags flags () const { return _flags; }
	void set_tooltip_prefix (std::string const&);
	std::string const& tooltip_prefix () const { return _tooltip_prefix; }
	/* The tooltip shown now: the prefix and the control's user string. */
	std::string tooltip_text () const { return _tooltip_text; }

	/* The interface value shown (0..1). */
	float value () const { return _val; }

	/* Pixels of drag for the whole range (scaled by the fine modifiers). */
	void set_drag_span (float px) { _drag_span = px; }

	sigc::signal<void> StartGesture;
	sigc::signal<void> StopGesture;

protected:
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_key_press_event (GdkEventKey*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;
	void on_size_request (Gtk::Requisition*) override;

	/* Sets the control from an interface value. */
	void set_interface (float);
	void update_tooltip ();

	std::shared_ptr<ZELT::Controllable> _controllable;
	Flags _flags;
	float _val;
	float _normal;
	bool _grabbed;
	bool _hovering;
	double _grabbed_x;
	double _grabbed_y;
	float _drag_span;
	float _dead_zone_delta;
	std::string _tooltip_prefix;
	std::string _tooltip_text;
	BindingProxy _binding_proxy;
	ZELT::ScopedConnection _watch;
	/* shows the value, and stays up while the control is dragged */
	Zedor2ezu::PersistentTooltip _tooltip;
};

/* A rotary knob. */
class VelmorKnob : public VelmorCtrlBase
{
public:
	enum Element {
		Arc = 0x1,
		Bevel = 0x2,
		unused2 = 0x4,
		unused3 = 0x8,
		unused4 = 0x10,
		unused5 = 0x20
	};
	static Element default_elements;

	VelmorKnob (Element e = default_elements, Flags flags = Detent);

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;
	void set_elements (Element e) { _elements = e; set_dirty (); }
	Element elements () const { return _elements; }

private:
	Element _elements;
};

} // namespace VelmorWidgets
