/*
 * Checks how an export format profile takes its settings, how the manager's lists show what fits
 * together, and what the exported files then hold. Each test takes a profile from the session's
 * export handler and fills it in directly or by selecting entries in an ExportFormatManager, which
 * writes each choice into the profile. The tests then compare signals, entries and profile, or
 * export the profile and read the file back through libsndfile. Expected lengths and sample
 * positions rest on a session rate of 48 kHz.
 */
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sndfile.h>

#include "zelt/xml.h"

#include "velmor/export/export_format_manager.h"
#include "velmor/export/export_handler.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/session/session_metadata.h"

#include "media_fixture.h"

using namespace VELMOR;
typedef ExportFormatBase EFB;

namespace {

class ExportFormatTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		// GoogleTest builds a new fixture object for each test, so this gives every test its own
		// session, and profiles, tracks and the playhead of one test do not reach the next.
		MediaEngineTest::SetUp ();
		new_session ();
	}

	ExportFormatSpecPtr new_profile ()
	{
		// Loops call this once per case, so that choices made for one case do not carry over into
		// the next.
		return _session->get_export_handler ().element_factory ().add_format ();
	}

	/* exports one second of the master bus with the format; the file's path */
	std::string export_with (ExportFormatSpecPtr fmt, std::string const& label)
	{
		// 48000 counts samples at the session rate, whatever rate the profile asks for: a file at
		// 22.05 kHz made from it holds about 22050 frames. An empty path means that no file was
		// written, which the analysis test expects.
		return master_export_file (48000, fmt, "export", label);
	}
};

// Returns the first entry whose name matches exactly. On a miss it returns a default-constructed
// pointer, which tests false, so callers can assert on it or use it as a plain question whether
// this machine offers an encoder.
template <typename L>
typename L::value_type
by_name (L const& list, std::string const& name)
{
	for (auto const& e : list) {
		if (e->name () == name) {
			return e;
		}
	}
	return typename L::value_type ();
}

// Gives the manager's entry for a rate, through which tests both make a choice and read its state.
// A rate that is not listed gives an empty pointer; several callers use the result unchecked, so
// they must ask for listed rates only.
ExportFormatManager::SampleRatePtr
rate_state (ExportFormatManager& m, EFB::SampleRate r)
{
	for (auto const& s : m.get_sample_rates ()) {
		if (s->rate == r) {
			return s;
		}
	}
	return ExportFormatManager::SampleRatePtr ();
}

HasSampleFormat::SampleFormatPtr
sample_format_state (ExportFormatPtr f, EFB::SampleFormat sf)
{
	// Formats without selectable sample formats do not derive from HasSampleFormat, so the cast
	// gives null and the caller gets the same empty pointer as for a sample format the container
	// lacks. The raw pointer stays valid because f holds the object during the search.
	if (HasSampleFormat* h = dynamic_cast<HasSampleFormat*> (f.get ())) {
		for (auto const& s : h->get_sample_formats ()) {
			if (s->format == sf) {
				return s;
			}
		}
	}
	return HasSampleFormat::SampleFormatPtr ();
}

} // namespace

/* The lists hold what this machine writes, and a new manager shows the
 * profile it edits as its selection. */
TEST_F (ExportFormatTest, ListsOfferWhatTheEncodersWriteAndShowTheProfile)
{
	ExportFormatSpecPtr prof = new_profile ();
	// The profile is filled in directly, before any manager exists, so whatever the managers below
	// show as selected has to come from the profile.
	prof->set_format_id (EFB::F_FLAC);
	prof->set_sample_format (EFB::SF_16);
	prof->set_sample_rate (EFB::SR_44_1);
	/* ffmpeg only when the program is there: $PATH holds only a folder
	 * without it, then one with it (whatever the machine has installed) */
	const std::string bin = _dir + "/bin";
	ASSERT_EQ (mkdir (bin.c_str (), 0755), 0);
	// The value is copied into a string because the pointer from getenv may no longer be valid
	// once setenv has changed the variable. An unset PATH is kept as an empty string.
	const std::string path = getenv ("PATH") ? getenv ("PATH") : "";
	setenv ("PATH", bin.c_str (), 1);
	// Builds a new manager on each call, so the list reflects the PATH of that moment. It returns
	// names and not entries, so nothing refers to the manager after it is gone.
	auto offered = [&prof] () {
		std::vector<std::string> names;
		ExportFormatManager m (prof);
		for (auto const& f : m.get_formats ()) {
			names.push_back (f->name ());
		}
		return names;
	};
	const std::vector<std::string> without = offered ();
	// The temporary stream is destroyed at the end of this statement, which writes and closes the
	// file before chmod and the second look. A file made this way has no execute permission of its
	// own, hence the chmod.
	std::ofstream (bin + "/ffmpeg") << "#!/bin/sh\nexit 0\n";
	chmod ((bin + "/ffmpeg").c_str (), 0755);
	const std::vector<std::string> names = offered ();
	// PATH is put back before any check. No ASSERT stands between the two setenv calls that change
	// and restore it, because a failing one would return early and leave later tests with the
	// narrowed PATH.
	setenv ("PATH", path.c_str (), 1);
	EXPECT_EQ (std::find (without.begin (), without.end (), "MP3 (ffmpeg)"), without.end ());
	EXPECT_NE (std::find (names.begin (), names.end (), "MP3 (ffmpeg)"), names.end ());
	// These names must appear in both lists, so their presence cannot depend on the ffmpeg
	// program.
	for (const char* must : { "WAV", "BWF", "AIFF", "FLAC", "Ogg Vorbis" }) {
		EXPECT_NE (std::find (names.begin (), names.end (), must), names.end ()) << must;
		EXPECT_NE (std::find (without.begin (), without.end (), must), without.end ()) << must;
	}

	ExportFormatManager m (prof);

	ASSERT_TRUE (m.get_selected_format ());
	EXPECT_EQ (m.get_selected_format ()->name (), "FLAC");
	ASSERT_TRUE (m.get_selected_sample_rate ());
	EXPECT_EQ (m.get_selected_sample_rate ()->rate, EFB::SR_44_1);
	ASSERT_TRUE (m.get_selected_sample_format ());
	EXPECT_EQ (m.get_selected_sample_format ()->format, EFB::SF_16);
	EXPECT_TRUE (m.is_complete ());

	/* FLAC holds integer samples up to 24 bit only */
	ExportFormatPtr flac = m.get_selected_format ();
	EXPECT_TRUE (sample_format_state (flac, EFB::SF_24));
	// Sample formats the container cannot hold are left out of its list altogether. That differs
	// from an entry that is listed but marked incompatible, as 24 bit is for WAV under CD.
	EXPECT_FALSE (sample_format_state (flac, EFB::SF_Float));
	EXPECT_FALSE (sample_format_state (flac, EFB::SF_32));
}

/* Compatibility of every kind of entry after a few choices. */
TEST_F (ExportFormatTest, CompatibilityFollowsTheChoices)
{
	// One row holds the choices to make and the compatible () state expected afterwards. The maps
	// name only the entries to check; entries left out of a map are not looked at.
	struct Case {
		const char* compatibility; /* selected, or "" */
		const char* quality;       /* selected */
		const char* format;
		EFB::SampleRate rate;
		std::map<std::string, bool> formats;      /* format name -> compatible */
		std::map<EFB::SampleRate, bool> rates;    /* rate -> compatible */
		std::map<EFB::SampleFormat, bool> sample_formats; /* of the chosen format */
	};
	// In the first row CD limits WAV to 16 bit at 44.1 kHz, and 24 bit stays listed but
	// incompatible. In the third, the lossy quality alone rules out WAV and FLAC while the rates
	// stay open. The empty map for Ogg Vorbis means there is no sample format state to compare.
	std::vector<Case> cases = {
		{ "CD", "Any", "WAV", EFB::SR_44_1,
		  { { "WAV", true }, { "FLAC", true }, { "Ogg Vorbis", false } },
		  { { EFB::SR_44_1, true }, { EFB::SR_48, false }, { EFB::SR_96, false } },
		  { { EFB::SF_16, true }, { EFB::SF_24, false }, { EFB::SF_Float, false } } },
		{ "DVD-A", "Any", "FLAC", EFB::SR_96,
		  { { "FLAC", true }, { "AIFF", true }, { "Ogg Vorbis", false } },
		  { { EFB::SR_96, true }, { EFB::SR_192, true }, { EFB::SR_22_05, false } },
		  { { EFB::SF_8, false }, { EFB::SF_16, true }, { EFB::SF_24, true } } },
		{ "", "Lossy compression", "Ogg Vorbis", EFB::SR_48,
		  { { "WAV", false }, { "FLAC", false }, { "Ogg Vorbis", true } },
		  { { EFB::SR_48, true }, { EFB::SR_Session, true } },
		  {} },
		{ "", "Any", "WAV", EFB::SR_192,
		  { { "WAV", true }, { "FLAC", true } },
		  { { EFB::SR_8, true }, { EFB::SR_192, true }, { EFB::SR_Session, true } },
		  { { EFB::SF_16, true }, { EFB::SF_Float, true }, { EFB::SF_Double, true } } },
	};
	// This manager only answers whether Opus is offered. It has a profile of its own, so asking
	// does not influence the cases.
	ExportFormatManager probe (new_profile ());
	if (by_name (probe.get_formats (), "Ogg Opus")) {
		/* the Opus encoder takes a few rates only (and the session runs at 48 kHz) */
		cases.push_back ({ "", "Any", "Ogg Opus", EFB::SR_44_1,
		  { { "Ogg Opus", false }, { "Ogg Vorbis", true }, { "WAV", true } },
		  { { EFB::SR_44_1, false }, { EFB::SR_48, true }, { EFB::SR_Session, true }, { EFB::SR_96, false } },
		  {} });
	}
	for (auto const& c : cases) {
		SCOPED_TRACE (std::string (c.compatibility) + " / " + c.quality + " / " + c.format);
		ExportFormatManager m (new_profile ());
		if (*c.compatibility) {
			ExportFormatCompatibilityPtr comp = by_name (m.get_compatibilities (), c.compatibility);
			ASSERT_TRUE (comp);
			comp->set_selected (true);
		}
		ExportFormatManager::QualityPtr q = by_name (m.get_qualities (), c.quality);
		ASSERT_TRUE (q);
		q->set_selected (true);
		ExportFormatPtr f = by_name (m.get_formats (), c.format);
		ASSERT_TRUE (f);
		f->set_selected (true);
		ASSERT_TRUE (rate_state (m, c.rate));
		rate_state (m, c.rate)->set_selected (true);

		// Expectations are read only after the last choice, since a choice in one list can change
		// the state of entries in the others.
		for (auto const& e : c.formats) {
			// The entry has to exist even where it is expected to be incompatible: such formats
			// stay in the list and only change state.
			ASSERT_TRUE (by_name (m.get_formats (), e.first)) << e.first;
			EXPECT_EQ (by_name (m.get_formats (), e.first)->compatible (), e.second) << e.first;
		}
		for (auto const& e : c.rates) {
			EXPECT_EQ (rate_state (m, e.first)->compatible (), e.second) << e.first;
		}
		for (auto const& e : c.sample_formats) {
			ASSERT_TRUE (sample_format_state (f, e.first)) << e.first;
			EXPECT_EQ (sample_format_state (f, e.first)->compatible (), e.second) << e.first;
		}
		/* one format, one rate selected */
		int selected = 0;
		// Each bool adds 0 or 1, so the sum counts selected entries. Exactly 1 shows that choosing
		// an entry replaces an earlier selection instead of joining it.
		for (auto const& o : m.get_formats ()) {
			selected += o->selected ();
		}
		EXPECT_EQ (selected, 1);
		selected = 0;
		for (auto const& r : m.get_sample_rates ()) {
			selected += r->selected ();
		}
		EXPECT_EQ (selected, 1);
	}
}

/* An incompatible choice is reported: its entry turns incompatible (with a
 * signal), the manager says the format is not complete, and fixing the choice
 * makes it complete again. */
TEST_F (ExportFormatTest, IncompatibleChoicesAreReported)
{
	ExportFormatSpecPtr prof = new_profile ();
	ExportFormatManager m (prof);
	// The vectors keep every value the signals carry, in order, so the test can check the latest
	// state and also that no extra signal came. The connection list is declared after what the
	// handlers write to and is therefore destroyed before it.
	std::vector<bool> complete;
	std::vector<bool> compat_24;
	int descriptions = 0;
	ZELT::ScopedConnectionList cl;
	// The results are read right after each choice with no waiting, so the handlers have to run
	// within the call that makes the change.
	m.CompleteChanged.connect_same_thread (cl, [&] (bool yn) { complete.push_back (yn); });
	m.DescriptionChanged.connect_same_thread (cl, [&] () { ++descriptions; });

	ExportFormatPtr wav = by_name (m.get_formats (), "WAV");
	ASSERT_TRUE (wav);
	// Connected before WAV is selected, so a change of state caused by the first choices would be
	// recorded as well.
	sample_format_state (wav, EFB::SF_24)->CompatibleChanged.connect_same_thread (cl, [&] (bool yn) { compat_24.push_back (yn); });
	wav->set_selected (true);
	sample_format_state (wav, EFB::SF_24)->set_selected (true);
	rate_state (m, EFB::SR_44_1)->set_selected (true);
	// Calling back () on an empty vector is undefined, so the test stops here if no signal has
	// come at all.
	ASSERT_FALSE (complete.empty ());
	EXPECT_TRUE (complete.back ());
	EXPECT_GT (descriptions, 0);
	EXPECT_EQ (prof->format_id (), EFB::F_WAV);
	EXPECT_EQ (prof->sample_format (), EFB::SF_24);

	/* a CD takes 16 bit only */
	by_name (m.get_compatibilities (), "CD")->set_selected (true);
	// Exactly one value shows that the earlier choices of WAV, 24 bit and 44.1 kHz left this
	// entry's state alone, and that choosing CD changed it once.
	EXPECT_EQ (compat_24, std::vector<bool> { false });
	EXPECT_FALSE (complete.back ());
	EXPECT_FALSE (m.is_complete ());

	sample_format_state (wav, EFB::SF_16)->set_selected (true);
	EXPECT_TRUE (complete.back ());
	EXPECT_EQ (prof->sample_format (), EFB::SF_16);
	// Nothing deselects 24 bit by hand; selecting 16 bit has to do it.
	EXPECT_FALSE (sample_format_state (wav, EFB::SF_24)->selected ());

	/* a rate the compatibility does not allow */
	rate_state (m, EFB::SR_48)->set_selected (true);
	// An incompatible rate can still be selected. It takes the place of 44.1 kHz and is marked,
	// and the manager reports the format as incomplete.
	EXPECT_FALSE (rate_state (m, EFB::SR_48)->compatible ());
	EXPECT_FALSE (complete.back ());
	EXPECT_FALSE (rate_state (m, EFB::SR_44_1)->selected ());

	/* no compatibility chosen: anything goes again */
	by_name (m.get_compatibilities (), "CD")->set_selected (false);
	EXPECT_TRUE (rate_state (m, EFB::SR_48)->compatible ());
	// Lifting CD adds the second value, so the list reads false, then true. The extra parentheses
	// keep the macro from splitting its arguments at the comma inside the braces.
	EXPECT_EQ (compat_24, (std::vector<bool> { false, true }));
	EXPECT_TRUE (complete.back ());

	/* float samples take no dither */
	sample_format_state (wav, EFB::SF_Float)->set_selected (true);
	// The result needs no null check, because sample_format_state has just found an entry through
	// the same cast on this object.
	HasSampleFormat* hsf = dynamic_cast<HasSampleFormat*> (wav.get ());
	for (auto const& d : hsf->get_dither_types ()) {
		EXPECT_EQ (d->compatible (), d->type == EFB::D_None) << d->name ();
	}
	EXPECT_EQ (prof->dither_type (), EFB::D_None);

	/* deselecting the format leaves an incomplete profile */
	wav->set_selected (false);
	// Deselecting reaches the profile as F_None, so the profile does not keep a format that no
	// entry shows as selected.
	EXPECT_EQ (prof->format_id (), EFB::F_None);
	EXPECT_FALSE (complete.back ());
}

/* A format profile edited through the manager exports the chosen container,
 * sample format and rate. */
TEST_F (ExportFormatTest, EditedProfileExportsTheChosenFormat)
{
	// major and sub are compared with the two parts of libsndfile's format field, and file_rate
	// with the rate in the file's header. For SR_Session that is the session's 48000.
	struct Case {
		const char* format;
		EFB::SampleFormat sample_format; /* SF_None: the codec's own */
		EFB::SampleRate rate;
		int major;
		int sub;
		int file_rate;
	};
	// BWF is expected as SF_FORMAT_WAV, because a broadcast wave file is a WAV file with an extra
	// chunk. The broadcast check at the end of the loop tells the two apart.
	std::vector<Case> cases = {
		{ "FLAC", EFB::SF_16, EFB::SR_44_1, SF_FORMAT_FLAC, SF_FORMAT_PCM_16, 44100 },
		{ "AIFF", EFB::SF_24, EFB::SR_96, SF_FORMAT_AIFF, SF_FORMAT_PCM_24, 96000 },
		{ "BWF", EFB::SF_32, EFB::SR_Session, SF_FORMAT_WAV, SF_FORMAT_PCM_32, 48000 },
		{ "Ogg Vorbis", EFB::SF_None, EFB::SR_22_05, SF_FORMAT_OGG, SF_FORMAT_VORBIS, 22050 },
	};
	ExportFormatManager probe (new_profile ());
	// Opus and MP3 are tried only where the manager offers them, so a machine without these
	// encoders does not fail the test.
	if (by_name (probe.get_formats (), "Ogg Opus")) {
		cases.push_back ({ "Ogg Opus", EFB::SF_None, EFB::SR_48, SF_FORMAT_OGG, SF_FORMAT_OPUS, 48000 });
	}
	if (by_name (probe.get_formats (), "MP3")) {
		cases.push_back ({ "MP3", EFB::SF_None, EFB::SR_44_1, SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, 44100 });
	}

	for (auto const& c : cases) {
		SCOPED_TRACE (c.format);
		ExportFormatSpecPtr prof = new_profile ();
		{
			// The manager lives only in this block, so the export below depends on what reached
			// the profile and not on a manager that is still open.
			ExportFormatManager m (prof);
			ExportFormatPtr f = by_name (m.get_formats (), c.format);
			ASSERT_TRUE (f);
			f->set_selected (true);
			// Rows with SF_None select no sample format, so set_selected is not called on an entry
			// that may not exist.
			if (c.sample_format != EFB::SF_None) {
				sample_format_state (f, c.sample_format)->set_selected (true);
			}
			rate_state (m, c.rate)->set_selected (true);
			m.set_name (std::string ("edited ") + c.format);
			ASSERT_TRUE (m.is_complete ());
		}
		EXPECT_EQ (prof->name (), std::string ("edited ") + c.format);
		const std::string path = export_with (prof, std::string ("f-") + c.format);
		ASSERT_FALSE (path.empty ());
		SF_INFO info;
		// libsndfile expects the format field to be 0 when a file is opened for reading, and fills
		// the structure in itself.
		memset (&info, 0, sizeof (info));
		SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
		ASSERT_TRUE (sf) << path;
		EXPECT_EQ (info.format & SF_FORMAT_TYPEMASK, c.major);
		EXPECT_EQ (info.format & SF_FORMAT_SUBMASK, c.sub);
		EXPECT_EQ (info.samplerate, c.file_rate);
		EXPECT_EQ (info.channels, 2);
		// One second of session audio should give file_rate frames. For 44100 the tolerance is 441
		// frames, a hundredth of a second, which leaves room for what rate conversion or a codec
		// adds or drops at the ends.
		EXPECT_NEAR ((double) info.frames, 48000.0 * c.file_rate / 48000.0, c.file_rate / 100.0);
		if (std::string (c.format) == "BWF") {
			SF_BROADCAST_INFO bi;
			memset (&bi, 0, sizeof (bi));
			// libsndfile answers SF_TRUE only when the file has broadcast information, so this
			// separates a BWF from a plain WAV.
			EXPECT_EQ (sf_command (sf, SFC_GET_BROADCAST_INFO, &bi, sizeof (bi)), SF_TRUE);
			EXPECT_STREQ (bi.originator, "Praxel");
		}
		sf_close (sf);
	}
}

/* A format without a file format that analyses writes nothing and still
 * delivers the analysis. */
TEST_F (ExportFormatTest, AnalysisOnlyWritesNoFile)
{
	ExportFormatSpecPtr prof = new_profile ();
	prof->set_format_id (EFB::F_None);
	// Analysis is what makes a profile with F_None complete. Without it, as the test of
	// incompatible choices shows, losing the format leaves the profile incomplete.
	prof->set_analyse (true);
	ASSERT_TRUE (prof->is_complete ());
	EXPECT_EQ (export_with (prof, "analysis"), "");
	EXPECT_EQ (_session->get_export_status ()->result_map.size (), 1u);
	// Looks for a file under the export's name as well, in case one was written although no path
	// was returned.
	EXPECT_TRUE (MediaTest::read_sound_file (_dir + "/export/analysis_span").empty ());
}

/* An export started with master record engaged and a track armed makes no
 * take: the export's roll plays the session, it does not record over it. */
TEST_F (ExportFormatTest, AnExportWithRecordEngagedRecordsNothing)
{
	// One second at a constant 0.25 gives every sample away from the ends a known value.
	track_playing ({ std::vector<float> (48000, 0.25f) }, "played");
	std::shared_ptr<AudioTrack> armed = _session->new_audio_track (1, 2, 0, 1, "armed", PresentationInfo::max_order).front ();
	armed->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (armed->record_enabled ());
	// A take needs both an armed track and record engaged on the session. Both are in place before
	// the export starts, so its roll would be the one to record.
	_session->maybe_enable_record ();
	ASSERT_EQ (_session->record_status (), Session::Enabled);
	// Read after the tracks are set up, so only undo steps added by the export could change it.
	const uint32_t depth = _session->undo_depth ();

	ExportFormatSpecPtr prof = new_profile ();
	prof->set_format_id (EFB::F_WAV);
	// Float samples at the session rate keep rounding and rate conversion out of the comparison
	// below.
	prof->set_sample_format (EFB::SF_Float);
	prof->set_sample_rate (EFB::SR_Session);
	const std::string path = export_with (prof, "armed");
	ASSERT_FALSE (path.empty ());
	std::vector<std::vector<float>> d = MediaTest::read_sound_file (path);
	ASSERT_FALSE (d.empty ());
	// Sample 24000 is the middle of the second, far from any fade at the region's ends.
	EXPECT_NEAR (d[0][24000], 0.25f, 0.01f) << "the export does not hold what the session plays";

	// Some more cycles run first, so that a take completed only after the export's end would show
	// up too.
	run_cycles (10);
	EXPECT_TRUE (armed->playlist ()->region_list ().empty ()) << "the export recorded a take";
	EXPECT_EQ (_session->undo_depth (), depth);
	EXPECT_EQ (_session->record_status (), Session::Disabled);
	/* the track stays armed for the next recording */
	EXPECT_TRUE (armed->record_enabled ());
}

/* Every option the editor sets lands in the profile, and survives the
 * profile's state (a saved format profile). */
TEST_F (ExportFormatTest, OptionsReachTheProfileAndItsState)
{
	ExportFormatSpecPtr prof = new_profile ();
	{
		ExportFormatManager m (prof);
		m.set_name ("Web preview");
		m.select_src_quality (EFB::SRC_Linear);
		m.select_codec_quality (80);
		m.select_normalize (true);
		m.select_normalize_loudness (true);
		m.select_tp_limiter (true);
		m.select_normalize_lufs (-16.f);
		m.select_normalize_dbtp (-2.f);
		// Only the beginning is trimmed. The later check that trim_end () is false shows that the
		// two switches are kept apart, as with_toc () does for the cue option.
		m.select_trim_beginning (true);
		AnyTime head;
		head.type = AnyTime::Seconds;
		head.seconds = 0.5;
		m.select_silence_beginning (head);
		// Only samples is set here, so the tail is given as a sample count, while the head above
		// is given in seconds.
		AnyTime tail;
		tail.samples = 1200;
		m.select_silence_end (tail);
		m.select_with_cue (true);
		m.select_with_mp4chaps (true);
		m.select_demo_noise_duration (500);
		m.select_demo_noise_interval (15000);
		m.select_demo_noise_level (-20);
		m.set_command ("notify-send \"%n\" %f");
	}
	// 0.5 seconds at 48000 samples per second come to 24000, while the tail's 1200 samples pass
	// through unchanged.
	EXPECT_EQ (prof->silence_beginning (), 24000);
	EXPECT_EQ (prof->silence_end (), 1200);

	// The caller owns the returned node, hence the delete. It happens before the checks, so the
	// copy must hold its own values and cannot lean on the node.
	XMLNode& state = prof->get_state ();
	ExportFormatSpecification copy (*_session, state);
	delete &state;
	EXPECT_EQ (copy.name (), "Web preview");
	EXPECT_EQ (copy.src_quality (), EFB::SRC_Linear);
	EXPECT_EQ (copy.codec_quality (), 80);
	EXPECT_TRUE (copy.normalize () && copy.normalize_loudness () && copy.use_tp_limiter ());
	EXPECT_FLOAT_EQ (copy.normalize_lufs (), -16.f);
	EXPECT_FLOAT_EQ (copy.normalize_dbtp (), -2.f);
	EXPECT_TRUE (copy.trim_beginning ());
	EXPECT_FALSE (copy.trim_end ());
	// The saved state keeps the time as 0.5 seconds and does not store it as 24000 samples,
	// although silence_beginning () still answers in samples.
	EXPECT_EQ (copy.silence_beginning_time ().type, AnyTime::Seconds);
	EXPECT_DOUBLE_EQ (copy.silence_beginning_time ().seconds, 0.5);
	EXPECT_EQ (copy.silence_beginning (), 24000);
	EXPECT_EQ (copy.silence_end (), 1200);
	EXPECT_TRUE (copy.with_cue ());
	EXPECT_FALSE (copy.with_toc ());
	EXPECT_TRUE (copy.with_mp4chaps ());
	EXPECT_EQ (copy.demo_noise_duration (), 500);
	EXPECT_EQ (copy.demo_noise_interval (), 15000);
	EXPECT_EQ (copy.demo_noise_level (), -20);
	EXPECT_EQ (copy.command (), "notify-send \"%n\" %f");
}

/* A format that goes by the name of its settings (the copy of "WAV 24 bit"
 * too) takes the name of the new ones when its file or sample format is
 * changed; a name the user gave it stays whatever is chosen. */
TEST_F (ExportFormatTest, AFormatNamedAfterItsSettingsFollowsThem)
{
	ExportFormatSpecPtr wav = new_profile ();
	{
		ExportFormatManager m (wav);
		by_name (m.get_formats (), "WAV")->set_selected (true);
		sample_format_state (by_name (m.get_formats (), "WAV"), EFB::SF_24)->set_selected (true);
	}
	// Set to the very text that the settings would give, which is what makes the profile, and the
	// copy made from it, count as named after its settings.
	wav->set_name ("WAV 24 bit");
	// Passing true adds " (copy)" to the name. The second profile starts from the same settings
	// but gets a name that no settings would produce.
	ExportFormatSpecPtr copy (new ExportFormatSpecification (*wav, true));
	EXPECT_EQ (copy->name (), "WAV 24 bit (copy)");
	ExportFormatSpecPtr own (new ExportFormatSpecification (*wav, false));
	own->set_name ("Web preview");

	struct Step {
		const char* format;
		EFB::SampleFormat sample_format;
		const char* copy_name;
	};
	// The steps build on each other within one manager. FLAC with SF_None keeps the 24 bit left
	// over from WAV, hence "FLAC 24 bit"; Ogg Vorbis has no sample format to name, so its name is
	// the format alone even after float.
	const Step steps[] = {
		{ "FLAC", EFB::SF_None, "FLAC 24 bit" },
		{ "FLAC", EFB::SF_16, "FLAC 16 bit" },
		{ "AIFF", EFB::SF_Float, "AIFF float" },
		{ "Ogg Vorbis", EFB::SF_None, "Ogg Vorbis" },
	};
	for (ExportFormatSpecPtr spec : { copy, own }) {
		ExportFormatManager m (spec);
		int renamed = 0;
		ZELT::ScopedConnection c;
		m.NameChanged.connect_same_thread (c, [&renamed] () { ++renamed; });
		for (Step const& st : steps) {
			SCOPED_TRACE (st.copy_name);
			ExportFormatPtr f = by_name (m.get_formats (), st.format);
			ASSERT_TRUE (f);
			f->set_selected (true);
			if (st.sample_format != EFB::SF_None) {
				sample_format_state (f, st.sample_format)->set_selected (true);
			}
			// Comparing the pointers tells which of the two profiles this round edits.
			EXPECT_EQ (spec->name (), spec == copy ? std::string (st.copy_name) : std::string ("Web preview"));
		}
		/* the dialog hears of each renaming, and of none for the user's name */
		EXPECT_EQ (renamed > 0, spec == copy);
	}
}

/* The preview watermark: bursts of noise at the chosen level, the first a
 * third of the interval in. */
TEST_F (ExportFormatTest, WatermarkAddsNoiseBursts)
{
	ExportFormatSpecPtr prof = new_profile ();
	prof->set_format_id (EFB::F_WAV);
	prof->set_sample_format (EFB::SF_Float);
	prof->set_sample_rate (EFB::SR_Session);
	// Duration and interval are in milliseconds. The first burst starts at 300 / 3 = 100 ms and
	// lasts 100 ms, and the next ones start at 400 and 700 ms.
	prof->set_demo_noise_duration (100);
	prof->set_demo_noise_interval (300);
	prof->set_demo_noise_level (-20);
	const std::string path = export_with (prof, "watermark");
	std::vector<std::vector<float>> d = MediaTest::read_sound_file (path);
	// peak () indexes both channels without checking bounds, so the test stops here unless the
	// file has two channels of a full second.
	ASSERT_EQ (d.size (), 2u);
	ASSERT_EQ (d[0].size (), 48000u);
	// At 48 kHz a millisecond has 48 samples, so peak (100, 200) covers samples 4800 to 9599 of
	// both channels. The end is excluded, so adjoining windows share no sample.
	auto peak = [&] (int from_ms, int to_ms) {
		float p = 0;
		for (int i = from_ms * 48; i < to_ms * 48; ++i) {
			p = std::max (p, std::max (fabsf (d[0][i]), fabsf (d[1][i])));
		}
		return p;
	};
	/* the session is silent: all there is, is the watermark */
	EXPECT_EQ (peak (0, 100), 0.f);
	// A level of -20 dB is a factor of 0.1, which caps the burst. Asking for more than half of
	// that shows noise at about the chosen level and not just a trace.
	EXPECT_GT (peak (100, 200), 0.05f);
	EXPECT_LE (peak (100, 200), 0.1f);
	EXPECT_EQ (peak (200, 400), 0.f);
	EXPECT_GT (peak (400, 500), 0.05f);
	EXPECT_EQ (peak (500, 700), 0.f);
	EXPECT_GT (peak (700, 800), 0.05f);
}

/* Dither on silence: whole steps of the target format, centred on zero,
 * within a few steps, and none without dither. */
TEST_F (ExportFormatTest, DitherIsSmallCentredNoise)
{
	struct Case {
		EFB::DitherType type;
		float max_steps;
		bool noise; /* rectangular noise of one step rounds away on exact silence */
	};
	// Triangular dither spans one step to either side of zero, so rounded silence gives -1, 0 or
	// 1. Shaped dither feeds the rounding error back and can reach further, hence its wider limit.
	const Case cases[] = { { EFB::D_None, 0.f, false }, { EFB::D_Rect, 1.f, false }, { EFB::D_Tri, 1.f, true }, { EFB::D_Shaped, 4.f, true } };
	for (auto const& c : cases) {
		SCOPED_TRACE (EFB::dither_type_name (c.type));
		ExportFormatSpecPtr prof = new_profile ();
		prof->set_format_id (EFB::F_WAV);
		prof->set_sample_format (EFB::SF_16);
		prof->set_sample_rate (EFB::SR_Session);
		prof->set_dither_type (c.type);
		std::vector<std::vector<float>> d = MediaTest::read_sound_file (export_with (prof, "dither-" + EFB::dither_type_name (c.type)));
		ASSERT_EQ (d.size (), 2u);
		double sum = 0, sq = 0;
		float worst = 0;
		size_t n = 0;
		for (auto const& ch : d) {
			for (float v : ch) {
				// A 16 bit value is read as the integer divided by 32768, so this gives back the
				// step count. Scaling by a power of two is exact in float, which allows the exact
				// comparison with rintf.
				const float steps = v * 32768.f;
				EXPECT_EQ (steps, rintf (steps));
				worst = std::max (worst, fabsf (steps));
				sum += steps;
				sq += steps * steps;
				++n;
			}
		}
		EXPECT_LE (worst, c.max_steps);
		EXPECT_NEAR (sum / n, 0.0, 0.05);
		// The mean is near zero with or without noise, so the mean square decides. Triangular
		// dither rounds to a whole step about a quarter of the time, giving roughly 0.25, well
		// over 0.05.
		if (c.noise) {
			EXPECT_GT (sq / n, 0.05);
		} else {
			EXPECT_EQ (sq, 0.0);
		}
	}
}

/* Tagging writes the session's metadata into formats that carry it. */
TEST_F (ExportFormatTest, TaggedFilesCarryTheSessionMetadata)
{
	SessionMetadata* md = SessionMetadata::Metadata ();
	md->set_value ("artist", "Tag Artist");
	md->set_value ("title", "Tag Title");
	const char* const formats[] = { "WAV", "FLAC", "Ogg Vorbis" };
	for (const char* name : formats) {
		// Both rounds share the same metadata and differ only in the flag, so an artist in the
		// untagged file would show that the flag has no effect.
		for (bool tag : { true, false }) {
			SCOPED_TRACE (std::string (name) + (tag ? " tagged" : " untagged"));
			ExportFormatSpecPtr prof = new_profile ();
			{
				ExportFormatManager m (prof);
				ExportFormatPtr f = by_name (m.get_formats (), name);
				ASSERT_TRUE (f);
				EXPECT_TRUE (f->supports_tagging ());
				f->set_selected (true);
				rate_state (m, EFB::SR_Session)->set_selected (true);
				m.select_tagging (tag);
			}
			const std::string path = export_with (prof, std::string ("tag-") + name + (tag ? "-on" : "-off"));
			SF_INFO info;
			memset (&info, 0, sizeof (info));
			SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
			ASSERT_TRUE (sf) << path;
			// libsndfile returns null for a string the file lacks, which is replaced by an empty
			// string for the comparison. The pointers belong to the open file and must be used
			// before sf_close.
			const char* artist = sf_get_string (sf, SF_STR_ARTIST);
			const char* title = sf_get_string (sf, SF_STR_TITLE);
			if (tag) {
				EXPECT_STREQ (artist ? artist : "", "Tag Artist");
				EXPECT_STREQ (title ? title : "", "Tag Title");
			} else {
				EXPECT_FALSE (artist);
			}
			sf_close (sf);
		}
	}
	// The metadata is reached through a static call and not through this test's session, so it is
	// cleared for the tests that follow.
	md->set_value ("artist", "");
	md->set_value ("title", "");
}

/* An export rolls the transport through its range; afterwards the playhead
 * is where the user left it, not past the range. */
TEST_F (ExportFormatTest, ThePlayheadReturnsWhereItWasAfterAnExport)
{
	// 240000 samples lies outside the exported range of 48000 to 96000, so a playhead left at
	// either end of the range cannot pass for the old position.
	const samplepos_t left_at = 5 * 48000;
	_session->request_locate (left_at, false, MustStop);
	// The locate may still be under way when the request returns. Without the wait, the export
	// could start from another position and return to that one.
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () == left_at; }, 5000));

	ExportFormatSpecPtr fmt = new_profile ();
	fmt->set_format_id (EFB::F_WAV);
	fmt->set_sample_format (EFB::SF_16);
	fmt->set_sample_rate (EFB::SR_48);
	ASSERT_TRUE (start_master_export (48000, 96000, fmt, "export", "range"));
	ASSERT_TRUE (_session->get_export_handler ().wait_until_finished (120000));
	EXPECT_FALSE (_session->get_export_status ()->errors ()) << _session->get_export_status ()->error_message ();
	EXPECT_EQ (_session->transport_sample (), left_at);
	// Checked besides the position, because a transport that still rolls could be at the right
	// sample only in passing.
	EXPECT_FALSE (_session->transport_rolling ());
}
