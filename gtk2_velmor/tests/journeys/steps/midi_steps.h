/* MIDI tracks as the journeys add, read and drive them: the first MIDI track's
 * row, the MIDI region on a track, a region drawn on a new MIDI track's row
 * and opened in the piano-roll window, and where a time and pitch lie on
 * the piano roll's canvas. */

#pragma once

#include <vector>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "temporal/timeline.h"

class InstrumentSelector;
class MidiTimeAxisView;
class Pianoroll;

namespace Gtk {
class Window;
}

namespace VELMOR {
class MidiRegion;
class MidiTrack;
}

namespace journey {

class User;
struct Point;
struct Area;

/* GUI thread: the row of the first MIDI track in the editor that shows its
 * MIDI view (null while there is none). */
MidiTimeAxisView* first_midi_row ();

/* GUI thread: the first MIDI region on the playlist of the track `name`
 * (null while there is none). */
std::shared_ptr<VELMOR::MidiRegion> midi_region_on (std::string const& name);

/* GUI thread: the MIDI regions on the playlist of the track `name`, in their
 * order on the timeline. */
std::vector<std::shared_ptr<VELMOR::MidiRegion>> midi_regions_on (std::string const& name);

/* GUI thread: the screen point of time `t` on the row of `pitch` in the
 * piano-roll window ({ -1, -1 } while the window is not open). */
Point on_pianoroll (Temporal::timepos_t const& t, int pitch);

/* A MIDI track for the cue page, through the add-track dialog ("MIDI
 * Tracks", "Show on Cue Page", "Add and Close"). */
::testing::AssertionResult add_midi_track_for_cues (User&);

/* A MIDI clip in the first cue strip's slot A as a user puts one there: a
 * MIDI track for the cue page, the file `file` of the home's media folder
 * imported, the cue page shown, its "Regions" page, the file's region
 * dragged onto slot A, slot A clicked; waits until the piano roll below
 * the grid shows the clip's `notes` notes. */
::testing::AssertionResult midi_file_in_the_first_cue_slot (User&, std::string const& file, int notes);

/* GUI thread: a MIDI track `name` made in the session as the add-track
 * dialog makes one (null when none was made). */
std::shared_ptr<VELMOR::MidiTrack> make_midi_track (std::string const& name);

/* The add-track dialog opened from the Track menu, "MIDI Tracks" chosen
 * in its list. */
::testing::AssertionResult midi_tracks_in_the_add_track_dialog (User&);

/* GUI thread: the instrument choice of the add-track dialog shown (null
 * while none is shown). */
InstrumentSelector* instrument_choice ();

/* A MIDI track added through the add-track dialog ("MIDI Tracks", "Add
 * and Close"); waits until its row shows in the editor. */
::testing::AssertionResult add_midi_track (User&);

/* A MIDI track with an instrument added through the add-track dialog: the
 * LV2 plug-in `uri` (waited for until the plug-in scan, which a new home
 * runs while the program comes up, has found it) picked in the dialog's
 * instrument choice, where it is listed by a name starting with
 * `listed_as`, and "Add and Close"; waits until the dialog is gone. */
::testing::AssertionResult add_midi_track_with_instrument (User&, std::string const& listed_as, std::string const& uri);

/* GUI thread: the shown window of a MIDI track's instrument (the first
 * track's whose window shows), or null. */
Gtk::Window* instrument_window ();

/* The first MIDI track's row made "Largest" through its header's menu
 * ("Height" > "Largest"); waits until the keyboard beside its lane shows,
 * `keys` where it is on the screen. */
::testing::AssertionResult make_the_first_midi_row_largest (User&, Area& keys);

/* A MIDI track `name` (as the add-track dialog makes one) and a region
 * drawn on its row with the draw tool from the left edge of the editor's
 * view, 400 pixels long, once the plug-in scan's window is gone; `from` is
 * where the drag began. */
::testing::AssertionResult draw_a_midi_region (User&, std::string const& name, Point& from);

/* The grab tool and a double click at `on_region`; waits for the piano-roll
 * window. */
::testing::AssertionResult open_in_the_pianoroll (User&, Point const& on_region);

/* Waits until the piano-roll window shows the MIDI region on `track`, more
 * than 400 pixels wide. */
::testing::AssertionResult pianoroll_shows (User&, std::string const& track);

/* The draw tool of a piano roll chosen with its toolbar button, as a user
 * does: the piano roll starts with the content tool; waits until the button
 * shows and then until the draw tool is the piano roll's. `roll` is called
 * in the GUI thread. */
::testing::AssertionResult take_the_pianorolls_draw_tool (User&, std::function<Pianoroll&()> roll);

} // namespace journey
