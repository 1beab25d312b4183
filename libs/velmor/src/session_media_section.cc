/* Section operations: time ranges cut, copied, inserted or deleted across
 * every track's playlist and the markers. */

#include "zelt/memento_command.h"
#include "zelt/xml.h"

#include "velmor/location.h"
#include "velmor/playlist.h"
#include "velmor/route.h"
#include "velmor/session.h"
#include "velmor/track.h"

using namespace VELMOR;
using namespace Temporal;

void
Session::cut_copy_section (timepos_t const& start, timepos_t const& end, timepos_t const& to, SectionOperation op)
{
	if (end <= start) {
		return;
	}
	const timecnt_t len = start.distance (end);
	// Both ends count as inside: a range from 10 to 20 pasted at 20 would, once cut, land at 10
	// again.
	if (op == CutPaste && to >= start && to <= end) {
		return; /* into itself: nothing moves */
	}

	std::vector<std::shared_ptr<Playlist>> pls;
	std::shared_ptr<RouteList> tracks = get_tracks ();
	for (auto const& r : *tracks) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		// Tracks may share a playlist; it is listed once, or its material would be moved once for
		// each of them.
		if (t && t->playlist () && std::find (pls.begin (), pls.end (), t->playlist ()) == pls.end ()) {
			pls.push_back (t->playlist ());
		}
	}

	const char* names[] = { "copy section", "cut section", "insert section", "delete section" };
	// Begun after both early returns, so no command is left open by them.
	begin_reversible_command (names[op < 4 ? op : 0]);

	for (auto const& pl : pls) {
		// Earlier changes are dropped so that the diff taken after the thaw holds this operation
		// alone.
		pl->clear_changes ();
		pl->clear_owned_changes ();
		pl->freeze ();
		std::shared_ptr<Playlist> piece;
		timepos_t dest = to;
		switch (op) {
		case CopyPaste:
			// Copied before the gap opens, since a destination inside or ahead of the range would
			// shift the source.
			piece = pl->copy (start, len, true);
			break;
		case CutPaste:
		case Delete:
			pl->split (start);
			pl->split (end);
			piece = pl->cut (start, len, true);
			pl->shift (end, -len, false, false);
			// Closing the gap has pulled later material back by len: for 10 to 20 pasted at 30,
			// the destination is now 20.
			if (op == CutPaste && to > end) {
				dest = to.earlier (len);
			}
			break;
		case Insert:
			break;
		}
		if (op != Delete) {
			/* open the gap at the destination */
			pl->split (dest);
			// With the split made first, a region lying across dest keeps its earlier part in
			// place and only the rest moves.
			pl->shift (dest, len, false, false);
			if (piece && op != Insert) {
				pl->paste (piece, dest, 1);
			}
		}
		pl->thaw ();
		pl->rdiff_and_add_command (this);
	}

	/* the markers follow the material */
	if (Locations* locs = locations ()) {
		XMLNode* before = &locs->get_state ();
		switch (op) {
		case CopyPaste:
		case Insert:
			locs->ripple (to, len, false);
			break;
		case Delete:
			locs->ripple (end, -len, false);
			break;
		case CutPaste:
			locs->ripple (end, -len, false);
			// The same correction as for the playlists, so that markers and regions open their gap
			// at one place.
			locs->ripple (to > end ? to.earlier (len) : to, len, false);
			break;
		}
		XMLNode* after = &locs->get_state ();
		add_command (new ZELT::MementoCommand<Locations> (*locs, before, after));
	}
	commit_reversible_command ();
}
