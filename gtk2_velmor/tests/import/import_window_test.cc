/* The import window: the choices it offers for what is selected (files and
 * the editor's tracks), and imports through it read back from the session:
 * copied into the sound folder or used where they lie. */

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include <utime.h>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <glibmm/main.h>
#include <glibmm/convert.h>
#include <gtkmm/label.h>
#include <gtkmm/recentmanager.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gdk/gdkkeysyms.h>

#include "velmor/media/audioregion.h"
#include "velmor/media/file_source.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "editing/editor/editor.h"
#include "config/ui_config.h"
#include "import/sound_file_omega.h"

#include "import_test_files.h"

using namespace import_test;
using namespace Editing;

namespace {

typedef std::vector<std::string> Texts;

/* the texts of a window's labels, as they read on the screen */
std::string
shown_text (Gtk::Widget& w)
{
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
		return l->get_text () + "\n";
	}
	std::string t;
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* k : c->get_children ()) {
			t += shown_text (*k);
		}
	}
	return t;
}

class ImportWindowTest : public ::testing::Test
{
public:
	static void SetUpTestSuite () { ASSERT_TRUE (start ()); }

	void SetUp () override
	{
		folder = Glib::build_filename (dir (), ::testing::UnitTest::GetInstance ()->current_test_info ()->name ());
		g_mkdir_with_parents (folder.c_str (), 0755);
	}
	void TearDown () override
	{
		if (w) {
			w->hide ();
		}
		delete w;
	}

	SoundFileOmega& window (uint32_t audio = 0, uint32_t midi = 0, ImportMode hint = ImportAsTrack)
	{
		w = new SoundFileOmega ("Import test", session (), audio, midi, true, hint);
		return *w;
	}

	std::string file (std::string const& leaf, int channels, int frames, int rate = 0)
	{
		return write_wav (Glib::build_filename (::testing::UnitTest::GetInstance ()->current_test_info ()->name (), leaf), channels, frames, rate);
	}



	std::string folder;
	SoundFileOmega* w = nullptr;
};

TEST_F (ImportWindowTest, NothingChosenOffersNothing)
{
	SoundFileOmega& o = window ();
	o.show_all ();
	EXPECT_FALSE (o.reset_options ());
	EXPECT_FALSE (o.action_combo.get_sensitive ());
	EXPECT_FALSE (o.where_combo.get_sensitive ());
	EXPECT_FALSE (o.channel_combo.get_sensitive ());
	EXPECT_FALSE (o.sort_combo.get_sensitive ());
	EXPECT_FALSE (o.midi_track_name_combo.get_sensitive ());
	EXPECT_FALSE (o.smf_tempo_btn.get_sensitive ());
	EXPECT_TRUE (o.copy_files_btn.get_active ());
	EXPECT_FALSE (o.copy_files_btn.get_sensitive ());
	EXPECT_FALSE (o.get_action_sensitive ());
	/* what is selected when the window is built */
	EXPECT_EQ (o.get_position (), ImportAtStart);
	EXPECT_EQ (o.get_src_quality (), VELMOR::SrcBest);
	EXPECT_EQ (o.sort_order (), 1);
}

/* The modes and mappings offered, by the files chosen and the tracks selected. */
TEST_F (ImportWindowTest, ChoicesFollowFilesAndSelectedTracks)
{
	struct Case {
		char const* what;
		std::vector<int> channels; /* one file per entry */
		std::vector<int> frames;
		uint32_t audio_tracks;
		char const* mapping; /* chosen before reading, or "" */
		Texts modes;
		Texts mappings;
		bool sort_enabled;
	};
	std::vector<Case> const cases = {
		{ "one stereo file, no tracks selected", { 2 }, { 1000 }, 0, "", { "as new tracks", "to source list" },
		  { "one track per file", "one track per channel" }, false },
		{ "two files of equal length, two tracks selected", { 1, 1 }, { 1000, 1000 }, 2, "one track per file",
		  { "to selected tracks", "as new tracks", "to source list" }, { "one track per file", "sequence files", "all files in one track" }, true },
		{ "three files, two tracks selected", { 1, 1, 1 }, { 1000, 1000, 1000 }, 2, "one track per file", { "as new tracks", "to source list" },
		  { "one track per file", "sequence files", "all files in one track" }, true },
		{ "files of different lengths", { 2, 2 }, { 1000, 2000 }, 0, "", { "as new tracks", "to source list" },
		  { "one track per file", "one track per channel", "sequence files" }, true },
		{ "one track per channel with tracks selected", { 2, 2 }, { 1000, 1000 }, 2, "one track per channel", { "as new tracks", "to source list" },
		  { "one track per file", "one track per channel", "sequence files", "all files in one track" }, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		SoundFileOmega& o = window (c.audio_tracks, 0);
		std::vector<std::string> names;
		for (size_t i = 0; i < c.channels.size (); ++i) {
			names.push_back (std::string ("f") + char ('a' + i) + ".wav");
			file (names.back (), c.channels[i], c.frames[i]);
		}
		ASSERT_TRUE (pick (o, folder, names));
		if (*c.mapping) {
			/* as the user chose it before */
			o.channel_combo.append_text (c.mapping);
			o.channel_combo.set_active_text (c.mapping);
		}
		ASSERT_TRUE (o.reset_options ());
		EXPECT_EQ (SoundFileOmega::texts_of (o.action_combo), c.modes);
		EXPECT_EQ (SoundFileOmega::texts_of (o.channel_combo), c.mappings);
		EXPECT_EQ (o.sort_combo.get_sensitive (), c.sort_enabled);
		EXPECT_TRUE (o.get_action_sensitive ());
		EXPECT_FALSE (o.src_combo.get_sensitive ()) << "no file needs converting";
		EXPECT_TRUE (o.copy_files_btn.get_sensitive ());
		o.hide ();
		delete w;
		w = nullptr;
		for (std::string const& n : names) {
			g_unlink (Glib::build_filename (folder, n).c_str ());
		}
	}
}

TEST_F (ImportWindowTest, SourceListModeTakesRegionMappingsAndNoPosition)
{
	SoundFileOmega& o = window ();
	file ("a.wav", 2, 500);
	file ("b.wav", 2, 500);
	ASSERT_TRUE (pick (o, folder, { "a.wav", "b.wav" }));
	o.set_mode (ImportAsRegion);
	EXPECT_EQ (o.get_mode (), ImportAsRegion);
	EXPECT_EQ (SoundFileOmega::texts_of (o.channel_combo), (Texts { "one region per file", "one region per channel", "all files in one region" }));
	EXPECT_FALSE (o.where_combo.get_sensitive ());
	EXPECT_FALSE (o.sort_combo.get_sensitive ());
}

/* The window reads a chosen file once and again only when it changed: a
 * mono file rewritten as a stereo one (a new size and time) offers one track
 * per channel at the next recomputation. */
TEST_F (ImportWindowTest, AChosenFileIsReadAgainOnceItChanges)
{
	SoundFileOmega& o = window ();
	file ("c.wav", 1, 500);
	ASSERT_TRUE (pick (o, folder, { "c.wav" }));
	o.reset_options ();
	Texts mappings = SoundFileOmega::texts_of (o.channel_combo);
	EXPECT_EQ (std::count (mappings.begin (), mappings.end (), "one track per channel"), 0);
	file ("c.wav", 2, 700);
	o.reset_options ();
	mappings = SoundFileOmega::texts_of (o.channel_combo);
	EXPECT_EQ (std::count (mappings.begin (), mappings.end (), "one track per channel"), 1);
}

TEST_F (ImportWindowTest, MidiAndOtherRatesAndUnusableFiles)
{
	SoundFileOmega& o = window ();
	write_smf (Glib::build_filename (folder.substr (dir ().size () + 1), "n.mid"), 2, 120);
	file ("r.wav", 1, 500, 22050);
	FILE* f = fopen (Glib::build_filename (folder, "x.wav").c_str (), "w");
	fputs ("not a sound file", f);
	fclose (f);
	ASSERT_TRUE (pick (o, folder, { "n.mid" }));
	ASSERT_TRUE (o.reset_options ());
	EXPECT_TRUE (o.midi_track_name_combo.get_sensitive ());
	EXPECT_TRUE (o.smf_tempo_btn.get_sensitive ());
	EXPECT_TRUE (o.smf_marker_btn.get_sensitive ());
	EXPECT_TRUE (o.copy_files_btn.get_active ()) << "MIDI is always copied";
	EXPECT_FALSE (o.copy_files_btn.get_sensitive ());
	Texts const mappings = SoundFileOmega::texts_of (o.channel_combo);
	EXPECT_NE (std::find (mappings.begin (), mappings.end (), "one track per channel"), mappings.end ()) << "two MIDI channels in use";

	ASSERT_TRUE (pick (o, folder, { "r.wav" }));
	ASSERT_TRUE (o.reset_options ());
	EXPECT_TRUE (o.src_combo.get_sensitive ()) << "a file at another rate";
	EXPECT_FALSE (o.midi_track_name_combo.get_sensitive ());

	/* neither sound nor MIDI: refused with a message the user confirms; the
	 * file is unselected and the Import button stays insensitive */
	int messages = 0;
	std::string told;
	sigc::connection answer = Glib::signal_timeout ().connect ([&] {
		for (Gtk::Window* t : Gtk::Window::list_toplevels ()) {
			Gtk::MessageDialog* d = dynamic_cast<Gtk::MessageDialog*> (t);
			if (d && d->get_visible ()) {
				++messages;
				told = shown_text (*d);
				d->response (Gtk::RESPONSE_OK);
			}
		}
		return true;
	}, 20);
	o.chooser.unselect_all ();
	o.chooser.select_filename (Glib::build_filename (folder, "x.wav"));
	EXPECT_TRUE (wait_for ([&] { return messages > 0; }));
	EXPECT_TRUE (wait_for ([&] { return o.chooser.get_filenames ().empty (); })) << "the unusable file is unselected";
	answer.disconnect ();
	EXPECT_EQ (messages, 1);
	EXPECT_FALSE (o.get_action_sensitive ());
	/* the file named, and why: what it is (once only that some file could not be used) */
	EXPECT_EQ (told.rfind ("One or more of the selected files\ncannot be used by Praxel\n", 0), 0u) << told;
	EXPECT_NE (told.find (Glib::build_filename (folder, "x.wav") + ": it is not a sound file; its type is \""), std::string::npos) << told;
	EXPECT_NE (told.find ("(text/plain)"), std::string::npos) << told;
}

/* Copying is compulsory, the copy toggle checked and locked, for a session
 * run by a session manager, while the online page shows, for a file that
 * cannot be read by seeking and when no link can be made in the session's
 * sound folder; otherwise the user chooses. */
TEST_F (ImportWindowTest, CopyingIsCompulsoryWhereLinksCannotServe)
{
	SoundFileOmega& o = window ();
	file ("c.wav", 1, 500);
	std::string const sounds = session ()->session_directory ().sound_path ();
	std::string const put_aside = sounds + ".aside";
	UIConfiguration::instance ().set_freesound_dir (folder);
	write_wav (Glib::build_filename (::testing::UnitTest::GetInstance ()->current_test_info ()->name (), "5001-online.wav"), 1, 500);

	struct Case {
		char const* what;
		std::function<void ()> make, undo;
		bool compulsory;
	} const cases[] = {
		{ "nothing in the way", [] {}, [] {}, false },
		{ "a session manager", [] { session ()->set_session_manager (true); }, [] { session ()->set_session_manager (false); }, true },
		{ "the online page", [&] {
			  o.handle_freesound_results ("<root><results><list-item><id>5001</id><name>online.wav</name><download>http://127.0.0.1:1/x</download>"
			                              "<duration>1</duration><filesize>1</filesize><samplerate>48000</samplerate><license>x</license>"
			                              "</list-item></results></root>");
			  o.notebook.set_current_page (2);
			  o.freesound_list_view.get_selection ()->select (*o.freesound_list->children ().begin ());
		  },
		  [&] {
			  o.notebook.set_current_page (0);
			  o.freesound_list->clear ();
		  },
		  true },
		/* as the engine finds a file it reads as a stream */
		{ "a file read without seeking", [&] { const_cast<SoundFileOmega::Probe&> (o.probe (o.get_paths ().front ())).info.seekable = false; },
		  [&] { const_cast<SoundFileOmega::Probe&> (o.probe (o.get_paths ().front ())).info.seekable = true; }, true },
		{ "no link can be made", [&] {
			  ASSERT_EQ (0, g_rename (sounds.c_str (), put_aside.c_str ()));
			  Glib::file_set_contents (sounds, "not a folder");
		  },
		  [&] {
			  g_unlink (sounds.c_str ());
			  ASSERT_EQ (0, g_rename (put_aside.c_str (), sounds.c_str ()));
		  },
		  true },
	};
	ASSERT_TRUE (pick (o, folder, { "c.wav" }));
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		o.copy_files_btn.set_active (false);
		c.make ();
		EXPECT_TRUE (o.reset_options ());
		EXPECT_EQ (o.get_paths ().size (), 1u);
		EXPECT_EQ (o.copy_files_btn.get_active (), c.compulsory);
		EXPECT_EQ (o.copy_files_btn.get_sensitive (), !c.compulsory);
		c.undo ();
	}
	EXPECT_TRUE (Glib::file_test (sounds, Glib::FILE_TEST_IS_DIR)) << "the sound folder is back";
	EXPECT_FALSE (Glib::file_test (Glib::build_filename (sounds, "linktest"), Glib::FILE_TEST_EXISTS)) << "the link test leaves nothing";
}

TEST_F (ImportWindowTest, PathsInTheChosenOrder)
{
	SoundFileOmega& o = window ();
	file ("b10.wav", 1, 100);
	file ("b9.wav", 1, 100);
	/* b10 is the older file */
	std::string const b10 = Glib::build_filename (folder, "b10.wav");
	std::string const b9 = Glib::build_filename (folder, "b9.wav");
	struct utimbuf old = { 1000000, 1000000 };
	ASSERT_EQ (0, utime (b10.c_str (), &old));
	ASSERT_TRUE (pick (o, folder, { "b9.wav", "b10.wav" }));
	o.sort_combo.set_active_text ("by file name");
	EXPECT_EQ (o.get_paths (), (Texts { b9, b10 })) << "digit runs compared by value";
	o.sort_combo.set_active_text ("by modification time");
	EXPECT_EQ (o.get_paths (), (Texts { b10, b9 }));
	o.sort_combo.set_active_text ("by selection order");
	EXPECT_EQ (o.sort_order (), 0);
}

/* Two stereo files, one track per channel: four tracks, each holding one
 * channel of one file, copied into the sound folder or used in place. */
TEST_F (ImportWindowTest, TwoStereoFilesOneTrackPerChannel)
{
	for (bool copy : { true, false }) {
		SCOPED_TRACE (copy ? "copied" : "embedded");
		remove_tracks ();
		SoundFileOmega& o = window ();
		std::string const p = copy ? "c" : "e";
		g_mkdir (Glib::build_filename (folder, p).c_str (), 0755);
		std::string const a = file (p + "/" + p + "1.wav", 2, 4800);
		std::string const b = file (p + "/" + p + "2.wav", 2, 4800);
		ASSERT_TRUE (pick (o, Glib::build_filename (folder, p), { p + "1.wav", p + "2.wav" }));
		ASSERT_TRUE (o.reset_options ());
		o.channel_combo.set_active_text ("one track per channel");
		ASSERT_EQ (o.get_channel_disposition (), ImportDistinctChannels);
		o.copy_files_btn.set_active (copy);
		o.import_button.clicked ();
		EXPECT_TRUE (o.get_visible ()) << "the window stays open";

		std::vector<std::shared_ptr<VELMOR::Track>> const ts = tracks ();
		ASSERT_EQ (ts.size (), 4u);
		std::map<std::string, int> per_file;
		for (auto const& t : ts) {
			ASSERT_EQ (t->playlist ()->region_list ().size (), 1u) << t->name ();
			auto r = std::dynamic_pointer_cast<VELMOR::AudioRegion> (t->playlist ()->region_list ().front ());
			ASSERT_TRUE (r);
			ASSERT_EQ (r->n_channels (), 1u);
			auto fs = std::dynamic_pointer_cast<VELMOR::FileSource> (r->source (0));
			ASSERT_TRUE (fs);
			std::string const sounds = session ()->session_directory ().sound_path ();
			if (copy) {
				EXPECT_EQ (fs->path ().compare (0, sounds.size (), sounds), 0) << fs->path () << " is not in the sound folder";
			} else {
				EXPECT_TRUE (fs->path () == a || fs->path () == b) << fs->path ();
			}
			/* the samples are those of one channel of one file */
			std::string const orig = fs->path () == b || fs->path ().find (p + "2") != std::string::npos ? b : a;
			int och = 0;
			std::vector<float> const want = read_frames (orig, och);
			ASSERT_EQ (och, 2);
			int channel = (int) fs->channel ();
			if (copy) {
				int ch = 0;
				std::vector<float> const got = read_frames (fs->path (), ch);
				ASSERT_EQ (ch, 1) << fs->path ();
				ASSERT_EQ (got.size () * 2, want.size ()) << fs->path ();
				channel = std::fabs (got[0] - want[0]) < 1e-6 ? 0 : 1;
				for (size_t i = 0; i < got.size (); ++i) {
					ASSERT_FLOAT_EQ (got[i], want[i * 2 + channel]) << fs->path () << " frame " << i;
				}
			}
			++per_file[orig + "#" + std::to_string (channel)];
		}
		EXPECT_EQ (per_file.size (), 4u) << "each channel of each file on a track of its own";
		o.hide ();
		delete w;
		w = nullptr;
	}
}

TEST_F (ImportWindowTest, EscapeHidesAndImportsNothing)
{
	remove_tracks ();
	SoundFileOmega& o = window ();
	file ("s.wav", 1, 100);
	ASSERT_TRUE (pick (o, folder, { "s.wav" }));
	o.do_something (Gtk::RESPONSE_CLOSE);
	EXPECT_FALSE (o.get_visible ());
	EXPECT_EQ (o.status (), Gtk::RESPONSE_CLOSE);
	EXPECT_TRUE (tracks ().empty ());
}

/* An import is seen: the window tells what it brought in, until the
 * selection changes, and the files go into the desktop's recently used
 * files, which the choosers show as "Recently Used". */
TEST_F (ImportWindowTest, AnImportIsToldAndItsFilesAreRecentlyUsed)
{
	remove_tracks ();
	SoundFileOmega& o = window ();
	o.show ();
	const std::string keys = file ("keys.wav", 1, 4800);
	file ("bass.wav", 1, 4800);
	Glib::RefPtr<Gtk::RecentManager> recent = Gtk::RecentManager::get_default ();
	const std::string uri = Glib::filename_to_uri (keys);
	if (recent->has_item (uri)) {
		recent->remove_item (uri);
	}
	ASSERT_FALSE (recent->has_item (uri));
	ASSERT_TRUE (pick (o, folder, { "keys.wav" }));
	ASSERT_TRUE (o.reset_options ());
	EXPECT_EQ ("", o.import_report ());
	o.import_button.clicked ();
	ASSERT_EQ (tracks ().size (), 1u);
	EXPECT_EQ ("Imported keys.wav", o.import_report ());
	EXPECT_TRUE (wait_for ([&] { return recent->has_item (uri); })) << "not among the recently used files";

	ASSERT_TRUE (pick (o, folder, { "bass.wav" }));
	EXPECT_TRUE (wait_for ([&] { return o.import_report ().empty (); })) << "the report stays past a new choice";
	o.hide ();
}

/* counts the recomputations asked for while an import runs and after it */
class CountingOmega : public SoundFileOmega
{
public:
	CountingOmega () : SoundFileOmega ("Import count", import_test::session (), 0, 0, true, ImportAsTrack) {}
	bool reset_options () override
	{
		++(importing () ? during : after);
		return SoundFileOmega::reset_options ();
	}
	int during = 0;
	int after = 0;
};

/* Selection changes and choice changes while an import runs give one
 * recomputation once it is done, for the selection as it is then; the
 * import takes the files chosen when it started. */
TEST_F (ImportWindowTest, ASelectionChangeDuringAnImportIsOneRecomputationAfterIt)
{
	remove_tracks ();
	CountingOmega o;
	file ("a.wav", 1, 4800);
	file ("b.wav", 1, 4800);
	ASSERT_TRUE (pick (o, folder, { "a.wav" }));
	ASSERT_TRUE (o.reset_options ());
	ASSERT_EQ (SoundFileOmega::texts_of (o.channel_combo), (Texts { "one track per file" }));
	EXPECT_FALSE (o.sort_combo.get_sensitive ());

	int refills = 0;
	o.channel_combo.get_model ()->signal_row_inserted ().connect ([&] (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&) {
		if (o.importing ()) {
			++refills;
		}
	});
	bool changed = false;
	ZELT::ScopedConnection added;
	session ()->RouteAdded.connect_same_thread (added, [&] (VELMOR::RouteList&) {
		if (changed) {
			return;
		}
		changed = true;
		EXPECT_TRUE (o.importing ());
		/* the user picks both files and the mode list changes meanwhile */
		EXPECT_TRUE (wait_for ([&] { return o.select_all_files () && o.chooser.get_filenames ().size () == 2; }));
		while (gtk_events_pending ()) {
			gtk_main_iteration ();
		}
		o.action_combo.set_active_text ("to source list");
		o.action_combo.set_active_text ("as new tracks");
	});
	o.during = o.after = 0;
	o.import_button.clicked ();
	ASSERT_TRUE (changed) << "the import made a track";
	EXPECT_GE (o.during, 3) << "the requests came during the import";
	EXPECT_EQ (refills, 0) << "nothing recomputed while the import ran";
	EXPECT_EQ (o.after, 1) << "one recomputation after it";

	/* for the two files chosen now */
	EXPECT_EQ (SoundFileOmega::texts_of (o.channel_combo), (Texts { "one track per file", "sequence files", "all files in one track" }));
	EXPECT_TRUE (o.sort_combo.get_sensitive ());
	ASSERT_EQ (tracks ().size (), 1u) << "the import took the one file chosen when it started";
	EXPECT_EQ (tracks ().front ()->name (), "a");
	o.hide ();
}

} // namespace
