/* Writing regions and time ranges of the timeline to new sound files in
 * the session's sound folder: one file per channel, named after the region
 * or playlist with the first free number, holding exactly the samples the
 * timeline plays there (the time between two ranges as silence). */

#include "zelt/compose.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>

#include <gtk/gtk.h>
#include <sndfile.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "temporal/tempo_map.h"

#include "velmor/media/audio_playlist.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/audiosource.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/source_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/session/directory_names.h"
#include "velmor/session/session_directory.h"
#include "noktal/smf.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "export/midi_export_dialog.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Temporal;

namespace {

class EditorWriteTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-write", "praxel-write-test", tmpdir, app, session));
		ASSERT_TRUE (editor ());
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }
};

RouteTimeAxisView*
import_stereo (std::string const& name)
{
	const std::string path = Glib::build_filename (tmpdir, name + ".wav");
	if (!editor_test::write_stereo_wav (path, session->sample_rate (), 2.0, 0.5, 0.25)) {
		return nullptr;
	}
	editor ()->do_import (std::vector<std::string> (1, path), Editing::ImportAsTrack, nullptr, timepos_t ((samplepos_t) 0));
	RouteTimeAxisView* rtv = nullptr;
	program_fixture::wait_for ([&] {
		for (TimeAxisView* tv : editor ()->get_track_views ()) {
			RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
			if (r && r->route ()->name () == name && !r->playlist ()->region_list ().empty ()) {
				rtv = r;
			}
		}
		return rtv != nullptr;
	}, 5000);
	return rtv;
}

std::string
sound_file (std::string const& leaf)
{
	return Glib::build_filename (session->session_directory ().sound_path (), leaf);
}

/* every sample of a sound file */
std::vector<float>
samples_of (std::string const& path)
{
	std::vector<float> out;
	std::shared_ptr<VELMOR::AudioSource> src;
	try {
		src = std::dynamic_pointer_cast<VELMOR::AudioSource> (
		        VELMOR::SourceFactory::createExternal (VELMOR::DataType::AUDIO, *session, path, 0, VELMOR::Source::Flag (0), false));
	} catch (...) {
		ADD_FAILURE () << "cannot read " << path;
	}
	if (!src) {
		return out;
	}
	out.resize (src->length_samples ());
	src->read (out.data (), 0, out.size ());
	return out;
}

/* the samples of one channel of a source file from `start` */
std::vector<float>
source_samples (std::shared_ptr<VELMOR::Region> r, uint32_t chan, samplepos_t start, samplecnt_t n)
{
	std::vector<float> out (n);
	std::dynamic_pointer_cast<VELMOR::AudioSource> (r->source (chan))->read (out.data (), start, n);
	return out;
}

} // namespace

TEST_F (EditorWriteTest, RegionFilesHoldItsSamplesAndTakeTheNextFreeName)
{
	RouteTimeAxisView* rtv = import_stereo ("Gtr");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AudioRegion> whole = std::dynamic_pointer_cast<VELMOR::AudioRegion> (rtv->playlist ()->region_list ().front ());
	ASSERT_TRUE (whole);
	const samplepos_t sr = session->sample_rate ();

	/* a whole-file region is its files already */
	std::string path;
	EXPECT_TRUE (editor ()->write_region (path, whole));
	EXPECT_TRUE (path.empty ());

	/* half a second from 0.5 s into the file, without fades */
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::start, timepos_t ((samplepos_t) (sr / 2)));
	plist.add (VELMOR::Properties::length, timecnt_t ((samplepos_t) (sr / 2)));
	plist.add (VELMOR::Properties::name, std::string ("Gtr"));
	std::shared_ptr<VELMOR::AudioRegion> part = std::dynamic_pointer_cast<VELMOR::AudioRegion> (VELMOR::RegionFactory::create (whole, plist, true));
	ASSERT_TRUE (part);
	part->set_fade_in_active (false);
	part->set_fade_out_active (false);
	rtv->playlist ()->add_region (part, timepos_t ((samplepos_t) (3 * sr)));

	for (int k = 0; k < 2; ++k) {
		path.clear ();
		ASSERT_TRUE (editor ()->write_region (path, part)) << k;
		for (int c = 0; c < 2; ++c) {
			const std::string f = sound_file (ZELT::string_compose ("Gtr_%1-%2.wav", k, c));
			ASSERT_TRUE (Glib::file_test (f, Glib::FILE_TEST_IS_REGULAR)) << f;
			const std::vector<float> got = samples_of (f);
			ASSERT_EQ ((size_t) (sr / 2), got.size ()) << f;
			EXPECT_EQ (source_samples (part, c, sr / 2, sr / 2), got) << f;
		}
	}
	EXPECT_EQ (sound_file ("Gtr_1-1.wav"), path);

	/* a name that is no file name is made one */
	part->set_name ("a/b");
	path.clear ();
	ASSERT_TRUE (editor ()->write_region (path, part));
	EXPECT_EQ (session->session_directory ().sound_path (), Glib::path_get_dirname (path));
	EXPECT_EQ (std::string::npos, Glib::path_get_basename (path).find ('/'));
}

namespace {

/* The broadcast chunk of a WAV file as the sound file library reads it:
 * found, its origination date and time and its time reference. */
struct Bext {
	bool found = false;
	std::string date, time;
	uint64_t reference = 0;
};

Bext
bext_of (std::string const& path)
{
	Bext b;
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!sf) {
		return b;
	}
	SF_BROADCAST_INFO bi;
	memset (&bi, 0, sizeof (bi));
	b.found = sf_command (sf, SFC_GET_BROADCAST_INFO, &bi, sizeof (bi)) == SF_TRUE;
	sf_close (sf);
	if (b.found) {
		b.date = std::string (bi.origination_date, sizeof (bi.origination_date));
		b.time = std::string (bi.origination_time, sizeof (bi.origination_time));
		b.reference = ((uint64_t) bi.time_reference_high << 32) | bi.time_reference_low;
	}
	return b;
}

std::string
local_date (time_t t)
{
	struct tm local;
	localtime_r (&t, &local);
	char buf[32];
	strftime (buf, sizeof (buf), "%Y-%m-%d", &local);
	return buf;
}

} // namespace

/* In a session that records broadcast-wave files, each file written from a
 * region is stamped with the day and time it was written, at position 0;
 * plain WAV files get no broadcast chunk. Either way the samples are the
 * region's. */
TEST_F (EditorWriteTest, BroadcastWaveFilesAreStampedWhenWritten)
{
	RouteTimeAxisView* rtv = import_stereo ("Stamp");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AudioRegion> whole = std::dynamic_pointer_cast<VELMOR::AudioRegion> (rtv->playlist ()->region_list ().front ());
	ASSERT_TRUE (whole);
	const samplepos_t sr = session->sample_rate ();
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::start, timepos_t ((samplepos_t) (sr / 4)));
	plist.add (VELMOR::Properties::length, timecnt_t ((samplepos_t) (sr / 4)));
	plist.add (VELMOR::Properties::name, std::string ("Stamp"));
	std::shared_ptr<VELMOR::AudioRegion> part = std::dynamic_pointer_cast<VELMOR::AudioRegion> (VELMOR::RegionFactory::create (whole, plist, true));
	ASSERT_TRUE (part);
	part->set_fade_in_active (false);
	part->set_fade_out_active (false);
	rtv->playlist ()->add_region (part, timepos_t ((samplepos_t) (5 * sr)));

	const VELMOR::HeaderFormat was = session->config.get_native_file_header_format ();
	for (VELMOR::HeaderFormat hf : { VELMOR::BWF, VELMOR::WAVE }) {
		SCOPED_TRACE ((int) hf);
		session->config.set_native_file_header_format (hf);
		std::string path;
		const time_t before = time (nullptr);
		ASSERT_TRUE (editor ()->write_region (path, part));
		const time_t after = time (nullptr);
		for (int c = 0; c < 2; ++c) {
			const std::string f = Glib::build_filename (Glib::path_get_dirname (path), ZELT::string_compose ("Stamp_%1-%2.wav", hf == VELMOR::BWF ? 0 : 1, c));
			ASSERT_TRUE (Glib::file_test (f, Glib::FILE_TEST_IS_REGULAR)) << f;
			EXPECT_EQ (source_samples (part, c, sr / 4, sr / 4), samples_of (f)) << f;
			const Bext b = bext_of (f);
			EXPECT_EQ (hf == VELMOR::BWF, b.found) << f;
			if (!b.found) {
				continue;
			}
			EXPECT_TRUE (b.date == local_date (before) || b.date == local_date (after)) << b.date;
			ASSERT_EQ (8u, b.time.size ());
			EXPECT_EQ (':', b.time[2]);
			EXPECT_EQ (':', b.time[5]);
			EXPECT_EQ (0u, b.reference) << "written at position 0";
		}
	}
	session->config.set_native_file_header_format (was);
}

TEST_F (EditorWriteTest, RangesOfATrackLineUpWithSilenceBetween)
{
	RouteTimeAxisView* rtv = import_stereo ("Keys");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Region> r = rtv->playlist ()->region_list ().front ();
	std::shared_ptr<VELMOR::AudioPlaylist> pl = std::dynamic_pointer_cast<VELMOR::AudioPlaylist> (rtv->playlist ());
	ASSERT_TRUE (pl);
	const samplepos_t sr = session->sample_rate ();
	const samplecnt_t len = sr / 4;

	/* two ranges inside the region, 0.5 s apart, given out of order; and
	 * an overlapping third that merges into the first */
	std::list<VELMOR::TimelineRange> ranges;
	ranges.push_back (VELMOR::TimelineRange (timepos_t ((samplepos_t) (sr + len / 2)), timepos_t ((samplepos_t) (sr + len / 2 + len)), 2));
	ranges.push_back (VELMOR::TimelineRange (timepos_t ((samplepos_t) (sr / 4)), timepos_t ((samplepos_t) (sr / 4 + len)), 1));
	ranges.push_back (VELMOR::TimelineRange (timepos_t ((samplepos_t) (sr / 4 + len / 2)), timepos_t ((samplepos_t) (sr / 4 + len)), 3));
	ASSERT_TRUE (editor ()->write_audio_range (*pl, rtv->track ()->n_channels (), ranges));

	const samplepos_t first = sr / 4;
	const samplepos_t second = sr + len / 2;
	const samplecnt_t total = second + len - first;
	for (int c = 0; c < 2; ++c) {
		const std::vector<float> got = samples_of (sound_file (ZELT::string_compose ("Keys_0-%1.wav", c)));
		ASSERT_EQ ((size_t) total, got.size ()) << c;
		EXPECT_EQ (source_samples (r, c, first, len), std::vector<float> (got.begin (), got.begin () + len)) << c;
		const std::vector<float> gap (got.begin () + len, got.begin () + (second - first));
		EXPECT_EQ (std::vector<float> (second - first - len, 0.f), gap) << c;
		EXPECT_EQ (source_samples (r, c, second, len), std::vector<float> (got.begin () + (second - first), got.end ())) << c;
	}

	/* the same through the selection: the selected track's time selection */
	editor ()->get_selection ().set (rtv);
	ASSERT_TRUE (program_fixture::wait_for ([rtv] { return editor ()->get_selection ().selected (rtv); }, 5000));
	editor ()->get_selection ().set (timepos_t ((samplepos_t) first), timepos_t ((samplepos_t) (first + len)));
	editor ()->write_selection ();
	const std::vector<float> again = samples_of (sound_file ("Keys_1-0.wav"));
	EXPECT_EQ (source_samples (r, 0, first, len), again);
}

namespace {

/* every MIDI event of the file's first track, with its absolute tick */
struct FileEvent {
	uint64_t tick;
	std::vector<uint8_t> bytes;
	bool operator== (FileEvent const& o) const { return tick == o.tick && bytes == o.bytes; }
};

std::vector<FileEvent>
read_back (std::string const& path, Noktal::SMF& smf)
{
	std::vector<FileEvent> v;
	if (smf.open (path) != 0) {
		return v;
	}
	uint64_t t = 0;
	uint32_t delta, size;
	const uint8_t* buf;
	Noktal::event_id_t id;
	while (smf.read_event (delta, buf, size, id)) {
		t += delta;
		v.push_back ({ t, std::vector<uint8_t> (buf, buf + size) });
	}
	return v;
}

} // namespace

/* A MIDI region written as a Standard MIDI File and read back: what the
 * region plays from its start (a note begun before it is left out, one it
 * cuts is ended at its end), named after it, with the session's tempo and
 * meter; the dialog proposes the region's name in the export folder, an
 * existing file is only overwritten when the user says so. */
TEST_F (EditorWriteTest, MidiRegionExportsAsAMidiFile)
{
	VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Keys", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, mt.size ());
	std::shared_ptr<VELMOR::MidiSource> src = session->create_midi_source_for_session ("keys");
	std::shared_ptr<VELMOR::MidiModel> m (new VELMOR::MidiModel ());
	src->set_model (m);
	{
		auto lm = m->write_lock ();
		/* in source beats: 0-1 (before the region), 2-3, and 4-6 (cut by the region's end at 5) */
		m->add_note_unlocked (VELMOR::MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (0, 0), Beats (1, 0), 60, 100)));
		m->add_note_unlocked (VELMOR::MidiModel::NotePtr (new Noktal::Note<Beats> (1, Beats (2, 0), Beats (1, 0), 64, 90)));
		m->add_note_unlocked (VELMOR::MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (4, 0), Beats (2, 0), 67, 80)));
	}
	/* the region plays source beats 1 to 5 from bar 2 */
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::name, std::string ("Bass 1"));
	plist.add (VELMOR::Properties::start, timepos_t (Beats (1, 0)));
	plist.add (VELMOR::Properties::length, timecnt_t (Beats (4, 0), timepos_t (Beats (4, 0))));
	std::shared_ptr<VELMOR::MidiRegion> r = std::dynamic_pointer_cast<VELMOR::MidiRegion> (
	        VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true));
	ASSERT_TRUE (r);
	mt.front ()->playlist ()->add_region (r, timepos_t (Beats (4, 0)));

	MidiExportDialog d (*editor (), r);
	d.set_session (session);
	/* the chooser takes its folder and name in its own time */
	const std::string folder = Glib::build_filename (session->path (), VELMOR::export_dir_name);
	EXPECT_TRUE (program_fixture::wait_for ([&d, &folder] { return d.chooser ().get_current_folder () == folder; }, 10000))
	        << d.chooser ().get_current_folder ();
	const std::string path = Glib::build_filename (folder, "Bass 1.mid");
	EXPECT_TRUE (program_fixture::wait_for ([&d, &path] { return d.get_path () == path; }, 10000)) << d.get_path ();
	if (d.get_path () != path) {
		d.chooser ().set_filename (path);
	}
	ASSERT_TRUE (program_fixture::wait_for ([&d, &path] { return d.get_path () == path; }, 10000)) << d.get_path ();

	int asked = 0;
	editor ()->midi_overwrite_answer = [&asked] () {
		++asked;
		return false;
	};
	ASSERT_TRUE (editor ()->process_midi_export_dialog (d, r));
	EXPECT_EQ (0, asked);

	Noktal::SMF smf;
	const std::vector<FileEvent> ev = read_back (path, smf);
	EXPECT_EQ ("Bass 1", smf.track_name ());
	EXPECT_EQ (1920, smf.ppqn ());
	const uint8_t on = 0x90, off = 0x80;
	/* in file ticks from the region's start: 64 over 1920-3840, 67 from 5760 cut at 7680 */
	const std::vector<FileEvent> want = {
		{ 1920, { on, 64, 90 } }, { 3840, { off, 64, 0x40 } }, { 5760, { on, 67, 80 } }, { 7680, { off, 67, 0x40 } },
	};
	ASSERT_EQ (want.size (), ev.size ());
	for (size_t i = 0; i < want.size (); ++i) {
		EXPECT_EQ (want[i].tick, ev[i].tick) << i;
		ASSERT_EQ (3u, ev[i].bytes.size ()) << i;
		EXPECT_EQ (want[i].bytes[0], ev[i].bytes[0] & 0xF0) << i;
		EXPECT_EQ (want[i].bytes[1], ev[i].bytes[1]) << i;
		if (want[i].bytes[0] == on) {
			EXPECT_EQ (want[i].bytes[2], ev[i].bytes[2]) << i;
		}
	}
	/* the session's 120 quarter notes per minute in 4/4 */
	ASSERT_GE (smf.num_tempos (), 1u);
	EXPECT_EQ (500000, smf.tempo_at (0).microseconds_per_quarter_note);
	EXPECT_EQ (4, smf.tempo_at (0).numerator);
	EXPECT_EQ (4, smf.tempo_at (0).denominator);

	/* a second time: asked, and "no" leaves the file alone for another try */
	const std::string first = Glib::file_get_contents (path);
	Glib::file_set_contents (path, "not midi");
	EXPECT_FALSE (editor ()->process_midi_export_dialog (d, r));
	EXPECT_EQ (1, asked);
	EXPECT_EQ ("not midi", Glib::file_get_contents (path));
	editor ()->midi_overwrite_answer = [&asked] () {
		++asked;
		return true;
	};
	EXPECT_TRUE (editor ()->process_midi_export_dialog (d, r));
	EXPECT_EQ (2, asked);
	EXPECT_EQ (first, Glib::file_get_contents (path));
	editor ()->midi_overwrite_answer = nullptr;

	/* a tempo change inside the region goes into the file where it falls */
	TempoMap::WritableSharedPtr tm = TempoMap::write_copy ();
	tm->set_tempo (Tempo (60, 4), timepos_t (Beats (6, 0)));
	TempoMap::update (tm);
	const std::string with_tempo = Glib::build_filename (folder, "tempo.mid");
	ASSERT_TRUE (r->do_export (with_tempo));
	Noktal::SMF t;
	ASSERT_EQ (4u, read_back (with_tempo, t).size ());
	ASSERT_EQ (2u, t.num_tempos ());
	EXPECT_EQ (500000, t.nth_tempo (0)->microseconds_per_quarter_note);
	EXPECT_EQ (2u * 1920, t.nth_tempo (1)->time_pulses);
	EXPECT_EQ (1000000, t.nth_tempo (1)->microseconds_per_quarter_note);
	editor_test::reset_tempo_map ();
}

/* A region that already carries a MIDI file's suffix (one imported from
 * "x.mid" is called that) is offered under its own name, not "x.mid.mid";
 * other names get ".mid". */
TEST_F (EditorWriteTest, MidiExportKeepsAnExistingSuffix)
{
	struct Case {
		const char* region;
		const char* offered;
	};
	const Case cases[] = {
		{ "x.mid", "x.mid" }, { "Groove.MID", "Groove.MID" }, { "take.midi", "take.midi" },
		{ "x", "x.mid" },     { "x.mid 2", "x.mid 2.mid" },   { ".mid", ".mid.mid" },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (c.offered, MidiExportDialog::proposed_file_name (c.region)) << c.region;
	}

	std::shared_ptr<VELMOR::MidiSource> src = session->create_midi_source_for_session ("imported");
	src->set_model (std::shared_ptr<VELMOR::MidiModel> (new VELMOR::MidiModel ()));
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::name, std::string ("x.mid"));
	plist.add (VELMOR::Properties::start, timepos_t (Beats ()));
	plist.add (VELMOR::Properties::length, timecnt_t (Beats (4, 0), timepos_t (Beats ())));
	std::shared_ptr<VELMOR::MidiRegion> r = std::dynamic_pointer_cast<VELMOR::MidiRegion> (
	        VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true));
	ASSERT_TRUE (r);
	MidiExportDialog d (*editor (), r);
	d.set_session (session);
	const std::string path = Glib::build_filename (session->path (), VELMOR::export_dir_name, "x.mid");
	EXPECT_TRUE (program_fixture::wait_for ([&d, &path] { return d.get_path () == path; }, 10000)) << d.get_path ();
}

/* The chooser of a MIDI region's export opens with room to pick a file: its
 * file list shows a good number of rows, not the two or so a chooser in a
 * plain dialog asks for by itself, and the dialog stays on a small screen. */
TEST_F (EditorWriteTest, MidiExportOpensWithARoomyFileList)
{
	std::shared_ptr<VELMOR::MidiSource> src = session->create_midi_source_for_session ("roomy");
	src->set_model (std::shared_ptr<VELMOR::MidiModel> (new VELMOR::MidiModel ()));
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::name, std::string ("Roomy"));
	plist.add (VELMOR::Properties::start, timepos_t (Beats ()));
	plist.add (VELMOR::Properties::length, timecnt_t (Beats (4, 0), timepos_t (Beats ())));
	std::shared_ptr<VELMOR::MidiRegion> r = std::dynamic_pointer_cast<VELMOR::MidiRegion> (
	        VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true));
	ASSERT_TRUE (r);
	MidiExportDialog d (*editor (), r);
	d.set_session (session);
	d.show ();

	/* the file list: the tallest tree view shown in the chooser */
	std::function<int (GtkWidget*)> tallest_list = [&] (GtkWidget* w) {
		int best = 0;
		if (GTK_IS_TREE_VIEW (w) && gtk_widget_get_mapped (w)) {
			GtkWidget* scroller = gtk_widget_get_parent (w);
			best = scroller ? scroller->allocation.height : w->allocation.height;
		}
		if (GTK_IS_CONTAINER (w)) {
			GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
			for (GList* k = kids; k; k = k->next) {
				best = std::max (best, tallest_list (GTK_WIDGET (k->data)));
			}
			g_list_free (kids);
		}
		return best;
	};
	GtkWidget* chooser = GTK_WIDGET (d.chooser ().gobj ());
	/* ten rows of some 20 pixels */
	EXPECT_TRUE (program_fixture::wait_for ([&] { return tallest_list (chooser) >= 200; }, 10000)) << tallest_list (chooser);
	int w = 0, h = 0;
	d.get_size (w, h);
	EXPECT_LE (w, 1024);
	EXPECT_LE (h, 768);
	d.hide ();
}
