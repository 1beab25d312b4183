/*
 * Shows the sends of a track, or the tone and tape saturation controls of a mix bus or the master,
 * in one section. The constructor makes the widgets of all three layouts and scale_strip_to()
 * places them all, partly on top of each other; bind_widgets() then picks the set that fits the
 * route. bind_send() wires one send row for tracks and mix buses alike. The background follows the
 * same split, so its panel, dividers and captions rely on the row offsets used for placing.
 */
#include "mixer/sections/praxel_bus_section.h"

#include <cmath>

#include "velmor/mixer/bus_send.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "strips/console/praxel_bus_toggles.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {

std::string const legends_send[11] = { "|", "|", "|", "|", "|", "|", "|", "|", "*", "|", "|" };
std::string const legends_bus_tone[11] = { "|", "-9", "|", "|", "|", "|", "|", "|", "|", "9", "|" };
std::string const legends_master_tone[11] = { "|", "-6", "|", "|", "|", "|", "|", "|", "|", "6", "|" };
std::string const legends_hpf[11] = { "|", "20", "|", "|", "|", "|", "|", "|", "|", "3k", "|" };
std::string const legends_none[11];

/* the row offset of send i: 20 units a row, 6 more before rows 5 and 9 */
float
row (int i)
{
	// Send 3 is at 60, send 4 at 86, send 8 at 172. The extra gaps hold the dividers drawn by
	// render_bg() at 90 and 174: with the 7 units added in scale_strip_to(), knob 3 ends at 86 and
	// knob 4 starts at 93.
	return 20 * i + (i >= 4 ? 6 : 0) + (i >= 8 ? 6 : 0);
}

} // namespace

PraxelBusSection::PraxelBusSection (VelmorCanvas::Item* parent)
	: PraxelSection (parent, 9, Processor::NotChannelStrip, std::string ())
{
	for (int i = 0; i < 12; ++i) {
		// The cast relies on knob() handing back the object it was given. Sends 0 to 7 are styled
		// as bus knobs, 8 to 11 as fx knobs.
		send[i] = static_cast<PraxelSendKnob*> (knob (new PraxelSendKnob (this, i), i < 8 ? "praxel bus knob" : "praxel fx knob", legends_send));
		label[i] = add (new Praxel_BusLabel (this));
		// bus_index counts from 1, while bind_send() counts buses from 0: label[8] carries 9 and
		// is bound to bus 8.
		label[i]->bus_index = i + 1;
		bus_toggle[i] = add (new Praxel_BusToggle (this));
		bus_toggle[i]->bus_index = i + 1;
	}
	// A separate set for mix buses, where these are sends 0 to 3 of the route; on a track the fx
	// sends are 8 to 11.
	for (int j = 0; j < 4; ++j) {
		fx_send[j] = static_cast<PraxelSendKnob*> (knob (new PraxelSendKnob (this, j), "praxel fx knob", legends_send));
		fx_label[j] = add (new Praxel_BusLabel (this));
		fx_toggle[j] = add (new Praxel_BusToggle (this));
	}
	eq_in = toggle (new PraxelToggle (this), "EQ", std::string (), _("EQ enable"));
	hpf_in = toggle (new PraxelToggle (this), "HPF", std::string (), _("High-Pass Filter enable"));
	char const* const colours[3] = { "praxel tone low gain knob", "praxel tone mid gain knob", "praxel tone hi gain knob" };
	char const* const bus_tips[3] = { _("Lo Gain (300Hz)"), _("Mid Gain (800Hz)"), _("High Gain (2kHz)") };
	char const* const master_tips[3] = { _("Low Gain (90Hz)"), _("Mid Gain (300Hz)"), _("High Gain (4kHz)") };
	for (int b = 0; b < 3; ++b) {
		bus_tone[b] = knob (new PraxelKnob (this, false), colours[b], legends_bus_tone, bus_tips[b]);
	}
	for (int b = 0; b < 3; ++b) {
		master_tone[b] = knob (new PraxelKnob (this, false), colours[b], legends_master_tone, master_tips[b]);
	}
	tape_meter = add (new PraxelPointerMeter (this, false));
	tape_meter->set_tooltip (_("Tape Saturation Meter"));
	hpf_freq = knob (new PraxelKnob (this, false), "praxel hp filter freq knob", legends_hpf, _("HPF Freq"));
	drive = knob (new PraxelKnob (this, false), "praxel drive knob", legends_none, _("Tape Saturation Drive"));
	// Yellow and orange are both bound to control 13; the 1.0 and 2.0 given here tell them apart.
	yellow = static_cast<PraxelButton*> (toggle (new PraxelButton (this, 1.0), std::string (), "praxel sat ylw button", _("Tape Saturation Yellow")));
	orange = static_cast<PraxelButton*> (toggle (new PraxelButton (this, 2.0), std::string (), "praxel sat org button", _("Tape Saturation Orange")));
	start_meter_timer ();
}

void
PraxelBusSection::scale_strip_to (float W, float H, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, W, H));
	float const s = u ();
	for (int i = 0; i < 12; ++i) {
		// Knob and toggle swap sides on each row, which staggers the 19-unit knobs in their
		// 20-unit rows.
		bool const even = (i % 2) == 0;
		float const o = row (i);
		place (send[i], even ? 4 * s : 21 * s, 7 * s + o * s, 19 * s, 19 * s);
		place (bus_toggle[i], floorf (even ? 25 * s : 3 * s), floorf (floorf (7 * s) + o * s), 16 * s, 16 * s);
		place (label[i], floorf (42 * s), floorf (8 * s + o * s), 56 * s, 16 * s);
	}
	for (int j = 0; j < 4; ++j) {
		bool const even = (j % 2) == 0;
		// 179 is also where send[8] starts on a track (7 + 172), so these knobs fall on the same
		// tinted panel.
		place (fx_send[j], even ? 4 * s : 21 * s, 179 * s + 20 * s * j, 19 * s, 19 * s);
		place (fx_toggle[j], even ? 25 * s : 3 * s, floorf (180 * s) + 20 * s * j, 16 * s, 16 * s);
		place (fx_label[j], floorf (42 * s), floorf (181 * s + 20 * s * j), 56 * s, 16 * s);
	}
	place (tape_meter, 6, 96 * s, W - 12 * s, 48 * s);
	place (drive, W / 2 - 10.5f * s, 145 * s, 21 * s, 21 * s);
	place (yellow, W / 2 + 17 * s, 146 * s, 12 * s, 12 * s);
	place (orange, W / 2 + 31 * s, 146 * s, 12 * s, 12 * s);
	place (hpf_freq, W / 2 - 36 * s, 5 * s, 19 * s, 19 * s);
	place (hpf_in, 5 * s, 26 * s, 38 * s, 16 * s);
	place (eq_in, W - 40 * s, 72 * s, 40 * s, 16 * s);
	float const tx[3] = { W / 2 - 40 * s, W / 2 - 9.5f * s, W / 2 + 20 * s };
	float const ty[3] = { 60 * s, 44 * s, 28 * s };
	for (int b = 0; b < 3; ++b) {
		// Both sets share the same three spots; bind_widgets() binds one of them at most for a
		// given route.
		place (bus_tone[b], tx[b], ty[b], 19 * s, 19 * s);
		place (master_tone[b], tx[b], ty[b], 19 * s, 19 * s);
	}
	end_visual_change ();
}

// i is the send's index on this route, bus the index of its target in the session. They are equal
// on a track, but fx_send[0] of a mix bus is send 0 going to bus 8. Toggle and label get the same
// enable control, knob and label the same send point.
void
PraxelBusSection::bind_send (PraxelSendKnob* k, Praxel_BusToggle* t, Praxel_BusLabel* l, uint32_t i, uint32_t bus)
{
	std::shared_ptr<Route> bus_route = _route->session ().get_praxel (bus);
	k->show ();
	k->set_controllable (_route, _route->send_level_control (i, 0));
	k->set_presend_controllable (_route->send_point_controllable (i));
	/* the send's own pan (a pannable of its own in the engine) is made
	 * when the knob first needs it: most sends follow the main pan */
	std::shared_ptr<BusSend> const bs = _route->bus_send (i);
	if (bs && bs->panner_shell () && bs->panner_shell ()->is_send ()) {
		// Held weakly, so that the callback stored with the knob does not keep the send alive;
		// once the send is gone it yields a null controllable.
		std::weak_ptr<BusSend> ws (bs);
		k->set_concentric_controllables (_route->send_pan_enable_control (i), [ws] () {
			std::shared_ptr<BusSend> s = ws.lock ();
			return s ? std::shared_ptr<ZELT::Controllable> (s->pan_control ()) : std::shared_ptr<ZELT::Controllable> ();
		});
	} else {
		k->set_concentric_controllables (_route->send_pan_enable_control (i), std::shared_ptr<ZELT::Controllable> ());
	}
	t->show ();
	t->set_controllable (_route, _route->send_enable_control (i));
	t->set_bus_route (bus_route);
	l->show ();
	l->set_controllable (_route, _route->send_enable_control (i));
	l->set_bus_route (bus_route);
	l->set_presend_controllable (_route->send_point_controllable (i));
}

void
PraxelBusSection::bind_widgets ()
{
	if (is_master ()) {
		bind (eq_in, 0);
		for (int b = 0; b < 3; ++b) {
			bind (master_tone[b], 2, b);
		}
		tape_meter->set_controllable (_route, _route->strip_meter (0));
		tape_meter->show ();
		bind (drive, 12);
		return;
	}
	if (is_mix_bus ()) {
		bind (eq_in, 0);
		bind (hpf_in, 6);
		for (int b = 0; b < 3; ++b) {
			bind (bus_tone[b], 2, b);
		}
		tape_meter->set_controllable (_route, _route->strip_meter (0));
		tape_meter->show ();
		bind (drive, 12);
		bind (yellow, 13);
		bind (orange, 13);
		bind (hpf_freq, 7);
		if (_strip_type == PraxelWidget::StripPraxel1to8) {
			for (int j = 0; j < 4; ++j) {
				bind_send (fx_send[j], fx_toggle[j], fx_label[j], j, j + 8);
			}
		}
		return;
	}
	// The master and mix buses have returned by now; whatever remains gets all twelve sends, send
	// i to bus i.
	for (int i = 0; i < 12; ++i) {
		bind_send (send[i], bus_toggle[i], label[i], i, i);
	}
}

void
PraxelBusSection::meter ()
{
	// bind_widgets() shows the tape meter for the master and mix buses, not for tracks, so the
	// visibility test spares those the update.
	if (_route && tape_meter->visible ()) {
		tape_meter->meter ();
	}
}

void
PraxelBusSection::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	if (!_route) {
		return;
	}
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	double const W = wr.width (), H = wr.height ();
	float const s = u ();
	UIConfiguration& ui (UIConfiguration::instance ());
	bg_begin (cr, W, H, false);
	int const n = bus_number ();
	bool const track_like = is_channel ();
	if (track_like || (is_mix_bus () && n <= 8)) {
		/* the tinted panel behind the last sends (the tone block on a bus) */
		cr->move_to (7 * s, 174 * s);
		// In units, the outline runs from the tab at (7, 174) clockwise round 5-unit corners back
		// to (7, 177); fill() closes the last short edge itself.
		cr->rel_line_to (13 * s, 0);
		cr->rel_line_to (7 * s, 3 * s);
		cr->line_to (92 * s, 177 * s);
		cr->curve_to (97 * s, 177 * s, 97 * s, 182 * s, 97 * s, 182 * s);
		cr->rel_line_to (0, 78 * s);
		cr->curve_to (97 * s, 265 * s, 92 * s, 265 * s, 92 * s, 265 * s);
		cr->rel_line_to (-85 * s, 0);
		cr->curve_to (2 * s, 265 * s, 2 * s, 260 * s, 2 * s, 260 * s);
		cr->rel_line_to (0, -78 * s);
		cr->curve_to (2 * s, 177 * s, 7 * s, 177 * s, 7 * s, 177 * s);
		praxel_set_source (cr, ui.color ("praxel puddle: fill"), ui.modifier ("strip puddle alpha").a ());
		cr->fill ();
		praxel_set_source (cr, section_color ("lineart"), ui.modifier ("strip border alpha").a ());
		cr->set_line_width (s);
		// The line at 174 lies above row 9 and is drawn for tracks and buses 1 to 8; the one at 90
		// lies above row 5, which belongs to tracks.
		for (float y : { 174.f, 90.f }) {
			if (y == 90.f && !track_like) {
				continue;
			}
			cr->move_to (6 * s, y * s);
			cr->rel_line_to (12 * s, 0);
			cr->rel_line_to (7 * s, 3 * s);
			cr->rel_line_to (67 * s, 0);
			cr->stroke ();
		}
	}
	// The lambda captures locals by reference, so it has to run before render_bg() returns.
	bg_end_over (cr, W, H, a, selected, [&] () {
		if (track_like) {
			return;
		}
		cr->set_identity_matrix ();
		legend_shaded (cr, "Low", W / 2 - 29 * s, 77 * s, 0.7);
		legend_shaded (cr, "Mid", W / 2, 63 * s, 0.7);
		legend_shaded (cr, "Hi", W / 2 + 31 * s, 47 * s, 0.7);
		legend_shaded (cr, "Drive", 7 * s, 146 * s, 0.7, false);
	}, true);
}

void
PraxelBusSection::bg_border (Cairo::RefPtr<Cairo::Context> const& cr, double W, double H) const
{
	if (!is_channel ()) {
		PraxelSection::bg_border (cr, W, H);
		return;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	float const s = u ();
	double const alpha = ui.modifier ("strip border alpha").a ();
	/* a track's border leaves the top-right corner open for "Pre" */
	cr->save ();
	// Cuts a triangle 21 units wide and 10 high off the top right; the base class then draws its
	// whole border through this clip.
	cr->move_to (0, 0);
	cr->line_to (W - 21 * s, 0);
	cr->line_to (W, 10 * s);
	cr->line_to (W, H);
	cr->line_to (0, H);
	cr->close_path ();
	cr->clip ();
	PraxelSection::bg_border (cr, W, H);
	// The clip has to go before the text is drawn, or it would cut into it.
	cr->restore ();
	int tw, th;
	legend_size ("Pre", tw, th);
	// x is the text's left edge, so the measured width is taken off: W 100, scale 1 and a text 18
	// wide give 81.
	legend (cr, "Pre", floor (W - s - tw), s, alpha, false);
}

PraxelBusCanvas::PraxelBusCanvas ()
	: PraxelSectionCanvas (section_height, 187)
{
	_strip = new PraxelBusSection (root ());
}
