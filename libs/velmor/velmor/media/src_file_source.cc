/*
 * Resamples one file channel to the session's rate while it is being read. A read calls the
 * libsamplerate converter, which pulls its input through a callback that takes blocks from the
 * wrapped source. Converter state, output position and file position belong together: a read
 * starting where the last one ended uses them as they stand, and one elsewhere sets all three
 * anew. They change even though reading is const.
 */
#include "velmor/media/src_file_source.h"

#include <cmath>
#include <numeric>

#include <samplerate.h>

#include "zelt/failed_constructor.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/session/session.h"

namespace VELMOR {

namespace {

int
converter_for (SrcQuality q)
{
	switch (q) {
	case SrcBest: return SRC_SINC_BEST_QUALITY;
	case SrcGood: return SRC_SINC_MEDIUM_QUALITY;
	case SrcQuick: return SRC_SINC_FASTEST;
	case SrcFast: return SRC_ZERO_ORDER_HOLD;
	case SrcFastest: return SRC_LINEAR;
	}
	return SRC_SINC_FASTEST;
}

/* file samples handed to the converter at a time */
const samplecnt_t input_block = 8192;
/* output samples a fresh converter runs before what is read: its filter fills */
const samplecnt_t settle = 1024;

} // namespace

// The wrapped source's flags are taken over without those for writing, removing and renaming. The
// initialisers test for a null source because the base is built before the body can throw.
SrcFileSource::SrcFileSource (Session& s, std::shared_ptr<AudioFileSource> src, SrcQuality quality)
	: AudioSource (s, src ? src->name () : std::string (), Flag (src ? (src->flags () & ~(Writable | Removable | RemovableIfEmpty | RemoveAtDestroy | CanRename)) : 0))
	, _source (src)
	, _quality (quality)
	, _target_rate ((float) s.nominal_sample_rate ())
	, _ratio (1.0)
	, _ratio_num (0)
	, _ratio_den (0)
	, _src_state (nullptr)
	, _target_position (0)
	, _source_position (0)
{
	if (!_source || _source->sample_rate () <= 0 || _target_rate <= 0) {
		throw failed_constructor ();
	}
	_ratio = (double) _target_rate / _source->sample_rate ();
	float const sr = _source->sample_rate ();
	if (sr == floorf (sr) && _target_rate == floorf (_target_rate)) {
		samplecnt_t const a = (samplecnt_t) _target_rate;
		samplecnt_t const b = (samplecnt_t) sr;
		// A 44100 Hz file in a 48000 Hz session has the divisor 300, giving 160 output samples for
		// every 147 file samples.
		samplecnt_t const g = std::gcd (a, b);
		_ratio_num = a / g;
		_ratio_den = b / g;
	}
	int err = 0;
	_src_state = src_callback_new (&SrcFileSource::fill_input, converter_for (quality), 1, &err, this);
	if (!_src_state) {
		throw failed_constructor ();
	}
	_input.resize (input_block);
	set_natural_position (_source->natural_position ());
	set_length (Temporal::timecnt_t ((samplepos_t) llrint (_source->length_samples () * _ratio)));
}

SrcFileSource::~SrcFileSource ()
{
	if (_src_state) {
		src_delete (_src_state);
	}
}

// Runs inside src_callback_read. The file position moves on by what was handed over, so it can be
// ahead of the output by what the converter still holds. A file of 10000 samples arrives as 8192,
// then 1808, then 0, which marks the end of input.
long
SrcFileSource::fill_input (void* self, float** data)
{
	SrcFileSource const* me = static_cast<SrcFileSource const*> (self);
	samplecnt_t const len = me->_source->length_samples ();
	samplecnt_t const n = std::min<samplecnt_t> (input_block, std::max<samplecnt_t> (0, len - me->_source_position));
	samplecnt_t const got = n > 0 ? me->_source->read (me->_input.data (), me->_source_position, n) : 0;
	*data = me->_input.data ();
	if (got <= 0) {
		return 0;
	}
	me->_source_position += got;
	return (long) got;
}

samplecnt_t
SrcFileSource::read_unlocked (Sample* dst, samplepos_t start, samplecnt_t cnt) const
{
	samplecnt_t const len = length_samples ();
	if (start >= len) {
		return 0;
	}
	cnt = std::min (cnt, len - start);
	if (start != _target_position) {
		/* anywhere but straight on: the converter starts afresh a little
		 * before, where an output sample falls on a file sample, and what
		 * it gives before `start` (its filter filling) is dropped */
		src_reset (_src_state);
		samplepos_t from = start;
		// At 160/147 a read from 10000 gives early = 8976, from = 8960 and file position 8232, so
		// 1040 output samples are dropped. Without a whole ratio, from stays at start and nothing
		// is dropped.
		if (_ratio_num > 0) {
			samplepos_t const early = std::max<samplepos_t> (0, start - settle);
			from = (early / _ratio_num) * _ratio_num;
			_source_position = from / _ratio_num * _ratio_den;
		} else {
			_source_position = (samplepos_t) floor (start / _ratio);
		}
		Sample scratch[256];
		while (from < start) {
			long const got = src_callback_read (_src_state, _ratio, (long) std::min<samplepos_t> (256, start - from), scratch);
			if (got <= 0) {
				break;
			}
			from += got;
		}
		_target_position = start;
	}
	samplecnt_t done = 0;
	while (done < cnt) {
		long const got = src_callback_read (_src_state, _ratio, (long) (cnt - done), dst + done);
		if (got <= 0) {
			break;
		}
		done += got;
	}
	/* what the file could not give (its end reached early) is silence */
	for (samplecnt_t i = done; i < cnt; ++i) {
		dst[i] = 0.f;
	}
	_target_position = start + cnt;
	return cnt;
}

} /* namespace VELMOR */
