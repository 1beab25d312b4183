/*
 * Places option rows in a page's three-column table and marks them for the search. The placing
 * methods append at the bottom: the present row count is the new row's index, and a note takes the
 * row after it. They also create the frame that highlight and end_highlight recolour, so a row
 * without a frame ignores both calls.
 */
#include <gtkmm/alignment.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"
#include "zelt/openuri.h"

#include "widgets/misc_widgets.h"

#include "config/ui_config.h"

#include "preferences/editor/option_editor_page.h"
#include "preferences/options/option_editor_component.h"

void
OptionEditorComponent::set_note (std::string const& n)
{
	_note = n;
}

void
OptionEditorComponent::highlight ()
{
	if (_highlight_frame) {
		_highlighted = true;
		_highlight_frame->set_edge_color (UIConfiguration::instance ().color ("preference highlight"));
		_highlight_frame->queue_draw ();
	}
}

void
OptionEditorComponent::end_highlight ()
{
	if (_highlight_frame) {
		_highlighted = false;
		_highlight_frame->set_edge_color (0x00000000);
		_highlight_frame->queue_draw ();
	}
}

bool
OptionEditorComponent::highlighted () const
{
	return _highlight_frame && _highlighted;
}

VelmorWidgets::Frame*
OptionEditorComponent::make_highlight_frame (Gtk::Widget* w)
{
	/* the frame's edge is drawn only while the row is highlighted: a
	 * transparent edge colour stands for "no edge" */
	VelmorWidgets::Frame* f = Gtk::manage (new VelmorWidgets::Frame (0, false));
	f->set_edge_color (0x00000000);
	f->add (*w);
	f->show ();
	_highlight_frame = f;
	return f;
}

void
OptionEditorComponent::add_widget_to_page (OptionEditorPage* p, Gtk::Widget* w)
{
	int const n = p->table.property_n_rows ();
	// The note's row is reserved here. With n = 4 and a note the table grows to 6 rows, the widget
	// in row 4 and the note in row 5.
	p->table.resize (_note.empty () ? n + 1 : n + 2, 3);
	VelmorWidgets::Frame* f = make_highlight_frame (w);
	p->table.attach (*f, 1, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND);
	maybe_add_note (p, n + 1);
}

void
OptionEditorComponent::add_widgets_to_page (OptionEditorPage* p, Gtk::Widget* label, Gtk::Widget* control, bool /*expand*/)
{
	int const n = p->table.property_n_rows ();
	p->table.resize (_note.empty () ? n + 1 : n + 2, 3);
	// Just the label is framed, so a highlight surrounds the label and not the control.
	VelmorWidgets::Frame* f = make_highlight_frame (label);
	p->table.attach (*f, 1, 2, n, n + 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);
	// Horizontal scale 0 keeps the control at its natural width on the left; vertical scale 1 lets
	// it fill the row's height.
	Gtk::Alignment* a = Gtk::manage (new Gtk::Alignment (0, 0.5, 0, 1));
	a->add (*control);
	p->table.attach (*a, 2, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND);
	maybe_add_note (p, n + 1);
}

void
OptionEditorComponent::maybe_add_note (OptionEditorPage* p, int n)
{
	if (_note.empty ()) {
		return;
	}
	Gtk::Label* l = Gtk::manage (new Gtk::Label ());
	l->set_alignment (0, 0.5);
	// The note is inserted as markup, unescaped, so a literal ampersand or angle bracket must come
	// escaped from the caller.
	l->set_markup (ZELT::string_compose ("<i>%1</i>", _note));
	l->set_line_wrap (true);
	p->table.attach (*l, 1, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND);
	if (_note.find ("<a href=") != std::string::npos) {
		g_object_set (l->gobj (), "track-visited-links", FALSE, NULL);
		// Runs before the label's own handler: a true result ends the handling, a false one leaves
		// the link to GTK.
		l->signal_activate_link ().connect ([] (Glib::ustring const& uri) { return ZELT::open_uri (uri); }, false);
	}
}
