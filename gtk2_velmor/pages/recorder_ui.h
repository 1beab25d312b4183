#pragma once

/* The recording page, the tab "recorder": a toolbar with the take length,
 * its x-runs and the disk time left, and the bulk buttons (arm all or none,
 * discard the last take, reset the input peak holds, monitoring, new
 * playlists); above, one record row per track under a time ruler; below,
 * one row per physical input port and per input of an I/O plug-in, each
 * with its meter and scope (or MIDI activity), its listen button, the tracks
 * it feeds and a "+" for a new track fed by it. The input area follows the
 * engine (started, stopped, ports coming and going, connections, names, the
 * monitor port) and refreshes its meters every 40 ms. GUI thread only. */

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/table.h>

#include "zelt/signals.h"

#include "velmor/process/data_type.h"
#include "velmor/util/types.h"

#include "widgets/containers.h"
#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"

#include "app/shell/shell_pages.h"
#include "pages/duration_info_box.h"
#include "pages/remain_info_box.h"
#include "pages/xrun_info_box.h"

namespace VELMOR {
class IOPlug;
class PluginInfo;
class Route;
}

namespace ZELT {
class PropertyChange;
}

class RecorderGroupTabs;
class TrackRecordAxis;

/* The recording page: every physical input with its meter, scope and
 * connections, and a row per track with its arm, input and the take being
 * recorded. Made by the application when first shown; owned by it. GUI thread. */
class RecorderUI : public ShellPage, public ZELT::ScopedConnectionList
{
public:
	RecorderUI ();
	~RecorderUI () override;

	class InputPort;
	class RecRuler;

	/* follows the session's tracks and inputs; without one the rows go */
	void set_session (VELMOR::Session*) override;
	void session_going_away () override;
	// Lets go of the rows and the input area and stops following the engine.
	void cleanup ();

	void update_title ();
	// the arm actions and the input rows follow whether there is a session
	// (and the monitor bus option for listening)
	void update_sensitivity ();
	// a configuration option changed: meter layout, monitor bus, group tabs,
	// the extra time shown after the session's end
	void parameter_changed (std::string const&);

	/* ---- actions ("Recorder" group) */
	/* The page's actions, each nothing without a session: peak holds of every
	 * input back to silence, every track armed or disarmed, undo and redo of the
	 * session's last step. */
	void peak_reset ();
	void arm_all ();
	void arm_none ();
	void rec_undo ();
	void rec_redo ();

	/* ---- track rows */
	/* Track rows, one TrackRecordAxis per track (owned by the page), in the
	 * session's order; the visible ones are those shown now. */
	// Sorts the rows in the session's order and shows those not hidden (and,
	// while ports are spilled, only tracks fed by one of them).
	void update_rec_table_layout ();
	std::list<TrackRecordAxis*> visible_recorders () const { return _visible_recorders; }
	std::list<TrackRecordAxis*> const& recorders () const { return _recorders; }
	// The session's extents: each row's take area, and the ruler's and rows'
	// view rounded out to whole minutes.
	void gui_extents_changed ();
	// in samples, whole minutes around the session's extents
	VELMOR::samplepos_t extent_start () const { return _extent_start; }
	VELMOR::samplepos_t extent_end () const { return _extent_end; }

	/* ---- input area */
	/* builds the input area from the engine's physical inputs and starts their meters;
	 * stop_updating stops them (the page hidden) */
	void start_updating ();
	void stop_updating ();
	// Ports came (rows added; control-only MIDI ports left out) or went (rows
	// and their spills dropped). From the engine's notifications, in the GUI
	// thread.
	void add_or_remove_io (VELMOR::DataType, std::vector<std::string>, bool add);
	// either end of a connection: the port's list of fed tracks again
	void port_connected_or_disconnected (std::string, std::string);
	void port_pretty_name_changed (std::string);
	// the monitor's listening to an audio input port turned on or off
	void update_monitorstate (std::string, bool);
	// The tracks whose input is connected to the port; a spill ends.
	void set_connections (std::string const& port);
	/* shows only the tracks that the port feeds (a second press shows all again) */
	void spill_port (std::string const& port);
	// a row for each of the I/O plug-in's inputs (in natural order), dropped when
	// the plug-in goes
	void io_plugin_add (std::shared_ptr<VELMOR::IOPlug>);
	void io_plugins_changed ();
	void io_plugin_going_away (std::weak_ptr<VELMOR::IOPlug>);
	void update_io_widget_labels ();
	void meter_area_layout ();
	/* the refresh of the input area's meters (every 40 ms while rows exist) */
	bool update_meters ();
	bool updating () const { return _meter_update_connection.connected (); }
	/* the number of grid columns for rows of `row_width` in `area_width` */
	// 2 when fewer than 3 fit, 3 or 4 as they fit, else the even number that fits
	static int calc_columns (int row_width, int area_width);

	/* ---- new track for an input port */
	// asks for a new track fed by the port (its data type's kind of track)
	void add_track (std::string const& port);
	/* asks for the name; false when the user cancelled */
	bool new_track_for_port (VELMOR::DataType, std::string const& port);
	/* makes the track without asking (the dialog's work once answered) */
	// An audio track (mono in, as many outs as the master has, at least 2) or a
	// MIDI track with the instrument, its input connected to the port; false
	// without a session or when the engine made none.
	bool create_track_for_port (VELMOR::DataType, std::string const& port, std::string const& name,
	                            std::shared_ptr<VELMOR::PluginInfo> instrument = std::shared_ptr<VELMOR::PluginInfo> ());

	std::map<std::string, std::shared_ptr<InputPort>> const& input_ports () const { return _input_ports; }
	std::set<std::string> const& spilled_ports () const { return _spill_port_names; }
	int meter_area_cols () const { return _meter_area_cols; }
	bool vertical_input_ports () const { return _vertical_input_ports; }

	DurationInfoBox& duration_info_box () { return _duration_info_box; }
	XrunInfoBox& xrun_info_box () { return _xrun_info_box; }
	RemainInfoBox& remain_info_box () { return _remain_info_box; }
	RecRuler& ruler () { return *_ruler; }
	RecorderGroupTabs& group_tabs () { return *_rec_group_tabs; }
	VelmorWidgets::Pane& pane () { return _pane; }
	VelmorWidgets::VelmorButton& rec_all_button () { return _btn_rec_all; }
	VelmorWidgets::VelmorButton& rec_none_button () { return _btn_rec_none; }
	VelmorWidgets::VelmorButton& peak_reset_button () { return _btn_peak_reset; }
	Gtk::EventBox& scroller_base () { return _scroller_base; }

	/* "Recorder", with "recorder-vpane-pos" */
	XMLNode& get_state () const override;

	/* the page divider's position read from a saved "Recorder" node (0.75 when
	 * it holds none, or one that is no number or beyond 1) */
	static float saved_divider (XMLNode const*);

private:
	void register_actions ();
	void initial_track_display ();
	void add_routes (std::list<std::shared_ptr<VELMOR::Route>>&);
	void remove_route (TrackRecordAxis*);
	void presentation_info_changed (ZELT::PropertyChange const&);
	void regions_changed (ZELT::PropertyChange const&);
	void update_spacer_width (Gdk::Rectangle&, TrackRecordAxis*);
	void tra_name_edit (TrackRecordAxis*, bool next);
	void update_recordstate ();
	void post_add_remove (bool spilled_changed);
	void connect_monitor_port ();
	void meter_area_size_request (GtkRequisition*);
	void meter_area_size_allocate (Gdk::Rectangle&);
	bool scroller_button_event (GdkEventButton*);
	void drop_input_area ();
	void add_input_row (std::string const& name, VELMOR::DataType, bool ioplug);

	Gtk::VBox _page_box;
	Gtk::HBox _toolbar_hbox;
	Gtk::Table _button_table;
	VelmorWidgets::VPane _pane;
	Gtk::ScrolledWindow _rec_scroller;
	Gtk::VBox _rec_area;
	Gtk::HBox _rec_container;
	Gtk::VBox _rec_box;
	Gtk::ScrolledWindow _meter_scroller;
	Gtk::VBox _meter_area;
	Gtk::Table _meter_table;
	Gtk::EventBox _scroller_base;
	Gtk::Label _arm_label;
	VelmorWidgets::VelmorButton _btn_rec_all;
	VelmorWidgets::VelmorButton _btn_rec_none;
	VelmorWidgets::VelmorButton _btn_rec_forget;
	VelmorWidgets::VelmorButton _btn_peak_reset;
	VelmorWidgets::VelmorButton _btn_monitor_in;
	VelmorWidgets::VelmorButton _btn_monitor_disk;
	VelmorWidgets::VelmorButton _btn_new_plist;
	VelmorWidgets::VelmorButton _btn_new_plist_rec;
	VelmorWidgets::VelmorButton _auto_input_button;
	DurationInfoBox _duration_info_box;
	XrunInfoBox _xrun_info_box;
	RemainInfoBox _remain_info_box;
	Glib::RefPtr<Gtk::SizeGroup> _button_height_group;
	Glib::RefPtr<Gtk::SizeGroup> _arm_button_width_group;
	Glib::RefPtr<Gtk::SizeGroup> _monitor_button_width_group;

	int _meter_box_width;
	int _meter_area_cols;
	bool _vertical_input_ports;
	std::set<std::string> _spill_port_names;

	std::unique_ptr<RecRuler> _ruler;
	Gtk::EventBox _ruler_spacer;
	Gtk::HBox _ruler_box;
	VelmorWidgets::VelmorHSpacer _rec_separator;
	std::unique_ptr<RecorderGroupTabs> _rec_group_tabs;

	std::map<std::string, std::shared_ptr<InputPort>> _input_ports;
	std::list<TrackRecordAxis*> _recorders;
	std::list<TrackRecordAxis*> _visible_recorders;
	std::set<std::shared_ptr<VELMOR::IOPlug>> _ioplugins;
	VELMOR::samplepos_t _extent_start;
	VELMOR::samplepos_t _extent_end;

	sigc::connection _meter_update_connection;
	sigc::connection _ruler_width_update_connection;
	ZELT::ScopedConnectionList _engine_connections;
	ZELT::ScopedConnection _monitor_connection;
	ZELT::ScopedConnectionList _ioplug_connections;
	std::list<sigc::connection> _ui_connections;
	Glib::RefPtr<Gtk::ActionGroup> _actions;
};
