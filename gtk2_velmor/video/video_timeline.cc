/*
 * Draws a session's video as a row of thumbnails fetched from a video server, and runs the outside
 * monitor program alongside it. video_file_info asks the server about a file and turns the answer
 * into sample positions; update_video_timeline then lays out a pool of reusable frames from these,
 * the zoom and the video offset. Whatever makes the pictures stale only sets _flush_frames, and
 * the next layout rebuilds the pool. The state lives in the session's extra XML: set_session
 * restores it, and save_session refreshes it at each save. Menu and button states go out as words
 * through GuiUpdate, which gui_update turns into editor calls.
 */
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include "zelt/compose.h"
#include "zelt/memento_command.h"
#include "zelt/string_convert.h"
#include "zelt/system_exec.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/util/velmor.h"

#include "temporal/timecode.h"
#include "temporal/timeline.h"

#include "zedor2ezu/gtk_ui.h"

#include "canvas/container.h"

#include "app_hooks/gui_shell.h"
#include "network/http_get.h"
#include "text/i18n.h"

#include "video/video_image_frame.h"
#include "video/video_monitor.h"
#include "video/video_timeline.h"
#include "video/video_tool_paths.h"
#include "video/video_utils.h"

using std::string;

// Without a thumbnail container update_video_timeline returns early, so an object made this way
// creates no frames.
VideoTimeLine::VideoTimeLine (VideoTimelineEditor* ed, int height, bool find_tools)
	: VideoTimeLine (ed, nullptr, height, find_tools)
{
}

VideoTimeLine::VideoTimeLine (VideoTimelineEditor* ed, VelmorCanvas::Container* thumbnails, int height, bool find_tools)
	: _editor (ed)
	, videotl_group (thumbnails)
	, bar_height (height)
	, _video_start_offset (0)
	, _video_offset (0)
	, _pending_video_offset (0)
	, _video_duration (0)
	, _local_file (true)
	, _aspect_ratio (4.0 / 3.0)
	, _video_file_fps (25.0)
	, _auto_session_fps (false)
	, video_offset_lock (false)
	, _flush_frames (false)
	, vmonitor (0)
	, reopen_vmonitor (false)
{
	if (VELMOR::Config) {
		VELMOR::Config->ParameterChanged.connect_same_thread (_config_connection, [this] (std::string p) { parameter_changed (p); });
	}

	// Each search may run the program found with --version and block here for about three seconds
	// if it does not finish.
	if (find_tools) {
		VELMOR::BootMessage (_("Detecting video tools"));
		find_quivara ();
		find_telvaro ();
	}

	video_server_url = VideoUtils::video_get_server_url (VELMOR::Config);
	server_docroot = VideoUtils::video_get_docroot (VELMOR::Config);

	VtlUpdate.connect ([this] () {
		if (_editor) {
			_editor->queue_visual_videotimeline_update ();
		}
	});
	GuiUpdate.connect (sigc::mem_fun (*this, &VideoTimeLine::gui_update));
}

VideoTimeLine::~VideoTimeLine ()
{
	// close_session returns at once when the duration is 0, so the frames and the monitor are
	// released again below; both steps do nothing when there is nothing left.
	close_session ();
	remove_frames ();
	delete vmonitor;
	vmonitor = 0;
	sessionsave.disconnect ();
	_config_connection.disconnect ();
	_session_config_connection.disconnect ();
	drop_connections ();
}

void
VideoTimeLine::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	_session_config_connection.disconnect ();
	if (!_session) {
		sessionsave.disconnect ();
		return;
	}

	/* the session announces each save before it writes its state */
	_session->SessionSaveUnderway.connect_same_thread (sessionsave, [this] () { save_session (); });

	XMLNode* node = _session->extra_xml (X_("Videotimeline"));
	if (!node || !node->property (X_("Filename"))) {
		return;
	}

	// The server has to answer before video_file_info queries it further down, so the start hook,
	// which may be unset, is called first.
	if (GUIShell::start_video_server) {
		GUIShell::start_video_server ();
	}

	// Takes over the stored id before the object is registered under id () below; recorded undo
	// steps refer to that id.
	set_id (*node);

	int32_t rows = 0;
	if (node->get_property (X_("Height"), rows) && _editor) {
		_editor->set_video_timeline_height (rows, false);
	}

	int64_t off = 0;
	// Both offsets get the stored value, so save_undo sees no difference and loading does not
	// count as a move.
	if (node->get_property (X_("VideoOffset"), off)) {
		_video_offset = off;
		_pending_video_offset = off;
	}

	bool lock = false;
	if (node->get_property (X_("VideoOffsetLock"), lock)) {
		video_offset_lock = lock;
	}

	bool local = true;
	if (node->get_property (X_("LocalFile"), local)) {
		_local_file = local;
	}

	/* the flag is written with the rest of the state; read it back too */
	bool autofps = false;
	if (node->get_property (X_("AutoFPS"), autofps)) {
		_auto_session_fps = autofps;
	}

	string filename;
	node->get_property (X_("Filename"), filename);
	// Comes after the flags above, because _auto_session_fps decides whether this call may change
	// the session's timecode format, and the offset is what a monitor is given.
	video_file_info (filename, _local_file);

	bool monitor_active = false;
	XMLNode* vm = _session->extra_xml (X_("Videomonitor"));
	// The monitor comes back only if it was running at the last save, its program was found and
	// the video is a local file.
	if (vm && vm->get_property (X_("active"), monitor_active) && monitor_active && !_quivara_exe.empty () && !_video_filename.empty () && _local_file) {
		open_video_monitor ();
	}

	/* undo steps of the offset, also those read back with the session's
	 * history, find this object by its id */
	_session->register_with_memento_command_factory (id (), this);

	_session->config.ParameterChanged.connect_same_thread (_session_config_connection, [this] (std::string p) { parameter_changed (p); });
}

void
VideoTimeLine::close_session ()
{
	// A duration of 0 stands for "no video loaded", which is also what video_file_info leaves
	// behind when its query fails.
	if (_video_duration == 0) {
		return;
	}
	/* the save connection stays: a video added later in this session is
	 * saved with it */
	close_video_monitor ();
	remove_frames ();
	_video_filename = "";
	_video_duration = 0;
	GuiUpdate ("set-quivara-sensitive-off");
	GuiUpdate ("video-unavailable");
}

void
VideoTimeLine::sync_session_state ()
{
	save_session ();
}

void
VideoTimeLine::save_session ()
{
	if (!_session) {
		return;
	}

	XMLNode* vm = new XMLNode (X_("Videomonitor"));
	vm->set_property (X_("active"), vmonitor && vmonitor->is_started ());
	_session->add_extra_xml (*vm);

	if (vmonitor) {
		/* a save never waits for the monitor: it keeps the state the monitor
		 * last reported and asks for a fresh one; answers that differ mark
		 * the session modified, so the next save keeps them */
		if (vmonitor->is_started ()) {
			vmonitor->query_full_state (false);
		}
		vmonitor->save_session ();
	}

	XMLNode* node = _session->extra_xml (X_("Videotimeline"));
	// An existing node is updated but none is created here; the Filename and LocalFile properties
	// it already holds are left untouched, and set_session depends on Filename to restore
	// anything.
	if (!node) {
		return;
	}
	node->set_property (X_("id"), id ().to_s ());
	node->set_property (X_("Height"), (int32_t) (_editor ? _editor->get_videotl_bar_height () : 4));
	node->set_property (X_("VideoOffsetLock"), video_offset_lock);
	node->set_property (X_("VideoOffset"), (int64_t) _video_offset);
	node->set_property (X_("AutoFPS"), _auto_session_fps);
}

// Writes the pending offset, not the current one, which is what lets add_move_command take the
// states before and after a move with the same call. The node is allocated here and passes to the
// caller.
XMLNode&
VideoTimeLine::get_state () const
{
	XMLNode* node = new XMLNode (X_("Videotimeline"));
	node->set_property (X_("VideoOffset"), (int64_t) _pending_video_offset);
	return *node;
}

// Undo and redo come in here with a node made by get_state, so the offset is the one property to
// read.
int
VideoTimeLine::set_state (const XMLNode& node, int /*version*/)
{
	int64_t off = 0;
	if (node.get_property (X_("VideoOffset"), off)) {
		_video_offset = off;
	}
	if (GUIShell::flush_video_cache) {
		GUIShell::flush_video_cache (true);
	}
	return 0;
}

void
VideoTimeLine::save_undo ()
{
	if (_session && _video_offset != _pending_video_offset) {
		_session->set_dirty ();
	}
	_pending_video_offset = _video_offset;
}

// Records one undo step. The order matters: after a move from 0 to 48000 the first get_state still
// gives the pending 0, save_undo copies 48000 into the pending offset and marks the session
// modified, and the second get_state gives 48000. It has to run between begin_reversible_command
// and commit_reversible_command.
void
VideoTimeLine::add_move_command ()
{
	if (!_session) {
		return;
	}
	XMLNode& before = get_state ();
	save_undo ();
	XMLNode& after = get_state ();
	_session->add_command (new ZELT::MementoCommand<VideoTimeLine> (*this, &before, &after));
}

void
VideoTimeLine::move_video (VELMOR::sampleoffset_t offset)
{
	_video_offset = offset;
	if (!_session) {
		return;
	}
	vmon_update ();
	VtlUpdate ();
	_session->begin_reversible_command (_("Move Video"));
	add_move_command ();
	// The offset may be negative, so both ends are held at 0 or above: offset -48000 with a
	// duration of 480000 asks for the range 0 to 432000.
	_session->maybe_update_session_range (Temporal::timepos_t (std::max ((VELMOR::sampleoffset_t) 0, _video_offset)),
	                                      Temporal::timepos_t (std::max ((VELMOR::sampleoffset_t) 0, _video_offset + _video_duration)));
	_session->commit_reversible_command ();
}

void
VideoTimeLine::set_offset_locked (bool v)
{
	if (_session && v != video_offset_lock) {
		_session->set_dirty ();
	}
	video_offset_lock = v;
}

void
VideoTimeLine::toggle_offset_locked ()
{
	set_offset_locked (!video_offset_lock);
}

// Frames get their height when they are made, so a new height only takes effect once they are
// flushed. No redraw is asked for here; that is left to the caller.
void
VideoTimeLine::set_height (int height)
{
	if (_session && bar_height != height) {
		_session->set_dirty ();
	}
	bar_height = height;
	flush_local_cache ();
}

// Frames are built with the server address, so the old ones are marked for removal; the redraw
// request comes last, when the new address is already stored.
void
VideoTimeLine::set_video_server_url (std::string url)
{
	flush_local_cache ();
	video_server_url = url;
	VtlUpdate ();
}

void
VideoTimeLine::set_video_server_docroot (std::string docroot)
{
	flush_local_cache ();
	server_docroot = docroot;
	VtlUpdate ();
}

// Receives changes from both the global and the session's configuration. The last two keys only
// alter the spacing and numbering of frames, so a redraw is enough and the pool is kept.
void
VideoTimeLine::parameter_changed (std::string const& p)
{
	if (p == "video-server-url") {
		set_video_server_url (VideoUtils::video_get_server_url (VELMOR::Config));
	} else if (p == "video-server-docroot") {
		set_video_server_docroot (VideoUtils::video_get_docroot (VELMOR::Config));
	} else if (p == "video-advanced-setup") {
		set_video_server_url (VideoUtils::video_get_server_url (VELMOR::Config));
		set_video_server_docroot (VideoUtils::video_get_docroot (VELMOR::Config));
	} else if (p == "use-video-file-fps" || p == "videotimeline-pullup") {
		VtlUpdate ();
	}
}

// Words come from this class and, by way of ViewStateChanged, from the monitor. In the table each
// word maps to the option number and on/off state the editor expects; a word found nowhere is
// ignored.
void
VideoTimeLine::gui_update (std::string const& t)
{
	if (!_editor) {
		return;
	}
	static const struct {
		const char* word;
		int what;
		int state;
	} viewoptions[] = {
		{ "quivara-window-ontop-on", 1, 1 }, { "quivara-window-ontop-off", 1, 0 },
		{ "quivara-window-osd-timecode-on", 2, 1 }, { "quivara-window-osd-timecode-off", 2, 0 },
		{ "quivara-window-osd-frame-on", 3, 1 }, { "quivara-window-osd-frame-off", 3, 0 },
		{ "quivara-window-osd-box-on", 4, 1 }, { "quivara-window-osd-box-off", 4, 0 },
		{ "quivara-window-fullscreen-on", 5, 1 }, { "quivara-window-fullscreen-off", 5, 0 },
		{ "quivara-window-letterbox-on", 6, 1 }, { "quivara-window-letterbox-off", 6, 0 },
	};

	if (t == "videotimeline-update") {
		_editor->queue_visual_videotimeline_update ();
	} else if (t == "set-quivara-active-off") {
		_editor->toggle_quivara_proc (0);
	} else if (t == "set-quivara-active-on") {
		_editor->toggle_quivara_proc (1);
	} else if (t == "set-quivara-sensitive-on") {
		_editor->set_quivara_sensitive (true);
	} else if (t == "set-quivara-sensitive-off") {
		_editor->toggle_quivara_proc (0);
		_editor->set_quivara_sensitive (false);
	} else if (t == "video-available") {
		_editor->set_close_video_sensitive (true);
	} else if (t == "video-unavailable") {
		_editor->set_close_video_sensitive (false);
	} else {
		for (auto const& v : viewoptions) {
			if (t == v.word) {
				_editor->toggle_quivara_viewoption (v.what, v.state);
				break;
			}
		}
	}
}

// Gives the samples per video frame, or -1 without a session or a frame rate. At 48000 samples per
// second, 25 fps gives 1920, but 29.97 fps gives about 1601.6, so callers must not take it for a
// whole number. With the pullup option on, the session's actual rate is used in place of the
// nominal one.
float
VideoTimeLine::get_apv ()
{
	if (!_session) {
		return -1;
	}
	const double fps = _session->config.get_use_video_file_fps () ? _video_file_fps : _session->timecode_frames_per_second ();
	if (fps == 0) {
		return -1;
	}
	const float rate = _session->config.get_videotimeline_pullup () ? (float) _session->sample_rate () : (float) _session->nominal_sample_rate ();
	return (float) (rate / fps);
}

std::string
VideoTimeLine::translated_filename ()
{
	if (!_local_file) {
		return _video_filename;
	}
	return VideoUtils::video_map_path (server_docroot, _video_filename);
}

// Loads a file's data and returns false when the server cannot supply it; the name is kept even
// then, but the duration becomes 0. A relative local name is looked up in the session's video
// folder, while a name that is not local is passed on unchanged.
bool
VideoTimeLine::video_file_info (std::string filename, bool local)
{
	_local_file = local;
	if (Glib::path_is_absolute (filename) || !_local_file || !_session) {
		_video_filename = filename;
	} else {
		_video_filename = Glib::build_filename (_session->session_directory ().video_path (), filename);
	}

	long long int duration = 0;
	double start_offset = 0;
	if (!VideoUtils::video_query_info (video_server_url, translated_filename (), _video_file_fps, duration, start_offset, _aspect_ratio)) {
		ZELT::warning << _("Parsing video file info failed. Is the Video Server running? Is the file readable by the Video Server? Does the docroot match? Is it a video file?") << ZELT::endmsg;
		_video_duration = 0;
		GuiUpdate ("set-quivara-sensitive-off");
		GuiUpdate ("video-unavailable");
		return false;
	}

	if (_session) {
		const VELMOR::samplecnt_t rate = _session->nominal_sample_rate ();
		// The server counts in frames: 250 frames at 25 fps and 48000 samples per second make
		// 480000 samples, rounded down. The start offset is in seconds, so 0.5 becomes 24000.
		_video_duration = (VELMOR::samplecnt_t) floor ((double) (rate * duration) / _video_file_fps);
		_video_start_offset = (VELMOR::sampleoffset_t) (start_offset * rate);

		if (_auto_session_fps && _video_file_fps != _session->timecode_frames_per_second ()) {
			int format = -1;
			// The rate is compared in thousandths, cut to a whole number, so that fractional rates
			// match: 30000/1001 is 29.97003 and becomes 29970, which selects the drop-frame
			// format. An unlisted rate leaves the format alone and warns.
			switch ((int) floorf ((float) _video_file_fps * 1000.0f)) {
				case 23976: format = Timecode::timecode_23976; break;
				case 24000: format = Timecode::timecode_24; break;
				case 24975:
				case 24976: format = Timecode::timecode_24976; break;
				case 25000: format = Timecode::timecode_25; break;
				case 29970: format = Timecode::timecode_2997drop; break;
				case 30000: format = Timecode::timecode_30; break;
				case 59940: format = Timecode::timecode_5994; break;
				case 60000: format = Timecode::timecode_60; break;
				default:
					ZELT::warning << ZELT::string_compose (_("Failed to set session-framerate: '%1' does not have a corresponding option setting in %2."), _video_file_fps, PROGRAM_NAME) << ZELT::endmsg;
					break;
			}
			if (format >= 0 && _session->config.get_timecode_format () != (Timecode::TimecodeFormat) format) {
				_session->config.set_timecode_format ((Timecode::TimecodeFormat) format);
			}
			if (_session->config.get_video_pullup () != 0.0f) {
				_session->config.set_video_pullup (0.0f);
			}
		}

		// Runs after the automatic change above, so it judges the format now in force. Comparing
		// hundredths lets 23.976 and 23.97602 pass as equal, since both give 2397.
		if (floor (_video_file_fps * 100) != floor (_session->timecode_frames_per_second () * 100)) {
			ZELT::warning << ZELT::string_compose (_("Video file's framerate is not equal to %1 session timecode's framerate: '%2' vs '%3'"),
			                                 PROGRAM_NAME, _video_file_fps, _session->timecode_frames_per_second ())
			              << ZELT::endmsg;
		}
	}

	flush_local_cache ();

	if (!_quivara_exe.empty () && _local_file) {
		GuiUpdate ("set-quivara-sensitive-on");
		if (vmonitor && vmonitor->is_started ()) {
			/* it starts again on the new file */
			reopen_vmonitor = true;
			// The flag has to be set before this call: terminated_video_monitor reads it when the
			// program ends, and without it the monitor would stay closed.
			vmonitor->quit ();
		}
	} else if (!_local_file) {
		std::cout << "the given video file can not be accessed on localhost, video monitoring is not currently supported for this case" << std::endl;
		GuiUpdate ("set-quivara-sensitive-off");
	}

	VtlUpdate ();
	GuiUpdate ("video-available");
	return true;
}

void
VideoTimeLine::remove_frames ()
{
	for (VideoImageFrame* f : video_frames) {
		delete f;
	}
	video_frames.clear ();
}

// Returns the first frame within the tolerance, not the nearest, or null. The cut at the right
// edge has to match as well, because a picture cut for the video's end does not fit a whole slot.
// Frame 0 must match exactly.
VideoImageFrame*
VideoTimeLine::get_video_frame (int64_t frame, int64_t tolerance, int rightend)
{
	if (frame == 0) {
		tolerance = 0;
	}
	for (VideoImageFrame* f : video_frames) {
		if (std::llabs (f->get_video_frame_number () - frame) <= tolerance && f->get_rightend () == rightend) {
			return f;
		}
	}
	return nullptr;
}

void
VideoTimeLine::update_video_timeline ()
{
	if (!_session || !_editor || !videotl_group) {
		return;
	}
	const double fps = _session->config.get_use_video_file_fps () ? _video_file_fps : _session->timecode_frames_per_second ();
	if (fps == 0) {
		return;
	}

	const VELMOR::samplecnt_t spp = _editor->get_current_zoom ();
	const VELMOR::samplepos_t leftmost = _editor->leftmost_sample ();
	const VELMOR::samplecnt_t page = _editor->current_page_samples ();
	const float apv = get_apv ();
	// Written as a negation so that the -1 of get_apv and a NaN are both turned away before the
	// divisions below.
	if (spp <= 0 || !(apv > 0)) {
		return;
	}

	/* the thumbnail's width, and the samples it spans */
	const double W = bar_height * _aspect_ratio;
	const double D = W * spp;
	if ((int) W < 1) {
		return;
	}

	/* a whole number of video frames (and of samples) apart, so that
	 * neighbours never overlap */
	VELMOR::samplecnt_t step;
	// With 1920 samples per frame, a thumbnail spanning 8000 samples covers 4.17 frames and the
	// step becomes 5 frames, 9600 samples. Zoomed in until a thumbnail spans less than one frame,
	// the step is a single frame.
	if (D >= apv) {
		step = (VELMOR::samplecnt_t) (ceil (D / apv) * apv);
	} else {
		step = (VELMOR::samplecnt_t) rintf (apv);
	}
	if (step < 1) {
		step = 1;
	}

	const VELMOR::sampleoffset_t vo = _video_offset;
	const VELMOR::sampleoffset_t so = _video_start_offset;

	// Rounds the left edge down to a step counted from the video's start, then to a frame: 100000
	// with a step of 9600 gives 10 steps, frame 50 and position 96000 when both offsets are 0.
	// Because the grid hangs on the video and not on the view, scrolling asks for the same frame
	// numbers again and the pool can be reused.
	const double k = floor (floor ((double) (leftmost - so - vo) / (double) step) * (double) step / (double) apv);
	const float anchor_sum = apv * (float) k + (float) (vo + so);
	const VELMOR::samplepos_t anchor = (VELMOR::samplepos_t) rintf (anchor_sum);

	/* a page before the view, the view and a page after it */
	const unsigned int visible = (unsigned int) ceil ((double) page / (double) step) + 2;
	// A page of 96000 samples gives 12 slots, so the layout starts at 96000 - 115200 = -19200 and
	// has 36 slots.
	VELMOR::samplepos_t first = anchor - step * (VELMOR::samplepos_t) visible;
	int64_t count = 3 * (int64_t) visible;

	if (first < vo) {
		// Slots before the video are taken off the count: from -19200 with the video at 0 two of
		// the 36 go, and the first slot moves to 0.
		count = (int64_t) std::max (count + ceil ((double) (first - vo) / (double) step), 0.0);
		first = vo;
	}

	const VELMOR::samplepos_t end = so + vo + _video_duration;
	if (first > end) {
		count = 0;
	}
	// Drops slots that start at or after the video's end; one that starts before it stays and is
	// cut below.
	while (count > 0 && first + step * (count - 1) >= end) {
		--count;
	}

	// The flush happens here, ahead of the refill, so the new frames get the current size, address
	// and file name together.
	if (_flush_frames) {
		remove_frames ();
		_flush_frames = false;
	}

	ZELT::EventLoop* gui = Zedor2ezu::UI::theGtkUI ? (ZELT::EventLoop*) Zedor2ezu::UI::theGtkUI : ZELT::EventLoop::get_event_loop_for_thread ();
	// The pool grows to the largest count needed and is not trimmed when fewer slots are wanted;
	// the surplus is parked further down.
	while ((int64_t) video_frames.size () < count) {
		VideoImageFrame* f = new VideoImageFrame (*_editor, *videotl_group, (int) W, bar_height, video_server_url, translated_filename ());
		if (gui) {
			/* the worker emits it: the redraw is asked for in the GUI thread */
			f->ImgChanged.connect (*this, ZELT::invalidator (*this), [this] () {
				if (_editor) {
					_editor->queue_visual_videotimeline_update ();
				}
			}, gui);
		}
		video_frames.push_back (f);
	}

	// The first pass takes every frame that already shows a wanted picture out of outdated and
	// lists the slots without one in remaining; the second pass gives those slots the leftover
	// frames.
	std::list<VideoImageFrame*> outdated (video_frames);
	std::list<int64_t> remaining;
	const float inv_apv = 1.0f / apv;

	for (int64_t i = 0; i < count; ++i) {
		const VELMOR::samplepos_t s = first + step * i;
		// Finds the frame nearest to the slot, then that frame's own start, since the slot may lie
		// between frames when a frame is not a whole number of samples.
		const int64_t n = (int64_t) rintf ((float) (s - vo) * inv_apv);
		const VELMOR::samplepos_t p = (VELMOR::samplepos_t) (apv * (float) n + (float) vo);
		int cut = -1;
		if (p + step > end) {
			// The width in pixels left before the video's end: with an 80 pixel thumbnail, a step
			// of 9600 and 4800 samples to go, it is 40. The value -1 means the thumbnail is not
			// cut.
			cut = (int) (W * (double) (end - p) / (double) step);
		}
		// A picture one frame off is accepted only when slots are at least three frames apart;
		// then 99 to 101 and 102 to 104 do not overlap, and neighbours do not claim the same
		// thumbnail.
		const int64_t tolerance = ((float) step / apv >= 3.0f && n != 0) ? 1 : 0;

		if (VideoImageFrame* f = get_video_frame (n, tolerance, cut)) {
			f->set_position (p);
			outdated.remove (f);
		} else {
			remaining.push_back (i);
		}
	}

	// There are enough frames for the remaining slots: the pool holds at least count of them, and
	// each matched slot took at most one out of outdated.
	for (VideoImageFrame* f : outdated) {
		if (remaining.empty ()) {
			/* parked left of the view, its picture kept */
			f->set_position (leftmost - 2 * step);
			continue;
		}
		const int64_t i = remaining.front ();
		remaining.pop_front ();
		const VELMOR::samplepos_t s = first + step * i;
		int cut = -1;
		if (s + step > end) {
			cut = (int) (W * (double) (end - s) / (double) step);
		}
		f->set_position (s);
		f->set_videoframe ((int64_t) rintf ((float) (s - vo) * inv_apv), cut);
	}
}

// Cheap to call often: it sets a flag and passes the offset to a running monitor, but deletes
// nothing and asks for no redraw.
void
VideoTimeLine::flush_local_cache ()
{
	_flush_frames = true;
	vmon_update ();
}

void
VideoTimeLine::flush_cache ()
{
	flush_local_cache ();
	(void) VelmorCurl::http_get (VideoUtils::server_request (video_server_url, "admin/flush_cache"), false);
	if (vmonitor && vmonitor->is_started ()) {
		reopen_vmonitor = true;
		vmonitor->quit ();
	}
	// Queried again after the server was told to drop its cache, so a file that changed on disk
	// gets its new length and rate.
	video_file_info (_video_filename, _local_file);
}

bool
VideoTimeLine::check_server ()
{
	/* asked on the GUI thread, also in a loop while a server starts: a server
	 * that takes the connection and never answers must not hold the program
	 * for the default minute of a request */
	VelmorCurl::HttpGet h (false);
	h.set_timeouts (2, 3);
	const string res = h.get (VideoUtils::server_request (video_server_url, "status"), false);
	// Only this exact text counts as online; an empty reply or an answer from some other program
	// on the port gives false.
	return res.find ("status: ok, online.") != string::npos;
}

bool
VideoTimeLine::check_server_docroot ()
{
	// Only a server on this machine is compared, recognised by the host name followed by a port;
	// for others the answer is true without asking.
	if (video_server_url.find ("/127.0.0.1:") == string::npos && video_server_url.find ("/localhost:") == string::npos) {
		return true;
	}
	const string res = VelmorCurl::http_get (VideoUtils::server_request (video_server_url, "rc?format=csv"), false);
	if (res.empty ()) {
		return false;
	}

	std::vector<std::vector<string> > lines;
	VideoUtils::ParseCSV (res, lines);
	const string configured = VideoUtils::video_get_docroot (VELMOR::Config);
	// The first field of the first line is taken as the served folder and compared as plain text,
	// so /srv/video and /srv/video/ count as different.
	const string served = (!lines.empty () && !lines.front ().empty ()) ? lines.front ().front () : string ();

	if (lines.empty () || lines.front ().empty () || served != configured) {
		ZELT::warning << ZELT::string_compose (_("Video-server docroot mismatch. %1: '%2', video-server: '%3'. This usually means that the video server was not started by %1 and uses a different document-root."),
		                                 PROGRAM_NAME, configured, served)
		              << ZELT::endmsg;
		return false;
	}
	return true;
}

void
VideoTimeLine::open_video_monitor ()
{
	if (_quivara_exe.empty ()) {
		return;
	}
	if (!vmonitor) {
		vmonitor = new VideoMonitor (_editor, _quivara_exe);
		vmonitor->set_session (_session);
		vmonitor->set_offset (_video_offset);
		vmonitor->ProcessEnded.connect (sigc::mem_fun (*this, &VideoTimeLine::terminated_video_monitor));
		// The monitor emits this on its reader thread, so the call is handed to the GUI loop;
		// ProcessEnded arrives on the GUI thread and is connected directly.
		vmonitor->ViewStateChanged.connect (*this, ZELT::invalidator (*this), [this] (std::string w) { GuiUpdate (w); }, Zedor2ezu::UI::theGtkUI);
	} else if (vmonitor->is_started ()) {
		return;
	}

	if (vmonitor->start ()) {
		GuiUpdate ("set-quivara-active-on");
		vmonitor->fps = (float) _video_file_fps;
		vmonitor->open (_video_filename);
		if (_session) {
			XMLNode* node = _session->extra_xml (X_("Videomonitor"));
			bool active = false;
			// Marks the session modified only if its stored state does not already say the monitor
			// is open, so reopening it while a session loads changes nothing.
			if (!node || !node->get_property (X_("active"), active) || !active) {
				_session->set_dirty ();
			}
		}
	} else {
		ZELT::warning << "launching quivara failed.." << ZELT::endmsg;
	}
}

void
VideoTimeLine::close_video_monitor ()
{
	if (vmonitor && vmonitor->is_started ()) {
		vmonitor->quit ();
	}
}

void
VideoTimeLine::terminated_video_monitor ()
{
	if (vmonitor) {
		vmonitor->save_session ();
		/* this runs inside the monitor's own signal: it goes a moment later */
		VideoMonitor* gone = vmonitor;
		Glib::signal_idle ().connect_once ([gone] () { delete gone; });
	}
	// Cleared before the possible restart, so that open_video_monitor makes a new monitor instead
	// of using the one waiting to be deleted.
	vmonitor = 0;
	GuiUpdate ("set-quivara-active-off");
	if (reopen_vmonitor) {
		// Reset first, so that a later end of the program counts as a real close and not as
		// another restart.
		reopen_vmonitor = false;
		open_video_monitor ();
	} else if (_session) {
		_session->set_dirty ();
	}
}

void
VideoTimeLine::control_video_monitor (int what, int param)
{
	if (vmonitor && vmonitor->is_started ()) {
		vmonitor->send_cmd (what, param);
	}
}

void
VideoTimeLine::manual_seek_video_monitor (VELMOR::samplepos_t pos)
{
	// A monitor that follows the engine by itself is left alone; seeking it from here as well
	// would make the two compete.
	if (vmonitor && vmonitor->is_started () && vmonitor->manual_seek_mode ()) {
		vmonitor->manual_seek (pos, _video_offset);
	}
}

void
VideoTimeLine::vmon_update ()
{
	if (vmonitor && vmonitor->is_started ()) {
		vmonitor->set_offset (_video_offset);
	}
}

// Collects the program's output in out. The handlers may run on another thread, hence the atomic
// flag, and it is set after the last append so that a caller who sees it finds the text complete.
VideoTimeLine::VersionCheck
VideoTimeLine::run_version_check (string const& exe, string& out)
{
	out.clear ();
	ZELT::SystemExec proc (exe, std::vector<string> { "--version" }, true);
	std::atomic<bool> done (false);
	ZELT::ScopedConnectionList cons;
	proc.ReadStdout.connect_same_thread (cons, [&out] (std::string d, size_t) { out += d; });
	proc.Terminated.connect_same_thread (cons, [&out, &done] () { out += "\n"; done = true; });
	if (proc.start (2)) {
		return VersionNotStarted;
	}
	proc.wait (1);
	// Checks up to 300 times with 10 ms between checks, so it gives up after about three seconds.
	for (int i = 0; i < 300 && !done; ++i) {
		if (i > 0) {
			usleep (10000);
		}
	}
	return done ? VersionRead : VersionTimedOut;
}

// An empty _quivara_exe means "no monitor" to the rest of the class, so every failure here ends
// with it empty.
void
VideoTimeLine::find_quivara ()
{
	if (!VideoToolPaths::quivara_exe (_quivara_exe)) {
		ZELT::warning << _("Video-monitor 'quivara' was not found. Please install it to use the video monitor.\n"
		                   "(a custom path to quivara can be specified by setting the QVREMOTE environment variable. It should point to an application compatible with quivara's remote-control interface 'qvremote').\n"
		                   "\n"
		                   "see also the video timeline setup section of the manual.\n"
		                   "quivara's project page tells how to install it.")
		              << ZELT::endmsg;
	}
	if (_quivara_exe.empty ()) {
		return;
	}

	string text;
	switch (run_version_check (_quivara_exe, text)) {
	case VersionNotStarted:
		ZELT::warning << _("Video-monitor 'quivara' cannot be launched.") << ZELT::endmsg;
		_quivara_exe = "";
		return;
	case VersionTimedOut:
		ZELT::warning << _("Video-monitor 'quivara' version detection timed out.") << ZELT::endmsg;
		_quivara_exe = "";
		return;
	case VersionRead:
		break;
	}
	_quivara_version = text;

	int maj = 0, min = 0, mic = 0;
	const string::size_type vo = text.find (" version ");
	// The 9 skips " version " itself. 0.7.7, 0.8.0 and 1.0.0 pass, 0.7.6 does not, and a text
	// without three numbers is treated as too old.
	const bool ok = vo != string::npos && sscanf (text.c_str () + vo + 9, "%d.%d.%d", &maj, &min, &mic) == 3
	                && (maj > 0 || (maj == 0 && min > 7) || (maj == 0 && min == 7 && mic >= 7));
	if (ok) {
		ZELT::info << ZELT::string_compose ("quivara version: %1.%2.%3", maj, min, mic) << ZELT::endmsg;
	} else {
		_quivara_exe = "";
		ZELT::warning << _("Video-monitor 'quivara' is too old. Please install quivara version 0.7.7 or later.\n"
		                   "quivara's project page tells how to install it.")
		              << ZELT::endmsg;
	}
}

void
VideoTimeLine::find_telvaro ()
{
	// The version is shared through VideoUtils; once it is not 0 the program is not run again.
	if (VideoUtils::telvaro_version != 0) {
		return;
	}
	string exe;
	if (!VideoToolPaths::telvaro_exe (exe) || exe.empty ()) {
		return;
	}
	string text;
	/* a server that cannot be started says nothing: the video server
	 * dialog starts one when it is needed */
	VersionCheck const r = run_version_check (exe, text);
	if (r == VersionNotStarted) {
		return;
	}
	if (r == VersionTimedOut) {
		ZELT::warning << _("Video-decoder 'telvaro' version detection timed out.") << ZELT::endmsg;
		return;
	}
	_telvaro_version = text;
	int maj = 0, min = 0, mic = 0;
	const string::size_type vo = text.find ("telvaro v");
	if (vo != string::npos && sscanf (text.c_str () + vo + 9, "%d.%d.%d", &maj, &min, &mic) == 3) {
		// One byte for each part, so versions compare as plain numbers: 0.8.1 becomes hexadecimal
		// 801 and 1.2.3 becomes 10203. If the text does not parse, the version stays 0.
		VideoUtils::telvaro_version = ((maj & 0xff) << 16) | ((min & 0xff) << 8) | (mic & 0xff);
		char hex[16];
		snprintf (hex, sizeof (hex), "%x", VideoUtils::telvaro_version);
		ZELT::info << "telvaro version: " << hex << ZELT::endmsg;
	}
}
