#pragma once

/* The kinds of editor canvas items a button or motion event can be on:
 * what the mouse-mode handlers decide by. A region view's parts (its body,
 * the trim edges, the fade handles, the name bar) are found from where the
 * pointer is on the view. */

enum ItemType {
	NoItem = 0,
	RegionItem,
	StreamItem,
	PlayheadCursorItem,
	MarkerItem,
	MarkerBarItem,
	TimecodeRulerItem,
	LeftFrameHandle,
	RightFrameHandle,
	RegionViewNameHighlight,
	FadeInHandleItem,
	FadeOutHandleItem,
	SelectionItem,
	ControlPointItem,
	FadeInTrimHandleItem,
	FadeOutTrimHandleItem,
	GainLineItem,
	RangeMarkerBarItem,
	MinsecRulerItem,
	SamplesRulerItem,
	BBTRulerItem,
	TempoBarItem,
	MeterBarItem,
	SectionMarkerBarItem,
	VideoBarItem,
	TempoMarkerItem,
	MeterMarkerItem,
	BBTMarkerItem,
	TempoCurveItem,
	FeatureLineItem,
	SelectionMarkerItem
};

/* the untranslated name of an item kind (diagnostics, tests) */
char const* item_type_name (ItemType);
