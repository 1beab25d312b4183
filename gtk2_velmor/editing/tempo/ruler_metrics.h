#pragma once

/* The metrics of the editor's four time rulers: each hands the range its
 * ruler shows to the editor's mark generator for that ruler, the editor's
 * scale steps having chosen the spacing. One of each is made with the
 * rulers; units per pixel is the editor's samples per pixel, set before
 * each range is given. */

#include <cstdint>
#include <vector>

#include "canvas/ruler.h"

class Editor;

class TimecodeMetric : public VelmorCanvas::Ruler::Metric
{
public:
	explicit TimecodeMetric (Editor&);
	void get_marks (std::vector<VelmorCanvas::Ruler::Mark>&, int64_t lower, int64_t upper, int maxchars) const override;

private:
	Editor& _editor;
};

class SamplesMetric : public VelmorCanvas::Ruler::Metric
{
public:
	explicit SamplesMetric (Editor&);
	void get_marks (std::vector<VelmorCanvas::Ruler::Mark>&, int64_t lower, int64_t upper, int maxchars) const override;

private:
	Editor& _editor;
};

class MinsecMetric : public VelmorCanvas::Ruler::Metric
{
public:
	explicit MinsecMetric (Editor&);
	void get_marks (std::vector<VelmorCanvas::Ruler::Mark>&, int64_t lower, int64_t upper, int maxchars) const override;

private:
	Editor& _editor;
};

class BBTMetric : public VelmorCanvas::Ruler::Metric
{
public:
	explicit BBTMetric (Editor&);
	void get_marks (std::vector<VelmorCanvas::Ruler::Mark>&, int64_t lower, int64_t upper, int maxchars) const override;

private:
	Editor& _editor;
};
