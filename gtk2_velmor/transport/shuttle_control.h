#pragma once

/* The shuttle slider of the transport bar: a press plays forwards or
 * backwards at a speed that grows with the knob's distance from the centre,
 * following the pointer; the release goes back to the speed the drag began
 * with. It shows the engine's speed as the knob's place, keeps a speed
 * display up to date, and carries the varispeed button and dialog. */

#include <memory>

#include <cairomm/pattern.h>

#include "zelt/controllable.h"
#include "zelt/signals.h"

#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "widgets/binding_proxy.h"
#include "widgets/cairo_widget.h"
#include "widgets/velmor_button.h"

#include "transport/varispeed_dialog.h"

namespace Gtk {
class Menu;
}

/* The speed display beside the shuttle; its context menu picks percent or semitones. */
class ShuttleInfoButton : public VelmorWidgets::VelmorButton, public VELMOR::SessionHandlePtr
{
public:
	// Follows the engine option "shuttle-units" (GUI thread).
	ShuttleInfoButton ();
	~ShuttleInfoButton () override;

	// A change of the units resizes the button and drops the menu, rebuilt on
	// the next context click.
	void parameter_changed (std::string);
	// Sets the engine option (ignored while the menu is built).
	void set_shuttle_units (VELMOR::ShuttleUnits);
	void build_disp_context_menu ();

protected:
	bool on_button_press_event (GdkEventButton*) override;

private:
	// owned here, null until the first context click
	Gtk::Menu* _units_menu;
	ZELT::ScopedConnection _config_connection;
	bool _ignore_change;
};

/* The shuttle knob of the transport bar: dragging (or scrolling) sets the transport
 * speed, forwards or backwards up to "shuttle-max-speed", in percent or semitones;
 * letting go goes back to the speed before the drag (stopped when it was still).
 * A widget of the application bar; GUI thread. */
class ShuttleControl : public CairoWidget, public VELMOR::SessionHandlePtr
{
public:
	ShuttleControl ();
	~ShuttleControl () override;

	// Registers the shuttle's controllable with the session and follows its
	// options; without a session the shuttle and the varispeed button are
	// insensitive and the dialog hidden.
	void set_session (VELMOR::Session*) override;
	// The knob follows the engine's actual speed; redrawn only when it moved
	// visibly.
	void map_transport_state ();

	ShuttleInfoButton& info_button () { return _info_button; }
	VelmorWidgets::VelmorButton& vari_button () { return _vari_button; }
	VarispeedDialog& varispeed_dialog () { return _varispeed_dialog; }

	/* asks the session for the speed the knob's fraction means (at most once a cycle
	 * unless `force`) */
	void use_shuttle_fract (bool force, bool zero_ok = false);
	// The fraction, -1 to 1, is clamped; a non-zero speed starts the transport,
	// and zero stops it only with `zero_ok`. `mouse_shuttle` takes the fraction
	// from a pointer x (the centre is 0).
	void set_shuttle_fract (double, bool zero_ok = false);
	void mouse_shuttle (double x, bool force);
	double shuttle_fract () const { return _shuttle_fract; }
	float max_speed () const { return _shuttle_max_speed; }

	/* The knob's fraction for a speed under the units and maximum. */
	static float speed_to_fract (double speed, float max_speed, VELMOR::ShuttleUnits);
	/* The speed a fraction asks for. */
	static float fract_to_speed (float fract, float max_speed, VELMOR::ShuttleUnits);
	/* Semitones of a speed by the fast logarithm; sets reverse for negative speeds. */
	static int speed_as_semitones (float, bool& reverse);
	/* The speed display's text. */
	static std::string speed_display_text (float actual, float default_speed, VELMOR::ShuttleUnits);

	// Sets the engine option "shuttle-max-speed" (ignored while the menu is
	// built); a rolling transport is capped at the new maximum.
	void set_shuttle_max_speed (float);
	// The shuttle is unusable while an outside master drives the transport
	// ("external-sync"); a running drag then ends.
	void parameter_changed (std::string);
	void set_colors ();
	// The varispeed button blinks while a default speed other than 1 is set.
	void do_blink (bool);
	// Shows or hides the varispeed dialog (hidden while a varispeed is in
	// effect); the wheel on the button shows it and changes the speed by a
	// semitone (a half or a tenth with the fine modifiers).
	void varispeed_button_clicked ();
	bool varispeed_button_scroll_event (GdkEventScroll*);
	// The maximum speeds the engine's "max-transport-speed" allows.
	void build_shuttle_context_menu ();

	// The shuttle as a bindable control: -1 to 1 for full speed back to full
	// speed forward.
	class ShuttleControllable : public ZELT::Controllable
	{
	public:
		ShuttleControllable (ShuttleControl&);
		void set_value (double, ZELT::Controllable::GroupControlDisposition) override;
		double get_value () const override;
		double lower () const override { return -1.0; }
		double upper () const override { return 1.0; }
		double normal () const override { return 0.0; }

	private:
		ShuttleControl& _sc;
	};

	std::shared_ptr<ShuttleControllable> controllable () const { return _controllable; }

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

protected:
	void on_size_allocate (Gtk::Allocation&) override;
	// A first-button press starts a drag from the pointer's place (the Tertiary
	// modifier resets the speed instead); the release goes back to the speed at
	// the press, or stops.
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

private:
	bool _hovering;
	float _shuttle_max_speed;
	float _last_drawn_fract;
	bool _dragging;
	double _speed_at_press;
	float _shuttle_fract;
	std::shared_ptr<ShuttleControllable> _controllable;
	Cairo::RefPtr<Cairo::LinearGradient> _knob_pattern;
	// when the last speed was requested: at most one request per engine cycle
	int64_t _last_request_usecs;
	ZELT::ScopedConnection _config_connection;
	ZELT::ScopedConnection _resampler_connection;
	ShuttleInfoButton _info_button;
	// owned here, rebuilt after the maximum speed changes
	Gtk::Menu* _shuttle_menu;
	VelmorWidgets::BindingProxy _binding_proxy;
	float _bg_red, _bg_green, _bg_blue;
	VarispeedDialog _varispeed_dialog;
	VelmorWidgets::VelmorButton _vari_button;
	bool _ignore_menu_change;
	sigc::connection _colors_connection;
	sigc::connection _blink_connection;

	VELMOR::ShuttleUnits units () const;
	void end_drag ();
	int knob_width () const;
};
