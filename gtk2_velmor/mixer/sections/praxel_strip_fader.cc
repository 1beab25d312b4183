/*
 * Runs the fader section of a console strip, or with `small` a short variant with a gain knob in
 * the fader's place. The constructor makes the widgets of both looks, and hide_full_size_widgets
 * () puts the larger ones away again wherever binding or layout may have shown them. Mute and solo
 * presses go through RouteUI, which is initialised at the first bind and not before. The meter
 * poll feeds the level bar and the reduction lamps, which set_mapped_controls () binds again when
 * the channel strip changes. The analyzer button drives a control private to the section, kept in
 * step with RTAManager under a guard flag.
 */
#include "mixer/sections/praxel_strip_fader.h"

#include <cmath>

#include "zelt/compose.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_types.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "app_hooks/gui_shell.h"
#include "mixer/window/mixer_ui.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "export/rta_manager.h"
#include "strips/console/praxel_fader.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_slate.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {

std::string const legends_trim[11] = { "|", "-20", "|", "|", "|", "|", "|", "|", "|", "20", "|" };
/* the small variant's gain knob, from the lower left over the top */
std::string const legends_gain[11] = { "OFF", "|", "|", "|", "|", "-10", "|", "|", "|", "|", "+6" };
// Index 0 is the lamp that needs the least reduction, index 5 the most; scale_strip_to () relies
// on this order when it stacks the rows.
float const lamp_db[6] = { -0.2f, -2.f, -4.f, -6.f, -12.f, -24.f };

} // namespace

PraxelStripFader::PraxelStripFader (VelmorCanvas::Item* parent, bool small)
	: PraxelSection (parent, 3, Processor::NotChannelStrip, std::string ())
	, RouteUI (0)
	, gain_knob (0)
	, _small (small)
	, _hold_count (0)
	, _left_hold (-120)
	, _right_hold (-120)
	, _rta_guard (false)
	, _route_ui_ready (false)
{
	// These names fill the placeholders of both tooltips by number: %1 primary, %2 override, %3
	// tertiary, %4 momentary and, for solo only, %5 secondary. A translation may move the
	// placeholders but must keep the numbers.
	std::string const primary = Zedor2ezu::Keyboard::primary_modifier_short_name ();
	std::string const override_name = Zedor2ezu::Keyboard::group_override_event_name ();
	std::string const tertiary = Zedor2ezu::Keyboard::tertiary_modifier_short_name ();
	std::string const momentary = Zedor2ezu::Keyboard::momentary_push_name ();
	std::string const secondary = Zedor2ezu::Keyboard::secondary_modifier_short_name ();

	mute = static_cast<PraxelBigToggle*> (toggle (new PraxelBigToggle (this, false), "M", "mute button",
	        ZELT::string_compose (_("Mute this track\n%2+Click to Override Group\n%1+%3+Click to toggle ALL tracks\n%4 for Momentary mute\nRight-Click for Context menu"),
	                              primary, override_name, tertiary, momentary)));
	solo = static_cast<PraxelBigToggle*> (toggle (new PraxelBigToggle (this, true), "S", "solo button",
	        ZELT::string_compose (_("Solo this track\n%2+Click to Override Group\n%1+%5+Click for Exclusive solo\n%1+%3+Click to toggle ALL tracks\n%4 for Momentary solo\nRight-Click for Context menu"),
	                              primary, override_name, tertiary, momentary, secondary)));
	color_bar = add (new PraxelColorBar (this));
	fader = add (new PraxelFader (this));
	trim = knob (new PraxelKnob (this, false), "praxel trim knob", legends_trim, _("Input Trim"));
	drive = static_cast<PraxelButton*> (toggle (new PraxelButton (this, 1.0), std::string (), "praxel sat org button", _("Drive Saturation On/Off")));
	spill = add (new PraxelSpillButton (this));
	spill->text = _("Spill");
	spill->set_tooltip (_("Filter the channel list to show only input strips\nthat are assigned to this bus."));
	rta = static_cast<PraxelButton*> (toggle (new PraxelButton (this, 1.0), std::string (), "praxel rta button", _("Realtime Analyzer")));
	meter_bar = add (new PraxelMeterBar (this));
	for (int i = 0; i < 6; ++i) {
		for (std::vector<PraxelReduxDot*>* row : { &comp_dots, &gate_dots }) {
			PraxelReduxDot* d = add (new PraxelReduxDot (this));
			d->set_color (Zedor2ezu::rgba_to_color (1, 0, 0, 1));
			// From decibels to a linear factor, 10^(dB / 20): -6 dB becomes about 0.50, -24 dB
			// about 0.063.
			d->threshold = powf (10.f, 0.05f * lamp_db[i]);
			row->push_back (d);
		}
	}
	deess_lamp = add (new PraxelRedux2Dot (this));
	deess_lamp->set_color (Zedor2ezu::rgba_to_color (1, 0.5, 0, 1));
	deess_lamp->threshold = -0.2f;
	denoise_lamp = add (new PraxelRedux2Dot (this));
	denoise_lamp->set_color (Zedor2ezu::rgba_to_color (1, 0.5, 0, 1));
	denoise_lamp->threshold = -0.2f;
	// gain_knob is made in this branch alone and stays null in the full-size section, which is why
	// bind_widgets () tests it before use.
	if (_small) {
		/* the short strips' variant: a gain knob in place of the fader */
		_strip_section = 4;
		_scratch = ScratchEveryRoute;
		gain_knob = knob (new PraxelKnob (this, false), "praxel compressor gain knob", legends_gain);
	}

	/* the buttons change their controls only through the route view's rules */
	mute->signal_press.connect ([this] (GdkEventButton* ev) { return _route_ui_ready && mute_press (ev); });
	// The release counts as handled even before the first bind; only the call into the route view
	// waits for the flag.
	mute->signal_release.connect ([this] (GdkEventButton* ev) { if (_route_ui_ready) { mute_release (ev); } return true; });
	/* a press that pops the solo menu up is the menu's: the button takes no
	 * hold of the pointer, which the menu's own grab would keep from its
	 * release, so that the next click on the strip reached the solo button */
	solo->signal_press.connect ([this] (GdkEventButton* ev) {
		// Until the first bind RouteUI has neither session nor route to act on, so the press is
		// passed over.
		if (!_route_ui_ready) {
			return false;
		}
		// solo_press () has to run first, whatever the event; the context-menu test then only
		// changes the answer given to the button. Double-click events have another type and keep
		// solo_press ()'s own answer.
		bool const taken = solo_press (ev);
		return taken || (ev->type == GDK_BUTTON_PRESS && Zedor2ezu::Keyboard::is_context_menu_event (ev));
	});
	solo->signal_release.connect ([this] (GdkEventButton* ev) { if (_route_ui_ready) { solo_release (ev); } return true; });

	// Started last, since meter () walks the lamps and the bar made above.
	start_meter_timer ();
}

PraxelStripFader::~PraxelStripFader ()
{
	// The poll stops before anything is torn down, and the listeners go before the control drops
	// its references, so neither can call back into a half-destroyed section.
	_meter_connection.disconnect ();
	_rta_connections.drop_connections ();
	if (_rta_control) {
		_rta_control->drop_references ();
		_rta_control.reset ();
	}
}

// The routes that get no analyzer switch. It is also false without a route, so a caller that goes
// on to use _route must test that separately.
bool
PraxelStripFader::special_route () const
{
	return _route && (_route->is_monitor () || _route->is_auditioner () || _route->is_surround_master ());
}

void
PraxelStripFader::set_hold_count (int n)
{
	// Counted in meter polls, not in time: at 40 ms a poll, 25 holds a peak for one second. Both
	// peaks restart from the -120 floor.
	_hold_count = n;
	_left_hold = _right_hold = -120;
}

void
PraxelStripFader::scale_strip_to (float W, float H, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, W, H));
	float const s = u ();
	if (_small) {
		place (mute, 12 * s, 6 * s, 32 * s, 21 * s);
		place (solo, 57 * s, 6 * s, 32 * s, 21 * s);
		place (color_bar, 0, H - 7 * s, W, 4 * s);
		place (gain_knob, 24 * s, 43 * s, 32 * s, 32 * s);
		gain_knob->show ();
		// The bar's width is a fixed 8 pixels at every scale, and its x is floored to start on a
		// whole pixel.
		place (meter_bar, floorf (76 * s), 36 * s, 8, 32 * s);
		hide_full_size_widgets ();
		end_visual_change ();
		return;
	}
	// The lamp rows use whole pixels so that they stay evenly spaced. At scale 1 the pitch is 7
	// and a lamp 5 high (5.25 floored); at scale 1.5 they are 10 and 7. render_bg () computes the
	// same pitch for its legends, so the two must change together.
	int const n = (int) floorf (7 * s);
	float const D = floorf (9 * s);
	float const dh = floorf (0.75f * n);
	place (mute, 11 * s, 8 * s, 34 * s, 23 * s);
	place (solo, 55 * s, 8 * s, 34 * s, 23 * s);
	place (color_bar, 0, H - 7 * s, W, 4 * s);
	place (fader, 15 * s, 65 * s, 32 * s, H - 77 * s);
	place (trim, 17 * s, 37 * s, 22 * s, 22 * s);
	place (drive, 75 * s, 42 * s, 14 * s, 14 * s);
	place (spill, 66 * s, 186 * s, 29 * s, 25 * s);
	place (rta, 75 * s, 220 * s, 14 * s, 14 * s);
	place (meter_bar, floorf (51 * s), 77 * s, 8, H - 101 * s);
	for (int i = 0; i < 6; ++i) {
		// The two columns run in opposite directions: the compressor's -24 dB lamp (index 5) is on
		// its top row, the gate's on its bottom row. At scale 1 the compressor rows start at y 78
		// to 113, the gate rows at 151 to 186.
		place (comp_dots[i], 71 * s, 78 * s + (5 - i) * n, D, dh);
		place (gate_dots[i], 71 * s, 151 * s + i * n, D, dh);
	}
	place (deess_lamp, 71 * s, 200 * s, D, dh);
	place (denoise_lamp, 71 * s, 210 * s, D, dh);
	end_visual_change ();
}

// Spill and RTA are not hidden here: bind_widgets () decides their visibility itself and already
// takes `_small` into account.
void
PraxelStripFader::hide_full_size_widgets ()
{
	trim->hide ();
	fader->hide ();
	drive->hide ();
	for (int i = 0; i < 6; ++i) {
		comp_dots[i]->hide ();
		gate_dots[i]->hide ();
	}
	deess_lamp->hide ();
	denoise_lamp->hide ();
}

void
PraxelStripFader::bind_widgets ()
{
	std::shared_ptr<Route> r = _route;
	// Done once, at the first bind, because the session is reached through the route. The flag is
	// set after both calls, and it opens the mute and solo handlers.
	if (!_route_ui_ready) {
		init ();
		RouteUI::set_session (&r->session ());
		_route_ui_ready = true;
	}
	RouteUI::set_route (r);

	color_bar->show ();
	color_bar->set_stripable (r);
	route_color_changed ();
	bind_control (trim, r->trim_control ());
	// Widgets arrive here hidden and unbound, so skipping the bind is enough to keep Drive off the
	// master and the mix busses.
	if (is_channel ()) {
		bind (drive, 13);
	}

	// The control left from an earlier bind goes before a new one is made, its listeners first, so
	// letting go of it cannot reach rta_control_changed ().
	_rta_connections.drop_connections ();
	if (_rta_control) {
		_rta_control->drop_references ();
		_rta_control.reset ();
	}
	if (!special_route ()) {
		/* the section's own on/off switch, with no automation */
		Noktal::Parameter const p (NullAutomation, 0, 0);
		ParameterDescriptor d (p);
		d.toggled = true;
		d.lower = 0;
		d.upper = 1;
		/* it starts where the analyzer stands: setting it after would mark a
		 * session just opened as changed (the master is always analysed) */
		d.normal = RTAManager::instance ()->attached (r) ? 1 : 0;
		_rta_control.reset (new AutomationControl (r->session (), p, d));
		// Connected after construction, so the starting value set through `d.normal` does not
		// count as a user's change.
		_rta_control->Changed.connect_same_thread (_rta_connections, [this] (bool, ZELT::Controllable::GroupControlDisposition) { rta_control_changed (); });
		bind_control (rta, _rta_control);
		// Reads the analyzer's state once more, under the guard, so that aligning the button
		// attaches or removes nothing.
		handle_gui_changes ("rta");
	}
	// A style switch may leave the lamps on outdated meters; this binds them again on the GUI
	// thread.
	r->ChannelStripChanged.connect (_section_connections, _invalidation, [this] () { set_mapped_controls (); }, gui_loop ());
	set_mapped_controls ();
	if (gain_knob) {
		bind_control (gain_knob, r->gain_control ());
	}
	fader->set_fader_route (r);
	fader->show ();
	bind_control (mute, r->mute_control ());
	// The master has no solo: left unbound, the button stays hidden.
	if (!is_master ()) {
		bind_control (solo, r->solo_control ());
	}
	// Has to follow bind_control (), which shows the button; here it is hidden again on fat and
	// small strips.
	rta->set_visible (!special_route () && !_fat && !_small);
	if (is_mix_bus () && !_fat && !_small) {
		spill->show ();
		spill->set_stripable (r);
		spill->set_spill_state (Mixer_UI::instance ()->spilled ());
	} else {
		spill->hide ();
	}
	meter_bar->show ();
	// Binding has just shown the trim and the fader, so the small variant puts them away again.
	if (_small) {
		hide_full_size_widgets ();
	}
}

void
PraxelStripFader::set_mapped_controls ()
{
	// Also called from a signal delivered through the GUI loop, so it checks for a route itself.
	if (!_route) {
		return;
	}
	for (int i = 0; i < 6; ++i) {
		bind_meter (comp_dots[i], 6);
		if (is_channel ()) {
			bind_meter (gate_dots[i], 8);
		}
	}
	// bind_meter () shows the lamps it binds, so they are hidden again before the small variant
	// returns below.
	if (_small) {
		hide_full_size_widgets ();
	}
	if (!is_channel () || _fat || _small) {
		return;
	}
	deess_lamp->set_controllables (_route, _route->strip_meter (10), _route->strip_meter (11));
	deess_lamp->show ();
	denoise_lamp->set_controllables (_route, _route->strip_meter (13), _route->strip_meter (14));
	denoise_lamp->show ();
}

void
PraxelStripFader::meter ()
{
	if (!_route) {
		return;
	}
	std::shared_ptr<PeakMeter> pm = _route->shared_peak_meter ();
	if (!pm) {
		return;
	}
	ChanCount const c = pm->input_streams ();
	uint32_t const a = c.n_audio ();
	uint32_t const m = c.n_midi ();
	// MIDI streams come first in the meter's numbering, so audio starts at index m: with one MIDI
	// and two audio streams, left is 1 and right is 2. Without audio the left level is -200, below
	// the -120 floor of the hold.
	float const l = a > 0 ? pm->meter_level (m, MeterPeak) : -200.f;
	float const r = a >= 2 ? pm->meter_level (m + 1, MeterPeak) : 0.f;
	--_hold_count;
	_left_hold = std::max (_left_hold, l);
	_right_hold = std::max (_right_hold, r);
	// Until the count runs out the peaks can only rise. With a count of 3, the first two polls
	// keep the highest level seen; the third falls back to the current levels and loads the count
	// again from the preference.
	if (_hold_count == 0) {
		_hold_count = std::max (0, (int) floorf (UIConfiguration::instance ().get_meter_hold ()));
		_left_hold = l;
		_right_hold = r;
	}
	bool const over = _route->is_track () && _route->meter_point () == MeterInput;
	meter_bar->meter (l, r, _left_hold, _right_hold, a > 1, over);
	for (int i = 0; i < 6; ++i) {
		comp_dots[i]->meter ();
		gate_dots[i]->meter ();
	}
	if (_route->is_track ()) {
		deess_lamp->meter ();
		denoise_lamp->meter ();
	}
}

void
PraxelStripFader::rta_control_changed ()
{
	// The guard stops the call that handle_gui_changes () causes by setting the control, which
	// would otherwise attach or remove the analyzer again.
	if (_rta_guard || !_route || !_rta_control) {
		return;
	}
	_rta_guard = true;
	StripableList sl;
	// One click may act on several routes, as the selection decides; the loop passes over strips
	// that are not routes and the kinds special_route () names.
	_route->session ().selection ().get_stripables_for_op (sl, _route, &RouteGroup::empty);
	bool const on = _rta_control->get_value () > 0;
	bool newly = false;
	for (std::shared_ptr<Stripable> const& s : sl) {
		std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
		if (!r || r->is_monitor () || r->is_auditioner () || r->is_surround_master ()) {
			continue;
		}
		if (on) {
			// Asked before attach (), after which the answer would be yes for every route.
			newly |= !RTAManager::instance ()->attached (r);
			RTAManager::instance ()->attach (r);
		} else {
			RTAManager::instance ()->remove (r);
		}
	}
	// The analyzer window is brought up only if some route was newly attached, and only where the
	// hook is set.
	if (on && newly && GUIShell::show_realtime_analyzer) {
		GUIShell::show_realtime_analyzer ();
	}
	_rta_guard = false;
}

void
PraxelStripFader::handle_gui_changes (std::string const& what)
{
	if (what != "rta" || !_rta_control || !_route || special_route ()) {
		return;
	}
	// Saved and restored rather than cleared: if this runs while rta_control_changed () is still
	// looping, the outer guard must stay up.
	bool const saved = _rta_guard;
	_rta_guard = true;
	_rta_control->set_value (RTAManager::instance ()->attached (_route) ? 1 : 0, ZELT::Controllable::NoGroup);
	_rta_guard = saved;
}

void
PraxelStripFader::route_color_changed ()
{
	uint32_t const c = Zedor2ezu::gdk_color_to_rgba (PraxelStrip::route_color ());
	fader->fader_color = c;
	fader->redraw ();
	color_bar->bar_color = c;
	color_bar->redraw ();
}

// Colour is the one property handled here; other changes are ignored.
void
PraxelStripFader::route_property_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::color)) {
		route_color_changed ();
	}
}

void
PraxelStripFader::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	if (!_route) {
		return;
	}
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	double const W = wr.width (), H = wr.height ();
	float const s = u ();
	int const n = (int) floorf (7 * s);
	UIConfiguration& ui (UIConfiguration::instance ());
	if (_small) {
		/* no legends, no puddles, no outline of the selected look */
		bg_begin (cr, W, H, false);
		bg_end (cr, W, H, a, selected, false);
		return;
	}
	bg_begin (cr, W, H, false);
	// At zero alpha both puddles are skipped. Otherwise this value replaces the alpha of the theme
	// colours.
	double const pa = ui.modifier ("strip puddle alpha").a ();
	if (pa > 0) {
		double r, g, b, al;
		Zedor2ezu::color_to_rgba (ui.color ("praxel puddle: fill"), r, g, b, al);
		cr->set_source_rgba (r, g, b, pa);
		Zedor2ezu::rounded_rectangle (cr, 2 * s, 2 * s, W - 4 * s, H - 4 * s, ui.get_boxy_buttons () ? 0 : 8 * s);
		cr->fill ();
		Zedor2ezu::color_to_rgba (ui.color ("praxel strip bg"), r, g, b, al);
		cr->set_source_rgba (r, g, b, pa);
		// At scale 1 and a width of 104 this panel starts at x 66 and is 64 wide, so it reaches
		// past the right edge and the section's clip cuts it there: only its left corners look
		// round.
		Zedor2ezu::rounded_rectangle (cr, W / 2 + 14 * s, 38 * s, 64 * s, 217 * s, ui.get_boxy_buttons () ? 0 : 5 * s);
		cr->fill ();
	}
	legend (cr, "Trim", 27 * s, floor (60 * s));
	if (is_channel ()) {
		legend (cr, "Drive", 82 * s, 59 * s);
	}
	legend (cr, "RTA", 82 * s, 237 * s);
	legend (cr, "Comp", 80 * s, floor (120 * s), 0.4);
	if (is_channel ()) {
		legend (cr, "Gate", 80 * s, floor (134 * s), 0.4);
	}
	/* the reduction scales sit centred on their lamps' rows, the lamp
	 * lettering ends on the lamps' lower edges: both by the text's height */
	int tw, th;
	// "24" is measured once and its height serves all the small legends below.
	legend_size ("24", tw, th);
	// Negative when the text is taller than the lamp: at scale 1 with text 9 high it is (5.25 - 9)
	// / 2 = -1.875, so the top label starts at y 76, two pixels above its lamp.
	double const row = (0.75 * n - th) / 2;
	legend (cr, "24", floor (83 * s), floor (78 * s + row), 0.8, false);
	legend (cr, "-6", floor (83 * s), floor (78 * s + row + 2.5 * n), 0.8, false);
	legend (cr, "-2", floor (83 * s), floor (78 * s + row + 5 * n), 0.8, false);
	if (is_channel ()) {
		// The gate's scale is written in reverse order of the compressor's, as its lamps are
		// stacked.
		legend (cr, "-2", floor (83 * s), floor (151 * s + row), 0.8, false);
		legend (cr, "-6", floor (83 * s), floor (151 * s + row + 2.5 * n), 0.8, false);
		legend (cr, "24", floor (83 * s), floor (151 * s + row + 5 * n), 0.8, false);
		if (!_fat) {
			legend (cr, "DS", floor (83 * s), floor (209 * s - th), 0.8, false);
			legend (cr, "DN", floor (83 * s), floor (219 * s - th), 0.8, false);
		}
	}
	bg_end (cr, W, H, a, selected, true);
}

PraxelStripFaderCanvas::PraxelStripFaderCanvas (bool small)
	: PraxelSectionCanvas (small ? 92 : 267)
{
	_strip = new PraxelStripFader (root (), small);
	// The preference is floored to whole polls and kept from going below zero, just as meter ()
	// does when it reloads the count.
	set_hold_count (std::max (0, (int) floorf (UIConfiguration::instance ().get_meter_hold ())));
}
