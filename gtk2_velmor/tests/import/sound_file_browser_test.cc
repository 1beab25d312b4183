/* The sound-file browser's file filters: the files the chooser lists under
 * each of them, by name, and the filter the import window starts on for
 * the tracks selected in the editor. */

#include <set>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include "import/sound_file_browser.h"
#include "import/sound_file_omega.h"

#include "import_test_files.h"

using namespace import_test;

namespace {

typedef std::set<std::string> Names;

class SoundFileBrowserTest : public ::testing::Test
{
public:
	static void SetUpTestSuite () { ASSERT_TRUE (start ()); }
};

/* the names the chooser lists now (its selection, once all is selected) */
Names
listed (SoundFileBrowser& b)
{
	Names out;
	if (!b.select_all_files ()) {
		return out;
	}
	for (std::string const& p : b.chooser.get_filenames ()) {
		out.insert (Glib::path_get_basename (p));
	}
	return out;
}

TEST_F (SoundFileBrowserTest, EachFilterListsItsFiles)
{
	std::string const folder = Glib::build_filename (dir (), "filters");
	g_mkdir_with_parents (folder.c_str (), 0755);
	/* only names count: the files are empty */
	Names const all = { "a.wav", "b.WAV", "c.flac", "d.aiff", "e.mp3", "f.ogg", "g.mid", "h.MIDI", "i.smf", "k.mid.wav", "l.wav.txt", "notes.txt", "README" };
	for (std::string const& n : all) {
		FILE* f = fopen (Glib::build_filename (folder, n).c_str (), "w");
		ASSERT_TRUE (f) << n;
		fclose (f);
	}
	Names const audio = { "a.wav", "b.WAV", "c.flac", "d.aiff", "e.mp3", "f.ogg", "k.mid.wav" };
	Names const midi = { "g.mid", "h.MIDI", "i.smf" };
	Names audio_and_midi = audio;
	audio_and_midi.insert (midi.begin (), midi.end ());
	Names everything = all;
	everything.erase ("README"); /* "*.*" wants a dot */

	SoundFileBrowser b ("Filters", session (), false);
	b.show_all ();
	b.chooser.set_current_folder (folder);
	ASSERT_TRUE (wait_for ([&] { return b.chooser.get_current_folder () == folder; }));

	/* in this order, starting on the audio files */
	std::vector<std::string> names;
	for (Gtk::FileFilter const* f : b.chooser.list_filters ()) {
		names.push_back (f->get_name ());
	}
	EXPECT_EQ (names, (std::vector<std::string> { "Audio files", "Audio and MIDI files", "MIDI files", "All files" }));
	ASSERT_TRUE (b.chooser.get_filter ());
	EXPECT_EQ (b.chooser.get_filter ()->get_name (), "Audio files");

	struct Case {
		Gtk::FileFilter* filter;
		Names const& shown;
	};
	Case const cases[] = {
		{ &b.audio_filter, audio },
		{ &b.audio_and_midi_filter, audio_and_midi },
		{ &b.midi_filter, midi },
		{ &b.matchall_filter, everything },
		{ &b.audio_filter, audio },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.filter->get_name ());
		b.chooser.set_filter (*c.filter);
		Names seen;
		wait_for ([&] { return (seen = listed (b)) == c.shown; });
		EXPECT_EQ (seen, c.shown);
	}
	b.hide ();
}

/* Only MIDI tracks selected: the MIDI files; only audio tracks: the audio
 * files; none or both kinds: both. The same when the selection changes. */
TEST_F (SoundFileBrowserTest, TheImportWindowsFilterFollowsTheSelectedTracks)
{
	struct Case {
		uint32_t audio;
		uint32_t midi;
		char const* filter;
	};
	Case const cases[] = {
		{ 0, 0, "Audio and MIDI files" },
		{ 2, 0, "Audio files" },
		{ 0, 1, "MIDI files" },
		{ 1, 1, "Audio and MIDI files" },
	};
	SoundFileOmega again ("Import", session (), 0, 0, true, Editing::ImportAsTrack);
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.audio) + " audio and " + std::to_string (c.midi) + " MIDI tracks");
		SoundFileOmega o ("Import", session (), c.audio, c.midi, true, Editing::ImportAsTrack);
		ASSERT_TRUE (o.chooser.get_filter ());
		EXPECT_EQ (o.chooser.get_filter ()->get_name (), c.filter);
		again.reset (c.audio, c.midi);
		ASSERT_TRUE (again.chooser.get_filter ());
		EXPECT_EQ (again.chooser.get_filter ()->get_name (), c.filter) << "after reset";
	}
}

} // namespace
