/*
 * Fills a window with check buttons in index order, then ties each one to the toggle action named
 * after its ruler. From there the action carries the state between button and editor.
 */
#include <gtkmm/stock.h>
#include <gtkmm/toggleaction.h>

#include "zedor2ezu/actions.h"

#include "text/i18n.h"

#include "editing/tempo/ruler_dialog.h"

namespace {

/* the rulers' names in the order shown */
const char* const ruler_names[RulerDialog::Rows] = {
	"minsec-ruler", "timecode-ruler", "samples-ruler", "bbt-ruler", "meter-ruler",
	"tempo-ruler", "range-ruler", "marker-ruler", "arrangement-ruler", "video-ruler",
};

/* the order the buttons are bound in */
const int bind_order[RulerDialog::Rows] = { 2, 1, 0, 3, 5, 4, 6, 7, 8, 9 };

} // namespace

RulerDialog::RulerDialog ()
	: VelmorDialog (_("Rulers"), false, false)
{
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	for (Gtk::CheckButton& b : buttons) {
		get_vbox ()->pack_start (b, true, true);
	}
	get_vbox ()->show_all ();
	// The binding order is a permutation of the rows, so no button is tied twice; the first pair
	// is buttons[2] with "toggle-samples-ruler".
	for (int n : bind_order) {
		connect_action (buttons[n], ruler_names[n]);
	}
}

void
RulerDialog::connect_action (Gtk::CheckButton& button, std::string const& ruler)
{
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (X_("Rulers"), "toggle-" + ruler, false);
	// The cast also gives an empty pointer for a null action, so this one test covers both cases
	// before act is used.
	if (Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (act)) {
		act->connect_proxy (button);
	}
}
