#pragma once

/* The console strip's switches: PraxelToggle (a lamp with a text beside it,
 * bound to one control: on while the control holds the toggle's active
 * value, a click flips it; with a bus index the click follows the mix-bus
 * assignment rules) and its styles (vertical, tiny, expand chevron, square,
 * solo), the labelled keys (PraxelButton; PraxelBigToggle, the solo and mute
 * keys that show implied states too; PraxelActionToggle, bound to a toggle
 * action) and the spill button. GUI thread only. */

#include <memory>
#include <string>

#include <gtkmm/action.h>
#include <sigc++/signal.h>

#include "zelt/controllable.h"
#include "zelt/signals.h"

#include "zedor2ezu/activatable.h"

#include "strips/console/praxel_widget.h"

// Made by the console sections as child canvas items (the section owns them).
class PraxelToggle : public PraxelWidget, public ZELT::ScopedConnectionList
{
public:
	PraxelToggle (VelmorCanvas::Item* parent);
	~PraxelToggle () override;

	// binds the toggle (null: none; clicks then do nothing); the control's
	// changes redraw it in the GUI thread
	virtual void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<ZELT::Controllable>);
	// the lamp and fill colours again from the theme (color_name + ": fill",
	// ": led active")
	virtual void color_handler ();
	// the canvas events: a release after the toggle's own press acts (see
	// release_step); double clicks are swallowed; entering gives the control
	// the GUI focus
	virtual bool event_handler (GdkEvent*);
	// the control to active_value, or to 0 when it holds it (no group)
	virtual void toggle_state ();
	/* 0 off, 1 partly on (drawn as an outline), 2 on */
	virtual int active_state () const;

	void update_display () override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	// handlers that return true take the click; the toggle then does nothing
	sigc::signal<bool, GdkEventButton*> signal_press;
	sigc::signal<bool, GdkEventButton*> signal_release;

	std::string text;
	// the theme colours' name prefix
	std::string color_name;
	double led_active_color[3];
	double fill_color[3];
	// the control value that means on (a bus toggle's bus number, 1 otherwise)
	float active_value;
	// the value last drawn
	float shown_value;
	// the mix bus a bus-assign toggle stands for (-1: an ordinary toggle)
	int bus_index;

protected:
	/* redraws when the control's interface position is not the one shown */
	void show_interface_value ();
	/* the drawing unit and the corner radius */
	float s () const { return unit (); }
	float radius (float h) const;
	// the click's action inside a touch: a bus-assign toggle of an ordinary
	// route sets every route's assignment with Primary+Tertiary, this bus only
	// with Primary, through its group otherwise; any other toggle toggles
	void release_step (GdkEventButton*);
	void draw_lamp (Cairo::RefPtr<Cairo::Context> const&, double l, double r, int state) const;
	sigc::connection _colors_connection;
};

// lamp_size in unscaled pixels
class PraxelVerticalToggle : public PraxelToggle
{
public:
	PraxelVerticalToggle (VelmorCanvas::Item* parent, int lamp_size) : PraxelToggle (parent), lamp_size (lamp_size) {}
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	int lamp_size;
};

// on at control value n
class PraxelSquareToggle : public PraxelToggle
{
public:
	PraxelSquareToggle (VelmorCanvas::Item* parent, int n) : PraxelToggle (parent) { active_value = n; }
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
};

/* A small round lamp (drawn flat with the flat-buttons option), lit while on;
 * the collapsed look of a section uses it for the section's in switch. Made
 * by the section, owned by it. */
class PraxelTinyToggle : public PraxelToggle
{
public:
	PraxelTinyToggle (VelmorCanvas::Item* parent) : PraxelToggle (parent) {}
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
};

// A chevron that opens and closes a section's extra rows; it has no control.
class PraxelExpandToggle : public PraxelToggle
{
public:
	PraxelExpandToggle (VelmorCanvas::Item* parent) : PraxelToggle (parent), expanded (false) {}
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	bool event_handler (GdkEvent*) override;
	void toggle_state () override {}
	/* Sets `expanded` and redraws; emits nothing. */
	void set_active (bool);
	// flips expanded and emits signal_expand (all: Primary+Tertiary held, for
	// every strip)
	void toggle (bool all);

	/* Despite its name, true while the section is folded: a click flips
	 * it and the section asks the route to fold when it is true. */
	bool expanded;
	sigc::signal<void, bool> signal_expand;
};

/* A round "S" switch ringed green while on (the surround master's speaker
 * solos). Made by its meter, owned by it. */
class PraxelSoloToggle : public PraxelToggle
{
public:
	PraxelSoloToggle (VelmorCanvas::Item* parent) : PraxelToggle (parent) {}
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
};

/* A labelled key: filled in the lamp colour while on, outlined while partly
 * on, square-cornered with the boxy-buttons option. `active` is the control
 * value that means on. */
class PraxelButton : public PraxelToggle
{
public:
	PraxelButton (VelmorCanvas::Item* parent, float active);
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
};

/* The mute or solo key of the fader and VCA sections: lit for the strip's own
 * state, outlined for one implied by other routes (soloed or muted by them),
 * by the same rules as the route buttons; it also redraws on solo isolate and
 * solo safe changes. The fader section takes its presses and releases for the
 * route buttons' gestures (signal_press, signal_release). */
class PraxelBigToggle : public PraxelButton
{
public:
	PraxelBigToggle (VelmorCanvas::Item* parent, bool shows_solo);
	void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<ZELT::Controllable>) override;
	void update_display () override;
	// the route buttons' states: 2 explicit, 1 implicit (soloed or muted by others)
	int active_state () const override;
	void update_solo_display ();

	bool shows_solo;
};

// A key bound to a toggle action instead of a control: lit while the action is
// active, redrawn when its state or sensitivity changes; button 1 activates it.
class PraxelActionToggle : public PraxelButton, public Zedor2ezu::Activatable
{
public:
	PraxelActionToggle (VelmorCanvas::Item* parent);
	void set_related_action (Glib::RefPtr<Gtk::Action>) override;
	void update_display () override;
	int active_state () const override;

private:
	bool button_release (GdkEventButton*);
	sigc::connection _toggled;
	sigc::connection _sensitive;
};

/* Shows the mixer's strips of one VCA or bus only, or all of them again. */
class PraxelSpillButton : public PraxelButton
{
public:
	PraxelSpillButton (VelmorCanvas::Item* parent);
	~PraxelSpillButton () override;
	void set_stripable (std::shared_ptr<VELMOR::Stripable> s) { _stripable = s; }
	// lit while the mixer spills this stripable
	int active_state () const override;
	void set_spill_state (std::shared_ptr<VELMOR::Stripable>);
	// spills this stripable in the mixer, or shows every strip again
	bool spill_press (GdkEventButton*);
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	std::string const& tooltip_text () const { return _tip; }

private:
	sigc::connection _spill_connection;
	std::string _tip;
};
