/* A slot's clip as its editors see it (a region and the tempo map it lives
 * in) and the stretching of audio clips to the timeline's tempo. Everything
 * here runs in non-process threads; the process thread is handed finished
 * data as for any other load. */

#include <algorithm>
#include <cmath>

#include <rubberband/RubberBandStretcher.h>

#include "zelt/failed_constructor.h"
#include "zelt/transmitter.h"

#include "temporal/tempo.h"
#include "temporal/tempo_map.h"

#include "velmor/cues/trigger.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/source.h"
#include "velmor/media/source_factory.h"
#include "velmor/session/session.h"

using namespace VELMOR;
using RubberBand::RubberBandStretcher;

/* ---- the region */

void
Trigger::keep_region (std::shared_ptr<Region> const& r)
{
	std::shared_ptr<Region> keep = r;
	if (r && r->playlist ()) {
		/* the clip is the slot's own: trimming it leaves the track's region alone */
		keep = RegionFactory::create (std::shared_ptr<Region const> (r), false, false);
	}
	std::lock_guard<std::mutex> lm (_settings_lock);
	_region = keep;
}

std::shared_ptr<Region>
Trigger::region () const
{
	if (_captured.load ()) {
		/* a recording gets its file first */
		save_capture ();
	}
	{
		std::lock_guard<std::mutex> lm (_settings_lock);
		if (_region || (_path.empty () && _region_files.empty ())) {
			return _region;
		}
	}
	std::shared_ptr<Region> r = make_region ();
	std::lock_guard<std::mutex> lm (_settings_lock);
	if (!_region) {
		_region = r;
	}
	return _region;
}

std::shared_ptr<Region>
Trigger::make_region () const
{
	std::vector<std::string> files;
	samplepos_t offset;
	samplecnt_t length;
	std::string name;
	{
		std::lock_guard<std::mutex> lm (_settings_lock);
		files = _region_files.empty () ? std::vector<std::string> (1, _path) : _region_files;
		offset = _file_offset;
		length = _file_length;
		name = _name;
	}
	Session& s = _box.session ();
	try {
		if (_box.data_type () == DataType::MIDI) {
			std::shared_ptr<Source> src = SourceFactory::createExternal (DataType::MIDI, s, files.front (), 0, Source::Flag (0), false, false);
			if (!src) {
				return std::shared_ptr<Region> ();
			}
			const Temporal::Beats start = Temporal::Beats::ticks (std::max<int64_t> (0, offset));
			Temporal::Beats len = Temporal::Beats::ticks (length);
			if (length <= 0) {
				len = src->length ().beats () - start;
			}
			ZELT::PropertyList plist;
			plist.add (Properties::start, Temporal::timepos_t (start));
			plist.add (Properties::length, Temporal::timecnt_t (Temporal::timepos_t (len)));
			plist.add (Properties::name, name);
			plist.add (Properties::whole_file, false);
			return RegionFactory::create (src, plist, false);
		}
		/* The session's own source of a file's channel (made and added when it
		 * has none): the region may be copied onto a track, and a playlist's
		 * region comes back with the session only when the session saved its
		 * sources. */
		auto session_source = [&s] (std::string const& path, uint16_t chn) -> std::shared_ptr<Source> {
			if (std::shared_ptr<AudioFileSource> known = s.audio_source_by_path_and_channel (path, chn)) {
				return known;
			}
			std::shared_ptr<Source> src = SourceFactory::createExternal (DataType::AUDIO, s, path, chn, Source::Flag (0), false, false);
			if (src) {
				s.add_source (src);
			}
			return src;
		};
		Region::SourceList srcs;
		if (files.size () == 1) {
			/* one file: a source per channel of it */
			SoundFileInfo info;
			std::string err;
			if (!AudioFileSource::get_soundfile_info (files.front (), info, err)) {
				return std::shared_ptr<Region> ();
			}
			for (uint16_t n = 0; n < info.channels; ++n) {
				srcs.push_back (session_source (files.front (), n));
			}
		} else {
			/* a region's sources: one file per channel */
			for (auto const& f : files) {
				srcs.push_back (session_source (f, 0));
			}
		}
		for (auto const& src : srcs) {
			if (!src) {
				return std::shared_ptr<Region> ();
			}
		}
		if (srcs.empty ()) {
			return std::shared_ptr<Region> ();
		}
		const samplecnt_t whole = srcs.front ()->length ().samples ();
		const samplecnt_t len = length > 0 ? std::min (length, whole - offset) : whole - offset;
		if (len <= 0) {
			return std::shared_ptr<Region> ();
		}
		ZELT::PropertyList plist;
		plist.add (Properties::start, Temporal::timepos_t (offset));
		plist.add (Properties::length, Temporal::timecnt_t (len));
		plist.add (Properties::name, name);
		plist.add (Properties::whole_file, false);
		return RegionFactory::create (srcs, plist, false);
	} catch (failed_constructor&) {
	} catch (std::exception&) {
	}
	return std::shared_ptr<Region> ();
}

Temporal::TempoMap::SharedPtr
Trigger::tempo_map () const
{
	double tempo;
	{
		std::lock_guard<std::mutex> lm (_settings_lock);
		tempo = _segment_tempo;
	}
	if (_box.data_type () != DataType::AUDIO || tempo <= 0) {
		return Temporal::TempoMap::read ();
	}
	return std::make_shared<Temporal::TempoMap const> (Temporal::Tempo (tempo, 4), Temporal::Meter (4, 4));
}

/* ---- tempo and stretching */

double
Trigger::timeline_tempo ()
{
	return Temporal::TempoMap::read ()->tempo_at (Temporal::superclock_t (0)).quarter_notes_per_minute ();
}

double
Trigger::estimate_tempo (samplecnt_t length, samplecnt_t rate)
{
	if (length <= 0 || rate <= 0) {
		return 0;
	}
	/* one beat as long as the clip, then two, four ... until the tempo is
	 * one a loop is likely to have */
	double bpm = 60.0 * (double) rate / (double) length;
	for (int n = 0; n < 16 && bpm < 80.0; ++n) {
		bpm *= 2.0;
	}
	return bpm;
}

double
Trigger::segment_tempo () const
{
	std::lock_guard<std::mutex> lm (_settings_lock);
	return _segment_tempo;
}

double
Trigger::estimated_tempo () const
{
	std::lock_guard<std::mutex> lm (_settings_lock);
	return estimate_tempo (_unstretched_length, _box.session ().sample_rate ());
}

samplecnt_t
Trigger::unstretched_length () const
{
	std::lock_guard<std::mutex> lm (_settings_lock);
	return _unstretched_length;
}

double
Trigger::segment_beatcnt () const
{
	std::lock_guard<std::mutex> lm (_settings_lock);
	const samplecnt_t rate = _box.session ().sample_rate ();
	if (_unstretched_length <= 0 || rate <= 0) {
		return 0;
	}
	return _segment_tempo * (double) _unstretched_length / (double) rate / 60.0;
}

void
Trigger::set_segment_beatcnt (double beats)
{
	if (!std::isfinite (beats) || beats <= 0) {
		return;
	}
	samplecnt_t len;
	{
		std::lock_guard<std::mutex> lm (_settings_lock);
		len = _unstretched_length;
	}
	const samplecnt_t rate = _box.session ().sample_rate ();
	if (len <= 0 || rate <= 0) {
		return;
	}
	set_segment_tempo (60.0 * beats * (double) rate / (double) len);
}

void
Trigger::set_segment_tempo (double bpm)
{
	if (!std::isfinite (bpm) || bpm <= 0) {
		return;
	}
	bpm = std::max (1.0, std::min (1000.0, bpm));
	{
		std::lock_guard<std::mutex> lm (_settings_lock);
		if (!_unstretched || bpm == _segment_tempo) {
			return;
		}
		_segment_tempo = bpm;
	}
	if (_stretchable.load ()) {
		restretch ();
	}
	changed (Properties::tempo_meter);
}

void
Trigger::set_stretchable (bool yn)
{
	if (yn == _stretchable.load () || (yn && _box.data_type () != DataType::AUDIO)) {
		/* (MIDI is placed by the tempo where it plays, stretched or not) */
		return;
	}
	_stretchable.store (yn);
	restretch ();
	changed (Properties::stretchable);
}

void
Trigger::set_stretch_mode (StretchMode m)
{
	if (m < Crisp || m > Smooth || m == _stretch_mode.load ()) {
		return;
	}
	_stretch_mode.store (m);
	if (_stretchable.load ()) {
		restretch ();
	}
	changed (Properties::stretch_mode);
}

TriggerData*
Trigger::playable_audio () const
{
	std::shared_ptr<std::vector<std::vector<Sample>> const> raw;
	samplecnt_t len;
	double tempo;
	{
		std::lock_guard<std::mutex> lm (_settings_lock);
		raw = _unstretched;
		len = _unstretched_length;
		tempo = _segment_tempo;
	}
	if (!raw || raw->empty () || len <= 0) {
		return nullptr;
	}
	TriggerData* td = new TriggerData;
	const double target = timeline_tempo ();
	/* the clip's time at the timeline's tempo: a clip of 100 bpm at 120 bpm
	 * lasts 100/120 of its length */
	const double ratio = _stretchable.load () && tempo > 0 && target > 0 ? tempo / target : 1.0;
	const samplecnt_t out_len = (samplecnt_t) std::llround ((double) len * ratio);
	if (std::fabs (ratio - 1.0) < 1e-9 || out_len < 1) {
		td->channels = *raw;
		td->length = len;
		return td;
	}

	const uint32_t nch = (uint32_t) raw->size ();
	/* on the calling thread only: the stretcher's own worker threads would share
	 * ring buffers with this one for a job that is over before it returns */
	RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessOffline | RubberBandStretcher::OptionThreadingNever;
	switch (_stretch_mode.load ()) {
	case Crisp:
		options |= RubberBandStretcher::OptionTransientsCrisp | RubberBandStretcher::OptionDetectorPercussive;
		break;
	case Mixed:
		options |= RubberBandStretcher::OptionTransientsMixed | RubberBandStretcher::OptionDetectorCompound;
		break;
	case Smooth:
		options |= RubberBandStretcher::OptionTransientsSmooth | RubberBandStretcher::OptionPhaseIndependent;
		break;
	}
	RubberBandStretcher st ((size_t) _box.session ().sample_rate (), nch, options, ratio, 1.0);
	const size_t block = 4096;
	st.setExpectedInputDuration ((size_t) len);
	st.setMaxProcessSize (block);

	std::vector<float const*> in (nch);
	auto feed = [&] (bool study) {
		for (samplecnt_t off = 0; off < len; off += (samplecnt_t) block) {
			const size_t n = (size_t) std::min<samplecnt_t> ((samplecnt_t) block, len - off);
			for (uint32_t c = 0; c < nch; ++c) {
				in[c] = (*raw)[c].data () + off;
			}
			const bool last = off + (samplecnt_t) n >= len;
			if (study) {
				st.study (in.data (), n, last);
			} else {
				st.process (in.data (), n, last);
				retrieve_stretched (st, td);
			}
		}
	};
	td->channels.assign (nch, std::vector<Sample> ());
	for (auto& c : td->channels) {
		c.reserve ((size_t) out_len + block);
	}
	feed (true);
	feed (false);
	while (st.available () > 0) {
		retrieve_stretched (st, td);
	}
	/* exactly the length the tempo asks for */
	for (auto& c : td->channels) {
		c.resize ((size_t) out_len, 0.f);
	}
	td->length = out_len;
	return td;
}

void
Trigger::retrieve_stretched (RubberBand::RubberBandStretcher& st, TriggerData* td)
{
	std::vector<float> buf;
	std::vector<float*> out (td->channels.size ());
	for (int avail = st.available (); avail > 0; avail = st.available ()) {
		const size_t n = (size_t) avail;
		buf.resize (n * td->channels.size ());
		for (size_t c = 0; c < td->channels.size (); ++c) {
			out[c] = buf.data () + c * n;
		}
		const size_t got = st.retrieve (out.data (), n);
		for (size_t c = 0; c < td->channels.size (); ++c) {
			td->channels[c].insert (td->channels[c].end (), out[c], out[c] + got);
		}
		if (got == 0) {
			break;
		}
	}
}

void
Trigger::restretch ()
{
	if (_box.data_type () != DataType::AUDIO || _box._session_gone.load ()) {
		return;
	}
	if (_captured.load ()) {
		/* a recording not yet saved is what is stretched */
		save_capture ();
	}
	TriggerData* d = playable_audio ();
	if (!d) {
		return;
	}
	_box.collect_garbage ();
	/* (read before the process thread owns it) */
	const samplecnt_t len = d->length;
	delete _pending_data.exchange (d);
	_length.store (len);
	_box.wake ();
	changed (Properties::length);
}

void
TriggerBox::tempo_map_changed ()
{
	if (_session_gone.load ()) {
		return;
	}
	for (auto const& t : _triggers) {
		if (t->stretchable ()) {
			t->restretch ();
		}
	}
}
