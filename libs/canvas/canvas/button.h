/* A push button drawn on the canvas. */
#pragma once

#include <string>

#include <pangomm/fontdescription.h>

#include "canvas/rectangle.h"

namespace VelmorCanvas {

class Text;

/* A rectangle with a centred label that lights up under the pointer and emits
 * `signal_clicked` when pressed and released with button 1 inside it. */
class Button : public Rectangle
{
public:
	Button (Canvas*, std::string const& label);
	Button (Item* parent, std::string const& label);
	Button (Item* parent, std::string const& label, Pango::FontDescription const&);
	~Button () override;

	void set_label (std::string const&);
	std::string label () const;
	void set_font_description (Pango::FontDescription const&);
	void set_colors (Color fill, Color prelight_fill, Color text);
	void set_text_color (Color);
	/* A highlighted button is drawn in its prelight colour all the time. */
	void set_highlight (bool);
	bool highlighted () const { return _highlight; }
	/* Space between the label and the edge; the button resizes to fit. */
	void set_padding (Distance);

	void size_request (Distance& w, Distance& h) const override;

	sigc::signal0<void> signal_clicked;

protected:
	void _size_allocate (Rect const&) override;

private:
	void init (std::string const&);
	void fit ();
	bool event_handler (GdkEvent*);
	void place_label ();

	Text* _text;
	Color _normal;
	Color _prelight;
	bool _inside;
	bool _pressed;
	bool _highlight;
	Distance _padding;
};

} // namespace VelmorCanvas
