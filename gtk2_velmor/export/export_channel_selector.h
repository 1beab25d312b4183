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
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>

#include "velmor/export/export_profile_manager.h"
#include "velmor/session/session_handle.h"

namespace VELMOR {
class AudioPort;
class IO;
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

/* The outputs of the busses and tracks that feed each channel of the file:
 * one row per route (only the master when there is one), one column per file
 * channel, each cell choosing one of the row's output ports. */
class PortExportChannelSelector : public ExportChannelSelector
{
public:
	PortExportChannelSelector (VELMOR::Session*, ManagerPtr);

	void sync_with_manager () override;
	bool channel_limit_reached () const override;

	/* whether a route of these presentation flags is offered as a source
	 * in a session without a master bus: not the master, monitor,
	 * auditioner, foldback and surround busses, not hidden routes nor
	 * trigger tracks */
	static bool offered_as_source (uint32_t presentation_flags);

	class RouteCols : public Gtk::TreeModelColumnRecord
	{
	public:
		struct Channel {
			Gtk::TreeModelColumn<std::weak_ptr<VELMOR::AudioPort>> port;
			Gtk::TreeModelColumn<std::string> label;
		};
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

	class ChannelTreeView : public Gtk::TreeView
	{
	public:
		explicit ChannelTreeView (uint32_t max_channels);

		/* shows a configuration (none: nothing); reads it, never writes it */
		void set_config (VELMOR::ExportChannelConfigPtr);
		void add_route (VELMOR::IO*);
		void clear_routes () { route_list->clear (); }
		void set_channel_count (uint32_t channels);
		uint32_t channel_count () const { return n_channels; }
		uint32_t max_route_channel_count () const;

		Glib::RefPtr<Gtk::ListStore> routes () const { return route_list; }
		RouteCols& columns () { return route_cols; }
		/* what a click on a row's check box and a choice in a channel cell do */
		void update_toggle_selection (std::string const& path);
		void update_selection_text (std::string const& path, std::string const& new_text, uint32_t channel);

		sigc::signal<void> CriticalSelectionChanged;

	private:
		VELMOR::ExportChannelConfigPtr config;
		RouteCols route_cols;
		Glib::RefPtr<Gtk::ListStore> route_list;
		uint32_t static_columns;
		uint32_t n_channels;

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
	void update_channel_count ();
	void update_split_state ();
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
