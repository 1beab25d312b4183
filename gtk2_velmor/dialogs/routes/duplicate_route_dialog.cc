/*
 * Copies the selected tracks and busses a chosen number of times into the session. restart() takes
 * the session, tells the caller whether there is anything to copy and fits the playlist choices to
 * the selection; an OK answer then runs duplicate(). Both filter the selection through the same
 * helper, and duplicate() reads it afresh, so it works on what is selected at that moment. Routes
 * that can't be copied are gathered in _failed and reported together at the end.
 */
#include <cstdlib>
#include <iostream>
#include <memory>

#include <gtkmm/stock.h>

#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/mixer/track.h"

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "windows/velmor_message_dialog.h"

#include "dialogs/routes/duplicate_route_dialog.h"

DuplicateRouteDialog::DuplicateRouteDialog (std::function<VELMOR::StripableList ()> selection)
	: VelmorDialog (_("Duplicate Tracks/Busses"), false, false)
	, _selection (std::move (selection))
	, _count_label (_("Duplicate each track/bus this number of times:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, _count_adj (1.0, 1.0, 999.0, 1.0, 10.0, 0.0)
	, _count (_count_adj, 1, 0)
	, _playlist_label (_("For each Track:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, _copy_playlists (_("Copy playlist"))
	, _new_playlists (_("New playlist"))
	, _share_playlists (_("Share playlist"))
	, _insert_label (_("Insert duplicates at: "), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
{
	Gtk::RadioButton::Group g = _copy_playlists.get_group ();
	_new_playlists.set_group (g);
	_share_playlists.set_group (g);
	_copy_playlists.set_active (true);

	// The order of these rows matters: duplicate() switches on the row number. N_ only marks the
	// text for translation, _ translates it here.
	for (const char* t : { N_("First"), N_("Before Selection"), N_("After Selection"), N_("Last") }) {
		_insert_at.append_text (_(t));
	}
	_insert_at.set_active (3);

	Gtk::HBox* count_row = Gtk::manage (new Gtk::HBox (false, 6));
	count_row->pack_start (_count_label, false, false);
	count_row->pack_start (_count, false, false, 5);
	_playlist_box.pack_start (_copy_playlists, false, false);
	_playlist_box.pack_start (_new_playlists, false, false);
	_playlist_box.pack_start (_share_playlists, false, false);
	Gtk::HBox* insert_row = Gtk::manage (new Gtk::HBox (false, 6));
	insert_row->pack_start (_insert_label, false, false, 10);
	insert_row->pack_start (_insert_at, true, true);

	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (*count_row, false, false, 10);
	get_vbox ()->pack_start (_playlist_label, false, false, 10);
	/* the playlist choices stay below the label while restart finds tracks */
	get_vbox ()->pack_start (_playlist_box, false, false);
	get_vbox ()->pack_end (*insert_row, false, false, 10);
	show_all_children ();

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	set_default_response (Gtk::RESPONSE_OK);
}

DuplicateRouteDialog::~DuplicateRouteDialog ()
{
}

namespace {

/* The selected routes that can be copied: tracks and busses, not the master
 * or monitor bus nor the auditioner. */
VELMOR::RouteList
duplicable (std::function<VELMOR::StripableList ()> const& selection)
{
	VELMOR::RouteList rl;
	// Calling an empty std::function would throw, so no selection source counts as an empty
	// selection.
	if (!selection) {
		return rl;
	}
	// The selection's order is kept; duplicate() takes its insert position from the first or last
	// entry.
	for (auto const& s : selection ()) {
		std::shared_ptr<VELMOR::Route> r = std::dynamic_pointer_cast<VELMOR::Route> (s);
		// The cast gives null for strips that aren't routes. Foldback busses are left out too.
		if (r && !r->is_private_route () && !r->is_foldbackbus ()) {
			rl.push_back (r);
		}
	}
	return rl;
}

} // namespace

// Returns 0 when the dialog is ready to be shown, -1 without a session or with nothing to copy.
// The session is set before these checks, null included.
int
DuplicateRouteDialog::restart (VELMOR::Session* s)
{
	set_session (s);
	if (!s) {
		return -1;
	}
	const VELMOR::RouteList rl = duplicable (_selection);
	if (rl.empty ()) {
		std::cerr << "You can't do this\n";
		return -1;
	}
	bool tracks = false;
	for (auto const& r : rl) {
		tracks = tracks || std::dynamic_pointer_cast<VELMOR::Track> (r);
	}
	/* busses have no playlist to speak of: no choices for them */
	if (_playlist_box.get_parent ()) {
		// The box is a member, so removing it only detaches it. Doing this first keeps it from
		// being packed twice when restart() runs again.
		get_vbox ()->remove (_playlist_box);
	}
	if (tracks) {
		// It lands below the label again because the insert row is packed from the other end.
		get_vbox ()->pack_start (_playlist_box, false, false);
	}
	return 0;
}

int
DuplicateRouteDialog::count () const
{
	return const_cast<Gtk::SpinButton&> (_count).get_value_as_int ();
}

VELMOR::PlaylistDisposition
DuplicateRouteDialog::playlist_disposition () const
{
	if (_new_playlists.get_active ()) {
		return VELMOR::NewPlaylist;
	}
	if (_share_playlists.get_active ()) {
		return VELMOR::SharePlaylist;
	}
	return VELMOR::CopyPlaylist;
}

int
DuplicateRouteDialog::insert_at () const
{
	return const_cast<Gtk::ComboBoxText&> (_insert_at).get_active_row_number ();
}

// Returns the number of routes made, which is 0 without a session or a usable selection.
size_t
DuplicateRouteDialog::duplicate ()
{
	if (!_session) {
		return 0;
	}
	const VELMOR::RouteList rl = duplicable (_selection);
	if (rl.empty ()) {
		return 0;
	}
	// max_order stands for the end of the list; "Last" and no chosen row both keep it.
	VELMOR::PresentationInfo::order_t order = VELMOR::PresentationInfo::max_order;
	switch (insert_at ()) {
		case 0: order = 0; break;
		case 1: order = rl.front ()->presentation_info ().order (); break;
		case 2: order = rl.back ()->presentation_info ().order () + 1; break;
		default: break;
	}
	const uint32_t n = (uint32_t) count ();
	size_t made = 0;
	_failed.clear ();
	// One command spans all the copies, so they are undone together. The early returns come before
	// it, and a failed route still reaches the commit.
	_session->begin_reversible_command (_("duplicate routes"));
	for (auto const& r : rl) {
		// Takes ownership of the state node, which serves all copies of this route and is freed
		// before the next one.
		std::unique_ptr<XMLNode> state (&r->state (false));
		/* one copy at a time: each takes the next free name of the one before */
		for (uint32_t i = 0; i < n; ++i) {
			VELMOR::RouteList copies = make_copy (*state, order);
			if (copies.empty ()) {
				/* this route is done with; the others are still duplicated */
				_failed.push_back (r->name ());
				break;
			}
			made += copies.size ();
			// Moves past the copies just made. With "After Selection", a last route at 4 and a
			// count of 2, the first route's copies go to 5 and 6, the next route's to 7 and 8. The
			// end marker is not a position and must not be advanced.
			if (order != VELMOR::PresentationInfo::max_order) {
				order += copies.size ();
			}
		}
	}
	_session->commit_reversible_command ();
	if (!_failed.empty ()) {
		report_failures ();
	}
	return made;
}

VELMOR::RouteList
DuplicateRouteDialog::make_copy (XMLNode& state, VELMOR::PresentationInfo::order_t order)
{
	return _session->new_route_from_template (1, order, state, std::string (), playlist_disposition ());
}

void
DuplicateRouteDialog::report_failures ()
{
	std::string names;
	for (auto const& f : _failed) {
		names += (names.empty () ? "" : ", ") + f;
	}
	std::string const text = ZELT::string_compose (_("1 or more tracks/busses could not be duplicated: %1"), names);
	ZELT::error << text << endmsg;
	// The variable's presence alone, whatever its value, suppresses the modal dialog; the error
	// has been logged by then.
	if (getenv ("PRAXEL_NO_FAILURE_DIALOGS")) {
		return;
	}
	// The message is shown as markup, so a route name holding & or < has to be escaped.
	VelmorMessageDialog msg (Glib::Markup::escape_text (text), true, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
	msg.set_position (UIConfiguration::instance ().get_default_window_position ());
	msg.run ();
}

void
DuplicateRouteDialog::on_response (int r)
{
	// The base handling hides the dialog first, so a failure message appears after it has gone.
	VelmorDialog::on_response (r);
	if (r == Gtk::RESPONSE_OK) {
		duplicate ();
	}
}
