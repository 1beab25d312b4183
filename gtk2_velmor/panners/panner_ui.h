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

#include "strips/route/strip_width.h"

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

class PannerUI : public Gtk::HBox, public VELMOR::SessionHandlePtr
{
public:
	PannerUI (VELMOR::Session*);
	~PannerUI () override;

	virtual void set_panner (std::shared_ptr<VELMOR::PannerShell>, std::shared_ptr<VELMOR::Panner>);
	void set_width (Width w) { _width = w; }
	void set_send_drawing_mode (bool);
	void set_available_panners (std::map<std::string, std::string> const&);
	bool send_drawing_mode () const { return _send_mode; }
	std::map<std::string, std::string> const& available_panner_list () const { return _panner_list; }
	/* rebuilds the widget when the panner's channel counts or kind changed */
	void setup_pan ();
	void update_pan_sensitive ();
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
	void panshell_changed ();
	void clear_widget ();
	bool linked () const;
	void build_astate_menu ();
	void build_pan_menu ();
	bool pan_automation_state_button_event (GdkEventButton*);
	bool pan_button_event (GdkEventButton*);
	void start_touch (std::weak_ptr<VELMOR::AutomationControl>);
	void stop_touch (std::weak_ptr<VELMOR::AutomationControl>);
	void pan_bypass_toggle ();
	void pan_reset ();
	void pan_edit ();
	void pan_link_toggle ();
	void pan_set_custom_type (std::string const& uri);

	std::shared_ptr<VELMOR::PannerShell> _panshell;
	std::shared_ptr<VELMOR::Panner> _panner;
	ZELT::ScopedConnectionList connections;
	int _current_nouts;
	int _current_nins;
	std::string _current_uri;
	bool _send_mode;
	Gtk::VBox pan_vbox;
	Width _width;
	StereoPanner* _stereo_panner;
	MonoPanner* _mono_panner;
	Panner2d* _twod_panner;
	Panner2dWindow* _big_window;
	bool twod_button_press (GdkEventButton*);
	Gtk::ToggleButton pan_automation_state_button;
	Gtk::Menu* pan_astate_menu;
	Gtk::Menu* pan_menu;
	Gtk::CheckMenuItem* bypass_menu_item;
	Gtk::CheckMenuItem* _link_menu_item;
	std::map<std::string, std::string> _panner_list;
	bool _suspend_menu_callbacks;
};
