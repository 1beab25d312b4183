#include "plugins/selector/plugin_scan_dialog.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/plugins/plugin_manager.h"

#include "zedor2ezu/gtk_ui.h"

#include "widgets/misc_widgets.h"

#include "event_loop/gui_loop.h"
#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"

using namespace VELMOR;

std::string
PluginScanDialog::format_deciseconds (int d)
{
	char buf[128];
	std::string const s = S_("seconds|s");
	std::string const m = S_("minutes|m");
	if (d < 0) {
		return "-";
	} else if (d < 100) {
		snprintf (buf, sizeof (buf), "%.1f%s", d * 0.1f, s.c_str ());
	} else if (d < 600) {
		snprintf (buf, sizeof (buf), "%.0f%s", d * 0.1f, s.c_str ());
	} else if (d < 36000) {
		snprintf (buf, sizeof (buf), "%d%s %02d%s", d / 600, m.c_str (), (d / 10) % 60, s.c_str ());
	} else {
		snprintf (buf, sizeof (buf), "%d:%02d:%.02d", d / 36000, (d / 600) % 60, (d / 10) % 60);
	}
	return buf;
}

PluginScanDialog::PluginScanDialog (bool cache_only, bool verbose, Gtk::Window* parent)
	: VelmorDialog (_("Scanning for plugins"), false, false)
	, _btn_timeout_enable (_("Auto skip unresponsive plugins"), VelmorWidgets::VelmorButton::default_elements, false)
	, _btn_cancel_all (_("Abort scanning (for all plugins)"), VelmorWidgets::VelmorButton::default_elements, false)
	, _btn_cancel_one (_("Skip this plugin"), VelmorWidgets::VelmorButton::default_elements, false)
	, _btn_size_group (Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL))
	, _cache_only (cache_only)
	, _verbose (verbose)
{
	Gtk::Table* t = Gtk::manage (new Gtk::Table (4, 2, false));
	t->attach (_message, 0, 2, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 8);
	t->attach (_timeout_info, 0, 2, 1, 2, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 0, 8);
	t->attach (_pbar, 0, 1, 2, 3, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 4, 2);
	t->attach (_btn_cancel_one, 1, 2, 2, 3, Gtk::FILL, Gtk::SHRINK, 4, 4);
	t->set_border_width (8);
	_frame.add (*t);
	_frame.set_border_width (4);
	_frame.set_shadow_type (Gtk::SHADOW_ETCHED_IN);
	Gtk::HBox* buttons = Gtk::manage (new Gtk::HBox (true));
	buttons->pack_start (_btn_timeout_enable, true, true, 4);
	buttons->pack_start (_btn_cancel_all, true, true, 4);
	_btn_size_group->add_widget (_btn_timeout_enable);
	_btn_size_group->add_widget (_btn_cancel_all);
	get_vbox ()->pack_start (_frame, true, true, 0);
	get_vbox ()->pack_start (*buttons, false, false, 0);
	get_vbox ()->show_all ();

	_message.set_alignment (0.0, 0.5);
	_timeout_info.set_alignment (0.5, 0.5);
	_timeout_info.set_justify (Gtk::JUSTIFY_CENTER);
	_timeout_info.set_markup (ZELT::string_compose ("<span weight=\"bold\">%1</span>", Glib::Markup::escape_text (_("Scan is taking a long time.\nPlease check for popup dialogs."))));
	_timeout_info.hide ();
	_pbar.set_orientation (Gtk::PROGRESS_RIGHT_TO_LEFT);
	_pbar.set_pulse_step (0.1);
	if (cache_only) {
		_pbar.hide ();
		_btn_timeout_enable.hide ();
		_btn_cancel_one.hide ();
	}
	VelmorWidgets::set_tooltip (_btn_cancel_all, _("Cancel Scanning all plugins, and close this dialog.  Your plugin list might be incomplete."));
	VelmorWidgets::set_tooltip (_btn_cancel_one, _("Cancel Scanning this plugin.  It will be Ignored in the plugin list."));
	VelmorWidgets::set_tooltip (_btn_timeout_enable, _("When enabled, scan will ignore plugins that take a long time to scan."));
	_btn_cancel_all.signal_clicked.connect (sigc::mem_fun (*this, &PluginScanDialog::cancel_scan_all));
	_btn_cancel_one.signal_clicked.connect (sigc::mem_fun (*this, &PluginScanDialog::cancel_scan_one));
	_btn_timeout_enable.signal_clicked.connect (sigc::mem_fun (*this, &PluginScanDialog::enable_scan_timeout));

	if (parent) {
		set_transient_for (*parent);
		set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
		_has_parent = true;
	}
	/* the messages come from the scanning thread: through the GUI's loop */
	PluginManager::PluginScanMessage.connect (_connections, ZELT::invalidator (*this),
	                                          std::bind (&PluginScanDialog::message_handler, this, std::placeholders::_1, std::placeholders::_2, std::placeholders::_3), gui_loop ());
	/* the ticks come from the thread that waits for the scan, which is the GUI's own when
	 * the scan was started here: handled at once, so the dialog draws while it waits */
	PluginManager::PluginScanTimeout.connect_same_thread (_connections, [this] (int v) {
		Zedor2ezu::UI* ui = Zedor2ezu::UI::instance ();
		if (ui && ui->caller_is_self ()) {
			plugin_scan_timeout (v);
		}
	});
}

PluginScanDialog::~PluginScanDialog ()
{
	_tick_timer.disconnect ();
	_linger.disconnect ();
}

void
PluginScanDialog::gui_idle ()
{
	if (_background) {
		/* the main loop runs: nothing waits in a call */
		return;
	}
	/* a bounded number of rounds, so that a busy GUI cannot hold the scan up for long */
	for (int i = 0; i < 32 && Gtk::Main::events_pending (); ++i) {
		Gtk::Main::iteration (false);
	}
	if (Zedor2ezu::UI* ui = Zedor2ezu::UI::instance ()) {
		ui->flush_pending ();
	}
}

void
PluginScanDialog::start ()
{
	PluginManager::instance ().refresh (_cache_only);
	scan_ended ();
}

void
PluginScanDialog::scan_ended ()
{
	/* what the scanning thread said at its end: it comes through the GUI's
	 * loop, which a scan over within one tick never ran meanwhile */
	gui_idle ();
}

void
PluginScanDialog::start_in_background ()
{
	_background = true;
	PluginManager& pm = PluginManager::instance ();
	/* the end of the scan: after its last message, through the same loop */
	pm.PluginListChanged.connect (_end_connection, ZELT::invalidator (*this), [this] () {
		_tick_timer.disconnect ();
		if (_lingering) {
			/* its last look stays up its moment first */
			_scan_ended = true;
		} else {
			VELMOR_UI_UTILS::delete_when_idle (this);
		}
	}, gui_loop ());
	/* no thread waits to tick: the dialog looks itself, as often */
	_tick_timer = Glib::signal_timeout ().connect ([this] () {
		keep_over_main_window ();
		plugin_scan_timeout (PluginManager::instance ().scan_tick ());
		return true;
	}, 100);
	if (!pm.start_refresh (_cache_only) && !pm.scan_running ()) {
		/* (one that ran ended meanwhile) */
		_tick_timer.disconnect ();
		VELMOR_UI_UTILS::delete_when_idle (this);
	}
}

void
PluginScanDialog::linger ()
{
	/* The scan's end stays in view a moment over the window it was started
	 * from, then the dialog goes by itself; the GUI answers meanwhile. */
	_lingering = true;
	_linger = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &PluginScanDialog::linger_over), 1500);
	if (_background) {
		/* the main loop runs: the timer ends it */
		return;
	}
	/* start() (or the owner's own rescan) waits inside the engine call for
	 * this, and the owner destroys the dialog once it returns: the loop runs
	 * here, each event handled as it comes, until the dialog has gone */
	Glib::RefPtr<Glib::MainContext> const context = Glib::MainContext::get_default ();
	while (_lingering) {
		context->iteration (true);
	}
}

bool
PluginScanDialog::linger_over ()
{
	/* (the source ends as this returns) */
	_linger = sigc::connection ();
	if (get_visible ()) {
		hide ();
	} else {
		end_linger ();
	}
	return false;
}

void
PluginScanDialog::end_linger ()
{
	if (!_lingering) {
		return;
	}
	_lingering = false;
	_linger.disconnect ();
	if (_background && _scan_ended) {
		VELMOR_UI_UTILS::delete_when_idle (this);
	}
}

void
PluginScanDialog::keep_over_main_window ()
{
	if (_over_main_window || !get_mapped ()) {
		return;
	}
	Gtk::Window* main = GUIShell::main_window ? GUIShell::main_window () : nullptr;
	if (!main || main == this || !main->get_mapped ()) {
		/* no main window yet: under the questions the start-up may be
		 * asking meanwhile, never over their buttons */
		get_window ()->lower ();
		return;
	}
	set_transient_for (*main);
	/* just over the main window, not over the windows the user opened since */
	get_window ()->restack (main->get_window (), true);
	_over_main_window = true;
}

void
PluginScanDialog::message_handler (std::string kind, std::string plugin, bool can_cancel)
{
	_timeout_info.hide ();
	if (kind == "closeme" && !get_mapped ()) {
		return;
	}
	PluginManager& pm = PluginManager::instance ();
	bool const cancelled = pm.cancelled ();
	if (kind == "closeme" || UIConfiguration::instance ().get_show_plugin_scan_window () || _verbose) {
		if (kind != "closeme") {
			_frame.set_label (kind);
			_message.set_text (_("Scanning: ") + ZELT::basename_nosuffix (plugin));
			bool const was_mapped = get_mapped ();
			show ();
			if (_background && !was_mapped) {
				_over_main_window = false;
				keep_over_main_window ();
			}
		} else {
			disable_per_plugin_interaction ();
			_connections.drop_connections ();
			_btn_cancel_all.set_sensitive (false);
			_btn_timeout_enable.set_sensitive (false);
			queue_draw ();
			if (_has_parent) {
				linger ();
			} else {
				hide ();
			}
			return;
		}
		_btn_cancel_one.set_sensitive (can_cancel && !cancelled);
		_btn_cancel_all.set_sensitive (can_cancel && !cancelled);
		gui_idle ();
	} else if (get_mapped ()) {
		hide ();
		_connections.drop_connections ();
		gui_idle ();
	}
}

void
PluginScanDialog::plugin_scan_timeout (int v)
{
	if (!get_mapped ()) {
		return;
	}
	if (v > 0) {
		int const T = (int) Config->get_plugin_scan_timeout ();
		_pbar.set_sensitive (true);
		if (T > 400 && T - v > 300) {
			_timeout_info.show ();
		}
		if (v < T) {
			_pbar.set_text (ZELT::string_compose (_("Scan timeout %1"), format_deciseconds (v)));
		} else {
			_pbar.set_text (_("Scanning"));
			_timeout_info.hide ();
		}
		_pbar.set_fraction ((float) v / (float) T);
	} else if (v < 0) {
		_pbar.set_sensitive (true);
		_pbar.set_text (ZELT::string_compose (_("Scanning since %1"), format_deciseconds (-v)));
		_pbar.pulse ();
		if (v <= -300) {
			_timeout_info.show ();
		}
	} else {
		disable_per_plugin_interaction ();
		_timeout_info.hide ();
	}
	gui_idle ();
}

void
PluginScanDialog::cancel_scan_all ()
{
	PluginManager::instance ().cancel_scan_all ();
	_btn_timeout_enable.set_sensitive (false);
}

void
PluginScanDialog::cancel_scan_one ()
{
	PluginManager::instance ().cancel_scan_one ();
	_btn_cancel_one.set_sensitive (false);
}

void
PluginScanDialog::enable_scan_timeout ()
{
	PluginManager::instance ().enable_scan_timeout ();
	_btn_timeout_enable.set_sensitive (false);
	_pbar.show ();
}

void
PluginScanDialog::disable_per_plugin_interaction ()
{
	_pbar.set_sensitive (false);
	_pbar.set_text ("");
	_pbar.set_fraction (0);
	_btn_cancel_one.set_sensitive (false);
}

void
PluginScanDialog::on_show ()
{
	if (!_background) {
		VelmorDialog::on_show ();
		return;
	}
	/* It comes and goes by itself while the program runs, the start-up
	 * splash perhaps still up: the splash neither steps back for it nor is
	 * brought back over the main window when it goes. */
	Gtk::Dialog::on_show ();
	set_ui_sensitive (true);
}

void
PluginScanDialog::on_hide ()
{
	if (!_background) {
		PluginManager::instance ().cancel_scan_all ();
		_btn_timeout_enable.set_sensitive (false);
	}
	VelmorDialog::on_hide ();
	/* closed during its last moment: it has gone already */
	end_linger ();
}

bool
PluginScanDialog::on_delete_event (GdkEventAny* ev)
{
	if (_background) {
		cancel_scan_all ();
	}
	return VelmorDialog::on_delete_event (ev);
}
