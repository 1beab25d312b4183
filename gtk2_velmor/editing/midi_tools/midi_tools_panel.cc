/* The MIDI side panel and its three sections. */

#include "zelt/event_loop.h"

#include "velmor/media/midi_region.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/midi_tools/chord_box.h"
#include "editing/midi_tools/midi_tools_panel.h"
#include "editing/midi_tools/quantize_widget.h"
#include "editing/properties/region_editor.h"

// The chord box and the quantize widget are managed, so their expanders free them. The region
// editor starts out null and is made by set_region.
MidiToolsPanel::MidiToolsPanel (EditingContext& ec)
	: Gtk::VBox (false, 0)
	, _chord_box (Gtk::manage (new ChordBox (ec)))
	, _quantize_widget (Gtk::manage (new QuantizeWidget (ec)))
	, _region_editor (0)
	, _chord_expander (_("Chord Editing"), false)
	, _quantize_expander (_("Quantize"), false)
	, _region_expander (_("Region Properties"), false)
{
	_chord_expander.add (*_chord_box);
	_quantize_expander.add (*_quantize_widget);
	pack_start (_chord_expander, false, false, 0);
	pack_start (_quantize_expander, false, false, 0);
	pack_start (_region_expander, false, false, 0);
	set_border_width (12);
	// sigc++ does not track the object a lambda captures, so the connection is kept for the
	// destructor to cut.
	_dpi_connection = UIConfiguration::instance ().DPIReset.connect ([this] () { queue_resize (); });
}

MidiToolsPanel::~MidiToolsPanel ()
{
	_dpi_connection.disconnect ();
	_region_connection.disconnect ();
}

void
MidiToolsPanel::set_region (VELMOR::Session* s, std::shared_ptr<VELMOR::MidiRegion> r)
{
	if (!r) {
		if (_region_editor) {
			// The editor is made with plain new and not managed, so it is taken out of the
			// expander and then deleted here.
			_region_expander.remove ();
			delete _region_editor;
			_region_editor = 0;
			_region_connection.disconnect ();
		}
		return;
	}
	/* the shown region stays until it goes or is taken away */
	if (_region_editor) {
		return;
	}
	_region_editor = new RegionEditor (s, r);
	_region_expander.add (*_region_editor);
	_region_editor->show_all ();
	// The lambda holds no pointer to the region, so this connection does not keep it alive. The
	// empty region passed on takes the branch above that removes the editor.
	r->DropReferences.connect (_region_connection, ZELT::invalidator (*this), [this] () { set_region (0, std::shared_ptr<VELMOR::MidiRegion> ()); },
	                           ZELT::EventLoop::get_event_loop_for_thread ());
}

void
MidiToolsPanel::on_size_request (Gtk::Requisition* req)
{
	/* as wide as the widest section, open or closed */
	int width = 0;
	auto widen = [&width] (Gtk::Widget* w) {
		if (!w) {
			return;
		}
		const int nat = w->size_request ().width;
		if (nat > width) {
			width = nat;
		}
	};
	// Contents are measured directly, since a closed expander does not ask for their width. With
	// contents of 180 and 240 and no region editor, a request of 150 grows to 240; a wider request
	// is left alone.
	widen (_chord_box);
	widen (_quantize_widget);
	widen (_region_editor);
	Gtk::VBox::on_size_request (req);
	if (width > req->width) {
		req->width = width;
	}
}
