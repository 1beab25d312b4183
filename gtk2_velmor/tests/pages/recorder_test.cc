/* The recording page in the program: its input rows follow the engine's
 * physical inputs and carry their signals, the listen button drives the
 * engine's monitor port (and a momentary listen held when its row goes is
 * released), the rows count and filter the tracks an input feeds, armed
 * takes grow while recording, the information boxes agree with the engine
 * (the remaining time with the free space for the armed channels and the
 * file format), and the pure rules (columns, ruler steps, box texts, the
 * saved divider) as tables. */

#include <algorithm>
#include <cmath>
#include <functional>
#include <sys/statvfs.h>

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/messagedialog.h>

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <map>
#include <gtkmm/box.h>
#include <gtkmm/table.h>
#include "zelt/memento_command.h"
#include "widgets/velmor_button.h"
#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/backend/monitor_port.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/source.h"
#include "velmor/media/source_factory.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/io_plug.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"
#include "velmor/session/location.h"
#include "velmor/session/session_directory.h"

#include "widgets/fastmeter.h"
#include "widgets/dialogs.h"
#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/window_title.h"

#include "app/ui/velmor_ui.h"
#include "text/natural_compare.h"
#include "config/ui_config.h"
#include "windows/velmor_dialog.h"
#include "windows/window_manager.h"
#include "pages/recorder_group_tabs.h"
#include "pages/recorder_input_port.h"
#include "pages/recorder_ruler.h"
#include "pages/recorder_ui.h"
#include "pages/track_record_axis.h"
#include "pages/track_summary.h"
#include "strips/meters/input_port_monitor.h"
#include "strips/meters/velmor_meter.h"
#include "dialogs/routes/route_group_dialog.h"

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "../common/widget_events.h"

using namespace VELMOR;

namespace {

VELMOR_UI* app = nullptr;
Session* session = nullptr;
std::string home;

DummyBackend*
dummy ()
{
	return dynamic_cast<DummyBackend*> (AudioEngine::instance ()->current_backend ().get ());
}

using test_support::send_button;

/* a key press and release delivered to a widget with its own window */
void
send_key (Gtk::Widget& w, guint keyval, guint state = 0)
{
	guint16 const code = test_support::keycode_of (keyval);
	for (GdkEventType t : { GDK_KEY_PRESS, GDK_KEY_RELEASE }) {
		GdkEventKey ev = {};
		ev.type = t;
		ev.window = w.get_window () ? w.get_window ()->gobj () : nullptr;
		ev.send_event = TRUE;
		ev.time = GDK_CURRENT_TIME;
		ev.state = state;
		ev.keyval = keyval;
		ev.hardware_keycode = code;
		gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
	}
}

/* answers the next dialog of type D to come up with `act`, which gives the
 * response */
template <typename D>
void
answer_next (std::function<int (D&)> act)
{
	Glib::signal_timeout ().connect ([act] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			D* d = dynamic_cast<D*> (w);
			if (d && d->get_visible ()) {
				d->response (act (*d));
				return false;
			}
		}
		return true;
	}, 20);
}

class RecorderPage : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-recorder", "praxel-recorder-test", home, app, session));
		Config->set_use_monitor_bus (true);
		program_fixture::iterate_for (100);
	}
	static void TearDownTestSuite ()
	{
		program_fixture::unload_and_remove_home (app, home);
	}

protected:
	void SetUp () override
	{
		_page = dynamic_cast<RecorderUI*> (app->tabbable_by_name ("recorder"));
		ASSERT_NE (_page, nullptr);
		app->main_window_ref ().show ();
		app->show_tabbable (_page);
		ASSERT_TRUE (program_fixture::wait_for ([this] { return _page->contents ().get_mapped () && !_page->input_ports ().empty (); }, 10000));
		silence ();
	}
	/* every input silent, the meters back at silence */
	void silence ()
	{
		std::vector<std::string> ins;
		AudioEngine::instance ()->get_physical_inputs (DataType::AUDIO, ins);
		for (uint32_t c = 0; c < ins.size (); ++c) {
			dummy ()->set_generator (c, DummyBackend::Silence);
		}
		program_fixture::wait_for ([] { return false; }, 100);
		AudioEngine::instance ()->reset_input_meters ();
		program_fixture::wait_for ([] { return false; }, 100);
	}
	void TearDown () override
	{
		for (auto const& t : _tracks) {
			t->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
		}
		if (session->transport_rolling ()) {
			session->request_stop ();
			program_fixture::wait_for ([] { return !session->transport_rolling (); }, 5000);
		}
		session->disable_record (false);
		for (auto const& t : _tracks) {
			std::shared_ptr<RouteList> rl (new RouteList);
			rl->push_back (t);
			session->remove_routes (rl);
		}
		_tracks.clear ();
		AudioEngine::instance ()->monitor_port ().clear_ports (true);
		silence ();
	}

	std::shared_ptr<AudioTrack> add_track (std::string const& name, uint32_t inputs = 1)
	{
		AudioTrackList tl = session->new_audio_track (inputs, 2, nullptr, 1, name, PresentationInfo::max_order, Normal, false);
		EXPECT_EQ (tl.size (), 1u);
		std::shared_ptr<AudioTrack> t = tl.front ();
		_tracks.push_back (t);
		return t;
	}

	std::string capture (uint32_t n) const
	{
		std::vector<std::string> v;
		AudioEngine::instance ()->get_physical_inputs (DataType::AUDIO, v);
		return n < v.size () ? v[n] : std::string ();
	}

	RecorderUI::InputPort* row (std::string const& port) const
	{
		auto i = _page->input_ports ().find (port);
		return i == _page->input_ports ().end () ? nullptr : i->second.get ();
	}

	TrackRecordAxis* row_of (std::shared_ptr<Route> r) const
	{
		for (TrackRecordAxis* ra : _page->recorders ()) {
			if (ra->route () == r) {
				return ra;
			}
		}
		return nullptr;
	}

	RecorderUI* _page = nullptr;
	std::vector<std::shared_ptr<AudioTrack>> _tracks;
};

} // namespace

/* every physical input has a row, labelled in order; a sine on capture 1
 * moves its meter and its scope while the silent inputs stay still */
TEST_F (RecorderPage, InputRowsFollowThePhysicalInputsAndCarryTheirSignal)
{
	std::vector<std::string> ins;
	AudioEngine::instance ()->get_physical_inputs (DataType::AUDIO, ins);
	ASSERT_GE (ins.size (), 2u);
	for (size_t i = 0; i < ins.size (); ++i) {
		RecorderUI::InputPort* r = row (ins[i]);
		ASSERT_NE (r, nullptr) << ins[i];
		EXPECT_EQ (r->data_type (), DataType::AUDIO);
		EXPECT_FALSE (r->ioplug ());
	}
	/* labels by natural order of the names */
	std::vector<RecorderUI::InputPort*> audio;
	for (auto const& p : _page->input_ports ()) {
		if (p.second->data_type () == DataType::AUDIO && !p.second->ioplug ()) {
			audio.push_back (p.second.get ());
		}
	}
	std::sort (audio.begin (), audio.end (), [] (RecorderUI::InputPort* a, RecorderUI::InputPort* b) { return natural_compare (a->name ().c_str (), b->name ().c_str ()) < 0; });
	for (size_t i = 0; i < audio.size (); ++i) {
		EXPECT_EQ (audio[i]->frame_label (), "Audio Input " + std::to_string (i + 1));
	}

	dummy ()->set_generator (0, DummyBackend::SineWave, 1000.f, 0.5f);
	RecorderUI::InputPort* r1 = row (capture (0));
	RecorderUI::InputPort* r2 = row (capture (1));
	ASSERT_TRUE (r1 && r2);
	ASSERT_TRUE (r1->monitor ().audio_bar ());
	EXPECT_TRUE (program_fixture::wait_for ([&] { return r1->monitor ().audio_bar ()->get_level () > 0.5f; }, 5000))
	        << "level " << r1->monitor ().audio_bar ()->get_level ();
	EXPECT_LT (r2->monitor ().audio_bar ()->get_level (), 0.05f);
	/* the engine's own figure: -6 dBFS */
	PortManager::AudioInputPorts const t = AudioEngine::instance ()->audio_input_ports ();
	ASSERT_TRUE (t.count (capture (0)));
	EXPECT_NEAR (20.f * log10f (t.at (capture (0)).meter->peak ()), -6.02f, 0.5f);
	EXPECT_EQ (t.at (capture (1)).meter->peak (), 0.f);

	/* the peak hold goes back to silence with the page's action */
	dummy ()->set_generator (0, DummyBackend::Silence);
	program_fixture::wait_for ([] { return false; }, 100);
	ASSERT_TRUE (ActionManager::do_action ("Recorder", "reset-input-peak-hold"));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return AudioEngine::instance ()->audio_input_ports ().at (capture (0)).meter->peak () == 0.f; }, 3000));
}

/* the connections button counts the tracks a port feeds; pressing it shows
 * only those tracks; a connection change ends the spill */
TEST_F (RecorderPage, ConnectionsCountAndSpillFilterTheTrackRows)
{
	std::shared_ptr<AudioTrack> a = add_track ("Fed A");
	std::shared_ptr<AudioTrack> b = add_track ("Fed B");
	std::shared_ptr<AudioTrack> c = add_track ("Other");
	a->input ()->audio (0)->connect (capture (0));
	b->input ()->audio (0)->connect (capture (0));
	c->input ()->audio (0)->connect (capture (1));
	RecorderUI::InputPort* r = row (capture (0));
	ASSERT_NE (r, nullptr);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return r->n_connections () == 2; }, 5000));
	EXPECT_TRUE (r->spill_button ().is_sensitive ());
	ASSERT_TRUE (program_fixture::wait_for ([&] { return _page->visible_recorders ().size () >= 3; }, 5000));

	r->spill_button ().set_active (true);
	_page->spill_port (capture (0));
	std::list<TrackRecordAxis*> v = _page->visible_recorders ();
	ASSERT_EQ (v.size (), 2u);
	EXPECT_EQ (v.front ()->route (), a);
	EXPECT_EQ (v.back ()->route (), b);
	EXPECT_EQ (row_of (c)->get_parent (), nullptr);

	/* arming a fed track turns the port's frame red */
	EXPECT_FALSE (r->rec_armed ());
	a->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return r->rec_armed (); }, 3000));

	/* a new connection ends the spill: every track again */
	c->input ()->audio (0)->connect (capture (0));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return _page->spilled_ports ().empty () && _page->visible_recorders ().size () >= 3; }, 5000));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return r->n_connections () == 3; }, 5000));
	EXPECT_FALSE (r->spilled ());
}

/* a click on "PFL" asks the engine's monitor port, whose notice sets the
 * button; a momentary (middle-button) listen held while its row goes is
 * released with the row */
TEST_F (RecorderPage, ListenDrivesTheMonitorPortAndADestroyedRowReleasesIt)
{
	ASSERT_TRUE (session->monitor_out ()) << "the monitor bus is on";
	MonitorPort& mp (AudioEngine::instance ()->monitor_port ());
	RecorderUI::InputPort* r = row (capture (0));
	ASSERT_NE (r, nullptr);
	ASSERT_TRUE (r->monitor_button ().is_sensitive ());

	send_button (r->monitor_button (), GDK_BUTTON_PRESS, 1);
	send_button (r->monitor_button (), GDK_BUTTON_RELEASE, 1);
	EXPECT_TRUE (mp.monitoring (capture (0)));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return r->monitor_button ().get_active (); }, 3000));
	send_button (r->monitor_button (), GDK_BUTTON_PRESS, 1);
	send_button (r->monitor_button (), GDK_BUTTON_RELEASE, 1);
	EXPECT_FALSE (mp.monitoring (capture (0)));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !r->monitor_button ().get_active (); }, 3000));

	/* held with the middle button: listened to until the release ... */
	send_button (r->monitor_button (), GDK_BUTTON_PRESS, 2);
	EXPECT_TRUE (mp.monitoring (capture (0)));
	EXPECT_TRUE (r->momentary_pending ());
	/* ... which never comes: the area is built again, the row goes */
	_page->start_updating ();
	EXPECT_FALSE (mp.monitoring (capture (0))) << "the listen outlived its row";
	EXPECT_FALSE (mp.monitoring ());

	/* without the monitor bus the buttons are released and insensitive */
	RecorderUI::InputPort* r2 = row (capture (1));
	ASSERT_NE (r2, nullptr);
	send_button (r2->monitor_button (), GDK_BUTTON_PRESS, 1);
	send_button (r2->monitor_button (), GDK_BUTTON_RELEASE, 1);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return r2->monitor_button ().get_active (); }, 3000));
	Config->set_use_monitor_bus (false);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !r2->monitor_button ().is_sensitive () && !r2->monitor_button ().get_active (); }, 3000));
	Config->set_use_monitor_bus (true);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->monitor_out () && row (capture (1)) && row (capture (1))->monitor_button ().is_sensitive (); }, 5000));
}

/* armed and rolling: the take's rectangle grows, the duration box follows
 * the take, and stopping ends it with the take's length kept */
TEST_F (RecorderPage, TakesGrowWhileRecording)
{
	std::shared_ptr<AudioTrack> t = add_track ("Take");
	t->input ()->audio (0)->connect (capture (0));
	dummy ()->set_generator (0, DummyBackend::SineWave, 440.f, 0.25f);
	TrackRecordAxis* ra = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (ra = row_of (t)) != nullptr; }, 5000));
	t->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	session->maybe_enable_record ();
	session->request_roll ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->actively_recording (); }, 5000));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !ra->summary ().rec_rects ().empty () && ra->summary ().rec_rects ().back ().second > ra->summary ().rec_rects ().back ().first; }, 5000));
	const samplecnt_t first = ra->summary ().rec_rects ().back ().second - ra->summary ().rec_rects ().back ().first;
	EXPECT_TRUE (program_fixture::wait_for ([&] { return ra->summary ().rec_rects ().back ().second - ra->summary ().rec_rects ().back ().first > first + session->sample_rate () / 4; }, 5000))
	        << "the take stayed at " << first << " samples";
	EXPECT_TRUE (_page->duration_info_box ().rapid_updating ());
	EXPECT_TRUE (program_fixture::wait_for ([&] { return _page->duration_info_box ().value_text ().find (" 00:00:0") == 0; }, 3000))
	        << _page->duration_info_box ().value_text ();
	/* the page's span covers the take */
	EXPECT_GE (_page->extent_end (), ra->summary ().rec_rects ().back ().second);

	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 5000));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return ra->summary ().rec_rects ().empty (); }, 3000));
	EXPECT_GT (session->capture_duration (), first);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !_page->duration_info_box ().rapid_updating () && _page->duration_info_box ().value_text ().find ("<00:00:0") == 0; }, 3000))
	        << _page->duration_info_box ().value_text ();
	/* the take is on the track's playlist (put there once the butler has
	 * handed the capture over, after the stop) */
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !t->playlist ()->region_list ().empty (); }, 3000));
}

/* The toolbar: the grid of information boxes and buttons in its columns and
 * rows (the arm label over "All"/"None", "Auto-Input" over "All In"/"All
 * Disk"), the remaining time and "Reset Peak Hold" at the right edge, the
 * remaining time left of the button. */
TEST_F (RecorderPage, TheToolbarGridAndItsRightEdge)
{
	Gtk::Widget& remain (_page->remain_info_box ());
	Gtk::Widget& peak (_page->peak_reset_button ());
	Gtk::Box* hbox = dynamic_cast<Gtk::HBox*> (remain.get_parent ());
	ASSERT_NE (hbox, nullptr) << "the remaining time sits in the toolbar row, not in the grid";
	EXPECT_EQ (peak.get_parent (), hbox);
	for (Gtk::Widget* w : { &remain, &peak }) {
		gboolean expand = TRUE;
		guint padding = 0;
		GtkPackType pack = GTK_PACK_START;
		gtk_box_query_child_packing (hbox->gobj (), w->gobj (), &expand, nullptr, &padding, &pack);
		EXPECT_EQ (pack, GTK_PACK_END);
		EXPECT_FALSE (expand);
		EXPECT_EQ (padding, 4u);
	}
	ASSERT_TRUE (program_fixture::wait_for ([&] { return remain.get_mapped () && peak.get_mapped (); }, 5000));
	EXPECT_LT (remain.get_allocation ().get_x (), peak.get_allocation ().get_x ());
	EXPECT_GE (peak.get_allocation ().get_x () + peak.get_allocation ().get_width (), hbox->get_allocation ().get_x () + hbox->get_allocation ().get_width () - 8)
	        << "at the right edge";

	Gtk::Table* table = dynamic_cast<Gtk::Table*> (_page->rec_all_button ().get_parent ());
	ASSERT_NE (table, nullptr);
	struct Cell {
		std::string text;
		guint left, right, top, bottom;
		bool fills;
	} cells[] = {
		{ "Discard Last Take", 0, 2, 1, 2, false },
		{ "All", 3, 4, 1, 2, true },
		{ "None", 4, 5, 1, 2, true },
		{ "Auto-Input", 6, 8, 0, 1, false },
		{ "All In", 6, 7, 1, 2, false },
		{ "All Disk", 7, 8, 1, 2, false },
		{ "New Playlist for All Tracks", 9, 11, 0, 1, false },
		{ "New Playlist for Rec-Armed", 9, 11, 1, 2, false },
		{ "Arm Tracks:", 3, 5, 0, 1, true },
	};
	std::map<std::string, Gtk::Widget*> by_text;
	for (Gtk::Widget* c : table->get_children ()) {
		if (auto* b = dynamic_cast<VelmorWidgets::VelmorButton*> (c)) {
			by_text[b->get_text ()] = c;
		} else if (auto* l = dynamic_cast<Gtk::Label*> (c)) {
			by_text[l->get_text ()] = c;
		}
	}
	EXPECT_EQ (by_text.count ("Reset Peak Hold"), 0u) << "not in the grid";
	for (Cell const& c : cells) {
		ASSERT_EQ (by_text.count (c.text), 1u) << c.text;
		guint l, r, t, b;
		GtkAttachOptions yopt;
		gtk_container_child_get (GTK_CONTAINER (table->gobj ()), by_text[c.text]->gobj (), "left-attach", &l, "right-attach", &r, "top-attach", &t, "bottom-attach", &b, "y-options", &yopt, NULL);
		EXPECT_EQ ((std::vector<guint>{ l, r, t, b }), (std::vector<guint>{ c.left, c.right, c.top, c.bottom })) << c.text;
		EXPECT_EQ ((yopt & GTK_FILL) != 0, c.fills) << c.text;
	}
	for (Gtk::Widget* w : { (Gtk::Widget*) &_page->duration_info_box (), (Gtk::Widget*) &_page->xrun_info_box () }) {
		guint l, t;
		gtk_container_child_get (GTK_CONTAINER (table->gobj ()), w->gobj (), "left-attach", &l, "top-attach", &t, NULL);
		EXPECT_EQ (t, 0u);
		EXPECT_LE (l, 1u);
	}
}

/* the remaining time is the free space of the session's disk, in samples of
 * the session's file format, shared by the input channels of the armed
 * tracks */
TEST_F (RecorderPage, RemainingTimeAgreesWithTheFreeSpace)
{
	std::shared_ptr<AudioTrack> st1 = add_track ("Stereo 1", 2);
	std::shared_ptr<AudioTrack> st2 = add_track ("Stereo 2", 2);
	std::shared_ptr<AudioTrack> mono = add_track ("Mono", 1);
	RemainInfoBox& box (_page->remain_info_box ());

	struct Case {
		SampleFormat format;
		int bytes;
		std::vector<std::shared_ptr<AudioTrack>> armed;
		uint32_t streams;
	} cases[] = {
		{ FormatFloat, 4, {}, 0 },
		{ FormatFloat, 4, { mono }, 1 },
		{ FormatInt24, 3, { st1, mono }, 3 },
		{ FormatInt16, 2, { st1, st2, mono }, 5 },
	};
	for (auto const& c : cases) {
		session->config.set_native_file_data_format (c.format);
		for (auto const& t : { st1, st2, mono }) {
			const bool armed = std::find (c.armed.begin (), c.armed.end (), t) != c.armed.end ();
			t->rec_enable_control ()->set_value (armed ? 1 : 0, ZELT::Controllable::NoGroup);
		}
		program_fixture::wait_for ([] { return false; }, 50);
		/* the figure the page shows, from what the disk says at the time */
		std::string want;
		auto expected = [&] () {
			struct statvfs st;
			if (statvfs (session->session_directory ().sound_path ().c_str (), &st) != 0) {
				return std::string ("no disk");
			}
			const long double samples = (long double) st.f_bavail * st.f_frsize / c.bytes;
			bool alert = false;
			return RemainInfoBox::remain_text (samples >= (long double) max_samplepos ? max_samplepos : (samplecnt_t) samples, c.streams, session->sample_rate (), false, alert);
		};
		EXPECT_TRUE (program_fixture::wait_for ([&] {
			box.update ();
			want = expected ();
			return box.armed_stream_count () == c.streams && box.value_text () == want;
		}, 5000)) << "streams " << box.armed_stream_count () << " of " << c.streams << ", shown '" << box.value_text () << "', wanted '" << want << "'";
	}
	session->config.set_native_file_data_format (FormatFloat);
}

/* a tab for every run of rows of one group, as tall as its rows; a row's
 * route belongs to the tab its middle lies in; a click switches the group */
TEST_F (RecorderPage, GroupTabsSpanTheirGroupsRows)
{
	RouteGroup* a = session->new_route_group ("Drums");
	RouteGroup* b = session->new_route_group ("Vox");
	ASSERT_TRUE (a && b);
	std::shared_ptr<AudioTrack> t[5];
	for (int i = 0; i < 5; ++i) {
		t[i] = add_track ("G" + std::to_string (i + 1));
	}
	a->add (t[0]);
	a->add (t[1]);
	b->add (t[3]);
	b->add (t[4]);
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		std::list<TrackRecordAxis*> v = _page->visible_recorders ();
		return v.size () == 5 && v.back ()->get_height () > 1;
	}, 5000));
	std::vector<int> h;
	for (TrackRecordAxis* ra : _page->visible_recorders ()) {
		h.push_back (ra->get_height ());
	}
	GroupTabs::TabList const computed = _page->group_tabs ().compute_tabs ();
	std::vector<GroupTabs::Tab> const tabs (computed.begin (), computed.end ());
	ASSERT_EQ (tabs.size (), 2u);
	EXPECT_EQ (tabs[0].group, a);
	EXPECT_DOUBLE_EQ (tabs[0].start, 0);
	EXPECT_DOUBLE_EQ (tabs[0].end, h[0] + h[1]);
	EXPECT_EQ (tabs[1].group, b);
	EXPECT_DOUBLE_EQ (tabs[1].start, h[0] + h[1] + h[2]);
	EXPECT_DOUBLE_EQ (tabs[1].end, h[0] + h[1] + h[2] + h[3] + h[4]);
	RouteList const covered = _page->group_tabs ().routes_for_tab (&tabs[1]);
	std::vector<std::shared_ptr<Route>> const under (covered.begin (), covered.end ());
	ASSERT_EQ (under.size (), 2u);
	EXPECT_EQ (under[0], t[3]);
	EXPECT_EQ (under[1], t[4]);

	/* a click on a tab switches its group off */
	ASSERT_TRUE (a->is_active ());
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.window = _page->group_tabs ().get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.button = 1;
	ev.x = 2;
	ev.y = (tabs[0].start + tabs[0].end) / 2;
	EXPECT_TRUE (gtk_widget_event (GTK_WIDGET (_page->group_tabs ().gobj ()), (GdkEvent*) &ev));
	ev.type = GDK_BUTTON_RELEASE;
	EXPECT_TRUE (gtk_widget_event (GTK_WIDGET (_page->group_tabs ().gobj ()), (GdkEvent*) &ev));
	EXPECT_FALSE (a->is_active ());
	EXPECT_TRUE (b->is_active ());
	a->set_active (true, nullptr);
	session->remove_route_group (a);
	session->remove_route_group (b);
}

/* A drag down the group tabs where no tab is makes a group of the rows whose
 * middles it covers, named in the group dialog; a drag of a tab's lower end
 * gives the group the row it then covers too, and a drag that ends where it
 * began is a click. The context menu offers the group's entries. */
TEST_F (RecorderPage, DraggingTheGroupTabsMakesAndResizesGroups)
{
	std::shared_ptr<AudioTrack> t[4];
	for (int i = 0; i < 4; ++i) {
		t[i] = add_track ("D" + std::to_string (i + 1));
	}
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		std::list<TrackRecordAxis*> v = _page->visible_recorders ();
		return v.size () == 4 && v.back ()->get_height () > 1 && _page->group_tabs ().get_mapped ();
	}, 5000));
	std::vector<int> y { 0 };
	for (TrackRecordAxis* ra : _page->visible_recorders ()) {
		y.push_back (y.back () + ra->get_height ());
	}
	RecorderGroupTabs& tabs = _page->group_tabs ();
	auto send = [&tabs] (GdkEventType type, double yy, guint button = 1) { return test_support::send_pointer (tabs, type, 2, yy, button); };
	auto drag = [&] (double from, double to) {
		send (GDK_BUTTON_PRESS, from);
		for (int i = 1; i <= 4; ++i) {
			send (GDK_MOTION_NOTIFY, from + (to - from) * i / 4);
		}
		EXPECT_NE (tabs.dragging (), nullptr);
		send (GDK_BUTTON_RELEASE, to);
		EXPECT_EQ (tabs.dragging (), nullptr);
	};
	/* the group dialog, answered as a user does: a name and OK */
	int dialogs = 0;
	sigc::connection answer = Glib::signal_timeout ().connect ([&dialogs] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			RouteGroupDialog* d = dynamic_cast<RouteGroupDialog*> (w);
			if (d && d->get_visible ()) {
				d->name_entry ().set_text ("Takes");
				d->response (Gtk::RESPONSE_OK);
				++dialogs;
			}
		}
		return true;
	}, 20);

	/* from above the first row's middle to below the second's: those two */
	drag (y[0] + 2, y[2] - 2);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return dialogs == 1 && t[0]->route_group (); }, 3000));
	EXPECT_EQ (dialogs, 1);
	RouteGroup* g = t[0]->route_group ();
	ASSERT_NE (g, nullptr) << "the new group";
	EXPECT_EQ (g->name (), "Takes");
	EXPECT_EQ (t[1]->route_group (), g);
	EXPECT_EQ (t[2]->route_group (), nullptr);
	EXPECT_EQ (t[3]->route_group (), nullptr);

	/* the tab's lower end dragged to the end of the third row */
	ASSERT_TRUE (program_fixture::wait_for ([&] { return tabs.compute_tabs ().size () == 1; }, 3000));
	GroupTabs::TabList v = tabs.compute_tabs ();
	drag (v.front ().end - 2, y[3]);
	EXPECT_EQ (t[2]->route_group (), g);
	EXPECT_EQ (t[3]->route_group (), nullptr);
	/* and its upper end below the first row's middle: the first row leaves */
	v = tabs.compute_tabs ();
	ASSERT_EQ (v.size (), 1u);
	drag (v.front ().start + 1, (y[0] + y[1]) / 2 + 2);
	EXPECT_EQ (t[0]->route_group (), nullptr);
	EXPECT_EQ (t[1]->route_group (), g);
	EXPECT_TRUE (g->is_active ()) << "a drag is not a click";
	EXPECT_EQ (dialogs, 1) << "only a new tab asks";
	answer.disconnect ();

	/* the context menu, on the tab and beside it */
	std::vector<std::string> labels;
	for (Gtk::MenuItem& i : tabs.get_menu (g, true)->items ()) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
		labels.push_back (l ? std::string (l->get_text ()) : std::string ());
	}
	for (char const* expected : { "Edit Group...", "Collect Group", "Remove Group", "Create New Group From...", "Enable All Groups", "Disable All Groups" }) {
		EXPECT_NE (std::find (labels.begin (), labels.end (), expected), labels.end ()) << expected;
	}
	labels.clear ();
	for (Gtk::MenuItem& i : tabs.get_menu (nullptr, true)->items ()) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
		labels.push_back (l ? std::string (l->get_text ()) : std::string ());
	}
	EXPECT_EQ (std::find (labels.begin (), labels.end (), "Remove Group"), labels.end ()) << "no group: nothing to remove";
	session->remove_route_group (g);
}

/* the "+" of an input makes one track at the end, fed by that input: audio
 * for an audio port, MIDI (always strict I/O) for a MIDI port */
TEST_F (RecorderPage, ANewTrackForAnInputIsFedByIt)
{
	const size_t before = session->get_tracks ()->size ();
	ASSERT_TRUE (_page->create_track_for_port (DataType::AUDIO, capture (1), "From two"));
	std::shared_ptr<RouteList> tracks = session->get_tracks ();
	ASSERT_EQ (tracks->size (), before + 1);
	std::shared_ptr<Route> audio;
	for (auto const& r : *tracks) {
		if (r->name () == "From two") {
			audio = r;
		}
	}
	ASSERT_TRUE (audio);
	_tracks.push_back (std::dynamic_pointer_cast<AudioTrack> (audio));
	EXPECT_EQ (audio->input ()->n_ports ().n_audio (), 1u);
	EXPECT_TRUE (audio->input ()->connected_to (capture (1)));
	EXPECT_GE (audio->output ()->n_ports ().n_audio (), 2u);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return row (capture (1))->n_connections () == 1 && row_of (audio); }, 5000));
	EXPECT_EQ (_page->visible_recorders ().back ()->route (), audio) << "the new track comes last";

	PortManager::MIDIInputPorts const midi = AudioEngine::instance ()->midi_input_ports ();
	if (midi.empty ()) {
		return;
	}
	const std::string mp = midi.begin ()->first;
	ASSERT_TRUE (_page->create_track_for_port (DataType::MIDI, mp, "Keys"));
	std::shared_ptr<Route> keys;
	std::shared_ptr<RouteList> now = session->get_tracks ();
	for (auto const& r : *now) {
		if (r->name () == "Keys") {
			keys = r;
		}
	}
	ASSERT_TRUE (keys);
	EXPECT_TRUE (keys->strict_io ());
	EXPECT_TRUE (keys->input ()->connected_to (mp));
	std::shared_ptr<RouteList> rl (new RouteList);
	rl->push_back (keys);
	session->remove_routes (rl);
}

/* the "+" of an input row asks for the new track's name in a dialog without
 * a separator, placed where the option puts the program's dialogs; Cancel
 * makes nothing, OK makes the named track fed by that input */
TEST_F (RecorderPage, TheAddTrackButtonsDialogNamesTheTrackAndIsPlacedLikeTheOtherDialogs)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	Gtk::WindowPosition const was = ui.get_default_window_position ();
	ui.set_default_window_position (Gtk::WIN_POS_CENTER);
	RecorderUI::InputPort* r = row (capture (2));
	ASSERT_NE (r, nullptr);
	/* the pointer in a corner, where a dialog placed at the pointer would go */
	Glib::RefPtr<Gdk::Display> const display = Gdk::Display::get_default ();
	Glib::RefPtr<Gdk::Screen> const screen = display->get_default_screen ();
	gdk_display_warp_pointer (display->gobj (), screen->gobj (), 5, 5);
	program_fixture::iterate_for (50);

	struct Case {
		char const* what;
		int response;
		char const* typed;
	} const cases[] = {
		{ "Cancel", Gtk::RESPONSE_CANCEL, "Not made" },
		{ "OK", Gtk::RESPONSE_OK, "Through the dialog" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::string title, initial;
		bool separator = true;
		int centre_x = -1, centre_y = -1;
		answer_next<VelmorDialog> ([&, c] (VelmorDialog& d) {
			title = d.get_title ();
			separator = d.get_has_separator ();
			int x, y, w, h;
			d.get_position (x, y);
			d.get_size (w, h);
			centre_x = x + w / 2;
			centre_y = y + h / 2;
			if (Gtk::Entry* e = test_support::find_descendant<Gtk::Entry> (*d.get_vbox ())) {
				initial = e->get_text ();
				e->set_text (c.typed);
			}
			return c.response;
		});
		size_t const before = session->get_tracks ()->size ();
		send_button (r->add_button (), GDK_BUTTON_PRESS, 1);
		send_button (r->add_button (), GDK_BUTTON_RELEASE, 1);
		EXPECT_EQ (title, "Create track for input");
		EXPECT_FALSE (separator);
		EXPECT_NEAR (centre_x, screen->get_width () / 2, 2) << "the dialog is not centred as the option asks";
		EXPECT_NEAR (centre_y, screen->get_height () / 2, 2) << "the dialog is not centred as the option asks";
		std::string const pretty = AudioEngine::instance ()->get_pretty_name_by_name (capture (2));
		EXPECT_EQ (initial, pretty.empty () ? capture (2) : pretty) << "the name starts as the port's";
		std::shared_ptr<Route> made;
		std::shared_ptr<RouteList> const tracks = session->get_tracks ();
		for (auto const& t : *tracks) {
			if (t->name () == c.typed) {
				made = t;
			}
		}
		if (c.response == Gtk::RESPONSE_OK) {
			ASSERT_TRUE (made);
			EXPECT_EQ (session->get_tracks ()->size (), before + 1);
			EXPECT_TRUE (made->input ()->connected_to (capture (2)));
			std::shared_ptr<RouteList> rl (new RouteList);
			rl->push_back (made);
			session->remove_routes (rl);
		} else {
			EXPECT_FALSE (made);
			EXPECT_EQ (session->get_tracks ()->size (), before);
		}
	}
	ui.set_default_window_position (was);
}

/* an I/O plug-in's inputs get rows of their own; when it goes, its rows
 * go and the other meters keep moving */
TEST_F (RecorderPage, RemovingAnIOPluginKeepsTheOtherMetersMoving)
{
	PluginManager& pm (PluginManager::instance ());
	PluginInfoPtr info = pm.find_plugin (LV2, "urn:praxel:lv2/lv2/vq-eq/mono");
	if (!info) {
		pm.refresh ();
		info = pm.find_plugin (LV2, "urn:praxel:lv2/lv2/vq-eq/mono");
	}
	ASSERT_TRUE (info) << "the build tree's mono EQ (LV2_PATH)";
	PluginPtr p = info->load (*session);
	ASSERT_TRUE (p);
	std::shared_ptr<IOPlug> io (new IOPlug (*session, p, true));
	ASSERT_TRUE (session->load_io_plugin (io));
	io->input ()->audio (0)->connect (capture (0));
	const std::string out = io->output ()->audio (0)->full_name ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return row (out) != nullptr; }, 5000)) << "no row for " << out;
	EXPECT_TRUE (row (out)->ioplug ());
	EXPECT_EQ (row (out)->frame_label (), "I/O Plugin Audio 1");
	EXPECT_FALSE (row (out)->monitor_button ().is_sensitive ()) << "no listen to a plug-in's port";

	dummy ()->set_generator (0, DummyBackend::SineWave, 1000.f, 0.5f);
	dummy ()->set_generator (1, DummyBackend::SineWave, 1000.f, 0.5f);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return row (out)->monitor ().audio_bar ()->get_level () > 0.5f; }, 5000))
	        << "the plug-in's output meter";
	ASSERT_TRUE (session->unload_io_plugin (io));
	io.reset ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return row (out) == nullptr; }, 5000)) << "its row stayed";
	EXPECT_TRUE (_page->updating ()) << "the refresh stopped";
	/* the others keep moving: capture 2 silenced, then its bar falls */
	RecorderUI::InputPort* r2 = row (capture (1));
	ASSERT_NE (r2, nullptr);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return r2->monitor ().audio_bar ()->get_level () > 0.5f; }, 5000));
	dummy ()->set_generator (1, DummyBackend::Silence);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return r2->monitor ().audio_bar ()->get_level () < 0.3f; }, 5000));
}

/* a custom port name is shown data only: the row shows it after the
 * engine's notice, a name with a line break or an escape is refused, and
 * an empty one brings the port's own name back */
TEST_F (RecorderPage, ACustomPortNameIsShownAndControlCharactersRefused)
{
	AudioEngine* e = AudioEngine::instance ();
	RecorderUI::InputPort* r = row (capture (2));
	ASSERT_NE (r, nullptr);
	ASSERT_TRUE (e->set_port_pretty_name (capture (2), "Vocal Mic"));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return r->name_button ().get_text () == "Vocal Mic"; }, 3000)) << r->name_button ().get_text ();
	for (char const* bad : { "Two\nLines", "Esc\x1b[31m", "Tab\tbed" }) {
		EXPECT_FALSE (e->set_port_pretty_name (capture (2), bad)) << bad;
	}
	EXPECT_EQ (e->get_pretty_name_by_name (capture (2)), "Vocal Mic");
	/* the port itself keeps its name: connections still find it */
	EXPECT_TRUE (e->port_is_physical (capture (2)));
	ASSERT_TRUE (e->set_port_pretty_name (capture (2), ""));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return r->name_button ().get_text () != "Vocal Mic"; }, 3000));
	EXPECT_EQ (r->name_button ().get_text (), e->get_pretty_name_by_name (capture (2)).empty () ? capture (2) : e->get_pretty_name_by_name (capture (2)));
}

/* "All" and "None" arm and disarm every track; the page's undo and redo
 * (and the alternate redo) step the session's own history */
TEST_F (RecorderPage, AllAndNoneArmTheTracksAndUndoRedoStepTheSession)
{
	std::vector<std::shared_ptr<AudioTrack>> t = { add_track ("Arm 1"), add_track ("Arm 2"), add_track ("Arm 3") };
	auto armed = [&] (bool yn) {
		for (auto const& x : t) {
			if ((x->rec_enable_control ()->get_value () != 0) != yn) {
				return false;
			}
		}
		return true;
	};
	ASSERT_TRUE (program_fixture::wait_for ([&] { return row_of (t.back ()) != nullptr; }, 5000));
	ASSERT_TRUE (_page->rec_all_button ().is_sensitive ());
	send_button (_page->rec_all_button (), GDK_BUTTON_PRESS, 1);
	send_button (_page->rec_all_button (), GDK_BUTTON_RELEASE, 1);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return armed (true); }, 3000)) << "\"All\" arms every track";
	send_button (_page->rec_none_button (), GDK_BUTTON_PRESS, 1);
	send_button (_page->rec_none_button (), GDK_BUTTON_RELEASE, 1);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return armed (false); }, 3000)) << "\"None\" disarms them";

	/* one undoable step in the session's history: a marker added */
	Locations* locs = session->locations ();
	auto has_marker = [locs] () {
		for (Location const* l : locs->list ()) {
			if (l->name () == "Undo Mark") {
				return true;
			}
		}
		return false;
	};
	session->begin_reversible_command ("add marker");
	XMLNode& before = locs->get_state ();
	locs->add (new Location (*session, Temporal::timepos_t (48000), Temporal::timepos_t (48000), "Undo Mark", Location::IsMark), true);
	XMLNode& after = locs->get_state ();
	session->add_command (new ZELT::MementoCommand<Locations> (*locs, &before, &after));
	session->commit_reversible_command ();
	ASSERT_TRUE (has_marker ());
	struct Step {
		char const* action;
		bool marker;
	} const steps[] = { { "rec-undo", false }, { "rec-redo", true }, { "rec-undo", false }, { "alternate-rec-redo", true }, { "rec-redo", true } };
	for (Step const& st : steps) {
		SCOPED_TRACE (st.action);
		ASSERT_TRUE (ActionManager::do_action ("Recorder", st.action));
		EXPECT_EQ (has_marker (), st.marker);
	}
	ASSERT_TRUE (ActionManager::do_action ("Recorder", "rec-undo"));
	EXPECT_FALSE (has_marker ());
}

/* a MIDI input's row shows what the engine receives on it: the activity of
 * the message's channel and the message in its list; it has no listen
 * button, and a listen notice leaves it alone */
TEST_F (RecorderPage, AMidiInputsRowShowsWhatArrives)
{
	std::vector<std::string> midi;
	AudioEngine::instance ()->get_physical_inputs (DataType::MIDI, midi);
	ASSERT_FALSE (midi.empty ()) << "the dummy backend's MIDI input";
	RecorderUI::InputPort* r = row (midi[0]);
	ASSERT_NE (r, nullptr);
	EXPECT_EQ (r->data_type (), DataType::MIDI);
	EXPECT_EQ (r->monitor_button ().get_parent (), nullptr) << "no listen button on a MIDI row";
	EXPECT_EQ (r->frame_label (), "MIDI Input 1");
	InputPortMonitor::EventMeter* meter = r->monitor ().event_meter ();
	InputPortMonitor::EventMonitor* list = r->monitor ().event_monitor ();
	ASSERT_TRUE (meter && list);
	EXPECT_EQ (meter->value (2), 0.f);

	uint8_t const note_on[] = { 0x92, 60, 100 }; /* channel 3 */
	for (int i = 0; i < 3; ++i) {
		dummy ()->inject_midi (0, note_on, sizeof (note_on));
		program_fixture::iterate_for (30);
	}
	EXPECT_TRUE (program_fixture::wait_for ([&] { return meter->value (2) > 0.f; }, 3000)) << "channel 3 lights";
	EXPECT_EQ (meter->value (5), 0.f) << "channel 6 stays dark";
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !list->events ().empty (); }, 3000)) << "the message is listed";
	if (!list->events ().empty ()) {
		EXPECT_EQ (list->events ().back ().data[0], 0x92);
		EXPECT_EQ (list->events ().back ().data[1], 60);
	}
	r->update_monitorstate (true);
	EXPECT_FALSE (r->monitor_button ().get_active ());
}

/* a click on an input's name opens "Customize port name": OK sets the name
 * typed (without the blanks around it), "Remove" takes it away, closing the
 * dialog changes nothing */
TEST_F (RecorderPage, TheNameDialogSetsAndRemovesACustomName)
{
	AudioEngine* e = AudioEngine::instance ();
	RecorderUI::InputPort* r = row (capture (3));
	ASSERT_NE (r, nullptr);
	std::string title, initial;
	struct Case {
		char const* what;
		int response;
		char const* typed;
		char const* want; /* the custom name after it; null: the port's own name shown */
	} const cases[] = {
		{ "OK", Gtk::RESPONSE_ACCEPT, "  Kick In  ", "Kick In" },
		{ "closed", Gtk::RESPONSE_DELETE_EVENT, "Snare", "Kick In" },
		{ "Remove", Gtk::RESPONSE_NO, "ignored", nullptr },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		answer_next<VelmorWidgets::Prompter> ([&title, &initial, c] (VelmorWidgets::Prompter& p) {
			title = p.get_title ();
			initial = p.entry ().get_text ();
			p.entry ().set_text (c.typed);
			return c.response;
		});
		send_button (r->name_button (), GDK_BUTTON_PRESS, 1);
		send_button (r->name_button (), GDK_BUTTON_RELEASE, 1);
		EXPECT_EQ (title, "Customize port name");
		if (c.want) {
			EXPECT_EQ (e->get_pretty_name_by_name (capture (3)), c.want);
			EXPECT_TRUE (program_fixture::wait_for ([&] { return r->name_button ().get_text () == c.want; }, 3000)) << r->name_button ().get_text ();
		} else {
			EXPECT_EQ (initial, "Kick In") << "the dialog starts from the custom name";
			EXPECT_TRUE (program_fixture::wait_for ([&] { return r->name_button ().get_text () != "Kick In"; }, 3000));
			std::string const pretty = e->get_pretty_name_by_name (capture (3));
			EXPECT_EQ (r->name_button ().get_text (), pretty.empty () ? capture (3) : pretty);
		}
	}
}

/* the option "input-meter-layout" builds the area again, vertical cells or
 * horizontal rows (automatic: vertical from 17 inputs on); an input the
 * engine reports gone loses its row and comes back when reported again */
TEST_F (RecorderPage, TheLayoutOptionAndPortsComingAndGoingRebuildTheArea)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	InputMeterLayout const saved = ui.get_input_meter_layout ();
	size_t const n = _page->input_ports ().size ();
	struct Case {
		InputMeterLayout layout;
		bool vertical;
	} const cases[] = { { LayoutHorizontal, false }, { LayoutVertical, true }, { LayoutAutomatic, n >= 17 }, { LayoutHorizontal, false } };
	for (Case const& c : cases) {
		SCOPED_TRACE ((int) c.layout);
		std::weak_ptr<RecorderUI::InputPort> old = _page->input_ports ().at (capture (0));
		ui.set_input_meter_layout (c.layout);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return old.expired () && row (capture (0)); }, 3000)) << "the rows were made again";
		EXPECT_EQ (_page->vertical_input_ports (), c.vertical);
		EXPECT_EQ (_page->input_ports ().size (), n);
		EXPECT_TRUE (_page->updating ());
	}
	ui.set_input_meter_layout (saved);
	program_fixture::iterate_for (50);

	std::string const gone = capture (1);
	AudioEngine::instance ()->PhysInputChanged (DataType::AUDIO, std::vector<std::string> { gone }, false);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return row (gone) == nullptr; }, 3000));
	EXPECT_EQ (_page->input_ports ().size (), n - 1);
	EXPECT_EQ (row (capture (2))->frame_label (), "Audio Input 2") << "the labels count the rows there are";
	EXPECT_TRUE (_page->updating ());
	AudioEngine::instance ()->PhysInputChanged (DataType::AUDIO, std::vector<std::string> { gone }, true);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return row (gone) != nullptr; }, 3000));
	EXPECT_EQ (_page->input_ports ().size (), n);
	EXPECT_EQ (row (gone)->frame_label (), "Audio Input 2");
	EXPECT_EQ (row (capture (2))->frame_label (), "Audio Input 3");
	/* its meter moves */
	dummy ()->set_generator (1, DummyBackend::SineWave, 1000.f, 0.5f);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return row (gone)->monitor ().audio_bar ()->get_level () > 0.5f; }, 5000));
}

/* a click on the ruler moves the playhead to the time under the pointer,
 * measured over the ruler's whole width; while recording it does nothing */
TEST_F (RecorderPage, AClickOnTheRulerLocates)
{
	/* a short take gives the page its span */
	std::shared_ptr<AudioTrack> t = add_track ("Ruler");
	t->input ()->audio (0)->connect (capture (0));
	dummy ()->set_generator (0, DummyBackend::SineWave, 440.f, 0.25f);
	t->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	session->maybe_enable_record ();
	session->request_roll ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->actively_recording () && session->capture_duration () > session->sample_rate () / 4; }, 5000));
	RecorderUI::RecRuler& ruler = _page->ruler ();
	auto click_at = [&ruler] (double f) {
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.window = ruler.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.x = ruler.get_width () * f;
		ev.y = ruler.get_height () / 2.0;
		ev.button = 1;
		ev.time = GDK_CURRENT_TIME;
		return (bool) gtk_widget_event (GTK_WIDGET (ruler.gobj ()), (GdkEvent*) &ev);
	};
	/* while recording a click is ignored: the take goes on */
	ASSERT_TRUE (program_fixture::wait_for ([&] { return ruler.get_mapped () && ruler.get_width () > 100; }, 5000));
	samplepos_t const rolling_at = session->transport_sample ();
	EXPECT_FALSE (click_at (0.9));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () > rolling_at + session->sample_rate () / 10; }, 3000));
	EXPECT_TRUE (session->actively_recording ());
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 5000));
	session->disable_record (false);
	t->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);

	ASSERT_TRUE (program_fixture::wait_for ([&] { return ruler.get_mapped () && ruler.get_width () > 100 && ruler.end () > ruler.start (); }, 5000))
	        << ruler.get_width () << " wide, from " << ruler.start () << " to " << ruler.end ();
	int const w = ruler.get_width ();
	for (double f : { 0.5, 0.25, 0.9, 0.0 }) {
		SCOPED_TRACE (f);
		samplepos_t const want = ruler.start () + (samplepos_t) ((w * f) * (double) (ruler.end () - ruler.start ()) / w);
		EXPECT_TRUE (click_at (f));
		EXPECT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () == want; }, 3000)) << session->transport_sample () << " for " << want;
	}
}

/* renaming a track in place: a double click on its name opens the entry
 * with the name; Tab renames and moves to the next row, Escape drops what
 * was typed, Return renames; an armed track says it cannot be renamed */
TEST_F (RecorderPage, TrackNamesAreEditedInPlace)
{
	std::shared_ptr<AudioTrack> a = add_track ("Name A");
	std::shared_ptr<AudioTrack> b = add_track ("Name B");
	TrackRecordAxis* ra = nullptr;
	TrackRecordAxis* rb = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (ra = row_of (a)) && (rb = row_of (b)) && ra->name_box ().get_mapped () && rb->name_box ().get_mapped (); }, 5000));
	auto double_click = [] (TrackRecordAxis* r) {
		send_button (r->name_box (), GDK_BUTTON_PRESS, 1);
		send_button (r->name_box (), GDK_2BUTTON_PRESS, 1);
		send_button (r->name_box (), GDK_BUTTON_RELEASE, 1);
		program_fixture::iterate_for (20);
	};

	/* the entry takes the name's place at the name's width: the row's
	 * name column neither widens nor narrows while renaming */
	const int label_width = ra->name_label.size_request ().width;
	const int box_width = ra->name_box ().get_width ();
	ASSERT_GT (label_width, 1);
	double_click (ra);
	ASSERT_TRUE (ra->renaming ());
	EXPECT_EQ (ra->name_entry ().size_request ().width, label_width);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return ra->name_entry ().get_mapped (); }, 3000));
	program_fixture::iterate_for (50);
	EXPECT_EQ (ra->name_box ().get_width (), box_width) << "the name column changed its width";
	EXPECT_EQ (ra->name_entry ().get_text (), "Name A");
	ra->name_entry ().set_text ("Lead Vox");
	send_key (ra->name_entry (), GDK_Tab);
	EXPECT_FALSE (ra->renaming ());
	EXPECT_EQ (a->name (), "Lead Vox");
	EXPECT_TRUE (rb->renaming ()) << "Tab goes on to the next row";
	rb->name_entry ().set_text ("Dropped");
	send_key (rb->name_entry (), GDK_Escape);
	EXPECT_FALSE (rb->renaming ());
	EXPECT_EQ (b->name (), "Name B");

	double_click (rb);
	ASSERT_TRUE (rb->renaming ());
	rb->name_entry ().set_text ("Backing Vox");
	send_key (rb->name_entry (), GDK_Return);
	EXPECT_FALSE (rb->renaming ());
	EXPECT_EQ (b->name (), "Backing Vox");
	EXPECT_TRUE (program_fixture::wait_for ([&] { return rb->name () == "Backing Vox"; }, 3000));

	/* armed: the message instead of the entry, an information (nothing
	 * failed) with one OK to answer */
	a->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	std::string said;
	Gtk::MessageType type = Gtk::MESSAGE_OTHER;
	size_t buttons = 0;
	bool ok_button = false;
	answer_next<Gtk::MessageDialog> ([&] (Gtk::MessageDialog& d) {
		said = d.property_text ().get_value ();
		type = d.property_message_type ().get_value ();
		buttons = d.get_action_area ()->get_children ().size ();
		ok_button = gtk_dialog_get_widget_for_response (GTK_DIALOG (d.gobj ()), GTK_RESPONSE_OK) != nullptr;
		return Gtk::RESPONSE_OK;
	});
	double_click (ra);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !said.empty (); }, 3000));
	EXPECT_EQ (said, "Inactive and record-armed tracks cannot be renamed");
	EXPECT_EQ (type, Gtk::MESSAGE_INFO);
	EXPECT_EQ (buttons, 1u);
	EXPECT_TRUE (ok_button);
	EXPECT_FALSE (ra->renaming ());
	a->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
}

/* Under the entry's modal grab a press anywhere in the program reaches the
 * entry: inside the name it edits on, elsewhere it applies the name. And
 * the names ellipsize as the option says, at once. */
TEST_F (RecorderPage, ARenameEndsOnAClickElsewhereAndNamesFollowTheEllipsizeOption)
{
	std::shared_ptr<AudioTrack> a = add_track ("Click A");
	std::shared_ptr<AudioTrack> b = add_track ("Click B");
	TrackRecordAxis* ra = nullptr;
	TrackRecordAxis* rb = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (ra = row_of (a)) && (rb = row_of (b)) && ra->name_box ().get_mapped () && rb->name_box ().get_mapped (); }, 5000));
	/* a press of the first button on a widget, sent through the toolkit's
	 * event handling as the server's would be (the grab decides who gets it) */
	auto press_on = [] (Gtk::Widget& w) {
		Glib::RefPtr<Gdk::Window> win = w.get_window ();
		ASSERT_TRUE (win);
		int ox = 0, oy = 0;
		win->get_origin (ox, oy);
		Gtk::Allocation const al = w.get_allocation ();
		/* coordinates in the widget's own window, or in its parent's */
		const bool own = w.get_has_window ();
		GdkEventButton ev = {};
		ev.window = win->gobj ();
		ev.send_event = TRUE;
		ev.x = (own ? 0 : al.get_x ()) + al.get_width () / 2.0;
		ev.y = (own ? 0 : al.get_y ()) + al.get_height () / 2.0;
		ev.x_root = ox + ev.x;
		ev.y_root = oy + ev.y;
		ev.button = 1;
		ev.time = GDK_CURRENT_TIME;
		ev.device = gdk_device_get_core_pointer ();
		for (GdkEventType t : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
			ev.type = t;
			GdkEvent* copy = gdk_event_copy ((GdkEvent*) &ev);
			gtk_main_do_event (copy);
			gdk_event_free (copy);
		}
	};

	ASSERT_TRUE (ra->start_rename ());
	program_fixture::iterate_for (20);
	ra->name_entry ().set_text ("Clicked Away");
	press_on (ra->name_entry ());
	EXPECT_TRUE (ra->renaming ()) << "a press in the name itself";
	EXPECT_EQ ("Click A", a->name ());
	press_on (rb->name_box ());
	EXPECT_FALSE (ra->renaming ()) << "a press on another row";
	EXPECT_FALSE (rb->renaming ());
	EXPECT_EQ ("Clicked Away", a->name ());

	UIConfiguration& ui (UIConfiguration::instance ());
	const int32_t was = ui.get_time_axis_name_ellipsize_mode ();
	for (auto const& m : { std::make_pair (-1, Pango::ELLIPSIZE_START), std::make_pair (1, Pango::ELLIPSIZE_END), std::make_pair (0, Pango::ELLIPSIZE_MIDDLE) }) {
		ui.set_time_axis_name_ellipsize_mode (m.first);
		EXPECT_EQ (m.second, ra->name_label.get_ellipsize ()) << m.first;
		EXPECT_EQ (m.second, rb->inactive_label.get_ellipsize ()) << m.first;
	}
	ui.set_time_axis_name_ellipsize_mode (was);
}

/* the track number's right click selects the track and opens its menu,
 * "Rename..." greyed while armed; a left click opens nothing. The playlist
 * button's left click opens the track's playlist menu. */
TEST_F (RecorderPage, NumberAndPlaylistButtonsOpenTheirMenus)
{
	std::shared_ptr<AudioTrack> t = add_track ("Menus");
	TrackRecordAxis* r = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (r = row_of (t)) && r->number_label ().get_mapped (); }, 5000));
	send_button (r->number_label (), GDK_BUTTON_PRESS, 1);
	send_button (r->number_label (), GDK_BUTTON_RELEASE, 1);
	EXPECT_EQ (r->route_ops_menu (), nullptr) << "a left click opens no menu";

	for (bool arm : { false, true }) {
		SCOPED_TRACE (arm);
		t->rec_enable_control ()->set_value (arm ? 1 : 0, ZELT::Controllable::NoGroup);
		session->selection ().clear_stripables ();
		EXPECT_TRUE (send_button (r->number_label (), GDK_BUTTON_PRESS, 3));
		Gtk::Menu* m = r->route_ops_menu ();
		ASSERT_NE (m, nullptr);
		EXPECT_TRUE (session->selection ().selected (t));
		std::vector<std::string> labels;
		Gtk::MenuItem* rename = nullptr;
		for (Gtk::Widget* w : m->get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			labels.push_back (i ? i->get_label () : "?");
			if (i && i->get_label () == "Rename...") {
				rename = i;
			}
		}
		EXPECT_EQ (labels, (std::vector<std::string> { "Color...", "Comments...", "Inputs...", "Outputs...", "", "Rename..." }));
		ASSERT_NE (rename, nullptr);
		EXPECT_EQ (rename->is_sensitive (), !arm);
		m->popdown ();
	}
	t->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);

	EXPECT_TRUE (send_button (r->playlist_button (), GDK_BUTTON_PRESS, 1));
	Gtk::Menu* pm = r->playlist_action_menu ();
	ASSERT_NE (pm, nullptr);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return pm->get_visible (); }, 3000)) << "the playlist menu pops up";
	EXPECT_FALSE (pm->get_children ().empty ());
	pm->popdown ();
	program_fixture::iterate_for (20);
}

/* the peak resets reach the rows they name: all, one route, the routes of a
 * group, or (no group) the ungrouped ones; the track's held maximum goes
 * back to silence */
TEST_F (RecorderPage, PeakResetsReachTheRowsTheyName)
{
	RouteGroup* g = session->new_route_group ("Peaks");
	ASSERT_TRUE (g);
	std::vector<std::shared_ptr<AudioTrack>> t = { add_track ("Peak A"), add_track ("Peak B"), add_track ("Peak C") };
	g->add (t[0]);
	g->add (t[1]);
	for (auto const& x : t) {
		x->input ()->audio (0)->connect (capture (0));
		x->monitoring_control ()->set_value (MonitorInput, ZELT::Controllable::NoGroup);
	}
	ASSERT_TRUE (program_fixture::wait_for ([&] { return row_of (t.back ()) != nullptr; }, 5000));
	auto raise_peaks = [&] () {
		dummy ()->set_generator (0, DummyBackend::SineWave, 1000.f, 0.5f);
		bool ok = program_fixture::wait_for ([&] {
			for (auto const& x : t) {
				if (x->shared_peak_meter ()->max_peak_signal (0) < 0.25f) {
					return false;
				}
			}
			return true;
		}, 3000);
		dummy ()->set_generator (0, DummyBackend::Silence);
		program_fixture::iterate_for (100);
		return ok;
	};
	struct Case {
		char const* what;
		std::function<void ()> reset;
		bool cleared[3];
	} const cases[] = {
		{ "all", [] { VelmorMeter::ResetAllPeakDisplays (); }, { true, true, true } },
		{ "route B", [&] { VelmorMeter::ResetRoutePeakDisplays (t[1].get ()); }, { false, true, false } },
		{ "the group", [&] { VelmorMeter::ResetGroupPeakDisplays (g); }, { true, true, false } },
		{ "no group", [] { VelmorMeter::ResetGroupPeakDisplays (nullptr); }, { false, false, true } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (raise_peaks ());
		c.reset ();
		program_fixture::iterate_for (200);
		for (int i = 0; i < 3; ++i) {
			float const held = t[i]->shared_peak_meter ()->max_peak_signal (0);
			if (c.cleared[i]) {
				EXPECT_LT (held, 0.01f) << t[i]->name ();
			} else {
				EXPECT_GT (held, 0.25f) << t[i]->name ();
			}
		}
	}
	session->remove_route_group (g);
}

/* the group tabs follow the session's "show-group-tabs"; the page's own
 * window is set up once when it is made: its style name, the page's key
 * bindings, its title; a second request finds it as it is */
TEST_F (RecorderPage, GroupTabsFollowTheSessionAndTheOwnWindowIsSetUpOnce)
{
	RecorderGroupTabs& tabs = _page->group_tabs ();
	ASSERT_TRUE (session->config.get_show_group_tabs ());
	EXPECT_TRUE (tabs.get_visible ());
	for (bool shown : { false, true, false, true }) {
		session->config.set_show_group_tabs (shown);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return tabs.get_visible () == shown; }, 3000)) << "shown: " << shown;
	}

	ASSERT_EQ (_page->get (false), nullptr) << "no own window until one is asked for";
	Gtk::Window* w = _page->use_own_window (true);
	ASSERT_NE (w, nullptr);
	EXPECT_EQ (w->get_name (), "RecorderWindow");
	Zedor2ezu::BindingSet const* keys = Zedor2ezu::get_widget_bindings (*w, "velmor-bindings");
	ASSERT_NE (keys, nullptr) << "the page's keys work in its window";
	EXPECT_EQ (*keys, _page->bindings ());
	Zedor2ezu::WindowTitle title ((session->dirty () ? "*" : "") + session->name ());
	title += "Recorder";
	title += Glib::get_application_name ();
	EXPECT_EQ (w->get_title (), title.get_string ());
	/* it opens as large as the main window (within the screen), not at the
	 * page's own size, a strip of inputs over a few rows */
	w->show ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return w->get_mapped (); }, 5000));
	int ww = 0, wh = 0;
	w->get_size (ww, wh);
	int const sw = w->get_screen ()->get_width (), sh = w->get_screen ()->get_height ();
	EXPECT_GE (ww, std::min (1000, sw * 8 / 10 - 1)) << ww << " x " << wh;
	EXPECT_GE (wh, std::min (700, sh * 8 / 10 - 1)) << ww << " x " << wh;

	w->set_name ("changed meanwhile");
	EXPECT_EQ (_page->use_own_window (true), w);
	EXPECT_EQ (w->get_name (), "changed meanwhile") << "the set-up is not repeated";
	w->set_name ("RecorderWindow");
	_page->attach ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return _page->contents ().get_mapped (); }, 5000)) << "back in its tab";
}

/* Window > Detach names each page; a page's own menu says "Detach" */
TEST_F (RecorderPage, TheDetachMenuNamesItsPages)
{
	struct Case {
		char const* path;
		char const* label;
	} const cases[] = {
		{ "/ui/Main/WindowMenu/DetachMenu/detach-editor", "Editor" },
		{ "/ui/Main/WindowMenu/DetachMenu/detach-mixer", "Mixer" },
		{ "/ui/Main/WindowMenu/DetachMenu/detach-recorder", "Recorder" },
		{ "/ui/Main/WindowMenu/DetachMenu/detach-trigger", "Cues" },
		{ "/ui/Main/WindowMenu/DetachMenu/detach-preferences", "Preferences" },
		{ "/ui/recorderTabbableButtonMenu/detach-recorder", "Detach" },
		{ "/ui/editorTabbableButtonMenu/detach-editor", "Detach" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.path);
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget (c.path));
		ASSERT_NE (mi, nullptr);
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (mi->get_child ());
		ASSERT_NE (l, nullptr);
		EXPECT_EQ (l->get_text (), c.label);
	}
}

/* The rows follow the tracks' presentation: a hidden track's row leaves
 * the page and comes back in its place; a new order re-lays the rows; with
 * no row to show the ruler goes, and comes back with the first row. */
TEST_F (RecorderPage, HiddenAndReorderedTracksKeepTheRowsInPresentationOrder)
{
	std::shared_ptr<AudioTrack> a = add_track ("Order A");
	std::shared_ptr<AudioTrack> b = add_track ("Order B");
	std::shared_ptr<AudioTrack> c = add_track ("Order C");
	using Routes = std::vector<std::shared_ptr<Route>>;
	auto shown = [this] () {
		Routes v;
		for (TrackRecordAxis* ra : _page->visible_recorders ()) {
			v.push_back (ra->route ());
		}
		return v;
	};
	/* the rows as packed, top to bottom */
	auto packed = [this, &a] () {
		Routes v;
		TrackRecordAxis* first = row_of (a);
		Gtk::Box* box = first ? dynamic_cast<Gtk::Box*> (first->get_parent ()) : nullptr;
		if (!box) {
			for (TrackRecordAxis* ra : _page->visible_recorders ()) {
				box = dynamic_cast<Gtk::Box*> (ra->get_parent ());
			}
		}
		if (box) {
			for (Gtk::Widget* w : box->get_children ()) {
				if (TrackRecordAxis* ra = dynamic_cast<TrackRecordAxis*> (w)) {
					v.push_back (ra->route ());
				}
			}
		}
		return v;
	};
	ASSERT_TRUE (program_fixture::wait_for ([&] { return shown () == Routes { a, b, c }; }, 5000));
	EXPECT_EQ (packed (), (Routes { a, b, c }));
	EXPECT_TRUE (_page->ruler ().get_visible ());

	struct Step {
		char const* what;
		std::function<void ()> act;
		Routes rows;
		bool ruler;
	} const steps[] = {
		{ "B hidden", [&] { b->presentation_info ().set_hidden (true); }, { a, c }, true },
		{ "B shown again, in its place", [&] { b->presentation_info ().set_hidden (false); }, { a, b, c }, true },
		{ "C moved to the top", [&] { c->set_presentation_order (0); a->set_presentation_order (1); b->set_presentation_order (2); }, { c, a, b }, true },
		{ "A moved below B", [&] { a->set_presentation_order (3); }, { c, b, a }, true },
		{ "all hidden: no ruler", [&] { for (auto const& t : { a, b, c }) t->presentation_info ().set_hidden (true); }, {}, false },
		{ "B back: the ruler too", [&] { b->presentation_info ().set_hidden (false); }, { b }, true },
		{ "all back", [&] { a->presentation_info ().set_hidden (false); c->presentation_info ().set_hidden (false); }, { c, b, a }, true },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		st.act ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return shown () == st.rows && packed () == st.rows; }, 5000))
		        << shown ().size () << " rows shown, " << packed ().size () << " packed";
		EXPECT_EQ (_page->ruler ().get_visible (), st.ruler);
		for (auto const& t : { a, b, c }) {
			bool const listed = std::find (st.rows.begin (), st.rows.end (), t) != st.rows.end ();
			EXPECT_EQ (row_of (t)->get_parent () != nullptr, listed) << t->name ();
		}
	}
}

/* Tab and Shift+Tab in a row's name entry go on to the next or the
 * previous row shown (a hidden row is passed over); at either end of the
 * rows they go nowhere */
TEST_F (RecorderPage, NameEditingMovesAlongTheRowsShown)
{
	std::shared_ptr<AudioTrack> a = add_track ("Along A");
	std::shared_ptr<AudioTrack> b = add_track ("Along B");
	std::shared_ptr<AudioTrack> c = add_track ("Along C");
	TrackRecordAxis *ra = nullptr, *rb = nullptr, *rc = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (ra = row_of (a)) && (rb = row_of (b)) && (rc = row_of (c)) && ra->name_box ().get_mapped () && rc->name_box ().get_mapped (); }, 5000));
	b->presentation_info ().set_hidden (true);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return rb->get_parent () == nullptr; }, 3000));
	struct Case {
		char const* what;
		TrackRecordAxis* from;
		bool forward;
		TrackRecordAxis* to; /* null: no row edits its name */
	} const cases[] = {
		{ "Tab from the first, over the hidden row", ra, true, rc },
		{ "Tab from the last", rc, true, nullptr },
		{ "Shift+Tab from the last, over the hidden row", rc, false, ra },
		{ "Shift+Tab from the first", ra, false, nullptr },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		k.from->start_rename ();
		ASSERT_TRUE (k.from->renaming ());
		send_key (k.from->name_entry (), k.forward ? GDK_Tab : GDK_ISO_Left_Tab, k.forward ? 0 : GDK_SHIFT_MASK);
		EXPECT_FALSE (k.from->renaming ());
		for (TrackRecordAxis* r : { ra, rb, rc }) {
			EXPECT_EQ (r->renaming (), r == k.to) << r->name ();
		}
		if (k.to) {
			send_key (k.to->name_entry (), GDK_Escape);
			EXPECT_FALSE (k.to->renaming ());
		}
	}
	EXPECT_EQ (a->name (), "Along A");
	EXPECT_EQ (c->name (), "Along C");
	b->presentation_info ().set_hidden (false);
}

/* the span the ruler and the take summaries show: the session's extents
 * (and the editor's margin) out to whole minutes; the end always moves on
 * to the next minute */
/* A region made longer or shorter moves the span of the ruler and of the
 * take summaries with it, though the session's start and end stay. */
TEST_F (RecorderPage, ARegionsLengthMovesTheSpan)
{
	std::shared_ptr<AudioTrack> t = add_track ("Long Region");
	UIConfiguration& ui (UIConfiguration::instance ());
	float const extra = ui.get_extra_ui_extents_time ();
	ui.set_extra_ui_extents_time (0.f);
	samplepos_t const R = session->sample_rate ();
	samplepos_t const m = 60 * R;
	session->set_session_extents (Temporal::timepos_t ((samplepos_t) 0), Temporal::timepos_t (50 * R));
	TrackRecordAxis* ra = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (ra = row_of (t)) && _page->extent_end () == m; }, 5000)) << _page->extent_end ();

	XMLNode node ("Source");
	node.set_property ("name", std::string ("long silence"));
	node.set_property ("type", std::string ("audio"));
	std::shared_ptr<Source> src = SourceFactory::createSilent (*session, node, 400 * R, (float) R);
	ASSERT_TRUE (src);
	ZELT::PropertyList plist;
	plist.add (Properties::start, Temporal::timepos_t ((samplepos_t) 0));
	plist.add (Properties::length, Temporal::timecnt_t (20 * R));
	plist.add (Properties::name, std::string ("long region"));
	std::shared_ptr<Region> reg = RegionFactory::create (src, plist, true);
	ASSERT_TRUE (reg);
	t->playlist ()->add_region (reg, Temporal::timepos_t (10 * R));
	program_fixture::iterate_for (100);
	Location* range = session->locations ()->session_range_location ();
	ASSERT_NE (range, nullptr);
	samplepos_t const range_end = range->end_sample ();

	struct Case {
		double seconds;
		samplepos_t end;
	} const cases[] = {
		{ 150, 3 * m }, /* to 160 s */
		{ 285, 5 * m }, /* to 295 s */
		{ 20, m },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.seconds) + " s long");
		reg->set_length (Temporal::timecnt_t ((samplepos_t) (c.seconds * R)));
		EXPECT_TRUE (program_fixture::wait_for ([&] { return _page->extent_end () == c.end; }, 3000)) << _page->extent_end ();
		EXPECT_EQ (_page->ruler ().end (), c.end);
		ASSERT_GT (ra->summary ().get_width (), 1);
		EXPECT_DOUBLE_EQ (ra->summary ().x_scale (), ra->summary ().get_width () / (double) (c.end - _page->extent_start ()));
	}
	EXPECT_EQ (range->end_sample (), range_end) << "the session's end did not move";
	ui.set_extra_ui_extents_time (extra);
}

TEST_F (RecorderPage, TheSpanIsRoundedOutToWholeMinutes)
{
	std::shared_ptr<AudioTrack> t = add_track ("Span");
	TrackRecordAxis* ra = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (ra = row_of (t)) != nullptr; }, 5000));
	UIConfiguration& ui (UIConfiguration::instance ());
	float const extra = ui.get_extra_ui_extents_time ();
	samplepos_t const R = session->sample_rate ();
	samplepos_t const m = 60 * R;
	Location* range = session->locations ()->session_range_location ();
	samplepos_t const was_start = range ? range->start_sample () : 0;
	samplepos_t const was_end = range ? range->end_sample () : 0;

	struct Case {
		float margin; /* minutes */
		double from, to; /* seconds */
		samplepos_t start, end;
	} const cases[] = {
		{ 0.f, 1.5, 130, 0, 3 * m },
		{ 0.f, 1.5, 120, 0, 3 * m },
		{ 0.f, 61, 62, m, 2 * m },
		{ 0.f, 0, 59.5, 0, m },
		{ 0.f, 125, 300, 2 * m, 6 * m },
		/* a minute of margin each side */
		{ 1.f, 125, 130, m, 4 * m },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.from) + " s to " + std::to_string (c.to) + " s, margin " + std::to_string (c.margin));
		ui.set_extra_ui_extents_time (c.margin);
		session->set_session_extents (Temporal::timepos_t ((samplepos_t) (c.from * R)), Temporal::timepos_t ((samplepos_t) (c.to * R)));
		EXPECT_TRUE (program_fixture::wait_for ([&] { return _page->extent_start () == c.start && _page->extent_end () == c.end; }, 3000))
		        << _page->extent_start () << " to " << _page->extent_end ();
		EXPECT_EQ (_page->ruler ().start (), c.start);
		EXPECT_EQ (_page->ruler ().end (), c.end);
		/* the summaries share it: their scale is their width over the span */
		ASSERT_GT (ra->summary ().get_width (), 1);
		EXPECT_DOUBLE_EQ (ra->summary ().x_scale (), ra->summary ().get_width () / (double) (c.end - c.start));
	}
	ui.set_extra_ui_extents_time (extra);
	if (was_end > was_start) {
		session->set_session_extents (Temporal::timepos_t (was_start), Temporal::timepos_t (was_end));
	}
}

/* the listen button, as clicks with their modifiers ask the engine's
 * monitor port: a plain click adds or removes the port, Primary+Tertiary
 * listens to every input or to none, Primary+Secondary (or any click on
 * a silent port while exclusive solo is on) listens to this port alone; a
 * middle-button press holds the listen until its release, which brings
 * back what was listened to before; a double click changes nothing */
TEST_F (RecorderPage, TheListenButtonsClicksAndModifiers)
{
	ASSERT_TRUE (session->monitor_out ()) << "the monitor bus is on";
	MonitorPort& mp (AudioEngine::instance ()->monitor_port ());
	std::vector<std::string> all;
	AudioEngine::instance ()->get_physical_inputs (DataType::AUDIO, all);
	ASSERT_GE (all.size (), 3u);
	std::string const A = capture (0), B = capture (1);
	using Ports = std::set<std::string>;
	auto listened = [&mp, &all] () {
		Ports p;
		for (auto const& n : all) {
			if (mp.monitoring (n)) {
				p.insert (n);
			}
		}
		return p;
	};
	/* every row's button shows what the monitor port does */
	auto buttons_agree = [&] () {
		for (auto const& n : all) {
			RecorderUI::InputPort* r = row (n);
			if (!r || r->monitor_button ().get_active () != mp.monitoring (n)) {
				return false;
			}
		}
		return true;
	};
	guint const P = Zedor2ezu::Keyboard::PrimaryModifier;
	guint const S = Zedor2ezu::Keyboard::SecondaryModifier;
	guint const T = Zedor2ezu::Keyboard::TertiaryModifier;
	Ports const every (all.begin (), all.end ());
	struct Case {
		char const* what;
		Ports before;
		bool exclusive;
		guint button, state;
		bool double_click;
		Ports held;  /* while the button is down */
		Ports after; /* once it is let go */
	} const cases[] = {
		{ "a click adds the port", { B }, false, 1, 0, false, { A, B }, { A, B } },
		{ "a click on a listened port removes it", { A, B }, false, 1, 0, false, { B }, { B } },
		{ "Primary+Tertiary: every input", { B }, false, 1, P | T, false, every, every },
		{ "Primary+Tertiary on a listened port: none", { A, B }, false, 1, P | T, false, {}, {} },
		{ "Primary+Secondary: this port alone", { B }, false, 1, P | S, false, { A }, { A } },
		{ "exclusive solo: a click listens to it alone", { B }, true, 1, 0, false, { A }, { A } },
		{ "exclusive solo, listened port: removed as usual", { A, B }, true, 1, 0, false, { B }, { B } },
		{ "held with the middle button: back on release", { B }, false, 2, 0, false, { A, B }, { B } },
		{ "held, exclusive: alone until the release", { B }, true, 2, 0, false, { A }, { B } },
		{ "held on a listened port: gone until the release", { A, B }, false, 2, 0, false, { B }, { A, B } },
		{ "a double click changes nothing", { B }, false, 1, 0, true, { B }, { B } },
	};
	RecorderUI::InputPort* r = row (A);
	ASSERT_NE (r, nullptr);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		Config->set_exclusive_solo (c.exclusive);
		mp.clear_ports (true);
		for (auto const& n : c.before) {
			mp.add_port (n);
		}
		ASSERT_TRUE (program_fixture::wait_for ([&] { return listened () == c.before && buttons_agree (); }, 3000));
		ASSERT_TRUE (r->monitor_button ().is_sensitive ());
		if (c.double_click) {
			send_button (r->monitor_button (), GDK_2BUTTON_PRESS, c.button, c.state);
		} else {
			send_button (r->monitor_button (), GDK_BUTTON_PRESS, c.button, c.state);
		}
		EXPECT_TRUE (program_fixture::wait_for ([&] { return listened () == c.held; }, 3000)) << listened ().size () << " listened while held";
		EXPECT_EQ (r->momentary_pending (), c.button == 2) << "a held press keeps what to bring back";
		send_button (r->monitor_button (), GDK_BUTTON_RELEASE, c.button, c.state | (c.button == 1 ? GDK_BUTTON1_MASK : GDK_BUTTON2_MASK));
		EXPECT_TRUE (program_fixture::wait_for ([&] { return listened () == c.after; }, 3000)) << listened ().size () << " listened after";
		EXPECT_FALSE (r->momentary_pending ());
		EXPECT_TRUE (program_fixture::wait_for ([&] { return buttons_agree (); }, 3000)) << "the buttons follow the engine's notices";
	}
	Config->set_exclusive_solo (false);
}

/* the connections button says how many tracks the port feeds, and is
 * pressed only while it feeds one */
TEST_F (RecorderPage, TheConnectionsButtonCountsTheTracksFed)
{
	std::shared_ptr<AudioTrack> a = add_track ("Count A");
	std::shared_ptr<AudioTrack> b = add_track ("Count B");
	RecorderUI::InputPort* r = row (capture (2));
	ASSERT_NE (r, nullptr);
	struct Case {
		std::vector<std::shared_ptr<AudioTrack>> fed;
		char const* text;
		bool sensitive;
		char const* tip;
	} const cases[] = {
		{ {}, "(none)", false, "This port is not feeding any tracks" },
		{ { a }, "(1)", true, "This port feeds 1 tracks. Click to show them" },
		{ { a, b }, "(2)", true, "This port feeds 2 tracks. Click to show them" },
		{ { b }, "(1)", true, "This port feeds 1 tracks. Click to show them" },
		{ {}, "(none)", false, "This port is not feeding any tracks" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.text);
		for (auto const& t : { a, b }) {
			bool const feed = std::find (c.fed.begin (), c.fed.end (), t) != c.fed.end ();
			if (feed) {
				t->input ()->audio (0)->connect (capture (2));
			} else {
				t->input ()->audio (0)->disconnect (capture (2));
			}
		}
		EXPECT_TRUE (program_fixture::wait_for ([&] { return r->spill_button ().get_text () == c.text; }, 3000)) << r->spill_button ().get_text ();
		EXPECT_EQ (r->n_connections (), c.fed.size ());
		EXPECT_EQ (r->spill_button ().is_sensitive (), c.sensitive);
		gchar* tip = gtk_widget_get_tooltip_text (GTK_WIDGET (r->spill_button ().gobj ()));
		EXPECT_EQ (std::string (tip ? tip : ""), c.tip);
		g_free (tip);
		/* a click shows the tracks fed, a second one all again */
		if (c.sensitive) {
			send_button (r->spill_button (), GDK_BUTTON_PRESS, 1);
			send_button (r->spill_button (), GDK_BUTTON_RELEASE, 1, GDK_BUTTON1_MASK);
			EXPECT_TRUE (r->spilled ());
			EXPECT_EQ (_page->visible_recorders ().size (), c.fed.size ());
			send_button (r->spill_button (), GDK_BUTTON_PRESS, 1);
			send_button (r->spill_button (), GDK_BUTTON_RELEASE, 1, GDK_BUTTON1_MASK);
			EXPECT_FALSE (r->spilled ());
			EXPECT_EQ (_page->visible_recorders ().size (), _page->recorders ().size ());
		}
	}
}

/* the frame of an input turns red while one of the tracks it feeds is
 * armed, and black again when none is: disarmed, or gone */
TEST_F (RecorderPage, AnInputsFrameIsRedWhileATrackItFeedsIsArmed)
{
	std::shared_ptr<AudioTrack> a = add_track ("Frame A");
	std::shared_ptr<AudioTrack> b = add_track ("Frame B");
	std::shared_ptr<AudioTrack> other = add_track ("Frame Other");
	for (auto const& t : { a, b }) {
		t->input ()->audio (0)->connect (capture (3));
	}
	other->input ()->audio (0)->disconnect_all ();
	other->input ()->audio (0)->connect (capture (1));
	RecorderUI::InputPort* r = row (capture (3));
	ASSERT_NE (r, nullptr);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return r->n_connections () == 2; }, 5000));
	EXPECT_FALSE (r->rec_armed ());
	auto arm = [] (std::shared_ptr<AudioTrack> const& t, bool yn) { t->rec_enable_control ()->set_value (yn ? 1 : 0, ZELT::Controllable::NoGroup); };
	struct Step {
		char const* what;
		std::function<void ()> act;
		bool red;
	} const steps[] = {
		{ "a track it does not feed armed", [&] { arm (other, true); }, false },
		{ "one of the two it feeds armed", [&] { arm (b, true); }, true },
		{ "and disarmed", [&] { arm (b, false); }, false },
		{ "the other armed", [&] { arm (a, true); }, true },
		{ "that track removed while armed", [&] {
			 std::shared_ptr<RouteList> rl (new RouteList);
			 rl->push_back (a);
			 _tracks.erase (std::find (_tracks.begin (), _tracks.end (), a));
			 a.reset ();
			 session->remove_routes (rl);
		 }, false },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		st.act ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return r->rec_armed () == st.red; }, 3000));
	}
	EXPECT_EQ (r->n_connections (), 1u) << "the track gone, one left";
	arm (other, false);
}

/* a spilled input the engine reports gone takes its filter with it: every
 * track shows again */
TEST_F (RecorderPage, RemovingASpilledInputShowsEveryTrackAgain)
{
	std::shared_ptr<AudioTrack> a = add_track ("Spill A");
	std::shared_ptr<AudioTrack> b = add_track ("Spill B");
	std::string const gone = capture (0);
	a->input ()->audio (0)->connect (gone);
	b->input ()->audio (0)->connect (capture (1));
	RecorderUI::InputPort* r = row (gone);
	ASSERT_NE (r, nullptr);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return r->n_connections () == 1 && row_of (b) && _page->visible_recorders ().size () == _page->recorders ().size (); }, 5000));
	send_button (r->spill_button (), GDK_BUTTON_PRESS, 1);
	send_button (r->spill_button (), GDK_BUTTON_RELEASE, 1, GDK_BUTTON1_MASK);
	ASSERT_EQ (_page->visible_recorders ().size (), 1u);
	ASSERT_EQ (_page->visible_recorders ().front ()->route (), a);

	AudioEngine::instance ()->PhysInputChanged (DataType::AUDIO, std::vector<std::string> { gone }, false);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return row (gone) == nullptr; }, 3000));
	EXPECT_TRUE (_page->spilled_ports ().empty ());
	EXPECT_EQ (_page->visible_recorders ().size (), _page->recorders ().size ()) << "the filter went with the port";
	EXPECT_NE (row_of (b)->get_parent (), nullptr);

	AudioEngine::instance ()->PhysInputChanged (DataType::AUDIO, std::vector<std::string> { gone }, true);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return row (gone) != nullptr; }, 3000));
	EXPECT_FALSE (row (gone)->spilled ()) << "a new row, released";
}

/* the area under the track rows: a right click or a double click there
 * opens the add-track dialog, a single left click does not */
TEST_F (RecorderPage, TheAreaUnderTheTracksOpensTheAddTrackDialog)
{
	Gtk::EventBox& area = _page->scroller_base ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return area.get_mapped () && area.get_height () > 1; }, 5000));
	WM::ProxyBase* proxy = app->window_proxy ("add-routes");
	ASSERT_NE (proxy, nullptr);
	auto dialog_shown = [proxy] () { return proxy->get (false) && proxy->get (false)->get_visible (); };
	if (proxy->get (false)) {
		proxy->get (false)->hide ();
	}
	struct Case {
		char const* what;
		std::vector<std::pair<GdkEventType, guint>> events;
		bool opens;
	} const cases[] = {
		{ "a left click", { { GDK_BUTTON_PRESS, 1 }, { GDK_BUTTON_RELEASE, 1 } }, false },
		{ "a middle click", { { GDK_BUTTON_PRESS, 2 }, { GDK_BUTTON_RELEASE, 2 } }, false },
		{ "a right click", { { GDK_BUTTON_PRESS, 3 }, { GDK_BUTTON_RELEASE, 3 } }, true },
		{ "a double click", { { GDK_BUTTON_PRESS, 1 }, { GDK_BUTTON_RELEASE, 1 }, { GDK_BUTTON_PRESS, 1 }, { GDK_2BUTTON_PRESS, 1 }, { GDK_BUTTON_RELEASE, 1 } }, true },
		{ "a double click of the middle button", { { GDK_BUTTON_PRESS, 2 }, { GDK_2BUTTON_PRESS, 2 }, { GDK_BUTTON_RELEASE, 2 } }, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		for (auto const& e : c.events) {
			send_button (area, e.first, e.second, e.first == GDK_BUTTON_RELEASE ? (GDK_BUTTON1_MASK << (e.second - 1)) : 0);
		}
		program_fixture::iterate_for (50);
		EXPECT_EQ (dialog_shown (), c.opens);
		if (proxy->get (false)) {
			proxy->get (false)->hide ();
		}
	}
}

namespace {

/* what the screen shows at (x, y) of a widget, as 0xRRGGBB */
uint32_t
shown_at (Gtk::Widget& w, int x, int y)
{
	int ox = 0, oy = 0;
	if (!w.get_has_window ()) {
		ox = w.get_allocation ().get_x ();
		oy = w.get_allocation ().get_y ();
	}
	GdkPixbuf* px = gdk_pixbuf_get_from_drawable (nullptr, w.get_window ()->gobj (), gdk_colormap_get_system (), ox + x, oy + y, 0, 0, 1, 1);
	if (!px) {
		return 0xffffffffu;
	}
	guchar const* p = gdk_pixbuf_get_pixels (px);
	uint32_t const rgb = ((uint32_t) p[0] << 16) | ((uint32_t) p[1] << 8) | p[2];
	g_object_unref (px);
	return rgb;
}

/* an RGBA colour drawn over `under` */
uint32_t
over (uint32_t rgba, uint32_t under)
{
	double const a = (rgba & 0xff) / 255.0;
	uint32_t out = 0;
	for (int shift : { 16, 8, 0 }) {
		double const top = (rgba >> (shift + 8)) & 0xff;
		double const bottom = (under >> shift) & 0xff;
		out |= ((uint32_t) std::lround (top * a + bottom * (1 - a))) << shift;
	}
	return out;
}

bool
near (uint32_t a, uint32_t b, int tolerance = 3)
{
	for (int shift : { 16, 8, 0 }) {
		if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > tolerance) {
			return false;
		}
	}
	return true;
}

std::string
hex (uint32_t c)
{
	char b[16];
	snprintf (b, sizeof (b), "#%06x", c & 0xffffff);
	return b;
}

} // namespace

/* a track's take summary, read from the screen: its regions as bars in
 * the track's colour (the group's, when its group shares its colour), the
 * take being recorded in the recording colour, the playhead as a line */
TEST_F (RecorderPage, TheTakeSummaryDrawsRegionsTakesAndThePlayhead)
{
	std::shared_ptr<AudioTrack> t = add_track ("Summary");
	t->input ()->audio (0)->connect (capture (0));
	UIConfiguration& ui (UIConfiguration::instance ());
	float const extra = ui.get_extra_ui_extents_time ();
	ui.set_extra_ui_extents_time (0.f);
	samplepos_t const R = session->sample_rate ();
	session->set_session_extents (Temporal::timepos_t ((samplepos_t) 0), Temporal::timepos_t (50 * R));
	TrackRecordAxis* ra = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (ra = row_of (t)) && ra->summary ().get_mapped () && ra->summary ().get_width () > 200 && _page->extent_end () == 60 * R; }, 5000));
	TrackRecordAxis::TrackSummary& sum = ra->summary ();
	int const h = sum.get_height ();
	int const mid = h / 2;
	/* the part of the strip the window and the screen show */
	int sx = 0, sy = 0;
	Gtk::Widget* top = sum.get_toplevel ();
	sum.translate_coordinates (*top, 0, 0, sx, sy);
	int ox = 0, oy = 0;
	sum.get_window ()->get_origin (ox, oy);
	if (!sum.get_has_window ()) {
		ox += sum.get_allocation ().get_x ();
	}
	int const shown_w = std::min ({ sum.get_width (), top->get_width () - sx, sum.get_screen ()->get_width () - ox });
	ASSERT_GT (shown_w, 200);
	auto x_of = [&] (samplepos_t p) { return sum.x_scale () * (p - _page->extent_start ()); };
	/* the time at a share of the shown part */
	auto at = [&] (double f) { return _page->extent_start () + (samplepos_t) (f * shown_w / sum.x_scale ()); };

	session->request_locate (0);
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_sample () == 0; }, 3000));
	/* the strip's ground, where nothing is drawn (the playhead sits at 0) */
	int const empty_x = (int) x_of (at (0.45));
	program_fixture::iterate_for (100);
	uint32_t const ground = shown_at (sum, empty_x, mid);

	/* a region over a quarter of it */
	samplepos_t const r0 = at (0.1), r1 = at (0.35);
	XMLNode node ("Source");
	node.set_property ("name", std::string ("summary silence"));
	node.set_property ("type", std::string ("audio"));
	std::shared_ptr<Source> src = SourceFactory::createSilent (*session, node, r1 - r0, (float) R);
	ASSERT_TRUE (src);
	ZELT::PropertyList plist;
	plist.add (Properties::start, Temporal::timepos_t ((samplepos_t) 0));
	plist.add (Properties::length, Temporal::timecnt_t (r1 - r0));
	plist.add (Properties::name, std::string ("summary region"));
	std::shared_ptr<Region> reg = RegionFactory::create (src, plist, true);
	ASSERT_TRUE (reg);
	t->playlist ()->add_region (reg, Temporal::timepos_t (r0));
	int const bar_x = (int) ((x_of (r0) + x_of (r1)) / 2);
	int const before_bar = (int) x_of (r0) - 3;
	int const after_bar = (int) x_of (r1) + 3;

	RouteGroup* g = session->new_route_group ("Summary Group");
	ASSERT_NE (g, nullptr);
	g->set_rgba (0x00c000ff);
	struct Case {
		char const* what;
		uint32_t track_colour;
		bool in_group, group_colour;
		uint32_t bar;
	} const cases[] = {
		{ "the track's colour", 0xd00000ff, false, false, 0xd00000 },
		{ "recoloured at once", 0x0000d0ff, false, false, 0x0000d0 },
		{ "in a group sharing its colour: the group's", 0xd0d000ff, true, true, 0x00c000 },
		{ "in a group that does not share it: its own", 0xd000d0ff, true, false, 0xd000d0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		g->set_color (c.group_colour);
		if (c.in_group && t->route_group () != g) {
			g->add (t);
		}
		t->presentation_info ().set_color (c.track_colour);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return near (shown_at (sum, bar_x, mid), c.bar); }, 3000))
		        << hex (shown_at (sum, bar_x, mid)) << " for " << hex (c.bar);
		EXPECT_TRUE (near (shown_at (sum, before_bar, mid), ground)) << hex (shown_at (sum, before_bar, mid));
		EXPECT_TRUE (near (shown_at (sum, after_bar, mid), ground)) << hex (shown_at (sum, after_bar, mid));
	}
	g->remove (t);
	session->remove_route_group (g);

	/* the playhead: a line one pixel wide where the transport is */
	uint32_t const play_head = over (ui.color ("play head"), ground);
	int last = -1;
	for (double f : { 0.6, 0.85, 0.5 }) {
		SCOPED_TRACE (f);
		session->request_locate (at (f));
		int const x = (int) std::floor (x_of (at (f)));
		EXPECT_TRUE (program_fixture::wait_for ([&] { return near (shown_at (sum, x, mid), play_head); }, 3000))
		        << hex (shown_at (sum, x, mid)) << " at " << x << " for " << hex (play_head);
		EXPECT_TRUE (near (shown_at (sum, x - 3, mid), ground));
		if (last >= 0) {
			EXPECT_TRUE (near (shown_at (sum, last, mid), ground)) << "the old line is gone";
		}
		last = x;
	}

	/* recording from there: the take grows in the recording colour */
	uint32_t const rec = over (ui.color_mod ("recording rect", "recording_rect"), ground);
	t->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	session->maybe_enable_record ();
	session->request_roll ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->actively_recording (); }, 5000));
	int const take_x = (int) x_of (at (0.5)) + 2;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !sum.rec_rects ().empty () && x_of (sum.rec_rects ().back ().second) > take_x + 6; }, 10000));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return near (shown_at (sum, take_x, mid), rec); }, 3000))
	        << hex (shown_at (sum, take_x, mid)) << " for " << hex (rec);
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 5000));
	ui.set_extra_ui_extents_time (extra);
}

/* a click on the take summary moves the playhead to the time under the
 * pointer, from the span's start at the left edge to its end at the right;
 * while recording the click is not taken and the take goes on */
TEST_F (RecorderPage, AClickOnTheTakeSummaryLocatesUnlessRecording)
{
	std::shared_ptr<AudioTrack> t = add_track ("Click");
	t->input ()->audio (0)->connect (capture (0));
	TrackRecordAxis* ra = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (ra = row_of (t)) && ra->summary ().get_mapped () && ra->summary ().get_width () > 100 && _page->extent_end () > _page->extent_start (); }, 5000));
	TrackRecordAxis::TrackSummary& sum = ra->summary ();
	/* a press in the strip's own coordinates, as the toolkit hands it on */
	auto click_at = [&sum] (double x, guint button) {
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.window = sum.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.x = x;
		ev.y = sum.get_height () / 2.0;
		ev.button = button;
		ev.time = GDK_CURRENT_TIME;
		return (bool) gtk_widget_event (GTK_WIDGET (sum.gobj ()), (GdkEvent*) &ev);
	};
	int const w = sum.get_width ();
	samplepos_t const s0 = _page->extent_start (), s1 = _page->extent_end ();
	struct Case {
		double x;
		guint button;
		samplepos_t want;
	} const cases[] = {
		{ w * 0.5, 1, s0 + (samplepos_t) ((w * 0.5) * (double) (s1 - s0) / w) },
		{ w * 0.25, 3, s0 + (samplepos_t) ((w * 0.25) * (double) (s1 - s0) / w) },
		{ 0, 1, s0 },
		{ (double) w, 2, s1 },
		{ w * 0.1, 1, s0 + (samplepos_t) ((w * 0.1) * (double) (s1 - s0) / w) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.x) + ", button " + std::to_string (c.button));
		EXPECT_TRUE (click_at (c.x, c.button));
		EXPECT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () == c.want; }, 3000)) << session->transport_sample () << " for " << c.want;
	}

	t->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	session->maybe_enable_record ();
	session->request_roll ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->actively_recording (); }, 5000));
	samplepos_t const rolling_at = session->transport_sample ();
	EXPECT_FALSE (click_at (w * 0.9, 1)) << "not taken while recording";
	EXPECT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () > rolling_at + session->sample_rate () / 10; }, 3000));
	EXPECT_TRUE (session->actively_recording ()) << "the take goes on";
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 5000));
}

/* ---- the rules, as tables */

TEST (RecorderRules, ColumnsOfTheInputArea)
{
	struct { int n, cols; } rows[] = { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 4 }, { 6, 6 }, { 7, 6 }, { 8, 8 }, { 9, 8 } };
	for (auto const& r : rows) {
		EXPECT_EQ (RecorderUI::calc_columns (100, r.n * 100 + 50), r.cols) << r.n;
	}
	EXPECT_EQ (RecorderUI::calc_columns (0, 1000), 2);
}

TEST (RecorderRules, SavedDividerPosition)
{
	struct { char const* value; float pos; } rows[] = { { "1", 1.f }, { "0.3", 0.3f }, { "1.5", 0.75f }, { "x", 0.75f }, { nullptr, 0.75f } };
	for (auto const& r : rows) {
		XMLNode n ("Recorder");
		if (r.value) {
			n.set_property ("recorder-vpane-pos", std::string (r.value));
		}
		EXPECT_FLOAT_EQ (RecorderUI::saved_divider (&n), r.pos) << (r.value ? r.value : "none");
	}
	EXPECT_FLOAT_EQ (RecorderUI::saved_divider (nullptr), 0.75f);
}

TEST (RecorderRules, RulerSteps)
{
	const samplecnt_t R = 48000;
	/* ten minutes, room for ten labels: a label a minute */
	RecorderUI::RecRuler::Ticks t = RecorderUI::RecRuler::ticks (0, 600 * R, R, 10 * 175, 100);
	EXPECT_EQ (t.step, 60 * R);
	ASSERT_FALSE (t.at.empty ());
	EXPECT_EQ (t.at.front (), 0);
	/* half the width: twice the step */
	t = RecorderUI::RecRuler::ticks (0, 600 * R, R, 5 * 175, 100);
	EXPECT_EQ (t.step, 120 * R);
	/* a span from 90 s: the first tick before it */
	t = RecorderUI::RecRuler::ticks (90 * R, 690 * R, R, 10 * 175, 100);
	EXPECT_EQ (t.at.front (), 60 * R);
	/* too narrow for two labels, or no width at all: the start alone, no step */
	for (int w : { 0, 1, 174 }) {
		t = RecorderUI::RecRuler::ticks (0, 600 * R, R, w, 100);
		EXPECT_EQ (t.step, 0) << w;
		EXPECT_LE (t.at.size (), 1u) << w;
	}
	/* an empty span draws nothing */
	EXPECT_TRUE (RecorderUI::RecRuler::ticks (5, 5, R, 1000, 100).at.empty ());
}

TEST (RecorderRules, InformationBoxTexts)
{
	const float R = 48000;
	EXPECT_EQ (DurationInfoBox::duration_text ((samplecnt_t) (83.47 * R), R, false), "<00:01:23.4>");
	EXPECT_EQ (DurationInfoBox::duration_text ((samplecnt_t) (83.47 * R), R, true), " 00:01:23.4 ");
	EXPECT_EQ (DurationInfoBox::duration_text (0, R, false), " --:--:--:- ");

	struct { uint32_t n; bool rec, take; char const* text; } x[] = {
		{ 0, false, false, "-" }, { 3, true, true, "3" }, { 3, false, true, "<3>" },
		{ 99, true, true, "99+" }, { 120, false, true, "<99+>" }, { 99, false, false, "" },
	};
	for (auto const& r : x) {
		EXPECT_EQ (XrunInfoBox::xrun_text (r.n, r.rec, r.take), r.text) << r.n;
	}

	struct { double seconds; uint32_t streams; bool flac; char const* text; bool alert; } rt[] = {
		{ 90000, 0, false, ">24h", false },
		{ 86400, 0, false, "24h", false },
		{ 5941, 0, false, "1.7h", false },
		{ 2700, 0, true, "\u226545m", false },
		{ 181, 0, false, "3m", false },
		{ 180, 0, false, "3m", true },
		{ 120, 0, false, "2m", true },
		/* shared by five streams: a fifth each */
		{ 3000, 5, false, "10m", false },
	};
	for (auto const& r : rt) {
		bool alert = false;
		EXPECT_EQ (RemainInfoBox::remain_text ((samplecnt_t) (r.seconds * R), r.streams, (samplecnt_t) R, r.flac, alert), r.text) << r.seconds;
		EXPECT_EQ (alert, r.alert) << r.seconds;
	}
	bool alert = false;
	EXPECT_EQ (RemainInfoBox::remain_text (std::nullopt, 0, (samplecnt_t) R, false, alert), "Unknown");
	EXPECT_EQ (RemainInfoBox::remain_text (max_samplepos, 3, (samplecnt_t) R, false, alert), ">24h");
}
