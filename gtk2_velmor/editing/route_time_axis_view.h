/*
 * Declares the timeline rows that stand for a route: an abstract layer that obliges a row to name
 * its stripable, and the row that answers with its one shared route pointer. The constructor takes
 * no route; it arrives separately through set_route, and route() and stripable() then hand out
 * that same object.
 */
#pragma once

/* The row of a track or bus: the header with record, mute, solo,
 * playlist and automation buttons, the gain slider and a level meter, the
 * track's lane (its stream view), the layer display, the height and the
 * per-row GUI properties under "rtav <route id>". */

#include <memory>

#include <gtkmm/box.h>

#include "widgets/fastmeter.h"
#include "widgets/slider_controller.h"
#include "widgets/velmor_button.h"

#include "velmor/mixer/route.h"

#include "editing/stream_view.h"
#include "editing/time_axis_view.h"

namespace VELMOR {
/* A declaration is enough here, since the header only passes shared pointers to Track around and
   tests them for null. */
class Track;
}

/* Declaring stripable() pure again keeps this layer abstract, so a row class can be instantiated
   only once it overrides it. */
class StripableTimeAxisView : public TimeAxisView
{
public:
	StripableTimeAxisView (PublicEditor&, VELMOR::Session*, VelmorCanvas::Canvas&);
	std::shared_ptr<VELMOR::Stripable> stripable () const override = 0;
};

class RouteTimeAxisView : public StripableTimeAxisView
{
public:
	RouteTimeAxisView (PublicEditor&, VELMOR::Session*, VelmorCanvas::Canvas&);
	~RouteTimeAxisView () override;

	virtual void set_route (std::shared_ptr<VELMOR::Route>);

	std::shared_ptr<VELMOR::Route> route () const { return _route; }
	std::shared_ptr<VELMOR::Track> track () const;
	/* Any non-null result of track() counts, so callers that also need the track can call track()
	   once and test that. */
	bool is_track () const { return (bool) track (); }
	std::shared_ptr<VELMOR::Stripable> stripable () const override { return _route; }
	std::string state_id () const override;
	uint32_t color () const override;

	std::shared_ptr<VELMOR::Playlist> playlist () const override;
	StreamView* view () const override { return _view; }
	int layer_display () const override;
	void set_layer_display (StreamView::LayerDisplay d);
	void toggle_layer_display ();

	/* Default arguments come from the static type of the call, not from the override that runs, so
	   an override with other defaults would behave differently through a base pointer. */
	void set_height (uint32_t h, TrackHeightMode m = OnlySelf, bool from_idle = false) override;
	void set_samples_per_pixel (double) override;
	void set_selected_regionviews (RegionSelection&) override;
	void get_regionviews_at_or_after (Temporal::timepos_t const&, RegionSelection&) override;
	bool name_entry_changed (std::string const&) override;
	void build_display_menu () override;
	void first_idle () override;

	/* the header's controls */
	VelmorWidgets::VelmorButton rec_enable_button;
	VelmorWidgets::VelmorButton mute_button;
	VelmorWidgets::VelmorButton solo_button;
	VelmorWidgets::VelmorButton playlist_button;
	VelmorWidgets::VelmorButton automation_button;
	VelmorWidgets::HSliderController* gpm_gain_slider () const { return gain_slider; }
	VelmorWidgets::FastMeter* level_meter () const { return meter; }

	void update_meter ();

protected:
	void route_property_changed (ZELT::PropertyChange const&);
	void update_controls ();
	void route_color_changed ();
	/* By GTK's convention for event handlers, returning true from these presses stops the event
	   from going further. */
	bool rec_press (GdkEventButton*);
	bool mute_press (GdkEventButton*);
	bool solo_press (GdkEventButton*);
	void playlist_click ();
	void automation_click ();

	/* Shared ownership: the route stays alive while the row holds it, and copies given out by
	   route() can keep it alive longer. */
	std::shared_ptr<VELMOR::Route> _route;
	StreamView* _view;
	Gtk::HBox gain_meter_box;
	VelmorWidgets::HSliderController* gain_slider;
	VelmorWidgets::FastMeter* meter;
	Gtk::Menu* playlist_action_menu;
	Gtk::Menu* automation_action_menu;
	/* Destroying a sigc::connection does not break the connection; that takes a call to
	   disconnect(). */
	sigc::connection meter_connection;
	ZELT::ScopedConnectionList route_connections;
};
