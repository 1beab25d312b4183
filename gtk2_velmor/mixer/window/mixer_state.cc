#include "mixer/window/mixer_state.h"

#include <cstdint>

#include <gtkmm/toggleaction.h>

#include "zelt/xml.h"

#include "widgets/tabbable.h"
#include "widgets/velmor_dropdown.h"
#include "zedor2ezu/actions.h"

#include "app_hooks/gui_shell.h"
#include "mixer/window/mixer_plugin_list.h"
#include "mixer/window/mixer_ui.h"

namespace {

/* the state keys of the section switches, by element */
char const* const switcher_keys[8] = {
	"switcher-show-ctrls", "switcher-show-bus", "switcher-show-eqs", "switcher-show-comp",
	"switcher-show-gate", "switcher-show-srnd", "switcher-show-deess", "switcher-show-denoise",
};

} // namespace

VelmorWidgets::Tabbable*
MixerState::page ()
{
	return GUIShell::page_tabbable ? GUIShell::page_tabbable ("mixer") : nullptr;
}

bool
MixerState::remembered_visible ()
{
	/* the window proxy's own flag: whether the page's window was up, not
	 * whether its tab is the one in front */
	VelmorWidgets::Tabbable* p = page ();
	return p && p->Zedor2ezu::WindowProxy::visible ();
}

void
MixerState::set_remembered_visible (bool yn)
{
	VelmorWidgets::Tabbable* p = page ();
	if (!p) {
		return;
	}
	/* only the flag: the node carries no place or size */
	XMLNode w ("Window");
	w.set_property ("name", p->name ());
	w.set_property ("visible", yn);
	p->Zedor2ezu::WindowProxy::set_state (w, 0);
}

void
MixerState::add_to (XMLNode& node) const
{
	Mixer_UI const& m = _mixer;
	node.set_property ("narrow-strips", m._strip_width == Narrow);
	if (page ()) {
		node.set_property ("show-mixer", remembered_visible ());
	}
	node.set_property ("mixer-plugin-list", (int) m.plugin_list_mode ());
	node.set_property ("mixer-sidebar-page", const_cast<Gtk::Notebook&> (m._sidebar_pages).get_current_page ());
	node.set_property ("mixer-sidebar-btn1", m._sidebar_pager_1->index ());
	node.set_property ("mixer-sidebar-btn2", m._sidebar_pager_2->index ());
	node.set_property ("show-mixer-list", m._show_mixer_list);
	node.set_property ("show-mixer-props", m._show_mixer_props);
	node.set_property ("show-vca-pane", m._show_vca_pane);
	node.set_property ("show-praxel-pane", m._show_praxel_pane);
	node.set_property ("mixer-innermost-pane-pos", m._strip_pane_pos);
	auto active = [] (char const* group, char const* name) {
		Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action (group, name, false);
		return a && a->get_active ();
	};
	node.set_property ("maximised", active ("Common", "ToggleMaximalMixer"));
	node.set_property ("monitor-section-visible", active ("Mixer", "ToggleMonitorSection"));
	node.set_property ("foldback-strip-visible", active ("Mixer", "ToggleFoldbackStrip"));
	for (int e = 0; e < 8; ++e) {
		node.set_property (switcher_keys[e], (m._visible & (uint64_t (1) << e)) != 0);
	}
}

void
MixerState::set_from (XMLNode const& node)
{
	Mixer_UI& m = _mixer;
	bool yn;
	if (node.get_property ("narrow-strips", yn)) {
		m.set_strip_width (yn ? Narrow : Wide, false);
	}
	if (node.get_property ("show-mixer", yn)) {
		set_remembered_visible (yn);
	} else if (VelmorWidgets::Tabbable* p = page ()) {
		/* older states kept the flag only in the page's own "Window" node */
		for (XMLNode const* c : node.children ("Window")) {
			std::string n;
			if (c->get_property ("name", n) && n == p->name () && c->get_property ("visible", yn)) {
				set_remembered_visible (yn);
			}
		}
	}
	struct T {
		char const* key;
		char const* action;
	} const toggles[] = {
		{ "show-mixer-list", "ToggleMixerList" },
		{ "show-mixer-props", "ToggleMixerProps" },
		{ "monitor-section-visible", "ToggleMonitorSection" },
		{ "foldback-strip-visible", "ToggleFoldbackStrip" },
		{ "show-vca-pane", "ToggleVCAPane" },
		{ "show-praxel-pane", "TogglePraxelPane" },
	};
	/* the mixer's use of the whole screen, when it differs */
	bool maximised = false;
	node.get_property ("maximised", maximised);
	if (Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Common", "ToggleMaximalMixer", false)) {
		if (a->get_active () != maximised) {
			ActionManager::do_action ("Common", "ToggleMaximalMixer");
		}
	}
	for (T const& t : toggles) {
		bool v = true;
		node.get_property (t.key, v);
		if (Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Mixer", t.action, false)) {
			/* both ways, so that the handler runs even when nothing changes */
			a->set_active (!v);
			a->set_active (v);
		}
	}
	/* the favourites' order and open rows as the order file has them now */
	m._plugins->load_order_file ();
	m.refill_favorite_plugins ();
	/* the choosers run what they choose: read before the page and mode */
	uint32_t btn;
	if (node.get_property ("mixer-sidebar-btn1", btn) && btn < m._sidebar_pager_1->n_items ()) {
		m._sidebar_pager_1->set_index (btn);
	}
	if (node.get_property ("mixer-sidebar-btn2", btn) && btn < m._sidebar_pager_2->n_items ()) {
		m._sidebar_pager_2->set_index (btn);
	}
	int mode;
	if (node.get_property ("mixer-plugin-list", mode) && mode >= Mixer_UI::FavoritePlugins && mode <= Mixer_UI::SearchAllPlugins) {
		m.set_plugin_list_mode ((Mixer_UI::PluginListMode) mode);
	}
	int page;
	if (node.get_property ("mixer-sidebar-page", page) && page >= 0 && page < m._sidebar_pages.get_n_pages ()) {
		m._sidebar_pages.set_current_page (page);
	}
	m.update_sidebar_pagers (m._sidebar_pages.get_current_page ());
	/* a fraction of the width; earlier builds wrote pixels, which mean
	 * nothing in another window: those, like no value, give the default */
	float pos = 0.8f;
	if (!node.get_property ("mixer-innermost-pane-pos", pos) || pos > 1.f) {
		pos = 0.8f;
	}
	m.set_strip_pane_position (pos);
	for (int e = 0; e < 8; ++e) {
		bool v = true;
		node.get_property (switcher_keys[e], v);
		if (v) {
			m._visible |= (uint64_t (1) << e);
		} else {
			m._visible &= ~(uint64_t (1) << e);
		}
	}
	for (int e = 0; e < 8; ++e) {
		if (m._visible & (uint64_t (1) << e)) {
			m.switch_strip_elem (e, true, false);
		}
	}
	m.sync_rui_visibility ();
}
