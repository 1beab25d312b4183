#pragma once

/* What every level meter listens to, and the meter scales: the dB labels and
 * tick marks beside the bars, drawn for a meter type from cached patterns. */

#include <string>
#include <vector>

#include <gdk/gdk.h>

#include "zelt/signals.h"

#include "velmor/process/data_type.h"
#include "velmor/util/types.h"

namespace Gtk {
class Widget;
}
namespace VELMOR {
class Route;
class RouteGroup;
}

/* Never made: every member is static. The signals are emitted on the GUI
 * thread (menus, actions, clicks on peak displays) and delivered there; the
 * scales' pattern cache is the GUI thread's too. */
class VelmorMeter
{
public:
	/* Every meter resets its peak display. */
	static ZELT::Signal<void ()> ResetAllPeakDisplays;
	/* The displays of one route (or of none) reset. */
	static ZELT::Signal<void (VELMOR::Route*)> ResetRoutePeakDisplays;
	/* The displays of the routes of a group reset; with no group, those of
	 * the routes in no group. */
	static ZELT::Signal<void (VELMOR::RouteGroup*)> ResetGroupPeakDisplays;
	/* Every meter scale is drawn again. */
	static ZELT::Signal<void ()> RedrawMetrics;
	/* Several meters take a meter type: selector 0 every meter, -1 those of
	 * the routes of the group (with no group, of the routes in none), any
	 * other value those whose strip kind (1 audio track, 2 MIDI track, 3 bus,
	 * 4 master) is the selector. */
	static ZELT::Signal<void (int, VELMOR::RouteGroup*, VELMOR::MeterType)> SetMeterTypeMulti;

	/* The scale labels (dB values for audio, velocities for MIDI, and the
	 * unit) of a meter type for the data types into the widget; returns true
	 * (drawn). The widget's name says where it stands: ending in "Left", left
	 * of its meter, in "Right", right of it, else alone; a scale beside a
	 * meter (or one for no data type) takes the type's theme colours
	 * ("meterstrip dpm|ppm|vu bg|fg"), the others the widget's style. */
	static bool meter_expose_metrics (GdkEventExpose*, VELMOR::MeterType, std::vector<VELMOR::DataType> const&, Gtk::Widget*);
	/* The tick marks of the same scale; a name beginning "Bar" (beside a
	 * meter) adds the zone bar of the broadcast and VU meters at the meter's
	 * side, one beginning "Mark" does the same in the widget's style. */
	static bool meter_expose_ticks (GdkEventExpose*, VELMOR::MeterType, std::vector<VELMOR::DataType> const&, Gtk::Widget*);
	/* Drops cached patterns of the scales whose names end in "Left" (bit 1),
	 * "Right" (bit 2) or neither (bit 4), then asks every scale to redraw
	 * (RedrawMetrics). A scale drawn at another size than its pattern's is
	 * drawn anew anyway. */
	static void meter_clear_pattern_cache (int which = 7);

	/* Where a dB value stands on the scale of a meter type (0 to 1 up the
	 * bar): the law the meters' bars follow. */
	static float scale_deflection (VELMOR::MeterType, float db);
	/* The dB values of the ticks of a meter type with their line widths, and
	 * the labels of its scale (a scale for audio alone when `alone`). */
	static std::vector<std::pair<float, float>> tick_list (VELMOR::MeterType);
	static std::vector<std::pair<float, std::string>> label_list (VELMOR::MeterType, bool alone);
	/* the pattern cache's entries (for looking at) */
	static size_t pattern_cache_size ();

	/* The dB values a scale of the type marks, and where (0 to 1 up the bar). */
	static std::vector<std::pair<float, float>> scale_marks (VELMOR::MeterType);

	/* Where the labels of marks (as scale_marks gives them) go on a scale
	 * `height` pixels high with text `text_height` pixels high: the top row
	 * of each label drawn, in the marks' order. A label that would run into
	 * the one above it is left out; ticks are drawn for every mark. */
	struct LabelRow {
		float value;
		double top;
	};
	static std::vector<LabelRow> label_rows (std::vector<std::pair<float, float>> const& marks, int height, int text_height);
};
