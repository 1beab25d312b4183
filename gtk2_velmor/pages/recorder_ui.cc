/*
 * Runs the recording page: a scrolled list of track rows under a time ruler, and a grid of input
 * rows with live meters. Engine, session and configuration signals are handed to the GUI thread,
 * where they change the row lists and then lay out the affected area again. Input rows live in a
 * map keyed by port name, which the meter timer, the connection notices and the spill buttons look
 * up. Spilled port names form a filter that the track layout applies, so a change to that set must
 * be followed by a new layout. The input area is rebuilt as a whole when the engine starts or the
 * meter options change, and row by row when ports or I/O plug-ins come and go.
 */
#include "pages/recorder_ui.h"

#include <algorithm>
#include <cmath>

#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/stateful.h"
#include "zelt/string_convert.h"
#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/monitor_port.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/io_plug.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/window_title.h"

#include "widgets/velmor_icon.h"

#include "app/ui/velmor_ui.h"
#include "utils/utils.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "text/natural_compare.h"
#include "config/ui_config.h"
#include "windows/velmor_dialog.h"
#include "editing/editor/editor.h"
#include "editing/editor/public_editor.h"
#include "pages/recorder_group_tabs.h"
#include "pages/recorder_input_port.h"
#include "pages/recorder_ruler.h"
#include "pages/track_record_axis.h"
#include "plugins/selector/instrument_selector.h"
#include "input/add_channels_click.h"
#include "program/session_names.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;

namespace {

/* rows in the order the input area shows them: physical ports before those
 * of I/O plug-ins, audio before MIDI, then by name with digit runs by value */
bool
row_before (RecorderUI::InputPort const* a, RecorderUI::InputPort const* b)
{
	// Both the frame numbering and the grid layout sort with this, so that the numbers on the
	// frames follow the places of the rows.
	if (a->ioplug () != b->ioplug ()) {
		return !a->ioplug ();
	}
	if (a->data_type () != b->data_type ()) {
		return a->data_type () == DataType::AUDIO;
	}
	return natural_compare (a->name ().c_str (), b->name ().c_str ()) < 0;
}

/* the session's span as the editor shows it (or, without an editor, the
 * session range widened by the tracks' regions and the take being made) */
bool
session_extents (Session& s, samplepos_t& start, samplepos_t& end)
{
	if (Editor* e = dynamic_cast<Editor*> (PublicEditor::instance ())) {
		const std::pair<Temporal::timepos_t, Temporal::timepos_t> x = e->session_gui_extents (true);
		// A start at the largest possible time means the editor found nothing to span. That and an
		// empty or reversed range give false, and the caller then keeps the span it had.
		if (x.first == Temporal::timepos_t::max (x.first.time_domain ()) || !(x.first < x.second)) {
			return false;
		}
		start = x.first.samples ();
		end = x.second.samples ();
		return true;
	}
	start = s.current_start_sample ();
	end = s.current_end_sample ();
	std::shared_ptr<RouteList> tracks = s.get_tracks ();
	for (auto const& r : *tracks) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		if (!t || !t->playlist ()) {
			continue;
		}
		const std::pair<Temporal::timepos_t, Temporal::timepos_t> e = t->playlist ()->get_extent ();
		// An empty playlist has a zero-length extent. Taken into the minimum below, its position
		// could pull the start away from the real material.
		if (e.first == e.second) {
			continue;
		}
		start = std::min (start, e.first.samples ());
		end = std::max (end, e.second.samples ());
	}
	// The take in progress may run past the regions known so far, so the playhead counts as an end
	// while recording.
	if (s.actively_recording ()) {
		end = std::max (end, s.transport_sample ());
	}
	return end > start;
}

float
to_db (float v)
{
	// Silence becomes minus infinity instead of going through the logarithm, which also keeps a
	// negative value from yielding NaN. A level of 1.0 gives 0 dB, 0.5 about -6 dB.
	return v < 1e-15f ? -std::numeric_limits<float>::infinity () : 20.f * log10f (v);
}

} // namespace

RecorderUI::RecorderUI ()
	: ShellPage (_("Recorder"), "recorder", "Recorder", "Recorder")
	, _button_table (2, 13, false)
	, _btn_rec_all (_("All"))
	, _btn_rec_none (_("None"))
	, _btn_rec_forget (_("Discard Last Take"))
	, _btn_peak_reset (_("Reset Peak Hold"))
	, _btn_monitor_in (_("All In"))
	, _btn_monitor_disk (_("All Disk"))
	, _btn_new_plist (_("New Playlist for All Tracks"))
	, _btn_new_plist_rec (_("New Playlist for Rec-Armed"))
	, _auto_input_button (_("Auto-Input"), VelmorButton::led_default_elements)
	, _button_height_group (Gtk::SizeGroup::create (Gtk::SIZE_GROUP_VERTICAL))
	, _arm_button_width_group (Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL))
	, _monitor_button_width_group (Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL))
	, _meter_box_width (50)
	, _meter_area_cols (2)
	, _vertical_input_ports (false)
	, _ruler (new RecRuler)
	, _rec_separator (1.0)
	, _rec_group_tabs (new RecorderGroupTabs (this))
	, _extent_start (0)
	, _extent_end (0)
{
	// This comes before the button table below, which looks up actions of the "Recorder" group by
	// name; a button whose action is not found stays without one.
	register_actions ();

	/* its own window first shows as large as the main window (the page's
	 * own size is a strip of inputs over a few rows), within the monitor
	 * (a size the window kept from before comes after this), with the
	 * page's title */
	set_own_window_setup (X_("RecorderWindow"), nullptr, [this] (Gtk::Window& w) {
		int mw = 0, mh = 0;
		if (VELMOR_UI::theVelmorUI && VELMOR_UI::theVelmorUI->main_window_ref ().get_realized ()) {
			VELMOR_UI::theVelmorUI->main_window_ref ().get_size (mw, mh);
		}
		// An unrealized main window leaves both sizes at 0, so the window asks for 1200 by 800. A
		// main window of 1920 by 700 leads to a request for 1920 by 800.
		VELMOR_UI_UTILS::resize_window_to_proportion_of_monitor (&w, std::max (mw, 1200), std::max (mh, 800));
		// The title set at the end of the constructor has no effect while there is no window, so
		// it is set again once one exists.
		update_title ();
	});

	struct B {
		VelmorButton* b;
		char const* name;
		char const* group;
		char const* action;
	};
	B bs[] = {
		{ &_auto_input_button, "transport option button", "Transport", "ToggleAutoInput" },
		{ &_btn_monitor_in, "monitor button", "Transport", "SessionMonitorIn" },
		{ &_btn_monitor_disk, "monitor button", "Transport", "SessionMonitorDisk" },
		{ &_btn_rec_all, "generic button", "Recorder", "arm-all" },
		{ &_btn_rec_none, "generic button", "Recorder", "arm-none" },
		{ &_btn_rec_forget, "generic button", "Editor", "remove-last-capture" },
		{ &_btn_peak_reset, "generic button", "Recorder", "reset-input-peak-hold" },
		{ &_btn_new_plist, "generic button", "Editor", "new-playlists-for-all-tracks" },
		{ &_btn_new_plist_rec, "generic button", "Editor", "new-playlists-for-armed-tracks" },
	};
	for (auto const& b : bs) {
		b.b->set_name (b.name);
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (b.group, b.action, false)) {
			b.b->set_related_action (a);
		}
	}
	_arm_label.set_text (_("Arm Tracks:"));

	_arm_button_width_group->add_widget (_btn_rec_none);
	_arm_button_width_group->add_widget (_btn_rec_all);
	_monitor_button_width_group->add_widget (_btn_monitor_in);
	_monitor_button_width_group->add_widget (_btn_monitor_disk);
	for (VelmorButton* b : { &_btn_rec_all, &_btn_rec_none, &_btn_rec_forget, &_btn_monitor_in, &_btn_monitor_disk, &_auto_input_button, &_btn_new_plist, &_btn_new_plist_rec }) {
		_button_height_group->add_widget (*b);
	}

	/* the input area */
	_meter_area.set_spacing (0);
	_meter_area.pack_start (_meter_table, true, true, 0);
	// These two handlers form a pair: the request measures the widest row, and the allocation
	// turns that width and the space received into a column count.
	_meter_area.signal_size_request ().connect (sigc::mem_fun (*this, &RecorderUI::meter_area_size_request));
	_meter_area.signal_size_allocate ().connect (sigc::mem_fun (*this, &RecorderUI::meter_area_size_allocate));
	_meter_scroller.add (_meter_area);
	_meter_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);

	/* the add-tracks area */
	_scroller_base.set_flags (Gtk::CAN_FOCUS);
	_scroller_base.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_scroller_base.signal_button_press_event ().connect (sigc::mem_fun (*this, &RecorderUI::scroller_button_event));
	_scroller_base.signal_button_release_event ().connect (sigc::mem_fun (*this, &RecorderUI::scroller_button_event));
	_scroller_base.set_size_request (-1, std::max (20, (int) std::nearbyint (20 * UIConfiguration::instance ().get_ui_scale ())));
	if (UIConfiguration::instance ().get_render_plus_hints ()) {
		Gtk::EventBox* sb = &_scroller_base;
		_scroller_base.signal_expose_event ().connect ([sb] (GdkEventExpose* ev) {
			return VelmorWidgets::VelmorIcon::expose_with_text (ev, sb, VelmorWidgets::VelmorIcon::ShadedPlusSign, _("Right-click or Double-click here\nto add Tracks"));
		});
	}

	/* the track area */
	_rec_box.set_spacing (0);
	// Widgets packed from the end stack upwards, so the add-tracks area is at the bottom and the
	// separator just above it. Track rows are packed from the start and stay above both.
	_rec_box.pack_end (_scroller_base, true, true);
	_rec_box.pack_end (_rec_separator, false, false);
	_rec_container.pack_start (*_rec_group_tabs, false, false);
	_rec_container.pack_start (_rec_box, true, true);
	_rec_scroller.add (_rec_container);
	_rec_scroller.set_shadow_type (Gtk::SHADOW_IN);
	_rec_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_ruler_box.pack_start (_ruler_spacer, false, false);
	_ruler_box.pack_start (*_ruler, true, true);
	_rec_area.pack_start (_ruler_box, false, false);
	_rec_area.pack_start (_rec_scroller, true, true);
	_pane.add (_rec_area);
	_pane.add (_meter_scroller);

	/* the toolbar */
	const Gtk::AttachOptions F = Gtk::FILL;
	const Gtk::AttachOptions S = Gtk::SHRINK;
	VelmorWidgets::VelmorVSpacer* sp1 = Gtk::manage (new VelmorWidgets::VelmorVSpacer (0.75));
	VelmorWidgets::VelmorVSpacer* sp2 = Gtk::manage (new VelmorWidgets::VelmorVSpacer (0.75));
	VelmorWidgets::VelmorVSpacer* sp3 = Gtk::manage (new VelmorWidgets::VelmorVSpacer (0.75));
	VelmorWidgets::VelmorVSpacer* sp4 = Gtk::manage (new VelmorWidgets::VelmorVSpacer (0.75));
	_button_table.attach (_duration_info_box, 0, 1, 0, 1, F, F, 2, 1);
	_button_table.attach (_xrun_info_box, 1, 2, 0, 1, F, F, 2, 1);
	_button_table.attach (_btn_rec_forget, 0, 2, 1, 2, F, S, 2, 1);
	_button_table.attach (*sp1, 2, 3, 0, 2, F, F, 3, 1);
	_button_table.attach (_arm_label, 3, 5, 0, 1, F, F, 2, 1);
	_button_table.attach (_btn_rec_all, 3, 4, 1, 2, F, F, 2, 1);
	_button_table.attach (_btn_rec_none, 4, 5, 1, 2, F, F, 2, 1);
	_button_table.attach (*sp2, 5, 6, 0, 2, F, F, 3, 1);
	_button_table.attach (_auto_input_button, 6, 8, 0, 1, F, S, 2, 1);
	_button_table.attach (_btn_monitor_in, 6, 7, 1, 2, F, S, 2, 1);
	_button_table.attach (_btn_monitor_disk, 7, 8, 1, 2, F, S, 2, 1);
	_button_table.attach (*sp3, 8, 9, 0, 2, F, F, 3, 1);
	_button_table.attach (_btn_new_plist, 9, 11, 0, 1, F, S, 2, 1);
	_button_table.attach (_btn_new_plist_rec, 9, 11, 1, 2, F, S, 2, 1);
	_button_table.attach (*sp4, 11, 12, 0, 2, F, F, 3, 1);
	_toolbar_hbox.pack_start (_button_table, false, false);
	/* at the right edge: the remaining time beside "Reset Peak Hold" */
	_toolbar_hbox.pack_end (_btn_peak_reset, false, false, 4);
	_toolbar_hbox.pack_end (_remain_info_box, false, false, 4);

	VelmorWidgets::set_tooltip (_btn_rec_all, _("Record enable all tracks"));
	VelmorWidgets::set_tooltip (_btn_rec_none, _("Disable recording of all tracks"));
	VelmorWidgets::set_tooltip (_btn_peak_reset, _("Reset peak-hold indicator of all input meters"));
	VelmorWidgets::set_tooltip (_auto_input_button, _("Auto-input: when enabled, track input monitoring automatically follows transport state"));
	VelmorWidgets::set_tooltip (_btn_monitor_in, _("Force all tracks to monitor Input, unless they are explicitly set to monitor Disk"));
	VelmorWidgets::set_tooltip (_btn_monitor_disk, _("Force all tracks to monitor Disk playback, unless they are explicitly set to Input"));
	VelmorWidgets::set_tooltip (_btn_new_plist, _("Create a new playlist for all tracks and switch to it."));
	VelmorWidgets::set_tooltip (_btn_new_plist_rec, _("Create a new playlist for all rec-armed tracks"));
	VelmorWidgets::set_tooltip (_xrun_info_box, _("X-runs: Soundcard buffer under- or over-run occurrences in the last recording take"));
	VelmorWidgets::set_tooltip (_remain_info_box, _("Remaining Time:  Recording time available on the current disk with currently armed tracks"));
	VelmorWidgets::set_tooltip (_duration_info_box, _("Duration: Length of the most recent (or current) recording take"));
	VelmorWidgets::set_tooltip (_btn_rec_forget, _("Delete the region AND the audio files of the last recording take"));

	_page_box.pack_start (_toolbar_hbox, false, false, 2);
	_page_box.pack_start (_pane, true, true);
	_page_box.show_all ();
	// show_all above also showed the ruler. It stays hidden until update_rec_table_layout finds a
	// visible row to align it with.
	_ruler->hide ();
	set_page_contents (_page_box, [this] (XMLNode& n) {
		n.set_property (X_("recorder-vpane-pos"), ZELT::to_string (_pane.get_divider ()));
	});

	/* the engine's notices, through the GUI's loop */
	if (AudioEngine* e = AudioEngine::instance ()) {
		// Running, Stopped and Halted drive the whole input area: a start builds it from the
		// engine's current ports, the other two empty it. These connections have a list of their
		// own, which cleanup drops.
		e->Running.connect (_engine_connections, ZELT::invalidator (*this), [this] (uint32_t) { start_updating (); }, gui_loop ());
		e->Stopped.connect (_engine_connections, ZELT::invalidator (*this), [this] () { stop_updating (); }, gui_loop ());
		e->Halted.connect (_engine_connections, ZELT::invalidator (*this), [this] (std::string) { stop_updating (); }, gui_loop ());
		e->PortConnectedOrDisconnected.connect (_engine_connections, ZELT::invalidator (*this),
		                                        [this] (std::weak_ptr<Port>, std::string a, std::weak_ptr<Port>, std::string b, bool) { port_connected_or_disconnected (a, b); }, gui_loop ());
		e->PortPrettyNameChanged.connect (_engine_connections, ZELT::invalidator (*this), [this] (std::string p) { port_pretty_name_changed (p); }, gui_loop ());
		e->PhysInputChanged.connect (_engine_connections, ZELT::invalidator (*this),
		                             [this] (DataType t, std::vector<std::string> p, bool add) { add_or_remove_io (t, p, add); }, gui_loop ());
	}
	PresentationInfo::Change.connect (*this, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& c) { presentation_info_changed (c); }, gui_loop ());
	Region::RegionsPropertyChanged.connect (*this, ZELT::invalidator (*this), [this] (std::shared_ptr<Region>, ZELT::PropertyChange const& c) { regions_changed (c); }, gui_loop ());
	if (Config) {
		Config->ParameterChanged.connect (*this, ZELT::invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui_loop ());
	}
	_ui_connections.push_back (UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &RecorderUI::parameter_changed)));
	// The rows are built again when the DPI changes, through the same path as an engine start.
	_ui_connections.push_back (UIConfiguration::instance ().DPIReset.connect (sigc::mem_fun (*this, &RecorderUI::start_updating)));
	/* told by the row while it is destroyed (in the GUI thread): forgotten at once */
	TrackRecordAxis::CatchDeletion.connect_same_thread (*this, [this] (TrackRecordAxis* r) { remove_route (r); });
	TrackRecordAxis::EditNextName.connect_same_thread (*this, [this] (TrackRecordAxis* r, bool n) { tra_name_edit (r, n); });

	update_title ();
	update_sensitivity ();

	float pos = 0.75f;
	if (VELMOR_UI::theVelmorUI) {
		pos = saved_divider (VELMOR_UI::theVelmorUI->recorder_settings ());
	}
	// The divider is placed after both children were added to the pane, from the share saved under
	// the same property name that the state callback above writes.
	_pane.set_divider (0, pos);

	/* an engine already running has inputs to show */
	if (AudioEngine::instance () && AudioEngine::instance ()->running ()) {
		start_updating ();
	}
}

RecorderUI::~RecorderUI ()
{
	// This stops the meter timer and the engine's notices and destroys the input rows first, so
	// that no callback finds a half-destroyed page.
	cleanup ();
	for (auto& c : _ui_connections) {
		c.disconnect ();
	}
	for (VelmorButton* b : { &_auto_input_button, &_btn_monitor_in, &_btn_monitor_disk, &_btn_rec_all, &_btn_rec_none, &_btn_rec_forget, &_btn_peak_reset, &_btn_new_plist, &_btn_new_plist_rec }) {
		// The actions can outlive this page in the action manager, so the buttons let go of them
		// before they are destroyed.
		b->set_related_action (Glib::RefPtr<Gtk::Action> ());
	}
	/* the rows are their tracks': they go with them, this page forgets them */
	for (TrackRecordAxis* r : _recorders) {
		if (r->get_parent () == &_rec_box) {
			_rec_box.remove (*r);
		}
	}
	// The connections go before the rows are deleted. Otherwise each dying row would call
	// remove_route through CatchDeletion and change the lists and the layout during the teardown.
	drop_connections ();
	std::list<TrackRecordAxis*> rows;
	// The loop walks a list of its own, and the member is already empty when the first row is
	// deleted.
	rows.swap (_recorders);
	for (TrackRecordAxis* r : rows) {
		delete r;
	}
	// The group is dropped just when the name still leads to this page's group, so a group
	// registered later under the same name is left alone.
	if (_actions && ActionManager::get_action_group ("Recorder") == _actions) {
		ActionManager::drop_action_group (_actions);
	}
}

// Reads the saved pane position as a share of the height and falls back to 0.75 when there is no
// node, no property or no usable number.
float
RecorderUI::saved_divider (XMLNode const* node)
{
	if (!node) {
		return 0.75f;
	}
	std::string v;
	if (!node->get_property (X_("recorder-vpane-pos"), v)) {
		return 0.75f;
	}
	char* end = nullptr;
	const float f = strtof (v.c_str (), &end);
	// An unmoved end pointer means that strtof found no number at all. "nan" and "inf" do parse,
	// so they need the finite test; a value such as 1.5 is refused as well.
	if (end == v.c_str () || !std::isfinite (f) || f > 1.f) {
		return 0.75f;
	}
	return f;
}

XMLNode&
RecorderUI::get_state () const
{
	return ShellPage::get_state ();
}

void
RecorderUI::register_actions ()
{
	using namespace ActionManager;
	// A page without bindings passes null, so the group is still created and its actions still
	// work from the buttons.
	Zedor2ezu::Bindings* b = bindings ().empty () ? nullptr : bindings ().front ();
	_actions = create_action_group (b, X_("Recorder"));
	register_action (_actions, X_("reset-input-peak-hold"), _("Reset Input Peak Hold"), sigc::mem_fun (*this, &RecorderUI::peak_reset));
	register_action (_actions, X_("arm-all"), _("Record Arm All Tracks"), sigc::mem_fun (*this, &RecorderUI::arm_all));
	register_action (_actions, X_("arm-none"), _("Disable Record Arm of All Tracks"), sigc::mem_fun (*this, &RecorderUI::arm_none));
	register_action (_actions, X_("rec-undo"), _("Undo"), sigc::mem_fun (*this, &RecorderUI::rec_undo));
	register_action (_actions, X_("rec-redo"), _("Redo"), sigc::mem_fun (*this, &RecorderUI::rec_redo));
	register_action (_actions, X_("alternate-rec-redo"), _("Redo"), sigc::mem_fun (*this, &RecorderUI::rec_redo));
}

void
RecorderUI::cleanup ()
{
	// The order matters little to the track rows, which stay in _recorders, but the input area
	// must go together with its timer, which reads the input rows.
	_visible_recorders.clear ();
	drop_input_area ();
	_engine_connections.drop_connections ();
}

/* ---- title, sensitivity, options */

void
RecorderUI::update_title ()
{
	// Without a window of its own the page has no title to set. The call is therefore harmless
	// from the session signals, wherever the page is shown.
	Gtk::Window* win = get (false);
	if (!win) {
		return;
	}
	win->set_title (session_window_title (_session, S_("Window|Recorder")));
}

void
RecorderUI::update_sensitivity ()
{
	const bool S = _session != nullptr;
	const bool M = Config && Config->get_use_monitor_bus ();
	if (_actions) {
		for (char const* n : { "arm-all", "arm-none" }) {
			if (Glib::RefPtr<Gtk::Action> a = _actions->get_action (n)) {
				a->set_sensitive (S);
			}
		}
	}
	for (auto const& p : _input_ports) {
		// The listen button needs both a session and a monitor bus, while the row as a whole needs
		// just the session.
		p.second->allow_monitoring (S && M);
		p.second->set_sensitive (S);
		if (!S) {
			// A momentary listen that is still held must not outlive the session, and clear
			// forgets it along with the old view.
			p.second->clear ();
		}
	}
}

// Receives parameter names from three sources, the global configuration, the GUI's and the
// session's, and is also called directly with "show-group-tabs" when the session changes. Names
// that match no branch are ignored, so the sources need no filter of their own.
void
RecorderUI::parameter_changed (std::string const& p)
{
	if (p == "input-meter-layout" || p == "input-meter-scopes") {
		// Both options are fixed when a row is made, so the rows are made anew instead of being
		// adjusted.
		start_updating ();
	} else if (p == "use-monitor-bus") {
		const bool M = Config && Config->get_use_monitor_bus ();
		for (auto const& i : _input_ports) {
			i.second->allow_monitoring (M);
		}
	} else if (p == "show-group-tabs") {
		/* the session's choice; without a session they show */
		_rec_group_tabs->set_visible (!_session || _session->config.get_show_group_tabs ());
	} else if (p == "extra-ui-extents-time") {
		if (_session) {
			gui_extents_changed ();
		}
	}
}

/* ---- actions */

void
RecorderUI::peak_reset ()
{
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->reset_input_meters ();
	}
	// I/O plug-ins keep meters for their own inputs, which are reset one plug-in at a time beside
	// the engine's.
	for (auto const& p : _ioplugins) {
		p->reset_input_meters ();
	}
}

void
RecorderUI::arm_all ()
{
	if (_session) {
		_session->set_all_tracks_record_enabled (true);
	}
}

void
RecorderUI::arm_none ()
{
	if (_session) {
		_session->set_all_tracks_record_enabled (false);
	}
}

void
RecorderUI::rec_undo ()
{
	if (_session) {
		_session->undo (1);
	}
}

void
RecorderUI::rec_redo ()
{
	if (_session) {
		_session->redo (1);
	}
}

/* ---- session and track rows */

void
RecorderUI::set_session (Session* s)
{
	// The base class goes first because it sets _session, which update_sensitivity and the steps
	// after it read.
	ShellPage::set_session (s);
	update_sensitivity ();
	if (!s) {
		// Without a session the lists are just emptied and the method ends here, before the code
		// below that connects to session signals.
		_recorders.clear ();
		_visible_recorders.clear ();
		parameter_changed ("show-group-tabs");
		return;
	}
	_ruler->set_session (s);
	_duration_info_box.set_session (s);
	_xrun_info_box.set_session (s);
	_remain_info_box.set_session (s);
	_rec_group_tabs->set_session (s);
	/* the session's own place for the page: a tab or a window of its own
	 * (the divider stays as the user left it) */
	if (XMLNode* n = s->instant_xml (X_("Recorder"))) {
		set_state (*n, ZELT::Stateful::loading_state_version);
	}

	s->DirtyChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { update_title (); }, gui_loop ());
	s->StateSaved.connect (_session_connections, ZELT::invalidator (*this), [this] (std::string) { update_title (); }, gui_loop ());
	/* the list comes by reference: copied where it is sent, the rows made in the GUI thread */
	ZELT::EventLoop* loop = gui_loop ();
	s->RouteAdded.connect_same_thread (_session_connections, [this, loop] (RouteList& rl) {
		std::list<std::shared_ptr<Route>> l (rl.begin (), rl.end ());
		// In the GUI thread the rows are made at once, so they exist when the signal returns. From
		// another thread the copied list travels with the slot, and its shared pointers keep the
		// routes alive until the slot runs.
		if (ZELT::EventLoop::get_event_loop_for_thread () == loop) {
			add_routes (l);
		} else {
			// The captured list is const inside the slot while add_routes sorts its argument in
			// place, hence the second copy.
			loop->call_slot (ZELT::invalidator (*this), [this, l] () { std::list<std::shared_ptr<Route>> c (l); add_routes (c); });
		}
	});
	s->config.ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui_loop ());
	s->StartTimeChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (samplepos_t) { gui_extents_changed (); }, gui_loop ());
	s->EndTimeChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (samplepos_t) { gui_extents_changed (); }, gui_loop ());
	s->RecordStateChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { update_sensitivity (); }, gui_loop ());
	s->RecordArmStateChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { update_recordstate (); }, gui_loop ());
	s->IOPluginsChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { io_plugins_changed (); }, gui_loop ());

	parameter_changed ("show-group-tabs");
	update_title ();
	initial_track_display ();
	// Input rows made before the session came have no track counts, as set_connections returns
	// early without one, and the session's I/O plug-ins had no rows. A rebuild supplies both.
	start_updating ();
}

void
RecorderUI::session_going_away ()
{
	ShellPage::session_going_away ();
	parameter_changed ("show-group-tabs");
	update_title ();
}

void
RecorderUI::initial_track_display ()
{
	std::shared_ptr<RouteList> tracks = _session->get_tracks ();
	std::list<std::shared_ptr<Route>> l (tracks->begin (), tracks->end ());
	// The list starts empty here, since add_routes appends and would otherwise leave old rows
	// beside the new ones.
	_recorders.clear ();
	add_routes (l);
}

// Makes a row for each track among the routes and skips the others, such as busses. The page keeps
// plain pointers: when a row is destroyed elsewhere, CatchDeletion brings it to remove_route,
// which takes it off the lists.
void
RecorderUI::add_routes (std::list<std::shared_ptr<Route>>& rl)
{
	if (!_session) {
		return;
	}
	rl.sort ([] (std::shared_ptr<Route> const& a, std::shared_ptr<Route> const& b) { return Stripable::Sorter () (a, b); });
	for (auto const& r : rl) {
		if (!std::dynamic_pointer_cast<Track> (r)) {
			continue;
		}
		_recorders.push_back (new TrackRecordAxis (_session, r));
	}
	// The span is set before the layout, so a new row knows its time range when it first appears.
	gui_extents_changed ();
	update_rec_table_layout ();
}

void
RecorderUI::remove_route (TrackRecordAxis* ra)
{
	// While the session is being deleted its rows go one after another. Laying out the rest after
	// each of them would sort rows whose tracks are on their way out, so the list is emptied
	// instead.
	if (!_session || _session->deletion_in_progress ()) {
		_recorders.clear ();
		return;
	}
	auto i = std::find (_recorders.begin (), _recorders.end (), ra);
	if (i != _recorders.end ()) {
		if (ra->get_parent () == &_rec_box) {
			_rec_box.remove (*ra);
		}
		_recorders.erase (i);
	}
	// The row must be off both lists before the new layout, which calls into the rows it finds in
	// _recorders.
	_visible_recorders.remove (ra);
	update_rec_table_layout ();
}

// Sorts the rows and decides anew which are shown. A row is left out when its track is hidden or,
// with ports spilled, when its input is connected to none of them. With two ports spilled, the
// tracks of either are shown. The visible list, the box and the ruler are all brought in line
// here, so callers just change the inputs to this decision and call it.
void
RecorderUI::update_rec_table_layout ()
{
	_visible_recorders.clear ();
	_recorders.sort ([] (TrackRecordAxis* a, TrackRecordAxis* b) { return Stripable::Sorter (true) (a->stripable (), b->stripable ()); });
	// The slot holds a plain pointer to the row that gave the ruler its width. It is dropped
	// first, as that row may now be hidden or gone.
	_ruler_width_update_connection.disconnect ();
	for (TrackRecordAxis* ra : _recorders) {
		std::shared_ptr<Route> r = ra->route ();
		bool hide = !r || r->presentation_info ().hidden ();
		// With no port spilled the filter is off. An empty set therefore means all tracks, not
		// none.
		if (!hide && !_spill_port_names.empty ()) {
			hide = true;
			for (auto const& p : _spill_port_names) {
				if (r->input ()->connected_to (p)) {
					hide = false;
					break;
				}
			}
		}
		if (hide) {
			if (ra->get_parent () == &_rec_box) {
				_rec_box.remove (*ra);
			}
			continue;
		}
		if (ra->get_parent () == &_rec_box) {
			_rec_box.reorder_child (*ra, -1);
		} else {
			_rec_box.pack_start (*ra, false, false, 0);
		}
		/* after the rows, before the separator and the add-tracks area */
		_rec_box.reorder_child (*ra, (int) _visible_recorders.size ());
		ra->show ();
		// The row is added after it was placed, because the list's size served as its index in the
		// box: 0 for the first visible row, 2 for the third.
		_visible_recorders.push_back (ra);
		// One row is enough to align the ruler, so just the first visible row is connected.
		if (!_ruler_width_update_connection.connected ()) {
			_ruler_width_update_connection = ra->signal_size_allocate ().connect ([this, ra] (Gdk::Rectangle& a) { update_spacer_width (a, ra); });
		}
	}
	// The connection exists exactly when at least one row is visible, so it doubles as the test
	// for showing the ruler.
	if (_ruler_width_update_connection.connected ()) {
		_ruler->show ();
	} else {
		_ruler->hide ();
	}
	_rec_group_tabs->set_dirty ();
}

void
RecorderUI::presentation_info_changed (ZELT::PropertyChange const& what)
{
	if (!_session) {
		return;
	}
	if (what.contains (Properties::hidden)) {
		update_rec_table_layout ();
	} else if (what.contains (Properties::order)) {
		std::list<TrackRecordAxis*> before (_recorders);
		_recorders.sort ([] (TrackRecordAxis* a, TrackRecordAxis* b) { return Stripable::Sorter (true) (a->stripable (), b->stripable ()); });
		// An order change may concern busses or other strips that have no row here. The layout is
		// done again just when the sorted list differs from the one before.
		if (before != _recorders) {
			update_rec_table_layout ();
		}
	}
}

void
RecorderUI::regions_changed (ZELT::PropertyChange const& what)
{
	/* a longer or shorter region can move the session's extents */
	if (what.contains (Properties::length)) {
		gui_extents_changed ();
	}
}

// Works out the time span shared by the ruler and the take summaries. It runs on session and
// region changes, and on each timer tick while recording with the page shown. Without a usable
// span it returns early and leaves the previous one in place.
void
RecorderUI::gui_extents_changed ()
{
	if (!_session) {
		return;
	}
	samplepos_t start, end;
	if (!session_extents (*_session, start, end)) {
		return;
	}
	for (TrackRecordAxis* ra : _recorders) {
		ra->rec_extent (start, end);
	}
	const samplecnt_t m = 60 * _session->sample_rate ();
	if (m > 0) {
		// The span is widened to whole minutes, so it does not change with each small edit or each
		// step of a take. From 0:30 to 2:10 becomes 0:00 to 3:00. An end exactly on a minute moves
		// on as well, 2:00 to 3:00, which keeps the span from being empty.
		start = (start / m) * m;
		end = (end / m + 1) * m;
	}
	_extent_start = start;
	_extent_end = end;
	_ruler->set_gui_extents (start, end);
	for (TrackRecordAxis* ra : _recorders) {
		ra->set_gui_extents (start, end);
	}
}

void
RecorderUI::update_spacer_width (Gdk::Rectangle&, TrackRecordAxis* ra)
{
	// The ruler must begin where the row's summary begins. A summary at x = 180 beside group tabs
	// 20 pixels wide needs a spacer of 200; with the tabs hidden it needs 180.
	int x = ra->summary_xpos ();
	if (_rec_group_tabs->get_visible ()) {
		x += _rec_group_tabs->get_width ();
	}
	_ruler_spacer.set_size_request (x, -1);
	_ruler->set_right_edge (ra->summary_width ());
}

// Moves the name editing to the next or previous visible row. It stops at both ends instead of
// wrapping round, and a row that is not visible moves nothing.
void
RecorderUI::tra_name_edit (TrackRecordAxis* ra, bool next)
{
	auto i = std::find (_visible_recorders.begin (), _visible_recorders.end (), ra);
	if (i == _visible_recorders.end ()) {
		return;
	}
	if (next) {
		if (++i != _visible_recorders.end ()) {
			(*i)->start_rename ();
		}
	} else if (i != _visible_recorders.begin ()) {
		(*--i)->start_rename ();
	}
}

void
RecorderUI::update_recordstate ()
{
	// The signal does not say which track changed, so each input row checks the tracks it feeds.
	for (auto const& p : _input_ports) {
		p.second->update_rec_stat ();
	}
}

/* ---- input area */

void
RecorderUI::drop_input_area ()
{
	// The timer stops first, since update_meters looks up the rows that are destroyed below.
	_meter_update_connection.disconnect ();
	_monitor_connection.disconnect ();
	// The rows leave the table while they still exist; clearing the map then releases them. The
	// table holds them as children but the map owns them.
	for (Gtk::Widget* w : _meter_table.get_children ()) {
		_meter_table.remove (*w);
	}
	_input_ports.clear ();
	_ioplugins.clear ();
	// Notices of I/O plug-ins are connected once per io_plugin_add, so a rebuild without this
	// would leave the old connections beside new ones.
	_ioplug_connections.drop_connections ();
}

void
RecorderUI::add_input_row (std::string const& name, DataType dt, bool ioplug)
{
	// The row must be in the map before set_connections, which looks it up by name to hand it its
	// tracks.
	_input_ports[name] = std::shared_ptr<InputPort> (new InputPort (name, dt, this, _vertical_input_ports, ioplug));
	set_connections (name);
}

void
RecorderUI::connect_monitor_port ()
{
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->monitor_port ().MonitorInputChanged.connect (_monitor_connection, ZELT::invalidator (*this),
		                                                [this] (std::string p, bool yn) { update_monitorstate (p, yn); }, gui_loop ());
	}
}

// Builds the input area from what the engine and the session offer at this moment. It doubles as
// the rebuild, because existing rows are dropped first. With no engine or no input it leaves the
// area empty and starts no timer; ports that appear later come in through add_or_remove_io.
void
RecorderUI::start_updating ()
{
	if (!_input_ports.empty ()) {
		drop_input_area ();
	}
	AudioEngine* e = AudioEngine::instance ();
	if (!e) {
		return;
	}
	PortManager::AudioInputPorts const aip (e->audio_input_ports ());
	PortManager::MIDIInputPorts const mip (e->midi_input_ports ());
	std::shared_ptr<std::vector<std::shared_ptr<IOPlug>> const> iop;
	size_t n = aip.size () + mip.size ();
	if (_session) {
		iop = _session->io_plugs ();
		for (auto const& p : *iop) {
			n += p->audio_input_ports ().size () + p->midi_input_ports ().size ();
		}
	}
	if (n == 0) {
		return;
	}
	switch ((int) UIConfiguration::instance ().get_input_meter_layout ()) {
	case 0:
		_vertical_input_ports = true;
		break;
	case 1:
		_vertical_input_ports = false;
		break;
	case 2:
		// The automatic layout goes by the number of inputs: 16 keep the horizontal form, 17
		// switch to the vertical one. The direction is set before the first row is made, since a
		// row takes it in its constructor.
		_vertical_input_ports = n >= 17;
		break;
	default:
		break;
	}
	for (auto const& p : aip) {
		add_input_row (p.first, DataType::AUDIO, false);
	}
	for (auto const& p : mip) {
		// The test takes the port's pretty name, not the port name that keys the map. Control-only
		// ports carry no music to record and get no row.
		if (e->port_is_control_only (e->get_pretty_name_by_name (p.first))) {
			continue;
		}
		add_input_row (p.first, DataType::MIDI, false);
	}
	if (iop) {
		for (auto const& p : *iop) {
			io_plugin_add (p);
		}
	}
	// Labels and places depend on the whole set of rows, so both are worked out once, after the
	// last row was added.
	update_io_widget_labels ();
	meter_area_layout ();
	_meter_area.queue_resize ();
	connect_monitor_port ();
	const bool S = _session != nullptr;
	const bool M = Config && Config->get_use_monitor_bus ();
	for (auto const& p : _input_ports) {
		// New rows know nothing of a listen that is already on, so its state is read from the
		// monitor port. The permission comes second: refusing it turns a lit button off, and in
		// the other order a refused row could end up lit.
		p.second->update_monitorstate (e->monitor_port ().monitoring (p.first));
		p.second->allow_monitoring (S && M);
		p.second->set_sensitive (S);
	}
	_meter_update_connection.disconnect ();
	// The rows are refreshed every 40 ms. GLib runs smaller priority numbers first, so at 130 the
	// meters wait for GTK's redraws at 120 and cannot crowd them out.
	_meter_update_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &RecorderUI::update_meters), 40, 130);
}

void
RecorderUI::stop_updating ()
{
	drop_input_area ();
}

void
RecorderUI::add_or_remove_io (DataType dt, std::vector<std::string> ports, bool add)
{
	// The timer rests while the rows change. post_add_remove starts it again when rows are left,
	// so an empty area costs no wakeups.
	_meter_update_connection.disconnect ();
	AudioEngine* e = AudioEngine::instance ();
	if (_input_ports.empty () && add) {
		// The first row after an empty start needs this, as start_updating returns before
		// connecting when it finds no input.
		connect_monitor_port ();
	}
	if (add) {
		for (auto const& n : ports) {
			if (dt == DataType::MIDI && e && e->port_is_control_only (e->get_pretty_name_by_name (n))) {
				continue;
			}
			add_input_row (n, dt, false);
		}
		// No track layout is asked for here: add_input_row calls set_connections, which has
		// already ended any spill and laid out the tracks.
		post_add_remove (false);
		return;
	}
	bool spilled = false;
	for (auto const& n : ports) {
		_input_ports.erase (n);
		// A spilled port that vanishes must leave the set too. Otherwise the filter would go on
		// hiding the tracks that were not connected to a port no longer there.
		spilled |= _spill_port_names.erase (n) > 0;
	}
	post_add_remove (spilled);
}

// The common end of adding and removing input rows: number, enable and place them anew, then
// restart the timer. The flag says whether the spill set lost a name, since just then do the track
// rows change.
void
RecorderUI::post_add_remove (bool spilled_changed)
{
	update_io_widget_labels ();
	update_sensitivity ();
	meter_area_layout ();
	_meter_area.queue_resize ();
	if (spilled_changed) {
		update_rec_table_layout ();
	}
	if (!_input_ports.empty ()) {
		_meter_update_connection.disconnect ();
		_meter_update_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &RecorderUI::update_meters), 40, 130);
	}
}

void
RecorderUI::port_connected_or_disconnected (std::string a, std::string b)
{
	// Either name can be the input port, depending on how the connection was reported. Names
	// without a row here belong to other ports and are ignored.
	if (_input_ports.count (a)) {
		set_connections (a);
	}
	if (_input_ports.count (b)) {
		set_connections (b);
	}
}

void
RecorderUI::port_pretty_name_changed (std::string p)
{
	auto i = _input_ports.find (p);
	if (i != _input_ports.end ()) {
		i->second->setup_name ();
	}
}

void
RecorderUI::update_monitorstate (std::string p, bool yn)
{
	auto i = _input_ports.find (p);
	// MIDI rows have no listen button, so a notice for one is dropped.
	if (i != _input_ports.end () && i->second->data_type () == DataType::AUDIO) {
		i->second->update_monitorstate (yn);
	}
}

// Finds the tracks whose input is connected to the port and hands them to its row, which shows
// their number. Without a session there are no tracks to count.
void
RecorderUI::set_connections (std::string const& p)
{
	if (!_session) {
		return;
	}
	std::list<std::weak_ptr<Route>> fed;
	std::shared_ptr<RouteList> tracks = _session->get_tracks ();
	for (auto const& t : *tracks) {
		if (t->input ()->connected_to (p)) {
			fed.push_back (t);
		}
	}
	auto i = _input_ports.find (p);
	if (i != _input_ports.end ()) {
		i->second->set_connections (fed);
	}
	// A changed connection can make the filtered list of tracks wrong, so it ends the spill on all
	// ports and shows the full list again. The buttons are released first, to agree with the
	// emptied set.
	if (!_spill_port_names.empty ()) {
		for (auto const& ip : _input_ports) {
			ip.second->spill (false);
		}
		_spill_port_names.clear ();
		update_rec_table_layout ();
	}
}

// Brings the spill set in line with the button of one port. The button's state is the request:
// pressed adds the name, released or a missing row removes it. Several ports can be spilled
// together.
void
RecorderUI::spill_port (std::string const& p)
{
	auto i = _input_ports.find (p);
	bool pressed = i != _input_ports.end () && i->second->spilled ();
	// Spilling a port that feeds no track would hide each row not fed by another spilled port. The
	// button is popped out again and the press counts as a release.
	if (pressed && i->second->n_connections () == 0) {
		i->second->spill (false);
		pressed = false;
	}
	if (pressed) {
		// insert and erase both tell whether the set really changed, so a repeated call causes no
		// new layout.
		if (_spill_port_names.insert (p).second) {
			update_rec_table_layout ();
		}
	} else if (_spill_port_names.erase (p) > 0) {
		update_rec_table_layout ();
	}
}

void
RecorderUI::io_plugin_add (std::shared_ptr<IOPlug> p)
{
	std::vector<std::string> audio, midi;
	for (auto const& i : p->audio_input_ports ()) {
		audio.push_back (i.first);
	}
	for (auto const& i : p->midi_input_ports ()) {
		midi.push_back (i.first);
	}
	auto nat = [] (std::string const& a, std::string const& b) { return natural_compare (a.c_str (), b.c_str ()) < 0; };
	std::sort (audio.begin (), audio.end (), nat);
	std::sort (midi.begin (), midi.end (), nat);
	_ioplugins.insert (p);
	// The slot keeps a weak pointer, so the connection itself does not hold the plug-in alive.
	std::weak_ptr<IOPlug> wp (p);
	p->DropReferences.connect (_ioplug_connections, ZELT::invalidator (*this), [this, wp] () { io_plugin_going_away (wp); }, gui_loop ());
	for (auto const& n : audio) {
		add_input_row (n, DataType::AUDIO, true);
	}
	for (auto const& n : midi) {
		add_input_row (n, DataType::MIDI, true);
	}
}

// Adds the I/O plug-ins that are not known yet. Removed ones are not looked for here, since each
// announces its end through DropReferences to io_plugin_going_away.
void
RecorderUI::io_plugins_changed ()
{
	_meter_update_connection.disconnect ();
	if (_session) {
		std::shared_ptr<std::vector<std::shared_ptr<IOPlug>> const> iop = _session->io_plugs ();
		for (auto const& p : *iop) {
			if (!_ioplugins.count (p)) {
				io_plugin_add (p);
			}
		}
	}
	post_add_remove (false);
}

void
RecorderUI::io_plugin_going_away (std::weak_ptr<IOPlug> wp)
{
	_meter_update_connection.disconnect ();
	std::shared_ptr<IOPlug> p = wp.lock ();
	if (!p) {
		/* gone before its notice came: nothing tells which rows were its,
		 * so the area is built again from what is there now */
		start_updating ();
		return;
	}
	bool spilled = false;
	for (auto const& i : p->audio_input_ports ()) {
		_input_ports.erase (i.first);
		spilled |= _spill_port_names.erase (i.first) > 0;
	}
	for (auto const& i : p->midi_input_ports ()) {
		_input_ports.erase (i.first);
		spilled |= _spill_port_names.erase (i.first) > 0;
	}
	/* the plug-in dropped its ports before its notice: its rows are those
	 * of no plug-in still listed */
	std::set<std::string> still;
	if (_session) {
		std::shared_ptr<std::vector<std::shared_ptr<IOPlug>> const> plugs = _session->io_plugs ();
		for (auto const& o : *plugs) {
			// The leaving plug-in may still be in the session's list. Its own ports must not count
			// as in use, or its rows would stay.
			if (o == p) {
				continue;
			}
			for (auto const& i : o->audio_input_ports ()) {
				still.insert (i.first);
			}
			for (auto const& i : o->midi_input_ports ()) {
				still.insert (i.first);
			}
		}
	}
	for (auto i = _input_ports.begin (); i != _input_ports.end ();) {
		if (i->second->ioplug () && !still.count (i->first)) {
			// The spill name goes before the row, because the key is read through the iterator;
			// erase then returns the next valid one.
			spilled |= _spill_port_names.erase (i->first) > 0;
			i = _input_ports.erase (i);
		} else {
			++i;
		}
	}
	_ioplugins.erase (p);
	post_add_remove (spilled);
}

// Numbers the frames from 1 within four groups. The numbers are places in the current order, not
// fixed to ports: when "Audio Input 2" goes, the former 3 becomes 2.
void
RecorderUI::update_io_widget_labels ()
{
	std::vector<InputPort*> rows;
	for (auto const& p : _input_ports) {
		rows.push_back (p.second.get ());
	}
	// The map orders names character by character, with "in_10" before "in_2", so the rows are
	// sorted again with digit runs by value.
	std::sort (rows.begin (), rows.end (), row_before);
	uint32_t n[4] = { 0, 0, 0, 0 };
	for (InputPort* r : rows) {
		// Plug-in rows add 2 and MIDI rows add 1, so a physical audio input falls in group 0 and a
		// plug-in's MIDI input in group 3.
		const int g = (r->ioplug () ? 2 : 0) + (r->data_type () == DataType::MIDI ? 1 : 0);
		++n[g];
		switch (g) {
		case 0:
			r->set_frame_label (ZELT::string_compose (_("Audio Input %1"), n[g]));
			break;
		case 1:
			r->set_frame_label (ZELT::string_compose (_("MIDI Input %1"), n[g]));
			break;
		case 2:
			r->set_frame_label (ZELT::string_compose (_("I/O Plugin Audio %1"), n[g]));
			break;
		default:
			r->set_frame_label (ZELT::string_compose (_("I/O Plugin MIDI %1"), n[g]));
			break;
		}
	}
}

void
RecorderUI::meter_area_layout ()
{
	// A GTK widget can have just one parent, so the rows must leave the table before they are
	// attached at their new places. They survive this because the map owns them.
	for (Gtk::Widget* w : _meter_table.get_children ()) {
		_meter_table.remove (*w);
	}
	std::vector<InputPort*> rows;
	for (auto const& p : _input_ports) {
		rows.push_back (p.second.get ());
		p.second->show ();
	}
	std::sort (rows.begin (), rows.end (), row_before);
	int col = 0;
	int row = 0;
	for (InputPort* r : rows) {
		_meter_table.attach (*r, col, col + 1, row, row + 1, Gtk::SHRINK | Gtk::FILL, Gtk::SHRINK, 2, 2);
		// Cells fill from left to right: with 4 columns the fifth input starts the second line at
		// column 0.
		if (++col >= _meter_area_cols) {
			col = 0;
			++row;
		}
	}
}

// Works out how many columns fit, with at least 2, and from 5 upwards an even number. For rows 200
// pixels wide, 500 pixels give 2, 700 give 3, 1100 fit 5 and give 4, and 1500 fit 7 and give 6. A
// width not measured yet also gives 2.
int
RecorderUI::calc_columns (int child_width, int parent_width)
{
	if (child_width <= 0) {
		return 2;
	}
	const int n = parent_width / child_width;
	if (n < 3) {
		return 2;
	}
	if (n <= 4) {
		return n;
	}
	// Clearing the lowest bit rounds an odd count down to the even one below it.
	return n & ~1;
}

void
RecorderUI::meter_area_size_request (GtkRequisition* r)
{
	int w = 2;
	int h = 2;
	for (auto const& p : _input_ports) {
		Gtk::Requisition q = p.second->size_request ();
		// The 4 extra pixels are the padding of 2 on each side that meter_area_layout attaches the
		// rows with. A different padding there needs a change here.
		w = std::max (w, q.width + 4);
		h = std::max (h, q.height + 4);
	}
	_meter_box_width = w;
	// The area asks for two columns, the fewest calc_columns returns, so the pane can be narrow;
	// any space beyond that is used in the allocation.
	r->width = 2 * w;
	r->height = std::max (h, _meter_table.size_request ().height);
}

void
RecorderUI::meter_area_size_allocate (Gdk::Rectangle&)
{
	const int c = calc_columns (_meter_box_width, _meter_area.get_width ());
	// The table is built again just when the column count changes. The resize queued below leads
	// to another allocation, which finds the same count and stops there; without this test the two
	// would go on forever.
	if (c != _meter_area_cols && !_input_ports.empty ()) {
		_meter_area_cols = c;
		meter_area_layout ();
		_meter_area.queue_resize ();
	}
}

// The 40 ms timer's handler, which copies the engine's meter readings into the rows by port name.
// It returns true on each path, as false would make GLib remove the timer and the meters would
// stand still, even after the engine came back.
bool
RecorderUI::update_meters ()
{
	AudioEngine* e = AudioEngine::instance ();
	if (!e) {
		return true;
	}
	PortManager::AudioInputPorts const aip (e->audio_input_ports ());
	std::shared_ptr<std::vector<std::shared_ptr<IOPlug>> const> iop;
	if (_session) {
		iop = _session->io_plugs ();
	}
	/* `show` for each of `ports` that has a strip here */
	auto each_shown = [this] (auto const& ports, auto const& show) {
		for (auto const& p : ports) {
			// The engine may list ports that have no row, such as control-only MIDI ports, so a
			// failed lookup is normal.
			auto i = _input_ports.find (p.first);
			if (i != _input_ports.end ()) {
				show (i->second, p.second);
			}
		}
	};
	auto const history = [] (auto const& strip, auto const& port) { strip->update (*port.scope); };
	auto const audio_level = [] (auto const& strip, auto const& port) {
		// The engine's meters give linear values while the strip takes dB, hence the conversion of
		// both level and peak.
		strip->update (to_db (port.meter->level ()), to_db (port.meter->peak ()));
	};
	auto const midi_level = [] (auto const& strip, auto const& port) {
		float v[PortManager::MPM::n_cells];
		port.meter->read (v);
		strip->update (v);
		strip->update (*port.monitor);
	};
	/* the histories always, so that a scope shown again has no gap */
	each_shown (aip, history);
	if (iop) {
		for (auto const& plug : *iop) {
			each_shown (plug->audio_input_ports (), history);
		}
	}
	// On a page that is not on screen, level drawing, row updates and span updates are skipped;
	// they catch up on the first tick after it is shown.
	if (!contents ().get_mapped ()) {
		return true;
	}
	each_shown (aip, audio_level);
	PortManager::MIDIInputPorts const mip (e->midi_input_ports ());
	each_shown (mip, midi_level);
	if (iop) {
		for (auto const& plug : *iop) {
			each_shown (plug->audio_input_ports (), audio_level);
			each_shown (plug->midi_input_ports (), midi_level);
		}
	}
	for (TrackRecordAxis* ra : _recorders) {
		ra->fast_update ();
	}
	// The take grows with each tick, so the span is checked again. The ruler redraws just when the
	// rounded span has moved, about once a minute.
	if (_session && _session->record_status () == Session::Recording) {
		gui_extents_changed ();
	}
	return true;
}

bool
RecorderUI::scroller_button_event (GdkEventButton* ev)
{
	// The handler gets both presses and releases, and the shared test decides which of them
	// counts. Other clicks return false and pass on to the parent widgets.
	if (VELMOR_UI_UTILS::is_add_channels_click (ev)) {
		if (VELMOR_UI::theVelmorUI) {
			VELMOR_UI::theVelmorUI->add_route ();
		}
		return true;
	}
	return false;
}

/* ---- a new track for an input port */

void
RecorderUI::add_track (std::string const& p)
{
	if (!_session) {
		return;
	}
	auto i = _input_ports.find (p);
	// The row knows its port's type. A port without a row is taken as audio.
	new_track_for_port (i != _input_ports.end () ? i->second->data_type () : DataType::AUDIO, p);
}

bool
RecorderUI::new_track_for_port (DataType dt, std::string const& port)
{
	AudioEngine* e = AudioEngine::instance ();
	const std::string pretty = e ? e->get_pretty_name_by_name (port) : std::string ();
	// The pretty name serves for the heading and as the suggested track name; the connection
	// itself is made with the real port name.
	const std::string shown = pretty.empty () ? port : pretty;

	/* modal, without a separator, at the GUI's default dialog position */
	VelmorDialog d (_("Create track for input"), true, false);
	Gtk::Entry name;
	name.set_text (shown);
	name.set_activates_default (true);
	Gtk::Table t (2, 2, false);
	t.set_row_spacings (6);
	t.set_col_spacings (6);
	Gtk::Label* head = Gtk::manage (new Gtk::Label (ZELT::string_compose (_("Create new track connected to port '%1'"), shown)));
	Gtk::Label* nl = Gtk::manage (new Gtk::Label (_("Track name:")));
	t.attach (*head, 0, 2, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 0, 0);
	t.attach (*nl, 0, 1, 1, 2, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	t.attach (name, 1, 2, 1, 2, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 0, 0);
	/* a MIDI port's track plays through an instrument */
	InstrumentSelector instrument (InstrumentSelector::ListForNewTrack);
	if (dt == DataType::MIDI) {
		Gtk::Label* il = Gtk::manage (new Gtk::Label (_("Instrument:")));
		t.attach (*il, 0, 1, 2, 3, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
		t.attach (instrument, 1, 2, 2, 3, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 0, 0);
	}
	d.get_vbox ()->pack_start (t, false, false, 0);
	d.get_vbox ()->set_border_width (12);
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	d.set_default_response (Gtk::RESPONSE_OK);
	d.show_all ();
	// Cancel and closing the window both end here, with nothing created.
	if (d.run () != Gtk::RESPONSE_OK) {
		return false;
	}
	// The dialog would otherwise stay on screen while the track is made, since it is destroyed
	// when the method returns.
	d.hide ();
	return create_track_for_port (dt, port, name.get_text (), dt == DataType::MIDI ? instrument.selected_instrument () : std::shared_ptr<PluginInfo> ());
}

// Makes the track and connects its first input to the port. The row for it comes through the
// session's RouteAdded, and the port's track count through the engine's connection notice, so
// nothing on the page is updated here.
bool
RecorderUI::create_track_for_port (DataType dt, std::string const& port, std::string const& name, std::shared_ptr<PluginInfo> instrument)
{
	if (!_session) {
		return false;
	}
	if (dt == DataType::MIDI) {
		/* always strict I/O: the instrument's outputs are the track's */
		MidiTrackList tl = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, instrument, nullptr, nullptr, 1, name,
		                                             PresentationInfo::max_order, Normal, false, false);
		if (tl.empty ()) {
			return false;
		}
		// The port is looked up, not assumed: a track that came without the input stays
		// unconnected, and the call still reports success.
		if (std::shared_ptr<MidiPort> in = tl.front ()->input ()->midi (0)) {
			in->connect (port);
		}
		return true;
	}
	if (dt != DataType::AUDIO) {
		return false;
	}
	uint32_t outs = 2;
	if (std::shared_ptr<Route> m = _session->master_out ()) {
		// The outputs follow the master's audio inputs, with 2 as the least: a master with 6 gives
		// a track with 6, a mono master or none gives 2.
		outs = std::max<uint32_t> (2, m->input ()->n_ports ().n_audio ());
	}
	AudioTrackList tl = _session->new_audio_track (1, outs, nullptr, 1, name, PresentationInfo::max_order, Normal, false, false);
	if (tl.empty ()) {
		return false;
	}
	std::shared_ptr<AudioTrack> t = tl.front ();
	// An audio track takes strict I/O from the configuration, and goes without it when there is
	// none.
	t->set_strict_io (Config && Config->get_strict_io ());
	if (std::shared_ptr<Port> in = t->input ()->audio (0)) {
		in->connect (port);
	}
	return true;
}
