/* The mixer tab on a session with tracks, an ordinary bus, two console mix
 * busses, a VCA and the master: one strip per stripable in presentation
 * order with the sections each kind of route binds; the EQ section changing
 * what is heard at the master; the compressor's reduction dots; scenes;
 * hidden strips, order and width surviving a reload; the "Mixer" actions on
 * the selected strips; the picture of all strips; the strip, VCA and mix bus
 * panes' one-column steps and wheel; plug-ins dragged to the favourites. */

#include <algorithm>
#include <cmath>
#include <functional>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/notebook.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/paned.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/bus_send.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/monitor_processor.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/surround_pannable.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/surround_return.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/mixer_scene.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/plugins/channel_strip.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/utils.h"

#include "widgets/dialogs.h"
#include "widgets/velmor_button.h"
#include "strips/route/control_slave_ui.h"
#include "routing/io_button.h"
#include "widgets/velmor_button.h"
#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "editing/rows/axis_view.h"
#include "config/gui_object_state.h"
#include "editing/context/route_processor_selection.h"
#include "mixer/window/mixer_group_tabs.h"
#include "mixer/window/mixer_scenes.h"
#include "dialogs/routes/route_group_dialog.h"
#include "app_hooks/gui_shell.h"
#include "export/rta_manager.h"
#include "plugins/windows/new_plugin_preset_dialog.h"
#include "strips/route/route_gui_slots.h"
#include "mixer/window/mixer_strip.h"
#include "strips/console/praxel_atmos_meter.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_toggles.h"
#include "config/ui_config.h"
#include "mixer/window/mixer_ui.h"
#include "mixer/window/mixer_template_list.h"
#include "dialogs/session/template_dialog.h"
#include "../common/test_support.h"
#include "widgets/velmor_dropdown.h"
#include "mixer/window/surround_strip.h"
#include "mixer/window/vca_master_strip.h"
#include "editing/properties/selection_properties_box.h"
#include "mixer/sections/praxel_bus_section.h"
#include "mixer/sections/praxel_comp.h"
#include "mixer/sections/praxel_deesser.h"
#include "mixer/sections/praxel_denoiser.h"
#include "mixer/sections/praxel_eq_k7w.h"
#include "mixer/sections/praxel_eq_qurn.h"
#include "mixer/sections/praxel_comp_qurn.h"
#include "mixer/sections/praxel_gate_qurn.h"
#include "mixer/sections/praxel_gate.h"
#include "mixer/sections/praxel_k_meter.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/sections/praxel_monitor_strip.h"
#include "mixer/sections/praxel_srnd.h"
#include "mixer/sections/praxel_surround_master.h"
#include "strips/console/praxel_fader.h"
#include "strips/meters/gain_meter.h"
#include "mixer/sections/praxel_strip_panner.h"
#include "strips/buses/foldback_strip.h"
#include "strips/console/praxel_surround.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_spill_slate.h"
#include "strips/console/praxel_slate.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_switcher.h"
#include "strips/console/praxel_toggles.h"

#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"

#include "mixer_test_env.h"
#include "../common/plugin_controls.h"
#include "../common/x_pointer.h"

using namespace VELMOR;
using namespace MixerTest;

namespace {

/* The console EQ's low-mid band as its circuit sets it: the pots of the
 * frequency and gain knobs (0 to 1) give the centre frequency and the gain
 * there. Only the test needs it: to play a sine at the band's centre and to
 * know the knob position of a gain in dB. */
namespace LowMidBand {

float
pot_fraction (float k)
{
	float const x = 1.0f - k;
	if (x < 0.85f) {
		return 0.009110787f * (std::exp (5.148097086f * x) - 1.0f);
	}
	float const t = (x - 0.85f) / 0.15f;
	return 3.729273742f * x - 2.45459481f - 0.274678762f * t * t;
}

double
centre_hz (float freq_pot)
{
	double const r = float (pot_fraction (freq_pot) * 50000.0 + 2400.0);
	return 1.0 / (2.0 * M_PI * r * 1.624807666189554e-8);
}

double
gain_db (float gain_pot)
{
	double const b = 1.723280884382403, c = 1.3540064154463092;
	float const d = (1.0f - gain_pot) * 0.98f + 0.01f;
	return 20.0 * std::log10 (std::fabs ((b - d * c) / ((d - 1.0) * c + b)));
}


/* the gain pot that gives `db` at the centre */
float
pot_for_db (double db)
{
	float lo = 0.f, hi = 1.f;
	for (int i = 0; i < 40; ++i) {
		float const mid = 0.5f * (lo + hi);
		(gain_db (mid) < db ? lo : hi) = mid;
	}
	return 0.5f * (lo + hi);
}

} // namespace LowMidBand

class MixerWindowTest : public MixerFixture
{
protected:
	/* the names in the mixer's plug-in list, top to bottom */
	std::vector<std::string> plugin_list_rows ()
	{
		std::vector<std::string> v;
		for (Gtk::TreeModel::Row row : _mixer->plugin_list ().get_model ()->children ()) {
			std::string n;
			row.get_value (0, n);
			v.push_back (n);
		}
		return v;
	}
	std::vector<std::string> shown_names ()
	{
		std::vector<std::string> v;
		for (MixerStrip* ms : _mixer->shown_strips ()) {
			v.push_back (ms->name ());
		}
		return v;
	}
	static bool shown (Gtk::Widget& w) { return w.get_visible (); }
};

} // namespace

TEST_F (MixerWindowTest, OneStripPerStripableWithTheSectionsOfItsKind)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	std::shared_ptr<Route> bus = add_bus ("Bus");
	std::shared_ptr<VCA> vca = _session->vca_manager ().create_vca (1).front ();
	bind_mixer ();

	/* tracks and busses in presentation order in the strip pane */
	EXPECT_EQ (shown_names (), (std::vector<std::string> { t[0]->name (), t[1]->name (), bus->name () }));
	/* the mix busses in their slots, the master at the right, the VCA in its pane */
	std::shared_ptr<Route> mb1 = _session->get_praxel (0), mb2 = _session->get_praxel (1), master = _session->master_out ();
	ASSERT_TRUE (mb1 && mb2 && master);
	for (std::shared_ptr<Route> r : { mb1, mb2, master }) {
		ASSERT_NE (_mixer->strip_by_route (r), nullptr) << r->name ();
		EXPECT_TRUE (_mixer->strip_by_route (r)->get_mapped ()) << r->name ();
	}
	EXPECT_EQ (_mixer->strips ().size (), 6u);
	/* the strip list: every strip but the master's, VCA included, in order */
	std::vector<std::string> rows;
	for (Gtk::TreeModel::Row row : _mixer->strip_list ().get_model ()->children ()) {
		std::string name;
		row.get_value (0, name);
		rows.push_back (name);
	}
	std::vector<std::string> expected;
	StripableList sl;
	_session->get_stripables (sl, PresentationInfo::MixerStripables);
	sl.sort (Stripable::Sorter (false));
	for (std::shared_ptr<Stripable> const& s : sl) {
		if (!s->is_master ()) {
			expected.push_back (s->name ());
		}
	}
	EXPECT_EQ (rows, expected);
	EXPECT_NE (std::find (rows.begin (), rows.end (), vca->name ()), rows.end ());

	/* what each kind of route shows for each section switch: the parts
	 * eq, gate, de-esser, denoiser, bus, compressor, input controls */
	struct Kind {
		std::shared_ptr<Route> route;
		char const* shows[7];
		bool k_meter;
	} const kinds[] = {
		/*            EQ         Gate       DeEss      Denoise    Bus        Comp       Ctrl */
		{ t[0], { "e......", ".g.....", "..d....", "...n...", "....b..", ".....c.", "......i" }, false },
		{ bus, { "e......", ".g.....", "..d....", "...n...", "....b..", ".....c.", "......i" }, false },
		{ mb1, { "....b..", "....b..", "....b..", "....b..", "....b..", ".....c.", "......i" }, false },
		{ master, { "....b..", "....b..", "....b..", "....b..", "....b..", ".....c.", "....b.." }, true },
	};
	int const elems[7] = { Mixer_UI::ElemEQ, Mixer_UI::ElemGate, Mixer_UI::ElemDeEss, Mixer_UI::ElemDenoise, Mixer_UI::ElemBus, Mixer_UI::ElemComp, Mixer_UI::ElemCtrl };
	for (int i = 0; i < 7; ++i) {
		for (int e = 0; e < 8; ++e) {
			_mixer->switch_strip_elem (e, false, true);
		}
		_mixer->switch_strip_elem (elems[i], true);
		drain ();
		for (Kind const& k : kinds) {
			MixerStrip& ms = strip (k.route);
			Gtk::Widget* parts[7] = { &ms.eq_box (), &ms.gate_box (), ms.deesser_canvas (), ms.denoiser_canvas (), ms.bus_canvas (), &ms.comp_box (), &ms.controls_section () };
			std::string now;
			for (int p = 0; p < 7; ++p) {
				now += shown (*parts[p]) ? k.shows[i][p] == '.' ? '?' : k.shows[i][p] : '.';
			}
			EXPECT_EQ (now, k.shows[i]) << k.route->name () << ", switch " << elems[i];
			EXPECT_EQ (shown (*ms.k_meter_canvas ()), k.k_meter) << k.route->name ();
		}
	}
	for (Kind const& k : kinds) {
		MixerStrip& ms = strip (k.route);
		/* the fader section drives the route's own gain */
		EXPECT_EQ (ms.fader_canvas ()->fader ()->mute->controllable (), k.route->mute_control ());
		EXPECT_EQ (ms.fader_canvas ()->fader ()->trim->controllable (), k.route->trim_control ());
	}
	/* no more sections than fit the height */
	EXPECT_LE (__builtin_popcountll (_mixer->visible_elements () & 0xff), std::max (1.f, _mixer->num_allowed_strip_elems ()));

	/* the bindings of the binding matrix, widget by widget */
	PraxelEQ* eq = strip (t[0]).eq_canvas ()->eq ();
	for (int b = 0; b < 4; ++b) {
		EXPECT_EQ (eq->gain[b]->controllable (), t[0]->strip_control (2, b)) << "band " << b;
		EXPECT_EQ (eq->freq[b]->controllable (), t[0]->strip_control (3, b)) << "band " << b;
		EXPECT_TRUE (eq->gain[b]->visible ());
	}
	EXPECT_FALSE (strip (mb1).eq_canvas ()->eq ()->gain[0]->visible ()) << "a mix bus binds no EQ";
	PraxelBusSection* mbus = strip (mb1).bus_canvas ()->bus ();
	EXPECT_TRUE (mbus->bus_tone[0]->visible ());
	EXPECT_EQ (mbus->bus_tone[2]->controllable (), mb1->strip_control (2, 2));
	EXPECT_FALSE (mbus->send[0]->visible ());
	PraxelBusSection* tbus = strip (t[0]).bus_canvas ()->bus ();
	EXPECT_TRUE (tbus->send[0]->visible ());
	EXPECT_EQ (tbus->send[1]->controllable (), t[0]->send_level_control (1, 0));
	PraxelComp* mcomp = strip (master).comp_canvas ()->comp ();
	EXPECT_TRUE (mcomp->master_threshold->visible ());
	EXPECT_FALSE (mcomp->threshold->visible ());
	EXPECT_EQ (strip (master).comp_canvas ()->get_height (), 187) << "the master's short compressor";
	PraxelStripPanner* mpan = strip (master).panner_canvas ()->panner ();
	EXPECT_TRUE (mpan->limiter->visible ());
	EXPECT_FALSE (mpan->pan->visible ());
	PraxelStripPanner* tpan = strip (t[0]).panner_canvas ()->panner ();
	EXPECT_EQ (tpan->pan->controllable (), t[0]->pan_azimuth_control ());
	EXPECT_FALSE (tpan->limiter->visible ());
	EXPECT_FALSE (strip (master).fader_canvas ()->fader ()->solo->visible ());
	EXPECT_TRUE (strip (mb1).fader_canvas ()->fader ()->spill->visible ());

	/* the section switch of a strip flips the section on every strip */
	bool const eq_on = shown (strip (t[1]).eq_box ());
	MixerStrip& ms0 = strip (t[0]);
	PraxelStripSwitcher* sw = ms0.switcher_canvas ()->section ();
	click_widget (*ms0.switcher_canvas (), sw->switches[3]);
	EXPECT_NE (shown (strip (t[1]).eq_box ()), eq_on);
	click_widget (*ms0.switcher_canvas (), sw->switches[3]);
	EXPECT_EQ (shown (strip (t[1]).eq_box ()), eq_on);

	/* a new track gets its strip at the end */
	std::shared_ptr<AudioTrack> added = add_tracks (1, 1, "New")[0];
	EXPECT_TRUE (run_until ([this] { return shown_names ().size () == 4; }));
	EXPECT_EQ (shown_names ().back (), added->name ());
}

/* The mixer as a page of a notebook, behind a widget with a window of its
 * own as in the main window: another page in front hides the page's window
 * but leaves the canvases inside it mapped, and no strip of the hidden page
 * polls its meters; back in front, they poll again. */
TEST_F (MixerWindowTest, ASendKnobMakesTheSendsOwnPanOnlyOnceItIsNeeded)
{
	/* a send's own pan is a pannable of its own in the engine: the bus
	 * section's knobs do not make it while the sends follow the main pan
	 * (1,536 of them in a session of 128 tracks), and have it as soon as
	 * the send pans on its own or the knob turns it */
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1);
	bind_mixer ();
	PraxelBusSection* tbus = strip (t[0]).bus_canvas ()->bus ();
	/* the session's mix busses, a send to each */
	uint32_t sends = 0;
	for (uint32_t i = 0; i < 12 && t[0]->bus_send (i); ++i, ++sends) {
		std::shared_ptr<BusSend> const bs = t[0]->bus_send (i);
		ASSERT_TRUE (bs->panner_shell () && bs->panner_shell ()->is_send ()) << "send " << i;
		EXPECT_EQ (bs->panner_shell ()->made_unlinked_pannable (), nullptr) << "send " << i;
		EXPECT_TRUE (tbus->send[i]->has_concentric ()) << "send " << i << " offers its pan";
	}
	ASSERT_GE (sends, 2u);

	/* the send's pan switched on (from anywhere): the knob draws the send's pan */
	std::shared_ptr<AutomationControl> const enable = t[0]->send_pan_enable_control (1);
	ASSERT_TRUE (enable);
	enable->set_value (1, ZELT::Controllable::NoGroup);
	drain ();
	Pannable* const made = t[0]->bus_send (1)->panner_shell ()->made_unlinked_pannable ();
	ASSERT_NE (made, nullptr);
	EXPECT_EQ (tbus->send[1]->concentric_control (), std::shared_ptr<ZELT::Controllable> (t[0]->send_pan_control (1)));
	EXPECT_EQ (t[0]->bus_send (1)->panner_shell ()->made_unlinked_pannable (), made) << "made once";
	EXPECT_EQ (t[0]->bus_send (0)->panner_shell ()->made_unlinked_pannable (), nullptr) << "the others wait";

	/* the context menu offers the choice without making the pan */
	PraxelSendKnob* k = tbus->send[0];
	ASSERT_EQ (k->send_mode_menu (), nullptr);
	k->build_send_mode_menu ();
	ASSERT_NE (k->send_mode_menu (), nullptr);
	EXPECT_EQ (t[0]->bus_send (0)->panner_shell ()->made_unlinked_pannable (), nullptr);
	/* the knob's second control asked for (a tertiary drag, a shifted
	 * scroll): the send's own, which then turns with it */
	std::shared_ptr<ZELT::Controllable> const second = k->concentric_control ();
	ASSERT_TRUE (second);
	EXPECT_EQ (second, std::shared_ptr<ZELT::Controllable> (t[0]->send_pan_control (0)));
	second->set_interface (0.25, true, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (t[0]->send_pan_control (0)->get_interface (true), 0.25, 1e-3);
}

TEST_F (MixerWindowTest, ASectionsOtherStyleShowsBoundSelectedAndSizedWhenFirstChosen)
{
	/* the EQ's, compressor's and gate's Qurn styles are made when a route
	 * first chooses them: they come bound to the route, selected with the
	 * strip and as wide as the strip's other sections, and go back to the
	 * first style when the route does */
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	bind_mixer ();
	MixerStrip& ms = strip (t[0]);
	ASSERT_NE (dynamic_cast<PraxelEQCanvas*> (MixerStrip::held (ms.eq_box ())), nullptr);
	ASSERT_NE (dynamic_cast<PraxelCompCanvas*> (MixerStrip::held (ms.comp_box ())), nullptr);
	ASSERT_NE (dynamic_cast<PraxelGateCanvas*> (MixerStrip::held (ms.gate_box ())), nullptr);
	ms.set_selected (true);
	t[0]->eq_type_control ()->set_value (1, ZELT::Controllable::NoGroup);
	t[0]->comp_type_control ()->set_value (1, ZELT::Controllable::NoGroup);
	t[0]->gate_type_control ()->set_value (1, ZELT::Controllable::NoGroup);
	drain ();

	PraxelEQQurnCanvas* eq = dynamic_cast<PraxelEQQurnCanvas*> (MixerStrip::held (ms.eq_box ()));
	ASSERT_NE (eq, nullptr);
	for (int b = 0; b < 4; ++b) {
		EXPECT_EQ (eq->eq ()->gain[b]->controllable (), t[0]->strip_control (2, b)) << "band " << b;
	}
	EXPECT_TRUE (eq->get_visible ());
	EXPECT_FALSE (ms.eq_canvas ()->get_visible ()) << "the first style is hidden";
	for (Gtk::Widget* w : { MixerStrip::held (ms.eq_box ()), MixerStrip::held (ms.comp_box ()), MixerStrip::held (ms.gate_box ()) }) {
		PraxelSectionCanvas* c = dynamic_cast<PraxelSectionCanvas*> (w);
		ASSERT_NE (c, nullptr);
		EXPECT_TRUE (c->strip ()->_selected) << "selected with its strip";
		EXPECT_EQ (c->strip ()->route (), t[0]) << "bound to the route";
		int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
		c->get_size_request (w1, h1);
		ms.deesser_canvas ()->get_size_request (w0, h0);
		EXPECT_EQ (w1, w0) << "as wide as the strip's other sections";
		EXPECT_GT (h1, 0);
	}
	EXPECT_NE (dynamic_cast<PraxelCompQurnCanvas*> (MixerStrip::held (ms.comp_box ())), nullptr);
	EXPECT_NE (dynamic_cast<PraxelGateQurnCanvas*> (MixerStrip::held (ms.gate_box ())), nullptr);
	/* the other strip did not choose: it keeps its first styles */
	EXPECT_NE (dynamic_cast<PraxelEQCanvas*> (MixerStrip::held (strip (t[1]).eq_box ())), nullptr);
	/* deselected, the late canvas follows the strip */
	ms.set_selected (false);
	EXPECT_FALSE (eq->strip ()->_selected);

	/* back to the first style */
	t[0]->eq_type_control ()->set_value (0, ZELT::Controllable::NoGroup);
	drain ();
	EXPECT_EQ (MixerStrip::held (ms.eq_box ()), ms.eq_canvas ());
	EXPECT_TRUE (ms.eq_canvas ()->get_visible ());
	EXPECT_FALSE (eq->get_visible ());
}

TEST_F (MixerWindowTest, AHiddenMixerPageStopsItsStripsMeterPolls)
{
	std::shared_ptr<AudioTrack> t = add_tracks (2)[0];
	bind_mixer ();
	Gtk::Widget& contents = _mixer->contents ();
	Gtk::Container* window = contents.get_parent ();
	ASSERT_NE (window, nullptr);
	Gtk::Notebook book;
	Gtk::EventBox page;
	Gtk::Label other ("other page");
	contents.reference ();
	window->remove (contents);
	page.add (contents);
	contents.unreference ();
	book.append_page (page, "Mixer");
	book.append_page (other, "Other");
	window->add (book);
	book.show_all ();
	ASSERT_TRUE (run_until ([&] { return contents.get_mapped () && strip (t).fader_canvas ()->get_mapped (); }));

	std::vector<PraxelSection*> polled;
	for (MixerStrip* ms : _mixer->strips ()) {
		for (PraxelSectionCanvas* c : std::initializer_list<PraxelSectionCanvas*> { ms->fader_canvas (), ms->bus_canvas (), ms->k_meter_canvas () }) {
			if (c && c->section () && c->get_mapped ()) {
				polled.push_back (c->section ());
			}
		}
	}
	ASSERT_GE (polled.size (), 2u);
	auto polling = [&] () {
		int n = 0;
		for (PraxelSection* s : polled) {
			n += s->meter_polling () ? 1 : 0;
		}
		return n;
	};
	EXPECT_TRUE (run_until ([&] { return polling () == (int) polled.size (); }, 5000)) << "shown, every strip's sections poll";

	book.set_current_page (1);
	EXPECT_TRUE (run_until ([&] { return polling () == 0; }, 5000)) << polling () << " sections of a hidden page still poll";
	EXPECT_TRUE (strip (t).fader_canvas ()->get_mapped ()) << "(the toolkit leaves them mapped)";

	book.set_current_page (0);
	EXPECT_TRUE (run_until ([&] { return polling () == (int) polled.size (); }, 5000)) << "in front again, they poll again";

	contents.reference ();
	page.remove ();
	window->remove (book);
	window->add (contents);
	contents.unreference ();
	drain ();
}

TEST_F (MixerWindowTest, SurroundSectionsNeedTheSurroundMasterAndBindThePannable)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1, 2)[0];
	bind_mixer ();
	_mixer->switch_strip_elem (Mixer_UI::ElemSrnd, true);
	drain ();
	EXPECT_FALSE (_mixer->visible_elements () & (1u << Mixer_UI::ElemSrnd)) << "no immersive panning without a surround master";
	EXPECT_FALSE (strip (t).surround_canvas ()->get_visible ());

	_session->add_surround_master ();
	drain ();
	ASSERT_TRUE (t->surround_send ());
	ASSERT_GT (t->surround_send ()->n_pannables (), 0u);
	_mixer->switch_strip_elem (Mixer_UI::ElemSrnd, true);
	drain ();
	EXPECT_TRUE (strip (t).surround_canvas ()->get_visible ());
	PraxelSrnd* srnd = strip (t).surround_canvas ()->srnd ();
	std::shared_ptr<SurroundPannable> p = t->surround_send ()->pannable (0);
	EXPECT_TRUE (run_until ([&] { return srnd->size->controllable () == p->pan_size; })) << "the strip binds the send that came";
	EXPECT_EQ (srnd->size->controllable (), p->pan_size);
	EXPECT_EQ (srnd->elevation->controllable (), p->pan_pos_z);
	EXPECT_EQ (srnd->trim->controllable (), t->surround_send ()->gain_control ());
	EXPECT_TRUE (srnd->joystick->visible ());
	EXPECT_EQ (srnd->stereo_mode->visible (), t->surround_send ()->n_pannables () == 2);
	EXPECT_FALSE (strip (_session->master_out ()).surround_canvas ()->get_visible ()) << "never on the master";

	/* the surround master's own strip, publishing the objects in use */
	ASSERT_NE (_mixer->surround_master_canvas (), nullptr);
	EXPECT_TRUE (_mixer->surround_master_canvas ()->get_mapped ());
	int published = -1;
	ZELT::ScopedConnection c;
	_session->SurroundObjectCountChanged.connect_same_thread (c, [&published] (int n) { published = n; });
	PraxelSurroundMaster* sm = static_cast<PraxelSurroundMaster*> (_mixer->surround_master_canvas ()->section ());
	EXPECT_TRUE (run_until ([&] { return sm->objects_in_use () >= 0; }));
	EXPECT_GE (sm->objects_in_use (), 0) << "never fewer than none";
	EXPECT_EQ (sm->trim->controllable (), _session->surround_master ()->trim_control ());
	EXPECT_EQ (sm->mute->controllable (), _session->surround_master ()->monitor_processor () ? _session->surround_master ()->monitor_processor ()->cut_all_control () : nullptr);

	/* that section is the surround master's strip's, with its output
	 * button under it; the strip goes with the surround master, and the
	 * toggle follows */
	SurroundStrip* ss = _mixer->surround_strip ();
	ASSERT_NE (ss, nullptr);
	EXPECT_EQ (_mixer->surround_master_canvas (), &ss->canvas ());
	EXPECT_EQ (ss->route (), _session->surround_master ());
	EXPECT_TRUE (ss->output_button ().get_mapped ());
	int cx, cy, ox, oy;
	ASSERT_TRUE (ss->canvas ().translate_coordinates (*ss, 0, 0, cx, cy));
	ASSERT_TRUE (ss->output_button ().translate_coordinates (*ss, 0, 0, ox, oy));
	EXPECT_GE (oy, cy + ss->canvas ().get_height ()) << "the output button under the section";
	Glib::RefPtr<Gtk::ToggleAction> toggle = ActionManager::get_toggle_action ("Mixer", "ToggleSurroundMaster", false);
	ASSERT_TRUE (toggle);
	EXPECT_TRUE (toggle->get_active ());
	_session->remove_surround_master ();
	EXPECT_TRUE (run_until ([this] { return _mixer->surround_strip () == nullptr; })) << "the strip goes with its route";
	EXPECT_EQ (_mixer->surround_master_canvas (), nullptr);
	EXPECT_FALSE (toggle->get_active ());
	_session->add_surround_master ();
	EXPECT_TRUE (run_until ([this] { return _mixer->surround_strip () && _mixer->surround_strip ()->get_mapped (); })) << "a new surround master gets a new strip";
}

/* The surround master strip's binaural mute: a click silences the headphone
 * pair at the hardware while the speakers keep the bed; a second click brings
 * the pair back. */
TEST_F (MixerWindowTest, BinauralMuteSilencesTheHeadphonePair)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1, 1)[0];
	bind_mixer ();
	_session->add_surround_master ();
	ASSERT_TRUE (run_until ([this] { return _mixer->surround_master_canvas () != nullptr; }));
	std::shared_ptr<Route> srnd = _session->surround_master ();
	feed_sine (t, 1000.f, -20.f);
	_session->master_out ()->output ()->disconnect (this);
	t->surround_send ()->activate ();
	PraxelSurroundMaster* sm = static_cast<PraxelSurroundMaster*> (_mixer->surround_master_canvas ()->section ());
	ASSERT_TRUE (run_until ([&] { return sm->binaural_mute->visible (); }));
	EXPECT_EQ (sm->binaural_mute->controllable (), srnd->surround_return ()->binaural_mute_control ());

	/* the headphone pair goes to the dummy's first two outputs */
	auto pair_peak = [this] () {
		run_cycles (16);
		_dummy->playback_peak (0, true);
		_dummy->playback_peak (1, true);
		run_cycles (8);
		return std::max (_dummy->playback_peak (0, true), _dummy->playback_peak (1, true));
	};
	auto bed_peak = [&] () {
		srnd->peak_meter ()->reset_max ();
		run_cycles (8);
		float p = -200.f;
		for (uint32_t k = 0; k < 12; ++k) {
			p = std::max (p, srnd->peak_meter ()->meter_level (k, MeterMaxPeak));
		}
		return p;
	};
	EXPECT_GT (pair_peak (), 0.02f);
	click_widget (*_mixer->surround_master_canvas (), sm->binaural_mute);
	EXPECT_EQ (srnd->surround_return ()->binaural_mute_control ()->get_value (), 1.0);
	EXPECT_EQ (pair_peak (), 0.f);
	EXPECT_GT (bed_peak (), -30.f) << "the speakers still hear the bed";
	click_widget (*_mixer->surround_master_canvas (), sm->binaural_mute);
	EXPECT_EQ (srnd->surround_return ()->binaural_mute_control ()->get_value (), 0.0);
	EXPECT_GT (pair_peak (), 0.02f);
}

/* The surround master strip switches what its speakers and headphones are
 * fed: the speaker-mode selector between the 7.1.4 bed and its 5.1
 * fold-down, the binaural selector between the two renderers, each picked
 * from its menu. The object meter's solo switches sit on its face. */
TEST_F (MixerWindowTest, SurroundMasterPicksItsSpeakerModeAndBinauralRenderer)
{
	bind_mixer ();
	_session->add_surround_master ();
	ASSERT_TRUE (run_until ([this] { return _mixer->surround_master_canvas () != nullptr && _mixer->surround_master_canvas ()->get_mapped (); }));
	std::shared_ptr<SurroundReturn> ret = _session->surround_master ()->surround_return ();
	ASSERT_TRUE (ret);
	PraxelSurroundMaster* sm = static_cast<PraxelSurroundMaster*> (_mixer->surround_master_canvas ()->section ());
	/* shown, and laid out on the strip */
	ASSERT_TRUE (run_until ([&] { return sm->speaker_mode->visible () && sm->binaural_renderer->visible () && !sm->bounding_box ().empty (); }));
	EXPECT_EQ (sm->speaker_mode->controllable (), ret->speaker_mode_control ());
	EXPECT_EQ (sm->binaural_renderer->controllable (), ret->binaural_renderer_control ());
	struct Case {
		PraxelModeSelector* selector;
		std::shared_ptr<AutomationControl> control;
		std::vector<std::string> modes;
	};
	const Case cases[] = {
		{ sm->binaural_renderer, ret->binaural_renderer_control (), { "Head Model", "Crossfeed" } },
		{ sm->speaker_mode, ret->speaker_mode_control (), { "7.1.4", "5.1" } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.modes.front ());
		EXPECT_EQ (c.modes.front (), c.selector->mode_word ());
		for (int pick : { 1, 0 }) {
			click_widget (*_mixer->surround_master_canvas (), c.selector);
			ASSERT_NE (c.selector->mode_menu (), nullptr);
			std::vector<std::string> words;
			Gtk::MenuItem* item = nullptr;
			for (Gtk::Widget* w : c.selector->mode_menu ()->get_children ()) {
				Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
				words.push_back (i ? std::string (i->get_label ()) : std::string ());
				if (i && i->get_label () == c.modes[pick]) {
					item = i;
				}
			}
			EXPECT_EQ (c.modes, words);
			ASSERT_TRUE (item);
			item->activate ();
			c.selector->mode_menu ()->popdown ();
			EXPECT_EQ ((double) pick, c.control->get_value ());
			EXPECT_TRUE (run_until ([&] { return c.selector->mode_word () == c.modes[pick]; }));
		}
	}
	/* the solo switches of the object meter, each on the meter's face */
	VelmorCanvas::Rect const meter = sm->objects->item_to_window (sm->objects->rect ());
	for (int i = 0; i < PraxelAtmosMeter::n_switches; ++i) {
		PraxelSoloToggle* sw = sm->objects->solo_switch (i);
		VelmorCanvas::Rect const r = sw->item_to_window (sw->rect ());
		EXPECT_EQ (16, (int) r.width ()) << i;
		EXPECT_TRUE (r.x0 >= meter.x0 && r.x1 <= meter.x1 && r.y0 >= meter.y0 && r.y1 <= meter.y1) << "switch " << i << " off the meter";
	}
}

/* The surround master strip's face as it is drawn: the loudness, binaural
 * and speaker areas set off from the panel, the two readout fields black,
 * the header band across the top with the format's logo, and the titles'
 * letters in their rows. */
TEST_F (MixerWindowTest, SurroundMasterDrawsItsFace)
{
	bind_mixer ();
	_session->add_surround_master ();
	ASSERT_TRUE (run_until ([this] { return _mixer->surround_master_canvas () != nullptr && _mixer->surround_master_canvas ()->get_mapped (); }));
	PraxelSurroundMaster* sm = static_cast<PraxelSurroundMaster*> (_mixer->surround_master_canvas ()->section ());
	ASSERT_TRUE (run_until ([&] { return sm->trim->visible () && !sm->bounding_box ().empty (); }));
	/* the areas in a colour of their own here, to tell them from the panel
	 * whatever the theme makes of them */
	struct PuddleColour {
		PuddleColour () { UIConfiguration::instance ().set_alias ("praxel puddle: fill", "theme:contrasting"); }
		~PuddleColour () { UIConfiguration::instance ().set_alias ("praxel puddle: fill", "theme:bg1"); } /* the theme's own */
	} const puddle_colour;
	/* the face as the strip draws it into its background cache */
	VelmorCanvas::Rect const face = sm->item_to_window (sm->rect (), false);
	ASSERT_GT (face.width (), 0);
	Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, (int) face.x1, (int) face.y1);
	sm->render_bg (Cairo::Context::create (img), false, false);
	img->flush ();
	RouteTest::Pixels p;
	p.width = img->get_width ();
	p.height = img->get_height ();
	for (int y = 0; y < p.height; ++y) {
		for (int x = 0; x < p.width; ++x) {
			p.rgb.push_back (*reinterpret_cast<uint32_t const*> (img->get_data () + y * img->get_stride () + 4 * x) & 0xffffff);
		}
	}
	double const u = face.width () / 144.0;
	double const cx = face.x0 + face.width () / 2;
	auto at = [&] (double x, double y) { return p.at ((int) floor (x), (int) floor (face.y0 + y)); };
	auto apart = [] (uint32_t a, uint32_t b) {
		int d = 0;
		for (int sh : { 16, 8, 0 }) {
			d += std::abs ((int) ((a >> sh) & 0xff) - (int) ((b >> sh) & 0xff));
		}
		return d;
	};
	/* pixels of a band of rows (from y, h high, between x0 and x1) far from a colour */
	auto marked = [&] (double x0, double x1, double y, double h, uint32_t ground) {
		int n = 0;
		for (int yy = (int) (face.y0 + y); yy < (int) (face.y0 + y + h); ++yy) {
			for (int xx = (int) x0; xx < (int) x1; ++xx) {
				n += apart (p.at (xx, yy), ground) > 90;
			}
		}
		return n;
	};
	double const H = face.height ();
	uint32_t const panel = at (face.x0 + 10 * u, 150 * u);
	struct Area {
		char const* name;
		double x, y;
	};
	Area const areas[] = {
		{ "loudness", cx - 44 * u, 180 * u },
		{ "binaural", cx - 44 * u, 340 * u },
		{ "speakers", cx - 36 * u, H - 140 * u },
	};
	uint32_t const loudness = at (areas[0].x, areas[0].y);
	for (Area const& a : areas) {
		SCOPED_TRACE (a.name);
		EXPECT_GT (apart (at (a.x, a.y), panel), 60) << "the area stands out from the panel";
		EXPECT_LT (apart (at (a.x, a.y), loudness), 20) << "all areas in the one colour";
	}
	EXPECT_GT (apart (at (face.x0 + 10 * u, 30 * u), panel), 60) << "the header band";
	EXPECT_LT (apart (at (face.x0 + 10 * u, 300 * u), panel), 20) << "the panel below the band";
	for (double y : { 211 * u, 243 * u }) {
		EXPECT_LT (apart (at (cx + 20 * u, y), 0x000000), 40) << "the readout field at " << y;
	}
	/* the format's logo, white, in the band above the name */
	int logo = 0;
	for (int y = (int) (face.y0 + 18 * u); y < (int) (face.y0 + 46 * u); ++y) {
		for (int x = (int) (cx - 40 * u); x < (int) (cx + 40 * u); ++x) {
			logo += apart (p.at (x, y), 0xffffff) < 60;
		}
	}
	EXPECT_GT (logo, 100) << "the logo";
	struct Title {
		char const* text;
		double y;
		uint32_t ground;
	};
	Title const titles[] = {
		{ "Immersive Master Bus", 52 * u, panel },
		{ "Input Trim", 130 * u, loudness },
		{ "Binaural Out", 282 * u, loudness },
		{ "Speaker Out", H - 175 * u, loudness },
	};
	for (Title const& t : titles) {
		SCOPED_TRACE (t.text);
		EXPECT_GT (marked (cx - 45 * u, cx + 45 * u, t.y, 12 * u, t.ground), 25) << "its letters";
	}
	EXPECT_EQ (0, marked (cx - 46 * u, cx - 27 * u, 150 * u, 20 * u, loudness) + marked (face.x0 + 4 * u, face.x0 + 20 * u, 140 * u, 40 * u, panel))
	        << "bare where nothing is written";
}

/* The object meter's law: dB to percent of deflection. */
TEST (SurroundMasterStrip, ObjectMeterDeflection)
{
	struct {
		float db, percent;
	} const cases[] = { { -200.f, 0.f }, { NAN, 0.f }, { -70.f, 0.f }, { -60.f, 2.5f }, { -50.f, 7.5f }, { -40.f, 15.f }, { -30.f, 30.f }, { -20.f, 50.f }, { -10.f, 75.f }, { 0.f, 100.f }, { 6.f, 100.f } };
	for (auto const& c : cases) {
		EXPECT_NEAR (PraxelSurroundMaster::deflection (c.db), c.percent, 1e-4) << c.db;
	}
}

TEST_F (MixerWindowTest, MonitorRouteGetsTheMonitorStrip)
{
	bind_mixer ();
	EXPECT_EQ (_mixer->monitor_canvas (), nullptr);
	_session->add_monitor_section ();
	ASSERT_TRUE (_session->monitor_out ());
	ASSERT_TRUE (run_until ([this] { return _mixer->monitor_canvas () != nullptr; }));
	PraxelMonitorStrip* m = static_cast<PraxelMonitorStrip*> (_mixer->monitor_canvas ()->section ());
	ASSERT_TRUE (_session->monitor_out ()->monitor_processor ());
	EXPECT_EQ (m->mute->controllable (), _session->monitor_out ()->monitor_processor ()->cut_all_control ());
	EXPECT_EQ (m->volume->controllable (), _session->monitor_out ()->gain_control ());
	/* the readout follows the volume */
	_session->monitor_out ()->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return m->gain_readout->text == _session->monitor_out ()->gain_control ()->get_user_string (); }));
	EXPECT_EQ (_mixer->strip_by_route (_session->monitor_out ()), nullptr) << "no console strip for the monitor route";
}

TEST_F (MixerWindowTest, FoldbackBussesShareOneFoldbackStrip)
{
	EXPECT_EQ (_mixer->foldback_strip (), nullptr);
	bind_mixer ();
	RouteList fb = _session->new_audio_route (2, 2, nullptr, 2, "Monitor Mix", PresentationInfo::FoldbackBus, PresentationInfo::max_order);
	ASSERT_EQ (fb.size (), 2u);
	ASSERT_TRUE (run_until ([this] { return _mixer->foldback_strip () != nullptr; }));
	EXPECT_TRUE (_mixer->foldback_strip ()->route () == fb.front () || _mixer->foldback_strip ()->route () == fb.back ());
	for (std::shared_ptr<Route> const& r : fb) {
		EXPECT_EQ (_mixer->strip_by_route (r), nullptr) << "no console strip for a foldback bus";
	}
}

/* Left to right: the strips and the mix busses, the VCAs, then the
 * foldback strip at the edge of the strip area, then the master. */
TEST_F (MixerWindowTest, TheFoldbackStripStandsAfterTheVcasBeforeTheMaster)
{
	_session->vca_manager ().create_vca (1);
	bind_mixer ();
	RouteList fb = _session->new_audio_route (2, 2, nullptr, 1, "Monitor Mix", PresentationInfo::FoldbackBus, PresentationInfo::max_order);
	ASSERT_EQ (fb.size (), 1u);
	ASSERT_TRUE (run_until ([this] { return _mixer->foldback_strip () != nullptr && _mixer->foldback_strip ()->is_drawable (); }));
	ASSERT_TRUE (_mixer->vca_pane ().is_drawable ());
	MixerStrip& master = strip (_session->master_out ());
	Gtk::Widget* const in_order[] = { &_mixer->strip_scroller (), &_mixer->praxel_scroller (), &_mixer->vca_pane (), _mixer->foldback_strip (), &master };
	char const* const names[] = { "strips", "mix busses", "VCAs", "foldback strip", "master" };
	ASSERT_TRUE (run_until ([&] {
		for (Gtk::Widget* w : in_order) {
			if (w->get_allocation ().get_width () <= 1) {
				return false;
			}
		}
		return true;
	}));
	auto left = [] (Gtk::Widget* w) {
		int x = 0, y = 0;
		EXPECT_TRUE (w->translate_coordinates (*w->get_toplevel (), 0, 0, x, y));
		return x;
	};
	for (size_t i = 1; i < 5; ++i) {
		Gtk::Widget* const a = in_order[i - 1];
		EXPECT_LE (left (a) + a->get_allocation ().get_width (), left (in_order[i])) << names[i - 1] << " before " << names[i];
	}
}

TEST_F (MixerWindowTest, EqBandGainRaisesTheLevelAtItsFrequencyAtTheMaster)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	bind_mixer ();
	_mixer->switch_strip_elem (Mixer_UI::ElemEQ, true);
	drain ();
	PraxelEQCanvas& canvas = *strip (t).eq_canvas ();
	PraxelEQ* eq = canvas.eq ();
	std::shared_ptr<ZELT::Controllable> gain = eq->gain[1]->controllable ();
	std::shared_ptr<ZELT::Controllable> freq = eq->freq[1]->controllable ();
	ASSERT_TRUE (gain && freq);

	/* the EQ switched in with a click on its switch */
	ASSERT_LT (t->strip_control (0, 0)->get_value (), 0.5);
	click_widget (canvas, eq->eq_in);
	ASSERT_GT (t->strip_control (0, 0)->get_value (), 0.5) << "the EQ switch writes the EQ-in control";

	feed_sine (t, (float) LowMidBand::centre_hz ((float) freq->get_value ()), -20.f);
	float const flat = master_peak_db ();
	ASSERT_GT (flat, -40.f) << "the sine reaches the master";
	double const now_db = LowMidBand::gain_db ((float) gain->get_value ());
	gain->set_value (LowMidBand::pot_for_db (now_db + 6.0), ZELT::Controllable::NoGroup);
	drain ();
	EXPECT_NEAR (eq->gain[1]->display_value (), gain->get_interface (), 1e-3) << "the knob shows the new value";
	float const boosted = master_peak_db ();
	EXPECT_NEAR (boosted - flat, 6.f, 0.5f);

	/* the EQ switched out again: the boost is gone */
	click_widget (canvas, eq->eq_in);
	EXPECT_LT (t->strip_control (0, 0)->get_value (), 0.5);
	EXPECT_LT (master_peak_db (), boosted - 4.f);
}

TEST_F (MixerWindowTest, CompressorReductionDotsLightWithTheEnginesReduction)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	bind_mixer ();
	_mixer->switch_strip_elem (Mixer_UI::ElemComp, true);
	drain ();
	PraxelCompCanvas& canvas = *strip (t).comp_canvas ();
	PraxelComp* comp = canvas.comp ();
	PraxelStripFader* fader = strip (t).fader_canvas ()->fader ();
	feed_sine (t, 1000.f, -6.f);
	run_cycles (32);
	auto lit = [] (std::vector<PraxelReduxDot*> const& v) {
		int n = 0;
		for (PraxelReduxDot* d : v) {
			n += d->lit ? 1 : 0;
		}
		return n;
	};
	EXPECT_TRUE (run_until ([&] { return lit (comp->redux_dots) == 0; }));
	EXPECT_EQ (lit (fader->comp_dots), 0);

	t->strip_control (15, 0)->set_value (1.0, ZELT::Controllable::NoGroup);   /* "Comp" */
	t->strip_control (16, 0)->set_value (-30.0, ZELT::Controllable::NoGroup); /* far under the sine */
	t->strip_control (18, 0)->set_value (10.0, ZELT::Controllable::NoGroup);
	click_widget (canvas, comp->in);
	ASSERT_GT (t->strip_control (14, 0)->get_value (), 0.5);
	std::shared_ptr<ReadOnlyControl> redux = t->strip_meter (6);
	ASSERT_TRUE (run_until ([&] { return redux->get_value () < 0.5; }, 5000)) << "the engine reduces";
	EXPECT_TRUE (run_until ([&] { return lit (comp->redux_dots) >= 3; }, 5000)) << "reduction " << redux->get_value ();
	EXPECT_GE (lit (fader->comp_dots), 3) << "the fader section's row too";
	/* the lit dots are the ones whose threshold the reduction passed (the
	 * dots read the meter on their next tick) */
	auto agree = [&] () {
		double const v = redux->get_value ();
		for (PraxelReduxDot* d : comp->redux_dots) {
			if (std::fabs (v - d->threshold) > 0.05 && d->lit != (v < d->threshold)) {
				return false;
			}
		}
		return true;
	};
	EXPECT_TRUE (run_until (agree, 5000)) << "reduction " << redux->get_value ();

	click_widget (canvas, comp->in);
	EXPECT_TRUE (run_until ([&] { return lit (comp->redux_dots) == 0; }, 5000)) << "no reduction with the compressor out";
}

TEST_F (MixerWindowTest, SceneRecallRestoresEveryChangedControl)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	bind_mixer ();
	std::shared_ptr<AutomationControl> controls[5] = {
		t->gain_control (), t->mute_control (), t->pan_azimuth_control (), t->strip_control (2, 1), t->strip_control (16, 0),
	};
	double before[5];
	for (int i = 0; i < 5; ++i) {
		ASSERT_TRUE (controls[i]) << i;
		before[i] = controls[i]->get_value ();
	}
	_mixer->store_mixer_scene (0, "verse");
	EXPECT_EQ (_mixer->scene_label_text (0), "verse");

	double const changed[5] = { 0.5, 1.0, 0.2, before[3] + 4.0, before[4] - 10.0 };
	for (int i = 0; i < 5; ++i) {
		controls[i]->set_value (changed[i], ZELT::Controllable::NoGroup);
		ASSERT_NE (controls[i]->get_value (), before[i]) << i;
	}
	_mixer->recall_mixer_scene (0, false, false);
	drain ();
	for (int i = 0; i < 5; ++i) {
		EXPECT_NEAR (controls[i]->get_value (), before[i], 1e-4) << "control " << i;
	}
	/* the knob of the EQ band follows the recall */
	EXPECT_NEAR (strip (t).eq_canvas ()->eq ()->gain[1]->display_value (), controls[3]->get_interface (), 1e-3);

	_mixer->clear_mixer_scene (0, false);
	EXPECT_NE (_mixer->scene_label_text (0), "verse");
	controls[0]->set_value (0.25, ZELT::Controllable::NoGroup);
	_mixer->recall_mixer_scene (0, false, false);
	EXPECT_NEAR (controls[0]->get_value (), 0.25, 1e-6) << "a cleared scene recalls nothing";
}

TEST_F (MixerWindowTest, SceneButtonsStoreByNameRecallAfterAskingAndMomentarily)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	bind_mixer ();
	std::shared_ptr<AutomationControl> gain = t->gain_control ();
	gain->set_value (1.0, ZELT::Controllable::NoGroup);
	Gtk::Widget& button = *_mixer->scene_button (2);
	{
		/* right-click, "Store", a name */
		StripsTest::DialogScript script ({
		        { "Scene name", [] (Gtk::Dialog& d) {
			         static_cast<VelmorWidgets::Prompter&> (d).entry ().set_text ("chorus");
			         d.response (Gtk::RESPONSE_ACCEPT);
		         } },
		});
		StripsTest::press (button, 3);
		Gtk::Menu* menu = nullptr;
		for (Gtk::Widget* w : Gtk::Window::list_toplevels ()) {
			if (Gtk::Menu* m = dynamic_cast<Gtk::Menu*> (w->get_mapped () ? static_cast<Gtk::Window*> (w)->get_child () : nullptr)) {
				menu = m;
			}
		}
		ASSERT_NE (menu, nullptr) << "the scene's menu";
		std::vector<Gtk::Widget*> items = menu->get_children ();
		ASSERT_EQ (items.size (), 1u) << "an unset scene offers only Store";
		static_cast<Gtk::MenuItem*> (items[0])->activate ();
		drain ();
		EXPECT_EQ (script.done (), 1u);
	}
	EXPECT_EQ (_mixer->scene_label_text (2), "chorus");

	gain->set_value (0.25, ZELT::Controllable::NoGroup);
	/* a momentary (middle) press recalls at once, its release puts back what was */
	StripsTest::press (button, 2);
	drain ();
	EXPECT_NEAR (gain->get_value (), 1.0, 1e-4);
	StripsTest::release (button, 2);
	drain ();
	EXPECT_NEAR (gain->get_value (), 0.25, 1e-4);

	/* while a momentary recall is held the labels stand; its release shows the change */
	_mixer->store_mixer_scene (3, "verse");
	ASSERT_EQ (_mixer->scene_label_text (3), "verse");
	StripsTest::press (button, 2);
	drain ();
	_session->nth_mixer_scene (3, false)->set_name ("bridge");
	_mixer->update_scene_buttons ();
	EXPECT_EQ (_mixer->scene_label_text (3), "verse") << "held";
	StripsTest::release (button, 2);
	drain ();
	EXPECT_EQ (_mixer->scene_label_text (3), "bridge") << "released";
	EXPECT_NEAR (gain->get_value (), 0.25, 1e-4);

	/* a click asks first: "No" keeps the settings, "Yes" recalls; the
	 * question leaves the mixer usable while it is up */
	for (Gtk::ResponseType answer : { Gtk::RESPONSE_NO, Gtk::RESPONSE_YES }) {
		bool modal = true;
		StripsTest::DialogScript script ({ { "chorus", [answer, &modal] (Gtk::Dialog& d) {
			modal = d.get_modal ();
			d.response (answer);
		} } });
		StripsTest::press (button, 1);
		StripsTest::release (button, 1);
		EXPECT_TRUE (run_until ([&] { return script.done () == 1u; }));
		drain ();
		EXPECT_EQ (script.done (), 1u);
		EXPECT_FALSE (modal);
		EXPECT_NEAR (gain->get_value (), answer == Gtk::RESPONSE_YES ? 1.0 : 0.25, 1e-4);
	}
}

/* The scenes' questions are not modal: while one is up the mixer goes on,
 * and what it asked about is done only when it is answered yes, on the
 * scene as it is then. Answered twice in one turn it acts once and goes
 * once; a new question replaces one still up; and one still up (or just
 * answered) goes with the scenes' frame that asked it. */
TEST_F (MixerWindowTest, SceneQuestionsAreNotModalAndAnswerOnce)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	bind_mixer ();
	std::shared_ptr<AutomationControl> gain = t->gain_control ();
	gain->set_value (1.0, ZELT::Controllable::NoGroup);
	std::unique_ptr<MixerScenes> scenes (new MixerScenes (*_mixer));
	scenes->store (0, "verse");
	scenes->store (1, "chorus");
	ASSERT_EQ (scenes->label_text (0), "verse");
	gain->set_value (0.25, ZELT::Controllable::NoGroup);

	/* recall, answered yes twice in one turn */
	scenes->recall (0, true, false);
	Gtk::Dialog* q = scenes->question ();
	ASSERT_TRUE (q);
	EXPECT_FALSE (q->get_modal ());
	EXPECT_TRUE (q->get_visible ());
	drain ();
	EXPECT_NEAR (gain->get_value (), 0.25, 1e-4) << "nothing before the answer";
	gain->set_value (0.5, ZELT::Controllable::NoGroup);
	q->response (Gtk::RESPONSE_YES);
	EXPECT_EQ (nullptr, scenes->question ());
	EXPECT_NEAR (gain->get_value (), 1.0, 1e-4);
	gain->set_value (0.5, ZELT::Controllable::NoGroup);
	q->response (Gtk::RESPONSE_YES);
	EXPECT_NEAR (gain->get_value (), 0.5, 1e-4) << "a second answer does nothing";
	drain ();

	/* a clear asked about, then a recall: the recall's question replaces
	 * the clear's, which no longer answers */
	scenes->clear (1, true);
	ASSERT_TRUE ((q = scenes->question ()));
	scenes->recall (0, true, false);
	Gtk::Dialog* second = scenes->question ();
	ASSERT_TRUE (second);
	EXPECT_NE (q, second);
	q->response (Gtk::RESPONSE_YES);
	EXPECT_EQ (scenes->label_text (1), "chorus") << "the replaced question clears nothing";
	EXPECT_EQ (second, scenes->question ());
	second->response (Gtk::RESPONSE_NO);
	EXPECT_NEAR (gain->get_value (), 0.5, 1e-4);
	EXPECT_EQ (nullptr, scenes->question ());
	drain ();

	/* a recall asked about a slot emptied before the answer recalls nothing */
	scenes->recall (1, true, false);
	ASSERT_TRUE ((q = scenes->question ()));
	scenes->clear (1, false);
	q->response (Gtk::RESPONSE_YES);
	EXPECT_NEAR (gain->get_value (), 0.5, 1e-4);
	drain ();

	/* the frame goes with a question up, and with one answered in the
	 * same turn */
	scenes->recall (0, true, false);
	ASSERT_TRUE (scenes->question ());
	scenes.reset ();
	drain ();
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w)) {
			EXPECT_FALSE (d->get_visible () && StripsTest::dialog_text (*d).find ("verse") != std::string::npos) << "a question left behind";
		}
	}
	scenes.reset (new MixerScenes (*_mixer));
	scenes->recall (0, true, false);
	ASSERT_TRUE ((q = scenes->question ()));
	q->response (Gtk::RESPONSE_YES);
	scenes.reset ();
	drain ();
	EXPECT_NEAR (gain->get_value (), 1.0, 1e-4);
	_session->nth_mixer_scene (0, false)->clear ();
	_mixer->update_scene_buttons ();
}

/* A double click or the edit click (as the user's keyboard settings make
 * it) on a stored scene's name asks for a new name; on a slot without a
 * scene, and a single click, it does nothing. */
TEST_F (MixerWindowTest, DoubleClickOrEditClickOnASceneNameRenamesIt)
{
	add_tracks (1);
	bind_mixer ();
	_mixer->store_mixer_scene (4, "verse");
	ASSERT_EQ (_mixer->scene_label_text (4), "verse");
	guint const edit_button = Zedor2ezu::Keyboard::edit_but;
	guint const edit_state = Zedor2ezu::Keyboard::edit_mod;
	struct Case {
		char const* what;
		int slot;
		guint button;
		guint state;
		GdkEventType type;
		bool asks;
		char const* name;
	} const cases[] = {
		{ "a single click", 4, 1, 0, GDK_BUTTON_PRESS, false, "verse" },
		{ "a slot without a scene", 5, 1, 0, GDK_2BUTTON_PRESS, false, "" },
		{ "the edit click on a slot without a scene", 5, edit_button, edit_state, GDK_BUTTON_PRESS, false, "" },
		{ "the edit button without its modifier", 4, edit_button, 0, GDK_BUTTON_PRESS, false, "verse" },
		{ "the edit click", 4, edit_button, edit_state, GDK_BUTTON_PRESS, true, "chorus" },
		{ "a double click", 4, 1, 0, GDK_2BUTTON_PRESS, true, "bridge" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		Gtk::EventBox* box = _mixer->scene_label_box (c.slot);
		ASSERT_TRUE (box);
		std::string const name = c.name;
		StripsTest::DialogScript script ({
		        { "Scene name", [name] (Gtk::Dialog& d) {
			         EXPECT_EQ (d.get_title (), "Rename Scene");
			         static_cast<VelmorWidgets::Prompter&> (d).entry ().set_text (name);
			         d.response (Gtk::RESPONSE_ACCEPT);
		         } },
		});
		EXPECT_EQ (StripsTest::press (*box, c.button, c.state, -1, -1, c.type), c.asks);
		drain ();
		EXPECT_EQ (script.done (), c.asks ? 1u : 0u);
		EXPECT_EQ (_mixer->scene_label_text (c.slot), c.name);
	}
}

TEST_F (MixerWindowTest, HiddenStripsOrderAndWidthSurviveSaveAndReload)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	for (int i = 0; i < 3; ++i) {
		t[i]->set_name (std::string ("T") + char ('1' + i));
	}
	bind_mixer ();
	EXPECT_EQ (shown_names (), (std::vector<std::string> { "T1", "T2", "T3" }));
	std::shared_ptr<Route> t2 = _session->route_by_name ("T2");
	std::shared_ptr<Route> t3 = _session->route_by_name ("T3");
	_mixer->set_strip_shown (t2, false);
	EXPECT_EQ (shown_names (), (std::vector<std::string> { "T1", "T3" }));
	/* T3 before T1 in the list */
	int row_t1 = -1, row_t3 = -1, n = 0;
	for (Gtk::TreeModel::Row row : _mixer->strip_list ().get_model ()->children ()) {
		std::string name;
		row.get_value (0, name);
		row_t1 = name == "T1" ? n : row_t1;
		row_t3 = name == "T3" ? n : row_t3;
		++n;
	}
	_mixer->move_strip_row (row_t3, row_t1);
	EXPECT_EQ (shown_names (), (std::vector<std::string> { "T3", "T1" }));
	strip (t3).set_width_enum (Narrow, &strip (t3));
	for (int e = 0; e < 8; ++e) {
		_mixer->switch_strip_elem (e, false, true);
	}
	_mixer->switch_strip_elem (Mixer_UI::ElemComp, true);

	XMLNode& state = _mixer->get_state ();
	XMLNode& gui = AxisView::gui_object_state ().get_state ();
	/* a new run of the program: its GUI state comes from what it saved */
	AxisView::gui_object_state ().set_state (XMLNode (gui.name ()));
	_mixer->switch_strip_elem (Mixer_UI::ElemComp, false);
	_mixer->switch_strip_elem (Mixer_UI::ElemGate, true);
	AxisView::gui_object_state ().set_state (gui);
	/* nothing of the old session may outlive it */
	t.clear ();
	t2.reset ();
	t3.reset ();
	reload_session (&state);

	EXPECT_EQ (shown_names (), (std::vector<std::string> { "T3", "T1" }));
	std::shared_ptr<Route> t2b = _session->route_by_name ("T2");
	ASSERT_TRUE (t2b);
	EXPECT_TRUE (t2b->presentation_info ().hidden ());
	EXPECT_FALSE (strip (t2b).get_visible ());
	/* T3's own width comes back as its own (laid out wide); T1 has the mixer's */
	MixerStrip& s3 = strip (_session->route_by_name ("T3"));
	MixerStrip& s1 = strip (_session->route_by_name ("T1"));
	EXPECT_EQ (s3.width_owner (), &s3);
	EXPECT_EQ (s3.get_width_enum (), Wide);
	EXPECT_NE (s1.width_owner (), &s1);
	EXPECT_EQ (s1.get_width_enum (), Wide);
	EXPECT_EQ (_mixer->visible_elements () & 0xff, 1u << Mixer_UI::ElemComp) << "the section switches come back";
	EXPECT_FALSE (strip (_session->route_by_name ("T1")).gate_box ().get_visible ());
	EXPECT_TRUE (strip (_session->route_by_name ("T1")).comp_box ().get_visible ());
	delete &state;
	delete &gui;
}

TEST_F (MixerWindowTest, MixerActionsActOnTheSelectedStrips)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	bind_mixer ();
	CoreSelection& sel = _session->selection ();
	sel.select_stripable_and_maybe_group (t[0], SelectionSet);
	sel.select_stripable_and_maybe_group (t[2], SelectionAdd);
	drain ();
	double const g0 = t[0]->gain_control ()->get_value ();

	struct Case {
		char const* action;
		std::function<double (std::shared_ptr<AudioTrack>)> read;
		double selected;
		double other;
	} const cases[] = {
		{ "solo", [] (std::shared_ptr<AudioTrack> r) { return r->solo_control ()->get_value (); }, 1.0, 0.0 },
		{ "mute", [] (std::shared_ptr<AudioTrack> r) { return r->mute_control ()->get_value (); }, 1.0, 0.0 },
		{ "increment-gain", [] (std::shared_ptr<AudioTrack> r) { return 20 * log10 (r->gain_control ()->get_value ()); }, 20 * log10 (g0) + 0.1, 20 * log10 (g0) },
		{ "decrement-gain", [] (std::shared_ptr<AudioTrack> r) { return 20 * log10 (r->gain_control ()->get_value ()); }, 20 * log10 (g0), 20 * log10 (g0) },
	};
	for (Case const& c : cases) {
		ActionManager::do_action ("Mixer", c.action);
		drain ();
		EXPECT_NEAR (c.read (t[0]), c.selected, 1e-3) << c.action;
		EXPECT_NEAR (c.read (t[2]), c.selected, 1e-3) << c.action;
		EXPECT_NEAR (c.read (t[1]), c.other, 1e-3) << c.action << " leaves an unselected strip";
	}

	/* processors: copied from the first strip, pasted into the second */
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, info->load (*_session)));
	ASSERT_EQ (t[0]->add_processor (pi, PreFader), 0);
	auto user_plugins = [] (std::shared_ptr<Route> r) {
		int n = 0;
		for (std::shared_ptr<Processor> const& p : r->processors ()) {
			std::shared_ptr<PluginInsert> i = std::dynamic_pointer_cast<PluginInsert> (p);
			n += (i && !i->is_channelstrip () && i->display_to_user ()) ? 1 : 0;
		}
		return n;
	};
	ASSERT_EQ (user_plugins (t[0]), 1);
	sel.select_stripable_and_maybe_group (t[0], SelectionSet);
	drain ();
	ActionManager::do_action ("Mixer", "select-all-processors");
	ActionManager::do_action ("Mixer", "copy-processors");
	sel.select_stripable_and_maybe_group (t[1], SelectionSet);
	sel.select_stripable_and_maybe_group (t[2], SelectionAdd);
	drain ();
	ActionManager::do_action ("Mixer", "paste-processors");
	EXPECT_EQ (user_plugins (t[1]), 1);
	EXPECT_EQ (user_plugins (t[2]), 1);
	EXPECT_EQ (user_plugins (t[0]), 1) << "copy leaves the source";
	sel.select_stripable_and_maybe_group (t[2], SelectionSet);
	drain ();
	ActionManager::do_action ("Mixer", "select-all-processors");
	ActionManager::do_action ("Mixer", "delete-processors");
	EXPECT_EQ (user_plugins (t[2]), 0);
	EXPECT_EQ (user_plugins (t[1]), 1);
	EXPECT_EQ (user_plugins (t[0]), 0) << "chosen for the copy, and still chosen: gone too";
	/* the console's own processors are never the processor operations' */
	EXPECT_TRUE (t[2]->strip_control (2, 0));

	/* Delete takes what is chosen in any strip, selected or not: a
	 * processor chosen in an unselected strip goes, with no strip selected
	 * as with another one selected; a strip with nothing chosen keeps its own */
	ASSERT_TRUE (strip (t[0]).processor_box () && strip (t[1]).processor_box ());
	strip (t[0]).processor_box ()->processor_operation (ProcessorBox::OpDeselectAll);
	ASSERT_EQ (t[0]->add_processor (std::shared_ptr<PluginInsert> (new PluginInsert (*_session, info->load (*_session))), PreFader), 0);
	drain ();
	ASSERT_EQ (user_plugins (t[0]), 1);
	for (bool const none_selected : { false, true }) {
		SCOPED_TRACE (none_selected ? "no strip selected" : "another strip selected");
		if (none_selected) {
			ASSERT_EQ (t[2]->add_processor (std::shared_ptr<PluginInsert> (new PluginInsert (*_session, info->load (*_session))), PreFader), 0);
			ASSERT_EQ (user_plugins (t[2]), 1);
			sel.clear_stripables ();
		} else {
			sel.select_stripable_and_maybe_group (t[0], SelectionSet);
		}
		drain ();
		MixerStrip& chosen = strip (none_selected ? t[2] : t[1]);
		chosen.processor_box ()->processor_operation (ProcessorBox::OpSelectAll);
		ASSERT_FALSE (_mixer->strip_selection ().selected (&chosen));
		ActionManager::do_action ("Mixer", "delete-processors");
		drain ();
		EXPECT_EQ (user_plugins (chosen.route ()), 0);
		EXPECT_EQ (user_plugins (t[0]), 1) << "nothing was chosen in the first strip";
	}
}

/* A console insert asked to show or toggle its view (as a double click on
 * it in a processor list asks) shows or toggles its section on every strip. */
TEST_F (MixerWindowTest, AConsoleInsertAskingForItsViewSwitchesItsSectionForAllStrips)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	bind_mixer ();
	struct Case {
		Processor::ChannelStripType type;
		int element;
	} const cases[] = {
		{ Processor::Compressor, Mixer_UI::ElemComp },
		{ Processor::Gate, Mixer_UI::ElemGate },
		{ Processor::Equalizer, Mixer_UI::ElemEQ },
		{ Processor::DeEsser, Mixer_UI::ElemDeEss },
		{ Processor::Denoiser, Mixer_UI::ElemDenoise },
	};
	auto on = [this] (int e) { return (_mixer->visible_elements () & (uint64_t (1) << e)) != 0; };
	ASSERT_TRUE (t[0]->channel_strip ());
	for (Case const& c : cases) {
		SCOPED_TRACE (c.element);
		std::shared_ptr<PluginInsert> pi = t[0]->channel_strip ()->insert (c.type);
		ASSERT_TRUE (pi);
		for (int e = 0; e < 8; ++e) {
			_mixer->switch_strip_elem (e, false);
		}
		pi->ShowUI (); /* EMIT SIGNAL */
		drain ();
		EXPECT_TRUE (on (c.element)) << "shown";
		EXPECT_EQ (_mixer->visible_elements () & 0xff, uint64_t (1) << c.element) << "only that section";
		pi->ToggleUI (); /* EMIT SIGNAL */
		drain ();
		EXPECT_FALSE (on (c.element)) << "toggled off";
		pi->ToggleUI (); /* EMIT SIGNAL */
		drain ();
		EXPECT_TRUE (on (c.element)) << "toggled on again, once per request";
	}
	/* the strips follow */
	_mixer->switch_strip_elem (Mixer_UI::ElemComp, false);
	t[1]->channel_strip ()->insert (Processor::Compressor)->ShowUI (); /* EMIT SIGNAL */
	drain ();
	EXPECT_TRUE (strip (t[0]).comp_box ().get_visible ());
	EXPECT_TRUE (strip (t[1]).comp_box ().get_visible ());
}

/* The next and previous strip in the mixer's order, VCAs among them; the
 * processors chosen in the strip left behind are chosen no more. */
TEST_F (MixerWindowTest, NextAndPreviousStripReachVcasAndDropProcessorChoices)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	std::shared_ptr<VCA> vca = _session->vca_manager ().create_vca (1).front ();
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	ASSERT_EQ (t[0]->add_processor (std::shared_ptr<PluginInsert> (new PluginInsert (*_session, info->load (*_session))), PreFader), 0);
	bind_mixer ();
	CoreSelection& sel = _session->selection ();
	StripableList all;
	_session->get_stripables (all, PresentationInfo::MixerStripables);
	all.sort (Stripable::Sorter (true));
	auto const at = std::find (all.begin (), all.end (), std::shared_ptr<Stripable> (vca));
	ASSERT_NE (at, all.end ());
	std::shared_ptr<Stripable> const before = at == all.begin () ? all.back () : *std::prev (at);
	std::shared_ptr<Stripable> const after = std::next (at) == all.end () ? all.front () : *std::next (at);
	ASSERT_NE (before, std::shared_ptr<Stripable> (vca));

	struct Case {
		char const* action;
		std::shared_ptr<Stripable> from;
	} const cases[] = {
		{ "select-next-stripable", before },
		{ "select-prev-stripable", after },
	};
	ProcessorBox* box = strip (t[0]).processor_box ();
	ASSERT_TRUE (box);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.action);
		sel.select_stripable_and_maybe_group (c.from, SelectionSet, false, false);
		drain ();
		box->select_all_processors ();
		std::vector<std::shared_ptr<Processor>> chosen;
		box->get_selected_processors (chosen);
		ASSERT_FALSE (chosen.empty ());
		ActionManager::do_action ("Mixer", c.action);
		drain ();
		EXPECT_TRUE (sel.selected (std::shared_ptr<const Stripable> (vca))) << "from " << c.from->name ();
		EXPECT_EQ (sel.selected (), 1u);
		chosen.clear ();
		box->get_selected_processors (chosen);
		EXPECT_TRUE (chosen.empty ()) << "a processor stays chosen";
	}
}

/* A selection made anywhere (the session's, as the editor or a control
 * surface makes it, or the next and previous strip actions) scrolls the
 * strips pane so that the first selected strip shows whole; a strip that
 * shows whole already leaves the pane where it is. */
TEST_F (MixerWindowTest, ANewSelectionScrollsItsFirstStripIntoView)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (40);
	bind_mixer ();
	Gtk::ScrolledWindow& sw = _mixer->strip_scroller ();
	Gtk::Adjustment& h = *sw.get_hadjustment ();
	ASSERT_TRUE (run_until ([&] { return h.get_upper () - h.get_page_size () > 10 * strip (t.front ()).get_width (); }))
	        << "the strips do not overflow the pane";
	drain ();
	/* the strip's place in the row of strips against the part shown */
	auto whole = [&] (std::shared_ptr<AudioTrack> const& r) {
		MixerStrip& ms = strip (r);
		int x = 0, y = 0;
		return ms.translate_coordinates (*ms.get_parent (), 0, 0, x, y) && x >= h.get_value ()
		       && x + ms.get_allocation ().get_width () <= h.get_value () + h.get_page_size ();
	};
	CoreSelection& sel = _session->selection ();
	ASSERT_TRUE (whole (t.front ()));
	ASSERT_FALSE (whole (t.back ()));

	struct Case {
		char const* what;
		std::function<void ()> select;
		size_t shown;
	} const cases[] = {
		{ "the last, off at the right", [&] { sel.select_stripable_and_maybe_group (t.back (), SelectionSet, false, false); }, 39 },
		{ "the first, off at the left", [&] { sel.select_stripable_and_maybe_group (t.front (), SelectionSet, false, false); }, 0 },
		{ "one in the middle", [&] { sel.select_stripable_and_maybe_group (t[20], SelectionSet, false, false); }, 20 },
		{ "the next strip", [&] { ActionManager::do_action ("Mixer", "select-next-stripable"); }, 21 },
		{ "the previous strip", [&] { ActionManager::do_action ("Mixer", "select-prev-stripable"); }, 20 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.select ();
		drain ();
		ASSERT_TRUE (sel.selected (std::shared_ptr<const Stripable> (t[c.shown])));
		EXPECT_TRUE (whole (t[c.shown])) << "at " << h.get_value ();
	}

	/* already whole: it stays where it is */
	double const at = h.get_value ();
	ASSERT_TRUE (whole (t[21]));
	sel.select_stripable_and_maybe_group (t[21], SelectionSet, false, false);
	drain ();
	EXPECT_EQ (h.get_value (), at);

	/* A click that adds a strip in view to one selected out of view (the
	 * first of the selection's strips): the pane stays on the clicked one. */
	h.set_value (h.get_upper () - h.get_page_size ());
	drain ();
	MixerStrip* in_view = nullptr;
	MixerStrip* out_of_view = nullptr;
	for (std::shared_ptr<AudioTrack> const& a : t) {
		for (std::shared_ptr<AudioTrack> const& b : t) {
			if (!in_view && whole (a) && !whole (b) && static_cast<AxisView*> (&strip (b)) < static_cast<AxisView*> (&strip (a))) {
				in_view = &strip (a);
				out_of_view = &strip (b);
			}
		}
	}
	ASSERT_TRUE (in_view && out_of_view);
	sel.select_stripable_and_maybe_group (out_of_view->route (), SelectionSet, false, false);
	drain ();
	h.set_value (h.get_upper () - h.get_page_size ());
	drain ();
	double const end = h.get_value ();
	_mixer->strip_clicked (in_view, Zedor2ezu::Keyboard::PrimaryModifier);
	drain ();
	ASSERT_EQ (_mixer->strip_selection ().axes ().size (), 2u);
	ASSERT_EQ (*_mixer->strip_selection ().axes ().begin (), static_cast<AxisView*> (out_of_view));
	EXPECT_EQ (h.get_value (), end) << "the click's selection scrolled to the other strip";
}

/* The gain steps move each selected level (and each level of a group that
 * shares gain) by a tenth of a dB once, from its own level; silence stays
 * silent; unity gain reaches a selected VCA master. */
TEST_F (MixerWindowTest, GainStepsMoveEachLevelOnceAndUnityReachesVcas)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (4);
	VCAList made = _session->vca_manager ().create_vca (1, "VCA %n");
	ASSERT_EQ (made.size (), 1u);
	std::shared_ptr<VCA> vca = made.front ();
	bind_mixer ();
	CoreSelection& sel = _session->selection ();
	auto db = [] (double g) { return 20 * log10 (g); };

	struct Case {
		char const* what;
		char const* action;
		double start;
		double want; /* the gain after the step */
	} const cases[] = {
		{ "up from 0 dB", "increment-gain", 1.0, pow (10, 0.1 * 0.05) },
		{ "down from 0 dB", "decrement-gain", 1.0, pow (10, -0.1 * 0.05) },
		{ "up from -20 dB", "increment-gain", 0.1, pow (10, -19.9 * 0.05) },
		{ "up from silence", "increment-gain", 0.0, 0.0 },
		{ "down from silence", "decrement-gain", 0.0, 0.0 },
		{ "up from below -300 dB", "increment-gain", 1e-16, 0.0 },
		{ "down from -300 dB", "decrement-gain", 1e-15, pow (10, -300.1 * 0.05) },
	};
	sel.select_stripable_and_maybe_group (t[0], SelectionSet);
	drain ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		t[0]->gain_control ()->set_value (c.start, ZELT::Controllable::NoGroup);
		ASSERT_NEAR (t[0]->gain_control ()->get_value (), c.start, c.start * 1e-6);
		ActionManager::do_action ("Mixer", c.action);
		drain ();
		EXPECT_NEAR (t[0]->gain_control ()->get_value (), c.want, std::max (c.want, 1e-30) * 1e-5);
	}

	/* two selected strips and one unselected in a group that shares gain
	 * relatively: every level moves by 0.1 dB once, keeping the offsets */
	RouteGroup* g = _session->new_route_group ("Kit");
	ASSERT_NE (g, nullptr);
	g->set_gain (true);
	g->set_relative (true, this);
	for (int n : { 1, 2, 3 }) {
		g->add (t[n]);
	}
	double const start[] = { 1.0, 1.0, 0.5, 0.25 };
	for (int n = 0; n < 4; ++n) {
		t[n]->gain_control ()->set_value (start[n], ZELT::Controllable::NoGroup);
	}
	sel.select_stripable_and_maybe_group (t[1], SelectionSet, false, false);
	sel.select_stripable_and_maybe_group (t[2], SelectionAdd, false, false);
	drain ();
	ASSERT_TRUE (_mixer->strip_selection ().selected (&strip (t[1])));
	ASSERT_TRUE (_mixer->strip_selection ().selected (&strip (t[2])));
	ActionManager::do_action ("Mixer", "increment-gain");
	drain ();
	EXPECT_NEAR (db (t[0]->gain_control ()->get_value ()), 0.0, 1e-4) << "outside the group and unselected";
	for (int n : { 1, 2, 3 }) {
		EXPECT_NEAR (db (t[n]->gain_control ()->get_value ()), db (start[n]) + 0.1, 1e-4) << t[n]->name ();
	}

	/* unity gain: the selected tracks and the selected VCA master */
	vca->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	t[0]->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	sel.select_stripable_and_maybe_group (t[0], SelectionSet, false, false);
	sel.select_stripable_and_maybe_group (vca, SelectionAdd, false, false);
	drain ();
	ASSERT_TRUE (_mixer->strip_selection ().selected (_mixer->vca_strip (vca)));
	ActionManager::do_action ("Mixer", "unity-gain");
	drain ();
	EXPECT_DOUBLE_EQ (t[0]->gain_control ()->get_value (), 1.0);
	EXPECT_DOUBLE_EQ (vca->gain_control ()->get_value (), 1.0) << "a VCA master is a target too";

	/* so for mute and solo: the selected track and the selected VCA master */
	for (char const* action : { "mute", "solo" }) {
		SCOPED_TRACE (action);
		auto control = [action] (std::shared_ptr<Stripable> const& s) { return std::string (action) == "mute" ? std::static_pointer_cast<AutomationControl> (s->mute_control ()) : std::static_pointer_cast<AutomationControl> (s->solo_control ()); };
		ASSERT_TRUE (control (vca));
		ActionManager::do_action ("Mixer", action);
		drain ();
		EXPECT_EQ (control (t[0])->get_value (), 1.0);
		EXPECT_EQ (control (vca)->get_value (), 1.0) << "the VCA master";
		EXPECT_EQ (control (t[3])->get_value (), 0.0) << "an unselected strip";
		ActionManager::do_action ("Mixer", action);
		drain ();
		EXPECT_EQ (control (vca)->get_value (), 0.0);
	}
}

/* A gain step moves every gain of the selected strips and of their
 * gain-sharing groups by a tenth of a dB, each alone from its own level, once
 * however many of a group's strips are selected: an unselected member moves
 * with a selected one, the members keep their offsets in a relative group and
 * in an absolute one alike, and a member at the top of its range does not
 * hold the others back. A group that does not share gain moves only what is
 * selected. */
TEST_F (MixerWindowTest, GainStepsMoveEachMemberOfASelectedStripsGroupAlone)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	bind_mixer ();
	CoreSelection& sel = _session->selection ();
	auto db = [] (double g) { return 20 * log10 (g); };
	RouteGroup* g = _session->new_route_group ("Pair");
	ASSERT_NE (g, nullptr);
	g->add (t[0]);
	g->add (t[1]);
	double const top = t[0]->gain_control ()->upper ();
	ASSERT_GT (top, 1.0);

	struct Case {
		char const* what;
		bool shares_gain;
		bool relative;
		bool both_selected;
		char const* action;
		double start[2];
		double want_db[2];
	} const cases[] = {
		{ "relative, one selected, up", true, true, false, "increment-gain", { 1.0, 0.5 }, { 0.1, db (0.5) + 0.1 } },
		{ "relative, one selected, down", true, true, false, "decrement-gain", { 1.0, 0.5 }, { -0.1, db (0.5) - 0.1 } },
		{ "absolute, one selected, up", true, false, false, "increment-gain", { 1.0, 0.5 }, { 0.1, db (0.5) + 0.1 } },
		{ "absolute, one selected, down", true, false, false, "decrement-gain", { 0.5, 1.0 }, { db (0.5) - 0.1, -0.1 } },
		{ "absolute, both selected, up", true, false, true, "increment-gain", { 1.0, 0.5 }, { 0.1, db (0.5) + 0.1 } },
		{ "relative, both selected, down", true, true, true, "decrement-gain", { 1.0, 0.5 }, { -0.1, db (0.5) - 0.1 } },
		{ "relative, the selected one at the top", true, true, false, "increment-gain", { top, 0.5 }, { db (top), db (0.5) + 0.1 } },
		{ "relative, the other at the top", true, true, false, "increment-gain", { 0.5, top }, { db (0.5) + 0.1, db (top) } },
		{ "gain not shared", false, true, false, "increment-gain", { 1.0, 0.5 }, { 0.1, db (0.5) } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		g->set_gain (c.shares_gain);
		g->set_relative (c.relative, this);
		for (int n : { 0, 1 }) {
			t[n]->gain_control ()->set_value (c.start[n], ZELT::Controllable::NoGroup);
			ASSERT_NEAR (t[n]->gain_control ()->get_value (), c.start[n], 1e-6);
		}
		t[2]->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
		sel.select_stripable_and_maybe_group (t[0], SelectionSet, false, false);
		if (c.both_selected) {
			sel.select_stripable_and_maybe_group (t[1], SelectionAdd, false, false);
		}
		drain ();
		ASSERT_TRUE (_mixer->strip_selection ().selected (&strip (t[0])));
		ASSERT_EQ (_mixer->strip_selection ().selected (&strip (t[1])), c.both_selected);
		ActionManager::do_action ("Mixer", c.action);
		drain ();
		for (int n : { 0, 1 }) {
			EXPECT_NEAR (db (t[n]->gain_control ()->get_value ()), c.want_db[n], 1e-4) << t[n]->name ();
		}
		EXPECT_NEAR (db (t[2]->gain_control ()->get_value ()), 0.0, 1e-6) << "outside the group and unselected";
	}
}

/* A session that asks for its master bus's comment on load opens the
 * comment window with the mixer's master strip, once: the option goes off.
 * An empty comment or the option off opens nothing. */
TEST_F (MixerWindowTest, MasterCommentOpensOnLoadOnceWhenTheSessionAsks)
{
	struct Case {
		char const* what;
		char const* comment;
		bool option;
		bool opens;
	} const cases[] = {
		{ "a comment, the option on", "check the limiter", true, true },
		{ "a comment, the option off", "check the limiter", false, false },
		{ "no comment, the option on", "", true, false },
	};
	bind_mixer ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		_session->master_out ()->set_comment (c.comment, this);
		_session->config.set_show_master_bus_comment_on_load (c.option);
		reload_session (nullptr);
		std::shared_ptr<Route> master = _session->master_out ();
		ASSERT_TRUE (master);
		ASSERT_EQ (master->comment (), c.comment);
		Gtk::Window* w = route_gui_slots (master->id ()).comment_window;
		bool const shown = w && w->get_visible ();
		EXPECT_EQ (shown, c.opens);
		EXPECT_EQ (_session->config.get_show_master_bus_comment_on_load (), c.option && !c.opens) << "once per session";
		if (w) {
			w->hide ();
		}
	}
}

/* Without the session asking, the master strip makes no comment window of
 * its own: the window is made when the strip's comment view is first
 * clicked, as every strip's is, and shown then. */
TEST_F (MixerWindowTest, MasterStripMakesItsCommentWindowOnTheFirstClick)
{
	bind_mixer ();
	_session->master_out ()->set_comment ("check the limiter", this);
	_session->config.set_show_master_bus_comment_on_load (false);
	reload_session (nullptr);
	std::shared_ptr<Route> master = _session->master_out ();
	ASSERT_TRUE (master);
	drain ();
	EXPECT_EQ (route_gui_slots (master->id ()).comment_window, nullptr) << "made with the strip";

	/* what a click on the strip's comment view does */
	strip (master).toggle_comment_editor ();
	drain ();
	Gtk::Window* w = route_gui_slots (master->id ()).comment_window;
	ASSERT_NE (w, nullptr);
	EXPECT_TRUE (w->get_visible ());
	w->hide ();
}

TEST_F (MixerWindowTest, RouteOperationsMenuOfEachKindOfStrip)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	bind_mixer ();
	auto labels = [] (Gtk::Menu* m) {
		std::vector<std::string> v;
		for (Gtk::Widget* w : m->get_children ()) {
			if (Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w)) {
				if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (i->get_child ())) {
					v.push_back (l->get_text ());
				}
			}
		}
		return v;
	};
	auto has = [] (std::vector<std::string> const& v, char const* s) { return std::find (v.begin (), v.end (), s) != v.end (); };
	std::vector<std::string> const track = labels (strip (t).build_route_ops_menu ());
	for (char const* s : { "Rename...", "Color...", "Comments...", "Inputs...", "Outputs...", "Save As Template...", "Active", "Protect Against Denormals", "RTA" }) {
		EXPECT_TRUE (has (track, s)) << s;
	}
	EXPECT_FALSE (has (track, "Patch Selector...")) << "an audio track without an instrument has no patch to choose";
	/* in this order (separators left out; no "Duplicate..." or "Remove"
	 * without an editor's row of the track, whose selection they act on) */
	EXPECT_EQ (track, (std::vector<std::string> { "Rename...", "Color...", "Comments...", "Inputs...", "Outputs...", "Save As Template...", "Active",
	                                              "Protect Against Denormals", "RTA" }));
	/* a MIDI track has one */
	MidiTrackList midi = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (),
	                                               nullptr, nullptr, 1, "Keys", PresentationInfo::max_order);
	ASSERT_EQ (midi.size (), 1u);
	drain ();
	ASSERT_TRUE (_mixer->strip_by_route (midi.front ()));
	EXPECT_TRUE (has (labels (strip (midi.front ()).build_route_ops_menu ()), "Patch Selector..."));
	std::vector<std::string> const master = labels (strip (_session->master_out ()).build_route_ops_menu ());
	for (char const* s : { "Inputs...", "Save As Template...", "Active", "Duplicate..." }) {
		EXPECT_FALSE (has (master, s)) << "master: " << s;
	}
	EXPECT_FALSE (strip (_session->master_out ()).route_ops_menu ()->items ().front ().is_sensitive ()) << "the master is not renamed";
	/* a right click on the name opens it */
	StripsTest::press (*strip (t).slate_canvas (), 3);
	drain ();
	EXPECT_TRUE (strip (t).route_ops_menu ()->get_mapped ());
	strip (t).route_ops_menu ()->popdown ();
	/* "Protect Against Denormals" follows and sets the route */
	bool const before = t->denormal_protection ();
	Gtk::Menu* m = strip (t).build_route_ops_menu ();
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
		if (l && l->get_text () == "Protect Against Denormals") {
			i->activate ();
		}
	}
	EXPECT_NE (t->denormal_protection (), before);

	/* "RTA": attaches the analyser and shows its window; again, removes it
	 * and shows nothing */
	int shown = 0;
	auto const was = GUIShell::show_realtime_analyzer;
	GUIShell::show_realtime_analyzer = [&shown] () { ++shown; };
	auto choose_rta = [&] () {
		for (Gtk::Widget* w : strip (t).build_route_ops_menu ()->get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
			if (l && l->get_text () == "RTA") {
				i->activate ();
			}
		}
	};
	ASSERT_FALSE (RTAManager::instance ()->attached (t));
	choose_rta ();
	EXPECT_TRUE (RTAManager::instance ()->attached (t));
	EXPECT_EQ (shown, 1) << "the analyser's window";
	choose_rta ();
	EXPECT_FALSE (RTAManager::instance ()->attached (t));
	EXPECT_EQ (shown, 1) << "removing opens nothing";
	GUIShell::show_realtime_analyzer = was;
}

/* Where a strip's "New Aux Send ..." may send: a track to an ordinary bus;
 * a console mix bus, which sends through its bus section, nowhere. */
TEST_F (MixerWindowTest, AuxSendTargetsLeaveTheMixBussesOut)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	std::shared_ptr<Route> bus = add_bus ("Verb");
	bind_mixer ();
	std::shared_ptr<Route> mb = _session->get_praxel (0);
	ASSERT_TRUE (mb);
	auto targets = [] (Gtk::Menu* m) {
		std::vector<std::string> v;
		if (m) {
			for (Gtk::Widget* w : m->get_children ()) {
				Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
				Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
				if (l) {
					v.push_back (l->get_text ());
				}
			}
			delete m;
		}
		return v;
	};
	std::vector<std::string> const from_track = targets (strip (t).processor_box ()->build_possible_aux_menu ());
	EXPECT_NE (std::find (from_track.begin (), from_track.end (), "Verb"), from_track.end ()) << "a track sends to the bus";
	EXPECT_TRUE (targets (strip (mb).processor_box ()->build_possible_aux_menu ()).empty ()) << "a mix bus offers no aux send";
}

/* A double click on a strip's name renames its route, and the click still
 * selects the strip. */
TEST_F (MixerWindowTest, ADoubleClickOnAStripsNameRenamesItsRoute)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	bind_mixer ();
	MixerStrip& s = strip (t);
	ASSERT_TRUE (s.slate_canvas ()->get_mapped ());
	{
		StripsTest::DialogScript script ({ { "Rename Track", [] (Gtk::Dialog& d) {
			                                    dynamic_cast<VelmorWidgets::Prompter&> (d).entry ().set_text ("Lead");
			                                    d.response (Gtk::RESPONSE_ACCEPT);
		                                    } } });
		StripsTest::press (*s.slate_canvas (), 1);
		StripsTest::press (*s.slate_canvas (), 1, 0, -1, -1, GDK_2BUTTON_PRESS);
		EXPECT_EQ (script.done (), 1u) << "the rename dialog";
	}
	EXPECT_EQ (t->name (), "Lead");

	/* the double click went on to the strip: the strip is the one selected */
	EXPECT_TRUE (t->is_selected ());
}

/* A drag along the group tabs over strips without a group makes a group of
 * the strips it covers (named in the group dialog); dragging a tab's edge
 * gives the group the strips the tab then covers. */
TEST_F (MixerWindowTest, DraggingTheGroupTabsMakesAndResizesGroups)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (4);
	bind_mixer ();
	MixerGroupTabs& tabs = *_mixer->group_tabs ();
	ASSERT_TRUE (tabs.get_mapped ());
	double const w = strip (t[0]).get_allocation ().get_width ();
	auto drag = [&tabs] (double from, double to) {
		StripsTest::press (tabs, 1, 0, from, 4);
		for (int i = 1; i <= 4; ++i) {
			StripsTest::motion (tabs, from + (to - from) * i / 4, 4, GDK_BUTTON1_MASK);
		}
		StripsTest::release (tabs, 1, 0, to, 4);
		drain ();
	};
	{
		StripsTest::DialogScript script ({ { "Track/bus Group", [] (Gtk::Dialog& d) {
			                                    static_cast<RouteGroupDialog&> (d).name_entry ().set_text ("Kit");
			                                    d.response (Gtk::RESPONSE_OK);
		                                    } } });
		/* from the middle of the first strip to the middle of the third:
		 * the first two and a half: the strips covered more than half */
		drag (0.4 * w, 2.4 * w);
		/* the dialog does not hold the mixer: it is answered from the loop */
		EXPECT_TRUE (run_until ([&script] { return script.done () == 1u; }));
	}
	RouteGroup* g = nullptr;
	for (RouteGroup* rg : _session->route_groups ()) {
		g = rg->name () == "Kit" ? rg : g;
	}
	ASSERT_TRUE (g) << "the new group";
	EXPECT_EQ (t[0]->route_group (), g);
	EXPECT_EQ (t[1]->route_group (), g);
	EXPECT_EQ (t[2]->route_group (), nullptr) << "less than half of it covered";
	EXPECT_EQ (t[3]->route_group (), nullptr);

	/* the tab's right edge dragged to the end of the fourth strip */
	GroupTabs::TabList v = tabs.compute_tabs ();
	ASSERT_EQ (v.size (), 1u);
	drag (v.front ().end - 1, 4 * w);
	EXPECT_EQ (t[2]->route_group (), g);
	EXPECT_EQ (t[3]->route_group (), g);
	/* and its left edge past the first strip */
	v = tabs.compute_tabs ();
	drag (v.front ().start + 1, 1.2 * w);
	EXPECT_EQ (t[0]->route_group (), nullptr);
	EXPECT_EQ (t[1]->route_group (), g);
	EXPECT_TRUE (g->is_active ()) << "a drag is not a click";
}

TEST_F (MixerWindowTest, GroupTabsSpanTheGroupsStripsAndSwitchTheGroup)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (4);
	RouteGroup* g = _session->new_route_group ("Drums");
	ASSERT_NE (g, nullptr);
	g->add (t[1]);
	g->add (t[2]);
	bind_mixer ();
	MixerGroupTabs& tabs = *_mixer->group_tabs ();
	ASSERT_TRUE (tabs.get_mapped ());
	GroupTabs::TabList v = tabs.compute_tabs ();
	ASSERT_EQ (v.size (), 1u);
	EXPECT_EQ (v.front ().group, g);
	EXPECT_DOUBLE_EQ (v.front ().start, strip (t[0]).get_allocation ().get_width ());
	EXPECT_DOUBLE_EQ (v.front ().end - v.front ().start, strip (t[1]).get_allocation ().get_width () + strip (t[2]).get_allocation ().get_width ());

	/* a click on the tab switches the group off and on */
	ASSERT_TRUE (g->is_active ());
	double const x = (v.front ().start + v.front ().end) / 2;
	StripsTest::press (tabs, 1, 0, x, 4);
	StripsTest::release (tabs, 1, 0, x, 4);
	EXPECT_FALSE (g->is_active ());
	StripsTest::press (tabs, 1, 0, x, 4);
	StripsTest::release (tabs, 1, 0, x, 4);
	EXPECT_TRUE (g->is_active ());
	StripsTest::press (tabs, 1, 0, 2, 4);
	StripsTest::release (tabs, 1, 0, 2, 4);
	EXPECT_TRUE (g->is_active ()) << "outside a tab nothing changes";

	/* a strip taken out of the group splits nothing but shortens the tab */
	g->remove (t[2]);
	drain ();
	v = tabs.compute_tabs ();
	ASSERT_EQ (v.size (), 1u);
	EXPECT_DOUBLE_EQ (v.front ().end - v.front ().start, strip (t[1]).get_allocation ().get_width ());
	/* the sidebar's group list: one row per group, the Show box hides its strips */
	Glib::RefPtr<Gtk::TreeModel> gl = _mixer->group_list ().get_model ();
	ASSERT_EQ (gl->children ().size (), 1u);
	std::string name;
	gl->children ()[0].get_value (1, name);
	EXPECT_EQ (name, "Drums");
	g->set_name ("Kit");
	drain ();
	gl->children ()[0].get_value (1, name);
	EXPECT_EQ (name, "Kit") << "the row follows the group";
	_mixer->set_group_shown (g, false);
	drain ();
	EXPECT_FALSE (strip (t[1]).get_visible ());
	EXPECT_TRUE (g->is_hidden ());
	bool shown_now = true;
	gl->children ()[0].get_value (0, shown_now);
	EXPECT_FALSE (shown_now);
	_mixer->set_group_shown (g, true);
	drain ();
	EXPECT_TRUE (strip (t[1]).get_visible ());
	/* the right-click menu offers the group's operations */
	StripsTest::press (tabs, 3, 0, (v.front ().start + v.front ().end) / 2, 4);
	ASSERT_NE (tabs.menu (), nullptr);
	std::vector<std::string> items;
	for (Gtk::MenuItem& i : tabs.menu ()->items ()) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
		items.push_back (l ? std::string (l->get_text ()) : std::string ());
	}
	for (char const* expected : { "Edit Group...", "Collect Group", "Remove Group", "Enable All Groups", "Disable All Groups" }) {
		EXPECT_NE (std::find (items.begin (), items.end (), expected), items.end ()) << expected;
	}
	tabs.menu ()->popdown ();
}

/* The group tabs over the strips follow the session's "show-group-tabs",
 * as it is when the session comes and as it changes; without a session
 * they show. */
TEST_F (MixerWindowTest, GroupTabsFollowTheSessionsShowGroupTabs)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	_session->new_route_group ("Drums")->add (t[0]);
	_session->config.set_show_group_tabs (false);
	bind_mixer ();
	MixerGroupTabs& tabs = *_mixer->group_tabs ();
	EXPECT_FALSE (tabs.get_visible ()) << "the session's choice when it comes";
	_session->config.set_show_group_tabs (true);
	drain ();
	EXPECT_TRUE (tabs.get_mapped ());
	_session->config.set_show_group_tabs (false);
	drain ();
	EXPECT_FALSE (tabs.get_visible ());
	_mixer->contents ().show_all ();
	EXPECT_FALSE (tabs.get_visible ()) << "showing the whole mixer keeps them hidden";
	_mixer->set_session (nullptr);
	EXPECT_TRUE (tabs.get_visible ()) << "without a session they show";
	_session->config.set_show_group_tabs (true);
}

TEST_F (MixerWindowTest, SpillShowsOnlyTheStripsOfAVcaOrAMixBus)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	std::shared_ptr<VCA> vca = _session->vca_manager ().create_vca (1).front ();
	t[0]->assign (vca);
	t[2]->assign (vca);
	bind_mixer ();
	ASSERT_EQ (shown_names ().size (), 3u);

	_mixer->show_spill (vca);
	EXPECT_EQ (shown_names (), (std::vector<std::string> { t[0]->name (), t[2]->name () }));
	EXPECT_FALSE (_mixer->group_tabs ()->get_sensitive ()) << "no group tabs over a spill";
	_mixer->show_spill (std::shared_ptr<Stripable> ());
	EXPECT_EQ (shown_names ().size (), 3u);
	EXPECT_TRUE (_mixer->group_tabs ()->get_sensitive ());

	/* a mix bus: the strips that feed it */
	std::shared_ptr<Route> mb = _session->get_praxel (0);
	ASSERT_TRUE (mb);
	ASSERT_TRUE (t[1]->send_enable_control (0));
	t[1]->send_enable_control (0)->set_value (1.0, ZELT::Controllable::NoGroup);
	drain ();
	{
		PraxelSpillButton* spill = strip (mb).fader_canvas ()->fader ()->spill;
		click_widget (*strip (mb).fader_canvas (), spill);
		EXPECT_TRUE (_mixer->showing_spill_for (mb));
		EXPECT_EQ (shown_names (), (std::vector<std::string> { t[1]->name () }));
		click_widget (*strip (mb).fader_canvas (), spill);
		EXPECT_EQ (shown_names ().size (), 3u);
	}
	/* the spilled VCA goes: the spill ends */
	_mixer->show_spill (vca);
	_session->vca_manager ().remove_vca (vca);
	vca.reset ();
	EXPECT_TRUE (run_until ([this] { return shown_names ().size () == 3; })) << shown_names ().size () << " spill " << (bool) _mixer->spilled ();
}

/* A VCA's spill shows the routes under it down a chain of VCAs: with C
 * slaved to B and B to A, spilling A shows the tracks on A, B and C. */
TEST_F (MixerWindowTest, AVcaSpillShowsTheRoutesOfTheVcasSlavedToIt)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (4);
	VCAList const v = _session->vca_manager ().create_vca (3);
	ASSERT_EQ (v.size (), 3u);
	std::shared_ptr<VCA> const a = v.front (), b = *std::next (v.begin ()), c = v.back ();
	b->assign (a);
	c->assign (b);
	t[0]->assign (a);
	t[1]->assign (b);
	t[2]->assign (c);
	bind_mixer ();
	ASSERT_EQ (shown_names ().size (), 4u);
	struct Case {
		char const* what;
		std::shared_ptr<VCA> spilled;
		std::vector<int> shown;
	} const cases[] = {
		{ "the top of the chain", a, { 0, 1, 2 } },
		{ "the middle", b, { 1, 2 } },
		{ "the end", c, { 2 } },
	};
	for (Case const& k : cases) {
		_mixer->show_spill (k.spilled);
		std::vector<std::string> want;
		for (int i : k.shown) {
			want.push_back (t[i]->name ());
		}
		EXPECT_EQ (shown_names (), want) << k.what;
		_mixer->show_spill (std::shared_ptr<Stripable> ());
		EXPECT_EQ (shown_names ().size (), 4u) << k.what;
	}
}

/* Above the master strip: "BUS" switches the mix bus pane, "-" the VCA
 * pane, "MON" the monitor section, each through its action. */
TEST_F (MixerWindowTest, PaneTogglesAboveTheMasterReadBusVcaMon)
{
	/* (without a VCA the VCA pane's toggle has nothing to show) */
	_session->vca_manager ().create_vca (1);
	bind_mixer ();
	struct Case {
		char const* text;
		char const* action;
		int corners; /* a row of flat buttons with rounded ends */
	} const cases[] = {
		{ "BUS", "TogglePraxelPane", 2 },
		{ "VCA", "ToggleVCAPane", 3 },
		{ "MON", "ToggleMonitorSection", 1 },
	};
	std::vector<Gtk::Widget*> buttons = _mixer->pane_toggles ().get_children ();
	ASSERT_EQ (buttons.size (), 3u);
	for (size_t i = 0; i < 3; ++i) {
		VelmorWidgets::VelmorButton* b = dynamic_cast<VelmorWidgets::VelmorButton*> (buttons[i]);
		ASSERT_NE (b, nullptr);
		EXPECT_EQ (b->get_text (), cases[i].text);
		EXPECT_EQ (b->get_name (), "visual toolbar button");
		EXPECT_EQ ((int) b->elements (), (int) VelmorWidgets::VelmorButton::default_elements) << cases[i].text;
		EXPECT_EQ ((int) b->tweaks (), (int) VelmorWidgets::VelmorButton::ForceFlat) << cases[i].text;
		EXPECT_EQ (b->corner_mask (), cases[i].corners) << cases[i].text;
		Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Mixer", cases[i].action, false);
		ASSERT_TRUE (a) << cases[i].action;
		if (std::string (cases[i].action) == "ToggleMonitorSection") {
			continue; /* its click may ask to add a monitor section */
		}
		bool const was = a->get_active ();
		StripsTest::click (*b, 1);
		drain ();
		EXPECT_NE (a->get_active (), was) << cases[i].text << " switches " << cases[i].action;
		StripsTest::click (*b, 1);
		drain ();
		EXPECT_EQ (a->get_active (), was) << cases[i].text;
	}
}

/* The mix bus pane and the VCA pane are named by flat buttons at their
 * tops, in the look of the pane toggles above the master; a click on one
 * changes nothing. */
TEST_F (MixerWindowTest, ThePanesCaptionsAreFlatToolbarButtonsThatDoNothing)
{
	_session->vca_manager ().create_vca (1);
	bind_mixer ();
	Gtk::Box* praxel_pane = dynamic_cast<Gtk::Box*> (_mixer->praxel_scroller ().get_parent ());
	Gtk::Box* vca_pane = dynamic_cast<Gtk::Box*> (&_mixer->vca_pane ());
	ASSERT_TRUE (praxel_pane && vca_pane);
	ASSERT_TRUE (praxel_pane->get_visible () && vca_pane->get_visible ());
	std::vector<Gtk::Widget*> const praxel_rows = praxel_pane->get_children ();
	std::vector<Gtk::Widget*> const vca_rows = vca_pane->get_children ();
	ASSERT_FALSE (praxel_rows.empty ());
	ASSERT_FALSE (vca_rows.empty ());
	/* the VCA pane's caption sits in a row of its own */
	Gtk::Box* vca_row = dynamic_cast<Gtk::Box*> (vca_rows.front ());
	ASSERT_TRUE (vca_row) << "the VCA pane begins with its caption's row";
	std::vector<Gtk::Widget*> const in_row = vca_row->get_children ();
	ASSERT_EQ (in_row.size (), 1u);
	struct Case {
		Gtk::Widget* top;
		char const* text;
		int corners;
	} const cases[] = {
		{ praxel_rows.front (), "Praxel 1-12", 1 },
		{ in_row.front (), "VCAs", 3 },
	};
	using VelmorWidgets::VelmorButton;
	char const* const panes[] = { "TogglePraxelPane", "ToggleVCAPane", "ToggleMonitorSection" };
	for (Case const& c : cases) {
		VelmorButton* b = dynamic_cast<VelmorButton*> (c.top);
		ASSERT_NE (b, nullptr) << c.text << " is a button";
		EXPECT_EQ (b->get_text (), c.text);
		EXPECT_EQ (b->get_name (), "visual toolbar button") << c.text;
		EXPECT_EQ ((int) b->elements (), VelmorButton::Edge | VelmorButton::Body | VelmorButton::Text | VelmorButton::VectorIcon) << c.text;
		EXPECT_EQ ((int) b->tweaks (), (int) VelmorButton::ForceFlat) << c.text;
		EXPECT_EQ (b->corner_mask (), c.corners) << c.text;
		EXPECT_TRUE (b->is_drawable ()) << c.text;
		EXPECT_GT (b->get_allocation ().get_height (), 1) << c.text;

		std::vector<bool> before;
		for (char const* a : panes) {
			before.push_back (ActionManager::get_toggle_action ("Mixer", a, false)->get_active ());
		}
		StripsTest::click (*b, 1);
		drain ();
		for (size_t i = 0; i < 3; ++i) {
			EXPECT_EQ (ActionManager::get_toggle_action ("Mixer", panes[i], false)->get_active (), before[i]) << c.text << " switched " << panes[i];
		}
		EXPECT_TRUE (praxel_pane->get_visible () && vca_pane->get_visible ()) << c.text;
		EXPECT_EQ (b->get_text (), c.text);
	}
	/* the monitor section's column has its caption of the same kind (the
	 * column is shown only with a monitor section) */
	std::vector<Gtk::Widget*> const monitor_rows = _mixer->monitor_column ().get_children ();
	ASSERT_FALSE (monitor_rows.empty ());
	VelmorButton* m = dynamic_cast<VelmorButton*> (monitor_rows.front ());
	ASSERT_NE (m, nullptr) << "the monitor column begins with its caption";
	EXPECT_EQ (m->get_text (), "Monitor");
	EXPECT_EQ (m->get_name (), "visual toolbar button");
	EXPECT_EQ ((int) m->elements (), VelmorButton::Edge | VelmorButton::Body | VelmorButton::Text | VelmorButton::VectorIcon);
	EXPECT_EQ ((int) m->tweaks (), (int) VelmorButton::ForceFlat);
	EXPECT_EQ (m->corner_mask (), 2);
}

/* A bus's spill shows its own strip beside the strips that feed it, even
 * when the bus's row is hidden; a feeder whose row is hidden stays hidden. */
TEST_F (MixerWindowTest, ABusSpillShowsTheBusEvenWithItsRowHidden)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	std::shared_ptr<Route> bus = add_bus ("Verb");
	ASSERT_EQ (t[0]->add_aux_send (bus, std::shared_ptr<Processor> ()), 0);
	ASSERT_EQ (t[2]->add_aux_send (bus, std::shared_ptr<Processor> ()), 0);
	bind_mixer ();
	drain ();
	ASSERT_TRUE (t[0]->direct_feeds_according_to_graph (bus));
	_mixer->set_strip_shown (bus, false);
	_mixer->set_strip_shown (t[2], false);
	EXPECT_EQ (shown_names (), (std::vector<std::string> { t[0]->name (), t[1]->name () }));

	_mixer->show_spill (bus);
	EXPECT_TRUE (_mixer->showing_spill_for (bus));
	EXPECT_EQ (shown_names (), (std::vector<std::string> { t[0]->name (), bus->name () })) << "the bus and its shown feeder";
	_mixer->show_spill (std::shared_ptr<Stripable> ());
	EXPECT_EQ (shown_names (), (std::vector<std::string> { t[0]->name (), t[1]->name () })) << "the hidden rows stay hidden";
}

/* A spill shows a few strips from the start of the pane; when it ends the
 * strips pane is back where it was scrolled to before. */
TEST_F (MixerWindowTest, TheStripsPaneScrollsBackWhereItWasAfterASpill)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (12);
	std::shared_ptr<VCA> vca = _session->vca_manager ().create_vca (1).front ();
	t[10]->assign (vca);
	bind_mixer ();
	Gtk::Adjustment& h = *_mixer->strip_scroller ().get_hadjustment ();
	ASSERT_TRUE (run_until ([&] { return h.get_upper () - h.get_page_size () > 200; })) << "the strips do not overflow the pane";
	double const where = std::floor ((h.get_upper () - h.get_page_size ()) / 2);
	h.set_value (where);
	drain ();

	_mixer->show_spill (vca);
	EXPECT_TRUE (run_until ([&] { return h.get_value () < where; })) << "the spill's strip shows from the start";
	_mixer->show_spill (std::shared_ptr<Stripable> ());
	EXPECT_TRUE (run_until ([&] { return h.get_value () == where; })) << h.get_value () << " in place of " << where;

	/* a second spill keeps the position from before it, not one of the first's */
	double const half = std::floor (where / 2);
	h.set_value (half);
	drain ();
	_mixer->show_spill (vca);
	drain ();
	_mixer->show_spill (std::shared_ptr<Stripable> ());
	EXPECT_TRUE (run_until ([&] { return h.get_value () == half; })) << h.get_value ();
}

/* A spill begun with the pane at its start keeps that start: the pane
 * scrolled during the spill and packed again comes back to 0, not to where
 * the spill was scrolled to. */
TEST_F (MixerWindowTest, ASpillBegunAtTheStartOfThePaneEndsThere)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (12);
	std::shared_ptr<VCA> vca = _session->vca_manager ().create_vca (1).front ();
	for (std::shared_ptr<AudioTrack> const& a : t) {
		a->assign (vca);
	}
	bind_mixer ();
	Gtk::Adjustment& h = *_mixer->strip_scroller ().get_hadjustment ();
	ASSERT_TRUE (run_until ([&] { return h.get_upper () - h.get_page_size () > 200; })) << "the strips do not overflow the pane";
	h.set_value (0);
	drain ();

	_mixer->show_spill (vca);
	ASSERT_TRUE (run_until ([&] { return h.get_upper () - h.get_page_size () > 200; })) << "the spill's strips do not overflow the pane";
	double const during = std::floor ((h.get_upper () - h.get_page_size ()) / 2);
	h.set_value (during);
	drain ();
	/* the spill's strips packed again while it shows */
	_mixer->redisplay_track_list ();
	drain ();
	ASSERT_EQ (h.get_value (), during);
	_mixer->show_spill (std::shared_ptr<Stripable> ());
	EXPECT_TRUE (run_until ([&] { return h.get_value () == 0; })) << h.get_value () << " in place of 0";
}

/* The strips pane's strips make their console sections when they first come
 * into view. One out of view holds their places at the same size (the pane
 * lays out as it would), and, scrolled into view, shows what its route and
 * the mixer chose meanwhile: the section style, the element switches, the
 * selection, the sends bound, the meters polling. A strip never in view
 * makes none; the picture of all strips makes them all. */
TEST_F (MixerWindowTest, StripsOutOfViewMakeTheirSectionsWhenScrolledIntoView)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (40);
	bind_mixer ();
	Gtk::Adjustment& h = *_mixer->strip_scroller ().get_hadjustment ();
	MixerStrip& first = strip (t.front ());
	MixerStrip& last = strip (t.back ());
	ASSERT_TRUE (run_until ([&] { return h.get_upper () - h.get_page_size () > 10 * first.get_width () && first.sections_made (); }))
	        << "the strips do not overflow the pane, or the first in view made no sections";
	drain ();
	auto made = [&] () {
		int n = 0;
		for (std::shared_ptr<AudioTrack> const& r : t) {
			n += strip (r).sections_made () ? 1 : 0;
		}
		return n;
	};
	int const made_first = made ();
	EXPECT_FALSE (last.sections_made ()) << "out of view";
	EXPECT_LT (made_first, 20);
	EXPECT_TRUE (strip (_session->master_out ()).sections_made ()) << "the master's column shows its sections at once";
	/* the strip's places stand in for its sections: with the bus section
	 * shown, a strip out of view is as tall as one in view */
	for (int e = 0; e < 8; ++e) {
		_mixer->switch_strip_elem (e, false, true);
	}
	_mixer->switch_strip_elem (Mixer_UI::ElemBus, true);
	drain ();
	ASSERT_TRUE (shown (*first.bus_canvas ()));
	ASSERT_FALSE (last.sections_made ());
	EXPECT_EQ (last.size_request ().height, first.size_request ().height);
	EXPECT_EQ (last.get_allocation ().get_height (), first.get_allocation ().get_height ());
	EXPECT_EQ (last.get_allocation ().get_width (), first.get_allocation ().get_width ());

	/* what is chosen while it is out of view */
	t.back ()->eq_type_control ()->set_value (1, ZELT::Controllable::NoGroup);
	_mixer->switch_strip_elem (Mixer_UI::ElemDeEss, true);
	drain ();
	ASSERT_FALSE (last.sections_made ()) << "choosing made nothing";
	EXPECT_EQ (made (), made_first);

	/* selected, it is scrolled into view */
	_session->selection ().select_stripable_and_maybe_group (t.back (), SelectionSet);
	ASSERT_TRUE (run_until ([&] { return last.sections_made (); })) << "selected and scrolled into view";
	h.set_value (h.get_upper () - h.get_page_size ());
	ASSERT_TRUE (run_until ([&] { return last.sections_made (); })) << "scrolled into view";
	drain ();
	EXPECT_LT (made (), (int) t.size ()) << "the strips between, never in view, made none";
	EXPECT_FALSE (strip (t[t.size () / 2]).sections_made ());
	EXPECT_NE (dynamic_cast<PraxelEQQurnCanvas*> (MixerStrip::held (last.eq_box ())), nullptr) << "the style chosen";
	/* the sections the switches show (as many as the height allows), as on
	 * a strip that made its sections at once */
	uint64_t const v = _mixer->visible_elements ();
	ASSERT_TRUE (v & (1u << Mixer_UI::ElemDeEss)) << v;
	EXPECT_FALSE (v & (1u << Mixer_UI::ElemEQ)) << v;
	struct Part {
		char const* name;
		std::function<Gtk::Widget& (MixerStrip&)> of;
	} const parts[] = {
		{ "EQ", [] (MixerStrip& m) -> Gtk::Widget& { return m.eq_box (); } },
		{ "gate", [] (MixerStrip& m) -> Gtk::Widget& { return m.gate_box (); } },
		{ "compressor", [] (MixerStrip& m) -> Gtk::Widget& { return m.comp_box (); } },
		{ "de-esser", [] (MixerStrip& m) -> Gtk::Widget& { return *m.deesser_canvas (); } },
		{ "denoiser", [] (MixerStrip& m) -> Gtk::Widget& { return *m.denoiser_canvas (); } },
		{ "surround", [] (MixerStrip& m) -> Gtk::Widget& { return *m.surround_canvas (); } },
		{ "bus", [] (MixerStrip& m) -> Gtk::Widget& { return *m.bus_canvas (); } },
		{ "K-meter", [] (MixerStrip& m) -> Gtk::Widget& { return *m.k_meter_canvas (); } },
	};
	for (Part const& p : parts) {
		EXPECT_EQ (shown (p.of (last)), shown (p.of (first))) << p.name;
	}
	EXPECT_TRUE (shown (*last.deesser_canvas ()));
	EXPECT_FALSE (shown (last.eq_box ()));
	EXPECT_EQ (shown (*last.bus_canvas ()), (bool) (v & (1u << Mixer_UI::ElemBus)));
	EXPECT_TRUE (last.bus_canvas ()->strip ()->_selected) << "selected with its strip";
	EXPECT_TRUE (last.deesser_canvas ()->strip ()->_selected);
	EXPECT_FALSE (first.bus_canvas ()->strip ()->_selected);
	EXPECT_EQ (last.deesser_canvas ()->strip ()->route (), t.back ());
	EXPECT_EQ (last.bus_canvas ()->bus ()->send[1]->controllable (), t.back ()->send_level_control (1, 0));
	EXPECT_EQ (last.size_request ().height, first.size_request ().height) << "made, as tall as its places were";
	EXPECT_TRUE (run_until ([&] { return last.deesser_canvas ()->section ()->meter_polling (); }, 5000)) << "on the screen, its meters poll";

	/* the picture of all strips shows them all whole */
	std::string const png = Glib::build_filename (_dir, "strips.png");
	ASSERT_TRUE (_mixer->screenshot (png));
	EXPECT_EQ (made (), (int) t.size ());
}

/* The sidebar's pages are chosen by two choosers above them (no tabs), each
 * with the plug-in list's four modes and the three other pages; whatever
 * shows a page, both mark it (on the plug-in page: its mode). Both
 * choosers are kept in the "Mixer" state and chosen again on reload. */
/* A session without a saved mixer state gets the mixer's defaults: every
 * pane and list shown, the divider at 0.8; not what the session before
 * left. */
TEST_F (MixerWindowTest, ASessionWithoutSavedMixerStateGetsTheDefaults)
{
	bind_mixer ();
	char const* const toggles[] = { "ToggleMixerList", "ToggleMixerProps", "ToggleVCAPane", "TogglePraxelPane" };
	auto action = [] (char const* n) { return ActionManager::get_toggle_action ("Mixer", n, false); };
	for (char const* n : toggles) {
		ASSERT_TRUE (action (n)) << n;
		action (n)->set_active (false);
	}
	_mixer->set_strip_pane_position (0.5f);
	drain ();

	reload_session (nullptr);
	ASSERT_FALSE (_session->instant_xml ("Mixer")) << "no saved mixer state";
	for (char const* n : toggles) {
		EXPECT_TRUE (action (n)->get_active ()) << n;
	}
	EXPECT_NEAR (_mixer->strip_pane_position (), 0.8f, 1e-3);
}

/* The sidebar's plug-in page: the list (one column, no header) above the
 * search row; the list's mode is chosen by the pagers only. */
TEST_F (MixerWindowTest, ThePluginPageHoldsTheListAboveItsSearchRow)
{
	bind_mixer ();
	Gtk::Box* page = dynamic_cast<Gtk::Box*> (_mixer->sidebar_pages ().get_nth_page (0));
	ASSERT_TRUE (page);
	std::vector<Gtk::Widget*> const rows = page->get_children ();
	ASSERT_EQ (rows.size (), 2u);
	Gtk::ScrolledWindow* scroller = dynamic_cast<Gtk::ScrolledWindow*> (rows[0]);
	ASSERT_TRUE (scroller);
	EXPECT_EQ (scroller->get_child (), &_mixer->plugin_list ()) << "the list first";
	EXPECT_EQ (_mixer->plugin_search_entry ().get_parent (), rows[1]) << "the search row below it";
	Gtk::TreeView& list = _mixer->plugin_list ();
	ASSERT_EQ (list.get_columns ().size (), 1u);
	EXPECT_EQ (list.get_column (0)->get_title (), "Favorite Plugins");
	EXPECT_FALSE (list.get_headers_visible ());
	EXPECT_EQ (list.get_name (), "EditGroupList");
}

/* Unbound, the mixer's plug-in list is empty (no rows of the session
 * before, nor their presets) and the favourites' order file is left as it
 * was saved; the next session's list has the favourites in their order. */
TEST_F (MixerWindowTest, WithoutASessionThePluginListIsEmptyAndTheOrderFileKept)
{
	PluginManager& pm = PluginManager::instance ();
	PluginInfoPtr a = pm.find_plugin (LADSPA, "9339");
	PluginInfoPtr b = pm.find_plugin (LADSPA, "9385");
	ASSERT_TRUE (a && b);
	pm.set_status (a->type, a->unique_id, PluginManager::Favorite);
	pm.set_status (b->type, b->unique_id, PluginManager::Favorite);
	bind_mixer ();
	_mixer->set_plugin_list_mode (Mixer_UI::FavoritePlugins);
	ASSERT_TRUE (run_until ([&] { return plugin_list_rows ().size () == 2; }));
	_mixer->save_plugin_order_file ();
	auto saved_ids = [&pm] () {
		std::vector<std::string> v;
		XMLNode order ("PluginOrder");
		if (pm.load_plugin_order_file (order)) {
			for (XMLNode const* c : order.children ("PluginInfo")) {
				std::string id;
				c->get_property ("unique-id", id);
				v.push_back (id);
			}
		}
		return v;
	};
	std::vector<std::string> const shown = plugin_list_rows ();
	std::vector<std::string> const saved = saved_ids ();
	ASSERT_GE (saved.size (), 2u);

	_mixer->set_session (nullptr);
	EXPECT_TRUE (plugin_list_rows ().empty ());
	drain ();
	EXPECT_TRUE (plugin_list_rows ().empty ()) << "still empty once the GUI is idle";
	EXPECT_EQ (saved_ids (), saved) << "emptying the list rewrote the favourites' order";

	bind_mixer ();
	EXPECT_TRUE (run_until ([&] { return plugin_list_rows () == shown; })) << "the favourites again, in their order";
	pm.set_status (a->type, a->unique_id, PluginManager::Normal);
	pm.set_status (b->type, b->unique_id, PluginManager::Normal);
}

TEST_F (MixerWindowTest, SidebarChoosersShowAndMarkThePagesAndAreKept)
{
	bind_mixer ();
	VelmorWidgets::MetaButton& one = _mixer->sidebar_pager (1);
	VelmorWidgets::MetaButton& two = _mixer->sidebar_pager (2);
	EXPECT_FALSE (_mixer->sidebar_pages ().get_show_tabs ());
	ASSERT_EQ (one.n_items (), 7u);
	ASSERT_EQ (two.n_items (), 7u);
	EXPECT_EQ (_mixer->sidebar_pages ().get_current_page (), 1) << "the strip list first";
	EXPECT_EQ (two.index (), 4u) << "\"Tracks\"";
	struct Case {
		VelmorWidgets::MetaButton* pager;
		uint32_t item;
		int page;
		int mode; /* -1: as it was */
	} const cases[] = {
		{ &one, 1, 0, Mixer_UI::RecentPlugins },
		{ &two, 5, 2, -1 },
		{ &one, 3, 0, Mixer_UI::SearchAllPlugins },
		{ &two, 6, 3, -1 },
		{ &one, 0, 0, Mixer_UI::FavoritePlugins },
		{ &two, 4, 1, -1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << "item " << c.item);
		c.pager->set_index (c.item);
		drain ();
		EXPECT_EQ (_mixer->sidebar_pages ().get_current_page (), c.page);
		if (c.mode >= 0) {
			EXPECT_EQ ((int) _mixer->plugin_list_mode (), c.mode);
		}
		EXPECT_EQ (one.index (), c.item) << "both mark the page";
		EXPECT_EQ (two.index (), c.item);
	}
	/* a page shown another way is marked too; the plug-in page by its mode */
	_mixer->set_sidebar_page (2);
	EXPECT_EQ (one.index (), 5u);
	_mixer->set_plugin_list_mode (Mixer_UI::TopTenPlugins);
	_mixer->set_sidebar_page (0);
	EXPECT_EQ (one.index (), 2u);
	EXPECT_EQ (two.index (), 2u);

	/* kept: the choosers' items, and the page they showed */
	two.set_index (5);
	XMLNode& state = _mixer->get_state ();
	uint32_t b1 = 99, b2 = 99;
	EXPECT_TRUE (state.get_property ("mixer-sidebar-btn1", b1));
	EXPECT_TRUE (state.get_property ("mixer-sidebar-btn2", b2));
	EXPECT_EQ (b1, 5u);
	EXPECT_EQ (b2, 5u);
	one.set_index (0);
	two.set_index (4);
	reload_session (&state);
	delete &state;
	EXPECT_EQ (_mixer->sidebar_pages ().get_current_page (), 2);
	EXPECT_EQ (_mixer->sidebar_pager (1).index (), 5u);
	EXPECT_EQ (_mixer->sidebar_pager (2).index (), 5u);
}

/* the strip elements' option lists "VCA" (as one of its comma-separated
 * names) */
static bool
elements_list_vca ()
{
	std::string const v = "," + UIConfiguration::instance ().get_mixer_strip_visibility () + ",";
	return v.find (",VCA,") != std::string::npos;
}


/* Each VCA shows in the VCA pane as its own strip (the VCA's section, name,
 * gain entry and number), in the strip list's order, hidden and shown by its
 * row; a button-1 release on it selects by the VCA strips' rules, any other
 * button selects nothing; the strip follows the selection. After the strips
 * an empty area takes a double click and a context click. */
TEST_F (MixerWindowTest, VcaStripsSelectByTheirRulesAndHideByTheirRows)
{
	std::shared_ptr<AudioTrack> track = add_tracks (1)[0];
	VCAList made = _session->vca_manager ().create_vca (3, "VCA %n");
	ASSERT_EQ (made.size (), 3u);
	std::vector<std::shared_ptr<VCA>> const v (made.begin (), made.end ());
	bind_mixer ();
	for (std::shared_ptr<VCA> const& vca : v) {
		VCAMasterStrip* vs = _mixer->vca_strip (vca);
		ASSERT_NE (vs, nullptr) << vca->name ();
		EXPECT_EQ (vs->vca (), vca);
		EXPECT_TRUE (vs->is_ancestor (_mixer->vca_scroller ())) << "in the VCA pane";
		EXPECT_EQ (vs->number_button ().get_text (), std::to_string (vca->number ()));
	}
	ASSERT_TRUE (run_until ([&] { return _mixer->vca_strip (v[2])->get_mapped (); }));

	guint const primary = Zedor2ezu::Keyboard::PrimaryModifier;
	struct Case {
		char const* what;
		std::vector<int> before; /* 0 to 2: the VCAs, 3: the track */
		int clicked;
		guint button;
		guint state;
		std::vector<int> after;
	} const cases[] = {
		{ "plain on one of none", {}, 0, 1, 0, { 0 } },
		{ "plain on the only selected one", { 0 }, 0, 1, 0, { 0 } },
		{ "plain on one of two selected", { 0, 1 }, 0, 1, 0, { 0 } },
		{ "primary on a selected one", { 0, 1 }, 0, 1, primary, { 1 } },
		{ "primary on one not selected", { 0 }, 1, 1, primary, { 0, 1 } },
		{ "primary beside a track", { 3 }, 2, 1, primary, { 2, 3 } },
		{ "plain on one not selected", { 0, 3 }, 1, 1, 0, { 1 } },
		{ "button 2 selects nothing", { 0 }, 1, 2, 0, { 0 } },
		{ "button 3 selects nothing", {}, 1, 3, 0, {} },
	};
	std::vector<std::shared_ptr<Stripable>> const all { v[0], v[1], v[2], track };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		_session->selection ().clear_stripables ();
		for (int n : c.before) {
			_session->selection ().select_stripable_and_maybe_group (all[n], SelectionAdd, false, false);
		}
		drain ();
		VCAMasterStrip& vs = *_mixer->vca_strip (v[c.clicked]);
		EXPECT_TRUE (StripsTest::release (vs, c.button, c.state)) << "the release is the mixer's";
		drain ();
		for (int n = 0; n < 4; ++n) {
			bool const want = std::find (c.after.begin (), c.after.end (), n) != c.after.end ();
			EXPECT_EQ (all[n]->is_selected (), want) << all[n]->name ();
			if (n < 3) {
				EXPECT_EQ (_mixer->vca_strip (v[n])->selected (), want) << "the strip shows it: " << all[n]->name ();
			}
		}
	}
	_session->selection ().clear_stripables ();

	/* a row of the strip list hides and shows its VCA's strip; a VCA row
	 * moved in the list moves the strip */
	_mixer->set_strip_shown (v[1], false);
	EXPECT_TRUE (run_until ([&] { return !_mixer->vca_strip (v[1])->get_mapped (); }));
	EXPECT_TRUE (_mixer->vca_pane ().get_visible ()) << "two VCAs still show";
	EXPECT_TRUE (elements_list_vca ());
	for (std::shared_ptr<VCA> const& vca : { v[0], v[2] }) {
		_mixer->set_strip_shown (vca, false);
	}
	EXPECT_TRUE (run_until ([&] { return !_mixer->vca_pane ().get_visible (); })) << "no VCA shown, no pane";
	/* and the strip elements' option says so, keeping the rest of its list */
	EXPECT_FALSE (elements_list_vca ()) << UIConfiguration::instance ().get_mixer_strip_visibility ();
	EXPECT_EQ (UIConfiguration::instance ().get_mixer_strip_visibility (), "Input,PhaseInvert,RecMon,SoloIsoLock,Output,Comments");
	for (std::shared_ptr<VCA> const& vca : v) {
		_mixer->set_strip_shown (vca, true);
	}
	EXPECT_TRUE (run_until ([&] { return _mixer->vca_pane ().get_visible () && _mixer->vca_strip (v[1])->get_mapped (); }));
	EXPECT_EQ (UIConfiguration::instance ().get_mixer_strip_visibility (), "Input,PhaseInvert,RecMon,SoloIsoLock,Output,Comments,VCA");

	/* the empty area after the strips: a double click and a context click's
	 * release are taken (they add channels), a single click is not */
	Gtk::EventBox& filler = _mixer->vca_pane_filler ();
	ASSERT_TRUE (run_until ([&] { return filler.get_mapped (); }));
	int fx = 0, fy = 0, sx = 0, sy = 0;
	ASSERT_TRUE (_mixer->vca_strip (v[2])->translate_coordinates (_mixer->vca_pane (), 0, 0, sx, sy));
	ASSERT_TRUE (filler.translate_coordinates (_mixer->vca_pane (), 0, 0, fx, fy));
	EXPECT_GE (fx, sx + _mixer->vca_strip (v[2])->get_width ()) << "after the last strip";
	EXPECT_FALSE (StripsTest::press (filler, 1));
	EXPECT_FALSE (StripsTest::release (filler, 1));
	EXPECT_TRUE (StripsTest::press (filler, 1, 0, -1, -1, GDK_2BUTTON_PRESS));
	EXPECT_TRUE (StripsTest::release (filler, 3));

	/* a VCA that goes takes its strip with it */
	std::shared_ptr<VCA> gone = v[0];
	_session->vca_manager ().remove_vca (gone);
	EXPECT_TRUE (run_until ([&] { return _mixer->vca_strip (gone) == nullptr; }));
}

/* A press on a strip selects through the mixer's strip selection, by the
 * strips' rules; the selection follows the session's selection made
 * elsewhere, lets go of a strip whose route goes, and is the processor
 * selection the strips' processor lists share. */
TEST_F (MixerWindowTest, StripPressesSelectThroughTheMixersStripSelection)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (4);
	bind_mixer ();
	RouteProcessorSelection& sel = _mixer->strip_selection ();
	EXPECT_EQ (&_mixer->processor_selection (), static_cast<ProcessorSelection*> (&sel)) << "one selection for strips and processors";
	ASSERT_TRUE (run_until ([&] { return _mixer->strip_by_route (t[3]) && _mixer->strip_by_route (t[3])->get_mapped (); }));

	guint const primary = Zedor2ezu::Keyboard::PrimaryModifier;
	guint const range = Zedor2ezu::Keyboard::RangeSelectModifier;
	struct Case {
		char const* what;
		std::vector<int> before;
		int pressed;
		guint state;
		std::vector<int> after;
	} const cases[] = {
		{ "plain on one of none", {}, 1, 0, { 1 } },
		{ "plain on the only selected one", { 1 }, 1, 0, { 1 } },
		{ "plain on one of two selected", { 0, 1 }, 1, 0, { 1 } },
		{ "primary on a selected one", { 0, 1 }, 0, primary, { 1 } },
		{ "primary on one not selected", { 2 }, 0, primary, { 0, 2 } },
		{ "plain on one not selected", { 0, 2 }, 3, 0, { 3 } },
		{ "range to the right", { 0 }, 2, range, { 0, 1, 2 } },
		{ "range to the left", { 3 }, 1, range, { 1, 2, 3 } },
		{ "range with none selected", {}, 2, range, { 2 } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		_session->selection ().clear_stripables ();
		for (int n : c.before) {
			_session->selection ().select_stripable_and_maybe_group (t[n], SelectionAdd, false, false);
		}
		drain ();
		MixerStrip& ms = *_mixer->strip_by_route (t[c.pressed]);
		StripsTest::press (*ms.slate_canvas (), 1, c.state);
		drain ();
		for (int n = 0; n < 4; ++n) {
			bool const want = std::find (c.after.begin (), c.after.end (), n) != c.after.end ();
			MixerStrip* s = _mixer->strip_by_route (t[n]);
			EXPECT_EQ (t[n]->is_selected (), want) << t[n]->name ();
			EXPECT_EQ (sel.selected (s), want) << "in the mixer's selection: " << t[n]->name ();
			EXPECT_EQ (s->selected (), want) << "the strip shows it: " << t[n]->name ();
		}
	}

	/* selected elsewhere (the editor): the mixer follows; the actions act on it */
	_session->selection ().select_stripable_and_maybe_group (t[3], SelectionSet, false, false);
	drain ();
	EXPECT_TRUE (sel.selected (_mixer->strip_by_route (t[3])));
	EXPECT_EQ (sel.axes ().size (), 1u);
	ActionManager::do_action ("Mixer", "mute");
	drain ();
	EXPECT_EQ (t[3]->mute_control ()->get_value (), 1.0);
	EXPECT_EQ (t[1]->mute_control ()->get_value (), 0.0) << "a strip pressed before is no target";

	/* nothing selected: the actions find no strip */
	_mixer->select_none ();
	drain ();
	EXPECT_TRUE (sel.axes ().empty ());
	ActionManager::do_action ("Mixer", "solo");
	drain ();
	for (std::shared_ptr<AudioTrack> const& r : t) {
		EXPECT_EQ (r->solo_control ()->get_value (), 0.0) << r->name ();
	}

	/* a selected strip whose route goes leaves the selection */
	_session->selection ().select_stripable_and_maybe_group (t[0], SelectionSet, false, false);
	_session->selection ().select_stripable_and_maybe_group (t[2], SelectionAdd, false, false);
	drain ();
	ASSERT_EQ (sel.axes ().size (), 2u);
	std::shared_ptr<Route> gone = t[2];
	t.erase (t.begin () + 2);
	_session->remove_route (gone);
	gone.reset ();
	EXPECT_TRUE (run_until ([&] { return sel.axes ().size () == 1u; }));
	EXPECT_TRUE (sel.selected (_mixer->strip_by_route (t[0])));
	_session->selection ().select_stripable_and_maybe_group (t[1], SelectionAdd, false, false);
	drain ();
	EXPECT_EQ (sel.axes ().size (), 2u) << "and the selection goes on";
}

/* Under each VCA's strip, the row of the VCAs it is assigned to: "-VCAs-"
 * alone, its master's number once assigned from the row's menu, which never
 * offers the VCA itself nor a VCA it masters (no loop). */
TEST_F (MixerWindowTest, VcaStripsCarryTheirOwnAssignmentRow)
{
	VCAList made = _session->vca_manager ().create_vca (3, "VCA %n");
	ASSERT_EQ (3u, made.size ());
	const std::vector<std::shared_ptr<VCA>> vcas (made.begin (), made.end ());
	bind_mixer ();
	auto labels = [] (ControlSlaveUI* ui) {
		std::vector<std::string> r;
		for (Gtk::Widget* w : ui->get_children ()) {
			if (VelmorWidgets::VelmorButton* b = dynamic_cast<VelmorWidgets::VelmorButton*> (w)) {
				r.push_back (b->get_text ());
			}
		}
		return r;
	};
	auto menu_labels = [] (ControlSlaveUI* ui) {
		std::vector<std::string> r;
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_RELEASE;
		ev.button = 1;
		ui->vca_button_release (&ev, 0);
		if (Gtk::Menu* m = ui->assign_menu ()) {
			for (Gtk::Widget* w : m->get_children ()) {
				if (Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w)) {
					r.push_back (i->get_label ());
				}
			}
			m->popdown ();
		}
		return r;
	};
	ControlSlaveUI* second = _mixer->vca_assign_row (vcas[1]);
	ControlSlaveUI* first = _mixer->vca_assign_row (vcas[0]);
	ASSERT_TRUE (second && first);
	EXPECT_TRUE (second->get_visible ());
	EXPECT_EQ ((std::vector<std::string> { "-VCAs-" }), labels (second));

	/* the second VCA's menu: every VCA but itself */
	EXPECT_EQ ((std::vector<std::string> { vcas[0]->name (), vcas[2]->name () }), menu_labels (second));
	std::vector<Gtk::Widget*> items = second->assign_menu ()->get_children ();
	ASSERT_FALSE (items.empty ());
	Gtk::CheckMenuItem* to_first = dynamic_cast<Gtk::CheckMenuItem*> (items.front ());
	ASSERT_TRUE (to_first);
	to_first->activate ();
	ASSERT_TRUE (run_until ([&] { return labels (second) == std::vector<std::string> { std::to_string (vcas[0]->number ()) }; }));
	EXPECT_TRUE (vcas[1]->gain_control ()->slaved_to (vcas[0]->gain_control ()));

	/* the first VCA masters the second: its menu offers only the third */
	EXPECT_EQ ((std::vector<std::string> { vcas[2]->name () }), menu_labels (first));
	EXPECT_EQ ((std::vector<std::string> { "-VCAs-" }), labels (first));

	/* "Unassign All" on the second's row: back to "-VCAs-" */
	second->unassign_all ();
	ASSERT_TRUE (run_until ([&] { return labels (second) == std::vector<std::string> { "-VCAs-" }; }));
	EXPECT_FALSE (vcas[1]->gain_control ()->slaved_to (vcas[0]->gain_control ()));
}

TEST_F (MixerWindowTest, StripTemplatesApplyToTheSelectedStripsOnly)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	ASSERT_EQ (t[0]->add_processor (std::shared_ptr<Processor> (new PluginInsert (*_session, info->load (*_session))), PreFader), 0);
	std::string const dir = user_route_template_directory ();
	ASSERT_TRUE (make_dirs (dir));
	std::string const file = Glib::build_filename (dir, "Vox.template");
	ASSERT_EQ (t[0]->save_as_template (file, "Vox", "lead vocal"), 0);
	auto user_plugins = [] (std::shared_ptr<Route> r) {
		int n = 0;
		for (std::shared_ptr<Processor> const& p : r->processors ()) {
			std::shared_ptr<PluginInsert> i = std::dynamic_pointer_cast<PluginInsert> (p);
			n += (i && !i->is_channelstrip () && i->display_to_user ()) ? 1 : 0;
		}
		return n;
	};
	bind_mixer ();
	_mixer->strip_templates_changed ();
	Glib::RefPtr<Gtk::TreeModel> tl = _mixer->template_list ().get_model ();
	ASSERT_EQ (tl->children ().size (), 1u);
	std::string name;
	tl->children ()[0].get_value (0, name);
	EXPECT_EQ (name, "Vox");

	/* nothing selected: nothing happens, not even a question */
	EXPECT_FALSE (_mixer->apply_strip_template (file));

	_session->selection ().select_stripable_and_maybe_group (t[2], SelectionSet);
	drain ();
	/* a copy of the file elsewhere is no template of the list */
	std::string const stray = Glib::build_filename (_dir, "stray.template");
	ASSERT_EQ (t[0]->save_as_template (stray, "Stray", ""), 0);
	EXPECT_FALSE (_mixer->apply_strip_template (stray));
	EXPECT_EQ (user_plugins (t[2]), 0);
	{
		/* "No" changes nothing */
		StripsTest::DialogScript script ({ { "Vox", [] (Gtk::Dialog& d) { d.response (Gtk::RESPONSE_NO); } } });
		EXPECT_FALSE (_mixer->apply_strip_template (file));
		EXPECT_EQ (script.done (), 1u);
		EXPECT_EQ (user_plugins (t[2]), 0);
	}
	{
		/* "Yes" with the question switched off for good */
		StripsTest::DialogScript script ({ { "Vox", [] (Gtk::Dialog& d) {
			for (Gtk::Widget* w : d.get_vbox ()->get_children ()) {
				if (Gtk::CheckButton* cb = dynamic_cast<Gtk::CheckButton*> (w)) {
					cb->set_active (true);
				}
			}
			d.response (Gtk::RESPONSE_YES);
		} } });
		EXPECT_TRUE (_mixer->apply_strip_template (file));
		EXPECT_EQ (script.done (), 1u);
	}
	EXPECT_EQ (user_plugins (t[2]), 1) << "the template's plug-in";
	EXPECT_EQ (user_plugins (t[1]), 0) << "an unselected strip keeps its own";
	_session->selection ().select_stripable_and_maybe_group (t[1], SelectionSet);
	drain ();
	EXPECT_TRUE (_mixer->apply_strip_template (file)) << "no question the second time";
	EXPECT_EQ (user_plugins (t[1]), 1);
}

/* A context click on a strip template: apply it (or that no strip is
 * selected), then "Manage Templates", which opens the template manager on
 * its track and bus templates; a drag of the row holds its picture. */
TEST_F (MixerWindowTest, StripTemplateMenuOffersTheTemplateManager)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1);
	std::string const dir = user_route_template_directory ();
	ASSERT_TRUE (make_dirs (dir));
	ASSERT_EQ (t[0]->save_as_template (Glib::build_filename (dir, "Keys.template"), "Keys", ""), 0);
	bind_mixer ();
	_mixer->strip_templates_changed ();
	_mixer->set_sidebar_page (3);
	Gtk::TreeView& view = _mixer->template_list ();
	ASSERT_EQ (view.get_model ()->children ().size (), 1u);
	ASSERT_TRUE (run_until ([&] { return view.get_mapped (); }));
	auto menu = [&] () {
		std::vector<std::string> v;
		Gdk::Rectangle r;
		drain ();
		view.get_cell_area (Gtk::TreePath ("0"), *view.get_column (0), r);
		test_support::send_pointer (view, GDK_BUTTON_PRESS, r.get_x () + 4, r.get_y () + r.get_height () / 2, 3);
		Gtk::Menu* m = _mixer->template_page ().menu ();
		if (m) {
			for (Gtk::MenuItem& i : m->items ()) {
				Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
				v.push_back (l ? std::string (l->get_text ()) : std::string ("-"));
			}
		}
		return v;
	};
	EXPECT_EQ (menu (), (std::vector<std::string> { "No Track/Bus is selected.", "-", "Manage Templates" }));
	_mixer->template_page ().menu ()->popdown ();
	_session->selection ().select_stripable_and_maybe_group (t[0], SelectionSet);
	drain ();
	EXPECT_EQ (menu (), (std::vector<std::string> { "Apply to Selected Strips", "-", "Manage Templates" }));

	int page = -1;
	StripsTest::DialogScript script ({ { "Manage Templates", [&page] (Gtk::Dialog& d) {
		if (TemplateDialog* td = dynamic_cast<TemplateDialog*> (&d)) {
			page = td->notebook ().get_current_page ();
			EXPECT_TRUE (td->get_modal ());
		}
		d.response (Gtk::RESPONSE_OK);
	} } });
	Gtk::Menu* m = _mixer->template_page ().menu ();
	ASSERT_TRUE (m);
	m->items ().back ().activate ();
	drain ();
	EXPECT_EQ (script.done (), 1u);
	EXPECT_EQ (page, 1) << "the track and bus templates";

	/* a drag of the selected row: its picture, held at mid height */
	view.get_selection ()->select (Gtk::TreePath ("0"));
	GList* targets = g_list_append (nullptr, GUINT_TO_POINTER (gdk_atom_intern ("x-velmor/route.template", FALSE)));
	GdkDragContext* ctx = gdk_drag_begin (view.get_window ()->gobj (), targets);
	g_signal_emit_by_name (view.gobj (), "drag-begin", ctx);
	Gdk::Rectangle r;
	view.get_cell_area (Gtk::TreePath ("0"), *view.get_column (0), r);
	EXPECT_GT (_mixer->template_page ().drag_hot_spot_y (), 0);
	EXPECT_LE (_mixer->template_page ().drag_hot_spot_y (), r.get_height ());
	gdk_drag_abort (ctx, GDK_CURRENT_TIME);
	g_object_unref (ctx);
	g_list_free (targets);
}

TEST_F (MixerWindowTest, ChoosingFavouritesOrTheSearchOfAllStartsWithAnEmptySearch)
{
	PluginManager& pm = PluginManager::instance ();
	PluginInfoPtr info = pm.find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	pm.set_status (info->type, info->unique_id, PluginManager::Favorite);
	bind_mixer ();
	struct Case {
		Mixer_UI::PluginListMode from;
		Mixer_UI::PluginListMode to;
	};
	Case const cases[] = {
		{ Mixer_UI::SearchAllPlugins, Mixer_UI::FavoritePlugins },
		{ Mixer_UI::FavoritePlugins, Mixer_UI::SearchAllPlugins },
		{ Mixer_UI::RecentPlugins, Mixer_UI::FavoritePlugins },
	};
	for (Case const& c : cases) {
		_mixer->set_plugin_list_mode (c.from);
		_mixer->plugin_search_entry ().set_text ("zzzz");
		_mixer->set_plugin_list_mode (c.to);
		EXPECT_EQ (_mixer->plugin_search_entry ().get_text (), "") << (int) c.from << " to " << (int) c.to;
		if (c.to == Mixer_UI::FavoritePlugins) {
			EXPECT_TRUE (run_until ([&] {
				std::vector<std::string> const v = plugin_list_rows ();
				return std::find (v.begin (), v.end (), info->name) != v.end ();
			})) << "the favourite is not filtered out, from " << (int) c.from;
		}
	}
	pm.set_status (info->type, info->unique_id, PluginManager::Normal);
}

TEST_F (MixerWindowTest, FavouritePluginsListAndAddToTheSelectedStrips)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	PluginManager& pm = PluginManager::instance ();
	PluginInfoPtr info = pm.find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	bind_mixer ();
	auto rows = [this] () { return plugin_list_rows (); };
	_mixer->set_plugin_list_mode (Mixer_UI::FavoritePlugins);
	pm.set_status (info->type, info->unique_id, PluginManager::Favorite);
	EXPECT_TRUE (run_until ([&] { return rows () == std::vector<std::string> { info->name }; })) << "a new favourite shows";

	/* a search of all: nothing under three letters, then what matches */
	_mixer->set_plugin_list_mode (Mixer_UI::SearchAllPlugins);
	_mixer->plugin_search_entry ().set_text (info->name.substr (0, 2));
	EXPECT_TRUE (rows ().empty ());
	_mixer->plugin_search_entry ().set_text (info->name);
	EXPECT_FALSE (rows ().empty ());
	for (std::string const& n : rows ()) {
		std::string up = n, want = info->name;
		std::transform (up.begin (), up.end (), up.begin (), ::toupper);
		std::transform (want.begin (), want.end (), want.begin (), ::toupper);
		EXPECT_NE (up.find (want), std::string::npos) << n;
	}
	_mixer->plugin_search_entry ().set_text (std::string ());
	_mixer->set_plugin_list_mode (Mixer_UI::FavoritePlugins);

	/* double-click: the plug-in goes to the selected strip, before the fader */
	_session->selection ().select_stripable_and_maybe_group (t[1], SelectionSet);
	drain ();
	_mixer->plugin_list ().row_activated (Gtk::TreePath ("0"), *_mixer->plugin_list ().get_column (0));
	int n0 = 0, n1 = 0;
	bool before_fader = false;
	bool seen_fader = false;
	for (std::shared_ptr<Processor> const& p : t[1]->processors ()) {
		std::shared_ptr<PluginInsert> i = std::dynamic_pointer_cast<PluginInsert> (p);
		seen_fader |= p.get () == (Processor*) t[1]->amp ().get ();
		if (i && !i->is_channelstrip () && i->display_to_user ()) {
			++n1;
			before_fader = !seen_fader;
		}
	}
	for (std::shared_ptr<Processor> const& p : t[0]->processors ()) {
		std::shared_ptr<PluginInsert> i = std::dynamic_pointer_cast<PluginInsert> (p);
		n0 += (i && !i->is_channelstrip () && i->display_to_user ()) ? 1 : 0;
	}
	EXPECT_EQ (n1, 1);
	EXPECT_TRUE (before_fader) << "activating a row adds pre-fader";
	EXPECT_EQ (n0, 0) << "only the selected strip";

	pm.set_status (info->type, info->unique_id, PluginManager::Normal);
	EXPECT_TRUE (run_until ([&] { return rows ().empty (); }));
}

/* A favourite's user presets are rows below it: activating one adds the
 * plug-in with the preset's values to the selected strip; its menu deletes
 * the preset, and the row goes. */
TEST_F (MixerWindowTest, FavouritePresetsAddThePluginWithThePreset)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1);
	PluginManager& pm = PluginManager::instance ();
	PluginInfoPtr info = pm.find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	/* a preset with the first control away from where it starts */
	PluginPtr maker = info->load (*_session);
	ASSERT_TRUE (maker);
	uint32_t const control = test_support::first_input_control (*maker);
	ASSERT_LT (control, maker->parameter_count ());
	float const value = test_support::range_end_away_from_now (*maker, control);
	ASSERT_GT (fabsf (value - maker->get_parameter (control)), 1e-3f);
	maker->set_parameter (control, value);
	ASSERT_TRUE (maker->save_preset ("Thirty").valid);

	pm.set_status (info->type, info->unique_id, PluginManager::Favorite);
	bind_mixer ();
	_mixer->set_plugin_list_mode (Mixer_UI::FavoritePlugins);
	Glib::RefPtr<Gtk::TreeModel> model = _mixer->plugin_list ().get_model ();
	auto children_of_first = [&model] () {
		std::vector<std::string> v;
		if (model->children ().empty ()) {
			return v;
		}
		for (Gtk::TreeModel::Row row : model->children ()[0].children ()) {
			std::string n;
			row.get_value (0, n);
			v.push_back (n);
		}
		return v;
	};
	ASSERT_TRUE (run_until ([&] { return children_of_first () == std::vector<std::string> { "Thirty" }; }));

	_session->selection ().select_stripable_and_maybe_group (t[0], SelectionSet);
	drain ();
	_mixer->plugin_list ().expand_all ();
	_mixer->plugin_list ().row_activated (Gtk::TreePath ("0:0"), *_mixer->plugin_list ().get_column (0));
	std::shared_ptr<PluginInsert> added;
	for (std::shared_ptr<Processor> const& p : t[0]->processors ()) {
		std::shared_ptr<PluginInsert> i = std::dynamic_pointer_cast<PluginInsert> (p);
		if (i && !i->is_channelstrip () && i->display_to_user ()) {
			added = i;
		}
	}
	ASSERT_TRUE (added);
	EXPECT_NEAR (added->plugin ()->get_parameter (control), value, 1e-4) << "with the preset's value";

	/* the preset row's menu deletes it */
	_mixer->delete_preset (info, Plugin::user_presets (info->type, info->unique_id).at (0));
	EXPECT_TRUE (run_until ([&] { return children_of_first ().empty (); }));
	EXPECT_TRUE (Plugin::user_presets (info->type, info->unique_id).empty ());
	pm.set_status (info->type, info->unique_id, PluginManager::Normal);
}

/* The favourites' order file holds each favourite in its place ("sort" 0,
 * 1, ...) and whether its row is open; a row moved while a search text
 * filters the favourites leaves the file as it was; the file read again
 * opens the rows it says are open. */
TEST_F (MixerWindowTest, FavouritesOrderFileKeepsPlacesAndOpenRows)
{
	PluginManager& pm = PluginManager::instance ();
	PluginInfoPtr a = pm.find_plugin (LADSPA, "9339");
	PluginInfoPtr b = pm.find_plugin (LADSPA, "9385");
	ASSERT_TRUE (a && b);
	PluginPtr maker = a->load (*_session);
	ASSERT_TRUE (maker && maker->save_preset ("Opened").valid);
	pm.set_status (a->type, a->unique_id, PluginManager::Favorite);
	pm.set_status (b->type, b->unique_id, PluginManager::Favorite);
	bind_mixer ();
	_mixer->set_plugin_list_mode (Mixer_UI::FavoritePlugins);
	ASSERT_TRUE (run_until ([&] { return plugin_list_rows ().size () == 2; }));
	Gtk::TreeView& view = _mixer->plugin_list ();
	Glib::RefPtr<Gtk::TreeStore> model = Glib::RefPtr<Gtk::TreeStore>::cast_dynamic (view.get_model ());
	ASSERT_TRUE (model);
	auto path_of = [this] (std::string const& name) {
		std::vector<std::string> const rows = plugin_list_rows ();
		auto const i = std::find (rows.begin (), rows.end (), name);
		return i == rows.end () ? Gtk::TreePath () : Gtk::TreePath (std::to_string (i - rows.begin ()));
	};
	struct Saved {
		uint32_t sort;
		std::string id;
		int expanded; /* -1: not written */
		bool operator== (Saved const& o) const { return sort == o.sort && id == o.id && expanded == o.expanded; }
	};
	auto saved = [&pm] () {
		std::vector<Saved> v;
		XMLNode order ("PluginOrder");
		if (pm.load_plugin_order_file (order)) {
			for (XMLNode const* c : order.children ("PluginInfo")) {
				Saved e { 1000, std::string (), -1 };
				c->get_property ("sort", e.sort);
				c->get_property ("unique-id", e.id);
				bool open;
				if (c->get_property ("expanded", open)) {
					e.expanded = open ? 1 : 0;
				}
				v.push_back (e);
			}
		}
		return v;
	};

	view.expand_row (path_of (a->name), false);
	ASSERT_TRUE (view.row_expanded (path_of (a->name)));
	_mixer->save_plugin_order_file ();
	std::vector<std::string> const shown = plugin_list_rows ();
	std::vector<Saved> const first = saved ();
	ASSERT_GE (first.size (), 2u);
	for (size_t i = 0; i < first.size (); ++i) {
		EXPECT_EQ (first[i].sort, i) << "the place of " << first[i].id;
	}
	for (size_t i = 0; i < 2; ++i) {
		bool const is_a = shown[i] == a->name;
		EXPECT_EQ (first[i].id, is_a ? a->unique_id : b->unique_id) << "the shown order first";
		EXPECT_EQ (first[i].expanded, is_a ? 1 : 0) << shown[i];
	}

	/* filtered to the second, a row moved as the list moves one (put in
	 * at its new place, taken out at its old one) says nothing of the
	 * order */
	_mixer->plugin_search_entry ().set_text (shown[1]);
	ASSERT_TRUE (run_until ([&] { return plugin_list_rows () == std::vector<std::string> { shown[1] }; })) << "a search for the one finds the other";
	model->erase (model->append ());
	EXPECT_TRUE (saved () == first) << "the filtered list rewrote the order";
	_mixer->plugin_search_entry ().set_text (std::string ());
	ASSERT_TRUE (run_until ([&] { return plugin_list_rows ().size () == 2; }));

	/* closed here but open in the file: open again once the file is read */
	view.collapse_row (path_of (a->name));
	ASSERT_FALSE (view.row_expanded (path_of (a->name)));
	_mixer->set_state (XMLNode ("Mixer"), 0);
	EXPECT_TRUE (run_until ([&] { return view.row_expanded (path_of (a->name)); })) << "the open row from the file";

	_mixer->delete_preset (a, Plugin::user_presets (a->type, a->unique_id).at (0));
	pm.set_status (a->type, a->unique_id, PluginManager::Normal);
	pm.set_status (b->type, b->unique_id, PluginManager::Normal);
}

/* A context click on a row of the plug-in list: the four places to add at
 * only with a strip selected (else that none is), "Remove from favorites"
 * in every list, and "Delete Preset" on a user preset's row. */
TEST_F (MixerWindowTest, PluginListMenuOffersWhatTheSelectionAndTheRowAllow)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1);
	PluginManager& pm = PluginManager::instance ();
	PluginInfoPtr info = pm.find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	PluginPtr maker = info->load (*_session);
	ASSERT_TRUE (maker && maker->save_preset ("Menu").valid);
	pm.set_status (info->type, info->unique_id, PluginManager::Favorite);
	bind_mixer ();
	_mixer->set_sidebar_page (0);
	Gtk::TreeView& view = _mixer->plugin_list ();
	ASSERT_TRUE (run_until ([&] { return view.get_mapped (); }));
	auto menu_at = [&] (std::string const& path) {
		std::vector<std::string> v;
		Gdk::Rectangle r;
		view.expand_all ();
		drain ();
		view.get_cell_area (Gtk::TreePath (path), *view.get_column (0), r);
		if (r.get_height () <= 0) {
			ADD_FAILURE () << "no row " << path;
			return v;
		}
		test_support::send_pointer (view, GDK_BUTTON_PRESS, r.get_x () + 4, r.get_y () + r.get_height () / 2, 3);
		Gtk::Menu* m = _mixer->plugin_list_menu ();
		if (!m) {
			return v;
		}
		for (Gtk::MenuItem& i : m->items ()) {
			Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
			v.push_back (l ? std::string (l->get_text ()) : std::string ("-"));
		}
		m->popdown ();
		return v;
	};
	typedef std::vector<std::string> V;
	V const adds = { "Add at the top", "Add Pre-Fader", "Add Post-Fader", "Add at the end" };
	auto with = [] (V a, V const& b) {
		a.insert (a.end (), b.begin (), b.end ());
		return a;
	};
	struct Case {
		char const* what;
		Mixer_UI::PluginListMode mode;
		char const* search;
		bool select;
		char const* path;
		V items;
	} const cases[] = {
		{ "no strip selected", Mixer_UI::FavoritePlugins, "", false, "0", { "No Track/Bus is selected.", "-", "Remove from favorites" } },
		{ "a strip selected", Mixer_UI::FavoritePlugins, "", true, "0", with (adds, { "-", "Remove from favorites" }) },
		{ "a user preset's row", Mixer_UI::FavoritePlugins, "", true, "0:0", with (adds, { "-", "Remove from favorites", "Delete Preset" }) },
		{ "the search of all", Mixer_UI::SearchAllPlugins, info->name.c_str (), true, "0", with (adds, { "-", "Remove from favorites" }) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		_mixer->set_plugin_list_mode (c.mode);
		_mixer->plugin_search_entry ().set_text (c.search);
		if (c.select) {
			_session->selection ().select_stripable_and_maybe_group (t[0], SelectionSet);
		} else {
			_session->selection ().clear_stripables ();
		}
		ASSERT_TRUE (run_until ([&] { return view.get_model ()->children ().size () > 0 && _mixer->strip_selection ().empty () != c.select; }));
		EXPECT_EQ (menu_at (c.path), c.items);
	}
	_mixer->plugin_search_entry ().set_text ("");
	for (Plugin::PresetRecord const& r : Plugin::user_presets (info->type, info->unique_id)) {
		_mixer->delete_preset (info, r);
	}
	pm.set_status (info->type, info->unique_id, PluginManager::Normal);
}

TEST_F (MixerWindowTest, SendsDisplayShowsTheSendToTheBusInTheStrip)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	std::shared_ptr<Route> bus = add_bus ("Verb");
	ASSERT_EQ (t[0]->add_aux_send (bus, std::shared_ptr<Processor> ()), 0);
	std::shared_ptr<Send> send = t[0]->internal_send_for (bus);
	ASSERT_TRUE (send);
	bind_mixer ();
	EXPECT_FALSE (strip (t[0]).showing_send ());

	RouteUI::set_showing_sends_to (bus);
	drain ();
	EXPECT_TRUE (strip (t[0]).showing_send ());
	EXPECT_EQ (strip (t[0]).current_delivery (), send);
	/* the send's fader block and panner in place of the console's fader,
	 * panner and section switches, on the strip that sends only */
	auto console_shown = [&] (std::shared_ptr<Route> r) {
		MixerStrip& ms = strip (r);
		return std::vector<bool> { ms.fader_canvas ()->get_visible (), ms.panner_canvas ()->get_visible (), ms.switcher_canvas ()->get_visible () };
	};
	std::vector<bool> const all = { true, true, true }, none = { false, false, false };
	EXPECT_TRUE (strip (t[0]).send_gain_meter ().get_visible ()) << "the send's level in the strip";
	EXPECT_EQ (console_shown (t[0]), none);
	EXPECT_FALSE (strip (t[1]).showing_send ()) << "no send to the bus: the strip stays";
	EXPECT_EQ (console_shown (t[1]), all);
	/* a section switched on and off lays every strip out again */
	for (int n = 0; n < 2; ++n) {
		ActionManager::do_action ("Mixer", "ToggleStripEQ");
		drain ();
		EXPECT_EQ (console_shown (t[0]), none) << "after switch " << n;
		EXPECT_TRUE (strip (t[0]).send_gain_meter ().get_visible ()) << "after switch " << n;
		EXPECT_EQ (console_shown (t[1]), all) << "after switch " << n;
	}

	RouteUI::set_showing_sends_to (std::shared_ptr<Route> ());
	drain ();
	EXPECT_FALSE (strip (t[0]).showing_send ());
	EXPECT_EQ (strip (t[0]).current_delivery (), t[0]->main_outs ());
	EXPECT_EQ (console_shown (t[0]), all);
	EXPECT_FALSE (strip (t[0]).send_gain_meter ().get_visible ());

	/* the send goes while shown: the strip shows its route again */
	RouteUI::set_showing_sends_to (bus);
	drain ();
	ASSERT_TRUE (strip (t[0]).showing_send ());
	ASSERT_EQ (t[0]->remove_processor (send), 0);
	send.reset ();
	EXPECT_TRUE (run_until ([&] { return !strip (t[0]).showing_send (); }));
	RouteUI::set_showing_sends_to (std::shared_ptr<Route> ());
}

TEST_F (MixerWindowTest, MidiTracksHaveAMidiInputSwitch)
{
	std::shared_ptr<AudioTrack> a = add_tracks (1)[0];
	MidiTrackList ml = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), false, PluginInfoPtr (), nullptr, nullptr, 2, "Keys", PresentationInfo::max_order, Normal, false, false);
	ASSERT_EQ (ml.size (), 2u);
	std::shared_ptr<MidiTrack> m = ml.front ();
	std::shared_ptr<MidiTrack> other = ml.back ();
	bind_mixer ();
	EXPECT_FALSE (strip (a).midi_input_button ().get_visible ()) << "no MIDI input on an audio track";
	VelmorWidgets::VelmorButton& b = strip (m).midi_input_button ();
	ASSERT_TRUE (b.get_visible ());

	guint const both = Zedor2ezu::Keyboard::PrimaryModifier | Zedor2ezu::Keyboard::SecondaryModifier;
	struct Case {
		char const* what;
		bool mine, others; /* the inputs before */
		guint button, state;
		bool mine_after, others_after;
	} const cases[] = {
		{ "a click switches this input off", true, true, 1, 0, false, true },
		{ "a click switches it on, the others alone", false, false, 1, 0, true, false },
		{ "any button's release switches it", true, true, 3, 0, false, true },
		{ "Primary+Secondary: this one alone on", false, true, 1, both, true, false },
		{ "Primary+Secondary: this one alone off", true, false, 1, both, false, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		m->set_input_active (c.mine);
		other->set_input_active (c.others);
		drain ();
		EXPECT_EQ (b.active_state () == Zedor2ezu::ExplicitActive, c.mine);
		StripsTest::press (b, c.button, c.state);
		StripsTest::release (b, c.button, c.state);
		drain ();
		EXPECT_EQ (m->input_active (), c.mine_after);
		EXPECT_EQ (other->input_active (), c.others_after);
		EXPECT_EQ (b.active_state () == Zedor2ezu::ExplicitActive, m->input_active ()) << "the switch follows the track";
	}
}

TEST_F (MixerWindowTest, MasterVolumeShowsWithItsOption)
{
	add_tracks (1);
	Config->set_use_master_volume (false);
	bind_mixer ();
	MixerStrip& m = strip (_session->master_out ());
	ASSERT_NE (m.master_volume (), nullptr) << "the master's volume control";
	EXPECT_FALSE (m.master_volume_table ().get_visible ());
	Config->set_use_master_volume (true);
	EXPECT_TRUE (run_until ([&] { return m.master_volume_table ().get_visible (); }));
	Config->set_use_master_volume (false);
	EXPECT_TRUE (run_until ([&] { return !m.master_volume_table ().get_visible (); }));
	EXPECT_EQ (strip (_session->route_by_name (_mixer->shown_strips ().front ()->name ())).master_volume (), nullptr) << "only the master has one";
}

TEST_F (MixerWindowTest, ScreenshotIsAPictureOfAllStrips)
{
	add_tracks (3);
	std::shared_ptr<VCA> vca = _session->vca_manager ().create_vca (1).front ();
	bind_mixer ();
	ASSERT_NE (_mixer->vca_strip (vca), nullptr);
	int const vca_w = _mixer->vca_strip (vca)->size_request ().width;
	EXPECT_GE (vca_w, 60);
	std::string const file = Glib::build_filename (_dir, "mixer.png");
	ASSERT_TRUE (_mixer->screenshot (file));
	Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create_from_file (file);
	ASSERT_TRUE (pb);
	/* three tracks, two mix busses and the master, 104 wide each, and the
	 * VCA's strip (no empty areas) */
	EXPECT_EQ (pb->get_width (), 6 * 104 + vca_w);
	EXPECT_GE (pb->get_height (), 267 * 3);
	/* the window is as it was */
	EXPECT_EQ (_mixer->shown_strips ().size (), 3u);
	EXPECT_TRUE (_mixer->strip_by_route (_session->master_out ())->get_parent () != nullptr);
	drain ();
	EXPECT_TRUE (_mixer->strip_by_route (_session->master_out ())->get_mapped ());

	/* a path that is a folder: refused, nothing moved */
	EXPECT_FALSE (_mixer->screenshot (_dir));
	EXPECT_FALSE (Glib::file_test (_dir + ".tmp", Glib::FILE_TEST_EXISTS));
	_mixer->set_session (0);
	EXPECT_FALSE (_mixer->screenshot (file)) << "no session, no picture";
}

/* A window too short for whole strips: the input controls give up their
 * spare room so that no pane scrolls and every strip's group button is in
 * view; a tall window gives the controls their full height back. */
TEST_F (MixerWindowTest, StripsFitAShortWindowWholeAndGetTheirRoomBackInATallOne)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	bind_mixer ();
	_mixer->switch_strip_elem (Mixer_UI::ElemCtrl, true, false);
	MixerStrip& track = strip (t[0]);
	ASSERT_TRUE (run_until ([&] { return track.controls_section ().get_visible (); }));
	Gtk::ScrolledWindow* panes[] = { &_mixer->strip_scroller (), &_mixer->praxel_scroller () };
	auto whole = [&] () {
		for (Gtk::ScrolledWindow* sw : panes) {
			Gtk::Adjustment* v = sw->get_vadjustment ();
			if (sw->get_mapped () && v->get_upper () > v->get_page_size ()) {
				return false;
			}
		}
		return true;
	};
	struct Case {
		int height;
		bool cut;
	} const cases[] = { { 640, true }, { 1100, false }, { 700, true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.height);
		/* the master column sets how short the window may get */
		_window->resize (1500, c.height);
		EXPECT_TRUE (run_until ([&] { return _window->get_allocation ().get_height () == std::max (c.height, _window->size_request ().height) && whole (); }));
		drain ();
		EXPECT_TRUE (whole ());
		int const controls = track.controls_section ().get_allocation ().get_height ();
		if (c.cut) {
			EXPECT_LT (controls, 267);
			EXPECT_GE (controls, track.controls_minimum ());
		} else {
			EXPECT_EQ (controls, 267);
			EXPECT_EQ (_mixer->controls_height (), 0);
		}
		for (MixerStrip* ms : _mixer->shown_strips ()) {
			/* the group button lies inside the visible page of its pane */
			Gtk::Widget& g = ms->group_button ();
			for (Gtk::ScrolledWindow* sw : panes) {
				Gtk::Bin* view = dynamic_cast<Gtk::Bin*> (sw->get_child ());
				int x, y;
				if (!ms->is_ancestor (*sw) || !view || !g.translate_coordinates (*view->get_child (), 0, 0, x, y)) {
					continue;
				}
				Gtk::Adjustment* v = sw->get_vadjustment ();
				EXPECT_LE (y + g.get_allocation ().get_height (), (int) (v->get_value () + v->get_page_size ())) << ms->name ();
			}
		}
	}
}

/* A strip has one layout, the wide one: whatever width it is given (its
 * own, the mixer's, the preferences' default, an earlier build's lower-case
 * name in its GUI state) it is laid out wide, and its own choice is kept as
 * "Wide"; a width the mixer gives all strips is not kept per strip. Until
 * its first width a strip has no meter point text. */
TEST_F (MixerWindowTest, StripWidthIsAlwaysWideAndKeptAsWide)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	bind_mixer ();
	MixerStrip& a = strip (t[0]);
	MixerStrip& b = strip (t[1]);
	struct Case {
		Width set;
		char const* old_name; /* what a session may hold before */
	} const cases[] = { { Narrow, "Narrow" }, { Wide, "Narrow" }, { Narrow, "narrow" }, { Wide, "Wide" } };
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.old_name) + (c.set == Narrow ? " then Narrow" : " then Wide"));
		a.set_gui_property ("strip-width", c.old_name);
		int changed = 0;
		sigc::connection cn = a.StripWidthChanged.connect ([&changed] () { ++changed; });
		a.set_width_enum (c.set, &a);
		cn.disconnect ();
		std::string v;
		ASSERT_TRUE (a.get_gui_property ("strip-width", v));
		EXPECT_EQ (v, "Wide");
		EXPECT_EQ (a.get_width_enum (), Wide);
		EXPECT_EQ (a.width_owner (), &a);
		EXPECT_EQ (changed, 1) << "every width is announced";
		EXPECT_EQ (a.gain_meter ().width (), Wide);
		int w = 0, h = 0;
		a.get_size_request (w, h);
		EXPECT_EQ (w, (int) (104 * UIConfiguration::instance ().get_praxel_strip_scale ()));
		EXPECT_EQ (a.group_button ().get_text (), "Grp") << "the wide texts";
		EXPECT_EQ (a.mute_button->get_text (), "Mute");
	}
	/* an earlier build's name, read when the strip takes its route */
	a.set_gui_property ("strip-width", "narrow");
	a.set_route (t[0]);
	std::string v;
	ASSERT_TRUE (a.get_gui_property ("strip-width", v));
	EXPECT_EQ (v, "Wide");
	EXPECT_EQ (a.width_owner (), &a);

	/* a width the mixer gives is not the strip's own */
	std::string before;
	b.get_gui_property ("strip-width", before);
	b.set_width_enum (Narrow, _mixer);
	std::string after;
	b.get_gui_property ("strip-width", after);
	EXPECT_EQ (after, before);
	EXPECT_EQ (b.get_width_enum (), Wide);
	EXPECT_EQ (b.width_owner (), (void*) _mixer);

	/* the default width of the preferences: every strip takes it as its
	 * own, laid out wide */
	bool const was = UIConfiguration::instance ().get_default_narrow_ms ();
	for (bool narrow : { !was, was }) {
		UIConfiguration::instance ().set_default_narrow_ms (narrow);
		for (MixerStrip* ms : _mixer->strips ()) {
			EXPECT_EQ (ms->get_width_enum (), Wide) << ms->name ();
			std::string w;
			EXPECT_TRUE (ms->get_gui_property ("strip-width", w) && w == "Wide") << ms->name () << ": " << w;
		}
	}

	/* a strip before its first width: no meter point text, and the name
	 * and group buttons left as they are */
	MixerStrip fresh (*_mixer, _session.get (), std::shared_ptr<Route> (), false);
	EXPECT_FALSE (fresh.has_width ());
	EXPECT_EQ (fresh.meter_point_string (MeterCustom), "");
	fresh.set_width_enum (Narrow, &fresh);
	EXPECT_TRUE (fresh.has_width ());
	EXPECT_EQ (fresh.meter_point_string (MeterCustom), "Custom");
}

/* A renamed or hidden stripable whose row the strip list lacks is reported
 * on the error channel (the program's error log); the master, which never
 * has a row, is not, and a stripable with a row takes its new name. */
TEST_F (MixerWindowTest, ARenamedStripWithoutARowIsReportedAsAnError)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	bind_mixer ();
	struct Errors : public ZELT::Receiver {
		std::vector<std::string> got;
		Errors () { listen_to (ZELT::error); }
		~Errors () override { hangup (); }
		void receive (ZELT::Transmitter::Channel, const char* m) override { got.push_back (m); }
	} errors;
	Glib::RefPtr<Gtk::ListStore> model = Glib::RefPtr<Gtk::ListStore>::cast_dynamic (_mixer->strip_list ().get_model ());
	ASSERT_TRUE (model);
	auto row_of = [&] (std::string const& name) {
		for (Gtk::TreeModel::iterator i = model->children ().begin (); i != model->children ().end (); ++i) {
			std::string l;
			i->get_value (0, l);
			if (l == name) {
				return i;
			}
		}
		return model->children ().end ();
	};
	/* the second track's row taken out of the list */
	Gtk::TreeModel::iterator gone = row_of (t[1]->name ());
	ASSERT_TRUE (gone != model->children ().end ());
	model->erase (gone);
	drain ();

	std::string const message = "track display list item for renamed strip not found!";
	struct Case {
		std::shared_ptr<Route> route;
		bool hide; /* else rename */
		char const* name;
		bool reported;
	} const cases[] = {
		{ _session->master_out (), false, "Main", false },
		{ t[0], false, "Lead", false },
		{ t[1], false, "Bass", true },
		{ t[1], true, "", true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.route->name () + (c.hide ? " hidden" : std::string (" renamed to ") + c.name));
		errors.got.clear ();
		if (c.hide) {
			c.route->presentation_info ().set_hidden (true);
		} else {
			ASSERT_TRUE (c.route->set_name (c.name));
		}
		if (c.reported) {
			EXPECT_TRUE (run_until ([&] { return !errors.got.empty (); }));
			ASSERT_EQ (errors.got.size (), 1u);
			EXPECT_EQ (errors.got.front (), message);
		} else {
			drain ();
			EXPECT_TRUE (errors.got.empty ()) << errors.got.front ();
		}
	}
	EXPECT_TRUE (row_of ("Lead") != model->children ().end ()) << "the row takes the new name";
}

/* The divider between the strips and the mix busses, dragged by the user,
 * is kept as a fraction of the width: after a reload in a window of
 * another size it splits the pane alike and the strips pane shows its
 * strips. A position in pixels, as earlier builds wrote, gives the default
 * split instead of a pane squeezed or stretched by a stale number. */
TEST_F (MixerWindowTest, StripPaneDividerIsAFractionThatSurvivesReloadAtAnySize)
{
	/* more strips than the strips pane holds: the split is the user's */
	add_tracks (10);
	bind_mixer ();
	VelmorWidgets::Pane& pane = _mixer->strip_pane ();
	Gtk::Widget* divider = nullptr;
	gtk_container_forall (GTK_CONTAINER (pane.gobj ()), [] (GtkWidget* w, gpointer data) {
		if (std::string (gtk_widget_get_name (w)) == "Divider") {
			*(Gtk::Widget**) data = Glib::wrap (w);
		}
	}, &divider);
	ASSERT_NE (divider, nullptr);
	ASSERT_TRUE (run_until ([&] { return divider->get_mapped () && pane.get_allocation ().get_width () > 600; }));
	EXPECT_NEAR (pane.get_divider (0), 0.8f, 1e-6) << "a new mixer splits at 0.8";

	/* a drag to 60% of the pane */
	int const space = pane.get_allocation ().get_width () - pane.divider_width ();
	int const target = (int) (0.6 * space);
	Gtk::Allocation const d = divider->get_allocation ();
	StripsTest::press (*divider, 1, 0, 1, 1);
	StripsTest::motion (*divider, target - (d.get_x () - pane.get_allocation ().get_x ()), 1, GDK_BUTTON1_MASK);
	StripsTest::release (*divider, 1, 0, 1, 1);
	EXPECT_NEAR (_mixer->strip_pane_position (), 0.6f, 0.01f);

	XMLNode& dragged = _mixer->get_state ();
	float saved = -1;
	ASSERT_TRUE (dragged.get_property ("mixer-innermost-pane-pos", saved));
	EXPECT_NEAR (saved, 0.6f, 0.01f) << "stored as the fraction";

	struct Case {
		char const* stored; /* null: none stored */
		int width;
		float split;
	} const cases[] = {
		{ "", 1500, saved },
		{ "", 1300, saved },
		{ "752", 1500, 0.8f },
		{ "1.5", 1300, 0.8f },
		{ "0.5", 1300, 0.5f },
		{ nullptr, 1500, 0.8f },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << (c.stored ? c.stored : "none") << " at " << c.width);
		XMLNode* state = new XMLNode (dragged);
		if (!c.stored) {
			state->remove_property ("mixer-innermost-pane-pos");
		} else if (*c.stored) {
			state->set_property ("mixer-innermost-pane-pos", std::string (c.stored));
		}
		reload_session (state);
		delete state;
		int const want = std::max (c.width, _window->size_request ().width);
		_window->resize (c.width, 950);
		ASSERT_TRUE (run_until ([&] { return _window->get_allocation ().get_width () == want; }));
		drain ();
		EXPECT_NEAR (pane.get_divider (0), c.split, 0.01f);
		int const room = pane.get_allocation ().get_width () - pane.divider_width ();
		EXPECT_NEAR (_mixer->strip_scroller ().get_allocation ().get_width (), c.split * room, 2);
		/* the first strip lies in the part of the strips pane in view */
		std::vector<MixerStrip*> shown = _mixer->shown_strips ();
		ASSERT_EQ (shown.size (), 10u);
		int x, y;
		ASSERT_TRUE (shown[0]->translate_coordinates (_mixer->strip_scroller (), 0, 0, x, y));
		EXPECT_GE (x, 0);
		EXPECT_LE (x + shown[0]->get_allocation ().get_width (), _mixer->strip_scroller ().get_allocation ().get_width ());
	}
	delete &dragged;

	/* without mix busses shown the strips take the whole pane; the user's
	 * split comes back with them */
	_mixer->set_strip_pane_position (0.6f);
	ActionManager::get_toggle_action ("Mixer", "TogglePraxelPane")->set_active (false);
	EXPECT_FLOAT_EQ (pane.get_divider (0), 1.f);
	XMLNode& hidden = _mixer->get_state ();
	float kept = -1;
	EXPECT_TRUE (hidden.get_property ("mixer-innermost-pane-pos", kept));
	EXPECT_NEAR (kept, 0.6f, 1e-6);
	delete &hidden;
	ActionManager::get_toggle_action ("Mixer", "TogglePraxelPane")->set_active (true);
	EXPECT_NEAR (pane.get_divider (0), 0.6f, 1e-6);
}

/* A track's record and monitoring buttons share the strip's width so that
 * each shows its whole word: the monitoring buttons alike, none narrower
 * than it asks to be. */
TEST_F (MixerWindowTest, RecordRowButtonsShowTheirWholeWords)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1);
	bind_mixer ();
	_mixer->switch_strip_elem (Mixer_UI::ElemCtrl, true, false);
	MixerStrip& ms = strip (t[0]);
	ASSERT_TRUE (run_until ([&] { return ms.monitor_disk_button->get_mapped (); }));
	drain ();
	VelmorWidgets::VelmorButton* const buttons[] = { ms.rec_enable_button, ms.monitor_input_button, ms.monitor_disk_button };
	for (VelmorWidgets::VelmorButton* b : buttons) {
		EXPECT_GE (b->get_allocation ().get_width (), b->size_request ().width) << b->get_text ();
	}
	EXPECT_EQ (ms.monitor_input_button->get_allocation ().get_width (), ms.monitor_disk_button->get_allocation ().get_width ());
	EXPECT_LE (ms.monitor_disk_button->get_allocation ().get_x () + ms.monitor_disk_button->get_allocation ().get_width (), ms.get_allocation ().get_x () + ms.get_allocation ().get_width ());
}

/* The two choosers share the sidebar's width; whatever page or plug-in
 * list each shows, it reads whole: its short name, inside the room it has,
 * the page's longer text in its menu. */
TEST_F (MixerWindowTest, SidebarChoosersReadWholeInTheirHalfOfTheSidebar)
{
	bind_mixer ();
	VelmorWidgets::MetaButton& one = _mixer->sidebar_pager (1);
	VelmorWidgets::MetaButton& two = _mixer->sidebar_pager (2);
	ASSERT_TRUE (run_until ([&] { return one.get_mapped () && two.get_mapped (); }));
	struct Case {
		uint32_t item;
		char const* shown;
		char const* in_menu;
	} const cases[] = {
		{ 0, "Favorite", "Favorite Plugins" }, { 1, "Recent", "Recently Used Plugins" }, { 2, "Top-10", "Top-10 Plugins" },
		{ 3, "Search", "Search All Plugins" }, { 4, "Tracks", "Track & Bus Visibility" }, { 5, "Groups", "Track & Bus Groups" },
		{ 6, "Strip FX", "Channel Strip / Track Templates" },
	};
	for (VelmorWidgets::MetaButton* pager : { &one, &two }) {
		std::vector<Gtk::Widget*> const items = pager->menu ().get_children ();
		ASSERT_EQ (items.size (), 7u);
		for (Case const& c : cases) {
			SCOPED_TRACE (testing::Message () << "pager " << (pager == &one ? 1 : 2) << ", item " << c.item);
			pager->set_index (c.item);
			drain ();
			for (VelmorWidgets::MetaButton* p : { &one, &two }) {
				EXPECT_EQ (p->get_text (), c.shown) << "both mark the page, by its short name";
				EXPECT_GE (p->get_allocation ().get_width (), p->size_request ().width) << "the name reads whole";
			}
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (items[c.item]);
			ASSERT_TRUE (mi);
			EXPECT_EQ (mi->get_label (), c.in_menu);
		}
	}
	/* chosen again from the menu while shown, the page keeps its name */
	std::vector<Gtk::Widget*> const items = two.menu ().get_children ();
	dynamic_cast<Gtk::MenuItem*> (items[4])->activate ();
	drain ();
	EXPECT_EQ (two.get_text (), "Tracks");
	EXPECT_EQ (_mixer->sidebar_pages ().get_current_page (), 1);
}

/* An ordinary bus's strip in the mixer carries "Show Sends" above its
 * processors; a click shows the sends to the bus in the feeding strips and
 * a second click ends it. Tracks, mix busses and the master have none, nor
 * has the editor's strip of the bus. */
TEST_F (MixerWindowTest, OrdinaryBusStripsCarryShowSends)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1);
	std::shared_ptr<Route> bus = add_bus ("Verb");
	ASSERT_EQ (t[0]->add_aux_send (bus, std::shared_ptr<Processor> ()), 0);
	bind_mixer ();
	struct Case {
		std::shared_ptr<Route> route;
		bool has;
	} const cases[] = {
		{ bus, true },
		{ t[0], false },
		{ _session->get_praxel (0), false },
		{ _session->master_out (), false },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (strip (c.route).show_sends_button->get_visible (), c.has) << c.route->name ();
	}
	VelmorWidgets::VelmorButton& b = *strip (bus).show_sends_button;
	EXPECT_EQ (b.get_text (), "Show Sends");
	ASSERT_TRUE (run_until ([&] { return b.get_mapped (); }));
	int x, y;
	ASSERT_TRUE (strip (bus).processor_box_place ().translate_coordinates (b, 0, 0, x, y));
	EXPECT_GE (y, b.get_allocation ().get_height ()) << "above the processors";

	StripsTest::click (b, 1);
	drain ();
	EXPECT_TRUE (strip (t[0]).showing_send ());
	StripsTest::click (b, 1);
	drain ();
	EXPECT_FALSE (strip (t[0]).showing_send ());

	MixerStrip editor_strip (*_mixer, _session.get (), bus, false);
	EXPECT_FALSE (editor_strip.show_sends_button->get_visible ()) << "not in the editor's strip";
}

/* A session of mix busses only: the empty strips pane gives the mix busses
 * the room their strips need (keeping its filler), so every mix bus strip
 * is in view whole; the stored split is untouched. With a few tracks both
 * kinds of strip are whole; with more tracks than fit the split applies. */
TEST_F (MixerWindowTest, MixBussesTakeTheRoomOfAnEmptyStripsPane)
{
	bind_mixer ();
	VelmorWidgets::Pane& pane = _mixer->strip_pane ();
	Gtk::ScrolledWindow& buses = _mixer->praxel_scroller ();
	std::shared_ptr<Route> const mix[] = { _session->get_praxel (0), _session->get_praxel (1) };
	ASSERT_TRUE (mix[0] && mix[1]);
	auto whole = [&] () {
		for (std::shared_ptr<Route> const& r : mix) {
			int x, y;
			MixerStrip& ms = strip (r);
			if (!ms.get_mapped () || !ms.translate_coordinates (buses, 0, 0, x, y) || x < 0 || x + ms.get_allocation ().get_width () > buses.get_allocation ().get_width ()) {
				return false;
			}
		}
		return true;
	};
	int const widths[] = { 1500, 1200 };
	for (int w : widths) {
		SCOPED_TRACE (w);
		_window->resize (w, 950);
		EXPECT_TRUE (run_until ([&] { return _window->get_allocation ().get_width () == std::max (w, _window->size_request ().width) && whole (); }));
		EXPECT_LT (pane.get_divider (0), 0.8f);
		EXPECT_GE (_mixer->strip_scroller ().get_allocation ().get_width (), 20) << "the filler stays";
		EXPECT_FLOAT_EQ (_mixer->strip_pane_position (), 0.8f);
	}
	XMLNode& state = _mixer->get_state ();
	float saved = -1;
	EXPECT_TRUE (state.get_property ("mixer-innermost-pane-pos", saved));
	EXPECT_FLOAT_EQ (saved, 0.8f) << "what is stored is the split, not the room given";
	delete &state;

	add_tracks (2);
	EXPECT_TRUE (run_until ([&] { return _mixer->shown_strips ().size () == 2 && whole (); }));
	for (MixerStrip* ms : _mixer->shown_strips ()) {
		int x, y;
		ASSERT_TRUE (ms->translate_coordinates (_mixer->strip_scroller (), 0, 0, x, y));
		EXPECT_LE (x + ms->get_allocation ().get_width (), _mixer->strip_scroller ().get_allocation ().get_width ()) << ms->name ();
	}
	EXPECT_LT (pane.get_divider (0), 0.8f);
	add_tracks (10);
	EXPECT_TRUE (run_until ([&] { return _mixer->shown_strips ().size () == 12 && std::fabs (pane.get_divider (0) - 0.8f) < 1e-6; }));
}

/* The VCA pane shows while the session has a VCA and its toggle is on, by
 * the same rule on the first open, after a reload and as VCAs come and go;
 * showing the whole window does not bring an empty pane back. */
TEST_F (MixerWindowTest, VcaPaneShowsByOneRuleOnOpenAndReload)
{
	bind_mixer ();
	Glib::RefPtr<Gtk::ToggleAction> toggle = ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane", false);
	ASSERT_TRUE (toggle);
	auto check = [&] (bool vcas, char const* when) {
		SCOPED_TRACE (when);
		_window->show_all ();
		drain ();
		EXPECT_EQ (_mixer->vca_pane ().get_visible (), vcas && toggle->get_active ());
		EXPECT_EQ (toggle->get_sensitive (), vcas);
		/* the strip elements' option lists "VCA" while one shows, whatever the toggle */
		EXPECT_EQ (elements_list_vca (), vcas) << UIConfiguration::instance ().get_mixer_strip_visibility ();
	};
	EXPECT_TRUE (toggle->get_active ());
	check (false, "first open, no VCA");
	XMLNode& state = _mixer->get_state ();
	reload_session (&state);
	delete &state;
	check (false, "reloaded, no VCA");

	VCAList made = _session->vca_manager ().create_vca (1, "VCA %n");
	ASSERT_EQ (made.size (), 1u);
	EXPECT_TRUE (run_until ([&] { return _mixer->vca_pane ().get_visible (); }));
	check (true, "a VCA added");
	toggle->set_active (false);
	check (true, "toggled off");
	toggle->set_active (true);
	check (true, "toggled on");

	XMLNode& with = _mixer->get_state ();
	made.clear ();
	reload_session (&with);
	delete &with;
	check (true, "reloaded with the VCA");
	EXPECT_TRUE (_mixer->vca_pane ().get_visible ());

	/* the last VCA removed */
	VCAList const left = _session->vca_manager ().vcas ();
	ASSERT_EQ (left.size (), 1u);
	_session->vca_manager ().remove_vca (left.front ());
	EXPECT_TRUE (run_until ([&] { return !_mixer->vca_pane ().get_visible (); }));
	check (false, "the VCA removed");
}

/* The VCA pane's toggle reads "VCA" once the pane has been shown or hidden
 * by its rule, whichever way the pane goes and with or without a VCA. */
TEST_F (MixerWindowTest, TheVcaPaneToggleReadsVcaWhicheverWayThePaneGoes)
{
	bind_mixer ();
	Glib::RefPtr<Gtk::ToggleAction> toggle = ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane", false);
	ASSERT_TRUE (toggle);
	VelmorWidgets::VelmorButton& b = _mixer->vca_pane_toggle ();
	EXPECT_EQ (b.get_text (), "VCA") << "a session without VCAs";
	VCAList made = _session->vca_manager ().create_vca (1, "VCA %n");
	ASSERT_TRUE (run_until ([&] { return _mixer->vca_pane ().get_visible (); }));
	struct Step {
		char const* what;
		bool active;
	} const steps[] = { { "hidden", false }, { "shown", true }, { "hidden again", false }, { "shown again", true } };
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		toggle->set_active (st.active);
		drain ();
		EXPECT_EQ (_mixer->vca_pane ().get_visible (), st.active);
		EXPECT_EQ (b.get_text (), "VCA");
	}
}

/* The mix-bus pane is sized for the busses the session has (up to four
 * side by side), counted by the slots that hold a strip, even after the
 * whole window was shown with its empty slots. */
TEST_F (MixerWindowTest, MixBusPaneIsSizedForTheBussesThereAre)
{
	bind_mixer ();
	_window->show_all ();
	drain ();
	add_tracks (1);
	EXPECT_TRUE (run_until ([&] { return _mixer->shown_strips ().size () == 1; }));
	float const scale = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	int w = 0, h = 0;
	_mixer->praxel_scroller ().get_size_request (w, h);
	EXPECT_EQ (w, (int) (2 * 104 * scale) + 4) << "two mix busses";
	/* the twelve slots, then the filler */
	std::vector<Gtk::Widget*> slots = strip (_session->get_praxel (0)).get_parent ()->get_parent ()->get_children ();
	ASSERT_EQ (slots.size (), 13u);
	slots.pop_back ();
	int shown = 0;
	for (Gtk::Widget* s : slots) {
		shown += s->get_visible () ? 1 : 0;
	}
	EXPECT_EQ (shown, 2) << "no empty slot shows";
}

/* The strips' pane ends in its horizontal scroll bar; the master's column
 * beside it ends in a spacer, so that the master's strip ends where the
 * strips do. Beside the bottom pane the spacers of the master, monitor and
 * surround columns go, and the master's strip runs down to the page's foot. */
TEST_F (MixerWindowTest, TheMastersFootLinesUpWithTheStripsAboveTheirScrollBar)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1);
	bind_mixer ();
	/* the pane in a bottom side below the strips, as the mixer's page has it */
	_window->remove ();
	Gtk::VBox page;
	Gtk::EventBox bottom;
	page.pack_start (_mixer->contents (), true, true);
	bottom.add (_mixer->properties_row ());
	page.pack_start (bottom, false, false);
	_window->add (page);
	_window->show_all ();
	drain ();
	Glib::RefPtr<Gtk::ToggleAction> props = ActionManager::get_toggle_action ("Mixer", "ToggleMixerProps", false);
	ASSERT_TRUE (props);
	auto foot = [&page] (Gtk::Widget& w) {
		int x = 0, y = 0;
		EXPECT_TRUE (w.translate_coordinates (page, 0, 0, x, y));
		return y + w.get_allocation ().get_height ();
	};
	Gtk::Widget* bar = _mixer->strip_scroller ().get_hscrollbar ();
	ASSERT_TRUE (bar);
	for (bool const pane : { false, true }) {
		SCOPED_TRACE (pane ? "beside the bottom pane" : "no bottom pane");
		props->set_active (pane);
		drain ();
		for (Gtk::Widget* s : { (Gtk::Widget*) &_mixer->master_spacer (), (Gtk::Widget*) &_mixer->monitor_spacer (), (Gtk::Widget*) &_mixer->surround_spacer () }) {
			EXPECT_EQ (s->get_visible (), !pane);
		}
		ASSERT_TRUE (bar->get_mapped ());
		MixerStrip& ts = strip (_session->route_by_name (t[0]->name ()));
		MixerStrip& ms = strip (_session->master_out ());
		int const bar_h = bar->get_allocation ().get_height ();
		ASSERT_GT (bar_h, 4);
		if (pane) {
			EXPECT_EQ (foot (ms), foot (_mixer->strip_scroller ())) << "down beside the scroll bar";
		} else {
			EXPECT_LE (std::abs (foot (ms) - foot (ts)), 4) << "the master's foot " << foot (ms) << ", the strip's " << foot (ts);
		}
	}
}

/* The properties pane below the strips: "ToggleMixerProps" shows and hides
 * it (shown at first); beside it the strips are compact; "show-mixer-props"
 * keeps the choice across a reload. */
TEST_F (MixerWindowTest, PropertiesPaneMakesTheStripsCompactAndIsKept)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1);
	bind_mixer ();
	/* the pane in a bottom side below the strips, as the mixer's page has it */
	_window->remove ();
	Gtk::VBox page;
	Gtk::EventBox bottom;
	page.pack_start (_mixer->contents (), true, true);
	bottom.add (_mixer->properties_row ());
	page.pack_start (bottom, false, false);
	_window->add (page);
	_window->show_all ();
	drain ();

	Glib::RefPtr<Gtk::ToggleAction> props = ActionManager::get_toggle_action ("Mixer", "ToggleMixerProps", false);
	ASSERT_TRUE (props);
	EXPECT_EQ (props->get_label (), "Mixer: Show Properties Bottom");
	EXPECT_EQ (props->get_tooltip (), "Show/Hide Bottom Panel");
	EXPECT_TRUE (props->get_active ()) << "the pane shows from the start";
	EXPECT_EQ (_mixer->properties_box ().session (), _session.get ()) << "the pane follows the mixer's session";

	/* beside the pane a strip keeps its processors, name and fader; the
	 * master's strip also its bottom buttons and output, but none of its
	 * console sections */
	struct Part {
		char const* name;
		std::function<Gtk::Widget* (MixerStrip&)> widget;
		bool compact; /* shown beside the pane */
	};
	std::vector<Part> const parts = {
		{ "input controls", [] (MixerStrip& s) -> Gtk::Widget* { return &s.controls_section (); }, false },
		{ "bottom buttons", [] (MixerStrip& s) -> Gtk::Widget* { return &s.bottom_table (); }, false },
		{ "section switches", [] (MixerStrip& s) -> Gtk::Widget* { return (Gtk::Widget*) s.switcher_canvas (); }, false },
		{ "processors", [] (MixerStrip& s) -> Gtk::Widget* { return &s.processor_box_place (); }, true },
		{ "name", [] (MixerStrip& s) -> Gtk::Widget* { return s.slate_canvas (); }, true },
		{ "fader", [] (MixerStrip& s) -> Gtk::Widget* { return s.fader_canvas (); }, true },
	};
	auto check = [&] (bool pane, char const* when) {
		SCOPED_TRACE (when);
		drain ();
		EXPECT_EQ (_mixer->properties_pane_shown (), pane);
		std::shared_ptr<Route> track = _session->route_by_name (t[0]->name ());
		ASSERT_TRUE (track);
		MixerStrip& ts = strip (track);
		EXPECT_EQ (ts.compact (), pane);
		for (Part const& p : parts) {
			EXPECT_EQ (shown (*p.widget (ts)), pane ? p.compact : true) << p.name;
		}
		int const normal = (int) ts.slate_canvas ()->natural_height ();
		int rw = 0, rh = 0;
		ts.slate_canvas ()->get_size_request (rw, rh);
		EXPECT_EQ (rh, pane ? (int) (normal * 1.25f) : normal) << "the name's height";
		MixerStrip& ms = strip (_session->master_out ());
		EXPECT_EQ (ms.compact (), pane);
		EXPECT_TRUE (shown (ms.bottom_table ())) << "the master's bottom buttons";
		EXPECT_TRUE (shown (ms.output_button ())) << "the master's output";
		EXPECT_TRUE (shown (*ms.fader_canvas ())) << "the master's fader";
		EXPECT_NE (shown (*ms.bus_canvas ()), pane) << "the master's bus section";
		EXPECT_NE (shown (*ms.k_meter_canvas ()), pane) << "the master's K-meter";
	};
	check (true, "shown");
	props->set_active (false);
	check (false, "hidden");
	props->set_active (true);
	check (true, "shown again");
	/* a page side that is hidden counts as no pane */
	bottom.hide ();
	_mixer->sync_rui_visibility ();
	check (false, "side hidden");
	bottom.show ();
	_mixer->sync_rui_visibility ();
	check (true, "side shown again");

	/* kept in the "Mixer" state: off survives a reload, and on */
	for (bool on : { false, true }) {
		props->set_active (on);
		XMLNode& state = _mixer->get_state ();
		bool saved = !on;
		EXPECT_TRUE (state.get_property ("show-mixer-props", saved));
		EXPECT_EQ (saved, on);
		props->set_active (!on);
		reload_session (&state);
		delete &state;
		EXPECT_EQ (props->get_active (), on);
		check (on, on ? "reloaded on" : "reloaded off");
	}
	EXPECT_EQ (_mixer->properties_box ().session (), _session.get ()) << "the pane follows the reloaded session";

	bottom.remove ();
	page.remove (_mixer->contents ());
	_window->remove ();
	_window->add (_mixer->contents ());
}

/* Beside the properties pane, on a page whose divider the user dragged up
 * as far as it goes (in a tall window and in a short one), a track's and an
 * ordinary bus's strips (the bus's "Show Sends" above its processors) stand
 * whole in their pane, down to the bottom, with room for four rows of
 * processors each; and again when the pane is hidden and shown. */
TEST_F (MixerWindowTest, StripsBesideThePropertiesPaneStandWholeWithFourProcessorRows)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1);
	std::shared_ptr<Route> bus = add_bus ("Verb");
	bind_mixer ();
	/* the page as the mixer's tab has it: the strips above a divider,
	 * never squeezed below what they ask for, the pane below it */
	_window->remove ();
	Gtk::VPaned page;
	Gtk::EventBox bottom;
	page.pack1 (_mixer->contents (), true, false);
	bottom.add (_mixer->properties_row ());
	page.pack2 (bottom, false, true);
	_window->add (page);
	_window->show_all ();
	drain ();
	Glib::RefPtr<Gtk::ToggleAction> props = ActionManager::get_toggle_action ("Mixer", "ToggleMixerProps", false);
	ASSERT_TRUE (props);
	ASSERT_TRUE (props->get_active ());
	Gtk::ScrolledWindow& sw = _mixer->strip_scroller ();
	std::shared_ptr<Route> const routes[] = { t[0], bus };
	/* what is wrong with the strips, or nothing */
	auto fault = [&] () -> std::string {
		Gtk::Adjustment* v = sw.get_vadjustment ();
		if (!sw.get_mapped ()) {
			return "the strips pane is not shown";
		}
		if (v->get_upper () > v->get_page_size () + 0.5) {
			return ZELT::string_compose ("the pane scrolls %1 of %2", v->get_page_size (), v->get_upper ());
		}
		for (std::shared_ptr<Route> const& r : routes) {
			MixerStrip& ms = strip (r);
			int x, y;
			if (!ms.compact () || !ms.get_mapped () || !ms.translate_coordinates (sw, 0, 0, x, y)) {
				return r->name () + " is not shown compact";
			}
			if (y < 0 || y + ms.get_allocation ().get_height () > sw.get_allocation ().get_height ()) {
				return ZELT::string_compose ("%1 stands %2 to %3 in a pane of %4", r->name (), y, y + ms.get_allocation ().get_height (), sw.get_allocation ().get_height ());
			}
			int w = 0, h = 0;
			ms.processor_box ()->create_pango_layout ("Fader")->get_pixel_size (w, h);
			int const rows = h > 0 ? ms.processor_box_place ().get_allocation ().get_height () / (h + 4) : 0;
			if (rows < 4) {
				return ZELT::string_compose ("%1 has room for %2 processor rows", r->name (), rows);
			}
		}
		return std::string ();
	};
	/* the divider dragged as high as it goes: the strips get what they ask for */
	auto divider_up = [&] () {
		return run_until ([&] {
			page.set_position (0);
			return _mixer->contents ().get_allocation ().get_height () <= _mixer->contents ().size_request ().height;
		}, 3000);
	};
	for (int const height : { 1000, 600 }) {
		SCOPED_TRACE (height);
		_window->resize (1600, height);
		drain ();
		ASSERT_TRUE (divider_up ());
		EXPECT_TRUE (run_until ([&] { return fault ().empty (); }, 3000)) << fault ();
		EXPECT_GT (bottom.get_allocation ().get_height (), 1) << "the pane keeps its place";
		/* hidden and shown again */
		props->set_active (false);
		drain ();
		props->set_active (true);
		drain ();
		ASSERT_TRUE (divider_up ());
		EXPECT_TRUE (run_until ([&] { return fault ().empty (); }, 3000)) << fault ();
	}

	bottom.remove ();
	page.remove (_mixer->contents ());
	_window->remove ();
	_window->add (_mixer->contents ());
}

/* A plug-in row that shows its inline controls is taller than the others:
 * the strip's processor place keeps its four plain rows (the list scrolls
 * over the tall one), and the strips, and the window, do not grow; the
 * other track's place stays as it was. */
TEST_F (MixerWindowTest, ATallProcessorRowLeavesTheStripsHeightAlone)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	ASSERT_EQ (t[0]->add_processor (std::shared_ptr<Processor> (new PluginInsert (*_session, info->load (*_session))), PreFader), 0);
	bind_mixer ();
	drain ();
	MixerStrip& with = strip (t[0]);
	MixerStrip& without = strip (t[1]);
	ProcessorEntry* plugin = nullptr;
	int plain = 0;
	for (ProcessorEntry* e : with.processor_box ()->entries ()) {
		if (std::dynamic_pointer_cast<PluginInsert> (e->processor ())) {
			plugin = e;
		} else {
			plain = std::max (plain, e->widget ().size_request ().height);
		}
	}
	ASSERT_NE (plugin, nullptr);
	ASSERT_GT (plain, 0);
	ASSERT_FALSE (plugin->controls ().empty ()) << "the plug-in has controls to show";
	int const place_before = with.processor_box_place ().size_request ().height;
	int const other_before = without.processor_box_place ().size_request ().height;
	int const strip_before = with.size_request ().height;

	plugin->show_all_controls ();
	ASSERT_TRUE (run_until ([&] { return plugin->widget ().size_request ().height > 2 * plain; })) << "the row grew with its controls";
	drain ();
	EXPECT_EQ (place_before, with.processor_box_place ().size_request ().height) << "a plain row is " << plain << " pixels";
	EXPECT_LE (with.processor_box_place ().size_request ().height, 5 * plain);
	EXPECT_EQ (other_before, without.processor_box_place ().size_request ().height);
	EXPECT_EQ (strip_before, with.size_request ().height);
}

/* A plug-in dragged out of a strip's processors onto the plug-in list
 * becomes a favourite and the list shows the favourites; what names no
 * known plug-in changes nothing. On the empty strip area only instruments
 * are taken. */
TEST_F (MixerWindowTest, PluginsDroppedOnTheListBecomeFavourites)
{
	PluginManager& pm = PluginManager::instance ();
	PluginInfoPtr info = pm.find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	ASSERT_FALSE (info->is_instrument ());
	pm.set_status (info->type, info->unique_id, PluginManager::Normal);
	bind_mixer ();
	auto rows = [this] () { return plugin_list_rows (); };
	std::string const dragged = ZELT::string_compose ("%1\n%2\n", (int) info->type, info->unique_id);
	struct Case {
		char const* what;
		std::string text;
	} const refused[] = {
		{ "nothing", "" },
		{ "an unknown plug-in", ZELT::string_compose ("%1\nno-such-plugin\n", (int) info->type) },
		{ "no type", ZELT::string_compose ("x\n%1\n", info->unique_id) },
		{ "no id", "1\n" },
	};
	_mixer->set_plugin_list_mode (Mixer_UI::RecentPlugins);
	for (Case const& c : refused) {
		EXPECT_FALSE (_mixer->favorite_dropped (c.text)) << c.what;
		EXPECT_EQ (pm.get_status (info), PluginManager::Normal) << c.what;
		EXPECT_EQ (_mixer->plugin_list_mode (), Mixer_UI::RecentPlugins) << c.what;
	}

	/* from another mode with a search typed: the favourites, all of them */
	_mixer->set_plugin_list_mode (Mixer_UI::SearchAllPlugins);
	_mixer->plugin_search_entry ().set_text ("zzzz");
	EXPECT_TRUE (_mixer->favorite_dropped (dragged));
	EXPECT_EQ (pm.get_status (info), PluginManager::Favorite);
	EXPECT_EQ (_mixer->plugin_list_mode (), Mixer_UI::FavoritePlugins);
	EXPECT_EQ (_mixer->plugin_search_entry ().get_text (), "");
	EXPECT_TRUE (run_until ([&] {
		std::vector<std::string> const v = rows ();
		return std::find (v.begin (), v.end (), info->name) != v.end ();
	})) << "the new favourite is listed";
	/* a preset line after the id is taken as well */
	pm.set_status (info->type, info->unique_id, PluginManager::Normal);
	EXPECT_TRUE (_mixer->favorite_dropped (dragged + "urn:some:preset"));
	EXPECT_EQ (pm.get_status (info), PluginManager::Favorite);

	/* the empty strip area takes instruments only: an effect makes no track */
	size_t const routes = _session->get_routes ()->size ();
	EXPECT_EQ (_mixer->instruments_dropped (dragged), 0);
	drain ();
	EXPECT_EQ (_session->get_routes ()->size (), routes);
	pm.set_status (info->type, info->unique_id, PluginManager::Normal);
}

/* A plug-in's row dragged out of a strip's processors towards the
 * favourites asks for a favourite preset first ("New Favorite Preset for
 * ..."): "New Favorite Only" (offered while the plug-in is no favourite)
 * carries the plug-in's type and id alone; a name saves the row's settings
 * as a preset and carries it too; a cancel carries nothing. Dropped on the
 * list the plug-in becomes a favourite (its presets listed under it, the
 * new one among them). A row that is no plug-in carries nothing the list
 * takes, without asking. */
TEST_F (MixerWindowTest, APluginRowDraggedFromTheProcessorsIsWhatTheFavouritesTake)
{
	PluginManager& pm = PluginManager::instance ();
	PluginInfoPtr info = pm.find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	pm.set_status (info->type, info->unique_id, PluginManager::Normal);
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, info->load (*_session)));
	ASSERT_EQ (t->add_processor (pi, PreFader), 0);
	PluginPtr plugin = pi->plugin ();
	bind_mixer ();
	ProcessorBox& box = *strip (t).processor_box ();
	drain ();

	/* what a drag of the row hands over, as the toolkit asks the row for
	 * it, the dialog answered as a user answers it */
	struct Asked {
		std::string title;
		bool favourite_only = false;
	};
	auto dragged = [&] (std::shared_ptr<Processor> p, int response, std::string const& name, Asked* asked, GdkDragContext* drag = nullptr) {
		ProcessorEntry* e = box.entry_of (p);
		EXPECT_TRUE (e);
		if (!e) {
			return std::string ();
		}
		sigc::connection answer = Glib::signal_timeout ().connect ([&] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				NewPluginPresetDialog* d = dynamic_cast<NewPluginPresetDialog*> (w);
				if (!d || !d->get_visible ()) {
					continue;
				}
				if (asked) {
					asked->title = d->get_title ();
					for (Gtk::Widget* b : d->get_action_area ()->get_children ()) {
						Gtk::Button* btn = dynamic_cast<Gtk::Button*> (b);
						asked->favourite_only |= btn && btn->get_visible () && btn->get_label () == "New Favorite Only";
					}
				}
				d->name_entry ().set_text (name);
				d->response (response);
				return false;
			}
			return true;
		}, 20);
		GtkSelectionData sd = {};
		sd.target = gdk_atom_intern ("x-velmor/plugin.preset", FALSE);
		sd.selection = GDK_SELECTION_PRIMARY;
		g_signal_emit_by_name (e->action_widget ().gobj (), "drag-data-get", drag, &sd, 0u, 0u);
		answer.disconnect ();
		std::string const text = sd.data ? std::string ((char const*) sd.data, sd.length) : std::string ();
		g_free (sd.data);
		return text;
	};
	std::string const head = ZELT::string_compose ("%1\n%2\n", (int) info->type, info->unique_id);
	auto favourite = [&] () { return pm.get_status (info) == PluginManager::Favorite; };
	Gtk::TreeView& list = _mixer->plugin_list ();
	auto preset_listed = [&] (std::string const& label) {
		for (Gtk::TreeModel::Row row : list.get_model ()->children ()) {
			std::string n;
			row.get_value (0, n);
			if (n != info->name) {
				continue;
			}
			for (Gtk::TreeModel::Row c : row.children ()) {
				std::string pn;
				c.get_value (0, pn);
				if (pn == label) {
					return true;
				}
			}
		}
		return false;
	};

	struct Case {
		char const* what;
		int response;
		char const* name;
		bool favourite_before;
		bool carries;
		bool with_preset;
	} const cases[] = {
		{ "New Favorite Only: the plug-in alone", Gtk::RESPONSE_NO, "", false, true, false },
		{ "a name: the settings as a new preset", Gtk::RESPONSE_ACCEPT, "Carried", true, true, true },
		{ "cancelled: nothing", Gtk::RESPONSE_CANCEL, "Dropped", true, false, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_EQ (favourite (), c.favourite_before);
		Asked asked;
		std::string const got = dragged (pi, c.response, c.name, &asked);
		EXPECT_EQ (asked.title, "New Favorite Preset for \"" + info->name + "\"");
		EXPECT_EQ (asked.favourite_only, !c.favourite_before) << "\"New Favorite Only\" offered while it is no favourite";
		if (!c.carries) {
			EXPECT_TRUE (got.empty ()) << got;
			EXPECT_FALSE (_mixer->favorite_dropped (got));
			EXPECT_TRUE (Plugin::user_presets (info->type, info->unique_id).size () <= 1u) << "no preset saved";
			continue;
		}
		ASSERT_EQ (got.compare (0, head.size (), head), 0) << got;
		std::string const uri = got.substr (head.size ());
		EXPECT_EQ (uri.empty (), !c.with_preset) << uri;
		_mixer->set_plugin_list_mode (Mixer_UI::RecentPlugins);
		EXPECT_TRUE (_mixer->favorite_dropped (got));
		EXPECT_TRUE (favourite ());
		EXPECT_EQ (_mixer->plugin_list_mode (), Mixer_UI::FavoritePlugins);
		if (c.with_preset) {
			Plugin::PresetRecord const* pr = plugin->preset_by_uri (uri);
			ASSERT_TRUE (pr) << "the row's settings saved as a preset";
			EXPECT_EQ (pr->label, c.name);
			EXPECT_TRUE (run_until ([&] { return preset_listed (c.name); })) << "the new preset under the favourite";
		}
	}

	/* the list asks for the data of one drag again (while the pointer
	 * moves over it, and at the drop): the user is asked once */
	{
		GdkDragContext* drag = gdk_drag_context_new ();
		Asked first, again;
		std::string const a = dragged (pi, Gtk::RESPONSE_NO, "", &first, drag);
		std::string const b = dragged (pi, Gtk::RESPONSE_NO, "", &again, drag);
		EXPECT_FALSE (first.title.empty ());
		EXPECT_TRUE (again.title.empty ()) << "asked a second time within one drag";
		EXPECT_EQ (a, b);
		g_object_unref (drag);
	}

	/* a send's row is no plug-in: it carries nothing, and asks nothing */
	pm.set_status (info->type, info->unique_id, PluginManager::Normal);
	std::shared_ptr<Route> bus = _session->new_audio_route (2, 2, nullptr, 1, "Verb", PresentationInfo::AudioBus, PresentationInfo::max_order).front ();
	ASSERT_EQ (t->add_aux_send (bus, std::shared_ptr<Processor> ()), 0);
	std::shared_ptr<Send> send = t->internal_send_for (bus);
	ASSERT_TRUE (send);
	drain ();
	Asked asked;
	std::string const sent = dragged (send, Gtk::RESPONSE_NO, "", &asked);
	EXPECT_TRUE (sent.empty ()) << sent;
	EXPECT_TRUE (asked.title.empty ()) << "no dialog for a send";
	EXPECT_FALSE (_mixer->favorite_dropped (sent));
	EXPECT_FALSE (favourite ());

	for (Plugin::PresetRecord const& r : Plugin::user_presets (info->type, info->unique_id)) {
		_mixer->delete_preset (info, r);
	}
}

/* The VCA pane steps one VCA at a time, left and right, and the wheel does
 * the same sideways (or with the tertiary modifier); a VCA asked into view
 * comes in whole. */
TEST_F (MixerWindowTest, VcaPaneStepsOneVcaAndBringsOneIntoView)
{
	VCAList made = _session->vca_manager ().create_vca (7, "VCA %n");
	ASSERT_EQ (made.size (), 7u);
	bind_mixer ();
	Gtk::ScrolledWindow& sw = _mixer->vca_scroller ();
	ASSERT_TRUE (run_until ([&] { return sw.get_hscrollbar () && sw.get_hscrollbar ()->get_visible () && sw.get_hadjustment ()->get_upper () > sw.get_hadjustment ()->get_page_size (); }))
	        << "seven VCAs do not fit the pane";
	Gtk::Adjustment* adj = sw.get_hadjustment ();
	std::vector<Gtk::Widget*> columns;
	Gtk::Container* packer = dynamic_cast<Gtk::Container*> (dynamic_cast<Gtk::Bin*> (sw.get_child ())->get_child ());
	ASSERT_TRUE (packer);
	for (Gtk::Widget* w : packer->get_children ()) {
		/* the VCAs' columns, not the empty area after them */
		if (w->get_visible () && w != &_mixer->vca_pane_filler ()) {
			columns.push_back (w);
		}
	}
	ASSERT_EQ (columns.size (), 7u);
	int const w = columns[0]->get_width ();
	ASSERT_GT (w, 1);
	adj->set_value (0);
	_mixer->vca_scroll_left ();
	EXPECT_EQ ((int) adj->get_value (), 0) << "a left step at the start stays there";
	_mixer->vca_scroll_right ();
	EXPECT_EQ ((int) adj->get_value (), w - 1);
	_mixer->vca_scroll_right ();
	EXPECT_EQ ((int) adj->get_value (), 2 * w - 1);
	_mixer->vca_scroll_left ();
	EXPECT_EQ ((int) adj->get_value (), w - 1);

	/* the wheel over the pane: sideways, or down with the tertiary modifier */
	struct Wheel {
		GdkScrollDirection dir;
		guint state;
		int expect; /* in columns, less a pixel; -1: not taken */
	} const wheels[] = {
		{ GDK_SCROLL_RIGHT, 0, 2 },
		{ GDK_SCROLL_LEFT, 0, 1 },
		{ GDK_SCROLL_DOWN, (guint) Zedor2ezu::Keyboard::TertiaryModifier, 2 },
		{ GDK_SCROLL_UP, 0, -1 },
	};
	for (Wheel const& wh : wheels) {
		double const before = adj->get_value ();
		GdkEvent* ev = gdk_event_new (GDK_SCROLL);
		ev->scroll.window = GDK_WINDOW (g_object_ref (columns[0]->get_window ()->gobj ()));
		ev->scroll.direction = wh.dir;
		ev->scroll.state = wh.state;
		gtk_widget_event (GTK_WIDGET (packer->gobj ()), ev);
		gdk_event_free (ev);
		if (wh.expect < 0) {
			EXPECT_EQ (adj->get_value (), before) << "a plain wheel step is the pane's own";
		} else {
			EXPECT_EQ ((int) adj->get_value (), wh.expect * w - 1) << wh.dir;
		}
	}

	/* the last VCA asked into view: it shows whole */
	adj->set_value (0);
	_mixer->move_stripable_into_view (made.back ());
	int x = 0, y = 0;
	Gtk::Widget* last = columns.back ();
	ASSERT_TRUE (last->translate_coordinates (*packer, 0, 0, x, y));
	EXPECT_GE (adj->get_value () + adj->get_page_size (), x + last->get_width ());
	EXPECT_LE (adj->get_value (), x);
	/* one in view already: nothing moves */
	double const now = adj->get_value ();
	_mixer->move_stripable_into_view (made.back ());
	EXPECT_EQ (adj->get_value (), now);
}

namespace {

/* The shown columns of a pane's row (its empty area left out), each with
 * where it ends in the row: a one-column step to the right from the start
 * ends a pixel before the first column's end, the next before the second's. */
struct PaneColumns {
	Gtk::ScrolledWindow* scroller = nullptr;
	Gtk::Container* row = nullptr;
	std::vector<Gtk::Widget*> columns;
	Gtk::Adjustment* adj () const { return scroller->get_hadjustment (); }
	int end (size_t n) const
	{
		int x = 0, y = 0;
		columns.at (n)->translate_coordinates (*row, 0, 0, x, y);
		return x + columns.at (n)->get_width ();
	}
};

PaneColumns
pane_columns (Gtk::ScrolledWindow& sw, std::function<bool (Gtk::Widget&)> counts)
{
	PaneColumns p;
	p.scroller = &sw;
	p.row = dynamic_cast<Gtk::Container*> (dynamic_cast<Gtk::Bin*> (sw.get_child ())->get_child ());
	if (Gtk::VBox* stack = dynamic_cast<Gtk::VBox*> (p.row)) {
		/* the strips' row is under the group tabs */
		for (Gtk::Widget* w : stack->get_children ()) {
			if (Gtk::HBox* h = dynamic_cast<Gtk::HBox*> (w)) {
				p.row = h;
			}
		}
	}
	for (Gtk::Widget* w : p.row->get_children ()) {
		if (counts (*w)) {
			p.columns.push_back (w);
		}
	}
	return p;
}

bool
hscrolls (Gtk::ScrolledWindow& sw)
{
	Gtk::Adjustment* a = sw.get_hadjustment ();
	return sw.get_hscrollbar () && sw.get_hscrollbar ()->get_visible () && a->get_upper () > a->get_page_size () + 1;
}

/* A wheel step where the pointer is, and the value the pane's adjustment
 * takes (one column to the left or right, or none: -1) */
struct WheelStep {
	GdkScrollDirection dir;
	guint state;
	int columns; /* the column whose end the view then starts a pixel before; -1: not a step */
};

std::string
wheel_name (WheelStep const& w)
{
	char const* const dirs[] = { "up", "down", "left", "right" };
	return std::string (w.state & GDK_SHIFT_MASK ? "shift+" : "") + dirs[w.dir];
}

/* With the pane at its start, the pointer over the name of `strip` in the
 * pane `sw` (by the X server's own pointer): the sideways wheel, or the
 * vertical one with the tertiary modifier, steps one column to the right
 * and back; a plain wheel step `plain` is no sideways step. Each step is
 * checked against where the pane's view then starts. */
void
wheel_over_name (Gtk::ScrolledWindow& sw, MixerStrip& strip, PaneColumns const& p, GdkScrollDirection plain)
{
	WheelStep const wheels[] = {
		{ GDK_SCROLL_RIGHT, 0, 0 },
		{ GDK_SCROLL_RIGHT, 0, 1 },
		{ GDK_SCROLL_LEFT, 0, 0 },
		{ GDK_SCROLL_DOWN, GDK_SHIFT_MASK, 1 },
		{ GDK_SCROLL_DOWN, GDK_SHIFT_MASK, 2 },
		{ GDK_SCROLL_UP, GDK_SHIFT_MASK, 1 },
		{ plain, 0, -1 },
	};
	int sx = 0, sy = 0;
	ASSERT_TRUE (strip.slate_canvas ()->translate_coordinates (sw, 0, 0, sx, sy));
	ASSERT_TRUE (ServerPointer::move_to (sw, 30, sy + strip.slate_canvas ()->get_height () / 2));
	Gtk::Adjustment* adj = p.adj ();
	for (WheelStep const& w : wheels) {
		double const before = adj->get_value ();
		ServerPointer::wheel (w.dir, w.state);
		if (w.columns < 0) {
			EXPECT_EQ (adj->get_value (), before) << wheel_name (w) << ": no sideways step";
		} else {
			EXPECT_EQ ((int) adj->get_value (), p.end (w.columns) - 1) << wheel_name (w);
		}
	}
}

} // namespace

/* The mix busses' pane of a console with all twelve, in a window too narrow
 * for them: a step by the actions goes one slot to the left or right, a mix
 * bus hidden from the strip list taking no step and no room; the sideways
 * wheel, or the vertical one with the tertiary modifier, with the pointer
 * over a mix bus's name, steps the same way, a plain wheel step is the
 * pane's own; a mix bus asked into view (the strip list's click) shows
 * whole, and one in view already leaves the pane where it is. */
TEST_F (MixerWindowTest, MixBusPaneStepsOneSlotAndBringsABusWholeIntoView)
{
	ASSERT_TRUE (ServerPointer::available ());
	_session->add_praxel_busses (Session::max_praxel_busses);
	ASSERT_TRUE (_session->get_praxel (11)) << "mix bus 12";
	bind_mixer ();
	_window->resize (900, 950);
	Gtk::ScrolledWindow& sw = _mixer->praxel_scroller ();
	ASSERT_TRUE (run_until ([&] { return hscrolls (sw); })) << "twelve mix busses do not fit the pane";
	/* mix bus 3 hidden, as its row in the strip list hides it */
	_session->get_praxel (2)->presentation_info ().set_hidden (true);
	ASSERT_TRUE (run_until ([&] { return !strip (_session->get_praxel (2)).get_visible (); }));
	drain ();
	PaneColumns p = pane_columns (sw, [] (Gtk::Widget& w) {
		Gtk::Bin* slot = dynamic_cast<Gtk::Bin*> (&w);
		return slot && w.get_visible () && slot->get_child () && slot->get_child ()->get_visible ();
	});
	ASSERT_EQ (p.columns.size (), 11u) << "twelve mix busses less the hidden one";
	Gtk::Adjustment* adj = p.adj ();
	EXPECT_EQ (p.row->size_request ().width, 11 * p.columns[0]->get_width ()) << "the hidden one takes no room";

	adj->set_value (0);
	_mixer->zp_scroll_left ();
	EXPECT_EQ ((int) adj->get_value (), 0) << "a left step at the start stays there";
	for (int n = 0; n < 3; ++n) {
		_mixer->zp_scroll_right ();
		EXPECT_EQ ((int) adj->get_value (), p.end (n) - 1) << "right step " << n + 1;
	}
	_mixer->zp_scroll_left ();
	EXPECT_EQ ((int) adj->get_value (), p.end (1) - 1) << "and back over the hidden one";

	/* the wheel where the pointer is: over the name of a mix bus */
	adj->set_value (0);
	drain ();
	MixerStrip& first = strip (_session->get_praxel (0));
	ASSERT_NO_FATAL_FAILURE (wheel_over_name (sw, first, p, GDK_SCROLL_UP));

	/* mix bus 12 into view: whole, at the pane's right edge */
	adj->set_value (0);
	_mixer->move_stripable_into_view (_session->get_praxel (11));
	int const x = p.end (10) - p.columns[10]->get_width ();
	EXPECT_LE (adj->get_value (), x);
	EXPECT_GE (adj->get_value () + adj->get_page_size (), p.end (10)) << "its right edge in view";
	double const now = adj->get_value ();
	_mixer->move_stripable_into_view (_session->get_praxel (11));
	EXPECT_EQ (adj->get_value (), now) << "in view already";
	/* the first one back into view from there */
	_mixer->move_stripable_into_view (_session->get_praxel (0));
	EXPECT_EQ (adj->get_value (), 0);
}

/* The strips' pane with more strips than it shows: the sideways wheel, or
 * the vertical one with the tertiary modifier, with the pointer over a
 * strip's name, steps one strip; a plain wheel step does not move it
 * sideways. */
TEST_F (MixerWindowTest, StripPaneWheelStepsOneStrip)
{
	ASSERT_TRUE (ServerPointer::available ());
	add_tracks (14);
	bind_mixer ();
	Gtk::ScrolledWindow& sw = _mixer->strip_scroller ();
	ASSERT_TRUE (run_until ([&] { return _mixer->shown_strips ().size () == 14 && hscrolls (sw); })) << "fourteen strips do not fit the pane";
	drain ();
	PaneColumns p = pane_columns (sw, [this] (Gtk::Widget& w) { return w.get_visible () && &w != &_mixer->strip_pane_filler () && dynamic_cast<MixerStrip*> (&w); });
	ASSERT_EQ (p.columns.size (), 14u);
	Gtk::Adjustment* adj = p.adj ();
	adj->set_value (0);
	drain ();
	MixerStrip& first = *dynamic_cast<MixerStrip*> (p.columns[0]);
	ASSERT_NO_FATAL_FAILURE (wheel_over_name (sw, first, p, GDK_SCROLL_DOWN));
}

/* The master has no row in the strip list; its strip follows the master's
 * hidden flag (the Visible box of its row in the tracks lists), through a
 * show of the whole window, and the other strips stay as they were. */
TEST_F (MixerWindowTest, TheMasterStripFollowsTheMastersHiddenFlag)
{
	bind_mixer ();
	add_tracks (1);
	std::shared_ptr<Route> master = _session->master_out ();
	ASSERT_TRUE (master);
	MixerStrip* ms = _mixer->strip_by_route (master);
	ASSERT_TRUE (ms);
	ASSERT_TRUE (run_until ([&] { return ms->get_mapped (); }));
	size_t const shown = _mixer->shown_strips ().size ();

	master->presentation_info ().set_hidden (true);
	EXPECT_TRUE (run_until ([&] { return !ms->get_visible (); })) << "the master's strip goes";
	_window->show_all ();
	drain ();
	EXPECT_FALSE (ms->get_visible ()) << "and stays away through a show of the window";
	EXPECT_EQ (_mixer->shown_strips ().size (), shown) << "the tracks' strips stay";

	master->presentation_info ().set_hidden (false);
	EXPECT_TRUE (run_until ([&] { return ms->get_mapped (); })) << "the master's strip is back";
}

/* A member of a group that shares its colour is drawn in the group's colour
 * on its console strip from the moment it joins until it leaves; the
 * engine's route keeps its own colour (which the route's other views show),
 * and the strip hears of the change exactly when it joins or leaves. A group
 * that shares no colour leaves its members' strips as they were. */
TEST_F (MixerWindowTest, AGroupSharingItsColourColoursItsMembersStripsFromJoinToLeave)
{
	bind_mixer ();
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	uint32_t const own0 = 0x204060ff, own1 = 0x604020ff, shared = 0xc08000ff;
	t[0]->presentation_info ().set_color (own0);
	t[1]->presentation_info ().set_color (own1);
	auto slate = [&] (std::shared_ptr<AudioTrack> const& r) { return strip (r).slate_canvas ()->section ()->slate ()->slate_color; };
	ASSERT_TRUE (run_until ([&] { return slate (t[0]) == own0 && slate (t[1]) == own1; }));

	RouteGroup* g = _session->new_route_group ("Shared");
	g->set_color (true);
	g->set_rgba (shared);
	int announced = 0;
	ZELT::ScopedConnection c;
	t[0]->presentation_info ().PropertyChanged.connect_same_thread (c, [&announced] (ZELT::PropertyChange const& pc) {
		announced += pc.contains (Properties::color) ? 1 : 0;
	});

	g->add (t[0]);
	EXPECT_TRUE (run_until ([&] { return slate (t[0]) == shared; })) << std::hex << slate (t[0]);
	EXPECT_GT (announced, 0) << "the member heard of it when it joined";
	EXPECT_EQ (t[0]->presentation_info ().color (), own0) << "the route keeps its own colour";
	EXPECT_EQ (Zedor2ezu::gdk_color_to_rgba (strip (t[0]).route_color ()), own0) << "as the route's own views show it";
	EXPECT_EQ (slate (t[1]), own1) << "not a member";

	/* another route joining says nothing to this one */
	int const after_join = announced;
	g->add (t[1]);
	EXPECT_TRUE (run_until ([&] { return slate (t[1]) == shared; }));
	EXPECT_EQ (announced, after_join);

	g->remove (t[0]);
	EXPECT_TRUE (run_until ([&] { return slate (t[0]) == own0; })) << std::hex << slate (t[0]);
	EXPECT_GT (announced, after_join) << "and when it left";
	g->remove (t[1]);
	EXPECT_TRUE (run_until ([&] { return slate (t[1]) == own1; }));

	/* a group that shares no colour */
	RouteGroup* plain = _session->new_route_group ("Plain");
	plain->set_color (false);
	plain->set_rgba (shared);
	plain->add (t[0]);
	drain ();
	EXPECT_EQ (slate (t[0]), own0);
	plain->remove (t[0]);
}
