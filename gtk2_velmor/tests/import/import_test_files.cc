/*
 * Starts the program with one session and keeps it in file-level variables that the other helpers
 * read, so start () has to succeed before any of them is called. The writers put sound and MIDI
 * files with predictable contents under the shared test folder, and the reader returns samples to
 * compare with them. pick () drives a browser's file chooser, waiting on conditions because the
 * chooser reports its folder and selection with a delay.
 */
#include <cmath>
#include <cstdio>
#include <functional>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <sndfile.h>

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "import/sound_file_browser.h"

#include "../common/midi_file.h"
#include "../common/program_fixture.h"
#include "import_test_files.h"

namespace import_test {

namespace {
std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* sess = nullptr;

} // namespace

::testing::AssertionResult
start ()
{
	// A session already there means an earlier suite started the program, so later calls succeed
	// without starting it twice.
	if (sess) {
		return ::testing::AssertionSuccess ();
	}
	return program_fixture::start_with_session ("praxel-importwin", "praxel-importwin-test", tmpdir, app, sess);
}

VELMOR::Session*
session ()
{
	return sess;
}

std::string const&
dir ()
{
	return tmpdir;
}

bool
wait_for (std::function<bool ()> cond, int msecs)
{
	return program_fixture::wait_for (cond, msecs);
}

std::vector<std::shared_ptr<VELMOR::Track>>
tracks ()
{
	std::vector<std::shared_ptr<VELMOR::Track>> out;
	for (auto const& r : *sess->get_routes ()) {
		// Routes that are not tracks fail the cast and are left out.
		if (auto t = std::dynamic_pointer_cast<VELMOR::Track> (r)) {
			out.push_back (t);
		}
	}
	return out;
}

void
remove_tracks ()
{
	// tracks () returns a vector of its own, so removing routes does not disturb this loop.
	for (auto const& t : tracks ()) {
		sess->remove_route (t);
	}
}

std::string
write_wav (std::string const& name, int channels, int frames, int rate)
{
	// A name may hold subfolders, which must exist already, since sf_open creates only the file.
	std::string const path = Glib::build_filename (tmpdir, name);
	SF_INFO info = {};
	info.channels = channels;
	info.samplerate = rate ? rate : (int) sess->sample_rate ();
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	if (!sf) {
		ADD_FAILURE () << "cannot write " << path;
		return path;
	}
	std::vector<float> data ((size_t) frames * channels);
	for (int i = 0; i < frames; ++i) {
		for (int c = 0; c < channels; ++c) {
			// Interleaved: in a stereo file, frame 2 of channel 1 is data[5] and holds 0.2 +
			// 0.000002, so a sample tells both its channel and its frame.
			data[(size_t) i * channels + c] = 0.1f * (c + 1) + i * 1e-6f;
		}
	}
	sf_writef_float (sf, data.data (), frames);
	sf_close (sf);
	return path;
}

std::vector<float>
read_frames (std::string const& path, int& channels)
{
	SF_INFO info = {};
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	// Set before the open is checked, so a file that cannot be read gives 0 channels and an empty
	// vector.
	channels = 0;
	if (!sf) {
		return {};
	}
	channels = info.channels;
	std::vector<float> data ((size_t) info.frames * info.channels);
	sf_readf_float (sf, data.data (), info.frames);
	sf_close (sf);
	return data;
}

std::string
write_smf (std::string const& name, int tracks, double bpm)
{
	std::vector<std::vector<test_midi::Event>> t;
	for (int k = 0; k < tracks; ++k) {
		t.push_back (test_midi::notes (1, (uint8_t) (60 + k), 100, (uint8_t) k, 480));
	}
	std::string const path = Glib::build_filename (tmpdir, name);
	EXPECT_TRUE (test_midi::write_file (path, t, bpm)) << path;
	return path;
}

::testing::AssertionResult
pick (SoundFileBrowser& b, std::string const& folder, std::vector<std::string> const& files)
{
	b.show_all ();
	// Drops what an earlier pick left, which would otherwise count towards the totals awaited
	// below.
	b.chooser.unselect_all ();
	if (b.chooser.get_current_folder () != folder) {
		b.chooser.set_current_folder (folder);
		wait_for ([&] { return b.chooser.get_current_folder () == folder; }, 3000);
	}
	if (files.size () == 1) {
		b.chooser.select_filename (Glib::build_filename (folder, files.front ()));
		wait_for ([&] { return b.chooser.get_filenames ().size () == 1; }, 5000);
	} else {
		/* several: all the folder holds (selecting one file after another
		 * moves the list's cursor, which takes the others' selection away) */
		size_t entries = 0;
		Glib::Dir d (folder);
		for (auto i = d.begin (); i != d.end (); ++i) {
			++entries;
		}
		if (entries != files.size ()) {
			return ::testing::AssertionFailure () << folder << " holds " << entries << " entries, not the " << files.size () << " to pick";
		}
		/* as Ctrl+A in the list, once it lists them all */
		wait_for ([&] { return b.select_all_files () && b.chooser.get_filenames ().size () == files.size (); }, 5000);
	}
	// The waits above ignore their results; a timeout shows up here as a wrong count.
	if (b.chooser.get_filenames ().size () != files.size ()) {
		return ::testing::AssertionFailure () << "the chooser holds " << b.chooser.get_filenames ().size () << " of " << files.size () << " files";
	}
	/* the choices follow the selection */
	while (gtk_events_pending ()) {
		// Handlers still queued by the selection run before the caller looks at the options.
		gtk_main_iteration ();
	}
	return ::testing::AssertionSuccess ();
}

} // namespace import_test
