#include "mixer/sections/praxel_surround_master.h"

#include <cmath>
#include <cstdio>

#include "velmor/control/controls.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/surround_return.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "config/gui_loop.h"
#include "config/i18n.h"
#include "config/timers.h"
#include "strips/console/praxel_atmos_meter.h"
#include "strips/console/praxel_fader.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_toggles.h"
#include "zedor2ezu/utils.h"

using namespace VELMOR;

namespace {

std::string const legends_trim[11] = { "|", "-20", "|", "|", "|", "|", "|", "|", "|", "20", "|" };

PraxelLabel*
caption (PraxelLabel* l, std::string const& text, bool centred)
{
	l->text = text;
	if (centred) {
		l->x_align = 0.5;
		l->y_align = 0.5;
	}
	return l;
}

std::string
readout (float v)
{
	if (v <= -90.f) {
		return "-";
	}
	char buf[32];
	snprintf (buf, sizeof (buf), "%3.1f", v);
	return buf;
}

} // namespace

PraxelSurroundMaster::PraxelSurroundMaster (VelmorCanvas::Item* parent)
	: PraxelMonitorStrip (parent)
	, _objects_in_use (-1)
{
	_strip_section = 6;
	trim = knob (new PraxelKnob (this, false), "praxel trim knob", legends_trim, _("Input Trim"));
	trim_readout = add (caption (new PraxelLabel (this), "--", true));
	needle = add (new PraxelPointerMeter (this, false));
	needle->set_tooltip (_("Binaural Loudness Meter"));
	binaural_mute = static_cast<PraxelButton*> (toggle (new PraxelButton (this, 1.0), "M", "mute button", _("Mute the binaural output")));
	lufs_caption = add (caption (new PraxelLabel (this), "LUFS:", true));
	lufs = add (caption (new PraxelLabel (this), "--", false));
	dbtp_caption = add (caption (new PraxelLabel (this), "dBTP:", true));
	dbtp = add (caption (new PraxelLabel (this), "--", false));
	objects = add (new PraxelAtmosMeter (this));
}

PraxelSurroundMaster::~PraxelSurroundMaster ()
{
	_meter_connection.disconnect ();
}

void
PraxelSurroundMaster::bind_widgets ()
{
	PraxelMonitorStrip::bind_widgets ();
	_meter_connection.disconnect ();
	bind_control (trim, _route->trim_control ());
	trim_readout->show ();
	if (_route->trim_control ()) {
		_route->trim_control ()->Changed.connect (_route_connections, _invalidation, [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_trim (); }, gui_loop ());
	}
	update_trim ();
	for (PraxelWidget* w : std::initializer_list<PraxelWidget*> { lufs_caption, lufs, dbtp_caption, dbtp, needle }) {
		w->show ();
	}
	objects->set_atmos_route (_route);
	objects->show ();
	/* the headphone pair of the surround return */
	if (std::shared_ptr<VELMOR::SurroundReturn> ret = _route->surround_return ()) {
		bind_control (binaural_mute, ret->binaural_mute_control ());
		binaural_mute->show ();
	}
	_meter_connection = Timers::super_rapid_connect ([this] () { meter (); });
}

void
PraxelSurroundMaster::update_trim ()
{
	if (!_route || !_route->trim_control ()) {
		return;
	}
	std::string const t = _route->trim_control ()->get_user_string ();
	if (t != trim_readout->text) {
		trim_readout->text = t;
		trim_readout->redraw ();
	}
}

float
PraxelSurroundMaster::deflection (float d)
{
	if (!(d >= -70.f)) {
		return 0.f;
	}
	if (d < -60.f) {
		return 0.25f * d + 17.5f;
	}
	if (d < -50.f) {
		return 0.5f * d + 32.5f;
	}
	if (d < -40.f) {
		return 0.75f * d + 45.f;
	}
	if (d < -30.f) {
		return 1.5f * d + 75.f;
	}
	if (d < -20.f) {
		return 2.f * d + 90.f;
	}
	if (d < 0.f) {
		return 2.5f * d + 100.f;
	}
	return 100.f;
}

void
PraxelSurroundMaster::meter ()
{
	if (!_route) {
		return;
	}
	std::shared_ptr<SurroundReturn> r = _route->surround_return ();
	if (!r) {
		return;
	}
	/* the bed takes ten inputs; what is beyond are objects (never fewer than none) */
	int const k = std::max (0, (int) r->total_n_inputs () - 10);
	if (k != _objects_in_use) {
		_objects_in_use = k;
		_route->session ().SurroundObjectCountChanged (k);
	}
	if (_route->session ().transport_rolling ()) {
		std::string const l = readout (r->integrated_loudness ());
		if (l != lufs->text) {
			lufs->text = l;
			lufs->redraw ();
		}
		std::string const p = readout (r->max_dbtp ());
		if (p != dbtp->text) {
			dbtp->text = p;
			dbtp->redraw ();
		}
	}
	float const m = r->momentary ();
	if (m <= -90.f) {
		needle->meter (0.f);
	} else {
		float const g = m > -318.8f ? powf (10.f, 0.05f * m) : 0.f;
		needle->meter ((float) gain_to_slider_position_with_max (g, 1.0));
	}
	std::vector<float> levels;
	if (std::shared_ptr<PeakMeter> pm = _route->shared_peak_meter ()) {
		for (uint32_t c = 0; c < 14; ++c) {
			levels.push_back (0.01f * deflection (pm->meter_level (c, (MeterType) 4096)));
		}
	}
	objects->meter (levels);
}

void
PraxelSurroundMaster::scale_strip_to (float W, float H, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, W, H));
	float const s = u ();
	float const cx = W / 2;
	place (needle, cx - 43 * s, 78 * s, 84 * s, 45 * s);
	place (trim, cx - 13 * s, 148 * s, 26 * s, 26 * s);
	place (trim_readout, cx - 25 * s, 174 * s, 50 * s, 14 * s);
	place (lufs_caption, cx - 25 * s, 194 * s, 50 * s, 14 * s);
	place (lufs, cx - 25 * s, 209 * s, 50 * s, 14 * s);
	place (dbtp_caption, cx - 25 * s, 227 * s, 50 * s, 14 * s);
	place (dbtp, cx - 25 * s, 241 * s, 50 * s, 14 * s);
	place (binaural_mute, cx - 16 * s, 323 * s, 32 * s, 32 * s);
	place (objects, cx - 72 * s, H - 318 * s, 144 * s, 144 * s);
	place_output (W, H);
	end_visual_change ();
}

void
PraxelSurroundMaster::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	if (!_route) {
		return;
	}
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	double const W = wr.width (), H = wr.height ();
	float const s = u ();
	bg_begin (cr, W, H, false);
	Zedor2ezu::rounded_rectangle (cr, W / 2 - 48 * s, 72 * s, 96 * s, 195 * s, 8 * s);
	cr->set_source_rgba (0, 0, 0, 0.2);
	cr->fill ();
	legend (cr, _("Surround Master"), W / 2, 20 * s);
	bg_end (cr, W, H, a, selected);
}

PraxelSurroundMasterCanvas::PraxelSurroundMasterCanvas ()
	: PraxelSectionCanvas (683, 0, 144)
{
	_strip = new PraxelSurroundMaster (root ());
}
