/* The editor page as the journeys read it: the program's editor, its
 * canvas and where a ruler bar lies on the screen; and the tone that the
 * editor journeys import onto a track of their own. */

#pragma once

#include <string>

#include <gtest/gtest.h>

#include "editing/editor/editor.h"

namespace journey {

class JourneyHome;
class User;
struct Area;

/* GUI thread: the program's editor (null before it has one) and its
 * canvas widget (null while there is none). */
Editor* program_editor ();
GtkWidget* editor_canvas ();

/* GUI thread: where the ruler bar `row` lies on the screen, across the
 * canvas (empty while it is hidden). */
Area ruler_bar (Editor::RulerRow row);

/* A stereo tone of 4 s at 440 Hz at half scale, "media/tone.wav" in the
 * home folder; false when it could not be written. */
bool tone_in_media (JourneyHome const&);

/* The tone imported from "media" through the import window; waits until
 * its region shows on its track "tone". */
::testing::AssertionResult import_the_tone (User&);

} // namespace journey
