/* Importing files onto the timeline in each way a user can ask for: files
 * as tracks of their own, merged into one region, laid one after another on
 * one track, split into one track per channel, onto the selected tracks, into
 * the region list only; MIDI files as MIDI tracks (one per track of the
 * file), with their tempo map when asked, and into a cue slot. */

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <glib/gstdio.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>
#include <sndfile.h>

#include <gtest/gtest.h>

#include "temporal/tempo_map.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/cues/trigger.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/audiosource.h"
#include "velmor/media/session_media.h"
#include "velmor/media/source_analysis.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/session_playlists.h"
#include "velmor/mixer/track.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"
#include "zelt/xml.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/regions/audio_region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/context/selection.h"

#include "../../common/midi_file.h"
#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Temporal;
using namespace Editing;

namespace {

class EditorImportTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-import", "praxel-import-test", tmpdir, app, session));
		ASSERT_TRUE (editor ());
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }
	void TearDown () override
	{
		editor ()->import_duplicate_answer = nullptr;
		editor ()->get_selection ().clear_tracks ();
	}
};

std::string
in_tmp (std::string const& leaf)
{
	return Glib::build_filename (tmpdir, leaf);
}

/* A float WAV file of `channels` channels and `frames` frames; channel c
 * holds the constant level 0.1 * (c + 1). */
std::string
write_wav (std::string const& name, int channels, int frames)
{
	const std::string path = in_tmp (name + ".wav");
	SF_INFO info = {};
	info.channels = channels;
	info.samplerate = (int) session->sample_rate ();
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	EXPECT_TRUE (sf) << path;
	if (!sf) {
		return path;
	}
	std::vector<float> data ((size_t) frames * channels);
	for (int i = 0; i < frames; ++i) {
		for (int c = 0; c < channels; ++c) {
			data[(size_t) i * channels + c] = 0.1f * (c + 1);
		}
	}
	sf_writef_float (sf, data.data (), frames);
	sf_close (sf);
	return path;
}

/* A Standard MIDI File of 480 ticks per quarter: track k (from 0) holds
 * k + 1 quarter notes of pitch 60 + k on MIDI channel k, one after
 * another; the first track also sets the tempo to `bpm` when it is > 0. */
std::string
write_smf (std::string const& name, int tracks, double bpm)
{
	std::vector<std::vector<test_midi::Event>> t;
	for (int k = 0; k < tracks; ++k) {
		t.push_back (test_midi::notes (k + 1, (uint8_t) (60 + k), 100, (uint8_t) k, 480));
	}
	const std::string path = in_tmp (name + ".mid");
	EXPECT_TRUE (test_midi::write_file (path, t, bpm)) << path;
	return path;
}

std::shared_ptr<VELMOR::Track>
track_named (std::string const& name)
{
	return std::dynamic_pointer_cast<VELMOR::Track> (session->route_by_name (name));
}

std::vector<std::shared_ptr<VELMOR::Region>>
regions_of (std::shared_ptr<VELMOR::Track> const& t)
{
	std::vector<std::shared_ptr<VELMOR::Region>> v;
	if (t && t->playlist ()) {
		for (auto const& r : t->playlist ()->region_list ()) {
			v.push_back (r);
		}
		std::sort (v.begin (), v.end (), [] (auto const& a, auto const& b) { return a->position () < b->position (); });
	}
	return v;
}

RouteTimeAxisView*
row_of (std::shared_ptr<VELMOR::Track> const& t)
{
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		if (r && r->route () == t) {
			return r;
		}
	}
	return nullptr;
}

size_t
n_tracks ()
{
	return session->get_tracks ()->size ();
}

} // namespace

/* Each disposition of audio files: the tracks it makes, and the regions on
 * them (channel count, place). */
TEST_F (EditorImportTest, AudioDispositionsMakeTheirTracksAndRegions)
{
	const samplecnt_t sr = session->sample_rate ();
	const samplecnt_t half = sr / 2;

	struct Expect {
		std::string track;
		std::vector<samplepos_t> positions; /* of its regions, in order */
		uint32_t channels;                  /* of each region */
	};
	struct Case {
		char const* label;
		ImportDisposition disposition;
		std::vector<std::pair<std::string, int>> files; /* name, channels */
		std::vector<Expect> tracks;
	};
	const samplepos_t at = sr;
	const Case cases[] = {
		{ "distinct files", ImportDistinctFiles, { { "DfA", 2 }, { "DfB", 1 } }, { { "DfA", { at }, 2 }, { "DfB", { at }, 1 } } },
		{ "merged", ImportMergeFiles, { { "MgA", 2 }, { "MgB", 2 } }, { { "MgA", { at }, 4 } } },
		{ "serialized", ImportSerializeFiles, { { "SrA", 2 }, { "SrB", 2 }, { "SrC", 2 } }, { { "SrA", { at, at + half, at + 2 * half }, 2 } } },
		{ "stereo per channel", ImportDistinctChannels, { { "Ch2", 2 } }, { { "Ch2-L", { at }, 1 }, { "Ch2-R", { at }, 1 } } },
		{ "quad per channel", ImportDistinctChannels, { { "Ch4", 4 } },
		  { { "Ch4-1", { at }, 1 }, { "Ch4-2", { at }, 1 }, { "Ch4-3", { at }, 1 }, { "Ch4-4", { at }, 1 } } },
	};
	for (Case const& c : cases) {
		std::vector<std::string> paths;
		for (auto const& f : c.files) {
			paths.push_back (write_wav (f.first, f.second, (int) half));
		}
		const size_t before = n_tracks ();
		timepos_t pos ((samplepos_t) at);
		editor ()->do_import (paths, c.disposition, ImportAsTrack, VELMOR::SrcBest, VELMOR::SMFTrackNumber, VELMOR::SMFTempoIgnore, pos);
		ASSERT_EQ (before + c.tracks.size (), n_tracks ()) << c.label;
		for (Expect const& e : c.tracks) {
			std::shared_ptr<VELMOR::Track> t = track_named (e.track);
			ASSERT_TRUE (t) << c.label << ": no track " << e.track;
			auto rs = regions_of (t);
			ASSERT_EQ (e.positions.size (), rs.size ()) << c.label << " " << e.track;
			for (size_t i = 0; i < rs.size (); ++i) {
				EXPECT_EQ (e.positions[i], rs[i]->position_sample ()) << c.label << " " << e.track << " region " << i;
				EXPECT_EQ (half, rs[i]->length_samples ()) << c.label << " " << e.track;
				EXPECT_EQ (e.channels, rs[i]->n_channels ()) << c.label << " " << e.track;
			}
			if (c.disposition == ImportDistinctChannels) {
				/* each track plays its own channel of the file */
				std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (rs.front ());
				ASSERT_TRUE (ar);
				float s = 0;
				ar->read (&s, 100, 1, 0);
				const int ch = e.track.back () == 'L' ? 0 : e.track.back () == 'R' ? 1 : e.track.back () - '1';
				EXPECT_NEAR (0.1f * (ch + 1), s, 1e-4) << c.label << " " << e.track;
			}
		}
		/* each new track gets its row */
		for (Expect const& e : c.tracks) {
			EXPECT_TRUE (row_of (track_named (e.track)) || program_fixture::wait_for ([&e] { return row_of (track_named (e.track)) != nullptr; }, 5000))
			        << c.label << " " << e.track;
		}
	}
}

/* Distinct files onto the selected tracks: the n-th file onto the n-th
 * selected track, the files beyond them onto the last one; one step undoes
 * each file's placement. Into the region list only: no track changes. */
TEST_F (EditorImportTest, FilesGoOntoTheSelectedTracksInTurnOrIntoTheRegionList)
{
	const samplecnt_t sr = session->sample_rate ();
	timepos_t zero ((samplepos_t) 0);
	editor ()->do_import (std::vector<std::string> { write_wav ("TgtA", 2, (int) sr / 4), write_wav ("TgtB", 2, (int) sr / 4) }, ImportDistinctFiles,
	                      ImportAsTrack, VELMOR::SrcBest, VELMOR::SMFTrackNumber, VELMOR::SMFTempoIgnore, zero);
	std::shared_ptr<VELMOR::Track> a = track_named ("TgtA");
	std::shared_ptr<VELMOR::Track> b = track_named ("TgtB");
	ASSERT_TRUE (a && b);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return row_of (a) && row_of (b); }, 5000));
	TrackViewList sel;
	sel.push_back (row_of (a));
	sel.push_back (row_of (b));
	editor ()->get_selection ().set (sel);
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.size () == 2; }, 5000));

	const size_t before = n_tracks ();
	const samplepos_t at = 2 * sr;
	timepos_t pos (at);
	editor ()->do_import (std::vector<std::string> { write_wav ("OnA", 1, (int) sr / 4), write_wav ("OnB", 1, (int) sr / 4), write_wav ("OnC", 1, (int) sr / 4) },
	                      ImportDistinctFiles, ImportToTrack, VELMOR::SrcBest, VELMOR::SMFTrackNumber, VELMOR::SMFTempoIgnore, pos);
	EXPECT_EQ (before, n_tracks ());
	auto names_at = [at] (std::shared_ptr<VELMOR::Track> const& t) {
		std::vector<std::string> v;
		for (auto const& r : regions_of (t)) {
			if (r->position_sample () == at) {
				v.push_back (r->name ().substr (0, 3));
			}
		}
		return v;
	};
	EXPECT_EQ (std::vector<std::string> ({ "OnA" }), names_at (a));
	EXPECT_EQ (std::vector<std::string> ({ "OnB", "OnC" }), names_at (b));

	/* the last file's placement is one step of its own */
	ASSERT_TRUE (session->undo_depth () > 0);
	session->undo (1);
	EXPECT_EQ (std::vector<std::string> ({ "OnB" }), names_at (b));
	EXPECT_EQ (std::vector<std::string> ({ "OnA" }), names_at (a));

	/* the region list only */
	editor ()->get_selection ().clear_tracks ();
	timepos_t p2 (at);
	const uint32_t ra = (uint32_t) regions_of (a).size ();
	editor ()->do_import (std::vector<std::string> (1, write_wav ("ListOnly", 2, (int) sr / 4)), ImportDistinctFiles, ImportAsRegion, VELMOR::SrcBest,
	                      VELMOR::SMFTrackNumber, VELMOR::SMFTempoIgnore, p2);
	EXPECT_EQ (before, n_tracks ());
	EXPECT_EQ (ra, (uint32_t) regions_of (a).size ());
	std::shared_ptr<VELMOR::Region> listed = VELMOR::RegionFactory::region_by_name ("ListOnly");
	ASSERT_TRUE (listed);
	EXPECT_TRUE (listed->whole_file ());
	EXPECT_EQ (2u, listed->n_channels ());
}

/* A file imported onto a track while rippling pushes what lies after it
 * later by its length: on that track alone, or with "all" on every track
 * and the markers too; one undo step takes the import and its ripple back. */
TEST_F (EditorImportTest, AFileImportedOntoATrackRipplesWhatFollows)
{
	const samplecnt_t sr = session->sample_rate ();
	timepos_t zero ((samplepos_t) 0);
	editor ()->do_import (std::vector<std::string> { write_wav ("RipA", 1, (int) sr / 4), write_wav ("RipB", 1, (int) sr / 4) }, ImportDistinctFiles,
	                      ImportAsTrack, VELMOR::SrcBest, VELMOR::SMFTrackNumber, VELMOR::SMFTempoIgnore, zero);
	std::shared_ptr<VELMOR::Track> a = track_named ("RipA");
	std::shared_ptr<VELMOR::Track> b = track_named ("RipB");
	ASSERT_TRUE (a && b);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return row_of (a) && row_of (b); }, 5000));
	ASSERT_EQ (1u, regions_of (a).size ());
	ASSERT_EQ (1u, regions_of (b).size ());
	const VELMOR::EditMode edit_was = VELMOR::Config->get_edit_mode ();
	const VELMOR::RippleMode ripple_was = VELMOR::Config->get_ripple_mode ();

	struct Case {
		VELMOR::RippleMode ripple;
		bool others_move;
	};
	const Case cases[] = { { VELMOR::RippleSelected, false }, { VELMOR::RippleAll, true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.others_move ? "ripple all" : "ripple selected");
		/* material after the import point on both tracks, and a marker there */
		const samplepos_t later = 3 * sr;
		regions_of (a).front ()->set_position (timepos_t (later));
		regions_of (b).front ()->set_position (timepos_t (later));
		VELMOR::Location* mark = new VELMOR::Location (*session, timepos_t (later), timepos_t (later), "after", VELMOR::Location::IsMark);
		session->locations ()->add (mark);

		VELMOR::Config->set_edit_mode (VELMOR::Ripple);
		VELMOR::Config->set_ripple_mode (c.ripple);
		TrackViewList sel;
		sel.push_back (row_of (a));
		editor ()->get_selection ().set (sel);
		ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.size () == 1; }, 5000));

		const samplecnt_t len = sr / 2;
		timepos_t pos (sr);
		editor ()->do_import (std::vector<std::string> (1, write_wav (c.others_move ? "PushAll" : "PushOne", 1, (int) len)), ImportDistinctFiles,
		                      ImportToTrack, VELMOR::SrcBest, VELMOR::SMFTrackNumber, VELMOR::SMFTempoIgnore, pos);
		VELMOR::Config->set_edit_mode (edit_was);
		VELMOR::Config->set_ripple_mode (ripple_was);

		std::vector<std::shared_ptr<VELMOR::Region>> on_a = regions_of (a);
		ASSERT_EQ (2u, on_a.size ());
		EXPECT_EQ (sr, on_a[0]->position_sample ()) << "the imported file";
		EXPECT_EQ (later + len, on_a[1]->position_sample ()) << "pushed on its own track";
		EXPECT_EQ (c.others_move ? later + len : later, regions_of (b).front ()->position_sample ());
		EXPECT_EQ (c.others_move ? later + len : later, mark->start ().samples ());

		session->undo (1);
		EXPECT_EQ (1u, regions_of (a).size ()) << "the import goes";
		EXPECT_EQ (later, regions_of (a).front ()->position_sample ());
		EXPECT_EQ (later, regions_of (b).front ()->position_sample ());
		VELMOR::Location* back = session->locations ()->mark_at (timepos_t (later), timecnt_t (1));
		EXPECT_TRUE (back) << "the marker is back where it was";
		if (back) {
			session->locations ()->remove (back);
		}
		editor ()->get_selection ().clear_tracks ();
	}
}

/* A MIDI file of three tracks becomes three MIDI tracks named after the file
 * and the track number, each with a MIDI region holding that track's notes;
 * with the tempo-map option its tempo becomes the session's. */
TEST_F (EditorImportTest, MidiFileBecomesOneMidiTrackPerFileTrack)
{
	const double tempo_before = TempoMap::use ()->tempo_at (timepos_t ((samplepos_t) 0)).note_types_per_minute ();
	ASSERT_NE (90.0, tempo_before);

	struct Case {
		char const* file;
		VELMOR::MidiTempoMapDisposition tempo;
		double expected_bpm;
	};
	const Case cases[] = {
		{ "SongA", VELMOR::SMFTempoIgnore, tempo_before },
		{ "SongB", VELMOR::SMFTempoUse, 90.0 },
	};
	for (Case const& c : cases) {
		const std::string path = write_smf (c.file, 3, 90.0);
		const size_t before = n_tracks ();
		timepos_t pos ((samplepos_t) 0);
		editor ()->do_import (std::vector<std::string> (1, path), ImportDistinctFiles, ImportAsTrack, VELMOR::SrcBest, VELMOR::SMFFileAndTrackName, c.tempo,
		                      pos);
		ASSERT_EQ (before + 3, n_tracks ()) << c.file;
		/* (a tempo in a file is a whole number of microseconds per quarter) */
		EXPECT_NEAR (c.expected_bpm, TempoMap::use ()->tempo_at (timepos_t ((samplepos_t) 0)).note_types_per_minute (), 1e-3) << c.file;
		for (int k = 0; k < 3; ++k) {
			const std::string name = std::string (c.file) + "-t" + std::to_string (k + 1);
			std::shared_ptr<VELMOR::Track> t = track_named (name);
			ASSERT_TRUE (t) << name;
			EXPECT_TRUE (std::dynamic_pointer_cast<VELMOR::MidiTrack> (t)) << name;
			auto rs = regions_of (t);
			ASSERT_EQ (1u, rs.size ()) << name;
			std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (rs.front ());
			ASSERT_TRUE (mr) << name;
			std::shared_ptr<VELMOR::MidiModel> m = mr->model ();
			ASSERT_TRUE (m);
			auto lm = m->read_lock ();
			ASSERT_EQ ((size_t) k + 1, m->notes ().size ()) << name;
			for (auto const& n : m->notes ()) {
				EXPECT_EQ (60 + k, n->note ()) << name;
				EXPECT_EQ (k, n->channel ()) << name;
				EXPECT_EQ (Beats (1, 0), n->length ()) << name;
			}
		}
	}
	/* the tempo as it was, for the others */
	TempoMap::WritableSharedPtr w = TempoMap::write_copy ();
	w->set_tempo (Tempo (tempo_before, 4), timepos_t ((samplepos_t) 0));
	TempoMap::update (w);
}

/* Into a cue slot: a new track of its own (two inputs for audio), its first
 * slot holding the file's clip; a MIDI file's clip on a MIDI track. */
TEST_F (EditorImportTest, FilesImportedAsCuesFillTheFirstSlotOfANewTrack)
{
	const samplecnt_t sr = session->sample_rate ();
	struct Case {
		std::string path;
		std::string track;
		bool midi;
		samplecnt_t length;
	};
	const Case cases[] = {
		{ write_wav ("CueMono", 1, (int) sr / 4), "CueMono", false, sr / 4 },
		/* one quarter at the session's tempo */
		{ write_smf ("CueRiff", 1, 0), "CueRiff-t1", true,
		  (samplecnt_t) std::llrint (60.0 / TempoMap::use ()->tempo_at (timepos_t ((samplepos_t) 0)).note_types_per_minute () * sr) },
	};
	for (Case const& c : cases) {
		timepos_t pos ((samplepos_t) 0);
		editor ()->do_import (std::vector<std::string> (1, c.path), ImportSerializeFiles, ImportAsTrigger, VELMOR::SrcBest, VELMOR::SMFFileAndTrackName,
		                      VELMOR::SMFTempoIgnore, pos);
		std::shared_ptr<VELMOR::Track> t = track_named (c.track);
		ASSERT_TRUE (t) << c.track;
		EXPECT_EQ (c.midi, (bool) std::dynamic_pointer_cast<VELMOR::MidiTrack> (t)) << c.track;
		if (!c.midi) {
			EXPECT_EQ (2u, t->n_inputs ().n_audio ()) << c.track;
		}
		/* on the cue page, not on the timeline */
		EXPECT_TRUE (regions_of (t).empty ()) << c.track;
		VELMOR::TriggerPtr slot = t->triggerbox ()->trigger (0);
		ASSERT_TRUE (slot->has_data ()) << c.track;
		EXPECT_EQ (c.length, slot->data_length ()) << c.track;
		EXPECT_FALSE (t->triggerbox ()->trigger (1)->has_data ()) << c.track;
	}
}

/* A MIDI file imported channel by channel: one MIDI track per MIDI channel
 * its track uses, each holding that channel's notes only. */
TEST_F (EditorImportTest, MidiFileSplitIntoOneTrackPerChannel)
{
	/* one track: a note on channel 0, a note on channel 5 */
	const std::vector<uint8_t> track = { 0x00, 0x90, 48, 0x64, 0x00, 0x95, 72, 0x64, 0x83, 0x60, 0x80, 48, 0x00, 0x00, 0x85, 72, 0x00, 0x00, 0xff, 0x2f, 0x00 };
	std::vector<uint8_t> file = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xe0, 'M', 'T', 'r', 'k', 0, 0, 0, (uint8_t) track.size () };
	file.insert (file.end (), track.begin (), track.end ());
	const std::string path = in_tmp ("Duo.mid");
	FILE* out = fopen (path.c_str (), "wb");
	ASSERT_TRUE (out);
	fwrite (file.data (), 1, file.size (), out);
	fclose (out);

	const size_t before = n_tracks ();
	timepos_t pos ((samplepos_t) 0);
	editor ()->do_import (std::vector<std::string> (1, path), ImportDistinctChannels, ImportAsTrack, VELMOR::SrcBest, VELMOR::SMFTrackNumber,
	                      VELMOR::SMFTempoIgnore, pos);
	ASSERT_EQ (before + 2, n_tracks ());
	const std::pair<std::string, int> want[] = { { "Duo-L", 48 }, { "Duo-R", 72 } };
	for (auto const& w : want) {
		std::shared_ptr<VELMOR::Track> t = track_named (w.first);
		ASSERT_TRUE (std::dynamic_pointer_cast<VELMOR::MidiTrack> (t)) << w.first;
		auto rs = regions_of (t);
		ASSERT_EQ (1u, rs.size ()) << w.first;
		std::shared_ptr<VELMOR::MidiModel> m = std::dynamic_pointer_cast<VELMOR::MidiRegion> (rs.front ())->model ();
		auto lm = m->read_lock ();
		ASSERT_EQ (1u, m->notes ().size ()) << w.first;
		EXPECT_EQ (w.second, (*m->notes ().begin ())->note ()) << w.first;
	}
}

/* While an import makes its tracks a save waits, and the tracks it has made
 * so far are marked as not yet the session's; once it is done the held save
 * runs and writes every new track, none of them marked any more. */
TEST_F (EditorImportTest, ImportHoldsSavesBackAndMarksItsTracksUntilDone)
{
	const std::string path = write_smf ("Held", 3, 0);
	std::set<uint32_t> seen;
	bool deferred_during = false;
	bool first_transient = false;
	size_t held = 0;
	ZELT::ScopedConnection c;
	VELMOR::GUIIdle.connect_same_thread (c, [&] () {
		/* (the placement reports each track it is about to make) */
		Editor::EditorImportStatus const& st = editor ()->import_status;
		if (st.doing_what_text () != "Creating Tracks" || !seen.insert (st.current).second) {
			return;
		}
		if (st.current == 1) {
			deferred_during = session->save_deferred ();
			EXPECT_EQ (0, session->save_state ());
			held = session->n_deferred_saves ();
			std::shared_ptr<VELMOR::Track> t1 = track_named ("Held-t1");
			first_transient = t1 && t1->presentation_info ().transient ();
		}
	});
	timepos_t pos ((samplepos_t) 0);
	editor ()->do_import (std::vector<std::string> (1, path), ImportDistinctFiles, ImportAsTrack, VELMOR::SrcBest, VELMOR::SMFFileAndTrackName,
	                      VELMOR::SMFTempoIgnore, pos);
	c.disconnect ();
	EXPECT_EQ ((std::set<uint32_t> { 0, 1, 2 }), seen);
	EXPECT_TRUE (deferred_during);
	EXPECT_EQ (1u, held);
	EXPECT_TRUE (first_transient);
	EXPECT_FALSE (session->save_deferred ());
	EXPECT_EQ (0u, session->n_deferred_saves ());

	std::ifstream in (Glib::build_filename (session->path (), session->snap_name () + VELMOR::statefile_suffix));
	std::stringstream text;
	text << in.rdbuf ();
	for (char const* name : { "Held-t1", "Held-t2", "Held-t3" }) {
		std::shared_ptr<VELMOR::Track> t = track_named (name);
		ASSERT_TRUE (t) << name;
		EXPECT_FALSE (t->presentation_info ().transient ()) << name;
		EXPECT_NE (std::string::npos, text.str ().find (std::string ("\"") + name + "\"")) << name;
	}
}

/* A cancel while the tracks are being made takes away those made so far
 * and leaves no step in the history; the next import starts afresh. */
TEST_F (EditorImportTest, CancelWhileTracksAreMadeTakesThemAway)
{
	const std::string path = write_smf ("Gone", 3, 0);
	const size_t tracks_before = n_tracks ();
	const uint32_t undo_before = session->undo_depth ();
	bool made_before_cancel = false;
	ZELT::ScopedConnection c;
	VELMOR::GUIIdle.connect_same_thread (c, [&] () {
		Editor::EditorImportStatus& st = editor ()->import_status;
		if (st.doing_what_text () == "Creating Tracks" && st.current == 2 && !st.cancel) {
			made_before_cancel = track_named ("Gone-t1") && track_named ("Gone-t2");
			/* as the progress window's "Cancel Import" does */
			editor ()->import_status.cancel = true;
		}
	});
	timepos_t pos ((samplepos_t) 0);
	editor ()->do_import (std::vector<std::string> (1, path), ImportDistinctFiles, ImportAsTrack, VELMOR::SrcBest, VELMOR::SMFFileAndTrackName,
	                      VELMOR::SMFTempoIgnore, pos);
	c.disconnect ();
	EXPECT_TRUE (made_before_cancel);
	EXPECT_EQ (tracks_before, n_tracks ());
	for (char const* name : { "Gone-t1", "Gone-t2", "Gone-t3" }) {
		EXPECT_FALSE (track_named (name)) << name;
	}
	EXPECT_EQ (undo_before, session->undo_depth ());
	EXPECT_FALSE (session->save_deferred ());
	/* nor their playlists, which a save would otherwise keep */
	for (auto const& pl : session->playlists ()->all ()) {
		EXPECT_EQ (std::string::npos, pl->name ().find ("Gone-t")) << pl->name ();
	}

	/* nothing of the cancel is left over */
	const std::string again = write_smf ("Back", 1, 0);
	pos = timepos_t ((samplepos_t) 0);
	editor ()->do_import (std::vector<std::string> (1, again), ImportDistinctFiles, ImportAsTrack, VELMOR::SrcBest, VELMOR::SMFFileAndTrackName,
	                      VELMOR::SMFTempoIgnore, pos);
	std::shared_ptr<VELMOR::Track> back = track_named ("Back-t1");
	ASSERT_TRUE (back);
	EXPECT_FALSE (back->presentation_info ().transient ());
	EXPECT_EQ (tracks_before + 1, n_tracks ());
}

/* Whether a node, or one below it, names an object by this id: in its "id"
 * or in a property of a source ("source-0", "master-source-1", ...). */
static bool
names_id (XMLNode const& node, std::string const& id)
{
	for (XMLProperty const* p : node.properties ()) {
		std::string const& n = p->name ();
		if ((n == "id" || n.find ("source") != std::string::npos) && p->value () == id) {
			return true;
		}
	}
	for (XMLNode const* c : node.children ()) {
		if (names_id (*c, id)) {
			return true;
		}
	}
	return false;
}

/* Files used where they are only for now: their track stays marked and,
 * with their sources and regions, out of the saved session; the same file
 * embedded for good is saved like any other. */
TEST_F (EditorImportTest, FilesUsedForNowStayOutOfTheSavedSession)
{
	struct Case {
		char const* name;
		bool temporary;
	} const cases[] = { { "ForNow", true }, { "ForGood", false } };
	for (Case const& k : cases) {
		const std::string path = write_wav (k.name, 2, 4800);
		timepos_t pos ((samplepos_t) 0);
		editor ()->do_embed (std::vector<std::string> (1, path), ImportDistinctFiles, ImportAsTrack, k.temporary, pos);
		std::shared_ptr<VELMOR::Track> t = track_named (k.name);
		ASSERT_TRUE (t) << k.name;
		EXPECT_EQ (k.temporary, t->presentation_info ().transient ()) << k.name;
		auto rs = regions_of (t);
		ASSERT_EQ (1u, rs.size ()) << k.name;
		ASSERT_EQ (2u, rs.front ()->n_channels ()) << k.name;
		EXPECT_EQ (k.temporary, rs.front ()->uses_temporary_source ()) << k.name;

		XMLTree tree;
		tree.set_root (&session->get_state ());
		const std::string text = tree.write_buffer ();
		EXPECT_EQ (!k.temporary, text.find (std::string ("\"") + k.name + "\"") != std::string::npos) << k.name;
		for (uint32_t n = 0; n < 2; ++n) {
			/* the id where the state names an object (an id, a source of a region) */
			EXPECT_EQ (!k.temporary, names_id (*tree.root (), rs.front ()->source (n)->id ().to_s ())) << k.name;
		}
	}
}

namespace {

/* A source whose reading waits until it is let go: the analysis queue stays
 * busy with it until then. */
class HeldSource : public VELMOR::AudioSource
{
public:
	HeldSource (VELMOR::Session& s, std::shared_ptr<std::atomic<bool>> go)
		: VELMOR::AudioSource (s, "held")
		, _go (go)
	{
		update_length (4096);
	}
	float sample_rate () const override { return 48000.f; }

protected:
	samplecnt_t read_unlocked (VELMOR::Sample* dst, samplepos_t, samplecnt_t cnt) const override
	{
		while (!_go->load ()) {
			std::this_thread::sleep_for (std::chrono::milliseconds (5));
		}
		std::fill (dst, dst + cnt, 0.f);
		return cnt;
	}
	samplecnt_t write_unlocked (VELMOR::Sample const*, samplecnt_t) override { return 0; }

private:
	std::shared_ptr<std::atomic<bool>> _go;
};

} // namespace

/* With "Enable automatic analysis of audio" on, a file of clicks brought in
 * (copied into the session, or used where it is) shows its transient lines
 * at the clicks as soon as the background analysis is done (after its region
 * is shown), without the user asking for them; with it off, none come. */
TEST_F (EditorImportTest, ImportedAudioShowsItsTransientsWhenAnalysed)
{
	const int sr = (int) session->sample_rate ();
	std::vector<samplepos_t> clicks;
	std::vector<float> data ((size_t) sr * 2, 0.f);
	for (samplepos_t p = sr / 4 + 123; p + 500 < (samplepos_t) data.size (); p += sr / 4) {
		clicks.push_back (p);
		for (int i = 0; i < 200; ++i) {
			data[p + i] = 0.8f * std::exp (-i / 40.f) * (i % 2 ? -1.f : 1.f);
		}
	}
	struct Case {
		char const* name;
		bool on;
		bool embed;
	} const cases[] = { { "ClicksCopied", true, false }, { "ClicksUsed", true, true }, { "ClicksUnheard", false, false } };
	for (Case const& k : cases) {
		SCOPED_TRACE (k.name);
		const std::string path = in_tmp (std::string (k.name) + ".wav");
		SF_INFO info = {};
		info.channels = 1;
		info.samplerate = sr;
		info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
		SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (sf);
		sf_writef_float (sf, data.data (), (sf_count_t) data.size ());
		sf_close (sf);

		VELMOR::Config->set_auto_analyse_audio (k.on);
		/* the analysis held up until the region is on the screen */
		auto go = std::make_shared<std::atomic<bool>> (false);
		std::shared_ptr<VELMOR::AudioSource> held (new HeldSource (*session, go));
		session->media ().source_analysis ().queue (held);
		timepos_t pos ((samplepos_t) sr);
		if (k.embed) {
			editor ()->do_embed (std::vector<std::string> (1, path), ImportDistinctFiles, ImportAsTrack, false, pos);
		} else {
			editor ()->do_import (std::vector<std::string> (1, path), ImportDistinctFiles, ImportAsTrack, VELMOR::SrcBest, VELMOR::SMFTrackNumber, VELMOR::SMFTempoIgnore, pos);
		}
		std::shared_ptr<VELMOR::Track> t = track_named (k.name);
		ASSERT_TRUE (t);
		auto rs = regions_of (t);
		ASSERT_EQ (1u, rs.size ());
		ASSERT_TRUE (program_fixture::wait_for ([&] { return row_of (t) != nullptr; }, 5000));
		AudioRegionView* arv = nullptr;
		ASSERT_TRUE (program_fixture::wait_for ([&] {
			arv = dynamic_cast<AudioRegionView*> (row_of (t)->view ()->find_view (rs.front ()));
			return arv != nullptr;
		}, 5000));
		EXPECT_TRUE (arv->transient_lines ().empty ());
		*go = true;
		if (k.on) {
			ASSERT_TRUE (program_fixture::wait_for ([&] { return arv->transient_lines ().size () == clicks.size (); }, 20000))
			        << arv->transient_lines ().size () << " lines";
			size_t i = 0;
			for (auto const& f : arv->transient_lines ()) {
				EXPECT_NEAR ((double) f.position, (double) (sr + clicks[i]), 3e-3 * sr) << "click " << i;
				++i;
			}
		} else {
			EXPECT_FALSE (program_fixture::wait_for ([&] { return !arv->transient_lines ().empty (); }, 1000));
			EXPECT_FALSE (rs.front ()->valid_analysed_transients ());
		}
	}
	VELMOR::Config->set_auto_analyse_audio (false);
}

namespace {

/* What a message that `act` showed was, answered as soon as it is seen:
 * its text and type, whether it was modal, and whether `act` was still
 * waiting for the answer when it showed (it ran a loop of its own). */
struct ShownMessage {
	bool seen = false;
	bool waited = false;
	bool modal = false;
	std::string text;
	GtkMessageType type = GTK_MESSAGE_OTHER;
};

ShownMessage
message_shown_by (std::function<void ()> act)
{
	ShownMessage s;
	bool running = false;
	sigc::connection poll = Glib::signal_timeout ().connect ([&s, &running] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			Gtk::MessageDialog* d = dynamic_cast<Gtk::MessageDialog*> (w);
			if (!d || !d->get_visible ()) {
				continue;
			}
			gchar* t = nullptr;
			GtkMessageType mt = GTK_MESSAGE_OTHER;
			g_object_get (G_OBJECT (d->gobj ()), "text", &t, "message-type", &mt, NULL);
			s.seen = true;
			s.waited = running;
			s.modal = d->get_modal ();
			s.text = t ? t : "";
			s.type = mt;
			g_free (t);
			d->response (Gtk::RESPONSE_OK);
			return false;
		}
		return true;
	}, 50);
	running = true;
	act ();
	running = false;
	program_fixture::wait_for ([&s] { return s.seen; }, 5000);
	poll.disconnect ();
	program_fixture::iterate_for (50);
	return s;
}

} // namespace

/* A file that cannot be read from the start again (a pipe) is not
 * embedded; the error says so in a message the embed does not wait for. */
TEST_F (EditorImportTest, AFileThatCannotBeEmbeddedIsToldWithoutWaiting)
{
	/* a format that is read from a pipe as it is from a file */
	const std::string au = in_tmp ("Piped.au");
	{
		SF_INFO info = {};
		info.channels = 1;
		info.samplerate = (int) session->sample_rate ();
		info.format = SF_FORMAT_AU | SF_FORMAT_FLOAT;
		SNDFILE* sf = sf_open (au.c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (sf);
		std::vector<float> data (1000, 0.25f);
		sf_writef_float (sf, data.data (), 1000);
		sf_close (sf);
	}
	std::string bytes;
	{
		std::ifstream in (au, std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf ();
		bytes = ss.str ();
	}
	ASSERT_GT (bytes.size (), 24u);
	ASSERT_LT (bytes.size (), 16384u) << "the pipe takes it all at once";
	const std::string fifo = in_tmp ("Piped.fifo");
	ASSERT_EQ (0, mkfifo (fifo.c_str (), 0600));
	std::thread writer ([&fifo, &bytes] () {
		const int fd = open (fifo.c_str (), O_WRONLY);
		if (fd >= 0) {
			EXPECT_EQ ((ssize_t) bytes.size (), write (fd, bytes.data (), bytes.size ()));
			close (fd);
		}
	});
	const size_t tracks = n_tracks ();
	const ShownMessage m = message_shown_by ([&fifo] () {
		timepos_t pos;
		editor ()->do_embed (std::vector<std::string> (1, fifo), ImportDistinctFiles, ImportAsTrack, false, pos);
	});
	/* (a writer still waiting for a reader is let go) */
	const int release = open (fifo.c_str (), O_RDONLY | O_NONBLOCK);
	writer.join ();
	if (release >= 0) {
		close (release);
	}
	g_unlink (fifo.c_str ());
	EXPECT_TRUE (m.seen);
	EXPECT_NE (std::string::npos, m.text.find ("This audiofile cannot be embedded. It must be imported!")) << m.text;
	EXPECT_EQ (GTK_MESSAGE_ERROR, m.type);
	EXPECT_FALSE (m.modal);
	EXPECT_FALSE (m.waited) << "the embed waited for the message to be answered";
	EXPECT_EQ (tracks, n_tracks ());
}

/* Without a session the import window tells why it does not open, in an
 * information the command does not wait for. (Last: the session comes
 * back to the editor afterwards.) */
TEST_F (EditorImportTest, ZWithoutASessionImportTellsWhyWithoutWaiting)
{
	editor ()->set_session (nullptr);
	program_fixture::iterate_for (100);
	const ShownMessage m = message_shown_by ([] () { editor ()->external_audio_dialog (); });
	editor ()->set_session (session);
	program_fixture::iterate_for (300);
	EXPECT_TRUE (m.seen);
	EXPECT_EQ ("You can't import or embed an audiofile until you have a session loaded.", m.text);
	EXPECT_EQ (GTK_MESSAGE_INFO, m.type);
	EXPECT_FALSE (m.modal);
	EXPECT_FALSE (m.waited) << "the command waited for the message to be answered";
}
