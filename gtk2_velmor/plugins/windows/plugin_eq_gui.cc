#include "plugins/windows/plugin_eq_gui.h"

#include <cmath>

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include "zelt/compose.h"

#include "velmor/plugins/chan_mapping.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/process/buffer.h"
#include "velmor/session/session.h"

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
	_log_axis_coeff = (float) ((1 - 2 * a) / (float) (a * a));
	_log_axis_max = log10f (_log_axis_coeff + 1);

	float const s = UIConfiguration::instance ().get_ui_scale ();
	_graph_area.set_size_request (256, std::max (256, (int) (256 * s)));
	_graph_area.add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::LEAVE_NOTIFY_MASK);
	_graph_area.signal_expose_event ().connect (sigc::mem_fun (*this, &PluginEqGui::expose_analysis_area));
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
	_range_combo.set_active (1);
	_range_combo.signal_changed ().connect (sigc::mem_fun (*this, &PluginEqGui::change_db_scale));
	_show_phase_button.signal_toggled ().connect ([this] () { _graph_area.queue_draw (); });

	for (char const* row : { _("Off"), _("Output / Input"), _("Input"), _("Output"), _("Input +40dB"), _("Output +40dB") }) {
		_live_combo.append_text (row);
	}
	_live_combo.set_active (0);
	_live_combo.signal_changed ().connect ([this] () { _graph_area.queue_draw (); });
	Gtk::HBox* live_box = Gtk::manage (new Gtk::HBox (false, 4));
	live_box->pack_start (*Gtk::manage (new Gtk::Label (_("Live signal:"))), false, false);
	live_box->pack_start (_live_combo, false, false);
	attach (_graph_area, 0, 3, 0, 1);
	attach (*live_box, 0, 2, 2, 3, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	attach (_range_combo, 0, 1, 1, 2, Gtk::SHRINK, Gtk::SHRINK);
	attach (_show_phase_button, 1, 2, 1, 2, Gtk::SHRINK, Gtk::SHRINK);
	attach (_info_label, 2, 3, 1, 2, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK);
}

PluginEqGui::~PluginEqGui ()
{
	stop_updating ();
	stop_listening ();
}

void
PluginEqGui::on_show ()
{
	Gtk::Table::on_show ();
	start_listening ();
	start_updating ();
}

void
PluginEqGui::on_hide ()
{
	stop_updating ();
	stop_listening ();
	Gtk::Table::on_hide ();
}

void
PluginEqGui::start_listening ()
{
	if (!_analysis_plugin) {
		_analysis_plugin = _insert->get_impulse_analysis_plugin ();
		if (_analysis_plugin) {
			_analysis_plugin->set_block_size (_insert->session ().get_block_size ());
			_analysis_plugin->activate ();
		}
	}
	if (!_collect_connection.connected ()) {
		if (_signal_size != 16384 || !_input_fft) {
			/* the new analysers are made before the old ones go */
			std::unique_ptr<GTKVelmor::FFT> in (new GTKVelmor::FFT (16384)), out (new GTKVelmor::FFT (16384));
			_input_fft.swap (in);
			_output_fft.swap (out);
			_signal_size = 16384;
		}
		/* the capture arrives from the process thread; it is analysed here */
		_insert->AnalysisDataGathered.connect (_collect_connection, ZELT::invalidator (*this),
		                                       [this] (BufferSet* in, BufferSet* out) { signal_collect_callback (in, out); }, gui_loop ());
	}
}

void
PluginEqGui::stop_listening ()
{
	_collect_connection.disconnect ();
	_collect_pending = false;
	if (_analysis_plugin) {
		_analysis_plugin->deactivate ();
		_analysis_plugin.reset ();
	}
}

void
PluginEqGui::start_updating ()
{
	if (!_update_timer.connected ()) {
		run_impulse_analysis ();
		_update_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &PluginEqGui::timeout_callback), 250);
	}
}

void
PluginEqGui::stop_updating ()
{
	_update_timer.disconnect ();
}

bool
PluginEqGui::timeout_callback ()
{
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
	start_listening ();
	if (!_analysis_plugin) {
		return;
	}
	/* the analysis instance takes the insert's current values, from rest: no
	 * tail of the last impulse, and a plug-in that glides to a new value
	 * takes it at once after activation (its response is that of the
	 * settings, not of a glide under way) */
	std::shared_ptr<Plugin> live = _insert->plugin ();
	for (uint32_t p = 0; live && p < live->parameter_count (); ++p) {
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
	if (n_out == 0) {
		return;
	}
	pframes_t const block = std::max<pframes_t> (64, _insert->session ().get_block_size ());
	samplecnt_t const latency = _insert->effective_latency ();
	BufferSet bufs;
	bufs.ensure_buffers (DataType::AUDIO, n_in + n_out, block);
	bufs.set_count (ChanCount (DataType::AUDIO, n_in + n_out));
	ChanMapping in_map (ins);
	ChanMapping out_map (outs);
	out_map.offset_to (DataType::AUDIO, (int32_t) n_in);

	/* the response of every output, after the plug-in's latency */
	std::vector<std::vector<float>> response (n_out, std::vector<float> (_impulse_size, 0.f));
	samplecnt_t const total = _impulse_size + latency;
	samplecnt_t done = 0;
	samplepos_t pos = 0;
	while (done < total) {
		pframes_t const n = (pframes_t) std::min<samplecnt_t> (block, total - done);
		for (uint32_t c = 0; c < n_in; ++c) {
			float* d = bufs.get_audio (c).data ();
			std::fill (d, d + n, 0.f);
			if (done == 0) {
				d[0] = 1.f;
			}
		}
		_analysis_plugin->connect_and_run (bufs, pos, pos + n, 1.0, in_map, out_map, n, 0);
		for (uint32_t c = 0; c < n_out; ++c) {
			float const* d = bufs.get_audio (n_in + c).data ();
			for (pframes_t i = 0; i < n; ++i) {
				samplecnt_t const at = done + i - latency;
				if (at >= 0 && at < (samplecnt_t) _impulse_size) {
					response[c][at] = d[i];
				}
			}
		}
		done += n;
		pos += n;
	}
	/* the response's spectrum, averaged over the outputs, without a window */
	if (!_response_fft) {
		_response_fft.reset (new GTKVelmor::FFT (_impulse_size));
	}
	_response_fft->reset ();
	for (uint32_t c = 0; c < n_out; ++c) {
		_response_fft->analyze (response[c].data (), GTKVelmor::FFT::NONE);
	}
	_response_fft->calculate ();
	uint32_t const bins = _response_fft->bin_count ();
	_amplitude_db.assign (bins, 0.f);
	_phase.assign (bins, 0.f);
	for (uint32_t b = 0; b < bins; ++b) {
		_amplitude_db[b] = (float) (10.0 * log10 (std::max ((double) _response_fft->power_at (b), 1e-20)));
		_phase[b] = _response_fft->phase_at (b);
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
PluginEqGui::signal_collect_callback (BufferSet* in, BufferSet* out)
{
	if (_signal_size == 0 || !_input_fft || !_output_fft) {
		return;
	}
	_input_power = average_power (*_input_fft, in, _insert->input_streams ().n_audio (), _signal_size);
	_output_power = average_power (*_output_fft, out, _insert->output_streams ().n_audio (), _signal_size);
	_collect_pending = false;
	_graph_area.queue_draw ();
}

bool
PluginEqGui::live_level_at (double freq, float& db) const
{
	int const row = _live_combo.get_active_row_number ();
	if (row <= 0 || _input_power.empty () || _output_power.size () != _input_power.size ()) {
		return false;
	}
	double const bin = freq / _sample_rate * _signal_size;
	size_t const b = std::min (_input_power.size () - 1, (size_t) std::max (0L, std::lround (bin)));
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
	double const bin = freq / _sample_rate * _impulse_size;
	size_t const b = std::min (_amplitude_db.size () - 1, (size_t) std::lround (bin));
	db = _amplitude_db[b];
	phase = _phase[b];
	return true;
}

void
PluginEqGui::set_range (int row)
{
	_range_combo.set_active (row);
}

void
PluginEqGui::change_db_scale ()
{
	Gtk::TreeModel::iterator i = _range_combo.get_active ();
	if (!i) {
		return;
	}
	_db_min = (*i)[_range_columns.dbMin];
	_db_max = (*i)[_range_columns.dbMax];
	_db_step = (*i)[_range_columns.dbStep];
	_graph_area.queue_draw ();
}

double
PluginEqGui::freq_at (double x, double w) const
{
	/* x = w * log10 (1 + c f / nyquist) / log10 (1 + c) */
	double const nyquist = _sample_rate / 2.0;
	return (pow (10.0, x / w * _log_axis_max) - 1.0) / _log_axis_coeff * nyquist;
}

double
PluginEqGui::x_at (double freq, double w) const
{
	double const nyquist = _sample_rate / 2.0;
	return w * log10 (1.0 + _log_axis_coeff * freq / nyquist) / _log_axis_max;
}

bool
PluginEqGui::analysis_area_mouseover (GdkEventMotion* ev)
{
	_pointer_x = (int) ev->x;
	update_pointer_info (ev->x);
	return true;
}

bool
PluginEqGui::analysis_area_mouseexit (GdkEventCrossing*)
{
	_pointer_x = -1;
	_info_label.set_text ("");
	return false;
}

void
PluginEqGui::update_pointer_info (double x)
{
	float db, ph;
	double const f = freq_at (x, _graph_area.get_allocation ().get_width ());
	if (!response_at (f, db, ph)) {
		return;
	}
	char buf[64];
	if (f >= 1000) {
		snprintf (buf, sizeof (buf), "%.1f kHz: %+.1f dB", f / 1000, db);
	} else {
		snprintf (buf, sizeof (buf), "%.0f Hz: %+.1f dB", f, db);
	}
	std::string text = buf;
	if (_show_phase_button.get_active ()) {
		snprintf (buf, sizeof (buf), ", %.0f\u00b0", ph * 180 / M_PI);
		text += buf;
	}
	_info_label.set_text (text);
}

bool
PluginEqGui::expose_analysis_area (GdkEventExpose* ev)
{
	Gtk::Allocation const a = _graph_area.get_allocation ();
	double const w = a.get_width (), h = a.get_height ();
	cairo_t* cr = gdk_cairo_create (_graph_area.get_window ()->gobj ());
	cairo_rectangle (cr, ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cairo_clip (cr);
	cairo_set_source_rgb (cr, 0, 0, 0);
	cairo_paint (cr);

	auto y_of = [&] (double db) { return h - (db - _db_min) / (_db_max - _db_min) * h; };
	/* grids: dB steps, and the decades of the frequency axis */
	cairo_set_line_width (cr, 1);
	for (float db = _db_min; db <= _db_max + 1e-3; db += _db_step) {
		double const y = floor (y_of (db)) + .5;
		cairo_set_source_rgba (cr, .4, .4, .4, db == 0 ? 1.0 : .5);
		cairo_move_to (cr, 0, y);
		cairo_line_to (cr, w, y);
		cairo_stroke (cr);
	}
	for (double f : { 100.0, 1000.0, 10000.0 }) {
		double const x = floor (x_at (f, w)) + .5;
		cairo_set_source_rgba (cr, .4, .4, .4, .7);
		cairo_move_to (cr, x, 0);
		cairo_line_to (cr, x, h);
		cairo_stroke (cr);
	}
	if (!_amplitude_db.empty ()) {
		cairo_set_source_rgb (cr, .3, .9, .3);
		cairo_set_line_width (cr, 1.5);
		for (int x = 0; x < (int) w; ++x) {
			float db, ph;
			response_at (freq_at (x, w), db, ph);
			double const y = std::max (0.0, std::min (h, y_of (db)));
			x == 0 ? cairo_move_to (cr, x, y) : cairo_line_to (cr, x, y);
		}
		cairo_stroke (cr);
		if (_show_phase_button.get_active ()) {
			cairo_set_source_rgb (cr, .9, .6, .2);
			cairo_set_line_width (cr, 1);
			for (int x = 0; x < (int) w; ++x) {
				float db, ph;
				response_at (freq_at (x, w), db, ph);
				double const y = h * .5 - ph / M_PI * h * .5;
				x == 0 ? cairo_move_to (cr, x, y) : cairo_line_to (cr, x, y);
			}
			cairo_stroke (cr);
		}
	}
	float live;
	if (live_level_at (1000, live)) {
		cairo_set_source_rgb (cr, 0, 1, 0);
		cairo_set_line_width (cr, 1.5);
		for (int x = 0; x < (int) w; ++x) {
			live_level_at (freq_at (x, w), live);
			double const y = std::max (0.0, std::min (h, y_of (live)));
			x == 0 ? cairo_move_to (cr, x, y) : cairo_line_to (cr, x, y);
		}
		cairo_stroke (cr);
	}
	cairo_destroy (cr);
	return true;
}
