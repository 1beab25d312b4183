#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "zelt/openuri.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/config/runtime_profile.h"
#include "velmor/plugins/lv2_plugin.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/cairo_theme.h"
#include "zedor2ezu/application.h"
#include "zedor2ezu/keyboard.h"

#include "event_loop/timers.h"
#include "config/ui_config.h"

#include "program/program.h"
#include "app/ui/velmor_ui.h"
#include "preferences/session/session_option_editor.h"

using namespace std;

namespace {

/* a double click of the first button */
bool
left_double_click (GdkEventButton const* ev)
{
	return ev->type == GDK_2BUTTON_PRESS && ev->button == 1;
}

} // namespace

void
VELMOR_UI::build_menu_bar ()
{
	menu_bar = dynamic_cast<Gtk::MenuBar*> (ActionManager::get_widget (X_("/Main")));
	if (menu_bar) {
		menu_bar->set_name (X_("MainMenuBar"));
	}
	/* Window > Detach lists the pages by name (their actions' own label,
	 * "Detach", reads right in each page's own menu) */
	struct DetachEntry {
		const char* word;
		const char* name;
	};
	const DetachEntry detach_entries[] = {
		{ "editor", N_("Editor") }, { "mixer", N_("Mixer") }, { "recorder", N_("Recorder") }, { "trigger", N_("Cues") }, { "preferences", N_("Preferences") },
	};
	for (DetachEntry const& d : detach_entries) {
		const std::string path = std::string (X_("/ui/Main/WindowMenu/DetachMenu/detach-")) + d.word;
		if (Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget (path))) {
			gtk_activatable_set_use_action_appearance (GTK_ACTIVATABLE (mi->gobj ()), FALSE);
			mi->set_label (_(d.name));
		}
	}

	Gtk::EventBox* ev = Gtk::manage (new Gtk::EventBox);
	ev->set_name (X_("MainMenuBar"));
	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox (false, 0));
	hbox->set_border_width (2);
	ev->add (*hbox);

	Gtk::EventBox* dsp_box = Gtk::manage (new Gtk::EventBox);
	Gtk::EventBox* pdc_box = Gtk::manage (new Gtk::EventBox);
	Gtk::EventBox* path_box = Gtk::manage (new Gtk::EventBox);
	Gtk::EventBox* name_box = Gtk::manage (new Gtk::EventBox);
	Gtk::EventBox* audio_box = Gtk::manage (new Gtk::EventBox);
	Gtk::EventBox* format_box = Gtk::manage (new Gtk::EventBox);
	Gtk::EventBox* latency_box = Gtk::manage (new Gtk::EventBox);
	Gtk::EventBox* timecode_box = Gtk::manage (new Gtk::EventBox);

	for (Gtk::EventBox* b : { dsp_box, pdc_box, path_box, name_box, audio_box, format_box, latency_box, timecode_box }) {
		b->set_name (X_("MainMenuBar"));
	}

	dsp_box->add (dsp_load_label);
	pdc_box->add (pdc_info_label);
	path_box->add (session_path_label);
	name_box->add (snapshot_name_label);
	audio_box->add (sample_rate_label);
	format_box->add (format_label);
	latency_box->add (latency_info_label);
	timecode_box->add (timecode_format_label);

	/* the indicators' style names, and which of them show markup */
	struct StyledLabel {
		Gtk::Label* label;
		const char* name;
		bool markup;
	};
	const StyledLabel styled[] = {
		{ &wall_clock_label, X_("WallClock"), true },
		{ &timecode_format_label, X_("Timecode"), true },
		{ &peak_thread_work_label, X_("PeakThreadWork"), true },
		{ &sample_rate_label, X_("SampleRate"), true },
		{ &format_label, X_("Format"), true },
		{ &session_path_label, X_("Path"), false },
		{ &snapshot_name_label, X_("Name"), false },
	};
	for (StyledLabel const& s : styled) {
		s.label->set_name (s.name);
		if (s.markup) {
			s.label->set_use_markup ();
		}
	}

	use_menubar_as_top_menubar ();

	if (menu_bar) {
		menu_hbox.pack_start (*menu_bar, false, false);
	}

	hbox->pack_end (error_alert_button, false, false, 2);
	hbox->pack_end (wall_clock_label, false, false, 10);
	hbox->pack_end (*dsp_box, false, false, 6);
	hbox->pack_end (disk_space_label, false, false, 6);
	hbox->pack_end (*audio_box, false, false, 6);
	hbox->pack_end (*timecode_box, false, false, 6);
	hbox->pack_end (*pdc_box, false, false, 6);
	hbox->pack_end (*latency_box, false, false, 6);
	hbox->pack_end (*format_box, false, false, 6);
	hbox->pack_end (peak_thread_work_label, false, false, 6);
	hbox->pack_end (*name_box, false, false, 6);
	hbox->pack_end (*path_box, false, false, 6);

	menu_hbox.pack_end (*ev, true, true, 2);

	/* the indicators never widen the window: their area asks for no width
	 * of its own, and an indicator that does not fit in what the menus
	 * leave (packed from the right, so the leftmost go first) is not drawn
	 * rather than drawn cut off. Nor do they make the row taller than the
	 * menus: the DSP load's monospace face can have a taller line than the
	 * menus' font, and every pixel of the row is taken from the pages. */
	ev->signal_size_request ().connect ([this] (Gtk::Requisition* r) {
		r->width = 0;
		if (menu_bar && menu_bar->get_visible ()) {
			r->height = std::min (r->height, menu_bar->size_request ().height);
		}
	}, true);
	ev->signal_size_allocate ().connect ([hbox] (Gtk::Allocation&) {
		for (Gtk::Widget* w : hbox->get_children ()) {
			w->set_child_visible (w->get_allocation ().get_x () >= 0);
		}
	}, true);
	menu_bar_base.set_name (X_("MainMenuBar"));
	menu_bar_base.add (menu_hbox);

	/* the small-screen profile (chosen at start-up, from the screen or
	 * asked for) hides the wider items by default */
	const bool small_screen = VELMOR::Profile && VELMOR::Profile->get_small_screen ();

	status_bar_visibility.add (&session_path_label, X_("Path"), _("Path to Session"), false);
	status_bar_visibility.add (&snapshot_name_label, X_("Name"), _("Snapshot Name and Modified Indicator"), false);
	status_bar_visibility.add (&peak_thread_work_label, X_("Peakfile"), _("Active Peak-file Work"), false);
	status_bar_visibility.add (&format_label, X_("Format"), _("File Format"), false);
	status_bar_visibility.add (&latency_info_label, X_("Latency"), _("Total I/O Latency"), !small_screen);
	status_bar_visibility.add (&pdc_info_label, X_("PDC"), _("Plugin Latency"), !small_screen);
	status_bar_visibility.add (&timecode_format_label, X_("TCFormat"), _("Timecode Format"), false);
	status_bar_visibility.add (&sample_rate_label, X_("Audio"), _("Audio"), true);
	status_bar_visibility.add (&disk_space_label, X_("Disk"), _("Disk Space"), !small_screen);
	status_bar_visibility.add (&dsp_load_label, X_("DSP"), _("DSP"), true);

	ev->signal_button_press_event ().connect (sigc::mem_fun (status_bar_visibility, &VisibilityGroup::button_press_event));
	dsp_box->signal_button_press_event ().connect (sigc::mem_fun (*this, &VELMOR_UI::xrun_button_press), false);
	dsp_box->signal_button_release_event ().connect (sigc::mem_fun (*this, &VELMOR_UI::xrun_button_release), false);
	path_box->signal_button_press_event ().connect (sigc::mem_fun (*this, &VELMOR_UI::path_button_press), false);
	name_box->signal_button_press_event ().connect (sigc::mem_fun (*this, &VELMOR_UI::path_button_press), false);
	audio_box->signal_button_press_event ().connect (sigc::mem_fun (*this, &VELMOR_UI::audio_button_press), false);
	format_box->signal_button_press_event ().connect (sigc::mem_fun (*this, &VELMOR_UI::format_button_press), false);
	timecode_box->signal_button_press_event ().connect (sigc::mem_fun (*this, &VELMOR_UI::timecode_button_press), false);

	session_path_label.set_tooltip_text (_("Double click to open session folder."));
	/* only what a double click really opens is promised */
	if (has_window ("session-options-editor")) {
		format_label.set_tooltip_text (_("Double click to edit audio file format."));
		timecode_format_label.set_tooltip_text (_("Double click to change timecode settings."));
	}
	sample_rate_label.set_tooltip_text (_("Double click to show audio/midi setup."));

	/* the wall clock is kept current (it would otherwise stay empty) */
	update_wall_clock ();
	wall_clock_connection.disconnect ();
	wall_clock_connection = Timers::second_connect (sigc::mem_fun (*this, &VELMOR_UI::update_wall_clock));

	status_bar_visibility.update ();
}

void
VELMOR_UI::use_menubar_as_top_menubar ()
{
	Zedor2ezu::Application* app = Zedor2ezu::Application::instance ();

	if (Gtk::Widget* w = ActionManager::get_widget (X_("/ui/Main/Session/Quit"))) {
		w->hide ();
	}

	int group = app->add_app_menu_group ();
	if (Gtk::Widget* w = ActionManager::get_widget (X_("/ui/Main/Session/toggle-about"))) {
		app->add_app_menu_item (group, w);
	}
	if (Gtk::Widget* w = ActionManager::get_widget (X_("/ui/Main/Edit/menu-show-preferences"))) {
		app->add_app_menu_item (group, w);
	}

	if (menu_bar) {
		app->set_menu_bar (*menu_bar);
	}
}

void
VELMOR_UI::setup_action_tooltips ()
{
	/* looked up quietly: the monitor section's actions come with the mixer */
	struct Tip {
		const char* group;
		const char* name;
		const char* tip;
	};
	const Tip tips[] = {
		{ "Transport", "TogglePunchIn", N_("Start recording at auto-punch start") },
		{ "Transport", "TogglePunchOut", N_("Stop recording at auto-punch end") },
		{ "Transport", "ToggleAutoReturn", N_("Return to last playback start when stopped") },
		{ "Transport", "ToggleFollowEdits", N_("Playhead follows Range tool clicks, and Range selections") },
		{ "Main", "cancel-solo", N_("When active, something is soloed.\nClick to de-solo everything") },
		{ "Monitor Section", "monitor-dim-all", N_("Monitor section dim output") },
		{ "Monitor Section", "monitor-mono", N_("Monitor section mono output") },
		{ "Monitor Section", "monitor-cut-all", N_("Monitor section mute output") },
	};
	for (auto const& t : tips) {
		if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (t.group, t.name, false)) {
			act->set_tooltip (_(t.tip));
		}
	}
}

/* The xrun count is reset by a double click, or by a click of the first
 * button with the tertiary modifier held (taken on its release). */
bool
VELMOR_UI::xrun_button_press (GdkEventButton* ev)
{
	const bool reset = left_double_click (ev)
	                   || (ev->type == GDK_BUTTON_RELEASE && ev->button == 1 && Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::TertiaryModifier));
	if (reset && _session) {
		_session->reset_xrun_count ();
		update_cpu_load ();
	}
	return reset;
}

bool
VELMOR_UI::xrun_button_release (GdkEventButton* ev)
{
	return xrun_button_press (ev);
}

bool
VELMOR_UI::path_button_press (GdkEventButton* ev)
{
	const bool open = left_double_click (ev);
	if (open && _session) {
		ZELT::open_folder (_session->path ());
	}
	return open;
}

bool
VELMOR_UI::audio_button_press (GdkEventButton* ev)
{
	return present_on_double_click (ev, "audio-midi-setup", false);
}

/* A double click on a status indicator opens the window that sets what it
 * shows; the session's own settings need a session. */
bool
VELMOR_UI::present_on_double_click (GdkEventButton* ev, const char* proxy_name, bool needs_session)
{
	/* an indicator whose window is not built yet opens nothing */
	if (!has_window (proxy_name)) {
		return false;
	}
	const bool open = left_double_click (ev);
	if (open && (_session || !needs_session)) {
		if (WM::ProxyBase* p = proxy (proxy_name)) {
			p->present ();
		}
	}
	return open;
}

/* the session's properties, on the page of what the indicator shows */
static void
show_session_properties_page (WM::ProxyBase* p, std::string const& page)
{
	if (SessionOptionEditor* e = p ? dynamic_cast<SessionOptionEditor*> (p->get (false)) : nullptr) {
		e->set_current_page (page);
	}
}

bool
VELMOR_UI::format_button_press (GdkEventButton* ev)
{
	bool const r = present_on_double_click (ev, "session-options-editor", true);
	if (r) {
		show_session_properties_page (proxy ("session-options-editor"), _("Media"));
	}
	return r;
}

bool
VELMOR_UI::timecode_button_press (GdkEventButton* ev)
{
	bool const r = present_on_double_click (ev, "session-options-editor", true);
	if (r) {
		show_session_properties_page (proxy ("session-options-editor"), _("Timecode"));
	}
	return r;
}

void
VELMOR_UI::on_theme_changed ()
{
	/* what the engine gives the plug-ins' own GUIs follows the theme */
	UIConfiguration& ui = UIConfiguration::instance ();
	VELMOR::set_global_ui_scale_factor (ui.get_ui_scale ());
	VELMOR::LV2Plugin::_ui_background_color = ui.color ("gtk_background");
	VELMOR::LV2Plugin::_ui_foreground_color = ui.color ("gtk_foreground");
	VELMOR::LV2Plugin::_ui_contrasting_color = ui.color ("theme:contrasting clock");
	VELMOR::LV2Plugin::_ui_style_boxy = ui.get_boxy_buttons ();
	VELMOR::LV2Plugin::_ui_style_flat = ui.get_flat_buttons ();
}

void
VELMOR_UI::set_flat_buttons ()
{
	Zedor2ezu::CairoTheme::set_flat_buttons (UIConfiguration::instance ().get_flat_buttons ());
}
