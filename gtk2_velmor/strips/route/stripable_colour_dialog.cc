#include "strips/route/stripable_colour_dialog.h"

#include "zelt/compose.h"

#include "velmor/mixer/stripable.h"
#include "zedor2ezu/colors.h"

#include "config/i18n.h"
#include "strips/route/route_gui_slots.h"

StripableColorDialog::StripableColorDialog (std::shared_ptr<VELMOR::Stripable> s)
	: _stripable (s)
{
	route_gui_slots (s->id ()).color_dialog = this;
	signal_response ().connect (sigc::mem_fun (*this, &StripableColorDialog::finish));
}

StripableColorDialog::~StripableColorDialog ()
{
	if (std::shared_ptr<VELMOR::Stripable> s = _stripable.lock ()) {
		RouteGuiSlots& slots = route_gui_slots (s->id ());
		if (slots.color_dialog == this) {
			slots.color_dialog = 0;
		}
	}
}

void
StripableColorDialog::popup (Gtk::Window* parent)
{
	std::shared_ptr<VELMOR::Stripable> s = _stripable.lock ();
	if (!s) {
		return;
	}
	set_title (ZELT::string_compose (_("Color Selection: %1"), s->name ()));
	Gdk::Color c;
	Zedor2ezu::set_color_from_rgba (c, s->presentation_info ().color ());
	get_colorsel ()->set_previous_color (c);
	get_colorsel ()->set_current_color (c);
	if (parent) {
		set_transient_for (*parent);
	}
	present ();
}

void
StripableColorDialog::finish (int response)
{
	if (response == Gtk::RESPONSE_OK) {
		if (std::shared_ptr<VELMOR::Stripable> s = _stripable.lock ()) {
			s->presentation_info ().set_color (Zedor2ezu::gdk_color_to_rgba (get_colorsel ()->get_current_color ()));
		}
	}
	hide ();
}
