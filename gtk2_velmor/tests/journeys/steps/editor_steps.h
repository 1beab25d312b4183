/* The editor page as the journeys read it: the program's editor, its
 * canvas and where a ruler bar lies on the screen; and the tone that the
 * editor journeys import onto a track of their own. */

#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editing/editor/editor.h"

#include "user.h"

class RegionView;

namespace journey {

class JourneyHome;
class User;

/* GUI thread: the program's editor (null before it has one) and its
 * canvas widget (null while there is none). */
Editor* program_editor ();
GtkWidget* editor_canvas ();
/* GUI thread: the screen's x of a position on the timeline, in samples */
int timeline_x (long long sample);

/* A region as the editor shows it: where it starts and how long it is, in
 * samples, and where its view is on the screen. */
struct PlacedRegion {
	long long start = 0;
	long long length = 0;
	Area area;
};

/* GUI thread: the regions of the first track that has a view, in time
 * order. */
std::vector<PlacedRegion> first_track_regions ();

/* GUI thread: the view of the one region of the first track that shows
 * just one (null while there is none), and where a region view is on the
 * screen (empty for none). */
RegionView* only_region_view ();
Area region_view_area (RegionView*);

/* GUI thread: where the ruler bar `row` lies on the screen, across the
 * canvas (empty while it is hidden). */
Area ruler_bar (Editor::RulerRow row);

/* A stereo tone of 4 s at 440 Hz at half scale, "media/tone.wav" in the
 * home folder; false when it could not be written. */
bool tone_in_media (JourneyHome const&);

/* The tone imported from "media" through the import window; waits until
 * its region shows on its track "tone". */
::testing::AssertionResult import_the_tone (User&);

/* "media/tone.wav" imported through the import window onto the first
 * track, and "Zoom to Session" clicked: waits until its one region spans
 * more than 400 pixels of the timeline. */
::testing::AssertionResult tone_across_the_timeline (User&);

} // namespace journey
