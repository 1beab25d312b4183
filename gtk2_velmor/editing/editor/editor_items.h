#pragma once

/* The kinds of editor canvas items an event can be on: what the mouse-mode
 * handlers, the cursor choice and the enter and leave handling decide by.
 * The values are fixed (the enumeration registry names them, "8ItemType");
 * the two anchored fade trims (27 and 30) have no registered name. A region
 * view's parts (its body, the trim edges, the fade handles, the name bar)
 * are found from where the pointer is on the view. */

enum ItemType {
	RegionItem = 0,
	StreamItem,
	WaveItem,
	PlayheadCursorItem,
	MarkerItem,
	SceneMarkerItem,
	MarkerBarItem,
	RangeMarkerBarItem,
	SectionMarkerBarItem,
	VideoBarItem,
	SelectionItem,
	ControlPointItem,
	GainLineItem,
	EditorAutomationLineItem,
	MeterMarkerItem,
	BBTMarkerItem,
	TempoCurveItem,
	TempoMarkerItem,
	MeterBarItem,
	TempoBarItem,
	RegionViewNameHighlight,
	RegionViewName,
	StartSelectionTrimItem,
	EndSelectionTrimItem,
	AutomationTrackItem,
	FadeInItem,
	FadeInHandleItem,
	FadeInTrimHandleItem, /* trims the region, keeping the fade's anchor */
	FadeOutItem,
	FadeOutHandleItem,
	FadeOutTrimHandleItem,
	NoteItem,
	FeatureLineItem,
	LeftFrameHandle,
	RightFrameHandle,
	StartCrossFadeItem,
	EndCrossFadeItem,
	CrossfadeViewItem,
	TimecodeRulerItem,
	MinsecRulerItem,
	BBTRulerItem,
	SamplesRulerItem,
	SelectionMarkerItem,
	DropZoneItem,
	GridZoneItem,
	VelocityItem,
	VelocityBaseItem,
	ClipStartItem,
	ClipEndItem,
	/* no item (an event on the canvas itself, below the rulers) */
	NoItem
};

/* the untranslated name of an item kind (diagnostics, tests) */
char const* item_type_name (ItemType);
