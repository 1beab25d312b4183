/*
 * Spreads input channels over outputs with gains derived from a Pannable's controls, and picks the
 * panner that suits a channel layout. The base class walks the inputs and hands each to
 * distribute_one, where the subclasses turn position and width into gains. They remember the gains
 * of the last cycle and ramp to new ones, so a moved control makes no step in level. Signal is
 * added to the outputs, except where the first input may overwrite them. PannerManager holds the
 * table of panners and chooses by channel counts, uri and priority.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "velmor/mixer/panner.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/vbap_panner.h"
#include "velmor/process/buffer.h"
#include "velmor/control/automation_control.h"
#include "velmor/backend/audioengine.h"

using namespace VELMOR;

/* ---- Panner */

Panner::Panner (std::shared_ptr<Pannable> p)
	: _pannable (p)
{
}

Panner::~Panner ()
{
}

// clamp_position may change p in place, so the stored value can differ from the requested one; if
// it returns false the control is left alone.
void Panner::set_position (double p) { if (clamp_position (p)) _pannable->pan_azimuth_control->set_value (p, ZELT::Controllable::NoGroup); }
void Panner::set_width (double w) { if (clamp_width (w)) _pannable->pan_width_control->set_value (w, ZELT::Controllable::NoGroup); }
void
Panner::freeze ()
{
	++_frozen;
}

void
Panner::thaw ()
{
	// Freezes nest: after two calls of freeze the first thaw only counts down and the second sends
	// the signal. A thaw without a freeze does nothing.
	if (_frozen > 0 && --_frozen == 0) {
		SignalPositionChanged ();
	}
}

void
Panner::set_azimuth (double a)
{
	// Azimuth is a circle here, so values wrap instead of being clamped. fmod keeps the sign of
	// its argument, hence the correction: 1.25 becomes 0.25, and -0.25 stays -0.25 until 1 is
	// added, giving 0.75. Exactly 1.0 becomes 0.
	a = fmod (a, 1.0);
	if (a < 0) {
		a += 1.0;
	}
	_pannable->pan_azimuth_control->set_value (a, ZELT::Controllable::NoGroup);
}

void
Panner::set_elevation (double e)
{
	_pannable->pan_elevation_control->set_value (std::max (0.0, std::min (1.0, e)), ZELT::Controllable::NoGroup);
}

std::shared_ptr<Speakers>
Panner::get_speakers () const
{
	// The base class has no speaker layout and returns an empty pointer, so callers have to test
	// the result.
	return std::shared_ptr<Speakers> ();
}

ZELT::AngularVector
Panner::signal_position (uint32_t) const
{
	return ZELT::AngularVector (0.0, 0.0, 1.0);
}

double Panner::position () const { return _pannable->pan_azimuth_control->get_value (); }
double Panner::width () const { return _pannable->pan_width_control->get_value (); }

std::set<Noktal::Parameter>
Panner::what_can_be_automated () const
{
	std::set<Noktal::Parameter> s;
	s.insert (Noktal::Parameter (PanAzimuthAutomation));
	return s;
}

// For a position of 0.25 this gives left 75 and right 25. Width is rounded down, also below zero,
// so -0.255 reads -26%. A null control takes the default branch and reads 0.00.
std::string
Panner::value_as_string (std::shared_ptr<const AutomationControl> ac) const
{
	char buf[32];
	const double v = ac ? ac->get_value () : 0;
	switch (ac ? ac->automation_type () : NullAutomation) {
	case PanAzimuthAutomation:
		/* L:100 .. R:100 */
		snprintf (buf, sizeof (buf), "L%3d R%3d", (int) rint (100.0 * (1.0 - v)), (int) rint (100.0 * v));
		return buf;
	case PanWidthAutomation:
		snprintf (buf, sizeof (buf), "%d%%", (int) floor (100.0 * v));
		return buf;
	default:
		snprintf (buf, sizeof (buf), "%.2f", v);
		return buf;
	}
}

// Adds to whatever obufs already holds and clears nothing; the caller prepares the outputs. Inputs
// beyond the panner's configured count are ignored.
void
Panner::distribute (BufferSet& ibufs, BufferSet& obufs, gain_t gain_coeff, pframes_t nframes)
{
	const uint32_t n = std::min (ibufs.count ().n_audio (), in ().n_audio ());
	for (uint32_t i = 0; i < n; ++i) {
		distribute_one (ibufs.get_audio (i), obufs, gain_coeff, nframes, i);
	}
}

void
Panner::distribute_replacing (BufferSet& ibufs, BufferSet& obufs, gain_t gain_coeff, pframes_t nframes)
{
	const uint32_t n = std::min (ibufs.count ().n_audio (), in ().n_audio ());
	const uint32_t nouts = obufs.count ().n_audio ();
	// Overwriting needs an input to do it, the output pair it writes to and a panner that supports
	// it. Otherwise the outputs are silenced first, because distribute only adds.
	if (n == 0 || nouts < 2 || !first_input_can_replace ()) {
		for (uint32_t o = 0; o < nouts; ++o) {
			obufs.get_audio (o).silence (nframes);
		}
		distribute (ibufs, obufs, gain_coeff, nframes);
		return;
	}
	/* outputs 0 and 1 are written by the first input; any others stay silent */
	for (uint32_t o = 2; o < nouts; ++o) {
		obufs.get_audio (o).silence (nframes);
	}
	// The flag is up for input 0 alone. Left on, it would let a later input wipe out what the
	// earlier ones wrote.
	_replace = true;
	distribute_one (ibufs.get_audio (0), obufs, gain_coeff, nframes, 0);
	_replace = false;
	for (uint32_t i = 1; i < n; ++i) {
		distribute_one (ibufs.get_audio (i), obufs, gain_coeff, nframes, i);
	}
}

XMLNode&
Panner::get_state () const
{
	// Only the kind of panner is saved here; the pan values are written by Pannable::get_state.
	XMLNode* node = new XMLNode ("Panner");
	node->set_property ("uri", uri ());
	return *node;
}

void
VELMOR::pan_steady (Sample* dst, Sample const* src, pframes_t n, gain_t g, bool replace)
{
	if (replace) {
		// Even at zero gain the destination has to be cleared when replacing, since
		// distribute_replacing has not silenced outputs 0 and 1 and they may hold old samples.
		if (g == 0.f) {
			memset (dst, 0, n * sizeof (Sample));
		} else {
			copy_with_gain (dst, src, n, g);
		}
	} else if (g != 0.f) {
		/* a side panned hard away adds nothing */
		mix_buffers_with_gain (dst, src, n, g);
	}
}

namespace {

/* Both output channels with gains moving over the cycle. */
void
pan_ramp (Sample* dl, Sample* dr, Sample const* src, pframes_t n, float gl, float gr, float dlg, float drg, gain_t gain_coeff, bool replace)
{
	// The gains step before they are used, so the last sample gets the target gain, up to
	// rounding, and the next cycle carries on from there. From 0 to 1 over 4 samples they are
	// 0.25, 0.5, 0.75 and 1. gain_coeff is not ramped; it is constant over the cycle.
	if (replace) {
		for (pframes_t i = 0; i < n; ++i) {
			gl += dlg;
			gr += drg;
			dl[i] = src[i] * gl * gain_coeff;
			dr[i] = src[i] * gr * gain_coeff;
		}
	} else {
		for (pframes_t i = 0; i < n; ++i) {
			gl += dlg;
			gr += drg;
			dl[i] += src[i] * gl * gain_coeff;
			dr[i] += src[i] * gr * gain_coeff;
		}
	}
}
} // namespace

/* ---- 1 in, 2 out */

Panner1in2out::Panner1in2out (std::shared_ptr<Pannable> p)
	: Panner (p), _desired_left (0.7071f), _desired_right (0.7071f), _left (0.7071f), _right (0.7071f), _first (true)
	, _gains_pos (-1.0), _pos_left (0.7071f), _pos_right (0.7071f)
{
}

std::set<Noktal::Parameter>
Panner1in2out::what_can_be_automated () const
{
	std::set<Noktal::Parameter> s;
	s.insert (Noktal::Parameter (PanAzimuthAutomation));
	return s;
}

// The squares of the two gains add up to 1 at each position: at 0.25 left is about 0.924 and right
// about 0.383. Positions outside 0 .. 1 are treated as the nearer end.
void
Panner1in2out::gains_at (double pos, float& left, float& right)
{
	pos = std::max (0.0, std::min (1.0, pos));
	/* equal power: -3 dB on each side in the middle, full on one side at the ends */
	left = (float) cos (pos * M_PI / 2.0);
	right = (float) sin (pos * M_PI / 2.0);
	// The ends are set to exact zeros because cos (M_PI / 2) comes out as a tiny non-zero number,
	// and pan_steady skips a side only when its gain is exactly 0.
	if (pos <= 0.0) right = 0.f;
	if (pos >= 1.0) left = 0.f;
}

void
Panner1in2out::reset ()
{
	/* the gains ramp from where they are to the reset position */
	_pannable->pan_azimuth_control->set_value (0.5, ZELT::Controllable::NoGroup);
}

void
Panner1in2out::distribute_one (AudioBuffer& srcbuf, BufferSet& obufs, gain_t gain_coeff, pframes_t nframes, uint32_t)
{
	if (obufs.count ().n_audio () < 2) {
		return;
	}
	const double pos = position ();
	// The sine and cosine are worked out again only when the position has moved. _gains_pos starts
	// at -1, outside the 0 .. 1 range, so that the first cycle computes them.
	if (pos != _gains_pos) {
		gains_at (pos, _pos_left, _pos_right);
		_gains_pos = pos;
	}
	const float l = _pos_left;
	const float r = _pos_right;
	// The first cycle starts at the current position; otherwise it would ramp in from the centre
	// gains set by the constructor.
	if (_first) {
		_left = l;
		_right = r;
		_first = false;
	}
	Sample const* src = srcbuf.data ();
	Sample* dl = obufs.get_audio (0).data ();
	Sample* dr = obufs.get_audio (1).data ();
	if (fabsf (l - _left) < 1e-6f && fabsf (r - _right) < 1e-6f) {
		pan_steady (dl, src, nframes, l * gain_coeff, _replace);
		pan_steady (dr, src, nframes, r * gain_coeff, _replace);
	} else {
		/* ramp from the last gains to the new ones over the cycle */
		pan_ramp (dl, dr, src, nframes, _left, _right, (l - _left) / nframes, (r - _right) / nframes, gain_coeff, _replace);
	}
	_left = l;
	_right = r;
	// The samples were written through raw pointers, so the buffers are marked as no longer silent
	// here.
	obufs.get_audio (0).set_silent (false);
	obufs.get_audio (1).set_silent (false);
}

/* ---- 2 in, 2 out: position and width */

Panner2in2out::Panner2in2out (std::shared_ptr<Pannable> p)
	: Panner (p), _first (true)
{
	// Placeholders only: the first distribute_one call overwrites them before they serve as the
	// start of a ramp.
	_left[0] = _left[1] = _right[0] = _right[1] = 0;
}

std::set<Noktal::Parameter>
Panner2in2out::what_can_be_automated () const
{
	std::set<Noktal::Parameter> s;
	s.insert (Noktal::Parameter (PanAzimuthAutomation));
	s.insert (Noktal::Parameter (PanWidthAutomation));
	return s;
}

// Keeps both inputs, which sit half a width either side of the position, within 0 .. 1. At width
// 0.5 the position may run from 0.25 to 0.75; at full width only 0.5 is left. The sign of the
// width only swaps the sides, so it is dropped.
std::pair<double, double>
Panner2in2out::position_range () const
{
	const double w = fabs (width ());
	return std::make_pair (w / 2.0, 1.0 - w / 2.0);
}

// The counterpart of position_range: the nearer end limits the width. At position 0.25 it may run
// from -0.5 to 0.5, and at either end only 0 remains.
std::pair<double, double>
Panner2in2out::width_range () const
{
	const double p = position ();
	const double m = 2.0 * std::min (p, 1.0 - p);
	return std::make_pair (-m, m);
}

bool
Panner2in2out::clamp_position (double& p)
{
	auto r = position_range ();
	p = std::max (r.first, std::min (r.second, p));
	return true;
}

bool
Panner2in2out::clamp_width (double& w)
{
	auto r = width_range ();
	w = std::max (r.first, std::min (r.second, w));
	return true;
}

void
Panner2in2out::reset ()
{
	/* the gains ramp from where they are to the reset position */
	_pannable->pan_width_control->set_value (1.0, ZELT::Controllable::NoGroup);
	// Both values are set on the controls directly, past the clamps. Afterwards set_position
	// cannot leave the centre until the width is reduced.
	_pannable->pan_azimuth_control->set_value (0.5, ZELT::Controllable::NoGroup);
}

void
Panner2in2out::distribute_one (AudioBuffer& srcbuf, BufferSet& obufs, gain_t gain_coeff, pframes_t nframes, uint32_t which)
{
	if (obufs.count ().n_audio () < 2 || which > 1) {
		return;
	}
	const double pos = position ();
	const double w = width ();
	// Gains for both inputs are computed together, so the call for the second input can reuse them
	// while the controls stay put. At position 0.5 and width 1 the inputs land at 0 and 1, hard
	// left and hard right; at width 0 both land in the middle.
	if (pos != _gains_pos || w != _gains_width) {
		/* the two inputs sit at pos -/+ w/2 (swapped for a negative width) */
		for (uint32_t side = 0; side < 2; ++side) {
			const double p = side == 0 ? pos - w / 2.0 : pos + w / 2.0;
			Panner1in2out::gains_at (std::max (0.0, std::min (1.0, p)), _want_left[side], _want_right[side]);
		}
		_gains_pos = pos;
		_gains_width = w;
	}
	const float l = _want_left[which];
	const float r = _want_right[which];
	if (_first) {
		/* both sides start where they are: no ramp in from the other side's gains */
		for (uint32_t side = 0; side < 2; ++side) {
			_left[side] = _want_left[side];
			_right[side] = _want_right[side];
		}
		_first = false;
	}
	Sample const* src = srcbuf.data ();
	Sample* dl = obufs.get_audio (0).data ();
	Sample* dr = obufs.get_audio (1).data ();
	// Only input 0 may overwrite; input 1 is mixed on top of it in the same two outputs.
	const bool replace = _replace && which == 0;
	// An exact comparison is enough, because the stored gains are copies of earlier targets and
	// equal the new ones while nothing moves.
	if (l == _left[which] && r == _right[which]) {
		pan_steady (dl, src, nframes, l * gain_coeff, replace);
		pan_steady (dr, src, nframes, r * gain_coeff, replace);
	} else {
		pan_ramp (dl, dr, src, nframes, _left[which], _right[which], (l - _left[which]) / nframes, (r - _right[which]) / nframes, gain_coeff, replace);
	}
	_left[which] = l;
	_right[which] = r;
	obufs.get_audio (0).set_silent (false);
	obufs.get_audio (1).set_silent (false);
}

/* ---- balance */

PannerBalance::PannerBalance (std::shared_ptr<Pannable> p)
	: Panner (p), _first (true)
{
	_gain[0] = _gain[1] = 1.f;
}

std::set<Noktal::Parameter>
PannerBalance::what_can_be_automated () const
{
	std::set<Noktal::Parameter> s;
	s.insert (Noktal::Parameter (PanAzimuthAutomation));
	return s;
}

std::string
PannerBalance::value_as_string (std::shared_ptr<const AutomationControl> ac) const
{
	char buf[32];
	const double v = ac ? ac->get_value () : 0.5;
	// Anything less than 1% off centre reads as centre, as does a null control. Otherwise the
	// distance from 0.5 is scaled to 100% at the ends, so 0.25 reads "L 50%" and 0.7 reads "R
	// 40%".
	if (fabs (v - 0.5) < 0.005) {
		return "Center";
	}
	snprintf (buf, sizeof (buf), "%s %d%%", v < 0.5 ? "L" : "R", (int) rint (fabs (v - 0.5) * 200.0));
	return buf;
}

void
PannerBalance::reset ()
{
	/* the gains ramp from where they are to the reset position */
	_pannable->pan_azimuth_control->set_value (0.5, ZELT::Controllable::NoGroup);
}

void
PannerBalance::distribute_one (AudioBuffer& srcbuf, BufferSet& obufs, gain_t gain_coeff, pframes_t nframes, uint32_t which)
{
	if (obufs.count ().n_audio () < 2 || which > 1) {
		return;
	}
	/* centre: both sides at unity; moving one way attenuates the other side linearly */
	const double pos = std::max (0.0, std::min (1.0, position ()));
	// At 0.75 the left gain is 2 * 0.25 = 0.5, while the right one would be 1.5 and is capped at
	// 1. Neither side is ever boosted, and no signal crosses to the other output.
	const float g = which == 0 ? (float) std::min (1.0, 2.0 * (1.0 - pos)) : (float) std::min (1.0, 2.0 * pos);
	if (_first) {
		_gain[which] = g;
		// The flag stays up until the second input has been through, so that each input takes its
		// starting gain without a ramp.
		if (which == 1) _first = false;
	}
	Sample const* src = srcbuf.data ();
	Sample* d = obufs.get_audio (which).data ();
	// There is no separate steady path: with an unchanged gain the step is 0 and the loop applies
	// a constant gain.
	const float dg = (g - _gain[which]) / nframes;
	float gg = _gain[which];
	for (pframes_t i = 0; i < nframes; ++i) {
		gg += dg;
		d[i] += src[i] * gg * gain_coeff;
	}
	_gain[which] = g;
	obufs.get_audio (which).set_silent (false);
}

/* ---- PannerManager */

PannerManager&
PannerManager::instance ()
{
	// One shared table, built on first use. The PannerInfo pointers handed out point into it, so
	// _panners must not be changed once it is filled.
	static PannerManager m;
	return m;
}

PannerManager::PannerManager ()
{
	PannerInfo mono;
	mono.name = "Equal Power Mono";
	mono.uri = Panner1in2out::panner_uri ();
	mono.gui_uri = "http://praxel.org/plugin/panner_1in2out#ui";
	mono.in = 1;
	mono.out = 2;
	mono.priority = 10;
	mono.factory = [] (std::shared_ptr<Pannable> p) -> Panner* { return new Panner1in2out (p); };
	_panners.push_back (mono);

	PannerInfo stereo;
	stereo.name = "Equal Power Stereo";
	stereo.uri = Panner2in2out::panner_uri ();
	stereo.gui_uri = "http://praxel.org/plugin/panner_2in2out#ui";
	stereo.in = 2;
	stereo.out = 2;
	stereo.priority = 10;
	stereo.factory = [] (std::shared_ptr<Pannable> p) -> Panner* { return new Panner2in2out (p); };
	_panners.push_back (stereo);

	PannerInfo bal;
	bal.name = "Stereo Balance";
	bal.uri = PannerBalance::panner_uri ();
	bal.gui_uri = "http://praxel.org/plugin/panner_balance#ui";
	bal.in = 2;
	bal.out = 2;
	// Matches the same 2 in, 2 out layout as the stereo panner but with lower priority, so
	// select_panner returns it only when asked for by uri.
	bal.priority = 5;
	bal.factory = [] (std::shared_ptr<Pannable> p) -> Panner* { return new PannerBalance (p); };
	_panners.push_back (bal);

	PannerInfo vbap;
	vbap.name = "VBAP 2D panner";
	vbap.uri = VBAPanner::panner_uri ();
	vbap.gui_uri = "http://praxel.org/plugin/panner_vbap#ui";
	// -1 accepts any count; min_out and fewer_ins then narrow it to at least 3 outputs and fewer
	// inputs than outputs. 4 in, 6 out fits, but 6 in, 6 out does not.
	vbap.in = -1;
	vbap.out = -1;
	vbap.min_out = 3;
	vbap.fewer_ins = true;
	vbap.priority = 10;
	vbap.factory = [] (std::shared_ptr<Pannable> p) -> Panner* { return new VBAPanner (p); };
	_panners.push_back (vbap);
}

std::list<PannerInfo const*>
PannerManager::get_available_panners (uint32_t a_in, uint32_t a_out) const
{
	std::list<PannerInfo const*> r;
	for (auto const& p : _panners) {
		if ((p.in == -1 || (uint32_t) p.in == a_in) && (p.out == -1 || (uint32_t) p.out == a_out) && a_out >= p.min_out && a_in > 0 && (!p.fewer_ins || a_in < a_out)) {
			r.push_back (&p);
		}
	}
	return r;
}

// Looks at the uri alone, without checking channel counts, and returns null when nothing matches.
PannerInfo const*
PannerManager::get_by_uri (std::string const& uri) const
{
	for (auto const& p : _panners) {
		if (p.uri == uri) return &p;
	}
	return nullptr;
}

PannerInfo const*
PannerManager::select_panner (ChanCount in, ChanCount out, std::string const& uri)
{
	auto avail = get_available_panners (in, out);
	// A requested uri wins only if that panner fits the channel counts; otherwise the choice falls
	// back to priority.
	for (auto p : avail) {
		if (!uri.empty () && p->uri == uri) return p;
	}
	PannerInfo const* best = nullptr;
	for (auto p : avail) {
		// The strict comparison lets the panner registered first win a tie. With no candidates, as
		// for 3 in, 3 out, the result is null and the caller has to handle it.
		if (!best || p->priority > best->priority) best = p;
	}
	return best;
}

