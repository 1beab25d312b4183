/* MMC as a user turns it on: with Transport > Sync > "Send MMC", a click on
 * the editor's ruler moves the playhead, and an MMC locate to the playhead's
 * time leaves the session's "MMC out" port (read there on the dummy
 * backend). Window > MIDI Connections offers that port among the program's
 * own sources, in its "Sync" bundle. */

#include <algorithm>
#include <mutex>
#include <vector>

#include "../../common/test_support.h"
#include "journey.h"

#include "temporal/timecode.h"

#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "canvas/canvas.h"
#include "windows/window_manager.h"
#include "editing/editor/public_editor.h"
#include "routing/global_port_matrix_window.h"
#include "routing/port_group.h"

using namespace journey;

namespace {

/* what passed the MMC output */
std::mutex heard_lock;
std::vector<std::vector<uint8_t>> heard;

void
listen_to_mmc_out ()
{
	std::shared_ptr<VELMOR::MidiPort> p = program_session ()->mmc_output_port ();
	if (p) {
		p->set_trace ([] (uint8_t const* b, size_t n, VELMOR::pframes_t) {
			std::lock_guard<std::mutex> lm (heard_lock);
			heard.push_back (std::vector<uint8_t> (b, b + n));
		});
	}
}

/* the locates heard, as "hh:mm:ss:ff" */
std::vector<std::string>
locates_heard ()
{
	std::lock_guard<std::mutex> lm (heard_lock);
	std::vector<std::string> v;
	for (std::vector<uint8_t> const& m : heard) {
		if (m.size () == 13 && m[0] == 0xf0 && m[1] == 0x7f && m[3] == 0x06 && m[4] == 0x44 && m[12] == 0xf7) {
			char t[32];
			snprintf (t, sizeof (t), "%02d:%02d:%02d:%02d", m[7] & 0x1f, m[8], m[9], m[10]);
			v.push_back (t);
		}
	}
	return v;
}

GlobalPortMatrixWindow*
midi_connections ()
{
	WM::ProxyBase* p = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->window_proxy ("midi-connection-manager") : nullptr;
	return p ? dynamic_cast<GlobalPortMatrixWindow*> (p->get (false)) : nullptr;
}

/* the sources' tab of the program's own ports */
Area
own_ports_tab ()
{
	PortMatrix& m = midi_connections ()->matrix ();
	Gtk::Notebook& nb = m.row_index () == 0 ? m.row_notebook () : m.column_notebook ();
	for (int p = 0; p < nb.get_n_pages (); ++p) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (nb.get_tab_label (*nb.get_nth_page (p)));
		if (l && l->get_text () == "Praxel Misc") {
			return on_screen (GTK_WIDGET (l->gobj ()));
		}
	}
	return Area ();
}

/* the channels of the "Sync" bundle the sources show */
std::vector<std::string>
shown_sync_channels ()
{
	std::vector<std::string> v;
	std::shared_ptr<PortGroup> g = midi_connections ()->matrix ().visible_ports (0);
	for (PortGroup::BundleRecord const* r : g ? g->bundles () : PortGroup::BundleList ()) {
		if (r->bundle->name () == "Sync") {
			for (uint32_t i = 0; i < r->bundle->n_total (); ++i) {
				v.push_back (r->bundle->channel_name (i));
			}
		}
	}
	return v;
}

} // namespace

TEST (Journeys, AClickOnTheRulerSendsAnMMCLocateWhenMMCIsSent)
{
	JourneyHome home ("mmc");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mmc"));
		ASSERT_TRUE (u.gui ([] { return (bool) program_session ()->mmc_output_port (); })) << "the session has no MMC output";
		ASSERT_TRUE (u.menu ({ "Transport", "Sync", "Send MMC" }));
		ASSERT_TRUE (u.wait_until ("MMC sent", [&] { return u.gui ([] { return VELMOR::Config->get_send_mmc (); }); }));
		u.gui ([] { listen_to_mmc_out (); });

		Area const canvas = u.gui ([] { return on_screen (GTK_WIDGET (PublicEditor::instance ()->get_canvas ()->gobj ())); });
		ASSERT_FALSE (canvas.empty ());
		/* the first ruler, at the canvas's top */
		u.click_point (Point { canvas.x + canvas.width * 3 / 10, canvas.y + 6 });
		ASSERT_TRUE (u.wait_until ("the playhead moved", [&] { return u.gui ([] { return program_session ()->transport_sample () > 0; }); }));
		ASSERT_TRUE (u.wait_until ("an MMC locate at the port", [&] { return !locates_heard ().empty (); }, 5000));
		std::string const want = u.gui ([] {
			Timecode::Time tc;
			program_session ()->sample_to_timecode (program_session ()->transport_sample (), tc, true, false);
			char t[32];
			snprintf (t, sizeof (t), "%02d:%02d:%02d:%02d", (int) tc.hours, (int) tc.minutes, (int) tc.seconds, (int) tc.frames);
			return std::string (t);
		});
		EXPECT_EQ (locates_heard ().back (), want) << "the locate is not to where the playhead went";
		EXPECT_TRUE (u.wait_until ("the timecode going on after the click", [&] {
			return !u.gui ([] { return program_session ()->timecode_transmission_suspended (); });
		}));
		u.gui ([] { program_session ()->mmc_output_port ()->set_trace (nullptr); });

		/* the port among the program's own MIDI sources */
		ASSERT_TRUE (u.menu ({ "Window", "MIDI Connections" }));
		ASSERT_TRUE (u.wait_until ("the MIDI connections", [&] { return u.gui ([] { return midi_connections () && midi_connections ()->get_mapped (); }); }));
		ASSERT_TRUE (u.wait_until ("the program's own tab", [&] { return !u.gui ([] { return own_ports_tab (); }).empty (); }));
		u.click_point (u.gui ([] { return own_ports_tab (); }).centre ());
		ASSERT_TRUE (u.wait_until ("the Sync bundle with the MMC output", [&] {
			std::vector<std::string> const c = u.gui ([] { return shown_sync_channels (); });
			return std::find (c.begin (), c.end (), "MMC out") != c.end () && std::find (c.begin (), c.end (), "MTC out") != c.end ();
		}));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-connections-sync.png");
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "mmc" }, steps));
}
