/* The rows of audio tracks and busses on a session of the dummy backend:
 * their header's names, tips and style as the route is active or not, its
 * fader's colour, its meter's bars and what a right click on it opens, the
 * lanes they make and show (for themselves or the selected rows), the pan
 * lanes of each panner, the lanes a touched control brings along, the
 * header's Ctrl+Shift click, the time-stretch box, the pages of a large
 * plug-in's automation menu, and the patch selector following the names an
 * instrument plug-in gives its programs. */

#include <algorithm>
#include <functional>
#include <cmath>
#include <map>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/fixed.h>
#include <gtkmm/menu.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/table.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"
#include "zedor2ezu/widget_state.h"

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/controls.h"
#include "velmor/control/event_type_map.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"

#include "canvas/canvas.h"
#include "canvas/rectangle.h"

#include "widgets/velmor_button.h"

#include "config/ui_config.h"

#include "app/ui/velmor_ui.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/regions/region_view.h"
#include "editing/rows/audio_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/rows/vca_time_axis_view.h"
#include "strips/route/patch_change_grid_dialog.h"

#include "../../common/program_fixture.h"
#include "../../common/widget_events.h"
#include "../../common/x_pointer.h"
#include "../editor_suite.h"
#include "../midi_test_util.h"

namespace {

std::vector<RouteTimeAxisView*> monos;
RouteTimeAxisView* bus = nullptr;
std::string midi_name;

std::string
tip_of (Gtk::Widget& w)
{
	return w.get_tooltip_text ();
}

bool
lane_shown (RouteTimeAxisView* row, std::shared_ptr<VELMOR::AutomationControl> const& c)
{
	std::shared_ptr<AutomationTimeAxisView> l = row->automation_child (c->id ());
	return l && l->marked_for_display ();
}

/* the route's own lanes (fader, trim, mute, pan): none shown */
void
hide_lanes (RouteTimeAxisView* row)
{
	for (RouteTimeAxisView::AutomatableParameter const& p : row->automatable_parameters ()) {
		row->show_automation (p.control, false);
	}
}

/* an instrument plug-in that names its programs itself, and may rename them */
class NamingSynth : public VELMOR::Plugin
{
public:
	struct Info : public VELMOR::PluginInfo {
		Info ()
		{
			name = "Naming Synth";
			instrument = true;
		}
		std::shared_ptr<VELMOR::Plugin> load (VELMOR::Session&) const override { return std::shared_ptr<VELMOR::Plugin> (); }
	};

	NamingSynth (VELMOR::Session& s) : VELMOR::Plugin (s, std::shared_ptr<VELMOR::PluginInfo const> (new Info)) {}
	std::string unique_id () const override { return "row-naming-synth"; }
	std::string name () const override { return "Naming Synth"; }
	std::string maker () const override { return "Testers"; }
	VELMOR::PluginType type () const override { return VELMOR::LV2; }
	std::shared_ptr<VELMOR::Plugin> clone () const override { return std::shared_ptr<VELMOR::Plugin> (); }
	uint32_t parameter_count () const override { return 0; }
	bool parameter_is_control (uint32_t) const override { return false; }
	bool parameter_is_audio (uint32_t) const override { return false; }
	bool parameter_is_input (uint32_t) const override { return false; }
	std::string parameter_name (uint32_t) const override { return ""; }
	int get_parameter_descriptor (uint32_t, VELMOR::ParameterDescriptor&) const override { return -1; }
	VELMOR::ChanCount input_streams () const override { return VELMOR::ChanCount (VELMOR::DataType::MIDI, 1); }
	VELMOR::ChanCount output_streams () const override { return VELMOR::ChanCount (VELMOR::DataType::AUDIO, 2); }
	uint32_t pin_port (VELMOR::DataType, bool, uint32_t) const override { return 0; }
	void activate () override {}
	void deactivate () override {}
	bool run_pins (VELMOR::PluginCycle const&, float* const*, float* const*, VELMOR::MidiBuffer* const*, VELMOR::MidiBuffer* const*, VELMOR::pframes_t) override
	{
		return true;
	}
	std::string state_node_name () const override { return "naming-synth"; }
	bool midnam (std::string& model, std::string& document) const override
	{
		model = "Row Naming Synth";
		document = std::string (R"(<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument><MasterDeviceNames><Manufacturer>Testers</Manufacturer><Model>Row Naming Synth</Model>
<CustomDeviceMode Name="Default"><ChannelNameSetAssignments><ChannelNameSetAssign Channel="1" NameSet="S"/></ChannelNameSetAssignments></CustomDeviceMode>
<ChannelNameSet Name="S"><AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
<PatchBank Name="B"><PatchNameList><Patch Number="1" Name=")") + first_program + R"(" ProgramChange="0"/></PatchNameList></PatchBank></ChannelNameSet>
</MasterDeviceNames></MIDINameDocument>)";
		return true;
	}

	std::string first_program = "Warm Pad";
};

class RouteRowTest : public editor_test::ImportedTrackTest
{
public:
	static void SetUpTestSuite ()
	{
		/* the build tree's own plug-ins, nothing of the system's */
		setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/plugins/lv2", 1);
		setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/plugins/ladspa", 1);
		ASSERT_NO_FATAL_FAILURE (start ("routerow", "Stereo"));
		app = VELMOR_UI::theVelmorUI;
		session = app->session ();
		ASSERT_TRUE (session);
		monos = editor_test::add_audio_rows (*session, true, 2, "Mono");
		ASSERT_EQ (2u, monos.size ());
		std::vector<RouteTimeAxisView*> b = editor_test::add_audio_rows (*session, false, 1, "Bus");
		ASSERT_EQ (1u, b.size ());
		bus = b.front ();
		std::shared_ptr<VELMOR::MidiTrack> mt;
		ASSERT_TRUE (midi_test::add_midi_track (*session, "Keys", mt));
		midi_name = mt->name ();
		ASSERT_TRUE (settle ());
	}

	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (ImportedTrackTest::SetUp ());
		for (RouteTimeAxisView* r : { monos[0], monos[1], bus, rtv }) {
			ASSERT_TRUE (r);
			r->route ()->set_active (true, this);
			hide_lanes (r);
		}
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (settle ());
	}
};

} // namespace

/* The header's style names by kind and state; an inactive route shows its
 * name alone in the inactive panel, loses its lanes, and keeps them hidden
 * when it comes back. */
TEST_F (RouteRowTest, InactiveRouteTakesTheInactiveLookAndHidesItsLanes)
{
	struct Case {
		RouteTimeAxisView* row;
		const char* active_name;
		const char* inactive_name;
	};
	const Case cases[] = {
		{ monos[0], "AudioTrackControlsBase", "AudioTrackControlsBaseInactive" },
		{ bus, "BusControlsBase", "BusControlsBaseInactive" },
	};
	for (Case const& c : cases) {
		AudioTimeAxisView* row = dynamic_cast<AudioTimeAxisView*> (c.row);
		ASSERT_TRUE (row);
		EXPECT_EQ (std::string (c.active_name) + "Unselected", row->header_style_name (false));
		EXPECT_EQ (std::string (c.active_name) + "Selected", row->header_style_name (true));
		EXPECT_FALSE (row->inactive_panel ().get_visible ());

		std::shared_ptr<VELMOR::AutomationControl> gain = row->route ()->gain_control ();
		row->show_automation (gain, true);
		ASSERT_TRUE (lane_shown (row, gain));

		row->route ()->set_active (false, this);
		ASSERT_TRUE (wait_for ([&] { return row->header_style_name (false) == std::string (c.inactive_name) + "Unselected"; })) << c.active_name;
		EXPECT_EQ (std::string (c.inactive_name) + "Selected", row->header_style_name (true));
		EXPECT_TRUE (row->inactive_panel ().get_visible ());
		EXPECT_FALSE (row->header_controls ().get_visible ());
		EXPECT_FALSE (lane_shown (row, gain)) << "an inactive route shows no lanes";
		EXPECT_EQ ("(" + row->route ()->name () + ")", row->inactive_label.get_text ());
		EXPECT_EQ (row->route ()->name () + " (Inactive, right click to activate)", tip_of (row->inactive_label));

		row->route ()->set_active (true, this);
		ASSERT_TRUE (wait_for ([&] { return row->header_style_name (false) == std::string (c.active_name) + "Unselected"; }));
		EXPECT_FALSE (row->inactive_panel ().get_visible ());
		EXPECT_TRUE (row->header_controls ().get_visible ());
		EXPECT_FALSE (lane_shown (row, gain)) << "the lanes stay hidden";
	}
}

/* The name's tip, escaped; the automation button's tip by kind of track;
 * an inactive track's number beside its name in the inactive panel. */
TEST_F (RouteRowTest, HeaderNamesTipsAndNumber)
{
	RouteTimeAxisView* row = monos[0];
	const std::string old_name = row->route ()->name ();
	ASSERT_TRUE (row->route ()->set_name ("R&B <lead>"));
	ASSERT_TRUE (wait_for ([row] { return row->name_label.get_text () == "R&B <lead>"; }));
	EXPECT_EQ ("R&B <lead> (double click to edit)", tip_of (row->name_label)) << "shown as typed, not as mark-up";
	ASSERT_TRUE (row->route ()->set_name (old_name));
	ASSERT_TRUE (wait_for ([row, old_name] { return row->name_label.get_text () == old_name; }));

	EXPECT_EQ ("Automation", tip_of (row->automation_button));
	RouteTimeAxisView* keys = row_of (midi_name);
	ASSERT_TRUE (keys);
	EXPECT_EQ ("MIDI Controllers and Automation", tip_of (keys->automation_button));

	session->config.set_track_name_number (true);
	ASSERT_TRUE (wait_for ([row] { return row->number_label.get_visible (); }));
	EXPECT_EQ (&row->get_controls_table (), row->number_label.get_parent ());
	row->route ()->set_active (false, this);
	ASSERT_TRUE (wait_for ([row] { return row->number_label.get_parent () == &row->inactive_table; }));
	EXPECT_TRUE (row->number_label.get_visible ());
	row->route ()->set_active (true, this);
	ASSERT_TRUE (wait_for ([row] { return row->number_label.get_parent () == &row->get_controls_table (); }));
	session->config.set_track_name_number (false);
	EXPECT_TRUE (wait_for ([row] { return !row->number_label.get_visible (); }));
}

/* The header's buttons take its compact size: the lower line's playlist
 * and automation buttons are as low as its group button, and lower than a
 * button of the same kind and text at the ordinary size; the number's
 * button is drawn as an icon-capable label and a click on it is the
 * header's: it selects the row. */
TEST_F (RouteRowTest, HeaderButtonsAreCompactAndTheNumberClicksThroughToTheHeader)
{
	ASSERT_TRUE (ServerPointer::available ());
	RouteTimeAxisView* row = monos[0];
	auto height_of = [] (Gtk::Widget& w) {
		Gtk::Requisition r = w.size_request ();
		return r.height;
	};
	VelmorWidgets::VelmorButton plain (VelmorWidgets::VelmorButton::default_elements);
	plain.set_name ("route button");
	plain.set_text (row->playlist_button.get_text ());
	const int group_h = height_of (row->route_group_button);
	for (VelmorWidgets::VelmorButton* b : { &row->playlist_button, &row->automation_button }) {
		SCOPED_TRACE (b->get_text ());
		EXPECT_EQ (group_h, height_of (*b));
		EXPECT_LT (height_of (*b), height_of (plain));
	}
	for (VelmorWidgets::VelmorButton* b : { row->rec_enable_button, row->mute_button, row->solo_button }) {
		ASSERT_TRUE (b);
		EXPECT_TRUE (b->tweaks () & VelmorWidgets::VelmorButton::TrackHeader) << b->get_text ();
	}
	EXPECT_EQ (0x87, (int) row->number_label.elements ());

	session->config.set_track_name_number (true);
	editor ()->get_selection ().clear_tracks ();
	ASSERT_TRUE (wait_for ([row] { return row->number_label.get_mapped () && row->number_label.get_allocation ().get_width () > 4; }));
	editor ()->ensure_time_axis_view_is_visible (*row, false);
	ASSERT_TRUE (settle ());
	ASSERT_FALSE (editor ()->get_selection ().selected (row));
	ASSERT_TRUE (ServerPointer::move_to (row->number_label, -1, -1));
	ServerPointer::click (1);
	EXPECT_TRUE (wait_for ([row] { return editor ()->get_selection ().selected (row); }, 3000)) << "the click stayed with the number";
	editor ()->end_track_drag ();
	session->config.set_track_name_number (false);
	EXPECT_TRUE (wait_for ([row] { return !row->number_label.get_visible (); }));
	ASSERT_TRUE (settle ());
}

/* The master bus has its row on the timeline, whose header keeps the
 * place of a solo button empty (the master is heard whatever is soloed),
 * greys its group button and shows no number, even with the tracks'
 * numbers on; a bus's row has its solo button there. */
TEST_F (RouteRowTest, TheMasterRowHasNoSoloNumberOrGroup)
{
	std::shared_ptr<VELMOR::Route> master = session->master_out ();
	ASSERT_TRUE (master);
	RouteTimeAxisView* row = editor_test::master_row ();
	ASSERT_TRUE (row) << "no row for the master bus";
	EXPECT_NE (editor ()->get_track_views ().end (),
	           std::find (editor ()->get_track_views ().begin (), editor ()->get_track_views ().end (), row));
	ASSERT_TRUE (wait_for ([row] { return row->get_controls_table ().get_mapped (); })) << "the master's row is not shown";

	/* what sits in the header's first line, left to right: the widget
	 * shown in each cell (a hidden one stands beside it there) */
	auto first_line = [] (RouteTimeAxisView* r) {
		std::vector<Gtk::Widget*> cells (3, nullptr);
		Gtk::Table& t = r->get_controls_table ();
		for (Gtk::Widget* w : t.get_children ()) {
			guint left = 0, top = 0;
			gtk_container_child_get (GTK_CONTAINER (t.gobj ()), w->gobj (), "left-attach", &left, "top-attach", &top, NULL);
			if (top == 0 && left < 3 && w->get_visible ()) {
				cells[left] = w;
			}
		}
		return cells;
	};
	std::vector<Gtk::Widget*> const cells = first_line (row);
	EXPECT_EQ (row->mute_button, cells[1]);
	ASSERT_TRUE (cells[2]) << "nothing where the solo button would be";
	EXPECT_TRUE (dynamic_cast<Gtk::Fixed*> (cells[2])) << "the master has a solo button";
	EXPECT_FALSE (row->solo_button && row->solo_button->get_visible ()) << "the master shows its solo button";
	int w = 0, h = 0;
	cells[2]->get_size_request (w, h);
	int bw = 0, bh = 0;
	row->mute_button->get_size_request (bw, bh);
	EXPECT_EQ (bw, w);
	EXPECT_EQ (bh, h);
	EXPECT_FALSE (row->route_group_button.get_sensitive ());
	EXPECT_EQ (bus->solo_button, first_line (bus)[2]) << "a bus has its solo button";

	session->config.set_track_name_number (true);
	ASSERT_TRUE (wait_for ([this] { return monos[0]->number_label.get_visible (); }));
	EXPECT_FALSE (row->number_label.get_visible ());
	session->config.set_track_name_number (false);
	EXPECT_TRUE (wait_for ([this] { return !monos[0]->number_label.get_visible (); }));
}

/* The header's record button and fader by the kind of route: a MIDI
 * track's record tip tells of step entry, a bus has no record button, and
 * the fader carries the kind's style name. */
TEST_F (RouteRowTest, RecordTipAndFaderNameFollowTheKindOfRoute)
{
	RouteTimeAxisView* keys = row_of (midi_name);
	ASSERT_TRUE (keys);
	struct Case {
		char const* what;
		RouteTimeAxisView* row;
		char const* record_tip;
		char const* fader;
	};
	const Case cases[] = {
		{ "audio track", monos[0], "Record", "AudioTrackFader" },
		{ "MIDI track", keys, "Record (Right-click for Step Edit)", "MidiTrackFader" },
		{ "bus", bus, nullptr, "AudioBusFader" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (c.row->gpm_gain_slider ());
		EXPECT_EQ (c.fader, std::string (c.row->gpm_gain_slider ()->get_name ()));
		if (c.record_tip) {
			ASSERT_TRUE (c.row->rec_enable_button);
			EXPECT_EQ (&c.row->get_controls_table (), c.row->rec_enable_button->get_parent ());
			EXPECT_EQ (c.record_tip, tip_of (*c.row->rec_enable_button));
		} else {
			EXPECT_TRUE (!c.row->rec_enable_button || c.row->rec_enable_button->get_parent () != &c.row->get_controls_table ());
		}
	}
}

/* A new row's header: short solo and mute tips; the playlist button only
 * on a track that layers its regions, a track of the other mode and a bus
 * having none. */
TEST_F (RouteRowTest, NewHeadersTipsAndPlaylistButtonFollowTheTrackMode)
{
	struct Case {
		char const* what;
		bool track;
		VELMOR::TrackMode mode;
		bool playlist;
	};
	const Case cases[] = {
		{ "layered track", true, VELMOR::Normal, true },
		{ "non-layered track", true, VELMOR::NonLayered, false },
		{ "bus", false, VELMOR::Normal, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<VELMOR::Route> r;
		if (c.track) {
			VELMOR::AudioTrackList made = session->new_audio_track (1, 2, 0, 1, "Moded", VELMOR::PresentationInfo::max_order, c.mode);
			ASSERT_EQ (1u, made.size ());
			ASSERT_EQ (c.mode, made.front ()->mode ());
			r = made.front ();
		} else {
			VELMOR::RouteList made = session->new_audio_route (2, 2, 0, 1, "Moded", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
			ASSERT_EQ (1u, made.size ());
			r = made.front ();
		}
		const std::string name = r->name ();
		ASSERT_TRUE (wait_for ([&] { return row_of (name) != nullptr; }));
		RouteTimeAxisView* row = row_of (name);
		ASSERT_TRUE (settle ());
		ASSERT_TRUE (row->solo_button && row->mute_button);
		EXPECT_EQ ("Solo", tip_of (*row->solo_button));
		EXPECT_EQ ("Mute", tip_of (*row->mute_button));
		EXPECT_EQ (c.playlist, row->playlist_button.get_parent () != nullptr);
		EXPECT_TRUE (row->automation_button.get_parent ()) << "every header has its automation button";
		session->remove_route (r);
		r.reset ();
		ASSERT_TRUE (settle ());
	}
}

/* The header's level meter: a bar per channel of the route's meter at the
 * header's right edge, a lone channel's wider, as long as the row is high
 * less a margin; gone while "show-track-meters" is off. */
TEST_F (RouteRowTest, HeaderMeterHasABarPerChannelAsHighAsTheRow)
{
	RouteTimeAxisView* mono = monos[0];
	UIConfiguration& ui = UIConfiguration::instance ();
	ASSERT_TRUE (ui.get_show_track_meters ());
	ASSERT_TRUE (mono->level_meter () && rtv->level_meter ());
	ASSERT_TRUE (wait_for ([this, mono] { return mono->level_meter ()->n_bars_packed () == 1 && rtv->level_meter ()->n_bars_packed () == 2; }))
	        << mono->level_meter ()->n_bars_packed () << " and " << rtv->level_meter ()->n_bars_packed () << " bars";
	auto bar_size = [] (RouteTimeAxisView* row) { return row->level_meter ()->bar (0)->size_request (); };
	EXPECT_GT (bar_size (mono).width, bar_size (rtv).width) << "a lone channel's bar is the wider";
	EXPECT_TRUE (mono->level_meter ()->get_visible ());
	EXPECT_FALSE (mono->level_meter ()->is_ancestor (mono->get_controls_table ())) << "beside the buttons, not among them";

	const uint32_t h = mono->current_height ();
	const int len = bar_size (mono).height;
	mono->set_height (h + 40);
	EXPECT_EQ (len + 40, bar_size (mono).height) << "the bars follow the row's height";
	EXPECT_LT (bar_size (mono).height, (int) mono->current_height ());
	mono->set_height (h);
	EXPECT_EQ (len, bar_size (mono).height);

	ui.set_show_track_meters (false);
	EXPECT_TRUE (wait_for ([mono] { return !mono->level_meter ()->get_visible (); }));
	ui.set_show_track_meters (true);
	EXPECT_TRUE (wait_for ([mono] { return mono->level_meter ()->get_visible () && mono->level_meter ()->n_bars_packed () == 1; }));

	/* four channels: two bars while the editor shows stereo meters only */
	VELMOR::RouteList quad = session->new_audio_route (4, 4, 0, 1, "Quad", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, quad.size ());
	const std::string qn = quad.front ()->name ();
	RouteTimeAxisView* q = nullptr;
	ASSERT_TRUE (wait_for ([&q, qn] { return (q = row_of (qn)) != nullptr; }));
	auto shown = [q] () {
		size_t n = 0;
		for (size_t i = 0; q->level_meter ()->bar (i); ++i) {
			n += q->level_meter ()->bar_packed (i) && q->level_meter ()->bar (i)->get_visible () ? 1 : 0;
		}
		return n;
	};
	const bool stereo_only = ui.get_editor_stereo_only_meters ();
	ui.set_editor_stereo_only_meters (true);
	EXPECT_TRUE (wait_for ([shown] { return shown () == 2; })) << shown () << " bars";
	/* a new height lays the bars out again: still two */
	q->set_height (q->current_height () + 20);
	EXPECT_EQ (2u, shown ());
	ui.set_editor_stereo_only_meters (false);
	EXPECT_TRUE (wait_for ([shown] { return shown () == 4; })) << shown () << " bars";
	ui.set_editor_stereo_only_meters (stereo_only);
	session->remove_route (quad.front ());
	ASSERT_TRUE (settle ());
}

/* The preset heights come from one header button, measured as the row
 * headers show their buttons: a compact mute button in a table of border 2,
 * and 6 pixels more. The three large presets grow with an interface scale
 * above 1 and keep their sizes below it; normal and small never scale. */
TEST_F (RouteRowTest, PresetHeightsComeFromACompactHeaderButton)
{
	auto measured = [] (bool compact) {
		Gtk::Window w (Gtk::WINDOW_TOPLEVEL);
		Gtk::Table t (1, 1);
		VelmorWidgets::VelmorButton* b = Gtk::manage (new VelmorWidgets::VelmorButton);
		t.set_border_width (2);
		t.set_row_spacings (2);
		t.set_col_spacings (2);
		b->set_name ("mute button");
		b->set_text ("M");
		if (compact) {
			b->set_tweaks (VelmorWidgets::VelmorButton::TrackHeader);
		}
		t.attach (*b, 0, 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
		w.add (t);
		t.show_all ();
		return (uint32_t) t.size_request ().height;
	};
	const uint32_t B = measured (true);
	ASSERT_LT (B, measured (false)) << "the compact button is the lower";
	EXPECT_EQ (B, TimeAxisView::button_height);
	EXPECT_EQ (6u, TimeAxisView::extra_height);

	UIConfiguration& ui (UIConfiguration::instance ());
	const int32_t scale_was = ui.get_font_scale ();
	const uint32_t base = 2 * B + 6;
	struct Case {
		double scale;
		uint32_t largest, larger, large;
	};
	const Case cases[] = {
		{ 1.0, base + 260, base + 160, base + 60 },
		{ 0.5, base + 260, base + 160, base + 60 },
		{ 1.5, base + 390, base + 240, base + 90 },
		{ 2.0, base + 520, base + 320, base + 120 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.scale);
		ui.set_font_scale ((int32_t) (102400 * c.scale));
		EXPECT_EQ (c.largest, TimeAxisView::preset_height (TimeAxisView::HeightLargest));
		EXPECT_EQ (c.larger, TimeAxisView::preset_height (TimeAxisView::HeightLarger));
		EXPECT_EQ (c.large, TimeAxisView::preset_height (TimeAxisView::HeightLarge));
		EXPECT_EQ (base + 10, TimeAxisView::preset_height (TimeAxisView::HeightNormal));
		EXPECT_EQ (B + 6, TimeAxisView::preset_height (TimeAxisView::HeightSmall));
	}
	ui.set_font_scale (scale_was);
	ASSERT_TRUE (settle ());
}

/* At every preset the header of each kind of row (a mono track, a stereo
 * track, a bus, a MIDI track, a VCA and an automation lane) is as high as
 * its row, stands where the row stands on the canvas and holds what it
 * shows: every widget it shows lies inside it, at the small preset too, so
 * nothing of it is cut off at its foot. */
TEST_F (RouteRowTest, HeadersKeepTheirRowsHeightsAtEveryPreset)
{
	RouteTimeAxisView* midi = row_of (midi_name);
	ASSERT_TRUE (midi);
	VELMOR::VCAList vcas = session->vca_manager ().create_vca (1, "Heights");
	ASSERT_EQ (1u, vcas.size ());
	VCATimeAxisView* vca = nullptr;
	ASSERT_TRUE (wait_for ([&] {
		for (TimeAxisView* tv : editor ()->get_track_views ()) {
			VCATimeAxisView* v = dynamic_cast<VCATimeAxisView*> (tv);
			if (v && v->vca () == vcas.front ()) {
				vca = v;
			}
		}
		return vca != nullptr;
	}));
	monos[0]->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationTimeAxisView> lane = monos[0]->gain_automation_row ();
	ASSERT_TRUE (lane);
	const std::vector<TimeAxisView*> rows { monos[0], lane.get (), monos[1], bus, midi, rtv, vca };
	std::vector<uint32_t> heights_were;
	for (TimeAxisView* r : rows) {
		heights_were.push_back (r->current_height ());
	}
	Gtk::VBox& column = editor ()->controls_vbox ();
	/* what differs between each row and its header, or nothing */
	auto drift = [&] () {
		std::string d;
		for (TimeAxisView* r : rows) {
			Gtk::EventBox& h = r->controls_event_box ();
			int x = 0, y = -1;
			if (!h.get_mapped () || !h.translate_coordinates (column, 0, 0, x, y)) {
				d += " " + r->name () + ": its header not shown;";
				continue;
			}
			if (h.get_allocation ().get_height () != (int) r->current_height () || y != (int) r->y_position ()) {
				d += ZELT::string_compose (" %1: row %2 px at %3, header %4 px at %5;", r->name (), r->current_height (), r->y_position (),
				                           h.get_allocation ().get_height (), y);
			}
			/* the header's shown widgets (those holding nothing shown) lie
			 * inside it from top to foot */
			std::function<void (Gtk::Widget&)> inside = [&] (Gtk::Widget& w) {
				bool holds = false;
				if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
					for (Gtk::Widget* k : c->get_children ()) {
						if (k->get_visible ()) {
							holds = true;
							inside (*k);
						}
					}
				}
				int wx = 0, wy = 0;
				if (holds || w.get_allocation ().get_height () <= 1 || !w.translate_coordinates (h, 0, 0, wx, wy)) {
					return;
				}
				if (wy < 0 || wy + w.get_allocation ().get_height () > h.get_allocation ().get_height ()) {
					d += ZELT::string_compose (" %1: its %2 from %3 to %4 of %5 px;", r->name (), w.get_name (), wy, wy + w.get_allocation ().get_height (),
					                           h.get_allocation ().get_height ());
				}
			};
			inside (h);
		}
		return d;
	};
	const TimeAxisView::Height presets[] = { TimeAxisView::HeightLargest, TimeAxisView::HeightLarger, TimeAxisView::HeightLarge,
		                                     TimeAxisView::HeightNormal, TimeAxisView::HeightSmall };
	for (TimeAxisView::Height p : presets) {
		const uint32_t px = TimeAxisView::preset_height (p);
		SCOPED_TRACE (px);
		for (TimeAxisView* r : rows) {
			r->set_height (px);
		}
		ASSERT_TRUE (settle ());
		for (TimeAxisView* r : rows) {
			EXPECT_EQ (px, r->current_height ()) << r->name ();
		}
		std::string d;
		EXPECT_TRUE (wait_for ([&] { return (d = drift ()).empty (); })) << d;
	}
	for (size_t i = 0; i < rows.size (); ++i) {
		rows[i]->set_height (heights_were[i]);
	}
	monos[0]->show_gain_automation (false);
	session->vca_manager ().remove_vca (vcas.front ());
	ASSERT_TRUE (settle ());
}

/* With "use-route-color-widely" the header's fader takes the route's
 * colour, a new colour too, except on the master bus; with it off every
 * fader keeps the theme's. */
TEST_F (RouteRowTest, HeaderFaderTakesTheRouteColourUnlessMasterOrOptionOff)
{
	RouteTimeAxisView* master = editor_test::master_row ();
	ASSERT_TRUE (master);
	UIConfiguration& ui = UIConfiguration::instance ();
	ASSERT_FALSE (ui.get_use_route_color_widely ());
	std::shared_ptr<VELMOR::Route> track = monos[0]->route ();
	const uint32_t track_colour = track->presentation_info ().color ();
	track->presentation_info ().set_color (0x20c04aff);
	bus->route ()->presentation_info ().set_color (0xd03010ff);
	master->route ()->presentation_info ().set_color (0x3050e0ff);
	ASSERT_TRUE (settle ());
	/* the colour the fader draws its filled part in, as RGB (a pixel near
	 * its start, inside the fill at unity gain) */
	auto drawn_fill = [] (RouteTimeAxisView* row) -> long {
		VelmorWidgets::SliderController* f = row->gpm_gain_slider ();
		const int w = f->get_width (), h = f->get_height ();
		if (w < 8 || h < 6) {
			return -2;
		}
		Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, w, h);
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
		cairo_rectangle_t all = { 0, 0, (double) w, (double) h };
		f->render (cr, &all);
		img->flush ();
		return *reinterpret_cast<uint32_t const*> (img->get_data () + 2 * img->get_stride () + 2 * 4) & 0xffffff;
	};
	/* the theme's fill, as every fader draws it with the option off */
	const long theme = drawn_fill (master);
	ASSERT_GE (theme, 0);
	auto fader_fg = [&] (RouteTimeAxisView* row) -> long {
		const long drawn = drawn_fill (row);
		return drawn == theme ? -1 : drawn;
	};
	struct Case {
		char const* what;
		RouteTimeAxisView* row;
		long coloured; /* RGB with the option on, -1: the theme's */
	};
	const Case cases[] = {
		{ "audio track", monos[0], 0x20c04a },
		{ "bus", bus, 0xd03010 },
		{ "master", master, -1 },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (-1, fader_fg (c.row)) << c.what << ": the option is off";
	}

	ui.set_use_route_color_widely (true);
	for (Case const& c : cases) {
		EXPECT_TRUE (wait_for ([&] { return fader_fg (c.row) == c.coloured; })) << c.what << ": " << std::hex << fader_fg (c.row);
	}
	/* a new colour reaches the fader */
	track->presentation_info ().set_color (0xa0a000ff);
	EXPECT_TRUE (wait_for ([&] { return fader_fg (monos[0]) == 0xa0a000; })) << std::hex << fader_fg (monos[0]);

	ui.set_use_route_color_widely (false);
	for (Case const& c : cases) {
		EXPECT_TRUE (wait_for ([&] { return fader_fg (c.row) == -1; })) << c.what << ": " << std::hex << fader_fg (c.row);
	}
	track->presentation_info ().set_color (track_colour);
	ASSERT_TRUE (settle ());
}

/* The header's bars follow the channels the route's meter reads: a mono
 * track's one wide bar becomes two as narrow as a stereo track's when it
 * gets a second input, or when its meter moves to its (stereo) outputs, and
 * one wide bar again when that is undone; while "show-track-meters" is off
 * such a change brings no bars back. */
TEST_F (RouteRowTest, HeaderMeterFollowsTheChannelsOfTheRoutesMeter)
{
	RouteTimeAxisView* row = monos[1];
	std::shared_ptr<VELMOR::Route> r = row->route ();
	ASSERT_TRUE (wait_for ([this, row] { return row->level_meter ()->n_bars_packed () == 1 && rtv->level_meter ()->n_bars_packed () == 2; }));
	const int wide = row->level_meter ()->bar (0)->size_request ().width;
	const int narrow = rtv->level_meter ()->bar (0)->size_request ().width;
	ASSERT_GT (wide, narrow);
	const int len = row->level_meter ()->bar (0)->size_request ().height;
	auto bars_are = [row, len] (size_t n, int width) {
		if (row->level_meter ()->n_bars_packed () != n) {
			return false;
		}
		for (size_t i = 0; i < n; ++i) {
			Gtk::Requisition const q = row->level_meter ()->bar (i)->size_request ();
			if (q.width != width || q.height != len) {
				return false;
			}
		}
		return true;
	};
	auto describe = [row] () {
		std::string d;
		for (size_t i = 0; row->level_meter ()->bar (i); ++i) {
			if (row->level_meter ()->bar_packed (i)) {
				Gtk::Requisition const q = row->level_meter ()->bar (i)->size_request ();
				d += std::to_string (q.width) + "x" + std::to_string (q.height) + " ";
			}
		}
		return d;
	};

	struct Case {
		char const* what;
		std::function<void ()> change;
		std::function<void ()> undo;
	};
	const Case cases[] = {
		{ "a second input", [r] { ASSERT_EQ (0, r->input ()->add_port ("", nullptr)); },
		  [r] { ASSERT_EQ (0, r->input ()->remove_port (r->input ()->ports ().port (VELMOR::DataType::AUDIO, 1), nullptr)); } },
		{ "the meter at the outputs", [r] { r->set_meter_point (VELMOR::MeterOutput); }, [r] { r->set_meter_point (VELMOR::MeterPostFader); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.change ();
		EXPECT_TRUE (wait_for ([&] { return bars_are (2, narrow); })) << describe ();
		c.undo ();
		EXPECT_TRUE (wait_for ([&] { return bars_are (1, wide); })) << describe ();
	}

	UIConfiguration& ui = UIConfiguration::instance ();
	ui.set_show_track_meters (false);
	ASSERT_TRUE (wait_for ([row] { return !row->level_meter ()->get_visible (); }));
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.change ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (0u, row->level_meter ()->n_bars_packed ()) << describe ();
		c.undo ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (0u, row->level_meter ()->n_bars_packed ()) << describe ();
	}
	ui.set_show_track_meters (true);
	EXPECT_TRUE (wait_for ([&] { return row->level_meter ()->get_visible () && bars_are (1, wide); })) << describe ();
}

/* The fader block lays its bars out as a strip's after a change of the
 * theme's colours or of the interface's scale; the header's keep the row's
 * height and their width. */
TEST_F (RouteRowTest, HeaderMeterKeepsItsShapeAfterAThemeOrScaleChange)
{
	RouteTimeAxisView* row = monos[0];
	ASSERT_TRUE (wait_for ([row] { return row->level_meter ()->n_bars_packed () == 1; }));
	const Gtk::Requisition before = row->level_meter ()->bar (0)->size_request ();
	struct Case {
		char const* what;
		sigc::signal<void>& signal;
	};
	UIConfiguration& ui = UIConfiguration::instance ();
	const Case cases[] = {
		{ "colours", ui.ColorsChanged },
		{ "scale", ui.DPIReset },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.signal ();
		ASSERT_TRUE (settle ());
		ASSERT_EQ (1u, row->level_meter ()->n_bars_packed ());
		const Gtk::Requisition after = row->level_meter ()->bar (0)->size_request ();
		EXPECT_EQ (before.width, after.width);
		EXPECT_EQ (before.height, after.height);
	}
}

/* Clicks on a header as the server delivers them: a right click on its
 * name, on the empty place below its buttons, on its meter and on its fader
 * opens the header's menu; a left click on the fader is the fader's and
 * opens none. A left click on the meter is the meter's: it starts no drag
 * of the rows that would go on after the click. */
TEST_F (RouteRowTest, RightClicksOnTheHeaderOpenItsMenu)
{
	ASSERT_TRUE (ServerPointer::available ());
	RouteTimeAxisView* row = monos[0];
	const uint32_t h = row->current_height ();
	row->set_height (TimeAxisView::preset_height (TimeAxisView::HeightLarge));
	Gtk::EventBox& header = row->controls_event_box ();
	ASSERT_TRUE (wait_for ([&] { return header.get_mapped () && row->level_meter ()->n_bars_packed () == 1 && row->level_meter ()->bar (0)->get_mapped (); }));
	editor ()->ensure_time_axis_view_is_visible (*row, false);
	ASSERT_TRUE (settle ());

	/* a place of the header, as a widget and a point of it (-1: its middle) */
	struct Place {
		char const* what;
		Gtk::Widget* widget;
		int x;
		int y;
		int button;
		bool menu;
	};
	int below_x = 0, below_y = 0;
	{
		Gtk::Table& t = row->get_controls_table ();
		ASSERT_TRUE (t.translate_coordinates (header, t.get_allocation ().get_width () / 2, t.get_allocation ().get_height (), below_x, below_y));
		/* between the buttons and the resize zone of the lower quarter */
		below_y = (below_y + (int) (0.75 * header.get_allocation ().get_height ())) / 2;
		ASSERT_LT (below_y, (int) (0.75 * header.get_allocation ().get_height ()));
	}
	const Place places[] = {
		{ "the name", &row->name_label, -1, -1, 3, true },
		{ "the empty place", &header, below_x, below_y, 3, true },
		{ "the meter", row->level_meter ()->bar (0), -1, -1, 3, true },
		{ "the fader", row->gpm_gain_slider (), -1, -1, 3, true },
		{ "the fader, left button", row->gpm_gain_slider (), -1, -1, 1, false },
	};
	for (Place const& p : places) {
		SCOPED_TRACE (p.what);
		ASSERT_TRUE (ServerPointer::move_to (*p.widget, p.x, p.y));
		ServerPointer::click (p.button);
		Gtk::Menu* m = nullptr;
		const bool shown = wait_for ([&] { return (m = row->display_menu_widget ()) && m->get_mapped (); }, p.menu ? 3000 : 500);
		EXPECT_EQ (p.menu, shown);
		if (m && m->get_mapped ()) {
			m->popdown ();
		}
		ASSERT_TRUE (settle ());
	}

	ASSERT_TRUE (ServerPointer::move_to (*row->level_meter ()->bar (0), -1, 2));
	ServerPointer::click (1);
	EXPECT_FALSE (editor ()->track_dragging ()) << "a drag of the rows goes on after the click";
	editor ()->end_track_drag ();
	row->set_height (h);
	ASSERT_TRUE (settle ());
}

/* The playlist button names the take of a group that selects together,
 * else the playlist; names are escaped. */
TEST_F (RouteRowTest, PlaylistTipNamesTheTakeOfTheGroup)
{
	RouteTimeAxisView* row = monos[1];
	std::shared_ptr<VELMOR::Playlist> pl = row->playlist ();
	ASSERT_TRUE (pl);
	const std::string old_name = pl->name ();
	VELMOR::RouteGroup* g = new VELMOR::RouteGroup (*session, "Drums");
	session->add_route_group (g);
	g->add (row->route ());

	struct Case {
		const char* what;
		std::string playlist;
		bool active, select;
		std::string tip;
	};
	const Case cases[] = {
		{ "a take of the group", "Gtr.Drums.3", true, true, "Take: Drums.3" },
		{ "a playlist of the track", "Gtr.1", true, true, "Playlist: Gtr.1" },
		{ "the group inactive", "Gtr.Drums.3", false, true, "Playlist: Gtr.Drums.3" },
		{ "the group not selecting", "Gtr.Drums.3", true, false, "Playlist: Gtr.Drums.3" },
		{ "a name that is no mark-up", "A<B&C", true, true, "Playlist: A<B&C" },
	};
	for (Case const& c : cases) {
		g->set_active (c.active, this);
		g->set_select (c.select);
		ASSERT_TRUE (pl->set_name (c.playlist)) << c.what;
		EXPECT_TRUE (wait_for ([&] { return tip_of (row->playlist_button) == c.tip; })) << c.what << ": " << tip_of (row->playlist_button);
	}
	g->set_active (true, this);
	g->set_select (true);
	g->remove (row->route ());
	session->remove_route_group (*g);
	pl->set_name (old_name);
}

/* Show, show existing and hide all lanes for the selection act on the
 * selected audio rows only, whichever row asks. */
TEST_F (RouteRowTest, LaneCommandsForTheSelectionTakeTheSelectedAudioRows)
{
	RouteTimeAxisView* keys = row_of (midi_name);
	ASSERT_TRUE (keys);
	editor_test::select_rows ({ monos[1], keys });
	std::shared_ptr<VELMOR::AutomationControl> a_gain = monos[0]->route ()->gain_control ();
	std::shared_ptr<VELMOR::AutomationControl> b_gain = monos[1]->route ()->gain_control ();
	std::shared_ptr<VELMOR::AutomationControl> k_gain = keys->route ()->gain_control ();
	keys->show_automation (k_gain, false);

	monos[0]->show_all_automation (true);
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (lane_shown (monos[0], a_gain)) << "the row asking is not selected";
	EXPECT_TRUE (lane_shown (monos[1], b_gain));
	EXPECT_TRUE (lane_shown (monos[1], monos[1]->route ()->mute_control ()));
	EXPECT_FALSE (lane_shown (keys, k_gain)) << "a MIDI row is no audio row";

	monos[0]->hide_all_automation (true);
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (lane_shown (monos[1], b_gain));

	/* only the lanes that hold automation */
	monos[1]->route ()->trim_control ()->alist ()->fast_simple_add (Temporal::timepos_t (0), 1.0);
	monos[0]->show_existing_automation (true);
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (lane_shown (monos[1], monos[1]->route ()->trim_control ()));
	EXPECT_FALSE (lane_shown (monos[1], b_gain));
	monos[1]->route ()->trim_control ()->alist ()->clear ();
	editor ()->get_selection ().clear ();
}

/* The audio row makes its route's lanes by parameter; a plug-in's are made
 * per plug-in and other kinds are refused with a warning. */
TEST_F (RouteRowTest, AudioRowMakesTheLaneOfEachOwnParameter)
{
	AudioTimeAxisView* row = dynamic_cast<AudioTimeAxisView*> (rtv);
	ASSERT_TRUE (row);
	std::shared_ptr<VELMOR::Route> r = row->route ();
	struct Case {
		Noktal::Parameter p;
		std::shared_ptr<VELMOR::AutomationControl> control;
	};
	const Case cases[] = {
		{ Noktal::Parameter (VELMOR::GainAutomation), r->gain_control () },
		{ Noktal::Parameter (VELMOR::TrimAutomation), r->trim_control () },
		{ Noktal::Parameter (VELMOR::MuteAutomation), r->mute_control () },
		{ Noktal::Parameter (VELMOR::PanAzimuthAutomation), r->pan_azimuth_control () },
		{ Noktal::Parameter (VELMOR::PanWidthAutomation), r->pan_width_control () },
	};
	for (Case const& c : cases) {
		const std::string what = VELMOR::EventTypeMap::instance ().to_symbol (c.p);
		std::shared_ptr<AutomationTimeAxisView> lane = row->create_automation_child (c.p, true);
		ASSERT_TRUE (lane) << what;
		EXPECT_EQ (c.control, lane->control ()) << what;
		EXPECT_TRUE (lane->marked_for_display ()) << what;
		EXPECT_EQ (lane, row->create_automation_child (c.p, false)) << what << ": the same lane again";
		EXPECT_FALSE (lane->marked_for_display ()) << what;
	}
	EXPECT_FALSE (row->create_automation_child (Noktal::Parameter (VELMOR::NullAutomation), true));
	EXPECT_FALSE (row->create_automation_child (Noktal::Parameter (VELMOR::PluginAutomation, 0, 3), true));

	std::string heard;
	ZELT::ScopedConnection c;
	ZELT::warning.sender ().connect_same_thread (c, [&heard] (ZELT::Transmitter::Channel, char const* text) { heard += text; });
	EXPECT_FALSE (row->create_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 7), true));
	EXPECT_NE (std::string::npos, heard.find ("AudioTimeAxisView: unknown automation child")) << heard;
}

/* The pan lanes are those of the route's panner: a mono track's position,
 * a stereo track's position and width. */
TEST_F (RouteRowTest, PanLanesAreThoseOfThePanner)
{
	auto pan_names = [] (RouteTimeAxisView* row) {
		std::vector<std::string> names;
		for (RouteTimeAxisView::AutomatableParameter const& p : row->automatable_parameters ()) {
			const uint32_t t = p.control->parameter ().type ();
			if (t >= VELMOR::PanAzimuthAutomation && t <= VELMOR::PanLFEAutomation) {
				names.push_back (p.name);
			}
		}
		return names;
	};
	EXPECT_EQ ((std::vector<std::string> { "Pan" }), pan_names (monos[0])) << "a mono panner has no width";
	EXPECT_EQ ((std::vector<std::string> { "Pan", "Width" }), pan_names (rtv));

	/* a width lane goes when the panner no longer has a width */
	std::shared_ptr<AutomationTimeAxisView> width = rtv->automation_row (rtv->route ()->pan_width_control ());
	ASSERT_TRUE (width);
	EXPECT_TRUE (rtv->automation_child (rtv->route ()->pan_width_control ()->id ()));
}

/* The pan lanes of every kind of row come through the base row: all of
 * the panner's shown on request, one made when its parameter has
 * automation, and a lane of a parameter the panner does not automate
 * dropped; a MIDI track without an instrument has nothing to pan. */
TEST_F (RouteRowTest, PanViewsFollowThePannerOfEveryRow)
{
	std::shared_ptr<VELMOR::Route> r = rtv->route ();
	rtv->ensure_pan_views (true);
	for (std::shared_ptr<VELMOR::AutomationControl> c : { r->pan_azimuth_control (), r->pan_width_control () }) {
		std::shared_ptr<AutomationTimeAxisView> lane = rtv->automation_child (c->id ());
		ASSERT_TRUE (lane) << c->name ();
		EXPECT_TRUE (lane->marked_for_display ()) << c->name ();
	}

	/* a mono panner automates no width: a width lane goes, the position's
	 * lane comes once the position has automation */
	RouteTimeAxisView* m = monos[1];
	std::shared_ptr<VELMOR::Route> mr = m->route ();
	std::shared_ptr<VELMOR::AutomationControl> width = mr->pan_width_control ();
	ASSERT_TRUE (width);
	m->add_child (std::make_shared<AutomationTimeAxisView> (session, mr, width, width->parameter (), *editor (), *m, *editor ()->get_canvas (), "Width"));
	ASSERT_TRUE (m->automation_child (width->id ()));
	std::shared_ptr<VELMOR::AutomationControl> az = mr->pan_azimuth_control ();
	const bool had_lane = (bool) m->automation_child (az->id ());
	az->alist ()->add (Temporal::timepos_t ((samplepos_t) 0), 0.25, false, false);
	m->ensure_pan_views (false);
	EXPECT_FALSE (m->automation_child (width->id ())) << "the panner has no width";
	std::shared_ptr<AutomationTimeAxisView> az_lane = m->automation_child (az->id ());
	ASSERT_TRUE (az_lane) << "a position with automation has its lane";
	if (!had_lane) {
		EXPECT_FALSE (az_lane->marked_for_display ()) << "made, not shown";
	}
	az->alist ()->clear ();

	RouteTimeAxisView* keys = row_of (midi_name);
	ASSERT_TRUE (keys);
	ASSERT_FALSE (keys->route ()->panner ());
	keys->ensure_pan_views (true);
	for (std::shared_ptr<TimeAxisView> const& c : keys->get_child_list ()) {
		std::shared_ptr<AutomationTimeAxisView> lane = std::dynamic_pointer_cast<AutomationTimeAxisView> (c);
		const uint32_t t = lane ? lane->parameter ().type () : 0;
		EXPECT_FALSE (t >= VELMOR::PanAzimuthAutomation && t <= VELMOR::PanLFEAutomation) << lane->name ();
	}
}

/* A touched control shows its lane and the lanes of the controls linked
 * with it; the next touch hides them again. */
TEST_F (RouteRowTest, TouchedControlShowsItsLinkedLanesToo)
{
	const bool was = editor ()->show_touched_automation ();
	editor ()->set_show_touched_automation (true);
	std::shared_ptr<VELMOR::Route> r = monos[0]->route ();
	std::shared_ptr<VELMOR::AutomationControl> gain = r->gain_control (), trim = r->trim_control (), mute = r->mute_control ();
	gain->add_linked_control (trim);

	gain->start_touch (Temporal::timepos_t (0));
	gain->stop_touch (Temporal::timepos_t (0));
	ASSERT_TRUE (wait_for ([&] { return lane_shown (monos[0], gain); }));
	EXPECT_TRUE (lane_shown (monos[0], trim)) << "the linked control's lane comes along";
	EXPECT_FALSE (lane_shown (monos[0], mute));

	/* another control: what the first touch showed goes */
	std::shared_ptr<VELMOR::AutomationControl> other = monos[1]->route ()->gain_control ();
	other->start_touch (Temporal::timepos_t (0));
	other->stop_touch (Temporal::timepos_t (0));
	ASSERT_TRUE (wait_for ([&] { return lane_shown (monos[1], other); }));
	EXPECT_TRUE (wait_for ([&] { return !lane_shown (monos[0], gain) && !lane_shown (monos[0], trim); }));

	gain->remove_linked_control (trim);
	RouteTimeAxisView::signal_ctrl_touched (true);
	editor ()->set_show_touched_automation (was);
}

/* Ctrl+Shift on a header: on a selected row it clears the rows' selection,
 * on another it selects every visible lane; a plain click selects the row. */
TEST_F (RouteRowTest, CtrlShiftClickOnTheHeader)
{
	auto click = [] (RouteTimeAxisView* row, guint state) {
		Gtk::EventBox& eb = row->controls_event_box ();
		test_support::send_button_at (eb, GDK_BUTTON_PRESS, 1, 1, 1, state);
		test_support::send_button_at (eb, GDK_BUTTON_RELEASE, 1, 1, 1, state | GDK_BUTTON1_MASK);
	};
	const guint both = Zedor2ezu::Keyboard::TertiaryModifier | Zedor2ezu::Keyboard::PrimaryModifier;

	click (monos[0], 0);
	ASSERT_TRUE (wait_for ([] { return editor ()->get_selection ().tracks.size () == 1; }));
	EXPECT_TRUE (editor ()->get_selection ().selected (monos[0]));

	click (monos[1], both);
	size_t shown = 0;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		shown += tv->hidden () ? 0 : 1;
	}
	ASSERT_TRUE (wait_for ([shown] { return editor ()->get_selection ().tracks.size () >= shown; }));
	EXPECT_TRUE (editor ()->get_selection ().selected (monos[1]));
	EXPECT_TRUE (editor ()->get_selection ().selected (bus));

	click (monos[1], both);
	EXPECT_TRUE (wait_for ([] { return editor ()->get_selection ().tracks.empty (); }));
}

/* The time-stretch box covers the span from the start to the sample before
 * the end over the band of its layer, in the theme's colours. */
TEST_F (RouteRowTest, TimeStretchBoxLiesOverItsLayer)
{
	rtv->set_height (100);
	ASSERT_TRUE (settle ());
	ASSERT_EQ (100u, rtv->current_height ());
	const samplecnt_t spp = editor ()->samples_per_pixel ();
	struct Case {
		int layers, layer;
		double y0, y1;
	};
	const Case cases[] = { { 4, 0, 75, 100 }, { 4, 3, 0, 25 }, { 1, 0, 0, 100 } };
	for (Case const& c : cases) {
		rtv->show_timestretch (Temporal::timepos_t (10 * spp), Temporal::timepos_t (50 * spp), c.layers, c.layer);
		VelmorCanvas::Rectangle* box = rtv->timestretch_box ();
		ASSERT_TRUE (box);
		EXPECT_TRUE (box->visible ());
		EXPECT_DOUBLE_EQ (10, box->x0 ());
		EXPECT_DOUBLE_EQ (49, box->x1 ()) << "to the sample before the end";
		EXPECT_DOUBLE_EQ (c.y0, box->y0 ()) << c.layer << " of " << c.layers;
		EXPECT_DOUBLE_EQ (c.y1, box->y1 ()) << c.layer << " of " << c.layers;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	VelmorCanvas::Rectangle* box = rtv->timestretch_box ();
	EXPECT_EQ (ui.color_mod ("time stretch fill", "time stretch fill"), box->fill_color ());
	EXPECT_EQ (ui.color ("time stretch outline"), box->outline_color ());
	EXPECT_LT (box->fill_color () & 0xff, 0xffu) << "the region shows through";
	/* a new theme keeps the fill see-through */
	const uint32_t blue = ui.color ("alert:blue");
	ui.set_color ("alert:blue", 0x102030ff);
	EXPECT_EQ (0x102030ffu, box->outline_color ());
	EXPECT_EQ (ui.color_mod ("time stretch fill", "time stretch fill"), box->fill_color ());
	ui.set_color ("alert:blue", blue);
	rtv->hide_timestretch ();
	EXPECT_FALSE (box->visible ());
	rtv->reset_height ();
}

/* A plug-in's automation menu is paged from 38 parameters up, 32 a page,
 * the last page taking what a full page would leave over. */
TEST_F (RouteRowTest, LargePluginsParametersArePaged)
{
	struct Case {
		int count;
		std::vector<std::pair<int, int>> pages;
	};
	const Case cases[] = {
		{ 37, {} },
		{ 38, { { 1, 32 }, { 33, 38 } } },
		{ 64, { { 1, 32 }, { 33, 64 } } },
		{ 65, { { 1, 32 }, { 33, 65 } } },
		{ 70, { { 1, 32 }, { 33, 64 }, { 65, 70 } } },
	};
	for (Case const& c : cases) {
		std::vector<std::pair<int, int>> got;
		for (RouteTimeAxisView::ParameterPage const& p : RouteTimeAxisView::parameter_pages (c.count)) {
			got.push_back (std::make_pair (p.first, p.last));
		}
		EXPECT_EQ (c.pages, got) << c.count;
	}

	const char* uri = "urn:praxel:lv2/lv2/ZAVU/mono";
	if (!VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, uri)) {
		VELMOR::PluginManager::instance ().refresh ();
	}
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, uri);
	ASSERT_TRUE (info);
	RouteTimeAxisView* row = monos[0];
	std::shared_ptr<VELMOR::PluginInsert> insert (new VELMOR::PluginInsert (*session, info->load (*session)));
	ASSERT_EQ (0, row->route ()->add_processor (insert, VELMOR::PreFader));
	ASSERT_TRUE (settle ());
	int n = 0;
	for (RouteTimeAxisView::AutomatableParameter const& p : row->automatable_parameters ()) {
		n += p.processor == insert ? 1 : 0;
	}
	ASSERT_GE (n, 38) << "the plug-in must have enough parameters to be paged";
	ASSERT_LE (n, 64);

	row->build_automation_action_menu (false);
	Gtk::MenuItem* procs = editor_test::menu_item (*row->automation_menu (), "Processor automation");
	ASSERT_TRUE (procs && procs->get_submenu ());
	Gtk::MenuItem* plugin = editor_test::menu_item (*procs->get_submenu (), insert->name ());
	ASSERT_TRUE (plugin && plugin->get_submenu ());
	const std::vector<std::string> pages = editor_test::menu_labels (*plugin->get_submenu ());
	EXPECT_EQ ((std::vector<std::string> { "Parameters 1 - 32", "Parameters 33 - " + std::to_string (n) }), pages);
	Gtk::MenuItem* second = editor_test::menu_item (*plugin->get_submenu (), pages.back ());
	ASSERT_TRUE (second && second->get_submenu ());
	EXPECT_EQ ((size_t) (n - 32), second->get_submenu ()->items ().size ());

	/* an item of a page shows the lane of its parameter */
	Gtk::CheckMenuItem* last = dynamic_cast<Gtk::CheckMenuItem*> (&second->get_submenu ()->items ().back ());
	ASSERT_TRUE (last);
	std::shared_ptr<VELMOR::AutomationControl> c = row->automatable_parameters ().back ().control;
	last->set_active (true);
	EXPECT_TRUE (lane_shown (row, c));
	row->route ()->remove_processor (insert);
	ASSERT_TRUE (settle ());
}

/* A change of the gap below the regions lays the regions out again at once. */
TEST_F (RouteRowTest, VerticalRegionGapReshapesTheRegions)
{
	std::shared_ptr<VELMOR::Region> r = cut (0, sr, 0);
	ASSERT_TRUE (shows_views (1));
	RegionView* rv = view_of (r);
	ASSERT_TRUE (rv);
	UIConfiguration& ui (UIConfiguration::instance ());
	const uint32_t was = ui.get_vertical_region_gap ();
	ui.set_vertical_region_gap (0);
	const double full = rv->height ();
	ui.set_vertical_region_gap (8);
	const float scale = ui.get_ui_scale () > 0 ? ui.get_ui_scale () : 1.f;
	EXPECT_DOUBLE_EQ (full - std::ceil (8 * scale), rv->height ());
	ui.set_vertical_region_gap (was);
}

/* Renaming in place: not while inactive or armed; the edges trimmed, an
 * empty name refused, and a name of the session's own busses refused with
 * a message. */
TEST_F (RouteRowTest, NamesAreEditedOnlyWhenTheRouteCanTakeThem)
{
	RouteTimeAxisView* row = monos[0];
	std::shared_ptr<VELMOR::Track> t = row->track ();
	ASSERT_TRUE (t);
	EXPECT_TRUE (row->can_edit_name ());
	EXPECT_TRUE (bus->can_edit_name ());
	t->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (wait_for ([t] { return t->rec_enable_control ()->get_value () != 0; }));
	EXPECT_FALSE (row->can_edit_name ()) << "an armed track";
	t->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (wait_for ([row] { return row->can_edit_name (); }));
	t->set_active (false, this);
	ASSERT_TRUE (wait_for ([t] { return !t->active (); }));
	EXPECT_FALSE (row->can_edit_name ()) << "an inactive route";
	t->set_active (true, this);
	ASSERT_TRUE (wait_for ([t] { return t->active (); }));

	const std::string old_name = t->name ();
	EXPECT_TRUE (row->name_entry_changed (old_name)) << "the same name";
	EXPECT_FALSE (row->name_entry_changed ("   "));
	EXPECT_EQ (old_name, t->name ());
	EXPECT_TRUE (row->name_entry_changed ("  Bass  "));
	EXPECT_EQ ("Bass", t->name ());

	EXPECT_FALSE (row->name_entry_changed ("Master"));
	EXPECT_EQ ("Bass", t->name ());
	Gtk::Window* said = nullptr;
	ASSERT_TRUE (wait_for ([&said] {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			Gtk::MessageDialog* d = dynamic_cast<Gtk::MessageDialog*> (w);
			if (d && d->get_visible () && d->property_text ().get_value () == "The name \"Master\" is reserved for Praxel") {
				said = d;
				return true;
			}
		}
		return false;
	}));
	said->hide ();
	EXPECT_TRUE (row->name_entry_changed (old_name));
}

/* The playlist button pops the track's playlist commands up beside it. */
TEST_F (RouteRowTest, PlaylistButtonOffersThePlaylistCommands)
{
	RouteTimeAxisView* row = monos[0];
	row->playlist_button.signal_clicked ();
	Gtk::Menu* m = row->playlist_action_menu ();
	ASSERT_TRUE (m);
	EXPECT_TRUE (wait_for ([m] { return m->get_visible (); }));
	const std::vector<std::string> labels = editor_test::menu_labels (*m);
	for (const char* l : { "Select ...", "Rename...", "New Playlist...", "Copy Playlist...", "Clear Current" }) {
		EXPECT_NE (labels.end (), std::find (labels.begin (), labels.end (), l)) << l;
	}
	EXPECT_TRUE (editor ()->get_selection ().selected (row)) << "the row is the one selected";
	m->popdown ();
}

/* The solo button tells listening before or after the fader, in its text
 * and, once the header relabels it (as a change of solo safety does), in
 * its short tip; it looks insensitive while the route is solo safe; a
 * frozen track's playlist button takes no clicks until the track thaws. */
TEST_F (RouteRowTest, HeaderButtonsFollowListeningSoloSafeAndFreeze)
{
	RouteTimeAxisView* row = monos[0];
	VelmorWidgets::VelmorButton* solo = row->solo_button;
	ASSERT_TRUE (solo);
	const bool listen = VELMOR::Config->get_solo_control_is_listen_control ();
	const VELMOR::ListenPosition where = VELMOR::Config->get_listen_position ();
	struct Case {
		bool listen;
		VELMOR::ListenPosition where;
		const char* text;
		const char* tip;
	};
	const Case cases[] = {
		{ true, VELMOR::PreFaderListen, "P", "Pre-fade listen (PFL)" },
		{ true, VELMOR::AfterFaderListen, "A", "After-fade listen (AFL)" },
		{ false, VELMOR::AfterFaderListen, "S", "Solo" },
	};
	for (Case const& c : cases) {
		VELMOR::Config->set_listen_position (c.where);
		VELMOR::Config->set_solo_control_is_listen_control (c.listen);
		EXPECT_TRUE (wait_for ([&] { return solo->get_text () == c.text; })) << c.text << ": reads " << solo->get_text ();
		row->route ()->solo_safe_control ()->set_value (1, ZELT::Controllable::NoGroup);
		ASSERT_TRUE (wait_for ([solo] { return (solo->visual_state () & Zedor2ezu::Insensitive) != 0; })) << c.text;
		EXPECT_EQ (c.tip, tip_of (*solo)) << c.text;
		row->route ()->solo_safe_control ()->set_value (0, ZELT::Controllable::NoGroup);
		ASSERT_TRUE (wait_for ([solo] { return (solo->visual_state () & Zedor2ezu::Insensitive) == 0; })) << c.text;
		EXPECT_EQ (c.tip, tip_of (*solo)) << c.text;
	}
	VELMOR::Config->set_listen_position (where);
	VELMOR::Config->set_solo_control_is_listen_control (listen);

	row->route ()->solo_safe_control ()->set_value (1, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([solo] { return (solo->visual_state () & Zedor2ezu::Insensitive) != 0; }));
	row->route ()->solo_safe_control ()->set_value (0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([solo] { return (solo->visual_state () & Zedor2ezu::Insensitive) == 0; }));

	std::shared_ptr<VELMOR::Track> t = rtv->track ();
	std::shared_ptr<VELMOR::Region> r = cut (0, sr, 0);
	ASSERT_TRUE (rtv->playlist_button.get_sensitive ());
	ASSERT_EQ (0, t->apply_freeze (r));
	ASSERT_EQ (VELMOR::Track::Frozen, t->freeze_state ());
	EXPECT_TRUE (wait_for ([this] { return !rtv->playlist_button.get_sensitive (); })) << "frozen";
	t->unfreeze ();
	EXPECT_TRUE (wait_for ([this] { return rtv->playlist_button.get_sensitive (); })) << "thawed";
}

/* A time range on a row: an outlined rectangle down to the row's foot, on
 * an audio row above the (scaled) gap below its regions and never less
 * than a pixel high, with a trim at each edge; a range that ends where it
 * starts shows its rectangle without trims. */
TEST_F (RouteRowTest, TimeRangesStopAboveTheRegionGapOfAudioTracks)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const uint32_t old_gap = ui.get_vertical_region_gap ();
	const float scale = ui.get_ui_scale ();
	auto scaled = [scale] (uint32_t g) { return (scale > 0 && g) ? (double) std::ceil (scale * g) : (double) g; };
	const uint32_t small = TimeAxisView::preset_height (TimeAxisView::HeightSmall);
	struct Case {
		char const* what;
		RouteTimeAxisView* row;
		uint32_t height;
		uint32_t gap;
		bool audio;
	} const cases[] = {
		{ "track", rtv, 100, 4, true },
		{ "track without a gap", rtv, 100, 0, true },
		{ "bus", bus, 100, 4, true }, /* an audio row too */
		{ "MIDI track", editor_test::row_of (midi_name), 100, 4, false },
		{ "low track", monos[0], small, small + 10, true },
	};
	const Temporal::samplepos_t s = sr;
	TimeSelection ts;
	ts.push_back (VELMOR::TimelineRange (Temporal::timepos_t (s), Temporal::timepos_t (3 * s), 7));
	ts.push_back (VELMOR::TimelineRange (Temporal::timepos_t (5 * s), Temporal::timepos_t (5 * s), 8));
	for (Case const& c : cases) {
		ASSERT_TRUE (c.row) << c.what;
		ui.set_vertical_region_gap (c.gap);
		c.row->set_height (c.height);
		c.row->show_selection (ts);
		const double foot = c.row->current_height () - 1.0;
		const double bottom = !c.audio ? foot : (foot > scaled (c.gap) ? foot - scaled (c.gap) : 1.0);
		std::map<std::string, std::vector<VelmorCanvas::Rectangle*>> items;
		for (VelmorCanvas::Item* i : c.row->selection_display ()->items ()) {
			VelmorCanvas::Rectangle* r = dynamic_cast<VelmorCanvas::Rectangle*> (i);
			if (r && r->visible ()) {
				items[r->name].push_back (r);
			}
		}
		ASSERT_EQ (2u, items["selection rect"].size ()) << c.what << ": the empty range is drawn too";
		EXPECT_EQ (1u, items["selection rect start trim"].size ()) << c.what << ": trims only on the range with a length";
		EXPECT_EQ (1u, items["selection rect end trim"].size ()) << c.what;
		for (VelmorCanvas::Rectangle* r : items["selection rect"]) {
			EXPECT_DOUBLE_EQ (r->get ().y0, 0) << c.what;
			EXPECT_DOUBLE_EQ (r->get ().y1, bottom) << c.what;
			EXPECT_TRUE (r->outline ()) << c.what;
			EXPECT_EQ (ui.color ("selection"), r->outline_color ()) << c.what;
		}
		const double x1 = editor ()->time_to_pixel (Temporal::timepos_t (s));
		const double x2 = editor ()->time_to_pixel (Temporal::timepos_t (3 * s));
		for (VelmorCanvas::Rectangle* t : items["selection rect start trim"]) {
			EXPECT_EQ (VelmorCanvas::Rect (x1, 0, x1 + 6, bottom), t->get ()) << c.what;
		}
		for (VelmorCanvas::Rectangle* t : items["selection rect end trim"]) {
			EXPECT_EQ (VelmorCanvas::Rect (x2 - 6, 1, x2, bottom), t->get ()) << c.what;
		}
		c.row->hide_selection ();
	}
	ui.set_vertical_region_gap (old_gap);
}

/* A change of the region gap redraws the time ranges of a selected audio
 * row at once: their rectangles stop above the new gap. */
TEST_F (RouteRowTest, RegionGapChangeRedrawsTheRangesOfSelectedRows)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const uint32_t old_gap = ui.get_vertical_region_gap ();
	const float scale = ui.get_ui_scale ();
	auto scaled = [scale] (uint32_t g) { return (scale > 0 && g) ? (double) std::ceil (scale * g) : (double) g; };
	RouteTimeAxisView* row = monos[0];
	row->set_height (100);
	ui.set_vertical_region_gap (2);
	editor ()->set_selected_track (*row, VELMOR::SelectionSet, false);
	ASSERT_TRUE (wait_for ([row] { return row->selected (); }));
	editor ()->get_selection ().set (Temporal::timepos_t (sr), Temporal::timepos_t (3 * sr));
	row->show_selection (editor ()->get_selection ().time);
	auto bottoms = [row] () {
		std::vector<double> b;
		for (VelmorCanvas::Item* i : row->selection_display ()->items ()) {
			VelmorCanvas::Rectangle* r = dynamic_cast<VelmorCanvas::Rectangle*> (i);
			if (r && r->visible () && r->name == "selection rect") {
				b.push_back (r->get ().y1);
			}
		}
		return b;
	};
	ASSERT_EQ (std::vector<double> { 99.0 - scaled (2) }, bottoms ());
	for (uint32_t gap : { 12u, 0u }) {
		ui.set_vertical_region_gap (gap);
		EXPECT_EQ (std::vector<double> { 99.0 - scaled (gap) }, bottoms ()) << "gap " << gap;
	}
	editor ()->get_selection ().clear ();
	ui.set_vertical_region_gap (old_gap);
}

/* A plug-in's ports it keeps to itself (named "hidden", or its latency
 * report) get no automation lane or menu item; its other inputs do. */
TEST_F (RouteRowTest, HiddenPluginPortsHaveNoLane)
{
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LADSPA, "9385");
	if (!info) {
		VELMOR::PluginManager::instance ().refresh ();
		info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LADSPA, "9385");
	}
	ASSERT_TRUE (info) << "the console gate of the build tree";
	RouteTimeAxisView* row = monos[1];
	std::shared_ptr<VELMOR::PluginInsert> insert (new VELMOR::PluginInsert (*session, info->load (*session)));
	ASSERT_EQ (0, row->route ()->add_processor (insert, VELMOR::PreFader));
	ASSERT_TRUE (settle ());
	std::vector<std::string> names;
	for (RouteTimeAxisView::AutomatableParameter const& p : row->automatable_parameters ()) {
		if (p.processor == insert) {
			names.push_back (p.name);
		}
	}
	std::shared_ptr<VELMOR::Plugin> plugin = insert->plugin ();
	ASSERT_TRUE (plugin);
	size_t hidden = 0;
	for (auto const& c : insert->controls ()) {
		if (c.first.type () == VELMOR::PluginAutomation && plugin->parameter_is_hidden (c.first.id ())) {
			++hidden;
		}
	}
	ASSERT_GT (hidden, 0u) << "the gate keeps some ports to itself";
	EXPECT_EQ (names.end (), std::find (names.begin (), names.end (), "hidden"));
	EXPECT_EQ (names.end (), std::find (names.begin (), names.end (), "latency"));
	EXPECT_NE (names.end (), std::find (names.begin (), names.end (), "Threshold"));
	row->route ()->remove_processor (insert);
}

/* A route's send to the surround master has its own sub-menu under
 * "Processor automation" (the processor box never shows the send), with an
 * item for its level; choosing the item shows the level's lane. */
TEST_F (RouteRowTest, TheSurroundSendsLevelHasALaneInTheAutomationMenu)
{
	RouteTimeAxisView* row = monos[0];
	ASSERT_FALSE (row->route ()->surround_send ());
	session->add_surround_master ();
	ASSERT_TRUE (settle ());
	std::shared_ptr<VELMOR::SurroundSend> send = row->route ()->surround_send ();
	ASSERT_TRUE (send);
	ASSERT_TRUE (send->gain_control ());

	row->build_automation_action_menu (false);
	Gtk::MenuItem* procs = editor_test::menu_item (*row->automation_menu (), "Processor automation");
	ASSERT_TRUE (procs && procs->get_submenu ()) << "no processor automation for the send";
	EXPECT_TRUE (procs->get_sensitive ());
	Gtk::MenuItem* sub = editor_test::menu_item (*procs->get_submenu (), send->display_name ());
	ASSERT_TRUE (sub && sub->get_submenu ());
	const std::vector<std::string> labels = editor_test::menu_labels (*sub->get_submenu ());
	EXPECT_NE (labels.end (), std::find (labels.begin (), labels.end (), "Send Level")) << ::testing::PrintToString (labels);
	EXPECT_EQ (labels.end (), std::find (labels.begin (), labels.end (), "hidden"));
	Gtk::CheckMenuItem* level = dynamic_cast<Gtk::CheckMenuItem*> (editor_test::menu_item (*sub->get_submenu (), "Send Level"));
	ASSERT_TRUE (level);
	EXPECT_FALSE (level->get_active ());
	EXPECT_FALSE (lane_shown (row, send->gain_control ()));
	level->set_active (true);
	EXPECT_TRUE (lane_shown (row, send->gain_control ()));

	/* built again, the item tells the lane is shown */
	row->build_automation_action_menu (false);
	procs = editor_test::menu_item (*row->automation_menu (), "Processor automation");
	ASSERT_TRUE (procs && procs->get_submenu ());
	sub = editor_test::menu_item (*procs->get_submenu (), send->display_name ());
	ASSERT_TRUE (sub && sub->get_submenu ());
	level = dynamic_cast<Gtk::CheckMenuItem*> (editor_test::menu_item (*sub->get_submenu (), "Send Level"));
	ASSERT_TRUE (level);
	EXPECT_TRUE (level->get_active ());

	row->show_automation (send->gain_control (), false);
	send.reset ();
	session->remove_surround_master ();
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (row->route ()->surround_send ());
}

/* Which rows a vertical range covers (what a range drag selects and what
 * fitting the visible rows takes): a row's own span counts, not that of its
 * lanes below it, a range touching only the row's bottom edge misses it,
 * and the order of the two ends does not matter. */
TEST_F (RouteRowTest, VerticalRangeCoversTheRowsOwnSpanOnly)
{
	RouteTimeAxisView* row = monos[0];
	row->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationTimeAxisView> lane = row->gain_automation_row ();
	ASSERT_TRUE (lane);
	ASSERT_FALSE (lane->hidden ());
	const double top = row->y_position ();
	const double bottom = top + row->current_height ();
	const double lane_top = lane->y_position ();
	const double lane_bottom = lane_top + lane->current_height ();
	ASSERT_GE (lane_top, bottom) << "the lane lies below its row";

	struct Case {
		const char* what;
		double y0, y1;
		bool row_covered, lane_covered;
	};
	const Case cases[] = {
		{ "inside the row", top + 1, bottom - 1, true, false },
		{ "ends given upwards", bottom - 1, top + 1, true, false },
		{ "over the row's top edge", top - 5, top, true, false },
		{ "starting at the row's bottom edge", bottom, bottom + 1, false, lane_top <= bottom + 1 },
		{ "inside the lane only", lane_top + 1, lane_bottom - 1, false, true },
		{ "lane only, given upwards", lane_bottom - 1, lane_top + 1, false, true },
		{ "row and lane", top + 1, lane_top + 1, true, true },
		{ "above both", top - 20, top - 10, false, false },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (row->covered_by_y_range (c.y0, c.y1), c.row_covered) << c.what;
		EXPECT_EQ (lane->covered_by_y_range (c.y0, c.y1), c.lane_covered) << c.what;
	}
	row->show_gain_automation (false);
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (lane->covered_by_y_range (lane_top + 1, lane_bottom - 1)) << "a hidden lane covers nothing";
	EXPECT_FALSE (row->covered_by_y_range (lane_top + 1, lane_bottom - 1));
}

/* A row without a lane of its own still keeps the layer display chosen for
 * it (for the lane it may get later) and reports the overlaid one. */
TEST_F (RouteRowTest, ARowWithoutALaneStillKeepsItsLayerDisplay)
{
	class LanelessRow : public RouteTimeAxisView
	{
	public:
		LanelessRow (PublicEditor& ed, VELMOR::Session* sess, VelmorCanvas::Canvas& canvas)
			: SessionHandlePtr (sess)
			, RouteTimeAxisView (ed, sess, canvas)
		{
		}
		std::shared_ptr<VELMOR::Stripable> stripable () const override { return _route; }
	};
	std::vector<RouteTimeAxisView*> made = editor_test::add_audio_rows (*session, false, 1, "Laneless");
	ASSERT_EQ (1u, made.size ());
	std::shared_ptr<VELMOR::Route> r = made.front ()->route ();
	{
		LanelessRow row (*editor (), session, *editor ()->get_canvas ());
		row.set_route (r);
		ASSERT_FALSE (row.view ());
		struct Case {
			StreamView::LayerDisplay d;
			char const* kept;
		};
		const Case cases[] = {
			{ StreamView::Stacked, "Stacked" },
			{ StreamView::Overlaid, "Overlaid" },
			{ StreamView::Stacked, "Stacked" },
			{ StreamView::Expanded, "Stacked" },
		};
		for (Case const& c : cases) {
			SCOPED_TRACE (c.d);
			row.set_layer_display (c.d);
			EXPECT_EQ (c.kept, row.gui_property ("layer-display"));
			EXPECT_EQ (StreamView::Overlaid, row.layer_display ());
		}
	}
	ASSERT_TRUE (settle ());
	session->remove_route (r);
	r.reset ();
	ASSERT_TRUE (settle ());
}

/* A MIDI track's instrument that names its own programs: when it says its
 * names changed, the track's open patch selector shows the new ones; once
 * the instrument is gone, its word no longer reaches the track. */
TEST_F (RouteRowTest, PatchSelectorFollowsTheInstrumentsOwnNames)
{
	RouteTimeAxisView* keys = row_of (midi_name);
	ASSERT_TRUE (keys);
	std::shared_ptr<NamingSynth> synth (new NamingSynth (*session));
	std::shared_ptr<VELMOR::PluginInsert> insert (new VELMOR::PluginInsert (*session, synth));
	ASSERT_EQ (0, keys->route ()->add_processor (insert, VELMOR::PreFader));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (insert, keys->route ()->the_instrument ());
	keys->route ()->instrument_info ().set_external_instrument ("", "");

	keys->select_midi_patch ();
	ASSERT_TRUE (settle ());
	PatchChangeGridDialog* d = keys->patch_change_dialog ();
	ASSERT_TRUE (d);
	PatchChangeWidget& w = d->widget ();
	ASSERT_TRUE (w.is_visible ());
	EXPECT_EQ ("Warm Pad", w.program_button (0).get_text ());

	synth->first_program = "Cold Lead";
	synth->UpdatedMidnam ();
	ASSERT_TRUE (settle ());
	EXPECT_EQ ("Cold Lead", w.program_button (0).get_text ());
	EXPECT_EQ ("Cold Lead", keys->route ()->instrument_info ().get_patch_name_without (0, 0, 0));

	/* gone from the track: its names are no longer the track's */
	keys->route ()->remove_processor (insert);
	ASSERT_TRUE (settle ());
	synth->first_program = "Stale Name";
	synth->UpdatedMidnam ();
	ASSERT_TRUE (settle ());
	EXPECT_NE ("Stale Name", w.program_button (0).get_text ());
	d->hide ();
	ASSERT_TRUE (settle ());
}
