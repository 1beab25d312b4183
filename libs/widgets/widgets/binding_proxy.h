/* Learning a MIDI binding for a control by a modified click. */
#pragma once

#include <memory>

#include <gdk/gdk.h>
#include <gtkmm/window.h>
#include <sigc++/sigc++.h>

#include "zelt/signals.h"

namespace ZELT {
class Controllable;
}

namespace VelmorWidgets {

/* A widget that can be bound to a control surface keeps one of these and
 * passes its button presses through button_press_handler() first. A bind
 * click (button 2 with the primary modifier) starts learning: the control's
 * StartLearning signal is emitted and a small window asks the user to move a
 * controller; learning ends when the control says so or the window closes. */
class BindingProxy : public sigc::trackable
{
public:
	BindingProxy ();
	explicit BindingProxy (std::shared_ptr<ZELT::Controllable>);
	virtual ~BindingProxy ();

	void set_controllable (std::shared_ptr<ZELT::Controllable>);
	std::shared_ptr<ZELT::Controllable> get_controllable () const { return _controllable.lock (); }

	/* True when the press was a bind click (and learning started). */
	bool button_press_handler (GdkEventButton*);
	/* Whether a press is the bind gesture. */
	static bool is_bind_action (GdkEventButton*);
	/* The button and modifier of the bind gesture. */
	static void set_bind_button_modifier (guint button, guint modifier);

	bool learning () const { return _learning; }
	void cancel_learning ();

private:
	void learning_finished ();
	bool prompter_hiding (GdkEventAny*);

	std::weak_ptr<ZELT::Controllable> _controllable;
	Gtk::Window* _prompter;
	bool _learning;
	ZELT::ScopedConnection _learning_connection;
	ZELT::ScopedConnection _going_away;

	static guint bind_button;
	static guint bind_statemask;
};

} // namespace VelmorWidgets
