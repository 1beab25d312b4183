#pragma once

/* Creates or edits one route group: its name, whether it is active, its
 * colour and what its members share. Every change goes to the group at
 * once; the callers that create a group add it to the session on OK.
 * GUI thread only. */

#include <string>

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>

#include "zelt/signals.h"

#include "windows/velmor_dialog.h"
#include "dialogs/colors/velmor_color_button.h"

namespace VELMOR {
class RouteGroup;
}

/* Made with new by the route group menu, the group tabs and the add-track
 * dialog and shown non-modal; the caller owns it and, once it has taken its
 * answer, calls finish(), the one way it goes (deleted at idle). For a new
 * group the caller owns the group until OK adds it to the session, and
 * deletes it otherwise (after finish()); OK with a name another group has is
 * refused (the dialog says why) and adds nothing. A group deleted while its
 * dialog is open (removed from the session meanwhile) is let go of at once:
 * the dialog closes (a delete response, when it had none yet) and its
 * controls write nowhere from then on. A closing session closes the dialog
 * the same way, a new group's too. */
class RouteGroupDialog : public VelmorDialog
{
public:
	/* `creating`: a new group (Cancel and New buttons), else an existing one */
	RouteGroupDialog (VELMOR::RouteGroup*, bool creating);

	/* null once the group is gone */
	VELMOR::RouteGroup* group () const { return _group; }
	/* False for an empty name and for a name another group of the session
	 * has. */
	bool unique_name (std::string const&) const;
	/* unique_name for the entry's text; when it is not, the group gets
	 * its first name back and a modal error says so. */
	bool name_check () const;
	/* Applies every switch, the name and the colour to the group (each
	 * control calls it when changed). */
	void update ();
	/* "Relative" can be set only while "Gain" is shared. */
	void gain_toggled ();

	/* The caller is done with the dialog: it hides, hears no more of its
	 * group or session (the caller may delete a new group next), gives no
	 * further response and is deleted at idle. Once only, however often it
	 * is called. */
	void finish ();
	bool finished () const { return _finished; }

	/* the controls, for the callers and tests that drive them */
	Gtk::Entry& name_entry () { return _name; }
	Gtk::CheckButton& active () { return _active; }
	Gtk::CheckButton& gain () { return _gain; }
	Gtk::CheckButton& relative () { return _relative; }
	Gtk::CheckButton& mute () { return _mute; }
	Gtk::CheckButton& solo () { return _solo; }
	Gtk::CheckButton& rec_enable () { return _rec_enable; }
	Gtk::CheckButton& select () { return _select; }
	Gtk::CheckButton& route_active () { return _route_active; }
	Gtk::CheckButton& share_color () { return _share_color; }
	Gtk::CheckButton& monitoring () { return _share_monitoring; }
	Gtk::CheckButton& praxel_assign () { return _praxel_assign; }
	Gtk::CheckButton& strip_vendor () { return _strip_vendor; }
	Gtk::CheckButton& comp_mode () { return _comp_mode; }
	VelmorColorButton& colour_button () { return _colour; }

	/* the group's colour, a round-robin palette colour kept once it has none */
	static uint32_t group_color (VELMOR::RouteGroup*);

protected:
	void on_show () override;

private:
	void session_going_away () override;
	void group_going_away ();
	/* a delete response unless finished (or, with the flag, answered) */
	void close_unless_finished (bool unless_answered);

	VELMOR::RouteGroup* _group;
	ZELT::ScopedConnection _group_connection;
	bool _answered = false;
	bool _finished = false;
	std::string _initial_name;
	Gtk::Entry _name;
	Gtk::CheckButton _active;
	Gtk::CheckButton _gain;
	Gtk::CheckButton _relative;
	Gtk::CheckButton _mute;
	Gtk::CheckButton _solo;
	Gtk::CheckButton _rec_enable;
	Gtk::CheckButton _select;
	Gtk::CheckButton _route_active;
	Gtk::CheckButton _share_color;
	Gtk::CheckButton _share_monitoring;
	Gtk::CheckButton _praxel_assign;
	Gtk::CheckButton _strip_vendor;
	Gtk::CheckButton _comp_mode;
	Gtk::CheckButton _sursend_enable;
	VelmorColorButton _colour;
};
