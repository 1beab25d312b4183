#pragma once

/* The "Sources" page of the editor's side pane: the session's recorded and
 * imported files, one row each. Files dropped on it are imported (or used
 * where they are); picking rows selects on the timeline every region that
 * uses their sources; BackSpace or the context menu removes the selected
 * sources, or only their regions, once confirmed. GUI thread only. */

#include <memory>
#include <string>

#include "editing/editor/editor_component.h"
#include "editing/lists/source_list_base.h"

/* Made by the editor with its side pane and deleted with the editor. */
class EditorSources : public EditorComponent, public SourceListBase
{
public:
	explicit EditorSources (Editor&);
	~EditorSources () override {}

	void init ();

	void drag_data_received (Glib::RefPtr<Gdk::DragContext> const&, int x, int y, Gtk::SelectionData const&, guint info, guint time);
	void selection_changed ();
	void show_context_menu (int button, int time);
	/* asks "Remove selected Sources" and acts on the answer */
	void remove_selected_sources ();
	void recover_selected_sources ();

	bool key_press (GdkEventKey*) override;
	bool button_press (GdkEventButton*) override;

	/* the choice the removal acts on, as the dialog answered it; for the
	 * removal without a dialog (tests, scripts) */
	void remove_selected_sources (int choice);

private:
	/* adds to the timeline selection every region using the source */
	void select_regions_using (std::shared_ptr<VELMOR::Source> const&);
};
