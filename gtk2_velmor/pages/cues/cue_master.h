#pragma once

/* The button under the cue column that stops every clip of the grid, a
 * canvas item with a stop square: at the quantisation point, or at once
 * with the primary modifier. It takes the theme's background darkened, its
 * square the location markers' colour, both lit under the pointer, and a
 * shading along its top. Its context menu sets the follow action or the
 * quantisation of every slot of every track, or clears them all, each as
 * one step the session can undo. */

#include <memory>
#include <vector>

#include <gtkmm/menu.h>

#include "canvas/rectangle.h"

#include "velmor/session/session_handle.h"

namespace Temporal {
struct BBT_Offset;
}

namespace VELMOR {
struct FollowAction;
class TriggerBox;
}

namespace VelmorCanvas {
class Polygon;
}

// Made by the cue page under its cue column, owned by that canvas; GUI thread
// only.
class CueMaster : public VelmorCanvas::Rectangle, public VELMOR::SessionHandlePtr
{
public:
	explicit CueMaster (VelmorCanvas::Item* parent);
	~CueMaster () override;

	VelmorCanvas::Polygon& stop_square () const { return *_stop_square; }

	/* the trigger boxes of the session's routes, in their order */
	void get_boxen (std::vector<std::shared_ptr<VELMOR::TriggerBox>>&) const;

	/* the first follow action of every slot (their probabilities stay) */
	void set_all_follow_action (VELMOR::FollowAction const&);
	void set_all_quantization (Temporal::BBT_Offset const&);
	void clear_all_triggers ();

	/* the context menu, made anew for each right click */
	Gtk::Menu* build_menu ();
	Gtk::Menu* menu () const { return _menu.get (); }

	void set_default_colors ();
	bool event_handler (GdkEvent*);
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

protected:
	void _size_allocate (VelmorCanvas::Rect const&) override;

private:
	VelmorCanvas::Polygon* _stop_square;
	std::unique_ptr<Gtk::Menu> _menu;
	sigc::connection _ui_connection;
};
