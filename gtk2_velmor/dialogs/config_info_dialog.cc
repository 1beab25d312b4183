/*
 * Fills a read-only text view with the engine's build description and puts it in a scroller with a
 * Close button.
 */
#include "dialogs/config_info_dialog.h"

#include <gtkmm/stock.h>

#include "velmor/util/filesystem_paths.h"

#include "text/i18n.h"

ConfigInfoDialog::ConfigInfoDialog ()
	: VelmorDialog (_("Build Configuration"), false, false)
{
	set_border_width (12);
	_text_view.get_buffer ()->set_text (VELMOR::velmor_config_info ());
	_text_view.set_wrap_mode (Gtk::WRAP_WORD);
	_text_view.set_editable (false);
	_text_view.show ();

	_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	_scroller.set_border_width (0);
	_scroller.add (_text_view);
	// Words wrap at the view's width, so only the vertical bar is ever needed.
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_scroller.show ();
	get_vbox ()->pack_start (_scroller, true, true, 0);

	set_size_request (400, 600);
	add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_ACCEPT);

}
