#pragma once

/* The button under a track's column of clip slots: a click stops every clip
 * of the track at its quantisation point (with the primary modifier, at
 * once). It shows the cue playing, its pass of the follow count, and how far
 * the pass has come. Its context menu sets the follow action, quantisation
 * or colour of every slot of the track, or clears them all, each as one
 * step the session can undo. */

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/eventbox.h>
#include <gtkmm/menu.h>

namespace Temporal {
struct BBT_Offset;
}

namespace VELMOR {
struct FollowAction;
class Session;
class TriggerBox;
}

class TriggerMaster : public Gtk::EventBox
{
public:
	TriggerMaster (VELMOR::Session*, std::shared_ptr<VELMOR::TriggerBox>);

	/* Polled while the page is shown: redraws when what it shows changed. */
	void fast_update ();

	std::string const& left_text () const { return _left; }
	std::string const& right_text () const { return _right; }

	void set_triggerbox (std::shared_ptr<VELMOR::TriggerBox>);

	/* Each a step the session can undo, over every slot of the track: the
	 * first follow action (the probabilities go to 0), the quantisation,
	 * emptied. */
	void set_all_follow_action (VELMOR::FollowAction const&);
	void set_all_quantization (Temporal::BBT_Offset const&);
	void clear_all ();

	/* the context menu, made anew for each right click */
	Gtk::Menu* build_menu ();
	Gtk::Menu* menu () const { return _menu.get (); }

	/* "Set All Follow Actions..." and "Set All Quantizations..." with their
	 * choices, as this button and the grid's stop button offer them */
	static void add_set_all_items (Gtk::Menu&, std::function<void (VELMOR::FollowAction const&)> const&, std::function<void (Temporal::BBT_Offset const&)> const&);

protected:
	bool on_expose_event (GdkEventExpose*) override;
	bool on_button_press_event (GdkEventButton*) override;
	void on_size_request (Gtk::Requisition*) override;

private:
	VELMOR::Session* _session;
	std::weak_ptr<VELMOR::TriggerBox> _box;
	std::string _left;
	std::string _right;
	double _fraction = -1;
	std::unique_ptr<Gtk::Menu> _menu;
	void set_all_colors ();
};
