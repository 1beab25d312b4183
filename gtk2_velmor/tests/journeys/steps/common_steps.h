/* Steps several journeys take the same way, as a user takes them: files
 * imported through the import dialog, tracks added through the add-track
 * dialog; and what they read alike: the program's session, the tooltip on
 * the screen, the texts a window shows. */

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Gtk {
class TreePath;
class TreeView;
}

class MixerStrip;
class TriggerEntry;
class TriggerPage;
class RouteTimeAxisView;
class SoundFileOmega;

namespace VELMOR {
class Session;
}

namespace journey {

class JourneyHome;
class User;
struct Point;
struct Area;

/* GUI thread: the program's session (null while none is open). */
VELMOR::Session* program_session ();

/* GUI thread: where row `n` of the pop-up list that is up shows (empty
 * when none is up). */
Area popup_row (int n);

/* GUI thread: the cue page (null before the program has one), and slot
 * `slot` of its first cue strip (null while there is none). */
TriggerPage* cue_page ();
TriggerEntry* first_strip_slot (uint32_t slot);
/* GUI thread: whether a cue slot (a canvas item) is on the screen, where it
 * is there, and where its launch button is (empty when it is not shown) */
bool slot_shown (TriggerEntry*);
Area slot_on_screen (TriggerEntry*);
Area launch_button_on_screen (TriggerEntry*);

/* A stereo tone of `seconds` at `hz` (at half scale) in the home's clip
 * library, "data/praxel0/Clips/<file>", where the cue page's clip picker
 * looks first: its path ("" when it could not be written). */
std::string clip_in_the_library (JourneyHome const&, std::string const& file, double seconds, double hz);

/* Waits until the cue page's clip picker lists just `files`. */
::testing::AssertionResult picker_lists (User&, std::vector<std::string> const& files);

/* GUI thread: where row `path` of a list shows on the screen: its first
 * column, 4 pixels in from either side (empty when it does not show). */
Area row_on_screen (Gtk::TreeView&, Gtk::TreePath const&);
/* ... and the whole cell of that row in view column `column` */
Area cell_on_screen (Gtk::TreeView&, Gtk::TreePath const&, int column);

/* GUI thread: the mixer strips on the screen (the mixer's and the
 * editor's), in the order of the widget tree. */
std::vector<MixerStrip*> shown_mixer_strips ();

/* GUI thread: the mixer's strip of the route named `name` (null while it
 * has none on the screen). */
MixerStrip* mixer_strip_of (std::string const& name);

/* GUI thread: the editor's row of the track named `name` (null while it
 * has none); the screen point of `sample` on the middle of that row
 * ((-1, -1) without one). */
RouteTimeAxisView* editor_row (std::string const& name);
Point on_editor_row (std::string const& name, long long sample);

/* Editor > "Import Audio/MIDI files...": in the import window, the home
 * folder from the places, then its folder `folder`, the files `names`
 * picked together, the mapping `mapping` from its list (when not empty),
 * the check boxes labelled `ticks` clicked, "Import"; when the import is
 * done the window is closed with Escape. */
::testing::AssertionResult import_files (User&, std::string const& folder, std::vector<std::string> const& names,
                                         std::string const& mapping = std::string (), std::vector<std::string> const& ticks = {});

/* GUI thread: the import window (null before the first import). */
SoundFileOmega* import_window ();

/* Track > "Add New Track, Bus, VCA or Foldback...": `n` stereo audio tracks
 * (the input configuration set to "Stereo", the rest as the dialog offers
 * it), "Add and Close"; waits until the session has them. */
/* picks "Stereo" as the input configuration of the add-track dialog `dialog` */
::testing::AssertionResult choose_stereo_input (User&, std::string const& dialog);
::testing::AssertionResult add_audio_tracks (User&, int n);
/* ... one track, and the name the session gave it in `name` */
::testing::AssertionResult add_audio_track (User&, std::string& name);

/* A script chosen in the script chooser `chooser` ("Add Shortcut or Lua
 * Script", say) once it is up: its list opened, row `row` picked
 * ("Shortcut", the separator, then the scripts by name); waits until the
 * chooser describes it with `description`. */
::testing::AssertionResult pick_script (User&, std::string const& chooser, int row, std::string const& description);
/* ... and its "Add" clicked: waits until the chooser is gone. */
::testing::AssertionResult add_the_script (User&, std::string const& chooser);

/* Recording as a user starts it with the buttons: one new audio track (as
 * the add-track dialog offers it) with a tone played into the sound card's
 * first two inputs (440 Hz at 0.5 and 0.25), armed with its header's button,
 * the transport armed with its record button and rolled; waits until the
 * session records. */
::testing::AssertionResult start_recording_with_the_buttons (User&);

/* Saves as a user does with the keys: Ctrl+S, then waits until the session
 * is saved (no longer dirty). */
::testing::AssertionResult save_with_the_keys (User&);

/* Records as a user does with the keys: Shift+R arms the transport, space
 * rolls until the take is `seconds` long and stops it; waits for the take's
 * file in `sound_dir`, then saves with Ctrl+S and waits until it is saved. */
::testing::AssertionResult record_and_save (User&, double seconds, std::string const& sound_dir);

/* The regions of the playlists in the saved state file `state_file` (a
 * session recorded at 48 kHz): their lengths in samples, in file order. */
std::vector<long long> saved_take_lengths (std::string const& state_file);

/* Whether the saved session text `state` connects the input of the IO named
 * `io` to the port `port`. */
bool input_connected (std::string const& state, std::string const& io, std::string const& port);

/* The text of the tooltip on the screen ("" when none is up): what its
 * label shows, mark-up taken as mark-up. */
std::string shown_tooltip (User&);

/* The texts of the shown labels of the windows whose titles hold
 * `window` (the main window's when empty). */
std::vector<std::string> shown_texts (User&, std::string const& window = std::string ());

/* GUI thread: where on the screen the start marker of the location named
 * `name` is grabbed ({-1, -1} when it is not shown). */
Point marker_grip (std::string const& name);

/* Whether one of `texts` starts with `prefix`. */
bool has_text_starting (std::vector<std::string> const& texts, std::string const& prefix);

} // namespace journey
