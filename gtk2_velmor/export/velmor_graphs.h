#pragma once

/* Images of an export analysis, drawn fresh for each call and owned by the
 * caller (ARGB32, flushed). Each takes the text-layout context of the widget
 * that will show it, so that its labels measure as that widget's do. */

#include <cstdint>
#include <memory>

#include <cairomm/surface.h>
#include <glibmm/refptr.h>
#include <pangomm/context.h>

namespace VELMOR {
class ExportAnalysis;
}

namespace VelmorGraphs {

/* The integrated, short-term and momentary loudness over time, with their
 * maxima and the integrated value. `height`: the plot's height, negative for
 * a third of the analysis's columns. `margin` ≤ 0: a plot of its own, with
 * axes and time labels (`sample_rate` labels them); otherwise `margin`
 * transparent columns on the left, to line up with other images. */
Cairo::RefPtr<Cairo::ImageSurface> plot_loudness (Glib::RefPtr<Pango::Context>, std::shared_ptr<VELMOR::ExportAnalysis>, int height, int margin, int64_t sample_rate);

} // namespace VelmorGraphs
