/* User journeys: the program as users start it, driven as users drive it.
 *
 * A journey is one test (TEST (Journeys, <Name>)) in a file <topic>_journey.cc
 * of this folder; the build picks every such file into the program
 * journey_tests, and each test is one CTest test ("Journeys.<Name>") on a
 * private 1600x1000 display. A journey:
 *
 *   1. makes a fresh machine for a user: JourneyHome home ("<name>"), with
 *      home.mark_not_first_run () unless the first-run question is part of
 *      the journey;
 *   2. runs the program, once or several times, with run_program (home,
 *      { command-line arguments }, steps): the program starts as main.cc
 *      starts it (praxel_main: the application object, the start-up
 *      sequence, the real menus, actions and windows) in a child process,
 *      and `steps` run in a second thread of it as a User;
 *   3. in the steps, acts only as a user can: clicks and drags on widgets
 *      found by what a user sees (Look::text ("Apply"), Look::action
 *      ("Transport/Record"), Look::named (...) for a widget the program
 *      names), keys (u.key ("<Control>s")), typing, menu paths
 *      (u.menu ({ "Session", "Save" })), rows of lists; and waits for what
 *      follows with u.wait_until / wait_for / wait_for_window (never a
 *      fixed sleep: every wait has a time-out and says what it waited for);
 *   4. checks results where a user sees them or where they last: texts and
 *      pixels on the screen, the saved session file, exported and recorded
 *      files, the engine's outputs on the dummy backend (u.playback_peak);
 *      u.gui ([&] { ... }) runs a reading in the GUI thread where no
 *      screen or file tells (a route's gain, the undo history);
 *   5. ends each run with u.quit () (or leaves it to run_program, which
 *      quits with Ctrl+Q), answering the questions a quit asks.
 *
 * A failing step is reported with the windows shown and a picture of the
 * screen (build/tests/journey-screens/<test>-<n>.png); the run ends there.
 * Steps return assertion results, so ASSERT_TRUE (u.click (...)) stops the
 * journey at the first step that cannot be done. Keep a journey well under a
 * minute; it runs in CI with the other tests.
 *
 * The engine runs on the dummy backend ("None (Dummy)"), the program's
 * default where no sound card is set up. Sessions are made where the
 * journey says (under home.home () by default, the new user's choice). */

#pragma once

#include <gtest/gtest.h>

#include "common_steps.h"
#include "journey_home.h"
#include "look.h"
#include "program_run.h"
#include "small_disk.h"
#include "sound_file.h"
#include "user.h"
