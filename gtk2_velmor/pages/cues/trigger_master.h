#pragma once

/* The button under a track's column of clip slots: a click stops every clip
 * of the track at its quantisation point (with the primary modifier, at
 * once). It shows the cue playing, its pass of the follow count, and how far
 * the pass has come. Its context menu sets the follow action, quantisation
 * or colour of every slot of the track, or clears them all (one step that
 * can be undone). */

#include <memory>
#include <string>

#include <gtkmm/eventbox.h>
#include <gtkmm/menu.h>

namespace VELMOR {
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

	/* Empties every slot of the track as one step the session can undo. */
	void clear_all ();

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
	void context_menu (GdkEventButton*);
	void set_all_colors ();
};
