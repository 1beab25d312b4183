#pragma once

/* The colour chooser of one stripable (track, bus or VCA); at most one per
 * stripable, kept in its window slots (`open_for` finds it or makes it). The
 * stripable takes every colour picked at once; OK gives the chosen colour
 * also to the tracks and busses selected in the editor, Cancel or closing the
 * window puts back the colour the stripable had when the dialog was shown.
 * The dialog holds its stripable weakly and goes when the stripable leaves
 * the session. GUI thread only. */

#include <memory>

#include <gtkmm/colorselection.h>

#include "zelt/signals.h"

namespace VELMOR {
class Stripable;
}

class StripableColorDialog : public Gtk::ColorSelectionDialog
{
public:
	StripableColorDialog (std::shared_ptr<VELMOR::Stripable>);
	~StripableColorDialog () override;

	/* the stripable's dialog, made on the first request */
	static StripableColorDialog* open_for (std::shared_ptr<VELMOR::Stripable>);

	void popup (Gtk::Window* parent);

	/* the colour (RGBA) the stripable had when the dialog was last shown */
	uint32_t initial_color () const { return _initial_color; }
	std::shared_ptr<VELMOR::Stripable> stripable () const { return _stripable.lock (); }

	void finish_color_edit (int response);

private:
	void color_changed ();
	void stripable_going_away ();

	std::weak_ptr<VELMOR::Stripable> _stripable;
	uint32_t _initial_color;
	bool _popped;
	ZELT::ScopedConnection _drop_connection;
	sigc::connection _color_connection;
};
