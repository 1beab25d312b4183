#pragma once

/* The quick export: the session's mix in one step with an export preset, over
 * the time selection, the session range or a range marker, into the
 * session's export folder; then, if asked, that folder is opened. In its
 * surround mode it is the export of the surround master as one ADM
 * broadcast-wave file, offered only when the engine can write one. */

#include <string>

#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/table.h>
#include <gtkmm/treemodel.h>

#include "velmor/export/simple_export.h"

#include "windows/velmor_dialog.h"
#include "export/export_preset_selector.h"

class PublicEditor;
class XMLNode;

/* the dialog's session handle and the export's are two: both are given the session */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winaccessible-base"
// Made on the stack by the editor's quick export actions and run modally; GUI
// thread only. The export runs in the engine; the dialog polls its progress.
class SimpleExportDialog : public VelmorDialog, virtual public VELMOR::SimpleExport
{
public:
	SimpleExportDialog (PublicEditor&, bool surround);
	~SimpleExportDialog () override;

	// lists the ranges of the session (nothing can be exported without one)
	void set_session (VELMOR::Session*) override;

	/* the Export button's handler: exports the chosen range with the preset */
	void start_export ();
	/* the cancel button's handler: stops a running export, else closes */
	void close_dialog ();
	/* the progress bar during an export (every 100 ms) */
	bool progress_timeout ();
	/* Export is possible exactly when a preset with all of its formats is loaded
	 * (the immersive export writes ADM BWF whatever the preset) */
	void check_manager ();

	/* "QuickExport": the preset and the choice after the export */
	// (PresetUUID, PostExport); the caller owns the node
	XMLNode* get_state () const;
	void set_state (XMLNode const&);

	// shows why nothing can be exported, and disables Export and the range choice
	void set_error (std::string const&);

	/* what the dialog shows (tests, and the program's scripting) */
	bool surround () const { return _surround; }
	Gtk::Label& error_label () { return _error_label; }
	Gtk::ProgressBar& progress_bar () { return _progress_bar; }
	Gtk::Button* export_button () const { return _export_button; }
	Gtk::Button* cancel_button () const { return _cancel_button; }
	Gtk::ComboBox& range_combo () { return _range_combo; }
	Gtk::ComboBoxText& post_export_combo () { return _post_export_combo; }
	ExportPresetSelector& preset_selector () { return _preset_selector; }
	/* the rows of the range list: label, file name, start and end in samples */
	struct Range {
		std::string label;
		std::string name;
		VELMOR::samplepos_t start;
		VELMOR::samplepos_t end;
	};
	// the ranges offered: the time selection, the session range and each named range marker
	std::vector<Range> ranges () const;

private:
	/* the immersive export's checks of the range's timecode and the path of
	 * its file ("<name>-adm.wav" in the export folder); false when refused */
	bool prepare_surround_export (std::string name, VELMOR::samplepos_t end);
	/* the sample of a timecode (no offset) at the session's frame rate */
	VELMOR::samplepos_t timecode_sample (uint32_t hours, uint32_t minutes, uint32_t seconds) const;

	// The range list's columns, as Range: label, file name, start and end
	// in samples.
	struct RangeColumns : public Gtk::TreeModel::ColumnRecord {
		RangeColumns ()
		{
			add (label);
			add (name);
			add (start);
			add (end);
		}
		Gtk::TreeModelColumn<std::string> label;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<int64_t> start;
		Gtk::TreeModelColumn<int64_t> end;
	};

	PublicEditor& _editor;
	ExportPresetSelector _preset_selector;
	Gtk::Button* _cancel_button;
	Gtk::Button* _export_button;
	Gtk::ComboBox _range_combo;
	// what happens after the export (open the folder or not), kept in the state
	Gtk::ComboBoxText _post_export_combo;
	Gtk::Label _error_label;
	Gtk::ProgressBar _progress_bar;
	bool _surround;
	RangeColumns _range_cols;
	Glib::RefPtr<Gtk::ListStore> _range_list;
	sigc::connection _progress_connection;
	sigc::connection _preset_connection;

	// closing the window during an export stops the export and keeps the dialog
	bool delete_while_exporting (GdkEventAny*);
	void append_range (std::string const& label, std::string const& name, VELMOR::samplepos_t start, VELMOR::samplepos_t end);
};
#pragma GCC diagnostic pop
