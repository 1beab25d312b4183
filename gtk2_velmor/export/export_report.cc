#include <cmath>
#include <cstdio>

#include <gtkmm/stock.h>

#include "velmor/export/export_status.h"

#include "config/i18n.h"

#include "export/export_report.h"

namespace {

std::string
db (float v, bool valid = true, char const* unit = "dB")
{
	if (!valid || v <= -200.f || !std::isfinite (v)) {
		return "-";
	}
	char buf[32];
	snprintf (buf, sizeof (buf), "%.1f %s", v, unit);
	return buf;
}

std::string
peak_db (float lin)
{
	if (lin <= 0.f) {
		return "-inf dBFS";
	}
	return db (20.f * std::log10 (lin), true, "dBFS");
}

} // namespace

ExportReport::ExportReport (std::string const& title, AnalysisResults const& results)
	: VelmorDialog (title, true)
{
	_model = Gtk::ListStore::create (_columns);
	for (auto const& r : results) {
		VELMOR::ExportAnalysis const& a = *r.second;
		Gtk::TreeModel::Row row = *_model->append ();
		row[_columns.name] = r.first;
		row[_columns.integrated] = db (a.integrated_loudness, a.loudness_valid, "LUFS");
		row[_columns.range] = db (a.loudness_range_lu, a.loudness_valid, "LU");
		row[_columns.momentary] = db (a.max_momentary, a.loudness_valid, "LUFS");
		row[_columns.short_term] = db (a.max_short_term, a.loudness_valid, "LUFS");
		row[_columns.peak] = peak_db (a.peak_level);
		row[_columns.true_peak] = a.true_peak_valid ? peak_db (a.true_peak_level) : "-";
	}
	_view.set_model (_model);
	_view.append_column (_("Name"), _columns.name);
	_view.append_column (_("Integrated"), _columns.integrated);
	_view.append_column (_("Range"), _columns.range);
	_view.append_column (_("Max Momentary"), _columns.momentary);
	_view.append_column (_("Max Short-term"), _columns.short_term);
	_view.append_column (_("Peak"), _columns.peak);
	_view.append_column (_("True Peak"), _columns.true_peak);
	get_vbox ()->pack_start (_view, true, true, 4);
	add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_CLOSE);
	show_all_children ();
}

ExportReport::ExportReport (VELMOR::Session*, std::shared_ptr<VELMOR::ExportStatus> status)
	: ExportReport (_("Export Report/Analysis"), status ? status->result_map : AnalysisResults ())
{
}

std::vector<std::vector<std::string>>
ExportReport::rows () const
{
	std::vector<std::vector<std::string>> out;
	for (Gtk::TreeModel::Row const& r : _model->children ()) {
		out.push_back ({ r[_columns.name], r[_columns.integrated], r[_columns.range], r[_columns.momentary], r[_columns.short_term],
		                 r[_columns.peak], r[_columns.true_peak] });
	}
	return out;
}
