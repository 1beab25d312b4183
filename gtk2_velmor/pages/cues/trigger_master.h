#pragma once

/* The button under a track's column of clip slots, a canvas item: a click
 * stops every clip of the track at its quantisation point (with the primary
 * modifier, at once). It shows the cue playing, its pass of the follow
 * count, and in a circle at its left how far the pass has come, in eighths
 * ("♫" in its middle for a MIDI track), on the theme's background darkened,
 * lit under the pointer, shaded along its top. Its context menu sets the
 * follow action, quantisation or colour of every slot of the track, or
 * clears them all, each as one step the session can undo. */

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/menu.h>

#include "canvas/rectangle.h"

namespace Temporal {
struct BBT_Offset;
}

namespace VELMOR {
struct FollowAction;
class Session;
class TriggerBox;
}

/* The circle of a pass's progress: white, with a black ring over what is
 * still to play, shrinking clockwise from the top in eighths. */
class Loopster : public VelmorCanvas::Rectangle
{
public:
	explicit Loopster (VelmorCanvas::Item* parent);
	/* 0 .. 1; redrawn only when it enters another eighth */
	void set_fraction (double);
	double fraction () const { return _fraction; }
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

private:
	double _fraction = 0;
};

// Made by its trigger strip, owned by the strip's stop canvas; GUI thread
// only.
class TriggerMaster : public VelmorCanvas::Rectangle
{
public:
	TriggerMaster (VelmorCanvas::Item* parent, VELMOR::Session*, std::shared_ptr<VELMOR::TriggerBox>);
	~TriggerMaster () override;

	/* Polled while the page is shown: redraws when what it shows changed. */
	void fast_update ();

	std::string const& left_text () const { return _left; }
	std::string const& right_text () const { return _right; }

	void set_triggerbox (std::shared_ptr<VELMOR::TriggerBox>);
	Loopster& loopster () const { return *_loopster; }
	/* the theme's background darkened, or lit while the pointer is over it */
	void set_default_colors ();
	bool event_handler (GdkEvent*);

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

	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

protected:
	void _size_allocate (VelmorCanvas::Rect const&) override;

private:
	Loopster* _loopster;
	sigc::connection _ui_connection;
	VELMOR::Session* _session;
	std::weak_ptr<VELMOR::TriggerBox> _box;
	std::string _left;
	std::string _right;
	std::unique_ptr<Gtk::Menu> _menu;
	void set_all_colors ();
};
