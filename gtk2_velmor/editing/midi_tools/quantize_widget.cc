/* The quantize options panel and its dialog. */

#include <cmath>

#include <gtkmm/stock.h>

#include "zedor2ezu/utils.h"

#include "velmor/media/midi_operator.h"

#include "text/i18n.h"
#include "editing/context/editing_context.h"
#include "editing/midi_tools/quantize_widget.h"

using Temporal::Beats;

namespace {

/* the grid entries and their divisions of a beat (0: the editing context's grid) */
struct GridEntry {
	// N_() only marks the text for translation; the translated form is made when grid_strings is
	// filled.
	char const* text;
	int divisions;
};

// grid_strings is built from this table in the same order, and a chosen text is turned back into a
// length by its index, so the two must stay in step. "Main Grid" has to stay first, because both
// combos start on the front entry.
const GridEntry grid_entries[] = {
	{ N_("Main Grid"), 0 },
	{ N_("1/4 Note"), 1 },
	{ N_("1/8 Note"), 2 },
	{ N_("1/16 Note"), 4 },
	{ N_("1/32 Note"), 8 },
	{ N_("1/64 Note"), 16 },
	{ N_("1/128 Note"), 32 },
	{ N_("1/3 (8th triplet)"), 3 },
	{ N_("1/6 (16th triplet)"), 6 },
	{ N_("1/12 (32nd triplet)"), 12 },
	{ N_("1/5 (8th quintuplet)"), 5 },
	{ N_("1/10 (16th quintuplet)"), 10 },
	{ N_("1/20 (32nd quintuplet)"), 20 },
	{ N_("1/7 (8th septuplet)"), 7 },
	{ N_("1/14 (16th septuplet)"), 14 },
	{ N_("1/28 (32nd septuplet)"), 28 },
};

const int64_t ticks_per_beat = Temporal::Beats::PPQN;

} // namespace

// One list shared by every panel and filled by the first one made, so the texts keep the language
// in force at that moment.
std::vector<std::string> QuantizeWidget::grid_strings;

QuantizeWidget::QuantizeWidget (EditingContext& ec)
	: Gtk::Table (5, 2)
	, strength_adjustment (100.0, 0.0, 100.0, 1.0, 10.0, 0.0)
	, strength_spinner (strength_adjustment, 0.0, 0)
	, swing_adjustment (100.0, -250.0, 250.0, 1.0, 10.0, 0.0)
	, swing_spinner (swing_adjustment, 0.0, 0)
	, swing_button (_("Swing"))
	, threshold_adjustment (0.0, -1920.0, 1920.0, 1.0, 10.0, 0.0)
	, threshold_spinner (threshold_adjustment, 0.0, 0)
	, snap_start_button (_("Snap note start"))
	, snap_end_button (_("Snap note end"))
	, _editing_context (ec)
	, strength_label (_("Strength"))
	, threshold_label (_("Threshold (ticks)"))
{
	// Without this check a second panel would append all sixteen entries again.
	if (grid_strings.empty ()) {
		for (GridEntry const& g : grid_entries) {
			grid_strings.push_back (_(g.text));
		}
	}
	Zedor2ezu::set_popdown_strings (start_grid_combo, grid_strings);
	// A combo with no active row returns an empty text, which grid_size_to_musical_time() would
	// take for one beat.
	start_grid_combo.set_active_text (grid_strings.front ());
	Zedor2ezu::set_popdown_strings (end_grid_combo, grid_strings);
	end_grid_combo.set_active_text (grid_strings.front ());

	set_row_spacings (12);
	set_col_spacings (12);
	set_border_width (12);

	threshold_label.set_alignment (0.0, 0.5);
	strength_label.set_alignment (0.0, 0.5);

	const Gtk::AttachOptions both = Gtk::EXPAND | Gtk::FILL;
	attach (snap_start_button, 0, 1, 0, 1, both, both);
	attach (start_grid_combo, 1, 2, 0, 1, both, both);
	attach (snap_end_button, 0, 1, 1, 2, both, both);
	attach (end_grid_combo, 1, 2, 1, 2, both, both);
	attach (threshold_label, 0, 1, 2, 3, both, both);
	attach (threshold_spinner, 1, 2, 2, 3, both, both);
	attach (strength_label, 0, 1, 3, 4, both, both);
	attach (strength_spinner, 1, 2, 3, 4, both, both);
	attach (swing_button, 0, 1, 4, 5, both, both);
	attach (swing_spinner, 1, 2, 4, 5, both, both);

	// An untouched panel quantizes note starts only. The swing spinner already stands at 100, but
	// swing() holds that back until the box is ticked.
	snap_start_button.set_active (true);
	snap_end_button.set_active (false);
	swing_button.set_active (false);
}

Beats
QuantizeWidget::grid_size_to_musical_time (std::string const& txt) const
{
	// Compares translated texts, so the argument must come from grid_strings and not from the
	// table. The second bound keeps the index inside the table, since grid_strings is public and
	// could be changed elsewhere.
	for (size_t i = 0; i < grid_strings.size () && i < sizeof (grid_entries) / sizeof (grid_entries[0]); ++i) {
		if (grid_strings[i] != txt) {
			continue;
		}
		const int d = grid_entries[i].divisions;
		// The zero entry must be dealt with here, before d is used as a divisor below.
		if (d == 0) {
			bool ok = false;
			const Beats b = _editing_context.get_grid_type_as_beats (ok, Temporal::timepos_t (Temporal::BeatTime));
			// A grid without a musical length, or one of zero length, becomes one beat, so a zero
			// grid never reaches the quantize operation.
			return ok && b != Beats () ? b : Beats::ticks (ticks_per_beat);
		}
		// Adding half the divisor rounds to the nearest tick where plain division would cut off.
		// With 1920 ticks to a beat, for example, 28 divisions give 1934 / 28 = 69 for an exact
		// 68.57.
		return Beats::ticks ((ticks_per_beat + d / 2) / d);
	}
	return Beats::ticks (ticks_per_beat);
}

Beats
QuantizeWidget::start_grid_size () const
{
	return grid_size_to_musical_time (start_grid_combo.get_active_text ());
}

Beats
QuantizeWidget::end_grid_size () const
{
	return grid_size_to_musical_time (end_grid_combo.get_active_text ());
}

float
QuantizeWidget::swing () const
{
	return swing_button.get_active () ? (float) swing_adjustment.get_value () : 0.f;
}

// The cast cuts toward zero: 10.7 gives 10 ticks and -10.7 gives -10.
Beats
QuantizeWidget::threshold () const
{
	return Beats::ticks ((int64_t) threshold_adjustment.get_value ());
}

// Reads the widgets at the moment of the call, so later changes to the panel don't reach an
// operation already made. A strength of 50 is passed as 0.5, and a swing of -250 as -2.5.
VELMOR::Quantize*
QuantizeWidget::make_quantize () const
{
	/* the panel counts strength and swing in percent, the operation in
	 * fractions of the full move */
	return new VELMOR::Quantize (snap_start_button.get_active (), snap_end_button.get_active (), start_grid_size (), end_grid_size (),
	                             strength () / 100.f, swing () / 100.f, threshold ());
}

// Only collects settings: neither button builds or applies an operation here. The caller waits for
// RESPONSE_OK and then gets the operation from widget().make_quantize().
QuantizeDialog::QuantizeDialog (Gtk::Window& parent, EditingContext& ec)
	: VelmorDialog (parent, _("Quantize"), false, false)
	, _widget (ec)
{
	get_vbox ()->pack_start (_widget, true, true);
	_widget.show_all ();
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (_("Quantize"), Gtk::RESPONSE_OK);
}
