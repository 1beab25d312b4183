/*
 * Adapters between the canvas rulers and the editor: a ruler calls get_marks on its metric, which
 * passes the range and label width on unchanged to the editor function that fills the mark vector.
 * The metrics keep a reference to the editor and no marks of their own, so the editor must outlive
 * them.
 */
#include "editing/tempo/ruler_metrics.h"

#include "editing/editor/editor.h"

using VelmorCanvas::Ruler;

TimecodeMetric::TimecodeMetric (Editor& e) : _editor (e)
{
	// Zero is only a starting value, not a scale that marks could be spaced by.
	units_per_pixel = 0;
}

void
TimecodeMetric::get_marks (std::vector<Ruler::Mark>& marks, int64_t lower, int64_t upper, int maxchars) const
{
	_editor.metric_get_timecode (marks, lower, upper, maxchars);
}

SamplesMetric::SamplesMetric (Editor& e) : _editor (e)
{
	units_per_pixel = 0;
}

void
SamplesMetric::get_marks (std::vector<Ruler::Mark>& marks, int64_t lower, int64_t upper, int maxchars) const
{
	_editor.metric_get_samples (marks, lower, upper, maxchars);
}

MinsecMetric::MinsecMetric (Editor& e) : _editor (e)
{
	units_per_pixel = 0;
}

void
MinsecMetric::get_marks (std::vector<Ruler::Mark>& marks, int64_t lower, int64_t upper, int maxchars) const
{
	_editor.metric_get_minsec (marks, lower, upper, maxchars);
}

BBTMetric::BBTMetric (Editor& e) : _editor (e)
{
	units_per_pixel = 0;
}

void
BBTMetric::get_marks (std::vector<Ruler::Mark>& marks, int64_t lower, int64_t upper, int maxchars) const
{
	_editor.metric_get_bbt (marks, lower, upper, maxchars);
}
