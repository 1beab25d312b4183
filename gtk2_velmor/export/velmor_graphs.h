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

/* One channel's waveform, `margin` + columns wide and 2 × `half_height`
 * high: bipolar or rectified, linear or logarithmic (deflection of the
 * level in dB), with clip, limiter-reduction and marked-column lines and its
 * dBFS ticks in the margin. */
// (sizes in pixels; the analysis is the engine's, shared)
Cairo::RefPtr<Cairo::ImageSurface> draw_waveform (Glib::RefPtr<Pango::Context>, std::shared_ptr<VELMOR::ExportAnalysis>, uint32_t channel, int half_height, int margin, bool log, bool rectified);

/* The spectrogram, `height` rows of the analysis's cells (blue quiet, red loud), with frequency marks */
Cairo::RefPtr<Cairo::ImageSurface> draw_spectrum (Glib::RefPtr<Pango::Context>, std::shared_ptr<VELMOR::ExportAnalysis>, int height, int margin);

/* The spectrogram's colour scale, 0 dB at the top down to the spectrum's range */
Cairo::RefPtr<Cairo::ImageSurface> spectrum_legend (Glib::RefPtr<Pango::Context>, int height, int width);

/* How often each short-term loudness occurred (-59 to -8.1 LUFS, 0.1 LU a column) */
Cairo::RefPtr<Cairo::ImageSurface> loudness_histogram (Glib::RefPtr<Pango::Context>, std::shared_ptr<VELMOR::ExportAnalysis>, int height, int width);

/* Times under `width` columns that span `length` samples from `start`; a title in the margin */
// (start and length in samples at sample_rate Hz)
Cairo::RefPtr<Cairo::ImageSurface> time_axis (Glib::RefPtr<Pango::Context>, int width, int margin, int64_t start, int64_t length, int64_t sample_rate);

/* The integrated, short-term and momentary loudness over time, with their
 * maxima and the integrated value. `height`: the plot's height, negative for
 * a third of the analysis's columns. `margin` ≤ 0: a plot of its own, with
 * axes and time labels (`sample_rate` labels them); otherwise `margin`
 * transparent columns on the left, to line up with other images. */
Cairo::RefPtr<Cairo::ImageSurface> plot_loudness (Glib::RefPtr<Pango::Context>, std::shared_ptr<VELMOR::ExportAnalysis>, int height, int margin, int64_t sample_rate);

} // namespace VelmorGraphs
