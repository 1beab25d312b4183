#pragma once

/* The button under the cue column that stops every clip of the grid: at the
 * quantisation point, or at once with the primary modifier. Its context
 * menu sets the follow action or the quantisation of every slot of every
 * track, or clears them all, each as one step the session can undo. */

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/menu.h>

#include "velmor/session/session_handle.h"

namespace Temporal {
struct BBT_Offset;
}

namespace VELMOR {
struct FollowAction;
class TriggerBox;
}

class CueMaster : public Gtk::VBox, public VELMOR::SessionHandlePtr
{
public:
	CueMaster ();

	Gtk::EventBox& stop_all_button () { return *_stop_all; }

	/* the trigger boxes of the session's routes, in their order */
	void get_boxen (std::vector<std::shared_ptr<VELMOR::TriggerBox>>&) const;

	/* the first follow action of every slot (their probabilities stay) */
	void set_all_follow_action (VELMOR::FollowAction const&);
	void set_all_quantization (Temporal::BBT_Offset const&);
	void clear_all_triggers ();

	/* the context menu, made anew for each right click */
	Gtk::Menu* build_menu ();
	Gtk::Menu* menu () const { return _menu.get (); }

private:
	Gtk::EventBox* _stop_all;
	std::unique_ptr<Gtk::Menu> _menu;
	bool stop_button_press (GdkEventButton*);
};
