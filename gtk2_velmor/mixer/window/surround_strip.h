#pragma once

/* The mixer's strip of the session's surround master: a small empty row at
 * the top, the surround master's console section (which refreshes its own
 * meters and loudness readouts) sized from the console-strip scale, and the
 * route's output button under it. Binding a route sets its meters to
 * "Peak (0dBFS)". GUI thread only. */

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include "zelt/signals.h"

#include "mixer/sections/praxel_surround_master.h"
#include "routing/io_button.h"
#include "strips/route/route_ui.h"

class Mixer_UI;

/* Made by MixerBusColumns when the session has a surround master and packed
 * in the mixer's surround column; it deletes itself when its route goes
 * (CatchDeletion then fires) and MixerBusColumns::clear deletes it when the
 * session goes. */
class SurroundStrip : public RouteUI, public Gtk::EventBox
{
public:
	SurroundStrip (Mixer_UI&, VELMOR::Session*, std::shared_ptr<VELMOR::Route>);
	~SurroundStrip () override;

	/* a strip goes (from its destructor) */
	static ZELT::Signal<void (SurroundStrip*)> CatchDeletion;

	void set_route (std::shared_ptr<VELMOR::Route>) override;
	void set_button_names () override;
	void route_property_changed (ZELT::PropertyChange const&) override;

	/* the canvas's size from the console-strip scale */
	void update_spacers ();
	void parameter_changed (std::string const&);
	void name_changed ();
	/* the mixer's calls: the section refreshes itself, so nothing to do */
	void fast_update () {}
	void hide_spacer (bool) {}

	IOButton& output_button () { return _output_button; }
	PraxelSurroundMasterCanvas& canvas () { return _canvas; }

private:
	void init ();

	uint32_t _width;
	Gtk::VBox _global_vpacker;
	Gtk::HBox _canvas_box;
	IOButton _output_button;
	PraxelSurroundMasterCanvas _canvas;
	sigc::connection _ui_connection;
	ZELT::ScopedConnectionList _gain_connections;
};
