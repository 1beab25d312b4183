#pragma once

/* "Spectral Analysis": the averaged spectrum of what is selected in the
 * editor, either the selected ranges on the selected audio tracks (one
 * curve per track, all its channels and ranges together) or the selected
 * audio regions (one curve per region), read from the engine in blocks of
 * the graph's transform size. The curves are listed with a "Show" box each
 * and drawn by the window's `FFTGraph`. The editor makes one and keeps it.
 *
 * GUI thread only. The track-list lock is held while the list is rebuilt
 * (and by the graph while it reads it); the ready flag is false meanwhile,
 * so the rows' change signals do not redraw in the middle of it. */

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/separator.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "zelt/locks.h"

#include "velmor/session/session_handle.h"

#include "export/fft_graph.h"

class FFTResult;

// Made by the editor's "Spectral Analysis" command on first use and owned by
// the editor; analysis runs on the GUI thread when the window is asked to,
// not in the background.
class AnalysisWindow : public Gtk::Window, public VELMOR::SessionHandlePtr
{
public:
	AnalysisWindow ();
	~AnalysisWindow () override;

	/* choose what the next analysis reads; neither starts one */
	void set_rangemode ();
	void set_regionmode ();

	// analyses now what the editor has selected, as the refresh button does;
	// the rows and their results are made anew (under the lock)
	void analyze ();
	void analyze_data (Gtk::Button*);
	/* deletes every row's result and empties the list (the caller holds the lock) */
	void clear_tracklist ();

	// A curve per row: its name, its "Show" box, its colour and its
	// result.
	struct TrackListColumns : public Gtk::TreeModel::ColumnRecord {
		TrackListColumns ()
		{
			add (trackname);
			add (visible);
			add (color);
			add (graph);
		}
		Gtk::TreeModelColumn<std::string> trackname;
		Gtk::TreeModelColumn<bool> visible;
		Gtk::TreeModelColumn<Gdk::Color> color;
		// owned by the row (deleted by clear_tracklist)
		Gtk::TreeModelColumn<FFTResult*> graph;
	};

	/* what the graph reads */
	ZELT::Mutex& track_list_lock () { return _track_list_lock; }
	bool track_list_ready () const { return _track_list_ready; }
	Glib::RefPtr<Gtk::ListStore> track_list_model () const { return _tlmodel; }
	TrackListColumns const& track_list_columns () const { return _tlcols; }

	FFTGraph& graph () { return _fft_graph; }
	Gtk::TreeView& track_list () { return _track_list; }
	Gtk::RadioButton& range_button () { return _source_selection_ranges_rb; }
	Gtk::RadioButton& region_button () { return _source_selection_regions_rb; }
	Gtk::Button& refresh_button () { return _refresh_button; }
	Gtk::CheckButton& show_minmax_button () { return _show_minmax_button; }
	Gtk::CheckButton& show_normalized_button () { return _show_normalized_button; }
	Gtk::CheckButton& show_proportional_button () { return _show_proportional_button; }

private:
	// nothing happens until the next analysis
	void source_selection_changed (Gtk::RadioButton*);
	// the display options into the graph, and a redraw
	void show_minmax_changed ();
	void show_normalized_changed ();
	void show_proportional_changed ();
	// a row's Show box changed: the graph is drawn again (once the list is ready)
	void track_list_row_changed (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&);

	// buf, mix and gain: work buffers of the graph's window size
	void analyze_ranges (float* buf, float* mix, float* gain);
	void analyze_regions (float* buf, float* mix, float* gain);
	// the row takes the result (and owns it)
	void add_row (FFTResult*);

	/* the lock and the list outlive the graph, whose destruction empties the list */
	ZELT::Mutex _track_list_lock;
	bool _track_list_ready = false;
	TrackListColumns _tlcols;
	Glib::RefPtr<Gtk::ListStore> _tlmodel;

	Gtk::HBox _hbox;
	Gtk::VBox _vbox;
	Gtk::TreeView _track_list;
	Gtk::Label _source_selection_label;
	Gtk::RadioButton _source_selection_ranges_rb;
	Gtk::RadioButton _source_selection_regions_rb;
	Gtk::HSeparator _hseparator1;
	Gtk::Button _refresh_button;
	Gtk::CheckButton _show_minmax_button;
	Gtk::CheckButton _show_normalized_button;
	Gtk::CheckButton _show_proportional_button;

	FFTGraph _fft_graph;
};
