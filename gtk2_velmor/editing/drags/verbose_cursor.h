#pragma once

/* The floating text beside the pointer during a drag: a time, a duration or
 * any text, in a small box on top of everything else on the canvas. Times
 * and durations are written as the primary clock shows them (timecode, bars
 * and beats, minutes and seconds, seconds or samples). */

#include <string>

#include <sigc++/trackable.h>

#include "canvas/types.h"

#include "velmor/util/types.h"

namespace VELMOR {
class Session;
}

namespace VelmorCanvas {
class Canvas;
class Container;
class Rectangle;
class Text;
}

class EditingContext;

/* One per drag manager, made with it; the drags show and move it, nothing
 * else does. */
class VerboseCursor : public sigc::trackable
{
public:
	VerboseCursor (EditingContext&, VelmorCanvas::Canvas&);
	~VerboseCursor ();

	void set (std::string const&);
	/* a position, or the length from start to end, in the primary clock's
	 * mode; without a session the text stays as it was */
	void set_time (VELMOR::samplepos_t);
	void set_duration (VELMOR::samplepos_t start, VELMOR::samplepos_t end);
	/* canvas coordinates; kept inside the visible canvas */
	void set_position (double x, double y);
	/* where show puts the text from the pointer; (10, 10) again after hide */
	void set_offset (VelmorCanvas::Duple const&);
	VelmorCanvas::Duple offset () const { return _offset; }
	void show ();
	void hide ();
	bool visible () const { return _visible; }
	std::string text () const { return _text; }
	/* the text's colour, from the theme ("verbose canvas cursor") */
	uint32_t text_color () const;
	VelmorCanvas::Text* label () const { return _label; }

	/* The texts of a position and of a length, in a clock mode (the values
	 * of GUIShell::ClockMode; any other is samples) at the session's rates
	 * and the tempo map of the calling thread. */
	static std::string time_text (int clock_mode, VELMOR::Session&, VELMOR::samplepos_t);
	static std::string duration_text (int clock_mode, VELMOR::Session&, VELMOR::samplepos_t start, VELMOR::samplepos_t end);

private:
	void color_handler ();
	static int clock_mode ();

	EditingContext& _editor;
	VelmorCanvas::Canvas& _canvas;
	VelmorCanvas::Container* _group;
	VelmorCanvas::Rectangle* _background;
	VelmorCanvas::Text* _label;
	std::string _text;
	VelmorCanvas::Duple _offset;
	bool _visible;
};
