#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

#include <samplerate.h>
#include <sndfile.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/ringbuffer.h"
#include "zelt/system_exec.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "audiographer/analyser.h"
#include "audiographer/limiter.h"

#include "velmor/backend/audioengine.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/disk_io.h"
#include "velmor/export/export_formats.h"
#include "velmor/export/export_handler.h"
#include "velmor/export/export_dither.h"
#include "velmor/export/export_midi_capture.h"
#include "velmor/export/export_side_files.h"
#include "velmor/export/surround_master_export.h"
#include "velmor/mixer/io.h"
#include "velmor/backend/port.h"
#include "temporal/tempo_map.h"
#include "velmor/mixer/route.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"
#include "velmor/media/session_media.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/util/utils.h"

using namespace VELMOR;
using ZELT::string_compose;

/* ---- ExportElementFactory */

ExportElementFactory::ExportElementFactory (Session& s)
	: _session (s)
{
}

ExportTimespanPtr
ExportElementFactory::add_timespan ()
{
	return ExportTimespanPtr (new ExportTimespan (_session.get_export_status ()));
}

ExportChannelConfigPtr
ExportElementFactory::add_channel_config ()
{
	return ExportChannelConfigPtr (new ExportChannelConfiguration (_session));
}

ExportFormatSpecPtr
ExportElementFactory::add_format ()
{
	return ExportFormatSpecPtr (new ExportFormatSpecification (_session));
}

ExportFormatSpecPtr
ExportElementFactory::add_format (XMLNode const& node)
{
	return ExportFormatSpecPtr (new ExportFormatSpecification (_session, node));
}

ExportFormatSpecPtr
ExportElementFactory::add_format_copy (ExportFormatSpecPtr other)
{
	return ExportFormatSpecPtr (new ExportFormatSpecification (*other));
}

ExportFilenamePtr
ExportElementFactory::add_filename ()
{
	return ExportFilenamePtr (new ExportFilename (_session));
}

ExportFilenamePtr
ExportElementFactory::add_filename_copy (ExportFilenamePtr other)
{
	return ExportFilenamePtr (new ExportFilename (*other));
}

/* ---- the processing of one file (or one set of split files) */

namespace VELMOR {

class ExportGraph
{
public:
	ExportGraph (ExportFormatSpecPtr fmt, std::vector<int> const& chans, std::vector<std::string> const& paths, int in_rate, samplecnt_t length)
		: _fmt (fmt)
		, _chans (chans)
		, _paths (paths)
		, _nch ((int) chans.size ())
		, _in_rate (in_rate)
		, _out_rate (fmt->output_rate (in_rate))
		, _src (0)
		, _tmp (0)
		, _rng (0x5eed)
	{
		const double ratio = (double) _out_rate / (double) _in_rate;
		_expected = (samplecnt_t) llrint (length * ratio) + fmt->silence_beginning () + fmt->silence_end ();
		if (_out_rate != _in_rate) {
			int err = 0;
			int type;
			switch (fmt->src_quality ()) {
			case ExportFormatBase::SRC_SincMedium: type = SRC_SINC_MEDIUM_QUALITY; break;
			case ExportFormatBase::SRC_SincFast: type = SRC_SINC_FASTEST; break;
			case ExportFormatBase::SRC_ZeroOrderHold: type = SRC_ZERO_ORDER_HOLD; break;
			case ExportFormatBase::SRC_Linear: type = SRC_LINEAR; break;
			default: type = SRC_SINC_BEST_QUALITY; break;
			}
			_src = src_new (type, _nch, &err);
		}
		_err.assign (_nch, 0.f);
		_err2.assign (_nch, 0.f);
	}

	~ExportGraph ()
	{
		/* (nothing is left of an export that did not finish) */
		abort ();
		if (_src) {
			src_delete (_src);
		}
	}

	int open ()
	{
		if (_fmt->analysis_only ()) {
			/* nothing is written: the material is only analysed */
			_analyser.reset (new AudioGrapher::Analyser ((float) _out_rate, _nch, std::max<samplecnt_t> (1, _expected)));
			return 0;
		}
		if (_fmt->type () == ExportFormatBase::T_FFMPEG) {
			/* the encoder takes the samples; normalising and analysis are as for any file */
			if (open_ffmpeg ()) {
				return -1;
			}
			return open_measures ();
		}
		const int bits = ExportFormatBase::bits (_fmt->sample_format ());
		int major;
		switch (_fmt->format_id ()) {
		case ExportFormatBase::F_MPEG: major = SF_FORMAT_MPEG; break;
		case ExportFormatBase::F_W64: major = SF_FORMAT_W64; break;
		case ExportFormatBase::F_CAF: major = SF_FORMAT_CAF; break;
		case ExportFormatBase::F_AIFF: major = SF_FORMAT_AIFF; break;
		case ExportFormatBase::F_AU: major = SF_FORMAT_AU; break;
		case ExportFormatBase::F_IRCAM: major = SF_FORMAT_IRCAM; break;
		case ExportFormatBase::F_RAW: major = SF_FORMAT_RAW; break;
		case ExportFormatBase::F_FLAC: major = SF_FORMAT_FLAC; break;
		case ExportFormatBase::F_Ogg: major = SF_FORMAT_OGG; break;
		case ExportFormatBase::F_RF64: major = SF_FORMAT_RF64; break;
		case ExportFormatBase::F_WAV: major = SF_FORMAT_WAV; break;
		default:
			_error = "the export format is not supported";
			return -1;
		}
		int sub;
		switch (_fmt->sample_format ()) {
		case ExportFormatBase::SF_8: sub = SF_FORMAT_PCM_S8; break;
		case ExportFormatBase::SF_U8: sub = SF_FORMAT_PCM_U8; break;
		case ExportFormatBase::SF_16: sub = SF_FORMAT_PCM_16; break;
		case ExportFormatBase::SF_24: sub = SF_FORMAT_PCM_24; break;
		case ExportFormatBase::SF_32: sub = SF_FORMAT_PCM_32; break;
		case ExportFormatBase::SF_Double: sub = SF_FORMAT_DOUBLE; break;
		case ExportFormatBase::SF_Vorbis: sub = SF_FORMAT_VORBIS; break;
		case ExportFormatBase::SF_Opus: sub = SF_FORMAT_OPUS; break;
		case ExportFormatBase::SF_MPEG_LAYER_III: sub = SF_FORMAT_MPEG_LAYER_III; break;
		default: sub = SF_FORMAT_FLOAT; break;
		}
		int endian = 0;
		switch (_fmt->endianness ()) {
		case ExportFormatBase::E_Little: endian = SF_ENDIAN_LITTLE; break;
		case ExportFormatBase::E_Big: endian = SF_ENDIAN_BIG; break;
		case ExportFormatBase::E_Cpu: endian = SF_ENDIAN_CPU; break;
		default: break;
		}
		/* (32-bit and float files take the samples as they are) */
		_bits = bits > 0 && bits < 32 ? bits : 0;
		_scale = _bits ? (float) (1 << (_bits - 1)) : 0.f;
		const int files = (int) _paths.size ();
		const int per_file = files > 1 ? 1 : _nch;
		for (int f = 0; f < files; ++f) {
			SF_INFO info;
			memset (&info, 0, sizeof (info));
			info.channels = per_file;
			info.samplerate = _out_rate;
			info.format = major | sub | endian;
			if (!sf_format_check (&info)) {
				_error = string_compose ("%1 cannot hold this sample format or channel count", ExportFormatBase::format_name (_fmt->format_id ()));
				return -1;
			}
			ZELT::make_directories (_paths[f].substr (0, _paths[f].find_last_of ('/')));
			const std::string part = part_path (_paths[f]);
			SNDFILE* sf = sf_open (part.c_str (), SFM_WRITE, &info);
			if (!sf) {
				_error = string_compose ("cannot write %1: %2", _paths[f], sf_strerror (0));
				/* (a full disk takes the empty file, not its header) */
				::unlink (part.c_str ());
				return -1;
			}
			_parts.push_back (part);
			sf_command (sf, SFC_SET_CLIPPING, 0, SF_TRUE);
			if (sub == SF_FORMAT_OPUS || sub == SF_FORMAT_MPEG_LAYER_III) {
				/* 0 is the best quality, 1 the smallest file */
				double level = 1.0 - std::max (0, std::min (100, _fmt->codec_quality ())) / 100.0;
				if (sub == SF_FORMAT_MPEG_LAYER_III) {
					int mode = SF_BITRATE_MODE_VARIABLE;
					sf_command (sf, SFC_SET_BITRATE_MODE, &mode, sizeof (mode));
				}
				sf_command (sf, SFC_SET_COMPRESSION_LEVEL, &level, sizeof (level));
			}
			if (major == SF_FORMAT_WAV && _fmt->has_broadcast_info ()) {
				write_broadcast_info (sf);
			}
			if (_fmt->tag () && _fmt->supports_tagging ()) {
				if (tags_follow_audio (major)) {
					/* these take their text fields after the audio (the tagging stage) */
					_tag_after_audio = true;
				} else {
					/* FLAC, Ogg and W64 keep them in front of the first samples */
					write_tags (sf);
				}
			}
			if (sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE) {
				sf_command (sf, SFC_SET_NORM_FLOAT, 0, SF_TRUE);
			}
			if (sub == SF_FORMAT_VORBIS) {
				double q = std::max (0, std::min (100, _fmt->codec_quality ())) / 100.0;
				sf_command (sf, SFC_SET_VBR_ENCODING_QUALITY, &q, sizeof (q));
			}
			if (files == 1 && _bits) {
				/* the file's bytes made in the pass that dithers and rounds */
				_packed = packed_sample_bytes (sf, info.format, _packed_big);
			}
			_files.push_back (sf);
		}
		return open_measures ();
	}

	/* the normalising pass, the analysis and the leading silence */
	int open_measures ()
	{
		if (_fmt->normalize ()) {
			_tmp_path = _paths[0] + ".part";
			SF_INFO info;
			memset (&info, 0, sizeof (info));
			info.channels = _nch;
			info.samplerate = _out_rate;
			info.format = SF_FORMAT_W64 | SF_FORMAT_FLOAT;
			_tmp = sf_open (_tmp_path.c_str (), SFM_RDWR, &info);
			if (!_tmp) {
				_error = string_compose ("cannot write %1: %2", _tmp_path, sf_strerror (0));
				::unlink (_tmp_path.c_str ());
				return -1;
			}
			_measure.reset (new AudioGrapher::Analyser ((float) _out_rate, _nch, std::max<samplecnt_t> (1, _expected), 1));
		}
		if (_fmt->analyse () || _fmt->normalize ()) {
			_analyser.reset (new AudioGrapher::Analyser ((float) _out_rate, _nch, std::max<samplecnt_t> (1, _expected)));
		}
		if (const samplecnt_t head = silence_frames (_fmt->silence_beginning ())) {
			std::vector<float> z ((size_t) (head * _nch), 0.f);
			return stage (z.data (), head);
		}
		return 0;
	}

	/* one block of interleaved input at the session rate */
	int process (float const* in, samplecnt_t frames, bool last)
	{
		if (!_fmt->trim_beginning () && !_fmt->trim_end ()) {
			return convert (in, frames, last);
		}
		if (_fmt->trim_beginning () && !_sound_seen) {
			/* leading silence is dropped until the first sound */
			const samplecnt_t first = first_sound (in, frames);
			in += first * _nch;
			frames -= first;
		}
		if (frames > 0) {
			_sound_seen = true;
		}
		if (!_fmt->trim_end ()) {
			return convert (in, frames, last);
		}
		/* silence is held back until sound follows it; what is held at the
		 * end is the trailing silence and goes */
		const samplecnt_t end = last_sound (in, frames);
		if (end > 0) {
			if (release_held ()) {
				return -1;
			}
			if (convert (in, end, last && end == frames)) {
				return -1;
			}
		}
		_held += frames - end;
		if (last && (end < frames || end == 0)) {
			return convert (in, 0, true);
		}
		return 0;
	}

	/* a frame is silent when every channel is below the smallest step of a
	 * 24-bit file */
	bool silent (float const* frame) const
	{
		for (int c = 0; c < _nch; ++c) {
			if (fabsf (frame[c]) >= silence_threshold) {
				return false;
			}
		}
		return true;
	}

	samplecnt_t first_sound (float const* in, samplecnt_t frames) const
	{
		samplecnt_t i = 0;
		while (i < frames && silent (in + i * _nch)) {
			++i;
		}
		return i;
	}

	/* the frames up to and with the last sound of the block */
	samplecnt_t last_sound (float const* in, samplecnt_t frames) const
	{
		samplecnt_t n = frames;
		while (n > 0 && silent (in + (n - 1) * _nch)) {
			--n;
		}
		return n;
	}

	/* held silence that sound followed goes out (as the silence it was) */
	int release_held ()
	{
		std::vector<float> z ((size_t) std::min<samplecnt_t> (_held, 8192) * _nch, 0.f);
		while (_held > 0) {
			const samplecnt_t n = std::min<samplecnt_t> (_held, 8192);
			if (convert (z.data (), n, false)) {
				return -1;
			}
			_held -= n;
		}
		return 0;
	}

	/* session rate to the file's rate */
	int convert (float const* in, samplecnt_t frames, bool last)
	{
		if (!_src) {
			return frames > 0 ? stage (in, frames) : 0;
		}
		const double ratio = (double) _out_rate / _in_rate;
		_conv.resize ((size_t) ((frames * ratio + 64) * _nch));
		SRC_DATA d;
		memset (&d, 0, sizeof (d));
		d.data_in = in;
		d.input_frames = frames;
		d.src_ratio = ratio;
		d.end_of_input = last ? 1 : 0;
		for (;;) {
			d.data_out = _conv.data ();
			d.output_frames = (long) (_conv.size () / _nch);
			if (src_process (_src, &d) != 0) {
				_error = "sample-rate conversion failed";
				return -1;
			}
			if (d.output_frames_gen > 0 && stage (_conv.data (), d.output_frames_gen)) {
				return -1;
			}
			d.data_in += d.input_frames_used * _nch;
			d.input_frames -= d.input_frames_used;
			if (d.input_frames <= 0 && (!last || d.output_frames_gen == 0)) {
				break;
			}
		}
		return 0;
	}

	/* silence given in session samples, as frames of the file */
	samplecnt_t silence_frames (samplecnt_t session_samples) const
	{
		if (session_samples <= 0) {
			return 0;
		}
		return _out_rate == _in_rate ? session_samples : (samplecnt_t) llrint ((double) session_samples * _out_rate / _in_rate);
	}

	/* after the material: silence, normalisation, closing */
	int finish (ExportStatus& status)
	{
		if (const samplecnt_t tail = silence_frames (_fmt->silence_end ())) {
			std::vector<float> z ((size_t) (tail * _nch), 0.f);
			if (stage (z.data (), tail)) {
				return -1;
			}
		}
		float gain = 1.f;
		std::unique_ptr<AudioGrapher::TruePeakLimiter> limiter;
		if (_tmp) {
			status.active_job = ExportStatus::Normalizing;
			VELMOR::ExportAnalysisPtr m = _measure->result ();
			if (_fmt->normalize_loudness ()) {
				if (m->loudness_valid && m->integrated_loudness > -70.f) {
					gain = powf (10.f, (_fmt->normalize_lufs () - m->integrated_loudness) / 20.f);
				}
				const float ceiling = powf (10.f, _fmt->normalize_dbtp () / 20.f);
				if (m->true_peak_level > 0 && m->true_peak_level * gain > ceiling) {
					if (_fmt->use_tp_limiter ()) {
						/* "limit to": the loudness as asked, the peaks above the ceiling limited */
						limiter.reset (new AudioGrapher::TruePeakLimiter (_nch, (float) _out_rate, _fmt->normalize_dbtp ()));
					} else {
						/* "constrain to": no more gain than the ceiling allows */
						gain = ceiling / m->true_peak_level;
					}
				}
			} else if (m->peak_level > 0) {
				gain = powf (10.f, _fmt->normalize_dbfs () / 20.f) / m->peak_level;
			}
			if (limiter) {
				/* limiting takes some loudness away: trial runs of the limiter
				 * find the gain at which the limited result meets the target */
				for (int trial = 0; trial < 3; ++trial) {
					AudioGrapher::Analyser probe ((float) _out_rate, _nch, std::max<samplecnt_t> (1, _expected), 1);
					limiter.reset (new AudioGrapher::TruePeakLimiter (_nch, (float) _out_rate, _fmt->normalize_dbtp ()));
					if (normalising_pass (gain, limiter.get (), [&] (float const* d, samplecnt_t n) { probe.process (d, n); return 0; })) {
						return -1;
					}
					const float got = probe.integrated_loudness ();
					if (!std::isfinite (got) || got <= -70.f || fabsf (got - _fmt->normalize_lufs ()) < 0.02f) {
						break;
					}
					gain *= powf (10.f, (_fmt->normalize_lufs () - got) / 20.f);
				}
				limiter.reset (new AudioGrapher::TruePeakLimiter (_nch, (float) _out_rate, _fmt->normalize_dbtp ()));
			}
			if (normalising_pass (gain, limiter.get (), [this] (float const* d, samplecnt_t n) { return write_out (d, n); })) {
				return -1;
			}
			sf_close (_tmp);
			_tmp = 0;
			::unlink (_tmp_path.c_str ());
		}
		if (_analyser) {
			_analysis = _analyser->result ();
			if (_fmt->normalize ()) {
				_analysis->normalised = true;
				_analysis->normalisation_gain = gain;
			}
		}
		if (_tag_after_audio && !_files.empty ()) {
			status.active_job = ExportStatus::Tagging;
			for (auto* f : _files) {
				write_tags (f);
			}
		}
		if (finish_pipes () || close_files () || commit ()) {
			return -1;
		}
		return 0;
	}

	/* the measured material from the start, with the gain (and the limiter)
	 * applied, to `out` */
	int normalising_pass (float gain, AudioGrapher::TruePeakLimiter* limiter, std::function<int (float const*, samplecnt_t)> const& out)
	{
		sf_seek (_tmp, 0, SEEK_SET);
		const sf_count_t block = 8192;
		std::vector<float> buf ((size_t) (block * _nch));
		for (;;) {
			const sf_count_t got = sf_readf_float (_tmp, buf.data (), block);
			if (got < 0) {
				_error = string_compose ("cannot read %1: %2", _tmp_path, sf_strerror (_tmp));
				return -1;
			}
			if (got == 0) {
				break;
			}
			for (sf_count_t i = 0; i < got * _nch; ++i) {
				buf[i] *= gain;
			}
			if (!limiter) {
				if (out (buf.data (), got)) {
					return -1;
				}
				continue;
			}
			_limited.clear ();
			limiter->process (buf.data (), (size_t) got, _limited);
			if (!_limited.empty () && out (_limited.data (), (samplecnt_t) (_limited.size () / _nch))) {
				return -1;
			}
		}
		if (limiter) {
			_limited.clear ();
			limiter->flush (_limited);
			if (!_limited.empty () && out (_limited.data (), (samplecnt_t) (_limited.size () / _nch))) {
				return -1;
			}
		}
		return 0;
	}

	void abort ()
	{
		close_all ();
		if (_tmp) {
			sf_close (_tmp);
			_tmp = 0;
			::unlink (_tmp_path.c_str ());
		}
		/* only what this export made: a file of the same name that was there
		 * is left as it was */
		for (auto const& p : _parts) {
			::unlink (p.c_str ());
		}
		_parts.clear ();
	}

	/* the broadcast-extension chunk of BWF files */
	void set_broadcast_info (std::string const& description, samplepos_t time_reference)
	{
		_bwf_description = description;
		_time_reference = time_reference;
	}

	/* the files written, once finished (none for an analysis) */
	std::vector<std::string> const& written () const { return _created; }

	/* frames written to each file, and their rate */
	samplecnt_t frames_written () const { return _frames_written; }
	int out_rate () const { return _out_rate; }
	double ratio () const { return (double) _out_rate / (double) _in_rate; }

	std::vector<int> const& channels () const { return _chans; }
	ExportFormatSpecPtr format () const { return _fmt; }
	std::vector<std::string> const& paths () const { return _paths; }
	std::string error () const { return _error; }
	VELMOR::ExportAnalysisPtr analysis () const { return _analysis; }

private:
	/* after conversion: to the measuring pass or straight out */
	int stage (float const* d, samplecnt_t frames)
	{
		if (_tmp) {
			_measure->process (d, frames);
			if (sf_writef_float (_tmp, d, frames) != frames) {
				_error = string_compose ("cannot write %1: %2", _tmp_path, sf_strerror (_tmp));
				return -1;
			}
			return 0;
		}
		return write_out (d, frames);
	}

	/* dither and quantise, analyse, write */
	int write_out (float const* d, samplecnt_t frames)
	{
		_frames_written += frames;
		const size_t n = (size_t) frames * _nch;
		float const* src = d;
		const bool watermark = _fmt->demo_noise_duration () > 0 && _fmt->demo_noise_interval () > 0;
		if (watermark) {
			_out.assign (d, d + n);
			/* the analysis describes the material, not the watermark */
			if (_analyser) {
				_analyser->process (_out.data (), frames);
			}
			add_demo_noise (frames);
			src = _out.data ();
		}
		if (_scale > 0 && _packed && !_analyser && _fmt->dither_type () != ExportFormatBase::D_Shaped) {
			return write_packed (src, n);
		}
		if (_scale > 0) {
			quantise (src, n);
			if (_analyser && !watermark) {
				/* the analysis sees what the file holds */
				if (_out.size () < n) {
					_out.resize (n);
				}
				const float unit = 1.f / 2147483648.f;
				for (size_t i = 0; i < n; ++i) {
					_out[i] = (float) _pcm[i] * unit;
				}
				_analyser->process (_out.data (), frames);
			}
			return write_files (_pcm.data (), _one_pcm, frames, &sf_writef_int);
		}
		if (_analyser && !watermark) {
			_analyser->process (src, frames);
		}
		if (!_pipes.empty ()) {
			return write_pipes (src, frames);
		}
		return write_files (src, _one, frames, &sf_writef_float);
	}

	/* interleaved frames to the file, or each channel to its own file */
	template <typename T>
	int write_files (T const* src, std::vector<T>& one, samplecnt_t frames, sf_count_t (*writef) (SNDFILE*, T const*, sf_count_t))
	{
		const bool split = _files.size () > 1;
		if (split && (samplecnt_t) one.size () < frames) {
			one.resize ((size_t) frames);
		}
		for (size_t f = 0; f < _files.size (); ++f) {
			T const* d = src;
			if (split) {
				for (samplecnt_t i = 0; i < frames; ++i) {
					one[i] = src[i * _nch + f];
				}
				d = one.data ();
			}
			if (writef (_files[f], d, frames) != frames) {
				_error = string_compose ("cannot write %1: %2", _paths[f], sf_strerror (_files[f]));
				return -1;
			}
		}
		return 0;
	}

	/* Integer files: dither, round to whole steps of the file's resolution
	 * and keep them left-aligned in 32 bits (as libsndfile takes integers).
	 * Rectangular and triangular dither are made ahead a block at a time;
	 * the shaped one follows each channel's error, a sample at a time. */
	void quantise (float const* src, size_t n)
	{
		if (_pcm.size () < n) {
			_pcm.resize (n);
		}
		int32_t* out = _pcm.data ();
		const float scale = _scale;
		if (_fmt->dither_type () == ExportFormatBase::D_Shaped) {
			/* second-order error feedback with triangular dither */
			const float lo = -scale;
			const float hi = scale - 1.f;
			const float align = (float) (1u << (32 - _bits));
			for (size_t i = 0; i < n;) {
				for (int c = 0; c < _nch; ++c, ++i) {
					const float want = src[i] * scale - 1.5f * _err[c] + 0.5f * _err2[c];
					const float a = _dither.next ();
					const float b = _dither.next ();
					const float q = rintf (want + a + b);
					_err2[c] = _err[c];
					_err[c] = q - want;
					out[i] = (int32_t) (std::max (lo, std::min (hi, q)) * align);
				}
			}
			return;
		}
		dither_blocks (n, [&] (size_t i, float const* noise, size_t k) { quantise_samples (src + i, noise, k, scale, _bits, out + i); });
	}

	/* Rectangular or triangular dither, made ahead a block at a time: each
	 * block's noise to `take (first, noise, count)`; no dither, one call for
	 * all with no noise. */
	template <typename Take>
	void dither_blocks (size_t n, Take const& take)
	{
		const ExportFormatBase::DitherType dt = _fmt->dither_type ();
		if (dt != ExportFormatBase::D_Rect && dt != ExportFormatBase::D_Tri) {
			take (0, nullptr, n);
			return;
		}
		const bool tri = dt == ExportFormatBase::D_Tri;
		float noise[4096];
		for (size_t i = 0; i < n; i += sizeof (noise) / sizeof (noise[0])) {
			const size_t k = std::min (n - i, sizeof (noise) / sizeof (noise[0]));
			_dither.fill (noise, k, tri);
			take (i, noise, k);
		}
	}

	/* Rectangular, triangular or no dither, rounded and put in the file's
	 * bytes in one pass, which go to the file as they are. */
	int write_packed (float const* src, size_t n)
	{
		const size_t bytes = n * (size_t) _packed;
		if (_bytes.size () < bytes) {
			_bytes.resize (bytes);
		}
		uint8_t* out = _bytes.data ();
		dither_blocks (n, [&] (size_t i, float const* noise, size_t k) { quantise_packed (src + i, noise, k, _scale, _bits, _packed_big, out + i * (size_t) _packed); });
		if (sf_write_raw (_files[0], out, (sf_count_t) bytes) != (sf_count_t) bytes) {
			_error = string_compose ("cannot write %1: %2", _paths[0], sf_strerror (_files[0]));
			return -1;
		}
		return 0;
	}

	/* Each file is written beside the one it is to be and takes that name
	 * only once it is whole: until then an export that fails leaves nothing
	 * of itself, and a file of that name from before stays as it was. */
	static std::string part_path (std::string const& path)
	{
		return path + temp_suffix;
	}

	/* the files closed; -1 when one could not be completed */
	int close_files ()
	{
		int r = 0;
		for (size_t f = 0; f < _files.size (); ++f) {
			const int e = sf_close (_files[f]);
			if (e != 0 && r == 0) {
				_error = string_compose ("cannot write %1: %2", _paths[f], sf_error_number (e));
				r = -1;
			}
		}
		_files.clear ();
		return r;
	}

	/* the finished files on the disk, under their own names */
	int commit ()
	{
		for (size_t f = 0; f < _parts.size (); ++f) {
			const int fd = ::open (_parts[f].c_str (), O_RDONLY | O_CLOEXEC);
			if (fd < 0 || ::fsync (fd) != 0 || ::close (fd) != 0 || ::rename (_parts[f].c_str (), _paths[f].c_str ()) != 0) {
				_error = string_compose ("cannot write %1: %2", _paths[f], strerror (errno));
				_parts.erase (_parts.begin (), _parts.begin () + f);
				return -1;
			}
			_created.push_back (_paths[f]);
		}
		_parts.clear ();
		return 0;
	}

	void close_all ()
	{
		for (auto* f : _files) {
			sf_close (f);
		}
		_files.clear ();
		for (auto& p : _pipes) {
			p->close_stdin ();
			p->terminate ();
		}
		_pipes.clear ();
	}

	/* uniform in [-0.5, 0.5): a xorshift generator, cheap enough for two
	 * draws per sample and channel */
	/* bursts of white noise of the chosen length and level, the first a
	 * third of the interval in, then one per interval */
	void add_demo_noise (samplecnt_t frames)
	{
		const samplecnt_t interval = std::max<samplecnt_t> (1, (samplecnt_t) _fmt->demo_noise_interval () * _out_rate / 1000);
		const samplecnt_t duration = (samplecnt_t) _fmt->demo_noise_duration () * _out_rate / 1000;
		const samplecnt_t first = interval / 3;
		const float level = powf (10.f, _fmt->demo_noise_level () / 20.f);
		std::uniform_real_distribution<float> u (-1.f, 1.f);
		for (samplecnt_t i = 0; i < frames; ++i, ++_noise_pos) {
			if (_noise_pos < first || (_noise_pos - first) % interval >= duration) {
				continue;
			}
			for (int c = 0; c < _nch; ++c) {
				_out[i * _nch + c] += level * u (_rng);
			}
		}
	}

	/* containers whose text fields libsndfile writes when the file closes */
	static bool tags_follow_audio (int major)
	{
		return major == SF_FORMAT_WAV || major == SF_FORMAT_AIFF || major == SF_FORMAT_CAF || major == SF_FORMAT_RF64;
	}

	/* the session's metadata as the file's text fields */
	void write_tags (SNDFILE* sf)
	{
		const std::pair<int, const char*> fields[] = {
			{ SF_STR_TITLE, "title" }, { SF_STR_ARTIST, "artist" }, { SF_STR_ALBUM, "album" },
			{ SF_STR_COPYRIGHT, "copyright" }, { SF_STR_COMMENT, "comment" }, { SF_STR_GENRE, "genre" },
			{ SF_STR_DATE, "year" }, { SF_STR_TRACKNUMBER, "track_number" },
		};
		for (auto const& f : fields) {
			const std::string v = ExportHandler::metadata_value (f.second);
			if (!v.empty () && v != "0") {
				sf_set_string (sf, f.first, v.c_str ());
			}
		}
		sf_set_string (sf, SF_STR_SOFTWARE, "Praxel");
	}

	void write_broadcast_info (SNDFILE* sf)
	{
		time_t t = time (0);
		struct tm tm;
		localtime_r (&t, &tm);
		/* the time reference counts samples at the file's rate */
		write_broadcast_chunk (sf, _bwf_description, (uint64_t) llrint ((double) _time_reference * _out_rate / _in_rate), tm);
	}

	/* MP3 through ffmpeg: raw float samples go to its standard input */
	int open_ffmpeg ()
	{
		const std::string ffmpeg = ExportFormatFFMPEG::ffmpeg_path ();
		if (ffmpeg.empty ()) {
			_error = "no ffmpeg program was found on the PATH";
			return -1;
		}
		const int files = (int) _paths.size ();
		const int per_file = files > 1 ? 1 : _nch;
		/* ffmpeg's VBR scale: 0 is the best, 9 the smallest */
		const int q = 9 - (std::max (0, std::min (100, _fmt->codec_quality ())) * 9 + 50) / 100;
		for (int f = 0; f < files; ++f) {
			ZELT::make_directories (_paths[f].substr (0, _paths[f].find_last_of ('/')));
			std::vector<std::string> args {
				"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
				"-f", "f32le", "-ar", string_compose ("%1", _out_rate), "-ac", string_compose ("%1", per_file), "-i", "pipe:0",
				"-c:a", "libmp3lame", "-q:a", string_compose ("%1", q),
			};
			if (_fmt->tag () && _fmt->supports_tagging ()) {
				/* the session's metadata as ID3 tags: each a word of the command of its
				 * own (no shell reads it) */
				for (auto const& m : ffmpeg_metadata ()) {
					args.push_back ("-metadata");
					args.push_back (m.first + "=" + m.second);
				}
			}
			/* (the file's name while it is written says nothing of its kind) */
			args.insert (args.end (), { "-f", "mp3", part_path (_paths[f]) });
			std::unique_ptr<ZELT::SystemExec> p (new ZELT::SystemExec (ffmpeg, args));
			if (p->start (ZELT::SystemExec::IgnoreAndClose)) {
				_error = string_compose ("cannot run %1", ffmpeg);
				return -1;
			}
			_parts.push_back (part_path (_paths[f]));
			_pipes.push_back (std::move (p));
		}
		return 0;
	}

	/* ffmpeg's names of the session's metadata fields, with their values */
	static std::vector<std::pair<std::string, std::string>> ffmpeg_metadata ()
	{
		const std::pair<const char*, const char*> fields[] = {
			{ "title", "title" }, { "artist", "artist" }, { "album", "album" }, { "album_artist", "album_artist" },
			{ "composer", "composer" }, { "copyright", "copyright" }, { "comment", "comment" }, { "genre", "genre" },
			{ "date", "year" }, { "track", "track_number" }, { "disc", "disc_number" },
		};
		std::vector<std::pair<std::string, std::string>> out;
		for (auto const& f : fields) {
			std::string v = ExportHandler::metadata_value (f.second);
			/* one line per field: a line break would end ffmpeg's own metadata text */
			std::replace (v.begin (), v.end (), '\n', ' ');
			std::replace (v.begin (), v.end (), '\r', ' ');
			if (!v.empty () && v != "0") {
				out.push_back (std::make_pair (std::string (f.first), v));
			}
		}
		out.push_back (std::make_pair (std::string ("encoded_by"), std::string ("Praxel")));
		return out;
	}

	int write_pipes (float const* src, samplecnt_t frames)
	{
		for (size_t f = 0; f < _pipes.size (); ++f) {
			float const* d = src;
			if (_pipes.size () > 1) {
				_one.resize ((size_t) frames);
				for (samplecnt_t i = 0; i < frames; ++i) {
					_one[i] = src[i * _nch + f];
				}
				d = _one.data ();
			}
			const size_t bytes = (size_t) frames * (_pipes.size () > 1 ? 1 : _nch) * sizeof (float);
			if (_pipes[f]->write_to_stdin ((void const*) d, bytes) != bytes) {
				_error = string_compose ("ffmpeg stopped taking the samples for %1", _paths[f]);
				return -1;
			}
		}
		return 0;
	}

	/* the encoders end with their input; a failure of one is an error */
	int finish_pipes ()
	{
		int r = 0;
		for (size_t f = 0; f < _pipes.size (); ++f) {
			_pipes[f]->close_stdin ();
			const int st = _pipes[f]->wait ();
			if (st != 0 && r == 0) {
				_error = string_compose ("ffmpeg failed (exit status %1) writing %2", st, _paths[f]);
				r = -1;
			}
		}
		_pipes.clear ();
		return r;
	}

	ExportFormatSpecPtr _fmt;
	std::vector<int> _chans;
	std::vector<std::string> _paths;
	int _nch;
	int _in_rate;
	int _out_rate;
	samplecnt_t _expected;
	SRC_STATE* _src;
	SNDFILE* _tmp;
	std::string _tmp_path;
	std::vector<SNDFILE*> _files;
	std::unique_ptr<AudioGrapher::Analyser> _measure;
	std::unique_ptr<AudioGrapher::Analyser> _analyser;
	VELMOR::ExportAnalysisPtr _analysis;
	std::vector<float> _conv;
	std::vector<float> _out;
	std::vector<float> _one;
	std::vector<int32_t> _pcm;
	std::vector<int32_t> _one_pcm;
	/* a single file of 16- or 24-bit samples stored as they are: the bytes
	 * of a sample (else 0), their order, and the block of them */
	int _packed = 0;
	bool _packed_big = false;
	std::vector<uint8_t> _bytes;
	int _bits = 0;
	std::vector<float> _err;
	std::vector<float> _err2;
	float _scale = 0;
	std::mt19937 _rng;
	std::string _error;
	/* the files being written, and those finished */
	std::vector<std::string> _parts;
	std::vector<std::string> _created;
	std::vector<std::unique_ptr<ZELT::SystemExec>> _pipes;
	std::string _bwf_description;
	samplepos_t _time_reference = 0;
	samplecnt_t _noise_pos = 0;
	ExportDither _dither { 0x5eed1234u };
	bool _tag_after_audio = false;
	samplecnt_t _frames_written = 0;
	/* trimming: sound was met; silent frames held back */
	bool _sound_seen = false;
	samplecnt_t _held = 0;
	std::vector<float> _limited;
	static constexpr float silence_threshold = 1.f / 16777216.f;
};

}

/* ---- ExportHandler */

ExportHandler::ExportHandler (Session& s)
	: _session (s)
	, _factory (s)
	, _status (s.get_export_status ())
	, _armed (false)
	, _capture_done (false)
	, _capture_error (false)
	, _capture_pos (0)
	, _capture_start (0)
	, _capture_end (0)
	, _freewheel (false)
{
}

ExportHandler::~ExportHandler ()
{
	if (_thread.joinable ()) {
		_status->abort ();
		_thread.join ();
	}
}

bool
ExportHandler::add_export_config (ExportTimespanPtr ts, ExportChannelConfigPtr cc, ExportFormatSpecPtr fmt, ExportFilenamePtr fn, std::shared_ptr<void>)
{
	if (!ts || !cc || !fmt || !fn || cc->get_n_chans () == 0) {
		return false;
	}
	std::lock_guard<std::mutex> lm (_lock);
	_configs.push_back (Config { ts, cc, fmt, fn });
	return true;
}

bool
ExportHandler::add_surround_export (ExportTimespanPtr ts)
{
	if (!ts || ts->adm_path ().empty ()) {
		return false;
	}
	std::lock_guard<std::mutex> lm (_lock);
	if (std::find (_surround_spans.begin (), _surround_spans.end (), ts) == _surround_spans.end ()) {
		_surround_spans.push_back (ts);
	}
	return true;
}

void
ExportHandler::reset ()
{
	if (_thread.joinable ()) {
		_thread.join ();
	}
	std::lock_guard<std::mutex> lm (_lock);
	_configs.clear ();
	_surround_spans.clear ();
	_exported.clear ();
}

std::list<std::string>
ExportHandler::exported_files () const
{
	std::lock_guard<std::mutex> lm (const_cast<std::mutex&> (_lock));
	return _exported;
}

int
ExportHandler::do_export ()
{
	if (_status->running ()) {
		return -1;
	}
	if (_thread.joinable ()) {
		_thread.join ();
	}
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (_configs.empty () && _surround_spans.empty ()) {
			return -1;
		}
		for (auto const& c : _configs) {
			if (!c.format->is_complete ()) {
				_status->set_error (string_compose ("the format \"%1\" is not complete", c.format->name ()));
				return -1;
			}
		}
	}
	_status->init ();
	_status->set_running (true);
	_thread = std::thread ([this] { run (); });
	return 0;
}

bool
ExportHandler::wait_until_finished (int timeout_ms)
{
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeout_ms);
	while (_status->running ()) {
		if (std::chrono::steady_clock::now () > end) {
			return false;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (2));
	}
	if (_thread.joinable ()) {
		_thread.join ();
	}
	return true;
}

void
ExportHandler::run ()
{
	std::vector<Config> configs;
	std::vector<ExportTimespanPtr> surround_spans;
	{
		std::lock_guard<std::mutex> lm (_lock);
		configs = _configs;
		surround_spans = _surround_spans;
		_exported.clear ();
	}
	/* timespans in the order they were given, each once */
	std::vector<ExportTimespanPtr> spans;
	int64_t total = 0;
	for (auto const& c : configs) {
		if (std::find (spans.begin (), spans.end (), c.timespan) == spans.end ()) {
			spans.push_back (c.timespan);
			total += c.timespan->get_length ();
		}
	}
	for (auto const& ts : surround_spans) {
		if (std::find (spans.begin (), spans.end (), ts) == spans.end ()) {
			spans.push_back (ts);
			total += ts->get_length ();
		}
	}
	_status->total_timespans = (uint32_t) spans.size ();
	_status->total_samples = total;
	/* where the playhead goes back to once the export is over */
	const samplepos_t was_at = _session.transport_sample ();
	uint32_t n = 0;
	for (auto const& ts : spans) {
		if (_status->aborted ()) {
			break;
		}
		_status->timespan = ++n;
		_status->timespan_name = ts->name ();
		std::vector<Config> mine;
		for (auto const& c : configs) {
			if (c.timespan == ts) {
				mine.push_back (c);
			}
		}
		if (export_timespan (ts, mine)) {
			_status->abort (true);
			break;
		}
	}
	/* the export rolled the transport through its ranges: the playhead goes
	 * back where the user left it, before the export is reported over */
	_session.request_stop ();
	_session.request_locate (was_at, false, MustStop);
	const auto back_by = std::chrono::steady_clock::now () + std::chrono::seconds (10);
	while ((_session.transport_sample () != was_at || _session.transport_rolling ()) && std::chrono::steady_clock::now () < back_by) {
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	/* the account's password is kept for one export only */
	std::fill (soundcloud_password.begin (), soundcloud_password.end (), '\0');
	soundcloud_password.clear ();
	_status->finish (TRS_Engine);
}

void
ExportHandler::flush_plugins ()
{
	std::shared_ptr<RouteList const> routes = _session.get_routes ();
	for (auto const& r : *routes) {
		r->foreach_processor ([] (std::weak_ptr<Processor> w) {
			if (std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (w.lock ())) {
				pi->flush_buffers (0);
			}
		});
	}
}

void
ExportHandler::settle_plugins ()
{
	/* a plug-in that glides its settings back from a reset does so on the
	 * silence of the stopped transport, not over the first samples exported */
	AudioEngine* e = AudioEngine::instance ();
	if (!e || !e->running ()) {
		return;
	}
	const double cycle = std::max (1.0, e->usecs_per_cycle ());
	const uint64_t cycles = (uint64_t) std::ceil (120000.0 / cycle);
	const uint64_t from = e->cycle_serial ();
	const auto by = std::chrono::steady_clock::now () + std::chrono::seconds (2);
	while (e->running () && e->cycle_serial () < from + 2 * cycles && std::chrono::steady_clock::now () < by) {
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
}

bool
ExportHandler::wait_for_readers (samplepos_t pos, int timeout_ms)
{
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeout_ms);
	for (;;) {
		bool ready = true;
		std::shared_ptr<RouteList> tracks = _session.get_tracks ();
		for (auto const& r : *tracks) {
			std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
			if (t && t->disk_reader () && t->playlist () && !t->disk_reader ()->ready_at (pos)) {
				t->disk_reader ()->seek (pos);
				ready = false;
			}
		}
		if (ready) {
			return true;
		}
		if (std::chrono::steady_clock::now () > end) {
			return false;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (2));
	}
}

namespace {

/* `frames` of `nch` channels, one span each, into frames side by side */
void
interleave (Sample const* const* from, size_t nch, size_t frames, float* out)
{
	if (nch == 1) {
		memcpy (out, from[0], frames * sizeof (float));
	} else if (nch == 2) {
		Sample const* __restrict l = from[0];
		Sample const* __restrict r = from[1];
		for (size_t i = 0; i < frames; ++i) {
			out[2 * i] = l[i];
			out[2 * i + 1] = r[i];
		}
	} else {
		for (size_t i = 0; i < frames; ++i) {
			for (size_t k = 0; k < nch; ++k) {
				out[i * nch + k] = from[k][i];
			}
		}
	}
}

} // namespace

int
ExportHandler::export_timespan (ExportTimespanPtr ts, std::vector<Config> const& configs)
{
	const samplepos_t start = ts->get_start ();
	const samplepos_t end = ts->get_end ();
	const samplecnt_t len = end - start;
	const int rate = (int) _session.sample_rate ();

	/* the channels: one capture buffer per distinct channel */
	_channels.clear ();
	_midi.clear ();
	std::vector<std::unique_ptr<ExportGraph>> graphs;
	for (auto const& c : configs) {
		if (c.channels->is_midi ()) {
			/* MIDI channels only: a MIDI file, whatever the audio format says */
			c.filename->set_timespan (ts);
			c.filename->set_channel_config (c.channels);
			std::string path = c.filename->get_path (c.format);
			const std::string::size_type dot = path.rfind ('.');
			if (dot != std::string::npos && path.find ('/', dot) == std::string::npos) {
				path.erase (dot);
			}
			path += ".mid";
			std::vector<ExportChannelPtr> chans (c.channels->get_channels ().begin (), c.channels->get_channels ().end ());
			std::vector<samplecnt_t> lat;
			for (auto const& ch : chans) {
				lat.push_back (channel_alignment (ch));
			}
			_midi.emplace_back (new ExportMidiCapture (chans, lat, path));
			continue;
		}
		std::vector<int> idx;
		for (auto const& ch : c.channels->get_channels ()) {
			auto i = std::find (_channels.begin (), _channels.end (), ch);
			if (i == _channels.end ()) {
				_channels.push_back (ch);
				idx.push_back ((int) _channels.size () - 1);
			} else {
				idx.push_back ((int) (i - _channels.begin ()));
			}
		}
		c.filename->set_timespan (ts);
		c.filename->set_channel_config (c.channels);
		std::vector<std::string> paths;
		if (c.channels->get_split () && idx.size () > 1) {
			for (size_t k = 0; k < idx.size (); ++k) {
				c.filename->set_channel ((uint32_t) k + 1);
				c.filename->include_channel = true;
				paths.push_back (c.filename->get_path (c.format));
			}
		} else {
			paths.push_back (c.filename->get_path (c.format));
		}
		std::unique_ptr<ExportGraph> g (new ExportGraph (c.format, idx, paths, rate, len));
		g->set_broadcast_info (string_compose ("%1: %2", _session.name (), ts->name ()), start);
		if (g->open ()) {
			_status->set_error (g->error ());
			ZELT::error << g->error () << ZELT::endmsg;
			for (auto& x : graphs) x->abort ();
			g->abort ();
			return -1;
		}
		graphs.push_back (std::move (g));
	}
	const size_t ring_size = (size_t) rate * 4;
	/* several blocks per wake-up: each costs the process thread a system call */
	_wake_frames = std::min<size_t> (ring_size / 4, 32768);
	_rings.clear ();
	for (size_t i = 0; i < _channels.size (); ++i) {
		_rings.emplace_back (new ZELT::RingBuffer<Sample> (ring_size));
	}
	_status->total_samples_current_timespan = len;
	_status->processed_samples_current_timespan = 0;
	_status->active_job = ExportStatus::Exporting;

	/* go to the start and let the tracks read ahead */
	_session.request_stop ();
	_session.request_locate (start, false, MustStop);
	const auto located_by = std::chrono::steady_clock::now () + std::chrono::seconds (10);
	while (_session.transport_sample () != start || _session.transport_rolling ()) {
		if (std::chrono::steady_clock::now () > located_by) {
			_status->set_error ("the transport did not move to the start of the export");
			for (auto& g : graphs) g->abort ();
			return -1;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	wait_for_readers (start, 10000);
	/* the plug-ins start from silence: what they still hold of what played
	 * before (a filter's memory, an echo) is no part of this span */
	flush_plugins ();
	settle_plugins ();

	/* the surround master's immersive file */
	_surround.reset ();
	if (!ts->adm_path ().empty () && len > 0) {
		std::unique_ptr<SurroundMasterExport> sx (new SurroundMasterExport (_session));
		const uint32_t frames = std::max<uint32_t> (8192, _session.get_block_size ());
		if (!sx->open (ts->adm_path (), start, frames)) {
			const std::string e = string_compose ("the immersive file %1 could not be written: %2", ts->adm_path (), sx->error ());
			_status->set_error (e);
			ZELT::error << e << ZELT::endmsg;
			for (auto& g : graphs) g->abort ();
			return -1;
		}
		_surround = std::move (sx);
	}

	_freewheel = !ts->realtime ();
	/* from 0; a freewheeling export has no deadline to miss */
	_session.count_export_xruns (true);
	if (_freewheel) {
		_session.count_export_xruns (false);
	}
	for (auto const& ch : _channels) {
		ch->prepare_export (start);
	}
	/* how late each channel carries the timeline (the latency of what feeds it) */
	_latencies.assign (_channels.size (), 0);
	samplecnt_t latest = 0;
	for (size_t c = 0; c < _channels.size (); ++c) {
		_latencies[c] = channel_alignment (_channels[c]);
		latest = std::max (latest, _latencies[c]);
	}
	for (auto const& m : _midi) {
		latest = std::max (latest, m->latest ());
	}
	_capture_pos = start;
	_capture_start = start;
	_span_end = end;
	_capture_end = end + latest;
	_capture_done = (len == 0);
	_capture_error = false;
	_armed = len > 0;
	_session.media ().set_export_handler (this);
	/* the export's roll must not record: armed tracks would take their inputs
	 * over the span being exported */
	if (_session.record_status () != Session::Disabled) {
		_session.disable_record (false, true);
	}
	if (_freewheel) {
		_session.engine ().freewheel (true);
	}
	_session.request_roll ();

	/* take what the process thread captured and run it through the graphs */
	const size_t block = 8192;
	std::vector<ZELT::RingBuffer<Sample>::rw_vector> spans (_rings.size ());
	std::vector<Sample const*> from;
	std::vector<std::vector<float>> inter (graphs.size ());
	int result = 0;
	samplecnt_t done = 0;
	auto available = [this] () {
		size_t avail = _rings.empty () ? 0 : _rings[0]->read_space ();
		for (auto const& r : _rings) {
			avail = std::min (avail, r->read_space ());
		}
		return avail;
	};
	while (done < len && result == 0) {
		if (_status->aborted ()) {
			result = 1;
			break;
		}
		if (_capture_error.load ()) {
			_status->set_error ("the export could not keep up with real time");
			result = -1;
			break;
		}
		if (_rings.empty ()) {
			/* the immersive file alone: the process thread writes it */
			const samplecnt_t now = _capture_pos.load () - start;
			_status->processed_samples_current_timespan += (int64_t) (now - done);
			_status->processed_samples += (int64_t) (now - done);
			done = now;
			if (done >= len || _capture_done.load ()) {
				break;
			}
		}
		const size_t avail = available ();
		if (avail == 0) {
			if (!_session.transport_rolling () && !_capture_done.load () && !_armed.load ()) {
				_status->set_error ("the transport stopped during the export");
				result = -1;
				break;
			}
			/* freewheeling, the process thread says when a block is ready; in
			 * real time it never waits or signals, and a few milliseconds of a
			 * ring of seconds go by between looks */
			std::unique_lock<std::mutex> lk (_data_lock);
			_data_cond.wait_for (lk, _freewheel ? std::chrono::milliseconds (50) : std::chrono::milliseconds (2), [&] {
				return available () > 0 || _capture_error.load () || _status->aborted () || !_armed.load ();
			});
			continue;
		}
		const size_t n = std::min (avail, block);
		/* each file's channels side by side, taken from the rings where they are */
		for (size_t c = 0; c < _rings.size (); ++c) {
			_rings[c]->get_read_vector (&spans[c]);
		}
		for (size_t g = 0; g < graphs.size (); ++g) {
			std::vector<int> const& idx = graphs[g]->channels ();
			inter[g].resize (n * idx.size ());
			for (size_t i = 0; i < n;) {
				/* the run up to where one of the rings goes on from its start */
				size_t end = n;
				from.resize (idx.size ());
				for (size_t k = 0; k < idx.size (); ++k) {
					ZELT::RingBuffer<Sample>::rw_vector const& v = spans[idx[k]];
					if (i < v.len[0]) {
						end = std::min (end, v.len[0]);
						from[k] = v.buf[0] + i;
					} else {
						from[k] = v.buf[1] + (i - v.len[0]);
					}
				}
				interleave (from.data (), idx.size (), end - i, inter[g].data () + i * idx.size ());
				i = end;
			}
		}
		for (size_t c = 0; c < _rings.size (); ++c) {
			_rings[c]->increment_read_idx (n);
		}
		if (_freewheel) {
			/* room again for a process thread that waits */
			{
				std::lock_guard<std::mutex> lk (_data_lock);
			}
			_space_cond.notify_all ();
		}
		done += (samplecnt_t) n;
		const bool last = done >= len;
		for (size_t g = 0; g < graphs.size () && result == 0; ++g) {
			if (graphs[g]->process (inter[g].data (), (samplecnt_t) n, last)) {
				_status->set_error (graphs[g]->error ());
				result = -1;
			}
		}
		_status->processed_samples_current_timespan += (int64_t) n;
		_status->processed_samples += (int64_t) n;
	}

	{
		/* a process thread waiting for room lets go */
		std::lock_guard<std::mutex> lk (_data_lock);
		_armed = false;
	}
	_space_cond.notify_all ();
	_session.media ().set_export_handler (0);
	_session.request_stop ();
	if (_freewheel) {
		_session.engine ().freewheel (false);
	} else {
		_session.count_export_xruns (false);
	}

	/* (the process thread is out of the export now) */
	if (_surround) {
		std::unique_ptr<SurroundMasterExport> sx (std::move (_surround));
		const bool whole = result == 0 && _capture_pos.load () >= end;
		if (!sx->close (whole) && whole) {
			const std::string e = string_compose ("the immersive file %1 could not be written: %2", ts->adm_path (), sx->error ());
			_status->set_error (e);
			ZELT::error << e << ZELT::endmsg;
			result = -1;
		} else if (whole) {
			{
				std::lock_guard<std::mutex> lm (_lock);
				_exported.push_back (ts->adm_path ());
			}
			_session.Exported (ts->name (), ts->adm_path (), false, start);
		}
	}

	if (result != 0) {
		for (auto& g : graphs) {
			g->abort ();
		}
		return result < 0 ? -1 : 0;
	}
	for (auto& g : graphs) {
		if (g->finish (*_status)) {
			_status->set_error (g->error ());
			g->abort ();
			return -1;
		}
		for (auto const& p : g->paths ()) {
			/* the report shows what the user asked to have analysed (normalising
			 * measures every file, but reports nothing of its own) */
			if (g->analysis () && g->format ()->analyse ()) {
				_status->result_map[p] = g->analysis ();
			}
			if (g->written ().empty ()) {
				/* analysed only */
				continue;
			}
			if (!write_side_files (*g, p, ts)) {
				return -1;
			}
			{
				std::lock_guard<std::mutex> lm (_lock);
				_exported.push_back (p);
			}
			_session.Exported (ts->name (), p, g->format ()->reimport (), start);
			if (post_process (g->format (), p, ts->name ()) > 0) {
				/* an upload was cancelled: the export stops here */
				return 0;
			}
		}
	}
	Temporal::TempoMap::SharedPtr tmap = Temporal::TempoMap::fetch ();
	const double qpm = tmap->tempo_at (Temporal::timepos_t (start)).quarter_notes_per_minute ();
	for (auto const& m : _midi) {
		std::string why;
		if (m->overflowed ()) {
			why = string_compose ("the MIDI file %1 could not hold every event of the range (more than %2 kept)", m->path (), m->n_events ());
		} else if (!m->write (rate, qpm, len, ts->name (), why)) {
			why = string_compose ("the MIDI file %1 could not be written: %2", m->path (), why);
		}
		if (!why.empty ()) {
			_status->set_error (why);
			ZELT::error << why << ZELT::endmsg;
			return -1;
		}
		{
			std::lock_guard<std::mutex> lm (_lock);
			_exported.push_back (m->path ());
		}
		_session.Exported (ts->name (), m->path (), false, start);
	}
	_midi.clear ();
	return 0;
}

samplecnt_t
ExportHandler::channel_alignment (ExportChannelPtr const& ch) const
{
	if (std::shared_ptr<RouteExportChannel> rc = std::dynamic_pointer_cast<RouteExportChannel> (ch)) {
		/* before the route's processing: a track's playlist is read where the
		 * timeline is; a bus hears its inputs as late as they arrive */
		std::shared_ptr<Route> r = rc->route ();
		if (!r || std::dynamic_pointer_cast<Track> (r)) {
			return 0;
		}
		return r->input_alignment ();
	}
	if (std::shared_ptr<PortExportMIDI> mc = std::dynamic_pointer_cast<PortExportMIDI> (ch)) {
		std::shared_ptr<MidiPort> p = mc->port ();
		samplecnt_t l = 0;
		std::shared_ptr<RouteList const> routes = _session.get_routes ();
		for (auto const& r : *routes) {
			std::shared_ptr<IO> out = r->output ();
			for (uint32_t i = 0; p && out && i < out->n_ports ().n_midi (); ++i) {
				if (out->midi (i) == p) {
					l = std::max (l, r->output_alignment ());
				}
			}
		}
		return l;
	}
	std::shared_ptr<PortExportChannel> pc = std::dynamic_pointer_cast<PortExportChannel> (ch);
	if (!pc) {
		/* (a region's channels read the timeline themselves) */
		return 0;
	}
	/* the route whose outputs the ports are */
	samplecnt_t l = 0;
	std::shared_ptr<RouteList const> routes = _session.get_routes ();
	for (auto const& w : pc->get_ports ()) {
		std::shared_ptr<AudioPort> p = w.lock ();
		if (!p) {
			continue;
		}
		for (auto const& r : *routes) {
			std::shared_ptr<IO> out = r->output ();
			if (!out) {
				continue;
			}
			for (uint32_t i = 0; i < out->n_ports ().n_audio (); ++i) {
				if (out->audio (i) == p) {
					l = std::max (l, r->output_alignment ());
				}
			}
		}
	}
	return l;
}

void
ExportHandler::process_cycle (pframes_t nframes, samplepos_t start, bool rolling)
{
	if (!_armed.load () || !rolling) {
		return;
	}
	const samplepos_t pos = _capture_pos.load ();
	if (start != pos) {
		/* the transport went elsewhere: what is captured no longer follows the timeline */
		_capture_error = true;
		_armed = false;
		return;
	}
	if (pos >= _capture_end) {
		_armed = false;
		_capture_done = true;
		return;
	}
	/* channel c carries timeline sample t at transport sample t + its
	 * alignment: it is taken over [start, end) moved by that much */
	auto window = [&] (size_t c, samplecnt_t& offset, samplecnt_t& count) {
		const samplepos_t from = std::max<samplepos_t> (pos, _capture_start + _latencies[c]);
		const samplepos_t to = std::min<samplepos_t> (pos + nframes, _span_end + _latencies[c]);
		offset = from - pos;
		count = std::max<samplecnt_t> (0, to - from);
	};
	for (size_t c = 0; c < _channels.size (); ++c) {
		samplecnt_t offset, count;
		window (c, offset, count);
		if (count == 0 || _rings[c]->write_space () >= (size_t) count) {
			continue;
		}
		if (!_freewheel) {
			/* real time: the process thread never waits; losing material is an error */
			_capture_error = true;
			_armed = false;
			return;
		}
		/* freewheeling has no deadline: wait until the export thread made room */
		std::unique_lock<std::mutex> lk (_data_lock);
		_space_cond.wait (lk, [&] { return _rings[c]->write_space () >= (size_t) count || !_armed.load (); });
		if (!_armed.load ()) {
			return;
		}
	}
	for (size_t c = 0; c < _channels.size (); ++c) {
		/* every channel is read every cycle (some share their reading) */
		Sample const* d = _channels[c]->read (nframes);
		samplecnt_t offset, count;
		window (c, offset, count);
		if (count == 0) {
			continue;
		}
		if (d) {
			_rings[c]->write (d + offset, (size_t) count);
		} else {
			static const Sample zeros[8192] = {};
			samplecnt_t left = count;
			while (left > 0) {
				const samplecnt_t k = std::min<samplecnt_t> (left, 8192);
				_rings[c]->write (zeros, (size_t) k);
				left -= k;
			}
		}
	}
	for (auto const& m : _midi) {
		m->capture (nframes, pos, _capture_start, _span_end - _capture_start);
	}
	if (_surround && pos < _span_end) {
		const samplecnt_t n = std::min<samplecnt_t> (nframes, _span_end - pos);
		_surround->process (nframes, n, pos == _capture_start, pos + n >= _span_end);
	}
	_capture_pos = pos + nframes;
	bool wake = false;
	if (pos + nframes >= _capture_end) {
		_armed = false;
		_capture_done = true;
		wake = _freewheel;
	} else if (_freewheel) {
		/* the export thread handles blocks; wake it when one is ready */
		wake = _rings.empty () || _rings[0]->read_space () >= _wake_frames;
	}
	if (wake) {
		{
			std::lock_guard<std::mutex> lk (_data_lock);
		}
		_data_cond.notify_one ();
	}
}

bool
ExportHandler::write_side_files (ExportGraph const& g, std::string const& path, ExportTimespanPtr ts)
{
	ExportFormatSpecification const& fmt = *g.format ();
	if (!fmt.with_cue () && !fmt.with_toc () && !fmt.with_mp4chaps ()) {
		return true;
	}
	ExportSideFiles::FileInfo fi;
	fi.audio_path = path;
	fi.format_id = fmt.format_id ();
	fi.endianness = fmt.endianness ();
	fi.rate = g.out_rate ();
	fi.length = g.frames_written ();
	fi.ratio = g.ratio ();
	fi.lead_in = fmt.silence_beginning ();
	fi.first_name = ts->name ().empty () ? _session.name () : ts->name ();
	fi.title = metadata_value ("album");
	if (fi.title.empty ()) {
		fi.title = metadata_value ("title");
	}
	fi.performer = metadata_value ("artist");
	std::string error;
	if (!ExportSideFiles::write (_session, fmt, ts->get_start (), ts->get_end (), fi, error)) {
		_status->set_error (error);
		ZELT::error << error << ZELT::endmsg;
		return false;
	}
	return true;
}

/* ---- Session, export part */

ExportHandler&
Session::get_export_handler ()
{
	return media ().export_handler ();
}

std::shared_ptr<ExportStatus>
Session::get_export_status ()
{
	return media ().export_status ();
}
