#pragma once

/* The base of the panner widgets of a strip's or send's panner area: a
 * drawing area bound to one engine panner. It takes the keyboard focus while
 * the pointer is over it, announces its control to the rest of the GUI, opens
 * a numeric editor on an edit click (at most one at a time, freshly built for
 * each gesture) and keeps a tooltip that stays up while it is dragged. */

#include <memory>
#include <string>

#include <gtkmm/drawingarea.h>
#include <pangomm/attrlist.h>

#include "zelt/destructible.h"
#include "zelt/signals.h"

#include "panners/panner_persistent_tooltip.h"

namespace ZELT {
class Controllable;
}

namespace VELMOR {
class Panner;
class PannerShell;
}

class PannerEditor;

class PannerInterface : public Gtk::DrawingArea, public ZELT::Destructible
{
public:
	PannerInterface (std::shared_ptr<VELMOR::PannerShell>);
	~PannerInterface () override;

	/* whether `s` ends in `tail` (a panner GUI URI names its kind at its end) */
	static bool ends_with (std::string const& s, std::string const& tail);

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
	std::shared_ptr<VELMOR::PannerShell> get_panner_shell () const { return _panner_shell; }

protected:
	/* a new editor for this widget, not yet shown; the base owns it */
	virtual PannerEditor* editor () = 0;

	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_key_release_event (GdkEventKey*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

	void value_change ();

	/* the theme's colours again, after the theme changed */
	virtual void reload_colors () = 0;

	bool bypassed () const;
	/* a drag of the panner's controls: begun, and ended (with any hold at a
	 * detent forgotten) */
	void start_drag ();
	void end_drag ();
	/* the step of a wheel turn or an arrow key: fine with the Primary modifier */
	static double step_for (guint state);
	/* a send's panner that follows its route's panner */
	bool linked () const;
	/* the small bold monospace font the widgets write their values in */
	static Pango::AttrList& value_font_attributes ();

	std::shared_ptr<VELMOR::PannerShell> _panner_shell;
	std::shared_ptr<VELMOR::Panner> _panner;
	ZELT::ScopedConnectionList _shell_connections;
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
