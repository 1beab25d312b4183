#pragma once

/* A row that is a small page of its own: its table spans the whole width and
 * is filled by the derived row. */

#include "preferences/editor/option_editor_page.h"
#include "preferences/options/option_editor_component.h"

// The base of compound rows that lay out several widgets of their own (click,
// control surfaces, keyboard, MIDI ports, video server); owned by the editor
// it is added to, GUI thread.
class OptionEditorMiniPage : public OptionEditorComponent, public OptionEditorPage
{
public:
	OptionEditorMiniPage ();

	// the mini page's table across the whole row of the page
	void add_to_page (OptionEditorPage*) override;
	// a widget of the table (the table itself while it is empty)
	Gtk::Widget& tip_widget () override;
};
