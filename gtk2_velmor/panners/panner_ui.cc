/*
 * Keeps one panner widget in a box in step with a panner shell. `set_panner` stores the shell and
 * panner, connects to their signals and calls `setup_pan`, which compares the channel counts and
 * GUI URI with those of the last build and creates a fitting widget when they differ. Shell
 * changes come back through `panshell_changed`, which either starts again with `set_panner` or
 * rechecks the same panner. The menu handlers share the stored shell pointer and test it before
 * use, since it may be null.
 */
#include "panners/panner_ui.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "velmor/control/automation_control.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/session/session.h"

#include "widgets/misc_widgets.h"

#include "text/control_names.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "panners/mono_panner.h"
#include "panners/panner_2d.h"
#include "panners/panner_2d_window.h"
#include "panners/stereo_panner.h"

using namespace VELMOR;

// The counts start at -1, the value `setup_pan` computes for a null panner, so a call made before
// `set_panner` finds nothing changed and returns.
PannerUI::PannerUI (Session* s)
	: Gtk::HBox (false, 0)
	, _current_nouts (-1)
	, _current_nins (-1)
	, _send_mode (false)
	, pan_vbox (false, 2)
	, _width (Narrow)
	, _stereo_panner (nullptr)
	, _mono_panner (nullptr)
	, _twod_panner (nullptr)
	, _big_window (nullptr)
	, pan_astate_menu (nullptr)
	, pan_menu (nullptr)
	, bypass_menu_item (nullptr)
	, _link_menu_item (nullptr)
	, _suspend_menu_callbacks (false)
{
	set_session (s);
	pan_automation_state_button.set_name ("MixerAutomationPlaybackButton");
	VelmorWidgets::set_tooltip (pan_automation_state_button, _("Pan automation mode"));
	pan_automation_state_button.set_can_focus (false);
	// With `false` the handler runs before the button's own, and it returns true for press and
	// release alike, so a click cannot flip the toggle. Its look is set in
	// `pan_automation_state_changed` instead.
	pan_automation_state_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &PannerUI::pan_automation_state_button_event), false);
	pan_automation_state_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &PannerUI::pan_automation_state_button_event), false);
	pack_start (pan_vbox, true, true, 0);
}

PannerUI::~PannerUI ()
{
	// None of these was passed to `Gtk::manage`, so no container frees them. Those not built are
	// null, which `delete` accepts.
	delete pan_menu;
	delete pan_astate_menu;
	delete _stereo_panner;
	delete _mono_panner;
	delete _twod_panner;
	delete _big_window;
}

int
PannerUI::panner_height (float scale)
{
	// Rounding up comes before the multiplication, so the height is a multiple of 5: scale 1 gives
	// 7 * 5 = 35, scale 1.5 gives 11 * 5 = 55, and a scale below 1 counts as 1.
	return (int) ceil (7.0 * std::max (1.f, scale)) * 5;
}

std::map<std::string, std::string>
PannerUI::available_panners (uint32_t in, uint32_t out)
{
	std::map<std::string, std::string> m;
	// Keyed by URI, so a URI listed twice appears once and the menu later shows the kinds in URI
	// order, not sorted by name.
	for (PannerInfo const* p : PannerManager::instance ().get_available_panners (in, out)) {
		m[p->uri] = p->name;
	}
	return m;
}

void
PannerUI::set_panner (std::shared_ptr<PannerShell> ps, std::shared_ptr<Panner> p)
{
	// The old connections go first, so the previous shell and pannable no longer call in here once
	// the pointers below have changed.
	connections.drop_connections ();
	delete pan_astate_menu;
	pan_astate_menu = nullptr;

	_panshell = ps;
	_panner = p;

	clear_widget ();
	delete _big_window;
	_big_window = nullptr;

	if (!_panner) {
		return;
	}
	_panshell->Changed.connect (connections, ZELT::invalidator (*this), [this] () { panshell_changed (); }, gui_loop ());
	/* the automation state button and the sensitivity follow the pannable */
	_panner->pannable ()->automation_state_changed.connect (connections, ZELT::invalidator (*this), [this] (AutoState) { pan_automation_state_changed (); }, gui_loop ());

	// The stored counts are cleared so that `setup_pan` builds for a new panner with audio
	// channels even if its counts and URI equal the old one's. The new widget must be tied to the
	// new panner's controls.
	_current_nins = _current_nouts = 0;
	setup_pan ();
	update_pan_sensitive ();
	pan_automation_state_changed ();
}

void
PannerUI::clear_widget ()
{
	// `get_children` returns a list of its own, so children can be removed from the box while the
	// loop runs over it.
	for (Gtk::Widget* w : pan_vbox.get_children ()) {
		pan_vbox.remove (*w);
		if (w != _stereo_panner && w != _mono_panner && w != _twod_panner) {
			/* the place-holder, which the box owned */
			delete w;
		}
	}
	// The pointers must be null after deletion: `update_pan_sensitive`, `pan_edit` and
	// `set_send_drawing_mode` choose the widget by which pointer is set.
	delete _stereo_panner;
	_stereo_panner = nullptr;
	delete _mono_panner;
	_mono_panner = nullptr;
	delete _twod_panner;
	_twod_panner = nullptr;
}

bool
PannerUI::linked () const
{
	return _panshell && _panshell->is_send () && _panshell->is_linked_to_route ();
}

void
PannerUI::panshell_changed ()
{
	// Compared by identity: a different panner object needs new signal connections, which
	// `setup_pan` alone does not make. `set_panner` takes its pointers by value, so it may
	// overwrite `_panshell` while using the argument.
	if (_panshell->panner () != _panner) {
		set_panner (_panshell, _panshell->panner ());
		return;
	}
	/* the same panner (bypass, a new GUI or a new channel count): the
	 * widget stays unless its kind has to change, so a drag or an open
	 * editor is not pulled away from under the user */
	setup_pan ();
	update_pan_sensitive ();
}

void
PannerUI::setup_pan ()
{
	int const nouts = _panner ? (int) _panner->out ().n_audio () : -1;
	int const nins = _panner ? (int) _panner->in ().n_audio () : -1;
	std::string const uri = _panshell ? _panshell->panner_gui_uri () : std::string ();

	// All three values must match to keep the widget. Going from 1 in, 2 out to 2 in, 2 out
	// rebuilds; a change that leaves the counts and URI alone returns here.
	if (nouts == _current_nouts && nins == _current_nins && uri == _current_uri) {
		return;
	}
	_current_nouts = nouts;
	_current_nins = nins;
	_current_uri = uri;

	clear_widget ();

	if (!_panner) {
		return;
	}

	int const height = panner_height (UIConfiguration::instance ().get_ui_scale ());
	std::shared_ptr<Pannable> pannable = _panner->pannable ();
	PannerInterface* widget = nullptr;

	// Only the tail of the URI is compared, so what comes before it plays no part in the choice.
	if (PannerInterface::ends_with (uri, "plugin/panner_2in2out#ui")) {
		_stereo_panner = new StereoPanner (_panshell);
		_stereo_panner->set_size_request (-1, height);
		// The slots hold weak pointers, so a widget's gesture connections do not keep a control
		// alive. `start_touch` and `stop_touch` lock them when a gesture arrives.
		std::weak_ptr<AutomationControl> pos = pannable->pan_azimuth_control;
		std::weak_ptr<AutomationControl> width = pannable->pan_width_control;
		_stereo_panner->StartPositionGesture.connect (sigc::bind (sigc::mem_fun (*this, &PannerUI::start_touch), pos));
		_stereo_panner->StopPositionGesture.connect (sigc::bind (sigc::mem_fun (*this, &PannerUI::stop_touch), pos));
		_stereo_panner->StartWidthGesture.connect (sigc::bind (sigc::mem_fun (*this, &PannerUI::start_touch), width));
		_stereo_panner->StopWidthGesture.connect (sigc::bind (sigc::mem_fun (*this, &PannerUI::stop_touch), width));
		// Connected to run after the widget's own release handler, so only releases which that
		// handler leaves unhandled can open the context menu.
		_stereo_panner->signal_button_release_event ().connect (sigc::mem_fun (*this, &PannerUI::pan_button_event));
		widget = _stereo_panner;
	} else if (PannerInterface::ends_with (uri, "plugin/panner_1in2out#ui") || PannerInterface::ends_with (uri, "plugin/panner_balance#ui")) {
		_mono_panner = new MonoPanner (_panshell);
		_mono_panner->set_size_request (-1, height);
		std::weak_ptr<AutomationControl> pos = pannable->pan_azimuth_control;
		_mono_panner->StartPositionGesture.connect (sigc::bind (sigc::mem_fun (*this, &PannerUI::start_touch), pos));
		_mono_panner->StopPositionGesture.connect (sigc::bind (sigc::mem_fun (*this, &PannerUI::stop_touch), pos));
		_mono_panner->signal_button_release_event ().connect (sigc::mem_fun (*this, &PannerUI::pan_button_event));
		widget = _mono_panner;
	} else if (PannerInterface::ends_with (uri, "plugin/panner_vbap#ui")) {
		// 61 pixels up to scale 1, 122 at scale 2. The same value goes to the constructor and to
		// the size request.
		const int h2 = (int) rint (61 * std::max (1.f, UIConfiguration::instance ().get_ui_scale ()));
		_twod_panner = new Panner2d (_panshell, h2);
		_twod_panner->set_name ("MixerPanZone");
		/* only the height: the circle fits the strip's width as it comes */
		_twod_panner->set_size_request (-1, h2);
		_twod_panner->reset (nins);
		// An open window outlives a rebuild within this kind, so it has to learn the new input
		// count. The branches for other kinds delete it.
		if (_big_window) {
			_big_window->reset (nins);
		}
		_twod_panner->set_send_drawing_mode (_send_mode);
		// Runs before the circle's own press handler, so a double click can be taken here before
		// it is treated as a press on the circle.
		_twod_panner->signal_button_press_event ().connect (sigc::mem_fun (*this, &PannerUI::twod_button_press), false);
		_twod_panner->signal_button_release_event ().connect (sigc::mem_fun (*this, &PannerUI::pan_button_event));
		update_pan_sensitive ();
		pan_vbox.pack_start (*_twod_panner, false, false);
	} else {
		delete _big_window;
		_big_window = nullptr;
		/* a panner this area has no widget for */
		pan_vbox.pack_start (*Gtk::manage (new Gtk::EventBox), false, false);
	}

	if (widget) {
		delete _big_window;
		_big_window = nullptr;
		// The send mode and sensitivity set earlier went to the widget just deleted, so a fresh
		// one is brought up to date before it is shown.
		widget->set_send_drawing_mode (_send_mode);
		update_pan_sensitive ();
		pan_vbox.pack_start (*widget, false, false);
	}
	pan_vbox.show_all ();
}

void
PannerUI::set_send_drawing_mode (bool yn)
{
	if (_stereo_panner) {
		_stereo_panner->set_send_drawing_mode (yn);
	} else if (_mono_panner) {
		_mono_panner->set_send_drawing_mode (yn);
	} else if (_twod_panner) {
		_twod_panner->set_send_drawing_mode (yn);
	}
	// Kept even when no widget exists: `setup_pan` hands it to the next one, and `build_pan_menu`
	// offers the link item only in this mode.
	_send_mode = yn;
}

void
PannerUI::set_available_panners (std::map<std::string, std::string> const& p)
{
	_panner_list = p;
}

void
PannerUI::update_pan_sensitive ()
{
	if (!_panner) {
		return;
	}
	bool const sensitive = !(_panner->pannable ()->automation_state () & Play);
	pan_vbox.set_sensitive (sensitive);
	if (_stereo_panner) {
		_stereo_panner->set_sensitive (sensitive);
	} else if (_mono_panner) {
		_mono_panner->set_sensitive (sensitive);
	} else if (_twod_panner) {
		_twod_panner->set_sensitive (sensitive);
		// The large window is not a child of `pan_vbox`, so making the box insensitive does not
		// reach it.
		if (_big_window) {
			_big_window->set_sensitive (sensitive);
		}
	}
}

void
PannerUI::pan_automation_state_changed ()
{
	if (!_panner) {
		return;
	}
	AutoState const s = _panner->pannable ()->automation_state ();
	pan_automation_state_button.set_label (ControlNames::short_astate_string (s));
	bool const active = s != Off;
	if (pan_automation_state_button.get_active () != active) {
		pan_automation_state_button.set_active (active);
	}
	update_pan_sensitive ();
}

bool
PannerUI::pan_automation_state_button_event (GdkEventButton* ev)
{
	// Returning true for releases and other buttons also keeps them from the toggle button's
	// default handling.
	if (ev->type == GDK_BUTTON_RELEASE || ev->button != 1) {
		return true;
	}
	if (!pan_astate_menu) {
		build_astate_menu ();
	}
	pan_astate_menu->popup (1, ev->time);
	return true;
}

void
PannerUI::build_astate_menu ()
{
	if (!pan_astate_menu) {
		pan_astate_menu = new Gtk::Menu;
		pan_astate_menu->set_name ("VelmorContextMenu");
	} else {
		for (Gtk::Widget* w : pan_astate_menu->get_children ()) {
			pan_astate_menu->remove (*w);
			delete w;
		}
	}
	for (AutoState s : { Off, Play, Write, Touch, Latch }) {
		Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (ControlNames::astate_string (s)));
		// The state is captured by value, but the shell is looked up when the item is chosen, so
		// the choice goes to the shell held at that moment.
		i->signal_activate ().connect ([this, s] () {
			if (_panshell && _panshell->pannable ()) {
				_panshell->pannable ()->set_automation_state (s);
			}
		});
		pan_astate_menu->append (*i);
	}
	pan_astate_menu->show_all ();
}

void
PannerUI::start_touch (std::weak_ptr<AutomationControl> wac)
{
	// Locking keeps the control alive for the length of the call, and gives null if it has already
	// gone.
	std::shared_ptr<AutomationControl> ac = wac.lock ();
	if (ac) {
		ac->start_touch (Temporal::timepos_t (ac->session ().transport_sample ()));
	}
}

void
PannerUI::stop_touch (std::weak_ptr<AutomationControl> wac)
{
	std::shared_ptr<AutomationControl> ac = wac.lock ();
	if (ac) {
		ac->stop_touch (Temporal::timepos_t (ac->session ().transport_sample ()));
	}
}

bool
PannerUI::pan_button_event (GdkEventButton* ev)
{
	// The menu object is made once, but its contents are rebuilt at each popup so the check marks
	// match the shell's present state. Other buttons return false and stay available to further
	// handlers.
	if (ev->button == 3) {
		if (!pan_menu) {
			pan_menu = new Gtk::Menu;
			pan_menu->set_name ("VelmorContextMenu");
		}
		build_pan_menu ();
		pan_menu->popup (3, ev->time);
		return true;
	}
	return false;
}

void
PannerUI::build_pan_menu ()
{
	for (Gtk::Widget* w : pan_menu->get_children ()) {
		pan_menu->remove (*w);
		delete w;
	}
	// Both pointers referred to items just removed. They stay null if no new item is made, and the
	// toggle handlers test for that.
	bypass_menu_item = nullptr;
	_link_menu_item = nullptr;
	if (!_panshell) {
		return;
	}
	bool const bypassed = _panshell->bypassed ();

	bypass_menu_item = Gtk::manage (new Gtk::CheckMenuItem (_("Bypass")));
	// The state is set before the handler is connected, so filling in the check mark does not call
	// `pan_bypass_toggle`. The link item below keeps the same order.
	bypass_menu_item->set_active (bypassed);
	bypass_menu_item->signal_toggled ().connect (sigc::mem_fun (*this, &PannerUI::pan_bypass_toggle));
	pan_menu->append (*bypass_menu_item);

	if (!bypassed) {
		Gtk::MenuItem* reset = Gtk::manage (new Gtk::MenuItem (_("Reset")));
		reset->signal_activate ().connect (sigc::mem_fun (*this, &PannerUI::pan_reset));
		pan_menu->append (*reset);
		Gtk::MenuItem* edit = Gtk::manage (new Gtk::MenuItem (_("Edit...")));
		edit->signal_activate ().connect (sigc::mem_fun (*this, &PannerUI::pan_edit));
		pan_menu->append (*edit);
	}

	if (_send_mode) {
		pan_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
		_link_menu_item = Gtk::manage (new Gtk::CheckMenuItem (_("Link send and main panner")));
		_link_menu_item->set_active (linked ());
		_link_menu_item->signal_toggled ().connect (sigc::mem_fun (*this, &PannerUI::pan_link_toggle));
		pan_menu->append (*_link_menu_item);
	}

	if (_panner_list.size () > 1 && !bypassed) {
		// Items made earlier in the loop are already connected, and activating a later one in the
		// group also signals the one it replaces. The flag makes `pan_set_custom_type` ignore such
		// signals, so opening the menu selects nothing.
		_suspend_menu_callbacks = true;
		pan_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
		Gtk::RadioMenuItem::Group group;
		std::string const current = _panshell->current_panner_uri ();
		for (auto const& p : _panner_list) {
			Gtk::RadioMenuItem* i = Gtk::manage (new Gtk::RadioMenuItem (group, p.second));
			i->set_active (p.first == current);
			std::string const uri = p.first;
			i->signal_activate ().connect ([this, i, uri] () {
				// A choice in a radio group activates both the item switched off and the one
				// switched on. Only the latter is active by then, so the shell gets one request.
				if (i->get_active ()) {
					pan_set_custom_type (uri);
				}
			});
			pan_menu->append (*i);
		}
		_suspend_menu_callbacks = false;
	}
	pan_menu->show_all ();
}

void
PannerUI::pan_bypass_toggle ()
{
	// When the item already agrees with the shell there is nothing to switch, so a repeated signal
	// cannot flip the bypass back.
	if (!bypass_menu_item || !_panshell || bypass_menu_item->get_active () == _panshell->bypassed ()) {
		return;
	}
	_panshell->set_bypassed (!_panshell->bypassed ());
}

void
PannerUI::pan_reset ()
{
	if (_panshell && !_panshell->bypassed () && _panner) {
		_panner->reset ();
	}
}

void
PannerUI::pan_edit ()
{
	if (!_panshell || _panshell->bypassed ()) {
		return;
	}
	if (_mono_panner) {
		_mono_panner->edit ();
	} else if (_stereo_panner) {
		_stereo_panner->edit ();
	} else if (_twod_panner) {
		show_big_window ();
	}
}

void
PannerUI::show_big_window ()
{
	if (!_big_window) {
		// Built for the input count of the moment; `setup_pan` resets it if that count changes
		// later. Without a panner it gets 0.
		_big_window = new Panner2dWindow (_panshell, 400, _panner ? _panner->in ().n_audio () : 0);
	}
	_big_window->show_all ();
	_big_window->present ();
}

bool
PannerUI::twod_button_press (GdkEventButton* ev)
{
	/* a double click on the small circle opens the large one, bypassed or
	 * not (its window holds the bypass switch) */
	if (ev->type == GDK_2BUTTON_PRESS && ev->button == 1 && _twod_panner) {
		show_big_window ();
		return true;
	}
	return false;
}

void
PannerUI::pan_link_toggle ()
{
	if (!_link_menu_item || !_panshell) {
		return;
	}
	// The item is compared with the actual link, not with its own former state, so the call below
	// runs only for a real change.
	bool const yn = linked ();
	if (_link_menu_item->get_active () == yn) {
		return;
	}
	_panshell->set_linked_to_route (!yn);
}

void
PannerUI::pan_set_custom_type (std::string const& uri)
{
	if (_suspend_menu_callbacks || !_panshell) {
		return;
	}
	_panshell->select_panner_by_uri (uri);
}
