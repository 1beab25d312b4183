#pragma once

/* The toggles that stand for a strip's assignment to a bus: the lamp toggle
 * of one mix bus (its name and colour), the bus name plate with its
 * pre/post-fader menu, and the master-bus assign toggle; and the track
 * number badge with its record-arm dot. Clicks follow the bus-assign rules
 * of the toggle family. GUI thread only. */

#include <memory>

#include <gtkmm/menu.h>

#include "zelt/properties.h"
#include "zelt/signals.h"

#include "strips/console/praxel_toggles.h"

class Praxel_BusToggle : public PraxelToggle
{
public:
	Praxel_BusToggle (VelmorCanvas::Item* parent);
	~Praxel_BusToggle () override;

	void set_bus_route (std::shared_ptr<VELMOR::Route>);
	void route_gui_changed (ZELT::PropertyChange const&);
	void property_changed (ZELT::PropertyChange const&);
	void color_handler () override;
	void update_display () override;
	std::shared_ptr<VELMOR::Route> bus_route () const { return _bus_route; }

protected:
	ZELT::ScopedConnectionList bus_connections;
	std::shared_ptr<VELMOR::Route> _bus_route;
};

class Praxel_BusLabel : public Praxel_BusToggle
{
public:
	Praxel_BusLabel (VelmorCanvas::Item* parent);
	~Praxel_BusLabel () override;

	void set_presend_controllable (std::shared_ptr<ZELT::Controllable>);
	void set_presend_mode (int);
	void build_send_mode_menu ();
	bool send_mode_button_press (GdkEvent*);
	bool event_handler (GdkEvent*) override;
	void clear_connections () override;
	void update_display () override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	Gtk::Menu* send_menu () const { return _send_menu; }
	bool pre_fader () const;
	bool dimmed () const;

private:
	Gtk::Menu* _send_menu;
	std::shared_ptr<ZELT::Controllable> _presend_control;
	ZELT::ScopedConnection _presend_connection;
	float _presend_position;
};

class Praxel_MasterToggle : public PraxelToggle
{
public:
	Praxel_MasterToggle (VelmorCanvas::Item* parent) : PraxelToggle (parent) { bus_index = 0; }
	void update_display () override;
};

class PraxelTrackNumber : public PraxelWidget
{
public:
	PraxelTrackNumber (VelmorCanvas::Item* parent);
	void set_stripable (std::shared_ptr<VELMOR::Stripable>);
	bool event_handler (GdkEvent*);
	void update_display () override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	/* the number shown ("" when none) */
	std::string number_text () const;

	sigc::signal<bool, GdkEvent*> ButtonPress;
	sigc::signal<bool, GdkEvent*> ButtonRelease;

private:
	std::shared_ptr<ZELT::Controllable> _rec;
};
