/*
 * Turns a direction into one gain per speaker and mixes inputs through those gains. A speaker
 * layout arrives in speakers_changed, which builds a new Geometry to one side and swaps it in by
 * an atomic pointer; compute_gains then reads it, both for gains_for and for the mixing in
 * distribute_one. configure_io has to come first, since it sizes the gain tables that
 * distribute_one needs. Control values become directions in signal_direction, which serves the
 * drawn positions as well as the sound, so the two agree.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "velmor/mixer/vbap_panner.h"
#include "velmor/backend/audioengine.h"
#include "velmor/control/automation_control.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/speaker.h"
#include "velmor/mixer/speakers.h"
#include "velmor/process/buffer.h"
#include "velmor/session/session.h"

using namespace VELMOR;

/* What the gains are worked out from: the speakers' directions and, made once
 * per layout, the inverse bases of the pairs (or triangles) of neighbouring
 * speakers. Published whole for the process thread. */
struct VBAPanner::Geometry {
	// Indices into dirs. Multiplying inv by the horizontal part of a direction gives the raw gains
	// of a and b, the weights with which the two speaker vectors add up to it; both are
	// non-negative only when the direction lies between the speakers.
	struct Pair {
		uint32_t a, b;
		double inv[4]; /* 2x2, row-major */
	};
	struct Triangle {
		uint32_t a, b, c;
		double inv[9]; /* 3x3, row-major */
	};
	std::vector<ZELT::CartesianVector> dirs; /* unit vectors, in speaker order */
	std::vector<Pair> pairs;
	std::vector<Triangle> triangles;
	bool three_d = false;
};

namespace {

double
wrap_degrees (double a)
{
	// fmod keeps the sign of its argument, so -450 becomes -90 here and 270 below.
	a = fmod (a, 360.0);
	return a < 0 ? a + 360.0 : a;
}

ZELT::CartesianVector
unit (ZELT::AngularVector const& v)
{
	ZELT::CartesianVector c;
	ZELT::spherical_to_cartesian (v.azi, v.ele, 1.0, c.x, c.y, c.z);
	return c;
}

bool
invert2 (double a, double b, double c, double d, double* out)
{
	/* [a b; c d] */
	const double det = a * d - b * c;
	// Vectors on one line, or one with almost no horizontal part such as a speaker overhead, have
	// no usable inverse; out stays unwritten and the caller leaves the pair out.
	if (fabs (det) < 1e-9) {
		return false;
	}
	out[0] = d / det;
	out[1] = -b / det;
	out[2] = -c / det;
	out[3] = a / det;
	return true;
}

bool
invert3 (ZELT::CartesianVector const& p, ZELT::CartesianVector const& q, ZELT::CartesianVector const& r, double* out)
{
	/* columns p, q, r */
	const double m[9] = { p.x, q.x, r.x, p.y, q.y, r.y, p.z, q.z, r.z };
	const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
	if (fabs (det) < 1e-9) {
		return false;
	}
	out[0] = (m[4] * m[8] - m[5] * m[7]) / det;
	out[1] = (m[2] * m[7] - m[1] * m[8]) / det;
	out[2] = (m[1] * m[5] - m[2] * m[4]) / det;
	out[3] = (m[5] * m[6] - m[3] * m[8]) / det;
	out[4] = (m[0] * m[8] - m[2] * m[6]) / det;
	out[5] = (m[2] * m[3] - m[0] * m[5]) / det;
	out[6] = (m[3] * m[7] - m[4] * m[6]) / det;
	out[7] = (m[1] * m[6] - m[0] * m[7]) / det;
	out[8] = (m[0] * m[4] - m[1] * m[3]) / det;
	return true;
}

} // namespace

VBAPanner::VBAPanner (std::shared_ptr<Pannable> p)
	: Panner (p)
	, _geometry (nullptr)
{
	_session_speakers = p->session ().speakers ();
	_session_speakers->Changed.connect_same_thread (_connections, [this] () { speakers_changed (); });
	/* a move of the controls moves the drawn signals */
	for (std::shared_ptr<AutomationControl> const& c : { p->pan_azimuth_control, p->pan_elevation_control, p->pan_width_control }) {
		c->Changed.connect_same_thread (_connections, [this] (bool, ZELT::Controllable::GroupControlDisposition) {
			if (!frozen ()) {
				SignalPositionChanged ();
			}
		});
	}
}

VBAPanner::~VBAPanner ()
{
	// Before the deletion, because a late Changed would run speakers_changed and publish a
	// geometry that nobody frees.
	_connections.drop_connections ();
	/* nothing runs it any more (the shell retires a panner only after the cycles that saw it) */
	delete _geometry.exchange (nullptr);
}

void
VBAPanner::configure_io (ChanCount in, ChanCount out)
{
	_n_in = in.n_audio ();
	_n_out = out.n_audio ();
	// One row of _n_out gains per input. assign may move the storage that distribute_one indexes,
	// so unlike a change of speakers this must not overlap a process cycle.
	_current.assign ((size_t) _n_in * _n_out, 0.f);
	_desired.assign ((size_t) _n_in * _n_out, 0.f);
	// Makes the next distribute_one jump to its gains instead of fading up from the zeros just
	// written.
	_first = true;
	speakers_changed ();
}

std::shared_ptr<Speakers>
VBAPanner::get_speakers () const
{
	if (_session_speakers && _session_speakers->size () == _n_out) {
		return _session_speakers;
	}
	return _own_speakers;
}

// Runs from configure_io and when the session's speakers change. The geometry is filled completely
// before publish, as the process thread may pick it up the moment it is swapped in; the signal
// comes last, so that listeners asking for gains get the new layout.
void
VBAPanner::speakers_changed ()
{
	if (!_session_speakers || _session_speakers->size () != _n_out) {
		if (!_own_speakers || _own_speakers->size () != _n_out) {
			/* evenly round the listener, the first ahead, counter-clockwise */
			_own_speakers.reset (new Speakers);
			for (uint32_t i = 0; i < _n_out; ++i) {
				_own_speakers->add (ZELT::AngularVector (360.0 * i / std::max<uint32_t> (_n_out, 1), 0.0, 1.0));
			}
		}
	}
	std::shared_ptr<Speakers> sp = get_speakers ();
	Geometry* g = new Geometry;
	if (sp) {
		for (auto const& s : sp->speakers ()) {
			g->dirs.push_back (unit (s->angles ()));
			if (fabs (s->angles ().ele) > 0.5) {
				g->three_d = true;
			}
		}
	}
	const uint32_t n = g->dirs.size ();
	if (g->three_d && n >= 3) {
		/* the faces of the speakers' hull that the listener looks at from inside */
		for (uint32_t a = 0; a < n; ++a) {
			for (uint32_t b = a + 1; b < n; ++b) {
				for (uint32_t c = b + 1; c < n; ++c) {
					ZELT::CartesianVector const& p = g->dirs[a];
					ZELT::CartesianVector const u = g->dirs[b] - p;
					ZELT::CartesianVector const v = g->dirs[c] - p;
					// The plane's normal, left unnormalised: off is the plane's distance from the
					// listener times the normal's length, and the test of the other speakers is
					// scaled alike.
					ZELT::CartesianVector nrm (u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
					double off = nrm.x * p.x + nrm.y * p.y + nrm.z * p.z;
					if (fabs (off) < 1e-6) {
						/* a plane through the listener: no face around a direction */
						continue;
					}
					// Turned to point away from the listener, so that a value above off means
					// beyond the plane, whatever the order of the three speakers.
					if (off < 0) {
						nrm = ZELT::CartesianVector (-nrm.x, -nrm.y, -nrm.z);
						off = -off;
					}
					bool face = true;
					// One speaker beyond the plane means the triangle cuts through the hull. The
					// margin keeps faces with more than three speakers in a plane: a square gives
					// four overlapping triangles, and compute_gains takes the first that fits.
					for (uint32_t m = 0; m < n && face; ++m) {
						if (m == a || m == b || m == c) {
							continue;
						}
						ZELT::CartesianVector const& q = g->dirs[m];
						if (nrm.x * q.x + nrm.y * q.y + nrm.z * q.z > off + 1e-6) {
							face = false;
						}
					}
					Geometry::Triangle t;
					t.a = a;
					t.b = b;
					t.c = c;
					if (face && invert3 (g->dirs[a], g->dirs[b], g->dirs[c], t.inv)) {
						g->triangles.push_back (t);
					}
				}
			}
		}
	}
	if (n >= 2) {
		/* neighbours on the horizontal circle */
		std::vector<uint32_t> order (n);
		for (uint32_t i = 0; i < n; ++i) {
			order[i] = i;
		}
		std::vector<double> az (n);
		for (uint32_t i = 0; i < n; ++i) {
			az[i] = wrap_degrees (sp->speakers ()[i]->angles ().azi);
		}
		std::sort (order.begin (), order.end (), [&az] (uint32_t x, uint32_t y) { return az[x] < az[y]; });
		for (uint32_t k = 0; k < n; ++k) {
			const uint32_t a = order[k];
			const uint32_t b = order[(k + 1) % n];
			double span = az[b] - az[a];
			// The last speaker wraps round to the first: from 315 to 45 the difference is -270,
			// made 90. Two speakers at the same azimuth come out as 360 and are dropped below.
			if (span <= 0) {
				span += 360.0;
			}
			if (span >= 180.0 - 1e-6) {
				/* no pair spans half the circle or more */
				continue;
			}
			ZELT::CartesianVector const& p = g->dirs[a];
			ZELT::CartesianVector const& q = g->dirs[b];
			Geometry::Pair pr;
			pr.a = a;
			pr.b = b;
			if (invert2 (p.x, q.x, p.y, q.y, pr.inv)) {
				g->pairs.push_back (pr);
			}
		}
	}
	publish (g);
	SignalPositionChanged ();
}

void
VBAPanner::publish (Geometry* g)
{
	// The exchange hands back each old geometry once. Its deletion goes to the engine instead of
	// happening here, since distribute_one may still be reading through the pointer it loaded.
	Geometry const* old = _geometry.exchange (g, std::memory_order_seq_cst);
	if (old) {
		_pannable->session ().engine ().retire ([old] () { delete old; });
	}
}

bool
VBAPanner::three_dimensional () const
{
	Geometry const* g = _geometry.load (std::memory_order_acquire);
	return g && g->three_d;
}

std::set<Noktal::Parameter>
VBAPanner::what_can_be_automated () const
{
	std::set<Noktal::Parameter> s;
	s.insert (Noktal::Parameter (PanAzimuthAutomation));
	if (three_dimensional ()) {
		s.insert (Noktal::Parameter (PanElevationAutomation));
	}
	if (_n_in > 1) {
		s.insert (Noktal::Parameter (PanWidthAutomation));
	}
	return s;
}

std::string
VBAPanner::value_as_string (std::shared_ptr<const AutomationControl> ac) const
{
	char buf[32];
	const double v = ac ? ac->get_value () : 0;
	switch (ac ? ac->automation_type () : NullAutomation) {
	case PanAzimuthAutomation:
		// The control counts in turns, so 0.25 reads as 90 degrees and -0.25 as 270.
		snprintf (buf, sizeof (buf), "%3.0f\u00b0", wrap_degrees (v * 360.0));
		return buf;
	case PanElevationAutomation:
		snprintf (buf, sizeof (buf), "%3.0f\u00b0", v * 90.0);
		return buf;
	case PanWidthAutomation:
		snprintf (buf, sizeof (buf), "%d%%", (int) floor (100.0 * v));
		return buf;
	default:
		return Panner::value_as_string (ac);
	}
}

void
VBAPanner::reset ()
{
	_pannable->pan_azimuth_control->set_value (0.0, ZELT::Controllable::NoGroup);
	_pannable->pan_elevation_control->set_value (0.0, ZELT::Controllable::NoGroup);
	_pannable->pan_width_control->set_value (_n_in > 1 ? 1.0 : 0.0, ZELT::Controllable::NoGroup);
}

double
VBAPanner::signal_span (uint32_t n, double w)
{
	if (n < 2) {
		return 0.0;
	}
	// One step short of the full arc, so that at width 1 the last input does not land on the
	// first: four inputs cover 270 degrees, 90 apart.
	return fabs (w) * 360.0 * (n - 1) / n;
}

ZELT::AngularVector
VBAPanner::signal_direction (uint32_t i, uint32_t n, double azimuth, double elevation, double width)
{
	double az = azimuth * 360.0;
	if (n > 1) {
		const double span = signal_span (n, width) * (width < 0 ? -1.0 : 1.0);
		// Input 0 gets plus half the span and the last one minus half. Two inputs at azimuth 0 and
		// width 1 stand at 90 and, wrapped from -90, at 270; at width -1 they swap.
		az += span * (0.5 - (double) i / (n - 1));
	}
	return ZELT::AngularVector (wrap_degrees (az), std::max (0.0, std::min (1.0, elevation)) * 90.0, 1.0);
}

ZELT::AngularVector
VBAPanner::signal_position (uint32_t input) const
{
	return signal_direction (input, _n_in, _pannable->pan_azimuth_control->get_value (), _pannable->pan_elevation_control->get_value (),
	                         _pannable->pan_width_control->get_value ());
}

void
VBAPanner::compute_gains (Geometry const& g, ZELT::AngularVector const& dir, float* out, uint32_t n_out)
{
	std::fill (out, out + n_out, 0.f);
	const uint32_t n = std::min<uint32_t> (g.dirs.size (), n_out);
	if (n == 0) {
		return;
	}
	const ZELT::CartesianVector p = unit (dir);
	// Slightly below zero, so that rounding cannot make both neighbours refuse a direction that
	// falls exactly on a speaker; the tiny negative gain is cut to zero afterwards.
	const double eps = -1e-6;
	if (g.three_d) {
		for (auto const& t : g.triangles) {
			if (t.a >= n || t.b >= n || t.c >= n) {
				continue;
			}
			const double ga = t.inv[0] * p.x + t.inv[1] * p.y + t.inv[2] * p.z;
			const double gb = t.inv[3] * p.x + t.inv[4] * p.y + t.inv[5] * p.z;
			const double gc = t.inv[6] * p.x + t.inv[7] * p.y + t.inv[8] * p.z;
			if (ga >= eps && gb >= eps && gc >= eps) {
				const double norm = sqrt (ga * ga + gb * gb + gc * gc);
				if (norm > 0) {
					out[t.a] = (float) (std::max (0.0, ga) / norm);
					out[t.b] = (float) (std::max (0.0, gb) / norm);
					out[t.c] = (float) (std::max (0.0, gc) / norm);
					return;
				}
			}
		}
	}
	/* on the horizontal circle (a direction below every triangle included) */
	const double hx = p.x, hy = p.y;
	if (hx * hx + hy * hy > 1e-12) {
		for (auto const& pr : g.pairs) {
			if (pr.a >= n || pr.b >= n) {
				continue;
			}
			const double ga = pr.inv[0] * hx + pr.inv[1] * hy;
			const double gb = pr.inv[2] * hx + pr.inv[3] * hy;
			if (ga >= eps && gb >= eps) {
				// Scaled so that the squares add up to 1. Midway between horizontal speakers 60
				// degrees apart both raw gains are 0.577, norm is 0.816 and each speaker gets
				// 0.707. Elevation only shortens hx and hy, so it cancels out here.
				const double norm = sqrt (ga * ga + gb * gb);
				if (norm > 0) {
					out[pr.a] = (float) (std::max (0.0, ga) / norm);
					out[pr.b] = (float) (std::max (0.0, gb) / norm);
					return;
				}
			}
		}
	}
	/* no pair around it (straight overhead, or a gap of half a circle): the nearest speaker */
	uint32_t best = 0;
	double best_dot = -2;
	for (uint32_t i = 0; i < n; ++i) {
		const double d = g.dirs[i].x * p.x + g.dirs[i].y * p.y + g.dirs[i].z * p.z;
		if (d > best_dot) {
			best_dot = d;
			best = i;
		}
	}
	out[best] = 1.f;
}

std::vector<float>
VBAPanner::gains_for (ZELT::AngularVector const& dir) const
{
	std::vector<float> g (_n_out, 0.f);
	Geometry const* geo = _geometry.load (std::memory_order_acquire);
	if (geo && _n_out) {
		compute_gains (*geo, dir, g.data (), _n_out);
	}
	return g;
}

void
VBAPanner::distribute_one (AudioBuffer& srcbuf, BufferSet& obufs, gain_t gain_coeff, pframes_t nframes, uint32_t which)
{
	Geometry const* geo = _geometry.load (std::memory_order_acquire);
	const uint32_t nouts = std::min<uint32_t> (obufs.count ().n_audio (), _n_out);
	if (!geo || which >= _n_in || nouts == 0 || _desired.size () < (size_t) _n_in * _n_out) {
		return;
	}
	const double az = _pannable->pan_azimuth_control->get_value ();
	const double el = _pannable->pan_elevation_control->get_value ();
	const double w = _pannable->pan_width_control->get_value ();
	// The geometry is compared by address only, as the old one may be gone by now. Whichever input
	// comes first after a change recomputes all rows; the later ones find the values matching.
	if (az != _gains_az || el != _gains_el || w != _gains_w || geo != _gains_geometry) {
		/* every input's gains, once a cycle at most */
		for (uint32_t i = 0; i < _n_in; ++i) {
			compute_gains (*geo, signal_direction (i, _n_in, az, el, w), &_desired[(size_t) i * _n_out], _n_out);
		}
		_gains_az = az;
		_gains_el = el;
		_gains_w = w;
		_gains_geometry = geo;
	}
	if (_first) {
		_current = _desired;
		_first = false;
	}
	Sample const* src = srcbuf.data ();
	float* cur = &_current[(size_t) which * _n_out];
	float const* want = &_desired[(size_t) which * _n_out];
	for (uint32_t o = 0; o < nouts; ++o) {
		Sample* dst = obufs.get_audio (o).data ();
		if (cur[o] == want[o]) {
			if (want[o] != 0.f) {
				mix_buffers_with_gain (dst, src, nframes, want[o] * gain_coeff);
			}
		} else {
			/* from the last gain to the new one over the cycle */
			float g = cur[o];
			// Going from 0 to 1 over four frames gives 0.25, 0.5, 0.75 and 1: the step is added
			// before use, so the last frame reaches the target. gain_coeff is not ramped.
			const float dg = (want[o] - g) / nframes;
			for (pframes_t i = 0; i < nframes; ++i) {
				g += dg;
				dst[i] += src[i] * g * gain_coeff;
			}
			// Set to the target rather than to the accumulated g, which rounding could leave a
			// little off, so that the next cycle takes the steady branch.
			cur[o] = want[o];
		}
		obufs.get_audio (o).set_silent (false);
	}
}
