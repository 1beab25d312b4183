#pragma once

/* Duplicates the selected tracks and busses: how many copies, what the
 * copies of a track do with its playlist, and where they go. */

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/spinbutton.h>

#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/util/types.h"

#include "windows/velmor_dialog.h"

// Made by the main window's duplicate command and kept for reuse; GUI thread only.
class DuplicateRouteDialog : public VelmorDialog
{
public:
	/* `selection`: the tracks and busses selected now (the editor's), asked
	 * at each restart and duplicate */
	explicit DuplicateRouteDialog (std::function<VELMOR::StripableList ()> selection);
	~DuplicateRouteDialog () override;

	/* Takes the selection for the session: 0 when it holds tracks
	 * or busses to duplicate, -1 otherwise. */
	int restart (VELMOR::Session*);

	int count () const;
	VELMOR::PlaylistDisposition playlist_disposition () const;
	/* 0 first, 1 before the selection, 2 after it, 3 last */
	int insert_at () const;

	/* Makes the copies (what OK does); the number of routes made. A route of
	 * which no copy could be made does not stop the others: the routes that
	 * failed are named to the user afterwards (and kept in failed ()). */
	size_t duplicate ();
	std::vector<std::string> const& failed () const { return _failed; }

	/* for tests */
	Gtk::SpinButton& count_entry () { return _count; }
	Gtk::RadioButton& copy_playlists_button () { return _copy_playlists; }
	Gtk::RadioButton& new_playlists_button () { return _new_playlists; }
	Gtk::RadioButton& share_playlists_button () { return _share_playlists; }

protected:
	// OK makes the copies (duplicate), after the dialog's own handling of the answer
	void on_response (int) override;
	/* one copy of the route whose state is given, at `order` (none: empty) */
	virtual VELMOR::RouteList make_copy (XMLNode& state, VELMOR::PresentationInfo::order_t order);

private:
	Gtk::Label _count_label;
	Gtk::Adjustment _count_adj;
	Gtk::SpinButton _count;
	Gtk::Label _playlist_label;
	Gtk::RadioButton _copy_playlists;
	Gtk::RadioButton _new_playlists;
	Gtk::RadioButton _share_playlists;
	Gtk::Label _insert_label;
	Gtk::ComboBoxText _insert_at;
	Gtk::VBox _playlist_box;
	std::vector<std::string> _failed;
	std::function<VELMOR::StripableList ()> _selection;

	void report_failures ();
};
