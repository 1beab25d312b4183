#include "zelt/event_loop.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/vca.h"

#include "config/i18n.h"

#include "editing/editor/public_editor.h"
#include "editing/rows/vca_time_axis_view.h"

using namespace VelmorWidgets;

VCATimeAxisView::VCATimeAxisView (PublicEditor& ed, VELMOR::Session* s, VelmorCanvas::Canvas& c)
	: StripableTimeAxisView (ed, s, c)
	, gain_slider (0)
{
	controls_base_unselected_name = "ControlMasterBaseUnselected";
	controls_base_selected_name = "ControlMasterBaseSelected";
}

VCATimeAxisView::~VCATimeAxisView ()
{
	vca_connections.drop_connections ();
	CatchDeletion (this); /* EMIT SIGNAL */
	delete gain_slider;
}

std::shared_ptr<VELMOR::Stripable>
VCATimeAxisView::stripable () const
{
	return _vca;
}

std::string
VCATimeAxisView::state_id () const
{
	return _vca ? std::string ("vtv ") + _vca->id ().to_s () : std::string ();
}

void
VCATimeAxisView::set_vca (std::shared_ptr<VELMOR::VCA> v)
{
	_vca = v;
	name_label.set_text (v->name ());
	solo_button.set_name ("solo button");
	solo_button.set_text (S_("Solo|S"));
	mute_button.set_name ("mute button");
	mute_button.set_text (S_("Mute|M"));
	controls_table.attach (mute_button, 1, 2, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	controls_table.attach (solo_button, 2, 3, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	gain_slider = new HSliderController (v->gain_control (), 100, 14);
	controls_table.attach (*gain_slider, 0, 5, 1, 2, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);
	controls_table.show_all_children ();
	controls_table.show ();

	mute_button.signal_clicked.connect ([this] () { _vca->mute_control ()->set_value (_vca->mute_control ()->get_value () ? 0 : 1, ZELT::Controllable::NoGroup); });
	solo_button.signal_clicked.connect ([this] () { _vca->solo_control ()->set_value (_vca->solo_control ()->get_value () ? 0 : 1, ZELT::Controllable::NoGroup); });
	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	for (std::shared_ptr<ZELT::Controllable> c : { std::static_pointer_cast<ZELT::Controllable> (v->mute_control ()), std::static_pointer_cast<ZELT::Controllable> (v->solo_control ()) }) {
		c->Changed.connect (vca_connections, ZELT::invalidator (*this), [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_controls (); }, loop);
	}
	v->PropertyChanged.connect (vca_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const&) { name_label.set_text (_vca->name ()); }, loop);
	update_controls ();
	reset_visual_state ();
}

void
VCATimeAxisView::update_controls ()
{
	mute_button.set_active_state (_vca->mute_control ()->get_value () ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
	solo_button.set_active_state (_vca->solo_control ()->get_value () ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
}

bool
VCATimeAxisView::name_entry_changed (std::string const& str_arg)
{
	/* a VCA's name is never empty or only white space */
	const size_t b = str_arg.find_first_not_of (" \t\n\r");
	if (b == std::string::npos || !_vca) {
		return false;
	}
	const size_t e = str_arg.find_last_not_of (" \t\n\r");
	_vca->set_name (str_arg.substr (b, e - b + 1));
	return true;
}

void
VCATimeAxisView::build_display_menu ()
{
	TimeAxisView::build_display_menu ();
	using namespace Gtk::Menu_Helpers;
	build_size_menu ();
	display_menu->items ().push_back (MenuElem (_("Height"), *size_menu));
	display_menu->items ().push_back (SeparatorElem ());
	display_menu->items ().push_back (MenuElem (_("Hide"), [this] () { _editor.hide_track_in_display (this); }));
}
