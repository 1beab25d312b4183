#pragma once

#include <memory>
#include <string>

#include "zelt/progress.h"
#include "waveview/peak_source.h"

#include "velmor/media/audiosource.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/region.h"

namespace VELMOR {

/* The shape and length of one fade of a region. */
struct RegionFade {
	FadeShape shape = FadeLinear;
	samplecnt_t length = 64;

	bool operator== (RegionFade const& o) const { return shape == o.shape && length == o.length; }
	bool operator!= (RegionFade const& o) const { return !(*this == o); }
	/* "shape length" (the shape's number), as the state file keeps it */
	std::string to_s () const;
	bool string_to (std::string const&);
};

/* the ids of an audio region's own properties */
namespace Properties {
	extern ZELT::PropertyDescriptor<bool> envelope_active;
	extern ZELT::PropertyDescriptor<bool> default_fade_in;
	extern ZELT::PropertyDescriptor<bool> default_fade_out;
	extern ZELT::PropertyDescriptor<bool> fade_in_active;
	extern ZELT::PropertyDescriptor<bool> fade_out_active;
	extern ZELT::PropertyDescriptor<float> scale_amplitude;
	extern ZELT::PropertyDescriptor<RegionFade> fade_in;
	extern ZELT::PropertyDescriptor<RegionFade> fade_out;
	extern ZELT::PropertyDescriptor<bool> fade_before_fx;
}

/* Gain of a fade shape at x (0 .. 1 through the fade, rising). */
float fade_gain (FadeShape, double x);
/* The gain the material under a fading region gets at the same point. */
float inverse_fade_gain (FadeShape, double x);

/* A region of audio sources: gain (scale amplitude), envelope and fades on top of
 * Region. Made by RegionFactory; edited in the GUI thread, read (read_at) by the
 * butler, exports and analysis, each taking the effects' read lock. */
class AudioRegion : public Region, public VelmorWaveView::PeakSource
{
public:
	static const samplecnt_t default_fade_length = 64;

	~AudioRegion ();

	/* channel n's source (the last for a larger n); null without sources */
	std::shared_ptr<AudioSource> audio_source (uint32_t n = 0) const;
	/* some source was recorded at another rate than `sample_rate`: played
	 * there unconverted it sounds at another speed */
	bool speed_mismatch (float sample_rate) const;
	/* what plays on a track's channel chan: the region's own channel, for a channel
	 * it lacks none (silence) or, with "replicate-missing-region-channels", its
	 * channels over again; null without sources */
	AudioSource* playback_source (uint32_t chan) const;

	/* ---- gain */
	double scale_amplitude () const override { return _scale_amplitude.val (); }
	/** Sets the region gain; a gain beyond ±max_scale_amplitude is limited to it and one
	 *  that is not a number becomes unity. */
	void set_scale_amplitude (gain_t);
	static constexpr gain_t max_scale_amplitude = 100.f; /* +40 dB */
	static gain_t sane_scale_amplitude (gain_t);
	/* polarity: a region plays inverted when its scale amplitude is negative */
	bool polarity_inverted () const { return _scale_amplitude.val () < 0; }
	void set_polarity_inverted (bool);

	/* the gain envelope (region-relative), owned by the region; used while active */
	std::shared_ptr<AutomationList> envelope () const { return _envelope; }
	bool envelope_active () const { return _envelope_active; }
	void set_envelope_active (bool);
	/* a flat envelope at unity over the region */
	void set_default_envelope ();

	/* ---- fades */
	/* Fades: shape and length (samples, at most the region's length), each on or off;
	 * each setter announces the change as a property change. */
	bool fade_in_active () const { return _fade_in_active; }
	bool fade_out_active () const { return _fade_out_active; }
	void set_fade_in_active (bool);
	void set_fade_out_active (bool);
	FadeShape fade_in_shape () const { return _fade_in.val ().shape; }
	FadeShape fade_out_shape () const { return _fade_out.val ().shape; }
	samplecnt_t fade_in_length () const { return _fade_in.val ().length; }
	samplecnt_t fade_out_length () const { return _fade_out.val ().length; }
	void set_fade_in (FadeShape, samplecnt_t len);
	void set_fade_out (FadeShape, samplecnt_t len);
	void set_fade_in_shape (FadeShape);
	void set_fade_out_shape (FadeShape);
	void set_fade_in_length (samplecnt_t);
	void set_fade_out_length (samplecnt_t);
	void set_default_fade_in ();
	void set_default_fade_out ();
	/* back to the default short fades, of the user's "default-fade-shape" */
	void set_default_fades ();
	/* the shape fresh fades take: the user's "default-fade-shape" */
	static FadeShape default_fade_shape ();
	bool fade_in_is_default () const;
	bool fade_out_is_default () const;
	/* whether the fades are applied before the region's effects (or after) */
	bool fade_before_fx () const { return _fade_before_fx; }
	void set_fade_before_fx (bool);

	/* ---- reading */
	/* Mixes `cnt` samples of channel `chan` from timeline sample `pos` into
	 * `buf` (over what lower regions put there when opaque). `mixdown` and
	 * `gain` are scratch space of at least `cnt`. Returns samples placed. */
	samplecnt_t read_at (Sample* buf, Sample* mixdown, float* gain, samplepos_t pos, samplecnt_t cnt, uint32_t chan) const;
	/* As read_at, for channels first_chan .. first_chan+nchans-1 into
	 * bufs[0 .. nchans-1] at once: the envelope and the region's place are
	 * worked out once for all of them. */
	samplecnt_t read_channels_at (Sample* const* bufs, uint32_t first_chan, uint32_t nchans, Sample* mixdown, float* gain, samplepos_t pos, samplecnt_t cnt) const;
	/* read_channels_at replaces all of [pos, pos + cnt) on every channel:
	 * an opaque region over the whole range without a fade in it (what
	 * lies below is not heard there) */
	bool covers (samplepos_t pos, samplecnt_t cnt) const;
	/* Region-relative raw read with gain, envelope and fades applied. */
	samplecnt_t read (Sample* buf, samplepos_t region_offset, samplecnt_t cnt, uint32_t chan) const;

	/* ---- analysis */
	/* the largest absolute sample, and the RMS, of the region's material without its
	 * gain; -1 when cancelled through `p` */
	double maximum_amplitude (ZELT::Progress* p = 0) const;
	double rms (ZELT::Progress* p = 0) const;
	/* integrated loudness (LUFS) and true-ish peak (dBFS) of the region */
	bool loudness (float& lufs, float& peak_db, ZELT::Progress* p = 0) const;
	/* Loudness of the region's material without its gain, as normalising measures
	 * it (like maximum_amplitude): the true peak (linear, the largest of the
	 * channels) and, in `lufs`, the integrated, the largest short-term and the
	 * largest momentary loudness (-200 where the material gives none). False when
	 * cancelled or the region is empty. */
	bool loudness (double& true_peak, float lufs[3], ZELT::Progress* p = 0) const;
	/* scale so the peak lands at target_db; false when silent or cancelled */
	bool normalize (double max_amplitude, float target_db = 0.0f);
	double max_source_level () const override;
	/* The region's transients, as Region::transients gives them: when the
	 * region has no analysis of its own, what the background analysis found
	 * in its sources becomes its analysis first (adopt_source_transients). */
	std::vector<samplepos_t> get_transients ();
	/* Takes as the region's analysis the onsets found in its sources that lie
	 * inside it, when it has none of its own and every one of its sources was
	 * analysed at the user's "transient-sensitivity" over its present length.
	 * Whether the region has an analysis afterwards. GUI thread. */
	bool adopt_source_transients ();
	/* silent stretches: [start, end) pairs (timeline samples) */
	std::vector<std::pair<samplepos_t, samplepos_t>> find_silence (Sample threshold, samplecnt_t min_length, samplecnt_t fade_length, ZELT::Progress* p = 0) const;

	/* ---- the waveform view's peak source */
	uint32_t n_channels () const override { return Region::n_channels (); }
	int64_t length_samples () const override { return Region::length_samples (); }
	/* the peaks of the waveform view, from the sources' peak files; any thread */
	int64_t read_peaks (VelmorWaveView::PeakData* buf, int64_t npeaks, int64_t offset, int64_t cnt, uint32_t channel, double samples_per_pixel) const override;

	/* the region's node with the envelope and fades */
	XMLNode& state () const override;
	int _set_state (XMLNode const&, int version, ZELT::PropertyChange& what_changed, bool send_signal) override;

protected:
	friend class RegionFactory;
	AudioRegion (Session&, SourceList const&);
	AudioRegion (std::shared_ptr<const AudioRegion>, Temporal::timecnt_t const& offset = Temporal::timecnt_t ());
	AudioRegion (std::shared_ptr<const AudioRegion>, SourceList const&);

	void recompute_at_start () override;
	void recompute_at_end () override;

private:
	void register_audio_properties ();
	void make_envelope ();
	void copy_envelope_from (AudioRegion const&, samplecnt_t offset);
	samplecnt_t read_raw (Sample* buf, samplepos_t region_offset, samplecnt_t cnt, uint32_t chan, float* gain) const;
	/* The active fades, region-relative: the fade in covers [0, in), the fade out
	 * [len - out, len); each is at most the region's length `len`. */
	struct ActiveFades {
		samplecnt_t len;
		samplecnt_t in;
		samplecnt_t out;
		/* whether [internal, internal + n) lies between them */
		bool clear (samplepos_t internal, samplecnt_t n) const { return internal >= in && internal + n <= len - out; }
	};
	ActiveFades active_fades () const;
	/* read_channels_at with the region's effects run over what was read */
	samplecnt_t read_with_fx (Sample* const* bufs, uint32_t first_chan, uint32_t nchans, float const* gain, bool env,
	                          samplepos_t internal, samplecnt_t buf_offset, samplecnt_t to_read) const;
	/* the effects keep their state from read to read: one reader at a time */
	mutable std::mutex _fx_read_lock;
	mutable std::vector<std::vector<Sample>> _fx_bufs;

	ZELT::Property<bool> _envelope_active;
	ZELT::Property<bool> _default_fade_in;
	ZELT::Property<bool> _default_fade_out;
	ZELT::Property<bool> _fade_in_active;
	ZELT::Property<bool> _fade_out_active;
	ZELT::Property<float> _scale_amplitude;
	ZELT::Property<RegionFade> _fade_in;
	ZELT::Property<RegionFade> _fade_out;
	ZELT::Property<bool> _fade_before_fx;
	std::shared_ptr<AutomationList> _envelope;
};

} /* namespace VELMOR */
