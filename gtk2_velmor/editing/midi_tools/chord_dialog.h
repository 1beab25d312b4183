#pragma once

/* The "Chord Editor" dialog of the chord box: the known chords of one size
 * class by canonical name, one of them picked (shown read-only), or a new
 * chord described by its intervals and names. */

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listviewtext.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/sizegroup.h>

#include "velmor/music/chord_provider.h"

#include "widgets/velmor_button.h"

#include "windows/velmor_dialog.h"

class EditingContext;

/* One chord: its intervals as toggles ("1" to "11", "13" to "23"; the root
 * always belongs) and its three names. Protected, it shows a chord of the
 * table: the intervals and the canonical name cannot be changed. */
class ChordEditor : public Gtk::VBox
{
public:
	ChordEditor (EditingContext&, VELMOR::ChordProvider&, int size_class);

	void set_protected (bool);
	bool is_protected () const;
	void show_chord (std::vector<int> const& intervals);
	VELMOR::ChordProvider::ChordInfo get_chord () const;

	std::vector<VelmorWidgets::VelmorButton*> const& interval_buttons () const { return _buttons; }
	Gtk::Entry& canonical_entry () { return _canonical; }
	Gtk::Entry& short_entry () { return _short; }
	Gtk::Entry& other_entry () { return _others; }

private:
	VELMOR::ChordProvider& _provider;
	int _size_class;
	Gtk::HBox _row1;
	Gtk::HBox _row2;
	Glib::RefPtr<Gtk::SizeGroup> _size_group;
	std::vector<VelmorWidgets::VelmorButton*> _buttons;
	std::vector<int> _button_intervals;
	Gtk::HBox _canonical_row;
	Gtk::Entry _canonical;
	Gtk::Label _canonical_label;
	Gtk::HBox _short_row;
	Gtk::Entry _short;
	Gtk::Label _short_label;
	Gtk::HBox _others_row;
	Gtk::Entry _others;
	Gtk::Label _others_label;
};

/* Run modally by the chord box for one size class; it lives on the caller's
 * stack. */
class ChordDialog : public VelmorDialog
{
public:
	ChordDialog (EditingContext&, VELMOR::ChordProvider&, int size_class);

	bool is_protected () const { return _editor->is_protected (); }
	VELMOR::ChordProvider::ChordInfo get_chord () const { return _editor->get_chord (); }

	ChordEditor& editor () { return *_editor; }
	Gtk::ListViewText& chord_list () { return _list; }
	VelmorWidgets::VelmorButton& new_chord_button () { return _add_button; }
	Gtk::ScrolledWindow& list_scroller () { return _scroller; }

	void chord_selected ();
	void add_chord ();

private:
	VELMOR::ChordProvider& _provider;
	ChordEditor* _editor;
	Gtk::ListViewText _list;
	Gtk::ScrolledWindow _scroller;
	VelmorWidgets::VelmorButton _add_button;
};
