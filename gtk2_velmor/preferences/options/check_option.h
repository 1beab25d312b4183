#pragma once

/* A check box that mirrors a toggle action both ways. */

#include <gtkmm/action.h>
#include <gtkmm/checkbutton.h>

#include "zedor2ezu/activatable.h"

#include "preferences/options/option_editor_component.h"

// For settings that live in an action rather than a configuration key (the
// session's "Use monitor section in this session"), so that the menu item and
// the preferences stay in step; owned by the editor it is added to.
class CheckOption : public OptionEditorComponent, public Zedor2ezu::Activatable
{
public:
	// act: a toggle action (another kind of action leaves the box unbound)
	CheckOption (std::string const& id, std::string const& name, Glib::RefPtr<Gtk::Action> act);

	// the action, not a configuration key, says what the box shows
	void parameter_changed (std::string const&) override {}
	void set_state_from_config () override {}
	void add_to_page (OptionEditorPage*) override;
	Gtk::CheckButton& tip_widget () override { return *_button; }

protected:
	// the box sets the action, action_toggled the box; each only on a difference
	virtual void toggled ();

private:
	void action_toggled ();
	// managed by the page; the action is the Activatable's related action
	Gtk::CheckButton* _button;
};
