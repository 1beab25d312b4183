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
	f->add (_treeview);
	_treeview_packer.pack_start (*f, true, true, 0);
	_hpacker.pack_start (_treeview_packer, false, false, 4);
	_hpacker.pack_start (_notebook, false, false, 0);
	pack_start (_hpacker, true, true, 0);
	show_all ();
}
