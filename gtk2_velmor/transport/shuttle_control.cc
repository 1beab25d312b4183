/*
 * Turns pointer positions and option changes into transport speed requests, and draws the engine's
 * speed back as a knob and a text. The shared state is _shuttle_fract, the knob's place: input
 * writes it and use_shuttle_fract clamps it, limits the rate and asks the session for a speed,
 * while map_transport_state overwrites it from the engine's actual speed. Menu choices make a
 * round trip: they write the engine configuration, and its change signal brings the value back to
 * parameter_changed, which updates the widget. The text beside the slider is set as part of
 * drawing the knob.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/radiomenuitem.h>

#include "zelt/i18n.h"
#include "zelt/pthread_utils.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

#include "zedor2ezu/cairo_theme.h"
#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_icon.h"

#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "transport/shuttle_control.h"

using namespace VelmorWidgets;

namespace {
// Far outside the range of a fraction, so the first comparison in map_transport_state finds a
// large difference and draws.
const float never_drawn = -100000000.0f;
}

/* ---- the speed display */

ShuttleInfoButton::ShuttleInfoButton ()
	: _units_menu (nullptr)
	, _ignore_change (false)
{
	set_layout_font (UIConfiguration::instance ().get_normal_font ());
	set_tooltip (*this, _("Speed Display (Context-click for options)"));
	set_visual_state (Zedor2ezu::NoVisualState);
	set_elements (VelmorButton::Element (4));
	// The signal connected below reports later changes, so the present units have to be applied
	// once by hand.
	parameter_changed ("shuttle-units");
	VELMOR::Config->ParameterChanged.connect (_config_connection, ZELT::invalidator (*this),
	                                          std::bind (&ShuttleInfoButton::parameter_changed, this, std::placeholders::_1),
	                                          Zedor2ezu::UI::instance ());
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
}

ShuttleInfoButton::~ShuttleInfoButton ()
{
	delete _units_menu;
}

void
ShuttleInfoButton::parameter_changed (std::string p)
{
	if (p != "shuttle-units") {
		return;
	}
	delete _units_menu;
	_units_menu = nullptr;
	// The sizing samples have the shape of the texts speed_display_text makes for the same units;
	// a change of the formats there needs a matching one here.
	if (VELMOR::Config->get_shuttle_units () == VELMOR::Semitones) {
		set_sizing_text (ZELT::sgettext (_("LogestShuttle|> +00 st")));
	} else {
		set_sizing_text (ZELT::sgettext (_("LogestShuttle|> 888.9%")));
	}
}

void
ShuttleInfoButton::set_shuttle_units (VELMOR::ShuttleUnits s)
{
	// Marking the current item in build_disp_context_menu activates it, and without this test that
	// would write the option back.
	if (_ignore_change) {
		return;
	}
	VELMOR::Config->set_shuttle_units (s);
}

void
ShuttleInfoButton::build_disp_context_menu ()
{
	const bool was = _ignore_change;
	_ignore_change = true;
	_units_menu = new Gtk::Menu;
	Gtk::RadioMenuItem::Group g;
	// The items are managed, so they belong to the menu and go when it is deleted.
	Gtk::RadioMenuItem* pc = Gtk::manage (new Gtk::RadioMenuItem (g, _("Percent")));
	Gtk::RadioMenuItem* st = Gtk::manage (new Gtk::RadioMenuItem (g, _("Semitones")));
	// Switching a radio group activates the item that loses the mark as well as the one that gains
	// it; the get_active test lets just the new choice write the option.
	pc->signal_activate ().connect ([this, pc] () { if (pc->get_active ()) set_shuttle_units (VELMOR::Percentage); });
	st->signal_activate ().connect ([this, st] () { if (st->get_active ()) set_shuttle_units (VELMOR::Semitones); });
	_units_menu->append (*pc);
	_units_menu->append (*st);
	if (VELMOR::Config->get_shuttle_units () == VELMOR::Percentage) {
		pc->set_active (true);
	} else {
		st->set_active (true);
	}
	_units_menu->show_all ();
	_ignore_change = was;
}

bool
ShuttleInfoButton::on_button_press_event (GdkEventButton* ev)
{
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		if (!_units_menu) {
			build_disp_context_menu ();
		}
		_units_menu->popup (ev->button, ev->time);
	}
	// The base class handler is not called, so a plain click has no effect on the display.
	return true;
}

/* ---- the controllable */

ShuttleControl::ShuttleControllable::ShuttleControllable (ShuttleControl& s)
	: ZELT::Controllable ("Shuttle")
	, _sc (s)
{
}

void
ShuttleControl::ShuttleControllable::set_value (double val, ZELT::Controllable::GroupControlDisposition)
{
	_sc.set_shuttle_fract ((val - lower ()) / (upper () - lower ()), true);
}

double
ShuttleControl::ShuttleControllable::get_value () const
{
	return lower () + (upper () - lower ()) * _sc.shuttle_fract ();
}

/* ---- the slider */

ShuttleControl::ShuttleControl ()
	: _hovering (false)
	, _last_drawn_fract (never_drawn)
	, _dragging (false)
	, _speed_at_press (0)
	, _shuttle_fract (0)
	, _last_request_usecs (0)
	, _shuttle_menu (nullptr)
	, _bg_red (0), _bg_green (0), _bg_blue (0)
	, _vari_button (VelmorButton::default_elements)
	, _ignore_menu_change (false)
{
	_controllable.reset (new ShuttleControllable (*this));
	_binding_proxy.set_controllable (_controllable);

	set_tooltip (*this, _("Shuttle speed control (Context-click for options)"));
	set_can_focus (true);
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
	set_name ("ShuttleControl");
	ensure_style ();

	/* the stored maximum, snapped down to a step of the menu (8 not among them) */
	const float opt = VELMOR::Config->get_shuttle_max_speed ();
	const float maxt = VELMOR::Config->get_max_transport_speed ();
	// Stored 5 with an engine limit of 8 gives 4, and stored 1.8 gives 1.5. A value at or above
	// the limit takes the limit itself, even where that is no step of the menu. The configuration
	// keeps its own value.
	if (opt >= maxt) {
		_shuttle_max_speed = maxt;
	} else if (opt >= 6.f) {
		_shuttle_max_speed = 6.f;
	} else if (opt >= 4.f) {
		_shuttle_max_speed = 4.f;
	} else if (opt >= 3.f) {
		_shuttle_max_speed = 3.f;
	} else if (opt >= 2.f) {
		_shuttle_max_speed = 2.f;
	} else {
		_shuttle_max_speed = 1.5f;
	}

	Zedor2ezu::UI* gui = Zedor2ezu::UI::instance ();
	VELMOR::Config->ParameterChanged.connect (_config_connection, ZELT::invalidator (*this), std::bind (&ShuttleControl::parameter_changed, this, std::placeholders::_1), gui);
	// A change of the resampler is passed on as "external-sync" because that branch also looks at
	// the resampler latency and decides anew whether the shuttle is usable.
	VELMOR::Port::ResamplerQualityChanged.connect (_resampler_connection, ZELT::invalidator (*this), std::bind (&ShuttleControl::parameter_changed, this, std::string ("external-sync")), gui);
	_colors_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &ShuttleControl::set_colors));
	_blink_connection = Timers::blink_connect (sigc::mem_fun (*this, &ShuttleControl::do_blink));

	_vari_button.set_name ("vari button");
	set_tooltip (_vari_button, _("Varispeed: change the default playback and recording speed"));
	_vari_button.set_text (ZELT::sgettext (_("VariSpeed|VS")));
	_vari_button.signal_clicked.connect (sigc::mem_fun (*this, &ShuttleControl::varispeed_button_clicked));
	// Connected ahead of the button's default handler; the slot returns true, so the wheel does
	// nothing else there.
	_vari_button.signal_scroll_event ().connect (sigc::mem_fun (*this, &ShuttleControl::varispeed_button_scroll_event), false);
	set_colors ();
}

ShuttleControl::~ShuttleControl ()
{
	_colors_connection.disconnect ();
	_blink_connection.disconnect ();
	delete _shuttle_menu;
}

VELMOR::ShuttleUnits
ShuttleControl::units () const
{
	// A value other than semitones counts as percent, so the code below has two cases to handle.
	return VELMOR::Config->get_shuttle_units () == VELMOR::Semitones ? VELMOR::Semitones : VELMOR::Percentage;
}

// The inverse of fract_to_speed. Speed -2 with a maximum of 8 is a quarter of the range: -0.5 in
// percent, where the knob follows a square root, and -0.25 in semitones, where it is linear. The
// result is not clamped, so a speed above the maximum gives more than 1.
float
ShuttleControl::speed_to_fract (double speed, float max_speed, VELMOR::ShuttleUnits u)
{
	const float s = (float) speed;
	if (fabsf (s) <= 4.440892e-16f) {
		return 0.f;
	}
	const float q = s / max_speed;
	if (u == VELMOR::Semitones) {
		return q;
	}
	// The root is taken of the magnitude and the sign put back, since a negative quotient has no
	// real root.
	return q >= 0 ? sqrtf (q) : -sqrtf (-q);
}

float
ShuttleControl::fract_to_speed (float f, float max_speed, VELMOR::ShuttleUnits u)
{
	if (u == VELMOR::Semitones) {
		return f * max_speed;
	}
	// A square that keeps its sign: -0.5 with a maximum of 8 gives -2. Speeds near the centre are
	// spread over more of the travel than those near the ends.
	return f * fabsf (f) * max_speed;
}

// Twelve semitones are one doubling, so the result is 12 times log2 of the magnitude: speed 2
// gives 12, 0.5 gives -12 and 1.5 gives 7. Zero has no logarithm and returns 0, the same as normal
// speed, so a caller must tell the two apart itself.
int
ShuttleControl::speed_as_semitones (float speed, bool& reverse)
{
	reverse = speed < 0;
	float v = fabsf (speed);
	if (v <= 0) {
		return 0;
	}
	/* a fast log2: the exponent, and a quadratic through the significand */
	union {
		float f;
		int32_t i;
	} u;
	// Reads the bits as an IEEE single: the exponent is taken out, then replaced by 127 so that
	// the significand m lies from 1 up to 2.
	u.f = v;
	const int e = (u.i >> 23) & 0xff;
	u.i = (u.i & ~(0xff << 23)) | (127 << 23);
	const float m = u.f;
	// The quadratic gives 1 at m = 1 and 2 at m = 2, one more than the logarithm; hence 128 is
	// subtracted instead of the exponent bias 127. For speed 2, e is 128 and m is 1, which gives
	// 1.
	const float l2 = ((-1.0f / 3.0f) * m + 2.0f) * m - 2.0f / 3.0f + (float) (e - 128);
	return (int) lround (12.0 * (double) l2);
}

std::string
ShuttleControl::speed_display_text (float a, float d, VELMOR::ShuttleUnits u)
{
	char buf[32];
	if (a == 1.0f) {
		return _("Play");
	}
	if (d == 1.0f && a == 0.0f) {
		return _("Stop");
	}
	// A standing transport with a varispeed set shows the speed it would start with: actual 0 and
	// default 0.5 read "> 50.0%" in percent.
	const float v = a == 0.0f ? d : a;
	const bool fwd = v >= 0;
	if (u == VELMOR::Semitones) {
		bool rev;
		// The magnitude is passed, so rev stays false; the direction is shown by the arrow chosen
		// from fwd. Speed -2 reads "< +12 st".
		const int n = speed_as_semitones (fabsf (v), rev);
		snprintf (buf, sizeof (buf), fwd ? _("> %+2d st") : _("< %+2d st"), n);
	} else {
		snprintf (buf, sizeof (buf), fwd ? "> %.1f%%" : "< %.1f%%", fabsf (v) * 100.f);
	}
	return buf;
}

int
ShuttleControl::knob_width () const
{
	// Drawing and pointer input both take the knob's width from here, which keeps the knob centred
	// under the pointer.
	return (int) lround (get_height () * 0.5);
}

void
ShuttleControl::set_session (VELMOR::Session* s)
{
	// Comes first because the code below tests and uses the _session it sets.
	SessionHandlePtr::set_session (s);
	if (_session) {
		_varispeed_dialog.set_session (_session);
		_session->add_controllable (_controllable);
		_info_button.set_session (_session);
		_session->config.ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), std::bind (&ShuttleControl::parameter_changed, this, std::placeholders::_1), Zedor2ezu::UI::instance ());
		// Not a real change: it works out the sensitivity for the new session.
		parameter_changed ("external-sync");
	} else {
		_varispeed_dialog.hide ();
		_vari_button.set_sensitive (false);
		set_sensitive (false);
	}
}

void
ShuttleControl::map_transport_state ()
{
	const double s = _session ? _session->actual_speed () : 0.0;
	_shuttle_fract = speed_to_fract (s, _shuttle_max_speed, units ());
	// Compared with the fraction last drawn, not the last one set, so slow drifts add up until
	// they show. With 200 pixels of travel, 0.005 is half a pixel.
	if (fabsf (_shuttle_fract - _last_drawn_fract) >= 0.005f) {
		queue_draw ();
	}
}

void
ShuttleControl::use_shuttle_fract (bool force, bool zero_ok)
{
	const int64_t now = ZELT::get_microseconds ();
	_shuttle_fract = std::max (-1.f, std::min (1.f, _shuttle_fract));
	if (!force) {
		VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
		// A request dropped here leaves the new fraction in place. With a cycle of 1024 samples at
		// 48 kHz, motion events less than about 21 ms after the last request are skipped.
		if (e && now - _last_request_usecs < (int64_t) e->usecs_per_cycle ()) {
			return;
		}
	}
	_last_request_usecs = now;
	const float speed = fract_to_speed (_shuttle_fract, _shuttle_max_speed, units ());
	if (!_session) {
		return;
	}
	/* (a bound controller moves the shuttle too): without the resampler it
	 * asks for no speed but a stop or the normal one */
	if (VELMOR::Port::_resampler_latency == 0 && speed != 0 && std::fabs (speed) != 1.f) {
		return;
	}
	if (zero_ok) {
		_session->request_transport_speed (speed, VELMOR::TRS_UI);
	} else {
		_session->request_transport_speed_nonzero (speed, VELMOR::TRS_UI);
	}
	// Speed and motion are separate requests. A drag across the centre gives speed 0 without
	// zero_ok, so neither roll nor stop is asked for and the transport is not halted on the way to
	// the other direction.
	if (speed != 0 && !_session->transport_state_rolling ()) {
		_session->request_roll (VELMOR::TRS_UI);
	} else if (speed == 0 && zero_ok && _session->transport_state_rolling ()) {
		_session->request_stop (false, false, VELMOR::TRS_UI);
	}
}

void
ShuttleControl::set_shuttle_fract (double f, bool zero_ok)
{
	_shuttle_fract = (float) f;
	use_shuttle_fract (false, zero_ok);
}

void
ShuttleControl::mouse_shuttle (double x, bool force)
{
	const double w = get_width ();
	const double g = knob_width ();
	const double half = w / 2.0;
	double d = x - half;
	d = std::max (-half, std::min (half, d));
	// The travel is the width less one knob, the same as in render. Width 220 and knob 20: x = 160
	// is 50 from the centre and gives 0.5. At the very edge the result is 1.1, which
	// use_shuttle_fract clamps to 1.
	_shuttle_fract = (float) (2.0 * d / (w - g));
	use_shuttle_fract (force, false);
}

bool
ShuttleControl::on_button_press_event (GdkEventButton* ev)
{
	if (!_session) {
		return true;
	}
	// The binding proxy is asked first, so a press it takes for itself starts no drag.
	if (_binding_proxy.button_press_handler (ev)) {
		return true;
	}
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		if (!_shuttle_menu) {
			build_shuttle_context_menu ();
		}
		_shuttle_menu->popup (ev->button, ev->time);
		return true;
	}
	if (ev->button != 1) {
		return true;
	}
	if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::TertiaryModifier)) {
		_session->reset_transport_speed (VELMOR::TRS_UI);
		return true;
	}
	add_modal_grab ();
	_dragging = true;
	// Must be read before mouse_shuttle asks for a new speed, or the release would return to the
	// dragged speed.
	_speed_at_press = _session->actual_speed ();
	// Forced, so that a press soon after another request is not dropped by the rate limit.
	mouse_shuttle (ev->x, true);
	// Keeps motion and the release coming here when the pointer leaves the slider; end_drag gives
	// the grab back.
	gdk_pointer_grab (ev->window, false, GdkEventMask (GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK), nullptr, nullptr, ev->time);
	return true;
}

bool
ShuttleControl::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!_session || !_dragging) {
		return true;
	}
	mouse_shuttle (ev->x, false);
	return true;
}

// Undoes both grabs of the press but asks for no speed: the release handler does that itself, and
// the "external-sync" branch leaves the speed alone.
void
ShuttleControl::end_drag ()
{
	_dragging = false;
	remove_modal_grab ();
	gdk_pointer_ungrab (GDK_CURRENT_TIME);
}

bool
ShuttleControl::on_button_release_event (GdkEventButton* ev)
{
	// The _dragging test also drops a release whose press opened the menu or went to the binding
	// proxy, or whose drag was already ended by parameter_changed.
	if (!_session || ev->button != 1 || !_dragging) {
		return true;
	}
	end_drag ();
	if (_speed_at_press != 0) {
		_session->request_transport_speed (_speed_at_press, VELMOR::TRS_UI);
	} else {
		_session->request_stop (false, false, VELMOR::TRS_UI);
	}
	return true;
}

bool
ShuttleControl::on_enter_notify_event (GdkEventCrossing* ev)
{
	_hovering = true;
	if (UIConfiguration::instance ().get_widget_prelight ()) {
		queue_draw ();
	}
	return CairoWidget::on_enter_notify_event (ev);
}

bool
ShuttleControl::on_leave_notify_event (GdkEventCrossing* ev)
{
	_hovering = false;
	if (UIConfiguration::instance ().get_widget_prelight ()) {
		queue_draw ();
	}
	return CairoWidget::on_leave_notify_event (ev);
}

void
ShuttleControl::set_shuttle_max_speed (float s)
{
	if (_ignore_menu_change) {
		return;
	}
	// _shuttle_max_speed is not touched here; it follows when the signal reaches
	// parameter_changed, as for a change made elsewhere.
	VELMOR::Config->set_shuttle_max_speed (s);
}

void
ShuttleControl::parameter_changed (std::string p)
{
	if (p == "shuttle-units") {
		// The speed is unchanged but its place is not: 0.5 with a maximum of 2 sits at 0.5 in
		// percent and at 0.25 in semitones.
		map_transport_state ();
	} else if (p == "shuttle-max-speed") {
		_shuttle_max_speed = VELMOR::Config->get_shuttle_max_speed ();
		_last_drawn_fract = never_drawn;
		// Has to run before the request below, so that the fraction is measured against the new
		// maximum. Rolling at 4 with a new maximum of 3 gives about 1.15, clamped to 1, which asks
		// for 3; speed 2 maps to about 0.82 and back to 2.
		map_transport_state ();
		/* a transport that runs faster is capped at the new maximum; one
		 * that stands is left standing (the request would start it) */
		if (_session && _session->transport_state_rolling ()) {
			use_shuttle_fract (true, false);
		}
		delete _shuttle_menu;
		_shuttle_menu = nullptr;
	} else if (p == "external-sync") {
		/* an outside master moves the transport, and without the ports'
		 * resampler there is no vari-speed */
		const bool usable = _session && !_session->config.get_external_sync () && VELMOR::Port::_resampler_latency != 0;
		if (usable) {
			_vari_button.set_sensitive (true);
			set_sensitive (true);
		} else {
			_varispeed_dialog.hide ();
			_vari_button.set_sensitive (false);
			// Done before the widget turns insensitive, since it would then get no release event
			// to give the grabs back.
			if (_dragging) {
				end_drag ();
			}
			set_sensitive (false);
		}
	}
}

void
ShuttleControl::set_colors ()
{
	// The colour is packed as red, green, blue, alpha from the top byte down, and alpha is
	// ignored: 0x336699ff gives 0.2, 0.4, 0.6.
	const uint32_t c = UIConfiguration::instance ().color ("shuttle bg");
	_bg_red = ((c >> 24) & 0xff) / 255.f;
	_bg_green = ((c >> 16) & 0xff) / 255.f;
	_bg_blue = ((c >> 8) & 0xff) / 255.f;
}

void
ShuttleControl::on_size_allocate (Gtk::Allocation& a)
{
	_knob_pattern.clear ();
	CairoWidget::on_size_allocate (a);
	// The gradient runs over the height in pixels, so each allocation needs a new one. A full
	// channel of 255 goes from about 0.64 at the top to 1 at 0.4 of the height and about 0.5 at
	// the bottom.
	_knob_pattern = Cairo::LinearGradient::create (0, 0, 0, a.get_height ());
	const uint32_t c = UIConfiguration::instance ().color ("shuttle");
	const double r = (c >> 24) & 0xff, g = (c >> 16) & 0xff, b = (c >> 8) & 0xff;
	_knob_pattern->add_color_stop_rgb (0.0, r * 0.0025, g * 0.0025, b * 0.0025);
	_knob_pattern->add_color_stop_rgb (0.4, r / 255.0, g / 255.0, b / 255.0);
	_knob_pattern->add_color_stop_rgb (1.0, r / 512.0, g / 512.0, b / 512.0);
}

void
ShuttleControl::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	const int w = get_width ();
	const int h = get_height ();
	const int g = knob_width ();
	const bool prelight = UIConfiguration::instance ().get_widget_prelight () && _hovering;

	cr->set_line_cap (Cairo::LINE_CAP_ROUND);
	cr->set_line_width (3);
	cr->move_to (3, h / 2);
	cr->line_to (w - 3, h / 2);
	cr->set_source_rgb (_bg_red, _bg_green, _bg_blue);
	// The path is kept for the highlight to stroke again; begin_new_path drops it when there is no
	// highlight, so it does not join the knob's shape.
	cr->stroke_preserve ();
	if (prelight) {
		cr->set_source_rgba (1, 1, 1, 0.15);
		cr->stroke ();
	}
	cr->begin_new_path ();

	// The engine may run faster than the shuttle's maximum; the knob then rests at the end of its
	// travel.
	const float f = std::max (-1.f, std::min (1.f, _shuttle_fract));
	const double x = (w - g) * (f + 1) / 2.0;
	Zedor2ezu::rounded_rectangle (cr, x, 0, g, h, 5);
	cr->set_source_rgb (0, 0, 0);
	cr->fill ();
	Zedor2ezu::rounded_rectangle (cr, x + 1, 1, g - 2, h - 2, 3.5);
	if (Zedor2ezu::CairoTheme::flat_buttons () || !_knob_pattern) {
		const uint32_t c = UIConfiguration::instance ().color ("shuttle");
		cr->set_source_rgb (((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0);
	} else {
		cr->set_source (_knob_pattern);
	}
	cr->fill_preserve ();
	if (prelight) {
		cr->set_source_rgba (1, 1, 1, 0.15);
		cr->fill ();
	}
	cr->begin_new_path ();

	// Without a session these values give "Stop". The display changes when the slider is drawn, so
	// whatever should update the text must queue a redraw.
	const float a = _session ? (float) _session->actual_speed () : 0.f;
	const float d = _session ? (float) _session->default_play_speed () : 1.f;
	_info_button.set_text (speed_display_text (a, d, units ()), false);
	// Stored unclamped, like the value map_transport_state compares it with.
	_last_drawn_fract = _shuttle_fract;
}

void
ShuttleControl::build_shuttle_context_menu ()
{
	const bool was = _ignore_menu_change;
	_ignore_menu_change = true;
	delete _shuttle_menu;
	_shuttle_menu = new Gtk::Menu;
	Gtk::MenuItem* top = Gtk::manage (new Gtk::MenuItem (_("Maximum speed")));
	Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
	top->set_submenu (*sub);
	_shuttle_menu->append (*top);
	Gtk::RadioMenuItem::Group group;
	const float maxt = VELMOR::Config->get_max_transport_speed ();
	std::vector<std::pair<char const*, float>> items;
	// With an engine limit of 4 the menu offers 4, 3, 2 and 1.5. The item added after the loop
	// keeps the menu from being empty when the limit is below 2.
	for (auto v : { std::make_pair ("8", 8.f), std::make_pair ("6", 6.f), std::make_pair ("4", 4.f), std::make_pair ("3", 3.f), std::make_pair ("2", 2.f) }) {
		if (maxt >= v.second) {
			items.push_back (v);
		}
	}
	if (maxt >= 1.5f) {
		items.push_back (std::make_pair ("1.5", 1.5f));
	} else {
		items.push_back (std::make_pair ("1", 1.f));
	}
	for (auto const& it : items) {
		Gtk::RadioMenuItem* mi = Gtk::manage (new Gtk::RadioMenuItem (group, it.first));
		const float v = it.second;
		// The item pointer and the speed are captured by value, because the list is gone by the
		// time the menu is used.
		mi->signal_activate ().connect ([this, mi, v] () { if (mi->get_active ()) set_shuttle_max_speed (v); });
		sub->append (*mi);
		if (v == _shuttle_max_speed) {
			mi->set_active (true);
		}
	}
	_shuttle_menu->show_all ();
	_ignore_menu_change = was;
}

void
ShuttleControl::varispeed_button_clicked ()
{
	if (_session && _session->default_play_speed () != 1.0) {
		_varispeed_dialog.hide ();
		return;
	}
	if (_varispeed_dialog.get_visible ()) {
		_varispeed_dialog.hide ();
	} else {
		_varispeed_dialog.present ();
	}
}

bool
ShuttleControl::varispeed_button_scroll_event (GdkEventScroll* ev)
{
	double step = 1.0;
	// The extra-fine modifier counts only together with the fine one; alone it leaves the step at
	// a whole semitone.
	if (ev->state & Zedor2ezu::Keyboard::GainFineScaleModifier) {
		step = (ev->state & Zedor2ezu::Keyboard::GainExtraFineScaleModifier) ? 0.1 : 0.5;
	}
	switch (ev->direction) {
	case GDK_SCROLL_UP:
	case GDK_SCROLL_RIGHT:
		_varispeed_dialog.present ();
		_varispeed_dialog.adj_semi (step);
		break;
	case GDK_SCROLL_DOWN:
	case GDK_SCROLL_LEFT:
		_varispeed_dialog.present ();
		_varispeed_dialog.adj_semi (-step);
		break;
	default:
		break;
	}
	return true;
}

void
ShuttleControl::do_blink (bool onoff)
{
	if (_dragging || !_session || _session->default_play_speed () == 1.0) {
		_vari_button.set_active (false);
		return;
	}
	// With strobing turned off the button stays lit instead of following the timer's phase.
	_vari_button.set_active (onoff || UIConfiguration::instance ().get_no_strobe ());
	// A standing transport brings no speed change to cause a redraw, so this one lets render show
	// a new default speed in the display.
	if (_session->actual_speed () == 0.0) {
		queue_draw ();
	}
}
