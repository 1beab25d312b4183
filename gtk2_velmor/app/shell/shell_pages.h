#pragma once

/* The main window's pages (editor, mixer, recording page, cue page,
 * preferences) as tabbable pages with a menu name. A page shows what it is
 * for; the page classes of the editor, mixer and the others take over their
 * tabs as they come. */

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/label.h>

#include "widgets/tabbable.h"

#include "app/shell/praxel_tabbable.h"

#include "velmor/session/session_handle.h"

namespace Zedor2ezu {
class Bindings;
}

class ApplicationBar;

// The main window makes and owns one per page (the recording page, the cue
// page and the preferences are ShellPages themselves); GUI thread only.
class ShellPage : public PraxelTabbable, public VELMOR::SessionHandlePtr
{
public:
	/* `binding_set`: the name of the key-binding set the page uses while it
	 * is the current tab (none when empty or not loaded). */
	ShellPage (std::string const& visible_name, std::string const& menu_name, std::string const& binding_set,
	           std::string const& state_name, VelmorWidgets::Tabbable::PaneLayout = VelmorWidgets::Tabbable::NoPanes);
	~ShellPage () override;

	std::string const& menu_name () const { return _menu_name; }
	/* The name of the page's saved state ("Editor", "Mixer", ...). */
	std::string const& state_name () const { return _state_name; }

	void set_session (VELMOR::Session*) override;

	/* The page's binding sets, attached to its contents under
	 * "velmor-bindings": those its page contents carry, when they carry
	 * any, else its own set (empty when that is not loaded). */
	std::vector<Zedor2ezu::Bindings*> const& bindings () const { return _bindings; }
	void refresh_bindings ();

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	/* The page's own window (made with `create`). A window just made is set
	 * up once as the page's window, the same way for every page: the style
	 * name the page gave, the program's frame with the page's name (title,
	 * window class, icons, menu accelerators, the program's key handling,
	 * for `owner`, the page itself when none was given), the input that
	 * gives the focus back to a dialog, the page's key bindings as they
	 * stand then; last what the page adds (`made`: its title, its size).
	 * Once the page is in that new window, `first_focus` (when given)
	 * takes the keyboard focus unless something there has it already. */
	Gtk::Window* get (bool create = false) override;
	Gtk::Window* use_own_window (bool and_pack_it) override;
	void set_own_window_setup (std::string const& style_name, void* owner, std::function<void (Gtk::Window&)> made,
	                           Gtk::Widget* first_focus = nullptr);
	/* Each time the own window is shown with all it holds, `shown` lets
	 * the page put back what showing everything undid (the parts its
	 * options hide) and say where the keyboard goes. */
	void show_window () override;
	void set_own_window_shown (std::function<void ()> shown) { _own_window_shown = shown; }

	/* A page class that shows its own contents (the editor): the widget
	 * takes the place of the page's title, and `add_state` adds the class's
	 * properties and children to the page's saved node. */
	void set_page_contents (Gtk::Widget&, std::function<void (XMLNode&)> add_state);

	/* The attachments shown or hidden, by the page's buttons or its
	 * restored state, so that the contents can follow (the editor's
	 * "show-editor-mixer" , "show-editor-list" and "show-editor-props"). */
	void showhide_att_left (bool yn) override;
	void showhide_att_right (bool yn) override;
	void showhide_att_bottom (bool yn) override;
	sigc::signal1<void, bool> LeftAttachmentShown;
	sigc::signal1<void, bool> RightAttachmentShown;
	sigc::signal1<void, bool> BottomAttachmentShown;

	/* The widget that receives the keyboard focus for the page's clock. */
	void focus_on_clock ();

	/* The page's transport bar, made when the page first shows or is asked
	 * for it. */
	ApplicationBar* application_bar () const;

private:
	std::string _menu_name;
	std::string _binding_set;
	std::string _state_name;
	std::vector<Zedor2ezu::Bindings*> _bindings;
	Gtk::Label _title;
	Gtk::Label _session_info;
	Gtk::Widget* _page_contents = nullptr;
	std::function<void (XMLNode&)> _add_state;
	std::unique_ptr<ApplicationBar> _application_bar;
	std::string _own_window_style;
	void* _own_window_owner = nullptr;
	std::function<void (Gtk::Window&)> _own_window_made;
	Gtk::Widget* _own_window_first_focus = nullptr;
	std::function<void ()> _own_window_shown;
	void make_application_bar ();
	void set_up_own_window (Gtk::Window&);
};
