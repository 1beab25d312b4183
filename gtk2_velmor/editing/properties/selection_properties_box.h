#pragma once

/* The pane below the editor's rows that follows the editor's selection and
 * shows the properties of what is selected: the last selected track's or
 * bus's route, the first selected cue slot, or the editor of the last
 * selected audio region with its
 * region effects, a piano roll of the selected MIDI regions that start
 * together, and the time-selection clocks. Its owner chooses by a
 * mask which of these it shows. It rebuilds on every selection change, when
 * mapped and unmapped and when given a session; unmapped, it shows nothing. */

#include <memory>

#include <gtkmm/box.h>

#include "zelt/signals.h"
#include "velmor/session/session_handle.h"

namespace VELMOR {
class Route;
}
class Pianoroll;
class RegionEditor;
class RegionFxPropertiesBox;
class RegionSelection;
class RegionView;
class RoutePropertiesBox;
class SlotPropertiesBox;
class TimeInfoBox;

/* Made by the editor (routes and regions) and by the mixer's properties pane
 * (routes only), each owning its own. */
class SelectionPropertiesBox : public Gtk::HBox, public VELMOR::SessionHandlePtr
{
public:
	enum DispositionMask {
		ShowRoute = 0x1,    /* the last selected track's route */
		ShowRegion = 0x2,   /* the last selected region's editor */
		ShowSlot = 0x4,     /* the first selected cue slot */
		ShowTimeInfo = 0x8, /* the clocks of a selected time range */
	};

	explicit SelectionPropertiesBox (DispositionMask);
	~SelectionPropertiesBox () override;

	void set_session (VELMOR::Session*) override;

	void selection_changed ();
	void delete_region_editor ();
	/* the piano roll on the MIDI regions of the list that start together
	 * (only the last one when they start apart), made when there is none */
	void show_similar_midi_regions (RegionSelection&);

	/* the route shown in the route pane (empty without one) */
	std::shared_ptr<VELMOR::Route> route () const;

	/* the panes (for the editor and for tests); null when there is none
	 * (the slot pane and the time clocks in a box whose mask has them only) */
	RegionEditor* region_editor () const { return _region_editor; }
	RegionFxPropertiesBox* region_fx_box () const { return _region_fx_box; }
	Pianoroll* pianoroll () const { return _pianoroll; }
	RoutePropertiesBox* route_box () const { return _route_box; }
	SlotPropertiesBox* slot_box () const { return _slot_box; }
	TimeInfoBox* time_info_box () const { return _time_info_box; }
	Gtk::HBox& region_box () { return _region_box; }

protected:
	void on_map () override;
	void on_unmap () override;

private:
	void init ();

	TimeInfoBox* _time_info_box;
	RoutePropertiesBox* _route_box;
	SlotPropertiesBox* _slot_box;
	Gtk::HBox _region_box;
	RegionEditor* _region_editor;
	RegionFxPropertiesBox* _region_fx_box;
	Pianoroll* _pianoroll;
	DispositionMask _disposition;
	ZELT::ScopedConnection _region_going_away_connection;
	sigc::connection _selection_connections[9];
};
