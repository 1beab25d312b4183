#pragma once

/* A track's column on the cue page, top to bottom: its clip slots, the
 * button that stops its clips, its processor list, its input button, the
 * monitoring buttons with the cue-record toggle, and the console's panner,
 * name slate and (small) fader sections. It is a view of its track as the
 * mixer's strips are (RouteStrip) and the view of it in the page's strip
 * selection. What does not fit the page's height goes, processors first,
 * fader last (sync_rui_visibility). A right click on a console section
 * gives the track's operations, a double click on one renames it. When its
 * track goes the strip deletes itself and says so first (CatchDeletion). */

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/table.h>

#include "zelt/signals.h"

#include "mixer/sections/route_strip.h"
#include "plugins/processors/processor_selection.h"
#include "strips/console/praxel_strip.h"

namespace VELMOR {
class Processor;
class Route;
class Session;
class Trigger;
}

namespace VelmorWidgets {
class VelmorButton;
}

class FittedCanvasWidget;
class IOButton;
class PluginSelector;
class PraxelStripFaderCanvas;
class PraxelStripPannerCanvas;
class PraxelStripSlateCanvas;
class ProcessorBox;
class TriggerBoxWidget;
class TriggerEntry;
class TriggerMaster;

// Made by the cue page, one per track shown there; the page deletes the
// strips it still holds when it goes. GUI thread only.
class TriggerStrip : public RouteStrip
{
public:
	TriggerStrip (VELMOR::Session*, std::shared_ptr<VELMOR::Route>);
	~TriggerStrip () override;

	std::string state_id () const override;
	void set_selected (bool) override;
	void apply_strip_scale ();

	void set_route (std::shared_ptr<VELMOR::Route>) override;
	void set_button_names () override;
	void check_rec_enable_sensitivity () override;
	void route_property_changed (ZELT::PropertyChange const&) override {}
	void route_color_changed () override {}
	void route_active_changed () override;
	void map_frozen () override;

	/* the slot widgets, top to bottom */
	std::vector<TriggerEntry*> const& entries () const;
	TriggerBoxWidget& slot_box () { return *_slot_box; }
	TriggerMaster& stop_button () { return *_master; }
	/* the canvas the stop button fills */
	FittedCanvasWidget& stop_button_canvas () { return *_stop_canvas; }
	/* the sections a click selects the track on, a double click renames
	 * it and a right click gives its operations */
	PraxelStripSlateCanvas& slate () { return *_slate; }
	PraxelStripFaderCanvas& fader () { return *_fader; }
	PraxelStripPannerCanvas& panner () { return *_panner; }
	ProcessorBox& processor_box () { return *_processor_box; }
	IOButton& input_button () { return *_input_button; }
	VelmorWidgets::VelmorButton& cue_record_button () { return *_cue_rec_button; }
	VelmorWidgets::VelmorButton& monitor_input () { return *monitor_input_button; }
	VelmorWidgets::VelmorButton& monitor_disk () { return *monitor_disk_button; }
	/* whether a click there selects the track: on the strip itself or its
	 * console sections (a slot's click is the slot's) */
	bool selects_track (GdkEventButton const*) const;

	/* Shows which slots the editor's selection holds. */
	void set_selected_triggers (std::vector<std::shared_ptr<VELMOR::Trigger>> const&);
	void fast_update ();

	/* shows the processors, input, buttons, panner and fader that fit the
	 * page's strip area, in that order of going */
	void sync_rui_visibility ();

	static PluginSelector* plugin_selector ();

	static ZELT::Signal<void (TriggerStrip*)> CatchDeletion;

private:
	ProcessorSelection _pr_selection;
	Gtk::Frame _frame;
	Gtk::VBox _vbox;
	TriggerBoxWidget* _slot_box;
	Gtk::Table _button_table;
	VelmorWidgets::VelmorButton* _cue_rec_button;
	FittedCanvasWidget* _stop_canvas;
	TriggerMaster* _master;
	IOButton* _input_button;
	ProcessorBox* _processor_box;
	PraxelStripPannerCanvas* _panner;
	ZELT::ScopedConnectionList _strip_connections;
	sigc::connection _ui_connection;

	void build_slots ();
	/* the track's operations */
	void fill_route_ops_menu (Gtk::Menu_Helpers::MenuList&) override;
	bool rec_toggle_press (GdkEventButton*);
	bool chan_strip_button_press (GdkEventButton*);
	void handle_reflector (ZELT::ID, PraxelMessageReflector::MMRSignal, std::string const&);
	void update_sensitivity ();
};
