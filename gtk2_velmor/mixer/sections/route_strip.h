#pragma once

/* RouteStrip: what the console strips of one route share, the mixer's
 * (MixerStrip) and the cue page's (TriggerStrip). One widget that is a view
 * of its route (RouteUI) and an AxisView named and coloured after it. It
 * makes the console's name slate and fader sections (the strip packs them)
 * and keeps the fader's peak hold at the "meter-hold" option; it shows short
 * texts on the slate, keeps the route operations menu the strip builds from
 * the pieces below, and deletes the section canvases the strip hands it when
 * the strip goes. GUI thread only. */

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include <gtkmm/eventbox.h>
#include <gtkmm/menu.h>
#include <sigc++/connection.h>

#include "editing/rows/axis_view.h"
#include "strips/console/slate_text_hold.h"
#include "strips/route/route_ui.h"

class PraxelStripFaderCanvas;
class PraxelStripSlateCanvas;
class StripableTimeAxisView;

/* Abstract: made as a MixerStrip (by the mixer, one per route it shows) or a
 * TriggerStrip (by the cue page), and deleted by its maker. A deriving strip
 * must call delete_sections from its own destructor for the canvases it
 * packs. */
class RouteStrip : public AxisView, public RouteUI, public Gtk::EventBox
{
public:
	~RouteStrip () override;

	/* AxisView: the route's name and colour (grey without a route) */
	std::string name () const override;
	uint32_t color () const override;
	std::shared_ptr<VELMOR::Stripable> stripable () const override { return _route; }

	/* the route's operations (fill_route_ops_menu's items; none without a
	 * route), made anew at each call; the strip keeps the last one (null
	 * before the first) */
	Gtk::Menu* build_route_ops_menu ();
	Gtk::Menu* route_ops_menu () const { return _route_ops_menu.get (); }

	/* a short text on the slate for a second at least, then the name again */
	void set_slate_text (std::string const&);
	void slate_reset ();

protected:
	/* `small_fader`: the fader section's small form (the cue page's) */
	RouteStrip (VELMOR::Session*, bool small_fader);

	/* the console's name slate and fader, owned here: the strip packs them
	 * and hands them to delete_sections when it goes */
	PraxelStripSlateCanvas* _slate;
	PraxelStripFaderCanvas* _fader;

	/* Takes the given section canvases and the slate and fader out of
	 * their containers and deletes them. The strip calls it from its own
	 * destructor, while the boxes they sit in still exist. */
	void delete_sections (std::initializer_list<Gtk::Widget*>);

	/* a right press on a console section: the route's operations pop up
	 * (true: the press is taken) */
	bool section_context_press (GdkEventButton*);
	/* the menu asked for without a press (a section's message) */
	void popup_route_ops_menu ();

	/* A frozen track's processors take no edits and their editors close. */
	void map_frozen_processors (Gtk::Widget& processor_box);

	/* the items of the route operations menu, with a route bound; made
	 * from the pieces below, which come in this order there */
	virtual void fill_route_ops_menu (Gtk::Menu_Helpers::MenuList&) = 0;

	/* "Rename..." (off for the master and an armed track), "Color...",
	 * "Comments...", "Inputs..." (when `inputs`), "Outputs..." */
	void add_naming_items (Gtk::Menu_Helpers::MenuList&, bool inputs);
	/* "Active", off while the transport rolls */
	void add_active_item (Gtk::Menu_Helpers::MenuList&);
	/* "Pin Connections..." (when `pins`), "Protect Against Denormals" */
	void add_processing_items (Gtk::Menu_Helpers::MenuList&, bool pins);
	/* "Patch Selector..." for a MIDI track or an instrument, the fan-outs
	 * for an instrument of more than two outputs */
	void add_instrument_items (Gtk::Menu_Helpers::MenuList&);
	/* The editor's row of the route, made the editor's selection unless it
	 * is in it ("Duplicate..." and "Remove" act on that selection); null
	 * without one. */
	StripableTimeAxisView* select_editor_row ();
	/* a separator, then "Duplicate..." or "Remove" */
	void add_duplicate_item (Gtk::Menu_Helpers::MenuList&);
	void add_remove_item (Gtk::Menu_Helpers::MenuList&);

	/* the last menu built */
	std::unique_ptr<Gtk::Menu> _route_ops_menu;

private:
	SlateTextHold _slate_hold;
	sigc::connection _meter_hold_connection;
};
