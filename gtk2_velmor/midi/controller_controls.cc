/*
 * Builds a row of two icon buttons and a label, and turns button clicks into the row's own
 * signals. A click changes no state here: the lit state lives in the buttons, where showing and
 * editing read it and set_showing and set_editing write it.
 */
#include "midi/controller_controls.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_icon.h"

#include "config/ui_config.h"

using VelmorWidgets::VelmorButton;

namespace {

/* an icon on a body, without text */
VelmorButton::Element const icon_elements = VelmorButton::Element (VelmorButton::Edge | VelmorButton::Body | VelmorButton::IconRenderCallback);

} // namespace

ControllerControls::ControllerControls (int controller, std::string const& name, Gtk::RadioButtonGroup&)
	: Gtk::HBox (false, 6)
	, _show_button (new VelmorButton (icon_elements))
	, _edit_button (new VelmorButton (icon_elements))
	, _label (name)
	, _controller (controller)
{
	uint32_t const lit = UIConfiguration::instance ().color ("alert:yellow");
	_show_button->set_icon (VelmorWidgets::VelmorIcon::HideEye);
	_edit_button->set_icon (VelmorWidgets::VelmorIcon::ToolContent);
	_show_button->set_active_color (lit);
	_edit_button->set_active_color (lit);
	// The handlers capture this, which holds because the buttons are deleted in the row's
	// destructor.
	_show_button->signal_clicked.connect ([this] () { ShowClicked (); });
	_edit_button->signal_clicked.connect ([this] () { EditClicked (); });
	pack_start (*_show_button, false, false);
	pack_start (*_edit_button, false, false);
	pack_start (_label, false, false, 6);
	show_all ();
}

ControllerControls::~ControllerControls ()
{
	// The buttons were made with plain new, not Gtk::manage, so the row has to delete them itself.
	delete _show_button;
	delete _edit_button;
}

bool
ControllerControls::showing () const
{
	return _show_button->get_active ();
}

bool
ControllerControls::editing () const
{
	return _edit_button->get_active ();
}

void
ControllerControls::set_showing (bool yn)
{
	_show_button->set_active (yn);
	_show_button->set_icon (yn ? VelmorWidgets::VelmorIcon::HideEye : VelmorWidgets::VelmorIcon::AutomationTouched);
}

void
ControllerControls::set_editing (bool yn)
{
	_edit_button->set_active (yn);
}
