#include <cmath>
#include <algorithm>

#include <glibmm/miscutils.h>
#include <gdkmm/screen.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/uimanager.h>

#include "zelt/compose.h"
#include "zelt/strutils.h"
#include "zelt/failed_constructor.h"
#include "zelt/openuri.h"
#include "zelt/transmitter.h"

#include "velmor/session/session.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/application.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/group_makers.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/window_title.h"

#include "widgets/misc_widgets.h"

#include "config/ui_config.h"
#include "windows/work_area.h"
#include "utils/utils.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"

#include "program/actions.h"
#include "program/command_line.h"
#include "velmor/mixer/presentation_info.h"

#include "program/program.h"
#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"
#include "preferences/rc/rc_option_editor.h"
#include "editing/midi_tools/step_entry.h"
#include "editing/properties/region_editor.h"
#include "pages/meterbridge.h"
#include "mixer/window/mixer_ui.h"
#include "pages/midi_tracer.h"
#include "scripting/script_approval.h"
#include "pages/strip_import_export.h"
#include "pages/recorder_ui.h"
#include "pages/trigger_page.h"
#include "strips/console/praxel_widget.h"

#include "editing/editor/editor.h"
#include "editing/regions/region_ui_settings.h"

using namespace std;

namespace {

GtkNotebook*
tab_window_root_drop_trampoline (GtkNotebook* src, GtkWidget* w, gint x, gint y, gpointer)
{
	return VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->tab_window_root_drop (src, w, x, y, nullptr) : nullptr;
}

/* The pages made the first time they are needed (shown, stepped to, their
 * actions looked up), with the name of their saved state and of the action
 * group they register. */
struct PageOnDemand {
	const char* menu;
	const char* state;
	const char* group;
	const char* failure;
};

PageOnDemand const pages_on_demand[] = {
	{ "preferences", "Preferences", nullptr, N_("UI: cannot setup preferences") },
	{ "recorder", "Recorder", "Recorder", N_("UI: cannot setup recorder") },
	{ "trigger", "TriggerPage", "Cues", N_("UI: cannot setup trigger") },
};

PageOnDemand const*
page_on_demand (std::string const& menu)
{
	for (PageOnDemand const& p : pages_on_demand) {
		if (menu == p.menu) {
			return &p;
		}
	}
	return nullptr;
}

/* The saved state of a page: the session's, else the one kept for every
 * session. */
XMLNode*
saved_page_state (VELMOR::Session* s, std::string const& name)
{
	XMLNode* n = s ? s->instant_xml (name) : nullptr;
	if (!n && VELMOR::Config) {
		n = VELMOR::Config->instant_xml (name);
	}
	return n;
}

/* A page left in a window of its own is made at start, as it was left. */
bool
saved_detached (XMLNode const* state)
{
	if (!state) {
		return false;
	}
	for (XMLNode const* c : state->children ()) {
		bool tabbed = true;
		if (c->name () == "Window" && c->get_property ("tabbed", tabbed) && !tabbed) {
			return true;
		}
	}
	return false;
}

} // namespace

std::vector<ShellPage*>
VELMOR_UI::pages () const
{
	std::vector<ShellPage*> v;
	for (ShellPage* p : { preferences_page, mixer_page, editor_page, recorder_page, trigger_page_tab }) {
		if (p) {
			v.push_back (p);
		}
	}
	return v;
}

VelmorWidgets::Tabbable*
VELMOR_UI::tabbable_by_name (std::string const& menu_name) const
{
	return const_cast<VELMOR_UI*> (this)->page_by_name (menu_name);
}

ShellPage*
VELMOR_UI::page_by_name (std::string const& menu_name, bool make)
{
	for (ShellPage* p : pages ()) {
		if (p->menu_name () == menu_name) {
			return p;
		}
	}
	/* (pages are made in the GUI thread only: other threads find what is there) */
	if (make && caller_is_ui_thread () && make_page (menu_name)) {
		for (ShellPage* p : pages ()) {
			if (p->menu_name () == menu_name) {
				return p;
			}
		}
	}
	return nullptr;
}

bool
VELMOR_UI::make_page (std::string const& menu_name)
{
	PageOnDemand const* d = page_on_demand (menu_name);
	if (!d) {
		return false;
	}
	ShellPage** slot = menu_name == "preferences" ? &preferences_page : menu_name == "recorder" ? &recorder_page : &trigger_page_tab;
	if (*slot) {
		return true;
	}
	/* the page registers its own group now */
	if (d->group) {
		ActionManager::set_group_maker (d->group, std::function<void ()> ());
	}
	try {
		if (slot == &preferences_page) {
			*slot = new RCOptionEditor ();
		} else if (slot == &recorder_page) {
			/* the recording page, with its "Recorder" actions */
			*slot = new RecorderUI ();
		} else {
			/* the cue page, with its "Cues" actions */
			*slot = new TriggerPage ();
		}
	} catch (failed_constructor&) {
		ZELT::error << _(d->failure) << endmsg;
		return false;
	}
	ShellPage* page = *slot;
	if (XMLNode* n = saved_page_state (_session, d->state)) {
		page->set_state (*n, 0);
	}
	page->StateChange.connect (sigc::mem_fun (*this, &VELMOR_UI::tabbable_state_change));
	if (!_pages_in_notebook) {
		/* still starting: set up with the other pages */
		return true;
	}
	/* its key bindings reach its actions, which exist only now */
	page->refresh_bindings ();
	for (Zedor2ezu::Bindings* b : page->bindings ()) {
		b->associate ();
	}
	add_page_to_notebook (page);
	if (_session) {
		page->set_session (_session);
	}
	tabbable_state_change (*page);
	return true;
}

/* The notebook keeps the pages in one order, whenever they are made. */
void
VELMOR_UI::add_page_to_notebook (ShellPage* page)
{
	page->add_to_notebook (tab_notebook);
	if (!page->tabbed ()) {
		return;
	}
	int at = 0;
	for (ShellPage* p : { preferences_page, mixer_page, editor_page, recorder_page, trigger_page_tab }) {
		if (p == page) {
			break;
		}
		if (p && p->tabbed ()) {
			++at;
		}
	}
	tab_notebook.reorder_child (page->contents (), at);
	if (_pages_in_notebook) {
		page->contents ().show_all ();
	}
}

ShellPage*
VELMOR_UI::page_for_contents (Gtk::Widget* w) const
{
	for (ShellPage* p : { editor_page, mixer_page, preferences_page, recorder_page, trigger_page_tab }) {
		if (p && &p->contents () == w) {
			return p;
		}
	}
	return nullptr;
}

std::string
VELMOR_UI::current_tab_name () const
{
	const int cur = const_cast<Gtk::Notebook&> (tab_notebook).get_current_page ();
	if (cur < 0) {
		return std::string ();
	}
	Gtk::Widget* w = const_cast<Gtk::Notebook&> (tab_notebook).get_nth_page (cur);
	for (ShellPage* p : { editor_page, mixer_page, recorder_page, trigger_page_tab, preferences_page }) {
		if (p && &p->contents () == w) {
			return p->menu_name ();
		}
	}
	return std::string ();
}

int
VELMOR_UI::create_pages ()
{
	try {
		/* (the editor hears Escape itself, as every editing context does) */
		editor = new Editor ();
	} catch (failed_constructor&) {
		ZELT::error << _("UI: cannot setup editor") << endmsg;
		return -1;
	}

	struct P {
		ShellPage** page;
		std::string visible;
		const char* menu;
		const char* bindings;
		const char* state;
		XMLNode* settings;
		const char* failure;
	};
	P ps[] = {
		{ &editor_page, _("Editor"), "editor", "Editor", "Editor", editor_settings (), _("UI: cannot setup editor") },
		{ &mixer_page, _("Mixer"), "mixer", "Mixer", "Mixer", mixer_settings (), _("UI: cannot setup mixer") },
	};
	for (auto& p : ps) {
		try {
			{
				/* the editor's page: its mixer strip on the left, its
				 * side pane on the right; the mixer's page: its sidebar
				 * on the right */
				const VelmorWidgets::Tabbable::PaneLayout panes = p.page == &editor_page
				        ? VelmorWidgets::Tabbable::PaneLayout (VelmorWidgets::Tabbable::PaneLeft | VelmorWidgets::Tabbable::PaneRight
				                                               | VelmorWidgets::Tabbable::PaneBottom)
				        : p.page == &mixer_page ? VelmorWidgets::Tabbable::PaneLayout (VelmorWidgets::Tabbable::PaneRight | VelmorWidgets::Tabbable::AttBottom)
				                                : VelmorWidgets::Tabbable::NoPanes;
				*p.page = new ShellPage (p.visible, p.menu, p.bindings, p.state, panes);
			}
			if (p.page == &mixer_page) {
				/* the mixer tab: console strips of the session */
				Mixer_UI* m = Mixer_UI::instance ();
				mixer = m;
				Escape.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR, [m] () { m->escape (); }, this);
				(*p.page)->set_page_contents (m->contents (), [m] (XMLNode& n) { m->add_state (n); });
				ShellPage* page = *p.page;
				/* a window of its own shows the session's name; attached,
				 * detached, shown or hidden, the strips show their elements
				 * again */
				page->StateChange.connect ([m] (VelmorWidgets::Tabbable& t) {
					m->update_title ();
					m->tabbable_state_change (t);
				});
				/* its own window, the mixer's, shows the mixer's title */
				page->set_own_window_setup (X_("MixerWindow"), m, [m] (Gtk::Window&) { m->update_title (); }, &m->strip_scroller ());
				page->set_own_window_shown ([m] () { m->own_window_shown (); });
				Gtk::Widget& sidebar = m->sidebar ();
				if (Gtk::Container* parent = sidebar.get_parent ()) {
					parent->remove (sidebar);
				}
				page->content_att_right.add (sidebar);
				/* shown by its action only, not by the main window's show_all */
				page->content_att_right.set_no_show_all (true);
				/* the page's "Right" switch is "ToggleMixerList": the side
				 * follows the action, and closing the side clears it */
				if (Glib::RefPtr<Gtk::ToggleAction> list = ActionManager::get_toggle_action (X_("Mixer"), X_("ToggleMixerList"), false)) {
					list->set_tooltip (_("Show/Hide Right Panel"));
					page->right_attachment_button.set_related_action (list);
					page->showhide_att_right (list->get_active ());
					Gtk::ToggleAction* action = list.operator-> ();
					page->RightAttachmentShown.connect ([action] (bool yn) {
						if (action->get_active () != yn) {
							action->set_active (yn);
						}
					});
				}
				/* the page's bottom side is the properties pane, its "Btm"
				 * switch "ToggleMixerProps"; no window of its own, so that
				 * hiding the side or leaving the tab unmaps the pane, which
				 * then lets go of what it shows */
				Gtk::Widget& props = m->properties_row ();
				if (Gtk::Container* parent = props.get_parent ()) {
					parent->remove (props);
				}
				page->content_att_bottom.add (props);
				page->content_att_bottom.set_visible_window (false);
				page->content_att_bottom.set_no_show_all (true);
				if (Glib::RefPtr<Gtk::ToggleAction> bottom = ActionManager::get_toggle_action (X_("Mixer"), X_("ToggleMixerProps"), false)) {
					page->bottom_attachment_button.set_related_action (bottom);
					page->showhide_att_bottom (bottom->get_active ());
					Gtk::ToggleAction* action = bottom.operator-> ();
					page->BottomAttachmentShown.connect ([action] (bool yn) {
						if (action->get_active () != yn) {
							action->set_active (yn);
						}
					});
				}
			}
			if (p.page == &editor_page) {
				if (Editor* e = dynamic_cast<Editor*> (editor)) {
					(*p.page)->set_page_contents (e->contents (), [e] (XMLNode& n) {
						XMLNode& es = e->get_state ();
						for (XMLProperty const* prop : es.properties ()) {
							n.set_property (prop->name (), prop->value ());
						}
						for (XMLNode const* c : es.children ()) {
							/* the page adds its own window node */
							if (c->name () != X_("Window")) {
								n.add_child_copy (*c);
							}
						}
						delete &es;
					});
					ShellPage* page = *p.page;
					/* its own window, the editor's, shows the editor's title */
					page->set_own_window_setup (X_("EditorWindow"), e, [e] (Gtk::Window&) { e->update_title (); });
					page->set_own_window_shown ([e] () { e->own_window_shown (); });
					/* the toolbar spans the page, over both sides */
					Gtk::HBox& toolbar = e->toolbar_area ();
					if (Gtk::Container* parent = toolbar.get_parent ()) {
						parent->remove (toolbar);
					}
					page->content_header.pack_start (toolbar, false, false);
					toolbar.show ();
					page->content_header.show ();
					page->content_att_right.add (e->editor_list_column ());
					page->content_att_bottom.add (e->properties_row ());
					/* no window of its own, so that hiding the pane or leaving
					 * the tab unmaps the properties box, which then lets go of
					 * what it shows */
					page->content_att_bottom.set_visible_window (false);
					/* shown by their actions only, not by the main window's show_all */
					page->content_att_left.set_no_show_all (true);
					page->content_att_right.set_no_show_all (true);
					page->content_att_bottom.set_no_show_all (true);
					/* the attachments start as the editor's actions stand, and
					 * from then on the actions follow them */
					Glib::RefPtr<Gtk::ToggleAction> mixer = ActionManager::get_toggle_action (X_("Editor"), X_("show-editor-mixer"), false);
					Glib::RefPtr<Gtk::ToggleAction> list = ActionManager::get_toggle_action (X_("Editor"), X_("show-editor-list"), false);
					page->showhide_att_left (mixer && mixer->get_active ());
					page->showhide_att_right (list && list->get_active ());
					Glib::RefPtr<Gtk::ToggleAction> props = ActionManager::get_toggle_action (X_("Editor"), X_("show-editor-props"), false);
					page->showhide_att_bottom (props && props->get_active ());
					/* the page's "Btm" switch is the properties box's action */
					if (props) {
						page->bottom_attachment_button.set_related_action (props);
					}
					/* the page's "Left" and "Right" switches are the two actions */
					if (mixer) {
						page->left_attachment_button.set_related_action (mixer);
					}
					if (list) {
						page->right_attachment_button.set_related_action (list);
					}
					page->LeftAttachmentShown.connect ([mixer] (bool yn) {
						if (mixer && mixer->get_active () != yn) {
							mixer->set_active (yn);
						}
					});
					page->RightAttachmentShown.connect ([list] (bool yn) {
						if (list && list->get_active () != yn) {
							list->set_active (yn);
						}
					});
					page->BottomAttachmentShown.connect ([props] (bool yn) {
						if (props && props->get_active () != yn) {
							props->set_active (yn);
						}
					});
				}
			}
			if (p.settings) {
				(*p.page)->set_state (*p.settings, 0);
			}
			(*p.page)->StateChange.connect (sigc::mem_fun (*this, &VELMOR_UI::tabbable_state_change));
		} catch (failed_constructor&) {
			ZELT::error << p.failure << endmsg;
			return -1;
		}
	}

	/* the recording page, the cue page and the preferences are made when
	 * they are first needed, unless they were left in windows of their own */
	for (PageOnDemand const& d : pages_on_demand) {
		if (saved_detached (saved_page_state (_session, d.state))) {
			if (!make_page (d.menu)) {
				return -1;
			}
		} else if (d.group) {
			const std::string menu = d.menu;
			ActionManager::set_group_maker (d.group, [this, menu] () { make_page (menu); });
		}
	}

	return 0;
}

int
VELMOR_UI::setup_windows ()
{
	VELMOR::BootMessage (_("Setting up GUI"));

	tab_notebook.set_show_border (false);

	if (create_pages ()) {
		return -1;
	}

	we_have_dependents ();

	for (ShellPage* p : pages ()) {
		add_page_to_notebook (p);
	}
	_pages_in_notebook = true;

	top_packer.pack_start (menu_bar_base, false, false);
	main_vpacker.pack_start (top_packer, false, false);

	VelmorWidgets::VelmorDropShadow* spacer = Gtk::manage (new VelmorWidgets::VelmorDropShadow (VelmorWidgets::VelmorDropShadow::DropShadowLongSideOnly, 0.55f));
	spacer->set_size_request (-1, 4);
	spacer->show ();
	main_vpacker.pack_start (*spacer, false, false);
	main_vpacker.pack_start (tab_notebook, true, true);

	setup_transport ();
	build_menu_bar ();
	setup_tooltips ();

	UIConfiguration::instance ().reset_dpi ();

	UIActionsReady ();
	_ui_actions_ready = true;

	main_window.signal_delete_event ().connect (sigc::mem_fun (*this, &VELMOR_UI::main_window_delete_event));
	main_window.add (main_vpacker);
	apply_window_settings (true);

	setup_toplevel_window (main_window, "", this);
	/* however tall or wide its pages' strips and rows ask to be, the window
	 * stays within the screen's work area, and whole on it */
	WorkArea::keep_within (main_window);
	WorkArea::keep_whole_on_screen (main_window);

	main_window.show_all ();
	tab_notebook.set_show_tabs (false);

	g_signal_connect (tab_notebook.gobj (), "create-window", G_CALLBACK (tab_window_root_drop_trampoline), this);

	for (ShellPage* p : pages ()) {
		tabbable_state_change (*p);
	}
	/* a page not made yet is a tab once made: it can be shown, hidden or
	 * detached, not attached */
	for (PageOnDemand const& d : pages_on_demand) {
		if (!page_by_name (d.menu, false)) {
			if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Common", string_compose ("attach-%1", d.menu), false)) {
				act->set_sensitive (false);
			}
		}
	}

	return 0;
}

void
VELMOR_UI::we_have_dependents ()
{
	install_dependent_actions ();
	StepEntry::setup_actions_and_bindings ();
	RegionEditor::setup_actions_and_bindings ();
	setup_action_tooltips ();
	Zedor2ezu::Bindings::associate_all ();
	/* the editor scrolled by a control surface: the clocks show where it goes */
	if (editor) {
		editor->UpdateTransportClocks.connect (sigc::mem_fun (*this, &VELMOR_UI::update_transport_clocks));
	}
	for (ShellPage* p : pages ()) {
		p->refresh_bindings ();
	}
	ActionManager::load_menus (VELMOR_COMMAND_LINE::menus_file);
	if (VELMOR::Config) {
		std::function<void (std::string)> pc = [this] (std::string p) { parameter_changed (p); };
		VELMOR::Config->map_parameters (pc);
	}
}

void
VELMOR_UI::connect_dependents_to_session (VELMOR::Session* s)
{
	/* the clip editors' settings of the session's regions */
	region_ui_settings ().load (Glib::build_filename (s->path (), RegionUISettingsManager::file_name));

	/* the editor lays out the session's rows once, when every page has it
	 * and its history is back, not for each page that changes a route */
	PublicEditor::TrackListSuspension hold;

	VELMOR::BootMessage (_("Setup Editor"));
	if (editor) {
		editor->set_session (s);
	}
	if (editor_page) {
		editor_page->set_session (s);
	}
	VELMOR::BootMessage (_("Setup Mixer"));
	Mixer_UI::instance ()->set_session (s);
	for (ShellPage* p : { mixer_page, recorder_page, trigger_page_tab, preferences_page }) {
		if (p) {
			p->set_session (s);
		}
	}
	VELMOR::BootMessage (_("Reload Session History"));
	s->restore_history ("");
}

/* Nothing saved: most of the monitor, not the natural size of a window
 * whose canvas asks for little. */
bool
VELMOR_UI::main_window_size_for_screen (int& w, int& h)
{
	Glib::RefPtr<Gdk::Screen> screen = main_window.get_screen ();
	if (!screen) {
		return false;
	}
	Gdk::Rectangle mon;
	screen->get_monitor_geometry (std::max (0, screen->get_primary_monitor ()), mon);
	if (mon.get_width () <= 0 || mon.get_height () <= 0) {
		return false;
	}
	w = (int) (mon.get_width () * 0.9);
	h = (int) (mon.get_height () * 0.9);
	return true;
}

void
VELMOR_UI::size_main_window_for_screen (bool centre)
{
	int w, h;
	if (!main_window_size_for_screen (w, h)) {
		return;
	}
	main_window.set_default_size (w, h);
	if (centre) {
		main_window.set_position (Gtk::WIN_POS_CENTER);
	}
}

void
VELMOR_UI::apply_window_settings (bool with_size)
{
	XMLNode* mnode = main_window_settings ();
	if (!mnode) {
		if (with_size) {
			size_main_window_for_screen (true);
		}
		return;
	}

	if (with_size) {
		int x = -1, y = -1, w = -1, h = -1;
		mnode->get_property (X_("x"), x);
		mnode->get_property (X_("y"), y);
		mnode->get_property (X_("w"), w);
		mnode->get_property (X_("h"), h);

		if (x >= 0 && y >= 0 && w >= 0 && h >= 0) {
			main_window.set_position (Gtk::WIN_POS_NONE);
		}
		if (x >= 0 && y >= 0) {
			main_window.move (x, y);
		}
		if (w > 0 && h > 0) {
			main_window.set_default_size (w, h);
		} else {
			size_main_window_for_screen (x < 0 || y < 0);
		}
	}

	std::string current_tab;
	if (!mnode->get_property (X_("current-tab"), current_tab)) {
		current_tab = "editor";
	}

	/* (a page not made yet is made now) */
	ShellPage* page = editor_page;
	if (current_tab == "mixer" || current_tab == "preferences" || current_tab == "recorder" || current_tab == "trigger") {
		if (ShellPage* p = page_by_name (current_tab)) {
			page = p;
		}
	}

	if (page) {
		int n = tab_notebook.page_num (page->contents ());
		if (n >= 0) {
			tab_notebook.set_current_page (n);
		}
	}
}

void
VELMOR_UI::tabbable_state_change (VelmorWidgets::Tabbable& t)
{
	std::vector<std::string> insensitive;
	std::vector<std::string> sensitive;
	std::string name;

	if (ShellPage* p = dynamic_cast<ShellPage*> (&t)) {
		name = p->menu_name ();
	} else {
		return;
	}

	if (t.tabbed ()) {
		insensitive = { "attach-%1" };
		sensitive = { "show-%1", "detach-%1", "hide-%1" };
	} else if (t.tabbed_by_default ()) {
		insensitive = { "attach-%1", "hide-%1" };
		sensitive = { "show-%1", "detach-%1" };
	} else if (t.window_visible ()) {
		insensitive = { "detach-%1" };
		sensitive = { "show-%1", "attach-%1", "hide-%1" };
	} else {
		insensitive = { "detach-%1", "hide-%1" };
		sensitive = { "show-%1", "attach-%1" };
	}

	for (auto const& a : insensitive) {
		if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Common", string_compose (a, name), false)) {
			act->set_sensitive (false);
		}
	}
	for (auto const& a : sensitive) {
		if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Common", string_compose (a, name), false)) {
			act->set_sensitive (true);
		}
	}
}

/* Moves to the tabbed page before (-1) or after (+1) the current one, in the
 * pages' fixed order, wrapping around; detached pages are left out. */
void
VELMOR_UI::step_through_tabs (int direction)
{
	/* a page not made yet is a tab as soon as it is made */
	std::vector<std::string> candidates;
	for (const char* name : { "recorder", "editor", "mixer", "trigger", "preferences" }) {
		ShellPage* p = page_by_name (name, false);
		if (p ? p->tabbed () : page_on_demand (name) != nullptr) {
			candidates.push_back (name);
		}
	}
	const size_t n = candidates.size ();
	if (n < 2) {
		return;
	}
	Gtk::Widget* cur = tab_notebook.get_nth_page (tab_notebook.get_current_page ());
	for (size_t i = 0; i < n; ++i) {
		ShellPage* p = page_by_name (candidates[i], false);
		if (p && &p->contents () == cur) {
			if (ShellPage* next = page_by_name (candidates[(i + n + direction) % n])) {
				tab_notebook.set_current_page (tab_notebook.page_num (next->contents ()));
			}
			return;
		}
	}
}

void
VELMOR_UI::step_up_through_tabs ()
{
	step_through_tabs (-1);
}

void
VELMOR_UI::step_down_through_tabs ()
{
	step_through_tabs (1);
}

void
VELMOR_UI::toggle_editor_and_mixer ()
{
	if (!editor_page || !mixer_page) {
		return;
	}
	const bool et = editor_page->tabbed ();
	const bool mt = mixer_page->tabbed ();

	if (et && mt) {
		Gtk::Widget* cur = tab_notebook.get_nth_page (tab_notebook.get_current_page ());
		if (cur == &editor_page->contents ()) {
			tab_notebook.set_current_page (tab_notebook.page_num (mixer_page->contents ()));
		} else if (cur == &mixer_page->contents ()) {
			tab_notebook.set_current_page (tab_notebook.page_num (editor_page->contents ()));
		} else {
			tab_notebook.set_current_page (tab_notebook.page_num (mixer_page->contents ()));
		}
		return;
	}

	auto has_focus = [] (ShellPage* p) {
		Gtk::Window* win = p->current_toplevel ();
		if (!win || !win->get_mapped ()) {
			return false;
		}
		Gtk::Widget* f = win->get_focus ();
		return f && f->has_focus ();
	};

	if (et && !mt) {
		if (has_focus (mixer_page)) {
			editor_page->make_visible ();
		} else {
			mixer_page->make_visible ();
		}
	} else if (!et && mt) {
		if (has_focus (editor_page)) {
			mixer_page->make_visible ();
		} else {
			editor_page->make_visible ();
		}
	}
}

void
VELMOR_UI::maximise_page_space (ShellPage* page, bool yn)
{
	if (!page) {
		return;
	}
	Gtk::Window* w = page->current_toplevel ();
	if (!w) {
		return;
	}
	if (yn) {
		w->fullscreen ();
	} else {
		w->unfullscreen ();
	}
}

void
VELMOR_UI::toggle_mixer_space ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact = ActionManager::get_toggle_action (X_("Common"), X_("ToggleMaximalMixer"), false);
	if (!tact || !mixer) {
		return;
	}
	/* the mixer's own window only: in the tabs the main window stays as it is */
	if (tact->get_active ()) {
		mixer->maximise_mixer_space ();
	} else {
		mixer->restore_mixer_space ();
	}
}

void
VELMOR_UI::toggle_editing_space ()
{
	Glib::RefPtr<Gtk::ToggleAction> tact = ActionManager::get_toggle_action (X_("Common"), X_("ToggleMaximalEditor"), false);
	if (!tact) {
		return;
	}
	if (tact->get_active ()) {
		maximise_editing_space ();
	} else {
		restore_editing_space ();
	}
}

void
VELMOR_UI::maximise_editing_space ()
{
	maximise_page_space (editor_page, true);
}

void
VELMOR_UI::restore_editing_space ()
{
	maximise_page_space (editor_page, false);
}

/* A tabbed page is shown by switching the main window's notebook to it. */
static bool
present_if_tabbed (Gtk::Notebook& notebook, Gtk::Window& window, VelmorWidgets::Tabbable* t)
{
	if (!t->tabbed ()) {
		return false;
	}
	notebook.set_current_page (notebook.page_num (t->contents ()));
	window.present ();
	return true;
}

void
VELMOR_UI::key_change_tabbable_visibility (VelmorWidgets::Tabbable* t)
{
	if (!t || present_if_tabbed (tab_notebook, main_window, t)) {
		return;
	}
	if (t->fully_visible ()) {
		main_window.present ();
	} else {
		t->make_visible ();
	}
}

void
VELMOR_UI::button_change_tabbable_visibility (VelmorWidgets::Tabbable* t)
{
	if (!t || present_if_tabbed (tab_notebook, main_window, t)) {
		return;
	}
	if (t->visible ()) {
		t->hide ();
	} else {
		t->make_visible ();
	}
}

void VELMOR_UI::show_tabbable (VelmorWidgets::Tabbable* t) { if (t) t->make_visible (); }
void VELMOR_UI::hide_tabbable (VelmorWidgets::Tabbable* t) { if (t) t->make_invisible (); }
void VELMOR_UI::attach_tabbable (VelmorWidgets::Tabbable* t) { if (t) t->attach (); }
void VELMOR_UI::detach_tabbable (VelmorWidgets::Tabbable* t) { if (t) t->detach (); }

/* A page's tab dropped where no notebook is: the page goes into a window
 * of its own, which opens where it was dropped. */
GtkNotebook*
VELMOR_UI::tab_window_root_drop (GtkNotebook*, GtkWidget* w, gint x, gint y, void*)
{
	ShellPage* page = nullptr;
	for (ShellPage* p : pages ()) {
		if (GTK_WIDGET (p->contents ().gobj ()) == w) {
			page = p;
			break;
		}
	}
	if (!page) {
		return nullptr;
	}
	Gtk::Notebook* nb = page->tab_root_drop ();
	Gtk::Window* win = page->get (false);
	if (!nb || !win) {
		return nullptr;
	}
	win->move (x, y);
	/* shown as the page's window is shown everywhere else: what the page's
	 * options keep hidden there stays hidden */
	page->show_window ();
	/* the page is in its window's notebook already: the toolkit is to move
	 * nothing more (it would take the page from a notebook that no longer
	 * holds it) */
	if (page->contents ().get_parent () == nb) {
		return nullptr;
	}
	return nb->gobj ();
}

bool
VELMOR_UI::main_window_delete_event (GdkEventAny*)
{
	Glib::signal_idle ().connect (sigc::mem_fun (*this, &VELMOR_UI::idle_ask_about_quit), Glib::PRIORITY_DEFAULT_IDLE);
	return true;
}

bool
VELMOR_UI::idle_ask_about_quit ()
{
	if (!UIConfiguration::instance ().get_ask_before_closing_last_window () || (_session && _session->dirty ())) {
		finish ();
	} else {
		VelmorMessageDialog msg (string_compose (_("Quit %1?"), PROGRAM_NAME), false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_YES_NO, true);
		msg.set_default_response (Gtk::RESPONSE_YES);
		msg.set_position (UIConfiguration::instance ().get_default_window_position ());
		if (msg.run () == Gtk::RESPONSE_YES) {
			finish ();
		}
	}
	return false;
}

void
VELMOR_UI::praxel_screensizing ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	/* the scale the smallest monitor's height suggests (both in single
	 * precision: an option of 0.7 is not above a suggestion of 0.7) */
	const float suggested = ScreenSizer::instance ()->scale;
	if (!((float) ui.get_praxel_strip_scale () > suggested) || !ui.get_praxel_screen_height_warning ()) {
		return;
	}
	VelmorDialog d (_("Mixer Strip Scale"), true, false);
	d.set_position (Gtk::WIN_POS_CENTER);
	Gtk::Label* text = Gtk::manage (new Gtk::Label);
	text->set_markup (_("\nPraxel has detected that your mixer strips\nmight be too tall for your monitor resolution.\n\n"
	                    "A more suitable scale has been selected.\n\n"
	                    "You can later change this value in Preferences->Appearance.\n"));
	text->set_justify (Gtk::JUSTIFY_CENTER);
	d.get_vbox ()->pack_start (*text, true, true);
	d.add_button (_("OK, Select an appropriate mixer\nscale for me."), Gtk::RESPONSE_OK);
	d.add_button (_("Never ask me about this again;\nI'll manage it myself in\nPreferences>Appearance>Mixer"), Gtk::RESPONSE_CANCEL);
	d.show_all ();
	switch (d.run ()) {
		case Gtk::RESPONSE_OK: {
			/* in steps of 0.05, as the preferences offer it */
			const float scale = floorf (suggested * 20.f) * 0.05f;
			if (scale != (float) ui.get_praxel_strip_scale ()) {
				ui.set_praxel_strip_scale (scale);
			}
			ui.reset_dpi ();
			/* the window, grown for the taller strips, shrinks to what its
			 * pages now ask for, but no smaller than it starts on this
			 * screen */
			int w = 1, h = 1;
			main_window_size_for_screen (w, h);
			main_window.resize (w, h);
			break;
		}
		case Gtk::RESPONSE_CANCEL:
			ui.set_praxel_screen_height_warning (false);
			break;
		default:
			break;
	}
}

void
VELMOR_UI::setup_toplevel_window (Gtk::Window& window, std::string const& name, void* owner)
{
	static std::list<Glib::RefPtr<Gdk::Pixbuf>> window_icons;
	if (window_icons.empty ()) {
		for (auto n : { "Praxel-icon_16px", "Praxel-icon_22px", "Praxel-icon_32px", "Praxel-icon_48px" }) {
			Glib::RefPtr<Gdk::Pixbuf> icon = VELMOR_UI_UTILS::get_icon (n);
			if (icon) {
				window_icons.push_back (icon);
			}
		}
		if (!window_icons.empty ()) {
			Gtk::Window::set_default_icon_list (window_icons);
		}
	}

	Zedor2ezu::WindowTitle title (PROGRAM_NAME);
	if (!name.empty ()) {
		title += name;
	}
	window.set_title (title.get_string ());

	window.set_wmclass (string_compose ("%1_%2", ZELT::downcase (std::string (PROGRAM_NAME)), ZELT::downcase (name)), PROGRAM_NAME);

	window.set_flags (Gtk::CAN_FOCUS);
	window.add_events (Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);

	if (ActionManager::ui_manager) {
		window.add_accel_group (ActionManager::ui_manager->get_accel_group ());
	}

	window.signal_configure_event ().connect (sigc::mem_fun (*this, &VELMOR_UI::configure_handler), true);
	window.signal_window_state_event ().connect ([owner] (GdkEventWindowState*) { (void) owner; return false; }, true);

	window.signal_key_press_event ().connect (sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::key_event_handler), &window), false);
	window.signal_key_release_event ().connect (sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::key_event_handler), &window), false);

	if (&window == &main_window) {
		update_title ();
	}
}

/* The log window is the toolkit's own: the keys typed in it (a window manager
 * gives it the focus as it opens) go to the program's bindings, as in its
 * other windows, so that Ctrl+S saves with the log in front. */
void
VELMOR_UI::log_window_made (Gtk::Window& window)
{
	window.add_events (Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);
	if (ActionManager::ui_manager) {
		window.add_accel_group (ActionManager::ui_manager->get_accel_group ());
	}
	window.signal_key_press_event ().connect (sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::key_event_handler), &window), false);
	window.signal_key_release_event ().connect (sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::key_event_handler), &window), false);
}

bool
VELMOR_UI::tabbable_visibility_button_press (GdkEventButton* ev, std::string const& tabbable_name)
{
	if (ev->button != 3) {
		return false;
	}
	Gtk::Menu* m = dynamic_cast<Gtk::Menu*> (ActionManager::get_widget (string_compose ("/ui/%1TabbableButtonMenu", tabbable_name)));
	if (m) {
		m->popup (ev->button, ev->time);
	}
	return true;
}

/* ---- tool windows and small commands */

void
VELMOR_UI::toggle_meterbridge ()
{
	if (!meterbridge) {
		meterbridge = Meterbridge::instance ();
		/* its moves and resizes are saved with the other windows' */
		meterbridge->signal_configure_event ().connect (sigc::mem_fun (*this, &VELMOR_UI::configure_handler), true);
		meterbridge->set_session (_session);
	}

	auto bring_forward = [this] () {
		meterbridge->show_window ();
		meterbridge->present ();
		meterbridge->get_window ()->raise ();
	};

	if (!meterbridge->get_visible () || meterbridge->not_visible ()) {
		bring_forward ();
		return;
	}

	/* shown: it stays forward only while a page window it overlaps has the focus */
	auto page_over = [this] (ShellPage* p) {
		Gtk::Window* w = p ? p->get (false) : nullptr;
		return w && p->window_visible () && VELMOR_UI_UTILS::windows_overlap (w, meterbridge);
	};
	if (!page_over (editor_page) && !page_over (mixer_page)) {
		meterbridge->hide_window ();
		return;
	}
	for (ShellPage* p : { editor_page, mixer_page }) {
		Gtk::Window* w = p ? p->get (false) : nullptr;
		if (w && w->property_is_active ()) {
			bring_forward ();
			return;
		}
	}
	meterbridge->hide_window ();
}

void
VELMOR_UI::new_midi_tracer_window ()
{
	if (!ActionManager::get_action ("Common", "NewMIDITracer", false)) {
		return;
	}
	for (MidiTracer* t : _midi_tracer_windows) {
		if (!t->get_visible ()) {
			t->show_all ();
			return;
		}
	}
	MidiTracer* t = new MidiTracer;
	t->show_all ();
	_midi_tracer_windows.push_back (t);
}

void
VELMOR_UI::show_preferences_at (std::string const& page)
{
	ShellPage* p = page_by_name ("preferences");
	if (!p) {
		return;
	}
	show_tabbable (p);
	if (RCOptionEditor* rc = dynamic_cast<RCOptionEditor*> (p)) {
		rc->set_current_page (page);
	}
}

void VELMOR_UI::show_ui_prefs () { show_preferences_at (_("Appearance")); }
void VELMOR_UI::show_mixer_prefs () { show_preferences_at (_("Signal Flow")); }
void VELMOR_UI::show_plugin_prefs () { show_preferences_at (_("Plugins")); }

void
VELMOR_UI::hide_application ()
{
	Zedor2ezu::Application::instance ()->hide ();
}

void VELMOR_UI::launch_chat () {}
void VELMOR_UI::launch_tutorial () { ZELT::open_uri (PROGRAM_MANUAL_URL); }
void VELMOR_UI::launch_reference () { ZELT::open_uri (PROGRAM_SUPPORT_URL); }
void VELMOR_UI::launch_videos () { ZELT::open_uri (PROGRAM_VIDEOS_URL); }
void VELMOR_UI::launch_tracker () { ZELT::open_uri (PROGRAM_BUGS_URL); }
void VELMOR_UI::launch_website () { ZELT::open_uri (PROGRAM_WEBSITE_URL); }
void VELMOR_UI::launch_website_dev () { ZELT::open_uri (PROGRAM_DEVELOPMENT_URL); }
void VELMOR_UI::launch_forums () { ZELT::open_uri (PROGRAM_FORUMS_URL); }
void VELMOR_UI::launch_howto_report () { ZELT::open_uri (PROGRAM_HOWTO_REPORT_URL); }

void
VELMOR_UI::export_strips ()
{
	if (!_session || !editor) {
		return;
	}
	StripExportDialog d (*editor, _session);
	d.run ();
}

void
VELMOR_UI::import_strips ()
{
	if (!_session) {
		return;
	}
	StripImportDialog d (_session);
	if (d.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	/* the dialog shows the import's progress; the new strips reach the
	 * pages once, in their final order: the editor lays out its rows, and
	 * the mixer packs its strips and fills its lists, after the last one */
	PublicEditor::TrackListSuspension hold;
	Mixer_UI* m = Mixer_UI::instance ();
	/* raised until the group list is filled again below, and lowered on
	 * every way out */
	Mixer_UI::GroupRebuild regrouping (*m);
	{
		Mixer_UI::StripsArriving arriving (*m);
		VELMOR::PresentationInfo::suspend_change_signal ();
		d.do_import ();
		VELMOR::PresentationInfo::unsuspend_change_signal ();
	}
	/* the strips packed in the order the engine now gives them; a second
	 * time for the strips the first pass showed */
	m->redisplay_track_list ();
	m->redisplay_track_list ();
	/* the group list filled again with the groups the strips brought, its
	 * row changes still not the user's */
	m->route_groups_changed ();
	/* their Lua DSP plug-ins wait for the user's yes, as a session's do */
	std::string origin = d.import_origin ();
	origin[0] = g_ascii_toupper (origin[0]);
	ScriptApproval::ask_to_run_held (&main_window_ref (), _session, origin);
}

void
VELMOR_UI::show_window_of (std::string const& proxy_name)
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Window", "toggle-" + proxy_name, false);
	if (!t) {
		return;
	}
	if (!t->get_active ()) {
		/* the proxy behind the action shows the window (made on first use) */
		t->set_active (true);
	} else if (WM::ProxyBase* p = proxy (proxy_name.c_str ())) {
		/* shown already: brought forward */
		p->present ();
	}
}

void VELMOR_UI::show_plugin_manager () { show_window_of ("plugin-manager"); }
void VELMOR_UI::show_lua_window () { show_window_of ("luawindow"); }
void VELMOR_UI::show_realtime_analyzer () { show_window_of ("rtawindow"); }

void
VELMOR_UI::show_library_download_window ()
{
	/* made on first use */
	if (WM::ProxyBase* p = proxy ("library-downloader")) {
		p->present ();
	}
}

void
VELMOR_UI::popup_info (std::string const& msg, Gtk::Window* parent)
{
	/* returns at once: several messages can be open together, each goes away
	 * on its own when answered; one without a window of its own stays above */
	VelmorMessageDialog* m = parent ? new VelmorMessageDialog (*parent, msg, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false)
	                                : new VelmorMessageDialog (msg, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	m->signal_response ().connect ([m] (int) { VELMOR_UI_UTILS::delete_when_idle (m); }, true);
	/* a window group of its own: a modal dialog that is up (the message may
	 * come while one runs) does not keep it from being answered */
	Gtk::WindowGroup::create ()->add_window (*m);
	m->present ();
}

void
VELMOR_UI::request_popup (std::string msg)
{
	popup_info (msg);
}

Gtk::Menu*
VELMOR_UI::shared_popup_menu ()
{
	if (_shared_popup_menu) {
		delete _shared_popup_menu;
	}
	_shared_popup_menu = new Gtk::Menu;
	return _shared_popup_menu;
}
