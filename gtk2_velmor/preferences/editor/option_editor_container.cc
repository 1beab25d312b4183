/*
 * Nests the base editor's tree and notebook in scrollers and packs them side by side, with the
 * pages taking the spare width.
 */
#include <gtkmm/frame.h>

#include "preferences/editor/option_editor_container.h"

OptionEditorContainer::OptionEditorContainer (ZELT::Configuration* c)
	: OptionEditor (c)
	, Gtk::VBox (false, 0)
{
	set_border_width (4);
	Gtk::Frame* f = Gtk::manage (new Gtk::Frame ());
	f->set_shadow_type (Gtk::SHADOW_OUT);
	f->set_border_width (0);
	// No horizontal scrolling: the tree's column gets the width its names ask for, and just the
	// height scrolls.
	_tree_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_tree_scroller.add (_treeview);
	f->add (_tree_scroller);
	_treeview_packer.pack_start (*f, true, true, 0);
	_hpacker.pack_start (_treeview_packer, false, false, 4);
	_page_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_page_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	_page_scroller.add (_notebook);
	_hpacker.pack_start (_page_scroller, true, true, 0);
	pack_start (_hpacker, true, true, 0);
	show_all ();
}
