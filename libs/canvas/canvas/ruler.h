/* A ruler: marks along a range, from a pluggable mark generator. */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <pangomm/fontdescription.h>
#include <pangomm/layout.h>

#include "canvas/rectangle.h"

namespace VelmorCanvas {

/* A ruler: the marks its metric gives for the range shown, drawn as ticks with
 * labels. The metric is the caller's and must outlive the ruler. */
class Ruler : public Rectangle
{
public:
	struct Mark {
		enum Style {
			Major = 0,
			Minor = 1,
			Micro = 2
		};
		Mark () : position (0), style (Major) {}
		Mark (std::string const& l, double p, Style s) : label (l), position (p), style (s) {}
		std::string label;
		double position; /* in the metric's units */
		Style style;
	};

	/* The generator of marks: fills `marks` for the range [lower, upper]
	 * (units of the ruler); `maxchars` is a hint for label length. */
	struct Metric {
		Metric () : units_per_pixel (1.0) {}
		virtual ~Metric () {}
		virtual void get_marks (std::vector<Mark>& marks, int64_t lower, int64_t upper, int maxchars) const = 0;
		double units_per_pixel;
	};

	Ruler (Canvas*, Metric const*);
	Ruler (Canvas*, Metric const*, Rect const&);
	Ruler (Item* parent, Metric const*);
	Ruler (Item* parent, Metric const*, Rect const&);

	void set_range (double lower, double upper);
	double lower () const { return _lower; }
	double upper () const { return _upper; }
	void set_metric (Metric const*);
	void set_font_description (Pango::FontDescription const&);
	/* Font for the labels of minor marks (defaults to the main font). */
	void set_second_font_description (Pango::FontDescription const&);
	/* A horizontal band at the bottom in two colours, `height` high. */
	void set_divide_height (double);
	void set_divide_colors (Color top, Color bottom);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;

	/* The marks of the last drawing (regenerated on range changes). */
	std::vector<Mark> const& marks () const;
	/* The labels drawn at the last drawing, as their left and right x (item
	 * coordinates). Labels that would run into another are left out, those
	 * of major marks first kept. */
	std::vector<std::pair<double, double>> const& label_extents () const { return _label_extents; }

private:
	void refresh_marks () const;
	void choose_labels (Glib::RefPtr<Pango::Layout> const&, double x0) const;

	Metric const* _metric;
	double _lower;
	double _upper;
	Pango::FontDescription _font;
	Pango::FontDescription _second_font;
	bool _have_second_font;
	double _divide_height;
	Color _divider_top;
	Color _divider_bottom;
	mutable std::vector<Mark> _marks;
	mutable bool _need_marks;
	mutable std::vector<char> _label_shown;
	mutable std::vector<std::pair<double, double>> _label_extents;
	mutable bool _need_labels;
};

} // namespace VelmorCanvas
