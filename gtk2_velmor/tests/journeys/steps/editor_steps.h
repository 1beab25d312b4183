/* The editor page as the journeys read it: the program's editor, its
 * canvas and where a ruler bar lies on the screen; and the tone that the
 * editor journeys import onto a track of their own. */

#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "velmor/util/types.h"

#include "user.h"

class AutomationTimeAxisView;
class ControlPoint;
class RegionView;
class RouteTimeAxisView;

namespace journey {

class JourneyHome;
class User;

/* GUI thread: the program's editor (null before it has one) and its
 * canvas widget (null while there is none). */
Editor* program_editor ();
GtkWidget* editor_canvas ();
/* GUI thread: the screen's x of a position on the timeline, in samples */
int timeline_x (long long sample);
/* GUI thread: whether the editor's own mixer strip is on the screen */
bool editor_strip_shown ();
/* Turns off the editor's mixer strip, which a new session shows, with the
 * page's switch, as a user would; for journeys about something else, whose
 * places on the page the strip shifts. */
::testing::AssertionResult hide_the_editors_strip (User& u);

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

/* GUI thread: the first track's row that has a view (null while there is
 * none) and its fader lane (null until the lane is made). */
RouteTimeAxisView* first_track_row ();
std::shared_ptr<AutomationTimeAxisView> first_track_fader_lane ();

/* The first track's fader lane shown from its "A" button's menu, as a
 * user shows it; waits until the lane is at least `height` pixels high. */
::testing::AssertionResult show_first_track_fader_lane (User&, int height = 30);

/* A click on the first track's "A" button (the master bus's row, above the
 * tracks, has one too). */
::testing::AssertionResult click_first_track_automation_button (User&);

/* GUI thread: where a lane is on the screen, across the canvas (empty
 * while it is hidden), and the point of it at a time (in samples) and a
 * height (a fraction of the lane's height from its top). */
Area lane_area (std::shared_ptr<AutomationTimeAxisView> const&);
Point lane_point (std::shared_ptr<AutomationTimeAxisView> const&, samplepos_t when, double from_top);

/* GUI thread: the point of the first track's fader lane nearest a time
 * (in samples; null while the lane has none), whether it is drawn, where
 * its square is on the screen (empty while it has none), and a square of
 * `side` pixels centred on it on the screen (empty while there is no
 * point). */
ControlPoint* fader_point_near (samplepos_t when);
bool fader_point_drawn (samplepos_t when);
Area fader_point_square (samplepos_t when);
Area around_fader_point (samplepos_t when, int side);

/* GUI thread: the times of the first track's fader events, and of the
 * selected automation points' events, in samples, in order. */
std::vector<samplepos_t> fader_times ();
std::vector<samplepos_t> selected_point_times ();

/* GUI thread: the time selection's start and end in samples ({0, 0}: none) */
std::pair<long long, long long> selected_time ();

/* The times, in samples, and the values of a saved session's fader
 * events (its text). */
std::vector<std::pair<samplepos_t, double>> saved_fader_events (std::string const& saved);
std::vector<samplepos_t> saved_fader_times (std::string const& saved);

/* GUI thread: an LV2 plug-in, found by its URI (after a scan when it is not
 * listed yet), put on the track `track` before its fader, as the mixer's
 * journeys put one there by hand; false when it could not be. */
bool put_lv2_plugin_on (std::string const& track, char const* uri);

/* GUI thread: the first parameter of the track's plug-ins as the track's
 * automation menu lists it (its menu group, its name), of a name the
 * track's own parameters do not have; no control while there is none. */
RouteTimeAxisView::AutomatableParameter first_plugin_parameter (std::string const& track);

/* That parameter of the track's plug-ins shown as a lane from the track's
 * "A" button's menu (the track the first) and put in `state` with the
 * lane's selector, as a user does it; waits until the parameter is in it. */
::testing::AssertionResult put_plugin_parameter_lane_in (User&, std::string const& track, VELMOR::AutoState state);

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
