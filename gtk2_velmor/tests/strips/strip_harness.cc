/* A window with a few strips of a session, to look at them as a user does:
 * per track and bus its slate, route buttons, fader and meters, switcher
 * and spill box, and a VCA strip; the foldback strip of a monitor mix the
 * tracks feed, the surround joystick of a stereo track, and the monitors
 * of an audio and a MIDI input; the tracks carry sines of different
 * levels. Not a test: run it under a display, optionally with
 * "--shot <file.png>" to write a picture of the window and quit, and
 * "--keep <folder>" to make the session there and save it on quitting, so
 * that the program can open it; "--scale <factor>" draws the console
 * strips at that strip scale. */

#include <cmath>
#include <cstdlib>
#include <string>

#include <glib.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/surround_pannable.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "widgets/velmor_button.h"
#include "zedor2ezu/gtk_ui.h"

#include "app/startup/gtk_velmor_enums.h"
#include "app/startup/startup_env.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "strips/buses/foldback_strip.h"
#include "strips/meters/gain_meter.h"
#include "strips/meters/input_port_monitor.h"
#include "mixer/window/mixer_ui.h"
#include "strips/console/praxel_surround.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_bus_toggles.h"
#include "strips/console/praxel_toggles.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_spill_slate.h"
#include "strips/console/praxel_switcher.h"
#include "strips/console/praxel_vca_strips.h"
#include "strips/route/route_ui.h"

#include "../common/harness.h"

namespace {

// Lends the RouteUI buttons to one column: the constructor packs them into a box of the caller,
// and main binds the view with set_route afterwards. The views are owned by a vector in main, not
// by the window, so they have a lifetime of their own that must end before the session's.
class HarnessView : public RouteUI
{
public:
	HarnessView (VELMOR::Session* s, Gtk::Box& column)
		: RouteUI (s)
	{
		// Both rows are homogeneous, so the three buttons of a row get equal widths whatever their
		// text.
		Gtk::HBox* row1 = Gtk::manage (new Gtk::HBox (true, 1));
		row1->pack_start (*mute_button);
		row1->pack_start (*solo_button);
		row1->pack_start (*rec_enable_button);
		Gtk::HBox* row2 = Gtk::manage (new Gtk::HBox (true, 1));
		row2->pack_start (*monitor_input_button);
		row2->pack_start (*monitor_disk_button);
		row2->pack_start (*rta_button);
		column.pack_start (*row1, false, false);
		column.pack_start (*row2, false, false);
		column.pack_start (_invert_buttons_box, false, false);
	}
	void set_button_names () override
	{
		mute_button->set_text ("M");
		solo_button->set_text ("S");
	}
	void route_property_changed (ZELT::PropertyChange const&) override {}
	// Does nothing on purpose: a unique_ptr in main owns the view, so deleting it here would make
	// views.clear () delete it a second time.
	void self_delete () override {}
};

/* a section on its own canvas holding the joystick */
class StickSection : public PraxelStrip
{
public:
	StickSection (VelmorCanvas::Item* p) : PraxelStrip (p), stick (new PraxelJoystick (this)) {}
	void scale_strip_to (float w, float h, bool) override
	{
		// The stick is a square centred across the section and kept 4 from the top. With w = 200
		// and h = 128 the side is 128 - 8 = 120, x is (200 - 120) / 2 = 40, and 4 remain free
		// below.
		set_size (VelmorCanvas::Rect (0, 0, w, h));
		float const side = std::min (w, h) - 8;
		stick->set_size (VelmorCanvas::Rect (0, 0, side, side));
		stick->set_position (VelmorCanvas::Duple ((w - side) / 2, 4));
	}
	void strip_property_changed (ZELT::PropertyChange const&) override {}
	/* the base hides every widget on binding: a section shows its own */
	void set_strip_route (std::shared_ptr<VELMOR::Route> r, bool flag) override
	{
		// The base call has to come first, since it would undo the show () that follows.
		PraxelStrip::set_strip_route (r, flag);
		stick->show ();
		stick->set_stick_route (r);
	}
	void render_bg (Cairo::RefPtr<Cairo::Context> c, bool f, bool s) override
	{
		// The panel is painted before the stick's background, which would otherwise be covered by
		// it.
		render_section_panel (c, f, s);
		stick->render_bg (c, f, s);
	}
	PraxelJoystick* stick;
};

/* a section of the console widgets bound to one track: knobs of each
 * style, toggles, keys, bus-assign toggles, a mode selector and meters */
class WidgetsSection : public PraxelStrip
{
public:
	// Creates the widgets and registers them with add_widget, without place or control:
	// scale_strip_to gives them their geometry and set_strip_route their controllables. Both
	// set_strip_route and render_bg walk widgets (), so a widget added to this class has to be in
	// the list at the end too.
	WidgetsSection (VelmorCanvas::Item* p)
		: PraxelStrip (p)
	{
		/* a section number of its own: sections of one number share their
		 * cached backgrounds */
		_strip_section = 90;
		trim = new PraxelKnob (this);
		qurn = new PraxelQurnKnob (this);
		pan = new PraxelPanKnob (this);
		width = new PraxelWidthKnob (this);
		safe = new PraxelToggle (this);
		safe->text = "Safe";
		key = new PraxelButton (this, 1);
		key->text = "Iso";
		bus = new Praxel_BusToggle (this);
		// The number starts at one here, whereas set_strip_route fetches the same bus and its send
		// with index 0.
		bus->bus_index = 1;
		master = new Praxel_MasterToggle (this);
		master->text = "Mstr";
		mode = new PraxelModeSelector (this, &VELMOR::RouteGroup::is_monitoring);
		// Each pair ties a value to its label. The selector is bound to the track's monitoring
		// control, so the numbers have to match the values that control takes.
		mode->set_mode_strings (std::list<std::pair<int, std::string>>{ { 0, "Auto" }, { 1, "In" }, { 2, "Disk" }, { 3, "Cue" } });
		bar = new PraxelMeterBar (this);
		needle = new PraxelPointerMeter (this, true);
		phase = new PraxelPhaseMeter (this);
		for (PraxelWidget* w : std::initializer_list<PraxelWidget*>{ trim, qurn, pan, width, safe, key, bus, master, mode, bar, needle, phase }) {
			add_widget (w);
		}
	}
	void scale_strip_to (float w, float h, bool) override
	{
		set_size (VelmorCanvas::Rect (0, 0, w, h));
		// The layout below is written in unscaled units and multiplied by u; w and h set the
		// section's own size but do not move the widgets.
		float const u = unit ();
		auto place = [u] (PraxelWidget* x, float px, float py, float pw, float ph) {
			// With u = 1.5, for example, pan's 98, 6, 40, 40 becomes the position 147, 9 and a
			// size of 60 by 60.
			x->set_position (VelmorCanvas::Duple (px * u, py * u));
			x->set_size (VelmorCanvas::Rect (0, 0, pw * u, ph * u));
		};
		place (trim, 6, 6, 40, 40);
		place (qurn, 52, 6, 40, 40);
		place (pan, 98, 6, 40, 40);
		place (width, 144, 6, 40, 40);
		place (safe, 6, 52, 60, 16);
		place (key, 72, 52, 40, 16);
		place (bus, 118, 52, 60, 16);
		place (master, 6, 72, 60, 16);
		place (mode, 72, 72, 60, 16);
		// The bar sets the right edge of the layout, 186 + 12 = 198, and the needle the bottom
		// one, 94 + 50 = 144. WidgetsCanvas's natural size must stay above both.
		place (bar, 186, 6, 12, 120);
		place (needle, 6, 94, 80, 50);
		place (phase, 92, 128, 90, 12);
	}
	void strip_property_changed (ZELT::PropertyChange const&) override {}
	void set_strip_route (std::shared_ptr<VELMOR::Route> r, bool flag) override
	{
		// Binding through the base comes first, as in StickSection; the loop then shows the
		// widgets before they get their controls.
		PraxelStrip::set_strip_route (r, flag);
		for (PraxelWidget* w : widgets ()) {
			w->show ();
		}
		// From here on r is dereferenced directly, so this section has to be bound to an existing
		// route.
		trim->set_controllable (r, r->trim_control ());
		qurn->set_controllable (r, r->gain_control ());
		pan->set_controllable (r, r->pan_azimuth_control ());
		width->set_controllable (r, r->pan_width_control ());
		safe->set_controllable (r, r->solo_safe_control ());
		key->set_controllable (r, r->solo_isolate_control ());
		/* the track's send to the first mix bus, when the session has one */
		bus->set_controllable (r, r->send_enable_control (0));
		// main adds one such bus before it makes the tracks, so index 0 names a bus by the time
		// the section is bound.
		bus->set_bus_route (r->session ().get_praxel (0));
		master->set_controllable (r, r->master_send_enable_control ());
		// A bus has no monitoring control, so a route that is not a Track gives an empty pointer
		// here. The function passed along answers the same question for whichever route it is
		// handed.
		mode->set_controllable (r, std::dynamic_pointer_cast<VELMOR::Track> (r) ? std::dynamic_pointer_cast<VELMOR::Track> (r)->monitoring_control () : std::shared_ptr<ZELT::Controllable> (),
		                        [] (std::shared_ptr<VELMOR::Route> t) {
			                        std::shared_ptr<VELMOR::Track> tr = std::dynamic_pointer_cast<VELMOR::Track> (t);
			                        // Both branches are spelled as a pointer to the base
			                        // Controllable, which gives the conditional and the lambda a
			                        // single return type.
			                        return tr ? std::shared_ptr<ZELT::Controllable> (tr->monitoring_control ()) : std::shared_ptr<ZELT::Controllable> ();
		                        });
	}
	void render_bg (Cairo::RefPtr<Cairo::Context> c, bool f, bool s) override
	{
		/* the panel with the widgets' backgrounds, then their top layer */
		render_section_panel (c, f, s);
		for (PraxelWidget* w : widgets ()) {
			if (w->visible ()) {
				// The save and restore pair keeps a widget's changes to the clip, transform or
				// source from reaching the next widget.
				c->save ();
				w->render_bg_top (c, f);
				c->restore ();
			}
		}
	}
	/* what a section's meter refresh would feed */
	void feed (float l, float r)
	{
		// One pair of levels serves for both pairs the bar takes. The needle follows the left
		// level alone, and the phase meter gets constants, so it does not depend on the arguments.
		bar->meter (l, r, l, r, true, true);
		needle->meter (l);
		phase->meter (0.6f, -0.2f);
	}

	// The constructor sets these pointers once, with this section as the parent; nothing in this
	// class deletes them.
	PraxelKnob* trim;
	PraxelQurnKnob* qurn;
	PraxelPanKnob* pan;
	PraxelWidthKnob* width;
	PraxelToggle* safe;
	PraxelButton* key;
	Praxel_BusToggle* bus;
	Praxel_MasterToggle* master;
	PraxelModeSelector* mode;
	PraxelMeterBar* bar;
	PraxelPointerMeter* needle;
	PraxelPhaseMeter* phase;
};

class WidgetsCanvas : public PraxelStripCanvas
{
public:
	// _strip and section point to the same object: the base works through _strip, while section
	// keeps the concrete type so that main can call feed.
	WidgetsCanvas () { _strip = section = new WidgetsSection (root ()); }
	// Leaves 6 units to the right of the bar, which ends at 198; the height below leaves 2 under
	// the needle, which ends at 144.
	float natural_width () const override { return 204.f; }
	float natural_height () const override { return 146.f; }
	WidgetsSection* section;
};

// Follows the pattern of WidgetsCanvas but overrides the height alone; the width stays the base's.
class StickCanvas : public PraxelStripCanvas
{
public:
	StickCanvas () { _strip = section = new StickSection (root ()); }
	// At this height, unscaled, the joystick's side is at most 128 - 8 = 120.
	float natural_height () const override { return 128.f; }
	StickSection* section;
};

} // namespace

// Builds the session, its routes, the widgets and the meter timer in that order, then runs the
// main loop. Teardown goes the other way: timer, foldback strip, views, optional save, window,
// session, engine. Returns 1 when the dummy engine does not start.
int
main (int argc, char** argv)
{
	std::string shot;
	std::string keep;
	double scale = 0;
	// The loop stops one short of the end because each option needs a value after it; an option
	// given as the last argument is ignored. When one is repeated, the later value wins.
	for (int i = 1; i + 1 < argc; ++i) {
		if (std::string (argv[i]) == "--shot") {
			shot = argv[i + 1];
		}
		if (std::string (argv[i]) == "--keep") {
			keep = argv[i + 1];
		}
		if (std::string (argv[i]) == "--scale") {
			// atof returns 0 for text that is no number, and the test for scale > 0 below then
			// leaves the configured scale alone.
			scale = atof (argv[i + 1]);
		}
	}
	std::string const dir = Harness::start_program ("praxel-strip-harness", argv);
	// With "--keep /tmp/demo" the session is made in /tmp/demo and named "demo"; without it, it is
	// "s" inside the directory start_program returned.
	std::string const session_dir = keep.empty () ? dir + "/s" : keep;
	std::string const session_name = keep.empty () ? "s" : Glib::path_get_basename (keep);

	if (scale > 0) {
		UIConfiguration::instance ().set_praxel_strip_scale (scale);
	}

	VELMOR::DummyBackend* dummy = Harness::start_dummy_engine ("Silence");
	if (!dummy) {
		return 1;
	}
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	Harness::feed_sines (*dummy);
	{
		// The session lives in a block of its own, so that it is destroyed before stop_engine: it
		// is built on a reference to the engine.
		VELMOR::Session session (*engine, session_dir, session_name);
		session.add_praxel_busses (1);
		VELMOR::AudioTrackList tl = session.new_audio_track (1, 2, nullptr, 3, "Track", VELMOR::PresentationInfo::max_order);
		VELMOR::RouteList bl = session.new_audio_route (2, 2, nullptr, 1, "Drum Bus", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
		std::vector<std::string> phys;
		engine->get_physical_inputs (VELMOR::DataType::AUDIO, phys);
		std::vector<std::shared_ptr<VELMOR::Route>> routes (tl.begin (), tl.end ());
		routes.push_back (bl.front ());
		for (size_t i = 0; i < routes.size (); ++i) {
			std::shared_ptr<VELMOR::Route> r = routes[i];
			// Existing connections are dropped first, so that route i hears physical input i and
			// nothing else. With two physical inputs, routes 0 and 1 would be connected and the
			// other two left without a source.
			r->input ()->disconnect (&session);
			if (i < phys.size ()) {
				r->input ()->connect (r->input ()->nth (0), phys[i], &session);
			}
			r->set_meter_point (VELMOR::MeterInput);
			// The bus at the end of routes fails this cast and is skipped, as it has no monitoring
			// choice.
			if (std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r)) {
				t->monitoring_control ()->set_value (VELMOR::MonitorInput, ZELT::Controllable::NoGroup);
			}
		}
		VELMOR::RouteGroup* g = session.new_route_group ("Vox");
		g->set_active (true, 0);
		g->add (tl.front ());
		// The track has just joined an active group; NoGroup keeps the solo to this one control.
		tl.front ()->solo_control ()->set_value (1, ZELT::Controllable::NoGroup);
		VELMOR::VCAList vcas = session.vca_manager ().create_vca (1);

		/* a monitor mix fed by the tracks, and the surround master */
		VELMOR::RouteList fbl = session.new_audio_route (2, 2, nullptr, 1, "Wedges", VELMOR::PresentationInfo::FoldbackBus, VELMOR::PresentationInfo::max_order);
		// The flag flips per track: the three calls pass false, true, false, so the monitor mix
		// gets both kinds of send.
		bool pre = true;
		for (auto const& t : tl) {
			t->add_foldback_send (fbl.front (), !pre);
			pre = !pre;
		}
		session.config.set_use_surround_master (true);
		VELMOR::AudioTrackList stl = session.new_audio_track (2, 2, nullptr, 1, "Keys", VELMOR::PresentationInfo::max_order);
		// The track is made after the surround master is switched on, and the send is still
		// tested, since the rest of the window works without it.
		if (stl.front ()->surround_send ()) {
			stl.front ()->surround_send ()->activate ();
			// The stereo track has two pannables, spread to x 0.2 and 0.8 at the same y.
			stl.front ()->surround_send ()->pannable (0)->pan_pos_x->set_value (0.2, ZELT::Controllable::NoGroup);
			stl.front ()->surround_send ()->pannable (0)->pan_pos_y->set_value (0.35, ZELT::Controllable::NoGroup);
			stl.front ()->surround_send ()->pannable (0)->pan_pos_z->set_value (0.4, ZELT::Controllable::NoGroup);
			stl.front ()->surround_send ()->pannable (1)->pan_pos_x->set_value (0.8, ZELT::Controllable::NoGroup);
			stl.front ()->surround_send ()->pannable (1)->pan_pos_y->set_value (0.35, ZELT::Controllable::NoGroup);
		}
		(*std::next (tl.begin ()))->assign (vcas.front ());

		// Declared after the session, so at the end of the block the window and the managed
		// widgets in it are destroyed before the session they show.
		Gtk::Window win;
		win.set_title ("Strips");
		Gtk::HBox* strips = Gtk::manage (new Gtk::HBox (false, 4));
		win.add (*strips);
		std::vector<std::unique_ptr<HarnessView>> views;
		std::vector<GainMeter*> meters;
		for (auto const& r : routes) {
			Gtk::VBox* col = Gtk::manage (new Gtk::VBox (false, 2));
			PraxelStripSlateCanvas* slate = Gtk::manage (new PraxelStripSlateCanvas);
			col->pack_start (*slate, false, false);
			// The constructor packs the button rows at once, so its place in this sequence decides
			// that they appear between the slate and the fader.
			views.emplace_back (new HarnessView (&session, *col));
			views.back ()->set_route (r);
			GainMeter* gm = Gtk::manage (new GainMeter (&session, 200));
			gm->set_controls (r, r->shared_peak_meter (), r->amp (), r->gain_control ());
			col->pack_start (*gm, true, true);
			// Borrowed for the timer; the column owns the managed meter.
			meters.push_back (gm);
			PraxelSwitcherCanvas* sw = Gtk::manage (new PraxelSwitcherCanvas);
			col->pack_start (*sw, false, false);
			PraxelSpillCanvas* spill = Gtk::manage (new PraxelSpillCanvas);
			col->pack_start (*spill, false, false);
			strips->pack_start (*col, false, false);
			slate->set_route (r, false);
			sw->set_route (r, true);
			spill->set_route (r, false);
		}
		Gtk::VBox* vcol = Gtk::manage (new Gtk::VBox (false, 2));
		PraxelStripSlateCanvas* vslate = Gtk::manage (new PraxelStripSlateCanvas);
		vslate->set_for_vca (vcas.front ());
		vcol->pack_start (*vslate, false, false);
		vcol->pack_start (*Gtk::manage (new PraxelVcaStripCanvas (vcas.front ())), false, false);
		strips->pack_start (*vcol, false, false);

		// Unlike its neighbours this strip is not managed: main deletes it after the loop, while
		// the window and the session still exist.
		FoldbackStrip* fb = new FoldbackStrip (*Mixer_UI::instance (), &session, fbl.front ());
		strips->pack_start (*fb, false, false);

		Gtk::VBox* extra = Gtk::manage (new Gtk::VBox (false, 4));
		StickCanvas* stick = Gtk::manage (new StickCanvas);
		stick->set_route (stl.front (), false);
		extra->pack_start (*stick, false, false);
		// 48000 is also the rate assumed by the length of the history buffer and by the wave
		// computed below.
		InputPortMonitor* audio_in = Gtk::manage (new InputPortMonitor (VELMOR::DataType::AUDIO, 48000, InputPortMonitor::Horizontal));
		InputPortMonitor* midi_in = Gtk::manage (new InputPortMonitor (VELMOR::DataType::MIDI, 48000, InputPortMonitor::Horizontal));
		WidgetsCanvas* console = Gtk::manage (new WidgetsCanvas);
		extra->pack_start (*console, false, false);
		console->set_route (tl.front (), false);
		extra->pack_start (*audio_in, false, false);
		extra->pack_start (*midi_in, false, false);
		strips->pack_start (*extra, false, false);

		/* the monitors get what a recording page would feed them */
		VELMOR::CircularSampleBuffer history (48000 * 6);
		// The two buffers and the activity array must outlive the timer, whose lambda captures
		// them by reference.
		VELMOR::CircularEventBuffer events (64);
		{
			// Five seconds of samples, which fit the six-second history without wrapping.
			std::vector<float> wave (48000 * 5);
			for (size_t i = 0; i < wave.size (); ++i) {
				// The envelope moves between 0.2 and 1 and repeats every 24000 samples, half a
				// second. At i = 0 it is 0.2, at i = 12000 the sine is 1 and so is the envelope;
				// times 0.7, the 220 Hz tone swings between peaks of 0.14 and 0.7.
				float const env = 0.2f + 0.8f * fabsf (sinf (i * 3.1415926f / 24000.f));
				wave[i] = env * 0.7f * sinf (i * 2 * 3.1415926f * 220.f / 48000.f);
			}
			history.write (wave.data (), wave.size ());
			uint8_t const msgs[][3] = { { 0x90, 60, 100 }, { 0x80, 60, 0 }, { 0xb0, 7, 100 }, { 0xe0, 0, 0x40 }, { 0x91, 67, 90 } };
			for (auto const& m : msgs) {
				events.write (m, 3);
			}
		}
		// The entries without an initialiser, 3 to 16, are zero.
		float activity[17] = { 1.f, 0.f, 0.5f };

		// Everything is captured by reference, and the connection is kept because the timer has to
		// be stopped before any of these locals goes.
		sigc::connection meter_timer = Timers::super_rapid_connect ([&] () {
			for (GainMeter* m : meters) {
				m->update_meters ();
			}
			fb->fast_update ();
			console->section->feed (0.7f, 0.55f);
			audio_in->update (-9.f, -3.f);
			audio_in->update (history);
			midi_in->update (activity);
			midi_in->update (events);
		});
		win.show_all ();

		Harness::shoot_and_quit_later (win, shot);
		// Closing the window hides it, which ends the main loop and lets the teardown below run.
		win.signal_hide ().connect ([] () { Gtk::Main::quit (); });
		Gtk::Main::run ();
		// Has to come before the delete: another tick would call fast_update on a strip that is
		// gone.
		meter_timer.disconnect ();
		delete fb;
		views.clear ();
		if (!keep.empty ()) {
			// Saving needs the session alive, so it happens inside the block, after the strip and
			// the views are gone.
			session.save_state ();
		}
	}
	Harness::stop_engine ();
	return 0;
}
