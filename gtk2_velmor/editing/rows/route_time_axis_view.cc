#include <cmath>
#include <algorithm>
#include <functional>

#include <gtkmm/fixed.h>
#include <gtkmm/menu.h>

#include "zelt/compose.h"
#include "zelt/event_loop.h"
#include "zelt/string_convert.h"
#include "zelt/transmitter.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/control/event_type_map.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"
#include "zedor2ezu/widget_state.h"

#include "widgets/misc_widgets.h"

#include "zedor2ezu/colors.h"

#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"

#include "event_loop/gui_loop.h"
#include "config/gui_object_state.h"

#include "app/ui/velmor_ui.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/editor/public_editor.h"
#include "editing/context/region_selection.h"
#include "editing/regions/region_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include <memory>

#include "editing/dialogs/scale_box.h"
#include "editing/dialogs/scale_dialog.h"
#include "routing/io_name_rules.h"
#include "strips/route/patch_change_grid_dialog.h"
#include "strips/route/route_group_menu.h"
#include "velmor/util/timeline_range.h"

using namespace VelmorWidgets;

namespace {
/* the header's record, mute and solo buttons, and a place kept for one */
const int header_button_width = 22;
const int header_button_height = 18;
}

StripableTimeAxisView::StripableTimeAxisView (PublicEditor& ed, VELMOR::Session* s, VelmorCanvas::Canvas& canvas)
	: TimeAxisView (s, ed, 0, canvas)
	, _canvas (canvas)
{
}

RouteTimeAxisView::RouteTimeAxisView (PublicEditor& ed, VELMOR::Session* sess, VelmorCanvas::Canvas& canvas)
	: SessionHandlePtr (sess)
	, RouteUI (sess)
	, StripableTimeAxisView (ed, sess, canvas)
	, _view (0)
	, gain_meter (sess, true, 75, 14)
	, automation_action_menu (0)
{
	controls_base_unselected_name = "AudioTrackControlsBaseUnselected";
	controls_base_selected_name = "AudioTrackControlsBaseSelected";
}

RouteTimeAxisView::~RouteTimeAxisView ()
{
	meter_connection.disconnect ();
	show_meters_connection.disconnect ();
	for (sigc::connection& c : meter_look_connections) {
		c.disconnect ();
	}
	timestretch_colors_connection.disconnect ();
	playlist_connection.disconnect ();
	row_connections.drop_connections ();
	CatchDeletion (this); /* EMIT SIGNAL */
	delete _view;
	_view = 0;
	delete automation_action_menu;
}

int64_t
RouteTimeAxisView::track_number () const
{
	if (!_route || !is_track () || !_session) {
		return 0;
	}
	/* tracks are numbered in the order the editor shows them */
	int64_t n = 0;
	std::shared_ptr<VELMOR::RouteList const> routes = _session->get_routes ();
	std::vector<std::shared_ptr<VELMOR::Route>> tracks;
	for (std::shared_ptr<VELMOR::Route> const& r : *routes) {
		if (std::dynamic_pointer_cast<VELMOR::Track> (r)) {
			tracks.push_back (r);
		}
	}
	std::stable_sort (tracks.begin (), tracks.end (), [] (std::shared_ptr<VELMOR::Route> const& a, std::shared_ptr<VELMOR::Route> const& b) {
		return a->presentation_info ().order () < b->presentation_info ().order ();
	});
	for (std::shared_ptr<VELMOR::Route> const& r : tracks) {
		++n;
		if (r == _route) {
			return n;
		}
	}
	return 0;
}

void
RouteTimeAxisView::label_view ()
{
	if (_route) {
		std::string const& name = _route->name ();
		std::string const esc = Zedor2ezu::markup_escape_text (name);
		if (name_label.get_text () != name) {
			name_label.set_text (name);
		}
		VelmorWidgets::set_tooltip (name_label, ZELT::string_compose (_("%1 (double click to edit)"), esc));
		inactive_label.set_text (ZELT::string_compose (_("(%1)"), name));
		inactive_label.show ();
		VelmorWidgets::set_tooltip (inactive_label, ZELT::string_compose (_("%1 (Inactive, right click to activate)"), esc));
	}
	const int64_t n = track_number ();
	number_label.set_text (n == 0 ? std::string () : ZELT::to_string (n < 0 ? -n : n));
}

void
RouteTimeAxisView::update_playlist_tip ()
{
	std::shared_ptr<VELMOR::Playlist> pl = playlist ();
	if (!pl) {
		return;
	}
	std::string const& n = pl->name ();
	/* a group that selects together names its takes "<track>.<group>.<take>" */
	VELMOR::RouteGroup* g = route_group ();
	if (g && g->is_active () && g->enabled_property (VELMOR::Properties::group_select.property_id)) {
		const std::string k = "." + g->name () + ".";
		const std::string::size_type i = n.find (k);
		if (i != std::string::npos) {
			const std::string take = n.substr (i + k.length ());
			VelmorWidgets::set_tooltip (playlist_button, ZELT::string_compose (_("Take: %1.%2"), Zedor2ezu::markup_escape_text (g->name ()),
			                                                                   Zedor2ezu::markup_escape_text (take)));
			return;
		}
	}
	VelmorWidgets::set_tooltip (playlist_button, std::string (_("Playlist")) + ": " + Zedor2ezu::markup_escape_text (n));
}

void
RouteTimeAxisView::update_track_number_visibility ()
{
	bool show = _session && _session->config.get_track_name_number ();
	if (_route && _route->is_master ()) {
		show = false;
	}
	if (number_label.get_parent ()) {
		number_label.get_parent ()->remove (number_label);
	}
	if (!show) {
		number_label.hide ();
		return;
	}
	label_view ();
	/* an inactive route's number stays beside its name in the inactive panel */
	if (!_route || _route->active ()) {
		controls_table.attach (number_label, 3, 4, 0, 1, Gtk::SHRINK, Gtk::EXPAND | Gtk::FILL, 1, 0);
	} else {
		inactive_table.attach (number_label, 0, 1, 0, 1, Gtk::SHRINK, Gtk::EXPAND | Gtk::FILL, 1, 0);
	}
	if (_number_char_width == 0) {
		Glib::RefPtr<Pango::Layout> layout = number_label.create_pango_layout ("0");
		int h;
		layout->get_pixel_size (_number_char_width, h);
	}
	int digits = 0;
	for (uint32_t n = std::max<uint32_t> (1, _session->ntracks ()); n; n /= 10) {
		++digits;
	}
	number_label.set_size_request ((_number_char_width * (std::max (2, digits) + 2)) & ~1, -1);
	number_label.show ();
}

bool
RouteTimeAxisView::route_group_click (GdkEventButton* ev)
{
	if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier)) {
		if (VELMOR::RouteGroup* g = route_group ()) {
			g->remove (_route);
		}
		return false;
	}
	std::list<std::weak_ptr<VELMOR::Route>> r;
	r.push_back (_route);
	if (!route_group_menu || route_group_menu->session () != _session) {
		ZELT::PropertyList* plist = new ZELT::PropertyList ();
		plist->add (VELMOR::Properties::group_mute, true);
		plist->add (VELMOR::Properties::group_solo, true);
		route_group_menu.reset (new RouteGroupMenu (_session, plist));
	}
	route_group_menu->detach ();
	route_group_menu->build (r);
	if (ev->button == 1) {
		Zedor2ezu::anchored_menu_popup (route_group_menu->menu (), &route_group_button, "", 1, ev->time);
	} else {
		route_group_menu->menu ()->popup (ev->button, ev->time);
	}
	return true;
}

bool
RouteTimeAxisView::marked_for_display () const
{
	if (_route && (_route->presentation_info ().flags () & VELMOR::PresentationInfo::PraxelBus)) {
		return !_route->presentation_info ().praxel_editor_hidden ();
	}
	return StripableTimeAxisView::marked_for_display ();
}

bool
RouteTimeAxisView::set_marked_for_display (bool yn)
{
	if (_route && (_route->presentation_info ().flags () & VELMOR::PresentationInfo::PraxelBus)) {
		if (_route->presentation_info ().praxel_editor_hidden () == !yn) {
			return false;
		}
		_route->presentation_info ().set_praxel_editor_hidden (!yn);
		return true;
	}
	return StripableTimeAxisView::set_marked_for_display (yn);
}

std::string
RouteTimeAxisView::state_id () const
{
	return _route ? std::string ("rtav ") + _route->id ().to_s () : std::string ();
}

uint32_t
RouteTimeAxisView::color () const
{
	if (_route && _route->presentation_info ().color_set ()) {
		return _route->presentation_info ().color ();
	}
	return UIConfiguration::instance ().color (is_track () ? "region:base" : "audio bus base");
}

void
RouteTimeAxisView::set_route (std::shared_ptr<VELMOR::Route> rt)
{
	RouteUI::set_route (rt);
	/* the canvas's own names for the row's items, for its debug output */
	main_group->set_name (ZELT::string_compose ("main for %1", rt->name ()));
	selection_group->set_name (ZELT::string_compose ("selections for %1", rt->name ()));
	ghost_group->set_name (ZELT::string_compose ("ghosts for %1", rt->name ()));
	name_label.set_text (rt->name ());

	const bool trk = is_track ();
	auto button = [] (VelmorButton& b, char const* name, std::string const& text, std::string const& tip) {
		b.set_name (name);
		b.set_text (text);
		VelmorWidgets::set_tooltip (b, tip);
	};
	button (playlist_button, "route button", S_("Playlist|P"), _("Playlist"));
	button (automation_button, "route button", S_("Automation|A"), is_midi_track () ? _("MIDI Controllers and Automation") : _("Automation"));
	button (route_group_button, "route button", S_("RTAV|G"), _("Group"));
	/* the header's compact size, for its lower line as for record, mute
	 * and solo */
	for (VelmorButton* b : { &playlist_button, &automation_button, &route_group_button }) {
		b->set_tweaks (VelmorButton::TrackHeader);
	}
	route_group_button.unset_flags (Gtk::CAN_FOCUS);
	route_group_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &RouteTimeAxisView::route_group_click), false);
	route_group_button.set_sensitive (!rt->is_master ());
	number_label.set_name ("tracknumber label");
	number_label.set_elements (VelmorButton::Element (VelmorButton::Edge | VelmorButton::Body | VelmorButton::Text | VelmorButton::VectorIcon));
	number_label.set_alignment (0.5, 0.5);
	/* a click on the number is the header's */
	number_label.set_fallthrough_to_parent (true);

	/* record, mute and solo in the first line, before the name */
	int col = 0;
	/* a button's place that a bus has nothing for stays empty at the
	 * button's size, so that its mute button lines up with the tracks' */
	auto place_keeper = [this] (int c) {
		Gtk::Fixed* spacer = Gtk::manage (new Gtk::Fixed);
		spacer->set_size_request (header_button_width, header_button_height);
		controls_table.attach (*spacer, c, c + 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	};
	if (trk && rec_enable_button) {
		controls_table.attach (*rec_enable_button, col, col + 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
		/* the header's short tip; a MIDI track's right-click starts step entry */
		VelmorWidgets::set_tooltip (*rec_enable_button, is_midi_track () ? _("Record (Right-click for Step Edit)") : _("Record"));
	} else {
		place_keeper (col);
	}
	++col;
	controls_table.attach (*mute_button, col, col + 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	++col;
	if (rt->is_master ()) {
		/* every solo is heard through the master bus: its solo button stays
		 * hidden, the place kept beside it */
		place_keeper (col);
	}
	controls_table.attach (*solo_button, col, col + 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	for (VelmorButton* b : { rec_enable_button, mute_button, solo_button }) {
		if (b) {
			b->set_tweaks (VelmorButton::TrackHeader);
			b->set_size_request (header_button_width, header_button_height);
		}
	}
	/* the header's short tips, in place of the strips' long ones */
	VelmorWidgets::set_tooltip (*solo_button, _("Solo"));
	VelmorWidgets::set_tooltip (*mute_button, _("Mute"));

	Gtk::HBox* lower = Gtk::manage (new Gtk::HBox (false, 2));
	/* a track that does not layer its regions has no playlists to choose
	 * from the header */
	std::shared_ptr<VELMOR::Track> const layered = trk ? track () : std::shared_ptr<VELMOR::Track> ();
	if (layered && layered->mode () == VELMOR::Normal) {
		lower->pack_start (playlist_button, false, false);
		playlist_button.signal_clicked.connect (sigc::mem_fun (*this, &RouteTimeAxisView::playlist_click));
	} else {
		/* the automation and group buttons of a bus or of a track without
		 * layers stand where a layered track's do */
		Gtk::Fixed* spacer = Gtk::manage (new Gtk::Fixed);
		spacer->set_size_request (playlist_button.size_request ().width, -1);
		lower->pack_start (*spacer, false, false);
	}
	lower->pack_start (automation_button, false, false);
	automation_button.signal_clicked.connect (sigc::mem_fun (*this, &RouteTimeAxisView::automation_click));
	lower->pack_start (route_group_button, false, false);

	std::shared_ptr<VELMOR::PeakMeter> pm = rt->peak_meter ();
	update_meter_width ();
	gain_meter.set_controls (rt, pm, rt->amp (), rt->gain_control ());
	LevelMeterHBox& bars = gain_meter.level_meter_widget ();
	bars.set_no_show_all (true);
	bars.setup_meters (50, _meter_width, 2);
	/* the theme styles the fader by the kind of route */
	gain_meter.set_fader_name (!trk ? "AudioBusFader" : is_midi_track () ? "MidiTrackFader" : "AudioTrackFader");
	Gtk::Widget& fader = gain_meter.get_gain_slider ();
	VelmorWidgets::set_tooltip (fader, _("Gain"));
	gain_meter_box.pack_start (fader, true, true);
	gain_meter_box.set_spacing (2);
	Gtk::VBox* gm = Gtk::manage (new Gtk::VBox (false, 1));
	gm->pack_start (gain_meter_box, false, false);
	lower->pack_start (*gm, true, true);
	/* the bars at the header's right edge, as high as the row; scrolling
	 * over them scrolls the header */
	top_hbox.pack_end (bars, false, false, 2);
	bars.signal_scroll_event ().connect (sigc::mem_fun (*this, &RouteTimeAxisView::controls_ebox_scroll), false);
	/* A press on the bars is theirs: passed on, it would start a drag or a
	 * resize of the header whose release the bars keep. */
	gain_meter.MeterButtonPress.connect_same_thread (row_connections, [] (GdkEventButton*) { return true; });
	bars.ButtonRelease.connect_same_thread (row_connections, [this] (GdkEventButton* ev) { return meter_button_release (ev); });
	/* The fader keeps its presses as in the strips, and so would keep the
	 * right click that everywhere else on the header opens its menu: that
	 * one opens the menu here too. */
	fader.signal_button_release_event ().connect (sigc::mem_fun (*this, &RouteTimeAxisView::fader_button_release), false);
	controls_table.attach (*lower, 0, 5, 1, 2, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);
	/* the table itself is kept out of show_all: its children are shown here */
	controls_table.show_all_children ();
	controls_table.show ();

	meter_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &RouteTimeAxisView::update_meter));
	route_color_changed ();
	if (_session) {
		_session->config.ParameterChanged.connect (row_connections, ZELT::invalidator (*this), [this] (std::string p) {
			if (p == "track-name-number") {
				update_track_number_visibility ();
			}
		}, gui_loop ());
	}
	rt->presentation_info ().PropertyChanged.connect (row_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const&) { label_view (); }, gui_loop ());
	update_track_number_visibility ();
	label_view ();
	if (std::shared_ptr<VELMOR::Track> t = track ()) {
		/* the tip follows the playlist, its name and the route's group */
		update_playlist_tip ();
		auto watch_playlist = [this] () {
			playlist_connection.disconnect ();
			if (std::shared_ptr<VELMOR::Playlist> pl = playlist ()) {
				pl->PropertyChanged.connect (playlist_connection, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const&) { update_playlist_tip (); },
				                             gui_loop ());
			}
			update_playlist_tip ();
		};
		watch_playlist ();
		t->PlaylistChanged.connect (row_connections, ZELT::invalidator (*this), watch_playlist, gui_loop ());
		rt->route_group_changed.connect (row_connections, ZELT::invalidator (*this), [this] () { update_playlist_tip (); }, gui_loop ());
	}

	/* "show-track-meters": the header's meter shows or goes; with
	 * "editor-stereo-only-meters" it shows two channels at most */
	auto stereo_only = [this] () { gain_meter.level_meter_widget ().set_max_audio_meter_count (UIConfiguration::instance ().get_editor_stereo_only_meters () ? 2 : 0); };
	stereo_only ();
	reset_meter ();
	show_meters_connection = UIConfiguration::instance ().ParameterChanged.connect ([this, stereo_only] (std::string const& p) {
		if (p == "show-track-meters") {
			reset_meter ();
		} else if (p == "editor-stereo-only-meters") {
			stereo_only ();
		} else if (p == "use-route-color-widely") {
			route_color_changed ();
		}
	});
	/* the fader block lays its bars out for a strip after a change of the
	 * theme's colours or of the scale: the header's are laid out again */
	meter_look_connections.push_back (UIConfiguration::instance ().ColorsChanged.connect ([this] () { reset_meter (); }));
	meter_look_connections.push_back (UIConfiguration::instance ().DPIReset.connect ([this] () { reset_meter (); }));
	rt->meter_change.connect (row_connections, ZELT::invalidator (*this), [this] () { meter_changed (); }, gui_loop ());
	for (std::shared_ptr<VELMOR::IO> const& io : { rt->input (), rt->output () }) {
		if (io) {
			io->changed.connect (row_connections, ZELT::invalidator (*this), [this] (VELMOR::IOChange, void*) { io_changed (); }, gui_loop ());
		}
	}

	/* the automation rows show the ghosts of the lane's regions */
	if (_view) {
		_view->RegionViewAdded.connect ([this] (RegionView* rv) {
			for (std::shared_ptr<TimeAxisView> const& c : get_child_list ()) {
				c->add_ghost (rv);
			}
		});
	}
	gain_track.reset (new AutomationTimeAxisView (_session, rt, rt->gain_control (), rt->gain_control ()->parameter (), _editor, *this, _canvas, _("Fader")));
	add_child (gain_track);
	/* a session of the older format kept the view of the route's lanes in
	 * the route itself */
	if (XMLNode* gui = rt->extra_xml ("GUI")) {
		for (XMLNode const* n : gui->children ()) {
			gain_track->set_state_2X (*n, ZELT::Stateful::loading_state_version);
		}
	}
	if (_view) {
		_view->foreach_regionview (sigc::mem_fun (*gain_track, &TimeAxisView::add_ghost));
	}
	build_automation_rows ();
	rt->processors_changed.connect (row_connections, ZELT::invalidator (*this), [this] (VELMOR::RouteProcessorChange) { processors_changed (); },
	                                gui_loop ());
	follow_instrument_names ();
	/* a new panner may automate other parameters: the pan lanes follow */
	if (std::shared_ptr<VELMOR::PannerShell> ps = rt->panner_shell ()) {
		ps->Changed.connect (row_connections, ZELT::invalidator (*this), [this] () { ensure_pan_views (false); }, gui_loop ());
	}
	ensure_pan_views (false);
	watch_touched_controls ();
	rt->solo_safe_control ()->Changed.connect (row_connections, ZELT::invalidator (*this),
	                                           [this] (bool, ZELT::Controllable::GroupControlDisposition) { set_button_names (); }, gui_loop ());
	map_frozen ();

	/* the row's own saved state */
	reset_visual_state ();
	std::string ld = gui_property ("layer-display");
	if (_view && ld == "Stacked") {
		_view->set_layer_display (StreamView::Stacked);
	}
	/* an inactive route's header from the start */
	route_active_changed ();
}

void
RouteTimeAxisView::set_button_names ()
{
	if (mute_button) {
		mute_button->set_text (S_("Mute|M"));
	}
	if (!solo_button) {
		return;
	}
	/* a solo-safe route's solo button looks insensitive (it still takes clicks) */
	std::shared_ptr<VELMOR::SoloSafeControl> safe = _route ? _route->solo_safe_control () : std::shared_ptr<VELMOR::SoloSafeControl> ();
	int vs = solo_button->visual_state ();
	if (safe && safe->solo_safe ()) {
		vs |= Zedor2ezu::Insensitive;
	} else {
		vs &= ~Zedor2ezu::Insensitive;
	}
	solo_button->set_visual_state (Zedor2ezu::VisualState (vs));
	/* solo as listening: where the route is heard from */
	if (!VELMOR::Config || !VELMOR::Config->get_solo_control_is_listen_control ()) {
		solo_button->set_text (S_("Solo|S"));
		VelmorWidgets::set_tooltip (*solo_button, _("Solo"));
	} else if (VELMOR::Config->get_listen_position () == VELMOR::PreFaderListen) {
		solo_button->set_text (S_("PreFader|P"));
		VelmorWidgets::set_tooltip (*solo_button, _("Pre-fade listen (PFL)"));
	} else if (VELMOR::Config->get_listen_position () == VELMOR::AfterFaderListen) {
		solo_button->set_text (S_("AfterFader|A"));
		VelmorWidgets::set_tooltip (*solo_button, _("After-fade listen (AFL)"));
	}
}

void
RouteTimeAxisView::map_frozen ()
{
	/* a frozen track plays its frozen file: its playlists are not to be changed */
	if (std::shared_ptr<VELMOR::Track> t = track ()) {
		playlist_button.set_sensitive (t->freeze_state () != VELMOR::Track::Frozen);
	}
	RouteUI::map_frozen ();
}

void
RouteTimeAxisView::set_selected (bool yn)
{
	TimeAxisView::set_selected (yn);
}

void
RouteTimeAxisView::first_idle ()
{
	if (_view) {
		_view->attach ();
		_view->set_height (current_height ());
	}
}

void
RouteTimeAxisView::update_meter ()
{
	/* "no-strobe": nothing on the screen flickers, the meters included */
	if (!_route || UIConfiguration::instance ().get_no_strobe ()) {
		return;
	}
	LevelMeterHBox& bars = gain_meter.level_meter_widget ();
	if (!bars.is_mapped ()) {
		return;
	}
	auto silent = [&bars] () {
		for (size_t n = 0; bars.bar (n); ++n) {
			if (bars.bar (n)->get_level () != 0.f || bars.bar (n)->get_peak () != 0.f) {
				return false;
			}
		}
		return true;
	};
	if (_route->resting () && silent ()) {
		/* a route rests only once its meter has fallen: nothing moves on
		 * this one until it wakes (asked first: of a large session's rows
		 * most rest, and this asks nothing of the toolkit) */
		return;
	}
	/* A header scrolled out of the editor's view stays mapped: its meter is
	 * not read until it comes back (a session of hundreds of rows costs the
	 * rows on the screen), and then starts from what the track has now, as
	 * if it had followed all along, with no peak held from before. */
	Editor const* e = dynamic_cast<Editor const*> (&_editor);
	if (hidden () || (e && !e->row_on_screen (this, 0.0))) {
		_meter_off_screen = true;
		return;
	}
	if (_meter_off_screen) {
		_meter_off_screen = false;
		bars.clear_meters ();
	}
	gain_meter.update_meters ();
}

void
RouteTimeAxisView::reset_meter ()
{
	if (!UIConfiguration::instance ().get_show_track_meters ()) {
		hide_meter ();
		return;
	}
	LevelMeterHBox& bars = gain_meter.level_meter_widget ();
	bars.setup_meters (std::max<int> (1, (int) current_height () - 9), _meter_width, 2);
	/* (the bars past the stereo ones stay hidden) */
	bars.show ();
}

void
RouteTimeAxisView::hide_meter ()
{
	gain_meter.reset_peak_display ();
	gain_meter.hide_all_meters ();
	gain_meter.level_meter_widget ().hide ();
}

void
RouteTimeAxisView::update_meter_width ()
{
	/* a lone channel's bar is wider */
	std::shared_ptr<VELMOR::PeakMeter> pm = _route ? _route->peak_meter () : std::shared_ptr<VELMOR::PeakMeter> ();
	_meter_width = pm && pm->input_streams ().n_total () == 1 ? 6 : 3;
}

void
RouteTimeAxisView::meter_changed ()
{
	/* another meter point may meter another number of channels */
	update_meter_width ();
	reset_meter ();
	if (_route && UIConfiguration::instance ().get_show_track_meters ()) {
		_editor.queue_redisplay_track_views ();
	}
	gain_meter.reset_peak_display ();
}

void
RouteTimeAxisView::io_changed ()
{
	update_meter_width ();
	reset_meter ();
	if (_route && !(_session && _session->deletion_in_progress ())) {
		_editor.queue_redisplay_track_views ();
	}
}

bool
RouteTimeAxisView::fader_button_release (GdkEventButton* ev)
{
	if (ev->button != 3) {
		return false;
	}
	header_context_click (ev->time);
	return true;
}

bool
RouteTimeAxisView::meter_button_release (GdkEventButton* ev)
{
	/* the row has no menu of the meter's own: the header's is there */
	if (ev->button == 3) {
		header_context_click (ev->time);
	}
	return true;
}

void
RouteTimeAxisView::playlist_click ()
{
	/* the track's playlist commands, as the header's menu offers them */
	build_playlist_menu ();
	conditionally_add_to_selection ();
	if (Gtk::Menu* pm = RouteUI::playlist_action_menu ()) {
		Zedor2ezu::detach_menu (*pm);
		Zedor2ezu::anchored_menu_popup (pm, &playlist_button, "", 1, gtk_get_current_event_time ());
	}
}

namespace {

/* The automation menu of a row into `automation_action_menu` (made anew):
 * show or hide its lanes, one item per lane; `extra` adds what a kind of
 * row adds at the end. */
void
fill_automation_menu (RouteTimeAxisView& row, Gtk::Menu*& automation_action_menu, bool for_selection, std::function<void (Gtk::Menu&, bool)> extra)
{
	PublicEditor& _editor = row.editor ();
	RouteTimeAxisView* const self_row = &row;
	if (automation_action_menu) {
		Zedor2ezu::detach_menu (*automation_action_menu);
	}
	delete automation_action_menu;
	automation_action_menu = new Gtk::Menu;
	automation_action_menu->set_name ("VelmorContextMenu");
	using namespace Gtk::Menu_Helpers;
	MenuList& items = automation_action_menu->items ();
	/* from the display menu the lanes of all selected rows are shown or
	 * hidden together; the per-lane items then speak for this row only when
	 * it is the one selected */
	const bool single = !for_selection || _editor.get_selection ().tracks.size () <= 1;
	items.push_back (MenuElem (_("Show All Automation"), [self_row, for_selection] () { self_row->show_all_automation (for_selection); }));
	items.push_back (MenuElem (_("Show Existing Automation"), [self_row, for_selection] () { self_row->show_existing_automation (for_selection); }));
	items.push_back (MenuElem (_("Hide All Automation"), [self_row, for_selection] () { self_row->hide_all_automation (for_selection); }));
	items.push_back (SeparatorElem ());

	/* the route's own lanes in the menu, each processor's in a menu of its
	 * own under "Processor automation" */
	std::vector<RouteTimeAxisView::AutomatableParameter> const params = row.automatable_parameters ();
	Gtk::Menu* processors = 0;
	if (std::any_of (params.begin (), params.end (), [] (RouteTimeAxisView::AutomatableParameter const& p) { return (bool) p.processor; })) {
		processors = Gtk::manage (new Gtk::Menu);
		processors->set_name ("VelmorContextMenu");
		items.push_back (MenuElem (_("Processor automation"), *processors));
		items.back ().set_sensitive (single);
		items.push_back (SeparatorElem ());
	}
	auto add_item = [&] (MenuList& target, RouteTimeAxisView::AutomatableParameter const& p) {
		target.push_back (CheckMenuElem (p.name));
		Gtk::CheckMenuItem* item = static_cast<Gtk::CheckMenuItem*> (&target.back ());
		std::shared_ptr<AutomationTimeAxisView> lane = row.automation_child (p.control->id ());
		item->set_active (single && lane && lane->marked_for_display ());
		std::weak_ptr<VELMOR::AutomationControl> wc (p.control);
		item->signal_toggled ().connect ([self_row, item, wc] () {
			if (std::shared_ptr<VELMOR::AutomationControl> c = wc.lock ()) {
				self_row->show_automation (c, item->get_active ());
			}
		});
	};
	for (size_t i = 0; i < params.size ();) {
		RouteTimeAxisView::AutomatableParameter const& p = params[i];
		if (!p.processor) {
			/* fader, trim, mute, and what the panner automates when there is one */
			add_item (items, p);
			++i;
			continue;
		}
		/* one plug-in's parameters, in a menu of their own; a large one's in pages */
		size_t end = i;
		while (end < params.size () && params[end].processor == p.processor) {
			++end;
		}
		Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
		sub->set_name ("VelmorContextMenu");
		processors->items ().push_back (MenuElem (p.group, *sub));
		std::vector<RouteTimeAxisView::ParameterPage> const pages = RouteTimeAxisView::parameter_pages ((int) (end - i));
		size_t page = 0;
		MenuList* target = &sub->items ();
		for (size_t n = 0; i < end; ++i, ++n) {
			if (!pages.empty () && (n == 0 || (page + 1 < pages.size () && (int) n + 1 == pages[page + 1].first))) {
				if (n != 0) {
					++page;
				}
				Gtk::Menu* pm = Gtk::manage (new Gtk::Menu);
				pm->set_name ("VelmorContextMenu");
				sub->items ().push_back (MenuElem (ZELT::string_compose (_("Parameters %1 - %2"), pages[page].first, pages[page].last), *pm));
				target = &pm->items ();
			}
			add_item (*target, params[i]);
		}
	}
	extra (*automation_action_menu, for_selection);
}

} // namespace

std::vector<RouteTimeAxisView::ParameterPage>
RouteTimeAxisView::parameter_pages (int count)
{
	std::vector<ParameterPage> pages;
	if (count < page_min_count) {
		return pages;
	}
	/* the last page takes what the next full one would leave over */
	for (int first = 1; first <= count; first += page_size) {
		const int next = first + page_size;
		if (next >= count) {
			pages.push_back (ParameterPage { first, count });
			break;
		}
		pages.push_back (ParameterPage { first, next - 1 });
	}
	return pages;
}

void
RouteTimeAxisView::build_automation_action_menu (bool for_selection)
{
	fill_automation_menu (*this, automation_action_menu, for_selection, [this] (Gtk::Menu& m, bool sel) { add_automation_menu_items (m, sel); });
}

void
RouteTimeAxisView::automation_click ()
{
	conditionally_add_to_selection ();
	build_automation_action_menu (false);
	automation_action_menu->popup (1, gtk_get_current_event_time ());
}


void
RouteTimeAxisView::route_property_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::name)) {
		label_view ();
	}
}

bool
RouteTimeAxisView::can_edit_name () const
{
	/* an inactive route is renamed once it is active again, an armed
	 * track once it has stopped recording into its files */
	if (!_route) {
		return true;
	}
	if (!_route->active ()) {
		return false;
	}
	if (std::shared_ptr<VELMOR::Track> t = track ()) {
		return !t->rec_enable_control () || t->rec_enable_control ()->get_value () == 0;
	}
	return true;
}

void
RouteTimeAxisView::route_active_changed ()
{
	update_track_number_visibility ();
}

void
RouteTimeAxisView::route_color_changed ()
{
	if (_view) {
		_view->apply_color (color (), StreamView::RegionColor);
	}
	number_label.set_fixed_colors (color (), color ());
	/* the master's fader keeps the theme's colour */
	if (!_route || _route->is_master () || !UIConfiguration::instance ().get_use_route_color_widely ()) {
		gain_meter.unset_fader_fg ();
	} else {
		gain_meter.set_fader_fg (Zedor2ezu::gdk_color_to_rgba (route_color_tint ()));
	}
}

std::shared_ptr<VELMOR::Playlist>
RouteTimeAxisView::playlist () const
{
	if (std::shared_ptr<VELMOR::Track> t = track ()) {
		return t->playlist ();
	}
	return std::shared_ptr<VELMOR::Playlist> ();
}

int
RouteTimeAxisView::layer_display () const
{
	return _view ? _view->layer_display () : StreamView::Overlaid;
}

void
RouteTimeAxisView::set_layer_display (StreamView::LayerDisplay d)
{
	if (_view) {
		_view->set_layer_display (d);
	}
	/* only overlaid and stacked are kept: expanded is a drag's state; a row
	 * without a lane keeps the choice for the lane it may have later */
	if (d != StreamView::Expanded) {
		set_gui_property ("layer-display", d == StreamView::Stacked ? "Stacked" : "Overlaid");
	}
}

void
RouteTimeAxisView::toggle_layer_display ()
{
	set_layer_display (layer_display () == StreamView::Overlaid ? StreamView::Stacked : StreamView::Overlaid);
}

void
RouteTimeAxisView::set_height (uint32_t h, TrackHeightMode m, bool from_idle)
{
	TimeAxisView::set_height (h, m, from_idle);
	if (_view) {
		_view->set_height ((double) current_height ());
	}
	if (_route) {
		reset_meter ();
	}
	const bool big = current_height () >= preset_height (HeightNormal);
	route_group_button.set_visible (big);
	/* small rows keep their buttons on the first line only */
	if (Gtk::Widget* lower = _route ? gain_meter.get_gain_slider ().get_parent () : nullptr) {
		if (big) {
			controls_table.show_all_children ();
		} else {
			lower->get_parent ()->get_parent ()->hide ();
		}
	}
}

void
RouteTimeAxisView::show_timestretch (Temporal::timepos_t const& start, Temporal::timepos_t const& end, int layers, int layer)
{
	TimeAxisView::show_timestretch (start, end, layers, layer);
	hide_timestretch ();
	if (!timestretch_rect) {
		timestretch_rect = new VelmorCanvas::Rectangle (main_group);
		timestretch_rect->set_name ("timestretch rect");
		timestretch_rect->set_ignore_events (true);
		timestretch_color_handler ();
		timestretch_colors_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &RouteTimeAxisView::timestretch_color_handler));
	}
	timestretch_rect->show ();
	timestretch_rect->raise_to_top ();
	const VELMOR::samplecnt_t spp = std::max<VELMOR::samplecnt_t> (1, _editor.get_current_zoom ());
	const double x0 = (double) (start.samples () / spp);
	const double x1 = (double) ((end.samples () - 1) / spp);
	/* layer 0 lies at the bottom of a stacked lane */
	const uint32_t h = current_height ();
	const uint32_t L = layers > 0 ? (uint32_t) layers : 0;
	const uint32_t l = std::max (0, layer);
	const double y0 = L == 0 || l >= L ? 0.0 : (double) (h * (L - l - 1) / L);
	const double y1 = L == 0 || l >= L ? 0.0 : (double) (h * (L - l) / L);
	timestretch_rect->set (VelmorCanvas::Rect (x0, y0, x1, y1));
}

void
RouteTimeAxisView::hide_timestretch ()
{
	TimeAxisView::hide_timestretch ();
	if (timestretch_rect) {
		timestretch_rect->hide ();
	}
}

void
RouteTimeAxisView::timestretch_color_handler ()
{
	if (!timestretch_rect) {
		return;
	}
	/* the fill keeps its modifier after a theme change too: the box lies
	 * over the region it stretches and must let it show through */
	UIConfiguration& ui (UIConfiguration::instance ());
	timestretch_rect->set_fill_color (ui.color_mod ("time stretch fill", "time stretch fill"));
	timestretch_rect->set_outline_color (ui.color ("time stretch outline"));
}

void
RouteTimeAxisView::selection_click (GdkEventButton* ev)
{
	Editor* e = dynamic_cast<Editor*> (&_editor);
	if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::TertiaryModifier | Zedor2ezu::Keyboard::PrimaryModifier)) {
		if (e) {
			e->begin_reversible_selection_op (X_("Selection Click"));
		}
		if (_editor.get_selection ().selected (this)) {
			_editor.get_selection ().clear_tracks (true);
		} else {
			_editor.select_all_visible_lanes ();
		}
		if (e) {
			e->commit_reversible_selection_op ();
		}
		return;
	}
	TimeAxisView::selection_click (ev);
	_editor.set_selected_mixer_strip (*this);
}

void
RouteTimeAxisView::set_samples_per_pixel (double fpp)
{
	if (_view) {
		_view->set_samples_per_pixel (fpp);
	}
	TimeAxisView::set_samples_per_pixel (fpp);
}

void
RouteTimeAxisView::set_selected_regionviews (RegionSelection& regions)
{
	if (_view) {
		_view->set_selected_regionviews (regions);
	}
	for (auto const& c : children) {
		c->set_selected_regionviews (regions);
	}
}

void
RouteTimeAxisView::get_regionviews_at_or_after (Temporal::timepos_t const& pos, RegionSelection& regions)
{
	if (_view) {
		_view->get_regionviews_at_or_after (pos, regions);
	}
}

bool
RouteTimeAxisView::name_entry_changed (std::string const& str_arg)
{
	/* the name may become a file name: the engine makes it legal there;
	 * here its edges go, and an empty name, or one that cannot name the
	 * route's ports, is refused (saying why) */
	std::string str = str_arg;
	const size_t b = str.find_first_not_of (" \t\n\r");
	const size_t e = str.find_last_not_of (" \t\n\r");
	str = b == std::string::npos ? std::string () : str.substr (b, e - b + 1);
	if (str.empty () || !_route || str == _route->name ()) {
		return !str.empty ();
	}
	/* the names of the session's own busses stay theirs */
	if (_session && _session->route_name_internal (str)) {
		if (VELMOR_UI::theVelmorUI) {
			VELMOR_UI::theVelmorUI->popup_error (ZELT::string_compose (_("The name \"%1\" is reserved for %2"), str, PROGRAM_NAME));
		}
		return false;
	}
	Gtk::Window* const top = dynamic_cast<Gtk::Window*> (controls_table.get_toplevel ());
	if (!accept_io_name (str, is_track () ? _("track") : _("bus"), _route->name (), top)) {
		return false;
	}
	return _route->set_name (str);
}

namespace {

/* the "Group" entry's menu: one for every row, since one display menu is
 * up at a time; remade for each session */
std::unique_ptr<RouteGroupMenu> row_group_menu;

/* routes the user does not activate, duplicate or remove from a row (the
 * console's mix busses), besides the master bus */
bool
route_is_fixed (std::shared_ptr<VELMOR::Route> const& r)
{
	return r && r->praxel_bus_number () != 0;
}

} // namespace

void
RouteTimeAxisView::build_display_menu ()
{
	if (automation_action_menu) {
		Zedor2ezu::detach_menu (*automation_action_menu);
	}
	if (row_group_menu) {
		row_group_menu->detach ();
	}
	TimeAxisView::build_display_menu ();
	using namespace Gtk::Menu_Helpers;
	MenuList& items = display_menu->items ();
	const bool active = _route && _route->active ();
	const bool fixed = route_is_fixed (_route);
	const bool singleton = is_singleton ();
	TrackSelection const selected = _editor.get_selection ().tracks;
	std::vector<RouteTimeAxisView*> selected_routes;
	for (TimeAxisView* tv : selected) {
		if (RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv)) {
			selected_routes.push_back (r);
		}
	}

	if (active) {
		Gtk::Window* top = PublicEditor::instance () ? PublicEditor::instance ()->current_toplevel () : 0;
		items.push_back (MenuElem (_("Color..."), [this, top] () { choose_color (top); }));
		items.push_back (MenuElem (_("Comments..."), sigc::mem_fun (*this, &RouteUI::open_comment_editor)));
		if (!is_master () && !fixed) {
			items.push_back (MenuElem (_("Inputs..."), sigc::mem_fun (*this, &RouteUI::edit_input_configuration)));
		}
		items.push_back (MenuElem (_("Outputs..."), sigc::mem_fun (*this, &RouteUI::edit_output_configuration)));
		items.push_back (SeparatorElem ());
		build_size_menu ();
		items.push_back (MenuElem (_("Height"), *size_menu));
		items.push_back (SeparatorElem ());
		append_extra_display_menu_items ();
	}

	if (active && is_track ()) {
		Gtk::Menu* layers = Gtk::manage (new Gtk::Menu);
		layers->set_name ("VelmorContextMenu");
		MenuList& li = layers->items ();
		Gtk::RadioMenuItem::Group g;
		li.push_back (RadioMenuElem (g, _("Overlaid")));
		Gtk::RadioMenuItem* o = static_cast<Gtk::RadioMenuItem*> (&li.back ());
		o->set_active (layer_display () == StreamView::Overlaid);
		o->signal_activate ().connect ([this, o] () { if (o->get_active ()) set_layer_display (StreamView::Overlaid); });
		li.push_back (RadioMenuElem (g, _("Stacked")));
		Gtk::RadioMenuItem* st = static_cast<Gtk::RadioMenuItem*> (&li.back ());
		st->set_active (layer_display () == StreamView::Stacked);
		st->signal_activate ().connect ([this, st] () { if (st->get_active ()) set_layer_display (StreamView::Stacked); });
		items.push_back (MenuElem (_("Layers"), *layers));

		/* alignment, when every selected track has the same choice */
		int capture = 0, existing = 0, automatic = 0, bits = 0;
		std::shared_ptr<VELMOR::Track> first;
		std::vector<RouteTimeAxisView*> aligned (selected_routes);
		if (aligned.empty ()) {
			aligned.push_back (this);
		}
		for (RouteTimeAxisView* r : aligned) {
			std::shared_ptr<VELMOR::Track> t = r->track ();
			if (!t) {
				continue;
			}
			if (!first) {
				first = t;
			}
			switch (t->alignment_choice ()) {
			case VELMOR::UseCaptureTime:
				++capture;
				bits |= 4;
				break;
			case VELMOR::UseExistingMaterial:
				++existing;
				bits |= 2;
				break;
			case VELMOR::Automatic:
				++automatic;
				bits |= 1;
				if (t->alignment_style () == VELMOR::CaptureTime) {
					++capture;
				} else {
					++existing;
				}
				break;
			}
		}
		if (first && (bits == 1 || bits == 2 || bits == 4)) {
			Gtk::Menu* align = Gtk::manage (new Gtk::Menu);
			align->set_name ("VelmorContextMenu");
			MenuList& ai = align->items ();
			Gtk::RadioMenuItem::Group ag;
			auto choice_item = [this, &ai, &ag] (std::string const& label, VELMOR::AlignChoice c, bool on) {
				ai.push_back (RadioMenuElem (ag, label));
				Gtk::RadioMenuItem* i = static_cast<Gtk::RadioMenuItem*> (&ai.back ());
				if (on) {
					i->set_active (true);
				}
				i->signal_activate ().connect ([this, i, c] () {
					if (!i->get_active ()) {
						return;
					}
					TrackSelection ts = _editor.get_selection ().tracks;
					bool any = false;
					for (TimeAxisView* tv : ts) {
						RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
						if (r && r->track ()) {
							r->track ()->set_align_choice (c, false);
							any = true;
						}
					}
					if (!any && track ()) {
						track ()->set_align_choice (c, false);
					}
				});
			};
			choice_item (_("Automatic (based on I/O connections)"), VELMOR::Automatic, automatic != 0 && existing == 0 && capture == 0);
			if (first->alignment_choice () == VELMOR::Automatic) {
				ai.push_back (MenuElem (first->alignment_style () == VELMOR::CaptureTime ? _("(Currently: Capture Time)") : _("(Currently: Existing Material)")));
			}
			choice_item (_("Align With Existing Material"), VELMOR::UseExistingMaterial, capture == 0 && automatic == 0 && existing != 0);
			choice_item (_("Align With Capture Time"), VELMOR::UseCaptureTime, capture != 0 && existing == 0 && automatic == 0);
			items.push_back (MenuElem (_("Alignment"), *align));
		}
		items.push_back (SeparatorElem ());

		build_playlist_menu ();
		if (Gtk::Menu* pm = RouteUI::playlist_action_menu ()) {
			Zedor2ezu::detach_menu (*pm);
			items.push_back (MenuElem (_("Playlist"), *pm));
			items.back ().set_sensitive (selected.size () < 2);
		}
		items.push_back (SeparatorElem ());
	}

	if (active) {
		items.push_back (MenuElem (_("Scale..."), sigc::mem_fun (*this, &RouteTimeAxisView::edit_scale)));
		add_scale_related_menu_items (items);
		items.push_back (SeparatorElem ());
		if (std::shared_ptr<VELMOR::MidiTrack> mt = midi_track ()) {
			items.push_back (CheckMenuElem (_("Chase MIDI notes")));
			Gtk::CheckMenuItem* chase = static_cast<Gtk::CheckMenuItem*> (&items.back ());
			chase->set_active (mt->chase_notes ());
			std::weak_ptr<VELMOR::MidiTrack> wt (mt);
			chase->signal_activate ().connect ([wt] () {
				if (std::shared_ptr<VELMOR::MidiTrack> t = wt.lock ()) {
					t->set_chase_notes (!t->chase_notes ());
				}
			});
			items.push_back (SeparatorElem ());
		}
		if (!is_midi_track () && _route->the_instrument ()) {
			items.push_back (MenuElem (_("Patch Selector..."), sigc::mem_fun (*this, &RouteUI::select_midi_patch)));
			items.push_back (SeparatorElem ());
		}
		if (!singleton && _session) {
			std::list<std::weak_ptr<VELMOR::Route>> routes;
			for (RouteTimeAxisView* r : selected_routes) {
				if (r->route ()) {
					routes.push_back (r->route ());
				}
			}
			if (routes.empty ()) {
				routes.push_back (_route);
			}
			if (!row_group_menu || row_group_menu->session () != _session) {
				ZELT::PropertyList* plist = new ZELT::PropertyList ();
				plist->add (VELMOR::Properties::group_gain, true);
				plist->add (VELMOR::Properties::group_mute, true);
				plist->add (VELMOR::Properties::group_solo, true);
				row_group_menu.reset (new RouteGroupMenu (_session, plist));
			}
			row_group_menu->build (routes);
			items.push_back (MenuElem (_("Group"), *row_group_menu->menu ()));
		}
		build_automation_action_menu (true);
		items.push_back (MenuElem (_("Automation"), *automation_action_menu));
		items.push_back (SeparatorElem ());
	}

	if (!is_master () && !fixed) {
		/* over the selected rows: checked when all are active, inconsistent
		 * when some are; the click activates unless all are */
		int on = 0, off = 0;
		bool locked = false;
		for (RouteTimeAxisView* r : selected_routes) {
			std::shared_ptr<VELMOR::Route> rr = r->route ();
			if (!rr) {
				continue;
			}
			rr->active () ? ++on : ++off;
			locked = locked || rr->is_singleton () || route_is_fixed (rr);
		}
		if (selected_routes.empty ()) {
			active ? ++on : ++off;
		}
		const bool apply_to_selection = !selected.empty ();
		items.push_back (CheckMenuElem (_("Active")));
		Gtk::CheckMenuItem* act = static_cast<Gtk::CheckMenuItem*> (&items.back ());
		const bool all_on = on >= 1 && off == 0;
		act->set_active (all_on);
		act->set_inconsistent (!all_on && on > 0 && off > 0);
		act->set_sensitive (!locked && !(_session && _session->transport_rolling ()));
		act->signal_activate ().connect ([this, all_on, apply_to_selection] () { set_route_active (!all_on, apply_to_selection); });
	}
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Hide"), [this] () { _editor.hide_track_in_display (this, !_editor.get_selection ().tracks.empty ()); }));
	if (!singleton && !fixed) {
		if (active) {
			items.push_back (SeparatorElem ());
			items.push_back (MenuElem (_("Duplicate..."), [] () {
				if (VELMOR_UI::theVelmorUI) {
					VELMOR_UI::theVelmorUI->start_duplicate_routes ();
				}
			}));
		}
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Remove"), [] () {
			if (Editor* e = dynamic_cast<Editor*> (PublicEditor::instance ())) {
				e->remove_tracks ();
			}
		}));
	}
}

void
RouteTimeAxisView::edit_scale ()
{
	if (!_route) {
		return;
	}
	ScaleDialog d (_route->name ());
	/* With no key in force the editor starts from its first root and mode,
	 * so that a track can be given a key before the session has one. */
	d.scale_box ().set (_route->key ());
	d.scale_box ().sensitize_remove (_route->scale_provider_origin () == _route.get ());
	d.present ();
	switch (d.run ()) {
	case Gtk::RESPONSE_OK: {
		std::unique_ptr<VELMOR::MusicalKey> k (d.scale_box ().get ());
		_route->set_key (k.get ());
		break;
	}
	case Gtk::RESPONSE_REJECT:
		_route->set_key (nullptr);
		break;
	default:
		break;
	}
}

void
RouteTimeAxisView::cut_copy_clear (Selection& sel, Editing::CutCopyOp op)
{
	std::shared_ptr<VELMOR::Track> trk = track ();
	if (!trk || !trk->playlist () || sel.time.empty ()) {
		return;
	}
	std::shared_ptr<VELMOR::Playlist> pl = trk->playlist ();
	TimeSelection time (sel.time);
	std::list<VELMOR::TimelineRange> ranges (time.begin (), time.end ());
	pl->clear_changes ();
	pl->clear_owned_changes ();
	std::shared_ptr<VELMOR::Playlist> what;
	switch (op) {
	case Editing::Delete:
	case Editing::Clear:
	case Editing::Cut:
		what = pl->cut (ranges);
		if (!what) {
			return;
		}
		if (op == Editing::Cut) {
			_editor.get_cut_buffer ().add (what);
		}
		if (_editor.should_ripple ()) {
			pl->ripple (time.start_time (), -time.length (), std::shared_ptr<VELMOR::Region> ());
		}
		pl->rdiff_and_add_command (_session);
		break;
	case Editing::Copy:
		what = pl->copy (ranges);
		if (what) {
			_editor.get_cut_buffer ().add (what);
		}
		break;
	}
}

void
RouteTimeAxisView::show_gain_automation (bool yn)
{
	if (gain_track && gain_track->set_marked_for_display (yn)) {
		_editor.queue_redisplay_track_views ();
	}
}

std::vector<RouteTimeAxisView::AutomatableParameter>
RouteTimeAxisView::automatable_parameters () const
{
	std::vector<AutomatableParameter> r;
	if (!_route) {
		return r;
	}
	auto own = [&r] (std::string const& name, std::shared_ptr<VELMOR::AutomationControl> c) {
		if (c && c->alist ()) {
			r.push_back (AutomatableParameter { name, std::string (), c });
		}
	};
	own (_("Fader"), _route->gain_control ());
	own (_("Trim"), _route->trim_control ());
	own (_("Mute"), _route->mute_control ());
	/* every parameter the panner can automate, in the pannable's order */
	std::shared_ptr<VELMOR::Panner> panner = _route->panner ();
	std::shared_ptr<VELMOR::Pannable> pannable = _route->pannable ();
	if (panner && pannable) {
		for (Noktal::Parameter const& p : panner->what_can_be_automated ()) {
			std::shared_ptr<VELMOR::AutomationControl> c = pannable->automation_control (p);
			if (!c || c->parameter ().type () == VELMOR::NullAutomation) {
				ZELT::error << _("Pan control has NULL automation type!") << ZELT::endmsg;
				continue;
			}
			switch (p.type ()) {
			case VELMOR::PanAzimuthAutomation:
				own (_("Pan"), c);
				break;
			case VELMOR::PanWidthAutomation:
				own (_("Width"), c);
				break;
			default:
				own (pannable->describe_parameter (p), c);
				break;
			}
		}
	}

	for (std::shared_ptr<VELMOR::Processor> const& proc : _route->processors ()) {
		/* the send to the surround master, which the user never sees in the
		 * processor box: its level and whatever else of it can be automated,
		 * named as the send describes them */
		if (std::dynamic_pointer_cast<VELMOR::SurroundSend> (proc)) {
			for (auto const& ctrl : proc->controls ()) {
				std::shared_ptr<VELMOR::AutomationControl> c = ctrl.second;
				if (!c || !c->alist () || (c->flags () & ZELT::Controllable::NotAutomatable)) {
					continue;
				}
				const std::string name = proc->describe_parameter (ctrl.first);
				if (name == X_("hidden")) {
					continue;
				}
				r.push_back (AutomatableParameter { name, proc->display_name (), c, proc });
			}
			continue;
		}
		/* the user's plug-ins and the master's limiter; the console's other
		 * stages are automated from the strip */
		if (!std::dynamic_pointer_cast<VELMOR::PluginInsert> (proc) ||
		    (proc->channel_strip_type () != VELMOR::Processor::Limiter && !proc->display_to_user ())) {
			continue;
		}
		std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (proc);
		std::shared_ptr<VELMOR::Plugin> plugin = pi->plugin ();
		for (auto const& ctrl : proc->controls ()) {
			std::shared_ptr<VELMOR::AutomationControl> c = ctrl.second;
			if (!c || !c->alist () || ctrl.first.type () != VELMOR::PluginAutomation ||
			    (c->flags () & (ZELT::Controllable::NotAutomatable | ZELT::Controllable::HiddenControl))) {
				continue;
			}
			/* a port the plug-in keeps off its own GUI (and its latency
			 * report) gets no lane either */
			if (plugin && (plugin->parameter_is_hidden (ctrl.first.id ()) || plugin->parameter_name (ctrl.first.id ()) == X_("hidden"))) {
				continue;
			}
			std::string name = c->desc ().label.empty () ? c->name () : c->desc ().label;
			r.push_back (AutomatableParameter { name, proc->display_name (), c, proc });
		}
	}
	return r;
}

std::shared_ptr<AutomationTimeAxisView>
RouteTimeAxisView::automation_row (std::shared_ptr<VELMOR::AutomationControl> const& c)
{
	if (!c || !_route) {
		return std::shared_ptr<AutomationTimeAxisView> ();
	}
	if (std::shared_ptr<AutomationTimeAxisView> atv = automation_child (c->id ())) {
		return atv;
	}
	for (AutomatableParameter const& p : automatable_parameters ()) {
		if (p.control == c) {
			std::shared_ptr<AutomationTimeAxisView> atv (new AutomationTimeAxisView (_session, _route, c, c->parameter (), _editor, *this, _canvas, p.name, false, p.group));
			add_child (atv);
			if (_view) {
				_view->foreach_regionview (sigc::mem_fun (*atv, &TimeAxisView::add_ghost));
			}
			return atv;
		}
	}
	return std::shared_ptr<AutomationTimeAxisView> ();
}

void
RouteTimeAxisView::show_automation (std::shared_ptr<VELMOR::AutomationControl> const& c, bool yn)
{
	std::shared_ptr<AutomationTimeAxisView> atv = yn ? automation_row (c) : (c ? automation_child (c->id ()) : std::shared_ptr<AutomationTimeAxisView> ());
	if (atv && atv->set_marked_for_display (yn)) {
		_editor.queue_redisplay_track_views ();
	}
}

void
RouteTimeAxisView::for_each_selected_row (std::function<void (RouteTimeAxisView&)> f, bool and_this_one)
{
	/* a copy: what the rows do may change the selection */
	const TrackSelection ts = _editor.get_selection ().tracks;
	bool seen = false;
	for (TimeAxisView* tv : ts) {
		if (RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv)) {
			seen = seen || r == this;
			f (*r);
		}
	}
	if (!seen && and_this_one) {
		f (*this);
	}
}

void
RouteTimeAxisView::show_all_automation (bool apply_to_selection)
{
	if (apply_to_selection) {
		for_each_selected_row ([] (RouteTimeAxisView& r) { r.show_all_automation (false); });
		return;
	}
	for (AutomatableParameter const& p : automatable_parameters ()) {
		show_automation (p.control, true);
	}
}

void
RouteTimeAxisView::show_existing_automation (bool apply_to_selection)
{
	if (apply_to_selection) {
		for_each_selected_row ([] (RouteTimeAxisView& r) { r.show_existing_automation (false); });
		return;
	}
	for (AutomatableParameter const& p : automatable_parameters ()) {
		show_automation (p.control, !p.control->alist ()->empty ());
	}
}

void
RouteTimeAxisView::hide_all_automation (bool apply_to_selection)
{
	if (apply_to_selection) {
		for_each_selected_row ([] (RouteTimeAxisView& r) { r.hide_all_automation (false); });
		return;
	}
	for (AutomatableParameter const& p : automatable_parameters ()) {
		show_automation (p.control, false);
	}
}

namespace {

/* whether the lane of a control was shown when the session was saved:
 * read under the key the lane keeps its state under
 * (AutomationTimeAxisView::state_id), by the route and the parameter for
 * one of the route's own, by the control for a processor's */
bool
lane_saved_shown (std::shared_ptr<VELMOR::Route> const& route, std::shared_ptr<VELMOR::AutomationControl> const& c)
{
	Noktal::Parameter const& p = c->parameter ();
	std::string id;
	if (route && p.type () != 0 && route->automation_control (p) == c) {
		id = std::string ("automation ") + route->id ().to_s () + " " + ZELT::to_string (p.type ()) + "/" + ZELT::to_string (p.id ()) + "/"
		     + ZELT::to_string ((uint16_t) p.channel ());
	} else {
		id = std::string ("automation ") + c->id ().to_s ();
	}
	bool yn = false;
	const std::string v = AxisView::gui_object_state ().get_string (id, "visible");
	return !v.empty () && ZELT::string_to_bool (v, yn) && yn;
}

} // namespace

void
RouteTimeAxisView::build_automation_rows ()
{
	/* A parameter's row is made when it has automation, a mode other than
	 * "Manual" or a row that was shown when the session was saved (so a
	 * saved session shows it again); any other is made when it is first
	 * asked for (automation_row: the automation menu, "Show All
	 * Automation", a touched control). Most never are, and a row is a
	 * header of widgets and a lane on the canvas. */
	for (AutomatableParameter const& p : automatable_parameters ()) {
		std::shared_ptr<VELMOR::AutomationControl> const& c = p.control;
		if (!c->alist ()->empty () || c->automation_state () != VELMOR::Off || lane_saved_shown (_route, c)) {
			automation_row (c);
		}
	}
}

void
RouteTimeAxisView::ensure_pan_views (bool show)
{
	if (!_route) {
		return;
	}
	std::vector<std::shared_ptr<VELMOR::AutomationControl>> pans;
	std::shared_ptr<VELMOR::Panner> panner = _route->panner ();
	std::shared_ptr<VELMOR::Pannable> pannable = _route->pannable ();
	if (panner && pannable) {
		for (Noktal::Parameter const& p : panner->what_can_be_automated ()) {
			std::shared_ptr<VELMOR::AutomationControl> c = pannable->automation_control (p);
			if (c && c->alist () && c->parameter ().type () != VELMOR::NullAutomation) {
				pans.push_back (c);
			}
		}
	}
	bool changed = false;
	for (std::shared_ptr<TimeAxisView> const& child : get_child_list ()) {
		std::shared_ptr<AutomationTimeAxisView> atv = std::dynamic_pointer_cast<AutomationTimeAxisView> (child);
		if (!atv || !atv->control ()) {
			continue;
		}
		const uint32_t t = atv->parameter ().type ();
		if (t < VELMOR::PanAzimuthAutomation || t > VELMOR::PanLFEAutomation || std::find (pans.begin (), pans.end (), atv->control ()) != pans.end ()) {
			continue;
		}
		/* the panner that had it is gone (or another one pans) */
		atv->set_marked_for_display (false);
		remove_child (atv);
		changed = true;
	}
	for (std::shared_ptr<VELMOR::AutomationControl> const& c : pans) {
		if (show) {
			std::shared_ptr<AutomationTimeAxisView> atv = automation_row (c);
			changed = (atv && atv->set_marked_for_display (true)) || changed;
		} else if (!automation_child (c->id ()) && (!c->alist ()->empty () || c->automation_state () != VELMOR::Off || lane_saved_shown (_route, c))) {
			automation_row (c);
		}
	}
	if (changed) {
		_editor.queue_redisplay_track_views ();
	}
}

void
RouteTimeAxisView::processors_changed ()
{
	follow_instrument_names ();
	/* rows of controls that went with their plug-in go too */
	const std::vector<AutomatableParameter> now = automatable_parameters ();
	bool gone = false;
	for (std::shared_ptr<TimeAxisView> const& c : get_child_list ()) {
		std::shared_ptr<AutomationTimeAxisView> atv = std::dynamic_pointer_cast<AutomationTimeAxisView> (c);
		/* a MIDI track's controller lanes do not come from its processors */
		if (!atv || VELMOR::EventTypeMap::instance ().type_is_midi (atv->parameter ().type ())) {
			continue;
		}
		bool found = false;
		for (AutomatableParameter const& p : now) {
			found = found || p.control == atv->control ();
		}
		if (!found) {
			atv->set_marked_for_display (false);
			remove_child (atv);
			gone = true;
		}
	}
	build_automation_rows ();
	_editor.queue_redisplay_track_views ();
	(void) gone;
}

namespace {

/* the plug-in of the route's instrument, when it is a plug-in insert */
std::shared_ptr<VELMOR::Plugin>
instrument_plugin (std::shared_ptr<VELMOR::Route> const& r, std::shared_ptr<VELMOR::Processor>* proc = 0)
{
	std::shared_ptr<VELMOR::Processor> p = r ? r->the_instrument () : std::shared_ptr<VELMOR::Processor> ();
	std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (p);
	if (proc) {
		*proc = p;
	}
	return pi ? pi->plugin () : std::shared_ptr<VELMOR::Plugin> ();
}

} // namespace

void
RouteTimeAxisView::follow_instrument_names ()
{
	std::shared_ptr<VELMOR::Processor> proc;
	std::shared_ptr<VELMOR::Plugin> plugin = instrument_plugin (_route, &proc);
	std::string model, document;
	if (!plugin || !plugin->midnam (model, document)) {
		return;
	}
	instrument_connections.drop_connections ();
	proc->DropReferences.connect (instrument_connections, ZELT::invalidator (*this), [this] () { drop_instrument_ref (); }, gui_loop ());
	plugin->UpdatedMidnam.connect (instrument_connections, ZELT::invalidator (*this), [this] () { reread_midnam (); }, gui_loop ());
	reread_midnam ();
}

void
RouteTimeAxisView::reread_midnam ()
{
	std::shared_ptr<VELMOR::Plugin> plugin = instrument_plugin (_route);
	if (!plugin) {
		return;
	}
	/* the plug-in's own copy (its editor's program list), then the route's
	 * names, which the patch selector shows */
	plugin->read_midnam ();
	if (!_route->instrument_info ().reread_plugin_names ()) {
		return;
	}
	if (PatchChangeGridDialog* d = patch_change_dialog ()) {
		d->refresh ();
	}
}

void
RouteTimeAxisView::drop_instrument_ref ()
{
	instrument_connections.drop_connections ();
}

std::shared_ptr<AutomationTimeAxisView>
StripableTimeAxisView::automation_child (ZELT::ID const& ctrl_id) const
{
	for (auto const& c : children) {
		std::shared_ptr<AutomationTimeAxisView> atv = std::dynamic_pointer_cast<AutomationTimeAxisView> (c);
		if (atv && atv->control () && atv->control ()->id () == ctrl_id) {
			return atv;
		}
	}
	return std::shared_ptr<AutomationTimeAxisView> ();
}

std::shared_ptr<AutomationLine>
StripableTimeAxisView::automation_child_by_alist_id (ZELT::ID const& id) const
{
	std::shared_ptr<AutomationTimeAxisView> atv = automation_child (id);
	return atv ? std::static_pointer_cast<AutomationLine> (atv->line ()) : std::shared_ptr<AutomationLine> ();
}


/* ---- selectables */

void
RouteTimeAxisView::_get_selectables (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom, std::list<Selectable*>& results, bool within)
{
	/* the lane's regions when the band reaches the lane, then the automation rows' points */
	const double y0 = y_position ();
	const double y1 = y0 + current_height ();
	/* a band that only meets the row's top edge does not reach into it */
	const bool reaches = top < y1 && (bottom > y0 || (bottom == top && top >= y0));
	if (_view && !hidden () && reaches) {
		_view->get_selectables (start, end, top, bottom, results, within);
	}
	TimeAxisView::_get_selectables (start, end, top, bottom, results, within);
}

void
RouteTimeAxisView::get_inverted_selectables (Selection& sel, std::list<Selectable*>& results)
{
	if (_view && !hidden ()) {
		for (RegionView* rv : _view->region_views ()) {
			if (!sel.selected (rv)) {
				results.push_back (rv);
			}
		}
	}
	TimeAxisView::get_inverted_selectables (sel, results);
}
