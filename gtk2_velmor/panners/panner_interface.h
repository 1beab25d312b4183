#pragma once

/* The base of the panner widgets of a strip's or send's panner area: a
 * drawing area bound to one engine panner. It takes the keyboard focus while
 * the pointer is over it, announces its control to the rest of the GUI, opens
 * a numeric editor on an edit click (at most one at a time, freshly built for
 * each gesture) and keeps a tooltip that stays up while it is dragged. */

#include <memory>

#include <gtkmm/drawingarea.h>

#include "zelt/destructible.h"

#include "panners/panner_persistent_tooltip.h"

namespace ZELT {
class Controllable;
}

namespace VELMOR {
class Panner;
}

class PannerEditor;

class PannerInterface : public Gtk::DrawingArea, public ZELT::Destructible
{
public:
	PannerInterface (std::shared_ptr<VELMOR::Panner>);
	~PannerInterface () override;

	/* the tooltip text from the panner's values */
	virtual void set_tooltip () = 0;
	/* the control the widget stands for */
	virtual std::weak_ptr<ZELT::Controllable> get_controllable () = 0;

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

protected:
	/* a new editor for this widget, not yet shown; the base owns it */
	virtual PannerEditor* editor () = 0;

	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_key_release_event (GdkEventKey*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

	void value_change ();

	std::shared_ptr<VELMOR::Panner> _panner;
	PannerPersistentTooltip _tooltip;
	bool _send_mode;
	bool _sensitive;

private:
	PannerEditor* _editor;
};
