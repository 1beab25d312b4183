/* The transport masters window: its rows follow the engine's list, the
 * radio and the port chooser drive the engine, and an LTC signal we make on a
 * dummy capture channel, chosen there, moves the transport with it. */

#include <cmath>

#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include "temporal/timecode.h"

#include "zedor2ezu/colors.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/transport/ltc_encoder.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "transport/transport_masters_dialog.h"

#include "../common/program_fixture.h"
#include "transport_test_env.h"

using program_fixture::iterate_for;
using program_fixture::wait_for;

namespace {

VELMOR::Session* session () { return transport_test::session (); }

TransportMastersWidget::Row*
row_named (TransportMastersWidget& w, std::string const& name)
{
	for (auto r : w.rows ()) {
		if (r->master->name () == name) {
			return r;
		}
	}
	return nullptr;
}

} // namespace

TEST (TransportMastersRows, AgeTexts)
{
	struct Case {
		float s;
		char const* text;
	};
	const Case cases[] = { { 0.25f, "0.25s ago" }, { 5.f, "  5s ago" }, { 120.f, "  2m ago" }, { 7200.f, "  2h ago" }, { -3.f, "0.00s ago" } };
	for (auto const& c : cases) {
		EXPECT_EQ (TransportMastersWidget::Row::age_text (c.s), c.text) << c.s;
	}
}

TEST (TransportMastersRows, RowsFollowTheManagersList)
{
	Gtk::Window win;
	TransportMastersWidget w;
	win.add (w);
	win.show_all ();
	w.set_session (session ());
	iterate_for (50);
	VELMOR::TransportMasterManager& tmm = VELMOR::TransportMasterManager::instance ();
	ASSERT_EQ (w.rows ().size (), tmm.transport_masters ().size ());
	for (auto name : { "JACK Transport", "MTC", "LTC", "MIDI Clock" }) {
		EXPECT_TRUE (row_named (w, name)) << name;
	}
	/* the built-ins have no remove button; a master never heard shows placeholders */
	auto* ltc = row_named (w, "LTC");
	EXPECT_FALSE (ltc->remove_button.get_parent ());
	EXPECT_EQ (ltc->type_label.get_text (), "LTC");
	w.update (Temporal::timepos_t ());
	EXPECT_EQ (ltc->last_label.get_text (), " --:--:--:--          ");
	EXPECT_EQ (ltc->format_label.get_text (), "   ?   ");
	/* the format column takes the room of the widest tempo, in the big
	 * monospace font, whatever the row shows now */
	{
		const Pango::FontDescription big = VELMOR_UI_UTILS::sanitized_font (UIConfiguration::instance ().get_big_monospace_font_name ());
		Glib::RefPtr<Pango::Layout> l = ltc->format_label.create_pango_layout ("999.9 BPM");
		l->set_font_description (big);
		int tw, th;
		l->get_pixel_size (tw, th);
		int rw, rh;
		ltc->format_label.get_size_request (rw, rh);
		EXPECT_EQ (rw, tw);
		EXPECT_EQ (rh, th);
		EXPECT_GE (ltc->format_label.size_request ().width, tw);
		EXPECT_TRUE (ltc->format_label.get_style ()->get_font () == big);
		/* the position texts in the clocks' colour from the start, whatever
		 * the label style of the theme */
		for (Gtk::Label* l : { &ltc->position_label, &ltc->last_label }) {
			Glib::RefPtr<Gtk::RcStyle> own = l->get_modifier_style ();
			ASSERT_TRUE (own) << l->get_text ();
			EXPECT_TRUE (own->get_color_flags (Gtk::STATE_NORMAL) & Gtk::RC_FG) << l->get_text ();
			EXPECT_TRUE (own->get_fg (Gtk::STATE_NORMAL) == ltc->clock_text_color) << l->get_text ();
		}
		/* and on the clocks' ground, the name's box left to the dialog's */
		const Gdk::Color clock_bg = Zedor2ezu::gdk_color_from_rgba (UIConfiguration::instance ().color ("clock: background"));
		for (Gtk::EventBox* b : { &ltc->position_box, &ltc->last_box }) {
			Glib::RefPtr<Gtk::RcStyle> own = b->get_modifier_style ();
			ASSERT_TRUE (own);
			EXPECT_TRUE (own->get_color_flags (Gtk::STATE_NORMAL) & Gtk::RC_BG);
			EXPECT_TRUE (own->get_bg (Gtk::STATE_NORMAL) == clock_bg);
		}
		Glib::RefPtr<Gtk::RcStyle> name_own = ltc->name_box.get_modifier_style ();
		EXPECT_FALSE (name_own && (name_own->get_color_flags (Gtk::STATE_NORMAL) & Gtk::RC_BG));
	}

	/* a master added in the engine appears; its remove button removes it (later) */
	ASSERT_EQ (tmm.add (VELMOR::MTC, "Desk"), 0);
	ASSERT_TRUE (wait_for ([&] { return row_named (w, "Desk") != nullptr; }, 3000));
	auto* desk = row_named (w, "Desk");
	EXPECT_TRUE (desk->remove_button.get_parent ());
	desk->remove_button.signal_clicked ();
	EXPECT_TRUE (row_named (w, "Desk")) << "removed before the handler returned";
	ASSERT_TRUE (wait_for ([&] { return row_named (w, "Desk") == nullptr; }, 3000));
	EXPECT_FALSE (tmm.master_by_name ("Desk"));

	/* the rows are rebuilt before the removal runs, the click given twice:
	 * the one master asked for goes, and only it */
	ASSERT_EQ (tmm.add (VELMOR::MTC, "Desk"), 0);
	ASSERT_EQ (tmm.add (VELMOR::MTC, "Desk 2"), 0);
	ASSERT_TRUE (wait_for ([&] { return row_named (w, "Desk") && row_named (w, "Desk 2"); }, 3000));
	const size_t before = tmm.transport_masters ().size ();
	row_named (w, "Desk")->remove_button.signal_clicked ();
	w.rebuild ();
	row_named (w, "Desk")->remove_button.signal_clicked ();
	w.rebuild ();
	ASSERT_TRUE (wait_for ([&] { return !tmm.master_by_name ("Desk") && row_named (w, "Desk") == nullptr; }, 3000));
	iterate_for (50);
	EXPECT_EQ (tmm.transport_masters ().size (), before - 1);
	for (auto name : { "JACK Transport", "MTC", "LTC", "MIDI Clock", "Desk 2" }) {
		EXPECT_TRUE (tmm.master_by_name (name)) << name;
		EXPECT_TRUE (row_named (w, name)) << name;
	}
	ASSERT_EQ (tmm.remove ("Desk 2"), 0);
	ASSERT_TRUE (wait_for ([&] { return row_named (w, "Desk 2") == nullptr; }, 3000));

	/* the keep-rolling check mirrors the engine option both ways */
	w.lost_sync_button ().set_active (true);
	EXPECT_TRUE (VELMOR::Config->get_transport_masters_just_roll_when_sync_lost ());
	VELMOR::Config->set_transport_masters_just_roll_when_sync_lost (false);
	ASSERT_TRUE (wait_for ([&] { return !w.lost_sync_button ().get_active (); }, 3000));
}

TEST (TransportMastersRows, AddDialogKinds)
{
	TransportMastersWidget::AddTransportMasterDialog d;
	EXPECT_EQ (d.get_type (), VELMOR::LTC);
	d.type_combo ().set_active_text ("MTC");
	EXPECT_EQ (d.get_type (), VELMOR::MTC);
	d.type_combo ().set_active_text ("MIDI Clock");
	EXPECT_EQ (d.get_type (), VELMOR::MIDIClock);
	d.name_entry ().set_text ("  spaced  ");
	EXPECT_EQ (d.get_name (), "  spaced  ");
}

/* LTC made on the dummy's first capture channel, its port chosen in the row's
 * list and the row's radio chosen: the transport follows within a frame. */
TEST (TransportMastersRows, ChosenLTCMasterMovesTheTransport)
{
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	auto* dummy = dynamic_cast<VELMOR::DummyBackend*> (e->current_backend ().get ());
	ASSERT_TRUE (dummy);
	const double rate = e->sample_rate ();
	VELMOR::LTCEncoder enc (rate, Timecode::timecode_25);
	Timecode::Time start (25);
	start.hours = 1;
	enc.set_timecode (start);
	std::atomic<VELMOR::samplepos_t> t0 (-1);
	dummy->set_capture_feed (0, [&] (VELMOR::Sample* b, VELMOR::pframes_t n, VELMOR::samplepos_t when) {
		if (t0 < 0) {
			t0 = when;
		}
		enc.encode (b, n);
	});

	Gtk::Window win;
	TransportMastersWidget w;
	win.add (w);
	win.show_all ();
	w.set_session (session ());
	iterate_for (50);
	auto* ltc = row_named (w, "LTC");
	ASSERT_TRUE (ltc);
	/* the first capture port of the audio list */
	bool chosen = false;
	int n = 0;
	for (auto i = w.audio_port_model->children ().begin (); i != w.audio_port_model->children ().end (); ++i, ++n) {
		if ((std::string) (*i)[w.port_columns.port_name] == "system:capture_1") {
			ltc->port_combo.set_active (n);
			chosen = true;
		}
	}
	ASSERT_TRUE (chosen);
	EXPECT_TRUE (ltc->master->port ()->connected_to ("system:capture_1"));
	ltc->use_button.set_active (true);
	EXPECT_TRUE (session ()->transport_master_is_external ());
	EXPECT_EQ (VELMOR::TransportMasterManager::instance ().current (), ltc->master);

	ASSERT_TRUE (wait_for ([] { return session ()->transport_rolling (); }, 5000));
	iterate_for (500);
	const double frame = rate / 25.0;
	const double expected = 3600.0 * rate + (double) (e->sample_time_at_cycle_start () - t0);
	EXPECT_LT (std::fabs ((double) session ()->transport_sample () - expected), 2 * frame + e->samples_per_cycle ()) << "a frame, with the cycle that may have run since";
	/* the row shows the master's timecode and format */
	w.update (Temporal::timepos_t ());
	EXPECT_EQ (ltc->format_label.get_text (), "25");
	EXPECT_EQ (ltc->position_label.get_text ().substr (0, 6), " 01:00");

	/* the signal goes: the transport stops */
	dummy->set_capture_feed (0, nullptr);
	EXPECT_TRUE (wait_for ([] { return !session ()->transport_rolling (); }, 5000));
	session ()->request_sync_source (std::shared_ptr<VELMOR::TransportMaster> ());
	ltc->master->port ()->disconnect_all ();
	session ()->request_locate (0);
}
