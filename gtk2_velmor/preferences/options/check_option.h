#pragma once

/* A check box that mirrors a toggle action both ways. */

#include <gtkmm/action.h>
#include <gtkmm/checkbutton.h>

#include "zedor2ezu/activatable.h"

#include "preferences/options/option_editor_component.h"

class CheckOption : public OptionEditorComponent, public Zedor2ezu::Activatable
{
public:
	CheckOption (std::string const& id, std::string const& name, Glib::RefPtr<Gtk::Action> act);

	void parameter_changed (std::string const&) override {}
	void set_state_from_config () override {}
	void add_to_page (OptionEditorPage*) override;
	Gtk::CheckButton& tip_widget () override { return *_button; }

protected:
	virtual void toggled ();

private:
	void action_toggled ();
	Gtk::CheckButton* _button;
};
