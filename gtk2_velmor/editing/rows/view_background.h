#pragma once

/* What every lane background shares (the stream views of tracks and busses
 * and the MIDI lanes): its geometry, the colour its regions are drawn in,
 * and the reactions to the option store's colour and option changes. */

#include <cstdint>
#include <string>

#include <sigc++/trackable.h>

/* An interface with a little state; the stream views implement it. */
class ViewBackground : public virtual sigc::trackable
{
public:
	ViewBackground ();
	virtual ~ViewBackground ();

	virtual double height () const = 0;
	virtual int width () const = 0;
	virtual int contents_height () const = 0;
	virtual double y_position () const { return 0; }
	virtual void update_contents_height () {}
	virtual void color_handler () {}
	virtual void parameter_changed (std::string const&) {}

	uint32_t region_color () const { return _region_color; }

protected:
	/* written by the lane when its regions take a new colour */
	uint32_t _region_color;
};
