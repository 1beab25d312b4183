#pragma once

/* What every level meter listens to, and the meter scales: the dB labels and
 * tick marks beside the bars, drawn for a meter type from cached patterns. */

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

	/* The scale labels (dB values) of a meter type for the data types (audio,
	 * MIDI) into the widget; returns true (drawn). */
	static bool meter_expose_metrics (GdkEventExpose*, VELMOR::MeterType, std::vector<VELMOR::DataType> const&, Gtk::Widget*);
	/* The tick marks of the same scale. */
	static bool meter_expose_ticks (GdkEventExpose*, VELMOR::MeterType, std::vector<VELMOR::DataType> const&, Gtk::Widget*);
	/* Drops cached patterns: bit 1 the left ticks, bit 2 the right ticks,
	 * bit 4 the scales. */
	static void meter_clear_pattern_cache (int which = 7);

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
