/* The preferences window of the running program: every row of its pages with
 * its key, rows that follow the keys their stores announce, the rules that
 * tie rows together, and the keyword search over every row. */

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <unistd.h>

#include <atomic>

#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/table.h>
#include <gtkmm/toggleaction.h>
#include <gtest/gtest.h>

#include "../common/program_fixture.h"
#include "../common/test_support.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/config/runtime_profile.h"
#include "velmor/cues/trigger.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "config/ui_config.h"

#include "app/ui/velmor_ui.h"
#include "program/actions.h"
#include "preferences/session/session_option_editor.h"
#include "widgets/dialogs.h"

#include "velmor/plugins/plugin_manager.h"
#include "velmor/util/filesystem_paths.h"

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

// SetUpTestSuite hands these three to the start of the program, which fills them in; the tests
// then share that one program, so a setting one test leaves changed is what the next one finds.
std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

// The page is the full path of a page, with a slash before a sub-page, and the id must equal the
// row's id() exactly.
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

// Looks the editor up by its tab name on each call. A missing tab or one of another type gives
// null; SetUpTestSuite checks for that once, and the tests then use the result without a check.
RCOptionEditor*
prefs ()
{
	return dynamic_cast<RCOptionEditor*> (app->tabbable_by_name ("preferences"));
}

// Takes the editor as an argument so that it serves both the program's own window and one that a
// test builds for itself. Gives null for an unknown page as well as for an unknown id.
Option*
row_in (RCOptionEditor& editor, std::string const& page, std::string const& id)
{
	// Uses find rather than at, so that an unknown page comes back as null and the caller's own
	// check reports it, instead of an exception.
	auto i = editor.pages ().find (page);
	if (i == editor.pages ().end ()) {
		return nullptr;
	}
	for (OptionEditorComponent* c : i->second->components) {
		// A page also holds components that are not keyed rows; the cast gives null for those and
		// they are passed over. The first row with the id wins.
		if (Option* o = dynamic_cast<Option*> (c)) {
			if (o->id () == id) {
				return o;
			}
		}
	}
	return nullptr;
}

// The same search in the program's own window. It follows prefs () without a check, so the program
// must be running.
Option*
row (std::string const& page, std::string const& id)
{
	return row_in (*prefs (), page, id);
}

/* the note shown under a row of the page (empty without one): the label
 * across both columns in the table row after the row's control */
std::string
note_under (RCOptionEditor& editor, std::string const& page, Option& o)
{
	// at throws for an unknown page, so the row must have been found on that same page before its
	// note is asked for.
	Gtk::Table& t = editor.pages ().at (page)->table;
	Gtk::Widget* w = &o.tip_widget ();
	// The widget may be nested in other containers, while the attach positions exist only on
	// direct children of the table. The loop climbs until the parent is the table, or to null when
	// the widget is not inside it.
	while (w && w->get_parent () != &t) {
		w = w->get_parent ();
	}
	if (!w) {
		// Not the empty text: a row that is not in the table must not pass for a row without a
		// note when a test compares with "".
		return "?";
	}
	guint top = 0;
	// The position is a child property of the table, read through the C interface; NULL ends the
	// list of names.
	gtk_container_child_get (GTK_CONTAINER (t.gobj ()), GTK_WIDGET (w->gobj ()), "top-attach", &top, NULL);
	for (Gtk::Widget* c : t.get_children ()) {
		guint left = 0, right = 0, ctop = 0;
		gtk_container_child_get (GTK_CONTAINER (t.gobj ()), GTK_WIDGET (c->gobj ()), "left-attach", &left, "right-attach", &right, "top-attach", &ctop, NULL);
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (c);
		// For a control in table row 4, the note is a label from column edge 1 to 3 in row 5. The
		// span is tested too, so that a label of one column in the next row is not taken for a
		// note.
		if (l && left == 1 && right == 3 && ctop == top + 1) {
			return l->get_text ();
		}
	}
	return "";
}

/* the texts of a drop-down's choices */
std::vector<std::string>
choice_texts (Gtk::ComboBox& cb)
{
	// The texts come in the order of the model's rows, so text i belongs to row i of the
	// drop-down. The resampler test relies on this when it sets the texts beside choices ().
	std::vector<std::string> texts;
	GtkTreeModel* m = gtk_combo_box_get_model (cb.gobj ());
	GtkTreeIter it;
	// On an empty model the first call already answers false, so the loop does not run and the
	// list stays empty.
	for (gboolean ok = gtk_tree_model_get_iter_first (m, &it); ok; ok = gtk_tree_model_iter_next (m, &it)) {
		gchar* t = nullptr;
		// The model hands out a new copy of the string from column 0, which has to be released
		// with g_free below; -1 ends the list of columns.
		gtk_tree_model_get (m, &it, 0, &t, -1);
		// A cell without text still adds an entry, so that the count of texts stays equal to the
		// count of rows.
		texts.push_back (t ? t : "");
		g_free (t);
	}
	return texts;
}

// Null means either that the row is missing or that it is of another type, so one assertion on the
// result covers both. For a ComboOption the value type has to be the row's own, or the cast fails.
template <typename T>
T*
row_as (std::string const& page, std::string const& id)
{
	return dynamic_cast<T*> (row (page, id));
}

// The program is started once for the whole suite and not for each test, so the tests share one
// window and one configuration. A test that needs a certain starting value has to set it first.
class Preferences : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		// A failed assertion returns from the function, so prefs () below is not reached with app
		// still null.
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
		// On a small screen the secondary clock's row is not asked for; the rest of the table
		// holds for both screen sizes.
		if (std::string (pk.id) == "show-secondary-clock" && VELMOR::Profile->get_small_screen ()) {
			continue;
		}
		// An expectation rather than an assertion, so that one missing row does not hide the
		// others further down the table.
		EXPECT_NE (row (pk.page, pk.id), nullptr) << pk.page << " " << pk.id;
	}
	/* the window opens on "General" */
	EXPECT_EQ (prefs ()->current_page (), "General");
}

TEST_F (Preferences, RowsFollowTheKeysTheirStoresAnnounce)
{
	/* rows whose id is not their key: a script's change of the key shows */
	struct Case {
		// page and id find the row, change alters the store without touching the row, and shows
		// tells whether the row has caught up.
		char const* page;
		char const* id;
		std::function<void ()> change;
		std::function<bool ()> shows;
	};
	// The level is stored as a factor and shown in decibels: 0.1 is 20 * log10 (0.1) = -20 dB, so
	// the slider's value plus 20 must be near zero. Note 60 must read as C4. The two tick boxes
	// are flipped from their current value, so that their key changes whatever was stored before.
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
		// The shows functions follow the row's pointer without a check, so a missing row must stop
		// the test here.
		ASSERT_NE (row (c.page, c.id), nullptr);
		c.change ();
		// The row may follow the store only once the main loop has run, so the condition is polled
		// instead of being read once.
		EXPECT_TRUE (wait_for (c.shows, 2000));
	}
}

TEST_F (Preferences, MonitorBusRuleGreysTheListenRows)
{
	BoolOption* listen = row_as<BoolOption> ("Monitoring", "solo-control-is-listen-control");
	ComboOption<VELMOR::ListenPosition>* pos = row_as<ComboOption<VELMOR::ListenPosition>> ("Monitoring", "listen-position");
	ASSERT_TRUE (listen && pos);

	// The bus is switched on first so that the listen row is usable, and listen control is then
	// set; otherwise switching the bus off would have nothing to grey and nothing to clear.
	VELMOR::Config->set_use_monitor_bus (true);
	ASSERT_TRUE (wait_for ([&] { return listen->tip_widget ().get_sensitive (); }, 2000));
	VELMOR::Config->set_solo_control_is_listen_control (true);

	VELMOR::Config->set_use_monitor_bus (false);
	// Both rows are tested in one condition, so the wait ends when the slower of the two has
	// turned grey.
	EXPECT_TRUE (wait_for ([&] { return !listen->tip_widget ().get_sensitive () && !pos->tip_widget ().get_sensitive (); }, 2000));
	// Switching the bus off also clears the stored setting, not just the row's usability. The
	// store is read after the wait, when the rule has been applied.
	EXPECT_FALSE (VELMOR::Config->get_solo_control_is_listen_control ());

	// Going back on makes the rows usable again, but the listen control cleared above stays off.
	VELMOR::Config->set_use_monitor_bus (true);
	EXPECT_TRUE (wait_for ([&] { return listen->tip_widget ().get_sensitive () && pos->tip_widget ().get_sensitive (); }, 2000));
	EXPECT_FALSE (VELMOR::Config->get_solo_control_is_listen_control ()) << "switching the bus back on changes no value";
}

TEST_F (Preferences, LtcRowsFollowSendLtc)
{
	BoolOption* cont = row_as<BoolOption> ("Transport/Generate", "ltc-send-continuously");
	HSliderOption* level = row_as<HSliderOption> ("Transport/Generate", "ltcvol");
	ASSERT_TRUE (cont && level);
	// The first step may change nothing if the key was already on. The two that follow are real
	// changes, one in each direction, whatever the key held before.
	for (bool on : { true, false, true }) {
		VELMOR::Config->set_send_ltc (on);
		// Each row is compared with the key itself, so a row that lags behind or does not follow
		// keeps the condition false.
		EXPECT_TRUE (wait_for ([&] { return cont->tip_widget ().get_sensitive () == on && level->tip_widget ().get_sensitive () == on; }, 2000)) << on;
	}
}

TEST_F (Preferences, TheSearchFindsKeyedRowsOnly)
{
	Gtk::Entry& e = prefs ()->search_entry ();
	e.set_text ("waveform");
	// The search takes its words from the entry, so the text has to be set before the call.
	prefs ()->search ();
	// The results are a pointer, followed in both loops below, so null must end the test here.
	ASSERT_NE (prefs ()->search_results (), nullptr);
	for (auto const& r : *prefs ()->search_results ()) {
		// The second part of a result is the component that was found, the first its text, printed
		// on failure. A component that is not an Option has no key and must not be among them.
		EXPECT_NE (dynamic_cast<Option*> (r.second), nullptr) << r.first;
	}
	bool found = false;
	for (auto const& r : *prefs ()->search_results ()) {
		Option* o = dynamic_cast<Option*> (r.second);
		// The cast is repeated because the expectation above does not stop the test; a null
		// component is skipped here rather than followed.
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
	// set_active emits the toggle signal before it returns, so the store can be read on the next
	// line without waiting.
	waves->tip_widget ().set_active (!was);
	EXPECT_EQ (UIConfiguration::instance ().get_show_waveforms (), !was);
	// The way back is tested too, and it leaves the setting as it was found.
	waves->tip_widget ().set_active (was);
	EXPECT_EQ (UIConfiguration::instance ().get_show_waveforms (), was);

	ComboOption<unsigned int>* q = row_as<ComboOption<unsigned int>> ("Signal Flow", "port-resampler-quality");
	ASSERT_NE (q, nullptr);
	unsigned int const stored = VELMOR::Config->get_port_resampler_quality ();
	bool offered = false;
	// The program's own window has been built by now, so whatever its building left in the store
	// must be among the row's choices; a value outside them could not be shown as the active row.
	for (unsigned int v : q->choices ()) {
		offered = offered || v == stored;
	}
	EXPECT_TRUE (offered);
}

/* A window built over a stored resampler quality it has no choice for:
 * one outside the resampler's range is brought into it (announced once),
 * one within is offered as a choice of its own after the presets. A choice
 * made in the row is announced once. Neither this row nor the disk I/O
 * threads row tells of a restart: the engine and the butler take a change
 * while they run. */
TEST_F (Preferences, TheResamplerRowOffersAStoredQualityWithinTheResamplersRange)
{
	// stored goes into the configuration before an editor is built, kept is what must be there
	// afterwards, and announced is how many notices of the key the building itself may give.
	struct Case {
		unsigned int stored;
		unsigned int kept;
		int announced;
		char const* custom; /* the extra choice's text, if any */
	};
	// The range is 8 to 96 and the latency shown is the quality less one. 3 is raised to 8 and
	// shown as 7 samples, 500 is lowered to 96 and shown as 95. 40 is in range but is no preset,
	// so it is kept without a notice and offered with 39. 17 is a preset and needs no extra
	// choice.
	Case const cases[] = {
		{ 3, 8, 1, "Custom (7 samples latency)" },
		{ 500, 96, 1, "Custom (95 samples latency)" },
		{ 40, 40, 0, "Custom (39 samples latency)" },
		{ 17, 17, 0, nullptr },
	};
	unsigned int const was = VELMOR::Config->get_port_resampler_quality ();
	// Declared before the connection, so that the connection is destroyed first; its handler holds
	// a reference to this counter.
	int heard = 0;
	ZELT::ScopedConnection seen;
	// The comparison is evaluated before the addition, so the counter grows by one for this key
	// and by zero for another. The handler runs in the thread that makes the change, so the count
	// is up to date when the setter returns.
	VELMOR::Config->ParameterChanged.connect_same_thread (seen, [&heard] (std::string const& p) { heard += p == "port-resampler-quality"; });
	for (Case const& c : cases) {
		SCOPED_TRACE (c.stored);
		// The value must be stored before the editor is built, since it is the building that
		// brings it into range.
		VELMOR::Config->set_port_resampler_quality (c.stored);
		// Cleared after the setter, whose own notice would otherwise be counted with those of the
		// building.
		heard = 0;
		// A second editor beside the program's own. The unique_ptr deletes it at the end of each
		// pass, also when an assertion leaves the test early.
		std::unique_ptr<RCOptionEditor> built (new RCOptionEditor);
		EXPECT_EQ (heard, c.announced);
		EXPECT_EQ (VELMOR::Config->get_port_resampler_quality (), c.kept);
		// Looked up in the editor just built; row () would search the program's window instead,
		// which was built before these values were stored.
		ComboOption<unsigned int>* q = dynamic_cast<ComboOption<unsigned int>*> (row_in (*built, "Signal Flow", "port-resampler-quality"));
		ASSERT_NE (q, nullptr);
		std::vector<std::string> const texts = choice_texts (q->tip_widget ());
		// Texts and choices must be equally long, because the checks below use one index for both.
		ASSERT_EQ (texts.size (), q->choices ().size ());
		// Seven presets, and an eighth choice where the stored value is none of them.
		ASSERT_EQ (q->choices ().size (), c.custom ? 8u : 7u);
		if (c.custom) {
			// The extra choice has to come last, so that the presets keep their row numbers.
			EXPECT_EQ (q->choices ().back (), c.kept);
			EXPECT_EQ (texts.back (), c.custom);
		}
		// The row number is -1 when no choice is active, and it is used as an index below, so a
		// negative one must stop the test.
		int const active = q->tip_widget ().get_active_row_number ();
		ASSERT_GE (active, 0);
		EXPECT_EQ (q->choices ()[active], c.kept);
		// An exact comparison with the empty text also fails on the "?" that note_under gives for
		// a row it cannot place.
		EXPECT_EQ (note_under (*built, "Signal Flow", *q), "");
		Option* threads = row_in (*built, "Performance", "io-thread-count");
		ASSERT_NE (threads, nullptr);
		EXPECT_EQ (note_under (*built, "Performance", *threads), "");
		/* (the row before it still has its note) */
		Option* dsp = row_in (*built, "Performance", "processor-usage");
		ASSERT_NE (dsp, nullptr);
		// A counter-check of note_under: on a row that does have a note the helper must find it,
		// or the empty answers above would prove nothing.
		EXPECT_NE (note_under (*built, "Performance", *dsp).find ("restarted"), std::string::npos);

		// Run for the stored 17 alone, where the row holds just its presets and 33 is one of them.
		if (!c.custom) {
			/* one choice, one notice */
			auto const at = std::find (q->choices ().begin (), q->choices ().end (), 33u);
			// The distance from the beginning is used as a row number, so a missing 33 must end
			// the test first.
			ASSERT_NE (at, q->choices ().end ());
			heard = 0;
			// Making a choice active stores it during this call. The row also follows its key, and
			// the count of one shows that this does not lead to a second notice.
			q->tip_widget ().set_active ((int) (at - q->choices ().begin ()));
			EXPECT_EQ (heard, 1);
			EXPECT_EQ (VELMOR::Config->get_port_resampler_quality (), 33u);
		}
	}
	VELMOR::Config->set_port_resampler_quality (was);
}

TEST_F (Preferences, AllPreferencesFromTheMenuShowThePage)
{
	// The page is shown through the program, and the name of the current tab is polled because it
	// may change only once the main loop has run.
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
	// This component has no key to look it up by, so it is found by its type; the condition keeps
	// the first match and ignores later ones. at throws if the page itself is missing.
	for (OptionEditorComponent* c : prefs ()->pages ().at ("Editor/Modifiers")->components) {
		k = k ? k : dynamic_cast<KeyboardOptions*> (c);
	}
	ASSERT_NE (k, nullptr);
	/* the grid stands under the page's heading, one column in, as every row does */
	{
		Gtk::Table& t = prefs ()->pages ().at ("Editor/Modifiers")->table;
		// The grid must be a direct child of the page's table, otherwise the table has no attach
		// positions for it.
		ASSERT_EQ (k->box.get_parent (), &t);
		// Starts from a value that no check accepts, so a position that was not read cannot pass
		// for the right one.
		guint left = 9, right = 9;
		gtk_container_child_get (GTK_CONTAINER (t.gobj ()), GTK_WIDGET (k->box.gobj ()), "left-attach", &left, "right-attach", &right, NULL);
		EXPECT_EQ (left, 1u);
		EXPECT_EQ (right, 3u);
	}

	/* the roles the keyboard library sets on X11 */
	EXPECT_EQ (Zedor2ezu::Keyboard::PrimaryModifier, (uint32_t) GDK_CONTROL_MASK);
	// The masks are cast because the roles are plain 32-bit numbers while GDK declares its masks
	// as an enumeration.
	EXPECT_EQ (Zedor2ezu::Keyboard::SecondaryModifier, (uint32_t) GDK_MOD1_MASK);
	EXPECT_EQ (Zedor2ezu::Keyboard::TertiaryModifier, (uint32_t) GDK_SHIFT_MASK);
	EXPECT_EQ (Zedor2ezu::Keyboard::Level4Modifier, (uint32_t) GDK_MOD4_MASK);
	/* no choice names NumLock (Mod2) or AltGr (Mod5) */
	for (KeyboardOptions::ModifierChoice const& c : KeyboardOptions::modifier_choices) {
		// The two bits must be absent from the mask. For Control with Mod1 the mask is 4 | 8 = 12,
		// and 12 & (16 | 128) is 0.
		EXPECT_EQ (c.modifier & (GDK_MOD2_MASK | GDK_MOD5_MASK), 0u) << c.name;
	}

	// choice is the row number in the gesture's drop-down and mask is what modifier_of must give
	// once that row is active, so these cases depend on the order of the choices.
	struct Case {
		KeyboardOptions::Gesture g;
		int choice;
		uint32_t mask;
	};
	for (Case const& c : std::vector<Case>{ { KeyboardOptions::Edit, 6, GDK_CONTROL_MASK | GDK_MOD1_MASK },
	                                        { KeyboardOptions::Snap, 4, GDK_MOD4_MASK },
	                                        { KeyboardOptions::FineAdjust, 1, GDK_SHIFT_MASK } }) {
		// Making a row active writes the gesture's modifier before the call returns. Control with
		// Mod1, for instance, must give 4 | 8 = 12.
		k->modifier_combo (c.g).set_active (c.choice);
		EXPECT_EQ (KeyboardOptions::modifier_of (c.g), c.mask) << c.g;
	}
	// Set to a button other than the default 3, so that the reset below has something to undo.
	k->edit_button ().set_value (2);
	EXPECT_EQ (Zedor2ezu::Keyboard::edit_but, 2u);

	k->reset_to_defaults ();
	uint32_t const P = GDK_CONTROL_MASK, S = GDK_MOD1_MASK, T = GDK_SHIFT_MASK, L4 = GDK_MOD4_MASK;
	// Listed in the order of the Gesture values. The array is sized by NumGestures, so a gesture
	// added without an entry here would be compared with 0, and an entry too many would not
	// compile.
	uint32_t const defaults[KeyboardOptions::NumGestures] = { P, T, P, S, P | T, T, P | L4, P | T, T, S, P | T, T, S };
	// The loop covers the gestures that were not changed above as well, since the reset must set
	// the whole table and not just what differs.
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
	// Found by type, as the first component of its kind on the page.
	for (OptionEditorComponent* c : prefs ()->pages ().at ("MIDI/MIDI Port Config")->components) {
		m = m ? m : dynamic_cast<MidiPortOptions*> (c);
	}
	ASSERT_NE (m, nullptr);
	/* each list is under a page heading, with the blank line headings have */
	{
		// The component's own table, which holds both port lists and their headings, and not the
		// table of the page.
		Gtk::Table& t = m->table;
		auto top_of = [&t] (Gtk::Widget& w) {
			// A starting value far beyond the rows in use, so that a position that was not read
			// does not look like the first row.
			guint top = 999;
			gtk_container_child_get (GTK_CONTAINER (t.gobj ()), GTK_WIDGET (w.gobj ()), "top-attach", &top, NULL);
			return top;
		};
		// Keyed by table row, so that the row above a heading can be looked up by number.
		std::map<guint, std::string> labels;
		for (Gtk::Widget* w : t.get_children ()) {
			if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (w)) {
				labels[top_of (*l)] = l->get_text ();
			}
		}
		for (std::string const h : { "MIDI Inputs", "MIDI Outputs" }) {
			SCOPED_TRACE (h);
			// A heading is found by its text, so the test does not depend on the row it stands in.
			auto i = std::find_if (labels.begin (), labels.end (), [&] (std::pair<guint const, std::string> const& p) { return p.second == h; });
			ASSERT_NE (i, labels.end ());
			// Tested before the subscript, which would add an empty text for a missing row and so
			// let the check below pass. A heading in row 0 fails here as well: the unsigned 0 - 1
			// wraps to a row number that has no label.
			ASSERT_TRUE (labels.count (i->first - 1));
			EXPECT_EQ (labels[i->first - 1], "") << "no blank line above the heading";
		}
	}
	// Fills the lists from the engine's present ports before the first row is read.
	m->refill ();
	Glib::RefPtr<Gtk::TreeModel> model = m->inputs_view ().get_model ();
	ASSERT_TRUE (model);
	ASSERT_FALSE (model->children ().empty ()) << "the dummy backend has MIDI inputs";
	// Copied out of the list, so that the name still serves to ask the engine after the list has
	// been filled again.
	std::string const port = (*model->children ().begin ())[m->columns ().full_name];
	bool const was = (*model->children ().begin ())[m->columns ().music_data];

	// "0" is the tree path of the first row, in the text form a cell renderer passes to its
	// handler. The handler is called directly, so no click on a cell is needed.
	m->midi_music_column_toggled ("0", &m->inputs_view ());
	// The flag is one bit among the port's properties; comparing the masked value with 0 turns it
	// into a bool that can be set against the list's tick.
	bool const now = (VELMOR::AudioEngine::instance ()->midi_port_information (port).properties & VELMOR::MidiPortMusic) != 0;
	EXPECT_EQ (now, !was);
	// The model is fetched again because the change may have put a new one in the view; the old
	// pointer would then show the old flags.
	model = m->inputs_view ().get_model ();
	EXPECT_EQ ((bool) (*model->children ().begin ())[m->columns ().music_data], !was);

	/* toggled back */
	m->midi_music_column_toggled ("0", &m->inputs_view ());
	EXPECT_EQ ((VELMOR::AudioEngine::instance ()->midi_port_information (port).properties & VELMOR::MidiPortMusic) != 0, was);

	// The new name must reach both the engine and the list. The engine is asked by the port's full
	// name, which the edit leaves alone.
	m->pretty_name_edit ("0", "My Keys", &m->inputs_view ());
	EXPECT_EQ (VELMOR::AudioEngine::instance ()->get_pretty_name_by_name (port), "My Keys");
	model = m->inputs_view ().get_model ();
	EXPECT_EQ (std::string ((*model->children ().begin ())[m->columns ().pretty_name]), "My Keys");
}

namespace {

// Searches the widget and what it contains, depth first, and gives the first button whose label
// equals the text, or null. Where several buttons share a label, button_after_label has to be used
// instead.
Gtk::Button*
button_labelled (Gtk::Widget& w, std::string const& label)
{
	if (Gtk::Button* b = dynamic_cast<Gtk::Button*> (&w)) {
		if (b->get_label () == label) {
			return b;
		}
	}
	// A Gtk::Button is itself a container, so one with another label is still searched inside
	// rather than ending the search.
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
	// A track is made for its trigger box. The slots used below belong to that one box, so the
	// button has to reach more than a box's first slot.
	VELMOR::AudioTrackList tl = session->new_audio_track (1, 2, nullptr, 1, "learnt", VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, true);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<VELMOR::TriggerBox> tb = tl.front ()->triggerbox ();
	ASSERT_TRUE (tb);
	// A binding is the status byte in the high part and the first data byte in the low part. This
	// one gives 0xb007, controller 7 on the first channel; the next gives 0x913c, note-on for note
	// 60 on the second. One of each kind is bound, so that both are seen to be cleared.
	tb->trigger (2)->set_midi_binding (0xb0 << 8 | 7);
	tb->trigger (9)->set_midi_binding (0x91 << 8 | 60);
	Gtk::Button* b = button_labelled (prefs ()->contents (), "Clear all custom trigger MIDI bindings");
	ASSERT_NE (b, nullptr);
	// clicked emits the signal directly, so the button's handler has run when the slots are
	// checked below.
	b->clicked ();
	EXPECT_FALSE (tb->trigger (2)->midi_bound ());
	EXPECT_FALSE (tb->trigger (9)->midi_bound ());
}

/* "Use translations" is the flag file in the user's configuration folder:
 * the row writes it at once, a change of the "enable-translation" key made
 * elsewhere (a script) is written there too and shows in the row; a file
 * changed from outside is read when the row is filled again; without a file
 * translations are on; a file that cannot be written leaves the switch as
 * it was. */
TEST_F (Preferences, UseTranslationsIsItsFlagFile)
{
	BoolOption* use = row_as<BoolOption> ("Appearance/Translation", "enable-translation");
	ASSERT_NE (use, nullptr);
	std::string const flag = VELMOR::translation_enable_path ();
	// A missing file reads as "(none)", which keeps it apart from an empty one in the comparisons
	// and messages.
	auto flag_text = [&] { return test_support::exists (flag) ? test_support::read_file (flag) : std::string ("(none)"); };
	// Three places have to agree: what is read from the file, the configuration key and the row.
	// Comparing just two would miss a change that did not reach the third.
	auto in_step = [&] (bool on) {
		return VELMOR::translations_are_enabled () == on && VELMOR::Config->get_enable_translation () == on && use->tip_widget ().get_active () == on;
	};

	// The cases alternate between off and on, so each one changes what the one before it left and
	// none can pass by leaving things alone. file is the exact content expected afterwards.
	struct Case {
		char const* what;
		std::function<void ()> change;
		char const* file;
		bool on;
	} const cases[] = {
		{ "row unticked", [&] { use->tip_widget ().set_active (false); }, "0", false },
		{ "row ticked", [&] { use->tip_widget ().set_active (true); }, "1", true },
		{ "key set off elsewhere", [] { VELMOR::Config->set_enable_translation (false); }, "0", false },
		{ "key set on elsewhere", [] { VELMOR::Config->set_enable_translation (true); }, "1", true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.change ();
		// A key changed in the configuration may reach the row only after the main loop has run,
		// so agreement is waited for before the file's content is compared.
		EXPECT_TRUE (wait_for ([&] { return in_step (c.on); }, 2000)) << flag_text ();
		EXPECT_EQ (flag_text (), c.file);
	}

	/* written by hand, or missing */
	struct File {
		// A null text stands for no file, which is a different case from the empty text.
		char const* text;
		// Among these contents only "0" turns translations off; an empty file, an unknown letter
		// and a missing file leave them on.
		bool on;
	} const files[] = { { "0", false }, { "1", true }, { "", true }, { "x", true }, { nullptr, true } };
	for (File const& f : files) {
		SCOPED_TRACE (f.text ? f.text : "(no file)");
		if (f.text) {
			test_support::write_file (flag, f.text);
		} else {
			::unlink (flag.c_str ());
		}
		// The answer is read from the file at the time of the call, so it follows a change made
		// behind the program's back without a refresh.
		EXPECT_EQ (VELMOR::translations_are_enabled (), f.on);
		use->set_state_from_config ();
		EXPECT_EQ (use->tip_widget ().get_active (), f.on);
	}

	/* a flag that cannot be written: the row turns back, the key stays */
	ASSERT_TRUE (VELMOR::translations_are_enabled ());
	// The last case above removed the file, so a directory can take its path. A directory cannot
	// be opened for writing even by root, whom a read-only file would not stop.
	ASSERT_EQ (g_mkdir (flag.c_str (), 0755), 0);
	use->tip_widget ().set_active (false);
	// The row turns itself back inside set_active when the write fails, so its state is checked
	// without waiting.
	EXPECT_TRUE (use->tip_widget ().get_active ());
	EXPECT_TRUE (VELMOR::Config->get_enable_translation ());
	// The directory is empty and can be removed; left in place, it would block later writes of the
	// flag.
	g_rmdir (flag.c_str ());
}

namespace {

/* answers the first shown dialog of type D with `act`, from the main loop
 * while a modal run waits; false once it has answered */
template <typename D>
sigc::connection
answer_when_shown (std::function<void (D&)> act, bool& answered)
{
	answered = false;
	// Polls every 20 ms, because the dialog appears only after the caller has entered its modal
	// run. act is copied since the timer outlives this call, while answered is a reference: the
	// caller's variable must live until the timer has ended or is disconnected.
	return Glib::signal_timeout ().connect (
	        [act, &answered] {
		        D* d = test_support::find_toplevel<D> ([] (D* w) { return w->get_visible (); });
		        if (!d) {
			        // No such dialog is visible yet; true keeps the timer running.
			        return true;
		        }
		        // Noted before act is called, since act sends the response that lets the modal run
		        // return.
		        answered = true;
		        act (*d);
		        return false;
	        },
	        20);
}

// Finds a button by the label that stands in its row. The plug-in pages have several buttons that
// read just "Clear", and button_labelled would give the first of them for every list.
Gtk::Button*
button_after_label (Gtk::Widget& root, std::string const& label, std::string const& button)
{
	/* an action row's button sits in the same table as its label */
	std::function<Gtk::Label* (Gtk::Widget&)> find = [&] (Gtk::Widget& w) -> Gtk::Label* {
		// The search is held in a std::function because a lambda has no name of its own to call
		// itself by. It goes depth first and takes a label only when its whole text matches.
		if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
			if (l->get_text () == label) {
				return l;
			}
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* k : c->get_children ()) {
				if (Gtk::Label* l = find (*k)) {
					return l;
				}
			}
		}
		return nullptr;
	};
	Gtk::Label* l = find (root);
	if (!l) {
		return nullptr;
	}
	/* the label's frame and the button's alignment are children of one table row */
	Gtk::Widget* cell = l;
	// Climbs from the label to the widget that is a direct child of the nearest table, as only
	// that one has a row number.
	while (cell->get_parent () && !dynamic_cast<Gtk::Table*> (cell->get_parent ())) {
		cell = cell->get_parent ();
	}
	// Without a table above the label the parent is null here, and so is the cast; the function
	// then gives null.
	Gtk::Table* t = dynamic_cast<Gtk::Table*> (cell->get_parent ());
	if (!t) {
		return nullptr;
	}
	guint top = 0;
	gtk_container_child_get (GTK_CONTAINER (t->gobj ()), GTK_WIDGET (cell->gobj ()), "top-attach", &top, nullptr);
	for (Gtk::Widget* k : t->get_children ()) {
		guint ktop = 0;
		gtk_container_child_get (GTK_CONTAINER (t->gobj ()), GTK_WIDGET (k->gobj ()), "top-attach", &ktop, nullptr);
		// Only the other cells of the label's row are searched. A cell may wrap the button in
		// further containers, so each is searched to its depth.
		if (ktop == top && k != cell) {
			if (Gtk::Button* b = button_labelled (*k, button)) {
				return b;
			}
		}
	}
	return nullptr;
}

// Sends a made-up key release straight to the widget, whichever has the focus. The widget's
// top-level must be realized already, because the event needs its window.
void
send_key_release (Gtk::Widget& w, guint keyval, guint state)
{
	GdkEvent* ev = gdk_event_new (GDK_KEY_RELEASE);
	// The event must own a reference to its window: gdk_event_free releases one, and without the
	// extra reference the window would lose one it needs.
	ev->key.window = GDK_WINDOW (g_object_ref (w.get_toplevel ()->get_window ()->gobj ()));
	ev->key.send_event = TRUE;
	ev->key.keyval = keyval;
	ev->key.state = state;
	ev->key.time = GDK_CURRENT_TIME;
	// The handlers run inside this call, not through the event queue, so their effect can be
	// checked as soon as it returns.
	gtk_widget_event (GTK_WIDGET (w.gobj ()), ev);
	gdk_event_free (ev);
}

// Sends the left button's press and then the double press, in the order GDK reports them. The
// widget must have a window already; the caller waits for it.
void
send_double_click (Gtk::Widget& w)
{
	for (GdkEventType t : { GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS }) {
		GdkEvent* ev = gdk_event_new (t);
		// As for the key event, the extra reference is the one that gdk_event_free gives back.
		ev->button.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
		ev->button.send_event = TRUE;
		ev->button.button = 1;
		ev->button.x = 2;
		ev->button.y = 2;
		ev->button.time = GDK_CURRENT_TIME;
		gtk_widget_event (GTK_WIDGET (w.gobj ()), ev);
		gdk_event_free (ev);
	}
}

} // namespace

/* The preferences in a window of their own: named and sized once; the
 * close key hides them; the buttons of General and Transport/Chase open the
 * audio set-up and the transport masters; the frame-rate match is usable
 * only while a timecode master is chosen. */
TEST_F (Preferences, OwnWindowCloseKeySetupWindowsAndTheFrameRateRule)
{
	Gtk::Window* w = prefs ()->get (true);
	ASSERT_NE (w, nullptr);
	EXPECT_EQ (w->get_name (), "PreferencesWindow");
	std::string const title = w->get_title ();
	// "Preferences" has 11 letters, so the last 11 characters are compared and a prefix is
	// allowed. The minimum keeps the start within the text: a title of 5 characters is taken
	// whole, where 5 - 11 would wrap and make substr throw.
	EXPECT_EQ (title.substr (title.size () - std::min<size_t> (title.size (), 11)), "Preferences") << title;
	EXPECT_FALSE (w->get_resizable ());
	// Used as a marker: setting the window up a second time would make it fixed in size again,
	// which the check after the next get () would notice.
	w->set_resizable (true);
	EXPECT_EQ (prefs ()->get (true), w);
	EXPECT_TRUE (w->get_resizable ()) << "the window was set up again";

	/* the page in its window: the close key hides it, another state does not */
	prefs ()->detach ();
	// Visible is not enough: the key events below need the window that exists once the page is
	// realized.
	ASSERT_TRUE (wait_for ([&] { return prefs ()->window_visible () && static_cast<Gtk::VBox&> (*prefs ()).get_realized (); }, 2000));
	// The close key without its modifier must do nothing. The event is handled during the call, so
	// no wait is needed before the check that the window still shows.
	send_key_release (static_cast<Gtk::VBox&> (*prefs ()), Zedor2ezu::Keyboard::close_window_key, 0);
	EXPECT_TRUE (prefs ()->window_visible ());
	send_key_release (static_cast<Gtk::VBox&> (*prefs ()), Zedor2ezu::Keyboard::close_window_key, Zedor2ezu::Keyboard::close_window_modifier);
	EXPECT_TRUE (wait_for ([&] { return !prefs ()->window_visible (); }, 2000)) << "the close key did not hide the preferences";
	// Puts the page back among the program's tabs, where the other tests expect it.
	prefs ()->attach ();

	struct Opener {
		char const* page;
		char const* button;
		char const* action;
	} const openers[] = {
		{ "General", "Show Audio/MIDI Setup Window", "toggle-audio-midi-setup" },
		{ "Transport/Chase", "Show Transport Masters Window", "toggle-transport-masters" },
	};
	for (Opener const& o : openers) {
		SCOPED_TRACE (o.button);
		Glib::RefPtr<Gtk::ToggleAction> act = ActionManager::get_toggle_action ("Window", o.action, false);
		ASSERT_TRUE (act);
		// Switched off first, so that an action found on afterwards can only have been switched on
		// by the button.
		act->set_active (false);
		ASSERT_NE (prefs ()->pages ().find (o.page), prefs ()->pages ().end ());
		Gtk::Button* b = button_labelled (prefs ()->contents (), o.button);
		ASSERT_NE (b, nullptr);
		b->clicked ();
		EXPECT_TRUE (act->get_active ());
		// Switching the action off again leaves the window closed for the next case.
		act->set_active (false);
	}

	BoolOption* match = row_as<BoolOption> ("Transport/Chase", "timecode-sync-frame-rate");
	ASSERT_NE (match, nullptr);
	VELMOR::SyncSource const before = VELMOR::Config->get_sync_source ();
	// The sources alternate between timecode and other kinds, so the expected usability changes at
	// each step and a row that stayed as it was would fail.
	struct Source {
		VELMOR::SyncSource source;
		bool usable;
	} const sources[] = { { VELMOR::MTC, true }, { VELMOR::MIDIClock, false }, { VELMOR::LTC, true }, { VELMOR::Engine, false } };
	for (Source const& s : sources) {
		SCOPED_TRACE (s.source);
		VELMOR::Config->set_sync_source (s.source);
		EXPECT_TRUE (wait_for ([&] { return match->tip_widget ().get_sensitive () == s.usable; }, 2000));
	}
	// The source is put back, as other parts of the running program follow it too.
	VELMOR::Config->set_sync_source (before);
}

/* Plug-in rows: "Scan for Plugins" scans every plug-in and shows the
 * manager; either conceal row asks for a scan when changed; the prefer-inline
 * row is usable only with both GUI options on; the ignore-list buttons clear
 * their kind's list; "Reset Statistics" forgets the use counts. */
TEST_F (Preferences, PluginScanConcealInlineIgnoreListsAndStatistics)
{
	/* the scan itself, as the button runs it */
	VELMOR::PluginManager& pm (VELMOR::PluginManager::instance ());
	::unlink (Glib::build_filename (VELMOR::user_config_directory (), "plugin_cache").c_str ());
	// The index file was removed just above, so an index found valid after the click must come
	// from this scan and not from an earlier one.
	Glib::RefPtr<Gtk::ToggleAction> manager = ActionManager::get_toggle_action ("Window", "toggle-plugin-manager", false);
	ASSERT_TRUE (manager);
	manager->set_active (false);
	// Atomic because the handler runs in whichever thread sends the message, and that need not be
	// the one reading the count.
	std::atomic<int> scanned { 0 };
	ZELT::ScopedConnection scanning;
	// Every message adds one except "closeme", so the count tells that the scan reported on
	// something and did not merely end.
	VELMOR::PluginManager::PluginScanMessage.connect_same_thread (scanning, [&] (std::string kind, std::string, bool) { scanned += kind != "closeme"; });
	Gtk::Button* scan = button_labelled (prefs ()->contents (), "Scan for Plugins");
	ASSERT_NE (scan, nullptr);
	scan->clicked ();
	// The count is read right after the click, without a wait: the scan is expected to finish
	// inside the button's handler.
	EXPECT_GT (scanned.load (), 0);
	EXPECT_TRUE (pm.cache_valid ()) << "the scan left no index";
	EXPECT_TRUE (manager->get_active ()) << "the plug-in manager was not shown after the scan";
	manager->set_active (false);

	int scans = 0;
	// From here on a scan request is counted through the hook. The function refers to a local
	// variable, so the hook must be emptied before the test returns.
	prefs ()->scan_hook = [&] { ++scans; };
	struct Conceal {
		char const* page;
		char const* key;
	} const conceals[] = { { "Plugins", "conceal-lv1-if-lv2-exists" }, { "Plugins/VST", "conceal-vst2-if-vst3-exists" } };
	for (Conceal const& c : conceals) {
		SCOPED_TRACE (c.key);
		BoolOption* bo = row_as<BoolOption> (c.page, c.key);
		ASSERT_NE (bo, nullptr);
		// The count runs on across both rows, so each row is measured from what it was when its
		// turn came.
		int const was = scans;
		// Flipped and then flipped back: either direction must ask for a scan exactly once, and
		// the setting ends as it began.
		bo->tip_widget ().set_active (!bo->tip_widget ().get_active ());
		EXPECT_TRUE (wait_for ([&] { return scans == was + 1; }, 2000)) << scans - was;
		bo->tip_widget ().set_active (!bo->tip_widget ().get_active ());
		EXPECT_TRUE (wait_for ([&] { return scans == was + 2; }, 2000));
	}

	BoolOption* inline_row = row_as<BoolOption> ("Plugins/GUI", "prefer-inline-over-gui");
	ASSERT_NE (inline_row, nullptr);
	UIConfiguration& ui (UIConfiguration::instance ());
	bool const open_before = ui.get_open_gui_after_adding_plugin ();
	bool const inline_before = ui.get_show_inline_display_by_default ();
	struct Inline {
		// The four combinations, then both options on once more, so that the row is also seen to
		// become usable again after it was grey.
		bool open_gui, show_inline, usable;
	} const inlines[] = { { true, true, true }, { true, false, false }, { false, true, false }, { false, false, false }, { true, true, true } };
	for (Inline const& i : inlines) {
		SCOPED_TRACE (std::to_string (i.open_gui) + std::to_string (i.show_inline));
		ui.set_open_gui_after_adding_plugin (i.open_gui);
		ui.set_show_inline_display_by_default (i.show_inline);
		// Read without waiting: the row must follow either option before its setter returns.
		EXPECT_EQ (inline_row->tip_widget ().get_sensitive (), i.usable);
	}
	ui.set_open_gui_after_adding_plugin (open_before);
	ui.set_show_inline_display_by_default (inline_before);

	/* the ignore lists, each cleared by the Clear of its row */
	std::string const list_file = Glib::build_filename (VELMOR::user_config_directory (), "plugin_blacklist");
	struct Ignored {
		char const* label;
		VELMOR::PluginType type;
		char const* path;
	} const ignored[] = {
		{ "VST 2 Ignorelist:", VELMOR::LXVST, "/plugins/vst2/crashes.so" },
		{ "VST 3 Ignorelist:", VELMOR::VST3, "/plugins/vst3/Crashes.vst3" },
		{ "AU Ignorelist:", VELMOR::AudioUnit, "/plugins/au/Crashes.component" },
	};
	// The three entries are made before any list is cleared, so that clearing one can be seen to
	// leave the others alone.
	for (Ignored const& i : ignored) {
		pm.blacklist (i.type, i.path);
	}
	for (Ignored const& i : ignored) {
		// The list is read from its file, so the entry must have been saved by the call that made
		// it.
		ASSERT_NE (test_support::read_file (list_file).find (i.path), std::string::npos) << i.path;
	}
	for (size_t n = 0; n < sizeof (ignored) / sizeof (ignored[0]); ++n) {
		SCOPED_TRACE (ignored[n].label);
		Gtk::Button* clear = button_after_label (prefs ()->contents (), ignored[n].label, "Clear");
		ASSERT_NE (clear, nullptr);
		clear->clicked ();
		std::string const now = test_support::read_file (list_file);
		for (size_t m = 0; m < sizeof (ignored) / sizeof (ignored[0]); ++m) {
			// After the click with index n the paths up to n must be gone and the later ones still
			// there. With n = 1 the first two are missing and the third is found.
			EXPECT_EQ (now.find (ignored[m].path) == std::string::npos, m <= n) << ignored[m].path;
		}
	}

	/* the statistics of a plug-in that was used */
	VELMOR::PluginInfoList all = pm.ladspa_plugin_info ();
	// Both kinds are put in one list, so a system that has either one of them can run this part.
	for (auto const& p : pm.lv2_plugin_info ()) {
		all.push_back (p);
	}
	ASSERT_FALSE (all.empty ()) << "no plug-in to count the use of";
	// One use is recorded so that the reset has something to forget; the first stats call proves
	// it was counted.
	pm.stats_use_plugin (all.front ());
	int64_t last = 0;
	uint64_t count = 0;
	ASSERT_TRUE (pm.stats (all.front (), last, count));
	EXPECT_GT (count, 0u);
	Gtk::Button* reset = button_labelled (prefs ()->contents (), "Reset Statistics");
	ASSERT_NE (reset, nullptr);
	reset->clicked ();
	// Without a record stats answers false and still sets the count to zero, which the next line
	// checks.
	EXPECT_FALSE (pm.stats (all.front (), last, count));
	EXPECT_EQ (count, 0u);
	prefs ()->scan_hook = nullptr;
}

/* "Edit" of the VST3 path: the paths accepted in the paths dialog are stored
 * joined, then "Re-scan Plugins now?" scans on Yes only; a cancelled dialog
 * changes nothing and asks nothing. */
TEST_F (Preferences, EditVstPathStoresAcceptedPathsAndAsksToScan)
{
	int scans = 0;
	prefs ()->scan_hook = [&] { ++scans; };
	struct Case {
		// The answers given to the paths dialog and to the question after it, then whether the
		// added path must be stored, and how many scans must follow.
		int paths_answer;
		int scan_answer;
		bool stored;
		int scans;
	} const cases[] = {
		{ Gtk::RESPONSE_ACCEPT, Gtk::RESPONSE_YES, true, 1 },
		{ Gtk::RESPONSE_ACCEPT, Gtk::RESPONSE_NO, true, 0 },
		{ Gtk::RESPONSE_CANCEL, Gtk::RESPONSE_YES, false, 0 },
	};
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (n);
		// Each case starts from the same single path, so nothing stored by the case before can add
		// to the result.
		VELMOR::Config->set_plugin_path_vst3 ("/opt/vst3");
		// The running number gives each case a path of its own, so a path left over from an
		// earlier case cannot pass for the new one.
		std::string const added = "/home/me/vst3-" + std::to_string (n++);
		bool paths_answered = false, scan_answered = false;
		// Both timers are set before the call that opens the dialogs: it does not return until
		// they have been answered, so nothing after it could answer them.
		sigc::connection a = answer_when_shown<VelmorWidgets::PathsDialog> ([&] (VelmorWidgets::PathsDialog& d) {
			// The path is added in the cancelled case as well, so that case shows that cancelling
			// drops an edit that was really made.
			d.add_path (added);
			d.response (c.paths_answer);
		}, paths_answered);
		sigc::connection q = answer_when_shown<Gtk::MessageDialog> ([&] (Gtk::MessageDialog& d) {
			EXPECT_EQ (std::string (d.property_text ().get_value ()), "Re-scan Plugins now?");
			d.response (c.scan_answer);
		}, scan_answered);
		scans = 0;
		// The call gets the path through one function and stores it through the other, and blocks
		// until its dialogs are closed. The results can therefore be checked as soon as it
		// returns.
		prefs ()->edit_vst_path ("Set Additional VST3 Search Path", "", [] { return VELMOR::Config->get_plugin_path_vst3 (); },
		                         [] (std::string p) { return VELMOR::Config->set_plugin_path_vst3 (p); });
		// After a cancel the timer for the question is still polling and refers to variables of
		// this pass, so both are stopped before the pass ends.
		a.disconnect ();
		q.disconnect ();
		EXPECT_TRUE (paths_answered);
		EXPECT_EQ (scan_answered, c.paths_answer == Gtk::RESPONSE_ACCEPT) << "the scan question";
		// The accepted paths are joined with a colon: the first case must store
		// /opt/vst3:/home/me/vst3-0, while the cancelled one keeps /opt/vst3.
		EXPECT_EQ (VELMOR::Config->get_plugin_path_vst3 (), c.stored ? "/opt/vst3:" + added : std::string ("/opt/vst3"));
		EXPECT_EQ (scans, c.scans);
	}
	// The hook refers to the local counter, which ends with the test.
	prefs ()->scan_hook = nullptr;
	VELMOR::Config->set_plugin_path_vst3 ("");
}

/* A double click on the file-format or timecode indicator of the status bar
 * opens Session Properties on the page that sets it. */
TEST_F (Preferences, DoubleClickOnTheFormatAndTimecodeIndicatorsOpensTheirPage)
{
	ASSERT_NE (session, nullptr);
	struct Indicator {
		char const* which;
		char const* page;
	} const indicators[] = { { "Format", "Media" }, { "TCFormat", "Timecode" } };
	ASSERT_TRUE (app->has_window ("session-options-editor"));
	// Gives the properties window only while it is visible; one that exists but is hidden counts
	// as not open.
	auto shown = [] { return test_support::find_toplevel<SessionOptionEditor> ([] (SessionOptionEditor* w) { return w->get_visible (); }); };
	/* the row leaves out the indicators it has no room for, the leftmost
	 * first: only these two are shown, so that they are drawn whatever the
	 * width of the screen */
	VisibilityGroup& row = app->status_bar_visibility_group ();
	// Kept so that the choice of indicators can be restored at the end of the test.
	const std::string before = row.get_state_value ();
	row.set_state ("Format,TCFormat");
	for (Indicator const& i : indicators) {
		SCOPED_TRACE (i.which);
		// A window still open would satisfy the wait below without the double click, so it is
		// hidden first.
		if (SessionOptionEditor* open = shown ()) {
			open->hide ();
		}
		Gtk::Label& label = app->status_label (i.which);
		label.show ();
		// The click goes to the box around the label, since a Gtk::Label has no window of its own
		// to receive button events.
		Gtk::Widget* box = label.get_parent ();
		ASSERT_NE (box, nullptr);
		box->show ();
		// send_double_click follows the box's window without a check, and that window exists only
		// once the box has been realized.
		ASSERT_TRUE (wait_for ([&] { return (bool) box->get_window (); }, 2000));
		send_double_click (*box);
		ASSERT_TRUE (wait_for ([&] { return shown () != nullptr; }, 2000)) << "nothing opened";
		SessionOptionEditor* e = shown ();
		// The page is compared as well, because both indicators open the same window and differ
		// just in the page they lead to.
		EXPECT_EQ (e->current_page (), i.page);
		e->hide ();
	}
	row.set_state (before);
}
