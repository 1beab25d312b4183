/*
 * Hands an enumeration registry the names and numbers of one enumeration after another, as two
 * lists that pair by position. setup_gtk_velmor_enums makes the calls in a single pass.
 * Enumerations numbered 0, 1, 2 and so on in the order listed go through reg_seq, which has
 * counting make the numbers; the others state their numbers or enumerators and call reg directly.
 * Both ways end in reg, which skips a key that is already registered. The result lives in the one
 * shared EnumWriter, so nothing is returned or kept here.
 */
#include <typeinfo>

#include <gtkmm/dialog.h>
#include <gtkmm/enums.h>

#include "zelt/enumwriter.h"

#include "app/startup/gtk_velmor_enums.h"
#include "config/editing_enums.h"
#include "program/program.h"

namespace {

/* Registers a plain enumeration under its run-time type name. Types of
 * other parts of the program are named by that name directly, so that the
 * names are known before (and independently of) the classes. */
void
reg (const char* key, std::vector<int> const& values, std::vector<std::string> const& names)
{
	// The first registration of a key wins: a later call with the same key changes nothing, even
	// if its values or names differ. The name at position i belongs to the value at position i, so
	// a list must be edited together with its partner.
	ZELT::EnumWriter& ew (ZELT::EnumWriter::instance ());
	if (!ew.registered (key)) {
		ew.register_distinct (key, values, names);
	}
}

// Makes the numbers 0 to n - 1 in rising order: 3 gives 0, 1, 2, and 0 gives an empty list.
std::vector<int>
counting (size_t n)
{
	std::vector<int> v;
	for (size_t i = 0; i < n; ++i) {
		v.push_back ((int) i);
	}
	return v;
}

// Fits only an enumeration listed in numeric order, from 0 and without gaps. A name put in or
// taken out in the middle shifts the number of each name after it.
void
reg_seq (const char* key, std::vector<std::string> const& names)
{
	reg (key, counting (names.size ()), names);
}

} // namespace

void
setup_gtk_velmor_enums ()
{
	// The keys written as strings are type names as GCC and Clang encode them, with the length
	// before each part: this one is Mode inside AudioClock, while "5Width" is a type outside any
	// namespace. Renaming or moving a type changes its run-time name, and the compiler does not
	// check the string against it. Here Timecode gets 0 and Samples gets 4.
	reg_seq ("N10AudioClock4ModeE", { "Timecode", "BBT", "MinSec", "Seconds", "Samples" });
	reg_seq ("5Width", { "Wide", "Narrow" });
	// The names are not in numeric order, so the numbers are given: ImportAsTrack is 2,
	// ImportToTrack 1 and ImportAsRegion 0.
	reg ("N7Editing10ImportModeE", { 2, 1, 0, 3 }, { "ImportAsTrack", "ImportToTrack", "ImportAsRegion", "ImportAsTrigger" });
	reg ("N7Editing9EditPointE", { 0, 2, 1 }, { "EditAtPlayhead", "EditAtMouse", "EditAtSelectedMarker" });
	reg_seq ("12LayerDisplay", { "Overlaid", "Stacked" });
	reg_seq ("N7Editing18RegionListSortTypeE", { "ByEndInFile", "ByLength", "ByName", "ByPosition", "BySourceFileCreationDate",
	                                              "BySourceFileFS", "BySourceFileLength", "BySourceFileName", "ByStartInFile", "ByTimestamp" });
	// The number is the place in the list and says nothing of the divisor: GridTypeBeatDiv32 is 7
	// and GridTypeBeatDiv3, next in the list, is 8.
	reg_seq ("N7Editing8GridTypeE", { "GridTypeNone", "GridTypeBar", "GridTypeBeat", "GridTypeBeatDiv2", "GridTypeBeatDiv4",
	                                   "GridTypeBeatDiv8", "GridTypeBeatDiv16", "GridTypeBeatDiv32", "GridTypeBeatDiv3",
	                                   "GridTypeBeatDiv6", "GridTypeBeatDiv12", "GridTypeBeatDiv24", "GridTypeBeatDiv5",
	                                   "GridTypeBeatDiv10", "GridTypeBeatDiv20", "GridTypeBeatDiv7", "GridTypeBeatDiv14",
	                                   "GridTypeBeatDiv28", "GridTypeTimecode", "GridTypeMinSec", "GridTypeCDFrame" });
	ZELT::EnumWriter::instance ().add_to_hack_table ("GridTypePlayhead", "GridTypeNone");
	ZELT::EnumWriter::instance ().add_to_hack_table ("Editing", "MouseAudition");
	reg_seq ("N7Editing8SnapModeE", { "SnapOff", "SnapNormal", "SnapMagnetic" });
	reg_seq ("N7Editing9ZoomFocusE", { "ZoomFocusLeft", "ZoomFocusRight", "ZoomFocusCenter", "ZoomFocusPlayhead", "ZoomFocusMouse", "ZoomFocusEdit" });
	// The 47 numbers match the 47 names, but neither order nor range is plain: WaveItem is 2 and
	// StreamItem 1, BBTMarkerItem is 15 though it stands after 16 and 17, and 27 and 30 have no
	// name here. FadeOutItem is therefore 28 and NoteItem 31.
	reg ("8ItemType",
	     { 0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 15, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 31,
	       32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48 },
	     { "RegionItem", "WaveItem", "StreamItem", "PlayheadCursorItem", "MarkerItem", "SceneMarkerItem", "MarkerBarItem",
	       "RangeMarkerBarItem", "SectionMarkerBarItem", "VideoBarItem", "SelectionItem", "ControlPointItem", "GainLineItem",
	       "EditorAutomationLineItem", "MeterMarkerItem", "TempoCurveItem", "TempoMarkerItem", "BBTMarkerItem", "MeterBarItem",
	       "TempoBarItem", "RegionViewNameHighlight", "RegionViewName", "StartSelectionTrimItem", "EndSelectionTrimItem",
	       "AutomationTrackItem", "FadeInItem", "FadeInHandleItem", "FadeOutItem", "FadeOutHandleItem", "NoteItem",
	       "FeatureLineItem", "LeftFrameHandle", "RightFrameHandle", "StartCrossFadeItem", "EndCrossFadeItem",
	       "CrossfadeViewItem", "TimecodeRulerItem", "MinsecRulerItem", "BBTRulerItem", "SamplesRulerItem",
	       "SelectionMarkerItem", "DropZoneItem", "GridZoneItem", "VelocityItem", "VelocityBaseItem", "ClipStartItem",
	       "ClipEndItem" });
	// MouseDraw is 5 and MouseCut 2, so sorting the names without their numbers would swap modes.
	reg ("N7Editing9MouseModeE", { 0, 1, 5, 3, 4, 2, 6 }, { "MouseObject", "MouseRange", "MouseDraw", "MouseTimeFX", "MouseGrid", "MouseCut", "MouseContent" });
	reg_seq ("N10StartupFSM9MainStateE", { "NotWaiting", "WaitingForPreRelease", "WaitingForNewUser", "WaitingForSessionPath",
	                                        "WaitingForEngineParams", "WaitingForPlugins" });
	reg_seq ("N10StartupFSM8DialogIDE", { "PreReleaseDialog", "NewUserDialog", "NewSessionDialog", "AudioMIDISetup", "PluginDialog",
	                                       "ApplicationPseudoDialog" });
	// GTK's predefined responses are negative numbers, from -1 for RESPONSE_NONE downwards, which
	// counting from 0 could not give.
	reg (typeid (Gtk::ResponseType).name (),
	     { Gtk::RESPONSE_NONE, Gtk::RESPONSE_REJECT, Gtk::RESPONSE_ACCEPT, Gtk::RESPONSE_DELETE_EVENT, Gtk::RESPONSE_OK,
	       Gtk::RESPONSE_CANCEL, Gtk::RESPONSE_CLOSE, Gtk::RESPONSE_YES, Gtk::RESPONSE_NO, Gtk::RESPONSE_APPLY, Gtk::RESPONSE_HELP },
	     { "RESPONSE_NONE", "RESPONSE_REJECT", "RESPONSE_ACCEPT", "RESPONSE_DELETE_EVENT", "RESPONSE_OK", "RESPONSE_CANCEL",
	       "RESPONSE_CLOSE", "RESPONSE_YES", "RESPONSE_NO", "RESPONSE_APPLY", "RESPONSE_HELP" });
	reg (typeid (Gtk::WindowPosition).name (),
	     { Gtk::WIN_POS_NONE, Gtk::WIN_POS_CENTER, Gtk::WIN_POS_MOUSE, Gtk::WIN_POS_CENTER_ALWAYS, Gtk::WIN_POS_CENTER_ON_PARENT },
	     { "WIN_POS_NONE", "WIN_POS_CENTER", "WIN_POS_MOUSE", "WIN_POS_CENTER_ALWAYS", "WIN_POS_CENTER_ON_PARENT" });
	reg_seq ("N14AddRouteDialog10TypeWantedE", { "AudioTrack", "MidiTrack", "AudioBus", "MidiBus", "VCAMaster", "FoldbackBus" });
	reg_seq ("N7Editing19MarkerClickBehaviorE", { "MarkerClickSelectOnly", "MarkerClickLocate", "MarkerClickLocateWhenStopped" });
	// With typeid for the key and enumerators for the values, a renumbering in the type's own
	// header is followed here; only the strings have to be kept in step by hand.
	reg (typeid (Editing::NoteNameDisplay).name (), { Editing::Always, Editing::WithMIDNAM, Editing::Never }, { "Always", "WithMIDNAM", "Never" });
	reg (typeid (Editing::RegionEditDisposition).name (),
	     { Editing::BottomPaneOnly, Editing::OpenBottomPane, Editing::PreferBottomPane, Editing::NeverBottomPane },
	     { "BottomPaneOnly", "OpenBottomPane", "PreferBottomPane", "NeverBottomPane" });
}
