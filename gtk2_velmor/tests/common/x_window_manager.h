#pragma once

/* Whether a window manager runs on an X display: one owns the screen's
 * WM_S0 selection. Tests that expect windows placed, framed or stacked by
 * one (or left where they are put without one) ask this first. Any thread
 * with a display connection of its own. */

typedef struct _XDisplay Display;

namespace test_support {

bool window_manager_runs (Display*);

} // namespace test_support
