#pragma once

/* The panner area of a strip or send: builds the panner widget that fits the
 * shell's current panner (stereo, mono or balance, the circle of a panner
 * round the listener with its window on a double click; an empty place for
 * any other), follows the shell when it changes, ties the widget's drags to the
 * touch state of the pan controls, makes the widget insensitive while pan
 * automation plays, and offers a context menu (bypass, reset, edit, send
 * link, panner type) and an automation state button. */

#include <map>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/menu.h>
#include <gtkmm/togglebutton.h>

#include "zelt/signals.h"

#include "velmor/session/session_handle.h"

#include "shared_widgets/strip_width.h"

namespace Gtk {
class CheckMenuItem;
}

namespace VELMOR {
class AutomationControl;
class Panner;
class PannerShell;
class Session;
}

class MonoPanner;
class Panner2d;
class Panner2dWindow;
class StereoPanner;

// Held by each mixer strip, foldback strip and send editor; GUI thread only.
// It owns the widget it builds and the circle's window.
class PannerUI : public Gtk::HBox, public VELMOR::SessionHandlePtr
{
public:
	// Shows nothing until `set_panner` is given a panner.
	PannerUI (VELMOR::Session*);
	~PannerUI () override;

	// Drops the old widget, its window and the automation menu and builds anew
	// for `p`; with a null panner the area stays empty. Follows the shell's
	// changes and the pannable's automation state from then on (GUI thread).
	virtual void set_panner (std::shared_ptr<VELMOR::PannerShell>, std::shared_ptr<VELMOR::Panner>);
	void set_width (Width w) { _width = w; }
	// Passed on to the current widget and kept for the widgets built later.
	void set_send_drawing_mode (bool);
	// The panner kinds (URI to name) offered in the context menu; a choice is
	// offered only when there are at least two.
	void set_available_panners (std::map<std::string, std::string> const&);
	bool send_drawing_mode () const { return _send_mode; }
	std::map<std::string, std::string> const& available_panner_list () const { return _panner_list; }
	/* rebuilds the widget when the panner's channel counts or kind changed */
	// (otherwise it does nothing, so a drag or an open editor stays)
	void setup_pan ();
	// Insensitive while the pannable's automation plays.
	void update_pan_sensitive ();
	// Shows the pannable's automation state on the button and updates the
	// sensitivity.
	void pan_automation_state_changed ();

	std::shared_ptr<VELMOR::Panner> get_panner () const { return _panner; }
	std::shared_ptr<VELMOR::PannerShell> get_panner_shell () const { return _panshell; }
	StereoPanner* stereo_panner () const { return _stereo_panner; }
	MonoPanner* mono_panner () const { return _mono_panner; }
	/* the small circle of a panner round the listener, and its window once opened */
	Panner2d* twod_panner () const { return _twod_panner; }
	Panner2dWindow* big_window () const { return _big_window; }
	Gtk::VBox& panner_box () { return pan_vbox; }
	Gtk::ToggleButton& automation_state_button () { return pan_automation_state_button; }
	Gtk::Menu* context_menu () const { return pan_menu; }
	Gtk::Menu* automation_state_menu () const { return pan_astate_menu; }

	/* the panners' offer for a send or route of `in` inputs and `out` outputs */
	static std::map<std::string, std::string> available_panners (uint32_t in, uint32_t out);

	/* the height the stereo and mono widgets ask for at a GUI scale */
	static int panner_height (float scale);

private:
	// Another panner in the shell is taken up whole; for the same one only the
	// widget's kind and the sensitivity are checked again.
	void panshell_changed ();
	// Deletes the widget (and an empty place-holder) from the area.
	void clear_widget ();
	// a send whose panner follows its route's
	bool linked () const;
	// Off, Play, Write, Touch and Latch, set on the pannable.
	void build_astate_menu ();
	// Rebuilt on each right click: Bypass; Reset and Edit unless bypassed; the
	// send link for a send; the panner kinds.
	void build_pan_menu ();
	bool pan_automation_state_button_event (GdkEventButton*);
	bool pan_button_event (GdkEventButton*);
	// A drag of the widget starts and stops the touch of the control at the
	// transport's position; a control gone by then is skipped.
	void start_touch (std::weak_ptr<VELMOR::AutomationControl>);
	void stop_touch (std::weak_ptr<VELMOR::AutomationControl>);
	void pan_bypass_toggle ();
	// Nothing is done while the panner is bypassed.
	void pan_reset ();
	// The stereo and mono widgets open their numeric editor; the circle opens
	// the large window, built once and kept until the panner changes.
	void pan_edit ();
	void pan_link_toggle ();
	// Selects another panner by URI in the shell (ignored while the menu is built).
	void pan_set_custom_type (std::string const& uri);

	std::shared_ptr<VELMOR::PannerShell> _panshell;
	std::shared_ptr<VELMOR::Panner> _panner;
	ZELT::ScopedConnectionList connections;
	// the output and input counts and the GUI URI the widget was built for, so
	// `setup_pan` rebuilds only when one of them changes
	int _current_nouts;
	int _current_nins;
	std::string _current_uri;
	bool _send_mode;
	Gtk::VBox pan_vbox;
	Width _width;
	// At most one of the three widgets exists; all are owned here.
	StereoPanner* _stereo_panner;
	MonoPanner* _mono_panner;
	Panner2d* _twod_panner;
	Panner2dWindow* _big_window;
	// A double click with the first button on the small circle opens its
	// window, also while the panner is bypassed.
	bool twod_button_press (GdkEventButton*);
	// builds the large window of the circle when there is none, and shows it
	void show_big_window ();
	Gtk::ToggleButton pan_automation_state_button;
	// both menus owned here, built on first use
	Gtk::Menu* pan_astate_menu;
	Gtk::Menu* pan_menu;
	Gtk::CheckMenuItem* bypass_menu_item;
	Gtk::CheckMenuItem* _link_menu_item;
	std::map<std::string, std::string> _panner_list;
	// set while the panner kinds are added to the menu
	bool _suspend_menu_callbacks;
};
