#pragma once

/* The report of an analysis (loudness of regions or ranges): one line per
 * analysed item with its integrated loudness, loudness range, maximum
 * momentary and short-term loudness, sample and true peak. */

#include <map>
#include <memory>
#include <string>

#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include "audiographer/export_analysis.h"

#include "config/velmor_dialog.h"

namespace VELMOR {
class Session;
class ExportStatus;
}

class ExportReport : public VelmorDialog
{
public:
	typedef std::map<std::string, VELMOR::ExportAnalysisPtr> AnalysisResults;

	ExportReport (std::string const& title, AnalysisResults const&);
	/* the report after an export: "Export Report/Analysis", from the status's results */
	ExportReport (VELMOR::Session*, std::shared_ptr<VELMOR::ExportStatus>);

	/* the shown lines, as the user reads them (for tests and copy) */
	std::vector<std::vector<std::string>> rows () const;

private:
	struct Columns : public Gtk::TreeModelColumnRecord {
		Columns ()
		{
			add (name);
			add (integrated);
			add (range);
			add (momentary);
			add (short_term);
			add (peak);
			add (true_peak);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> integrated;
		Gtk::TreeModelColumn<std::string> range;
		Gtk::TreeModelColumn<std::string> momentary;
		Gtk::TreeModelColumn<std::string> short_term;
		Gtk::TreeModelColumn<std::string> peak;
		Gtk::TreeModelColumn<std::string> true_peak;
	};
	Columns _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _view;
};
