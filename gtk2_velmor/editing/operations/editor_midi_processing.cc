/* MIDI regions given sources of their own ("unlink"), and split into one
 * region per MIDI channel ("de-interlace"); each one undo step. */

#include <algorithm>

#include "zelt/compose.h"
#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include <gtkmm/stock.h>

#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "text/i18n.h"

#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi_tools/patch_change_dialog.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

namespace {

// Gives MIDI regions new sources or splits them by channel by putting new regions in their place
// in the playlists, and passes patch changes and the event list on to the region views. Both
// unlink commands clone a region into a new source and record the playlist's diff; they open the
// undo step with the first copy that succeeds, so a run in which every copy fails leaves none.
// De-interlacing lets the session do the replacing and records the playlist's whole state from
// before and after.
std::vector<std::shared_ptr<VELMOR::MidiRegion>>
midi_regions_of (std::vector<RegionView*> const& views)
{
	std::vector<std::shared_ptr<VELMOR::MidiRegion>> v;
	for (RegionView* rv : views) {
		if (std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (rv->region ())) {
			v.push_back (mr);
		}
	}
	return v;
}

// The tree takes ownership of its root, so it is given a copy and the caller keeps `n`. As text,
// two states can be compared whole.
std::string
xml_text (XMLNode const& n)
{
	XMLTree t;
	t.set_root (new XMLNode (n));
	return t.write_buffer ();
}

} // namespace

void
Editor::fork_regions_from_unselected ()
{
	const std::vector<std::shared_ptr<VELMOR::MidiRegion>> regions = midi_regions_of (processing_region_views ());
	if (!_session || regions.empty ()) {
		return;
	}
	/* the sources the selected regions use, each once, in order */
	std::vector<std::shared_ptr<VELMOR::MidiSource>> sources;
	std::vector<std::shared_ptr<VELMOR::Playlist>> playlists;
	for (std::shared_ptr<VELMOR::MidiRegion> const& mr : regions) {
		std::shared_ptr<VELMOR::MidiSource> s = mr->midi_source (0);
		if (s && std::find (sources.begin (), sources.end (), s) == sources.end ()) {
			sources.push_back (s);
		}
		std::shared_ptr<VELMOR::Playlist> pl = mr->playlist ();
		if (pl && std::find (playlists.begin (), playlists.end (), pl) == playlists.end ()) {
			// Done once per playlist, when it is first met: the diff taken at the end then covers
			// all its replaced regions. From here on there must be no early return, as each freeze
			// needs its thaw below.
			pl->clear_changes ();
			pl->freeze ();
			playlists.push_back (pl);
		}
	}
	bool opened = false;
	for (std::shared_ptr<VELMOR::MidiSource> const& s : sources) {
		// One new source serves all selected regions that shared the old one. With A and B on one
		// source and C on another, two sources are made, and the copies of A and B stay linked to
		// each other. It is created at the first region that needs it, so a source whose regions
		// have no playlist gets none.
		std::shared_ptr<VELMOR::MidiSource> ns;
		for (std::shared_ptr<VELMOR::MidiRegion> const& mr : regions) {
			if (mr->midi_source (0) != s || !mr->playlist ()) {
				continue;
			}
			if (!ns) {
				ns = _session->create_midi_source_for_session (s->name ());
			}
			std::shared_ptr<VELMOR::MidiRegion> copy = ns ? mr->clone (ns) : std::shared_ptr<VELMOR::MidiRegion> ();
			if (!copy) {
				ZELT::error << ZELT::string_compose (_("Could not unlink %1"), mr->name ()) << ZELT::endmsg;
				continue;
			}
			if (!opened) {
				_session->begin_reversible_command (_("Unlink from unselected"));
				opened = true;
			}
			copy->set_name (mr->name () + "-unlinked-region");
			mr->playlist ()->replace_region (mr, copy, mr->position ());
		}
	}
	// All the playlists are thawed, whether or not a copy was made; the diff is taken after the
	// thaw.
	for (std::shared_ptr<VELMOR::Playlist> const& pl : playlists) {
		pl->thaw ();
		if (opened) {
			_session->add_command (new ZELT::StatefulDiffCommand (pl));
		}
	}
	if (opened) {
		_session->commit_reversible_command ();
	}
}

// Here each region gets a source of its own, named by way of its track, so the copies are not
// linked even to each other. A region that is not MIDI or has no playlist is passed over silently;
// a row without a track leads to the error message.
void
Editor::fork_selected_regions ()
{
	const std::vector<RegionView*> views = processing_region_views ();
	if (!_session || views.empty ()) {
		return;
	}
	bool opened = false;
	for (RegionView* rv : views) {
		std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (rv->region ());
		std::shared_ptr<VELMOR::Playlist> pl = mr ? mr->playlist () : std::shared_ptr<VELMOR::Playlist> ();
		if (!pl) {
			continue;
		}
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
		std::shared_ptr<VELMOR::Track> track = rtv ? rtv->track () : std::shared_ptr<VELMOR::Track> ();
		std::shared_ptr<VELMOR::MidiSource> ns = track ? _session->create_midi_source_by_stealing_name (track) : std::shared_ptr<VELMOR::MidiSource> ();
		std::shared_ptr<VELMOR::MidiRegion> copy = ns ? mr->clone (ns) : std::shared_ptr<VELMOR::MidiRegion> ();
		if (!copy) {
			ZELT::error << ZELT::string_compose (_("Could not unlink %1"), mr->name ()) << ZELT::endmsg;
			continue;
		}
		if (!opened) {
			_session->begin_reversible_command (_("Fork Region(s)"));
			opened = true;
		}
		// Cleared for each region, so two regions in one playlist give two commands, each holding
		// only its own replacement.
		pl->clear_changes ();
		pl->replace_region (mr, copy, mr->position ());
		_session->add_command (new ZELT::StatefulDiffCommand (pl));
	}
	if (opened) {
		_session->commit_reversible_command ();
	}
}

void
Editor::deinterlace_midi_regions (std::vector<std::shared_ptr<VELMOR::MidiRegion>> const& regions)
{
	if (!_session) {
		return;
	}
	_session->begin_reversible_command (_("de-interlace midi"));
	for (std::shared_ptr<VELMOR::MidiRegion> const& mr : regions) {
		std::shared_ptr<VELMOR::Playlist> pl = mr->playlist ();
		if (!pl) {
			continue;
		}
		// The session does the replacing, so the whole playlist state is kept from both sides. The
		// two trees belong to this loop until the command takes them; when they are equal they are
		// deleted here.
		XMLNode& before = pl->get_state ();
		/* the channels' regions take the place of the region (one channel: nothing to do) */
		_session->deinterlace_midi_region (mr);
		XMLNode& after = pl->get_state ();
		if (xml_text (before) == xml_text (after)) {
			delete &before;
			delete &after;
			continue;
		}
		_session->add_command (new ZELT::MementoCommand<VELMOR::Playlist> (*pl, &before, &after));
	}
	/* nothing de-interlaced leaves no undo step */
	_session->commit_reversible_command ();
}

void
Editor::deinterlace_selected_midi_regions ()
{
	if (_session) {
		deinterlace_midi_regions (midi_regions_of (processing_region_views ()));
	}
}

void
Editor::show_midi_list_editor ()
{
	// Goes by the selection alone: a region that is merely under the pointer gets no list editor.
	for (RegionView* rv : selection->regions) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			mrv->show_list_editor ();
		}
	}
}

void
Editor::insert_patch_change (bool from_context)
{
	const std::vector<RegionView*> views = processing_region_views ();
	if (!_session || views.empty ()) {
		return;
	}
	// The first region's instrument supplies the dialog's patch names, so the command stops when
	// that region is not MIDI, even if later ones are.
	MidiRegionView* first = dynamic_cast<MidiRegionView*> (views.front ());
	VELMOR::InstrumentInfo* info = first ? first->instrument_info () : nullptr;
	if (!info) {
		return;
	}
	const Temporal::timepos_t pos = _get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, from_context, false);
	/* channel 0, program 0, bank 0 to start with: shown as channel 1, program 1 */
	const Noktal::PatchChange<Temporal::Beats> empty (Temporal::Beats (), 0, 0, 0);
	PatchChangeDialog d (_session, empty, *info, Gtk::StockID (Gtk::Stock::ADD), false, true);
	if (d.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	const Noktal::PatchChange<Temporal::Beats> patch = d.patch ();
	for (RegionView* rv : views) {
		MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv);
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		/* the regions that hold the edit position, their last sample (or tick) included */
		if (!mrv || pos < r->position () || r->end () < pos) {
			continue;
		}
		// The patch goes in at a distance from the region's start: with the edit position at 10, a
		// region beginning at 8 gets it at 2. Each region holding the position receives the same
		// patch.
		mrv->add_patch_change (r->position ().distance (pos), patch);
	}
}
