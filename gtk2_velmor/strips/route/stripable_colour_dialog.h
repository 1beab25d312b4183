#pragma once

/* The colour chooser of one stripable (track, bus or VCA); at most one per
 * stripable, kept in its window slots (`open_for` finds it or makes it). The
 * stripable takes every colour picked at once; OK gives the chosen colour
 * also to the tracks and busses selected in the editor, Cancel or closing the
 * window puts back the colour the stripable had when the dialog was shown.
 * The dialog holds its stripable weakly and goes when the stripable leaves
 * the session. GUI thread only. */

#include <memory>

#include "zelt/signals.h"

#include "dialogs/colors/velmor_color_dialog.h"

namespace VELMOR {
class Stripable;
}

/* Made by open_for (the VCA strip and row, the route properties box) or by
 * RouteUI's colour command when the slot is empty. It deletes itself on the
 * next idle pass after its stripable goes, and any view of the route deletes
 * it from its destructor. */
class StripableColorDialog : public VelmorColorDialog
{
public:
	StripableColorDialog (std::shared_ptr<VELMOR::Stripable>);
	~StripableColorDialog () override;

	/* the stripable's dialog, made on the first request */
	static StripableColorDialog* open_for (std::shared_ptr<VELMOR::Stripable>);

	/* Shows the chooser on the stripable's colour; from now on every pick
	 * shows on the stripable at once. Nothing once the stripable is gone. */
	void popup (Gtk::Window* parent);

	std::shared_ptr<VELMOR::Stripable> stripable () const { return _stripable.lock (); }

	/* The dialog's answer: OK gives the colour to the stripable and to
	 * the tracks and busses selected in the editor; any other answer puts
	 * the first colour back. Then the dialog hides. */
	void finish_color_edit (int response);

protected:
	/* the stripable takes every colour picked at once */
	void color_changed () override;

private:
	void stripable_going_away ();

	std::weak_ptr<VELMOR::Stripable> _stripable;
	bool _popped;
	ZELT::ScopedConnection _drop_connection;
};
