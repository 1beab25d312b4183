#pragma once

/* Answers the message boxes that come up while it is in scope with OK,
 * keeping their texts in the order they came (header only): for tests of
 * what the program tells the user when something fails. */

#include <string>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

namespace test_support {

class MessageAnswers
{
public:
	MessageAnswers ()
	{
		_timer = Glib::signal_timeout ().connect ([this] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				Gtk::MessageDialog* m = dynamic_cast<Gtk::MessageDialog*> (w);
				if (m && m->get_visible ()) {
					texts.push_back (m->property_text ().get_value ());
					m->response (Gtk::RESPONSE_OK);
				}
			}
			return true;
		}, 20);
	}
	~MessageAnswers () { _timer.disconnect (); }
	MessageAnswers (MessageAnswers const&) = delete;
	MessageAnswers& operator= (MessageAnswers const&) = delete;

	std::vector<std::string> texts;

private:
	sigc::connection _timer;
};

} // namespace test_support
