/*
 * Arranges the base editor's tree and notebook in one row of the window's vertical box, leaving
 * the space below that row for derived windows to pack into.
 */
#include <gtkmm/frame.h>

#include "preferences/editor/option_editor_window.h"

OptionEditorWindow::OptionEditorWindow (ZELT::Configuration* c, std::string const& title)
	: OptionEditor (c)
	, VelmorWindow (title)
{
	_hpacker.set_border_width (4);
	Gtk::Frame* f = Gtk::manage (new Gtk::Frame ());
	f->set_shadow_type (Gtk::SHADOW_OUT);
	f->set_border_width (0);
	f->add (_treeview);
	_treeview_packer.pack_start (*f, true, true, 0);
	_hpacker.pack_start (_treeview_packer, false, false, 0);
	_hpacker.pack_start (_notebook, true, true, 4);
	_vbox.pack_start (_hpacker, true, true, 0);
	_vbox.show_all ();
	_treeview_packer.show ();
	add (_vbox);
}
