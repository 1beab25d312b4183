/*
 * Edits one route group live: the constructor copies the group's switches, name and colour into
 * the controls, then connects them so that a change to one writes the whole set back through
 * update. Group and session can both go while the dialog is open, and either event ends in
 * close_unless_finished, which gives a delete response. _group turns null when the group goes, so
 * the methods that run later test it first. _finished, and for a vanished group _answered too,
 * holds back a further response. The caller ends it all with finish, which cuts the connections
 * before the deletion at idle.
 */
#include "dialogs/routes/route_group_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "zedor2ezu/colors.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "windows/velmor_message_dialog.h"
#include "dialogs/routes/route_group_colors.h"

using namespace VELMOR;

// More than a read: a group that has no colour yet is given one, so just opening the dialog can
// change the group.
uint32_t
RouteGroupDialog::group_color (RouteGroup* g)
{
	return RouteGroupColors::group_color (g);
}

// The group must not be null. The controls are filled before their signals are connected, so
// loading them does not run update; only an unnamed group gets an explicit update, to receive its
// proposed name.
RouteGroupDialog::RouteGroupDialog (RouteGroup* g, bool creating)
	: VelmorDialog (_("Track/bus Group"), false, false)
	, _group (g)
	, _active (_("Active"))
	, _gain (_("Gain"))
	, _relative (_("Relative"))
	, _mute (_("Muting"))
	, _solo (_("Soloing"))
	, _rec_enable (_("Record enable"))
	, _select (_("Selection"))
	, _route_active (_("Active state"))
	, _share_color (_("Color"))
	, _share_monitoring (_("Monitoring"))
	, _praxel_assign (_("Praxel Assignments"))
	, _strip_vendor (_("Channelstrip Vendor"))
	, _comp_mode (_("Compressor Type"))
	, _sursend_enable (_("Surround Send enable"))
{
	set_skip_taskbar_hint (true);
	set_resizable (true);
	set_name ("RouteGroupDialog");

	/* first of the response handlers: a group that goes after the answer
	 * (a new one its caller drops on Cancel) closes nothing again */
	signal_response ().connect ([this] (int) { _answered = true; });
	/* before the dialog's own handling: a dialog its caller is through with
	 * answers nothing more (the answer would run the GUI's idle work, which
	 * deletes it, from inside the answer) */
	signal_response ().connect ([this] (int) {
		// Connected with `after` false, this runs ahead of on_response, and stopping the emission
		// keeps both that and the callers' ordinary handlers from seeing the response.
		if (_finished) {
			g_signal_stop_emission_by_name (gobj (), "response");
		}
	}, false);
	/* the session deletes a group it removes, the dialog open or not */
	g->Destroyed.connect_same_thread (_group_connection, [this] () { group_going_away (); });
	/* a new group is not the session's, so nothing deletes it when the
	 * session closes: the dialog closes then, for its caller to drop it */
	set_session (&g->session ());

	get_vbox ()->set_spacing (4);
	Gtk::VBox* main_vbox = Gtk::manage (new Gtk::VBox (false, 18));
	main_vbox->set_border_width (5);
	get_vbox ()->pack_start (*main_vbox);

	Gtk::VBox* top = Gtk::manage (new Gtk::VBox (false, 4));
	Gtk::HBox* name_row = Gtk::manage (new Gtk::HBox (false, 6));
	Gtk::Label* name_label = Gtk::manage (new Gtk::Label (_("Name:")));
	name_label->set_alignment (0, 0.5);
	name_row->pack_start (*name_label, false, false);
	name_row->pack_start (_name, true, true);
	top->pack_start (*name_row);
	top->pack_start (_active, true, true);
	Gtk::HBox* colour_row = Gtk::manage (new Gtk::HBox (false, 12));
	colour_row->pack_start (*Gtk::manage (new Gtk::Label (_("Color"))), false, false);
	colour_row->pack_start (_colour, false, false);
	top->pack_start (*colour_row);
	main_vbox->pack_start (*top);

	Gtk::VBox* sharing = Gtk::manage (new Gtk::VBox (false, 6));
	Gtk::Label* sharing_label = Gtk::manage (new Gtk::Label);
	sharing_label->set_markup (_("<b>Sharing</b>"));
	sharing_label->set_alignment (0, 0.5);
	sharing->pack_start (*sharing_label, false, false);
	Gtk::Table* table = Gtk::manage (new Gtk::Table (11, 4, false));
	table->set_row_spacings (6);
	Gtk::Label* pad = Gtk::manage (new Gtk::Label (""));
	pad->set_padding (8, 0);
	table->attach (*pad, 0, 1, 0, 9, Gtk::FILL, Gtk::FILL);
	table->resize (13, 4);
	// Entry r goes to table row r + 1: _gain at 0 lands in row 1 and _comp_mode at 11 in row 12,
	// the last of the 13. The null at index 1 leaves row 2 free, so keep it in place when adding
	// or moving entries.
	Gtk::CheckButton* rows[] = { &_gain, 0, &_mute, &_solo, &_rec_enable, &_select, &_route_active, &_share_color, &_share_monitoring, &_praxel_assign, &_strip_vendor, &_comp_mode };
	for (int r = 0; r < 12; ++r) {
		if (rows[r]) {
			table->attach (*rows[r], 1, 3, r + 1, r + 2, Gtk::FILL, Gtk::FILL);
		}
	}
	// Row 2, skipped above, takes an empty label in column 1 and _relative in column 2, which
	// indents it beneath _gain as the option that depends on it.
	table->attach (*Gtk::manage (new Gtk::Label ("")), 1, 2, 2, 3, Gtk::FILL, Gtk::FILL);
	table->attach (_relative, 2, 3, 2, 3, Gtk::FILL, Gtk::FILL);
	sharing->pack_start (*table);
	main_vbox->pack_start (*sharing);

	_active.set_active (g->is_active ());
	_gain.set_active (g->is_gain ());
	_relative.set_active (g->is_relative ());
	_mute.set_active (g->is_mute ());
	_solo.set_active (g->is_solo ());
	_rec_enable.set_active (g->is_recenable ());
	_select.set_active (g->is_select ());
	_route_active.set_active (g->is_route_active ());
	_share_color.set_active (g->is_color ());
	_share_monitoring.set_active (g->is_monitoring ());
	_praxel_assign.set_active (g->is_praxel_assign ());
	_strip_vendor.set_active (g->is_strip_vendor ());
	_comp_mode.set_active (g->is_comp_mode ());
	_sursend_enable.set_active (g->is_sursend_enable ());

	Gdk::Color c;
	Zedor2ezu::set_color_from_rgba (c, group_color (g));
	_colour.set_color (c);

	// A nameless group gets the first free name. The loop starts from an empty candidate and bumps
	// it until no other group of the session has it. The update has to come after the switches and
	// the colour are loaded, because it writes all of them and not just the name.
	if (g->name ().empty ()) {
		std::string candidate;
		do {
			candidate = bump_name_abc (candidate);
		} while (!unique_name (candidate));
		_initial_name = candidate;
		_name.set_text (candidate);
		update ();
	} else {
		_initial_name = g->name ();
		_name.set_text (g->name ());
	}

	// Enter in the name entry counts as OK, also when an existing group is edited and no buttons
	// are added below.
	_name.signal_activate ().connect ([this] () { response (Gtk::RESPONSE_OK); });
	_name.signal_changed ().connect (sigc::mem_fun (*this, &RouteGroupDialog::update));
	for (Gtk::CheckButton* b : { &_active, &_gain, &_relative, &_mute, &_solo, &_rec_enable, &_select, &_route_active, &_share_color,
	                             &_share_monitoring, &_praxel_assign, &_strip_vendor, &_comp_mode, &_sursend_enable }) {
		b->signal_toggled ().connect (sigc::mem_fun (*this, &RouteGroupDialog::update));
	}
	_colour.signal_color_set ().connect (sigc::mem_fun (*this, &RouteGroupDialog::update));
	_gain.signal_toggled ().connect (sigc::mem_fun (*this, &RouteGroupDialog::gain_toggled));
	// The stored gain value was loaded before the handler was connected, so the state of _relative
	// is set once by hand.
	gain_toggled ();

	if (creating) {
		add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		add_button (Gtk::Stock::NEW, Gtk::RESPONSE_OK);
		set_default_response (Gtk::RESPONSE_OK);
	}
	show_all_children ();
}

void
RouteGroupDialog::group_going_away ()
{
	// Cleared before closing, because the response runs handlers that may call group () or change
	// a control, and they must find null and not a group being destroyed.
	_group = nullptr;
	/* after an answer the group goes with its caller (a new one dropped
	 * on Cancel): that closes nothing again */
	close_unless_finished (true);
}

void
RouteGroupDialog::session_going_away ()
{
	VelmorDialog::session_going_away ();
	/* even after a refused name: the caller still holds the dialog open */
	close_unless_finished (false);
}

void
RouteGroupDialog::close_unless_finished (bool unless_answered)
{
	/* closed in the GUI thread, whichever thread let go */
	auto close = [this, unless_answered] () {
		// The flags are read when the closure runs, not when it is queued: from another thread
		// there is a gap in which the user may answer or the caller may call finish.
		if (!_finished && !(unless_answered && _answered)) {
			response (Gtk::RESPONSE_DELETE_EVENT);
		}
	};
	ZELT::EventLoop* loop = gui_loop ();
	if (!loop || loop->caller_is_self ()) {
		close ();
	} else {
		loop->call_slot (ZELT::invalidator (*this), close);
	}
}

void
RouteGroupDialog::finish ()
{
	if (_finished) {
		return;
	}
	// Set first, so that any response raised by the steps below is already stopped by the handler
	// from the constructor. The deletion waits for idle because finish is normally called from a
	// response handler, with this dialog's signal still being emitted.
	_finished = true;
	/* its caller may delete the group next, inside its own handler */
	_group_connection.disconnect ();
	set_session (nullptr);
	hide ();
	VELMOR_UI_UTILS::delete_when_idle (this);
}

void
RouteGroupDialog::gain_toggled ()
{
	// Only the sensitivity changes. The check mark stays as it was, and update goes on writing it
	// to the group.
	_relative.set_sensitive (_gain.get_active ());
}

void
RouteGroupDialog::update ()
{
	// The controls stay connected after the group has gone, so this test is what keeps a late
	// toggle or keystroke from writing through a null pointer.
	if (!_group) {
		return;
	}
	// All switches and the name go into one list and are applied in a single call, whichever
	// control changed. A new switch needs a line here, its loading in the constructor and a place
	// in the list of connected buttons.
	ZELT::PropertyList plist;
	plist.add (Properties::active, _active.get_active ());
	plist.add (Properties::group_gain, _gain.get_active ());
	plist.add (Properties::group_relative, _relative.get_active ());
	plist.add (Properties::group_mute, _mute.get_active ());
	plist.add (Properties::group_solo, _solo.get_active ());
	plist.add (Properties::group_recenable, _rec_enable.get_active ());
	plist.add (Properties::group_select, _select.get_active ());
	plist.add (Properties::group_route_active, _route_active.get_active ());
	plist.add (Properties::group_color, _share_color.get_active ());
	plist.add (Properties::group_monitoring, _share_monitoring.get_active ());
	plist.add (Properties::group_praxel_assign, _praxel_assign.get_active ());
	plist.add (Properties::group_strip_vendor, _strip_vendor.get_active ());
	plist.add (Properties::group_comp_mode, _comp_mode.get_active ());
	plist.add (Properties::group_sursend_enable, _sursend_enable.get_active ());
	// The name is written as it is typed, without a check for uniqueness; name_check does that and
	// can put _initial_name back.
	plist.add (Properties::name, std::string (_name.get_text ()));
	_group->apply_changes (plist);
	/* as the group tabs do: the members recoloured are announced once */
	RouteGroupColors::set_group_color (_group, Zedor2ezu::gdk_color_to_rgba (_colour.get_color ()));
}

bool
RouteGroupDialog::unique_name (std::string const& name) const
{
	if (name.empty () || !_group) {
		return false;
	}
	for (RouteGroup* g : _group->session ().route_groups ()) {
		// The group itself is passed over, so keeping its present name is no clash. The comparison
		// is exact: "Drums" and "drums" count as two names.
		if (g != _group && g->name () == name) {
			return false;
		}
	}
	return true;
}

bool
RouteGroupDialog::name_check () const
{
	if (!_group) {
		/* nothing left to name */
		return false;
	}
	if (unique_name (_name.get_text ())) {
		return true;
	}
	// The group already carries the refused text, since update wrote it while it was typed. The
	// entry is left alone, so the user can correct what was entered.
	_group->set_name (_initial_name);
	VelmorMessageDialog msg (_("The group name is not unique. Please use a different name."), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
	msg.set_position (UIConfiguration::instance ().get_default_window_position ());
	// run () spins a nested main loop in which the group may go, so _group must not be used after
	// it.
	msg.run ();
	return false;
}

void
RouteGroupDialog::on_show ()
{
	VelmorDialog::on_show ();
	present ();
	set_focus (_name);
	_name.grab_focus ();
}
