#pragma once

#include <memory>
#include <vector>

#include "velmor/media/audiosource.h"
#include "velmor/util/types.h"

typedef struct SRC_STATE_tag SRC_STATE;

namespace VELMOR {

class AudioFileSource;

/* One channel of a sound file read at the session's nominal rate when the
 * file has another: the file's samples go through a libsamplerate converter
 * as they are read. Reading on from where the last read ended keeps the
 * converter's state; a read elsewhere starts it afresh at the file position
 * that the timeline position maps to. Read only. */
class SrcFileSource : public AudioSource
{
public:
	/* Throws failed_constructor when the file's rate or the session's is not
	 * above 0, or the converter cannot be made. */
	SrcFileSource (Session&, std::shared_ptr<AudioFileSource> src, SrcQuality quality = SrcQuick);
	~SrcFileSource ();

	float sample_rate () const override { return _target_rate; }
	SrcQuality quality () const { return _quality; }
	std::shared_ptr<AudioFileSource> source () const { return _source; }
	/* output samples per file sample */
	double ratio () const { return _ratio; }

protected:
	samplecnt_t read_unlocked (Sample* dst, samplepos_t start, samplecnt_t cnt) const override;
	samplecnt_t write_unlocked (Sample const*, samplecnt_t) override { return 0; }

private:
	static long fill_input (void* self, float** data);

	std::shared_ptr<AudioFileSource> _source;
	SrcQuality _quality;
	float _target_rate;
	double _ratio;
	/* the ratio as whole numbers (target / source samples) when both rates
	 * are whole, else 0: a read elsewhere then starts the converter where a
	 * file sample falls exactly on an output sample */
	samplecnt_t _ratio_num;
	samplecnt_t _ratio_den;
	SRC_STATE* _src_state;
	/* where the next sequential read goes on, in output and in file samples */
	mutable samplepos_t _target_position;
	mutable samplepos_t _source_position;
	mutable std::vector<Sample> _input;
};

} /* namespace VELMOR */
