#pragma once

/* PraxelKnob: the rotary control of the console strip sections. Bound to
 * one engine control of a track or bus, it turns the control with vertical
 * drags and the scroll wheel, resets it with a double click, writes
 * automation through touch start and stop (moving the same parameter of the
 * selected and grouped strips with it), shows the value on the strip's
 * slate while it is handled and draws itself with the theme colours named
 * after it. A send knob may carry a pre/post switch and a second
 * ("concentric") control, the send pan, offered in a context menu.
 *
 * The family: the Qurn-style knob (another drawing), the threshold pointer,
 * the width, pan, EQ, filter and send knobs (their value texts). GUI thread
 * only. */

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include <gtkmm/menu.h>
#include <sigc++/trackable.h>

#include "zelt/controllable.h"
#include "zelt/signals.h"

#include "strips/console/praxel_widget.h"

/* Unbound (null control) its events do nothing. A value is written at once,
 * with the group disposition of the modifiers held (see knob_event); the knob
 * redraws when the engine reports a change. */
class PraxelKnob : public PraxelWidget, public ZELT::ScopedConnectionList
{
public:
	// reversed: dragging up (and scrolling up) turns the control down.
	// Made by the console sections as child canvas items, owned by the section.
	PraxelKnob (VelmorCanvas::Item* parent, bool reversed = false);
	~PraxelKnob () override;

	// binds the knob (null control: unbound, events do nothing); the stripable's
	// selection and gain groups move with it while it is touched
	void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<ZELT::Controllable>);
	// the send knob's second control (the send pan) and the control that says
	// whether the send follows the main pan (mode 0) or its own (1)
	void set_concentric_controllables (std::shared_ptr<ZELT::Controllable> mode, std::shared_ptr<ZELT::Controllable> concentric);
	// the same with the second control made only once it is needed (its mode
	// turned to the send's own pan, a drag or scroll of it, its menu): a
	// send's own pan costs the engine a pannable of its own
	void set_concentric_controllables (std::shared_ptr<ZELT::Controllable> mode, std::function<std::shared_ptr<ZELT::Controllable> ()> make_concentric);
	// the send's pre/post switch; set_presend_mode writes 1 pre, 0 post (and
	// set_concentric_mode 0 main pan, 1 send pan), through the route's group
	void set_presend_controllable (std::shared_ptr<ZELT::Controllable>);
	void set_presend_mode (int);
	void set_concentric_mode (int);
	// (re)makes the context menu of a knob with a concentric control; the knob owns it
	void build_send_mode_menu ();
	void color_handler ();

	void clear_connections () override;
	void update_display () override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	/* writes the slate text for a value; the buffer holds `size` bytes */
	virtual void slate_conversion_func (char* buf, size_t size, float value) const;
	// shows a control's value on the strip's slate (null: the knob's own);
	// gain-like controls in dB, the send pan in degrees (-90 to 90)
	virtual void update_slate (std::shared_ptr<ZELT::Controllable>);
	// a touch of an automation control, with the routes that share gain with the
	// knob's stripable moving along (stop_touch lets them go); other controls ignored
	virtual void start_touch (std::shared_ptr<ZELT::Controllable>);
	virtual void stop_touch (std::shared_ptr<ZELT::Controllable>);
	// Drags: 0.0025 of the interface range per pixel (a tenth with the fine
	// modifier), Tertiary drags the concentric control; double click resets to
	// the control's normal (Tertiary: flips the concentric mode); scrolls step 0.02
	// (fine 0.002, extra fine 0.0002) and turn Touch into Write. Shift writes
	// without the group (against it for a dragged fader).
	virtual bool knob_event (GdkEvent*);
	/* how far a pixel of a vertical drag turns the control (its interface
	 * range is 1), with the fine modifier held or not */
	virtual float drag_step (bool fine) const { return fine ? 0.00025f : 0.0025f; }
	/* the channel fader: drags and scrolls write the control's value */
	virtual bool is_fader () const { return false; }

	// the eleven scale texts drawn around the knob
	void set_legends (std::string const (&l)[11]);
	std::string _color_name;
	// a small random dimming of this knob's face (0.88 to 1), so that a row
	// of knobs does not look stamped out
	float _tint;

	// the control's interface value (0 to 1) as last drawn, and its normal's
	float display_value () const { return _display_value; }
	float normal_position () const { return _normal_position; }
	// null until the first context-menu click
	Gtk::Menu* send_mode_menu () const { return _send_mode_menu; }
	// made here if it was still to be made
	std::shared_ptr<ZELT::Controllable> concentric_control ();
	// whether the knob has a second control (made or still to be made)
	bool has_concentric () const { return _concentric_control || _make_concentric; }
	std::shared_ptr<ZELT::Controllable> concentric_mode_control () const { return _concentric_mode_control; }

protected:
	/* the group disposition a change is written with */
	ZELT::Controllable::GroupControlDisposition disposition () const;
	// either Shift key is down now
	static bool shift_held ();
	// binds one of the extra controls, dropping the old one's connection
	void rebind (std::shared_ptr<ZELT::Controllable>& member, ZELT::ScopedConnection&, std::shared_ptr<ZELT::Controllable>);

	// the control's rotary interface mapping (pan, width) rather than its fader one
	bool _rotary;
	bool _reversed;
	// the pointer's last y during a drag (pixels)
	float _last_y;
	std::list<std::pair<float, std::string>> _scale_marks;
	std::string _legends[11];
	float _display_value;
	float _normal_position;
	Gtk::Menu* _send_mode_menu;
	std::shared_ptr<ZELT::Controllable> _presend_control;
	ZELT::ScopedConnection _presend_connection;
	std::shared_ptr<ZELT::Controllable> _concentric_mode_control;
	ZELT::ScopedConnection _concentric_mode_connection;
	std::shared_ptr<ZELT::Controllable> _concentric_control;
	ZELT::ScopedConnection _concentric_connection;
	/* makes _concentric_control on its first need (empty once made) */
	std::function<std::shared_ptr<ZELT::Controllable> ()> _make_concentric;
	float _concentric_value;
	float _concentric_mode_value;
	float _presend_value;
	/* the control a press touched (released on the matching release) */
	std::shared_ptr<ZELT::Controllable> _touched;
	sigc::connection _colors_connection;
};

// The same knob with another face.
class PraxelQurnKnob : public PraxelKnob
{
public:
	PraxelQurnKnob (VelmorCanvas::Item* parent, bool reversed = false) : PraxelKnob (parent, reversed) {}
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
};

/* A vertical threshold pointer sliding in a slot (flat side left with the
 * side flag, else mirrored). */
class PraxelThresh : public PraxelKnob
{
public:
	PraxelThresh (VelmorCanvas::Item* parent, bool side) : PraxelKnob (parent, false), _side (side) {}
	void update_display () override;
	/* the pointer follows the mouse: a pixel of drag moves it a pixel of
	 * its travel (a tenth with the fine modifier) */
	float drag_step (bool fine) const override;
	/* the pixels the pointer travels from the bottom of its slot to the top */
	double pointer_travel () const;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

protected:
	bool _side;
};

// stereo width; the slate shows percent of the interface value
class PraxelWidthKnob : public PraxelKnob
{
public:
	PraxelWidthKnob (VelmorCanvas::Item* parent) : PraxelKnob (parent, false) { _rotary = true; }
	void slate_conversion_func (char*, size_t, float) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
};

// the slate shows degrees, -90 to 90
class PraxelPanKnob : public PraxelKnob
{
public:
	PraxelPanKnob (VelmorCanvas::Item* parent) : PraxelKnob (parent, false) { _rotary = true; }
	void slate_conversion_func (char*, size_t, float) const override;
};

/* The K7W EQ's frequency and gain knobs: the plain knob under a name of its
 * own, adding no behaviour (the slate shows the control's own text). */
class Praxel_EQ_Knob : public PraxelKnob
{
public:
	Praxel_EQ_Knob (VelmorCanvas::Item* parent) : PraxelKnob (parent, false) {}
};

// kind: 0 the EQ's high-pass, 1 its low-pass; the slate shows the control's own text
class Praxel_Filter_Knob : public PraxelKnob
{
public:
	Praxel_Filter_Knob (VelmorCanvas::Item* parent, int kind) : PraxelKnob (parent, false), _filter_kind (kind) {}
	void slate_conversion_func (char*, size_t, float) const override;
	int filter_kind () const { return _filter_kind; }

private:
	int _filter_kind;
};

// send: the index of the mix-bus send it turns
class PraxelSendKnob : public PraxelKnob
{
public:
	PraxelSendKnob (VelmorCanvas::Item* parent, int send) : PraxelKnob (parent, false), _send (send) {}
	void slate_conversion_func (char*, size_t, float) const override;
	int send_index () const { return _send; }

private:
	int _send;
};
