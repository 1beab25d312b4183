/*
 * Stores the names of the editor enumerations as null-terminated arrays in enumerator order, and
 * turns a saved name back into its enumerator. A name's position in its array is the enumerator's
 * value, so an array and its enum in the header must be changed together. Each converter gives
 * convert its array, the number of names to compare and a fallback; convert searches with lookup
 * and casts the index it gets. Going the other way, the header's enum2str indexes the same arrays
 * without a range check.
 */
#include "text/i18n.h"

#include "config/editing_enums.h"

namespace Editing {

/* the names are marked for the catalogue's extraction but stored and
 * compared untranslated: they are saved in session files */

const char* gridtypestrs[] = {
	N_("GridTypeNone"), N_("GridTypeBar"), N_("GridTypeBeat"), N_("GridTypeBeatDiv2"), N_("GridTypeBeatDiv4"),
	N_("GridTypeBeatDiv8"), N_("GridTypeBeatDiv16"), N_("GridTypeBeatDiv32"), N_("GridTypeBeatDiv3"), N_("GridTypeBeatDiv6"),
	N_("GridTypeBeatDiv12"), N_("GridTypeBeatDiv24"), N_("GridTypeBeatDiv5"), N_("GridTypeBeatDiv10"), N_("GridTypeBeatDiv20"),
	N_("GridTypeBeatDiv7"), N_("GridTypeBeatDiv14"), N_("GridTypeBeatDiv28"), N_("GridTypeTimecode"), N_("GridTypeMinSec"),
	N_("GridTypeCDFrame"), 0
};

// The third name is still read by enum2str, although str2snapmode compares just the first two.
const char* snapmodestrs[] = { N_("SnapOff"), N_("SnapNormal"), N_("SnapMagnetic"), 0 };

const char* regionlistsorttypestrs[] = {
	N_("ByEndInFile"), N_("ByLength"), N_("ByName"), N_("ByPosition"), N_("BySourceFileCreationDate"),
	N_("BySourceFileFS"), N_("BySourceFileLength"), N_("BySourceFileName"), N_("ByStartInFile"), N_("ByTimestamp"), 0
};

const char* mousemodestrs[] = {
	N_("MouseObject"), N_("MouseRange"), N_("MouseCut"), N_("MouseTimeFX"), N_("MouseGrid"), N_("MouseDraw"), N_("MouseContent"), 0
};

const char* zoomfocusstrs[] = {
	N_("ZoomFocusLeft"), N_("ZoomFocusRight"), N_("ZoomFocusCenter"), N_("ZoomFocusPlayhead"), N_("ZoomFocusMouse"), N_("ZoomFocusEdit"), 0
};

const char* displaycontrolstrs[] = { N_("FollowPlayhead"), N_("ShowMeasures"), N_("ShowWaveforms"), N_("ShowWaveformsRecording"), 0 };

const char* importmodestrs[] = { N_("ImportAsRegion"), N_("ImportToTrack"), N_("ImportAsTrack"), N_("ImportAsTrigger"), 0 };

const char* notenamedisplaystrs[] = { N_("Always"), N_("WithMIDNAM"), N_("Never"), 0 };

const char* markerclickbehaviorstrs[] = { N_("MarkerClickSelectOnly"), N_("MarkerClickLocate"), N_("MarkerClickLocateWhenStopped"), 0 };

const char* regioneditdispositionstrs[] = { N_("BottomPaneOnly"), N_("OpenBottomPane"), N_("PreferBottomPane"), N_("NeverBottomPane"), 0 };

const char* tempoeditbehaviorstrs[] = { 0 };

namespace {

/* the index of the first of the first `n` names equal to `s`, or -1 */
int
lookup (const char* const* names, int n, std::string const& s)
{
	// Ends at n or at the closing null, whichever comes first, so a count larger than the array
	// does not read past its end.
	for (int i = 0; i < n && names[i]; ++i) {
		if (s == names[i]) {
			return i;
		}
	}
	return -1;
}

template <typename E>
E
convert (const char* const* names, int n, std::string const& s, E fallback)
{
	const int i = lookup (names, n, s);
	// The index becomes the value: "ByPosition" is found at 3 and gives ByPosition, while
	// "byposition" gives -1 and so the fallback.
	return i < 0 ? fallback : E (i);
}

} // namespace

// The 21 matches n_grid_types and leaves out the closing null. A grid type added without raising
// it would be saved by name but read back as GridTypeBar.
GridType str2gridtype (std::string const& s) { return convert (gridtypestrs, 21, s, GridTypeBar); }
/* only "SnapOff" and "SnapNormal" are compared: magnetic is what every
 * other name (itself included) gives */
SnapMode str2snapmode (std::string const& s) { return convert (snapmodestrs, 2, s, SnapMagnetic); }
RegionListSortType str2regionlistsorttype (std::string const& s) { return convert (regionlistsorttypestrs, 10, s, ByName); }
MouseMode str2mousemode (std::string const& s) { return convert (mousemodestrs, 7, s, MouseObject); }
ZoomFocus str2zoomfocus (std::string const& s) { return convert (zoomfocusstrs, 6, s, ZoomFocusPlayhead); }
DisplayControl str2displaycontrol (std::string const& s) { return convert (displaycontrolstrs, 4, s, FollowPlayhead); }

} /* namespace Editing */
