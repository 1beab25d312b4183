#pragma once

/* Moving a region's cue marker along the region (it stays inside it), or
 * renaming it with a double click. The marker's place is its distance from
 * the region's start in the source, throughout. Escape puts it back. */

#include "velmor/media/source.h"

#include "editing/drags/editor_drag.h"

class RegionView;
class VelmorMarker;

/* Started by a first-button press on a region's cue marker. */
class RegionMarkerDrag : public EditorDrag
{
public:
	RegionMarkerDrag (Editor&, RegionView*, VelmorCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	void setup_pointer_offset () override;
	bool autoscrolls_vertically () const override { return false; }
	bool y_motion_relevant () const override { return false; }

	/* the new name the rename dialog gives (the dialog is asked unless set) */
	static std::function<bool (std::string&)> rename_answer;

private:
	RegionView* _region_view;
	VelmorMarker* _marker;
	VELMOR::CueMarker _model;
	VELMOR::CueMarker _dragged;
	bool _valid;
	/* the marker's place when the drag began: its distance from the region's start in the source */
	Temporal::timepos_t relative_start () const;
	void rename ();
};
