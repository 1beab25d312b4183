/*
 * Runs the video commands: adding, removing, flushing and exporting a video, and starting and
 * stopping the server process behind it. add_video goes on only once start_video_server reports a
 * server that answers; it then takes the chosen file through the dialogs, gives it to the timeline
 * and records it in the session's extra XML. The commands share video_timeline, which
 * get_video_timeline makes when none was handed over, and video_server_process, which
 * start_video_server replaces and stop_video_server deletes. video_server_command checks the
 * settings and builds the argument list before anything is launched.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/pthread_utils.h"
#include "zelt/string_convert.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/media/ltc_file_reader.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "temporal/timeline.h"

#include "windows/window_manager.h"

#include "program/program.h"
#include "app/ui/velmor_ui.h"

#include "editing/editor/public_editor.h"

#include "video/add_video_dialog.h"
#include "video/export_video_dialog.h"
#include "video/http_video_server.h"
#include "video/transcode_video_dialog.h"
#include "video/video_server_dialog.h"
#include "video/video_timeline.h"
#include "video/video_utils.h"

namespace {

/* The video timeline the video commands made themselves while no editor
 * handed one over. */
std::unique_ptr<VideoTimeLine> own_video_timeline;

} // namespace

// Always gives a timeline, set to the current _session: the session is compared on each call, so a
// timeline kept from an earlier session is moved to the new one here.
VideoTimeLine*
VELMOR_UI::get_video_timeline ()
{
	if (!video_timeline) {
		if (!own_video_timeline) {
			own_video_timeline.reset (new VideoTimeLine (nullptr, 0));
		}
		video_timeline = own_video_timeline.get ();
	}
	if (video_timeline->session () != _session) {
		video_timeline->set_session (_session);
	}
	return video_timeline;
}

void
VELMOR_UI::set_video_timeline (VideoTimeLine* vtl)
{
	// The pointer is switched before the owned timeline is deleted, so it does not dangle. Handing
	// the owned timeline back in keeps it; handing in null drops it, and the next
	// get_video_timeline makes another.
	video_timeline = vtl;
	if (vtl != own_video_timeline.get ()) {
		own_video_timeline.reset ();
	}
}

AddVideoDialog*
VELMOR_UI::create_add_video_dialog ()
{
	return new AddVideoDialog (_session);
}

namespace {

// The dialog comes from its window proxy and is used again for later videos, so it may still hold
// an earlier session. Callers hide it and do not delete it. The result is null when there is no
// such proxy or its window has another type.
AddVideoDialog*
add_video_dialog (VELMOR_UI& ui, VELMOR::Session* s)
{
	if (WM::ProxyBase* p = ui.window_proxy ("add-video")) {
		if (AddVideoDialog* d = dynamic_cast<AddVideoDialog*> (p->get (true))) {
			if (d->session () != s) {
				d->set_session (s);
			}
			return d;
		}
	}
	return nullptr;
}

} // namespace

void
VELMOR_UI::add_video (Gtk::Window* float_window)
{
	if (!_session) {
		return;
	}

	if (!start_video_server (float_window, false)) {
		ZELT::warning << _("Could not connect to the Video Server. Start it or configure its access URL in Preferences.") << ZELT::endmsg;
		return;
	}

	AddVideoDialog* dialog = add_video_dialog (*this, _session);
	if (!dialog) {
		return;
	}
	if (float_window) {
		dialog->set_transient_for (*float_window);
	}
	if (dialog->is_visible ()) {
		/* the user is already doing this */
		return;
	}

	const int response = dialog->run ();
	dialog->hide ();
	if (response != Gtk::RESPONSE_ACCEPT) {
		return;
	}

	bool local_file;
	std::string path = dialog->file_name (local_file);
	// The user's own choice is kept apart, because transcoding and the shortening to a path inside
	// the video folder both change path and local_file below.
	const std::string orig_path = path;
	const bool orig_local_file = local_file;
	const bool auto_set_session_fps = dialog->auto_set_session_fps ();

	// Only a local path can be looked up on disk here; for a file on the server the test is just
	// that a name was given.
	if (local_file && !Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		ZELT::warning << ZELT::string_compose (_("could not open %1"), path) << ZELT::endmsg;
		return;
	}
	if (!local_file && path.length () == 0) {
		ZELT::warning << _("no video-file selected") << ZELT::endmsg;
		return;
	}

	VideoTimeLine* vtl = get_video_timeline ();
	std::string audio_from_video;
	bool detect_ltc = false;

	if (dialog->import_option () == 1) {
		TranscodeVideoDialog* transcode = new TranscodeVideoDialog (_session, path);
		const int r = transcode->run ();
		transcode->hide ();
		if (r != Gtk::RESPONSE_ACCEPT) {
			delete transcode;
			return;
		}

		audio_from_video = transcode->extracted_audio_file ();
		// Audio meant for alignment is not embedded: it is read for its timecode further down and
		// then deleted. Other extracted audio goes to the editor at the present video offset.
		if (!audio_from_video.empty () && transcode->align_by_ltc ()) {
			detect_ltc = true;
		} else if (!audio_from_video.empty () && vtl->editor ()) {
			vtl->editor ()->embed_audio_from_video (audio_from_video, vtl->video_offset (), transcode->import_option () != 2);
		}

		// With 1 the transcoded output takes the place of the chosen file and is local even if the
		// source was not; with 0 the chosen file is used as it is.
		switch (transcode->import_option ()) {
			case 1:
				path = transcode->output_file ();
				local_file = true;
				break;
			case 0:
				break;
			default:
				/* no video: the audio (if any) was taken */
				delete transcode;
				return;
		}
		delete transcode;
	}

	std::string video_dir = _session->session_directory ().video_path ();
	// A file in the session's video folder is stored relative to it: with the folder "/s/video",
	// "/s/video/clip.avi" becomes "/clip.avi" and then "clip.avi".
	if (local_file && !video_dir.empty () && path.compare (0, video_dir.size (), video_dir) == 0) {
		path = path.substr (video_dir.size ());
		if (!path.empty () && path.at (0) == '/') {
			path = path.substr (1);
		}
	}

	vtl->set_auto_session_fps (auto_set_session_fps);
	// The session's video node is written only after the timeline has accepted the file, so a
	// refused file leaves the stored one in place.
	if (!vtl->video_file_info (path, local_file)) {
		return;
	}

	XMLNode* node = new XMLNode (X_("Videotimeline"));
	node->set_property (X_("Filename"), path);
	node->set_property (X_("AutoFPS"), auto_set_session_fps);
	node->set_property (X_("LocalFile"), local_file);
	// After transcoding, this names the source while "Filename" names the output.
	if (orig_local_file) {
		node->set_property (X_("OriginalVideoFile"), orig_path);
	}
	_session->add_extra_xml (*node);
	_session->set_dirty ();

	if (!audio_from_video.empty () && detect_ltc) {
		std::vector<VELMOR::LTCFileReader::Mark> ltc_seq;
		// A reader that cannot be constructed leaves the list empty, which is then reported just
		// like audio without timecode, and the video keeps its offset.
		try {
			/* the timecode runs at the video's frame rate */
			VELMOR::LTCFileReader ltcr (audio_from_video, vtl->video_file_fps (), VELMOR::LTCFileReader::TV_FILM_24);
			ltc_seq = ltcr.read_ltc (0, 15);
		} catch (ZELT::failed_constructor const&) {
		}

		if (ltc_seq.empty ()) {
			ZELT::error << _("No LTC detected, video will not be aligned.") << ZELT::endmsg;
		} else {
			/* the last frame read is the most reliable one */
			VELMOR::LTCFileReader::Mark const& m = ltc_seq.back ();
			// The difference is in seconds: 2 at a rate of 48000 gives 96000 samples. It can be
			// negative, which puts the start of the video before the session's zero.
			const VELMOR::sampleoffset_t video_start_offset = (VELMOR::sampleoffset_t) ((m.second - m.first) * _session->nominal_sample_rate ());
			ZELT::info << ZELT::string_compose (_("Align video-start to %1 [samples]"), video_start_offset) << ZELT::endmsg;
			const float apv = vtl->get_apv ();
			if (apv > 0) {
				// Rounds to a whole multiple of apv: with an apv of 2000, an offset of 96700 is
				// 48.35 units, rounded to 48, which gives 96000. The test above keeps zero out of
				// the division.
				vtl->set_video_offset ((VELMOR::sampleoffset_t) (rintf (video_start_offset / apv) * apv));
			} else {
				vtl->set_video_offset (video_start_offset);
			}
		}
		::g_unlink (audio_from_video.c_str ());
	}

	// Both ends are held at zero or later: an offset of -48000 with a duration of 480000 gives a
	// range from 0 to 432000.
	_session->maybe_update_session_range (Temporal::timepos_t (std::max ((VELMOR::sampleoffset_t) 0, vtl->video_offset ())),
	                                      Temporal::timepos_t (std::max ((VELMOR::sampleoffset_t) 0, vtl->video_offset () + vtl->video_duration ())));

	if (VideoTimelineEditor* ed = vtl->editor ()) {
		// The dialog has only been hidden, so its choices can still be read. The external monitor
		// is started for local files only.
		if (dialog->launch_quivara () && local_file) {
			ed->set_quivara_sensitive (true);
			ed->toggle_quivara_proc (1);
		} else {
			ed->toggle_quivara_proc (0);
		}
		ed->toggle_ruler_video (true);
	}
}

void
VELMOR_UI::remove_video ()
{
	if (!_session) {
		return;
	}
	VideoTimeLine* vtl = get_video_timeline ();
	vtl->close_session ();
	if (VideoTimelineEditor* ed = vtl->editor ()) {
		ed->toggle_ruler_video (false);
	}

	// Lock and offset belonged to the removed video; the next one starts unlocked at sample 0.
	vtl->set_offset_locked (false);
	vtl->set_video_offset (0);

	/* the nodes stay, empty, so that a later save drops what they held */
	_session->add_extra_xml (*(new XMLNode (X_("Videotimeline"))));
	_session->add_extra_xml (*(new XMLNode (X_("Videomonitor"))));
	_session->add_extra_xml (*(new XMLNode (X_("Videoexport"))));
	stop_video_server (false);
}

void
VELMOR_UI::flush_videotimeline_cache (bool localcacheonly)
{
	// Reads the member directly instead of calling get_video_timeline, so that a flush does not
	// create a timeline just to empty it.
	VideoTimeLine* vtl = video_timeline;
	if (!vtl) {
		return;
	}
	if (localcacheonly) {
		vtl->vmon_update ();
	} else {
		vtl->flush_cache ();
	}
	if (VideoTimelineEditor* ed = vtl->editor ()) {
		ed->queue_visual_videotimeline_update ();
	}
}

void
VELMOR_UI::export_video (bool range)
{
	if (!_session) {
		return;
	}
	WM::ProxyBase* p = window_proxy ("video-export");
	ExportVideoDialog* dialog = p ? dynamic_cast<ExportVideoDialog*> (p->get (true)) : nullptr;
	if (!dialog) {
		return;
	}
	dialog->set_session (_session);

	/* the editor's selected time ranges */
	TimeSelection selection;
	// Without an editor the selection stays empty and the dialog still opens. The ids given to the
	// ranges start at 1.
	if (PublicEditor* ed = PublicEditor::instance ()) {
		uint32_t id = 0;
		for (auto const& r : ed->time_selection ()) {
			selection.push_back (VELMOR::TimelineRange (Temporal::timepos_t (r.first), Temporal::timepos_t (r.second), ++id));
		}
	}
	dialog->apply_state (selection, range);
	dialog->run ();
	dialog->hide ();
}

// Returns true as soon as a server answers, whoever started it. Otherwise each pass reads the
// settings from a dialog, checks them, launches the server and waits for it. False comes back only
// without a session or when the user leaves the dialog without accepting.
bool
VELMOR_UI::start_video_server (Gtk::Window* float_window, bool /*popup_msg*/)
{
	if (!_session) {
		return false;
	}

	VideoTimeLine* vtl = get_video_timeline ();
	if (vtl->check_server ()) {
		return true;
	}

	/* Until a server answers or the user closes the dialog: a failed start
	 * (also one made without the dialog, the user having asked not to see
	 * it) brings the dialog up again, saying why. */
	std::string why_not;
	for (int attempt = 0;; ++attempt) {
		if (attempt > 0) {
			ZELT::warning << _("Could not connect to the Video Server. Start it or configure its access URL in Preferences.") << ZELT::endmsg;
		}

		std::unique_ptr<VideoServerDialog> dialog (new VideoServerDialog (_session));
		if (float_window) {
			dialog->set_transient_for (*float_window);
		}
		// If the program was not found, the dialog keeps the reason it already has.
		if (!why_not.empty () && dialog->server_program_found ()) {
			dialog->set_reason (why_not);
		}

		/* an address other than this computer's only when the user picked it */
		bool user_chose = false;
		// Only the first pass can be silent. The dialog is built even then, because its fields
		// supply the settings; if that pass fails, the second one shows it.
		const bool silent = attempt == 0 && VELMOR::Config && !VELMOR::Config->get_show_video_server_dialog ();
		if (silent) {
			dialog->hide ();
		} else {
			const int response = dialog->run ();
			dialog->hide ();
			if (response != Gtk::RESPONSE_ACCEPT) {
				return false;
			}
			// Lets video_server_command accept an address beyond this computer; a silent pass
			// leaves it false, and such an address is refused.
			user_chose = true;
			if (dialog->dont_show_check.get_active () && VELMOR::Config) {
				VELMOR::Config->set_show_video_server_dialog (false);
			}
		}

		const std::string executable = dialog->executable_entry.get_text ();
		std::string docroot = dialog->get_docroot ();
		if (docroot.empty ()) {
			docroot = VideoUtils::video_get_docroot (VELMOR::Config);
		}
		const std::string address = dialog->address_combo.get_active_text ();
		const int port = dialog->port_spinner.get_value_as_int ();
		const int cache_size = dialog->cache_spinner.get_value_as_int ();
		// The last value taken from the dialog, which is destroyed next; everything below works on
		// these copies.
		const std::string not_found = dialog->server_program_found () ? std::string () : dialog->reason ();
		dialog.reset ();

		std::vector<std::string> argv;
		std::string why;
		if (!video_server_command (executable, docroot, address, port, cache_size, user_chose, argv, why)) {
			ZELT::warning << why << ZELT::endmsg;
			if (!not_found.empty () && access (executable.c_str (), X_OK) != 0) {
				/* the program is not there at all: that is the reason */
				why = not_found;
			}
		} else {
			// The previous server object goes before a new one is made, so at most one is held at
			// a time.
			delete video_server_process;
			video_server_process = nullptr;

			if (VELMOR::Config) {
				VELMOR::Config->set_video_server_url (ZELT::string_compose ("http://127.0.0.1:%1/", port));
				// Relies on video_server_command putting the document root last in argv.
				VELMOR::Config->set_video_server_docroot (argv.back ());
				VELMOR::Config->set_video_advanced_setup (true);
			}
			/* the configuration announces the new address; make sure the
			 * timeline asks there even when nothing changed */
			vtl->set_video_server_url (VideoUtils::video_get_server_url (VELMOR::Config));
			vtl->set_video_server_docroot (VideoUtils::video_get_docroot (VELMOR::Config));

			// The first element of argv is the executable, which is passed separately, so the
			// arguments begin at the second.
			video_server_process = new HttpVideoServer (executable, std::vector<std::string> (argv.begin () + 1, argv.end ()));
			if (video_server_process->start (ZELT::SystemExec::IgnoreAndClose)) {
				why = _("Cannot launch the video-server");
				ZELT::warning << why << ZELT::endmsg;
			} else {
				/* six seconds to answer, by the clock: each status check may
				 * itself take a while when the server does not answer */
				const int64_t give_up_at = ZELT::get_microseconds () + 6000000;
				bool timed_out = false;
				bool ended = false;
				while (!vtl->check_server ()) {
					// A process that has already ended will not answer, so the wait stops here and
					// does not use up the six seconds.
					if (!video_server_process->is_running ()) {
						ended = true;
						break;
					}
					if (ZELT::get_microseconds () >= give_up_at) {
						timed_out = true;
						break;
					}
					usleep (50000);
					gui_idle_handler ();
				}
				if (timed_out) {
					why = _("Video-server was started but does not respond to requests...");
					ZELT::warning << why << ZELT::endmsg;
				} else if (ended) {
					why = _("The video server ended as soon as it was started.");
				} else if (!vtl->check_server_docroot ()) {
					/* (the check tells which folders differ) */
					why = _("The video server serves another folder than the one set up for it.");
					delete video_server_process;
					video_server_process = nullptr;
				}
			}
		}

		// What decides is whether a server answers now, not whether why is set: one started by
		// other means in the meantime also ends the loop.
		if (vtl->check_server ()) {
			return true;
		}
		if (why.empty ()) {
			why = _("Could not connect to the Video Server. Start it or configure its access URL in Preferences.");
		}
		/* the dialog comes (back) up, with the reason */
		why_not = why;
	}
}

// Also fine when no server was started here, since deleting a null pointer does nothing. A server
// started outside the program is not held in this pointer and is not touched.
void
VELMOR_UI::stop_video_server (bool)
{
	delete video_server_process;
	video_server_process = nullptr;
}

// On success argv holds the complete command and why is left alone; on failure argv is empty and
// why holds the text for the user.
bool
VELMOR_UI::video_server_command (std::string const& executable, std::string const& docroot_in,
                                 std::string const& listen_address, int port, int cache_size,
                                 bool user_allows_remote, std::vector<std::string>& argv, std::string& why)
{
	argv.clear ();

	std::string docroot = docroot_in;
	// Trailing slashes are dropped for the checks only: "/srv/video//" is tested as "/srv/video",
	// and "///" shrinks to "/", which is refused next. Without this, a trailing slash would also
	// make lstat follow a symbolic link.
	while (docroot.size () > 1 && docroot.back () == '/') {
		docroot.pop_back ();
	}

	/* the server hands out every file below its document root */
	if (docroot.empty () || docroot == "/" || docroot == "C:\\" || (docroot.size () == 3 && docroot[1] == ':' && docroot[2] == '\\')) {
		why = _("The video server's document root may not be the root of a file system.");
		return false;
	}

	struct stat sb;
	// lstat looks at the link itself, so a document root that is a symbolic link does not count as
	// a directory.
	if (lstat (docroot.c_str (), &sb) != 0 || !S_ISDIR (sb.st_mode)) {
		why = _("Specified docroot is not an existing directory.");
		return false;
	}

	// One execute bit, whoever it is for, is enough. Directories usually carry these bits too,
	// hence the separate test.
	if (lstat (executable.c_str (), &sb) != 0 || !(sb.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) || S_ISDIR (sb.st_mode)) {
		why = _("Given Video Server is not an executable file.");
		return false;
	}

	char addr[16];
	char port_text[6];
	char cache_text[6];
	snprintf (addr, sizeof (addr), "%s", listen_address.c_str ());
	snprintf (port_text, sizeof (port_text), "%i", port);
	snprintf (cache_text, sizeof (cache_text), "%i", cache_size);

	// The loopback test uses the text in addr, which is what the server is given, and not
	// listen_address, so the address judged is the address passed on.
	const std::string address = addr;
	const bool loopback = address == "127.0.0.1" || address == "localhost" || address == "::1";
	if (!loopback && !user_allows_remote) {
		why = _("The video server listens only on this computer (127.0.0.1) unless you allow other addresses.");
		return false;
	}

	// Comes before argv is filled, so a port too long for port_text is refused and its shortened
	// text is never used.
	if (port < 1 || port > 65535 || cache_size < 0) {
		why = _("The video server's port or cache size is out of range.");
		return false;
	}

	/* the document root as given: the server reports it back as it got it */
	argv = { executable, "-P", addr, "-p", port_text, "-C", cache_text, docroot_in };
	return true;
}
