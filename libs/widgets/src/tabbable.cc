/*
 * Implements a page that lives either as a tab in a shared notebook or in a window of its own, and
 * can move between the two. The page is _contents, and its current parent tells where it lives;
 * _hidden_tab marks a page that is still in the shared notebook but not shown. add_to_notebook ()
 * supplies the shared notebook, get () creates the window on first need, and attach () and detach
 * () move the page. Listeners learn of changes through StateChange. Around the main content sit up
 * to three attachment panes, whose visibility and divider positions are saved and restored with
 * the place of the page.
 */
#include "widgets/tabbable.h"

#include <gtkmm/toggleaction.h>

#include "zelt/xml.h"

namespace VelmorWidgets {

Tabbable::Tabbable (std::string const& visible_name, std::string const& nick_name, Gtk::Widget* top_widget,
                    bool tabbed_by_default, PaneLayout layout)
	: WindowProxy (nick_name, visible_name)
	, left_attachment_button (VelmorButton::default_elements, true)
	, right_attachment_button (VelmorButton::default_elements, true)
	, bottom_attachment_button (VelmorButton::default_elements, true)
	, _parent_notebook (nullptr)
	, _visible_name (visible_name)
	, _tabbed_by_default (tabbed_by_default)
	, _panelayout (layout)
	, _hidden_tab (false)
{
	_contents.set_name ("TabbableContents");
	default_layout ();
	if (top_widget) {
		// top_widget may be null; the main area then starts empty.
		content_main.add (*top_widget);
		top_widget->show ();
	}
	// With neither tabs nor border, the notebook that carries the page in its own window does not
	// show as a notebook.
	_own_notebook.set_show_tabs (false);
	_own_notebook.set_show_border (false);
	_outer_right.signal_size_allocate ().connect (sigc::mem_fun (*this, &Tabbable::right_pane_allocated));
}

Tabbable::~Tabbable ()
{
	if (_window) {
		/* the contents may sit in our window: take them out first */
		if (_contents.get_parent () == &_own_notebook) {
			_own_notebook.remove_page (_contents);
		}
	}
	if (_parent_notebook && _contents.get_parent () == _parent_notebook) {
		// The shared notebook is not ours, so the page leaves it before _contents is destroyed
		// with this object.
		_parent_notebook->remove_page (_contents);
	}
}

void
Tabbable::default_layout ()
{
	left_attachment_button.set_text ("Left");
	right_attachment_button.set_text ("Right");
	bottom_attachment_button.set_text ("Btm");
	left_attachment_button.set_name ("page switch button");
	right_attachment_button.set_name ("page switch button");
	bottom_attachment_button.set_name ("page switch button");

	// The nesting from outside in is: _outer_left holds the left attachment and _outer_right,
	// _outer_right holds _center and the right attachment, and _center holds the main area above
	// the bottom attachment. A side that is not in the layout is never packed.
	_main_row.pack_start (content_main, true, true);
	_main_row.pack_start (content_right, false, false);
	_main_area.pack_start (content_main_top, false, false);
	_main_area.pack_start (_main_row, true, true);

	// Either flag of a pair is enough to give the page that side.
	const bool left = _panelayout & (PaneLeft | AttLeft);
	const bool right = _panelayout & (PaneRight | AttRight);
	const bool bottom = _panelayout & (PaneBottom | AttBottom);

	// The main area takes the room gained or lost on a resize and keeps at least its requested
	// size. The attachments keep their size and may be squeezed below their request.
	_center.pack1 (_main_area, true, false);
	if (bottom) {
		_center.pack2 (content_att_bottom, false, true);
	}
	_outer_right.pack1 (_center, true, false);
	if (right) {
		_outer_right.pack2 (content_att_right, false, true);
	}
	if (left) {
		_outer_left.pack1 (content_att_left, false, true);
	}
	_outer_left.pack2 (_outer_right, true, false);

	_contents.pack_start (content_app_bar, false, false);
	_contents.pack_start (content_header, false, false);
	_contents.pack_start (_outer_left, true, true);
	_contents.show_all ();

	left_attachment_button.set_sensitive (left);
	right_attachment_button.set_sensitive (right);
	bottom_attachment_button.set_sensitive (bottom);
	left_attachment_button.set_active (left);
	right_attachment_button.set_active (right);
	bottom_attachment_button.set_active (bottom);
	// Sides without a place in the layout must read as hidden, since get_state () and the toggle
	// handlers go by get_visible () of these boxes.
	if (!left) {
		content_att_left.hide ();
	}
	if (!right) {
		content_att_right.hide ();
	}
	if (!bottom) {
		content_att_bottom.hide ();
	}
}

Gtk::Window*
Tabbable::get (bool create)
{
	// Returns null only when there is no window yet and create is false.
	if (_window || !create) {
		return _window;
	}
	Gtk::Window* w = new Gtk::Window (Gtk::WINDOW_TOPLEVEL);
	w->set_title (_visible_name);
	w->set_name (_name + "Window");
	w->add (_own_notebook);
	_own_notebook.show ();
	_window = w;
	// Runs last, when _window is assigned and already holds the own notebook.
	setup ();
	return _window;
}

Gtk::Window*
Tabbable::use_own_window (bool and_pack_it)
{
	Gtk::Window* w = get (true);
	if (and_pack_it && _contents.get_parent () != &_own_notebook) {
		// A GTK widget has one parent at a time, so the page leaves the shared notebook before it
		// is appended to the own one.
		if (_parent_notebook && _contents.get_parent () == _parent_notebook) {
			_parent_notebook->remove_page (_contents);
		}
		// From now on the page counts as one that lives in a window, so add_to_notebook () will
		// not claim it as a tab.
		_tabbed_by_default = false;
		_own_notebook.append_page (_contents, _visible_name);
		_contents.show ();
	}
	return w;
}

Gtk::Window*
Tabbable::current_toplevel () const
{
	Gtk::Widget* top = const_cast<Gtk::VBox&> (_contents).get_toplevel ();
	// For a page without a parent get_toplevel () returns the page itself, which is no window, so
	// the cast gives null. A hidden window counts as none too.
	Gtk::Window* w = dynamic_cast<Gtk::Window*> (top);
	if (!w || !w->get_visible ()) {
		return nullptr;
	}
	return w;
}

void
Tabbable::add_to_notebook (Gtk::Notebook& notebook)
{
	// Remembered even when the page is not added now, because attach () and make_visible () need
	// to know where to put it later.
	_parent_notebook = &notebook;
	if (_tabbed_by_default && !_contents.get_parent ()) {
		notebook.append_page (_contents, _visible_name);
		notebook.set_tab_reorderable (_contents, true);
		notebook.set_tab_detachable (_contents, true);
		_contents.show ();
	}
}

bool
Tabbable::tabbed () const
{
	// A hidden tab does not count as tabbed although it still sits in the notebook. Code that must
	// reach a hidden page, such as show_tab (), compares the parent instead.
	return _parent_notebook && _contents.get_parent () == _parent_notebook && !_hidden_tab;
}

bool
Tabbable::window_visible () const
{
	return _window && _contents.get_parent () == &_own_notebook && _window->get_visible ();
}

bool
Tabbable::visible () const
{
	if (tabbed ()) {
		// A tab is visible only when it is the notebook's current page; a page in its own window
		// needs only the window to be shown.
		return _parent_notebook->get_current_page () == _parent_notebook->page_num (const_cast<Gtk::VBox&> (_contents));
	}
	return window_visible ();
}

bool
Tabbable::fully_visible () const
{
	if (tabbed ()) {
		return visible () && _parent_notebook->get_mapped ();
	}
	return window_visible () && WindowProxy::fully_visible ();
}

void
Tabbable::emit_state ()
{
	StateChange (*this);
}

void
Tabbable::make_visible ()
{
	if (_parent_notebook && (_contents.get_parent () == _parent_notebook)) {
		// GtkNotebook refuses to switch to a page whose child is hidden, so the tab is shown
		// before it is made current.
		if (_hidden_tab) {
			show_tab ();
		}
		_parent_notebook->set_current_page (_parent_notebook->page_num (_contents));
		if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (_parent_notebook->get_toplevel ())) {
			// present () would also show a window that is not up yet, so it is left alone until it
			// is realized.
			if (top->get_realized ()) {
				top->present ();
			}
		}
	} else if (_contents.get_parent () == &_own_notebook && _window) {
		show_window ();
		return;
	} else if (_parent_notebook && !_contents.get_parent ()) {
		// The page has no parent yet but a notebook is known, so it becomes a tab. attach () and
		// show_window () emit the state themselves, hence the returns.
		attach ();
		return;
	} else {
		show_window ();
		return;
	}
	emit_state ();
}

void
Tabbable::make_invisible ()
{
	if (window_visible ()) {
		// The geometry is recorded while the window is still on the screen.
		save_pos_and_size ();
		_window->hide ();
	} else if (tabbed ()) {
		hide_tab ();
	}
	emit_state ();
}

void
Tabbable::change_visibility ()
{
	if (tabbed ()) {
		// A tab in front is hidden, a tab behind another is brought forward. A hidden tab fails
		// tabbed () and ends up in make_visible () below, which shows it again.
		if (_parent_notebook->get_current_page () == _parent_notebook->page_num (_contents)) {
			hide_tab ();
		} else {
			make_visible ();
		}
		emit_state ();
		return;
	}
	if (window_visible ()) {
		make_invisible ();
	} else {
		make_visible ();
	}
}

void
Tabbable::hide_tab ()
{
	if (tabbed ()) {
		// The page stays in the notebook and keeps its position; GTK leaves out the tab of a
		// hidden child. The flag is set before listeners are told, so tabbed () already answers
		// false to them.
		_contents.hide ();
		_hidden_tab = true;
		emit_state ();
	}
}

void
Tabbable::show_tab ()
{
	if (_parent_notebook && _contents.get_parent () == _parent_notebook) {
		// Only brings the tab back; the current page stays as it is.
		_contents.show ();
		_hidden_tab = false;
		emit_state ();
	}
}

void
Tabbable::attach ()
{
	if (!_parent_notebook) {
		return;
	}
	if (tabbed ()) {
		make_visible ();
		return;
	}
	// Also reached for a hidden tab, which tabbed () reports as not tabbed; the move then just
	// shows the page again.
	move_into_notebook ();
	_parent_notebook->set_current_page (_parent_notebook->page_num (_contents));
	emit_state ();
}

void
Tabbable::move_into_notebook ()
{
	// Needs _parent_notebook to be set; attach () and set_state () test it before calling. It
	// neither selects the page nor emits the state, so the caller decides on both.
	if (_window && _contents.get_parent () == &_own_notebook) {
		save_pos_and_size ();
		_own_notebook.remove_page (_contents);
		_window->hide ();
	}
	// False for a hidden tab, which is already in this notebook and must not be appended twice.
	if (_contents.get_parent () != _parent_notebook) {
		_parent_notebook->append_page (_contents, _visible_name);
		_parent_notebook->set_tab_reorderable (_contents, true);
		_parent_notebook->set_tab_detachable (_contents, true);
	}
	_hidden_tab = false;
	/* where the page lives now is where it belongs */
	_tabbed_by_default = true;
	_contents.show ();
}

void
Tabbable::detach ()
{
	use_own_window (true);
	_hidden_tab = false;
	show_window ();
}

void
Tabbable::show_window ()
{
	Gtk::Window* w = use_own_window (true);
	_contents.show ();
	w->show_all ();
	w->present ();
	emit_state ();
}

Gtk::Notebook*
Tabbable::tab_root_drop ()
{
	// Moves the page into the own notebook and hands that back, without showing or presenting the
	// window.
	use_own_window (true);
	_hidden_tab = false;
	emit_state ();
	return &_own_notebook;
}

bool
Tabbable::delete_event_handler (GdkEventAny* ev)
{
	/* closing the own window hides the page, it keeps its window */
	if (_window) {
		save_pos_and_size ();
		_window->hide ();
	}
	emit_state ();
	// True stops GTK from destroying the window, so it can be shown again later with the page
	// still in it.
	return true;
}

/* ---------------------------------------------------------------- attachments */

static bool
toggle_state_from (VelmorButton& b, bool current)
{
	// A linked toggle action already carries the new state, so that is used. Without one the cast
	// gives null, and the pane simply flips: visible now means hide.
	Glib::RefPtr<Gtk::ToggleAction> ta = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (b.get_related_action ());
	if (ta) {
		return ta->get_active ();
	}
	return !current;
}

void
Tabbable::att_left_button_toggled ()
{
	showhide_att_left (toggle_state_from (left_attachment_button, content_att_left.get_visible ()));
}

void
Tabbable::att_right_button_toggled ()
{
	showhide_att_right (toggle_state_from (right_attachment_button, content_att_right.get_visible ()));
}

void
Tabbable::att_bottom_button_toggled ()
{
	showhide_att_bottom (toggle_state_from (bottom_attachment_button, content_att_bottom.get_visible ()));
}

void
Tabbable::showhide_att_left (bool yn)
{
	if (!(_panelayout & (PaneLeft | AttLeft))) {
		return;
	}
	yn ? content_att_left.show () : content_att_left.hide ();
	// A button with an action takes its look from that action; only one without is set here.
	if (!left_attachment_button.get_related_action ()) {
		left_attachment_button.set_active (yn);
	}
}

void
Tabbable::showhide_att_right (bool yn)
{
	if (!(_panelayout & (PaneRight | AttRight))) {
		return;
	}
	yn ? content_att_right.show () : content_att_right.hide ();
	if (!right_attachment_button.get_related_action ()) {
		right_attachment_button.set_active (yn);
	}
}

void
Tabbable::showhide_att_bottom (bool yn)
{
	if (!(_panelayout & (PaneBottom | AttBottom))) {
		return;
	}
	yn ? content_att_bottom.show () : content_att_bottom.hide ();
	if (!bottom_attachment_button.get_related_action ()) {
		bottom_attachment_button.set_active (yn);
	}
}

/* ---------------------------------------------------------------- state */

int
Tabbable::right_pane_position () const
{
	return const_cast<Gtk::HPaned&> (_outer_right).get_position ();
}

void
Tabbable::set_right_pane_position (int pos)
{
	// A negative position is ignored. The position is applied at once and also kept for
	// right_pane_allocated (), which restores it if the next allocation moves the divider.
	if (pos >= 0) {
		_outer_right.set_position (pos);
		_right_pane_asked = pos;
	}
}

void
Tabbable::right_pane_allocated (Gtk::Allocation&)
{
	/* A paned whose first side takes the room moves its divider by the
	 * change of its width. A position asked for before the page's left
	 * side filled (the editor's strip coming with the session that saved
	 * it) was meant for the width the page has now: it is put back once,
	 * so a width the pane cannot give still ends at the nearest it can. */
	if (_right_pane_asked < 0) {
		return;
	}
	int const pos = _right_pane_asked;
	// Cleared before set_position (), which causes another allocation: that one must find nothing
	// left to do. If 800 was asked for and the divider slid to 700, it goes back to 800 once, and
	// later moves are left alone.
	_right_pane_asked = -1;
	if (_outer_right.get_position () != pos) {
		_outer_right.set_position (pos);
	}
}

XMLNode&
Tabbable::get_state () const
{
	XMLNode& node = WindowProxy::get_state ();
	// A hidden tab is saved as not tabbed, since tabbed () excludes it.
	node.set_property ("tabbed", tabbed ());
	node.set_property ("att-left", content_att_left.get_visible ());
	node.set_property ("att-right", content_att_right.get_visible ());
	node.set_property ("att-bottom", content_att_bottom.get_visible ());
	node.set_property ("left-pane", const_cast<Gtk::HPaned&> (_outer_left).get_position ());
	node.set_property ("right-pane", const_cast<Gtk::HPaned&> (_outer_right).get_position ());
	node.set_property ("bottom-pane", const_cast<Gtk::VPaned&> (_center).get_position ());
	return node;
}

int
Tabbable::set_state (XMLNode const& node, int version)
{
	int ret = WindowProxy::set_state (node, version);
	XMLNode const* own = &node;
	// The node is either this page's own "Window" node or a parent holding several, from which the
	// one with our name is picked. If none matches, the properties are read from the given node
	// itself.
	if (node.name () != "Window") {
		for (XMLNode const* c : node.children ("Window")) {
			std::string n;
			if (c->get_property ("name", n) && n == _name) {
				own = c;
				break;
			}
		}
	}
	bool b;
	int pos;
	// A property that is absent leaves its pane as it is; b and pos are used only after a
	// successful read.
	if (own->get_property ("att-left", b)) {
		showhide_att_left (b);
	}
	if (own->get_property ("att-right", b)) {
		showhide_att_right (b);
	}
	if (own->get_property ("att-bottom", b)) {
		showhide_att_bottom (b);
	}
	if (own->get_property ("left-pane", pos) && pos >= 0) {
		_outer_left.set_position (pos);
	}
	if (own->get_property ("right-pane", pos) && pos >= 0) {
		// Goes through the setter, so the position is also restored after the next allocation.
		set_right_pane_position (pos);
	}
	if (own->get_property ("bottom-pane", pos) && pos >= 0) {
		_center.set_position (pos);
	}
	/* The page goes where the state says it lived, and only when it is
	 * not there already: a state applied again (each session brings its
	 * own) neither brings the page's tab to the front nor raises its
	 * window. A page moved back into the notebook takes its place among
	 * the tabs; the tab shown stays the one shown. */
	if (own->get_property ("tabbed", b)) {
		if (b) {
			// Before add_to_notebook () has run there is no notebook to move into, and the page
			// stays where it is.
			if (_parent_notebook && !tabbed ()) {
				move_into_notebook ();
				emit_state ();
			}
		} else if (_visible && !window_visible ()) {
			// Only a page that counts as visible gets its window opened.
			detach ();
		}
	}
	return ret;
}

} // namespace VelmorWidgets
