#pragma once

/* An editor the video timeline needs nothing from: what it asks of the
 * editor is done by nobody (a video bar 4 pixels high). Tests derive from it
 * to note what they look at. */

#include <string>

#include "video/video_timeline_editor.h"

namespace video_test {

struct QuietEditor : public VideoTimelineEditor {
	void queue_visual_videotimeline_update () override {}
	int get_videotl_bar_height () const override { return 4; }
	void set_video_timeline_height (int, bool) override {}
	void set_close_video_sensitive (bool) override {}
	void toggle_quivara_proc (int) override {}
	void toggle_quivara_viewoption (int, int) override {}
	void set_quivara_sensitive (bool) override {}
	void toggle_ruler_video (bool) override {}
	void embed_audio_from_video (std::string, VELMOR::samplepos_t, bool) override {}
};

} // namespace video_test
