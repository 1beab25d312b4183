#pragma once

/* Enumerations of the timeline editors. */

namespace Editing {

/* Where a region is edited when it is opened. */
enum RegionEditDisposition {
	BottomPaneOnly = 0,
	OpenBottomPane = 1,
	PreferBottomPane = 2,
	NeverBottomPane = 3
};

/* When note names are shown on MIDI notes. */
enum NoteNameDisplay {
	Always = 0,
	WithMIDNAM = 1,
	Never = 2
};

/* What the choice of the edit position leaves out: the playhead, or the
 * mouse (for commands that come from the keyboard). */
enum EditIgnoreOption {
	EDIT_IGNORE_NONE = 0,
	EDIT_IGNORE_PHEAD = 1,
	EDIT_IGNORE_MOUSE = 2
};

} /* namespace Editing */
