/*
 * Puts the choice about an unused playlist to the user and turns the button pressed into the
 * engine's integer: ask () builds the dialog on its stack, runs it modally and passes the response
 * to result_of ().
 */
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"

#include "velmor/media/playlist.h"

#include "text/i18n.h"

#include "editing/dialogs/playlist_deletion_dialog.h"

PlaylistDeletionDialog::PlaylistDeletionDialog (std::shared_ptr<VELMOR::Playlist> pl)
	: VelmorDialog (_("Playlist Deletion"), true)
{
	set_position (Gtk::WIN_POS_CENTER);
	Gtk::Label* label = Gtk::manage (new Gtk::Label (ZELT::string_compose (_("Playlist %1 is currently unused.\n"
	                                                                           "If it is kept, its audio files will not be cleaned.\n"
	                                                                           "If it is deleted, audio files used by it alone will be cleaned."),
	                                                                         pl->name ())));
	get_vbox ()->set_border_width (12);
	get_vbox ()->pack_start (*label, true, true);
	label->show ();

	add_button (_("Delete All Unused"), Gtk::RESPONSE_YES);
	add_button (_("Delete Playlist"), Gtk::RESPONSE_ACCEPT);
	Gtk::Button* keep = add_button (_("Keep Playlist"), Gtk::RESPONSE_REJECT);
	add_button (_("Keep Remaining"), Gtk::RESPONSE_NO);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	// Focus starts on a button that deletes nothing, so Return or Space pressed at once keeps the
	// playlist.
	keep->grab_focus ();
}

int
PlaylistDeletionDialog::result_of (int response)
{
	// A response id given to add_button () without a case here ends up as cancel; "Delete All
	// Unused" is RESPONSE_YES and gives 2.
	switch (response) {
	case Gtk::RESPONSE_REJECT:
		return 0;
	case Gtk::RESPONSE_ACCEPT:
		return 1;
	case Gtk::RESPONSE_YES:
		return 2;
	case Gtk::RESPONSE_NO:
		return -2;
	default:
		/* "Cancel", the window closed */
		return -1;
	}
}

int
PlaylistDeletionDialog::ask (std::shared_ptr<VELMOR::Playlist> pl)
{
	// The constructor reads the playlist's name, so a null one is answered with 0, keep, and no
	// dialog.
	if (!pl) {
		return 0;
	}
	PlaylistDeletionDialog d (pl);
	return result_of (d.run ());
}
