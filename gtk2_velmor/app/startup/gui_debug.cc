/*
 * Creates the debug categories while static objects are initialized, and holds a curve check that
 * loads points into an automation list, tracks their time range and prints samples across it.
 */
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>

#include "noktal/curve.h"
#include "temporal/timeline.h"

#include "velmor/control/automation_list.h"
#include "velmor/control/automation_types.h"

#include "app/startup/gui_debug.h"

namespace ZELT {
namespace DEBUG {
// Initializers in one file run from top to bottom, but their order against other files is not
// fixed, so no other static initializer may count on these bits.
DebugBits Drags = new_debug_bit ("drags");
DebugBits CutNPaste = new_debug_bit ("cutnpaste");
DebugBits Accelerators = new_debug_bit ("accelerators");
DebugBits GUITiming = new_debug_bit ("guitiming");
DebugBits EngineControl = new_debug_bit ("enginecontrol");
DebugBits GuiStartup = new_debug_bit ("guistartup");
DebugBits TrackDrag = new_debug_bit ("trackdrag");
} // namespace DEBUG
} // namespace ZELT

int
curvetest (std::string const& filename)
{
	std::ifstream in (filename);
	const Noktal::Parameter p (1, 0, 0);
	std::unique_ptr<VELMOR::AutomationList> al (new VELMOR::AutomationList (p, VELMOR::ParameterDescriptor (p)));
	double minx = std::numeric_limits<double>::max ();
	double maxx = std::numeric_limits<double>::lowest ();
	int points = 0;
	double x, y;
	// Reading stops at the first thing that is not a number, and a time without a value is
	// dropped. A file that cannot be opened yields no points.
	while (in >> x >> y) {
		al->add (Temporal::timepos_t ((int64_t) x), y, true, true);
		minx = std::min (minx, x);
		maxx = std::max (maxx, x);
		++points;
	}
	/* nothing read: no range to sample */
	if (points == 0) {
		return 0;
	}
	float vec[1024];
	al->curve ().get_vector (Temporal::timepos_t ((int64_t) minx), Temporal::timepos_t ((int64_t) maxx), vec, 1024);
	for (int i = 0; i < 1024; ++i) {
		printf ("%g %g\n", minx + (maxx - minx) * i / 1024.0, vec[i]);
		fflush (stdout);
	}
	return 0;
}
