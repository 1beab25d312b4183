#pragma once

/* The panels of an external send and of a return: the level fader and meter,
 * the send's polarity button and panner, and beside them the routing grid of
 * their ports; and the windows that hold them. */

#include <memory>

#include <gtkmm/box.h>

#include "zelt/signals.h"

#include "widgets/velmor_button.h"

#include "windows/velmor_window.h"
#include "panners/panner_ui.h"

class GainMeter;
class IOSelector;

namespace VELMOR {
struct IOChange;
class IO;
class Return;
class Send;
class Session;
}

// The panel of one external send: its fader and meter (the meter polled on the
// super-rapid timer while mapped), polarity button and panner, and the routing
// grid of its outputs. Owned by its window; GUI thread only.
class SendUI : public Gtk::HBox
{
public:
	SendUI (Gtk::Window* parent, VELMOR::Session*, std::shared_ptr<VELMOR::Send>);
	~SendUI () override;

	std::shared_ptr<VELMOR::Send> send () const { return _send; }
	GainMeter& gain_meter () { return *_gain_meter; }
	/* the routing grid of the send's outputs, beside the fader */
	IOSelector& io_selector () { return *_io_selector; }
	// one meter step (only while shown and with meter falloff on)
	void fast_update ();
	VelmorWidgets::VelmorButton& invert_button () { return _invert_button; }
	PannerUI& panner_ui () { return _panner; }
	// button 1 flips the send's polarity inside a touch (no group)
	bool invert_press (GdkEventButton*);
	bool invert_release (GdkEventButton*);
	// the send's outputs were reconfigured: the panner and meter follow
	void outs_changed (VELMOR::IOChange);

private:
	std::shared_ptr<VELMOR::Send> _send;
	VELMOR::Session* _session;
	GainMeter* _gain_meter;
	PannerUI _panner;
	Gtk::VBox _column;
	VelmorWidgets::VelmorButton _invert_button;
	IOSelector* _io_selector;
	sigc::connection _meter_timer_connection;
	ZELT::ScopedConnection _io_change_connection;
};

// The send's editor window, made by the send's processor window proxy.
class SendUIWindow : public VelmorWindow
{
public:
	/* centred on `parent` */
	SendUIWindow (Gtk::Window& parent, VELMOR::Session*, std::shared_ptr<VELMOR::Send>);
	/* at the default window position */
	SendUIWindow (VELMOR::Session*, std::shared_ptr<VELMOR::Send>);
	SendUI& ui () { return _ui; }

private:
	SendUI _ui;
};

// The panel of a return: its fader and meter, and beside them the routing grid
// of the ports it brings in. Owned by its window (or the route parameters
// window); GUI thread only.
class ReturnUI : public Gtk::HBox
{
public:
	ReturnUI (Gtk::Window* parent, std::shared_ptr<VELMOR::Return>, VELMOR::Session*);
	~ReturnUI () override;

	GainMeter& gain_meter () { return *_gain_meter; }
	IOSelector& io_selector () { return *_io_selector; }
	// one meter step (with meter falloff on)
	void fast_update ();
	// the return's inputs were reconfigured: the meters follow
	void ins_changed (VELMOR::IOChange);

private:
	IOSelector* _io_selector;
	std::shared_ptr<VELMOR::Return> _return;
	VELMOR::Session* _session;
	GainMeter* _gain_meter;
	Gtk::VBox _column;
	Gtk::VBox _inner;
	sigc::connection _meter_timer_connection;
	ZELT::ScopedConnection _io_change_connection;
};

// The return's editor window (made by its processor window proxy); owns its panel.
class ReturnUIWindow : public VelmorWindow
{
public:
	ReturnUIWindow (std::shared_ptr<VELMOR::Return>, VELMOR::Session*);
	~ReturnUIWindow () override;

	ReturnUI& ui () { return *_ui; }

private:
	ReturnUI* _ui;
	Gtk::HBox _hpacker;
};
