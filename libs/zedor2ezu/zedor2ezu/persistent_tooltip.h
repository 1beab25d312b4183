#pragma once

#include <string>

#include <gdk/gdk.h>
#include <pangomm/fontdescription.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

namespace Gtk {
class Label;
class Widget;
class Window;
}

namespace Zedor2ezu {

/** A tooltip that stays up while its target is dragged (for example the value of a
 *  fader being moved) and follows the text set while it is shown.
 *
 *  Shown after a short delay when the pointer rests on the target, or at once when a
 *  drag begins (if `draggable`); placed under the target, `margin_y` pixels below it. */
class PersistentTooltip : public sigc::trackable
{
public:
	PersistentTooltip(Gtk::Widget* target, bool draggable = false, int margin_y = 0);
	virtual ~PersistentTooltip();

	void set_tip(std::string const& text);
	std::string const& tip() const { return _tip; }
	void set_font(Pango::FontDescription const&);
	void set_center_alignment(bool);

	/** Whether the target is being dragged (the tooltip then stays). */
	virtual bool dragging() const { return _maybe_dragging; }

	bool tooltip_shown() const;
	void show();
	void hide();

	/** Program-wide switch. */
	static void set_tooltips_enabled(bool);
	static bool tooltips_enabled() { return _tooltips_enabled; }

private:
	bool timeout();
	bool enter(GdkEventCrossing*);
	bool leave(GdkEventCrossing*);
	bool press(GdkEventButton*);
	bool release(GdkEventButton*);
	void target_destroyed();

	Gtk::Widget* _target;
	Gtk::Window* _window;
	Gtk::Label* _label;
	bool _draggable;
	bool _maybe_dragging;
	bool _align_to_center;
	int _margin_y;
	std::string _tip;
	Pango::FontDescription _font;
	sigc::connection _timeout;
	static bool _tooltips_enabled;
	static unsigned int _tooltip_timeout;
};

} // namespace Zedor2ezu
