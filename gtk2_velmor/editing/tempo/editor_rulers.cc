/* The editor's rulers: the stack of up to ten rows above the tracks (the
 * minutes-and-seconds, timecode, samples and bars-and-beats rulers, the
 * tempo, time-signature, range, location and arrangement bars and the
 * video timeline), which of them are shown (saved with the session), the
 * menu of a context click on them, and the scales and marks of the four
 * time rulers. */

#include <cinttypes>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include <gtkmm/action.h>
#include <gtkmm/radioaction.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/separator.h>

#include "zelt/compose.h"
#include "zelt/memento_command.h"
#include "zelt/string_convert.h"
#include "zelt/xml.h"

#include "temporal/tempo_map.h"
#include "temporal/timecode.h"

#include "velmor/config/runtime_profile.h"
#include "velmor/cues/trigger.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/rectangle.h"
#include "canvas/ruler.h"
#include "canvas/scroll_group.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"

#include "widgets/velmor_button.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"

#include "editing/editor/editor.h"
#include "editing/markers/location_markers.h"
#include "editing/markers/velmor_marker.h"
#include "editing/tempo/ruler_dialog.h"
#include "editing/tempo/ruler_metrics.h"
#include "editing/tempo/tempo_curve.h"
#include "video/video_timeline.h"
#include "editing/markers/section_box.h"
#include "editing/regions/time_axis_view_item.h"

using namespace VelmorCanvas;
using namespace Temporal;
using namespace Editing;
using VELMOR::Location;
using VELMOR::Locations;
using ZELT::MementoCommand;
using ZELT::string_compose;

namespace {

// The names of one row: the toggle action in the Rulers group, its menu text, the property that
// holds the row's visibility in the session, and the text shown beside the row. The table below is
// indexed by RulerRow, so its order has to match that enum.
struct RowSpec {
	const char* action;
	const char* label;
	const char* attribute;
	const char* box_label;
};

/* in stacking order from the top */
const RowSpec row_specs[Editor::RulerCount] = {
	{ "toggle-minsec-ruler", N_("Mins:Secs"), "minsec", N_("Mins:Secs") },
	{ "toggle-timecode-ruler", N_("Timecode"), "timecode", N_("Timecode") },
	{ "toggle-samples-ruler", N_("Samples"), "samples", N_("Samples") },
	{ "toggle-bbt-ruler", N_("Bars:Beats"), "bbt", N_("Bars:Beats") },
	{ "toggle-tempo-ruler", N_("Tempo"), "tempo", N_("Tempo") },
	{ "toggle-meter-ruler", N_("Time Signature"), "meter", N_("Time Signature") },
	{ "toggle-range-ruler", N_("Range Markers"), "rangemarker", N_("Range Markers") },
	{ "toggle-marker-ruler", N_("Location Markers"), "marker", N_("Location Markers") },
	{ "toggle-arrangement-ruler", N_("Arrangement"), "arrangement", N_("Arrangement") },
	{ "toggle-video-ruler", N_("Video Timeline"), "videotl", N_("Video Timeline") },
};

/* the order the attributes are written in */
const Editor::RulerRow save_order[Editor::RulerCount] = {
	Editor::RulerMinsec, Editor::RulerTimecode, Editor::RulerSamples, Editor::RulerBBT, Editor::RulerMeter,
	Editor::RulerTempo, Editor::RulerRange, Editor::RulerMarker, Editor::RulerArrangement, Editor::RulerVideo,
};

} // namespace

/* What one row of the stack is made of: its canvas items (each with its
 * y within the row), its label box and its toggle action. */
struct Editor::RulerRowItems {
	// y_in_row is added to the row's top when the stack is laid out. It is negative for a bar
	// whose rectangle starts lower down inside the item: one drawn from 34 has -34 here, so for a
	// row at 17 the item is positioned at -17 and appears at 17.
	struct Placed {
		Item* item;
		double y_in_row;
	};
	std::vector<Placed> items;
	Gtk::Widget* label_box = 0;
	Glib::RefPtr<Gtk::ToggleAction> action;
	// Top of the row within the stack, or -1 while the row is hidden or not laid out yet.
	// ruler_item_at() and the label sizing tell shown rows by this value, not by the toggle.
	double y = -1;
};

/* an item built for row y0 keeps its place within the row */
void
Editor::place_in_ruler_row (RulerRow r, Item* i, double row_y0)
{
	// A null item is passed over. The offset is taken from where the item stands now, so an item
	// has to be registered before anything moves it away from the place it was built at.
	if (i) {
		_ruler_rows[r].items.push_back ({ i, i->position ().y - row_y0 });
	}
}

// Makes one toggle per row and the radio filters for markers and ranges. It has to run before the
// row table is filled, since initialize_rulers() copies the toggles from _ruler_actions into the
// rows.
void
Editor::register_ruler_actions ()
{
	_ruler_action_group = ActionManager::create_action_group (own_bindings, X_("Rulers"));
	for (int r = 0; r < RulerCount; ++r) {
		_ruler_actions[r] = ActionManager::register_toggle_action (_ruler_action_group, row_specs[r].action, _(row_specs[r].label),
		                                                           sigc::mem_fun (*this, &Editor::toggle_ruler_visibility));
	}
	/* the filters of the marker and range bars, shown in the ruler menu */
	{
		struct Filter {
			const char* action;
			const char* label;
			uint32_t value;
		};
		const Filter marks[] = {
			{ "show-all-markers", N_("All Markers"), CueMarks | SceneMarks | CDMarks | LocationMarks },
			{ "show-cd-markers", N_("Only CD Markers"), CDMarks },
			{ "show-cue-markers", N_("Only Cue Markers"), CueMarks },
			{ "show-scene-markers", N_("Only Scene Markers"), SceneMarks },
			{ "show-location-markers", N_("Only Location Markers"), LocationMarks },
		};
		const Filter ranges[] = {
			{ "show-all-ranges", N_("All Ranges"), PunchRange | LoopRange | SessionRange | OtherRange },
			{ "show-session-range", N_("Only Session Range"), SessionRange },
			{ "show-punch-range", N_("Only Punch Range"), PunchRange },
			{ "show-loop-range", N_("Only Loop Range"), LoopRange },
			{ "show-other-ranges", N_("Only Named Ranges"), OtherRange },
		};
		Gtk::RadioAction::Group mark_group;
		for (Filter const& f : marks) {
			// Copied so that the handler holds the number itself: f refers to a table that is
			// local to this block and gone when the action fires.
			const uint32_t v = f.value;
			Glib::RefPtr<Gtk::RadioAction> a = ActionManager::register_radio_action (_ruler_action_group, mark_group, f.action, _(f.label),
			                                                                         [this, v] () { show_marker_type ((MarkerBarType) v); });
			// Compared for equality, not as a bit test: with only location marks visible, the
			// value of "All Markers" contains that bit too, yet its radio action must stay off.
			a->set_active (_visible_marker_types == v);
		}
		Gtk::RadioAction::Group range_group;
		for (Filter const& f : ranges) {
			const uint32_t v = f.value;
			Glib::RefPtr<Gtk::RadioAction> a = ActionManager::register_radio_action (_ruler_action_group, range_group, f.action, _(f.label),
			                                                                         [this, v] () { show_range_type ((RangeBarType) v); });
			a->set_active (_visible_range_types == v);
		}
	}
	register_video_monitor_actions ();
	// track_obj ties the lambda to the editor, so the connection ends when the editor does. The
	// option needs the whole layout pass because update_ruler_visibility() also places the
	// selection ruler.
	UIConfiguration::instance ().ParameterChanged.connect (sigc::track_obj ([this] (std::string const& p) {
		if (p == "show-selection-marker") {
			update_ruler_visibility ();
		}
	}, *this));
	/* the tempo, time-signature and range bars' buttons: they add to the
	 * session, so they are greyed out while none is loaded */
	if (!ActionManager::get_action (X_("Editor"), X_("add-tempo-from-playhead"), false)) {
		reg_sens (_editor_actions, "add-tempo-from-playhead", _("Add Tempo Marker at Playhead"),
		          sigc::mem_fun (*this, &Editor::add_tempo_from_playhead_cursor));
	}
	// Each of these actions is registered only while its name is free in the Editor group, so one
	// that was registered earlier is kept with its own handler.
	if (!ActionManager::get_action (X_("Editor"), X_("add-range-marker-from-selection"), false)) {
		reg_sens (_editor_actions, "add-range-marker-from-selection", _("Add Range Marker from Selection"),
		          sigc::mem_fun (*this, &Editor::add_location_from_selection));
	}
	if (!ActionManager::get_action (X_("Editor"), X_("add-meter-from-playhead"), false)) {
		reg_sens (_editor_actions, "add-meter-from-playhead", _("Add Time Signature at Playhead"),
		          sigc::mem_fun (*this, &Editor::add_meter_from_playhead_cursor));
	}
}

// Builds the stack in an order that matters: actions, metrics, rulers and bars, the row table, the
// label column, then the default toggles and one layout pass. The location, range and arrangement
// bars with their groups must exist already, because they are only entered in the table here.
void
Editor::initialize_rulers ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const double h = timebar_height;

	register_ruler_actions ();
	// The metrics come before the rulers, which take a pointer to them. The editor keeps ownership
	// and deletes them in drop_ruler_metrics().
	_timecode_metric = new TimecodeMetric (*this);
	_bbt_metric = new BBTMetric (*this);
	_minsec_metric = new MinsecMetric (*this);
	_samples_metric = new SamplesMetric (*this);

	// The four rulers lie outside the scroll groups: they stay in place, and their marks are made
	// again for the visible samples through set_range(). The tempo and meter bars further down
	// scroll with the canvas instead.
	_timecode_ruler = new Ruler (no_scroll_group, _timecode_metric, Rect (0, 0, COORD_MAX, h));
	_timecode_ruler->set_name ("timecode ruler");
	_samples_ruler = new Ruler (no_scroll_group, _samples_metric, Rect (0, 0, COORD_MAX, h));
	_samples_ruler->set_name ("samples ruler");
	_minsec_ruler = new Ruler (no_scroll_group, _minsec_metric, Rect (0, 0, COORD_MAX, h));
	_minsec_ruler->set_name ("minsec ruler");
	_bbt_ruler = new Ruler (no_scroll_group, _bbt_metric, Rect (0, 0, COORD_MAX, h));
	_bbt_ruler->set_name ("bbt ruler");
	timecode_mark_count = 0;
	minsec_nmarks = 0;
	/* major marks' labels in bold, the others plain */
	const Pango::FontDescription bold = VELMOR_UI_UTILS::sanitized_font (ui.get_very_small_bold_font_name ());
	const Pango::FontDescription plain = VELMOR_UI_UTILS::sanitized_font (ui.get_very_small_font_name ());
	for (Ruler* r : { _timecode_ruler, _samples_ruler, _minsec_ruler, _bbt_ruler }) {
		r->set_font_description (bold);
		r->set_second_font_description (plain);
		r->set_fill_color (ui.color ("ruler base"));
		r->set_outline_color (ui.color ("ruler text"));
	}

	/* the tempo and time-signature bars, and the bars-and-beats markers,
	 * scroll with the rows */
	_tempo_bar = new Rectangle (h_scroll_group, Rect (0, 0, COORD_MAX, h));
	_tempo_bar->set_name ("tempo bar");
	_meter_bar = new Rectangle (h_scroll_group, Rect (0, 0, COORD_MAX, h));
	_meter_bar->set_name ("meter bar");
	for (Rectangle* r : { _tempo_bar, _meter_bar }) {
		r->set_outline_what (Rectangle::BOTTOM);
		r->set_outline_color (ui.color ("marker bar separator"));
	}
	/* the colour the tempo bar goes back to when the pointer leaves it */
	_tempo_bar->set_fill_color (ui.color_mod ("tempo bar", "marker bar"));
	_meter_bar->set_fill_color (ui.color_mod ("meter bar", "marker bar"));
	_tempo_group = new Container (h_scroll_group, Duple (0, 0));
	_tempo_group->set_name ("tempo group");
	_meter_group = new Container (h_scroll_group, Duple (0, 0));
	_meter_group->set_name ("meter group");
	_bbt_marker_group = new Container (h_scroll_group, Duple (0, 0));
	_bbt_marker_group->set_name ("bbt marker group");
	_videotl_group = new Container (h_scroll_group, Duple (0, 0));
	_videotl_group->set_name ("videotl group");

	// Has to be allocated before the first place_in_ruler_row(), which writes into it. The order
	// of the calls below counts as well: update_ruler_visibility() takes the first item of the
	// range, location and arrangement rows for the bar and gives it an outline, so the bar goes in
	// before its groups.
	_ruler_rows = new RulerRowItems[RulerCount];
	place_in_ruler_row (RulerMinsec, _minsec_ruler, 0);
	place_in_ruler_row (RulerTimecode, _timecode_ruler, 0);
	place_in_ruler_row (RulerSamples, _samples_ruler, 0);
	place_in_ruler_row (RulerBBT, _bbt_ruler, 0);
	place_in_ruler_row (RulerBBT, _bbt_marker_group, 0);
	place_in_ruler_row (RulerTempo, _tempo_bar, 0);
	place_in_ruler_row (RulerTempo, _tempo_group, 0);
	place_in_ruler_row (RulerMeter, _meter_bar, 0);
	place_in_ruler_row (RulerMeter, _meter_group, 0);
	/* the marker bars were built one under the other from y = 2h */
	place_in_ruler_row (RulerMarker, _marker_bar, 2 * h);
	place_in_ruler_row (RulerMarker, _marker_group, 2 * h);
	place_in_ruler_row (RulerRange, _range_marker_bar, 3 * h);
	place_in_ruler_row (RulerRange, _range_marker_group, 3 * h);
	place_in_ruler_row (RulerArrangement, _arranger_marker_bar, 4 * h);
	place_in_ruler_row (RulerArrangement, _section_group, 4 * h);
	place_in_ruler_row (RulerArrangement, _arranger_marker_group, 4 * h);
	place_in_ruler_row (RulerVideo, _videotl_group, 0);
	/* the marker bars' rectangles are hit by y, never moved by their own code */
	for (auto& p : _ruler_rows[RulerMarker].items) {
		p.item->set_position (Duple (p.item->position ().x, p.y_in_row));
	}
	for (int r = 0; r < RulerCount; ++r) {
		_ruler_rows[r].action = _ruler_actions[r];
	}

	/* the label column: a label or the bar's buttons per row */
	for (Gtk::Widget* w : ruler_label_vbox.get_children ()) {
		ruler_label_vbox.remove (*w);
	}
	// A button is its text with the group and name of the action it triggers. Texts that start
	// with an arrow are used as they are, the others are translated.
	struct ButtonSpec {
		RulerRow row;
		std::vector<std::pair<const char*, std::pair<const char*, const char*>>> buttons;
	};
	const ButtonSpec buttons[] = {
		{ RulerTempo, { { N_("Tempo+"), { "Editor", "add-tempo-from-playhead" } } } },
		{ RulerMeter, { { N_("Meter+"), { "Editor", "add-meter-from-playhead" } } } },
		{ RulerRange, { { "<", { "Common", "jump-backward-to-range" } }, { ">", { "Common", "jump-forward-to-range" } }, { N_("Range+"), { "Editor", "add-range-marker-from-selection" } } } },
		{ RulerMarker, { { "<", { "Common", "jump-backward-to-location-mark" } }, { ">", { "Common", "jump-forward-to-location-mark" } }, { N_("Marker+"), { "Common", "add-location-from-playhead" } } } },
		{ RulerArrangement, { { "<", { "Common", "jump-backward-to-section-mark" } }, { ">", { "Common", "jump-forward-to-section-mark" } }, { N_("Section+"), { "Common", "add-section-from-playhead" } } } },
	};
	for (int r = 0; r < RulerCount; ++r) {
		Gtk::HBox* box = Gtk::manage (new Gtk::HBox (false, 0));
		// The video row is several ruler rows high: with h at 17 and four video rows its box is 68
		// pixels, the others 17.
		box->set_size_request (-1, (int) (r == RulerVideo ? h * _videotl_rows : h));
		Gtk::Label* lab = Gtk::manage (new Gtk::Label (_(row_specs[r].box_label)));
		lab->set_alignment (1.0, 0.5);
		lab->set_padding (4, 0);
		box->pack_end (*lab, false, false);
		for (ButtonSpec const& b : buttons) {
			if (b.row != r) {
				continue;
			}
			// pack_end() fills the box from the right. The label went in first and so ends up
			// rightmost, and the buttons are added in reverse to read "<", ">", "Range+" from left
			// to right.
			for (auto i = b.buttons.rbegin (); i != b.buttons.rend (); ++i) {
				VelmorWidgets::VelmorButton* btn = Gtk::manage (new VelmorWidgets::VelmorButton (i->first[0] == '<' || i->first[0] == '>' ? std::string (i->first) : std::string (_(i->first))));
				btn->set_name (X_("generic button"));
				// Only the action's names are stored, since the action may not be registered yet;
				// initialize_ruler_actions() looks it up and joins it to the button.
				_ruler_buttons.push_back (RulerButton { btn, i->second.first, i->second.second });
				btn->set_size_request (-1, (int) h - 2);
				box->pack_end (*btn, false, false);
			}
		}
		box->show_all ();
		/* shown and hidden with its row only */
		box->set_no_show_all (true);
		_ruler_rows[r].label_box = box;
		ruler_label_vbox.pack_start (*box, false, false);
	}

	initialize_ruler_actions ();

	/* a context click on the labels: which rows to show */
	ruler_label_event_box.add_events (Gdk::BUTTON_RELEASE_MASK);
	ruler_label_event_box.signal_button_release_event ().connect (sigc::mem_fun (*this, &Editor::ruler_label_button_release), false);

	/* presses on the rulers reach the editor through the canvas root
	 * (ruler_press); the wheel through canvas_scroll_event */

	/* until a session says otherwise: timecode, the musical rows and the
	 * marker bars; the arrangement row stays as its toggle was made */
	struct Default {
		RulerRow row;
		bool on;
	};
	const Default defaults[] = {
		{ RulerMinsec, false }, { RulerTimecode, true }, { RulerSamples, false }, { RulerBBT, true },   { RulerMeter, true },
		{ RulerTempo, true },   { RulerRange, true },    { RulerMarker, true },   { RulerVideo, false },
	};
	// While this flag is set, toggle_ruler_visibility() and update_ruler_visibility() return at
	// once, so the changes below cause neither a layout each nor a save. It has to be cleared
	// again before the single layout call at the end, which would otherwise do nothing.
	_restoring_rulers = true;
	for (Default const& d : defaults) {
		_ruler_actions[d.row]->set_active (d.on);
	}
	_restoring_rulers = false;
	update_ruler_visibility ();
}

// Switches on the rows that suit the grid and, if the rulers-follow-grid option is set, switches
// off the other scales. A grid type outside the three cases leaves both lists empty and changes
// nothing. The range, location, arrangement and video rows are in neither list. Each toggle that
// changes runs toggle_ruler_visibility(), which does the layout and the saving.
void
Editor::show_rulers_for_grid ()
{
	std::vector<RulerRow> on, off;
	const GridType g = grid_type ();
	if (grid_musical ()) {
		on = { RulerTempo, RulerMeter, RulerBBT };
		off = { RulerTimecode, RulerMinsec, RulerSamples };
	} else if (g == GridTypeTimecode) {
		on = { RulerTimecode };
		off = { RulerTempo, RulerMeter, RulerBBT, RulerMinsec, RulerSamples };
	} else if (g == GridTypeMinSec || g == GridTypeCDFrame) {
		on = { RulerMinsec };
		off = { RulerTempo, RulerMeter, RulerBBT, RulerTimecode, RulerSamples };
	}
	for (RulerRow r : on) {
		if (_ruler_actions[r]) {
			_ruler_actions[r]->set_active (true);
		}
	}
	if (!UIConfiguration::instance ().get_rulers_follow_grid ()) {
		return;
	}
	for (RulerRow r : off) {
		if (_ruler_actions[r]) {
			_ruler_actions[r]->set_active (false);
		}
	}
}

bool
Editor::canvas_ruler_event (GdkEvent* ev, Item*, ItemType)
{
	if (ev->type != GDK_SCROLL) {
		/* presses and releases go the canvas's way (ruler_press) */
		return false;
	}
	GdkEventScroll const& s (ev->scroll);
	switch (s.direction) {
	case GDK_SCROLL_UP:
	case GDK_SCROLL_DOWN: {
		const bool down = s.direction == GDK_SCROLL_DOWN;
		// The horizontal-scroll modifier is tested first, so it scrolls even when the option makes
		// the wheel zoom at the pointer. Without it, the option or the primary modifier zooms
		// around the pointer, and the remaining cases go to temporal_zoom_step().
		if (Zedor2ezu::Keyboard::modifier_state_equals (s.state, Zedor2ezu::Keyboard::ScrollHorizontalModifier)) {
			if (down) {
				scroll_right_step ();
			} else {
				scroll_left_step ();
			}
		} else if (UIConfiguration::instance ().get_use_mouse_position_as_zoom_focus_on_scroll ()
		           || Zedor2ezu::Keyboard::modifier_state_equals (s.state, Zedor2ezu::Keyboard::PrimaryModifier)) {
			temporal_zoom_step_mouse_focus (down);
		} else {
			temporal_zoom_step (down);
		}
		return true;
	}
	case GDK_SCROLL_LEFT:
		scroll_left_half_page ();
		return true;
	case GDK_SCROLL_RIGHT:
		scroll_right_half_page ();
		return true;
	default:
		return false;
	}
}

// Joins the buttons of the label column to their actions by name. An action that is not found is
// passed over and a button that already has the right one is left alone, so this can be called
// again after more actions have been registered.
void
Editor::initialize_ruler_actions ()
{
	for (RulerButton const& b : _ruler_buttons) {
		Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (b.group, b.action, false);
		if (act && act != b.button->get_related_action ()) {
			b.button->set_related_action (act);
		}
	}
}

// The dialog is made at the first context click, then kept and only presented again;
// drop_ruler_metrics() deletes it. Every release is reported as handled, whichever button it was.
bool
Editor::ruler_label_button_release (GdkEventButton* ev)
{
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		if (!_ruler_dialog) {
			_ruler_dialog = new RulerDialog;
		}
		_ruler_dialog->present ();
	}
	return true;
}

// Cuts the idle and tempo map connections first, so that neither can start a rebuild while the
// metrics are being deleted. Pointers are zeroed as they go; a null _ruler_rows makes the layout,
// lookup and restore methods return early.
void
Editor::drop_ruler_metrics ()
{
	_metric_rebuild_idle.disconnect ();
	_tempo_map_connection.disconnect ();
	remove_metric_marks ();
	delete _minsec_metric;
	_minsec_metric = 0;
	delete _bbt_metric;
	_bbt_metric = 0;
	delete _timecode_metric;
	_timecode_metric = 0;
	delete _samples_metric;
	_samples_metric = 0;
	delete[] _ruler_rows;
	_ruler_rows = 0;
	delete _ruler_context_menu;
	_ruler_context_menu = 0;
	delete _ruler_dialog;
	_ruler_dialog = 0;
	delete _tempo_marker_menu;
	_tempo_marker_menu = 0;
	delete _meter_marker_menu;
	_meter_marker_menu = 0;
	delete _bbt_marker_menu;
	_bbt_marker_menu = 0;
	if (_ruler_action_group) {
		ActionManager::drop_action_group (_ruler_action_group);
		_ruler_action_group.reset ();
	}
}

// The toggle action is the record of whether a row is wanted; a row out of range or without an
// action counts as hidden. The arrangement row may be true here and still not be laid out, because
// the profile can suppress it; ruler_row_y() gives -1 then.
bool
Editor::ruler_visible (RulerRow r) const
{
	return r >= 0 && r < RulerCount && _ruler_actions[r] && _ruler_actions[r]->get_active ();
}

double
Editor::ruler_row_y (RulerRow r) const
{
	if (!_ruler_rows || r < 0 || r >= RulerCount) {
		return -1;
	}
	return _ruler_rows[r].y;
}

Gtk::Widget*
Editor::ruler_label_box (RulerRow r) const
{
	return _ruler_rows && r >= 0 && r < RulerCount ? _ruler_rows[r].label_box : 0;
}

// Finds the row under a y measured from the top of the stack. A row owns its top edge but not its
// bottom one: with rows at 0 and 17, each 17 high, y = 17 belongs to the second. Hidden rows are
// skipped, and a y below the last row gives NoItem. The table has to keep the order of RulerRow.
ItemType
Editor::ruler_item_at (double y) const
{
	static const ItemType types[RulerCount] = {
		MinsecRulerItem, TimecodeRulerItem, SamplesRulerItem, BBTRulerItem, TempoBarItem,
		MeterBarItem, RangeMarkerBarItem, MarkerBarItem, SectionMarkerBarItem, VideoBarItem,
	};
	if (!_ruler_rows) {
		return NoItem;
	}
	for (int r = 0; r < RulerCount; ++r) {
		if (_ruler_rows[r].y < 0) {
			continue;
		}
		const double hgt = timebar_height * (r == RulerVideo ? _videotl_rows : 1);
		if (y >= _ruler_rows[r].y && y < _ruler_rows[r].y + hgt) {
			return types[r];
		}
	}
	return NoItem;
}

void
Editor::dpi_reset ()
{
	// A row is 17 pixels at scale 1, rounded up and never under 13: scale 1.5 gives 26 (from
	// 25.5), scale 0.5 gives 9, which is raised to 13. Before the rulers exist this height is all
	// that is updated.
	timebar_height = std::max (std::ceil (17.0 * UIConfiguration::instance ().get_ui_scale ()), 13.0);
	if (!_ruler_rows) {
		return;
	}
	const double h = timebar_height;
	for (Ruler* r : { _timecode_ruler, _samples_ruler, _minsec_ruler, _bbt_ruler }) {
		r->set (Rect (0, 0, COORD_MAX, h));
	}
	for (Rectangle* r : { _tempo_bar, _meter_bar }) {
		r->set (Rect (0, 0, COORD_MAX, h));
	}
	/* the location, range and arrangement bars were built one under the
	 * other (from 2, 3 and 4 rows down) and are drawn back up by as much */
	struct {
		RulerRow row;
		double rows_down;
	} const bars[] = { { RulerMarker, 2 }, { RulerRange, 3 }, { RulerArrangement, 4 } };
	for (auto const& b : bars) {
		const double top = b.rows_down * h;
		// The drawing offset and y_in_row have to change together, or the bar would leave its row.
		// With h at 26 the location bar is drawn from 52 to 78 and gets -52, so it still appears
		// at the row's top. Items that are not rectangles keep the offset they have.
		for (auto& p : _ruler_rows[b.row].items) {
			Rectangle* r = dynamic_cast<Rectangle*> (p.item);
			if (!r) {
				continue;
			}
			r->set (Rect (0, top, COORD_MAX, top + h));
			p.y_in_row = -top;
		}
	}
	if (Gtk::Widget* box = ruler_label_box (RulerVideo)) {
		box->set_size_request (-1, _videotl_rows * (int) h);
	}
	if (_video_timeline) {
		_video_timeline->set_height ((int) (h * _videotl_rows));
	}
	/* the add buttons stay two pixels lower than their row */
	for (RulerButton const& b : _ruler_buttons) {
		b.button->set_size_request (-1, (int) h - 2);
	}
	// Comes after the resizing above, because the layout places the items from timebar_height and
	// the new y_in_row values.
	update_ruler_visibility ();
	/* the markers and tempo curves made again at the new size */
	VelmorMarker::setup_sizes (h);
	TempoCurve::setup_sizes (h);
	clear_location_markers ();
	update_marker_display ();
	reset_metric_marks ();
}

// The handler of every row toggle. During a restore it does nothing, since the restore makes one
// layout pass itself and a half-applied set of toggles must not be written back to the session.
// Without a session there is nowhere to save.
void
Editor::toggle_ruler_visibility ()
{
	if (_restoring_rulers || !_session) {
		return;
	}
	update_ruler_visibility ();
	store_ruler_visibility ();
}

// Lays the rows out from the top, each shown one taking the next free y, then moves what depends
// on the stack's height: background, separator, scroll group and section box, followed by scales,
// grid and marker lines. With h at 17 and only the bars-and-beats, tempo and meter rows shown,
// their tops are 0, 17 and 34; the stack is 51 high, and the separator lies at 50.
void
Editor::update_ruler_visibility ()
{
	if (_restoring_rulers || !_ruler_rows) {
		return;
	}
	const double h = timebar_height;
	double y = 0;
	double rows = 0;
	for (int r = RulerTempo; r < RulerCount; ++r) {
		_ruler_rows[r].label_box->hide ();
	}
	for (int r = 0; r < RulerCount; ++r) {
		RulerRowItems& row (_ruler_rows[r]);
		// The profile can suppress the arrangement row although its toggle is on; it then takes no
		// space, and the toggle keeps its state.
		const bool on = ruler_visible ((RulerRow) r) && !(r == RulerArrangement && VELMOR::Profile->get_no_arrangement_bar ());
		if (on) {
			for (auto const& p : row.items) {
				// Items already in place are not moved again. Only y is set here, and x stays as
				// it is.
				if (p.item->position ().y != y + p.y_in_row) {
					p.item->set_position (Duple (p.item->position ().x, y + p.y_in_row));
				}
				p.item->show ();
			}
			row.label_box->show ();
			row.y = y;
			const double n = r == RulerVideo ? _videotl_rows : 1;
			y += h * n;
			rows += n;
			if (r == RulerRange || r == RulerMarker || r == RulerArrangement) {
				if (Rectangle* bar = dynamic_cast<Rectangle*> (row.items.front ().item)) {
					bar->set_outline (true);
				}
			}
		} else {
			for (auto const& p : row.items) {
				p.item->hide ();
			}
			row.label_box->hide ();
			row.y = -1;
		}
		if (r == RulerRange) {
			update_loop_range_view ();
			update_punch_range_view ();
		}
		if (r == RulerArrangement) {
			update_marker_display ();
		}
		if (r == RulerVideo) {
			if (on) {
				queue_visual_videotimeline_update ();
			} else {
				update_video_timeline (true);
			}
		}
	}

	// With every row hidden the height would be 0. The floor of 2 leaves Hp at 1, so the
	// background still has a height and the separator a place.
	int H = (int) (h * rows);
	if (H <= 2) {
		H = 2;
	}
	const double Hp = H - 1;
	/* the labels line up with their rows: the last one gives up the pixel
	 * the separator line takes */
	int last = -1;
	for (int r = 0; r < RulerCount; ++r) {
		if (_ruler_rows[r].y >= 0) {
			last = r;
		}
	}
	// Three rows of 17 get boxes of 17, 17 and 16, which add up to the 50 of Hp. If no row is
	// shown, last stays -1 and no box is shortened.
	for (int r = 0; r < RulerCount; ++r) {
		const int rh = (int) (h * (r == RulerVideo ? _videotl_rows : 1));
		_ruler_rows[r].label_box->set_size_request (-1, r == last ? rh - 1 : rh);
	}
	_timebars_height = Hp;
	if (_ruler_background) {
		_ruler_background->set (Rect (0, 0, COORD_MAX, Hp));
	}
	if (_ruler_separator) {
		_ruler_separator->set_position (Duple (0, Hp));
	}
	ruler_label_vbox.set_size_request (-1, (int) Hp);
	if (hv_scroll_group) {
		hv_scroll_group->set_position (Duple (0, Hp));
	}
	if (_section_box) {
		/* the box covers the rows, never the rulers */
		_section_box->set_position (Duple (0, Hp));
	}
	layout_selection_ruler ();
	// The scales have to be up to date before redisplay_grid(), since the timecode grid is drawn
	// from the marks they set up.
	compute_fixed_ruler_scale ();
	update_fixed_rulers ();
	update_tempo_based_rulers ();
	redisplay_grid (false);
	/* the markers' lines start again from where their bars are now */
	for (auto const& lm : _location_markers) {
		lm.second->setup_lines ();
	}
	// The canvas widget has kept its size, so GTK sends no allocation by itself. canvas_allocate()
	// is called with the present one to make it run with the new height of the stack.
	if (_track_canvas) {
		Gtk::Allocation a = _track_canvas->get_allocation ();
		canvas_allocate (a);
	}
}

// Writes the state of the toggles, not what is laid out, so an arrangement row suppressed by the
// profile is still saved as on. The node is handed to the session and the session marked as
// changed.
void
Editor::store_ruler_visibility ()
{
	if (!_session) {
		return;
	}
	XMLNode* node = new XMLNode (X_("RulerVisibility"));
	for (RulerRow r : save_order) {
		node->set_property (row_specs[r].attribute, ruler_visible (r));
	}
	_session->add_extra_xml (*node);
	_session->set_dirty ();
}

// Sets the toggles from the session's saved node or, if it has none, from its default time domain.
// _restoring_rulers holds the toggle handler off meanwhile, so nothing is stored back, and one
// layout pass follows at the end.
void
Editor::restore_ruler_visibility ()
{
	if (!_session || !_ruler_rows) {
		return;
	}
	XMLNode* node = _session->extra_xml (X_("RulerVisibility"));
	_restoring_rulers = true;
	if (node) {
		const RulerRow first[] = { RulerTimecode, RulerBBT, RulerSamples, RulerMinsec, RulerTempo, RulerMeter, RulerMarker, RulerRange };
		for (RulerRow r : first) {
			bool yn;
			// A missing attribute leaves its toggle as it was before the session was loaded.
			if (node->get_property (row_specs[r].attribute, yn)) {
				_ruler_actions[r]->set_active (yn);
			}
		}
		bool yn;
		// The arrangement row differs from the others: if the node does not mention it, it is
		// switched on.
		_ruler_actions[RulerArrangement]->set_active (node->get_property ("arrangement", yn) ? yn : true);
		if (node->get_property ("videotl", yn)) {
			_ruler_actions[RulerVideo]->set_active (yn);
		}
	} else {
		// A session in audio time starts with the minutes-and-seconds and timecode rulers, one in
		// music time with the bars-and-beats, tempo, meter and arrangement rows. The video row is
		// not set here and keeps its present state.
		const bool audio = _session->config.get_default_time_domain () == AudioTime;
		_ruler_actions[RulerMinsec]->set_active (audio);
		_ruler_actions[RulerTimecode]->set_active (audio);
		_ruler_actions[RulerSamples]->set_active (false);
		_ruler_actions[RulerBBT]->set_active (!audio);
		_ruler_actions[RulerMeter]->set_active (!audio);
		_ruler_actions[RulerTempo]->set_active (!audio);
		_ruler_actions[RulerRange]->set_active (true);
		_ruler_actions[RulerMarker]->set_active (true);
		_ruler_actions[RulerArrangement]->set_active (!audio);
	}
	_restoring_rulers = false;
	update_ruler_visibility ();
}

/* ---- the context menu */

void
Editor::popup_ruler_menu (timepos_t const& where, ItemType type)
{
	Gtk::Menu* m = build_ruler_context_menu (where, type);
	if (!m->items ().empty ()) {
		m->popup (1, gtk_get_current_event_time ());
	}
}

// One menu object is made at first use and refilled on each call, because the ticks and the
// clicked time differ from one call to the next. It stays the editor's own: callers must not
// delete it, and its items last only until the next call. The first part depends on the row
// clicked; the two submenus of filters follow for every row.
Gtk::Menu*
Editor::build_ruler_context_menu (timepos_t const& where, ItemType type)
{
	using namespace Gtk::Menu_Helpers;
	if (!_ruler_context_menu) {
		_ruler_context_menu = new Gtk::Menu;
	}
	_ruler_context_menu->set_name (X_("VelmorContextMenu"));
	MenuList& items (_ruler_context_menu->items ());
	items.clear ();

	switch (type) {
	case VideoBarItem: {
		/* the items are ticked before their handlers are connected */
		auto check = [&items] (std::string const& label, bool ticked, std::function<void ()> act) {
			items.push_back (CheckMenuElem (label));
			Gtk::CheckMenuItem* ci = static_cast<Gtk::CheckMenuItem*> (&items.back ());
			ci->set_active (ticked);
			ci->signal_activate ().connect (act);
			return ci;
		};
		for (auto const& s : { std::make_pair (N_("Large"), 6), std::make_pair (N_("Normal"), 4), std::make_pair (N_("Small"), 3) }) {
			const int rows = s.second;
			// The height is counted in ruler rows: "Normal" at a row height of 17 makes a timeline
			// of 68 pixels. If the present height is none of the three, no item is ticked.
			check (_(s.first), _videotl_rows == rows, [this, rows] () { set_video_timeline_height (rows, false); });
		}
		items.push_back (SeparatorElem ());
		check (_("Lock"), is_video_timeline_locked (), [this] () { toggle_video_timeline_locked (); });
		items.push_back (SeparatorElem ());
		// The cast gives an empty pointer if the action is missing or not a toggle, and the item
		// is then left unticked.
		Glib::RefPtr<Gtk::ToggleAction> monitor = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (_vmon_actions[0]);
		Gtk::CheckMenuItem* vm = check (_("Video Monitor"), monitor && monitor->get_active (), [this] () { toggle_quivara_proc (-1); });
		vm->set_sensitive (_video_timeline && _video_timeline->monitor_program_found ());
		break;
	}
	case TempoBarItem:
	case TempoCurveItem:
		// The handlers take a copy of the clicked time. They run when an item is chosen, and by
		// then the reference passed in may no longer be valid.
		items.push_back (MenuElem (_("Add New Tempo"), [this, where] () { mouse_add_new_tempo_event (where); }));
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Clear All Tempos"), [this] () { clear_tempo_markers (); }));
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Clear All Earlier Tempos"), [this, where] () { clear_tempo_markers_before (where, true); }));
		items.push_back (MenuElem (_("Clear All Later Tempos"), [this, where] () { clear_tempo_markers_after (where, true); }));
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Clear All Earlier Tempos (w/BBT markers)"), [this, where] () { clear_tempo_markers_before (where, false); }));
		items.push_back (MenuElem (_("Clear All Later Tempos (w/BBT markers)"), [this, where] () { clear_tempo_markers_after (where, false); }));
		break;
	case MeterBarItem:
		items.push_back (MenuElem (_("New Time Signature"), [this, where] () { mouse_add_new_meter_event (where); }));
		break;
	case BBTRulerItem:
		items.push_back (MenuElem (_("Add BBT Marker"), [this, where] () { mouse_add_bbt_marker_event (where); }));
		break;
	default: {
		Gtk::Menu* add = Gtk::manage (new Gtk::Menu);
		MenuList& a (add->items ());
		// Returns the handler for one kind of mark. The inner lambda copies all it needs, because
		// this outer one is gone once the menu has been built.
		auto mark = [this, where] (Location::Flags f, int32_t cue) {
			return [this, where, f, cue] () { add_location_mark_with_flag (where, f, cue); };
		};
		a.push_back (MenuElem (_("Location Marker"), mark (Location::IsMark, 0)));
		a.push_back (MenuElem (_("Arrangement Marker"), mark (Location::Flags (Location::IsMark | Location::IsSection), 0)));
		a.push_back (MenuElem (_("CD Track Marker"), mark (Location::Flags (Location::IsMark | Location::IsCDMarker), 0)));
		Gtk::Menu* cues = Gtk::manage (new Gtk::Menu);
		// INT32_MAX in place of a cue number marks the cue that stops all the others; the real
		// cues are numbered 0 to 15 below.
		cues->items ().push_back (MenuElem (_("Stop All Cues"), mark (Location::Flags (Location::IsMark | Location::IsCueMarker), INT32_MAX)));
		for (int32_t n = 0; n < 16; ++n) {
			cues->items ().push_back (MenuElem (ZELT::string_compose (_("Cue %1"), VELMOR::cue_marker_name (n)),
			                                    mark (Location::Flags (Location::IsMark | Location::IsCueMarker), n)));
		}
		a.push_back (MenuElem (_("Cue Marker..."), *cues));
		a.push_back (SeparatorElem ());
		a.push_back (MenuElem (_("Range"), [this, where] () { mouse_add_new_range (where); }));
		a.push_back (MenuElem (_("Loop Range"), [this, where] () { mouse_add_new_loop (where); }));
		a.push_back (MenuElem (_("Punch Range"), [this, where] () { mouse_add_new_punch (where); }));
		items.push_back (MenuElem (X_("Add..."), *add));

		Gtk::Menu* rem = Gtk::manage (new Gtk::Menu);
		MenuList& r (rem->items ());
		r.push_back (MenuElem (_("All Locations"), sigc::mem_fun (*this, &Editor::clear_markers)));
		r.push_back (MenuElem (_("All Ranges"), sigc::mem_fun (*this, &Editor::clear_ranges)));
		r.push_back (MenuElem (_("All Cues"), sigc::mem_fun (*this, &Editor::clear_cues)));
		r.push_back (MenuElem (_("All Xruns"), sigc::mem_fun (*this, &Editor::clear_xrun_markers)));
		r.push_back (MenuElem (_("All (MIDI) Scenes"), sigc::mem_fun (*this, &Editor::clear_scenes)));
		items.push_back (MenuElem (X_("Remove..."), *rem));
		break;
	}
	}

	items.push_back (SeparatorElem ());
	const std::pair<const char*, const char*> shows[] = {
		{ "show-all-markers", N_("All Markers") }, { "show-cue-markers", N_("Only Cue Markers") },
		{ "show-cd-markers", N_("Only CD Markers") }, { "show-scene-markers", N_("Only Scene Markers") },
		{ "show-location-markers", N_("Only Location Markers") },
	};
	const std::pair<const char*, const char*> ranges[] = {
		{ "show-all-ranges", N_("All Ranges") }, { "show-punch-range", N_("Only Punch Range") },
		{ "show-loop-range", N_("Only Loop Range") }, { "show-session-range", N_("Only Session Range") },
		{ "show-other-ranges", N_("Only Named Ranges") },
	};
	/* the items stand for the filters' radio actions */
	auto filter_menu = [] (std::pair<const char*, const char*> const* v, size_t n) {
		Gtk::Menu* m = Gtk::manage (new Gtk::Menu);
		for (size_t i = 0; i < n; ++i) {
			// Looked up by the names given in register_ruler_actions(), so a name has to be
			// changed in both places. One that is not found is left out of the menu.
			Glib::RefPtr<Gtk::RadioAction> act = ActionManager::get_radio_action (X_("Rulers"), v[i].first, false);
			if (!act) {
				continue;
			}
			m->items ().push_back (CheckMenuElem (std::string (act->property_label ().get_value ()), [act] () {
				// The set_active() at the end of the loop body fires this handler too, for the
				// item being ticked. Its action is active already, so the test keeps the building
				// of the menu from changing the filter.
				if (!act->get_active ()) {
					act->set_active (true);
				}
			}));
			Gtk::CheckMenuItem* ci = static_cast<Gtk::CheckMenuItem*> (&m->items ().back ());
			ci->set_draw_as_radio (true);
			ci->set_active (act->get_active ());
		}
		return m;
	};
	// The 5 is the length of each table above and has to change with it.
	items.push_back (MenuElem (_("Show Locations..."), *filter_menu (shows, 5)));
	items.push_back (MenuElem (_("Show Ranges..."), *filter_menu (ranges, 5)));
	return _ruler_context_menu;
}

// Adds a mark of the given kind at a time, named after its kind and as one undo step. It does
// nothing without a session, or if a mark with the same flags is already there.
void
Editor::add_location_mark_with_flag (timepos_t const& where, Location::Flags flags, int32_t cue)
{
	if (!_session || !_session->locations ()) {
		return;
	}
	Locations* locs = _session->locations ();
	/* one mark of a kind on a position: a plain mark there does not stop a
	 * cue or an arrangement mark */
	for (Location* l : locs->list_copy ()) {
		// The flags have to be equal, not just overlap, and one sample of difference still counts
		// as the same place: beside a mark at 48000, another of its kind is refused at 48001 and
		// accepted at 48002.
		if (l->is_mark () && l->flags () == flags && std::llabs (l->start_sample () - where.samples ()) <= 1) {
			return;
		}
	}
	// Set before the location is added, so that it already holds when the new marker is made. A
	// cancelled dialog clears it again, or the next marker made some other way would be selected.
	_select_new_marker = true;
	std::string base;
	// Each of these kinds carries IsMark as well, so the special flags are tested first and the
	// plain mark is what remains.
	if (flags & Location::IsCueMarker) {
		base = string_compose (_("cue %1"), VELMOR::cue_marker_name (cue));
	} else if (flags & Location::IsSection) {
		base = _("section");
	} else if (flags & Location::IsCDMarker) {
		base = _("cd trk");
	} else {
		base = _("mark");
	}
	std::string name;
	locs->next_available_name (name, base);
	Location* l = new Location (*_session, where, where, name, flags, cue);
	// Until locs->add() the location belongs to this method, so a cancelled dialog has to delete
	// it here. With the option off, the dialog is skipped and the generated name stays.
	if (UIConfiguration::instance ().get_name_new_markers () && !edit_location (l, true, false)) {
		_select_new_marker = false;
		delete l;
		return;
	}
	locations_command (_("add marker"), [locs, l] () { locs->add (l, true); });
}

// The common path of the clear methods below: each passes the call that empties its kind of
// location, and locations_command() runs it under the given undo name. Without a session or its
// locations nothing happens.
void
Editor::clear_locations_with (std::string const& undo_name, std::function<void (Locations&)> clear)
{
	if (!_session || !_session->locations ()) {
		return;
	}
	/* a clear that finds nothing leaves no step */
	locations_command (undo_name, [this, clear] () { clear (*_session->locations ()); });
}

void
Editor::clear_markers ()
{
	clear_locations_with (_("clear markers"), [] (Locations& l) { l.clear_markers (); });
}

void
Editor::clear_xrun_markers ()
{
	clear_locations_with (_("clear xrun markers"), [] (Locations& l) { l.clear_xrun_markers (); });
}

void
Editor::clear_ranges ()
{
	clear_locations_with (_("clear ranges"), [] (Locations& l) { l.clear_ranges (); });
}

void
Editor::clear_cues ()
{
	// The range from 0 to INT64_MAX covers the whole timeline, so the cues are cleared wherever
	// they are.
	clear_locations_with (_("clear cues"), [] (Locations& l) { l.clear_cue_markers (0, INT64_MAX); });
}

void
Editor::clear_scenes ()
{
	clear_locations_with (_("clear scenes"), [] (Locations& l) { l.clear_scene_markers (0, INT64_MAX); });
}

void
Editor::clear_locations ()
{
	clear_locations_with (_("clear locations"), [] (Locations& l) { l.clear (); });
}

/* ---- scales */

void
Editor::compute_fixed_ruler_scale ()
{
	if (!_session) {
		return;
	}
	// Works out scales for the page on screen, and only for rulers in use. The scale of a hidden
	// ruler goes stale meanwhile; that does no harm, because showing a row runs
	// update_ruler_visibility(), which calls this again.
	const samplepos_t L = _leftmost_sample;
	const samplecnt_t P = current_page_samples ();
	/* the timecode grid draws from the timecode ruler's marks, shown or not */
	if (ruler_visible (RulerTimecode) || grid_type () == GridTypeTimecode) {
		set_timecode_ruler_scale (L, L + P);
	}
	if (ruler_visible (RulerMinsec)) {
		set_minsec_ruler_scale (L, L + P);
	}
	if (ruler_visible (RulerSamples)) {
		set_samples_ruler_scale (L, L + P);
	}
}

// Brings the three rulers that do not depend on the tempo map to the visible page. The scales come
// first, since the mark callbacks read them when a ruler makes its marks for the new range. Hidden
// rulers are skipped, but all three metrics get the new zoom.
void
Editor::update_fixed_rulers ()
{
	if (!_session || !_minsec_ruler) {
		return;
	}
	compute_fixed_ruler_scale ();
	const double spp = (double) _samples_per_pixel;
	// Has to be read before the three assignments below, after which the comparison would find no
	// difference. Setting the same metric again then makes a ruler drop its old marks.
	const bool rescaled = _timecode_metric->units_per_pixel != spp || _minsec_metric->units_per_pixel != spp || _samples_metric->units_per_pixel != spp;
	_timecode_metric->units_per_pixel = spp;
	_samples_metric->units_per_pixel = spp;
	_minsec_metric->units_per_pixel = spp;
	const double L = _leftmost_sample;
	const double U = _leftmost_sample + current_page_samples ();
	Ruler* rulers[] = { _timecode_ruler, _samples_ruler, _minsec_ruler };
	Ruler::Metric const* metrics[] = { _timecode_metric, _samples_metric, _minsec_metric };
	const RulerRow rows[] = { RulerTimecode, RulerSamples, RulerMinsec };
	for (int i = 0; i < 3; ++i) {
		if (ruler_visible (rows[i])) {
			if (rescaled) {
				/* marks made at another scale are wrong even for the same range */
				rulers[i]->set_metric (metrics[i]);
			}
			rulers[i]->set_range (L, U);
		}
	}
}

// Makes the timecode marks again without touching the other rulers, for a change that alters the
// labels but not the page. The metric is set again because the same range alone would keep the old
// marks. The scale is not worked out anew.
void
Editor::update_just_timecode ()
{
	if (_session && ruler_visible (RulerTimecode)) {
		_timecode_ruler->set_metric (_timecode_metric);
		_timecode_ruler->set_range (_leftmost_sample, _leftmost_sample + current_page_samples ());
	}
}

// Brings the bars-and-beats ruler to the visible page. Its scale is worked out even while the row
// is hidden, because compute_current_bbt_points() chooses its bars and beat divisions by it.
void
Editor::update_tempo_based_rulers ()
{
	if (!_session || !_bbt_ruler) {
		return;
	}
	const double spp = (double) _samples_per_pixel;
	const bool rescaled = _bbt_metric->units_per_pixel != spp;
	_bbt_metric->units_per_pixel = spp;
	compute_bbt_ruler_scale (_leftmost_sample, _leftmost_sample + current_page_samples ());
	if (ruler_visible (RulerBBT)) {
		/* the marks depend on the tempo map as well as the range */
		(void) rescaled;
		_bbt_ruler->set_metric (_bbt_metric);
		_bbt_ruler->set_range (_leftmost_sample, _leftmost_sample + current_page_samples ());
	}
}

void
Editor::update_rulers ()
{
	update_fixed_rulers ();
	update_tempo_based_rulers ();
}

// Setting the same metric again drops a ruler's marks, so they are made anew at the next drawing.
// The four rulers are created together, so testing one pointer covers them all.
void
Editor::invalidate_ruler_marks ()
{
	if (_minsec_ruler) {
		_minsec_ruler->set_metric (_minsec_metric);
		_bbt_ruler->set_metric (_bbt_metric);
		_timecode_ruler->set_metric (_timecode_metric);
		_samples_ruler->set_metric (_samples_metric);
	}
}

// Divides the page into five steps, one for each mark that metric_get_samples() makes: a page of
// 480000 samples gives a step of 96000.
void
Editor::set_samples_ruler_scale (samplepos_t lower, samplepos_t upper)
{
	samples_mark_step = (upper - lower) / 5;
}

// Chooses the unit of the timecode marks from the span shown, and how many to make. Scale 0 marks
// subframes, 1 frames, 2 seconds, 3 minutes, 4 and 5 hours. metric_get_timecode() reads both
// results, so this has to run before the ruler asks for its marks.
void
Editor::set_timecode_ruler_scale (samplepos_t lower, samplepos_t upper)
{
	if (!_session) {
		return;
	}
	const int64_t fr = _session->sample_rate ();
	const double F = fr / _session->timecode_frames_per_second ();
	const int64_t S = _session->config.get_subframes_per_frame ();
	// Widens the span by 128 pixels' worth of samples on both sides, so that a mark just outside
	// the page can still show the part of its label that reaches in. At 100 samples per pixel that
	// is 12800; the lower end stops at 0.
	const int64_t margin = 128 * (int64_t) _samples_per_pixel;
	lower = lower > margin ? lower - margin : 0;
	upper = upper + margin;
	const int64_t R = upper - lower;

	// F is the length of a frame in samples: 48000 at 25 frames per second gives 1920. Below two
	// frames, here 3840 samples, each subframe gets a mark; with 80 subframes to a frame the count
	// is 162.
	if ((double) R < 2 * F) {
		timecode_scale = 0;
		timecode_mark_count = (int) (2 + 2 * S);
		return;
	}
	// Up to two seconds, one mark per frame: 96000 samples with frames of 1920 give 2 + 50 = 52
	// marks. The max() keeps the division from a zero when a frame is shorter than one sample.
	if (R <= 2 * fr) {
		timecode_scale = 1;
		timecode_mark_count = (int) (2 + R / std::max<int64_t> (1, (int64_t) F));
		return;
	}
	// Up to four minutes, one mark per second: a minute gives 62 marks.
	if (R <= 240 * fr) {
		timecode_scale = 2;
		timecode_mark_count = (int) (2 + R / fr);
		return;
	}
	/* from four minutes to sixteen hours shown: marks on minutes (scale 3)
	 * or hours (scale 4), as many as the longest span of each step holds */
	struct Step {
		int64_t seconds;
		int scale;
		int marks;
	};
	static const Step steps[] = {
		{ 600, 3, 12 }, { 1800, 3, 32 }, { 3600, 3, 62 }, { 14400, 3, 242 }, { 28800, 4, 10 }, { 57600, 4, 26 },
	};
	for (Step const& s : steps) {
		// The first step that is long enough wins, so the table has to stay sorted by length. A
		// span of 1000 seconds is too long for 600 and takes 1800: scale 3 with 32 marks.
		if (R <= s.seconds * fr) {
			timecode_scale = s.scale;
			timecode_mark_count = s.marks;
			return;
		}
	}
	timecode_scale = 5;
	timecode_mark_count = (int) (_canvas_width / 120);
}

/* ---- marks */

void
Editor::metric_get_timecode (std::vector<Ruler::Mark>& marks, int64_t lower, int64_t /*upper*/, gint)
{
	if (!_session) {
		return;
	}
	// The same margin as in set_timecode_ruler_scale(), which counted its marks for a span that
	// starts here. If the two differed, the marks could run out before the right edge.
	const int64_t margin = 128 * (int64_t) _samples_per_pixel;
	const samplepos_t start = lower > margin ? lower - margin : 0;
	const uint32_t S = _session->config.get_subframes_per_frame ();
	Timecode::Time tc;
	_session->sample_to_timecode (start, tc, true, false);
	// Rounds the first time down to the unit of the scale, so that the marks fall on whole units:
	// 01:02:03:10 at scale 2 becomes 01:02:03:00. Scale 0 needs no rounding. The rounded time may
	// lie before start, and such a mark is left out below.
	switch (timecode_scale) {
	case 1:
		Timecode::frames_floot (tc);
		break;
	case 2:
		Timecode::seconds_floor (tc);
		break;
	case 3:
		Timecode::minutes_floor (tc);
		break;
	case 4:
	case 5:
		Timecode::hours_floor (tc);
		break;
	default:
		break;
	}
	char buf[16];
	// Takes the label from tc, which it sees by reference, so it has to be called before tc is
	// moved on to the next mark.
	auto add = [&] (samplepos_t pos) {
		Ruler::Mark m;
		m.position = pos;
		const char* sign = tc.negative ? "-" : "";
		// Between whole frames only the subframe is written, as in ".40"; at a whole frame the
		// full time is.
		if (timecode_scale == 0 && tc.subframes != 0) {
			snprintf (buf, sizeof (buf), ".%02u", tc.subframes);
			m.style = Ruler::Mark::Minor;
		} else {
			snprintf (buf, sizeof (buf), "%s%02u:%02u:%02u:%02u", sign, tc.hours, tc.minutes, tc.seconds, tc.frames);
			// A mark is major where its unit starts again from zero: at scale 1, 00:00:05:00 is
			// major and 00:00:05:01 minor. Whole frames at scale 0 and all hour marks are major.
			switch (timecode_scale) {
			case 1:
				m.style = tc.frames == 0 ? Ruler::Mark::Major : Ruler::Mark::Minor;
				break;
			case 2:
				m.style = tc.seconds == 0 ? Ruler::Mark::Major : Ruler::Mark::Minor;
				break;
			case 3:
				m.style = tc.minutes == 0 ? Ruler::Mark::Major : Ruler::Mark::Minor;
				break;
			default:
				m.style = Ruler::Mark::Major;
				break;
			}
		}
		m.label = buf;
		marks.push_back (m);
	};
	if (timecode_scale >= 0 && timecode_scale <= 4) {
		for (int n = 0; n < timecode_mark_count; ++n) {
			samplepos_t pos;
			_session->timecode_to_sample (tc, pos, true, timecode_scale == 0);
			// A position before start uses up one of the turns without giving a mark. The counts
			// leave at least two to spare for that.
			if (pos >= start) {
				add (pos);
			}
			switch (timecode_scale) {
			case 0:
				Timecode::increment_subframes (tc, S);
				break;
			case 1:
				Timecode::increment (tc, S);
				break;
			case 2:
				Timecode::increment_seconds (tc, S);
				break;
			case 3:
				Timecode::increment_minutes (tc, S);
				break;
			default:
				Timecode::increment_hours (tc, S);
				break;
			}
		}
	} else if (timecode_scale == 5) {
		int added = 0;
		/* bounded: positions before the start use up tries as well */
		for (int tries = 0; added < timecode_mark_count && tries < timecode_mark_count + 2; ++tries) {
			samplepos_t pos;
			_session->timecode_to_sample (tc, pos, true, false);
			if (pos >= start) {
				add (pos);
				++added;
			}
			tc.hours += 1;
		}
	}
}

void
Editor::metric_get_samples (std::vector<Ruler::Mark>& marks, int64_t lower, int64_t, gint)
{
	if (!_session) {
		return;
	}
	char buf[16];
	for (int n = 0; n < 5; ++n) {
		// The first mark sits on the left edge, whatever number that is: from 1000 with a step of
		// 96000 the marks are 1000, 97000, 193000, 289000 and 385000. The right edge gets none.
		const int64_t pos = lower + n * samples_mark_step;
		snprintf (buf, sizeof (buf), "%lli", (long long) pos);
		marks.push_back (Ruler::Mark (buf, (double) pos, Ruler::Mark::Major));
	}
}

// Collects the points of the tempo map from the beat at or before the left edge up to the right
// edge, as densely as bbt_ruler_scale asks. The scale has to be worked out first by
// compute_bbt_ruler_scale(). Without a session the points are left as they were.
void
Editor::compute_current_bbt_points (TempoMapPoints& points, samplepos_t leftmost, samplepos_t rightmost)
{
	if (!_session) {
		return;
	}
	TempoMapScope scope (*this);
	TempoMap::SharedPtr tmap (TempoMap::use ());
	const int rate = most_recent_engine_sample_rate ();
	// Rounded down to a beat, so that the beat which began just left of the page is included. A
	// negative left edge counts as 0.
	Beats start_beats = tmap->quarters_at_superclock (samples_to_superclock (std::max<samplepos_t> (0, leftmost), rate)).round_down_to_beat ();
	if (start_beats < Beats ()) {
		start_beats = Beats ();
	}
	const superclock_t start = std::max<superclock_t> (0, tmap->superclock_at (start_beats));
	const superclock_t end = samples_to_superclock (rightmost, _session->sample_rate ());

	double x;
	// x is half the smallest division of the grid's family, so that doubling it stays within the
	// family. Triplets go 3, 6, 12, 24, 48 over scales 6 to 10, and the default goes 2, 4, 8, 16,
	// 32. Halves are cut off in the cast below: quintuplets give 2, 5, 10, 20, 40.
	switch (grid_type ()) {
	case GridTypeBeatDiv3:
	case GridTypeBeatDiv6:
	case GridTypeBeatDiv12:
	case GridTypeBeatDiv24:
		x = 3.0;
		break;
	case GridTypeBeatDiv5:
	case GridTypeBeatDiv10:
	case GridTypeBeatDiv20:
		x = 2.5;
		break;
	case GridTypeBeatDiv7:
	case GridTypeBeatDiv14:
	case GridTypeBeatDiv28:
		x = 3.5;
		break;
	default:
		x = 2.0;
		break;
	}
	// A bar_mod above 0 asks for every so many bars, and 0 goes down to beats, which div then
	// splits. Scale 0, like a value outside the cases, keeps the widest spacing of 128 bars; scale
	// 4 gives each bar, 5 each beat.
	uint32_t bar_mod = 128;
	double div = 1;
	switch (bbt_ruler_scale) {
	case 1: bar_mod = 64; break;
	case 2: bar_mod = 16; break;
	case 3: bar_mod = 4; break;
	case 4: bar_mod = 1; break;
	case 5: bar_mod = 0; break;
	case 6: bar_mod = 0; div = x; break;
	case 7: bar_mod = 0; div = 2 * x; break;
	case 8: bar_mod = 0; div = 4 * x; break;
	case 9: bar_mod = 0; div = 8 * x; break;
	case 10: bar_mod = 0; div = 16 * x; break;
	default: break;
	}
	tmap->get_grid (points, start, end, bar_mod, (uint32_t) div);
}

// Takes the grid points of the range, lets bbt_ruler_marks() turn them into marks, and then thins
// out the labels. An empty grid or a scale outside 0 to 10 adds no marks. The reserve only spares
// the vector from growing step by step.
void
Editor::metric_get_bbt (std::vector<Ruler::Mark>& marks, int64_t lower, int64_t upper, gint)
{
	if (!_session) {
		return;
	}
	TempoMapPoints grid;
	grid.reserve (4096);
	compute_current_bbt_points (grid, lower, upper);
	if (grid.empty () || bbt_ruler_scale > 10 || bbt_ruler_scale < 0) {
		return;
	}
	// The vector may already hold marks from the caller; only those added from here on are
	// thinned.
	const size_t first_new = marks.size ();
	bbt_ruler_marks (grid, lower, marks);

	/* Labels that would run into each other give way, beats before bars:
	 * at a zoom where a beat is a few pixels wide only the bars keep theirs. */
	const double min_px = 40.0;
	const double spp = std::max<double> (1.0, samples_per_pixel ());
	// Indices of the marks that keep their label, from left to right, so back() is the nearest
	// label to the left. This relies on the marks being in order of position.
	std::vector<size_t> kept;
	for (size_t i = first_new; i < marks.size (); ++i) {
		if (marks[i].label.empty ()) {
			continue;
		}
		bool keep = true;
		// Compares with the nearest label to the left until there is room. At 100 samples per
		// pixel, take a bar at 0, a beat at 4000 and a bar at 6000. The beat is 40 pixels from the
		// first bar and keeps its label; the second bar is 20 from the beat and clears it, then
		// finds 60 pixels to the first bar and stays. Between two bars the later one loses its
		// label. The marks themselves remain.
		while (!kept.empty () && (marks[i].position - marks[kept.back ()].position) / spp < min_px) {
			if (marks[i].style == Ruler::Mark::Major && marks[kept.back ()].style != Ruler::Mark::Major) {
				marks[kept.back ()].label.clear ();
				kept.pop_back ();
			} else {
				marks[i].label.clear ();
				keep = false;
				break;
			}
		}
		if (keep) {
			kept.push_back (i);
		}
	}
}
