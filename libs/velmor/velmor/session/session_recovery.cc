/* What a crash leaves and what the next load takes back: the pending state
 * (the session as it stood, written beside its state file by the periodic
 * safety backup and while recording) and in it the takes that were still
 * being recorded, which the load puts back in their playlists. */

#include <unistd.h>

#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/media/disk_io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

using namespace VELMOR;

void
Session::remove_pending_capture_state ()
{
	const std::string p = path_join (_path, legalize_for_path (_current_snapshot_name) + pending_suffix);
	if (file_exists (p)) {
		unlink (p.c_str ());
	}
}

void
Session::capture_state_changed ()
{
	_capture_state_due = true;
}

bool
Session::capture_in_progress () const
{
	std::shared_ptr<RouteList> rl = get_tracks ();
	for (auto const& r : *rl) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		if (t && t->disk_writer () && t->disk_writer ()->capture_unfinished ()) {
			return true;
		}
	}
	return false;
}

XMLNode*
Session::pending_captures_state () const
{
	XMLNode* node = nullptr;
	std::shared_ptr<RouteList> rl = get_tracks ();
	for (auto const& r : *rl) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		if (!t || !t->disk_writer ()) {
			continue;
		}
		if (XMLNode* c = t->disk_writer ()->pending_capture_state ()) {
			if (!node) {
				node = new XMLNode ("PendingCapture");
			}
			node->add_child_nocopy (*c);
		}
	}
	return node;
}

void
Session::maybe_write_capture_state (std::chrono::steady_clock::time_point& last)
{
	if (!_capture_state_due.load ()) {
		return;
	}
	const auto now = std::chrono::steady_clock::now ();
	if (now - last < std::chrono::seconds (1)) {
		return;
	}
	last = now;
	_capture_state_due = false;
	if (save_state ("", true)) {
		/* the take itself goes on; the next change of it tries again */
		ZELT::warning << "the state of the running take could not be written beside the session: " << last_save_error () << ZELT::endmsg;
	}
}

void
Session::recover_pending_captures ()
{
	std::unique_ptr<XMLNode> node (std::move (_pending_captures));
	if (!node) {
		return;
	}
	for (XMLNode const* c : node->children ("Capture")) {
		std::string id;
		std::string name;
		c->get_property ("route", id);
		c->get_property ("track", name);
		std::shared_ptr<Track> track;
		std::shared_ptr<RouteList> rl = get_tracks ();
		for (auto const& r : *rl) {
			if (r->id ().to_s () == id) {
				track = std::dynamic_pointer_cast<Track> (r);
			}
		}
		std::string report;
		if (!track || !track->disk_writer ()) {
			report = "track \"" + name + "\": the take recorded when the session was left has no track any more: nothing was recovered";
		} else {
			track->disk_writer ()->recover_capture (*c, report);
		}
		ZELT::info << report << ZELT::endmsg;
		_recovered_captures.push_back (report);
	}
}
