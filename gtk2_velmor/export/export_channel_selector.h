#pragma once

/* The "Channels" page of the export dialog: what is exported. The port
 * selector exports chosen outputs of busses and tracks (the master's by
 * default), the
 * track selector one file per chosen track or bus (stems), the region
 * selector a region's own channels. Edits go straight into the profile
 * manager's channel configurations. */

#include <memory>

#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>

#include "velmor/export/export_profile_manager.h"
#include "velmor/session/session_handle.h"

#include "widgets/velmor_dropdown.h"

namespace VELMOR {
class RegionExportChannelFactory;
class AudioPort;
class IO;
class AudioRegion;
class AudioTrack;
class Route;
}

// Made by the export dialog's init_components, owned by the dialog (the
// manager is shared with it); GUI thread only.
class ExportChannelSelector : public Gtk::VBox, public VELMOR::SessionHandlePtr
{
public:
	typedef std::shared_ptr<VELMOR::ExportProfileManager> ManagerPtr;

	ExportChannelSelector (VELMOR::Session*, ManagerPtr);
	~ExportChannelSelector () override;

	// the page shown again from the manager's channel configurations
	virtual void sync_with_manager () = 0;
	/* a chosen source has more channels than the file can hold */
	virtual bool channel_limit_reached () const { return false; }

	// after every change that the warnings and file names depend on (the dialog
	// updates them)
	sigc::signal<void> CriticalSelectionChanged;

protected:
	ManagerPtr _manager;
};

/* The outputs of the busses and tracks that feed each channel of the file:
 * one row per route (only the master when there is one), one column per file
 * channel, each cell choosing one of the row's output ports. */
class PortExportChannelSelector : public ExportChannelSelector
{
public:
	PortExportChannelSelector (VELMOR::Session*, ManagerPtr);

	void sync_with_manager () override;
	// a checked route has more outputs than the file's channel count
	bool channel_limit_reached () const override;

	/* whether a route of these presentation flags is offered as a source
	 * in a session without a master bus: not the master, monitor,
	 * auditioner, foldback and surround busses, not hidden routes nor
	 * trigger tracks */
	static bool offered_as_source (uint32_t presentation_flags);

	// The port selector's columns: a check box, the route's name and
	// output IO, and per file channel the port it takes from the row's
	// list of ports.
	class RouteCols : public Gtk::TreeModelColumnRecord
	{
	public:
		// The port a file channel takes from the row, and its label.
		struct Channel {
			Gtk::TreeModelColumn<std::weak_ptr<VELMOR::AudioPort>> port;
			Gtk::TreeModelColumn<std::string> label;
		};
		// One output port of the row's route in a channel cell's
		// drop-down.
		struct PortCols : public Gtk::TreeModelColumnRecord {
			PortCols ()
			{
				add (selected);
				add (port);
				add (label);
			}
			Gtk::TreeModelColumn<bool> selected;
			Gtk::TreeModelColumn<std::weak_ptr<VELMOR::AudioPort>> port;
			Gtk::TreeModelColumn<std::string> label; /* column 2: what the cells show */
		};

		RouteCols ()
		{
			add (selected);
			add (name);
			add (io);
			add (port_list_col);
		}
		void add_channels (uint32_t count);
		/* counted from 1 */
		Channel& get_channel (uint32_t channel);

		Gtk::TreeModelColumn<bool> selected;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<VELMOR::IO*> io;
		Gtk::TreeModelColumn<Glib::RefPtr<Gtk::ListStore>> port_list_col;
		PortCols port_cols;

	private:
		std::list<Channel> _channels;
	};

	// The grid of the port selector, owned by it; it writes the channel
	// configuration on every click and choice.
	class ChannelTreeView : public Gtk::TreeView
	{
	public:
		explicit ChannelTreeView (uint32_t max_channels);

		/* shows a configuration (none: nothing); reads it, never writes it */
		void set_config (VELMOR::ExportChannelConfigPtr);
		// a row for an output IO (not owned: the route's)
		void add_route (VELMOR::IO*);
		void clear_routes () { route_list->clear (); }
		// adds or removes the channel columns; the configuration follows
		void set_channel_count (uint32_t channels);
		uint32_t channel_count () const { return n_channels; }
		// the most audio outputs of a checked route
		uint32_t max_route_channel_count () const;

		Glib::RefPtr<Gtk::ListStore> routes () const { return route_list; }
		RouteCols& columns () { return route_cols; }
		/* what a click on a row's check box and a choice in a channel cell do */
		// (both write the configuration and emit CriticalSelectionChanged)
		void update_toggle_selection (std::string const& path);
		void update_selection_text (std::string const& path, std::string const& new_text, uint32_t channel);

		sigc::signal<void> CriticalSelectionChanged;

	private:
		VELMOR::ExportChannelConfigPtr config;
		RouteCols route_cols;
		Glib::RefPtr<Gtk::ListStore> route_list;
		// the columns before the first channel column
		uint32_t static_columns;
		uint32_t n_channels;

		// the configuration written from the rows: each file channel takes the
		// chosen port of every checked route
		void update_config ();
	};

	ChannelTreeView& channel_view () { return _channel_view; }
	Gtk::SpinButton& channels_spinner () { return _channels_spinner; }
	Gtk::CheckButton& split_button () { return _split_button; }

private:
	VELMOR::ExportProfileManager::ChannelConfigStatePtr _state;
	Gtk::HBox _page;
	Gtk::VBox _left;
	Gtk::HBox _channels_hbox;
	Gtk::Label _channels_label;
	Gtk::Adjustment _channels_adjustment;
	Gtk::SpinButton _channels_spinner;
	Gtk::CheckButton _split_button;
	static const uint32_t max_channels = 32;
	Gtk::Alignment _channel_alignment;
	Gtk::ScrolledWindow _channel_scroller;
	ChannelTreeView _channel_view;

	void fill_route_list ();
	// the spinner's count into the view; split: one file per channel
	void update_channel_count ();
	void update_split_state ();
};

/* The stems: one file per checked track or bus, from its output ports with
 * "Apply track/bus processing" or from the route's own channels without;
 * the rows in the mixer's order, with actions that check the tracks or the
 * busses (leaving out hidden or muted ones if asked) or none. */
class TrackExportChannelSelector : public ExportChannelSelector
{
public:
	TrackExportChannelSelector (VELMOR::Session*, ManagerPtr);
	~TrackExportChannelSelector () override;

	void sync_with_manager () override;
	/* whether the tracks' and busses' processing is exported (their outputs) */
	bool track_output () const { return track_output_button.get_active (); }

	// A route per row in the mixer's order, whether it is exported, and
	// its place in that order.
	struct TrackCols : public Gtk::TreeModel::ColumnRecord {
		TrackCols ()
		{
			add (route);
			add (label);
			add (selected);
			add (order_key);
		}
		Gtk::TreeModelColumn<std::shared_ptr<VELMOR::Route>> route;
		Gtk::TreeModelColumn<std::string> label;
		Gtk::TreeModelColumn<bool> selected;
		Gtk::TreeModelColumn<uint32_t> order_key;
	};
	TrackCols track_cols;
	Glib::RefPtr<Gtk::ListStore> track_list;
	/* (the names older callers know them by) */
	TrackCols& cols;
	Glib::RefPtr<Gtk::ListStore>& route_list;

	/* the selection actions */
	// checks every audio track (flags bit 0) and MIDI track (bit 1), or every bus,
	// leaving out muted and hidden ones when those items are ticked; select_none
	// unchecks all. Each writes the configurations.
	void select_tracks (int flags);
	void select_busses ();
	void select_none ();
	Gtk::CheckMenuItem& exclude_hidden_item () { return *exclude_hidden; }
	Gtk::CheckMenuItem& exclude_muted_item () { return *exclude_muted; }
	VelmorWidgets::VelmorDropdown& selection_menu () { return select_menu; }

	/* checks a route's row (as its check box would) and writes the configurations */
	void select_route (std::shared_ptr<VELMOR::Route>, bool);
	Gtk::CheckButton& track_output_check () { return track_output_button; }
	Gtk::CheckButton& split_button () { return _split_button; }
	/* the labels of the rows, in the list's order */
	std::vector<std::string> row_labels () const;
	/* whether a route's row is checked */
	bool route_selected (std::shared_ptr<VELMOR::Route>) const;

private:
	Gtk::VBox main_layout;
	Gtk::TreeView track_view;
	Gtk::ScrolledWindow track_scroller;
	Gtk::HBox options_box;
	Gtk::CheckButton track_output_button;
	Gtk::CheckButton _split_button;
	VelmorWidgets::VelmorDropdown select_menu;
	Gtk::CheckMenuItem* exclude_hidden;
	Gtk::CheckMenuItem* exclude_muted;
	// set while the page reads the manager, so its own changes write nothing back
	bool sync_in_progress;

	void fill_list ();
	void add_track (std::shared_ptr<VELMOR::Route>, bool selected);
	// one channel configuration per checked route, named after it (tracks
	// numbered among the tracks in the mixer's order)
	void update_config ();
	void sync_with_manager_state ();
	void track_outputs_selected ();
	void select_rows (bool tracks, int flags);
};

/* A region's own contents: with or without its fades and region gain. */
class RegionExportChannelSelector : public ExportChannelSelector
{
public:
	// the region and track must outlive the page
	RegionExportChannelSelector (VELMOR::Session*, ManagerPtr, VELMOR::AudioRegion const&, VELMOR::AudioTrack&);
	void sync_with_manager () override;

	Gtk::RadioButton& raw_choice () { return raw_button; }
	Gtk::RadioButton& fades_choice () { return fades_button; }

private:
	VELMOR::ExportProfileManager::ChannelConfigStatePtr state;
	std::shared_ptr<VELMOR::RegionExportChannelFactory> factory;
	VELMOR::AudioRegion const& region;
	VELMOR::AudioTrack& track;
	// the region's channel count
	uint32_t region_chans;
	Gtk::VBox vbox;
	Gtk::RadioButtonGroup type_group;
	Gtk::RadioButton raw_button;
	Gtk::RadioButton fades_button;

	// the chosen kind (raw, or with fades and gain) written as the configuration
	void handle_selection ();
};
