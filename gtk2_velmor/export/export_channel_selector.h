#pragma once

/* The "Channels" page of the export dialog: what is exported. The port
 * selector exports the outputs of one route (the master by default), the
 * track selector one file per chosen track or bus (stems), the region
 * selector a region's own channels. Edits go straight into the profile
 * manager's channel configurations. */

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "velmor/export/export_profile_manager.h"
#include "velmor/session/session_handle.h"

namespace VELMOR {
class AudioRegion;
class AudioTrack;
class Route;
}

class ExportChannelSelector : public Gtk::VBox, public VELMOR::SessionHandlePtr
{
public:
	typedef std::shared_ptr<VELMOR::ExportProfileManager> ManagerPtr;

	ExportChannelSelector (VELMOR::Session*, ManagerPtr);
	~ExportChannelSelector () override;

	virtual void sync_with_manager () = 0;
	/* a chosen source has more channels than the file can hold */
	virtual bool channel_limit_reached () const { return false; }

	sigc::signal<void> CriticalSelectionChanged;

protected:
	ManagerPtr _manager;
};

class PortExportChannelSelector : public ExportChannelSelector
{
public:
	PortExportChannelSelector (VELMOR::Session*, ManagerPtr);

	void sync_with_manager () override;

	Gtk::ComboBoxText& source_combo () { return _source_combo; }
	Gtk::CheckButton& split_button () { return _split_button; }

private:
	Gtk::ComboBoxText _source_combo;
	Gtk::CheckButton _split_button;
	std::vector<std::shared_ptr<VELMOR::Route>> _sources;
	bool _ignore;

	void fill_sources ();
	void apply ();
};

class TrackExportChannelSelector : public ExportChannelSelector
{
public:
	TrackExportChannelSelector (VELMOR::Session*, ManagerPtr);

	void sync_with_manager () override;
	/* whether the tracks' and busses' processing is exported (their outputs) */
	bool track_output () const { return _track_output_button.get_active (); }

	struct Cols : public Gtk::TreeModel::ColumnRecord {
		Cols ()
		{
			add (selected);
			add (name);
			add (route);
		}
		Gtk::TreeModelColumn<bool> selected;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::shared_ptr<VELMOR::Route>> route;
	};
	Cols cols;
	Glib::RefPtr<Gtk::ListStore> route_list;

	/* chooses a route's row (tests) and writes the configurations */
	void select_route (std::shared_ptr<VELMOR::Route>, bool);
	Gtk::CheckButton& track_output_button () { return _track_output_button; }

private:
	Gtk::TreeView _view;
	Gtk::ScrolledWindow _scroller;
	Gtk::CheckButton _track_output_button;
	Gtk::CheckButton _split_button;
	bool _ignore;

	void fill_list ();
	void apply ();
};

class RegionExportChannelSelector : public ExportChannelSelector
{
public:
	RegionExportChannelSelector (VELMOR::Session*, ManagerPtr, VELMOR::AudioRegion const&, VELMOR::AudioTrack&);
	void sync_with_manager () override;

private:
	VELMOR::AudioTrack& _track;
	Gtk::RadioButton _track_button;
	void apply ();
};
