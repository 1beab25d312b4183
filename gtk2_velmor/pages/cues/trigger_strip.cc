/*
 * Builds a track's column, binds it to the route and keeps it in step with the route, the
 * configuration and the editor's selection. The constructor makes and packs the widgets before it
 * calls set_route, which reaches nearly all of them. Later changes come in through the route
 * view's virtual methods, the reflector signal and the page's poll, which fast_update hands on to
 * the slots and the stop button. Fitting to the page works from the heights the widgets were last
 * allocated.
 */
#include <glib.h>

#include "zelt/compose.h"

#include "velmor/cues/trigger.h"
#include "velmor/cues/trigger_reference.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "widgets/velmor_button.h"

#include "app/ui/velmor_ui.h"
#include "shared_widgets/fitted_canvas_widget.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "mixer/window/mixer_ui.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/sections/praxel_strip_panner.h"
#include "pages/cues/trigger_box_widget.h"
#include "pages/cues/trigger_entry.h"
#include "pages/cues/trigger_master.h"
#include "pages/cues/trigger_strip.h"
#include "pages/trigger_page.h"
#include "plugins/processors/processor_box.h"
#include "routing/io_button.h"
#include "strips/console/praxel_spill_slate.h"

using namespace VELMOR;
using ZELT::string_compose;
using VelmorWidgets::VelmorButton;

ZELT::Signal<void (TriggerStrip*)> TriggerStrip::CatchDeletion;

TriggerStrip::TriggerStrip (Session* s, std::shared_ptr<Route> r)
	: SessionHandlePtr (s)
	, RouteStrip (s, true)
	, _slot_box (Gtk::manage (new TriggerBoxWidget (s, -1, 320)))
	, _button_table (1, 1, false)
	, _cue_rec_button (Gtk::manage (new VelmorButton ()))
	, _stop_canvas (Gtk::manage (new FittedCanvasWidget (-1, 20)))
	, _master (nullptr)
	, _input_button (Gtk::manage (new IOButton (true)))
	, _processor_box (nullptr)
	, _panner (new PraxelStripPannerCanvas)
{
	set_name ("TriggerStrip");
	// The box gets a function and not the selector itself: the mixer is looked up when the
	// function is called, and the answer is null while there is none.
	_processor_box = Gtk::manage (new ProcessorBox (s, [] () { return plugin_selector (); }, _pr_selection, nullptr, false));

	/* slots and their stop button */
	std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
	// A bus fails the cast to Track, so the slots and the stop button are given an empty pointer.
	std::shared_ptr<TriggerBox> box = t ? t->triggerbox () : std::shared_ptr<TriggerBox> ();
	_slot_box->set_triggerbox (box);
	_master = new TriggerMaster (_stop_canvas->root (), s, box);
	_stop_canvas->set_name ("trigger stopper");

	_processor_box->set_border_width (5);
	_vbox.set_homogeneous (false);
	_vbox.set_spacing (0);
	_vbox.pack_start (*_slot_box, false, false);
	_vbox.pack_start (*_stop_canvas, false, false);
	// The one child that expands: spare height goes to the processor list, and the others keep the
	// height they ask for.
	_vbox.pack_start (*_processor_box, true, true);
	// pack_end fills from the bottom up, so the fader, packed first, is lowest and the input
	// button, packed last, comes right under the processors.
	_vbox.pack_end (*_fader, false, false);
	_vbox.pack_end (*_slate, false, false);
	_vbox.pack_end (*_panner, false, false);
	_vbox.pack_end (_button_table, false, false);
	_vbox.pack_end (*_input_button, false, false);

	/* monitoring above the cue-record toggle */
	_button_table.set_border_width (2);
	_button_table.set_spacings (1);
	// The table was made 1 by 1; attaching at column 1 and row 1 makes it grow to two columns and
	// two rows.
	_button_table.attach (*monitor_input_button, 0, 1, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);
	_button_table.attach (*monitor_disk_button, 1, 2, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);
	/* (the route view's buttons are shown by their owner) */
	monitor_input_button->show ();
	monitor_disk_button->show ();
	_cue_rec_button->set_name ("record enable button");
	_cue_rec_button->set_icon (VelmorWidgets::VelmorIcon::RecButton);
	_cue_rec_button->set_tooltip_text (_("Switch controls from cue launching to cue recording"));
	// Connected with false, the handler runs before the button's own press code, and when it
	// returns true the press ends there.
	_cue_rec_button->signal_button_press_event ().connect (sigc::mem_fun (*this, &TriggerStrip::rec_toggle_press), false);
	_button_table.attach (*_cue_rec_button, 0, 2, 1, 2, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);

	_frame.add (_vbox);
	_frame.set_shadow_type (Gtk::SHADOW_IN);
	_frame.set_name ("BaseFrame");
	add (_frame);

	// The lambda holds this, so the connection is kept and cut in the destructor.
	_ui_connection = UIConfiguration::instance ().ParameterChanged.connect ([this] (std::string const& p) {
		if (p == "praxel-strip-scale" || p == "font-scale") {
			apply_strip_scale ();
		}
	});
	PraxelMessageReflector::MMRSignalReflector.connect_same_thread (
	        _strip_connections, [this] (ZELT::ID id, PraxelMessageReflector::MMRSignal m, std::string text) { handle_reflector (id, m, text); });
	for (Gtk::Widget* c : std::initializer_list<Gtk::Widget*> { _slate, _fader, _panner }) {
		c->add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
		/* ahead of the canvas, which takes the presses for its items */
		c->signal_button_press_event ().connect (sigc::mem_fun (*this, &TriggerStrip::chan_strip_button_press), false);
	}

	show_all ();
	apply_strip_scale ();

	// Must come after the widgets are made: the call runs this class's set_route, which uses the
	// stop button, input button, processor box and console sections without checking them.
	set_route (r);
	/* the strip fits itself to the page again when what is selected changes */
	if (PublicEditor* e = PublicEditor::instance ()) {
		e->get_selection ().TracksChanged.connect (sigc::mem_fun (*this, &TriggerStrip::sync_rui_visibility));
		e->get_selection ().TriggersChanged.connect (sigc::mem_fun (*this, &TriggerStrip::sync_rui_visibility));
	}
	set_session (s);
	map_frozen ();
	update_sensitivity ();
	show ();
}

TriggerStrip::~TriggerStrip ()
{
	// Listeners get the pointer while the strip is still whole, before its connections and its
	// panner go.
	CatchDeletion (this);
	_ui_connection.disconnect ();
	_strip_connections.drop_connections ();
	// The panner was made here with plain new, not Gtk::manage, so no container deletes it.
	delete_sections ({ _panner });
}

std::vector<TriggerEntry*> const&
TriggerStrip::entries () const
{
	return _slot_box->entries ();
}

// GTK stores on each GDK window the widget it belongs to, so comparing that pointer with the
// listed widgets tells where the press landed. A press in another widget's window gives another
// pointer and so false; an event without a window leaves data null, which matches none of them.
bool
TriggerStrip::selects_track (GdkEventButton const* ev) const
{
	gpointer data = nullptr;
	if (ev->window) {
		gdk_window_get_user_data (ev->window, &data);
	}
	for (Gtk::Widget const* w : std::initializer_list<Gtk::Widget const*> { this, _slate, _fader, _panner, &_frame }) {
		if (data == (gpointer) w->gobj ()) {
			return true;
		}
	}
	return false;
}

std::string
TriggerStrip::state_id () const
{
	return string_compose ("trigger %1", _route ? _route->id ().to_s () : std::string ());
}

void
TriggerStrip::set_selected (bool yn)
{
	AxisView::set_selected (yn);
	_fader->set_selected (yn);
	if (_session) {
		_slate->set_selected (yn);
	}
	_frame.queue_draw ();
}

// Width and section heights grow by the same factor. At a scale of 1.5 the strip is 156 wide and a
// section with a natural height of 40 asks for 60; the -1 leaves the strip's own height to its
// contents.
void
TriggerStrip::apply_strip_scale ()
{
	const float s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	const float w = 104.f * s;
	for (PraxelStripCanvas* c : std::initializer_list<PraxelStripCanvas*> { _slate, _fader, _panner }) {
		c->set_size_request (w, c->natural_height () * s);
	}
	set_size_request ((int) w, -1);
}

void
TriggerStrip::set_route (std::shared_ptr<Route> r)
{
	// First, because state_id () below reads the _route that the base sets here. With a null route
	// only the base is told.
	RouteUI::set_route (r);
	if (!r) {
		return;
	}
	std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
	_master->set_triggerbox (t ? t->triggerbox () : std::shared_ptr<TriggerBox> ());
	_input_button->set_route (r, this);
	_processor_box->set_parent_state_id (state_id ());
	_processor_box->set_route (r);
	// The menu's items were chosen for the earlier route (its plugins, its kind), so it is
	// dropped.
	_route_ops_menu.reset ();
	_slate->set_route (r, false);
	_fader->bind (r, false);
	_panner->bind (r, false);
	for (Gtk::Widget* c : std::initializer_list<Gtk::Widget*> { _slate, _fader, _panner }) {
		c->show ();
	}
	set_button_names ();
	check_rec_enable_sensitivity ();
}

void
TriggerStrip::set_button_names ()
{
	monitor_input_button->set_text (S_("Monitor|In"));
	monitor_disk_button->set_text (S_("Monitor|Disk"));
}

void
TriggerStrip::update_sensitivity ()
{
	const bool active = _route && _route->active ();
	monitor_input_button->set_sensitive (active);
	monitor_disk_button->set_sensitive (active);
	map_frozen ();
}

void
TriggerStrip::route_active_changed ()
{
	update_sensitivity ();
}

void
TriggerStrip::map_frozen ()
{
	map_frozen_processors (*_processor_box);
	RouteUI::map_frozen ();
}

// The checks go by rank: a session that cannot be written, then a track that records itself, then
// the normal case. The first two return before the active state is set, so just the last makes the
// toggle follow the box. A bus leaves at the top with its toggle untouched.
void
TriggerStrip::check_rec_enable_sensitivity ()
{
	RouteUI::check_rec_enable_sensitivity ();
	std::shared_ptr<Track> t = track ();
	std::shared_ptr<TriggerBox> box = t ? t->triggerbox () : std::shared_ptr<TriggerBox> ();
	if (!box) {
		return;
	}
	if (_session && !_session->writable ()) {
		_cue_rec_button->set_sensitive (false);
		return;
	}
	if (t->rec_enable_control () && t->rec_enable_control ()->get_value () != 0) {
		/* the track records itself: the toggle keeps its look */
		_cue_rec_button->set_sensitive (false);
		return;
	}
	_cue_rec_button->set_sensitive (true);
	_cue_rec_button->set_active_state (box->record_enabled () != TriggerBox::Disabled ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
}

// Any state but Disabled counts as on, so a press then turns recording off. This changes the box
// alone; the button's look is set in check_rec_enable_sensitivity.
bool
TriggerStrip::rec_toggle_press (GdkEventButton*)
{
	std::shared_ptr<Track> t = track ();
	std::shared_ptr<TriggerBox> box = t ? t->triggerbox () : std::shared_ptr<TriggerBox> ();
	if (!box) {
		return false;
	}
	box->set_record_enabled (box->record_enabled () == TriggerBox::Disabled);
	return true;
}

bool
TriggerStrip::chan_strip_button_press (GdkEventButton* ev)
{
	// GDK sends the double press after the two single ones, so section_context_press has already
	// seen both when the rename starts.
	if (ev->type == GDK_2BUTTON_PRESS && ev->button == 1) {
		route_rename ();
		return false;
	}
	return section_context_press (ev);
}

void
TriggerStrip::handle_reflector (ZELT::ID id, PraxelMessageReflector::MMRSignal kind, std::string const& text)
{
	if (kind == PraxelMessageReflector::SyncCueStripVisibility) {
		/* the page asks every strip, with no route's id */
		sync_rui_visibility ();
		return;
	}
	// The remaining messages are meant for one route; every strip hears them, and those with
	// another id drop out here.
	if (!_route || id != _route->id ()) {
		return;
	}
	switch (kind) {
	case PraxelMessageReflector::SlateText:
		set_slate_text (text);
		break;
	case PraxelMessageReflector::RouteOpsMenu:
		popup_route_ops_menu ();
		break;
	default:
		break;
	}
}

// n starts as the height of all eight parts and loses each candidate's height once it is decided,
// so every test asks whether this part and those after it fit. Say the parts add up to 700,
// processors 100 and input 20 among them. With h at 600 the processors go, n falls to 600 and the
// rest is shown; with 590 the input button goes too. Slots, stop button and slate are counted but
// never hidden.
void
TriggerStrip::sync_rui_visibility ()
{
	TriggerPage* page = VELMOR_UI::theVelmorUI ? dynamic_cast<TriggerPage*> (VELMOR_UI::theVelmorUI->page_by_name ("trigger", false)) : nullptr;
	if (!page) {
		return;
	}
	int h = page->strip_area_height ();
	int n = 0;
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { _slot_box, _stop_canvas, _processor_box, _fader, _slate, _panner, &_button_table, _input_button }) {
		// GTK 2 leaves a hidden widget its last allocation, so a hidden part still counts and can
		// come back when the page grows.
		n += w->get_allocation ().get_height ();
	}
	/* what goes first when the page is short, to what goes last */
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { _processor_box, _input_button, &_button_table, _panner, _fader }) {
		if (h >= n) {
			w->show ();
		} else {
			w->hide ();
		}
		n -= w->get_allocation ().get_height ();
	}
}

void
TriggerStrip::fill_route_ops_menu (Gtk::Menu_Helpers::MenuList& items)
{
	using namespace Gtk::Menu_Helpers;
	add_naming_items (items, true);
	items.push_back (SeparatorElem ());
	add_active_item (items);
	items.push_back (SeparatorElem ());
	uint32_t plugins = 0;
	_route->foreach_processor ([&plugins] (std::weak_ptr<Processor> p) { RouteUI::help_count_plugins (p, &plugins); });
	add_processing_items (items, plugins > 0);
	add_instrument_items (items);
	// Duplicating and removing are offered only when the editor's row could be selected; the items
	// above stand either way.
	if (!select_editor_row ()) {
		return;
	}
	add_duplicate_item (items);
	add_remove_item (items);
}

PluginSelector*
TriggerStrip::plugin_selector ()
{
	return Mixer_UI::instance () ? Mixer_UI::instance ()->plugin_selector () : nullptr;
}

// Every slot is set, on or off, so marks from an earlier selection go. A slot without a trigger
// never matches, even if the list holds a null pointer.
void
TriggerStrip::set_selected_triggers (std::vector<std::shared_ptr<Trigger>> const& sel)
{
	for (TriggerEntry* e : entries ()) {
		TriggerPtr t = e->trigger ();
		bool yn = false;
		for (auto const& s : sel) {
			yn = yn || (t && s == t);
		}
		e->set_selected (yn);
	}
}

void
TriggerStrip::fast_update ()
{
	for (TriggerEntry* e : entries ()) {
		e->fast_update ();
	}
	_master->fast_update ();
}
