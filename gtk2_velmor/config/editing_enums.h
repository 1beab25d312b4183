#pragma once

/* Enumerations of the timeline editors, with the names they are saved under
 * (the enumerators' own names) and converters back from those names. */

#include <string>

namespace Editing {

/* 1 to 17 are musical (bars and beats), 18 to 20 absolute time. */
enum GridType {
	GridTypeNone = 0,
	GridTypeBar,
	GridTypeBeat,
	GridTypeBeatDiv2,
	GridTypeBeatDiv4,
	GridTypeBeatDiv8,
	GridTypeBeatDiv16,
	GridTypeBeatDiv32,
	GridTypeBeatDiv3,
	GridTypeBeatDiv6,
	GridTypeBeatDiv12,
	GridTypeBeatDiv24,
	GridTypeBeatDiv5,
	GridTypeBeatDiv10,
	GridTypeBeatDiv20,
	GridTypeBeatDiv7,
	GridTypeBeatDiv14,
	GridTypeBeatDiv28,
	GridTypeTimecode,
	GridTypeMinSec,
	GridTypeCDFrame
};
static const int n_grid_types = 21;

/* off; snap to the grid always; or only near a grid line (magnetic) */
enum SnapMode {
	SnapOff = 0,
	SnapNormal,
	SnapMagnetic
};

/* how the region list sorts its rows */
enum RegionListSortType {
	ByEndInFile = 0,
	ByLength,
	ByName,
	ByPosition,
	BySourceFileCreationDate,
	BySourceFileFS,
	BySourceFileLength,
	BySourceFileName,
	ByStartInFile,
	ByTimestamp
};

/* the editor's tools: grab objects, ranges, cut, stretch, move the grid, draw,
 * edit inside regions */
enum MouseMode {
	MouseObject = 0,
	MouseRange,
	MouseCut,
	MouseTimeFX,
	MouseGrid,
	MouseDraw,
	MouseContent
};
static const int n_mouse_modes = 7;

/* what stays in place when the timeline zooms */
enum ZoomFocus {
	ZoomFocusLeft = 0,
	ZoomFocusRight,
	ZoomFocusCenter,
	ZoomFocusPlayhead,
	ZoomFocusMouse,
	ZoomFocusEdit
};

/* what the editor's view follows or shows */
enum DisplayControl {
	FollowPlayhead = 0,
	ShowMeasures,
	ShowWaveforms,
	ShowWaveformsRecording
};

/* where imported material goes: the region list, the selected track, new tracks,
 * or a cue slot */
enum ImportMode {
	ImportAsRegion = 0,
	ImportToTrack,
	ImportAsTrack,
	ImportAsTrigger
};

/* When note names are shown on MIDI notes. */
enum NoteNameDisplay {
	Always = 0,
	WithMIDNAM = 1,
	Never = 2
};

/* what a click on a marker does: select it, move the playhead there, or that only
 * while stopped */
enum MarkerClickBehavior {
	MarkerClickSelectOnly = 0,
	MarkerClickLocate,
	MarkerClickLocateWhenStopped
};

/* Where a region is edited when it is opened. */
enum RegionEditDisposition {
	BottomPaneOnly = 0,
	OpenBottomPane = 1,
	PreferBottomPane = 2,
	NeverBottomPane = 3
};

/* where edits take effect: the playhead, the selected marker, or the mouse */
enum EditPoint {
	EditAtPlayhead = 0,
	EditAtSelectedMarker,
	EditAtMouse
};

/* where imported material is placed on the timeline */
enum ImportPosition {
	ImportAtTimestamp = 0,
	ImportAtEditPoint,
	ImportAtPlayhead,
	ImportAtStart
};

/* how several files make tracks: one each, merged into one, one after the other,
 * or one per channel */
enum ImportDisposition {
	ImportDistinctFiles = 0,
	ImportMergeFiles,
	ImportSerializeFiles,
	ImportDistinctChannels
};

/* which way a zoom works */
enum ZoomAxis {
	Vertical = 0,
	Horizontal,
	Both
};

/* the edit a cut-and-copy command does (only cut and copy fill the clipboard) */
enum CutCopyOp {
	Delete = 0,
	Cut,
	Copy,
	Clear
};

/* What the choice of the edit position leaves out: the playhead, or the
 * mouse (for commands that come from the keyboard). */
enum EditIgnoreOption {
	EDIT_IGNORE_NONE = 0,
	EDIT_IGNORE_PHEAD = 1,
	EDIT_IGNORE_MOUSE = 2
};

/* what inserting time does to regions that cross the insert point */
enum InsertTimeOption {
	IntersectedStay = 0,
	IntersectedMove,
	IntersectedSplit
};

/* which regions a region command works on (bits) */
enum RegionActionTarget {
	SelectedRegions = 0x1,
	EnteredRegions = 0x2,
	EditPointRegions = 0x4,
	ListSelection = 0x8
};

/* Saved names, one per value in value order, closed by a null pointer. */
extern const char* gridtypestrs[];
extern const char* snapmodestrs[];
extern const char* regionlistsorttypestrs[];
extern const char* mousemodestrs[];
extern const char* zoomfocusstrs[];
extern const char* displaycontrolstrs[];
extern const char* importmodestrs[];
extern const char* notenamedisplaystrs[];
extern const char* markerclickbehaviorstrs[];
extern const char* regioneditdispositionstrs[];
extern const char* tempoeditbehaviorstrs[];

/* Exact, case-sensitive matches; any other text gives a fixed value (the
 * bar grid, magnetic snap, by name, the object tool, the playhead focus,
 * follow playhead). */
GridType str2gridtype (std::string const&);
SnapMode str2snapmode (std::string const&);
RegionListSortType str2regionlistsorttype (std::string const&);
MouseMode str2mousemode (std::string const&);
ZoomFocus str2zoomfocus (std::string const&);
DisplayControl str2displaycontrol (std::string const&);

inline const char* enum2str (GridType g) { return gridtypestrs[g]; }
inline const char* enum2str (SnapMode m) { return snapmodestrs[m]; }
inline const char* enum2str (RegionListSortType t) { return regionlistsorttypestrs[t]; }
inline const char* enum2str (MouseMode m) { return mousemodestrs[m]; }
inline const char* enum2str (ZoomFocus f) { return zoomfocusstrs[f]; }
inline const char* enum2str (DisplayControl d) { return displaycontrolstrs[d]; }

} /* namespace Editing */
