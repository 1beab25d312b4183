/* Quantizing the notes of MIDI regions with the settings asked for in the
 * quantize dialog, and the editor's forwarding of chord edits to the
 * selected MIDI regions. */

#include <vector>

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_operator.h"
#include "velmor/media/midi_region.h"
#include "velmor/session/session.h"

#include "temporal/tempo_map.h"

#include "canvas/canvas.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"

#include "editing/context/editing_context.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/notes/midi_view.h"
#include "editing/midi_tools/quantize_widget.h"
#include "editing/context/selection.h"

using Temporal::Beats;

VELMOR::Quantize*
EditingContext::get_quantize_op ()
{
	/* over the window the user works in (the one with the keyboard focus:
	 * a piano roll's window, say, when its keys ask), else the one that
	 * shows this context, else the program's */
	Gtk::Window* parent = 0;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (w->get_visible () && w->property_is_active () && w != _quantize_dialog.get ()) {
			parent = w;
			break;
		}
	}
	if (!parent) {
		if (VelmorCanvas::GtkCanvas* c = get_canvas ()) {
			parent = dynamic_cast<Gtk::Window*> (c->get_toplevel ());
		}
	}
	if (!parent && VELMOR_UI::theVelmorUI) {
		parent = &VELMOR_UI::theVelmorUI->main_window_ref ();
	}
	if (!parent) {
		return 0;
	}
	if (!_quantize_dialog) {
		/* kept: the settings stay for the next quantize */
		_quantize_dialog.reset (new QuantizeDialog (*parent, *this));
	}
	/* modal: a dialog behind the window in use (or behind another of the
	 * program's windows, where a window manager does not raise the one
	 * whose menu asked) would hold the keyboard out of sight */
	_quantize_dialog->set_transient_for (*parent);
	_quantize_dialog->set_keep_above (true);
	_quantize_dialog->present ();
	const int r = _quantize_dialog->run ();
	_quantize_dialog->hide ();
	if (r != Gtk::RESPONSE_OK) {
		return 0;
	}
	Temporal::TempoMap::SharedPtr tmap (Temporal::TempoMap::use ());
	return _quantize_dialog->widget ().make_quantize ();
}

VELMOR::MidiOperator*
EditingContext::get_strum_op (bool forward, bool fine)
{
	return new VELMOR::Strum (forward, fine);
}

void
EditingContext::quantize_region ()
{
	if (!_session) {
		return;
	}
	std::vector<MidiView*> views;
	for (RegionView* rv : get_regions_from_selection_and_entered ()) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			views.push_back (mrv);
		}
	}
	quantize_regions (views);
}

RegionSelection
EditingContext::get_regions_from_selection_and_entered () const
{
	return selection->regions;
}

void
EditingContext::quantize_regions (std::vector<MidiView*> const& views)
{
	if (views.empty () || !_session) {
		return;
	}
	std::unique_ptr<VELMOR::Quantize> op (get_quantize_op ());
	if (!op || (!op->snap_start () && !op->snap_end ())) {
		return;
	}
	/* every note of each region, whatever is selected in it; regions that
	 * share their notes are quantized once */
	apply_midi_note_edit_op_no_selection (*op, views);
}

/* ---- chords */

void
Editor::replace_chord (std::vector<int> const& notes)
{
	for (RegionView* rv : selection->regions) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			mrv->replace_chord (notes);
		}
	}
}

void
Editor::drop_selected_chord (std::vector<int> const& notes)
{
	for (RegionView* rv : selection->regions) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			mrv->drop_selected_chord (notes);
		}
	}
}

void
Editor::invert_selected_chord (bool up)
{
	for (RegionView* rv : selection->regions) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			mrv->invert_selected_chord (up);
		}
	}
}
