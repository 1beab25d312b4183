/*
 * Checks how export settings are kept and found again: first a preset as a file of its own, then
 * the profile manager on a running session, then the quick export that works through such a
 * manager. The preset tests need no session, while the others share a fixture that opens one
 * before each test. Most of those set values through one manager, end its scope or save its
 * profile, and read the values back through a second one. State passes between managers through
 * the session and through files on disk, so the inner scopes and the order of saves are part of
 * what is tested.
 */
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <stdexcept>

#include "zelt/file_utils.h"
#include "zelt/xml.h"

#include "velmor/export/export_handler.h"
#include "velmor/export/export_preset.h"
#include "velmor/export/export_profile_manager.h"
#include "velmor/session/location.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/media/session_media.h"
#include "velmor/export/simple_export.h"

#include "media_fixture.h"

using namespace VELMOR;
using Temporal::timepos_t;

namespace {

// The names come back sorted because readdir() promises no order and a caller compares the result
// with an exact list. A directory that cannot be opened gives an empty list, just as an empty one
// does.
std::vector<std::string>
files_in (std::string const& dir)
{
	std::vector<std::string> r;
	if (DIR* d = opendir (dir.c_str ())) {
		while (struct dirent* e = readdir (d)) {
			const std::string n = e->d_name;
			if (n != "." && n != "..") {
				r.push_back (n);
			}
		}
		closedir (d);
	}
	std::sort (r.begin (), r.end ());
	return r;
}

// Opening the stream truncates the file, so a path written repeatedly holds just the latest text.
// The stream is closed when the function returns, so a load straight afterwards reads the whole
// text.
void
write_text (std::string const& path, std::string const& text)
{
	std::ofstream f (path);
	f << text;
}

// Names that must be refused by the name check as well as by the manager's save_preset() and
// new_preset(): the empty name, the two directory entries, separators of both kinds, and control
// characters including DEL (0x7f).
const char* const bad_names[] = { "", ".", "..", "a/b", "/abs", "..\\up", "tab\there", "new\nline", "bell\a", "del\x7f" };

}

/* ---- presets on their own */

TEST (ExportPresetTest, SavedPresetReadsBackEqualAndFilesAreReplacedWhole)
{
	const std::string dir = MediaTest::make_temp_dir ("preset");
	// The colon, the comma and the two-byte UTF-8 letter can stay in the name because the file is
	// named after the id.
	ExportPreset p ("Mastering: 24 bit, 48 kHz \xc3\xbc");
	XMLNode profile ("ExportProfile");
	XMLNode* f = profile.add_child ("FormatState");
	f->set_property ("format-id", std::string ("1234"));
	XMLNode* n = profile.add_child ("FilenameState")->add_child ("ExportFilename");
	// Angle brackets, ampersand and quotes must be escaped when the XML is written and restored
	// when it is read, or the comparison of the two trees below fails.
	n->set_property ("label", std::string ("a <b> & \"c\""));
	p.set_profile (profile);
	ASSERT_TRUE (p.save (dir));
	EXPECT_EQ (p.path (), dir + "/" + p.id () + ".preset");

	ExportPresetPtr q = ExportPreset::load (p.path ());
	ASSERT_TRUE (q);
	EXPECT_EQ (q->id (), p.id ());
	EXPECT_EQ (q->name (), p.name ());
	ASSERT_TRUE (q->profile ());
	// Both sides are dereferenced, so the trees are compared by content; the loaded profile is a
	// different object from the local one.
	EXPECT_TRUE (*q->profile () == profile);
	EXPECT_TRUE (*q == p);

	/* renamed and saved again: the one file now holds the new name, no temporary files are left */
	ASSERT_TRUE (p.set_name ("Renamed"));
	// Equality takes in the name: q still holds the old one, so the two differ although their id
	// is the same.
	EXPECT_FALSE (*q == p);
	ASSERT_TRUE (p.save (dir));
	EXPECT_EQ (files_in (dir), std::vector<std::string> { p.id () + ".preset" });
	q = ExportPreset::load (p.path ());
	ASSERT_TRUE (q);
	EXPECT_EQ (q->name (), "Renamed");

	/* files that are not presets are refused */
	const std::string junk = dir + "/junk.preset";
	// Each text comes a step closer to a preset: no XML, a different root element, the right root
	// with an id that is not a UUID, and last a UUID-shaped id with a name that valid_name()
	// refuses.
	const char* const junk_texts[] = {
		"not xml at all",
		"<?xml version=\"1.0\"?><Session/>",
		"<?xml version=\"1.0\"?><ExportPreset id=\"x\" name=\"n\"/>",
		"<?xml version=\"1.0\"?><ExportPreset id=\"6f1c2a3e-0d5b-4c1a-9e2f-0a1b2c3d4e5f\" name=\"a/b\"/>",
	};
	for (const char* t : junk_texts) {
		write_text (junk, t);
		EXPECT_FALSE (ExportPreset::load (junk)) << t;
	}
	EXPECT_TRUE (p.remove_file ());
	EXPECT_FALSE (ZELT::is_regular_file (dir + "/" + p.id () + ".preset"));
	MediaTest::remove_tree (dir);
}

TEST (ExportPresetTest, NamesWithPathSeparatorsOrControlCharactersAreRefused)
{
	for (const char* bad : bad_names) {
		EXPECT_FALSE (ExportPreset::valid_name (bad)) << bad;
	}
	// Near misses that must pass: dots followed by other text, a colon, a minus sign, and UTF-8
	// letters. The bytes of those letters are negative where plain char is signed, so a bare "less
	// than 0x20" test would wrongly take them for control characters.
	const char* const good[] = { "CD", "Web: -16 LUFS", "..dots", "a.b", "\xc3\xa9t\xc3\xa9", "name with spaces" };
	for (const char* g : good) {
		EXPECT_TRUE (ExportPreset::valid_name (g)) << g;
	}
	ExportPreset p ("Good");
	EXPECT_FALSE (p.set_name ("../../etc/evil"));
	EXPECT_EQ (p.name (), "Good");
	// A constructor has no result to refuse with, so a bad name is replaced by "Preset", whereas
	// set_name() above returns false and leaves the old name in place.
	ExportPreset q ("a/b");
	EXPECT_EQ (q.name (), "Preset");
}

/* ---- the profile manager and the quick export on a running engine */

namespace {

// Each test starts with a new session that has no session range yet. A test that needs something
// to export calls session_with_track() first.
class ExportProfileTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ();
	}

	/* a stereo track over [0, n) and the session range over it */
	std::vector<std::vector<float>> session_with_track (samplecnt_t n)
	{
		std::vector<std::vector<float>> d { MediaTest::test_signal (n, 48000, 71, 0.3f), MediaTest::test_signal (n, 48000, 72, 0.3f) };
		_track = track_playing (d, "t");
		_session->maybe_update_session_range (timepos_t (0), timepos_t (n));
		// EXPECT and not ASSERT: the fatal macros return without a value, which does not compile
		// in a function that returns one.
		EXPECT_TRUE (_session->locations ()->session_range_location ());
		return d;
	}

	// Holds a reference to the track beyond session_with_track(), so a test that closes the
	// session has to reset this as well.
	std::shared_ptr<AudioTrack> _track;
};

}

TEST_F (ExportProfileTest, ListsAreUninitialisedUntilTheProfileIsLoaded)
{
	ExportProfileManager m (*_session, ExportProfileManager::RegularExport);
	// Caught by hand because the message is compared too; EXPECT_THROW checks no more than the
	// type.
	try {
		m.get_timespans ();
		FAIL () << "no exception";
	} catch (std::runtime_error const& e) {
		EXPECT_STREQ (e.what (), "Programming error: Uninitialized list in ExportProfileManager");
	}
	EXPECT_THROW (m.get_formats (), std::runtime_error);
	EXPECT_THROW (m.get_filenames (), std::runtime_error);
	EXPECT_THROW (m.get_channel_configs (), std::runtime_error);
	EXPECT_THROW (m.prepare_for_export (), std::runtime_error);
	m.load_profile ();
	EXPECT_EQ (m.get_timespans ().size (), 1u);
	EXPECT_EQ (m.get_formats ().size (), 1u);
	EXPECT_EQ (m.get_filenames ().size (), 1u);
	// Fatal on a wrong size, since front() on an empty list is undefined.
	ASSERT_EQ (m.get_channel_configs ().size (), 1u);
	/* the default channels are the master's outputs */
	EXPECT_EQ (m.get_channel_configs ().front ()->config->get_n_chans (), 2u);
	/* no session range yet: nothing to export, and the manager says so */
	EXPECT_TRUE (m.get_timespans ().front ()->timespans->empty ());
	std::shared_ptr<ExportProfileManager::Warnings> w = m.get_warnings ();
	EXPECT_EQ (w->errors, std::list<std::string> { "No timespan has been selected!" });
	// The same exception type as before load_profile(), but for another reason: the lists exist
	// now, and it is the missing timespan that stops the export.
	EXPECT_THROW (m.prepare_for_export (), std::runtime_error);
}

TEST_F (ExportProfileTest, ProfileSurvivesSavingAndReloadingTheSession)
{
	session_with_track (20000);
	Location* verse = new Location (*_session, timepos_t (1000), timepos_t (9000), "verse", Location::IsRangeMarker);
	_session->locations ()->add (verse);
	// The ids are kept as text so that they can be compared after the session is closed, without
	// touching the old objects.
	const std::string verse_id = verse->id ().to_s ();
	std::string format_id;
	{
		ExportProfileManager m (*_session, ExportProfileManager::RegularExport);
		m.load_profile ();
		ExportProfileManager::TimespanStatePtr st = m.get_timespans ().front ();
		/* the session range by default */
		ASSERT_EQ (st->timespans->size (), 1u);
		EXPECT_EQ (st->timespans->front ()->get_start (), 0);
		EXPECT_EQ (st->timespans->front ()->get_end (), 20000);
		/* the verse instead, in real time, shown as bars and beats */
		auto v = std::find (st->ranges->begin (), st->ranges->end (), verse);
		// Must be fatal, because the iterator is dereferenced below. The list holds Location
		// pointers, so the search compares addresses.
		ASSERT_NE (v, st->ranges->end ());
		ExportTimespanPtr ts = _session->get_export_handler ().element_factory ().add_timespan ();
		ts->set_range ((*v)->start_sample (), (*v)->end_sample ());
		ts->set_name ((*v)->name ());
		// Ties the timespan to its marker by id; after the reload this is compared with verse_id.
		ts->set_range_id (m.range_id (*v));
		ts->set_realtime (true);
		// Without the clear, the default session range would stay beside the verse, and the
		// reloaded profile would hold two timespans instead of one.
		st->timespans->clear ();
		st->timespans->push_back (ts);
		st->time_format = ExportProfileManager::BBT;

		ExportFormatSpecPtr fmt = m.get_new_format (ExportFormatSpecPtr ());
		fmt->set_name ("FLAC 16");
		fmt->set_format_id (ExportFormatBase::F_FLAC);
		fmt->set_sample_format (ExportFormatBase::SF_16);
		ASSERT_FALSE (m.save_format_to_disk (fmt).empty ());
		format_id = fmt->id ().to_s ();
		// Saving the format to disk does not select it; the profile takes its format from this
		// pointer.
		m.get_formats ().front ()->format = fmt;

		ExportFilenamePtr fn = m.get_filenames ().front ()->filename;
		fn->set_label ("final");
		fn->include_session = true;

		ExportChannelConfigPtr cc = m.get_channel_configs ().front ()->config;
		// The two master outputs registered by default have to go first, or the count after the
		// reload would be 2 + 2 = 4 instead of the track's 2.
		cc->clear_channels ();
		std::list<ExportChannelPtr> chans;
		RouteExportChannel::create_from_route (chans, _track);
		for (auto const& c : chans) {
			cc->register_channel (c);
		}
		cc->set_split (true);
		/* closing the dialog keeps its settings in the session */
	}
	// The inner scope has to end before this call. Nothing above calls save_profile(), so it is
	// the manager's destruction that hands its settings to the session, and save_state() then
	// writes them out.
	ASSERT_EQ (_session->save_state (), 0);
	// Session, track and regions of the first run are all let go before the session is opened
	// again, so what is checked below comes from the saved state and not from objects left in
	// memory. The regions need a call of their own because the factory's functions are static and
	// not tied to the session object.
	_session.reset ();
	_track.reset ();
	RegionFactory::delete_all_regions ();
	new_session ();

	ExportProfileManager m (*_session, ExportProfileManager::RegularExport);
	m.load_profile ();
	ExportProfileManager::TimespanStatePtr st = m.get_timespans ().front ();
	EXPECT_EQ (st->time_format, ExportProfileManager::BBT);
	ASSERT_EQ (st->timespans->size (), 1u);
	ExportTimespanPtr ts = st->timespans->front ();
	EXPECT_EQ (ts->range_id (), verse_id);
	EXPECT_EQ (ts->name (), "verse");
	EXPECT_EQ (ts->get_start (), 1000);
	EXPECT_EQ (ts->get_end (), 9000);
	EXPECT_TRUE (ts->realtime ());

	ASSERT_EQ (m.get_formats ().size (), 1u);
	ExportFormatSpecPtr fmt = m.get_formats ().front ()->format;
	ASSERT_TRUE (fmt);
	EXPECT_EQ (fmt->id ().to_s (), format_id);
	EXPECT_EQ (fmt->name (), "FLAC 16");
	EXPECT_EQ (fmt->format_id (), ExportFormatBase::F_FLAC);
	EXPECT_EQ (fmt->sample_format (), ExportFormatBase::SF_16);

	ExportFilenamePtr fn = m.get_filenames ().front ()->filename;
	EXPECT_EQ (fn->get_label (), "final");
	EXPECT_TRUE (fn->include_session);
	// No folder was set above, so the session's own export directory is expected.
	EXPECT_EQ (fn->get_folder (), _session->session_directory ().export_path ());

	ExportChannelConfigPtr cc = m.get_channel_configs ().front ()->config;
	EXPECT_TRUE (cc->get_split ());
	ASSERT_EQ (cc->get_n_chans (), 2u);
	EXPECT_EQ (cc->get_channels ().front ()->name (), "t 1");
	EXPECT_EQ (cc->get_channels ().back ()->name (), "t 2");

	/* each kind of export keeps its own settings */
	ExportProfileManager r (*_session, ExportProfileManager::RangeExport);
	r.load_profile ();
	ASSERT_EQ (r.get_timespans ().front ()->timespans->size (), 1u);
	EXPECT_EQ (r.get_timespans ().front ()->timespans->front ()->get_end (), 20000);
	EXPECT_EQ (r.get_channel_configs ().front ()->config->get_n_chans (), 2u);
	// The channel count is 2 for the master as well as for the track, so the split flag is what
	// shows that the regular export's channel settings did not leak into this kind.
	EXPECT_FALSE (r.get_channel_configs ().front ()->config->get_split ());

	/* the format profile is gone: the state still loads, without a format, and the export is refused */
	m.remove_format_profile (fmt);
	ExportProfileManager g (*_session, ExportProfileManager::RegularExport);
	g.load_profile ();
	EXPECT_FALSE (g.get_formats ().front ()->format);
	std::shared_ptr<ExportProfileManager::Warnings> w = g.get_warnings ();
	EXPECT_NE (std::find (w->errors.begin (), w->errors.end (), "No format selected!"), w->errors.end ());
	EXPECT_THROW (g.prepare_for_export (), std::runtime_error);
}

/* A format that no file keeps (the built-in default a new user starts
 * with) comes back with the profile: the dialog opened again has it. */
TEST_F (ExportProfileTest, AFormatNoFileKeepsComesBackWithTheProfile)
{
	session_with_track (4800);
	std::string id;
	{
		ExportProfileManager m (*_session, ExportProfileManager::StemExport);
		m.load_profile ();
		// Comes straight from the element factory and is not passed to save_format_to_disk(), so
		// the profile saved below has to carry the whole format and not just its id.
		ExportFormatSpecPtr unsaved = _session->get_export_handler ().element_factory ().add_format ();
		unsaved->set_name ("never saved");
		unsaved->set_format_id (ExportFormatBase::F_FLAC);
		unsaved->set_sample_format (ExportFormatBase::SF_16);
		unsaved->set_sample_rate (ExportFormatBase::SR_Session);
		m.get_formats ().front ()->format = unsaved;
		id = unsaved->id ().to_s ();
		m.save_profile ();
	}
	ExportProfileManager again (*_session, ExportProfileManager::StemExport);
	again.load_profile ();
	ExportFormatSpecPtr back = again.get_formats ().front ()->format;
	ASSERT_TRUE (back) << "the format did not come back";
	EXPECT_EQ (back->id ().to_s (), id);
	EXPECT_EQ (back->name (), "never saved");
	EXPECT_EQ (back->format_id (), ExportFormatBase::F_FLAC);
	/* and it is in the list the page offers */
	std::shared_ptr<ExportProfileManager::FormatList const> list = again.format_list ();
	// The search compares shared pointers: the list must hold the very object the state selected,
	// not an equal copy.
	EXPECT_NE (std::find (list->begin (), list->end (), back), list->end ());
	std::shared_ptr<ExportProfileManager::Warnings> w = again.get_warnings ();
	EXPECT_EQ (std::find (w->errors.begin (), w->errors.end (), "No format selected!"), w->errors.end ());
}

/* A format kept in the session's state (no file of the user's keeps it)
 * comes back without a command to run after the export: a session may come
 * from anyone. The user's own format keeps its command. */
TEST_F (ExportProfileTest, AFormatKeptInTheSessionBringsNoCommandWithIt)
{
	session_with_track (4800);
	// The command would create this file if it ran, so its absence after the export shows that it
	// did not.
	const std::string pwned = _dir + "/PWNED";
	const std::string command = "/bin/sh -c 'id > " + pwned + "'";
	auto format_with_command = [&] (std::string const& name) {
		ExportFormatSpecPtr f = _session->get_export_handler ().element_factory ().add_format ();
		f->set_name (name);
		f->set_format_id (ExportFormatBase::F_WAV);
		f->set_sample_format (ExportFormatBase::SF_16);
		f->set_sample_rate (ExportFormatBase::SR_Session);
		f->set_command (command);
		return f;
	};
	{
		/* kept in the session's state only, as a sent session has it */
		ExportProfileManager m (*_session, ExportProfileManager::StemExport);
		m.load_profile ();
		m.get_formats ().front ()->format = format_with_command ("kept in the session");
		m.save_profile ();
	}
	{
		// The format has to be read through a new manager, since the first one held the object on
		// which the command was set.
		ExportProfileManager sent (*_session, ExportProfileManager::StemExport);
		sent.load_profile ();
		ExportFormatSpecPtr back = sent.get_formats ().front ()->format;
		ASSERT_TRUE (back) << "the format did not come back";
		EXPECT_EQ (back->name (), "kept in the session");
		EXPECT_EQ (back->format_id (), ExportFormatBase::F_WAV);
		EXPECT_TRUE (back->command ().empty ()) << back->command ();
		/* exported with it, nothing runs */
		const std::string file = master_export_file (4800, back, "export", "sent");
		// The check on the marker file means something only if the export really took place, so a
		// written file is required first.
		EXPECT_FALSE (file.empty ());
		EXPECT_FALSE (ZELT::is_regular_file (pwned));
	}
	{
		/* one of the user's own formats */
		ExportProfileManager m (*_session, ExportProfileManager::StemExport);
		m.load_profile ();
		// Built exactly like the format above apart from its name; saving it to disk is what makes
		// the command survive this time.
		ExportFormatSpecPtr own = format_with_command ("the user's own");
		ASSERT_FALSE (m.save_format_to_disk (own).empty ());
		m.get_formats ().front ()->format = own;
		m.save_profile ();
	}
	ExportProfileManager again (*_session, ExportProfileManager::StemExport);
	again.load_profile ();
	ExportFormatSpecPtr own = again.get_formats ().front ()->format;
	ASSERT_TRUE (own);
	EXPECT_EQ (own->name (), "the user's own");
	EXPECT_EQ (own->command (), command);
}

TEST_F (ExportProfileTest, PresetsAreSharedBetweenManagersAndBadNamesAreRefused)
{
	session_with_track (4800);
	std::string preset_id;
	std::string dir;
	{
		ExportProfileManager m (*_session, ExportProfileManager::RegularExport);
		m.load_profile ();
		dir = m.export_config_dir ();
		for (const char* bad : bad_names) {
			EXPECT_FALSE (m.save_preset (bad)) << bad;
			EXPECT_FALSE (m.new_preset (bad)) << bad;
		}
		EXPECT_TRUE (m.get_presets ().empty ());
		// A refused name must leave nothing behind, neither in the list of presets nor as a file
		// in the directory.
		EXPECT_TRUE (files_in (dir).empty ());

		ExportFormatSpecPtr fmt = m.get_new_format (ExportFormatSpecPtr ());
		fmt->set_name ("Ogg");
		fmt->set_format_id (ExportFormatBase::F_Ogg);
		fmt->set_sample_format (ExportFormatBase::SF_Vorbis);
		fmt->set_codec_quality (70);
		m.get_formats ().front ()->format = fmt;
		m.get_filenames ().front ()->filename->set_label ("web");
		ExportPresetPtr p = m.save_preset ("Web");
		ASSERT_TRUE (p);
		EXPECT_EQ (m.current_preset (), p);
		/* saving under the same name again updates the same preset */
		fmt->set_codec_quality (80);
		EXPECT_EQ (m.save_preset ("Web"), p);
		EXPECT_EQ (m.get_presets ().size (), 1u);
		preset_id = p->id ();
	}
	/* a new manager (another dialog, another session) finds it on disk and applies it */
	ExportProfileManager m (*_session, ExportProfileManager::SelectionExport);
	m.load_profile ();
	ASSERT_EQ (m.get_presets ().size (), 1u);
	ExportPresetPtr p = m.get_presets ().front ();
	EXPECT_EQ (p->id (), preset_id);
	EXPECT_EQ (p->name (), "Web");
	ASSERT_TRUE (m.load_preset (p));
	EXPECT_EQ (m.current_preset (), p);
	ExportFormatSpecPtr fmt = m.get_formats ().front ()->format;
	ASSERT_TRUE (fmt);
	EXPECT_EQ (fmt->format_id (), ExportFormatBase::F_Ogg);
	EXPECT_EQ (fmt->codec_quality (), 80);
	EXPECT_EQ (m.get_filenames ().front ()->filename->get_label (), "web");
	/* a preset whose format was removed does not load fully */
	m.remove_format_profile (fmt);
	EXPECT_FALSE (m.load_preset (p));
	/* removing the current preset removes its file */
	m.remove_preset ();
	EXPECT_TRUE (m.get_presets ().empty ());
	EXPECT_FALSE (ZELT::is_regular_file (dir + "/" + preset_id + ".preset"));
}

TEST_F (ExportProfileTest, SimpleExportWritesTheRangeWithThePresetsFormat)
{
	const samplecnt_t n = 24000;
	std::vector<std::vector<float>> d = session_with_track (n);
	std::string preset_id;
	{
		SimpleExport se;
		// The session is handed over as a plain pointer, so it has to outlive the SimpleExport.
		se.set_session (_session.get ());
		EXPECT_TRUE (se.check_outputs ());
		/* no preset chosen yet: nothing is exported */
		EXPECT_FALSE (se.run_export ());
		std::shared_ptr<ExportProfileManager> m = se.get_manager ();
		ASSERT_TRUE (m);
		ExportFormatSpecPtr fmt = m->get_new_format (ExportFormatSpecPtr ());
		fmt->set_name ("WAV float");
		fmt->set_format_id (ExportFormatBase::F_WAV);
		fmt->set_sample_format (ExportFormatBase::SF_Float);
		fmt->set_sample_rate (ExportFormatBase::SR_Session);
		m->get_formats ().front ()->format = fmt;
		ExportPresetPtr p = m->save_preset ("WAV float");
		ASSERT_TRUE (p);
		preset_id = p->id ();
	}

	SimpleExport se;
	se.set_session (_session.get ());
	// An unknown id is reported by the result, and a valid one can still be chosen afterwards.
	EXPECT_FALSE (se.set_preset ("no-such-preset"));
	ASSERT_TRUE (se.set_preset (preset_id));
	EXPECT_EQ (se.preset_uuid (), preset_id);
	EXPECT_EQ (se.folder (), _session->session_directory ().export_path ());

	/* the session range */
	Location* sr = _session->locations ()->session_range_location ();
	se.set_range (sr->start_sample (), sr->end_sample ());
	se.set_name ("mix");
	ASSERT_TRUE (se.run_export ());
	const std::string path = se.folder () + "/mix.wav";
	EXPECT_EQ (se.exported_files (), std::list<std::string> { path });
	std::vector<std::vector<float>> out = MediaTest::read_sound_file (path);
	ASSERT_EQ (out.size (), 2u);
	ASSERT_EQ (out[0].size (), (size_t) n);
	for (int c = 0; c < 2; ++c) {
		for (samplecnt_t i = 0; i < n; ++i) {
			// Exact equality is possible because the preset writes float samples at the session's
			// rate, with no conversion or dither between. The fatal check stops at the first
			// difference instead of reporting up to 2 * 24000 samples.
			ASSERT_EQ (out[c][i], d[c][i]) << c << " " << i;
		}
	}
	/* the file is now in the way of the same export */
	std::shared_ptr<ExportProfileManager::Warnings> w = se.get_manager ()->get_warnings ();
	EXPECT_EQ (w->conflicting_filenames, std::list<std::string> { path });

	/* a part of it, under another name */
	se.set_range (1000, 5000);
	se.set_name ("part");
	ASSERT_TRUE (se.run_export ());
	out = MediaTest::read_sound_file (se.folder () + "/part.wav");
	ASSERT_EQ (out.size (), 2u);
	ASSERT_EQ (out[1].size (), 4000u);
	// The range leaves out its end: 5000 - 1000 = 4000 frames, so frame 0 of the file is sample
	// 1000 of the track and frame 3999 is sample 4999.
	for (samplecnt_t i = 0; i < 4000; ++i) {
		ASSERT_EQ (out[1][i], d[1][1000 + i]) << i;
	}

	/* the quick export keeps its settings apart from the export dialogs' */
	{
		ExportProfileManager r (*_session, ExportProfileManager::RangeExport);
		r.load_profile ();
		EXPECT_NE (r.get_filenames ().front ()->filename->get_label (), "part");
	}
	SimpleExport again;
	again.set_session (_session.get ());
	// No set_preset() call here: set_session() alone brings the choice back. As se still exists,
	// the choice must have been stored before its destruction.
	EXPECT_EQ (again.preset_uuid (), preset_id);

	/* an empty range exports nothing */
	se.set_range (5000, 5000);
	EXPECT_FALSE (se.run_export ());
}
