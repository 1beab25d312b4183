#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <map>
#include <memory>
#include <unistd.h>

#include <samplerate.h>
#include <sndfile.h>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/media/import_status.h"
#include "velmor/media/midi_model.h"
#include "velmor/session/session.h"
#include "velmor/media/session_media.h"
#include "velmor/media/smf_source.h"
#include "velmor/media/source_factory.h"
#include "velmor/util/utils.h"

#include "noktal/smf.h"
#include "noktal/smf_sequence.h"

using namespace VELMOR;
using namespace Temporal;
using ZELT::string_compose;

SoundFileRead
VELMOR::read_sound_file_channels (SNDFILE* sf, int nch, int64_t frames, double ratio, int converter,
                                  std::function<bool (int, float const*, int64_t)> const& take,
                                  std::function<bool (int64_t)> const& go_on, std::string* why)
{
	/* libsamplerate converts by up to 256 either way; the output block is sized from the
	 * ratio, so a file claiming a rate of 1 Hz must be refused before anything is made */
	if (ratio != 1.0 && !(ratio >= 1.0 / 256.0 && ratio <= 256.0)) {
		if (why) {
			*why = "its sample rate is too far from the session's to convert";
		}
		return SoundFileRead::ConverterFailed;
	}
	std::vector<SRC_STATE*> srcs;
	auto release = [&] () {
		for (auto* s : srcs) {
			src_delete (s);
		}
	};
	if (ratio != 1.0) {
		for (int c = 0; c < nch; ++c) {
			int err = 0;
			SRC_STATE* st = src_new (converter, 1, &err);
			if (!st) {
				if (why) {
					*why = src_strerror (err);
				}
				release ();
				return SoundFileRead::ConverterFailed;
			}
			srcs.push_back (st);
		}
	}

	const sf_count_t block = 8192;
	std::vector<float> inter ((size_t) (block * nch));
	std::vector<float> chan ((size_t) block);
	std::vector<float> conv ((size_t) (block * std::max (1.0, ratio) + 64));
	int64_t done = 0;
	SoundFileRead result = SoundFileRead::Done;
	bool eof = false;
	while (!eof && result == SoundFileRead::Done) {
		const sf_count_t want = frames < 0 ? block : std::min<sf_count_t> (block, frames - done);
		const sf_count_t got = want > 0 ? sf_readf_float (sf, inter.data (), want) : 0;
		if (got < block || (frames >= 0 && done + got >= frames)) {
			eof = true;
		}
		/* a decoder error is damage, not the end of the file */
		if (sf_error (sf) != SF_ERR_NO_ERROR) {
			if (why) {
				*why = sf_strerror (sf);
			}
			result = SoundFileRead::ReadFailed;
			break;
		}
		for (int c = 0; c < nch && result == SoundFileRead::Done; ++c) {
			for (sf_count_t i = 0; i < got; ++i) {
				chan[i] = inter[i * nch + c];
			}
			if (srcs.empty ()) {
				if (got > 0 && !take (c, chan.data (), got)) {
					result = SoundFileRead::Stopped;
				}
				continue;
			}
			/* feed the converter until it has taken the whole block (and,
			 * at the end, given all it holds) */
			SRC_DATA d;
			memset (&d, 0, sizeof (d));
			d.data_in = chan.data ();
			d.input_frames = got;
			d.src_ratio = ratio;
			d.end_of_input = eof ? 1 : 0;
			for (;;) {
				d.data_out = conv.data ();
				d.output_frames = (long) conv.size ();
				if (src_process (srcs[c], &d) != 0) {
					result = SoundFileRead::ConversionFailed;
					break;
				}
				if (d.output_frames_gen > 0 && !take (c, conv.data (), d.output_frames_gen)) {
					result = SoundFileRead::Stopped;
					break;
				}
				d.data_in += d.input_frames_used;
				d.input_frames -= d.input_frames_used;
				if (d.input_frames <= 0 && (!eof || d.output_frames_gen == 0)) {
					break;
				}
			}
		}
		if (result != SoundFileRead::Done) {
			break;
		}
		done += got;
		/* (what is read to the end is not stopped any more) */
		if (!go_on (done) && !eof) {
			result = SoundFileRead::Stopped;
		}
	}
	release ();
	return result;
}

namespace {

int
src_type_for (SrcQuality q)
{
	switch (q) {
	case SrcBest: return SRC_SINC_BEST_QUALITY;
	case SrcGood: return SRC_SINC_MEDIUM_QUALITY;
	case SrcQuick: return SRC_SINC_FASTEST;
	case SrcFast: return SRC_LINEAR;
	case SrcFastest:
	default: return SRC_ZERO_ORDER_HOLD;
	}
}

std::string
basename_nosuffix (std::string const& path)
{
	std::string b = path;
	const std::string::size_type s = b.find_last_of ('/');
	if (s != std::string::npos) {
		b = b.substr (s + 1);
	}
	const std::string::size_type d = b.find_last_of ('.');
	if (d != std::string::npos && d > 0) {
		b = b.substr (0, d);
	}
	return b;
}

/* The sample rate the first audio frame of a FLAC file says it has (0 when it
 * leaves that to the stream's header, or it cannot be read): the stream's
 * header (STREAMINFO) and its frames can disagree in a damaged file. */
int
flac_frame_rate (std::string const& path)
{
	std::ifstream in (path, std::ios::binary);
	unsigned char head[4];
	if (!in.read ((char*) head, 4) || std::memcmp (head, "fLaC", 4) != 0) {
		return 0;
	}
	/* the metadata blocks, up to the last */
	for (int blocks = 0; blocks < 1024; ++blocks) {
		unsigned char bh[4];
		if (!in.read ((char*) bh, 4)) {
			return 0;
		}
		const uint32_t len = ((uint32_t) bh[1] << 16) | ((uint32_t) bh[2] << 8) | bh[3];
		in.seekg (len, std::ios::cur);
		if (bh[0] & 0x80) {
			break;
		}
	}
	unsigned char fh[3];
	if (!in.read ((char*) fh, 3) || fh[0] != 0xff || (fh[1] & 0xfe) != 0xf8) {
		return 0;
	}
	static const int rates[12] = { 0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000 };
	const int code = fh[2] & 0x0f;
	return code < 12 ? rates[code] : 0;
}

/* Copies one sound file into new session files (one per channel), converted
 * to the session's rate. Returns 0, -1 on failure (error set), 1 when cancelled. */
int
import_audio_file (Session& session, ImportStatus& status, std::string const& path, SourceList& made)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	SNDFILE* in = sf_open (path.c_str (), SFM_READ, &info);
	if (!in) {
		status.error = string_compose ("cannot import \"%1\": %2", path, AudioFileSource::why_not_a_sound_file (path, sf_strerror (0)));
		return -1;
	}
	if (info.channels <= 0 || info.samplerate <= 0) {
		sf_close (in);
		status.error = string_compose ("cannot import \"%1\": not a sound file", path);
		return -1;
	}
	const int nch = info.channels;
	const double ratio = (double) session.sample_rate () / (double) info.samplerate;
	if (!(ratio >= 1.0 / 256.0 && ratio <= 256.0)) {
		/* checked before any file is made or buffer sized from it */
		sf_close (in);
		status.error = string_compose ("cannot import \"%1\": its sample rate of %2 Hz is too far from the session's %3 Hz to convert", path,
		                               info.samplerate, session.sample_rate ());
		return -1;
	}
	if (nch > 1024) {
		sf_close (in);
		status.error = string_compose ("cannot import \"%1\": it claims %2 channels", path, nch);
		return -1;
	}
	{
		/* A WAV or AIFF file cut short reads as a shorter file: the reader's
		 * log has the audio its header announced and what is there. Damage is
		 * refused as a FLAC file cut short is, whatever the format. */
		char log[8192];
		memset (log, 0, sizeof (log));
		sf_command (in, SFC_GET_LOG_INFO, log, sizeof (log) - 1);
		std::istringstream lines (log);
		std::string line;
		bool in_ssnd = false;
		while (std::getline (lines, line)) {
			const size_t colon = line.find (':');
			if (colon == std::string::npos) {
				continue;
			}
			std::string chunk = line.substr (0, colon);
			const size_t indent = chunk.find_first_not_of (' ');
			chunk.erase (0, indent);
			chunk.erase (chunk.find_last_not_of (' ') + 1);
			if (indent <= 1) {
				in_ssnd = chunk == "SSND";
			} else if (in_ssnd && chunk == "Offset") {
				/* an AIFF file's audio starts this far into its sound data chunk */
				unsigned long long offset = 0;
				struct stat st;
				if (sscanf (line.c_str () + colon + 1, " %llu", &offset) == 1 && stat (path.c_str (), &st) == 0 && offset >= (unsigned long long) st.st_size) {
					sf_close (in);
					status.error = string_compose ("cannot import \"%1\": its audio is said to begin %2 bytes into its sound data, past the end of the file (%3 bytes)", path,
					                               offset, (unsigned long long) st.st_size);
					return -1;
				}
			}
			if (chunk != "data" && chunk != "SSND") {
				continue;
			}
			unsigned long long claimed = 0, there = 0;
			if (sscanf (line.c_str () + colon + 1, " %llu (should be %llu)", &claimed, &there) == 2 && claimed > there) {
				sf_close (in);
				status.error = string_compose ("cannot import \"%1\": it is cut short (its header announces %2 bytes of audio, the file holds %3)", path,
				                               claimed, there);
				return -1;
			}
		}
	}
	if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
		const int frame_rate = flac_frame_rate (path);
		if (frame_rate > 0 && frame_rate != info.samplerate) {
			/* played at the header's rate it would be far too fast or slow */
			sf_close (in);
			status.error = string_compose ("cannot import \"%1\": its header gives a sample rate of %2 Hz, its audio frames %3 Hz", path, info.samplerate,
			                               frame_rate);
			return -1;
		}
	}
	if (info.frames == 0) {
		/* (an audio chunk that begins past the end of the file reads as none) */
		sf_close (in);
		status.error = string_compose ("cannot import \"%1\": it holds no audio", path);
		return -1;
	}
	const std::string base = legalize_for_path (basename_nosuffix (path));
	/* the frames the file announces, when it knows them: reading fewer is damage */
	const int64_t announced = info.frames > 0 && info.frames < (SF_COUNT_MAX / 2) ? (int64_t) info.frames : -1;
	int64_t not_finite = 0;
	int64_t read_frames = 0;

	std::vector<std::shared_ptr<SndFileSource>> outs;
	for (int c = 0; c < nch; ++c) {
		const std::string np = session.new_audio_source_path (base, nch, c, false);
		try {
			std::shared_ptr<Source> s = SourceFactory::createWritable (DataType::AUDIO, session, np, session.sample_rate (), false);
			std::shared_ptr<SndFileSource> sfs = std::dynamic_pointer_cast<SndFileSource> (s);
			outs.push_back (sfs);
		} catch (failed_constructor&) {
			sf_close (in);
			status.error = SndFileSource::last_open_error ();
			for (auto& o : outs) {
				o->mark_for_remove ();
			}
			return -1;
		}
	}

	int result = 0;
	if (status.cancel.load ()) {
		result = 1;
	} else {
		std::string why;
		std::vector<float> clean;
		const SoundFileRead r = read_sound_file_channels (
		        in, nch, -1, ratio, src_type_for (status.quality),
		        [&] (int c, float const* data, int64_t n) {
			        /* samples that are not numbers would play as bursts or silence the
			         * whole mix: they come in as silence, and the user is told */
			        for (int64_t i = 0; i < n; ++i) {
				        if (!std::isfinite (data[i])) {
					        clean.assign (data, data + n);
					        for (auto& v : clean) {
						        if (!std::isfinite (v)) {
							        v = 0.f;
							        ++not_finite;
						        }
					        }
					        data = clean.data ();
					        break;
				        }
			        }
			        if (outs[c]->write (data, n) < n) {
				        status.error = string_compose ("cannot write %1: %2", outs[c]->path (), outs[c]->write_error ());
				        result = -1;
				        return false;
			        }
			        return true;
		        },
		        [&] (int64_t done) {
			        read_frames = done;
			        if (info.frames > 0) {
				        status.progress = (float) done / (float) info.frames;
			        }
			        return !status.cancel.load ();
		        },
		        &why);
		switch (r) {
		case SoundFileRead::ConverterFailed:
			sf_close (in);
			status.error = string_compose ("cannot convert the sample rate of \"%1\": %2", path, why);
			for (auto& o : outs) o->mark_for_remove ();
			return -1;
		case SoundFileRead::ConversionFailed:
			status.error = string_compose ("cannot convert the sample rate of \"%1\"", path);
			result = -1;
			break;
		case SoundFileRead::ReadFailed:
			status.error = string_compose ("cannot import \"%1\": %2", path, why);
			result = -1;
			break;
		case SoundFileRead::Stopped:
			if (result == 0) {
				result = 1; /* cancelled */
			}
			break;
		case SoundFileRead::Done:
			/* a decoder that loses its way (FLAC) just stops giving frames: fewer than
			 * the file announces is damage, not a short file */
			if (announced > 0 && read_frames < announced) {
				status.error = string_compose ("cannot import \"%1\": it ends after %2 of the %3 frames it announces", path, read_frames, announced);
				result = -1;
			}
			break;
		}
	}

	/* where the file was recorded (broadcast time reference), at our rate */
	int64_t timecode = 0;
	SF_BROADCAST_INFO bi;
	memset (&bi, 0, sizeof (bi));
	if (sf_command (in, SFC_GET_BROADCAST_INFO, &bi, sizeof (bi)) == SF_TRUE) {
		/* a time of day in samples: one beyond a day (or one that would not fit the
		 * timeline) is not a place the file was recorded at */
		const uint64_t ref_samples = ((uint64_t) bi.time_reference_high << 32) | bi.time_reference_low;
		const double ref = (double) ref_samples;
		const double at = ref * ratio;
		if (ref / info.samplerate <= 86400.0 && at < (double) timepos_t::max (Temporal::AudioTime).samples ()) {
			timecode = (int64_t) llrint (at);
		} else if (result == 0) {
			/* (the value as the file has it: a double past 2^63 does not convert back) */
			ZELT::warning << string_compose ("\"%1\": its broadcast time reference (%2 samples) is past a day; it was placed at the start", path,
			                                 ref_samples)
			              << ZELT::endmsg;
		}
	}
	sf_close (in);
	if (not_finite > 0 && result == 0) {
		ZELT::warning << string_compose ("\"%1\": %2 samples that were not numbers or were infinite were imported as silence", path, not_finite)
		              << ZELT::endmsg;
	}

	if (result != 0) {
		for (auto& o : outs) {
			o->mark_for_remove ();
		}
		return result;
	}
	for (auto& o : outs) {
		o->mark_streaming_write_completed ();
		o->set_origin (path);
		o->set_natural_position (timepos_t (timecode));
		o->set_flag (Source::Removable, false);
		o->set_flag (Source::RemovableIfEmpty, false);
		made.push_back (o);
	}
	return 0;
}

/* The models of the selected track of a MIDI file: one for the whole track,
 * or (split) one per MIDI channel it uses, in channel order, system
 * exclusive going with the first. */
std::vector<std::shared_ptr<MidiModel>>
read_midi_track (Noktal::SMF const& smf, bool split)
{
	std::vector<std::shared_ptr<MidiModel>> out;
	if (!split) {
		std::shared_ptr<MidiModel> model (new MidiModel ());
		{
			auto lm = model->write_lock ();
			Noktal::read_smf_into_sequence (smf, *model);
		}
		out.push_back (model);
		return out;
	}
	const uint16_t ppqn = smf.ppqn () ? smf.ppqn () : 1920;
	std::shared_ptr<MidiModel> per[16];
	int first = -1;
	std::vector<std::pair<Temporal::Beats, std::vector<uint8_t>>> loose; /* not of a channel */
	uint64_t ticks = 0;
	uint32_t delta, size;
	uint8_t const* buf;
	Noktal::event_id_t id;
	smf.seek_to_start ();
	while (smf.read_event (delta, buf, size, id)) {
		ticks += delta;
		const Temporal::Beats t = Temporal::Beats::ticks (Temporal::int128_muldiv ((int64_t) ticks, Temporal::ticks_per_beat, ppqn));
		if (size == 0) {
			continue;
		}
		if (buf[0] < 0x80 || buf[0] >= 0xf0) {
			loose.push_back (std::make_pair (t, std::vector<uint8_t> (buf, buf + size)));
			continue;
		}
		const int ch = buf[0] & 0x0f;
		if (!per[ch]) {
			per[ch].reset (new MidiModel ());
			per[ch]->start_write ();
			if (first < 0) {
				first = ch;
			}
		}
		per[ch]->append (Noktal::Event<Temporal::Beats> (Noktal::MIDI_EVENT, t, size, buf), id);
	}
	smf.seek_to_start ();
	const Temporal::Beats end = Temporal::Beats::ticks (Temporal::int128_muldiv ((int64_t) smf.duration_pulses (), Temporal::ticks_per_beat, ppqn));
	for (int ch = 0; ch < 16; ++ch) {
		if (!per[ch]) {
			continue;
		}
		per[ch]->end_write (Noktal::Sequence<Temporal::Beats>::ResolveStuckNotes, end);
		if (ch == first) {
			for (auto const& l : loose) {
				if (l.second[0] == 0xf0) {
					per[ch]->add_sysex_unlocked (MidiModel::SysExPtr (new Noktal::Event<Temporal::Beats> (Noktal::MIDI_EVENT, l.first, (uint32_t) l.second.size (), l.second.data ())));
				}
			}
		}
		out.push_back (per[ch]);
	}
	return out;
}

/* The name a MIDI track's source file is made from, as asked. */
std::string
midi_source_base (Noktal::SMF const& smf, int track, std::string const& file_base, MidiTrackNameSource how)
{
	std::string name;
	switch (how) {
	case SMFTrackName:
		name = smf.track_name ();
		break;
	case SMFFileAndTrackName:
		name = smf.track_name ();
		if (!name.empty ()) {
			name = file_base + "-" + name;
		}
		break;
	case SMFInstrumentName:
		if ((size_t) track <= smf.instrument_names ().size ()) {
			name = smf.instrument_names ()[track - 1];
		}
		break;
	default:
		break;
	}
	name = legalize_for_path (name);
	return name.empty () ? file_base : name;
}

int
import_midi_file (Session& session, ImportStatus& status, std::string const& path, SourceList& made)
{
	Noktal::SMF smf;
	if (smf.open (path, 1, true) != 0) {
		status.error = string_compose ("cannot import \"%1\": %2", path, smf.last_error ());
		return -1;
	}
	if (!smf.damage ().empty ()) {
		/* a damaged file is not imported as if it were whole (or as no notes at all) */
		status.error = string_compose ("cannot import \"%1\": %2", path, smf.damage ());
		return -1;
	}
	const int ntracks = std::max<int> (1, smf.num_tracks ());
	const std::string base = legalize_for_path (basename_nosuffix (path));
	/* every track comes from the one reading of the file (reading it again for each
	 * track, or looking for a free file name from 1 each time, cost the square of the
	 * track count) */
	std::map<std::string, uint32_t> next_numbers;
	for (int t = 1; t <= ntracks; ++t) {
		if (status.cancel.load ()) {
			return 1;
		}
		try {
			if (smf.seek_to_track (t) != 0) {
				throw failed_constructor ();
			}
			const std::string name = midi_source_base (smf, t, base, status.midi_track_name_source);
			uint32_t& next_number = next_numbers.emplace (name, 1).first->second;
			for (std::shared_ptr<MidiModel> const& model : read_midi_track (smf, status.split_midi_channels)) {
				model->set_edited (false);
				if (model->empty () && ntracks > 1) {
					continue;
				}
				const std::string np = session.media ().new_midi_source_path (name, next_number);
				std::shared_ptr<SMFSource> out (new SMFSource (session, np, Source::Flag (Source::Writable | Source::CanRename), true));
				out->set_model (model);
				out->save_model ();
				out->mark_streaming_write_completed ();
				/* so that importing the file again can be noticed */
				out->set_origin (path);
				made.push_back (out);
			}
		} catch (failed_constructor&) {
			status.error = string_compose ("cannot read track %1 of \"%2\"", t, path);
			return -1;
		}
		status.progress = (float) t / ntracks;
	}
	if (made.empty ()) {
		/* every track was empty: nothing comes in, and the user hears why */
		status.error = string_compose ("cannot import \"%1\": none of its %2 tracks holds a MIDI event", path, ntracks);
		return -1;
	}
	return 0;
}

}

void
Session::import_files (ImportStatus& status)
{
	status.freeze = false;
	status.error.clear ();
	/* a caller that imports a longer list one call at a time keeps its own
	 * count: a file number given before the call is that of the first path
	 * here, a count given is the whole list's */
	uint32_t const first = status.current > 0 ? status.current - 1 : 0;
	status.total = std::max<uint32_t> (status.total, first + (uint32_t) status.paths.size ());
	uint32_t n = first;
	for (auto const& p : status.paths) {
		if (status.cancel.load ()) {
			break;
		}
		status.current = ++n;
		status.progress = 0;
		status.set_doing_what (string_compose ("Importing %1", p));
		SourceList made;
		int r;
		if (SMFSource::valid_midi_file (p)) {
			r = import_midi_file (*this, status, p, made);
		} else {
			r = import_audio_file (*this, status, p, made);
		}
		if (r != 0) {
			if (r < 0) {
				ZELT::error << status.error << ZELT::endmsg;
			}
			/* nothing half-imported stays behind */
			for (auto& s : made) {
				s->mark_for_remove ();
			}
			status.sources.clear ();
			break;
		}
		for (auto& s : made) {
			add_source (s);
			status.sources.push_back (s);
			media ().analyse_new_source (s);
		}
		status.progress = 1.0f;
	}
	status.done = true;
}
