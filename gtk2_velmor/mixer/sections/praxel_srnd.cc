/*
 * Builds the surround controls of a console strip, binds them to the first pannable of the route's
 * surround send and draws the background behind them. The constructor makes the widgets once;
 * bind_widgets () then watches the send's configuration and hands over to connect_to_pannables (),
 * which binds both at that moment and after a configuration change. binds_route () is the gate:
 * past it, the send is non-null and pannable 0 exists. scale_strip_to () and render_bg () work
 * from the same coordinates, so a widget moved in one needs its legend or frame moved in the
 * other.
 */
#include "mixer/sections/praxel_srnd.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/surround_pannable.h"
#include "velmor/mixer/surround_send.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_surround.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {

std::string const ticks[11] = { "|", "|", "|", "|", "|", "|", "|", "|", "|", "|", "|" };
std::string const none[11];

/* pannable 0 of a route's surround send */
std::shared_ptr<SurroundPannable>
first_pannable (std::shared_ptr<Route> r)
{
	// A null route, a route without a send and a send without pannables all end in a null pointer,
	// so the control getters below can be handed any route.
	std::shared_ptr<SurroundSend> s = r ? r->surround_send () : std::shared_ptr<SurroundSend> ();
	return s && s->n_pannables () > 0 ? s->pannable (0) : std::shared_ptr<SurroundPannable> ();
}

void
rgba (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t c, double alpha)
{
	// The colour's own alpha lands in `a` and is dropped: the caller's alpha alone decides the
	// opacity.
	double r, g, b, a;
	Zedor2ezu::color_to_rgba (c, r, g, b, a);
	cr->set_source_rgba (r, g, b, alpha);
}

} // namespace

PraxelSrnd::PraxelSrnd (VelmorCanvas::Item* parent)
	: PraxelSection (parent, 16, Processor::Surround, _("Atmos Surround Pan"))
{
	joystick = add (new PraxelJoystick (this));
	// The downcast holds as long as knob () returns the very widget it was given; the same goes
	// for toggle () below.
	size = static_cast<PraxelSrndSizeKnob*> (knob (new PraxelSrndSizeKnob (this), "praxel gate attack knob", ticks));
	elevation = static_cast<PraxelSrndElevationKnob*> (knob (new PraxelSrndElevationKnob (this), "praxel gate attack knob", none));
	trim = knob (new PraxelKnob (this, false), "praxel gate attack knob", ticks);
	in = static_cast<PraxelSrndEnableToggle*> (toggle (new PraxelSrndEnableToggle (this), "In"));
	snap = static_cast<PraxelSrndSnapToggle*> (toggle (new PraxelSrndSnapToggle (this), "Snap"));
	auto_height = add (new PraxelModeSelector (this, &RouteGroup::empty));
	auto_height->set_mode_strings (std::list<std::string> { _("Off"), _("Wedge"), _("Dome"), _("Ceil") });
	auto_height->set_tooltip ("Auto Height");
	stereo_mode = add (new PraxelModeSelector (this, &RouteGroup::empty));
	stereo_mode->set_mode_strings (std::list<std::string> { _("Only Left"), _("Only Right"), _("Mirror X"), _("Mirror Y"), _("Mirror") });
	stereo_mode->set_tooltip ("Stereo Mode");
	// This selector's modes carry explicit values because the states are not consecutive: "Play"
	// is at index 3 of the list but stands for 4, "Latch" at index 4 stands for 8.
	automation = add (new PraxelAutomationModeSelector (this));
	/* the engine's automation states */
	automation->set_mode_strings (std::list<std::pair<int, std::string>> { { 0, _("Man") }, { 1, _("Write") }, { 2, _("Touch") }, { 4, _("Play") }, { 8, _("Latch") } });
	automation->set_tooltip ("Automation");
	binaural = add (new PraxelSrndModeSelector (this, &RouteGroup::empty));
	binaural->set_mode_strings (std::list<std::string> { _("Mid"), _("Off"), _("Near"), _("Far") });
	binaural->set_tooltip (_("Binaural Mode"));
	/* collapsed it shows its title and the expand toggle alone: the send's
	 * In switch is no channel-strip switch a tiny toggle could carry */
	make_collapse_toggles (false);
	// The canvas is naturally 104 units wide, so the plain look starts at 90 percent of that: 0.9
	// * 104 = 93.6.
	_plain_at_or_under = 93.6f;
}

bool
PraxelSrnd::binds_route () const
{
	std::shared_ptr<SurroundSend> send = _route ? _route->surround_send () : std::shared_ptr<SurroundSend> ();
	return _route && !is_master () && send && send->n_pannables () > 0;
}

void
PraxelSrnd::bind_widgets ()
{
	// Cut first, so that the send of a route bound earlier can no longer call into this section,
	// even when the new route has no send.
	_config_connection.disconnect ();
	if (std::shared_ptr<SurroundSend> send = _route->surround_send ()) {
		/* pannables come and go with the send's channels: the chevron and
		 * the fold state follow them */
		send->ConfigurationChanged.connect (_config_connection, _invalidation, [this] (ChanCount, ChanCount) {
			connect_to_pannables ();
			follow_collapse ();
		}, gui_loop ());
	}
	// The signal tells of later changes only; the pannables already there are bound here.
	connect_to_pannables ();
}

void
PraxelSrnd::connect_to_pannables ()
{
	std::shared_ptr<SurroundSend> send = _route ? _route->surround_send () : std::shared_ptr<SurroundSend> ();
	if (!binds_route ()) {
		end_visual_change ();
		return;
	}
	// binds_route () returned true, so `send` is non-null and has at least one pannable; this line
	// relies on both.
	std::shared_ptr<SurroundPannable> p = send->pannable (0);
	joystick->set_stick_route (_route);
	snap->set_controllable (_route, p->pan_snap);
	size->set_controllable (_route, p->pan_size);
	elevation->set_controllable (_route, p->pan_pos_z);
	trim->set_controllable (_route, send->gain_control ());
	// The getter finds the matching control on whichever route the selector passes in, and yields
	// null where that route has no pannable.
	auto_height->set_controllable (_route, p->auto_height, [] (std::shared_ptr<Route> r) -> std::shared_ptr<ZELT::Controllable> {
		std::shared_ptr<SurroundPannable> fp = first_pannable (r);
		return fp ? fp->auto_height : std::shared_ptr<ZELT::Controllable> ();
	});
	stereo_mode->set_controllable (_route, p->stereo_mode, [] (std::shared_ptr<Route> r) -> std::shared_ptr<ZELT::Controllable> {
		std::shared_ptr<SurroundPannable> fp = first_pannable (r);
		return fp ? fp->stereo_mode : std::shared_ptr<ZELT::Controllable> ();
	});
	in->set_send (_route, send);
	// The empty getter gives this selector no way to find a matching control on another route.
	binaural->set_controllable (_route, p->binaural_render_mode, PraxelModeSelector::ControlGetter ());
	// The X position's control stands for the whole position here: its automation state is the one
	// shown.
	automation->set_auto_controllable (p->pan_pos_x);
	/* the stereo mode only means something with exactly two pannables */
	stereo_mode->set_visible (send->n_pannables () == 2);
	// stereo_mode is left out on purpose: its visibility was settled just above, and showing it
	// here would undo that.
	for (PraxelWidget* w : std::initializer_list<PraxelWidget*> { joystick, snap, size, elevation, trim, auto_height, in, binaural, automation }) {
		w->show ();
	}
	end_visual_change ();
}

void
PraxelSrnd::scale_strip_to (float W, float H, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, W, H));
	float const s = u ();
	place (size, 46 * s, 22 * s, 22 * s, 22 * s);
	place (trim, 12 * s, 22 * s, 22 * s, 22 * s);
	place (elevation, W - 23 * s, 4 * s, 16 * s, 68 * s);
	place (auto_height, 6 * s, 60 * s, 58 * s, 17 * s);
	place (stereo_mode, 6 * s, 80 * s, W - 12 * s, 17 * s);
	// The joystick's height follows the strip's width, while its bottom edge stays at H - 44 * s.
	// At scale 1 (104 by 267) it starts at y 95 and is 128 high, ending at 223, 4 pixels above the
	// row of binaural and snap.
	place (joystick, 4 * s, H - W - 68 * s, W - 8 * s, W + 24 * s);
	place (binaural, 4 * s, H - 40 * s, 44 * s, 17 * s);
	place (snap, W - 48 * s, H - 40 * s, 44 * s, 17 * s);
	place (in, 4 * s, H - 21 * s, 44 * s, 17 * s);
	place (automation, W - 48 * s, H - 21 * s, 44 * s, 17 * s);
	place (_expand, s, s, 12 * s, 12 * s);
	end_visual_change ();
}

void
PraxelSrnd::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	double W, H;
	if (!bg_open (cr, false, W, H)) {
		return;
	}
	float const s = u ();
	bg_end_over (cr, W, H, a, selected, [&] () {
		UIConfiguration& ui (UIConfiguration::instance ());
		int tw, th;
		// Measured first so that the left-aligned text can end at W - 38 * s, whatever its width:
		// at scale 1 that is x 66, close to the right edge of the size knob (46 to 68).
		legend_size ("Size", tw, th);
		legend (cr, "Size", W - 38 * s - tw, 44 * s, 1.0, false);
		legend (cr, "Trim", 15 * s, 44 * s, 1.0, false);
		cr->set_line_width (s);
		/* the bar behind the stereo-mode selector */
		Zedor2ezu::rounded_rectangle (cr, 7 * s, 81 * s, W - 15 * s, 14 * s, 3 * s);
		rgba (cr, ui.color ("praxel toggle: fill"), 1.0);
		cr->fill_preserve ();
		cr->set_source_rgba (0, 0, 0, 1);
		cr->stroke ();
		/* the elevation slot and the marker pointing at it */
		Zedor2ezu::rounded_rectangle (cr, 80 * s, 4 * s, 15 * s, 71 * s, 3 * s);
		rgba (cr, section_color ("lineart"), 0.2);
		cr->fill_preserve ();
		cr->set_source_rgba (0, 0, 0, 1);
		cr->stroke ();
		// A triangle pointing right: at scale 1 from (68, 63) down to (68, 71), to the tip at (76,
		// 67) and back, the tip 4 pixels short of the slot's edge at 80.
		cr->move_to (68 * s, 63 * s);
		cr->rel_line_to (0, 8 * s);
		cr->rel_line_to (8 * s, -4 * s);
		cr->rel_line_to (-8 * s, -4 * s);
		rgba (cr, section_color ("lineart"), 0.25);
		cr->fill_preserve ();
		cr->set_source_rgba (0, 0, 0, 1);
		cr->stroke ();
	});
}

// No master height is passed, and the section starts without a route: bind () on the canvas
// supplies it later.
PraxelSrndCanvas::PraxelSrndCanvas ()
	: PraxelSectionCanvas (section_height)
{
	_strip = new PraxelSrnd (root ());
}
