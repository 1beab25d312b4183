// The scrolling histories of the dynamics GUIs: up to two traces of the
// last 8 s, one 20 ms slot each, filled from the DSP's display messages
// (one value per audio sample) and drawn with the newest slot at the left,
// kept in step with the wall clock against the host's delivery lag.
#pragma once

#include "framework/GLView.h"

// Made and owned by the dynamics GUIs' root views (a child of the tree);
// GUI thread only. add_values is called from port_event with each message's
// samples; DrawTransient scrolls by the wall clock each display pass, so the
// picture moves evenly even when the host delivers messages in bursts, and
// stands still when messages stop.
class GLView_DynamicsHistory : public GLView {
public:
	enum { SLOTS = 400, MAX_TRACES = 2 };
	// One trace's slots (newest at _slot): each the peak of the smoothed
	// value over its 20 ms, as a 0..1 share of the height.
	struct Trace {
		float history[SLOTS];
		float smoothed;
		GLColor colour;
		float saturation;   // applied to the colour (1 = as it is)
	};

	// traces: how many; start[t]: the value trace t's slots start at (as a
	// fraction of the height below the top); range_db: the reduction scale
	// its values are drawn on (see redux_val_to_percent).
	GLView_DynamicsHistory(int traces, const float* start, float range_db);
	// n values of every trace (values[t][i]) at rate r.
	void add_values(const float* const* values, uint32_t n, float rate);
	void DrawTransient() override;

	Trace _trace[MAX_TRACES];
	int _traces;
	float _range_db;
	int _slot = 0, _in_slot = 0;      // the slot being filled and the samples in it so far
	int64_t _total = 0;               // samples taken since the view was made
	double _stream_time = 0.0, _clock_offset = 0.0;   // ms of audio received; wall clock minus it
	float _lag = 10.0f;               // slots the drawing runs behind the newest, grown with the message size
};
