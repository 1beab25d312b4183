#pragma once

/* The surround master strip: the monitor strip's output volume and mute,
 * the input trim, the binaural loudness needle, integrated loudness and
 * true-peak readouts, the 7.1.4 object meter and the speaker-mode and
 * binaural-renderer selectors of the surround master route, on a face of
 * titled areas. It publishes how many surround objects are in use. GUI
 * thread only. */

#include "mixer/sections/praxel_monitor_strip.h"

class PraxelAtmosMeter;
class PraxelModeSelector;
class PraxelPointerMeter;

/* Made by PraxelSurroundMasterCanvas, which the surround strip holds as a
 * member. Every 40 ms it counts the surround return's inputs beyond the ten
 * of the bed and, when the count changes, emits the session's
 * SurroundObjectCountChanged; objects_in_use () is -1 until the first poll
 * with a surround return. The loudness readouts move only while the transport
 * rolls. */
class PraxelSurroundMaster : public PraxelMonitorStrip
{
public:
	PraxelSurroundMaster (VelmorCanvas::Item* parent);
	~PraxelSurroundMaster () override;

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	void meter () override;
	/* The trim readout from the trim control's own text; called when it
	 * changes. */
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
	/* the speakers fed (the 7.1.4 bed or its 5.1 fold-down) and the
	 * headphones' renderer: shown for a route with a surround return */
	PraxelModeSelector* speaker_mode;
	PraxelModeSelector* binaural_renderer;
	int objects_in_use () const { return _objects_in_use; }

protected:
	void bind_widgets () override;
	/* a line of the face's text in the line-art colour, centred on cx */
	void text (Cairo::RefPtr<Cairo::Context> const&, Pango::FontDescription const&, std::string const&, double cx, double top) const;
	int _objects_in_use;
};

/* 144 by 683 at strip scale 1; a member of SurroundStrip. */
class PraxelSurroundMasterCanvas : public PraxelSectionCanvas
{
public:
	PraxelSurroundMasterCanvas ();
	PraxelSurroundMaster* master () const { return static_cast<PraxelSurroundMaster*> (_strip); }
};
