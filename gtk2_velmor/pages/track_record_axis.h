#pragma once

/* One track's row on the recording page: record-enable and mute, the input
 * button, the playlist button, the name (renamed in place), monitor input
 * and disk, the input meter, the track number (a right click opens the
 * route's menu) and the take summary over the page's time span. A row
 * exists for a track only and goes with it, telling the page through
 * CatchDeletion. */

#include <list>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/menu.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/table.h>

#include "zelt/signals.h"

#include "velmor/util/types.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"

#include "editing/rows/axis_view.h"
#include "routing/io_button.h"
#include "strips/route/route_ui.h"

class LevelMeterVBox;

// Made and packed by the RecorderUI for each track; it deletes itself when the
// route goes. GUI thread only.
class TrackRecordAxis : public Gtk::VBox, public AxisView, public RouteUI
{
public:
	TrackRecordAxis (VELMOR::Session*, std::shared_ptr<VELMOR::Route>);
	~TrackRecordAxis () override;

	class TrackSummary;

	// emitted from the row's destructor
	static ZELT::Signal<void (TrackRecordAxis*)> CatchDeletion;
	// Tab (true) or Shift-Tab (false) ended a rename: the page starts renaming
	// the next or previous row.
	static ZELT::Signal<void (TrackRecordAxis*, bool)> EditNextName;

	/* AxisView */
	std::string name () const override;
	// "recctrl " and the route's identity
	std::string state_id () const override;
	std::shared_ptr<VELMOR::Stripable> stripable () const override { return RouteUI::stripable (); }
	uint32_t color () const override;

	/* RouteUI */
	void set_session (VELMOR::Session*) override;
	// the route went: the row deletes itself
	void self_delete () override;
	void set_button_names () override;
	void route_rec_enable_changed () override;
	void blink_rec_display (bool) override;
	void route_active_changed () override;
	void map_frozen () override;
	void route_property_changed (ZELT::PropertyChange const&) override;
	void route_color_changed () override;

	/* one meter update (the page's refresh) */
	// also moves the summary's playhead to the audible sample
	void fast_update ();
	// the page's time span, in samples, for the take summary
	void set_gui_extents (VELMOR::samplepos_t start, VELMOR::samplepos_t end);
	// The span of what the track has recorded, in samples; false when nothing.
	bool rec_extent (VELMOR::samplepos_t& start, VELMOR::samplepos_t& end) const;
	// where the summary starts within the row, and its width (pixels)
	int summary_xpos () const;
	int summary_width () const;
	// Swaps the name for an entry (with a modal grab); false for an inactive or
	// record-armed track, or while already renaming.
	bool start_rename ();
	// Back to the name; unless ignore_change, a changed valid name renames the
	// route. Return ends with the change, Escape without.
	void end_rename (bool ignore_change);
	bool renaming () const { return _renaming; }

	TrackSummary& summary () { return *_summary; }
	LevelMeterVBox& input_meter () { return *_input_meter; }
	VelmorWidgets::VelmorButton& number_label () { return _number_label; }
	IOButton& input_button () { return _input_button; }
	VelmorWidgets::VelmorButton& playlist_button () { return _playlist_button; }
	Gtk::Entry& name_entry () { return _nameentry; }
	Gtk::EventBox& name_box () { return _namebox; }
	Gtk::Menu* route_ops_menu () const { return _route_ops_menu; }

	// Button 3 on the number: the route's menu (and selects the route).
	bool route_ops_click (GdkEventButton*);
	// Button 1: the playlist menu (and selects the route).
	bool playlist_click (GdkEventButton*);
	// A double click or the edit gesture starts a rename; a refusal is shown as
	// an error.
	bool namebox_button_press (GdkEventButton*);

private:
	void parameter_changed (std::string const&);
	void set_name_label ();
	void update_sensitivity ();
	void update_input_display ();
	void build_route_ops_menu ();
	void reset_peak_display ();
	void reset_route_peak_display (VELMOR::Route*);
	void reset_group_peak_display (VELMOR::RouteGroup*);
	bool nameentry_key_press (GdkEventKey*);
	bool nameentry_key_release (GdkEventKey*);
	bool nameentry_button_press (GdkEventButton*);
	bool nameentry_focus_in (GdkEventFocus*);
	bool nameentry_focus_out (GdkEventFocus*);
	void nameentry_populate_popup (Gtk::Menu*);

	// the next fast_update clears the meter's peaks first
	bool _clear_meters;
	Gtk::Table _ctrls;
	Gtk::Menu* _route_ops_menu;
	bool _renaming;
	Gtk::EventBox _namebox;
	Gtk::Entry _nameentry;
	bool _nameentry_ctx;
	LevelMeterVBox* _input_meter;
	/* the track's input: says where it is connected from; a left click
	 * offers what may feed it, a right click opens its routing grid */
	IOButton _input_button;
	VelmorWidgets::VelmorButton _number_label;
	VelmorWidgets::VelmorButton _playlist_button;
	VelmorWidgets::Frame _name_frame;
	VelmorWidgets::VelmorVSpacer _vseparator;
	Glib::RefPtr<Gtk::SizeGroup> _ctrls_button_size_group;
	Glib::RefPtr<Gtk::SizeGroup> _monitor_ctrl_size_group;
	std::list<sigc::connection> _entry_connections;
	std::unique_ptr<TrackSummary> _summary;
	std::list<sigc::connection> _ui_connections;
	ZELT::ScopedConnectionList _row_connections;

	static Glib::RefPtr<Gtk::SizeGroup> _track_number_size_group;
	static bool _size_group_initialized;
};
