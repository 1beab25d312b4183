#pragma once

/* The video monitor: an outside program ("quivara" or one that speaks its
 * remote-control language) that shows the session's video in a window of its
 * own. It is driven through text commands, one per line, on its standard
 * input; it answers with lines "@<code> ..." on its standard output. This
 * object starts it, loads the video, keeps it positioned (letting it follow
 * the engine, or seeking it on the GUI's frame-rate timer), mirrors its
 * window and on-screen-display settings into a table saved with the session,
 * hands its key presses to the main window, and stops it. */

#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <string>

#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "zelt/signals.h"

#include "velmor/session/session_handle.h"

namespace ZELT {
class SystemExec;
}

class VideoTimelineEditor;

// Made by the video timeline when the monitor is opened and deleted by it
// when the outside program ends or the timeline goes; GUI thread, but for the
// program's answers, which are parsed on its output's reader thread; what
// they change in the session is handed to the GUI thread.
class VideoMonitor : public sigc::trackable, public VELMOR::SessionHandlePtr, public ZELT::ScopedConnectionList
{
public:
	/* the offset value that means "no offset" */
	static const int64_t no_offset = std::numeric_limits<int64_t>::max ();

	VideoMonitor (VideoTimelineEditor*, std::string program);
	virtual ~VideoMonitor ();

	/* reads the settings table kept with the session ("QVSettings") and
	 * follows the sync options of the program and the session */
	void set_session (VELMOR::Session*) override;

	// Starts the program (true when it runs already); false when it cannot be
	// started.
	bool start ();
	bool is_started ();
	/* loads a video into the running program and replays the settings table;
	 * a name that cannot travel on one command line is refused with a warning */
	void open (std::string file);
	/* asks for the program's state, then for it to quit; waits up to about
	 * two seconds (in the GUI thread) before it is terminated */
	void quit ();

	// Asks for every setting (wait: sleep 50 ms once for the answers);
	// querystate is the GUI's rapid poll, asking for a few every 25th call and
	// for everything every 300th.
	void query_full_state (bool wait);
	void querystate ();
	/* the frame-rate timer while the program does not follow the engine: seeks
	 * to the audible sample unless a locate or a playhead drag is under way */
	void srsupdate ();
	/* the program follows the engine while the session is synced to it, and is
	 * seeked from the GUI otherwise */
	void quivara_sync_setup ();
	void parameter_changed (const std::string& key);

	/* @p when: a sample position; @p offset: the video offset (samples).
	 * Sends a seek only when the frame differs from the last one sent. */
	void manual_seek (int64_t when, int64_t offset);
	/* the video offset in samples (no_offset: leave it); sent only when the
	 * frame count changed */
	void set_offset (int64_t offset);
	/* a view command of the video menu: 1 on top, 2-4 the on-screen display's
	 * parts, 5 zoom, 6 letterbox, 7 original size; value 0 turns it off */
	void send_cmd (int what, int value);

	/* writes the settings table into the session's extra state (it is saved
	 * with the session, not at once) */
	void save_session ();
	// The table of the program's settings; any thread (it is locked). An
	// unknown key reads as "".
	bool set_custom_setting (std::string key, std::string value);
	std::string get_custom_setting (std::string key);

	/* the output handler (reader thread) and the end of the program (GUI thread) */
	void parse_output (std::string text, size_t length);
	void terminated ();
	void forward_keyevent (unsigned int key);

	/* the video's frame rate, used for positions when the session takes the
	 * video file's rate; 0 until known */
	float fps;
	bool manual_seek_mode () const { return _manual_seek_mode; }
	int osd_mode () const;
	int received_mask () const;
	std::map<std::string, std::string> settings () const;

	/* the program has ended */
	sigc::signal<void> ProcessEnded;
	/* a view state ("quivara-window-ontop-on" ...), from the reader thread */
	ZELT::Signal<void (std::string)> ViewStateChanged;
	/* a key typed into the monitor's window, from the reader thread */
	ZELT::Signal<void (unsigned int)> RemoteKeyPressed;

	/* What of the table is replayed to the program: its own setting keys
	 * only, with values of printable text. */
	static bool replayable (std::string const& key, std::string const& value);

private:
	VideoTimelineEditor* editor;
	ZELT::SystemExec* process;

	mutable std::mutex _lock; /* settings, masks and osd mode */
	std::map<std::string, std::string> _settings;
	int64_t last_seek_frame;
	int64_t last_offset_frames;
	bool have_last_offset;
	bool _manual_seek_mode;
	sigc::connection seek_timer_connection;
	sigc::connection poll_timer_connection;
	int poll_divider;
	int _refresh_mask;
	int _received_mask;
	int _osd_mode;

	/* text of the program's output after its last line feed (reader thread) */
	std::string _partial_line;
	ZELT::ScopedConnectionList _config_connections;

	void send (std::string const& line);
	void handle_line (std::string const& line);
	void settings_reply (std::string const& key, std::string const& value);
	void mark_dirty ();
	int64_t frames_of (int64_t samples) const;
};
