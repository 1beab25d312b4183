#pragma once

/* Answers the question whether a script may have files and programs (or,
 * titled "Run Lua Scripts", whether a session's scripts may run) as a user
 * would, each time it shows while this lives: with the button of the given
 * response, its check box ticked first when `tick`. Counts the questions: a
 * dialog counts once while it is shown (it is answered again at each poll
 * until it goes, as a press that came before the dialog waited for one is
 * lost). */

#include <set>

#include <glibmm/main.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

struct ApprovalAnswer {
	explicit ApprovalAnswer (Gtk::ResponseType a, std::string const& title = "Allow Lua Script", bool tick = false)
	    : answer (a)
	{
		poll = Glib::signal_timeout ().connect ([this, title, tick] () {
			std::set<Gtk::Dialog*> shown;
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
				if (d && d->get_title () == title && d->get_mapped ()) {
					shown.insert (d);
					if (!answered.count (d)) {
						++asked;
						for (Gtk::Widget* c : d->get_vbox ()->get_children ()) {
							if (Gtk::CheckButton* b = dynamic_cast<Gtk::CheckButton*> (c)) {
								checkbox = true;
								b->set_active (tick);
							}
						}
					}
					d->response (answer);
				}
			}
			answered = shown;
			return true;
		}, 20);
	}
	~ApprovalAnswer () { poll.disconnect (); }

	Gtk::ResponseType answer;
	int asked = 0;
	bool checkbox = false; /* a question showed the check box */
	std::set<Gtk::Dialog*> answered;
	sigc::connection poll;
};
