#pragma once

/* The properties pane of one track or bus below the editor (and the
 * mixer): the route as a wide console strip. On the left its panner, slate
 * (the strip's name button: a right click opens the route's menu, a double
 * click renames it) and fader, its processor list and bus section, and for
 * the master bus the K-meter and the master compressor; to the right, in a
 * horizontally scrolling area, its EQ, compressor, gate, de-esser, denoiser
 * and surround sections (a mix bus: its compressor and surround section
 * at the end of the fixed part, no EQ, gate, de-esser or denoiser),
 * followed by the generic editors of its plug-ins, each in a
 * `ProcessorUIFrame`, rebuilt once per burst of processor changes. The EQ, compressor and gate show in the style their type
 * controls choose. When the route goes the pane shows the master bus.
 * GUI thread only. */

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>

#include "zelt/id.h"
#include "zelt/signals.h"
#include "velmor/session/session_handle.h"

#include "plugins/windows/plugin_panel_strip.h"
#include "strips/console/praxel_strip.h"
#include "strips/console/slate_text_hold.h"
#include "widgets/misc_widgets.h"

namespace VELMOR {
class Processor;
class Route;
}
class GenericPluginUI;
class PraxelBusCanvas;
class PraxelCompCanvas;
class PraxelCompQurnCanvas;
class PraxelDeEsserCanvas;
class PraxelDenoiserCanvas;
class PraxelEQCanvas;
class PraxelEQQurnCanvas;
class PraxelGateCanvas;
class PraxelGateQurnCanvas;
class PraxelSrndCanvas;
class PraxelStripFaderCanvas;
class PraxelStripPannerCanvas;
class PraxelStripSlateCanvas;
class Praxel_K_Canvas;
class ProcessorBox;

// Made by a SelectionPropertiesBox (the editor's and mixer's properties
// panes, and the cue page's), which packs and owns it.
class RoutePropertiesBox : public Gtk::HBox, public VELMOR::SessionHandlePtr
{
public:
	/* with `console_strip` the route's sections and processor list show
	 * beside its plug-ins' editors; without, its plug-ins' editors only */
	explicit RoutePropertiesBox (bool console_strip = true);
	~RoutePropertiesBox () override;

	// Makes the processor list for the session (the mixer's plug-in selector and
	// processor clipboard); a surround master coming or going shows the route
	// again.
	void set_session (VELMOR::Session*) override;
	/* shows the route, unless it is null, or already shown and not forced */
	void set_route (std::shared_ptr<VELMOR::Route>, bool force = false);
	/* The height, in pixels, that the pane may take (0: as its sections
	 * need): the console sections are drawn smaller to fit it, whole, down to
	 * the size of a mixer strip's (0.8 times it at the least), so that their
	 * switches ("In" at their foot) are on the screen without a scroll. */
	void fit_to_height (int pixels);
	/* how much larger than a mixer strip's the sections are drawn: 1.4, or
	 * less when fitted to a height */
	float section_scale () const { return _section_scale; }
	std::shared_ptr<VELMOR::Route> route () const { return _route; }

	/* what the pane shows (for tests) */
	std::string name_text () const { return _shown_name; }
	std::vector<GenericPluginUI*> const& panels () const { return _panels.panels (); }
	bool refill_pending () const { return _panels.rebuild_pending (); }
	/* the inserts' list, made now when the box has not been shown yet */
	ProcessorBox* insert_box ();
	Gtk::HBox& plugin_box () { return _plugin_box; }
	PraxelStripSlateCanvas* slate () const { return _slate; }
	PraxelStripFaderCanvas* fader () const { return _fader; }
	Praxel_K_Canvas* k_meter () const { return _k_meter; }
	PraxelCompCanvas* master_comp () const { return _master_comp; }
	PraxelDeEsserCanvas* deesser () const { return _deesser; }
	PraxelDenoiserCanvas* denoiser () const { return _denoise; }
	PraxelSrndCanvas* surround () const { return _srnd; }
	Gtk::EventBox& eq_slot () { return _eq_slot; }
	Gtk::EventBox& comp_slot () { return _comp_slot; }
	Gtk::EventBox& gate_slot () { return _gate_slot; }
	Gtk::VBox& master_column () { return _master_column; }
	/* the fixed part of the strip, and the compressor's and surround's
	 * places in the section row (a mix bus has them in the fixed part) */
	Gtk::HBox& strip_row () { return _strip_row; }
	Gtk::EventBox& comp_holder () { return _comp_holder; }
	Gtk::EventBox& srnd_holder () { return _srnd_holder; }
	PraxelEQCanvas* eq () const { return _eq; }
	PraxelEQQurnCanvas* eq_qurn () const { return _eq_qurn; }
	PraxelCompCanvas* comp () const { return _comp; }
	PraxelCompQurnCanvas* comp_qurn () const { return _comp_qurn; }
	PraxelGateCanvas* gate () const { return _gate; }
	PraxelGateQurnCanvas* gate_qurn () const { return _gate_qurn; }
	bool slate_text_shown () const { return _slate_hold.shown (); }
	Gtk::Menu* route_ops_menu () const { return _route_ops_menu; }

	/* the slate's gestures and its menu */
	// Button 3: the route's menu; a double click: rename.
	bool name_button_button_press (GdkEventButton*);
	void build_route_ops_menu ();
	// asks for a new name until one is taken or the user cancels
	void route_rename ();
	/* a section's message for the slate; the name comes back a second later */
	void set_slate_text (std::string const&);
	// the name again at once
	void slate_reset ();

protected:
	// drops the route and the plug-in editors
	void session_going_away () override;
	void on_map () override;

private:
	float _section_scale = 1.4f;
	int _fit_height = 0;

	// forgets the route and shows the master bus instead (while the session
	// lasts)
	void drop_route ();
	/* the console strip's inserts, made when the box first shows with a
	 * session (a box that stays hidden needs no mixer) */
	void make_insert_box ();
	// drop_channelstrip takes the sections out of their columns;
	// init_channelstrip makes them (once)
	void drop_channelstrip ();
	void init_channelstrip ();
	// the compressor and surround sections to the fixed part for a mix bus,
	// to the scrolling row for other routes
	void update_layout ();
	// sizes by the "strip scale" option and the font scale
	void apply_strip_scale ();
	// the EQ, compressor or gate section in the style its type control chooses
	void sync_eq_type ();
	void sync_comp_type ();
	void sync_gate_type ();
	// the processor list is greyed while the track is frozen
	void map_frozen ();
	void parameter_changed (std::string const&);
	// a section's slate text for this route
	void handle_mmr (ZELT::ID, PraxelMessageReflector::MMRSignal, std::string const&);
	// the generic editors of the route's plug-ins again (not the console's own
	// strip processors or hidden ones)
	void refill_processors ();
	void add_processor_to_display (std::weak_ptr<VELMOR::Processor>);
	std::vector<PraxelStripCanvas*> canvases () const;

	Gtk::ScrolledWindow _plugin_scroller;
	Gtk::HBox _plugin_box;
	std::shared_ptr<VELMOR::Route> _route;
	// the name the pane shows
	std::string _shown_name;
	VelmorWidgets::Frame _insert_frame;
	ProcessorBox* _insert_box = nullptr;
	ZELT::ScopedConnectionList _route_connections;
	Gtk::HBox _strip_row;
	Gtk::VBox _left_column;
	Gtk::EventBox _scrollbar_spacer;
	Gtk::VBox _section_column;
	Gtk::VBox _fader_column;
	Gtk::VBox _master_column;
	Gtk::EventBox _comp_holder;
	Gtk::EventBox _srnd_holder;
	Gtk::EventBox _eq_slot;
	Gtk::EventBox _comp_slot;
	Gtk::EventBox _gate_slot;
	Gtk::Menu* _route_ops_menu = nullptr;
	SlateTextHold _slate_hold { [this] () { return _slate; }, [this] () { return _route; } };

	PraxelStripSlateCanvas* _slate = nullptr;
	PraxelStripPannerCanvas* _panner = nullptr;
	PraxelStripFaderCanvas* _fader = nullptr;
	PraxelBusCanvas* _bus_strip = nullptr;
	PraxelCompCanvas* _comp = nullptr;
	PraxelCompQurnCanvas* _comp_qurn = nullptr;
	PraxelGateCanvas* _gate = nullptr;
	PraxelGateQurnCanvas* _gate_qurn = nullptr;
	PraxelEQCanvas* _eq = nullptr;
	PraxelEQQurnCanvas* _eq_qurn = nullptr;
	PraxelDeEsserCanvas* _deesser = nullptr;
	PraxelDenoiserCanvas* _denoise = nullptr;
	PraxelSrndCanvas* _srnd = nullptr;
	PraxelCompCanvas* _master_comp = nullptr;
	Praxel_K_Canvas* _k_meter = nullptr;

	/* without the console strip: the route's name, and a word for no plug-ins */
	Gtk::Frame _name_frame;
	Gtk::Label _name_label;
	Gtk::Label _no_plugins_label;

	ZELT::ScopedConnectionList _mmr_connections;
	ZELT::ScopedConnectionList _type_connections;
	sigc::connection _ui_connection;
	PluginPanelStrip _panels;
	// expires with the pane: deferred calls check it first
	std::shared_ptr<int> _alive;
	// see the constructor
	bool _console_strip;
};
