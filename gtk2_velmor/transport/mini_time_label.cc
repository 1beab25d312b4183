/*
 * Puts a fixed text for the clock mode into the caller's layout and reads back its pixel size;
 * Seconds and Samples share one text.
 */
#include "transport/mini_time_label.h"

#include "shared_widgets/audio_clock.h"

void
measure_reference_time_label (Glib::RefPtr<Pango::Layout> const& layout, int mode, int& width, int& height)
{
	switch (mode) {
	case AudioClock::Timecode: layout->set_text (" 88:88:88,888 "); break;
	case AudioClock::BBT: layout->set_text ("888|00|00"); break;
	case AudioClock::MinSec: layout->set_text ("88:88:88,88"); break;
	case AudioClock::Seconds:
	case AudioClock::Samples: layout->set_text ("8888888888"); break;
	default: break;
	}
	layout->get_pixel_size (width, height);
}
