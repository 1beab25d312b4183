#pragma once

/* MixerStripList: the sidebar's "Tracks" page of the mixer, one row per
 * track, bus and VCA but the master ("Show" and "Strips"). The row order is
 * the strips' order: a drag in the list, or move_row, writes it to the
 * engine as presentation order, and the engine's order sorts the rows. The
 * "Show" box hides and shows a strip through the stripable's hidden flag;
 * the context menu shows or hides many by kind; a click on a shown row
 * scrolls its strip into view. It owns the list's model, view, scroller and
 * menu; the mixer packs the strips by its rows (Mixer_UI::redisplay_track_list).
 * Made and used by `Mixer_UI`, GUI thread only. */

#include <memory>
#include <vector>

#include <glibmm/ustring.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "zelt/properties.h"

namespace VELMOR {
class Stripable;
}

class Mixer_UI;

/* One for the mixer's life, made in the Mixer_UI constructor. Its rows hold
 * shared pointers to the stripables until forget () or clear () drops them. */
class MixerStripList
{
public:
	explicit MixerStripList (Mixer_UI&);

	/* the page, for the sidebar, and the list in it */
	Gtk::Widget& page () { return _scroller; }
	Gtk::TreeView& view () { return _view; }

	/* one row per stripable the mixer shows, in the list's order */
	struct Row {
		std::shared_ptr<VELMOR::Stripable> stripable;
		bool shown;
	};
	std::vector<Row> rows () const;

	/* a row at the end for a new stripable; every row gone */
	void append (std::shared_ptr<VELMOR::Stripable> const&);
	void clear ();
	/* the row of a stripable that goes, found by identity (the stripable
	 * itself may be gone by now) */
	void forget (VELMOR::Stripable const*);

	/* a stripable's name or hidden flag changed: its row follows */
	void stripable_property_changed (std::weak_ptr<VELMOR::Stripable>, ZELT::PropertyChange const&);
	/* the rows sorted by the engine's order and shown by the hidden
	 * flags, then the strips packed again */
	void sync_from_presentation_info (ZELT::PropertyChange const&);
	/* the row order written to the engine as presentation order (the
	 * master keeps its place) and the "Show" boxes as hidden flags */
	void sync_presentation_info ();

	/* see Mixer_UI's calls of the same names */
	void set_strip_shown (std::shared_ptr<VELMOR::Stripable>, bool);
	void set_all_audio_midi_visibility (int kind, bool);
	Gtk::Menu* build_menu ();
	bool button_press (GdkEventButton*);
	void move_row (int from, int to);

private:
	Mixer_UI& _mixer;

	/* A row: the stripable's name, its "Show" box (not hidden), the
	 * stripable itself. */
	struct Columns : public Gtk::TreeModelColumnRecord {
		Columns ()
		{
			add (label);
			add (shown);
			add (stripable);
		}
		Gtk::TreeModelColumn<std::string> label;
		Gtk::TreeModelColumn<bool> shown;
		Gtk::TreeModelColumn<std::shared_ptr<VELMOR::Stripable>> stripable;
	};
	Columns _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _view;
	Gtk::ScrolledWindow _scroller;
	std::unique_ptr<Gtk::Menu> _menu;
	/* set while the model is changed here, not by a drag in the list */
	bool _ignore_reorder = false;

	void visibility_toggled (Glib::ustring const& path);
};
