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
	/* a line at every mark, however close: the marks come from the
	 * ruler, whose scale follows the zoom */
	for (Ruler::Mark const& m : marks) {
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
