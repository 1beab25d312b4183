/* Imports through the import window, read back from the session: where on
 * the timeline each choice of "Insert at:" puts a file, and what the MIDI
 * choices (track names, tempo map, markers) make of a MIDI file. */

#include <algorithm>
#include <cstring>
#include <functional>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtkmm/dialog.h>
#include <gtkmm/main.h>
#include <sndfile.h>

#include "noktal/smf.h"
#include "temporal/tempo_map.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "editing/editor/editor.h"
#include "import/sound_file_omega.h"

#include "import_test_files.h"

using namespace import_test;
using namespace Editing;
using Temporal::Beats;
using Temporal::TempoMap;
using Temporal::timepos_t;

namespace {

class ImportPlacementTest : public ::testing::Test
{
public:
	static void SetUpTestSuite () { ASSERT_TRUE (start ()); }

	void SetUp () override
	{
		folder = Glib::build_filename (dir (), ::testing::UnitTest::GetInstance ()->current_test_info ()->name ());
		g_mkdir_with_parents (folder.c_str (), 0755);
		remove_tracks ();
	}
	void TearDown () override
	{
		close_window ();
		remove_tracks ();
	}

	SoundFileOmega& window ()
	{
		close_window ();
		w = new SoundFileOmega ("Import test", session (), 0, 0, true, ImportAsTrack);
		return *w;
	}
	void close_window ()
	{
		if (w) {
			w->hide ();
		}
		delete w;
		w = nullptr;
	}


	/* the regions on the timeline, over all tracks */
	std::vector<std::shared_ptr<VELMOR::Region>> placed () const
	{
		std::vector<std::shared_ptr<VELMOR::Region>> out;
		for (auto const& t : tracks ()) {
			for (auto const& r : t->playlist ()->region_list ()) {
				out.push_back (r);
			}
		}
		return out;
	}

	/* a subfolder of its own holding just `leaf` (so that `pick` selects it alone) */
	std::string subfolder (std::string const& name)
	{
		std::string const f = Glib::build_filename (folder, name);
		g_mkdir_with_parents (f.c_str (), 0755);
		return f;
	}

	/* the window's import of the one file in `where`, as the user asks it */
	void import (std::string const& where, std::string const& leaf, std::function<void (SoundFileOmega&)> choose)
	{
		SoundFileOmega& o = window ();
		ASSERT_TRUE (pick (o, where, { leaf }));
		ASSERT_TRUE (o.reset_options ());
		choose (o);
		ASSERT_TRUE (o.get_action_sensitive ());
		o.import_button.clicked ();
		EXPECT_FALSE (o.importing ());
		EXPECT_EQ (o.status (), Gtk::RESPONSE_OK);
	}

	bool locate (samplepos_t where)
	{
		session ()->request_locate (where, false, VELMOR::MustStop);
		return wait_for ([&] { return session ()->transport_sample () == where; });
	}

	std::string folder;
	SoundFileOmega* w = nullptr;
};

/* a mono float WAV of `frames` frames with a broadcast time reference of
 * `recorded_at` samples (none when negative) */
std::string
write_stamped_wav (std::string const& path, int frames, int64_t recorded_at)
{
	SF_INFO info = {};
	info.channels = 1;
	info.samplerate = (int) session ()->sample_rate ();
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	if (!sf) {
		ADD_FAILURE () << "cannot write " << path;
		return path;
	}
	if (recorded_at >= 0) {
		SF_BROADCAST_INFO bi = {};
		bi.time_reference_low = (uint32_t) (recorded_at & 0xffffffff);
		bi.time_reference_high = (uint32_t) (recorded_at >> 32);
		EXPECT_EQ (SF_TRUE, sf_command (sf, SFC_SET_BROADCAST_INFO, &bi, sizeof (bi)));
	}
	std::vector<float> data ((size_t) frames, 0.25f);
	sf_writef_float (sf, data.data (), frames);
	sf_close (sf);
	return path;
}

/* A one-track MIDI file at 480 ticks per quarter named "Bass", played by
 * "Synth Bass", at `bpm`: one note of twelve quarters, with the marks
 * "Verse" after four quarters and "Chorus" after eight. */
std::string
write_song (std::string const& path, double bpm)
{
	Noktal::SMF smf;
	EXPECT_EQ (0, smf.create (path, 1, 480)) << path;
	EXPECT_EQ (0, smf.seek_to_track (1));
	smf.begin_write ();
	smf.set_track_name ("Bass");
	const uint32_t us = (uint32_t) std::lrint (60000000.0 / bpm);
	const uint8_t tempo[3] = { (uint8_t) (us >> 16), (uint8_t) (us >> 8), (uint8_t) us };
	EXPECT_TRUE (smf.append_meta_event_delta (0, 0x51, tempo, 3));
	std::string const instrument = "Synth Bass";
	EXPECT_TRUE (smf.append_meta_event_delta (0, 0x04, (uint8_t const*) instrument.data (), (uint32_t) instrument.size ()));
	const uint8_t on[3] = { 0x90, 40, 100 };
	EXPECT_TRUE (smf.append_event_delta (0, 3, on));
	EXPECT_TRUE (smf.append_meta_event_delta (1920, 0x06, (uint8_t const*) "Verse", 5));
	EXPECT_TRUE (smf.append_meta_event_delta (1920, 0x06, (uint8_t const*) "Chorus", 6));
	const uint8_t off[3] = { 0x80, 40, 0 };
	EXPECT_TRUE (smf.append_event_delta (1920, 3, off));
	EXPECT_EQ (0, smf.end_write (path));
	return path;
}

double
tempo_at_start ()
{
	return TempoMap::use ()->tempo_at (timepos_t ((samplepos_t) 0)).note_types_per_minute ();
}

void
set_tempo (double bpm)
{
	TempoMap::WritableSharedPtr m = TempoMap::write_copy ();
	m->set_tempo (Temporal::Tempo (bpm, 4), timepos_t ((samplepos_t) 0));
	TempoMap::update (m);
}

std::vector<VELMOR::Location*>
marks ()
{
	std::vector<VELMOR::Location*> out;
	for (VELMOR::Location* l : session ()->locations ()->list ()) {
		if (l->is_mark ()) {
			out.push_back (l);
		}
	}
	return out;
}

void
remove_marks ()
{
	for (VELMOR::Location* l : marks ()) {
		session ()->locations ()->remove (l);
	}
}

/* "Insert at:", copied and used in place: the file's own recorded time, the
 * edit point (here the playhead, where the editor's edit point is), the
 * playhead and the session's start. */
TEST_F (ImportPlacementTest, EachInsertPositionPlacesTheFile)
{
	samplepos_t const rate = (samplepos_t) session ()->sample_rate ();
	samplepos_t const recorded = 3 * rate;
	samplepos_t const playhead = rate + rate / 2;
	samplepos_t const session_start = rate / 2;
	Editor* ed = dynamic_cast<Editor*> (PublicEditor::instance ());
	ASSERT_TRUE (ed);
	ed->set_edit_point_preference (EditAtPlayhead);

	struct Case {
		char const* where;
		bool copy;
		int64_t stamp; /* the file's recorded time, or -1 */
		ImportPosition position;
		samplepos_t expected;
	};
	Case const cases[] = {
		{ "file timestamp", true, recorded, ImportAtTimestamp, recorded },
		{ "file timestamp", false, recorded, ImportAtTimestamp, recorded },
		/* a file with no recorded time goes to the edit point */
		{ "file timestamp", true, -1, ImportAtTimestamp, playhead },
		{ "edit point", true, recorded, ImportAtEditPoint, playhead },
		{ "edit point", false, recorded, ImportAtEditPoint, playhead },
		{ "playhead", true, recorded, ImportAtPlayhead, playhead },
		{ "playhead", false, recorded, ImportAtPlayhead, playhead },
		{ "session start", true, recorded, ImportAtStart, session_start },
	};
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.where) + (c.copy ? ", copied" : ", in place") + (c.stamp < 0 ? ", no time recorded" : ""));
		remove_tracks ();
		session ()->set_session_extents (timepos_t (session_start), timepos_t (10 * rate));
		ASSERT_TRUE (locate (playhead));
		std::string const leaf = "take" + std::to_string (++n) + ".wav";
		std::string const sub = subfolder ("case" + std::to_string (n));
		write_stamped_wav (Glib::build_filename (sub, leaf), (int) rate / 4, c.stamp);
		import (sub, leaf, [&] (SoundFileOmega& o) {
			o.where_combo.set_active_text (c.where);
			ASSERT_EQ (o.get_position (), c.position);
			o.copy_files_btn.set_active (c.copy);
		});
		std::vector<std::shared_ptr<VELMOR::Region>> const rs = placed ();
		ASSERT_EQ (rs.size (), 1u);
		EXPECT_EQ (rs.front ()->position ().samples (), c.expected);
		EXPECT_EQ (rs.front ()->length ().samples (), rate / 4);
	}
	ASSERT_TRUE (locate (0));
}

/* An audio file becomes a track of the file's name, copied or used in
 * place; a number is added only when a track has that name already. */
TEST_F (ImportPlacementTest, AudioTrackIsNamedAfterTheFile)
{
	samplepos_t const rate = (samplepos_t) session ()->sample_rate ();
	struct Case {
		bool copy;
		char const* sub;
		char const* track; /* the name the new track gets */
	} const cases[] = {
		{ true, "first", "keys" },
		{ true, "again", "keys 1" },
		{ false, "in-place", "keys" },
		{ false, "in-place-again", "keys 1" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.sub) + (c.copy ? ", copied" : ", in place"));
		if (std::string (c.track) == "keys") {
			remove_tracks ();
		}
		std::string const sub = subfolder (c.sub);
		write_stamped_wav (Glib::build_filename (sub, "keys.wav"), (int) rate / 4, -1);
		const size_t before = tracks ().size ();
		import (sub, "keys.wav", [&] (SoundFileOmega& o) {
			o.where_combo.set_active_text ("session start");
			o.copy_files_btn.set_active (c.copy);
		});
		ASSERT_EQ (tracks ().size (), before + 1);
		/* numbered as the tracks are, not as the regions */
		EXPECT_EQ (tracks ().back ()->name (), c.track);
	}
}

/* "MIDI Track Names:": the MIDI material is named after the file's track
 * number (the file's own name), its track name, both, or its instrument. */
TEST_F (ImportPlacementTest, MidiTrackNamesFollowTheChoice)
{
	struct Case {
		char const* choice;
		VELMOR::MidiTrackNameSource source;
		char const* name; /* what the region's name starts with */
		char const* not_name; /* and what it does not */
	};
	Case const cases[] = {
		{ "by track number", VELMOR::SMFTrackNumber, "song", "song-Bass" },
		{ "by track name", VELMOR::SMFTrackName, "Bass", "song" },
		{ "by file and track name", VELMOR::SMFFileAndTrackName, "song-Bass", "Bass" },
		{ "by instrument name", VELMOR::SMFInstrumentName, "Synth Bass", "song" },
	};
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.choice);
		remove_tracks ();
		std::string const sub = subfolder ("names" + std::to_string (++n));
		write_song (Glib::build_filename (sub, "song.mid"), 120);
		import (sub, "song.mid", [&] (SoundFileOmega& o) {
			ASSERT_TRUE (o.midi_track_name_combo.get_sensitive ());
			o.midi_track_name_combo.set_active_text (c.choice);
			ASSERT_EQ (o.get_midi_track_name_source (), c.source);
		});
		std::vector<std::shared_ptr<VELMOR::Track>> const ts = tracks ();
		ASSERT_EQ (ts.size (), 1u);
		EXPECT_TRUE (std::dynamic_pointer_cast<VELMOR::MidiTrack> (ts.front ()));
		std::vector<std::shared_ptr<VELMOR::Region>> const rs = placed ();
		ASSERT_EQ (rs.size (), 1u);
		std::string const name = rs.front ()->name ();
		EXPECT_EQ (name.compare (0, strlen (c.name), c.name), 0) << name;
		EXPECT_NE (name.compare (0, strlen (c.not_name), c.not_name), 0) << name;
	}
}

/* "Use MIDI Tempo Map" and "Import MIDI markers", each on and off: the
 * file's tempo becomes the session's, and its marks become markers laid
 * out in beats from where the file lands. */
TEST_F (ImportPlacementTest, TempoMapAndMarkersComeOnlyWhenAsked)
{
	double const before = tempo_at_start ();
	struct Case {
		bool tempo;
		bool markers;
	};
	Case const cases[] = { { false, false }, { true, false }, { false, true }, { true, true } };
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string ("tempo map ") + (c.tempo ? "on" : "off") + ", markers " + (c.markers ? "on" : "off"));
		remove_tracks ();
		remove_marks ();
		set_tempo (120);
		session ()->set_session_extents (timepos_t ((samplepos_t) 0), timepos_t ((samplepos_t) session ()->sample_rate () * 10));
		std::string const sub = subfolder ("song" + std::to_string (++n));
		write_song (Glib::build_filename (sub, "song.mid"), 90);
		import (sub, "song.mid", [&] (SoundFileOmega& o) {
			ASSERT_TRUE (o.smf_tempo_btn.get_sensitive ());
			ASSERT_TRUE (o.smf_marker_btn.get_sensitive ());
			o.smf_tempo_btn.set_active (c.tempo);
			o.smf_marker_btn.set_active (c.markers);
			ASSERT_EQ (o.get_use_smf_tempo_map (), c.tempo);
			ASSERT_EQ (o.get_use_smf_markers (), c.markers);
		});
		ASSERT_EQ (placed ().size (), 1u);
		EXPECT_NEAR (tempo_at_start (), c.tempo ? 90.0 : 120.0, 1e-3);

		std::vector<VELMOR::Location*> ms = marks ();
		if (!c.markers) {
			EXPECT_TRUE (ms.empty ());
			continue;
		}
		ASSERT_EQ (ms.size (), 2u);
		std::sort (ms.begin (), ms.end (), [] (VELMOR::Location* a, VELMOR::Location* b) { return a->start () < b->start (); });
		EXPECT_EQ (ms[0]->name (), "Verse");
		EXPECT_EQ (ms[1]->name (), "Chorus");
		EXPECT_EQ (ms[0]->start ().beats (), Beats (4, 0));
		EXPECT_EQ (ms[1]->start ().beats (), Beats (8, 0));
		/* four quarters at the tempo in force */
		double const bpm = c.tempo ? 90.0 : 120.0;
		EXPECT_NEAR ((double) ms[0]->start_sample (), 4 * 60.0 / bpm * session ()->sample_rate (), 1.0);
	}
	remove_marks ();
	set_tempo (before);
}

/* Markers follow the file to where it lands: at the playhead, four quarters
 * after it; as regions for the source list, none at all. */
TEST_F (ImportPlacementTest, MarkersLandFromWhereTheFileLands)
{
	double const before = tempo_at_start ();
	set_tempo (120);
	samplepos_t const rate = (samplepos_t) session ()->sample_rate ();
	struct Case {
		char const* mode;
		size_t marks;
	};
	Case const cases[] = { { "as new tracks", 2 }, { "to source list", 0 } };
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.mode);
		remove_tracks ();
		remove_marks ();
		ASSERT_TRUE (locate (2 * rate));
		std::string const sub = subfolder ("at" + std::to_string (++n));
		write_song (Glib::build_filename (sub, "song.mid"), 120);
		import (sub, "song.mid", [&] (SoundFileOmega& o) {
			o.action_combo.set_active_text (c.mode);
			o.where_combo.set_active_text ("playhead");
			o.smf_marker_btn.set_active (true);
		});
		std::vector<VELMOR::Location*> const ms = marks ();
		ASSERT_EQ (ms.size (), c.marks);
		for (VELMOR::Location* l : ms) {
			if (l->name () == "Verse") {
				/* 2 s, then four quarters at 120 */
				EXPECT_EQ (l->start_sample (), 4 * rate);
			}
		}
	}
	remove_marks ();
	set_tempo (before);
	ASSERT_TRUE (locate (0));
}

} // namespace
