/*
 * Places a stretch of audio sources on a track and measures it. Playback goes through
 * read_channels_at, which cuts the request to the region, reads the sources, applies envelope,
 * gain and fades, and blends the result over what the buffers already hold; with region effects it
 * hands over to read_with_fx. Offline work such as read and find_silence goes through read_raw,
 * which leaves out fades and effects. Settings are properties whose setters announce a change only
 * when the value really differs. The envelope is a separate list in samples from the region's
 * start, so cutting or shortening a region has to shift or truncate it.
 */
#include <cstring>
#include <algorithm>
#include <cmath>
#include <sstream>

#include <ebur128.h>

#include "audiographer/true_peak.h"

#include "noktal/curve.h"

#include "zelt/xml.h"

#include "velmor/media/audioregion.h"
#include "velmor/plugins/region_fx_plugin.h"
#include "velmor/control/automation_types.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_list.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/edit/transient_detector.h"

using namespace VELMOR;
using namespace Temporal;

namespace VELMOR {
namespace Properties {
	ZELT::PropertyDescriptor<bool> envelope_active ("envelope-active");
	ZELT::PropertyDescriptor<bool> default_fade_in ("default-fade-in");
	ZELT::PropertyDescriptor<bool> default_fade_out ("default-fade-out");
	ZELT::PropertyDescriptor<bool> fade_in_active ("fade-in-active");
	ZELT::PropertyDescriptor<bool> fade_out_active ("fade-out-active");
	ZELT::PropertyDescriptor<float> scale_amplitude ("scale-amplitude");
	ZELT::PropertyDescriptor<RegionFade> fade_in ("fade-in");
	ZELT::PropertyDescriptor<RegionFade> fade_out ("fade-out");
	ZELT::PropertyDescriptor<bool> fade_before_fx ("fade-before-fx");
}
}

// Writes the shape as its number, then the length, as in "2 480". string_to reads the same text
// back, so renumbering the FadeShape values would change the meaning of text already written.
std::string
RegionFade::to_s () const
{
	std::ostringstream s;
	s << (int) shape << ' ' << length;
	return s.str ();
}

bool
RegionFade::string_to (std::string const& str)
{
	// Parsed into locals first, so that text that is refused leaves the fade as it was. The range
	// check relies on FadeLinear being the lowest shape and FadeSymmetric the highest. Anything
	// after the two numbers is ignored.
	std::istringstream s (str);
	int sh;
	int64_t l;
	if (!(s >> sh >> l) || sh < FadeLinear || sh > FadeSymmetric || l < 0) {
		return false;
	}
	shape = (FadeShape) sh;
	length = l;
	return true;
}

// Gain at the fraction x of a fade, 0 being silence and 1 full level. Halfway (x = 0.5) FadeFast
// gives 0.875, FadeSlow 0.125, FadeConstantPower about 0.707, and FadeSymmetric and FadeLinear
// 0.5. Fade outs use the same curves by passing the distance left to the region's end.
float
VELMOR::fade_gain (FadeShape s, double x)
{
	x = std::min (1.0, std::max (0.0, x));
	switch (s) {
	case FadeFast:
		return (float) (1.0 - pow (1.0 - x, 3.0));
	case FadeSlow:
		return (float) (x * x * x);
	case FadeConstantPower:
		return (float) sin (x * M_PI * 0.5);
	case FadeSymmetric:
		return (float) (0.5 - 0.5 * cos (x * M_PI));
	case FadeLinear:
	default:
		return (float) x;
	}
}

float
VELMOR::inverse_fade_gain (FadeShape s, double x)
{
	const float g = fade_gain (s, x);
	if (s == FadeConstantPower) {
		// Rounding can bring g * g just above 1, and the root of a negative number would be NaN.
		return sqrtf (std::max (0.f, 1.f - g * g));
	}
	return 1.f - g;
}

// Initialisers for a region made from sources alone. A new property has to be added here, in the
// copying list below and in register_audio_properties. The list has no leading comma, so the
// constructor puts one before it.
#define AUDIOREGION_STATE                                              \
	_envelope_active (Properties::envelope_active, false)              \
	, _default_fade_in (Properties::default_fade_in, true)             \
	, _default_fade_out (Properties::default_fade_out, true)           \
	, _fade_in_active (Properties::fade_in_active, true)               \
	, _fade_out_active (Properties::fade_out_active, true)             \
	, _scale_amplitude (Properties::scale_amplitude, 1.0f)             \
	, _fade_in (Properties::fade_in, RegionFade ())                    \
	, _fade_out (Properties::fade_out, RegionFade ())                  \
	, _fade_before_fx (Properties::fade_before_fx, false)

// Builds each property afresh from its descriptor and takes over just the other region's value.
#define AUDIOREGION_COPY_STATE(o)                                      \
	_envelope_active (Properties::envelope_active, o->_envelope_active.val ()) \
	, _default_fade_in (Properties::default_fade_in, o->_default_fade_in.val ()) \
	, _default_fade_out (Properties::default_fade_out, o->_default_fade_out.val ()) \
	, _fade_in_active (Properties::fade_in_active, o->_fade_in_active.val ()) \
	, _fade_out_active (Properties::fade_out_active, o->_fade_out_active.val ()) \
	, _scale_amplitude (Properties::scale_amplitude, o->_scale_amplitude.val ()) \
	, _fade_in (Properties::fade_in, o->_fade_in.val ())               \
	, _fade_out (Properties::fade_out, o->_fade_out.val ())            \
	, _fade_before_fx (Properties::fade_before_fx, o->_fade_before_fx.val ())

// Only the fades' shape comes from the configuration; their length stays what RegionFade starts
// with. The fades are assigned directly, not through the setters, so the default flags stay set
// and no change is sent.
AudioRegion::AudioRegion (Session& s, SourceList const& srcs)
	: Region (s, DataType::AUDIO, srcs)
	, AUDIOREGION_STATE
{
	register_audio_properties ();
	make_envelope ();
	RegionFade f;
	f.shape = default_fade_shape ();
	_fade_in = f;
	_fade_out = f;
}

// A region that starts `offset` into another one. Its gain, switches and fades are copied, and the
// envelope is moved so that it still lies over the same audio.
AudioRegion::AudioRegion (std::shared_ptr<const AudioRegion> other, timecnt_t const& offset)
	: Region (other, offset)
	, AUDIOREGION_COPY_STATE (other)
{
	register_audio_properties ();
	make_envelope ();
	copy_envelope_from (*other, offset.samples ());
	if (!offset.is_zero ()) {
		/* a part cut from the middle gets fresh fades at its new edges */
		set_default_fade_in ();
	}
	// The copied fades and envelope were made for the other region's length, so they are cut to
	// this one's.
	recompute_at_end ();
}

// The same region over other sources: nothing moves in time, so the envelope is copied with offset
// 0.
AudioRegion::AudioRegion (std::shared_ptr<const AudioRegion> other, SourceList const& srcs)
	: Region (other, srcs)
	, AUDIOREGION_COPY_STATE (other)
{
	register_audio_properties ();
	make_envelope ();
	copy_envelope_from (*other, 0);
}

AudioRegion::~AudioRegion ()
{
}

void
AudioRegion::register_audio_properties ()
{
	add_property (_envelope_active);
	add_property (_default_fade_in);
	add_property (_default_fade_out);
	add_property (_fade_in_active);
	add_property (_fade_out_active);
	add_property (_scale_amplitude);
	add_property (_fade_in);
	add_property (_fade_out);
	add_property (_fade_before_fx);
}

// The new list is empty, which the read methods take as no envelope at all, even when it is
// switched on.
void
AudioRegion::make_envelope ()
{
	Noktal::Parameter p (EnvelopeAutomation);
	_envelope.reset (new AutomationList (p, ParameterDescriptor (p), AudioTime));
}

// Copies the envelope points that fall inside this region, moved back by `offset`. With offset
// 1000 a point at 1500 lands at 500 and one at 800 is dropped. A point exactly at the region's
// length is kept.
void
AudioRegion::copy_envelope_from (AudioRegion const& o, samplecnt_t offset)
{
	if (!o._envelope || o._envelope->empty ()) {
		return;
	}
	// Held to the end of the method, because unlocked_eval below reads the other list too.
	std::shared_lock<std::shared_mutex> lm (o._envelope->lock ());
	const samplecnt_t len = Region::length_samples ();
	for (auto const* e : o._envelope->events ()) {
		const samplepos_t t = e->when.samples () - offset;
		if (t < 0 || t > len) {
			continue;
		}
		_envelope->fast_simple_add (timepos_t (t), e->value);
	}
	if (offset > 0) {
		/* keep the line's value at the new start */
		const double v = o._envelope->unlocked_eval (timepos_t (offset));
		if (_envelope->empty () || _envelope->front ()->when.samples () > 0) {
			_envelope->fast_simple_add (timepos_t (AudioTime), v);
		}
	}
}

// Null when the source is not an audio source.
std::shared_ptr<AudioSource>
AudioRegion::audio_source (uint32_t n) const
{
	return std::dynamic_pointer_cast<AudioSource> (source (n));
}

bool
AudioRegion::speed_mismatch (float sr) const
{
	for (uint32_t n = 0; n < Region::n_channels (); ++n) {
		std::shared_ptr<AudioSource> src = audio_source (n);
		/* (a source not read yet has no rate to compare) */
		if (src && src->sample_rate () > 0 && src->sample_rate () != sr) {
			return true;
		}
	}
	return false;
}

// The source a track channel plays, or null for silence. The plain pointer does not keep the
// source alive; that is up to the region's own source list.
AudioSource*
AudioRegion::playback_source (uint32_t chan) const
{
	const uint32_t n = Region::n_channels ();
	if (chan < n) {
		return audio_source (chan).get ();
	}
	/* a track with more channels than the region: silence there, or the region's
	 * channels over again (a mono region on both sides of a stereo track) */
	if (n == 0 || !Config || !Config->get_replicate_missing_region_channels ()) {
		return 0;
	}
	// Wraps around: on a four-channel track, channels 2 and 3 of a stereo region play its channels
	// 0 and 1 again.
	return audio_source (chan % n).get ();
}

/* The region gain control spans -40 to +40 dB with a polarity switch: a gain beyond that,
 * or one that is not a number at all, would play as a blast or as silence. */
gain_t
AudioRegion::sane_scale_amplitude (gain_t g)
{
	// NaN has to be caught before the limiting below: it compares false with everything, so
	// std::min would turn it into the full positive limit. It becomes unity gain, while an
	// infinity becomes the limit of its own sign.
	if (!std::isfinite (g)) {
		return std::isnan (g) ? 1.f : std::copysign (max_scale_amplitude, g);
	}
	return std::max (-max_scale_amplitude, std::min (max_scale_amplitude, g));
}

void
AudioRegion::set_scale_amplitude (gain_t g)
{
	// Limited before the comparison, so asking for more than the limit when the gain is already
	// there counts as no change.
	g = sane_scale_amplitude (g);
	if (_scale_amplitude.val () != g) {
		_scale_amplitude = g;
		send_change (ZELT::PropertyChange (Properties::scale_amplitude));
	}
}

// Polarity is the sign of the gain, so inverting it negates the gain and is announced as a gain
// change.
void
AudioRegion::set_polarity_inverted (bool yn)
{
	if (yn != polarity_inverted ()) {
		set_scale_amplitude (-_scale_amplitude.val ());
	}
}

void
AudioRegion::set_envelope_active (bool yn)
{
	if (_envelope_active.val () != yn) {
		_envelope_active = yn;
		send_change (ZELT::PropertyChange (Properties::envelope_active));
	}
}

// Replaces the envelope by a flat line at unity gain, from the region's start to its length.
void
AudioRegion::set_default_envelope ()
{
	_envelope->freeze ();
	_envelope->clear ();
	_envelope->fast_simple_add (timepos_t (AudioTime), 1.0);
	_envelope->fast_simple_add (timepos_t (Region::length_samples ()), 1.0);
	_envelope->thaw ();
}

// Defines a setter that stores the value and announces property `prop` only when the switch really
// changes.
#define BOOL_SETTER(fn, member, prop)                                 \
	void AudioRegion::fn (bool yn)                                    \
	{                                                                 \
		if (member.val () != yn) {                                    \
			member = yn;                                              \
			send_change (ZELT::PropertyChange (Properties::prop));    \
		}                                                             \
	}

BOOL_SETTER (set_fade_in_active, _fade_in_active, fade_in_active)
BOOL_SETTER (set_fade_out_active, _fade_out_active, fade_out_active)
BOOL_SETTER (set_fade_before_fx, _fade_before_fx, fade_before_fx)

void
AudioRegion::set_fade_in (FadeShape shape, samplecnt_t len)
{
	RegionFade f;
	f.shape = shape;
	// Kept between 0 and the region's length: in a region of 3000 samples, 5000 becomes 3000 and
	// -10 becomes 0.
	f.length = std::max<samplecnt_t> (0, std::min (len, Region::length_samples ()));
	// Setting the fade it already has changes nothing, not even the default flag. A different one
	// is the user's own choice from then on, so the flag is cleared.
	if (f != _fade_in.val ()) {
		_fade_in = f;
		_default_fade_in = false;
		send_change (ZELT::PropertyChange (Properties::fade_in));
	}
}

void
AudioRegion::set_fade_out (FadeShape shape, samplecnt_t len)
{
	RegionFade f;
	f.shape = shape;
	f.length = std::max<samplecnt_t> (0, std::min (len, Region::length_samples ()));
	if (f != _fade_out.val ()) {
		_fade_out = f;
		_default_fade_out = false;
		send_change (ZELT::PropertyChange (Properties::fade_out));
	}
}

// These four change one half of a fade and pass the other half back as it is, so that limiting,
// the default flag and the change notice stay in set_fade_in and set_fade_out.
void AudioRegion::set_fade_in_shape (FadeShape s) { set_fade_in (s, fade_in_length ()); }
void AudioRegion::set_fade_out_shape (FadeShape s) { set_fade_out (s, fade_out_length ()); }
void AudioRegion::set_fade_in_length (samplecnt_t l) { set_fade_in (fade_in_shape (), l); }
void AudioRegion::set_fade_out_length (samplecnt_t l) { set_fade_out (fade_out_shape (), l); }

FadeShape
AudioRegion::default_fade_shape ()
{
	return Config ? Config->get_default_fade_shape () : FadeLinear;
}

void
AudioRegion::set_default_fade_in ()
{
	set_fade_in (default_fade_shape (), default_fade_length);
	// Has to come after set_fade_in, which clears this flag whenever the fade changes.
	_default_fade_in = true;
}

void
AudioRegion::set_default_fade_out ()
{
	set_fade_out (default_fade_shape (), default_fade_length);
	_default_fade_out = true;
}

void
AudioRegion::set_default_fades ()
{
	set_default_fade_in ();
	set_default_fade_out ();
}

// Compares the fade with the present configuration and does not look at the _default_fade_in flag.
// The answer can therefore change with the configured shape, and it is false in a region too short
// to hold the default length.
bool
AudioRegion::fade_in_is_default () const
{
	return fade_in_shape () == default_fade_shape () && fade_in_length () == default_fade_length;
}

bool
AudioRegion::fade_out_is_default () const
{
	return fade_out_shape () == default_fade_shape () && fade_out_length () == default_fade_length;
}

// Shortens a fade in that no longer fits. It writes the property directly, so the default flag is
// kept and no change is sent from here.
void
AudioRegion::recompute_at_start ()
{
	if (fade_in_length () > Region::length_samples ()) {
		RegionFade f = _fade_in.val ();
		f.length = Region::length_samples ();
		_fade_in = f;
	}
}

// Fits both fades and the envelope to the present length. Like recompute_at_start it sends no
// change and leaves the default flags alone.
void
AudioRegion::recompute_at_end ()
{
	const samplecnt_t len = Region::length_samples ();
	if (fade_out_length () > len) {
		RegionFade f = _fade_out.val ();
		f.length = len;
		_fade_out = f;
	}
	if (fade_in_length () > len) {
		RegionFade f = _fade_in.val ();
		f.length = len;
		_fade_in = f;
	}
	if (_envelope && !_envelope->empty ()) {
		_envelope->truncate_end (timepos_t (len));
	}
}

/* ---- reading */

namespace {

/* cnt samples of a source from pos on; what it does not give (or all, without a source) is silence */
void
read_source (AudioSource* src, Sample* buf, samplepos_t pos, samplecnt_t cnt)
{
	samplecnt_t got = src ? src->read (buf, pos, cnt) : 0;
	// A failed read counts as nothing read; a negative count would make the fill below start in
	// front of the buffer.
	if (got < 0) {
		got = 0;
	}
	if (got < cnt) {
		std::fill (buf + got, buf + cnt, 0.f);
	}
}

} // namespace

// The region's material with envelope and gain, but no fades or effects. `gain` is scratch space
// for cnt values; passing null leaves the envelope out, as the analysis methods do. cnt has to be
// at least 1 and inside the region, since nothing is cut here. Returns 0, with the buffer silent,
// when the channel has no source.
samplecnt_t
AudioRegion::read_raw (Sample* buf, samplepos_t offset, samplecnt_t cnt, uint32_t chan, float* gain) const
{
	AudioSource* src = playback_source (chan);
	if (!src) {
		std::fill (buf, buf + cnt, 0.f);
		return 0;
	}
	read_source (src, buf, start_sample () + offset, cnt);
	if (_envelope_active && _envelope && !_envelope->empty () && gain) {
		// The end point is included: offset 100 and cnt 50 ask for the values at 100 to 149. When
		// the realtime call gives no values, get_vector fills `gain`, which must hold valid
		// numbers before the multiplication.
		if (!_envelope->curve ().rt_safe_get_vector (timepos_t (offset), timepos_t (offset + cnt - 1), gain, (int32_t) cnt)) {
			_envelope->curve ().get_vector (timepos_t (offset), timepos_t (offset + cnt - 1), gain, (int32_t) cnt);
		}
		for (samplecnt_t i = 0; i < cnt; ++i) {
			buf[i] *= gain[i];
		}
	}
	const float sa = _scale_amplitude.val ();
	if (sa != 1.0f) {
		for (samplecnt_t i = 0; i < cnt; ++i) {
			buf[i] *= sa;
		}
	}
	return cnt;
}

// One channel with envelope, gain and fades, overwriting `buf` instead of blending into it. It
// allocates its gain buffer on each call and does not run the region's effects.
samplecnt_t
AudioRegion::read (Sample* buf, samplepos_t offset, samplecnt_t cnt, uint32_t chan) const
{
	const samplecnt_t len = Region::length_samples ();
	if (offset >= len || cnt <= 0) {
		return 0;
	}
	cnt = std::min (cnt, len - offset);
	std::vector<float> gain ((size_t) cnt);
	read_raw (buf, offset, cnt, chan, gain.data ());
	const bool fades = _session.config.get_use_region_fades ();
	const samplecnt_t fin = fades && _fade_in_active ? fade_in_length () : 0;
	const samplecnt_t fout = fades && _fade_out_active ? fade_out_length () : 0;
	for (samplecnt_t i = 0; i < cnt; ++i) {
		const samplepos_t o = offset + i;
		if (o < fin) {
			buf[i] *= fade_gain (fade_in_shape (), (double) o / (double) fin);
		}
		// With length 1000 and a fade out of 100, sample 900 gets x = 1 and sample 999 gets x =
		// 0.01. A fade of length 0 never gets here, because o stays below len, so there is no
		// division by zero; the fade in is guarded the same way.
		if (o >= len - fout) {
			buf[i] *= fade_gain (fade_out_shape (), (double) (len - o) / (double) fout);
		}
	}
	return cnt;
}

samplecnt_t
AudioRegion::read_at (Sample* buf, Sample* mix, float* gain, samplepos_t pos, samplecnt_t cnt, uint32_t chan) const
{
	return read_channels_at (&buf, chan, 1, mix, gain, pos, cnt);
}

bool
AudioRegion::covers (samplepos_t pos, samplecnt_t cnt) const
{
	// True when the region alone is heard over the whole range: it is opaque, not muted, reaches
	// over all of it, and no fade lets the layers below through.
	if (muted () || !opaque ()) {
		return false;
	}
	const samplecnt_t len = Region::length_samples ();
	const samplepos_t internal = pos - position_sample ();
	if (internal < 0 || internal + cnt > len) {
		return false;
	}
	return active_fades ().clear (internal, cnt);
}

AudioRegion::ActiveFades
AudioRegion::active_fades () const
{
	const samplecnt_t len = Region::length_samples ();
	/* the session can turn every region's fades off at once (its own fade
	 * settings are kept and come back with the option) */
	if (!_session.config.get_use_region_fades ()) {
		return ActiveFades { len, 0, 0 };
	}
	// A fade that is switched off counts as length 0. The others are cut to the region's length,
	// so that neither reaches beyond it.
	return ActiveFades { len, _fade_in_active ? std::min (fade_in_length (), len) : 0, _fade_out_active ? std::min (fade_out_length (), len) : 0 };
}

// Blends the region into `bufs`, which already hold the layers below, and returns how many samples
// of each buffer it touched. `mix` and `gain` are scratch space for up to cnt samples.
samplecnt_t
AudioRegion::read_channels_at (Sample* const* bufs, uint32_t first_chan, uint32_t nchans, Sample* mix, float* gain, samplepos_t pos, samplecnt_t cnt) const
{
	if (muted () || nchans == 0) {
		return 0;
	}
	const samplepos_t rpos = position_sample ();
	const samplecnt_t len = Region::length_samples ();
	samplecnt_t buf_offset = 0;
	// With the region at 1000, length 500, a request for 256 samples at 900 gives internal -100.
	// The first 100 samples of each buffer are then left alone, and 156 samples are read from the
	// region's start.
	samplepos_t internal = pos - rpos;
	if (internal < 0) {
		buf_offset = -internal;
		internal = 0;
		if (buf_offset >= cnt) {
			return 0;
		}
	}
	if (internal >= len) {
		return 0;
	}
	const samplecnt_t to_read = std::min (cnt - buf_offset, len - internal);

	/* the gain envelope is the same for every channel */
	const bool env = _envelope_active && _envelope && !_envelope->empty () && gain;
	if (env) {
		// Computed once here, ahead of the channel loop that applies it.
		if (!_envelope->curve ().rt_safe_get_vector (timepos_t (internal), timepos_t (internal + to_read - 1), gain, (int32_t) to_read)) {
			_envelope->curve ().get_vector (timepos_t (internal), timepos_t (internal + to_read - 1), gain, (int32_t) to_read);
		}
	}
	// A read that begins at a later channel takes the path below, without effects.
	if (first_chan == 0 && has_region_fx ()) {
		/* (the effects take the region's channels together, as the disk reader reads them) */
		return read_with_fx (bufs, first_chan, nchans, gain, env, internal, buf_offset, to_read);
	}
	const float sa = _scale_amplitude.val ();
	const ActiveFades fades = active_fades ();
	const samplecnt_t fin = fades.in;
	const samplecnt_t fout = fades.out;
	const FadeShape sin_ = fade_in_shape ();
	const FadeShape sout = fade_out_shape ();
	const bool op = opaque ();

	if (op && !env && sa == 1.0f && fades.clear (internal, to_read)) {
		/* the material as it is, over what is there: straight from the
		 * sources into the buffers */
		for (uint32_t ch = 0; ch < nchans; ++ch) {
			read_source (playback_source (first_chan + ch), bufs[ch] + buf_offset, start_sample () + internal, to_read);
		}
		return to_read;
	}

	for (uint32_t ch = 0; ch < nchans; ++ch) {
		read_source (playback_source (first_chan + ch), mix, start_sample () + internal, to_read);
		if (env) {
			for (samplecnt_t i = 0; i < to_read; ++i) {
				mix[i] *= gain[i];
			}
		}
		if (sa != 1.0f) {
			for (samplecnt_t i = 0; i < to_read; ++i) {
				mix[i] *= sa;
			}
		}

		Sample* dst = bufs[ch] + buf_offset;
		for (samplecnt_t i = 0; i < to_read; ++i) {
			const samplepos_t o = internal + i;
			// With fades of 100 in and 200 out in a region of 1000, a read of 512 from the start
			// does samples 0 to 99 one by one, then handles the other 412 in one go.
			if (o >= fin && o < len - fout) {
				/* between the fades: a plain copy or sum */
				const samplecnt_t n = std::min (to_read - i, (len - fout) - o);
				if (op) {
					memcpy (dst + i, mix + i, sizeof (Sample) * n);
				} else {
					Sample* d = dst + i;
					Sample const* m = mix + i;
					for (samplecnt_t k = 0; k < n; ++k) {
						d[k] += m[k];
					}
				}
				// The loop's own ++i adds the last step. n is at least 1 here, so the loop moves
				// on.
				i += n - 1;
				continue;
			}
			float g = 1.f;
			float under = 0.f;
			bool fading = false;
			if (o < fin) {
				const double x = (double) o / (double) fin;
				g *= fade_gain (sin_, x);
				under = inverse_fade_gain (sin_, x);
				fading = true;
			}
			if (o >= len - fout) {
				const double x = (double) (len - o) / (double) fout;
				g *= fade_gain (sout, x);
				// Where the two fades overlap, their gains multiply but the layers below keep the
				// larger share. Linear fades at 0.5 and 0.8 give g = 0.4 and under = 0.5.
				under = std::max (under, inverse_fade_gain (sout, x));
				fading = true;
			}
			if (op) {
				// An opaque region crossfades with what is below it; one that is not opaque is
				// simply added, and the layers below keep their full level.
				dst[i] = fading ? dst[i] * under + mix[i] * g : mix[i];
			} else {
				dst[i] += mix[i] * g;
			}
		}
	}
	return to_read;
}

// The way through the region's effects. The envelope computed by the caller is not used: reading
// runs ahead by the effects' latency, so the values are needed at other offsets.
samplecnt_t
AudioRegion::read_with_fx (Sample* const* bufs, uint32_t first_chan, uint32_t nchans, float const*, bool env,
                           samplepos_t internal, samplecnt_t buf_offset, samplecnt_t to_read) const
{
	// One read at a time: _fx_bufs and the sound held inside the effects are shared between calls,
	// although the method is const. The second lock, taken shared, is held as long as the effect
	// list is in use.
	std::lock_guard<std::mutex> rl (_fx_read_lock);
	std::shared_lock<std::shared_mutex> lm (_fx_lock);
	const samplecnt_t len = Region::length_samples ();
	const float sa = _scale_amplitude.val ();
	const ActiveFades fades = active_fades ();
	const FadeShape sin_ = fade_in_shape ();
	const FadeShape sout = fade_out_shape ();
	const bool op = opaque ();
	const bool fades_first = _fade_before_fx.val ();
	const uint32_t nfx = std::min (nchans, n_channels ());
	/* the effects delay what they take by their latency: they are fed that much ahead
	 * of what is asked for, so that what comes out lines up with the rest */
	samplecnt_t latency = 0;
	for (auto const& fx : _plugins) {
		latency += fx->latency ();
	}
	/* what the fades do at region offset o: the region's gain and what is left of the
	 * layers under it; false outside the fades */
	auto fade_at = [&] (samplepos_t o, float& g, float& under) {
		g = 1.f;
		under = 0.f;
		bool fading = false;
		if (o < fades.in) {
			const double x = (double) o / (double) fades.in;
			g *= fade_gain (sin_, x);
			under = inverse_fade_gain (sin_, x);
			fading = true;
		}
		if (o >= len - fades.out) {
			const double x = (double) (len - o) / (double) fades.out;
			g *= fade_gain (sout, x);
			under = std::max (under, inverse_fade_gain (sout, x));
			fading = true;
		}
		return fading;
	};
	std::vector<float> envelope;
	/* the region's sound from region offset `at` (silence past its end) into the
	 * effects' buffers, with its gain, envelope and (when they come first) fades */
	auto take = [&] (samplepos_t at, samplecnt_t n) {
		// In a region of 1000, a take of 256 at offset 900 reads 100 samples and adds 156 of
		// silence. Near the region's end the effects need that silence as input to give out what
		// they still hold back.
		const samplecnt_t inside = std::max<samplecnt_t> (0, std::min (n, len - at));
		if (env && inside > 0) {
			envelope.resize (inside);
			_envelope->curve ().get_vector (timepos_t (at), timepos_t (at + inside - 1), envelope.data (), (int32_t) inside);
		}
		for (uint32_t ch = 0; ch < nchans; ++ch) {
			std::vector<Sample>& b = _fx_bufs[ch];
			Sample* m = b.data ();
			if (inside > 0) {
				read_source (playback_source (first_chan + ch), m, start_sample () + at, inside);
			}
			std::fill (m + inside, m + n, 0.f);
			for (samplecnt_t i = 0; i < inside; ++i) {
				float g = sa * (env ? envelope[i] : 1.f);
				if (fades_first) {
					float fg, under;
					if (fade_at (at + i, fg, under)) {
						g *= fg;
					}
				}
				m[i] *= g;
			}
		}
	};
	if (_fx_bufs.size () < nchans) {
		_fx_bufs.resize (nchans);
	}
	// The same buffers serve the run that fills the delay and the run that is heard, so they must
	// hold the longer of the two.
	const samplecnt_t room = std::max (to_read, latency);
	std::vector<Sample*> ptrs (nchans);
	for (uint32_t ch = 0; ch < nchans; ++ch) {
		if (_fx_bufs[ch].size () < (size_t) room) {
			_fx_bufs[ch].resize (room);
		}
		// Taken after the resize, which may move the samples.
		ptrs[ch] = _fx_bufs[ch].data ();
	}
	// With a latency of 64, a first read of 256 at offset 0 feeds samples 0 to 63 unheard, then 64
	// to 319, whose output lines up with 0 to 255. The next read, at 256, asks about 320 and goes
	// straight on. A latency above 0 also means the list has a first effect to ask.
	if (latency > 0 && !_plugins.front ()->continues_at (internal + latency)) {
		/* a fresh start: the effects first take the stretch that their delay holds
		 * back (what they give for it is not heard) */
		take (internal, latency);
		for (auto const& fx : _plugins) {
			fx->run (ptrs.data (), nfx, internal, (pframes_t) latency);
		}
	}
	take (internal + latency, to_read);
	for (auto const& fx : _plugins) {
		fx->run (ptrs.data (), nfx, internal + latency, (pframes_t) to_read);
	}
	for (uint32_t ch = 0; ch < nchans; ++ch) {
		Sample const* m = ptrs[ch];
		Sample* dst = bufs[ch] + buf_offset;
		for (samplecnt_t i = 0; i < to_read; ++i) {
			float g, under;
			const bool fading = fade_at (internal + i, g, under);
			// The fade is already in the sound, and applying it again would fade twice. `under`
			// still counts, since the layers below have not been faded yet.
			if (fades_first) {
				g = 1.f; /* (applied before the effects) */
			}
			if (op) {
				dst[i] = fading ? dst[i] * under + m[i] * g : m[i];
			} else {
				dst[i] += m[i] * g;
			}
		}
	}
	return to_read;
}

/* ---- analysis */

double
AudioRegion::maximum_amplitude (ZELT::Progress* p) const
{
	// The highest level in the sources themselves, before the region's gain, envelope and fades. A
	// channel without a source counts as 0. A negative result from a source ends the search with
	// -1.
	double mx = 0;
	const uint32_t n = Region::n_channels ();
	for (uint32_t c = 0; c < n; ++c) {
		if (p) {
			p->descend (1.0f / n);
		}
		std::shared_ptr<AudioSource> s = audio_source (c);
		const double m = s ? s->maximum_amplitude (start_sample (), Region::length_samples (), p) : 0;
		// Comes before the early return, so that each descend is matched by an ascend.
		if (p) {
			p->ascend ();
		}
		if (m < 0) {
			return -1;
		}
		mx = std::max (mx, m);
	}
	return mx;
}

double
AudioRegion::max_source_level () const
{
	// The sign of the gain is only polarity and does not matter for a level.
	return maximum_amplitude (0) * fabs (_scale_amplitude.val ());
}

double
AudioRegion::rms (ZELT::Progress* p) const
{
	// Level of the bare sources over all channels together, or -1 when cancelled. One channel
	// steady at 0.5 beside a silent one gives sqrt (0.25 / 2), about 0.354.
	const samplecnt_t len = Region::length_samples ();
	const uint32_t n = Region::n_channels ();
	if (len == 0 || n == 0) {
		return 0;
	}
	const samplecnt_t block = 65536;
	std::vector<Sample> buf (block);
	double sum = 0;
	for (uint32_t c = 0; c < n; ++c) {
		std::shared_ptr<AudioSource> s = audio_source (c);
		for (samplecnt_t o = 0; o < len; o += block) {
			if (p && p->cancelled ()) {
				return -1;
			}
			const samplecnt_t k = std::min (block, len - o);
			const samplecnt_t got = s->read (buf.data (), start_sample () + o, k);
			for (samplecnt_t i = 0; i < got; ++i) {
				sum += (double) buf[i] * buf[i];
			}
			if (p) {
				p->set_progress ((float) (c * len + o + k) / (float) (n * len));
			}
		}
	}
	// Divides by the full length, so samples that a source did not deliver count as silence.
	return sqrt (sum / (double) (len * n));
}

bool
AudioRegion::loudness (float& lufs, float& peak_db, ZELT::Progress* p) const
{
	// Measures the material with the region's gain, but without envelope, fades or effects. On a
	// false return the two results are left untouched.
	const uint32_t n = Region::n_channels ();
	const samplecnt_t len = Region::length_samples ();
	if (n == 0 || len == 0) {
		return false;
	}
	std::shared_ptr<AudioSource> s0 = audio_source (0);
	const unsigned long rate = (unsigned long) (s0 ? s0->sample_rate () : _session.sample_rate ());
	ebur128_state* st = ebur128_init (n, rate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
	if (!st) {
		return false;
	}
	const samplecnt_t block = 8192;
	std::vector<Sample> ch (block);
	std::vector<float> inter (block * n);
	double pk = 0;
	for (samplecnt_t o = 0; o < len; o += block) {
		if (p && p->cancelled ()) {
			ebur128_destroy (&st);
			return false;
		}
		const samplecnt_t k = std::min (block, len - o);
		for (uint32_t c = 0; c < n; ++c) {
			read_raw (ch.data (), o, k, c, 0);
			for (samplecnt_t i = 0; i < k; ++i) {
				inter[i * n + c] = ch[i];
				pk = std::max (pk, (double) fabsf (ch[i]));
			}
		}
		ebur128_add_frames_float (st, inter.data (), (size_t) k);
		if (p) {
			p->set_progress ((float) (o + k) / (float) len);
		}
	}
	double l = -HUGE_VAL;
	ebur128_loudness_global (st, &l);
	ebur128_destroy (&st);
	lufs = (float) l;
	// The logarithm of 0 is avoided: complete silence is reported as minus infinity.
	peak_db = pk > 0 ? (float) (20.0 * log10 (pk)) : -INFINITY;
	return true;
}

bool
AudioRegion::loudness (double& true_peak, float lufs[3], ZELT::Progress* p) const
{
	// Unlike the other loudness method, this one reads the sources directly, so the region's gain
	// does not count. `lufs` gets the integrated value, then the highest short-term and momentary
	// ones; -200 stands for no value.
	true_peak = 0;
	lufs[0] = lufs[1] = lufs[2] = -200.f;
	const uint32_t n = Region::n_channels ();
	const samplecnt_t len = Region::length_samples ();
	std::shared_ptr<AudioSource> s0 = audio_source (0);
	if (n == 0 || len == 0 || !s0) {
		return false;
	}
	const unsigned long rate = (unsigned long) s0->sample_rate ();
	ebur128_state* st = ebur128_init (n, rate, EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_M);
	AudioGrapher::TruePeakMeter tpm (n, (float) rate);
	if (!st) {
		return false;
	}
	/* a tenth of a second at a time: the momentary and short-term windows move in
	 * such steps */
	const samplecnt_t block = std::max<samplecnt_t> (1, (samplecnt_t) rate / 10);
	std::vector<Sample> ch (block);
	std::vector<float> inter (block * n);
	double mom = -HUGE_VAL, shrt = -HUGE_VAL;
	for (samplecnt_t o = 0; o < len; o += block) {
		if (p && p->cancelled ()) {
			ebur128_destroy (&st);
			return false;
		}
		const samplecnt_t k = std::min (block, len - o);
		for (uint32_t c = 0; c < n; ++c) {
			std::shared_ptr<AudioSource> s = audio_source (c);
			const samplecnt_t got = s ? s->read (ch.data (), start_sample () + o, k) : 0;
			for (samplecnt_t i = 0; i < k; ++i) {
				inter[i * n + c] = i < got ? ch[i] : 0.f;
			}
		}
		ebur128_add_frames_float (st, inter.data (), (size_t) k);
		tpm.process (inter.data (), (size_t) k);
		double v;
		// The momentary window is 400 ms and the short-term one 3 s, and neither is asked for
		// until it is full. At 48000 Hz, in blocks of 4800, that is from the 4th and the 30th
		// block on. A region shorter than a window keeps -200 for it.
		if (o + k >= (samplecnt_t) (rate * 4 / 10) && ebur128_loudness_momentary (st, &v) == EBUR128_SUCCESS && std::isfinite (v)) {
			mom = std::max (mom, v);
		}
		if (o + k >= (samplecnt_t) (rate * 3) && ebur128_loudness_shortterm (st, &v) == EBUR128_SUCCESS && std::isfinite (v)) {
			shrt = std::max (shrt, v);
		}
		if (p) {
			p->set_progress ((float) (o + k) / (float) len);
		}
	}
	double v = -HUGE_VAL;
	if (ebur128_loudness_global (st, &v) == EBUR128_SUCCESS && std::isfinite (v) && v > -200) {
		lufs[0] = (float) v;
	}
	if (std::isfinite (shrt) && shrt > -200) {
		lufs[1] = (float) shrt;
	}
	if (std::isfinite (mom) && mom > -200) {
		lufs[2] = (float) mom;
	}
	tpm.finish ();
	true_peak = tpm.peak ();
	ebur128_destroy (&st);
	return true;
}

bool
AudioRegion::normalize (double max_amplitude, float target_db)
{
	// Refuses silence (0) as well as the -1 of a measurement that was given up.
	if (max_amplitude <= 0) {
		return false;
	}
	const double target = pow (10.0, target_db / 20.0);
	const float sign = polarity_inverted () ? -1.f : 1.f;
	// Replaces the gain instead of multiplying it, so max_amplitude has to be the level before the
	// region's gain. A peak of 0.5 and a target of 0 dB give 2. The setter limits the result, so a
	// very quiet region can end below the target although true is returned.
	set_scale_amplitude (sign * (gain_t) (target / max_amplitude));
	return true;
}

// Takes over the onsets already found in the sources, without analysing anything itself. False
// when a channel has none for the present sensitivity.
bool
AudioRegion::adopt_source_transients ()
{
	if (valid_analysed_transients ()) {
		return true;
	}
	if (n_channels () == 0) {
		return false;
	}
	const float sensitivity = Config ? Config->get_transient_sensitivity () : 40.f;
	const samplepos_t first = start_sample ();
	const samplepos_t end = first + length_samples ();
	std::vector<samplepos_t> inside;
	for (uint32_t c = 0; c < n_channels (); ++c) {
		std::shared_ptr<AudioSource> src = audio_source (c);
		std::vector<samplepos_t> found;
		// One channel without a result ends it before anything is stored, so the region does not
		// end up with the onsets of just some of its channels.
		if (!src || !src->analysed_transients (sensitivity, found)) {
			return false;
		}
		for (samplepos_t p : found) {
			// Onsets are positions in the source. A region that starts at 10000 with length 5000
			// takes those from 10000 to 14999.
			if (p >= first && p < end) {
				inside.push_back (p);
			}
		}
	}
	/* an onset heard on several channels is one */
	TransientDetector::cleanup_transients (inside, (float) _session.sample_rate (), 3.0f);
	set_analysed_transients (inside);
	return true;
}

std::vector<samplepos_t>
AudioRegion::get_transients ()
{
	adopt_source_transients ();
	return transients ();
}

std::vector<std::pair<samplepos_t, samplepos_t>>
AudioRegion::find_silence (Sample threshold, samplecnt_t min_length, samplecnt_t fade_length, ZELT::Progress* p) const
{
	// Works on region offsets but returns timeline positions. A sample is silent when no channel
	// goes above the threshold. The region's gain counts, its envelope does not. Cancelling gives
	// an empty list.
	std::vector<std::pair<samplepos_t, samplepos_t>> ret;
	const samplecnt_t len = Region::length_samples ();
	const uint32_t n = Region::n_channels ();
	const samplecnt_t block = 65536;
	std::vector<Sample> buf (block);
	std::vector<char> loud (block);
	bool in_silence = false;
	samplepos_t silence_start = 0;
	/* a silence gives up its fades' length at each end that meets sound; a
	 * silence too short to hold them is none */
	auto found = [&] (samplepos_t s, samplepos_t e, bool sound_after) {
		if (e - s < min_length) {
			return;
		}
		// With a fade length of 100, silence from 2000 to 5000 with sound after it becomes 2100 to
		// 4900. A silence at the region's very start (s = 0) has no sound before it and gives up
		// nothing there.
		const samplepos_t from = s + (s ? fade_length : 0);
		const samplepos_t to = e - (sound_after ? fade_length : 0);
		if (to > from) {
			ret.push_back (std::make_pair (position_sample () + from, position_sample () + to));
		}
	};
	for (samplecnt_t o = 0; o < len; o += block) {
		if (p && p->cancelled ()) {
			return std::vector<std::pair<samplepos_t, samplepos_t>> ();
		}
		const samplecnt_t k = std::min (block, len - o);
		std::fill (loud.begin (), loud.begin () + k, 0);
		for (uint32_t c = 0; c < n; ++c) {
			read_raw (buf.data (), o, k, c, 0);
			for (samplecnt_t i = 0; i < k; ++i) {
				if (fabsf (buf[i]) > threshold) {
					loud[i] = 1;
				}
			}
		}
		// in_silence and silence_start outlive the block, so a silence that runs across blocks is
		// found as one.
		for (samplecnt_t i = 0; i < k; ++i) {
			if (!loud[i] && !in_silence) {
				in_silence = true;
				silence_start = o + i;
			} else if (loud[i] && in_silence) {
				in_silence = false;
				found (silence_start, o + i, true);
			}
		}
		if (p) {
			p->set_progress ((float) (o + k) / (float) len);
		}
	}
	if (in_silence) {
		// Silence that lasts to the end of the region keeps its full tail, as no sound follows it
		// inside the region.
		found (silence_start, len, false);
	}
	return ret;
}

int64_t
AudioRegion::read_peaks (VelmorWaveView::PeakData* buf, int64_t npeaks, int64_t offset, int64_t cnt, uint32_t channel, double spp) const
{
	std::shared_ptr<AudioSource> src = audio_source (channel);
	if (!src || npeaks <= 0) {
		return 0;
	}
	const samplecnt_t len = Region::length_samples ();
	if (offset >= len) {
		return 0;
	}
	cnt = std::min<int64_t> (cnt, len - offset);
	if (spp <= 0) {
		// Without a given scale the range is spread over the peaks asked for: 48000 samples in 500
		// peaks make 96 each. It does not go below one sample per peak, so 100 samples give just
		// 100 peaks, and the return value says so.
		spp = std::max (1.0, (double) cnt / npeaks);
	}
	const int64_t n = std::min<int64_t> (npeaks, (int64_t) ceil (cnt / spp));
	if (src->read_peaks (buf, n, start_sample () + offset, cnt, spp) != 0) {
		return 0;
	}
	return n;
}

XMLNode&
AudioRegion::state () const
{
	XMLNode& node = Region::state ();
	// An empty envelope is not written; _set_state clears the envelope when the node is missing,
	// so the two agree.
	if (_envelope && !_envelope->empty ()) {
		XMLNode* env = node.add_child ("Envelope");
		env->add_child_nocopy (_envelope->get_state ());
	}
	return node;
}

int
AudioRegion::_set_state (XMLNode const& node, int version, ZELT::PropertyChange& what_changed, bool send)
{
	// Called with `send` false, so that listeners hear of the change once, at the end, when gain
	// and envelope are loaded as well.
	Region::_set_state (node, version, what_changed, false);
	const gain_t sa = _scale_amplitude.val ();
	if (sane_scale_amplitude (sa) != sa || std::isnan (sa)) {
		// Assigned directly, because set_scale_amplitude would send its own change in the middle
		// of loading; the property is added to what_changed instead.
		_scale_amplitude = sane_scale_amplitude (sa);
		what_changed.add (Properties::scale_amplitude);
		_session.note_load_problem ("region \"" + name () + "\": its gain " + ZELT::to_string (sa) + " is outside -40 to +40 dB; it was set to " +
		                            ZELT::to_string (_scale_amplitude.val ()));
	}
	if (XMLNode* env = node.child ("Envelope")) {
		if (!env->children ().empty ()) {
			_envelope->set_state (*env->children ().front (), version);
		}
	} else if (_envelope) {
		_envelope->clear ();
	}
	if (send && !what_changed.empty ()) {
		send_change (what_changed);
	}
	return 0;
}
