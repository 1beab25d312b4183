#pragma once

/* The report of an analysis (exported files, or regions and ranges): one
 * page per analysed item with its figures (sample and true peak,
 * normalisation gain, integrated loudness, loudness range, maximum
 * short-term and momentary loudness), the short-term loudness histogram,
 * every channel's waveform (log-scale and rectified views for all pages),
 * a time axis, the spectrogram with its legend, the loudness over time and
 * the conformity with the loudness presets. For files, the page names the
 * file, its format, channels, rate, length and timecode, opens its folder,
 * plays the file through the session's auditioner (Play and Stop, a
 * playhead over the page's graphs, a click in them seeks), and, with the
 * option "save-export-analysis-image", writes the page as a PNG beside the
 * file (asking before it replaces one). */

#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <cairomm/surface.h>
#include <gtkmm/button.h>
#include <gtkmm/notebook.h>
#include <gtkmm/togglebutton.h>

#include "zelt/signals.h"

#include "audiographer/export_analysis.h"

#include "windows/velmor_dialog.h"

namespace VELMOR {
class Session;
class ExportStatus;
}

class CimgPlayheadArea;
class CimgWaveArea;

// Made by the export dialog and the loudness and region analysis commands and
// run modally; GUI thread only (the auditioner's progress reaches it through
// the GUI loop).
class ExportReport : public VelmorDialog
{
public:
	typedef std::map<std::string, VELMOR::ExportAnalysisPtr> AnalysisResults;

	// the report of results by file or item name; no file to play or open
	ExportReport (std::string const& title, AnalysisResults const&);
	/* the report after an export: "Export Report/Analysis", from the status's results, with files */
	ExportReport (VELMOR::Session*, std::shared_ptr<VELMOR::ExportStatus>);

	/* until closed; other responses keep it up */
	// (the audition is stopped at the end); always RESPONSE_CLOSE
	int run ();

	/* the figures of each page, as the user reads them: name, integrated,
	 * range, max momentary, max short-term, peak, true peak */
	std::vector<std::vector<std::string>> rows () const;

	/* for tests */
	Gtk::Notebook& notebook () { return _pages; }
	std::vector<CimgWaveArea*> const& waves () const { return _waves; }
	std::vector<Gtk::ToggleButton*> const& logscale_buttons () const { return _log_buttons; }
	std::vector<Gtk::ToggleButton*> const& rectified_buttons () const { return _rect_buttons; }
	/* the analysis images written (or left as they were) */
	std::vector<std::string> const& images () const { return _images; }
	/* the header lines of each page's analysis image: caption and value, in
	 * the order they were drawn */
	std::vector<std::vector<std::pair<std::string, std::string>>> const& image_headers () const { return _image_headers; }
	Gtk::Button* play_button () const { return _play_button; }
	Gtk::Button* stop_button () const { return _stop_button; }
	int audition_page () const { return _audition_page; }
	std::list<CimgPlayheadArea*> const& playheads (int page) { return _timeline[page]; }
	/* whether the tab of a page shows that it plays */
	bool tab_shows_playing (int page);

	// plays the shown page's file through the session's auditioner (one at a
	// time); stop cancels the audition and hides the playheads
	void play_audition ();
	void stop_audition ();

	/* where a file's analysis image goes: beside it, its last extension .png */
	static std::string image_path (std::string const& file);

private:
	// the pages, one per result; with_file adds the file rows, play buttons and images
	void init (AnalysisResults const&, bool with_file);
	// the file manager on the file's folder
	void open_folder (std::string const& path);
	void on_logscale_toggled (Gtk::ToggleButton*);
	void on_rectivied_toggled (Gtk::ToggleButton*);
	// another page shown: the playing page's playheads are hidden meanwhile
	void on_switch_page (GtkNotebookPage*, guint);
	// the page's image as PNG beside the file; an existing image is replaced only
	// when the user agrees (modal question)
	void write_image (Cairo::RefPtr<Cairo::ImageSurface>, std::string const& file);
	void audition (std::string const& path, unsigned channels, int page);
	void audition_active (bool);
	// samples; moves the playheads of the playing page
	void audition_progress (int64_t position, int64_t length);
	// a click in a page's graphs: the audition goes to that fraction of the file
	void audition_seek (int page, float fraction);
	Gtk::Widget* tab_child (int page);
	void tab_icon (int page, bool shown);

	// What a page auditions: the file and its channel count.
	struct ReportAuditionInfo {
		std::string path;
		unsigned channels;
	};

	Gtk::Notebook _pages;
	// the session whose auditioner plays the files (null: nothing plays)
	VELMOR::Session* _session_ptr;
	Gtk::Button* _stop_button;
	Gtk::Button* _play_button;
	ZELT::ScopedConnectionList _auditioner_connections;
	// the playable file of each page, by page index
	std::map<int, ReportAuditionInfo> _files;
	std::map<int, std::list<CimgPlayheadArea*>> _timeline;
	std::vector<CimgWaveArea*> _waves;
	std::vector<Gtk::ToggleButton*> _log_buttons;
	std::vector<Gtk::ToggleButton*> _rect_buttons;
	std::vector<std::vector<std::string>> _rows;
	std::vector<std::string> _images;
	std::vector<std::vector<std::pair<std::string, std::string>>> _image_headers;
	// the page playing (-1: none), and the page shown
	int _audition_page;
	int _current_page;
};
