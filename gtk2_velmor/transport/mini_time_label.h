#pragma once

/* The reference label the transport bar's strips (the mini locator and the
 * mini timeline) measure their time labels by: the widest time the primary
 * clock's mode can show. */

#include <pangomm/layout.h>

// Sets `layout` to the reference text of clock mode `mode` (an
// AudioClock::Mode; a mode without one leaves the text as it is) and gives
// its size in pixels.
void measure_reference_time_label (Glib::RefPtr<Pango::Layout> const& layout, int mode, int& width, int& height);
