/*
 * Shows a bit mask as check boxes: loading ticks them from the getter's mask, and a click reads
 * the mask afresh, changes one bit and hands it to the setter.
 */
#include <gtkmm/table.h>

#include "zelt/compose.h"

#include "text/i18n.h"

#include "preferences/editor/option_editor_page.h"
#include "preferences/rc/colum_visibility_option.h"

ColumVisibilityOption::ColumVisibilityOption (std::string const& id, std::string const& name, uint32_t n_col, std::function<uint32_t ()> get, std::function<bool (uint32_t)> set)
	: Option (id, name)
	, _get (get)
	, _set (set)
	, _heading (name)
{
	for (uint32_t i = 0; i < n_col; ++i) {
		// Each column holds two actions: i = 2 gives "Column 3 (Actions 5 + 6)".
		Gtk::CheckButton* b = Gtk::manage (new Gtk::CheckButton (ZELT::string_compose (_("Column %1 (Actions %2 + %3)"), i + 1, i * 2 + 1, i * 2 + 2)));
		b->signal_toggled ().connect (sigc::bind (sigc::mem_fun (*this, &ColumVisibilityOption::column_toggled), int (i)));
		_vbox.pack_start (*b, true, true);
		_cb.push_back (b);
	}
	_vbox.show_all ();
	set_state_from_config ();
}

void
ColumVisibilityOption::set_state_from_config ()
{
	uint32_t const c = _get ? _get () : 0;
	// set_active emits toggled, which would otherwise write the option back while it is being
	// read.
	_ignore = true;
	for (size_t i = 0; i < _cb.size (); ++i) {
		_cb[i]->set_active (c & (1u << i));
	}
	_ignore = false;
}

void
ColumVisibilityOption::column_toggled (int b)
{
	if (_ignore || !_get || !_set) {
		return;
	}
	uint32_t c = _get ();
	// Other bits are kept: clearing column 0 in mask 5 leaves 4. Shifting 1u limits columns to 32.
	uint32_t const m = 1u << b;
	if (_cb[b]->get_active ()) {
		c |= m;
	} else {
		c &= ~m;
	}
	if (c != _get ()) {
		_set (c);
	}
}

void
ColumVisibilityOption::add_to_page (OptionEditorPage* p)
{
	/* a heading as the page's others, then the boxes indented as every row */
	_heading.add_to_page (p);
	add_widget_to_page (p, &_vbox);
}
