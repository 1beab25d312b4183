/* Writing the selection to new sound files of the session: each selected
 * audio region as it sounds in its region, or, for each selected audio
 * track, the time selection read from its playlist (the gaps between the
 * ranges as silence, so the files line up). One file per channel, in the
 * session's sound folder. */

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/messagedialog.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "velmor/media/audio_playlist.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audiosource.h"
#include "velmor/media/file_source.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/source_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/util/utils.h"

#include "text/i18n.h"
#include "utils/utils.h"
#include "editing/regions/audio_region_view.h"
#include "editing/editor/editor.h"
#include "editing/markers/velmor_marker.h"
#include "export/export_dialog.h"
#include "export/loudness_dialog.h"
#include "export/midi_export_dialog.h"
#include "editing/context/region_selection.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

using namespace VELMOR;
using ZELT::string_compose;

namespace {

const samplecnt_t block = 4096;

/* "<folder>/<name>_<k>.wav" or "<folder>/<name>_<k>-<c>.wav" with the first
 * k for which the file could be created here and now (exclusively, so a
 * file of that name made meanwhile is never overwritten). Empty when no
 * name is free. */
std::string
reserve_sound_file (std::string const& folder, std::string const& name, int channel, bool several)
{
	const std::string base = legalize_for_universal_path (name);
	for (unsigned k = 0; k < 999999; ++k) {
		const std::string leaf = several ? string_compose ("%1_%2-%3.wav", base, k, channel) : string_compose ("%1_%2.wav", base, k);
		const std::string path = Glib::build_filename (folder, leaf);
		const int fd = ::open (path.c_str (), O_WRONLY | O_CREAT | O_EXCL, 0644);
		if (fd >= 0) {
			::close (fd);
			return path;
		}
		if (errno != EEXIST) {
			return std::string ();
		}
	}
	return std::string ();
}

/* the new sources, or none when one could not be made */
bool
make_sources (Session& s, std::string const& name, uint32_t channels, std::vector<std::shared_ptr<AudioSource>>& out, std::string& path)
{
	const std::string folder = s.session_directory ().sound_path ();
	for (uint32_t c = 0; c < channels; ++c) {
		path = reserve_sound_file (folder, name, (int) c, channels > 1);
		if (path.empty ()) {
			ZELT::error << string_compose (_("There is no free file name for \"%1\" in %2."), name, folder) << endmsg;
			return false;
		}
		std::shared_ptr<AudioSource> src;
		try {
			src = std::dynamic_pointer_cast<AudioSource> (SourceFactory::createWritable (DataType::AUDIO, s, path, s.sample_rate (), true));
		} catch (...) {
		}
		if (!src) {
			::unlink (path.c_str ());
			ZELT::error << string_compose (_("Cannot create the sound file %1."), path) << endmsg;
			return false;
		}
		out.push_back (src);
	}
	return true;
}

void
finish_sources (std::vector<std::shared_ptr<AudioSource>> const& sources)
{
	/* stamped with when they were made (a broadcast-wave file keeps it) */
	const time_t now = time (nullptr);
	struct tm local;
	localtime_r (&now, &local);
	for (std::shared_ptr<AudioSource> const& src : sources) {
		if (std::shared_ptr<SndFileSource> sfs = std::dynamic_pointer_cast<SndFileSource> (src)) {
			sfs->update_header (0, local);
		}
		src->mark_streaming_write_completed ();
		if (std::shared_ptr<FileSource> fs = std::dynamic_pointer_cast<FileSource> (src)) {
			fs->mark_immutable ();
		}
	}
}

void
fail_sources (std::vector<std::shared_ptr<AudioSource>> const& sources)
{
	for (std::shared_ptr<AudioSource> const& src : sources) {
		src->mark_streaming_write_completed ();
		src->mark_for_remove ();
	}
}

bool
write_all (AudioSource& src, Sample const* buf, samplecnt_t n)
{
	return src.write (buf, n) == n;
}

/* `remaining` samples from `pos` on into the sources, a block at a time,
 * every channel of every block (or the files would differ in length):
 * `read` fills the block of one channel and says how many it read. A short
 * read or a failed write says why and marks the sources failed (false). */
template <typename Read>
bool
copy_into_sources (std::vector<std::shared_ptr<AudioSource>> const& sources, std::vector<Sample>& buf, samplepos_t pos, samplecnt_t remaining,
                   std::string const& name, Read read)
{
	while (remaining > 0) {
		const samplecnt_t n = std::min (remaining, block);
		for (uint32_t c = 0; c < sources.size (); ++c) {
			std::fill (buf.begin (), buf.end (), 0.f);
			if (read (pos, n, c) != n) {
				ZELT::error << string_compose (_("Cannot read \"%1\" at %2: its files were not written."), name, pos) << endmsg;
				fail_sources (sources);
				return false;
			}
			if (!write_all (*sources[c], buf.data (), n)) {
				ZELT::error << string_compose (_("Cannot write %1: %2"), sources[c]->name (), sources[c]->write_error ()) << endmsg;
				fail_sources (sources);
				return false;
			}
		}
		pos += n;
		remaining -= n;
	}
	return true;
}

} // namespace

void
Editor::write_selection ()
{
	if (!selection->time.empty ()) {
		write_audio_selection (selection->time);
	} else if (!selection->regions.empty ()) {
		write_region_selection (selection->regions);
	}
}

int
Editor::write_region_selection (RegionSelection& regions)
{
	for (RegionView* rv : regions) {
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
		if (!arv) {
			ZELT::warning << _("MIDI region export not implemented") << endmsg;
			continue;
		}
		std::string path;
		if (!write_region (path, arv->audio_region ())) {
			return -1;
		}
	}
	return 0;
}

bool
Editor::write_region (std::string& path, std::shared_ptr<AudioRegion> region)
{
	if (!_session || !region) {
		return false;
	}
	if (region->start ().is_zero () && region->length () == region->source_length (0)) {
		/* the region is its files already */
		ZELT::info << string_compose (_("\"%1\" covers its whole files: they are written already."), region->name ()) << endmsg;
		return true;
	}
	std::vector<std::shared_ptr<AudioSource>> sources;
	if (!make_sources (*_session, region->name (), region->n_channels (), sources, path)) {
		fail_sources (sources);
		return false;
	}

	std::vector<Sample> buf (block);
	std::vector<Sample> mix (block);
	std::vector<float> gain (block);
	if (!copy_into_sources (sources, buf, region->position_sample (), region->length_samples (), region->name (),
	                        [&] (samplepos_t pos, samplecnt_t n, uint32_t c) { return region->read_at (buf.data (), mix.data (), gain.data (), pos, n, c); })) {
		return false;
	}
	finish_sources (sources);
	return true;
}

int
Editor::write_audio_selection (TimeSelection& ts)
{
	if (selection->tracks.empty ()) {
		return 0;
	}
	for (TimeAxisView* tv : selection->tracks) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->is_audio_track ()) {
			continue;
		}
		std::shared_ptr<AudioPlaylist> pl = std::dynamic_pointer_cast<AudioPlaylist> (rtv->track ()->playlist ());
		if (!pl) {
			continue;
		}
		std::list<TimelineRange> ranges (ts.begin (), ts.end ());
		if (!write_audio_range (*pl, rtv->track ()->n_channels (), ranges)) {
			return -1;
		}
	}
	return 0;
}

bool
Editor::write_audio_range (AudioPlaylist& playlist, ChanCount const& channels, std::list<TimelineRange> const& given)
{
	if (!_session) {
		return false;
	}
	/* in time order, overlapping ranges merged: the files hold each moment once */
	std::list<TimelineRange> ranges (given);
	ranges.sort ([] (TimelineRange const& a, TimelineRange const& b) { return a.start () < b.start (); });
	for (auto i = ranges.begin (); i != ranges.end ();) {
		auto n = std::next (i);
		if (n != ranges.end () && n->start () < i->end ()) {
			i->set_end (std::max (i->end (), n->end ()));
			ranges.erase (n);
		} else {
			i = n;
		}
	}

	std::vector<std::shared_ptr<AudioSource>> sources;
	std::string path;
	if (!make_sources (*_session, playlist.name (), channels.n_audio (), sources, path)) {
		fail_sources (sources);
		return false;
	}
	std::vector<Sample> buf (block);
	std::vector<Sample> mix (block);
	std::vector<float> gain (block);

	for (auto i = ranges.begin (); i != ranges.end (); ++i) {
		const samplepos_t start = i->start ().samples ();
		if (!copy_into_sources (sources, buf, start, i->end ().samples () - start, playlist.name (),
		                        [&] (samplepos_t pos, samplecnt_t n, uint32_t c) { return playlist.read (buf.data (), mix.data (), gain.data (), pos, n, c); })) {
			return false;
		}
		auto next = std::next (i);
		if (next == ranges.end ()) {
			continue;
		}
		/* the time up to the next range, as silence */
		samplecnt_t gap = next->start ().samples () - i->end ().samples ();
		std::fill (buf.begin (), buf.end (), 0.f);
		while (gap > 0) {
			const samplecnt_t n = std::min (gap, block);
			for (std::shared_ptr<AudioSource> const& src : sources) {
				if (!write_all (*src, buf.data (), n)) {
					ZELT::error << string_compose (_("Cannot write %1: %2"), src->name (), src->write_error ()) << endmsg;
					fail_sources (sources);
					return false;
				}
			}
			gap -= n;
		}
	}
	finish_sources (sources);
	return true;
}

/* ---- the export dialogs for a part of the session */

void
Editor::export_selection ()
{
	if (_session && !selection->time.empty ()) {
		ExportSelectionDialog d (*this);
		d.set_session (_session);
		run_dialog (d);
	}
}

void
Editor::export_range ()
{
	if (!_session) {
		return;
	}
	/* the range of the marker whose menu this came from; from the Session
	 * menu, that of the range marker the user selected */
	bool is_start = false;
	Location* l = _marker_menu_marker ? find_location_from_marker (_marker_menu_marker, is_start) : 0;
	if (!l || !(l->end () > l->start ())) {
		l = first_selected_marker_location ();
	}
	if (!l || !(l->end () > l->start ())) {
		/* the range selected on the timeline is a range to export too */
		if (!selection->time.empty ()) {
			export_selection ();
			return;
		}
		show_render_message (_("Export Range"), _("There is no range to export.\n"
		                                          "Select a range marker, or a range on the timeline, first."));
		return;
	}
	ExportRangeDialog d (*this, l->id ().to_s ());
	d.set_session (_session);
	run_dialog (d);
}

void
Editor::loudness_assistant (bool range_selection)
{
	if (!_session) {
		return;
	}
	if (range_selection && !selection->time.empty ()) {
		measure_master_loudness (selection->time.start_sample (), selection->time.end_sample (), true);
	} else {
		measure_master_loudness (_session->current_start_sample (), _session->current_end_sample (), range_selection);
	}
}

void
Editor::loudness_assistant_marker ()
{
	bool is_start = false;
	Location* l = _marker_menu_marker ? find_location_from_marker (_marker_menu_marker, is_start) : 0;
	if (!_session || !l || !(l->end () > l->start ())) {
		return;
	}
	measure_master_loudness (l->start_sample (), l->end_sample (), true);
}

int
Editor::measure_master_loudness (samplepos_t start, samplepos_t end, bool range_selection)
{
	return LoudnessDialog::measure_master (_session, start, end, range_selection);
}

bool
Editor::process_midi_export_dialog (MidiExportDialog& d, std::shared_ptr<VELMOR::MidiRegion> region)
{
	const std::string path = d.get_path ();
	if (path.empty ()) {
		return false;
	}
	if (Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		const bool yes = midi_overwrite_answer ? midi_overwrite_answer ()
		                                       : VELMOR_UI_UTILS::overwrite_file_dialog (d, _("Confirm MIDI File Overwrite"),
		                                                                                 _("A file with the same name already exists. Do you want to overwrite it?"));
		if (!yes) {
			return false;
		}
		/* (the file is replaced once the new one is whole: a failed export leaves it as it was) */
	}
	std::string why;
	if (region->do_export (path, &why)) {
		return true;
	}
	/* told as the audio exports tell theirs, over the dialog that stays for another try */
	ZELT::error << string_compose (_("Could not export the MIDI region \"%1\": %2"), region->name (), why) << endmsg;
	if (!getenv ("PRAXEL_NO_FAILURE_DIALOGS")) {
		Gtk::MessageDialog m (d, _("Export has been aborted due to an error!\nSee the Log window for details."), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
		m.set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
		m.set_secondary_text (why);
		m.run ();
	}
	return false;
}

void
Editor::export_region ()
{
	if (!_session || selection->regions.empty ()) {
		return;
	}
	RegionView* rv = selection->regions.front ();
	if (std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (rv->region ())) {
		MidiExportDialog d (*this, mr);
		d.set_session (_session);
		/* until a file is written or the user gives up */
		while (d.run () == Gtk::RESPONSE_ACCEPT) {
			if (process_midi_export_dialog (d, mr)) {
				break;
			}
		}
		return;
	}
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
	if (!arv || !rtv || !rtv->audio_track ()) {
		return;
	}
	ExportRegionDialog d (*this, *arv->audio_region (), *rtv->audio_track ());
	d.set_session (_session);
	d.run ();
}
