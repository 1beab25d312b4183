/* What the import tests share: the program with a session (started once per
 * test program), sound and MIDI files of known contents, and files picked
 * in a browser's file chooser as a user picks them. */

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class SoundFileBrowser;
class VELMOR_UI;

namespace VELMOR {
class Session;
class Track;
}

namespace import_test {

/* the program and its session, started on first use */
::testing::AssertionResult start ();
VELMOR::Session* session ();
std::string const& dir ();

/* a float WAV file `name` in the test folder: `frames` frames at `rate`
 * (0: the session's); channel c of frame i holds (c + 1) * 0.1 + i * 1e-6 */
std::string write_wav (std::string const& name, int channels, int frames, int rate = 0);
/* a format-1 MIDI file of `tracks` tracks, track k on channel k */
std::string write_smf (std::string const& name, int tracks, double bpm);
/* the frames of a sound file, interleaved */
std::vector<float> read_frames (std::string const& path, int& channels);

/* Shows the browser in `folder` and selects the files there (one, or all
 * the folder holds), waiting until the chooser reports all of them. */
::testing::AssertionResult pick (SoundFileBrowser&, std::string const& folder, std::vector<std::string> const& files);

bool wait_for (std::function<bool ()> cond, int msecs = 5000);

/* the session's tracks, and all of them removed */
std::vector<std::shared_ptr<VELMOR::Track>> tracks ();
void remove_tracks ();

} // namespace import_test
