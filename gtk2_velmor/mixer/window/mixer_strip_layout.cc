/* MixerStrip: its width and the sections it shows, the console
 * sections' styles and sizes from the strip scale, the buttons' names by
 * width. The rest of the strip is in mixer_strip.cc. */

#include "mixer/window/mixer_strip.h"

#include <algorithm>

#include "velmor/control/automation_control.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"

#include "zelt/enumwriter.h"

#include "widgets/velmor_button.h"

#include "text/control_names.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "mixer/window/mixer_ui.h"
#include "panners/panner_ui.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"
#include "routing/io_button.h"
#include "mixer/sections/praxel_bus_section.h"
#include "mixer/sections/praxel_comp.h"
#include "mixer/sections/praxel_comp_qurn.h"
#include "mixer/sections/praxel_deesser.h"
#include "mixer/sections/praxel_denoiser.h"
#include "mixer/sections/praxel_eq_k7w.h"
#include "mixer/sections/praxel_eq_qurn.h"
#include "mixer/sections/praxel_gate.h"
#include "mixer/sections/praxel_gate_qurn.h"
#include "mixer/sections/praxel_k_meter.h"
#include "mixer/sections/praxel_srnd.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/sections/praxel_strip_panner.h"
#include "strips/meters/gain_meter.h"
#include "strips/console/praxel_spill_slate.h"
#include "strips/console/praxel_switcher.h"

using namespace VELMOR;

namespace {
/* the heights the section canvases ask for at strip scale 1, which their
 * places take until they are made */
float const section_height = PraxelSectionCanvas::section_height;
float const k_meter_height = PraxelSectionCanvas::k_meter_height;
}

void
MixerStrip::make_sections ()
{
	if (_sections_made) {
		return;
	}
	_sections_made = true;
	_surround = new PraxelSrndCanvas;
	_deesser = new PraxelDeEsserCanvas;
	_denoiser = new PraxelDenoiserCanvas;
	_gate = new PraxelGateCanvas;
	_comp = new PraxelCompCanvas;
	_eq = new PraxelEQCanvas;
	_bus = new PraxelBusCanvas;
	_k_meter = new Praxel_K_Canvas;
	/* the sections ask for their sizes from here on */
	for (Gtk::Widget* place : std::initializer_list<Gtk::Widget*> { &_surround_box, &_deesser_box, &_denoiser_box, &_gate_box, &_comp_box, &_eq_box, &_bus_box, &_k_meter_box }) {
		place->set_size_request (-1, -1);
	}
	_surround_box.pack_start (*_surround, false, false);
	_deesser_box.pack_start (*_deesser, false, false);
	_denoiser_box.pack_start (*_denoiser, false, false);
	_bus_box.pack_start (*_bus, false, false);
	_k_meter_box.pack_start (*_k_meter, false, false);
	/* the EQ, compressor and gate go to their style holders below */
	bool const sel = selected ();
	for (PraxelSectionCanvas* c : std::initializer_list<PraxelSectionCanvas*> { _surround, _deesser, _denoiser, _gate, _comp, _eq, _bus, _k_meter }) {
		c->set_selected (sel);
		if (_route) {
			c->bind (_route, _in_mixer);
		}
		if (c->section ()) {
			c->section ()->set_on_screen (_sections_on_screen);
		}
	}
	if (_route) {
		sync_eq_type ();
		sync_comp_type ();
		sync_gate_type ();
		apply_strip_scale ();
		sync_rui_visibility ();
	}
}

void
MixerStrip::show_section (Gtk::Widget& place, Gtk::Widget* section, bool yn)
{
	place.set_visible (yn);
	if (section) {
		section->set_visible (yn);
	}
}

void
MixerStrip::size_section_places (float s)
{
	if (_sections_made) {
		return;
	}
	int const w = (int) (104 * s);
	for (Gtk::Widget* place : std::initializer_list<Gtk::Widget*> { &_surround_box, &_deesser_box, &_denoiser_box, &_gate_box, &_comp_box, &_eq_box, &_bus_box }) {
		place->set_size_request (w, (int) (section_height * s));
	}
	_k_meter_box.set_size_request (w, (int) (k_meter_height * s));
}

void
MixerStrip::connect_style (std::shared_ptr<AutomationControl> c, void (MixerStrip::*sync) ())
{
	if (c) {
		c->Changed.connect (_style_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this, sync] (bool, ZELT::Controllable::GroupControlDisposition) { (this->*sync) (); }, gui_loop ());
	}
}

Gtk::Widget*
MixerStrip::held (Gtk::EventBox& box)
{
	return box.get_child ();
}

template <typename C>
C&
MixerStrip::styled (C*& c)
{
	/* the second style of a section is made when a route first chooses
	 * it (most never do: each would hold a section canvas of its own),
	 * bound and sized as the strip's others are */
	if (!c) {
		c = new C;
		float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
		c->set_size_request (104 * s, c->natural_height () * s);
		c->set_selected (selected ());
		if (_route) {
			c->bind (_route, _in_mixer);
		}
		if (c->section ()) {
			c->section ()->set_on_screen (_sections_on_screen);
		}
	}
	return *c;
}

void
MixerStrip::set_style (Gtk::EventBox& box, Gtk::Widget& chosen, Gtk::Widget* other)
{
	if (other) {
		other->hide ();
	}
	if (box.get_child () != &chosen) {
		if (box.get_child ()) {
			box.remove ();
		}
		box.add (chosen);
	}
	chosen.show ();
}

void
MixerStrip::sync_eq_type ()
{
	if (!_sections_made) {
		return;
	}
	std::shared_ptr<AutomationControl> c = _route ? _route->eq_type_control () : std::shared_ptr<AutomationControl> ();
	if (c && c->get_value () > 0) {
		set_style (_eq_box, styled (_eq_qurn), _eq);
	} else {
		set_style (_eq_box, *_eq, _eq_qurn);
	}
}

void
MixerStrip::sync_comp_type ()
{
	if (!_sections_made) {
		return;
	}
	std::shared_ptr<AutomationControl> c = _route ? _route->comp_type_control () : std::shared_ptr<AutomationControl> ();
	if (c && c->get_value () > 0) {
		set_style (_comp_box, styled (_comp_qurn), _comp);
	} else {
		set_style (_comp_box, *_comp, _comp_qurn);
	}
}

void
MixerStrip::sync_gate_type ()
{
	if (!_sections_made) {
		return;
	}
	std::shared_ptr<AutomationControl> c = _route ? _route->gate_type_control () : std::shared_ptr<AutomationControl> ();
	if (c && c->get_value () > 0) {
		set_style (_gate_box, styled (_gate_qurn), _gate);
	} else {
		set_style (_gate_box, *_gate, _gate_qurn);
	}
}

void
MixerStrip::apply_strip_scale ()
{
	float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	float const w = 104 * s;
	bool const master = _route && _route->is_master ();
	size_section_places (s);
	for (PraxelStripCanvas* c : std::initializer_list<PraxelStripCanvas*> { _surround, _deesser, _denoiser, _gate, _gate_qurn, _eq, _eq_qurn, _comp, _comp_qurn, _bus, _k_meter, _switcher, _panner, _slate, _fader }) {
		if (!c) {
			continue;
		}
		/* beside the properties pane the name is taller */
		c->set_size_request (w, c->natural_height () * (c == _slate && compact () ? 1.25f : 1.f) * s);
	}
	/* the processor list takes the room the sections leave. In the strips
	 * pane it keeps the rows it holds and one more to add to, four at the
	 * least and twelve at the most (more scroll): the input controls and
	 * their comments give way first (MixerStripPanes::fit_strips_to_height),
	 * down to what they need. The master's column and the mix busses' pane
	 * must show their strips whole in a short window: there it may give up
	 * all but one row. A row is as tall as the list's plain rows are,
	 * routing icons included: an inline display or inline controls make
	 * their own row taller, and the list scrolls over them, where taking
	 * the rows' average made every row of the place that much taller and
	 * the strip, and the window, grow with them. */
	int row_w = 0, row_h = 0;
	_processor_box->create_pango_layout ("Fader")->get_pixel_size (row_w, row_h);
	int row = row_h + 8;
	std::vector<ProcessorEntry*> const entries = _processor_box->entries ();
	size_t const n_rows = entries.size ();
	int plain = 0;
	for (ProcessorEntry* e : entries) {
		int const h = e->widget ().size_request ().height;
		if (h > 0 && (plain == 0 || h < plain)) {
			plain = h;
		}
	}
	row = std::max (row, plain);
	bool const in_strips_pane = _in_mixer && _route && !master && _route->praxel_bus_number () == 0;
	int const rows = in_strips_pane ? std::min (12, std::max (4, (int) n_rows + 1)) : 1;
	int const place_h = rows * row;
	int now_w = 0, now_h = 0;
	_processor_place.get_size_request (now_w, now_h);
	if (now_h != place_h) {
		_processor_place.set_size_request (-1, place_h);
	}
	int const full = (int) ((master ? 187 : 267) * s);
	if (!_in_mixer) {
		/* a strip standing alone (the editor's) lines up with no other:
		 * the input controls take only their own height and the
		 * processor list fills the rest of the column */
		_controls.set_size_request ((int) w, -1);
		set_size_request ((int) w, -1);
		return;
	}
	int const fit = _mixer.controls_height ();
	_controls.set_size_request ((int) w, fit > 0 ? std::min (full, std::max (fit, controls_minimum ())) : full);
	set_size_request ((int) w, -1);
}

int
MixerStrip::controls_minimum ()
{
	/* what the shown parts need, the comment's frame included */
	int h = 0;
	int n = 0;
	for (Gtk::Widget* w : _controls.get_children ()) {
		if (w->get_visible ()) {
			h += w->size_request ().height;
			++n;
		}
	}
	return h + std::max (0, n - 1) * _controls.get_spacing () + 2 * (int) _controls.get_border_width ();
}

void
MixerStrip::sync_rui_visibility ()
{
	if (!_route) {
		return;
	}
	uint64_t const v = _mixer.visible_elements ();
	auto on = [v] (int e) { return (v & (uint64_t (1) << e)) != 0; };
	float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	/* beside the properties pane a strip keeps its processors, panner,
	 * a taller name and the fader; the master keeps its bottom buttons
	 * and its output button too, but not its console sections, so that
	 * its column leaves the pane its room */
	if (compact ()) {
		bool const master = _route->is_master ();
		_controls.hide ();
		_processor_place.show ();
		_bottom.set_visible (master);
		_eq_box.hide ();
		_gate_box.hide ();
		_comp_box.hide ();
		show_section (_surround_box, _surround, false);
		show_section (_deesser_box, _deesser, false);
		show_section (_denoiser_box, _denoiser, false);
		show_section (_bus_box, _bus, false);
		show_section (_k_meter_box, _k_meter, false);
		_switcher->hide ();
		_output_button->set_visible (master);
		/* but a shown send's level, read in its gain entry */
		_gain_peak_table.set_visible (showing_send ());
		_slate->show ();
		set_slate_height (1.25f * s);
		sync_send_sections ();
		return;
	}
	set_slate_height (s);
	_bottom.show ();
	/* a shown send's level is read in its gain entry: that row stays */
	_gain_peak_table.set_visible (!_gain_peak_spared || showing_send ());
	_processor_place.show ();
	_eq_box.hide ();
	_gate_box.hide ();
	_comp_box.hide ();
	show_section (_deesser_box, _deesser, false);
	show_section (_denoiser_box, _denoiser, false);
	show_section (_surround_box, _surround, false);
	show_section (_k_meter_box, _k_meter, _route->is_master ());
	_slate->show ();
	sync_send_sections ();

	PresentationInfo::Flag const f = _route->presentation_info ().flags ();
	bool const special = f & (PresentationInfo::MasterOut | PresentationInfo::MonitorOut | PresentationInfo::Auditioner | PresentationInfo::FoldbackBus | PresentationInfo::SurroundMaster | PresentationInfo::Hidden);
	_output_button->set_visible (_route->is_master ());
	if (_route->is_master ()) {
		_controls.hide ();
		show_section (_bus_box, _bus, on (Mixer_UI::ElemBus) || on (Mixer_UI::ElemEQ) || on (Mixer_UI::ElemCtrl) || on (Mixer_UI::ElemSrnd) || on (Mixer_UI::ElemDeEss) || on (Mixer_UI::ElemDenoise) || on (Mixer_UI::ElemGate));
		_comp_box.set_visible (on (Mixer_UI::ElemComp));
	} else if (_route->praxel_bus_number () != 0) {
		show_section (_bus_box, _bus, on (Mixer_UI::ElemBus) || on (Mixer_UI::ElemEQ) || on (Mixer_UI::ElemDeEss) || on (Mixer_UI::ElemDenoise) || on (Mixer_UI::ElemGate));
		_comp_box.set_visible (on (Mixer_UI::ElemComp));
		_controls.set_visible (on (Mixer_UI::ElemCtrl));
		show_section (_surround_box, _surround, on (Mixer_UI::ElemSrnd));
	} else if (!special || (f & PresentationInfo::Hidden)) {
		_controls.set_visible (on (Mixer_UI::ElemCtrl));
		_eq_box.set_visible (on (Mixer_UI::ElemEQ));
		_comp_box.set_visible (on (Mixer_UI::ElemComp));
		_gate_box.set_visible (on (Mixer_UI::ElemGate));
		show_section (_bus_box, _bus, on (Mixer_UI::ElemBus));
		show_section (_deesser_box, _deesser, on (Mixer_UI::ElemDeEss));
		show_section (_denoiser_box, _denoiser, on (Mixer_UI::ElemDenoise));
		show_section (_surround_box, _surround, on (Mixer_UI::ElemSrnd));
	}
}

void
MixerStrip::set_slate_height (float scale)
{
	/* only a change asks for a new layout: this runs while strips are
	 * being fitted to the window */
	int const w = (int) (104 * (float) UIConfiguration::instance ().get_praxel_strip_scale ());
	int const h = (int) (_slate->natural_height () * scale);
	int now_w = 0, now_h = 0;
	_slate->get_size_request (now_w, now_h);
	if (now_w != w || now_h != h) {
		_slate->set_size_request (w, h);
	}
}

bool
MixerStrip::compact () const
{
	return _route && _in_mixer && _mixer.properties_pane_shown ();
}

void
MixerStrip::set_button_names ()
{
	/* full words on a wide strip, one or two letters otherwise */
	bool const wide = _strip_width == Wide;
	bool const master = _route && _route->is_master ();
	mute_button->set_text (wide || master ? std::string (_("Mute")) : std::string (S_("Mute|M")));
	monitor_input_button->set_text (wide ? S_("Monitor|In") : S_("MonitorInput|I"));
	monitor_disk_button->set_text (wide ? S_("Monitor|Disk") : S_("MonitorDisk|D"));

	/* a solo-safe route's solo button looks insensitive, although it
	 * still takes clicks */
	std::shared_ptr<SoloSafeControl> safe = _route ? _route->solo_safe_control () : std::shared_ptr<SoloSafeControl> ();
	int vs = solo_button->visual_state ();
	if ((safe && safe->solo_safe ()) || !solo_button->get_sensitive ()) {
		vs |= Zedor2ezu::Insensitive;
	} else {
		vs &= ~Zedor2ezu::Insensitive;
	}
	solo_button->set_visual_state (Zedor2ezu::VisualState (vs));

	if (!Config || !Config->get_solo_control_is_listen_control ()) {
		solo_button->set_text (wide ? std::string (_("Solo")) : std::string (S_("Solo|S")));
	} else if (Config->get_listen_position () == AfterFaderListen) {
		solo_button->set_text (wide ? std::string (_("AFL")) : std::string (S_("AfterFader|A")));
	} else if (Config->get_listen_position () == PreFaderListen) {
		solo_button->set_text (wide ? std::string (_("PFL")) : std::string (S_("Prefader|P")));
	}
	if (solo_isolated_led) {
		solo_isolated_led->set_text (wide ? std::string (_("Iso")) : std::string (S_("SoloIso|I")));
	}
	if (solo_safe_led) {
		solo_safe_led->set_text (wide ? S_("SoloLock|Lock") : S_("SoloLock|L"));
	}
	_send_gain->meter_point_button_widget ().set_text (_route ? meter_point_string (_route->meter_point ()) : std::string ());
}

void
MixerStrip::set_width_enum (Width, void* owner)
{
	/* the strip has one layout, the wide one: a narrow width is laid out
	 * (and kept) as wide */
	_send_gain->set_width (Wide, 0);
	_panner_area->set_width (Wide);
	_strip_width_owner = owner;
	_strip_width = Wide;
	if (owner == this) {
		/* the strip's own choice is kept with its GUI state; a width the
		 * mixer gives all strips is not */
		set_gui_property ("strip-width", ZELT::enum_2_string (Wide));
	}
	set_button_names ();
	apply_strip_scale ();
	if (_route && !showing_send () && _route->gain_control ()) {
		_send_gain->automation_button ().set_text (ControlNames::short_astate_string (_route->gain_control ()->alist ()->automation_state ()));
	}
	if (show_sends_button) {
		show_sends_button->set_text (_("Show Sends"));
	}
	_processor_box->set_width (Wide);
	show_panner_area_if_sending ();
	_send_gain->setup_meters (0);
	setup_comment_button ();
	route_group_changed ();
	name_changed ();
	StripWidthChanged ();
	sync_rui_visibility ();
}

void
MixerStrip::spare_gain_peak_row (bool yn)
{
	if (yn == _gain_peak_spared) {
		return;
	}
	_gain_peak_spared = yn;
	_gain_peak_table.set_visible (showing_send () || (!compact () && !yn));
}
