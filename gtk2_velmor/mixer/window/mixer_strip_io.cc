/* MixerStrip: the input and output buttons and their displays, the
 * panner choices the outputs allow, a MIDI track's input switch, the
 * comment view, and the master's volume with its loudness button. The
 * rest of the strip is in mixer_strip.cc. */

#include "mixer/window/mixer_strip.h"

#include <algorithm>
#include <cmath>

#include <glib.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "widgets/misc_widgets.h"
#include "widgets/slider_controller.h"
#include "widgets/velmor_button.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/editor/public_editor.h"
#include "export/loudness_dialog.h"
#include "panners/panner_ui.h"
#include "routing/io_button.h"
#include "strips/meters/gain_meter.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;

void
MixerStrip::setup_comment_button ()
{
	_comment_view.get_buffer ()->set_text (_route ? _route->comment () : std::string ());
}

void
MixerStrip::update_input_display ()
{
	_input_button->update ();
	show_panner_area_if_sending ();
}

void
MixerStrip::update_output_display ()
{
	_output_button->update ();
	_send_gain->setup_meters (0);
	show_panner_area_if_sending ();
}

void
MixerStrip::io_changed_proxy ()
{
	/* several ports may come at once: the choices once they have */
	Glib::signal_idle ().connect_once ([this] () { update_panner_choices (); }, 200);
}

void
MixerStrip::update_panner_choices ()
{
	std::shared_ptr<PannerShell> ps = _route ? _route->panner_shell () : std::shared_ptr<PannerShell> ();
	if (!ps) {
		return;
	}
	uint32_t const out = _route->output ()->n_ports ().n_audio ();
	uint32_t in = out;
	if (std::shared_ptr<Panner> p = _route->panner ()) {
		in = p->in ().n_audio ();
	}
	_panner_area->set_available_panners (PannerUI::available_panners (in, out));
}

void
MixerStrip::build_master_volume ()
{
	std::shared_ptr<GainControl> vc = _route ? _route->volume_control () : std::shared_ptr<GainControl> ();
	if (!vc) {
		return;
	}
	VelmorWidgets::HSliderController* slider = Gtk::manage (new VelmorWidgets::HSliderController (vc));
	slider->set_name ("ProcessorControlSlider");
	slider->set_size_request (-1, std::max (19, (int) rint (19 * UIConfiguration::instance ().get_ui_scale ())));
	VelmorWidgets::set_tooltip (*slider, _("Master output volume"));
	slider->signal_button_press_event ().connect ([this] (GdkEventButton* ev) {
		if (!Zedor2ezu::Keyboard::is_context_menu_event (ev) || !_route) {
			return false;
		}
		/* where the volume applies: the output, or a place of the user's */
		bool const applies = _route->volume_applies_to_output ();
		_volume_menu.reset (new Gtk::Menu);
		_volume_menu->set_name ("VelmorContextMenu");
		_volume_menu->items ().push_back (Gtk::Menu_Helpers::CheckMenuElem (_("Custom LAN Amp Position")));
		Gtk::CheckMenuItem* i = static_cast<Gtk::CheckMenuItem*> (&_volume_menu->items ().back ());
		i->set_active (!applies);
		i->signal_toggled ().connect ([this, applies] () {
			if (_route) {
				_route->set_volume_applies_to_output (!applies);
			}
		});
		_volume_menu->popup (ev->button, ev->time);
		return true;
	}, false);
	_volume_control = slider;
	/* the loudness assistant over the whole session, over the volume */
	_loudness_button = Gtk::manage (new VelmorButton (S_("Loudness|LAN")));
	_loudness_button->set_name ("generic button");
	VelmorWidgets::set_tooltip (*_loudness_button, _("Measure loudness of the session, normalize master output volume"));
	_loudness_button->signal_clicked.connect ([this] () {
		/* the editor's assistant over the whole session; a mixer without
		 * the editor (on its own) runs the same checks and dialog itself */
		if (PublicEditor* e = PublicEditor::instance ()) {
			e->loudness_assistant (false);
		} else if (_session) {
			LoudnessDialog::measure_master (_session, _session->current_start_sample (), _session->current_end_sample (), false);
		}
	});
	_master_volume_table.resize (2, 2);
	_master_volume_table.attach (*_loudness_button, 0, 2, 0, 1);
	_master_volume_table.attach (*slider, 0, 2, 1, 2);
	_loudness_button->show ();
	slider->show ();
	auto follow = [this] () { _master_volume_table.set_visible (Config->get_use_master_volume ()); };
	Config->ParameterChanged.connect (_config_connection, ZELT::invalidator (*static_cast<RouteUI*> (this)), [follow] (std::string p) {
		if (p == "use-master-volume") {
			follow ();
		}
	}, gui_loop ());
	follow ();
}

void
MixerStrip::update_midi_input_display ()
{
	std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (_route);
	_midi_input->set_active_state (mt && mt->input_active () ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
}
