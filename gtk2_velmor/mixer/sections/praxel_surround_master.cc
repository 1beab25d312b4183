/*
 * Shows and controls the surround master route, adding trim, loudness, object levels and renderer
 * choice to what the monitor strip already does. Binding a route connects the controls and starts
 * one timer, which calls meter; that reads the surround return and the route's peak meter and
 * pushes the values into the widgets. The trim text is the exception, as it follows the control's
 * change signal. Positions in scale_strip_to and the areas painted by render_bg use the same
 * coordinates in strip units, so a widget and its field have to be moved together.
 */
#include "mixer/sections/praxel_surround_master.h"

#include <cmath>
#include <cstdio>

#include "velmor/control/controls.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/surround_return.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "strips/console/praxel_atmos_meter.h"
#include "strips/console/praxel_fader.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_toggles.h"
#include "zedor2ezu/utils.h"

using namespace VELMOR;

namespace {

std::string const legends_trim[11] = { "|", "-20", "|", "|", "|", "|", "|", "|", "|", "20", "|" };

// Fills in a label and hands the same pointer back, so that creating, captioning and adding it fit
// in one expression. Without centring, the label keeps the alignment it was built with.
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

// One decimal, with a dash for -90 and below: -23.04 reads "-23.0", -95 reads "-".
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

// A count is never negative, so starting at -1 makes the first poll with a surround return
// announce its count, even when that is 0.
PraxelSurroundMaster::PraxelSurroundMaster (VelmorCanvas::Item* parent)
	: PraxelMonitorStrip (parent)
	, _objects_in_use (-1)
{
	_strip_section = 6;
	trim = knob (new PraxelKnob (this, false), "praxel trim knob", legends_trim, _("Input Trim"));
	trim_readout = add (caption (new PraxelLabel (this), "--", true));
	/* like the output volume's readout, in the console font */
	trim_readout->font = ScreenSizer::GetFontDesc (font_factor ());
	needle = add (new PraxelPointerMeter (this, false));
	needle->set_tooltip (_("Binaural Loudness Meter"));
	binaural_mute = static_cast<PraxelButton*> (toggle (new PraxelButton (this, 1.0), "M", "mute button", _("Mute the binaural output")));
	lufs_caption = add (caption (new PraxelLabel (this), "LUFS:", true));
	lufs = add (caption (new PraxelLabel (this), "--", false));
	dbtp_caption = add (caption (new PraxelLabel (this), "dBTP:", true));
	dbtp = add (caption (new PraxelLabel (this), "--", false));
	objects = add (new PraxelAtmosMeter (this));
	speaker_mode = add (new PraxelModeSelector (this, &RouteGroup::empty));
	speaker_mode->set_mode_strings (std::list<std::string> { _("7.1.4"), _("5.1") });
	speaker_mode->set_tooltip (_("Speaker Mode"));
	binaural_renderer = add (new PraxelModeSelector (this, &RouteGroup::empty));
	/* the engine's two renderers, named for what they model */
	binaural_renderer->set_mode_strings (std::list<std::string> { _("Head Model"), _("Crossfeed") });
	binaural_renderer->set_tooltip (_("Binaural Renderer"));
}

PraxelSurroundMaster::~PraxelSurroundMaster ()
{
	// The timer's lambda holds a bare this, so the poll has to end before the members it reads are
	// gone.
	_meter_connection.disconnect ();
}

// Needs a route: _route is used without a check.
void
PraxelSurroundMaster::bind_widgets ()
{
	PraxelMonitorStrip::bind_widgets ();
	// A second binding would otherwise leave the earlier timer running beside the new one, with
	// both calling meter.
	_meter_connection.disconnect ();
	bind_control (trim, _route->trim_control ());
	trim_readout->show ();
	if (_route->trim_control ()) {
		// The connection goes through gui_loop () because update_trim changes a label, which
		// belongs to the GUI thread.
		_route->trim_control ()->Changed.connect (_route_connections, _invalidation, [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_trim (); }, gui_loop ());
	}
	// The signal reports later changes only, so the present value is fetched once here.
	update_trim ();
	for (PraxelWidget* w : std::initializer_list<PraxelWidget*> { lufs_caption, lufs, dbtp_caption, dbtp, needle }) {
		w->show ();
	}
	objects->set_atmos_route (_route);
	objects->show ();
	/* the headphone pair of the surround return, and what the speakers and
	 * the headphones are fed */
	if (std::shared_ptr<VELMOR::SurroundReturn> ret = _route->surround_return ()) {
		bind_control (binaural_mute, ret->binaural_mute_control ());
		binaural_mute->show ();
		// The function finds the matching control on whichever route it is given, and yields an
		// empty pointer for a null route or one without a surround return. The renderer selector
		// below works the same way.
		speaker_mode->set_controllable (_route, ret->speaker_mode_control (), [] (std::shared_ptr<Route> r) -> std::shared_ptr<ZELT::Controllable> {
			std::shared_ptr<SurroundReturn> sr = r ? r->surround_return () : std::shared_ptr<SurroundReturn> ();
			return sr ? sr->speaker_mode_control () : std::shared_ptr<ZELT::Controllable> ();
		});
		speaker_mode->show ();
		if (ret->binaural_renderer_control ()) {
			binaural_renderer->set_controllable (_route, ret->binaural_renderer_control (), [] (std::shared_ptr<Route> r) -> std::shared_ptr<ZELT::Controllable> {
				std::shared_ptr<SurroundReturn> sr = r ? r->surround_return () : std::shared_ptr<SurroundReturn> ();
				return sr ? sr->binaural_renderer_control () : std::shared_ptr<ZELT::Controllable> ();
			});
			binaural_renderer->show ();
		}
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
	// Redraws only when the text differs, since a small change of the control can leave the shown
	// string as it was.
	if (t != trim_readout->text) {
		trim_readout->text = t;
		trim_readout->redraw ();
	}
}

// Straight pieces that meet at their ends, steeper towards the top so that loud levels get most of
// the scale: -60 dB gives 2.5, -50 gives 7.5, -40 gives 15, -30 gives 30, -20 gives 50 and 0 gives
// 100. Between them, -18 dB gives 2.5 * -18 + 100 = 55. When changing a slope, adjust its offset
// too, or the meter will jump at the boundary.
float
PraxelSurroundMaster::deflection (float d)
{
	// Written as a negation so that a NaN level also ends up at 0.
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
	// The count is stored before the signal goes out, so a handler that asks objects_in_use ()
	// gets the new value. Sixteen inputs make 6 objects; ten or fewer make 0.
	if (k != _objects_in_use) {
		_objects_in_use = k;
		_route->session ().SurroundObjectCountChanged (k);
	}
	// With the transport stopped both readouts keep their last text, while the needle and the
	// object meter below go on moving.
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
		// Turns dB into a gain factor, -20 dB becoming 0.1, and then into a slider position with
		// unity gain as the top. As m is above -90 here, the comparison fails only for NaN, which
		// is treated as silence.
		float const g = m > -318.8f ? powf (10.f, 0.05f * m) : 0.f;
		needle->meter ((float) gain_to_slider_position_with_max (g, 1.0));
	}
	// Deflections scaled to 0 to 1, one per channel in channel order, so -18 dB arrives as 0.55.
	// Without a peak meter the list stays empty.
	std::vector<float> levels;
	if (std::shared_ptr<PeakMeter> pm = _route->shared_peak_meter ()) {
		for (uint32_t c = 0; c < 14; ++c) {
			levels.push_back (0.01f * deflection (pm->meter_level (c, (MeterType) 4096)));
		}
	}
	objects->meter (levels);
}

// The upper widgets are measured from the top and the object meter and speaker selector from the
// bottom, so extra height opens a gap between the two groups. At scale 1 and 683 high, the
// headphone area ends at 361 and the object meter starts at 365.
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
	objects->set_size (VelmorCanvas::Rect (0, 0, 144 * s, 144 * s));
	objects->scale_to (144u, 144u, false);
	objects->set_position (VelmorCanvas::Duple (cx - 72 * s, H - 318 * s));
	place (speaker_mode, floorf (cx - 20 * s), H - 154 * s, 40 * s, 25 * s);
	place (binaural_renderer, cx - 39 * s, 300 * s, 78 * s, 17 * s);
	place_output (W, H);
	end_visual_change ();
}

void
PraxelSurroundMaster::text (Cairo::RefPtr<Cairo::Context> const& cr, Pango::FontDescription const& font, std::string const& t, double cx, double top) const
{
	if (!canvas ()) {
		return;
	}
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (canvas ()->get_pango_context ());
	layout->set_font_description (font);
	layout->set_text (t);
	int tw, th;
	layout->get_pixel_size (tw, th);
	// Cut to whole pixels: a text 61 wide centred on 72 starts at 41, not 41.5.
	cr->move_to (trunc (cx - tw / 2.0), trunc (top));
	praxel_set_source (cr, section_color ("lineart"), 1.0);
	layout->show_in_cairo_context (cr);
}

void
PraxelSurroundMaster::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	if (!_route) {
		return;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	double const w = wr.width (), h = wr.height ();
	double const s = u ();
	double const cx = w / 2;
	Pango::FontDescription const font = ScreenSizer::GetFontDesc (_fat ? 1.1f : 1.0f);
	uint32_t const puddle = ui.color ("praxel puddle: fill");
	double const puddle_alpha = ui.modifier ("strip puddle alpha").a ();
	auto pool = [&] (double x, double y, double pw, double ph) {
		praxel_set_source (cr, puddle, puddle_alpha);
		Zedor2ezu::rounded_rectangle (cr, x, y, pw, ph, 8 * s);
		cr->fill ();
	};

	/* the panel, clipped to its rounded face */
	cr->save ();
	bg_begin (cr, w, h, false);

	/* the loudness area: needle, trim and the two readouts in their fields */
	pool (cx - 48 * s, 72 * s, 96 * s, 195 * s);
	// The dark fields behind the two loudness readouts, at the rectangles scale_strip_to gives
	// lufs and dbtp.
	cr->set_source_rgba (0, 0, 0, 1);
	Zedor2ezu::rounded_rectangle (cr, cx - 25 * s, 209 * s, 50 * s, 14 * s, 3 * s);
	cr->fill ();
	Zedor2ezu::rounded_rectangle (cr, cx - 25 * s, 241 * s, 50 * s, 14 * s, 3 * s);
	cr->fill ();
	text (cr, font, "Input Trim", cx, 130 * s);
	/* the headphone pair */
	pool (cx - 48 * s, 276 * s, 96 * s, 85 * s);
	text (cr, font, "Binaural Out", cx, 282 * s);
	text (cr, font, "Immersive Master Bus", cx, 52 * s);
	/* the speakers */
	pool (cx - 40 * s, h - 179 * s, 80 * s, 167 * s);
	text (cr, font, "Speaker Out", cx, h - 175 * s);
	if (!speaker_mode->visible ()) {
		/* the layout, where its selector sits when there is one to switch */
		text (cr, ScreenSizer::GetBigBoldFontDesc (1.0f), "7.1.4", cx, h - 150 * s);
	}

	// Save and restore around each widget keep its colours, clips and transforms from reaching the
	// next one.
	for (PraxelWidget* wd : _widgets) {
		if (wd->visible ()) {
			cr->save ();
			wd->render_bg (cr, a, selected);
			cr->restore ();
		}
	}
	// Painted after the widgets' backgrounds, so the grain covers them as well as the panel. Flat
	// buttons leave out the scratches.
	paint_texture (cr, PraxelTextures::zp_strip_texture (), 0, 0, 0.4 * ui.modifier ("strip texture alpha").a ());
	if (!ui.get_flat_buttons ()) {
		paint_texture (cr, PraxelTextures::zp_scratch_texture (), 0, 0, 0.2 * ui.modifier ("strip scratch alpha").a ());
	}
	cr->restore ();

	/* the header band across the top, its upper corners rounded with the
	 * face's and its lower edge curving down at both sides */
	praxel_set_source (cr, puddle, puddle_alpha);
	// The rel_ calls count from the current point. At s = 1 and w = 144 the path climbs from (1,
	// 54) to (1, 6), rounds to (6, 1), runs to (138, 1), rounds to (143, 6), drops to (143, 54),
	// curves in to (135, 46), runs back to (9, 46) and curves down to (1, 54).
	cr->move_to (s, 54 * s);
	cr->rel_line_to (0, -48 * s);
	cr->rel_curve_to (0, -5 * s, 5 * s, -5 * s, 5 * s, -5 * s);
	cr->rel_line_to (w - 12 * s, 0);
	cr->rel_curve_to (5 * s, 0, 5 * s, 5 * s, 5 * s, 5 * s);
	cr->rel_line_to (0, 48 * s);
	cr->rel_curve_to (0, -8 * s, -8 * s, -8 * s, -8 * s, -8 * s);
	cr->rel_line_to (-(w - 18 * s), 0);
	cr->rel_curve_to (-8 * s, 0, -8 * s, 8 * s, -8 * s, 8 * s);
	cr->line_to (s, 57 * s);
	cr->fill ();

	if (Glib::RefPtr<Gdk::Pixbuf> logo = PraxelTextures::atmos_logo_texture ()) {
		cr->save ();
		cr->scale (s, s);
		// The context is already scaled by s, so the offset is divided by s again. With w = 288, s
		// = 2 and a logo 100 wide, x is (288 - 200) / 2 / 2 = 22, which lands 44 pixels from the
		// left.
		Gdk::Cairo::set_source_pixbuf (cr, logo, floor ((w - s * logo->get_width ()) / 2 / s), 18);
		cr->paint ();
		cr->restore ();
	}

	cr->set_line_width (s);
	praxel_set_source (cr, section_color ("border"), ui.modifier ("strip border alpha").a ());
	Zedor2ezu::rounded_rectangle (cr, s, s, w - 2 * s, h - 2 * s, 5 * s);
	cr->stroke ();
	cr->restore ();

	// A second pass over the widgets, for what has to lie above the textures, header band and
	// border.
	for (PraxelWidget* wd : _widgets) {
		if (wd->visible ()) {
			cr->save ();
			wd->render_bg_top (cr, a);
			cr->restore ();
		}
	}
}

PraxelSurroundMasterCanvas::PraxelSurroundMasterCanvas ()
	: PraxelSectionCanvas (683, 0, 144)
{
	// master () casts _strip without a check, so it has to be exactly this type.
	_strip = new PraxelSurroundMaster (root ());
}
