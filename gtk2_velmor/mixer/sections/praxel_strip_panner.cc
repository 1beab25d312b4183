/*
 * Creates the widgets for channels, mix busses and the master bus up front and leaves it to the
 * kind of route which of them get bound. set_strip_route drops the previous route's connections
 * first; bind_widgets then ties the widgets to the new route's controls. On the master bus a timer
 * drives meter, which passes the poll on to the limiter lamps; for other routes that timer is not
 * started. The background follows the same split: a darker right half, or the limiter's caption on
 * the master bus.
 */
#include "mixer/sections/praxel_strip_panner.h"

#include <cmath>

#include <pangomm/layout.h>

#include "velmor/mixer/route.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "event_loop/timers.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "strips/console/praxel_bus_toggles.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {
std::string const legends_pan[11] = { "L", "|", "|", "|", "|", "|", "|", "|", "|", "|", "R" };
}

PraxelStripPanner::PraxelStripPanner (VelmorCanvas::Item* parent)
	: PraxelSection (parent, 17, Processor::NotChannelStrip, std::string ())
{
	/* a short block: fat, it keeps its panel's colour to the bottom */
	_fat_gradient = false;
	pan = static_cast<PraxelPanKnob*> (knob (new PraxelPanKnob (this), "praxel pan knob", legends_pan, _("Pan Left/Right")));
	number = add (new PraxelTrackNumber (this));
	master = static_cast<Praxel_MasterToggle*> (toggle (new Praxel_MasterToggle (this), "Mstr", std::string (), _("Master Bus Assign")));
	width = add (new PraxelWidthKnob (this));
	width->set_tooltip (_("Stereo Width"));
	limiter = toggle (new PraxelToggle (this), std::string (), std::string (), _("Enable master bus limiter"));
	for (int k = 0; k < 9; ++k) {
		PraxelReduxDot* d = add (new PraxelReduxDot (this));
		d->set_color (Zedor2ezu::rgba_to_color (1, 1, 0, 1));
		// The thresholds are gain factors one dB apart, from -0.2 dB to -8.2 dB: k = 0 gives
		// 10^-0.01, about 0.977, and k = 8 gives 10^-0.41, about 0.389.
		d->threshold = powf (10.f, 0.05f * (-0.2f - k));
		lamps.push_back (d);
	}
}

PraxelStripPanner::~PraxelStripPanner ()
{
	_press.disconnect ();
	_release.disconnect ();
}

void
PraxelStripPanner::scale_strip_to (float W, float H, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, W, H));
	float const s = u ();
	place (pan, 13 * s, H - 34 * s, 26 * s, 26 * s);
	place (number, W - 48 * s, H - 37 * s, 44 * s, 18 * s);
	place (master, W - 48 * s, H - 19 * s, 44 * s, 18 * s);
	// Same place as the number: bind_widgets shows the number for a channel and the width knob for
	// a mix bus.
	place (width, W - 48 * s, H - 37 * s, 44 * s, 18 * s);
	place (limiter, floorf (7 * s), floorf (H - 34 * s), 18 * s, 18 * s);
	// The pitch is cut to whole pixels so that the lamps stay evenly spaced. With W = 104 and s =
	// 1, n is 7 and x0 is 26 + (78 - 63) / 2, cut to 33: lamps 5 wide start at 33, 40 and so on up
	// to 89.
	int const n = (int) floorf (7 * s);
	int const x0 = (int) (26 * s + (W - 26 * s - 9 * n) / 2);
	for (int k = 0; k < 9; ++k) {
		place (lamps[k], x0 + k * n, floorf (H - 30 * s), floorf (0.75f * n), floorf (9 * s));
	}
	end_change ();
}

void
PraxelStripPanner::set_strip_route (std::shared_ptr<Route> r, bool in_mixer)
{
	// bind_widgets overwrites these members, and assigning a sigc::connection does not cut the old
	// one. Left connected, the previous route's handlers would go on answering clicks on the
	// number.
	_press.disconnect ();
	_release.disconnect ();
	_meter_connection.disconnect ();
	PraxelSection::set_strip_route (r, in_mixer);
}

void
PraxelStripPanner::bind_widgets ()
{
	// The click handlers capture this copy, so their connections share ownership of the route
	// until they are cut. They look the mixer strip up at each click instead of keeping a pointer
	// to it.
	std::shared_ptr<Route> r = _route;
	if (is_channel ()) {
		bind_control (pan, r->pan_azimuth_control ());
		number->show ();
		number->set_stripable (r);
		/* a click on the number arms the track by its mixer strip's rules;
		 * the click is never consumed */
		_press = number->ButtonPress.connect ([r] (GdkEvent* ev) {
			MixerStrip* ms = Mixer_UI::instance ()->strip_by_route (r);
			return ms ? ms->rec_enable_press (&ev->button) : false;
		});
		_release = number->ButtonRelease.connect ([r] (GdkEvent* ev) {
			MixerStrip* ms = Mixer_UI::instance ()->strip_by_route (r);
			return ms ? ms->rec_enable_release (&ev->button) : false;
		});
		bind_control (master, r->master_send_enable_control ());
	}
	if (is_mix_bus ()) {
		width->show ();
		width->set_controllable (r, r->pan_width_control ());
		bind_control (pan, r->pan_azimuth_control ());
		bind_control (master, r->master_send_enable_control ());
	}
	if (is_master ()) {
		_meter_connection = Timers::super_rapid_connect ([this] () { meter (); });
		bind (limiter, 56);
		for (PraxelReduxDot* d : lamps) {
			d->show ();
			d->set_controllable (r, r->strip_meter (4));
		}
	}
}

void
PraxelStripPanner::meter ()
{
	for (PraxelReduxDot* d : lamps) {
		d->meter ();
	}
}

void
PraxelStripPanner::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	if (!_route) {
		return;
	}
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	double const W = wr.width (), H = wr.height ();
	float const s = u ();
	bg_begin (cr, W, H, false);
	if (!is_master ()) {
		Zedor2ezu::rounded_rectangle (cr, W / 2 + s, s, W / 2 - 2 * s, H - 2 * s, 5 * s);
		cr->set_source_rgba (0, 0, 0, 0.3);
		cr->fill ();
	} else if (canvas ()) {
		// This layout only measures the caption; legend draws it from the left and top worked out
		// here.
		Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (canvas ()->get_pango_context ());
		layout->set_font_description (ScreenSizer::GetFontDesc (font_factor ()));
		layout->set_text ("Limiter");
		int tw, th;
		layout->get_pixel_size (tw, th);
		legend (cr, "Limiter", floor ((W - tw) / 2), floor (H - 3 * s - th), 1.0, false);
	}
	bg_end (cr, W, H, a, selected);
}

PraxelStripPannerCanvas::PraxelStripPannerCanvas ()
	: PraxelSectionCanvas (42)
{
	_strip = new PraxelStripPanner (root ());
}
