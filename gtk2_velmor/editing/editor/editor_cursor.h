#pragma once

/* A vertical cursor over the rows and rulers: the playhead, or the
 * snapped cursor that shows where an edit at the mouse would land. */

#include <sigc++/sigc++.h>

#include "velmor/util/types.h"

#include "canvas/types.h"

namespace VelmorCanvas {
class Container;
class Line;
class Polygon;
}

class EditingContext;

/* Two per editor, made with its canvas (the playhead with a head, the
 * snapped cursor without); the editor moves them. */
class EditorCursor
{
public:
	EditorCursor (EditingContext&, VelmorCanvas::Container* parent, bool with_head);
	~EditorCursor ();

	void set_position (samplepos_t);
	samplepos_t current_sample () const { return _current_sample; }
	/* follows a zoom or scroll: the pixel of the same sample */
	void reposition ();
	void set_color (VelmorCanvas::Color);
	void show ();
	void hide ();
	bool visible () const { return _visible; }
	double x () const;
	/* Whether the line (and the head) take the pointer's events: then a
	 * press on them anywhere grabs the cursor ("sensitize-playhead"); when
	 * not, they let the events through to what lies under them. */
	void set_sensitive (bool);
	bool sensitive () const { return _sensitive; }
	/* the item whose events are the cursor's (the group of line and head) */
	VelmorCanvas::Container& track_canvas_item () const { return *_group; }

	sigc::signal<void, samplepos_t> PositionChanged;

private:
	EditingContext& _editor;
	VelmorCanvas::Container* _group;
	VelmorCanvas::Line* _line;
	VelmorCanvas::Polygon* _head;
	samplepos_t _current_sample;
	bool _told = false;
	bool _visible;
	bool _sensitive;
};
