#include <algorithm>
#include <shared_mutex>
#include <sstream>
#include <cmath>

#include "zelt/compose.h"
#include "zelt/controllable.h"
#include "zelt/transmitter.h"
#include "zelt/event_loop.h"
#include "zelt/memento_command.h"

#include "velmor/control/automation_list.h"
#include "velmor/control/event_type_map.h"
#include "velmor/session/session.h"

#include "velmor/control/automatable.h"
#include "velmor/control/automation_control.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/stripable.h"
#include "velmor/media/region.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "widgets/misc_widgets.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/automation/automation_time_axis_view.h"
#include "canvas/poly_line.h"

#include "text/control_value_format.h"
#include "editing/editor/editor.h"
#include "editing/drags/line_drag.h"
#include "editing/drags/automation_draw_drag.h"
#include "editing/drags/rubberband_select_drag.h"
#include "editing/automation/automation_region_view.h"
#include "editing/automation/automation_stream_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "strips/route/route_ui.h"
#include "editing/automation/control_point.h"
#include "editing/drags/drag_manager.h"
#include "editing/midi/mergeable_line.h"
#include "editing/midi/midi_ghost_region.h"
#include "editing/regions/audio_region_view.h"
#include "editing/rows/stream_view.h"
#include "editing/context/editing.h"
#include "editing/editor/public_editor.h"
#include "editing/context/selection.h"

using namespace VelmorCanvas;

AutomationTimeAxisView::AutomationTimeAxisView (VELMOR::Session* s, std::shared_ptr<VELMOR::Stripable> strip,
                                                std::shared_ptr<VELMOR::AutomationControl> c, Noktal::Parameter const& p,
                                                PublicEditor& ed, TimeAxisView& parent, Canvas& canvas, std::string const& name,
                                                bool show_regions, std::string const& plug_name)
	: TimeAxisView (s, ed, &parent, canvas)
	, _stripable (strip)
	, _control (c)
	, _parameter (p)
	, _base_rect (0)
	, _ignore_mode_change (false)
{
	/* a processor's parameter: the processor above the parameter, so that
	 * neither is cut off in a narrow header; the tip says both on one line */
	_name = plug_name.empty () ? name : plug_name + "\n" + name;
	name_label.set_text (_name);
	VelmorWidgets::set_tooltip (controls_ebox, plug_name.empty () ? name : plug_name + ": " + name);
	controls_base_unselected_name = "AutomationTrackControlsBase";
	controls_base_selected_name = "AutomationTrackControlsBaseSelected";

	/* the canvas's own names for the lane's items, for its debug output */
	const std::string owner = strip ? strip->name () : std::string ();
	main_group->set_name (ZELT::string_compose ("main for auto %2/%1", _name, owner));
	selection_group->set_name (ZELT::string_compose ("selections for auto %2/%1", _name, owner));
	ghost_group->set_name (ZELT::string_compose ("ghosts for auto %2/%1", _name, owner));

	_base_rect = new Rectangle (main_group);
	_base_rect->set_name (ZELT::string_compose ("base rect for %1", _name));
	set_base_color ();
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &AutomationTimeAxisView::set_base_color));
	_base_rect->set_outline (false);
	_base_rect->lower_to_bottom ();
	_base_rect->Event.connect (sigc::mem_fun (*this, &AutomationTimeAxisView::base_rect_event));
	_base_rect->set_data ("trackview", this);
	_base_rect->set_data ("linemerger", static_cast<LineMerger*> (this));

	if (show_regions && dynamic_cast<RouteTimeAxisView*> (&parent)) {
		set_height (preset_height (HeightNormal));
		_view = new AutomationStreamView (*this);
		_view->attach ();
	} else {
		/* the line alone, named by its parameter's symbol and filled down
		 * to the lane's bottom: its points show while the pointer is in
		 * the lane */
		_line.reset (new EditorAutomationLine (VELMOR::EventTypeMap::instance ().to_symbol (_parameter), this, *main_group, c->alist (), c));
		_line->set_line_color ("processor automation line");
		_line->set_fill (true);
		_line->add_visibility (AutomationLine::Line);
		set_height (preset_height (HeightNormal));
		_line->set_samples_per_pixel (ed.get_current_zoom ());
		_line->reset ();
	}
	reset_visual_state ();
	if (is_velocity_lane ()) {
		set_velocity_mode (VelocityModeLollipops, true);
	}
	if (strip) {
		/* known while the stripable is there to name */
		state_id ();
		/* at once where the GUI removes it: the track's row, and the lane
		 * with it, go on the next turn of the loop */
		ZELT::EventLoop* const loop = ZELT::EventLoop::get_event_loop_for_thread ();
		strip->DropReferences.connect_same_thread (_stripable_gone_connection, [this, loop] () {
			/* whether it goes with its session is known only as it goes
			 * (a lane that let go of its session already sees it close) */
			_stripable_goes_with_session = !_session || _session->deletion_in_progress ();
			if (loop && loop->caller_is_self ()) {
				stripable_going_away ();
			} else if (loop) {
				loop->call_slot (ZELT::invalidator (*this), [this] () { stripable_going_away (); });
			}
		});
	}

	if (c->alist ()) {
		c->alist ()->automation_state_changed.connect (_state_connection, ZELT::invalidator (*this),
		                                               [this] (VELMOR::AutoState) { automation_state_changed (); },
		                                               ZELT::EventLoop::get_event_loop_for_thread ());
	}
	/* with no automation the line shows the control's own value */
	c->Changed.connect (_value_connection, ZELT::invalidator (*this),
	                    [this] (bool, ZELT::Controllable::GroupControlDisposition) {
		                    if (_line && _control->alist () && _control->alist ()->empty ()) {
			                    _line->reset ();
		                    }
	                    },
	                    ZELT::EventLoop::get_event_loop_for_thread ());
	if (c->alist ()) {
		c->alist ()->InterpolationChanged.connect (_interpolation_connection, ZELT::invalidator (*this),
		                                          [this] (Noktal::ControlList::InterpolationStyle st) { interpolation_changed (st); },
		                                          ZELT::EventLoop::get_event_loop_for_thread ());
	}
	automation_state_changed ();
}

void
AutomationTimeAxisView::build_header_controls ()
{
	if (_header_built) {
		return;
	}
	_header_built = true;
	_auto_mode_selector.reset (new VelmorWidgets::VelmorDropdown);
	for (VELMOR::AutoState st : offered_states ()) {
		_auto_mode_selector->add_menu_elem (state_label (st), sigc::bind (sigc::mem_fun (*this, &AutomationTimeAxisView::auto_mode_chosen), st));
	}
	/* as wide as the widest state name, whichever it shows */
	_auto_mode_selector->set_sizing_text (_("Mgnual"));
	_auto_mode_selector->set_name ("route button");
	_auto_mode_selector->unset_flags (Gtk::CAN_FOCUS);
	VelmorWidgets::set_tooltip (*_auto_mode_selector, _("automation state"));
	/* the lane hides itself with the cross at its head */
	_hide_button.set_icon (VelmorWidgets::VelmorIcon::CloseCross);
	_hide_button.set_tweaks (VelmorWidgets::VelmorButton::TrackHeader);
	_hide_button.set_name ("route button");
	_hide_button.unset_flags (Gtk::CAN_FOCUS);
	VelmorWidgets::set_tooltip (_hide_button, _("hide track"));
	/* the name as a parameter's: no hint to rename it (a lane's name is
	 * its parameter's), cut at its end, and narrower than a track's */
	VelmorWidgets::set_tooltip (name_label, std::string ());
	if (Gtk::Container* p = name_label.get_parent ()) {
		p->remove (name_label);
	}
	name_label.set_alignment (0.0, 0.5);
	name_label.set_name ("TrackParameterName");
	name_label.set_ellipsize (Pango::ELLIPSIZE_END);
	name_label.set_size_request ((int) std::floor (UIConfiguration::instance ().get_ui_scale () * 50), -1);

	controls_table.set_border_width (0);
	controls_table.attach (_hide_button, 1, 2, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	/* a velocity lane's header is its name alone: the velocities are the
	 * notes', edited on the lollipops, not a control's to set or automate */
	if (show_automation_controls ()) {
		controls_table.attach (name_label, 2, 3, 1, 3, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND, 2, 0);
		controls_table.attach (*_auto_mode_selector, 3, 4, 2, 3, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	} else {
		controls_table.attach (name_label, 3, 4, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND, 2, 0);
	}

	_header_base = Gtk::manage (new Gtk::DrawingArea);
	_header_base->set_name (header_base_name ());
	_header_separator = Gtk::manage (new Gtk::VSeparator);
	_header_separator->set_name ("TrackSeparator");
	_header_separator->set_size_request (1, -1);
	/* both ways: the strip stands as high as the button too */
	_header_button_width = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_BOTH);
	_header_button_width->add_widget (_hide_button);
	_header_button_width->add_widget (*_header_base);
	time_axis_hbox.pack_start (*_header_base, false, false);
	time_axis_hbox.pack_start (*_header_separator, false, false);
	time_axis_hbox.reorder_child (*_header_base, 0);
	time_axis_hbox.reorder_child (*_header_separator, 1);
	time_axis_hbox.reorder_child (time_axis_vbox, 2);
	_header_base->show ();
	_header_separator->show ();
	name_label.show ();
	_hide_button.show ();

	if (_control && show_automation_controls ()) {
		/* the value, changed here with a drag that touches the control */
		_controller = AutomationController::create (_control->parameter (), _control->desc (), _control, false);
		_controller->disable_vertical_scroll ();
		controls_table.attach (*_controller, 2, 4, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND, 0, 0);
	}
	/* the table's own no-show-all keeps a show_all from above out, so
	 * its children are shown one by one */
	for (Gtk::Widget* w : controls_table.get_children ()) {
		w->show ();
	}
	controls_table.show ();
	_hide_button.signal_clicked.connect (sigc::mem_fun (*this, &AutomationTimeAxisView::hide_clicked));
	automation_state_changed ();
	update_header_for_height ();
}

std::string
AutomationTimeAxisView::header_base_name () const
{
	RouteUI const* r = dynamic_cast<RouteUI const*> (get_parent ());
	if (!r) {
		return "UnknownControlsBaseUnselected";
	}
	if (r->is_audio_track ()) {
		return "AudioTrackControlsBaseUnselected";
	}
	if (r->is_midi_track ()) {
		return "MidiTrackControlsBaseUnselected";
	}
	return "AudioBusControlsBaseUnselected";
}

std::string
AutomationTimeAxisView::auto_state_label (VELMOR::AutoState st)
{
	switch (st) {
	case VELMOR::Play:
		return _("Play");
	case VELMOR::Write:
		return _("Write");
	case VELMOR::Touch:
		return _("Touch");
	case VELMOR::Latch:
		return _("Latch");
	default:
		return S_("Automation|Manual");
	}
}

bool
AutomationTimeAxisView::is_midi_controller_lane () const
{
	return VELMOR::EventTypeMap::instance ().type_is_midi (_parameter.type ());
}

std::string
AutomationTimeAxisView::automation_state_off_string () const
{
	/* MIDI data is either played from the regions or not at all: there is
	 * no manual value of a controller or a velocity to fall back to */
	if (is_midi_controller_lane () || (is_velocity_lane () && _parameter.id () == 0 && _parameter.channel () == 0)) {
		return S_("Automation|Off");
	}
	return S_("Automation|Manual");
}

std::string
AutomationTimeAxisView::state_label (VELMOR::AutoState st) const
{
	return st == VELMOR::Off ? automation_state_off_string () : auto_state_label (st);
}

std::vector<VELMOR::AutoState>
AutomationTimeAxisView::offered_states () const
{
	/* a MIDI controller is recorded into its regions with the notes, never
	 * written from the lane */
	if (is_midi_controller_lane ()) {
		return { VELMOR::Off, VELMOR::Play };
	}
	return { VELMOR::Off, VELMOR::Play, VELMOR::Write, VELMOR::Touch, VELMOR::Latch };
}

void
AutomationTimeAxisView::auto_mode_chosen (VELMOR::AutoState st)
{
	if (_ignore_mode_change || !_control) {
		return;
	}
	set_automation_state (st);
}

void
AutomationTimeAxisView::add_ghost (RegionView* rv)
{
	if (_view) {
		return;
	}
	/* an audio region's ghost (its box and waves) waits until the row is
	 * first shown: most automation rows never are */
	if (!_audio_ghosts_made && dynamic_cast<AudioRegionView*> (rv)) {
		return;
	}
	TimeAxisView::add_ghost (rv);
}

void
AutomationTimeAxisView::make_audio_ghosts ()
{
	if (_audio_ghosts_made) {
		return;
	}
	_audio_ghosts_made = true;
	if (_view || !parent || !parent->view ()) {
		return;
	}
	parent->view ()->foreach_regionview ([this] (RegionView* rv) {
		if (dynamic_cast<AudioRegionView*> (rv)) {
			TimeAxisView::add_ghost (rv);
		}
	});
}

void
AutomationTimeAxisView::set_selected_regionviews (RegionSelection& regions)
{
	if (_view) {
		_view->set_selected_regionviews (regions);
	}
	if (!is_velocity_lane ()) {
		return;
	}
	for (GhostRegion* g : ghosts) {
		bool yn = false;
		for (RegionView* rv : regions) {
			if (rv == &g->parent_rv || rv->region () == g->parent_rv.region ()) {
				yn = true;
				break;
			}
		}
		g->set_selected (yn);
	}
}

void
AutomationTimeAxisView::set_automation_state (VELMOR::AutoState st)
{
	if (_view) {
		_view->set_automation_state (st);
	}
	if (_control && _control->automation_state () != st) {
		_control->set_automation_state (st);
	}
}

void
AutomationTimeAxisView::automation_state_changed ()
{
	if (!_control) {
		return;
	}
	/* only the low four bits name a state; -1 for one they name none of */
	int row;
	switch ((int) _control->automation_state () & 0xf) {
	case VELMOR::Off:
		row = 0;
		break;
	case VELMOR::Play:
		row = 1;
		break;
	case VELMOR::Write:
		row = 2;
		break;
	case VELMOR::Touch:
		row = 3;
		break;
	case VELMOR::Latch:
		row = 4;
		break;
	default:
		row = -1;
	}
	static const VELMOR::AutoState row_states[] = { VELMOR::Off, VELMOR::Play, VELMOR::Write, VELMOR::Touch, VELMOR::Latch };
	_ignore_mode_change = true;
	if (_auto_mode_selector) {
		/* a state the lane does not offer is shown all the same */
		_auto_mode_selector->set_active (row < 0 ? std::string (_("???")) : state_label (row_states[row]));
	}
	if (row >= 0) {
		/* (an unknown state leaves the ticks as they were) */
		for (int i = 0; i < 5; ++i) {
			if (_state_items[i]) {
				_state_items[i]->set_active (i == row);
			}
		}
	}
	_ignore_mode_change = false;
}

AutomationTimeAxisView::~AutomationTimeAxisView ()
{
	in_destructor = true;
	/* a lane that goes while its track, bus or VCA stays (a plug-in's,
	 * removed with it) takes its GUI state with it; one that goes with its
	 * session, or after its stripable, leaves that as it is */
	if (!_stripable.expired () && !_stripable_goes_with_session && !editor ().dropping_session_views ()) {
		drop_gui_properties ();
	}
	_state_connection.disconnect ();
	_value_connection.disconnect ();
	_interpolation_connection.disconnect ();
	CatchDeletion (this); /* EMIT SIGNAL */
	delete _view;
	_view = 0;
	_line.reset ();
	_controller.reset ();
}

void
AutomationTimeAxisView::set_base_color ()
{
	if (!_base_rect) {
		return;
	}
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (get_parent ());
	char const* const fill = rtv && rtv->is_midi_track () ? "midi automation track fill" : "audio automation track fill";
	_base_rect->set_fill_color (UIConfiguration::instance ().color_mod (fill, "automation track fill"));
}

uint32_t
AutomationTimeAxisView::color () const
{
	std::shared_ptr<VELMOR::Stripable> s = _stripable.lock ();
	return s ? s->presentation_info ().color () : TimeAxisView::color ();
}

void
AutomationTimeAxisView::update_name_from_param ()
{
	/* held while it is asked: it may be going away meanwhile */
	std::shared_ptr<VELMOR::Route> r = std::dynamic_pointer_cast<VELMOR::Route> (_stripable.lock ());
	if (!r) {
		return;
	}
	set_lane_name (r->describe_parameter (_parameter));
}

void
AutomationTimeAxisView::set_lane_name (std::string const& n)
{
	_name = n;
	VelmorWidgets::set_tooltip (controls_ebox, _name);
	name_label.set_text (_name);
}

void
AutomationTimeAxisView::stripable_going_away ()
{
	if (_stripable_goes_with_session) {
		/* the session closes: what its lanes showed is for the next time */
		return;
	}
	drop_gui_properties ();
	_stripable.reset ();
}

bool
AutomationTimeAxisView::propagate_time_selection () const
{
	return is_midi_controller_lane () || is_velocity_lane ();
}

std::string
AutomationTimeAxisView::state_id () const
{
	if (!_state_id.empty ()) {
		return _state_id;
	}
	/* a parameter of the track, bus or VCA itself: by the owner and the
	 * parameter; a processor's: by the control */
	std::shared_ptr<VELMOR::Stripable> s = _stripable.lock ();
	std::shared_ptr<VELMOR::Automatable> a = std::dynamic_pointer_cast<VELMOR::Automatable> (s);
	if (_parameter.type () != 0 && s && a && _control && a->automation_control (_parameter) == _control) {
		_state_id = std::string ("automation ") + s->id ().to_s () + " " + ZELT::to_string (_parameter.type ()) + "/" + ZELT::to_string (_parameter.id ()) + "/"
		            + ZELT::to_string ((uint16_t) _parameter.channel ());
		return _state_id;
	}
	if (_control) {
		_state_id = std::string ("automation ") + _control->id ().to_s ();
		return _state_id;
	}
	ZELT::error << "Automation time axis has no state ID" << endmsg;
	return std::string ();
}

int
AutomationTimeAxisView::set_state_2X (XMLNode const& node, int /*version*/)
{
	if (node.name () != "gain" || _parameter != Noktal::Parameter (VELMOR::GainAutomation)) {
		return 0;
	}
	std::string text;
	bool shown = false;
	if (node.get_property ("shown", text) && ZELT::string_to_bool (text, shown)) {
		if (shown) {
			main_group->show ();
			set_gui_property ("visible", true);
		}
	} else {
		set_gui_property ("visible", false);
	}
	return 0;
}

bool
AutomationTimeAxisView::parse_state_id (std::string const& str, ZELT::ID& id, bool& has_parameter, Noktal::Parameter& parameter)
{
	std::stringstream ss (str);
	std::string a, b, c;
	ss >> a >> b >> c;
	if (a != "automation") {
		return false;
	}
	id = ZELT::ID (b);
	has_parameter = !c.empty ();
	if (has_parameter) {
		std::vector<std::string> parts;
		std::stringstream ps (c);
		std::string part;
		while (std::getline (ps, part, '/')) {
			parts.push_back (part);
		}
		if (parts.size () == 3) {
			const uint32_t type = (uint32_t) strtoul (parts[0].c_str (), 0, 10);
			const uint32_t pid = (uint32_t) strtoul (parts[1].c_str (), 0, 10);
			const uint16_t chn = (uint16_t) strtoul (parts[2].c_str (), 0, 10);
			parameter = Noktal::Parameter (type, (uint8_t) chn, pid);
		} else {
			has_parameter = false;
		}
	}
	return true;
}

bool
AutomationTimeAxisView::marked_for_display () const
{
	std::string const v = gui_property ("visible");
	bool yn = false;
	if (!v.empty ()) {
		ZELT::string_to_bool (v, yn);
	}
	return yn;
}

void
AutomationTimeAxisView::set_height (uint32_t h, TrackHeightMode m, bool from_idle)
{
	const bool changed = h != current_height () || _first_height_change;
	TimeAxisView::set_height (h, m, from_idle);
	if (_base_rect) {
		_base_rect->set (Rect (0, 0, COORD_MAX, current_height ()));
	}
	if (_line) {
		_line->set_height (line_height ());
	}
	if (_view) {
		_view->set_height (current_height ());
	}
	_first_height_change = false;
	/* a height asked for below the small one (the row takes the small
	 * one) leaves the header as it is */
	if (h >= preset_height (HeightSmall)) {
		update_header_for_height ();
	}
	/* the editor lays its rows out again when a lane's height changes */
	if (changed && main_group && main_group->visible ()) {
		if (std::shared_ptr<VELMOR::Route> r = std::dynamic_pointer_cast<VELMOR::Route> (_stripable.lock ())) {
			r->gui_changed ("visible_tracks", (void*) 0);
		}
	}
}

uint32_t
AutomationTimeAxisView::line_height () const
{
	/* the line keeps clear of the lane's bottom edge */
	return (uint32_t) std::max (0.0, current_height () - 2.5);
}

void
AutomationTimeAxisView::update_header_for_height ()
{
	/* from the normal height up the header shows what it was made with:
	 * the hide button, the name and, where the lane has automation
	 * controls, the state selector and the value widget, in their table;
	 * between the small and the normal height there is no room for them
	 * and the header goes, table and all */
	const uint32_t h = current_height ();
	if (h >= preset_height (HeightNormal)) {
		if (show_automation_controls ()) {
			if (_auto_mode_selector) {
				_auto_mode_selector->show ();
			}
			if (_controller) {
				_controller->show ();
			}
		}
		name_label.show ();
		_hide_button.show ();
		controls_table.show ();
	} else if (h >= preset_height (HeightSmall)) {
		for (Gtk::Widget* w : controls_table.get_children ()) {
			w->hide ();
		}
		controls_table.hide ();
		if (_auto_mode_selector) {
			_auto_mode_selector->hide ();
		}
		name_label.hide ();
	}
}

bool
AutomationTimeAxisView::is_velocity_lane () const
{
	return _parameter.type () == VELMOR::MidiVelocityAutomation;
}

bool
AutomationTimeAxisView::show_automation_controls () const
{
	return !(is_velocity_lane () && _velocity_mode == VelocityModeLollipops);
}

void
AutomationTimeAxisView::set_velocity_mode (VelocityMode mode, bool force)
{
	if (!is_velocity_lane () || (mode == _velocity_mode && !force)) {
		return;
	}
	_velocity_mode = mode;
	if (mode == VelocityModeLine) {
		ghost_group->hide ();
		if (_line) {
			_line->add_visibility (AutomationLine::Line);
		}
	} else {
		ghost_group->show ();
		ghost_group->raise_to_top ();
		/* the lollipops are the lane's content; the control's line would
		 * only draw over them */
		if (_line) {
			_line->hide ();
		}
	}
}

void
AutomationTimeAxisView::set_samples_per_pixel (double spp)
{
	if (_line) {
		_line->set_samples_per_pixel (spp);
	}
	if (_view) {
		_view->set_samples_per_pixel (spp);
	}
	TimeAxisView::set_samples_per_pixel (spp);
}

guint32
AutomationTimeAxisView::show_at (double y, int& nth, Gtk::VBox* parent)
{
	build_header_controls ();
	const guint32 h = TimeAxisView::show_at (y, nth, parent);
	make_audio_ghosts ();
	_base_rect->show ();
	/* the ghosts of the track's MIDI regions catch up with what they missed */
	for (GhostRegion* g : ghosts) {
		if (MidiGhostRegion* m = dynamic_cast<MidiGhostRegion*> (g)) {
			m->wake ();
		}
	}
	return h;
}

bool
AutomationTimeAxisView::base_rect_event (GdkEvent* ev)
{
	/* the velocity lane's events are its lollipops' and ghosts' */
	if (is_velocity_lane ()) {
		return false;
	}
	if (ev->type != GDK_BUTTON_PRESS || ev->button.button != 1) {
		return false;
	}
	const bool plain = !(ev->button.state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK));
	const Editing::MouseMode mode = _editor.effective_mouse_mode ();
	Editor* ed = dynamic_cast<Editor*> (&_editor);
	if (mode == Editing::MouseCut) {
		/* the cut tool splits the track's region under the pointer */
		return ed && ed->button_press_handler (_base_rect, ev, AutomationTrackItem, 0, this, 0);
	}
	if (!_line) {
		/* a lane of regions: between them the object tool's press is the editor's */
		return _view && ed && mode == Editing::MouseObject && ed->button_press_handler (_base_rect, ev, AutomationTrackItem, 0, this, 0);
	}
	if (mode == Editing::MouseRange) {
		/* the range tool sweeps a time range over this lane */
		return ed && ed->button_press_handler (_base_rect, ev, AutomationTrackItem, 0, this, 0);
	}
	if (mode != Editing::MouseObject && mode != Editing::MouseDraw && mode != Editing::MouseContent) {
		return false;
	}
	const VelmorCanvas::Duple p = _line->canvas_group ()->window_to_item (VelmorCanvas::Duple (ev->button.x, ev->button.y));
	const double spp = _editor.get_current_zoom ();
	const Temporal::timepos_t when ((samplepos_t) std::max (0.0, std::round (p.x * spp)));
	if (mode != Editing::MouseDraw && ed && on_line_segment (p.x, p.y)) {
		/* the editor's press on the line: the two points beside the
		 * pointer are selected, then start_line_drag */
		return ed->button_press_handler (_line->line_item (), ev, EditorAutomationLineItem, 0, this, 0);
	}
	if (!plain) {
		return false;
	}
	/* a press on (or next to) a point is that point's: the editor drags it */
	for (uint32_t i = 0; i < _line->npoints (); ++i) {
		ControlPoint* cp = _line->nth (i);
		if (std::fabs (cp->get_x () - p.x) <= 6.0 && std::fabs (cp->get_y () - p.y) <= 6.0) {
			return false;
		}
	}
	if (mode == Editing::MouseDraw) {
		/* a line drawn by hand, or a point at a click */
		const double y = p.y;
		_editor.drags ()->set (new AutomationDrawDrag (_editor, 0, *_base_rect, false, Temporal::AudioTime,
		                                               [this, y] (GdkEvent* e, Temporal::timepos_t const& when) {
			                                               return add_automation_event (when, y, e);
		                                               }),
		                       ev);
		return true;
	}
	/* a band drawn over the lane selects the points in it; a click
	 * without a drag adds a point there */
	if (!ed) {
		add_automation_event (when, p.y, ev);
		return true;
	}
	const double y = p.y;
	_editor.drags ()->set (new RubberbandSelectDrag (*ed, _base_rect, [this, when, y] (GdkEvent* e, Temporal::timepos_t const&) {
		                       add_automation_event (when, y, e);
		                       return false;
	                       }),
	                       ev);
	return true;
}

bool
AutomationTimeAxisView::start_line_drag (GdkEvent* ev)
{
	Editor* ed = dynamic_cast<Editor*> (&_editor);
	if (!ed || !_line || ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	const bool plain = !(ev->button.state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK));
	const VelmorCanvas::Duple p = _line->canvas_group ()->window_to_item (VelmorCanvas::Duple (ev->button.x, ev->button.y));
	const Temporal::timepos_t when ((samplepos_t) std::max (0.0, std::round (p.x * _editor.get_current_zoom ())));
	const double y = p.y;
	/* the segment up or down (the fine-adjust modifier may be held from
	 * the press); a plain click without a move adds the point */
	LineDrag* ld = new LineDrag (*ed, _line->line_item (), _line.get (), [this, when, y, plain] (GdkEvent* e, Temporal::timepos_t const&, double) {
		if (plain) {
			add_automation_event (when, y, e);
		}
	});
	if (ld->setup (ev)) {
		_editor.drags ()->set (ld, ev);
		return true;
	}
	delete ld;
	/* no points on both sides: a plain press adds one there */
	return plain && add_automation_event (when, y, ev);
}

bool
AutomationTimeAxisView::on_line_segment (double x, double y) const
{
	/* within a few pixels of the drawn segment between two points */
	for (uint32_t i = 0; i + 1 < _line->npoints (); ++i) {
		ControlPoint* a = _line->nth (i);
		ControlPoint* b = _line->nth (i + 1);
		if (x < a->get_x () || x > b->get_x () || b->get_x () <= a->get_x ()) {
			continue;
		}
		/* a stepped line holds the first point's value up to the next */
		const double ly = _line->is_stepped () ? a->get_y () : a->get_y () + (b->get_y () - a->get_y ()) * (x - a->get_x ()) / (b->get_x () - a->get_x ());
		if (std::fabs (y - ly) <= 4.0) {
			return true;
		}
	}
	return false;
}

bool
AutomationTimeAxisView::add_automation_event (Temporal::timepos_t const& pointer, double y, GdkEvent const* ev)
{
	std::shared_ptr<VELMOR::AutomationList> list = _control ? _control->alist () : std::shared_ptr<VELMOR::AutomationList> ();
	if (!list || !_line) {
		return false;
	}
	if (list->in_write_pass ()) {
		/* the pass being recorded owns the list */
		return false;
	}
	/* the point goes on the grid, or off it where the click's snap
	 * modifier says so */
	Temporal::timepos_t when (pointer);
	if (ev) {
		_editor.snap_to_with_modifier (when, ev);
	} else {
		_editor.snap_to (when);
	}

	const double h = std::max (1.0, (double) _line->height () - 4.0);
	const double fraction = 1.0 - (y - 2.0) / h;
	double value;
	if (list->empty ()) {
		/* the first point holds what the control is at now: automation
		 * starts from what is heard, wherever the click was */
		value = _control->get_value ();
	} else if (UIConfiguration::instance ().get_new_automation_points_on_lane ()) {
		/* on the curve the list already draws there */
		value = list->eval (when);
	} else {
		/* a toggle on or off by the half of the lane clicked */
		value = new_point_value (_control->desc (), fraction, _line->view_to_model_fraction (fraction));
	}

	XMLNode& before = list->get_state ();
	if (!list->editor_add (when, value, false)) {
		delete &before;
		return false;
	}
	/* a point drawn on a lane in Manual is meant to be heard */
	if (_control->automation_state () == VELMOR::Off) {
		_control->set_automation_state (VELMOR::Play);
	}
	VELMOR::Session* s = _editor.session ();
	AutomationLine::point_added_to (s, _control);
	if (s) {
		s->begin_reversible_command (_("add automation event"));
		s->add_command (new ZELT::MementoCommand<VELMOR::AutomationList> (*list, &before, &list->get_state ()));
	} else {
		delete &before;
	}
	/* the new point is the selection: the next nudge, drag or typed value
	 * is its */
	if (_line->reset_pending ()) {
		_line->reset ();
	}
	std::vector<ControlPoint*> added;
	for (uint32_t i = 0; i < _line->npoints (); ++i) {
		ControlPoint* cp = _line->nth (i);
		if (cp->model () && cp->model ()->when == when) {
			added.push_back (cp);
		}
	}
	if (!added.empty ()) {
		Selection& sel = _editor.get_selection ();
		sel.set (added.front ());
		added.erase (added.begin ());
		sel.add (added);
	}
	if (s) {
		s->commit_reversible_command ();
		s->set_dirty ();
	}
	return true;
}

/* ---- range edits */

void
AutomationTimeAxisView::cut_copy_clear (Selection& selection, Editing::CutCopyOp op)
{
	if (_line) {
		cut_copy_clear_one (*_line, selection, op);
	}
	if (_view && !selection.time.empty ()) {
		/* each region's list counts beats from its source's start */
		const Temporal::timepos_t start = selection.time.front ().start ();
		const Temporal::timepos_t end = selection.time.front ().end ();
		for (RegionView* rv : _view->region_views ()) {
			AutomationRegionView* arv = dynamic_cast<AutomationRegionView*> (rv);
			std::shared_ptr<VELMOR::Region> r = rv->region ();
			if (!arv || !arv->line () || end < r->position () || r->end_position () < start) {
				continue;
			}
			const Temporal::timepos_t s = std::max (start, r->position ());
			const Temporal::timepos_t e = std::min (end, r->end_position ());
			cut_copy_clear_range (*arv->line (), Temporal::timepos_t (r->absolute_time_to_source_beats (s)),
			                      Temporal::timepos_t (r->absolute_time_to_source_beats (e)), op);
		}
	}
}

void
AutomationTimeAxisView::cut_copy_clear_one (AutomationLine& line, Selection& selection, Editing::CutCopyOp op)
{
	if (selection.time.empty ()) {
		return;
	}
	cut_copy_clear_range (line, selection.time.front ().start (), selection.time.front ().end (), op);
}

void
AutomationTimeAxisView::cut_copy_clear_range (AutomationLine& line, Temporal::timepos_t const& start, Temporal::timepos_t const& end,
                                              Editing::CutCopyOp op)
{
	std::shared_ptr<VELMOR::AutomationList> alist = line.the_list ();
	VELMOR::Session* s = _editor.session ();
	if (!alist || !s) {
		return;
	}
	XMLNode& before = alist->get_state ();
	std::shared_ptr<Noktal::ControlList> what;

	switch (op) {
	case Editing::Delete:
	case Editing::Clear:
	case Editing::Cut:
		what = alist->cut (start, end);
		if (what) {
			if (op == Editing::Cut) {
				/* the buffer keeps the engine's values: a paste maps them
				 * onto the receiving parameter's range itself */
				_editor.get_cut_buffer ().add (what);
			}
			s->add_command (line.memento_command (&before, &alist->get_state ()));
			return;
		}
		break;
	case Editing::Copy:
		what = alist->copy (start, end);
		if (what) {
			_editor.get_cut_buffer ().add (what);
		}
		break;
	}
	delete &before;
}

bool
AutomationTimeAxisView::paste (Temporal::timepos_t const& pos, Selection const& selection, PasteContext& ctx)
{
	if (_line) {
		return paste_one (pos, ctx.count, ctx.times, selection, ctx.counts, ctx.greedy);
	}
	if (_view) {
		std::shared_ptr<VELMOR::AutomationList> source = paste_source (selection, ctx.counts, ctx.greedy);
		return source && _view->paste (pos, ctx.count, ctx.times, source);
	}
	return false;
}

std::shared_ptr<VELMOR::AutomationList>
AutomationTimeAxisView::paste_source (Selection const& selection, ItemCounts& counts, bool greedy) const
{
	/* the n-th list of this parameter, or a lone list for a greedy paste */
	const unsigned n = counts.n_lines (_parameter);
	std::shared_ptr<VELMOR::AutomationList> source;
	unsigned seen = 0;
	for (std::shared_ptr<VELMOR::AutomationList> const& l : selection.lines) {
		if (l->parameter () == _parameter) {
			if (seen++ == n) {
				source = l;
				break;
			}
		}
	}
	if (!source) {
		if (greedy && selection.lines.size () == 1) {
			source = selection.lines.front ();
		} else {
			return source;
		}
	}
	counts.increase_n_lines (_parameter);
	return source;
}

bool
AutomationTimeAxisView::paste_one (Temporal::timepos_t const& pos, unsigned paste_count, float, Selection const& selection,
                                   ItemCounts& counts, bool greedy)
{
	std::shared_ptr<VELMOR::AutomationList> alist = _line ? _line->the_list () : std::shared_ptr<VELMOR::AutomationList> ();
	VELMOR::Session* s = _editor.session ();
	if (!alist || !s) {
		return false;
	}
	if (s->transport_rolling () && alist->automation_write ()) {
		/* the pass being written would overwrite it at once */
		return false;
	}

	std::shared_ptr<VELMOR::AutomationList> source = paste_source (selection, counts, greedy);
	if (!source) {
		return false;
	}

	Temporal::timecnt_t length (alist->time_domain ());
	{
		std::shared_lock<std::shared_mutex> lm (source->lock ());
		if (!source->events ().empty ()) {
			length = Temporal::timepos_t (source->time_domain ()).distance (source->events ().back ()->when);
		}
	}
	/* a series of pastes at one place goes one after the other */
	Temporal::timepos_t tpos = pos;
	if (alist->time_domain () == Temporal::AudioTime) {
		tpos = pos + _editor.get_paste_offset (pos, paste_count, length);
	} else {
		tpos = pos + _editor.get_paste_offset (pos, paste_count > 0 ? 1 : 0, length);
	}

	XMLNode& before = alist->get_state ();
	if (!alist->paste (*source, tpos)) {
		delete &before;
		return false;
	}
	s->add_command (new ZELT::MementoCommand<VELMOR::AutomationList> (*alist, &before, &alist->get_state ()));
	return true;
}

void
AutomationTimeAxisView::clear_clicked ()
{
	VELMOR::Session* s = _editor.session ();
	if (!s) {
		return;
	}
	if (_view) {
		/* every region's list, as one undo step */
		s->begin_reversible_command (_("clear automation"));
		_view->clear ();
		s->commit_reversible_command ();
		s->set_dirty ();
		return;
	}
	if (!_line) {
		return;
	}
	std::shared_ptr<VELMOR::AutomationList> alist = _line->the_list ();
	s->begin_reversible_command (_("clear automation"));
	XMLNode& before = alist->get_state ();
	alist->clear ();
	if (_control && !VELMOR::EventTypeMap::instance ().type_is_midi (_control->parameter ().type ())) {
		_control->set_automation_state (VELMOR::Off);
	}
	s->add_command (new ZELT::MementoCommand<VELMOR::AutomationList> (*alist, &before, &alist->get_state ()));
	s->commit_reversible_command ();
	s->set_dirty ();
}

bool
AutomationTimeAxisView::has_automation () const
{
	return (_line && _line->npoints () > 0) || (_view && _view->has_automation ());
}

std::list<std::shared_ptr<AutomationLine>>
AutomationTimeAxisView::lines () const
{
	std::list<std::shared_ptr<AutomationLine>> l;
	if (_line) {
		l.push_back (_line);
	}
	if (_view) {
		l = _view->get_lines ();
	}
	return l;
}

MergeableLine*
AutomationTimeAxisView::make_merger ()
{
	if (!_line) {
		return 0;
	}
	return new MergeableLine (_line, _control, MergeableLine::TimeConverter (),
	                          [this] (VELMOR::AutoState st) {
		                          if (_control) {
			                          _control->set_automation_state (st);
		                          }
	                          },
	                          /* a line drawn into a lane that a touch showed keeps it shown */
	                          [] () { RouteTimeAxisView::signal_ctrl_touched (false); });
}

/* ---- context menu */

void
AutomationTimeAxisView::build_display_menu ()
{
	using namespace Gtk::Menu_Helpers;
	TimeAxisView::build_display_menu ();
	for (auto& i : _state_items) {
		i = 0;
	}
	_mode_line_item = _mode_log_item = _mode_exp_item = _mode_discrete_item = 0;

	MenuList& items = display_menu->items ();
	_velocity_lollipops_item = _velocity_line_item = 0;
	const bool velocity = is_velocity_lane () && _parameter.id () == 0 && _parameter.channel () == 0;
	if (velocity) {
		Gtk::RadioMenuItem::Group group;
		items.push_back (RadioMenuElem (group, _("Lollipops")));
		_velocity_lollipops_item = dynamic_cast<Gtk::RadioMenuItem*> (&items.back ());
		items.push_back (RadioMenuElem (group, _("Line")));
		_velocity_line_item = dynamic_cast<Gtk::RadioMenuItem*> (&items.back ());
		(_velocity_mode == VelocityModeLine ? _velocity_line_item : _velocity_lollipops_item)->set_active (true);
		_velocity_lollipops_item->signal_activate ().connect ([this] () {
			if (_velocity_lollipops_item && _velocity_lollipops_item->get_active ()) {
				set_velocity_mode (VelocityModeLollipops, false);
			}
		});
		_velocity_line_item->signal_activate ().connect ([this] () {
			if (_velocity_line_item && _velocity_line_item->get_active ()) {
				set_velocity_mode (VelocityModeLine, false);
			}
		});
		items.push_back (SeparatorElem ());
	}
	items.push_back (MenuElem (_("Hide"), sigc::mem_fun (*this, &AutomationTimeAxisView::hide_clicked)));
	items.push_back (SeparatorElem ());
	if (velocity) {
		return;
	}
	items.push_back (MenuElem (_("Clear"), sigc::mem_fun (*this, &AutomationTimeAxisView::clear_clicked)));
	items.push_back (SeparatorElem ());

	const bool midi = is_midi_controller_lane ();
	Gtk::Menu* state_menu = Gtk::manage (new Gtk::Menu);
	state_menu->set_name ("VelmorContextMenu");
	std::vector<VELMOR::AutoState> const states = offered_states ();
	for (int i = 0; i < (int) states.size (); ++i) {
		const VELMOR::AutoState st = states[i];
		state_menu->items ().push_back (CheckMenuElem (state_label (st)));
		_state_items[i] = dynamic_cast<Gtk::CheckMenuItem*> (&state_menu->items ().back ());
		_state_items[i]->signal_activate ().connect ([this, st, i] () {
			if (!_ignore_mode_change && _control && _state_items[i] && _state_items[i]->get_active ()) {
				set_automation_state (st);
			} else if (!_ignore_mode_change) {
				/* a tick taken off the current state stays on */
				automation_state_changed ();
			}
		});
	}
	items.push_back (MenuElem (_("State"), *state_menu));

	std::shared_ptr<VELMOR::AutomationList> list = _control ? _control->alist () : std::shared_ptr<VELMOR::AutomationList> ();
	if (list) {
		Gtk::Menu* mode_menu = Gtk::manage (new Gtk::Menu);
		mode_menu->set_name ("VelmorContextMenu");
		Gtk::RadioMenuItem::Group group;
		auto add = [&] (char const* label, Noktal::ControlList::InterpolationStyle st) {
			mode_menu->items ().push_back (RadioMenuElem (group, label));
			Gtk::RadioMenuItem* r = dynamic_cast<Gtk::RadioMenuItem*> (&mode_menu->items ().back ());
			r->signal_activate ().connect ([this, r, st] () {
				if (!_ignore_toggle && r->get_active ()) {
					set_interpolation (st);
				}
			});
			return r;
		};
		if (midi) {
			_mode_discrete_item = add (_("Discrete"), Noktal::ControlList::Discrete);
			_mode_line_item = add (_("Linear"), Noktal::ControlList::Linear);
			items.push_back (MenuElem (_("Mode"), *mode_menu));
		} else {
			VELMOR::ParameterDescriptor const& d = _control->desc ();
			const bool log = d.logarithmic;
			const bool exp = !log && _line && _line->uses_gain_mapping ();
			if (log || exp) {
				_mode_line_item = add (_("Linear"), Noktal::ControlList::Linear);
				if (log) {
					_mode_log_item = add (_("Logarithmic"), Noktal::ControlList::Logarithmic);
				} else {
					_mode_exp_item = add (_("Exponential"), Noktal::ControlList::Exponential);
				}
				items.push_back (MenuElem (_("Interpolation"), *mode_menu));
			}
		}
		interpolation_changed (list->interpolation ());
	}
	automation_state_changed ();
}

void
AutomationTimeAxisView::hide_clicked ()
{
	/* (no second click while the rows are laid out again) */
	_hide_button.set_sensitive (false);
	if (set_marked_for_display (false)) {
		_editor.queue_redisplay_track_views ();
	}
	_hide_button.set_sensitive (true);
}

void
AutomationTimeAxisView::set_interpolation (Noktal::ControlList::InterpolationStyle st)
{
	if (_view) {
		_view->set_interpolation (st);
	}
	if (_control && _control->alist ()) {
		_control->alist ()->set_interpolation (st);
	}
}

void
AutomationTimeAxisView::interpolation_changed (Noktal::ControlList::InterpolationStyle st)
{
	if (_ignore_toggle) {
		return;
	}
	_ignore_toggle = true;
	Gtk::RadioMenuItem* r = 0;
	switch (st) {
	case Noktal::ControlList::Discrete:
		r = _mode_discrete_item;
		break;
	case Noktal::ControlList::Linear:
		r = _mode_line_item;
		break;
	case Noktal::ControlList::Logarithmic:
		r = _mode_log_item;
		break;
	case Noktal::ControlList::Exponential:
		r = _mode_exp_item;
		break;
	default:
		break;
	}
	if (r) {
		r->set_active (true);
	}
	_ignore_toggle = false;
	if (_line) {
		_line->reset ();
	}
}

VelmorCanvas::Item*
AutomationTimeAxisView::base_item () const
{
	return _base_rect;
}

/* ---- selectables: the points of the lane's own line, or of its region lines */

void
AutomationTimeAxisView::_get_selectables (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom,
                                          std::list<Selectable*>& results, bool within)
{
	if (hidden () || (!_line && !_view)) {
		return;
	}
	const double y0 = y_position ();
	if (top >= y0 + current_height () || (bottom <= y0 && !(bottom == top && top >= y0))) {
		return;
	}
	if (_line) {
		collect_points (*_line, start, end, top, bottom, results);
	} else {
		_view->get_region_selectables (start, end, top, bottom, results);
	}
	TimeAxisView::_get_selectables (start, end, top, bottom, results, within);
}

void
AutomationTimeAxisView::collect_points (AutomationLine& line, Temporal::timepos_t const& start, Temporal::timepos_t const& end,
                                        double top, double bottom, std::list<Selectable*>& results) const
{
	/* a region's line sits in its region view, wherever that is in the lane */
	const double y0 = y_position () + line.canvas_group ()->item_to_canvas (VelmorCanvas::Duple (0, 0)).y
	                  - main_group->item_to_canvas (VelmorCanvas::Duple (0, 0)).y;
	for (uint32_t n = 0; n < line.npoints (); ++n) {
		ControlPoint* p = line.nth (n);
		if (!p || !p->model ()) {
			continue;
		}
		/* a region's list counts from its source's start */
		const Temporal::timepos_t when = line.session_position (p->model ()->when);
		/* a point has no length: inside the span is all that "within" can ask */
		if (when < start || when > end) {
			continue;
		}
		const double y = y0 + p->get_y ();
		if (y < top || y > bottom) {
			continue;
		}
		results.push_back (p);
	}
}

void
AutomationTimeAxisView::get_inverted_selectables (Selection&, std::list<Selectable*>&)
{
	/* inverting a selection acts on regions and rows: a lane's points are
	 * never chosen by it */
}

void
AutomationTimeAxisView::set_selected_points (std::list<ControlPoint*> const& points)
{
	for (std::shared_ptr<AutomationLine> const& l : lines ()) {
		l->set_selected_points (points);
	}
	TimeAxisView::set_selected_points (points);
}

void
AutomationTimeAxisView::entered ()
{
	if (_line) {
		_line->track_entered ();
	}
	_editor.enable_automation_bindings ();
}

void
AutomationTimeAxisView::exited ()
{
	if (_line) {
		_line->track_exited ();
	}
	_editor.disable_automation_bindings ();
}
