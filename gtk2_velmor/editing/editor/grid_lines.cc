#include <algorithm>

#include "canvas/container.h"
#include "canvas/line_set.h"

#include "config/ui_config.h"

#include "editing/context/editing_context.h"
#include "editing/editor/grid_lines.h"

using namespace VelmorCanvas;

GridLines::GridLines (Container* group)
	: _lines (new LineSet (group, LineSet::Vertical))
{
	_lines->set_extent (COORD_MAX);
	_lines->lower_to_bottom ();
	_lines->set_ignore_events (true);
}

GridLines::~GridLines ()
{
	delete _lines;
}

namespace {

/* any style past the finest named one is drawn as the finest */
int
rank (Ruler::Mark const& m)
{
	return std::min ((int) m.style, (int) Ruler::Mark::Micro);
}

} // namespace

void
GridLines::draw (std::vector<Ruler::Mark> const& marks, EditingContext const& ec)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	/* every rank under the one grid modifier (read at each draw, so that a
	 * theme change shows at the next) */
	const Color major = ui.color_mod ("grid line major", "grid line");
	const Color minor = ui.color_mod ("grid line minor", "grid line");
	const Color micro = ui.color_mod ("grid line micro", "grid line");
	_lines->clear ();
	_lines->begin_add ();
	/* A level of lines (the finest first) whose lines would stand closer
	 * than this is left out as a whole, bar lines never: a fine grid zoomed
	 * out would otherwise fill the canvas with a hatch. */
	const double min_gap = 6.0;
	auto too_dense = [&marks, &ec, min_gap] (int finest) {
		double last = -1e9;
		for (Ruler::Mark const& m : marks) {
			if (rank (m) > finest) {
				continue;
			}
			const double x = ec.sample_to_pixel ((samplepos_t) m.position);
			if (x - last < min_gap) {
				return true;
			}
			last = x;
		}
		return false;
	};
	int finest = (int) Ruler::Mark::Micro;
	while (finest > (int) Ruler::Mark::Major && too_dense (finest)) {
		--finest;
	}
	for (Ruler::Mark const& m : marks) {
		if (rank (m) > finest) {
			continue;
		}
		const double x = ec.sample_to_pixel ((samplepos_t) m.position);
		Color c;
		switch (m.style) {
		case Ruler::Mark::Major:
			c = major;
			break;
		case Ruler::Mark::Minor:
			c = minor;
			break;
		default:
			c = micro;
			break;
		}
		_lines->add_coord (x, 1.0, c);
	}
	_lines->end_add ();
}

void
GridLines::show ()
{
	_lines->show ();
}

void
GridLines::hide ()
{
	_lines->hide ();
}
