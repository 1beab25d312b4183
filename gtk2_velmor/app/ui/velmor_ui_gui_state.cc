/*
 * Collects the GUI's state as XML and hands it to the places that keep it. Lasting settings go
 * under a UI node into the user's configuration, which takes that node over; page, clock and
 * window states go as instant XML to the session, if there is one, and to the configuration. The
 * nodes made for the instant state stay owned by the save, which frees them once both receivers
 * have had them.
 */
#include "zelt/enumwriter.h"
#include "zelt/string_convert.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "config/ui_config.h"
#include "windows/window_manager.h"

#include "dialogs/engine/engine_dialog.h"
#include "editing/locations/location_ui_window.h"
#include "app/shell/keyboard.h"
#include "program/program.h"
#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"
#include "export/rta_manager.h"
#include "export/rta_window.h"
#include "midi/virtual_keyboard_window.h"
#include "pages/meterbridge.h"
#include "mixer/window/mixer_ui.h"
#include "strips/buses/monitor_section.h"
#include "widgets/containers.h"

using namespace std;

XMLNode*
VELMOR_UI::tearoff_settings (const char* name) const
{
	// Gives null as soon as one level is missing, as when no UI node was ever stored. The node
	// found is part of the configuration's tree, so callers must not delete it.
	XMLNode* ui = VELMOR::Config ? VELMOR::Config->extra_xml (X_("UI")) : nullptr;
	XMLNode* tearoffs = ui ? ui->child (X_("Tearoffs")) : nullptr;
	return tearoffs ? tearoffs->child (name) : nullptr;
}

void
VELMOR_UI::save_velmor_state ()
{
	// Nothing is saved until the keyboard, the editor page and the mixer page exist, so a
	// half-built GUI does not overwrite an earlier state. The other pages, the mixer and the meter
	// bridge may still be null below and are tested one by one.
	if (!keyboard || !editor_page || !mixer_page) {
		return;
	}

	/* the keyboard's modifiers */
	{
		XMLNode& kn = keyboard->get_state ();
		if (VELMOR::Config) {
			// The configuration gets a copy of its own, which is why the original is deleted
			// whether or not there is a configuration.
			VELMOR::Config->add_extra_xml (*new XMLNode (kn));
		}
		delete &kn;
	}

	XMLNode* ui = new XMLNode (X_("UI"));
	ui->set_property (status_bar_visibility.get_state_name (), status_bar_visibility.get_state_value ());

	// Lives on the stack, so it joins the instant list below but neither of the lists that are
	// deleted at the end.
	XMLNode main (X_("Main"));
	{
		int x, y, w, h;
		main_window.get_position (x, y);
		main_window.get_size (w, h);
		main.set_property (X_("x"), x);
		main.set_property (X_("y"), y);
		main.set_property (X_("w"), w);
		main.set_property (X_("h"), h);
		main.set_property (X_("current-tab"), current_tab_name ());
	}

	WM::Manager::instance ().add_state (*ui);
	XMLNode* tearoffs = ui->add_child (X_("Tearoffs"));
	/* where the monitor section's floating window is, for the next start */
	XMLNode* monitor = tearoffs->add_child (X_("monitor-section"));
	if (mixer) {
		mixer->monitor_section ().tearoff ().add_state (*monitor);
	}

	/* the pages, in the order their states are stored (the meter bridge's
	 * only once it has been made) */
	std::vector<XMLNode*> page_states;
	for (ShellPage* p : { editor_page, mixer_page, preferences_page }) {
		if (p) {
			page_states.push_back (&p->get_state ());
		}
	}
	if (meterbridge) {
		page_states.push_back (&meterbridge->get_state ());
	}
	for (ShellPage* p : { recorder_page, trigger_page_tab }) {
		if (p) {
			page_states.push_back (&p->get_state ());
		}
	}

	XMLNode* clock_modes = new XMLNode (X_("ClockModes"));
	for (AudioClock* c : AudioClock::clocks) {
		XMLNode* child = clock_modes->add_child (X_("Clock"));
		child->set_property (X_("name"), c->name ());
		child->set_property (X_("mode"), ZELT::EnumWriter::instance ().write ("N10AudioClock4ModeE", (int) c->mode ()));
		child->set_property (X_("on"), !c->off ());
	}

	if (VELMOR::Config) {
		VELMOR::Config->add_extra_xml (*ui);
		VELMOR::Config->add_extra_xml (get_transport_controllable_state ());
		if (EngineControl* ec = engine_control (false)) {
			VELMOR::Config->add_extra_xml (ec->get_state ());
		}
		VELMOR::Config->save_state ();
	} else {
		// Without a configuration nobody has taken the node over, so it is freed here.
		delete ui;
	}

	/* the favourites' order as the user left it in the mixer's list */
	if (mixer) {
		mixer->save_plugin_order_file ();
	}
	UIConfiguration::instance ().save_state ();

	/* The windows that exist and the analysers: the locations window's
	 * clock mode, the analyser window, the virtual keyboard's settings with
	 * its window's, the analysers. */
	std::vector<XMLNode*> window_states;
	if (WM::ProxyBase* lp = proxy ("locations")) {
		if (LocationUIWindow* lw = dynamic_cast<LocationUIWindow*> (lp->get (false))) {
			window_states.push_back (lw->location_list ().get_state ());
		}
	}
	if (WM::ProxyBase* p = proxy ("rtawindow")) {
		if (RTAWindow* w = dynamic_cast<RTAWindow*> (p->get (false))) {
			window_states.push_back (w->get_state ());
		}
	}
	if (WM::ProxyBase* vk = proxy ("virtual-keyboard")) {
		if (VirtualKeyboardWindow* vkw = dynamic_cast<VirtualKeyboardWindow*> (vk->get (false))) {
			XMLNode& vn = vkw->get_state ();
			// The proxy's state becomes a child of the window's without a copy, so deleting vn
			// later frees both; only vn may go into the list.
			vn.add_child_nocopy (vk->get_state ());
			window_states.push_back (&vn);
		}
	}
	window_states.push_back (RTAManager::instance ()->get_state ());

	/* the session's instant state and the user's take them all, in one order */
	std::vector<XMLNode*> instant { &main };
	instant.insert (instant.end (), page_states.begin (), page_states.end ());
	instant.push_back (clock_modes);
	instant.insert (instant.end (), window_states.begin (), window_states.end ());
	if (_session) {
		for (XMLNode* n : instant) {
			_session->add_instant_xml (*n, true);
		}
	}
	if (VELMOR::Config) {
		for (XMLNode* n : instant) {
			VELMOR::Config->add_instant_xml (*n);
		}
	}
	// Freed only after both loops above, since the session and the configuration are given the
	// same nodes.
	for (XMLNode* n : window_states) {
		delete n;
	}

	for (XMLNode* n : page_states) {
		delete n;
	}
	delete clock_modes;

	Zedor2ezu::Keyboard::save_keybindings ();
}
