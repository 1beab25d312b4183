/* A page that lives either as a tab of the main window's notebook or in a
 * window of its own, with optional side and bottom attachments. */
#pragma once

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/window.h>

#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"
#include "zedor2ezu/window_proxy.h"

namespace VelmorWidgets {

/* One main page of the program (editor, mixer, recorder, cue page): its contents
 * live either as a tab of the main window's notebook or in a window of its own,
 * with optional attachments left, right and below. GUI thread. The page owns its
 * contents and its own window; the notebook is the caller's. */
class Tabbable : public Zedor2ezu::WindowProxy
{
public:
	/* Which attachments the page offers: left, right and bottom, each
	 * either in a pane (resizable) or attached. */
	enum PaneLayout {
		NoPanes = 0x00,
		PaneLeft = 0x01,
		PaneRight = 0x02,
		PaneBottom = 0x04,
		AttLeft = 0x08,
		AttBottom = 0x10,
		AttRight = 0x20
	};

	/* `visible_name` is the tab's label, `nick_name` the name its saved state goes
	 * under; `top_widget` (when given) is the page's main contents */
	Tabbable (std::string const& visible_name, std::string const& nick_name, Gtk::Widget* top_widget = nullptr,
	          bool tabbed_by_default = true, PaneLayout = PaneLayout (PaneRight | PaneBottom));
	~Tabbable () override;

	/* The page's own window, made with `create`. */
	Gtk::Window* get (bool create = false) override;
	/* Makes the own window (and with `and_pack_it` moves the page into it). */
	virtual Gtk::Window* use_own_window (bool and_pack_it);
	/* The top-level window that shows the page now (null when hidden). */
	Gtk::Window* current_toplevel () const;

	/* the notebook the page belongs to; a page tabbed by default goes in at once,
	 * reorderable and detachable */
	void add_to_notebook (Gtk::Notebook& notebook);
	Gtk::Widget& contents () { return _contents; }
	std::string const& visible_name () const { return _visible_name; }

	/* In the notebook and not hidden. */
	bool tabbed () const;
	/* Whether the page belongs in the notebook (true after attach, false
	 * after detach): a hidden page is "hidden, attached by default" or
	 * "detached and hidden" by this. */
	bool tabbed_by_default () const { return _tabbed_by_default; }
	bool window_visible () const;
	bool visible () const override;
	bool fully_visible () const override;

	/* make_visible shows the page where it lives (its tab made current, or its window
	 * raised); make_invisible hides the window or the tab; change_visibility toggles */
	void make_visible ();
	void make_invisible ();
	void change_visibility ();
	/* attach moves the page back into the notebook, detach into its own window; each
	 * announces StateChange. show_window shows the own window with all the
	 * page holds (also when make_visible shows a page that lives there). */
	void attach ();
	void detach ();
	virtual void show_window ();
	void hide_tab ();
	void show_tab ();
	/* A tab dragged out of the notebook and dropped outside: the page
	 * moves into its own window; returns that window's notebook. */
	Gtk::Notebook* tab_root_drop ();

	/* Attachments. */
	void att_left_button_toggled ();
	void att_right_button_toggled ();
	void att_bottom_button_toggled ();
	virtual void showhide_att_left (bool yn);
	virtual void showhide_att_right (bool yn);
	virtual void showhide_att_bottom (bool yn);
	void show_att_left () { showhide_att_left (true); }
	void show_att_right () { showhide_att_right (true); }
	void show_att_bottom () { showhide_att_bottom (true); }
	bool att_left_visible () const { return content_att_left.get_visible (); }
	bool att_right_visible () const { return content_att_right.get_visible (); }
	/* the divider between the page and its right attachment, in pixels */
	int right_pane_position () const;
	void set_right_pane_position (int);
	bool att_bottom_visible () const { return content_att_bottom.get_visible (); }
	PaneLayout pane_layout () const { return _panelayout; }

	/* whether the page is tabbed, which attachments show, the panes' positions and
	 * (as a window proxy's) its window's place; set_state moves the page only
	 * when it is not where the state puts it, and never makes it the current
	 * tab */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	bool delete_event_handler (GdkEventAny*) override;

	/* Emitted whenever the page is attached, detached, shown or hidden. */
	sigc::signal1<void, Tabbable&> StateChange;

	/* The places the page fills. */
	Gtk::EventBox content_app_bar;
	Gtk::VBox content_header;
	Gtk::VBox content_main_top;
	Gtk::EventBox content_main;
	Gtk::EventBox content_right;
	Gtk::EventBox content_att_left;
	Gtk::EventBox content_att_right;
	Gtk::EventBox content_att_bottom;

	/* Buttons that show and hide the attachments (give them toggle
	 * actions as related actions). */
	VelmorButton left_attachment_button;
	VelmorButton right_attachment_button;
	VelmorButton bottom_attachment_button;

	/* The page's navigation, for its application bar: a preferences menu
	 * and one button for each main page (the program binds them to its
	 * page actions). */
	VelmorDropdown prefs_dropdown;
	VelmorButton recorder_button;
	VelmorButton cue_button;
	VelmorButton editor_button;
	VelmorButton mixer_button;

protected:
	void default_layout ();
	void emit_state ();

	Gtk::VBox _contents;
	Gtk::HPaned _outer_left;
	Gtk::HPaned _outer_right;
	Gtk::VPaned _center;
	Gtk::VBox _main_area;
	Gtk::HBox _main_row;
	Gtk::Notebook* _parent_notebook;
	Gtk::Notebook _own_notebook;
	std::string _visible_name;
	bool _tabbed_by_default;
	PaneLayout _panelayout;
	bool _hidden_tab;
	/* the right divider's position asked for, until the pane's next
	 * allocation has put it there */
	int _right_pane_asked = -1;
	void right_pane_allocated (Gtk::Allocation&);
	/* into the notebook (out of the own window, or its tab shown again),
	 * without making it the notebook's current page */
	void move_into_notebook ();
};

} // namespace VelmorWidgets
