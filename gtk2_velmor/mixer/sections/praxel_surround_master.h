#pragma once

/* The surround master strip: the monitor strip's output volume and mute,
 * the input trim, the binaural loudness needle, integrated loudness and
 * true-peak readouts and the 7.1.4 object meter of the surround master
 * route. It publishes how many surround objects are in use. GUI thread
 * only. */

#include "mixer/sections/praxel_monitor_strip.h"

class PraxelAtmosMeter;
class PraxelPointerMeter;

class PraxelSurroundMaster : public PraxelMonitorStrip
{
public:
	PraxelSurroundMaster (VelmorCanvas::Item* parent);
	~PraxelSurroundMaster () override;

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	void meter () override;
	void update_trim ();

	/* the object meter's deflection for a level in dB, 0 to 100 */
	static float deflection (float db);

	PraxelKnob* trim;
	PraxelLabel* trim_readout;
	PraxelPointerMeter* needle;
	PraxelButton* binaural_mute;
	PraxelLabel* lufs_caption;
	PraxelLabel* lufs;
	PraxelLabel* dbtp_caption;
	PraxelLabel* dbtp;
	PraxelAtmosMeter* objects;
	int objects_in_use () const { return _objects_in_use; }

protected:
	void bind_widgets () override;
	int _objects_in_use;
};

class PraxelSurroundMasterCanvas : public PraxelSectionCanvas
{
public:
	PraxelSurroundMasterCanvas ();
	PraxelSurroundMaster* master () const { return static_cast<PraxelSurroundMaster*> (_strip); }
};
