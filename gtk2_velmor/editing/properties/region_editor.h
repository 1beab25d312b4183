/* The general properties pane of one region (name, sources, position and
 * length), the base of the audio region pane, and the tool window that shows
 * a region view's pane. */
#pragma once

#include <memory>
#include <string>

#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>
#include <gtkmm/window.h>

#include "zelt/signals.h"
#include "velmor/session/session_handle.h"

namespace VELMOR {
class Region;
class Session;
}

class RegionView;

class RegionEditor : public Gtk::Frame, public VELMOR::SessionHandlePtr
{
public:
	class RegionFxBox;
	class RegionFxEntry;

	RegionEditor (VELMOR::Session*, std::shared_ptr<VELMOR::Region>);
	~RegionEditor () override;

	std::shared_ptr<VELMOR::Region> region () const { return _region; }

	/* The texts shown (for the window title and for tests). */
	std::string name_text () const { return _name_entry.get_text (); }
	std::string position_text () const { return _position_value.get_text (); }
	std::string length_text () const { return _length_value.get_text (); }
	/* the list of the region's effects; none for a region without audio */
	RegionFxBox* fx_box () const { return _fx_box.get (); }

	/* "H:MM:SS.mmm (N samples)" of a sample count at the session's rate. */
	std::string format_time (int64_t samples) const;

protected:
	/* Runs in the GUI thread for every change of the region's properties;
	 * subclasses extend it and call it first. */
	virtual void region_changed (ZELT::PropertyChange const&);

	std::shared_ptr<VELMOR::Region> _region;
	/* Four columns; subclasses attach their rows from row 4 on. */
	Gtk::Table _table;

private:
	void name_entry_activated ();
	bool name_entry_focus_out (GdkEventFocus*);
	void show_name ();
	void show_bounds ();
	void show_sources ();

	Gtk::Label _name_label;
	Gtk::Entry _name_entry;
	Gtk::Label _sources_label;
	Gtk::Label _sources_value;
	Gtk::Table _clock_table;
	Gtk::Label _position_label;
	Gtk::Label _position_value;
	Gtk::Label _end_label;
	Gtk::Label _end_value;
	Gtk::Label _length_label;
	Gtk::Label _length_value;
	Gtk::Label _sync_label;
	Gtk::Label _sync_value;
	Gtk::Label _start_label;
	Gtk::Label _start_value;
	Gtk::Label _fx_label;
	std::unique_ptr<RegionFxBox> _fx_box;

	ZELT::ScopedConnection _region_connection;
	std::shared_ptr<int> _alive;
};

/* A tool window holding the properties pane of a region view's region: the
 * audio pane for audio regions, the general one otherwise. The region view
 * owns it and deletes it when it goes. */
class RegionEditorWindow : public Gtk::Window
{
public:
	RegionEditorWindow (VELMOR::Session*, RegionView&);
	~RegionEditorWindow () override;

	RegionEditor& region_editor () { return *_editor; }

	void present_all ();

private:
	void set_title_from_region ();

	std::unique_ptr<RegionEditor> _editor;
	ZELT::ScopedConnection _name_connection;
};
