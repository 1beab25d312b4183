/* Tempo from a stretch of the timeline that the user says is exactly one
 * bar: a region, or the time selection. The new tempo goes into the tempo
 * map as one undoable tempo-map change, "set tempo from region" or "set
 * tempo from range". */

#include <cmath>

#include "zelt/compose.h"

#include "temporal/tempo.h"
#include "temporal/tempo_map.h"

#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "widgets/dialogs.h"

#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"

#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/context/selection.h"
#include "editing/tempo/tempo_map_change.h"

using Temporal::timepos_t;

void
Editor::set_tempo_from_region ()
{
	const RegionSelection rs = get_regions_from_selection_and_entered ();
	if (!_session || rs.empty ()) {
		return;
	}
	// Only the first region of the selection defines the bar; the others are ignored.
	std::shared_ptr<VELMOR::Region> r = rs.front ()->region ();
	define_one_bar (r->position (), r->end_position (), _("region"));
}

void
Editor::use_range_as_bar ()
{
	timepos_t start, end;
	if (!_session || !get_edit_op_range (start, end)) {
		return;
	}
	define_one_bar (start, end, _("range"));
}

// Returns true only when a tempo was set; a missing session, an unusable length and a cancelled
// prompt all return false.
bool
Editor::define_one_bar (timepos_t const& start, timepos_t const& end, std::string const& from)
{
	if (!_session) {
		return false;
	}
	const Temporal::superclock_t length = end.superclocks () - start.superclocks ();
	Temporal::TempoMap::SharedPtr tmap = Temporal::TempoMap::use ();
	Temporal::MeterPoint const& meter = tmap->meter_at (start);
	Temporal::TempoPoint const& tempo = tmap->tempo_at (start);
	// The division below is in whole superclocks: a length of 3 over 4 divisions gives 0, which
	// must be refused because the beat length is a divisor later.
	const int divisions = meter.divisions_per_bar ();
	/* a bar of no length, or a meter of no beats, has no tempo */
	if (length <= 0 || divisions <= 0 || length / divisions <= 0) {
		VelmorMessageDialog msg (_("A bar needs a length: select a region or a range longer than nothing."));
		// When define_bar_answer is set it replaces the dialogs: it is called with -1 to report
		// the refusal and with 0 to get a choice.
		if (define_bar_answer) {
			define_bar_answer (-1);
		} else {
			msg.run ();
		}
		return false;
	}
	bool global = false;
	// The question is put only while the map has a single tempo and a single meter; otherwise the
	// tempo goes in at `start` without asking.
	if (tmap->n_tempos () == 1 && tmap->n_meters () == 1) {
		int answer;
		if (define_bar_answer) {
			answer = define_bar_answer (0);
		} else {
			std::vector<std::string> choices { _("Cancel"), _("Add new marker"), _("Set global tempo") };
			VelmorWidgets::Choice prompt (_("Define one bar"), _("Do you want to set the global tempo or add a new tempo marker?"), choices, 2);
			answer = prompt.run ();
		}
		if (answer == 0) {
			return false;
		}
		// Answers are indices into `choices`: 0 cancels, 1 adds a marker, 2 sets the global tempo.
		global = answer == 2;
	}
	const int note_type = tempo.note_type ();
	const Temporal::superclock_t end_spnt = tempo.end_superclocks_per_note_type ();
	const bool at_start = tempo.sclock () == start.superclocks ();
	const Temporal::superclock_t beat = length / divisions;
	// A bar of two seconds with four divisions has beats of half a second, which gives 60 / 0.5 =
	// 120 per minute.
	const double npm = 60.0 * (double) Temporal::superclock_ticks_per_second () / (double) beat;
	const Temporal::superclock_t spnt = (Temporal::superclock_t) std::llround (60.0 * (double) Temporal::superclock_ticks_per_second () / npm);

	TempoMapChange tmc (*this, ZELT::string_compose (_("set tempo from %1"), from));
	if (global || at_start) {
		// A global tempo is placed at time zero, wherever the measured stretch begins.
		tmc.map ().set_tempo (Temporal::Tempo (npm, npm, spnt, end_spnt, note_type), global ? timepos_t::from_superclock (0) : start);
	} else {
		tmc.map ().set_tempo (Temporal::Tempo (npm, npm, spnt, spnt, note_type), start);
	}
	return true;
}
