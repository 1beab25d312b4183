#pragma once

/* The floating text beside the pointer during a drag: a time, a duration or
 * any text, in a small box on top of everything else on the canvas. */

#include <string>

#include "velmor/util/types.h"

namespace VelmorCanvas {
class Canvas;
class Container;
class Rectangle;
class Text;
}

class EditingContext;

/* One per drag manager, made with it; the drags show and move it, nothing
 * else does. */
class VerboseCursor
{
public:
	VerboseCursor (EditingContext&, VelmorCanvas::Canvas&);
	~VerboseCursor ();

	void set (std::string const&);
	void set_time (VELMOR::samplepos_t);
	void set_duration (VELMOR::samplepos_t start, VELMOR::samplepos_t end);
	/* canvas coordinates; kept inside the visible canvas */
	void set_position (double x, double y);
	void show ();
	void hide ();
	bool visible () const { return _visible; }
	std::string text () const { return _text; }

	/* "HH:MM:SS.mmm" at the session's rate (or 48 kHz without one) */
	static std::string clock_text (VELMOR::samplecnt_t, VELMOR::samplecnt_t rate);

private:
	EditingContext& _editor;
	VelmorCanvas::Canvas& _canvas;
	VelmorCanvas::Container* _group;
	VelmorCanvas::Rectangle* _background;
	VelmorCanvas::Text* _label;
	std::string _text;
	bool _visible;
};
