/*
 * Builds a dialog whose Close click only hides it; the object lives on until its owner deletes it.
 */
#include "panners/panner_editor.h"

#include <gtkmm/button.h>

#include "text/i18n.h"

PannerEditor::PannerEditor (std::string title)
	: VelmorDialog (title, false, false)
{
	Gtk::Button* b = add_button (_("Close"), Gtk::RESPONSE_CANCEL);
	b->signal_clicked ().connect (sigc::mem_fun (*this, &PannerEditor::close_button_clicked));
}

void
PannerEditor::close_button_clicked ()
{
	hide ();
}
