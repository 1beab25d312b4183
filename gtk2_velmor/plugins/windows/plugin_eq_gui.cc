/*
 * Measures a plug-in's response and the live signal around it, and paints both as curves on a
 * cairo graph. Showing the panel starts a timer and obtains the analysis instance; each tick runs
 * an impulse through that instance and may ask the insert for a capture, whose spectra arrive
 * later in signal_collect_callback. Both results are kept as members and only queue a redraw, so
 * the drawing happens in the expose handler through paint_graph. Grids and labels are cached in
 * _scale_surface and dropped whenever size, range or the phase switch changes. start_listening has
 * to run before a measurement, because it creates the analysers and buffers.
 */
#include "plugins/windows/plugin_eq_gui.h"

#include <cmath>
#include <functional>

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include "zelt/compose.h"
#include "zedor2ezu/utils.h"

#include "velmor/plugins/chan_mapping.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/process/buffer.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "export/fft.h"

using namespace VELMOR;

PluginEqGui::PluginEqGui (std::shared_ptr<PluginInsert> pi)
	: Gtk::Table (1, 1, false)
	, _insert (pi)
	, _show_phase_button (_("Show phase"))
{
	_sample_rate = (float) pi->session ().sample_rate ();
	double const a = 2000.0 / _sample_rate;
	// Chosen so that 1 kHz falls in the middle of the axis at whatever sample rate. At 48 kHz a is
	// 1/24, the coefficient is 528 and the full width stands for log10 (529); 1 kHz gives log10 (1
	// + 528 / 24) = log10 (23), which is exactly half of that.
	_log_axis_coeff = (float) ((1 - 2 * a) / (float) (a * a));
	_log_axis_max = log10f (_log_axis_coeff + 1);

	float const s = UIConfiguration::instance ().get_ui_scale ();
	_area_width = 256;
	_area_height = std::max (256, (int) (256 * s));
	_graph_area.set_size_request ((int) _area_width, (int) _area_height);
	_graph_area.add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::LEAVE_NOTIFY_MASK);
	_graph_area.signal_expose_event ().connect (sigc::mem_fun (*this, &PluginEqGui::expose_analysis_area));
	_graph_area.signal_size_allocate ().connect (sigc::mem_fun (*this, &PluginEqGui::resize_analysis_area));
	_graph_area.signal_motion_notify_event ().connect (sigc::mem_fun (*this, &PluginEqGui::analysis_area_mouseover));
	_graph_area.signal_leave_notify_event ().connect (sigc::mem_fun (*this, &PluginEqGui::analysis_area_mouseexit));

	_range_model = Gtk::ListStore::create (_range_columns);
	struct { float lo, hi, step; char const* name; } const ranges[] = {
		{ -6, 6, 1, "-6dB .. +6dB" }, { -12, 12, 3, "-12dB .. +12dB" }, { -15, 15, 3, "-15dB .. +15dB" },
		{ -24, 24, 5, "-24dB .. +24dB" }, { -36, 36, 6, "-36dB .. +36dB" }, { -64, 64, 12, "-64dB .. +64dB" },
	};
	for (auto const& r : ranges) {
		Gtk::TreeModel::Row row = *_range_model->append ();
		row[_range_columns.dbMin] = r.lo;
		row[_range_columns.dbMax] = r.hi;
		row[_range_columns.dbStep] = r.step;
		row[_range_columns.name] = r.name;
	}
	_range_combo.set_model (_range_model);
	_range_combo.pack_start (_range_columns.name);
	// Row 1 holds the same -12, 12 and 3 that the members start with. It is selected before the
	// handler is connected, so construction does not run change_db_scale.
	_range_combo.set_active (1);
	_range_combo.signal_changed ().connect (sigc::mem_fun (*this, &PluginEqGui::change_db_scale));
	Gtk::HBox* range_box = Gtk::manage (new Gtk::HBox (false, 4));
	range_box->add (*Gtk::manage (new Gtk::Label (_("Range:"))));
	range_box->add (_range_combo);

	// The order of these rows is a contract: live_level_at and plot_signal_amplitude_difference
	// both switch on the row number, and the last row is their default case.
	for (char const* row : { _("Off"), _("Output / Input"), _("Input"), _("Output"), _("Input +40dB"), _("Output +40dB") }) {
		_live_combo.append_text (row);
	}
	/* (the graph reads the row at every redraw) */
	_live_combo.set_active (0);
	Gtk::HBox* live_box = Gtk::manage (new Gtk::HBox (false, 4));
	live_box->add (*Gtk::manage (new Gtk::Label (_("Live signal:"))));
	live_box->add (_live_combo);

	_show_phase_button.set_active (true);
	// The phase grid is part of the cached scales, so toggling has to rebuild them and not just
	// repaint the curves.
	_show_phase_button.signal_toggled ().connect (sigc::mem_fun (*this, &PluginEqGui::redraw_scales));

	_info_label.set_alignment (1.0, 0.5);
	_info_label.set_name ("PluginAnalysisInfoLabel");
	// Room for a wide read-out is reserved up front, so the row does not change its layout as the
	// text under the pointer changes.
	Zedor2ezu::set_size_request_to_display_given_text (_info_label, "10.0kHz_000.0dB_180.0\u00b0", 0, 0);

	attach (_graph_area, 0, 4, 0, 1);
	attach (*range_box, 0, 1, 1, 2, Gtk::SHRINK, Gtk::SHRINK);
	attach (*live_box, 1, 2, 1, 2, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	attach (_show_phase_button, 2, 3, 1, 2, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	attach (_info_label, 3, 4, 1, 2, Gtk::FILL, Gtk::SHRINK);
}

PluginEqGui::~PluginEqGui ()
{
	stop_updating ();
	stop_listening ();
	_map_connection.disconnect ();
	_unmap_connection.disconnect ();
	drop_scales ();
}

void
PluginEqGui::on_show ()
{
	// The base class goes first: it makes the widget visible, and start_updating refuses to run
	// while is_visible () is false.
	Gtk::Table::on_show ();
	start_updating ();
	start_listening ();
	/* a minimised or closed window measures nothing until it is back */
	Gtk::Widget* top = get_toplevel ();
	// Connected once and kept while the panel is hidden; the check prevents a second pair of
	// handlers at the next show. Mapping the window again while the panel is hidden starts
	// nothing, since start_updating tests the visibility itself.
	if (top && top->is_toplevel () && !_map_connection.connected ()) {
		_unmap_connection = top->signal_unmap ().connect (sigc::mem_fun (*this, &PluginEqGui::stop_updating));
		_map_connection = top->signal_map ().connect (sigc::mem_fun (*this, &PluginEqGui::start_updating));
	}
}

void
PluginEqGui::on_hide ()
{
	// The timer stops before the analysis instance is let go.
	stop_updating ();
	stop_listening ();
	Gtk::Table::on_hide ();
}

void
PluginEqGui::start_listening ()
{
	// The insert may give no instance; the later steps test for that, and run_impulse_analysis
	// then returns at once while live captures still work.
	if (!_analysis_plugin) {
		_analysis_plugin = _insert->get_impulse_analysis_plugin ();
	}
	if (_analysis_plugin) {
		_analysis_plugin->activate ();
	}
	// Only the first call does any work, as the sizes are the same every time. Should a later
	// instance have more channels, run_impulse_analysis enlarges the buffers.
	set_buffer_size (8192, 16384);
	/* the next measurement gives the instance the session's block size */
	_last_block_size = 0;
	/* the capture arrives from the process thread; it is analysed here */
	_collect_connection.disconnect ();
	_insert->AnalysisDataGathered.connect (_collect_connection, ZELT::invalidator (*this),
	                                       [this] (std::shared_ptr<BufferSet> in, std::shared_ptr<BufferSet> out) { signal_collect_callback (in, out); }, gui_loop ());
}

void
PluginEqGui::stop_listening ()
{
	// Captures are cut off first, then the instance is deactivated before the reference to it is
	// released.
	_collect_connection.disconnect ();
	if (_analysis_plugin) {
		_analysis_plugin->deactivate ();
		_analysis_plugin.reset ();
	}
}

void
PluginEqGui::set_buffer_size (uint32_t impulse_size, uint32_t signal_size)
{
	if (impulse_size == _impulse_size && signal_size == _signal_size) {
		return;
	}
	/* the new analysers are made before the old ones go */
	std::unique_ptr<GTKVelmor::FFT> response (new GTKVelmor::FFT (impulse_size));
	std::unique_ptr<GTKVelmor::FFT> in (new GTKVelmor::FFT (signal_size)), out (new GTKVelmor::FFT (signal_size));
	_response_fft.swap (response);
	_input_fft.swap (in);
	_output_fft.swap (out);
	_impulse_size = impulse_size;
	_signal_size = signal_size;
	// Dropped and not resized, because size_buffers only grows what it finds.
	_run_buffers.reset ();
	_response_buffers.reset ();
	size_buffers ();
}

void
PluginEqGui::size_buffers ()
{
	// Without an instance the counts are empty; the buffer sets still exist afterwards.
	ChanCount const ins = _analysis_plugin ? _analysis_plugin->input_streams () : ChanCount ();
	ChanCount const outs = _analysis_plugin ? _analysis_plugin->output_streams () : ChanCount ();
	/* the run: the instance's inputs, then its outputs */
	ChanCount run = ins + outs;
	ChanCount response = ChanCount::max (ins, outs);
	if (!_run_buffers) {
		_run_buffers.reset (new BufferSet);
		_response_buffers.reset (new BufferSet);
	}
	/* grown only (a later instance with more channels); never shrunk */
	/* a session block longer than the impulse is run whole */
	size_t const capacity = std::max<size_t> (_impulse_size, _insert->session ().get_block_size ());
	for (DataType t : { DataType::AUDIO, DataType::MIDI }) {
		_run_buffers->ensure_buffers (t, run.get (t), capacity);
		_response_buffers->ensure_buffers (t, response.get (t), capacity);
	}
	// ensure_buffers may leave more channels than asked for, so the counts are set apart from what
	// is available.
	_run_buffers->set_count (run);
	_response_buffers->set_count (response);
}

void
PluginEqGui::start_updating ()
{
	// Called both by on_show and by the window's map signal, so a timer already running is left
	// alone.
	if (_update_timer.connected () || !is_visible ()) {
		return;
	}
	// At idle priority the measurement waits behind input events and pending redraws, which keeps
	// the window responsive when a plug-in is slow to run.
	_update_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &PluginEqGui::timeout_callback), 250, Glib::PRIORITY_DEFAULT_IDLE);
}

void
PluginEqGui::stop_updating ()
{
	_update_timer.disconnect ();
	/* a capture asked for before is not waited for */
	_collect_pending = false;
}

bool
PluginEqGui::timeout_callback ()
{
	// One capture is outstanding at a time; signal_collect_callback clears the flag. 16384 samples
	// at 48 kHz last about 341 ms, longer than one 250 ms tick, so some ticks only measure the
	// impulse response.
	if (!_collect_pending && _signal_size > 0) {
		_collect_pending = true;
		_insert->collect_signal_for_analysis (_signal_size);
	}
	run_impulse_analysis ();
	return true;
}

void
PluginEqGui::run_impulse_analysis ()
{
	// _impulse_size is 0 until start_listening has made the analysers and buffers.
	if (!_analysis_plugin || _impulse_size == 0) {
		return;
	}
	/* the analysis instance takes the insert's current values, from rest: no
	 * tail of the last impulse, and a plug-in that glides to a new value
	 * takes it at once after activation (its response is that of the
	 * settings, not of a glide under way) */
	std::shared_ptr<Plugin> live = _insert->plugin ();
	for (uint32_t p = 0; live && p < live->parameter_count (); ++p) {
		// Only control inputs are copied; output parameters are values the plug-in itself reports.
		if (live->parameter_is_control (p) && live->parameter_is_input (p)) {
			_analysis_plugin->set_parameter (p, live->get_parameter (p));
		}
	}
	_analysis_plugin->deactivate ();
	_analysis_plugin->activate ();
	ChanCount const ins = _analysis_plugin->input_streams ();
	ChanCount const outs = _analysis_plugin->output_streams ();
	uint32_t const n_in = ins.n_audio ();
	uint32_t const n_out = outs.n_audio ();
	samplecnt_t const n = _impulse_size;
	pframes_t const block = _insert->session ().get_block_size ();
	// A zero block would leave the loop below with k = 0, and p would stop advancing.
	if (block == 0) {
		return;
	}
	/* (an instance made later may have more channels than the first) */
	ChanCount const run = ins + outs, response = ChanCount::max (ins, outs);
	// The session's block size may also have grown since the buffers were made, and
	// connect_and_run needs a whole block in each of them.
	if (_run_buffers->available ().n_audio () < run.n_audio () || _run_buffers->available ().n_midi () < run.n_midi ()
	    || _response_buffers->available ().n_audio () < response.n_audio () || _response_buffers->available ().n_midi () < response.n_midi ()
	    || (run.n_audio () > 0 && _run_buffers->get_audio (0).capacity () < (size_t) block)) {
		size_buffers ();
	}
	_run_buffers->set_count (run);
	_response_buffers->set_count (response);

	VELMOR_UI* ui = VELMOR_UI::theVelmorUI;
	if (ui) {
		// Held until drop_process_buffers below. Nothing between the two may return early, or the
		// process buffers would stay taken.
		ui->get_process_buffers ();
	}

	/* a unit impulse on every input; the response starts silent */
	for (uint32_t c = 0; c < n_in; ++c) {
		float* d = _run_buffers->get_audio (c).data ();
		std::fill (d, d + n, 0.f);
		d[0] = 1.f;
	}
	for (uint32_t c = 0; c < n_out; ++c) {
		float* d = _response_buffers->get_audio (c).data ();
		std::fill (d, d + n, 0.f);
	}
	ChanMapping in_map (ins);
	ChanMapping out_map (outs);
	// Inputs and outputs share one buffer set, with the outputs placed behind the inputs. With two
	// of each, the plug-in reads audio buffers 0 and 1 and writes 2 and 3, which is why the copy
	// below reads n_in + j.
	out_map.offset_to (DataType::AUDIO, (int32_t) n_in);

	// start_listening sets the remembered size to 0, so a new instance is always given its block
	// size before its first run.
	if (block != _last_block_size) {
		_last_block_size = block;
		_analysis_plugin->set_block_size (block);
	}
	/* the response of every output, after the plug-in's latency */
	samplecnt_t const latency = _insert->effective_latency ();
	// The analyser accumulates over analyze calls, so the previous measurement has to be cleared
	// out first.
	_response_fft->reset ();
	// Running for the latency as well leaves n samples of response after the delay is cut off.
	samplecnt_t const total = n + latency;
	samplepos_t p = 0;
	while (p < total) {
		pframes_t const k = (pframes_t) std::min<samplecnt_t> (block, total - p);
		_analysis_plugin->connect_and_run (*_run_buffers, p, p + k, 1.0, in_map, out_map, k, 0);
		/* the impulse is the first sample alone, silence follows (cleared
		 * whole: a plug-in may have written into its inputs) */
		for (uint32_t c = 0; c < n_in; ++c) {
			float* d = _run_buffers->get_audio (c).data ();
			std::fill (d, d + k, 0.f);
		}
		if (n_out > 0 && p + k > latency) {
			// from skips what is left of the latency in this block, to is the place in the
			// response, and count stops at its end. With n = 8192, latency 100 and blocks of 1024,
			// the first block gives from 100, to 0, count 924; the second gives 0, 924, 1024; the
			// last, of 100 samples at p = 8192, fills 8092 to 8191.
			samplecnt_t const from = std::max<samplecnt_t> (0, latency - p);
			samplecnt_t const to = std::max<samplecnt_t> (0, p - latency);
			samplecnt_t const count = std::min<samplecnt_t> (std::min<samplecnt_t> (p + k - latency, k), n - to);
			for (uint32_t j = 0; j < n_out && count > 0; ++j) {
				float const* src = _run_buffers->get_audio (n_in + j).data () + from;
				std::copy (src, src + count, _response_buffers->get_audio (j).data () + to);
			}
		}
		p += k;
	}
	/* the response's spectrum, averaged over the outputs, without a window */
	for (uint32_t c = 0; c < n_out; ++c) {
		// A Hann window is zero at its first sample, just where the response to the impulse
		// begins, so windowing would remove the most important part.
		_response_fft->analyze (_response_buffers->get_audio (c).data (), GTKVelmor::FFT::NONE);
	}
	_response_fft->calculate ();
	if (ui) {
		ui->drop_process_buffers ();
	}
	uint32_t const bins = _response_fft->bin_count ();
	_amplitude_db.resize (bins);
	_phase.resize (bins);
	for (uint32_t b = 0; b < bins; ++b) {
		// The floor of 1e-20 keeps the logarithm finite and gives -200 dB, the same value that
		// stands for a plug-in without audio outputs.
		_amplitude_db[b] = n_out ? (float) (10.0 * log10 (std::max ((double) _response_fft->power_at (b), 1e-20))) : -200.f;
		_phase[b] = n_out ? _response_fft->phase_at (b) : 0.f;
	}
	_graph_area.queue_draw ();
	if (_pointer_x >= 0) {
		update_pointer_info (_pointer_x);
	}
}

namespace {

/* the spectrum of each channel's first samples (as many as the analyser
 * takes) under its Hann window, averaged over the channels */
std::vector<double>
average_power (GTKVelmor::FFT& fft, BufferSet* bufs, uint32_t channels, uint32_t n)
{
	fft.reset ();
	// A null set adds nothing, and the loop stops at the smaller of the two channel counts. A
	// buffer shorter than n is skipped, because the analyser reads a full n samples.
	for (uint32_t c = 0; bufs && c < channels && c < bufs->count ().n_audio (); ++c) {
		AudioBuffer& b = bufs->get_audio (c);
		if (b.capacity () >= n) {
			fft.analyze (b.data (), GTKVelmor::FFT::HANN);
		}
	}
	fft.calculate ();
	std::vector<double> power (fft.bin_count ());
	for (uint32_t k = 0; k < fft.bin_count (); ++k) {
		power[k] = fft.power_at (k);
	}
	return power;
}

} // namespace

void
PluginEqGui::signal_collect_callback (std::shared_ptr<BufferSet> const& in, std::shared_ptr<BufferSet> const& out)
{
	if (_signal_size == 0 || !_input_fft || !_output_fft) {
		return;
	}
	_input_power = average_power (*_input_fft, in.get (), _insert->input_streams ().n_audio (), _signal_size);
	_output_power = average_power (*_output_fft, out.get (), _insert->output_streams ().n_audio (), _signal_size);
	// Lets the next tick ask for another capture.
	_collect_pending = false;
	_graph_area.queue_draw ();
}

bool
PluginEqGui::live_level_at (double freq, float& db) const
{
	int const row = _live_combo.get_active_row_number ();
	// The row number is -1 when nothing is selected, which counts as off. Both spectra must have
	// the same length, as one bin number indexes them both.
	if (row <= 0 || _input_power.empty () || _output_power.size () != _input_power.size ()) {
		return false;
	}
	// For example, 1000 Hz at 48 kHz with 16384 samples is 341.33, so bin 341 is read.
	double const bin = freq / _sample_rate * _signal_size;
	size_t const b = std::min (_input_power.size () - 1, (size_t) std::max (0L, std::lround (bin)));
	// The small offset keeps silence finite: with no power on either side the ratio row reads 0
	// dB, and the input or output row reads -300 dB.
	double const pin = _input_power[b] + 1e-30, pout = _output_power[b] + 1e-30;
	switch (row) {
	case 1: db = (float) (10 * log10 (pout / pin)); break;
	case 2: db = (float) (10 * log10 (pin)); break;
	case 3: db = (float) (10 * log10 (pout)); break;
	case 4: db = (float) (10 * log10 (pin) + 40); break;
	default: db = (float) (10 * log10 (pout) + 40); break;
	}
	return true;
}

bool
PluginEqGui::response_at (double freq, float& db, float& phase) const
{
	if (_amplitude_db.empty ()) {
		return false;
	}
	// The response has its own, coarser bins: 1000 Hz at 48 kHz with 8192 samples is 170.67, so
	// bin 171 is read.
	double const bin = freq / _sample_rate * _impulse_size;
	size_t const b = std::min (_amplitude_db.size () - 1, (size_t) std::lround (bin));
	db = _amplitude_db[b];
	phase = _phase[b];
	return true;
}

void
PluginEqGui::set_range (int row)
{
	// The new range takes effect through the combo's changed signal, which calls change_db_scale.
	_range_combo.set_active (row);
}

void
PluginEqGui::change_db_scale ()
{
	Gtk::TreeModel::iterator i = _range_combo.get_active ();
	// With no row selected the previous range stays in force.
	if (!i) {
		return;
	}
	_db_min = (*i)[_range_columns.dbMin];
	_db_max = (*i)[_range_columns.dbMax];
	_db_step = (*i)[_range_columns.dbStep];
	redraw_scales ();
}

double
PluginEqGui::freq_at (double x, double w) const
{
	/* x = w * log10 (1 + c f / nyquist) / log10 (1 + c) */
	double const nyquist = _sample_rate / 2.0;
	// Inverse of x_at. At 48 kHz, x = 128 of w = 256 gives (23 - 1) / 528 * 24000 = 1000 Hz, and x
	// = w gives half the sample rate.
	return (pow (10.0, x / w * _log_axis_max) - 1.0) / _log_axis_coeff * nyquist;
}

double
PluginEqGui::x_at (double freq, double w) const
{
	double const nyquist = _sample_rate / 2.0;
	return w * log10 (1.0 + _log_axis_coeff * freq / nyquist) / _log_axis_max;
}

void
PluginEqGui::drop_scales ()
{
	if (_scale_surface) {
		cairo_surface_destroy (_scale_surface);
		// A null surface is what tells paint_graph to build the scales again, and it makes a
		// second call harmless.
		_scale_surface = nullptr;
	}
}

void
PluginEqGui::redraw_scales ()
{
	drop_scales ();
	_graph_area.queue_draw ();
}

void
PluginEqGui::resize_analysis_area (Gtk::Allocation& a)
{
	_area_width = (float) a.get_width ();
	_area_height = (float) a.get_height ();
	/* built again, at the new size, by the expose that follows */
	drop_scales ();
}

bool
PluginEqGui::analysis_area_mouseover (GdkEventMotion* ev)
{
	update_pointer_info ((float) ev->x);
	// A negative x, possible while a button is held and the pointer is dragged out to the left,
	// hides the line just as leaving the graph does.
	_pointer_x = (int) ev->x;
	_graph_area.queue_draw ();
	return true;
}

bool
PluginEqGui::analysis_area_mouseexit (GdkEventCrossing*)
{
	_info_label.set_text ("");
	_pointer_x = -1;
	_graph_area.queue_draw ();
	return true;
}

namespace {

/* rounded to the nearest pixel, halves away from zero */
inline double
px (double v)
{
	return std::round (v);
}

} // namespace

double
PluginEqGui::bin_x (uint32_t bin, uint32_t bins) const
{
	// The bins are taken to span 0 to half the sample rate evenly. On a 256 pixel graph at 48 kHz
	// with 4096 bins, bin 1 lands at x = 5, while near the right edge about 100 bins share one
	// pixel; plot_curve deals with that crowding.
	return px (_area_width * log10 (1.0 + _log_axis_coeff * (double) bin / bins) / _log_axis_max);
}

double
PluginEqGui::level_y (double db) const
{
	// The top of the range is y = 0. With -12 to +12 dB on 256 pixels, 0 dB is at 128; levels
	// outside the range give a y outside the graph and are not clamped here.
	return _area_height * (_db_max - db) / (_db_max - _db_min);
}

double
PluginEqGui::phase_y (double phase) const
{
	// The full height covers -2 pi to +2 pi, so phases within ±pi use the middle half: on 256
	// pixels +pi is at 64 and -pi at 192. draw_scales_phase spaces its grid by the same rule and
	// has to change along with this.
	return _area_height / 2.0 * (1.0 - phase / (2.0 * M_PI));
}

void
PluginEqGui::update_pointer_info (float x)
{
	if (!_response_fft || _area_width <= 0) {
		return;
	}
	uint32_t const n = _response_fft->bin_count ();
	// The axis formula solved for the bin. At 48 kHz with 4096 bins, the middle of the graph gives
	// p = 23 and 22 * 4096 / 528 = 170.67, so bin 171, about 1002 Hz, shown as 1.00kHz.
	double const p = pow (10.0, _log_axis_max * x / _area_width);
	/* (a pointer held outside the area while a button is down) */
	long const b = std::max (0L, std::min ((long) n - 1, std::lround ((p - 1.0) * n / _log_axis_coeff)));
	float const db = 10.f * log10f (_response_fft->power_at (b));
	// Rounding to whole hertz comes before the choice of format, so 999.6 becomes 1000 and is
	// shown in kHz. Bin 0 reads as 1Hz.
	double const freq = std::max (1.0, std::round (b * (_sample_rate / 2.0) / n));
	// The line is drawn at the bin's own position and not at the pointer's, so it marks the spot
	// the figures belong to.
	_pointer_bin_x = (int) px (_area_width * log10 (_log_axis_coeff * (double) b / n + 1.0) / _log_axis_max);

	char buf[64];
	if (freq >= 10000) {
		snprintf (buf, sizeof (buf), "%.1fkHz", freq / 1000.0);
	} else if (freq >= 1000) {
		snprintf (buf, sizeof (buf), "%.2fkHz", freq / 1000.0);
	} else {
		snprintf (buf, sizeof (buf), "%.0fHz", freq);
	}
	std::string text = buf;
	snprintf (buf, sizeof (buf), " %+6.1fdB", db);
	text += buf;
	if (_show_phase_button.get_active ()) {
		snprintf (buf, sizeof (buf), " %+6.1f\u00b0", _response_fft->phase_at (b) * 57.29577951308232);
		text += buf;
	}
	_info_label.set_text (text);
}

bool
PluginEqGui::expose_analysis_area (GdkEventExpose*)
{
	redraw_analysis_area ();
	return true;
}

void
PluginEqGui::redraw_analysis_area ()
{
	Glib::RefPtr<Gdk::Window> win = _graph_area.get_window ();
	// There is no window to draw on until the widget is realized.
	if (!win) {
		return;
	}
	cairo_t* cr = gdk_cairo_create (win->gobj ());
	paint_graph (cr);
	cairo_destroy (cr);
}

void
PluginEqGui::paint_graph (cairo_t* cr)
{
	if (!_scale_surface) {
		draw_analysis_scales (cr);
	}
	cairo_set_source_surface (cr, _scale_surface, 0, 0);
	cairo_paint (cr);
	cairo_set_line_join (cr, CAIRO_LINE_JOIN_ROUND);

	// Later strokes cover earlier ones: phase lies lowest, then amplitude, the live signal, and
	// the pointer's line on top.
	if (_show_phase_button.get_active ()) {
		plot_impulse_phase (cr);
	}
	plot_impulse_amplitude (cr);
	if (_pointer_x >= 0) {
		/* follows the newest measurement */
		update_pointer_info ((float) _pointer_x);
	}
	if (_live_combo.get_active_row_number () > 0) {
		plot_signal_amplitude_difference (cr);
	}
	if (_pointer_x >= 0 && _pointer_bin_x > 0) {
		// Dashes of length zero with round caps come out as dots as wide as the line, one every 2
		// pixels.
		static double const dots[] = { 0, 2 };
		cairo_save (cr);
		cairo_set_dash (cr, dots, 2, 0);
		cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
		cairo_set_line_width (cr, 1.0);
		cairo_set_source_rgb (cr, 1, 1, 1);
		cairo_move_to (cr, _pointer_bin_x + .5, .5);
		cairo_line_to (cr, _pointer_bin_x + .5, _area_height + .5);
		cairo_stroke (cr);
		cairo_restore (cr);
	}
}

void
PluginEqGui::draw_analysis_scales (cairo_t* ref)
{
	drop_scales ();
	// Made similar to the target so that copying it at each expose is cheap. It has no alpha, so
	// painting it also wipes the previous frame.
	_scale_surface = cairo_surface_create_similar (cairo_get_target (ref), CAIRO_CONTENT_COLOR, (int) _area_width, (int) _area_height);
	cairo_t* cr = cairo_create (_scale_surface);
	cairo_set_source_rgb (cr, 0, 0, 0);
	cairo_paint (cr);
	draw_scales_power (cr);
	if (_show_phase_button.get_active ()) {
		draw_scales_phase (cr);
	}
	cairo_destroy (cr);
}

void
PluginEqGui::draw_scales_power (cairo_t* cr)
{
	if (!_response_fft) {
		return;
	}
	double const W = _area_width, H = _area_height;
	cairo_set_line_width (cr, 1.5);
	cairo_set_font_size (cr, ceil (10.0 * UIConfiguration::instance ().get_ui_scale ()));
	cairo_font_extents_t ext;
	cairo_font_extents (cr, &ext);

	static float const freqs[] = { 30, 70, 125, 250, 500, 1000, 2000, 5000, 10000, 15000, 20000 };
	char buf[32];
	for (size_t i = 0; i < sizeof (freqs) / sizeof (freqs[0]); ++i) {
		// A frequency above half the sample rate gives an x beyond the right edge and falls
		// outside the surface.
		double const x = px (W * log10 (1.0 + _log_axis_coeff * freqs[i] / (_sample_rate / 2.0)) / _log_axis_max);
		// The first five entries of freqs are those below 1000 Hz; adding another to that group
		// means changing this index as well.
		if (i < 5) {
			snprintf (buf, sizeof (buf), "%0.0f", freqs[i]);
		} else {
			snprintf (buf, sizeof (buf), "%0.0fk", freqs[i] / 1000.f);
		}
		cairo_set_source_rgb (cr, .4, .4, .4);
		// The text is turned to read downwards, and so starts one font height to the left of its
		// line.
		cairo_move_to (cr, x - ext.height, 3);
		cairo_rotate (cr, M_PI / 2);
		cairo_show_text (cr, buf);
		cairo_rotate (cr, -M_PI / 2);
		cairo_stroke (cr);
		cairo_set_source_rgb (cr, .3, .3, .3);
		cairo_move_to (cr, x + .5, H);
		cairo_line_to (cr, x + .5, 0);
		cairo_stroke (cr);
	}

	/* the 0 dB line solid, the others dashed; the range's ends get none */
	static double const dashes[] = { 3, 5 };
	// Labels sit on the side facing 0 dB, below the positive lines and above the negative ones.
	// The 0 dB line itself has no label.
	auto level_line = [&] (float v, char const* fmt, bool below) {
		double const y = px (level_y (v));
		if (v != 0) {
			snprintf (buf, sizeof (buf), fmt, v);
			cairo_set_source_rgb (cr, .4, .4, .4);
			cairo_move_to (cr, 1, below ? y + ext.height + 1 : y - ext.descent - 1);
			cairo_show_text (cr, buf);
			cairo_stroke (cr);
		}
		cairo_set_source_rgb (cr, .2, .2, .2);
		cairo_move_to (cr, 0, y + .5);
		cairo_line_to (cr, W, y + .5);
		cairo_stroke (cr);
	};
	if (_db_max > 0) {
		// With -12 to +12 and a step of 3 this draws 0, 3, 6 and 9. When the step does not divide
		// the range, as with 24 and 5, the last line is simply the last multiple inside it, 20.
		for (float v = 0; v < _db_max; v += _db_step) {
			level_line (v, "+%0.0f", true);
			if (v == 0) {
				cairo_set_dash (cr, dashes, 2, 0);
			}
		}
	}
	cairo_set_dash (cr, dashes, 2, 0);
	for (float v = -_db_step; v > _db_min; v -= _db_step) {
		level_line (v, "%0.0f", false);
	}
	// Back to solid lines, because draw_scales_phase goes on with the same context.
	cairo_set_dash (cr, nullptr, 0, 0);
}

void
PluginEqGui::draw_scales_phase (cairo_t* cr)
{
	double const W = _area_width, H = _area_height;
	cairo_set_font_size (cr, ceil (10.0 * UIConfiguration::instance ().get_ui_scale ()));
	cairo_font_extents_t ext;
	cairo_font_extents (cr, &ext);
	auto label = [&] (char const* text, double baseline) {
		cairo_text_extents_t t;
		cairo_text_extents (cr, text, &t);
		cairo_set_source_rgb (cr, .8, .9, .2);
		cairo_move_to (cr, W - (t.width + t.x_bearing) - 2, baseline);
		cairo_show_text (cr, text);
		cairo_stroke (cr);
	};
	auto line = [&] (double y) {
		cairo_set_source_rgba (cr, .8, .9, .2, .4);
		cairo_set_line_width (cr, 1.0);
		cairo_move_to (cr, 0, y + .5);
		cairo_line_to (cr, W, y + .5);
		cairo_stroke (cr);
	};
	// Zero degrees gets a label but no line of its own: the ranges on offer are symmetric, so the
	// 0 dB line already runs through the middle.
	label ("0\u00b0", H / 2 - ext.descent);
	char buf[32];
	for (int k = 1; k <= 4; ++k) {
		int const a = 45 * k;
		// Each 45 degrees is a sixteenth of the height, in keeping with phase_y. On 256 pixels, k
		// = 2 puts +90 at 96 and -90 at 160.
		double const yu = (H - H * k / 8.0) / 2.0;
		snprintf (buf, sizeof (buf), "%d\u00b0", a);
		label (buf, yu - ext.descent);
		line (px (yu));
		double const yd = px ((H + H * k / 8.0) / 2.0);
		snprintf (buf, sizeof (buf), "-%d\u00b0", a);
		label (buf, yd - ext.descent);
		line (yd);
	}
}

void
PluginEqGui::plot_curve (cairo_t* cr, uint32_t bins, std::function<double (uint32_t)> const& y_of)
{
	if (bins <= 1) {
		return;
	}
	// Zero power has a logarithm of minus infinity and so an infinite y; limiting it to ten
	// heights keeps the path finite while still leading far off the graph.
	double const limit = 10.0 * _graph_area.get_allocation ().get_height ();
	auto clamp = [limit] (double v) { return std::max (-limit, std::min (limit, v)); };
	double prev_x = bin_x (0, bins);
	double acc = y_of (0);
	int count = 1;
	cairo_move_to (cr, prev_x + .5, clamp (acc));
	/* the bins of one pixel column make one point */
	for (uint32_t i = 1; i + 1 < bins; ++i) {
		double const x = bin_x (i, bins);
		// A new pixel column has begun, so the finished one is drawn as a single point. The mean
		// is taken over y positions, which for levels means over dB and not over power. count is
		// at least 1 here, since every pass adds a bin after this test.
		if (x > prev_x) {
			cairo_line_to (cr, prev_x + .5, clamp (acc / count));
			acc = 0;
			count = 0;
		}
		acc += y_of (i);
		++count;
		prev_x = x;
	}
	cairo_stroke (cr);
}

void
PluginEqGui::plot_impulse_amplitude (cairo_t* cr)
{
	if (!_response_fft) {
		return;
	}
	cairo_set_source_rgb (cr, 1, 1, 1);
	cairo_set_line_width (cr, 2.5);
	GTKVelmor::FFT& f = *_response_fft;
	// Reads the analyser directly and not _amplitude_db, so the -200 dB floor does not apply;
	// plot_curve's limit takes care of bins without power.
	plot_curve (cr, f.bin_count (), [this, &f] (uint32_t i) { return level_y (10.0 * log10 (f.power_at (i))); });
}

void
PluginEqGui::plot_impulse_phase (cairo_t* cr)
{
	if (!_response_fft) {
		return;
	}
	cairo_set_source_rgb (cr, .95, .3, .2);
	cairo_set_line_width (cr, 2.0);
	GTKVelmor::FFT& f = *_response_fft;
	plot_curve (cr, f.bin_count (), [this, &f] (uint32_t i) { return phase_y (f.phase_at (i)); });
}

void
PluginEqGui::plot_signal_amplitude_difference (cairo_t* cr)
{
	if (!_input_fft || !_output_fft || _input_power.empty () || _output_power.size () != _input_power.size ()) {
		return;
	}
	int const row = _live_combo.get_active_row_number ();
	cairo_set_source_rgb (cr, 0, 1, 0);
	cairo_set_line_width (cr, 1.5);
	// Drawn from the stored spectra, so a redraw needs no new capture. They have a different
	// number of bins from the response, but bin_x scales by the count it is given, which keeps all
	// the curves on one frequency axis. The cases must match those in live_level_at.
	plot_curve (cr, (uint32_t) _input_power.size (), [this, row] (uint32_t i) {
		double const pin = _input_power[i] + 1e-30, pout = _output_power[i] + 1e-30;
		switch (row) {
		case 1: return level_y (10 * log10 (pout / pin));
		case 2: return level_y (10 * log10 (pin));
		case 3: return level_y (10 * log10 (pout));
		case 4: return level_y (10 * log10 (pin) + 40);
		default: return level_y (10 * log10 (pout) + 40);
		}
	});
}
