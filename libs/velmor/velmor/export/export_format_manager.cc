/*
 * Ties the entry lists of a format editor to one export profile. The constructor builds the lists,
 * connects a handler to the select signal of each entry, then selects what matches the profile, so
 * the handlers already run during construction. A handler returns at once while _updating is
 * non-zero; otherwise it unselects rival entries, writes the value to the profile and calls
 * changed(), which recomputes the compatible flags, compares the description and reports
 * completeness. _updating is raised wherever a handler changes other flags itself, so that those
 * changes are not taken for choices. The plain option setters only write to the profile and call
 * changed().
 */
#include <algorithm>

#include "velmor/export/export_format_manager.h"
#include "velmor/session/session.h"

using namespace VELMOR;

typedef ExportFormatBase EFB;

ExportFormatManager::ExportFormatManager (ExportFormatSpecPtr profile)
	: _profile (profile)
	, _updating (0)
{
	// The lists must be filled and connected before load_selection(), because its set_selected()
	// calls do their work through the handlers. The closing update_compatibilities() brings the
	// flags up to date whatever the profile matched.
	init_compatibilities ();
	init_qualities ();
	init_formats ();
	init_sample_rates ();
	load_selection ();
	// The baseline that changed() compares with, taken once loading is over.
	_last_description = _profile->description (false);
	update_compatibilities ();
}

ExportFormatManager::~ExportFormatManager ()
{
	// The slots capture this, and an entry outlives the manager if someone else still holds its
	// shared pointer, so the connections are cut before any member goes.
	_connections.drop_connections ();
}

/* ---- the lists */

void
ExportFormatManager::init_compatibilities ()
{
	auto add = [this] (ExportFormatCompatibilityPtr c) {
		_compatibilities.push_back (c);
		// The slot is stored in a signal that belongs to the entry itself. A shared pointer
		// captured there would make the entry keep itself alive, so the slots capture weak ones.
		WeakExportFormatCompatibilityPtr w (c);
		c->SelectChanged.connect_same_thread (_connections, [this, w] (bool yn) { change_compatibility_selection (yn, w); });
	};

	const EFB::FormatId lossless[] = { EFB::F_WAV, EFB::F_AIFF, EFB::F_CAF, EFB::F_W64, EFB::F_RF64, EFB::F_RAW, EFB::F_FLAC };

	/* audio CD: 16 bit at 44.1 kHz, uncompressed or lossless */
	ExportFormatCompatibilityPtr cd (new ExportFormatCompatibility ("CD"));
	for (auto f : lossless) {
		cd->add_format_id (f);
	}
	cd->add_sample_format (EFB::SF_16);
	// SR_Session is not listed, here or in the next two entries: update_compatibilities() adds it
	// when the session's own rate is among the permitted ones.
	cd->add_sample_rate (EFB::SR_44_1);
	cd->add_quality (EFB::Q_LosslessLinear);
	cd->add_quality (EFB::Q_LosslessCompression);
	cd->add_endianness (EFB::E_FileDefault);
	add (cd);

	/* DVD-Audio: 16 or 24 bit, 44.1 to 192 kHz */
	ExportFormatCompatibilityPtr dvda (new ExportFormatCompatibility ("DVD-A"));
	for (auto f : lossless) {
		dvda->add_format_id (f);
	}
	dvda->add_sample_format (EFB::SF_16);
	dvda->add_sample_format (EFB::SF_24);
	const EFB::SampleRate dvd_rates[] = { EFB::SR_44_1, EFB::SR_48, EFB::SR_88_2, EFB::SR_96, EFB::SR_176_4, EFB::SR_192 };
	for (auto r : dvd_rates) {
		dvda->add_sample_rate (r);
	}
	dvda->add_quality (EFB::Q_LosslessLinear);
	dvda->add_quality (EFB::Q_LosslessCompression);
	dvda->add_endianness (EFB::E_FileDefault);
	add (dvda);

	/* portable players: 16 bit WAV/AIFF or MP3 at 44.1 or 48 kHz */
	ExportFormatCompatibilityPtr ipod (new ExportFormatCompatibility ("iPod"));
	ipod->add_format_id (EFB::F_WAV);
	ipod->add_format_id (EFB::F_AIFF);
	ipod->add_format_id (EFB::F_MPEG);
	// F_FFMPEG is an id of its own beside F_MPEG, so both MP3 encoders need to be listed.
	ipod->add_format_id (EFB::F_FFMPEG);
	ipod->add_sample_format (EFB::SF_16);
	ipod->add_sample_format (EFB::SF_MPEG_LAYER_III);
	ipod->add_sample_format (EFB::SF_Float); /* what goes into ffmpeg's MP3 encoder */
	ipod->add_sample_rate (EFB::SR_44_1);
	ipod->add_sample_rate (EFB::SR_48);
	ipod->add_quality (EFB::Q_LosslessLinear);
	ipod->add_quality (EFB::Q_LossyCompression);
	ipod->add_endianness (EFB::E_FileDefault);
	add (ipod);

	ExportFormatCompatibilityPtr any (new ExportFormatCompatibility ("Something else"));
	// Intersecting with this entry takes nothing away, so selecting it alone has the same effect
	// as selecting none.
	any->allow_everything ();
	add (any);
}

void
ExportFormatManager::init_qualities ()
{
	// Q_Any has to stay first: load_selection() selects the front entry, and another class there
	// would narrow the formats from the start.
	const std::pair<EFB::Quality, const char*> q[] = {
		{ EFB::Q_Any, "Any" },
		{ EFB::Q_LosslessLinear, "Lossless (linear PCM)" },
		{ EFB::Q_LossyCompression, "Lossy compression" },
		{ EFB::Q_LosslessCompression, "Lossless compression" },
	};
	for (auto const& e : q) {
		QualityPtr s (new QualityState (e.first, e.second));
		_qualities.push_back (s);
		WeakQualityPtr w (s);
		s->SelectChanged.connect_same_thread (_connections, [this, w] (bool yn) { change_quality_selection (yn, w); });
	}
}

void
ExportFormatManager::init_formats ()
{
	_formats = available_export_formats ();
	for (auto const& f : _formats) {
		WeakExportFormatPtr w (f);
		f->SelectChanged.connect_same_thread (_connections, [this, w] (bool yn) { change_format_selection (yn, w); });
		// Only formats with a choice of sample format have these lists. One connection per format
		// is enough, since HasSampleFormat passes on the signals of all its entries together with
		// a weak pointer to the one concerned.
		if (HasSampleFormat* hsf = dynamic_cast<HasSampleFormat*> (f.get ())) {
			hsf->SampleFormatSelectChanged.connect_same_thread (_connections, [this] (bool yn, HasSampleFormat::WeakSampleFormatPtr s) { change_sample_format_selection (yn, s); });
			hsf->DitherTypeSelectChanged.connect_same_thread (_connections, [this] (bool yn, HasSampleFormat::WeakDitherTypePtr d) { change_dither_type_selection (yn, d); });
		}
	}
}

void
ExportFormatManager::init_sample_rates ()
{
	// SR_Session is added by hand, ahead of the fixed rates, so that following the session can be
	// selected like any other rate.
	std::list<EFB::SampleRate> rates { EFB::SR_Session };
	for (auto r : EFB::all_fixed_rates ()) {
		rates.push_back (r);
	}
	for (auto r : rates) {
		SampleRatePtr s (new SampleRateState (r, EFB::sample_rate_name (r)));
		_sample_rates.push_back (s);
		WeakSampleRatePtr w (s);
		s->SelectChanged.connect_same_thread (_connections, [this, w] (bool yn) { change_sample_rate_selection (yn, w); });
	}
}

void
ExportFormatManager::load_selection ()
{
	// The quality class is a filter for the editor and its handler writes nothing to the profile,
	// so there is no stored value to look up. Q_Any filters nothing.
	_qualities.front ()->set_selected (true);
	for (auto const& f : _formats) {
		if (_profile->is_format (f)) {
			// This runs change_format_selection(), which also shows the profile's sample format
			// and dither in the lists of f. Stopping at the first match keeps a single format
			// selected, even if is_format() should accept several entries.
			f->set_selected (true);
			break;
		}
	}
	for (auto const& r : _sample_rates) {
		if (r->rate == _profile->sample_rate ()) {
			r->set_selected (true);
			break;
		}
	}
}

/* ---- queries */

ExportFormatPtr
ExportFormatManager::get_selected_format () const
{
	// The handlers leave at most one entry selected, so the first hit is the one. Null means that
	// no format is chosen.
	for (auto const& f : _formats) {
		if (f->selected ()) {
			return f;
		}
	}
	return ExportFormatPtr ();
}

ExportFormatManager::SampleRatePtr
ExportFormatManager::get_selected_sample_rate () const
{
	for (auto const& r : _sample_rates) {
		if (r->selected ()) {
			return r;
		}
	}
	return SampleRatePtr ();
}

ExportFormatManager::QualityPtr
ExportFormatManager::get_selected_quality () const
{
	for (auto const& q : _qualities) {
		if (q->selected ()) {
			return q;
		}
	}
	return QualityPtr ();
}

HasSampleFormat::SampleFormatPtr
ExportFormatManager::get_selected_sample_format () const
{
	ExportFormatPtr f = get_selected_format ();
	// dynamic_cast turns a null pointer into null, so a missing format and a format without a
	// sample format list both end in the null return below.
	if (HasSampleFormat* hsf = dynamic_cast<HasSampleFormat*> (f.get ())) {
		return hsf->get_selected_sample_format ();
	}
	return HasSampleFormat::SampleFormatPtr ();
}

bool
ExportFormatManager::is_complete () const
{
	if (!_profile->is_complete ()) {
		return false;
	}
	ExportFormatPtr f = get_selected_format ();
	SampleRatePtr r = get_selected_sample_rate ();
	// Selected and compatible are separate flags, so both are needed. is_format() also makes sure
	// that the selected entry is the format the profile really holds.
	if (!f || !f->compatible () || !_profile->is_format (f) || !r || !r->compatible ()) {
		return false;
	}
	// A format without a choice has no entry to select, so asking it for one would keep it
	// incomplete for good.
	if (f->has_sample_format_choice ()) {
		HasSampleFormat::SampleFormatPtr s = get_selected_sample_format ();
		if (!s || !s->compatible ()) {
			return false;
		}
	}
	return true;
}

/* ---- selections */

namespace {

/* choosing one entry of a list takes the choice from the others (quietly:
 * `updating` keeps their handlers out) */
template <typename List, typename Ptr>
void
select_only (List const& list, Ptr const& chosen, int& updating)
{
	// A counter instead of a flag lets guarded sections nest. Without the guard each set_selected
	// (false) could run its handler and changed() in the middle of the switch.
	++updating;
	for (auto const& o : list) {
		if (o != chosen) {
			o->set_selected (false);
		}
	}
	--updating;
}

template <typename List, typename Ptr>
bool
contains (List const& list, Ptr const& p)
{
	return std::find (list.begin (), list.end (), p) != list.end ();
}

} /* namespace */

void
ExportFormatManager::change_compatibility_selection (bool, WeakExportFormatCompatibilityPtr)
{
	if (_updating) {
		return;
	}
	// No other entry is unselected, as compatibilities may be combined: update_compatibilities()
	// intersects the selected ones. CD together with DVD-A, for example, leaves 16 bit at 44.1
	// kHz.
	changed ();
}

void
ExportFormatManager::change_quality_selection (bool yn, WeakQualityPtr w)
{
	QualityPtr q = w.lock ();
	if (!q || _updating) {
		return;
	}
	// Unselecting needs no more than changed(): with no class selected, update_compatibilities()
	// falls back to Q_Any.
	if (yn) {
		select_only (_qualities, q, _updating);
	}
	changed ();
}

void
ExportFormatManager::change_format_selection (bool yn, WeakExportFormatPtr w)
{
	ExportFormatPtr f = w.lock ();
	if (!f || _updating) {
		return;
	}
	// Must be read before select_format() alters the settings, because follow_name() compares the
	// old standard name with the new one. It stays empty for a name of the user's own, which is
	// then kept.
	const std::string standard = _profile->has_standard_name () ? _profile->standard_name () : std::string ();
	if (yn) {
		select_format (f);
		follow_name (standard);
	} else if (_profile->is_format (f) && !get_selected_format ()) {
		// Reached only when no format is left selected. If another entry has taken over, the
		// profile already belongs to that one and must not be cleared.
		_profile->set_format (ExportFormatPtr ());
	}
	changed ();
}

void
ExportFormatManager::select_format (ExportFormatPtr f)
{
	++_updating;
	for (auto const& o : _formats) {
		if (o != f) {
			o->set_selected (false);
			// The sample format and dither entries of the other formats are cleared as well, so
			// that only the chosen format shows values of the profile.
			if (HasSampleFormat* hsf = dynamic_cast<HasSampleFormat*> (o.get ())) {
				for (auto const& s : hsf->get_sample_formats ()) {
					s->set_selected (false);
				}
				for (auto const& d : hsf->get_dither_types ()) {
					d->set_selected (false);
				}
			}
		}
	}
	--_updating;

	// This has to come before the lists are marked below, since they mirror the sample format and
	// dither the profile holds once it has the new format.
	_profile->set_format (f);

	if (HasSampleFormat* hsf = dynamic_cast<HasSampleFormat*> (f.get ())) {
		/* the profile's sample format and dither, shown in the format's lists */
		++_updating;
		for (auto const& s : hsf->get_sample_formats ()) {
			// If the profile's sample format is not in this list, no entry ends up selected and
			// is_complete() stays false until one is chosen.
			s->set_selected (s->format == _profile->sample_format ());
		}
		bool found = false;
		for (auto const& d : hsf->get_dither_types ()) {
			found = found || d->type == _profile->dither_type ();
			d->set_selected (d->type == _profile->dither_type ());
		}
		// A dither type that this format does not offer would otherwise stay in the profile with
		// no entry to show it.
		if (!found) {
			_profile->set_dither_type (EFB::D_None);
		}
		--_updating;
	}
}

void
ExportFormatManager::change_sample_rate_selection (bool yn, WeakSampleRatePtr w)
{
	SampleRatePtr r = w.lock ();
	if (!r || _updating) {
		return;
	}
	if (yn) {
		select_only (_sample_rates, r, _updating);
		_profile->set_sample_rate (r->rate);
	} else if (_profile->sample_rate () == r->rate && !get_selected_sample_rate ()) {
		// Taking away the last selected rate empties the profile's rate too, and is_complete()
		// turns false for want of a selected entry. The second condition spares the profile when
		// another rate is already selected.
		_profile->set_sample_rate (EFB::SR_None);
	}
	changed ();
}

void
ExportFormatManager::change_sample_format_selection (bool yn, HasSampleFormat::WeakSampleFormatPtr w)
{
	HasSampleFormat::SampleFormatPtr s = w.lock ();
	if (!s || _updating) {
		return;
	}
	ExportFormatPtr f = get_selected_format ();
	HasSampleFormat* hsf = dynamic_cast<HasSampleFormat*> (f.get ());
	// hsf is null when no format is selected or the format has no such list. The contains() test
	// keeps an entry of another format from putting its value into this profile.
	if (!hsf || !contains (hsf->get_sample_formats (), s)) {
		/* a list of a format that is not chosen */
		return;
	}
	if (yn) {
		// The standard name can depend on the sample format, so it is saved before the change and
		// compared afterwards, as in change_format_selection().
		const std::string standard = _profile->has_standard_name () ? _profile->standard_name () : std::string ();
		select_only (hsf->get_sample_formats (), s, _updating);
		_profile->set_sample_format (s->format);
		follow_name (standard);
		if (EFB::bits (s->format) == 0) {
			/* nothing to dither to */
			++_updating;
			for (auto const& d : hsf->get_dither_types ()) {
				d->set_selected (d->type == EFB::D_None);
			}
			--_updating;
			// The entries above were changed under the guard and their handler did nothing, so the
			// profile is set directly. Nothing here brings the former dither back when an integer
			// format is chosen again.
			_profile->set_dither_type (EFB::D_None);
		}
	} else if (_profile->sample_format () == s->format && !hsf->get_selected_sample_format ()) {
		_profile->set_sample_format (EFB::SF_None);
	}
	changed ();
}

void
ExportFormatManager::change_dither_type_selection (bool yn, HasSampleFormat::WeakDitherTypePtr w)
{
	HasSampleFormat::DitherTypePtr d = w.lock ();
	if (!d || _updating) {
		return;
	}
	ExportFormatPtr f = get_selected_format ();
	HasSampleFormat* hsf = dynamic_cast<HasSampleFormat*> (f.get ());
	if (!hsf || !contains (hsf->get_dither_types (), d)) {
		return;
	}
	if (yn) {
		select_only (hsf->get_dither_types (), d, _updating);
		_profile->set_dither_type (d->type);
	} else if (_profile->dither_type () == d->type && !hsf->get_selected_dither_type ()) {
		_profile->set_dither_type (EFB::D_None);
	}
	changed ();
}

/* ---- compatibility */

void
ExportFormatManager::update_compatibilities ()
{
	const int session_rate = (int) _profile->session ().nominal_sample_rate ();

	/* what every selected compatibility allows (nothing selected: anything) */
	ExportFormatCompatibility allowed ("");
	// Starts with everything; each selected compatibility can then only take values away.
	allowed.allow_everything ();
	for (auto const& c : _compatibilities) {
		if (c->selected ()) {
			allowed.intersect_with (*c);
		}
	}
	// Fixed SampleRate values are plain Hz, so the session rate can be cast and looked up. With CD
	// selected, a session at 44100 makes SR_Session allowed, while one at 48000 does not.
	if (allowed.has_sample_rate ((EFB::SampleRate) session_rate)) {
		allowed.add_sample_rate (EFB::SR_Session);
	}

	for (auto const& c : _compatibilities) {
		ExportFormatCompatibility both ("");
		// Everything intersected with allowed gives a working copy, so trying out c leaves allowed
		// as it is for the steps that follow.
		both.allow_everything ();
		both.intersect_with (allowed);
		both.intersect_with (*c);
		// An entry fits if selecting it as well would still leave a format, a sample format and a
		// rate. The three sets are tested one by one, not as combinations.
		c->set_compatible (!both.format_ids ().empty () && !both.sample_formats ().empty () && !both.sample_rates ().empty ());
	}

	for (auto const& q : _qualities) {
		// allow_everything() adds the three concrete classes but not Q_Any, so Q_Any is let
		// through separately.
		q->set_compatible (q->quality == EFB::Q_Any || allowed.has_quality (q->quality));
	}

	/* a chosen quality class narrows the formats */
	QualityPtr quality = get_selected_quality ();
	const EFB::Quality wanted = quality ? quality->quality : EFB::Q_Any;
	ExportFormatBase const& narrowed = allowed;

	SampleRatePtr rate = get_selected_sample_rate ();
	for (auto const& f : _formats) {
		// The chosen class is compared here and not taken out of allowed, so the other quality
		// entries stay compatible and can still be picked.
		bool ok = narrowed.has_format_id (f->get_format_id ()) && narrowed.has_quality (f->get_quality ())
			&& (wanted == EFB::Q_Any || wanted == f->get_quality ());
		if (ok) {
			bool any_rate = false;
			for (auto r : f->sample_rates ()) {
				any_rate = any_rate || narrowed.has_sample_rate (r);
			}
			bool any_sf = false;
			for (auto s : f->sample_formats ()) {
				any_sf = any_sf || narrowed.has_sample_format (s);
			}
			ok = any_rate && any_sf;
		}
		// A selected rate rules out formats that cannot take it: 96 kHz rules out MP3 (ffmpeg),
		// which stops at 48 kHz. For SR_Session the rate of the session decides.
		if (ok && rate) {
			ok = f->supports_rate (rate->rate, session_rate);
		}
		f->set_compatible (ok);
		if (HasSampleFormat* hsf = dynamic_cast<HasSampleFormat*> (f.get ())) {
			hsf->update_sample_format_compatibility (narrowed);
			// The dither flags depend on the sample format selected in this format's own list,
			// with SF_None standing for no selection.
			EFB::SampleFormat sel = EFB::SF_None;
			if (HasSampleFormat::SampleFormatPtr s = hsf->get_selected_sample_format ()) {
				sel = s->format;
			}
			hsf->update_dither_type_compatibility (sel);
		}
	}

	ExportFormatPtr format = get_selected_format ();
	for (auto const& r : _sample_rates) {
		bool ok = allowed.has_sample_rate (r->rate);
		// The reverse of the rate test above: the selected format rules out rates. With no format
		// selected, only the compatibilities limit the list.
		if (ok && format) {
			ok = format->supports_rate (r->rate, session_rate);
		}
		r->set_compatible (ok);
	}
}

void
ExportFormatManager::follow_name (std::string const& was)
{
	/* "WAV 24 bit (copy)" made FLAC is "FLAC 24 bit", not a WAV copy by name;
	 * settings that keep their name (the same format chosen again) rename nothing */
	const std::string n = _profile->standard_name ();
	// Call this only after the profile has its new settings. An empty n is passed over, as it
	// would erase the name.
	if (!was.empty () && !n.empty () && n != was) {
		_profile->set_name (n);
		NameChanged (); /* EMIT SIGNAL */
	}
}

void
ExportFormatManager::changed ()
{
	// This must run first, because is_complete() below reads the compatible flags it sets.
	update_compatibilities ();
	const std::string d = _profile->description (false);
	if (d != _last_description) {
		// Stored before the signal goes out, so a listener that calls back into the manager does
		// not set off the same signal again.
		_last_description = d;
		DescriptionChanged ();
	}
	CompleteChanged (is_complete ());
}

/* ---- options */

void
ExportFormatManager::set_name (std::string const& n)
{
	// No NameChanged here; that signal announces the names that follow_name() picks.
	_profile->set_name (n);
	changed ();
}

void
ExportFormatManager::select_src_quality (EFB::SRCQuality q)
{
	// This setter and those below leave the list entries alone: they write one value to the
	// profile and let changed() report the result.
	_profile->set_src_quality (q);
	changed ();
}

void
ExportFormatManager::select_codec_quality (int q)
{
	// Values outside 0 to 100 are pulled to the nearer end: 130 becomes 100 and -5 becomes 0.
	_profile->set_codec_quality (std::max (0, std::min (100, q)));
	changed ();
}

void
ExportFormatManager::select_normalize (bool yn)
{
	_profile->set_normalize (yn);
	changed ();
}

void
ExportFormatManager::select_normalize_loudness (bool yn)
{
	// Set independently of select_normalize(); neither setter touches the other's option here.
	_profile->set_normalize_loudness (yn);
	changed ();
}

void
ExportFormatManager::select_tp_limiter (bool yn)
{
	_profile->set_use_tp_limiter (yn);
	changed ();
}

void
ExportFormatManager::select_normalize_dbfs (float v)
{
	_profile->set_normalize_dbfs (v);
	changed ();
}

void
ExportFormatManager::select_normalize_lufs (float v)
{
	_profile->set_normalize_lufs (v);
	changed ();
}

void
ExportFormatManager::select_normalize_dbtp (float v)
{
	_profile->set_normalize_dbtp (v);
	changed ();
}

void
ExportFormatManager::select_trim_beginning (bool yn)
{
	_profile->set_trim_beginning (yn);
	changed ();
}

void
ExportFormatManager::select_trim_end (bool yn)
{
	_profile->set_trim_end (yn);
	changed ();
}

void
ExportFormatManager::select_silence_beginning (AnyTime const& t)
{
	_profile->set_silence_beginning_time (t);
	changed ();
}

void
ExportFormatManager::select_silence_end (AnyTime const& t)
{
	_profile->set_silence_end_time (t);
	changed ();
}

void
ExportFormatManager::select_with_cue (bool yn)
{
	_profile->set_with_cue (yn);
	changed ();
}

void
ExportFormatManager::select_with_toc (bool yn)
{
	_profile->set_with_toc (yn);
	changed ();
}

void
ExportFormatManager::select_with_mp4chaps (bool yn)
{
	_profile->set_with_mp4chaps (yn);
	changed ();
}

void
ExportFormatManager::select_tagging (bool yn)
{
	_profile->set_tag (yn);
	changed ();
}

void
ExportFormatManager::select_demo_noise_duration (int ms)
{
	// A negative duration becomes 0, and so does a negative interval below.
	_profile->set_demo_noise_duration (std::max (0, ms));
	changed ();
}

void
ExportFormatManager::select_demo_noise_interval (int ms)
{
	_profile->set_demo_noise_interval (std::max (0, ms));
	changed ();
}

void
ExportFormatManager::select_demo_noise_level (int dbfs)
{
	// The level is in dBFS, where 0 is full scale, so positive values are cut to 0: 3 becomes 0
	// and -20 stays.
	_profile->set_demo_noise_level (std::min (0, dbfs));
	changed ();
}

void
ExportFormatManager::set_command (std::string const& c)
{
	_profile->set_command (c);
	changed ();
}
