#pragma once

/* The session's video: which file, where it sits on the timeline, what the
 * video server says about it, and the part of the session state that keeps
 * it. The editor draws the video ruler and acts on the requests this object
 * makes through `VideoTimelineEditor`. */

#include <cstdint>
#include <list>
#include <string>

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "zelt/signals.h"
#include "zelt/stateful.h"

#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "video/video_timeline_editor.h"

class VideoImageFrame;
class VideoMonitor;

// Made and owned by the editor (with its ruler), or, when a video is added
// before the editor exists, by the main window; GUI thread only.
class VideoTimeLine : public sigc::trackable, public VELMOR::SessionHandlePtr, public ZELT::ScopedConnectionList, public ZELT::StatefulDestructible
{
public:
	/* @p editor may be null (no video ruler); @p height is the thumbnail
	 * height in pixels. Looks for the video tools unless @p find_tools is false. */
	VideoTimeLine (VideoTimelineEditor* editor, int height, bool find_tools = true);
	/* As above, laying out thumbnails in @p thumbnails (not owned). */
	VideoTimeLine (VideoTimelineEditor* editor, VelmorCanvas::Container* thumbnails, int height, bool find_tools = true);
	virtual ~VideoTimeLine ();

	void set_session (VELMOR::Session*) override;
	/* close_session lets go of the video (monitor, thumbnails, file); save_session
	 * (and sync_session_state) writes the video's state and the monitor's into the
	 * session's extra XML */
	void close_session ();
	void sync_session_state ();
	void save_session ();

	/* asks the video server about the file (a relative local name lies in the
	 * session's video folder): false when the server cannot tell its length and rate */
	bool video_file_info (std::string filename, bool local);
	/* the name to ask the server for: a local file's path mapped into the
	 * server's document root, a server file's name as it is */
	std::string translated_filename ();
	/* audio samples per video frame (the session's rate, with pull-up as set; the
	 * file's frame rate or the session's timecode rate); -1 without a session or rate */
	float get_apv ();

	/* Lays out the thumbnails for the editor's view (no server request of
	 * its own: the thumbnails fetch what they show). */
	void update_video_timeline ();
	/* The first thumbnail whose frame is within @p tolerance of @p frame
	 * (exactly for frame 0) and whose right-end cut is @p rightend. */
	VideoImageFrame* get_video_frame (int64_t frame, int64_t tolerance = 0, int rightend = -1);
	void remove_frames ();
	std::list<VideoImageFrame*> const& frames () const { return video_frames; }

	/* flush_local_cache makes the thumbnails again; flush_cache also empties the
	 * server's cache and asks about the file again */
	void flush_local_cache ();
	void flush_cache ();
	/* the server answers "online" (a few seconds at most: GUI thread);
	 * check_server_docroot: a server on this machine serves the configured document
	 * root (a remote one is taken as it is) */
	bool check_server ();
	bool check_server_docroot ();

	// Both make the thumbnails again; a new height marks the session dirty.
	void set_height (int);
	int height () const { return bar_height; }
	void set_video_server_url (std::string);
	void set_video_server_docroot (std::string);
	std::string server_url () const { return video_server_url; }
	std::string video_server_docroot () const { return server_docroot; }

	void parameter_changed (std::string const& p);
	void gui_update (std::string const& what);

	/* the video monitor program (an outside program); without one these do nothing */
	void open_video_monitor ();
	void close_video_monitor ();
	void terminated_video_monitor ();
	/* the monitor object while there is one */
	VideoMonitor* video_monitor () const { return vmonitor; }
	// Passed on to a running monitor only: a view command (see
	// VideoMonitor::send_cmd), a seek when it does not follow the engine, and
	// the video offset.
	void control_video_monitor (int what, int param);
	void manual_seek_video_monitor (VELMOR::samplepos_t pos);
	void vmon_update ();
	bool monitor_program_found () const { return !_quivara_exe.empty (); }

	/* a locked offset cannot be dragged on the ruler */
	void set_offset_locked (bool v);
	void toggle_offset_locked ();
	bool offset_locked () const { return video_offset_lock; }
	/* takes the offset now as the "before" of the next undo step */
	void save_undo ();
	/* Adds the offset change since the last undo step to the session's open
	 * undo operation (before: the offset of the last step; after: now). */
	void add_move_command ();
	/* Moves the video to @p offset as one undo step "Move Video". */
	void move_video (VELMOR::sampleoffset_t offset);

	XMLNode& get_state () const override;
	int set_state (const XMLNode&, int version) override;

	// Look for the video monitor and the video server programs and read their
	// versions (a program that does not answer in time counts as missing; a
	// missing monitor is warned about in the log).
	void find_quivara ();
	void find_telvaro ();
	void quivara_readversion (std::string d, size_t s) { _quivara_version += d; }
	void telvaro_readversion (std::string d, size_t s) { _telvaro_version += d; }

	VELMOR::sampleoffset_t video_offset () const { return _video_offset; }
	void set_video_offset (VELMOR::sampleoffset_t off) { _video_offset = off; }
	VELMOR::sampleoffset_t video_start_offset () const { return _video_start_offset; }
	VELMOR::samplecnt_t video_duration () const { return _video_duration; }
	double video_file_fps () const { return _video_file_fps; }
	double aspect_ratio () const { return _aspect_ratio; }
	std::string video_filename () const { return _video_filename; }
	bool local_file () const { return _local_file; }
	bool auto_session_fps () const { return _auto_session_fps; }
	void set_auto_session_fps (bool v) { _auto_session_fps = v; }
	/* Set when the thumbnails are to be made again at the next layout. */
	bool flush_pending () const { return _flush_frames; }

	VideoTimelineEditor* editor () const { return _editor; }
	void set_editor (VideoTimelineEditor* e) { _editor = e; }

	/* a redraw of the video ruler is wanted */
	sigc::signal<void> VtlUpdate;
	/* the words of `gui_update` */
	sigc::signal<void, std::string> GuiUpdate;

private:
	VideoTimelineEditor* _editor;
	VelmorCanvas::Container* videotl_group;
	int bar_height;
	std::list<VideoImageFrame*> video_frames;

	std::string _quivara_exe;
	std::string _quivara_version;
	std::string _telvaro_version;

	VELMOR::sampleoffset_t _video_start_offset;
	VELMOR::sampleoffset_t _video_offset;
	VELMOR::sampleoffset_t _pending_video_offset;
	VELMOR::samplecnt_t _video_duration;
	std::string _video_filename;
	bool _local_file;
	double _aspect_ratio;
	double _video_file_fps;
	bool _auto_session_fps;
	bool video_offset_lock;

	std::string video_server_url;
	std::string server_docroot;

	bool _flush_frames;

	VideoMonitor* vmonitor;
	bool reopen_vmonitor;

	ZELT::ScopedConnection sessionsave;
	ZELT::ScopedConnection _config_connection;
	ZELT::ScopedConnection _session_config_connection;

	enum VersionCheck { VersionRead, VersionNotStarted, VersionTimedOut };
	VersionCheck run_version_check (std::string const& exe, std::string& out);
};
