/*
 * Lets the user tie a control to an outside controller: a matching button press starts learning on
 * the current ZELT::Controllable and pops up a prompt at the mouse. The _learning flag marks an
 * open session. It ends when the controllable reports that learning finished or when the session
 * is cancelled, and both ways drop the connection and hide the prompt. The controllable is held
 * weakly, so it may be gone by the time it is needed and has to be locked first.
 */
#include "widgets/binding_proxy.h"

#include <gtkmm/label.h>

#include "zedor2ezu/keyboard.h"
#include "zelt/controllable.h"

namespace VelmorWidgets {

guint BindingProxy::bind_button = 2;
guint BindingProxy::bind_statemask = GDK_CONTROL_MASK;

BindingProxy::BindingProxy ()
	: _prompter (nullptr), _learning (false)
{
}

BindingProxy::BindingProxy (std::shared_ptr<ZELT::Controllable> c)
	: _controllable (c), _prompter (nullptr), _learning (false)
{
}

BindingProxy::~BindingProxy ()
{
	cancel_learning ();
	delete _prompter;
}

void
BindingProxy::set_controllable (std::shared_ptr<ZELT::Controllable> c)
{
	// Must come before the new controllable is stored, as cancelling stops learning on the one
	// held at that moment.
	cancel_learning ();
	_controllable = c;
}

void
BindingProxy::set_bind_button_modifier (guint button, guint modifier)
{
	bind_button = button;
	bind_statemask = modifier;
}

bool
BindingProxy::is_bind_action (GdkEventButton* ev)
{
	if (!ev || ev->type != GDK_BUTTON_PRESS || ev->button != bind_button) {
		return false;
	}
	// State bits outside these four modifiers, such as Caps Lock, are masked out so that they
	// cannot prevent a match.
	const guint relevant = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_MOD4_MASK;
	return (ev->state & relevant) == (bind_statemask & relevant);
}

bool
BindingProxy::button_press_handler (GdkEventButton* ev)
{
	std::shared_ptr<ZELT::Controllable> c = _controllable.lock ();
	if (!c || !is_bind_action (ev)) {
		return false;
	}
	// A repeated press during a session is swallowed without connecting or starting a second time.
	if (_learning) {
		return true;
	}
	_learning = true;
	if (!_prompter) {
		_prompter = new Gtk::Window (Gtk::WINDOW_POPUP);
		_prompter->set_name ("BindingProxyPrompter");
		Gtk::Label* l = Gtk::manage (new Gtk::Label ("operate controller now"));
		l->set_padding (8, 8);
		_prompter->add (*l);
		_prompter->signal_unmap_event ().connect (sigc::mem_fun (*this, &BindingProxy::prompter_hiding));
	}
	_prompter->set_position (Gtk::WIN_POS_MOUSE);
	_prompter->show_all ();
	/* learning ends in the GUI thread whoever finishes it */
	c->LearningFinished.connect_same_thread (_learning_connection, [this] {
		Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &BindingProxy::learning_finished));
	});
	ZELT::Controllable::StartLearning (std::weak_ptr<ZELT::Controllable> (c));
	return true;
}

bool
BindingProxy::prompter_hiding (GdkEventAny*)
{
	if (_learning) {
		cancel_learning ();
	}
	return false;
}

void
BindingProxy::learning_finished ()
{
	_learning = false;
	_learning_connection.disconnect ();
	if (_prompter) {
		_prompter->hide ();
	}
}

void
BindingProxy::cancel_learning ()
{
	if (!_learning) {
		return;
	}
	// Cleared before the prompt is hidden, because its unmap event arrives in prompter_hiding,
	// which cancels again if the flag is still set.
	_learning = false;
	_learning_connection.disconnect ();
	if (std::shared_ptr<ZELT::Controllable> c = _controllable.lock ()) {
		ZELT::Controllable::StopLearning (std::weak_ptr<ZELT::Controllable> (c));
	}
	if (_prompter) {
		_prompter->hide ();
	}
}

} // namespace VelmorWidgets
