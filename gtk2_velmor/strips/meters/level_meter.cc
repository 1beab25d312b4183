/*
 * Turns the readings of one engine peak meter into bar deflections, and builds, packs and
 * refreshes the row or column of bars that shows them. The MeterLaw functions are stateless:
 * scheme gives the colours and knees when a bar is made, deflection gives the fill on each
 * refresh, and the two must agree on where a dB value lies. A new meter takes effect in order:
 * set_meter connects it, setup_meters makes and packs the bars, update_meters then feeds the
 * packed ones. Option, colour, type and channel changes come back into setup_meters with the sizes
 * it last stored. _rebuild_pending makes it remake bars whose size and type still match.
 */
#include "strips/meters/level_meter.h"

#include <algorithm>
#include <cmath>

#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/meter.h"

#include "event_loop/gui_loop.h"
#include "config/ui_config.h"

using namespace VELMOR;
using VelmorWidgets::FastMeter;

/* ---------------------------------------------------------------- laws */

float
MeterLaw::db_to_coeff_safe (float y)
{
	// An amplitude ratio, so -20 dB gives 0.1. The cutoff yields a true zero for silence,
	// including minus infinity.
	return y > -318.8f ? powf (10.f, y * 0.05f) : 0.f;
}

// Piecewise linear, with segments that meet at their limits: at -60 dB both neighbours give 2.5,
// at -20 dB both give 50. 0 dB lands on 100 and +6 dB on 115, the full bar. Changing one segment
// means adjusting its neighbours, or the bar jumps at the joint.
float
MeterLaw::log6 (float v)
{
	if (v < -70.f) return 0.f;
	if (v < -60.f) return 0.25f * v + 17.5f;
	if (v < -50.f) return 0.5f * v + 32.5f;
	if (v < -40.f) return 0.75f * v + 45.f;
	if (v < -30.f) return 1.5f * v + 75.f;
	if (v < -20.f) return 2.f * v + 90.f;
	if (v < 6.f) return 2.5f * v + 100.f;
	return 115.f;
}

float
MeterLaw::log0 (float v)
{
	/* the same law as to +6 dB, full at 0 dB */
	return v < 0.f ? log6 (v) : 100.f;
}

// Linear in dB down to 40 dB below the K reference, then proportional to amplitude so the bar
// fades out to zero. For k = 20 the full bar is 0 dBFS, and the reference at -20 dBFS gives 1 -
// 20/65 = 0.692. The two parts meet at -60 dBFS, where both give 5/65 = 0.077.
float
MeterLaw::kdefl (float v, int k)
{
	float const y = v + k;
	if (y < -40.f) {
		return 500.f * db_to_coeff_safe (y) / (k + 45.f);
	}
	return std::min (1.f, 1.f + v / (k + 45.f));
}

// The fourth root of the amplitude spreads out low levels. Subtracting 0.1803 would make silence
// negative, hence the clamp to 0; y = 0 comes to about 1.06 and is cut to 1.
float
MeterLaw::din (float y)
{
	float const a = 2.3676f * db_to_coeff_safe (y);
	float const f = sqrtf (sqrtf (a)) - 0.1803f;
	if (f >= 1.f) {
		return 1.f;
	}
	return std::max (f, 0.f);
}

// Decibels added to the reading before the law is applied: index 0 shows a -18 dBFS signal where
// index 2 shows one of -12 dBFS. An unknown index behaves like index 2.
float
MeterLaw::line_up_offset (int l)
{
	switch (l) {
	case 0: return 6.f;
	case 1: return 2.f;
	case 2: return 0.f;
	case 3: return -3.f;
	default: return 0.f;
	}
}

float
MeterLaw::vu_offset (int v)
{
	switch (v) {
	case 0: return 0.f;
	case 1: return -2.f;
	case 2: return -6.f;
	case 3: return -10.f;
	default: return 0.f;
	}
}

// An unknown index falls back to the value of index 2.
float
MeterLaw::din_offset (int l)
{
	switch (l) {
	case 0: return 9.f;
	case 1: return 5.f;
	case 2: return 3.f;
	case 3: return 0.f;
	default: return 3.f;
	}
}

// Sets both outputs for each type. Laws that run to 115 or 100 are divided by that maximum to give
// a bar fraction. Only the K types and the default case give a peak marker, the others leave it at
// -1.
void
MeterLaw::deflection (MeterType t, float x, float p, int lul, int lud, int vus, float& level, float& peak)
{
	peak = -1.f;
	float const O = line_up_offset (lul);
	switch (t) {
	case MeterPeak:
		level = log6 (x) / 115.f;
		break;
	case MeterPeak0dB:
		level = log0 (x) / 100.f;
		break;
	case MeterK20:
		level = kdefl (x, 20);
		peak = kdefl (p, 20);
		break;
	case MeterK14:
		level = kdefl (x, 14);
		peak = kdefl (p, 14);
		break;
	case MeterK12:
		level = kdefl (x, 12);
		peak = kdefl (p, 12);
		break;
	case MeterIEC1DIN:
		level = din (x + din_offset (lud));
		break;
	case MeterIEC1NOR: {
		float const y = x + O;
		// Linear over 54 dB, from empty at -60 to full at -6 after the line-up offset.
		level = y < -60.f ? 0.f : std::min (1.f, (y + 60.f) / 54.f);
		break;
	}
	case MeterIEC2BBC:
	case MeterIEC2EBU: {
		float const y = x + O;
		// The amplitude part below -30 dB joins the linear part there, both giving about 0.071;
		// the bar is full at -4 dB.
		level = y < -30.f ? 2.2587698f * db_to_coeff_safe (y) : std::min (1.f, (y + 32.f) / 28.f);
		break;
	}
	case MeterVU: {
		float const y = x + vu_offset (vus) + O;
		// Proportional to amplitude, as on a needle meter: -20 dB gives 0.677, and the bar is full
		// from about -16.6 dB.
		level = std::min (1.f, 6.77165f * db_to_coeff_safe (y));
		break;
	}
	default:
		level = log6 (x) / 115.f;
		peak = log6 (p) / 115.f;
		break;
	}
}

// The knees are on a scale of 0 to 115, whatever range the type's own law has, so a knee is 115
// times the deflection at which the colour changes. With K20, the reference level deflects to
// 0.692, which is the second knee, 79.6. Colours start from the theme's ten, and a type replaces
// just the entries it needs, so the theme must be read before the switch.
MeterLaw::Scheme
MeterLaw::scheme (MeterType t, bool midi, int lul)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	Scheme s;
	auto themed = [&] (char const* prefix) {
		for (int i = 0; i < 10; ++i) {
			s.c[i] = ui.color (std::string (prefix) + std::to_string (i));
		}
	};
	auto stops = [&] (float a, float b, float c, float d) {
		s.stop[0] = a;
		s.stop[1] = b;
		s.stop[2] = c;
		s.stop[3] = d;
	};

	if (midi) {
		themed ("midi meter color");
		stops (28.75f, 57.5f, 89.84375f, 100.625f);
		return s;
	}

	themed ("meter color");
	switch (t) {
	case MeterK20:
	case MeterK14:
	case MeterK12:
		s.c[0] = s.c[1] = 0x008800ff;
		s.c[2] = s.c[3] = 0x00ff00ff;
		s.c[4] = s.c[5] = s.c[6] = s.c[7] = 0xffff00ff;
		s.c[8] = s.c[9] = 0xff0000ff;
		if (t == MeterK20) {
			stops (44.23077f, 79.61539f, 83.15385f, 86.69231f);
		} else if (t == MeterK14) {
			stops (48.728813f, 87.71187f, 91.61017f, 95.50848f);
		} else {
			stops (50.438595f, 90.789474f, 94.82456f, 98.85965f);
		}
		break;
	case MeterIEC1DIN:
		s.c[0] = s.c[2] = s.c[3] = ui.color ("meter color1");
		s.c[4] = s.c[6] = ui.color ("meter color6");
		s.c[5] = s.c[7] = ui.color ("meter color7");
		// Computed with the law that moves the bar, so a change to din shifts the knees along with
		// the level.
		stops (115.f * din (-29.f), 115.f * din (-18.f), 115.f * din (-15.f), 115.f * din (-9.f));
		break;
	case MeterIEC1NOR:
		s.c[0] = s.c[1] = s.c[2] = ui.color ("meter color2");
		s.c[6] = s.c[7] = s.c[8] = s.c[9] = ui.color ("meter color9");
		stops (63.888893f, 89.44444f, 102.22223f, 108.611115f);
		break;
	case MeterIEC2BBC:
		for (int i = 0; i < 10; ++i) {
			s.c[i] = ui.color ("meter color BBC");
		}
		// With ten equal colours the knees have no visible effect, so they all sit at the top.
		stops (115.f, 115.f, 115.f, 115.f);
		break;
	case MeterIEC2EBU:
		s.c[2] = s.c[3] = ui.color ("meter color1");
		s.c[6] = s.c[7] = s.c[8] = s.c[9] = ui.color ("meter color9");
		stops (32.85714f, 57.5f, 94.46429f, 115.f);
		break;
	case MeterVU: {
		uint32_t const c1 = ui.color ("meter color1");
		uint32_t const c6 = ui.color ("meter color6");
		for (int i = 0; i < 6; ++i) {
			s.c[i] = c1;
		}
		for (int i = 6; i < 10; ++i) {
			s.c[i] = c6;
		}
		// The cap keeps a knee within the bar. The knee at -20 dB comes to 115 * 0.677, about
		// 77.9.
		auto vu = [] (float d) { return 115.f * std::min (1.f, 6.77165f * db_to_coeff_safe (d)); };
		stops (vu (-26.f), vu (-23.f), vu (-20.f), vu (-18.f));
		break;
	}
	case MeterPeak0dB: {
		// The same dB points as in the default case, rescaled from a full bar of 100 to 115: 50
		// becomes 57.5. The line-up level moves only the first knee, and an index out of range
		// uses entry 2.
		static float const first[] = { 48.3f, 57.5f, 63.25f, 71.875f };
		stops (first[(lul >= 0 && lul <= 3) ? lul : 2], 89.125f, 106.375f, 115.f);
		break;
	}
	default: {
		// These are log6 values: 42, 50, 55 and 62.5 stand for -24, -20, -18 and -15 dBFS, and the
		// fixed knees for -9, -3 and 0 dBFS.
		static float const first[] = { 42.f, 50.f, 55.f, 62.5f };
		stops (first[(lul >= 0 && lul <= 3) ? lul : 2], 77.5f, 92.5f, 100.f);
		break;
	}
	}
	return s;
}

/* ---------------------------------------------------------------- meter */

LevelMeterBase::LevelMeterBase (Session* s, ZELT::EventLoop::InvalidationRecord* ir, FastMeter::Orientation o)
	: _parent_invalidator (ir ? ir : new ZELT::EventLoop::InvalidationRecord (__FILE__, __LINE__))
	, _owns_invalidator (!ir)
	, _meter (0)
	, _meter_orientation (o)
	, _regular_meter_width (6)
	, _meter_length (0)
	, _thin_meter_width (2)
	, _max_peak (-INFINITY)
	, _visible_meter_type (MeterType (0))
	, _midi_count (0)
	, _meter_count (0)
	, _max_visible_meters (0)
	, _rebuild_pending (false)
{
	set_session (s);
	if (Config) {
		Config->ParameterChanged.connect (_parameter_connection, _parent_invalidator,
		                                  [this] (std::string p) { parameter_changed (p); }, gui_loop ());
	}
	_ui_parameter_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &LevelMeterBase::parameter_changed));
	_colors_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &LevelMeterBase::color_handler));
}

// Connections go first, so that no handler can start a rebuild during teardown. The bars are
// deleted directly instead of through unpack_all: the derived box is already destroyed here, and
// mtr_remove is pure virtual at this level.
LevelMeterBase::~LevelMeterBase ()
{
	_configuration_connection.disconnect ();
	_meter_type_connection.disconnect ();
	_parameter_connection.disconnect ();
	_ui_parameter_connection.disconnect ();
	_colors_connection.disconnect ();
	if (_owns_invalidator) {
		_parent_invalidator->invalidate ();
	}
	for (MeterInfo& m : _meters) {
		delete m.meter;
	}
	_meters.clear ();
}

// Drops the old meter's connections before taking the new one, so its changes no longer reach
// these bars. The bars themselves stay as they are until the next setup_meters call.
void
LevelMeterBase::set_meter (PeakMeter* meter)
{
	_configuration_connection.disconnect ();
	_meter_type_connection.disconnect ();

	_meter = meter;
	_rebuild_pending = true;

	if (_meter) {
		_meter->ConfigurationChanged.connect (_configuration_connection, _parent_invalidator,
		                                      [this] (ChanCount c) { configuration_changed (c); }, gui_loop ());
		_meter->MeterTypeChanged.connect (_meter_type_connection, _parent_invalidator,
		                                  [this] (MeterType t) { meter_type_changed (t); }, gui_loop ());
	}
}

void
LevelMeterBase::configuration_changed (ChanCount)
{
	setup_meters (_meter_length, _regular_meter_width, _thin_meter_width);
}

void
LevelMeterBase::meter_type_changed (MeterType)
{
	setup_meters (_meter_length, _regular_meter_width, _thin_meter_width);
}

// Serves both the engine's and the GUI's configuration. The hold time can be set on living bars,
// while line-up level and LED style are fixed when a bar is made and so need a rebuild.
void
LevelMeterBase::parameter_changed (std::string const& p)
{
	if (p == "meter-hold") {
		long const hold = (long) floorf (UIConfiguration::instance ().get_meter_hold ());
		for (MeterInfo& m : _meters) {
			if (m.meter) {
				m.meter->set_hold_count (hold);
			}
		}
	} else if (p == "meter-line-up-level" || p == "meter-style-led") {
		_rebuild_pending = true;
		setup_meters (_meter_length, _regular_meter_width, _thin_meter_width);
	} else if (p == "meter-peak") {
		// update_meters tests the threshold only when a bar reaches a new peak. Forgetting the
		// peaks makes the next reading above minus infinity be judged against the new threshold.
		for (MeterInfo& m : _meters) {
			m.max_peak = -INFINITY;
		}
	}
}

void
LevelMeterBase::color_handler ()
{
	_rebuild_pending = true;
	setup_meters (_meter_length, _regular_meter_width, _thin_meter_width);
}

void
LevelMeterBase::unpack_all ()
{
	for (MeterInfo& m : _meters) {
		if (m.packed) {
			mtr_remove (*m.meter);
			m.packed = false;
		}
	}
	// Zero never equals the channel count setup_meters compares it with, so after hide_meters the
	// next setup does not return early but packs the bars again.
	_meter_count = 0;
}

void
LevelMeterBase::hide_meters ()
{
	unpack_all ();
}

size_t
LevelMeterBase::n_bars_packed () const
{
	size_t n = 0;
	for (MeterInfo const& m : _meters) {
		n += m.packed;
	}
	return n;
}

// Does nothing when the bars already fit, otherwise unpacks them all, remakes those that no longer
// match and packs one per channel. Without a meter it returns before storing the sizes; with one,
// they are stored even if there are no channels yet, ready for a later configuration change.
void
LevelMeterBase::setup_meters (int len, int initial_width, int thin_width)
{
	if (!_meter) {
		unpack_all ();
		return;
	}

	MeterType const type = _meter->meter_type ();
	ChanCount const streams = _meter->input_streams ();
	uint32_t const midi = streams.n_midi ();
	uint32_t const nmeters = streams.n_total ();
	_regular_meter_width = initial_width;
	_thin_meter_width = thin_width;
	_meter_length = len;

	if (nmeters == 0) {
		unpack_all ();
		return;
	}

	// Only the width follows the GUI scale: 6 pixels at a scale of 1.5 make 9. The length is used
	// as given.
	int16_t const width = (int16_t) lrintf ((nmeters < 3 ? _regular_meter_width : _thin_meter_width) * UIConfiguration::instance ().get_ui_scale ());

	if (!_meters.empty () && midi == _midi_count && nmeters == _meter_count && _meters[0].width == width
	    && _meters[0].length == len && !_rebuild_pending && type == _visible_meter_type) {
		return;
	}

	unpack_all ();
	// The list only grows. Bars beyond the channel count stay in it unpacked, and update_meters
	// passes over them.
	if (_meters.size () < nmeters) {
		_meters.resize (nmeters);
	}

	UIConfiguration& ui (UIConfiguration::instance ());
	int const styleflags = ui.get_meter_style_led () ? 3 : 1;
	uint32_t const b0 = ui.color ("meter background bottom");
	uint32_t const b1 = ui.color ("meter background top");
	int const lul = (int) ui.get_meter_line_up_level ();

	// Runs backwards because the boxes use pack_end, which puts the first widget packed at the far
	// end; channel 0 thus ends up first. The index must be signed for the loop to end.
	for (int32_t n = nmeters - 1; n >= 0; --n) {
		MeterInfo& m = _meters[n];
		MeterLaw::Scheme const sc = MeterLaw::scheme (type, (uint32_t) n < midi, lul);

		// A changed MIDI count remakes the bars too, since the same index may have turned from a
		// MIDI bar into an audio one with other colours.
		if (m.width != width || m.length != len || _rebuild_pending || type != _visible_meter_type || midi != _midi_count || !m.meter) {
			bool hl = false;
			if (m.meter) {
				// The highlight is carried over because max_peak survives the remake:
				// update_meters would not light the new bar again until a higher peak came.
				hl = m.meter->get_highlight ();
				m.packed = false;
				delete m.meter;
			}
			m.meter = new FastMeter ((long) floorf (ui.get_meter_hold ()), width, _meter_orientation, len,
			                         sc.c[0], sc.c[1], sc.c[2], sc.c[3], sc.c[4], sc.c[5], sc.c[6], sc.c[7], sc.c[8], sc.c[9],
			                         b0, b1, 0x991122ff, 0x551111ff,
			                         sc.stop[0], sc.stop[1], sc.stop[2], sc.stop[3], styleflags);
			m.meter->set_highlight (hl);
			/* a bar paints all of its area: it needs no off-screen copy of the
			 * window behind it, which would span every strip changing at once */
			m.meter->set_double_buffered (false);
			m.width = width;
			m.length = len;
			m.meter->add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
			m.meter->signal_button_press_event ().connect (sigc::mem_fun (*this, &LevelMeterBase::meter_button_press));
			m.meter->signal_button_release_event ().connect (sigc::mem_fun (*this, &LevelMeterBase::meter_button_release));
		}

		mtr_pack (*m.meter);
		m.packed = true;
		// With one MIDI channel and a limit of 2, bars 0 to 2 show and the rest are hidden. Hidden
		// bars stay packed, so they are still updated and count towards the overall peak.
		if (_max_visible_meters == 0 || (uint32_t) n < midi + _max_visible_meters) {
			m.meter->show_all ();
		} else {
			m.meter->hide ();
		}
	}

	_rebuild_pending = false;
	_visible_meter_type = type;
	_midi_count = midi;
	_meter_count = nmeters;
}

float
LevelMeterBase::update_meters ()
{
	if (!_meter) {
		return 0.f;
	}
	uint32_t const midi = _meter->input_streams ().n_midi ();
	MeterType const type = _meter->meter_type ();
	UIConfiguration& ui (UIConfiguration::instance ());
	float const peak_threshold = ui.get_meter_peak ();
	int const lul = (int) ui.get_meter_line_up_level ();
	int const lud = (int) ui.get_meter_line_up_din ();
	int const vus = (int) ui.get_meter_vu_standard ();

	uint32_t n = 0;
	for (MeterInfo& m : _meters) {
		if (!m.packed) {
			// n is the channel number passed to the engine, so it must advance for skipped bars as
			// well.
			++n;
			continue;
		}
		float const peak = _meter->meter_level (n, MeterMaxPeak);
		if (peak > m.max_peak) {
			m.max_peak = peak;
			// Judged only at a new maximum, so an overload stays lit when the signal drops, until
			// the bar is cleared.
			m.meter->set_highlight (peak >= peak_threshold);
		}
		if (peak > _max_peak) {
			_max_peak = peak;
		}

		if (n < midi) {
			// The engine's MIDI value goes to the bar unconverted, with no deflection law and no
			// peak marker.
			m.meter->set (_meter->meter_level (n, MeterPeak), -1);
		} else {
			float const x = _meter->meter_level (n, type);
			float const p = _meter->meter_level (n, MeterPeak);
			float level, pk;
			MeterLaw::deflection (type, x, p, lul, lud, vus, level, pk);
			m.meter->set (level, pk);
		}
		++n;
	}
	return _max_peak;
}

// With reset_highlight false a lit bar stays lit for now, but as its peak is forgotten, the next
// reading above minus infinity decides the highlight afresh.
void
LevelMeterBase::clear_meters (bool reset_highlight)
{
	for (MeterInfo& m : _meters) {
		if (m.meter) {
			m.meter->clear ();
			if (reset_highlight) {
				m.meter->set_highlight (false);
			}
		}
		m.max_peak = -INFINITY;
	}
	_max_peak = -INFINITY;
}

void
LevelMeterBase::set_max_audio_meter_count (unsigned int cnt)
{
	if (cnt == _max_visible_meters) {
		return;
	}
	// The early return in setup_meters does not look at the visible limit, so the rebuild has to
	// be forced.
	_rebuild_pending = true;
	_max_visible_meters = cnt;
	setup_meters (_meter_length, _regular_meter_width, _thin_meter_width);
}

bool
LevelMeterBase::meter_button_press (GdkEventButton* ev)
{
	std::optional<bool> r = ButtonPress (ev);
	// An empty result counts as not handled, so GTK passes the click on to the parent widgets.
	return r ? *r : false;
}

bool
LevelMeterBase::meter_button_release (GdkEventButton* ev)
{
	// The peaks are reset before the signal goes out, so handlers find the bars already cleared.
	// Returning true ends GTK's handling of the release, whatever the handlers answer.
	if (ev->button == 1) {
		for (MeterInfo& m : _meters) {
			if (m.meter) {
				m.meter->clear ();
			}
			m.max_peak = -INFINITY;
		}
		_max_peak = -INFINITY;
	}
	ButtonRelease (ev);
	return true;
}

/* ---------------------------------------------------------------- boxes */

LevelMeterHBox::LevelMeterHBox (Session* s)
	: LevelMeterBase (s, 0, FastMeter::Vertical)
	, Gtk::HBox (false, 1)
{
	show ();
}

LevelMeterHBox::~LevelMeterHBox ()
{
}

void
LevelMeterHBox::mtr_pack (Gtk::Widget& w)
{
	// Packing at the end relies on setup_meters going from the last channel to the first, which
	// leaves channel 0 at the left in a left-to-right layout.
	pack_end (w, false, false);
}

void
LevelMeterHBox::mtr_remove (Gtk::Widget& w)
{
	remove (w);
}

LevelMeterVBox::LevelMeterVBox (Session* s)
	: LevelMeterBase (s, 0, FastMeter::Horizontal)
	, Gtk::VBox (false, 1)
{
	show ();
}

LevelMeterVBox::~LevelMeterVBox ()
{
}

void
LevelMeterVBox::mtr_pack (Gtk::Widget& w)
{
	// Channel 0, packed last, comes out on top.
	pack_end (w, false, false);
}

void
LevelMeterVBox::mtr_remove (Gtk::Widget& w)
{
	remove (w);
}
