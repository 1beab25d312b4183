/*
 * A slider row that reads and writes the plug-in scan time-out through two lambdas, which keep the
 * configuration's pointer, so the configuration must outlive the row.
 */
#include "zedor2ezu/gtk_ui.h"

#include "velmor/config/rc_configuration.h"

#include "text/i18n.h"

#include "preferences/rc/plugin_scan_timeout_slider_option.h"

PluginScanTimeOutSliderOption::PluginScanTimeOutSliderOption (VELMOR::RCConfiguration* c)
	: HSliderOption ("vst-scan-timeout", _("Scan Time Out"),
	                 [c] () { return float (c->get_plugin_scan_timeout ()); },
	                 [c] (float v) { return c->set_plugin_scan_timeout (uint32_t (v)); },
	                 1, 900, 50, 50, 1, false)
{
	_label.set_alignment (1.0, 0.5);
	_hscale.set_digits (0);
	_hscale.set_draw_value (false);
	// Mark positions are in the stored unit, tenths of a second: 150 is 15 s and 900 is 90 s, or
	// 1'30". The scale prints no number, so the marks tell the user the value.
	_hscale.add_mark (10, Gtk::POS_TOP, _("1 sec"));
	_hscale.add_mark (150, Gtk::POS_TOP, _("15 sec"));
	_hscale.add_mark (300, Gtk::POS_TOP, _("30 sec"));
	_hscale.add_mark (450, Gtk::POS_TOP, _("45 sec"));
	_hscale.add_mark (600, Gtk::POS_TOP, _("1 min"));
	_hscale.add_mark (900, Gtk::POS_TOP, _("1'30\""));
	Zedor2ezu::UI::set_tip (_hscale, _("Specify the default timeout for plugin instantiation. Plugins that require more time to load will be ignored. A value of 0 disables the timeout."));
}

void
PluginScanTimeOutSliderOption::add_to_page (OptionEditorPage* p)
{
	HSliderOption::add_to_page (p);
}
