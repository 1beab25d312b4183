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

// The lamp of one mix bus on a strip's bus section, lit in the bus's colour
// with its name; its control is the strip's send-enable for that bus.
class Praxel_BusToggle : public PraxelToggle
{
public:
	Praxel_BusToggle (VelmorCanvas::Item* parent);
	~Praxel_BusToggle () override;

	// the bus it stands for (null: none); the name and colour follow the bus
	void set_bus_route (std::shared_ptr<VELMOR::Route>);
	// the bus's colour or name changed
	void route_gui_changed (ZELT::PropertyChange const&);
	void property_changed (ZELT::PropertyChange const&);
	void color_handler () override;
	void update_display () override;
	std::shared_ptr<VELMOR::Route> bus_route () const { return _bus_route; }

protected:
	ZELT::ScopedConnectionList bus_connections;
	std::shared_ptr<VELMOR::Route> _bus_route;
};

/* The bus name beside a send knob, dimmed while the bus has its default name
 * and marked when the send is pre-fader. A click toggles the send as the lamp
 * does; a context click pops the "Pre Fader" and "Post Fader" menu, whose
 * choice goes to the send (and the group's) at once. Made by the bus section,
 * owned by it. */
class Praxel_BusLabel : public Praxel_BusToggle
{
public:
	Praxel_BusLabel (VelmorCanvas::Item* parent);
	~Praxel_BusLabel () override;

	// the send's pre/post switch; set_presend_mode writes 1 pre, 0 post (group-wide)
	void set_presend_controllable (std::shared_ptr<ZELT::Controllable>);
	void set_presend_mode (int);
	void build_send_mode_menu ();
	// pops a new pre/post menu (owned by the label)
	bool send_mode_button_press (GdkEvent*);
	// context-menu clicks pop the pre/post menu, the rest act as a bus toggle
	bool event_handler (GdkEvent*) override;
	void clear_connections () override;
	void update_display () override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	Gtk::Menu* send_menu () const { return _send_menu; }
	bool pre_fader () const;
	// drawn dimmed while the bus still has its default name ("Praxel ...")
	bool dimmed () const;

private:
	Gtk::Menu* _send_menu;
	std::shared_ptr<ZELT::Controllable> _presend_control;
	ZELT::ScopedConnection _presend_connection;
	// the pre/post switch's interface value as last drawn
	float _presend_position;
};

// The strip's assignment to the master bus (bus index 0).
class Praxel_MasterToggle : public PraxelToggle
{
public:
	Praxel_MasterToggle (VelmorCanvas::Item* parent) : PraxelToggle (parent) { bus_index = 0; }
	void update_display () override;
};

// The track's number (or the mix bus's) with a dot lit while it is armed.
class PraxelTrackNumber : public PraxelWidget
{
public:
	PraxelTrackNumber (VelmorCanvas::Item* parent);
	// (a track's record control and the session's record state redraw it)
	void set_stripable (std::shared_ptr<VELMOR::Stripable>);
	bool event_handler (GdkEvent*);
	void update_display () override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	/* the number shown ("" when none) */
	// a track counts among the tracks only, a mix bus shows its bus number
	std::string number_text () const;

	// clicks go to the section (which decides); true: handled
	sigc::signal<bool, GdkEvent*> ButtonPress;
	sigc::signal<bool, GdkEvent*> ButtonRelease;

private:
	std::shared_ptr<ZELT::Controllable> _rec;
};
