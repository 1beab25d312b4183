/* The editing enumerations' saved names and the converters back from them,
 * with their fixed fallbacks; the canvas item kinds' values and names. */

#include <gtest/gtest.h>

#include "zelt/enumwriter.h"

#include "app/startup/gtk_velmor_enums.h"
#include "editing/context/editing.h"
#include "editing/editor/editor_items.h"

using namespace Editing;

namespace {

// Pins the integers and strings behind the editing enumerations, so that a renumbered or renamed
// entry fails a test. The first test gives each converter chosen strings and compares the result
// with a literal; the second takes the name tables as the source and requires that an entry's
// index comes back as its value. The third holds item kinds to literals, then sends them through
// the enum registry, which has to be filled beforehand.
struct Case {
	char const* text;
	int expected;
};

} // namespace

TEST (EditingEnums, ConvertersMatchExactlyAndFallBack)
{
	// The fallback is 1 while GridTypeNone is 0, so "gridtypenone" giving 1 proves that case
	// matters, and the trailing space in the last entry proves that nothing is trimmed.
	const Case grid[] = { { "GridTypeCDFrame", 20 }, { "GridTypeNone", 0 }, { "GridTypeBeatDiv28", 17 },
		              { "gridtypebar", 1 }, { "gridtypenone", 1 }, { "", 1 }, { "GridTypeBeatDiv2 ", 1 } };
	for (Case const& c : grid) {
		EXPECT_EQ (c.expected, (int) str2gridtype (c.text)) << c.text;
	}
	const Case snap[] = { { "SnapOff", 0 }, { "SnapNormal", 1 }, { "SnapMagnetic", 2 }, { "", 2 }, { "Snap", 2 }, { "snapoff", 2 } };
	for (Case const& c : snap) {
		EXPECT_EQ (c.expected, (int) str2snapmode (c.text)) << c.text;
	}
	// The empty string also gives 0, so the MouseAudition entry alone cannot tell a match from the
	// fallback.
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
		// Names before the closing null. It is also the index where that null is expected, so a
		// name added to a table needs its count raised here.
		int count;
		// The lambdas capture nothing and cast to int, so converters with different enum results
		// fit one plain function pointer.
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
			// Fatal, because the next line builds a std::string from this pointer, which must not
			// be null.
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
	// A null at index 0 means this table holds no names.
	EXPECT_EQ (nullptr, tempoeditbehaviorstrs[0]);
	EXPECT_STREQ ("ImportAsTrigger", importmodestrs[3]);
}

/* Every canvas item kind has its fixed value, and the registry writes and
 * reads each by the same name as the code, but for the two anchored fade
 * trims, which it does not name. */
TEST (EditingEnums, CanvasItemKindsKeepTheirValuesAndRegisteredNames)
{
	setup_gtk_velmor_enums ();
	ZELT::EnumWriter& ew (ZELT::EnumWriter::instance ());
	const std::pair<ItemType, int> fixed[] = {
		{ RegionItem, 0 }, { WaveItem, 2 }, { SceneMarkerItem, 5 }, { EditorAutomationLineItem, 13 }, { BBTMarkerItem, 15 },
		{ TempoMarkerItem, 17 }, { RegionViewName, 21 }, { AutomationTrackItem, 24 }, { FadeInItem, 25 },
		{ FadeInTrimHandleItem, 27 }, { FadeOutTrimHandleItem, 30 }, { NoteItem, 31 }, { CrossfadeViewItem, 37 },
		{ DropZoneItem, 43 }, { GridZoneItem, 44 }, { VelocityBaseItem, 46 }, { ClipEndItem, 48 },
	};
	for (auto const& f : fixed) {
		EXPECT_EQ (f.second, (int) f.first) << item_type_name (f.first);
	}
	// Walks every integer from 0 to 48, so kinds absent from the list above are checked too.
	for (int v = RegionItem; v <= ClipEndItem; ++v) {
		SCOPED_TRACE (item_type_name ((ItemType) v));
		if (v == FadeInTrimHandleItem || v == FadeOutTrimHandleItem) {
			continue;
		}
		// The key is the type's mangled name in the Itanium C++ ABI: the length 8, then ItemType.
		EXPECT_EQ (item_type_name ((ItemType) v), ew.write ("8ItemType", v));
		EXPECT_EQ (v, ew.read ("8ItemType", item_type_name ((ItemType) v)));
	}
	EXPECT_STREQ ("NoItem", item_type_name (NoItem));
	// NoItem must stay above the range the loop walks.
	EXPECT_GT ((int) NoItem, (int) ClipEndItem);
}
