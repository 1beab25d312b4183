/*
 * Lays out one route's row of controls: record, mute, input, playlist and monitor buttons, the
 * name, a meter, the number and a summary. Signals from the configurations, the meters and the
 * route lead to small methods that read _route again and refresh their part of the row.
 * fast_update () moves the meter and the playhead, and carries out the peak clearing that
 * reset_peak_display () only flags. Renaming happens in place: start_rename () swaps the label in
 * _namebox for an entry and end_rename () swaps it back. Arming, deactivating or destroying the
 * row drops a rename in progress.
 */
#include "pages/track_record_axis.h"

#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/window.h>

#include "zelt/compose.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "app/ui/velmor_ui.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "pages/track_summary.h"
#include "windows/velmor_message_dialog.h"
#include "strips/meters/level_meter.h"
#include "strips/meters/velmor_meter.h"
#include "strips/route/route_ui_support.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;

// Emitted at the end of the destructor, when the row's meter and menu are already deleted:
// handlers should use the pointer to tell which row goes, not to work with it.
ZELT::Signal<void (TrackRecordAxis*)> TrackRecordAxis::CatchDeletion;
// Emitted after Tab has applied a name in this row; the flag is true for forward and false for
// backward. The row opens no other row's entry itself.
ZELT::Signal<void (TrackRecordAxis*, bool)> TrackRecordAxis::EditNextName;
// Shared by the rows, so that their number labels get one common size and the columns after them
// line up.
Glib::RefPtr<Gtk::SizeGroup> TrackRecordAxis::_track_number_size_group;
// The group is made with the first row rather than during static initialisation, when GTK may not
// be set up yet.
bool TrackRecordAxis::_size_group_initialized = false;

// Needs a route: rt is used below without a null test, although later methods allow for an empty
// _route. The signals are connected first, then the widgets are set up and placed, and last the
// refresh methods are called by hand to give the row its first state.
TrackRecordAxis::TrackRecordAxis (Session* s, std::shared_ptr<Route> rt)
	: Gtk::VBox (false, 0)
	, SessionHandlePtr (s)
	, RouteUI (s)
	, _clear_meters (true)
	, _ctrls (1, 1, false)
	, _route_ops_menu (nullptr)
	, _renaming (false)
	, _nameentry_ctx (false)
	, _input_meter (nullptr)
	, _input_button (true)
	, _number_label ("", (VelmorButton::Element) 0x87)
	, _playlist_button (S_("RTAV|P"), VelmorButton::default_elements)
	, _name_frame (0, true)
	, _vseparator (1.0)
	, _ctrls_button_size_group (Gtk::SizeGroup::create (Gtk::SIZE_GROUP_BOTH))
	, _monitor_ctrl_size_group (Gtk::SizeGroup::create (Gtk::SIZE_GROUP_BOTH))
	, _summary (new TrackSummary (rt))
{
	if (!_size_group_initialized) {
		_size_group_initialized = true;
		_track_number_size_group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_BOTH);
	}
	// Comes before the rest of the setup because the connections, the meter and the refresh
	// methods below all read _route.
	RouteUI::set_route (rt);

	// Kept in a list of its own, which the destructor disconnects by hand; the connections below
	// go to _row_connections with an invalidator and the GUI loop.
	_ui_connections.push_back (UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &TrackRecordAxis::parameter_changed)));
	if (Config) {
		Config->ParameterChanged.connect (_row_connections, ZELT::invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui_loop ());
	}
	if (s) {
		s->config.ParameterChanged.connect (_row_connections, ZELT::invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui_loop ());
	}
	// These three signals belong to the meter class and not to one route, so a row hears resets
	// meant for others too; the route and group handlers compare before they act.
	VelmorMeter::ResetAllPeakDisplays.connect (_row_connections, ZELT::invalidator (*this), [this] () { reset_peak_display (); }, gui_loop ());
	VelmorMeter::ResetRoutePeakDisplays.connect (_row_connections, ZELT::invalidator (*this), [this] (Route* r) { reset_route_peak_display (r); }, gui_loop ());
	VelmorMeter::ResetGroupPeakDisplays.connect (_row_connections, ZELT::invalidator (*this), [this] (RouteGroup* g) { reset_group_peak_display (g); }, gui_loop ());

	/* the input's connections change what its button shows */
	_route->input ()->changed.connect (_row_connections, ZELT::invalidator (*this), [this] (IOChange, void*) { update_input_display (); }, gui_loop ());

	_number_label.set_name ("tracknumber label");
	_number_label.set_alignment (0.5, 0.5);
	// The false connects the handler ahead of the widget's own one, so that returning true keeps
	// the press from the label's normal button handling.
	_number_label.signal_button_press_event ().connect (sigc::mem_fun (*this, &TrackRecordAxis::route_ops_click), false);

	_playlist_button.set_name ("route button");
	_playlist_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &TrackRecordAxis::playlist_click), false);

	_input_meter = new LevelMeterVBox (s);
	_input_meter->set_meter (_route->peak_meter ().get ());
	_input_meter->clear_meters (true);
	_input_meter->setup_meters (120, 10, 3);

	name_label.set_name ("TrackNameEditor");
	name_label.set_alignment (0.0, 0.5);
	name_label.set_padding (4, 0);
	name_label.set_width_chars (12);
	_namebox.add (name_label);
	_namebox.add_events (Gdk::BUTTON_PRESS_MASK);
	_namebox.signal_button_press_event ().connect (sigc::mem_fun (*this, &TrackRecordAxis::namebox_button_press));
	_name_frame.add (_namebox);
	_name_frame.set_edge_color (0x000000ff);
	_name_frame.set_border_width (0);
	_name_frame.set_padding (0);

	/* the track's input button, as on the mixer strips: it names what feeds
	 * the track, offers the ports and bundles it may take and opens the
	 * routing grid */
	_input_button.set_name ("route button");
	// The button is sized for a sample text, so the column's width need not follow the port names;
	// a longer name loses its middle and keeps both ends readable.
	_input_button.set_sizing_text ("Capture_8888");
	_input_button.set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	_input_button.set_route (rt, this);
	update_input_display ();

	// Nothing has changed yet: the calls run the handler once so that the row starts from the
	// configured values.
	parameter_changed ("editor-stereo-only-meters");
	parameter_changed ("time-axis-name-ellipsize-mode");

	rec_enable_button->set_tweaks ((VelmorButton::Tweaks) 0x12);
	mute_button->set_tweaks ((VelmorButton::Tweaks) 0x12);
	monitor_disk_button->set_tweaks ((VelmorButton::Tweaks) 0x10);
	monitor_input_button->set_tweaks ((VelmorButton::Tweaks) 0x10);
	_playlist_button.set_tweaks ((VelmorButton::Tweaks) 0x12);
	_input_button.set_tweaks ((VelmorButton::Tweaks) 0x10);
	_number_label.set_tweaks ((VelmorButton::Tweaks) 0x30);

	_ctrls.attach (*rec_enable_button, 1, 2, 0, 1, Gtk::SHRINK, Gtk::FILL, 0, 0);
	_ctrls.attach (*mute_button, 2, 3, 0, 1, Gtk::SHRINK, Gtk::FILL, 0, 0);
	_ctrls.attach (_input_button, 3, 4, 0, 1, Gtk::SHRINK, Gtk::FILL, 0, 0);
	_ctrls.attach (_playlist_button, 4, 5, 0, 1, Gtk::SHRINK, Gtk::FILL, 0, 0);
	_ctrls.attach (_name_frame, 5, 6, 0, 1, Gtk::FILL, Gtk::FILL, 0, 0);
	_ctrls.attach (*monitor_input_button, 6, 7, 0, 1, Gtk::SHRINK, Gtk::FILL, 0, 0);
	_ctrls.attach (*monitor_disk_button, 7, 8, 0, 1, Gtk::SHRINK, Gtk::FILL, 0, 0);
	_ctrls.attach (*_input_meter, 8, 9, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	_ctrls.attach (_number_label, 9, 10, 0, 1, Gtk::SHRINK, Gtk::FILL, 0, 0);
	_ctrls.attach (_vseparator, 10, 11, 0, 1, Gtk::SHRINK, Gtk::FILL, 0, 0);
	// Must stay the last column and the only expanding one: it takes the width the others leave,
	// and summary_xpos () finds it by measuring from the right.
	_ctrls.attach (*_summary, 11, 12, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::FILL, 1, 0);

	VelmorWidgets::set_tooltip (*mute_button, _("Mute"));
	VelmorWidgets::set_tooltip (*rec_enable_button, _("Record"));
	VelmorWidgets::set_tooltip (_playlist_button, _("Playlist"));

	set_name_label ();
	update_sensitivity ();
	route_color_changed ();

	// This group spans rows, while the two below only match buttons within this row.
	_track_number_size_group->add_widget (_number_label);
	_ctrls_button_size_group->add_widget (*mute_button);
	_ctrls_button_size_group->add_widget (_playlist_button);
	_monitor_ctrl_size_group->add_widget (*monitor_input_button);
	_monitor_ctrl_size_group->add_widget (*monitor_disk_button);

	pack_start (_ctrls, false, false, 0);
	rec_enable_button->show ();
	mute_button->show ();
	monitor_input_button->show ();
	monitor_disk_button->show ();
	_input_button.show ();
	_playlist_button.show ();
	_number_label.show ();
	_input_meter->show ();
	_name_frame.show ();
	_namebox.show ();
	name_label.show ();
	_vseparator.show ();
	_summary->show ();
	_ctrls.show ();
}

TrackRecordAxis::~TrackRecordAxis ()
{
	for (auto& c : _ui_connections) {
		c.disconnect ();
	}
	// The typed text is dropped: a row that goes away must not rename its route. This also gives
	// up the modal grab, which would otherwise still be held for a dying entry.
	end_rename (true);
	// _ctrls is a member and outlives this body, so the meter is taken out of it before being
	// deleted.
	_ctrls.remove (*_input_meter);
	delete _input_meter;
	delete _route_ops_menu;
	CatchDeletion (this);
}

std::string
TrackRecordAxis::name () const
{
	return _route ? _route->name () : std::string ();
}

// Built on the route's id and not its name, so a rename does not change it: id 42 gives "recctrl
// 42". Empty without a route.
std::string
TrackRecordAxis::state_id () const
{
	return _route ? ZELT::string_compose ("recctrl %1", _route->id ().to_s ()) : std::string ();
}

uint32_t
TrackRecordAxis::color () const
{
	return Zedor2ezu::gdk_color_to_rgba (route_color ());
}

void
TrackRecordAxis::set_session (Session* s)
{
	RouteUI::set_session (s);
	if (s) {
		s->config.ParameterChanged.connect (_row_connections, ZELT::invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui_loop ());
	}
}

// Only for rows made with new; the caller must not touch the row afterwards. The destructor
// announces the deletion through CatchDeletion.
void
TrackRecordAxis::self_delete ()
{
	delete this;
}

void
TrackRecordAxis::set_button_names ()
{
	mute_button->set_text (S_("Mute|M"));
	monitor_input_button->set_text (S_("Monitor|In"));
	monitor_disk_button->set_text (S_("Monitor|Disk"));
}

// start_rename () refuses an armed track; this keeps the same rule when the track is armed while
// its entry is open, and what was typed is lost.
void
TrackRecordAxis::route_rec_enable_changed ()
{
	if (_route && _route->rec_enable_control () && _route->rec_enable_control ()->get_value () != 0) {
		end_rename (true);
	}
	RouteUI::route_rec_enable_changed ();
}

void
TrackRecordAxis::blink_rec_display (bool onoff)
{
	RouteUI::blink_rec_display (onoff);
}

void
TrackRecordAxis::route_active_changed ()
{
	update_sensitivity ();
}

// The order matters: the freeze state may turn the playlist button on, and update_sensitivity ()
// then turns it off again for a track whose mode is not Normal. The other way round, such a track
// would end up with a usable button.
void
TrackRecordAxis::map_frozen ()
{
	RouteUI::map_frozen ();
	if (std::shared_ptr<Track> t = track ()) {
		_playlist_button.set_sensitive (t->freeze_state () != Track::Frozen);
	}
	update_sensitivity ();
}

void
TrackRecordAxis::route_property_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::name)) {
		set_name_label ();
		VelmorWidgets::set_tooltip (*_input_meter, _route->name ());
	}
}

void
TrackRecordAxis::route_color_changed ()
{
	const uint32_t c = color ();
	_number_label.set_fixed_colors (c, c);
	if (_summary) {
		_summary->set_dirty ();
	}
}

// Serves the user interface's, the program's and the session's configuration alike, so keys it
// does not know are normal and are ignored.
void
TrackRecordAxis::parameter_changed (std::string const& key)
{
	if (key == "time-axis-name-ellipsize-mode") {
		set_name_ellipsize_mode ();
	}
	/* "editor-stereo-only-meters": the row shows every input channel */
}

// Needs a route. The number is written again along with the name, even when the name's text is
// unchanged.
void
TrackRecordAxis::set_name_label ()
{
	const std::string n = _route->name ();
	if (name_label.get_text () != n) {
		name_label.set_text (n);
	}
	VelmorWidgets::set_tooltip (name_label, n);
	_number_label.set_text (ZELT::string_compose ("%1", track_number_of (*_route)));
}

void
TrackRecordAxis::update_input_display ()
{
	/* what feeds the track, as the strips' input buttons say it */
	_input_button.update ();
}

// Can turn the playlist button off but never on; turning it on is left to map_frozen ().
void
TrackRecordAxis::update_sensitivity ()
{
	const bool active = _route && _route->active ();
	monitor_input_button->set_sensitive (active);
	monitor_disk_button->set_sensitive (active);
	_input_button.set_sensitive (active);
	// In GTK a child is usable only while its parent is, so this greys the whole row, including
	// widgets not named here. An open name entry would be stuck in it, hence the rename is dropped
	// below.
	_ctrls.set_sensitive (active);
	if (!active) {
		end_rename (true);
	}
	std::shared_ptr<Track> t = track ();
	if (!t || t->mode () != Normal) {
		_playlist_button.set_sensitive (false);
	}
}

void
TrackRecordAxis::fast_update ()
{
	// Done before the update, so that the clearing does not wipe the reading just taken. The flag
	// starts out true, so the first call clears as well.
	if (_clear_meters) {
		_input_meter->clear_meters (true);
		_clear_meters = false;
	}
	_input_meter->update_meters ();
	if (_session) {
		_summary->playhead_position_changed (_session->audible_sample ());
	}
}

void
TrackRecordAxis::reset_peak_display ()
{
	/* the engine's held maximum too, or the meter's peak hold comes back
	 * with the next reading */
	if (_route) {
		// The local shared pointer keeps the meter alive until its maximum is reset, even if the
		// route lets go of it meanwhile.
		if (std::shared_ptr<PeakMeter> m = _route->shared_peak_meter ()) {
			m->reset_max ();
		}
	}
	// The widget is cleared by the next fast_update (), so several resets before it cost a single
	// clearing.
	_clear_meters = true;
}

// Only the pointer's value is compared; r is never dereferenced.
void
TrackRecordAxis::reset_route_peak_display (Route* r)
{
	if (_route && _route.get () == r) {
		reset_peak_display ();
	}
}

// Compares pointers too, so a null g matches a row whose route_group () is null.
void
TrackRecordAxis::reset_group_peak_display (RouteGroup* g)
{
	if (_route && _route->route_group () == g) {
		reset_peak_display ();
	}
}

void
TrackRecordAxis::set_gui_extents (samplepos_t start, samplepos_t end)
{
	_summary->set_gui_extents (start, end);
}

bool
TrackRecordAxis::rec_extent (samplepos_t& start, samplepos_t& end) const
{
	return _summary->rec_extent (start, end);
}

// The width of everything before the summary, padding included: a table 900 wide with a summary of
// 600 gives 300. Meaningful only once GTK has given both their sizes.
int
TrackRecordAxis::summary_xpos () const
{
	return const_cast<Gtk::Table&> (_ctrls).get_width () - _summary->get_width ();
}

int
TrackRecordAxis::summary_width () const
{
	return _summary->get_width ();
}

// Built anew for each popup, so that the state of "Rename..." is current. The popup is still open
// when the click handler returns, so the menu is kept until the next build or the destructor.
void
TrackRecordAxis::build_route_ops_menu ()
{
	delete _route_ops_menu;
	_route_ops_menu = new Gtk::Menu;
	_route_ops_menu->set_name ("VelmorContextMenu");
	// The items are managed, so the menu owns them and deleting it frees them; the item is
	// returned for callers that want to adjust it.
	auto item = [this] (std::string const& label, std::function<void ()> f) {
		Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (label));
		i->signal_activate ().connect (f);
		_route_ops_menu->append (*i);
		return i;
	};
	item (_("Color..."), [this] () { choose_color (dynamic_cast<Gtk::Window*> (get_toplevel ())); });
	item (_("Comments..."), [this] () { open_comment_editor (); });
	item (_("Inputs..."), [this] () { edit_input_configuration (); });
	item (_("Outputs..."), [this] () { edit_output_configuration (); });
	_route_ops_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	Gtk::MenuItem* rename = item (_("Rename..."), [this] () { route_rename (); });
	// Greyed only for a track whose record control is not 0; a bus, or a route without such a
	// control, can be renamed. The entry calls route_rename () and not the in-place start_rename
	// ().
	rename->set_sensitive (!is_track () || !_route->rec_enable_control () || _route->rec_enable_control ()->get_value () == 0);
	_route_ops_menu->show_all ();
}

// Only the right button is taken; other presses return false and go on to the label's own
// handling.
bool
TrackRecordAxis::route_ops_click (GdkEventButton* ev)
{
	if (ev->button != 3) {
		return false;
	}
	build_route_ops_menu ();
	if (_session) {
		_session->selection ().select_stripable_and_maybe_group (_route, SelectionSet, false, true, nullptr);
	}
	Zedor2ezu::anchored_menu_popup (_route_ops_menu, &_number_label, "", 1, ev->time);
	return true;
}

bool
TrackRecordAxis::playlist_click (GdkEventButton* ev)
{
	if (ev->button != 1) {
		// Unlike on the number label, other buttons are swallowed here, so they do not reach the
		// button's own handling.
		return true;
	}
	// Has to come before playlist_action_menu () is asked for the menu to show.
	build_playlist_menu ();
	if (_session) {
		_session->selection ().select_stripable_and_maybe_group (_route, SelectionSet, false, true, nullptr);
	}
	Zedor2ezu::anchored_menu_popup (playlist_action_menu (), &_playlist_button, "", 1, ev->time);
	return true;
}

bool
TrackRecordAxis::namebox_button_press (GdkEventButton* ev)
{
	// The entry sits inside this box while renaming, so presses are left to it; it also means a
	// refusal below is never due to a rename already running.
	if (_renaming) {
		return false;
	}
	// GDK sends the ordinary presses of a double click first; they fall through to false, and only
	// the 2BUTTON event opens the entry.
	if ((ev->button == 1 && ev->type == GDK_2BUTTON_PRESS) || Zedor2ezu::Keyboard::is_edit_event (ev)) {
		if (!start_rename ()) {
			/* not a failure: the user is told why nothing opens */
			VelmorMessageDialog msg (_("Inactive and record-armed tracks cannot be renamed"), false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
			msg.run ();
		}
		return true;
	}
	return false;
}

// Returns true once the entry is in place and holds the grab. False changes nothing: a rename is
// already running, or the route is absent, inactive or armed for recording.
bool
TrackRecordAxis::start_rename ()
{
	if (_renaming || !_route || !_route->active ()) {
		return false;
	}
	if (_route->rec_enable_control () && _route->rec_enable_control ()->get_value () != 0) {
		return false;
	}
	/* as wide as the name it replaces: the row's name column keeps its width */
	_nameentry.set_size_request (name_label.size_request ().width, -1);
	_nameentry.set_text (_route->name ());
	// The box holds a single child, so the label has to leave before the entry goes in. Both are
	// members, so neither is destroyed by the swap.
	_namebox.remove ();
	_namebox.add (_nameentry);
	_nameentry.show ();
	_nameentry.grab_focus ();
	_nameentry.add_modal_grab ();
	// Set before the handlers are connected: end_rename () does nothing while this is false.
	// Connecting them after the focus and grab calls keeps the setup itself from triggering them.
	_renaming = true;
	_entry_connections.push_back (_nameentry.signal_activate ().connect ([this] () { end_rename (false); }));
	// Ahead of the entry's own handler, which would otherwise consume keys before this one sees
	// them.
	_entry_connections.push_back (_nameentry.signal_key_press_event ().connect (sigc::mem_fun (*this, &TrackRecordAxis::nameentry_key_press), false));
	_entry_connections.push_back (_nameentry.signal_key_release_event ().connect (sigc::mem_fun (*this, &TrackRecordAxis::nameentry_key_release), false));
	/* under the modal grab, clicks anywhere in the program come here */
	_entry_connections.push_back (_nameentry.signal_button_press_event ().connect (sigc::mem_fun (*this, &TrackRecordAxis::nameentry_button_press), false));
	_entry_connections.push_back (_nameentry.signal_focus_in_event ().connect (sigc::mem_fun (*this, &TrackRecordAxis::nameentry_focus_in)));
	_entry_connections.push_back (_nameentry.signal_focus_out_event ().connect (sigc::mem_fun (*this, &TrackRecordAxis::nameentry_focus_out)));
	_entry_connections.push_back (_nameentry.signal_populate_popup ().connect (sigc::mem_fun (*this, &TrackRecordAxis::nameentry_populate_popup)));
	return true;
}

// Puts the label back and, unless ignore_change is set, applies the typed name. May be called at
// any time, since without a running rename it returns at once; several handlers rely on that.
void
TrackRecordAxis::end_rename (bool ignore_change)
{
	if (!_renaming) {
		return;
	}
	const std::string typed = _nameentry.get_text ();
	// Disconnected before the entry is removed: removal takes its focus away, and
	// nameentry_focus_out () would call back here with false while _renaming is still true,
	// applying a name that Escape had just discarded.
	for (auto& c : _entry_connections) {
		c.disconnect ();
	}
	_entry_connections.clear ();
	_nameentry.remove_modal_grab ();
	_namebox.remove ();
	_namebox.add (name_label);
	name_label.show ();
	_renaming = false;
	if (ignore_change || !_route) {
		return;
	}
	// An unchanged name is neither verified nor set. A refused one needs no undoing, as the label
	// has kept the old text all along.
	if (typed != _route->name () && RouteUI::verify_new_route_name (typed)) {
		_route->set_name (typed);
	}
}

// Enter is not listed, as it arrives through the entry's activate signal. Ending on the press
// would let the release land in whatever has the focus next: another row's entry, just opened by
// Tab, could take it as its own and move on again.
bool
TrackRecordAxis::nameentry_key_press (GdkEventKey* ev)
{
	/* the entry does not act on these: their release ends the rename */
	switch (ev->keyval) {
	case GDK_Escape:
	case GDK_Tab:
	case GDK_ISO_Left_Tab:
		return true;
	default:
		return false;
	}
}

bool
TrackRecordAxis::nameentry_key_release (GdkEventKey* ev)
{
	switch (ev->keyval) {
	case GDK_Escape:
		end_rename (true);
		return true;
	case GDK_ISO_Left_Tab:
	case GDK_Tab: {
		// Tab gives true; Shift+Tab gives false, whether it arrives as ISO_Left_Tab or as Tab with
		// the Shift bit set.
		const bool next = ev->keyval == GDK_Tab && !(ev->state & GDK_SHIFT_MASK);
		// Ends this rename first, so that the grab is released and the name applied before a
		// handler of EditNextName opens another entry.
		end_rename (false);
		EditNextName (this, next); /* EMIT SIGNAL */
		return true;
	}
	default:
		return false;
	}
}

bool
TrackRecordAxis::nameentry_button_press (GdkEventButton* ev)
{
	/* a click outside the name applies what was typed; the entry's own
	 * context menu keeps the rename going */
	if (!Zedor2ezu::Keyboard::is_context_menu_event (ev) && !Zedor2ezu::event_inside_widget_window (_namebox, (GdkEvent*) ev)) {
		end_rename (false);
	}
	// Never consumes the press, so a click inside the entry still places the cursor.
	return false;
}

bool
TrackRecordAxis::nameentry_focus_in (GdkEventFocus*)
{
	_nameentry_ctx = false;
	return false;
}

// Losing the focus applies the name, except when it goes to the entry's own context menu, which
// nameentry_populate_popup () has flagged.
bool
TrackRecordAxis::nameentry_focus_out (GdkEventFocus*)
{
	if (!_nameentry_ctx) {
		end_rename (false);
	}
	return false;
}

// GTK emits this before the menu is shown, so the flag is up by the time the entry loses its
// focus. It drops when the menu closes or the focus returns, and a later loss of focus ends the
// rename again.
void
TrackRecordAxis::nameentry_populate_popup (Gtk::Menu* m)
{
	_nameentry_ctx = true;
	m->signal_unmap ().connect ([this] () { _nameentry_ctx = false; });
}
