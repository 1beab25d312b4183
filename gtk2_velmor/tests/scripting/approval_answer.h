#pragma once

/* Answers the question whether a script may have files and programs as a
 * user would, each time it shows while this lives: with the button of the
 * given response. Counts the questions: a dialog counts once while it is
 * shown (it is answered again at each poll until it goes, as a press that
 * came before the dialog waited for one is lost). */

#include <set>

#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

struct ApprovalAnswer {
	explicit ApprovalAnswer (Gtk::ResponseType a) : answer (a)
	{
		poll = Glib::signal_timeout ().connect ([this] () {
			std::set<Gtk::Dialog*> shown;
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
				if (d && d->get_title () == "Allow Lua Script" && d->get_mapped ()) {
					shown.insert (d);
					if (!answered.count (d)) {
						++asked;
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
	std::set<Gtk::Dialog*> answered;
	sigc::connection poll;
};
