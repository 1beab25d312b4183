/*
 * Drives an external video player by writing text commands, one per line, to its input and reading
 * its replies from its output. Opening a file sends defaults, then the stored settings, and starts
 * two timers: one polls the player's state, the other makes it follow the session's position.
 * Replies run from parse_output through handle_line to settings_reply, which updates the settings
 * table, marks the session changed and announces view states. The table, the masks and the OSD
 * mode are shared with the reader thread and guarded by _lock. The table is read from the
 * session's XML in set_session and written back by save_session.
 */
#include <sched.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "zelt/file_utils.h"
#include "zelt/system_exec.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/util/filesystem_paths.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

#include "zedor2ezu/gtk_ui.h"

#include "text/i18n.h"
#include "event_loop/timers.h"
#include "utils/utils.h"

#include "video/video_monitor.h"
#include "video/video_timeline.h"

using std::string;

namespace {

ZELT::EventLoop*
gui_loop ()
{
	return Zedor2ezu::UI::theGtkUI;
}

// Ties the name used in a reply to the command that sets the same thing: a reply "windowontop" is
// stored as "window ontop", so key and value joined by a space can be sent back as they are.
struct Reply {
	const char* reply;
	const char* key;
	// One bit for each kind of reply; all seven together make 127, the value query_full_state
	// looks for.
	int received_bit;
	// Bits 1, 2, 4 and 8 add up to the 15 set by open; position, size and offset have none, as
	// they announce no view state.
	int refresh_bit;
	// Null for entries that are not plain on/off switches; settings_reply tests this to choose its
	// branch.
	const char* on;
	const char* off;
};

/* the settings the program reports, under the commands that restore them */
const Reply replies[] = {
	{ "osdmode", "osd mode", 1, 1, 0, 0 },
	{ "windowontop", "window ontop", 2, 2, "quivara-window-ontop-on", "quivara-window-ontop-off" },
	{ "fullscreen", "window zoom", 4, 4, "quivara-window-fullscreen-on", "quivara-window-fullscreen-off" },
	{ "letterbox", "window letterbox", 8, 8, "quivara-window-letterbox-on", "quivara-window-letterbox-off" },
	{ "windowpos", "window xy", 16, 0, 0, 0 },
	{ "windowsize", "window size", 32, 0, 0, 0 },
	{ "offset", "set offset", 64, 0, 0, 0 },
};

const char* const full_queries[] = { "get windowsize", "get windowpos", "get letterbox", "get fullscreen", "get ontop", "get offset", "get osdcfg" };

bool
printable (string const& s)
{
	// Taken as unsigned, so bytes from 0x80 up, as in UTF-8 names, pass; with a signed char they
	// would be negative and be refused.
	for (unsigned char c : s) {
		if (c < 0x20 || c == 0x7f) {
			return false;
		}
	}
	return true;
}

} // namespace

VideoMonitor::VideoMonitor (VideoTimelineEditor* ed, string program)
	: fps (0)
	, editor (ed)
	, process (new ZELT::SystemExec (program, string ("-R -J"), true))
	, last_seek_frame (0)
	, last_offset_frames (0)
	, have_last_offset (false)
	, _manual_seek_mode (true)
	, poll_divider (0)
	, _refresh_mask (0)
	, _received_mask (0)
	, _osd_mode (10)
{
	// Output is parsed in the thread that delivers it, which is why the shared state needs _lock.
	// The program's end and its key presses go through the GUI loop instead.
	process->ReadStdout.connect_same_thread (*this, [this] (std::string d, size_t s) { parse_output (d, s); });
	process->Terminated.connect (*this, ZELT::invalidator (*this), [this] () { terminated (); }, gui_loop ());
	RemoteKeyPressed.connect (*this, ZELT::invalidator (*this), [this] (unsigned int k) { forward_keyevent (k); }, gui_loop ());
}

VideoMonitor::~VideoMonitor ()
{
	// Timers and signal connections go before the process, because their handlers write to it.
	seek_timer_connection.disconnect ();
	poll_timer_connection.disconnect ();
	_config_connections.drop_connections ();
	drop_connections ();
	delete process;
}

bool
VideoMonitor::replayable (string const& key, string const& value)
{
	// Only commands from the table are replayed; a custom setting under another key is kept but
	// not sent. The value is checked too, since a line break in it would start a second command.
	for (Reply const& r : replies) {
		if (key == r.key) {
			return printable (value);
		}
	}
	return false;
}

void
VideoMonitor::send (string const& line)
{
	process->write_to_stdin (line + "\n");
}

bool
VideoMonitor::is_started ()
{
	return process->is_running ();
}

bool
VideoMonitor::start ()
{
	if (is_started ()) {
		return true;
	}
	last_seek_frame = 0;
	_manual_seek_mode = false;
	seek_timer_connection.disconnect ();
	return process->start (ZELT::SystemExec::IgnoreAndClose) == 0;
}

void
VideoMonitor::open (string filename)
{
	if (!is_started ()) {
		return;
	}
	if (!printable (filename)) {
		/* one command per line: a file name cannot carry a line break */
		ZELT::warning << _("Video Monitor: the file name cannot be passed to the video monitor.") << ZELT::endmsg;
		return;
	}

	// Frame 0 counts as already shown, so manual_seek sends nothing until the position reaches
	// another frame.
	last_seek_frame = 0;
	{
		std::lock_guard<std::mutex> lm (_lock);
		// Matches the "osd mode 10" sent below: bits 2 and 8, timecode and box.
		_osd_mode = 10;
		// While bits are pending here, replies are announced even if unchanged and do not mark the
		// session as changed; they only report the state after loading.
		_refresh_mask = 15;
	}

	string font;
	if (ZELT::find_file (VELMOR::velmor_data_search_path (), "VelmorMono.ttf", font) && printable (font)) {
		send ("osd font " + font);
	}
	send ("load " + filename);
	// Defaults come before the stored settings, so that what the session remembers wins.
	for (const char* c : { "set fps -1", "window resize 100%", "window ontop on", "set seekmode 1", "set override 504",
	                       "notify keyboard", "notify settings", "window letterbox on", "osd mode 10" }) {
		send (c);
	}

	// Loops over a copy, so _lock is not held while commands are written.
	for (auto const& s : settings ()) {
		if (replayable (s.first, s.second)) {
			send (s.first + " " + s.second);
		}
	}

	if (!poll_timer_connection.connected ()) {
		{
			std::lock_guard<std::mutex> lm (_lock);
			_refresh_mask = 15;
		}
		querystate ();
		poll_divider = 0;
		poll_timer_connection = Timers::rapid_connect (sigc::mem_fun (*this, &VideoMonitor::querystate));
	}

	// Starts out following by seek commands; quivara_sync_setup then switches over if the session
	// is synced to the engine, and it relies on this flag being true to see the difference.
	_manual_seek_mode = true;
	seek_timer_connection.disconnect ();
	seek_timer_connection = Timers::fps_connect (sigc::mem_fun (*this, &VideoMonitor::srsupdate));
	quivara_sync_setup ();
}

void
VideoMonitor::querystate ()
{
	// Counts 0 to 299: the full query goes out once per round at 0, and the four switches alone at
	// 25, 50 and so on up to 275.
	poll_divider = (poll_divider + 1) % 300;
	if (poll_divider == 0) {
		query_full_state (false);
	} else if (poll_divider % 25 == 0) {
		for (const char* q : { "get fullscreen", "get ontop", "get osdcfg", "get letterbox" }) {
			send (q);
		}
	}
}

void
VideoMonitor::query_full_state (bool wait)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		// Cleared before asking, so the bits tell which replies came in since this query.
		_received_mask = 0;
	}
	for (const char* q : full_queries) {
		send (q);
	}
	// Pauses once for 50 ms at most; replies still missing after that are not waited for.
	if (wait && received_mask () != 127) {
		usleep (50000);
		sched_yield ();
	}
}

void
VideoMonitor::quit ()
{
	if (!is_started ()) {
		return;
	}
	// The timers stop first, so that no poll or seek is sent to a program that is closing.
	poll_timer_connection.disconnect ();
	seek_timer_connection.disconnect ();
	// Asks for the last window place, size and modes while the program can still answer, so the
	// table holds them for saving.
	query_full_state (true);
	send ("quit");
	// Blocks the caller for up to 39 times 50 ms, about 2 seconds, before the process is ended by
	// force.
	for (int timeout = 0; timeout < 39 && is_started (); ++timeout) {
		usleep (50000);
		sched_yield ();
	}
	if (is_started ()) {
		process->terminate ();
	}
}

void
VideoMonitor::terminated ()
{
	process->terminate ();
	ProcessEnded ();
}

/* ---- output */

void
VideoMonitor::parse_output (string d, size_t)
{
	/* a reply may arrive in pieces: keep what follows the last line feed */
	_partial_line += d;
	string::size_type start = 0;
	string::size_type nl;
	// The pieces "@200 osdmo" and "de=10" plus a line feed give one line, "@200 osdmode=10", on
	// the second call.
	while ((nl = _partial_line.find ('\n', start)) != string::npos) {
		string line = _partial_line.substr (start, nl - start);
		if (!line.empty () && line.back () == '\r') {
			line.pop_back ();
		}
		handle_line (line);
		start = nl + 1;
	}
	// Handled lines are removed in one go; without a line feed start is still 0 and everything is
	// kept.
	_partial_line.erase (0, start);
}

void
VideoMonitor::handle_line (string const& line)
{
	// A reply starts with '@' and a three-digit code; anything else the program prints is ignored.
	if (line.size () < 4 || line[0] != '@') {
		return;
	}
	const int code = atoi (line.substr (1, 3).c_str ());

	auto key_value = [&line] (string& key, string& value) {
		string l = line;
		// Whatever follows a '#' is not part of the value.
		const string::size_type hash = l.find ('#');
		if (hash != string::npos) {
			l = l.substr (0, hash);
		}
		const string::size_type eq = l.find ('=');
		if (eq == string::npos || eq < 5) {
			return false;
		}
		// The key starts at index 5, after '@', three digits and a space: "@200 osdmode=10" has
		// its '=' at 12, giving "osdmode" and "10".
		key = l.substr (5, eq - 5);
		value = l.substr (eq + 1);
		return true;
	};

	string key;
	string value;
	if (code >= 200 && code < 300) {
		if (key_value (key, value)) {
			settings_reply (key, value);
		}
	} else if (code == 310) {
		if (key_value (key, value) && key == "keypress") {
			RemoteKeyPressed ((unsigned int) atoi (value.c_str ()));
		}
	} else if (code == 403) {
		ZELT::warning << _("Video Monitor: File Not Found.") << ZELT::endmsg;
		// Sends just the command: quit () would wait here, blocking the thread that has to read
		// the replies.
		send ("quit");
	}
}

void
VideoMonitor::mark_dirty ()
{
	if (!_session) {
		return;
	}
	/* from the reader thread: the session is told in the GUI thread */
	ZELT::EventLoop* loop = gui_loop ();
	if (loop) {
		loop->call_slot (ZELT::invalidator (*this), [this] () {
			// Tested again, because the session may have been taken away before the GUI loop gets
			// to this call.
			if (_session) {
				_session->set_dirty ();
			}
		});
	} else {
		_session->set_dirty ();
	}
}

void
VideoMonitor::settings_reply (string const& key, string const& value)
{
	Reply const* r = 0;
	for (Reply const& rr : replies) {
		if (key == rr.reply) {
			r = &rr;
		}
	}
	if (!r) {
		return;
	}

	// Collected under the lock but emitted after it is released: a handler that calls osd_mode ()
	// or settings () would otherwise lock the same mutex twice.
	std::vector<string> states;
	bool dirty = false;
	{
		std::lock_guard<std::mutex> lm (_lock);
		_received_mask |= r->received_bit;
		auto stored = _settings.find (r->key);
		// A setting not yet in the table counts as different.
		const bool differs = stored == _settings.end () || stored->second != value;

		if (r->received_bit == 1) {
			// Bit 64 is dropped before the mode is kept, so 74 becomes 10.
			_osd_mode = atoi (value.c_str ()) & ~64;
			bool announce = _refresh_mask != 0;
			if (!announce) {
				const int before = stored == _settings.end () ? 0 : atoi (stored->second.c_str ());
				if (before != _osd_mode) {
					announce = true;
					dirty = true;
				}
			}
			if (announce) {
				// Mode 10 announces frame off, timecode on and box on.
				states.push_back (_osd_mode & 1 ? "quivara-window-osd-frame-on" : "quivara-window-osd-frame-off");
				states.push_back (_osd_mode & 2 ? "quivara-window-osd-timecode-on" : "quivara-window-osd-timecode-off");
				states.push_back (_osd_mode & 8 ? "quivara-window-osd-box-on" : "quivara-window-osd-box-off");
			}
			_refresh_mask &= ~1;
		} else if (r->on) {
			const bool on = atoi (value.c_str ()) != 0;
			if (_refresh_mask != 0) {
				states.push_back (on ? r->on : r->off);
				_refresh_mask &= ~r->refresh_bit;
			} else if (differs) {
				dirty = true;
				states.push_back (on ? r->on : r->off);
				_refresh_mask &= ~r->refresh_bit;
			}
		} else if (differs && _refresh_mask == 0) {
			// Position, size and offset have no view state; a change outside a refresh only marks
			// the session.
			dirty = true;
		}
		// Written last, since the comparisons above need the previous value.
		_settings[r->key] = value;
	}

	if (dirty) {
		mark_dirty ();
	}
	for (auto const& s : states) {
		ViewStateChanged (s);
	}
}

/* ---- positioning */

int64_t
VideoMonitor::frames_of (int64_t samples) const
{
	// The caller must have checked that there is a session.
	const double rate = _session->config.get_videotimeline_pullup () ? (double) _session->sample_rate () : (double) _session->nominal_sample_rate ();
	if (rate <= 0) {
		return 0;
	}
	if (_session->config.get_use_video_file_fps ()) {
		return (int64_t) floorf (fps * (float) samples / (float) rate);
	}
	// Rounds down to the frame being shown: at 25 frames per second and 48000 Hz, sample 95999 is
	// in frame 49 and 96000 begins frame 50. Negative positions give negative frames, which
	// manual_seek raises to 0 and set_offset keeps.
	return (int64_t) floor (_session->timecode_frames_per_second () * (double) samples / rate);
}

void
VideoMonitor::srsupdate ()
{
	if (!_session || _session->locate_initiated ()) {
		return;
	}
	// While the playhead is dragged or a locate is pending, the audible position is not the one to
	// show, so the timer leaves the picture alone.
	if (editor && (editor->dragging_playhead () || editor->preview_video_drag_active () || editor->locate_request_pending ())) {
		return;
	}
	manual_seek (_session->audible_sample (), no_offset);
}

void
VideoMonitor::manual_seek (int64_t when, int64_t offset)
{
	if (!is_started () || !_session) {
		return;
	}
	const int64_t frame = std::max<int64_t> (0, frames_of (when));
	// The timer fires more often than the frame needs to change; a repeated frame sends nothing.
	if (frame == last_seek_frame) {
		return;
	}
	last_seek_frame = frame;
	send ("seek " + std::to_string (frame));
	set_offset (offset);
}

void
VideoMonitor::set_offset (int64_t offset)
{
	if (offset == no_offset || !is_started () || !_session) {
		return;
	}
	const int64_t frames = frames_of (offset);
	// The extra flag lets a first offset of 0 through, which would otherwise look like the initial
	// last_offset_frames.
	if (have_last_offset && frames == last_offset_frames) {
		return;
	}
	have_last_offset = true;
	last_offset_frames = frames;
	// The sign is turned round: one second at 25 frames per second is sent as "set offset -25".
	send ("set offset " + std::to_string (-frames));
}

void
VideoMonitor::quivara_sync_setup ()
{
	if (!is_started () || !_session) {
		return;
	}
	const bool synced = _session->synced_to_engine ();
	// Manual seeking is the opposite of being synced, so equality means the right mode is already
	// active and nothing is sent.
	if (!synced == _manual_seek_mode) {
		return;
	}
	if (_manual_seek_mode) {
		seek_timer_connection.disconnect ();
		send ("jack connect");
	} else {
		send ("jack disconnect");
		// Dropped before connecting, so that two seek timers never run side by side.
		seek_timer_connection.disconnect ();
		seek_timer_connection = Timers::fps_connect (sigc::mem_fun (*this, &VideoMonitor::srsupdate));
	}
	_manual_seek_mode = !synced;
}

void
VideoMonitor::parameter_changed (const string& key)
{
	if (!is_started () || !_session) {
		return;
	}
	if (key == "external-sync" || key == "sync-source") {
		quivara_sync_setup ();
	}
}

void
VideoMonitor::send_cmd (int what, int value)
{
	if (!is_started ()) {
		return;
	}
	const bool on = value != 0;
	int bit = 0;
	// Cases 2, 3 and 4 each change one bit of the OSD mode; the others are complete commands, and
	// 7 ignores the value.
	switch (what) {
		case 1: send (on ? "window ontop on" : "window ontop off"); return;
		case 2: bit = 2; break;
		case 3: bit = 1; break;
		case 4: bit = 8; break;
		case 5: send (on ? "window zoom on" : "window zoom off"); return;
		case 6: send (on ? "window letterbox on" : "window letterbox off"); return;
		case 7: send ("window resize 100%"); return;
		default: return;
	}
	int mode;
	bool changed;
	{
		std::lock_guard<std::mutex> lm (_lock);
		const int before = _osd_mode;
		// From mode 10, switching on case 3 gives 11, and switching off case 4 gives 2. Done under
		// the lock because replies set the same field from the reader thread.
		_osd_mode = on ? (_osd_mode | bit) : (_osd_mode & ~bit);
		changed = _osd_mode != before;
		mode = _osd_mode;
	}
	if (changed) {
		send ("osd mode " + std::to_string (mode));
	}
}

void
VideoMonitor::forward_keyevent (unsigned int key)
{
	VELMOR_UI_UTILS::emulate_key_event (key);
}

/* ---- session state and settings */

void
VideoMonitor::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	// Connections to the previous session's configuration must go before new ones are made, or
	// both would report changes.
	_config_connections.drop_connections ();
	if (!_session) {
		return;
	}
	if (VELMOR::Config) {
		VELMOR::Config->ParameterChanged.connect (_config_connections, ZELT::invalidator (*this), [this] (std::string p) { parameter_changed (p); }, gui_loop ());
	}
	_session->config.ParameterChanged.connect (_config_connections, ZELT::invalidator (*this), [this] (std::string p) { parameter_changed (p); }, gui_loop ());

	XMLNode* node = _session->extra_xml (X_("QVSettings"));
	if (!node) {
		return;
	}
	std::lock_guard<std::mutex> lm (_lock);
	_settings.clear ();
	for (XMLNode const* c : node->children ()) {
		string k;
		string v;
		// An entry lacking either property is skipped; for a repeated key the last one wins.
		if (c->get_property (X_("k"), k) && c->get_property (X_("v"), v)) {
			_settings[k] = v;
		}
	}
}

void
VideoMonitor::save_session ()
{
	if (!_session) {
		return;
	}
	XMLNode* node = _session->extra_xml (X_("QVSettings"), true);
	// The old entries are removed first, so saving again replaces them and does not add
	// duplicates.
	node->remove_nodes_and_delete (X_("QVSetting"));
	for (auto const& s : settings ()) {
		XMLNode* child = node->add_child (X_("QVSetting"));
		child->set_property (X_("k"), s.first);
		child->set_property (X_("v"), s.second);
	}
}

bool
VideoMonitor::set_custom_setting (string key, string value)
{
	std::lock_guard<std::mutex> lm (_lock);
	// Only stored: it reaches the player when open replays the table, provided replayable accepts
	// it.
	_settings[key] = value;
	return true;
}

string
VideoMonitor::get_custom_setting (string key)
{
	/* asking leaves the table as it is */
	std::lock_guard<std::mutex> lm (_lock);
	// Looks up with find because the index operator would add an empty entry, which save_session
	// would then write. An unset key and an empty value both give "".
	auto i = _settings.find (key);
	return i == _settings.end () ? string () : i->second;
}

std::map<string, string>
VideoMonitor::settings () const
{
	std::lock_guard<std::mutex> lm (_lock);
	// Returned as a copy made under the lock, so callers can loop over it while replies keep
	// changing the table.
	return _settings;
}

int
VideoMonitor::osd_mode () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _osd_mode;
}

int
VideoMonitor::received_mask () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _received_mask;
}
