#pragma once

/* The recording time left on the session's disk for the armed tracks: the
 * engine's free samples for one stream divided by the number of input ports
 * of the record-armed tracks, in hours or minutes ("≥" in front for FLAC,
 * whose files are smaller), on red from three minutes down. Redrawn once a
 * second and when tracks are armed or disarmed. */

#include <optional>

#include "velmor/util/types.h"

#include "pages/rec_info_box.h"

namespace VELMOR {
class Route;
}

// Held by the recording page; its figure is an estimate from the engine's
// count, not a reservation of space.
class RemainInfoBox : public RecInfoBox
{
public:
	RemainInfoBox ();
	~RemainInfoBox () override;

	void set_session (VELMOR::Session*) override;
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;
	void dpi_reset () override;
	void update () override;

	/* adds the input ports of a record-armed track to the count */
	void count_recenabled_streams (VELMOR::Route&);
	uint32_t armed_stream_count () const { return _armed_stream_count; }

	/* the value text for `available` samples per stream over `streams`
	 * armed streams at `rate` (streams 0: undivided); `alert` tells whether
	 * it is little enough to show on red */
	static std::string remain_text (std::optional<VELMOR::samplecnt_t> available, uint32_t streams, VELMOR::samplecnt_t rate, bool flac, bool& alert);

private:
	uint32_t _armed_stream_count;
	sigc::connection _second_conn;
};
