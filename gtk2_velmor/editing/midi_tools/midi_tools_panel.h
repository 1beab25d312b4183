#pragma once

/* The side panel of MIDI editing: "Chord Editing" (the chord tool),
 * "Quantize" (the quantize options) and "Region Properties" (the panel of
 * one MIDI region: the first handed in while the section was empty, until
 * it goes away or an empty region is handed in). GUI thread. */

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/expander.h>

#include "zelt/signals.h"

namespace VELMOR {
class MidiRegion;
class Session;
}

class ChordBox;
class EditingContext;
class QuantizeWidget;
class RegionEditor;

/* One in the editor's side pane (managed there) and one per piano roll
 * window, which deletes it. */
class MidiToolsPanel : public Gtk::VBox
{
public:
	explicit MidiToolsPanel (EditingContext&);
	~MidiToolsPanel () override;

	void set_region (VELMOR::Session*, std::shared_ptr<VELMOR::MidiRegion>);

	ChordBox& chord_box () const { return *_chord_box; }
	QuantizeWidget& quantize_widget () const { return *_quantize_widget; }
	/* the shown region's panel, or null */
	RegionEditor* region_editor () const { return _region_editor; }

	Gtk::Expander& chord_expander () { return _chord_expander; }
	Gtk::Expander& quantize_expander () { return _quantize_expander; }
	Gtk::Expander& region_expander () { return _region_expander; }

protected:
	void on_size_request (Gtk::Requisition*) override;

private:
	ChordBox* _chord_box;
	QuantizeWidget* _quantize_widget;
	RegionEditor* _region_editor;
	Gtk::Expander _chord_expander;
	Gtk::Expander _quantize_expander;
	Gtk::Expander _region_expander;
	ZELT::ScopedConnection _region_connection;
	sigc::connection _dpi_connection;
};
