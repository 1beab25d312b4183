/*
 * Saving collects the main editor's mouse mode, zoom, left edge and vertical origin as properties
 * of one node and hangs the selection's own node below them. Restoring applies each property that
 * is present and readable, then hands the child nodes to the selection.
 */
#include <cmath>

#include "zelt/string_convert.h"

#include "text/i18n.h"

#include "editing/editor/public_editor.h"
#include "editing/context/selection.h"
#include "editing/context/selection_memento.h"

XMLNode&
SelectionMemento::get_state () const
{
	XMLNode* node = new XMLNode (X_("SelectionMemento"));
	PublicEditor* ed = PublicEditor::instance ();
	if (!ed) {
		// Without an editor the bare node is returned, and set_state accepts it as having nothing
		// to restore.
		return *node;
	}
	node->set_property (X_("mouse-mode"), std::string (Editing::mousemodestrs[ed->current_mouse_mode ()]));
	node->set_property (X_("zoom"), ZELT::int64_to_string (ed->samples_per_pixel ()));
	node->set_property (X_("left-frame"), ZELT::int64_to_string (ed->leftmost_sample ()));
	node->set_property (X_("y-origin"), ZELT::double_to_string (ed->get_y_origin ()));
	node->add_child_nocopy (ed->get_selection ().get_state ());
	return *node;
}

int
SelectionMemento::set_state (XMLNode const& node, int)
{
	if (node.name () != X_("SelectionMemento")) {
		return -1;
	}
	PublicEditor* ed = PublicEditor::instance ();
	if (!ed) {
		return 0;
	}
	std::string s;
	if (node.get_property (X_("mouse-mode"), s)) {
		ed->set_mouse_mode (Editing::str2mousemode (s), true);
	}
	float zoom;
	if (node.get_property (X_("zoom"), s) && ZELT::string_to_float (s, zoom)) {
		// The text is read as a float and rounded, so 1024.6 restores 1025.
		ed->reset_zoom ((samplecnt_t) std::nearbyint (zoom));
	}
	int64_t pos;
	if (node.get_property (X_("left-frame"), s) && ZELT::string_to_int64 (s, pos)) {
		// A negative left edge such as -480 becomes 0.
		ed->reset_x_origin (pos < 0 ? 0 : pos);
	}
	double y;
	if (node.get_property (X_("y-origin"), s) && ZELT::string_to_double (s, y)) {
		ed->reset_y_origin (y);
	}
	for (XMLNode const* child : node.children ()) {
		ed->get_selection ().set_state (*child, ZELT::Stateful::current_state_version);
	}
	return 0;
}
