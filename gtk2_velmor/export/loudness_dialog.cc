/*
 * Measures the loudness of the master output with an export that writes no file, compares it with
 * target levels and sets the master volume to meet them. The analysis runs in its own event loop
 * until the export stops; display_results then fills _measured, and calculate_gain derives the
 * gain from it, again after each change of target or preset. The widgets and _preset mirror each
 * other, with _ignore_change keeping updates made by the code from being read back as edits. The
 * volume is written in run, after the user applies. The preset last applied is kept in static
 * members for the next dialog.
 */
#include "export/loudness_dialog.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include <glib.h>

#include "zelt/compose.h"
#include <gtkmm/alignment.h>
#include <gtkmm/main.h>
#include <gtkmm/stock.h>
#include <pangomm/layout.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/export/export_channel_configuration.h"
#include "velmor/export/export_filename.h"
#include "velmor/export/export_format.h"
#include "velmor/export/export_handler.h"
#include "velmor/export/export_status.h"
#include "velmor/export/export_timespan.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "zedor2ezu/colors.h"
#include "windows/velmor_message_dialog.h"
#include "export/export_report.h"
#include "export/velmor_graphs.h"
#include "widgets/dialogs.h"
#include "widgets/misc_widgets.h"
#include "zedor2ezu/menu_elems.h"
#include "zedor2ezu/utils.h"

using namespace VELMOR;

// True until a dialog has filled _last_preset from the preset list; before that _last_preset holds
// no usable targets.
bool LoudnessDialog::_first_time = true;
CLoudnessPreset LoudnessDialog::_last_preset;

namespace {

// One index order serves these tables and the dialog's arrays: 0 peak, 1 true peak, 2 integrated,
// 3 short-term, 4 momentary loudness. Rows 0 and 1 are levels in dB, the rest loudness, and
// several loops rely on that split. The names are marked here and translated where they are shown.
char const* const measure_names[5] = { N_("Peak:"), N_("True Peak:"), N_("Integrated Loudness:"), N_("Max. Short Loudness:"), N_("Max. Momentary Loudness:") };
char const* const measure_units[5] = { "dBFS", "dBTP", "LUFS", "LUFS", "LUFS" };
struct Range {
	double lower, upper, step, page;
} const ranges[5] = { { -10, 0, 0.1, 0.2 }, { -10, 0, 0.1, 0.2 }, { -90, 0, 0.5, 1 }, { -90, 0, 0.5, 1 }, { -90, 0, 0.5, 1 } };

// The format must take exactly one double; text beyond 63 characters is cut off.
std::string
fmt (char const* f, double v)
{
	char buf[64];
	snprintf (buf, sizeof (buf), f, v);
	return buf;
}

// Turns an amplitude into dB: 1 gives 0 and 0.5 about -6.02. Values under 1e-15, zero included,
// give minus infinity instead of reaching the logarithm.
float
db_of (double v)
{
	return v < 1e-15 ? -INFINITY : (float) (20.0 * log10 (v));
}

// The label is managed, so the container it is put into deletes it. With markup set, the text must
// be valid Pango markup.
Gtk::Label*
text (std::string const& t, bool markup = false, float xalign = 0.f)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label ());
	if (markup) {
		l->set_markup (t);
	} else {
		l->set_text (t);
	}
	l->set_alignment (xalign, 0.5);
	return l;
}

/* the symbol, or a plainer one where the fonts have no glyph for it */
std::string
symbol (Gtk::Widget& w, char const* want, char const* plain)
{
	// Lays the text out in the widget's own font context and counts the characters that no
	// available font can draw.
	Glib::RefPtr<Pango::Layout> l = w.create_pango_layout (want);
	return pango_layout_get_unknown_glyphs_count (l->gobj ()) > 0 ? plain : want;
}

} // namespace

// Builds all three pages at once (start, progress, results) and shows just the first. The session
// must not be null, as it is used right away.
LoudnessDialog::LoudnessDialog (Session* s, samplepos_t start, samplepos_t end, bool autostart)
	: VelmorDialog (autostart ? _("Loudness Assistant") : _("Loudness Analyzer and Normalizer"))
	, _start (start)
	, _end (end)
	, _autostart (autostart)
	, _presets (false)
	, _gain_out (-INFINITY)
	, _gain_norm (0)
	, _ignore_change (false)
	, _ignore_preset (false)
	, _analyze (_("Analyze"))
	, _realtime (_("Realtime"), VelmorWidgets::VelmorButton::led_default_elements)
	, _custom_position (_("Custom Amplifier Position"), VelmorWidgets::VelmorButton::led_default_elements)
	, _save (_("Save"))
	, _remove (_("Remove"))
	, _report (_("Analysis Report"))
	, _apply (0)
{
	set_session (s);
	_status = s->get_export_status ();
	// Minus infinity stands for a value not measured; the differences then become infinite and are
	// shown as a dash.
	for (float& m : _measured) {
		m = -INFINITY;
	}
	// The master volume is read once, when the dialog opens; later changes made elsewhere do not
	// reach the figures.
	if (std::shared_ptr<GainControl> vc = s->master_volume ()) {
		_gain_out = db_of (vc->get_value ());
	}

	/* start: what it does, and the buttons that start it */
	Gtk::Table* intro = Gtk::manage (new Gtk::Table (3, 2));
	intro->set_spacings (4);
	Gtk::Label* l0 = text (_("<b>Loudness Analysis</b>\n"), true);
	Gtk::Label* l1 = text (_("This allows the user to analyze and conform the loudness of the signal at the master-bus output of the complete session, as it would be exported. When using this feature, remember to disable normalization in the session export profile."), true);
	Gtk::Label* l2 = text (_("By default, a faster-than-realtime export is used to assess the loudness of the session. If any outboard gear is used, a <i>realtime</i> export is available, to play at normal speed."), true);
	int row = 0;
	for (Gtk::Label* l : { l0, l1, l2 }) {
		l->set_line_wrap (true);
		l->set_size_request (400, -1);
		intro->attach (*l, 0, 1, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::FILL, 8, 2);
		++row;
	}
	intro->attach (_analyze, 1, 2, 1, 2, Gtk::FILL, Gtk::SHRINK, 2, 0);
	intro->attach (_realtime, 1, 2, 2, 3, Gtk::FILL, Gtk::SHRINK, 2, 0);
	// The handler flips the button's state itself; analyze reads it when the export is set up.
	_realtime.signal_clicked.connect ([this] () { _realtime.set_active (!_realtime.get_active ()); });
	/* the two start buttons a little taller than their text */
	int const tall = (int) (1.1 * _analyze.size_request ().height);
	_analyze.set_size_request (-1, tall);
	_realtime.set_size_request (-1, tall);
	_start_box.pack_start (*intro, false, false, 6);
	_progress_box.pack_start (_progress, false, false, 6);
	_progress_box.set_size_request (400, -1);

	/* results: the preset, targets against what was measured, the gains */
	Gtk::Table* t = Gtk::manage (new Gtk::Table (11, 8));
	t->set_spacings (4);
	Gtk::AttachOptions const fill = Gtk::FILL;
	Gtk::AttachOptions const shrink = Gtk::SHRINK;
	/* row 0: the preset and its buttons, the report at the far right */
	t->attach (*text (_("Preset:")), 0, 1, 0, 1, fill, shrink);
	t->attach (_preset_chooser, 1, 3, 0, 1, fill, shrink);
	t->attach (_save, 3, 4, 0, 1, fill, shrink);
	t->attach (_remove, 4, 5, 0, 1, fill, shrink);
	t->attach (*text (" "), 5, 6, 0, 1, shrink, shrink, 6, 0);
	t->attach (*text (" "), 6, 7, 0, 1, Gtk::EXPAND | Gtk::FILL, shrink);
	t->attach (_report, 7, 8, 0, 1, fill, shrink);
	_save.signal_clicked ().connect (sigc::mem_fun (*this, &LoudnessDialog::save_preset));
	_remove.signal_clicked ().connect (sigc::mem_fun (*this, &LoudnessDialog::remove_preset));
	_report.signal_clicked ().connect (sigc::mem_fun (*this, &LoudnessDialog::display_report));
	/* rows 1 - 6: the measures, their targets, what was measured and the difference */
	t->attach (*text (_("<b>Target</b>"), true, 0.5f), 2, 3, 1, 2, fill, shrink);
	t->attach (*text (_("<b>Measured</b>"), true, 0.5f), 3, 4, 1, 2, fill, shrink);
	t->attach (*text (_("<b>Delta</b>"), true, 0.5f), 4, 5, 1, 2, fill, shrink);
	for (int i = 0; i < 5; ++i) {
		_use[i].set_text (_(measure_names[i]));
		_use[i].set_elements (VelmorWidgets::VelmorButton::led_default_elements);
		_use[i].set_led_left (true);
		// The range is set before the change signal is connected below, so that an adjusted start
		// value cannot call update_settings on a half-built dialog.
		_target[i].set_range (ranges[i].lower, ranges[i].upper);
		_target[i].set_increments (ranges[i].step, ranges[i].page);
		_target[i].set_digits (1);
		_target[i].property_climb_rate () = 0.1;
		_value[i].set_alignment (1, 0.5);
		_delta[i].set_alignment (1, 0.5);
		t->attach (_use[i], 0, 2, i + 2, i + 3, fill, shrink);
		t->attach (_target[i], 2, 3, i + 2, i + 3, fill, shrink, 8, 0);
		t->attach (_value[i], 3, 4, i + 2, i + 3, fill, shrink);
		t->attach (_delta[i], 4, 5, i + 2, i + 3, fill, shrink);
		// The row number is captured by value, since the handler outlives the loop. The button is
		// flipped first, because update_settings reads its state into the preset.
		_use[i].signal_clicked.connect ([this, i] () {
			_use[i].set_active (!_use[i].get_active ());
			update_settings ();
		});
		_target[i].signal_value_changed ().connect (sigc::mem_fun (*this, &LoudnessDialog::update_settings));
	}
	_conformity_frame.set_label (_("Conformity Analysis (with gain applied)"));
	t->attach (_conformity_frame, 6, 8, 1, 7, fill, fill);
	/* rows 7 - 10: the gains */
	t->attach (*Gtk::manage (new VelmorWidgets::VelmorHSpacer (1.0)), 3, 5, 7, 8, fill, shrink);
	t->attach (*text (_("Gain to normalize:")), 0, 2, 8, 9, fill, shrink);
	t->attach (_norm, 4, 5, 8, 9, fill, shrink);
	t->attach (*text (_("Previous output gain:")), 0, 2, 9, 10, fill, shrink);
	t->attach (_previous, 4, 5, 9, 10, fill, shrink);
	t->attach (*text (_("Total gain:")), 0, 2, 10, 11, fill, shrink);
	t->attach (_exceeds, 3, 4, 10, 11, fill, shrink);
	t->attach (_total, 4, 5, 10, 11, fill, shrink);
	t->attach (_custom_position, 7, 8, 9, 11, fill, shrink);
	for (Gtk::Label* l : { &_norm, &_previous, &_total }) {
		l->set_alignment (1, 0.5);
	}
	/* the figures in the monospace font, so that their digits line up; the
	 * marker beside the total in the normal one */
	for (int i = 0; i < 5; ++i) {
		_value[i].modify_font (UIConfiguration::instance ().get_normal_monospace_font ());
		_delta[i].modify_font (UIConfiguration::instance ().get_normal_monospace_font ());
	}
	for (Gtk::Label* l : { &_norm, &_previous, &_total }) {
		l->modify_font (UIConfiguration::instance ().get_normal_monospace_font ());
	}
	_exceeds.set_alignment (1, 0.5);
	_exceeds.modify_font (UIConfiguration::instance ().get_normal_font ());
	_custom_position.set_tooltip_markup (_("<b>When enabled</b> an amplifier processor is used to apply the gain. This allows for custom positioning of the gain-stage in the master-bus' signal flow, potentially followed by a limiter to conform to both loudness and peak requirements. Depending on limiter settings or DSP after the gain-stage, repeat loudness measurements may produce different results.\n<b>When disabled</b>, the gain is applied directly to the output of the master-bus. This results in an efficient and reliable volume adjustment."));
	std::shared_ptr<Route> master = s->master_out ();
	// On means the volume does not act at the master's output; run writes the same inverted
	// meaning back.
	_custom_position.set_active (master && !master->volume_applies_to_output ());
	_custom_position.signal_clicked.connect ([this] () { _custom_position.set_active (!_custom_position.get_active ()); });
	for (Gtk::Widget* b : std::initializer_list<Gtk::Widget*> { &_analyze, &_realtime, &_report, &_custom_position, &_save, &_remove, &_use[0], &_use[1], &_use[2], &_use[3], &_use[4] }) {
		b->set_name ("generic button");
		b->set_can_focus (true);
	}
	_preset_chooser.set_can_focus (true);
	/* the loudness over time, above the figures */
	Gtk::HBox* graph = Gtk::manage (new Gtk::HBox);
	// Expanding without filling centres the graph at its requested size.
	graph->pack_start (_graph_area, true, false);
	_graph_area.signal_size_request ().connect (sigc::mem_fun (*this, &LoudnessDialog::graph_size_request));
	_graph_area.signal_expose_event ().connect (sigc::mem_fun (*this, &LoudnessDialog::graph_expose_event));
	_result_box.pack_start (*graph, false, false);
	_result_box.pack_start (*t, false, false, 6);

	get_vbox ()->pack_start (_start_box, false, false);
	get_vbox ()->pack_start (_progress_box, false, false);
	get_vbox ()->pack_start (_result_box, false, false);
	_apply = add_button (Gtk::Stock::APPLY, Gtk::RESPONSE_APPLY);
	// The dialog's response alone would not end the waiting loop in analyze, so the button also
	// aborts the export, which makes that loop stop.
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL)->signal_clicked ().connect ([this] () {
		if (_status && _status->running ()) {
			_status->abort (false);
		}
	});

	/* the targets: the last ones applied in this run of the program, at
	 * first the first preset */
	if (_first_time) {
		_first_time = false;
		_last_preset = _presets[0];
	}
	_preset = _last_preset;
	fill_preset_chooser ();
	apply_preset ();
	// The remembered targets may match no listed preset, for instance after an edit that was
	// applied without saving. They are then labelled as custom before check_preset shows the
	// label.
	ALoudnessPreset const mine (_preset);
	bool known = false;
	for (ALoudnessPreset const& p : _presets) {
		known = known || p == mine;
	}
	if (!known) {
		_preset.label = _("Custom");
	}
	check_preset ();
	_previous.set_text (fmt ("%+.2f dB", _gain_out));

	_analyze.signal_clicked ().connect (sigc::mem_fun (*this, &LoudnessDialog::start_analysis));

	// Both stay off until there are results: calculate_gain decides on Apply, and display_results
	// enables the report.
	_apply->set_sensitive (false);
	_report.set_sensitive (false);
	// The two later pages are hidden after show_all, which would otherwise reveal them again.
	show_all ();
	_result_box.hide ();
	_progress_box.hide ();
}

// Stops an export that is still running when the dialog goes away.
LoudnessDialog::~LoudnessDialog ()
{
	if (_status && _status->running ()) {
		_status->abort (false);
	}
}

// Checks the conditions one after the other and returns RESPONSE_NONE when one fails; otherwise it
// returns the response of the dialog it runs.
int
LoudnessDialog::measure_master (Session* s, samplepos_t start, samplepos_t end, bool range_selection)
{
	auto refuse = [] (std::string const& why) {
		VelmorMessageDialog d (why, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, false);
		d.run ();
		return (int) Gtk::RESPONSE_NONE;
	};
	if (!s) {
		return Gtk::RESPONSE_NONE;
	}
	if (!Config->get_use_master_volume ()) {
		VelmorMessageDialog ask (_("Master bus output gain control is disabled.\nVisit preferences to enable it?"), false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, false);
		// The hook may be unset, so it is tested before the call. Even after a yes the measurement
		// does not go on; the user starts it again once the option is enabled.
		if (ask.run () == Gtk::RESPONSE_YES && GUIShell::show_mixer_prefs) {
			GUIShell::show_mixer_prefs ();
		}
		return Gtk::RESPONSE_NONE;
	}
	// An empty or reversed range holds nothing to measure.
	if (start >= end) {
		return refuse (range_selection ? _("Loudness Analysis requires a session-range or range-selection.") : _("Loudness Analysis requires a session-range."));
	}
	if (!s->master_volume () || !s->master_out ()) {
		return refuse (_("Loudness Analysis is only available for sessions with a master-bus"));
	}
	// Exactly two audio ports are required; mono and surround outputs are both refused.
	if (s->master_out ()->output ()->n_ports ().n_audio () != 2) {
		return refuse (_("Loudness Analysis is only available for sessions with a stereo master-bus"));
	}
	// A range selection also makes the dialog start by itself, skipping the start page.
	LoudnessDialog d (s, start, end, range_selection);
	return d.run ();
}

void
LoudnessDialog::forget_last_preset ()
{
	// The next dialog then begins with the first preset of the list again.
	_first_time = true;
}

bool
LoudnessDialog::on_delete_event (GdkEventAny* ev)
{
	// Closing the window during an analysis must end the export too, or the loop in analyze would
	// go on waiting for it.
	if (_status && _status->running ()) {
		_status->abort (false);
	}
	return VelmorDialog::on_delete_event (ev);
}

void
LoudnessDialog::fill_preset_chooser ()
{
	_preset_chooser.clear_items ();
	// Each entry is bound to its index in the list, so the menu has to be rebuilt after a preset
	// is added or removed; otherwise an entry would load another preset.
	for (size_t i = 0; i < _presets.size (); ++i) {
		_preset_chooser.add_menu_elem (Zedor2ezu::MenuElemNoMnemonic (_presets[i].label, sigc::bind (sigc::mem_fun (*this, &LoudnessDialog::load_preset), i)));
	}
}

/* targets that are no listed preset's show their label ("Custom", or the
 * name of the user preset being edited) on the button; the menu holds the
 * presets only */
void
LoudnessDialog::show_label ()
{
	_preset_chooser.set_active (_preset.label);
}

void
LoudnessDialog::start_analysis ()
{
	// A failed or cancelled analysis leads back to the start page, from where it can be repeated.
	if (!analyze ()) {
		_start_box.show ();
	} else {
		display_results ();
	}
}

// Sets up one timespan and one channel configuration, starts the export and waits for it while
// still handling GUI events. True means that exactly one result is ready for display_results;
// failure to start, an abort or any other number of results gives false.
bool
LoudnessDialog::analyze ()
{
	if (!_session || !_session->master_out ()) {
		return false;
	}
	ExportHandler& handler = _session->get_export_handler ();
	ExportElementFactory& f = handler.element_factory ();
	ExportTimespanPtr ts = f.add_timespan ();
	ExportChannelConfigPtr cc = f.add_channel_config ();
	ExportFilenamePtr fn = f.add_filename ();
	ExportFormatSpecPtr fmt = f.add_format ();

	/* an export that only analyses: no file is written */
	fmt->set_format_id (ExportFormatBase::F_None);
	fmt->set_type (ExportFormatBase::T_None);
	fmt->set_sample_format (ExportFormatBase::SF_Float);
	fmt->set_sample_rate (ExportFormatBase::SR_Session);
	fmt->set_analyse (true);

	ts->set_range (_start, _end);
	ts->set_range_id ("selection");
	ts->set_name ("master");
	ts->set_realtime (_realtime.get_active ());

	std::shared_ptr<IO> out = _session->master_out ()->output ();
	uint32_t const n = out->n_ports ().n_audio ();
	// Each audio port of the master output becomes an export channel of its own, and the shared
	// pointer takes over the new object.
	for (uint32_t i = 0; i < n; ++i) {
		PortExportChannel* c = new PortExportChannel ();
		c->add_port (out->audio (i));
		cc->register_channel (ExportChannelPtr (c));
	}

	handler.reset ();
	handler.add_export_config (ts, cc, fmt, fn);
	// A nonzero return means the export did not start, so there is nothing to wait for. The start
	// page is still visible at this point.
	if (handler.do_export ()) {
		VelmorMessageDialog d (_("Loudness measurement returned no results. Likely because the analyzed range is to short."), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, false);
		d.run ();
		return false;
	}
	_start_box.hide ();
	_progress_box.show ();
	resize (get_width (), 60);
	// This timer fires from within the event loop below, ten times a second. A total of 0 shows an
	// empty bar instead of dividing by zero, and the fraction is capped at 1.
	sigc::connection progress = Glib::signal_timeout ().connect ([this] () {
		_progress.set_text (_("Analyzing"));
		int64_t const total = _status->total_samples.load ();
		_progress.set_fraction (total > 0 ? std::min (1.0, (double) _status->processed_samples.load () / total) : 0.0);
		return true;
	}, 100);
	// Cancel and close are handled inside this loop and end it by aborting the export. The
	// iteration does not block, so the running state is checked after each event; with no events
	// pending, a 10 ms sleep keeps the loop from spinning.
	while (_status->running ()) {
		if (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		} else {
			g_usleep (10000);
		}
	}
	// The timer would otherwise keep firing, as its handler always returns true.
	progress.disconnect ();
	_progress_box.hide ();
	_status->finish (TRS_UI);

	// An abort is the user's own choice and gets no message, unlike the missing result below.
	if (_status->aborted ()) {
		return false;
	}
	// One timespan with one channel configuration should yield one entry.
	if (_status->result_map.size () != 1) {
		VelmorMessageDialog d (_("Loudness measurement returned no results. Likely because the analyzed range is to short."), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, false);
		d.run ();
		return false;
	}
	return true;
}

// Takes the single analysis result, fills the measured column and opens the results page. It does
// nothing without a result.
void
LoudnessDialog::display_results ()
{
	if (!_status || _status->result_map.empty ()) {
		return;
	}
	ExportAnalysisPtr a = _status->result_map.begin ()->second;
	/* the loudness, its curves over time and the true peak come from the analysis plug-in */
	if (!a->loudness_valid || !a->curves_valid || !a->true_peak_valid) {
		VelmorMessageDialog d (ZELT::string_compose (_("True-peak and loudness measurement failed. %1-VAMP analysis plugin is missing on your system. Please contact your vendor."), "Praxel"), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, false);
		d.run ();
	}
	plot_graph ();
	_measured[0] = db_of (a->peak_level);
	_measured[1] = db_of (a->true_peak_level);
	float const loud[3] = { a->integrated_loudness, a->max_short_term, a->max_momentary };
	// Loudness at or below -200 counts as not measured and is stored as minus infinity.
	for (int i = 0; i < 3; ++i) {
		_measured[i + 2] = loud[i] > -200 ? loud[i] : -INFINITY;
	}
	for (int i = 0; i < 5; ++i) {
		bool const have = i < 2 ? _measured[i] > -300 : loud[i - 2] > -200;
		// An insensitive row is left out of the gain as well, because calculate_gain skips rows
		// whose button is insensitive. This must therefore be set before the two calls that follow
		// the loop.
		_use[i].set_sensitive (have);
		_value[i].set_text (have ? fmt ((std::string ("%.1f ") + measure_units[i]).c_str (), _measured[i]) : std::string ("-"));
	}
	update_sensitivity ();
	calculate_gain ();
	_result_box.show ();
	_report.set_sensitive (true);
}

void
LoudnessDialog::plot_graph ()
{
	if (!_status || _status->result_map.empty ()) {
		return;
	}
	ExportAnalysisPtr a = _status->result_map.begin ()->second;
	// The fallback rate of 48000 is used when the dialog has no session.
	_loudness_graph = VelmorGraphs::plot_loudness (get_pango_context (), a, -1, 0, _session ? _session->nominal_sample_rate () : 48000);
	// The drawing area asks for its size again, which graph_size_request answers from the new
	// picture.
	_graph_area.queue_resize ();
}

void
LoudnessDialog::graph_size_request (GtkRequisition* req)
{
	if (_loudness_graph) {
		req->width = _loudness_graph->get_width ();
		req->height = _loudness_graph->get_height ();
	} else {
		// Before the first analysis there is no picture, and a single pixel is requested.
		req->width = req->height = 1;
	}
}

bool
LoudnessDialog::graph_expose_event (GdkEventExpose* ev)
{
	Cairo::RefPtr<Cairo::Context> cr = _graph_area.get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();
	if (_loudness_graph) {
		cr->set_operator (Cairo::OPERATOR_OVER);
		cr->set_source (_loudness_graph, 0, 0);
		cr->paint ();
	}
	return true;
}

void
LoudnessDialog::display_report ()
{
	if (!_status || _status->result_map.empty ()) {
		return;
	}
	// The report works on the whole result map, not just the entry shown in the dialog.
	ExportReport r (_("Export Loudness Report"), _status->result_map);
	r.set_transient_for (*this);
	r.run ();
}

void
LoudnessDialog::sync_preset_buttons ()
{
	// The lookup gets a copy, so that it cannot alter the current preset while the buttons are
	// being updated.
	CLoudnessPreset p = _preset;
	bool const known = _presets.find_preset (p);
	/* a user preset may have a built-in's targets: it can still go */
	ALoudnessPreset const a (_preset);
	bool user = false;
	for (ALoudnessPreset const& q : _presets) {
		user = user || (q.user && q == a);
	}
	// Saving is offered for targets that no preset has yet, removing when a user preset equals the
	// current one.
	_save.set_sensitive (!known);
	_remove.set_sensitive (user);
}

// Returns false for an empty name, for the reserved custom label and when the list refuses the
// preset. On success the menu is rebuilt, because its entries are bound to list positions.
bool
LoudnessDialog::save_preset_as (std::string const& name)
{
	if (name.empty () || name == _("Custom")) {
		return false;
	}
	_preset.label = name;
	_preset.report = false;
	if (!_presets.push_back (_preset)) {
		return false;
	}
	_preset.user = true;
	fill_preset_chooser ();
	check_preset ();
	sync_preset_buttons ();
	return true;
}

void
LoudnessDialog::save_preset ()
{
	VelmorWidgets::Prompter p (*this, true, true);
	p.set_title (_("Save Loudness Preset"));
	p.set_prompt (_("Name:"));
	p.add_button (_("Save"), Gtk::RESPONSE_ACCEPT);
	p.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	p.set_initial_text (_preset.label, _preset.label != _("Custom"));
	/* a refused name (a built-in's, "Custom", the targets of another
	 * preset) asks again; an empty one or a cancel ends it */
	while (p.run () == Gtk::RESPONSE_ACCEPT) {
		std::string name;
		p.get_result (name, true);
		if (name.empty () || save_preset_as (name)) {
			break;
		}
	}
}

// Removes the current preset from the list but keeps its targets in the widgets, now as custom
// ones.
bool
LoudnessDialog::remove_current_preset ()
{
	if (!_presets.erase (_preset)) {
		return false;
	}
	fill_preset_chooser ();
	// Set by hand because check_preset keeps the label of a user preset it cannot find, so the
	// removed name would stay on the button.
	_preset.label = _("Custom");
	update_settings ();
	sync_preset_buttons ();
	return true;
}

void
LoudnessDialog::remove_preset ()
{
	remove_current_preset ();
}

void
LoudnessDialog::load_preset (size_t index)
{
	// Calls are ignored while the flag is set, and so is an index beyond the end of the list.
	if (_ignore_preset || index >= _presets.size ()) {
		return;
	}
	_preset = _presets[index];
	apply_preset ();
	sync_preset_buttons ();
	// Needed here because apply_preset keeps update_settings from running, which would otherwise
	// recompute the gain.
	calculate_gain ();
}

// Changes both widgets of one row (m from 0 to 4) silently and then handles them as a single edit,
// so no half-changed state is compared with the presets.
void
LoudnessDialog::set_target (int m, bool on, float level)
{
	_ignore_change = true;
	_use[m].set_active (on);
	_target[m].set_value (level);
	_ignore_change = false;
	update_settings ();
}

void
LoudnessDialog::apply_preset ()
{
	// The earlier value is restored at the end instead of false, so a call made while changes are
	// already ignored does not switch them back on.
	bool const was = _ignore_change;
	// Without this the first changed widget would call update_settings, which would copy the
	// remaining old widget values over the preset being applied.
	_ignore_change = true;
	show_label ();
	for (int i = 0; i < 5; ++i) {
		_use[i].set_active (_preset.enabled[i]);
		_target[i].set_value (_preset.level[i]);
	}
	_ignore_change = was;
	update_sensitivity ();
}

// Copies all five rows from the widgets into the current preset, then finds its label and
// recomputes the gain. It returns at once while the code itself is changing the widgets.
void
LoudnessDialog::update_settings ()
{
	if (_ignore_change) {
		return;
	}
	for (int i = 0; i < 5; ++i) {
		_preset.level[i] = (float) _target[i].get_value ();
		_preset.enabled[i] = _use[i].get_active ();
	}
	check_preset ();
	update_sensitivity ();
	calculate_gain ();
}

// When no listed preset matches, a user preset keeps its name, as it counts as being edited, while
// a built-in one turns into a custom preset. Either way it is a user preset from then on.
void
LoudnessDialog::check_preset ()
{
	/* the preset with these targets, or "Custom" */
	if (!_presets.find_preset (_preset)) {
		if (!_preset.user) {
			_preset.label = _("Custom");
		}
		_preset.report = false;
		_preset.user = true;
	}
	show_label ();
	sync_preset_buttons ();
}

// A target can be edited when its row is switched on and its measure has a value.
void
LoudnessDialog::update_sensitivity ()
{
	for (int i = 0; i < 5; ++i) {
		_target[i].set_sensitive (_use[i].get_active () && _use[i].is_sensitive ());
	}
}

bool
LoudnessDialog::can_apply () const
{
	float const total = gain_db ();
	// The limits themselves are allowed. Minus infinity and NaN fail the comparison, so neither
	// can be applied.
	return total >= -40 && total <= 40;
}

// The gain is the smallest difference between target and measured value among the rows in use, so
// that none of their targets is exceeded. With -23 against a measured -18 LUFS (-5) and -1 against
// -3 dBTP (+2), the result is -5 dB.
void
LoudnessDialog::calculate_gain ()
{
	bool any = false;
	float g = 0;
	for (int i = 0; i < 5; ++i) {
		float const d = (float) _target[i].get_value () - _measured[i];
		if (_use[i].get_active () && _use[i].is_sensitive ()) {
			g = any ? std::min (g, d) : d;
			any = true;
		}
		// The difference is shown for unused rows too, greyed out; an infinite one becomes a dash.
		_delta[i].set_text (std::isfinite (d) ? fmt (i < 2 ? "%+.2f dB" : "%+.2f LU", d) : std::string ("-"));
		_delta[i].set_sensitive (_use[i].get_active ());
	}
	// With no row in use, or no finite difference, the gain is 0 dB.
	_gain_norm = any && std::isfinite (g) ? g : 0.f;
	_norm.set_text (fmt ("%+.2f dB", _gain_norm));
	if (can_apply ()) {
		_exceeds.set_text ("");
		_total.set_markup (fmt ("<b>%+7.2f dB</b>", gain_db ()));
	} else {
		_exceeds.set_text (_("exceeds"));
		_total.set_markup ("<b>    \u00b140 dB</b>");
	}
	// Comes after _gain_norm is set, because conformity adds it to the measured values.
	test_conformity ();
	_apply->set_sensitive (can_apply ());
}

// Judges the signal, with the normalizing gain added, against each listed preset except the first
// one.
std::vector<std::pair<std::string, LoudnessDialog::Conformity>>
LoudnessDialog::conformity () const
{
	std::vector<std::pair<std::string, Conformity>> v;
	// Rounding to tenths forgives tiny excesses: -22.96 becomes -23.0 and so passes a maximum of
	// -23.
	auto tenth = [] (float x) { return (float) (std::nearbyint (x * 10.0) * 0.1); };
	float const I = tenth (_measured[2] + _gain_norm);
	float const P = tenth (_measured[0] + _gain_norm);
	float const T = tenth (_measured[1] + _gain_norm);
	for (size_t i = 1; i < _presets.size (); ++i) {
		ALoudnessPreset const& p = _presets[i];
		// Being too loud is decided first and outranks being too quiet. The loudness maximum
		// applies to each preset, the two peak limits just where the preset enables them.
		bool const loud = I > p.lufs_max || (p.enabled[0] && P > p.level[0]) || (p.enabled[1] && T > p.level[1]);
		v.push_back (std::make_pair (p.label, loud ? TooLoud : (I < p.lufs_min ? TooQuiet : Conforms)));
	}
	return v;
}

void
LoudnessDialog::test_conformity ()
{
	// A frame holds one child, so the old table has to go before a new one is added.
	if (_conformity_frame.get_child ()) {
		_conformity_frame.remove ();
	}
	std::vector<std::pair<std::string, Conformity>> const c = conformity ();
	if (c.empty ()) {
		return;
	}
	// Three groups of columns for name, mark and rule. With 12 presets, 11 are listed in 4 rows,
	// as columns of 4, 4 and 3. The count includes the unlisted first preset, so the third group
	// never fills up and no rule is drawn behind it.
	int const rows = (int) ((_presets.size () + 2) / 3);
	Gtk::Table* t = Gtk::manage (new Gtk::Table (rows, 9));
	t->set_border_width (6);
	UIConfiguration& ui (UIConfiguration::instance ());
	int row = 0, col = 0;
	for (auto const& e : c) {
		Gtk::Label* name = text (e.first + ":");
		Gtk::Label* mark = Gtk::manage (new Gtk::Label ());
		char const* colour = e.second == TooLoud ? "alert:red" : e.second == TooQuiet ? "alert:yellow" : "alert:green";
		mark->set_text (e.second == TooLoud ? symbol (*mark, "\u274c", "\u2717") : e.second == TooQuiet ? symbol (*mark, "\U0001f509", "\u2193") : symbol (*mark, "\u2714", "+"));
		mark->set_tooltip_text (e.second == TooLoud ? _("The signal is too loud.") : e.second == TooQuiet ? _("The signal is too quiet, but stays within the maximum loudness.") : _("Signal loudness meets the preset's targets."));
		mark->modify_fg (Gtk::STATE_NORMAL, Zedor2ezu::gdk_color_from_rgba (ui.color (colour)));
		mark->modify_font (VELMOR_UI_UTILS::velmor_font (ui.get_big_font_name ()));
		// Each mark gets the same size request, whichever symbol it shows, so the columns line up.
		Zedor2ezu::set_size_request_to_display_given_text (*mark, "\u274c\u2713", 0, 0);
		t->attach (*name, col, col + 1, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 2, 0);
		t->attach (*mark, col + 1, col + 2, row, row + 1, Gtk::SHRINK, Gtk::SHRINK, 2, 0);
		if (++row == rows) {
			/* a rule between this column and the next */
			Gtk::Widget* rule = Gtk::manage (new VelmorWidgets::VelmorVSpacer (1.0f));
			t->attach (*rule, col + 2, col + 3, 0, rows, Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 8, 0);
			row = 0;
			col += 3;
		}
	}
	_conformity_frame.add (*t);
	t->show_all ();
}

// Runs the dialog to its end and carries out the result. The volume and the amplifier position
// change on Apply alone; other responses are returned with the session left as it was.
int
LoudnessDialog::run ()
{
	if (_autostart) {
		// The dialog must be visible before the analysis, since Gtk::Dialog::run, which would show
		// it, comes later. A failed analysis ends the dialog without showing results.
		show ();
		if (!analyze ()) {
			return Gtk::RESPONSE_CANCEL;
		}
		display_results ();
	}
	int const r = Gtk::Dialog::run ();
	if (_status && _status->running ()) {
		_status->abort (false);
	}
	if (r != Gtk::RESPONSE_APPLY || !_session) {
		return r;
	}
	float const total = gain_db ();
	if (std::shared_ptr<GainControl> vc = _session->master_volume ()) {
		// Turns dB back into an amplitude factor: -6 dB gives about 0.501 and +20 dB gives 10. At
		// or below the threshold the volume is set to exactly 0.
		vc->set_value (total > -318.8f ? pow (10.0, total * 0.05) : 0.0, ZELT::Controllable::NoGroup);
	}
	if (std::shared_ptr<Route> m = _session->master_out ()) {
		m->set_volume_applies_to_output (!_custom_position.get_active ());
	}
	// Stored on Apply alone, so a cancelled dialog leaves the remembered targets as they were.
	_last_preset = _preset;
	return Gtk::RESPONSE_APPLY;
}
