/*
 * Pans each input channel as an object into the bed held in the send's mix buffers and, if the
 * target takes a headphone pair, renders it for both ears too. run turns the controls of a
 * pannable into speaker gains with bed_gains and glides there from the gains of the cycle before;
 * fader, mute and meter then act on the sum. During a capture the captured channels stay out of
 * the bed, and capture_objects hands them to the surround return, which pans them with the same
 * bed_gains. _fresh marks a start without a usable past, so that nothing glides from old gains or
 * delays.
 */
#include <algorithm>
#include <cmath>

#include "zelt/xml.h"

#include "velmor/mixer/surround_send.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/surround_capture.h"
#include "velmor/mixer/surround_pannable.h"
#include "velmor/mixer/surround_return.h"
#include "velmor/process/buffer.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/mute_master.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {

/* the bed's speakers by channel */
enum Speaker { L, R, C, LFE, Lss, Rss, Lrs, Rrs, Ltf, Rtf, Ltr, Rtr };

// One speaker in a row. Positions must rise strictly from left to right, because pan_row divides
// by the distance between neighbours.
struct Column {
	float x;
	int speaker;
};
// Speakers at one depth of the room. Rows must rise strictly in y, and each needs two columns or
// more: with one, pan_row would add nothing and the sound would be lost.
struct Row {
	float y;
	Column const* cols;
	int ncols;
};

const Column floor_front[] = { { 0.f, L }, { 0.5f, C }, { 1.f, R } };
const Column floor_side[] = { { 0.f, Lss }, { 1.f, Rss } };
const Column floor_rear[] = { { 0.f, Lrs }, { 1.f, Rrs } };
// The floor has a row halfway back and the ceiling has none: at y 0.5 an object on the floor is
// wholly on the sides, while on the ceiling front and rear get 0.707 each.
const Row floor_rows[] = { { 0.f, floor_front, 3 }, { 0.5f, floor_side, 2 }, { 1.f, floor_rear, 2 } };
const Column top_front[] = { { 0.f, Ltf }, { 1.f, Rtf } };
const Column top_rear[] = { { 0.f, Ltr }, { 1.f, Rtr } };
const Row top_rows[] = { { 0.f, top_front, 2 }, { 1.f, top_rear, 2 } };

/* constant-power pair: where t (0 to 1) lies between a and b */
inline void
pair (float t, float& a, float& b)
{
	// The squares of the two gains sum to 1 for any t; halfway both are 0.707.
	a = cosf (t * float (M_PI_2));
	b = sinf (t * float (M_PI_2));
}

// Takes the first pair of neighbours whose right speaker is not left of x; the last pair takes
// whatever remains. In the front row x 0.25 lies halfway between L and C, so each gets 0.707 * g.
// Gains are added, so the caller clears them first.
void
pan_row (Row const& row, float x, float g, float* gains)
{
	for (int i = 0; i + 1 < row.ncols; ++i) {
		if (x <= row.cols[i + 1].x || i + 2 == row.ncols) {
			const float t = std::min (1.f, std::max (0.f, (x - row.cols[i].x) / (row.cols[i + 1].x - row.cols[i].x)));
			float a, b;
			pair (t, a, b);
			gains[row.cols[i].speaker] += g * a;
			gains[row.cols[i + 1].speaker] += g * b;
			return;
		}
	}
}

// The same search from front to rear, with the level split between two rows before each is panned
// across. On the floor y 0.75 gives the sides and the rears 0.707 of g each.
void
pan_layer (Row const* rows, int nrows, float x, float y, float g, float* gains)
{
	for (int i = 0; i + 1 < nrows; ++i) {
		if (y <= rows[i + 1].y || i + 2 == nrows) {
			const float t = std::min (1.f, std::max (0.f, (y - rows[i].y) / (rows[i + 1].y - rows[i].y)));
			float a, b;
			pair (t, a, b);
			pan_row (rows[i], x, g * a, gains);
			pan_row (rows[i + 1], x, g * b, gains);
			return;
		}
	}
}

} // namespace

// Splits by height first, then within each layer by depth and width, so the squares of the gains
// sum to 1. The surround return uses this for captured objects too, so a change here moves both
// alike.
void
SurroundSend::bed_gains (float x, float y, float z, float size, bool snap, float gains[bed_channels])
{
	// Values that are not finite are replaced before the clamp, which would not reliably catch
	// NaN. An object with no usable position ends at the front centre on the floor.
	x = std::min (1.f, std::max (0.f, std::isfinite (x) ? x : 0.5f));
	y = std::min (1.f, std::max (0.f, std::isfinite (y) ? y : 0.f));
	z = std::min (1.f, std::max (0.f, std::isfinite (z) ? z : 0.f));
	size = std::min (1.f, std::max (0.f, std::isfinite (size) ? size : 0.f));
	std::fill (gains, gains + bed_channels, 0.f);
	float gf, gt;
	pair (z, gf, gt);
	pan_layer (floor_rows, 3, x, y, gf, gains);
	pan_layer (top_rows, 2, x, y, gt, gains);
	if (snap) {
		/* all of it to the speaker nearest the object (the loudest) */
		const int best = int (std::max_element (gains, gains + bed_channels) - gains);
		std::fill (gains, gains + bed_channels, 0.f);
		// Among equal gains the lowest channel wins, as max_element gives the first. Size is
		// applied after this, so a snapped object can still be spread.
		gains[best] = 1.f;
	}
	if (size > 0.f) {
		/* a larger object spreads its energy over every speaker */
		const float share = 1.f / float (bed_channels - 1);
		for (uint32_t k = 0; k < bed_channels; ++k) {
			if (k == LFE) continue;
			// Mixes energies, not gains, so the total stays 1. At size 0.5 a speaker that had 1
			// gets sqrt (0.5 + 0.5 / 11), about 0.74, and the other ten about 0.21 each.
			gains[k] = sqrtf ((1.f - size) * gains[k] * gains[k] + size * share);
		}
	}
	gains[LFE] = 0.f;
}

SurroundSend::SurroundSend (Session& s, std::shared_ptr<MuteMaster> mm, std::shared_ptr<Route> send_from, std::shared_ptr<Route> surround_master)
	: InternalSend (s, std::shared_ptr<Pannable> (), mm, send_from, std::shared_ptr<Route> (), Delivery::Aux, true)
	, _mute_gain (GAIN_COEFF_ZERO)
	, _fresh (true)
	, _meter_bufs (new BufferSet)
{
	Processor::set_name ("surround send");
	/* the send's level is a surround send level */
	remove_control (_gain_control);
	_gain_control.reset (new GainControl (s, Noktal::Parameter (SurroundSendLevel)));
	add_control (_gain_control);
	// Made anew after the control was exchanged, so that the fader follows the surround send
	// level.
	_amp.reset (new Amp (s, "Fader", _gain_control, true));
	for (auto& g : _gains) {
		std::fill (g, g + bed_channels, 0.f);
	}
	std::fill (_object_gain, _object_gain + max_pannables, 0.f);
	for (auto& p : _phones) {
		std::fill (p.line, p.line + Phones::line_size, 0.f);
		p.pos = 0;
		for (int e = 0; e < 2; ++e) {
			p.gain[e] = p.delay[e] = p.state[e] = 0.f;
			p.coeff[e] = 1.f;
		}
	}
	/* a new send is off until it is switched in */
	Send::deactivate ();
	set_target (surround_master);
}

SurroundSend::~SurroundSend ()
{
}

// Goes by the current count: a pannable kept from a wider configuration is not given out, and the
// caller gets a null pointer.
std::shared_ptr<SurroundPannable>
SurroundSend::pannable (size_t n) const
{
	return n < n_pannables () ? _pannables[n] : std::shared_ptr<SurroundPannable> ();
}

void
SurroundSend::set_target (std::shared_ptr<Route> r)
{
	if (r == target_route ()) {
		return;
	}
	use_target (r, false);
}

bool
SurroundSend::configure_io (ChanCount in, ChanCount out)
{
	if (!InternalSend::configure_io (in, out)) {
		return false;
	}
	/* one pannable per channel; the ones made stay (and keep their positions) while the
	 * count goes down and up again */
	const uint32_t n = std::min<uint32_t> (in.n_audio (), max_pannables);
	for (uint32_t i = 0; i < n; ++i) {
		if (!_pannables[i]) {
			_pannables[i].reset (new SurroundPannable (_session));
			// This touches only pannables made just now. When a mono send becomes stereo, channel
			// 0 keeps its place and only channel 1 is put to the right.
			if (n == 2) {
				/* a stereo pair starts at the front left and right */
				_pannables[i]->pan_pos_x->set_value_unchecked (i == 0 ? 0.0 : 1.0);
			}
		}
	}
	// Published after the pannables exist, so a reader that sees the new count finds an object
	// behind every index below it.
	_n_pannables.store (n, std::memory_order_release);
	// Room is made here so that the process thread only has to check it in start_meter_bufs.
	_meter_bufs->ensure_buffers (mix_buffers ().count (), std::max<size_t> (_session.get_block_size (), 8192));
	_meter_bufs->set_count (mix_buffers ().count ());
	return true;
}

void
SurroundSend::activate ()
{
	// Set before the send is switched on, so that its first cycle starts at the current positions
	// instead of gliding from where it stopped.
	_fresh = true;
	Send::activate ();
}

void
SurroundSend::deactivate ()
{
	Send::deactivate ();
}

void
SurroundSend::run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool)
{
	Route* const to = target ();
	if (!_pending_active || !to || !to->active ()) {
		no_output ();
		// After a pause the stored gains and delay lines are out of date, so the next running
		// cycle starts without them.
		_fresh = true;
		_capturing = false;
		return;
	}
	BufferSet& mb = mix_buffers ();
	const uint32_t nbed = std::min<uint32_t> (mb.count ().n_audio (), bed_channels);
	// Panning and headphone rendering add to these buffers, so they must start silent.
	mb.silence (nframes);
	const uint32_t nin = std::min<uint32_t> (bufs.count ().n_audio (), n_pannables ());
	/* the surround master takes the headphone pair: the objects are rendered here */
	const bool phones = mb.count ().n_audio () >= bed_channels + SurroundReturn::binaural_channels;
	int renderer = SurroundReturn::SphericalHead;
	if (phones) {
		std::shared_ptr<SurroundReturn> ret = to->surround_return ();
		if (ret && ret->binaural_renderer_control ()->get_value () >= 0.5) {
			renderer = SurroundReturn::Crossfeed;
		}
	}
	const float ramp = 1.f / float (std::max<pframes_t> (1, nframes));
	/* an immersive export's capture: the channels that are objects of it stay out of the bed */
	SurroundCapture* cap = nullptr;
	const int first = capture_first ();
	if (first >= 0) {
		std::shared_ptr<SurroundReturn> ret = to->surround_return ();
		// The return tests the same flag and cycle size before it pans the objects back in. If
		// this cycle is too long for the capture, the channels go into the bed as usual.
		if (ret && ret->capture ().active () && nframes <= ret->capture ().max_frames ()) {
			cap = &ret->capture ();
		}
	}
	for (uint32_t c = 0; c < nin; ++c) {
		SurroundPannable* p = _pannables[c].get ();
		// Has to come before the controls are read, in the capture branch too, since
		// capture_objects reads them later in the cycle.
		p->automation_run (start, nframes);
		// With first = 4, channel 1 is object 5. The headphone pair is still rendered here,
		// because the return only puts captured objects back into the bed.
		if (cap && (uint32_t) first + c < cap->n_objects ()) {
			if (phones) {
				render_phones (c, bufs.get_audio (c).data (), mb, renderer, nframes);
			}
			continue;
		}
		float g[bed_channels];
		bed_gains ((float) p->pan_pos_x->get_value (), (float) p->pan_pos_y->get_value (), (float) p->pan_pos_z->get_value (),
		           (float) p->pan_size->get_value (), p->pan_snap->get_value () > 0.5, g);
		Sample const* src = bufs.get_audio (c).data ();
		for (uint32_t k = 0; k < nbed; ++k) {
			const float g0 = _fresh ? g[k] : _gains[c][k];
			const float g1 = g[k];
			// Stored before the skip below, so that the next glide starts from the gain really
			// reached, 0 included.
			_gains[c][k] = g1;
			if (g0 == 0.f && g1 == 0.f) {
				continue;
			}
			Sample* dst = mb.get_audio (k).data ();
			// An object at rest needs no ramp.
			if (g0 == g1) {
				for (pframes_t i = 0; i < nframes; ++i) {
					dst[i] += g1 * src[i];
				}
			} else {
				/* a move glides over the cycle */
				const float d = (g1 - g0) * ramp;
				for (pframes_t i = 0; i < nframes; ++i) {
					dst[i] += (g0 + d * float (i)) * src[i];
				}
			}
		}
		if (phones) {
			render_phones (c, src, mb, renderer, nframes);
		}
	}
	// Works on the whole mix buffers, so the headphone pair follows the fader and the mute as the
	// bed does.
	_amp->run (mb, start, end, speed, nframes, true);
	const gain_t mute = _mute_master ? _mute_master->mute_gain_at (MuteMaster::SurroundSend) : GAIN_COEFF_UNITY;
	_mute_gain = Amp::apply_gain (mb, _session.nominal_sample_rate (), nframes, _mute_gain, mute, false);
	/* a capture takes the objects out of the bed the send delivers, not out of what
	 * its meter shows: the meter reads the bed with them panned back in */
	BufferSet* metered = (_metering && cap && start_meter_bufs (nframes)) ? _meter_bufs.get () : nullptr;
	if (cap) {
		// Comes before the meter, which reads what is panned back in here, and before _capturing
		// and _fresh change, which this call still needs from the cycle before.
		capture_objects (*cap, (uint32_t) first, bufs, nin, nframes, mute, metered);
	}
	_capturing = cap != nullptr;
	_fresh = false;
	if (_metering) {
		_meter->run (metered ? *metered : mb, start, end, speed, nframes, true);
	}
	mark_output ();
}

// Copies the delivered mix so that objects can be added for the meter alone. It never allocates:
// if the cycle or the channels do not fit it returns false, and run meters the mix without the
// objects.
bool
SurroundSend::start_meter_bufs (pframes_t nframes)
{
	BufferSet& mb = mix_buffers ();
	BufferSet& m = *_meter_bufs;
	const uint32_t n = mb.count ().n_audio ();
	if (nframes > m.audio_capacity () || m.available ().n_audio () < n) {
		return false;
	}
	m.set_count (mb.count ());
	for (uint32_t k = 0; k < n; ++k) {
		m.get_audio (k).read_from (mb.get_audio (k), nframes);
	}
	return true;
}

// Writes each captured channel with its position into the capture. These channels never pass
// through _amp, so the fader level and the mute gain are applied here.
void
SurroundSend::capture_objects (SurroundCapture& cap, uint32_t first, BufferSet& bufs, uint32_t nin, pframes_t nframes, gain_t mute, BufferSet* metered)
{
	/* each object at the send's level, muted with it; a change glides over the cycle */
	const float level = (float) (_gain_control->get_value () * mute);
	// Without meter buffers this is 0, which switches off the panning for the meter below.
	const uint32_t nbed = metered ? std::min<uint32_t> (metered->count ().n_audio (), bed_channels) : 0;
	const float ramp = 1.f / float (std::max<pframes_t> (1, nframes));
	for (uint32_t c = 0; c < nin && first + c < cap.n_objects (); ++c) {
		SurroundPannable* p = _pannables[c].get ();
		SurroundCapture::Object& o = cap.object (first + c);
		auto value = [] (double v, double dflt) { return std::isfinite (v) ? (float) std::min (1.0, std::max (0.0, v)) : (float) dflt; };
		o.x = value (p->pan_pos_x->get_value (), 0.5);
		o.y = value (p->pan_pos_y->get_value (), 0.0);
		o.z = value (p->pan_pos_z->get_value (), 0.0);
		o.size = value (p->pan_size->get_value (), 0.0);
		o.snap = p->pan_snap->get_value () > 0.5;
		o.binaural_mode = (uint8_t) std::min (3L, std::max (0L, lrint (p->binaural_render_mode->get_value ())));
		// The first cycle of a capture, or of the send, starts right at the level; _object_gain
		// may date from an earlier capture.
		const float g0 = (_fresh || !_capturing) ? level : _object_gain[c];
		const float d = (level - g0) * ramp;
		_object_gain[c] = level;
		Sample const* src = bufs.get_audio (c).data ();
		Sample* dst = cap.object_audio (first + c);
		for (pframes_t i = 0; i < nframes; ++i) {
			dst[i] = (g0 + d * float (i)) * src[i];
		}
		if (nbed) {
			/* into the meter's bed as it is (level and mute included), where the
			 * master pans it */
			float g[bed_channels];
			bed_gains (o.x, o.y, o.z, o.size, o.snap, g);
			for (uint32_t k = 0; k < nbed; ++k) {
				if (g[k] != 0.f) {
					// dst already carries level and mute, so only the panning gain is applied.
					metered->get_audio (k).accumulate_with_gain_from (dst, nframes, g[k]);
				}
			}
		}
	}
}

// Renders one object as a moving source with its own delay line, adding to the pair behind the
// bed. Unlike the virtual speakers of the return, its delay changes while it sounds and so is
// interpolated between samples.
void
SurroundSend::render_phones (uint32_t c, Sample const* src, BufferSet& mb, int renderer, pframes_t nframes)
{
	SurroundPannable* p = _pannables[c].get ();
	Phones& ph = _phones[c];
	/* the object's direction as the listener in the middle of the room hears it */
	auto clamp01 = [] (double v, double dflt) { return std::isfinite (v) ? std::min (1.0, std::max (0.0, v)) : dflt; };
	const double x = clamp01 (p->pan_pos_x->get_value (), 0.5);
	const double y = clamp01 (p->pan_pos_y->get_value (), 0.0);
	const double z = clamp01 (p->pan_pos_z->get_value (), 0.0);
	const double size = clamp01 (p->pan_size->get_value (), 0.0);
	// Seen from the middle of the room: x 0, y 0.5 gives 90 degrees, which is left; x 0.5, y 0
	// gives 0, straight ahead. Exactly in the middle atan2 (0, 0) gives 0 as well.
	const double az = atan2 (0.5 - x, 0.5 - y);
	/* a large object is all around: the sides come closer together */
	const float azimuth = float (atan2 ((1.0 - size) * sin (az), cos (az)) * 180.0 / M_PI);
	// The ceiling counts as 45 degrees up, the elevation that speaker_direction gives the top
	// speakers.
	const float elevation = float (z * 45.0);
	const int mode = std::min (3, std::max (0, (int) lrint (p->binaural_render_mode->get_value ())));
	SurroundReturn::EarPath want[2];
	SurroundReturn::ear_paths (azimuth, elevation, renderer, mode, _session.nominal_sample_rate (), want);
	// Clearing the line and taking gain and delay over at once keeps sound from before a pause out
	// of the new start.
	if (_fresh) {
		std::fill (ph.line, ph.line + Phones::line_size, 0.f);
		for (int e = 0; e < 2; ++e) {
			ph.gain[e] = want[e].gain;
			ph.delay[e] = want[e].delay;
			ph.state[e] = 0.f;
		}
	}
	// Wrapping by mask needs a line size that is a power of two.
	const uint32_t mask = Phones::line_size - 1;
	const float ramp = 1.f / float (std::max<pframes_t> (1, nframes));
	for (int e = 0; e < 2; ++e) {
		/* a move glides over the cycle: the level and the delay alike */
		const float g0 = ph.gain[e], dg = (want[e].gain - g0) * ramp;
		const float d0 = ph.delay[e], dd = (want[e].delay - d0) * ramp;
		const float k = want[e].coeff;
		float st = ph.state[e];
		uint32_t pos = ph.pos;
		Sample* dst = mb.get_audio (bed_channels + e).data ();
		for (pframes_t i = 0; i < nframes; ++i) {
			// Both ears start from the same position and write the same samples, so the second
			// pass only repeats what is in the line.
			ph.line[pos] = src[i];
			const float d = d0 + dd * float (i);
			const uint32_t di = (uint32_t) d;
			const float frac = d - float (di);
			const float a = ph.line[(pos - di) & mask];
			const float b = ph.line[(pos - di - 1) & mask];
			// A delay of 10.25 takes three quarters of the sample 10 back and one quarter of the
			// one 11 back, then the low-pass. Cutting to whole samples would click as the object
			// moves.
			st += k * ((a + frac * (b - a)) - st);
			dst[i] += (g0 + dg * float (i)) * st;
			pos = (pos + 1) & mask;
		}
		ph.state[e] = fabsf (st) < 1e-20f ? 0.f : st;
		// The target is stored, not the last step of the ramp, so the next cycle joins exactly
		// where this one was heading.
		ph.gain[e] = want[e].gain;
		ph.delay[e] = want[e].delay;
		ph.coeff[e] = k;
	}
	// Moved on once, after both ears.
	ph.pos = (ph.pos + nframes) & mask;
}

XMLNode&
SurroundSend::state () const
{
	XMLNode& node = InternalSend::state ();
	node.set_property ("type", std::string ("surround-send"));
	node.add_child_nocopy (_gain_control->get_state ());
	for (uint32_t i = 0; i < n_pannables (); ++i) {
		XMLNode& pn = _pannables[i]->get_state ();
		// set_state finds the right pannable by this number, not by the order of the nodes.
		pn.set_property ("channel", i);
		node.add_child_nocopy (pn);
	}
	return node;
}

int
SurroundSend::set_state (XMLNode const& node, int version)
{
	InternalSend::set_state (node, version);
	for (auto const* c : node.children ("Controllable")) {
		std::string pn;
		if (c->get_property ("parameter", pn) && automation_type_from_symbol (pn) == SurroundSendLevel) {
			_gain_control->set_state (*c, version);
		}
	}
	for (auto const* c : node.children ("SurroundPannable")) {
		uint32_t i;
		if (!c->get_property ("channel", i) || i >= max_pannables) {
			continue;
		}
		// A saved channel may lie beyond the present count. Its pannable is made now, and
		// configure_io later keeps it with its position instead of making a new one; the count
		// itself does not change here.
		if (!_pannables[i]) {
			_pannables[i].reset (new SurroundPannable (_session));
		}
		_pannables[i]->set_state (*c, version);
	}
	/* (Processor::set_state has switched the send as it was saved) */
	return 0;
}
