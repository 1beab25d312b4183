#include "mixer/window/mixer_strip.h"

#include "panners/panner_ui.h"
#include "routing/io_button.h"
#include "strips/route/control_slave_ui.h"

#include "plugins/selector/plugin_selector.h"
#include "plugins/processors/processor_box.h"

#include <algorithm>

#include <cmath>

#include <glib.h>

#include "velmor/control/automation_control.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "zelt/strutils.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/processors/processor_box.h"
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
#include "strips/route/route_group_menu.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;

ZELT::Signal<void (MixerStrip*)> MixerStrip::CatchDeletion;
MixerStrip* MixerStrip::_entered_mixer_strip = nullptr;

MixerStrip::MixerStrip (Mixer_UI& mixer, Session* s, std::shared_ptr<Route> r, bool in_mixer)
	: SessionHandlePtr (s)
	, RouteStrip (s, false)
	, _processor_box (0)
	, _mixer (mixer)
	, _in_mixer (in_mixer)
	, _strip_width (-1)
	, _strip_width_owner (0)
	, _rec_row (false, 1)
	, _input_button_box (false, 2)
	, _gain_peak_table (1, 2, true)
	, _bottom (2, 6, true)
	, _io_row_size_group (Gtk::SizeGroup::create (Gtk::SIZE_GROUP_VERTICAL))
	, _surround (nullptr)
	, _deesser (nullptr)
	, _denoiser (nullptr)
	, _gate (nullptr)
	, _gate_qurn (nullptr)
	, _comp (nullptr)
	, _comp_qurn (nullptr)
	, _eq (nullptr)
	, _eq_qurn (nullptr)
	, _bus (nullptr)
	, _k_meter (nullptr)
	, _switcher (new PraxelSwitcherCanvas)
	, _panner (new PraxelStripPannerCanvas)
{
	set_name ("MixerStrip");
	/* the mixer decides which strips show */
	set_no_show_all (true);
	_vbox.set_spacing (0);
	_vbox.set_no_show_all (true);

	/* the processor list of the route */
	_processor_place.set_name ("ProcessorBoxPlace");
	_processor_box = Gtk::manage (new ProcessorBox (s, [this] () { return plugin_selector (); }, mixer.processor_selection (), this, in_mixer));
	_processor_place.pack_start (*_processor_box, true, true);
	_processor_box->show ();
	/* the list grew or shrank (a plug-in added or removed, an inline display
	 * shown): the strip asks for the room its rows need, once the layout that
	 * found it is done */
	_processor_box->display ().signal_size_request ().connect ([this] (Gtk::Requisition* r) {
		if (r->height != _processor_list_height) {
			_processor_list_height = r->height;
			if (!_processor_rows_idle.connected ()) {
				_processor_rows_idle = Glib::signal_idle ().connect ([this] () {
					apply_strip_scale ();
					_mixer.queue_fit_strips ();
					return false;
				});
			}
		}
	}, false);
	/* on ordinary busses of the mixer: shows the strips that feed the bus */
	show_sends_button->set_text (_("Show Sends"));
	show_sends_button->set_no_show_all (true);
	show_sends_button->hide ();
	_vbox.pack_start (*show_sends_button, false, false);
	_vbox.pack_start (_processor_place, true, true);
	_master_volume_table.set_homogeneous (true);
	_master_volume_table.set_row_spacings (2);
	_master_volume_table.set_col_spacings (2);
	_master_volume_table.set_no_show_all (true);
	_vbox.pack_start (_master_volume_table, false, false);
	_vbox.pack_start (_surround_box, false, false);
	_vbox.pack_start (_deesser_box, false, false);
	_vbox.pack_start (_denoiser_box, false, false);
	_vbox.pack_start (_gate_box, false, false);
	_vbox.pack_start (_comp_box, false, false);
	_vbox.pack_start (_eq_box, false, false);
	_vbox.pack_start (_bus_box, false, false);

	_midi_input = Gtk::manage (new VelmorButton ());
	_midi_input->set_name ("midi input button");
	/* a square icon button beside the input button */
	_midi_input->set_elements ((VelmorButton::Element) (VelmorButton::Edge | VelmorButton::Body | VelmorButton::VectorIcon));
	_midi_input->set_icon (VelmorWidgets::VelmorIcon::MidiInput);
	_midi_input->set_no_show_all (true);
	VelmorWidgets::set_tooltip (*_midi_input, _("Enable/Disable MIDI input"));
	/* the switch acts on release; with Primary and Secondary held, every
	 * other MIDI track's input takes the opposite state (one input alone) */
	_midi_input->signal_button_press_event ().connect ([] (GdkEventButton*) { return true; }, false);
	_midi_input->signal_button_release_event ().connect ([this] (GdkEventButton* ev) {
		std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (_route);
		if (mt && _session) {
			std::shared_ptr<RouteList> rl (new RouteList);
			rl->push_back (mt);
			bool const others = Zedor2ezu::Keyboard::modifier_state_contains (ev->state, Zedor2ezu::Keyboard::PrimaryModifier | Zedor2ezu::Keyboard::SecondaryModifier);
			_session->set_exclusive_input_active (rl, !mt->input_active (), others);
		}
		return true;
	}, false);
	/* the record button is an icon; the monitoring buttons' words get the
	 * rest of the width */
	{
		int const n = std::max (19, (int) rint (19 * UIConfiguration::instance ().get_ui_scale ()));
		_midi_input->set_size_request (n, n);
	}
	_rec_row.pack_start (*rec_enable_button, false, true);
	monitor_input_button->set_layout_font (UIConfiguration::instance ().get_small_font ());
	monitor_disk_button->set_layout_font (UIConfiguration::instance ().get_small_font ());
	Gtk::HBox* monitoring = Gtk::manage (new Gtk::HBox (true, 1));
	monitoring->pack_start (*monitor_input_button, true, true);
	monitoring->pack_start (*monitor_disk_button, true, true);
	monitoring->show ();
	_rec_row.pack_start (*monitoring, true, true);
	/* solo isolate and lock: the route view keeps their state, the strip
	 * does not place them */
	solo_isolated_led = Gtk::manage (new VelmorButton (VelmorButton::led_default_elements));
	solo_isolated_led->show ();
	solo_isolated_led->set_no_show_all (true);
	solo_isolated_led->set_name (X_("solo isolate"));
	solo_isolated_led->add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	solo_isolated_led->signal_button_release_event ().connect (sigc::mem_fun (*this, &RouteUI::solo_isolate_button_release), false);
	VelmorWidgets::set_tooltip (*solo_isolated_led, _("Isolate Solo"));
	solo_isolated_led->set_text (_("Iso"));
	solo_safe_led = Gtk::manage (new VelmorButton (VelmorButton::led_default_elements));
	solo_safe_led->show ();
	solo_safe_led->set_no_show_all (true);
	solo_safe_led->set_name (X_("solo safe"));
	solo_safe_led->add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	solo_safe_led->signal_button_release_event ().connect (sigc::mem_fun (*this, &RouteUI::solo_safe_button_release), false);
	VelmorWidgets::set_tooltip (*solo_safe_led, _("Lock Solo Status"));
	solo_safe_led->set_text (S_("SoloLock|Lock"));
	for (VelmorButton* b : { solo_isolated_led, solo_safe_led }) {
		b->set_layout_font (UIConfiguration::instance ().get_small_font ());
	}

	/* the input controls: the route's comment, what feeds it, record and
	 * monitoring */
	_input_button = Gtk::manage (new IOButton (true));
	_output_button = Gtk::manage (new IOButton (false));
	for (IOButton* b : { _input_button, _output_button }) {
		b->set_layout_font (UIConfiguration::instance ().get_small_font ());
	}
	_input_button_box.pack_start (*_input_button, true, true);
	_io_row_size_group->add_widget (_invert_buttons_box);
	_io_row_size_group->add_widget (*_input_button);
	_io_row_size_group->add_widget (*_output_button);
	_controls.set_border_width (1);
	_controls.set_spacing (2);
	_comments_frame = Gtk::manage (new VelmorWidgets::Frame (0, false));
	_comments_frame->set_label (X_("Comments"));
	_comments_frame->add (_comment_view);
	_comment_view.set_border_width (2);
	_comment_view.set_left_margin (4);
	_comment_view.set_wrap_mode (Gtk::WRAP_WORD);
	_comment_view.set_name (X_("mixer strip comments"));
	_comment_view.set_editable (false);
	_comment_view.set_cursor_visible (false);
	_comment_view.signal_button_press_event ().connect ([this] (GdkEventButton* ev) {
		/* the comment editor opens on a click in the view */
		if (ev->button == 1 && _route) {
			toggle_comment_editor ();
			return true;
		}
		return false;
	}, false);
	_comments_frame->show_all ();
	_controls.pack_start (*_comments_frame, true, true);
	_controls.pack_start (_input_button_box, false, false);
	_controls.pack_start (_rec_row, false, false);
	_vbox.pack_start (_controls, false, false);
	_vbox.pack_start (_k_meter_box, false, false);

	_group_button = Gtk::manage (new VelmorButton (_("Grp")));
	_group_button->set_name ("mixer strip button");
	VelmorWidgets::set_tooltip (*_group_button, _("Mix group"));
	_group_button->signal_button_press_event ().connect ([this] (GdkEventButton* ev) {
		if (!_route || ev->button != 1) {
			return false;
		}
		/* the selected strips' routes, or this one */
		std::list<std::weak_ptr<Route>> routes;
		for (MixerStrip* ms : _mixer.targets ()) {
			routes.push_back (ms->route ());
		}
		if (std::find_if (routes.begin (), routes.end (), [this] (std::weak_ptr<Route> const& w) { return w.lock () == _route; }) == routes.end ()) {
			routes.clear ();
			routes.push_back (_route);
		}
		if (!_group_menu) {
			ZELT::PropertyList* plist = new ZELT::PropertyList ();
			plist->add (VELMOR::Properties::group_gain, true);
			plist->add (VELMOR::Properties::group_mute, true);
			plist->add (VELMOR::Properties::group_solo, true);
			_group_menu.reset (new RouteGroupMenu (_session, plist));
		}
		_group_menu->build (routes);
		/* the item of the route's group opens over the button */
		RouteGroup* g = _route->route_group ();
		Zedor2ezu::anchored_menu_popup (_group_menu->menu (), _group_button, g ? g->name () : std::string (_("No Group")), 1, ev->time);
		return true;
	}, false);
	/* the fader block of the route, and of a send while the strip shows one */
	_send_gain = Gtk::manage (new GainMeter (s, 250));
	_send_gain->set_no_show_all (true);
	_send_gain->MeterButtonPress.connect_same_thread (_level_meter_connection, [this] (GdkEventButton* ev) { return level_meter_button_press (ev); });
	/* the fader block's meter shows only with a send, and then offers no
	 * menu: the meter point button under the fader, whose own menu is on
	 * the first button, takes the level meter's right click (ahead of the
	 * button's own handler, which swallows every other button) */
	_send_gain->meter_point_button_widget ().signal_event ().connect ([this] (GdkEvent* ev) {
		return ev->type == GDK_BUTTON_PRESS && ev->button.button == 3 && level_meter_button_press (&ev->button);
	}, false);
	_control_slave_ui = Gtk::manage (new ControlSlaveUI (s));
	/* under the fader: automation mode, group and meter point; then the
	 * VCAs the route is assigned to and the polarity switches (the
	 * master's output button takes their row) */
	_bottom.set_row_spacings (2);
	_bottom.set_col_spacings (2);
	_bottom.set_border_width (1);
	_send_gain->automation_button ().set_layout_font (UIConfiguration::instance ().get_small_font ());
	_send_gain->meter_point_button_widget ().set_layout_font (UIConfiguration::instance ().get_small_font ());
	_group_button->set_layout_font (UIConfiguration::instance ().get_small_font ());
	_bottom.attach (_send_gain->automation_button (), 0, 2, 0, 1);
	/* the group button: placed by set_route (a mix bus has none) */
	_bottom.attach (_send_gain->meter_point_button_widget (), 4, 6, 0, 1);
	_bottom.attach (*_output_button, 0, 6, 1, 2);
	_bottom.attach (*_control_slave_ui, 0, 3, 1, 2);
	_bottom.attach (_invert_buttons_box, 3, 6, 1, 2);
	_output_button->set_no_show_all (true);
	_vbox.pack_end (_bottom, false, false);
	/* the fader block's gain entry and peak display, side by side under
	 * the fader (the block itself shows only with a send) */
	for (Gtk::Entry* e : { &_send_gain->gain_entry (), &_send_gain->peak_entry () }) {
		if (e->get_parent ()) {
			e->get_parent ()->remove (*e);
		}
	}
	_gain_peak_table.attach (_send_gain->gain_entry (), 0, 1, 0, 1);
	_gain_peak_table.attach (_send_gain->peak_entry (), 1, 2, 0, 1);
	_send_gain->gain_entry ().show ();
	_vbox.pack_end (_gain_peak_table, false, false);
	_vbox.pack_end (*_fader, false, false);
	_vbox.pack_end (*_send_gain, false, false);
	/* a shown send's panner */
	_panner_area = Gtk::manage (new PannerUI (s));
	_panner_area->set_no_show_all (true);
	_vbox.pack_end (*_panner_area, false, false);
	/* the name (the slate shows it once a route is bound) */
	_name_button = Gtk::manage (new VelmorButton ());
	_name_button->set_name (X_("mixer strip button"));
	_name_button->set_text_ellipsize (Pango::ELLIPSIZE_END);
	_name_button->set_no_show_all (true);
	_vbox.pack_end (*_name_button, false, false);
	_vbox.pack_end (*_slate, false, false);
	_vbox.pack_end (*_panner, false, false);
	_vbox.pack_end (*_switcher, false, false);

	add (_vbox);
	_vbox.show ();
	/* the strip under the pointer */
	add_events (Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
	signal_enter_notify_event ().connect (sigc::mem_fun (*this, &MixerStrip::mixer_strip_enter_event), false);
	signal_leave_notify_event ().connect (sigc::mem_fun (*this, &MixerStrip::mixer_strip_leave_event), false);

	for (PraxelStripCanvas* c : std::initializer_list<PraxelStripCanvas*> { _slate, _fader, _panner, _switcher }) {
		c->add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
		c->signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerStrip::strip_button_press), true);
	}
	/* a right click on the name: the route's operations */
	_slate->signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerStrip::section_context_press), false);
	PraxelMessageReflector::MMRSignalReflector.connect_same_thread (
	        _strip_connections, [this] (ZELT::ID id, PraxelMessageReflector::MMRSignal m, std::string t) { handle_reflector (id, m, t); });
	_ui_connection = UIConfiguration::instance ().ParameterChanged.connect ([this] (std::string const& p) {
		if (p == "praxel-strip-scale" && _route) {
			apply_strip_scale ();
		} else if (p == "use-route-color-widely") {
			reset_strip_style ();
		}
	});

	/* only the strips pane's strips wait to be seen: the editor's strip,
	 * the master's column and the mix busses' slots show theirs at once */
	if (!_in_mixer || !r || r->is_master () || r->praxel_bus_number () != 0) {
		make_sections ();
	}
	if (r) {
		set_route (r);
		/* the master bus's comment, when the session asks for it on load:
		 * once per session, so the option goes off as it opens */
		if (_in_mixer && s && r->is_master () && !r->comment ().empty () && s->config.get_show_master_bus_comment_on_load ()) {
			open_comment_editor ();
			s->config.set_show_master_bus_comment_on_load (false);
		}
	}
}

MixerStrip::~MixerStrip ()
{
	if (_entered_mixer_strip == this) {
		_entered_mixer_strip = nullptr;
	}
	CatchDeletion (this);
	_ui_connection.disconnect ();
	_processor_rows_idle.disconnect ();
	_strip_connections.drop_connections ();
	_style_connections.drop_connections ();
	/* the style holders keep one canvas of each pair; both are ours (the
	 * Qurn-style ones once a style chose them) */
	delete_sections ({ _eq, _eq_qurn, _comp, _comp_qurn, _gate, _gate_qurn, _surround, _deesser, _denoiser, _bus, _k_meter, _switcher, _panner });
}

std::string
MixerStrip::state_id () const
{
	return _route ? std::string ("strip ") + _route->id ().to_s () : std::string ("strip");
}

bool
MixerStrip::marked_for_display () const
{
	return _route && !_route->presentation_info ().hidden ();
}

bool
MixerStrip::set_marked_for_display (bool yn)
{
	return mark_hidden (!yn);
}

void
MixerStrip::set_selected (bool yn)
{
	AxisView::set_selected (yn);
	for (PraxelStripCanvas* c : std::initializer_list<PraxelStripCanvas*> { _slate, _fader, _panner, _switcher, _surround, _deesser, _denoiser, _gate, _gate_qurn, _comp, _comp_qurn, _eq, _eq_qurn, _bus, _k_meter }) {
		if (c) {
			c->set_selected (yn);
		}
	}
}

void
MixerStrip::connect_strip_views ()
{
	_strip_view_connections.drop_connections ();
	if (!_route) {
		return;
	}
	for (std::shared_ptr<Processor> const& p : _route->processors ()) {
		std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
		if (!pi) {
			continue;
		}
		int element;
		switch (pi->channel_strip_type ()) {
			case Processor::Compressor:
				element = Mixer_UI::ElemComp;
				break;
			case Processor::Gate:
				element = Mixer_UI::ElemGate;
				break;
			case Processor::Equalizer:
				element = Mixer_UI::ElemEQ;
				break;
			case Processor::DeEsser:
				element = Mixer_UI::ElemDeEss;
				break;
			case Processor::Denoiser:
				element = Mixer_UI::ElemDenoise;
				break;
			default:
				continue;
		}
		pi->ToggleUI.connect (_strip_view_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this, element] () { _mixer.toggle_strip_elem (element); }, gui_loop ());
		pi->ShowUI.connect (_strip_view_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this, element] () { _mixer.switch_strip_elem (element, true, false); }, gui_loop ());
	}
}

void
MixerStrip::set_route (std::shared_ptr<Route> r)
{
	_style_connections.drop_connections ();
	if (_group_button->get_parent ()) {
		_bottom.remove (*_group_button);
	}
	RouteUI::set_route (r);
	if (!r) {
		return;
	}
	/* the console's mix busses belong to no route group */
	if (r->praxel_bus_number () == 0) {
		_bottom.attach (*_group_button, 2, 4, 0, 1);
		_group_button->show ();
	}
	_processor_box->set_parent_state_id (state_id ());
	_processor_box->set_route (r);
	for (PraxelSectionCanvas* c : std::initializer_list<PraxelSectionCanvas*> { _surround, _deesser, _denoiser, _gate, _gate_qurn, _comp, _comp_qurn, _eq, _eq_qurn, _bus, _k_meter, _panner, _fader }) {
		if (c) {
			c->bind (r, _in_mixer);
		}
	}
	_switcher->set_route (r, _in_mixer);
	_slate->set_route (r, _in_mixer);
	_control_slave_ui->set_stripable (r);
	_input_button->set_route (r, this);
	_output_button->set_route (r, this);
	/* the input and output changes stay connected for the strip's life */
	r->input ()->changed.connect (_io_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] (IOChange, void*) { update_input_display (); }, gui_loop ());
	r->output ()->changed.connect (_io_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] (IOChange, void*) { update_output_display (); }, gui_loop ());
	r->meter_change.connect (route_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] () { meter_changed (); }, gui_loop ());
	r->io_changed.connect (route_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] () { io_changed_proxy (); }, gui_loop ());
	r->comment_changed.connect (route_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] (void*) { setup_comment_button (); }, gui_loop ());
	if (r->panner_shell ()) {
		update_panner_choices ();
	}


	_had_surround_send = (bool) r->surround_send ();
	revert_to_default_display ();
	/* a solo-safe route's solo button looks insensitive */
	if (std::shared_ptr<SoloSafeControl> safe = r->solo_safe_control ()) {
		safe->Changed.connect (_style_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] (bool, ZELT::Controllable::GroupControlDisposition) { set_button_names (); }, gui_loop ());
	}
	connect_style (r->eq_type_control (), &MixerStrip::sync_eq_type);
	connect_style (r->comp_type_control (), &MixerStrip::sync_comp_type);
	connect_style (r->gate_type_control (), &MixerStrip::sync_gate_type);
	if (_in_mixer) {
		connect_strip_views ();
		/* the inserts are made anew when the console's styles change */
		r->ChannelStripChanged.connect (_style_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] () { connect_strip_views (); }, gui_loop ());
	} else {
		_strip_view_connections.drop_connections ();
	}
	sync_eq_type ();
	sync_comp_type ();
	sync_gate_type ();

	if (r->is_master () && !_volume_control) {
		build_master_volume ();
	} else if (!r->is_master ()) {
		_master_volume_table.hide ();
	}
	_midi_input_connection.disconnect ();
	if (std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (r)) {
		/* beside what feeds the track */
		if (!_midi_input->get_parent ()) {
			_input_button_box.pack_start (*_midi_input, false, false);
		}
		mt->InputActiveChanged.connect (_midi_input_connection, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] () { update_midi_input_display (); }, gui_loop ());
		_midi_input->show ();
	} else {
		if (_midi_input->get_parent ()) {
			_input_button_box.remove (*_midi_input);
		}
		_midi_input->hide ();
	}
	update_midi_input_display ();
	{
		PresentationInfo::Flag const f = r->presentation_info ().flags ();
		bool const special = f & (PresentationInfo::MasterOut | PresentationInfo::MonitorOut | PresentationInfo::Auditioner | PresentationInfo::FoldbackBus | PresentationInfo::SurroundMaster);
		if (!is_track () && !special && r->praxel_bus_number () == 0) {
			show_sends_button->set_visible (_in_mixer);
		}
	}
	rec_enable_button->set_visible (is_track ());
	monitor_input_button->set_visible (is_track ());
	monitor_disk_button->set_visible (is_track ());
	_rec_row.show ();
	_controls.show ();
	_bottom.show_all ();
	/* what feeds a track or an ordinary bus; the master and the mix
	 * busses take theirs from the console */
	if (r->is_master () || r->praxel_bus_number () != 0) {
		_input_button_box.hide ();
	} else {
		_input_button_box.show_all ();
	}
	_send_gain->meter_point_button_widget ().set_text (meter_point_string (r->meter_point ()));
	_send_gain->meter_point_button_widget ().show ();
	_send_gain->automation_button ().show ();
	_name_button->hide ();
	setup_comment_button ();
	name_changed ();
	route_color_changed ();
	route_group_changed ();
	r->route_group_changed.connect (_style_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] () { route_group_changed (); }, gui_loop ());
	apply_strip_scale ();
	sync_rui_visibility ();
	map_frozen ();
	update_sensitivity ();

	/* the strip's own width, kept with its GUI state (the enumeration's
	 * names; sessions of earlier builds wrote them in lower case); without
	 * one the strip's holder gives the width */
	std::string w;
	if (get_gui_property ("strip-width", w) && !w.empty ()) {
		set_width_enum ((w == "Narrow" || w == "narrow") ? Narrow : Wide, this);
	}
}

void
MixerStrip::reset_strip_style ()
{
	if (!_route) {
		return;
	}
	if (showing_send ()) {
		/* the fader block shows a send's level */
		_send_gain->unset_fader_fg ();
		_send_gain->set_fader_name ("SendStripBase");
		return;
	}
	bool const active = _route->active ();
	bool const widely = UIConfiguration::instance ().get_use_route_color_widely ();
	uint32_t const tint = Zedor2ezu::gdk_color_to_rgba (route_color_tint ());
	bool colour = widely;
	if (is_midi_track ()) {
		set_name (active ? "MidiTrackStripBase" : "MidiTrackStripBaseInactive");
		_send_gain->set_fader_name ("MidiTrackFader");
	} else if (is_audio_track ()) {
		set_name (active ? "AudioTrackStripBase" : "AudioTrackStripBaseInactive");
		_send_gain->set_fader_name ("AudioTrackFader");
	} else {
		set_name (active ? "AudioBusStripBase" : "AudioBusStripBaseInactive");
		_send_gain->set_fader_name ("AudioBusFader");
		/* the master's fader keeps the theme's colour */
		colour = widely && !_route->is_master ();
	}
	if (colour) {
		_send_gain->set_fader_fg (tint);
	} else {
		_send_gain->unset_fader_fg ();
	}
}

void
MixerStrip::route_property_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::name)) {
		name_changed ();
		_slate->queue_draw ();
	}
}

void
MixerStrip::name_changed ()
{
	if (!_route) {
		return;
	}
	if (_strip_width == Wide) {
		_name_button->set_text (_route->name ());
	} else if (_strip_width == Narrow) {
		_name_button->set_text (ZELT::short_version (_route->name (), 5));
	}
	VelmorWidgets::set_tooltip (*_name_button, Zedor2ezu::markup_escape_text (_route->name ()));
}

void
MixerStrip::map_frozen ()
{
	map_frozen_processors (*_processor_box);
	RouteUI::map_frozen ();
}

void
MixerStrip::route_active_changed ()
{
	reset_strip_style ();
	update_sensitivity ();
}

void
MixerStrip::update_sensitivity ()
{
	bool const send = (bool) std::dynamic_pointer_cast<Send> (current_delivery ());
	bool const aux = (bool) std::dynamic_pointer_cast<InternalSend> (current_delivery ());
	bool const en = !send;
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { _input_button, _group_button, rta_button, &_send_gain->meter_point_button_widget (), mute_button, solo_button, solo_isolated_led, solo_safe_led, monitor_input_button, monitor_disk_button, _control_slave_ui, _midi_input }) {
		if (w) {
			w->set_sensitive (en);
		}
	}
	_output_button->set_sensitive (!aux);
	update_phase_invert_sensitivty ();
	map_frozen ();
	set_button_names ();
}

void
MixerStrip::vca_assign (std::shared_ptr<VCA> v)
{
	if (_route && v) {
		_route->assign (v);
	}
}

void
MixerStrip::vca_unassign (std::shared_ptr<VCA> v)
{
	if (_route && v) {
		_route->unassign (v);
	}
}

void
MixerStrip::cut_processors () { _processor_box->processor_operation (ProcessorBox::OpCut); }
void
MixerStrip::copy_processors () { _processor_box->processor_operation (ProcessorBox::OpCopy); }
void
MixerStrip::paste_processors () { _processor_box->processor_operation (ProcessorBox::OpPaste); }
bool
MixerStrip::delete_processors () { return _processor_box->processor_operation (ProcessorBox::OpDelete); }
void
MixerStrip::select_all_processors () { _processor_box->processor_operation (ProcessorBox::OpSelectAll); }
void
MixerStrip::deselect_all_processors () { _processor_box->processor_operation (ProcessorBox::OpDeselectAll); }
void
MixerStrip::toggle_processors () { _processor_box->processor_operation (ProcessorBox::OpToggleActive); }
void
MixerStrip::ab_plugins () { _processor_box->processor_operation (ProcessorBox::OpAB); }

void
MixerStrip::route_group_changed ()
{
	RouteGroup* g = _route ? _route->route_group () : 0;
	if (g) {
		_group_button->set_text (ZELT::short_version (g->name (), 5));
	} else if (_strip_width == Wide) {
		_group_button->set_text (_("Grp"));
	} else if (_strip_width == Narrow) {
		_group_button->set_text (_("~G"));
	}
}

void
MixerStrip::route_color_changed ()
{
	_name_button->modify_bg (Gtk::STATE_NORMAL, Zedor2ezu::gdk_color_from_rgba (color ()));
	reset_strip_style ();
	for (PraxelStripCanvas* c : std::initializer_list<PraxelStripCanvas*> { _slate, _fader }) {
		c->queue_draw ();
	}
}

void
MixerStrip::surround_changed ()
{
	processors_changed (RouteProcessorChange ());
	sync_rui_visibility ();
}

void
MixerStrip::processors_changed (RouteProcessorChange)
{
	/* a surround send comes with the surround master: bind its section */
	bool const has = _route && _route->surround_send ();
	if (has != _had_surround_send) {
		_had_surround_send = has;
		if (_surround) {
			_surround->bind (_route, _in_mixer);
		}
	}
}

void
MixerStrip::self_delete ()
{
	/* the mixer forgets the strip and destroys it */
	_mixer.remove_strip (this);
}

bool
MixerStrip::mixer_strip_enter_event (GdkEventCrossing*)
{
	_entered_mixer_strip = this;
	return false;
}

bool
MixerStrip::mixer_strip_leave_event (GdkEventCrossing* ev)
{
	if (ev->detail == GDK_NOTIFY_INFERIOR) {
		/* into one of the strip's own widgets */
		return false;
	}
	_entered_mixer_strip = nullptr;
	/* a half-typed gain and the entry's focus go */
	Gtk::Entry& e = _send_gain->gain_entry ();
	e.set_sensitive (false);
	_send_gain->effective_gain_display ();
	e.set_sensitive (true);
	return false;
}

void
MixerStrip::handle_reflector (ZELT::ID id, int m, std::string const& text)
{
	switch (m) {
	case PraxelMessageReflector::SyncStripVisibility:
		sync_rui_visibility ();
		break;
	case PraxelMessageReflector::RouteOpsMenu:
		/* a section asks for this route's operations */
		if (_route && id == _route->id ()) {
			popup_route_ops_menu ();
		}
		break;
	case PraxelMessageReflector::SlateText:
		if (_route && id == _route->id ()) {
			set_slate_text (text);
		}
		break;
	default:
		break;
	}
}

bool
MixerStrip::strip_button_press (GdkEventButton* ev)
{
	/* what the name, fader, panner and switcher sections leave: a double
	 * click renames the route (and goes on to the others), a right click
	 * opens its operations */
	if (ev->button == 1 && ev->type == GDK_2BUTTON_PRESS) {
		route_rename ();
		return false;
	}
	if (ev->button == 3 && ev->type == GDK_BUTTON_PRESS && _route) {
		build_route_ops_menu ()->popup (1, ev->time);
		return true;
	}
	if (ev->button == 1 && ev->type == GDK_BUTTON_PRESS) {
		_mixer.strip_clicked (this, ev->state);
	}
	return false;
}

PluginSelector*
MixerStrip::plugin_selector ()
{
	return _mixer.plugin_selector ();
}

void
MixerStrip::meter_sections ()
{
	for (PraxelSectionCanvas* c : std::initializer_list<PraxelSectionCanvas*> { _deesser, _denoiser, _gate, _gate_qurn, _comp, _comp_qurn, _bus, _k_meter, _panner, _fader }) {
		if (c && c->get_mapped () && c->section ()) {
			c->section ()->meter ();
		}
	}
}

void
MixerStrip::set_on_screen (bool yn)
{
	_sections_on_screen = yn;
	for (PraxelSectionCanvas* c : std::initializer_list<PraxelSectionCanvas*> { _deesser, _denoiser, _gate, _gate_qurn, _comp, _comp_qurn, _bus, _k_meter, _panner, _fader }) {
		if (c && c->section ()) {
			c->section ()->set_on_screen (yn);
		}
	}
}

void
MixerStrip::fast_update ()
{
	/* the console sections meter on timers of their own; the fader block
	 * meters the route (or the send it shows) for its peak display, which
	 * stands in the strip's gain and peak row while the block is hidden */
	_send_gain->update_meters ();
}
