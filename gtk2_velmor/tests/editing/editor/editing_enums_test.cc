/* The editing enumerations' saved names and the converters back from them,
 * with their fixed fallbacks. */

#include <gtest/gtest.h>

#include "editing/context/editing.h"

using namespace Editing;

namespace {

struct Case {
	char const* text;
	int expected;
};

} // namespace

TEST (EditingEnums, ConvertersMatchExactlyAndFallBack)
{
	const Case grid[] = { { "GridTypeCDFrame", 20 }, { "GridTypeNone", 0 }, { "GridTypeBeatDiv28", 17 },
		              { "gridtypebar", 1 }, { "gridtypenone", 1 }, { "", 1 }, { "GridTypeBeatDiv2 ", 1 } };
	for (Case const& c : grid) {
		EXPECT_EQ (c.expected, (int) str2gridtype (c.text)) << c.text;
	}
	const Case snap[] = { { "SnapOff", 0 }, { "SnapNormal", 1 }, { "SnapMagnetic", 2 }, { "", 2 }, { "Snap", 2 }, { "snapoff", 2 } };
	for (Case const& c : snap) {
		EXPECT_EQ (c.expected, (int) str2snapmode (c.text)) << c.text;
	}
	const Case mouse[] = { { "MouseContent", 6 }, { "MouseCut", 2 }, { "MouseAudition", 0 }, { "", 0 } };
	for (Case const& c : mouse) {
		EXPECT_EQ (c.expected, (int) str2mousemode (c.text)) << c.text;
	}
	const Case zoom[] = { { "ZoomFocusEdit", 5 }, { "ZoomFocusLeft", 0 }, { "ZoomFocusMouse", 4 }, { "ZoomFocusEverywhere", 3 }, { "", 3 } };
	for (Case const& c : zoom) {
		EXPECT_EQ (c.expected, (int) str2zoomfocus (c.text)) << c.text;
	}
	const Case display[] = { { "ShowWaveformsRecording", 3 }, { "ShowMeasures", 1 }, { "ShowWaves", 0 } };
	for (Case const& c : display) {
		EXPECT_EQ (c.expected, (int) str2displaycontrol (c.text)) << c.text;
	}
	const Case sort[] = { { "ByTimestamp", 9 }, { "ByEndInFile", 0 }, { "ByColour", 2 } };
	for (Case const& c : sort) {
		EXPECT_EQ (c.expected, (int) str2regionlistsorttype (c.text)) << c.text;
	}
}

TEST (EditingEnums, EveryNameConvertsBackToItsValue)
{
	struct Table {
		const char* const* names;
		int count;
		int (*convert) (std::string const&);
	};
	const Table tables[] = {
		{ gridtypestrs, 21, [] (std::string const& s) { return (int) str2gridtype (s); } },
		{ snapmodestrs, 3, [] (std::string const& s) { return (int) str2snapmode (s); } },
		{ regionlistsorttypestrs, 10, [] (std::string const& s) { return (int) str2regionlistsorttype (s); } },
		{ mousemodestrs, 7, [] (std::string const& s) { return (int) str2mousemode (s); } },
		{ zoomfocusstrs, 6, [] (std::string const& s) { return (int) str2zoomfocus (s); } },
		{ displaycontrolstrs, 4, [] (std::string const& s) { return (int) str2displaycontrol (s); } },
	};
	for (Table const& t : tables) {
		for (int v = 0; v < t.count; ++v) {
			ASSERT_TRUE (t.names[v]);
			EXPECT_EQ (v, t.convert (t.names[v])) << t.names[v];
		}
		/* each table ends with its null pointer */
		EXPECT_EQ (nullptr, t.names[t.count]);
	}
	/* the tables without converters are closed the same way */
	EXPECT_EQ (nullptr, importmodestrs[4]);
	EXPECT_EQ (nullptr, notenamedisplaystrs[3]);
	EXPECT_EQ (nullptr, markerclickbehaviorstrs[3]);
	EXPECT_EQ (nullptr, regioneditdispositionstrs[4]);
	EXPECT_EQ (nullptr, tempoeditbehaviorstrs[0]);
	EXPECT_STREQ ("ImportAsTrigger", importmodestrs[3]);
}
