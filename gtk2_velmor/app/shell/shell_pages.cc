#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"

#include "velmor/session/session.h"

#include "program/program.h"
#include "app/ui/velmor_ui.h"
#include "app/shell/shell_pages.h"
#include "transport/application_bar.h"

ShellPage::ShellPage (std::string const& visible_name, std::string const& menu_name, std::string const& binding_set,
                      std::string const& state_name, VelmorWidgets::Tabbable::PaneLayout panes)
	: PraxelTabbable (visible_name, menu_name, nullptr, true, panes)
	, _menu_name (menu_name)
	, _binding_set (binding_set)
	, _state_name (state_name)
{
	_title.set_markup (string_compose ("<span size=\"large\">%1</span>", visible_name));
	_title.set_name (menu_name + "-title");
	_session_info.set_name (menu_name + "-session");
	content_main_top.pack_start (_title, false, false, 12);
	content_main_top.pack_start (_session_info, false, false, 6);
	_title.show ();
	_session_info.show ();
	content_main_top.show ();
	content_main.show ();
	/* every main page shows the transport bar, with the buttons that lead
	 * to the other pages: made as the page first shows (before its
	 * widgets are mapped), as most pages are not shown at a start */
	content_app_bar.show ();
	contents ().signal_map ().connect ([this] () { make_application_bar (); }, false);
	refresh_bindings ();
}

ApplicationBar*
ShellPage::application_bar () const
{
	const_cast<ShellPage*> (this)->make_application_bar ();
	return _application_bar.get ();
}

void
ShellPage::make_application_bar ()
{
	if (_application_bar) {
		return;
	}
	_application_bar.reset (new ApplicationBar);
	content_app_bar.add (*_application_bar);
	setup_application_bar (*_application_bar);
	/* what the main window's show_all showed of a bar made with the page
	 * (the bar keeps out of it what it shows only on demand) */
	_application_bar->show_all ();
	if (_session) {
		_application_bar->set_session (_session);
	}
}

ShellPage::~ShellPage ()
{
	if (_application_bar) {
		content_app_bar.remove ();
	}
}

Gtk::Window*
ShellPage::get (bool create)
{
	Gtk::Window* const before = PraxelTabbable::get (false);
	Gtk::Window* const w = PraxelTabbable::get (create);
	if (w && !before) {
		set_up_own_window (*w);
	}
	return w;
}

Gtk::Window*
ShellPage::use_own_window (bool and_pack_it)
{
	Gtk::Window* const before = PraxelTabbable::get (false);
	Gtk::Window* const w = PraxelTabbable::use_own_window (and_pack_it);
	/* (a window made now was set up by `get`; the page is in it only now) */
	if (w && !before && _own_window_first_focus && !w->get_focus () && _own_window_first_focus->is_ancestor (*w)) {
		_own_window_first_focus->grab_focus ();
	}
	return w;
}

void
ShellPage::show_window ()
{
	PraxelTabbable::show_window ();
	if (_own_window_shown) {
		_own_window_shown ();
	}
}

void
ShellPage::set_own_window_setup (std::string const& style_name, void* owner, std::function<void (Gtk::Window&)> made, Gtk::Widget* first_focus)
{
	_own_window_style = style_name;
	_own_window_owner = owner;
	_own_window_made = made;
	_own_window_first_focus = first_focus;
}

void
ShellPage::set_up_own_window (Gtk::Window& w)
{
	if (!_own_window_style.empty ()) {
		w.set_name (_own_window_style);
	}
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->setup_toplevel_window (w, visible_name (), _own_window_owner ? _own_window_owner : this);
	} else {
		w.set_title (visible_name ());
	}
	w.signal_event ().connect (sigc::bind (sigc::ptr_fun (&Zedor2ezu::Keyboard::catch_user_event_for_pre_dialog_focus), &w));
	/* the sets the page's keys are looked up in now (contents that carry
	 * their own may have changed them since they came) */
	refresh_bindings ();
	Zedor2ezu::set_widget_bindings (w, _bindings, X_("velmor-bindings"));
	if (_own_window_made) {
		_own_window_made (w);
	}
}

void
ShellPage::refresh_bindings ()
{
	_bindings.clear ();
	/* contents that carry binding sets of their own (the editor's: its
	 * shared sets and its own) give the page those, in their order */
	if (_page_contents) {
		if (Zedor2ezu::BindingSet const* own = Zedor2ezu::get_widget_bindings (*_page_contents, "velmor-bindings")) {
			_bindings = *own;
		}
	}
	if (_bindings.empty () && !_binding_set.empty ()) {
		if (Zedor2ezu::Bindings* b = Zedor2ezu::Bindings::get_bindings (_binding_set)) {
			_bindings.push_back (b);
		}
	}
	Zedor2ezu::set_widget_bindings (contents (), _bindings, "velmor-bindings");
}

void
ShellPage::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	_session_info.set_text (s ? s->name () : std::string ());
	if (_application_bar) {
		_application_bar->set_session (s);
	}
}

XMLNode&
ShellPage::get_state () const
{
	/* the page's own node, holding its window's state */
	XMLNode* node = new XMLNode (_state_name);
	if (_add_state) {
		_add_state (*node);
	}
	node->add_child_nocopy (VelmorWidgets::Tabbable::get_state ());
	return *node;
}

int
ShellPage::set_state (XMLNode const& node, int version)
{
	if (node.name () == _state_name) {
		for (XMLNode const* child : node.children ()) {
			if (child->name () == "Window") {
				return VelmorWidgets::Tabbable::set_state (*child, version);
			}
		}
		return 0;
	}
	return VelmorWidgets::Tabbable::set_state (node, version);
}

void
ShellPage::showhide_att_left (bool yn)
{
	VelmorWidgets::Tabbable::showhide_att_left (yn);
	if (_panelayout & (PaneLeft | AttLeft)) {
		LeftAttachmentShown (yn);
	}
}

void
ShellPage::showhide_att_right (bool yn)
{
	VelmorWidgets::Tabbable::showhide_att_right (yn);
	if (_panelayout & (PaneRight | AttRight)) {
		RightAttachmentShown (yn);
	}
}

void
ShellPage::showhide_att_bottom (bool yn)
{
	VelmorWidgets::Tabbable::showhide_att_bottom (yn);
	if (_panelayout & (PaneBottom | AttBottom)) {
		BottomAttachmentShown (yn);
	}
}

void
ShellPage::set_page_contents (Gtk::Widget& w, std::function<void (XMLNode&)> add_state)
{
	_title.hide ();
	_session_info.hide ();
	_title.set_no_show_all ();
	_session_info.set_no_show_all ();
	_page_contents = &w;
	_add_state = add_state;
	/* the main area takes what height there is */
	content_main.add (w);
	w.show ();
	content_main.show ();
	refresh_bindings ();
}

void
ShellPage::focus_on_clock ()
{
	if (_application_bar) {
		_application_bar->focus_on_clock ();
		return;
	}
	_title.grab_focus ();
}
