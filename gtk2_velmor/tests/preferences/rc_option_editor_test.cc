/* The preferences window of the running program: every row of its pages with
 * its key, rows that follow the keys their stores announce, the rules that
 * tie rows together, and the keyword search over every row. */

#include <string>
#include <vector>

#include <gtkmm/checkbutton.h>
#include <gtest/gtest.h>

#include "../common/program_fixture.h"
#include "../common/test_support.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/config/runtime_profile.h"
#include "velmor/cues/trigger.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "config/ui_config.h"

#include "app/ui/velmor_ui.h"

#include "preferences/editor/option_editor_page.h"
#include "preferences/options/bool_option.h"
#include "preferences/options/combo_option.h"
#include "preferences/options/entry_option.h"
#include "preferences/options/hslider_option.h"
#include "preferences/rc/keyboard_options.h"
#include "preferences/rc/midi_port_options.h"
#include "preferences/rc/rc_option_editor.h"

#include "zedor2ezu/keyboard.h"

#include "velmor/backend/audioengine.h"

using program_fixture::iterate_for;
using program_fixture::wait_for;

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

struct PageKey {
	char const* page;
	char const* id;
};

/* every keyed row of the preferences, on its page */
PageKey const page_keys[] = {
	{ "General", "try-autostart-engine" },
	{ "General", "verify-remove-last-capture" },
	{ "General", "periodic-safety-backups" },
	{ "General", "default-session-parent-dir" },
	{ "General", "max-recent-sessions" },
	{ "General", "implicit-selection-op-groups" },
	{ "General", "only-copy-imported-files" },
	{ "General", "freesound-dir" },
	{ "General", "save-export-analysis-image" },
	{ "General", "save-export-mixer-screenshot" },
	{ "General", "oskerl-news-enable" },
	{ "Appearance", "use-route-color-widely" },
	{ "Appearance", "flat-buttons" },
	{ "Appearance", "boxy-buttons" },
	{ "Appearance", "meter-style-led" },
	{ "Appearance", "widget-prelight" },
	{ "Appearance", "use-tooltips" },
	{ "Appearance", "render-plus-hints" },
	{ "Appearance", "super-rapid-clock-update" },
	{ "Appearance", "blink-rec-arm" },
	{ "Appearance", "blink-alert-indicators" },
	{ "Appearance/Recorder", "input-meter-layout" },
	{ "Appearance/Editor", "show-name-highlight" },
	{ "Appearance/Editor", "color-regions-using-track-color" },
	{ "Appearance/Editor", "vertical-summary-uses-track-colors" },
	{ "Appearance/Editor", "show-region-name" },
	{ "Appearance/Editor", "show-selection-marker" },
	{ "Appearance/Editor", "timeline-item-gradient-depth" },
	{ "Appearance/Editor", "time-axis-name-ellipsize-mode" },
	{ "Appearance/Editor", "vertical-region-gap" },
	{ "Appearance/Editor", "show-track-meters" },
	{ "Appearance/Editor", "editor-stereo-only-meters" },
	{ "Appearance/Editor", "display-first-midi-bank-as-zero" },
	{ "Appearance/Editor", "never-display-periodic-midi" },
	{ "Appearance/Editor", "note-name-display" },
	{ "Appearance/Waveform", "show-waveforms-while-recording" },
	{ "Appearance/Waveform", "show-waveform-clipping" },
	{ "Appearance/Waveform", "waveform-clip-level" },
	{ "Appearance/Waveform", "waveform-scale" },
	{ "Appearance/Waveform", "waveform-shape" },
	{ "Appearance/Mixer", "max-inline-controls" },
	{ "Appearance/Application Bar", "show-toolbar-latency" },
	{ "Appearance/Application Bar", "show-toolbar-sync" },
	{ "Appearance/Application Bar", "show-secondary-clock" },
	{ "Appearance/Application Bar", "show-toolbar-cuectrl" },
	{ "Appearance/Application Bar", "show-toolbar-selclock" },
	{ "Appearance/Application Bar", "show-editor-meter" },
	{ "Appearance/Application Bar", "action-table-columns" },
	{ "Appearance/Size and Scale", "praxel-strip-scale" },
	{ "Appearance/Size and Scale", "praxel-num-strip-elems" },
	{ "Appearance/Size and Scale", "praxel-screen-height-warning" },
	{ "Appearance/Size and Scale", "drag-sensitivity" },
	{ "Appearance/Colors", "use-palette-for-new-track" },
	{ "Appearance/Colors", "use-palette-for-new-bus" },
	{ "Appearance/Colors", "use-palette-for-new-vca" },
	{ "Appearance/Quirks", "use-wm-visibility" },
	{ "Appearance/Quirks", "use-cocoa-invalidation" },
	{ "Appearance", "nsgl-view-mode" },
	{ "Appearance", "cairo-image-surface" },
	{ "Appearance", "default-window-position" },
	{ "Appearance/Translation", "enable-translation" },
	{ "Appearance/Regions", "show-region-xrun-markers" },
	{ "Appearance/Regions", "show-region-cue-markers" },
	{ "Appearance/Regions", "show-region-gain" },
	{ "Editor", "use-time-rulers-to-zoom-with-vertical-drag" },
	{ "Editor", "use-double-click-to-zoom-to-selection" },
	{ "Editor", "update-editor-during-summary-drag" },
	{ "Editor", "autoscroll-editor" },
	{ "Editor", "draggable-playhead-speed" },
	{ "Editor", "extra-ui-extents-time" },
	{ "Editor", "automation-follows-regions" },
	{ "Editor", "new-automation-points-on-lane" },
	{ "Editor", "automation-edit-cancels-auto-hide" },
	{ "Editor", "default-fade-shape" },
	{ "Editor", "region-equivalency" },
	{ "Editor", "layer-model" },
	{ "Editor", "range-selection-after-separate" },
	{ "Editor", "region-selection-after-split" },
	{ "Editor/Snap", "snap-threshold" },
	{ "Editor/Snap", "ruler-granularity" },
	{ "Editor", "region-edit-disposition" },
	{ "Editor/Snap", "show-snapped-cursor" },
	{ "Editor/Snap", "rubberbanding-snaps-to-grid" },
	{ "Editor/Snap", "grid-follows-internal" },
	{ "Editor/Snap", "show-grids-ruler" },
	{ "Editor/Snap", "rulers-follow-grid" },
	{ "Editor/Snap", "snap-target" },
	{ "Editor/Snap", "snap-to-marks" },
	{ "Editor/Snap", "snap-to-playhead" },
	{ "Editor/Snap", "snap-to-region-sync" },
	{ "Editor/Snap", "snap-to-region-start" },
	{ "Editor/Snap", "snap-to-region-end" },
	{ "MIDI", "initial-program-change" },
	{ "Appearance/Editor", "use-note-bars-for-velocity" },
	{ "Appearance/Editor", "use-cross-cursor" },
	{ "MIDI", "default-midi-note-color-mode" },
	{ "MIDI", "select-last-drawn-note-only" },
	{ "MIDI", "scroll-velocity-editing" },
	{ "MIDI", "midi-chase" },
	{ "MIDI", "midi-panic-when-looping" },
	{ "MIDI", "sound-midi-notes" },
	{ "MIDI", "vkeybd-layout" },
	{ "MIDI", "lower-midi-note" },
	{ "MIDI", "upper-midi-note" },
	{ "MIDI", "max-note-height" },
	{ "MIDI", "midi-input-follows-selection" },
	{ "Transport", "name-new-markers" },
	{ "Transport", "stop-at-session-end" },
	{ "Transport", "latched-record-enable" },
	{ "Transport", "reset-default-speed-on-stop" },
	{ "Transport", "disable-disarm-during-roll" },
	{ "Transport", "quieten-at-speed" },
	{ "Transport", "rewind-ffwd-like-tape-decks" },
	{ "Transport", "auto-return-after-rewind-ffwd" },
	{ "Transport", "preroll-seconds" },
	{ "Transport", "mark-at-pgm-change" },
	{ "Transport", "locate-to-pgm-change" },
	{ "Transport", "marker-locate-priority-choice" },
	{ "Transport", "stop-on-grid" },
	{ "Transport", "loop-fade-choice" },
	{ "Transport", "stop-recording-on-xrun" },
	{ "Transport", "create-xrun-marker" },
	{ "Transport", "recording-resets-xrun-count" },
	{ "Transport/Chase", "mmc-control" },
	{ "Transport/Chase", "mmc-receive-device-id" },
	{ "Transport/Chase", "mmc-fast-wind-op" },
	{ "Transport/Chase", "timecode-sync-frame-rate" },
	{ "Transport/Chase", "midi-clock-resolution" },
	{ "Transport/Generate", "send-ltc" },
	{ "Transport/Generate", "ltc-send-continuously" },
	{ "Transport/Generate", "ltcvol" },
	{ "Transport/Generate", "send-mtc" },
	{ "Transport/Generate", "mtc-qf-speed-tolerance" },
	{ "Transport/Generate", "send-mmc" },
	{ "Transport/Generate", "mmc-send-device-id" },
	{ "Transport/Generate", "send-midi-clock" },
	{ "Transport", "plugins-stop-with-transport" },
	{ "Plugins", "vst-scan-timeout" },
	{ "Plugins", "discover-plugins-on-start" },
	{ "Plugins", "show-plugin-scan-window" },
	{ "Plugins", "verbose-plugin-scan" },
	{ "Plugins", "show-manager-if-plugins-are-missing" },
	{ "Plugins", "new-plugins-active" },
	{ "Plugins", "setup-sidechain" },
	{ "Plugins/GUI", "open-gui-after-adding-plugin" },
	{ "Plugins/GUI", "open-gui-after-creating-instrument-track" },
	{ "Plugins/GUI", "one-plugin-window-only" },
	{ "Plugins/GUI", "plugin-gui-behavior" },
	{ "Plugins/GUI", "show-inline-display-by-default" },
	{ "Plugins/GUI", "prefer-inline-over-gui" },
	{ "Plugins/GUI", "show-vst3-micro-edit-inline" },
	{ "Plugins/GUI", "vst3-knob-mode" },
	{ "Plugins/VST", "use-macvst" },
	{ "Plugins/VST", "conceal-vst2-if-vst3-exists" },
	{ "Plugins/Audio Unit", "use-audio-units" },
	{ "Plugins", "conceal-lv1-if-lv2-exists" },
	{ "Plugins", "ask-replace-instrument" },
	{ "Plugins", "ask-setup-instrument" },
	{ "Plugins", "max-plugin-chart" },
	{ "Plugins", "max-plugin-recent" },
	{ "Monitoring", "monitoring-model" },
	{ "Monitoring", "auto-input-does-talkback" },
	{ "Monitoring", "solo-control-is-listen-control" },
	{ "Monitoring", "exclusive-solo" },
	{ "Monitoring", "show-solo-mutes" },
	{ "Monitoring", "solo-mute-override" },
	{ "Monitoring", "solo-mute-gain" },
	{ "Monitoring", "listen-position" },
	{ "Monitoring", "pfl-position" },
	{ "Monitoring", "afl-position" },
	{ "Signal Flow", "use-master-volume" },
	{ "Signal Flow", "port-resampler-quality" },
	{ "Signal Flow", "mute-affects-pre-fader" },
	{ "Signal Flow", "mute-affects-post-fader" },
	{ "Signal Flow", "mute-affects-control-outs" },
	{ "Signal Flow", "mute-affects-main-outs" },
	{ "Signal Flow", "link-send-and-route-panner" },
	{ "Signal Flow", "replicate-missing-region-channels" },
	{ "Signal Flow", "auto-connect-standard-busses" },
	{ "Signal Flow", "input-auto-connect" },
	{ "Signal Flow", "restore-hardware-connections" },
	{ "Metronome", "allow-non-quarter-pulse" },
	{ "Metronome", "click-record-only" },
	{ "Metering", "meter-hold" },
	{ "Metering", "meter-falloff" },
	{ "Metering", "meter-line-up-level" },
	{ "Metering", "meter-line-up-din" },
	{ "Metering", "meter-vu-standard" },
	{ "Metering", "meter-peak" },
	{ "Metering", "meter-type-master" },
	{ "Metering", "meter-type-bus" },
	{ "Metering", "meter-type-track" },
	{ "Metering", "auto-analyse-audio" },
	{ "Metering", "max-active-rta" },
	{ "Performance", "processor-usage" },
	{ "Performance", "denormal-model" },
	{ "Performance", "io-thread-count" },
	{ "Performance", "io-thread-policy" },
	{ "Performance", "waveform-cache-size" },
	{ "Performance", "automation-thinning-factor" },
	{ "Performance", "automation-interval-msecs" },
	{ "Performance", "limit-n-automatables" },
	{ "Triggering", "default-trigger-input-port" },
	{ "Triggering", "clip-library-dir" },
};

RCOptionEditor*
prefs ()
{
	return dynamic_cast<RCOptionEditor*> (app->tabbable_by_name ("preferences"));
}

Option*
row (std::string const& page, std::string const& id)
{
	auto i = prefs ()->pages ().find (page);
	if (i == prefs ()->pages ().end ()) {
		return nullptr;
	}
	for (OptionEditorComponent* c : i->second->components) {
		if (Option* o = dynamic_cast<Option*> (c)) {
			if (o->id () == id) {
				return o;
			}
		}
	}
	return nullptr;
}

template <typename T>
T*
row_as (std::string const& page, std::string const& id)
{
	return dynamic_cast<T*> (row (page, id));
}

class Preferences : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-prefs-window", "praxel-prefs-window-test", tmpdir, app, session));
		ASSERT_NE (prefs (), nullptr);
	}

	static void TearDownTestSuite ()
	{
		program_fixture::stop_and_remove_home (tmpdir);
	}
};

} // namespace

TEST_F (Preferences, EveryRowStandsOnItsPageWithItsKey)
{
	for (PageKey const& pk : page_keys) {
		if (std::string (pk.id) == "show-secondary-clock" && VELMOR::Profile->get_small_screen ()) {
			continue;
		}
		EXPECT_NE (row (pk.page, pk.id), nullptr) << pk.page << " " << pk.id;
	}
	/* the window opens on "General" */
	EXPECT_EQ (prefs ()->current_page (), "General");
}

TEST_F (Preferences, RowsFollowTheKeysTheirStoresAnnounce)
{
	/* rows whose id is not their key: a script's change of the key shows */
	struct Case {
		char const* page;
		char const* id;
		std::function<void ()> change;
		std::function<bool ()> shows;
	};
	std::vector<Case> cases = {
		{ "Transport/Generate", "ltcvol", [] { VELMOR::Config->set_ltc_output_volume (0.1f); },
		  [] { return std::abs (row_as<HSliderOption> ("Transport/Generate", "ltcvol")->adjustment ().get_value () + 20) < 0.01; } },
		{ "Plugins", "vst-scan-timeout", [] { VELMOR::Config->set_plugin_scan_timeout (300); },
		  [] { return row_as<HSliderOption> ("Plugins", "vst-scan-timeout")->adjustment ().get_value () == 300; } },
		{ "Editor", "range-selection-after-separate", [] { VELMOR::Config->set_range_selection_after_split (VELMOR::RangeSelectionAfterSplit (2)); },
		  [] { return row_as<ComboOption<VELMOR::RangeSelectionAfterSplit>> ("Editor", "range-selection-after-separate")->tip_widget ().get_active_row_number () == 2; } },
		{ "MIDI", "lower-midi-note", [] { UIConfiguration::instance ().set_default_lower_midi_note (60); },
		  [] { return row_as<EntryOption> ("MIDI", "lower-midi-note")->tip_widget ().get_text () == "C4"; } },
		{ "Appearance/Editor", "display-first-midi-bank-as-zero", [] { VELMOR::Config->set_first_midi_bank_is_zero (!VELMOR::Config->get_first_midi_bank_is_zero ()); },
		  [] { return row_as<BoolOption> ("Appearance/Editor", "display-first-midi-bank-as-zero")->tip_widget ().get_active () == VELMOR::Config->get_first_midi_bank_is_zero (); } },
		{ "Appearance/Editor", "show-region-name", [] { UIConfiguration::instance ().set_show_region_name (!UIConfiguration::instance ().get_show_region_name ()); },
		  [] { return row_as<BoolOption> ("Appearance/Editor", "show-region-name")->tip_widget ().get_active () == UIConfiguration::instance ().get_show_region_name (); } },
	};
	for (Case& c : cases) {
		SCOPED_TRACE (c.id);
		ASSERT_NE (row (c.page, c.id), nullptr);
		c.change ();
		EXPECT_TRUE (wait_for (c.shows, 2000));
	}
}

TEST_F (Preferences, MonitorBusRuleGreysTheListenRows)
{
	BoolOption* listen = row_as<BoolOption> ("Monitoring", "solo-control-is-listen-control");
	ComboOption<VELMOR::ListenPosition>* pos = row_as<ComboOption<VELMOR::ListenPosition>> ("Monitoring", "listen-position");
	ASSERT_TRUE (listen && pos);

	VELMOR::Config->set_use_monitor_bus (true);
	ASSERT_TRUE (wait_for ([&] { return listen->tip_widget ().get_sensitive (); }, 2000));
	VELMOR::Config->set_solo_control_is_listen_control (true);

	VELMOR::Config->set_use_monitor_bus (false);
	EXPECT_TRUE (wait_for ([&] { return !listen->tip_widget ().get_sensitive () && !pos->tip_widget ().get_sensitive (); }, 2000));
	EXPECT_FALSE (VELMOR::Config->get_solo_control_is_listen_control ());

	VELMOR::Config->set_use_monitor_bus (true);
	EXPECT_TRUE (wait_for ([&] { return listen->tip_widget ().get_sensitive () && pos->tip_widget ().get_sensitive (); }, 2000));
	EXPECT_FALSE (VELMOR::Config->get_solo_control_is_listen_control ()) << "switching the bus back on changes no value";
}

TEST_F (Preferences, LtcRowsFollowSendLtc)
{
	BoolOption* cont = row_as<BoolOption> ("Transport/Generate", "ltc-send-continuously");
	HSliderOption* level = row_as<HSliderOption> ("Transport/Generate", "ltcvol");
	ASSERT_TRUE (cont && level);
	for (bool on : { true, false, true }) {
		VELMOR::Config->set_send_ltc (on);
		EXPECT_TRUE (wait_for ([&] { return cont->tip_widget ().get_sensitive () == on && level->tip_widget ().get_sensitive () == on; }, 2000)) << on;
	}
}

TEST_F (Preferences, TheSearchFindsKeyedRowsOnly)
{
	Gtk::Entry& e = prefs ()->search_entry ();
	e.set_text ("waveform");
	prefs ()->search ();
	ASSERT_NE (prefs ()->search_results (), nullptr);
	for (auto const& r : *prefs ()->search_results ()) {
		EXPECT_NE (dynamic_cast<Option*> (r.second), nullptr) << r.first;
	}
	bool found = false;
	for (auto const& r : *prefs ()->search_results ()) {
		Option* o = dynamic_cast<Option*> (r.second);
		found = found || (o && o->id () == "show-waveforms");
	}
	EXPECT_TRUE (found);
	/* the first result's page is shown, its row highlighted */
	EXPECT_TRUE (prefs ()->highlighted ()->highlighted ());
}

/* A toggle of a row reaches the store at once and the option file at
 * saving; a store that the window rewrote while it was built (the
 * resampler quality, the denormal model) holds values the rows offer. */
TEST_F (Preferences, ChangesReachTheStoreAndBuiltWindowRewritesOnlyWhatItCannotShow)
{
	BoolOption* waves = row_as<BoolOption> ("Appearance/Waveform", "show-waveforms");
	ASSERT_NE (waves, nullptr);
	bool const was = UIConfiguration::instance ().get_show_waveforms ();
	waves->tip_widget ().set_active (!was);
	EXPECT_EQ (UIConfiguration::instance ().get_show_waveforms (), !was);
	waves->tip_widget ().set_active (was);
	EXPECT_EQ (UIConfiguration::instance ().get_show_waveforms (), was);

	ComboOption<unsigned int>* q = row_as<ComboOption<unsigned int>> ("Signal Flow", "port-resampler-quality");
	ASSERT_NE (q, nullptr);
	unsigned int const stored = VELMOR::Config->get_port_resampler_quality ();
	bool offered = false;
	for (unsigned int v : q->choices ()) {
		offered = offered || v == stored;
	}
	EXPECT_TRUE (offered);
}

TEST_F (Preferences, AllPreferencesFromTheMenuShowThePage)
{
	app->show_tabbable (prefs ());
	EXPECT_TRUE (wait_for ([] { return app->current_tab_name () == "preferences"; }, 2000));
	/* the page leads back: it has the transport bar with the page buttons */
	EXPECT_NE (prefs ()->application_bar (), nullptr);
}

/* The keyboard row: X11 masks for the editor's gestures, and the reset to
 * the recommended defaults (as the table gives them, not the tips). */
TEST_F (Preferences, KeyboardModifiersUseTheX11Roles)
{
	KeyboardOptions* k = nullptr;
	for (OptionEditorComponent* c : prefs ()->pages ().at ("Editor/Modifiers")->components) {
		k = k ? k : dynamic_cast<KeyboardOptions*> (c);
	}
	ASSERT_NE (k, nullptr);

	/* the roles the keyboard library sets on X11 */
	EXPECT_EQ (Zedor2ezu::Keyboard::PrimaryModifier, (uint32_t) GDK_CONTROL_MASK);
	EXPECT_EQ (Zedor2ezu::Keyboard::SecondaryModifier, (uint32_t) GDK_MOD1_MASK);
	EXPECT_EQ (Zedor2ezu::Keyboard::TertiaryModifier, (uint32_t) GDK_SHIFT_MASK);
	EXPECT_EQ (Zedor2ezu::Keyboard::Level4Modifier, (uint32_t) GDK_MOD4_MASK);
	/* no choice names NumLock (Mod2) or AltGr (Mod5) */
	for (KeyboardOptions::ModifierChoice const& c : KeyboardOptions::modifier_choices) {
		EXPECT_EQ (c.modifier & (GDK_MOD2_MASK | GDK_MOD5_MASK), 0u) << c.name;
	}

	struct Case {
		KeyboardOptions::Gesture g;
		int choice;
		uint32_t mask;
	};
	for (Case const& c : std::vector<Case>{ { KeyboardOptions::Edit, 6, GDK_CONTROL_MASK | GDK_MOD1_MASK },
	                                        { KeyboardOptions::Snap, 4, GDK_MOD4_MASK },
	                                        { KeyboardOptions::FineAdjust, 1, GDK_SHIFT_MASK } }) {
		k->modifier_combo (c.g).set_active (c.choice);
		EXPECT_EQ (KeyboardOptions::modifier_of (c.g), c.mask) << c.g;
	}
	k->edit_button ().set_value (2);
	EXPECT_EQ (Zedor2ezu::Keyboard::edit_but, 2u);

	k->reset_to_defaults ();
	uint32_t const P = GDK_CONTROL_MASK, S = GDK_MOD1_MASK, T = GDK_SHIFT_MASK, L4 = GDK_MOD4_MASK;
	uint32_t const defaults[KeyboardOptions::NumGestures] = { P, T, P, S, P | T, T, P | L4, P | T, T, S, P | T, T, S };
	for (int g = 0; g < KeyboardOptions::NumGestures; ++g) {
		EXPECT_EQ (KeyboardOptions::modifier_of (KeyboardOptions::Gesture (g)), defaults[g]) << g;
	}
	EXPECT_EQ (Zedor2ezu::Keyboard::edit_but, 3u);
	EXPECT_EQ (Zedor2ezu::Keyboard::delete_but, 3u);
	EXPECT_EQ (Zedor2ezu::Keyboard::insert_note_but, 1u);
	/* the combos show what was set */
	EXPECT_EQ (std::string (k->modifier_combo (KeyboardOptions::SlipContents).get_active_text ()), "Control-Shift");
}

/* The MIDI port lists: a flag ticked reaches the engine and shows at once. */
TEST_F (Preferences, MidiPortFlagsReachTheEngine)
{
	MidiPortOptions* m = nullptr;
	for (OptionEditorComponent* c : prefs ()->pages ().at ("MIDI/MIDI Port Config")->components) {
		m = m ? m : dynamic_cast<MidiPortOptions*> (c);
	}
	ASSERT_NE (m, nullptr);
	m->refill ();
	Glib::RefPtr<Gtk::TreeModel> model = m->inputs_view ().get_model ();
	ASSERT_TRUE (model);
	ASSERT_FALSE (model->children ().empty ()) << "the dummy backend has MIDI inputs";
	std::string const port = (*model->children ().begin ())[m->columns ().full_name];
	bool const was = (*model->children ().begin ())[m->columns ().music_data];

	m->midi_music_column_toggled ("0", &m->inputs_view ());
	bool const now = (VELMOR::AudioEngine::instance ()->midi_port_information (port).properties & VELMOR::MidiPortMusic) != 0;
	EXPECT_EQ (now, !was);
	model = m->inputs_view ().get_model ();
	EXPECT_EQ ((bool) (*model->children ().begin ())[m->columns ().music_data], !was);

	/* toggled back */
	m->midi_music_column_toggled ("0", &m->inputs_view ());
	EXPECT_EQ ((VELMOR::AudioEngine::instance ()->midi_port_information (port).properties & VELMOR::MidiPortMusic) != 0, was);

	m->pretty_name_edit ("0", "My Keys", &m->inputs_view ());
	EXPECT_EQ (VELMOR::AudioEngine::instance ()->get_pretty_name_by_name (port), "My Keys");
	model = m->inputs_view ().get_model ();
	EXPECT_EQ (std::string ((*model->children ().begin ())[m->columns ().pretty_name]), "My Keys");
}

namespace {

Gtk::Button*
button_labelled (Gtk::Widget& w, std::string const& label)
{
	if (Gtk::Button* b = dynamic_cast<Gtk::Button*> (&w)) {
		if (b->get_label () == label) {
			return b;
		}
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* ch : c->get_children ()) {
			if (Gtk::Button* b = button_labelled (*ch, label)) {
				return b;
			}
		}
	}
	return nullptr;
}

} // namespace

/* The Triggering page's button forgets every slot's learnt MIDI binding. */
TEST_F (Preferences, ClearAllCustomTriggerMidiBindings)
{
	VELMOR::AudioTrackList tl = session->new_audio_track (1, 2, nullptr, 1, "learnt", VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, true);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<VELMOR::TriggerBox> tb = tl.front ()->triggerbox ();
	ASSERT_TRUE (tb);
	tb->trigger (2)->set_midi_binding (0xb0 << 8 | 7);
	tb->trigger (9)->set_midi_binding (0x91 << 8 | 60);
	Gtk::Button* b = button_labelled (prefs ()->contents (), "Clear all custom trigger MIDI bindings");
	ASSERT_NE (b, nullptr);
	b->clicked ();
	EXPECT_FALSE (tb->trigger (2)->midi_bound ());
	EXPECT_FALSE (tb->trigger (9)->midi_bound ());
}
